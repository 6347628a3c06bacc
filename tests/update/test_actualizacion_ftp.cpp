// A signed update fetched from a real FTP server on loopback and applied to a whole
// installation; and every refusal leaving the installation as it was, with the old client
// there to be started again.
#include "archivosprueba.h"
#include "servidorftp.h"
#include "testinstallation.h"
#include "testmain.h"

#include "platform/app/appcontrol.h"
#include "platform/archivozip.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "platform/ui/messages.h"
#include "update/actualizador.h"
#include "update/publicacion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;
using kadmo::test::escribir;
using kadmo::test::foto;
using kadmo::test::FotoCon;
using kadmo::test::kEjecutable;
using kadmo::test::leer;
using kadmo::test::ServidorFtp;
using kadmo::test::TestInstallation;

namespace {
// The same account is handed to each ServidorFtp and written by cuentaDe into the workstation's
// update.per, so the two sides agree by construction. rechazadaSinCambios also searches the
// messages for kClave, so its value has to be text that no ordinary message would contain by
// chance.
const QString kUsuario = QStringLiteral("kadmo");
const QString kClave = QStringLiteral("clave-ftp");

// A shell script stands in for the client. Its bytes tell the old client from the new one, and
// running it writes `cual` to a file named arrancado beside the script itself, whatever the
// current directory is. echo ends the word with a newline, so whoever reads that file back trims
// it.
QByteArray cliente(const QByteArray& cual)
{
    return "#!/bin/sh\necho " + cual + " > \"$(dirname \"$0\")/arrancado\"\n";
}

// The databases' folder, which foto leaves out: each file with its size.
QMap<QString, qint64> bases()
{
    // Two of these maps are compared whole, so a file added, lost or resized in the folder shows
    // as a difference. Hidden and System are asked for because QDirIterator would otherwise skip
    // such files.
    QMap<QString, qint64> m;
    QDirIterator it(Paths::databaseDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        m.insert(f, QFileInfo(f).size());
    }
    return m;
}

// The name is looked up as Firebird stores it: an identifier written without quotes is kept in
// upper case, so `tabla` must be given in capitals. A database that does not open and a query that
// fails both give false, the same answer as a table that is not there.
bool tablaExiste(const QString& tabla)
{
    const QString base = Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"));
    bool existe = false;
    {
        // The connection and its query live in this inner block so that both are destroyed before
        // removeDatabase below. Qt warns that a connection is still in use, and breaks it, when it
        // is removed while a QSqlDatabase or QSqlQuery still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("comprobar"));
        db.setDatabaseName(base);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = '%1'").arg(tabla));
            existe = q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("comprobar"));
    return existe;
}

// SQL1 is the probe: it returns a row once KD_TEST exists. On the first run it finds none, so SQL2
// creates the table with A and B and SQL3 adds C; on a second run it finds the table and the rest
// must be left alone. SQL4 is an empty entry, and the update is expected to succeed with it there.
const QByteArray kSqlBueno = "[sql]\r\n"
                             "SQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_TEST'\r\n"
                             "SQL2=create table KD_TEST (A integer, B varchar(10))\r\n"
                             "SQL3=alter table KD_TEST add C integer\r\n"
                             "SQL4=\r\n";
} // namespace

// Runs the updater in process against one installation, one FTP server and one key pair, shared by
// all the cases. init publishes a good update before each case or data row; a case may then
// replace or spoil it with publicarA or by hand, writes the account with cuentaDe, and runs an
// Actualizador built from entorno while message boxes and program starts are recorded. Refusals go
// through rechazadaSinCambios. Cases that do install put the files back themselves, but tables
// stay in the database, so each upgrade uses table names of its own.
class TestActualizacionFtp : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    QTemporaryDir m_servidor; // the server's folder; the published files in pub/
    QTemporaryDir m_origen;   // the build that is published
    // Made anew in initTestCase. The secret half signs what publicar and publicarA put on the
    // server, and entorno gives the public half to the updater; a signature by any other pair must
    // be refused.
    firma::ParDeClaves m_claves;
    std::unique_ptr<ServidorFtp> m_ftp;  // serves every case but the cut download
    QMap<QString, QByteArray> m_inicial; // the workstation's files before any update

    // Called without a name it gives the published folder itself, which is what initTestCase
    // creates and publicar writes into.
    QString pub(const QString& nombre = {}) const { return m_servidor.filePath(QStringLiteral("pub/") + nombre); }
    QString enRaiz(const QString& rel) const { return m_inst->root() + QLatin1Char('/') + rel; }

    // The account file has one item per line: host and port, user, password and the server's
    // folder, which is the same pub that pub() points to. The port is what decides which server a
    // run talks to. The file lies inside the installation, so it has to be written before any
    // snapshot the run is compared with.
    void cuentaDe(int puerto)
    {
        escribir(enRaiz(QStringLiteral("Update/update.per")),
                 QStringLiteral("127.0.0.1:%1\r\n%2\r\n%3\r\npub\r\n").arg(puerto).arg(kUsuario, kClave).toUtf8());
    }

    void publicar(const QStringList& borrar = {})
    {
        publicacion::Pedido p;
        p.origen = m_origen.path();
        p.salida = pub();
        p.version = QStringLiteral("5.0.7.1");
        p.secreta = m_claves.secreta;
        p.borrar = borrar;
        publicacion::publicar(p);
    }

    // A signed archive and list of our own making, for what the publisher never writes; the
    // list names the version and the archive's hash unless `version` is empty.
    void publicarA(const QList<zip::Miembro>& miembros, const QByteArray& lista,
                   const QString& version = QStringLiteral("5.0.7.1"))
    {
        // The order matters: the archive is written, then signed, then hashed, and the list that
        // carries the hash is written and signed last. A signature covers the bytes as they are at
        // that moment, so any write after signing would make the publication invalid, which is
        // what some refusal rows do on purpose.
        QFile::remove(pub(actualizacion::kArchivo));
        zip::crear(pub(actualizacion::kArchivo), miembros);
        firma::firmarArchivo(pub(actualizacion::kArchivo), m_claves.secreta);
        // The SHA-256 of the finished archive, as 64 hex digits, goes into the signed list and
        // ties the two files together. A correctly signed archive from another publication can be
        // told apart by this value alone.
        const QByteArray hash
            = QCryptographicHash::hash(leer(pub(actualizacion::kArchivo)), QCryptographicHash::Sha256).toHex();
        escribir(pub(actualizacion::kLista),
                 (version.isEmpty() ? QByteArray()
                                    : "[publicacion]\r\nversion=" + version.toUtf8() + "\r\nkadmo.zip=" + hash + "\r\n")
                     + lista);
        firma::firmarArchivo(pub(actualizacion::kLista), m_claves.secreta);
    }

    // The workstation as it was before the update: its files (the databases keep what the
    // upgrades made, each in tables of its own).
    void volverAlInicio()
    {
        // The first loop removes what the update added and the second rewrites what it replaced or
        // deleted. foto leaves the databases' folder out, which is what keeps the first loop from
        // deleting the databases.
        const QMap<QString, QByteArray> ahora = foto(m_inst->root(), FotoCon::BytesYPermisos);
        // Compared with the start, a guia.chm, a journal, a record of the installed version or an
        // arrancado file is extra and goes. The account is spared although it is not among the
        // first files; the next case writes it again for its own port.
        for (auto it = ahora.cbegin(); it != ahora.cend(); ++it)
            if (!m_inicial.contains(it.key()) && it.key() != QLatin1String("Update/update.per"))
                QFile::remove(enRaiz(it.key()));
        // The two programs get their execute permission back with their contents. Without it the
        // old client and the updater would return as plain files that cannot be run.
        for (auto it = m_inicial.cbegin(); it != m_inicial.cend(); ++it)
            escribir(enRaiz(it.key()), it.value(),
                     it.key() == QLatin1String("kadmo") || it.key() == QLatin1String("Update/update")
                         ? kEjecutable
                         : QFileDevice::Permissions{});
    }

    // A run that must stop with `mensaje` against the server on `puerto`: nothing of the
    // installation changed (its databases neither), nothing was started, and closing the
    // window starts the old client, told that the update did not go through.
    void rechazadaSinCambios(int puerto, const QString& mensaje, std::function<bool(const QString&)> bloqueado = {})
    {
        // The account goes first because it is a file of the installation: written after the
        // snapshot, it would count as a change made by the refused run. Note that a failing
        // QVERIFY or QCOMPARE in this helper returns from the helper only, so the calling case
        // still runs its remaining checks.
        cuentaDe(puerto);
        const QMap<QString, QByteArray> antes = foto(m_inst->root(), FotoCon::BytesYPermisos);
        const QMap<QString, qint64> basesAntes = bases();

        // Both recorders must exist before the run and outlive it: one collects the message boxes
        // and the other the programs that would be started.
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno(std::move(bloqueado)));
        QVERIFY(!a.ejecutar());
        QVERIFY(a.detenida());
        // Checked before last() is used, as there is no last message in an empty record. `mensaje`
        // is a fragment to be found in the text, not the whole text.
        QVERIFY2(cajas.count() >= 1, "sin mensaje");
        QVERIFY2(cajas.last().text.contains(mensaje), qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        QCOMPARE(cajas.last().kind, Messages::Kind::Error);
        // The password never reaches the user.
        for (const Messages::Shown& s : cajas.shown())
            QVERIFY(!s.text.contains(kClave) && !s.details.contains(kClave));
        // ejecutar itself must start nothing when it stops. The old client is started only by
        // terminarTrasParada further down, which stands for the user closing the window.
        QCOMPARE(inicios.calls().size(), 0);
        QCOMPARE(foto(m_inst->root(), FotoCon::BytesYPermisos), antes);
        QCOMPARE(bases(), basesAntes);
        // KD_OTRA is created by the SQL3 of the failing upgrade in the refusals, after the
        // statement that fails, so finding it would mean the run went on past the failure. The
        // check opens the database, so it comes after the folder has been compared.
        QVERIFY(!tablaExiste(QStringLiteral("KD_OTRA")));

        QVERIFY(a.terminarTrasParada());
        QCOMPARE(inicios.calls().size(), 1);
        QCOMPARE(inicios.calls().first().program, Paths::clientProgram());
        // This argument is how the old client learns that it is being started after a failed
        // update; a start after a successful one carries no arguments.
        QCOMPARE(inicios.calls().first().arguments, QStringList{actualizacion::kTrasFalla});
        QCOMPARE(leer(Paths::clientProgram()), cliente("viejo"));
        // Reached only when all the checks above hold; otherwise the field keeps the message of an
        // earlier run.
        m_ultimaCaja = cajas.last();
    }
    Messages::Shown m_ultimaCaja; // the last message of the last refused run

    actualizacion::Entorno entorno(std::function<bool(const QString&)> bloqueado = {}) const
    {
        actualizacion::Entorno e;
        e.clavePublica = m_claves.publica;
        e.versionPropia = QStringLiteral("5.0.7.0");
        e.esperar = [](int) {};
        e.procesar = [] {};
        e.bloqueado = std::move(bloqueado);
        return e;
    }

private slots:
    // The keys and the published folder come first, then the server, then the files of both sides.
    // The first init runs after this and needs the keys and the build in m_origen to publish from.
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>();
        m_claves = firma::generar();
        QVERIFY(QDir().mkpath(pub()));
        m_ftp = std::make_unique<ServidorFtp>(m_servidor.path(), kUsuario, kClave);
        QVERIFY2(m_ftp->activo(), qPrintable(m_ftp->error()));
        // The workstation as it is before the update: its client, help and settings.
        escribir(Paths::clientProgram(), cliente("viejo"), kEjecutable);
        escribir(enRaiz(QStringLiteral("HelpFile/KADMO.chm")), "ayuda vieja");
        escribir(enRaiz(QStringLiteral("Update/update")), "#!/bin/sh\n", kEjecutable);
        escribir(enRaiz(QStringLiteral("Images/KADMO/logo.png")), "logo viejo");
        // Each good publication asks for this file to be removed, so it must exist for the
        // deletion to be seen.
        escribir(enRaiz(QStringLiteral("Update/basura.txt")), "se borra");
        // Taken once the old files are in place and before any update, so it also holds whatever
        // TestInstallation put there. The plain contents are read apart with leer because
        // volverAlInicio writes them back as they are, while this kind of snapshot is meant for
        // comparing and covers permissions too.
        for (const QString& rel : foto(m_inst->root(), FotoCon::BytesYPermisos).keys())
            m_inicial.insert(rel, leer(enRaiz(rel)));

        // The build that is published.
        escribir(m_origen.filePath(QStringLiteral("kadmo")), cliente("nuevo"), kEjecutable);
        escribir(m_origen.filePath(QStringLiteral("KADMO.chm")), "ayuda nueva");
        // No guia.chm is put in the installation above, so this one shows a file being added,
        // where KADMO.chm and logo.png show files being replaced.
        escribir(m_origen.filePath(QStringLiteral("guia.chm")), "guía");
        escribir(m_origen.filePath(QStringLiteral("logo.png")), "logo nuevo");
        escribir(m_origen.filePath(QStringLiteral("kadmo003.dll")), "recursos");
        escribir(m_origen.filePath(QStringLiteral("reportes.ini")), "[Reportes]\r\nancho=80\r\n");
        escribir(m_origen.filePath(QStringLiteral("sql.ini")), kSqlBueno);
    }
    void cleanupTestCase()
    {
        // The server goes first; the folder it serves is a member and is still there while it
        // stops.
        m_ftp.reset();
        m_inst.reset();
    }
    // Qt Test calls this before each case and also before each data row. Publishing again undoes
    // whatever the previous row did to the archive, the list or their signatures.
    void init()
    {
        publicar({QStringLiteral("C:\\KADMO\\Update\\basura.txt")});
        QFile::remove(enRaiz(QStringLiteral("Update/") + actualizacion::kInstalada));
        const QString ajustes = QStringLiteral("Ini/conexion.ini");
        // Some rows write conexion.ini to demand TLS or to name a certificate. It goes back to its
        // first contents, or is removed if there was none, so that one row's settings do not
        // decide the next one's connection.
        if (m_inicial.contains(ajustes))
            escribir(enRaiz(ajustes), m_inicial.value(ajustes));
        else
            QFile::remove(enRaiz(ajustes));
        AppControl::reset();
    }

    void aSignedUpdateIsAppliedAndTheNewClientStarted()
    {
        cuentaDe(m_ftp->puerto());
        // Kept to show at the end that the workstation's own settings came through the update byte
        // for byte.
        const QByteArray kadmoIni = leer(Paths::settingsFile());

        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QStringList titulos;
        a.alTitulo = [&](const QString& t) { titulos << t; };
        QVERIFY(a.ejecutar());
        QCOMPARE(cajas.texts(), QStringList());
        // The titles are compared as a whole list, so a missing, repeated or reordered stage fails
        // as well as a changed text.
        QCOMPARE(titulos, (QStringList{"Actualizando KADMO, espere un momento...", "Actualizando archivos...",
                                       "Descargando...", "Inicializando Aplicación..."}));

        // From here each kind of file is looked for in its own place: the client in the root, help
        // in HelpFile, the logo in Images, the dll and reportes.ini in Ini and the upgrade script
        // in Sql, although they all lie side by side in the build.
        QCOMPARE(leer(Paths::clientProgram()), cliente("nuevo"));
        QCOMPARE(leer(enRaiz(QStringLiteral("HelpFile/KADMO.chm"))), QByteArray("ayuda nueva"));
        QCOMPARE(leer(enRaiz(QStringLiteral("HelpFile/guia.chm"))), QByteArray("guía"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Images/KADMO/logo.png"))), QByteArray("logo nuevo"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Ini/kadmo003.dll"))), QByteArray("recursos"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Ini/reportes.ini"))), QByteArray("[Reportes]\r\nancho=80\r\n"));
        QCOMPARE(leer(enRaiz(QStringLiteral("Sql/sql.ini"))), kSqlBueno);
        QCOMPARE(leer(Paths::settingsFile()), kadmoIni);
        QVERIFY(tablaExiste(QStringLiteral("KD_TEST")));
        QVERIFY(!QFile::exists(enRaiz(QStringLiteral("Update/basura.txt"))));
        // Nothing of the run is left beside the installation's files.
        QStringList sobras;
        // The suffixes are those of files set aside or half placed, and the two prefixes catch
        // downloads left in the Update folder. Both spellings are needed because startsWith is
        // case sensitive. The prefix would also match a publication key kept there; this
        // installation has none, as entorno hands the key over directly.
        for (const QString& f : foto(m_inst->root(), FotoCon::BytesYPermisos).keys())
            if (f.endsWith(QLatin1String(".anterior")) || f.endsWith(QLatin1String(".nuevo"))
                || f.endsWith(QLatin1String(".descarga")) || f.startsWith(QLatin1String("Update/kadmo"))
                || f.startsWith(QLatin1String("Update/KADMO")))
                sobras << f;
        QCOMPARE(sobras, QStringList());
        QVERIFY(QFile::exists(enRaiz(QStringLiteral("Update/update.per"))));
        QVERIFY(QFile::exists(Paths::updaterProgram()));

        // The program started is the file that was put in place, and it runs.
        QCOMPARE(inicios.calls().size(), 1);
        QCOMPARE(inicios.calls().first().program, Paths::clientProgram());
        QCOMPARE(inicios.calls().first().arguments, QStringList());
        // The recorder only noted the start, so the test runs the program itself. That proves the
        // new file kept its execute permission, and the word it leaves in arrancado proves which
        // client ran.
        QCOMPARE(QProcess::execute(inicios.calls().first().program, {}), 0);
        QCOMPARE(leer(enRaiz(QStringLiteral("arrancado"))).trimmed(), QByteArray("nuevo"));

        QCOMPARE(actualizacion::versionInstalada(QStringLiteral("5.0.7.0")), QStringLiteral("5.0.7.1"));
        QVERIFY(!QFile::exists(enRaiz(QStringLiteral("Update/") + actualizacion::kDiario)));

        // The same publication again, asked for ("download again"): SQL1 finds the upgrade in
        // place, nothing fails and the database is not said to be upgraded.
        actualizacion::Entorno otraVez = entorno();
        otraVez.deNuevo = true;
        actualizacion::Actualizador b(otraVez);
        QStringList detalles;
        b.alDetalle = [&](const QString& t) { detalles << t; };
        QVERIFY(b.ejecutar());
        QCOMPARE(cajas.texts(), QStringList());
        // This line shows that the second run did reach the database step; the absence of the next
        // one shows that the probe ended it there.
        QVERIFY(detalles.contains(QStringLiteral("Validando Base de Datos...")));
        QVERIFY(!detalles.contains(QStringLiteral("Base de Datos Actualizada...")));

        // Back to the old client for the refusals.
        escribir(Paths::clientProgram(), cliente("viejo"), kEjecutable);
        escribir(enRaiz(QStringLiteral("HelpFile/KADMO.chm")), "ayuda vieja");
        escribir(enRaiz(QStringLiteral("Images/KADMO/logo.png")), "logo viejo");
        escribir(enRaiz(QStringLiteral("Update/basura.txt")), "se borra");
        QFile::remove(enRaiz(QStringLiteral("arrancado")));
    }

    // An upgrade that creates a table and fills it, as upgrades do: each statement commits on
    // its own. The archive is made to the installation's original names (KADMO.exe, KADMO.zip).
    void aCreateThenFillUpgradeAppliesFromAnArchiveOfTheOriginalNames()
    {
        cuentaDe(m_ftp->puerto());
        QTemporaryDir sql;
        // SQL3 inserts 7 and SQL4 inserts 7 + 1 = 8 by reading the row SQL3 left. The two rows 7
        // and 8 therefore prove that each statement saw the work of the one before and ran once; a
        // second pass of SQL4 would leave four rows.
        escribir(sql.filePath(QStringLiteral("sql.ini")),
                 "[sql]\r\nSQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_LLENA'\r\n"
                 "SQL2=create table KD_LLENA (A integer)\r\n"
                 "SQL3=insert into KD_LLENA (A) values (7)\r\n"
                 "SQL4=insert into KD_LLENA (A) select A + 1 from KD_LLENA\r\n");
        // The entry is called KADMO.exe and the list asks for KADMO.zip, while the file served is
        // kArchivo and the installed program has another name. The client's contents checked below
        // show that these names still lead to the right files.
        publicarA({{QStringLiteral("KADMO.exe"), m_origen.filePath(QStringLiteral("kadmo"))},
                   {QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))},
                   {QStringLiteral("sql.ini"), sql.filePath(QStringLiteral("sql.ini"))}},
                  "[app]\r\n1=KADMO.zip\r\n[sql]\r\n1=sql\r\n");
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QStringList detalles;
        a.alDetalle = [&](const QString& t) { detalles << t; };
        QVERIFY2(a.ejecutar(), qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        QCOMPARE(cajas.texts(), QStringList());
        // Said once for the whole upgrade, not once for each statement.
        QCOMPARE(detalles.count(QStringLiteral("Base de Datos Actualizada...")), 1);
        QCOMPARE(leer(Paths::clientProgram()), cliente("nuevo"));
        QCOMPARE(inicios.calls().size(), 1);
        QStringList filas;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("llena"));
            db.setDatabaseName(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")));
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(QStringLiteral("masterkey"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select A from KD_LLENA order by A")));
            while (q.next())
                filas << q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("llena"));
        QCOMPARE(filas, (QStringList{"7", "8"}));
        // Only files go back. KD_LLENA stays in the database, so another upgrade that probes for
        // that name would find it in place.
        volverAlInicio();
    }

    // A stop after an upgrade statement committed: nothing can put the database back, so the
    // message says so, what was placed stays, and the old client is not started on it.
    void aStopAfterTheDatabaseChangedSaysSoAndDoesNotStartTheOldClient()
    {
        cuentaDe(m_ftp->puerto());
        QTemporaryDir sql;
        // SQL1 finds no table, SQL2 creates KD_MITAD and commits, and SQL3 fails because NO_EXISTE
        // does not exist. The failure has to come after a committed statement: when the first
        // change fails, as in the "falla SQL2" row of the refusals, the run can still be undone
        // completely.
        escribir(sql.filePath(QStringLiteral("sql.ini")),
                 "[sql]\r\nSQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_MITAD'\r\n"
                 "SQL2=create table KD_MITAD (A integer)\r\nSQL3=alter table NO_EXISTE add B integer\r\n");
        publicarA({{QStringLiteral("kadmo"), m_origen.filePath(QStringLiteral("kadmo"))},
                   {QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))},
                   {QStringLiteral("logo.png"), m_origen.filePath(QStringLiteral("logo.png"))},
                   {QStringLiteral("sql.ini"), sql.filePath(QStringLiteral("sql.ini"))}},
                  "[app]\r\n1=kadmo.zip\r\n[images]\r\n1=logo.png\r\n[sql]\r\n1=sql\r\n");
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QVERIFY(!a.ejecutar());
        QVERIFY(a.baseCambiada());
        QCOMPARE(cajas.count(), 1);
        const QString texto = cajas.last().text;
        // The message must name both the statement that failed and those already applied, since
        // that is what someone needs to know to finish the upgrade.
        QVERIFY2(texto.contains(QStringLiteral("No se pudo actualizar la base de datos (SQL3); ya se habían aplicado "
                                               "SQL2.")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("La base de datos ya cambió")), qPrintable(texto));
        // Neither phrase may appear: saying that the update was undone, or that the previous
        // version is back, would be false once the database has changed.
        QVERIFY2(!texto.contains(QStringLiteral("deshizo")) && !texto.contains(QStringLiteral("versión anterior")),
                 qPrintable(texto));
        QVERIFY(tablaExiste(QStringLiteral("KD_MITAD")));
        // What was placed stays placed, the journal stays for the next run, and closing the
        // window starts nothing.
        QCOMPARE(leer(enRaiz(QStringLiteral("Images/KADMO/logo.png"))), QByteArray("logo nuevo"));
        QVERIFY(QFile::exists(enRaiz(QStringLiteral("Update/") + actualizacion::kDiario)));
        // False here where a plain refusal gives true: the old client is not to be opened on a
        // database already changed by the newer version.
        QVERIFY(!a.terminarTrasParada());
        QCOMPARE(inicios.calls().size(), 0);
        QCOMPARE(leer(Paths::clientProgram()), cliente("viejo"));
        // This also takes away the journal left by the stopped run, which the next case would
        // otherwise find and try to go on from.
        volverAlInicio();
    }

    // A stop at a failing upgrade statement, then the IT person publishes a corrected
    // publication of that version or a newer one: the next run fetches it (not the downloads
    // the stopped run kept), goes on from what committed, and installs it.
    void aStoppedUpgradeIsCompletedByTheNextPublication_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("arreglo");
        // The probe of this row finds KD_ARREGLO1, since the stopped run committed its SQL2, yet
        // column B must still be added. So the probe alone cannot settle it: the run has to
        // remember that SQL2 was applied, not repeat it, and go on with SQL3.
        QTest::newRow("la misma versión corregida")
            << QStringLiteral("5.0.7.1")
            << QByteArray("SQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_ARREGLO1'\r\n"
                          "SQL2=create table KD_ARREGLO1 (A integer)\r\n"
                          "SQL3=alter table KD_ARREGLO1 add B integer\r\n");
        // Here the script is a different one and asks about column B, not about the table. B is
        // not there yet, so the probe finds nothing and SQL2 adds it, although a different SQL2
        // was already applied by the stopped run.
        QTest::newRow("una versión más nueva")
            << QStringLiteral("5.0.7.2")
            << QByteArray("SQL1=select 1 from rdb$relation_fields where rdb$relation_name = 'KD_ARREGLO2' and "
                          "rdb$field_name = 'B'\r\n"
                          "SQL2=alter table KD_ARREGLO2 add B integer\r\n");
    }
    void aStoppedUpgradeIsCompletedByTheNextPublication()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, arreglo);
        // The last digit of the version picks the table, 1 for KD_ARREGLO1 and otherwise
        // KD_ARREGLO2, and must match the names in the data rows. Each row needs its own table
        // because the one before leaves its table in the database.
        const QByteArray tabla = version.endsWith(QLatin1Char('1')) ? "KD_ARREGLO1" : "KD_ARREGLO2";
        cuentaDe(m_ftp->puerto());
        QTemporaryDir sql;
        // Publishes the client, the help and an upgrade made of the given statements. It is used
        // twice, first with the failing script and then with the corrected one.
        const auto publicarSql = [&](const QByteArray& sentencias, const QString& v) {
            escribir(sql.filePath(QStringLiteral("sql.ini")), "[sql]\r\n" + sentencias);
            publicarA({{QStringLiteral("kadmo"), m_origen.filePath(QStringLiteral("kadmo"))},
                       {QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))},
                       {QStringLiteral("sql.ini"), sql.filePath(QStringLiteral("sql.ini"))}},
                      "[app]\r\n1=kadmo.zip\r\n[sql]\r\n1=sql\r\n", v);
        };
        publicarSql("SQL1=select 1 from rdb$relations where rdb$relation_name = '" + tabla + "'\r\nSQL2=create table "
                        + tabla + " (A integer)\r\nSQL3=alter table NO_EXISTE add B integer\r\n",
                    QStringLiteral("5.0.7.1"));
        // Declared outside the block below so that they record both runs. The single start counted
        // at the end thus also shows that the stopped run started nothing.
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        {
            // The first updater is destroyed before the second one is made, so what the second
            // knows of the stop comes from the files and the database, as it would in a new
            // process.
            actualizacion::Actualizador a(entorno());
            QVERIFY(!a.ejecutar());
            QVERIFY(a.baseCambiada());
            const QString texto = cajas.last().text;
            QVERIFY2(texto.contains(QStringLiteral("se descargará otra vez la publicación del servidor")),
                     qPrintable(texto));
            QVERIFY2(texto.contains(QStringLiteral("publicar en el servidor de actualizaciones una versión 5.0.7.1 "
                                                   "corregida o una más nueva")),
                     qPrintable(texto));
        }
        // The publication of the server as the IT person mends it.
        publicarSql(arreglo, version);
        // The server's record of sent files only grows, so its length now separates the two runs.
        // Finding the archive after this point proves that it was downloaded again and not taken
        // from what the stopped run kept.
        const qsizetype enviadosAntes = m_ftp->enviados().size();
        actualizacion::Actualizador b(entorno());
        const bool iniciado = b.ejecutar();
        QVERIFY2(iniciado, qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        // A completed upgrade is announced with an information box, unlike an ordinary update,
        // which shows no message at all.
        QVERIFY2(cajas.last().kind == Messages::Kind::Information
                     && cajas.last().text.contains(QStringLiteral("se completó")),
                 qPrintable(cajas.last().text));
        QVERIFY(m_ftp->enviados().mid(enviadosAntes).contains(actualizacion::kArchivo));
        QCOMPARE(inicios.calls().size(), 1);
        QCOMPARE(leer(Paths::clientProgram()), cliente("nuevo"));
        QCOMPARE(actualizacion::versionInstalada(QStringLiteral("5.0.7.0")), version);
        QVERIFY(!QFile::exists(enRaiz(QStringLiteral("Update/") + actualizacion::kDiario)));
        QStringList columnas;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("arreglo"));
            db.setDatabaseName(Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")));
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(QStringLiteral("masterkey"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Firebird pads the names in its system tables with blanks, hence the trim. Ordered by
            // position, the columns must be exactly A and B: A from the stopped run and B from the
            // second.
            QVERIFY(q.exec(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                          "rdb$relation_name = '%1' order by rdb$field_position")
                               .arg(QString::fromLatin1(tabla))));
            while (q.next())
                columnas << q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("arreglo"));
        QCOMPARE(columnas, (QStringList{"A", "B"}));
        volverAlInicio();
    }

    void refusalsLeaveTheInstallationAsItWas_data()
    {
        // `caso` selects the branch of the switch in the test. Row 14 has no branch of its own: it
        // is made by the choice of port when the run starts.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("mensaje");
        // Refused on the signed list alone: the archive is never fetched.
        QTest::addColumn<bool>("porLaLista");
        QTest::newRow("archivo sin firma") << 0 << "El archivo kadmo.zip no tiene una firma válida" << false;
        QTest::newRow("archivo alterado") << 1 << "El archivo kadmo.zip no tiene una firma válida" << false;
        QTest::newRow("lista alterada") << 2 << "La lista de descarga kadmodownload.ini no tiene una firma válida"
                                        << true;
        QTest::newRow("entrada fuera de la carpeta") << 3 << "tiene una entrada insegura" << false;
        QTest::newRow("lista con ruta fuera de la instalación") << 4 << "está fuera de la instalación" << false;
        QTest::newRow("lista con .. en la instalación") << 5 << "está fuera de la instalación" << false;
        QTest::newRow("copia con carpeta") << 6 << "no es un simple nombre de archivo" << false;
        QTest::newRow("ini reemplaza kadmo.ini") << 7 << "es la configuración propia de la estación" << false;
        QTest::newRow("falta el archivo") << 8 << "No se pudo abrir el archivo kadmo.zip" << false;
        QTest::newRow("descarga cortada") << 9 << "No se pudo abrir el archivo kadmo.zip" << false;
        QTest::newRow("falla SQL2") << 10 << "No se pudo actualizar la base de datos (SQL2); no se aplicó ningún cambio"
                                    << false;
        QTest::newRow("falta el programa nuevo") << 11 << "No se pudo poner en su lugar el nuevo programa" << false;
        QTest::newRow("programa en uso") << 12 << "No se pudo poner en su lugar el nuevo programa" << false;
        QTest::newRow("firmado con otra clave") << 13 << "no tiene una firma válida" << true;
        QTest::newRow("servidor inalcanzable") << 14 << "No se ha podido conectar con el servidor127.0.0.1" << false;
        QTest::newRow("publicación anterior firmada")
            << 15 << "es la versión 5.0.6.9, anterior a la instalada (5.0.7.0)" << true;
        QTest::newRow("la misma versión sin pedirla")
            << 16 << "es la versión 5.0.7.0, la que ya está instalada" << true;
        QTest::newRow("lista sin versión") << 17 << "no nombra la versión que publica" << true;
        QTest::newRow("archivo firmado de otra publicación") << 18 << "no es el de la publicación 5.0.7.1" << false;
        QTest::newRow("entrada ./update") << 19 << "trae update, que no se reemplaza" << false;
        QTest::newRow("entrada ./update.per") << 20 << "que no se reemplaza" << false;
        QTest::newRow("entrada Update.exe") << 21 << "trae Update.exe, que no se reemplaza" << false;
        QTest::newRow("TLS exigido ante un servidor sin TLS")
            << 22 << "No se ha podido conectar con el servidor127.0.0.1" << false;
    }
    void refusalsLeaveTheInstallationAsItWas()
    {
        QFETCH(int, caso);
        QFETCH(QString, mensaje);
        QFETCH(bool, porLaLista);
        // Set by one case only: the name of the file whose transfer a second server is to cut
        // short.
        QString cortar;
        std::function<bool(const QString&)> bloqueado;
        const QList<zip::Miembro> base
            = {{QStringLiteral("kadmo"), m_origen.filePath(QStringLiteral("kadmo"))},
               {QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))}};
        switch (caso) {
        case 0:
            // Only the signature goes; the archive itself is intact, so a missing signature must
            // count the same as a wrong one.
            QFile::remove(pub(QStringLiteral("kadmo.zip.sig")));
            break;
        case 1: {
            QFile f(pub(actualizacion::kArchivo));
            QVERIFY(f.open(QIODevice::Append));
            // One byte after signing is enough. The file is closed when `f` leaves the case's
            // block, so the byte is on disk before the updater asks for the archive.
            f.write("x");
            break;
        }
        case 2: {
            QFile f(pub(actualizacion::kLista));
            QVERIFY(f.open(QIODevice::Append));
            // If the list were obeyed, the workstation's settings would be deleted. The signature
            // has to be checked before any section is read, and the row expects the archive not
            // even to be requested.
            f.write("[delete]\r\n1=C:\\KADMO\\Ini\\kadmo.ini\r\n");
            break;
        }
        case 3:
            // Taken literally, this entry name climbs two folders up from wherever the archive is
            // unpacked. Both signatures are valid, so the name itself is what must be refused.
            publicarA(base
                          + QList<zip::Miembro>{{QStringLiteral("../../fuera.txt"),
                                                 m_origen.filePath(QStringLiteral("guia.chm"))}},
                      "[app]\r\n1=kadmo.zip\r\n");
            break;
        case 4:
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n[delete]\r\n1=/etc/hostname\r\n");
            break;
        case 5:
            // The path begins with the installation's folder but resolves to C:\otra\x, so
            // comparing the beginning of the text is not enough: the dots must be resolved first.
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n[delete]\r\n1=C:\\KADMO\\..\\otra\\x\r\n");
            break;
        case 6:
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n[images]\r\n1=../../Ini/kadmo.ini\r\n");
            break;
        case 7:
            // Entries of this section are written without their extension, so KADMO means
            // KADMO.ini, which is the workstation's kadmo.ini in other capitals.
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n[ini]\r\n1=KADMO\r\n");
            break;
        case 8:
            QFile::remove(pub(actualizacion::kArchivo));
            break;
        case 9:
            cortar = actualizacion::kArchivo;
            break;
        case 10: {
            QTemporaryDir sql;
            // The probe finds nothing and SQL2, the first real change, fails, so no statement has
            // been committed and everything can be put back, the logo included. SQL3 stands after
            // the failure to show that the run stops there.
            escribir(sql.filePath(QStringLiteral("sql.ini")),
                     "[sql]\r\nSQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_OTRA'\r\n"
                     "SQL2=alter table NO_EXISTE add B integer\r\nSQL3=create table KD_OTRA (A integer)\r\n");
            publicarA(
                base
                    + QList<zip::Miembro>{{QStringLiteral("sql.ini"), sql.filePath(QStringLiteral("sql.ini"))},
                                          {QStringLiteral("logo.png"), m_origen.filePath(QStringLiteral("logo.png"))}},
                "[app]\r\n1=kadmo.zip\r\n[images]\r\n1=logo.png\r\n[sql]\r\n1=sql\r\n");
            break;
        }
        case 11:
            // The archive is correctly signed but carries no client. The list also places
            // logo.png, and the old one must be there when the run has stopped.
            publicarA({{QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))},
                       {QStringLiteral("logo.png"), m_origen.filePath(QStringLiteral("logo.png"))}},
                      "[app]\r\n1=kadmo.zip\r\n[images]\r\n1=logo.png\r\n");
            break;
        case 12:
            // The good publication from init is used as it is; only the client's own file is
            // reported as in use, so the failure comes when the program is to be replaced.
            bloqueado = [](const QString& destino) { return destino == Paths::clientProgram(); };
            break;
        case 13: {
            // Both signatures are well formed and match their files, but they come from a pair
            // whose public half the workstation does not have.
            const firma::ParDeClaves otra = firma::generar();
            firma::firmarArchivo(pub(actualizacion::kArchivo), otra.secreta);
            firma::firmarArchivo(pub(actualizacion::kLista), otra.secreta);
            break;
        }
        case 15:
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n", QStringLiteral("5.0.6.9"));
            break;
        case 16:
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n", QStringLiteral("5.0.7.0"));
            break;
        case 17:
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n", QString());
            break;
        case 18: {
            // The list of this publication beside the archive of an older one, both signed.
            publicarA(
                base + QList<zip::Miembro>{{QStringLiteral("logo.png"), m_origen.filePath(QStringLiteral("logo.png"))}},
                "[app]\r\n1=kadmo.zip\r\n", QStringLiteral("5.0.6.0"));
            const QByteArray viejo = leer(pub(actualizacion::kArchivo));
            const QByteArray firmaVieja = leer(pub(actualizacion::kArchivo + actualizacion::kFirma));
            publicarA(base, "[app]\r\n1=kadmo.zip\r\n");
            escribir(pub(actualizacion::kArchivo), viejo);
            escribir(pub(actualizacion::kArchivo + actualizacion::kFirma), firmaVieja);
            break;
        }
        case 19:
        case 20:
        case 21: {
            // Three spellings of files the updater must not replace: two with a leading ./, which
            // still mean the same file, and Update.exe, the Windows name of the updater. The
            // contents do not matter, so any file of the build serves.
            const QString nombre = caso == 19   ? QStringLiteral("./update")
                                   : caso == 20 ? QStringLiteral("./update.per")
                                                : QStringLiteral("Update.exe");
            publicarA(base + QList<zip::Miembro>{{nombre, m_origen.filePath(QStringLiteral("guia.chm"))}},
                      "[app]\r\n1=kadmo.zip\r\n");
            break;
        }
        case 22:
            // The common server offers no TLS. Once the workstation demands it, the run must stop
            // and not fall back to a plain connection. init takes the setting away before the next
            // row.
            escribir(enRaiz(QStringLiteral("Ini/conexion.ini")), "[FTP]\r\nexigirTLS=S\r\n");
            break;
        default:
            break;
        }
        std::unique_ptr<ServidorFtp> cortado;
        if (!cortar.isEmpty()) {
            // A second server on the same folder and account, so the only difference from the
            // common one is the cut transfer. It is kept outside the switch so that it lives
            // through the run.
            cortado = std::make_unique<ServidorFtp>(m_servidor.path(), kUsuario, kClave, cortar);
            QVERIFY2(cortado->activo(), qPrintable(cortado->error()));
        }
        const qsizetype enviadosAntes = m_ftp->enviados().size();
        // Row 14 gets a port on which nothing listens, the cut download gets the second server,
        // and the others the common one. Both arms of the inner choice are existing unique_ptr
        // objects, so it yields a reference and moves no ownership.
        rechazadaSinCambios(caso == 14 ? ServidorFtp::puertoLibre() : (cortado ? cortado : m_ftp)->puerto(), mensaje,
                            bloqueado);
        if (porLaLista) {
            const QStringList enviados = m_ftp->enviados().mid(enviadosAntes);
            // The list must appear as well as the archive be missing; otherwise a run that never
            // reached the server would pass too.
            QVERIFY2(enviados.contains(actualizacion::kLista) && !enviados.contains(actualizacion::kArchivo),
                     qPrintable(enviados.join(QLatin1Char(' '))));
        }
    }

    // A signed list may name no file the workstation keeps of its own (the updater and its
    // account, key and records, the workstation's settings, its databases and the engine's
    // locks), to remove it or to copy over it or out of it; nor reach outside the
    // installation, or into those files, through a link inside it. Each such file is there
    // when the run starts, and stays.
    void aListMayNotTouchTheWorkstationsOwnFiles_data()
    {
        QTest::addColumn<QByteArray>("lista");
        QTest::addColumn<QString>("propio");    // the file the list reaches, made when missing
        QTest::addColumn<QString>("enlace");    // a link of the installation...
        QTest::addColumn<QString>("aDonde");    // ...to this folder of it, or outside it when empty
        QTest::addColumn<QString>("enArchivo"); // a file the archive also carries
        QTest::addColumn<QString>("mensaje");
        const QString nada;
        QTest::newRow("[delete] el programa de actualización")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Update\\Update.exe\r\n") << "Update/update" << nada << nada << nada
            << "es el programa de actualización de la estación";
        // A bare name is taken as a file of the Update folder, and capitals make no difference:
        // UPDATE.PER is update.per.
        QTest::newRow("[delete] la cuenta, nombrada en la carpeta de actualización")
            << QByteArray("[delete]\r\n1=UPDATE.PER\r\n") << "Update/update.per" << nada << nada << nada
            << "es la cuenta de actualización de la estación";
        QTest::newRow("[delete] la clave de publicación")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Update\\kadmo-publicacion.pub\r\n")
            << "Update/kadmo-publicacion.pub" << nada << nada << nada
            << "es la clave de publicación en la que confía la estación";
        QTest::newRow("[delete] la versión instalada")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Update\\instalada.ini\r\n") << "Update/instalada.ini" << nada
            << nada << nada << "es un registro de las actualizaciones de la estación";
        // `propio` is empty, so nothing is put there beforehand and no contents are compared. The
        // refusal message and the unchanged installation are what this row checks.
        QTest::newRow("[delete] el diario de la actualización en curso")
            << QByteArray("[delete]\r\n1=actualizacion.diario\r\n") << nada << nada << nada << nada
            << "es un registro de las actualizaciones de la estación";
        QTest::newRow("[delete] kadmo.ini")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Ini\\kadmo.ini\r\n") << "Ini/kadmo.ini" << nada << nada << nada
            << "es la configuración propia de la estación";
        QTest::newRow("[delete] conexion.ini")
            << QByteArray("[delete]\r\n1=c:\\kadmo\\ini\\CONEXION.INI\r\n") << "Ini/conexion.ini" << nada << nada
            << nada << "es la configuración propia de la estación";
        QTest::newRow("[delete] la base de datos de la clínica")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB\r\n") << "DataBase/BD_ODONTOLOGIA.GDB"
            << nada << nada << nada << "está en la carpeta de las bases de datos de la estación";
        QTest::newRow("[delete] una base de datos fuera de su carpeta")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Chart\\copia.fdb\r\n") << "Chart/copia.fdb" << nada << nada << nada
            << "es una base de datos de la estación o un candado de su motor";
        QTest::newRow("[delete] un candado del motor")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\candados\\fb_lock_abc\r\n") << "candados/fb_lock_abc" << nada
            << nada << nada << "es una base de datos de la estación o un candado de su motor";
        // Images/enlace points to a folder outside, so x is created there, through the link. As
        // text the path lies inside the installation; only following the link shows that it does
        // not.
        QTest::newRow("[delete] fuera de la instalación por un enlace")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Images\\enlace\\x\r\n") << "Images/enlace/x"
            << "Images/enlace" << nada << nada << "está fuera de la instalación";
        // The path names a file under Images, but the link leads to Ini, so the file reached is
        // the workstation's own conexion.ini. The check must look at the resolved file, not at the
        // folder written in the list.
        QTest::newRow("[delete] conexion.ini por un enlace")
            << QByteArray("[delete]\r\n1=C:\\KADMO\\Images\\ajustes\\conexion.ini\r\n") << "Ini/conexion.ini"
            << "Images/ajustes"
            << "Ini" << nada << "es la configuración propia de la estación";
        QTest::newRow("[ini] reemplaza conexion.ini")
            << QByteArray("[ini]\r\n2=conexion\r\n") << "Ini/conexion.ini" << nada << nada << "conexion.ini"
            << "es la configuración propia de la estación";
        QTest::newRow("[images] se lleva la cuenta de la carpeta de actualización")
            << QByteArray("[images]\r\n1=update.per\r\n") << "Update/update.per" << nada << nada << nada
            << "es la cuenta de actualización de la estación";
        // Here the destination folder itself is the link: the real HelpFile is set aside for the
        // row, and copying guia.chm into it would write outside the installation.
        QTest::newRow("[help] copia a través de un enlace fuera de la instalación")
            << QByteArray("[help]\r\n1=guia\r\n") << nada << "HelpFile" << nada << "guia.chm"
            << "está fuera de la instalación";
    }
    void aListMayNotTouchTheWorkstationsOwnFiles()
    {
        QFETCH(QByteArray, lista);
        QFETCH(QString, propio);
        QFETCH(QString, enlace);
        QFETCH(QString, aDonde);
        QFETCH(QString, enArchivo);
        QFETCH(QString, mensaje);
        QTemporaryDir fuera;
        QStringList hechos; // what this row made, removed when it ends
        QString apartada;   // a folder of the installation the link stands in for
        // A guard is used because a failing QVERIFY returns at once, and a link or a missing
        // folder left behind would spoil the following rows. It is declared after the variables it
        // uses, so it runs while they still exist.
        const auto alFinal = qScopeGuard([&] {
            // Last made, first removed: in the row of Images/enlace/x the file is reached through
            // the link, so removing the link first would leave no path to the file. The folder set
            // aside can take its name back only after the link is gone.
            for (auto it = hechos.crbegin(); it != hechos.crend(); ++it)
                QFile::remove(*it);
            if (!apartada.isEmpty())
                QFile::rename(apartada, enRaiz(enlace));
        });
        if (!enlace.isEmpty()) {
            if (QFileInfo(enRaiz(enlace)).isDir()) {
                // Happens when the link has to take the place of a real folder, as with HelpFile;
                // the contents wait under the other name until the guard renames it back.
                apartada = enRaiz(enlace) + QStringLiteral(".apartada");
                QVERIFY(QFile::rename(enRaiz(enlace), apartada));
            }
            const QString destino = aDonde.isEmpty() ? fuera.path() : enRaiz(aDonde);
            QVERIFY(QFile::link(destino, enRaiz(enlace)));
            hechos << enRaiz(enlace);
        }
        // Comes after the link because some files are reached through it. A file that already
        // exists, such as the database, is used as it is and is not listed for removal.
        if (!propio.isEmpty() && !QFileInfo::exists(enRaiz(propio))) {
            escribir(enRaiz(propio), "propio de la estación\n");
            hechos << enRaiz(propio);
        }
        const QByteArray antes = propio.isEmpty() ? QByteArray() : leer(enRaiz(propio));
        const QStringList fueraAntes
            = QDir(fuera.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QList<zip::Miembro> miembros = {{QStringLiteral("kadmo"), m_origen.filePath(QStringLiteral("kadmo"))},
                                        {QStringLiteral("KADMO.chm"), m_origen.filePath(QStringLiteral("KADMO.chm"))}};
        QTemporaryDir extra;
        if (!enArchivo.isEmpty()) {
            // A settings file with a different user, so that installing it would change the
            // contents compared at the end.
            escribir(extra.filePath(enArchivo), "[Firebird]\r\nusuario=OTRO\r\n");
            miembros.append({enArchivo, extra.filePath(enArchivo)});
        }
        publicarA(miembros, "[app]\r\n1=kadmo.zip\r\n" + lista);

        rechazadaSinCambios(m_ftp->puerto(), mensaje);
        // A database's header changes with each attachment (the check above makes one): its
        // size stands for it, with the rest of its folder.
        if (propio.startsWith(QLatin1String("DataBase/")))
            QVERIFY(QFileInfo(enRaiz(propio)).isFile());
        else if (!propio.isEmpty())
            QCOMPARE(leer(enRaiz(propio)), antes);
        // The names in the outside folder must be the same as before: nothing deleted through the
        // link and nothing copied out.
        QCOMPARE(QDir(fuera.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), fueraAntes);
    }

    // FTPS to a server whose certificate is the clinic's own, known to no system's store:
    // named in [FTP] certificado (a path, or one of the Ini folder) the update goes through,
    // over TLS as the server takes nothing else; not named, the server is refused as
    // unverified; named and missing, the updater says so and connects to nothing.
    void ftpsWithTheClinicsOwnCertificate_data()
    {
        QTest::addColumn<QString>("certificado"); // "servidor": the server's own; "Ini": a copy of it there
        QTest::addColumn<QString>("mensaje");     // empty: the update goes through
        QTest::addColumn<QString>("detalle");
        QTest::newRow("nombrado") << "servidor" << QString() << QString();
        QTest::newRow("nombrado en la carpeta Ini") << "Ini" << QString() << QString();
        QTest::newRow("sin nombrarlo") << QString() << "No se ha podido conectar con el servidor127.0.0.1"
                                       << "El certificado del servidor no es de confianza para esta estación";
        QTest::newRow("nombrado y ausente")
            << "/no/existe/ca.pem"
            << "No se encontró el certificado del servidor de actualizaciones /no/existe/ca.pem" << QString();
    }
    void ftpsWithTheClinicsOwnCertificate()
    {
        QFETCH(QString, certificado);
        QFETCH(QString, mensaje);
        QFETCH(QString, detalle);
        // A server of its own for each row, with TLS turned on by the last argument, serving the
        // same folder and so the publication that init made.
        const ServidorFtp seguro(m_servidor.path(), kUsuario, kClave, {}, true);
        QVERIFY2(seguro.activo(), qPrintable(seguro.error()));
        QString nombrado = certificado;
        if (certificado == QLatin1String("servidor")) {
            nombrado = seguro.certificado();
        } else if (certificado == QLatin1String("Ini")) {
            // Only the bare name goes into the setting, so the updater has to look for it in the
            // Ini folder, where the copy is placed.
            nombrado = QStringLiteral("servidor-propio.pem");
            escribir(enRaiz(QStringLiteral("Ini/") + nombrado), leer(seguro.certificado()));
        }
        // The row without a certificate skips this and keeps the conexion.ini that init left, so
        // the server is judged with nothing to vouch for it.
        if (!nombrado.isEmpty())
            escribir(enRaiz(QStringLiteral("Ini/conexion.ini")), "[FTP]\r\ncertificado=" + nombrado.toUtf8() + "\r\n");

        if (!mensaje.isEmpty()) {
            rechazadaSinCambios(seguro.puerto(), mensaje);
            // The cause is looked for in the details because the main text is the general one of a
            // failed connection. In the row with an empty `detalle` this holds for any details.
            QVERIFY2(m_ultimaCaja.details.contains(detalle), qPrintable(m_ultimaCaja.details));
            return;
        }
        cuentaDe(seguro.puerto());
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        const bool hecha = a.ejecutar();
        // What the checks need is read first and the files are put back before any of them can
        // fail and return. Otherwise a failure here would leave the new client in place for the
        // next case.
        const QByteArray programa = leer(Paths::clientProgram());
        volverAlInicio();
        QVERIFY2(hecha, qPrintable(cajas.texts().join(QStringLiteral(" | ")) + QStringLiteral(" | ")
                                   + (cajas.count() ? cajas.last().details : QString())));
        QCOMPARE(cajas.texts(), QStringList());
        QCOMPARE(programa, cliente("nuevo"));
        QCOMPARE(inicios.calls().size(), 1);
    }

    void withoutThePublishersKeyNothingIsInstalled()
    {
        cuentaDe(m_ftp->puerto());
        const QMap<QString, QByteArray> antes = foto(m_inst->root(), FotoCon::BytesYPermisos);
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Entorno e = entorno();
        // An updater without a key could verify no signature, so it must stop with a message of
        // its own and leave all files as they were, although the server and the publication are
        // good.
        e.clavePublica.clear();
        actualizacion::Actualizador a(e);
        QVERIFY(!a.ejecutar());
        QVERIFY(cajas.last().text.contains(QStringLiteral("no tiene la clave de publicación")));
        QCOMPARE(foto(m_inst->root(), FotoCon::BytesYPermisos), antes);
    }
};

KADMO_TEST_MAIN(TestActualizacionFtp)
#include "test_actualizacion_ftp.moc"
