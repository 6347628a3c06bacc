/*
 * Asks before a window with unsaved work closes: `perder` runs only after a Yes and before true is
 * returned, and an empty `perder` is skipped.
 */
#include "client/shell/cierreconcaptura.h"

#include "platform/ui/messages.h"

namespace ventanas {

QString preguntaCerrar(const QString& sinGuardar)
{
    return sinGuardar + QStringLiteral(" ¿Desea cerrar la ventana y perder lo capturado?");
}

bool cerrarConCaptura(const QString& sinGuardar, const std::function<void()>& perder)
{
    if (sinGuardar.isEmpty())
        return true;
    if (!kadmo::Messages::questionNo(preguntaCerrar(sinGuardar)))
        return false;
    if (perder)
        perder();
    return true;
}

} // namespace ventanas
