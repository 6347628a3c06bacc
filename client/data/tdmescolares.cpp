#include "client/data/tdmescolares.h"

#include "client/data/tdmconexion.h"

TDMEscolares* DMEscolares = nullptr;

TDMEscolares::TDMEscolares(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMEscolares"), parent), m_conexion(conexion)
{
    Alumnos = add(QStringLiteral("Alumnos"), conexion->FBEscolares);
    Bposgrado = add(QStringLiteral("Bposgrado"), conexion->FBEscolares);
}

void TDMEscolares::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBEscolares, m_conexion->InfxEscolar);
}
