#pragma once
#include <QString>

namespace kadmo {
class Connection;
}

namespace kadmo::shell {

// Rolls back the transaction open on `c`, when there is one. A rollback that fails is
// logged and its words are added to `detalle`; false then: what was written before the
// failure may still stand, and the user must be told so.
bool deshacer(kadmo::Connection* c, QString& detalle);

// The box of a write that failed. `queFallo` is what could not be done, as the user reads
// it ("No se pudo guardar el usuario"); the sentence goes on with what was left: nothing
// saved when the write was undone, or a request to check the data when even the undo
// failed. `detalle` (the driver's words) goes to the log and behind the box's details.
void fallaAlGuardar(const QString& queFallo, const QString& detalle, bool deshecho = true);

} // namespace kadmo::shell
