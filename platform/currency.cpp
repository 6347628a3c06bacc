/*
 * Does money arithmetic on a 64-bit count of ten-thousandths. Text, and doubles that the quick
 * path cannot settle, become decimal digits with a power of ten, which roundUnits turns into
 * units. Sums and products are computed in 128 bits and narrowed with a range check. fromString
 * and tryFromDouble answer unusable input with an empty optional, while fromDouble and the
 * operators throw std::range_error. Rounding takes halves to even, except in format, which takes
 * them away from zero.
 */
#include "platform/currency.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kadmo {

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// The range is symmetric: the lowest qint64 is left out, so a value accepted here can always be
// negated.
constexpr UInt128 kMaxMagnitude = UInt128(std::numeric_limits<qint64>::max());

[[noreturn]] void outOfRange()
{
    throw std::range_error(QStringLiteral("El importe está fuera del intervalo admitido.").toStdString());
}

QByteArray digitsOf(UInt128 v)
{
    if (v == 0)
        return QByteArrayLiteral("0");
    QByteArray out;
    while (v > 0) {
        out.prepend(char('0' + int(v % 10)));
        v /= 10;
    }
    return out;
}

// sign * digits * 10^exp, in ten-thousandths, to the nearest whole one, halves to even.
std::optional<qint64> roundUnits(bool negative, QByteArray digits, int exp)
{
    // Leading zeros go first, so that the size counts significant digits in the limits below.
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        return 0;

    QByteArray keep;
    bool up = false;
    if (exp >= 0) {
        // The largest qint64 has 19 digits, so a longer number cannot fit; stopping here also
        // avoids building a long run of zeros for a large exponent.
        if (digits.size() + exp > 19)
            return std::nullopt;
        keep = digits + QByteArray(exp, '0');
    } else {
        // Splits the digits at the unit. 1.00005 arrives as "100005" with exp -1: keep is "10000",
        // rest is "5", and the even keep stays. 1.00015 leaves the odd "10001", which goes up to
        // 10002.
        const qsizetype intDigits = digits.size() + exp;
        if (intDigits < 0)
            return 0; // below a tenth of the unit
        keep = digits.left(intDigits);
        const QByteArray rest = digits.mid(intDigits);
        if (rest[0] > '5') {
            up = true;
        } else if (rest[0] == '5') {
            const bool beyondHalf = rest.mid(1).count('0') != rest.size() - 1;
            const bool odd = !keep.isEmpty() && (keep.back() - '0') % 2 == 1;
            up = beyondHalf || odd;
        }
        if (keep.size() > 19)
            return std::nullopt;
    }
    UInt128 v = 0;
    for (char c : keep)
        v = v * 10 + UInt128(c - '0');
    if (up)
        ++v;
    if (v > kMaxMagnitude)
        return std::nullopt;
    return negative ? -qint64(v) : qint64(v);
}

struct Decimal {
    bool negative = false;
    QByteArray digits; // mantissa digits, no point
    int exp = 0;       // value = digits * 10^exp
};

// "-12.345", "5e-05", "1.5E+3" (what the shortest text of a double looks like).
std::optional<Decimal> parseDecimal(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    Decimal d;
    d.negative = m.captured(1) == QLatin1String("-");
    d.digits = (m.captured(2) + m.captured(3)).toLatin1();
    // Each digit after the point lowers the exponent by one: "12.345" is 12345 with exp -3, and
    // "1.5E+3" is 15 with exp 2.
    d.exp = m.captured(4).toInt() - int(m.captured(3).size());
    return d;
}

std::optional<Decimal> decimalOfDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The shortest text that gives back the same double is used, so 0.1 is rounded as "0.1" and
    // not as its long binary expansion.
    return parseDecimal(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

qint64 checked(Int128 v)
{
    if (v > Int128(std::numeric_limits<qint64>::max()) || v < -Int128(std::numeric_limits<qint64>::max()))
        outOfRange();
    return qint64(v);
}

QString groupedWhole(UInt128 whole)
{
    const QString digits = QString::fromLatin1(digitsOf(whole));
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

} // namespace

std::optional<Currency> Currency::tryFromDouble(double value)
{
    // Most amounts read from the database are whole ten-thousandths: when the nearest double
    // to n / 10^4 is the value itself, its shortest text rounds to n as well (below 10^9 a
    // double's step is far finer than half a ten-thousandth), and the text is not needed.
    if (std::fabs(value) < 1e9) {
        const double units = std::nearbyint(value * double(kScale));
        if (units / double(kScale) == value)
            return fromRaw(qint64(units));
    }
    const std::optional<Decimal> d = decimalOfDouble(value);
    if (!d)
        return std::nullopt;
    const std::optional<qint64> raw = roundUnits(d->negative, d->digits, d->exp + 4);
    if (!raw)
        return std::nullopt;
    return fromRaw(*raw);
}

Currency Currency::fromDouble(double value)
{
    const std::optional<Currency> c = tryFromDouble(value);
    if (!c)
        outOfRange();
    return *c;
}

std::optional<Currency> Currency::fromString(const QString& text)
{
    // Commas must group by threes throughout or be absent: "1,234.5" and "1234.5" pass, "12,34"
    // does not. The sign goes before the $, so "-$5" passes and "$-5" does not.
    static const QRegularExpression form(QStringLiteral("^([+-]?)\\$?((?:\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.\\d*)?)$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString number = m.captured(2);
    number.remove(QLatin1Char(','));
    const std::optional<Decimal> d = parseDecimal(number);
    if (!d)
        return std::nullopt;
    const std::optional<qint64> raw = roundUnits(m.captured(1) == QLatin1String("-"), d->digits, d->exp + 4);
    if (!raw)
        return std::nullopt;
    return fromRaw(*raw);
}

QString Currency::toString() const
{
    // Widened before negating, since the lowest qint64 has no positive counterpart in 64 bits.
    const UInt128 mag = m_raw < 0 ? UInt128(-Int128(m_raw)) : UInt128(m_raw);
    QString out = m_raw < 0 ? QStringLiteral("-") : QString();
    out += QString::fromLatin1(digitsOf(mag / kScale));
    QString frac = QString::asprintf("%04d", int(mag % kScale));
    // Trailing zeros are dropped: 125000 units give "12.5", and 120000 give "12" with no point.
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out;
}

QString Currency::format() const
{
    const UInt128 mag = m_raw < 0 ? UInt128(-Int128(m_raw)) : UInt128(m_raw);
    // 1.225 is 12250 units and gives 123 cents, whereas roundTo(2) takes the same half to the even
    // 1.22.
    const UInt128 cents = (mag + 50) / 100; // half a cent goes up, away from zero
    // An amount that rounds to zero loses its sign: -0.004 shows as "$0.00".
    QString out = (m_raw < 0 && cents != 0) ? QStringLiteral("-$") : QStringLiteral("$");
    out += groupedWhole(cents / 100);
    out += QString::asprintf(".%02d", int(cents % 100));
    return out;
}

Currency Currency::percentOf(int percent) const
{
    const Int128 product = Int128(m_raw) * percent;
    Int128 q = product / 100;
    const Int128 r = product % 100;
    const Int128 twice = (r < 0 ? -r : r) * 2;
    // Division truncates toward zero, so a correction steps away from zero. 25% of 30 units is 7.5
    // and becomes 8; 25% of 10 units is 2.5 and stays 2.
    if (twice > 100 || (twice == 100 && q % 2 != 0))
        q += product < 0 ? -1 : 1;
    return fromRaw(checked(q));
}

Currency Currency::roundTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    // At -34 the divisor is 10^38, the largest power of ten an Int128 holds. Beyond that the
    // result is zero anyway, as no raw value reaches half the divisor.
    if (decimals < -34)
        return Currency();
    Int128 div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    Int128 q = Int128(m_raw) / div;
    const Int128 r = Int128(m_raw) % div;
    const Int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > div || (twice == div && q % 2 != 0))
        q += m_raw < 0 ? -1 : 1;
    return fromRaw(checked(q * div));
}

Currency Currency::operator-() const { return fromRaw(checked(-Int128(m_raw))); }

Currency& Currency::operator+=(Currency other)
{
    m_raw = checked(Int128(m_raw) + other.m_raw);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    m_raw = checked(Int128(m_raw) - other.m_raw);
    return *this;
}

Currency operator*(Currency a, qint64 factor) { return Currency::fromRaw(checked(Int128(a.m_raw) * factor)); }

Currency operator*(Currency a, double factor)
{
    const std::optional<Decimal> d = decimalOfDouble(factor);
    if (!d || d->digits.size() > 19)
        outOfRange();
    UInt128 mantissa = 0;
    for (char c : d->digits)
        mantissa = mantissa * 10 + UInt128(c - '0');
    const UInt128 mag = a.m_raw < 0 ? UInt128(-Int128(a.m_raw)) : UInt128(a.m_raw);
    const bool negative = (a.m_raw < 0) != d->negative;
    // The product is exact in 128 bits and is rounded just once, here. 5 units times 0.5 is 25
    // with exp -1, a half that goes to the even 2.
    const std::optional<qint64> raw = roundUnits(negative, digitsOf(mag * mantissa), d->exp);
    if (!raw)
        outOfRange();
    return Currency::fromRaw(*raw);
}

} // namespace kadmo
