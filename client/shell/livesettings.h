#pragma once
#include <QDate>
#include <QString>

#include <optional>

// The settings as the client holds them during the run. The control panel is this object
// for the rest of the client: a change in its controls is seen at once by every window,
// and only "&Aplicar Cambios" writes the file. Windows ask here, never the panel's widgets.
//
// Values are spelled as the settings file spells them: flags "S"/"N", numbers in decimal,
// dates dd/MM/yyyy, the sector "1"/"2"/"3", the consent model as its item. A few keys are
// read straight from the file at run time (the receipt's fiscal data, what the login
// dialog and the main window read for themselves): those readers use the settings file.
class LiveSettings {
public:
    virtual ~LiveSettings() = default;
    // "S"/"N" keys: true only for "S".
    virtual bool flag(const QString& section, const QString& key) const = 0;
    virtual QString text(const QString& section, const QString& key) const = 0;
    // The SQL-client choice: "Firebird" or "Informix".
    virtual QString engine() const = 0;
    // Receipt copies printed for one payment: the rows of the local receipt table.
    virtual int receiptCount() const = 0;

    // Every writer of the settings file goes through here: the key is written to the file
    // and becomes the live value at once, so the control panel never writes back what it
    // held before. Throws std::runtime_error when the file cannot be written.
    virtual void write(const QString& section, const QString& key, const QString& value) = 0;

    // ---- conveniences over text()
    std::optional<int> number(const QString& section, const QString& key) const;
    int number(const QString& section, const QString& key, int def) const;
    QDate date(const QString& section, const QString& key) const; // invalid when empty
    // The sector item: 0 Empresarial, 1 Educativo, 2 Institucional, -1 none.
    int sector() const;
};

// The object in force; until the control panel exists, the settings file itself.
LiveSettings& liveSettings();
// The control panel installs itself; tests install their own. nullptr goes back to the file.
void setLiveSettings(LiveSettings* settings);
// The one that is installed, or nullptr while the file answers.
LiveSettings* installedLiveSettings();
