/*
 * Decides which paths of the installation belong to the workstation itself, and turns the entries
 * of a delete list into paths relative to the installation. The first function answers with the
 * reason a path is the station's own, or an empty string when no rule claims it. The second gives
 * its result in the form the first takes, or no value when the entry is refused.
 */
#include "update/propios.h"

#include "update/actualizador.h"

#include "platform/paths.h"

#include <QRegularExpression>
#include <QStringList>

namespace kadmo::actualizacion {

namespace {
// Case is ignored, so "INI/Kadmo.INI" counts as "Ini/kadmo.ini".
bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The engine's files by their names, wherever they are: databases (and the delta nbackup
// keeps beside one), and the lock files of Firebird (fb_lock_..., fb_init) and InterBase
// (isc_lock1...) in a lock folder an installation keeps inside itself.
bool delMotor(const QString& nombre)
{
    for (const char* extension : {".gdb", ".fdb", ".ib", ".gdb.delta", ".fdb.delta"})
        if (nombre.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    // Anchored at the start only: "fb_lock_x" and "isc_lock1.host" both match, whatever follows
    // the prefix.
    static const QRegularExpression candado(
        QStringLiteral("^(?:fb|isc)_(?:lock|init|event|snap|monitor|trace|guard|sem)"),
        QRegularExpression::CaseInsensitiveOption);
    return candado.match(nombre).hasMatch();
}
} // namespace

QString propioDeLaEstacion(const QString& relativa)
{
    QString r = relativa;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList partes = r.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    partes.removeAll(QStringLiteral("."));
    if (partes.isEmpty())
        return QStringLiteral("es la carpeta de la instalación");
    if (igual(partes.first(), QStringLiteral("DataBase")))
        return QStringLiteral("está en la carpeta de las bases de datos de la estación");
    // Folders are tested as well as the file name, so everything below a folder named "x.fdb" is
    // claimed too.
    for (const QString& p : partes)
        if (delMotor(p))
            return QStringLiteral("es una base de datos de la estación o un candado de su motor");
    // The remaining rules cover only files directly inside Ini or Update; "Update/a/update.per" is
    // not claimed.
    if (partes.size() != 2)
        return QString();
    const QString& carpeta = partes[0];
    const QString& nombre = partes[1];
    if (igual(carpeta, QStringLiteral("Ini"))
        && (igual(nombre, QStringLiteral("kadmo.ini")) || igual(nombre, QStringLiteral("conexion.ini"))))
        return QStringLiteral("es la configuración propia de la estación");
    if (!igual(carpeta, QStringLiteral("Update")))
        return QString();
    if (igual(Paths::programName(nombre), QStringLiteral("update")))
        return QStringLiteral("es el programa de actualización de la estación");
    if (igual(nombre, QStringLiteral("update.per")))
        return QStringLiteral("es la cuenta de actualización de la estación");
    if (igual(nombre, kClave))
        return QStringLiteral("es la clave de publicación en la que confía la estación");
    if (igual(nombre, kInstalada) || igual(nombre, kDiario))
        return QStringLiteral("es un registro de las actualizaciones de la estación");
    return QString();
}

std::optional<QString> relativaDeBorrado(const QString& entrada)
{
    QString ruta = entrada.trimmed();
    ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The name must end at a slash or at the end of the text, so "/KADMO2/a" is not taken for the
    // installation.
    static const QRegularExpression raiz(QStringLiteral("^(?:[A-Za-z]:)?/KADMO(?:/|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // "C:\Kadmo\Images\a.bmp" becomes "Images/a.bmp"; "viejo.txt" is taken as "Update/viejo.txt";
    // "D:\otro\a" is refused, being absolute and outside the root.
    const QRegularExpressionMatch m = raiz.match(ruta);
    if (m.hasMatch())
        ruta = ruta.mid(m.capturedLength());
    else if (ruta.startsWith(QLatin1Char('/')) || ruta.contains(QLatin1Char(':')))
        return std::nullopt;
    else
        ruta = QStringLiteral("Update/") + ruta;
    QStringList partes = ruta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // ".." is refused rather than resolved, since it could climb out of the installation.
    partes.removeAll(QStringLiteral("."));
    if (partes.contains(QStringLiteral("..")))
        return std::nullopt;
    if (!partes.isEmpty())
        partes.last() = Paths::programName(partes.last());
    // For "C:\KADMO" alone this is an empty string, not a refusal; propioDeLaEstacion reports it
    // as the installation folder.
    return partes.join(QLatin1Char('/'));
}

} // namespace kadmo::actualizacion
