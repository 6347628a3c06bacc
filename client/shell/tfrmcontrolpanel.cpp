#include "client/shell/tfrmcontrolpanel.h"

#include "client/data/tdmconexion.h"
#include "platform/app/appcontrol.h"

TFRMControlPanel* FRMControlPanel = nullptr;

TFRMControlPanel::TFRMControlPanel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRMControlPanel"));
    setWindowTitle(QStringLiteral("   Panel de Control"));
    FormCreate();
}

bool TFRMControlPanel::clinicConnectionOpen(const TDMConexion& conexion)
{
    const kadmo::Connection* clinic =
        conexion.engineValue() == QLatin1String("Informix") ? conexion.InfxOdonto : conexion.FBOdonto;
    return clinic->connected();
}

void TFRMControlPanel::FormCreate()
{
    if (!DMConexion || !clinicConnectionOpen(*DMConexion))
        kadmo::AppControl::terminate();
}
