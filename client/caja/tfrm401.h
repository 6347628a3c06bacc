#pragma once
#include "client/caja/destinos.h"
#include "client/caja/lineasventa.h"
#include "client/shell/ventanas.h"
#include "platform/currency.h"
#include "platform/fixedtext.h"

#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kadmo {
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

// A name in a line of its own (the cashier, the care centre): shown whole wherever the
// line is wide enough, cut with "…" where it is not, whole in its tool tip.
class EtiquetaNombre : public QLabel {
public:
    using QLabel::QLabel;
    void setNombre(const QString& nombre);
    // What the line shows at its present width.
    QString textoMostrado() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The payment window "Registro Pagos": where the cashier writes a payment note of the
// logged-in cash box (service type, sales area, place of care, payer, sale lines) or, in
// "Consultar" mode, looks at a note of the box and reprints it.
//
// The window identifies the payer; the sale lines, the registration, the consult and the
// dialogs it opens are other units, reached through the hooks below (the program's start-up
// sets them) or through the small interfaces the dialogs are handed. Every field and control
// those units read or write is public and named as the system names it.
class TFRM401 : public QWidget,
                public DestinoApertura,
                public DestinoAlumno,
                public OrigenFormaPago,
                public VentanaLineas {
    Q_OBJECT
public:
    explicit TFRM401(QWidget* parent = nullptr);
    ~TFRM401() override;

    // ---- A radio group: a titled box of exclusive choices with an item index (-1: none).
    class RadioGroup : public QGroupBox {
    public:
        // Items side by side, or one over the other.
        RadioGroup(const QString& title, const QStringList& items, QWidget* parent, bool vertical = false);
        int itemIndex() const;
        // Chooses an item (-1 clears the choice) without running any click handler.
        void setItemIndex(int index);
        int count() const;
        QString item(int index) const;
        QButtonGroup* botones = nullptr; // idClicked(index) on a user's choice
    };

    // ---- The file picker: a drop-down list of patient files under the file box, with an
    // optional filter line. Choosing a row (Enter or a double click) runs the window's
    // ComboBox4CloseUp; Esc runs ComboBox4Escape.
    class FilePicker : public QFrame {
    public:
        explicit FilePicker(QWidget* parent);
        kadmo::DBGrid* Grid = nullptr;
        kadmo::DatasetModel* Modelo = nullptr;
        QLineEdit* Filtro = nullptr; // shown while the column filter is on
    };

    // The sale lines: the grid, its buttons and totals (built first: `Ban` and `cve_prod`
    // are its own).
    LineasVenta* Lineas = nullptr;

    // ---- Fields other windows read and write
    qint32 Nota = 0;
    qint32 Descuento = 0;
    qint32 Presta = 0;
    qint32 Empleado = 0;
    kadmo::FixedText<80> NEmpleado;
    qint32 FolAdm = 0;
    int& cve_prod;
    kadmo::FixedText<2> Dirigidoa;
    kadmo::FixedText<80> TipoServ;
    kadmo::FixedText<3> TS;
    kadmo::FixedText<1> MP;
    kadmo::FixedText<20> Recibo;
    kadmo::FixedText<20> NoPoliza;
    kadmo::FixedText<1> TipoPaciente;
    QString Cadena;
    bool& Ban;
    bool Ban_FP = false;
    bool NoContinuar = false;
    bool Prestar = false;
    bool ContPrestamo = false;

    // ---- Header
    RadioGroup* RadioGroup1 = nullptr;   // "Selecciona": "Registrar", "Consultar"
    QLabel* Label1a = nullptr;           // cash box
    EtiquetaNombre* Label2a = nullptr;   // cashier
    EtiquetaNombre* Label3a = nullptr;   // care centre
    QLabel* Label4a = nullptr;           // shift
    QStackedWidget* PanelNota = nullptr; // Edit1 or ComboBox1a in front
    QLineEdit* Edit1 = nullptr;          // "Nota de Pago"
    QComboBox* ComboBox1a = nullptr;     // the note picker of consult mode
    QDateEdit* DateEdit1 = nullptr;      // "Fecha"

    // ---- Service row
    QFrame* Panel0a = nullptr;
    QComboBox* ComboBox1 = nullptr; // "Tipo de Servicio"
    QComboBox* ComboBox2 = nullptr; // "Clasif. del Servicio" (sales areas)
    QFrame* Panel3 = nullptr;
    QComboBox* ComboBox3 = nullptr; // "Lugar de Atención"

    // ---- Payer by file or names, and the employee row in the same place
    QStackedWidget* PanelPagador = nullptr; // Panel0b or Panel11 in front
    QFrame* Panel0b = nullptr;
    QLineEdit* Edit2 = nullptr; // "Expediente"
    QLineEdit* Edit3 = nullptr; // paternal surname
    QLineEdit* Edit4 = nullptr; // maternal surname
    QLineEdit* Edit5 = nullptr; // given names
    FilePicker* ComboBox4 = nullptr;
    QPushButton* BitBtn2 = nullptr; // "Consultar Expedientes F5"
    QPushButton* BitBtn3 = nullptr; // "Activar Filtro de Busqueda"
    QFrame* Panel11 = nullptr;      // "No. Empleado"
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;

    // ---- Student row
    QFrame* Panel0c = nullptr;
    QFrame* Panel5 = nullptr;
    QLineEdit* Edit6 = nullptr; // "Matricula"
    QLineEdit* Edit7 = nullptr; // "Alumno"
    QFrame* Panel9 = nullptr;
    QDateEdit* DateEdit2 = nullptr;    // "Fec. de Nacimiento"
    QLineEdit* Edit10 = nullptr;       // "Edad"
    RadioGroup* RadioGroup2 = nullptr; // "Femenino", "Masculino"

    // ---- Information lines
    QFrame* Panel10 = nullptr;
    QLabel* Label21 = nullptr; // "Origen del Expediente:"
    QLabel* Label21a = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* Image1 = nullptr;   // the employee picture
    QLabel* Label18a = nullptr; // "Empleado:"
    QLabel* Label19a = nullptr; // "Dependencia:"
    QFrame* Panel6 = nullptr;
    QLineEdit* Combobox5 = nullptr; // "Tipo de Paciente": the benefit class's description

    // ---- Sale lines: the controls of `Lineas` under their names
    kadmo::DBGrid* DBGrid1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // add a line
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QLabel* Label15 = nullptr;   // "Prestación"
    QLineEdit* CEdit1 = nullptr; // "Prestación"
    QLineEdit* CEdit2 = nullptr; // "IVA"
    QLineEdit* CEdit3 = nullptr; // "Importe Total"

    QFrame* PanelAnticipo = nullptr;
    QLineEdit* CEdit0 = nullptr;      // "Pago de Anticipo"
    QLabel* PanelCancelado = nullptr; // "NOTA CANCELADA"

    QPushButton* BitBtn4 = nullptr; // "&Forma de Pago"
    QPushButton* BitBtn1 = nullptr; // "&Registrar Información" / "&Imprimir Recibo"

    // ---- Hooks the start-up sets (each gets this window)
    // The file-opening dialog, shown modally when the service is "AE".
    std::function<void(TFRM401&)> mostrarApertura;
    // The student picker, shown modally with its heading.
    std::function<void(TFRM401&, const QString& encabezado)> mostrarAlumnos;
    // "&Registrar Información" (registering) or "&Imprimir Recibo" (consulting): BitBtn1.
    std::function<void(TFRM401&)> alRegistrar;
    // Entering "Consultar", after the common reset.
    std::function<void(TFRM401&)> alConsultar;
    // A note chosen in the note picker (ComboBox1a), its list on that note.
    std::function<void(TFRM401&)> alElegirNota;
    // Enter in the note number box while consulting.
    std::function<void(TFRM401&)> alEnterNota;
    // "&Forma de Pago": BitBtn4.
    std::function<void(TFRM401&)> alFormaPago;

    // What a window without one of its hooks tells the cashier. Only a window made outside
    // the menu (a test, a tool) lacks one: the menu's windows are connected as they are made.
    static const QString NoDisponible;

    // ---- Operations
    void FormCreate();
    void Limpiar();
    void Limpiar1();
    void ClasServicios();
    void CadenaTS();
    void LlenaExpediente();
    void DatosExpediente();
    void ValidaNombre();
    void ValidaPrestamo();
    void LimpiaEmpleado();
    // Benefit class n: DMIngresosCaja.Prestaciones1 reopened with n.
    void CargarClase(int prestacion);

    // The typed file number as the look-up wants it (see LlenaExpediente).
    static QString normalizarExpediente(const QString& typed);
    // The statements built at run time, in the form of the engine ("Firebird": values that
    // begin with the given ones; any other engine: equal ones).
    static QString sqlExpediente(bool firebird);
    static QString sqlPrestamoDelExpediente(bool firebird);
    static const QString SqlValidaNombre;
    static const QString SqlListaPrecios;
    // The service types of the sector item (0 Empresarial: seven; any other: fifteen).
    static QStringList serviciosDelSector(int sector);
    // Whole years from `nacimiento` to `hoy`.
    static int edadEnAnios(const QDate& nacimiento, const QDate& hoy);

    // ---- The sale lines' operations, as the window runs them
    void LimpiarTabla();
    void CargarPrestacion();

    // ---- State as other units and tests read it
    bool registrando() const override;
    bool consultando() const override;
    // The chosen sales area (the row of DMOdonto.serviciosxctros); 0 and empty when none.
    int tipoProd() const override { return m_area.tipoProd; }
    QString descrArea() const { return m_area.descr; }
    QString anticipoArea() const { return m_area.anticipo; }
    int edadMinArea() const { return m_area.edadMin; }
    int edadMaxArea() const { return m_area.edadMax; }
    // The chosen place of care's AREA and its description; empty when none.
    QString areaAtencion() const { return m_lugar.area; }
    QString descrAreaAtencion() const { return m_lugar.descr; }
    QString expediente() const override;
    QString paterno() const;
    QString materno() const;
    QString nombre() const;
    QString matricula() const;
    QString alumno() const;
    bool panelNacimientoVisible() const;
    // 0 "Femenino", 1 "Masculino", -1 none.
    int sexo() const;
    // The age shown in "Edad"; none while it is empty.
    std::optional<int> edad() const;
    bool cajaSinDatos() const { return m_cajaSinDatos; }
    kadmo::Currency anticipo() const { return m_anticipo; }
    // The age of the admission chosen in the file-opening dialog: whoever shows the dialog
    // (the `mostrarApertura` hook) sets it once the dialog closes; the reset forgets it.
    std::optional<int> edadApertura() const override { return m_edadApertura; }
    void setEdadApertura(std::optional<int> edad) { m_edadApertura = edad; }

    // Puts a sales area (by TIPO_PROD) or a place of care (by AREA) into its box and runs
    // the box's close-up, as a choice of the cashier would; false when it is not listed.
    bool elegirAreaVenta(int tipoProd);
    bool elegirLugar(const QString& area);
    // Shows the note list in the note picker (columns "Nota Pago", "Fecha", "Nombre",
    // "Importe"), brings it to the front and focuses it.
    void mostrarNotas(kadmo::Dataset* lista);

    // ---- What a close would lose
    // The note being written when it holds lines or a payer not registered, as the program's
    // exit lists it ("la nota de pago 12 con 2 conceptos capturados sin registrar", "la nota
    // de pago 12 con el pagador capturado sin registrar"); empty when nothing would be lost or
    // the window consults.
    QString capturaPendiente() const;
    // The same as the window's close question says it ("La nota de pago 12 con 2 conceptos
    // no se ha registrado.", "La nota de pago 12 con el pagador capturado no se ha
    // registrado."); empty when the window closes unasked.
    QString sinRegistrar() const;

    // ---- VentanaLineas
    int nota() const override { return Nota; }
    QString dirigidoa() const override { return Dirigidoa; }
    int presta() const override { return Presta; }
    void setDescuento(int porcentaje) override { Descuento = porcentaje; }
    void serviciosHabilitados(bool habilitados) override;
    void registrarHabilitado(bool habilitado) override;

    // ---- DestinoApertura
    int folAdm() const override { return FolAdm; }
    void setFolAdm(int folio) override { FolAdm = folio; }
    QDate fechaNota() const override;
    void asignarNombres(const QString& paterno, const QString& materno, const QString& nombre) override;
    void mostrarEmpleado(const QString& empleado, const QString& dependencia) override;
    void ocultarEmpleado() override;
    void asignarPrestacion(int presta, int empleado) override;
    void setEtiquetaPrestacion(const QString& texto) override;
    void habilitarAlumno(bool prellenar, const QString& matricula, const QString& nombre) override;
    void habilitarAgregar() override;
    void mostrarOrigen(const QString& titulo, const QString& centro) override;
    void reiniciar() override;

    // ---- DestinoAlumno
    void asignarAlumno(const QString& nombre) override;

    // ---- OrigenFormaPago
    bool esCancelacion() const override { return false; }
    bool banFP() const override { return Ban_FP; }
    int descuento() const override { return Descuento; }
    QString etiquetaPrestacion() const override;
    kadmo::Currency prestacion() const override;
    kadmo::Currency importeTotal() const override;
    void setPrestacion(kadmo::Currency valor) override;
    void setImporteTotal(kadmo::Currency valor) override;
    kadmo::Currency subtotalLineas() const override;
    QString ts() const override { return TS; }
    bool lineaAnticipoVisible() const override;
    void mostrarAnticipo(kadmo::Currency anticipo) override;
    void ocultarAnticipo() override;
    void NoEditar() override;
    void habilitarRegistrar() override;

public slots:
    void RadioGroup1Click();
    void ComboBox1CloseUp();
    void ComboBox2CloseUp();
    void ComboBox3CloseUp();
    void ComboBox4CloseUp();
    void ComboBox4Escape();
    void ComboBox1aCloseUp();
    void Edit1KeyEnter();
    void Edit2KeyEnter();
    void Edit2KeyF5();
    void Edit2KeyF8();
    void Edit3KeyEnter();
    void Edit4KeyEnter();
    void Edit5KeyEnter();
    void Edit6KeyEnter();
    void Edit6Change();
    void Edit8KeyEnter();
    void Edit9KeyEnter();
    void DateEdit2Exit();
    void RadioGroup2Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    // A window built on this one (the cancellation window) runs its own reset once it is
    // made: the payment window's reset is not run here.
    struct SinReinicio {};
    TFRM401(QWidget* parent, SinReinicio);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct AreaVenta {
        int tipoProd = 0;
        QString descr;
        QString anticipo;
        int edadMin = 0;
        int edadMax = 0;
    };
    struct Lugar {
        QString area;
        QString descr;
    };

    void construir();
    void construirCabecera(QVBoxLayout* col);
    void construirServicio(QVBoxLayout* col);
    void construirPagador(QVBoxLayout* col);
    void construirPicker();
    void construirAlumno(QVBoxLayout* col);
    void construirInformacion(QVBoxLayout* col);
    void construirPie(QVBoxLayout* col);
    void construirLineas();
    void conectar();
    void Combo();
    void Images();
    void vaciarPagador();
    void habilitarLineas(bool on);
    void enfocar(QWidget* w);
    void agregarHabilitado(bool on, bool foco);
    bool tieneLineas() const;
    // What the note being written holds, typed and not registered: its number of lines, 0
    // when only its payer is typed (a file, names, an employee); nothing while consulting.
    std::optional<int> conceptosSinRegistrar() const;
    void llenarCombo(QComboBox* combo, kadmo::Dataset* filas, const QString& campo);
    void llenarAreas();
    void llenarLugares();
    void expedienteEncontrado();
    void precioPorFase(int edad);
    void mostrarPicker(bool on);
    void colocarPicker();
    bool teclaEnServicio(QComboBox* combo, QKeyEvent* key);
    void empleadoNoVigente();
    void mostrarDinero(QLineEdit* edit, kadmo::Currency valor);
    static std::optional<qint64> numero(const QString& texto);

    AreaVenta m_area;
    Lugar m_lugar;
    kadmo::Currency m_anticipo;
    std::optional<int> m_edadApertura;
    bool m_cajaSinDatos = false;
    bool m_filtro = false;
    bool m_llenando = false;
    bool m_recorriendo = false; // a key walks a closed service box: no choice is made
};
