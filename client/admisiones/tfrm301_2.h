#pragma once
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kadmo {
class DBGrid;
class DatasetModel;
} // namespace kadmo

// "Lista de Alumnos": the dental students who take patients (listalumnos), by semester.
//
// Created once at start-up and shown on top of the other windows without being modal, in one
// of two modes:
//  - assign, from the admission questionnaire (mostrarParaAsignar): the students of the
//    semester in the login's care centre, a search by registration number and "Canalizar
//    este Alumno", which gives the questionnaire's loaded admission (DMOdonto.Admision1,
//    left in edit for the questionnaire to save) the student's number and name and then
//    tells the questionnaire through its callback;
//  - maintenance, from the menu (mostrarMantenimiento): the students of the semester of every
//    centre, row editing and the import of a workbook (.xlsx).
class TFRM301_2 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM301_2(QWidget* parent = nullptr);

    // Gives start-up its factory and the menu's "Alumnos para Atención" its command.
    static void registrar();

    // ---- window fields
    bool Ban = false;  // a new row is being typed
    QString Semestre;  // the row to find again after a save
    int Matricula = 0; // idem
    QString FileName;  // the workbook last imported

    // ---- controls
    QButtonGroup* RadioGroup1 = nullptr; // "Semestre": "1ro" ... "10mo", id = position
    QWidget* PanelBusqueda = nullptr;
    QLineEdit* Edit1 = nullptr; // "Buscar Matricula"
    QLineEdit* Edit2 = nullptr; // the found student's name
    QLineEdit* Edit3 = nullptr; // "Semestre Encontrado"
    kadmo::DBGrid* DBListaAlumnos = nullptr;
    kadmo::DatasetModel* Modelo = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QWidget* PanelAsignar = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Canalizar este Alumno"
    QPushButton* BitBtn2 = nullptr; // "Cerrar Ventana" (assign)
    QWidget* PanelMantenimiento = nullptr;
    QPushButton* SpeedButton1 = nullptr; // "&Insertar"
    QPushButton* SpeedButton2 = nullptr; // "&Borrar"
    QPushButton* SpeedButton3 = nullptr; // "&Grabar"
    QPushButton* SpeedButton4 = nullptr; // "&Cancelar"
    QWidget* Navegador = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "Incorporar Alumnos"
    QPushButton* BitBtn2b = nullptr; // "Cerrar Ventana" (maintenance)

    // ---- how the questionnaire and the menu open it
    // The questionnaire's callback runs after the loaded admission took the student: it
    // enables "Autorización" and shows who the patient was given to.
    using AlCanalizar = std::function<void(int matricula, const QString& nombre)>;
    void mostrarParaAsignar(AlCanalizar alCanalizar);
    void mostrarMantenimiento();
    bool modoAsignar() const { return m_asignar; }

    // The chosen semester, 1 to 10.
    int semestre() const;
    void setSemestre(int semestre);

    // Where the import's file dialog comes from (tests answer it); null: the real one.
    using SelectorArchivo = std::function<QString(QWidget* parent)>;
    static void setSelectorArchivo(SelectorArchivo selector);

    // What one import did.
    struct Importacion {
        int nuevos = 0;
        int actualizados = 0;
        QList<int> malos; // rows whose registration number is not a number
        bool completa = false;
    };
    // Imports a workbook as "Incorporar Alumnos" does once the file is chosen.
    Importacion importar(const QString& archivo);

    static const QString NoRegistrada;
    static const QString YaRegistrado;
    static const QString CampoObligatorio;
    static const QString Terminado;

public slots:
    void FormCreate();
    void FormActivate();
    void Edit1KeyDown(); // Enter in "Buscar Matricula"
    void Edit1PropertiesChange();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool DBListaAlumnosEnter(int column);
    void salirDeAlta();
    void recargar(int matricula, const QString& semestre);
    bool cuestionarioAbierto() const;
    void columnas(const QStringList& centros);
    void navegar(int como);
    void irAUnSemestreConAlumnos();
    void mensaje(const std::function<void()>& caja);
    // Wide enough for every column the list shows; on a narrow screen the name gives way.
    void ajustarAncho();

    AlCanalizar m_alCanalizar;
    bool m_asignar = false;
    int m_propios = 0;
    bool m_volverDePropio = false;
    QList<QRadioButton*> m_semestres;
};

extern TFRM301_2* FRM301_2;
