#pragma once
#include "client/caja/consultanota.h"
#include "client/caja/recibo.h"
#include "client/caja/registropago.h"

class TFRM401;

// How the payment window reaches the cashier's whole-run dialogs and services: the
// file-opening dialog, the student picker, the payment-form dialog, the registration, the
// consult of a note and the receipt. Start-up calls registrarVentanaPagos() once the
// dialogs exist; every payment window the menu opens is connected by it.
namespace caja {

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
// What the receipt of that note prints (its own registrovtas row is read when it prints).
DatosRecibo reciboDeLaNota(TFRM401& ventana, const NotaPago& nota);

// The registering path of "&Registrar Información": the payment-form dialog (or the 100 %
// shortcut), the registration, the receipt, the reset.
ResultadoRegistro registrarPago(TFRM401& ventana);
// Consult mode: the box's notes into the picker.
void entrarConsulta(TFRM401& ventana);
// Shows the chosen note in the window (the note picker's note, or the number box's).
void mostrarNota(TFRM401& ventana, int nota);
// The note the window shows, as it was read; null when none.
const NotaConsultada* notaMostrada(const TFRM401& ventana);
// "&Forma de Pago": the payment-form dialog read-only.
void verFormaPago(TFRM401& ventana);
// "&Imprimir Recibo" in consult mode: the duplicates, then the window back to registering.
void reimprimir(TFRM401& ventana);

} // namespace caja
