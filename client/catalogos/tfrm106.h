#pragma once
#include "client/catalogos/catalogo.h"

class QLineEdit;
class QStandardItemModel;

namespace kadmo {
class DBMaskEdit;
}

// "Laboratorios Externos": the dental laboratories of the campus. Each one is a
// sub-sub-account of the laboratories' branch of the chart of accounts: the user picks it
// and the window copies its number, name and path.
class TFRM106 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM106(QWidget* parent = nullptr);

    static const QVariantList RamaLaboratorios; // genero 2, grupo 1, rubro 1, cuenta 9, subcuenta 1
    static const QString YaRegistrado;          // "Este laboratorio ya se encuentra registrado, ..."
    static const QString ProgramaNoNumerico;    // the program typed is no number (%1)

    catalogos::PaginaDetalles* Detalles = nullptr;
    kadmo::DBMaskEdit* Telefono = nullptr;
    QLineEdit* Programa = nullptr;           // "Programa", with the programs' look-up
    QStandardItemModel* Programas = nullptr; // number and name of each program
    int SB = 0;                              // the laboratory the list is put back on

    // Whether the picked laboratory is registered on any campus.
    bool laboratorioRegistrado();
    // The program typed is a number (or nothing); otherwise the user is told.
    bool programaValido();

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("SUBSUBCTA"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlEditar() const override { return QStringLiteral("DOMICILIO"); }
    Paso alEnter(const QString& campo) override;
    bool puedeGrabar() override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override;
    QList<QVariantMap> filasReporte() override;
};
