/*
 * Takes the payment of a note: it collects card, dollar, peso and cheque amounts, compares them
 * with the amount to pay and lets the receipt be printed once they cover it. The calling window is
 * held in m_origen, which tells whether a note is being registered, consulted or cancelled; done()
 * drops it, so it must be given again before the next showing. Showing the dialog queues
 * FormActivate(), which clears the boxes, reads the payment in leerPago() and picks a layout in
 * abrir(). From then on the box handlers lead to Totales() and calcular(). An advance is also
 * shared out among the note's lines. The result stays in Ban and the boxes, where valores()
 * gathers it.
 */
#include "client/caja/tfrm401_3.h"

#include "client/caja/registropago.h"

#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

TFRM401_3* FRM401_3 = nullptr;

using kadmo::Currency;
using kadmo::Messages;

namespace {

const QString kTipoTarjeta = QStringLiteral("Seleccione un tipo de tarjeta antes de ingresar el importe.");
const QString kTarjetaExcede
    = QStringLiteral("El importe de Tarjeta no puede exceder el importe del recibo de pago, vuelva a intentar.");
const QString kTarjetaIgual = QStringLiteral(
    "El importe de Tarjeta es igual al importe del recibo de pago, pero hay ingreso de más en otras monedas.");
const QString kAnticipoMenor
    = QStringLiteral("El importe de anticipo debe ser menor al importe total de la nota, vuela a intentar.");
const QString kAnticipoCero = QStringLiteral("El importe de anticipo no debe ser de cero, vuelva a intentar.");
const QString kAnticipoNegativo = QStringLiteral("El importe de anticipo no puede ser negativo, vuelva a intentar.");
const QString kAnticipoPendiente
    = QStringLiteral("La cantidad de anticipo cambió y no se ha aplicado; presione Enter en la cantidad de anticipo "
                     "para aplicarla, vuelva a intentar.");
const QString kPregunta = QStringLiteral("¿El paciente dará anticipo?");
const QString kSinOrigen = QStringLiteral(
    "La forma de pago solo puede abrirse desde la ventana de pagos o la de cancelación, vuelva a intentar.");
const QString kFalloApertura
    = QStringLiteral("No fue posible leer los datos de la forma de pago; no se puede imprimir el recibo. "
                     "Cierre la ventana y vuelva a intentar.");
const QString kNadaQuePagar
    = QStringLiteral("La forma de pago no tiene importe a pagar y la nota sí tiene importe; cierre la ventana "
                     "y vuelva a intentar.");
const QString kFalloReparto
    = QStringLiteral("No fue posible repartir el anticipo entre los conceptos de la nota, vuelva a intentar.");
const QString kFalloCalculo = QStringLiteral("No fue posible calcular los importes de la forma de pago.");

QString negativo(const QString& nombre)
{
    return QStringLiteral("El importe de %1 no puede ser negativo, vuelva a intentar.").arg(nombre);
}

TFRM401_3::CurrencyEdit* nuevoImporte(QWidget* padre, const QString& nombre, bool conSigno = true)
{
    return new TFRM401_3::CurrencyEdit(nombre, conSigno, padre);
}

// Checks that the dataset object exists, not that it is active; a caller that needs it active has
// to test that itself. The exception is caught in FormActivate(), Totales() or PorcAnticipo(),
// depending on who started the work.
kadmo::Dataset* abierto(kadmo::Dataset* ds, const char* nombre)
{
    if (!ds)
        throw kadmo::DbError(QStringLiteral("Los datos %1 no están disponibles.").arg(QLatin1String(nombre)));
    return ds;
}

Currency importe(kadmo::Dataset* ds, const char* campo) { return ds->fieldByName(QLatin1String(campo)).asCurrency(); }

TDMIngresosCaja* ingresos()
{
    if (!DMIngresosCaja)
        throw kadmo::DbError(QStringLiteral("El módulo de ingresos de caja no está disponible."));
    return DMIngresosCaja;
}

TDMOdonto* odonto()
{
    if (!DMOdonto)
        throw kadmo::DbError(QStringLiteral("El módulo de la clínica no está disponible."));
    return DMOdonto;
}

// A rate as the rate line shows it, "$ #,##0.00".
QString textoTipoCambio(double tipo)
{
    // A rate that does not fit a Currency gives an empty text instead of an exception, so the rate
    // line is blank and the dialog still opens.
    const std::optional<Currency> c = Currency::tryFromDouble(tipo);
    if (!c)
        return QString();
    QString s = c->format();
    return s.replace(QLatin1Char('$'), QLatin1String("$ "));
}

// The product of two raw amounts can pass 64 bits: 1,000,000.00 is 10,000,000,000 in
// ten-thousandths, and multiplied by itself that is 10^20, beyond the 9.2 × 10^18 a qint64 holds.
__extension__ typedef __int128 Int128;

// numerator / denominator (denominator > 0) to the nearest whole number, halves to even.
qint64 dividirRedondeando(Int128 numerador, Int128 denominador)
{
    // The sign is taken off first and put back at the end, so negative values round as the mirror
    // of positive ones: 7 / 2 gives 4 and -7 / 2 gives -4.
    const bool negativo = numerador < 0;
    const Int128 n = negativo ? -numerador : numerador;
    Int128 q = n / denominador;
    const Int128 r = n % denominador;
    // The remainder is doubled instead of halving the denominator, which would lose the half of an
    // odd one. On an exact half the quotient moves up only when it is odd: 5 / 2 stays at 2, 7 / 2
    // becomes 4.
    if (2 * r > denominador || (2 * r == denominador && q % 2 != 0))
        ++q;
    return qint64(negativo ? -q : q);
}

} // namespace

namespace caja {

// Splits the advance over the lines in proportion to their totals, in whole cents, with one share
// per total in the same order. The last line takes what the others leave, so the shares add up to
// the advance exactly: three lines of 10.00 with an advance of 10.00 give 3.33, 3.33 and 3.34. No
// lines give an empty list.
QList<Currency> repartirAnticipo(const QList<Currency>& totales, Currency anticipo)
{
    QList<Currency> partes;
    if (totales.isEmpty())
        return partes;
    Int128 suma = 0;
    for (Currency t : totales)
        suma += t.raw();
    const qsizetype ultima = totales.size() - 1;
    // How far a rounded share lies above its exact one, times the totals' sum: total ×
    // advance / sum is the exact share, so this stays a whole number.
    auto exceso
        = [&](qsizetype i) { return Int128(partes.at(i).raw()) * suma - Int128(totales.at(i).raw()) * anticipo.raw(); };
    Currency asignado;
    for (qsizetype i = 0; i < ultima; ++i) {
        Currency parte;
        // When the totals add up to 0 there is no proportion to apply: these shares stay at 0 and
        // the last line receives the whole advance. The test also keeps the division below from
        // dividing by zero.
        if (suma != 0) {
            // In cents: total × advance / sum, the raw values being ten-thousandths.
            const qint64 centavos
                = dividirRedondeando(Int128(totales.at(i).raw()) * anticipo.raw(), suma * (Currency::kScale / 100));
            parte = Currency::fromRaw(centavos * (Currency::kScale / 100));
        }
        partes << parte;
        asignado += parte;
    }
    // Many lines rounded up can together pass the advance, which would leave the last
    // line below zero: the cents go back from the shares rounded up the most (the later
    // one of equals) until the last line's share is not negative.
    const Currency centavo = Currency::fromRaw(Currency::kScale / 100);
    // Five lines of 1.00 with an advance of 0.03 have an exact share of 0.006, rounded to 0.01.
    // Four of them make 0.04 and leave -0.01 for the last line, so the fourth gives its cent back:
    // 0.01, 0.01, 0.01, 0.00, 0.00.
    while (anticipo - asignado < Currency()) {
        qsizetype mayor = -1;
        for (qsizetype i = 0; i < ultima; ++i)
            if (partes.at(i) >= centavo && exceso(i) > 0 && (mayor < 0 || exceso(i) >= exceso(mayor)))
                mayor = i;
        // No remaining share was both rounded up and at least one cent, so there is nothing to
        // take back; without this exit the loop would not end.
        if (mayor < 0)
            break;
        partes[mayor] -= centavo;
        asignado -= centavo;
    }
    partes << anticipo - asignado;
    return partes;
}

} // namespace caja

// ---------------------------------------------------------------------------
// CurrencyEdit

TFRM401_3::CurrencyEdit::CurrencyEdit(const QString& nombre, bool conSigno, QWidget* parent)
    : QLineEdit(parent), m_conSigno(conSigno)
{
    setObjectName(nombre);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(20);
    // The pattern admits an optional minus, an optional peso sign, up to 15 digits or commas and
    // up to four decimals. A minus can be typed on purpose: negative amounts are answered with a
    // message by rechazaNegativo() and the advance handlers.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?\\$?[0-9,]{0,15}(\\.[0-9]{0,4})?$")), this));
    // textEdited comes from the user's typing and not from setText(), so refrescar() can rewrite
    // the text without the value being parsed back from it.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& texto) { escrito(texto); });
    refrescar();
}

// Keeps the value in step with the text at every keystroke. Text that is not an amount, such as an
// empty box or a lone minus, counts as 0. The text itself is left alone, so the cursor does not
// jump while typing, and onChange runs only when the value really differs.
void TFRM401_3::CurrencyEdit::escrito(const QString& texto)
{
    Currency nuevo;
    if (const std::optional<Currency> c = Currency::fromString(texto.trimmed()))
        nuevo = *c;
    if (nuevo != m_value) {
        m_value = nuevo;
        if (onChange)
            onChange();
    }
}

// Stores and shows the value before calling onChange, because the handler may call setValue()
// again, as CEdit2Change() does to return the card to 0. That inner call finds the new value in
// place, and the recursion stops as soon as the value no longer changes.
void TFRM401_3::CurrencyEdit::setValue(Currency value)
{
    const bool cambio = value != m_value;
    m_value = value;
    refrescar();
    if (cambio && onChange)
        onChange();
}

QString TFRM401_3::CurrencyEdit::textoFormateado() const
{
    QString s = m_value.format();
    if (!m_conSigno)
        s.remove(QLatin1Char('$'));
    return s;
}

// While the box is being typed in it shows the plain number, otherwise the formatted amount.
// Whoever changes m_editando must call this afterwards or the text stays in the other form.
void TFRM401_3::CurrencyEdit::refrescar() { setText(m_editando ? m_value.toString() : textoFormateado()); }

void TFRM401_3::CurrencyEdit::setEditable(bool on)
{
    m_editable = on;
    aplicarSoloLectura();
}

void TFRM401_3::CurrencyEdit::setBloqueado(bool on)
{
    m_bloqueado = on;
    aplicarSoloLectura();
}

// Two independent reasons make a box read-only: its own editable flag and the block set by
// DisableControls(). Keeping them apart lets EnableControls() lift the block without opening boxes
// such as the subtotal. A box that turns read-only while being typed in goes back to its formatted
// text, since focusOutEvent() will not run its exit handler.
void TFRM401_3::CurrencyEdit::aplicarSoloLectura()
{
    setReadOnly(!m_editable || m_bloqueado);
    if (isReadOnly() && m_editando) {
        m_editando = false;
        refrescar();
    }
}

namespace {
// Tells a focus change caused by another window or a popup from a real move between controls.
// Message boxes are opened from inside the handlers, so without this distinction a warning would
// itself count as leaving the box and run the exit checks again.
bool entreVentanas(const QFocusEvent* event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}
} // namespace

void TFRM401_3::CurrencyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from another window (a message box) into the box being typed in is
    // not entering it again.
    if (isReadOnly() || (m_editando && entreVentanas(event)))
        return;
    if (!m_editando) {
        m_editando = true;
        refrescar();
        selectAll();
    }
    // Runs after refrescar(), because the enter handlers clear a box that holds 0; in the other
    // order the refresh would write the zero back.
    if (onEnter)
        onEnter();
}

// Repeats the entry steps for a box that already has the focus: setFocus() on it would send no
// focus event, so neither the text nor onEnter would be renewed.
void TFRM401_3::CurrencyEdit::entrarDeNuevo()
{
    if (isReadOnly())
        return;
    m_editando = true;
    refrescar();
    selectAll();
    if (onEnter)
        onEnter();
}

// Ends typing without running onExit, for callers that reset or close the dialog and want no
// checks or messages from the box.
void TFRM401_3::CurrencyEdit::terminarEdicion()
{
    if (m_editando) {
        m_editando = false;
        refrescar();
    }
}

void TFRM401_3::CurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (entreVentanas(event))
        return;
    if (m_editando) {
        m_editando = false;
        refrescar();
    }
    // Called last, when the box already shows its formatted amount. The handler may open a message
    // or ask for the focus back; it must ask for that deferred, since the focus is still on its
    // way to the next control.
    if (!isReadOnly() && onExit)
        onExit();
}

void TFRM401_3::CurrencyEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is used up here even when the box is read-only or has no handler. Passed on, it
        // would reach the dialog, which answers Enter by pressing its default button.
        event->accept();
        if (!isReadOnly() && onKeyEnter)
            onKeyEnter();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// RadioGroup

TFRM401_3::RadioGroup::RadioGroup(const QString& nombre, const QString& titulo, const QStringList& items,
                                  QWidget* parent)
    : QGroupBox(titulo, parent), m_botones(new QButtonGroup(this))
{
    setObjectName(nombre);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        b->setObjectName(nombre + QStringLiteral("_%1").arg(i));
        m_botones->addButton(b, i);
        capa->addWidget(b);
        // The first button stands in for the group, so setting the focus on the group itself, as
        // CEdit2Change() does with the card kinds, lands on a control that can take it.
        if (i == 0)
            setFocusProxy(b);
    }
    // idClicked comes from a click and not from setChecked(), so setItemIndex() does not run
    // onClick. Code that wants the effect of a choice calls the handler itself, as leerPago() does
    // with RadioGroup1Click().
    connect(m_botones, &QButtonGroup::idClicked, this, [this](int) {
        if (onClick)
            onClick();
    });
}

int TFRM401_3::RadioGroup::itemIndex() const { return m_botones->checkedId(); }

void TFRM401_3::RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* b = m_botones->button(index)) {
        b->setChecked(true);
        return;
    }
    // An index without a button, such as -1, means no choice. An exclusive group does not let its
    // checked button be unchecked, so exclusivity is lifted for the moment of clearing;
    // itemIndex() returns -1 afterwards.
    m_botones->setExclusive(false);
    for (QAbstractButton* b : m_botones->buttons())
        b->setChecked(false);
    m_botones->setExclusive(true);
}

QRadioButton* TFRM401_3::RadioGroup::boton(int index) const
{
    return qobject_cast<QRadioButton*>(m_botones->button(index));
}

// ---------------------------------------------------------------------------
// The dialog

TFRM401_3::TFRM401_3(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FRM401_3"));
    setWindowTitle(QStringLiteral("Forma de Pago"));
    setModal(true);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->setSpacing(4);

    // The order of these calls matters beyond the layout: crearImportes() sets the states of
    // CEdit0 and CEdit11, which crearFranjaAnticipo() creates, and conectarManejadores() needs the
    // boxes, radio groups and buttons to exist.
    crearFranjaAnticipo(raiz);
    crearImportes(raiz);
    crearTipoCambio(raiz);
    crearTiposDePago(raiz);
    crearCheque(raiz);
    LabelFalta = new QLabel(this);
    LabelFalta->setObjectName(QStringLiteral("LabelFalta"));
    LabelFalta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelFalta->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LabelFalta->hide();
    raiz->addWidget(LabelFalta);
    raiz->addStretch(1);
    crearBotones(raiz);
    conectarManejadores();

    Panel2->hide();
    Panel3->hide();
    Panel4->hide();
    Panel6->hide();
    alinear(Alineacion::Derecha);
    setFixedSize(440, AltoPago);
}

// Advance strip: the advance, and the benefit beside it or over it.
void TFRM401_3::crearFranjaAnticipo(QVBoxLayout* raiz)
{
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* franja = new QHBoxLayout(Panel3);
    franja->setContentsMargins(0, 0, 0, 0);
    PanelCantidad = new QWidget(Panel3);
    PanelCantidad->setObjectName(QStringLiteral("PanelCantidad"));
    auto* cantidad = new QVBoxLayout(PanelCantidad);
    cantidad->setContentsMargins(0, 0, 0, 0);
    Label13 = new QLabel(QStringLiteral("Cantidad de Anticipo"), PanelCantidad);
    Label13->setObjectName(QStringLiteral("Label13"));
    CEdit0 = nuevoImporte(this, QStringLiteral("CEdit0"), false);
    CEdit0->setParent(PanelCantidad);
    cantidad->addWidget(Label13);
    cantidad->addWidget(CEdit0);
    Panel6 = new QWidget(Panel3);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto* prestacion = new QVBoxLayout(Panel6);
    prestacion->setContentsMargins(0, 0, 0, 0);
    Label14 = new QLabel(QStringLiteral("Prestación"), Panel6);
    Label14->setObjectName(QStringLiteral("Label14"));
    CEdit11 = nuevoImporte(this, QStringLiteral("CEdit11"));
    CEdit11->setParent(Panel6);
    prestacion->addWidget(Label14);
    prestacion->addWidget(CEdit11);
    franja->addWidget(PanelCantidad);
    franja->addWidget(Panel6);
    raiz->addWidget(Panel3);
}

// The amounts.
void TFRM401_3::crearImportes(QVBoxLayout* raiz)
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* rejilla = new QGridLayout(GroupBox1);
    rejilla->setContentsMargins(6, 4, 6, 4);
    rejilla->setVerticalSpacing(2);
    int fila = 0;
    // Moves the box into the group, gives it the next row and returns its label, so that the
    // caller can keep or rename it. The row counter is captured by reference, so the order of the
    // calls is the order on screen.
    auto renglon = [&](const QString& etiqueta, CurrencyEdit* e) {
        auto* l = new QLabel(etiqueta, GroupBox1);
        l->setObjectName(QStringLiteral("Label_") + e->objectName());
        e->setParent(GroupBox1);
        rejilla->addWidget(l, fila, 0);
        rejilla->addWidget(e, fila, 1);
        ++fila;
        return l;
    };
    CEdit1 = nuevoImporte(this, QStringLiteral("CEdit1"));
    CEdit2 = nuevoImporte(this, QStringLiteral("CEdit2"));
    CEdit3 = nuevoImporte(this, QStringLiteral("CEdit3"));
    CEdit4 = nuevoImporte(this, QStringLiteral("CEdit4"));
    CEdit5 = nuevoImporte(this, QStringLiteral("CEdit5"));
    CEdit6 = nuevoImporte(this, QStringLiteral("CEdit6"));
    CEdit7 = nuevoImporte(this, QStringLiteral("CEdit7"));
    CEdit8 = nuevoImporte(this, QStringLiteral("CEdit8"));
    CEdit9 = nuevoImporte(this, QStringLiteral("CEdit9"));
    CEdit10 = nuevoImporte(this, QStringLiteral("CEdit10"));
    Label1 = renglon(QStringLiteral("Importe Total"), CEdit1);
    Label1->setObjectName(QStringLiteral("Label1"));
    renglon(QStringLiteral("Tarjeta Credito"), CEdit2);
    renglon(QStringLiteral("Dolares"), CEdit3);
    renglon(QStringLiteral("Pesos"), CEdit4);
    renglon(QStringLiteral("Cheque"), CEdit5);
    renglon(QStringLiteral("Saldo"), CEdit6);
    renglon(QStringLiteral("Subtotal"), CEdit7);
    renglon(QStringLiteral("Importe a Pagar"), CEdit8);
    renglon(QStringLiteral("Diferencia"), CEdit9);
    renglon(QStringLiteral("Cambio"), CEdit10);
    raiz->addWidget(GroupBox1);

    // Design-time states.
    for (CurrencyEdit* e : {CEdit0, CEdit1, CEdit7, CEdit8, CEdit9, CEdit10, CEdit11})
        e->setEditable(false);
    // Matches the cash payment the dialog starts with; choosing cheque in RadioGroup1Click()
    // enables this box and disables the card, dollars and pesos.
    CEdit5->setEnabled(false);
}

// The rate line.
void TFRM401_3::crearTipoCambio(QVBoxLayout* raiz)
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* tipo = new QHBoxLayout(Panel1);
    tipo->setContentsMargins(0, 0, 0, 0);
    auto* etiquetaTipo = new QLabel(QStringLiteral("Tipo de Cambio:"), Panel1);
    etiquetaTipo->setObjectName(QStringLiteral("Label12"));
    Combobox5 = new QLabel(Panel1);
    Combobox5->setObjectName(QStringLiteral("Combobox5"));
    tipo->addWidget(etiquetaTipo);
    tipo->addWidget(Combobox5, 1);
    raiz->addWidget(Panel1);
}

// Payment kind and card kind.
void TFRM401_3::crearTiposDePago(QVBoxLayout* raiz)
{
    auto* tipos = new QHBoxLayout;
    RadioGroup1 = new RadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Tipo de Pago"),
                                 {QStringLiteral("Efectivo"), QStringLiteral("Cheque M.N")}, this);
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* tarjeta = new QVBoxLayout(Panel4);
    tarjeta->setContentsMargins(0, 0, 0, 0);
    RadioGroup2 = new RadioGroup(QStringLiteral("RadioGroup2"), QStringLiteral("Tipo de Tarjeta"),
                                 {QStringLiteral("Débito"), QStringLiteral("Crédito")}, Panel4);
    tarjeta->addWidget(RadioGroup2);
    tipos->addWidget(RadioGroup1, 1);
    tipos->addWidget(Panel4, 1);
    raiz->addLayout(tipos);
}

// The cheque panel.
void TFRM401_3::crearCheque(QVBoxLayout* raiz)
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* cheque = new QGridLayout(Panel2);
    cheque->setContentsMargins(0, 0, 0, 0);
    cheque->setVerticalSpacing(2);
    auto texto = [this, cheque](const QString& nombre, const QString& etiqueta, int ancho, int renglonCheque) {
        auto* e = new QLineEdit(Panel2);
        e->setObjectName(nombre);
        e->setMaxLength(ancho);
        kadmo::textoDeUnaLinea(e, true);
        // Plain line edits have no Enter callback like CurrencyEdit, so eventFilter() catches the
        // key for the three cheque fields and moves on to the next one.
        e->installEventFilter(this);
        cheque->addWidget(new QLabel(etiqueta, Panel2), renglonCheque, 0);
        cheque->addWidget(e, renglonCheque, 1);
        return e;
    };
    Edit1 = texto(QStringLiteral("Edit1"), QStringLiteral("Banco"), 40, 0);
    Edit2 = texto(QStringLiteral("Edit2"), QStringLiteral("No. Cuenta"), 20, 1);
    Edit3 = texto(QStringLiteral("Edit3"), QStringLiteral("No. Cheque"), 8, 2);
    raiz->addWidget(Panel2);
}

// Buttons.
void TFRM401_3::crearBotones(QVBoxLayout* raiz)
{
    auto* botones = new QHBoxLayout;
    Panel5a = new QWidget(this);
    Panel5a->setObjectName(QStringLiteral("Panel5a"));
    auto* imprimir = new QHBoxLayout(Panel5a);
    imprimir->setContentsMargins(0, 0, 0, 0);
    BitBtn1 = new QPushButton(QStringLiteral("&Imprimir Recibo"), Panel5a);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    imprimir->addWidget(BitBtn1);
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // A click on it must not first run the exit checks of the box being left, so that
    // the cashier can always back out.
    BitBtn2->setFocusPolicy(Qt::TabFocus);
    // Enter presses whichever of the two buttons has the focus. calcular() relies on this when it
    // moves the focus to BitBtn1: once the amount is covered, one more Enter prints the receipt.
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }
    botones->addWidget(Panel5a);
    botones->addStretch(1);
    botones->addWidget(BitBtn2);
    raiz->addLayout(botones);

    const QPixmap uno(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\1.bmp")));
    if (!uno.isNull())
        BitBtn1->setIcon(QIcon(uno));
    if (FRM000) {
        const QPixmap cerrar = FRM000->ImageList1.value(38);
        if (!cerrar.isNull())
            BitBtn2->setIcon(QIcon(cerrar));
    }
}

// The handlers of the amounts, the payment kinds and the buttons.
void TFRM401_3::conectarManejadores()
{
    // CurrencyEdit tests its callbacks before calling them, so an event left out here does
    // nothing. CEdit2 is the one box that reacts to every change of value, because a card amount
    // needs a card kind first; the others act on Enter or on leaving.
    CEdit0->onKeyEnter = [this] { CEdit0KeyEnter(); };
    CEdit0->onExit = [this] { CEdit0Exit(); };
    CEdit2->onChange = [this] { CEdit2Change(); };
    CEdit2->onEnter = [this] { CEdit2Enter(); };
    CEdit2->onKeyEnter = [this] { CEdit2KeyEnter(); };
    CEdit2->onExit = [this] { CEdit2Exit(); };
    CEdit3->onEnter = [this] { CEdit3Enter(); };
    CEdit3->onKeyEnter = [this] { CEdit3KeyEnter(); };
    CEdit3->onExit = [this] { CEdit3Exit(); };
    CEdit4->onEnter = [this] { CEdit4Enter(); };
    CEdit4->onKeyEnter = [this] { CEdit4KeyEnter(); };
    CEdit4->onExit = [this] { CEdit4Exit(); };
    CEdit5->onEnter = [this] { CEdit5Enter(); };
    CEdit5->onKeyEnter = [this] { CEdit5KeyEnter(); };
    CEdit5->onExit = [this] { CEdit5Exit(); };
    CEdit6->onKeyEnter = [this] { CEdit6KeyEnter(); };
    RadioGroup1->onClick = [this] { RadioGroup1Click(); };
    RadioGroup2->onClick = [this] { RadioGroup2Click(); };
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM401_3::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM401_3::BitBtn2Click);
}

// ---- Who opened the dialog

bool TFRM401_3::registrando() const { return m_origen && !m_origen->esCancelacion() && !m_origen->consultando(); }

bool TFRM401_3::consultaPago() const { return m_origen && !m_origen->esCancelacion() && m_origen->consultando(); }

bool TFRM401_3::consulta() const { return m_origen && (m_origen->esCancelacion() || m_origen->consultando()); }

QList<TFRM401_3::CurrencyEdit*> TFRM401_3::importes() const
{
    return {CEdit0, CEdit1, CEdit2, CEdit3, CEdit4, CEdit5, CEdit6, CEdit7, CEdit8, CEdit9, CEdit10, CEdit11};
}

// Reads the controls and members and does not touch m_origen, so it still gives the accepted
// amounts after done() has dropped the caller. The next FormActivate() clears them.
ValoresFormaPago TFRM401_3::valores() const
{
    ValoresFormaPago v;
    v.aceptado = Ban;
    v.importeTotal = CEdit1->value();
    v.tarjeta = CEdit2->value();
    v.dolares = CEdit3->value();
    v.pesos = CEdit4->value();
    v.cheque = CEdit5->value();
    v.saldo = CEdit6->value();
    v.subtotal = CEdit7->value();
    v.importePagar = CEdit8->value();
    v.diferencia = CEdit9->value();
    v.cambio = CEdit10->value();
    v.anticipo = CEdit0->value();
    v.prestacion = CEdit11->value();
    v.dolaresEnPesos = Dolares;
    v.tipoCambio = Currency::tryFromDouble(m_tipoCambio).value_or(Currency());
    v.tipoTarjeta = RadioGroup2->itemIndex();
    v.conCheque = RadioGroup1->itemIndex() == 1;
    v.banco = Edit1->text();
    v.cuenta = Edit2->text();
    v.numCheque = Edit3->text();
    // isVisibleTo() ignores whether the dialog itself is on screen, so the answer stays right
    // after closing. The three conditions hold together when the cashier agreed to an advance on a
    // note with a benefit, the case where the two boxes stand side by side.
    v.anticipoYPrestacionVisibles
        = Panel3->isVisibleTo(this) && Panel6->isVisibleTo(this) && m_alineacion == Alineacion::Izquierda;
    return v;
}

// ---- Small helpers

void TFRM401_3::activar(QWidget* control, bool diferido)
{
    m_activo = control;
    if (!control)
        return;
    // A control that cannot take the focus now simply does not get it.
    if (diferido) {
        QTimer::singleShot(0, control, [control] {
            if (control->isEnabled())
                control->setFocus(Qt::OtherFocusReason);
        });
    } else if (control->isEnabled()) {
        // A box that kept the focus from the last opening is entered again: it starts empty
        // for the cashier to type in, as it did the first time.
        auto* importe = dynamic_cast<CurrencyEdit*>(control);
        if (importe && importe->hasFocus())
            importe->entrarDeNuevo();
        else
            control->setFocus(Qt::OtherFocusReason);
    }
}

void TFRM401_3::setAlto(int alto) { setFixedSize(width(), alto); }

void TFRM401_3::alinear(Alineacion alineacion)
{
    m_alineacion = alineacion;
    if (auto* capa = qobject_cast<QBoxLayout*>(Panel3->layout()))
        capa->setAlignment(Panel6, alineacion == Alineacion::Izquierda ? Qt::AlignLeft : Qt::AlignRight);
    ajustarFranja();
}

void TFRM401_3::ajustarFranja()
{
    // A right-aligned benefit box covers the advance: only the benefit shows.
    PanelCantidad->setVisible(Panel6->isHidden() || m_alineacion == Alineacion::Izquierda);
}

void TFRM401_3::efectivo()
{
    CEdit2->setEnabled(true);
    CEdit3->setEnabled(true);
    CEdit4->setEnabled(true);
    CEdit5->setEnabled(false);
    Panel2->hide();
}

// Returns true when the amount was negative and has been dealt with, and the caller must then
// stop: the box is back at 0, and going on would recalculate with a value the cashier did not
// enter.
bool TFRM401_3::rechazaNegativo(CurrencyEdit* edit, const QString& nombre)
{
    if (edit->value() >= Currency())
        return false;
    Messages::warning(negativo(nombre));
    edit->setValue(Currency());
    activar(edit, true);
    return true;
}

// Last check before accepting; it stops at the first negative amount so that one message appears
// at a time. The advance returns to the last applied value rather than to 0, because the total and
// the lines' shares were worked out from that value.
bool TFRM401_3::hayNegativo()
{
    const QList<std::pair<CurrencyEdit*, QString>> revisar = {{CEdit2, QStringLiteral("Tarjeta")},
                                                              {CEdit3, QStringLiteral("Dolares")},
                                                              {CEdit4, QStringLiteral("Pesos")},
                                                              {CEdit5, QStringLiteral("Cheque")}};
    for (const auto& [edit, nombre] : revisar)
        if (rechazaNegativo(edit, nombre))
            return true;
    if (CEdit0->value() < Currency()) {
        Messages::warning(kAnticipoNegativo);
        CEdit0->setValue(m_anticipoVigente);
        activar(CEdit0, true);
        return true;
    }
    return false;
}

// ---- Opening

void TFRM401_3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for instance on restoring a minimised
    // window. Resetting then would wipe out the amounts already typed.
    if (!event->spontaneous()) {
        // As the form's activation: once the dialog is on the screen.
        QMetaObject::invokeMethod(this, &TFRM401_3::FormActivate, Qt::QueuedConnection);
    }
}

void TFRM401_3::FormActivate()
{
    m_cerrando = false;
    BitBtn1->setEnabled(false);
    m_falloApertura = false;
    Ban = false;
    // Whatever box was being typed in when the dialog last closed starts this opening
    // afresh: the box the cashier lands on is entered anew (and shows empty), not left
    // showing a bare "0".
    for (CurrencyEdit* e : importes()) {
        e->terminarEdicion();
        e->setValue(Currency());
    }
    CEdit0->setEditable(false);
    CEdit1->setEditable(false);
    RadioGroup1->setItemIndex(0);
    RadioGroup2->setItemIndex(-1);
    efectivo();
    Panel2->hide();
    Panel3->hide();
    Panel4->hide();
    Panel6->hide();
    LabelFalta->hide();
    ajustarFranja();
    m_tipoCambio = 0;
    m_totalNota = Currency();
    m_anticipoVigente = Currency();

    if (!m_origen) {
        // The flag keeps calcular() and BitBtn1Click() from accepting a payment on a dialog that
        // was not filled. The close is queued so that it runs after this activation has returned.
        m_falloApertura = true;
        Messages::error(kSinOrigen);
        if (isVisible())
            QMetaObject::invokeMethod(
                this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        return;
    }

    try {
        abrir();
        // Whatever the opening put in the advance box counts as applied. BitBtn1Click() compares
        // against this value, so an untouched box is not reported as a pending change.
        m_anticipoVigente = CEdit0->value();
    } catch (const std::exception& e) {
        // What the driver said stays out of the cashier's way, behind the details; the
        // message tells what matters: this payment cannot be taken.
        m_falloApertura = true;
        BitBtn1->setEnabled(false);
        Messages::failure(kFalloApertura, QString::fromUtf8(e.what()));
    }
}

// The payment as the note or the control row give it: the amounts of a consulted note,
// the rate, the labels.
void TFRM401_3::leerPago()
{
    kadmo::Dataset* tipoCambio = abierto(ingresos()->TipoCambio, "TipoCambio");
    // Reopened at each opening so that a rate changed since the last payment is picked up.
    tipoCambio->reopen();

    const bool enConsulta = consulta();
    m_totalNota = m_origen->importeTotal();

    if (enConsulta) {
        kadmo::Dataset* forma = abierto(ingresos()->FormaPago1, "FormaPago1");
        CEdit1->setValue(m_origen->importeTotal());
        // No card kind is chosen here, yet the amount stays: CEdit2Change() returns at once unless
        // a note is being registered.
        CEdit2->setValue(importe(forma, "CREDITO"));
        CEdit3->setValue(importe(forma, "DOLARES"));
        CEdit5->setValue(importe(forma, "CHEQUE") + importe(forma, "CHEQUEDLL"));
    }

    Label14->setText(m_origen->etiquetaPrestacion());

    if (enConsulta) {
        kadmo::Dataset* notas = abierto(ingresos()->CargaRegistrovtas, "CargaRegistrovtas");
        // A consulted or cancelled note is shown at the rate stored with it, not at the current
        // one, so that its dollars give the same pesos as when it was paid.
        m_tipoCambio = notas->fieldByName(QStringLiteral("TIPOCAMBIO")).asFloat();
        // The pesos as the cashier received them, read back as the cut reads them.
        kadmo::Dataset* forma = abierto(ingresos()->FormaPago1, "FormaPago1");
        const Currency otras = caja::dolaresEnPesos(importe(forma, "DOLARES"), Currency::fromDouble(m_tipoCambio))
                               + importe(forma, "CREDITO") + importe(forma, "CHEQUE")
                               + caja::dolaresEnPesos(importe(forma, "CHEQUEDLL"), Currency::fromDouble(m_tipoCambio));
        CEdit4->setValue(
            caja::pesosRecibidos(importe(forma, "PESOS"), importe(forma, "CAMBIO"), m_origen->importeTotal(), otras));
    } else {
        // Runs the cash choice by hand, since FormActivate() set the index without a click: it
        // zeroes the four payment boxes and leaves the print button off.
        RadioGroup1Click();
        // The recalculation inside RadioGroup1Click() still has 0 as the amount to pay, finds
        // nothing missing and gives the focus to the print button; this brings it to the pesos.
        activar(CEdit4);
        // Rounded once, here, to what the money keeps: the note is converted, registered,
        // printed and reprinted with this very value.
        m_tipoCambio = tipoCambio->fieldByName(QStringLiteral("TIPO_CAM")).asCurrency().toDouble();
    }
    Combobox5->setText(textoTipoCambio(m_tipoCambio));

    Label1->setText(QStringLiteral("Importe Total"));
    Label1->setStyleSheet(QString());
}

// What the opening of the dialog goes by.
struct TFRM401_3::Apertura {
    bool cancelacion = false;
    bool enConsulta = false;
    // The benefit as a percentage, applied to an advance with percentOf(); 0 means the note has no
    // benefit, and abrir() chooses the layout by it.
    int descuento = 0;
    Currency suma;         // the lines' sum
    Currency totalVentana; // the window's "Importe Total"
    bool puedeRegistrar = false;
};

// Chooses the layout by two questions: whether the area takes advances and whether the note has a
// benefit. leerPago() must come first, since the layouts recalculate with the amounts and the rate
// it sets.
void TFRM401_3::abrir()
{
    leerPago();

    // The sales area's advance flag; anything but "S" is an area without advances.
    kadmo::Dataset* areas = abierto(odonto()->serviciosxctros, "serviciosxctros");
    const bool conAnticipo
        = areas->active() && !areas->isEmpty()
          && areas->fieldByName(QStringLiteral("ANTICIPO")).asString().trimmed() == QLatin1String("S");
    Apertura c;
    c.cancelacion = m_origen->esCancelacion();
    c.enConsulta = consulta();
    c.descuento = m_origen->descuento();
    c.suma = m_origen->subtotalLineas();
    c.totalVentana = m_origen->importeTotal();
    c.puedeRegistrar = registrando();

    setAlto(c.cancelacion ? AltoCancelacion : AltoPago);

    // Runs for areas with and without advances. In an area with them abrirConAnticipo() follows
    // and relies on this step: while registering it does not set the amount to pay itself, so the
    // two must stay in this order.
    if (c.descuento == 0)
        abrirSinPrestacion(c);
    if (conAnticipo && c.descuento == 0)
        abrirConAnticipo(c);
    if (!conAnticipo && c.descuento > 0)
        abrirConPrestacion(c);
    if (conAnticipo && c.descuento > 0)
        abrirConAnticipoYPrestacion(c);
}

void TFRM401_3::irAPesos()
{
    CEdit4->selectAll();
    activar(CEdit4);
}

Currency TFRM401_3::pagoInicial() { return importe(abierto(odonto()->Anticipos1, "Anticipos1"), "PAGO_INICIAL"); }

// No benefit and no advance: the total is what is paid.
void TFRM401_3::abrirSinPrestacion(const Apertura& c)
{
    Panel3->hide();
    Panel6->hide();
    CEdit0->setEditable(false);
    setAlto(c.cancelacion ? AltoCancelacion : AltoPago);
    CEdit1->setValue(c.totalVentana);
    CEdit1->setEditable(false);
    CEdit7->setValue(CEdit2->value() + Dolares + CEdit4->value() + CEdit5->value());
    // The amount to pay has to be set before calcular(), which compares the subtotal with it; left
    // at 0, the note would look paid. The subtotal above is provisional, since calcular() works
    // out the dollars and then the subtotal again.
    CEdit8->setValue(CEdit1->value());
    calcular();
}

// An area that takes advances, without a benefit: the advance is asked for.
void TFRM401_3::abrirConAnticipo(const Apertura& c)
{
    Panel3->show();
    Panel6->hide();
    ajustarFranja();
    CEdit0->setEditable(true);
    setAlto(AltoAnticipo);
    CEdit1->setValue(c.totalVentana);
    CEdit1->setEditable(false);
    if (c.enConsulta) {
        const Currency inicial = pagoInicial();
        // A first payment of 0 is taken as no advance, and the sum of the lines is shown as the
        // amount to pay instead.
        const Currency v = inicial != Currency() ? inicial : c.suma;
        CEdit0->setValue(v);
        CEdit8->setValue(v);
    } else {
        // Starts at the full sum of the lines. If the cashier declines the advance, the box keeps
        // it and the whole note is charged; if he accepts, CEdit0KeyEnter() wants a smaller
        // amount.
        CEdit0->setValue(c.suma);
        if (Messages::question(kPregunta))
            activar(CEdit0);
        else
            irAPesos();
    }
    calcular();
}

// A benefit, in an area without advances: the benefit beside the amounts.
void TFRM401_3::abrirConPrestacion(const Apertura& c)
{
    Panel3->show();
    Panel6->show();
    alinear(Alineacion::Derecha);
    setAlto(AltoPrestacion);
    CEdit0->setValue(c.suma);
    CEdit1->setValue(c.totalVentana);
    CEdit11->setValue(m_origen->prestacion());
    CEdit8->setValue(c.totalVentana);
    calcular();
    // Comes after calcular(), which moves the focus to the print button when nothing is missing;
    // the cashier is meant to start at the pesos.
    if (c.puedeRegistrar)
        irAPesos();
}

// A benefit in an area that takes advances.
void TFRM401_3::abrirConAnticipoYPrestacion(const Apertura& c)
{
    Panel3->show();
    Panel6->show();
    alinear(Alineacion::Derecha);
    setAlto(AltoAnticipo);
    CEdit1->setValue(c.totalVentana);
    CEdit1->setEditable(false);
    CEdit11->setValue(m_origen->prestacion());
    if (c.enConsulta) {
        const Currency inicial = pagoInicial();
        Currency v = c.suma;
        if (inicial != Currency()) {
            if (c.cancelacion) {
                v = inicial;
            } else {
                kadmo::Dataset* edocta = abierto(odonto()->edoctasaldoant, "edoctasaldoant");
                // For a consulted note the amount covered is what the account statement no longer
                // owes: an IMPORTE of 1,000.00 with a SALDO of 600.00 gives 400.00. A cancellation
                // shows the first payment itself.
                v = importe(edocta, "IMPORTE") - importe(edocta, "SALDO");
            }
        }
        CEdit0->setValue(v);
        CEdit8->setValue(v);
    } else {
        CEdit8->setValue(CEdit1->value());
    }
    calcular();
    if (c.puedeRegistrar) {
        if (Messages::question(kPregunta)) {
            // Moves the benefit to the left so that the advance box, covered until now, appears
            // beside it. valores() also reads this alignment to report that both are in use.
            alinear(Alineacion::Izquierda);
            CEdit0->setEditable(true);
            CEdit0->setValue(c.totalVentana);
            activar(CEdit0);
        } else {
            irAPesos();
        }
    }
}

// ---- Recalculation

void TFRM401_3::Totales()
{
    if (!m_origen)
        return;
    try {
        calcular();
    } catch (const std::range_error& e) {
        Messages::warning(QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        BitBtn1->setEnabled(false);
        Messages::failure(kFalloCalculo, QString::fromUtf8(e.what()));
    }
}

// Converts the dollars, adds up the payment and sets either the shortfall or the change, the other
// being 0. With 500.00 to pay, 20 dollars at 18.50 are 370.00 and with 200.00 pesos make 570.00:
// nothing is missing, the change is 70.00 and the print button goes on.
void TFRM401_3::calcular()
{
    Dolares = CEdit3->value() * m_tipoCambio;
    auto subtotal = [this] { return CEdit2->value() + Dolares + CEdit4->value() + CEdit5->value(); };
    CEdit7->setValue(subtotal());

    if (consultaPago()) {
        // The first of three sources for the balance, each replacing the one before: lines less
        // total, then the account statement when the note has an advance, then the statement of
        // edoctasaldoant1 for a note of type ABO.
        CEdit6->setValue(m_origen->subtotalLineas() - m_origen->importeTotal());
        // A note that opened an advance keeps its balance in the account statement: its
        // lines may come back at their shares of the advance, whose sum says nothing of it.
        kadmo::Dataset* anticipo = odonto()->Anticipos1;
        kadmo::Dataset* estado = odonto()->edoctasaldoant;
        if (anticipo->active() && !anticipo->isEmpty() && estado->active() && !estado->isEmpty())
            CEdit6->setValue(importe(estado, "SALDO"));
        if (m_origen->ts() == QLatin1String("ABO"))
            CEdit6->setValue(importe(abierto(odonto()->edoctasaldoant1, "edoctasaldoant1"), "SALDO"));
        CEdit10->setValue(importe(abierto(ingresos()->FormaPago1, "FormaPago1"), "CAMBIO"));
        CEdit7->setValue(subtotal());
    } else if (CEdit8->value() >= CEdit7->value()) {
        CEdit9->setValue(CEdit8->value() - CEdit7->value());
        CEdit10->setValue(Currency());
    } else {
        CEdit9->setValue(Currency());
        CEdit10->setValue(CEdit7->value() - CEdit8->value());
    }

    if (CEdit9->value() <= Currency()) {
        // After a failed opening the difference is 0 merely because nothing was read, so the
        // button must stay off. A note that is only consulted matches neither case below and keeps
        // the button as FormActivate() left it, disabled; a cancellation enables it without moving
        // the focus.
        if (!m_falloApertura) {
            if (registrando()) {
                BitBtn1->setEnabled(true);
                activar(BitBtn1);
            } else if (m_origen->esCancelacion()) {
                BitBtn1->setEnabled(true);
            }
        }
    } else {
        BitBtn1->setEnabled(false);
    }
    mostrarFalta();
}

void TFRM401_3::mostrarFalta()
{
    // The print button stays off while the money does not cover the note: the cashier reads
    // how much is still missing instead of guessing why.
    const bool falta = registrando() && CEdit9->value() > Currency() && CEdit7->value() > Currency();
    LabelFalta->setText(falta ? QStringLiteral("Falta por pagar: %1").arg(CEdit9->value().format()) : QString());
    LabelFalta->setVisible(falta);
}

// ---- Card

void TFRM401_3::CEdit2Change()
{
    if (!registrando())
        return;
    // Reacts to the first digit typed while no card kind is chosen: the kinds appear, the amount
    // returns to 0 and the focus goes to them. RadioGroup2Click() then brings the cashier back to
    // the card box. When the caller's banFP() is true, the message and the focus move are left
    // out.
    if (CEdit2->value() > Currency() && RadioGroup2->itemIndex() < 0) {
        Panel4->show();
        CEdit2->setValue(Currency());
        if (!m_origen->banFP()) {
            Messages::information(kTipoTarjeta);
            activar(RadioGroup2);
        }
    }
}

void TFRM401_3::RadioGroup2Click()
{
    if (registrando())
        activar(CEdit2);
}

void TFRM401_3::CEdit2Enter()
{
    if (CEdit2->value() == Currency())
        CEdit2->clear();
    // Off while the card amount is being changed, because it was enabled for the old figures;
    // leaving the box or pressing Enter recalculates and decides again.
    BitBtn1->setEnabled(false);
}

void TFRM401_3::CEdit2KeyEnter()
{
    if (rechazaNegativo(CEdit2, QStringLiteral("Tarjeta")))
        return;
    if (CEdit2->value() <= CEdit8->value() || CEdit2->value() <= Currency()) {
        Totales();
        // With something still missing the cashier goes on to the dollars. When the card covers it
        // all, Totales() has already moved the focus to the print button and it must stay there.
        if (CEdit9->value() > Currency())
            activar(CEdit3);
    } else {
        Messages::information(kTarjetaExcede);
        CEdit2->setValue(Currency());
        activar(CEdit2);
    }
}

void TFRM401_3::CEdit2Exit()
{
    // done() sets m_cerrando before the dialog hides, so the focus loss that comes with closing
    // raises no messages. The other exit handlers make the same test.
    if (m_cerrando || rechazaNegativo(CEdit2, QStringLiteral("Tarjeta")))
        return;
    if (CEdit2->value() == Currency()) {
        // The panel is hidden only if a kind was chosen. When CEdit2Change() has just shown it to
        // ask for the kind, the focus leaves this box with the amount at 0 and no kind; hiding it
        // then would take away the very choice being asked for.
        if (RadioGroup2->itemIndex() >= 0)
            Panel4->hide();
        RadioGroup2->setItemIndex(-1);
    }
    // Tab out of the card is as Enter in it: a card over the note goes back to 0, and the
    // difference the cashier reads next is already the card's, as after dollars or pesos.
    if (registrando() && CEdit2->value() > CEdit8->value()) {
        Messages::information(kTarjetaExcede);
        CEdit2->setValue(Currency());
        Totales();
        activar(CEdit2, true);
        return;
    }
    Totales();
    ValidaTarjeta();
}

// Warns when the card alone equals the total and other money was entered as well. It changes
// nothing and does not block the payment: the extra money simply shows up as change.
void TFRM401_3::ValidaTarjeta()
{
    const Currency cero;
    if (CEdit2->value() == CEdit1->value()
        && (CEdit3->value() > cero || CEdit4->value() > cero || CEdit5->value() > cero))
        Messages::warning(kTarjetaIgual);
}

// ---- Payment kind

void TFRM401_3::RadioGroup1Click()
{
    // Changing the payment kind starts the payment over, so that no amount stays behind in a box
    // that is disabled next and still counts in the subtotal.
    for (CurrencyEdit* e : {CEdit2, CEdit3, CEdit4, CEdit5})
        e->setValue(Currency());
    if (RadioGroup1->itemIndex() == 1) {
        CEdit2->setEnabled(false);
        CEdit3->setEnabled(false);
        CEdit4->setEnabled(false);
        CEdit5->setEnabled(true);
        Panel2->show();
        activar(Edit1);
    } else {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
        efectivo();
        if (registrando())
            activar(CEdit4);
    }
    Totales();
    // The results are blanked after the recalculation until an amount is entered. The difference
    // then reads 0 without the note being covered, so the button is switched off explicitly;
    // BitBtn1Click() compares the amounts again in any case.
    CEdit7->setValue(Currency());
    CEdit9->setValue(Currency());
    CEdit10->setValue(Currency());
    BitBtn1->setEnabled(false);
}

// ---- Advance

void TFRM401_3::CEdit0KeyEnter()
{
    // Only while a note is being registered: a consulted note is only looked at.
    if (!registrando() || CEdit0->bloqueado())
        return;
    const Currency anticipo = CEdit0->value();
    const Currency suma = m_origen->subtotalLineas();

    if (anticipo < Currency()) {
        Messages::warning(kAnticipoNegativo);
        CEdit0->setValue(CEdit1->value());
        return;
    }
    // Compared with the note's total as it was when the dialog opened, so that taking an
    // advance again is judged against the note and not against the previous advance.
    if (anticipo == m_totalNota) {
        Messages::warning(kAnticipoMenor);
        return;
    }
    if (anticipo == Currency()) {
        Messages::warning(kAnticipoCero);
        CEdit0->setValue(CEdit1->value());
        return;
    }
    // An advance has to leave a balance, so the full sum of the lines or more is refused and the
    // caller hides the advance it was showing.
    if (anticipo >= suma) {
        m_origen->ocultarAnticipo();
        Messages::warning(kAnticipoMenor);
        activar(CEdit0);
        return;
    }

    // The shares depend only on the advance and the lines, so they are written first: a
    // table that cannot be written leaves the dialog and the window as they were.
    if (!PorcAnticipo()) {
        activar(CEdit0);
        return;
    }

    const int descuento = m_origen->descuento();
    if (descuento > 0) {
        // The benefit is taken on the advance, not on the whole note. Lines of 1,000.00 with a 20
        // percent benefit and an advance of 400.00 give a benefit of 80.00, 320.00 to pay now and
        // a balance of 600.00.
        const Currency prestacion = anticipo.percentOf(descuento);
        CEdit11->setValue(prestacion);
        CEdit1->setValue(anticipo - prestacion);
        CEdit6->setValue(suma - anticipo);
        CEdit8->setValue(CEdit1->value());
        CEdit9->setValue(CEdit1->value());
        m_origen->setPrestacion(prestacion);
        // The window's total shows what is charged now, as without a benefit: the
        // registration then records the note and prices its lines alike in both cases.
        m_origen->setImporteTotal(CEdit1->value());
    } else {
        CEdit1->setValue(anticipo);
        CEdit6->setValue(suma - anticipo);
        CEdit8->setValue(anticipo);
        CEdit9->setValue(anticipo);
        m_origen->setImporteTotal(CEdit1->value());
    }

    // Marks this amount as applied. It is what BitBtn1Click() compares with and what a negative
    // entry goes back to.
    m_anticipoVigente = anticipo;
    m_origen->mostrarAnticipo(anticipo);
    // Moving the focus runs CEdit0Exit(), which compares the total with the lines' sum, so CEdit1
    // must already hold the new total or the warning about too large an advance would appear.
    activar(CEdit4);
}

void TFRM401_3::CEdit0Exit()
{
    if (m_cerrando || !registrando() || CEdit0->bloqueado())
        return;
    if (CEdit0->value() < Currency()) {
        Messages::warning(kAnticipoNegativo);
        CEdit0->setValue(m_anticipoVigente);
        activar(CEdit0, true);
        return;
    }
    // The total still equals the lines' sum, so no advance has been applied yet; the cashier is
    // sent back to the box. Once CEdit0KeyEnter() has lowered the total, leaving is free.
    if (m_origen->subtotalLineas() == CEdit1->value()) {
        Messages::warning(kAnticipoMenor);
        activar(CEdit0, true);
    }
}

// Turns a failure of repartir() into a message and false, so that CEdit0KeyEnter() can stop before
// changing any total. A row left in edit or insert state is cancelled first; otherwise the next
// attempt would meet a half-edited record.
bool TFRM401_3::PorcAnticipo()
{
    try {
        repartir();
        return true;
    } catch (const std::exception& e) {
        if (DMLocal && DMLocal->FBDetalleVtas) {
            kadmo::Dataset* t = DMLocal->FBDetalleVtas;
            if (t->state() == kadmo::DatasetState::Edit || t->state() == kadmo::DatasetState::Insert)
                t->cancel();
        }
        Messages::failure(kFalloReparto, QString::fromUtf8(e.what()));
        return false;
    }
}

void TFRM401_3::repartir()
{
    if (!DMLocal)
        throw kadmo::DbError(QStringLiteral("El módulo local no está disponible."));
    kadmo::Dataset* lineas = abierto(DMLocal->FBDetalleVtas, "FBDetalleVtas");
    if (!lineas->active())
        lineas->open();
    // The totals are read in full before the first row is written, because each share depends on
    // the sum of them all. TOTAL is not changed here, so a second advance is shared from the same
    // figures and replaces the first.
    QList<Currency> totales;
    for (int i = 1; i <= lineas->recordCount(); ++i)
        totales << Currency::fromDouble(lineas->valueAt(i, QStringLiteral("TOTAL")).toDouble());
    const QList<Currency> partes = caja::repartirAnticipo(totales, CEdit0->value());
    for (int i = 0; i < partes.size(); ++i) {
        // Record numbers start at 1 while the list starts at 0. The shares must go back in the
        // order the totals were read, since nothing but the position links a share to its line.
        lineas->setRecNo(i + 1);
        lineas->edit();
        // Despite the field's name, what is stored is the line's share of the advance as an amount
        // of money, not a percentage.
        lineas->fieldByName(QStringLiteral("PORCENTAJE")).setAsFloat(partes.at(i).toDouble());
        lineas->post();
        if (lineas->updatesPending())
            lineas->applyUpdates();
    }
    // Closed and opened again so that the dataset reads the lines afresh with their new shares.
    lineas->close();
    lineas->open();
}

// ---- Entry conveniences

void TFRM401_3::CEdit3Enter()
{
    if (CEdit3->value() == Currency())
        CEdit3->clear();
}

void TFRM401_3::CEdit4Enter()
{
    if (CEdit4->value() == Currency())
        CEdit4->clear();
}

void TFRM401_3::CEdit5Enter()
{
    if (CEdit5->value() == Currency())
        CEdit5->clear();
}

void TFRM401_3::CEdit3Exit()
{
    if (m_cerrando || rechazaNegativo(CEdit3, QStringLiteral("Dolares")))
        return;
    Totales();
    ValidaTarjeta();
}

void TFRM401_3::CEdit4Exit()
{
    if (m_cerrando || rechazaNegativo(CEdit4, QStringLiteral("Pesos")))
        return;
    Totales();
    ValidaTarjeta();
}

void TFRM401_3::CEdit5Exit()
{
    if (m_cerrando || rechazaNegativo(CEdit5, QStringLiteral("Cheque")))
        return;
    Totales();
    ValidaTarjeta();
}

void TFRM401_3::CEdit3KeyEnter()
{
    if (rechazaNegativo(CEdit3, QStringLiteral("Dolares")))
        return;
    // The focus moves before the recalculation on purpose: if the dollars already cover the note,
    // Totales() takes it on to the print button, and in the other order the pesos would pull it
    // back.
    activar(CEdit4);
    Totales();
}

void TFRM401_3::CEdit4KeyEnter()
{
    if (rechazaNegativo(CEdit4, QStringLiteral("Pesos")))
        return;
    Totales();
}

void TFRM401_3::CEdit5KeyEnter()
{
    if (rechazaNegativo(CEdit5, QStringLiteral("Cheque")))
        return;
    Totales();
}

void TFRM401_3::CEdit6KeyEnter() { Totales(); }

void TFRM401_3::Edit1KeyEnter() { activar(Edit2); }

void TFRM401_3::Edit2KeyEnter() { activar(Edit3); }

// Ends the chain through the cheque fields, from bank to account to number, at the cheque amount,
// where Enter recalculates.
void TFRM401_3::Edit3KeyEnter() { activar(CEdit5); }

bool TFRM401_3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            if (watched == Edit1) {
                Edit1KeyEnter();
                // Returning true uses up the key. Otherwise Enter would travel on to the dialog
                // and could press one of its buttons in the middle of filling in the cheque.
                return true;
            }
            if (watched == Edit2) {
                Edit2KeyEnter();
                return true;
            }
            if (watched == Edit3) {
                Edit3KeyEnter();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The read-only view

void TFRM401_3::DisableControls()
{
    for (CurrencyEdit* e : importes())
        e->setBloqueado(true);
}

void TFRM401_3::EnableControls()
{
    for (CurrencyEdit* e : importes())
        e->setBloqueado(false);
}

// ---- Accepting and backing out

void TFRM401_3::BitBtn1Click()
{
    if (!m_origen) {
        Messages::error(kSinOrigen);
        return;
    }
    if (m_falloApertura) {
        BitBtn1->setEnabled(false);
        Messages::error(kFalloApertura);
        return;
    }
    if (registrando()) {
        if (hayNegativo())
            return;
        if (Panel3->isVisibleTo(this) && CEdit0->value() != m_anticipoVigente) {
            Messages::warning(kAnticipoPendiente);
            activar(CEdit0);
            return;
        }
        // A note whose total is 0 may be accepted with nothing to pay. A note that does have an
        // amount may not: the comparison below would pass with 0 against 0 and accept it without
        // any money.
        if (CEdit8->value() <= Currency() && m_totalNota > Currency()) {
            BitBtn1->setEnabled(false);
            Messages::error(kNadaQuePagar);
            return;
        }
    }
    if (CEdit7->value() >= CEdit8->value()) {
        Ban = true;
        done(QDialog::Accepted);
    } else {
        BitBtn1->setEnabled(false);
    }
}

void TFRM401_3::BitBtn2Click()
{
    // Undoes in the calling window what an advance may have shown there. This has to come before
    // done(), which clears m_origen and would make registrando() false.
    if (registrando()) {
        m_origen->ocultarAnticipo();
        m_origen->NoEditar();
    }
    Ban = false;
    done(QDialog::Rejected);
}

// Escape and the window's close button arrive here through QDialog; sending them to the same
// handler makes them undo the advance just as the button does.
void TFRM401_3::reject() { BitBtn2Click(); }

void TFRM401_3::done(int result)
{
    // Set before anything else so that exit handlers triggered while the dialog hides stay silent.
    // FormActivate() clears it at the next opening.
    m_cerrando = true;
    for (CurrencyEdit* e : importes())
        e->terminarEdicion();
    Panel3->setEnabled(true);
    GroupBox1->setEnabled(true);
    BitBtn1->setEnabled(true);
    // The caller's registration is enabled again whether the payment was accepted or not, and this
    // is the last use of the pointer before it is dropped.
    if (m_origen)
        m_origen->habilitarRegistrar();
    // The window may go away once the dialog is closed; the next showing hands over its own.
    m_origen = nullptr;
    QDialog::done(result);
}
