// The client's end as a session ends it: a logout or a shutdown (SIGTERM), Ctrl+C in its
// terminal (SIGINT), its terminal closed (SIGHUP), or the display gone, while the cashier
// is logged in with the payment window open. Each time the client ends within five seconds
// by its own end (never killed), and a second client opens the same databases right after.
#include "childprocess.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/security/passwordhash.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-cliente";
const char* const kClave = "clave12"; // a password fits the login's eight characters

} // namespace

class TestFinLimpio : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;

    // A client of this workstation; `entorno` adds to (or overrides) the environment.
    std::unique_ptr<ChildProcess> cliente(const QList<QPair<QString, QString>>& entorno = {})
    {
        auto c = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), QStringList{m_inst->root()});
        c->setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [nombre, valor] : entorno)
            c->setEnvironment(nombre, valor);
        return c;
    }

    // The client logs the cashier in and opens the payment window.
    static void listo(ChildProcess& c)
    {
        QVERIFY(c.start());
        QVERIFY2(!c.waitForLine(QStringLiteral("LISTO"), 60000).isEmpty(),
                 qPrintable(c.lines().join('\n') + c.errors()));
    }

    // A signal to the child alone: a child that is not running has pid 0, and kill(0, ...)
    // would reach the whole process group, the test runner with it.
    static void enviarSenal(ChildProcess& c, int s)
    {
        const qint64 pid = c.pid();
        QVERIFY2(pid > 0, qPrintable(QStringLiteral("el cliente ya no corre\n") + c.lines().join('\n') + c.errors()));
        QCOMPARE(::kill(pid_t(pid), s), 0);
    }

    // What the workstation's next client must be able to do at once.
    void otroClienteEntra()
    {
        auto otro = cliente();
        QElapsedTimer t;
        t.start();
        listo(*otro);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(t.elapsed() < 30000, qPrintable(QString::number(t.elapsed())));
        enviarSenal(*otro, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(otro->waitForExit(5000));
        QVERIFY(!otro->killedBySignal());
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        // A consultation workstation logs its cashier in as it starts.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update controlusuarios set pass = ? where usuario = 'cajero'",
                               {kadmo::hashPassword(QString::fromLatin1(kClave))});
        m_inst->setSetting("Equipo", "consulta", "S");
        m_inst->setSetting("Usuario", "user1", "cajero");
        m_inst->setSetting("Usuario", "pass", kClave);
    }

    void unaSenalCierraElCliente_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void unaSenalCierraElCliente()
    {
        QFETCH(int, senal);
        auto c = cliente();
        listo(*c);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer t;
        t.start();
        enviarSenal(*c, senal);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(c->waitForExit(5000), "el cliente sigue abierto cinco segundos después de la señal");
        QVERIFY2(!c->killedBySignal(), qPrintable(c->errors()));
        QCOMPARE(c->exitCode(), 0);
        QVERIFY(c->lines().contains(QStringLiteral("FIN 0")));
        QVERIFY(c->errors().contains(QStringLiteral("recibida: KADMO se cierra.")));
        otroClienteEntra();
    }

    // The consultation workstation opens the patient look-up by itself at start; the end
    // with it open frees it before the data modules whose datasets it puts back.
    void conLaConsultaAbiertaElClienteTerminaLimpio()
    {
        m_inst->setSetting("Equipo", "usuario", "cajero");
        m_inst->setSetting("Equipo", "pass", kClave);
        auto c = cliente({{QStringLiteral("KADMO_HIJO_ESPERA"), QStringLiteral("TFRM402")}});
        listo(*c);
        m_inst->removeSetting("Equipo", "usuario");
        m_inst->removeSetting("Equipo", "pass");
        if (QTest::currentTestFailed())
            return;
        enviarSenal(*c, SIGTERM);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(c->waitForExit(5000), "el cliente sigue abierto cinco segundos después de la señal");
        QVERIFY2(!c->killedBySignal(), qPrintable(c->errors()));
        QCOMPARE(c->exitCode(), 0);
        QVERIFY(c->lines().contains(QStringLiteral("FIN 0")));
    }

    void sinPantallaElClienteTermina()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb no está instalado en esta máquina");
        const QString pantalla = QStringLiteral(":%1").arg(200 + QCoreApplication::applicationPid() % 500);
        QProcess servidor;
        servidor.start(xvfb, {pantalla, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(servidor.waitForStarted(5000));
        QTest::qWait(1000);
        auto c = cliente(
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), pantalla}});
        listo(*c);
        if (QTest::currentTestFailed())
            return;
        servidor.kill();
        servidor.waitForFinished(5000);
        QVERIFY2(c->waitForExit(5000), "el cliente sigue vivo cinco segundos después de perder la pantalla");
        QVERIFY2(!c->killedBySignal(), qPrintable(c->errors()));
        QVERIFY2(c->errors().contains(QStringLiteral("se cierran las conexiones")), qPrintable(c->errors()));
        otroClienteEntra();
    }
};

KADMO_TEST_MAIN(TestFinLimpio)
#include "test_fin_limpio.moc"
