#pragma once
#include "client/catalogos/catalogo.h"

// "Métodos de Pago": the two-character payment-method keys of electronic invoicing
// (metodopagocfdi) and their descriptions.
class TFRM109 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM109(QWidget* parent = nullptr);
    static void registrar();

    // A typed key as it is stored: left-padded with "0" to two characters (3 becomes 03).
    static QString claveGuardada(const QString& tecleada);

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("CLAVE"); }
    QVariant llaveDeLaFila() const override;
    QString columnaAlInsertar() const override { return QStringLiteral("CLAVE"); }
    QString columnaAlEditar() const override { return QStringLiteral("DESCRIPCION"); }
    Paso alEnter(const QString& campo) override;
    void ubicar() override;
    void construirReporte(kadmo::Report& report) override;
};
