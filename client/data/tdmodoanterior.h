#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The database of the previous clinic system.
class TDMOdoAnterior : public DataModule {
    Q_OBJECT
public:
    explicit TDMOdoAnterior(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::Dataset* Qry000;

private:
    TDMConexion* m_conexion;
};

extern TDMOdoAnterior* DMOdoAnterior;
