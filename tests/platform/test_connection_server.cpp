// The data layer against a Firebird server on loopback: the way several workstations
// share the clinic database, with connection rows naming host:/path.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"

#include "firebirdserver.h"

#include <memory>

// A server of the test's own on a free port: the package's default one on 3050 may belong to
// another run on this machine, which can stop it at any moment.
class TestConnectionServer : public QObject {
    Q_OBJECT
    std::unique_ptr<kadmo::test::FirebirdServer> m_server;
    QString m_password;

    // Firebird's host/port form; with port 3051 and a colon before the path it gives
    // localhost/3051:/path.
    QString host() const { return QStringLiteral("localhost/%1").arg(m_server->port()); }
    QString file(const char* name) const { return m_server->databaseFolder() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        const QString unavailable = kadmo::test::FirebirdServer::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        // Made only after the skip check, so the pointer stays null on a machine without a usable
        // server.
        m_server = std::make_unique<kadmo::test::FirebirdServer>();
        QString why;
        QVERIFY2(m_server->start(&why), qPrintable(why));
        m_password = m_server->password();
    }

    // Resetting a null pointer does nothing, so this also holds when the set-up was skipped.
    void cleanupTestCase() { m_server.reset(); }

    void aHostPathDatabaseWorksLikeALocalOne_data()
    {
        QTest::addColumn<bool>("serverParam");
        QTest::newRow("host:/path in Database") << false;
        QTest::newRow("Server and Database") << true;
    }
    void aHostPathDatabaseWorksLikeALocalOne()
    {
        QFETCH(bool, serverParam);
        // Both rows run against the same server, so each creates a file of its own.
        const QString path = file(serverParam ? "b.fdb" : "a.fdb");
        kadmo::createFirebirdDatabase(host() + ":" + path, "SYSDBA", m_password);

        kadmo::Connection c("servidor", kadmo::DriverKind::Firebird);
        // The same database reached two ways: host and path as separate parameters, or joined by a
        // colon in Database.
        if (serverParam)
            c.setParams({"Server=" + host(), "Database=" + path, "User_Name=SYSDBA", "Password=" + m_password});
        else
            c.setParams({"Database=" + host() + ":" + path, "User_Name=SYSDBA", "Password=" + m_password});
        kadmo::runSqlScript(c, "create table pacientes (folio integer not null primary key, nombre varchar(60));");

        kadmo::Dataset ins("ins");
        ins.setConnection(&c);
        ins.setSql("insert into pacientes (folio, nombre) values (:folio, :nombre)");
        // Folio 1 is inserted inside an explicit transaction and rolled back, so it must leave no
        // row behind.
        c.startTransaction();
        ins.paramByName("folio").setValue(1);
        ins.paramByName("nombre").setValue(QStringLiteral("Peña Núñez"));
        ins.execSql();
        c.rollback();
        // Only folio is set again: nombre keeps its earlier value through the rollback, which the
        // name check below relies on. This insert runs with no explicit transaction.
        ins.paramByName("folio").setValue(2);
        ins.execSql();

        kadmo::Dataset sel("sel");
        sel.setConnection(&c);
        sel.setSql("select folio, nombre from pacientes");
        sel.open();
        // One row, folio 2, shows both that the rollback reached the server and that the second
        // insert took effect. The accented name also has to survive the trip there and back.
        QCOMPARE(sel.recordCount(), 1);
        QCOMPARE(sel.fieldByName("FOLIO").asInteger(), 2);
        QCOMPARE(sel.fieldByName("NOMBRE").asString(), QStringLiteral("Peña Núñez"));
    }

    void aWrongPasswordIsRefused()
    {
        kadmo::Connection c("servidor", kadmo::DriverKind::Firebird);
        // The first data row above created a.fdb, so the file exists when the slots run in order
        // and the password is the only thing wrong here.
        c.setParams({"Database=" + host() + ":" + file("a.fdb"), "User_Name=SYSDBA", "Password=incorrecta"});
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError, c.open());
        QVERIFY(!c.connected());
    }
};

KADMO_TEST_MAIN(TestConnectionServer)
#include "test_connection_server.moc"
