// A workstation run by an ordinary user who owns the installation, on a machine where the
// Firebird server package is installed (it keeps /tmp/firebird for its own user): the
// installer makes the demo installation, the client starts and lets the consultation
// workstation's cashier in, and a payment is registered, each program as that user and with
// nothing of the test's own engine set-up in its environment. Run as root (CI), the test makes
// the user (KADMO_USUARIO_COMUN, else kadmo-ci) when the machine has none, and gives it its own
// copy of the programs: the build tree is root's.
#include "childprocess.h"
#include "testmain.h"

#include "platform/data/motorembebido.h"
#include "platform/inifile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using kadmo::test::ChildProcess;

namespace {

const QStringList kProgramas{QStringLiteral("kadmo-instalar"), QStringLiteral("kadmo"),
                             QStringLiteral("kadmo-hijo-cliente"), QStringLiteral("kadmo-hijo-registro")};

bool correr(const QString& programa, const QStringList& args, QString* salida = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (salida)
        *salida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

} // namespace

class TestUsuarioComun : public QObject {
    Q_OBJECT

    QString m_usuario;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_raiz;
    QString m_clave; // the demo cashier's, as the installer printed it

    QString raiz() const { return m_raiz; }
    QString programa(const QString& nombre) const { return m_dir->filePath(QStringLiteral("bin/") + nombre); }

    // The program as the user runs it from a terminal of its own: the test's engine folders
    // (FIREBIRD_LOCK, FIREBIRD) are not passed on, only the installation's root.
    std::unique_ptr<ChildProcess> comoUsuario(const QString& nombre, const QStringList& args)
    {
        QStringList todo{QStringLiteral("-u"),
                         QStringLiteral("FIREBIRD_LOCK"),
                         QStringLiteral("-u"),
                         QStringLiteral("FIREBIRD"),
                         QStringLiteral("HOME=") + m_dir->path(),
                         QStringLiteral("USER=") + m_usuario,
                         QStringLiteral("KADMO_ROOT=") + m_raiz,
                         QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                         programa(nombre)};
        todo << args;
        QString ejecutable = QStringLiteral("/usr/bin/env");
        if (::geteuid() == 0) {
            // setpriv runs the program in its own process (a signal reaches it, not a wrapper).
            todo = QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                               QStringLiteral("--init-groups"), QStringLiteral("--"), ejecutable}
                   + todo;
            ejecutable = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        }
        return std::make_unique<ChildProcess>(ejecutable, todo);
    }

    // Every file and folder of the installation, with those the user does not own.
    QStringList ajenos() const
    {
        QStringList ajenos;
        QDirIterator it(m_raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.ownerId() != m_uid)
                ajenos << QStringLiteral("%1 (de %2)").arg(f.filePath(), f.owner());
        }
        return ajenos;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() == 0) {
            m_usuario = qEnvironmentVariable("KADMO_USUARIO_COMUN", QStringLiteral("kadmo-ci"));
            if (!::getpwnam(m_usuario.toLocal8Bit().constData())) {
                QString salida;
                QVERIFY2(correr(QStringLiteral("useradd"),
                                {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                 QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), m_usuario},
                                &salida),
                         qPrintable(salida));
            }
            QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(),
                     "setpriv (util-linux) no está instalado");
        } else {
            m_usuario = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        }
        const passwd* pw = ::getpwnam(m_usuario.toLocal8Bit().constData());
        QVERIFY(pw);
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
        QVERIFY2(m_uid != 0, "el usuario de la prueba no debe ser root");

        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kadmo-usuario-XXXXXX"));
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
        for (const QString& p : kProgramas) {
            const QString origen = ChildProcess::helperPath(p);
            QVERIFY2(QFileInfo::exists(origen), qPrintable(origen));
            QVERIFY(QFile::copy(origen, programa(p)));
        }
        m_raiz = m_dir->filePath(QStringLiteral("kadmo"));
        if (::geteuid() == 0) {
            QString salida;
            QVERIFY2(correr(QStringLiteral("chown"),
                            {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), m_dir->path()},
                            &salida),
                     qPrintable(salida));
        }
    }

    void cleanupTestCase()
    {
        // The user's files go with the folder; root may remove them, the user may too.
        if (m_dir)
            m_dir->remove();
    }

    void elInstaladorCreaLaInstalacionDelUsuario()
    {
        auto inst = comoUsuario(QStringLiteral("kadmo-instalar"), {});
        QVERIFY(inst->start());
        QVERIFY(inst->waitForExit(120000));
        const QString dicho = inst->lines().join(QLatin1Char('\n')) + inst->errors();
        QVERIFY2(!inst->killedBySignal() && inst->exitCode() == 0, qPrintable(dicho));
        QVERIFY2(dicho.contains(QStringLiteral("Instalación de demostración creada")), qPrintable(dicho));
        const QRegularExpression cajero(QStringLiteral("^\\s*cajero\\s+(\\S+)\\s"));
        for (const QString& l : inst->lines())
            if (const QRegularExpressionMatch m = cajero.match(l); m.hasMatch())
                m_clave = m.captured(1);
        QVERIFY2(!m_clave.isEmpty(), qPrintable(dicho));
        // Everything it made is the user's; the engine's locks are in the installation's own
        // folder, which only the user may enter.
        QVERIFY2(ajenos().isEmpty(), qPrintable(ajenos().join('\n')));
        const QFileInfo bloqueos(kadmo::carpetaDeBloqueos(m_raiz));
        QVERIFY(bloqueos.isDir());
        QCOMPARE(bloqueos.permissions()
                     & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(!QDir(bloqueos.filePath()).entryList(QDir::Files).isEmpty());
    }

    void elClienteArrancaYDejaEntrarALaCajera()
    {
        QVERIFY2(!m_clave.isEmpty(), "sin instalación");
        {
            // A consultation workstation logs its cashier in as it starts. The settings file
            // is the user's and stays so.
            kadmo::IniFile ini(m_raiz + QStringLiteral("/Ini/kadmo.ini"));
            ini.writeString(QStringLiteral("Equipo"), QStringLiteral("consulta"), QStringLiteral("S"));
            ini.writeString(QStringLiteral("Usuario"), QStringLiteral("user1"), QStringLiteral("cajero"));
            ini.writeString(QStringLiteral("Usuario"), QStringLiteral("pass"), m_clave);
        }
        if (::geteuid() == 0)
            QVERIFY(correr(QStringLiteral("chown"),
                           {QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), m_raiz + QStringLiteral("/Ini/kadmo.ini")}));
        auto c = comoUsuario(QStringLiteral("kadmo-hijo-cliente"), {m_raiz});
        QVERIFY(c->start());
        QVERIFY2(!c->waitForLine(QStringLiteral("LISTO"), 60000).isEmpty(),
                 qPrintable(c->lines().join('\n') + c->errors()));
        QVERIFY(c->pid() > 0);
        QCOMPARE(::kill(pid_t(c->pid()), SIGTERM), 0);
        QVERIFY2(c->waitForExit(10000), qPrintable(c->errors()));
        QVERIFY2(c->lines().contains(QStringLiteral("FIN 0")), qPrintable(c->lines().join('\n') + c->errors()));
        QVERIFY2(ajenos().isEmpty(), qPrintable(ajenos().join('\n')));
    }

    // The client program itself, from its own main(): its databases open (no connection
    // box), and it ends by its own end when the session does.
    void elProgramaClienteAbreSusBases()
    {
        QVERIFY2(!m_clave.isEmpty(), "sin instalación");
        auto c = comoUsuario(QStringLiteral("kadmo"), {});
        QVERIFY(c->start());
        // Past its start-up: the connection module, the start-up check and the consultation login.
        QTest::qWait(4000);
        QVERIFY2(c->running(), qPrintable(c->errors()));
        QCOMPARE(::kill(pid_t(c->pid()), SIGTERM), 0);
        QVERIFY2(c->waitForExit(10000), qPrintable(c->errors()));
        QVERIFY2(!c->killedBySignal() && c->exitCode() == 0, qPrintable(c->errors()));
        QVERIFY2(!c->errors().contains(QStringLiteral("Error en conexión")), qPrintable(c->errors()));
        QVERIFY2(ajenos().isEmpty(), qPrintable(ajenos().join('\n')));
    }

    void unaCajeraRegistraUnPago()
    {
        QVERIFY2(!m_clave.isEmpty(), "sin instalación");
        auto r = comoUsuario(QStringLiteral("kadmo-hijo-registro"), {m_raiz, QStringLiteral("registrar"), "1"});
        QVERIFY(r->start());
        QVERIFY2(!r->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(),
                 qPrintable(r->lines().join('\n') + r->errors()));
        QVERIFY2(r->lines().contains(QStringLiteral("FIN 1 0")), qPrintable(r->lines().join('\n') + r->errors()));
        QVERIFY(r->waitForExit(10000));
        QVERIFY2(ajenos().isEmpty(), qPrintable(ajenos().join('\n')));
    }
};

KADMO_TEST_MAIN(TestUsuarioComun)
#include "test_usuario_comun.moc"
