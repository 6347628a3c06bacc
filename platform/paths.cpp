#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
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
// when a case-insensitive match exists.
QString matchComponents(const QString& base, const QString& relative)
{
    QString current = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QDir dir(current);
        QString found = part;
        if (!QFileInfo::exists(dir.filePath(part)) && dir.exists()) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        current = dir.filePath(found);
    }
    return current;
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
    return matchComponents(root(), p.mid(m.capturedLength()));
}

QString Paths::inRoot(const QString& relative)
{
    QString p = relative;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return matchComponents(root(), p);
}

QString Paths::settingsFile() { return inRoot(QStringLiteral("Ini/kadmo.ini")); }
QString Paths::databaseDir() { return inRoot(QStringLiteral("DataBase")); }

} // namespace kadmo
