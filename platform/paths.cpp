#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kadmo {

namespace {
QString& rootOverride()
{
    static QString r;
    return r;
}

// Follows each component of `relative` below `base`, taking the spelling found on disk
// when a case-insensitive match exists, else the canonical one of the installation's own
// folders and programs.
QString matchComponents(const QString& base, const QString& relative)
{
    QString current = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QDir dir(current);
        QString found = part;
        if (i == 0) {
            for (const QString& canonical : Paths::canonicalFolders())
                if (canonical.compare(part, Qt::CaseInsensitive) == 0)
                    found = canonical;
        }
        if (i == parts.size() - 1)
            found = Paths::programName(found);
        if (!QFileInfo::exists(dir.filePath(found)) && dir.exists()) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(found, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        current = dir.filePath(found);
    }
    return current;
}
// The windows resolve the same paths every time they are built, and a name spelt in
// another case (or a file that is not there) makes matchComponents list a folder. An answer
// holds while the deepest folder of its path that exists has not changed: adding, removing
// or renaming an entry there (also the missing folder below it, for a picture whose folder
// the installation does not have) changes that folder's modification time.
struct Resolved {
    QString path;
    QString folder;
    QDateTime folderStamp;
};

// The deepest existing folder of `path`, not above `base`; empty when not even `base` is there.
QString deepestFolder(const QString& base, const QString& path)
{
    QString folder = QFileInfo(path).path();
    while (!QFileInfo(folder).isDir()) {
        if (folder.size() <= base.size())
            return {};
        folder = QFileInfo(folder).path();
    }
    return folder;
}

QString matchCached(const QString& base, const QString& relative)
{
    static QMutex mutex;
    static QHash<QString, Resolved> cache;
    const QString key = base + QChar(0) + relative;
    {
        QMutexLocker lock(&mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd()) {
            const QFileInfo folder(it->folder);
            if (folder.isDir() && folder.lastModified() == it->folderStamp)
                return it->path;
        }
    }
    const QString path = matchComponents(base, relative);
    const QString folder = deepestFolder(base, path);
    const QFileInfo info(folder);
    // A folder changed within the last second could change again within the same tick of
    // its clock, unseen: such an answer is not kept.
    if (!folder.isEmpty() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000) {
        QMutexLocker lock(&mutex);
        if (cache.size() > 4096)
            cache.clear();
        cache.insert(key, {path, folder, info.lastModified()});
    }
    return path;
}
} // namespace

QString Paths::root()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    const QByteArray env = qgetenv("KADMO_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::homePath() + QStringLiteral("/.local/share/kadmo");
}

void Paths::setRoot(const QString& root) { rootOverride() = root.isEmpty() ? QString() : QDir::cleanPath(root); }

QString Paths::resolve(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression windowsRoot(QStringLiteral("^(?:[A-Za-z]:)?/KADMO(?:/|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = windowsRoot.match(p);
    if (!m.hasMatch())
        return p;
    return matchCached(root(), p.mid(m.capturedLength()));
}

QString Paths::inRoot(const QString& relative)
{
    QString p = relative;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return matchCached(root(), p);
}

QStringList Paths::canonicalFolders()
{
    static const QStringList folders
        = {QStringLiteral("Ini"),    QStringLiteral("Update"),   QStringLiteral("HelpFile"), QStringLiteral("Sql"),
           QStringLiteral("Images"), QStringLiteral("DataBase"), QStringLiteral("Chart")};
    return folders;
}

QString Paths::programName(const QString& name)
{
    if (!name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return name;
    const QString bare = name.chopped(4);
    for (const char* program : {"kadmo", "startup", "update"})
        if (bare.compare(QLatin1String(program), Qt::CaseInsensitive) == 0)
            return QLatin1String(program);
    return bare;
}

QString Paths::clientProgram() { return resolve(QStringLiteral("C:\\KADMO\\kadmo.exe")); }
QString Paths::updaterProgram() { return resolve(QStringLiteral("C:\\KADMO\\Update\\Update.exe")); }

QString Paths::settingsFile() { return inRoot(QStringLiteral("Ini/kadmo.ini")); }
QString Paths::databaseDir() { return inRoot(QStringLiteral("DataBase")); }

} // namespace kadmo
