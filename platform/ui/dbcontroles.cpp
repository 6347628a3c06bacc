/*
 * Ties Qt input widgets to single fields of a dataset, and adds typed dates, a drop-down list and
 * Enter acting as Tab. Each bound widget holds an EnlaceCampo: dataset signals make it call the
 * widget's leerCampo(), and changes made by the user go back through escribir(), which puts the
 * row in edit state first. A reading flag shared by both directions keeps a value being shown from
 * returning as an edit. CajaFecha holds a half-typed date apart from QDateEdit's own value until a
 * key, the wheel or loss of focus takes it. LookupCombo has no such link; it copies the key field
 * of its dataset's current row into its text.
 */
#include "platform/ui/dbcontroles.h"

#include "platform/app/clock.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace kadmo {

// ---------------------------------------------------------------- EnlaceCampo

EnlaceCampo::EnlaceCampo(QWidget* control, std::function<void()> leer) : m_control(control), m_leer(std::move(leer)) {}

// Can be called again to move the control to another dataset. A null dataset connects nothing, and
// the reading at the end then lets the control show that it has no field.
void EnlaceCampo::enlazar(Dataset* dataset, const QString& campo)
{
    // Qt drops these connections by itself when the control dies, but not on rebinding: left in
    // place, the old dataset would go on making the control read.
    for (const auto& c : std::as_const(m_conexiones))
        QObject::disconnect(c);
    m_conexiones.clear();
    // An empty name keeps the one given before, so a control can be told its field first and its
    // dataset later.
    if (!campo.isEmpty())
        m_campo = campo;
    m_dataset = dataset;
    if (dataset) {
        // The lambdas hold `this`, so the link must live as long as m_control, which is the
        // context of every connection here.
        auto leerAhora = [this] { leer(); };
        m_conexiones << QObject::connect(dataset, &Dataset::afterOpen, m_control, leerAhora)
                     << QObject::connect(dataset, &Dataset::afterClose, m_control, leerAhora)
                     << QObject::connect(dataset, &Dataset::afterScroll, m_control, leerAhora)
                     << QObject::connect(dataset, &Dataset::afterPost, m_control, leerAhora)
                     << QObject::connect(dataset, &Dataset::stateChanged, m_control, [this](DatasetState s) {
                            // Entering edit state shows the same values; leaving it without a
                            // post (cancel) shows the stored ones again.
                            if (s == DatasetState::Browse || s == DatasetState::Inactive)
                                leer();
                        });
    }
    // The dataset may be open already and would then send no afterOpen, so the first value is read
    // here.
    leer();
}

// Looks the field up by name on each call and keeps no pointer, so closing and reopening the
// dataset leaves nothing stale. Null means no dataset, a closed one, no name or no such field;
// readers then show a blank and escribir() does nothing.
Field* EnlaceCampo::field() const
{
    if (!m_dataset || !m_dataset->active() || m_campo.isEmpty())
        return nullptr;
    return m_dataset->findField(m_campo);
}

// Stores a value the user entered. Errors of edit() and setValue() alike end here in the log, so
// callers are not told of a refusal. When setValue() is the one that throws, edit() has already
// run and nothing here cancels it.
void EnlaceCampo::escribir(const QVariant& valor)
{
    // Showing a value makes some widgets emit the same signals as a user's change (dateChanged,
    // toggled, textChanged). Without this test, merely scrolling to a row would put it in edit
    // state.
    if (m_leyendo)
        return;
    Field* f = field();
    if (!f)
        return;
    try {
        // A row being inserted takes values as it is; calling edit() is for a row that is only
        // being browsed.
        if (m_dataset->state() != DatasetState::Edit && m_dataset->state() != DatasetState::Insert)
            m_dataset->edit();
        f->setValue(valor);
    } catch (const DbError& e) {
        // Text that is no value of the field (letters in a number) stays out of it; the
        // control shows the field again when the row is read.
        qWarning().noquote() << m_dataset->name() << m_campo << ":" << e.message();
    }
}

void EnlaceCampo::leer()
{
    // Widget signals are direct calls, so whatever m_leer() sets off has come back through
    // escribir() and been dropped before the flag goes down again.
    m_leyendo = true;
    m_leer();
    m_leyendo = false;
}

// ---------------------------------------------------------------- DBEdit

namespace {

// Digits only, up to the largest value the field holds. QIntValidator leaves a number past
// its top in the box as "intermediate", where the field refuses it unseen and the user
// believes it kept; a digit that would pass the top is refused as it is typed or pasted.
class ValidadorEntero : public QValidator {
public:
    // `maximo` is the largest value accepted, itself included.
    ValidadorEntero(qint64 maximo, QObject* parent) : QValidator(parent), m_maximo(maximo) {}
    State validate(QString& texto, int& /*pos*/) const override
    {
        // Intermediate rather than Invalid, or the user could not delete the last digit to empty
        // the box.
        if (texto.isEmpty())
            return Intermediate;
        qint64 n = 0;
        // Rebuilds the number digit by digit. A sign or a space is refused like a letter, while
        // leading zeros pass.
        for (const QChar c : std::as_const(texto)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            const int digito = c.unicode() - '0';
            // Tested before multiplying, so `n` itself cannot overflow even when the top is that
            // of qint64. With a top of 32767 and "3276" read, a 7 gives (32767 - 7) / 10 = 3276
            // and passes; an 8 gives 3275 and is refused.
            if (n > (m_maximo - digito) / 10)
                return Invalid;
            n = n * 10 + digito;
        }
        return Acceptable;
    }

private:
    qint64 m_maximo;
};

} // namespace

// Cleans what the user types or pastes: control characters go, and letters become capitals if
// asked. textEdited is not emitted by setText(), so the correction does not call itself and text
// set by code is left alone. Slots connected after this one still get the uncleaned text as their
// argument and must read text() instead.
void textoDeUnaLinea(QLineEdit* edit, bool mayusculas)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, mayusculas](const QString& t) {
        QString u = mayusculas ? t.toUpper() : t;
        u.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (u != t) {
            // setText() sends the cursor to the end, so its place is kept; it is limited because
            // dropping characters may have left the text shorter than that place.
            const int pos = std::min<int>(edit->cursorPosition(), u.size());
            edit->setText(u);
            edit->setCursorPosition(pos);
        }
    });
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), m_enlace(this, [this] { leerCampo(); })
{
    // Connected first, so the field is given the box's text without control characters.
    textoDeUnaLinea(this);
    // Reads text() and not the signal's argument, which still has the control characters just
    // removed.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_editado = true;
        // A masked box can hold a half-filled pattern, which is no value to store. Only the typing
        // is noted here; DBMaskEdit writes for itself.
        if (!inputMask().isEmpty())
            return;
        // An emptied box passes an invalid QVariant, not an empty string.
        m_enlace.escribir(text().isEmpty() ? QVariant() : QVariant(text()));
    });
}

void DBEdit::enlazar(Dataset* dataset, const QString& campo) { m_enlace.enlazar(dataset, campo); }

// Shows the field and fits the box to it. The limits are set before the text, and setText() emits
// no textEdited, so nothing shown here is written back.
void DBEdit::leerCampo()
{
    Field* f = m_enlace.field();
    // Only a string field with a known size limits the typing; with a mask, the mask fixes the
    // length.
    if (f && f->dataType() == FieldType::String && f->size() > 0 && inputMask().isEmpty())
        setMaxLength(f->size());
    // Whole numbers take digits only.
    const bool entero = f
                        && (f->dataType() == FieldType::SmallInt || f->dataType() == FieldType::Integer
                            || f->dataType() == FieldType::BigInt);
    // Added once, since this runs at every change of row, and a validator already set on the box
    // is kept. The box owns the new one.
    if (entero && !validator())
        setValidator(new ValidadorEntero(f->dataType() == FieldType::SmallInt  ? std::numeric_limits<qint16>::max()
                                         : f->dataType() == FieldType::Integer ? std::numeric_limits<qint32>::max()
                                                                               : std::numeric_limits<qint64>::max(),
                                         this));
    setText(f ? f->asString() : QString());
    // A text longer than the box shows its beginning, not its end.
    setCursorPosition(0);
    m_editado = false;
}

// Gives the field the box's text once more if the two still differ, as when the field refused it
// while it was typed. A box not typed in since the last reading is skipped, so an untouched
// control never changes the row.
void DBEdit::actualizarRegistro()
{
    if (!inputMask().isEmpty() || !m_editado)
        return;
    if (Field* f = m_enlace.field(); f && f->asString() != text())
        m_enlace.escribir(text().isEmpty() ? QVariant() : QVariant(text()));
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // Letters that are capitals already, and keys whose text has no case, go on as the original
    // event.
    if (m_mayusculas && !isReadOnly() && !t.isEmpty() && t != t.toUpper()) {
        // Only the text changes; key code and modifiers stay, so editing keys and shortcuts work
        // as before. Pasted text does not come through the key's text and keeps its case here.
        QKeyEvent alta(event->type(), event->key(), event->modifiers(), t.toUpper(), event->isAutoRepeat(),
                       ushort(event->count()));
        QLineEdit::keyPressEvent(&alta);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- DBMaskEdit

const QString DBMaskEdit::MascaraTelefono = QStringLiteral("\\(999\\)000-0000;_");
const QString DBMaskEdit::TelefonoIncompleto = QStringLiteral("El número de teléfono debe ser completo.");

DBMaskEdit::DBMaskEdit(QWidget* parent) : DBEdit(parent)
{
    // The mask only places the digits. Whether the number is complete is decided by
    // valorTelefono(), not by the mask's own idea of acceptable input.
    setInputMask(MascaraTelefono);
    setToolTip(QStringLiteral("Teléfono debe ser completo"));
    // Runs after the slot of DBEdit, which has set m_editado and left without writing because
    // there is a mask. While the number is partial the field keeps its last value.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Only a whole number (or none) is a value.
        if (const auto v = valor())
            m_enlace.escribir(v->isEmpty() ? QVariant() : QVariant(*v));
    });
}

// Turns the shown mask into the stored text, with three outcomes: nullopt for a partial number, an
// empty string for none, otherwise 13 characters. The seven local digits are required, the area
// code may have from none to three: "(81_)123-4567" gives "( 81)123-4567", while "(81_)___-____"
// is partial.
std::optional<QString> DBMaskEdit::valorTelefono(const QString& mostrado, QChar blanco)
{
    // "(" a1 a2 a3 ")" d d d "-" d d d d
    if (mostrado.size() != 13)
        return std::nullopt;
    QString lada, resto;
    // Gathers the area code's digits wherever they stand among its three places, skipping blanks,
    // so "(_81)" and "(81_)" give the same code.
    for (int i = 1; i <= 3; ++i)
        if (mostrado.at(i) != blanco && mostrado.at(i) != QLatin1Char(' '))
            lada += mostrado.at(i);
    bool algo = !lada.isEmpty();
    bool completo = true;
    for (int i : {5, 6, 7, 9, 10, 11, 12}) {
        const QChar c = mostrado.at(i);
        if (c.isDigit())
            algo = true;
        else
            completo = false;
    }
    // Asked before completeness, or a box left blank would count as a partial number and could not
    // be saved.
    if (!algo)
        return QString();
    if (!completo)
        return std::nullopt;
    return QLatin1Char('(') + lada.rightJustified(3, QLatin1Char(' ')) + QLatin1Char(')') + mostrado.mid(5, 3)
           + QLatin1Char('-') + mostrado.mid(9, 4);
}

std::optional<QString> DBMaskEdit::valor() const
{
    // With another mask put on the box, the telephone rules do not apply and the text is the value
    // as it stands.
    if (inputMask() != MascaraTelefono)
        return text();
    // displayText() keeps the blanks of the mask, which valorTelefono() needs to find digits by
    // position. text() drops them: "(81)123-4567" has 12 characters and would fail its length
    // test.
    return valorTelefono(displayText());
}

// Unlike the version in DBEdit this one throws, so the caller must be ready for a DbError and stop
// its saving. The number is checked before m_editado, so an incomplete one stops it whether or not
// the user typed it.
void DBMaskEdit::actualizarRegistro()
{
    const auto v = valor();
    if (!v)
        throw DbError(TelefonoIncompleto);
    if (!m_editado)
        return;
    Field* f = m_enlace.field();
    if (f && f->asString() != *v)
        m_enlace.escribir(v->isEmpty() ? QVariant() : QVariant(*v));
}

void DBMaskEdit::leerCampo()
{
    Field* f = m_enlace.field();
    QString guardado = f ? f->asString() : QString();
    // The stored "( 81)123-4567" back into the mask's positions: the area code's digits
    // first, as typed.
    if (guardado.size() == 13 && guardado.startsWith(QLatin1Char('('))) {
        // Undoes the right alignment of valorTelefono(): " 81" is trimmed to "81" and padded to
        // "81 ", giving "(81 )123-4567". Text of any other shape goes to the mask as stored.
        const QString lada = guardado.mid(1, 3).trimmed();
        guardado = QLatin1Char('(') + lada.leftJustified(3, QLatin1Char(' ')) + guardado.mid(4);
    }
    setText(guardado);
    setCursorPosition(0);
    m_editado = false;
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), m_enlace(this, [this] { leerCampo(); })
{
    // Tab would otherwise be typed into the memo, and the user could not leave it by the keyboard.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also comes from setPlainText(), so a stored text being shown has to be told
        // from typing before it could be cut or written.
        if (m_enlace.leyendo())
            return;
        QString t = toPlainText();
        if (m_ancho > 0 && t.size() > m_ancho) {
            // Cuts what passes the field's width, as QPlainTextEdit has no length limit of its
            // own. Signals are blocked so the replaced text does not run this slot again, and the
            // cursor is sent to the end because setPlainText() puts it at the start.
            t.truncate(m_ancho);
            const QSignalBlocker b(this);
            setPlainText(t);
            moveCursor(QTextCursor::End);
        }
        m_enlace.escribir(t.isEmpty() ? QVariant() : QVariant(t));
    });
}

void DBMemo::enlazar(Dataset* dataset, const QString& campo) { m_enlace.enlazar(dataset, campo); }

void DBMemo::leerCampo()
{
    Field* f = m_enlace.field();
    // Zero means no limit, for fields that are not strings or when there is no field.
    m_ancho = f && f->dataType() == FieldType::String ? f->size() : 0;
    setPlainText(f ? f->asString() : QString());
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // Capitals are the rule here, with no switch as in DBEdit. Enter's text has no case and passes
    // unchanged.
    if (!isReadOnly() && !t.isEmpty() && t != t.toUpper()) {
        QKeyEvent alta(event->type(), event->key(), event->modifiers(), t.toUpper(), event->isAutoRepeat(),
                       ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&alta);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- CajaFecha

const QString CajaFecha::FechaInvalida
    = QStringLiteral("La fecha «%1» no es válida: escríbala con día, mes y año, por ejemplo 15/03/1990 o 15031990.");
const QString CajaFecha::FechaFueraDeRango
    = QStringLiteral("La fecha %1 está fuera de las fechas permitidas, del %2 al %3.");

namespace {

// Day, month, year: the same order interpretar() expects. Its ten characters are also the most
// that alTexto() lets stand.
const QString kFormatoFecha = QStringLiteral("dd/MM/yyyy");

// Shared by the key filter and interpretar(), so every separator that can be typed can also be
// read.
bool esSeparadorDeFecha(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// Enter and Tab take a typed date before anyone else sees the key: the window's own key
// handlers (which read the date) and the rule that moves Enter on all run after this.
class TomaDeFechas : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it runs before the filters set on single widgets. Returning
    // true swallows the key; a date that was taken returns false and the key goes on its way.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter && tecla != Qt::Key_Tab && tecla != Qt::Key_Backtab)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        CajaFecha* caja = qobject_cast<CajaFecha*>(w);
        // The key may be delivered to the date box or to the line edit inside it, whose parent is
        // the box.
        if (!caja && w)
            caja = qobject_cast<CajaFecha*>(w->parentWidget());
        if (!caja || !caja->tecleando())
            return false;
        // Not a date: the key goes nowhere, the typing stays to be mended.
        return !caja->tomarTecleado();
    }
};

// Every date box calls this, and only the first installs the filter. The application owns it; the
// QPointer turns null when the application is destroyed, so a later one gets a filter of its own.
void instalarTomaDeFechas()
{
    static QPointer<TomaDeFechas> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new TomaDeFechas(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
}

} // namespace

CajaFecha::CajaFecha(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(kFormatoFecha);
    // The date changes when it is taken, not with every key of it.
    setKeyboardTracking(false);
    instalarTomaDeFechas();
    // Lets eventFilter() see the mouse in the inner line edit while a date is being typed.
    lineEdit()->installEventFilter(this);
}

// Reads a typed date, day first, with or without separators; nullopt when it is none. `hoy`
// supplies a missing year and settles two-digit ones. With a day in 2024, "1503" is 15/03/2024,
// "150390" is 15/03/1990 and "5-3-24" is 05/03/2024.
std::optional<QDate> CajaFecha::interpretar(const QString& texto, const QDate& hoy)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QStringList partes;
    bool conSeparadores = false;
    for (QChar c : t) {
        if (esSeparadorDeFecha(c)) {
            conSeparadores = true;
        } else if (!c.isDigit() || c.unicode() > 0x7f) {
            // QChar::isDigit() also accepts digits of other scripts; only the ASCII ones go on to
            // be read.
            return std::nullopt;
        }
    }
    if (conSeparadores) {
        QString parte;
        for (QChar c : t) {
            if (esSeparadorDeFecha(c)) {
                // Empty parts are skipped, so doubled or trailing separators do no harm: "15//3/"
                // gives 15 and 3.
                if (!parte.isEmpty())
                    partes << parte;
                parte.clear();
            } else {
                parte += c;
            }
        }
        if (!parte.isEmpty())
            partes << parte;
        // Day and month alone are enough, but neither may have more than two digits; this turns
        // away a date typed year first.
        if (partes.size() < 2 || partes.size() > 3 || partes.at(0).size() > 2 || partes.at(1).size() > 2)
            return std::nullopt;
    } else if (t.size() == 8 || t.size() == 6) {
        // Without separators the positions decide: two digits of day, two of month and the rest,
        // two or four, of year.
        partes = {t.left(2), t.mid(2, 2), t.mid(4)};
    } else if (t.size() == 4) {
        partes = {t.left(2), t.mid(2, 2)};
    } else {
        return std::nullopt;
    }
    int anio = hoy.year();
    if (partes.size() == 3) {
        const QString a = partes.at(2);
        if (a.size() == 4) {
            anio = a.toInt();
        } else if (a.size() == 2) {
            const int corto = a.toInt();
            const int siglo = hoy.year() / 100 * 100;
            // A two-digit year is never later than the current one. In 2024 `siglo` is 2000, so 24
            // becomes 2024 and 25 becomes 1925. Only years are compared, so a later day of this
            // year stays in this year.
            anio = siglo + corto <= hoy.year() ? siglo + corto : siglo - 100 + corto;
        } else {
            return std::nullopt;
        }
    }
    // QDate refuses days that do not exist, such as 31/02.
    const QDate fecha(anio, partes.at(1).toInt(), partes.at(0).toInt());
    if (!fecha.isValid())
        return std::nullopt;
    return fecha;
}

// Keeps text, cursor and selection so that mostrarTecleado() can put the typing back after the
// date box or a message has disturbed it.
void CajaFecha::guardarTecleado()
{
    QLineEdit* le = lineEdit();
    m_tecleado = le->text();
    m_cursor = le->cursorPosition();
    m_ancla = m_cursor;
    if (le->hasSelectedText()) {
        const int inicio = le->selectionStart();
        // The anchor is the end of the selection opposite the cursor. With all of "15/03" chosen
        // and the cursor at 0, the start is 0 and the anchor becomes 5.
        m_ancla = m_cursor == inicio ? inicio + int(le->selectedText().size()) : inicio;
    }
}

void CajaFecha::mostrarTecleado()
{
    // Unseen by the date box underneath: the text being typed is no date of its sections yet,
    // and told of it, the box would put its own date back over the typing.
    QLineEdit* le = lineEdit();
    const QSignalBlocker sinAviso(le);
    le->setText(m_tecleado);
    const int n = int(m_tecleado.size());
    const int ancla = std::clamp(m_ancla, 0, n);
    const int cursor = std::clamp(m_cursor, 0, n);
    if (ancla != cursor)
        le->setSelection(ancla, cursor - ancla);
    else
        le->setCursorPosition(cursor);
}

void CajaFecha::elegirTodo()
{
    // Unseen by the date box, which would take it for a move to its last part.
    QLineEdit* le = lineEdit();
    const QSignalBlocker sinAviso(le);
    const int n = int(le->text().size());
    // Selected from the end backwards, which leaves the cursor at the start with everything
    // chosen.
    le->setSelection(n, -n);
}

void CajaFecha::empezarTecleo()
{
    // From here until tomarTecleado() or Escape, m_tecleado is what counts and the date of the box
    // stays as it was. The user is also to be warned afresh, so the text last told about is
    // forgotten.
    m_tecleando = true;
    m_avisado.clear();
    QLineEdit* le = lineEdit();
    // A blank box is typed from nothing; a date shown is typed over where the user stands.
    if (!specialValueText().isEmpty() && date() == minimumDate()) {
        const QSignalBlocker sinAviso(le);
        le->clear();
    }
    guardarTecleado();
}

// Gives a key or mouse event straight to the line edit and saves the typing that results. event()
// is called directly, so event filters are not run again, and with signals blocked the date box
// does not react. The result tells whether the line edit had a use for the event.
bool CajaFecha::alTexto(QEvent* event)
{
    QLineEdit* le = lineEdit();
    const QString antes = le->text();
    // Accepted beforehand, so that a refusal by the line edit can be told afterwards.
    event->accept();
    {
        const QSignalBlocker sinAviso(le);
        static_cast<QObject*>(le)->event(event);
    }
    if (le->text().size() > 10) {
        // No date is longer: the key is refused, the typing stays as it was.
        mostrarTecleado();
        return true;
    }
    // A changed text is a new attempt and may be warned about again.
    if (le->text() != antes)
        m_avisado.clear();
    guardarTecleado();
    return event->isAccepted();
}

// Ends the typing by turning it into the box's date. True means there was nothing wrong and the
// caller may go on. A text that is no date is warned about and returns false: by default the
// typing stays to be corrected, with `descartar` it is dropped and the old date shown. An empty
// text blanks a box that may be blank; any other box returns to its date without a warning.
bool CajaFecha::tomarTecleado(bool descartar)
{
    // The message below moves the focus, and its focus events can lead back here; the second entry
    // must not judge the same text again.
    if (!m_tecleando || m_tomando)
        return true;
    m_tomando = true;
    const QString texto = m_tecleado.trimmed();
    // A box may be blank when it has a special value text, which Qt shows in place of the minimum
    // date.
    const bool puedeVaciarse = !specialValueText().isEmpty();
    std::optional<QDate> fecha;
    QString aviso;
    if (texto.isEmpty()) {
        if (puedeVaciarse)
            fecha = minimumDate();
    } else {
        fecha = interpretar(texto, Clock::today());
        if (!fecha) {
            aviso = FechaInvalida.arg(texto);
        } else if (*fecha < minimumDate() || *fecha > maximumDate() || (puedeVaciarse && *fecha == minimumDate())) {
            // The lowest date of a box that may be blank stands for the blank.
            const QDate desde = puedeVaciarse ? minimumDate().addDays(1) : minimumDate();
            aviso = FechaFueraDeRango.arg(fecha->toString(kFormatoFecha), desde.toString(kFormatoFecha),
                                          maximumDate().toString(kFormatoFecha));
            fecha.reset();
        }
    }
    if (fecha || aviso.isEmpty() || descartar) {
        // Typing ends before setDate(), so the box's own validation is back in force and listeners
        // of dateChanged find the typing finished.
        m_tecleando = false;
        m_tecleado.clear();
        // Shown again even when the date is the one the box had.
        setDate(fecha ? *fecha : date());
    }
    if (!aviso.isEmpty()) {
        // The user was told of this very text already: another Enter or leaving says nothing new.
        if (texto != m_avisado) {
            // Noted before the message opens, so the text already counts as told while the message
            // is up.
            m_avisado = texto;
            Messages::warning(aviso, QStringLiteral("Fecha"));
        }
        if (m_tecleando) {
            // The message took the focus, so the text, its cursor and the focus are put back for
            // the user to go on.
            mostrarTecleado();
            setFocus();
        }
    }
    m_tomando = false;
    return aviso.isEmpty();
}

QValidator::State CajaFecha::validate(QString& input, int& pos) const
{
    // What is being typed is judged when it is taken.
    if (m_tecleando)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

// QDateEdit would mend a half-typed text into a date of its own.
void CajaFecha::fixup(QString& input) const
{
    if (!m_tecleando)
        QDateEdit::fixup(input);
}

// Has two modes. While nothing is being typed, keys go to QDateEdit until one that edits opens the
// typing. From then on they go to the line edit through alTexto(), and the date box gets a key
// only after the typed date has been taken.
void CajaFecha::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const bool conControl = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString texto = event->text();
    // Keys with no text, or with more than one character, give a null QChar, which passes neither
    // for a digit nor for a letter.
    const QChar c = texto.size() == 1 ? texto.at(0) : QChar();
    const bool digito = !conControl && c.unicode() >= '0' && c.unicode() <= '9';
    const int tecla = event->key();
    if (!m_tecleando) {
        // A digit, Backspace, Delete or a paste start the typing; anything else is the date
        // box's own (the arrows step the date, the calendar opens).
        const bool edita = digito || tecla == Qt::Key_Backspace || tecla == Qt::Key_Delete
                           || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
        if (isReadOnly() || !edita) {
            QDateEdit::keyPressEvent(event);
            return;
        }
        // The same key goes on into the switch below, so the digit that opened the typing is also
        // its first character.
        empezarTecleo();
    }
    switch (tecla) {
    case Qt::Key_Escape:
        // Back to the date the box had, all of it chosen, to be typed afresh.
        m_tecleando = false;
        // Accepted further on, so a dialog around the box does not close: the first Escape only
        // gives up the typing.
        m_tecleado.clear();
        m_avisado.clear();
        setDate(date());
        elegirTodo();
        event->accept();
        return;
    // Left to alTexto() these would come back unused, and pressing Shift alone would take a
    // half-typed date.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Stepping works on the date typed.
        if (tomarTecleado())
            QDateEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    default:
        break;
    }
    // Keys with Ctrl, Alt or Meta are let through for copying and pasting. A pasted text may hold
    // letters; it is judged when it is taken.
    if (!conControl && !c.isNull() && c.isPrint() && !digito && !esSeparadorDeFecha(c)) {
        // No part of a date.
        event->accept();
        return;
    }
    if (alTexto(event))
        return;
    // A key the text has no use for (the calendar's, a window's own): the date typed first.
    if (tomarTecleado())
        QDateEdit::keyPressEvent(event);
    else
        event->accept();
}

void CajaFecha::focusInEvent(QFocusEvent* event)
{
    // The base class goes first because it may change the text or the selection, which are set
    // right afterwards.
    QDateEdit::focusInEvent(event);
    if (m_tecleando) {
        // Back from a message or another window: the typing is where it was.
        mostrarTecleado();
        return;
    }
    // Remembered over the box's whole life, as a window opening with the focus here gives the same
    // reason as one the user comes back to.
    const bool primera = !m_haTenidoFoco;
    m_haTenidoFoco = true;
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
        // Back to the window, the box is as the user left it; the first time, as by Tab.
        if (!primera)
            break;
        Q_FALLTHROUGH();
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        // Come to by the keyboard, the whole date is chosen: a date typed replaces it.
        elegirTodo();
        break;
    default:
        break;
    }
}

void CajaFecha::focusOutEvent(QFocusEvent* event)
{
    // Leaving by the mouse takes the typing too; what is no date is told and the box keeps its
    // date. A box the message itself takes the focus to, or another window, is no leaving.
    const bool otraVentana = event->reason() == Qt::ActiveWindowFocusReason;
    if (m_tecleando && !m_tomando && !otraVentana)
        tomarTecleado(true);
    // By now the typing has been taken or dropped, unless the focus went to another window or to
    // this box's own message. In those cases it goes on, and is shown again after the base class
    // has handled the event.
    QDateEdit::focusOutEvent(event);
    if (m_tecleando)
        mostrarTecleado();
}

void CajaFecha::wheelEvent(QWheelEvent* event)
{
    // The wheel steps the date, so the one typed is taken first; if it is no date, nothing is
    // stepped.
    if (m_tecleando && !tomarTecleado()) {
        event->accept();
        return;
    }
    QDateEdit::wheelEvent(event);
}

bool CajaFecha::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tecleando && watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The mouse places the cursor and chooses in the typing, unseen by the date box.
            alTexto(event);
            return true;
        case QEvent::ContextMenu:
            // The line edit's menu could cut or paste without m_tecleado being brought up to date,
            // so it does not open during the typing.
            return true;
        default:
            break;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------- DBDateEdit

DBDateEdit::DBDateEdit(QWidget* parent) : CajaFecha(parent), m_enlace(this, [this] { leerCampo(); })
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The minimum date doubles as the blank: setFecha() uses it for "no date", and the special
    // value text is shown in its place.
    setMinimumDate(QDate(1752, 9, 14));
    // One space and not an empty string, because an empty special value text switches the feature
    // off in Qt and CajaFecha would take the box for one that must have a date.
    setSpecialValueText(QStringLiteral(" "));
    // Set before the signal is connected, so starting out blank writes nothing.
    setDate(minimumDate());
    connect(this, &QDateEdit::dateChanged, this,
            [this] { m_enlace.escribir(vacia() ? QVariant() : QVariant(date())); });
    // The calendar is watched because its closing is also a way to finish with the box; see
    // eventFilter().
    if (QCalendarWidget* c = calendarWidget())
        c->installEventFilter(this);
}

void DBDateEdit::enlazar(Dataset* dataset, const QString& campo) { m_enlace.enlazar(dataset, campo); }

void DBDateEdit::setFecha(const QDate& fecha) { setDate(fecha.isValid() ? fecha : minimumDate()); }

void DBDateEdit::leerCampo()
{
    Field* f = m_enlace.field();
    setFecha(f && !f->isNull() ? f->asDate() : QDate());
}

// Emits cerrado() when the user has really left. The base class runs first, so a typed date is
// already taken when listeners read the box.
void DBDateEdit::focusOutEvent(QFocusEvent* event)
{
    CajaFecha::focusOutEvent(event);
    // Into its own calendar is not leaving, nor is another window coming up over this one (a
    // message box, another program, the window itself going away): the user is still in the
    // box, and whoever listens must not check it under a box already shown.
    if (calendarWidget() && calendarWidget()->isVisible())
        return;
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    emit cerrado();
}

bool DBDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // focusOutEvent() stays silent while the calendar is open, so the signal is given when the
    // calendar hides.
    if (watched == calendarWidget() && event->type() == QEvent::Hide)
        emit cerrado();
    return CajaFecha::eventFilter(watched, event);
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), m_enlace(this, [this] { leerCampo(); })
{
    // toggled also comes from setChecked(), so a change by code outside a reading is written too.
    // The field holds "S" or "N".
    connect(this, &QCheckBox::toggled, this,
            [this](bool on) { m_enlace.escribir(on ? QStringLiteral("S") : QStringLiteral("N")); });
}

void DBCheckBox::enlazar(Dataset* dataset, const QString& campo) { m_enlace.enlazar(dataset, campo); }

void DBCheckBox::leerCampo()
{
    Field* f = m_enlace.field();
    // Null or any text other than "S" shows unchecked, and the stored value stays as it is until
    // the box is toggled.
    setChecked(f && f->asString() == QLatin1String("S"));
}

// ---------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget* parent) : QGroupBox(parent), m_enlace(this, [this] { leerCampo(); })
{
    m_grupo = new QButtonGroup(this);
    // idClicked comes from a click, by the mouse or through click(), and not from setChecked(), so
    // showing a value does not emit clicked().
    connect(m_grupo, &QButtonGroup::idClicked, this, [this](int id) { elegido(id); });
    // construir() casts layout() to QGridLayout, so the group must keep a layout of this type.
    new QGridLayout(this);
    layout()->setContentsMargins(6, 2, 6, 2);
}

void DBRadioGroup::enlazar(Dataset* dataset, const QString& campo) { m_enlace.enlazar(dataset, campo); }

void DBRadioGroup::setItems(const QStringList& items)
{
    m_items = items;
    construir();
}

void DBRadioGroup::setColumns(int columnas)
{
    // construir() divides by this number.
    m_columnas = std::max(1, columnas);
    construir();
}

// Throws the buttons away and makes one for each item, with the item's index as its id; flecha(),
// valor() and setItemIndex() rely on the two being equal.
void DBRadioGroup::construir()
{
    for (QAbstractButton* b : m_grupo->buttons()) {
        m_grupo->removeButton(b);
        delete b;
    }
    auto* rejilla = static_cast<QGridLayout*>(layout());
    // Rounded up, and filled column by column: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows,
    // so item 3 goes to row 0 of column 1.
    const int filas = (int(m_items.size()) + m_columnas - 1) / m_columnas;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* b = new QRadioButton(m_items.at(i), this);
        b->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        m_grupo->addButton(b, i);
        b->installEventFilter(this);
        rejilla->addWidget(b, filas ? i % filas : 0, filas ? i / filas : 0);
    }
    leerCampo();
}

bool DBRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* b = qobject_cast<QAbstractButton*>(watched);
        // Arrows with Shift, Ctrl or Alt are not taken; the keypad flag is ignored because some
        // arrow keys carry it.
        if (b && m_grupo->id(b) >= 0 && !(k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            && flecha(b, k->key()))
            return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

// Handles an arrow pressed on option `desde` and returns true if the key is used up. Left and Up
// go to the previous option, Right and Down to the next.
bool DBRadioGroup::flecha(QAbstractButton* desde, int tecla)
{
    int paso = 0;
    if (tecla == Qt::Key_Left || tecla == Qt::Key_Up)
        paso = -1;
    else if (tecla == Qt::Key_Right || tecla == Qt::Key_Down)
        paso = 1;
    if (paso == 0)
        return false;
    // The button's own arrows only move the focus while nothing is chosen, and past the last
    // option they hand the key to the window, which moves on to its buttons: here the arrow
    // always chooses, and the edge of the group is the end of the road.
    QAbstractButton* destino = nullptr;
    const int desdeId = m_grupo->id(desde);
    for (int i = desdeId + paso; i >= 0 && i < count(); i += paso) {
        QAbstractButton* b = m_grupo->button(i);
        // Disabled and hidden options are stepped over. Visibility is asked relative to the group,
        // so it does not depend on the group itself being on screen.
        if (b->isEnabled() && b->isVisibleTo(this)) {
            destino = b;
            break;
        }
    }
    // From an option not chosen yet, the arrow that leads nowhere chooses the option itself.
    if (!destino && !desde->isChecked())
        destino = desde;
    if (!destino)
        return true;
    destino->setFocus(paso < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // An option already chosen only gets the focus; clicking it again would write the field and
    // emit clicked() with no change.
    if (destino->isChecked())
        return true;
    const bool antes = m_porTeclas;
    // Raised only during the click, so code that answers clicked() can tell an arrow from the
    // mouse. The former value is put back in case one such click happens inside another.
    m_porTeclas = true;
    // click() takes the same path as the mouse: idClicked, then elegido(), which writes the field.
    destino->click();
    m_porTeclas = antes;
    return true;
}

QRadioButton* DBRadioGroup::boton(int index) const { return qobject_cast<QRadioButton*>(m_grupo->button(index)); }

int DBRadioGroup::itemIndex() const { return m_grupo->checkedId(); }

void DBRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        if (QAbstractButton* b = m_grupo->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for a moment.
            m_grupo->setExclusive(false);
            b->setChecked(false);
            m_grupo->setExclusive(true);
        }
    } else {
        m_grupo->button(index)->setChecked(true);
    }
    m_enlace.escribir(index < 0 ? QVariant() : QVariant(valor()));
}

// The code stored for the chosen option: its entry in m_values or, where that list is shorter, the
// option's own text. With items "Sí" and "No" and the single value "S", the second option stores
// "No".
QString DBRadioGroup::valor() const
{
    const int i = itemIndex();
    if (i < 0)
        return {};
    return i < m_values.size() ? m_values.at(i) : m_items.at(i);
}

void DBRadioGroup::leerCampo()
{
    // An unbound group keeps its choice; a bound one shows none while its row is closed.
    if (!m_enlace.dataset())
        return;
    Field* f = m_enlace.field();
    const QString codigo = f ? f->asString() : QString();
    int index = -1;
    // An empty code matches no option. If two options share a code, the last one is shown.
    for (int i = 0; i < count() && !codigo.isEmpty(); ++i)
        if ((i < m_values.size() ? m_values.at(i) : m_items.at(i)) == codigo)
            index = i;
    setItemIndex(index);
}

void DBRadioGroup::elegido(int index)
{
    // Written before the signal, so listeners already find the new value in the field.
    m_enlace.escribir(QVariant(valor()));
    emit clicked(index);
}

// ---------------------------------------------------------------- LookupCombo

LookupCombo::LookupCombo(QWidget* parent) : QWidget(parent)
{
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("texto"));
    fila->addWidget(m_edit);
    m_boton = new QToolButton(this);
    m_boton->setObjectName(QStringLiteral("desplegar"));
    m_boton->setArrowType(Qt::DownArrow);
    // Clicking the arrow leaves the focus in the text.
    m_boton->setFocusPolicy(Qt::NoFocus);
    fila->addWidget(m_boton);
    // Focus given to the whole control goes to its line edit.
    setFocusProxy(m_edit);
    connect(m_boton, &QToolButton::clicked, this, [this] { listaVisible() ? ocultarLista() : mostrarLista(); });
    m_edit->installEventFilter(this);

    // A popup window is closed by Qt when the user clicks outside it; ocultarLista() does not run
    // in that case.
    m_lista = new QFrame(this, Qt::Popup);
    m_lista->setObjectName(QStringLiteral("lista"));
    m_lista->setFrameShape(QFrame::Box);
    auto* col = new QVBoxLayout(m_lista);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(1);
    m_filtros = new QWidget(m_lista);
    new QHBoxLayout(m_filtros);
    m_filtros->layout()->setContentsMargins(0, 0, 0, 0);
    m_filtros->layout()->setSpacing(1);
    m_filtros->hide();
    col->addWidget(m_filtros);
    m_grid = new DBGrid(m_lista);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setEnterHandler([this](const QModelIndex&) {
        elegirActual();
        return false;
    });
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { elegirActual(); });
    col->addWidget(m_grid);
}

// Must come before setColumnas(), which does nothing without a model and sets its columns on the
// one present at that moment; a new dataset therefore needs its columns set again.
void LookupCombo::setDataset(Dataset* dataset, const QString& keyField)
{
    m_dataset = dataset;
    m_llave = keyField;
    delete m_modelo;
    m_modelo = new DatasetModel(dataset, this);
    // The list is only for choosing: records cannot be edited through it.
    m_modelo->setReadOnly(true);
    m_grid->setDatasetModel(m_modelo);
}

void LookupCombo::setColumnas(const QStringList& campos, const QStringList& titulos, const QList<int>& anchos)
{
    if (!m_modelo)
        return;
    QList<DatasetModel::Column> cols;
    // value() stands in for missing entries, so the lists of titles and widths may be shorter than
    // that of fields.
    for (int i = 0; i < campos.size(); ++i)
        cols << DatasetModel::Column::of(campos.at(i), titulos.value(i), anchos.value(i, 0));
    m_modelo->setColumns(cols);
    m_grid->setDatasetModel(m_modelo);
    qDeleteAll(m_cajasFiltro);
    m_cajasFiltro.clear();
    // One filter box per column, in the same order: aplicarFiltro() tests box i against column i.
    for (int i = 0; i < campos.size(); ++i) {
        auto* caja = new QLineEdit(m_filtros);
        caja->setObjectName(QStringLiteral("filtro_") + campos.at(i));
        caja->setPlaceholderText(titulos.value(i));
        if (anchos.value(i, 0) > 0)
            caja->setFixedWidth(anchos.at(i));
        connect(caja, &QLineEdit::textChanged, this, [this] { aplicarFiltro(); });
        m_filtros->layout()->addWidget(caja);
        m_cajasFiltro << caja;
    }
}

QString LookupCombo::text() const { return m_edit->text(); }

void LookupCombo::setText(const QString& texto) { m_edit->setText(texto); }

bool LookupCombo::listaVisible() const { return m_lista->isVisible(); }

void LookupCombo::mostrarLista()
{
    int ancho = 2;
    for (int c = 0; m_modelo && c < m_modelo->columnCount(); ++c)
        ancho += m_grid->columnWidth(c);
    // Wide enough for the columns, for the control itself and for 300 pixels, whichever is most.
    // Columns of 100 and 150 with a 20 pixel row header need 2 + 250 + 20 + 24 = 296, so a control
    // 180 wide gets a list of 300.
    ancho = std::max({ancho + m_grid->verticalHeader()->width() + 24, width(), 300});
    QPoint abajo = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        ancho = std::min(ancho, r.width());
        // Moves the list left when it would pass the right edge of the screen. With a right edge
        // at 1919 and a list of 300, a control at 1800 opens its list at 1619.
        abajo.setX(std::max(r.left(), std::min(abajo.x(), r.right() - ancho)));
    }
    m_lista->setGeometry(QRect(abajo, QSize(ancho, 260)));
    m_buscado.clear();
    m_lista->show();
    m_grid->setFocus();
}

void LookupCombo::ocultarLista()
{
    m_lista->hide();
    m_edit->setFocus();
}

// Ends the list with a choice, by Enter or double click: the key field of the dataset's current
// record becomes the text. With no record the text stays, but the list still closes and closeUp()
// is emitted. Escape goes through ocultarLista() alone and emits nothing.
void LookupCombo::elegirActual()
{
    if (m_dataset && m_dataset->active() && !m_dataset->isEmpty())
        if (Field* f = m_dataset->findField(m_llave))
            m_edit->setText(f->asString());
    if (listaVisible())
        ocultarLista();
    emit closeUp();
}

// Goes to the first row not hidden whose cell in `columna` starts with the text, whatever its
// case. The search begins at the top each time; when nothing matches, the current row stays.
bool LookupCombo::buscar(const QString& texto, int columna)
{
    if (!m_dataset || !m_dataset->active() || !m_modelo)
        return false;
    for (int r = 0; r < m_modelo->rowCount(); ++r) {
        if (m_grid->isRowHidden(r))
            continue;
        const QString celda = m_modelo->data(m_modelo->index(r, columna)).toString();
        if (celda.startsWith(texto, Qt::CaseInsensitive)) {
            // The record is made current in the dataset as well, because elegirActual() takes its
            // text from there.
            m_modelo->moveToRow(r);
            m_grid->setCurrentIndex(m_modelo->index(r, columna));
            return true;
        }
    }
    return false;
}

void LookupCombo::setFiltroColumnas(bool on)
{
    m_filtro = on;
    m_filtros->setVisible(on);
    // Otherwise rows would stay hidden by filter texts that can no longer be seen.
    if (!on)
        limpiarFiltro();
}

void LookupCombo::setTextoFiltro(int columna, const QString& texto)
{
    if (QLineEdit* caja = m_cajasFiltro.value(columna))
        caja->setText(texto);
}

void LookupCombo::limpiarFiltro()
{
    for (QLineEdit* caja : std::as_const(m_cajasFiltro)) {
        // Each cleared box would otherwise filter the whole list again; it is done once after the
        // loop.
        const QSignalBlocker b(caja);
        caja->clear();
    }
    aplicarFiltro();
}

int LookupCombo::filasVisibles() const
{
    int n = 0;
    for (int r = 0; m_modelo && r < m_modelo->rowCount(); ++r)
        n += m_grid->isRowHidden(r) ? 0 : 1;
    return n;
}

// A row stays if every box that is not blank finds its text somewhere in the matching column,
// whatever the case. Rows are only hidden in the grid; the dataset keeps its records and its
// position.
void LookupCombo::aplicarFiltro()
{
    if (!m_modelo)
        return;
    for (int r = 0; r < m_modelo->rowCount(); ++r) {
        bool pasa = true;
        for (int c = 0; c < m_cajasFiltro.size() && pasa; ++c) {
            const QString t = m_cajasFiltro.at(c)->text().trimmed();
            if (!t.isEmpty())
                pasa = m_modelo->data(m_modelo->index(r, c)).toString().contains(t, Qt::CaseInsensitive);
        }
        m_grid->setRowHidden(r, !pasa);
    }
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == m_edit) {
        // F4 and Alt+Down open the list, as in a standard combo box; other keys go on to the text.
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            mostrarLista();
            return true;
        }
        return false;
    }
    if (watched == m_grid) {
        if (k->key() == Qt::Key_Escape) {
            ocultarLista();
            return true;
        }
        // Only shortens the text searched for; the row found stays current.
        if (k->key() == Qt::Key_Backspace && !m_buscado.isEmpty()) {
            m_buscado.chop(1);
            return true;
        }
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // With no current cell the column is -1, and the first one is searched.
            const int columna = std::max(0, m_grid->currentIndex().column());
            // A letter is kept only if some row matches with it. With "Monterrey" and "Morelia",
            // typing "mor" reaches Morelia, and an "x" after it is ignored, leaving "mor" to go on
            // from.
            if (buscar(m_buscado + t, columna))
                m_buscado += t;
            // Used up even without a match, so the grid's own search by keyboard does not start.
            return true;
        }
        // Moving by the arrows starts a new search.
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)
            m_buscado.clear();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- EnterComoTab

EnterComoTab::EnterComoTab(QWidget* ventana, Manejador manejador)
    : QObject(ventana), m_ventana(ventana), m_manejador(std::move(manejador))
{}

// Watches the controls the window has at this moment, so call it once they are built; a control
// made later needs vigilar(). The window owns the filter.
EnterComoTab* EnterComoTab::instalar(QWidget* ventana, Manejador manejador)
{
    auto* f = new EnterComoTab(ventana, std::move(manejador));
    for (QWidget* w : ventana->findChildren<QWidget*>())
        f->vigilar(w);
    return f;
}

// Other kinds of control, such as push buttons, keep their own Enter.
void EnterComoTab::vigilar(QWidget* control)
{
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control)
        || qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)
        || qobject_cast<QPlainTextEdit*>(control))
        control->installEventFilter(this);
}

bool EnterComoTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    // Enter with Shift, Ctrl or Alt is left to the control; the keypad's Enter counts as plain.
    if (k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    // The line edit inside a date edit or a look-up box speaks for its owner.
    QWidget* control = w;
    if (auto* caja = qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
        control = caja;
    // The handler is asked before the rules below, so it can also take Enter from a memo.
    // Returning true means it has dealt with the key.
    if (m_manejador && m_manejador(control))
        return true;
    // A memo keeps its new lines.
    if (qobject_cast<QPlainTextEdit*>(w))
        return false;
    // The handler may have hidden the control or closed its window; the focus is not moved from
    // there.
    if (!w->isVisible())
        return false;
    // With the calendar open, Enter belongs to the calendar.
    if (auto* de = qobject_cast<QDateEdit*>(control); de && de->calendarWidget() && de->calendarWidget()->isVisible())
        return false;
    // As Tab would: the next control of the window's focus chain.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent() delivers at once, so an event on the stack will do. It goes through the event
    // filters like a real key, so TomaDeFechas sees this Tab too.
    QCoreApplication::sendEvent(w, &tab);
    return true;
}

// Binds every control below `raiz`, at any depth, to one dataset; DBMaskEdit is found as a DBEdit.
// No field names are passed, so the controls must know theirs already. Controls meant for another
// dataset are bound here as well, so theirs has to be set afterwards.
void enlazarControles(QWidget* raiz, Dataset* dataset)
{
    for (auto* c : raiz->findChildren<DBEdit*>())
        c->enlazar(dataset);
    for (auto* c : raiz->findChildren<DBDateEdit*>())
        c->enlazar(dataset);
    for (auto* c : raiz->findChildren<DBCheckBox*>())
        c->enlazar(dataset);
    for (auto* c : raiz->findChildren<DBRadioGroup*>())
        c->enlazar(dataset);
    for (auto* c : raiz->findChildren<DBMemo*>())
        c->enlazar(dataset);
}

// Refreshes the same kinds of control that enlazarControles() binds; those listed in `salvo` are
// left as they stand.
void refrescarControles(QWidget* raiz, const QList<QWidget*>& salvo)
{
    auto refrescar = [&salvo](auto* c) {
        if (!salvo.contains(c))
            c->refrescar();
    };
    for (auto* c : raiz->findChildren<DBEdit*>())
        refrescar(c);
    for (auto* c : raiz->findChildren<DBDateEdit*>())
        refrescar(c);
    for (auto* c : raiz->findChildren<DBCheckBox*>())
        refrescar(c);
    for (auto* c : raiz->findChildren<DBRadioGroup*>())
        refrescar(c);
    for (auto* c : raiz->findChildren<DBMemo*>())
        refrescar(c);
}

} // namespace kadmo
