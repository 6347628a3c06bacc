#include "client/data/tdmfinanzas.h"

#include "client/data/tdmconexion.h"

TDMFinanzas* DMFinanzas = nullptr;

TDMFinanzas::TDMFinanzas(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMFinanzas"), parent), m_conexion(conexion)
{
    UsuarioID = add(QStringLiteral("UsuarioID"), conexion->FBFinanzas,
                    QStringLiteral("select usuarioid, app_login, mpo from cg_usuario where app_login=:usuario"));
    Bancos = add(QStringLiteral("Bancos"), conexion->FBOdonto, QStringLiteral("select * from cg_banco"));
    Qry000 = add(QStringLiteral("Qry000"), conexion->FBOdonto);
}

void TDMFinanzas::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBFinanzas, m_conexion->InfxFinanzas);
}
