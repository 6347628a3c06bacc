/*
 * Checks how the data modules connect when they are built: which connections open, which
 * connection each dataset ends up on, and what the user reads when one fails. Each test makes its
 * own installation and alters its settings, connection rows or files first, because building
 * Modulos is what connects. A message script is in place before that moment, so that the boxes
 * raised on the way are caught. The cases cover the Firebird engine, embedded and through a
 * server, an Informix set-up over ODBC, and the closing of the connections.
 */
#include "childprocess.h"
#include "datamodulesfixture.h"
#include "firebirdserver.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/conexionconfig.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

namespace {

// Replaces the connection rows of the local database with the given ones, numbered from 1 in list
// order. That order matters where a name is repeated. It must run before the modules are built,
// which read the rows while connecting.
void setRows(const QList<QPair<QString, QString>>& rows)
{
    TestInstallation::exec(Installation::localDatabase(), QStringLiteral("delete from firebird"));
    int i = 1;
    for (const auto& r : rows)
        TestInstallation::exec(Installation::localDatabase(),
                               QStringLiteral("insert into firebird (noidx, base, ruta) values (?, ?, ?)"),
                               {i++, r.first, r.second});
}

// Copies the clinic database under a new name and returns the path as a connection row stores it,
// in Windows form. For "OTRA.GDB" the row says C:\KADMO\DataBase\OTRA.GDB, while the file opened
// is OTRA.GDB in Paths::databaseDir(). QFile::copy does not overwrite, so the name must be new in
// the installation.
QString copyOfClinic(const QString& name)
{
    const QString target = kadmo::Paths::databaseDir() + QLatin1Char('/') + name;
    QFile::copy(Installation::clinicDatabase(), target);
    return QStringLiteral("C:\\KADMO\\DataBase\\") + name;
}

} // namespace

class TestConexion : public QObject {
    Q_OBJECT
private slots:
    void firebirdOpensTheRowsDatabasesAndBindsTheModules()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m.conexion->FBLocal->connected());
        QVERIFY(m.conexion->FBOdonto->connected());
        QVERIFY(m.conexion->FBFinanzas->connected());
        QVERIFY(!m.conexion->FBEscolares->connected()); // on first use only
        QCOMPARE(m.odonto->Control->connection(), m.conexion->FBOdonto);
        // Bancos is defined on the clinic connection and moved to the finance one while
        // connecting. The test of the misspelled engines shows it staying where it was defined.
        QCOMPARE(m.finanzas->Bancos->connection(), m.conexion->FBFinanzas);
        QCOMPARE(m.ingresos->TipoCambio->connection(), m.conexion->FBOdonto);
        QVERIFY(TFRMControlPanel::clinicConnectionOpen(*m.conexion));
        // Opening a dataset proves that the connection it was bound to really serves it.
        m.odonto->Control->open();
        QCOMPARE(m.odonto->Control->recordCount(), 1);
    }

    void anEngineNotSpelledExactlyOpensNothing_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::newRow("lower case") << "firebird" << true;
        QTest::newRow("empty") << "" << true;
        // The value is not used in this row: the key is removed from the settings instead of being
        // written empty.
        QTest::newRow("missing") << "" << false;
        QTest::newRow("other") << "Oracle" << true;
    }
    void anEngineNotSpelledExactlyOpensNothing()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        TestInstallation inst;
        if (present)
            inst.setSetting("SQL", "cliente", value);
        else
            inst.removeSetting("SQL", "cliente");
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        // An unknown engine is not reported as an error. It only leaves the clinic and finance
        // databases closed.
        QCOMPARE(boxes.count(), 0);
        // The local database opens whatever the engine setting says.
        QVERIFY(m.conexion->FBLocal->connected());
        QVERIFY(!m.conexion->FBOdonto->connected());
        QVERIFY(!m.conexion->FBFinanzas->connected());
        // Nothing re-bound: the finance datasets defined on the clinic connection stay there.
        QCOMPARE(m.finanzas->Bancos->connection(), m.conexion->FBOdonto);
        // Defined on the finance connection from the start, so it is there without having been
        // moved.
        QCOMPARE(m.finanzas->UsuarioID->connection(), m.conexion->FBFinanzas);
        QVERIFY(!TFRMControlPanel::clinicConnectionOpen(*m.conexion));
    }

    void aClinicRowWithoutFinanceKeepsTheDefaultFinancePath()
    {
        TestInstallation inst;
        setRows({{"Odontologia", copyOfClinic("OTRA.GDB")}});
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m.conexion->FBOdonto->connected());
        // The row's Windows path has been turned into the place of the file on this machine.
        QCOMPARE(m.conexion->FBOdonto->param("Database"), kadmo::Paths::databaseDir() + "/OTRA.GDB");
        // With no row of its own, finance is not opened while connecting, but its default path is
        // kept ready for later.
        QVERIFY(!m.conexion->FBFinanzas->connected());
        QCOMPARE(m.conexion->FBFinanzas->param("Database"), Installation::financeDatabase());
        // A user who need not exist: the query may come back empty, since what counts is that
        // opening it opens the connection.
        m.finanzas->UsuarioID->paramByName("usuario").setValue(QStringLiteral("NADIE"));
        m.finanzas->UsuarioID->open(); // connects on first use
        QVERIFY(m.conexion->FBFinanzas->connected());
    }

    void theLastOfRepeatedRowsStays()
    {
        TestInstallation inst;
        // Rows 1 and 3 both name Odontologia, and the third must win. Row 4 points to a file that
        // does not exist under an unknown name, so the absence of messages shows that such a row
        // is never opened.
        setRows({{"Odontologia", QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")},
                 {"Finanzas", QStringLiteral("C:\\KADMO\\DataBase\\BD_FINANZAS.GDB")},
                 {"Odontologia", copyOfClinic("SEGUNDA.GDB")},
                 {"Otra", QStringLiteral("C:\\KADMO\\DataBase\\NOEXISTE.GDB")}});
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(m.conexion->FBOdonto->param("Database"), kadmo::Paths::databaseDir() + "/SEGUNDA.GDB");
        QVERIFY(m.conexion->FBOdonto->connected());
    }

    void aBadFinancePathAfterAGoodClinicPathShowsTheMessageOnce()
    {
        TestInstallation inst;
        // The clinic row comes first and succeeds, so the failure of the second must neither close
        // what is open nor produce more than one box.
        setRows({{"Odontologia", QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")},
                 {"Finanzas", QStringLiteral("C:\\KADMO\\DataBase\\NO_EXISTE.GDB")}});
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, kadmo::Messages::Kind::Error);
        // The first line is the fixed sentence, the second names the database and the cause.
        // value() returns an empty string for a line that is not there, so a shorter message fails
        // the comparison instead of going out of range.
        QCOMPARE(boxes.last().text.split('\n').value(0), TDMConexion::ErrorConexion);
        QCOMPARE(boxes.last().text.split('\n').value(1), "No se pudo abrir la base de finanzas ("
                                                             + kadmo::Paths::databaseDir()
                                                             + "/NO_EXISTE.GDB): no se encontró el archivo.");
        // The driver's words are kept for whoever looks into it, out of what the user reads.
        QVERIFY(!boxes.last().details.isEmpty());
        QVERIFY(!TDMConexion::ErrorConexion.contains(boxes.last().details));
        QVERIFY(m.conexion->FBOdonto->connected());
        QVERIFY(!m.conexion->FBFinanzas->connected());
        QVERIFY(TFRMControlPanel::clinicConnectionOpen(*m.conexion));
    }

    void aMissingLocalDatabaseStopsAtOnce()
    {
        TestInstallation inst;
        // The connection rows are in this database, so without it there is no clinic path to try.
        // One box appears, and the clinic connection stays closed.
        QVERIFY(QFile::remove(Installation::localDatabase()));
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text.split('\n').value(0), TDMConexion::ErrorConexion);
        QVERIFY(!m.conexion->FBLocal->connected());
        QVERIFY(!m.conexion->FBOdonto->connected());
    }

    // Each way the start-up's connections fail: the user reads the connection sentence and,
    // under it, in Spanish, the database that did not open and why; the engine's words stay
    // in the details.
    void aStartUpFailureNamesTheDatabaseAndTheCause_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("causa");  // the line under the sentence, from its colon on
        QTest::addColumn<QString>("cuenta"); // the line about conexion.ini, empty when none
        QTest::newRow("local database missing") << "sin local"
                                                << "no se encontró el archivo."
                                                << "";
        QTest::newRow("clinic database missing") << "sin clinica"
                                                 << "no se encontró el archivo."
                                                 << "";
        QTest::newRow("held by another KADMO")
            << "abierta"
            << "otro programa la tiene abierta; si es KADMO, ya está abierto en este equipo"
            << "";
        QTest::newRow("server does not answer") << "sin servidor"
                                                << "el servidor no responde"
                                                << "";
        QTest::newRow("account refused") << "cuenta rechazada"
                                         << "la cuenta de Ini/conexion.ini fue rechazada"
                                         << "";
        QTest::newRow("conexion.ini missing, account refused") << "sin conexion.ini"
                                                               << "la cuenta de Ini/conexion.ini fue rechazada"
                                                               << "No existe el archivo Ini/conexion.ini";
        QTest::newRow("conexion.ini unreadable, account refused") << "conexion.ini ilegible"
                                                                  << "la cuenta de Ini/conexion.ini fue rechazada"
                                                                  << "no puede leer el archivo Ini/conexion.ini";
    }
    void aStartUpFailureNamesTheDatabaseAndTheCause()
    {
        QFETCH(QString, caso);
        QFETCH(QString, causa);
        QFETCH(QString, cuenta);
        TestInstallation inst;
        // What the message is expected to name, first in words and then as a path or address. The
        // clinic is the usual case, and the branches that fail elsewhere replace both.
        QString base = QStringLiteral("la base de la clínica");
        QString donde = Installation::clinicDatabase();
        // Declared outside the branches so that the other process or the server lives until the
        // modules have tried to connect. Both stay empty in the cases that need neither.
        std::unique_ptr<ChildProcess> otro;
        std::unique_ptr<FirebirdServer> servidor;
        if (caso == QLatin1String("sin local")) {
            QVERIFY(QFile::remove(Installation::localDatabase()));
            base = QStringLiteral("la base local de este equipo");
            donde = Installation::localDatabase();
        } else if (caso == QLatin1String("sin clinica")) {
            QVERIFY(QFile::remove(Installation::clinicDatabase()));
        } else if (caso == QLatin1String("abierta")) {
            // A workstation of this machine with the same installation open, waiting for its
            // cashier (it shares this test's lock folder, as two programs of one installation do).
            otro = std::make_unique<ChildProcess>(QStringLiteral("kadmo-hijo-registro"),
                                                  QStringList{inst.root(), "registrar", "1", "--esperar"});
            QVERIFY(otro->start());
            // The child prints LISTO once it is waiting with the installation open. Going on
            // sooner would be a race for the database, which this test could win.
            QVERIFY2(otro->waitForLine("LISTO", 60000).startsWith("LISTO"), qPrintable(otro->errors()));
            // The local database is the first one opened, so it is the one reported as held, not
            // the clinic.
            base = QStringLiteral("la base local de este equipo");
            donde = Installation::localDatabase();
        } else if (caso == QLatin1String("sin servidor")) {
            // Nothing listens on port 1 of this machine.
            donde = QStringLiteral("localhost/1:/srv/kadmo/odontologia.fdb");
            setRows({{"Odontologia", donde}});
        } else {
            // The remaining three cases need a real server, since the embedded engine does not
            // check the account and could not refuse it. Where no server can be run they are
            // skipped with the reason.
            const QString sin = FirebirdServer::unavailableReason();
            if (!sin.isEmpty())
                QSKIP(qPrintable(sin));
            servidor = std::make_unique<FirebirdServer>();
            FirebirdServer::shareWithServer(kadmo::Paths::databaseDir());
            // By its alias: a connection row holds 60 characters.
            servidor->setAlias(QStringLiteral("odontologia"), Installation::clinicDatabase());
            QString why;
            QVERIFY2(servidor->start(&why), qPrintable(why));
            donde = servidor->url(QStringLiteral("odontologia"));
            setRows({{"Odontologia", donde}});
            // Loaded and saved whole, so that only the password becomes wrong and the rest of the
            // account stays as it was.
            ConexionConfig c = ConexionConfig::load();
            c.password = QStringLiteral("no-es-esta");
            c.save();
            if (caso == QLatin1String("sin conexion.ini")) {
                // Takes away the file just saved, so that the refusal comes together with the line
                // about the missing file.
                QVERIFY(QFile::remove(ConexionConfig::fileName()));
            } else if (caso == QLatin1String("conexion.ini ilegible")) {
                // Unreadable whoever runs the test, root too: something that is not a file.
                QVERIFY(QFile::remove(ConexionConfig::fileName()));
                QVERIFY(QDir().mkdir(ConexionConfig::fileName()));
            }
        }
        // Created after the preparations and outside the inner block, so it hears only the modules
        // and can still be read once they are gone.
        kadmo::Messages::Script boxes;
        {
            kadmo::test::Modulos m;
            QVERIFY(!TFRMControlPanel::clinicConnectionOpen(*m.conexion));
        }
        // The child is ended only after the attempt, because it is what keeps the database held.
        if (otro)
            otro->killHard();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, kadmo::Messages::Kind::Error);
        const QStringList lineas = boxes.last().text.split('\n');
        QCOMPARE(lineas.value(0), TDMConexion::ErrorConexion);
        // For the server that does not answer this gives "No se pudo abrir la base de la clínica
        // (localhost/1:/srv/kadmo/odontologia.fdb): ". The two-argument arg() fills both places in
        // one pass, so a percent sign in a path is not taken for another place.
        const QString esperada = QStringLiteral("No se pudo abrir %1 (%2): ").arg(base, donde);
        // Compares only the beginning, since the sentence may go on after the cause.
        QVERIFY2(lineas.value(1).startsWith(esperada + causa), qPrintable(lineas.value(1)));
        // With nothing to say about conexion.ini the message has exactly two lines. Otherwise the
        // third one must speak of that file.
        if (cuenta.isEmpty())
            QCOMPARE(lineas.size(), 2);
        else
            QVERIFY2(lineas.value(2).contains(cuenta), qPrintable(boxes.last().text));
        QVERIFY(!boxes.last().details.isEmpty());
        // The engine's own words must not slip into the text. contains() is true for an empty
        // string, hence the check before this one.
        QVERIFY(!boxes.last().text.contains(boxes.last().details));
    }

    // Without its account file the client still opens the embedded databases (the engine
    // does not check the account), and says that the file is missing instead of passing the
    // factory account off as the installation's.
    void aMissingAccountFileIsToldEvenWhenTheDatabasesOpen()
    {
        TestInstallation inst;
        QVERIFY(QFile::remove(ConexionConfig::fileName()));
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QVERIFY(m.conexion->FBOdonto->connected());
        QCOMPARE(boxes.count(), 1);
        // A warning and not an error, since the connections did open.
        QCOMPARE(boxes.last().kind, kadmo::Messages::Kind::Warning);
        QVERIFY2(boxes.last().text.startsWith("No existe el archivo Ini/conexion.ini (" + ConexionConfig::fileName()
                                              + "), que guarda la cuenta de las bases de datos: se intentó la cuenta "
                                                "de fábrica SYSDBA."),
                 qPrintable(boxes.last().text));
    }

    void informixAddsTheServerLinesAndKeepsTheCashierOnFirebird()
    {
        TestInstallation inst;
        inst.setSetting("SQL", "cliente", "Informix");
        // No Informix server exists here: an ODBC data source of the same name on SQLite
        // stands in for it, so the connections really open.
        QTemporaryDir odbc;
        {
            // The inner block ends the lives of both QFile objects, which writes out and closes
            // the files before a connection reads them.
            QFile drivers(odbc.filePath("odbcinst.ini"));
            QVERIFY(drivers.open(QIODevice::WriteOnly));
            drivers.write("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
            QFile sources(odbc.filePath("odbc.ini"));
            QVERIFY(sources.open(QIODevice::WriteOnly));
            // The section name is the data source name, and it must match the one the connections
            // ask for in ODBCAdvanced.
            sources.write(QStringLiteral("[Odontologia]\nDriver=SQLite3\nDatabase=%1\n")
                              .arg(odbc.filePath("informix.db"))
                              .toUtf8());
        }
        // The first variable gives the folder with odbcinst.ini and the second the file with the
        // data sources. Both have to be set before the modules are built, because that is when the
        // connections open.
        qputenv("ODBCSYSINI", odbc.path().toUtf8());
        qputenv("ODBCINI", odbc.filePath("odbc.ini").toUtf8());
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 0);
        for (kadmo::Connection* c : {m.conexion->InfxOdonto, m.conexion->InfxFinanzas, m.conexion->InfxEscolar}) {
            QVERIFY2(c->connected(), qPrintable(c->name()));
            // Exactly one line of each kind: the server lines are added once and not repeated.
            QCOMPARE(kadmo::test::countParams(c->params(), "Server"), 1);
            QCOMPARE(kadmo::test::countParams(c->params(), "ODBCAdvanced"), 1);
            QVERIFY(c->params().contains("ODBCAdvanced=Odontologia"));
        }
        // This connection is left out of it and keeps only its driver line.
        QCOMPARE(m.conexion->InfxCtrClinicas->params(), QStringList{"DriverID=Infx"});
        // Still closed at this point, so the check after the two datasets below shows that they
        // opened it on first use.
        QVERIFY(!m.conexion->FBOdonto->connected());
        QCOMPARE(m.odonto->Control->connection(), m.conexion->InfxOdonto);
        QCOMPARE(m.finanzas->Bancos->connection(), m.conexion->InfxFinanzas);
        // The cashier's datasets and AreaVenta4 open on the Firebird clinic database at its
        // defined path.
        QCOMPARE(m.odonto->AreaVenta4->connection(), m.conexion->FBOdonto);
        QCOMPARE(m.conexion->FBOdonto->param("Database"), Installation::clinicDatabase());
        m.ingresos->TipoCambio->open();
        QCOMPARE(m.ingresos->TipoCambio->recordCount(), 1);
        m.odonto->AreaVenta4->paramByName("descr").setValue(QStringLiteral("x"));
        m.odonto->AreaVenta4->open();
        QVERIFY(m.conexion->FBOdonto->connected());
        // The environment belongs to the whole process, so the variables are removed to keep later
        // tests away from these data sources.
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }

    void destructionClosesTheEnginesConnections()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        // Connecting leaves this one closed, so it is opened by hand. Otherwise finding it closed
        // at the end would prove nothing.
        m.conexion->FBEscolares->open();
        // Called directly while the modules still exist, so that the connections can be asked for
        // their state afterwards.
        m.conexion->DataModuleDestroy();
        for (kadmo::Connection* c : {m.conexion->FBOdonto, m.conexion->FBFinanzas, m.conexion->FBEscolares,
                                     m.conexion->FBCtrclinicas, m.conexion->FBLocal})
            QVERIFY2(!c->connected(), qPrintable(c->name()));
    }
};

KADMO_TEST_MAIN(TestConexion)
#include "test_conexion.moc"
