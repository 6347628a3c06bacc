#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The cashier's datasets. They always work on the Firebird clinic connection, so they
// join the explicit transaction of the payment registration and the cancellation.
class TDMIngresosCaja : public DataModule {
    Q_OBJECT
public:
    explicit TDMIngresosCaja(TDMConexion* conexion, QObject* parent = nullptr);

    kadmo::Dataset* TipoCambio;
    kadmo::Dataset* Qry000;
};

extern TDMIngresosCaja* DMIngresosCaja;
