/*
 * Declares two ways to read a student by id: a procedure that returns the registry data and a
 * query on a view. The constructor defines both on the Firebird connection. DataModuleCreate()
 * then passes the engine's name and the connection of each engine to bindForEngine(), so it has to
 * run after the settings can be read.
 */
#include "client/data/tdmescolares.h"

#include "client/data/dmsupport.h"
#include "client/data/tdmconexion.h"

using kadmo::FieldType;
using kadmo::ParamDirection;

TDMEscolares* DMEscolares = nullptr;

TDMEscolares::TDMEscolares(TDMConexion* conexion, QObject* parent)
    : DataModule(QStringLiteral("DMEscolares"), parent), m_conexion(conexion)
{
    constexpr FieldType Int = FieldType::Integer;
    constexpr FieldType Str = FieldType::String;
    constexpr ParamDirection Out = ParamDirection::Output;

    MatriculaPadron = add<kadmo::StoredProc>(QStringLiteral("MatriculaPadron"), conexion->FBEscolares);
    // P_MATRICULA is an input because it leaves the direction at its default. The integer outputs
    // spell out a size of 0 only to reach the direction that follows it.
    dm::declareProc(MatriculaPadron, QStringLiteral("MATRICULA_PADRON_P"),
                    {{"P_MATRICULA", Int},
                     {"MATRICULA", Int, 0, Out},
                     {"NOMBRE_NOM", Str, 100, Out},
                     {"NOMBRE_PATERNO", Str, 100, Out},
                     {"NOMBRE_MATERNO", Str, 100, Out},
                     {"PLAN_ESTUDIO", Int, 0, Out},
                     {"PROGRAMA_ESTUDIO", Int, 0, Out},
                     {"UNIDAD_CLAVE", Int, 0, Out},
                     {"UNIDAD_DESC", Str, 200, Out},
                     {"VIGENCIA_CLAVE", Int, 0, Out},
                     {"VIGENCIA_DESC", Str, 100, Out}});

    Bposgrado = add(
        QStringLiteral("Bposgrado"), conexion->FBEscolares,
        QStringLiteral("SELECT Matricula, Nombres FROM v_infoalumnos2 V_infoalumnos2 where matricula=:matricula"));
    dm::declareParams(Bposgrado, {{"MATRICULA", Int}});
}

void TDMEscolares::DataModuleCreate()
{
    bindForEngine(m_conexion->engineValue(), m_conexion->FBEscolares, m_conexion->InfxEscolar);
}
