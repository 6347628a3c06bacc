/*
 * Checks that the main window's commands A1 and A2 reach the report of the open work window. Each
 * test builds a TFRM000, puts a WorkWindow in its MDI area, triggers a command, and then reads the
 * counters on that window together with what the sink or the scripts recorded. A1 leads to
 * previewReport and A2 to printerSetup, and a ReportError thrown by the preview must end as a
 * message box. Paths, clock and AppControl are global, so they are set up and undone around each
 * test.
 */
#include "testmain.h"

#include "client/shell/tfrm000.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

using namespace kadmo;

namespace {

// A work window with a report, as the catalogs and the cash cut have.
class WorkWindow : public QWidget, public ReportProvider {
public:
    WorkWindow() : report(QStringLiteral("Centros de Atención"))
    {
        report.addBand(ReportBandType::Title, 20)->addLabel("T", "Centros de Atención", QRectF(0, 0, 200, 14));
    }
    void previewReport() override
    {
        // Counted before the possible throw, so a failed preview still shows that the command
        // arrived.
        ++previews;
        if (!failure.isEmpty())
            throw ReportError(failure);
        report.preview();
    }
    bool printerSetup() override
    {
        ++setups;
        return report.printerSetup(this);
    }
    Report report;
    int previews = 0;
    int setups = 0;
    QString failure;
};

} // namespace

class TestReportShell : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_root;

    static void enableReportCommands(TFRM000& w)
    {
        // The login enables them; here the window has no login.
        w.item("A1")->setEnabled(true);
        w.item("A2")->setEnabled(true);
    }

private slots:
    void init()
    {
        // A fresh root for each test, with its Ini folder made before Paths points there, keeps
        // settings from passing between tests.
        m_root = std::make_unique<QTemporaryDir>();
        QDir(m_root->path()).mkpath("Ini");
        Paths::setRoot(m_root->path());
        Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        AppControl::reset();
    }
    void cleanup()
    {
        AppControl::reset();
        Clock::clearFixed();
        Paths::setRoot(QString());
        // The folder is deleted last, once Paths no longer refers to it.
        m_root.reset();
    }

    void previewShowsTheOpenWindowsReport()
    {
        TFRM000 w;
        enableReportCommands(w);
        auto* work = new WorkWindow;
        // The MDI area takes ownership of the widget, so work is valid only while w lives and must
        // not be deleted here.
        w.MDIArea->addSubWindow(work)->show();
        RecordingSink capture(RecordingSink::CaptureOutputs);
        Messages::Script boxes;
        w.item("A1")->trigger();
        QCOMPARE(work->previews, 1);
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.last().output, RecordingSink::Output::Preview);
        QCOMPARE(capture.last().title, QStringLiteral("Centros de Atención"));
        QCOMPARE(boxes.count(), 0);
    }

    void printerSetupUsesTheOpenWindowsReport()
    {
        TFRM000 w;
        enableReportCommands(w);
        auto* work = new WorkWindow;
        w.MDIArea->addSubWindow(work)->show();
        const QString file = m_root->filePath("corte.pdf");
        Modal::Script script([&](QDialog* d) {
            qobject_cast<QPrintDialog*>(d)->printer()->setOutputFileName(file);
            return int(QDialog::Accepted);
        });
        w.item("A2")->trigger();
        QCOMPARE(work->setups, 1);
        QCOMPARE(script.classNames(), QStringList{"QPrintDialog"});
        // The file chosen in the dialog must end up in the work window's own report.
        QCOMPARE(work->report.printerSettings().outputFileName, file);
    }

    void aFailingReportIsShownNotSwallowed()
    {
        TFRM000 w;
        enableReportCommands(w);
        auto* work = new WorkWindow;
        work->failure = QStringLiteral("No se pudo iniciar la impresión en la impresora \"Caja\".");
        w.MDIArea->addSubWindow(work)->show();
        Messages::Script boxes;
        w.item("A1")->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text, QString("No se pudo mostrar la presentación preliminar del reporte."));
        // The box keeps a general text for the user, and the report's own message goes in the
        // details unchanged.
        QCOMPARE(boxes.last().details, work->failure);
    }

    void windowsWithoutReportAndNoWindowDoNothing()
    {
        TFRM000 w;
        enableReportCommands(w);
        Messages::Script boxes;
        Modal::Script dialogs([](QDialog*) { return int(QDialog::Rejected); });
        RecordingSink capture(RecordingSink::CaptureOutputs);
        // Triggered first with no window open, then with a plain QWidget that is not a
        // ReportProvider; neither case may open a dialog, show a message or print.
        w.item("A1")->trigger();
        w.item("A2")->trigger();
        w.MDIArea->addSubWindow(new QWidget)->show();
        w.item("A1")->trigger();
        w.item("A2")->trigger();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(capture.count(), 0);
    }

    void aDisabledCommandDoesNothing()
    {
        TFRM000 w;
        w.item("A1")->setEnabled(false);
        auto* work = new WorkWindow;
        w.MDIArea->addSubWindow(work)->show();
        // Triggering a disabled QAction emits nothing, so the window is never asked.
        w.item("A1")->trigger();
        QCOMPARE(work->previews, 0);
    }
};

KADMO_TEST_MAIN(TestReportShell)
#include "test_report_shell.moc"
