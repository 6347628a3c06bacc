#pragma once
#include <QString>

// The settings as the client holds them during the run. The control panel is this object
// for the rest of the client: a change in its controls is seen at once by every window,
// and only "&Aplicar Cambios" writes the file. Windows ask here, never the panel's widgets.
class LiveSettings {
public:
    virtual ~LiveSettings() = default;
    // "S"/"N" keys: true only for "S".
    virtual bool flag(const QString& section, const QString& key) const = 0;
    virtual QString text(const QString& section, const QString& key) const = 0;
    // The SQL-client choice: "Firebird" or "Informix".
    virtual QString engine() const = 0;
};

// The object in force; until the control panel exists, the settings file itself.
LiveSettings& liveSettings();
// The control panel installs itself; tests install their own. nullptr goes back to the file.
void setLiveSettings(LiveSettings* settings);
