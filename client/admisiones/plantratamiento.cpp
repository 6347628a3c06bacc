/*
 * Shows the treatment plan of one folio in a grid and lets the user add, edit, delete and reorder
 * its rows, whose priorities count up from 1. The widget's dataset holds the row while it is
 * typed, but the database is changed by the functions of namespace plan, each in its own
 * transaction; afterwards the widget cancels the dataset's pending row and reopens it at the right
 * priority. Ban1 marks an edit in progress and blocks moving, navigating and a second edit.
 * abrir() has to set the folio before rows can be written.
 */
#include "client/admisiones/plantratamiento.h"

#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using kadmo::DbError;
using kadmo::Messages;

// ---------------------------------------------------------------- rules and writes

namespace plan {

namespace {

// Raised when an update or delete does not hit exactly one row, or when the row to move is not in
// the list: the plan changed in the database after the grid read it.
const QString kSinRenglon = QStringLiteral("El renglón del plan de tratamiento ya no existe; vuelva a abrir el plan.");

// Runs `trabajo` in one transaction of the connection: all of it or nothing.
void enTransaccion(kadmo::Connection* c, const std::function<void()>& trabajo)
{
    if (!c)
        throw DbError(QStringLiteral("El plan de tratamiento no tiene conexión con la base de datos."));
    // Started outside the try: if the start itself fails there is nothing to roll back.
    c->startTransaction();
    try {
        trabajo();
        c->commit();
    } catch (...) {
        // A failing rollback is logged and swallowed here, so that the throw below still passes on
        // the first error, the one that tells the user what went wrong.
        try {
            if (c->inTransaction())
                c->rollback();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Deshacer el cambio del plan de tratamiento:" << e.what();
        }
        throw;
    }
}

// The priorities of the folio's rows, in order.
QList<int> prioridades(kadmo::Connection* c, int folio)
{
    // Read through a dataset of its own, inside the caller's transaction, so the result reflects
    // the steps already made there and the grid's cursor stays where it is.
    kadmo::Dataset q(QStringLiteral("PrioridadesPlan"));
    q.setConnection(c);
    q.setSql(QStringLiteral("select prioridad from plantratamiento where folio = :folio order by prioridad"));
    q.paramByName(QStringLiteral("FOLIO")).setDataType(kadmo::FieldType::Integer);
    q.reopen({{QStringLiteral("FOLIO"), folio}});
    QList<int> lista;
    for (q.first(); !q.eof(); q.next())
        lista << q.field(0).asInteger();
    q.close();
    return lista;
}

// One row changes place: the database's own step, checked to find exactly that row.
void cambiarPrioridad(kadmo::Connection* c, int folio, int de, int a)
{
    kadmo::Dataset q(QStringLiteral("PrioridadPlan"));
    q.setConnection(c);
    q.setSql(QStringLiteral("execute procedure KDPLAN_PRIORIDAD(:folio, :de, :a)"));
    for (const char* p : {"FOLIO", "DE", "A"})
        q.paramByName(QLatin1String(p)).setDataType(kadmo::FieldType::Integer);
    q.setParams({{QStringLiteral("FOLIO"), folio}, {QStringLiteral("DE"), de}, {QStringLiteral("A"), a}});
    q.execSql();
}

// Closes the gaps so that the priorities run 1..n again. It opens no transaction; the caller must
// hold one, or a failure midway would leave the plan half renumbered.
void renumerarEn(kadmo::Connection* c, int folio)
{
    const QList<int> actuales = prioridades(c, folio);
    // Sorted distinct priorities from 1 up only ever go down to their place, so each target
    // is free when its row gets there. A plan holding 0 or less (left by an older version)
    // goes through places below zero first.
    const bool directo = actuales.isEmpty() || actuales.first() >= 1;
    if (!directo) {
        // With priorities 0, 1 and 3 the first pass moves them to -1001, -1002 and -1003, and the
        // second to 1, 2 and 3. Going straight from 0 to 1 would meet the row that still holds 1.
        for (int i = 0; i < actuales.size(); ++i)
            cambiarPrioridad(c, folio, actuales[i], -(i + 1) - 1000);
        for (int i = 0; i < actuales.size(); ++i)
            cambiarPrioridad(c, folio, -(i + 1) - 1000, i + 1);
        return;
    }
    // Ascending order matters: with 1, 3 and 4 the row at 3 moves to 2 first, which frees 3 for
    // the row at 4. Rows already in place cost no statement.
    for (int i = 0; i < actuales.size(); ++i)
        if (actuales[i] != i + 1)
            cambiarPrioridad(c, folio, actuales[i], i + 1);
}

// Runs one write statement. The parameters named in enteros are typed as integers before the
// values go in; the others keep the type the dataset gives them. Pass afectados to learn how many
// rows were hit, since a statement that finds no row is not an error by itself.
void ejecutar(kadmo::Connection* c, const QString& sql, kadmo::Dataset::ParamValues valores, const char* enteros[],
              int nEnteros, int* afectados = nullptr)
{
    kadmo::Dataset q(QStringLiteral("EscrituraPlan"));
    q.setConnection(c);
    q.setSql(sql);
    for (int i = 0; i < nEnteros; ++i)
        q.paramByName(QLatin1String(enteros[i])).setDataType(kadmo::FieldType::Integer);
    q.setParams(valores);
    q.execSql();
    if (afectados)
        *afectados = q.rowsAffected();
}

} // namespace

// Choices offered in the speciality column, which also takes free text. The blank at the end of
// "Exodoncia " does not reach the table, because grabar() trims the value.
const QStringList& especialidades()
{
    static const QStringList lista = {QStringLiteral("Endodoncia"),
                                      QStringLiteral("Exodoncia "),
                                      QStringLiteral("Patología o Analisis Clinico"),
                                      QStringLiteral("Periodoncia"),
                                      QStringLiteral("Cirugía"),
                                      QStringLiteral("Odontopediatría"),
                                      QStringLiteral("Radiología"),
                                      QStringLiteral("Clínica Integral"),
                                      QStringLiteral("Restauradora y Prótesis"),
                                      QStringLiteral("Prostodoncia"),
                                      QStringLiteral("Ortodoncia"),
                                      QStringLiteral("Otras")};
    return lista;
}

// A treatment left blank is stored as "Otras", so a saved row has a text to show. enterEnCelda()
// uses the same rule to fill the cell before the user is asked to confirm.
QString tratamientoAGuardar(const QString& tratamiento)
{
    const QString t = tratamiento.trimmed();
    return t.isEmpty() ? QStringLiteral("Otras") : t;
}

// The place after the last row: 3 rows give 4, and an empty plan gives 1. A negative count is
// treated as 0.
int prioridadNueva(int filas) { return std::max(0, filas) + 1; }

// Both conditions are needed: the status alone does not lock a plan that is not governmental.
// Blanks around the status are ignored.
bool bloqueado(bool gubernamental, const QString& status)
{
    return gubernamental && status.trimmed() == QLatin1String("AU");
}

// fila counts from 1. In a plan of 3 rows, row 1 can go down but not up, row 3 up but not down,
// and row 2 both ways; a single row can do neither. Saving is off here because it depends on an
// edit in progress, which RefrescarMenu() adds afterwards.
EstadosMenu estadosMenu(int filas, int fila)
{
    EstadosMenu e;
    if (filas <= 0)
        return e;
    e.subir = e.primero = fila > 1;
    e.bajar = e.ultimo = fila < filas;
    e.editar = e.anterior = e.siguiente = true;
    e.grabar = false;
    return e;
}

// With anterior set, the row at that priority is updated and keeps its place; r.prioridad is not
// used. Without it a new row is inserted at r.prioridad. Both texts are trimmed and cut to the
// column widths before anything is sent.
void grabar(kadmo::Connection* c, int folio, std::optional<int> anterior, const Registro& r)
{
    const QString tratamiento = tratamientoAGuardar(r.tratamiento).left(AnchoTratamiento);
    const QString especialidad = r.especialidad.trimmed().left(AnchoEspecialidad);
    enTransaccion(c, [&] {
        if (anterior) {
            const char* enteros[] = {"FOLIO", "PRIORIDAD"};
            int n = 0;
            ejecutar(c,
                     QStringLiteral("update plantratamiento set especilidad = :especialidad, tratamiento = "
                                    ":tratamiento where folio = :folio and prioridad = :prioridad"),
                     {{QStringLiteral("ESPECIALIDAD"), especialidad},
                      {QStringLiteral("TRATAMIENTO"), tratamiento},
                      {QStringLiteral("FOLIO"), folio},
                      {QStringLiteral("PRIORIDAD"), *anterior}},
                     enteros, 2, &n);
            // The exception leaves enTransaccion(), which rolls the update back; without this
            // check an edit of a row deleted meanwhile would pass as saved.
            if (n != 1)
                throw DbError(kSinRenglon);
            return;
        }
        // The rows are counted again inside the transaction, not taken from the grid, so the range
        // check and the shifting below work on the plan as it is now. With rows 1, 2 and 3, a new
        // row at 2 moves 3 to 4 and 2 to 3, and then takes 2; at 4 nothing moves.
        const QList<int> actuales = prioridades(c, folio);
        const int n = int(actuales.size());
        if (r.prioridad < 1 || r.prioridad > n + 1)
            throw DbError(QStringLiteral("La prioridad debe estar entre 1 y %1, vuelva a intentar.").arg(n + 1));
        // A new row at a priority in use goes before that row: the rows from there on move
        // down one place, the last one first so that each place is free when it is taken.
        for (int i = n - 1; i >= 0; --i)
            if (actuales[i] >= r.prioridad)
                cambiarPrioridad(c, folio, actuales[i], actuales[i] + 1);
        const char* enteros[] = {"FOLIO", "PRIORIDAD"};
        // The column is spelled especilidad in the table while the parameter is especialidad; each
        // must match its own side.
        ejecutar(c,
                 QStringLiteral("insert into plantratamiento (folio, prioridad, especilidad, tratamiento) "
                                "values (:folio, :prioridad, :especialidad, :tratamiento)"),
                 {{QStringLiteral("FOLIO"), folio},
                  {QStringLiteral("PRIORIDAD"), r.prioridad},
                  {QStringLiteral("ESPECIALIDAD"), especialidad},
                  {QStringLiteral("TRATAMIENTO"), tratamiento}},
                 enteros, 2);
    });
}

// Deletes the row and closes its gap in one transaction: from 1, 2 and 3, deleting 2 leaves 1 and
// 3, and the 3 becomes 2. If the renumbering fails, the deleted row comes back too.
void borrar(kadmo::Connection* c, int folio, int prioridad)
{
    enTransaccion(c, [&] {
        const char* enteros[] = {"FOLIO", "PRIORIDAD"};
        int n = 0;
        ejecutar(c, QStringLiteral("delete from plantratamiento where folio = :folio and prioridad = :prioridad"),
                 {{QStringLiteral("FOLIO"), folio}, {QStringLiteral("PRIORIDAD"), prioridad}}, enteros, 2, &n);
        if (n != 1)
            throw DbError(kSinRenglon);
        renumerarEn(c, folio);
    });
}

// The renumbering as a transaction of its own, for callers that have none open.
void renumerar(kadmo::Connection* c, int folio)
{
    enTransaccion(c, [&] { renumerarEn(c, folio); });
}

// Swaps the row with its neighbour above (sentido below 0) or below (above 0) and returns the
// priority the row ends up with. At either end of the plan, or with sentido 0, nothing is written
// and the priority comes back unchanged.
int mover(kadmo::Connection* c, int folio, int prioridad, int sentido)
{
    int resultado = prioridad;
    enTransaccion(c, [&] {
        const QList<int> actuales = prioridades(c, folio);
        const int i = int(actuales.indexOf(prioridad));
        if (i < 0)
            throw DbError(kSinRenglon);
        // The neighbour is found by position in the sorted list, not by adding 1, so gaps do no
        // harm: with 1 and 4, moving 4 up swaps the two numbers.
        const int j = i + (sentido < 0 ? -1 : 1);
        if (sentido == 0 || j < 0 || j >= actuales.size())
            return;
        const int vecino = actuales[j];
        // The row waits at 0 while its neighbour takes its place.
        cambiarPrioridad(c, folio, prioridad, 0);
        cambiarPrioridad(c, folio, vecino, prioridad);
        cambiarPrioridad(c, folio, 0, vecino);
        resultado = vecino;
    });
    return resultado;
}

// Falls back to the text when the icon is null, so a missing picture does not leave a blank
// button. The hint doubles as the accessible name, and the parent owns the button.
QToolButton* boton(QWidget* padre, const QString& nombre, const QString& hint, const QIcon& icono,
                   const QString& sinIcono)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    if (icono.isNull())
        b->setText(sinIcono);
    else
        b->setIcon(icono);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QIcon imagen16(const QString& archivo)
{
    const QString ruta = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\") + archivo;
    return kadmo::iconos::icono(ruta, QPixmap(kadmo::Paths::resolve(ruta)));
}

} // namespace plan

// ---------------------------------------------------------------- the widget

using plan::boton;
using plan::imagen16;

// PreguntaGrabar comes first on saving; PreguntaContinuar follows when the answer is no and
// decides between going on with the edit and dropping it.
const QString PlanTratamiento::PreguntaGrabar = QStringLiteral("¿La Información es Correcta?");
const QString PlanTratamiento::PreguntaContinuar = QStringLiteral("¿Desea continuar con la edición del registro?");
const QString PlanTratamiento::PreguntaBorrar = QStringLiteral("¿Desea borrar esta Información?");

namespace {

const QString kFalloGrabar
    = QStringLiteral("No se pudo guardar el renglón del plan de tratamiento; no se guardó ningún cambio.");
const QString kFalloBorrar
    = QStringLiteral("No se pudo borrar el renglón del plan de tratamiento; el plan quedó como estaba.");
const QString kFalloMover
    = QStringLiteral("No se pudo cambiar la prioridad del renglón del plan de tratamiento; el plan quedó como estaba.");
const QString kFalloLeer = QStringLiteral("No se pudo leer de la base de datos el plan de tratamiento del folio.");

// Positions in the list given to setColumns() in crear(). enterEnCelda() and entrarEdicion()
// compare against them, so a reordered grid needs a reordered enum.
enum Columna { ColPrioridad = 0, ColEspecialidad = 1, ColTratamiento = 2 };

// Gives a null icon when the desktop theme has none by that name; boton() then shows its text.
QIcon delTema(const char* nombre) { return QIcon::fromTheme(QLatin1String(nombre)); }

} // namespace

// A dataset passed in wins over the clinic module's own. With neither, the widget is still built,
// but without a model, and the actions return at their check of m_dataset. crear() must come
// before restablecer(), which sets the state of the buttons made there.
PlanTratamiento::PlanTratamiento(QWidget* parent, kadmo::Dataset* dataset)
    : QWidget(parent), m_dataset(dataset ? dataset : (DMOdonto ? DMOdonto->PlanTratamiento1 : nullptr))
{
    setObjectName(QStringLiteral("PlanTratamiento"));
    crear();
    restablecer();
}

PlanTratamiento::~PlanTratamiento() = default;

void PlanTratamiento::crear()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);

    auto* nota = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Nota:"), this);
    QFont negrita = Label1->font();
    negrita.setBold(true);
    Label1->setFont(negrita);
    Label2 = new QLabel(QStringLiteral("Ell número de prioridad se asigna automaticamente, si desea cambiar las "
                                       "prioridades utilice botón derecho."),
                        this);
    Label2->setWordWrap(true);
    nota->addWidget(Label1);
    nota->addWidget(Label2, 1);
    raiz->addLayout(nota);

    DBGrid1 = new kadmo::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    if (m_dataset) {
        m_model = new kadmo::DatasetModel(m_dataset, this);
        auto prioridad = kadmo::DatasetModel::Column::of(QStringLiteral("PRIORIDAD"), QStringLiteral("Prioridad"), 70);
        // The three columns start read-only; entrarEdicion() opens them and restablecer() closes
        // them again, so typing needs an edit that was started on purpose.
        prioridad.readOnly = true;
        auto especialidad
            = kadmo::DatasetModel::Column::of(QStringLiteral("ESPECILIDAD"), QStringLiteral("Especialidad"), 240);
        especialidad.pickList = plan::especialidades();
        especialidad.freeText = true;
        especialidad.maxLength = plan::AnchoEspecialidad;
        especialidad.readOnly = true;
        auto tratamiento
            = kadmo::DatasetModel::Column::of(QStringLiteral("TRATAMIENTO"), QStringLiteral("Tratamiento"), 480);
        tratamiento.readOnly = true;
        tratamiento.maxLength = plan::AnchoTratamiento;
        m_model->setColumns({prioridad, especialidad, tratamiento});
        DBGrid1->setDatasetModel(m_model);
        // A value typed into a cell is something to save.
        connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
            // Reloading the data can signal a change as well; Ban1 and modified() let through just
            // a change made to the row being edited.
            if (Ban1 && m_model->currentRow() >= 0 && m_dataset->modified())
                SpeedButton3->setEnabled(true);
        });
    }
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setEnterHandler([this](const QModelIndex& i) { return enterEnCelda(i.column()); });
    // Two filters for two events: the context menu request arrives at the viewport, the Escape key
    // at the grid itself.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &PlanTratamiento::DBGrid1DBTableView1DblClick);
    connect(DBGrid1, &QAbstractItemView::clicked, this, &PlanTratamiento::DBGrid1DBTableView1CellClick);

    auto* pie = new QHBoxLayout;
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    NavPrimero = boton(DBNavigator1, QStringLiteral("NavPrimero"), QStringLiteral("Primer Registro"),
                       delTema("go-first"), QStringLiteral("|<"));
    NavAnterior = boton(DBNavigator1, QStringLiteral("NavAnterior"), QStringLiteral("Registro Anterior"),
                        delTema("go-previous"), QStringLiteral("<"));
    NavSiguiente = boton(DBNavigator1, QStringLiteral("NavSiguiente"), QStringLiteral("Siguiente Registro"),
                         delTema("go-next"), QStringLiteral(">"));
    NavUltimo = boton(DBNavigator1, QStringLiteral("NavUltimo"), QStringLiteral("Ultimo Registro"), delTema("go-last"),
                      QStringLiteral(">|"));
    for (QToolButton* b : {NavPrimero, NavAnterior, NavSiguiente, NavUltimo})
        nav->addWidget(b);
    connect(NavPrimero, &QToolButton::clicked, this, [this] { navegar(0); });
    connect(NavAnterior, &QToolButton::clicked, this, [this] { navegar(1); });
    connect(NavSiguiente, &QToolButton::clicked, this, [this] { navegar(2); });
    connect(NavUltimo, &QToolButton::clicked, this, [this] { navegar(3); });
    pie->addWidget(DBNavigator1);
    pie->addSpacing(16);

    SpeedButton1 = boton(this, QStringLiteral("SpeedButton1"), QStringLiteral("Agregar Registro"),
                         imagen16(QStringLiteral("insert.bmp")), QStringLiteral("+"));
    SpeedButton2 = boton(this, QStringLiteral("SpeedButton2"), QStringLiteral("Borrar Registro"),
                         imagen16(QStringLiteral("delete.bmp")), QStringLiteral("-"));
    SpeedButton3 = boton(this, QStringLiteral("SpeedButton3"), QStringLiteral("Grabar Información"),
                         imagen16(QStringLiteral("36.bmp")), QStringLiteral("Grabar"));
    SpeedButton4 = boton(this, QStringLiteral("SpeedButton4"), QStringLiteral("Cancelar Registro"),
                         imagen16(QStringLiteral("undo.bmp")), QStringLiteral("Cancelar"));
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        pie->addWidget(b);
    pie->addStretch();
    raiz->addLayout(pie);
    connect(SpeedButton1, &QToolButton::clicked, this, &PlanTratamiento::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &PlanTratamiento::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &PlanTratamiento::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &PlanTratamiento::SpeedButton4Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // An action without a key sequence gets no shortcut. The context limits a shortcut to the
    // widgets the action is added to and their children; setMenuContextual() adds it to the grid.
    auto accion = [this](const QString& texto, const QKeySequence& atajo, auto slot) {
        QAction* a = PopupMenu1->addAction(texto);
        if (!atajo.isEmpty()) {
            a->setShortcut(atajo);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Pop1 = accion(QStringLiteral("Subir Registro"), QKeySequence(Qt::CTRL | Qt::Key_U), &PlanTratamiento::Pop1Click);
    Pop2 = accion(QStringLiteral("Bajar Registro"), QKeySequence(Qt::CTRL | Qt::Key_D), &PlanTratamiento::Pop2Click);
    PopupMenu1->addSeparator();
    Pop3 = accion(QStringLiteral("Editar Registro"), QKeySequence(Qt::CTRL | Qt::Key_E),
                  &PlanTratamiento::DBGrid1DBTableView1DblClick);
    Pop4 = accion(QStringLiteral("Grabar Registro"), QKeySequence(Qt::CTRL | Qt::Key_G),
                  &PlanTratamiento::SpeedButton3Click);
    PopupMenu1->addSeparator();
    Pop5 = accion(QStringLiteral("Primer Registro"), QKeySequence(), &PlanTratamiento::Pop5Click);
    Pop6 = accion(QStringLiteral("Registro Anterior"), QKeySequence(), &PlanTratamiento::Pop6Click);
    Pop7 = accion(QStringLiteral("Registro Siguiente "), QKeySequence(), &PlanTratamiento::Pop7Click);
    Pop8 = accion(QStringLiteral("Ultimo Registro"), QKeySequence(), &PlanTratamiento::Pop8Click);
    // Last step, since it walks the finished menu and sets the state of its actions.
    setMenuContextual(false);
}

// Turns the right-button menu and its shortcuts on or off together. eventFilter() reads m_conMenu
// before it shows the menu, and RefrescarMenu() disables every action while it is false.
void PlanTratamiento::setMenuContextual(bool on)
{
    m_conMenu = on;
    // The shortcuts work only where the menu exists.
    for (QAction* a : PopupMenu1->actions())
        if (on)
            DBGrid1->addAction(a);
        else
            DBGrid1->removeAction(a);
    RefrescarMenu();
}

// A missing or closed dataset counts as 0 rows, which lets the callers skip that check.
int PlanTratamiento::registros() const { return m_dataset && m_dataset->active() ? m_dataset->recordCount() : 0; }

// Loads the plan of a folio and returns whether it could be read; on failure the user has already
// seen the message.
bool PlanTratamiento::abrir(int folio, bool bloqueado)
{
    // Both must be set before reabrir() and restablecer(): the first queries with m_folio, the
    // second reads m_bloqueado.
    m_folio = folio;
    m_bloqueado = bloqueado;
    if (DMLocal && DMLocal->BorraTratamiento) {
        try {
            DMLocal->BorraTratamiento->execSql();
        } catch (const std::exception& e) {
            // The work table is never read: a plan can be shown without it emptied.
            qWarning().noquote() << "Vaciar la tabla local del plan de tratamiento:" << e.what();
        }
    }
    const bool ok = reabrir();
    // After the reopening, because the add and delete buttons depend on whether the dataset is
    // active and has rows.
    restablecer();
    RefrescarMenu();
    return ok;
}

// Leaves the widget with no plan: a pending row is dropped, not saved, and the closed dataset
// keeps the add and delete buttons disabled.
void PlanTratamiento::limpiar()
{
    if (m_dataset && m_dataset->active()) {
        if (m_dataset->state() != kadmo::DatasetState::Browse)
            m_dataset->cancel();
        m_dataset->close();
    }
    m_folio = 0;
    m_bloqueado = false;
    m_nuevo = false;
    restablecer();
    RefrescarMenu();
}

// Reads the plan again and drops a row still being typed. A priority above 0 puts the cursor on
// that row; otherwise it stays where the reopening leaves it. DbError is handled here, so callers
// look at the result instead of catching it.
bool PlanTratamiento::reabrir(int prioridad)
{
    if (!m_dataset)
        return false;
    try {
        if (m_dataset->active() && m_dataset->state() != kadmo::DatasetState::Browse)
            m_dataset->cancel();
        m_dataset->reopen({{QStringLiteral("FOLIO"), m_folio}});
        if (prioridad > 0)
            m_dataset->locate(QStringLiteral("PRIORIDAD"), prioridad);
    } catch (const DbError& e) {
        // Closed after a failure, so that registros() gives 0 and no half-read rows stay on show.
        // planCambiado goes out on this path too, since the rows shown have changed.
        m_dataset->close();
        fallo(kFalloLeer, e.message());
        emit planCambiado();
        return false;
    }
    emit planCambiado();
    return true;
}

// Puts flags, columns and buttons back to the state without an edit. It does not touch the
// dataset: cancel a pending row before calling it, or the row stays pending while Ban1 says
// otherwise.
void PlanTratamiento::restablecer()
{
    Ban1 = false;
    m_nuevo = false;
    if (DBGrid1) {
        DBGrid1->setRowLocked(false);
        DBGrid1->setCellSelection(false);
        if (m_model) {
            m_model->setColumnReadOnly(QStringLiteral("PRIORIDAD"), true);
            m_model->setColumnReadOnly(QStringLiteral("ESPECILIDAD"), true);
            m_model->setColumnReadOnly(QStringLiteral("TRATAMIENTO"), true);
        }
    }
    SpeedButton1->setEnabled(!m_bloqueado && m_dataset && m_dataset->active());
    SpeedButton2->setEnabled(!m_bloqueado && registros() > 0);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    DBNavigator1->setEnabled(true);
}

// Called with whether the plan's page is the one on show. During an edit neither branch applies,
// so the buttons keep the state entrarEdicion() gave them.
void PlanTratamiento::PageControl1Change(bool activa)
{
    if (activa && !m_bloqueado && !Ban1 && m_dataset && m_dataset->active()) {
        SpeedButton1->setEnabled(true);
        SpeedButton2->setEnabled(registros() > 0);
        DBGrid1->setFocus();
    } else if (!Ban1) {
        SpeedButton1->setEnabled(false);
        SpeedButton2->setEnabled(false);
    }
}

namespace {

// The row's three values as trimmed texts, to be compared with a later reading; blanks added at
// either end therefore do not count as a change.
QVariantList valoresDeLaFila(kadmo::Dataset* ds)
{
    QVariantList v;
    for (const char* campo : {"PRIORIDAD", "ESPECILIDAD", "TRATAMIENTO"})
        if (kadmo::Field* f = ds->findField(QLatin1String(campo)))
            v << QVariant(f->asString().trimmed());
    return v;
}

} // namespace

// Tells whether leaving now would lose something typed. An edit just started has nothing pending:
// m_alEntrar was taken after a new row received its priority, so that number alone does not count.
bool PlanTratamiento::capturaPendiente() const
{
    if (!Ban1 || !m_dataset || !m_dataset->active())
        return false;
    if (valoresDeLaFila(m_dataset) != m_alEntrar)
        return true;
    if (!DBGrid1->editing())
        return false;
    // The open cell's text is not in the row yet.
    const QString enFila = DBGrid1->currentIndex().data(Qt::EditRole).toString().trimmed();
    // Combo boxes are looked at before line edits, because an editable combo holds a line edit of
    // its own that the second search would find too. Invisible editors are passed over.
    for (auto* caja : DBGrid1->viewport()->findChildren<QComboBox*>())
        if (caja->isVisible())
            return caja->currentText().trimmed() != enFila;
    for (auto* linea : DBGrid1->viewport()->findChildren<QLineEdit*>())
        if (linea->isVisible())
            return linea->text().trimmed() != enFila;
    return false;
}

// Switches the widget to editing. The dataset must already be in edit or insert state and m_nuevo
// must be set, since the snapshot and the priority column depend on them.
void PlanTratamiento::entrarEdicion()
{
    m_alEntrar = valoresDeLaFila(m_dataset);
    Ban1 = true;
    SpeedButton4->setEnabled(true);
    DBGrid1->setCellSelection(true);
    // The priority can be typed for a new row only. For an existing one it is the key by which
    // plan::grabar() finds the row, and moving is left to the menu.
    m_model->setColumnReadOnly(QStringLiteral("PRIORIDAD"), !m_nuevo);
    m_model->setColumnReadOnly(QStringLiteral("ESPECILIDAD"), false);
    m_model->setColumnReadOnly(QStringLiteral("TRATAMIENTO"), false);
    DBGrid1->focusColumn(ColEspecialidad);
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    // Moving off the row would write it without the questions.
    DBNavigator1->setEnabled(false);
    DBGrid1->setRowLocked(true);
    RefrescarMenu();
    emit edicionCambiada(true);
}

// Common end of saving, cancelling and deleting. An open cell's text is discarded here, so whoever
// wants to keep it must have handed it to the row before.
void PlanTratamiento::salirEdicion()
{
    DBGrid1->closeCellEditor(false);
    // Kept before restablecer() clears Ban1: listeners hear that the edit ended only if there was
    // one, not after a plain delete.
    const bool estaba = Ban1;
    restablecer();
    if (SpeedButton1->isEnabled() && SpeedButton1->isVisible())
        SpeedButton1->setFocus();
    RefrescarMenu();
    if (estaba)
        emit edicionCambiada(false);
}

void PlanTratamiento::SpeedButton1Click()
{
    if (m_bloqueado || Ban1 || !m_dataset || !m_dataset->active())
        return;
    try {
        // Counted before append(), so the new row is not part of the count: 3 rows give it
        // priority 4.
        const int filas = m_dataset->recordCount();
        m_nuevo = true;
        m_dataset->append();
        m_dataset->fieldByName(QStringLiteral("FOLIO")).setAsInteger(m_folio);
        m_dataset->fieldByName(QStringLiteral("PRIORIDAD")).setAsInteger(plan::prioridadNueva(filas));
    } catch (const DbError& e) {
        m_nuevo = false;
        // A failure after append() leaves the dataset inserting; cancelling takes the half-filled
        // row away again.
        if (m_dataset->state() == kadmo::DatasetState::Insert)
            m_dataset->cancel();
        fallo(kFalloGrabar, e.message());
        return;
    }
    // The fields were set in code, so the model has to be told to show them.
    m_model->currentRowValuesChanged();
    entrarEdicion();
}

// Starts editing the current row, from a double click or the menu. edit() changes just the
// dataset's state; the database is written when the user saves.
void PlanTratamiento::DBGrid1DBTableView1DblClick()
{
    if (m_bloqueado || Ban1 || !m_dataset || !m_dataset->active() || m_dataset->isEmpty())
        return;
    try {
        m_dataset->edit();
    } catch (const DbError& e) {
        fallo(kFalloGrabar, e.message());
        return;
    }
    m_nuevo = false;
    entrarEdicion();
}

// Enter on the treatment finishes the row by starting the save; Enter on the speciality enables
// saving and moves on. Returns false after the save, when the edit may be over and the cell
// closed.
bool PlanTratamiento::enterEnCelda(int columna)
{
    if (!Ban1)
        return true;
    if (columna == ColTratamiento) {
        kadmo::Field* t = m_dataset->findField(QStringLiteral("TRATAMIENTO"));
        // Filled in before the questions, so the user confirms the text that will be stored.
        if (t && t->asString().trimmed().isEmpty())
            t->setAsString(plan::tratamientoAGuardar(QString()));
        m_model->currentRowValuesChanged();
        SpeedButton3Click();
        return false;
    }
    if (columna == ColEspecialidad) {
        SpeedButton3->setEnabled(true);
        Pop4->setEnabled(true);
        // The speciality's box is gone once the event that closed it ends: the treatment is
        // typed into the grid.
        QTimer::singleShot(0, DBGrid1, [this] {
            if (Ban1)
                DBGrid1->setFocus();
        });
    }
    return true;
}

// Saves the row after asking. Yes writes it; no followed by yes returns to the edit with
// everything as typed; no twice cancels the row.
void PlanTratamiento::SpeedButton3Click()
{
    if (!Ban1 || !m_dataset || !m_dataset->active())
        return;
    // A cell still open hands its value to the row first.
    DBGrid1->closeCellEditor(true);
    if (!Messages::question(PreguntaGrabar)) {
        if (!Messages::question(PreguntaContinuar))
            SpeedButton4Click();
        return;
    }
    // Off during the write, and on again if it fails.
    SpeedButton3->setEnabled(false);
    plan::Registro r;
    std::optional<int> anterior;
    try {
        kadmo::Field& prioridad = m_dataset->fieldByName(QStringLiteral("PRIORIDAD"));
        if (prioridad.isNull())
            throw DbError(QStringLiteral("Escriba la prioridad del renglón, vuelva a intentar."));
        r.prioridad = prioridad.asInteger();
        r.especialidad = m_dataset->fieldByName(QStringLiteral("ESPECILIDAD")).asString();
        r.tratamiento = m_dataset->fieldByName(QStringLiteral("TRATAMIENTO")).asString();
        // This choice makes plan::grabar() update or insert; for a new row anterior stays empty
        // and the typed priority is the place wanted.
        if (!m_nuevo)
            anterior = r.prioridad;
        plan::grabar(m_dataset->connection(), m_folio, anterior, r);
    } catch (const DbError& e) {
        // The row stays as typed, to correct it or cancel it.
        SpeedButton3->setEnabled(true);
        // A driver error gets the general text with its details. The rules' own errors, such as a
        // priority out of range, already say what to correct and are shown as they are.
        if (e.isFromDriver())
            fallo(kFalloGrabar, e.message());
        else
            Messages::warning(e.message());
        return;
    }
    PR = r.prioridad;
    // The row is already in the table through plan::grabar(), so the dataset's pending copy is
    // thrown away before reading again; posting it as well would write the row twice.
    m_dataset->cancel();
    reabrir(PR);
    // Sent while Ban1 is still true; edicionCambiada(false) follows from salirEdicion().
    emit registroGrabado();
    salirEdicion();
}

// Drops the edit: first the open cell's text, then the dataset's pending row, then the editing
// state. Also reached by Escape and by answering no on saving or deleting.
void PlanTratamiento::SpeedButton4Click()
{
    DBGrid1->closeCellEditor(false);
    if (m_dataset && m_dataset->active() && m_dataset->state() != kadmo::DatasetState::Browse)
        m_dataset->cancel();
    salirEdicion();
}

void PlanTratamiento::SpeedButton2Click()
{
    if (m_bloqueado || !m_dataset || !m_dataset->active() || m_dataset->isEmpty())
        return;
    if (!Messages::question(PreguntaBorrar)) {
        SpeedButton4Click();
        return;
    }
    // A pending row is dropped before the reading below, so the priority and the count are those
    // of stored rows.
    if (m_dataset->state() != kadmo::DatasetState::Browse)
        m_dataset->cancel();
    const int prioridad = m_dataset->fieldByName(QStringLiteral("PRIORIDAD")).asInteger();
    const int filas = m_dataset->recordCount();
    // Painting stops while the plan is deleted from and read again, and must be turned back on in
    // both outcomes, before any message, so the grid behind it is current. Of 3 rows, deleting the
    // third selects min(3, 2) = 2, and deleting the first selects 1. Deleting the only row gives
    // 0, which makes reabrir() search for none.
    setUpdatesEnabled(false);
    try {
        plan::borrar(m_dataset->connection(), m_folio, prioridad);
        // The row that took its place, or the new last one.
        reabrir(std::min(prioridad, filas - 1));
    } catch (const DbError& e) {
        reabrir(prioridad);
        setUpdatesEnabled(true);
        fallo(kFalloBorrar, e.message());
        salirEdicion();
        return;
    }
    setUpdatesEnabled(true);
    salirEdicion();
}

// Moves the current row one place up (-1) or down (+1). Not allowed during an edit, since the
// reopening would drop what was typed.
void PlanTratamiento::moverCon(int sentido)
{
    if (m_bloqueado || Ban1 || !m_dataset || !m_dataset->active() || m_dataset->isEmpty())
        return;
    const int fila = m_dataset->recNo();
    // recNo() counts from 1, so the first row cannot go up nor the last one down; the click is
    // then ignored without touching the database.
    if ((sentido < 0 && fila <= 1) || (sentido > 0 && fila >= m_dataset->recordCount()))
        return;
    const int prioridad = m_dataset->fieldByName(QStringLiteral("PRIORIDAD")).asInteger();
    setUpdatesEnabled(false);
    try {
        // PR receives the row's new priority, so the cursor follows the row to its new place. On
        // failure the old priority is used instead.
        PR = plan::mover(m_dataset->connection(), m_folio, prioridad, sentido);
        reabrir(PR);
    } catch (const DbError& e) {
        reabrir(prioridad);
        setUpdatesEnabled(true);
        fallo(kFalloMover, e.message());
        RefrescarMenu();
        return;
    }
    setUpdatesEnabled(true);
    RefrescarMenu();
}

void PlanTratamiento::Pop1Click() { moverCon(-1); }
void PlanTratamiento::Pop2Click() { moverCon(+1); }
void PlanTratamiento::Pop5Click() { navegar(0); }
void PlanTratamiento::Pop6Click() { navegar(1); }
void PlanTratamiento::Pop7Click() { navegar(2); }
void PlanTratamiento::Pop8Click() { navegar(3); }

// 0 goes to the first row, 1 to the previous, 2 to the next and any other value to the last; the
// navigator buttons and the menu share these numbers.
void PlanTratamiento::navegar(int como)
{
    if (Ban1 || !m_dataset || !m_dataset->active())
        return;
    try {
        switch (como) {
        case 0:
            m_dataset->first();
            break;
        case 1:
            m_dataset->prior();
            break;
        case 2:
            m_dataset->next();
            break;
        default:
            m_dataset->last();
            break;
        }
    } catch (const DbError& e) {
        fallo(kFalloGrabar, e.message());
    }
    RefrescarMenu();
}

void PlanTratamiento::DBGrid1DBTableView1CellClick() { RefrescarMenu(); }

// Works out which menu actions apply now. It needs calling after each change of row, lock or
// editing state, as nothing here follows the dataset by itself.
void PlanTratamiento::RefrescarMenu()
{
    if (!Pop1)
        return;
    const int filas = registros();
    const int fila = m_dataset && m_dataset->active() ? m_dataset->recNo() : 0;
    // The layers go from weak to strong: position first, then the lock, then the edit, and last
    // whether there is a menu at all. A locked plan still allows navigation; an edit allows saving
    // alone, in step with SpeedButton3.
    plan::EstadosMenu e = plan::estadosMenu(filas, fila);
    // A locked plan keeps its order and its rows as they are.
    if (m_bloqueado)
        e.subir = e.bajar = e.editar = e.grabar = false;
    if (Ban1) {
        e.subir = e.bajar = e.editar = false;
        e.primero = e.anterior = e.siguiente = e.ultimo = false;
        e.grabar = SpeedButton3->isEnabled();
    }
    const bool on = m_conMenu;
    Pop1->setEnabled(on && e.subir);
    Pop2->setEnabled(on && e.bajar);
    Pop3->setEnabled(on && e.editar);
    Pop4->setEnabled(on && e.grabar);
    Pop5->setEnabled(on && e.primero);
    Pop6->setEnabled(on && e.anterior);
    Pop7->setEnabled(on && e.siguiente);
    Pop8->setEnabled(on && e.ultimo);
}

// Logs the failure as well as showing it, so the technical details remain after the message is
// closed.
void PlanTratamiento::fallo(const QString& texto, const QString& detalles)
{
    qWarning().noquote() << texto << detalles;
    Messages::failure(texto, detalles);
}

// The menu's states are refreshed just before it opens, because the row may have changed since.
// Escape is taken only during an edit; otherwise it goes on as usual. Returning true keeps the
// event from the grid.
bool PlanTratamiento::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1->viewport()) {
        if (event->type() == QEvent::ContextMenu && m_conMenu) {
            RefrescarMenu();
            PopupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    } else if (watched == DBGrid1 && event->type() == QEvent::KeyPress && Ban1
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        SpeedButton4Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
