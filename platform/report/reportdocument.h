#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPicture>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace kadmo {

// Report geometry is in design units of 1/96 inch: the pixels of a report design at 100 %,
// the units the windows give their band heights and item positions in.
namespace ReportUnits {
inline constexpr double kPerInch = 96.0;
constexpr double fromInches(double inches) { return inches * kPerInch; }
constexpr double fromMillimetres(double mm) { return mm * kPerInch / 25.4; }
constexpr double toMillimetres(double units) { return units * 25.4 / kPerInch; }
} // namespace ReportUnits

// A text that is a figure: an amount, a count, a date or a file number, nothing but digits,
// signs and separators ("$1,234.50", "-500.00", "15/03/2026", "00007/25"). A figure cut
// short reads as another figure, so the layout shrinks it rather than cut it.
bool isReportFigure(const QString& text);
// True when breaking `text` at `at` (the text before it printed, the rest not) splits a
// number: digits on both sides of the break with nothing but figure characters between.
bool splitsReportNumber(const QString& text, qsizetype at);

// The device the layout measures text on (96 units an inch). Code that places things by
// the height of a text measures it there, so that it agrees with the layout.
const QPaintDevice* reportMeasureDevice();
// `paragraph` broken into the lines the layout breaks it into at that width (one line when
// it fits or has no width to break in).
QStringList reportWrapLines(const QString& paragraph, const QFont& font, double width);

enum class ReportBandType { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

// One thing drawn on a laid-out page, in design units from the page's top-left corner.
struct ReportPageItem {
    enum class Kind { Text, Image, Line, Rectangle, Bar, Picture };
    Kind kind = Kind::Text;
    QString name; // the report item it comes from
    // The band it was printed with (a picture of a window prints as the body).
    ReportBandType band = ReportBandType::Detail;
    QRectF rect;
    // Text: the whole text and the lines it was broken into, each lineHeight high from
    // the top of rect, aligned horizontally by alignment.
    QString text;
    QStringList lines;
    double lineHeight = 0;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = Qt::black;
    // Image: drawn into rect.
    QImage image;
    // Line (from rect's top-left to bottom-right) and Rectangle (frame of rect).
    double penWidth = 1;
    // Picture: painting recorded from the picture's origin, drawn at rect's top-left,
    // scaled by pictureScale and cut at rect. Its text and lines say what it shows.
    QPicture picture;
    double pictureScale = 1;

    bool bold() const { return font.bold(); }
    int fontWeight() const { return font.weight(); }
};

struct ReportPage {
    int number = 0; // 1-based
    QList<ReportPageItem> items;

    // Every text of the page, in the order the bands laid them out (a picture's lines
    // where it stands).
    QStringList texts() const;
    // The first item made from the report item of that name (nullptr when none).
    const ReportPageItem* find(const QString& name) const;
    QList<const ReportPageItem*> findAll(const QString& name) const;
    // The first text item whose text is exactly `text`.
    const ReportPageItem* findText(const QString& text) const;
};

// A report laid out into pages, ready for any output.
struct ReportDocument {
    QString title;
    QPageLayout pageLayout; // paper and orientation; margins are already in the items
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    QSizeF pageSize() const; // in design units, orientation applied
    // The texts of every page in order.
    QStringList texts() const;
};

// Paints one page on a painter already begun on a device; the page's top-left corner is
// the device's origin. Sizes follow the device's resolution.
void paintReportPage(QPainter& painter, const ReportPage& page);

} // namespace kadmo
