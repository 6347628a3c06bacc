#pragma once
#include <QDialog>

class QGroupBox;
class QPushButton;

namespace kadmo {
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

// "Expedientes Prestados": the open loans of one student, shown when the student already
// holds as many lent files as allowed. The caller opens `DMOdonto.PrestamoExp3` for the
// student and sets the group's caption to the student's name before showing it.
class TFRM401_5 : public QDialog {
    Q_OBJECT
public:
    // `prestamos` is the list's dataset; null takes `DMOdonto.PrestamoExp3` when the list
    // is first shown (the data modules may come after this dialog at start-up).
    explicit TFRM401_5(kadmo::Dataset* prestamos = nullptr, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;   // caption: the student's name
    kadmo::DBGrid* DBGrid1 = nullptr; // "Campus", "Expediente", "Paciente", "Estatus", "Fecha", "Matricula"
    QPushButton* BitBtn1 = nullptr;   // "&Cerrar Ventana"

    // The group's caption, then the list shown modally (kadmo::Modal::exec).
    int mostrar(const QString& encabezado);
    void setEncabezado(const QString& encabezado);
    QString encabezado() const;

    // Binds the grid to its dataset (done by mostrar; a no-op once bound or while the
    // dataset does not exist yet).
    void enlazar();
    kadmo::DatasetModel* modelo() const { return m_modelo; }

public slots:
    void BitBtn1Click();

private:
    kadmo::Dataset* m_prestamos;
    kadmo::DatasetModel* m_modelo = nullptr;
};

extern TFRM401_5* FRM401_5;
