#pragma once
#include <QString>
#include <QStringList>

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
    // components that do not exist yet keep the spelling given (the installation's own folders
    // and programs take their canonical names, see below). Any other path is returned
    // with its slashes turned forward.
    static QString resolve(const QString& path);

    // A path relative to the root ("Ini/kadmo.ini"), matched the same way.
    static QString inRoot(const QString& relative);

    // The installation's own folders, spelt one way whatever the caller wrote: a folder that
    // does not exist yet is created in this spelling ("ini" and "Ini" are one folder).
    static QStringList canonicalFolders(); // Ini, Update, HelpFile, Sql, Images, DataBase, Chart

    // A program name as the system's Windows paths give it ("KADMO.exe", "Update.exe",
    // "kadmo.exe") as the file of this installation: ".exe" dropped, and the three programs
    // kadmo, startup and update in small letters.
    static QString programName(const QString& name);
    // The programs' files in the installation: <root>/kadmo, <root>/Update/update,
    // <root>/startup.
    static QString clientProgram();
    static QString updaterProgram();

    static QString settingsFile(); // Ini/kadmo.ini
    static QString databaseDir();  // DataBase
};

} // namespace kadmo
