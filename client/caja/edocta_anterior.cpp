/*
 * Builds the statement of account of the previous system as a banded report over the Edo dataset
 * of DMOdoAnterior. The function only lays out bands and hands over callbacks; the data is read
 * later, when the report runs them. The group header opens the datasets of its note and clears the
 * running balance, the detail rows read Edo together with what the header opened, and the footer
 * prints the balance the closing row left. The header must therefore run before its rows, and the
 * rows before the footer. The balance lives in the caller's variable, which the callbacks hold by
 * reference.
 */
#include "client/caja/edocta_anterior.h"

#include "client/caja/edocta_comun.h"

#include "client/data/tdmodoanterior.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

namespace caja {

using namespace edocta;

namespace {

// Goes through a double on the way to Currency. It does not test for an open dataset or a current
// row as texto does, so the caller must know there is one.
Currency importe(Dataset* d, const char* campo)
{
    return Currency::fromDouble(d->fieldByName(QLatin1String(campo)).asFloat());
}

} // namespace

// Works on the text of Currency::format() and relies on a one-character symbol right after the
// optional sign. For "-$1,234.50", mid(2) leaves "1,234.50" and the result is "-$ 1,234.50"; for
// "$1,234.50", mid(1) drops just the symbol and gives "$ 1,234.50".
QString importeConEspacio(Currency i)
{
    QString t = i.format(); // "$1,234.50" or "-$1,234.50"
    if (t.startsWith(QLatin1Char('-')))
        return QStringLiteral("-$ ") + t.mid(2);
    return QStringLiteral("$ ") + t.mid(1);
}

std::unique_ptr<Report> reporteEstadoCuentaAnterior(const QString& expediente, const QString& paciente,
                                                    Currency& saldoFinal)
{
    auto r = nuevoReporte(QStringLiteral("Estado de Cuenta Sistema Anterior"), expediente, paciente);
    r->previewOptions().actualSize = true;

    Dataset* edo = DMOdoAnterior->Edo;
    r->setDataset(edo);

    kadmo::ReportGroup* nota = r->addGroup(QStringLiteral("Nota"), 66);
    nota->setKeyField(QStringLiteral("NOTA_VTA"));
    ReportBand* gh = nota->header();
    etiqueta(gh, QStringLiteral("LArea"), QStringLiteral("Área de Servicio"), 0, 4, 110, true);
    // A long area or classification goes on in more lines; what is under them moves down.
    ReportLabel* area = etiqueta(gh, QStringLiteral("Area"), QString(), 112, 4, 250);
    etiqueta(gh, QStringLiteral("LClasificacion"), QStringLiteral("Clasificación de Servicio"), 370, 4, 150, true);
    ReportLabel* clasif = etiqueta(gh, QStringLiteral("Clasificacion"), QString(), 522, 4, 198);
    for (ReportLabel* l : {area, clasif}) {
        l->setWrapAndGrow();
    }
    ReportLabel* labCaption = etiqueta(gh, QStringLiteral("LLaboratorio"), QString(), 0, 20, 110, true);
    ReportLabel* labNombre = etiqueta(gh, QStringLiteral("Laboratorio"), QString(), 112, 20, 600);
    // The headings are 15 units high, so they end at 59, above the rule at 62 and inside the 66
    // units of the header. Changing one of these numbers means checking the others.
    const double y = 44;
    encabezadosDeMovimientos(gh, y);
    gh->addShape(QStringLiteral("RuloEncabezado"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(0, 62, 720, 0));

    // The group's note: its service, its classification and, for an external laboratory,
    // the laboratory of its first line.
    gh->setBeforePrint([edo, &saldoFinal, area, clasif, labCaption, labNombre](ReportBand&) {
        // Cleared at the start of each group; without it, a note with no closing movement would
        // print the total of the note before it.
        saldoFinal = Currency();
        const QString numero = edo->fieldByName(QStringLiteral("NOTA_VTA")).asString().trimmed();
        Dataset* n = DMOdoAnterior->NotaAnticipo;
        n->reopen({{QStringLiteral("NOTA"), numero}});
        // The detail lines are opened for notes paid as ANTICIPO. For other notes the dataset is
        // closed, so that the laboratory test below cannot pick up the rows of an earlier note.
        Dataset* d = DMOdoAnterior->Detallevtas1;
        if (texto(n, "TIPOPAGO") == QLatin1String("ANTICIPO"))
            d->reopen({{QStringLiteral("NOTA_VTA"), numero}});
        else
            d->close();
        // Both lookups take their keys from the row of NotaAnticipo, so they have to follow its
        // reopening above. The description read from TipoServicio1 also decides, by its exact
        // wording, whether the laboratory line appears.
        DMOdoAnterior->TipoServicio1->reopen({{QStringLiteral("TIPO"), texto(n, "TIPO")}});
        DMOdoAnterior->ClasifServ1->reopen(
            {{QStringLiteral("TIPO"), texto(n, "TIPO")}, {QStringLiteral("SERVICIO"), texto(n, "SERVICIO")}});
        const QString tipo = texto(DMOdoAnterior->TipoServicio1, "DESCR");
        area->setText(tipo);
        clasif->setText(texto(DMOdoAnterior->ClasifServ1, "DESCR"));
        if (tipo == QLatin1String("LABORATORIOS EXTERNOS")) {
            // Stays empty when the detail is closed or has no rows, which includes external
            // laboratory notes not paid as ANTICIPO.
            QString lab;
            if (d->active() && !d->isEmpty()) {
                d->first();
                lab = texto(d, "LABORATORIO");
            }
            Dataset* l = DMOdoAnterior->LabExt1;
            l->reopen({{QStringLiteral("LAB"), lab}});
            labCaption->setText(QStringLiteral("Laboratorio"));
            labNombre->setText(texto(l, "SUBSUBCTA") + QLatin1Char(' ') + texto(l, "DESCR"));
        } else {
            // The same two labels serve all the groups, so a note without a laboratory has to
            // blank what an earlier one wrote.
            labCaption->setText(QString());
            labNombre->setText(QString());
        }
        return true;
    });

    ReportBand* det = r->addBand(ReportBandType::Detail, 16);
    // Type "1" is a charge; any other value is treated as a credit by the two columns that use
    // this test.
    auto cargo
        = [edo] { return edo->fieldByName(QStringLiteral("TIPO_MOV")).asString().trimmed() == QLatin1String("1"); };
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
        det, QStringLiteral("Cargo"),
        [edo, cargo] { return cargo() ? importeConEspacio(importe(edo, "IMPORTE")) : QString(); }, kCargo, 0, kAncho,
        false, Qt::AlignRight);
    // A credit shows its own amount. A charge normally leaves the column blank, but one with a
    // previous balance of 0 shows the advance of the note the group header opened. A charge of 500
    // with SALDO_ANT 0 and ANTICIPO 200 thus prints $ 500.00 under Cargo and $ 200.00 under Abono
    // on one row.
    valor(
        det, QStringLiteral("Abono"),
        [edo, cargo]() -> QVariant {
            if (!cargo())
                return importeConEspacio(importe(edo, "IMPORTE"));
            Dataset* n = DMOdoAnterior->NotaAnticipo;
            if (edo->fieldByName(QStringLiteral("SALDO_ANT")).asFloat() == 0 && n->active() && !n->isEmpty())
                return importeConEspacio(importe(n, "ANTICIPO"));
            return QString();
        },
        kAbono, 0, kAncho, false, Qt::AlignRight);
    ReportLabel* saldo = valor(
        det, QStringLiteral("Saldo"), [edo] { return importeConEspacio(importe(edo, "SALDO")); }, kSaldo, 0, kAncho,
        false, Qt::AlignRight);
    // Only the note's last movement carries its balance into the group's total.
    det->setBeforePrint([edo, &saldoFinal, saldo](ReportBand&) {
        // EstadoCuenta is asked again for each row, and its first column, taken by position, is
        // compared with CONSEC. With rows 1, 2 and 3 and an answer of 3, the third alone turns
        // bold and gives its SALDO to the total. An empty answer counts as 0.
        const QString numero = edo->fieldByName(QStringLiteral("NOTA_VTA")).asString().trimmed();
        Dataset* e = DMOdoAnterior->EstadoCuenta;
        e->reopen({{QStringLiteral("NOTA_VTA"), numero}});
        const int ultimo = e->isEmpty() ? 0 : e->field(0).asInteger();
        const bool cierra = edo->fieldByName(QStringLiteral("CONSEC")).asInteger() == ultimo;
        if (cierra)
            saldoFinal += importe(edo, "SALDO");
        saldo->setBold(cierra);
        return true;
    });

    ReportBand* gf = nota->addFooter(26);
    // Starts at the Cargo column and is 280 wide, so it ends at 720, the right edge of the Saldo
    // column (630 + 90) and of the heading rule.
    gf->addShape(QStringLiteral("Regla"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(kCargo, 2, 280, 0));
    etiqueta(gf, QStringLiteral("LSaldoTotal"), QStringLiteral("Saldo Total"), kAbono, 6, kAncho, true, Qt::AlignRight);
    // The lambda reads the balance when the footer prints; passing the value here would fix it at
    // what it was while the report was being built.
    valor(
        gf, QStringLiteral("SaldoTotal"), [&saldoFinal] { return importeConEspacio(saldoFinal); }, kSaldo, 6, kAncho,
        true, Qt::AlignRight);
    return r;
}

} // namespace caja
