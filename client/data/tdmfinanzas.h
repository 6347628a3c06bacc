#pragma once
#include "client/data/datamodule.h"
#include "platform/data/storedproc.h"

class TDMConexion;

// The finance database: finance users, chart of accounts, banks and tax classes, and
// the publication of the clinic's notes.
class TDMFinanzas : public DataModule {
    Q_OBJECT
public:
    explicit TDMFinanzas(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::Dataset* UsuarioID;
    kadmo::Dataset* Programas;
    kadmo::Dataset* Programas1;

    // The chart of accounts limited to the paths income may use (cg_matrizdi); each
    // level below the first shows the children of the current row of the level above.
    kadmo::Dataset* cgenero;
    kadmo::Dataset* cgrupo;
    kadmo::Dataset* crubro;
    kadmo::Dataset* ccuenta;
    kadmo::Dataset* csubcta;
    kadmo::Dataset* csubsubcta;

    kadmo::Dataset* tipodeiva;
    kadmo::Dataset* clasificacioniva;

    // Defined on the clinic connection; the binding step moves them with the rest.
    kadmo::Dataset* Bancos; // stored filter: peso banks (TIPOMONEDA = 1), off until a window switches it on
    kadmo::Dataset* BancoPrograma;
    kadmo::Dataset* BancosMN;
    kadmo::Dataset* BancosDL;

    kadmo::StoredProc* BorrarPago;
    kadmo::StoredProc* inserta_vw_recibopago;
    // Marks the publication of a cancelled note; the row stays.
    kadmo::StoredProc* CancelarPago;

    kadmo::Dataset* Qry000; // defined on the clinic connection as well

private:
    TDMConexion* m_conexion;
};

extern TDMFinanzas* DMFinanzas;
