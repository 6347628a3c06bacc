#pragma once
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace kadmo {

// Money as a whole number of ten-thousandths, so sums never drift. Every way into it
// from a double or a text rounds to the nearest ten-thousandth with halves to even,
// judged on the decimal value the double stands for (0.00015 -> 0.0002, 0.00005 -> 0).
// Overflow and non-numbers throw std::range_error with a message for the user.
class Currency {
public:
    static constexpr qint64 kScale = 10000;

    constexpr Currency() = default;
    constexpr explicit Currency(int whole) : m_raw(qint64(whole) * kScale) {}

    static constexpr Currency fromRaw(qint64 tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    static Currency fromDouble(double value);
    static std::optional<Currency> tryFromDouble(double value);
    // "1234.5", "-0.25", "1,234.50", "$1,234.50", "-$1,234.50"; more than four decimals round.
    static std::optional<Currency> fromString(const QString& text);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(kScale); }
    QString toString() const;             // "-1234.5": plain, no grouping, as few decimals as needed
    QString format() const;               // "$#,##0.00": "$1,234.50", "-$1,234.50"; cents rounded half away from zero
    Currency roundTo(int decimals) const; // halves to even
    // This amount's share of `percent` percent, to the ten-thousandth, halves to even.
    Currency percentOf(int percent) const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, qint64 factor);
    friend Currency operator*(qint64 factor, Currency a) { return a * factor; }
    friend Currency operator*(Currency a, int factor) { return a * qint64(factor); }
    friend Currency operator*(int factor, Currency a) { return a * qint64(factor); }
    friend Currency operator*(Currency a, double factor); // exact product, then rounded as above
    friend Currency operator*(double factor, Currency a) { return a * factor; }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    qint64 m_raw = 0;
};

} // namespace kadmo
