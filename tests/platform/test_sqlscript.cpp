/*
 * Tests the splitting of a SQL script into statements, and then the running of such scripts
 * against Firebird databases created in temporary directories. The splitter is tested on text
 * alone; the other tests need a working Firebird engine.
 */
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"

#include <QSqlQuery>
#include <QTemporaryDir>

class TestSqlScript : public QObject {
    Q_OBJECT
private slots:
    // Expected statements come without their terminator. A semicolon inside a literal or a comment
    // ends nothing, and a comment with no statement after it adds no entry.
    void splitsOnTerminatorsLiteralsAndComments_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << "create table a (x int); create table b (y int);"
                               << QStringList{"create table a (x int)", "create table b (y int)"};
        QTest::newRow("literal with semicolon")
            << "insert into a values ('x;y');" << QStringList{"insert into a values ('x;y')"};
        QTest::newRow("comments") << "-- a; comment\ncreate table a (x int); /* ; */"
                                  << QStringList{"create table a (x int)"};
        // While ^ is the terminator, the semicolons in the procedure body are plain text. Each SET
        // TERM ends with the terminator in force before it, and neither reaches the list.
        QTest::newRow("set term")
            << "SET TERM ^ ;\ncreate procedure p as begin exit; end^\nSET TERM ; ^\nselect 1 from rdb$database;"
            << QStringList{"create procedure p as begin exit; end", "select 1 from rdb$database"};
        // SET SQL DIALECT and COMMIT WORK are left out of the result; only the table definition
        // remains.
        QTest::newRow("isql only") << "SET SQL DIALECT 3; COMMIT WORK; create table a (x int);"
                                   << QStringList{"create table a (x int)"};
    }
    void splitsOnTerminatorsLiteralsAndComments()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        QCOMPARE(kadmo::splitSqlScript(script), expected);
    }

    void createsADatabaseAndRunsAScript()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prueba.fdb");
        kadmo::createFirebirdDatabase(path, "SYSDBA", "masterkey");
        kadmo::Connection c("prueba", kadmo::DriverKind::Firebird);
        c.setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        kadmo::runSqlScript(
            c, "create table t (a char(4), b varchar(20));\n"
               "insert into t values ('Ñ', 'Prevención');\n"
               "SET TERM ^ ;\ncreate procedure p returns (n integer) as begin n = 1; suspend; end^\nSET TERM ; ^\n");
        QSqlQuery q(c.database());
        // CHAR(4) pads its value with blanks, so it is trimmed before the comparison. The accented
        // letters check that text survives the trip in and out.
        QVERIFY(q.exec("select trim(a), b from t"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Ñ"));
        QCOMPARE(q.value(1).toString(), QString("Prevención"));
        // The procedure can be selected from because its body has a suspend.
        QVERIFY(q.exec("select n from p"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void aBadStatementNamesItself()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prueba.fdb");
        kadmo::createFirebirdDatabase(path, "SYSDBA", "masterkey");
        kadmo::Connection c("prueba", kadmo::DriverKind::Firebird);
        c.setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        try {
            // The misspelt word makes the engine refuse the statement; the error must quote its
            // text, so that the failing part of a long script can be found.
            kadmo::runSqlScript(c, "create tabla t (a int);");
            QFAIL("no error");
        } catch (const kadmo::DbError& e) {
            QVERIFY(e.message().contains("create tabla"));
        }
    }
};

KADMO_TEST_MAIN(TestSqlScript)
#include "test_sqlscript.moc"
