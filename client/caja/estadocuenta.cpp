#include "client/caja/estadocuenta.h"

#include "client/caja/edocta_anterior.h"
#include "client/caja/edocta_comun.h"
#include "client/data/tdmodonto.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/storedproc.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"

#include <QStringList>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

namespace caja {

using namespace edocta;

const QString kSinEstadoDeCuenta
    = QStringLiteral("No se ecunetra información para generar el estado de cuenta, vuelva a intentar");

namespace {

// Amounts come from the procedure as exact decimals of four places; they are taken as the
// ten-thousandths they hold.
Currency importe(Dataset* d, const char* campo) { return d->fieldByName(QLatin1String(campo)).asCurrency(); }

bool esCargo(Dataset* edo) { return texto(edo, "TIPO_MOV") == QLatin1String("1"); }

} // namespace

QString pacienteDelEstadoDeCuenta(const QString& paterno, const QString& materno, const QString& nombre)
{
    return paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombre.trimmed();
}

bool consultarEstadoDeCuenta(const QString& expediente, const QString& campus)
{
    kadmo::StoredProc* p = DMOdonto->edocta;
    p->close();
    p->reopen({{QStringLiteral("P_EXPEDIENTE"), expediente}, {QStringLiteral("P_CAMPUS"), campus}});
    return !p->isEmpty();
}

std::unique_ptr<Report> reporteEstadoDeCuenta(const QString& expediente, const QString& paciente, const QString& centro,
                                              Currency& saldoFinal)
{
    auto r = nuevoReporte(QStringLiteral("Estado de Cuenta"), expediente, paciente);

    Dataset* edo = DMOdonto->edocta;
    r->setDataset(edo);

    kadmo::ReportGroup* grupo = r->addGroup(QStringLiteral("Recibo"), 50);
    grupo->setKeyField(QStringLiteral("RECIBO"));
    ReportBand* gh = grupo->header();
    etiqueta(gh, QStringLiteral("LArea"), QStringLiteral("Área de Servicio"), 0, 4, 110, true);
    // A long area or classification goes on in more lines; what is under them moves down.
    ReportLabel* area = etiqueta(gh, QStringLiteral("Area"), QString(), 112, 4, 250);
    etiqueta(gh, QStringLiteral("LClasificacion"), QStringLiteral("Clasificación de Servicio"), 370, 4, 150, true);
    ReportLabel* clasif = etiqueta(gh, QStringLiteral("Clasificacion"), QString(), 522, 4, 198);
    for (ReportLabel* l : {area, clasif}) {
        l->setWrapAndGrow();
    }
    const double y = 28;
    encabezadosDeMovimientos(gh, y);
    gh->addShape(QStringLiteral("RuloEncabezado"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(0, 46, 720, 0));

    // Each receipt starts its own balance; its service area is the login's centre and its
    // classification the sales area named by the movement's service type.
    gh->setBeforePrint([edo, centro, &saldoFinal, area, clasif](ReportBand&) {
        saldoFinal = Currency();
        Dataset* c = DMOdonto->CtroAtencion4;
        c->reopen({{QStringLiteral("CENTRO"), centro}});
        Dataset* a = DMOdonto->AreaVenta4;
        a->reopen({{QStringLiteral("DESCR"), texto(edo, "TIPO_SERV")}});
        area->setText(texto(c, "DESCR"));
        clasif->setText(texto(a, "DESCR"));
        return true;
    });

    ReportBand* det = r->addBand(ReportBandType::Detail, 16);
    valor(
        det, QStringLiteral("ReciboPago"), [edo] { return texto(edo, "RECIBOPAGO"); }, kRecibo, 0, 78);
    valor(
        det, QStringLiteral("FechaMov"),
        [edo] { return edo->fieldByName(QStringLiteral("FECHA_MOV")).asDate().toString(QStringLiteral("dd/MM/yyyy")); },
        kFecha, 0, 78);
    // A long concept goes on in lines of its own column; the row grows to hold them.
    ReportLabel* concepto = valor(
        det, QStringLiteral("Concepto"), [edo] { return texto(edo, "CONCEPTO"); }, kConcepto, 0, 275);
    concepto->setWrapAndGrow();
    valor(
        det, QStringLiteral("Cargo"), [edo] { return esCargo(edo) ? importe(edo, "IMPORTE").format() : QString(); },
        kCargo, 0, kAncho, false, Qt::AlignRight);
    valor(
        det, QStringLiteral("Abono"),
        [edo]() -> QVariant {
            if (!esCargo(edo))
                return importe(edo, "IMPORTE").format();
            // What was paid when the charge was made; a charge carried over from a
            // previous balance paid nothing then.
            if (importe(edo, "SALDO_ANT") == Currency())
                return (importe(edo, "IMPORTE") - importe(edo, "SALDO")).format();
            return QString();
        },
        kAbono, 0, kAncho, false, Qt::AlignRight);
    valor(
        det, QStringLiteral("Saldo"), [edo] { return importe(edo, "SALDO").format(); }, kSaldo, 0, kAncho, false,
        Qt::AlignRight);
    det->setBeforePrint([edo, &saldoFinal](ReportBand&) {
        if (esCargo(edo))
            saldoFinal = importe(edo, "SALDO");
        else
            saldoFinal -= importe(edo, "IMPORTE");
        return true;
    });

    ReportBand* gf = grupo->addFooter(26);
    gf->addShape(QStringLiteral("Regla"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(kCargo, 2, 280, 0));
    etiqueta(gf, QStringLiteral("LSaldoTotal"), QStringLiteral("Saldo Total"), kAbono, 6, kAncho, true, Qt::AlignRight);
    valor(
        gf, QStringLiteral("SaldoTotal"), [&saldoFinal] { return importeConEspacio(saldoFinal); }, kSaldo, 6, kAncho,
        true, Qt::AlignRight);
    return r;
}

} // namespace caja
