#pragma once
#include "platform/currency.h"
#include "platform/fixedtext.h"

#include <QString>
#include <QWidget>

#include <functional>

class LkComboBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QKeyEvent;
class QShowEvent;

namespace kadmo {
class DBGrid;
class DatasetModel;
} // namespace kadmo
namespace busquedanombres {
struct Alcance;
} // namespace busquedanombres

// "Datos de Paciente": finds a patient by names or by file number and shows what the clinic
// holds of them on five tabs (notes paid under the name, admissions, files, the previous
// system's records, notes by student). In look-up mode (the main window's ConExp false) the
// admission's names, birth date and status and a file's class, employee, origin and status
// can be corrected, and a previous-system file can be imported; in consultation mode the
// window only shows.
class TFRM402 : public QWidget {
    Q_OBJECT
public:
    // The mode is the main window's ConExp at creation.
    explicit TFRM402(QWidget* parent = nullptr);
    ~TFRM402() override;

    bool ConExp = false;
    int FolAdm = 0;
    // The admissions a name search reads at once; the list reads the next ones as it is
    // scrolled to its end. A name of a few letters finds a tenth of the clinic's patients, and
    // the list shows a score of them.
    int PaginaAdmisiones = 200;
    // A search that finds at least this many admissions walks them in folio order, which meets
    // its first page after a few thousand patients; one that finds fewer sorts them, which
    // reads every admission found before the first is shown (a second's work for a hundred
    // thousand). The sorted reading stops at this many and says how many it found, so a search
    // reads its admissions once.
    int AdmisionesParaRecorrer = 5000;
    // A surname text that reaches at most this many surnames (suffixes that start with it) is
    // answered through them, whatever its length; one that reaches more is found in so many
    // patients that reading them in folio order fills the first page sooner.
    int ApellidosParaIndice = 64;
    kadmo::FixedText<7> Status;
    kadmo::Currency SaldoFinal;

    // ---- search area
    QWidget* RadioGroup1 = nullptr; // "Buscar por"
    QStackedWidget* PanelBusqueda = nullptr;
    QLineEdit* Edit1 = nullptr;     // "Paterno"
    QLineEdit* Edit2 = nullptr;     // "Materno"
    QLineEdit* Edit3 = nullptr;     // "Nombre"
    QLineEdit* Edit1a = nullptr;    // "Expediente"
    QLineEdit* Edit2a = nullptr;    // the file's name
    QPushButton* BitBtn1 = nullptr; // "Buscar"
    QPushButton* BitBtn2 = nullptr; // "Limpiar Campos"
    QPushButton* BitBtn3 = nullptr; // "Cerrar Ventana"
    QTabWidget* PageControl1 = nullptr;

    // ---- "Recibo de Pagos"
    kadmo::DBGrid* DBGrid1 = nullptr;
    QGroupBox* PanelNota = nullptr; // "La nota pertenece a:"
    QLabel* LabelNotaCentro = nullptr;

    // ---- "Folio de Admisión"
    kadmo::DBGrid* DBGrid2 = nullptr;
    QGroupBox* GroupPaciente = nullptr; // "Paciente"
    QLineEdit* Edit7 = nullptr;         // "Paterno"
    QLineEdit* Edit8 = nullptr;         // "Materno"
    QLineEdit* Edit9 = nullptr;         // "Nombre"
    QDateEdit* DateEdit1 = nullptr;     // "Fecha de Nac."
    QLineEdit* Edit10 = nullptr;        // "Edad"
    QComboBox* ComboBox0 = nullptr;     // "Estatus"
    QPushButton* BitBtn4 = nullptr;     // "&Editar Datos"
    QGroupBox* PanelAdmision = nullptr; // "La admisión pertenece a:"
    QLabel* LabelAdmCentro = nullptr;
    QLabel* LabelAdmExpediente = nullptr;

    // ---- "Expedientes"
    kadmo::DBGrid* DBGrid3 = nullptr;
    QGroupBox* PanelExp1 = nullptr;
    QGroupBox* PanelExp2 = nullptr;
    LkComboBox* LkComboBox2 = nullptr; // "Tipo de Paciente"
    QWidget* PanelEmpleado = nullptr;  // "No.Empleado", "Nombre", "Dependencia"
    QLineEdit* Edit11 = nullptr;       // "No.Empleado"
    QLineEdit* Edit12 = nullptr;       // "Nombre"
    QLabel* LabelDependencia = nullptr;
    QWidget* LineaEmpleado = nullptr; // "Empleado:" and "Dependencia:"
    QLabel* LabelEmpleado = nullptr;
    QLabel* LabelEmpleadoDep = nullptr;
    LkComboBox* LkComboBox3 = nullptr; // "Origen"
    QComboBox* ComboBox1 = nullptr;    // "Estatus"
    QPushButton* BitBtn5 = nullptr;    // "&Editar Datos"

    // ---- "Sistema Anterior"
    QWidget* TabAnterior = nullptr;
    kadmo::DBGrid* DBGrid4 = nullptr; // "Expedientes Encontrados"
    QMenu* PopupAnterior = nullptr;
    QGroupBox* PanelDetalle = nullptr;
    QLineEdit* EditFechaNacAnt = nullptr;
    QLineEdit* EditEdadAnt = nullptr;
    QPushButton* BitBtn6 = nullptr; // "Estado Cta."
    QGroupBox* GroupSaldos = nullptr;
    kadmo::DBGrid* DBGrid5 = nullptr;
    QLabel* LabelSaldoTotal = nullptr; // the footer: "Saldo Total" and the sum
    QGroupBox* PanelSaldo = nullptr;   // "Importar Expediente:"
    QLabel* LabelSaldo = nullptr;
    QPushButton* BitBtn7 = nullptr; // "Importar Exp."
    QGroupBox* PanelNuevo = nullptr;
    QLabel* LabelNuevo = nullptr;

    // ---- "Recibos x Alumnos"
    QWidget* TabAlumnos = nullptr;
    QLineEdit* Edit5 = nullptr; // "Matricula"
    QLineEdit* Edit6 = nullptr; // the student's name
    QPushButton* BitBtn8 = nullptr;
    kadmo::DBGrid* DBGrid6 = nullptr;

    // ---- handlers, as a user reaches them
    void Reset();
    void RadioGroup1Click(int index);
    void BitBtn2Click(); // "Limpiar Campos"
    void BitBtn1Click(); // "Buscar"
    void Edit1aKeyEnter();
    void Edit5KeyEnter();
    void BitBtn8Click();
    void PageControl1Change();
    void BitBtn4Click(); // the admission correction
    void BitBtn5Click(); // the file correction
    void LkComboBox2CloseUp();
    void Edit11KeyEnter();
    void BitBtn6Click(); // "Estado Cta."
    void BitBtn7Click(); // "Importar Exp."
    // Writes Status as the status of the current previous-system file.
    void StatusExp();
    // The main window's "Cancelar Exp. Sistema Anterior".
    void CancelarSA1Click();
    // The list's popup opens: its one item is there for a pending file only.
    void PopupAnteriorPopup();

    // "12/5" -> "00012/5", "123" -> "00123/"; eight characters or more stay as typed.
    static QString NormalizarExpediente(const QString& texto);
    // The full name: the three parts trimmed, joined by single blanks.
    static QString NombreCompleto(const QString& paterno, const QString& materno, const QString& nombre);
    // The admission search's text for an empty paternal or maternal surname.
    static QString SqlBusqueda(bool sinPaterno, bool sinMaterno);
    // A typed name as a LIKE pattern that takes %, _ and \ as themselves.
    static QString Patron(const QString& texto);

    // The import button and the balance panel follow the current previous-system file.
    bool importacionHabilitada() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void construir();
    void construirBusqueda();
    QWidget* construirNotas();
    QWidget* construirAdmisiones();
    QWidget* construirExpedientes();
    QWidget* construirAnterior();
    QWidget* construirAlumnos();
    void conectar();

    bool protegido(const std::function<void()>& paso, const QString& texto);
    void buscarAdmisiones();
    void abrirDeLaAdmision();
    void admisionCambio();
    void llenarEmpleadoYEstatus();
    void leyendaNota();
    void leyendaAdmision();
    void estatusAdmision();
    void buscarAnterior();
    void anteriorCambio();
    void mostrarSaldos(bool trasBusqueda);
    void evaluarImportacion();
    void buscarAnteriorDeNuevo();
    void sistemaAnteriorVisible();
    void terminarCorreccionAdmision();
    bool guardarCorreccionAdmision();
    bool guardarCorreccionExpediente();
    void detalleAdmision(bool editable);
    void ocultarEmpleadoExpediente();

    bool m_mostrada = false;
    bool m_buscando = false;
    bool m_corrigiendoAdm = false;
    bool m_corrigiendoExp = false;
    bool m_empleadoValido = false;
    QString m_buscado[3]; // the search row's names at the start of a correction
};
