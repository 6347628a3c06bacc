#pragma once
#include "client/data/datamodule.h"
#include "platform/data/storedproc.h"

class TDMConexion;

// The student registry and its view of postgraduate students.
class TDMEscolares : public DataModule {
    Q_OBJECT
public:
    explicit TDMEscolares(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::StoredProc* MatriculaPadron; // one row per enrolment of a student id
    kadmo::Dataset* Bposgrado;

private:
    TDMConexion* m_conexion;
};

extern TDMEscolares* DMEscolares;
