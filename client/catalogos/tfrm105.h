#pragma once
#include "client/catalogos/catalogo.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QSpinBox;
class QToolButton;

// "Areas de ventas": the sales areas of the campus (areaventa), the kind of customer each is
// directed to and its chart-of-accounts path; in a fold-out panel, the copy of the listed
// areas to another city under new keys and the delete of every area of the campus.
class TFRM105 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM105(QWidget* parent = nullptr);

    static const QStringList& dirigidoA(); // the 16 items of "Dirigido a"
    static const QStringList& origenes();  // the items of "Origen"

    // ---- Fold-out panel "Duplicados"
    QToolButton* BtnDuplicados = nullptr;
    QFrame* PanelDuplicados = nullptr;
    QComboBox* Ciudad = nullptr; // target city
    QSpinBox* IdInicial = nullptr;
    QLineEdit* Origen = nullptr;
    QPushButton* BitBtn5 = nullptr; // "&Generar Áreas de Ventas"
    QPushButton* BitBtn6 = nullptr; // "&Borrar Todas las Áreas de Ventas"

    void DuplicadosClick();
    // The target city chosen: refused when it is the city of the current area.
    void CiudadElegida();
    // Enter in "Origen": the copy is possible with a city, a first key and an origin.
    void OrigenEnter();
    void BitBtn5Click(); // copy
    void BitBtn6Click(); // delete every area of the campus
    // Reopens the five chart-of-accounts look-ups.
    void CatalogoContable();

    // The keys the last copy could not take (already stored), in order.
    QList<int> NoCopiadas;

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("TIPO_PROD"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("DESCR"); }
    QString columnaAlEditar() const override { return QStringLiteral("DESCR"); }
    Paso alEnter(const QString& campo) override;
    bool puedeBorrar() override;
    void construirReporte(kadmo::Report& report) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limpiarCopia();
    QString ciudadDeLaFila() const;
};
