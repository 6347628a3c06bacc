#pragma once
#include "platform/fallo.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kadmo::zip {

// What went wrong with an archive, in Spanish; the library's own words in `detalle`.
class ZipError : public Fallo {
public:
    using Fallo::Fallo;
};

// Why an entry's name may not be unpacked (absolute, a drive letter, a "..", a link or some
// other special file); empty when it is a plain file or folder below the destination.
QString nombreInseguro(const QString& nombre, bool esEnlaceOEspecial = false);

// The entries of an archive in its order, each checked as above: throws ZipError for an
// archive that cannot be read or holds one unsafe entry.
QStringList revisar(const QString& archivo);

// Every entry into `destino`, keeping the entries' folders and overwriting files. The whole
// archive is checked first, so an unsafe entry refuses it before anything is written; a
// folder on the way that is a link is refused too. Returns the files written (absolute).
QStringList extraer(const QString& archivo, const QString& destino);

// A new archive (deflate) of the files given as (name inside the archive, file on disk); an
// executable file stays executable when unpacked.
struct Miembro {
    QString nombre;
    QString origen;
};
void crear(const QString& archivo, const QList<Miembro>& miembros);

} // namespace kadmo::zip
