#include "client/data/tdmingresoscaja.h"

#include "client/data/tdmconexion.h"

TDMIngresosCaja* DMIngresosCaja = nullptr;

TDMIngresosCaja::TDMIngresosCaja(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMIngresosCaja"), parent)
{
    kadmo::Connection* fb = conexion->FBOdonto;
    TipoCambio = add(QStringLiteral("TipoCambio"), fb, QStringLiteral("SELECT tipo_cam, llave FROM Control"));
    Qry000 = add(QStringLiteral("Qry000"), fb);
}
