// The data layer against a Firebird server on loopback: the way several workstations
// share the clinic database, with connection rows naming host:/path.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

namespace {
const char* kGuard = "/usr/sbin/fbguard";
const char* kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";

QString sysdbaPassword()
{
    QFile f(QString::fromLatin1(kPasswordFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression re(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?"), QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

bool serverAnswers()
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    return s.waitForConnected(500);
}
} // namespace

class TestConnectionServer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_pidFile;
    QString m_password;

private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QString::fromLatin1(kGuard)))
            QSKIP("firebird3.0-server is not installed");
        m_password = sysdbaPassword();
        if (m_password.isEmpty())
            QSKIP("the server's SYSDBA password is not readable here");
        // The server runs as its own user and must be able to write the database folder.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
        if (!serverAnswers()) {
            if (geteuid() != 0)
                QSKIP("no Firebird server on loopback, and no right to start one");
            m_pidFile = m_dir.filePath("fbguard.pid");
            QVERIFY(QProcess::execute(QStringLiteral("runuser"),
                                      {"-u", "firebird", "--", kGuard, "-daemon", "-pidfile", m_pidFile})
                    == 0);
            for (int i = 0; i < 100 && !serverAnswers(); ++i)
                QThread::msleep(100);
        }
        QVERIFY2(serverAnswers(), "the Firebird server did not come up on 127.0.0.1:3050");
    }

    void cleanupTestCase()
    {
        if (m_pidFile.isEmpty())
            return;
        QFile f(m_pidFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray pid = f.readAll().trimmed();
            if (!pid.isEmpty())
                QProcess::execute(QStringLiteral("kill"), {QString::fromLatin1(pid)});
        }
    }

    void aHostPathDatabaseWorksLikeALocalOne_data()
    {
        QTest::addColumn<bool>("serverParam");
        QTest::newRow("host:/path in Database") << false;
        QTest::newRow("Server and Database") << true;
    }
    void aHostPathDatabaseWorksLikeALocalOne()
    {
        QFETCH(bool, serverParam);
        const QString path = m_dir.filePath(serverParam ? "b.fdb" : "a.fdb");
        kadmo::createFirebirdDatabase("localhost:" + path, "SYSDBA", m_password);
        QFile::setPermissions(path, QFileDevice::Permissions(0x6666));

        kadmo::Connection c("servidor", kadmo::DriverKind::Firebird);
        if (serverParam)
            c.setParams({"Server=localhost", "Database=" + path, "User_Name=SYSDBA", "Password=" + m_password});
        else
            c.setParams({"Database=localhost:" + path, "User_Name=SYSDBA", "Password=" + m_password});
        kadmo::runSqlScript(c, "create table pacientes (folio integer not null primary key, nombre varchar(60));");

        kadmo::Dataset ins("ins");
        ins.setConnection(&c);
        ins.setSql("insert into pacientes (folio, nombre) values (:folio, :nombre)");
        c.startTransaction();
        ins.paramByName("folio").setValue(1);
        ins.paramByName("nombre").setValue(QStringLiteral("Peña Núñez"));
        ins.execSql();
        c.rollback();
        ins.paramByName("folio").setValue(2);
        ins.execSql();

        kadmo::Dataset sel("sel");
        sel.setConnection(&c);
        sel.setSql("select folio, nombre from pacientes");
        sel.open();
        QCOMPARE(sel.recordCount(), 1);
        QCOMPARE(sel.fieldByName("FOLIO").asInteger(), 2);
        QCOMPARE(sel.fieldByName("NOMBRE").asString(), QStringLiteral("Peña Núñez"));
    }

    void aWrongPasswordIsRefused()
    {
        kadmo::Connection c("servidor", kadmo::DriverKind::Firebird);
        c.setParams({"Database=localhost:" + m_dir.filePath("a.fdb"), "User_Name=SYSDBA", "Password=incorrecta"});
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError, c.open());
        QVERIFY(!c.connected());
    }
};

KADMO_TEST_MAIN(TestConnectionServer)
#include "test_connection_server.moc"
