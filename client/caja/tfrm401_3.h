#pragma once
#include "client/caja/destinos.h"
#include "platform/currency.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

// "Forma de Pago": how a payment note is paid (pesos, dollars at the exchange rate, a
// debit or credit card, a peso cheque) and, where the sales area takes them, the advance
// on a longer treatment. One instance lives for the whole run and is always shown through
// kadmo::Modal::exec.
//
// The window that opens it hands itself over with setOrigen() right before showing it
// (or before calling FormActivate directly, as the reprint does); without one the dialog
// refuses to open. Its outcome is `Ban` and valores().
//
// Shown for real, the opening (FormActivate) runs once the dialog is on the screen; a
// Modal::Script handler gets the dialog unshown and runs FormActivate itself.
//
// The event handlers are public slots named after their events so that tests and the
// callers can run them; the real keys and focus changes reach the same slots.
class TFRM401_3 : public QDialog {
    Q_OBJECT
public:
    // ---- An amount box: a right-aligned line edit over a kadmo::Currency value. Shows
    // "$#,##0.00" (or "#,##0.00") while it does not have the focus and the plain number
    // while the cashier types; empty text counts as 0. The handlers run only while the box
    // is editable, and focus changes between windows (a message box) run none of them.
    class CurrencyEdit : public QLineEdit {
    public:
        CurrencyEdit(const QString& nombre, bool conSigno, QWidget* parent);

        kadmo::Currency value() const { return m_value; }
        // Runs onChange when the value changes, as a typed change does.
        void setValue(kadmo::Currency value);
        // The text the box shows without the focus.
        QString textoFormateado() const;

        // Whether the box takes typing by design or by the dialog's state; a locked box
        // (DisableControls) is read-only whatever it is by design.
        void setEditable(bool on);
        bool editable() const { return m_editable; }
        void setBloqueado(bool on);
        bool bloqueado() const { return m_bloqueado; }
        // Back to the formatted text, as when the box loses the focus, without its handlers.
        void terminarEdicion();
        // As the focus coming in, for a box that already has it.
        void entrarDeNuevo();

        std::function<void()> onChange;   // every change of the value
        std::function<void()> onEnter;    // the box takes the focus
        std::function<void()> onExit;     // the box loses the focus to another control
        std::function<void()> onKeyEnter; // Enter pressed in the box

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;
        void keyPressEvent(QKeyEvent* event) override;

    private:
        void escrito(const QString& texto);
        void refrescar();
        void aplicarSoloLectura();

        kadmo::Currency m_value;
        bool m_conSigno = true;
        bool m_editable = true;
        bool m_bloqueado = false;
        bool m_editando = false; // the text shows the plain number being typed
    };

    // ---- A titled box of exclusive choices with an item index (-1: none).
    class RadioGroup : public QGroupBox {
    public:
        RadioGroup(const QString& nombre, const QString& titulo, const QStringList& items, QWidget* parent);
        int itemIndex() const;
        // Chooses an item (-1 clears the choice) without running the click handler.
        void setItemIndex(int index);
        QRadioButton* boton(int index) const;
        std::function<void()> onClick; // a choice made by the user

    private:
        QButtonGroup* m_botones = nullptr;
    };

    enum class Alineacion { Izquierda, Derecha };

    // Heights of the dialog for each kind of note.
    static constexpr int AltoPago = 435;
    static constexpr int AltoCancelacion = 445;
    static constexpr int AltoAnticipo = 485;
    static constexpr int AltoPrestacion = 492;

    explicit TFRM401_3(QWidget* parent = nullptr);

    // The window the dialog works for, until the dialog closes.
    void setOrigen(OrigenFormaPago* origen) { m_origen = origen; }
    OrigenFormaPago* origen() const { return m_origen; }

    // Result: false at every opening, true once the cashier accepted with enough money.
    bool Ban = false;
    // The dollars converted to pesos at the rate, in ten-thousandths of a peso.
    kadmo::Currency Dolares;

    // Everything the registration and the receipt read once the dialog closed (or after
    // the reprint's direct FormActivate).
    ValoresFormaPago valores() const;

    // The opening failed (no window, or data that could not be read): the print button
    // stays disabled until the next opening.
    bool falloApertura() const { return m_falloApertura; }
    Alineacion alineacionPrestacion() const { return m_alineacion; }
    // The control that has, or will get when the dialog shows, the focus.
    QWidget* ActiveControl() const { return m_activo; }
    void setActiveControl(QWidget* control) { activar(control); }

    // ---- Controls
    QWidget* Panel3 = nullptr;        // advance strip
    QWidget* PanelCantidad = nullptr; // its advance part, covered by a right-aligned Panel6
    QLabel* Label13 = nullptr;        // "Cantidad de Anticipo"
    CurrencyEdit* CEdit0 = nullptr;   // "Cantidad de Anticipo" ("#,##0.00")
    QWidget* Panel6 = nullptr;        // benefit box
    QLabel* Label14 = nullptr;        // the window's benefit caption
    CurrencyEdit* CEdit11 = nullptr;  // "Prestación"

    QGroupBox* GroupBox1 = nullptr;  // the amounts
    QLabel* Label1 = nullptr;        // "Importe Total"
    CurrencyEdit* CEdit1 = nullptr;  // "Importe Total"
    CurrencyEdit* CEdit2 = nullptr;  // "Tarjeta Credito"
    CurrencyEdit* CEdit3 = nullptr;  // "Dolares" (dollars)
    CurrencyEdit* CEdit4 = nullptr;  // "Pesos"
    CurrencyEdit* CEdit5 = nullptr;  // "Cheque"
    CurrencyEdit* CEdit6 = nullptr;  // "Saldo"
    CurrencyEdit* CEdit7 = nullptr;  // "Subtotal"
    CurrencyEdit* CEdit8 = nullptr;  // "Importe a Pagar"
    CurrencyEdit* CEdit9 = nullptr;  // "Diferencia"
    CurrencyEdit* CEdit10 = nullptr; // "Cambio"

    QWidget* Panel1 = nullptr;   // rate line
    QLabel* Combobox5 = nullptr; // the rate

    RadioGroup* RadioGroup1 = nullptr; // "Tipo de Pago": "Efectivo", "Cheque M.N"
    QWidget* Panel4 = nullptr;         // card panel
    RadioGroup* RadioGroup2 = nullptr; // "Tipo de Tarjeta": "Débito", "Crédito"

    QWidget* Panel2 = nullptr;  // cheque panel
    QLineEdit* Edit1 = nullptr; // "Banco"
    QLineEdit* Edit2 = nullptr; // "No. Cuenta"
    QLineEdit* Edit3 = nullptr; // "No. Cheque"

    QWidget* Panel5a = nullptr;     // the print button's panel
    QPushButton* BitBtn1 = nullptr; // "&Imprimir Recibo"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana" (Escape)
    QLabel* LabelFalta = nullptr;   // what a short payment still lacks

public slots:
    // The opening, on every showing and on the reprint's direct call.
    void FormActivate();
    // The recalculation.
    void Totales();
    void ValidaTarjeta();
    // Spreads the advance over the work table's lines; false (after a message) when the
    // table could not be written.
    bool PorcAnticipo();
    // The amount boxes read-only for viewing a note, and back as they were.
    void DisableControls();
    void EnableControls();

    void CEdit0KeyEnter();
    void CEdit0Exit();
    void CEdit2Change();
    void CEdit2Enter();
    void CEdit2KeyEnter();
    void CEdit2Exit();
    void CEdit3Enter();
    void CEdit3KeyEnter();
    void CEdit3Exit();
    void CEdit4Enter();
    void CEdit4KeyEnter();
    void CEdit4Exit();
    void CEdit5Enter();
    void CEdit5KeyEnter();
    void CEdit5Exit();
    void CEdit6KeyEnter();
    void Edit1KeyEnter();
    void Edit2KeyEnter();
    void Edit3KeyEnter();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void BitBtn1Click();
    void BitBtn2Click();

    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crearFranjaAnticipo(QVBoxLayout* raiz);
    void crearImportes(QVBoxLayout* raiz);
    void crearTipoCambio(QVBoxLayout* raiz);
    void crearTiposDePago(QVBoxLayout* raiz);
    void crearCheque(QVBoxLayout* raiz);
    void crearBotones(QVBoxLayout* raiz);
    void conectarManejadores();
    bool registrando() const;
    bool consultaPago() const;
    bool consulta() const;
    struct Apertura;
    void abrir();
    void leerPago();
    void abrirSinPrestacion(const Apertura& c);
    void abrirConAnticipo(const Apertura& c);
    void abrirConPrestacion(const Apertura& c);
    void abrirConAnticipoYPrestacion(const Apertura& c);
    void irAPesos();
    kadmo::Currency pagoInicial();
    void calcular();
    void repartir();
    void activar(QWidget* control, bool diferido = false);
    void setAlto(int alto);
    void alinear(Alineacion alineacion);
    void ajustarFranja();
    void efectivo();
    void mostrarFalta();
    bool rechazaNegativo(CurrencyEdit* edit, const QString& nombre);
    bool hayNegativo();
    QList<CurrencyEdit*> importes() const;

    OrigenFormaPago* m_origen = nullptr;
    QWidget* m_activo = nullptr;
    Alineacion m_alineacion = Alineacion::Derecha;
    double m_tipoCambio = 0;
    kadmo::Currency m_totalNota;       // the window's total when the dialog opened
    kadmo::Currency m_anticipoVigente; // the advance the dialog's amounts stand for
    bool m_falloApertura = false;
    bool m_cerrando = false;
};

extern TFRM401_3* FRM401_3;

namespace caja {

// The advance spread over sale lines in proportion to their totals: each line's share is
// total × advance / the totals' sum, rounded to cents (halves to even), and the last line
// takes what is left, so the shares add up to the advance exactly. When the rounded shares
// pass the advance, the ones rounded up the most give a cent back each until the last line
// is not below zero: no line is ever given a negative share. One line takes it all.
QList<kadmo::Currency> repartirAnticipo(const QList<kadmo::Currency>& totales, kadmo::Currency anticipo);

} // namespace caja
