// An update as a workstation gets it, with real processes all the way: the client logs in,
// finds a newer publication and hands over to the installed updater; the updater fetches it
// from a loopback FTP server, upgrades the database and starts the new client, which logs in
// and does not hand over again. Every program is started the way the one before starts it,
// so what a child inherits (the engine's database and lock files) is what a clinic's would.
// The engine runs as a workstation's does (one process on a database at a time), not in the
// shared mode of the other child-process tests.
#include "archivosprueba.h"
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "servidorftp.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/cuentaservidor.h"

#include "platform/app/appcontrol.h"
#include "platform/app/versioninstalada.h"
#include "platform/data/connection.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/security/passwordhash.h"
#include "update/actualizador.h"
#include "update/publicacion.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace kadmo;
using kadmo::test::ChildProcess;
using kadmo::test::escribir;
using kadmo::test::leer;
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

// The runs of the client that printed into one output file, each with its lines.
struct Corrida {
    qint64 pid = 0;
    QStringList lineas;
};

QList<Corrida> corridas(const QString& salida)
{
    QList<Corrida> r;
    for (const QByteArray& l : leer(salida, QByteArray()).split('\n')) {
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
    QTemporaryDir m_inicio;   // the workstation before any update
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

    // Every program of this installation still running ends, so that none outlives the test:
    // as a session's end ends it, then by force.
    void terminarLosDeLaInstalacion()
    {
        const QString raiz = QDir(m_inst->root()).canonicalPath() + QLatin1Char('/');
        const auto enviar = [&](int senal) {
            bool alguno = false;
            for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                bool numero = false;
                const qint64 pid = n.toLongLong(&numero);
                if (numero && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(n)).startsWith(raiz)) {
                    ::kill(pid_t(pid), senal);
                    alguno = true;
                }
            }
            return alguno;
        };
        if (!enviar(SIGTERM))
            return;
        QElapsedTimer t;
        t.start();
        while (corre() && t.elapsed() < 15000)
            QTest::qWait(100);
        enviar(SIGKILL);
        while (corre() && t.elapsed() < 20000)
            QTest::qWait(100);
    }

    static bool vivo(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // Whether a program of this installation is running (`programa`, or any).
    bool corre(const QString& programa = {}) const
    {
        const QString raiz = QDir(m_inst->root()).canonicalPath() + QLatin1Char('/');
        const QString cual = programa.isEmpty() ? QString() : QFileInfo(programa).canonicalFilePath();
        for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(n));
            if (exe.startsWith(raiz) && (cual.isEmpty() || exe == cual))
                return true;
        }
        return false;
    }

    // The workstation as it was before any update, kept once and put back for each case.
    void guardarInicio()
    {
        QVERIFY(QProcess::execute(QStringLiteral("cp"),
                                  {QStringLiteral("-a"), m_inst->root() + QStringLiteral("/."), m_inicio.path()})
                == 0);
    }
    void volverAlInicio()
    {
        terminarLosDeLaInstalacion();
        QDir raiz(m_inst->root());
        for (const QString& n : raiz.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(raiz.filePath(n)).isDir() ? QDir(raiz.filePath(n)).removeRecursively()
                                                        : QFile::remove(raiz.filePath(n)));
        QVERIFY(QProcess::execute(QStringLiteral("cp"),
                                  {QStringLiteral("-a"), m_inicio.path() + QStringLiteral("/."), m_inst->root()})
                == 0);
    }

    // The new version whole: its client and help, the upgrade applied once, its version
    // recorded, nothing of the run left behind.
    void nuevoEntero(const QString& caso)
    {
        QVERIFY2(leer(Paths::clientProgram()).endsWith(kMarcaNueva), qPrintable(caso + ": no es el cliente publicado"));
        QCOMPARE(leer(enRaiz(QStringLiteral("HelpFile/KADMO.chm"))), QByteArray("ayuda nueva"));
        QCOMPARE(actualizacion::versionInstalada(QStringLiteral("1.0.0.0")), kPublicada);
        const QStringList llenas = filas(QStringLiteral("select A from KD_ENTREGA order by A"));
        QVERIFY2(llenas == (QStringList{"1", "2"}), qPrintable(caso + QStringLiteral(": ") + llenas.join(' ')));
        QCOMPARE(filas(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'CONTROL' "
                                      "and rdb$field_name = 'KD_ENTREGA_NOTA'")),
                 QStringList{"1"});
        QStringList sobras;
        QDirIterator it(m_inst->root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = QDir(m_inst->root()).relativeFilePath(it.next());
            if (f.endsWith(QLatin1String(".anterior")) || f.endsWith(QLatin1String(".nuevo"))
                || f.endsWith(QLatin1String(".descarga")) || f.startsWith(QLatin1String("Update/kadmo."))
                || f.startsWith(QLatin1String("Update/kadmodownload")) || f.startsWith(QLatin1String("Update/KADMO"))
                || f.endsWith(actualizacion::kDiario))
                sobras << f;
        }
        QVERIFY2(sobras.isEmpty(), qPrintable(caso + QStringLiteral(": ") + sobras.join(QLatin1Char(' '))));
    }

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
        QString cliente = ChildProcess::helperPath(QStringLiteral("kadmo-hijo-cliente"));
        const QString actualizador = ChildProcess::helperPath(QStringLiteral("update"));
        QVERIFY2(QFileInfo(cliente).isExecutable() && QFileInfo(actualizador).isExecutable(),
                 qPrintable(cliente + QLatin1Char(' ') + actualizador));
        const auto ejecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
        // Without their debugging sections the programs are a fifth of their size: the
        // archive is made, fetched and unpacked in a fraction of the time.
        const QString clienteLigero = m_salidas.filePath(QStringLiteral("kadmo-ligero"));
        if (QProcess::execute(QStringLiteral("strip"), {QStringLiteral("-o"), clienteLigero, cliente}) == 0)
            cliente = clienteLigero;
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
        guardarInicio();
    }
    void cleanup() { terminarLosDeLaInstalacion(); }
    void cleanupTestCase()
    {
        m_ftp.reset();
        m_inst.reset();
    }

    void theClientHandsOverAndTheNewClientLogsIn()
    {
        volverAlInicio();
        // The client that hands over takes its time to let go of its databases, as a slow
        // machine's does: the updater waits for it.
        qputenv("KADMO_HIJO_DEMORA_FIN", "4000");
        iniciarCliente(QStringLiteral("entrega"));
        qunsetenv("KADMO_HIJO_DEMORA_FIN");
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

    // The updater cut at each of its steps — each line of its journal, each link, rename and
    // removal of a file — by SIGKILL, as a power cut would cut it, while the client's
    // hand-over runs it. A client program is there at every cut, and the next start of the
    // client (which finds the journal and hands over) leaves the new version whole and logs
    // in. With KADMO_PASOS_CORTES=n only the first n steps are cut.
    void anUpdaterCutAtEachStepIsWholeAfterTheNextStart()
    {
        const QString gancho = ChildProcess::helperPath(QStringLiteral("kadmo-pasos-actualizador.so"));
        QVERIFY2(QFileInfo::exists(gancho), qPrintable(gancho));
        const QString registro = m_salidas.filePath(QStringLiteral("pasos.log"));
        const auto pasosVistos = [&] {
            return QString::fromUtf8(leer(registro, QByteArray())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        const auto listo
            = [](const QList<Corrida>& c) { return !c.isEmpty() && c.last().lineas.contains(QStringLiteral("LISTO")); };
        qputenv("KADMO_PASOS_REGISTRO", QFile::encodeName(registro));

        // The steps of a whole run.
        volverAlInicio();
        QFile::remove(registro);
        qputenv("LD_PRELOAD", QFile::encodeName(gancho));
        qputenv("KADMO_PASOS_MATAR", "0");
        iniciarCliente(QStringLiteral("pasos"));
        qunsetenv("LD_PRELOAD");
        const bool entero = esperar(QStringLiteral("pasos"), listo, 240000);
        terminarLosDeLaInstalacion();
        QVERIFY2(entero, qPrintable(QString::fromUtf8(leer(salida(QStringLiteral("pasos")))) + errores("pasos")));
        const QStringList pasos = pasosVistos();
        QVERIFY2(pasos.size() >= 20, qPrintable(pasos.join(QLatin1Char('\n'))));
        nuevoEntero(QStringLiteral("sin corte"));
        if (QTest::currentTestFailed())
            return;

        // The suite's run cuts at each line of the journal and at each file put in place or
        // set aside; the whole sweep (KADMO_BARRIDO_COMPLETO) at every step, the removals of
        // the clean-up included.
        QList<int> cortes;
        for (int k = 1; k <= pasos.size(); ++k)
            if (qEnvironmentVariableIsSet("KADMO_BARRIDO_COMPLETO")
                || !pasos[k - 1].contains(QLatin1String(" unlink ")))
                cortes << k;
        if (qEnvironmentVariableIsSet("KADMO_PASOS_CORTES"))
            cortes = cortes.mid(0, qEnvironmentVariableIntValue("KADMO_PASOS_CORTES"));
        qInfo("%d pasos del programa de actualización; %d cortes:\n%s", int(pasos.size()), int(cortes.size()),
              qPrintable(pasos.join(QLatin1Char('\n'))));
        for (const int k : cortes) {
            const QString caso = QStringLiteral("corte %1 (%2)").arg(k).arg(pasos[k - 1]);
            const QString nombre = QStringLiteral("corte%1").arg(k);
            volverAlInicio();
            QFile::remove(registro);
            qputenv("LD_PRELOAD", QFile::encodeName(gancho));
            qputenv("KADMO_PASOS_MATAR", QByteArray::number(k));
            iniciarCliente(nombre);
            qunsetenv("LD_PRELOAD");
            qunsetenv("KADMO_PASOS_MATAR");
            // The cut: the step was reached and the updater is gone.
            QElapsedTimer t;
            t.start();
            while ((pasosVistos().size() < k || corre(Paths::updaterProgram())) && t.elapsed() < 120000)
                QTest::qWait(100);
            QVERIFY2(pasosVistos().size() == k && !corre(Paths::updaterProgram()),
                     qPrintable(caso + QStringLiteral(": el corte no llegó\n") + pasosVistos().join(QLatin1Char('\n'))
                                + errores(nombre)));
            QVERIFY2(!esperar(nombre, listo, 0), qPrintable(caso + QStringLiteral(": el cliente entró tras el corte")));
            terminarLosDeLaInstalacion();
            QVERIFY2(QFileInfo(Paths::clientProgram()).isExecutable(),
                     qPrintable(caso + QStringLiteral(": no quedó programa del cliente")));

            // The next start of the client.
            iniciarCliente(nombre + QStringLiteral("-siguiente"));
            const bool entra = esperar(nombre + QStringLiteral("-siguiente"), listo, 240000);
            const QString visto = QString::fromUtf8(leer(salida(nombre + QStringLiteral("-siguiente"))))
                                  + errores(nombre + QStringLiteral("-siguiente"));
            terminarLosDeLaInstalacion();
            QVERIFY2(entra, qPrintable(caso + QStringLiteral(": el cliente no entró después\n") + visto));
            QVERIFY2(!visto.contains(QStringLiteral("caja sin guion (error)")),
                     qPrintable(caso + QLatin1Char('\n') + visto));
            nuevoEntero(caso);
            if (QTest::currentTestFailed())
                return;
        }
        qunsetenv("KADMO_PASOS_REGISTRO");
    }

    // The same on a workstation whose clinic is on a Firebird server (loopback), on the
    // client's own account: the server's administrator applied the upgrade there first, as
    // the workstation never changes a shared schema; the workstation's updater finds it in
    // place, places the files, and the new client logs in through the server.
    void onAServerWorkstationTheHandOverWorksToo()
    {
        const QString reason = kadmo::test::FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        volverAlInicio();
        QTemporaryDir bases;
        const QString clinica = bases.filePath(QStringLiteral("clinica.gdb"));
        const QString finanzas = bases.filePath(QStringLiteral("finanzas.gdb"));
        QVERIFY(QFile::copy(Installation::clinicDatabase(), clinica));
        QVERIFY(QFile::copy(Installation::financeDatabase(), finanzas));
        // Only the server's copies: the workstation's programs and key keep their own rights.
        QString why;
        const auto servidor = kadmo::test::servidorDe(clinica, finanzas, {bases.path()}, &why);
        QVERIFY2(servidor, qPrintable(why));
        const QString cuenta = QStringLiteral("KADMO_CLIENTE");
        const QString claveCuenta = QStringLiteral("ClaveDelCliente7");
        // What the server's administrator does: the client's account, and the upgrade.
        kadmo::test::conLaCuentaDelCliente(*servidor, cuenta, claveCuenta);
        {
            Connection admin(QStringLiteral("admin"), DriverKind::Firebird);
            admin.setParams(servidor->connectionParams(QStringLiteral("odontologia")));
            admin.open();
            for (const char* clave : {"SQL2", "SQL3", "SQL4"}) {
                const QString sentencia = QString::fromUtf8(kSql)
                                              .section(QLatin1String(clave) + QLatin1Char('='), 1)
                                              .section(QStringLiteral("\r\n"), 0, 0);
                admin.startTransaction();
                QSqlQuery q(admin.database());
                QVERIFY2(q.exec(sentencia), qPrintable(sentencia));
                admin.commit();
            }
            // The upgrade's new table and column are the account's too.
            Installation::concederDerechosDelCliente(admin, cuenta);
            admin.close();
        }
        // The leftover local file must stay as it is: its size stands for it.
        const qint64 sobrante = QFileInfo(Installation::clinicDatabase()).size();

        iniciarCliente(QStringLiteral("servidor"));
        const bool nuevoListo = esperar(
            QStringLiteral("servidor"),
            [](const QList<Corrida>& c) {
                return c.size() >= 2 && c[0].lineas.contains(QStringLiteral("FIN 0"))
                       && c[1].lineas.contains(QStringLiteral("LISTO"));
            },
            240000);
        const QString visto = QString::fromUtf8(leer(salida(QStringLiteral("servidor")))) + errores("servidor");
        if (!nuevoListo) {
            terminarLosDeLaInstalacion();
            QFAIL(qPrintable(QStringLiteral("el nuevo cliente no entró:\n") + visto));
        }
        QTest::qWait(3000);
        const QList<Corrida> c = corridas(salida(QStringLiteral("servidor")));
        QVERIFY2(c.size() == 2 && vivo(c[1].pid), qPrintable(visto));
        terminarLosDeLaInstalacion();
        QVERIFY2(leer(Paths::clientProgram()).endsWith(kMarcaNueva), "el programa del cliente no es el publicado");
        QCOMPARE(actualizacion::versionInstalada(QStringLiteral("1.0.0.0")), kPublicada);
        QVERIFY(!QFile::exists(enRaiz(QStringLiteral("Update/") + actualizacion::kDiario)));
        QCOMPARE(QFileInfo(Installation::clinicDatabase()).size(), sobrante);
        // The version both logins read is the server's.
        Connection revisar(QStringLiteral("revisar"), DriverKind::Firebird);
        revisar.setParams(servidor->connectionParams(QStringLiteral("odontologia")));
        revisar.open();
        QSqlQuery q(revisar.database());
        QVERIFY(q.exec(QStringLiteral("select sistema_ver from control where llave = 1")) && q.next());
        QCOMPARE(q.value(0).toString().trimmed(), kPublicada);
        q.finish();
        revisar.close();
    }
};

KADMO_TEST_MAIN(TestActualizacionEntrega)
#include "test_actualizacion_entrega.moc"
