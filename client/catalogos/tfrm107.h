#pragma once
#include "client/catalogos/catalogo.h"

#include <optional>

class QComboBox;
class QFrame;
class QToolButton;

// "Lista de Precios": the products and services the cashier sells, one list per sales area
// of the campus (listaprecios), with unit, price, validity and, under government accounting,
// program, sub-sub-account, VAT type and class and the invoicing key. In a fold-out panel,
// the copy of an area's list to an area of another city and the delete of an area's list.
class TFRM107 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM107(QWidget* parent = nullptr);
    static void registrar();

    // The product code of a key in an area: the area's number followed by the key's first
    // three digits padded with zeros to three, the whole cut to six digits. Area 7 and key 12
    // give 7012, area 15 and key 5 give 15005, key 1234 in area 7 gives 7123, area 1234 and
    // key 5 give 123400. No code for an empty or negative key.
    static std::optional<int> codigoProducto(int tipoProd, const QVariant& cveProd);

    // ---- Top bar
    QComboBox* Area = nullptr; // "Área de Ventas" of the campus
    QToolButton* BtnDuplicados = nullptr;

    // ---- Fold-out panel "Duplicados"
    QFrame* PanelDuplicados = nullptr;
    QComboBox* Ciudad = nullptr;      // target city
    QComboBox* AreaDestino = nullptr; // target area in that city
    QComboBox* Programa = nullptr;    // program the copied prices take
    QPushButton* BitBtn5 = nullptr;   // "&Generar Lista de Precios"
    QPushButton* BitBtn6 = nullptr;   // "&Borrar Lista de Precios"

    // The area chosen on top: reads its list and the look-ups under its account path.
    void AreaElegida();
    void DuplicadosClick();
    void CiudadElegida();
    void AreaDestinoElegida();
    void ProgramaElegido();
    void BitBtn5Click(); // copy the list to the target area
    void BitBtn6Click(); // delete the list of the area chosen on top

    int tipoProd() const; // the area chosen on top, 0 when none

    // The prices the last copy could not take, each with the code it would have had.
    struct NoCopiado {
        int clave = 0;
        int codigo = 0;
        bool operator==(const NoCopiado& o) const { return clave == o.clave && codigo == o.codigo; }
    };
    QList<NoCopiado> NoCopiados;

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("CODIGO"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("CVE_PROD"); }
    QString columnaAlEditar() const override { return QStringLiteral("DESCR"); }
    Paso alEnter(const QString& campo) override;
    bool puedeGrabar() override;
    bool insertaFilas() const override;
    void modoPropio(bool editando) override;
    void construirReporte(kadmo::Report& report) override;
    QList<QVariantMap> filasReporte() override;

private:
    struct AreaElegidaInfo {
        int tipoProd = 0;
        QString descr;
        QString ciudad;
        QString nomenclatura;
        QVariantList cuentas; // genero ... subcuenta
    };
    void cargar();
    bool precioAdmitido() const;
    void leerArea();
    void limpiarCopia();
    void reabrirSubsubcuentas();
    QList<QPair<QVariant, QString>> clasesDeIva() const;
    QVariant porcentajeDeIva(const QVariant& tipo) const;

    AreaElegidaInfo m_area;
};
