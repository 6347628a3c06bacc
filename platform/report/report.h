#pragma once
#include "platform/report/reportdata.h"
#include "platform/report/reportdocument.h"
#include "platform/report/reportitems.h"

#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kadmo {

class Dataset;
class Report;
class ReportGroup;
class ReportSink;

// A horizontal strip of a report that is printed whole: once (title, summary), on every
// page (page and column headers, page footer), per group or per record.
class ReportBand {
public:
    ReportBand(Report* report, ReportBandType type, double height, ReportGroup* group = nullptr);
    ~ReportBand();
    ReportBand(const ReportBand&) = delete;
    ReportBand& operator=(const ReportBand&) = delete;

    ReportBandType type() const { return m_type; }
    Report* report() const { return m_report; }
    ReportGroup* group() const { return m_group; }

    // The designed height; items that stretch may make the printed band taller. An item
    // that reaches below the printed band is not printed.
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }

    // A disabled band is not printed and its handler not called.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Starts a new page unless the page holds nothing but its headers yet.
    bool forceNewPage() const { return m_forceNewPage; }
    void setForceNewPage(bool on) { m_forceNewPage = on; }

    // Called every time the band is about to be printed, on the record it is printed for;
    // it may change the band and its items. Returning false skips the band this time.
    using BeforePrint = std::function<bool(ReportBand&)>;
    void setBeforePrint(BeforePrint handler) { m_beforePrint = std::move(handler); }
    const BeforePrint& beforePrint() const { return m_beforePrint; }

    ReportLabel* addLabel(const QString& name, const QString& text, const QRectF& geometry);
    // A label showing a field of the current record.
    ReportLabel* addField(const QString& name, const QString& field, const QRectF& geometry);
    ReportMemo* addMemo(const QString& name, const QRectF& geometry);
    ReportSysData* addSysData(const QString& name, ReportSysData::Data data, const QRectF& geometry,
                              const QString& prefix = QString());
    ReportTotal* addTotal(const QString& name, const QString& field, const QRectF& geometry);
    ReportImage* addImage(const QString& name, const QRectF& geometry, const QString& file = QString());
    ReportShape* addShape(const QString& name, ReportShape::Shape shape, const QRectF& geometry);
    ReportBarcode39* addBarcode39(const QString& name, const QRectF& geometry, const QString& text = QString());

    ReportItem* item(const QString& name) const;
    template <class T>
    T* itemAs(const QString& name) const
    {
        return dynamic_cast<T*>(item(name));
    }
    QList<ReportItem*> items() const;

private:
    template <class T>
    T* adopt(std::unique_ptr<T> item);

    Report* m_report;
    ReportBandType m_type;
    double m_height;
    ReportGroup* m_group;
    bool m_enabled = true;
    bool m_forceNewPage = false;
    BeforePrint m_beforePrint;
    std::vector<std::unique_ptr<ReportItem>> m_items;
};

// Records with the same key, one after the other, form a group: its header prints before
// the first of them and its footer after the last. Groups nest in the order they are added.
class ReportGroup {
public:
    ReportGroup(Report* report, const QString& name, double headerHeight);
    QString name() const { return m_name; }
    ReportBand* header() const { return m_header.get(); }
    ReportBand* footer() const { return m_footer.get(); }
    ReportBand* addFooter(double height);

    // The key: a field of the current record, or an expression. A group without either has
    // one key for all records, so every record falls in one group.
    void setKeyField(const QString& field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    void setKeyExpression(std::function<QVariant()> expression) { m_keyExpression = std::move(expression); }
    QVariant key() const;

    // Every group but the first on a page starts a new page.
    void setStartsNewPage(bool on) { m_header->setForceNewPage(on); }
    bool startsNewPage() const { return m_header->forceNewPage(); }
    // The header is printed again at the top of a page the group continues on.
    void setReprintHeaderOnNewPage(bool on) { m_reprintHeader = on; }
    bool reprintHeaderOnNewPage() const { return m_reprintHeader; }

private:
    Report* m_report;
    QString m_name;
    std::unique_ptr<ReportBand> m_header;
    std::unique_ptr<ReportBand> m_footer;
    QString m_keyField;
    std::function<QVariant()> m_keyExpression;
    bool m_reprintHeader = false;
};

// Where print() sends the report and what the printer set-up chose.
struct ReportPrinterSettings {
    QString printerName;    // empty: the system's default printer
    QString outputFileName; // not empty: the printer writes a PDF file there
    int copies = 1;
};

struct ReportPreviewOptions {
    bool maximized = false;
    bool actualSize = false; // 100 % instead of the whole page in view
    // The page's width filling the view, in a window of most of the screen: a preview opens
    // where its text reads, a narrow receipt as well as a letter page.
    bool pageWidth = true;
};

// A band report: paper, bands, the records of the detail band, and its outputs.
// Each output lays the report out again, so it always shows the data and settings of the
// moment. Every failure to lay out or to print throws (ReportError, or the data layer's
// error from a handler); nothing fails silently.
class Report {
public:
    explicit Report(const QString& title = QString());
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // ---- paper
    QPageSize pageSize() const { return m_pageSize; }
    void setPageSize(const QPageSize& size) { m_pageSize = size; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    // Margins in inches or millimetres (QPageLayout::Inch, QPageLayout::Millimeter).
    void setMargins(const QMarginsF& margins, QPageLayout::Unit unit = QPageLayout::Millimeter);
    QMarginsF margins(QPageLayout::Unit unit = QPageLayout::Millimeter) const;
    void setTopMargin(double value, QPageLayout::Unit unit = QPageLayout::Millimeter);
    QPageLayout pageLayout() const;
    // The area inside the margins, in design units from the page's corner.
    QRectF contentRect() const;

    // ---- options
    // The page header on the first page too (default on).
    bool firstPageHeader() const { return m_firstPageHeader; }
    void setFirstPageHeader(bool on) { m_firstPageHeader = on; }
    // The page footer on the last page too (default on).
    bool lastPageFooter() const { return m_lastPageFooter; }
    void setLastPageFooter(bool on) { m_lastPageFooter = on; }
    // A report with data but no record prints its other bands (default on); off, it
    // prints nothing at all.
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    // ---- bands
    // One band of each type but the group bands; asking again returns the same band with
    // the new height.
    ReportBand* addBand(ReportBandType type, double height);
    ReportBand* band(ReportBandType type) const;
    ReportGroup* addGroup(const QString& name, double headerHeight);
    QList<ReportGroup*> groups() const;
    ReportItem* findItem(const QString& name) const;
    template <class T>
    T* itemAs(const QString& name) const
    {
        return dynamic_cast<T*>(findItem(name));
    }

    // ---- data of the detail band. Without data the detail band prints once.
    void setDataset(Dataset* dataset);
    void setRows(QList<QVariantMap> rows);
    void setRecordCount(int count);
    void setData(std::unique_ptr<ReportData> data);
    void clearData();
    ReportData* data() const { return m_data.get(); }
    QVariant fieldValue(const QString& field) const;

    // During a layout: the record (1-based, 0 before the first) and the page being laid out.
    int recordNumber() const { return m_recordNumber; }
    int pageNumber() const { return m_pageNumber; }
    // The date and time the report prints, fixed at the start of each layout.
    QDateTime printDateTime() const { return m_printDateTime; }

    // Run at the start of every layout in the order added: a place to fill texts from the
    // settings of the moment.
    void addPrepareHook(std::function<void(Report&)> hook) { m_prepareHooks.push_back(std::move(hook)); }

    ReportDocument prepare();

    // ---- outputs
    ReportPrinterSettings& printerSettings() { return m_printer; }
    const ReportPrinterSettings& printerSettings() const { return m_printer; }
    ReportPreviewOptions& previewOptions() { return m_previewOptions; }
    // Straight to the printer of printerSettings().
    void print();
    // Qt's print preview (through Modal), from which the user may print.
    void preview();
    void exportPdf(const QString& fileName);
    void output(ReportSink& sink);
    // Qt's printer dialog (through Modal) over the printer settings; true when accepted,
    // and the settings then hold the choice.
    bool printerSetup(QWidget* parent = nullptr);

private:
    friend class ReportLayout;
    QString m_title;
    QPageSize m_pageSize{QPageSize::Letter};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_marginsMm{10, 10, 10, 10};
    bool m_firstPageHeader = true;
    bool m_lastPageFooter = true;
    bool m_printIfEmpty = true;

    std::unique_ptr<ReportBand> m_bands[8];
    std::vector<std::unique_ptr<ReportGroup>> m_groups;
    std::unique_ptr<ReportData> m_data;
    std::vector<std::function<void(Report&)>> m_prepareHooks;

    int m_recordNumber = 0;
    int m_pageNumber = 0;
    QDateTime m_printDateTime;

    ReportPrinterSettings m_printer;
    ReportPreviewOptions m_previewOptions;
};

} // namespace kadmo
