/*
 * Uses an XDG_RUNTIME_DIR that is already set, otherwise creates or reuses a per-user folder under
 * the temporary path and exports it only after its type, owner and mode have passed.
 */
#include "platform/app/carpetaejecucion.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace kadmo {

QString prepararCarpetaDeEjecucion()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString carpeta = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(::getuid());
    const QByteArray ruta = QFile::encodeName(carpeta);
    // EEXIST is no failure: an earlier run leaves the folder behind.
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat: a link planted there by someone else is not followed into their folder.
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(ruta.constData(), 0700) != 0)
        return {};
    qputenv("XDG_RUNTIME_DIR", ruta);
    return carpeta;
}

} // namespace kadmo
