/*
 * Looks through the pages of a laid-out report for printing faults and returns them as Spanish
 * sentences. defectosDeImpresion goes page by page: it turns each text into ink rectangles with
 * tintaDeTexto, tests that text by itself, then looks at the foot of the page and last compares
 * the ink of the texts two by two. textosRecortados shares the test for cut text but lists words
 * as well as figures. The only state kept between calls is the cache of font metrics.
 */
#include "revisionreporte.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>

namespace kadmo::prueba {

namespace {

// Text is measured as the layout measures it: at the resolution of the design units.
const QFontMetricsF& medidas(const QFont& font)
{
    // The reference handed back points into this hash, and inserting another font can move its
    // entries, so a caller must finish with it before asking for the next one.
    static QHash<QFont, QFontMetricsF> cache;
    auto it = cache.find(font);
    if (it == cache.end())
        it = cache.insert(font, QFontMetricsF(font, reportMeasureDevice()));
    return it.value();
}

QString sinBlancos(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QString corto(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // 57 characters and three dots make 60, so a shortened text is no longer than the longest one
    // left whole.
    return t.size() > 60 ? t.left(57) + QStringLiteral("...") : t;
}

// Ink that touches by a hair (a descender on the next row's ascender) is not a fault
// anyone reads wrong; ink that covers more than that is.
constexpr double kHolguraX = 1.0;
constexpr double kHolguraY = 2.0;

// A line of the text that ends inside a number, cut there or broken onto the next line:
// "NOTA 3-15" of "NOTA 3-1520" reads as another note.
bool numeroPartido(const ReportPageItem& item)
{
    QString texto = item.text;
    texto.remove(QLatin1Char('\r'));
    // Each search starts where the previous line ended, so a repeated line finds its own place: in
    // "12\n12" the second is found at 3, not again at 0.
    qsizetype desde = 0;
    for (const QString& linea : item.lines) {
        if (linea.isEmpty())
            continue;
        const qsizetype donde = texto.indexOf(linea, desde);
        // A line that is not in the text as laid out gives no position to judge, so the text
        // counts as not split.
        if (donde < 0)
            return false;
        desde = donde + linea.size();
        // `desde` is now the offset just past the line: 9 for "NOTA 3-15" in "NOTA 3-1520",
        // between the 5 and the 2.
        if (splitsReportNumber(texto, desde))
            return true;
    }
    return false;
}

bool esDelCuerpo(ReportBandType band)
{
    return band == ReportBandType::GroupHeader || band == ReportBandType::Detail || band == ReportBandType::GroupFooter
           || band == ReportBandType::Summary;
}

bool seEncima(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    // Both overlaps must exceed their allowance: rows that share 50 units of width but only 2 of
    // height do not count. Rectangles apart intersect in an empty one, of width 0.
    return i.width() > kHolguraX && i.height() > kHolguraY;
}

} // namespace

QString textoLargo(const QString& palabras, int n)
{
    QString t;
    // With "AB" and 6 the loop builds "AB AB ", and the last blank becomes Z: "AB ABZ". Without
    // that, trimming would make the text shorter than `n`.
    while (t.size() < n)
        t += palabras + QLatin1Char(' ');
    t.truncate(n);
    if (t.endsWith(QLatin1Char(' ')))
        t[n - 1] = QLatin1Char('Z');
    return t;
}

QList<QRectF> tintaDeTexto(const ReportPageItem& item)
{
    QList<QRectF> out;
    if (item.kind != ReportPageItem::Kind::Text)
        return out;
    const QFontMetricsF& fm = medidas(item.font);
    const Qt::Alignment h = item.alignment & Qt::AlignHorizontal_Mask;
    const double alto = fm.ascent() + fm.descent();
    // The index counts blank lines too, though they give no rectangle, so the lines below them
    // keep their height on the page.
    for (int i = 0; i < item.lines.size(); ++i) {
        const QString& line = item.lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        // Leading and trailing blanks move the ink but leave no ink of their own.
        const qsizetype inicio = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
        const double antes = fm.horizontalAdvance(line.left(inicio));
        const double ancho = fm.horizontalAdvance(line.trimmed());
        const double total = fm.horizontalAdvance(line);
        double left = item.rect.left();
        if (h & Qt::AlignRight)
            left = item.rect.right() - total;
        else if (h & Qt::AlignHCenter)
            left = item.rect.center().x() - total / 2;
        out << QRectF(left + antes, item.rect.top() + i * item.lineHeight, ancho, alto);
    }
    return out;
}

bool textoRecortado(const ReportPageItem& item)
{
    if (item.kind != ReportPageItem::Kind::Text || item.text.isEmpty())
        return false;
    // Wrapping changes only blanks, so with these removed a whole text equals its joined lines:
    // "uno dos" laid out as "uno" and "dos" gives "unodos" on both sides, and a lost letter makes
    // them differ.
    return sinBlancos(item.lines.join(QString())) != sinBlancos(item.text);
}

bool esCifra(const QString& text) { return isReportFigure(text); }

QStringList defectosDeImpresion(const ReportDocument& document)
{
    QStringList out;
    const QSizeF papel = document.pageSize();
    for (const ReportPage& page : document.pages) {
        struct Tinta {
            // Points into the document's own items, which outlive this list.
            const ReportPageItem* item;
            QList<QRectF> lineas;
        };
        QList<Tinta> tintas;
        for (const ReportPageItem& item : page.items) {
            if (item.kind != ReportPageItem::Kind::Text)
                continue;
            tintas.append({&item, tintaDeTexto(item)});
            // A cut figure is reported as cut and not also as split. Other cut texts are left out
            // here unless a number in them is broken.
            if (textoRecortado(item) && esCifra(item.text))
                out << QStringLiteral("página %1: la cifra %2 «%3» se imprime cortada: «%4»")
                           .arg(page.number)
                           .arg(item.name, item.text, item.lines.join(QLatin1Char(' ')));
            else if (numeroPartido(item))
                out << QStringLiteral("página %1: un número de %2 «%3» se imprime partido: «%4»")
                           .arg(page.number)
                           .arg(item.name, corto(item.text), item.lines.join(QLatin1Char('|')));
            // One line outside the paper is enough, so an item is reported once however many of
            // its lines fall outside.
            for (const QRectF& r : tintas.last().lineas) {
                if (r.left() < -kHolguraX || r.right() > papel.width() + kHolguraX || r.top() < 0
                    || r.bottom() > papel.height() + kHolguraY) {
                    out << QStringLiteral("página %1: %2 «%3» sale del papel")
                               .arg(page.number)
                               .arg(item.name, corto(item.text));
                    break;
                }
            }
        }
        // A heading left at the foot of a page, what it heads on the next one.
        if (page.number < document.pageCount()) {
            // Steps back over the closing items outside the body, leaving `ultimo` one past the
            // last body item, or 0 if there is none. With Detail, GroupHeader and one item outside
            // the body it goes from 3 to 2, and the item at 1 is the lone heading. This relies on
            // items standing in the order of the page.
            qsizetype ultimo = page.items.size();
            while (ultimo > 0 && !esDelCuerpo(page.items.at(ultimo - 1).band))
                --ultimo;
            QStringList encabezado;
            // Walks backwards through the adjoining heading items, so prepending restores their
            // reading order.
            for (qsizetype i = ultimo; i > 0 && page.items.at(i - 1).band == ReportBandType::GroupHeader; --i) {
                if (page.items.at(i - 1).kind == ReportPageItem::Kind::Text && !page.items.at(i - 1).text.isEmpty())
                    encabezado.prepend(page.items.at(i - 1).text);
            }
            if (ultimo > 0 && page.items.at(ultimo - 1).band == ReportBandType::GroupHeader)
                out << QStringLiteral("página %1: el encabezado de grupo «%2» queda solo al pie de la página")
                           .arg(page.number)
                           .arg(corto(encabezado.join(QLatin1Char(' '))));
        }
        for (int a = 0; a < tintas.size(); ++a) {
            // Starting after `a` takes each pair once and keeps a text from being compared with
            // itself.
            for (int b = a + 1; b < tintas.size(); ++b) {
                bool encima = false;
                for (const QRectF& ra : tintas.at(a).lineas) {
                    for (const QRectF& rb : tintas.at(b).lineas) {
                        if (seEncima(ra, rb)) {
                            encima = true;
                            break;
                        }
                    }
                    // The inner break leaves only one loop; this one ends the pair, so it is
                    // reported once.
                    if (encima)
                        break;
                }
                if (encima)
                    out << QStringLiteral("página %1: %2 «%3» se imprime sobre %4 «%5»")
                               .arg(page.number)
                               .arg(tintas.at(a).item->name, corto(tintas.at(a).item->text), tintas.at(b).item->name,
                                    corto(tintas.at(b).item->text));
            }
        }
    }
    return out;
}

QStringList textosRecortados(const ReportDocument& document)
{
    QStringList out;
    for (const ReportPage& page : document.pages) {
        for (const ReportPageItem& item : page.items) {
            if (textoRecortado(item))
                out << QStringLiteral("página %1: %2 «%3» → «%4»")
                           .arg(page.number)
                           .arg(item.name, corto(item.text), corto(item.lines.join(QLatin1Char(' '))));
        }
    }
    return out;
}

} // namespace kadmo::prueba
