/*
 * Runs a desk dialog that lends files to students and records their return. A number confirmed
 * with Enter goes through BuscarAlumno or BuscarExpediente, which fill the name boxes, and then
 * normally through ReglasPrestamo, which loads the open loans into the grid and decides which
 * buttons may be used. Lending appends a row with status PR and returning turns it to RG, each
 * inside a transaction, and the rules run again afterwards. The steps share Encontro, m_hallado
 * and m_porTecleo, which Limpiar resets. The look-ups need the datasets that enlazar binds once
 * the data modules exist.
 */
#include "client/admisiones/tfrm503.h"

#include "client/admisiones/prestamos.h"
#include "client/data/dmsupport.h"
#include "client/data/expedientetecleado.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/app/clock.h"
#include "platform/report/reporterror.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

TFRM503* FRM503 = nullptr;

using kadmo::Dataset;
using kadmo::Messages;
using namespace prestamos;

const QString TFRM503::Banner = QStringLiteral(" Ya cuenta con el maximo de expedientes prestados.");
const QString TFRM503::PreguntaPrestar = QStringLiteral("Desea darle salida al expediente?");
const QString TFRM503::Prestado = QStringLiteral("Expediente prestado, presione cualquier tecla para continuar.");
const QString TFRM503::PreguntaDevuelto = QStringLiteral("El expediente fue devuelto?");
QString TFRM503::preguntaDevuelto(const QString& expediente, const QString& paciente)
{
    // The question names the loan it closes: the grid's row may not be the file last typed.
    return PreguntaDevuelto + QStringLiteral("\n\nExpediente: ") + expediente
           + (paciente.isEmpty() ? QString() : QStringLiteral(" ") + paciente);
}
const QString TFRM503::SinPrestamos = QStringLiteral("No se encuentra registrado ningún expediente prestado.");
const QString TFRM503::ExpedienteInvalido
    = QStringLiteral("El número de expediente sólo lleva dígitos y una diagonal con el año (por ejemplo 00012/25), "
                     "verifique su información.");
const QString TFRM503::MatriculaInvalida = QStringLiteral("La matrícula sólo lleva dígitos, verifique su información.");
const QString TFRM503::MatriculaNoRegistrada
    = QStringLiteral("La matrícula no se encuentra registrada o esta capturada incorrectamente, verifique su "
                     "información.");
const QString TFRM503::ErrorLectura
    = QStringLiteral("No se pudo leer la información de los préstamos de la base de datos.");
const QString TFRM503::ErrorPrestar
    = QStringLiteral("No se pudo registrar el préstamo del expediente; no se guardó nada.");
const QString TFRM503::ErrorRegresar
    = QStringLiteral("No se pudo registrar la devolución del expediente; no se guardó nada.");
const QString TFRM503::ErrorInforme = QStringLiteral("No se pudo mostrar el reporte.");
const QString TFRM503::YaDevuelto
    = QStringLiteral("Este préstamo ya no está abierto: otra estación registró la devolución. No se guardó nada.");
const QString TFRM503::SinLimite
    = QStringLiteral("El número de expedientes por alumno es 0: asígnelo en el Panel de Control (Expedientes por "
                     "Alumno) para poder prestar expedientes.");
// Ends in a blank because the holder's number and name are appended, both by the rules and by the
// check made inside the lending transaction.
const QString TFRM503::YaPrestado = QStringLiteral("El expediente ya se encuentra prestado a la matricula: ");

namespace {

// Dereferences FRM000 unchecked, so a caller must know the main form exists; cd() and cent() test
// it first and give an empty string without it.
LoginContext& login() { return FRM000->Login; }
QString cd() { return FRM000 ? QString(login().Cd) : QString(); }
QString cent() { return FRM000 ? QString(login().Cent) : QString(); }

// The blanks are trimmed so that padding in a column cannot upset comparisons such as the loan's
// centre against cent(), or leave stray spaces in the messages.
QString campo(Dataset* d, const char* nombre)
{
    return d->fieldByName(QString::fromLatin1(nombre)).asString().trimmed();
}

// Any engine name other than Informix selects the Firebird form of the statements.
Motor motor() { return liveSettings().engine() == QLatin1String("Informix") ? Motor::Informix : Motor::Firebird; }

// Returns the keyboard to a box after a warning, with its text selected.
void enfocar(QLineEdit* e)
{
    e->setFocus();
    e->selectAll();
}

} // namespace

TFRM503::TFRM503(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FRM503"));
    // A caption of its own, so the desk tells this dialog from the others at a glance.
    setWindowTitle(QStringLiteral("Prestamo de Expedientes"));
    // The widgets must exist before Limpiar, which clears, disables and focuses them. The data
    // modules need not: enlazar does nothing without DMOdonto and is tried again by later calls.
    construir();
    Limpiar();
}

TFRM503::~TFRM503()
{
    // The global pointer is cleared only when it points at this instance, so destroying one dialog
    // does not drop the reference to another.
    if (FRM503 == this)
        FRM503 = nullptr;
}

// Builds the widgets and wires their signals without touching any dataset. The two search rows are
// created here but enter the layout later, when ordenarFilas places them in the order of the
// current mode.
void TFRM503::construir()
{
    auto* raiz = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Prestamo de Expedientes"), this);
    QFont f = Label1->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    Label1->setFont(f);
    raiz->addWidget(Label1);

    RadioGroup1 = new QGroupBox(QStringLiteral("Buscar por"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* modos = new QHBoxLayout(RadioGroup1);
    RadioMatricula = new QRadioButton(QStringLiteral("Matricula"), RadioGroup1);
    RadioExpediente = new QRadioButton(QStringLiteral("Expediente"), RadioGroup1);
    RadioMatricula->setChecked(true);
    modos->addWidget(RadioMatricula);
    modos->addWidget(RadioExpediente);
    modos->addStretch();
    raiz->addWidget(RadioGroup1);

    // The two rows trade places with the search mode.
    m_filas = new QVBoxLayout;
    FilaMatricula = new QWidget(this);
    auto* fm = new QHBoxLayout(FilaMatricula);
    fm->setContentsMargins(0, 0, 0, 0);
    fm->addWidget(new QLabel(QStringLiteral("Matricula"), FilaMatricula));
    Edit6 = new QLineEdit(FilaMatricula);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit6->setMaxLength(9);
    // An empty box is acceptable to the pattern, so Enter still emits returnPressed and
    // Edit6KeyEnter decides what to do. Nine digits at most, 999999999, also keep the number
    // within a 32-bit int.
    Edit6->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), Edit6));
    Edit6->setFixedWidth(110);
    fm->addWidget(Edit6);
    Edit7 = new QLineEdit(FilaMatricula);
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Edit7->setReadOnly(true);
    // The name is filled by BuscarAlumno and cannot be typed. BitBtn1Click relies on that: a name
    // here means that a student was looked up.
    Edit7->setFocusPolicy(Qt::NoFocus);
    fm->addWidget(Edit7, 1);

    FilaExpediente = new QWidget(this);
    auto* fe = new QHBoxLayout(FilaExpediente);
    fe->setContentsMargins(0, 0, 0, 0);
    fe->addWidget(new QLabel(QStringLiteral("Expediente"), FilaExpediente));
    Edit2 = new QLineEdit(FilaExpediente);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(8);
    Edit2->setFixedWidth(90);
    Edit2->setToolTip(QStringLiteral("F5: lista de expedientes"));
    fe->addWidget(Edit2);
    SpeedButton1 = new QToolButton(FilaExpediente);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Lista de expedientes (F5)"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    fe->addWidget(SpeedButton1);
    // The loop takes the addresses of the members so that it can assign the three name boxes
    // themselves, not copies of their pointers.
    for (QLineEdit** e : {&Edit3, &Edit4, &Edit5}) {
        *e = new QLineEdit(FilaExpediente);
        (*e)->setReadOnly(true);
        (*e)->setFocusPolicy(Qt::NoFocus);
        fe->addWidget(*e, 1);
    }
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit3->setPlaceholderText(QStringLiteral("Apellido Paterno"));
    Edit4->setPlaceholderText(QStringLiteral("Apellido Materno"));
    Edit5->setPlaceholderText(QStringLiteral("Nombre(s)"));
    // The layout is still empty here; adding it now fixes the place of the two rows above the
    // picker and the grid.
    raiz->addLayout(m_filas);

    PanelSelector = new QWidget(this);
    PanelSelector->setObjectName(QStringLiteral("PanelSelector"));
    auto* ps = new QVBoxLayout(PanelSelector);
    ps->setContentsMargins(0, 0, 0, 0);
    auto* filtro = new QHBoxLayout;
    SpeedButton2 = new QToolButton(PanelSelector);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Filtro"));
    SpeedButton2->setToolTip(QStringLiteral("Activar Filtro de Busqueda"));
    filtro->addWidget(SpeedButton2);
    EditFiltro = new QLineEdit(PanelSelector);
    EditFiltro->setObjectName(QStringLiteral("EditFiltro"));
    EditFiltro->setPlaceholderText(QStringLiteral("Texto a buscar"));
    EditFiltro->hide();
    filtro->addWidget(EditFiltro, 1);
    ps->addLayout(filtro);
    GridSelector = new kadmo::DBGrid(PanelSelector);
    GridSelector->setObjectName(QStringLiteral("GridSelector"));
    GridSelector->setMinimumHeight(160);
    ps->addWidget(GridSelector);
    PanelSelector->hide();
    raiz->addWidget(PanelSelector);

    DBGrid1 = new kadmo::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setMinimumHeight(150);
    raiz->addWidget(DBGrid1, 1);

    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    QFont fb = Label9->font();
    fb.setBold(true);
    fb.setPointSize(fb.pointSize() + 2);
    Label9->setFont(fb);
    Label9->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; padding: 4px; }"));
    Label9->hide();
    raiz->addWidget(Label9);

    auto* botones = new QHBoxLayout;
    auto boton = [&](QPushButton*& b, const char* nombre, const QString& texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nombre));
        // In a QDialog an auto-default button would be pressed by Enter in a line edit, so the
        // Enter that starts a look-up could also lend or return a file.
        b->setAutoDefault(false);
        botones->addWidget(b);
    };
    boton(BitBtn1, "BitBtn1", QStringLiteral("Prestar Exp."));
    boton(BitBtn2, "BitBtn2", QStringLiteral("Regresar Exp."));
    boton(BitBtn3, "BitBtn3", QStringLiteral("Imprimir H.C."));
    boton(BitBtn4, "BitBtn4", QStringLiteral("H.C. Alumno"));
    boton(BitBtn5, "BitBtn5", QStringLiteral("&Expedientes Prestados"));
    botones->addStretch();
    boton(BitBtn6, "BitBtn6", QStringLiteral("&Limpiar Campos"));
    raiz->addLayout(botones);

    // One connection is enough: the two radio buttons exclude each other, so this one toggles on a
    // change in either direction and the form is cleared once per change.
    connect(RadioMatricula, &QRadioButton::toggled, this, [this](bool) { RadioGroup1Click(); });
    connect(Edit6, &QLineEdit::returnPressed, this, &TFRM503::Edit6KeyEnter);
    connect(Edit2, &QLineEdit::returnPressed, this, &TFRM503::Edit2KeyEnter);
    // setText raises textChanged but not textEdited, so this handler does not call itself. The
    // cursor is put back because setText moves it to the end, which would disturb typing in the
    // middle of the number.
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int p = Edit2->cursorPosition();
            Edit2->setText(t.toUpper());
            Edit2->setCursorPosition(p);
        }
    });
    // Lets eventFilter see the keys of this box, where F5 opens the picker.
    Edit2->installEventFilter(this);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFRM503::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFRM503::SpeedButton2Click);
    // The picker may not be bound yet, hence the null tests. An empty text switches the filter
    // off, so the whole list shows again.
    connect(EditFiltro, &QLineEdit::textChanged, this, [this] {
        if (m_modeloSelector && m_modeloSelector->dataset())
            m_modeloSelector->dataset()->setFiltered(m_filtro && !EditFiltro->text().isEmpty());
    });
    connect(EditFiltro, &QLineEdit::returnPressed, this, [this] { GridSelector->setFocus(); });
    connect(GridSelector, &QAbstractItemView::doubleClicked, this, [this] { SelectorElegir(); });
    GridSelector->setEnterHandler([this](const QModelIndex&) {
        SelectorElegir();
        return true;
    });
    // A click is handled apart from currentRowChanged, because clicking the row that is already
    // current changes no row but still means that the desk chose it.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] { DBGrid1CellClick(); });
    // Which of the two the desk chose last: a file typed in the box or a row of the grid.
    connect(Edit2, &QLineEdit::textEdited, this, [this] { m_porTecleo = true; });

    connect(BitBtn1, &QPushButton::clicked, this, &TFRM503::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM503::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFRM503::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFRM503::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFRM503::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFRM503::BitBtn6Click);

    resize(900, 560);
}

// The datasets come from the data modules, which start-up may make after this dialog.
void TFRM503::enlazar()
{
    // m_modelo doubles as the mark that binding is done, so repeated calls cost nothing and create
    // no second set of objects. Only DMOdonto is tested: DMEscolares and DMLocal are used below
    // and must exist by the time it does.
    if (m_modelo || !DMOdonto)
        return;
    m_modelo = new kadmo::DatasetModel(DMOdonto->PrestamoExp2, this);
    m_modelo->setReadOnly(true);
    m_modelo->setColumns(
        {kadmo::DatasetModel::Column::of(QStringLiteral("EXPEDIENTE"), QStringLiteral("Expediente"), 80),
         kadmo::DatasetModel::Column::of(QStringLiteral("NOMBRE"), QStringLiteral("Paciente"), 300),
         kadmo::DatasetModel::Column::of(QStringLiteral("FECHA_PRESTAMO"), QStringLiteral("Fecha de Prestamo"), 130),
         kadmo::DatasetModel::Column::of(QStringLiteral("CAMPUS"), QStringLiteral("Ciudad"), 60),
         kadmo::DatasetModel::Column::of(QStringLiteral("CENTRO"), QStringLiteral("Centro"), 60)});
    DBGrid1->setDatasetModel(m_modelo);
    // The current row also moves when the code reopens or repositions the loans. The focus test
    // keeps those moves from counting as a choice made by the desk.
    connect(m_modelo, &kadmo::DatasetModel::currentRowChanged, this, [this] {
        if (DBGrid1->hasFocus())
            m_porTecleo = false;
    });

    // The payment window's file picker is the module's CargarExp, with a filter of its own.
    m_selector = dm::propio(*DMOdonto->CargarExp, this, QStringLiteral("SelectorPrestamo"));
    // Answers whether a file has an open loan at a centre. ReglasPrestamo asks it to decide the
    // buttons, and BitBtn1Click asks again inside its transaction.
    m_abierto = dm::propio(*DMOdonto->PrestamoExp1, this, QStringLiteral("PrestamoAbierto"));
    m_expedienteHC = dm::propio(*DMOdonto->Expedientes1b, this, QStringLiteral("ExpedienteHistoria"));
    m_centro = dm::propio(*DMOdonto->CtroAtencion4, this, QStringLiteral("CentroPrestamo"));
    m_padron = dm::propio(*DMEscolares->MatriculaPadron, this, QStringLiteral("PadronPrestamo"));
    m_posgrado = dm::propio(*DMEscolares->Bposgrado, this, QStringLiteral("PosgradoPrestamo"));
    m_unidades = dm::propio(*DMLocal->Unidades, this, QStringLiteral("UnidadesPrestamo"));
    // The questionnaire keeps DatosGenerales1 in edit for its folio: the form reads its own.
    m_generales = new Dataset(QStringLiteral("GeneralesHistoria"), this);
    // It shares the connection of the module's dataset but has its own statement, parameters and
    // cursor, so opening it leaves that dataset's row and edit state alone.
    m_generales->setConnection(DMOdonto->DatosGenerales1->connection());
    m_generales->setSql(QStringLiteral("select domicilio, colonia, ciudad, cod_postal, edad from datosgenerales "
                                       "where folio=:folio"));
    m_generales->paramByName(QStringLiteral("FOLIO")).setDataType(kadmo::FieldType::Integer);
    m_generales->setReadOnly(true);

    m_modeloSelector = new kadmo::DatasetModel(m_selector, this);
    m_modeloSelector->setReadOnly(true);
    m_modeloSelector->setColumns(
        {kadmo::DatasetModel::Column::of(QStringLiteral("EXPEDIENTE"), QStringLiteral("Exp."), 70),
         kadmo::DatasetModel::Column::of(QStringLiteral("PATERNO"), QStringLiteral("Apellido Paterno"), 140),
         kadmo::DatasetModel::Column::of(QStringLiteral("MATERNO"), QStringLiteral("Apellido Materno"), 140),
         kadmo::DatasetModel::Column::of(QStringLiteral("PACIENTE"), QStringLiteral("Paciente"), 180),
         kadmo::DatasetModel::Column::of(QStringLiteral("FECHA_NAC"), QStringLiteral("Fecha Nac."), 80),
         kadmo::DatasetModel::Column::of(QStringLiteral("EDAD"), QStringLiteral("Edad"), 40),
         kadmo::DatasetModel::Column::of(QStringLiteral("CENTRO"), QStringLiteral("Centro"), 50)});
    GridSelector->setDatasetModel(m_modeloSelector);

    kadmo::Connection* clinica = DMOdonto->Expe->connection();
    // Has no statement yet: BuscarExpediente sets one for the engine in use at each look-up.
    m_expe = new Dataset(QStringLiteral("ExpePrestamo"), this);
    m_expe->setConnection(clinica);
    m_expe->setReadOnly(true);
    m_cambio = new Dataset(QStringLiteral("DevolucionPrestamo"), this);
    m_cambio->setConnection(clinica);
    // The condition on status makes a return happen once. If the loan was closed meanwhile, the
    // update touches 0 rows, and BitBtn2Click reads that count to tell the desk.
    m_cambio->setSql(QStringLiteral("update prestamo_exp set status='RG', fecha_devolucion=:hoy "
                                    "where consec=:consec and status='PR'"));
    m_cambio->paramByName(QStringLiteral("HOY")).setDataType(kadmo::FieldType::Date);
    m_cambio->paramByName(QStringLiteral("CONSEC")).setDataType(kadmo::FieldType::Integer);
}

// Runs a database step and turns an exception into a message and a false result. Most callers
// collect values in locals inside the step and fill the boxes after it succeeds, so a failed read
// does not leave half of a new record on the form.
bool TFRM503::leer(const std::function<void()>& paso)
{
    try {
        paso();
        return true;
    } catch (const std::exception& e) {
        Messages::failure(ErrorLectura, QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFRM503::porExpediente() const { return RadioExpediente->isChecked(); }

// Checking the other button fires the toggled signal and so clears the form through Limpiar;
// asking for the mode already in use changes nothing.
void TFRM503::setPorExpediente(bool expediente) { (expediente ? RadioExpediente : RadioMatricula)->setChecked(true); }

int TFRM503::maximo() const
{
    // A limit of 0 blocks lending altogether, since the rules demand n < L and n is never
    // negative.
    return liveSettings().number(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), 0);
}

int TFRM503::matricula() const
{
    bool ok = false;
    const int m = Edit6->text().trimmed().toInt(&ok);
    // 0 stands for "no student": an empty or unreadable box gives it, and callers test for 0 or
    // for a value not above it. Leading zeros do not matter, so 000123 reads as 123.
    return ok ? m : 0;
}

void TFRM503::ordenarFilas()
{
    // removeWidget takes a row out of the layout without deleting it, as its parent still owns it.
    // On the first call neither row is in the layout yet and the removal has no effect.
    m_filas->removeWidget(FilaMatricula);
    m_filas->removeWidget(FilaExpediente);
    if (porExpediente()) {
        m_filas->addWidget(FilaExpediente);
        m_filas->addWidget(FilaMatricula);
    } else {
        m_filas->addWidget(FilaMatricula);
        m_filas->addWidget(FilaExpediente);
    }
    // The tab order is set again to follow the new visual order, so that Tab goes from the search
    // box of the mode to the other one.
    setTabOrder(porExpediente() ? Edit2 : Edit6, porExpediente() ? Edit6 : Edit2);
}

// Returns the form to the state of a new search: loans closed, boxes empty, the four loan buttons
// off. It also undoes the lock that step 5 of ReglasPrestamo puts on the file box and the picker.
// The search mode, Ban and the picker's filter are kept.
void TFRM503::Limpiar()
{
    enlazar();
    if (DMOdonto)
        DMOdonto->PrestamoExp2->close();
    // BitBtn5 and BitBtn6 are left out because the centre's list and the clearing of the form do
    // not depend on a search.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setEnabled(false);
    Edit2->clear();
    Edit2->setReadOnly(false);
    m_porTecleo = false;
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit6->clear();
    Edit7->clear();
    SpeedButton1->setEnabled(true);
    PanelSelector->hide();
    Label9->hide();
    Encontro = false;
    m_hallado = false;
    ordenarFilas();
    enfocar(porExpediente() ? Edit2 : Edit6);
}

void TFRM503::RadioGroup1Click() { Limpiar(); }

void TFRM503::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Ban is set by a preview, so showing the dialog again after one keeps the student and loans
    // on screen. Without that mark each show starts a new search.
    if (!Ban)
        Limpiar();
}

bool TFRM503::eventFilter(QObject* watched, QEvent* event)
{
    // F5 is consumed even when the picker is locked, so it does not reach other handlers. It obeys
    // the enabled state of the button because step 5 of the rules disables the picker that way.
    if (watched == Edit2 && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        if (SpeedButton1->isEnabled())
            SpeedButton1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ look-ups

void TFRM503::Edit6KeyEnter()
{
    if (Edit6->text().trimmed().isEmpty())
        return;
    if (!BuscarAlumno())
        return;
    // Encontro stays true when the last pass of the rules stopped at the limit or could not
    // validate the holder. Enter then looks the student up without running the rules again until
    // something resets it.
    if (!Encontro)
        ReglasPrestamo();
}

// Looks for the student in the registry first and in the postgraduate view second, and leaves the
// name in Edit7. True means that a name lookup accepted the student; on false the box is empty and
// a message has been shown.
bool TFRM503::BuscarAlumno()
{
    enlazar();
    bool ok = false;
    const int m = Edit6->text().trimmed().toInt(&ok);
    // The buttons go off before anything can fail, so an unknown student never keeps the
    // permissions of the previous one. ReglasPrestamo therefore has to enable buttons after
    // calling this, not before.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->setEnabled(false);
    if (!ok || m <= 0) {
        Edit7->clear();
        Messages::warning(MatriculaInvalida);
        enfocar(Edit6);
        return false;
    }
    int filas = 0;
    int unidad = 0;
    QString unidadDesc, nombre;
    bool aceptada = false;
    if (!leer([&] {
            kadmo::StoredProc* padron = m_padron;
            padron->reopen({{QStringLiteral("P_MATRICULA"), m}});
            filas = padron->recordCount();
            if (filas == 0)
                return;
            padron->first();
            unidad = padron->fieldByName(QStringLiteral("UNIDAD_CLAVE")).asInteger();
            unidadDesc = campo(padron, "UNIDAD_DESC");
            nombre = nombreCompleto(campo(padron, "NOMBRE_PATERNO"), campo(padron, "NOMBRE_MATERNO"),
                                    campo(padron, "NOMBRE_NOM"));
            // The registry knows students of all units it holds; one is accepted only when the
            // local Unidades query returns a row for the student's unit.
            m_unidades->reopen({{QStringLiteral("UNIDAD"), unidad}});
            aceptada = !m_unidades->isEmpty();
        })) {
        Edit7->clear();
        return false;
    }
    if (filas > 0) {
        // A student found in the registry but in a unit not accepted is refused here, without
        // trying the postgraduate view.
        if (!aceptada) {
            Edit7->clear();
            Messages::warning(QStringLiteral("El Alumno pertenece a la Facultad: ") + unidadDesc
                              + QStringLiteral(". Verifique la información con Servicios Escolares."));
            enfocar(Edit6);
            return false;
        }
        Edit7->setText(nombre);
        return true;
    }
    // Not in the registry: the postgraduate view, as the file opening does.
    QString posgrado;
    if (!leer([&] {
            Dataset* b = m_posgrado;
            b->reopen({{QStringLiteral("MATRICULA"), m}});
            if (!b->isEmpty())
                posgrado = campo(b, "NOMBRES");
        })) {
        Edit7->clear();
        return false;
    }
    // A postgraduate row with an empty name counts as not registered, because the loan stores the
    // name and BitBtn1Click refuses to lend without one.
    if (!posgrado.isEmpty()) {
        Edit7->setText(posgrado);
        return true;
    }
    Edit7->clear();
    Messages::information(MatriculaNoRegistrada);
    enfocar(Edit6);
    return false;
}

void TFRM503::Edit2KeyEnter()
{
    if (Edit2->text().trimmed().isEmpty())
        return;
    if (!BuscarExpediente(false))
        return;
    // The look-up succeeds yet empties the box when the file belongs to another centre and no
    // student is given. Without the second test the rules would run for a file just refused.
    if (!Encontro && !Edit2->text().isEmpty())
        ReglasPrestamo();
}

// Resolves the typed number, finds its row in the campus and fills the names. desdeReglas is true
// when the rules look up a file taken from a loan: a missing file then gives no warning and still
// returns true, with m_hallado false.
bool TFRM503::BuscarExpediente(bool desdeReglas)
{
    // The number is read as every window reads a typed file number.
    expedientetecleado::Lectura lectura;
    if (!leer([&] {
            lectura = expedientetecleado::leer(m_expe->connection(), Edit2->text(), cd(), motor() == Motor::Firebird);
        })) {
        // A failed read withdraws the permission to lend, since m_hallado would otherwise still
        // speak for the file found before.
        m_hallado = false;
        BitBtn1->setEnabled(false);
        return false;
    }
    if (lectura.estado == expedientetecleado::Lectura::Estado::Invalido
        || lectura.estado == expedientetecleado::Lectura::Estado::Varios) {
        m_hallado = false;
        // Nothing may be lent on the names of another file.
        Edit3->clear();
        Edit4->clear();
        Edit5->clear();
        BitBtn1->setEnabled(false);
        Messages::warning(lectura.aviso());
        enfocar(Edit2);
        return false;
    }
    // When no file matched, the number as read is kept so that the message further down can name
    // what was searched.
    QString numero = lectura.hallado() ? lectura.expediente : lectura.numero;
    Edit2->setText(numero);

    bool hallado = false;
    QString paterno, materno, nombres, centro, descr;
    if (!leer([&] {
            // The dataset is closed before its statement is replaced, since the last look-up may
            // have left it open.
            m_expe->close();
            m_expe->setSql(sqlExpediente(motor()));
            m_expe->reopen({{QStringLiteral("EXPEDIENTE"), numero}, {QStringLiteral("CD"), cd()}});
            // Both conditions are needed: the reading must have settled on one file, and this
            // query must return its row.
            hallado = lectura.hallado() && !m_expe->isEmpty();
            if (!hallado)
                return;
            // The login centre's file first when the number is at several centres of the campus.
            if (!m_expe->locate(QStringLiteral("CENTRO"), cent()))
                m_expe->first();
            numero = campo(m_expe, "EXPEDIENTE");
            paterno = campo(m_expe, "PATERNO");
            materno = campo(m_expe, "MATERNO");
            nombres = campo(m_expe, "PACIENTE");
            centro = campo(m_expe, "CENTRO");
            descr = campo(m_expe, "DESCR");
        })) {
        m_hallado = false;
        BitBtn1->setEnabled(false);
        return false;
    }
    m_hallado = hallado;
    if (!hallado) {
        // Nothing may be lent on the names of another file.
        Edit3->clear();
        Edit4->clear();
        Edit5->clear();
        BitBtn1->setEnabled(false);
        if (!desdeReglas) {
            Messages::warning(QStringLiteral("No se encontró el expediente ") + numero
                              + QStringLiteral(" en este campus, verifique el número."));
            enfocar(Edit2);
            return false;
        }
        return true;
    }
    // The number as the file has it ("00002/" typed finds 00002/25): the loan records it.
    Edit2->setText(numero);
    Edit3->setText(paterno);
    Edit4->setText(materno);
    Edit5->setText(nombres);
    // The centre is checked here while no student has been given. Emptying the boxes but returning
    // true tells Edit2KeyEnter to stop without a second message.
    if (matricula() == 0) {
        if (centro != cent()) {
            Messages::warning(QStringLiteral("El expediente pertenece al centro de atención: ") + descr
                              + QStringLiteral(", el prestamo no se puede realizar."));
            Edit2->clear();
            Edit3->clear();
            Edit4->clear();
            Edit5->clear();
            m_hallado = false;
        }
        Encontro = false;
    }
    return true;
}

// ------------------------------------------------------------------ the loan rules

void TFRM503::abrirPrestamos(bool institucion)
{
    // The verexp setting widens an ordinary search from the login centre to its campus. An
    // institution search overrides it, so with institucion true the scope is Institucion whatever
    // the setting says.
    const bool verexp = liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("verexp"));
    const Busqueda busqueda = porExpediente() ? Busqueda::Expediente : Busqueda::Matricula;
    const Alcance alcance = institucion ? Alcance::Institucion : verexp ? Alcance::Campus : Alcance::Centro;
    Dataset* p = DMOdonto->PrestamoExp2;
    // Statement and parameters depend on the mode and the scope, so the dataset is closed and
    // given new ones each time. Whatever row the grid was on is lost.
    p->close();
    p->setSql(sqlPrestamos(motor(), busqueda, alcance));
    if (busqueda == Busqueda::Matricula) {
        p->paramByName(QStringLiteral("MAT")).setDataType(kadmo::FieldType::Integer);
        const int m = matricula();
        // Without a valid student number the parameter is null rather than 0, so rows stored with
        // number 0 are not asked for.
        p->paramByName(QStringLiteral("MAT")).setValue(m > 0 ? QVariant(m) : QVariant());
    } else {
        p->paramByName(QStringLiteral("EXP")).setDataType(kadmo::FieldType::String, 8);
        p->paramByName(QStringLiteral("EXP")).setValue(Edit2->text());
    }
    // The institution scope binds neither parameter, so its statement is left with the search key
    // and the status.
    if (alcance == Alcance::Campus)
        p->paramByName(QStringLiteral("CD")).setValue(cd());
    else if (alcance == Alcance::Centro)
        p->paramByName(QStringLiteral("CENT")).setValue(cent());
    p->paramByName(QStringLiteral("STATUS")).setValue(QStringLiteral("PR"));
    p->open();
}

// Decides what the desk may do from the open loans, the limit and the boxes. The numbered steps
// depend on their order, as each returns once it has settled the buttons. trasRegreso is true
// after a return and silences the notice about a limit of 0, which would say nothing useful at
// that moment.
void TFRM503::ReglasPrestamo(bool trasRegreso)
{
    Dataset* p = DMOdonto->PrestamoExp2;
    const int L = maximo();
    // Counts the rows of the list just opened, so it depends on the search mode and on the scope
    // chosen by abrirPrestamos.
    int n = 0;
    QString centro1, campus1, expediente1, nombre1, alumno1;
    int matricula1 = 0;
    // Copies the first loan into locals, because step 5 may reopen the same dataset. It leaves the
    // cursor on that row, which step 2 relies on when it reads the centre's name.
    auto primera = [&] {
        n = p->recordCount();
        if (n == 0)
            return;
        p->first();
        centro1 = campo(p, "CENTRO");
        campus1 = campo(p, "CAMPUS");
        expediente1 = campo(p, "EXPEDIENTE");
        nombre1 = campo(p, "NOMBRE");
        alumno1 = campo(p, "ALUMNO");
        matricula1 = p->fieldByName(QStringLiteral("MATRICULA")).asInteger();
    };
    // 1. The open loans found.
    if (!leer([&] {
            abrirPrestamos(false);
            primera();
        }))
        return;

    // 2. A student holding loans.
    if (n > 0) {
        Encontro = true;
        Edit6->setText(QString::number(matricula1));
        // This call turns the four buttons off, so the enabling below must come after it. A
        // refused holder ends the rules with those buttons off.
        if (!BuscarAlumno())
            return;
        if (centro1 != cent() && n == L) {
            Edit3->setText(nombre1);
            QString nombreCentro;
            // The result is ignored on purpose of the flow: if the name cannot be read, the error
            // is shown and the warning still appears, only without the centre's name.
            leer([&] { nombreCentro = p->fieldByName(QStringLiteral("CLNombreCentro")).asString().trimmed(); });
            Messages::warning(QStringLiteral("El expediente físico debe ser regresado al centro de atención: ")
                              + nombreCentro);
            // A loan of another centre can be returned from here only when it is of the login's
            // campus; BitBtn2Click still applies its own test on the centre.
            if (campus1 == cd())
                BitBtn2->setEnabled(true);
        }
    } else {
        Encontro = false;
        (porExpediente() ? Edit6 : Edit2)->setFocus();
    }

    // 3. At the limit (a student with no loan is never at it: there is no loan to show).
    if (n == L && n > 0) {
        Edit2->setText(expediente1);
        // The number in the box now comes from a loan, not from the keyboard, so a return must go
        // by the grid's row.
        m_porTecleo = false;
        BuscarExpediente(true);
        DBGrid1->setFocus();
        // Example: with a limit of 3 and 3 loans found, the first of this centre, lending goes
        // off, the return and both reports go on, and the red banner names the student. If the
        // first loan is of another centre, step 2 has already given the warning and set the return
        // button.
        if (centro1 == cent()) {
            BitBtn1->setEnabled(false);
            BitBtn2->setEnabled(true);
            BitBtn3->setEnabled(true);
            BitBtn4->setEnabled(true);
            Label9->setText(Edit7->text() + Banner);
            Label9->show();
        }
        return;
    }

    // 4. Below or above it: the student no longer holds the maximum.
    Edit2->setFocus();
    Encontro = false;
    Label9->hide();
    bool abierto = false;
    int otraMatricula = 0;
    QString otroAlumno;
    // Asks about the file itself at this centre, since the list opened by student does not show
    // who else may hold it.
    if (!leer([&] {
            Dataset* p1 = m_abierto;
            p1->reopen({{QStringLiteral("EXP"), Edit2->text()}, {QStringLiteral("CENT"), cent()}});
            abierto = !p1->isEmpty();
            if (abierto) {
                otraMatricula = p1->fieldByName(QStringLiteral("MATRICULA")).asInteger();
                otroAlumno = campo(p1, "ALUMNO");
            }
        }))
        return;
    // The file is out with someone else, so it cannot be lent; the holder's number and name tell
    // the desk whom to ask.
    if (abierto && otraMatricula != matricula()) {
        BitBtn1->setEnabled(false);
        Messages::warning(YaPrestado + QString::number(otraMatricula) + QLatin1Char(' ') + otroAlumno);
        return;
    }
    // The same student already holds this file, so the only sensible step is its return.
    if (abierto) {
        BitBtn2->setEnabled(true);
        return;
    }
    // Handles a student and a file given together. With a limit of 3 and 2 loans, lending is
    // allowed if the file was found; with a limit of 0 and no loans, 0 < 0 fails, lending stays
    // off and SinLimite explains why.
    if (n <= L && !Edit2->text().isEmpty() && matricula() > 0) {
        // Only a file the look-up found can leave the centre, and only below the limit.
        BitBtn1->setEnabled(n < L && m_hallado && !Edit7->text().isEmpty());
        if (L <= 0 && !trasRegreso)
            Messages::warning(SinLimite);
        // With no loan found, or with the first one at another centre, there is nothing to return
        // from here, and the button may still be on from an earlier pass.
        if (n == 0 || centro1 != cent())
            BitBtn2->setEnabled(false);
        return;
    }
    // Loans were found but either no file is given or their number exceeds the limit. The desk may
    // then return one or print, and nothing here enables lending.
    if (n > 0) {
        if (matricula() == 0) {
            Edit6->setText(QString::number(matricula1));
            Edit7->setText(alumno1);
        }
        // A file typed for a student over a limit of 0 would leave the desk with a
        // disabled button and no reason.
        if (L <= 0 && !Edit2->text().isEmpty() && !trasRegreso)
            Messages::warning(SinLimite);
        BitBtn2->setEnabled(true);
        BitBtn3->setEnabled(true);
        BitBtn4->setEnabled(true);
        if (centro1 != cent())
            BitBtn1->setEnabled(false);
        return;
    }

    // 5. Loans elsewhere in the institution.
    bool fuera = false;
    // Reached when the narrower scope found nothing. The same dataset is reopened over the
    // institution, so the grid shows the loans found there.
    if (!leer([&] {
            abrirPrestamos(true);
            fuera = !p->isEmpty();
        }))
        return;
    if (fuera) {
        Messages::warning(QStringLiteral("El alumno ") + Edit6->text() + QLatin1Char(' ') + Edit7->text()
                          + QStringLiteral(" tiene prestamos en ") + QString(login().Institucion).trimmed()
                          + QLatin1Char('.'));
        // With loans elsewhere no file may be chosen for this student: both ways of entering one
        // are shut, and SelectorElegir checks the same lock. Limpiar opens them again.
        Edit2->setReadOnly(true);
        SpeedButton1->setEnabled(false);
    }
}

void TFRM503::DBGrid1CellClick()
{
    // From now on a return applies to the clicked row, even if a file number was typed before.
    m_porTecleo = false;
    Dataset* p = DMOdonto ? DMOdonto->PrestamoExp2 : nullptr;
    if (!p || !p->active() || p->isEmpty())
        return;
    // This handler can only take the permission to lend away; clicking a row of the login centre
    // does not give it back.
    if (campo(p, "CENTRO") != cent())
        BitBtn1->setEnabled(false);
}

// ------------------------------------------------------------------ lend and return

void TFRM503::BitBtn1Click()
{
    if (!BitBtn1->isEnabled())
        return;
    // The student box can be changed after the rules enabled the button, so the conditions are
    // tested again before asking anything.
    if (!m_hallado || matricula() <= 0 || Edit7->text().isEmpty()) {
        BitBtn1->setEnabled(false);
        return;
    }
    if (!Messages::question(PreguntaPrestar, QStringLiteral("Información")))
        return;
    Dataset* p = DMOdonto->PrestamoExp2;
    kadmo::Connection* c = p->connection();
    const QString expediente = Edit2->text().trimmed();
    QString motivo;
    try {
        // The check and the insertion share one transaction, and all paths below end it before a
        // message is shown, so no transaction stays open while the desk reads.
        c->startTransaction();
        // Another workstation may have lent the file since the rules ran.
        Dataset* p1 = m_abierto;
        p1->reopen({{QStringLiteral("EXP"), expediente}, {QStringLiteral("CENT"), cent()}});
        if (!p1->isEmpty()) {
            // The reason is only kept here. A text in motivo makes the transaction roll back, and
            // the warning is shown after that.
            motivo = YaPrestado + p1->fieldByName(QStringLiteral("MATRICULA")).asString() + QLatin1Char(' ')
                     + campo(p1, "ALUMNO");
        } else {
            // append needs an open dataset, and a failed attempt may have left this one closed.
            if (!p->active())
                abrirPrestamos(false);
            p->append();
            p->fieldByName(QStringLiteral("MATRICULA")).setValue(matricula());
            p->fieldByName(QStringLiteral("CAMPUS")).setAsString(cd());
            p->fieldByName(QStringLiteral("EXPEDIENTE")).setAsString(expediente);
            p->fieldByName(QStringLiteral("NOMBRE"))
                .setAsString(nombreCompleto(Edit3->text(), Edit4->text(), Edit5->text()));
            // PR is the status that abrirPrestamos searches for and that the return statement
            // requires, so the new row counts as an open loan at once.
            p->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("PR"));
            p->fieldByName(QStringLiteral("FECHA_PRESTAMO")).setValue(kadmo::Clock::today());
            p->fieldByName(QStringLiteral("CENTRO")).setAsString(cent());
            p->fieldByName(QStringLiteral("ALUMNO")).setAsString(Edit7->text());
            p->post();
        }
        // An empty motivo means that the row was posted; otherwise nothing was written and the
        // rollback merely ends the transaction.
        if (motivo.isEmpty())
            c->commit();
        else
            c->rollback();
    } catch (const std::exception& e) {
        // A rollback can fail too, for instance on a lost connection. That second error is
        // swallowed so that the desk sees the first one, which explains the failure.
        try {
            c->rollback();
        } catch (const std::exception&) {
        }
        // The loan the engine refused is given up with its transaction.
        p->cancel();
        // Closing and reopening the list makes the grid show what the database holds, without the
        // row that was given up.
        p->close();
        Messages::failure(ErrorPrestar, QString::fromUtf8(e.what()));
        leer([&] { abrirPrestamos(false); });
        return;
    }
    if (!motivo.isEmpty()) {
        BitBtn1->setEnabled(false);
        Messages::warning(motivo);
        return;
    }
    Messages::information(Prestado);
    // The new loan now counts. With a limit of 3, a student who had 2 reaches 3 here, and the
    // rules show the banner and stop lending.
    ReglasPrestamo();
    // Set after the rules, which may turn the button off, because the file just lent can be
    // returned.
    BitBtn2->setEnabled(true);
}

void TFRM503::BitBtn2Click()
{
    if (!BitBtn2->isEnabled())
        return;
    Dataset* p = DMOdonto->PrestamoExp2;
    if (!p->active() || p->isEmpty())
        return;
    // A file typed in the box after the row was chosen is the one the desk means, when it is
    // among the loans shown (a number without its year, when only one of them has it).
    if (m_porTecleo) {
        // A text that cannot be normalised becomes empty, the loop below does not run, and the
        // grid's row is used.
        const QString tecleado = expedientetecleado::normalizar(Edit2->text()).value_or(QString());
        // 0 means no match, a positive value the single matching row, -1 several. With loans
        // 00002/24 and 00002/25, typing "00002/" gives 1 and then -1, so no row is picked; with
        // only 00002/25 it gives that row. Further matches keep it at -1.
        int fila = 0;
        for (int r = 1; r <= p->recordCount() && !tecleado.isEmpty(); ++r) {
            const QString e = p->valueAt(r, QStringLiteral("EXPEDIENTE")).toString().trimmed();
            if (e == tecleado || (tecleado.endsWith(QLatin1Char('/')) && e.startsWith(tecleado)))
                fila = fila == 0 ? r : -1;
        }
        // With no match or several, the current row stays chosen, and the question that follows
        // names its file so the desk can refuse.
        if (fila > 0)
            p->setRecNo(fila);
    }
    // The values are read after the row is settled and before the question, so the update closes
    // the loan named in the question.
    const QString centro = campo(p, "CENTRO");
    const int consec = p->fieldByName(QStringLiteral("CONSEC")).asInteger();
    const QString expediente = campo(p, "EXPEDIENTE");
    const QString paciente = campo(p, "NOMBRE");
    const bool polizas = liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("polizas"));
    // A loan of another centre can be closed here only while the polizas setting is on; the desk
    // is then told after the update where the paper file must go.
    if (centro != cent() && !polizas) {
        Messages::warning(QStringLiteral("Este expdiente pertenece y debe ser devuelto al centro de atención: ")
                          + centro);
        return;
    }
    if (!Messages::question(preguntaDevuelto(expediente, paciente), QStringLiteral("Información")))
        return;
    kadmo::Connection* c = m_cambio->connection();
    int cambiados = 0;
    try {
        c->startTransaction();
        // CONSEC picks out the loan row, so a return does not depend on the file number, which can
        // appear in many loans over time.
        m_cambio->setParams({{QStringLiteral("HOY"), kadmo::Clock::today()}, {QStringLiteral("CONSEC"), consec}});
        m_cambio->execSql();
        cambiados = m_cambio->rowsAffected();
        // A count other than 1 is rolled back: 0 means that the loan is no longer open, and more
        // than 1 would close loans that the desk was not asked about.
        if (cambiados == 1)
            c->commit();
        else
            c->rollback();
    } catch (const std::exception& e) {
        try {
            c->rollback();
        } catch (const std::exception&) {
        }
        Messages::failure(ErrorRegresar, QString::fromUtf8(e.what()));
        return;
    }
    if (cambiados != 1) {
        Messages::warning(YaDevuelto);
    } else if (centro != cent()) {
        Messages::warning(QStringLiteral("El expediente físico debe ser regresado al centro de atención: ") + centro);
    }
    // The rules run even when no row was changed, because the grid then still shows a loan that is
    // already closed.
    ReglasPrestamo(true);
}

// ------------------------------------------------------------------ picker

void TFRM503::SpeedButton1Click()
{
    enlazar();
    // The same button opens and closes the picker. Closing it chooses nothing and leaves the typed
    // number as it was.
    if (!PanelSelector->isHidden()) {
        PanelSelector->hide();
        Edit2->setFocus();
        return;
    }
    const bool verexp = liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("verexp"));
    const QDate desde = liveSettings().date(QStringLiteral("Expedientes"), QStringLiteral("fbusqueda"));
    if (!leer([&] {
            // Reopened at each opening, so the list follows the current settings and data. A
            // search date that is missing or invalid is passed as null.
            m_selector->reopen({{QStringLiteral("CENT"), cent()},
                                {QStringLiteral("CD"), cd()},
                                {QStringLiteral("FECHA"), desde.isValid() ? QVariant(desde) : QVariant()},
                                {QStringLiteral("TIPO"), QStringLiteral("")},
                                {QStringLiteral("BAN"), verexp ? QStringLiteral("4") : QStringLiteral("3")}});
        }))
        return;
    // The condition reads the text box when a row is tested, so later typing needs no new filter.
    // A row passes if one of the four columns contains the text, ignoring case; a text of blanks
    // alone is trimmed to empty, which every row contains.
    m_selector->setFilter([this](Dataset& d) {
        const QString t = EditFiltro->text().trimmed();
        for (const char* c : {"EXPEDIENTE", "PATERNO", "MATERNO", "PACIENTE"})
            if (d.fieldByName(QLatin1String(c)).asString().contains(t, Qt::CaseInsensitive))
                return true;
        return false;
    });
    m_selector->setFiltered(m_filtro && !EditFiltro->text().isEmpty());
    PanelSelector->show();
    GridSelector->setFocus();
}

void TFRM503::SpeedButton2Click()
{
    m_filtro = !m_filtro;
    SpeedButton2->setToolTip(m_filtro ? QStringLiteral("Desactivar Filtro de Busqueda")
                                      : QStringLiteral("Activar Filtro de Busqueda"));
    EditFiltro->setVisible(m_filtro);
    // Clearing the box fires its textChanged handler with m_filtro already false, which lifts the
    // filter from the list.
    if (m_filtro) {
        EditFiltro->setFocus();
    } else {
        EditFiltro->clear();
        GridSelector->setFocus();
    }
    // The button can be pressed before the list has been opened, so the dataset is touched only
    // when active.
    if (m_selector && m_selector->active())
        m_selector->setFiltered(m_filtro && !EditFiltro->text().isEmpty());
}

void TFRM503::SelectorElegir()
{
    kadmo::StoredProc* d = m_selector;
    if (!d || !d->active() || d->isEmpty())
        return;
    // A read-only box means that the rules found loans elsewhere in the institution, so the choice
    // is ignored.
    if (Edit2->isReadOnly())
        return;
    Edit2->setText(d->fieldByName(QStringLiteral("EXPEDIENTE")).asString().trimmed());
    PanelSelector->hide();
    Edit2->setFocus();
    // The chosen number takes the same path as a typed one, with the same look-up and the same
    // rules.
    Edit2KeyEnter();
}

// ------------------------------------------------------------------ reports

void TFRM503::previsualizar(kadmo::Report& report)
{
    // The settings kept by printerSetup are applied to each report before its preview; changes
    // made to the report's own copy are not stored back.
    report.printerSettings() = m_impresora;
    // Set even if the preview fails, so showEvent keeps the search on screen until BitBtn6Click
    // resets the mark.
    Ban = true;
    try {
        report.preview();
    } catch (const kadmo::ReportError& e) {
        Messages::failure(ErrorInforme, e.message());
    } catch (const std::exception& e) {
        Messages::failure(ErrorInforme, QString::fromUtf8(e.what()));
    }
}

void TFRM503::BitBtn5Click()
{
    bool vacio = true;
    if (!leer([&] {
            DMOdonto->CargarPrestamoExp->reopen({{QStringLiteral("CD"), cd()}, {QStringLiteral("CENTRO"), cent()}});
            vacio = DMOdonto->CargarPrestamoExp->isEmpty();
        }))
        return;
    // An empty list gives a message instead of a report without rows.
    if (vacio) {
        Messages::information(SinPrestamos);
        return;
    }
    kadmo::Report r;
    informeCentro(r, liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("clinica")));
    r.setDataset(DMOdonto->CargarPrestamoExp);
    previsualizar(r);
}

void TFRM503::BitBtn4Click()
{
    const int m = matricula();
    // The student box may have been emptied after the button was enabled, and there is then no
    // number to report on.
    if (m <= 0)
        return;
    // A dataset apart from PrestamoExp2 feeds the report, so the grid keeps its loans and its
    // current row.
    if (!leer([&] { DMOdonto->PrestamoExp4->reopen({{QStringLiteral("MAT"), m}}); }))
        return;
    kadmo::Report r;
    informeAlumno(r, m, Edit7->text());
    r.setDataset(DMOdonto->PrestamoExp4);
    previsualizar(r);
}

void TFRM503::BitBtn3Click()
{
    Dataset* p = DMOdonto->PrestamoExp2;
    if (!p->active() || p->isEmpty())
        return;
    FormaHistoria d;
    // The form is filled from the grid's current loan, not from the boxes, which may hold another
    // file.
    d.expediente = campo(p, "EXPEDIENTE");
    d.paciente = campo(p, "NOMBRE");
    d.fechaPrestamo = p->fieldByName(QStringLiteral("FECHA_PRESTAMO")).value().toDate();
    d.alumno = campo(p, "ALUMNO");
    d.matricula = p->fieldByName(QStringLiteral("MATRICULA")).value();
    const QString centroPrestamo = campo(p, "CENTRO");
    if (!leer([&] {
            enlazar();
            Dataset* e = m_expedienteHC;
            // The file is searched at the centre of the loan, and its folio leads to the patient's
            // address and age. A missing row at either step leaves those fields blank and the form
            // is still printed.
            e->reopen({{QStringLiteral("EXPE"), d.expediente}, {QStringLiteral("CENTRO"), centroPrestamo}});
            if (!e->isEmpty()) {
                Dataset* g = m_generales;
                g->reopen({{QStringLiteral("FOLIO"), e->fieldByName(QStringLiteral("FOLIO")).value()}});
                if (!g->isEmpty()) {
                    d.domicilio = campo(g, "DOMICILIO");
                    d.colonia = campo(g, "COLONIA");
                    d.ciudad = campo(g, "CIUDAD");
                    d.codigoPostal = g->fieldByName(QStringLiteral("COD_POSTAL")).value();
                    d.edad = g->fieldByName(QStringLiteral("EDAD")).value();
                }
            }
            Dataset* c = m_centro;
            // The letterhead uses the login centre, unlike the file above. The row is kept between
            // prints and read again only when it is absent or belongs to another centre.
            if (!c->active() || c->isEmpty() || campo(c, "CENTRO") != cent())
                c->reopen({{QStringLiteral("CENTRO"), cent()}});
            if (!c->isEmpty())
                d.direccionCentro
                    = direccionCentro(campo(c, "DOMICILIO"), campo(c, "COLONIA"),
                                      c->fieldByName(QStringLiteral("CP")).value(), campo(c, "TELEFONO1"));
        }))
        return;
    d.logo1 = liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("img_empresa"));
    d.logo2 = liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("img_empresa1"));
    kadmo::Report r;
    // Building the form can fail before there is anything to preview, so its report error is
    // caught here; previsualizar handles those of the preview itself.
    try {
        formaHistoriaClinica(r, d);
    } catch (const kadmo::ReportError& e) {
        Messages::failure(ErrorInforme, e.message());
        return;
    }
    previsualizar(r);
}

void TFRM503::BitBtn6Click()
{
    // Ends the hold that a preview placed, so the next show of the dialog starts clean again.
    Ban = false;
    Limpiar();
}

// Shows the centre's list of loans, the one report here that needs neither a student nor a chosen
// row.
void TFRM503::previewReport() { BitBtn5Click(); }

bool TFRM503::printerSetup()
{
    // This report is never shown: it carries the stored settings into the printer dialog and
    // brings the chosen ones back.
    kadmo::Report r;
    informeCentro(r, liveSettings().text(QStringLiteral("Cliente"), QStringLiteral("clinica")));
    r.printerSettings() = m_impresora;
    // Leaving without accepting returns before the assignment, so the stored settings stay as they
    // were.
    if (!r.printerSetup(this))
        return false;
    m_impresora = r.printerSettings();
    return true;
}
