#pragma once
#include "client/caja/cancelacion.h"
#include "client/caja/tfrm401.h"
#include "platform/fixedtext.h"

#include <functional>
#include <optional>

class QComboBox;

// "Cancelación de Pagos": the payment window locked in consult mode, where the cashier picks
// a note of the logged-in cash box, looks at it as it was registered and cancels it. Nothing
// of the note can be edited here; the payer's boxes only show what the note stored.
class TFRM404 : public TFRM401 {
    Q_OBJECT
public:
    explicit TFRM404(QWidget* parent = nullptr);
    ~TFRM404() override;

    // "Nota de Pago": the note picker (the payment window's consult picker).
    QComboBox* ComboBox0 = nullptr;

    // ---- The cancellation's fields
    kadmo::FixedText<20> ReciboPago; // the login's box + "-" + the note
    QString Des;                     // the reason as typed, trimmed
    QString Obs;                     // the reason as the database gets it

    // "&Cancelar Recibo de Pago" (BitBtn1): the start-up sets it.
    std::function<void(TFRM404&)> alCancelar;

    // Opening and reset: the consult's reset and the box's notes in the picker.
    void FormCreate();
    // The consulted note is shown: the cancel button is on unless it is cancelled already.
    void notaMostrada(bool cancelada);

    bool registrando() const override { return false; }
    bool consultando() const override { return true; }
    bool esCancelacion() const override { return true; }
    void habilitarRegistrar() override;
    void reiniciar() override { FormCreate(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Images();
    bool m_notaVigente = false; // a note not cancelled is shown
};

namespace caja {

// The menu's "Cancelación Pagos" opens a connected cancellation window.
void registrarVentanaCancelacion();
// Sets the window's hooks.
void conectar(TFRM404& ventana);

// The chosen note in the cancellation window, by the cancellation's consult.
void mostrarNotaCancelacion(TFRM404& ventana, int nota);
// "&Cancelar Recibo de Pago": confirmation, reason, the cancellation, the window's reset.
// Empty when the cashier backed out before the cancellation ran.
std::optional<ResultadoCancelacion> cancelarRecibo(TFRM404& ventana);

} // namespace caja
