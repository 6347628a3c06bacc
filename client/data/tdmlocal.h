#pragma once
#include "client/data/datamodule.h"

// The workstation's local configuration database: connection rows, receipt copies and
// the work tables of the payment window and the treatment plan.
class TDMLocal : public DataModule {
    Q_OBJECT
public:
    explicit TDMLocal(QObject* parent = nullptr);

    // Its datasets' defined connection lives in the connection module, created after it.
    void setDefinedConnection(kadmo::Connection* fbLocal);

    kadmo::Dataset* FBDetalleVtas; // the payment window's sale lines
    kadmo::Dataset* Recibos;
    kadmo::Dataset* Firebird;
    kadmo::Dataset* Informix;
    kadmo::Dataset* Firebird1; // the connection rows, read-only, in the table's own order
    kadmo::Dataset* BorraTratamiento;
    kadmo::Dataset* Unidades;
    kadmo::Dataset* Qry000;
};

extern TDMLocal* DMLocal;
