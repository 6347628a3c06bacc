#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm301.h"
#include "client/shell/ventanas.h"

namespace admisiones {

void registrar()
{
    // Each window and whole-run dialog of admissions registers itself here
    // (ventanas::registrarFabrica, ventanas::registrarDeLaCorrida, ventanas::registrarDialogo).
    ventanas::registrarFabrica(QStringLiteral("TFRM301"), [] { return static_cast<QWidget*>(new TFRM301(nullptr)); });
}

} // namespace admisiones
