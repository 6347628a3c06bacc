#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm302.h"

namespace admisiones {

void registrar()
{
    // Each window and whole-run dialog of admissions registers itself here
    // (ventanas::registrarFabrica, ventanas::registrarDeLaCorrida, ventanas::registrarDialogo).
    registrarEstadisticas();
}

} // namespace admisiones
