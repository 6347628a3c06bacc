/*
 * Drives the cashier dialog that opens a patient file: the user picks an admission and a class,
 * then validates an employee or student number where class and settings call for it. LkComboBox
 * shows a dataset as a drop-down and keeps the dataset cursor on the chosen row. Field handlers
 * check their own input, record the outcome in flags and let Nulos decide whether the main button
 * is usable. That button either fills the payment window held in m_destino or, in generate mode,
 * writes the file inside database transactions. The calling window has to be set before each
 * showing, because closing forgets it.
 */
#include "client/caja/tfrm401_1.h"

#include "client/caja/contexto.h"
#include "client/caja/tfrm401_5.h"
#include "client/caja/tfrmalumnos.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <functional>

TFRM401_1* FRM401_1 = nullptr;

using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

namespace {

const QString kCarpetaImagenes = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\");
const QString kActivarFiltro = QStringLiteral("Activar Filro de Busqueda");
const QString kDesactivarFiltro = QStringLiteral("Desactivar Filtro de Busqueda");
const QString kErrorLectura
    = QStringLiteral("No se pudo consultar la información en la base de datos; intente de nuevo.");

// The installation's own picture, else the desktop theme's counterpart.
QIcon imagen(int numero)
{
    // A numero of 40 gives "40.bmp", loaded from the installation's folder. A missing file leaves
    // a null pixmap, which is passed on together with the name "16/40.bmp" so that a counterpart
    // can be found.
    const QString archivo = QString::number(numero) + QStringLiteral(".bmp");
    const QPixmap propia(kadmo::Paths::resolve(kCarpetaImagenes + archivo));
    return kadmo::iconos::icono(QStringLiteral("16/") + archivo, propia);
}

// The filter button without its picture would be a blank square: its caption stands in.
void ponerImagenFiltro(QToolButton* b, int numero)
{
    const QIcon icono = imagen(numero);
    b->setIcon(icono);
    b->setText(icono.isNull() ? QStringLiteral("Filtro") : QString());
}

QString campo(Dataset* ds, const char* nombre) { return ds->fieldByName(QLatin1String(nombre)).asString(); }

// Runs a step that reads the database; a failure is told in Spanish and the step stops.
bool protegido(const std::function<void()>& paso)
{
    // The step runs at once, so lambdas may capture the caller's locals by reference and leave
    // their results there. After a false return those locals may be only half filled, so a caller
    // that needs them has to test the result first.
    try {
        paso();
        return true;
    } catch (const std::exception& e) {
        Messages::failure(kErrorLectura, QString::fromUtf8(e.what()));
        return false;
    }
}

// An empty text as the database should keep it: empty, not NULL.
QString vacio(const QString& texto) { return texto.isNull() ? QStringLiteral("") : texto; }

// A failed rollback is only logged. The loop in generarExpediente thus still reaches the other
// connection, and the user is told about the error that started it all rather than about this one.
void deshacer(kadmo::Connection* c)
{
    try {
        c->rollback();
    } catch (const std::exception& e) {
        qWarning() << "Apertura de expedientes, rollback:" << e.what();
    }
}

} // namespace

// ==================================================================== LkComboBox

LkComboBox::LkComboBox(QWidget* parent) : QComboBox(parent)
{
    // Qt emits activated only for a pick by the user, not for setCurrentIndex, so selectKey,
    // clearChoice and restoreChoice do not cause a closeUp. The key is stored and the dataset
    // moved before the signal goes out, which lets slots read the current record straight away.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        m_key = keyValue();
        posicionar();
        emit closeUp();
    });
}

void LkComboBox::setListSource(kadmo::Dataset* dataset, const QString& keyField, const QString& listField,
                               const QList<kadmo::DatasetModel::Column>& columns)
{
    m_keyField = keyField;
    m_model = new kadmo::DatasetModel(dataset, this);
    m_model->setReadOnly(true);
    m_model->setColumns(columns);
    setModel(m_model);

    // A table serves as the popup so that several columns fit in it. setView hands its ownership
    // to the combo box; the pointer is kept because the filter hides rows directly on this view.
    m_view = new QTableView;
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->setVisible(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    setView(m_view);
    // The popup is widened to the sum of the given widths plus 24 pixels: the admission list has
    // 60 + 260 + 80 + 40 = 440, so at least 464. A column without a positive width keeps its
    // default and is left out of the sum.
    int ancho = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).width > 0) {
            m_view->setColumnWidth(i, columns.at(i).width);
            ancho += columns.at(i).width;
        }
    }
    if (ancho > 0)
        m_view->setMinimumWidth(ancho + 24);
    // This is the column shown while the list is closed; for the admissions NOMBREPACIENTE is
    // column 1. A negative answer for a field that is not among the columns becomes column 0.
    setModelColumn(std::max(0, m_model->columnOfField(listField)));

    // The combo picks its first row whenever the list is reloaded; keep the user's choice.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Rows are hidden by position, and after a reload a position may hold another record, so
        // the filter has to be worked out again as well as the choice.
        restoreChoice();
        applyFilter();
    });
    // Attaching the model can already have selected the first row. With no remembered key this
    // puts the index back to -1, so the list starts without a choice.
    restoreChoice();
}

kadmo::Dataset* LkComboBox::dataset() const { return m_model ? m_model->dataset() : nullptr; }

QVariant LkComboBox::keyValue() const
{
    // Combo rows count from 0 and dataset records from 1, so index 2 reads record 3. A closed
    // dataset, no selection or a row past the end gives an invalid QVariant, which folioAdmision
    // and prestacion turn into 0.
    kadmo::Dataset* ds = dataset();
    const int row = currentIndex();
    if (!ds || !ds->active() || row < 0 || row >= ds->recordCount())
        return {};
    return ds->valueAt(row + 1, m_keyField);
}

bool LkComboBox::selectKey(const QVariant& key)
{
    // Selects by key from code. A closed dataset or an unknown key returns false and leaves the
    // present choice as it was. As setCurrentIndex does not run the activated handler, key and
    // cursor are updated here, and closeUp is not emitted.
    kadmo::Dataset* ds = dataset();
    if (!ds || !ds->active())
        return false;
    const int recNo = ds->findRecord({m_keyField}, {key});
    if (recNo <= 0)
        return false;
    setCurrentIndex(recNo - 1);
    m_key = keyValue();
    posicionar();
    return true;
}

void LkComboBox::clearChoice()
{
    // The key has to be forgotten along with the index; otherwise the next reload would bring the
    // old row back through restoreChoice. The dataset cursor stays where it was.
    m_key = QVariant();
    setCurrentIndex(-1);
}

bool LkComboBox::posicionar()
{
    kadmo::Dataset* ds = dataset();
    const int row = currentIndex();
    if (!ds || !ds->active() || row < 0 || row >= ds->recordCount())
        return false;
    // The cursor is moved only when it stands on another record. A false return means that no row
    // is chosen, so the dataset's current record must not be taken for the user's choice.
    if (ds->recNo() != row + 1)
        ds->setRecNo(row + 1);
    return true;
}

void LkComboBox::restoreChoice()
{
    kadmo::Dataset* ds = dataset();
    // With a closed dataset the remembered key is dropped, not set aside, so opening it later
    // starts without a choice.
    if (m_key.isNull() || !ds || !ds->active()) {
        m_key = QVariant();
        setCurrentIndex(-1);
        return;
    }
    // The record is looked up by key because a reload can move it: found at record 4, it becomes
    // index 3. When it is gone, the key is dropped and the index falls below 0, which means no
    // selection.
    const int recNo = ds->findRecord({m_keyField}, {m_key});
    if (recNo <= 0)
        m_key = QVariant();
    setCurrentIndex(recNo - 1);
}

void LkComboBox::setFilterText(const QString& text)
{
    m_filter = text;
    applyFilter();
}

void LkComboBox::applyFilter()
{
    if (!m_model || !m_view)
        return;
    // Only the popup hides rows; the model keeps them all, so combo index and record number go on
    // matching. The text " mar " is trimmed to "mar" and matches "MARTINEZ" in any shown column,
    // whatever the case. An empty text lets every row through.
    const QString texto = m_filter.trimmed();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        bool pasa = texto.isEmpty();
        for (int c = 0; !pasa && c < m_model->columnCount(); ++c)
            pasa = m_model->index(r, c).data().toString().contains(texto, Qt::CaseInsensitive);
        m_view->setRowHidden(r, !pasa);
    }
}

int LkComboBox::visibleRows() const
{
    if (!m_model || !m_view)
        return 0;
    // Hidden rows still belong to the model, so the count has to ask the view about each one.
    int n = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (!m_view->isRowHidden(r))
            ++n;
    return n;
}

// ==================================================================== TFRM401_1

const QString TFRM401_1::Titulo = QStringLiteral("   Apertura de Expedientes");
const QString TFRM401_1::SinDestino
    = QStringLiteral("La apertura de expedientes sólo puede usarse desde la ventana de pagos; no se registró nada.");
const QString TFRM401_1::SinAlumnos = QStringLiteral("La lista de alumnos no está disponible.");
const QString TFRM401_1::SinPrestados = QStringLiteral("La lista de expedientes prestados no está disponible.");
const QString TFRM401_1::MatriculaNoNumerica
    = QStringLiteral("La matrícula debe ser un número entero, verifique su información.");
const QString TFRM401_1::SaldoInvalido
    = QStringLiteral("El saldo anterior debe ser una cantidad igual o mayor a 0, verifique su información.");
const QString TFRM401_1::ErrorGenerar
    = QStringLiteral("No se pudo generar el expediente; no se registró ningún cambio. Intente de nuevo.");
const QString TFRM401_1::EmpleadoNoCorresponde
    = QStringLiteral("El empleado no corresponde a la categoría seleccionada. Verifique su información.");
const QString TFRM401_1::MatriculaNoRegistrada = QStringLiteral(
    "La matrícula no se encuentra registrada o esta capturada incorrectamente, verifique su información.");
const QString TFRM401_1::PreguntaPrestamo = QStringLiteral("Desea darle salida al expediente?");

TFRM401_1::TFRM401_1(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FRM401_1"));
    setWindowTitle(Titulo);

    auto* raiz = new QVBoxLayout(this);
    // These steps create the widgets from top to bottom. They must run before conectar and
    // enlazar, which use the pointers they fill.
    construirAdmision(raiz);
    construirEmpleado(raiz);
    construirAlumno(raiz);
    construirSaldo(raiz);
    construirBotones(raiz);
    conectar();

    enlazar();
    GroupBoxEmpleado->setVisible(false);
    BitBtn1->setEnabled(false);
}

// The admission list with its filter row, and the patient class.
void TFRM401_1::construirAdmision(QVBoxLayout* raiz)
{
    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel(QStringLiteral("Admisión"), this), 0, 0);
    LkComboBox1 = new LkComboBox(this);
    LkComboBox1->setObjectName(QStringLiteral("LkComboBox1"));
    LkComboBox1->setMinimumWidth(320);
    datos->addWidget(LkComboBox1, 0, 1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(kActivarFiltro);
    ponerImagenFiltro(SpeedButton1, 40);
    datos->addWidget(SpeedButton1, 0, 2);
    EditFiltro = new QLineEdit(this);
    EditFiltro->setObjectName(QStringLiteral("EditFiltro"));
    EditFiltro->setPlaceholderText(QStringLiteral("Filtro"));
    // Stays hidden until SpeedButton1Click turns the filter on.
    EditFiltro->setVisible(false);
    datos->addWidget(EditFiltro, 1, 1);
    datos->addWidget(new QLabel(QStringLiteral("Prestación"), this), 2, 0);
    LkComboBox2 = new LkComboBox(this);
    LkComboBox2->setObjectName(QStringLiteral("LkComboBox2"));
    datos->addWidget(LkComboBox2, 2, 1);
    raiz->addLayout(datos);
}

// The employee a class above 1 needs.
void TFRM401_1::construirEmpleado(QVBoxLayout* raiz)
{
    GroupBoxEmpleado = new QGroupBox(QStringLiteral("Empleado"), this);
    GroupBoxEmpleado->setObjectName(QStringLiteral("GroupBoxEmpleado"));
    auto* emp = new QGridLayout(GroupBoxEmpleado);
    emp->addWidget(new QLabel(QStringLiteral("No.Empleado"), GroupBoxEmpleado), 0, 0);
    Edit3 = new QLineEdit(GroupBoxEmpleado);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // Keeps the typed number between 0 and the largest int, the type numEmpleado returns. An empty
    // box can still be entered and reads as 0.
    Edit3->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), Edit3));
    emp->addWidget(Edit3, 0, 1);
    emp->addWidget(new QLabel(QStringLiteral("Nombre"), GroupBoxEmpleado), 1, 0);
    Edit4 = new QLineEdit(GroupBoxEmpleado);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Read-only because the name comes from the lookup in Edit3KeyEnter; registrarExpediente later
    // stores this text with the file.
    Edit4->setReadOnly(true);
    emp->addWidget(Edit4, 1, 1);
    Label6 = new QLabel(QStringLiteral("Dependencia"), GroupBoxEmpleado);
    Label6->setObjectName(QStringLiteral("Label6"));
    emp->addWidget(Label6, 2, 0);
    Label7 = new QLabel(GroupBoxEmpleado);
    Label7->setObjectName(QStringLiteral("Label7"));
    QFont negrita = Label7->font();
    negrita.setBold(true);
    Label7->setFont(negrita);
    Label7->setStyleSheet(QStringLiteral("color: red;"));
    emp->addWidget(Label7, 2, 1);
    raiz->addWidget(GroupBoxEmpleado);
}

// The student the file is lent to.
void TFRM401_1::construirAlumno(QVBoxLayout* raiz)
{
    GroupBoxMatricula = new QGroupBox(QStringLiteral("Matricula"), this);
    GroupBoxMatricula->setObjectName(QStringLiteral("GroupBoxMatricula"));
    auto* alu = new QHBoxLayout(GroupBoxMatricula);
    Edit6 = new QLineEdit(GroupBoxMatricula);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit6->setMaximumWidth(110);
    Edit7 = new QLineEdit(GroupBoxMatricula);
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Edit7->setReadOnly(true);
    alu->addWidget(Edit6);
    alu->addWidget(Edit7, 1);
    raiz->addWidget(GroupBoxMatricula);
}

// The balance brought from the previous system.
void TFRM401_1::construirSaldo(QVBoxLayout* raiz)
{
    GroupBoxSaldo = new QGroupBox(QStringLiteral("Saldo Sistema Externo"), this);
    GroupBoxSaldo->setObjectName(QStringLiteral("GroupBoxSaldo"));
    auto* sal = new QHBoxLayout(GroupBoxSaldo);
    sal->addWidget(new QLabel(QStringLiteral("Saldo Anterior"), GroupBoxSaldo));
    CEdit1 = new QLineEdit(GroupBoxSaldo);
    CEdit1->setObjectName(QStringLiteral("CEdit1"));
    CEdit1->setAlignment(Qt::AlignRight);
    CEdit1->setText(kadmo::Currency().format());
    sal->addWidget(CEdit1);
    raiz->addWidget(GroupBoxSaldo);
}

void TFRM401_1::construirBotones(QVBoxLayout* raiz)
{
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("Asignar Admisión"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        // With no default button, Enter in a field does not press one of these. The key is handled
        // in eventFilter, which validates the field or moves the focus on.
        b->setAutoDefault(false);
        b->setDefault(false);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);
}

void TFRM401_1::conectar()
{
    // Upper-case boxes keep what is typed in capitals.
    for (QLineEdit* e : {Edit6, Edit7}) {
        connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
            const QString mayus = t.toUpper();
            // setText emits textChanged again, and the test ends that second round because the
            // text is already in capitals. The cursor is put back because setText sends it to the
            // end, which would disturb typing in the middle of a word.
            if (mayus != t) {
                const int cursor = e->cursorPosition();
                e->setText(mayus);
                e->setCursorPosition(cursor);
            }
        });
    }
    // A changed number or matrícula must be validated again before it is used.
    connect(Edit3, &QLineEdit::textEdited, this, [this] {
        // textEdited comes only from typing, so the clear() calls in Limpiar do not pass here.
        // Changing a validated 123 to 1234 drops the name, the dependency and the flag, and for a
        // class above 1 Nulos then disables the main button until Enter validates the new number.
        if (m_empleadoValido) {
            limpiarEmpleado();
            Nulos();
        }
    });
    connect(Edit6, &QLineEdit::textEdited, this, [this] {
        // The name box is tested besides the flag because asignarAlumno can fill it before the
        // student has been accepted. A name must not remain beside a number it was not looked up
        // for.
        if (m_alumnoAceptado || !Edit7->text().isEmpty()) {
            limpiarAlumno();
            Nulos();
        }
    });

    for (QLineEdit* e : {Edit3, Edit6, CEdit1, EditFiltro})
        e->installEventFilter(this);

    connect(LkComboBox1, &LkComboBox::closeUp, this, &TFRM401_1::LkComboBox1CloseUp);
    connect(LkComboBox2, &LkComboBox::closeUp, this, &TFRM401_1::LkComboBox2CloseUp);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFRM401_1::SpeedButton1Click);
    connect(EditFiltro, &QLineEdit::textChanged, LkComboBox1, &LkComboBox::setFilterText);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM401_1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM401_1::BitBtn2Click);
}

// The combos read the data modules, which start-up may create after this dialog.
void TFRM401_1::enlazar()
{
    // The dataset test makes this harmless to repeat: each list is attached once, and a second
    // setListSource would build another model and view. While a data module is still null its list
    // stays empty, and the next showing tries again.
    if (DMOdonto && !LkComboBox1->dataset())
        LkComboBox1->setListSource(
            DMOdonto->AdmisionesAU, QStringLiteral("FOLIO"), QStringLiteral("NOMBREPACIENTE"),
            {kadmo::DatasetModel::Column::of(QStringLiteral("FOLIO"), QStringLiteral("Folio"), 60),
             kadmo::DatasetModel::Column::of(QStringLiteral("NOMBREPACIENTE"), QStringLiteral("Nombre Paciente"), 260),
             kadmo::DatasetModel::Column::of(QStringLiteral("FECHA_NAC"), QStringLiteral("Fecha Nac."), 80),
             kadmo::DatasetModel::Column::of(QStringLiteral("EDAD"), QStringLiteral("Edad"), 40)});
    if (DMIngresosCaja && !LkComboBox2->dataset())
        LkComboBox2->setListSource(
            DMIngresosCaja->PrestacionSB, QStringLiteral("PRESTACION"), QStringLiteral("DESCRIPCION"),
            {kadmo::DatasetModel::Column::of(QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción"), 260)});
}

// ---------------------------------------------------------------- showing

int TFRM401_1::exec()
{
    // Without a calling window the dialog is not opened at all, and the caller sees the same
    // result as for a cancelled one. A dialog shown with show() does not pass here, which is why
    // FormShow repeats the warning.
    if (!m_destino) {
        Messages::warning(SinDestino);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

// The caller is given again at every showing: a work window closed since must never be
// written into.
void TFRM401_1::done(int r)
{
    // Both accept and reject end up here, as does the window's close button. QDialog::done runs
    // first because it emits finished and accepted or rejected, and slots called directly by those
    // signals can still use m_destino.
    QDialog::done(r);
    m_destino = nullptr;
}

void TFRM401_1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Resetting then would wipe a half-filled form.
    if (!event->spontaneous())
        FormShow();
}

void TFRM401_1::FormShow()
{
    Limpiar();
    if (!m_destino)
        Messages::warning(SinDestino);
}

// The reset belongs to the showing. Becoming active again after one of its own boxes or
// lists (the student picker, the lent files) must not wipe what the cashier chose.
void TFRM401_1::FormActivate() {}

bool TFRM401_1::conDestino()
{
    // Handlers call this before they use m_destino or the three data modules, which they then
    // dereference without a further test. DMConexion, alumnos and prestados are not covered; they
    // are tested where they are used.
    if (!m_destino) {
        Messages::warning(SinDestino);
        return false;
    }
    if (!DMOdonto || !DMIngresosCaja || !DMEscolares) {
        Messages::error(kErrorLectura);
        return false;
    }
    return true;
}

bool TFRM401_1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Returning true consumes Enter, so neither the line edit nor the dialog handles it
        // afterwards. In EditFiltro there is nothing left to validate, as the list is filtered
        // while typing, and the focus just returns to the list.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Edit3)
                Edit3KeyEnter();
            else if (watched == Edit6)
                Edit6KeyEnter();
            else if (watched == CEdit1)
                CEdit1KeyEnter();
            else if (watched == EditFiltro)
                LkComboBox1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRM401_1::Limpiar()
{
    // The settings are read again at each showing, so a change takes effect without building a new
    // dialog. The balance belongs to generate mode: with "guardar" off, m_conSaldo is false
    // whatever "saldo" says.
    LiveSettings& s = liveSettings();
    m_generar = s.flag(QStringLiteral("Expedientes"), QStringLiteral("guardar"));
    m_conSaldo = m_generar && s.flag(QStringLiteral("Expedientes"), QStringLiteral("saldo"));
    m_educativo = s.sector() == 1;

    enlazar();
    // Later steps use the visibility of these boxes as state. They ask isHidden rather than
    // isVisible, because isHidden reports what was set here even while the dialog itself is not on
    // screen.
    GroupBoxSaldo->setVisible(m_conSaldo);
    GroupBoxMatricula->setVisible(m_generar && m_educativo);
    GroupBoxEmpleado->setVisible(false);
    Label6->setVisible(false);
    Label7->setVisible(false);

    // The click handler is a toggle, so it is called only when the filter is on. It then empties
    // the filter text and brings the hidden rows back.
    if (m_filtro)
        SpeedButton1Click();

    // The choices are cleared before the reload so that restoreChoice finds no key to bring back,
    // and once more after it, so that both lists start empty even when the reading failed halfway.
    LkComboBox1->clearChoice();
    LkComboBox2->clearChoice();
    if (DMOdonto && DMIngresosCaja) {
        protegido([&] {
            // FECHA goes back this number of days: with dias at 3 on 10 March the query gets 7
            // March, and with the default 0 it gets today. BAN carries "2" when "buscarxcd" is on
            // and "1" otherwise.
            const int dias = s.number(QStringLiteral("Admisiones"), QStringLiteral("dias"), 0);
            const bool porCiudad = s.flag(QStringLiteral("Admisiones"), QStringLiteral("buscarxcd"));
            DMOdonto->AdmisionesAU->reopen(
                {{QStringLiteral("CANCELA"), QStringLiteral("CA")},
                 {QStringLiteral("STATUS"), QStringLiteral("AU")},
                 {QStringLiteral("FECHA"), kadmo::Clock::today().addDays(-dias)},
                 {QStringLiteral("CENT"), QString(caja::login().Cent)},
                 {QStringLiteral("CD"), QString(caja::login().Cd)},
                 {QStringLiteral("BAN"), porCiudad ? QStringLiteral("2") : QStringLiteral("1")}});
            DMIngresosCaja->PrestacionSB->close();
            DMIngresosCaja->PrestacionSB->open();
        });
    }
    LkComboBox1->clearChoice();
    LkComboBox2->clearChoice();

    Edit3->clear();
    Edit4->clear();
    Label7->clear();
    Edit6->clear();
    Edit7->clear();
    CEdit1->setText(kadmo::Currency().format());

    // Clearing the boxes emits textChanged but not textEdited, so the handlers that withdraw a
    // validation have not run. The flags therefore have to be reset by hand, or the previous
    // patient's employee or student would still count as validated.
    Continuar = false;
    ContPrestamo = false;
    m_empleadoValido = false;
    m_alumnoAceptado = false;
    m_matricula = 0;
    m_dependenciaDesc.clear();
    m_darSalida = false;

    BitBtn1->setEnabled(false);
    BitBtn1->setText(m_generar ? QStringLiteral("Generar Expediente") : QStringLiteral("Asignar Admisión"));
    BitBtn1->setIcon(imagen(m_generar ? 62 : 43));
    LkComboBox1->setFocus();
}

void TFRM401_1::SpeedButton1Click()
{
    // Flips the state first and then makes the widgets follow it. The tooltip names what the next
    // click will do, not the present state. Turning the filter off also empties its text, so no
    // row stays hidden without a visible reason.
    m_filtro = !m_filtro;
    if (m_filtro) {
        EditFiltro->setVisible(true);
        SpeedButton1->setToolTip(kDesactivarFiltro);
        ponerImagenFiltro(SpeedButton1, 41);
    } else {
        EditFiltro->clear();
        EditFiltro->setVisible(false);
        LkComboBox1->setFilterText(QString());
        SpeedButton1->setToolTip(kActivarFiltro);
        ponerImagenFiltro(SpeedButton1, 40);
    }
    LkComboBox1->setFocus();
}

// ---------------------------------------------------------------- state

int TFRM401_1::folioAdmision() const { return LkComboBox1->keyValue().toInt(); }

int TFRM401_1::edadAdmision() const
{
    // The cursor is moved to the chosen admission first, since the field is read from the
    // dataset's current record. Without a usable choice the age is 0.
    Dataset* a = LkComboBox1->dataset();
    if (!a || !LkComboBox1->posicionar())
        return 0;
    return a->fieldByName(QStringLiteral("EDAD")).asInteger();
}

int TFRM401_1::prestacion() const { return LkComboBox2->keyValue().toInt(); }

QString TFRM401_1::empleadoNumero() const { return Edit3->text(); }

int TFRM401_1::numEmpleado() const { return Edit3->text().trimmed().toInt(); }

QString TFRM401_1::empleadoNombre() const { return Edit4->text(); }

QString TFRM401_1::dependencia() const { return Label7->text(); }

QString TFRM401_1::dependenciaDescripcion() const { return m_dependenciaDesc; }

std::optional<kadmo::Currency> TFRM401_1::saldo() const
{
    // An empty box counts as a zero balance. Text that cannot be read and amounts below zero give
    // nullopt, which CEdit1KeyEnter and listoParaGenerar report with the same message.
    const QString t = CEdit1->text().trimmed();
    if (t.isEmpty())
        return kadmo::Currency();
    std::optional<kadmo::Currency> v;
    try {
        v = kadmo::Currency::fromString(t);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!v || *v < kadmo::Currency())
        return std::nullopt;
    return v;
}

bool TFRM401_1::TipoEmpleadoAceptado(int prestacion, int tipoEmpleado)
{
    // Employee type 3 fits any class above 1. Type 1 fits only classes 2, 3, 4 and 11, and type 2
    // only 5, 6, 7 and 12. Class 4 with type 2 is thus refused, class 8 accepts type 3 alone, and
    // class 1 or lower accepts no type.
    switch (prestacion) {
    case 2:
    case 3:
    case 4:
    case 11:
        return tipoEmpleado == 1 || tipoEmpleado == 3;
    case 5:
    case 6:
    case 7:
    case 12:
        return tipoEmpleado == 2 || tipoEmpleado == 3;
    default:
        return prestacion > 1 && tipoEmpleado == 3;
    }
}

void TFRM401_1::limpiarEmpleado()
{
    // The number in Edit3 is left alone, so the user can correct it or press Enter to validate it
    // again, for instance after changing the class.
    Edit4->clear();
    Label7->clear();
    Label6->setVisible(false);
    Label7->setVisible(false);
    m_empleadoValido = false;
    m_dependenciaDesc.clear();
}

void TFRM401_1::limpiarAlumno()
{
    // Withdraws the acceptance but keeps what is typed in Edit6; a caller that wants the number
    // gone clears it itself.
    Edit7->clear();
    m_alumnoAceptado = false;
    ContPrestamo = false;
    m_matricula = 0;
}

// The main button: an admission chosen here (and known to the calling window), a class,
// for a class above 1 a validated employee, and in generate mode at an educational
// institution an accepted student.
void TFRM401_1::Nulos()
{
    // m_destino is tested first because the same expression dereferences it. The admission number
    // of the calling window is needed too: ValidaNombre sets it to 0 when the user declines to go
    // on.
    bool listo = m_destino && LkComboBox1->hasChoice() && m_destino->folAdm() > 0 && LkComboBox2->hasChoice();
    if (listo && prestacion() > 1)
        listo = m_empleadoValido;
    if (listo && m_generar && m_educativo)
        listo = !Edit6->text().isEmpty() && m_alumnoAceptado;
    BitBtn1->setEnabled(listo);
    // The button must be enabled before this, since a disabled widget cannot take the focus.
    if (listo)
        BitBtn1->setFocus();
}

// ---------------------------------------------------------------- admission

void TFRM401_1::LkComboBox1CloseUp()
{
    if (!conDestino())
        return;
    if (!LkComboBox1->posicionar()) {
        Nulos();
        return;
    }
    Dataset* a = DMOdonto->AdmisionesAU;
    // The number goes to the calling window before the name is checked, because Nulos requires it
    // to be above 0. If the user then declines, ValidaNombre sets it back to 0.
    m_destino->setFolAdm(a->fieldByName(QStringLiteral("FOLIO")).asInteger());
    Continuar = false;
    const QString paterno = campo(a, "PATERNO");
    const QString materno = campo(a, "MATERNO");
    const QString paciente = campo(a, "PACIENTE");
    const QDate nacimiento = a->fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    // Runs under protegido because it queries the database. Whatever the outcome, Nulos follows;
    // Continuar decides here only whether the focus moves on to the class list.
    protegido([&] { ValidaNombre(paterno, materno, paciente, nacimiento); });
    Nulos();
    if (Continuar)
        LkComboBox2->setFocus();
}

void TFRM401_1::ValidaNombre(const QString& paterno, const QString& materno, const QString& nombre,
                             const QDate& fechaNac)
{
    Continuar = false;
    Dataset* q = DMOdonto->ConsultaAdmision;
    // Wraps a trimmed name part in wildcards: " ANA " becomes "%ANA%", and an empty part becomes
    // "%%".
    const auto parecido = [](const QString& texto) { return QLatin1Char('%') + texto.trimmed() + QLatin1Char('%'); };
    q->reopen({{QStringLiteral("C1"), parecido(paterno)},
               {QStringLiteral("C2"), parecido(materno)},
               {QStringLiteral("C3"), parecido(nombre)},
               {QStringLiteral("FEC"), fechaNac.isValid() ? QVariant(fechaNac) : QVariant()}});
    // Nobody registered matches, so there is no question to ask. The admission stays chosen, and
    // Continuar stays false.
    if (q->isEmpty())
        return;
    const QDate registrada = q->fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    // A birth date up to 1 January 1920 is accepted without a question. An invalid date takes this
    // path too, because Qt orders it before every real one.
    if (registrada <= QDate(1920, 1, 1)) {
        Continuar = true;
        return;
    }
    if (Messages::question(QStringLiteral("Este paciente se encuentra registrado con fecha de nacimiento: ")
                           + registrada.toString(QStringLiteral("dd/MM/yyyy"))
                           + QStringLiteral(", ¿Desea continuar con la apertura de expediente?"))) {
        Continuar = true;
    } else {
        // Declining undoes the choice on both sides, in the list and in the calling window, so
        // that Nulos cannot enable the button for this admission.
        LkComboBox1->clearChoice();
        if (m_destino)
            m_destino->setFolAdm(0);
        Continuar = false;
    }
}

// ---------------------------------------------------------------- class and employee

void TFRM401_1::LkComboBox2CloseUp()
{
    if (!conDestino())
        return;
    if (!LkComboBox2->posicionar()) {
        Nulos();
        return;
    }
    const int clase = prestacion();
    QString descripcion;
    if (!protegido([&] {
            Dataset* p = DMIngresosCaja->Prestaciones1;
            p->reopen({{QStringLiteral("PRESTACION"), clase}});
            descripcion = p->isEmpty() ? QString() : campo(p, "DESCRIPCION");
        }))
        return;

    // The employee validated for another class may not fit this one.
    limpiarEmpleado();
    if (!descripcion.isEmpty()) {
        if (clase == 1) {
            GroupBoxEmpleado->setVisible(false);
            Edit3->clear();
            // Without an employee to check, the student is the next thing to type.
            if (!GroupBoxMatricula->isHidden() && Edit6->text().isEmpty())
                Edit6->setFocus();
            Nulos();
        } else {
            GroupBoxEmpleado->setVisible(true);
            // A class above 1 is not complete until its employee has been validated. The button
            // stays off until Edit3KeyEnter succeeds and calls Nulos.
            BitBtn1->setEnabled(false);
            Edit3->setFocus();
        }
    } else {
        Nulos();
    }
    // Removes the caption of the class chosen before. The new one is written only when the
    // assignment is carried out, in asignar and terminar.
    m_destino->setEtiquetaPrestacion(QString());
    DMIngresosCaja->Prestacionxserv1->close();
}

void TFRM401_1::Edit3KeyEnter()
{
    if (!conDestino())
        return;
    QString mensaje;
    bool encontrado = false;
    QString nombre, unidad, descripcion;
    int tipo = 0;
    // The fields are copied into locals inside the step, so the messages below are shown after the
    // reading is over and are not mistaken for read errors.
    if (!protegido([&] {
            kadmo::StoredProc* p = DMIngresosCaja->consulta_empleado_p;
            p->reopen({{QStringLiteral("P_NUMEMPL"), numEmpleado()}});
            encontrado = !p->isEmpty();
            if (encontrado) {
                mensaje = campo(p, "MENSAJE").trimmed();
                nombre = campo(p, "NOMBRE");
                unidad = campo(p, "CVE_UNIDA");
                descripcion = campo(p, "DESCRIPCION");
                tipo = p->fieldByName(QStringLiteral("TIPO_EMPLEADO")).asInteger();
            }
        }))
        return;

    // Only the exact text "EMPLEADO VIGENTE", after trimming, lets the employee through. Any other
    // state withdraws an earlier validation and disables the button before the message appears.
    if (!encontrado || mensaje != QLatin1String("EMPLEADO VIGENTE")) {
        limpiarEmpleado();
        BitBtn1->setEnabled(false);
        Messages::information(mensaje + QStringLiteral(". "));
        return;
    }
    if (!TipoEmpleadoAceptado(prestacion(), tipo)) {
        Messages::information(EmpleadoNoCorresponde);
        limpiarEmpleado();
        BitBtn1->setEnabled(false);
        return;
    }
    Edit4->setText(nombre);
    // The description is kept apart because the label joins it to the unit key: it might read "12
    // ENFERMERIA" while registrarExpediente stores just "ENFERMERIA".
    m_dependenciaDesc = descripcion;
    Label7->setText(unidad + QLatin1Char(' ') + descripcion);
    Label6->setVisible(true);
    Label7->setVisible(true);
    m_empleadoValido = true;
    // The student box gets the focus first and Nulos runs after it, so if nothing else is pending
    // the focus goes on to the main button.
    if (!GroupBoxMatricula->isHidden())
        Edit6->setFocus();
    Nulos();
}

// ---------------------------------------------------------------- student

void TFRM401_1::Edit6KeyEnter()
{
    // A student is validated only in generate mode at an educational institution, the same
    // condition that shows the box and that Nulos applies. Otherwise Enter does nothing here.
    if (!conDestino() || !m_generar || !m_educativo)
        return;
    if (DMConexion)
        DMConexion->Obligatorio(Edit6, QStringLiteral("Matricula es"));
    else if (Edit6->text().isEmpty())
        Messages::information(QStringLiteral("Campo Matricula es Obligatorio."));
    if (Edit6->text().isEmpty())
        return;

    bool entero = false;
    // The whole trimmed text must be a number: " 1234 " gives 1234, while "12A4" is refused. The
    // old acceptance is withdrawn right after this, before any lookup, so each early return below
    // leaves the student unaccepted.
    const int matricula = Edit6->text().trimmed().toInt(&entero);
    limpiarAlumno();
    if (!entero) {
        Messages::information(MatriculaNoNumerica);
        Edit6->setFocus();
        Edit6->selectAll();
        Nulos();
        return;
    }

    // The row count picks the route. Exactly one current row is accepted after the faculty check;
    // several rows, or a single one that is not current, open the picker; no rows lead to the
    // Bposgrado lookup.
    int filas = 0;
    bool vigente = false;
    int unidad = 0;
    QString unidadDesc, nombre;
    if (!protegido([&] {
            kadmo::StoredProc* padron = DMEscolares->MatriculaPadron;
            padron->reopen({{QStringLiteral("P_MATRICULA"), matricula}});
            filas = padron->recordCount();
            if (filas > 0) {
                padron->first();
                vigente = padron->fieldByName(QStringLiteral("VIGENCIA_CLAVE")).asInteger() == 1;
                unidad = padron->fieldByName(QStringLiteral("UNIDAD_CLAVE")).asInteger();
                unidadDesc = campo(padron, "UNIDAD_DESC");
                nombre = caja::NombreAlumno(campo(padron, "NOMBRE_PATERNO"), campo(padron, "NOMBRE_MATERNO"),
                                            campo(padron, "NOMBRE_NOM"));
            }
        })) {
        Nulos();
        return;
    }

    if (filas == 1 && vigente) {
        // A refused faculty leaves the number in the box for correction; the student has already
        // been withdrawn, so Nulos keeps the button off.
        if (!caja::FacultadAceptada(unidad)) {
            Messages::warning(caja::AvisoFacultad(unidadDesc));
            Edit6->setFocus();
            Nulos();
            return;
        }
        aceptarAlumno(nombre, matricula);
        return;
    }

    if (filas > 0) {
        if (!alumnos) {
            Messages::information(SinAlumnos);
            Nulos();
            return;
        }
        alumnos->setEncabezado(QStringLiteral("Se encontraron varios registros de: ") + nombre);
        alumnos->setDestino(this);
        // While this is set, asignarAlumno only stores the name it is given. The stored name is
        // emptied beforehand so that one from an earlier picking cannot be reused, and the
        // picker's pointer to this dialog is taken back once it closes.
        m_enPicker = true;
        m_nombrePicker.clear();
        const int r = kadmo::Modal::exec(alumnos);
        m_enPicker = false;
        alumnos->setDestino(nullptr);
        if (r == QDialog::Accepted && !m_nombrePicker.isEmpty())
            aceptarAlumno(m_nombrePicker, matricula);
        else
            Nulos();
        return;
    }

    // Reached only when MatriculaPadron returned no row at all. Not being found here either is
    // what makes the number count as unregistered.
    QString posgrado;
    bool hallado = false;
    if (!protegido([&] {
            Dataset* b = DMEscolares->Bposgrado;
            b->reopen({{QStringLiteral("MATRICULA"), matricula}});
            hallado = !b->isEmpty();
            if (hallado)
                posgrado = campo(b, "NOMBRES").trimmed();
        })) {
        Nulos();
        return;
    }
    if (hallado) {
        aceptarAlumno(posgrado, matricula);
        return;
    }
    Messages::information(MatriculaNoRegistrada, QStringLiteral("Información"));
    Edit6->clear();
    Nulos();
}

// The picker hands over only the name; the loan limit is checked once it has closed, as
// for a student found directly (a picked student is lent the file all the same).
void TFRM401_1::asignarAlumno(const QString& nombre)
{
    Edit7->setText(nombre);
    if (m_enPicker) {
        m_nombrePicker = nombre;
        return;
    }
    // Outside the picker the name is taken together with the number still in Edit6, and the loan
    // check follows immediately. Text that is not a number ends here without an acceptance.
    bool entero = false;
    const int matricula = Edit6->text().trimmed().toInt(&entero);
    if (entero)
        aceptarAlumno(nombre, matricula);
}

void TFRM401_1::aceptarAlumno(const QString& nombre, int matricula)
{
    Edit7->setText(nombre);
    m_matricula = matricula;
    bool pasa = false;
    // The name is already on screen at this point, but m_alumnoAceptado is set only after the loan
    // check passes. A read error has to be cleaned up here, whereas after a refusal ValidaPrestamo
    // has already cleared the student and updated the button.
    if (!protegido([&] { pasa = ValidaPrestamo(matricula, nombre); })) {
        limpiarAlumno();
        Nulos();
        return;
    }
    if (!pasa)
        return;
    m_alumnoAceptado = true;
    m_matricula = matricula;
    alumnoListo();
}

void TFRM401_1::alumnoListo()
{
    // With a balance to enter, the button waits until Enter in CEdit1 confirms the amount. Without
    // one, Nulos decides at once.
    if (!GroupBoxSaldo->isHidden()) {
        BitBtn1->setEnabled(false);
        CEdit1->setFocus();
        CEdit1->selectAll();
        return;
    }
    Nulos();
}

bool TFRM401_1::ValidaPrestamo(int matricula, const QString& alumno)
{
    ContPrestamo = false;
    LiveSettings& s = liveSettings();
    const int limite = s.number(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), 0);
    // With no files per student the new file does not leave with the student (as the loan
    // dialog lends none): there is nothing to compare with.
    if (limite <= 0) {
        ContPrestamo = true;
        return true;
    }
    Dataset* cuenta = DMOdonto->PrestamoExpCount;
    cuenta->reopen({{QStringLiteral("MATRICULA"), matricula}});
    // An empty result counts as no open loans. With a limit of 2, one open file passes because 1 <
    // 2, while two are refused, as the new file would be the third.
    const int abiertos = cuenta->isEmpty() ? 0 : cuenta->field(0).asInteger();
    if (abiertos < limite) {
        ContPrestamo = true;
        return true;
    }

    Dataset* lista = DMOdonto->PrestamoExp3;
    lista->reopen({{QStringLiteral("MAT"), matricula}});
    const QString centro = lista->isEmpty() ? QString() : campo(lista, "DESCR").trimmed();
    Messages::information(QStringLiteral("El alumno ya cuenta con expediente ") + QString::number(abiertos)
                          + QStringLiteral(" prestado en el centro de atención: ") + centro);
    if (prestados)
        prestados->mostrar(alumno);
    else
        Messages::information(SinPrestados);
    Edit6->clear();
    limpiarAlumno();
    Nulos();
    return false;
}

void TFRM401_1::CEdit1KeyEnter()
{
    const std::optional<kadmo::Currency> v = saldo();
    if (!v) {
        Messages::information(SaldoInvalido);
        BitBtn1->setEnabled(false);
        CEdit1->setFocus();
        CEdit1->selectAll();
        return;
    }
    // The box is rewritten in currency format so the user sees the amount as it was understood.
    // This text is parsed again by saldo when the file is generated, so the two formats have to
    // stay compatible.
    CEdit1->setText(v->format());
    Nulos();
}

// ---------------------------------------------------------------- main button

bool TFRM401_1::listoParaGenerar(QString* motivo) const
{
    // Repeats the conditions of Nulos, but names the first one that is missing. m_destino is
    // dereferenced without a test, so conDestino must have succeeded before.
    if (!LkComboBox1->hasChoice() || m_destino->folAdm() <= 0) {
        *motivo = QStringLiteral("Seleccione la admisión del paciente.");
        return false;
    }
    if (!LkComboBox2->hasChoice()) {
        *motivo = QStringLiteral("Seleccione la prestación del paciente.");
        return false;
    }
    if (prestacion() > 1 && !m_empleadoValido) {
        *motivo = QStringLiteral("Capture y valide el número de empleado de la prestación seleccionada.");
        return false;
    }
    if (m_generar && m_educativo && (Edit6->text().isEmpty() || !m_alumnoAceptado)) {
        *motivo = QStringLiteral("Capture y valide la matrícula del alumno.");
        return false;
    }
    // Nulos does not look at the amount, and editing CEdit1 does not withdraw anything. A balance
    // changed after its Enter is therefore caught here.
    if (m_conSaldo && !saldo()) {
        *motivo = SaldoInvalido;
        return false;
    }
    return true;
}

void TFRM401_1::BitBtn1Click()
{
    if (!conDestino())
        return;
    QString motivo;
    // The conditions are checked again at the click instead of relying on the button's state; from
    // here on the two modes part.
    if (!listoParaGenerar(&motivo)) {
        Messages::information(motivo);
        Nulos();
        return;
    }
    if (m_generar)
        generarExpediente();
    else
        asignar();
}

void TFRM401_1::asignar()
{
    // The button is switched off against a second click. Both cursors are then put back on the
    // chosen rows, since the fields below are read from the current record of datasets that belong
    // to the data modules.
    BitBtn1->setEnabled(false);
    LkComboBox1->posicionar();
    LkComboBox2->posicionar();
    Dataset* a = DMOdonto->AdmisionesAU;
    const QString centro = campo(a, "CENTRO").trimmed();
    const QString centroDesc = campo(a, "CENTRO_DESC");
    const QString canalizadoA = campo(a, "CANALIZADOA");
    const QString canalizadoNombre = campo(a, "NOMBRE");
    const int clase = prestacion();
    const QString claseDesc = campo(DMIngresosCaja->PrestacionSB, "DESCRIPCION");

    m_destino->asignarNombres(campo(a, "PATERNO"), campo(a, "MATERNO"), campo(a, "PACIENTE"));
    // Class 1 has no employee, so that part of the payment window is hidden. For any other class
    // it receives the class, the number and the name already validated here.
    if (clase == 1) {
        m_destino->ocultarEmpleado();
    } else {
        m_destino->setEtiquetaPrestacion(claseDesc);
        m_destino->asignarPrestacion(clase, numEmpleado());
        m_destino->mostrarEmpleado(Edit3->text() + QLatin1Char(' ') + Edit4->text(), Label7->text());
    }
    if (m_educativo)
        m_destino->habilitarAlumno(liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado")),
                                   canalizadoA, canalizadoNombre);
    else
        m_destino->habilitarAgregar();
    // Must come last: it closes the dialog, and done then drops m_destino.
    terminar(clase, centro, centroDesc);
}

int TFRM401_1::anioTrabajo() const
{
    // The year set in the main window wins when it is above 0; otherwise the clock's current year
    // is used for numbering the file.
    if (FRM000 && FRM000->Year > 0)
        return int(FRM000->Year);
    return kadmo::Clock::today().year();
}

// What a generated file is made of, read once from the dialog before anything is written.
TFRM401_1::DatosApertura TFRM401_1::datosApertura()
{
    LkComboBox1->posicionar();
    LkComboBox2->posicionar();
    Dataset* a = DMOdonto->AdmisionesAU;
    const LoginContext& login = caja::login();
    DatosApertura d;
    d.folio = a->fieldByName(QStringLiteral("FOLIO")).asInteger();
    // This is the centre stored in the admission, while cent below is the one the cashier is
    // logged in to. canalizarAdmision finds the admission by the first and registrarExpediente
    // files under the second, so they must not be swapped.
    d.centro = campo(a, "CENTRO").trimmed();
    d.centroDesc = campo(a, "CENTRO_DESC");
    d.paterno = campo(a, "PATERNO");
    d.materno = campo(a, "MATERNO");
    d.paciente = campo(a, "PACIENTE");
    d.nombrePaciente = campo(a, "NOMBREPACIENTE");
    d.clase = prestacion();
    // listoParaGenerar has already refused an unreadable balance, so the fallback to zero only
    // keeps the conversion complete.
    d.importe = m_conSaldo ? saldo().value_or(kadmo::Currency()) : kadmo::Currency();
    d.alumno = Edit7->text();
    d.matricula = m_matricula;
    d.anio = anioTrabajo();
    d.cd = login.Cd;
    d.cent = login.Cent;
    return d;
}

// Every write of a generated file goes in one transaction on the clinic connection (two
// when the engine's clinic connection is not the Firebird one): a failure anywhere
// leaves nothing of it. The loan question is asked before the transaction opens.
void TFRM401_1::generarExpediente()
{
    const DatosApertura d = datosApertura();
    // Prevents a second click from generating another file. Each path that leaves the dialog open
    // calls Nulos, which enables the button again for a new attempt.
    BitBtn1->setEnabled(false);
    if (!preguntarSalida(d)) {
        Nulos();
        return;
    }

    QList<kadmo::Connection*> conexiones;
    // Collects each connection once. When both datasets share one, the list has a single entry and
    // one transaction is started; with two different ones, both are started, committed and rolled
    // back in the same order.
    for (Dataset* ds : {static_cast<Dataset*>(DMOdonto->Admision1),
                        static_cast<Dataset*>(DMIngresosCaja->registra_anticipo_odontologia_p)}) {
        if (ds->connection() && !conexiones.contains(ds->connection()))
            conexiones << ds->connection();
    }

    QString expediente;
    try {
        for (kadmo::Connection* c : conexiones)
            c->startTransaction();
        canalizarAdmision(d);
        // The number, read inside the transaction; the procedure moves the counter on only
        // from the value read here.
        DMOdonto->FolioExp(d.anio, d.cd);
        // FolioExp leaves its answer in the data module, the file number in FExp and the counter
        // value in FolExp. The number preguntarSalida obtained earlier was read outside the
        // transaction, so it is not reused here.
        expediente = DMOdonto->FExp;
        registrarExpediente(d, expediente, DMOdonto->FolExp);
        if (m_educativo && m_darSalida)
            Prestamo(expediente, d.matricula);
        if (m_conSaldo && d.importe > kadmo::Currency())
            registrarSaldo(d, expediente);
        // The engine's clinic connection, which holds the writes, first; the Firebird one of
        // the cashier's procedures (the same one in Firebird mode) after it.
        for (kadmo::Connection* c : conexiones)
            c->commit();
    } catch (const std::exception& e) {
        // Every collected connection is rolled back, including one whose own steps had succeeded,
        // because the error may have come from the other.
        for (kadmo::Connection* c : conexiones)
            deshacer(c);
        // What the datasets hold of the undone writes goes with them, a row left half made too.
        for (Dataset* ds : {DMOdonto->Admision1, DMOdonto->PrestamoExp, DMOdonto->PrestamoExp1}) {
            ds->cancel();
            ds->close();
        }
        Messages::failure(ErrorGenerar, QString::fromUtf8(e.what()));
        Nulos();
        return;
    }

    caja::login().GuardarExp = expediente;
    Messages::information(QStringLiteral("Expediente generado con exito: ") + expediente + QLatin1Char(' ')
                          + d.nombrePaciente);
    // Resetting the payment window has to come before accept, since closing the dialog clears
    // m_destino.
    m_destino->reiniciar();
    // The payment window was just reset for the next patient: nothing of this one is
    // written back into it.
    LkComboBox1->posicionar();
    LkComboBox2->posicionar();
    accept();
}

// At an educational institution, whether the new file leaves with the student: asked
// only when students may hold files ("Expedientes por Alumno" above 0) and the number the
// file is about to take is not lent already. False when that could not be read.
bool TFRM401_1::preguntarSalida(const DatosApertura& d)
{
    // Starts from no on each attempt, so an answer given before a failed generation is not carried
    // over to the next one.
    m_darSalida = false;
    if (!m_educativo || liveSettings().number(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), 0) <= 0)
        return true;
    bool libre = false;
    if (!protegido([&] {
            // The number is only a forecast at this point, good enough to decide whether to ask.
            // Prestamo checks the final number again inside the transaction.
            DMOdonto->FolioExp(d.anio, d.cd);
            Dataset* p1 = DMOdonto->PrestamoExp1;
            p1->reopen({{QStringLiteral("EXP"), QString(DMOdonto->FExp)}, {QStringLiteral("CENT"), d.cent}});
            libre = p1->isEmpty();
        }))
        return false;
    // The question stands outside protegido, after the reading has finished, so no database step
    // is open while the user thinks.
    if (libre)
        m_darSalida = Messages::question(PreguntaPrestamo, QStringLiteral("Información"));
    return true;
}

// The admission gets its student (none outside an educational institution).
void TFRM401_1::canalizarAdmision(const DatosApertura& d)
{
    Dataset* adm = DMOdonto->Admision1;
    adm->reopen({{QStringLiteral("FOLIO"), d.folio}, {QStringLiteral("CENT"), d.centro}});
    if (adm->isEmpty())
        throw DbError(QStringLiteral("No se encontró la admisión %1.").arg(d.folio));
    // The row is known to exist here: an admission that is not found has thrown above, which keeps
    // the later steps of the file from running.
    adm->edit();
    // d.matricula is filled by then, because listoParaGenerar demands an accepted student at an
    // educational institution. Elsewhere the column is left untouched and only NOMBRE is emptied.
    if (m_educativo)
        adm->fieldByName(QStringLiteral("CANALIZADOA")).setAsInteger(d.matricula);
    adm->fieldByName(QStringLiteral("NOMBRE")).setAsString(m_educativo ? vacio(d.alumno) : QStringLiteral(""));
    adm->post();
}

// The file itself, with no payment note.
void TFRM401_1::registrarExpediente(const DatosApertura& d, const QString& expediente, qint32 folExp)
{
    // The flag reaches the procedure as "S" or "N". For class 1 the employee box was cleared, so
    // P_NUMEMPL is 0, and without a validated employee P_DEPENDENCIA is an empty text.
    const bool control = liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("controlexp"));
    kadmo::StoredProc* exp = DMOdonto->registra_expedientes_p;
    exp->setParams({{QStringLiteral("P_CAMPUS"), d.cd},
                    {QStringLiteral("P_EXPEDIENTE"), expediente},
                    {QStringLiteral("P_FECHA"), m_destino->fechaNota()},
                    {QStringLiteral("P_NOMBRE"), d.nombrePaciente},
                    {QStringLiteral("P_FOLIO"), d.folio},
                    {QStringLiteral("P_CAJA"), 0},
                    {QStringLiteral("P_NOTAVTA"), 0},
                    {QStringLiteral("P_STATUS"), QStringLiteral("AU")},
                    {QStringLiteral("P_OBSERVACION"), QStringLiteral("")},
                    {QStringLiteral("P_EXPEDIENTEOLD"), QStringLiteral("")},
                    {QStringLiteral("P_PRESTACION"), d.clase},
                    {QStringLiteral("P_NUMEMPL"), numEmpleado()},
                    {QStringLiteral("P_EMPLEADO"), vacio(Edit4->text())},
                    {QStringLiteral("P_DEPENDENCIA"), m_empleadoValido ? vacio(m_dependenciaDesc) : QStringLiteral("")},
                    {QStringLiteral("P_CENTRO"), d.cent},
                    {QStringLiteral("P_FOLIOEXP"), folExp},
                    {QStringLiteral("P_CONTROL"), control ? QStringLiteral("S") : QStringLiteral("N")}});
    exp->execProc();
}

// The balance carried over from the previous system: in the cashier's books and as the
// patient's advance.
void TFRM401_1::registrarSaldo(const DatosApertura& d, const QString& expediente)
{
    const LoginContext& login = caja::login();
    kadmo::StoredProc* odo = DMIngresosCaja->registra_anticipo_odontologia_p;
    // The cashier's procedure gets the patient's name both joined and in trimmed parts. It takes
    // no amount; the balance itself is passed only to the second procedure.
    odo->setParams({{QStringLiteral("P_NUMCAJA"), int(login.Caja)},
                    {QStringLiteral("P_EXPEDIENTE"), expediente},
                    {QStringLiteral("P_PACIENTE"), caja::NombreAlumno(d.paterno, d.materno, d.paciente)},
                    {QStringLiteral("P_TURNO"), QString(login.Turno)},
                    {QStringLiteral("P_CENTRO"), d.cent},
                    {QStringLiteral("P_PRESTACION"), d.clase < 1 ? 0 : d.clase},
                    {QStringLiteral("P_PATERNO"), d.paterno.trimmed()},
                    {QStringLiteral("P_MATERNO"), d.materno.trimmed()},
                    {QStringLiteral("P_NOMBRE"), d.paciente.trimmed()}});
    odo->execProc();

    kadmo::StoredProc* ant = DMOdonto->registra_anticipos_a;
    // Nothing of the advance has been used yet, so total and remaining balance are equal: 500
    // brought over is stored as 500 and 500. The receipt is the cash desk number followed by "-0",
    // for example "3-0".
    ant->setParams({{QStringLiteral("P_CAMPUS"), d.cd},
                    {QStringLiteral("P_EXPEDIENTE"), expediente},
                    {QStringLiteral("P_RECIBO_ANTICIPO"), QString::number(login.Caja) + QStringLiteral("-0")},
                    {QStringLiteral("P_PATERNO"), d.paterno},
                    {QStringLiteral("P_MATERNO"), d.materno},
                    {QStringLiteral("P_PACIENTE"), d.paciente},
                    {QStringLiteral("P_MATRICULA"), 0},
                    {QStringLiteral("P_ALUMNO"), QStringLiteral("")},
                    {QStringLiteral("P_IMPORTE_TOT"), d.importe.toDouble()},
                    {QStringLiteral("P_SALDO"), d.importe.toDouble()},
                    {QStringLiteral("P_NOMBRETRATAMIENTO"), QStringLiteral("SALDO GENERADO EN SISTEMA ANTERIOR")},
                    {QStringLiteral("P_PAGO_INICIAL"), 0}});
    ant->execProc();
}

// The loan of a new file to the student; runs inside the file's transaction.
void TFRM401_1::Prestamo(const QString& expediente, int matricula)
{
    LoginContext& login = caja::login();
    Dataset* p1 = DMOdonto->PrestamoExp1;
    // Looks again for a loan of the final number at this centre and leaves quietly when there is
    // one, so the same file is not lent twice.
    p1->reopen({{QStringLiteral("EXP"), expediente}, {QStringLiteral("CENT"), QString(login.Cent)}});
    if (!p1->isEmpty())
        return;
    Dataset* p = DMOdonto->PrestamoExp;
    p->close();
    p->open();
    p->append();
    p->fieldByName(QStringLiteral("MATRICULA")).setAsInteger(matricula);
    p->fieldByName(QStringLiteral("CAMPUS")).setAsString(login.Cd);
    p->fieldByName(QStringLiteral("EXPEDIENTE")).setAsString(expediente);
    // The patient's name is read from the current admission record, so this relies on
    // datosApertura having placed the cursor on the chosen row.
    p->fieldByName(QStringLiteral("NOMBRE")).setAsString(campo(DMOdonto->AdmisionesAU, "NOMBREPACIENTE").trimmed());
    p->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("PR"));
    p->fieldByName(QStringLiteral("FECHA_PRESTAMO")).setAsDate(kadmo::Clock::today());
    p->fieldByName(QStringLiteral("CENTRO")).setAsString(login.Cent);
    p->fieldByName(QStringLiteral("ALUMNO")).setAsString(Edit7->text());
    p->post();
}

void TFRM401_1::terminar(int clase, const QString& centro, const QString& centroDesc)
{
    // By now the payment window already holds the assigned data. An error while reading the
    // caption is therefore only reported, and the dialog still closes as accepted.
    protegido([&] {
        Dataset* p = DMIngresosCaja->Prestaciones;
        p->close();
        p->open();
        if (p->locate(QStringLiteral("PRESTACION"), clase))
            m_destino->setEtiquetaPrestacion(campo(p, "DESCRIPCION"));
    });
    // The origin is shown only when the admission comes from another centre than the cashier's.
    // The login value is trimmed because centro arrives trimmed, and padding alone would make
    // equal codes look different.
    if (centro != QString(caja::login().Cent).trimmed())
        m_destino->mostrarOrigen(QStringLiteral("Origen de la Admisión:"), centroDesc);
    LkComboBox1->posicionar();
    LkComboBox2->posicionar();
    accept();
}

void TFRM401_1::BitBtn2Click() { reject(); }
