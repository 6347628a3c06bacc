#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

using kadmo::test::TestInstallation;

namespace {

void setRows(const QList<QPair<QString, QString>>& rows)
{
    TestInstallation::exec(Installation::localDatabase(), QStringLiteral("delete from firebird"));
    int i = 1;
    for (const auto& r : rows)
        TestInstallation::exec(Installation::localDatabase(),
                               QStringLiteral("insert into firebird (noidx, base, ruta) values (?, ?, ?)"),
                               {i++, r.first, r.second});
}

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
        QCOMPARE(m.finanzas->Bancos->connection(), m.conexion->FBFinanzas);
        QCOMPARE(m.ingresos->TipoCambio->connection(), m.conexion->FBOdonto);
        QVERIFY(TFRMControlPanel::clinicConnectionOpen(*m.conexion));
        m.odonto->Control->open();
        QCOMPARE(m.odonto->Control->recordCount(), 1);
    }

    void anEngineNotSpelledExactlyOpensNothing_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::newRow("lower case") << "firebird" << true;
        QTest::newRow("empty") << "" << true;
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
        QCOMPARE(boxes.count(), 0);
        QVERIFY(m.conexion->FBLocal->connected());
        QVERIFY(!m.conexion->FBOdonto->connected());
        QVERIFY(!m.conexion->FBFinanzas->connected());
        // Nothing re-bound: the finance datasets defined on the clinic connection stay there.
        QCOMPARE(m.finanzas->Bancos->connection(), m.conexion->FBOdonto);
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
        QCOMPARE(m.conexion->FBOdonto->param("Database"), kadmo::Paths::databaseDir() + "/OTRA.GDB");
        QVERIFY(!m.conexion->FBFinanzas->connected());
        QCOMPARE(m.conexion->FBFinanzas->param("Database"), Installation::financeDatabase());
        m.finanzas->UsuarioID->paramByName("usuario").setValue(QStringLiteral("NADIE"));
        m.finanzas->UsuarioID->open(); // connects on first use
        QVERIFY(m.conexion->FBFinanzas->connected());
    }

    void theLastOfRepeatedRowsStays()
    {
        TestInstallation inst;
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
        setRows({{"Odontologia", QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")},
                 {"Finanzas", QStringLiteral("C:\\KADMO\\DataBase\\NO_EXISTE.GDB")}});
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, kadmo::Messages::Kind::Error);
        QCOMPARE(boxes.last().text, TDMConexion::ErrorConexion);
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
        QVERIFY(QFile::remove(Installation::localDatabase()));
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.texts(), QStringList{TDMConexion::ErrorConexion});
        QVERIFY(!m.conexion->FBLocal->connected());
        QVERIFY(!m.conexion->FBOdonto->connected());
    }

    void informixAddsTheServerLinesAndKeepsTheCashierOnFirebird()
    {
        TestInstallation inst;
        inst.setSetting("SQL", "cliente", "Informix");
        // No Informix server exists here: an ODBC data source of the same name on SQLite
        // stands in for it, so the connections really open.
        QTemporaryDir odbc;
        {
            QFile drivers(odbc.filePath("odbcinst.ini"));
            QVERIFY(drivers.open(QIODevice::WriteOnly));
            drivers.write("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
            QFile sources(odbc.filePath("odbc.ini"));
            QVERIFY(sources.open(QIODevice::WriteOnly));
            sources.write(QStringLiteral("[Odontologia]\nDriver=SQLite3\nDatabase=%1\n")
                              .arg(odbc.filePath("informix.db"))
                              .toUtf8());
        }
        qputenv("ODBCSYSINI", odbc.path().toUtf8());
        qputenv("ODBCINI", odbc.filePath("odbc.ini").toUtf8());
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 0);
        for (kadmo::Connection* c : {m.conexion->InfxOdonto, m.conexion->InfxFinanzas, m.conexion->InfxEscolar}) {
            QVERIFY2(c->connected(), qPrintable(c->name()));
            QCOMPARE(kadmo::test::countParams(c->params(), "Server"), 1);
            QCOMPARE(kadmo::test::countParams(c->params(), "ODBCAdvanced"), 1);
            QVERIFY(c->params().contains("ODBCAdvanced=Odontologia"));
        }
        QCOMPARE(m.conexion->InfxCtrClinicas->params(), QStringList{"DriverID=Infx"});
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
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }

    void destructionClosesTheEnginesConnections()
    {
        TestInstallation inst;
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        m.conexion->FBEscolares->open();
        m.conexion->DataModuleDestroy();
        for (kadmo::Connection* c : {m.conexion->FBOdonto, m.conexion->FBFinanzas, m.conexion->FBEscolares,
                                     m.conexion->FBCtrclinicas, m.conexion->FBLocal})
            QVERIFY2(!c->connected(), qPrintable(c->name()));
    }
};

KADMO_TEST_MAIN(TestConexion)
#include "test_conexion.moc"
