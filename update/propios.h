#pragma once
#include <QString>

#include <optional>

namespace kadmo::actualizacion {

// Why a publication may not write, replace or remove `relativa`, a path below the
// installation's root ("Ini/conexion.ini", in any case, with "/" or "\"): it is the
// workstation's own — the updater and what it keeps beside itself (its account, the key it
// trusts, the version installed, the journal of a run), the workstation's settings, or a
// database, its folder or a lock of the engine. Empty when a publication may. The updater
// asks it of every place a list or an archive names, once the links on the way are
// followed; the publisher of every place its publication would name.
QString propioDeLaEstacion(const QString& relativa);

// The path below the installation's root a [delete] entry names: "C:\KADMO\..." in any
// spelling, or a name of the update folder; the last part by the installation's program
// names (Update.exe is update). Nothing when it names a place outside the installation
// (another drive or root, "..").
std::optional<QString> relativaDeBorrado(const QString& entrada);

} // namespace kadmo::actualizacion
