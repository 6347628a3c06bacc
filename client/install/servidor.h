#pragma once
#include <QString>

// A workstation of a Firebird server: the clinic and finance databases are the server's, and
// every database the workstation opens (the server's two and its own local three) is opened with
// the client's own account, never the server's SYSDBA. The administrator's password is used
// for the set-up only and kept nowhere.
namespace Installation {

struct Servidor {
    QString clinica;  // the clinic database as the server serves it: "servidor/3050:odontologia"
    QString finanzas; // the finance database, on the same server or another
    QString administrador = QStringLiteral("SYSDBA");
    QString claveAdministrador;
    // The client's account; when it exists on the server already (another workstation made
    // it), its password, unless a new one is asked for (the workstations that use the old one
    // then have to be set up again).
    QString usuario;
    QString claveCliente;
    bool nuevaClave = false;
};

struct CuentaDeLaEstacion {
    QString usuario;
    QString clave; // to be told once when new: the other workstations of the server need it
    bool nueva = false;
};

// Why the set-up of a workstation stopped: `what()` is the message for whoever set it up, in
// Spanish; `detalles` the engine's own words when it was the engine that refused.
struct ErrorDeServidor : std::runtime_error {
    ErrorDeServidor(const QString& mensaje, const QString& detalles = {});
    QString detalles;
    // The account exists on the server and its password was not given.
    bool faltaClaveCliente = false;
};

// Makes (or checks) the account, grants it what the client needs on the five databases, proves
// it opens both of the server's, and only then points the local connection rows and the
// workstation's account at the server. On any failure the workstation is left as it was.
// Needs a finished installation under the root.
CuentaDeLaEstacion usarServidor(const Servidor& servidor);

} // namespace Installation
