// A newcomer at the demo installation's front desk: the cashier charges the admission fee, and
// the admission it leaves is opened from the main menu's "Admisiones", chosen in the list,
// filled in, given a plan, registered and authorised.
#include "testmain.h"

#include "notaservicio.h"
#include "test_tfrm301_comun.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/plantratamiento.h"
#include "client/caja/registropago.h"
#include "client/data/tdmodonto.h"

using kadmo::Messages;
using namespace t301;

// Runs one admission from the cashier's payment to its authorisation in a single test slot, with
// the real windows and a demo database. Control passes through the globals FRM000, FRM301 and
// DMOdonto, while the folio read at the start ties the steps together. After most steps filas()
// reads the rows back over a connection of its own, so a check passes only if the window really
// committed its work.
class TestTfrm301Demo : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst, so that even without cleanupTestCase the modules are destroyed before
    // the installation they work on.
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        admisiones::registrar();
    }
    void cleanupTestCase()
    {
        // The window is closed while the data modules still exist; the guard covers a run that
        // ended before there was a main window.
        if (FRM000)
            FRM000->CerrarVentana();
        m.reset();
        inst.reset();
    }

    // Each step needs the state left by the one before, and a failed QVERIFY or QCOMPARE returns
    // from the slot, so later steps never run on a half-made admission.
    void cuotaDeAdmisionHastaAutorizar()
    {
        // The cashier's admission fee, without the birth-date panel: a pending admission.
        kadmo::test::iniciarCajero();
        caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
        n.Dirigidoa = QStringLiteral("AD");
        n.TipoServ = QStringLiteral("ADMISION");
        n.expediente.clear();
        n.area.clear();
        n.paterno = QStringLiteral("NAVA");
        n.materno = QStringLiteral("RIOS");
        n.nombre = QStringLiteral("TERE");
        n.lineas = {kadmo::test::lineaDeServicio(1001, QStringLiteral("CUOTA DE ADMISION"), 150)};
        n.tipoProd = 1;
        n.importeTotalVentana = n.subtotal();
        n.formaPago.importeTotal = n.formaPago.importePagar = n.formaPago.pesos = n.formaPago.subtotal = n.subtotal();
        // Read before the note is registered: the checks below expect the new admission under the
        // number control holds now. An empty result would give folio 0.
        const int folio = filas("select folioad from control").value(0).toInt();
        {
            Messages::Script s{true};
            QVERIFY(caja::registrarNota(n).registrado);
        }
        QCOMPARE(filas(QStringLiteral("select status from admision where folio=%1").arg(folio)), QStringList{"PD"});

        // The front desk (the cashier's level) opens "Admisiones" from the menu.
        FRM000->Login.Acceso = QStringLiteral("CA");
        FRM000->Ciudad = QStringLiteral("LA ARBOLADA");
        // Set before the menu click, because the list is filtered as the form opens; 1 keeps to
        // today's admissions, and this one was made today.
        FRM000->FiltroAdm = 1;
        FRM000->D1Click();
        auto* w = dynamic_cast<TFRM301*>(FRM301);
        QVERIFY(w);
        QVERIFY(w->ComboBox1->isVisibleTo(w));
        QVERIFY(w->ComboBox1->buscar(QString::number(folio)));
        w->ComboBox1->elegirActual();
        QVERIFY(w->Ban);
        QCOMPARE(de<kadmo::DBEdit>(*w, "PATERNO")->text(), QStringLiteral("NAVA"));

        // The questionnaire, the birth date and one plan row.
        hijo<kadmo::DBDateEdit>(*w, "DBDateEdit1")->setFecha(QDate(1985, 7, 1));
        // Goes after the birth date is set, since the helper ends with DBDateEdit1Exit, which
        // applies the age rule to that date.
        llenarCuestionario(*w);
        w->Plan1->SpeedButton1Click();
        DMOdonto->PlanTratamiento1->fieldByName("ESPECILIDAD").setValue(QStringLiteral("PERIODONCIA"));
        DMOdonto->PlanTratamiento1->fieldByName("TRATAMIENTO").setValue(QStringLiteral("RASPADO"));
        {
            Messages::Script s{true};
            w->Plan1->SpeedButton3Click();
        }
        QCOMPARE(
            filas(QStringLiteral("select prioridad, trim(tratamiento) from plantratamiento where folio=%1").arg(folio)),
            QStringList{"1|RASPADO"});
        QVERIFY(w->BitBtn1->isEnabled());
        {
            Messages::Script s{true};
            w->BitBtn1->click();
            QCOMPARE(s.last().text, admisiones::kRegistroCorrecto);
        }
        QVERIFY(w->BitBtn2->isEnabled());
        {
            Messages::Script s;
            w->BitBtn2->click();
            QCOMPARE(s.texts(), QStringList{admisiones::kAutorizada});
        }
        QCOMPARE(filas(QStringLiteral("select status, tipoadmision from admision where folio=%1").arg(folio)),
                 QStringList{"AU|N"});
        // The values come back transformed: 8187654321 was typed and (818)765-4321 is stored,
        // option 0 of RadioGroup2 becomes F, and the city is the one given to FRM000. The age is
        // computed from today's date so the expectation doesn't expire.
        QCOMPARE(filas(QStringLiteral("select edad, tipopaciente, sexo, ciudad, telemergencia from datosgenerales "
                                      "where folio=%1")
                           .arg(folio)),
                 QStringList{QStringLiteral("%1|A|F|LA ARBOLADA|(818)765-4321")
                                 .arg(admisiones::edadEnAnios(QDate(1985, 7, 1), QDate::currentDate()))});
        // The authorised admission is what the cashier's file opening lists now.
        FRM000->FiltroAdm = 2;
        // Reloads the list under the filter just set; locate() succeeds only if the folio is among
        // its rows.
        w->CargarAdmision();
        QVERIFY(DMOdonto->CargarAdmisiones->locate("FOLIO", folio));
    }
};

KADMO_TEST_MAIN(TestTfrm301Demo)
#include "test_tfrm301_demo.moc"
