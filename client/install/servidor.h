#pragma once
#include <QString>

#include <functional>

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
    // The clinic's name the workstation took, with the rest of its identity, from the server's
    // clinic database; empty when that database keeps none (its settings were left as they were).
    QString clinica;
};

// Why the set-up of a workstation stopped: `what()` is the message for whoever set it up, in
// Spanish; `detalles` the engine's own words when it was the engine that refused.
struct ErrorDeServidor : std::runtime_error {
    ErrorDeServidor(const QString& mensaje, const QString& detalles = {});
    QString detalles;
    // The account exists on the server and its password was not given.
    bool faltaClaveCliente = false;
};

// Enters both of the server's databases as its administrator and leaves: a workstation without
// an installation learns that the server, the names of its databases and the administrator's
// password are right before one is made for it. Throws ErrorDeServidor, with the cause in
// Spanish.
void probarAdministrador(const Servidor& servidor);

// Makes (or checks) the account, grants it what the client needs on the five databases, proves
// it opens both of the server's, and only then points the local connection rows and the
// workstation's account at the server. On any failure the workstation is left as it was.
// Needs a finished installation under the root.
CuentaDeLaEstacion usarServidor(const Servidor& servidor);

// The clinic and finance databases of this installation, copied for a server into a folder.
struct BasesParaElServidor {
    QString clinica;
    QString finanzas;
    QString nombre; // the clinic's name the copies carry
};

// Copies this installation's clinic and finance databases (closed: no program of this
// workstation may hold them) into `carpeta`, with their names of the installation, and keeps in
// the copy of the clinic database the clinic's identity from this workstation's settings file,
// which each workstation that joins the server takes. The originals do not change; files already
// in `carpeta` are never overwritten. The demonstration clinic is refused unless `demostracion`
// asks for it: a clinic that forgot KADMO_ROOT would put the demo on its server. `avance` is
// told which clinic, from which folder, just before the copy. Throws ErrorDeServidor.
BasesParaElServidor prepararServidor(const QString& carpeta, bool demostracion = false,
                                     const std::function<void(const QString&)>& avance = {});

} // namespace Installation
