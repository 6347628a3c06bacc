#pragma once
#include "platform/data/dberror.h"

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kadmo {
class Connection;
} // namespace kadmo

// The cashier's writes that change the clinic and the finance databases together (a note
// registered, a note cancelled) run in one transaction of the engine over both, committed in
// two phases: both databases change or neither does. Each such operation writes a row of its
// own (`operacionescaja`) with an id only it knows, so that a workstation whose commit lost
// its answer learns from the database whether its own operation committed.
namespace caja {

// A new operation id (32 hexadecimal digits).
QString nuevaOperacion();

// The operation's row, in the running transaction of `clinica`: tipo 'R' registration,
// 'C' cancellation.
void registrarOperacion(kadmo::Connection* clinica, const QString& id, QChar tipo, int caja, int nota);

struct DesenlaceOperacion {
    enum class Estado { Confirmada, Deshecha, Fallida, Incierta };
    Estado estado = Estado::Fallida;
    QString causa;                       // why it failed or could not be known, for the log and the details
    std::optional<kadmo::DbError> error; // the failure as the engine gave it
    // Nothing was kept because the database's disk is full: the same operation goes
    // through once there is space, and there is nothing to repair.
    bool discoLleno() const { return estado == Estado::Fallida && error && error->diskFull(); }
};

// Runs `pasos` in one transaction over `conexiones` (Firebird) and commits it. `pasos` says
// whether there is anything to commit (false: rolled back, Deshecha). A failure rolls back
// (Fallida); `reintentar` may ask for the whole run again with a fresh transaction (after
// `devolver` has put back what the steps changed outside the databases). A workstation that
// died between the two phases of its commit leaves rows in limbo: they are resolved and the
// run tried once more. A commit whose answer was lost is resolved by the databases (the
// operation's row with `id` on `clinica`): Confirmada or Fallida, or Incierta when they could
// not tell in time. Exceptions other than DbError roll back and go to the caller.
DesenlaceOperacion enUnaTransaccion(const QList<kadmo::Connection*>& conexiones, kadmo::Connection* clinica,
                                    const QString& id, const std::function<bool()>& pasos,
                                    const std::function<bool(const kadmo::DbError&, int intento)>& reintentar,
                                    const std::function<void()>& devolver);

// Takes the row of a box's counter in the running transaction, as that transaction's first
// write: `tomar` runs the statement that locks it. While another workstation's operation on
// the box holds the row, the engine makes this one wait for its end, and then answers with an
// update conflict, that statement alone undone: it runs again at once in the same transaction,
// now reading what the other left, with nothing else to redo. Throws the engine's error once
// `esperaMs` have gone by, or any other failure at once.
void tomarContador(const std::function<void()>& tomar, int esperaMs);

// Whether a failure only says that another transaction held a row this one needed.
bool esEspera(const kadmo::DbError& e);

// Resolves what interrupted operations left in limbo on `conexiones` and says what was done,
// one line each, in the cashier's words; empty when there was nothing. What waits for another
// workstation still confirming its operation is asked again for up to `esperaMs`.
QStringList resolverOperacionesInterrumpidas(const QList<kadmo::Connection*>& conexiones, int esperaMs = 0);

// How long each road waits for a workstation between the two phases of its commit (a moment,
// unless that workstation hangs there): the repair, a statement that met one of its rows, and
// the client's start.
constexpr int kEsperaReparacion = 15000;
constexpr int kEsperaLectura = 10000;
constexpr int kEsperaAlIniciar = 3000;

// From then on, a statement outside any transaction that meets a row of an operation left in
// limbo resolves the cashier's interrupted operations and runs once more.
void instalarResolucionDeLimbo();

// At the client's start, in Firebird mode: resolves what interrupted operations left in limbo
// and tells the user what was done (nothing is shown when there was nothing). A failure is
// only logged: the incomplete-receipts repair tries again.
void resolverAlIniciar();

// The clinic and finance connections of the cashier's operations, finance first (the engine
// commits them in this order), without repeats.
QList<kadmo::Connection*> conexionesDeCaja();

} // namespace caja
