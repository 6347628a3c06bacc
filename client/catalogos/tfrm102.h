#pragma once
#include "platform/report/reportprovider.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QPushButton;

namespace kadmo {
class DBGrid;
class DatasetModel;
class Report;
} // namespace kadmo

// "Centros de Atencióm / Areas de Ventas": which of the campus's sales areas a care centre
// offers (serviciosxctro), picked from one list into the other. Each press is written at once.
class TFRM102 : public QWidget, public kadmo::ReportProvider {
    Q_OBJECT
public:
    explicit TFRM102(QWidget* parent = nullptr);
    ~TFRM102() override;

    QComboBox* Centro = nullptr;
    kadmo::DBGrid* DBGrid1 = nullptr; // "Áreas de ventas disponibles"
    kadmo::DBGrid* DBGrid2 = nullptr; // "Áreas de ventas agregadas"
    QWidget* Botones = nullptr;
    QPushButton* BtnAgregarTodas = nullptr;
    QPushButton* BtnAgregar = nullptr;
    QPushButton* BtnQuitar = nullptr;
    QPushButton* BtnQuitarTodas = nullptr;

    // The centre chosen: both lists read again for it.
    void CentroElegido();
    void Agregar();
    void AgregarTodas();
    void Quitar();
    void QuitarTodas();

    kadmo::Report& QuickRep1();
    void previewReport() override;
    bool printerSetup() override;
    const kadmo::ReportPrinterSettings* printerSettings() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString centro() const;
    bool insertar(const QVariant& tipoProd);

    kadmo::DatasetModel* m_disponibles = nullptr;
    kadmo::DatasetModel* m_agregadas = nullptr;
    std::unique_ptr<kadmo::Report> m_reporte;
};
