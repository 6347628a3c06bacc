#pragma once
#include "client/install/installation.h"

#include <QTemporaryDir>
#include <QVariantList>

namespace kadmo::test {

// A whole installation (folder tree, settings file, the five databases) in a temporary
// root, for one test; the root is pointed back where it was when it goes.
//
// The installer makes each kind of installation once per run, in a template folder of the
// build tree shared by every test program (made by the first program that needs it, under
// a lock); each test gets a copy of its files. A template is made again when the schema
// scripts, the installer or the day change (the demo's rows are dated today).
class TestInstallation {
public:
    // The demo catalogs and users; with `recorrido` also the demo's patients, student and
    // notes (most tests start from a box with no notes and no patients). With `producto` and
    // no demo: a new clinic with the product's own catalogs and no campus rows or users.
    explicit TestInstallation(bool demo = false, bool recorrido = false, bool producto = false);
    ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    QString root() const { return m_dir.path(); }
    const QList<Installation::Usuario>& users() const { return m_users; }

    void setSetting(const QString& section, const QString& key, const QString& value);
    void removeSetting(const QString& section, const QString& key);

    // Makes the named procedure of the clinic or finance database fail at its fault point,
    // so a test sees the real rollback. The first call prepares both databases.
    void failProcedure(const QString& databaseFile, const QString& procedure);

    // Runs one statement, with positional values, on a database file of the installation.
    static void exec(const QString& databaseFile, const QString& sql, const QVariantList& values = {});

    // Off, every installation made from here on is made by the installer itself, as the
    // tests of the installer need (on by default).
    static void setFromTemplate(bool on);

private:
    QTemporaryDir m_dir;
    QString m_previousRoot;
    QList<Installation::Usuario> m_users;
    bool m_faultsReady = false;
};

} // namespace kadmo::test
