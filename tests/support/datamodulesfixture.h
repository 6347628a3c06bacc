/*
 * Builds the client's data modules on one settings file and one local module, in the order their
 * constructors need, and counts connection parameters by key. After construction the modules are
 * reachable through the fixture's own members; publicar() also points the shared globals at them,
 * and the destructor clears those globals only if that was done.
 */
#pragma once
#include "client/data/tdmconexion.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodoanterior.h"
#include "client/data/tdmodonto.h"
#include "client/shell/contextosesion.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <memory>

namespace kadmo::test {

// The connection module with the data modules the cases look at, as start-up makes them.
struct Modulos {
    // The declaration order matters: members are destroyed last to first, so each module made from
    // conexion goes before it, and conexion goes before local and ini.
    kadmo::IniFile ini{kadmo::Paths::settingsFile()};
    std::unique_ptr<TDMLocal> local = std::make_unique<TDMLocal>();
    std::unique_ptr<TDMConexion> conexion;
    std::unique_ptr<TDMOdonto> odonto;
    std::unique_ptr<TDMIngresosCaja> ingresos;
    std::unique_ptr<TDMFinanzas> finanzas;
    std::unique_ptr<TDMEscolares> escolares;
    std::unique_ptr<TDMOdoAnterior> anterior;

    Modulos()
    {
        conexion = std::make_unique<TDMConexion>([this] { return &ini; }, local.get());
        conexion->DataModuleCreate();
        odonto = std::make_unique<TDMOdonto>(conexion.get(), kadmo::shell::contextoDeLaSesion());
        odonto->DataModuleCreate();
        ingresos = std::make_unique<TDMIngresosCaja>(conexion.get());
        finanzas = std::make_unique<TDMFinanzas>(conexion.get());
        finanzas->DataModuleCreate();
        escolares = std::make_unique<TDMEscolares>(conexion.get());
        escolares->DataModuleCreate();
        anterior = std::make_unique<TDMOdoAnterior>(conexion.get());
        anterior->DataModuleCreate();
    }
    // The function handed to conexion captures this fixture's address, so the object has to stay
    // where it was built.
    Modulos(const Modulos&) = delete;
    Modulos& operator=(const Modulos&) = delete;

    // Makes the modules reachable through their globals, as start-up does (look-ups into
    // another module find their source there); the globals go back to null with the fixture.
    void publicar()
    {
        DMLocal = local.get();
        DMConexion = conexion.get();
        DMOdonto = odonto.get();
        DMIngresosCaja = ingresos.get();
        DMFinanzas = finanzas.get();
        DMEscolares = escolares.get();
        DMOdoAnterior = anterior.get();
        publicado = true;
    }

    ~Modulos()
    {
        if (publicado) {
            DMLocal = nullptr;
            DMConexion = nullptr;
            DMOdonto = nullptr;
            DMIngresosCaja = nullptr;
            DMFinanzas = nullptr;
            DMEscolares = nullptr;
            DMOdoAnterior = nullptr;
        }
    }

private:
    bool publicado = false;
};

// The "=" is part of the match, so a key is not found inside a longer one: "User" does not count
// "User_Name=SYSDBA", while two "Database=" entries give 2 for "Database". Case matters.
inline int countParams(const QStringList& params, const QString& key)
{
    int n = 0;
    for (const QString& p : params)
        if (p.startsWith(key + QLatin1Char('=')))
            ++n;
    return n;
}

} // namespace kadmo::test
