// The test support's own Firebird server on loopback: what the two-workstation tests stand
// on. It comes up on a free port of its own, serves a database this process made, refuses a
// wrong password, and is gone (its port closed) once stopped.
#include "firebirdserver.h"
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"

#include <QHostAddress>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

using kadmo::test::FirebirdServer;

namespace {
bool answers(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(300);
}
} // namespace

class TestServidorPrueba : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = FirebirdServer::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void aServerServesADatabaseMadeHere()
    {
        try {
            servesADatabase();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // Two tests running at once each get their own server.
    void twoServersDoNotCollide()
    {
        FirebirdServer one;
        FirebirdServer two;
        QString why;
        QVERIFY2(one.start(&why), qPrintable(why));
        QVERIFY2(two.start(&why), qPrintable(why));
        QVERIFY(one.port() != two.port());
        QVERIFY(answers(one.port()));
        QVERIFY(answers(two.port()));
    }

private:
    void servesADatabase()
    {
        FirebirdServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        QVERIFY(server.port() != 0);
        QVERIFY(server.pid() > 0);
        QVERIFY(answers(server.port()));

        QTemporaryDir dir;
        const QString file = dir.filePath("a.fdb");
        {
            kadmo::createFirebirdDatabase(file, "SYSDBA", "masterkey");
            kadmo::Connection local("local", kadmo::DriverKind::Firebird);
            local.setParams({"Database=" + file, "User_Name=SYSDBA", "Password=masterkey"});
            kadmo::runSqlScript(local, "create table t (n integer not null primary key);");
        }
        FirebirdServer::shareWithServer(dir.path());

        kadmo::Connection a("a", kadmo::DriverKind::Firebird);
        a.setParams(server.connectionParams(file));
        kadmo::Connection b("b", kadmo::DriverKind::Firebird);
        b.setParams(server.connectionParams(file));
        QSqlQuery qa(a.database());
        QVERIFY(qa.exec("insert into t (n) values (1)"));
        QSqlQuery qb(b.database());
        QVERIFY(qb.exec("select count(*) from t"));
        QVERIFY(qb.next());
        QCOMPARE(qb.value(0).toInt(), 1);
        // Through the server indeed: the attachment's remote protocol says so.
        QVERIFY(qb.exec("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database"));
        QVERIFY(qb.next());
        QCOMPARE(qb.value(0).toString().trimmed(), QStringLiteral("TCPv4"));

        kadmo::Connection wrong("wrong", kadmo::DriverKind::Firebird);
        wrong.setParams({"Database=" + server.url(file), "User_Name=SYSDBA", "Password=incorrecta"});
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError, wrong.open());

        a.close();
        b.close();
        const quint16 port = server.port();
        server.stop();
        QVERIFY(!server.running());
        QVERIFY(!answers(port));
    }
};

KADMO_TEST_MAIN(TestServidorPrueba)
#include "test_servidor_prueba.moc"
