/*
 * Runs the patient look-up window of the cash desk: a search by name or by file number fills tabs
 * with the patient's receipts, admissions, files, previous-system records and receipts by student.
 * Both search modes end in BitBtn1Click, which opens the admissions and then loads what depends on
 * the current one; moving through the admissions reloads the same dependants. The datasets live in
 * shared data modules, so m_buscando silences the scroll handlers while the window itself reopens
 * them. Admission and file corrections work in two presses of one button, the first opening the
 * record for editing and the second saving it in a transaction and searching again. ConExp turns
 * the window into a consultation without correction buttons.
 */
#include "client/caja/tfrm402.h"

#include "client/caja/contexto.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm401_1.h"
#include "client/data/busquedanombres.h"
#include "client/data/expedientetecleado.h"
#include "client/data/odontodatasets.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodoanterior.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/field.h"
#include "platform/data/storedproc.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::Messages;

namespace {

const QString kSinDatos = QStringLiteral("No se encontró información con estos datos, vuelva a intentar.");
const QString kActualizado
    = QStringLiteral("Información actualizada con exito, presione cualquier tecla para continuar");
const QString kCorrectos = QStringLiteral("¿Los datos son correctos?");
// The two correction buttons swap between this caption and the next one. The caption is display
// only; the flags m_corrigiendoAdm and m_corrigiendoExp tell which press is being handled.
const QString kEditar = QStringLiteral("&Editar Datos");
const QString kActualizar = QStringLiteral("&Actualizar Datos");

// The search's text as the clinic's payment window left it, given back when the look-up
// goes: the file-opening dialog reads the same dataset with its birth-date parameter.
QString& sqlOriginal()
{
    // One copy for the whole program, created on the first call. An empty string means that the
    // text has not been captured yet, which is what the constructor and the destructor test.
    static QString s;
    return s;
}

// A null, closed or empty dataset gives an empty string, so callers can fill boxes and labels
// without checking first. The text comes back as the field holds it, which is why many callers
// trim it.
QString campo(Dataset* d, const char* nombre)
{
    return d && d->active() && !d->isEmpty() ? d->fieldByName(QLatin1String(nombre)).asString() : QString();
}

// Gives 0 when there is no row to read, so a result of 0 cannot be told apart from a stored zero.
// Callers that need a real key test for a value above 0.
int entero(Dataset* d, const char* nombre)
{
    return d && d->active() && !d->isEmpty() ? d->fieldByName(QLatin1String(nombre)).asInteger() : 0;
}

bool conFilas(Dataset* d) { return d && d->active() && !d->isEmpty(); }

// Upper case is the default; Edit5 and Edit11, which take numbers, pass false for it.
QLineEdit* linea(QWidget* parent, const char* nombre, bool mayusculas = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nombre));
    kadmo::textoDeUnaLinea(e, mayusculas);
    return e;
}

DatasetModel::Column columna(const char* campo, const QString& titulo, int ancho)
{
    return DatasetModel::Column::of(QLatin1String(campo), titulo, ancho);
}

// What the birth-date box shows for a patient with none: the box's lowest date, drawn blank.
const QDate kSinFecha(1900, 1, 1);

// The positions must follow the order of the items in ComboBox0, and estatusAdmision() makes the
// opposite conversion: 1 gives "AU" here and "AU" selects 1 there. With no choice the index is -1
// and the result is a null string, so the caller checks the index before writing.
QString codigoAdmision(int indice)
{
    switch (indice) {
    case 0:
        return QStringLiteral("PD");
    case 1:
        return QStringLiteral("AU");
    case 2:
        return QStringLiteral("CA");
    }
    return QString();
}

// A failed rollback is logged and swallowed, so that the caller's loop goes on to the other
// connections and the user is told the error that caused the undo, not this one.
void deshacer(kadmo::Connection* c)
{
    try {
        c->rollback();
    } catch (const std::exception& e) {
        qWarning() << "Datos de Paciente, rollback:" << e.what();
    }
}

// The clinic connections of the datasets, each once, in the order given.
QList<kadmo::Connection*> conexionesDe(std::initializer_list<Dataset*> datasets)
{
    // Datasets that share a connection must yield it once, because the callers start and commit
    // one transaction per entry. Four datasets on the same connection give a list of one; null
    // datasets and those without a connection are skipped.
    QList<kadmo::Connection*> c;
    for (Dataset* d : datasets)
        if (d && d->connection() && !c.contains(d->connection()))
            c << d->connection();
    return c;
}

} // namespace

// ==================================================================== construction

TFRM402::TFRM402(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM402"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Copied at opening, so a later command that changes the main window's flag does not alter a
    // window already on screen. Without a main window it is false, which allows corrections.
    ConExp = FRM000 && FRM000->ConExp;
    // Named by the command that opened it, as the other work windows are.
    setWindowTitle(ConExp ? QStringLiteral("Consultar Expediente") : QStringLiteral("Datos de Paciente"));
    // Must run before the first search, which gives the dataset another text. The emptiness test
    // keeps the first capture when another window is opened later.
    if (DMOdonto && sqlOriginal().isEmpty())
        sqlOriginal() = DMOdonto->ConsultaAdmision->sql();
    // The order matters: conectar() and Reset() use the widgets that construir() creates, and the
    // first Reset() relies on the connection that enables and disables "Buscar".
    construir();
    conectar();
    static_cast<TFRM401::RadioGroup*>(RadioGroup1)->setItemIndex(0);
    Reset();
}

void TFRM402::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping those and remembering the first show keeps the focus from jumping back to
    // Edit1 while the user works elsewhere in the window.
    if (!event->spontaneous() && !m_mostrada) {
        m_mostrada = true;
        Edit1->setFocus();
    }
}

// Hands the shared admissions query back as it was found: closed, without paging and with its
// former text. FEC is looked up after the text is restored because it is a parameter of that text,
// and it is given its date type again.
TFRM402::~TFRM402()
{
    if (DMOdonto && !sqlOriginal().isEmpty()) {
        Dataset* q = DMOdonto->ConsultaAdmision;
        q->close();
        q->setPageSize(0);
        q->setSql(sqlOriginal());
        if (kadmo::Param* f = q->findParam(QStringLiteral("FEC")))
            f->setDataType(kadmo::FieldType::Date);
    }
    // The global pointer is cleared just when it refers to this window, so that closing one window
    // does not lose the pointer to another.
    if (FRM402 == this)
        FRM402 = nullptr;
}

// Tab order is part of the behaviour: Reset() and BitBtn1Click() select index 0 for the receipts,
// and BitBtn4Click() selects index 1 for the admissions. The last two pages are kept as members
// because other methods look them up by widget.
void TFRM402::construir()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);
    auto* cabecera = new QLabel(QStringLiteral("Datos de Paciente"), this);
    QFont f = cabecera->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 3);
    cabecera->setFont(f);
    col->addWidget(cabecera);
    construirBusqueda();
    // The search area is not a member; it is reached as the parent of the radio group, so
    // construirBusqueda() has to run first.
    col->addWidget(RadioGroup1->parentWidget());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(construirNotas(), QStringLiteral("Recibo de Pagos"));
    PageControl1->addTab(construirAdmisiones(), QStringLiteral("Folio de Admisión"));
    PageControl1->addTab(construirExpedientes(), QStringLiteral("Expedientes"));
    TabAnterior = construirAnterior();
    PageControl1->addTab(TabAnterior, QStringLiteral("Sistema Anterior"));
    TabAlumnos = construirAlumnos();
    PageControl1->addTab(TabAlumnos, QStringLiteral("Recibos x Alumnos"));
    col->addWidget(PageControl1, 1);
    resize(900, 620);
}

// The radio options and the stacked pages are added in the same order, names at 0 and file number
// at 1, because RadioGroup1Click() uses the option's index to choose the page.
void TFRM402::construirBusqueda()
{
    auto* area = new QWidget(this);
    auto* fila = new QHBoxLayout(area);
    fila->setContentsMargins(0, 0, 0, 0);
    auto* radio = new TFRM401::RadioGroup(QStringLiteral("Buscar por"),
                                          {QStringLiteral("Nombre"), QStringLiteral("Expediente")}, area, true);
    radio->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1 = radio;
    fila->addWidget(radio);

    PanelBusqueda = new QStackedWidget(area);
    auto* nombres = new QWidget(PanelBusqueda);
    auto* g = new QGridLayout(nombres);
    g->addWidget(new QLabel(QStringLiteral("Nombre Paciente"), nombres), 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Paterno"), nombres), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Materno"), nombres), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Nombre"), nombres), 1, 2);
    Edit1 = linea(nombres, "Edit1");
    Edit2 = linea(nombres, "Edit2");
    Edit3 = linea(nombres, "Edit3");
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->setMaxLength(70);
    g->addWidget(Edit1, 2, 0);
    g->addWidget(Edit2, 2, 1);
    g->addWidget(Edit3, 2, 2);
    PanelBusqueda->addWidget(nombres);

    auto* expediente = new QWidget(PanelBusqueda);
    auto* h = new QGridLayout(expediente);
    h->addWidget(new QLabel(QStringLiteral("Expediente"), expediente), 0, 0);
    Edit1a = linea(expediente, "Edit1a");
    Edit1a->setMaxLength(10);
    Edit1a->setMaximumWidth(110);
    Edit2a = linea(expediente, "Edit2a");
    // Filled by Edit1aKeyEnter() with the name of the file that was found; the user does not type
    // here.
    Edit2a->setReadOnly(true);
    h->addWidget(Edit1a, 1, 0);
    h->addWidget(Edit2a, 1, 1);
    h->setColumnStretch(1, 1);
    PanelBusqueda->addWidget(expediente);
    fila->addWidget(PanelBusqueda, 1);

    auto* botones = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Buscar"), area);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Limpiar Campos"), area);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Cerrar Ventana"), area);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    fila->addLayout(botones);
}

QWidget* TFRM402::construirNotas()
{
    auto* t = new QWidget;
    auto* col = new QVBoxLayout(t);
    // The grid is given the shared dataset itself, so whatever reopens ConsultaNotas changes what
    // is listed. Without the data module it is built with no dataset.
    DBGrid1 = kadmo::DBGrid::soloLectura(
        t, "DBGrid1", DMIngresosCaja ? DMIngresosCaja->ConsultaNotas : nullptr,
        {columna("NUM_CAJA", QStringLiteral("Caja"), 50), columna("NOTA_VTA", QStringLiteral("Recibo"), 95),
         columna("FECHA", QStringLiteral("Fecha"), 85), columna("TIPO_SERV", QStringLiteral("Servicio"), 190),
         columna("PACIENTE", QStringLiteral("Nombre"), 260), columna("IMPORTE_TOT", QStringLiteral("Importe"), 90),
         columna("STATUS", QStringLiteral("Estatus"), 55)});
    col->addWidget(DBGrid1, 1);
    PanelNota = new QGroupBox(QStringLiteral("La nota pertenece a:"), t);
    PanelNota->setObjectName(QStringLiteral("PanelNota"));
    auto* n = new QHBoxLayout(PanelNota);
    LabelNotaCentro = new QLabel(PanelNota);
    LabelNotaCentro->setObjectName(QStringLiteral("LabelNotaCentro"));
    n->addWidget(LabelNotaCentro);
    col->addWidget(PanelNota);
    return t;
}

QWidget* TFRM402::construirAdmisiones()
{
    auto* t = new QWidget;
    auto* col = new QVBoxLayout(t);
    DBGrid2 = kadmo::DBGrid::soloLectura(
        t, "DBGrid2", DMOdonto ? DMOdonto->ConsultaAdmision : nullptr,
        {columna("FOLIO", QStringLiteral("Folio Adm."), 70), columna("FECHA", QStringLiteral("Fecha Adm."), 85),
         columna("PATERNO", QStringLiteral("Paterno"), 170), columna("MATERNO", QStringLiteral("Materno"), 170),
         columna("PACIENTE", QStringLiteral("Paciente"), 200), columna("STATUS", QStringLiteral("Estatus"), 55)});
    col->addWidget(DBGrid2, 1);

    GroupPaciente = new QGroupBox(QStringLiteral("Paciente"), t);
    GroupPaciente->setObjectName(QStringLiteral("GroupPaciente"));
    auto* g = new QGridLayout(GroupPaciente);
    const QStringList titulos = {QStringLiteral("Paterno"),       QStringLiteral("Materno"), QStringLiteral("Nombre"),
                                 QStringLiteral("Fecha de Nac."), QStringLiteral("Edad"),    QStringLiteral("Estatus")};
    // The titles take row 0, columns 0 to 5, and the boxes below are placed in row 1 by hand in
    // that order. A new title needs its box in the matching column, and BitBtn4 moved on from
    // column 6.
    for (int i = 0; i < titulos.size(); ++i)
        g->addWidget(new QLabel(titulos.at(i), GroupPaciente), 0, i);
    Edit7 = linea(GroupPaciente, "Edit7");
    Edit7->setMaxLength(40);
    Edit8 = linea(GroupPaciente, "Edit8");
    Edit8->setMaxLength(40);
    Edit9 = linea(GroupPaciente, "Edit9");
    Edit9->setMaxLength(70);
    DateEdit1 = new kadmo::CajaFecha(GroupPaciente);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit1->setCalendarPopup(true);
    // QDateEdit draws its special text whenever the value equals the minimum date, so the minimum
    // has to be kSinFecha. A patient without a birth date gets 1 January 1900 and the box looks
    // blank.
    DateEdit1->setMinimumDate(kSinFecha);
    // A single space, not an empty string: with an empty special text Qt would show the minimum
    // date itself.
    DateEdit1->setSpecialValueText(QStringLiteral(" "));
    Edit10 = linea(GroupPaciente, "Edit10");
    Edit10->setReadOnly(true);
    Edit10->setMaximumWidth(50);
    ComboBox0 = new QComboBox(GroupPaciente);
    ComboBox0->setObjectName(QStringLiteral("ComboBox0"));
    // This order is a contract with codigoAdmision() and estatusAdmision(), which convert by
    // position; inserting or moving an item means changing both.
    ComboBox0->addItems({QStringLiteral("PENDIENTE"), QStringLiteral("AUTORIZADO"), QStringLiteral("CANCELADO")});
    BitBtn4 = new QPushButton(kEditar, GroupPaciente);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    g->addWidget(Edit7, 1, 0);
    g->addWidget(Edit8, 1, 1);
    g->addWidget(Edit9, 1, 2);
    g->addWidget(DateEdit1, 1, 3);
    g->addWidget(Edit10, 1, 4);
    g->addWidget(ComboBox0, 1, 5);
    g->addWidget(BitBtn4, 1, 6);
    col->addWidget(GroupPaciente);

    PanelAdmision = new QGroupBox(QStringLiteral("La admisión pertenece a:"), t);
    PanelAdmision->setObjectName(QStringLiteral("PanelAdmision"));
    auto* p = new QHBoxLayout(PanelAdmision);
    LabelAdmCentro = new QLabel(PanelAdmision);
    LabelAdmCentro->setObjectName(QStringLiteral("LabelAdmCentro"));
    LabelAdmExpediente = new QLabel(PanelAdmision);
    LabelAdmExpediente->setObjectName(QStringLiteral("LabelAdmExpediente"));
    p->addWidget(LabelAdmCentro, 1);
    p->addWidget(LabelAdmExpediente);
    col->addWidget(PanelAdmision);
    return t;
}

// The left half lists the files of the current admission and the right half shows and corrects the
// one under the cursor. LkComboBox2, LkComboBox3 and ComboBox1 stay locked until BitBtn5Click()
// starts a correction.
QWidget* TFRM402::construirExpedientes()
{
    auto* t = new QWidget;
    auto* col = new QHBoxLayout(t);
    PanelExp1 = new QGroupBox(t);
    PanelExp1->setObjectName(QStringLiteral("PanelExp1"));
    auto* c1 = new QVBoxLayout(PanelExp1);
    DBGrid3 = kadmo::DBGrid::soloLectura(PanelExp1, "DBGrid3", DMOdonto ? DMOdonto->Expedientes1 : nullptr,
                                         {columna("EXPEDIENTE", QStringLiteral("Expediente"), 80),
                                          columna("NOMBRE", QStringLiteral("Nombre Paciente"), 260)});
    c1->addWidget(DBGrid3);
    col->addWidget(PanelExp1, 1);

    PanelExp2 = new QGroupBox(t);
    PanelExp2->setObjectName(QStringLiteral("PanelExp2"));
    auto* c2 = new QVBoxLayout(PanelExp2);
    c2->addWidget(new QLabel(QStringLiteral("Tipo de Paciente"), PanelExp2));
    LkComboBox2 = new LkComboBox(PanelExp2);
    LkComboBox2->setObjectName(QStringLiteral("LkComboBox2"));
    // The list shows rows of PrestacionSB, and its current row is read directly after a choice, so
    // the combo and the code that saves must keep using the same dataset.
    if (DMIngresosCaja)
        LkComboBox2->setListSource(DMIngresosCaja->PrestacionSB, QStringLiteral("PRESTACION"),
                                   QStringLiteral("DESCRIPCION"),
                                   {columna("PRESTACION", QStringLiteral("Clave"), 50),
                                    columna("DESCRIPCION", QStringLiteral("Descripción"), 280)});
    c2->addWidget(LkComboBox2);

    // The entry panel, for typing an employee number during a correction. LkComboBox2CloseUp()
    // shows it for patient types other than 1, and Edit11KeyEnter() fills it.
    PanelEmpleado = new QWidget(PanelExp2);
    auto* e = new QGridLayout(PanelEmpleado);
    e->setContentsMargins(0, 0, 0, 0);
    e->addWidget(new QLabel(QStringLiteral("No.Empleado"), PanelEmpleado), 0, 0);
    e->addWidget(new QLabel(QStringLiteral("Nombre"), PanelEmpleado), 0, 1);
    Edit11 = linea(PanelEmpleado, "Edit11", false);
    // The upper limit is that of int because the number is later converted with toInt() and stored
    // as an integer field. An empty box is still possible and converts to 0.
    Edit11->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), Edit11));
    Edit11->setMaximumWidth(90);
    Edit12 = linea(PanelEmpleado, "Edit12");
    Edit12->setReadOnly(true);
    e->addWidget(Edit11, 1, 0);
    e->addWidget(Edit12, 1, 1);
    e->addWidget(new QLabel(QStringLiteral("Dependencia"), PanelEmpleado), 2, 0);
    LabelDependencia = new QLabel(PanelEmpleado);
    LabelDependencia->setObjectName(QStringLiteral("LabelDependencia"));
    e->addWidget(LabelDependencia, 2, 1);
    c2->addWidget(PanelEmpleado);

    // The read-only counterpart of PanelEmpleado: llenarEmpleadoYEstatus() shows here the employee
    // already stored in the file.
    LineaEmpleado = new QWidget(PanelExp2);
    auto* le = new QVBoxLayout(LineaEmpleado);
    le->setContentsMargins(0, 0, 0, 0);
    LabelEmpleado = new QLabel(LineaEmpleado);
    LabelEmpleado->setObjectName(QStringLiteral("LabelEmpleado"));
    LabelEmpleadoDep = new QLabel(LineaEmpleado);
    LabelEmpleadoDep->setObjectName(QStringLiteral("LabelEmpleadoDep"));
    le->addWidget(LabelEmpleado);
    le->addWidget(LabelEmpleadoDep);
    c2->addWidget(LineaEmpleado);

    c2->addWidget(new QLabel(QStringLiteral("Origen"), PanelExp2));
    LkComboBox3 = new LkComboBox(PanelExp2);
    LkComboBox3->setObjectName(QStringLiteral("LkComboBox3"));
    if (DMOdonto)
        LkComboBox3->setListSource(DMOdonto->CtroAtencion, QStringLiteral("CENTRO"), QStringLiteral("DESCR"),
                                   {columna("CENTRO", QStringLiteral("Clave"), 50),
                                    columna("DESCR", QStringLiteral("Descripción"), 220),
                                    columna("CIUDAD", QStringLiteral("Ciudad"), 60)});
    c2->addWidget(LkComboBox3);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Estatus"), PanelExp2));
    ComboBox1 = new QComboBox(PanelExp2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // llenarEmpleadoYEstatus() selects by position, 0 for "AU" and 1 otherwise, while
    // guardarCorreccionExpediente() compares the text "ACTIVO". A change of wording or order has
    // to reach both.
    ComboBox1->addItems({QStringLiteral("ACTIVO"), QStringLiteral("CANCELADO")});
    fila->addWidget(ComboBox1, 1);
    BitBtn5 = new QPushButton(kEditar, PanelExp2);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setAutoDefault(false);
    fila->addWidget(BitBtn5);
    c2->addLayout(fila);
    c2->addStretch(1);
    col->addWidget(PanelExp2, 1);
    return t;
}

// A search of its own: it reads NotasxAlumno by student number and does not depend on the patient
// found in the other tabs. Reset() clears it together with them.
QWidget* TFRM402::construirAlumnos()
{
    auto* t = new QWidget;
    auto* col = new QVBoxLayout(t);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Matricula"), t));
    Edit5 = linea(t, "Edit5", false);
    Edit5->setMaximumWidth(110);
    Edit6 = linea(t, "Edit6");
    Edit6->setReadOnly(true);
    BitBtn8 = new QPushButton(QStringLiteral("Limpiar Campos"), t);
    BitBtn8->setObjectName(QStringLiteral("BitBtn8"));
    BitBtn8->setAutoDefault(false);
    fila->addWidget(Edit5);
    fila->addWidget(Edit6, 1);
    fila->addWidget(BitBtn8);
    col->addLayout(fila);
    col->addWidget(new QLabel(QStringLiteral("Recibos Encontrados"), t));
    DBGrid6 = kadmo::DBGrid::soloLectura(
        t, "DBGrid6", DMIngresosCaja ? DMIngresosCaja->NotasxAlumno : nullptr,
        {columna("NUM_CAJA", QStringLiteral("No. Caja"), 60), columna("NOTA_VTA", QStringLiteral("Recibo Pago"), 80),
         columna("FECHA", QStringLiteral("Fecha"), 85), columna("IMPORTE_TOT", QStringLiteral("Importe"), 90),
         columna("EXPEDIENTE", QStringLiteral("Expediente"), 80), columna("PACIENTE", QStringLiteral("Paciente"), 230),
         columna("DESCR", QStringLiteral("Descripción Producto"), 230)});
    col->addWidget(DBGrid6, 1);
    return t;
}

// Runs once, after construir(), because it takes the address of widgets already made. The window
// is the context object of these connections, so Qt removes them when it is destroyed, although
// the datasets and the main window's action live on.
void TFRM402::conectar()
{
    auto* radio = static_cast<TFRM401::RadioGroup*>(RadioGroup1);
    connect(radio->botones, &QButtonGroup::idClicked, this, [this](int i) { RadioGroup1Click(i); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connect(LkComboBox2, &LkComboBox::closeUp, this, [this] { LkComboBox2CloseUp(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // "Buscar" is there exactly while the given names are, and is then the default button.
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The button becomes the default only on the change from empty to filled. Typing "A"
        // enables it and makes it the default; going on to "AN" leaves it alone. textChanged also
        // fires for setText() and clear(), so filling the box from a file number enables the
        // search too.
        const bool antes = BitBtn1->isEnabled();
        BitBtn1->setEnabled(!t.isEmpty());
        if (BitBtn1->isEnabled() && !antes)
            BitBtn1->setDefault(true);
        if (!BitBtn1->isEnabled())
            BitBtn1->setDefault(false);
    });
    // textEdited fires for typing but not for clear() or setText(), so the code that empties Edit5
    // decides for itself what happens to the button.
    connect(Edit5, &QLineEdit::textEdited, this, [this](const QString& t) { BitBtn8->setEnabled(!t.isEmpty()); });
    // The search goes down the whole widget tree as it stands now. An input created after this
    // point would not have its Enter handled by eventFilter().
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QDateEdit*>(w))
            w->installEventFilter(this);

    // The notes list: the centre of the note under the cursor.
    if (DMIngresosCaja)
        connect(DMIngresosCaja->ConsultaNotas, &Dataset::afterScroll, this, [this] {
            // While a search is loading, abrirDeLaAdmision() asks for this legend itself;
            // answering the signal as well would query the centre twice.
            if (!m_buscando)
                leyendaNota();
        });
    // The admissions list: the tabs follow the admission under the cursor, by mouse or keys.
    if (DMOdonto)
        connect(DMOdonto->ConsultaAdmision, &Dataset::afterScroll, this, [this] {
            // The second flag protects a correction under way: admisionCambio() reopens
            // DatosGenerales1, which is then in edit state, and overwrites the boxes the user is
            // filling in.
            if (!m_buscando && !m_corrigiendoAdm)
                admisionCambio();
        });
    // The previous system's list: balances and the import follow the current file.
    if (DMOdoAnterior)
        connect(DMOdoAnterior->ConsultaAdmision, &Dataset::afterScroll, this, [this] {
            if (!m_buscando)
                anteriorCambio();
        });

    if (FRM000)
        if (QAction* cancelar = FRM000->item(QStringLiteral("CancelarSA1"))) {
            // The main window's own action is put in the menu instead of a copy, so triggering it
            // from either place reaches CancelarSA1Click().
            PopupAnterior->addAction(cancelar);
            connect(cancelar, &QAction::triggered, this, [this] { CancelarSA1Click(); });
        }
}

// ==================================================================== keyboard

bool TFRM402::eventFilter(QObject* watched, QEvent* event)
{
    // Makes Enter work as "go on" in the inputs: four boxes start their look-up, and the others
    // pass the focus to the next field. Both codes are tested because Qt reports the main key as
    // Key_Return and the keypad one as Key_Enter.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // The key is consumed even when the search is disabled, so Enter on an empty name leaves the
    // focus where it is.
    if (watched == Edit3) {
        if (BitBtn1->isEnabled())
            BitBtn1Click();
        return true;
    }
    if (watched == Edit1a) {
        Edit1aKeyEnter();
        return true;
    }
    if (watched == Edit5) {
        Edit5KeyEnter();
        return true;
    }
    if (watched == Edit11) {
        Edit11KeyEnter();
        return true;
    }
    // An open drop-down takes its Enter itself.
    if (auto* c = qobject_cast<QComboBox*>(watched); c && c->view() && c->view()->isVisible())
        return false;
    // Returning true keeps the input from also acting on the key after the focus has moved.
    focusNextChild();
    return true;
}

// Covers the widgets without the event filter: Qt passes a key press that a child ignores up to
// its parent, so Enter moves the focus from those as well.
void TFRM402::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ==================================================================== helpers

bool TFRM402::protegido(const std::function<void()>& paso, const QString& texto)
{
    // Runs a database step and turns a std::exception into a message with the given text, because
    // an exception must not escape through Qt's event loop. The result tells the caller whether to
    // go on. A return inside the step leaves just the step and counts as success, so other
    // outcomes travel through captured variables.
    try {
        paso();
        return true;
    } catch (const std::exception& e) {
        Messages::failure(texto, QString::fromUtf8(e.what()));
        return false;
    }
}

// When the typed text cannot be normalised, it is given back trimmed instead of being lost.
QString TFRM402::NormalizarExpediente(const QString& texto)
{
    return expedientetecleado::normalizar(texto).value_or(texto.trimmed());
}

// The parts are trimmed but the two separators are fixed, so an empty part leaves its space
// behind: "LOPEZ", "" and "ANA" give "LOPEZ  ANA" with two spaces.
QString TFRM402::NombreCompleto(const QString& paterno, const QString& materno, const QString& nombre)
{
    return paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombre.trimmed();
}

// Builds a "contains" pattern in which the user's own wildcards count as plain characters. The
// backslash is doubled first; done last, it would double the ones just added for % and _. For
// example, A_1% becomes %A\_1\%%, and an empty text becomes %%. The query has to declare the
// backslash as its escape character.
QString TFRM402::Patron(const QString& texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// An empty surname box finds only empty surnames: a CHAR column is padded with blanks, so
// LIKE '' would find none of them.
QString TFRM402::SqlBusqueda(bool sinPaterno, bool sinMaterno)
{
    // The parameters C1 and C2 exist just when their flag is false, so whoever binds values must
    // use the same two flags. The surname condition supplies the Where in both variants, which
    // lets the others begin with And. In the C++ literal '\\' stands for one backslash in the SQL.
    return QStringLiteral("Select a.folio,a.fecha,a.num_caja,a.nota_vta,a.status,d.paterno,d.materno,d.paciente,"
                          "d.edad,d.fecha_nac,d.nombre\n"
                          "from  admision a  inner join datosgenerales d on (a.folio = d.folio)\n")
           + (sinPaterno ? QStringLiteral("Where trim(d.paterno) = ''\n")
                         : QStringLiteral("Where d.paterno like :C1 escape '\\'\n"))
           + (sinMaterno ? QStringLiteral("And trim(d.materno) = ''\n")
                         : QStringLiteral("And d.materno like :C2 escape '\\'\n"))
           + QStringLiteral("And d.paciente like :C3 escape '\\'\n"
                            "order by a.folio");
}

// ==================================================================== reset and search

void TFRM402::Reset()
{
    // Returns the window to its opening state, but does not touch the radio group, which the
    // callers set. The flag is raised first because closing the datasets below may move their
    // cursors, and the handlers would then query for a patient that is being cleared.
    m_buscando = true;
    m_corrigiendoAdm = m_corrigiendoExp = false;
    LabelEmpleado->clear();
    LabelEmpleadoDep->clear();
    // Emptying Edit3 also fires its textChanged handler, which disables "Buscar" and takes away
    // its default role.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit1a, Edit2a, Edit5, Edit6})
        e->clear();
    ComboBox0->setCurrentIndex(-1);
    ComboBox1->setCurrentIndex(-1);
    BitBtn4->setText(kEditar);
    BitBtn5->setText(kEditar);
    LkComboBox2->setEnabled(false);

    LineaEmpleado->hide();
    PanelNota->hide();
    PanelAdmision->hide();
    PanelSaldo->hide();
    PanelNuevo->hide();
    GroupPaciente->setEnabled(false);
    PanelExp1->setEnabled(false);
    PanelExp2->setEnabled(false);
    PanelDetalle->setEnabled(false);
    PanelBusqueda->setCurrentIndex(0);
    detalleAdmision(false);
    ocultarEmpleadoExpediente();

    protegido(
        [this] {
            DMIngresosCaja->ConsultaNotas->close();
            // The list of centres depends on the logged-in user's Cd, and is read again at each
            // reset together with the patient types, so both combos have rows before a search
            // selects keys in them.
            DMOdonto->CtroAtencion->reopen({{QStringLiteral("CD"), QString(caja::login().Cd)}});
            DMIngresosCaja->PrestacionSB->close();
            DMIngresosCaja->PrestacionSB->open();
        },
        QStringLiteral("No se pudieron leer los centros de atención y los tipos de paciente."));
    // The cast gives the braced list a single element type, which the range loop needs to deduce
    // it. These closes empty the grids bound to the datasets.
    for (Dataset* d : {DMIngresosCaja->NotasxAlumno, DMOdonto->ConsultaAdmision, DMOdonto->DatosGenerales1,
                       static_cast<Dataset*>(DMOdonto->Expedientes1), DMOdoAnterior->ConsultaAdmision,
                       DMOdoAnterior->ConsultaAnticipos})
        d->close();
    LabelSaldoTotal->clear();

    PageControl1->setCurrentIndex(0);
    BitBtn4->setEnabled(false);
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);
    BitBtn8->setEnabled(false);
    BitBtn7->setEnabled(false);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(true);
    // Repeated at each reset so that a changed setting takes effect without reopening the window.
    sistemaAnteriorVisible();
    BitBtn4->setVisible(!ConExp);
    BitBtn5->setVisible(!ConExp);
    m_buscando = false;
}

// The tab is found by its widget, not by a fixed index, so adding a tab before it does no harm. It
// needs the live setting to be on and the window not to be in consultation mode.
void TFRM402::sistemaAnteriorVisible()
{
    const bool activo = liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("sysanterior"));
    PageControl1->setTabVisible(PageControl1->indexOf(TabAnterior), activo && !ConExp);
}

// Reset() goes first because it returns the stack to the names page; choosing the page before it
// would be undone.
void TFRM402::RadioGroup1Click(int index)
{
    Reset();
    static_cast<TFRM401::RadioGroup*>(RadioGroup1)->setItemIndex(index);
    PanelBusqueda->setCurrentIndex(index == 1 ? 1 : 0);
    (index == 1 ? Edit1a : Edit1)->setFocus();
}

// Reset() leaves the radio group as it was but shows the names page, so the option is set back to
// "Nombre" here to agree with it.
void TFRM402::BitBtn2Click()
{
    static_cast<TFRM401::RadioGroup*>(RadioGroup1)->setItemIndex(0);
    Reset();
    Edit1->setFocus();
}

// Changes the boxes of the admission but not BitBtn4. Qt keeps a child disabled while its parent
// is, so enabling them here has effect only once buscarAdmisiones() has enabled GroupPaciente.
void TFRM402::detalleAdmision(bool editable)
{
    for (QLineEdit* e : {Edit7, Edit8, Edit9}) {
        e->setEnabled(editable);
        e->setReadOnly(!editable);
    }
    Edit10->setEnabled(editable);
    DateEdit1->setEnabled(editable);
    ComboBox0->setEnabled(editable);
}

// Clears the entry panel and nothing else: the employee fields of the file being corrected are
// left to the caller.
void TFRM402::ocultarEmpleadoExpediente()
{
    PanelEmpleado->hide();
    Edit11->clear();
    Edit12->clear();
    LabelDependencia->clear();
}

// The central search, reached from the button, from Enter, from a file number and again after a
// correction. It works in two protected stages, clinic data first and previous system second, and
// then chooses the tab to show. It takes the names from Edit1, Edit2 and Edit3, so these must
// still hold the search when it is repeated.
void TFRM402::BitBtn1Click()
{
    BitBtn1->setDefault(false);
    BitBtn2->setEnabled(true);
    PanelSaldo->hide();
    // Opening the admissions moves the cursor; with the flag up, abrirDeLaAdmision() is called
    // once, on purpose, instead of also through the scroll handler.
    m_buscando = true;
    const bool ok = protegido(
        [this] {
            buscarAdmisiones();
            Dataset* adm = DMOdonto->ConsultaAdmision;
            Dataset* notas = DMIngresosCaja->ConsultaNotas;
            if (conFilas(adm)) {
                abrirDeLaAdmision();
            } else {
                // Nothing found lists nothing: not every note whose payer's name is empty.
                notas->close();
                DMOdonto->DatosGenerales1->close();
                DMOdonto->Expedientes1->close();
            }
        },
        QStringLiteral("No se pudo consultar la información del paciente."));
    // Lowered before the error exit. Since protegido() turns the error into a result, this line is
    // reached after a failed query too, and scrolling keeps working.
    m_buscando = false;
    if (!ok)
        return;
    PanelNota->setEnabled(true);
    PanelExp1->setEnabled(true);
    PanelExp2->setEnabled(true);
    LkComboBox2->setEnabled(false);
    // The panels were enabled just above so that their content can be browsed; the inputs inside
    // are locked one by one until a correction begins.
    LkComboBox3->setEnabled(false);
    ComboBox0->setEnabled(false);
    ComboBox1->setEnabled(false);
    ocultarEmpleadoExpediente();
    BitBtn4->setText(kEditar);
    BitBtn5->setText(kEditar);
    m_corrigiendoAdm = m_corrigiendoExp = false;
    leyendaAdmision();
    // Each correction needs its own record: the first button depends on an admission and the
    // second on a file, because an admission may have no file.
    BitBtn4->setEnabled(!ConExp && conFilas(DMOdonto->ConsultaAdmision));
    BitBtn5->setEnabled(!ConExp && conFilas(DMOdonto->Expedientes1));

    // A second stage with its own message: if the previous system cannot be read, the clinic data
    // already loaded stays on screen and just the balances are skipped.
    m_buscando = true;
    const bool anterior
        = protegido([this] { buscarAnterior(); }, QStringLiteral("No se pudo consultar el sistema anterior."));
    m_buscando = false;
    if (anterior)
        mostrarSaldos(true);
    evaluarImportacion();

    // Goes straight to the previous system when it is the one with something to offer: no receipts
    // here, rows there, and its tab visible. With no receipts and two previous admissions that tab
    // opens; a single receipt is enough to stay on the first tab.
    const bool sinNotas = !conFilas(DMIngresosCaja->ConsultaNotas);
    if (sinNotas && conFilas(DMOdoAnterior->ConsultaAdmision) && !ConExp
        && PageControl1->isTabVisible(PageControl1->indexOf(TabAnterior))) {
        PanelDetalle->setEnabled(true);
        PageControl1->setCurrentWidget(TabAnterior);
        DBGrid4->setFocus();
    } else {
        PageControl1->setCurrentIndex(0);
        DBGrid1->setFocus();
    }
}

// Opens the list and prepares the admission area, leaving the dependent datasets to the caller. It
// expects m_buscando to be up.
void TFRM402::buscarAdmisiones()
{
    Dataset* q = DMOdonto->ConsultaAdmision;
    // The correction finds its admission again by reading on: the whole list is never needed.
    q->setPageSize(PaginaAdmisiones);
    busquedanombres::abrir(*q, Edit1->text(), Edit2->text(), Edit3->text(), busquedanombres::ventanaConsulta(),
                           {ApellidosParaIndice, AdmisionesParaRecorrer});
    // The group has to be enabled here for BitBtn4, which sits inside it, to be usable afterwards.
    if (!q->isEmpty()) {
        estatusAdmision();
        GroupPaciente->setEnabled(true);
        PanelAdmision->show();
    }
    // Whatever was found, the boxes start locked; BitBtn4Click() is what opens them.
    detalleAdmision(false);
}

// Selects the entry for the stored code, trimmed because a CHAR column may pad it with blanks. An
// unknown code leaves -1, and guardarCorreccionAdmision() takes -1 as "do not write the status".
void TFRM402::estatusAdmision()
{
    const QString s = campo(DMOdonto->ConsultaAdmision, "STATUS").trimmed();
    if (s == QLatin1String("PD"))
        ComboBox0->setCurrentIndex(0);
    else if (s == QLatin1String("AU"))
        ComboBox0->setCurrentIndex(1);
    else if (s == QLatin1String("CA"))
        ComboBox0->setCurrentIndex(2);
    else
        // Another admission's status left in the box would be written over this one's.
        ComboBox0->setCurrentIndex(-1);
}

// What the tabs show of the current admission: its patient data, the notes paid under its
// full name, its files with the employee line, the detail boxes.
void TFRM402::abrirDeLaAdmision()
{
    // Needs a current admission and m_buscando raised, since the reopenings below would otherwise
    // set off the scroll handlers. Both callers check for rows and raise the flag. The folio is
    // the key to the patient data and the files.
    Dataset* adm = DMOdonto->ConsultaAdmision;
    const int folio = entero(adm, "FOLIO");
    DMOdonto->DatosGenerales1->reopen({{QStringLiteral("FOLIO"), folio}});
    Dataset* notas = DMIngresosCaja->ConsultaNotas;
    // Receipts are matched by the patient's full name, so a namesake's may be listed as well. That
    // is why a correction checks the owner of each one before renaming it.
    notas->reopen({{QStringLiteral("NOMBRE"), campo(adm, "NOMBRE").trimmed()}});
    if (!notas->isEmpty()) {
        PanelNota->show();
        leyendaNota();
    } else {
        PanelNota->hide();
    }
    DMOdonto->Expedientes1->reopen({{QStringLiteral("FOLIO"), folio}});
    llenarEmpleadoYEstatus();
    Edit7->setText(campo(adm, "PATERNO").trimmed());
    Edit8->setText(campo(adm, "MATERNO").trimmed());
    Edit9->setText(campo(adm, "PACIENTE").trimmed());
    const QDate nac = adm->fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    // A null date converts to an invalid QDate, which is replaced by the value that the box draws
    // blank. Saving recognises the same value and writes no date for it.
    DateEdit1->setDate(nac.isValid() ? nac : kSinFecha);
    Edit10->setText(QString::number(entero(adm, "EDAD")));
    estatusAdmision();
}

// Shows the current file in the right-hand panel. The employee line is cleared first, so an
// admission without files, or a number the procedure does not find, does not keep the previous
// patient's employee.
void TFRM402::llenarEmpleadoYEstatus()
{
    Dataset* e = DMOdonto->Expedientes1;
    LineaEmpleado->hide();
    LabelEmpleado->clear();
    LabelEmpleadoDep->clear();
    if (!conFilas(e))
        return;
    // Type 1 carries no employee, in agreement with LkComboBox2CloseUp(), which empties the
    // employee fields when it is chosen; the procedure is called for the other types.
    if (entero(e, "PRESTACION") != 1) {
        kadmo::StoredProc* p = DMIngresosCaja->consulta_empleado_p;
        p->reopen({{QStringLiteral("P_NUMEMPL"), entero(e, "NUM_EMPL")}});
        if (!p->isEmpty()) {
            LabelEmpleado->setText(QStringLiteral("Empleado: ") + QString::number(entero(e, "NUM_EMPL"))
                                   + QLatin1Char(' ') + campo(e, "NOMBRE").trimmed());
            LabelEmpleadoDep->setText(QStringLiteral("Dependencia: ") + QString::number(entero(p, "CVE_UNIDA"))
                                      + QLatin1Char(' ') + campo(p, "DESCRIPCION").trimmed());
            LineaEmpleado->show();
        }
    }
    // Just "AU" counts as active; another code, or a blank one, is shown as "CANCELADO".
    ComboBox1->setCurrentIndex(campo(e, "STATUS").trimmed() == QLatin1String("AU") ? 0 : 1);
    if (Dataset* c = DMOdonto->CtroAtencion; c->active())
        LkComboBox3->selectKey(campo(e, "CENTRO"));
    LkComboBox2->selectKey(entero(e, "PRESTACION"));
}

// Reloads the tabs for the admission under the cursor, both on scrolling and after a corrected
// admission has been found again. An empty list is left alone because there would be no folio to
// query.
void TFRM402::admisionCambio()
{
    if (!conFilas(DMOdonto->ConsultaAdmision))
        return;
    m_buscando = true;
    protegido([this] { abrirDeLaAdmision(); }, QStringLiteral("No se pudo consultar la admisión."));
    m_buscando = false;
    PanelExp1->setEnabled(true);
    PanelExp2->setEnabled(true);
    leyendaAdmision();
    BitBtn5->setEnabled(!ConExp && conFilas(DMOdonto->Expedientes1));
}

void TFRM402::leyendaNota()
{
    Dataset* notas = DMIngresosCaja->ConsultaNotas;
    protegido(
        [&] {
            // CtroAtencion4 is shared with leyendaAdmision(), which reopens it for itself, so the
            // description is copied to the label at once instead of being read later.
            DMOdonto->CtroAtencion4->reopen({{QStringLiteral("CENTRO"), campo(notas, "CENTRO").trimmed()}});
            LabelNotaCentro->setText(QStringLiteral("CLINICA ") + campo(DMOdonto->CtroAtencion4, "DESCR").trimmed());
        },
        QStringLiteral("No se pudo consultar el centro de la nota."));
}

void TFRM402::leyendaAdmision()
{
    Dataset* notas = DMIngresosCaja->ConsultaNotas;
    protegido(
        [&] {
            DMOdonto->CtroAtencion4->reopen({{QStringLiteral("CENTRO"), campo(notas, "CENTRO").trimmed()}});
            LabelAdmCentro->setText(QStringLiteral("CLINICA ") + campo(DMOdonto->CtroAtencion4, "DESCR").trimmed());
            Dataset* e = DMOdonto->Expedientes1;
            // An admission without a file blanks the label, so the number of the previous one does
            // not remain.
            LabelAdmExpediente->setText(conFilas(e) ? QStringLiteral("Expediente: ") + campo(e, "EXPEDIENTE").trimmed()
                                                    : QString());
        },
        QStringLiteral("No se pudo consultar el centro de la admisión."));
}

// Turns a file number into a name search: it finds the file, copies the patient's names into the
// boxes of the other page and runs BitBtn1Click(). The result is therefore the list of admissions
// under that name, not of that file alone.
void TFRM402::Edit1aKeyEnter()
{
    bool hallado = false;
    QString aviso;
    if (!protegido(
            [&] {
                // The reader is given the user's Cd and whether the engine is Firebird. It answers
                // with a found file, with a number to go on with, or with a warning text.
                const expedientetecleado::Lectura l = expedientetecleado::leer(
                    DMOdonto->Expedientes2a->connection(), Edit1a->text(), QString(caja::login().Cd),
                    liveSettings().engine() == QLatin1String("Firebird"));
                aviso = l.aviso();
                // This leaves the step, not the method: protegido() still returns true and the
                // warning is shown further down.
                if (!aviso.isEmpty())
                    return;
                // The box takes the number as it was found, or as it was read if no file matched,
                // and the two queries that follow use that text instead of what was typed.
                Edit1a->setText(l.hallado() ? l.expediente : l.numero);
                Dataset* e2 = DMOdonto->Expedientes2a;
                // Two steps: this query gives the centre of the file, and the next one needs the
                // centre together with the number. If nothing is found here the centre goes empty.
                e2->reopen(
                    {{QStringLiteral("EXP"), Edit1a->text()}, {QStringLiteral("CD"), QString(caja::login().Cd)}});
                Dataset* e1 = DMOdonto->Expedientes1a;
                e1->reopen({{QStringLiteral("EXP"), Edit1a->text()}, {QStringLiteral("CENTRO"), campo(e2, "CENTRO")}});
                hallado = !e1->isEmpty();
                if (hallado) {
                    Edit1->setText(campo(e1, "PATERNO").trimmed());
                    Edit2->setText(campo(e1, "MATERNO").trimmed());
                    // Filling Edit3 fires its textChanged handler, and that is what enables
                    // "Buscar" for the test at the end of this method.
                    Edit3->setText(campo(e1, "PACIENTE").trimmed());
                    Edit2a->setText(campo(e1, "NOMBRE").trimmed());
                }
            },
            QStringLiteral("No se pudo consultar el expediente.")))
        return;
    if (!aviso.isEmpty()) {
        // The number is kept to be completed.
        Messages::warning(aviso);
        Edit1a->setFocus();
        return;
    }
    if (!hallado) {
        Messages::information(kSinDatos);
        Edit1a->clear();
        return;
    }
    // A file whose patient has no given name leaves the button disabled, and then no search is
    // made.
    if (BitBtn1->isEnabled())
        BitBtn1Click();
}

// ==================================================================== receipts by student

void TFRM402::Edit5KeyEnter()
{
    // Read as 64 bits and then checked against the limits of int, because the parameter is an int:
    // 3000000000 converts well but is above 2147483647, and is refused instead of being cut to
    // another number. An empty box fails the conversion and gets the same message.
    bool ok = false;
    const qint64 m = Edit5->text().trimmed().toLongLong(&ok);
    if (!ok || m > std::numeric_limits<int>::max() || m < std::numeric_limits<int>::min()) {
        Messages::warning(QStringLiteral("'%1' no es un número entero válido.").arg(Edit5->text()));
        return;
    }
    bool hay = false;
    if (!protegido(
            [&] {
                Dataset* n = DMIngresosCaja->NotasxAlumno;
                n->reopen(
                    {{QStringLiteral("MATRICULA"), int(m)}, {QStringLiteral("CIUDAD"), QString(caja::login().Cd)}});
                hay = !n->isEmpty();
                if (hay)
                    Edit6->setText(campo(n, "ALUMNO").trimmed());
            },
            QStringLiteral("No se pudieron consultar los recibos del alumno.")))
        return;
    if (hay) {
        DBGrid6->setFocus();
        return;
    }
    Messages::information(QStringLiteral("No se encontró información con esta matricula, vuelva a intentar."));
    Edit5->clear();
    Edit6->clear();
}

// The button disables itself because clear() does not fire textEdited, the signal that otherwise
// governs it.
void TFRM402::BitBtn8Click()
{
    DMIngresosCaja->NotasxAlumno->close();
    Edit5->clear();
    Edit6->clear();
    Edit5->setFocus();
    BitBtn8->setEnabled(false);
}

// The admissions page is not kept as a member, so it is recognised as the parent of its grid.
// Entering the previous-system tab evaluates the import again, since its conditions may have
// changed while another tab was in front.
void TFRM402::PageControl1Change()
{
    QWidget* t = PageControl1->currentWidget();
    if (t == DBGrid2->parentWidget())
        DBGrid2->setFocus();
    else if (t == TabAnterior)
        evaluarImportacion();
    else if (t == TabAlumnos)
        Edit5->setFocus();
}

// ==================================================================== admission correction

void TFRM402::BitBtn4Click()
{
    // The first press puts the patient data in edit state and opens the boxes; the second asks,
    // saves and searches again. Answering no leaves the correction open with what was typed.
    if (ConExp || !conFilas(DMOdonto->ConsultaAdmision))
        return;
    if (!m_corrigiendoAdm) {
        if (!protegido([] { DMOdonto->DatosGenerales1->edit(); },
                       QStringLiteral("No se pudieron preparar los datos del paciente para corregirlos.")))
            return;
        Dataset* adm = DMOdonto->ConsultaAdmision;
        // The names as stored before the correction. guardarCorreccionAdmision() compares the new
        // ones with these to decide whether the receipts have to be renamed.
        m_buscado[0] = campo(adm, "PATERNO");
        m_buscado[1] = campo(adm, "MATERNO");
        m_buscado[2] = campo(adm, "PACIENTE");
        m_corrigiendoAdm = true;
        BitBtn4->setText(kActualizar);
        detalleAdmision(true);
        // detalleAdmision() enables this box without changing its read-only state. The age is for
        // viewing and is not among the fields that are saved.
        Edit10->setReadOnly(true);
        Edit7->setFocus();
        return;
    }
    if (!Messages::question(kCorrectos))
        return;
    // On failure the save has already closed the correction, told the user and repeated the
    // search, so there is nothing left to do here.
    if (!guardarCorreccionAdmision())
        return;
    terminarCorreccionAdmision();
    Messages::information(kActualizado);
    BitBtn1Click();
    // The admission may lie pages after the first: locate() reads on until it meets it.
    bool hallada = false;
    // The search is repeated with the names in the search boxes, so an admission corrected to a
    // different name may no longer be listed; then the first result stays current. A folio of 0
    // means none was read.
    if (FolAdm > 0 && conFilas(DMOdonto->ConsultaAdmision))
        protegido([&] { hallada = DMOdonto->ConsultaAdmision->locate(QStringLiteral("FOLIO"), FolAdm); },
                  QStringLiteral("No se pudo volver a la admisión corregida en la lista."));
    if (hallada)
        admisionCambio();
    // BitBtn1Click() has chosen a tab by its own rules, so the admissions tab is brought back
    // last.
    PageControl1->setCurrentIndex(1);
}

// Puts back the button, the flag and the locked boxes. The datasets are not touched; the save
// posts or cancels them before this is called.
void TFRM402::terminarCorreccionAdmision()
{
    m_corrigiendoAdm = false;
    BitBtn4->setText(kEditar);
    detalleAdmision(false);
}

// Every write of the correction in one transaction. Only this patient's notes take the new
// name: those paid on one of this admission's files, or the admission's own note; a
// namesake's notes keep theirs.
bool TFRM402::guardarCorreccionAdmision()
{
    Dataset* adm = DMOdonto->ConsultaAdmision;
    Dataset* dg = DMOdonto->DatosGenerales1;
    Dataset* exp = DMOdonto->Expedientes1;
    Dataset* notas = DMIngresosCaja->ConsultaNotas;
    // Kept in a member because the search that follows the save moves the cursor, and
    // BitBtn4Click() needs the folio to return to this admission.
    FolAdm = entero(adm, "FOLIO");
    const QString paterno = Edit7->text();
    const QString materno = Edit8->text();
    const QString nombre = Edit9->text();
    const QString completo = NombreCompleto(paterno, materno, nombre);
    // A dataset on a further connection has to be listed here for its writes to be undone with the
    // rest.
    const QList<kadmo::Connection*> conexiones
        = conexionesDe({DMOdonto->AdmStatus, DMIngresosCaja->ActualizaNombre, dg, exp});
    try {
        // Started inside the try so that, if a later connection refuses, those already begun are
        // rolled back by the handler.
        for (kadmo::Connection* c : conexiones)
            c->startTransaction();
        // A status box with no choice keeps the stored status.
        if (ComboBox0->currentIndex() >= 0) {
            Dataset* st = DMOdonto->AdmStatus;
            st->close();
            st->setParams({{QStringLiteral("STATUS"), codigoAdmision(ComboBox0->currentIndex())},
                           {QStringLiteral("FOLIO"), FolAdm}});
            st->execSql();
        }

        // Normally the first press has left the record in edit state; this covers the case where
        // it is no longer so, since the assignments below need it.
        if (dg->state() != kadmo::DatasetState::Edit)
            dg->edit();
        dg->fieldByName(QStringLiteral("PATERNO")).setAsString(paterno);
        dg->fieldByName(QStringLiteral("MATERNO")).setAsString(materno);
        dg->fieldByName(QStringLiteral("PACIENTE")).setAsString(nombre);
        // The blank box of a patient without a birth date leaves the date empty.
        if (DateEdit1->date() != kSinFecha)
            dg->fieldByName(QStringLiteral("FECHA_NAC")).setAsDate(DateEdit1->date());
        // Read back from the fields, so that the comparison and the receipts use the names as the
        // record holds them and not as the boxes show them.
        const QString p = dg->fieldByName(QStringLiteral("PATERNO")).asString();
        const QString m = dg->fieldByName(QStringLiteral("MATERNO")).asString();
        const QString n = dg->fieldByName(QStringLiteral("PACIENTE")).asString();
        if (p != m_buscado[0] || m != m_buscado[1] || n != m_buscado[2]) {
            // This patient's files and the admission's own note.
            QStringList expedientes;
            // Rows are counted from 1. The condition tests for rows first, so an admission without
            // files leaves the list empty and its receipts can match by the admission's own note
            // alone.
            for (int i = 1; conFilas(exp) && i <= exp->recordCount(); ++i)
                expedientes << exp->valueAt(i, QStringLiteral("EXPEDIENTE")).toString().trimmed();
            const int cajaAdm = entero(adm, "NUM_CAJA");
            const int notaAdm = entero(adm, "NOTA_VTA");
            Dataset* pagos = DMIngresosCaja->PagosOdontologia1;
            for (int i = 1; conFilas(notas) && i <= notas->recordCount(); ++i) {
                const int c = notas->valueAt(i, QStringLiteral("NUM_CAJA")).toInt();
                const int v = notas->valueAt(i, QStringLiteral("NOTA_VTA")).toInt();
                pagos->reopen({{QStringLiteral("CAJA"), c}, {QStringLiteral("NOTA"), v}});
                const QString suyo = campo(pagos, "EXPEDIENTE").trimmed();
                // Say the files are {A1} and the admission's note is 3/121. Note 3/120 paid on A1
                // is renamed, note 3/121 is renamed even without a file, and note 3/122 paid on B7
                // is a namesake's and stays. The test c > 0 matters when the admission has no
                // note: its 0/0 must not match a note that also reads 0/0.
                const bool delPaciente
                    = (!suyo.isEmpty() && expedientes.contains(suyo)) || (c == cajaAdm && v == notaAdm && c > 0);
                pagos->close();
                if (!delPaciente)
                    continue;
                Dataset* an = DMIngresosCaja->ActualizaNombre;
                an->close();
                an->setParams(
                    {{QStringLiteral("NOMBRE"), completo}, {QStringLiteral("CAJA"), c}, {QStringLiteral("NOTA"), v}});
                an->execSql();
                // The payment records hold the name in parts as well as whole, so this update
                // takes both, while the one before takes just the full name. Box number and note
                // number together identify the receipt in the two of them.
                Dataset* ap = DMIngresosCaja->ActualizaPagosOdontologia;
                ap->close();
                ap->setParams({{QStringLiteral("NOMBRE"), completo},
                               {QStringLiteral("PATERNO"), p},
                               {QStringLiteral("MATERNO"), m},
                               {QStringLiteral("PACIENTE"), n},
                               {QStringLiteral("CAJA"), c},
                               {QStringLiteral("NOTA"), v}});
                ap->execSql();
            }
        }
        // Written after the comparison and even when the names did not change, so the full name is
        // rebuilt from its parts on each save.
        dg->fieldByName(QStringLiteral("NOMBRE")).setAsString(completo);
        dg->post();
        dg->applyUpdates();
        if (conFilas(exp)) {
            exp->edit();
            exp->fieldByName(QStringLiteral("NOMBRE")).setAsString(completo);
            exp->post();
            exp->applyUpdates();
        }
        for (kadmo::Connection* c : conexiones)
            c->commit();
    } catch (const std::exception& e) {
        // A connection whose transaction did not start, for example because an earlier one failed,
        // is passed over.
        for (kadmo::Connection* c : conexiones)
            if (c->inTransaction())
                deshacer(c);
        // What the datasets hold of the undone writes goes with them.
        dg->cancel();
        dg->close();
        exp->cancel();
        exp->close();
        // The correction is closed before the message and the new search, which then reads the
        // stored data again into the datasets closed above.
        terminarCorreccionAdmision();
        Messages::failure(
            QStringLiteral("No se pudieron actualizar los datos del paciente; no se guardó ningún cambio."),
            QString::fromUtf8(e.what()));
        BitBtn1Click();
        return false;
    }
    return true;
}

// ==================================================================== file correction

void TFRM402::BitBtn5Click()
{
    // Works like BitBtn4Click(): the first press edits the current file, the second confirms,
    // saves and searches again. In between, LkComboBox2CloseUp() and Edit11KeyEnter() write the
    // employee straight into the record being edited.
    Dataset* exp = DMOdonto->Expedientes1;
    if (ConExp || !conFilas(exp))
        return;
    if (!m_corrigiendoExp) {
        if (!protegido([exp] { exp->edit(); }, QStringLiteral("No se pudo preparar el expediente para corregirlo.")))
            return;
        m_corrigiendoExp = true;
        m_empleadoValido = entero(exp, "PRESTACION") == 1;
        BitBtn5->setText(kActualizar);
        LkComboBox2->setEnabled(true);
        LkComboBox3->setEnabled(true);
        ComboBox1->setEnabled(true);
        // For a file of another centre the origin and the status stay locked, and the patient type
        // can still be changed. guardarCorreccionExpediente() looks at the enabled state of
        // LkComboBox3 before writing the centre, so this lock also decides what is saved.
        if (campo(exp, "CENTRO").trimmed() != QString(caja::login().Cent).trimmed()) {
            LkComboBox3->setEnabled(false);
            ComboBox1->setEnabled(false);
        }
        LkComboBox2->setFocus();
        return;
    }
    if (!Messages::question(kCorrectos))
        return;
    if (!guardarCorreccionExpediente())
        return;
    Messages::information(kActualizado);
    BitBtn1Click();
}

// Acts during a correction and when a type has been chosen. Once posicionar() succeeds, the
// current row of PrestacionSB is the chosen type, which is where its number is read from.
void TFRM402::LkComboBox2CloseUp()
{
    Dataset* exp = DMOdonto->Expedientes1;
    if (!m_corrigiendoExp || !LkComboBox2->posicionar())
        return;
    const int clase = entero(DMIngresosCaja->PrestacionSB, "PRESTACION");
    // Type 1 needs no employee, so number, department and name are emptied at once in the record
    // under edit, and the file can be saved without a further step.
    if (clase == 1) {
        exp->fieldByName(QStringLiteral("NUM_EMPL")).setAsInteger(0);
        exp->fieldByName(QStringLiteral("DEPENDENCIA")).setAsString(QStringLiteral(""));
        exp->fieldByName(QStringLiteral("EMPLEADO")).setAsString(QStringLiteral(""));
        ocultarEmpleadoExpediente();
        LineaEmpleado->hide();
        LabelEmpleado->clear();
        LabelEmpleadoDep->clear();
        m_empleadoValido = true;
        BitBtn5->setEnabled(true);
        BitBtn5->setFocus();
        return;
    }
    // Other types need an employee: saving is blocked here until Edit11KeyEnter() accepts a number
    // and enables the button again.
    m_empleadoValido = false;
    PanelEmpleado->show();
    LineaEmpleado->hide();
    BitBtn5->setEnabled(false);
    Edit11->setFocus();
}

// Checks the typed employee with the stored procedure and, if accepted, writes it into the file
// being edited. Outside a correction Enter does nothing, because the record is not open for
// changes.
void TFRM402::Edit11KeyEnter()
{
    Dataset* exp = DMOdonto->Expedientes1;
    if (!m_corrigiendoExp)
        return;
    // An empty box gives 0, which is looked up like another number and so ends in the messages
    // below.
    const int numero = Edit11->text().trimmed().toInt();
    bool hallado = false;
    QString mensaje, nombre, descripcion;
    int unidad = 0, tipo = 0;
    if (!protegido(
            [&] {
                kadmo::StoredProc* p = DMIngresosCaja->consulta_empleado_p;
                p->reopen({{QStringLiteral("P_NUMEMPL"), numero}});
                hallado = !p->isEmpty();
                if (hallado) {
                    // The values are copied out of the procedure, so the decisions and messages
                    // that follow run outside the protected step and a message is not mistaken for
                    // a query failure.
                    mensaje = campo(p, "MENSAJE").trimmed();
                    nombre = campo(p, "NOMBRE").trimmed();
                    descripcion = campo(p, "DESCRIPCION").trimmed();
                    unidad = entero(p, "CVE_UNIDA");
                    tipo = entero(p, "TIPO_EMPLEADO");
                }
            },
            QStringLiteral("No se pudo consultar el empleado.")))
        return;
    const int clase = entero(DMIngresosCaja->PrestacionSB, "PRESTACION");
    // Acceptance takes two tests: the procedure must return exactly this message, and the kind of
    // employee must suit the patient type chosen in the combo.
    if (hallado && mensaje == QLatin1String("EMPLEADO VIGENTE")) {
        if (!TFRM401_1::TipoEmpleadoAceptado(clase, tipo)) {
            Messages::information(
                QStringLiteral("El empleado no corresponde al tipo de paciente seleccionado, vuelva a intentar."));
            Edit11->clear();
            Edit12->clear();
            Edit11->setFocus();
            return;
        }
        // The same text is shown and stored: unit 12 with description "ARCHIVO" gives "12
        // ARCHIVO".
        const QString dep = QString::number(unidad) + QLatin1Char(' ') + descripcion;
        Edit12->setText(nombre);
        LabelDependencia->setText(dep);
        exp->fieldByName(QStringLiteral("NUM_EMPL")).setAsInteger(numero);
        exp->fieldByName(QStringLiteral("EMPLEADO")).setAsString(nombre);
        exp->fieldByName(QStringLiteral("DEPENDENCIA")).setAsString(dep);
        m_empleadoValido = true;
        BitBtn5->setEnabled(true);
        BitBtn5->setFocus();
        return;
    }
    // A number that is not found or not current leaves the file without employee number and
    // department, and the save button disabled, so a refused employee is not saved.
    Edit12->clear();
    LabelDependencia->clear();
    exp->fieldByName(QStringLiteral("NUM_EMPL")).setAsInteger(0);
    exp->fieldByName(QStringLiteral("DEPENDENCIA")).setAsString(QStringLiteral(""));
    m_empleadoValido = false;
    BitBtn5->setEnabled(false);
    // When the procedure returned a row, its own message explains the refusal; otherwise there was
    // no such employee.
    Messages::information(hallado ? mensaje + QStringLiteral(". ")
                                  : QStringLiteral("No se encontró ningún empleado con los datos proporcionados."));
    Edit11->clear();
    Edit12->clear();
    Edit11->setFocus();
}

bool TFRM402::guardarCorreccionExpediente()
{
    // Saves the file in one transaction. The employee fields are already in the record, so this
    // adds the type, the centre and the status before posting. The result tells BitBtn5Click()
    // whether to announce the success.
    Dataset* exp = DMOdonto->Expedientes1;
    const QList<kadmo::Connection*> conexiones = conexionesDe({exp});
    try {
        for (kadmo::Connection* c : conexiones)
            c->startTransaction();
        if (exp->state() != kadmo::DatasetState::Edit)
            exp->edit();
        // With no choice in the combo the stored type is kept, instead of writing whatever row the
        // list happens to be on.
        if (LkComboBox2->posicionar())
            exp->fieldByName(QStringLiteral("PRESTACION"))
                .setAsInteger(entero(DMIngresosCaja->PrestacionSB, "PRESTACION"));
        // A disabled combo means a file of another centre, whose centre must not change.
        if (LkComboBox3->isEnabled() && LkComboBox3->posicionar())
            exp->fieldByName(QStringLiteral("CENTRO")).setAsString(campo(DMOdonto->CtroAtencion, "CENTRO").trimmed());
        // Decided by the text shown: "ACTIVO" is stored as "AU" and anything else as "CA".
        exp->fieldByName(QStringLiteral("STATUS"))
            .setAsString(ComboBox1->currentText() == QLatin1String("ACTIVO") ? QStringLiteral("AU")
                                                                             : QStringLiteral("CA"));
        exp->post();
        exp->applyUpdates();
        for (kadmo::Connection* c : conexiones)
            c->commit();
    } catch (const std::exception& e) {
        for (kadmo::Connection* c : conexiones)
            if (c->inTransaction())
                deshacer(c);
        // Closing the dataset discards the rejected values; the search below opens it again with
        // what the database holds.
        exp->close();
        // Lowered here because BitBtn5Click() goes by this flag: left up, the next press would try
        // to save instead of starting a new correction.
        m_corrigiendoExp = false;
        BitBtn5->setText(kEditar);
        Messages::failure(QStringLiteral("No se pudo actualizar el expediente; no se guardó ningún cambio."),
                          QString::fromUtf8(e.what()));
        BitBtn1Click();
        return false;
    }
    m_corrigiendoExp = false;
    BitBtn5->setText(kEditar);
    return true;
}
