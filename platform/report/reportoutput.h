#pragma once
#include "platform/report/report.h"
#include "platform/report/reportdocument.h"

#include <QList>
#include <QString>

class QIODevice;
class QPrinter;
class QWidget;

namespace kadmo {

// Where a laid-out report goes. output() throws ReportError (in Spanish) when it fails.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void output(const ReportDocument& document) = 0;
};

// A PDF file, or PDF bytes written to a device the caller opened.
class PdfSink : public ReportSink {
public:
    explicit PdfSink(const QString& fileName);
    explicit PdfSink(QIODevice* device);
    void output(const ReportDocument& document) override;

private:
    QString m_fileName;
    QIODevice* m_device = nullptr;
};

// A printer the caller set up; the report's paper and orientation are applied to it.
class PrinterSink : public ReportSink {
public:
    explicit PrinterSink(QPrinter* printer);
    void output(const ReportDocument& document) override;

private:
    QPrinter* m_printer;
};

// Qt's print preview dialog, shown through Modal, over a printer set up from the settings;
// the user may print from it.
class PreviewSink : public ReportSink {
public:
    PreviewSink(const ReportPreviewOptions& options, const ReportPrinterSettings& printer, QWidget* parent = nullptr);
    void output(const ReportDocument& document) override;

private:
    ReportPreviewOptions m_options;
    ReportPrinterSettings m_printer;
    QWidget* m_parent;
};

// Keeps every document it receives, page by page, for tests to read. Made with
// CaptureOutputs, it also takes, while it lives, what Report::print() and Report::preview()
// of any report would have sent to a printer or shown, recording which of the two it was.
// Captures nest; the innermost one takes the output.
class RecordingSink : public ReportSink {
public:
    enum Mode { Passive, CaptureOutputs };
    enum class Output { Direct, Print, Preview };
    struct Job {
        Output output = Output::Direct;
        QString title;
        QString printerName;
        ReportDocument document;
    };

    explicit RecordingSink(Mode mode = Passive);
    ~RecordingSink() override;
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void output(const ReportDocument& document) override;
    void record(Output output, const ReportDocument& document, const QString& printerName);

    // From now on every output fails with this message, as a broken printer would; an
    // empty message ends that.
    void setFailure(const QString& message) { m_failure = message; }

    const QList<Job>& jobs() const { return m_jobs; }
    int count() const { return int(m_jobs.size()); }
    const Job& last() const { return m_jobs.last(); }
    // The pages of the last document received.
    const QList<ReportPage>& pages() const { return m_jobs.last().document.pages; }
    const ReportPage& page(int number) const { return m_jobs.last().document.pages.at(number - 1); }
    void clear() { m_jobs.clear(); }

    // The capture in force, or nullptr.
    static RecordingSink* capturing();

private:
    Mode m_mode;
    QList<Job> m_jobs;
    QString m_failure;
    RecordingSink* m_outer = nullptr;
};

// Paints every page of the document on an open paged device (a printer, a PDF writer),
// starting new pages as it goes; the painter must already be begun on that device.
// Throws ReportError when the device refuses a page.
void paintReportDocument(QPainter& painter, const ReportDocument& document, int copies = 1);

// What Report::print(), preview() and printerSetup() do with a document laid out by any
// other kind of report (a composite, a window's container): the capture in force takes it
// first. An empty document prints and shows nothing.
void printDocument(const ReportDocument& document, const ReportPrinterSettings& settings);
void previewDocument(const ReportDocument& document, const ReportPreviewOptions& options,
                     const ReportPrinterSettings& settings);
// Qt's printer dialog (through Modal) over the settings; true when accepted, and the
// settings then hold the choice.
bool choosePrinter(ReportPrinterSettings& settings, const QString& title, QWidget* parent = nullptr);

} // namespace kadmo
