// An update as a workstation gets it, with real processes all the way: the client logs in,
// finds a newer publication and hands over to the installed updater; the updater fetches it
// from a loopback FTP server, upgrades the database and starts the new client, which logs in
// and does not hand over again. Every program is started the way the one before starts it,
// so what a child inherits (the engine's database and lock files) is what a clinic's would.
// The engine runs as a workstation's does (one process on a database at a time), not in the
// shared mode of the other child-process tests.
#include "childprocess.h"
#include "servidorftp.h"
#include "testinstallation.h"
#include "testmain.h"

#include "platform/app/appcontrol.h"
#include "platform/app/versioninstalada.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/security/passwordhash.h"
#include "update/actualizador.h"
#include "update/publicacion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace kadmo;
using kadmo::test::ChildProcess;
using kadmo::test::ServidorFtp;
using kadmo::test::TestInstallation;

namespace {
const QString kUsuarioFtp = QStringLiteral("kadmo");
const QString kClaveFtp = QStringLiteral("clave-ftp");
const char* const kClave = "clave12";
const QString kPublicada = QStringLiteral("1.0.1.0");
// What sets the published client apart from the one installed: bytes past the program's end.
const QByteArray kMarcaNueva = "\n#kadmo-publicado\n";

const QByteArray kSql = "[sql]\r\n"
                        "SQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_ENTREGA'\r\n"
                        "SQL2=create table KD_ENTREGA (A integer)\r\n"
                        "SQL3=insert into KD_ENTREGA (A) select 1 from rdb$database union all select 2 from "
                        "rdb$database\r\n"
                        "SQL4=alter table CONTROL add KD_ENTREGA_NOTA varchar(20)\r\n";

QByteArray leer(const QString& archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool escribir(const QString& archivo, const QByteArray& datos, QFileDevice::Permissions permisos = {})
{
    QDir().mkpath(QFileInfo(archivo).path());
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        return false;
    f.close();
    return permisos == QFileDevice::Permissions{} || f.setPermissions(permisos);
}

// The runs of the client that printed into one output file, each with its lines.
struct Corrida {
    qint64 pid = 0;
    QStringList lineas;
};

QList<Corrida> corridas(const QString& salida)
{
    QList<Corrida> r;
    for (const QByteArray& l : leer(salida).split('\n')) {
        const QString t = QString::fromUtf8(l).trimmed();
        if (t.startsWith(QLatin1String("INICIO "))) {
            r.append(Corrida{t.section(QLatin1Char(' '), 1, 1).toLongLong(), {}});
            continue;
        }
        if (!r.isEmpty() && !t.isEmpty())
            r.last().lineas.append(t);
    }
    return r;
}

// Runs one query on the installation's clinic database, from this process once every program
// of the workstation has ended.
QStringList filas(const QString& sql)
{
    QStringList r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("entrega"));
        db.setDatabaseName(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    r << q.value(0).toString().trimmed();
            else
                r << QStringLiteral("<error> ") + sql;
        } else {
            r << QStringLiteral("<sin conexión>");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("entrega"));
    return r;
}
} // namespace

class TestActualizacionEntrega : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    QTemporaryDir m_servidor; // the server's folder; the publication in pub/
    QTemporaryDir m_origen;   // what is published
    QTemporaryDir m_salidas;  // what the programs print
    firma::ParDeClaves m_claves;
    std::unique_ptr<ServidorFtp> m_ftp;

    QString enRaiz(const QString& rel) const { return m_inst->root() + QLatin1Char('/') + rel; }

    // The client as the workstation's user starts it, its output (and that of every program
    // it starts) appended to the files of `nombre`.
    void iniciarCliente(const QString& nombre)
    {
        QVERIFY(AppControl::startProgram(QStringLiteral("/bin/sh"),
                                         {QStringLiteral("-c"), QStringLiteral("exec \"$0\" >>\"$1\" 2>>\"$2\""),
                                          Paths::clientProgram(), m_salidas.filePath(nombre + QStringLiteral(".out")),
                                          m_salidas.filePath(nombre + QStringLiteral(".err"))}));
    }

    QString salida(const QString& nombre) const { return m_salidas.filePath(nombre + QStringLiteral(".out")); }
    QString errores(const QString& nombre) const
    {
        return QString::fromUtf8(leer(m_salidas.filePath(nombre + QStringLiteral(".err")))).right(6000);
    }

    // Waits until `listo` holds of the runs printed so far; false at once when a program
    // stopped on an error box (its window would wait for the user).
    bool esperar(const QString& nombre, const std::function<bool(const QList<Corrida>&)>& listo, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (listo(corridas(salida(nombre))))
                return true;
            if (errores(nombre).contains(QStringLiteral("caja sin guion (error)")))
                return false;
            QTest::qWait(200);
        }
        return false;
    }

    // Every program of this installation still running ends, so that none outlives the test.
    void terminarLosDeLaInstalacion()
    {
        const QString raiz = QDir(m_inst->root()).canonicalPath() + QLatin1Char('/');
        for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numero = false;
            const qint64 pid = n.toLongLong(&numero);
            if (numero && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(n)).startsWith(raiz))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    static bool vivo(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // Ends a client still running as a session's end would, and waits for it.
    static bool terminar(qint64 pid)
    {
        if (!vivo(pid))
            return true;
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer t;
        t.start();
        while (vivo(pid) && t.elapsed() < 15000)
            QTest::qWait(100);
        return !vivo(pid);
    }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        // A consultation workstation logs its cashier in as it starts; a cashier's login
        // checks the published version.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update controlusuarios set pass = ? where usuario = 'cajero'",
                               {kadmo::hashPassword(QString::fromLatin1(kClave))});
        m_inst->setSetting("Equipo", "consulta", "S");
        m_inst->setSetting("Equipo", "actualiza", "S");
        m_inst->setSetting("Usuario", "user1", "cajero");
        m_inst->setSetting("Usuario", "pass", kClave);

        // The workstation's programs: the client (with a watcher that tells what it does) and
        // the updater, with the publisher's key beside it and the account of the server.
        const QString cliente = ChildProcess::helperPath(QStringLiteral("kadmo-hijo-cliente"));
        const QString actualizador = ChildProcess::helperPath(QStringLiteral("update"));
        QVERIFY2(QFileInfo(cliente).isExecutable() && QFileInfo(actualizador).isExecutable(),
                 qPrintable(cliente + QLatin1Char(' ') + actualizador));
        const auto ejecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
        QVERIFY(escribir(Paths::clientProgram(), leer(cliente), ejecutable));
        QVERIFY(escribir(Paths::updaterProgram(), leer(actualizador), ejecutable));
        m_claves = firma::generar();
        QVERIFY(escribir(enRaiz(QStringLiteral("Update/") + actualizacion::kClave), firma::aTexto(m_claves.publica),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(QDir().mkpath(m_servidor.filePath(QStringLiteral("pub"))));
        m_ftp = std::make_unique<ServidorFtp>(m_servidor.path(), kUsuarioFtp, kClaveFtp);
        QVERIFY2(m_ftp->activo(), qPrintable(m_ftp->error()));
        QVERIFY(escribir(enRaiz(QStringLiteral("Update/update.per")),
                         QStringLiteral("127.0.0.1:%1\r\n%2\r\n%3\r\npub\r\n")
                             .arg(m_ftp->puerto())
                             .arg(kUsuarioFtp, kClaveFtp)
                             .toUtf8(),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        // The publication: the new client, its help and the upgrade.
        QVERIFY(escribir(m_origen.filePath(QStringLiteral("kadmo")), leer(cliente) + kMarcaNueva, ejecutable));
        QVERIFY(escribir(m_origen.filePath(QStringLiteral("KADMO.chm")), "ayuda nueva"));
        QVERIFY(escribir(m_origen.filePath(QStringLiteral("sql.ini")), kSql));
        publicacion::Pedido p;
        p.origen = m_origen.path();
        p.salida = m_servidor.filePath(QStringLiteral("pub"));
        p.version = kPublicada;
        p.secreta = m_claves.secreta;
        publicacion::publicar(p);

        // Every program of the chain finds the installation and draws nowhere.
        qputenv("KADMO_ROOT", QFile::encodeName(m_inst->root()));
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void cleanup() { terminarLosDeLaInstalacion(); }
    void cleanupTestCase()
    {
        m_ftp.reset();
        m_inst.reset();
    }

    void theClientHandsOverAndTheNewClientLogsIn()
    {
        iniciarCliente(QStringLiteral("entrega"));
        // The first client ends after the hand-over; the one the updater starts logs in.
        const bool nuevoListo = esperar(
            QStringLiteral("entrega"),
            [](const QList<Corrida>& c) {
                return c.size() >= 2 && c[0].lineas.contains(QStringLiteral("FIN 0"))
                       && c[1].lineas.contains(QStringLiteral("LISTO"));
            },
            240000);
        QList<Corrida> c = corridas(salida(QStringLiteral("entrega")));
        const QString visto
            = QString::fromUtf8(leer(salida(QStringLiteral("entrega")))) + errores(QStringLiteral("entrega"));
        if (!nuevoListo) {
            terminarLosDeLaInstalacion();
            QFAIL(qPrintable(QStringLiteral("el nuevo cliente no entró:\n") + visto));
        }
        // The new client is the published one. Both were started clean: the first by this
        // process, which holds the engine's files since it prepared the installation, the
        // second by the updater.
        QVERIFY2(leer(Paths::clientProgram()).endsWith(kMarcaNueva), "el programa del cliente no es el publicado");
        QStringList heredados;
        for (const Corrida& r : c)
            for (const QString& l : r.lineas)
                if (l.startsWith(QLatin1String("HEREDADO ")))
                    heredados << l;
        QVERIFY2(heredados.isEmpty(), qPrintable(heredados.join(QLatin1Char('\n'))));
        QVERIFY2(!visto.contains(QStringLiteral("Error en conexión")), qPrintable(visto));

        // Its login found the version it runs already installed: no second hand-over.
        QTest::qWait(3000);
        c = corridas(salida(QStringLiteral("entrega")));
        QVERIFY2(c.size() == 2, qPrintable(QString::fromUtf8(leer(salida(QStringLiteral("entrega"))))));
        QVERIFY2(vivo(c[1].pid), qPrintable(errores(QStringLiteral("entrega"))));
        QVERIFY(terminar(c[1].pid));

        QCOMPARE(actualizacion::versionInstalada(QStringLiteral("1.0.0.0")), kPublicada);
        QVERIFY(!QFile::exists(enRaiz(QStringLiteral("Update/") + actualizacion::kDiario)));
        QCOMPARE(filas(QStringLiteral("select A from KD_ENTREGA order by A")), (QStringList{"1", "2"}));
        QCOMPARE(filas(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'CONTROL' "
                                      "and rdb$field_name = 'KD_ENTREGA_NOTA'")),
                 QStringList{"1"});
        QCOMPARE(filas(QStringLiteral("select sistema_ver from control where llave = 1")), QStringList{kPublicada});
    }
};

KADMO_TEST_MAIN(TestActualizacionEntrega)
#include "test_actualizacion_entrega.moc"
