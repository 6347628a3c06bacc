/*
 * Works out the text each kind of report item prints and keeps the running totals; nothing is
 * painted here. Labels and bar codes get their value through ReportValueSource::resolve and turn
 * it into text with formatReportValue or, for labels, a formatter. Totals carry state between
 * calls: reset clears them, accumulate adds one record, and printedText shows what has been added
 * so far, so the order of those calls decides the figure.
 */
#include "platform/report/reportitems.h"

#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/report/reportdocument.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>

#include <cmath>

namespace kadmo {

QString formatReportValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QString();
        // Six fixed decimals mean there is always a point, which stops the trimming before the
        // zeros of a whole number: 100 goes from "100.000000" to "100." to "100", and 12.5 ends as
        // "12.5".
        QString s = QString::number(d, 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        // A tiny negative such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    default:
        return value.toString();
    }
}

QString formatReportMoney(const QVariant& value) { return detail::valueToCurrency(value).format(); }

// ---------------------------------------------------------------- ReportItem

ReportItem::ReportItem(Kind kind, const QString& name, const QRectF& geometry)
    : m_kind(kind), m_name(name), m_geometry(geometry)
{}

ReportItem::~ReportItem() = default;

QVariant ReportValueSource::resolve(const Report& report) const
{
    // A source is chosen by being set, not by what it yields: a function that returns null gives
    // null and does not fall through to the field.
    if (m_value)
        return m_value();
    if (!m_field.isEmpty())
        return report.fieldValue(m_field);
    return m_text;
}

ReportTextItem::ReportTextItem(Kind kind, const QString& name, const QRectF& geometry)
    : ReportItem(kind, name, geometry), m_font(QStringLiteral("Arial"), 10)
{}

// ---------------------------------------------------------------- texts

ReportLabel::ReportLabel(const QString& name, const QString& text, const QRectF& geometry)
    : ReportTextItem(Kind::Label, name, geometry)
{
    setText(text);
}

QString ReportLabel::printedText(const Report& report) const
{
    // A fixed text skips the formatter, so a caption on a label with formatReportMoney still
    // prints as written.
    if (!hasValueFunction() && field().isEmpty())
        return text();
    const QVariant v = resolve(report);
    return m_formatter ? m_formatter(v) : formatReportValue(v);
}

ReportMemo::ReportMemo(const QString& name, const QRectF& geometry) : ReportTextItem(Kind::Memo, name, geometry)
{
    setWordWrap(true);
}

QString ReportMemo::printedText(const Report&) const { return m_lines.join(QLatin1Char('\n')); }

ReportSysData::ReportSysData(const QString& name, Data data, const QRectF& geometry, const QString& prefix)
    : ReportTextItem(Kind::SysData, name, geometry), m_data(data), m_prefix(prefix)
{}

bool ReportSysData::needsPage() const
{
    return m_data == Data::PageNumber || m_data == Data::PageCount || m_data == Data::PageNumberOfCount;
}

QString ReportSysData::textFor(const Report& report, int page, int pageCount) const
{
    const QDateTime at = report.printDateTime();
    switch (m_data) {
    case Data::Date:
        return m_prefix + at.date().toString(QStringLiteral("dd/MM/yyyy"));
    case Data::Time:
        return m_prefix + at.time().toString(QStringLiteral("hh:mm:ss"));
    case Data::DateTime:
        return m_prefix + at.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case Data::PageNumber:
        return m_prefix + QString::number(page);
    case Data::PageCount:
        return m_prefix + QString::number(pageCount);
    case Data::PageNumberOfCount:
        return m_prefix + QStringLiteral("%1 de %2").arg(page).arg(pageCount);
    }
    return m_prefix;
}

QString ReportSysData::printedText(const Report& report) const
{
    // The page reached so far stands in for the count, so on page 3 a PageNumberOfCount item gives
    // "3 de 3". The final count has to be passed to textFor.
    return textFor(report, report.pageNumber(), report.pageNumber());
}

ReportTotal::ReportTotal(const QString& name, const QString& field, const QRectF& geometry)
    : ReportTextItem(Kind::Total, name, geometry), m_field(field)
{
    setAlignment(Qt::AlignRight);
}

void ReportTotal::reset()
{
    m_sum = Currency();
    m_count = 0;
}

void ReportTotal::accumulate(const Report& report)
{
    ++m_count;
    // A count stops here, so its value function is not called and its field is not read.
    if (m_aggregate == Aggregate::Count)
        return;
    QVariant v;
    if (m_value)
        v = m_value();
    else if (!m_field.isEmpty())
        v = report.fieldValue(m_field);
    m_sum += detail::valueToCurrency(v);
}

QString ReportTotal::printedText(const Report&) const
{
    // The formatter takes only a Currency, so a count is converted for it. Without a formatter a
    // count of 12 prints as "12", not in the money format.
    const Currency shown = m_aggregate == Aggregate::Count ? Currency(m_count) : m_sum;
    if (m_formatter)
        return m_formatter(shown);
    return m_aggregate == Aggregate::Count ? QString::number(m_count) : shown.format();
}

// ---------------------------------------------------------------- pictures, shapes, bars

ReportImage::ReportImage(const QString& name, const QRectF& geometry, const QString& file)
    : ReportItem(Kind::Image, name, geometry), m_file(file)
{}

ReportShape::ReportShape(const QString& name, Shape shape, const QRectF& geometry)
    : ReportItem(Kind::Shape, name, geometry), m_shape(shape)
{}

ReportBarcode39::ReportBarcode39(const QString& name, const QRectF& geometry, const QString& text)
    : ReportItem(Kind::Barcode39, name, geometry)
{
    setText(text);
}

QString ReportBarcode39::printedText(const Report& report) const
{
    if (!hasValueFunction() && field().isEmpty())
        return text();
    // There is no formatter for bar codes: a number 125.0 is encoded as "125", a date as
    // dd/MM/yyyy.
    return formatReportValue(resolve(report));
}

// Counts lines paragraph by paragraph and ignores the item's own height. Carriage returns are
// dropped so that "\r\n" is one break. An empty paragraph still takes a line: "a\n\nb" gives
// three, and an empty text one. Set the font, width and wrapping first, since the result depends
// on them; at width 0 each paragraph counts as one line.
double reportTextHeight(const ReportTextItem& item, const QString& text)
{
    const QFontMetricsF fm(item.font(), reportMeasureDevice());
    int lines = 0;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    for (const QString& p : plain.split(QLatin1Char('\n')))
        lines += item.wordWrap() ? int(reportWrapLines(p, item.font(), item.width()).size()) : 1;
    return lines * fm.lineSpacing();
}

} // namespace kadmo
