/*
 * Handles ends that come from outside: a signal starts a ten-second alarm, and an exit() that
 * skips the normal end still closes the connections.
 */
#include "client/app/senales.h"

#include "client/data/tdmconexion.h"
#include "platform/app/terminacion.h"

#include <QtGlobal>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace Arranque {

namespace {

// Inside the signal handler: the deadline of the end.
void plazo(int) { ::alarm(10); }

std::atomic<bool> g_alSalirRegistrado{false};

void cerrarConexiones()
{
    if (DMConexion) {
        qWarning("KADMO termina sin su cierre normal: se cierran las conexiones.");
        DMConexion->DataModuleDestroy();
    }
}

} // namespace

void atenderSenales() { kadmo::terminacion::atender(QStringLiteral("KADMO se cierra."), plazo); }

void cerrarConexionesAlSalir()
{
    // exchange returns the previous value, so repeated calls register the handler once.
    if (!g_alSalirRegistrado.exchange(true))
        std::atexit(cerrarConexiones);
}

} // namespace Arranque
