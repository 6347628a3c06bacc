#pragma once
#include <QString>

namespace kadmo {
class Connection;
}

// The client's own account on a Firebird server, so workstations never keep the server's
// SYSDBA password: a plain user (not an administrator, not the owner of any object) granted
// just what the client does — read and write the rows of every table and view, run every
// procedure, use every generator and exception, and end its own attachments. Such an account can still read and change
// every row the client can (it is the client's account); it cannot change or drop tables,
// procedures or triggers, grant rights, create or alter users, or shut the server or a
// database down. SYSDBA stays with whoever administers the server.
namespace Installation {

// The account's name in the settings when none is given.
QString usuarioDelCliente();
// A new password for it: 16 letters and digits from the system's random source.
QString nuevaContrasenaDelCliente();

// Creates the user (or gives it the new password) on the server `administrador` is
// attached to, as SYSDBA or another administrator. Throws DbError.
void crearCuentaDelCliente(kadmo::Connection& administrador, const QString& usuario, const QString& password);

// Grants the account what the client needs on the database `administrador` is attached to
// (one call per database; the owner or an administrator runs it). Throws DbError.
void concederDerechosDelCliente(kadmo::Connection& administrador, const QString& usuario);

} // namespace Installation
