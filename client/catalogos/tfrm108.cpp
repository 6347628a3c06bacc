/*
 * Shows the payment forms in an editable grid and describes their printed list, with the account
 * path added to both. The constructor builds the form and puts the cursor on the first row. From
 * then on Enter drives the work: alEnter checks the column just filled in and answers whether to
 * stay, go on or save. The row being typed lives in the TipoForma dataset of DMOdonto, which lista
 * hands to the base class.
 */
#include "client/catalogos/tfrm108.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QPushButton>

using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

namespace {

catalogos::Politica politica108()
{
    // Tab and the arrows keep their grid meaning here.
    catalogos::Politica p = catalogos::Politica::A();
    p.tabIgnorado = false;
    p.flechasCancelan = false;
    return p;
}

} // namespace

// Virtual calls made inside the TCatalogo constructor would not reach the overrides of this class,
// so construir and FormCreate are called from this body.
TFRM108::TFRM108(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM108"), QStringLiteral("Forma de Pago"), &FRM108, politica108(), parent)
{
    construir();
    resize(1000, 520);
    FormCreate();
    FormActivate();
}

void TFRM108::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM108"), [] { return new TFRM108(nullptr); });
}

Dataset* TFRM108::lista() const { return DMOdonto ? DMOdonto->TipoForma : nullptr; }

QList<Columna> TFRM108::columnas() const
{
    QList<Columna> c = {
        Columna::texto(QStringLiteral("IDTIPO"), QStringLiteral("Tipo"), 60).centrada().clave(),
        Columna::texto(QStringLiteral("TIPOPAGO"), QStringLiteral("Descripción"), 260).mayusculas(),
    };
    c << catalogos::columnasDeCuenta([this] { return lista(); }, 80);
    return c;
}

void TFRM108::abrir() { lista()->reopen(); }

void TFRM108::CatalogoContable() { catalogos::catalogoContable(); }

bool TFRM108::event(QEvent* e)
{
    // Qt sends this event each time the window becomes active, also on the return from a message
    // box.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TCatalogo::event(e);
}

void TFRM108::FormActivate()
{
    // With Ban set the cursor stays where it is; moving to the first row would leave the one in
    // use.
    if (!Ban && lista() && lista()->active())
        lista()->first();
}

TFRM108::Paso TFRM108::alEnter(const QString& campo)
{
    Dataset* d = lista();
    if (campo == QLatin1String("SUBCTAID")) {
        // The path is written straight into the dataset, so the model has to be told that the row
        // changed.
        catalogos::escribirNomenclatura(*d, catalogos::camposDeCuenta());
        Modelo->currentRowValuesChanged();
        return Paso::Grabar;
    }
    if (campo == QLatin1String("GENEROID"))
        CatalogoContable();
    // Without government accounting there is no account path to fill in, so the description is the
    // last column and Enter on it saves.
    if (campo == QLatin1String("TIPOPAGO") && !catalogos::contabilidadGubernamental())
        return Paso::Grabar;
    if (campo == QLatin1String("IDTIPO")) {
        const QVariant tipo = d->fieldByName(campo).value();
        if (tipo.isNull()) {
            rechazar(campo, QStringLiteral("Campo Obligatorio, vuelva a intentar"), true);
            return Paso::Quedarse;
        }
        if (!libre(
                *DMOdonto->Qry000, campo, QStringLiteral("tipo_formapago"), {{QStringLiteral("idtipo"), tipo.toInt()}},
                QStringLiteral("El tipo de pago ya se encuentra registrada, presione cualquier tecla para continuar."),
                true))
            return Paso::Quedarse;
        BitBtn3->setEnabled(true);
        CatalogoContable();
    }
    return Paso::Siguiente;
}

void TFRM108::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Forma de Pago"); });
    // Without government accounting the description takes the room of the account path.
    catalogos::ColumnaDeReporte descr
        = catalogos::columnaDeTexto(QStringLiteral("Descripción"), QStringLiteral("TIPOPAGO"), 81, 659);
    // From 81 the description ends at 81 + 214 = 295, just short of the account columns at 300; at
    // its full width it ends at 81 + 659 = 740.
    descr.anchoGubernamental = 214;
    QList<catalogos::ColumnaDeReporte> cols = {{QStringLiteral("Tipo"), QStringLiteral("IDTIPO"), 0, 76}, descr};
    cols << catalogos::columnasDeCuenta(catalogos::camposDeCuenta(), 300, 48, 180);
    catalogos::columnasDeReporte(r, cols);
}
