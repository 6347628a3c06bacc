/*
 * Converts kadmo.ini values between the text in the file and the types the programs use. Each kind
 * has its own text conversion, and short read and write functions join that to the IniFile the
 * caller passes in; nothing is cached here. Malformed text gives an empty optional, an invalid
 * date or time, or a default, while writeTime throws on a bad one. Times are kept both as editor
 * text and as 24-hour numbers. States are stored by their position in the table, so its order is
 * part of the file format.
 */
#include "platform/settings.h"

#include "platform/inifile.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace kadmo::settings {

namespace {

// Fixed to Mexican Spanish and not the system's locale, so dates and designators are spelled the
// same however the machine is set up.
QLocale workstationLocale() { return QLocale(QLocale::Spanish, QLocale::Mexico); }

// "p. m." (with its no-break space), "PM", "p.m." all become "pm".
QString designatorKey(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // isSpace also covers no-break spaces, so either kind of space in "p. m." gives the same
        // key.
        if (!c.isSpace() && c != QLatin1Char('.'))
            out += c.toLower();
    }
    return out;
}

// None means there was no suffix, hence a 24-hour time. Unknown means there was one that matches
// no designator, and callers refuse the whole text for it.
enum class Half { None, Am, Pm, Unknown };

Half halfOf(const QString& suffix)
{
    const QString k = designatorKey(suffix);
    if (k.isEmpty())
        return Half::None;
    // The locale's own designator goes through the same key, so its dots and spaces cannot spoil
    // the comparison.
    if (k == QLatin1String("am") || k == designatorKey(amText()))
        return Half::Am;
    if (k == QLatin1String("pm") || k == designatorKey(pmText()))
        return Half::Pm;
    return Half::Unknown;
}

int to24(int hour, Half half)
{
    // 12 pm is already right on the 24-hour clock, so only lower hours move: 10 pm gives 22.
    if (half == Half::Pm && hour < 12)
        return hour + 12;
    // 12 am is midnight: 12:30 am becomes 0:30.
    if (half == Half::Am && hour == 12)
        return 0;
    return hour;
}

bool twoDigits(const QString& text, qsizetype at, int* out)
{
    // The size test has to come first, because QString::at needs a position inside the text. `out`
    // is written only on success.
    if (text.size() < at + 2 || !text.at(at).isDigit() || !text.at(at + 1).isDigit())
        return false;
    *out = text.at(at).digitValue() * 10 + text.at(at + 1).digitValue();
    return true;
}

} // namespace

const Key* findKey(const QString& section, const QString& key)
{
    // The section must match too, since key names repeat: "hora" stands under both Equipo and
    // Expedientes. The result points into the constant table, so the caller must not free it.
    for (const Key& k : kKeys) {
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// ---- flags

bool flagOn(const QString& value) { return value == QLatin1String("S"); }

QString flagText(bool on) { return on ? QStringLiteral("S") : QStringLiteral("N"); }

bool readFlag(const IniFile& ini, const QString& section, const QString& key)
{
    return flagOn(ini.readString(section, key));
}

void writeFlag(IniFile& ini, const QString& section, const QString& key, bool on)
{
    ini.writeString(section, key, flagText(on));
}

// ---- numbers

std::optional<int> toNumber(const QString& text)
{
    bool ok = false;
    // The explicit base makes "010" read as 10 and refuses "0x1F". A value too large for an int
    // clears `ok` and counts as no number.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<int> readNumber(const IniFile& ini, const QString& section, const QString& key)
{
    return toNumber(ini.readString(section, key));
}

int readNumber(const IniFile& ini, const QString& section, const QString& key, int def)
{
    // `def` stands in for malformed text as well as for a missing value, but a number is returned
    // unchecked, so the estado readers test the range themselves.
    return readNumber(ini, section, key).value_or(def);
}

void writeNumber(IniFile& ini, const QString& section, const QString& key, int value)
{
    ini.writeString(section, key, QString::number(value));
}

int readClienteEstado(const IniFile& ini)
{
    const int v = readNumber(ini, QStringLiteral("Cliente"), QStringLiteral("estado"), -1);
    // Items are stored here as they are, so 0 to 31 are valid and a stored 32 reads as -1.
    return v >= 0 && v < int(kMexicanStates.size()) ? v : -1;
}

void writeClienteEstado(IniFile& ini, int item)
{
    // An item outside the list replaces the earlier choice with -1; the key is written either way.
    writeNumber(ini, QStringLiteral("Cliente"), QStringLiteral("estado"),
                item >= 0 && item < int(kMexicanStates.size()) ? item : -1);
}

int readUsuarioEstado(const IniFile& ini)
{
    const int v = readNumber(ini, QStringLiteral("Usuario"), QStringLiteral("estado"), 0);
    // This key counts from 1: a stored 7 is item 6, "CMX - Ciudad de México", while the same 7
    // under Cliente is item 7, Coahuila. 0 means none.
    return v >= 1 && v <= int(kMexicanStates.size()) ? v - 1 : -1;
}

void writeUsuarioEstado(IniFile& ini, int item)
{
    writeNumber(ini, QStringLiteral("Usuario"), QStringLiteral("estado"),
                item >= 0 && item < int(kMexicanStates.size()) ? item + 1 : 0);
}

// ---- decimals

std::optional<double> toDecimal(const QString& text)
{
    // Only plain digits with one separator pass, which keeps out "1e5", "nan" and "1,234.5". A
    // lone comma is a decimal sign, never grouping: "1,234" reads as 1.234.
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// QString::number ignores the locale, so the separator written is a point: 0.5 gives "0.50".
QString decimalText(double value, int decimals) { return QString::number(value, 'f', decimals); }

double readMargen(const IniFile& ini)
{
    // Two fallbacks: the default text is for a missing key, value_or for text that is no decimal
    // number.
    return toDecimal(ini.readString(QStringLiteral("Etiquetas"), QStringLiteral("margen"), QStringLiteral("0.50")))
        .value_or(0.5);
}

void writeMargen(IniFile& ini, double value)
{
    ini.writeString(QStringLiteral("Etiquetas"), QStringLiteral("margen"), decimalText(value));
}

// ---- dates

QString dateFormat() { return QStringLiteral("dd/MM/yyyy"); }

QString dateText(const QDate& date)
{
    return date.isValid() ? workstationLocale().toString(date, dateFormat()) : QString();
}

QDate toDate(const QString& text)
{
    // Hand-edited files may drop the leading zeros.
    return workstationLocale().toDate(text.trimmed(), QStringLiteral("d/M/yyyy"));
}

QDate readDate(const IniFile& ini, const QString& section, const QString& key)
{
    return toDate(ini.readString(section, key));
}

void writeDate(IniFile& ini, const QString& section, const QString& key, const QDate& date)
{
    // An invalid date is written as empty text, which reads back as an invalid date.
    ini.writeString(section, key, dateText(date));
}

// ---- times

QString amText() { return workstationLocale().amText(); }

QString pmText() { return workstationLocale().pmText(); }

QString time12Text(const QTime& time)
{
    if (!time.isValid())
        return QString();
    // Hours 0 and 12 both show as 12, and 15 shows as 03; the designator tells the halves of the
    // day apart.
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::asprintf("%02d:%02d:%02d ", h12, time.minute(), time.second())
           + (time.hour() < 12 ? amText() : pmText());
}

QString time24Text(const QTime& time)
{
    if (!time.isValid())
        return QString();
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

QTime toTime(const QString& text)
{
    // Seconds are optional, and whatever follows the digits is captured as the suffix for halfOf
    // to judge.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(.*)$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QTime();
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const Half half = halfOf(m.captured(4));
    if (half == Half::Unknown)
        return QTime();
    // With a designator the hour must belong to a 12-hour clock, so "13:00 pm" and "0:30 am" are
    // refused.
    if (half != Half::None && (h < 1 || h > 12))
        return QTime();
    return QTime(to24(h, half), min, s); // invalid when out of range
}

std::optional<Hms> hmsFromEditorText(const QString& text)
{
    Hms r;
    // Positions are fixed: in "10:05:09 p. m." the hour starts at 0, the minutes at 3, the seconds
    // at 6 and the suffix at 8.
    if (!twoDigits(text, 0, &r.h) || !twoDigits(text, 3, &r.m) || !twoDigits(text, 6, &r.s))
        return std::nullopt;
    const Half half = halfOf(text.mid(8));
    if (half == Half::Unknown)
        return std::nullopt;
    r.h = to24(r.h, half);
    // Two digits can reach 99, so ranges are tested here, after the hour has moved to the 24-hour
    // clock.
    if (r.h > 23 || r.m > 59 || r.s > 59)
        return std::nullopt;
    return r;
}

void writeTime(IniFile& ini, const QString& section, const QString& editorText)
{
    // Parsing comes before the first write, so a refused text leaves all four keys alone. An
    // invalid QTime arrives from writeTime12 or writeTime24 as empty text and throws too.
    const std::optional<Hms> hms = hmsFromEditorText(editorText);
    if (!hms)
        throw std::runtime_error(QStringLiteral("La hora «%1» no es válida.").arg(editorText).toStdString());
    // `hora` keeps the text as given while `h` is on the 24-hour clock: "10:05:00 p. m." writes
    // 22, 5 and 0 beside it.
    ini.writeString(section, QStringLiteral("hora"), editorText);
    writeNumber(ini, section, QStringLiteral("h"), hms->h);
    writeNumber(ini, section, QStringLiteral("m"), hms->m);
    writeNumber(ini, section, QStringLiteral("s"), hms->s);
}

void writeTime12(IniFile& ini, const QString& section, const QTime& time) { writeTime(ini, section, time12Text(time)); }

void writeTime24(IniFile& ini, const QString& section, const QTime& time) { writeTime(ini, section, time24Text(time)); }

QTime readTime(const IniFile& ini, const QString& section)
{
    return toTime(ini.readString(section, QStringLiteral("hora")));
}

std::optional<QTime> readHms(const IniFile& ini, const QString& section)
{
    const auto h = readNumber(ini, section, QStringLiteral("h"));
    const auto m = readNumber(ini, section, QStringLiteral("m"));
    const auto s = readNumber(ini, section, QStringLiteral("s"));
    // One missing or malformed part voids the whole time; none is taken as zero.
    if (!h || !m || !s)
        return std::nullopt;
    const QTime t(*h, *m, *s, 0);
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// ---- style

namespace {
struct Style {
    const char* name;
    const char* skin;
};
// The position in this table is the item number used by the style functions, so reordering changes
// what each item means.
constexpr Style kStyles[] = {
    {"KadmoBlue", "C:\\KADMO\\Ini\\skinblue.dll"},
    {"KadmoBlack", "C:\\KADMO\\Ini\\skinblack.dll"},
    {"KadmoGreen", "C:\\KADMO\\Ini\\skingreen.dll"},
};
constexpr int kStyleCount = int(std::size(kStyles));
} // namespace

QString styleName(int item)
{
    return item >= 0 && item < kStyleCount ? QString::fromLatin1(kStyles[item].name) : QString();
}

QString styleSkin(int item)
{
    return item >= 0 && item < kStyleCount ? QString::fromLatin1(kStyles[item].skin) : QString();
}

int styleItem(const QString& skinName)
{
    for (int i = 0; i < kStyleCount; ++i) {
        // The match is exact, case included. The default name "Windows" is not in the table and
        // gives -1.
        if (skinName == QLatin1String(kStyles[i].name))
            return i;
    }
    return -1;
}

void writeStyle(IniFile& ini, int item)
{
    if (item < 0 || item >= kStyleCount)
        return;
    ini.writeString(QStringLiteral("Sistema"), QStringLiteral("skinname"), styleName(item));
    ini.writeString(QStringLiteral("Ambiente"), QStringLiteral("skin"), styleSkin(item));
}

QString readSkinName(const IniFile& ini)
{
    return ini.readString(QStringLiteral("Sistema"), QStringLiteral("skinname"), QLatin1String(kDefaultSkinName));
}

QString readSkin(const IniFile& ini)
{
    return ini.readString(QStringLiteral("Ambiente"), QStringLiteral("skin"), QLatin1String(kDefaultSkin));
}

// ---- sector

QString sectorCode(int item) { return item >= 0 && item <= 2 ? QString::number(item + 1) : QString(); }

int sectorItem(const QString& code)
{
    // Compared as text, not as a number, so "01" is no sector.
    if (code == QLatin1String("1"))
        return 0;
    if (code == QLatin1String("2"))
        return 1;
    if (code == QLatin1String("3"))
        return 2;
    return -1;
}

int readSector(const IniFile& ini)
{
    return sectorItem(ini.readString(QStringLiteral("Cliente"), QStringLiteral("sector")));
}

void writeSector(IniFile& ini, int item)
{
    const QString code = sectorCode(item);
    if (!code.isEmpty())
        ini.writeString(QStringLiteral("Cliente"), QStringLiteral("sector"), code);
}

// ---- states

const std::array<const char*, 32> kMexicanStates{{
    "AGU - Aguascalientes",   "BCN - Baja California", "BCS - Baja California Sur",
    "CAM - Campeche",         "CHP - Chiapas",         "CHH - Chihuahua",
    "CMX - Ciudad de México", "COA - Coahuila",        "COL - Colima",
    "DUR - Durango",          "GUA - Guanajuato",      "GRO - Guerrero",
    "HID - Hidalgo",          "JAL - Jalisco",         "MEX - México",
    "MIC - Michoacán",        "MOR - Morelos",         "NAY - Nayarit",
    "NLE - Nuevo León",       "OAX - Oaxaca",          "PUE - Puebla",
    "QUE - Querétaro",        "ROO - Quintana Roo",    "SLP - San Luis Potosí",
    "SIN - Sinaloa",          "SON - Sonora",          "TAB - Tabasco",
    "TAM - Tamaulipas",       "TLA - Tlaxcala",        "VER - Veracruz",
    "YUC - Yucatán",          "ZAC - Zacatecas",
}};

QStringList mexicanStates()
{
    QStringList out;
    out.reserve(int(kMexicanStates.size()));
    // The names hold accented letters and are decoded as UTF-8. List positions match the items of
    // the estado functions.
    for (const char* s : kMexicanStates)
        out.append(QString::fromUtf8(s));
    return out;
}

} // namespace kadmo::settings
