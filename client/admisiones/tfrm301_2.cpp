/*
 * Lists the students of one semester and works in two modes over the same window and the same
 * ListaAlumnos dataset: choosing a student for the loaded admission, or maintaining the list by
 * adding, deleting and importing students. FormCreate is the common reload, run after a change of
 * semester or mode, a save, a deletion or an import. m_asignar tells the mode and Ban tells that a
 * new row is being typed; leaving that state goes through salirDeAlta, which sets the buttons. The
 * import writes through a second dataset, ListaAlumnos1, so the visible list has to be read again
 * afterwards.
 */
#include "client/admisiones/tfrm301_2.h"

#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/office/xlsx.h"
#include "platform/paths.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

TFRM301_2* FRM301_2 = nullptr;

using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::DbError;
using kadmo::Messages;

const QString TFRM301_2::NoRegistrada = QStringLiteral(
    "Esta matricula no se encuentra registrada o es incorrecta, presione cualquier tecla para continuar.");
const QString TFRM301_2::YaRegistrado = QStringLiteral("El alumno ya se encuentra registrado, vuelva a intentar");
const QString TFRM301_2::CampoObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");
const QString TFRM301_2::Terminado = QStringLiteral("Proceso terminado con exito.");

namespace {

const QString kCarpetaImagenes = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\");
const QString kErrorLectura = QStringLiteral("No se pudo leer la lista de alumnos en la base de datos.");

// Holds the function that replaces the file dialog of the import; while it is empty, BitBtn3Click
// asks with the Qt dialog. Being local to the function, it is built on first use and does not
// depend on the order in which statics are initialised.
TFRM301_2::SelectorArchivo& selector()
{
    static TFRM301_2::SelectorArchivo s;
    return s;
}

// An image that cannot be loaded gives an empty icon, so the button simply keeps its text.
QIcon imagen(const QString& archivo)
{
    const QPixmap p(kadmo::Paths::resolve(kCarpetaImagenes + archivo));
    return p.isNull() ? QIcon() : QIcon(p);
}

QIcon deLista(int n)
{
    if (!FRM000)
        return QIcon();
    const QPixmap p = FRM000->ImageList1.value(n);
    return p.isNull() ? QIcon() : QIcon(p);
}

// The students' grid: "Asignado" is a check box over the S/N column, names and groups are
// kept in capitals.
class ModeloAlumnos : public DatasetModel {
public:
    using DatasetModel::DatasetModel;

    // The column is recognised by its field name and not by its position, so reordering the
    // columns does not move the check box to another field.
    bool esEstado(const QModelIndex& i) const
    {
        return fieldName(i.column()).compare(QLatin1String("STATUS"), Qt::CaseInsensitive) == 0;
    }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (i.isValid() && esEstado(i)) {
            // "S" is a ticked box; "N", an empty value or anything else is an unticked one.
            if (role == Qt::CheckStateRole)
                return DatasetModel::data(i, Qt::EditRole).toString() == QLatin1String("S") ? Qt::Checked
                                                                                            : Qt::Unchecked;
            // The text roles answer nothing, otherwise the letter would be drawn beside the box.
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return QVariant();
        }
        return DatasetModel::data(i, role);
    }

    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = DatasetModel::flags(i);
        // The editable flag is exchanged for the checkable one, so no text editor opens over the
        // letter. A cell the base model does not let be edited gets neither flag and its box
        // cannot be toggled.
        if (i.isValid() && esEstado(i)) {
            const bool editable = f.testFlag(Qt::ItemIsEditable);
            f &= ~Qt::ItemIsEditable;
            if (editable)
                f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    bool setData(const QModelIndex& i, const QVariant& value, int role) override
    {
        if (i.isValid() && esEstado(i)) {
            // The box is the one way to change this column: text is refused, and a tick is turned
            // into "S" or "N" and stored through the base model's edit role.
            if (role != Qt::CheckStateRole)
                return false;
            const bool marcado = value.toInt() == Qt::Checked;
            return DatasetModel::setData(i, marcado ? QStringLiteral("S") : QStringLiteral("N"), Qt::EditRole);
        }
        const QString campo = fieldName(i.column());
        if (role == Qt::EditRole
            && (campo.compare(QLatin1String("NOMBRE"), Qt::CaseInsensitive) == 0
                || campo.compare(QLatin1String("GRUPO"), Qt::CaseInsensitive) == 0))
            return DatasetModel::setData(i, value.toString().toUpper(), role);
        return DatasetModel::setData(i, value, role);
    }
};

// The registration number of column A: a whole number from 1 up, written as a number or as
// text of digits. 0 for an empty cell (skipped as the rows without one are); nothing for
// anything else.
std::optional<qint64> numeroDeMatricula(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    // A numeric cell must hold a whole number that fits in 32 bits: 1234.0 gives 1234, while 12.5
    // is refused.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > double(std::numeric_limits<qint32>::max()))
            return std::nullopt;
        return qint64(d);
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    // toLongLong also takes a sign, so the characters are checked apart: "0123" gives 123, but
    // "+12" is refused although it converts. The upper limit lets the caller narrow the result to
    // int.
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    bool digitos = true;
    for (const QChar c : t)
        digitos = digitos && c.isDigit();
    if (!ok || !digitos || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return n;
}

// Keeps the message box short: with 23 rows it gives the first 20 numbers and then an ellipsis.
QString listaDeRenglones(const QList<int>& renglones)
{
    QStringList t;
    for (int i = 0; i < renglones.size() && i < 20; ++i)
        t << QString::number(renglones.at(i));
    if (renglones.size() > 20)
        t << QStringLiteral("…");
    return t.join(QStringLiteral(", "));
}

} // namespace

// Passing an empty function brings the Qt file dialog back.
void TFRM301_2::setSelectorArchivo(SelectorArchivo s) { selector() = std::move(s); }

// Builds the controls of both modes at once but reads no students; the two functions that show the
// window choose the panels and load the list. Until then the window stands in assigning mode's
// layout.
TFRM301_2::TFRM301_2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM301_2"));
    setWindowTitle(QStringLiteral("Lista de Alumnos"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Not modal and kept on top, so the user can go on working in the other windows with the list
    // in sight.
    setModal(false);

    auto* raiz = new QVBoxLayout(this);

    auto* grupo = new QGroupBox(QStringLiteral("Semestre"), this);
    auto* gl = new QHBoxLayout(grupo);
    RadioGroup1 = new QButtonGroup(this);
    const QStringList nombres{QStringLiteral("1ro"), QStringLiteral("2do"), QStringLiteral("3ro"),
                              QStringLiteral("4to"), QStringLiteral("5to"), QStringLiteral("6to"),
                              QStringLiteral("7mo"), QStringLiteral("8vo"), QStringLiteral("9no"),
                              QStringLiteral("10mo")};
    for (int i = 0; i < nombres.size(); ++i) {
        auto* r = new QRadioButton(nombres.at(i), grupo);
        // The button's id is its position, so id 0 is semester 1. m_semestres is filled in the
        // same order, and setSemestre relies on that to find a button by number.
        RadioGroup1->addButton(r, i);
        gl->addWidget(r);
        m_semestres << r;
    }
    m_semestres.first()->setChecked(true);
    raiz->addWidget(grupo);

    PanelBusqueda = new QWidget(this);
    auto* bl = new QGridLayout(PanelBusqueda);
    bl->setContentsMargins(0, 0, 0, 0);
    Edit1 = new QLineEdit(PanelBusqueda);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Registration numbers are digits only: anything else could never be found.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), Edit1));
    Edit2 = new QLineEdit(PanelBusqueda);
    Edit2->setReadOnly(true);
    Edit2->setFocusPolicy(Qt::NoFocus);
    Edit3 = new QLineEdit(PanelBusqueda);
    Edit3->setReadOnly(true);
    Edit3->setFocusPolicy(Qt::NoFocus);
    Edit3->setMaximumWidth(60);
    bl->addWidget(new QLabel(QStringLiteral("Buscar Matricula"), PanelBusqueda), 0, 0);
    bl->addWidget(new QLabel(QStringLiteral("Nombre"), PanelBusqueda), 0, 1);
    bl->addWidget(new QLabel(QStringLiteral("Semestre Encontrado"), PanelBusqueda), 0, 2);
    bl->addWidget(Edit1, 1, 0);
    bl->addWidget(Edit2, 1, 1);
    bl->addWidget(Edit3, 1, 2);
    bl->setColumnStretch(1, 1);
    raiz->addWidget(PanelBusqueda);

    DBListaAlumnos = new kadmo::DBGrid(this);
    DBListaAlumnos->setObjectName(QStringLiteral("DBListaAlumnos"));
    // Without the data module there is no model; the methods that use the columns test Modelo for
    // that reason.
    if (DMOdonto) {
        Modelo = new ModeloAlumnos(DMOdonto->ListaAlumnos, this);
        columnas({});
        DBListaAlumnos->setDatasetModel(Modelo);
    }
    DBListaAlumnos->setEnterHandler([this](const QModelIndex& i) { return DBListaAlumnosEnter(i.column()); });
    DBListaAlumnos->installEventFilter(this);
    DBListaAlumnos->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Kept as the menu has always shown them; they do nothing.
    DBListaAlumnos->addAction(new QAction(QStringLiteral("Agregar Asignado"), DBListaAlumnos));
    DBListaAlumnos->addAction(new QAction(QStringLiteral("Eliminar Asignado"), DBListaAlumnos));
    raiz->addWidget(DBListaAlumnos, 1);

    PanelAsignar = new QWidget(this);
    auto* al = new QHBoxLayout(PanelAsignar);
    al->setContentsMargins(0, 0, 0, 0);
    BitBtn1 = new QPushButton(QStringLiteral("Canalizar este Alumno"), PanelAsignar);
    BitBtn2 = new QPushButton(QStringLiteral("Cerrar Ventana"), PanelAsignar);
    al->addStretch(1);
    al->addWidget(BitBtn1);
    al->addWidget(BitBtn2);
    raiz->addWidget(PanelAsignar);

    PanelMantenimiento = new QWidget(this);
    auto* ml = new QHBoxLayout(PanelMantenimiento);
    ml->setContentsMargins(0, 0, 0, 0);
    SpeedButton1 = new QPushButton(QStringLiteral("&Insertar"), PanelMantenimiento);
    SpeedButton2 = new QPushButton(QStringLiteral("&Borrar"), PanelMantenimiento);
    SpeedButton3 = new QPushButton(QStringLiteral("&Grabar"), PanelMantenimiento);
    SpeedButton4 = new QPushButton(QStringLiteral("&Cancelar"), PanelMantenimiento);
    // These four act on the row being typed or chosen; salirDeAlta and the new-row handlers decide
    // which are enabled.
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        ml->addWidget(b);
    Navegador = new QWidget(PanelMantenimiento);
    auto* nl = new QHBoxLayout(Navegador);
    nl->setContentsMargins(8, 0, 8, 0);
    const QList<QPair<QString, QString>> nav{{QStringLiteral("|<"), QStringLiteral("Primero")},
                                             {QStringLiteral("<"), QStringLiteral("Anterior")},
                                             {QStringLiteral(">"), QStringLiteral("Siguiente")},
                                             {QStringLiteral(">|"), QStringLiteral("Último")}};
    for (int i = 0; i < nav.size(); ++i) {
        auto* b = new QToolButton(Navegador);
        b->setText(nav.at(i).first);
        b->setToolTip(nav.at(i).second);
        // The position of the button in the list is the code navegar receives, so both orders must
        // stay the same.
        connect(b, &QToolButton::clicked, this, [this, i] { navegar(i); });
        nl->addWidget(b);
    }
    ml->addWidget(Navegador);
    ml->addStretch(1);
    BitBtn3 = new QPushButton(QStringLiteral("Incorporar Alumnos"), PanelMantenimiento);
    BitBtn2b = new QPushButton(QStringLiteral("Cerrar Ventana"), PanelMantenimiento);
    ml->addWidget(BitBtn3);
    ml->addWidget(BitBtn2b);
    raiz->addWidget(PanelMantenimiento);

    // Push buttons in a QDialog are auto-default, so Enter typed in the grid or the search box
    // could press one of them. Enter has its own meaning in both places.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn2b, BitBtn3, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        b->setAutoDefault(false);

    // idClicked comes from the user's click and not from setChecked, so setSemestre never reloads
    // by itself and its callers run FormCreate afterwards.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this](int) { FormCreate(); });
    Edit1->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this, &TFRM301_2::Edit1PropertiesChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM301_2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM301_2::BitBtn2Click);
    connect(BitBtn2b, &QPushButton::clicked, this, &TFRM301_2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFRM301_2::BitBtn3Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFRM301_2::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFRM301_2::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFRM301_2::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TFRM301_2::SpeedButton4Click);

    resize(820, 520);
    PanelMantenimiento->hide();
    salirDeAlta();
}

// The grid's columns; the centre's drop-down lists the campus' centres.
void TFRM301_2::columnas(const QStringList& centros)
{
    // Called again on each reload, because the drop-down's centres are read then. The registration
    // number is writable only while Ban is set, and "LKCentro" must stay right after "CENTRO":
    // FormCreate hides the two as a pair.
    if (!Modelo)
        return;
    auto col = [](const char* campo, const char* titulo, int ancho, bool soloLectura = false) {
        DatasetModel::Column c = DatasetModel::Column::of(QString::fromLatin1(campo), QString::fromUtf8(titulo), ancho);
        c.readOnly = soloLectura;
        return c;
    };
    DatasetModel::Column centro = col("CENTRO", "Centro", 60);
    centro.pickList = centros;
    Modelo->setColumns({col("MATRICULA", "Matricula", 90, !Ban), col("NOMBRE", "Nombre", 300), centro,
                        col("LKCentro", "Descripción", 170, true), col("GRUPO", "Grupo", 50),
                        col("STATUS", "Asignado", 70), col("FECHA", "Ultima Fecha", 95, true),
                        col("TRABAJOS", "Trabajos", 70, true)});
    DBListaAlumnos->setDatasetModel(Modelo);
}

// Decides whether the list is narrowed to the login's centre. Maintenance is narrowed too while
// the questionnaire exists, and then new rows take that centre as well.
bool TFRM301_2::cuestionarioAbierto() const { return m_asignar || FRM301 != nullptr; }

// checkedId gives -1 when no button is checked, which the maximum turns into semester 1; id 3
// gives semester 4.
int TFRM301_2::semestre() const { return std::max(0, RadioGroup1->checkedId()) + 1; }

// A number outside the buttons' range, such as the 0 that toInt gives for text, leaves the current
// choice untouched. Only the button changes; the list is not read here.
void TFRM301_2::setSemestre(int s)
{
    if (s >= 1 && s <= m_semestres.size())
        m_semestres.at(s - 1)->setChecked(true);
}

// Each message box of this window is opened through here, so that event can tell a loss of focus
// to its own box from a change to another window. A counter and not a flag, so that boxes may
// nest.
void TFRM301_2::mensaje(const std::function<void()>& caja)
{
    ++m_propios;
    caja();
    --m_propios;
}

// Runs on each reload, not just once. It sets the icons, reads the centres, rebuilds the columns,
// reads the students of the chosen semester and ends new-row mode. The cursor is not put back on
// the former row; recargar and the search do that with locate after calling it.
void TFRM301_2::FormCreate()
{
    SpeedButton1->setIcon(imagen(QStringLiteral("insert.bmp")));
    SpeedButton2->setIcon(imagen(QStringLiteral("delete.bmp")));
    SpeedButton3->setIcon(imagen(QStringLiteral("36.bmp")));
    SpeedButton4->setIcon(imagen(QStringLiteral("undo.bmp")));
    BitBtn1->setIcon(deLista(14));
    BitBtn2->setIcon(deLista(38));
    BitBtn2b->setIcon(deLista(38));
    BitBtn3->setIcon(deLista(39));
    if (!DMOdonto || !FRM000)
        return;

    // Taken once, so that the query, its parameters and the hidden columns below agree with one
    // another.
    const bool conCentro = cuestionarioAbierto();
    try {
        // The list's own centres (the centres catalog edits CtroAtencion).
        Dataset* centros = DMOdonto->CtroAtencionAlumnos;
        centros->reopen({{QStringLiteral("CD"), QString(FRM000->Login.Cd)}});
        QStringList codigos;
        // Rows are counted from 1 here. The codes are trimmed so that the drop-down offers them
        // without padding.
        for (int r = 1; r <= centros->recordCount(); ++r)
            codigos << centros->valueAt(r, QStringLiteral("CENTRO")).toString().trimmed();
        columnas(codigos);

        // A prefix: semester "1" lists "10" too, as the list always has.
        Dataset* lista = DMOdonto->ListaAlumnos;
        // Reloading ends new-row mode: the row being typed is given up on purpose.
        if (lista->active() && lista->state() != kadmo::DatasetState::Browse)
            lista->cancel();
        // The text of the query changes with the mode, so the dataset is closed before the new one
        // is set.
        lista->close();
        lista->setSql(QStringLiteral("select * from listalumnos where semestre like :SEMESTRE")
                      + (conCentro ? QStringLiteral(" and centro like :CENT") : QString())
                      + QStringLiteral(" order by matricula"));
        // The parameters given must match the query built above: :CENT exists only when the centre
        // filters. Its blanks are cut before "%" is added, because "A %" would miss a row that
        // holds just "A".
        if (conCentro)
            lista->reopen({{QStringLiteral("SEMESTRE"), QString::number(semestre()) + QLatin1Char('%')},
                           {QStringLiteral("CENT"), QString(FRM000->Login.Cent).trimmed() + QLatin1Char('%')}});
        else
            lista->reopen({{QStringLiteral("SEMESTRE"), QString::number(semestre()) + QLatin1Char('%')}});
    } catch (const DbError& e) {
        // A failed read does not end the method: the columns and buttons are still set, and with
        // the list closed "Borrar" stays disabled.
        mensaje([&] { Messages::failure(kErrorLectura, e.message()); });
    }
    // The list is already filtered by the login's centre in this case, so the code and its
    // description are hidden; c + 1 is the "LKCentro" column that columnas puts next to it.
    if (const int c = Modelo ? Modelo->columnOfField(QStringLiteral("CENTRO")) : -1; c >= 0) {
        DBListaAlumnos->setColumnHidden(c, conCentro);
        DBListaAlumnos->setColumnHidden(c + 1, conCentro);
    }
    salirDeAlta();
    ajustarAncho();
}

// Empties the search. Besides the direct calls, event runs it when the user comes back to the
// window in assigning mode, so an old search result is not left beside a list that may have moved
// on.
void TFRM301_2::FormActivate()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

void TFRM301_2::mostrarParaAsignar(AlCanalizar alCanalizar)
{
    // The window may still be open in maintenance with a row half typed; that row is given up
    // before the mode changes.
    if (Ban)
        SpeedButton4Click();
    m_alCanalizar = std::move(alCanalizar);
    // Must be set before FormCreate, which asks cuestionarioAbierto whether to filter by centre.
    m_asignar = true;
    PanelBusqueda->show();
    PanelAsignar->show();
    PanelMantenimiento->hide();
    DBListaAlumnos->setFocus();
    FormCreate();
    irAUnSemestreConAlumnos();
    FormActivate();
    show();
    // Repeated after show, because the width of the window's borders is known only once the window
    // is on the screen.
    ajustarAncho();
    raise();
    activateWindow();
    DBListaAlumnos->setFocus();
}

// The counterpart of mostrarParaAsignar: it drops the callback, hides the search and shows the
// editing buttons. The mode is again set before the list is read, and the semester is corrected
// only after that read.
void TFRM301_2::mostrarMantenimiento()
{
    if (Ban)
        SpeedButton4Click();
    m_alCanalizar = {};
    m_asignar = false;
    PanelBusqueda->hide();
    PanelAsignar->hide();
    PanelMantenimiento->show();
    DBListaAlumnos->setFocus();
    FormCreate();
    irAUnSemestreConAlumnos();
    show();
    ajustarAncho();
    raise();
    activateWindow();
    DBListaAlumnos->setFocus();
}

// Widens the window until the visible columns fit and never narrows it except to the screen. With
// columns of 700, 60 for the rest and 720 available, 40 are lacking: the name column goes from 300
// to 260 and the window to 720.
void TFRM301_2::ajustarAncho()
{
    if (!Modelo)
        return;
    QTableView* g = DBListaAlumnos;
    int columnas = 0;
    for (int c = 0; c < Modelo->columnCount(); ++c)
        if (!g->isColumnHidden(c))
            columnas += g->columnWidth(c);
    // What the list needs beside its columns: the row numbers, the frame, the vertical
    // scroll bar (the list may grow) and the window's margins.
    const QMargins m = layout()->contentsMargins();
    const int resto = g->verticalHeader()->sizeHint().width() + 2 * g->frameWidth()
                      + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) + m.left() + m.right() + 4;
    int ancho = std::max(width(), columnas + resto);
    if (const QScreen* pantalla = screen()) {
        // The difference between the frame and the window is the width of the borders, which also
        // has to fit on the screen.
        const int disponible = pantalla->availableGeometry().width() - (frameGeometry().width() - width());
        if (ancho > disponible) {
            // The name column is the widest; it gives what the screen lacks.
            const int c = Modelo->columnOfField(QStringLiteral("NOMBRE"));
            const int falta = columnas + resto - disponible;
            // The name is not cut below 120 pixels. When the window alone is wider than the screen
            // and the columns fit, nothing is taken from it.
            if (c >= 0 && falta > 0)
                g->setColumnWidth(c, std::max(120, g->columnWidth(c) - falta));
            ancho = disponible;
        }
    }
    if (width() != ancho)
        resize(ancho, height());
}

// A list opened empty while the students are in another semester looks as if there were none:
// it opens on the first semester that has students instead.
void TFRM301_2::irAUnSemestreConAlumnos()
{
    Dataset* lista = DMOdonto ? DMOdonto->ListaAlumnos : nullptr;
    // Only a list that was read and came back empty is treated; after a failed read it is closed,
    // and asking again would just repeat the error.
    if (!lista || !lista->active() || !lista->isEmpty() || !FRM000)
        return;
    const bool conCentro = cuestionarioAbierto();
    int primero = 0;
    try {
        // A dataset of its own on the same connection, so the shared list is not disturbed. The
        // centre filter must be the same as in FormCreate, or the semester found could turn out
        // empty.
        Dataset q(QStringLiteral("SemestresConAlumnos"));
        q.setConnection(lista->connection());
        q.setSql(QStringLiteral("select distinct semestre from listalumnos")
                 + (conCentro ? QStringLiteral(" where centro like :CENT") : QString()));
        if (conCentro)
            q.reopen({{QStringLiteral("CENT"), QString(FRM000->Login.Cent).trimmed() + QLatin1Char('%')}});
        else
            q.reopen();
        for (q.first(); !q.eof(); q.next()) {
            bool numero = false;
            const int s = q.fieldByName(QStringLiteral("SEMESTRE")).asString().trimmed().toInt(&numero);
            // The smallest is sought as a number, because as text "10" comes before "2". Values
            // that are not numbers or have no button are passed over.
            if (numero && s >= 1 && s <= m_semestres.size() && (primero == 0 || s < primero))
                primero = s;
        }
    } catch (const DbError& e) {
        mensaje([&] { Messages::failure(kErrorLectura, e.message()); });
        return;
    }
    // Zero means that no semester has students; for the semester already chosen a new read would
    // bring the same list.
    if (primero == 0 || primero == semestre())
        return;
    setSemestre(primero);
    FormCreate();
}

bool TFRM301_2::event(QEvent* e)
{
    // The order is: an own box opens and the window is deactivated, which sets the flag; the box
    // closes and the activation only clears the flag. The counter alone would not do, as it may be
    // back at 0 when the activation arrives. Without this, the warning at the end of a search
    // would wipe the name just found.
    if (e->type() == QEvent::WindowDeactivate && m_propios > 0) {
        m_volverDePropio = true;
    } else if (e->type() == QEvent::WindowActivate) {
        if (m_volverDePropio)
            m_volverDePropio = false;
        else if (m_asignar)
            FormActivate();
    }
    return QDialog::event(e);
}

void TFRM301_2::closeEvent(QCloseEvent* event)
{
    // Closing gives up the row being typed, without asking.
    if (Ban)
        SpeedButton4Click();
    if (FRM000) {
        FRM000->Barra1();
        FRM000->ProgressBar1->hide();
    }
    // The callback serves one showing of the window; BitBtn1Click therefore copies it before it
    // closes.
    m_alCanalizar = {};
    QDialog::closeEvent(event);
}

bool TFRM301_2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == Edit1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            Edit1KeyDown();
            // Consumed here, so the dialog does not treat Enter as a press of a button.
            return true;
        }
        if (watched == DBListaAlumnos) {
            // Tab and Shift+Tab are swallowed in the grid; the step from cell to cell goes through
            // Enter, where the values are checked.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                return true;
            // Moving off a new row cancels it instead of saving it, and the key is consumed so
            // that the cursor does not move as well.
            if (Ban && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
                SpeedButton4Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- search and assign

void TFRM301_2::Edit1PropertiesChange()
{
    // Emptying the number also removes the name and semester found for it, so they are never shown
    // without their number.
    if (Edit1->text().isEmpty()) {
        Edit2->clear();
        Edit3->clear();
    }
}

// Finds a student by number, moves the list to that student's semester and puts the cursor on the
// row. The semester goes first because the list holds just the chosen one.
void TFRM301_2::Edit1KeyDown()
{
    const QString texto = Edit1->text().trimmed();
    if (texto.isEmpty() || !DMOdonto)
        return;
    // The validator allows nine digits at most, and 999999999 fits in an int.
    const int matricula = texto.toInt();
    Dataset* b = DMOdonto->BuscarAlumno;
    try {
        b->reopen({{QStringLiteral("MATRICULA"), matricula}});
    } catch (const DbError& e) {
        mensaje([&] { Messages::failure(kErrorLectura, e.message()); });
        return;
    }
    if (b->isEmpty()) {
        mensaje([] { Messages::warning(NoRegistrada); });
        Edit1->clear();
        return;
    }
    const QString sem = b->fieldByName(QStringLiteral("SEMESTRE")).asString().trimmed();
    const QString nombre = b->fieldByName(QStringLiteral("NOMBRE")).asString();
    setSemestre(sem.toInt());
    Edit2->setText(nombre);
    Edit3->setText(sem);
    // Painting is held back so that the reload and the jump to the row appear as one change.
    DBListaAlumnos->setUpdatesEnabled(false);
    FormCreate();
    const bool enLista
        = DMOdonto->ListaAlumnos->active() && DMOdonto->ListaAlumnos->locate(QStringLiteral("MATRICULA"), matricula);
    DBListaAlumnos->setUpdatesEnabled(true);
    // Without this the row under the cursor would be another student's, and "Canalizar"
    // would give the patient to the wrong one.
    if (!enLista)
        mensaje([&] {
            Messages::warning(QStringLiteral("El alumno %1 %2 no está en la lista de este centro de atención.")
                                  .arg(matricula)
                                  .arg(nombre));
        });
}

// Puts the chosen student into the current admission and closes the window. The admission is left
// in edit state, neither posted nor applied here, and the callback then tells the questionnaire
// the number and the name.
void TFRM301_2::BitBtn1Click()
{
    if (!cuestionarioAbierto() || !DMOdonto)
        return;
    Dataset* lista = DMOdonto->ListaAlumnos;
    Dataset* adm = DMOdonto->Admision1;
    if (!lista->active() || lista->isEmpty()) {
        mensaje([] { Messages::warning(QStringLiteral("No hay un alumno elegido en la lista.")); });
        return;
    }
    if (!adm->active() || adm->isEmpty()) {
        mensaje([] { Messages::warning(QStringLiteral("Cargue primero una admisión en el cuestionario.")); });
        return;
    }
    const int matricula = lista->fieldByName(QStringLiteral("MATRICULA")).asInteger();
    const QString nombre = lista->fieldByName(QStringLiteral("NOMBRE")).asString();
    try {
        // Only a record at rest is opened for editing; one already being edited or inserted keeps
        // what the user has typed in it.
        if (adm->state() == kadmo::DatasetState::Browse)
            adm->edit();
        // Saved with the admission by the questionnaire.
        adm->fieldByName(QStringLiteral("CANALIZADOA")).setAsInteger(matricula);
        adm->fieldByName(QStringLiteral("NOMBRE")).setAsString(nombre);
    } catch (const DbError& e) {
        mensaje([&] { Messages::failure(QStringLiteral("No se pudo asignar el alumno a la admisión."), e.message()); });
        return;
    }
    // Copied first, because close runs closeEvent, which empties the member. The callback then
    // runs with this window already out of the way.
    const AlCanalizar avisar = m_alCanalizar;
    close();
    if (avisar)
        avisar(matricula, nombre);
}

void TFRM301_2::BitBtn2Click() { close(); }

// ---------------------------------------------------------------- row editing

void TFRM301_2::salirDeAlta()
{
    // The resting state of the buttons and the grid. It leaves the dataset alone, so a row being
    // typed must be saved or cancelled before.
    Ban = false;
    DBListaAlumnos->setCellSelection(false);
    // The number identifies the student in the searches and in the admission, so it can be typed
    // only in a new row.
    if (Modelo)
        Modelo->setColumnReadOnly(QStringLiteral("MATRICULA"), true);
    SpeedButton1->setEnabled(true);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    Navegador->setEnabled(true);
    SpeedButton2->setEnabled(DMOdonto && DMOdonto->ListaAlumnos->active() && !DMOdonto->ListaAlumnos->isEmpty());
}

// 0 is first, 1 previous, 2 next and any other value last, following the order of the buttons.
void TFRM301_2::navegar(int como)
{
    if (!DMOdonto || !DMOdonto->ListaAlumnos->active())
        return;
    Dataset* l = DMOdonto->ListaAlumnos;
    switch (como) {
    case 0:
        l->first();
        break;
    case 1:
        l->prior();
        break;
    case 2:
        l->next();
        break;
    default:
        l->last();
        break;
    }
}

void TFRM301_2::SpeedButton1Click()
{
    if (!DMOdonto || !DMOdonto->ListaAlumnos->active())
        return;
    // "Grabar" is not enabled here: it waits until DBListaAlumnosEnter has accepted a cell. Moving
    // and deleting are blocked so that the cursor stays on the new row.
    Ban = true;
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    SpeedButton4->setEnabled(true);
    Navegador->setEnabled(false);
    DBListaAlumnos->setCellSelection(true);
    DBListaAlumnos->setFocus();
    Dataset* l = DMOdonto->ListaAlumnos;
    l->append();
    // The new row takes the semester on the screen ("4" for 4to); it has no column in the grid
    // where it could be typed. The centre is given for the same reason, since its column is hidden
    // while the questionnaire is open.
    l->fieldByName(QStringLiteral("SEMESTRE")).setAsString(QString::number(semestre()));
    l->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("N"));
    if (cuestionarioAbierto() && FRM000)
        l->fieldByName(QStringLiteral("CENTRO")).setAsString(QString(FRM000->Login.Cent).trimmed());
    // The values were written to the dataset and not through the model, so the grid has to be told
    // to show them.
    Modelo->currentRowValuesChanged();
    Modelo->setColumnReadOnly(QStringLiteral("MATRICULA"), false);
    DBListaAlumnos->focusColumn(Modelo->columnOfField(QStringLiteral("MATRICULA")));
}

// Checks the cell on Enter while a row is being added. "GRUPO" closes the row: it must not be
// empty, and it leads straight to saving. Any other cell checks the number again. False is
// returned when the value was refused or the save has been started from here.
bool TFRM301_2::DBListaAlumnosEnter(int column)
{
    if (!Ban || !Modelo)
        return true;
    Dataset* l = DMOdonto->ListaAlumnos;
    const QString campo = Modelo->fieldName(column);
    if (campo.compare(QLatin1String("GRUPO"), Qt::CaseInsensitive) == 0) {
        if (l->fieldByName(QStringLiteral("GRUPO")).asString().trimmed().isEmpty()) {
            mensaje([] { Messages::warning(CampoObligatorio); });
            return false;
        }
        SpeedButton3Click();
        return false;
    }
    // A row still without a number passes here; SpeedButton3Click refuses it when saving.
    const QVariant matricula = l->fieldByName(QStringLiteral("MATRICULA")).value();
    if (!matricula.isNull()) {
        Dataset q(QStringLiteral("MatriculaRegistrada"));
        bool existe = false;
        try {
            q.setConnection(DMOdonto->ListaAlumnos->connection());
            // The whole table is asked and not the visible list, which lacks the other semesters
            // and perhaps the other centres. A dataset of its own leaves the row being typed where
            // it is.
            q.setSql(QStringLiteral("select matricula from listalumnos where matricula = :MATRICULA"));
            q.paramByName(QStringLiteral("MATRICULA")).setDataType(kadmo::FieldType::Integer);
            q.reopen({{QStringLiteral("MATRICULA"), matricula.toInt()}});
            existe = !q.isEmpty();
        } catch (const DbError& e) {
            mensaje([&] { Messages::failure(kErrorLectura, e.message()); });
            return false;
        }
        if (existe) {
            mensaje([] { Messages::information(YaRegistrado); });
            // The repeated number is removed and the focus goes back to its cell, so the row can
            // be completed with another.
            l->fieldByName(QStringLiteral("MATRICULA")).clear();
            Modelo->currentRowValuesChanged();
            DBListaAlumnos->focusColumn(Modelo->columnOfField(QStringLiteral("MATRICULA")));
            return false;
        }
    }
    // Deleting is allowed again because in a new row it just gives the row up.
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(true);
    return true;
}

// Reads the list again and returns to the student's row, matching the semester as well as the
// number. After a deletion it gets 0, a number this window never saves, so no student is picked
// out.
void TFRM301_2::recargar(int matricula, const QString& semestreFila)
{
    DBListaAlumnos->setUpdatesEnabled(false);
    FormCreate();
    if (DMOdonto->ListaAlumnos->active())
        DMOdonto->ListaAlumnos->locate({QStringLiteral("MATRICULA"), QStringLiteral("SEMESTRE")},
                                       {matricula, semestreFila});
    DBListaAlumnos->setUpdatesEnabled(true);
}

// Saves the row being typed: number checked, question asked, row posted and sent, list read again
// with the cursor on the saved student.
void TFRM301_2::SpeedButton3Click()
{
    if (!DMOdonto || !DMOdonto->ListaAlumnos->active())
        return;
    Dataset* l = DMOdonto->ListaAlumnos;
    if (l->state() == kadmo::DatasetState::Browse)
        return;
    // A student without a registration number could never be found again.
    if (l->fieldByName(QStringLiteral("MATRICULA")).asInteger() < 1) {
        mensaje([] { Messages::warning(CampoObligatorio); });
        DBListaAlumnos->focusColumn(Modelo->columnOfField(QStringLiteral("MATRICULA")));
        return;
    }
    bool si = false;
    mensaje([&] { si = Messages::question(QStringLiteral("La información es correcta?")); });
    if (!si)
        return;
    // Kept aside before saving, because the reload closes the dataset from which they are read.
    Matricula = l->fieldByName(QStringLiteral("MATRICULA")).asInteger();
    Semestre = l->fieldByName(QStringLiteral("SEMESTRE")).asString().left(2);
    try {
        // post ends the editing of the row; the change reaches the database with applyUpdates,
        // which is called only if something is pending.
        l->post();
        if (l->updatesPending())
            l->applyUpdates();
    } catch (const DbError& e) {
        mensaje([&] { kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo guardar el alumno"), e.message()); });
        // The refused row is cancelled together with its pending change, otherwise the next save
        // would try to send it again.
        SpeedButton4Click();
        return;
    }
    recargar(Matricula, Semestre);
    salirDeAlta();
}

void TFRM301_2::SpeedButton2Click()
{
    if (!DMOdonto || !DMOdonto->ListaAlumnos->active() || DMOdonto->ListaAlumnos->isEmpty())
        return;
    bool si = false;
    mensaje(
        [&] { si = Messages::question(QStringLiteral("Desea borrar este registro?"), QStringLiteral("Información")); });
    Dataset* l = DMOdonto->ListaAlumnos;
    // Yes or No, the list is read again and new-row mode ends: a row being typed goes (and
    // is all that Yes deletes).
    const bool nueva = l->state() == kadmo::DatasetState::Insert;
    // Whether the row is new has to be taken before this, since cancelling returns the dataset to
    // Browse.
    if (l->state() != kadmo::DatasetState::Browse)
        l->cancel();
    // Once a new row is cancelled, the cursor rests on a saved student; without this test Yes
    // would delete that one.
    if (si && !nueva) {
        try {
            l->remove();
        } catch (const DbError& e) {
            // The failed deletion is taken off the pending changes, so that it is not sent with a
            // later save.
            l->cancelUpdates();
            mensaje([&] { kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo borrar el alumno"), e.message()); });
        }
    }
    recargar(0, QString());
    salirDeAlta();
}

// Also used when the mode changes, the window closes, an arrow key leaves the new row or a save
// fails, so it has to work with the list closed or with nothing being edited.
void TFRM301_2::SpeedButton4Click()
{
    Ban = false;
    if (DMOdonto && DMOdonto->ListaAlumnos->active()) {
        Dataset* l = DMOdonto->ListaAlumnos;
        // cancel drops the row still being typed; cancelUpdates below drops what was posted but
        // not yet sent.
        if (l->state() != kadmo::DatasetState::Browse)
            l->cancel();
        l->cancelUpdates();
    }
    salirDeAlta();
}

// ---------------------------------------------------------------- import

void TFRM301_2::BitBtn3Click()
{
    if (!DMOdonto)
        return;
    const QString archivo
        = selector() ? selector()(this) : QFileDialog::getOpenFileName(this, QStringLiteral("Incorporar Alumnos"));
    // An empty name means that the user gave up; a folder or a file that no longer exists is
    // passed over in the same way.
    if (archivo.isEmpty() || !QFileInfo(archivo).isFile())
        return;
    FileName = archivo;
    importar(archivo);
}

// Adds or updates one student for each usable row of the first four columns: number, name,
// semester and centre. Each row is saved on its own, so an error keeps the earlier ones. The
// result has "completa" set only when the loop reached the end; bad numbers do not prevent that.
TFRM301_2::Importacion TFRM301_2::importar(const QString& archivo)
{
    Importacion r;
    Dataset* todos = DMOdonto->ListaAlumnos1;
    try {
        // Read afresh, so that locate decides between adding and updating from the current rows.
        todos->reopen();
    } catch (const DbError& e) {
        mensaje([&] { Messages::failure(kErrorLectura, e.message()); });
        return r;
    }
    kadmo::XlsxWorkbook libro;
    if (!libro.open(archivo)) {
        qWarning() << "Incorporar alumnos:" << archivo << libro.details();
        mensaje([&] { Messages::warning(libro.message()); });
        return r;
    }
    // The rows from 2 down to the row of the cell the workbook opens on; below the last row
    // with a value there is nothing to read.
    const int ultima = std::min(libro.activeRow(), libro.lastRow());
    const int renglones = std::max(0, libro.activeRow() - 1);
    if (FRM000) {
        // Limited to what 16 bits hold: 40000 rows are kept as 32767.
        FRM000->Login.Porcentaje = qint16(std::min(renglones, int(std::numeric_limits<qint16>::max())));
        FRM000->Barra1();
        // At least 1, because a Qt progress bar whose minimum and maximum are both 0 shows a busy
        // indicator instead of progress.
        FRM000->ProgressBar1->setMaximum(std::max(1, renglones));
        FRM000->Login.ProBar = 1;
    }
    // Declared outside the try so that the error message can name the row where the import
    // stopped.
    int renglon = 2;
    try {
        for (; renglon <= ultima; ++renglon) {
            // Advanced before the checks, so that skipped rows count in the progress too.
            if (FRM000)
                FRM000->Barra();
            const std::optional<qint64> numero = numeroDeMatricula(libro.cell(renglon, 1));
            if (!numero) {
                // A bad number does not stop the import; its row is noted and told in the final
                // message.
                r.malos << renglon;
                continue;
            }
            // An empty cell arrives as 0 and is passed over without being reported.
            if (*numero < 1)
                continue;
            const int matricula = int(*numero);
            const QString nombre = libro.text(renglon, 2).trimmed().toUpper();
            const QString semestre = libro.text(renglon, 3).trimmed().left(2);
            const QString centro = libro.text(renglon, 4).trimmed().left(2);
            // A number already present, even from an earlier row of the same book, is updated:
            // with the number twice, the later row's data remain and count as an update. TRABAJOS
            // and STATUS are set only for new students, so an existing one keeps its assignments.
            if (todos->locate(QStringLiteral("MATRICULA"), matricula)) {
                todos->edit();
                ++r.actualizados;
            } else {
                todos->append();
                todos->fieldByName(QStringLiteral("MATRICULA")).setAsInteger(matricula);
                todos->fieldByName(QStringLiteral("TRABAJOS")).setAsInteger(0);
                todos->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("N"));
                ++r.nuevos;
            }
            todos->fieldByName(QStringLiteral("NOMBRE")).setAsString(nombre);
            todos->fieldByName(QStringLiteral("SEMESTRE")).setAsString(semestre);
            todos->fieldByName(QStringLiteral("CENTRO")).setAsString(centro);
            todos->post();
            // Sent row by row; the message in the catch relies on this when it says that the
            // earlier rows were saved.
            todos->applyUpdates();
        }
    } catch (const DbError& e) {
        // The row being written and its pending change are dropped before anything else uses this
        // dataset; then the list is reloaded to show the rows that did get in.
        if (todos->state() != kadmo::DatasetState::Browse)
            todos->cancel();
        todos->cancelUpdates();
        if (FRM000)
            FRM000->Barra1();
        mensaje([&] {
            Messages::failure(QStringLiteral("La incorporación de alumnos se detuvo en el renglón %1 del libro por un "
                                             "error de la base de datos; los renglones anteriores quedaron guardados.")
                                  .arg(renglon),
                              e.message());
        });
        FormCreate();
        return r;
    }
    if (FRM000)
        FRM000->Barra1();
    r.completa = true;
    // setSemestre only marks the button, so the reload has to follow it.
    setSemestre(1);
    FormCreate();
    QString texto = Terminado;
    if (r.malos.size() == 1)
        texto += QStringLiteral(" Se omitió 1 renglón porque su matrícula (columna A) no es un número: %1.")
                     .arg(r.malos.first());
    else if (r.malos.size() > 1)
        texto += QStringLiteral(" Se omitieron %1 renglones porque su matrícula (columna A) no es un número: %2.")
                     .arg(r.malos.size())
                     .arg(listaDeRenglones(r.malos));
    mensaje([&] { Messages::information(texto, QStringLiteral("Información")); });
    FormActivate();
    return r;
}

// The first registration gives the factory that creates the window as a child of the main one; the
// second opens it by name, in maintenance mode. The global is cleared when the window is destroyed
// and tested at the moment of opening, so a dead window is never shown.
void TFRM301_2::registrar()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM301_2"), [](QWidget* principal) -> QObject* {
        FRM301_2 = new TFRM301_2(principal);
        QObject::connect(FRM301_2, &QObject::destroyed, [] { FRM301_2 = nullptr; });
        return FRM301_2;
    });
    ventanas::registrarDialogo(QStringLiteral("FRM301_2"), [] {
        if (FRM301_2)
            FRM301_2->mostrarMantenimiento();
    });
}
