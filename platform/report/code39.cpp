/*
 * Turns text into the bar positions of a Code 39 barcode, working from one table of nine-element
 * patterns. Text is checked against the table before anything is measured, and a character outside
 * it throws a ReportError that names the character and its position. bars() and width() add up the
 * same elements and gaps, so a change to the spacing must be made in both. The text is encoded
 * exactly as given: no start or stop "*" is added.
 */
#include "platform/report/code39.h"

#include "platform/report/reporterror.h"

namespace kadmo {

namespace {
struct Entry {
    char c;
    // Nine bits from the first bar to the last; 1 is a wide element.
    unsigned short wide;
};

// The standard Code 39 table.
constexpr Entry kTable[] = {
    {'0', 0x034}, {'1', 0x121}, {'2', 0x061}, {'3', 0x160}, {'4', 0x031}, {'5', 0x130}, {'6', 0x070}, {'7', 0x025},
    {'8', 0x124}, {'9', 0x064}, {'A', 0x109}, {'B', 0x049}, {'C', 0x148}, {'D', 0x019}, {'E', 0x118}, {'F', 0x058},
    {'G', 0x00D}, {'H', 0x10C}, {'I', 0x04C}, {'J', 0x01C}, {'K', 0x103}, {'L', 0x043}, {'M', 0x142}, {'N', 0x013},
    {'O', 0x112}, {'P', 0x052}, {'Q', 0x007}, {'R', 0x106}, {'S', 0x046}, {'T', 0x016}, {'U', 0x181}, {'V', 0x0C1},
    {'W', 0x1C0}, {'X', 0x091}, {'Y', 0x190}, {'Z', 0x0D0}, {'-', 0x085}, {'.', 0x184}, {' ', 0x0C4}, {'$', 0x0A8},
    {'/', 0x0A2}, {'+', 0x08A}, {'%', 0x02A}, {'*', 0x094},
};

const Entry* find(QChar c)
{
    // Without this test the cast to char could drop the high byte, and U+0141 would pass for "A"
    // (0x41). Small letters are not in the table and are not found either.
    if (c.unicode() > 0x7f)
        return nullptr;
    const char l = char(c.unicode());
    for (const Entry& e : kTable) {
        if (e.c == l)
            return &e;
    }
    return nullptr;
}

QString shown(QChar c)
{
    if (c == QLatin1Char(' '))
        return QStringLiteral("espacio");
    // Control characters would be invisible in the message, so a line feed is shown as "U+000A".
    if (!c.isPrint())
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\"%1\"").arg(c);
}

// `index` counts from 0; the message counts from 1.
[[noreturn]] void refuse(const QString& text, int index)
{
    throw ReportError(QStringLiteral("El texto \"%1\" no se puede imprimir en código de barras 39: el carácter %2 "
                                     "(posición %3) no existe en esa codificación.")
                          .arg(text, shown(text.at(index)))
                          .arg(index + 1));
}
} // namespace

const QString& Code39::characters()
{
    static const QString all = [] {
        QString s;
        for (const Entry& e : kTable)
            s += QLatin1Char(e.c);
        return s;
    }();
    return all;
}

bool Code39::contains(QChar c) { return find(c) != nullptr; }

// Spells the pattern in "n" and "w", highest bit first: "0" is 0x034, or 000110100, which gives
// "nnnwwnwnn".
QString Code39::pattern(QChar c)
{
    const Entry* e = find(c);
    if (!e)
        refuse(QString(c), 0);
    QString p(9, QLatin1Char('n'));
    for (int i = 0; i < 9; ++i) {
        if (e->wide & (1u << (8 - i)))
            p[i] = QLatin1Char('w');
    }
    return p;
}

void Code39::check(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (!find(text.at(i)))
            refuse(text, i);
    }
}

QList<Code39::Bar> Code39::bars(const QString& text, double narrow, double ratio)
{
    check(text);
    // Written as a negation so that NaN, which fails every comparison, is refused as well; the
    // ratio test below does the same.
    if (!(narrow > 0))
        throw ReportError(QStringLiteral("El ancho de la barra angosta del código de barras debe ser mayor que cero."));
    if (!(ratio >= 2))
        throw ReportError(
            QStringLiteral("La proporción entre barra ancha y angosta del código de barras debe ser al menos 2."));
    const double wide = narrow * ratio;
    QList<Bar> out;
    out.reserve(text.size() * 5);
    double x = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (i > 0)
            x += narrow; // the gap between characters
        // Cannot be null, since check() has passed every character.
        const Entry* e = find(text.at(i));
        for (int k = 0; k < 9; ++k) {
            const double w = (e->wide & (1u << (8 - k))) ? wide : narrow;
            // Even elements are bars and odd ones are spaces, which only move x. For "0" with
            // narrow 1 and ratio 2 the bars start at 0, 2, 5, 8 and 11, and the character ends at
            // 12.
            if (k % 2 == 0)
                out.append(Bar{x, w});
            x += w;
        }
    }
    return out;
}

double Code39::width(const QString& text, double narrow, double ratio)
{
    check(text);
    // For no characters the formula would count minus one gap. With narrow 1 and ratio 2 one
    // character takes 12 and two take 25.
    if (text.isEmpty())
        return 0;
    // Six narrow and three wide elements per character, one narrow gap between characters.
    return text.size() * (6 * narrow + 3 * narrow * ratio) + (text.size() - 1) * narrow;
}

} // namespace kadmo
