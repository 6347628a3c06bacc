#include "client/caja/enlacecaja.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/tfrm402.h"
#include "client/caja/tfrm405.h"
#include "client/caja/tfrm406.h"
#include "client/caja/tfrm801.h"
#include "client/caja/tfrmestadocta.h"
#include "client/caja/tfrmpaciente.h"
#include "client/shell/ventanas.h"

namespace caja {

void registrar()
{
    // The patient-type picker of the import is made in its place of the start-up order.
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRMPaciente"), [](QWidget* principal) -> QObject* {
        FRMPaciente = new TFRMPaciente(principal);
        FRMPaciente->hide();
        QObject::connect(FRMPaciente, &QObject::destroyed, [] { FRMPaciente = nullptr; });
        return FRMPaciente;
    });
    // "Datos Paciente" and "Consultar Expediente"; the main window's ConExp picks the mode.
    ventanas::registrarFabrica(QStringLiteral("TFRM402"), [] { return static_cast<QWidget*>(new TFRM402(nullptr)); });
    registrarVentanaCorte();
    // "Recibos Incompletos" (made in its place of the start-up order) and "Estado de Cuenta".
    TFRM801::registrar();
    TFRMEstadoCta::registrar();
    // "Registrar Abono a Cuenta".
    TFRM406::registrar();
    // A read that meets what an interrupted cashier's operation left in limbo resolves it.
    instalarResolucionDeLimbo();
}

} // namespace caja
