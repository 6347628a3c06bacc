#pragma once
#include "client/catalogos/catalogo.h"

// "Forma de Pago": the payment forms of the cashier (tipo_formapago) with their
// chart-of-accounts path, shown under government accounting.
class TFRM108 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM108(QWidget* parent = nullptr);
    static void registrar();

    void FormActivate();
    // Reopens the five chart-of-accounts look-ups.
    void CatalogoContable();

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("IDTIPO"); }
    QString columnaAlInsertar() const override { return QStringLiteral("IDTIPO"); }
    QString columnaAlEditar() const override { return QStringLiteral("TIPOPAGO"); }
    Paso alEnter(const QString& campo) override;
    void construirReporte(kadmo::Report& report) override;
    bool event(QEvent* event) override;
};
