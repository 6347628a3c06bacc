#pragma once
#include <QString>

namespace kadmo {
class Connection;
}

// Which clinic a set of databases belongs to: its names, sector and city as the set-up
// program wrote them into the settings file of the workstation where the clinic was made
// ([Cliente] and [Usuario] ciudad and estado; not the logos, which are files of that
// workstation). Put on a server, the clinic database carries them in its own description
// (COMMENT ON DATABASE): every workstation that joins reads them from the database it joins,
// so no two of them can disagree, no table of the schema changes, and only the databases'
// owner can change them.
namespace Installation {

// The clinic's identity as this workstation's settings file holds it, as the text kept in
// the database ("[Cliente]" and "[Usuario]" lines of key=value).
QString identidadDeLaEstacion();

// Keeps `identidad` in the database `duena` is attached to, as its owner. Throws DbError.
void grabarIdentidad(kadmo::Connection& duena, const QString& identidad);

// The identity a clinic database keeps; empty when it keeps none (one put on a server by
// hand, or before identities travelled with it). Throws DbError.
QString leerIdentidad(kadmo::Connection& clinica);

// Writes the identity into this workstation's settings file; returns the clinic's name
// ([Cliente] nombre). Throws std::runtime_error when the file cannot be written.
QString aplicarIdentidad(const QString& identidad);

} // namespace Installation
