#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm301_2.h"
#include "client/admisiones/tfrm403.h"

namespace admisiones {

namespace {

// The students for care and the quick registration.
void registrarAlumnosYRegistroRapido()
{
    TFRM301_2::registrar();
    TFRM403::registrar();
}

} // namespace

void registrar()
{
    // Each window and whole-run dialog of admissions registers itself here
    // (ventanas::registrarFabrica, ventanas::registrarDeLaCorrida, ventanas::registrarDialogo).
    registrarAlumnosYRegistroRapido();
}

} // namespace admisiones
