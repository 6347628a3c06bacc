#pragma once
#include "client/catalogos/catalogo.h"

class QGroupBox;
class QToolButton;

// "Bancos": the banks of the finance database (cg_banco) with their chart-of-accounts path
// and currency, and in a fold-out panel the program attached to each bank
// (cg_bancoporprograma, one per bank). Deleting a bank leaves its program rows.
class TFRM110 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM110(QWidget* parent = nullptr);
    static void registrar();

    static const QStringList& monedas(); // "1 - Moneda Nacional", "2 - Moneda Extranjera"

    // ---- Program panel "Banco Programas"
    bool Ban1 = false;                   // the program grid edits
    QToolButton* BtnProgramas = nullptr; // "..."
    QGroupBox* PanelProgramas = nullptr;
    catalogos::GridCatalogo* DBGrid2 = nullptr;
    catalogos::ModeloCatalogo* Modelo2 = nullptr;
    QPushButton* BitBtn5 = nullptr; // program "&Insertar"
    QPushButton* BitBtn6 = nullptr; // program "&Borrar"
    QPushButton* BitBtn7 = nullptr; // program "&Grabar"
    QPushButton* BitBtn8 = nullptr; // program "&Cancelar"

    void ProgramasClick();
    void EditarPrograma();
    void NoEditarPrograma();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void DBGrid2DblClick();
    // Enter in the program grid: the pair check, then a save.
    bool DBGrid2Enter(const QModelIndex& index);

    // The window has no report of its own.
    void previewReport() override {}
    bool printerSetup() override { return false; }

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("BANCOID"); }
    QString columnaAlInsertar() const override { return QStringLiteral("BANCOID"); }
    QString columnaAlEditar() const override { return QStringLiteral("GENEROID"); }
    Paso alEnter(const QString& campo) override;
    bool puedeGrabar() override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override { (void)report; }
};
