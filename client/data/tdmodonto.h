#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The clinic database's datasets: control row, users and rights, catalogs, admissions,
// patient files, loans, students, statistics and account statements.
class TDMOdonto : public DataModule {
    Q_OBJECT
public:
    explicit TDMOdonto(TDMConexion* conexion, QObject* parent = nullptr);

    // Re-binds the datasets to the engine's clinic connection.
    void DataModuleCreate();

    kadmo::Dataset* Control;
    kadmo::Dataset* AreaVenta4; // kept on the Firebird clinic connection in both engines
    kadmo::Dataset* Qry000;

private:
    TDMConexion* m_conexion;
};

extern TDMOdonto* DMOdonto;
