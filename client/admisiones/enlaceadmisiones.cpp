#include "client/admisiones/enlaceadmisiones.h"

#include "client/admisiones/tfrm407.h"
#include "client/admisiones/tfrm503.h"
#include "client/shell/ventanas.h"
#include "platform/ui/modal.h"

namespace admisiones {

namespace {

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
    registrarPrestamosYEtiquetas();
}

} // namespace admisiones
