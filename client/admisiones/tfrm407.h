#pragma once
#include "client/admisiones/etiquetas.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kadmo {
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

// The sample label of the calibration page: a frame on a strip of the sheet that follows
// the four calibration values.
class MuestraEtiqueta : public QWidget {
    Q_OBJECT
public:
    explicit MuestraEtiqueta(QWidget* parent = nullptr);
    void setCalibracion(const etiquetas::Calibracion& c);
    const etiquetas::Calibracion& calibracion() const { return m_c; }
    // Where the sample draws its band's frame and its three texts, in layout units from the
    // sheet's top-left corner.
    QRectF marco() const;
    QPointF expediente() const;
    QPointF nombre() const;
    QPointF origen() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    etiquetas::Calibracion m_c;
};

// "Generación de Etiquetas": the authorised files of the login care centre opened on one
// day or lying in a range of numbers, one folder label each, and the calibration of the
// label sheet. A work window, freed when it closes.
class TFRM407 : public QWidget {
    Q_OBJECT
public:
    explicit TFRM407(QWidget* parent = nullptr);
    ~TFRM407() override;

    QGroupBox* RadioGroup1 = nullptr; // "Selecciona"
    QRadioButton* RadioFecha = nullptr;
    QRadioButton* RadioRango = nullptr;
    QWidget* PanelFecha = nullptr;
    QDateEdit* DateEdit1 = nullptr;
    QWidget* PanelRango = nullptr;
    QLineEdit* Edit1 = nullptr; // "Del Expediente"
    QLineEdit* Edit2 = nullptr; // "Al"
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "Registros por Fecha"
    QWidget* TabSheet2 = nullptr; // "Registros por Rango"
    QWidget* TabSheet3 = nullptr; // "Configuración de Impresora"
    kadmo::DBGrid* DBGrid1 = nullptr;
    kadmo::DBGrid* DBGrid2 = nullptr;
    QLabel* Label3 = nullptr;            // the date page's count
    QLabel* Label5 = nullptr;            // the range page's count
    QPushButton* BitBtn1 = nullptr;      // "&Imprimir Etiquetas" of the date page
    QPushButton* BitBtn2 = nullptr;      // "&Imprimir Etiquetas" of the range page
    QCheckBox* CheckBox1 = nullptr;      // "Preliminar" of the date page
    QCheckBox* CheckBox2 = nullptr;      // "Preliminar" of the range page
    QSpinBox* SpinEdit1 = nullptr;       // "Largo" (alto)
    QSpinBox* SpinEdit2 = nullptr;       // "Altura" (ancho)
    QSpinBox* SpinEdit3 = nullptr;       // "Ancho de Banda" (banda)
    QDoubleSpinBox* SpinEdit4 = nullptr; // "Margen de la Hoja (Arriba)" (margen)
    QLabel* LabelMargen = nullptr;       // "Margen de la Hoja (Arriba) " and the margin
    MuestraEtiqueta* Muestra = nullptr;

    const etiquetas::Calibracion& calibracion() const { return m_c; }

    static const QString SinFecha;
    static const QString SinRango;
    static const QString ErrorLectura;
    static const QString ErrorEscritura;
    static const QString ErrorImpresion;

public slots:
    void FormCreate();
    void RadioGroup1Click();
    void BuscarFecha(); // the close of the date box's calendar
    void Edit1KeyEnter();
    void Edit2KeyEnter();
    void BuscarRango();
    void BitBtn1Click();
    void BitBtn2Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void SpinEdit4Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    QWidget* paginaRegistros(kadmo::DBGrid*& grid, QLabel*& cuenta, QPushButton*& imprimir, QCheckBox*& preliminar);
    QWidget* paginaCalibracion();
    void imprimir(kadmo::Dataset* datos, bool preliminar);
    void guardar(const std::function<void()>& escritura);
    int anio() const;

    etiquetas::Calibracion m_c;
    bool m_cargando = false;
    kadmo::DatasetModel* m_modeloFecha = nullptr;
    kadmo::DatasetModel* m_modeloRango = nullptr;
};
