#pragma once
#include "client/catalogos/catalogo.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// "Clasificación de Servicios Prestados": the rule of each sales area of the campus, chosen
// by care centre then area: whether it takes advances, whether discounts apply, and whether
// (and between which ages) the patient's age is required.
class TFRM104 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM104(QWidget* parent = nullptr);

    QComboBox* Centro = nullptr;          // "Centro de Atención"
    QComboBox* TipoServicio = nullptr;    // "Áreas de venta": the centre's sales areas
    QPushButton* BtnDescuentos = nullptr; // "Actualizar % de descuento"
    qint16 Tipo = 0;                      // the rule's area

    void CentroElegido();
    void AreaElegida();
    // Shows the discount dialog of the chosen centre and area.
    void BtnDescuentosClick();
    QString centro() const;
    int area() const;
    // A discount as the report prints it: "### %".
    static QString formatoPorcentaje(const QVariant& v);

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("TIPO_PROD"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    void alEditar(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("APLICA_ANTICIPO"); }
    QString columnaAlEditar() const override { return QStringLiteral("APLICA_ANTICIPO"); }
    Paso alEnter(const QString& campo) override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override;
    QList<QVariantMap> filasReporte() override;

private:
    void edadesSegunRegla();
};

// The discount percentages of one care centre and sales area, per patient class
// (prestacionxserv), as a catalog inside the discount dialog.
class ListaDescuentos : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit ListaDescuentos(QWidget* parent);

    QString Centro; // the centre of the rule's area
    int TipoProd = 0;
    int Prestacion = 0;

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("PRESTACION"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("PRESTACION"); }
    QString columnaAlEditar() const override { return QStringLiteral("EDAD"); }
    Paso alEnter(const QString& campo) override;
    void construirReporte(kadmo::Report& report) override;
};

// "Porcentaje de descuento": lives for the whole run; closing it sets whether the rule of
// the area applies discounts.
class TFRM104a : public QDialog {
    Q_OBJECT
public:
    explicit TFRM104a(QWidget* parent = nullptr);

    QLineEdit* TipoServicio = nullptr; // the area's description, read only
    ListaDescuentos* Lista = nullptr;

    // Each time it is shown, and after each save: the rows of the chosen centre and area.
    void FormActivate();
    // Whether any care centre of the campus discounts the area: what the rule's
    // "Aplica Descto." must say.
    static bool hayDescuentos(const QString& campus, int tipoProd);
    void done(int result) override;
};

extern TFRM104a* FRM104a;

namespace catalogos {
void registrarDescuentos();
} // namespace catalogos
