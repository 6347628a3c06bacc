/*
 * Shows the emergency data of one admission row in plain controls and copies them back into the
 * row, which stays in edit because nothing here posts it. Showing the dialog loads the controls
 * from the row; pressing Enter walks through the boxes, and Enter in the authorization box writes
 * the row and decides whether the continue button is enabled. Continuing writes and checks again,
 * runs the callback and then closes. The completeness check reads the row and not the controls, so
 * a write has to come before it. Times pass through the urgencia helpers, which turn several
 * spellings into a 24-hour text.
 */
#include "client/admisiones/tfrm301_3.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

// The destructor sets this back to null when the instance it points to goes away, so test it
// before use.
TFRM301_3* FRM301_3 = nullptr;

using kadmo::Messages;

const QString TFRM301_3::Titulo = QStringLiteral("Urgencias");
const QString TFRM301_3::Leyenda = QStringLiteral("Solo en caso de Tratamiento de URGENCIA, llenar lo siguiente");

// ---------------------------------------------------------------- the time of the row

namespace urgencia {

// Builds the text kept in the row, zero-padded to five characters: 9:05 gives "09:05". Seconds are
// dropped and an invalid time gives an empty text.
QString horaGuardada(const QTime& hora)
{
    if (!hora.isValid())
        return QString();
    return QStringLiteral("%1:%2")
        .arg(hora.hour(), 2, 10, QLatin1Char('0'))
        .arg(hora.minute(), 2, 10, QLatin1Char('0'));
}

// Normalises a 12- or 24-hour text to the form of horaGuardada, or returns nullopt when it is not
// a time. "1:05 p. m." is reduced to "1:05pm" and comes out as "13:05".
std::optional<QString> hora24(const QString& texto)
{
    // "12:30 a.m.", "1:05 p. m.", "01:05 PM", "13:05": blanks and dots are only spelling.
    QString t = texto.toLower();
    t.remove(QLatin1Char(' '));
    // The no-break space, and below it the narrow no-break space, are separate characters that
    // removing the plain blank leaves in place; either one would make the pattern fail.
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.remove(QLatin1Char('.'));
    // Hours may have one digit but minutes need two, and the colon is required: "13.05" has become
    // "1305" by now and is refused.
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(am|pm)?$"));
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    // Seconds are checked although they are not kept: "13:05:59" gives "13:05", while "13:05:75"
    // is refused.
    if (min > 59 || (m.hasCaptured(3) && m.captured(3).toInt() > 59))
        return std::nullopt;
    const QString meridiano = m.captured(4);
    if (meridiano.isEmpty()) {
        if (h > 23)
            return std::nullopt;
    } else {
        // With am or pm the hour must be 1 to 12, so "0:30 pm" and "13:05 pm" are both refused.
        if (h < 1 || h > 12)
            return std::nullopt;
        // Twelve is the special case on both sides: 12:30 am becomes 00:30 and 12:30 pm stays
        // 12:30, while 1:05 pm becomes 13:05.
        if (meridiano == QLatin1String("am"))
            h = h == 12 ? 0 : h;
        else
            h = h == 12 ? 12 : h + 12;
    }
    return horaGuardada(QTime(h, min));
}

// Reads a stored time in any spelling hora24 accepts. An empty or unreadable text gives an invalid
// QTime, which the caller has to test for.
QTime horaDe(const QString& guardada)
{
    const std::optional<QString> h = hora24(guardada.trimmed());
    if (!h)
        return QTime();
    return QTime::fromString(*h, QStringLiteral("HH:mm"));
}

} // namespace urgencia

// ---------------------------------------------------------------- the dialog

namespace {

// Typing goes in upper case, as every text of the questionnaire.
void mayusculas(QLineEdit* edit)
{
    // textEdited fires for the user's typing and not for setText, so replacing the text here does
    // not call this handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
        const QString mayus = texto.toUpper();
        if (mayus == texto)
            return;
        // setText moves the cursor to the end; without restoring it, typing in the middle of a
        // word would jump after the first letter.
        const int cursor = edit->cursorPosition();
        edit->setText(mayus);
        edit->setCursorPosition(cursor);
    });
}

// Qt reports the main Enter key and the one on the numeric keypad as different keys.
bool esEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

kadmo::Field* campo(kadmo::Dataset* ds, const char* nombre) { return ds->findField(QLatin1String(nombre)); }

// A missing field reads as an empty text, and surrounding blanks are dropped, so a value of blanks
// counts as empty for the callers.
QString texto(kadmo::Dataset* ds, const char* nombre)
{
    kadmo::Field* f = campo(ds, nombre);
    return f ? f->asString().trimmed() : QString();
}

bool editando(const kadmo::Dataset* ds)
{
    return ds && (ds->state() == kadmo::DatasetState::Edit || ds->state() == kadmo::DatasetState::Insert);
}

// The mandatory check of an edit; true when it holds a value.
bool obligatorio(QLineEdit* edit, const QString& etiqueta)
{
    if (!edit->text().isEmpty())
        return true;
    // Without the connection module the notice is given here, and the focus goes back to the empty
    // box.
    if (DMConexion) {
        DMConexion->Obligatorio1(edit, etiqueta);
    } else {
        Messages::information(QStringLiteral("Campo ") + etiqueta + QStringLiteral(" Obligatorio."));
        edit->setFocus();
    }
    return false;
}

} // namespace

TFRM301_3::TFRM301_3(QWidget* parent, kadmo::Dataset* dataset) : QDialog(parent), m_dataset(dataset)
{
    setObjectName(QStringLiteral("FRM301_3"));
    setWindowTitle(Titulo);
    auto* raiz = new QVBoxLayout(this);

    Label1 = new QLabel(Leyenda, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont negrita = Label1->font();
    negrita.setBold(true);
    Label1->setFont(negrita);
    raiz->addWidget(Label1);

    auto* rejilla = new QGridLayout;
    int fila = 0;
    // Places a label and its control side by side in the current grid row. Column 0 is the left
    // pair and column 2 the right one; fila is captured by reference, so each ++fila moves the
    // following calls one row down.
    auto etiqueta = [&](const QString& t, QWidget* w, int col = 0) {
        auto* l = new QLabel(t, this);
        l->setBuddy(w);
        rejilla->addWidget(l, fila, col);
        rejilla->addWidget(w, fila, col + 1);
    };

    DBEdit36 = new QLineEdit(this);
    DBEdit36->setObjectName(QStringLiteral("DBEdit36"));
    DBEdit36->setMaxLength(15);
    mayusculas(DBEdit36);
    etiqueta(QStringLiteral("T/A "), DBEdit36);
    DBEdit37 = new QLineEdit(this);
    DBEdit37->setObjectName(QStringLiteral("DBEdit37"));
    // A small integer of the database: four digits always fit.
    DBEdit37->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), DBEdit37));
    etiqueta(QStringLiteral("Nivel de Glucosa"), DBEdit37, 2);
    ++fila;

    DBDateEdit1 = new kadmo::CajaFecha(this);
    DBDateEdit1->setObjectName(QStringLiteral("DBDateEdit1"));
    DBDateEdit1->setCalendarPopup(true);
    DBDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DBDateEdit1->setDate(QDate::currentDate());
    etiqueta(QStringLiteral("Fecha"), DBDateEdit1);
    DBTimeEdit1 = new QTimeEdit(this);
    DBTimeEdit1->setObjectName(QStringLiteral("DBTimeEdit1"));
    DBTimeEdit1->setDisplayFormat(QStringLiteral("h:mm AP"));
    DBTimeEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    etiqueta(QStringLiteral("Hora"), DBTimeEdit1, 2);
    ++fila;
    raiz->addLayout(rejilla);

    auto* tipo = new QGroupBox(QStringLiteral("Tipo de Urgencia"), this);
    tipo->setObjectName(QStringLiteral("DBRadioGroup1"));
    auto* tipoLayout = new QHBoxLayout(tipo);
    Quirurgico = new QRadioButton(QStringLiteral("Quirúrgico"), tipo);
    Endodontico = new QRadioButton(QStringLiteral("Endodóntico"), tipo);
    m_tipo = new QButtonGroup(this);
    // The ids are the values stored in TIPOURGENCIA as text, "0" and "1"; cargar() compares
    // against the same texts, so both places must change together.
    m_tipo->addButton(Quirurgico, 0);
    m_tipo->addButton(Endodontico, 1);
    tipoLayout->addWidget(Quirurgico);
    tipoLayout->addWidget(Endodontico);
    tipoLayout->addStretch();
    raiz->addWidget(tipo);

    auto* lTratamiento = new QLabel(QStringLiteral("Tratamiento"), this);
    raiz->addWidget(lTratamiento);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    // Tab moves on to the next control instead of putting a tab character in the treatment.
    DBMemo1->setTabChangesFocus(true);
    lTratamiento->setBuddy(DBMemo1);
    raiz->addWidget(DBMemo1, 1);

    auto* autorizacion = new QHBoxLayout;
    DBEdit4 = new QLineEdit(this);
    DBEdit4->setObjectName(QStringLiteral("DBEdit4"));
    DBEdit4->setMaxLength(80);
    mayusculas(DBEdit4);
    auto* lAutorizacion = new QLabel(QStringLiteral("Autorización"), this);
    lAutorizacion->setBuddy(DBEdit4);
    autorizacion->addWidget(lAutorizacion);
    autorizacion->addWidget(DBEdit4, 1);
    raiz->addLayout(autorizacion);

    auto* pie = new QHBoxLayout;
    pie->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("Continuar >>"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setEnabled(false);
    // Keeps QDialog from treating this as the button that Enter presses from another control.
    BitBtn1->setAutoDefault(false);
    pie->addWidget(BitBtn1);
    raiz->addLayout(pie);

    connect(BitBtn1, &QPushButton::clicked, this, &TFRM301_3::BitBtn1Click);
    // Enter is handled in eventFilter(), so a new input control has to be added to this list to
    // take part in the Enter navigation.
    for (QWidget* w :
         {static_cast<QWidget*>(DBEdit36), static_cast<QWidget*>(DBEdit37), static_cast<QWidget*>(DBDateEdit1),
          static_cast<QWidget*>(DBTimeEdit1), static_cast<QWidget*>(Quirurgico), static_cast<QWidget*>(Endodontico),
          static_cast<QWidget*>(DBMemo1), static_cast<QWidget*>(DBEdit4)})
        w->installEventFilter(this);
    resize(520, 400);
}

TFRM301_3::~TFRM301_3()
{
    if (FRM301_3 == this)
        FRM301_3 = nullptr;
}

// The dataset given to the constructor takes precedence over the shared one of DMOdonto; the
// result is null when there is neither, and callers check for that.
kadmo::Dataset* TFRM301_3::dataset() const
{
    if (m_dataset)
        return m_dataset;
    return DMOdonto ? DMOdonto->AdmisionUrgente1 : nullptr;
}

void TFRM301_3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Runs on show and reloads the controls from the row, so what they held before is replaced.
void TFRM301_3::FormActivate()
{
    Ban = false;
    cargar();
    DBEdit36->setFocus();
}

// Copies the row into the controls. With no open dataset, or an empty one that is not inserting,
// the controls keep what they had.
void TFRM301_3::cargar()
{
    kadmo::Dataset* ds = dataset();
    // A row being inserted may not count as a record yet, so an empty dataset is still loaded
    // while in insert.
    if (!ds || !ds->active() || (ds->isEmpty() && ds->state() != kadmo::DatasetState::Insert))
        return;
    DBEdit36->setText(texto(ds, "SIGNOSVITALES"));
    kadmo::Field* glucosa = campo(ds, "NIVELGLUCOSA");
    DBEdit37->setText(glucosa && !glucosa->isNull() ? QString::number(glucosa->asInteger()) : QString());
    kadmo::Field* fecha = campo(ds, "FECHA");
    // A row without a date shows today's, and escribir() then stores that date even if the user
    // did not touch it.
    DBDateEdit1->setDate(fecha && !fecha->isNull() ? fecha->asDate() : QDate::currentDate());
    const QTime hora = urgencia::horaDe(texto(ds, "HORA"));
    DBTimeEdit1->setTime(hora.isValid() ? hora : QTime(0, 0));
    const QString tipo = texto(ds, "TIPOURGENCIA");
    // An exclusive group does not let its checked button be cleared, so a row without a type would
    // keep the previous choice. Exclusivity is lifted while both buttons are set and then
    // restored.
    m_tipo->setExclusive(false);
    Quirurgico->setChecked(tipo == QLatin1String("0"));
    Endodontico->setChecked(tipo == QLatin1String("1"));
    m_tipo->setExclusive(true);
    DBMemo1->setPlainText(texto(ds, "TRATAMIENTO"));
    DBEdit4->setText(texto(ds, "AUTORIZACION"));
}

// Copies the controls into the row, putting it in edit first if needed. Returns false when there
// is no open dataset, no row to edit, or a database error, which is reported to the user here. The
// row is not posted.
bool TFRM301_3::escribir()
{
    kadmo::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return false;
    try {
        if (!editando(ds)) {
            if (ds->isEmpty())
                return false;
            ds->edit();
        }
        // A field the dataset does not have is skipped, so the others are still written.
        auto poner = [&](const char* nombre, const QVariant& v) {
            if (kadmo::Field* f = campo(ds, nombre))
                f->setValue(v);
        };
        poner("SIGNOSVITALES", DBEdit36->text());
        const QString glucosa = DBEdit37->text().trimmed();
        // An empty box is stored as null and not as 0, which is how completo() tells a missing
        // level from a level of zero.
        poner("NIVELGLUCOSA", glucosa.isEmpty() ? QVariant() : QVariant(glucosa.toInt()));
        poner("FECHA", DBDateEdit1->date());
        poner("HORA", urgencia::horaGuardada(DBTimeEdit1->time()));
        // checkedId() is -1 when neither type is chosen, and that is stored as null.
        const int tipo = m_tipo->checkedId();
        poner("TIPOURGENCIA", tipo < 0 ? QVariant() : QVariant(QString::number(tipo)));
        poner("TRATAMIENTO", DBMemo1->toPlainText().trimmed());
        poner("AUTORIZACION", DBEdit4->text());
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron tomar los datos de la urgencia."), e.message());
        return false;
    }
    return true;
}

// Tells whether the row holds the four mandatory values. It reads the dataset, so call escribir()
// first for typed text to count. A glucose of 0 passes, texts of blanks do not, and the type of
// emergency is not required.
bool TFRM301_3::completo() const
{
    kadmo::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return false;
    kadmo::Field* glucosa = campo(ds, "NIVELGLUCOSA");
    return glucosa && !glucosa->isNull() && !texto(ds, "SIGNOSVITALES").isEmpty() && !texto(ds, "TRATAMIENTO").isEmpty()
           && !texto(ds, "AUTORIZACION").isEmpty();
}

// Enter moves on only when the box holds something; otherwise the user is told and the focus does
// not advance.
void TFRM301_3::DBEdit36KeyDown()
{
    if (obligatorio(DBEdit36, QStringLiteral("T/A es")))
        DBEdit37->setFocus();
}

void TFRM301_3::DBEdit37KeyDown()
{
    if (obligatorio(DBEdit37, QStringLiteral("Nivel de Glucosa es")))
        DBDateEdit1->setFocus();
}

// Enter here is what enables the continue button. The row is written and checked even when this
// box is empty, so clearing the authorization and pressing Enter disables the button again.
void TFRM301_3::DBEdit4KeyDown()
{
    obligatorio(DBEdit4, QStringLiteral("Autorización es"));
    escribir();
    const bool listo = completo();
    BitBtn1->setEnabled(listo);
    if (listo)
        BitBtn1->setFocus();
}

void TFRM301_3::BitBtn1Click()
{
    escribir();
    // The values may have changed since the button was enabled.
    if (!completo()) {
        BitBtn1->setEnabled(false);
        Messages::information(QStringLiteral("Para continuar capture T/A, Nivel de Glucosa, Tratamiento y "
                                             "Autorización."));
        return;
    }
    Ban = true;
    // True only for a login whose access is "MA" and with the "canalizado" setting on; the
    // callback receives it. Without the main window it is false and the setting is not read.
    const bool listaAlumnos = FRM000 && QString(FRM000->Login.Acceso) == QLatin1String("MA")
                              && liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado"));
    // The callback runs before accept(), while the dialog is still open and the row already holds
    // the typed values.
    if (alContinuar)
        alContinuar(listaAlumnos);
    accept();
}

// Both accepting and rejecting end here. The values are written only if the row is already in edit
// or insert, so closing does not by itself put a browsed row into edit.
void TFRM301_3::done(int result)
{
    // What was typed stays in the row, as data-aware edits leave it, also when the dialog is
    // closed without "Continuar >>": registering stores it.
    if (editando(dataset()))
        escribir();
    QDialog::done(result);
}

// Turns Enter into "next field" for the controls registered in the constructor. The three boxes
// with their own handler decide where the focus goes; the rest pass it to the next control.
bool TFRM301_3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (esEnter(k)) {
            if (watched == DBMemo1 && (k->modifiers() & Qt::ShiftModifier))
                return false; // a new line inside the treatment
            if (watched == DBEdit36)
                DBEdit36KeyDown();
            else if (watched == DBEdit37)
                DBEdit37KeyDown();
            else if (watched == DBEdit4)
                DBEdit4KeyDown();
            else
                focusNextChild();
            // Consuming the key keeps the memo from adding a line and the dialog from acting on
            // Enter as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
