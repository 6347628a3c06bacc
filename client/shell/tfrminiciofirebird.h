#pragma once
#include <QDialog>
#include <QHash>

#include <optional>

class Asistente;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kadmo {
class DBGrid;
class DatasetModel;
} // namespace kadmo

// The first-run catalog wizard of a new Firebird clinic: the first care centre, cash box and
// cashier, the centre's sales areas and the age ranges of the infant and adult areas. Every
// row of the finish is written in one transaction, so a failure leaves the clinic as it was
// and the next login offers the wizard again.
class TFRMInicioFirebird : public QDialog {
    Q_OBJECT
public:
    explicit TFRMInicioFirebird(QWidget* parent = nullptr);
    ~TFRMInicioFirebird() override;

    static const QString PreguntaPrecios;
    static const QString NoSeGuardo;
    // What the frame says under each page, and what the finish says comes next.
    static QString notaDeLaPagina(int pagina);
    static QString siguientePaso(const QString& cajero);

    // ---- handlers
    void FormActivate();
    void CiudadElegida();  // the city code: every sales area is given to the campus
    void RefrescarAreas(); // both area lists and their buttons
    void AgregarTodas();
    void AgregarSeleccionada();
    void QuitarSeleccionada();
    void QuitarTodas();
    bool SiguientePagina2(); // "&Siguiente" on the areas page
    void Resumen();          // the summary ticks and the finish button
    void BitBtn1Click();     // "&Terminar Proceso"

    // What the finish refuses, in Spanish; empty when every field is right.
    QString validar() const;

    qint16 ClasServ = 0;
    QString Org;

    Asistente* WControl1 = nullptr;
    // ---- page 1
    QComboBox* ComboBox0 = nullptr; // city code
    QLineEdit* Edit1 = nullptr;     // city name
    QComboBox* ComboBox1 = nullptr; // state
    QWidget* PanelCampus = nullptr;
    QComboBox* ComboBox2 = nullptr; // campus
    QLineEdit* Edit2 = nullptr;     // centre code
    QLineEdit* Edit3 = nullptr;     // centre name
    QLineEdit* Edit3a = nullptr;
    QLineEdit* Edit3b = nullptr;
    QLineEdit* Edit3c = nullptr;
    QSpinBox* Edit4 = nullptr;  // box number
    QLineEdit* Edit5 = nullptr; // box name
    QLineEdit* Edit6 = nullptr; // cashier user
    QLineEdit* Edit7 = nullptr; // cashier password
    QLineEdit* Edit7a = nullptr;
    // ---- page 2
    kadmo::DBGrid* DBGrid1 = nullptr; // available
    kadmo::DBGrid* DBGrid2 = nullptr; // added
    QPushButton* BtnAgregarTodas = nullptr;
    QPushButton* BtnAgregar = nullptr;
    QPushButton* BtnQuitar = nullptr;
    QPushButton* BtnQuitarTodas = nullptr;
    // ---- page 3
    QGroupBox* GroupInfantil = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QGroupBox* GroupAdultos = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QCheckBox* CheckBox0 = nullptr;
    QCheckBox* CheckCiudad = nullptr;
    QCheckBox* CheckCentro = nullptr;
    QCheckBox* CheckCaja = nullptr;
    QCheckBox* CheckUsuario = nullptr;
    QCheckBox* CheckAreas = nullptr;
    QCheckBox* CheckClasificacion = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QList<QLabel*> Pasos; // the step number of each page

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPagina1(QWidget* page);
    QWidget* buildPagina2(QWidget* page);
    QWidget* buildPagina3(QWidget* page);
    void focoCambiado(QWidget* now);
    bool insertarArea(const QVariant& tipoProd);
    QString cd() const;
    QString centro() const;
    QString campus() const; // the first character of the campus choice, or empty
    void escribir();

    kadmo::DatasetModel* m_disponibles = nullptr;
    kadmo::DatasetModel* m_agregadas = nullptr;
    bool m_ciudadAsignada = false;
    // The wizard's own step groups by name, held as made: a search of its tree by name would
    // also meet the widgets of whatever is placed inside it.
    QHash<QString, QWidget*> m_grupos;
};

extern TFRMInicioFirebird* FRMInicioFirebird;

// Start-up makes the wizard in its place and the login shows it.
void registrarInicioFirebird();
