/*
 * Checks, unpacks and creates zip archives through minizip. Reading starts with entradas, which
 * walks the whole directory, refuses the archive on the first unacceptable entry and returns a
 * list in archive order. extraer then checks the destination paths, and only after that walks the
 * archive a second time, in step with the list, to write the files. crear stores names as UTF-8
 * and Unix modes in the same fields that entradas reads back. Failures are reported as ZipError.
 */
#include "platform/archivozip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <memory>

namespace kadmo::zip {

namespace {
// The host number that zip gives to Unix, then the file type mask and the regular file and folder
// types of a Unix mode.
constexpr uLong kHostUnix = 3;
constexpr uLong kTipo = 0170000;
constexpr uLong kArchivo = 0100000;
constexpr uLong kCarpeta = 0040000;

struct Entrada {
    QString nombre;
    bool carpeta = false;
    bool ejecutable = false;
};

// Closes the archive handle on every way out, including a ZipError thrown halfway.
struct CerrarUnz {
    void operator()(void* z) const { unzClose(z); }
};
using Unz = std::unique_ptr<void, CerrarUnz>;

Unz abrir(const QString& archivo)
{
    Unz z(unzOpen64(QFile::encodeName(archivo).constData()));
    if (!z)
        throw ZipError(QStringLiteral("No se pudo abrir el archivo comprimido %1.").arg(QFileInfo(archivo).fileName()),
                       QStringLiteral("%1 no existe o no es un archivo zip").arg(archivo));
    return z;
}

QString entradaDe(void* z, unz_file_info64& info)
{
    char nombre[1024];
    if (unzGetCurrentFileInfo64(z, &info, nombre, sizeof nombre, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw ZipError(QStringLiteral("El archivo comprimido está dañado."), QStringLiteral("entrada ilegible"));
    // Bit 11: the name is UTF-8; older archives carry the DOS code page, read here as Latin-1.
    return (info.flag & (1u << 11)) ? QString::fromUtf8(nombre) : QString::fromLatin1(nombre);
}

QList<Entrada> entradas(void* z, const QString& archivo)
{
    QList<Entrada> lista;
    int r = unzGoToFirstFile(z);
    while (r == UNZ_OK) {
        unz_file_info64 info;
        const QString nombre = entradaDe(z, info);
        // The high byte tells which system made the entry; for Unix the mode sits in the top 16
        // bits of the attributes. With 0100755 there, the entry is a regular file and executable.
        // A mode of 0 is taken as no mode at all.
        const uLong host = info.version >> 8;
        const uLong modo = info.external_fa >> 16;
        const bool unix = host == kHostUnix && modo != 0;
        // A Unix mode whose type is neither file nor folder is refused, which covers links,
        // devices and also a mode with no type bits.
        const bool especial = unix && (modo & kTipo) != kArchivo && (modo & kTipo) != kCarpeta;
        // The name is checked as stored, before cleaning: "a/../b" is refused, although cleanPath
        // would reduce it to a harmless-looking "b".
        if (const QString por = nombreInseguro(nombre, especial); !por.isEmpty())
            throw ZipError(QStringLiteral("El archivo comprimido %1 tiene una entrada insegura (%2): %3. No se extrajo "
                                          "nada.")
                               .arg(QFileInfo(archivo).fileName(), por, nombre));
        Entrada e;
        // Keeps the trailing slash that nombreNormal removes, since it marks a folder in archives
        // without Unix modes.
        const QString escrito = QString(nombre).replace(QLatin1Char('\\'), QLatin1Char('/'));
        e.nombre = nombreNormal(escrito);
        e.carpeta = escrito.endsWith(QLatin1Char('/')) || (unix && (modo & kTipo) == kCarpeta);
        e.ejecutable = unix && (modo & 0111);
        lista.append(e);
        r = unzGoToNextFile(z);
    }
    // Any code other than the end of the list means the walk stopped early, so a partial list is
    // never returned.
    if (r != UNZ_END_OF_LIST_OF_FILE)
        throw ZipError(QStringLiteral("El archivo comprimido %1 está dañado.").arg(QFileInfo(archivo).fileName()),
                       QStringLiteral("minizip %1").arg(r));
    return lista;
}

// No component of the way from `base` to `ruta` may be a link: one planted there would
// carry the write outside the destination.
bool caminoSinEnlaces(const QString& base, const QString& ruta)
{
    const QString rel = QDir(base).relativeFilePath(ruta);
    QString actual = base;
    for (const QString& parte : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        actual += QLatin1Char('/') + parte;
        const QFileInfo fi(actual);
        // Asked before exists(), which follows links and would report a dangling link as missing.
        if (fi.isSymLink())
            return false;
        // Nothing can exist below a missing component, so the walk can stop here.
        if (!fi.exists())
            break;
    }
    return true;
}
} // namespace

QString nombreNormal(const QString& nombre)
{
    QString n = QDir::cleanPath(QString(nombre).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (n.startsWith(QLatin1String("./")))
        n = n.mid(2);
    // cleanPath gives "." for a name such as "./"; it becomes empty, meaning the destination
    // itself.
    return n == QLatin1String(".") ? QString() : n;
}

QString nombreInseguro(const QString& nombre, bool esEnlaceOEspecial)
{
    if (esEnlaceOEspecial)
        return QStringLiteral("un enlace o archivo especial");
    QString n = nombre;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty())
        return QStringLiteral("sin nombre");
    if (n.startsWith(QLatin1Char('/')))
        return QStringLiteral("ruta absoluta");
    if (n.contains(QLatin1Char(':')))
        return QStringLiteral("letra de unidad");
    if (n.contains(QChar(0)))
        return QStringLiteral("nombre no válido");
    // Only a whole ".." component counts, so "a..b" passes while "x\..\y" is refused, its
    // backslashes having been turned into slashes above.
    for (const QString& parte : n.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (parte == QLatin1String(".."))
            return QStringLiteral("sale de la carpeta");
    return QString();
}

QStringList revisar(const QString& archivo)
{
    Unz z = abrir(archivo);
    QStringList nombres;
    for (const Entrada& e : entradas(z.get(), archivo))
        nombres.append(e.nombre);
    return nombres;
}

QStringList extraer(const QString& archivo, const QString& destino, const Renombre& renombrar)
{
    Unz z = abrir(archivo);
    QList<Entrada> lista = entradas(z.get(), archivo);
    // Renaming comes before the path check below, so a name returned by the callback is held to
    // the same limits as one from the archive.
    if (renombrar)
        for (Entrada& e : lista)
            if (!e.carpeta)
                e.nombre = renombrar(e.nombre);
    const QString base = QDir(destino).absolutePath();
    const QString nombreZip = QFileInfo(archivo).fileName();
    for (const Entrada& e : lista) {
        const QString ruta = QDir::cleanPath(base + QLatin1Char('/') + e.nombre);
        // The slash after base matters: for base "/a/b" the path "/a/bc/x" shares the text but
        // lies outside. This loop finishes before the first write, which the message relies on.
        if (!ruta.startsWith(base + QLatin1Char('/')) || !caminoSinEnlaces(base, ruta))
            throw ZipError(
                QStringLiteral("El archivo comprimido %1 tiene una entrada insegura (sale de la carpeta): %2. "
                               "No se extrajo nada.")
                    .arg(nombreZip, e.nombre));
    }

    QStringList escritos;
    // The list and the archive advance together, one entry each per turn; skipping or reordering
    // either would write an entry's data under another's name.
    int r = unzGoToFirstFile(z.get());
    for (const Entrada& e : lista) {
        if (r != UNZ_OK)
            throw ZipError(QStringLiteral("El archivo comprimido %1 está dañado.").arg(nombreZip));
        const QString ruta = QDir::cleanPath(base + QLatin1Char('/') + e.nombre);
        if (e.carpeta) {
            if (!QDir().mkpath(ruta))
                throw ZipError(QStringLiteral("No se pudo crear la carpeta %1.").arg(e.nombre));
        } else {
            // An archive need not list its folders, so the parent is created for each file.
            QDir().mkpath(QFileInfo(ruta).path());
            if (unzOpenCurrentFile(z.get()) != UNZ_OK)
                throw ZipError(QStringLiteral("No se pudo extraer %1 de %2.").arg(e.nombre, nombreZip));
            QFile f(ruta);
            // Opening a link for writing would truncate its target, so the link itself is removed
            // first.
            if (QFileInfo(ruta).isSymLink())
                QFile::remove(ruta);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                unzCloseCurrentFile(z.get());
                throw ZipError(QStringLiteral("No se pudo escribir %1.").arg(e.nombre), f.errorString());
            }
            char buffer[65536];
            int leidos;
            // The read gives a positive count, 0 at the end, or a negative error. A short write
            // leaves the loop with a positive count, so the test for 0 below catches both kinds of
            // failure.
            while ((leidos = unzReadCurrentFile(z.get(), buffer, sizeof buffer)) > 0)
                if (f.write(buffer, leidos) != leidos)
                    break;
            const bool escrito = leidos == 0 && f.error() == QFileDevice::NoError && f.flush();
            f.close();
            // A wrong checksum shows here, at the close of the entry.
            const bool integro = unzCloseCurrentFile(z.get()) == UNZ_OK;
            if (!escrito || !integro) {
                // Removes only the incomplete file; those written by earlier entries stay.
                QFile::remove(ruta);
                throw ZipError(QStringLiteral("No se pudo extraer %1 de %2: el archivo está dañado o el disco lleno.")
                                   .arg(e.nombre, nombreZip),
                               f.errorString());
            }
            // Files end as 0644, or 0755 if any execute bit was set; the archive's other mode bits
            // are not carried over.
            QFileDevice::Permissions p
                = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
            if (e.ejecutable)
                p |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
            QFile::setPermissions(ruta, p);
            escritos.append(ruta);
        }
        r = unzGoToNextFile(z.get());
    }
    return escritos;
}

void crear(const QString& archivo, const QList<Miembro>& miembros)
{
    zipFile z = zipOpen64(QFile::encodeName(archivo).constData(), APPEND_STATUS_CREATE);
    if (!z)
        throw ZipError(QStringLiteral("No se pudo crear %1.").arg(archivo));
    // Failures in the loop only set this flag and break, because the handle must still be closed
    // before the unfinished archive is removed.
    bool bien = true;
    QString detalle;
    for (const Miembro& m : miembros) {
        QFile f(m.origen);
        if (!f.open(QIODevice::ReadOnly)) {
            bien = false;
            detalle = m.origen + QStringLiteral(": ") + f.errorString();
            break;
        }
        const QByteArray datos = f.readAll();
        zip_fileinfo info{};
        const QDateTime t = QFileInfo(m.origen).lastModified();
        info.tmz_date.tm_sec = uInt(t.time().second());
        info.tmz_date.tm_min = uInt(t.time().minute());
        info.tmz_date.tm_hour = uInt(t.time().hour());
        info.tmz_date.tm_mday = uInt(t.date().day());
        // QDate counts months from 1 and minizip from 0, so March is stored as 2.
        info.tmz_date.tm_mon = uInt(t.date().month() - 1);
        info.tmz_date.tm_year = uInt(t.date().year());
        const bool ejecutable = QFileInfo(m.origen).isExecutable();
        info.external_fa = (kArchivo | (ejecutable ? 0755u : 0644u)) << 16;
        const QByteArray nombre = m.nombre.toUtf8();
        // Negative window bits ask for raw deflate without a zlib header, as zip requires. Bit 11
        // marks the name as UTF-8, and the high byte of the version says Unix, without which
        // entradas would ignore the mode set above.
        if (zipOpenNewFileInZip4(z, nombre.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (kHostUnix << 8) | 20,
                                 1u << 11)
                != ZIP_OK
            || zipWriteInFileInZip(z, datos.constData(), unsigned(datos.size())) != ZIP_OK
            || zipCloseFileInZip(z) != ZIP_OK) {
            bien = false;
            detalle = m.nombre;
            break;
        }
    }
    // Closing writes the archive's central directory, so an error can first appear here after
    // every member went well.
    if (zipClose(z, nullptr) != ZIP_OK)
        bien = false;
    if (!bien) {
        QFile::remove(archivo);
        throw ZipError(QStringLiteral("No se pudo crear %1.").arg(archivo), detalle);
    }
}

} // namespace kadmo::zip
