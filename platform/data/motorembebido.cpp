/*
 * Points the Firebird engine at a lock folder under the program's root through FIREBIRD_LOCK, so
 * it must run before the engine reads that variable; it returns an empty string on success,
 * otherwise a message for the user.
 */
#include "platform/data/motorembebido.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kadmo {

// cleanPath absorbs a trailing slash in the root: "/srv/" gives "/srv/.firebird".
QString carpetaDeBloqueos(const QString& root) { return QDir::cleanPath(root + QStringLiteral("/.firebird")); }

QString prepararMotorEmbebido()
{
    // A non-empty value set from outside wins, and its folder is neither created nor checked here.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
    const QString carpeta = carpetaDeBloqueos(Paths::root());
    // The lock tables say which files are open and by whom: nobody else's business.
    const QFileDevice::Permissions soloElDueno
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFileInfo(carpeta).isDir()) {
        if (!QDir().mkpath(carpeta))
            return QStringLiteral("No se pudo crear la carpeta %1, donde el motor de las bases de datos guarda "
                                  "sus bloqueos: el usuario %2 necesita poder escribir en %3.")
                .arg(carpeta, qEnvironmentVariable("USER", QStringLiteral("de este programa")), Paths::root());
        // A folder that already existed keeps its permissions.
        QFile::setPermissions(carpeta, soloElDueno);
    }
    const QFileInfo info(carpeta);
    // On failure the variable stays unset.
    if (!info.isWritable())
        return QStringLiteral("El usuario %1 no puede escribir en la carpeta %2, donde el motor de las bases de "
                              "datos guarda sus bloqueos: es de otro usuario (%3).")
            .arg(qEnvironmentVariable("USER", QStringLiteral("de este programa")), carpeta, info.owner());
    qputenv("FIREBIRD_LOCK", QFile::encodeName(carpeta));
    return {};
}

} // namespace kadmo
