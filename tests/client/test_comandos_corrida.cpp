/*
 * Triggers the client's commands on the objects that the real start-up creates and checks which
 * window or dialog answers. One start-up serves the whole run, so the main window, its Login and
 * the whole-run dialogs are shared, and a test sets the login fields and enables the items it
 * relies on. Scripts for message boxes and modal dialogs stay in force for their scope: a modal
 * command comes back with the scripted answer, and what was shown is examined afterwards. After
 * each test the work window is closed, so the next one starts with none.
 */
#include "client/admisiones/tfrm407.h"
#include "client/admisiones/tfrm503.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/admisiones/tfrm301_2.h"
#include "client/admisiones/tfrm403.h"
#include "client/app/arranque.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm406.h"
#include "client/caja/tfrm801.h"
#include "client/install/installation.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/tfrmcontrolusuarios.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

using namespace kadmo;
using kadmo::test::TestInstallation;

// The commands in the client as start-up makes it, with its whole-run objects and the
// windows its subsystems registered.
class TestComandosCorrida : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_inst;

    // Counts the subwindows that are not hidden themselves. isHidden() looks at the subwindow's
    // own state, so the count holds even when the main window is not on screen.
    static int abiertas()
    {
        int n = 0;
        for (QMdiSubWindow* s : FRM000->MDIArea->subWindowList())
            n += s->isHidden() ? 0 : 1;
        return n;
    }

private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        // In place before start-up runs, so that a box raised during it is recorded and makes the
        // count below fail.
        Messages::Script boxes;
        Arranque::crear();
        QVERIFY(!AppControl::terminated());
        QCOMPARE(boxes.count(), 0);
        // The tests use these globals without checking them again. A failure here keeps Qt Test
        // from running them.
        QVERIFY(FRM000 && FRMAcceso && FRMControlPanel);
    }
    void cleanupTestCase()
    {
        // The start-up's objects go first, while the installation they were made in still exists.
        Arranque::destruir();
        AppControl::reset();
        m_inst.reset();
    }
    void cleanup()
    {
        FRM000->CerrarVentana();
        // An object released with deleteLater() dies only when its event is delivered. Delivering
        // those events here keeps a closed window of one test from being found by the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void reLoginClosesTheWorkWindowAndShowsTheLoginDialogEmpty()
    {
        // Enabled by hand, so that the trigger does not depend on the state in which start-up or
        // an earlier test left the item.
        FRM000->item("E1")->setEnabled(true);
        FRM000->item("E1")->trigger();
        QCOMPARE(abiertas(), 1);
        // Text left over from an earlier login. Without it the two isEmpty() checks would pass
        // even if the command cleared nothing.
        FRMAcceso->Edit1->setText("cajero");
        FRMAcceso->Edit2->setText("secreto");

        bool rememberHidden = false;
        QString exitCaption, user, password;
        // No count can be -1, so the comparison with 0 also proves that the handler ran.
        int openWhileShown = -1;
        // Runs while the dialog is up and only notes what it sees. The checks wait until after the
        // trigger because a failing QCOMPARE does a plain return, which does not fit a lambda that
        // returns an int.
        Modal::Script dialogs([&](QDialog*) {
            rememberHidden = FRMAcceso->CheckBox1->isHidden();
            exitCaption = FRMAcceso->BitBtn3->text();
            user = FRMAcceso->Edit1->text();
            password = FRMAcceso->Edit2->text();
            openWhileShown = abiertas();
            return int(QDialog::Rejected);
        });
        Messages::Script boxes;
        FRM000->toolButton("Usuario")->trigger();
        QCOMPARE(dialogs.classNames(), QStringList{"TFRMAcceso"});
        // The work window was already gone when the dialog appeared, not closed after it.
        QCOMPARE(openWhileShown, 0);
        QVERIFY(rememberHidden);
        QCOMPARE(exitCaption, QString("Salir de la Ventana"));
        QVERIFY(user.isEmpty());
        QVERIFY(password.isEmpty());
        QCOMPARE(boxes.count(), 0);
    }

    void theUsersWindowOpensAndPreviewsItsList()
    {
        FRM000->Login.Cd = "LRV";
        FRM000->item("I1")->setEnabled(true);
        Messages::Script boxes;
        FRM000->item("I1")->trigger();
        QVERIFY(FRMControlUsuarios);
        // The window registry and the global must give the same object. The cast makes both sides
        // one type, as QCOMPARE asks.
        QCOMPARE(ventanas::abierta("TFRMControlUsuarios"), static_cast<QWidget*>(FRMControlUsuarios));
        QCOMPARE(abiertas(), 1);

        // While this is in scope the report's output is recorded, so the preview can be counted
        // and its kind read.
        RecordingSink capture(RecordingSink::CaptureOutputs);
        FRM000->item("A1")->trigger();
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.last().output, RecordingSink::Output::Preview);

        // The next command closes it: the cash cut opens in its place.
        FRM000->item("E6")->setEnabled(true);
        FRM000->item("E6")->trigger();
        // The global is null again as soon as the other command has run, before cleanup() does
        // anything.
        QVERIFY(!FRMControlUsuarios);
        QVERIFY(ventanas::abierta("TFRM405"));
        QCOMPARE(abiertas(), 1);
        QCOMPARE(boxes.count(), 0);
    }

    void theControlPanelOpensOnItsGeneralPage()
    {
        FRM000->Login.Acceso = "CA";
        FRM000->item("A3")->setEnabled(true);
        // Leaves the panel on its last page, so that finding TabSheet1 afterwards shows that the
        // command chose the page.
        FRMControlPanel->PageControl1->setCurrentIndex(FRMControlPanel->PageControl1->count() - 1);
        Modal::Script dialogs([](QDialog*) { return int(QDialog::Rejected); });
        FRM000->item("A3")->trigger();
        QCOMPARE(dialogs.classNames(), QStringList{"TFRMControlPanel"});
        QCOMPARE(FRMControlPanel->PageControl1->currentWidget(), FRMControlPanel->TabSheet1);
        FRM000->Login.Acceso = "MA";
        FRM000->item("A3")->trigger();
        // The count is still 1: with "MA" the same enabled item shows no second dialog.
        QCOMPARE(dialogs.count(), 1);
    }

    // The file loans are start-up's own dialog, shown afresh by their command; the file labels
    // a work window of the main window.
    void fileLoansAndLabels()
    {
        QVERIFY(FRM503);
        QCOMPARE(FRM503->parent(), static_cast<QObject*>(FRM000));
        // The flag and its copy both start true, so the copy can be false only if the command
        // cleared the flag before showing the dialog and the handler then read it.
        FRM503->Ban = true;
        FRM000->item("F2")->setEnabled(true);
        Messages::Script boxes;
        bool banAlMostrar = true;
        Modal::Script dialogs([&](QDialog*) {
            banAlMostrar = FRM503->Ban;
            return int(QDialog::Rejected);
        });
        FRM000->item("F2")->trigger();
        QCOMPARE(dialogs.classNames(), QStringList{"TFRM503"});
        QVERIFY(!banAlMostrar);

        FRM000->item("E8")->setEnabled(true);
        FRM000->item("E8")->trigger();
        QVERIFY(qobject_cast<TFRM407*>(FRM407));
        QCOMPARE(FRM407->windowTitle(), QStringLiteral("Generación de Etiquetas"));
        QCOMPARE(abiertas(), 1);
        // The script has been listening since before F2, so this exact list also proves that the
        // loans dialog raised no message and the labels window a single one.
        QCOMPARE(boxes.texts(), QStringList{TFRM407::SinFecha});
    }

    // Start-up made the incomplete-receipts dialog in its place; its command shows it modally.
    void theIncompleteReceiptsDialogShowsItself()
    {
        QVERIFY(FRM801);
        QCOMPARE(FRM801->parent(), static_cast<QObject*>(FRM000));
        FRM000->item("J2a")->setEnabled(true);
        Messages::Script boxes;
        Modal::Script dialogs([](QDialog*) { return int(QDialog::Rejected); });
        // Returns once the scripted rejection has closed the dialog, so its class name can be read
        // right after.
        FRM000->item("J2a")->trigger();
        QCOMPARE(dialogs.classNames(), QStringList{"TFRM801"});
    }

    // Start-up made the students list and the quick registration in their places; their
    // commands show them, the list in its maintenance mode.
    void theStudentsListAndTheQuickRegistrationShowThemselves()
    {
        FRM000->Login.Cd = "LRV";
        FRM000->Login.Cent = "CA";
        // Looked up by object name among the main window's direct children, then compared with the
        // globals: both routes must lead to the object start-up made.
        auto* alumnos = qobject_cast<TFRM301_2*>(FRM000->findChild<QWidget*>("FRM301_2", Qt::FindDirectChildrenOnly));
        auto* registro = qobject_cast<TFRM403*>(FRM000->findChild<QWidget*>("FRM403", Qt::FindDirectChildrenOnly));
        QVERIFY(alumnos && alumnos == FRM301_2);
        QVERIFY(registro && registro == FRM403);
        Messages::Script boxes;
        FRM000->item("D2")->setEnabled(true);
        FRM000->item("D2")->trigger();
        QVERIFY(alumnos->isVisible());
        QVERIFY(!alumnos->modoAsignar());
        QVERIFY(alumnos->PanelBusqueda->isHidden());
        FRM000->item("E3")->setEnabled(true);
        FRM000->item("E3")->trigger();
        QVERIFY(registro->isVisible());
        // Opening the registration is not enough to enable this button.
        QVERIFY(!registro->BitBtn1->isEnabled());
        QCOMPARE(boxes.count(), 0);
        // The test closes both itself, so that neither stays visible on the shared main window.
        alumnos->close();
        registro->close();
    }

    // "Registrar Abono a Cuenta" and its button open the payment on account window, the
    // other work windows closed, with the box's next note read; "Registro de Pagos" still
    // opens the payment window with the service left to the cashier.
    void thePaymentOnAccountOpensItsOwnWindow()
    {
        FRM000->Login.Cent = "CA";
        FRM000->Login.Acceso = "CA";
        FRM000->Login.Caja = 1; // the demo's cash box
        FRM000->item("E6")->setEnabled(true);
        FRM000->item("E7")->setEnabled(true);
        FRM000->item("E1")->setEnabled(true);
        // The cash cut is opened first so that the first pass below has another work window to
        // close.
        FRM000->item("E6")->trigger();
        Messages::Script boxes;
        // The menu item, then the tool button. The second pass begins with the payment on account
        // already open and must still end with exactly one window.
        for (QAction* comando : {FRM000->item("E7"), FRM000->toolButton("Abono")}) {
            comando->trigger();
            // Read again after each trigger, since the second command may have put a new window in
            // the global.
            auto* abono = qobject_cast<TFRM406*>(FRM406);
            QVERIFY(abono);
            QCOMPARE(abono->windowTitle(), QString("Abono a Cuenta"));
            QVERIFY(!ventanas::abierta("TFRM405"));
            QVERIFY(!ventanas::abierta("TFRM401"));
            QCOMPARE(abiertas(), 1);
            // toInt() gives 0 for empty or non-numeric text, so this also proves that a number was
            // read. On failure the boxes shown are printed as the reason.
            QVERIFY2(abono->Edit1->text().toInt() > 0, qPrintable(boxes.texts().join(" | ")));
            QVERIFY(abono->BitBtn1->isEnabled());
        }
        FRM000->item("E1")->trigger();
        QVERIFY(!ventanas::abierta("TFRM406"));
        // Qt's index for a combo box with nothing selected.
        QCOMPARE(qobject_cast<TFRM401*>(FRM401)->ComboBox1->currentIndex(), -1);
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts().join(" | ")));
    }

    // With no cash cut open the printer set-up is that of the file loans' report; declining
    // it changes nothing.
    void printerSetUpWithoutACashCutIsTheFileLoans()
    {
        Messages::Script boxes;
        // Noted beforehand because the Login is shared with the other tests and its printer cannot
        // be assumed.
        const qint32 antes = FRM000->Login.Printer;
        Modal::Script dialogs([](QDialog*) { return int(QDialog::Rejected); });
        FRM000->item("A2")->trigger();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.titles(), QStringList{"Configurar impresora"});
        QCOMPARE(FRM000->Login.Printer, antes);
    }
};

KADMO_TEST_MAIN(TestComandosCorrida)
#include "test_comandos_corrida.moc"
