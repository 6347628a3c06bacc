#pragma once
#include "platform/report/report.h"
#include "platform/report/reportdocument.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QString>

class QWidget;

namespace kadmo {

class ReportSink;

// A window's panel printed as it looks: the widget, laid out as wide as the paper allows
// (scaled down when it is wider), is cut into pages between the controls, never through
// one (nor through a widget whose "keepTogether" property is true, while it fits on a
// page). Each page holds one picture item whose lines are the texts the page shows: the
// labels, the edits' values, the ticked options and the grids' cells.
class ContainerReport {
public:
    explicit ContainerReport(const QString& title = QString());

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    void setWidget(QWidget* widget) { m_widget = widget; }
    QWidget* widget() const { return m_widget; }
    // The width the widget is laid out at, in its pixels; 0 (the default): the paper's.
    void setDesignWidth(int width) { m_designWidth = width; }

    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    void setMargins(const QMarginsF& millimetres) { m_marginsMm = millimetres; }
    QPageLayout pageLayout() const;

    // Throws ReportError when there is no widget.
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
    QPointer<QWidget> m_widget;
    int m_designWidth = 0;
    QPageSize m_pageSize{QPageSize::Letter};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_marginsMm{10, 10, 10, 10};
    ReportPrinterSettings m_printer;
    ReportPreviewOptions m_previewOptions;
};

} // namespace kadmo
