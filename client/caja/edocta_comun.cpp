/*
 * Creates the page, the labels and the movement headings from which an account statement is put
 * together. nuevoReporte comes first and returns a report with its header and patient line; the
 * caller then adds its own bands and fills them with etiqueta for fixed text and valor for text
 * worked out at print time. Both kinds of label go through etiqueta, so size and height are set in
 * one place. The column positions are shared constants, which keeps headings and rows aligned.
 */
#include "client/caja/edocta_comun.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"

using kadmo::Dataset;
using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

namespace caja::edocta {

// A null dataset also gives empty text, since the pointer is tested before anything is called on
// it.
QString texto(Dataset* d, const char* campo)
{
    return d && d->active() && !d->isEmpty() ? d->fieldByName(QLatin1String(campo)).asString().trimmed() : QString();
}

// The height is fixed at 15 units for 8-point text. Text that may need more lines has to call
// setWrapAndGrow on the label returned.
ReportLabel* etiqueta(ReportBand* b, const QString& nombre, const QString& t, double x, double y, double w,
                      bool negrita, Qt::Alignment a)
{
    ReportLabel* l = b->addLabel(nombre, t, QRectF(x, y, w, 15));
    l->setPointSize(8);
    l->setBold(negrita);
    l->setAlignment(a);
    return l;
}

// The label starts with no text and takes it from `v` later. The formatter just turns the value
// into a string, so amounts and dates must come out of `v` already formatted.
ReportLabel* valor(ReportBand* b, const QString& nombre, std::function<QVariant()> v, double x, double y, double w,
                   bool negrita, Qt::Alignment a)
{
    ReportLabel* l = etiqueta(b, nombre, QString(), x, y, w, negrita, a);
    l->setValue(std::move(v));
    l->setFormatter([](const QVariant& x) { return x.toString(); });
    return l;
}

std::unique_ptr<Report> nuevoReporte(const QString& titulo, const QString& expediente, const QString& paciente)
{
    auto r = std::make_unique<Report>(titulo);
    r->setPageSize(QPageSize(QPageSize::Letter));
    r->setOrientation(QPageLayout::Portrait);
    r->setMargins(QMarginsF(12.7, 12.7, 12.7, 12.7));
    r->previewOptions().maximized = true;
    kadmo::addStandardHeader(*r, titulo);

    ReportBand* columnas = r->addBand(ReportBandType::ColumnHeader, 22);
    etiqueta(columnas, QStringLiteral("LExpediente"), QStringLiteral("Expediente"), 0, 2, 70, true);
    etiqueta(columnas, QStringLiteral("Expediente"), expediente.trimmed(), 72, 2, 100);
    etiqueta(columnas, QStringLiteral("LPaciente"), QStringLiteral("Paciente"), 190, 2, 60, true);
    // The patient's whole name, in a second line when it is long: the statement names whom
    // it is for.
    ReportLabel* nombre = etiqueta(columnas, QStringLiteral("Paciente"), paciente, 252, 2, 460);
    nombre->setWrapAndGrow();
    return r;
}

// Each heading starts where its column does. Concepto runs from 160 to 430, ten units short of
// Cargo at 440, and the amount columns, 90 wide, leave five between them: 440 + 90 = 530, and
// Abono starts at 535. The amounts are aligned right to match their rows.
void encabezadosDeMovimientos(ReportBand* gh, double y)
{
    etiqueta(gh, QStringLiteral("HRecibo"), QStringLiteral("Recibo Pago"), kRecibo, y, 78, true);
    etiqueta(gh, QStringLiteral("HFecha"), QStringLiteral("Fecha"), kFecha, y, 78, true);
    etiqueta(gh, QStringLiteral("HConcepto"), QStringLiteral("Concepto"), kConcepto, y, 270, true);
    etiqueta(gh, QStringLiteral("HCargo"), QStringLiteral("Cargo"), kCargo, y, kAncho, true, Qt::AlignRight);
    etiqueta(gh, QStringLiteral("HAbono"), QStringLiteral("Abono"), kAbono, y, kAncho, true, Qt::AlignRight);
    etiqueta(gh, QStringLiteral("HSaldo"), QStringLiteral("Saldo"), kSaldo, y, kAncho, true, Qt::AlignRight);
}

} // namespace caja::edocta
