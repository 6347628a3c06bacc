#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm301.h"
#include "client/admisiones/tfrm301_1.h"
#include "client/admisiones/tfrm301_2.h"
#include "client/admisiones/tfrm301_3.h"
#include "client/admisiones/tfrm302.h"
#include "client/admisiones/tfrm403.h"
#include "client/shell/ventanas.h"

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
    registrarEstadisticas();
    ventanas::registrarFabrica(QStringLiteral("TFRM301"), [] { return static_cast<QWidget*>(new TFRM301(nullptr)); });
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM301_1"), [](QWidget* principal) -> QObject* {
        FRM301_1 = new TFRM301_1(principal);
        return FRM301_1;
    });
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM301_3"), [](QWidget* principal) -> QObject* {
        FRM301_3 = new TFRM301_3(principal);
        return FRM301_3;
    });
    registrarAlumnosYRegistroRapido();
}

} // namespace admisiones
