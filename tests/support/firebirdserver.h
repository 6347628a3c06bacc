#pragma once
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kadmo::test {

// The folder of the Firebird 3.0 installation libfbclient belongs to (plugins, intl,
// firebird.msg), e.g. /usr/lib/x86_64-linux-gnu/firebird/3.0; empty when there is none.
QString firebirdLibraryFolder();

// A Firebird server of its own for one test, listening on a free port of 127.0.0.1: the
// package's server binary run directly (there is no systemd here) as the `firebird` user
// when the test runs as root, with its own configuration folder, lock folder and copy of
// the package's security database, so it neither disturbs nor depends on any other
// server of the machine. SYSDBA's password is the one the package wrote into its
// SYSDBA.password file. The server is stopped by its process id when the object goes.
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Why a server cannot be had on this machine at all (the package is not installed,
    // or its files cannot be read by this user); empty when it can. Tests skip on it.
    static QString unavailableReason();

    // A name the server knows a database file by (its databases.conf), so a client can
    // name it "localhost/<port>:<alias>"; given before start().
    void setAlias(const QString& alias, const QString& path);

    // Starts the server and waits until it answers. False with `why` filled when it did
    // not come up.
    bool start(QString* why = nullptr);
    void stop();
    bool running() const;
    // Stops the server and starts it again on the same port, folder and databases, as an
    // administrator restarting it: the clients' attachments are gone, their addresses hold.
    bool restart(QString* why = nullptr);

    // A variable of the server process's environment from its next start or restart on
    // (e.g. a test's own library loaded into it).
    void setEnvironment(const QString& name, const QString& value);
    // Waits up to `ms` for the server's process to end by itself (killed under the test);
    // true once it has.
    bool waitForEnd(int ms);

    quint16 port() const { return m_port; }
    qint64 pid() const;
    QString password() const { return m_password; }

    // A folder the server's user may create and write database files in.
    QString databaseFolder() const;
    // What a client names a file of that (or any server-readable) folder with:
    // "localhost/<port>:<path>".
    QString url(const QString& path) const;
    // The Connection parameters for a file through this server, as SYSDBA.
    QStringList connectionParams(const QString& path) const;

    // Lets the server's user read and write an existing folder and the database files in
    // it (made by this process in embedded mode), and reach it through its parents.
    static void shareWithServer(const QString& folder);

private:
    bool startOnce(QString* why);
    bool launch(QString* why);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_password;
    QList<QPair<QString, QString>> m_aliases;
    QList<QPair<QString, QString>> m_environment;
};

} // namespace kadmo::test
