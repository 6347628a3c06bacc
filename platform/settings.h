#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <optional>

namespace kadmo {

class IniFile;

// The conventions of kadmo.ini: how each kind of value is spelled in the file and what
// a reader makes of a missing or malformed one. Every program that reads or writes the
// file goes through these, so the set-up program, the client and the updater agree.
namespace settings {

enum class Kind {
    Text,
    Flag,    // "S" on, anything else off; written "S" or "N"
    Number,  // whole decimal number
    Decimal, // decimal number, "." or "," accepted on read
    Date,    // short date, dd/MM/yyyy
    Time12,  // text of a 12-hour time editor, with h/m/s beside it
    Time24,  // text of a 24-hour time editor, with h/m/s beside it
    Path,    // full file path (C:\KADMO\... resolved through Paths)
};

struct Key {
    const char* section;
    const char* key;
    Kind kind;
    const char* missing; // what a reader takes for an absent key; nullptr: empty / off / none
    bool required;       // the set-up program always writes it; a loader needs a value
    bool secret;         // never shown or logged
};

// Every key of the file, in the order the control panel and the set-up program load them.
inline constexpr Key kKeys[] = {
    {"Cliente", "nombre", Kind::Text, nullptr, false, false},
    {"Cliente", "iniciales", Kind::Text, nullptr, false, false},
    {"Cliente", "facultad", Kind::Text, nullptr, false, false},
    {"Cliente", "clinica", Kind::Text, nullptr, false, false},
    {"Cliente", "img_empresa", Kind::Path, nullptr, false, false},
    {"Cliente", "img_empresa1", Kind::Path, nullptr, false, false},
    {"Cliente", "sector", Kind::Number, nullptr, false, false}, // "1", "2", "3"
    {"Cliente", "rfc", Kind::Text, nullptr, false, false},
    {"Cliente", "direccion", Kind::Text, nullptr, false, false},
    {"Cliente", "colonia", Kind::Text, nullptr, false, false},
    {"Cliente", "ciudad", Kind::Text, nullptr, false, false},
    {"Cliente", "estado", Kind::Number, "-1", false, false},
    {"Cliente", "pais", Kind::Text, nullptr, false, false},
    {"Cliente", "cp", Kind::Text, nullptr, false, false},
    {"Cliente", "tel", Kind::Text, nullptr, false, false},
    {"Cliente", "correoe", Kind::Text, nullptr, false, false},
    {"Cliente", "fondo", Kind::Text, nullptr, false, false},
    {"Cliente", "ftefin", Kind::Text, nullptr, false, false},
    {"Cliente", "maysucula", Kind::Flag, nullptr, false, false},
    {"Usuario", "user", Kind::Text, nullptr, false, false},
    {"Usuario", "ciudad", Kind::Text, nullptr, false, false},
    {"Usuario", "estado", Kind::Number, "0", false, false},
    {"Usuario", "cambiar_pass", Kind::Flag, nullptr, false, false},
    {"Usuario", "desactivar", Kind::Text, nullptr, false, false}, // tested for "N", not "S"
    {"Usuario", "user1", Kind::Text, nullptr, false, false},
    {"Usuario", "pass", Kind::Text, nullptr, false, true},
    {"Ayuda", "chm", Kind::Path, nullptr, false, false},
    {"Sistema", "skinname", Kind::Text, "Windows", false, false},
    {"Ambiente", "skin", Kind::Path, "C:\\KADMO\\Ini\\skinblue.dll", false, false},
    {"Equipo", "apagar", Kind::Flag, nullptr, false, false},
    {"Equipo", "hora", Kind::Time12, nullptr, true, false},
    {"Equipo", "h", Kind::Number, nullptr, false, false},
    {"Equipo", "m", Kind::Number, nullptr, false, false},
    {"Equipo", "s", Kind::Number, nullptr, false, false},
    {"Equipo", "actualiza", Kind::Flag, nullptr, false, false},
    {"Equipo", "estadisticas", Kind::Flag, nullptr, false, false},
    {"Equipo", "consulta", Kind::Flag, nullptr, false, false}, // the start timer takes all but "N" as on
    {"Equipo", "usuario", Kind::Text, nullptr, false, false},
    {"Equipo", "pass", Kind::Text, nullptr, false, true},
    {"Admisiones", "fbusqueda", Kind::Date, nullptr, false, false},
    {"Admisiones", "dias", Kind::Number, nullptr, true, false},
    {"Admisiones", "canalizado", Kind::Flag, nullptr, false, false},
    {"Admisiones", "consentimiento", Kind::Number, nullptr, false, false}, // 0, 1, -1 none
    {"Admisiones", "buscarxcd", Kind::Flag, nullptr, false, false},
    {"Admisiones", "saltar_adm", Kind::Flag, nullptr, false, false},
    {"Admisiones", "hoy", Kind::Flag, nullptr, false, false},
    {"Admisiones", "exp", Kind::Flag, nullptr, false, false},
    {"Admisiones", "aut", Kind::Flag, nullptr, false, false},
    {"Expedientes", "controlexp", Kind::Flag, nullptr, false, false},
    {"Expedientes", "fbusqueda", Kind::Date, nullptr, false, false},
    {"Expedientes", "guardar", Kind::Flag, nullptr, false, false},
    {"Expedientes", "saldo", Kind::Flag, nullptr, false, false},
    {"Expedientes", "verexp", Kind::Flag, nullptr, false, false},
    {"Expedientes", "validaedad", Kind::Flag, nullptr, false, false},
    {"Expedientes", "prestamo", Kind::Flag, nullptr, false, false},
    {"Expedientes", "sysanterior", Kind::Flag, nullptr, false, false},
    {"Expedientes", "expedientes", Kind::Number, nullptr, true, false},
    {"Expedientes", "actualizar", Kind::Flag, nullptr, false, false},
    {"Expedientes", "hora", Kind::Time24, nullptr, false, false},
    {"Expedientes", "h", Kind::Number, nullptr, true, false},
    {"Expedientes", "m", Kind::Number, nullptr, true, false},
    {"Expedientes", "s", Kind::Number, nullptr, true, false},
    {"Impresiones", "duplicado", Kind::Number, nullptr, true, false},
    {"Impresiones", "des_duplicado", Kind::Flag, nullptr, false, false},
    {"Impresiones", "preliminar", Kind::Flag, nullptr, false, false},
    {"Impresiones", "preliminar_hojas", Kind::Flag, nullptr, false, false},
    {"Contabilidad", "gubernamental", Kind::Flag, nullptr, false, false},
    {"Contabilidad", "polizas", Kind::Flag, nullptr, false, false},
    {"Contabilidad", "cortebanca", Kind::Flag, nullptr, false, false},
    {"SQL", "cliente", Kind::Text, nullptr, false, false}, // "Firebird" or "Informix", exact
    {"Alert", "version", Kind::Text, nullptr, false, false},
    {"Etiquetas", "alto", Kind::Number, nullptr, true, false},
    {"Etiquetas", "ancho", Kind::Number, nullptr, true, false},
    {"Etiquetas", "banda", Kind::Number, nullptr, true, false},
    {"Etiquetas", "margen", Kind::Decimal, "0.50", false, false},
};

// The entry of the table for a key (names without case), or nullptr.
const Key* findKey(const QString& section, const QString& key);

// ---- flags
bool flagOn(const QString& value); // exactly "S"
QString flagText(bool on);         // "S" / "N"
bool readFlag(const IniFile& ini, const QString& section, const QString& key);
void writeFlag(IniFile& ini, const QString& section, const QString& key, bool on);

// ---- whole numbers
std::optional<int> toNumber(const QString& text); // nullopt: empty or not a whole number
std::optional<int> readNumber(const IniFile& ini, const QString& section, const QString& key);
int readNumber(const IniFile& ini, const QString& section, const QString& key, int def);
void writeNumber(IniFile& ini, const QString& section, const QString& key, int value);

// The two state keys as items of the state list (0..31, -1 for none). [Cliente] stores
// the item, [Usuario] the item plus one; a stored value outside the list reads as none.
int readClienteEstado(const IniFile& ini);
void writeClienteEstado(IniFile& ini, int item);
int readUsuarioEstado(const IniFile& ini);
void writeUsuarioEstado(IniFile& ini, int item);

// ---- decimals ("0.50" and "0,50" both read)
std::optional<double> toDecimal(const QString& text);
QString decimalText(double value, int decimals = 2); // "0.50"
double readMargen(const IniFile& ini);               // 0.50 when missing or not a number
void writeMargen(IniFile& ini, double value);

// ---- dates: the workstation's short date format, pinned to es_MX dd/MM/yyyy
QString dateFormat();
QString dateText(const QDate& date); // empty for an invalid date
QDate toDate(const QString& text);   // invalid for empty or unparsable text
QDate readDate(const IniFile& ini, const QString& section, const QString& key);
void writeDate(IniFile& ini, const QString& section, const QString& key, const QDate& date);

// ---- times
QString amText(); // the locale's designators ("a. m." / "p. m." for es_MX)
QString pmText();
QString time12Text(const QTime& time); // "hh:mm:ss" + " " + designator, as a 12-hour editor shows it
QString time24Text(const QTime& time); // "hh:mm:ss"
// A stored time in either form: "10:05:00 p. m.", "10:05:00 PM", "10:05 p.m.", "22:05:00".
QTime toTime(const QString& text);

struct Hms {
    int h = 0; // 24-hour clock
    int m = 0;
    int s = 0;
    bool operator==(const Hms&) const = default;
};
// Characters 1-2, 4-5 and 7-8 of an editor's text; a 12-hour text after noon moves the
// hour to the 24-hour clock (12 after noon stays 12, 12 before noon becomes 0).
std::optional<Hms> hmsFromEditorText(const QString& text);

// `hora` as the editor's text and `h`, `m`, `s` beside it. Throws std::runtime_error on a
// text that is no editor time, before writing anything.
void writeTime(IniFile& ini, const QString& section, const QString& editorText);
void writeTime12(IniFile& ini, const QString& section, const QTime& time);
void writeTime24(IniFile& ini, const QString& section, const QTime& time);
QTime readTime(const IniFile& ini, const QString& section);               // from `hora`
std::optional<QTime> readHms(const IniFile& ini, const QString& section); // from `h`, `m`, `s`

// ---- visual style: items 0, 1, 2 of the style editor
inline constexpr const char* kDefaultSkinName = "Windows";
inline constexpr const char* kDefaultSkin = "C:\\KADMO\\Ini\\skinblue.dll";
QString styleName(int item);              // "KadmoBlue" / "KadmoBlack" / "KadmoGreen"; empty for no item
QString styleSkin(int item);              // "C:\KADMO\Ini\skinblue.dll" ...; empty for no item
int styleItem(const QString& skinName);   // -1 for anything else
void writeStyle(IniFile& ini, int item);  // both keys, or nothing with no item
QString readSkinName(const IniFile& ini); // "Windows" when missing
QString readSkin(const IniFile& ini);     // skinblue.dll when missing

// ---- sector: items 0, 1, 2 <-> "1", "2", "3"
QString sectorCode(int item);        // empty for no item
int sectorItem(const QString& code); // -1 for anything else
int readSector(const IniFile& ini);
void writeSector(IniFile& ini, int item); // nothing with no item

// ---- the state list of both estado keys: the 32 federal entities, "AGU - Aguascalientes",
// alphabetical by name
extern const std::array<const char*, 32> kMexicanStates;
QStringList mexicanStates();

} // namespace settings
} // namespace kadmo
