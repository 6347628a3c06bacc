/*
 * Runs a private Firebird 3.0 server on the loopback address, with its own folder, port and copy
 * of the security database. start() checks what the machine offers, then tries up to three times:
 * startOnce() builds the folder and its configuration, and launch() starts the process and polls
 * its port. Aliases and environment values have to be set beforehand, because they are read only
 * while starting. restart() launches again over the same folder and port, whereas stop() ends the
 * process and then drops the folder. Under root the process switches to the package's user, so the
 * files it writes are handed over first.
 */
#include "firebirdserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kadmo::test {

namespace {

const char* const kServerBinary = "/usr/sbin/firebird";
const char* const kPasswordFile = "/etc/firebird/3.0/SYSDBA.password";
const char* const kSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";
const char* const kServerUser = "firebird";

// Takes the value of the line that begins with ISC_PASSWORD=, with or without quotes: both
// ISC_PASSWORD="abc" and ISC_PASSWORD=abc give abc. An unreadable file and a missing line both
// give an empty string, which unavailableReason() reports.
QString readPassword()
{
    QFile f(QString::fromLatin1(kPasswordFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression re(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?"),
                                       QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(f.readAll())).captured(1).trimmed();
}

// Only a TCP connection is tried, for at most 200 ms; no Firebird login takes place.
bool answers(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

// Listening on port 0 makes the system choose a free port. The probe has to close before the
// server can bind that number, which leaves the gap start() covers with its retries. 0 means that
// no port was found.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// uid and gid mean something only when switchUser is true; otherwise the zeros are placeholders
// and nobody changes identity.
struct ServerUser {
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Root runs the server as the package's user, as the package itself does; anyone else
// runs it as themselves.
ServerUser serverUser()
{
    ServerUser u;
    if (geteuid() != 0)
        return u;
    // If the account does not exist, switchUser stays false and root runs the server as root.
    if (const passwd* pw = getpwnam(kServerUser)) {
        u.switchUser = true;
        u.uid = pw->pw_uid;
        u.gid = pw->pw_gid;
    }
    return u;
}

// A failed chown is only logged and the mode is still set, so the trouble shows up later, when the
// server cannot open the path.
void giveToServer(const QString& path, const ServerUser& u, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    if (u.switchUser && ::chown(p.constData(), u.uid, u.gid) != 0)
        qWarning("chown %s: %s", p.constData(), strerror(errno));
    ::chmod(p.constData(), mode);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace

// Looks in the per-architecture folders first, such as /usr/lib/x86_64-linux-gnu/firebird/3.0,
// then in the two fixed places. A folder counts only if it holds both plugins and firebird.msg; an
// empty result means none did.
QString firebirdLibraryFolder()
{
    QStringList candidates;
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << lib.filePath(arch + QStringLiteral("/firebird/3.0"));
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/plugins")) && QFileInfo::exists(c + QStringLiteral("/firebird.msg")))
            return c;
    return {};
}

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer() { stop(); }

// An empty string means that the server can be tried. The checks go from the missing package to
// missing rights, so the text names the first obstacle.
QString FirebirdServer::unavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(kServerBinary)).isExecutable())
        return QStringLiteral("firebird3.0-server is not installed (no %1)").arg(QString::fromLatin1(kServerBinary));
    if (firebirdLibraryFolder().isEmpty())
        return QStringLiteral("the Firebird 3.0 library folder (plugins, firebird.msg) was not found");
    if (!QFileInfo::exists(QString::fromLatin1(kSecurityDatabase)))
        return QStringLiteral("the package's security database %1 is missing")
            .arg(QString::fromLatin1(kSecurityDatabase));
    if (!QFileInfo(QString::fromLatin1(kSecurityDatabase)).isReadable() || readPassword().isEmpty())
        return QStringLiteral(
                   "the package's security database or %1 cannot be read by this user (the tests run as root)")
            .arg(QString::fromLatin1(kPasswordFile));
    return {};
}

void FirebirdServer::setEnvironment(const QString& name, const QString& value)
{
    // A name set twice keeps just its last value. A running process is not touched; the change
    // arrives with the next launch().
    m_environment.removeIf([&name](const QPair<QString, QString>& e) { return e.first == name; });
    m_environment.append({name, value});
}

// True means that no process is running, also when none was ever started. The state is looked at
// again after the wait because waitForFinished() also returns false for a process that has already
// ended.
bool FirebirdServer::waitForEnd(int ms)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return true;
    return m_process->waitForFinished(ms) || m_process->state() == QProcess::NotRunning;
}

bool FirebirdServer::running() const { return m_process && m_process->state() == QProcess::Running; }

qint64 FirebirdServer::pid() const { return m_process ? m_process->processId() : 0; }

// Empty until a start has made the folder. The path survives restart(), but a stop() and a new
// start() give another one.
QString FirebirdServer::databaseFolder() const { return m_dir ? m_dir->filePath(QStringLiteral("db")) : QString(); }

QString FirebirdServer::url(const QString& path) const
{
    // With port 3051 and the alias finanzas this gives localhost/3051:finanzas. An empty path
    // gives just the prefix localhost/3051:, to which a caller can add an alias.
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(path);
}

QStringList FirebirdServer::connectionParams(const QString& path) const
{
    // The password is read in start(), so these parameters are complete only after it.
    return {QStringLiteral("Database=") + url(path), QStringLiteral("User_Name=SYSDBA"),
            QStringLiteral("Password=") + m_password};
}

// Aliases reach the server through databases.conf, which startOnce() writes; one added later is
// not seen by restart().
void FirebirdServer::setAlias(const QString& alias, const QString& path) { m_aliases.append({alias, path}); }

bool FirebirdServer::start(QString* why)
{
    if (running())
        return true;
    const QString reason = unavailableReason();
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    m_password = readPassword();
    // A port found free can be taken before the server binds it: try a few.
    QString last;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(&last))
            return true;
        // Drops the process and folder of the failed attempt, so the next one begins with a new
        // folder and a new port.
        stop();
    }
    if (why)
        *why = last;
    return false;
}

bool FirebirdServer::startOnce(QString* why)
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kadmo-fbserver-XXXXXX"));
    if (!m_dir->isValid()) {
        *why = QStringLiteral("no temporary folder for the server");
        return false;
    }
    m_port = freePort();
    if (m_port == 0) {
        *why = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    const ServerUser user = serverUser();
    const QString root = m_dir->path();
    const QString libs = firebirdLibraryFolder();
    // The server will take this folder as its root, so the package's plugins and messages are
    // linked into it. Entries the package lacks are skipped.
    for (const char* name : {"plugins", "plugins.conf", "intl", "firebird.msg", "fbtrace.conf"}) {
        const QString target = libs + QLatin1Char('/') + QString::fromLatin1(name);
        if (QFileInfo::exists(target))
            QFile::link(target, root + QLatin1Char('/') + QString::fromLatin1(name));
    }
    const QString security = root + QStringLiteral("/security3.fdb");
    if (!QFile::copy(QString::fromLatin1(kSecurityDatabase), security)) {
        *why = QStringLiteral("the security database could not be copied");
        return false;
    }
    // The server checks logins against its own copy: the package's file is opened
    // exclusively by whichever server takes it first, so two servers sharing it would
    // refuse each other's logins.
    const QByteArray conf = QStringLiteral("ServerMode = Super\n"
                                           "RemoteServicePort = %1\n"
                                           "RemoteBindAddress = 127.0.0.1\n"
                                           "SecurityDatabase = %2\n"
                                           "UdfAccess = None\n")
                                .arg(m_port)
                                .arg(security)
                                .toUtf8();
    QByteArray aliases = "security.db = " + QFile::encodeName(security) + "\n";
    for (const auto& a : std::as_const(m_aliases))
        aliases += a.first.toUtf8() + " = " + QFile::encodeName(a.second) + "\n";
    if (!writeFile(root + QStringLiteral("/firebird.conf"), conf)
        || !writeFile(root + QStringLiteral("/databases.conf"), aliases)) {
        *why = QStringLiteral("the server's configuration could not be written");
        return false;
    }
    for (const char* sub : {"lock", "tmp", "db"})
        QDir(root).mkdir(QString::fromLatin1(sub));
    // QTemporaryDir makes its folder private to the current user, so without the new owner and
    // mode the switched server could not enter it. The db folder is open to everyone, so that the
    // test's own user can put files there too.
    giveToServer(root, user, 0755);
    giveToServer(security, user, 0660);
    giveToServer(root + QStringLiteral("/lock"), user, 0770);
    giveToServer(root + QStringLiteral("/tmp"), user, 0770);
    giveToServer(root + QStringLiteral("/db"), user, 0777);

    return launch(why);
}

// Needs the folder, configuration and port that startOnce() prepared, and changes none of them;
// that is what lets restart() share it.
bool FirebirdServer::launch(QString* why)
{
    const ServerUser user = serverUser();
    const QString root = m_dir->path();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root + QStringLiteral("/tmp"));
    // Firebird takes these two variables as default credentials, so values inherited from the
    // tests' environment are removed.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    // Applied last, so a value from setEnvironment() wins over the ones above, even over FIREBIRD.
    for (const auto& [name, value] : std::as_const(m_environment))
        env.insert(name, value);
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(root);
    m_process->setStandardOutputFile(root + QStringLiteral("/server.out"));
    // Both streams share one file; appending here keeps the error stream from truncating what
    // standard output has opened.
    m_process->setStandardErrorFile(root + QStringLiteral("/server.out"), QIODevice::Append);
    m_process->setStandardInputFile(QProcess::nullDevice());
    if (user.switchUser) {
        m_process->setChildProcessModifier([user] {
            // Between fork and exec: only async-signal-safe calls.
            const gid_t gid = user.gid;
            // The order is fixed: once setuid() has given up root, the process may no longer
            // change its groups. setgroups() comes along because root's supplementary groups would
            // otherwise stay. Any failure ends the child instead of running the server with root's
            // rights.
            if (::setgroups(1, &gid) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                ::_exit(127);
        });
    }
    m_process->start(QString::fromLatin1(kServerBinary), {});
    if (!m_process->waitForStarted(5000)) {
        *why = QStringLiteral("the server binary did not start: ") + m_process->errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // The limit is checked between tries, so the last one can run slightly past 15 seconds.
    while (t.elapsed() < 15000) {
        if (m_process->state() != QProcess::Running) {
            QFile out(root + QStringLiteral("/server.out"));
            out.open(QIODevice::ReadOnly);
            *why = QStringLiteral("the server ended at once (port %1): %2")
                       .arg(m_port)
                       .arg(QString::fromUtf8(out.readAll()));
            return false;
        }
        if (answers(m_port))
            return true;
        QThread::msleep(50);
    }
    *why = QStringLiteral("the server did not answer on 127.0.0.1:%1").arg(m_port);
    return false;
}

// Keeps the folder, so the port, the aliases and any databases in it stay, and strings made by
// url() remain valid. Without a folder, that is before the first start or after stop(), it is a
// full start. Unlike start(), it tries only once.
bool FirebirdServer::restart(QString* why)
{
    if (!m_dir)
        return start(why);
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // The server gets ten seconds to end by itself before it is killed, and its old process
        // must be gone before the new one can take the same port.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    QString last;
    const bool ok = launch(&last);
    if (!ok && why)
        *why = last;
    return ok;
}

// Can be called repeatedly or without a start. The process goes before the folder, since it works
// on files in there.
void FirebirdServer::stop()
{
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate(); // SIGTERM to its pid: the server closes its databases
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }
    // KADMO_CONSERVAR_SERVIDOR=1 keeps the server's folder (its configuration and its
    // output) for a look after a failure.
    if (m_dir && qEnvironmentVariableIntValue("KADMO_CONSERVAR_SERVIDOR") == 1) {
        // Has to come before the reset below, which otherwise deletes the folder, databases
        // included.
        m_dir->setAutoRemove(false);
        qInfo("Firebird server folder kept: %s", qPrintable(m_dir->path()));
    }
    m_dir.reset();
}

void FirebirdServer::shareWithServer(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    // The folder tree readable and writable by the server's user...
    std::function<void(const QString&)> open = [&](const QString& dir) {
        ::chmod(QFile::encodeName(dir).constData(), 0777);
        const QDir d(dir);
        for (const QFileInfo& e : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            // chmod follows links, so going on would change the rights of files outside the tree.
            if (e.isSymLink())
                continue;
            if (e.isDir())
                open(e.filePath());
            else
                ::chmod(QFile::encodeName(e.filePath()).constData(), 0666);
        }
    };
    open(info.absoluteFilePath());
    // ...and reachable through its parents.
    QDir parent(info.absoluteFilePath());
    // Only folders owned by the current user are changed, and they gain just the right to pass
    // through, not to list: 0700 becomes 0701. The mask 07777 keeps special bits such as the
    // sticky one.
    while (parent.cdUp()) {
        const QByteArray p = QFile::encodeName(parent.absolutePath());
        struct stat st {};
        if (::stat(p.constData(), &st) == 0 && !(st.st_mode & S_IXOTH) && st.st_uid == geteuid())
            ::chmod(p.constData(), (st.st_mode & 07777) | S_IXOTH);
        if (parent.isRoot())
            break;
    }
}

} // namespace kadmo::test
