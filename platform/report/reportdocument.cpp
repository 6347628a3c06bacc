#include "platform/report/reportdocument.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>

namespace kadmo {

bool isReportFigure(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral("^[-+$\\s\\d.,:/()%]*\\d[-+$\\s\\d.,:/()%]*$"));
    return figure.match(text).hasMatch();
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
