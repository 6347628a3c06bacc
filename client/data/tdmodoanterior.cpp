#include "client/data/tdmodoanterior.h"

#include "client/data/tdmconexion.h"

TDMOdoAnterior* DMOdoAnterior = nullptr;

TDMOdoAnterior::TDMOdoAnterior(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMOdoAnterior"), parent), m_conexion(conexion)
{
    Qry000 = add(QStringLiteral("Qry000"), conexion->FBCtrclinicas);
}

void TDMOdoAnterior::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBCtrclinicas, m_conexion->InfxCtrClinicas);
}
