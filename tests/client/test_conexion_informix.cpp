#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/shell/tfrmcontrolpanel.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QTemporaryDir>

using kadmo::test::TestInstallation;

// A program of its own: unixODBC keeps what it read of its data sources for the life of
// the process, so a missing data source cannot follow a working one in the same run.
class TestConexionInformixSinServidor : public QObject {
    Q_OBJECT
private slots:
    void informixWithoutItsServerStopsAtTheFirstConnection()
    {
        TestInstallation inst;
        inst.setSetting("SQL", "cliente", "Informix");
        QTemporaryDir odbc;
        qputenv("ODBCSYSINI", odbc.path().toUtf8());
        qputenv("ODBCINI", odbc.filePath("odbc.ini").toUtf8());
        kadmo::Messages::Script boxes;
        kadmo::test::Modulos m;
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text.split('\n').value(0), TDMConexion::ErrorConexion);
        // Without its data source the engine's answer names nothing the user could act on.
        QVERIFY2(boxes.last().text.split('\n').value(1).startsWith("No se pudo abrir la base de la clínica ("),
                 qPrintable(boxes.last().text));
        QVERIFY(!m.conexion->InfxOdonto->connected());
        QCOMPARE(kadmo::test::countParams(m.conexion->InfxFinanzas->params(), "Server"), 0);
        QVERIFY(!TFRMControlPanel::clinicConnectionOpen(*m.conexion));
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }
};

KADMO_TEST_MAIN(TestConexionInformixSinServidor)
#include "test_conexion_informix.moc"
