#pragma once
#include "client/caja/destinos.h"
#include "platform/currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The reading side of the payment window's consult mode: the box's note list, one note
// rebuilt from the clinic database, and its lines written into the workstation's work
// table. Nothing here writes to the clinic database and nothing here touches a widget:
// the payment window (and the cancellation window) apply what is read.
namespace caja {

// One row of the note picker ("Nota Pago", "Fecha", "Nombre", "Importe").
struct FilaNotaCaja {
    int nota = 0;
    QDate fecha;
    QString paciente;
    kadmo::Currency importe;
    QString status;
};

// Opens `DMIngresosCaja.CargaRegistrovtas` for the box and the first date, newest note
// first, and returns its rows. An invalid date lists every note of the box.
// Throws kadmo::DbError when the database does not answer.
QList<FilaNotaCaja> abrirNotasCaja(int caja, const QDate& desde);
// The login's box from the live setting [Expedientes] fbusqueda.
QList<FilaNotaCaja> abrirNotasCaja();

// The service-type item (0 "AD - ADMISION" ... 14 "AB - ABONO A CUENTA") a note's stored
// service type selects by its first three letters; -1 when none does. With the sector
// "Empresarial" (sector item 0) only the first seven items exist.
int itemServicioConsultado(const QString& ts, int sector);
// The item's text as the service box lists it ("AP - SERVICIOS DE CLINICA"); empty for -1.
QString textoServicio(int item);

// One stored line as the work table takes it.
struct LineaConsultada {
    int codigo = 0;
    int tipoProd = 0;
    int cveProd = 0;
    int cant = 0; // the stored quantity truncated
    kadmo::Currency precio;
    QString prog;          // the stored PROG as text
    QString descripcion;   // by the advance rules; empty price-list row gives ""
    QString descrLista;    // the price list's own description ("" when the row is gone)
    kadmo::Currency total; // cant x precio
    QString descAdic;
    QString nomenclatura; // from the price list; empty when the row is gone
    bool enListaPrecios = false;
};

// Everything the consult of one note gives the window, the payment-form dialog and the
// receipt. A fresh value each time: nothing of a previous consult survives in it.
struct NotaConsultada {
    bool encontrada = false;
    QString error; // why nothing was read (Spanish), when not encontrada

    // ---- the note
    int caja = 0;
    int nota = 0;
    QString recibo; // `Recibo`: box + "-" + note
    QString status;
    bool cancelada = false; // status "CA": no reprint, no payment view
    QDate fecha;
    QDateTime fechaHora;
    kadmo::Currency tipoCambio; // the rate stored with the note
    QString textoTipoCambio;    // the rate as "$ #,##0.00"
    int campusId = 0;
    int sistemaId = 0;
    int polizaId = 0;
    QString noPoliza; // `NoPoliza`: CAMPUSID-SISTEMAID-POLIZAID

    // ---- service
    QString tipoServNota;  // TIPO_SERV as stored
    QString ts;            // `TS`: its first three letters
    int itemServicio = -1; // item of the service box, -1 when none
    QString dirigidoa;     // `Dirigidoa` of the item ("AP")
    QString tipoServ;      // `TipoServ` of the item ("SERVICIOS DE CLINICA")

    // ---- sales area and place of care
    bool areaEncontrada = false;
    int tipoProd = 0;             // the first line's TIPO_PROD
    QString areaVenta;            // its DESCR in the centre's sales areas
    bool areaConAnticipo = false; // its ANTICIPO is "S"
    QString area;                 // AREA of the patient row
    bool lugarVisible = false;    // the place-of-care box stays shown (AREA not empty)
    QString lugar;                // DESCR of that place; empty when it is gone

    // ---- payer
    QString expediente; // the file box (file notes whose file was found)
    QString paterno, materno, nombre;
    int folAdm = 0;             // `FolAdm`: the file's admission, or the note's for "AD"
    bool origenVisible = false; // the file belongs to another care centre
    QString origen;             // that centre's DESCR
    QString matricula;          // the student boxes; empty when none
    QString alumno;
    int numEmplFila = 0; // the employee boxes, from the patient row
    QString empleadoFila;
    bool filaEmpleadoAlFrente = false; // "UE" and "VA" show the employee row

    // ---- benefit and employee line
    int prestacion = 0;         // the patient row's class
    QString etiquetaPrestacion; // its DESCRIPCION (the window's benefit label)
    int Empleado = 0;
    QString NEmpleado;
    bool lineaEmpleadoVisible = false;
    QString lineaEmpleado; // number + " " + name
    QString dependencia;   // the employee's DESCRIPCION

    // ---- lines, discount and totals of the window
    QList<LineaConsultada> lineas;
    kadmo::Currency subtotalLineas;
    int Descuento = 0; // PORC_DESC of the last stored line
    QString Label15 = QStringLiteral("Prestación");
    kadmo::Currency prestacionVentana;   // "Prestación" (CEdit1)
    kadmo::Currency importeTotalVentana; // "Importe Total" (CEdit3)
    bool lineaAnticipoVisible = false;   // the note opened an advance: "Pago de Anticipo" shown
    kadmo::Currency pagoAnticipo;        // its amount (CEdit0): IMPORTE - SALDO of the statement

    // ---- advance and account statement of the note's receipt
    bool abrioAnticipo = false;          // `anticipos` has a row for this receipt
    kadmo::Currency anticipoImporteTot;  // its IMPORTE_TOT
    kadmo::Currency anticipoPagoInicial; // its PAGO_INICIAL
    kadmo::Currency edoctaImporte;       // edoctasaldoant IMPORTE
    kadmo::Currency edoctaSaldo;         // edoctasaldoant SALDO: the advance receipt's balance
    kadmo::Currency abonoImporte;        // edoctasaldoant1 IMPORTE: the payment's amount
    kadmo::Currency abonoSaldo;          // edoctasaldoant1 SALDO: the balance after it

    // ---- the payment-form dialog's amounts for this note
    ValoresFormaPago formaPago;
};

// Rebuilds one note of the box. Leaves the data modules as the consult's readers expect
// them: the note list on the note when it is open, the note's patient row, lines and
// payment row, the centre's sales areas and places of care (on the note's place), the
// price list of its sales area, its advance and account statements and its admission.
// A note that is not registered comes back with encontrada false and the reason.
// Throws kadmo::DbError when the database does not answer.
NotaConsultada consultarNota(int caja, int nota);

// Empties the work table `DMLocal.FBDetalleVtas` and writes the note's lines into it,
// then reopens it. Throws kadmo::DbError when the local database refuses a line.
void escribirLineas(const NotaConsultada& nota);

} // namespace caja
