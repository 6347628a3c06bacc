#pragma once
#include "platform/fallo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kadmo::zip {

// What went wrong with an archive, in Spanish; the library's own words in `detalle`.
class ZipError : public Fallo {
public:
    using Fallo::Fallo;
};

// Why an entry's name may not be unpacked (absolute, a drive letter, a "..", a link or some
// other special file); empty when it is a plain file or folder below the destination.
QString nombreInseguro(const QString& nombre, bool esEnlaceOEspecial = false);

// An entry's name as it lands: either slash, no "." or empty components ("./update" is
// "update"), no trailing slash. Every check of a name is made on this form.
QString nombreNormal(const QString& nombre);

// The entries of an archive in its order, by their normal names, each checked as above: throws ZipError for an
// archive that cannot be read or holds one unsafe entry.
QStringList revisar(const QString& archivo);

// Every entry into `destino`, keeping the entries' folders and overwriting files. The whole
// archive is checked first, so an unsafe entry refuses it before anything is written; a
// folder on the way that is a link is refused too. Returns the files written (absolute).
// `renombrar`, when given, names the file an entry (by its normal name) is written to.
using Renombre = std::function<QString(const QString& nombre)>;
QStringList extraer(const QString& archivo, const QString& destino, const Renombre& renombrar = {});

// A new archive (deflate) of the files given as (name inside the archive, file on disk); an
// executable file stays executable when unpacked.
struct Miembro {
    QString nombre;
    QString origen;
};
void crear(const QString& archivo, const QList<Miembro>& miembros);

} // namespace kadmo::zip
