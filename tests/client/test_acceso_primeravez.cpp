/*
 * Tests the login dialog on a clinic database where the first good login must fire the
 * inicioFirebird hook. The start-up runs once, after the user "primero" is inserted, so the
 * database, the settings file and FRM000 are shared and what one test writes stays for the next.
 * Each test sets its own hook before logging in and reads the outcome from the return value, the
 * message script and FRM000.
 */
#include "testinstallation.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/install/installation.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "platform/app/appcontrol.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QAction>

#include <memory>

using kadmo::Messages;
using kadmo::test::TestInstallation;

// A Firebird installation without care centres: the first login opens the catalog wizard.
class TestAccesoPrimeraVez : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(false);
        const QString clinic = Installation::clinicDatabase();
        TestInstallation::exec(
            clinic,
            "insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, centro, turno, "
            "num_caja, origen, mpo) values ('primero', ?, 'Primer Administrador', 'Primero', 'AM', "
            "'01', 'CO', '0', 'LRV', 1)",
            {kadmo::hashPassword("inicio1")});
        // With b1 set to 'S', the wizard test can expect the B1 item of FRM000 to be enabled.
        TestInstallation::exec(clinic, "insert into usuarios_m (usuario, acceso, origen, centro, b1) "
                                       "values ('primero', 'AM', 'LRV', '01', 'S')");
        Messages::Script boxes;
        Arranque::crear();
        QVERIFY(!kadmo::AppControl::terminated());
    }

    void cleanupTestCase()
    {
        // Undoes initTestCase in reverse: the run's objects go while their installation still
        // exists.
        Arranque::destruir();
        m_inst.reset();
    }

    void cleanup()
    {
        // Hooks capture locals of the test by reference, so they must be gone before another test
        // logs in.
        kadmo::shell::loginHooks() = {};
        kadmo::AppControl::reset();
    }

    void theFirstLoginOpensTheWizard()
    {
        QCOMPARE(FRM000->SQL.text(), QString("Firebird"));
        int asistente = 0;
        // Starts as true, so the final check counts only because asistente is first shown to be 1:
        // the hook ran and overwrote it.
        bool habilitado = true;
        kadmo::shell::loginHooks().inicioFirebird = [&] {
            ++asistente;
            // The rights are already applied when the wizard opens.
            habilitado = FRM000->Items.value("B1")->isEnabled();
        };
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(d.Ingresar("primero", "inicio1"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(asistente, 1);
        QVERIFY(habilitado);
        // Without a centre the login has no programme nor centre name.
        QCOMPARE(FRM000->Login.Prog.text(), QString("00000"));
        QVERIFY(FRM000->Login.Centro.isEmpty());
        QCOMPARE(FRM000->Login.Cent.text(), QString("01"));
    }

    // A legacy row whose password was kept in clear never matches: its user is sent to an
    // administrator instead of being told to type it again.
    void aPasswordKeptInClearIsToBeSetAgain()
    {
        // Here 'clave9' is stored as typed, not through hashPassword, so even the right password
        // is refused.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "insert into controlusuarios (usuario, pass, nombre, nombrecorto, acceso, centro, "
                               "turno, num_caja, origen, mpo) values ('antiguo', 'clave9', 'Usuario Antiguo', "
                               "'Antiguo', 'AM', '01', 'CO', '0', 'LRV', 1)");
        kadmo::shell::loginHooks().inicioFirebird = [] {};
        TFRMAcceso d(FRM000);
        Messages::Script boxes;
        QVERIFY(!d.Ingresar("antiguo", "clave9"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.texts().first().contains("administrador")
                     && boxes.texts().first().contains("Control de Usuarios"),
                 qPrintable(boxes.texts().first()));
        // A hash that does not match is still a wrong password.
        Messages::Script otra;
        // The list comparison below also fails if this login shows a second box.
        QVERIFY(!d.Ingresar("primero", "otra"));
        QCOMPARE(otra.texts(), QStringList{TFRMAcceso::ContrasenaIncorrecta});
        QVERIFY(!kadmo::AppControl::terminated());
    }

    void theConsultationLoginAtCreationLeavesTheWizardToTheNextLogin()
    {
        // The settings must be written before the dialog is built, because its constructor already
        // logs in with them.
        kadmo::IniFile ini(kadmo::Paths::settingsFile());
        ini.writeString("Equipo", "consulta", "S");
        ini.writeString("Usuario", "user1", "primero");
        ini.writeString("Usuario", "pass", "inicio1");
        int asistente = 0;
        kadmo::shell::loginHooks().inicioFirebird = [&] { ++asistente; };
        Messages::Script boxes;
        TFRMAcceso d(FRM000);
        QVERIFY(d.ultimoIngresoCorrecto());
        QCOMPARE(asistente, 0);
        // The consultation start logs in again through the same dialog.
        QVERIFY(d.Ingresar(QString(), QString()));
        // Of the two good logins only the second fires the hook: 0 calls after construction, 1
        // after Ingresar.
        QCOMPARE(asistente, 1);
        // The settings file outlives this test, so the consultation mode is switched off for
        // dialogs built later.
        ini.writeString("Equipo", "consulta", "N");
    }
};

KADMO_TEST_MAIN(TestAccesoPrimeraVez)
#include "test_acceso_primeravez.moc"
