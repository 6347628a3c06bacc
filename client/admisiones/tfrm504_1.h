#pragma once
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// "Odontograma": the drawing sheet of the clinical history. It holds the chart of the
// teeth and a second sheet that "Odontograma" draws on; nothing of it is stored. One instance
// lives for the run and the clinical history shows it modally (kadmo::Modal::exec).
class TFRM504_1 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM504_1(QWidget* parent = nullptr);
    ~TFRM504_1() override;

    // The second sheet as it shows now.
    QImage imagen2() const { return m_hoja; }

    QLabel* Label1 = nullptr; // "Datos de Paciente"
    QLabel* Label2 = nullptr; // the warning under it
    QLabel* Image1 = nullptr; // the chart of the teeth
    QLabel* Image2 = nullptr; // the sheet "Odontograma" draws on
    QPushButton* BitBtn2 = nullptr;

    static const QString Aviso;
    // The sheet's size in pixels.
    static constexpr int AnchoHoja = 200;
    static constexpr int AltoHoja = 200;

    void FormCreate();

public slots:
    // Draws on the second sheet a red line two pixels wide from (10, 10) to (100, 100) and a
    // blue filled circle in the square from (120, 120) to (170, 170).
    void BitBtn2Click();

private:
    QImage m_hoja;
};

extern TFRM504_1* FRM504_1;

// The chart of the permanent teeth, upper and lower arch, numbered by quadrant (18 .. 11,
// 21 .. 28 above; 48 .. 41, 31 .. 38 below).
QImage dibujarOdontograma(int ancho, int alto);
