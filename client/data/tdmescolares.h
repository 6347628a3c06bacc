#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The student registry and its view of postgraduate students.
class TDMEscolares : public DataModule {
    Q_OBJECT
public:
    explicit TDMEscolares(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::Dataset* Alumnos;
    kadmo::Dataset* Bposgrado;

private:
    TDMConexion* m_conexion;
};

extern TDMEscolares* DMEscolares;
