#pragma once
#include <QList>
#include <QString>

#include <functional>

// The installation folder tree and its databases. A new root gets the default
// installation: folders, settings file, local connection rows, the five databases from
// the schema scripts, and a small demo clinic to log in to.
namespace Installation {

struct Usuario {
    QString usuario;
    QString password; // only in memory, to be told once; the database keeps the hash
    QString acceso;   // "AM", "CA", ...
    QString nombre;
};

struct Options {
    bool demo = true;    // seed the demo catalogs and users
    bool artwork = true; // draw the pictures of the styles
    // With the demo: patients with files, an authorised admission without one, a student
    // and two registered notes of the cash box, so every road of the payment window can be
    // tried at once.
    bool recorrido = true;
    // Without the demo: a new clinic as a newcomer starts it, with the product's own catalogs
    // (sales areas, price concepts, payment forms, finance accounts) and no campus, centre,
    // cash box or user; the set-up program and the first-run wizard make those.
    bool producto = false;
    // Told a line, in Spanish, as each database is begun: making them takes seconds.
    std::function<void(const QString&)> avance;
};

// The name the demonstration installation gives its clinic ([Cliente] nombre).
QString nombreDeLaDemostracion();

// The folders of the tree, under the root.
const QStringList& folders();

// The five database files as the connection module names them.
QString localDatabase();
QString clinicDatabase();
QString financeDatabase();
QString registryDatabase();
QString previousDatabase();

// True when the root already holds any of the databases.
bool exists();

// An installation that was being made when its installer was killed or ran out of disk:
// create() marks the root when it starts and again when it ends, so such a one is never
// taken for a finished one. (A root of before the marks, with its databases, is finished.)
bool interrupted();
// Removes what an interrupted installation left (its databases and its mark; the settings
// file, written whole or not at all, and the database account's file are kept), so create()
// can make it whole.
void discardInterrupted();

// Creates the default installation under kadmo::Paths::root(). Refuses (throws
// std::runtime_error) when one exists, so nothing is ever overwritten. Returns the demo
// users with their generated passwords.
QList<Usuario> create(const Options& options = {});

// The schema scripts that make one of the databases, in order: "local", "clinic",
// "finance", "registry" or "previous".
QStringList schemaScripts(const QString& base);

// Makes the schema scripts (":/db/…") readable: they are compiled into a static library.
void useSchemaResources();

// The text of one of the schema scripts (":/db/<name>.sql"); throws std::runtime_error when
// it is missing.
QString schemaScript(const QString& name);

// Runs one of the schema scripts (":/db/<name>.sql") on a database file.
void runScript(const QString& databaseFile, const QString& scriptName);

} // namespace Installation
