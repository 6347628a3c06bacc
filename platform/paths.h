#pragma once
#include <QString>

namespace kadmo {

// Where the installation lives. The programs were written for a fixed Windows root
// (C:\KADMO\...); every such path goes through here and lands under the installation
// root: KADMO_ROOT when set, else a per-user folder.
class Paths {
public:
    static QString root();
    // Tests and the installer point the programs at another root.
    static void setRoot(const QString& root);

    // Maps "C:\KADMO\Ini\kadmo.ini", "\KADMO\Ini\kadmo.ini", "c:/kadmo/ini/KADMO.INI" ...
    // to a path under the root; each existing component is matched without regard to case,
    // components that do not exist yet keep the spelling given. Any other path is returned
    // with its slashes turned forward.
    static QString resolve(const QString& path);

    // A path relative to the root ("Ini/kadmo.ini"), matched the same way.
    static QString inRoot(const QString& relative);

    static QString settingsFile(); // Ini/kadmo.ini
    static QString databaseDir();  // DataBase
};

} // namespace kadmo
