#pragma once
#include "platform/report/report.h"
#include "platform/report/reportdocument.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kadmo {

class ReportSink;

// Several band reports printed as one document, one after the other, each starting on a
// page of its own; the paper is the first report's. The reports are not owned.
class CompositeReport {
public:
    explicit CompositeReport(const QString& title = QString());

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // Called at the start of every layout: the place to fill the list of reports.
    void setAddReports(std::function<void(CompositeReport&)> handler) { m_addReports = std::move(handler); }
    void clear() { m_reports.clear(); }
    void add(Report* report);
    const QList<Report*>& reports() const { return m_reports; }

    // Each report laid out again, its pages numbered on from the one before. Throws as the
    // reports' layouts do; with no report, an empty document.
    ReportDocument prepare();

    ReportPrinterSettings& printerSettings() { return m_printer; }
    ReportPreviewOptions& previewOptions() { return m_previewOptions; }
    void print();
    void preview();
    void exportPdf(const QString& fileName);
    void output(ReportSink& sink);
    bool printerSetup(QWidget* parent = nullptr);

private:
    QString m_title;
    std::function<void(CompositeReport&)> m_addReports;
    QList<Report*> m_reports;
    ReportPrinterSettings m_printer;
    ReportPreviewOptions m_previewOptions;
};

} // namespace kadmo
