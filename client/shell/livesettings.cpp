#include "client/shell/livesettings.h"

#include "platform/inifile.h"
#include "platform/paths.h"

namespace {

class FileSettings : public LiveSettings {
public:
    bool flag(const QString& section, const QString& key) const override
    {
        return text(section, key) == QLatin1String("S");
    }
    QString text(const QString& section, const QString& key) const override
    {
        return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(section, key);
    }
    QString engine() const override { return text(QStringLiteral("SQL"), QStringLiteral("cliente")); }
};

LiveSettings* g_current = nullptr;

} // namespace

LiveSettings& liveSettings()
{
    static FileSettings file;
    return g_current ? *g_current : file;
}

void setLiveSettings(LiveSettings* settings)
{
    g_current = settings;
}
