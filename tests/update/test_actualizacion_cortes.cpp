// An update cut by SIGKILL at each step of its run, as a power failure or the task manager
// would cut it, and the next run of the updater: before the database changed it puts the
// previous version back whole, after it completes the new one whole (from the downloads the
// cut run kept, with the server out of reach), and it says which.
#include "archivosprueba.h"
#include "childprocess.h"
#include "servidorftp.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "platform/app/appcontrol.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/ui/messages.h"
#include "update/actualizador.h"
#include "update/publicacion.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include <csignal>
#include <sys/types.h>

using namespace kadmo;
using kadmo::test::ChildProcess;
using kadmo::test::escribir;
using kadmo::test::foto;
using kadmo::test::kEjecutable;
using kadmo::test::leer;
using kadmo::test::ServidorFtp;
using kadmo::test::TestInstallation;

namespace {
// The helper program's name, given both to the shared engine setup and to each ChildProcess, so
// the two must stay the same.
const char* const kHijo = "kadmo-hijo-actualizador";
const QString kUsuario = QStringLiteral("kadmo");
const QString kClave = QStringLiteral("clave-ftp");
// Both the child and the run in this process are told they are kInstalada, while the publication
// carries kNueva. That difference gives the updater something to install.
const QString kInstalada = QStringLiteral("5.0.7.0");
const QString kNueva = QStringLiteral("5.0.7.1");

// The rows of the table the upgrade creates and fills; -1 when it is not there.
int filasDeLaMejora()
{
    const QString base = Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"));
    // The value -1 is kept when the database does not open as well as when the table is missing;
    // -2 means the table is there but its count gave no row.
    int filas = -1;
    {
        // The inner block makes the connection and its queries go out of scope before
        // removeDatabase, since Qt warns about a connection removed while handles to it are still
        // alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("comprobar"));
        db.setDatabaseName(base);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        if (db.open()) {
            QSqlQuery q(db);
            // The table is looked up in Firebird's system catalog first, so the count is asked
            // only of a table that exists.
            q.exec(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'KD_CORTE'"));
            if (q.next()) {
                QSqlQuery c(db);
                c.exec(QStringLiteral("select count(*) from KD_CORTE"));
                filas = c.next() ? c.value(0).toInt() : -2;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("comprobar"));
    return filas;
}

// Tells whether the table KADMO_ACTUALIZACION exists, so that volverAlInicio deletes rows only
// from a table that is there. A database that does not open counts as no table.
bool hayRegistroDelActualizador()
{
    bool hay = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("registro"));
        db.setDatabaseName(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'KADMO_ACTUALIZACION'"));
            hay = q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("registro"));
    return hay;
}

// The row count tells how far the upgrade went: no table before SQL2, 0 rows after it, 1 after
// SQL3 and 2 after SQL4, because rdb$database holds exactly one row. The table has no key, so an
// insert run twice would raise no error and would show as a third row.
const QByteArray kSql = "[sql]\r\n"
                        "SQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_CORTE'\r\n"
                        "SQL2=create table KD_CORTE (A integer)\r\n"
                        "SQL3=insert into KD_CORTE (A) values (1)\r\n"
                        "SQL4=insert into KD_CORTE (A) select 2 from rdb$database\r\n";
} // namespace

// All cases share one installation, one FTP server and one publication, made in initTestCase. Each
// case therefore starts from volverAlInicio, and a case that changes the publication has to
// publish the usual one again before it ends.
class TestActualizacionCortes : public QObject {
    Q_OBJECT
    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    // The server's root folder. The publication goes in its pub subfolder, the one named in the
    // last line of update.per.
    QTemporaryDir m_servidor;
    QTemporaryDir m_origen;
    firma::ParDeClaves m_claves;
    std::unique_ptr<ServidorFtp> m_ftp;
    QMap<QString, QByteArray> m_inicial; // the workstation's files before the update, by path
    // Taken at the same moment as m_inicial. That one holds the bytes to write back; this one is
    // what a later foto must equal.
    QMap<QString, QByteArray> m_fotoInicial;

    QString enRaiz(const QString& rel) const { return m_inst->root() + QLatin1Char('/') + rel; }

    // Writes the four lines of the server account: address with port, user, password and folder.
    // The port decides whether the next run reaches the server: the one of m_ftp does, a free one
    // does not.
    void cuentaDe(int puerto)
    {
        escribir(enRaiz(QStringLiteral("Update/update.per")),
                 QStringLiteral("127.0.0.1:%1\r\n%2\r\n%3\r\npub\r\n").arg(puerto).arg(kUsuario, kClave).toUtf8());
    }

    // The workstation as it was before the update, files and database.
    void volverAlInicio()
    {
        // Files that a run added are removed first, then each original file is written again
        // whether it changed or not.
        const QMap<QString, QByteArray> ahora = foto(m_inst->root());
        for (auto it = ahora.cbegin(); it != ahora.cend(); ++it)
            if (!m_inicial.contains(it.key()))
                QFile::remove(enRaiz(it.key()));
        // The client program is written back with its execute permission, which the cut test
        // checks after each kill.
        for (auto it = m_inicial.cbegin(); it != m_inicial.cend(); ++it)
            escribir(enRaiz(it.key()), it.value(),
                     it.key() == QLatin1String("kadmo") ? kEjecutable : QFileDevice::Permissions{});
        // A cut before SQL2 leaves no table, and dropping a missing one would be an error.
        if (filasDeLaMejora() != -1)
            TestInstallation::exec(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")),
                                   QStringLiteral("drop table KD_CORTE"));
        // The table itself stays and only its rows go, so that what one case's updater recorded
        // does not count as done in the next.
        if (hayRegistroDelActualizador())
            TestInstallation::exec(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")),
                                   QStringLiteral("delete from KADMO_ACTUALIZACION"));
        // A failed check returns from this helper only. The test that called it goes on, with the
        // failure recorded.
        QCOMPARE(foto(m_inst->root()), m_fotoInicial);
    }

    // Prepares the child but does not start it, so that the caller can add variables first. Steps
    // count from 1 in the child, so a matarEn of 0 matches none and the run is left uncut.
    std::unique_ptr<ChildProcess> hijo(int matarEn)
    {
        auto h = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo));
        h->setEnvironment(QStringLiteral("KADMO_ROOT"), m_inst->root());
        h->setEnvironment(QStringLiteral("KADMO_CLAVE_PRUEBA"), QString::fromLatin1(firma::aTexto(m_claves.publica)));
        h->setEnvironment(QStringLiteral("KADMO_VERSION_PRUEBA"), kInstalada);
        h->setEnvironment(QStringLiteral("KADMO_MATAR_EN"), QString::number(matarEn));
        return h;
    }

    // The updater's run in a child, killed by SIGKILL on reaching `paso`.
    void cortadoEn(const QString& paso)
    {
        // The number is 0 so that only the name can match. The child dies at the first step of
        // that name, after it has printed the step's line.
        auto h = hijo(0);
        h->setEnvironment(QStringLiteral("KADMO_MATAR_EN_PASO"), paso);
        QVERIFY(h->start());
        QVERIFY(h->waitForExit(60000));
        QVERIFY2(h->killedBySignal(), qPrintable(h->lines().join(QLatin1Char('\n')) + h->errors()));
    }

    // The run after a cut, in this process: the installed version's, with the test's key.
    actualizacion::Entorno entorno() const
    {
        // The waits do nothing here, as in the child, so the run loses no time in them. No step
        // callback is set, so this run is never cut.
        actualizacion::Entorno e;
        e.clavePublica = m_claves.publica;
        e.versionPropia = kInstalada;
        e.esperar = [](int) {};
        e.procesar = [] {};
        return e;
    }

    // Checks the new version whole: files, rows, recorded version and nothing left over. The
    // argument is only a label for the failure messages.
    void nuevoEntero(const QString& paso)
    {
        QVERIFY2(leer(Paths::clientProgram()).contains("nuevo"), qPrintable(paso));
        QCOMPARE(leer(enRaiz(QStringLiteral("HelpFile/KADMO.chm"))), QByteArray("ayuda nueva"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Images/KADMO/logo.png"))), QByteArray("logo nuevo"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Sql/sql.ini"))), kSql);
        // Exactly 2: a count of 1 would mean SQL4 was lost, and 3 that one of the inserts ran
        // twice.
        QVERIFY2(filasDeLaMejora() == 2, qPrintable(paso));
        // The version passed in is the old one, so kNueva cannot have come from the argument.
        QCOMPARE(actualizacion::versionInstalada(kInstalada), kNueva);
        // Leftovers are files set aside or half placed, kept downloads and the journal. The
        // prefixes do not match Update/update or Update/update.per, which belong to the
        // workstation.
        QStringList sobras;
        for (const QString& f : foto(m_inst->root()).keys())
            if (f.endsWith(QLatin1String(".anterior")) || f.endsWith(QLatin1String(".nuevo"))
                || f.endsWith(QLatin1String(".descarga")) || f.startsWith(QLatin1String("Update/kadmo"))
                || f.startsWith(QLatin1String("Update/KADMO")) || f.endsWith(actualizacion::kDiario))
                sobras << f;
        QVERIFY2(sobras.isEmpty(), qPrintable(paso + QStringLiteral(": ") + sobras.join(QLatin1Char(' '))));
    }

private slots:
    void initTestCase()
    {
        QString why;
        // The engine's mode is set before the installation and its databases are made, since this
        // process and the child use the same ones.
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>();
        m_claves = firma::generar();
        QVERIFY(QDir().mkpath(m_servidor.filePath(QStringLiteral("pub"))));
        m_ftp = std::make_unique<ServidorFtp>(m_servidor.path(), kUsuario, kClave);
        QVERIFY2(m_ftp->activo(), qPrintable(m_ftp->error()));
        // Old and new files differ by a word (viejo and nuevo, vieja and nueva), which is how the
        // checks tell the versions apart.
        escribir(Paths::clientProgram(), "#!/bin/sh\n# viejo\n", kEjecutable);
        escribir(enRaiz(QStringLiteral("HelpFile/KADMO.chm")), "ayuda vieja");
        escribir(enRaiz(QStringLiteral("Images/KADMO/logo.png")), "logo viejo");
        escribir(enRaiz(QStringLiteral("Update/update")), "#!/bin/sh\n", kEjecutable);
        // Written before the picture below is taken, so update.per with the real port is part of
        // the initial state.
        cuentaDe(m_ftp->puerto());
        // Comes after every file of the workstation is in place: volverAlInicio deletes whatever
        // is not in this map.
        for (const QString& rel : foto(m_inst->root()).keys())
            m_inicial.insert(rel, leer(enRaiz(rel)));
        m_fotoInicial = foto(m_inst->root());

        // The published files lie flat in one folder; nuevoEntero expects them at HelpFile,
        // Images/KADMO and Sql once installed.
        escribir(m_origen.filePath(QStringLiteral("kadmo")), "#!/bin/sh\n# nuevo\n", kEjecutable);
        escribir(m_origen.filePath(QStringLiteral("KADMO.chm")), "ayuda nueva");
        escribir(m_origen.filePath(QStringLiteral("logo.png")), "logo nuevo");
        escribir(m_origen.filePath(QStringLiteral("sql.ini")), kSql);
        publicacion::Pedido p;
        p.origen = m_origen.path();
        p.salida = m_servidor.filePath(QStringLiteral("pub"));
        p.version = kNueva;
        // The secret half of the pair whose public half the child and entorno() receive.
        p.secreta = m_claves.secreta;
        publicacion::publicar(p);
    }
    void cleanupTestCase()
    {
        m_ftp.reset();
        m_inst.reset();
    }

    // An uncut run gives the list of steps, then each step gets a cut in a child and a recovery in
    // this process. The position of the step relative to the first change of the database decides
    // which result is expected.
    void aCutAtEachStepIsPutBackOrCompletedByTheNextRun()
    {
        // The whole run once, uncut: its steps.
        QStringList pasos;
        {
            auto h = hijo(0);
            QVERIFY(h->start());
            QVERIFY2(!h->waitForLine(QStringLiteral("FIN 1"), 60000).isEmpty(),
                     qPrintable(h->lines().join(QLatin1Char('\n')) + h->errors()));
            // The step's name is all that follows the second space, so "PASO 7 base SQL2" gives
            // "base SQL2".
            for (const QString& l : h->lines())
                if (l.startsWith(QLatin1String("PASO ")))
                    pasos << l.section(QLatin1Char(' '), 2);
            nuevoEntero(QStringLiteral("sin corte"));
        }
        // SQL1 only asks whether the table exists, so SQL2 is the first statement that changes the
        // database. An index above 0 proves the step was found and that some steps come before it,
        // so both branches of the loop are used.
        const qsizetype primeraMejora = pasos.indexOf(QStringLiteral("base SQL2"));
        QVERIFY2(primeraMejora > 0, qPrintable(pasos.join(QStringLiteral(", "))));
        QVERIFY(pasos.contains(QStringLiteral("confirmado")));

        // The index starts at 0 and the child's steps at 1: k = 4 kills at step 5, whose name is
        // pasos[4].
        for (qsizetype k = 0; k < pasos.size(); ++k) {
            const QString paso = QStringLiteral("corte en %1 (%2)").arg(k + 1).arg(pasos[k]);
            volverAlInicio();
            cuentaDe(m_ftp->puerto());
            {
                auto h = hijo(int(k + 1));
                QVERIFY(h->start());
                QVERIFY2(h->waitForExit(60000), qPrintable(paso));
                // A child that ended by itself never reached step k + 1, so nothing would have
                // been cut.
                QVERIFY2(h->killedBySignal(), qPrintable(paso + h->lines().join(QLatin1Char('\n')) + h->errors()));
            }
            // Whatever the instant, a client is there to start the journal's recovery.
            QVERIFY2(QFileInfo(Paths::clientProgram()).isExecutable(),
                     qPrintable(paso + QStringLiteral(": no quedó programa del cliente")));
            // The next run, with the server out of reach.
            cuentaDe(ServidorFtp::puertoLibre());
            // Both recorders are made anew for each cut and live through the run, so their counts
            // belong to this recovery alone.
            Messages::Script cajas;
            AppControl::StartRecorder inicios;
            actualizacion::Actualizador a(entorno());
            const bool iniciado = a.ejecutar();
            const QString vio = paso + QStringLiteral(": ") + cajas.texts().join(QStringLiteral(" | "));
            // The cut on "base SQL2" itself already belongs to this side. If it is step 9, k = 8
            // expects completion and k = 7 expects the old version back.
            if (k >= primeraMejora) {
                // The database had changed: the new version is completed and started.
                QVERIFY2(iniciado, qPrintable(vio));
                QVERIFY2(cajas.count() == 1 && cajas.last().kind == Messages::Kind::Information
                             && cajas.last().text.contains(QStringLiteral("se completó")),
                         qPrintable(vio));
                QCOMPARE(inicios.calls().size(), 1);
                nuevoEntero(paso);
            } else {
                // It had not: the previous version is back whole; the run then stops at the
                // server and closing its window starts the old client.
                QVERIFY2(!iniciado, qPrintable(vio));
                // From the step "inicio" on there are two boxes, the restoration and then the
                // failed connection. For an earlier cut only the last box is checked.
                if (k >= pasos.indexOf(QStringLiteral("inicio")))
                    QVERIFY2(
                        cajas.count() == 2
                            && cajas.shown().first().text.contains(QStringLiteral("se restauraron los archivos de la "
                                                                                  "versión anterior")),
                        qPrintable(vio));
                QVERIFY2(cajas.last().text.contains(QStringLiteral("No se ha podido conectar")), qPrintable(vio));
                // The picture was taken with the real port in update.per, so the port must be put
                // back before the comparison.
                cuentaDe(m_ftp->puerto());
                QVERIFY2(foto(m_inst->root()) == m_fotoInicial, qPrintable(vio));
                QVERIFY2(filasDeLaMejora() == -1, qPrintable(vio));
                QVERIFY(a.terminarTrasParada());
                QCOMPARE(inicios.calls().size(), 1);
            }
        }
    }

    // Cut between a statement's commit and its journal line, on a table without a key: the
    // clinic database knows the statement committed, so the next run (the server offering the
    // same publication, whose archive was kept) does not write its rows again.
    void aStatementCutAfterItsCommitRunsOnce()
    {
        volverAlInicio();
        cuentaDe(m_ftp->puerto());
        cortadoEn(QStringLiteral("comprometida SQL4"));
        // Both inserts are already committed at the cut, so a second run of SQL4 would leave 3
        // rows and fail in nuevoEntero.
        QCOMPARE(filasDeLaMejora(), 2);
        // The server's list covers all the cases so far; this mark lets the check below look only
        // at what the recovery fetched.
        const qsizetype enviadosAntes = m_ftp->enviados().size();
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QVERIFY2(a.ejecutar(), qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        QVERIFY(cajas.last().text.contains(QStringLiteral("se completó")));
        nuevoEntero(QStringLiteral("corte tras el commit"));
        const QStringList enviados = m_ftp->enviados().mid(enviadosAntes);
        // The list is fetched again but the archive is not, which shows that the copy kept by the
        // cut run was used.
        QVERIFY2(enviados.contains(actualizacion::kLista) && !enviados.contains(actualizacion::kArchivo),
                 qPrintable(enviados.join(QLatin1Char(' '))));
        volverAlInicio();
    }

    // Cut after the database changed, with the downloads it kept removed by hand: the next
    // run fetches them again and completes the update.
    void aCutUpdateWhoseDownloadsAreGoneIsCompletedFromTheServer()
    {
        volverAlInicio();
        cuentaDe(m_ftp->puerto());
        cortadoEn(QStringLiteral("hecha SQL3"));
        // SQL3 is in and SQL4 is not, so the recovery has to add exactly one row to reach the 2
        // that nuevoEntero asks for.
        QCOMPARE(filasDeLaMejora(), 1);
        // A successful removal also proves that the cut run had kept both files.
        for (const QString& f : {actualizacion::kArchivo, actualizacion::kLista})
            QVERIFY(QFile::remove(enRaiz(QStringLiteral("Update/") + f)));
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QVERIFY2(a.ejecutar(), qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        QCOMPARE(cajas.count(), 1);
        QVERIFY(cajas.last().text.contains(QStringLiteral("se completó")));
        QCOMPARE(inicios.calls().size(), 1);
        nuevoEntero(QStringLiteral("descargas quitadas"));
        volverAlInicio();
    }

    // An updater stopped after the database changed waits with its message; the end of the
    // session (a logout's SIGTERM, Ctrl+C's SIGINT in its terminal) ends it, and no client is
    // started on the changed database.
    void aSignalEndsAnUpdaterStoppedAfterTheDatabaseStep_data()
    {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aSignalEndsAnUpdaterStoppedAfterTheDatabaseStep()
    {
        QFETCH(int, senal);
        volverAlInicio();
        QTemporaryDir origen;
        QTemporaryDir salida;
        for (const QString& f : {QStringLiteral("kadmo"), QStringLiteral("KADMO.chm"), QStringLiteral("logo.png")})
            QVERIFY(QFile::copy(m_origen.filePath(f), origen.filePath(f)));
        // SQL2 creates the table and SQL3 fails on a table that does not exist, so the run stops
        // with the database already changed.
        escribir(origen.filePath(QStringLiteral("sql.ini")),
                 "[sql]\r\nSQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_CORTE'\r\n"
                 "SQL2=create table KD_CORTE (A integer)\r\nSQL3=insert into NO_EXISTE (A) values (1)\r\n");
        publicacion::Pedido p;
        p.origen = origen.path();
        // This publication replaces the shared one, in the same folder and with the same version.
        p.salida = m_servidor.filePath(QStringLiteral("pub"));
        p.version = kNueva;
        p.secreta = m_claves.secreta;
        publicacion::publicar(p);
        cuentaDe(m_ftp->puerto());
        {
            auto h = hijo(0);
            // Makes the child stay in its event loop after the stop, as the window would, so there
            // is a live process to signal.
            h->setEnvironment(QStringLiteral("KADMO_ESPERAR_TRAS_PARADA"), QStringLiteral("1"));
            QVERIFY(h->start());
            const QString linea = h->waitForLine(QStringLiteral("DETENIDA"), 60000);
            // The 1 says that the database had changed; a 0 would mean the run stopped too early
            // for this case.
            QVERIFY2(linea == QLatin1String("DETENIDA 1"),
                     qPrintable(h->lines().join(QLatin1Char('\n')) + h->errors()));
            QVERIFY(::kill(pid_t(h->pid()), senal) == 0);
            QVERIFY2(h->waitForExit(10000), "la señal no terminó el programa de actualización");
            // The signal must lead to an ordinary exit. Death by the signal itself would skip the
            // code after the event loop, where the child would report a client started.
            QVERIFY2(!h->killedBySignal(), qPrintable(h->errors()));
            QVERIFY(!h->lines().join(QLatin1Char('\n')).contains(QStringLiteral("INICIADO")));
        }
        // Zero rows, not -1: the table from SQL2 stays and nothing was inserted.
        QVERIFY(filasDeLaMejora() == 0);
        QVERIFY(leer(Paths::clientProgram()).contains("viejo"));
        // The publication of the other cases again.
        p.origen = m_origen.path();
        // Only the origin changes; folder, version and key are still those set above.
        publicacion::publicar(p);
        volverAlInicio();
    }
};

KADMO_TEST_MAIN(TestActualizacionCortes)
#include "test_actualizacion_cortes.moc"
