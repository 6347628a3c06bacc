#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm301.h"
#include "client/admisiones/tfrm301_1.h"
#include "client/admisiones/tfrm301_2.h"
#include "client/admisiones/tfrm301_3.h"
#include "client/admisiones/tfrm301r.h"
#include "client/admisiones/tfrm302.h"
#include "client/admisiones/tfrm403.h"
#include "client/admisiones/tfrm407.h"
#include "client/admisiones/tfrm503.h"
#include "client/admisiones/tfrm504.h"
#include "client/shell/ventanas.h"
#include "platform/ui/modal.h"

namespace admisiones {

namespace {

// The students for care and the quick registration.
void registrarAlumnosYRegistroRapido()
{
    TFRM301_2::registrar();
    TFRM403::registrar();
}

// The file loans (a whole-run dialog) and the file-folder labels (a work window).
void registrarPrestamosYEtiquetas()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM503"), [](QWidget* principal) -> QObject* {
        FRM503 = new TFRM503(principal);
        QObject::connect(FRM503, &QObject::destroyed, [] { FRM503 = nullptr; });
        return FRM503;
    });
    ventanas::registrarDialogo(QStringLiteral("FRM503"), [] {
        if (!FRM503)
            return;
        FRM503->Ban = false;
        kadmo::Modal::exec(FRM503);
    });
    ventanas::registrarFabrica(QStringLiteral("TFRM407"), [] { return new TFRM407(); });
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
    registrarPrestamosYEtiquetas();
    TFRM301R::registrar();
    TFRM504::registrar();
    // The program's end names what an admission or a plan row not yet saved would lose: the
    // windows themselves do not ask once the program is going.
    for (const char* clase : {"TFRM301", "TFRM504"})
        ventanas::registrarCaptura(QLatin1String(clase), [](QWidget* ventana) {
            const auto* w = qobject_cast<TFRM301*>(ventana);
            return w ? w->sinGuardar() : QString();
        });
}

} // namespace admisiones
