/*
 * Undoes a failed write and tells the user what was left of it: the result of deshacer is meant
 * for `deshecho`, which chooses how the sentence ends.
 */
#include "client/shell/operacionfallida.h"

#include "platform/data/connection.h"
#include "platform/ui/messages.h"

namespace kadmo::shell {

bool deshacer(kadmo::Connection* c, QString& detalle)
{
    // Nothing to undo counts as success, and `detalle` stays as it was.
    if (!c || !c->inTransaction())
        return true;
    try {
        c->rollback();
        return true;
    } catch (const kadmo::DbError& e) {
        qWarning("No se pudo deshacer la transacción de %s: %s", qPrintable(c->name()), qPrintable(e.message()));
        // Keeps the original failure first, with the rollback's own on a new line.
        if (!detalle.isEmpty())
            detalle += QLatin1Char('\n');
        detalle += QStringLiteral("Al deshacer: ")
                   + (e.message().isEmpty() ? QStringLiteral("el controlador no dio motivo.") : e.message());
        return false;
    }
}

void fallaAlGuardar(const QString& queFallo, const QString& detalle, bool deshecho)
{
    // Both endings continue the sentence, so `queFallo` must come without a final full stop.
    const QString texto = deshecho
                              ? queFallo + QStringLiteral("; no se guardó ningún cambio.")
                              : queFallo + QStringLiteral(" y no se pudo deshacer la operación; revise los datos.");
    kadmo::Messages::failure(texto, detalle);
}

} // namespace kadmo::shell
