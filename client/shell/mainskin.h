#pragma once
#include <QColor>
#include <QDate>
#include <QString>

namespace kadmo::shell {

// Colours are the platform's colour numbers: red in the low byte, blue in the high byte.
QColor colorFromNumber(int number);

// The colour of KadmoColor as the main window is designed, before any style is applied.
constexpr int DesignKadmoColor = 14120960; // RGB 0, 120, 215
constexpr int DesignKadmoSelect = 16699296;
constexpr int DesignBannerLinkColor = 16501388;
constexpr int KadmoEvenColor = 14679293;

// The styles carried inside the program; anything else is left to the platform.
enum class SkinStyle { Platform, KadmoBlack, KadmoBlue, KadmoGreen };

// What the main window's look consists of.
struct SkinLook {
    int kadmoColor = DesignKadmoColor;
    int kadmoSelect = DesignKadmoSelect;
    int bannerLinkColor = DesignBannerLinkColor;
    // The lower-right picture (Image2) as the style names it ("C:/KADMO/Images/KADMO/...");
    // empty while no style has named one.
    QString background;

    bool operator==(const SkinLook&) const = default;
};

// The style named by [Sistema] skinname (compared exactly, as the styles are named);
// an unknown name is the platform look.
SkinStyle styleFromName(const QString& name);

// The look after applying style `name` on `today` to `current`: one of the three Kadmo
// styles sets the colours and picks the picture of the season; any other name keeps
// `current` as it is.
SkinLook applySkin(const QString& name, const QDate& today, const SkinLook& current = SkinLook());

} // namespace kadmo::shell
