#pragma once
#include "platform/currency.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

class TFRM401_4;

// What the sale lines need of the payment window that holds them. The payment window
// implements it; tests hand the widget a fake.
class VentanaLineas {
public:
    virtual ~VentanaLineas() = default;

    // The note number shown in the window (`Nota`, box "Nota de Pago").
    virtual int nota() const = 0;
    // The chosen sales area's product type (`TIPO_PROD` of the sales-area box); 0 when none.
    virtual int tipoProd() const = 0;
    // The service-type code ("AD", "AE", ...).
    virtual QString dirigidoa() const = 0;
    // The payer's benefit class (`Presta`).
    virtual int presta() const = 0;
    // The benefit discount percent (`Descuento`), which the lines compute and the window keeps.
    virtual int descuento() const = 0;
    virtual void setDescuento(int porcentaje) = 0;
    // The patient file box's text as typed (blanks are trimmed by the reader).
    virtual QString expediente() const = 0;
    // The age of the admission chosen in the file-opening dialog; none when no admission
    // was chosen.
    virtual std::optional<int> edadApertura() const = 0;
    // The age of the patient of the loaded patient file; none when no file is loaded. By
    // default the row of `DMOdonto.Expe` (its `EDAD`), the file the window accepted.
    virtual std::optional<int> edadExpediente() const;
    // Mode switch on "Registrar".
    virtual bool registrando() const = 0;
    // The three service boxes (service type, sales area, place of care) on or off.
    virtual void serviciosHabilitados(bool habilitados) = 0;
    // The window's "&Registrar Información" button on or off.
    virtual void registrarHabilitado(bool habilitado) = 0;
};

// The sale lines of the payment note: the grid over the workstation's work table
// `detallevtas`, the four line buttons, the totals and the benefit discount.
//
// Geometry is fixed, as the payment-form dialog moves the grid and the subtotal panel
// when it shows or hides the advance line (grid height 161 or 128, panel top 189 or 154).
class LineasVenta : public QWidget {
    Q_OBJECT
public:
    explicit LineasVenta(QWidget* parent = nullptr);
    ~LineasVenta() override;

    void setVentana(VentanaLineas* ventana) { m_ventana = ventana; }
    VentanaLineas* ventana() const { return m_ventana; }

    // Empties the work table and reopens it.
    void LimpiarTabla();
    // Line-editing state on / off; leaving it recomputes the totals.
    void Editar();
    void NoEditar();
    // The benefit discount of the payer: sets the window's `Descuento` and the caption.
    void CargarPrestacion();

    // The lines' sum of TOTAL (the "SubTotal" footer) and of PORCENTAJE ("Anticipo").
    kadmo::Currency subtotal() const;
    kadmo::Currency anticipoLineas() const;
    bool tieneLineas() const;
    // Recomputes the footer after code changed the work table (e.g. the advance shares).
    void actualizarPie();

    // "Prestación" (CEdit1), "IVA" (CEdit2), "Importe Total" (CEdit3).
    kadmo::Currency prestacion() const { return m_prestacion; }
    kadmo::Currency iva() const { return m_iva; }
    kadmo::Currency importeTotal() const { return m_importeTotal; }
    void setPrestacion(kadmo::Currency valor);
    void setIva(kadmo::Currency valor);
    void setImporteTotal(kadmo::Currency valor);
    // The benefit caption (`Label15`).
    QString etiquetaPrestacion() const;

    // A line is being added or edited (`Ban`).
    bool Ban = false;
    // Price-list key of the line being checked (`cve_prod`).
    int cve_prod = 0;

    kadmo::DBGrid* DBGrid1 = nullptr;
    kadmo::DatasetModel* DBDetallevtas = nullptr;
    QToolButton* SpeedButton1 = nullptr; // "Agregar Registro"
    QToolButton* SpeedButton2 = nullptr; // "Borrar Registro"
    QToolButton* SpeedButton3 = nullptr; // "Grabar Información"
    QToolButton* SpeedButton4 = nullptr; // "Cancelar Registro"
    QFrame* PanelSubtotal = nullptr;
    QLabel* LabelSubtotal = nullptr; // footer "SubTotal"
    QLabel* LabelAnticipo = nullptr; // footer "Anticipo"
    QLabel* Label15 = nullptr;       // "Prestación" / "Prestación 25 %"
    QLineEdit* CEdit1 = nullptr;     // "Prestación"
    QLineEdit* CEdit2 = nullptr;     // "IVA"
    QLineEdit* CEdit3 = nullptr;     // "Importe Total"

    // The grid and the subtotal as the advance line wants them (shorter grid, subtotal higher)
    // or not, at the widget's designed height; a taller or shorter widget moves the rows below
    // the grid with its bottom edge and gives or takes the difference from the grid.
    void acomodarAnticipo(bool visible);

    // Grid columns.
    enum Columna { ColClave = 0, ColDescripcion, ColCant, ColPrecio, ColTotal, ColPorcentaje };

public slots:
    void SpeedButton1Click(); // add a line
    void SpeedButton2Click(); // delete the current line
    void SpeedButton3Click(); // save the line
    void SpeedButton4Click(); // cancel the line
    // Enter in the grid on its current cell; false when Enter must not move on.
    bool GridKeyEnter();
    // The "Clave" drop-down closed on a choice: the treatment-payment check.
    void ClaveCloseUp();
    // Double-click on a line: the additional description.
    void GridDblClick();

signals:
    // The totals or the lines changed (after NoEditar).
    void totalesCambiados();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void acomodar();
    int m_altoGrid = 161;                  // the grid's height at the designed height
    int m_arribaSubtotal = 189;            // the subtotal's top at the designed height
    QList<std::pair<QWidget*, int>> m_pie; // the totals and their captions, with their designed tops

    kadmo::Dataset* lineas() const;
    void prepararModelo();
    void reabrir();
    void confirmarEditor();
    bool buscarPrecio(const QVariant& clave);
    void limpiarClave();
    bool revisarClave(bool copiar);
    bool enterClave();
    bool enterCant();
    bool enterPrecio();
    bool grabar();
    kadmo::Currency sumaDe(const QString& campo) const;
    void mostrarImporte(QLineEdit* edit, kadmo::Currency valor);

    VentanaLineas* m_ventana = nullptr;
    TFRM401_4* m_descripcion = nullptr; // used when start-up made none
    kadmo::Currency m_prestacion;
    kadmo::Currency m_iva;
    kadmo::Currency m_importeTotal;
};
