/*
 * Paints the pictures of a new installation with QPainter and saves them as PNG files.
 * writeDemoArtwork walks two tables, one of skins and one of corner pictures, and hands each
 * finished image to writeIfMissing, which decides whether it reaches the disk. Each composition
 * derives its palette from a single base colour and draws with shared helpers. The helpers that
 * change the painter's pen, brush or font restore them afterwards, so the order of the calls
 * decides only what lies on top.
 */
#include "client/install/demoartwork.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace kadmo::shell {

namespace {

struct Palette {
    QColor base;
    QColor deep;
    QColor light;
};

// darker(170) divides the HSV brightness by 1.7 and lighter(160) multiplies it by 1.6: the grey 88
// gives about 52 and 141. Where the result would pass the maximum, as with the blue, Qt takes the
// excess off the saturation and the colour turns paler.
Palette paletteOf(const QColor& base) { return Palette{base, base.darker(170), base.lighter(160)}; }

const QColor kBlue(0, 120, 215);
const QColor kBlack(88, 88, 88);
const QColor kGreen(73, 102, 86);

// A stylised molar: a rounded crown over two roots.
QPainterPath toothPath(const QRectF& r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal x = r.left();
    const qreal y = r.top();
    QPainterPath p;
    // Clockwise from the dip in the middle of the crown: right side, right root, arch, left root,
    // left side. Each point has its mirror at 1 - x (0.62 and 0.38, 0.82 and 0.18), so a change on
    // one side needs the same on the other. The arch between the roots peaks at 0.70 of the
    // height: a quarter of 0.82 plus three quarters of 0.66.
    p.moveTo(x + 0.50 * w, y + 0.12 * h);
    p.cubicTo(x + 0.62 * w, y + 0.00 * h, x + 0.98 * w, y + 0.00 * h, x + 0.98 * w, y + 0.30 * h);
    p.cubicTo(x + 0.98 * w, y + 0.50 * h, x + 0.86 * w, y + 0.58 * h, x + 0.82 * w, y + 0.78 * h);
    p.cubicTo(x + 0.78 * w, y + 1.00 * h, x + 0.66 * w, y + 1.00 * h, x + 0.63 * w, y + 0.82 * h);
    p.cubicTo(x + 0.60 * w, y + 0.66 * h, x + 0.40 * w, y + 0.66 * h, x + 0.37 * w, y + 0.82 * h);
    p.cubicTo(x + 0.34 * w, y + 1.00 * h, x + 0.22 * w, y + 1.00 * h, x + 0.18 * w, y + 0.78 * h);
    p.cubicTo(x + 0.14 * w, y + 0.58 * h, x + 0.02 * w, y + 0.50 * h, x + 0.02 * w, y + 0.30 * h);
    p.cubicTo(x + 0.02 * w, y + 0.00 * h, x + 0.38 * w, y + 0.00 * h, x + 0.50 * w, y + 0.12 * h);
    p.closeSubpath();
    return p;
}

void fillGradient(QPainter& p, const QRectF& r, const QColor& from, const QColor& to)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, from);
    g.setColorAt(1.0, to);
    p.fillRect(r, g);
}

// Soft rings of light, the common motif of every picture.
void drawRings(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Each ring is larger, thinner and fainter than the one inside it: radius +0, +34, +68, +102,
    // pen 18, 15, 12, 9, opacity 0.10 down to 0.04. A sixth ring would have no opacity left, so
    // adding more needs a smaller step.
    for (int i = 0; i < 4; ++i) {
        QColor c = colour;
        c.setAlphaF(0.10 - i * 0.02);
        p.setPen(QPen(c, 18 - i * 3));
        const qreal r = radius + i * 34;
        p.drawEllipse(centre, r, r);
    }
    p.restore();
}

void drawTooth(QPainter& p, const QRectF& r, const QColor& fill, const QColor& outline)
{
    p.save();
    // One fortieth of the width, but at least 1.5: the splash tooth, 92 wide, gets 2.3, and the
    // floor takes over below a width of 60.
    p.setPen(QPen(outline, qMax<qreal>(1.5, r.width() / 40)));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, fill);
    g.setColorAt(1.0, fill.darker(115));
    p.setBrush(g);
    p.drawPath(toothPath(r));
    // A highlight on the crown.
    QColor shine(255, 255, 255, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(
        QRectF(r.left() + r.width() * 0.18, r.top() + r.height() * 0.12, r.width() * 0.18, r.height() * 0.14));
    p.restore();
}

void drawText(QPainter& p, const QRectF& r, const QString& text, int pixelSize, bool bold, const QColor& colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, qreal spacing = 0)
{
    p.save();
    QFont f(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so the lettering fits the fixed rectangles whatever the
    // resolution.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, int(align), text);
    p.restore();
}

QImage splash(const QColor& base)
{
    const Palette c = paletteOf(base);
    QImage img(500, 270, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fillGradient(p, img.rect(), c.base.lighter(115), c.deep);
    drawRings(p, QPointF(430, 60), 60, Qt::white);
    // A band at the foot for the version caption.
    QColor band = c.deep.darker(130);
    band.setAlpha(170);
    p.fillRect(QRectF(0, 232, 500, 38), band);
    drawTooth(p, QRectF(40, 62, 92, 100), QColor(250, 252, 255), c.deep);
    drawText(p, QRectF(150, 58, 330, 70), QStringLiteral("KADMO"), 60, true, Qt::white,
             Qt::AlignLeft | Qt::AlignVCenter, 6);
    p.setPen(QPen(QColor(255, 255, 255, 170), 2));
    p.drawLine(QPointF(154, 132), QPointF(470, 132));
    drawText(p, QRectF(154, 138, 330, 26), QStringLiteral("Clínicas de Odontología"), 19, false, Qt::white);
    drawText(p, QRectF(154, 164, 330, 22), QStringLiteral("Sistema de administración"), 14, false,
             QColor(255, 255, 255, 200));
    return img;
}

QImage background(const QColor& base)
{
    const Palette c = paletteOf(base);
    QImage img(1600, 900, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top = c.light.lighter(150);
    QColor bottom = c.light;
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, bottom);
    p.fillRect(img.rect(), g);
    // Drawn in the base colour, since the ground here is a lightened form of it and the rings show
    // as faint darker circles.
    drawRings(p, QPointF(1350, 160), 120, c.base);
    drawRings(p, QPointF(180, 780), 90, c.base);
    return img;
}

enum class Season { Normal, September, December };

QImage corner(const QColor& base, Season season)
{
    const Palette c = paletteOf(base);
    QImage img(408, 315, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it also leaves the area outside the rounded
    // card transparent, which is why this picture has an alpha channel.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath card;
    card.addRoundedRect(QRectF(4, 4, 400, 307), 18, 18);
    QLinearGradient g(0, 0, 408, 315);
    g.setColorAt(0.0, c.base.lighter(120));
    g.setColorAt(1.0, c.deep);
    p.fillPath(card, g);
    // From here on the drawing is cut to the card: the outermost ring, with a radius of 152 about
    // x = 340, would otherwise run past the right edge at 404.
    p.setClipPath(card);
    drawRings(p, QPointF(340, 70), 50, Qt::white);

    drawTooth(p, QRectF(148, 40, 112, 122), QColor(250, 252, 255), c.deep);
    drawText(p, QRectF(0, 170, 408, 56), QStringLiteral("KADMO"), 46, true, Qt::white, Qt::AlignCenter, 5);
    drawText(p, QRectF(0, 224, 408, 26), QStringLiteral("Clínicas de Odontología"), 17, false,
             QColor(255, 255, 255, 220), Qt::AlignCenter);

    if (season == Season::September) {
        // The national colours along the foot of the card.
        const QColor stripes[3] = {QColor(0, 104, 71), QColor(255, 255, 255), QColor(206, 17, 38)};
        // Each stripe is a third of 400 plus 1 pixel, so neighbours overlap and leave no seam: 4
        // to 138.3, 137.3 to 271.7, 270.7 to 405. The clip trims the last one at 404.
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(4 + i * 400.0 / 3, 288, 400.0 / 3 + 1, 23), stripes[i]);
        drawText(p, QRectF(0, 254, 408, 30), QStringLiteral("¡Viva México!"), 18, true, Qt::white, Qt::AlignCenter);
    } else if (season == Season::December) {
        p.save();
        p.setPen(QPen(QColor(255, 255, 255, 190), 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF flakes[] = {{40, 40}, {80, 120}, {350, 200}, {370, 120}, {60, 250}, {300, 30}, {30, 170}};
        for (const QPointF& f : flakes) {
            // Three strokes through the centre at 0, 60 and 120 degrees make six arms of 9 pixels.
            for (int k = 0; k < 3; ++k) {
                const qreal a = qDegreesToRadians(60.0 * k);
                const QPointF d(qCos(a) * 9, qSin(a) * 9);
                p.drawLine(f - d, f + d);
            }
        }
        p.restore();
        drawText(p, QRectF(0, 254, 408, 30), QStringLiteral("Felices Fiestas"), 18, true, Qt::white, Qt::AlignCenter);
    }
    p.end();
    return img;
}

// Returns false both for a file that was already there and for one that could not be saved; only
// files really written join the list.
bool writeIfMissing(const QString& path, const QImage& image, QStringList& written)
{
    if (QFileInfo::exists(path))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Also catches a folder that could not be made. The failure is only logged, so the remaining
    // pictures are still tried.
    if (!image.save(path, "PNG")) {
        qWarning("No se pudo escribir la imagen %s", qPrintable(path));
        return false;
    }
    written << path;
    return true;
}

} // namespace

QStringList writeDemoArtwork(const QString& root)
{
    QStringList written;
    const QDir dir(root);
    const struct {
        const char* folder;
        QColor colour;
    } skins[] = {{"Ini/skinblue", kBlue}, {"Ini/skinblack", kBlack}, {"Ini/skingreen", kGreen}};
    for (const auto& s : skins) {
        const QString folder = dir.filePath(QString::fromLatin1(s.folder));
        writeIfMissing(folder + QStringLiteral("/BITMAP_0.png"), splash(s.colour), written);
        writeIfMissing(folder + QStringLiteral("/BITMAP_1.png"), background(s.colour), written);
    }

    // kadmodic.png takes this red instead of a skin colour; only the green style has a December
    // picture of its own.
    const QColor december(150, 30, 45);
    const struct {
        const char* name;
        QColor colour;
        Season season;
    } pictures[] = {
        {"kadmoblu.png", kBlue, Season::Normal},         {"kadmoblu_sep.png", kBlue, Season::September},
        {"kadmoblk.png", kBlack, Season::Normal},        {"kadmoblk_sep.png", kBlack, Season::September},
        {"kadmodic.png", december, Season::December},    {"kadmogre.png", kGreen, Season::Normal},
        {"kadmogre_sep.png", kGreen, Season::September}, {"kadmogre_dic.png", kGreen, Season::December},
    };
    const QString images = dir.filePath(QStringLiteral("Images/KADMO"));
    for (const auto& pic : pictures)
        writeIfMissing(images + QLatin1Char('/') + QString::fromLatin1(pic.name), corner(pic.colour, pic.season),
                       written);
    return written;
}

} // namespace kadmo::shell
