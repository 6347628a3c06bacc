#pragma once
#include "platform/currency.h"

#include <QDate>
#include <QString>

// What the cashier's whole-run dialogs need of the work window that opened them. The
// payment window implements all of these; the cancellation window and the file-loans
// dialog implement the ones they use. A dialog is given its caller right before it is shown
// and refuses to run without one, so no dialog writes into a window that is not there.

// The file-opening dialog's view of the payment window.
class DestinoApertura {
public:
    virtual ~DestinoApertura() = default;

    // The payment window's admission folio (`FolAdm`).
    virtual int folAdm() const = 0;
    virtual void setFolAdm(int folio) = 0;
    // The payment window's date box (today while registering).
    virtual QDate fechaNota() const = 0;

    // Assign mode: the file-number box disabled, the three name boxes filled with the
    // admission's names as stored, the name panel enabled.
    virtual void asignarNombres(const QString& paterno, const QString& materno, const QString& nombre) = 0;
    // The employee line: shown with its two texts ("number name", "unit description"), or
    // emptied and hidden.
    virtual void mostrarEmpleado(const QString& empleado, const QString& dependencia) = 0;
    virtual void ocultarEmpleado() = 0;
    // `Presta` and `Empleado` set, then the window's benefit loader (`CargarPrestacion`) runs.
    virtual void asignarPrestacion(int presta, int empleado) = 0;
    // The benefit label (`Combobox5`).
    virtual void setEtiquetaPrestacion(const QString& texto) = 0;
    // Educational institution: the student panel enabled, the matrícula and name boxes set
    // when `prellenar` (else left as they are), the focus to the matrícula box.
    virtual void habilitarAlumno(bool prellenar, const QString& matricula, const QString& nombre) = 0;
    // Other sectors: the add-line button enabled and focused.
    virtual void habilitarAgregar() = 0;
    // The origin line: its caption ("Origen de la Admisión:") and the centre's description.
    virtual void mostrarOrigen(const QString& titulo, const QString& centro) = 0;
    // The mode switch's click handler: the window's reset.
    virtual void reiniciar() = 0;
};

// The student picker's view of whichever window opened it.
class DestinoAlumno {
public:
    virtual ~DestinoAlumno() = default;
    // The chosen student's full name; each caller moves on as it needs (enables its
    // add-line button, moves the focus...).
    virtual void asignarAlumno(const QString& nombre) = 0;
};

// The payment-form dialog's view of the payment window or of the cancellation window.
class OrigenFormaPago {
public:
    virtual ~OrigenFormaPago() = default;

    // The cancellation window (always consulting) rather than the payment window.
    virtual bool esCancelacion() const = 0;
    // Mode switch on "Consultar" (the cancellation window: always true).
    virtual bool consultando() const = 0;
    // The payment-form dialog is open for viewing or reprinting (`Ban_FP`).
    virtual bool banFP() const = 0;
    virtual int descuento() const = 0;
    // The benefit caption (`Label15`): "Prestación" or "Prestación 25 %".
    virtual QString etiquetaPrestacion() const = 0;
    // "Prestación" (`CEdit1`) and "Importe Total" (`CEdit3`) of the window.
    virtual kadmo::Currency prestacion() const = 0;
    virtual kadmo::Currency importeTotal() const = 0;
    virtual void setPrestacion(kadmo::Currency valor) = 0;
    virtual void setImporteTotal(kadmo::Currency valor) = 0;
    // The footer sum of the sale lines' totals, before the benefit.
    virtual kadmo::Currency subtotalLineas() const = 0;
    // The first three letters of a consulted note's service type (`TS`); empty while
    // registering.
    virtual QString ts() const = 0;
    // The advance line ("Pago de Anticipo"): shown with the amount (the grid shrinks to
    // 128, the subtotal panel moves to 154), or hidden with 0 (161 and 189).
    virtual bool lineaAnticipoVisible() const = 0;
    virtual void mostrarAnticipo(kadmo::Currency anticipo) = 0;
    virtual void ocultarAnticipo() = 0;
    // The window leaves line editing and recomputes its totals (`NoEditar`).
    virtual void NoEditar() = 0;
    // The window's register (or print) button enabled again.
    virtual void habilitarRegistrar() = 0;
};

// What the payment-form dialog holds once it closes: what the registration records and
// the receipt prints. Amounts in pesos unless said.
struct ValoresFormaPago {
    bool aceptado = false;            // `Ban`
    kadmo::Currency importeTotal;     // CEdit1 "Importe Total"
    kadmo::Currency tarjeta;          // CEdit2 "Tarjeta Credito"
    kadmo::Currency dolares;          // CEdit3 "Dolares", in dollars
    kadmo::Currency pesos;            // CEdit4 "Pesos"
    kadmo::Currency cheque;           // CEdit5 "Cheque"
    kadmo::Currency saldo;            // CEdit6 "Saldo"
    kadmo::Currency subtotal;         // CEdit7 "Subtotal", money received in pesos
    kadmo::Currency importePagar;     // CEdit8 "Importe a Pagar"
    kadmo::Currency diferencia;       // CEdit9 "Diferencia"
    kadmo::Currency cambio;           // CEdit10 "Cambio"
    kadmo::Currency anticipo;         // CEdit0 "Cantidad de Anticipo"
    kadmo::Currency prestacion;       // CEdit11 "Prestación"
    kadmo::Currency dolaresEnPesos;   // `Dolares`: the dollars converted at the rate
    kadmo::Currency tipoCambio;       // the rate the conversion used
    int tipoTarjeta = -1;             // RadioGroup2: 0 "Débito", 1 "Crédito", -1 none
    bool conCheque = false;           // RadioGroup1 on "Cheque M.N"
    QString banco, cuenta, numCheque; // Edit1, Edit2, Edit3
    // The dialog showed its advance strip with both the advance and the benefit visible
    // (the benefit box aligned to the left); decides one totals case of the receipt.
    bool anticipoYPrestacionVisibles = false;
};
