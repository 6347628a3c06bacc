#pragma once
#include <QString>

namespace kadmo {

// Text of a fixed capacity of N characters: a longer value is cut to its first N
// characters when assigned. Characters are Unicode code points, as the database counts
// them, so a character outside the basic plane is never split in half.
// The first `n` characters of `text`, counted as the database counts them (code
// points: a character outside the basic plane is never split).
inline QString cutToCharacters(const QString& text, qsizetype n)
{
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < n && units < text.size(); ++chars) {
        const bool pair
            = text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units < text.size() ? text.left(units) : text;
}

template <int N>
class FixedText {
    static_assert(N > 0, "a fixed text holds at least one character");

public:
    FixedText() = default;
    FixedText(const QString& text) : m_text(cut(text)) {}
    FixedText(const char* text) : m_text(cut(QString::fromUtf8(text))) {}

    FixedText& operator=(const QString& text)
    {
        m_text = cut(text);
        return *this;
    }
    FixedText& operator=(const char* text) { return *this = QString::fromUtf8(text); }

    operator QString() const { return m_text; }
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    static constexpr int capacity() { return N; }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.m_text == b.m_text; }
    friend bool operator==(const FixedText& a, const QString& b) { return a.m_text == b; }
    friend bool operator==(const FixedText& a, const char* b) { return a.m_text == QString::fromUtf8(b); }

private:
    static QString cut(const QString& text) { return cutToCharacters(text, N); }

    QString m_text;
};

} // namespace kadmo
