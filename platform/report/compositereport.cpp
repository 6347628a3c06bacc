/*
 * Lays several reports out one after another and joins their pages into a single document, which
 * is then printed, previewed or handed to a sink. Each of those routes calls prepare() again, so
 * the fill handler runs every time; one that only adds must clear the list first, or the same
 * reports are appended twice.
 */
#include "platform/report/compositereport.h"

#include "platform/report/reportoutput.h"

namespace kadmo {

CompositeReport::CompositeReport(const QString& title) : m_title(title) {}

void CompositeReport::add(Report* report)
{
    if (report)
        m_reports.append(report);
}

ReportDocument CompositeReport::prepare()
{
    if (m_addReports)
        m_addReports(*this);
    ReportDocument out;
    out.title = m_title;
    bool first = true;
    for (Report* report : std::as_const(m_reports)) {
        ReportDocument part = report->prepare();
        if (first) {
            out.pageLayout = part.pageLayout;
            if (out.title.isEmpty())
                out.title = part.title;
            first = false;
        }
        for (ReportPage& page : part.pages) {
            // Numbers run on from the pages already gathered: after a report of 3 pages, the next
            // one starts at 4.
            page.number = out.pageCount() + 1;
            out.pages.append(std::move(page));
        }
    }
    return out;
}

void CompositeReport::print() { printDocument(prepare(), m_printer); }

void CompositeReport::preview() { previewDocument(prepare(), m_previewOptions, m_printer); }

void CompositeReport::exportPdf(const QString& fileName)
{
    PdfSink sink(fileName);
    output(sink);
}

void CompositeReport::output(ReportSink& sink)
{
    const ReportDocument document = prepare();
    if (!document.isEmpty())
        sink.output(document);
}

bool CompositeReport::printerSetup(QWidget* parent) { return choosePrinter(m_printer, m_title, parent); }

} // namespace kadmo
