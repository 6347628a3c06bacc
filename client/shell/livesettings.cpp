/*
 * Gives the client its settings through one replaceable object: the installed one, or a reader of
 * the settings file while none is.
 */
#include "client/shell/livesettings.h"

#include "client/data/tdmlocal.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

class FileSettings : public LiveSettings {
public:
    bool flag(const QString& section, const QString& key) const override
    {
        return kadmo::settings::flagOn(text(section, key));
    }
    QString text(const QString& section, const QString& key) const override
    {
        // A new IniFile is made for each call, so nothing is cached here between reads.
        return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(section, key);
    }
    QString engine() const override { return text(QStringLiteral("SQL"), QStringLiteral("cliente")); }
    int receiptCount() const override
    {
        // 0 stands for no local data module, no receipt table or a closed one, as well as for no
        // rows.
        return DMLocal && DMLocal->Recibos && DMLocal->Recibos->active() ? DMLocal->Recibos->recordCount() : 0;
    }
    void write(const QString& section, const QString& key, const QString& value) override
    {
        kadmo::IniFile(kadmo::Paths::settingsFile()).writeString(section, key, value);
    }
};

LiveSettings* g_current = nullptr;

} // namespace

std::optional<int> LiveSettings::number(const QString& section, const QString& key) const
{
    return kadmo::settings::toNumber(text(section, key));
}

int LiveSettings::number(const QString& section, const QString& key, int def) const
{
    // `def` replaces only a text that gives no number; a stored 0 stays 0.
    return number(section, key).value_or(def);
}

QDate LiveSettings::date(const QString& section, const QString& key) const
{
    return kadmo::settings::toDate(text(section, key));
}

int LiveSettings::sector() const
{
    return kadmo::settings::sectorItem(text(QStringLiteral("Cliente"), QStringLiteral("sector")));
}

LiveSettings& liveSettings()
{
    static FileSettings file;
    // Chosen anew at each call, so a kept reference would miss a later setLiveSettings.
    return g_current ? *g_current : file;
}

// The pointer is not owned: whoever installs an object must install another or nullptr before
// destroying it.
void setLiveSettings(LiveSettings* settings) { g_current = settings; }

LiveSettings* installedLiveSettings() { return g_current; }
