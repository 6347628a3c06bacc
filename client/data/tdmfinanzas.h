#pragma once
#include "client/data/datamodule.h"

class TDMConexion;

// The finance database: finance users, chart of accounts, banks and tax classes.
class TDMFinanzas : public DataModule {
    Q_OBJECT
public:
    explicit TDMFinanzas(TDMConexion* conexion, QObject* parent = nullptr);
    void DataModuleCreate();

    kadmo::Dataset* UsuarioID;
    kadmo::Dataset* Bancos; // defined on the clinic connection; the binding moves it
    kadmo::Dataset* Qry000; // likewise

private:
    TDMConexion* m_conexion;
};

extern TDMFinanzas* DMFinanzas;
