// The payment window: its controls, the reset of both modes, the service types, the sales
// area and place of care, and what the dialogs it opens see of it.
#include "client/caja/tfrm401.h"

#include "client/caja/contexto.h"
#include "client/caja/textos.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/cierreconcaptura.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using kadmo::Currency;
using kadmo::Messages;

// Shown when the action asked for has no hook attached: opening a file, registering, or choosing
// the form of payment. The cashier then reads a message instead of pressing a button that does
// nothing.
const QString TFRM401::NoDisponible
    = QStringLiteral("Esta ventana no quedó enlazada con el diálogo de esta función. Ciérrela y ábrala de nuevo "
                     "desde el menú.");

namespace {

// A Windows path ending in its separator, so a file name can be appended directly. It goes through
// Paths::resolve before use.
const QString kImagenes = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\");

// The installation's own picture, else the desktop theme's counterpart.
QIcon imagen(const QString& archivo)
{
    // A picture that cannot be loaded gives a null QPixmap and raises no error, so the lookup
    // below gets both the pixmap and the "16/" name of its counterpart.
    const QPixmap propia(kadmo::Paths::resolve(kImagenes + archivo));
    return kadmo::iconos::icono(QStringLiteral("16/") + archivo, propia);
}

// A picture button without its picture would be a blank square: its short caption stands in.
void ponerImagen(QAbstractButton* b, const QString& archivo, const QString& sinImagen)
{
    // The icon and the caption are both set on each call, so calling again with another picture,
    // as Images() does for the filter button, leaves nothing of the earlier state.
    const QIcon icono = imagen(archivo);
    b->setIcon(icono);
    b->setText(icono.isNull() ? sinImagen : QString());
}

// Sets the object name and hands back the same pointer with its own type, so a control can be
// created, named and stored in one expression. The name has to be plain Latin-1 text, and the
// style sheet of Panel10 finds its panel by it.
template <class W>
W* nombrar(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Passing false for `mayusculas` skips textoDeUnaLinea and leaves a plain QLineEdit, as the
// read-only age box Edit10 is built.
QLineEdit* linea(QWidget* parent, const char* name, bool mayusculas = true)
{
    auto* e = nombrar(new QLineEdit(parent), name);
    if (mayusculas)
        kadmo::textoDeUnaLinea(e, true);
    return e;
}

// A number box as the cashier types it: digits, blanks and "-" only, at most `largo`.
QLineEdit* lineaNumero(QWidget* parent, const char* name, int largo)
{
    // The validator checks the whole text, so the pattern needs no anchors, and its star accepts
    // an empty box. "12-345" can be typed, while the "A" of "12A" is refused. It limits typing
    // only: setText() passes it by, though the maximum length still cuts what setText() writes.
    QLineEdit* e = linea(parent, name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 \\-]*")), e));
    e->setMaxLength(largo);
    return e;
}

// Built as a StyledPanel frame; a caller that wants no border, as Panel3 does, changes the shape
// afterwards.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = nombrar(new QFrame(parent), name);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QLabel* etiqueta(const QString& texto, QWidget* parent) { return new QLabel(texto, parent); }

// A note's amount in the note picker reads as money does everywhere else, "$70.00".
class ImporteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The value is read as text first, so an amount stored as a string or as a number takes the
    // same path. Text that is no number, an empty one included, falls back to the standard display
    // instead of showing as zero.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        bool numero = false;
        const double importe = value.toString().toDouble(&numero);
        return numero ? Currency::fromDouble(importe).format() : QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

// ---------------------------------------------------------------- small widgets

void EtiquetaNombre::setNombre(const QString& nombre)
{
    // The tool tip carries the whole name because the painted text may be shortened to fit.
    setText(nombre);
    setToolTip(nombre);
}

// Worked out from the present width at each call, so text() keeps the whole name and a wider
// window shows more of it without setting it again.
QString EtiquetaNombre::textoMostrado() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize EtiquetaNombre::minimumSizeHint() const
{
    // The layout may give it less than the whole name; a few letters and "…" still read.
    QSize s = QLabel::minimumSizeHint();
    // The smaller of the two widths wins: a long name may shrink to the width of "MMMM…", while a
    // name already narrower than that keeps its own minimum and claims no extra room.
    s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("MMMM\u2026"))));
    return s;
}

// Replaces the painting of QLabel, which would cut the text at the edge without an ellipsis. Only
// the text is drawn, so a pixmap or rich text set on this label would not show as such.
void EtiquetaNombre::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawText(contentsRect(), int(alignment() | Qt::AlignVCenter), textoMostrado());
}

// Each button's id in the group is its position in `items`. itemIndex(), setItemIndex() and item()
// all rely on that, so reordering the items changes what each index means to the callers.
TFRM401::RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent, bool vertical)
    : QGroupBox(title, parent)
{
    botones = new QButtonGroup(this);
    // The cast gives both branches of the conditional a common type; QVBoxLayout* and QHBoxLayout*
    // do not convert to each other.
    QBoxLayout* fila = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    fila->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        botones->addButton(b, i);
        fila->addWidget(b);
    }
}

// With no button checked this gives -1, the same value that setItemIndex() takes to clear the
// choice.
int TFRM401::RadioGroup::itemIndex() const { return botones->checkedId(); }

// Checking a button from code does not emit idClicked, so the click handlers do not run. A caller
// that wants their effect calls the handler itself, as FormCreate() does.
void TFRM401::RadioGroup::setItemIndex(int index)
{
    if (index < 0) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // that one step and put back straight away.
        if (QAbstractButton* b = botones->checkedButton()) {
            botones->setExclusive(false);
            b->setChecked(false);
            botones->setExclusive(true);
        }
        return;
    }
    // An index past the last button finds none, and the present choice stays as it was.
    if (QAbstractButton* b = botones->button(index))
        b->setChecked(true);
}

int TFRM401::RadioGroup::count() const { return int(botones->buttons().size()); }

// An index without a button gives an empty text.
QString TFRM401::RadioGroup::item(int index) const
{
    QAbstractButton* b = botones->button(index);
    return b ? b->text() : QString();
}

// A frame with a filter box over a grid. The filter box starts hidden, and the model is attached
// later by construirPicker(), so a new picker has a grid without data.
TFRM401::FilePicker::FilePicker(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    Filtro = new QLineEdit(this);
    Filtro->setObjectName(QStringLiteral("Filtro"));
    Filtro->setPlaceholderText(QStringLiteral("Filtro"));
    Filtro->hide();
    col->addWidget(Filtro);
    Grid = new kadmo::DBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setMinimumHeight(160);
    col->addWidget(Grid);
}

// ---------------------------------------------------------------- construction

TFRM401::TFRM401(QWidget* parent)
    : QWidget(parent), Lineas(new LineasVenta(this)), cve_prod(Lineas->cve_prod), Ban(Lineas->Ban)
{
    // Lineas already exists at this point. It is created before cve_prod and Ban, which are
    // initialised from it, so it has to stay declared ahead of both in the class: members are
    // built in declaration order, not in the order of the initialiser list.
    setObjectName(QStringLiteral("FRM401"));
    setWindowTitle(QStringLiteral("Registro Pagos"));
    // Once a close is accepted, Qt deletes the window, so a pointer kept to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The controls must exist and be connected before FormCreate() fills and resets them.
    construir();
    FormCreate();
}

TFRM401::TFRM401(QWidget* parent, SinReinicio)
    : QWidget(parent), Lineas(new LineasVenta(this)), cve_prod(Lineas->cve_prod), Ban(Lineas->Ban)
{
    // This constructor builds and connects the controls but runs no FormCreate(): the service list
    // stays empty and neither mode is chosen. registrando() and consultando() are then both false
    // until the caller sets RadioGroup1.
    setAttribute(Qt::WA_DeleteOnClose);
    construir();
}

TFRM401::~TFRM401() = default;

// The window top to bottom, as the cashier walks it.
void TFRM401::construir()
{
    // The calls follow the order on the screen, since each one appends its rows to `col`. The
    // picker takes no column because it floats over the window, and conectar() comes last because
    // it uses controls from all the other steps.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(4);
    construirCabecera(col);
    construirServicio(col);
    construirPagador(col);
    construirPicker();
    construirAlumno(col);
    construirInformacion(col);
    construirPie(col);
    conectar();
    resize(820, 600);
}

// "Selecciona", the cashier's labels, the note number and the date.
void TFRM401::construirCabecera(QVBoxLayout* col)
{
    auto* cab = new QHBoxLayout;
    // The order of the two items is fixed by registrando(), which tests index 0, and
    // consultando(), which tests index 1.
    RadioGroup1 = nombrar(new RadioGroup(QStringLiteral("Selecciona"),
                                         {QStringLiteral("Registrar"), QStringLiteral("Consultar")}, this, true),
                          "RadioGroup1");
    cab->addWidget(RadioGroup1);
    // The cashier's and the centre's names take what the line leaves; the note number and
    // the date sit one over the other so that the names have room.
    auto* datos = new QGridLayout;
    datos->setHorizontalSpacing(8);
    datos->addWidget(etiqueta(QStringLiteral("Cajero:"), this), 0, 0);
    datos->addWidget(Label2a = nombrar(new EtiquetaNombre(this), "Label2a"), 0, 1);
    datos->addWidget(etiqueta(QStringLiteral("Centro:"), this), 1, 0);
    datos->addWidget(Label3a = nombrar(new EtiquetaNombre(this), "Label3a"), 1, 1);
    datos->addWidget(etiqueta(QStringLiteral("Turno:"), this), 0, 2);
    datos->addWidget(Label4a = nombrar(new QLabel(this), "Label4a"), 0, 3);
    datos->addWidget(etiqueta(QStringLiteral("Caja:"), this), 1, 2);
    datos->addWidget(Label1a = nombrar(new QLabel(this), "Label1a"), 1, 3);
    // The column of the two names takes the spare width, and the shift and box columns keep to
    // their contents.
    datos->setColumnStretch(1, 1);
    cab->addLayout(datos, 1);
    auto* nota = new QGridLayout;
    nota->setHorizontalSpacing(6);
    nota->addWidget(etiqueta(QStringLiteral("Nota de Pago"), this), 0, 0);
    // The note number has two forms in one place: the text box Edit1 and the drop-down list
    // ComboBox1a. RadioGroup1Click() brings the first to the front when registering, and
    // mostrarNotas() the second.
    PanelNota = nombrar(new QStackedWidget(this), "PanelNota");
    Edit1 = linea(PanelNota, "Edit1");
    ComboBox1a = nombrar(new QComboBox(PanelNota), "ComboBox1a");
    PanelNota->addWidget(Edit1);
    PanelNota->addWidget(ComboBox1a);
    PanelNota->setFixedWidth(140);
    PanelNota->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nota->addWidget(PanelNota, 0, 1);
    nota->addWidget(etiqueta(QStringLiteral("Fecha"), this), 1, 0);
    DateEdit1 = nombrar(new kadmo::CajaFecha(this), "DateEdit1");
    // The cashier cannot change the date of the note; Limpiar() sets it to the day given by
    // Clock::today().
    DateEdit1->setReadOnly(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    nota->addWidget(DateEdit1, 1, 1);
    cab->addLayout(nota);
    col->addLayout(cab);
}

// Service type, sales area and place of care.
void TFRM401::construirServicio(QVBoxLayout* col)
{
    Panel0a = panel(this, "Panel0a");
    auto* g = new QGridLayout(Panel0a);
    g->setContentsMargins(4, 2, 4, 2);
    g->addWidget(etiqueta(QStringLiteral("Tipo de Servicio"), Panel0a), 0, 0);
    g->addWidget(etiqueta(QStringLiteral("Clasif. del Servicio"), Panel0a), 0, 1);
    ComboBox1 = nombrar(new QComboBox(Panel0a), "ComboBox1");
    ComboBox2 = nombrar(new QComboBox(Panel0a), "ComboBox2");
    g->addWidget(ComboBox1, 1, 0);
    g->addWidget(ComboBox2, 1, 1);
    // The caption and its box share a panel so that ComboBox2CloseUp() can hide both at once when
    // the sales area has no places of care.
    Panel3 = panel(Panel0a, "Panel3");
    Panel3->setFrameShape(QFrame::NoFrame);
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(etiqueta(QStringLiteral("Lugar de Atención"), Panel3));
    ComboBox3 = nombrar(new QComboBox(Panel3), "ComboBox3");
    p3->addWidget(ComboBox3);
    g->addWidget(Panel3, 0, 2, 2, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    col->addWidget(Panel0a);
}

// The payer by file or names, and the employee row in its place.
void TFRM401::construirPagador(QVBoxLayout* col)
{
    // Panel0b and Panel11 are pages of one stack, so the employee row takes the place of the payer
    // row without moving the rest of the window. ClasServicios() chooses the page, and both resets
    // return to Panel0b.
    PanelPagador = nombrar(new QStackedWidget(this), "PanelPagador");
    Panel0b = panel(PanelPagador, "Panel0b");
    {
        auto* g = new QGridLayout(Panel0b);
        g->setContentsMargins(4, 2, 4, 2);
        g->addWidget(etiqueta(QStringLiteral("Expediente"), Panel0b), 0, 0);
        g->addWidget(etiqueta(QStringLiteral("Apellido Paterno"), Panel0b), 0, 1);
        g->addWidget(etiqueta(QStringLiteral("Apellido Materno"), Panel0b), 0, 2);
        g->addWidget(etiqueta(QStringLiteral("Nombre(s)"), Panel0b), 0, 3);
        Edit2 = linea(Panel0b, "Edit2");
        // A maximum length also cuts text written from code, so the names passed to
        // asignarNombres() are shortened to 40, 40 and 70 characters.
        Edit2->setMaxLength(10);
        Edit3 = linea(Panel0b, "Edit3");
        Edit3->setMaxLength(40);
        Edit4 = linea(Panel0b, "Edit4");
        Edit4->setMaxLength(40);
        Edit5 = linea(Panel0b, "Edit5");
        Edit5->setMaxLength(70);
        g->addWidget(Edit2, 1, 0);
        g->addWidget(Edit3, 1, 1);
        g->addWidget(Edit4, 1, 2);
        g->addWidget(Edit5, 1, 3);
        BitBtn2 = nombrar(new QPushButton(Panel0b), "BitBtn2");
        BitBtn2->setToolTip(QStringLiteral("Consultar Expedientes F5"));
        // Without a focus policy, a click on the button leaves the focus in the box where the
        // cashier was typing.
        BitBtn2->setFocusPolicy(Qt::NoFocus);
        BitBtn3 = nombrar(new QPushButton(Panel0b), "BitBtn3");
        BitBtn3->setToolTip(QStringLiteral("Activar Filtro de Busqueda"));
        BitBtn3->setFocusPolicy(Qt::NoFocus);
        g->addWidget(BitBtn2, 1, 4);
        g->addWidget(BitBtn3, 1, 5);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(2, 1);
        g->setColumnStretch(3, 1);
    }
    Panel11 = panel(PanelPagador, "Panel11");
    {
        auto* g = new QGridLayout(Panel11);
        g->setContentsMargins(4, 2, 4, 2);
        g->addWidget(etiqueta(QStringLiteral("No. Empleado"), Panel11), 0, 0);
        g->addWidget(etiqueta(QStringLiteral("Nombre"), Panel11), 0, 1);
        Edit8 = lineaNumero(Panel11, "Edit8", 10);
        Edit9 = linea(Panel11, "Edit9");
        Edit9->setMaxLength(102);
        g->addWidget(Edit8, 1, 0);
        g->addWidget(Edit9, 1, 1);
        g->setColumnStretch(1, 1);
    }
    PanelPagador->addWidget(Panel0b);
    PanelPagador->addWidget(Panel11);
    PanelPagador->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    col->addWidget(PanelPagador);
}

// The file picker under the file box, with its column filter. It drops down over the rows
// under the file box, as a drop-down list does, instead of taking room in the window:
// nothing else moves while it is open.
void TFRM401::construirPicker()
{
    // Its parent is the window and it joins no layout, so colocarPicker() has to place it by hand,
    // and resizeEvent() has to repeat that while it is open.
    ComboBox4 = nombrar(new FilePicker(this), "ComboBox4");
    // The data module may be absent, in which case the model is created without a dataset and the
    // filter code below returns early.
    ComboBox4->Modelo = new kadmo::DatasetModel(DMOdonto ? DMOdonto->CargarExp : nullptr, ComboBox4);
    ComboBox4->Modelo->setColumns(
        {{QStringLiteral("EXPEDIENTE"), QStringLiteral("Exp."), 80, true, false, {}},
         {QStringLiteral("PATERNO"), QStringLiteral("Apellido Paterno"), 140, true, false, {}},
         {QStringLiteral("MATERNO"), QStringLiteral("Apellido Materno"), 140, true, false, {}},
         {QStringLiteral("PACIENTE"), QStringLiteral("Paciente"), 180, true, false, {}},
         {QStringLiteral("FECHA_NAC"), QStringLiteral("Fecha Nac."), 90, true, false, {}},
         {QStringLiteral("EDAD"), QStringLiteral("Edad"), 50, true, false, {}},
         {QStringLiteral("CENTRO"), QStringLiteral("Centro"), 60, true, false, {}}});
    ComboBox4->Modelo->setReadOnly(true);
    ComboBox4->Grid->setDatasetModel(ComboBox4->Modelo);
    // Enter on a row, a double click, and Enter in the filter box, which eventFilter() catches,
    // all finish the choice in ComboBox4CloseUp().
    ComboBox4->Grid->setEnterHandler([this](const QModelIndex&) {
        ComboBox4CloseUp();
        return false;
    });
    connect(ComboBox4->Grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { ComboBox4CloseUp(); });
    // Runs at each change of the filter text and does nothing while m_filtro is off or there is no
    // dataset.
    connect(ComboBox4->Filtro, &QLineEdit::textChanged, this, [this](const QString& texto) {
        kadmo::Dataset* d = DMOdonto ? DMOdonto->CargarExp : nullptr;
        if (!d || !m_filtro)
            return;
        // The trimmed text is captured by value because the dataset keeps the predicate after this
        // handler has returned.
        const QString t = texto.trimmed();
        // A row stays when one of its fields contains the text in either case: typing "lop" keeps
        // a row whose PATERNO is "LOPEZ". The test walks the fields of the dataset, not the
        // columns of the grid, and an empty text keeps every row.
        d->setFilter([t](kadmo::Dataset& ds) {
            if (t.isEmpty())
                return true;
            for (kadmo::Field* f : ds.fields())
                if (f->asString().contains(t, Qt::CaseInsensitive))
                    return true;
            return false;
        });
        d->setFiltered(true);
    });
    ComboBox4->hide();
}

// The student row with the birth-date panel of an admission.
void TFRM401::construirAlumno(QVBoxLayout* col)
{
    // FormCreate() shows this whole row in sector 1 and hides it in the others, the birth-date
    // panel included.
    Panel0c = panel(this, "Panel0c");
    auto* fila = new QHBoxLayout(Panel0c);
    fila->setContentsMargins(2, 2, 2, 2);
    Panel5 = panel(Panel0c, "Panel5");
    auto* g5 = new QGridLayout(Panel5);
    g5->setContentsMargins(4, 2, 4, 2);
    g5->addWidget(etiqueta(QStringLiteral("Matricula"), Panel5), 0, 0);
    g5->addWidget(etiqueta(QStringLiteral("Alumno"), Panel5), 0, 1);
    Edit6 = lineaNumero(Panel5, "Edit6", 12);
    Edit7 = linea(Panel5, "Edit7");
    // The name is not typed here; habilitarAlumno() and asignarAlumno() write it.
    Edit7->setReadOnly(true);
    g5->addWidget(Edit6, 1, 0);
    g5->addWidget(Edit7, 1, 1);
    g5->setColumnStretch(1, 1);
    fila->addWidget(Panel5, 3);
    Panel9 = panel(Panel0c, "Panel9");
    auto* g9 = new QGridLayout(Panel9);
    g9->setContentsMargins(4, 2, 4, 2);
    g9->addWidget(etiqueta(QStringLiteral("Fec. de Nacimiento"), Panel9), 0, 0);
    g9->addWidget(etiqueta(QStringLiteral("Edad"), Panel9), 0, 1);
    DateEdit2 = nombrar(new kadmo::CajaFecha(Panel9), "DateEdit2");
    DateEdit2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit2->setCalendarPopup(true);
    Edit10 = linea(Panel9, "Edit10", false);
    Edit10->setReadOnly(true);
    Edit10->setMaximumWidth(50);
    // Index 0 is "Femenino" and 1 is "Masculino". Enter in the birth-date box moves the focus to
    // button 0.
    RadioGroup2 = nombrar(new RadioGroup(QString(), {QStringLiteral("Femenino"), QStringLiteral("Masculino")}, Panel9),
                          "RadioGroup2");
    g9->addWidget(DateEdit2, 1, 0);
    g9->addWidget(Edit10, 1, 1);
    g9->addWidget(RadioGroup2, 0, 2, 2, 1);
    fila->addWidget(Panel9, 2);
    col->addWidget(Panel0c);
}

// The origin of the file, the employee line and the patient class.
void TFRM401::construirInformacion(QVBoxLayout* col)
{
    Panel10 = panel(this, "Panel10");
    {
        auto* fila = new QHBoxLayout(Panel10);
        fila->setContentsMargins(4, 1, 4, 1);
        // This caption is not fixed: mostrarOrigen() replaces it together with the centre, and
        // vaciarPagador() restores the text given here.
        Label21 = nombrar(new QLabel(QStringLiteral("Origen del Expediente:"), Panel10), "Label21");
        Label21a = nombrar(new QLabel(Panel10), "Label21a");
        fila->addWidget(Label21);
        fila->addWidget(Label21a, 1);
    }
    col->addWidget(Panel10);
    Panel7 = panel(this, "Panel7");
    {
        auto* fila = new QHBoxLayout(Panel7);
        fila->setContentsMargins(4, 1, 4, 1);
        Image1 = nombrar(new QLabel(Panel7), "Image1");
        fila->addWidget(Image1);
        fila->addWidget(etiqueta(QStringLiteral("Empleado:"), Panel7));
        Label18a = nombrar(new QLabel(Panel7), "Label18a");
        fila->addWidget(Label18a, 1);
        fila->addWidget(etiqueta(QStringLiteral("Dependencia:"), Panel7));
        Label19a = nombrar(new QLabel(Panel7), "Label19a");
        fila->addWidget(Label19a, 1);
    }
    col->addWidget(Panel7);
    Panel6 = panel(this, "Panel6");
    {
        auto* fila = new QHBoxLayout(Panel6);
        fila->setContentsMargins(4, 1, 4, 1);
        fila->addWidget(etiqueta(QStringLiteral("Tipo de Paciente"), Panel6));
        // Despite its name this is a read-only text box that takes no focus. Its text comes from
        // setEtiquetaPrestacion().
        Combobox5 = nombrar(new QLineEdit(Panel6), "Combobox5");
        Combobox5->setReadOnly(true);
        Combobox5->setFocusPolicy(Qt::NoFocus);
        fila->addWidget(Combobox5, 1);
    }
    col->addWidget(Panel6);
}

// The sale lines, the advance line, the cancelled banner and the two main buttons.
void TFRM401::construirPie(QVBoxLayout* col)
{
    // The sale lines were created in the constructor; this step connects them to the window and
    // fills the pointers to their controls. The stretch of 1 then gives them the spare height of
    // the window.
    construirLineas();
    col->addWidget(Lineas, 1);

    PanelAnticipo = panel(this, "PanelAnticipo");
    {
        auto* fila = new QHBoxLayout(PanelAnticipo);
        fila->setContentsMargins(4, 1, 4, 1);
        fila->addStretch(1);
        fila->addWidget(etiqueta(QStringLiteral("Pago de Anticipo"), PanelAnticipo));
        CEdit0 = nombrar(new QLineEdit(PanelAnticipo), "CEdit0");
        CEdit0->setReadOnly(true);
        CEdit0->setAlignment(Qt::AlignRight);
        CEdit0->setMaximumWidth(120);
        fila->addWidget(CEdit0);
    }
    col->addWidget(PanelAnticipo);
    // The banner is part of the column from the start; Limpiar() hides it, so it must be shown
    // again for a cancelled note after each reset.
    PanelCancelado = nombrar(new QLabel(QStringLiteral("NOTA CANCELADA"), this), "PanelCancelado");
    PanelCancelado->setAlignment(Qt::AlignCenter);
    PanelCancelado->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16pt;"));
    col->addWidget(PanelCancelado);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtn4 = nombrar(new QPushButton(QStringLiteral("&Forma de Pago"), this), "BitBtn4");
    BitBtn1 = nombrar(new QPushButton(QStringLiteral("&Registrar Información"), this), "BitBtn1");
    // Enter presses the focused button, as in the dialogs.
    for (QPushButton* b : {BitBtn4, BitBtn1})
        b->setAutoDefault(true);
    botones->addWidget(BitBtn4);
    botones->addWidget(BitBtn1);
    col->addLayout(botones);
}

void TFRM401::conectar()
{
    // idClicked comes from the user's clicks, not from setItemIndex(), so a reset that clears or
    // sets a group does not run these handlers.
    connect(RadioGroup1->botones, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
    connect(RadioGroup2->botones, &QButtonGroup::idClicked, this, [this](int) { RadioGroup2Click(); });
    // A choice is made in the open list, or with Enter on the closed box: the keys that walk
    // a closed box (a letter, the arrows) only show the item, so that passing over "AE" on
    // the way down does not open a file.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) {
        // A combo box emits activated for keys that move its item as well as for a pick in the
        // open list. teclaEnServicio() sets m_recorriendo while it forwards such a key, and that
        // is how the two are told apart.
        if (!m_recorriendo)
            ComboBox1CloseUp();
    });
    connect(ComboBox2, &QComboBox::activated, this, [this](int) {
        if (!m_recorriendo)
            ComboBox2CloseUp();
    });
    connect(ComboBox3, &QComboBox::activated, this, [this](int) {
        if (!m_recorriendo)
            ComboBox3CloseUp();
    });
    // Key presses on these three boxes reach teclaEnServicio() through eventFilter(). Without the
    // filter, Enter on a closed box would not run its close-up.
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3})
        c->installEventFilter(this);
    connect(ComboBox1a, &QComboBox::activated, this, [this](int) { ComboBox1aCloseUp(); });
    // textChanged also fires when code changes the text, so clearing a filled box in
    // vaciarPagador() or filling it in habilitarAlumno() runs Edit6Change() too.
    connect(Edit6, &QLineEdit::textChanged, this, [this](const QString&) { Edit6Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM401::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM401::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFRM401::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFRM401::BitBtn4Click);
    // These controls get their Enter and function keys from eventFilter(). DateEdit2 is also
    // watched for loss of focus, which runs DateEdit2Exit().
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit8, Edit9, DateEdit2,
                                                      ComboBox4->Grid, ComboBox4->Filtro})
        w->installEventFilter(this);
}

// The sale lines are their own widget; the window names its controls as the system does.
void TFRM401::construirLineas()
{
    Lineas->setObjectName(QStringLiteral("Lineas"));
    // The lines receive a pointer to this window, so the two know each other from here on.
    Lineas->setVentana(this);
    // These are copies of the pointers held by Lineas, not new controls. Code in this window
    // changes the same buttons and boxes that Lineas works with.
    DBGrid1 = Lineas->DBGrid1;
    SpeedButton1 = Lineas->SpeedButton1;
    SpeedButton2 = Lineas->SpeedButton2;
    SpeedButton3 = Lineas->SpeedButton3;
    SpeedButton4 = Lineas->SpeedButton4;
    Label15 = Lineas->Label15;
    CEdit1 = Lineas->CEdit1;
    CEdit2 = Lineas->CEdit2;
    CEdit3 = Lineas->CEdit3;
}

// This and the short methods that follow, down to NoEditar(), pass straight to Lineas, which holds
// the lines and their amounts. The window keeps no second copy of those values.
bool TFRM401::tieneLineas() const { return Lineas->tieneLineas(); }

void TFRM401::LimpiarTabla() { Lineas->LimpiarTabla(); }

void TFRM401::CargarPrestacion() { Lineas->CargarPrestacion(); }

QString TFRM401::etiquetaPrestacion() const { return Lineas->etiquetaPrestacion(); }

Currency TFRM401::prestacion() const { return Lineas->prestacion(); }

Currency TFRM401::importeTotal() const { return Lineas->importeTotal(); }

void TFRM401::setPrestacion(Currency valor) { Lineas->setPrestacion(valor); }

void TFRM401::setImporteTotal(Currency valor) { Lineas->setImporteTotal(valor); }

Currency TFRM401::subtotalLineas() const { return Lineas->subtotal(); }

void TFRM401::NoEditar() { Lineas->NoEditar(); }

// Turns the three service boxes on or off together. Both Limpiar() and the register branch of
// RadioGroup1Click() turn them on again.
void TFRM401::serviciosHabilitados(bool habilitados)
{
    ComboBox1->setEnabled(habilitados);
    ComboBox2->setEnabled(habilitados);
    ComboBox3->setEnabled(habilitados);
}

// Turning the button on goes through habilitarRegistrar(), which may refuse when the cash box has
// no data; turning it off is unconditional.
void TFRM401::registrarHabilitado(bool habilitado)
{
    if (habilitado)
        habilitarRegistrar();
    else
        BitBtn1->setEnabled(false);
}

void TFRM401::mostrarDinero(QLineEdit* edit, Currency valor) { edit->setText(valor.format()); }

// ---------------------------------------------------------------- opening and reset

QStringList TFRM401::serviciosDelSector(int sector)
{
    // Each item is a two-letter key, " - " and a name. CadenaTS() cuts the text at fixed
    // positions, so a new item must keep this form, and ClasServicios() compares the keys letter
    // by letter.
    QStringList items = {QStringLiteral("AD - ADMISION"),
                         QStringLiteral("AE - APERTURA DE EXPEDIENTE"),
                         QStringLiteral("AP - SERVICIOS DE CLINICA"),
                         QStringLiteral("ES - ESPECIALIDADES"),
                         QStringLiteral("OT - OTROS"),
                         QStringLiteral("PG - PUBLICO GENERAL"),
                         QStringLiteral("LE - LABORATORIOS EXTERNOS")};
    // Sector 0 is offered the seven services above; any other sector gets these eight as well,
    // fifteen in all.
    if (sector != 0)
        items += {QStringLiteral("AL - ALUMNOS"),
                  QStringLiteral("CD - CURSOS Y DIPLOMADOS"),
                  QStringLiteral("VA - VARIOS"),
                  QStringLiteral("UE - BIBLIOTECA"),
                  QStringLiteral("MD - MAESTRIA Y DOCTORADO"),
                  QStringLiteral("EX - EXAMENES DE ESPECIALIDADES"),
                  QStringLiteral("PR - PROG. LABIO PALADAR Y HENDIDO"),
                  QStringLiteral("AB - ABONO A CUENTA")};
    return items;
}

void TFRM401::Combo()
{
    // While m_llenando is set, the close-up methods of the combo boxes return at once, so a refill
    // cannot pass for a choice of the cashier.
    m_llenando = true;
    ComboBox1->clear();
    ComboBox1->addItems(serviciosDelSector(liveSettings().sector()));
    // Adding items to an empty combo box selects the first one, so the selection is removed to
    // make the cashier choose.
    ComboBox1->setCurrentIndex(-1);
    m_llenando = false;
}

void TFRM401::Images()
{
    BitBtn1->setIcon(imagen(QStringLiteral("36.bmp")));
    ponerImagen(BitBtn2, QStringLiteral("10.bmp"), QStringLiteral("F5"));
    // The picture tells whether the column filter is on: 41.bmp when m_filtro is set, 40.bmp when
    // it is not.
    ponerImagen(BitBtn3, m_filtro ? QStringLiteral("41.bmp") : QStringLiteral("40.bmp"), QStringLiteral("Filtro"));
    BitBtn4->setIcon(imagen(QStringLiteral("30.bmp")));
    const QStringList lineas = {QStringLiteral("insert.bmp"), QStringLiteral("delete.bmp"), QStringLiteral("36.bmp"),
                                QStringLiteral("undo.bmp")};
    const QList<QToolButton*> botones = {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4};
    // A line button that already has an icon keeps it. The names in `lineas` and the buttons in
    // `botones` are matched by position, so the two lists must keep the same order.
    for (int i = 0; i < botones.size(); ++i)
        if (botones.at(i) && botones.at(i)->icon().isNull())
            botones.at(i)->setIcon(imagen(lineas.at(i)));
    if (FRM000) {
        // Index 8 is read only after checking that the list has more than eight pictures;
        // otherwise Image1 stays empty.
        if (FRM000->ImageList4.size() > 8)
            Image1->setPixmap(FRM000->ImageList4.at(8));
        const QColor c = FRM000->StyleKadmo.KadmoColor;
        // The selector names the panel, so the gradient applies to Panel10 and is not inherited by
        // the labels inside it.
        Panel10->setStyleSheet(QStringLiteral("QFrame#Panel10 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                              "stop:0 %1, stop:1 transparent); }")
                                   .arg(c.name()));
    }
}

// Runs once, after construir(): it fills the service list and pictures, shows who is logged in,
// and ends by entering register mode, which does the first full reset.
void TFRM401::FormCreate()
{
    Combo();
    Images();
    Panel0c->setVisible(liveSettings().sector() == 1);
    if (DMOdonto)
        DMOdonto->Expe->close();
    // Both the main window and its menu item may be missing, and then there is nothing to enable.
    if (FRM000)
        if (QAction* e3 = FRM000->item(QStringLiteral("E3")))
            e3->setEnabled(true);
    const LoginContext& login = caja::login();
    Label2a->setNombre(login.NombreCorto);
    Label3a->setNombre(caja::capitalizada(login.Centro));
    Label4a->setText(login.TR);
    // Setting the index runs no handler, so RadioGroup1Click() is called directly to prepare the
    // window for registering.
    RadioGroup1->setItemIndex(0);
    RadioGroup1Click();
}

// Not simply the opposite of consultando(): both are false while no mode is chosen.
bool TFRM401::registrando() const { return RadioGroup1->itemIndex() == 0; }

bool TFRM401::consultando() const { return RadioGroup1->itemIndex() == 1; }

void TFRM401::habilitarLineas(bool on)
{
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        if (b)
            b->setEnabled(on);
}

// isVisibleTo(this) asks whether the control would show if the window did, so the focus can be
// given while the window is still being prepared and not yet on the screen.
void TFRM401::enfocar(QWidget* w)
{
    // Focusing a control that cannot take it is no failure of the window.
    if (w && w->isEnabled() && w->isVisibleTo(this))
        w->setFocus();
}

// `foco` matters only when the button is being enabled; turning it off does not move the focus.
void TFRM401::agregarHabilitado(bool on, bool foco)
{
    if (!SpeedButton1)
        return;
    SpeedButton1->setEnabled(on);
    if (on && foco)
        enfocar(SpeedButton1);
}

// The payer's boxes and lines, the same for both resets.
void TFRM401::vaciarPagador()
{
    // Clearing Edit6 runs Edit6Change() if the box held text, since its textChanged is connected.
    // That happens here in the middle of the reset, before the flags below are cleared.
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    Combobox5->clear();
    Label18a->clear();
    Label19a->clear();
    Label21a->clear();
    Label21->setText(QStringLiteral("Origen del Expediente:"));
    RadioGroup2->setItemIndex(-1);
    Prestar = false;
    ContPrestamo = false;
}

// The full reset, used when a mode is entered. It covers what Limpiar1() leaves alone: the dates,
// the service type, the note number and the advance. It does not delete the sale lines;
// RadioGroup1Click() does that afterwards through LimpiarTabla().
void TFRM401::Limpiar()
{
    const QDate hoy = kadmo::Clock::today();
    DateEdit1->setDate(hoy);
    DateEdit2->setDate(hoy);
    Descuento = 0;
    Empleado = 0;
    NEmpleado = QString();
    TS = QString();
    vaciarPagador();
    Label15->setText(QStringLiteral("Prestación"));
    BitBtn1->setText(QStringLiteral("&Registrar Información"));
    // The button stays off until habilitarRegistrar() turns it on.
    BitBtn1->setEnabled(false);
    // This also sets m_anticipo to zero and gives the grid back the room of the advance line.
    ocultarAnticipo();
    setPrestacion(Currency());
    Lineas->setIva(Currency());
    setImporteTotal(Currency());
    m_llenando = true;
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->clear();
    ComboBox3->clear();
    m_llenando = false;
    // m_area and m_lugar are copies of the rows chosen in the two boxes just emptied, so they are
    // cleared with them.
    m_area = AreaVenta();
    m_lugar = Lugar();
    m_edadApertura.reset();
    mostrarPicker(false);
    ComboBox1->setEnabled(true);
    ComboBox2->setEnabled(true);
    ComboBox3->setEnabled(true);
    // The test reads RadioGroup1, so the new mode must already be selected when this method runs.
    // In consult mode the note box is left as it is.
    if (registrando()) {
        Edit1->clear();
        PanelNota->setCurrentWidget(Edit1);
    }
    for (QLineEdit* e : {Edit3, Edit4, Edit5})
        e->setReadOnly(false);
    Edit2->setEnabled(true);
    Panel0a->setEnabled(true);
    // The payer row, its buttons and the student row start disabled; ClasServicios() opens those
    // that the chosen service needs.
    Panel0b->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    Panel5->setEnabled(false);
    PanelPagador->setCurrentWidget(Panel0b);
    Panel9->hide();
    Panel10->hide();
    Panel7->hide();
    PanelCancelado->hide();
    habilitarLineas(false);
    BitBtn4->setEnabled(false);
    NoContinuar = false;
}

// The reset for a new service type within the same note. ComboBox1 is not touched because its
// choice is what started the reset, and the note number and dates stay.
void TFRM401::Limpiar1()
{
    vaciarPagador();
    // The payer of the service chosen before leaves nothing behind: no employee, no
    // birth-date panel, no employee row in front, every box writable again.
    LimpiaEmpleado();
    Ban_FP = false;
    Descuento = 0;
    setPrestacion(Currency());
    Lineas->setIva(Currency());
    setImporteTotal(Currency());
    Panel0b->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    Panel5->setEnabled(false);
    PanelPagador->setCurrentWidget(Panel0b);
    Panel9->hide();
    Panel10->hide();
    mostrarPicker(false);
    Edit2->setEnabled(true);
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6})
        e->setReadOnly(false);
    habilitarLineas(false);
    // The area and place lists depend on the service type, so they are emptied here, and
    // ComboBox1CloseUp() fills the areas again from the database.
    m_llenando = true;
    ComboBox2->clear();
    ComboBox3->clear();
    m_llenando = false;
    m_area = AreaVenta();
    m_lugar = Lugar();
}

// Enters the mode selected in RadioGroup1 and drops whatever the window held, sale lines included,
// without asking. Register mode then needs the row of the cash box for its note number; consult
// mode is handed to the alConsultar hook.
void TFRM401::RadioGroup1Click()
{
    const LoginContext& login = caja::login();
    Label1a->setText(QString::number(login.Caja));
    Limpiar();
    if (DMOdonto) {
        // With both datasets closed, the active() tests in the close-ups and in elegirAreaVenta()
        // and elegirLugar() refuse rows left from the service before.
        DMOdonto->serviciosxctros->close();
        DMOdonto->AreaAtencion->close();
    }
    LimpiarTabla();
    // Cleared before the row is read, so a failure in an earlier attempt does not block this one.
    m_cajaSinDatos = false;

    if (registrando()) {
        PanelNota->setCurrentWidget(Edit1);
        // When registering, the number comes from the cash box row and cannot be typed.
        Edit1->setReadOnly(true);
        BitBtn4->setEnabled(false);
        if (DBGrid1)
            DBGrid1->setColumnHidden(LineasVenta::ColClave, false);
        ComboBox1->setEnabled(true);
        ComboBox2->setEnabled(true);
        ComboBox3->setEnabled(true);
        for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6})
            e->setReadOnly(false);
        // Set to zero first, so a failed read does not leave the number of the note before.
        Nota = 0;
        bool hayCaja = false;
        // Keeps apart the two ways of ending without a row: a database error, shown with its
        // detail, and a box that has no row.
        std::optional<QString> falla;
        if (DMIngresosCaja) {
            try {
                kadmo::Dataset* dc = DMIngresosCaja->DatosCaja1;
                // Read again at each entry into register mode, so the number shown is the one
                // stored in NOTA_VTA at that moment.
                dc->reopen({{QStringLiteral("CAJA"), int(login.Caja)}});
                hayCaja = !dc->isEmpty();
                if (hayCaja)
                    Nota = dc->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
            } catch (const kadmo::DbError& e) {
                falla = e.message();
            }
        }
        // A missing data module also arrives here, with hayCaja still false, and gets the warning
        // rather than the failure message.
        if (!hayCaja) {
            // Without its row the box has no note counter: nothing could be registered.
            m_cajaSinDatos = true;
            Edit1->clear();
            // The mode buttons stay enabled, so the cashier can still go to consult mode, and
            // Limpiar() enables this panel again at the next change.
            Panel0a->setEnabled(false);
            BitBtn1->setEnabled(false);
            if (falla)
                Messages::failure(QStringLiteral("No se pudieron leer de la base de datos los datos de la caja %1 "
                                                 "(folio de notas). No es posible registrar pagos en esta caja.")
                                      .arg(login.Caja),
                                  *falla);
            else
                Messages::warning(
                    QStringLiteral("La caja %1 no tiene registrados sus datos de caja (folio de notas). "
                                   "No es posible registrar pagos en esta caja, consulte con su analista.")
                        .arg(login.Caja));
            return;
        }
        Edit1->setText(QString::number(Nota));
        enfocar(ComboBox1);
        return;
    }
    // The window prepares nothing more of its own for consulting; without a hook it is just left
    // reset.
    if (alConsultar)
        alConsultar(*this);
}

// ---------------------------------------------------------------- service type and area

void TFRM401::CadenaTS()
{
    // With "AE - APERTURA DE EXPEDIENTE", left(2) gives "AE" and mid(5) gives "APERTURA DE
    // EXPEDIENTE", skipping the three characters of " - ". With nothing chosen, both results are
    // empty.
    const QString item = ComboBox1->currentText();
    Dirigidoa = item.left(2);
    TipoServ = item.mid(5);
}

void TFRM401::ComboBox1CloseUp()
{
    // Once the note has lines, a new service type is ignored, because going on would clear the
    // payer and the area those lines were entered under.
    if (m_llenando || tieneLineas())
        return;
    // The reset comes before the query, so if reading fails the area box is empty instead of
    // showing the areas of the previous service.
    Limpiar1();
    Descuento = 0;
    CadenaTS();
    if (!DMOdonto)
        return;
    try {
        // The areas are those of the cashier's centre for the two-letter key, which CadenaTS() has
        // to have set just before.
        DMOdonto->serviciosxctros->reopen({{QStringLiteral("P_CENTRO"), QString(caja::login().Cent)},
                                           {QStringLiteral("P_DIRIGIDO"), QString(Dirigidoa)}});
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer de la base de datos la clasificación del servicio."),
                          e.message());
        return;
    }
    llenarAreas();
    enfocar(ComboBox2);
}

// The box lists the rows' descriptions, none chosen; filling it runs no close-up.
void TFRM401::llenarCombo(QComboBox* combo, kadmo::Dataset* filas, const QString& campo)
{
    // Item 0 stands for record 1, item 1 for record 2 and so on. The close-ups turn an item back
    // into its record by adding one, so no row may be skipped here, not even one with a blank
    // description.
    m_llenando = true;
    combo->clear();
    for (int i = 1; i <= filas->recordCount(); ++i)
        combo->addItem(filas->valueAt(i, campo).toString().trimmed());
    combo->setCurrentIndex(-1);
    m_llenando = false;
}

void TFRM401::llenarAreas() { llenarCombo(ComboBox2, DMOdonto->serviciosxctros, QStringLiteral("DESCR")); }

void TFRM401::llenarLugares() { llenarCombo(ComboBox3, DMOdonto->AreaAtencion, QStringLiteral("DESCR")); }

// The second step of the chain: it keeps the chosen area, reads its places of care and, if there
// are none, goes straight on to the payer. With places to choose from, ComboBox3CloseUp() takes
// that last step.
void TFRM401::ComboBox2CloseUp()
{
    if (m_llenando || !DMOdonto)
        return;
    const int i = ComboBox2->currentIndex();
    kadmo::StoredProc* s = DMOdonto->serviciosxctros;
    // Leaves when nothing is chosen, when the query is closed, or when the box holds more items
    // than the dataset has rows.
    if (i < 0 || !s->active() || i >= s->recordCount())
        return;
    // Records count from 1 and combo items from 0, so item 2 is record 3.
    s->setRecNo(i + 1);
    // The values are copied out of the row, so moving or closing the dataset later does not change
    // the chosen area.
    m_area.tipoProd = s->fieldByName(QStringLiteral("TIPO_PROD")).asInteger();
    m_area.descr = s->fieldByName(QStringLiteral("DESCR")).asString().trimmed();
    m_area.anticipo = s->fieldByName(QStringLiteral("ANTICIPO")).asString();
    m_area.edadMin = s->fieldByName(QStringLiteral("EDADMIN")).asInteger();
    m_area.edadMax = s->fieldByName(QStringLiteral("EDADMAX")).asInteger();
    // The place belonged to the area before, so it is dropped even if the query below fails.
    m_lugar = Lugar();
    try {
        DMOdonto->AreaAtencion->reopen(
            {{QStringLiteral("CENTRO"), QString(caja::login().Cent)}, {QStringLiteral("TIPO"), m_area.tipoProd}});
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron leer de la base de datos los lugares de atención."),
                          e.message());
        return;
    }
    llenarLugares();
    if (!DMOdonto->AreaAtencion->isEmpty()) {
        Panel3->show();
        if (consultando()) {
            // A consulted note shows its place; no payer entry is prepared.
            ComboBox3->setCurrentIndex(0);
            DMOdonto->AreaAtencion->first();
            m_lugar.area = DMOdonto->AreaAtencion->fieldByName(QStringLiteral("AREA")).asString();
            m_lugar.descr = DMOdonto->AreaAtencion->fieldByName(QStringLiteral("DESCR")).asString();
            return;
        }
        // ClasServicios() waits here: the payer entry opens once the place is chosen.
        enfocar(ComboBox3);
        return;
    }
    // With no places to choose, the panel is hidden and, when registering, the payer entry opens
    // at once.
    Panel3->hide();
    if (!consultando())
        ClasServicios();
}

// The last of the three choices: it stores the place and opens the payer entry. When consulting,
// only the place is stored.
void TFRM401::ComboBox3CloseUp()
{
    if (m_llenando || !DMOdonto)
        return;
    const int i = ComboBox3->currentIndex();
    kadmo::Dataset* a = DMOdonto->AreaAtencion;
    if (i < 0 || !a->active() || i >= a->recordCount())
        return;
    a->setRecNo(i + 1);
    m_lugar.area = a->fieldByName(QStringLiteral("AREA")).asString();
    m_lugar.descr = a->fieldByName(QStringLiteral("DESCR")).asString();
    if (!consultando())
        ClasServicios();
}

// Chooses an area from code by its TIPO_PROD. The first matching row wins. A result of true means
// the row was found, not that its places of care could be read.
bool TFRM401::elegirAreaVenta(int tipo)
{
    if (!DMOdonto || !DMOdonto->serviciosxctros->active())
        return false;
    kadmo::StoredProc* s = DMOdonto->serviciosxctros;
    for (int i = 1; i <= s->recordCount(); ++i) {
        if (s->valueAt(i, QStringLiteral("TIPO_PROD")).toInt() == tipo) {
            // setCurrentIndex() does not emit activated, so the close-up is called by hand to do
            // what a pick by the cashier does.
            ComboBox2->setCurrentIndex(i - 1);
            ComboBox2CloseUp();
            return true;
        }
    }
    return false;
}

// Needs AreaAtencion already open, so the area has to be chosen first, by the cashier or by
// elegirAreaVenta().
bool TFRM401::elegirLugar(const QString& area)
{
    if (!DMOdonto || !DMOdonto->AreaAtencion->active())
        return false;
    kadmo::Dataset* a = DMOdonto->AreaAtencion;
    for (int i = 1; i <= a->recordCount(); ++i) {
        // Both sides are trimmed so that padding blanks in the stored key do not prevent a match.
        if (a->valueAt(i, QStringLiteral("AREA")).toString().trimmed() == area.trimmed()) {
            ComboBox3->setCurrentIndex(i - 1);
            ComboBox3CloseUp();
            return true;
        }
    }
    return false;
}

const QString TFRM401::SqlListaPrecios
    = QStringLiteral("SELECT * FROM  listaprecios Listaprecios where tipo_prod=:tipo_prod order by descr");

// Opens the row of one patient class. A DbError is not caught here, so it goes up to the caller;
// ClasServicios() shows it to the cashier.
void TFRM401::CargarClase(int prestacion)
{
    if (!DMIngresosCaja)
        return;
    DMIngresosCaja->Prestaciones1->reopen({{QStringLiteral("PRESTACION"), prestacion}});
}

// Decides from the two-letter key who the payer can be, enables only that entry and puts the focus
// there, then reads the price list of the area. It counts on the disabled state left by
// Limpiar1(), so a branch only turns on what it needs.
void TFRM401::ClasServicios()
{
    const QString d = Dirigidoa;
    try {
        if (d == QLatin1String("AE")) {
            if (mostrarApertura)
                mostrarApertura(*this);
            else
                Messages::information(NoDisponible);
            // With this setting on, the opening of a file ends here and no price list is read.
            if (liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("guardar")))
                return;
        } else if (d == QLatin1String("LE") || d == QLatin1String("AP") || d == QLatin1String("ES")) {
            // These services take a payer by file number, so the file box is writable and its
            // search and filter buttons are enabled.
            CargarClase(1);
            Edit2->setReadOnly(false);
            Panel0b->setEnabled(true);
            BitBtn2->setEnabled(true);
            BitBtn3->setEnabled(true);
            enfocar(Edit2);
        } else if (d == QLatin1String("AD") || d == QLatin1String("PG") || d == QLatin1String("CD")
                   || d == QLatin1String("EX") || d == QLatin1String("MD") || d == QLatin1String("OT")) {
            CargarClase(1);
            // Here the payer is given by name: the file box is read-only, and the entry starts at
            // the paternal surname in Edit3.
            Edit2->setReadOnly(true);
            Panel0b->setEnabled(true);
            enfocar(Edit3);
        } else if (d == QLatin1String("AL")) {
            // A student's note carries the general class, not the one of the last payer.
            CargarClase(1);
            Panel0b->setEnabled(false);
            Panel5->setEnabled(true);
            enfocar(Edit6);
        } else if (d == QLatin1String("VA") || d == QLatin1String("UE")) {
            // The key does not tell who is paying, so the cashier is asked. An employee goes to
            // Panel11, a regular student to Panel5, and anyone else to the name boxes.
            if (Messages::question(QStringLiteral("Es empleado?"))) {
                PanelPagador->setCurrentWidget(Panel11);
                Panel11->setEnabled(true);
                enfocar(Edit8);
            } else {
                // An employee number left from before must not stay with a payer who is not an
                // employee.
                Empleado = 0;
                CargarClase(1);
                PanelPagador->setCurrentWidget(Panel0b);
                if (Messages::question(QStringLiteral("Es alumno regular?"))) {
                    Panel0b->setEnabled(false);
                    Panel5->setEnabled(true);
                    enfocar(Edit6);
                } else {
                    Panel0b->setEnabled(true);
                    enfocar(Edit3);
                }
            }
        }

        if (!DMIngresosCaja)
            return;
        kadmo::Dataset* lp = DMIngresosCaja->ListaPrecios;
        // The statement is set each time, so the query does not depend on what this dataset ran
        // before.
        lp->setSql(SqlListaPrecios);
        lp->reopen({{QStringLiteral("TIPO_PROD"), m_area.tipoProd}});
        // An empty price list gives a message and nothing more; the payer entry opened above stays
        // open.
        if (!ComboBox1->currentText().isEmpty() && lp->isEmpty())
            Messages::information(QStringLiteral("No existe lista de precios para est tipo de servicios, presione "
                                                 "cualquier tecla para continuar."));
    } catch (const kadmo::DbError& e) {
        Messages::failure(
            QStringLiteral("No se pudieron leer de la base de datos la prestación y la lista de precios del servicio."),
            e.message());
    }
}

// ---------------------------------------------------------------- consult mode

void TFRM401::mostrarNotas(kadmo::Dataset* lista)
{
    // The first call finds the standard list view and replaces it with a table; later calls find
    // that table and reuse it with its settings.
    auto* vista = qobject_cast<QTableView*>(ComboBox1a->view());
    if (!vista) {
        vista = new QTableView(ComboBox1a);
        vista->setSelectionBehavior(QAbstractItemView::SelectRows);
        vista->verticalHeader()->hide();
        ComboBox1a->setView(vista);
    }
    // A new model is made for each list and belongs to the combo box.
    auto* modelo = new kadmo::DatasetModel(lista, ComboBox1a);
    modelo->setColumns({{QStringLiteral("NOTA_VTA"), QStringLiteral("Nota Pago"), 80, true, false, {}},
                        {QStringLiteral("FECHA"), QStringLiteral("Fecha"), 80, true, false, {}},
                        {QStringLiteral("PACIENTE"), QStringLiteral("Nombre"), 220, true, false, {}},
                        {QStringLiteral("IMPORTE_TOT"), QStringLiteral("Importe"), 90, true, false, {}}});
    modelo->setReadOnly(true);
    // The combo frees the model it held before when that model was its own child.
    m_llenando = true;
    // Setting a model can change the current item, so the guard covers the whole exchange and the
    // selection is removed before it is lifted.
    ComboBox1a->setModel(modelo);
    // The closed box shows column 0, the note number; the other columns are seen in the open list.
    ComboBox1a->setModelColumn(0);
    ComboBox1a->setCurrentIndex(-1);
    m_llenando = false;
    // The list drops down wider than the box: each column as wide as its widest text or
    // title, the list as wide as its columns.
    if (!dynamic_cast<ImporteDelegate*>(vista->itemDelegateForColumn(3)))
        vista->setItemDelegateForColumn(3, new ImporteDelegate(vista));
    vista->horizontalHeader()->setStretchLastSection(false);
    // Measured after the delegate is in place, so the amount column is sized for "$70.00" and not
    // for the bare number.
    vista->resizeColumnsToContents();
    // The sum starts with both frame borders and the scroll bar. With a frame of 1, a bar of 16
    // and columns of 70, 80, 200 and 60, the list is 2 + 16 + 410 = 428 wide, and no column is
    // hidden behind the bar.
    int ancho = 2 * vista->frameWidth() + vista->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < modelo->columnCount(); ++c)
        ancho += vista->columnWidth(c);
    vista->setMinimumWidth(ancho);
    PanelNota->setCurrentWidget(ComboBox1a);
    enfocar(ComboBox1a);
}

// Moves the dataset to the chosen note before calling alElegirNota, so the hook can read the note
// from the current record.
void TFRM401::ComboBox1aCloseUp()
{
    if (m_llenando)
        return;
    if (auto* modelo = qobject_cast<kadmo::DatasetModel*>(ComboBox1a->model())) {
        const int row = ComboBox1a->currentIndex();
        // With no item chosen the hook is not called either.
        if (row < 0)
            return;
        if (modelo->dataset() && modelo->dataset()->active())
            modelo->dataset()->setRecNo(row + 1);
    }
    if (alElegirNota)
        alElegirNota(*this);
}

// Enter in the note box acts only when consulting; when registering, the number is given by the
// cash box.
void TFRM401::Edit1KeyEnter()
{
    if (consultando() && alEnterNota)
        alEnterNota(*this);
}

void TFRM401::BitBtn1Click()
{
    // A second barrier besides the disabled button: without the row of the cash box there is no
    // note number to register under.
    if (registrando() && m_cajaSinDatos)
        return;
    if (alRegistrar)
        alRegistrar(*this);
    else
        Messages::information(NoDisponible);
}

void TFRM401::BitBtn4Click()
{
    if (alFormaPago)
        alFormaPago(*this);
    else
        Messages::information(NoDisponible);
}

// ---------------------------------------------------------------- what the dialogs see

QDate TFRM401::fechaNota() const { return DateEdit1->date(); }

// Fills the payer from outside and disables the file box, so the number cannot be changed under
// the names given. Limpiar() and Limpiar1() enable it again.
void TFRM401::asignarNombres(const QString& paterno, const QString& materno, const QString& nombre)
{
    Edit2->setEnabled(false);
    Edit3->setText(paterno);
    Edit4->setText(materno);
    Edit5->setText(nombre);
    Panel0b->setEnabled(true);
}

void TFRM401::mostrarEmpleado(const QString& empleado, const QString& dependencia)
{
    Label18a->setText(empleado);
    Label19a->setText(dependencia);
    Panel7->show();
}

void TFRM401::ocultarEmpleado()
{
    Label18a->clear();
    Label19a->clear();
    Panel7->hide();
}

void TFRM401::asignarPrestacion(int presta, int empleado)
{
    // Both values are stored before CargarPrestacion(), which receives no arguments, so whatever
    // reads them through the window finds the new ones.
    Presta = presta;
    Empleado = empleado;
    CargarPrestacion();
}

void TFRM401::setEtiquetaPrestacion(const QString& texto) { Combobox5->setText(texto); }

void TFRM401::habilitarAlumno(bool prellenar, const QString& matricula, const QString& nombre)
{
    Panel5->setEnabled(true);
    if (prellenar) {
        // Writing the number runs Edit6Change() when the text changes. The name is written after
        // it, so the name passed in is the one that stays.
        Edit6->setText(matricula);
        Edit7->setText(nombre);
    }
    enfocar(Edit6);
}

// Enables the add button and gives it the focus; asignarAlumno() enables it too but leaves the
// focus where it is.
void TFRM401::habilitarAgregar() { agregarHabilitado(true, true); }

void TFRM401::mostrarOrigen(const QString& titulo, const QString& centro)
{
    Label21->setText(titulo);
    Label21a->setText(centro);
    Panel10->show();
}

// Starts the current mode again, as a click on it would: the payer and the sale lines are cleared
// without a question.
void TFRM401::reiniciar() { RadioGroup1Click(); }

void TFRM401::asignarAlumno(const QString& nombre)
{
    Edit7->setText(nombre);
    agregarHabilitado(true, false);
}

// isHidden() looks at the panel's own state, so the answer is right even while the window itself
// is not on the screen, where isVisible() would say no.
bool TFRM401::lineaAnticipoVisible() const { return !PanelAnticipo->isHidden(); }

void TFRM401::mostrarAnticipo(Currency anticipo)
{
    m_anticipo = anticipo;
    mostrarDinero(CEdit0, anticipo);
    PanelAnticipo->show();
    // The grid makes room for the advance line.
    Lineas->acomodarAnticipo(true);
}

// The value, its box, the panel and the room in the grid are undone together, so no old advance
// stays behind a hidden line.
void TFRM401::ocultarAnticipo()
{
    m_anticipo = Currency();
    mostrarDinero(CEdit0, Currency());
    PanelAnticipo->hide();
    Lineas->acomodarAnticipo(false);
}

// The refusal applies when registering in a box without data; otherwise the button is turned on.
void TFRM401::habilitarRegistrar()
{
    if (registrando() && m_cajaSinDatos)
        return;
    BitBtn1->setEnabled(true);
}

// ---------------------------------------------------------------- keys

bool TFRM401::teclaEnServicio(QComboBox* combo, QKeyEvent* key)
{
    // The key forwarded below passes through eventFilter() again. Returning false this time lets
    // it reach the box; without this test the method would call itself without end.
    if (m_recorriendo)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        // Enter with nothing chosen is consumed and has no effect.
        if (combo->currentIndex() < 0)
            return true;
        if (combo == ComboBox1)
            ComboBox1CloseUp();
        else if (combo == ComboBox2)
            ComboBox2CloseUp();
        else
            ComboBox3CloseUp();
        return true;
    }
    // The box handles the key itself (a letter or an arrow moves its item) without choosing.
    m_recorriendo = true;
    // sendEvent() returns after the box has handled the key, so the flag covers any activated
    // signal it causes. Returning true afterwards keeps the original event from moving the item a
    // second time.
    QCoreApplication::sendEvent(combo, key);
    m_recorriendo = false;
    return true;
}

// No layout looks after the open picker, so it is placed again to follow the payer row and the new
// height.
void TFRM401::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!ComboBox4->isHidden())
        colocarPicker();
}

// Places the picker right under the payer row at the same width. Both rectangles are relative to
// the window, as is the picker.
void TFRM401::colocarPicker()
{
    const QRect fila = PanelPagador->geometry();
    const int arriba = fila.bottom() + 1;
    // The free height down to 4 pixels above the register button is held between 120 and 260. With
    // the row ending at 180 and the button at 560, 375 are free and the picker takes 260; with the
    // button at 400 it takes 215; with the button at 250 only 65 are free and it still takes 120.
    const int libre = BitBtn1->geometry().top() - 4 - arriba;
    ComboBox4->setGeometry(fila.left(), arriba, fila.width(), std::max(120, std::min(libre, 260)));
    // It overlaps controls created after it, which would otherwise be drawn on top.
    ComboBox4->raise();
}

// ---------------------------------------------------------------- closing

std::optional<int> TFRM401::conceptosSinRegistrar() const
{
    // No value means nothing is pending, zero means a payer without sale lines, and a higher
    // number counts the lines. The callers must tell "no value" from zero, since zero is still
    // unsaved work.
    if (!registrando())
        return std::nullopt;
    const kadmo::Dataset* lineas = DMLocal ? DMLocal->FBDetalleVtas : nullptr;
    if (tieneLineas() && lineas)
        return lineas->recordCount();
    // A payer typed is work too: a file looked up, names written, an employee found.
    for (const QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit8})
        if (!e->text().trimmed().isEmpty())
            return 0;
    return std::nullopt;
}

// Gives a phrase to place inside a longer sentence, or an empty text when nothing is pending. Note
// 512 with three lines reads "la nota de pago 512 con 3 conceptos capturados sin registrar".
QString TFRM401::capturaPendiente() const
{
    const std::optional<int> n = conceptosSinRegistrar();
    if (!n)
        return {};
    const QString que = *n == 0   ? QStringLiteral("el pagador capturado")
                        : *n == 1 ? QStringLiteral("1 concepto capturado")
                                  : QStringLiteral("%1 conceptos capturados").arg(*n);
    return QStringLiteral("la nota de pago %1 con %2 sin registrar").arg(QString::number(Nota), que);
}

// The same state as capturaPendiente(), worded as a whole sentence for the question asked on
// closing: "La nota de pago 512 con 3 conceptos no se ha registrado."
QString TFRM401::sinRegistrar() const
{
    const std::optional<int> n = conceptosSinRegistrar();
    if (!n)
        return {};
    const QString que = *n == 0   ? QStringLiteral("el pagador capturado")
                        : *n == 1 ? QStringLiteral("1 concepto")
                                  : QStringLiteral("%1 conceptos").arg(*n);
    return QStringLiteral("La nota de pago %1 con %2 no se ha registrado.").arg(QString::number(Nota), que);
}

void TFRM401::closeEvent(QCloseEvent* event)
{
    // Every road out comes here (the frame's close, Ctrl+F4, another work window opened): a
    // note typed is not lost unasked. A program told to end goes without asking; its exit
    // named the note. Yes leaves nothing of the note in the work table.
    if (!kadmo::AppControl::terminated() && !ventanas::cerrarConCaptura(sinRegistrar(), [this] { LimpiarTabla(); })) {
        // An ignored close keeps the window and its contents; WA_DeleteOnClose takes effect only
        // when the close is accepted.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFRM401::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not take the focus from where the cashier left it.
    QWidget::showEvent(event);
    // The frame the main window puts around the window gives the focus to its first control
    // once both are on the screen; the cashier starts on the service type, where the reset
    // put it.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // Tested when the timer fires, not when it is set, because the mode or the lines may
            // have changed by then. As the window is the timer's context, the call is dropped if
            // the window is gone.
            if (registrando() && !tieneLineas() && !ComboBox1->hasFocus())
                enfocar(ComboBox1);
        });
}

// Every key rule of the window passes through here. Returning true consumes the event, and
// returning false lets the control handle it as usual.
bool TFRM401::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == DateEdit2) {
        // Opening the calendar or switching to another window also takes the focus away, but the
        // cashier has not left the date, so DateEdit2Exit() does not run for those reasons, nor
        // while the birth-date panel is hidden.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !Panel9->isHidden())
            DateEdit2Exit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == ComboBox1 || watched == ComboBox2 || watched == ComboBox3)
        return teclaEnServicio(static_cast<QComboBox*>(watched), key);
    // Escape closes from either part of the picker. Enter is handled here for the filter box
    // alone; the grid has its own Enter handler from construirPicker().
    if (watched == ComboBox4->Grid || watched == ComboBox4->Filtro) {
        if (key->key() == Qt::Key_Escape) {
            ComboBox4Escape();
            return true;
        }
        if (enter && watched == ComboBox4->Filtro) {
            ComboBox4CloseUp();
            return true;
        }
        return false;
    }
    // F5 and F8 belong to the file box; other keys fall through to the Enter handling below.
    if (watched == Edit2) {
        if (key->key() == Qt::Key_F5) {
            Edit2KeyF5();
            return true;
        }
        if (key->key() == Qt::Key_F8) {
            Edit2KeyF8();
            return true;
        }
    }
    // From here on only Enter matters, so the typed characters go on to their boxes untouched.
    if (!enter)
        return false;
    if (watched == Edit1)
        Edit1KeyEnter();
    else if (watched == Edit2)
        Edit2KeyEnter();
    else if (watched == Edit3)
        Edit3KeyEnter();
    else if (watched == Edit4)
        Edit4KeyEnter();
    else if (watched == Edit5)
        Edit5KeyEnter();
    else if (watched == Edit6)
        Edit6KeyEnter();
    else if (watched == Edit8)
        Edit8KeyEnter();
    else if (watched == Edit9)
        Edit9KeyEnter();
    else if (watched == DateEdit2)
        enfocar(RadioGroup2->botones->button(0));
    else
        return false;
    // Enter has been dealt with by one of the handlers above and must not reach the control as
    // well.
    return true;
}
