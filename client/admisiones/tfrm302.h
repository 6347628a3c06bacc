#pragma once
#include "client/admisiones/estadisticas.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;

namespace kadmo {
class DBGrid;
class DatasetModel;
class Grafica;
} // namespace kadmo

// "Estadísticas de Admisiones": the admissions of a date range counted by twelve criteria of
// the questionnaire, for every centre of the login campus or for one, each as a chart and a
// list, every chart saved as a picture of the installation's Chart folder.
class TFRM302 : public QWidget {
    Q_OBJECT
public:
    explicit TFRM302(QWidget* parent = nullptr);
    ~TFRM302() override;

    // One criterion's results: its page with the chart and the list.
    struct Panel {
        QTabWidget* paginas = nullptr;
        QScrollArea* scroll = nullptr;
        kadmo::Grafica* grafica = nullptr;
        kadmo::DBGrid* lista = nullptr;
        kadmo::DatasetModel* modelo = nullptr;
        QLabel* pie = nullptr;
        qint64 suma = 0;
    };

    QTabWidget* PageControl1 = nullptr;
    QList<QCheckBox*> CheckBoxes; // in the criteria's order
    QRadioButton* Todas = nullptr;
    QRadioButton* SoloUna = nullptr;
    QGroupBox* GroupCentro = nullptr;
    QComboBox* Clinica = nullptr;
    QDateEdit* DateEdit1 = nullptr;
    QDateEdit* DateEdit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QList<QRadioButton*> Criterios;
    QStackedWidget* Paneles = nullptr;
    QList<Panel> panel;

    void FormActivate();
    // "&Iniciar Proceso": every ticked criterion in order; a failure stops the run at its
    // criterion, the ones before keep their charts and pictures. False then.
    bool BitBtn1Click();
    // The "Criterios" choice: the chosen criterion's panel to the front, its background and
    // animation, and its scroll range.
    void CriteriosClick();
    int criterioElegido() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* paginaCriterios();
    QWidget* paginaResultados();
    void ClinicaChange(int index);
    void mostrar(int criterio);
    QColor colorSeleccion() const;

    // Each time the window becomes the active work window again (after a dialog that is not
    // modal, or another window of the run), the dates start from today; a modal box shown over
    // it gives it back as it was.
    void seguirActivacion();
    QButtonGroup* m_criterios = nullptr;
    bool m_siguiendo = false;
    bool m_inactiva = false;
    bool m_trasModal = false;
};

namespace admisiones {
// The statistics window in the work-window registry, and its unused printout at start-up.
void registrarEstadisticas();
} // namespace admisiones
