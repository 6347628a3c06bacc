/*
 * Turns a folder and a request into the signed files a server offers, and makes and reads the keys
 * that sign them. publicar checks the request, sorts the folder's files into the sections of a
 * list, then writes the archive, the list and the version file. The list carries the archive's
 * hash, so the archive must be finished before the list is built, and the list before it is
 * signed. The helpers report failure by throwing PublicacionError, and no state is kept between
 * calls.
 */
#include "update/publicacion.h"

#include "update/actualizador.h"
#include "update/propios.h"

#include "platform/archivozip.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/firma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kadmo::publicacion {

namespace {
// The suffix comes first and the name second. Case does not count, so RED.INI is a settings file
// too.
bool es(const QString& sufijo, const QString& nombre) { return nombre.endsWith(sufijo, Qt::CaseInsensitive); }

// Streams the file through SHA-256 and gives 64 lowercase hex digits. It throws when the file
// can't be opened and also when a read fails midway, so a partial hash does not reach the list.
QByteArray huella(const QString& archivo)
{
    QFile f(archivo);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        throw PublicacionError(QStringLiteral("No se pudo leer %1: %2").arg(archivo, f.errorString()));
    return h.result().toHex();
}

// Makes datos the whole content of the file. With soloDueno the old file is removed and a new one
// created, as truncating would keep the permissions the old one had.
void escribir(const QString& archivo, const QByteArray& datos, bool soloDueno = false)
{
    QFile f(archivo);
    if (soloDueno) {
        QFile::remove(archivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw PublicacionError(QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString()));
        // Set while the file is still empty, ahead of the write below, so the content does not go
        // in under the wider default permissions.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw PublicacionError(QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString()));
    }
    // QFile buffers its writes, so a full disk may show only at the flush; left to the destructor,
    // that error would be lost.
    if (f.write(datos) != datos.size() || !f.flush())
        throw PublicacionError(QStringLiteral("No se pudo escribir %1: %2").arg(archivo, f.errorString()));
}
} // namespace

// Returns the first line that nombreDeEntrada reads back as exactly nombre, so what is written
// agrees with how the list is read. For lote12 in ini, the keys 1 and 2 would each take a digit
// from the name, so 3=lote12 is returned. Outside dll, a name holding all the digits 1 to 9 has no
// valid line and the call throws.
QString lineaDeEntrada(const QString& seccion, const QString& nombre)
{
    // The key is one character; outside dll a digit of the key also leaves the name, so the
    // key is a digit the name does not hold.
    for (const QChar clave : QStringLiteral("123456789")) {
        QString valor = nombre;
        if (seccion == QLatin1String("app"))
            valor += QStringLiteral(".zip");
        else if (seccion == QLatin1String("help"))
            valor += QStringLiteral(".chm");
        const QString linea = QString(clave) + QLatin1Char('=') + valor;
        if (actualizacion::nombreDeEntrada(seccion, linea) == nombre)
            return linea;
    }
    throw PublicacionError(
        QStringLiteral("El nombre %1 no se puede escribir en la sección [%2] de la lista.").arg(nombre, seccion));
}

// The checks ahead of mkpath write nothing, so a request refused there leaves the output folder as
// it was.
void publicar(const Pedido& p)
{
    if (p.version.trimmed().isEmpty())
        throw PublicacionError(QStringLiteral("Falta la versión que se publica."));
    // Measured after trimming because the trimmed text is what both lists carry: 15 characters
    // pass, 16 do not.
    if (p.version.trimmed().size() > 15)
        throw PublicacionError(QStringLiteral("La versión tiene más de 15 caracteres."));
    if (p.secreta.size() != firma::kBytesSecreta)
        throw PublicacionError(QStringLiteral("La clave secreta no es una clave Ed25519."));
    const QDir origen(p.origen);
    // Subfolders are not entered. The two required names are compared with case, so Kadmo does not
    // stand for kadmo.
    const QStringList archivos = origen.entryList(QDir::Files, QDir::Name);
    if (!archivos.contains(QStringLiteral("kadmo")) || !archivos.contains(QStringLiteral("KADMO.chm")))
        throw PublicacionError(
            QStringLiteral("La carpeta %1 debe tener el programa kadmo y su ayuda KADMO.chm.").arg(p.origen));
    // What a workstation keeps of its own no publication carries: each file is refused by the
    // places it would land, in the update folder and where its section copies it.
    const auto propio = [](const QString& relativa, const QString& nombre) {
        if (const QString por = actualizacion::propioDeLaEstacion(relativa); !por.isEmpty())
            throw PublicacionError(QStringLiteral("%1 %2; no se publica.").arg(nombre, por));
    };
    QList<zip::Miembro> miembros;
    QMap<QString, QStringList> secciones;
    secciones[QStringLiteral("app")].append(QStringLiteral("kadmo"));
    for (const QString& a : archivos) {
        propio(QStringLiteral("Update/") + Paths::programName(a), a);
        // Files of a kind without a section still travel in the archive: a .txt is packed but gets
        // no entry in the list.
        miembros.append({a, origen.filePath(a)});
        if (a == QLatin1String("kadmo") || a == QLatin1String("KADMO.chm"))
            continue;
        // Cuts just the last extension: red.local.ini is listed as red.local.
        const QString base = QFileInfo(a).completeBaseName();
        if (es(QStringLiteral(".chm"), a)) {
            propio(QStringLiteral("HelpFile/") + a, a);
            secciones[QStringLiteral("help")].append(base);
        } else if (es(QStringLiteral(".ini"), a)) {
            const bool sql = base.compare(QLatin1String("sql"), Qt::CaseInsensitive) == 0;
            propio((sql ? QStringLiteral("Sql/") : QStringLiteral("Ini/")) + a, a);
            secciones[sql ? QStringLiteral("sql") : QStringLiteral("ini")].append(base);
        } else if (es(QStringLiteral(".dll"), a)) {
            propio(QStringLiteral("Ini/") + a, a);
            secciones[QStringLiteral("dll")].append(base);
        } else {
            // Pictures keep their extension in the list, unlike the kinds above. No name can end
            // in two of these suffixes, so none is added twice.
            for (const char* imagen : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".ico", ".svg"})
                if (es(QLatin1String(imagen), a)) {
                    propio(QStringLiteral("Images/KADMO/") + a, a);
                    secciones[QStringLiteral("images")].append(a);
                }
        }
    }
    for (const QString& b : p.borrar) {
        // The resolved path serves the checks; the list receives the path as it was given.
        const std::optional<QString> relativa = actualizacion::relativaDeBorrado(b);
        if (!relativa)
            throw PublicacionError(
                QStringLiteral("La ruta que se pide borrar %1 está fuera de la instalación; no se publica.").arg(b));
        if (const QString por = actualizacion::propioDeLaEstacion(*relativa); !por.isEmpty())
            throw PublicacionError(QStringLiteral("La ruta que se pide borrar %1 %2; no se publica.").arg(b, por));
        // The list's rule takes the key's digit out of the whole name: the key is one the
        // path does not hold, or a workstation would remove another file.
        lineaDeEntrada(QStringLiteral("delete"), b);
        secciones[QStringLiteral("delete")].append(b);
    }

    QDir().mkpath(p.salida);
    const QDir salida(p.salida);
    const QString archivoZip = salida.filePath(actualizacion::kArchivo);
    try {
        QFile::remove(archivoZip);
        zip::crear(archivoZip, miembros);
        firma::firmarArchivo(archivoZip, p.secreta);

        // The list binds the publication: its version and the archive's hash, under its signature.
        QByteArray lista = '[' + actualizacion::kPublicacion.toUtf8() + "]\r\nversion=" + p.version.trimmed().toUtf8()
                           + "\r\n" + actualizacion::kArchivo.toUtf8() + '=' + huella(archivoZip) + "\r\n\r\n";
        // The order comes from secciones(), not from the map. A section filled above but absent
        // there would be left out of the list without an error.
        for (const QString& s : actualizacion::secciones()) {
            if (!secciones.contains(s))
                continue;
            lista += '[' + s.toUtf8() + "]\r\n";
            for (const QString& n : secciones.value(s))
                lista += lineaDeEntrada(s, n).toUtf8() + "\r\n";
            lista += "\r\n";
        }
        const QString archivoLista = salida.filePath(actualizacion::kLista);
        escribir(archivoLista, lista);
        firma::firmarArchivo(archivoLista, p.secreta);
        // Written last, so a failure in an earlier step leaves the version file already in the
        // folder untouched.
        escribir(salida.filePath(actualizacion::kVersion),
                 "[KADMO]\r\nversion=" + p.version.trimmed().toUtf8() + "\r\n");
    } catch (const PublicacionError&) {
        // PublicacionError is itself a runtime_error; without this handler the last one would
        // catch it and wrap it again.
        throw;
    } catch (const zip::ZipError& e) {
        throw PublicacionError(e.texto() + QLatin1Char(' ') + e.detalle());
    } catch (const std::runtime_error& e) {
        throw PublicacionError(QString::fromUtf8(e.what()));
    }
}

void generarClaves(const QString& secreta, const QString& publica)
{
    // escribir deletes what is at the path when it writes for the owner only, so this check is
    // what keeps an existing secret key. The public file has no such check and is overwritten.
    if (QFileInfo::exists(secreta))
        throw PublicacionError(QStringLiteral("%1 ya existe; no se reemplaza una clave.").arg(secreta));
    const firma::ParDeClaves par = firma::generar();
    escribir(secreta, firma::aTexto(par.secreta) + '\n', true);
    escribir(publica, firma::aTexto(par.publica) + '\n');
}

QByteArray leerClave(const QString& archivo, int bytes)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw PublicacionError(QStringLiteral("No se pudo leer la clave %1: %2").arg(archivo, f.errorString()));
    // The text goes in as read, including the newline generarClaves puts at its end. An empty
    // result means that no key of the requested length was found.
    const QByteArray clave = firma::deTexto(f.readAll(), bytes);
    if (clave.isEmpty())
        throw PublicacionError(QStringLiteral("%1 no tiene una clave Ed25519.").arg(archivo));
    return clave;
}

} // namespace kadmo::publicacion
