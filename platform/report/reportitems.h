#pragma once
#include "platform/currency.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kadmo {

class Report;
class ReportBand;

// Text of a value as a report prints it when no formatter is given: null as "", dates as
// dd/MM/yyyy, date-times with hh:mm:ss, numbers without exponent or trailing zeros.
QString formatReportValue(const QVariant& value);
// A money value as the reports print it, "$#,##0.00"; null prints as "$0.00". A label's
// formatter for amount fields.
QString formatReportMoney(const QVariant& value);

// Something drawn on a band, placed in design units from the band's top-left corner.
// Its properties may be changed at any time, also by a band's before-print handler; the
// change holds for what is laid out afterwards.
class ReportItem {
public:
    enum class Kind { Label, Memo, SysData, Total, Image, Shape, Barcode39 };
    virtual ~ReportItem();
    ReportItem(const ReportItem&) = delete;
    ReportItem& operator=(const ReportItem&) = delete;

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    ReportBand* band() const { return m_band; }

    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF& geometry) { m_geometry = geometry; }
    double left() const { return m_geometry.left(); }
    double top() const { return m_geometry.top(); }
    double width() const { return m_geometry.width(); }
    double height() const { return m_geometry.height(); }
    void setLeft(double left) { m_geometry.moveLeft(left); }
    void setTop(double top) { m_geometry.moveTop(top); }
    void setWidth(double width) { m_geometry.setWidth(width); }
    void setHeight(double height) { m_geometry.setHeight(height); }

    // A disabled item prints nothing.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }

protected:
    ReportItem(Kind kind, const QString& name, const QRectF& geometry);

private:
    friend class ReportBand;
    Kind m_kind;
    QString m_name;
    QRectF m_geometry;
    bool m_enabled = true;
    QColor m_color = Qt::black;
    ReportBand* m_band = nullptr;
};

// Where a label's or a bar code's text comes from, first match wins: a function, a field of
// the report's current record, the fixed text.
class ReportValueSource {
public:
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    QString field() const { return m_field; }
    void setField(const QString& field) { m_field = field; }
    void setValue(std::function<QVariant()> value) { m_value = std::move(value); }
    bool hasValueFunction() const { return bool(m_value); }
    // The value for the record the report is on.
    QVariant resolve(const Report& report) const;

private:
    QString m_text;
    QString m_field;
    std::function<QVariant()> m_value;
};

// Text on a band: font, alignment, word wrap, automatic width and height.
class ReportTextItem : public ReportItem {
public:
    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    void setBold(bool on) { m_font.setBold(on); }
    void setPointSize(double points) { m_font.setPointSizeF(points); }

    // Horizontal alignment inside the item (Qt::AlignLeft, AlignRight, AlignHCenter).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Long text is broken into lines at word boundaries within the item's width.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    // The width follows the text (no wrapping); a right-aligned item keeps its right edge,
    // a centred one its centre.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    // The height grows to the text's lines, and the band with it. Without it, lines that do
    // not fit in the height are not printed (the first one always is).
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    // Both: a text the reader must read whole goes on in further lines inside its width, the
    // item and its band growing with it.
    void setWrapAndGrow() { m_wordWrap = m_stretch = true; }

    // The text as it prints for the record the report is on (page numbers excepted).
    virtual QString printedText(const Report& report) const = 0;

protected:
    ReportTextItem(Kind kind, const QString& name, const QRectF& geometry);

private:
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wordWrap = false;
    bool m_autoSize = false;
    bool m_stretch = false;
};

// The height `text` takes in `item` with the item's font, width and wrapping, measured as the
// layout measures it: for a report that places what follows a text under its last line.
double reportTextHeight(const ReportTextItem& item, const QString& text);

class ReportLabel : public ReportTextItem, public ReportValueSource {
public:
    ReportLabel(const QString& name, const QString& text, const QRectF& geometry);
    // Turns a field's or a function's value into text; the default is formatReportValue.
    void setFormatter(std::function<QString(const QVariant&)> formatter) { m_formatter = std::move(formatter); }
    QString printedText(const Report& report) const override;

private:
    std::function<QString(const QVariant&)> m_formatter;
};

// Several lines of text; wraps by default.
class ReportMemo : public ReportTextItem {
public:
    ReportMemo(const QString& name, const QRectF& geometry);
    QStringList lines() const { return m_lines; }
    void setLines(const QStringList& lines) { m_lines = lines; }
    void addLine(const QString& line) { m_lines << line; }
    void clear() { m_lines.clear(); }
    QString printedText(const Report& report) const override;

private:
    QStringList m_lines;
};

// The printing date, the page number or the page count, after a fixed text
// ("Fecha: ", "No. página: ").
class ReportSysData : public ReportTextItem {
public:
    enum class Data { Date, Time, DateTime, PageNumber, PageCount, PageNumberOfCount };
    ReportSysData(const QString& name, Data data, const QRectF& geometry, const QString& prefix = QString());
    Data data() const { return m_data; }
    void setData(Data data) { m_data = data; }
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    bool needsPage() const;
    bool needsPageCount() const { return m_data == Data::PageCount || m_data == Data::PageNumberOfCount; }
    // The text for a page; the date comes from the report's layout.
    QString textFor(const Report& report, int page, int pageCount) const;
    QString printedText(const Report& report) const override;

private:
    Data m_data;
    QString m_prefix;
};

// A running sum (or count) over the records of the report. On a group's header or footer
// it restarts with every group, on the page header or footer with every page, elsewhere it
// runs over the whole report. Every record counts, also one whose detail band was skipped.
class ReportTotal : public ReportTextItem {
public:
    enum class Aggregate { Sum, Count };
    ReportTotal(const QString& name, const QString& field, const QRectF& geometry);
    Aggregate aggregate() const { return m_aggregate; }
    void setAggregate(Aggregate aggregate) { m_aggregate = aggregate; }
    void setField(const QString& field) { m_field = field; }
    QString field() const { return m_field; }
    // The amount one record adds, instead of a field.
    void setValue(std::function<QVariant()> value) { m_value = std::move(value); }
    // Text of the total; the default is the money format "$#,##0.00" (counts as plain numbers).
    void setFormatter(std::function<QString(Currency)> formatter) { m_formatter = std::move(formatter); }

    Currency sum() const { return m_sum; }
    int count() const { return m_count; }
    void reset();
    void accumulate(const Report& report);
    QString printedText(const Report& report) const override;

private:
    Aggregate m_aggregate = Aggregate::Sum;
    QString m_field;
    std::function<QVariant()> m_value;
    std::function<QString(Currency)> m_formatter;
    Currency m_sum;
    int m_count = 0;
};

// A picture from a file (paths of the installation, C:\KADMO\..., are resolved) or from
// memory. A missing or unreadable file leaves the place blank.
class ReportImage : public ReportItem {
public:
    ReportImage(const QString& name, const QRectF& geometry, const QString& file = QString());
    QString file() const { return m_file; }
    void setFile(const QString& file) { m_file = file; }
    QImage image() const { return m_image; }
    // A picture in memory wins over the file.
    void setImage(const QImage& image) { m_image = image; }
    // Scaled into the item (the default); otherwise drawn at its own size, cut at the item.
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    bool keepAspectRatio() const { return m_keepAspect; }
    void setKeepAspectRatio(bool on) { m_keepAspect = on; }
    bool center() const { return m_center; }
    void setCenter(bool on) { m_center = on; }

private:
    QString m_file;
    QImage m_image;
    bool m_stretch = true;
    bool m_keepAspect = true;
    bool m_center = false;
};

// A line across the middle of the item, or a frame around it.
class ReportShape : public ReportItem {
public:
    enum class Shape { HorizontalLine, VerticalLine, Rectangle };
    ReportShape(const QString& name, Shape shape, const QRectF& geometry);
    Shape shape() const { return m_shape; }
    void setShape(Shape shape) { m_shape = shape; }
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double width) { m_penWidth = width; }

private:
    Shape m_shape;
    double m_penWidth = 1;
};

// Code 39 bars of the text, from the item's left edge and as high as the item; the text is
// encoded as given, with no start or stop characters added.
class ReportBarcode39 : public ReportItem, public ReportValueSource {
public:
    ReportBarcode39(const QString& name, const QRectF& geometry, const QString& text = QString());
    // Width of a narrow element in design units (default 1) and wide over narrow (default 3).
    double narrowWidth() const { return m_narrow; }
    void setNarrowWidth(double width) { m_narrow = width; }
    double ratio() const { return m_ratio; }
    void setRatio(double ratio) { m_ratio = ratio; }
    QString printedText(const Report& report) const;

private:
    double m_narrow = 1;
    double m_ratio = 3;
};

} // namespace kadmo
