// The update of a workstation whose clinic is on a Firebird server, on the client's own
// account: the upgrade is looked for in the server's database (not in the leftover file of
// the workstation); the workstation never changes that schema, so without the upgrade there
// it stops before changing anything and says who applies it, and with it it goes on.
#include "archivosprueba.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "servidorftp.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/app/appcontrol.h"
#include "platform/archivozip.h"
#include "platform/data/connection.h"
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

using namespace kadmo;
using kadmo::test::escribir;
using kadmo::test::FirebirdServer;
using kadmo::test::foto;
using kadmo::test::kEjecutable;
using kadmo::test::leer;
using kadmo::test::ServidorFtp;
using kadmo::test::TestInstallation;

namespace {
const QString kUsuario = QStringLiteral("kadmo");
const QString kClave = QStringLiteral("clave-ftp");
const QString kCuenta = QStringLiteral("KADMO_CLIENTE");
const QString kClaveCuenta = QStringLiteral("ClaveDelCliente7");

// SQL1 asks whether the upgrade is already there: a row means the table exists. SQL3 leaves a row
// behind, which lets the second test tell a table made by these statements from one made by hand.
const QByteArray kSql = "[sql]\r\n"
                        "SQL1=select 1 from rdb$relations where rdb$relation_name = 'KD_SERVIDOR'\r\n"
                        "SQL2=create table KD_SERVIDOR (A integer)\r\n"
                        "SQL3=insert into KD_SERVIDOR (A) values (1)\r\n";
} // namespace

// The slots depend on their order. The first needs a server without KD_SERVIDOR and leaves the
// workstation as it was; the second creates that table and then lets the update install, which
// could not be undone for the first.
class TestActualizacionServidor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    QTemporaryDir m_bases; // the server's copy of the clinic database
    QTemporaryDir m_ftpDir;
    QTemporaryDir m_origen;
    firma::ParDeClaves m_claves;
    std::unique_ptr<ServidorFtp> m_ftp;

    QString enRaiz(const QString& rel) const { return m_inst->root() + QLatin1Char('/') + rel; }
    QString clinicaDelServidor() const { return m_bases.filePath(QStringLiteral("clinica.gdb")); }

    // Rows of a query on a database: the server's as its administrator, or the workstation's
    // leftover file in this process.
    QStringList filas(bool delServidor, const QString& sql)
    {
        // The connection is opened and closed within each call, so no test holds either database
        // open while the updater works.
        Connection c(QStringLiteral("revisar"), DriverKind::Firebird);
        c.setParams(delServidor
                        ? QStringList{QStringLiteral("Database=") + m_server->url(QStringLiteral("odontologia")),
                                      QStringLiteral("User_Name=SYSDBA"),
                                      QStringLiteral("Password=") + m_server->password()}
                        : QStringList{QStringLiteral("Database=") + Installation::clinicDatabase(),
                                      QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
        c.open();
        QSqlQuery q(c.database());
        QStringList r;
        // A query that fails gives the same empty list as one without rows. The values are trimmed
        // because Firebird pads CHAR columns with blanks.
        if (q.exec(sql))
            while (q.next())
                r << q.value(0).toString().trimmed();
        c.close();
        return r;
    }
    // An empty list stands for a database the update has not touched.
    QStringList tablas(bool delServidor)
    {
        return filas(delServidor, QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                                                 "rdb$relation_name in ('KD_SERVIDOR', 'KADMO_ACTUALIZACION')"));
    }

    actualizacion::Entorno entorno() const
    {
        actualizacion::Entorno e;
        e.clavePublica = m_claves.publica;
        e.versionPropia = QStringLiteral("5.0.7.0");
        e.esperar = [](int) {};
        e.procesar = [] {};
        return e;
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips the tests too, since they all need the server.
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        // Only this process opens the workstation's files: the server has databases of its own.
        QString why;
        m_inst = std::make_unique<TestInstallation>();
        // The clinic the server serves is a database of its own; the workstation's file of the
        // same name stays behind unused, as a workstation set up for a server keeps it.
        QVERIFY(QFile::copy(Installation::clinicDatabase(), clinicaDelServidor()));
        m_server = kadmo::test::servidorDe(clinicaDelServidor(), Installation::financeDatabase(),
                                           {m_inst->root(), m_bases.path()}, &why);
        QVERIFY2(m_server, qPrintable(why));
        kadmo::test::conLaCuentaDelCliente(*m_server, kCuenta, kClaveCuenta);

        m_claves = firma::generar();
        // This folder, the last line of update.per and the publisher's output must be the same
        // one, pub.
        QVERIFY(QDir().mkpath(m_ftpDir.filePath(QStringLiteral("pub"))));
        m_ftp = std::make_unique<ServidorFtp>(m_ftpDir.path(), kUsuario, kClave);
        QVERIFY2(m_ftp->activo(), qPrintable(m_ftp->error()));
        // Written once the FTP server is running, because its port is known only then.
        escribir(
            enRaiz(QStringLiteral("Update/update.per")),
            QStringLiteral("127.0.0.1:%1\r\n%2\r\n%3\r\npub\r\n").arg(m_ftp->puerto()).arg(kUsuario, kClave).toUtf8());
        // The words viejo and nuevo in the two programs tell the tests which one is installed at
        // the end.
        escribir(Paths::clientProgram(), "#!/bin/sh\n# viejo\n", kEjecutable);
        escribir(enRaiz(QStringLiteral("HelpFile/KADMO.chm")), "ayuda vieja");
        escribir(enRaiz(QStringLiteral("Update/update")), "#!/bin/sh\n", kEjecutable);
        escribir(m_origen.filePath(QStringLiteral("kadmo")), "#!/bin/sh\n# nuevo\n", kEjecutable);
        escribir(m_origen.filePath(QStringLiteral("KADMO.chm")), "ayuda nueva");
        escribir(m_origen.filePath(QStringLiteral("sql.ini")), kSql);
        publicacion::Pedido p;
        p.origen = m_origen.path();
        p.salida = m_ftpDir.filePath(QStringLiteral("pub"));
        p.version = QStringLiteral("5.0.7.1");
        p.secreta = m_claves.secreta;
        publicacion::publicar(p);
    }
    void cleanupTestCase()
    {
        // The reverse of the order of creation: the database server was given the installation's
        // folder, so it goes before the installation. A reset on an empty pointer does nothing,
        // which covers a skipped start.
        m_ftp.reset();
        m_server.reset();
        m_inst.reset();
    }

    void withoutTheUpgradeOnTheServerNothingChanges()
    {
        // Taken before the updater exists, so that any file it adds, changes or removes shows in
        // the comparison.
        const QMap<QString, QByteArray> antes = foto(m_inst->root());
        // The message boxes and the starts of programs are collected from here on, so both objects
        // have to exist before ejecutar is called.
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QVERIFY(!a.ejecutar());
        QVERIFY(!a.baseCambiada());
        const QString texto = cajas.texts().join(QStringLiteral(" | "));
        QCOMPARE(cajas.count(), 1);
        QCOMPARE(cajas.last().kind, Messages::Kind::Error);
        // The address asked for without a database ends in a separator; chopped(1) takes it off
        // and leaves the server as the message names it.
        for (const QString& dice :
             {QStringLiteral("La base de datos de la clínica está en el servidor ")
                  + m_server->url(QString()).chopped(1),
              QStringLiteral("esta estación no cambia su esquema"), QStringLiteral("administrador del servidor"),
              QStringLiteral("kadmo-instalar --mejorar"), QStringLiteral("ejecute de nuevo la actualización"),
              QStringLiteral("No se instaló nada")})
            QVERIFY2(texto.contains(dice), qPrintable(dice + QStringLiteral(" ≠ ") + texto));
        QCOMPARE(foto(m_inst->root()), antes);
        // Both databases are looked at: the server's must not be upgraded from here, and the
        // leftover file must not be upgraded in its place.
        QCOMPARE(tablas(true), QStringList());
        QCOMPARE(tablas(false), QStringList());
        QVERIFY(a.terminarTrasParada());
        // Counted only after terminarTrasParada, so this one start covers the whole run, and its
        // argument tells the client that the update failed.
        QCOMPARE(inicios.calls().size(), 1);
        QCOMPARE(inicios.calls().first().arguments, QStringList{actualizacion::kTrasFalla});
        QVERIFY(leer(Paths::clientProgram()).contains("viejo"));
    }

    // The server's administrator upgraded the database there first: the update goes on
    // without running the statements.
    void withTheUpgradeOnTheServerTheUpdateGoesOn()
    {
        {
            // The block closes the administrator's connection before the updater opens its own.
            Connection admin(QStringLiteral("admin"), DriverKind::Firebird);
            admin.setParams({QStringLiteral("Database=") + m_server->url(QStringLiteral("odontologia")),
                             QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + m_server->password()});
            admin.open();
            QSqlQuery q(admin.database());
            // Only the table is created, without the row of SQL3, and that is enough for SQL1 to
            // find the upgrade done.
            QVERIFY(q.exec(QStringLiteral("create table KD_SERVIDOR (A integer)")));
            admin.close();
        }
        Messages::Script cajas;
        AppControl::StartRecorder inicios;
        actualizacion::Actualizador a(entorno());
        QVERIFY2(a.ejecutar(), qPrintable(cajas.texts().join(QStringLiteral(" | "))));
        // A successful update shows no box at all, not even to inform.
        QCOMPARE(cajas.texts(), QStringList());
        QCOMPARE(inicios.calls().size(), 1);
        QVERIFY(leer(Paths::clientProgram()).contains("nuevo"));
        QCOMPARE(tablas(true), QStringList{QStringLiteral("KD_SERVIDOR")});
        // Had the updater run the statements, SQL3 would have left one row here; the zero shows
        // that it only asked.
        QCOMPARE(filas(true, QStringLiteral("select count(*) from KD_SERVIDOR")), QStringList{QStringLiteral("0")});
        // The leftover file still lacks the table, so it was the server's answer that let the
        // update go on.
        QCOMPARE(tablas(false), QStringList());
    }
};

KADMO_TEST_MAIN(TestActualizacionServidor)
#include "test_actualizacion_servidor.moc"
