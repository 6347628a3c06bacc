#include "platform/report/reportdocument.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace kadmo {

bool isReportFigure(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral("^[-+$\\s\\d.,:/()%]*\\d[-+$\\s\\d.,:/()%]*$"));
    return figure.match(text).hasMatch();
}

bool splitsReportNumber(const QString& text, qsizetype at)
{
    auto inNumber = [](QChar c) { return c.isDigit() || QStringLiteral(".,:/+-$%").contains(c); };
    if (at <= 0 || at >= text.size() || !inNumber(text.at(at - 1)) || !inNumber(text.at(at)))
        return false;
    bool before = false;
    for (qsizetype i = at - 1; i >= 0 && inNumber(text.at(i)) && !before; --i)
        before = text.at(i).isDigit();
    bool after = false;
    for (qsizetype i = at; i < text.size() && inNumber(text.at(i)) && !after; ++i)
        after = text.at(i).isDigit();
    return before && after;
}

const QPaintDevice* reportMeasureDevice()
{
    // Text is measured at the resolution of the design units, the same for every output.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dpm = int(std::lround(ReportUnits::kPerInch / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

QStringList reportWrapLines(const QString& paragraph, const QFont& font, double width)
{
    if (paragraph.isEmpty() || width <= 0
        || QFontMetricsF(font, reportMeasureDevice()).horizontalAdvance(paragraph) <= width)
        return {paragraph};
    QStringList out;
    QTextLayout layout(paragraph, font, reportMeasureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString text = paragraph.mid(line.textStart(), line.textLength());
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out << text;
    }
    layout.endLayout();
    if (out.isEmpty())
        out << paragraph;
    return out;
}

QStringList ReportPage::texts() const
{
    QStringList out;
    for (const ReportPageItem& item : items) {
        if (item.kind == ReportPageItem::Kind::Text)
            out << item.text;
        else if (item.kind == ReportPageItem::Kind::Picture)
            out << item.lines;
    }
    return out;
}

const ReportPageItem* ReportPage::find(const QString& name) const
{
    for (const ReportPageItem& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

QList<const ReportPageItem*> ReportPage::findAll(const QString& name) const
{
    QList<const ReportPageItem*> out;
    for (const ReportPageItem& item : items) {
        if (item.name == name)
            out << &item;
    }
    return out;
}

const ReportPageItem* ReportPage::findText(const QString& text) const
{
    for (const ReportPageItem& item : items) {
        if (item.kind == ReportPageItem::Kind::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

QSizeF ReportDocument::pageSize() const
{
    const QRectF full = pageLayout.fullRect(QPageLayout::Millimeter);
    return QSizeF(ReportUnits::fromMillimetres(full.width()), ReportUnits::fromMillimetres(full.height()));
}

QStringList ReportDocument::texts() const
{
    QStringList out;
    for (const ReportPage& page : pages)
        out << page.texts();
    return out;
}

void paintReportPage(QPainter& painter, const ReportPage& page)
{
    QPaintDevice* device = painter.device();
    const double dpiX = device ? device->logicalDpiX() : ReportUnits::kPerInch;
    const double dpiY = device ? device->logicalDpiY() : ReportUnits::kPerInch;
    painter.save();
    painter.scale(dpiX / ReportUnits::kPerInch, dpiY / ReportUnits::kPerInch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const ReportPageItem& item : page.items) {
        switch (item.kind) {
        case ReportPageItem::Kind::Text: {
            if (item.lines.isEmpty())
                break;
            // Point sizes are turned into pixels at the device's resolution and then scaled
            // again by the painter; take the scale back out of the font.
            QFont font = item.font;
            if (font.pointSizeF() > 0)
                font.setPointSizeF(font.pointSizeF() * ReportUnits::kPerInch / dpiY);
            painter.setFont(font);
            painter.setPen(item.color);
            const Qt::Alignment h = item.alignment & Qt::AlignHorizontal_Mask;
            for (int i = 0; i < item.lines.size(); ++i) {
                const QRectF line(item.rect.left(), item.rect.top() + i * item.lineHeight, item.rect.width(),
                                  item.lineHeight);
                painter.drawText(line, int(h | Qt::AlignTop) | Qt::TextDontClip | Qt::TextSingleLine, item.lines.at(i));
            }
            break;
        }
        case ReportPageItem::Kind::Image:
            if (!item.image.isNull())
                painter.drawImage(item.rect, item.image);
            break;
        case ReportPageItem::Kind::Line: {
            QPen pen(item.color);
            pen.setWidthF(item.penWidth);
            painter.setPen(pen);
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        }
        case ReportPageItem::Kind::Rectangle: {
            QPen pen(item.color);
            pen.setWidthF(item.penWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        }
        case ReportPageItem::Kind::Bar:
            painter.fillRect(item.rect, item.color);
            break;
        case ReportPageItem::Kind::Picture:
            painter.save();
            painter.setClipRect(item.rect);
            painter.translate(item.rect.topLeft());
            // A picture scales itself from the resolution it was recorded at to the
            // device's; take that back out of the painter's own scale.
            painter.scale(item.pictureScale * item.picture.logicalDpiX() / dpiX,
                          item.pictureScale * item.picture.logicalDpiY() / dpiY);
            painter.drawPicture(0, 0, item.picture);
            painter.restore();
            break;
        }
    }
    painter.restore();
}

} // namespace kadmo

namespace {
// The reports are designed in Arial, which a Debian machine does not have. Left to the
// machine, the name goes to whatever face fontconfig prefers there: DejaVu Sans prints about
// 15 % wider and cuts the designed columns, Nimbus Sans has taller lines. Arial's metric
// twins (Liberation Sans from fonts-liberation2, Arimo) print in its place on every machine,
// before any face the machine would choose; a real Arial still comes first.
void arialPrintsAsArial()
{
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(arialPrintsAsArial)
