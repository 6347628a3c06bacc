/*
 * Runs the quick registration dialog: names, birth date and sex are typed, checked and handed to
 * registro::registrar, and the folio that comes back is shown and can be passed to the
 * questionnaire. The instance in FRM403 is cleared and shown again rather than rebuilt. Because it
 * is not modal, event() decides on activation whether to clear the fields: m_propios and
 * m_volverDePropio mark a return from the window's own boxes, and capturaPendiente compares the
 * fields with m_registrado, the last patient registered. fechaValida must run before registering,
 * as it sets the age and TipoPaciente that are sent.
 */
#include "client/admisiones/tfrm403.h"

#include "client/admisiones/registrorapido.h"
#include "client/data/tdmodonto.h"
#include "client/shell/cierreconcaptura.h"
#include "client/shell/globales.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/data/dberror.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

TFRM403* FRM403 = nullptr;

using kadmo::Messages;
namespace registro = admisiones::registro;

const QString TFRM403::FechaNoMenor = QStringLiteral("Fecha de Nacimiento debe ser menor a la fecha de hoy");
const QString TFRM403::FueraDeRango
    = QStringLiteral("La fecha de nacimiento esta fuera del rango permitido, por favor vuelva a captarla");
const QString TFRM403::PreguntaLlenar = QStringLiteral("¿Desea llenar la admisión?");
const QString TFRM403::ErrorRegistro = QStringLiteral("No se pudo registrar la admisión");
// What a close would lose: a patient typed and not registered.
static const QString kSinRegistrar = QStringLiteral("El paciente que capturó no se ha registrado.");
// Has to stay below kSinRegistrar: statics of one source file are built from top to bottom, and an
// earlier place would read a string not yet built.
const QString TFRM403::PreguntaCerrar = ventanas::preguntaCerrar(kSinRegistrar);

namespace {

// Names are kept in capitals as they are typed.
void mayusculas(QLineEdit* e, int ancho)
{
    e->setMaxLength(ancho);
    kadmo::textoDeUnaLinea(e, true);
}

QIcon imagen(const kadmo::ImageList& lista, int n)
{
    const QPixmap p = lista.value(n);
    return p.isNull() ? QIcon() : QIcon(p);
}

} // namespace

TFRM403::TFRM403(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM403"));
    setWindowTitle(QStringLiteral("Registrar Admisiones"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The user can go to other windows while typing, which is why event() has to tell a real
    // return from one after a box of its own.
    setModal(false);

    auto* raiz = new QVBoxLayout(this);

    auto* cabecera = new QFrame(this);
    cabecera->setFrameShape(QFrame::StyledPanel);
    auto* cab = new QHBoxLayout(cabecera);
    auto* icono = new QLabel(cabecera);
    if (FRM000 && FRM000->ImageList4.size() > 4)
        icono->setPixmap(FRM000->ImageList4.at(4));
    cab->addWidget(icono);
    auto* titulos = new QVBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Registrar Paciente"), cabecera);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titulo->setFont(f);
    titulos->addWidget(titulo);
    titulos->addWidget(new QLabel(QStringLiteral("Llene todos los campos."), cabecera));
    cab->addLayout(titulos, 1);
    raiz->addWidget(cabecera);

    auto* nombres = new QGridLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The widths of datosgenerales: a longer name would make the registration fail.
    mayusculas(Edit1, 40);
    mayusculas(Edit2, 40);
    mayusculas(Edit3, 70);
    nombres->addWidget(new QLabel(QStringLiteral("Paterno"), this), 0, 0);
    nombres->addWidget(new QLabel(QStringLiteral("Materno"), this), 0, 1);
    nombres->addWidget(new QLabel(QStringLiteral("Nombre"), this), 0, 2);
    nombres->addWidget(Edit1, 1, 0);
    nombres->addWidget(Edit2, 1, 1);
    nombres->addWidget(Edit3, 1, 2);
    nombres->setColumnStretch(0, 1);
    nombres->setColumnStretch(1, 1);
    nombres->setColumnStretch(2, 1);
    raiz->addLayout(nombres);

    auto* datos = new QHBoxLayout;
    auto* fecha = new QVBoxLayout;
    fecha->addWidget(new QLabel(QStringLiteral("Fecha de Nacimiento"), this));
    DateEdit1 = new kadmo::CajaFecha(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit1->setMinimumDate(QDate(1800, 1, 1));
    fecha->addWidget(DateEdit1);
    datos->addLayout(fecha);
    auto* edad = new QVBoxLayout;
    edad->addWidget(new QLabel(QStringLiteral("Edad"), this));
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Filled by fechaValida from the birth date and read back when registering, so the user cannot
    // type in it or stop on it with Tab.
    Edit4->setReadOnly(true);
    Edit4->setFocusPolicy(Qt::NoFocus);
    Edit4->setMaximumWidth(60);
    edad->addWidget(Edit4);
    datos->addLayout(edad);

    Genero = new kadmo::DBRadioGroup(this);
    Genero->setObjectName(QStringLiteral("Genero"));
    Genero->setTitle(QStringLiteral("Género"));
    Genero->setColumns(2);
    // The position gives the button: 0 is Femenino, 1 is Masculino. The pointers taken below rely
    // on it, and sexo() on them.
    Genero->setItems({QStringLiteral("Femenino"), QStringLiteral("Masculino")});
    Femenino = Genero->boton(0);
    Masculino = Genero->boton(1);
    Femenino->setObjectName(QStringLiteral("Femenino"));
    Masculino->setObjectName(QStringLiteral("Masculino"));
    RadioGroup2 = Genero->botones();
    datos->addWidget(Genero, 1);
    raiz->addLayout(datos);

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumHeight(28);
    QFont pf = Panel1->font();
    pf.setBold(true);
    Panel1->setFont(pf);
    raiz->addWidget(Panel1);

    auto* botones = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Generar Admisión"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // In a dialog, Enter presses an auto-default button; here Enter in a field moves on to the
    // next one.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    if (FRM000) {
        BitBtn1->setIcon(imagen(FRM000->ImageList1, 43));
        BitBtn2->setIcon(imagen(FRM000->ImageList1, 38));
    }
    botones->addStretch(1);
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    raiz->addLayout(botones);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, DateEdit1);
    setTabOrder(DateEdit1, Femenino);
    setTabOrder(Femenino, Masculino);
    setTabOrder(Masculino, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    for (QWidget* w :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
          static_cast<QWidget*>(DateEdit1), static_cast<QWidget*>(Femenino), static_cast<QWidget*>(Masculino)})
        w->installEventFilter(this);

    connect(Genero, &kadmo::DBRadioGroup::clicked, this, [this] { RadioGroup2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM403::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM403::BitBtn2Click);

    resize(620, 300);
    limpiar();
}

void TFRM403::mostrar()
{
    // The menu command over a patient being typed brings the window forward, patient and all.
    if (!isVisible() || !capturaPendiente())
        FormActivate();
    show();
    raise();
    activateWindow();
}

bool TFRM403::event(QEvent* e)
{
    // The deactivation caused by an own box leaves a mark that the next activation uses up without
    // clearing. This matters after a registration: the capture then counts as saved, and without
    // the mark the return from the question would wipe the folio from Panel1.
    if (e->type() == QEvent::WindowDeactivate && (m_propios > 0 || cajaPropia())) {
        m_volverDePropio = true;
    } else if (e->type() == QEvent::WindowActivate) {
        if (m_volverDePropio)
            m_volverDePropio = false;
        // A look at another window while typing a patient does not throw the patient away:
        // only a registered one (or nothing) gives way to a new entry.
        else if (!capturaPendiente())
            FormActivate();
    }
    return QDialog::event(e);
}

bool TFRM403::cajaPropia() const
{
    // A box a control of the window opened (a date box refusing what was typed) is the
    // window's own as well: coming back from it clears nothing.
    const QWidget* activa = QApplication::activeWindow();
    // Starts at the active window's parent, so the dialog itself being active does not count as a
    // box of its own.
    for (const QWidget* p = activa ? activa->parentWidget() : nullptr; p; p = p->parentWidget())
        if (p == this)
            return true;
    return false;
}

bool TFRM403::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter in the name looks for a similar patient before moving on. limpiar empties the
            // name, so an empty Edit3 afterwards means the focus stays where it was put.
            if (watched == Edit3) {
                Edit3KeyDown();
                // A "No" to the duplicate question starts over at "Paterno".
                if (!Edit3->text().isEmpty())
                    DateEdit1->setFocus(Qt::TabFocusReason);
            } else {
                focusNextChild();
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == DateEdit1) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The calendar's drop-down and the window's own boxes are not leaving the date.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            DateEdit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFRM403::aviso(const QString& texto)
{
    // A counter and not a flag, so that boxes opened one inside another still count until the last
    // has closed; event() reads it while the box is open.
    ++m_propios;
    Messages::information(texto);
    --m_propios;
}

bool TFRM403::pregunta(const QString& texto)
{
    ++m_propios;
    const bool si = Messages::question(texto);
    --m_propios;
    return si;
}

QStringList TFRM403::captura() const
{
    // Trimmed texts and the ISO date make the list that is compared with m_registrado, so added
    // outer spaces do not turn a registered patient into a new one. The sex takes no part.
    return {Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed(),
            DateEdit1->date().toString(Qt::ISODate)};
}

// Blank names with today's date are what limpiar leaves and count as nothing typed; blank names
// with yesterday's date are pending. After a registration the same four values are not pending,
// and changing one letter of a name makes them so again.
bool TFRM403::capturaPendiente() const
{
    const QStringList c = captura();
    const bool vacia
        = c.at(0).isEmpty() && c.at(1).isEmpty() && c.at(2).isEmpty() && DateEdit1->date() == kadmo::Clock::today();
    return !vacia && c != m_registrado;
}

bool TFRM403::puedeCerrar()
{
    ++m_propios;
    // With nothing pending, an empty text is handed over in place of the sentence about the loss.
    // limpiar goes along as the way to empty the fields.
    const bool si = ventanas::cerrarConCaptura(capturaPendiente() ? kSinRegistrar : QString(), [this] { limpiar(); });
    --m_propios;
    return si;
}

// Esc, "&Cerrar Ventana" and the title bar's close all come here (a dialog's close rejects it).
void TFRM403::reject()
{
    if (puedeCerrar())
        QDialog::reject();
}

void TFRM403::FormActivate() { limpiar(); }

void TFRM403::limpiar()
{
    // Today is the value capturaPendiente takes for an untouched date; another one here would make
    // a cleared window look half typed.
    DateEdit1->setDate(kadmo::Clock::today());
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    Panel1->clear();
    BitBtn1->setEnabled(false);
    Edit1->setFocus();
}

// Looks for a patient like the one typed and asks whether to go on; No clears the window. A failed
// search is reported and does not stop the entry, as BitBtn1Click does not ask for its result.
void TFRM403::Edit3KeyDown()
{
    std::optional<registro::Parecido> parecido;
    if (!DMOdonto)
        return;
    try {
        parecido = registro::buscarParecido(*DMOdonto, Edit1->text(), Edit2->text(), Edit3->text());
    } catch (const kadmo::DbError& e) {
        ++m_propios;
        Messages::failure(QStringLiteral("No se pudo revisar en la base de datos si el paciente ya está registrado."),
                          e.message());
        --m_propios;
        return;
    }
    if (!parecido || !registro::preguntarPorParecido(*parecido))
        return;
    if (!pregunta(registro::preguntaParecido(*parecido)))
        limpiar();
}

// Checks the birth date against today and, when it holds, fills Edit4 and TipoPaciente for the
// registration. A refusal empties the age, disables the button and puts the focus back on the
// date; avisar decides whether a message is shown too.
bool TFRM403::fechaValida(bool avisar)
{
    const QDate hoy = kadmo::Clock::today();
    const QDate nacimiento = DateEdit1->date();
    // A date of today or later is refused whether or not "Paterno" is filled: it would give a
    // patient of age 0 or a negative one.
    if (!nacimiento.isValid() || nacimiento >= hoy) {
        Edit4->clear();
        BitBtn1->setEnabled(false);
        if (avisar)
            aviso(FechaNoMenor);
        DateEdit1->setFocus();
        return false;
    }
    const int edad = registro::edad(nacimiento, hoy);
    TipoPaciente = registro::tipoPaciente(edad);
    // The limit itself is refused too. TipoPaciente has already been set by then, but BitBtn1Click
    // stops on false and does not send it.
    if (edad >= registro::kEdadMaxima) {
        DateEdit1->setFocus();
        Edit4->clear();
        BitBtn1->setEnabled(false);
        if (avisar)
            aviso(FueraDeRango);
        return false;
    }
    Edit4->setText(QString::number(edad));
    return true;
}

void TFRM403::DateEdit1Exit()
{
    // fechaValida can open a message and move the focus, and either can bring another focus loss
    // of the date; the mark keeps that from starting a second check and message.
    if (m_revisandoFecha)
        return;
    m_revisandoFecha = true;
    if (fechaValida(true))
        Nulos();
    m_revisandoFecha = false;
}

void TFRM403::Nulos()
{
    const QString edad = Edit4->text().trimmed();
    // Paterno may be blank, while Materno and the name may not. An age of "0" keeps the button
    // disabled, as does having no sex chosen, where checkedId is -1.
    BitBtn1->setEnabled(!Edit2->text().trimmed().isEmpty() && !Edit3->text().trimmed().isEmpty() && !edad.isEmpty()
                        && edad != QLatin1String("0") && RadioGroup2->checkedId() >= 0);
}

void TFRM403::RadioGroup2Click()
{
    if (RadioGroup2->checkedId() < 0)
        return;
    BitBtn1->setEnabled(true);
    // Chosen by the arrows, the user is still in the group: Tab goes on to the button.
    if (!Genero->porTeclas())
        BitBtn1->setFocus();
}

// With neither button checked this gives "M", so the caller has to make sure of a choice first, as
// BitBtn1Click does through checkedId.
QString TFRM403::sexo() const { return Femenino->isChecked() ? QStringLiteral("F") : QStringLiteral("M"); }

void TFRM403::BitBtn1Click()
{
    // Disabled before the work starts so that a second click cannot register the same patient
    // again; choosing the sex or leaving a valid date can enable it again.
    BitBtn1->setEnabled(false);
    if (!DMOdonto || !FRM000)
        return;
    // The date may have changed since the age was shown (the button is reached without
    // leaving the date by the mouse): it is checked again, with its message.
    m_revisandoFecha = true;
    // The mark is set around the call so that the focus changes of its message do not run
    // DateEdit1Exit as well.
    const bool valida = fechaValida(true);
    m_revisandoFecha = false;
    if (!valida)
        return;
    if (RadioGroup2->checkedId() < 0) {
        aviso(QStringLiteral("Elija el género del paciente."));
        Femenino->setFocus();
        return;
    }

    registro::Paciente p;
    p.paterno = Edit1->text();
    p.materno = Edit2->text();
    p.nombre = Edit3->text();
    p.nacimiento = DateEdit1->date();
    p.edad = Edit4->text().toInt();
    p.sexo = sexo();
    p.tipo = TipoPaciente;
    QString detalle;
    bool deshecho = true;
    const int folio
        = registro::registrar(*DMOdonto, p, FRM000->Login.Caja, QString(FRM000->Login.Cent), &detalle, &deshecho);
    // A folio of 0 is the failure result. The fields stay and m_registrado is unchanged, so the
    // patient still counts as pending; detalle and deshecho go to the message.
    if (folio == 0) {
        ++m_propios;
        kadmo::shell::fallaAlGuardar(ErrorRegistro, detalle, deshecho);
        --m_propios;
        return;
    }
    m_folio = folio;
    // Set before the question: the close() in entregarAlCuestionario then finds nothing pending
    // and does not speak of a loss.
    m_registrado = captura();
    Panel1->setText(QStringLiteral("Admisión: ") + QString::number(folio));
    if (pregunta(PreguntaLlenar))
        entregarAlCuestionario(folio);
}

// The main menu's "Registro de Admisión" opens the questionnaire (closing the open work
// window first); the questionnaire is then given the folio. A version without it shows
// the menu's stand-in and nothing is loaded.
void TFRM403::entregarAlCuestionario(int folio)
{
    FRM000->D1Click();
    // Looked up after D1Click, which opens it. If the window is absent or is not a CargaDeFolio,
    // the cast gives null and the folio is not passed; the dialog is closed either way.
    if (auto* cuestionario = dynamic_cast<admisiones::CargaDeFolio*>(ventanas::abierta(QStringLiteral("TFRM301"))))
        cuestionario->CargarFolioDirecto(folio);
    close();
}

void TFRM403::BitBtn2Click() { close(); }

void TFRM403::registrar()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM403"), [](QWidget* principal) -> QObject* {
        FRM403 = new TFRM403(principal);
        // The dialog belongs to its parent and dies with it; clearing the pointer makes the opener
        // below do nothing from then on.
        QObject::connect(FRM403, &QObject::destroyed, [] { FRM403 = nullptr; });
        return FRM403;
    });
    ventanas::registrarDialogo(QStringLiteral("FRM403"), [] {
        if (FRM403)
            FRM403->mostrar();
    });
}
