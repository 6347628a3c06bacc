/*
 * Holds the band report and the engine that turns it into pages. A report owns its bands, groups
 * and data source; prepare() runs the hooks, saves the data's state and lets a ReportLayout walk
 * the records. For each record the layout closes and opens groups, adds to the totals and prints
 * the detail. Each band is first evaluated in its own coordinates, which gives its real height,
 * and then placed on the current page or on a new one. Texts that need the page count are written
 * last, when the count is known.
 */
#include "platform/report/report.h"

#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/report/code39.h"
#include "platform/report/reporterror.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <cmath>

namespace kadmo {

// ---------------------------------------------------------------- ReportBand

ReportBand::ReportBand(Report* report, ReportBandType type, double height, ReportGroup* group)
    : m_report(report), m_type(type), m_height(height), m_group(group)
{}

ReportBand::~ReportBand() = default;

template <class T>
T* ReportBand::adopt(std::unique_ptr<T> item)
{
    // The raw pointer handed back stays good as long as the band lives, since the vector moves the
    // owning pointers and not the items.
    T* raw = item.get();
    raw->m_band = this;
    m_items.push_back(std::move(item));
    return raw;
}

ReportLabel* ReportBand::addLabel(const QString& name, const QString& text, const QRectF& geometry)
{
    return adopt(std::make_unique<ReportLabel>(name, text, geometry));
}

ReportLabel* ReportBand::addField(const QString& name, const QString& field, const QRectF& geometry)
{
    ReportLabel* label = addLabel(name, QString(), geometry);
    label->setField(field);
    return label;
}

ReportMemo* ReportBand::addMemo(const QString& name, const QRectF& geometry)
{
    return adopt(std::make_unique<ReportMemo>(name, geometry));
}

ReportSysData* ReportBand::addSysData(const QString& name, ReportSysData::Data data, const QRectF& geometry,
                                      const QString& prefix)
{
    return adopt(std::make_unique<ReportSysData>(name, data, geometry, prefix));
}

ReportTotal* ReportBand::addTotal(const QString& name, const QString& field, const QRectF& geometry)
{
    return adopt(std::make_unique<ReportTotal>(name, field, geometry));
}

ReportImage* ReportBand::addImage(const QString& name, const QRectF& geometry, const QString& file)
{
    return adopt(std::make_unique<ReportImage>(name, geometry, file));
}

ReportShape* ReportBand::addShape(const QString& name, ReportShape::Shape shape, const QRectF& geometry)
{
    return adopt(std::make_unique<ReportShape>(name, shape, geometry));
}

ReportBarcode39* ReportBand::addBarcode39(const QString& name, const QRectF& geometry, const QString& text)
{
    return adopt(std::make_unique<ReportBarcode39>(name, geometry, text));
}

ReportItem* ReportBand::item(const QString& name) const
{
    // Names are not required to be unique: the first item added under a name is the one found.
    for (const auto& i : m_items) {
        if (i->name() == name)
            return i.get();
    }
    return nullptr;
}

QList<ReportItem*> ReportBand::items() const
{
    QList<ReportItem*> out;
    out.reserve(qsizetype(m_items.size()));
    for (const auto& i : m_items)
        out << i.get();
    return out;
}

// ---------------------------------------------------------------- ReportGroup

ReportGroup::ReportGroup(Report* report, const QString& name, double headerHeight)
    : m_report(report), m_name(name),
      m_header(std::make_unique<ReportBand>(report, ReportBandType::GroupHeader, headerHeight, this))
{}

ReportBand* ReportGroup::addFooter(double height)
{
    // A second call changes only the height, so the footer's items and the pointers already handed
    // out survive.
    if (!m_footer)
        m_footer = std::make_unique<ReportBand>(m_report, ReportBandType::GroupFooter, height, this);
    else
        m_footer->setHeight(height);
    return m_footer.get();
}

QVariant ReportGroup::key() const
{
    // The expression wins over the field. With neither, each row gives the same empty value, so
    // the group breaks only when a group outside it does.
    if (m_keyExpression)
        return m_keyExpression();
    if (!m_keyField.isEmpty())
        return m_report->fieldValue(m_keyField);
    return QVariant();
}

// ---------------------------------------------------------------- Report

Report::Report(const QString& title) : m_title(title) {}

Report::~Report() = default;

void Report::setMargins(const QMarginsF& margins, QPageLayout::Unit unit)
{
    // Margins are kept in millimetres whatever unit they come in, so 0.5 inch is stored as 12.7.
    // Units other than inch and millimetre are converted by QPageLayout.
    if (unit == QPageLayout::Inch)
        m_marginsMm = margins * 25.4;
    else if (unit == QPageLayout::Millimeter)
        m_marginsMm = margins;
    else
        m_marginsMm = QPageLayout(m_pageSize, m_orientation, margins, unit).margins(QPageLayout::Millimeter);
}

QMarginsF Report::margins(QPageLayout::Unit unit) const
{
    if (unit == QPageLayout::Millimeter)
        return m_marginsMm;
    if (unit == QPageLayout::Inch)
        return m_marginsMm / 25.4;
    return pageLayout().margins(unit);
}

void Report::setTopMargin(double value, QPageLayout::Unit unit)
{
    // The three other margins make the trip to the given unit and back with the new top one, so
    // value must be in that same unit.
    QMarginsF m = margins(unit);
    m.setTop(value);
    setMargins(m, unit);
}

QPageLayout Report::pageLayout() const
{
    QPageLayout layout(m_pageSize, m_orientation, QMarginsF(), QPageLayout::Millimeter);
    // Has to come before setMargins(): in its standard mode QPageLayout refuses margins outside
    // its limits and would keep the old ones, while full page mode takes them as given.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(m_marginsMm);
    return layout;
}

QRectF Report::contentRect() const
{
    // The sheet is measured without margins and they are subtracted here, in report units. Margins
    // that add up to more than the sheet give a width or height of 0, never a negative one.
    const QRectF full = QPageLayout(m_pageSize, m_orientation, QMarginsF()).fullRect(QPageLayout::Millimeter);
    const double w = ReportUnits::fromMillimetres(full.width());
    const double h = ReportUnits::fromMillimetres(full.height());
    const double l = ReportUnits::fromMillimetres(m_marginsMm.left());
    const double t = ReportUnits::fromMillimetres(m_marginsMm.top());
    const double r = ReportUnits::fromMillimetres(m_marginsMm.right());
    const double b = ReportUnits::fromMillimetres(m_marginsMm.bottom());
    return QRectF(l, t, std::max(0.0, w - l - r), std::max(0.0, h - t - b));
}

namespace {
int bandIndex(ReportBandType type) { return int(type); }
} // namespace

ReportBand* Report::addBand(ReportBandType type, double height)
{
    // A group band needs the pointer to its group, which this call does not have; addGroup() and
    // addFooter() create them.
    if (type == ReportBandType::GroupHeader || type == ReportBandType::GroupFooter)
        throw ReportError(QStringLiteral("Las bandas de grupo se agregan con su grupo."));
    auto& slot = m_bands[bandIndex(type)];
    // Each type has a single slot, so adding a band again only sets its height and keeps its
    // items.
    if (!slot)
        slot = std::make_unique<ReportBand>(this, type, height);
    else
        slot->setHeight(height);
    return slot.get();
}

ReportBand* Report::band(ReportBandType type) const { return m_bands[bandIndex(type)].get(); }

ReportGroup* Report::addGroup(const QString& name, double headerHeight)
{
    m_groups.push_back(std::make_unique<ReportGroup>(this, name, headerHeight));
    return m_groups.back().get();
}

QList<ReportGroup*> Report::groups() const
{
    QList<ReportGroup*> out;
    for (const auto& g : m_groups)
        out << g.get();
    return out;
}

ReportItem* Report::findItem(const QString& name) const
{
    // The report's own bands are searched first, then the groups from the outermost in, header
    // before footer. A name used twice gives the first in that order.
    for (const auto& b : m_bands) {
        if (b) {
            if (ReportItem* i = b->item(name))
                return i;
        }
    }
    for (const auto& g : m_groups) {
        if (ReportItem* i = g->header()->item(name))
            return i;
        if (g->footer()) {
            if (ReportItem* i = g->footer()->item(name))
                return i;
        }
    }
    return nullptr;
}

void Report::setDataset(Dataset* dataset) { m_data = std::make_unique<DatasetReportData>(dataset); }
void Report::setRows(QList<QVariantMap> rows) { m_data = std::make_unique<ListReportData>(std::move(rows)); }
// A negative count is held as 0, which makes an empty report. That is not the same as clearData():
// without data the layout runs once, as if there were one record.
void Report::setRecordCount(int count) { m_data = std::make_unique<CountReportData>(std::max(0, count)); }
void Report::setData(std::unique_ptr<ReportData> data) { m_data = std::move(data); }
void Report::clearData() { m_data.reset(); }

QVariant Report::fieldValue(const QString& field) const
{
    // Thrown rather than answered with an empty value, so a report whose data was never set does
    // not print blank columns.
    if (!m_data)
        throw ReportError(QStringLiteral("El reporte pide el campo \"%1\" pero no tiene datos.").arg(field));
    return m_data->value(field);
}

// ---------------------------------------------------------------- layout

namespace {

const QPaintDevice* referenceDevice() { return reportMeasureDevice(); }

// Slack for comparing sums of doubles, so that a band or text that fits exactly is not pushed out
// by rounding.
constexpr double kEpsilon = 0.01;
// The smallest size a figure shrinks to, as a share of its designed size.
constexpr double kFigureFloor = 0.6;

} // namespace

// One layout of one report, used for a single run(). It keeps the document being built, the
// current height y on the page and the body's limits, bodyTop and bodyBottom. startPage() sets
// these for each page, printBand() advances y, and breakPage() decides what goes along to the next
// page. The caches of font metrics and pictures last as long as the layout does.
class ReportLayout {
public:
    explicit ReportLayout(Report& report) : r(report) {}

    ReportDocument run();

private:
    // A band measured but not yet on a page: its items are in band coordinates, from 0 at the top.
    // The same result can therefore be placed on one page and, if it is a heading that has to
    // move, placed again on the next.
    struct Evaluated {
        QList<ReportPageItem> items;
        // Items whose text needs the page: index into items, the item, and how far the band
        // moved it down below what grew above it.
        struct Sys {
            int index;
            const ReportSysData* sys;
            double dy;
        };
        QList<Sys> sys;
        double height = 0;
        ReportBandType band = ReportBandType::Detail;
    };
    // The group headers printed in the body since its last other band: a heading goes to
    // the next page with the first line it heads rather than stay alone at the foot.
    struct HeaderRun {
        bool active = false;
        bool belowBody = false; // something of the body is above it on its page
        int page = 0;
        qsizetype items = 0;    // the page's items before it
        qsizetype pending = 0;  // the page counts to write before it
        QList<Evaluated> bands; // as evaluated, not yet placed
        QList<ReportGroup*> groups;
        double height = 0;
    };
    // A text waiting for the page count. It is kept by indexes because the lists of pages and
    // items grow during the run, which may move what a pointer would refer to.
    struct Pending {
        int page;
        int item;
        const ReportSysData* sys;
        QPointF offset; // from band to page coordinates
    };

    const QFontMetricsF& metrics(const QFont& font);
    void layoutText(ReportPageItem& out, const ReportTextItem& item, const QString& text);
    QStringList wrap(const QString& paragraph, const QFont& font, double width);
    QString cut(const QString& line, const QFont& font, double width);
    QFont fitFigure(const QFont& font, const QStringList& paragraphs, double width);
    Evaluated evaluate(const ReportBand& band);
    void evaluateImage(Evaluated& ev, const ReportImage& image);
    struct Piece;
    static void pushDown(Evaluated& ev, const QList<Piece>& pieces, double designedHeight);
    void place(Evaluated& ev, double top);

    bool printBand(ReportBand* band, bool body);
    void breakPage(double following);
    void startPage();
    void finishPage(bool last);
    void newPage();
    void accumulate();
    void resetTotals(const ReportBand* band);

    Report& r;
    ReportDocument doc;
    QRectF content;
    double bodyBottom = 0;
    double y = 0;
    bool pageHasBody = false;
    double bodyTop = 0;
    HeaderRun headerRun;
    std::vector<bool> groupOpen;
    QList<Pending> pending;
    QHash<QFont, QFontMetricsF> fontMetrics;
    QHash<QString, QImage> images;
    std::vector<ReportTotal*> totals;
};

const QFontMetricsF& ReportLayout::metrics(const QFont& font)
{
    // The reference is good only until another font is added, since the hash may then move its
    // entries. Code that measures a second font while it still needs the first has to copy.
    auto it = fontMetrics.find(font);
    if (it == fontMetrics.end())
        it = fontMetrics.insert(font, QFontMetricsF(font, referenceDevice()));
    return it.value();
}

QStringList ReportLayout::wrap(const QString& paragraph, const QFont& font, double width)
{
    // An empty paragraph comes back as one empty line, so blank lines in the text still take up
    // their height.
    if (paragraph.isEmpty() || width <= 0 || metrics(font).horizontalAdvance(paragraph) <= width)
        return {paragraph};
    return reportWrapLines(paragraph, font, width);
}

QString ReportLayout::cut(const QString& line, const QFont& font, double width)
{
    const QFontMetricsF& fm = metrics(font);
    if (line.isEmpty() || width <= 0 || fm.horizontalAdvance(line) <= width + kEpsilon)
        return line;
    // The longest beginning that fits, whole characters (a surrogate pair is one).
    qsizetype lo = 0;
    // Binary search where the first lo characters are known to fit. The middle is rounded up so
    // that each step advances: with lo 3 and hi 4 it tries 4, whereas rounding down would try 3
    // for ever.
    qsizetype hi = line.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(line.left(mid)) <= width + kEpsilon)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the whole
    // pair is dropped.
    if (lo > 0 && lo < line.size() && line.at(lo - 1).isHighSurrogate())
        --lo;
    QString out = line.left(lo);
    // Spaces left at the cut would shift a right-aligned or centred line.
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QFont ReportLayout::fitFigure(const QFont& font, const QStringList& paragraphs, double width)
{
    auto widest = [&](const QFont& f) {
        double w = 0;
        for (const QString& p : paragraphs)
            w = std::max(w, metrics(f).horizontalAdvance(p));
        return w;
    };
    // All the paragraphs share one size, the one that suits the widest of them. A text that
    // already fits keeps its font untouched.
    const double needed = widest(font);
    if (width <= 0 || needed <= width + kEpsilon)
        return font;
    // In half points (or whole pixels) from the size the ratio suggests, never below the
    // floor: a figure smaller than that no longer reads at a glance.
    const bool points = font.pointSizeF() > 0;
    // Qt reports a point size of -1 for a font set in pixels, which is how the two kinds are told
    // apart.
    const double designed = points ? font.pointSizeF() : double(font.pixelSize());
    if (designed <= 0)
        return font;
    const double step = points ? 0.5 : 1.0;
    const double smallest = designed * kFigureFloor;
    QFont fitted = font;
    auto setSize = [&](double size) {
        if (points)
            fitted.setPointSizeF(size);
        else
            fitted.setPixelSize(std::max(1, int(size)));
    };
    // A 10 point figure that needs 100 in a column of 83 gives 8.3, rounded down to 8.0. The floor
    // is 6.0, so the sizes tried are 8.0, 7.5 and so on. The first try is at least one step below
    // the designed size, because that one is known not to fit.
    double size = std::max(smallest, std::min(designed - step, std::floor(designed * width / needed / step) * step));
    for (;;) {
        setSize(size);
        // At the floor the font is returned whether or not the text fits. A caller that depends on
        // the fit must measure again, as layoutText() does for a cut number.
        if (widest(fitted) <= width + kEpsilon || size <= smallest)
            return fitted;
        size = std::max(smallest, size - step);
    }
}

// Works in three stages: the font and the lines are chosen by the kind of text, then the height is
// settled, then the lines that do not fit are dropped. The result starts again from the item's
// designed geometry, in band coordinates. Anyone who lays an item out a second time must therefore
// move it into place again.
void ReportLayout::layoutText(ReportPageItem& out, const ReportTextItem& item, const QString& text)
{
    QFont font = item.font();
    // A copy: fitting a figure measures other sizes, and the cache may move its entries.
    const QFontMetricsF fm = metrics(font);
    out.text = text;
    out.alignment = item.alignment();
    // Taken from the designed font and left alone when a figure shrinks, so the heights of rows do
    // not depend on the values in them.
    out.lineHeight = fm.lineSpacing();
    QRectF rect = item.geometry();
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    QStringList lines;
    double baseline = 0; // how far a shrunk figure moves down to sit on the row's baseline
    if (item.autoSize()) {
        double w = 0;
        for (const QString& p : paragraphs)
            w = std::max(w, fm.horizontalAdvance(p));
        const Qt::Alignment h = item.alignment() & Qt::AlignHorizontal_Mask;
        // The edge or centre the text is aligned to stays put: a right-aligned item from 100 to
        // 200 with a text 30 wide becomes 170 to 200.
        if (h & Qt::AlignRight)
            rect.setLeft(rect.right() - w);
        else if (h & Qt::AlignHCenter)
            rect = QRectF(rect.center().x() - w / 2, rect.top(), w, rect.height());
        else
            rect.setWidth(w);
        lines = paragraphs;
    } else if (isReportFigure(plain)) {
        // A figure cut or broken reads as another figure: it prints whole, in a smaller
        // size when its column is too narrow for it.
        font = fitFigure(font, paragraphs, rect.width());
        baseline = fm.ascent() - metrics(font).ascent();
        lines = paragraphs;
    } else if (item.wordWrap()) {
        for (const QString& p : paragraphs)
            lines << wrap(p, font, rect.width());
    } else {
        // A line that does not wrap is cut at the item's right edge: a long value never
        // prints over the column beside it.
        bool splits = false;
        for (const QString& p : paragraphs) {
            lines << cut(p, font, rect.width());
            // Checked against the paragraph before any trimming of the number, since the length of
            // the cut line tells where the cut fell.
            splits = splits || splitsReportNumber(p, lines.last().size());
        }
        if (splits) {
            // Cut inside a number ("Fecha: 04/03/2", "NOTA 3-15") it would read as another:
            // the whole text smaller when it fits so, else cut before the number.
            const QFont smaller = fitFigure(font, paragraphs, rect.width());
            double widest = 0;
            for (const QString& p : paragraphs)
                widest = std::max(widest, metrics(smaller).horizontalAdvance(p));
            // fitFigure() stops at its floor even when the text is still too wide, hence this
            // second measurement before the smaller font is accepted.
            if (widest <= rect.width() + kEpsilon) {
                font = smaller;
                baseline = fm.ascent() - metrics(font).ascent();
                lines = paragraphs;
            } else {
                // cut() gives exactly one line for each paragraph, so the same index serves both
                // lists.
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    QString& line = lines[i];
                    while (splitsReportNumber(paragraphs.at(i), line.size()))
                        line.chop(1);
                    while (line.endsWith(QLatin1Char(' ')))
                        line.chop(1);
                }
            }
        }
    }
    out.font = font;
    const double textHeight = lines.size() * out.lineHeight;
    // An item designed without a height takes that of its text.
    if (rect.height() <= 0)
        rect.setHeight(textHeight);
    // A stretching item grows to hold its lines but never gets lower than designed.
    if (item.stretch()) {
        rect.setHeight(std::max(rect.height(), textHeight));
    } else {
        // Only whole lines are printed: a height of 30 with lines of 12 holds two. At least one is
        // kept, even in an item lower than a line.
        const int fit = std::max(1, int(std::floor((rect.height() + kEpsilon) / out.lineHeight)));
        if (lines.size() > fit)
            lines = lines.mid(0, fit);
    }
    // Done after the height is settled: an empty text counts as one line until here, so an item
    // without a height of its own still takes up a line.
    if (text.isEmpty())
        lines.clear();
    // If the designed font has an ascent of 12 and the shrunk one 9, the top moves down 3 and the
    // digits stand level with their neighbours. The bottom stays where it was, and the limit keeps
    // the top from passing it.
    if (baseline > 0)
        rect.setTop(rect.top() + std::min(baseline, rect.height()));
    out.lines = lines;
    out.rect = rect;
}

void ReportLayout::evaluateImage(Evaluated& ev, const ReportImage& item)
{
    // A picture set directly on the item goes before its file.
    QImage image = item.image();
    if (image.isNull() && !item.file().isEmpty()) {
        const QString path = Paths::resolve(item.file());
        // A file that is missing or cannot be read is remembered as a null picture, so a detail
        // band does not look for it again on each record.
        auto it = images.find(path);
        if (it == images.end())
            it = images.insert(path, QFileInfo(path).isFile() ? QImage(path) : QImage());
        image = it.value();
    }
    if (image.isNull())
        return; // a missing picture leaves its place blank
    const QRectF box = item.geometry();
    QRectF target = box;
    if (item.stretch()) {
        if (item.keepAspectRatio()) {
            // A picture of 400 by 200 in a box of 100 by 100 becomes 100 by 50; centred, it starts
            // 25 below the box's top. Without the aspect ratio it fills the box.
            const QSizeF s = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            target = QRectF(box.topLeft(), s);
            if (item.center())
                target.moveCenter(box.center());
        }
    } else {
        // Drawn at its own size (its resolution, else one pixel per unit), cut at the item.
        const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : ReportUnits::kPerInch;
        const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : ReportUnits::kPerInch;
        // A picture 300 pixels wide at 300 dots per inch measures one inch, which is kPerInch
        // units. The resolution is stored per metre, and 0.0254 turns it into dots per inch.
        QSizeF natural(image.width() * ReportUnits::kPerInch / dpiX, image.height() * ReportUnits::kPerInch / dpiY);
        target = QRectF(box.topLeft(), natural);
        if (item.center())
            target.moveCenter(box.center());
        const QRectF visible = target.intersected(box);
        if (visible.isEmpty())
            return;
        // Pixels per report unit. The crop is taken from the picture itself: when a centred
        // picture is wider than its box, target starts to the left of it, and that distance in
        // pixels is what gets skipped.
        const double sx = image.width() / natural.width();
        const double sy = image.height() / natural.height();
        const QRect source(int((visible.left() - target.left()) * sx), int((visible.top() - target.top()) * sy),
                           int(std::ceil(visible.width() * sx)), int(std::ceil(visible.height() * sy)));
        image = image.copy(source);
        target = visible;
    }
    ReportPageItem out;
    out.kind = ReportPageItem::Kind::Image;
    out.name = item.name();
    out.rect = target;
    out.image = image;
    ev.items << out;
}

// What one item of a band became: its page items, where it was designed to be, and how much
// taller than designed it grew.
struct ReportLayout::Piece {
    // The piece covers the page items from first up to but not including end. Both are equal when
    // nothing was drawn, as with a missing picture, while a barcode covers many items.
    int first;
    int end;
    QRectF designed;
    double growth = 0;
    bool stretch = false;
    bool frame = false;   // a rectangle or an upright line: it grows with what it holds
    bool upright = false; // an upright line holds what is beside it too
};

void ReportLayout::pushDown(Evaluated& ev, const QList<Piece>& pieces, double designedHeight)
{
    // What grows moves down, by its growth, every item designed below it across the same
    // stretch of the width, then what is below those; an item on the row of one that moved
    // goes with it, so a row stays a row. Items beside the grown one stay where they are.
    // A frame or an upright rule around what grew grows with it.
    const qsizetype n = pieces.size();
    // offset is how far each piece moves down and growth how much taller it gets. Both are worked
    // out from the designed positions and applied to the items at the end, so the order of the
    // items in the band does not matter.
    std::vector<double> offset(size_t(n), 0.0);
    std::vector<double> growth(size_t(n), 0.0);
    for (qsizetype j = 0; j < n; ++j)
        growth[size_t(j)] = pieces.at(j).growth;
    // Two columns that merely share an edge do not count as one above the other. A piece without
    // width, such as an upright line, could never overlap by more than zero, so touching is enough
    // for it.
    auto across = [](const QRectF& a, const QRectF& b) {
        const double common = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
        const bool thin = a.width() <= kEpsilon || b.width() <= kEpsilon;
        return thin ? common >= 0 : common > kEpsilon;
    };
    bool changed = true;
    // One move can cause another further down, so the passes repeat until nothing changes. Values
    // only rise, and the limit on passes ends the loop in any case.
    for (int pass = 0; changed && pass <= n; ++pass) {
        changed = false;
        for (qsizetype j = 0; j < n; ++j) {
            const QRectF& b = pieces.at(j).designed;
            double o = offset[size_t(j)];
            if (pieces.at(j).frame) {
                double g = growth[size_t(j)];
                for (qsizetype k = 0; k < n; ++k) {
                    const QRectF& inner = pieces.at(k).designed;
                    // What the contents moved and grew, less what the frame itself moved, is what
                    // the frame has to grow. If the frame moved 10 and a text inside moved 10 and
                    // grew 24, the frame grows 24.
                    if (k != j && inner.top() >= b.top() - kEpsilon && inner.bottom() <= b.bottom() + kEpsilon
                        && (pieces.at(j).upright || across(inner, b)))
                        g = std::max(g, offset[size_t(k)] + growth[size_t(k)] - o);
                }
                if (g > growth[size_t(j)] + kEpsilon) {
                    growth[size_t(j)] = g;
                    changed = true;
                }
            }
            for (qsizetype k = 0; k < n; ++k) {
                if (k == j)
                    continue;
                const Piece& a = pieces.at(k);
                const double moved = offset[size_t(k)];
                const double grew = growth[size_t(k)];
                if (grew > kEpsilon || moved > kEpsilon) {
                    // The largest push counts, not the sum: under two texts side by side that grew
                    // 12 and 24, an item moves 24. A text that was itself pushed passes on its own
                    // move as well.
                    if (a.designed.bottom() <= b.top() + kEpsilon && across(a.designed, b))
                        o = std::max(o, moved + grew);
                }
                // Tops within one unit of each other are taken as one row, whatever their columns.
                if (moved > o + kEpsilon && std::abs(a.designed.top() - b.top()) <= 1.0)
                    o = moved;
            }
            if (o > offset[size_t(j)] + kEpsilon) {
                offset[size_t(j)] = o;
                changed = true;
            }
        }
    }
    for (qsizetype j = 0; j < n; ++j) {
        const Piece& p = pieces.at(j);
        const double dy = offset[size_t(j)];
        const double grew = growth[size_t(j)];
        // A stretched text already has its grown height from layoutText(); only frames have it
        // added here.
        if (p.frame && grew > 0) {
            for (int i = p.first; i < p.end; ++i)
                ev.items[i].rect.setHeight(ev.items[i].rect.height() + grew);
        }
        if (dy > 0) {
            for (int i = p.first; i < p.end; ++i)
                ev.items[i].rect.translate(0, dy);
            // place() lays these texts out again from the design, which loses the move, so it is
            // kept here to be repeated.
            for (Evaluated::Sys& sys : ev.sys) {
                if (sys.index >= p.first && sys.index < p.end)
                    sys.dy = dy;
            }
        }
        // The band follows what grew and what it moved down; what was designed below the
        // band's bottom stays out of it.
        if (p.first < p.end
            && (p.stretch || ((dy > 0 || grew > 0) && p.designed.bottom() <= designedHeight + kEpsilon)))
            ev.height = std::max(ev.height, p.designed.bottom() + grew + dy);
    }
}

// Turns a band's enabled items into page items, then moves apart what the stretched texts would
// cover and settles the band's height. The data must stand on the right record, since texts and
// totals are read here. The page plays no part yet, apart from texts that wait for place().
ReportLayout::Evaluated ReportLayout::evaluate(const ReportBand& band)
{
    Evaluated ev;
    ev.height = band.height();
    ev.band = band.type();
    QList<Piece> pieces;
    for (ReportItem* item : band.items()) {
        if (!item->enabled())
            continue;
        // The end is filled in after the switch, when it is known how many page items came out.
        Piece piece{int(ev.items.size()), 0, item->geometry()};
        switch (item->kind()) {
        case ReportItem::Kind::Label:
        case ReportItem::Kind::Memo:
        case ReportItem::Kind::SysData:
        case ReportItem::Kind::Total: {
            const auto* text = static_cast<const ReportTextItem*>(item);
            ReportPageItem out;
            out.kind = ReportPageItem::Kind::Text;
            out.name = item->name();
            out.color = item->color();
            const auto* sys
                = item->kind() == ReportItem::Kind::SysData ? static_cast<const ReportSysData*>(item) : nullptr;
            // Page numbers are written when the band lands on its page.
            layoutText(out, *text, sys && sys->needsPage() ? sys->prefix() : text->printedText(r));
            // Across the width it takes (one that follows its text) and as high as designed:
            // one line when no height was given for a text that grows, else all it holds.
            piece.designed.setLeft(out.rect.left());
            piece.designed.setRight(out.rect.right());
            if (piece.designed.height() <= 0)
                piece.designed.setHeight(text->stretch() ? out.lineHeight : out.rect.height());
            if (text->stretch()) {
                piece.stretch = true;
                // A text designed 12 high that came out as three lines of 12 has a growth of 24.
                piece.growth = std::max(0.0, out.rect.bottom() - piece.designed.bottom());
            }
            // Noted before the item is appended, so the current size is the index it is about to
            // get.
            if (sys && sys->needsPage())
                ev.sys.append({int(ev.items.size()), sys, 0.0});
            ev.items << out;
            break;
        }
        case ReportItem::Kind::Image:
            evaluateImage(ev, *static_cast<const ReportImage*>(item));
            break;
        case ReportItem::Kind::Shape: {
            const auto* shape = static_cast<const ReportShape*>(item);
            const QRectF g = shape->geometry();
            ReportPageItem out;
            out.name = item->name();
            out.color = item->color();
            out.penWidth = shape->penWidth();
            switch (shape->shape()) {
            case ReportShape::Shape::HorizontalLine:
                out.kind = ReportPageItem::Kind::Line;
                // The line runs through the middle of its box: one designed from 0 to 10 is drawn
                // at 5.
                out.rect = QRectF(g.left(), g.center().y(), g.width(), 0);
                break;
            case ReportShape::Shape::VerticalLine:
                piece.frame = true;
                piece.upright = true;
                out.kind = ReportPageItem::Kind::Line;
                out.rect = QRectF(g.center().x(), g.top(), 0, g.height());
                break;
            case ReportShape::Shape::Rectangle:
                piece.frame = true;
                out.kind = ReportPageItem::Kind::Rectangle;
                out.rect = g;
                break;
            }
            ev.items << out;
            break;
        }
        case ReportItem::Kind::Barcode39: {
            const auto* code = static_cast<const ReportBarcode39*>(item);
            const QRectF g = code->geometry();
            const QString text = code->printedText(r);
            // One page item for each bar, five to a character; all of them carry the item's name
            // and full text. Code39 throws on a character it cannot draw, and that ends the whole
            // layout.
            for (const Code39::Bar& bar : Code39::bars(text, code->narrowWidth(), code->ratio())) {
                ReportPageItem out;
                out.kind = ReportPageItem::Kind::Bar;
                out.name = item->name();
                out.text = text;
                out.color = item->color();
                out.rect = QRectF(g.left() + bar.left, g.top(), bar.width, g.height());
                ev.items << out;
            }
            break;
        }
        }
        piece.end = int(ev.items.size());
        pieces << piece;
    }
    pushDown(ev, pieces, band.height());
    // What reaches below the band is not printed.
    QList<ReportPageItem> kept;
    QList<Evaluated::Sys> keptSys;
    kept.reserve(ev.items.size());
    int s = 0;
    for (int i = 0; i < ev.items.size(); ++i) {
        // The sys entries are in rising order of index, so a single cursor follows them. Each kept
        // one gets a new index: if item 1 is dropped, a page text at 3 is now at 2.
        const bool sys = s < ev.sys.size() && ev.sys.at(s).index == i;
        // An item that reaches past the bottom is left out whole, not clipped.
        if (ev.items.at(i).rect.bottom() <= ev.height + kEpsilon) {
            if (sys)
                keptSys.append({int(kept.size()), ev.sys.at(s).sys, ev.sys.at(s).dy});
            kept << ev.items.at(i);
        }
        if (sys)
            ++s;
    }
    ev.items = kept;
    ev.sys = keptSys;
    return ev;
}

void ReportLayout::place(Evaluated& ev, double top)
{
    ReportPage& page = doc.pages.last();
    for (const Evaluated::Sys& s : ev.sys) {
        ReportPageItem& item = ev.items[s.index];
        // The page number is now known and the text is laid out afresh. The total number of pages
        // is not, so the current one stands in until run() writes the real count.
        layoutText(item, *s.sys, s.sys->textFor(r, page.number, page.number));
        item.rect.translate(0, s.dy);
        // The index looks ahead to where the item will be after the loop below appends this band's
        // items. The offset holds the whole way from band to page, because the final text starts
        // again from the design.
        if (s.sys->needsPageCount())
            pending.append({int(doc.pages.size()) - 1, int(page.items.size()) + s.index, s.sys,
                            QPointF(content.left(), top + s.dy)});
    }
    for (ReportPageItem& item : ev.items) {
        item.rect.translate(content.left(), top);
        item.band = ev.band;
        page.items << item;
    }
}

// Prints one band at y and says whether it was printed. With body false the band is part of the
// page's head: it never breaks the page, and that is what keeps startPage() from calling itself
// through here.
bool ReportLayout::printBand(ReportBand* band, bool body)
{
    if (!band || !band->enabled())
        return false;
    // Called before the band is measured, so the handler can still change its items or its height,
    // or refuse it by returning false.
    if (band->beforePrint() && !band->beforePrint()(*band))
        return false;
    // On a page with nothing of the body yet there is no break, or a blank page would come out.
    if (body && band->forceNewPage() && pageHasBody)
        breakPage(band->height());
    Evaluated ev = evaluate(*band);
    // A band higher than the whole body is printed all the same once the page is fresh; breaking
    // again would never make room for it.
    if (body && pageHasBody && y + ev.height > bodyBottom + kEpsilon)
        breakPage(ev.height);
    if (body && band->type() == ReportBandType::GroupHeader) {
        // The state is taken before the first heading is placed, since that is the point
        // breakPage() has to go back to.
        if (!headerRun.active) {
            headerRun = HeaderRun();
            headerRun.active = true;
            headerRun.belowBody = pageHasBody;
            headerRun.page = int(doc.pages.size()) - 1;
            headerRun.items = doc.pages.last().items.size();
            headerRun.pending = pending.size();
        }
        headerRun.bands << ev;
        headerRun.groups << band->group();
        headerRun.height += ev.height;
    } else if (body) {
        // Cleared only after the break above, which still needs the run to bring the headings
        // along with this band.
        headerRun.active = false;
    }
    place(ev, y);
    y += ev.height;
    if (body)
        pageHasBody = true;
    return true;
}

void ReportLayout::breakPage(double following)
{
    // Headings go along only if something of the body stands above them, they are on this page,
    // and they fit on one page with the band that follows. In a body of 600, headings of 40 and a
    // line of 20 are carried; headings of 590 with that line are not.
    HeaderRun& run = headerRun;
    const bool carry = run.active && run.belowBody && run.page == int(doc.pages.size()) - 1
                       && run.height + following <= bodyBottom - bodyTop + kEpsilon;
    if (!carry) {
        newPage();
        return;
    }
    // Take the headings off this page and print them again at the top of the next one; their
    // groups are not open yet for that page, or it would print them twice.
    doc.pages.last().items.resize(run.items);
    // The page counts noted for the removed headings go too, or their indexes would point at items
    // that are no longer there.
    pending.resize(run.pending);
    const auto setOpen = [&](bool open) {
        for (size_t i = 0; i < r.m_groups.size(); ++i) {
            if (run.groups.contains(r.m_groups[i].get()))
                groupOpen[i] = open;
        }
    };
    setOpen(false);
    newPage();
    setOpen(true);
    // The headings are now at the top of the body. Moving them again would gain nothing, so a
    // further break leaves them here.
    run.belowBody = false;
    run.page = int(doc.pages.size()) - 1;
    run.items = doc.pages.last().items.size();
    run.pending = pending.size();
    // Each band is copied because place() shifts its items into page coordinates, and the run must
    // keep them as evaluated.
    for (Evaluated ev : std::as_const(run.bands)) {
        place(ev, y);
        y += ev.height;
    }
    pageHasBody = true;
}

// Opens a page and prints its head in a fixed order: page header, title on the first page, column
// header, then the headings of the groups still open. The body starts where these end.
void ReportLayout::startPage()
{
    ReportPage page;
    page.number = int(doc.pages.size()) + 1;
    doc.pages.append(page);
    r.m_pageNumber = page.number;
    y = content.top();
    pageHasBody = false;
    ReportBand* footer = r.band(ReportBandType::PageFooter);
    // The footer's designed height is set aside before anything is printed, so the body stops
    // above it.
    bodyBottom = content.bottom() - (footer && footer->enabled() ? footer->height() : 0);
    if (page.number > 1 || r.firstPageHeader())
        printBand(r.band(ReportBandType::PageHeader), false);
    if (page.number == 1)
        printBand(r.band(ReportBandType::Title), false);
    printBand(r.band(ReportBandType::ColumnHeader), false);
    if (page.number > 1) {
        for (size_t g = 0; g < r.m_groups.size(); ++g) {
            // Printed as part of the page's head, so these repeated headings do not join the run
            // of headings that may be carried on.
            if (groupOpen[g] && r.m_groups[g]->reprintHeaderOnNewPage())
                printBand(r.m_groups[g]->header(), false);
        }
    }
    bodyTop = y;
}

void ReportLayout::finishPage(bool last)
{
    ReportBand* footer = r.band(ReportBandType::PageFooter);
    if (footer && footer->enabled() && (!last || r.lastPageFooter())) {
        if (!footer->beforePrint() || footer->beforePrint()(*footer)) {
            Evaluated ev = evaluate(*footer);
            // Placed from the bottom up: a footer 30 high starts 30 above the content's lower
            // edge, wherever the body ended.
            place(ev, content.bottom() - ev.height);
        }
    }
    // Totals in the page header and footer start again with each page, whether or not the footer
    // was printed.
    resetTotals(r.band(ReportBandType::PageHeader));
    resetTotals(footer);
}

void ReportLayout::newPage()
{
    finishPage(false);
    startPage();
}

void ReportLayout::accumulate()
{
    for (ReportTotal* t : totals)
        t->accumulate(r);
}

void ReportLayout::resetTotals(const ReportBand* band)
{
    if (!band)
        return;
    // Disabled totals are reset as well, since accumulate() adds to them too.
    for (ReportItem* item : band->items()) {
        if (item->kind() == ReportItem::Kind::Total)
            static_cast<ReportTotal*>(item)->reset();
    }
}

// Walks the records in order. For each one it finds the outermost group whose key changed, prints
// the footers of the groups that end, then the new headings, then adds to the totals and prints
// the detail. After the last record come the remaining footers, the summary and the last page's
// foot.
ReportDocument ReportLayout::run()
{
    doc.title = r.title();
    doc.pageLayout = QPageLayout(r.pageSize(), r.orientation(), QMarginsF());
    content = r.contentRect();
    ReportData* data = r.data();
    // Without data the report prints once, for forms that need no records. Data with no rows gives
    // a document without pages, or with printIfEmpty() the fixed bands and the summary but no
    // detail.
    const int n = data ? data->count() : 1;
    if (n == 0 && !r.printIfEmpty())
        return doc;

    // Totals of every band, all from zero.
    auto collect = [&](ReportBand* band) {
        if (!band)
            return;
        for (ReportItem* item : band->items()) {
            if (item->kind() == ReportItem::Kind::Total) {
                auto* t = static_cast<ReportTotal*>(item);
                // The totals belong to the report and outlive the layout, so what an earlier
                // prepare() left in them has to go.
                t->reset();
                totals.push_back(t);
            }
        }
    };
    for (const auto& b : r.m_bands)
        collect(b.get());
    for (const auto& g : r.m_groups) {
        collect(g->header());
        collect(g->footer());
    }

    const size_t groups = r.m_groups.size();
    groupOpen.assign(groups, false);
    std::vector<QVariant> previous(groups);

    startPage();
    for (int i = 0; i < n; ++i) {
        if (data)
            data->setRow(i);
        r.m_recordNumber = i + 1;
        std::vector<QVariant> keys(groups);
        for (size_t g = 0; g < groups; ++g)
            keys[g] = r.m_groups[g]->key();
        // Equal to groups when nothing changed. Otherwise all groups from this one inwards end:
        // with keys (A, 1) followed by (B, 1) it is 0, and the inner group starts again although
        // its own key is the same. The first record opens them all.
        size_t changed = groups;
        if (i == 0) {
            changed = 0;
        } else {
            for (size_t g = 0; g < groups; ++g) {
                if (!(keys[g] == previous[g])) {
                    changed = g;
                    break;
                }
            }
        }
        if (i > 0 && changed < groups) {
            // The footers of the groups that end belong to the record before.
            if (data)
                data->setRow(i - 1);
            r.m_recordNumber = i;
            // Counts from the innermost group out to the changed one: with 3 groups and changed at
            // 1 it visits 2 and then 1.
            for (size_t g = groups; g-- > changed;) {
                printBand(r.m_groups[g]->footer(), true);
                // Closed only after its footer is printed, so if the footer falls on a new page
                // the group's heading can still be repeated there.
                groupOpen[g] = false;
                resetTotals(r.m_groups[g]->header());
                resetTotals(r.m_groups[g]->footer());
            }
            // Back to the current record, which the headings and the detail read.
            if (data)
                data->setRow(i);
            r.m_recordNumber = i + 1;
        }
        // The headings of a record whose line was not printed head nothing more: the new
        // headings are a chain of their own, kept with what they head. Left in the old chain
        // they would make it longer than a page, and nothing would be carried.
        if (changed < groups)
            headerRun.active = false;
        for (size_t g = changed; g < groups; ++g) {
            printBand(r.m_groups[g]->header(), true);
            // Opened only after its heading is printed; opened earlier, a page break caused by the
            // heading itself would print it twice.
            groupOpen[g] = true;
        }
        // A total in the detail band thus includes the line it stands on, and one in a heading
        // shows what was added before this record. A record counts even when its detail is not
        // printed.
        accumulate();
        printBand(r.band(ReportBandType::Detail), true);
        previous = std::move(keys);
    }
    if (n > 0) {
        // The data still stands on the last record, which is the one these footers belong to.
        for (size_t g = groups; g-- > 0;) {
            printBand(r.m_groups[g]->footer(), true);
            groupOpen[g] = false;
        }
    }
    printBand(r.band(ReportBandType::Summary), true);
    finishPage(true);

    const int count = doc.pageCount();
    for (const Pending& p : pending) {
        ReportPageItem& item = doc.pages[p.page].items[p.item];
        // The text is built again with the true count, so its length and alignment are right, and
        // the offset kept by place() takes it back to its spot on the page.
        layoutText(item, *p.sys, p.sys->textFor(r, doc.pages.at(p.page).number, count));
        item.rect.translate(p.offset);
    }
    return doc;
}

ReportDocument Report::prepare()
{
    // Run before the state is saved and the layout starts, so a hook can still change the data
    // source, the bands or the title.
    for (const auto& hook : m_prepareHooks)
        hook(*this);
    // Taken once, so that the whole document shares one print time however long the layout takes.
    m_printDateTime = Clock::now();
    m_recordNumber = 0;
    m_pageNumber = 0;
    // A destructor does the cleaning up so that it also happens when the layout throws, as it does
    // for a bad barcode.
    struct Guard {
        Report& r;
        ~Guard()
        {
            if (r.m_data)
                r.m_data->restoreState();
            r.m_recordNumber = 0;
            r.m_pageNumber = 0;
        }
    };
    // Saved before the guard exists: if saving throws, nothing is restored that was not saved.
    if (m_data)
        m_data->saveState();
    Guard guard{*this};
    ReportLayout layout(*this);
    return layout.run();
}

} // namespace kadmo
