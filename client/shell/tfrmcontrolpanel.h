#pragma once
#include "client/shell/livesettings.h"
#include "platform/fixedtext.h"
#include "platform/ui/dbcontroles.h"

#include <QDateEdit>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TDMConexion;
struct LoginContext;
class LocalRowsEditor;

namespace kadmo {
class Dataset;
class IniFile;
} // namespace kadmo

// A date editor that can be left empty, as the search dates of the settings are until
// someone sets them.
class OptionalDateEdit : public kadmo::CajaFecha {
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);
    QDate value() const;              // invalid while empty
    void setValue(const QDate& date); // an invalid date empties it
    bool isEmpty() const { return !value().isValid(); }
};

// The control panel and live settings. Created right after the data modules, before
// every other dialog: its creation checks that the clinic connection is open. Its
// controls are the settings the rest of the client reads (through LiveSettings) until
// "&Aplicar Cambios" writes them and reloads them from the file.
class TFRMControlPanel : public QDialog, public LiveSettings {
    Q_OBJECT
public:
    // `login` is the login context the sector names the institution in; the main
    // window's when not given.
    explicit TFRMControlPanel(QWidget* parent = nullptr, LoginContext* login = nullptr);
    ~TFRMControlPanel() override;

    static const QString AvisoReinicio; // "Algunos cambios pueden necesitar reiniciar el sistema."

    // ---- handlers
    void FormCreate();
    void FormActivate();
    void Sector();
    void Recibos();
    void ConectarAnterior();
    void Images();
    void BitBtn1Click();  // "&Aplicar Cambios"
    void BitBtn2Click();  // "&Cerrar Ventana"
    void BitBtn3Click();  // "RFC Cliente"
    void BitBtn7Click();  // "&Continuar"
    void BitBtn4Click();  // "Archivo CHM"
    void BitBtn5Click();  // "Cargar Logo", reports
    void BitBtn6Click();  // "Cargar Logo", faculty
    void BitBtn8Click();  // "..." of "Expedientes"
    void BitBtn9Click();  // "..." of "Contabilidad"
    void BitBtn10Click(); // capitals in headers on / off

    // The start-up check: without an open clinic connection of the engine named in the
    // settings the client is asked to end (it ends when it reaches its message loop).
    static bool clinicConnectionOpen(const TDMConexion& conexion);
    static bool clinicConnectionOpen(const QString& engine, bool firebirdOpen, bool informixOpen);

    // ---- live settings
    bool flag(const QString& section, const QString& key) const override;
    QString text(const QString& section, const QString& key) const override;
    QString engine() const override;
    int receiptCount() const override;
    void write(const QString& section, const QString& key, const QString& value) override;

    // How files are chosen; tests answer instead of a dialog. Returns the chosen path or
    // an empty text.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
    static void setFileChooser(FileChooser chooser);

    // ---- state
    kadmo::FixedText<1> Mayuscula{"N"};
    QString TituloPrincipal;         // what the main window's title label shows
    LocalRowsEditor* Rows = nullptr; // the local rows of "Impresiones" and "Configuraciones"

    // ---- pages
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;       // General
    QWidget* TabSheet2 = nullptr;       // Sistema
    QWidget* TabSheet3 = nullptr;       // Opciones
    QWidget* TabSheet4 = nullptr;       // Impresiones
    QWidget* TabSheet5 = nullptr;       // Configuraciones
    QTabWidget* PageControl2 = nullptr; // logos: "Logo Reportes", "Logo Facultad"
    QTabWidget* PageControl3 = nullptr; // databases: "Firebird", "Informix"

    // ---- General
    QLabel* LabelEdit1 = nullptr;
    QLabel* LabelEdit2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit1a = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QGroupBox* FlowPanel1 = nullptr; // "Datos Fiscales"
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QLineEdit* Edit5a = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QComboBox* ComboBox0 = nullptr;
    QComboBox* ComboBox2a = nullptr;

    // ---- Sistema
    QCheckBox* CheckBox3 = nullptr;
    QTimeEdit* TimeEdit1 = nullptr;
    QCheckBox* CheckBox17 = nullptr;
    QCheckBox* CheckBox20 = nullptr;
    QGroupBox* GroupFacturacion = nullptr;
    QComboBox* ComboProveedor = nullptr;
    QCheckBox* CheckBox15 = nullptr;
    QCheckBox* CheckBox16 = nullptr;
    QCheckBox* CheckBox18 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QGroupBox* FlowPanel3 = nullptr; // "Contabilidad Gubernamental"
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QPushButton* BitBtn10 = nullptr;

    // ---- Opciones
    OptionalDateEdit* DateEdit1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox4a = nullptr;
    QCheckBox* CheckBox4b = nullptr;
    OptionalDateEdit* DateEdit2 = nullptr;
    QCheckBox* CheckBox8b = nullptr;
    QCheckBox* CheckBox8c = nullptr;
    QGroupBox* GroupConsultaExp = nullptr; // "Opción de Consulta de Expedientes"
    QCheckBox* CheckBox10 = nullptr;
    QTimeEdit* TimeEdit2 = nullptr;
    QWidget* PanelPrestamo = nullptr; // SpinEdit2 and CheckBox9
    QLabel* LabelSpinEdit2 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox19 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QGroupBox* FlowPanel2 = nullptr; // "Control de Expedientes"
    QWidget* PanelUniversal = nullptr;
    QCheckBox* CheckBox0 = nullptr;
    QLineEdit* EditUniversal = nullptr; // the universal file counter, read-only
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox8a = nullptr;

    // ---- Impresiones
    QLabel* LabelDuplicado = nullptr;
    QSpinBox* SpinEdit4 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    QCheckBox* CheckBox13 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LabelRuta1 = nullptr; // "Ruta:"
    QLabel* Label23 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* LabelRuta2 = nullptr;
    QLabel* Label32 = nullptr;
    QPushButton* BitBtn6 = nullptr;

    // ---- Configuraciones
    QLabel* LabelNotaBases = nullptr;
    QComboBox* ComboBox3 = nullptr;

    // ---- foot
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QString section;
        QString key;
        std::function<void(const QString& fileText)> set; // from the file's spelling
        std::function<std::optional<QString>()> value;    // what is written; nothing: no key
    };

    void build();
    QWidget* buildGeneral();
    QWidget* buildSistema();
    QWidget* buildOpciones();
    QWidget* buildImpresiones();
    QWidget* buildConfiguraciones();
    // The keys the panel loads and writes, in the order of both.
    void bind();
    void bindCliente();
    void bindUsuario();
    void bindSistema();
    void bindBusquedaDeAdmisiones();
    void bindEquipo();
    void bindAdmisiones();
    void bindExpedientes();
    void bindImpresiones();
    void bindContabilidad();
    void bindSql();
    void bindText(const QString& s, const char* k, QLineEdit* edit, std::function<void()> after = {});
    void bindFlag(const QString& s, const char* k, QCheckBox* box, std::function<void()> after = {});
    void bindNumber(const QString& s, const char* k, QSpinBox* spin);
    void bindDate(const QString& s, const char* k, OptionalDateEdit* edit);
    void loadSettings();
    const Binding* binding(const QString& section, const QString& key) const;
    void setLogo(int which, const QString& path);
    void updateTitle();
    void syncDuplicado();
    void syncPrestamo();
    void showMayuscula();
    void pageChanged();
    void openControlExpediente();
    kadmo::IniFile settingsFile() const;
    LoginContext* login() const;

    QList<Binding> m_bindings;
    QString m_imgEmpresa;
    QString m_imgEmpresa1;
    bool m_loading = false;
    LoginContext* m_login = nullptr;
    kadmo::Dataset* m_controlExpediente = nullptr; // the universal counter, read through its own
};

extern TFRMControlPanel* FRMControlPanel;
