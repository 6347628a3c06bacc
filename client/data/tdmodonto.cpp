#include "client/data/tdmodonto.h"

#include "client/data/tdmconexion.h"

TDMOdonto* DMOdonto = nullptr;

TDMOdonto::TDMOdonto(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMOdonto"), parent), m_conexion(conexion)
{
    kadmo::Connection* fb = conexion->FBOdonto;
    Control = add(QStringLiteral("Control"), fb, QStringLiteral("select * from control where llave='1'"));
    AreaVenta4 = add(QStringLiteral("AreaVenta4"), fb, QStringLiteral("select * from areaventa where descr=:descr"));
    Qry000 = add(QStringLiteral("Qry000"), fb);
}

void TDMOdonto::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBOdonto, m_conexion->InfxOdonto, {AreaVenta4});
}
