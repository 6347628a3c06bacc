/*
 * Declares the data module behind the cashier's windows, whose datasets and procedures are public
 * members that callers use directly. The constructor creates them all through the private create
 * methods, so none may be touched before it has run. Two handlers fill calculated columns of the
 * cash cut while its rows are read, and one of them uses a dataset from the notes group.
 */
#pragma once
#include "client/data/datamodule.h"
#include "platform/data/storedproc.h"

// A forward declaration is enough because this header handles the connection by pointer.
class TDMConexion;

// The cashier's datasets. They always work on the Firebird clinic connection, so they
// join the explicit transaction of the payment registration and the cancellation.
class TDMIngresosCaja : public DataModule {
    Q_OBJECT
public:
    explicit TDMIngresosCaja(TDMConexion* conexion, QObject* parent = nullptr);

    // Calculation handlers.
    void PesosCalcFields(kadmo::Dataset& ds);
    // Reopens RegistroVtas as a side effect, so reading Qry405_5 changes the note that
    // RegistroVtas holds.
    void Qry405_5CalcFields(kadmo::Dataset& ds);

    // Notes.
    kadmo::Dataset* Ticket;
    kadmo::Dataset* RegistroVtas;
    kadmo::Dataset* CargaRegistrovtas;
    kadmo::Dataset* ConsultaNotas;
    kadmo::Dataset* NotasxAlumno;
    kadmo::Dataset* PagosOdontologia1;
    kadmo::Dataset* Detallevtas1;
    kadmo::Dataset* FormaPago1;
    kadmo::Dataset* UltimaNota;
    kadmo::Dataset* ActualizaNombre;
    kadmo::Dataset* ActualizaPagosOdontologia;

    // Registration, checks and cancellation.
    kadmo::StoredProc* registra_pago_odontologia_p;
    kadmo::StoredProc* spinsdetalle;
    kadmo::StoredProc* registra_historicodontologia_p;
    kadmo::StoredProc* sp_registrametodopago;
    kadmo::StoredProc* registraiva;
    kadmo::StoredProc* registra_anticipo_odontologia_p;
    kadmo::StoredProc* consulta_empleado_p;
    kadmo::StoredProc* verifica_pagodetratamiento_p;
    kadmo::StoredProc* CancelaRecibo;
    kadmo::StoredProc* BorrarDetalleVtas;
    kadmo::StoredProc* SP550;

    // Catalog reads of the payment windows.
    kadmo::Dataset* Prestaciones;
    kadmo::Dataset* Prestaciones1;
    kadmo::Dataset* PrestacionSB;
    kadmo::Dataset* PrestacionBeneficio;
    kadmo::Dataset* Prestacionxserv1;
    kadmo::Dataset* ListaPrecios;
    kadmo::Dataset* ListaPrecios1;
    kadmo::Dataset* Clasifservicios;
    kadmo::Dataset* TipoCambio;
    kadmo::Dataset* TipoCam;
    kadmo::Dataset* CambiaPass;

    // Cash boxes.
    kadmo::Dataset* DatosCaja;
    // Its key includes the note counter as it was read, which the other box datasets do not have.
    kadmo::Dataset* DatosCaja1;
    kadmo::Dataset* DatosCaja2;
    kadmo::Dataset* UDatosCaja;
    kadmo::Dataset* FolioNota;

    // Cash cut.
    kadmo::Dataset* Qry405;
    kadmo::Dataset* Qry405_1;
    kadmo::Dataset* Qry405_2;
    kadmo::Dataset* Qry405_3;
    kadmo::Dataset* Qry405_4;
    kadmo::Dataset* Qry405_5;
    kadmo::Dataset* Qry405_7;
    kadmo::Dataset* Qry405_10;
    kadmo::Dataset* VtasContado;
    kadmo::Dataset* CorteDetallado;
    kadmo::Dataset* Totales;
    kadmo::Dataset* Pesos;
    kadmo::Dataset* SaldoPaciente;
    kadmo::Dataset* PagoAnticipo;
    kadmo::Dataset* ConsultaDolares;
    kadmo::Dataset* CorteBancario;
    // Belongs to the cash cut but is created with the other procedures in createProcedimientos.
    kadmo::StoredProc* CompletaCorteBancario;

    kadmo::Dataset* Qry000;

private:
    void createNotas(kadmo::Connection* fb);
    void createProcedimientos(kadmo::Connection* fb);
    void createCatalogos(kadmo::Connection* fb);
    void createCajas(kadmo::Connection* fb);
    // Defined in the cash cut's own source file, apart from the other create methods.
    void createCorte(kadmo::Connection* fb);
};

extern TDMIngresosCaja* DMIngresosCaja;
