#pragma once
#include <QList>
#include <QString>

namespace kadmo {

// Code 39 as the file labels print it: every character of the text is drawn from the
// symbology's character table exactly as given, without adding start or stop characters
// (the text carries them when it wants them). Each character is nine elements, bar and
// space alternating from a bar, three of them wide; characters are separated by a narrow
// space.
class Code39 {
public:
    // The 44 characters of the table: 0-9, A-Z, '-', '.', ' ', '$', '/', '+', '%', '*'.
    static const QString& characters();
    static bool contains(QChar c);

    // The nine elements of one character, 'n' narrow and 'w' wide (bar, space, bar, ...).
    // Throws ReportError in Spanish for a character outside the table.
    static QString pattern(QChar c);

    // Throws ReportError naming the first character outside the table.
    static void check(const QString& text);

    struct Bar {
        double left = 0;
        double width = 0;
    };
    // The bars of the whole text from x = 0, in the units of `narrow`; `ratio` is the wide
    // element's width over the narrow one's. Throws ReportError for a bad character, a
    // narrow width that is not positive or a ratio below 2.
    static QList<Bar> bars(const QString& text, double narrow, double ratio);
    // Total width the bars take, the gaps between characters included.
    static double width(const QString& text, double narrow, double ratio);
};

} // namespace kadmo
