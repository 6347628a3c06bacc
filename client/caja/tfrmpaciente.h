#pragma once
#include <QDialog>
#include <QString>

class LkComboBox;
namespace kadmo {
class Dataset;
class StoredProc;
} // namespace kadmo
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// "Seleccione Tipo de Paciente.": the class of the file an import makes and, for the classes
// of an employee's benefit, the employee. Lives for the whole run (FRMPaciente) and is reset
// each time it is shown (FormShow(); a test that drives it through a Modal::Script calls it).
// Ban tells that "Continuar >>" closed it; what it hands over is the current row of
// DMIngresosCaja.PrestacionSB, the two employee boxes and the unit of the employee look-up.
// As the clinic has it, the picker does not match the employee's type against the class.
class TFRMPaciente : public QDialog {
    Q_OBJECT
public:
    explicit TFRMPaciente(QWidget* parent = nullptr);

    bool Ban = false;

    LkComboBox* LkComboBox1 = nullptr; // "Paciente"
    QWidget* PanelEmpleado = nullptr;  // "No.Empleado" and "Nombre"
    QLineEdit* Edit3 = nullptr;        // "No.Empleado"
    QLineEdit* Edit4 = nullptr;        // "Nombre"
    QLabel* Label6 = nullptr;          // "Dependencia"
    QLabel* Label7 = nullptr;          // the employee's unit
    QPushButton* BitBtn1 = nullptr;    // "Continuar >>"
    QPushButton* BitBtn2 = nullptr;    // "<< Regresar"

    void FormShow();
    void LkComboBox1CloseUp();
    void Edit3KeyEnter();
    void BitBtn1Click();

    // What the picker hands over.
    int prestacion() const;
    int numEmpleado() const;
    QString empleado() const;
    QString dependencia() const; // DESCRIPCION of the employee look-up

    static constexpr int AltoSinEmpleado = 180;
    static constexpr int AltoConEmpleado = 230;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void altoCliente(int alto);
    void ocultarEmpleado();
    // The look-up window keeps its class box on the module's PrestacionSB and reads the
    // class from its row: the picker shown over it lists and looks up through its own.
    kadmo::Dataset* clases();
    kadmo::StoredProc* empleados();
    QString m_dependencia;
    kadmo::Dataset* m_clases = nullptr;
    kadmo::StoredProc* m_empleados = nullptr;
};

extern TFRMPaciente* FRMPaciente;
