/*
 * Loads and saves the installation's connection settings in one ini file. Loading begins with the
 * struct's defaults, notes in `problema` why the file could not be used, and replaces only the
 * values it finds. Saving writes the three settings back but leaves `problema` out.
 */
#include "client/data/conexionconfig.h"

#include "platform/inifile.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

QString ConexionConfig::fileName() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\conexion.ini")); }

ConexionConfig ConexionConfig::load()
{
    ConexionConfig c;
    const QFileInfo archivo(fileName());
    // A missing file is told apart from an unreadable one; the trial open catches a refusal that
    // the permission check alone does not show.
    if (!archivo.exists())
        c.problema = QStringLiteral("No existe el archivo Ini/conexion.ini (%1), que guarda la cuenta de las bases de "
                                    "datos: se intentó la cuenta de fábrica SYSDBA")
                         .arg(archivo.filePath());
    else if (!archivo.isReadable() || !QFile(archivo.filePath()).open(QIODevice::ReadOnly))
        c.problema = QStringLiteral("El usuario de este programa no puede leer el archivo Ini/conexion.ini (%1), que "
                                    "guarda la cuenta de las bases de datos: se intentó la cuenta de fábrica SYSDBA")
                         .arg(archivo.filePath());
    // Reading goes on even after a problem was noted: each current value is its own fallback, so
    // the defaults survive.
    const kadmo::IniFile ini(fileName());
    c.usuario = ini.readString(QStringLiteral("Firebird"), QStringLiteral("usuario"), c.usuario);
    c.password = ini.readString(QStringLiteral("Firebird"), QStringLiteral("password"), c.password);
    c.servidorInformix = ini.readString(QStringLiteral("Informix"), QStringLiteral("servidor"), c.servidorInformix);
    return c;
}

void ConexionConfig::save() const
{
    kadmo::IniFile ini(fileName());
    // The file holds the password, so owner-only access is requested before any value is written.
    ini.setOwnerOnly(true);
    ini.writeString(QStringLiteral("Firebird"), QStringLiteral("usuario"), usuario);
    ini.writeString(QStringLiteral("Firebird"), QStringLiteral("password"), password);
    ini.writeString(QStringLiteral("Informix"), QStringLiteral("servidor"), servidorInformix);
}
