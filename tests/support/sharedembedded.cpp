/*
 * Builds a folder that serves as Firebird's configuration root and points the environment at it.
 * The variables are set last, once the lock folder, the links and firebird.conf are in place, so a
 * reported failure leaves the environment as it was.
 */
#include "sharedembedded.h"

#include "childprocess.h"
#include "firebirdserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kadmo::test {

bool useSharedEmbedded(const QString& folder, QString* why, const QByteArray& extraConfig)
{
    const QString libs = firebirdLibraryFolder();
    if (libs.isEmpty()) {
        if (why)
            *why = QStringLiteral("the Firebird 3.0 library folder (plugins, firebird.msg) was not found");
        return false;
    }
    QDir dir(folder);
    // mkpath makes `folder` itself too when it is missing.
    if (!dir.mkpath(QStringLiteral("lock"))) {
        if (why)
            *why = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    // Links already there are kept, so the same folder can be used again; names the library folder
    // lacks are skipped.
    for (const char* name : {"plugins", "plugins.conf", "intl", "firebird.msg"}) {
        const QString target = libs + QLatin1Char('/') + QString::fromLatin1(name);
        const QString link = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(target) && !QFileInfo(link).isSymLink())
            QFile::link(target, link);
    }
    QFile conf(dir.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || conf.write("ServerMode = SuperClassic\nUdfAccess = None\n"
                      // A process killed while holding locks is noticed after this wait
                      // (10 s by default): the next process then takes its locks.
                      "DeadlockTimeout = 1\n")
               < 0
        || conf.write(extraConfig + "\n") < 0) {
        if (why)
            *why = QStringLiteral("firebird.conf could not be written in %1").arg(folder);
        return false;
    }
    // Closing flushes the text to the file before any process is pointed at it.
    conf.close();
    // Absolute paths, so a child started in another working folder finds the same files.
    qputenv("FIREBIRD", QFile::encodeName(dir.absolutePath()));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.absoluteFilePath(QStringLiteral("lock"))));
    return true;
}

bool useSharedEmbeddedWithChild(const QString& folder, const char* child, QString* why)
{
    if (!useSharedEmbedded(folder, why))
        return false;
    // By now the environment is already changed, and it stays so even when the helper is missing.
    if (QFileInfo::exists(ChildProcess::helperPath(QString::fromLatin1(child))))
        return true;
    if (why)
        *why = QStringLiteral("the helper %1 is built next to the tests").arg(QLatin1String(child));
    return false;
}

} // namespace kadmo::test
