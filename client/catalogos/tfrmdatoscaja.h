#pragma once
#include "client/catalogos/catalogo.h"

// "Datos Caja": the cash boxes of the logged user's campus (datoscaja), their banks, receipt
// series and accounting-package data. A box's note counter can be typed while the box has no
// notes; once it has, it is shown only: the registration advances it.
class TFRMDatosCaja : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRMDatosCaja(QWidget* parent = nullptr);

    catalogos::PaginaDetalles* Detalles = nullptr;

    // The campus of the logged user's row ("1", "2" or "3").
    static QString campusDelUsuario();
    // The counter a new box starts with: the working year followed by 000001.
    static int primeraNota();

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("NUM_CAJA"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    void alEditar(kadmo::Dataset& fila) override;
    Paso alEnter(const QString& campo) override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override;
};
