#pragma once
#include <QString>

namespace kadmo::actualizacion {

// Where the updater records the version it installed, in the update folder.
inline const QString kInstalada = QStringLiteral("instalada.ini");

// What the client starts the updater with when the user asked to download the installed
// version again.
inline const QString kDeNuevo = QStringLiteral("--de-nuevo");
// What the updater starts the client with after an update that did not go through: that
// run does not hand over again by itself.
inline const QString kTrasFalla = QStringLiteral("--tras-actualizacion-fallida");

// Dotted versions compared part by part as numbers: <0, 0, >0.
int compararVersiones(const QString& a, const QString& b);

// The version installed: the newer of the one the last update recorded and `propia`, the
// version the asking program was built with. An update may place a client built with an
// older number than the publication it came in; a client installed by hand over an old
// record is newer than the record.
QString versionInstalada(const QString& propia);

} // namespace kadmo::actualizacion
