#pragma once
#include "client/catalogos/catalogo.h"

class QComboBox;

// "Clinicas por Areas de Ventas": the clinics (service points) of a care centre within one of
// its sales areas (areatencion). Clinics are only added and deleted: a stored one is changed
// by deleting it and adding it again.
class TFRM101 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM101(QWidget* parent = nullptr);

    QComboBox* Centro = nullptr;       // "Centro de Atención"
    QComboBox* TipoServicio = nullptr; // the centre's sales areas
    int TipoProd = 0;                  // the chosen area's key

    void CentroElegido();
    void AreaElegida();
    // The clinic code as it is stored: one character gets a "0" in front ("5" is "05").
    static QString codigoGuardado(const QString& tecleado);

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("AREA"); }
    QVariant llaveDeLaFila() const override;
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("AREA"); }
    bool editaFilas() const override { return false; }
    Paso alEnter(const QString& campo) override;
    void construirReporte(kadmo::Report& report) override;
    QList<QVariantMap> filasReporte() override;

private:
    QString centro() const;
};
