#pragma once
#include <QString>

namespace kadmo {
class Connection;
}

// The first administrator of a new clinic database: its user row (password as the login's
// hash) and its rights row, written together or not at all.
namespace administrador {

enum class Resultado {
    Creado,            // both rows written
    DerechosAgregados, // the user was there without its rights row: the row was added
    YaExiste,          // an administrator exists: nobody was created
};

struct Datos {
    QString usuario;
    QString password; // as typed; only its hash is stored
    QString origen;
};

// Creates the administrator only when the clinic database has no administrator ("AM") at
// all. `existente` receives the name of the administrator found, if any. Throws
// kadmo::DbError when the database refuses; nothing is left half written then.
Resultado crear(kadmo::Connection& clinica, const Datos& datos, QString* existente = nullptr);

// What the installer reads after the step.
QString mensaje(Resultado r, const QString& usuario, const QString& existente);

} // namespace administrador
