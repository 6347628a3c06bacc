#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The database of the previous clinic system, read when a patient of that system is
// brought over; only the status of its files is written.
class TDMOdoAnterior : public DataModule {
    Q_OBJECT
public:
    explicit TDMOdoAnterior(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::Dataset* ConsultaAdmision;
    kadmo::Dataset* ConsultaAnticipos;
    kadmo::Dataset* Antecedentes;
    kadmo::Dataset* EstadoCuenta;
    kadmo::Dataset* Edo;
    kadmo::Dataset* NotaAnticipo;
    kadmo::Dataset* Detallevtas1;
    kadmo::Dataset* TipoServicio1;
    kadmo::Dataset* ClasifServ1;
    kadmo::Dataset* LabExt1;
    kadmo::Dataset* ExpStatus;
    kadmo::Dataset* Qry000;

private:
    TDMConexion* m_conexion;
};

extern TDMOdoAnterior* DMOdoAnterior;
