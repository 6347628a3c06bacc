#pragma once
#include <QString>

// What the login says when a typed password does not match the user's row. A row that keeps its
// password in clear (a legacy row, from before passwords were kept as hashes) never matches,
// however well it is typed: its user must be told that an administrator has to set the password
// again, not to try once more.
namespace kadmo::shell {

// Whether a stored PASS is a hash the login can check.
bool esContrasenaCifrada(const QString& guardada);

// `incorrecta` for a row that keeps a hash (or no row, or none at all: the login does not tell
// which users exist by it), else the sentence that sends the user to an administrator.
QString avisoDeContrasenaRechazada(const QString& guardada, const QString& incorrecta);

} // namespace kadmo::shell
