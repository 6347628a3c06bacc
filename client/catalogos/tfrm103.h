#pragma once
#include "client/catalogos/catalogo.h"

// "Clasificación de Pacientes": the patient classes (prestaciones) on which the discounts of
// the sales areas depend. A class may name the class of its holder ("Beneficiario": the
// employee whose child or spouse it covers) under government accounting.
class TFRM103 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM103(QWidget* parent = nullptr);

    static const QStringList Beneficiarios; // the holder classes offered

    int Presta = 0; // the class the list is put back on

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("PRESTACION"); }
    QString columnaAlEditar() const override { return QStringLiteral("DESCRIPCION"); }
    Paso alEnter(const QString& campo) override;
    void ubicar() override;
    void construirReporte(kadmo::Report& report) override;
};

namespace catalogos {
void registrarClasesDescuentosLaboratoriosYCambio();
} // namespace catalogos
