#include "client/caja/lineasventa.h"

#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

std::optional<int> VentanaLineas::edadExpediente() const
{
    if (!DMOdonto || !DMOdonto->Expe || !DMOdonto->Expe->active() || DMOdonto->Expe->isEmpty())
        return std::nullopt;
    return DMOdonto->Expe->fieldByName(QStringLiteral("EDAD")).asInteger();
}

LineasVenta::LineasVenta(QWidget* parent) : QWidget(parent)
{
    DBGrid1 = new kadmo::DBGrid(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton2 = new QToolButton(this);
    SpeedButton3 = new QToolButton(this);
    SpeedButton4 = new QToolButton(this);
    PanelSubtotal = new QFrame(this);
    LabelSubtotal = new QLabel(PanelSubtotal);
    LabelAnticipo = new QLabel(PanelSubtotal);
    Label15 = new QLabel(QStringLiteral("Prestación"), this);
    CEdit1 = new QLineEdit(this);
    CEdit2 = new QLineEdit(this);
    CEdit3 = new QLineEdit(this);
}

LineasVenta::~LineasVenta() = default;

kadmo::Dataset* LineasVenta::lineas() const { return DMLocal ? DMLocal->FBDetalleVtas : nullptr; }
void LineasVenta::LimpiarTabla() {}
void LineasVenta::Editar() {}
void LineasVenta::NoEditar() {}
void LineasVenta::CargarPrestacion() {}
kadmo::Currency LineasVenta::subtotal() const { return {}; }
kadmo::Currency LineasVenta::anticipoLineas() const { return {}; }
bool LineasVenta::tieneLineas() const { return false; }
void LineasVenta::actualizarPie() {}
void LineasVenta::setPrestacion(kadmo::Currency valor) { m_prestacion = valor; }
void LineasVenta::setIva(kadmo::Currency valor) { m_iva = valor; }
void LineasVenta::setImporteTotal(kadmo::Currency valor) { m_importeTotal = valor; }
QString LineasVenta::etiquetaPrestacion() const { return Label15->text(); }
void LineasVenta::SpeedButton1Click() {}
void LineasVenta::SpeedButton2Click() {}
void LineasVenta::SpeedButton3Click() {}
void LineasVenta::SpeedButton4Click() {}
bool LineasVenta::GridKeyEnter() { return true; }
void LineasVenta::ClaveCloseUp() {}
void LineasVenta::GridDblClick() {}
bool LineasVenta::enterClave() { return true; }
bool LineasVenta::enterCant() { return true; }
bool LineasVenta::enterPrecio() { return true; }
bool LineasVenta::grabar() { return true; }
void LineasVenta::mostrarImporte(QLineEdit*, kadmo::Currency) {}
