#pragma once
#include "client/catalogos/catalogo.h"

class QComboBox;
class QGroupBox;
class QToolButton;

// "Centros de Atención": the care centres of the campus (ctroatencion) with a page of
// details, and in a fold-out panel the campus's patient-file counter (controlexpedientes,
// one row per campus), set here by hand.
class TFRM100 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM100(QWidget* parent = nullptr);

    catalogos::PaginaDetalles* Detalles = nullptr;
    QComboBox* Programa = nullptr; // "Programa", under government accounting only
    QLabel* LabelPrograma = nullptr;

    // ---- Counter panel "Control de Expedientes"
    bool Ban1 = false;                     // the counter grid edits
    QToolButton* BtnExpedientes = nullptr; // "Consecutivo Expediente"
    QGroupBox* PanelExpedientes = nullptr;
    catalogos::GridCatalogo* DBGrid2 = nullptr;
    kadmo::DatasetModel* Modelo2 = nullptr;
    QPushButton* BitBtn5 = nullptr; // counter "&Insertar"
    QPushButton* BitBtn6 = nullptr; // counter "&Borrar"
    QPushButton* BitBtn7 = nullptr; // counter "&Grabar"
    QPushButton* BitBtn8 = nullptr; // counter "&Cancelar"

    // The label of the DESCRIPCION edit for the sector: "Clinica", "Escuela o Facultad", "Hospital".
    static QString etiquetaPorSector(int sector);

    void FormActivate();
    void ExpedientesClick();
    void EditarExpediente();
    void NoEditarExpediente();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void DBGrid2DblClick();

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("CENTRO"); }
    QVariant llaveDeLaFila() const override;
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("CENTRO"); }
    QString columnaAlEditar() const override { return QStringLiteral("DOMICILIO"); }
    Paso alEnter(const QString& campo) override;
    bool puedeGrabar() override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override;
    bool event(QEvent* event) override;

private:
    void programaElegido();
    void leerPrograma();
};
