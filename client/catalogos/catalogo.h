#pragma once
#include "platform/report/reportheader.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kadmo {
class Dataset;
class Report;
} // namespace kadmo

namespace catalogos {

// ---------------------------------------------------------------- look-up checks

enum class Coincidencia {
    Exacta, // "="
    Prefijo // every stored value that begins with the typed one counts
};

// One condition of a check against a table: the column, the value typed and how they
// match. A prefix value is cut to `corte` characters first (0: whole); an integer value
// matched by prefix is compared as its decimal text, so 1 finds 1, 10 to 19, 100 ...
struct Condicion {
    QString columna;
    QVariant valor;
    Coincidencia coincidencia = Coincidencia::Exacta;
    int corte = 0;
    bool entero = false; // the column holds integers
};

// Whether any row of `tabla` meets every condition, asked on the scratch query with each
// value as a parameter, in the engine's own words (STARTING WITH on Firebird, LIKE on the
// others). The whole table is searched and the row being edited is not left out.
bool ocupado(kadmo::Dataset& qry000, const QString& tabla, const QList<Condicion>& condiciones);

// The chart-of-accounts path of a row: the ids in decimal joined by ".", in the order
// given (genero, grupo, rubro, cuenta, subcuenta[, sub-subcuenta]); 4, 1, 2, 3, 10 give
// "4.1.2.3.10". An empty id leaves its place empty.
QString nomenclatura(const QVariantList& ids);

// The campus code, name and working year of the login, and the live settings the catalogs
// read, in one place so that the windows and their tests see the same.
QString campusDeLaSesion();       // Login.Cd
QString ciudadDeLaSesion();       // the campus name
bool contabilidadGubernamental(); // [Contabilidad] gubernamental
bool sectorEmpresarial();         // [Cliente] sector on its first item

// The standard header and footer of a catalog's report, with its title given as a
// function read at print time (a title with the campus name follows the login).
kadmo::StandardHeader encabezadoDeCatalogo(kadmo::Report& report, std::function<QString()> titulo);
// One line of column titles and one detail line of fields, at the given x and widths. A
// title longer than its column goes on to a second line, the line of titles growing.
struct ColumnaDeReporte {
    QString titulo;
    QString campo;
    double x = 0;
    double ancho = 0;
    bool gubernamental = false;    // printed only under government accounting
    bool sinGubernamental = false; // printed only without it
    // A long text goes on in further lines inside its column, the row growing with it;
    // without it the text is cut at the column's edge.
    bool ajustar = false;
    Qt::Alignment alineacion = Qt::AlignLeft; // amounts to the right
    // The width under government accounting, when its columns take room from this one.
    double anchoGubernamental = 0;
};
void columnasDeReporte(kadmo::Report& report, const QList<ColumnaDeReporte>& columnas);
// A column of text that the reader must read whole (a description, a name): it wraps.
ColumnaDeReporte columnaDeTexto(const QString& titulo, const QString& campo, double x, double ancho);
// A column of amounts, right-aligned so that the figures line up.
ColumnaDeReporte columnaDeImporte(const QString& titulo, const QString& campo, double x, double ancho);
// The columns of an account path (Genero, Grupo, Rubro, Cuenta, Subcta over `campos`) from
// `x`, `ancho` each, then its "Nomenclatura", all printed only under government accounting.
QList<ColumnaDeReporte> columnasDeCuenta(const QStringList& campos, double x, double ancho, double anchoNomenclatura);
// A group heading's line: the caption `rotulo` in bold ("Etiqueta" + `nombre`) and the
// field `campo` ("Descr" + `nombre`), which goes on in further lines inside its place.
kadmo::ReportLabel* lineaDeEncabezado(kadmo::ReportBand* band, const QString& nombre, const QString& rotulo,
                                      const QRectF& lugarRotulo, const QString& campo, const QRectF& lugarCampo);
// The rows of a dataset as a report reads them, without moving its cursor.
QList<QVariantMap> filasDe(kadmo::Dataset* dataset, const QStringList& campos);

// The pickers of the windows chosen by care centre then sales area: an empty choice first,
// then each item's name with its key as data. False when the database could not be read
// (the user has been told).
bool llenarCentros(QComboBox* picker);                      // the login campus's centres
bool llenarAreas(QComboBox* picker, const QString& centro); // the areas the centre offers

// ---------------------------------------------------------------- the variants

// What a catalog window asks and what its answers do. The two families of the system
// differ only here; a window takes one of them and may adjust it.
struct Politica {
    enum class AlNoGrabar {
        Cancelar,  // "No" runs the window's cancel
        Nada,      // the row stays in edit with what was typed
        Descartar, // what was typed goes; the window stays in edit mode
    };

    QString preguntaGrabar;
    QString preguntaBorrar;
    // The delete question comes as an information box with Yes and No.
    bool borrarComoInformacion = false;
    AlNoGrabar alNoGrabar = AlNoGrabar::Cancelar;
    // "No" to the delete question runs cancel; otherwise the list is only read again.
    bool alNoBorrarCancela = true;
    // A completed delete reads the list again (some windows only go back to browsing).
    bool recargarTrasBorrar = true;
    // In edit mode Tab does nothing and Up or Down abandon the edit.
    bool tabIgnorado = true;
    bool flechasCancelan = true;
    // Browse mode switches the main window's preview button and item by the row count.
    bool vistaPreviaPorFilas = true;
    // What the user reads when the database refuses the row: the row stays in edit mode.
    QString noSeGrabo;

    static Politica A();
    static Politica B();
};

// ---------------------------------------------------------------- grid

// A column of a catalog grid and how its cell is edited.
struct Columna {
    enum class Editor {
        Texto,
        Lista,      // one of fixed texts; the row keeps its first `guarda` characters
        ListaLibre, // one of the texts or any other; the row keeps its first `guarda` characters
        Casilla,    // "S" ticked, "N" clear, "B" grey
        Busqueda    // one of the values of another table, shown with its description
    };
    enum class Letras { Igual, Mayusculas, Minusculas };

    QString campo;
    QString titulo;
    int ancho = 0;
    Editor editor = Editor::Texto;
    QStringList elementos;
    int guarda = 0;
    // The choices of a look-up (value, description), read when its editor opens.
    std::function<QList<QPair<QVariant, QString>>()> opciones;
    // A look-up that writes into a text column gives its value this many digits ("00012").
    int ceros = 0;
    Letras letras = Letras::Igual;
    bool centrado = false;
    bool soloAlInsertar = false; // a key: typed only on a new row
    bool soloLectura = false;
    bool gubernamental = false;  // shown only when government accounting is on at creation
    bool porDescripcion = false; // a look-up whose cell shows the description of its value

    static Columna texto(const QString& campo, const QString& titulo, int ancho = 0);
    static Columna lista(const QString& campo, const QString& titulo, int ancho, const QStringList& elementos,
                         int guarda, bool libre = false);
    static Columna casilla(const QString& campo, const QString& titulo, int ancho);
    static Columna busqueda(const QString& campo, const QString& titulo, int ancho,
                            std::function<QList<QPair<QVariant, QString>>()> opciones);
    Columna& mayusculas()
    {
        letras = Letras::Mayusculas;
        return *this;
    }
    Columna& minusculas()
    {
        letras = Letras::Minusculas;
        return *this;
    }
    Columna& centrada()
    {
        centrado = true;
        return *this;
    }
    Columna& clave()
    {
        soloAlInsertar = true;
        return *this;
    }
    Columna& gubernamentalSolo()
    {
        gubernamental = true;
        return *this;
    }
    Columna& conCeros(int n)
    {
        ceros = n;
        return *this;
    }
    Columna& mostrandoDescripcion()
    {
        porDescripcion = true;
        return *this;
    }
};

// The choices of a look-up from a dataset: its key column and its description.
QList<QPair<QVariant, QString>> opcionesDe(kadmo::Dataset* dataset, const QString& llave, const QString& descripcion);

// The rows of a catalog as its grid shows and writes them: letters, kept characters, the
// tri-state box, the look-up's value, keys typed only on a new row.
class ModeloCatalogo : public kadmo::DatasetModel {
    Q_OBJECT
public:
    using kadmo::DatasetModel::DatasetModel;
    void setColumnas(const QList<Columna>& columnas);
    const Columna* columna(int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QList<Columna> m_columnas;
    bool m_marcando = false; // a box's tick is being written
};

class EditoresCatalogo : public kadmo::DBGridDelegate {
    Q_OBJECT
public:
    using kadmo::DBGridDelegate::DBGridDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The grid of a catalog: while the window edits, the row being edited is the only one the
// mouse reaches, Tab moves nowhere and Up or Down abandon the edit (where the window says so).
class GridCatalogo : public kadmo::DBGrid {
    Q_OBJECT
public:
    using kadmo::DBGrid::DBGrid;
    bool editando = false;
    bool tabIgnorado = true;
    bool flechasCancelan = true;
    std::function<void()> alAbandonar;
    // Hands an open editor's value to the dataset and closes it.
    void tomarEdicion();
    // Closes an open editor without handing its value over.
    void soltarEdicion();
    bool editandoCelda() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

// ---------------------------------------------------------------- details page

// Edits of the current row's fields beside a grid (a page of details): they show the row the
// dataset is on, write what is typed while the window edits, and Enter moves from one to the
// next; Enter in the last one runs `alUltimo`.
class PaginaDetalles : public QWidget {
    Q_OBJECT
public:
    PaginaDetalles(kadmo::Dataset* dataset, QWidget* parent);
    QLineEdit* agregar(const QString& campo, const QString& etiqueta, Columna::Letras letras = Columna::Letras::Igual);
    // An edit bound to its field by itself (a masked phone ...): it takes its place in the
    // page and in the Enter order, and follows the page's edit mode.
    QLineEdit* agregar(const QString& campo, const QString& etiqueta, QLineEdit* propia);
    QLabel* etiqueta(const QString& campo) const;
    QLineEdit* edicion(const QString& campo) const;
    void setEditable(bool on);
    bool editable() const { return m_editable; }
    void leer();
    std::function<void(const QString& campo)> alUltimo;
    // Enter in a field: true moves on to the next one (the default).
    std::function<bool(const QString& campo)> alEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void escribir(const QString& campo, const QString& texto);

    QPointer<kadmo::Dataset> m_dataset;
    QList<QPair<QString, QLineEdit*>> m_edits;
    QList<QLineEdit*> m_propias;
    QHash<QString, QLabel*> m_etiquetas;
    QHash<QString, Columna::Letras> m_letras;
    QFormLayout* m_form = nullptr;
    bool m_editable = false;
    bool m_leyendo = false;
};

// Copies rows into `destino` in one transaction of its connection: `llenar` appends and posts
// them while the dataset keeps them back, then all are written or none. The main window's bar
// is ended either way; a database error is shown as `falla` (the driver's words in the
// details) and gives false.
bool copiarEnUnaTransaccion(kadmo::Dataset* destino, const QString& falla, const std::function<void()>& llenar);

// A fold-out panel of rows that belong to the catalog's current row (a counter, a bank's
// program): its own "&Insertar", "&Borrar", "&Grabar" and "&Cancelar" over a grid, hidden
// until its button shows it.
struct PanelDetalle {
    QGroupBox* panel = nullptr;
    QPushButton* insertar = nullptr;
    QPushButton* borrar = nullptr;
    QPushButton* grabar = nullptr;
    QPushButton* cancelar = nullptr;
    GridCatalogo* grid = nullptr;
};
PanelDetalle panelDetalle(QWidget* padre, const QString& titulo, const QString& nombre);
// Shows a hidden panel (after `alMostrar` has set its buttons) with the focus on `detalle`, or
// hides it and gives the focus back to `principal`.
void alternarPanel(QGroupBox* panel, QWidget* detalle, QWidget* principal, const std::function<void()>& alMostrar);

// The choices of a level of the chart of accounts (0 genero ... 4 subcuenta) under the
// row's own path above it.
QList<QPair<QVariant, QString>> opcionesDeCuenta(kadmo::Dataset* fila, int nivel);
// The id columns of a row's chart-of-accounts path, from the top: GENEROID ... SUBCTAID.
const QStringList& camposDeCuenta();
// The five id look-ups ("Genero" ... "Subcta") and "Nomenclatura", shown under government
// accounting, over the rows of `fila`.
QList<Columna> columnasDeCuenta(std::function<kadmo::Dataset*()> fila, int ancho);
// Writes the row's NOMENCLATURA from its id columns `campos` (from the top).
void escribirNomenclatura(kadmo::Dataset& fila, const QStringList& campos);
// Reopens the five chart-of-accounts look-ups; a failure is shown to the user.
void catalogoContable();
// The main window's progress bar for a loop of `pasos` steps, one Barra per step.
void iniciarProgreso(int pasos);

// ---------------------------------------------------------------- the window

// A catalog work window: the button bar "&Insertar", "&Borrar", "&Grabar", "&Cancelar"
// with a navigator, one grid over a dataset of a data module in browse or edit mode, the
// checks run by Enter cell by cell, every saved or deleted row written at once, the list
// read again after each change and put back on the row, and one report.
//
// A catalog says what is its own: its dataset, columns, defaults, checks and report; the
// questions and what their answers do come from its Politica.
class TCatalogo : public QWidget, public kadmo::ReportProvider {
    Q_OBJECT
public:
    // What Enter does after a column's check.
    enum class Paso {
        Siguiente, // the next cell
        Quedarse,  // stays (a failed check, or the focus went elsewhere)
        Grabar     // saves
    };

    // `global` is the window's global (FRM100 ...), set now and cleared when it closes.
    TCatalogo(const QString& nombre, const QString& titulo, QWidget** global, Politica politica,
              QWidget* parent = nullptr);
    ~TCatalogo() override;

    // ---- State
    bool Ban = false; // edit mode
    QVariant Llave;   // the key remembered to put the reloaded list back on its row
    const Politica& politica() const { return m_politica; }

    // ---- Controls
    QLabel* Header = nullptr;
    QLabel* SubHeader = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Insertar"
    QPushButton* BitBtn2 = nullptr; // "&Borrar"
    QPushButton* BitBtn3 = nullptr; // "&Grabar"
    QPushButton* BitBtn4 = nullptr; // "&Cancelar"
    QWidget* DBNavigator1 = nullptr;
    QList<QToolButton*> NavButtons; // first, prior, next, last
    GridCatalogo* DBGrid1 = nullptr;
    ModeloCatalogo* Modelo = nullptr;

    // ---- Routines of every catalog
    void Images();
    void Editar();
    void NoEditar();
    // Reads the window's datasets again for the login's campus and goes back to browsing.
    void Refrescar();
    void BitBtn1Click(); // insert
    void BitBtn2Click(); // delete
    void BitBtn3Click(); // save
    void BitBtn4Click(); // cancel
    void DBGrid1DblClick();
    // Enter on a cell: nothing in browse mode; in edit mode the column's check, then the
    // next cell, and a save after the last column. False keeps the focus on the cell.
    bool DBGrid1Enter(const QModelIndex& index);

    int columna(const QString& campo) const;
    // The last column shown (government columns count only when they are shown).
    QString ultimaColumna() const;
    kadmo::Dataset* dataset() const { return lista(); }

    // ---- Report
    kadmo::Report& QuickRep1();
    void previewReport() override;
    bool printerSetup() override;
    const kadmo::ReportPrinterSettings* printerSettings() const override;

protected:
    // ---- What each catalog gives
    virtual kadmo::Dataset* lista() const = 0;
    virtual QList<Columna> columnas() const = 0;
    // Opens the window's datasets for the campus (the list and its look-ups).
    virtual void abrir() = 0;
    // The key field the reloaded list is put back on.
    virtual QString campoLlave() const = 0;
    // The value remembered before a save (by default the key field's).
    virtual QVariant llaveDeLaFila() const;
    // Defaults of a new row (the dataset is appending).
    virtual void nuevaFila(kadmo::Dataset& fila) { (void)fila; }
    // A stored row was put into edit by a double click.
    virtual void alEditar(kadmo::Dataset& fila) { (void)fila; }
    virtual QString columnaAlInsertar() const;
    virtual QString columnaAlEditar() const;
    // The check of a column on Enter (the cell's value is already in the row).
    virtual Paso alEnter(const QString& campo)
    {
        (void)campo;
        return Paso::Siguiente;
    }
    // Before a save is asked: false refuses with the window's own message.
    virtual bool puedeGrabar() { return true; }
    // After "Yes" to the delete question: false refuses with the window's own message.
    virtual bool puedeBorrar() { return true; }
    // Edit and browse mode of the window's own controls (a page of details ...), run once the
    // bar's buttons are set, so a window may still adjust them.
    virtual void modoPropio(bool editando) { (void)editando; }
    // A saved row or a delete reached the database (before the list is read again): what the
    // window publishes elsewhere follows the catalog from here.
    virtual void trasGrabar() {}
    virtual void trasBorrar() {}
    // The window has no double-click edit (insert only).
    virtual bool editaFilas() const { return true; }
    // "&Insertar" is offered in browse mode (a window whose list opens on a choice says when).
    virtual bool insertaFilas() const { return true; }
    virtual void construirReporte(kadmo::Report& report) = 0;
    virtual QList<QVariantMap> filasReporte();
    virtual QString textoFallaLectura() const;

    // A failed check: its box, the cell emptied and focused for another try.
    void rechazar(const QString& campo, const QString& mensaje, bool advertencia = false);
    // The check of a column against `tabla` on the scratch query `qry`: a taken value is
    // refused as rechazar does, a database error is shown; both keep the focus on the cell.
    // True when the value is free.
    bool libre(kadmo::Dataset& qry, const QString& campo, const QString& tabla, const QList<Condicion>& condiciones,
               const QString& mensaje, bool advertencia = false);
    // The check of the key left empty (done before every save); a key the database gives
    // is not the user's to type.
    virtual bool llaveVacia();
    // Puts the list back on the remembered key after a reload.
    virtual void ubicar();
    // Builds the window: called by the catalog's constructor once it can answer.
    void construir();
    // Creation: pictures, datasets, browse mode, government columns.
    void FormCreate();
    QVBoxLayout* cuerpo() const { return m_cuerpo; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void modoEdicion(bool on);
    void soltar();
    void recuperar(const QVariantMap& valores, bool nueva, const QVariant& llaveOriginal);
    void mostrarVistaPrevia(bool hay);

    Politica m_politica;
    QWidget** m_global = nullptr;
    QVBoxLayout* m_cuerpo = nullptr;
    std::unique_ptr<kadmo::Report> m_reporte;
    QPointer<kadmo::Dataset> m_lista;
    bool m_autoApply = true;
    bool m_gubernamental = false;
};

} // namespace catalogos
