/*
 * Takes a laid-out report document to a printer, a PDF, Qt's preview dialog or a recording.
 * Report::print() and preview() lay the report out with prepare() and pass it to printDocument and
 * previewDocument, which drop an empty document, hand it to the innermost capture if there is one,
 * and otherwise build a real printer or dialog. Real output comes together in paintReportDocument,
 * which draws on a painter its caller has already begun. The shared state is the pointer behind
 * currentCapture(), changed only by capturing RecordingSinks. Report::output and exportPdf do not
 * consult it, so they reach their sink even during a capture.
 */
#include "platform/report/reportoutput.h"

#include "platform/report/reporterror.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace kadmo {

namespace {

// Returns a reference to the one static pointer, so that the RecordingSink constructor and
// destructor can assign through it. It is null while nothing captures. Access is not locked, so
// captures and the outputs they take belong on one thread.
RecordingSink*& currentCapture()
{
    static RecordingSink* capture = nullptr;
    return capture;
}

// Keeps only the document's paper and orientation. In FullPageMode the paintable area is the whole
// sheet, so coordinates start at the corner of the paper and not at a margin.
QPageLayout fullPage(const ReportDocument& document)
{
    QPageLayout layout(document.pageLayout.pageSize(), document.pageLayout.orientation(), QMarginsF());
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// Builds the phrase that completes the Spanish error messages. A PDF target is named by its file
// without the folder, so "/tmp/ventas.pdf" gives: el archivo "ventas.pdf".
QString printerLabel(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("el archivo \"%1\"").arg(QFileInfo(printer.outputFileName()).fileName());
    if (printer.printerName().isEmpty())
        return QStringLiteral("la impresora predeterminada");
    return QStringLiteral("la impresora \"%1\"").arg(printer.printerName());
}

// Points the printer at the chosen printer or file. Strict: a printer that is not installed,
// or no printer at all, is an error; lenient (for the preview and the printer dialog): the
// default printer stands in.
void applySettings(QPrinter& printer, const ReportPrinterSettings& settings, const QString& title, bool strict)
{
    printer.setDocName(title);
    if (!settings.outputFileName.isEmpty()) {
        // An output file wins over any printer name. The format is set explicitly because Qt
        // deduces PDF only from a ".pdf" suffix, and the file may be named otherwise.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(settings.outputFileName);
    } else {
        const QStringList installed = QPrinterInfo::availablePrinterNames();
        // With no name in the settings the QPrinter stays on the default it was constructed with;
        // strict mode then only asks that some printer be installed.
        if (!settings.printerName.isEmpty()) {
            if (installed.contains(settings.printerName)) {
                printer.setOutputFormat(QPrinter::NativeFormat);
                printer.setPrinterName(settings.printerName);
            } else if (strict) {
                throw ReportError(QStringLiteral("La impresora \"%1\" no está instalada en este equipo; elija otra en "
                                                 "Config. Impresora.")
                                      .arg(settings.printerName));
            }
        } else if (strict && installed.isEmpty()) {
            throw ReportError(QStringLiteral("No hay ninguna impresora instalada en este equipo."));
        }
    }
    // A count of 0 or less becomes one copy.
    printer.setCopyCount(std::max(1, settings.copies));
}

void paintOnPrinter(QPrinter& printer, const ReportDocument& document)
{
    // Tested before painting starts, so that an unavailable printer gets its own message and not
    // the general one for a failed begin().
    if (!printer.isValid())
        throw ReportError(QStringLiteral("No se puede imprimir en %1: no está disponible.").arg(printerLabel(printer)));
    printer.setFullPage(true);
    // A printer may refuse the layout as a whole; paper and orientation are then set one by one,
    // so that whichever it accepts still applies. This has to precede begin(), which opens the
    // first page with the layout in force.
    if (!printer.setPageLayout(fullPage(document))) {
        printer.setPageSize(document.pageLayout.pageSize());
        printer.setPageOrientation(document.pageLayout.orientation());
    }
    // A printer that makes its own copies gets the document once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("No se pudo iniciar la impresión en %1.").arg(printerLabel(printer)));
    try {
        paintReportDocument(painter, document, copies);
    } catch (...) {
        painter.end();
        throw;
    }
    // end() is called explicitly because its result counts: the job is closed there. The printer's
    // state is read as well, since a job can be in Error or Aborted without end() returning false.
    if (!painter.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        throw ReportError(QStringLiteral("La impresión en %1 no se completó.").arg(printerLabel(printer)));
}

// Qt's preview widget takes the focus when its dialog opens but leaves every key to no one:
// only the wheel moved the pages. The reading keys move its view's scroll bars instead, from
// the widget or from the view itself (where a click leaves the focus).
class TeclasDeLectura : public QObject {
public:
    // The preview is the QObject parent and deletes this filter, so whoever creates it keeps no
    // pointer. The viewport is watched besides the scroll area because it is a widget of its own
    // that receives its own events.
    TeclasDeLectura(QPrintPreviewWidget* preview, QAbstractScrollArea* vista)
        : QObject(preview), m_preview(preview), m_vista(vista)
    {
        preview->installEventFilter(this);
        vista->installEventFilter(this);
        vista->viewport()->installEventFilter(this);
    }

protected:
    // Returning true consumes the key, so the view does not scroll a second time; returning false
    // lets the event continue to its usual handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress
            || (watched != m_preview && watched != m_vista && watched != m_vista->viewport()))
            return false;
        const auto* tecla = static_cast<QKeyEvent*>(event);
        // Ctrl and the keypad flag are tolerated: Ctrl+Home acts as Home, and keypad arrows, which
        // carry KeypadModifier, still scroll. Shift+PageDown or Alt+Left is left to others.
        if (tecla->modifiers() & ~Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier))
            return false;
        QScrollBar* vertical = m_vista->verticalScrollBar();
        QScrollBar* horizontal = m_vista->horizontalScrollBar();
        switch (tecla->key()) {
        case Qt::Key_PageDown:
            // triggerAction uses the bar's own step and stays within its range, so at the end of
            // the document the key moves nothing but is still consumed.
            vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_PageUp:
            vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_Down:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Up:
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Right:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Left:
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Home:
            vertical->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            vertical->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default:
            return false;
        }
    }

private:
    QPrintPreviewWidget* m_preview;
    QAbstractScrollArea* m_vista;
};

} // namespace

// Repeats the whole document for each copy, so copies come out collated: 2 copies of 3 pages paint
// 1 2 3 1 2 3 and call newPage() 5 times. A count of 0 or less paints nothing.
void paintReportDocument(QPainter& painter, const ReportDocument& document, int copies)
{
    // Null when the painter's device is not paged. Such a device can still take a single page,
    // because newPage() is needed only from the second one on; that second page throws.
    auto* device = dynamic_cast<QPagedPaintDevice*>(painter.device());
    bool first = true;
    for (int c = 0; c < copies; ++c) {
        for (const ReportPage& page : document.pages) {
            // begin() has already opened the first page, so asking for one here would put a blank
            // sheet in front. The flag lives outside both loops, so each later copy also starts on
            // a new page.
            if (!first && (!device || !device->newPage()))
                throw ReportError(QStringLiteral("El dispositivo de impresión no aceptó una página nueva."));
            first = false;
            paintReportPage(painter, page);
        }
    }
}

// ---------------------------------------------------------------- PdfSink

PdfSink::PdfSink(const QString& fileName) : m_fileName(fileName) {}

// Only the pointer is kept, so the device must stay open until output() has returned.
PdfSink::PdfSink(QIODevice* device) : m_device(device) {}

void PdfSink::output(const ReportDocument& document)
{
    // A device, when there is one, decides the target; otherwise the file name does. The file is
    // opened here and not in the constructor, so a sink that is never used touches no file.
    std::unique_ptr<QPdfWriter> writer
        = m_device ? std::make_unique<QPdfWriter>(m_device) : std::make_unique<QPdfWriter>(m_fileName);
    writer->setTitle(document.title);
    writer->setCreator(QStringLiteral("KADMO"));
    writer->setPageLayout(fullPage(document));
    const QString where
        = m_device ? QStringLiteral("el documento PDF") : QStringLiteral("el archivo \"%1\"").arg(m_fileName);
    // Declared after the writer so that it is destroyed first; a painter must not outlive its
    // device.
    QPainter painter;
    if (!painter.begin(writer.get()))
        throw ReportError(QStringLiteral("No se pudo crear %1.").arg(where));
    try {
        paintReportDocument(painter, document);
    } catch (...) {
        painter.end();
        throw;
    }
    // The end of the PDF is written here, so a failure means an incomplete document. Leaving it to
    // the painter's destructor would lose the result.
    if (!painter.end())
        throw ReportError(QStringLiteral("No se pudo terminar de escribir %1.").arg(where));
}

// ---------------------------------------------------------------- PrinterSink

PrinterSink::PrinterSink(QPrinter* printer) : m_printer(printer) {}

// Printer name, format and copy count stay as the caller set them; paintOnPrinter changes only the
// page set-up.
void PrinterSink::output(const ReportDocument& document)
{
    if (!m_printer)
        throw ReportError(QStringLiteral("No se eligió impresora."));
    paintOnPrinter(*m_printer, document);
}

// ---------------------------------------------------------------- PreviewSink

PreviewSink::PreviewSink(const ReportPreviewOptions& options, const ReportPrinterSettings& printer, QWidget* parent)
    : m_options(options), m_printer(printer), m_parent(parent)
{}

void PreviewSink::output(const ReportDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    // Lenient, so that the preview also opens where the saved printer, or any printer, is missing.
    applySettings(printer, m_printer, document.title, false);
    printer.setFullPage(true);
    printer.setPageLayout(fullPage(document));

    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(document.title.isEmpty() ? QStringLiteral("Presentación preliminar") : document.title);
    // The dialog asks for the pages whenever it rebuilds the preview and again when the user
    // prints, so the handler must be able to paint the whole document repeatedly. Capturing the
    // document by reference works because the dialog is local: its connection ends before output()
    // returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter* target) {
        // Runs inside Qt's dialog, where nothing may be thrown; the user is told instead.
        try {
            QPainter painter;
            if (!painter.begin(target))
                throw ReportError(QStringLiteral("No se pudo iniciar la impresión en %1.").arg(printerLabel(*target)));
            try {
                paintReportDocument(painter, document);
            } catch (...) {
                painter.end();
                throw;
            }
            painter.end();
        } catch (const ReportError& e) {
            Messages::error(e.message());
        }
    });
    if (m_options.maximized) {
        // The whole screen also where no window manager maximises it.
        if (const QScreen* pantalla = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen())
            dialog.setGeometry(pantalla->availableGeometry());
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    }
    // When both options are set, actual size takes precedence over page width.
    if (m_options.actualSize) {
        // Through the dialog's own zoom box, so its fit buttons let go as well.
        bool set = false;
        for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
            const int index = box->findText(QStringLiteral("100%"));
            if (index >= 0) {
                box->setCurrentIndex(index);
                set = true;
                break;
            }
        }
        if (QPrintPreviewWidget* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            // Sets the factor directly when no box offered "100%", or when choosing it did not
            // leave the widget in custom zoom.
            if (!set || preview->zoomMode() != QPrintPreviewWidget::CustomZoom)
                preview->setZoomFactor(1.0);
        }
    } else if (m_options.pageWidth) {
        // Most of the screen, so that a good part of the page shows at a size that reads.
        if (!m_options.maximized) {
            const QScreen* pantalla = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
            if (pantalla) {
                const QRect area = pantalla->availableGeometry();
                // Wide enough for the page at its own size and for the whole tool bar (its
                // print button last), never less than two thirds of the screen.
                const int pagina
                    = qRound(document.pageLayout.fullRectPoints().width() * pantalla->logicalDotsPerInchX() / 72.0);
                // For A4 portrait, 595 points wide, at 96 dpi, pagina is 595 * 96 / 72 = 793
                // pixels, so the page asks for 893. On an area 1920 wide two thirds are 1280,
                // which wins unless the tool bar needs more.
                const int ancho = std::max({dialog.sizeHint().width() + 40, pagina + 100, area.width() * 2 / 3});
                // The cap of 95 % is applied last, so on a narrow screen it overrides the minimums
                // above. An area of 1920 x 1040 allows at most 1824 wide and gives a height of
                // 936.
                const QSize tamano(std::min(area.width() * 95 / 100, ancho), area.height() * 9 / 10);
                dialog.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, tamano, area));
            }
        }
        // Through the dialog's own "fit width" button, so that it shows pressed; the widget's
        // own call where the button cannot be told apart.
        bool pulsado = false;
        for (QAction* a : dialog.findChildren<QAction*>()) {
            // Matched by object name because the visible label changes with the language. If no
            // action bears this name, pulsado stays false and the fallback below sets the zoom.
            if (a->objectName() == QLatin1String("fitWidthAction")) {
                a->trigger();
                pulsado = true;
            }
        }
        if (QPrintPreviewWidget* preview = dialog.findChild<QPrintPreviewWidget*>())
            if (!pulsado || preview->zoomMode() != QPrintPreviewWidget::FitToWidth)
                preview->fitToWidth();
    }
    // Installed whichever zoom was chosen, and before the dialog runs. A preview with no scroll
    // area inside just goes without the reading keys.
    if (QPrintPreviewWidget* preview = dialog.findChild<QPrintPreviewWidget*>())
        if (auto* vista = preview->findChild<QAbstractScrollArea*>())
            new TeclasDeLectura(preview, vista);
    Modal::exec(&dialog);
}

// ---------------------------------------------------------------- RecordingSink

RecordingSink::RecordingSink(Mode mode) : m_mode(mode)
{
    // Remembers the capture it displaces. If A is capturing and B is created, B takes the output
    // with m_outer pointing to A, and A takes over again when B is destroyed. Passive sinks never
    // touch the pointer.
    if (m_mode == CaptureOutputs) {
        m_outer = currentCapture();
        currentCapture() = this;
    }
}

RecordingSink::~RecordingSink()
{
    // Captures are expected to end innermost first, as nested scopes do, so that m_outer still
    // points to a living sink when it is restored.
    if (m_mode == CaptureOutputs && currentCapture() == this)
        currentCapture() = m_outer;
}

RecordingSink* RecordingSink::capturing() { return currentCapture(); }

void RecordingSink::output(const ReportDocument& document) { record(Output::Direct, document, QString()); }

void RecordingSink::record(Output output, const ReportDocument& document, const QString& printerName)
{
    // Checked before appending, so an output that fails leaves no job behind. Each job holds the
    // document by value and can be read after the report is gone.
    if (!m_failure.isEmpty())
        throw ReportError(m_failure);
    m_jobs.append(Job{output, document.title, printerName, document});
}

// ---------------------------------------------------------------- Report outputs

void Report::output(ReportSink& sink)
{
    // Laid out once and tested here, so a sink never receives an empty document by this path.
    const ReportDocument document = prepare();
    if (!document.isEmpty())
        sink.output(document);
}

void printDocument(const ReportDocument& document, const ReportPrinterSettings& settings)
{
    if (document.isEmpty())
        return;
    // The capture comes before any QPrinter is created, so recording needs no installed printer.
    // The empty test above comes earlier still: an empty document is not recorded either.
    if (RecordingSink* capture = RecordingSink::capturing()) {
        capture->record(RecordingSink::Output::Print, document, settings.printerName);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Strict, because no dialog follows in which the user could notice or correct a substituted
    // printer.
    applySettings(printer, settings, document.title, true);
    paintOnPrinter(printer, document);
}

void previewDocument(const ReportDocument& document, const ReportPreviewOptions& options,
                     const ReportPrinterSettings& settings)
{
    if (document.isEmpty())
        return;
    if (RecordingSink* capture = RecordingSink::capturing()) {
        capture->record(RecordingSink::Output::Preview, document, settings.printerName);
        return;
    }
    // No parent is given, so the dialog is measured against the primary screen.
    PreviewSink sink(options, settings);
    sink.output(document);
}

bool choosePrinter(ReportPrinterSettings& settings, const QString& title, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    // Lenient, so that the dialog opens even when the saved printer is gone and another can be
    // chosen.
    applySettings(printer, settings, title, false);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Configurar impresora"));
    // Cancelling returns before the settings are written, so the earlier choice stays whole.
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return false;
    // File and printer name exclude each other: each branch clears the other field. A leftover
    // file name would win in applySettings and send later prints to that file.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        settings.outputFileName = printer.outputFileName();
        settings.printerName.clear();
    } else {
        settings.outputFileName.clear();
        settings.printerName = printer.printerName();
    }
    settings.copies = std::max(1, printer.copyCount());
    return true;
}

void Report::print() { printDocument(prepare(), m_printer); }

void Report::preview() { previewDocument(prepare(), m_previewOptions, m_printer); }

// An empty report creates no file, since output() skips the sink and PdfSink's constructor only
// stores the name.
void Report::exportPdf(const QString& fileName)
{
    PdfSink sink(fileName);
    output(sink);
}

bool Report::printerSetup(QWidget* parent) { return choosePrinter(m_printer, m_title, parent); }

} // namespace kadmo
