#pragma once
#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The cash cut of one box for one day: the receipts a user captured there, each with the
// label of how it was paid, the totals per payment form and the bank cut. The cut keeps its
// work rows in the clinic database (cortedetallado, totales, cortebancario) until the next
// cut of the box rebuilds them; the reports read them back.
namespace caja::corte {

// The width of cortedetallado.TIPO_PAGO as the schema makes it: every label fits whole.
constexpr int kAnchoEtiqueta = 80;

// What the label of a note is decided from: the note's own payment row and status, and the
// type of the box being cut (datoscaja.PK_TIPO_CAJA).
struct PagoDeNota {
    kadmo::Currency pesos, dolares, credito, cheque, chequeDll;
    double tipoCambio = 0; // registrovtas.TIPOCAMBIO as stored, every decimal of it
    int beca = 0;          // formapago.BECA: the benefit's percentage, 0 without one
    QString status;        // registrovtas.STATUS, "CA" when cancelled
};

// The payment label of a cash note. It follows the note's own payment forms, whoever cuts
// the box, and shows its dollars and the note's rate as they are stored. Longer than `ancho`
// (a work table made with a narrower column), its words are shortened ("   a    " to " a ",
// "TARJETA / DOLARES" to "TARJ/DLLS", ...), never a figure; empty when even that does not
// fit.
QString etiquetaPago(const PagoDeNota& pago, int tipoCaja, int ancho = kAnchoEtiqueta);

// The exchange rate as a label writes it: every decimal stored, no trailing zeros.
QString textoTipoCambio(double tipoCambio);

// The lowest and highest note number a user captured in a box on a day; 0 and 0 when none.
struct RangoNotas {
    int menor = 0;
    int mayor = 0;
    bool vacio() const { return mayor == 0; }
    // "RECIBOS DEL 12 AL 40", with `separador` after "DEL".
    QString texto(const QString& separador = QStringLiteral(" ")) const;
};
// Throws kadmo::DbError.
RangoNotas rangoDeNotas(const QDate& fecha, int caja, const QString& usuario);

// One receipt of the cut, as its work row holds it.
struct ReciboDelCorte {
    int caja = 0;
    int nota = 0;
    QString nombre;   // the payer (vtascontado.NOMBRE)
    QString etiqueta; // the payment label
    kadmo::Currency importe;
    int empleado = 0; // pagos_odontologia.NUM_EMPL, 0 without one
    bool cancelada = false;
    QDate canceladaEl; // the day it was cancelled (registrovtas.FECHA_CANCEL), when it was
};

// The label of a receipt cancelled after the day of its cut: "CANCELADA EL 03/03/2026".
QString etiquetaCanceladaDespues(const QDate& fecha);

// The sums of the cut, over the cash receipts that are not cancelled. A cancelled receipt
// is listed with its label "CANCELADA" and counts in none of them.
struct TotalesCorte {
    // The pesos the drawer keeps: those received less every change given, which is given in
    // pesos whatever a note was paid with. `pesosCheque` is those and the cheques.
    kadmo::Currency pesos;
    kadmo::Currency dolares, cheque, credito, pesosCheque, prestacion, chequeDll, complemento;
    kadmo::Currency todo; // every receipt's total (SUMATODO, "SALDO FINAL DEL CORTE")
};

struct ParametrosCorte {
    QDate fecha;
    int caja = 0;
    QString usuario; // whose captured receipts are cut (registrovtas.CAPTO)
};

struct ResultadoCorte {
    QList<ReciboDelCorte> recibos; // the cash receipts, by note
    int notas = 0;                 // every note of the day read, cash or not
    TotalesCorte totales;
};

// Called once with the number of notes (paso 0) and then after each note (1 .. notas).
using Avance = std::function<void(int paso, int notas)>;

// Rebuilds the box's work rows for the day and user in one transaction on the clinic
// connection: the previous cut's rows go, every cash note gets its row, the bank cut is
// filled (KDCOMPLETACORTEBANCARIO) and the totals row is written. Nothing is written when
// the day has no note. A failure rolls everything back, so the previous cut's rows stay,
// and throws (kadmo::DbError).
ResultadoCorte generarCorte(const ParametrosCorte& p, const Avance& avance = {});

// The cut's receipts as its receipt report lists them: each work row of the user and box with
// every sale line of its note (NUM_CAJA, NOTA_VTA, CLNombre: the student's matrícula and a
// blank before the payer's name when the note has one, TIPO_PAGO, IMPORTE; CODIGO, PROG, CANT
// summed, PRECIO and the price-list item's DESCR and NOMENCLATURA; CANCELADA true for a
// cancelled note, FECHA the note's day and FECHA_CANCEL when it was cancelled), by note; a receipt whose
// lines are missing comes once, without them. One reading. Throws kadmo::DbError.
QList<QVariantMap> recibosConLineas(int caja, const QString& usuario);

// The box's type (datoscaja.PK_TIPO_CAJA), 0 when the box is unknown. Throws kadmo::DbError.
int tipoDeCaja(int caja);

// The sum of the advances paid on the day by the receipts the user captured in the box that
// opened an advance account and are not cancelled: what "- Pago con anticipo" shows. Throws
// kadmo::DbError.
kadmo::Currency pagoConAnticipo(const QDate& fecha, int caja, const QString& usuario);

} // namespace caja::corte
