/*
 * Turns a skin name and a date into the main window's colours and the path of its background
 * picture. applySkin maps the name to a style, takes that style's fixed row of values and picks
 * one of the row's three pictures by date. No picture is loaded here and no look is remembered
 * between calls: the caller keeps the result and passes it back as `current`.
 */
#include "client/shell/mainskin.h"

namespace kadmo::shell {

QColor colorFromNumber(int number)
{
    // Unsigned, so the shifts bring in zero bits even for a negative number. 5662281 is 0x566649:
    // red 73, green 102, blue 86.
    const auto n = static_cast<unsigned>(number);
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

SkinStyle styleFromName(const QString& name)
{
    if (name == QLatin1String("KadmoBlack"))
        return SkinStyle::KadmoBlack;
    if (name == QLatin1String("KadmoBlue"))
        return SkinStyle::KadmoBlue;
    if (name == QLatin1String("KadmoGreen"))
        return SkinStyle::KadmoGreen;
    return SkinStyle::Platform;
}

namespace {
struct StyleRow {
    int kadmoColor;
    int kadmoSelect;
    const char* normal;
    const char* september;
    const char* december;
    int bannerLink;
};

const StyleRow& rowFor(SkinStyle style)
{
    static const StyleRow black{5789784,
                                14344915,
                                "C:/KADMO/Images/KADMO/kadmoblk.png",
                                "C:/KADMO/Images/KADMO/kadmoblk_sep.png",
                                "C:/KADMO/Images/KADMO/kadmodic.png",
                                12510454};
    // The three colours equal the Design constants in mainskin.h, so this style looks like a
    // default SkinLook apart from the picture.
    static const StyleRow blue{14120960,
                               16699296,
                               "C:/KADMO/Images/KADMO/kadmoblu.png",
                               "C:/KADMO/Images/KADMO/kadmoblu_sep.png",
                               "C:/KADMO/Images/KADMO/kadmodic.png",
                               16501388};
    static const StyleRow green{5662281,
                                14344915,
                                "C:/KADMO/Images/KADMO/kadmogre.png",
                                "C:/KADMO/Images/KADMO/kadmogre_sep.png",
                                "C:/KADMO/Images/KADMO/kadmogre_dic.png",
                                13752523};
    switch (style) {
    case SkinStyle::KadmoBlack:
        return black;
    case SkinStyle::KadmoGreen:
        return green;
    // Also takes Platform, which has no row; applySkin returns before asking for it. A new style
    // without its own case would silently come out blue.
    default:
        return blue;
    }
}

bool within(const QDate& day, const QDate& first, const QDate& last) { return day >= first && day <= last; }
} // namespace

SkinLook applySkin(const QString& name, const QDate& today, const SkinLook& current)
{
    const SkinStyle style = styleFromName(name);
    if (style == SkinStyle::Platform)
        return current;
    const StyleRow& row = rowFor(style);
    // Starts from the defaults, not from `current`: all four fields are set below, so nothing of
    // the previous style carries over.
    SkinLook look;
    look.kadmoColor = row.kadmoColor;
    look.kadmoSelect = row.kadmoSelect;
    look.bannerLinkColor = row.bannerLink;
    if (within(today, QDate(2024, 9, 1), QDate(2024, 9, 30)))
        look.background = QString::fromLatin1(row.september);
    else if (within(today, QDate(2024, 12, 1), QDate(2024, 12, 31)))
        look.background = QString::fromLatin1(row.december);
    else
        look.background = QString::fromLatin1(row.normal);
    return look;
}

} // namespace kadmo::shell
