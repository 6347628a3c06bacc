#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <optional>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QToolButton;

namespace kadmo {
class Connection;
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

// The treatment plan of an admission folio: its rules and its writes, apart from any window,
// so that the questionnaire and the clinical history share them and tests drive them.
namespace plan {

// The specialities the "Especialidad" cell offers; any other text may be typed.
const QStringList& especialidades();
// What "Especialidad" takes at most (the column's width).
constexpr int AnchoEspecialidad = 70;
constexpr int AnchoTratamiento = 200;

// A treatment left empty is stored as "Otras".
QString tratamientoAGuardar(const QString& tratamiento);
// The priority a new row of a plan of `filas` rows gets: the next one.
int prioridadNueva(int filas);
// An authorised admission of a government institution keeps its plan as it is.
bool bloqueado(bool gubernamental, const QString& status);

// The states of the grid's context menu ("Subir", "Bajar", "Editar", "Grabar", "Primer",
// "Anterior", "Siguiente", "Ultimo") on row `fila` (1-based) of a plan of `filas` rows.
struct EstadosMenu {
    bool subir = false, bajar = false, editar = false, grabar = false;
    bool primero = false, anterior = false, siguiente = false, ultimo = false;
    bool operator==(const EstadosMenu&) const = default;
};
EstadosMenu estadosMenu(int filas, int fila);

// A row as the user typed it.
struct Registro {
    int prioridad = 0;
    QString especialidad;
    QString tratamiento; // stored through tratamientoAGuardar
};

// The writes of the plan. Each runs in one transaction on the connection: a failure rolls
// it all back (nothing of it stays, no row is left at the parking priority 0) and throws
// kadmo::DbError with the engine's words; the caller tells the user.
//
// A new row (anterior empty) at a priority already taken goes in before that row: the rows
// from it on move down one place. A priority outside 1 .. filas + 1 is refused with
// kadmo::DbError (no driver words) and nothing is written. An edited row keeps its priority.
void grabar(kadmo::Connection* c, int folio, std::optional<int> anterior, const Registro& r);
// Deletes the row and closes the gap: the plan stays numbered 1 to n.
void borrar(kadmo::Connection* c, int folio, int prioridad);
// Numbers the rows 1 to n in their order.
void renumerar(kadmo::Connection* c, int folio);
// Moves a row one place up (-1) or down (+1), swapping it with its neighbour through the
// parking priority 0. Returns the row's new priority; nothing happens (and the same priority
// comes back) at the top going up or at the bottom going down.
int mover(kadmo::Connection* c, int folio, int prioridad, int sentido);

// A picture button of a grid's row commands: `hint` as its tooltip, `sinIcono` as its text
// where no picture exists.
QToolButton* boton(QWidget* padre, const QString& nombre, const QString& hint, const QIcon& icono,
                   const QString& sinIcono);
// A picture of the installation's 16-pixel folder ("insert.bmp").
QIcon imagen16(const QString& archivo);

} // namespace plan

// "P. de Tratamiento": the grid of a folio's treatment plan with its navigator and its four
// buttons, the same in the admission questionnaire and the clinical history (which turns the
// context menu on). It edits DMOdonto->PlanTratamiento1 unless told another dataset; every row
// change is written to the clinic database at once.
//
// The window that holds it tells it the folio (abrir), whether the admission is locked, and
// when its tab is entered or left; it hears back through the signals.
class PlanTratamiento : public QWidget {
    Q_OBJECT
public:
    explicit PlanTratamiento(QWidget* parent = nullptr, kadmo::Dataset* dataset = nullptr);
    ~PlanTratamiento() override;

    kadmo::Dataset* dataset() const { return m_dataset; }

    // Opening the plan during a folio load: the workstation's work table is emptied, then the
    // plan of the folio is read. A locked plan (an authorised admission of a government
    // institution) takes no row added, edited, moved or deleted. A read that fails is told
    // (Messages::failure) and leaves the plan closed; false then.
    bool abrir(int folio, bool bloqueado = false);
    // Back to no folio: browsing, the plan closed.
    void limpiar();
    // Browsing: "Agregar" enabled (unless locked), "Grabar"/"Cancelar" disabled, the
    // navigator enabled, "Borrar" only with rows.
    void restablecer();

    int folio() const { return m_folio; }
    bool bloqueado() const { return m_bloqueado; }
    int registros() const;

    // The plan tab became active (true) or another one did (false).
    void PageControl1Change(bool activa);

    // The context menu of the clinical history ("Subir Registro", ...); off in the questionnaire.
    void setMenuContextual(bool on);
    bool menuContextual() const { return m_conMenu; }
    // Refreshes the context menu's states after a load, a cell click and each command.
    void RefrescarMenu();

    // A row is being edited and something was typed into it (its cells, or the cell open)
    // since its edit began: what a close of the window would lose.
    bool capturaPendiente() const;

    // A row is being edited; the priority remembered across a save or a move.
    bool Ban1 = false;
    int PR = 0;

    // ---- Controls
    QLabel* Label1 = nullptr; // "Nota:"
    QLabel* Label2 = nullptr; // how the priorities are given
    kadmo::DBGrid* DBGrid1 = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QToolButton* NavPrimero = nullptr;
    QToolButton* NavAnterior = nullptr;
    QToolButton* NavSiguiente = nullptr;
    QToolButton* NavUltimo = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Agregar Registro"
    QToolButton* SpeedButton2 = nullptr; // "Borrar Registro"
    QToolButton* SpeedButton3 = nullptr; // "Grabar Información"
    QToolButton* SpeedButton4 = nullptr; // "Cancelar Registro"
    QMenu* PopupMenu1 = nullptr;
    QAction* Pop1 = nullptr; // "Subir Registro" (Ctrl+U)
    QAction* Pop2 = nullptr; // "Bajar Registro" (Ctrl+D)
    QAction* Pop3 = nullptr; // "Editar Registro" (Ctrl+E)
    QAction* Pop4 = nullptr; // "Grabar Registro" (Ctrl+G)
    QAction* Pop5 = nullptr; // "Primer Registro"
    QAction* Pop6 = nullptr; // "Registro Anterior"
    QAction* Pop7 = nullptr; // "Registro Siguiente "
    QAction* Pop8 = nullptr; // "Ultimo Registro"

    static const QString PreguntaGrabar;    // "¿La Información es Correcta?"
    static const QString PreguntaContinuar; // "¿Desea continuar con la edición del registro?"
    static const QString PreguntaBorrar;    // "¿Desea borrar esta Información?"

public slots:
    void SpeedButton1Click();           // add
    void SpeedButton2Click();           // delete
    void SpeedButton3Click();           // save
    void SpeedButton4Click();           // cancel
    void DBGrid1DBTableView1DblClick(); // edit the current row
    void DBGrid1DBTableView1CellClick();
    void Pop1Click(); // up
    void Pop2Click(); // down
    void Pop5Click(); // first
    void Pop6Click(); // prior
    void Pop7Click(); // next
    void Pop8Click(); // last

signals:
    // A row was saved: the questionnaire enables "Registrar".
    void registroGrabado();
    // Row-edit mode started (true) or ended (false).
    void edicionCambiada(bool editando);
    // The plan's rows changed (saved, deleted, moved, reopened).
    void planCambiado();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crear();
    bool reabrir(int prioridad = 0);
    void entrarEdicion();
    void salirEdicion();
    bool enterEnCelda(int columna);
    void moverCon(int sentido);
    void navegar(int como);
    void fallo(const QString& texto, const QString& detalles);

    kadmo::Dataset* m_dataset = nullptr;
    kadmo::DatasetModel* m_model = nullptr;
    int m_folio = 0;
    bool m_bloqueado = false;
    bool m_conMenu = false;
    bool m_nuevo = false;
    // The row's values as its edit began.
    QVariantList m_alEntrar;
};
