#pragma once
#include "client/caja/consultanota.h"
#include "client/caja/recibo.h"
#include "client/caja/registropago.h"

#include <functional>
#include <optional>

class TFRM401;

// How the payment window reaches the cashier's whole-run dialogs and services: the
// file-opening dialog, the student picker, the payment-form dialog, the registration, the
// consult of a note and the receipt. Start-up calls registrarVentanaPagos() once the
// dialogs exist; every payment window the menu opens is connected by it.
namespace caja {

// The patient look-up ("Datos Paciente", "Consultar Expediente") and its whole-run
// patient-type picker; start-up calls it before it creates the whole-run objects.
void registrar();
// The menu's "Registro de Pagos" opens a connected payment window.
void registrarVentanaPagos();
// Sets the window's hooks.
void conectar(TFRM401& ventana);

// Where the receipt copies go; the report's own printer and preview unless a test (or a
// tool) says otherwise.
void setSalidaRecibos(const SalidaRecibos& salida);
SalidaRecibos salidaRecibos();

// The note as the window and the payment-form dialog hold it now, for the registration.
NotaPago notaDeLaVentana(TFRM401& ventana, const ValoresFormaPago& pago);
// What the receipt prints besides the note itself: what the window shows of it.
struct VistaRecibo {
    QString servicio;      // ComboBox1
    QString centro;        // Label3a
    QString clasificacion; // the sales area
    bool lugarVisible = false;
    QString lugarAtencion; // the place of care
    bool lineaEmpleado = false;
    QString empleado;        // Label18a
    QString dependencia;     // Label19a
    QString clasePrestacion; // the benefit class loaded last
};
VistaRecibo vistaDelRecibo(TFRM401& ventana);
// What the receipt of that note prints (its own registrovtas row is read when it prints).
// Without the note's rate the control row's is read; a failed read throws kadmo::DbError.
DatosRecibo reciboDeLaNota(const NotaPago& nota, const VistaRecibo& vista);
DatosRecibo reciboDeLaNota(TFRM401& ventana, const NotaPago& nota);

// What a registration does around the note the way the payment window's does: the receipt
// filled from `datos` inside the transaction and kept with the note, its copies printed
// after the commit exactly as kept, the main window's daily cash refreshed. The receipt's
// lines are the payment window's work table unless `lineas` gives them.
AccionesRegistro accionesConRecibo(std::function<DatosRecibo(const NotaPago&)> datos,
                                   std::function<QList<QVariantMap>(const NotaPago&)> lineas = {});

// The registering path of "&Registrar Información": the payment-form dialog (or the 100 %
// shortcut), the registration, the receipt, the reset.
ResultadoRegistro registrarPago(TFRM401& ventana);
// Consult mode: the box's notes into the picker.
void entrarConsulta(TFRM401& ventana);
// Shows the chosen note in the window (the note picker's note, or the number box's).
void mostrarNota(TFRM401& ventana, int nota);
// A note already consulted into the window's boxes, lines and totals, kept as the note the
// window shows; false (the cashier was told) when it could not be shown.
bool mostrarNotaConsultada(TFRM401& ventana, const NotaConsultada& nota);
// Reads a note by the window's way of reading (`consultar`: the box and the note) and shows
// it; the cashier is told why when there was nothing to read, it could not be read, it does
// not exist or it could not be shown. Empty then.
std::optional<NotaConsultada> leerYMostrarNota(TFRM401& ventana, int nota, bool sinDatos,
                                               const std::function<NotaConsultada(int, int)>& consultar);
// The note the window shows, as it was read; null when none.
const NotaConsultada* notaMostrada(const TFRM401& ventana);
// "&Forma de Pago": the payment-form dialog read-only.
void verFormaPago(TFRM401& ventana);
// What the duplicate of the note the window shows prints: the note as consulted, its
// payment as the payment-form dialog's opening reads it for that note.
DatosRecibo reciboDeLaConsulta(TFRM401& ventana, const NotaConsultada& nota);
// "&Imprimir Recibo" in consult mode: the duplicates, then the window back to registering.
void reimprimir(TFRM401& ventana);

} // namespace caja
