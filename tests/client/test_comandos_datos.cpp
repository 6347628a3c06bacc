/*
 * Checks what the main window's commands do with the clinic's data, on a main window that each
 * test builds for itself. The data modules and a handful of known cash notes are prepared once,
 * and the clock is fixed so that "today" is the day of those notes. In place of the real work
 * windows, factories registered under their class names create small windows that count the
 * previews and printer set-ups asked of them. Triggering a command therefore leads through the
 * real main window and datasets to a counter the test can read. After each test the factories, the
 * statistics setting and the clock are put back.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace kadmo;
using kadmo::test::TestInstallation;

namespace {

// Shared by the seeded notes and the fixed clock. The two must agree, or the figures expected for
// today would all be zero.
const QDate kHoy(2025, 3, 4);

// A report's printer set-up as the user answers it: the printer named in `eleccion`
// (empty: the system's default), or the dialog left when `acepta` is false.
struct Impresora {
    bool acepta = true;
    QString eleccion;
    // Handed out by address through printerSettings(), so the caller sees what elegir() wrote
    // without asking again.
    ReportPrinterSettings ajustes;
    int setups = 0;
    bool elegir()
    {
        // Counted before the answer is looked at, so a declined set-up counts too.
        ++setups;
        // Declining leaves the settings as they were. The returned false is the only sign of it,
        // and the main window has to heed it.
        if (acepta)
            ajustes.printerName = eleccion;
        return acepta;
    }
};

// A work window with a report, counting what the main window asked of it.
class ConReporte : public QWidget, public ReportProvider, public Impresora {
public:
    explicit ConReporte(const QString& name)
    {
        setObjectName(name);
        resize(300, 200);
    }
    void previewReport() override { ++previews; }
    bool printerSetup() override { return elegir(); }
    const ReportPrinterSettings* printerSettings() const override { return &ajustes; }
    int previews = 0;
};

// The file-loan dialog, which lives for the whole run, with its report.
class Prestamos : public QDialog, public ReportProvider, public Impresora {
public:
    // The tests assign this dialog to no global: its object name and its parent are all that ties
    // it to the main window.
    explicit Prestamos(QWidget* parent) : QDialog(parent) { setObjectName(QStringLiteral("FRM503")); }
    void previewReport() override {}
    bool printerSetup() override { return elegir(); }
    const ReportPrinterSettings* printerSettings() const override { return &ajustes; }
};

} // namespace

class TestComandosDatos : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;
    // Declared after m_inst, so that it is destroyed before it: the modules use the databases of
    // that installation.
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    // Class names registered by the running test. cleanup() works from this list, so a test that
    // fails halfway still has its factories removed.
    QStringList m_registradas;

    // Registers a factory for `clase` and leaves the window it makes in `creada`, which stays null
    // until a command opens the window. The factory keeps a reference to the caller's pointer, so
    // the window must not be opened once that variable is gone. The pointer is not cleared when
    // the window closes.
    template <class T = ConReporte>
    void registrarConReporte(const QString& clase, T*& creada)
    {
        ventanas::registrarFabrica(clase, [&creada, clase] {
            // Drops the leading T: the class "TFRM107" gives a window whose object name is
            // "FRM107".
            creada = new T(clase.mid(1));
            return creada;
        });
        m_registradas << clase;
    }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        const QString clinic = Installation::clinicDatabase();
        const QString nota = QStringLiteral(
            "insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot) values (?, ?, ?, ?, ?)");
        const QString formas = QStringLiteral(
            "insert into formapago (num_caja, nota_vta, pesos, dolares, credito, prestacion) values (?, ?, ?, ?, ?, ?)");
        // Box 7 today: one note standing, one cancelled.
        TestInstallation::exec(clinic, nota, {7, 1, kHoy, QStringLiteral("GE"), 300.0});
        // These are the amounts the daily figures must show: 150.5 pesos as "$150.50", 5.0
        // dollars, 120.25 on card and 30.0 of prestación.
        TestInstallation::exec(clinic, formas, {7, 1, 150.5, 5.0, 120.25, 30.0});
        TestInstallation::exec(clinic, nota, {7, 2, kHoy, QStringLiteral("CA"), 80.0});
        // The cancelled note is counted as a receipt and as a cancellation, but its money stays
        // out: the pesos remain 150.50, not 200.50, and the vouchers remain 1 although this note
        // has credit too.
        TestInstallation::exec(clinic, formas, {7, 2, 50.0, 1.0, 30.0, 10.0});
        // Neither another box today nor box 7 yesterday counts.
        TestInstallation::exec(clinic, nota, {8, 1, kHoy, QStringLiteral("GE"), 999.0});
        TestInstallation::exec(clinic, formas, {8, 1, 999.0, 9.0, 9.0, 9.0});
        TestInstallation::exec(clinic, nota, {7, 3, kHoy.addDays(-1), QStringLiteral("GE"), 999.0});
        TestInstallation::exec(clinic, formas, {7, 3, 999.0, 9.0, 9.0, 9.0});
        // The laboratories preview needs this row: opened for LRV the dataset has something to
        // print, opened for MTY it has not.
        TestInstallation::exec(clinic,
                               QStringLiteral("insert into labexternos (subsubcta, descr, campus) values (?, ?, ?)"),
                               {501, QStringLiteral("LABORATORIO DENTAL DEL NORTE"), QStringLiteral("LRV")});

        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
    }
    void cleanupTestCase()
    {
        // The modules go before the installation whose databases they have open.
        m_modulos.reset();
        m_inst.reset();
    }
    void init()
    {
        // Puts the time back to nine o'clock of kHoy before each test, since one of them moves the
        // clock to the next day.
        Clock::setFixed(QDateTime(kHoy, QTime(9, 0)));
        AppControl::reset();
    }
    void cleanup()
    {
        for (const QString& c : m_registradas)
            ventanas::quitar(c);
        m_registradas.clear();
        // The installation is shared by the tests, and the daily figures test expects to find the
        // statistics switched off.
        m_inst->setSetting("Equipo", "estadisticas", "N");
        Clock::clearFixed();
    }

    // ---- control panel

    void controlPanelOnlyForAdministratorsAndCashiers_data()
    {
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<bool>("shown");
        QTest::newRow("administrator") << "AM" << true;
        QTest::newRow("cashier") << "CA" << true;
        QTest::newRow("teacher") << "MA" << false;
        QTest::newRow("student") << "AL" << false;
        QTest::newRow("nobody logged") << "" << false;
    }
    void controlPanelOnlyForAdministratorsAndCashiers()
    {
        QFETCH(QString, acceso);
        QFETCH(bool, shown);
        TFRM000 w;
        w.Login.Acceso = acceso;
        auto panel = std::make_unique<TFRMControlPanel>(&w, &w.Login);
        // Points the global at the panel of this test, which is neither made by start-up nor kept
        // afterwards.
        FRMControlPanel = panel.get();
        // A starting page other than the first serves both outcomes: a permitted user must find
        // the panel moved to TabSheet1, and a refused one must leave it on TabSheet3, which shows
        // that the command stopped before touching it.
        panel->PageControl1->setCurrentWidget(panel->TabSheet3);
        QWidget* page = nullptr;
        Modal::Script dialogs([&](QDialog* d) {
            // Read while the dialog is up, so this is the page the user would see on opening.
            page = static_cast<TFRMControlPanel*>(d)->PageControl1->currentWidget();
            return int(QDialog::Rejected);
        });
        Messages::Script boxes;
        w.item("A3")->setEnabled(true);
        w.item("A3")->trigger();
        QCOMPARE(dialogs.count(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(dialogs.classNames(), QStringList{"TFRMControlPanel"});
            QCOMPARE(page, panel->TabSheet1);
            QCOMPARE(panel->PageControl1->tabText(panel->PageControl1->indexOf(page)), QString("General"));
        } else {
            QCOMPARE(panel->PageControl1->currentWidget(), panel->TabSheet3);
        }
        QCOMPARE(boxes.count(), 0);
        // Cleared before the unique_ptr destroys the panel it points to.
        FRMControlPanel = nullptr;
    }

    // ---- the day's cash figures

    void dailyRefreshShowsTheBoxFiguresOfToday()
    {
        TFRM000 w;
        w.Login.Caja = 7;
        Messages::Script boxes;
        // The seven labels as text, in the order of HoyValores, so that one comparison checks the
        // figures and their places together.
        auto hoy = [&w] {
            QStringList t;
            for (QLabel* l : w.HoyValores)
                t << l->text();
            return t;
        };
        // What the labels show when nothing was read and also when the day has no notes: counts as
        // a bare 0, amounts with sign and two decimals.
        const QStringList vacio{"0", "0", "$0.00", "$0.00", "$0.00", "0", "$0.00"};

        // Off in the settings: nothing is read.
        QVERIFY(!w.ActualizarHoy());
        QCOMPARE(hoy(), vacio);

        m_inst->setSetting("Equipo", "estadisticas", "S");
        QVERIFY(w.ActualizarHoy());
        // Recibos, Cancelados, Pesos, Dolares, Tarjeta, Vouchers, Prestación.
        QCOMPARE(hoy(), (QStringList{"2", "1", "$150.50", "$5.00", "$120.25", "1", "$30.00"}));
        // The dataset keeps the parameters of its last run, which shows that the box came from the
        // login and the date from the fixed clock.
        QCOMPARE(DMOdonto->est_caja->paramByName("P_CAJA").value().toInt(), 7);
        QCOMPARE(DMOdonto->est_caja->paramByName("P_FECHA").value().toDate(), kHoy);

        // Another day and another box: the same procedure, the day's own figures.
        Clock::setFixed(QDateTime(kHoy.addDays(1), QTime(9, 0)));
        // Goes through the button this time. The only notes are of kHoy and the day before, so the
        // following day gives zeros and the old figures must disappear.
        w.BtnActualizarHoy->click();
        QCOMPARE(hoy(), vacio);
        Clock::setFixed(QDateTime(kHoy, QTime(9, 0)));
        w.Login.Caja = 8;
        QVERIFY(w.ActualizarHoy());
        QCOMPARE(hoy(), (QStringList{"1", "0", "$999.00", "$9.00", "$9.00", "1", "$9.00"}));
        QCOMPARE(boxes.count(), 0);
    }

    void dailyRefreshFollowsTheLivePanelSwitch()
    {
        TFRM000 w;
        w.Login.Caja = 7;
        w.Login.Acceso = "CA";
        auto panel = std::make_unique<TFRMControlPanel>(&w, &w.Login);
        // The stored setting stays at "N" throughout this test, and the panel is never shown or
        // applied. Only the state of this check box changes between the two refreshes.
        panel->CheckBox20->setChecked(false);
        QVERIFY(!w.ActualizarHoy());
        QCOMPARE(w.HoyValores.first()->text(), QString("0"));
        // Ticked, not yet applied: the live value counts.
        panel->CheckBox20->setChecked(true);
        QVERIFY(w.ActualizarHoy());
        // Two receipts, because the first figure includes the cancelled note of box 7.
        QCOMPARE(w.HoyValores.first()->text(), QString("2"));
    }

    // ---- preview and printer set-up

    void previewOfThePriceListNeedsPricesOfTheCampus_data()
    {
        QTest::addColumn<QString>("campus");
        QTest::addColumn<int>("previews");
        QTest::newRow("campus with prices") << "LRV" << 1;
        QTest::newRow("campus without prices") << "MTY" << 0;
    }
    void previewOfThePriceListNeedsPricesOfTheCampus()
    {
        QFETCH(QString, campus);
        QFETCH(int, previews);
        ConReporte* precios = nullptr;
        // Must come before the trigger of B9, which creates the window through this factory.
        registrarConReporte("TFRM107", precios);
        TFRM000 w;
        w.Login.Cd = campus;
        w.item("B9")->setEnabled(true);
        w.item("B9")->trigger();
        QVERIFY(FRM107);
        // Starts listening only after the window is open, so the count below speaks of the preview
        // command alone.
        Messages::Script boxes;
        w.item("A1")->trigger();
        QCOMPARE(precios->previews, previews);
        QCOMPARE(DMOdonto->Listaprecios->params().first()->value().toString(), campus);
        // Active for both campuses. For MTY the list was therefore read and found empty, and the
        // preview was dropped without a message.
        QVERIFY(DMOdonto->Listaprecios->active());
        QCOMPARE(boxes.count(), 0);
    }

    void previewReopensTheReportDataOfTheCampus_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("dataset");
        QTest::newRow("sales areas per centre") << "TFRM102"
                                                << "ServxCtroR";
        QTest::newRow("service rules") << "TFRM104"
                                       << "ClasifServiciosR";
        QTest::newRow("clinics per sales area") << "TFRM101"
                                                << "AreaAtencionR";
    }
    void previewReopensTheReportDataOfTheCampus()
    {
        QFETCH(QString, clase);
        QFETCH(QString, dataset);
        ConReporte* ventana = nullptr;
        registrarConReporte(clase, ventana);
        TFRM000 w;
        w.Login.Cd = "LRV";
        QVERIFY(w.AbrirVentana(clase, clase));
        // Found by object name, so the names in the data table must match those of the datasets
        // exactly.
        Dataset* ds = DMOdonto->findChild<Dataset*>(dataset);
        QVERIFY(ds);
        // Closed first, so that finding it active afterwards shows that the command opened it.
        ds->close();
        w.item("A1")->trigger();
        QCOMPARE(ventana->previews, 1);
        QVERIFY(ds->active());
        QVERIFY(!ds->isEmpty());
        QCOMPARE(ds->params().first()->value().toString(), QString("LRV"));
        // The dataset is still open with the rows of LRV. Changing the campus and previewing again
        // must read it anew, which the empty result proves.
        w.Login.Cd = "MTY";
        w.item("A1")->trigger();
        QCOMPARE(ventana->previews, 2); // only the price list stops on an empty campus
        QVERIFY(ds->isEmpty());
    }

    void reportDataThatCannotBeReadShowsTheErrorAndNoPreview()
    {
        ConReporte* ventana = nullptr;
        registrarConReporte("TFRM102", ventana);
        TFRM000 w;
        w.Login.Cd = "LRV";
        QVERIFY(w.AbrirVentana("TFRM102", "Centros Atención / Area Ventas"));
        Dataset* ds = DMOdonto->ServxCtroR;
        // The dataset belongs to modules shared by the tests. Its statement is saved here and put
        // back right after the trigger, before a check can leave the function.
        const QString sql = ds->sql();
        ds->close();
        // Keeps a campus parameter like the real statement, so the value can still be assigned and
        // it is the missing table that makes the reading fail.
        ds->setSql(QStringLiteral("select * from no_hay_tal_tabla where ciudad=:cd"));
        Messages::Script boxes;
        w.item("A1")->trigger();
        ds->setSql(sql);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(ventana->previews, 0);
    }

    // Unlike the previews above, no campus is set in the login here. What decides is the rows the
    // dataset holds when the command runs, so the test loads them itself.
    void previewOfTheLaboratoriesNeedsLaboratories()
    {
        ConReporte* labs = nullptr;
        registrarConReporte("TFRM106", labs);
        TFRM000 w;
        QVERIFY(w.AbrirVentana("TFRM106", "Laboratorios Externos"));
        Dataset* lab = DMOdonto->LabExterno;
        // Closed before the parameter changes and opened after it, since the rows are those of the
        // moment of opening.
        lab->close();
        lab->paramByName("campus").setValue(QStringLiteral("MTY"));
        lab->open();
        w.item("A1")->trigger();
        QCOMPARE(labs->previews, 0);
        lab->close();
        lab->paramByName("campus").setValue(QStringLiteral("LRV"));
        lab->open();
        w.item("A1")->trigger();
        QCOMPARE(labs->previews, 1);
    }

    void printerSetupTakesTheCashCutOrElseTheFileLoans()
    {
        ConReporte* corte = nullptr;
        registrarConReporte("TFRM405", corte);
        ConReporte* centros = nullptr;
        registrarConReporte("TFRM100", centros);
        TFRM000 w;
        // Owned by the main window through its parent, so the test does not delete it.
        auto* prestamos = new Prestamos(&w);

        // Another window open: the file loans' report.
        QVERIFY(w.AbrirVentana("TFRM100", "Centros de atención"));
        w.item("A2")->trigger();
        QCOMPARE(prestamos->setups, 1);
        // This window has a report and a printer set-up of its own and is still passed over: of
        // the two work windows here, only the cash cut is asked.
        QCOMPARE(centros->setups, 0);

        QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        w.item("A2")->trigger();
        QCOMPARE(corte->setups, 1);
        QCOMPARE(prestamos->setups, 1);

        // No window at all: still the file loans' report.
        QVERIFY(w.CerrarVentana());
        // Closing the cash cut gives the set-up back to the loans dialog, whose count goes from 1
        // to 2.
        w.item("A2")->trigger();
        QCOMPARE(prestamos->setups, 2);
    }

    void theChosenPrinterIsKeptForTheCashCutReports_data()
    {
        QTest::addColumn<bool>("conCorte");
        QTest::newRow("through the file loans' report") << false;
        QTest::newRow("through the cash cut's report") << true;
    }
    void theChosenPrinterIsKeptForTheCashCutReports()
    {
        QFETCH(bool, conCorte);
        ConReporte* corte = nullptr;
        registrarConReporte("TFRM405", corte);
        TFRM000 w;
        auto* prestamos = new Prestamos(&w);
        if (conCorte)
            QVERIFY(w.AbrirVentana("TFRM405", "Corte de Caja"));
        // The common base lets the rest of the test treat either report alike. The cast is needed
        // because the two classes have no other common type, and `corte` is dereferenced only when
        // its window was opened.
        Impresora& informe = conCorte ? static_cast<Impresora&>(*corte) : *prestamos;

        // The system's default printer is index -1.
        w.Login.Printer = 5;
        w.item("A2")->trigger();
        QCOMPARE(informe.setups, 1);
        QCOMPARE(w.Login.Printer, -1);
        // An installed printer is its place among the system's printers.
        const QStringList instaladas = QPrinterInfo::availablePrinterNames();
        // A machine without printers skips this part. With three installed, the last name must
        // give index 2.
        if (!instaladas.isEmpty()) {
            informe.eleccion = instaladas.last();
            w.item("A2")->trigger();
            QCOMPARE(w.Login.Printer, qint32(instaladas.size() - 1));
        }
        // Leaving the set-up without choosing keeps the printer there was.
        w.Login.Printer = 5;
        // The settings may still hold the printer chosen above. Keeping 5 therefore depends on the
        // main window respecting the refusal, not on the settings being empty.
        informe.acepta = false;
        w.item("A2")->trigger();
        QCOMPARE(w.Login.Printer, 5);
    }
};

KADMO_TEST_MAIN(TestComandosDatos)
#include "test_comandos_datos.moc"
