// The client's end as a session ends it: a logout or a shutdown (SIGTERM), Ctrl+C in its
// terminal (SIGINT), its terminal closed (SIGHUP), or the display gone, while the cashier
// is logged in with the payment window open. Each time the client ends within five seconds
// by its own end (never killed), and a second client opens the same databases right after.
// The same end reaches each program of the workstation where it waits for its user before
// its main window: the set-up wizard, the client's first error box, the updater's box.
#include "childprocess.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmconexion.h"
#include "client/install/installation.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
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

// Every file of a folder with its bytes, by its path inside it.
QMap<QString, QByteArray> archivosDe(const QString& carpeta)
{
    QMap<QString, QByteArray> m;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        m.insert(QDir(carpeta).relativeFilePath(f.fileName()), f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
    }
    return m;
}

// What a folder lost since `antes`: a file gone or come (a copy half-written), a line gone. A
// program may add a setting at its start; it never takes one away.
QStringList perdidoDesde(const QMap<QString, QByteArray>& antes, const QMap<QString, QByteArray>& ahora)
{
    QStringList perdido;
    for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
        if (!ahora.contains(it.key())) {
            perdido << QStringLiteral("falta %1").arg(it.key());
            continue;
        }
        const QList<QByteArray> lineas = ahora.value(it.key()).split('\n');
        for (const QByteArray& l : it.value().split('\n'))
            if (!lineas.contains(l))
                perdido << QStringLiteral("%1 perdió «%2»").arg(it.key(), QString::fromUtf8(l.trimmed()));
    }
    for (const QString& nuevo : ahora.keys())
        if (!antes.contains(nuevo))
            perdido << QStringLiteral("sobra %1").arg(nuevo);
    return perdido;
}

const char* nombreDe(int senal)
{
    switch (senal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    }
    return "?";
}

} // namespace

class TestFinLimpio : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    // A display for the boxes that only a real one keeps open: on the offscreen platform a
    // box nobody could answer is logged and passed over.
    std::unique_ptr<QProcess> m_xvfb;
    QString m_pantalla;

    // The display's name; empty when Xvfb is not installed.
    QString pantalla()
    {
        if (m_xvfb)
            return m_pantalla;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        m_pantalla = QStringLiteral(":%1").arg(700 + QCoreApplication::applicationPid() % 200);
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->start(xvfb, {m_pantalla, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb->waitForStarted(5000))
            m_pantalla.clear();
        else
            QTest::qWait(1000);
        return m_pantalla;
    }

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

    // An installation of a case's own points the root elsewhere, and back nowhere as it goes.
    void cleanup() { kadmo::Paths::setRoot(m_inst->root()); }

    void cleanupTestCase()
    {
        if (m_xvfb) {
            m_xvfb->kill();
            m_xvfb->waitForFinished(5000);
        }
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

    // Each program stopped where it waits for its user, the installed program itself on an
    // installation of its own: the end of the session ends it within five seconds by its own
    // end, with the exit code of that box or wizard closed, and no settings file half-written.
    void unaSenalTerminaElProgramaQueEspera_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("falla"); // what is wrong with the installation
        QTest::addColumn<bool>("pantallaReal");
        QTest::addColumn<int>("senal");
        QTest::addColumn<QString>("espera"); // what its standard error says once it waits
        QTest::addColumn<int>("codigo");
        // The offscreen platform's answer to the wizard's raise(), right before it runs.
        const QString asistente = QStringLiteral("does not support raise()");
        const QString sinBases = TDMConexion::ErrorConexion;
        const QString sinIni = QStringLiteral("No se encontró el archivo de configuración");
        const QString sinCuenta = QStringLiteral("Messages: caja sin guion (error) «Error»: No se pudo leer el archivo "
                                                 "de la cuenta de actualización");
        const QString startup = QStringLiteral("startup"), kadmo = QStringLiteral("kadmo"),
                      update = QStringLiteral("update");
        const QString entera, bases = QStringLiteral("bases"), ini = QStringLiteral("ini");
        QTest::newRow("asistente, SIGTERM") << startup << entera << false << int(SIGTERM) << asistente << 1;
        QTest::newRow("asistente, SIGINT") << startup << entera << false << int(SIGINT) << asistente << 1;
        QTest::newRow("cliente, bases ilegibles, SIGTERM") << kadmo << bases << true << int(SIGTERM) << sinBases << 0;
        QTest::newRow("cliente, bases ilegibles, SIGINT") << kadmo << bases << true << int(SIGINT) << sinBases << 0;
        QTest::newRow("cliente, bases ilegibles, SIGHUP") << kadmo << bases << true << int(SIGHUP) << sinBases << 0;
        QTest::newRow("cliente, sin kadmo.ini, SIGTERM") << kadmo << ini << true << int(SIGTERM) << sinIni << 1;
        QTest::newRow("actualizador, SIGTERM") << update << entera << false << int(SIGTERM) << sinCuenta << 0;
        QTest::newRow("actualizador, SIGINT") << update << entera << false << int(SIGINT) << sinCuenta << 0;
    }
    void unaSenalTerminaElProgramaQueEspera()
    {
        QFETCH(QString, programa);
        QFETCH(QString, falla);
        QFETCH(bool, pantallaReal);
        QFETCH(int, senal);
        QFETCH(QString, espera);
        QFETCH(int, codigo);
        const QString display = pantallaReal ? pantalla() : QString();
        if (pantallaReal && display.isEmpty())
            QSKIP("Xvfb no está instalado en esta máquina");
        TestInstallation inst;
        const QString raiz = inst.root();
        if (falla == QLatin1String("bases")) {
            // What the engine finds in the local database is no database at all.
            QFile local(raiz + QStringLiteral("/DataBase/BD_LOCAL.GDB"));
            QVERIFY(local.open(QIODevice::WriteOnly | QIODevice::Truncate));
            local.write(QByteArray(8192, 'x'));
            local.close();
        } else if (falla == QLatin1String("ini")) {
            QVERIFY(QFile::remove(raiz + QStringLiteral("/Ini/kadmo.ini")));
        }
        const QMap<QString, QByteArray> ajustes = archivosDe(raiz + QStringLiteral("/Ini"));

        ChildProcess p(programa);
        p.setEnvironment(QStringLiteral("KADMO_ROOT"), raiz);
        if (pantallaReal) {
            p.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            p.setEnvironment(QStringLiteral("DISPLAY"), display);
        } else {
            p.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QVERIFY(p.start());
        QVERIFY2(p.waitForError(espera, 60000), qPrintable(p.errors()));
        enviarSenal(p, senal);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(
            p.waitForExit(5000),
            qPrintable(programa + QStringLiteral(" sigue abierto cinco segundos después de la señal\n") + p.errors()));
        QVERIFY2(!p.killedBySignal(), qPrintable(p.errors()));
        QCOMPARE(p.exitCode(), codigo);
        QVERIFY2(p.errors().contains(QString::fromLatin1(nombreDe(senal)) + QStringLiteral(" recibida: ")),
                 qPrintable(p.errors()));
        const QStringList perdido = perdidoDesde(ajustes, archivosDe(raiz + QStringLiteral("/Ini")));
        QVERIFY2(perdido.isEmpty(), qPrintable(perdido.join(QLatin1Char('\n'))));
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
