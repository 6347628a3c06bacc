/*
 * Lays out the printed statistics: the constructor walks kPaginas, pairs each entry with its
 * criterion by dataset name and builds a letter report with header, detail and footer bands. The
 * texts that can change later, such as client, faculty, chart file and period, are filled in by
 * the bands' before-print callbacks. setPeriodo therefore has to come before a page is printed.
 */
#include "client/admisiones/tfrm302r.h"

#include "client/admisiones/estadisticas.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/report/reportitems.h"

TFRM302R* FRM302R = nullptr;

using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;

namespace {

struct Disenio {
    const char* nombre;
    const char* dataset;
    const char* titulo;
};

// The order here is the order of paginas(). The second text has to equal the criterion's dataset
// name letter for letter, or the page finds no label field and no chart.
const Disenio kPaginas[] = {
    {"Edades", "est_edad", "Edad"},
    {"Genero", "est_genero", "Sexo"},
    {"Tipo de Paciente", "est_tipopaciente", "Tipo Paciente"},
    {"Motivo Consulta", "est_motivocons", "Motivo Cons."},
    {"Ocupación", "est_ocupa", "Ocupación"},
    {"Recibieron Atención", "est_atencion", "Recibieron Atención"},
};

} // namespace

TFRM302R::TFRM302R(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FRM302R"));
    for (const Disenio& d : kPaginas) {
        Pagina p;
        p.nombre = QString::fromUtf8(d.nombre);
        p.dataset = QString::fromLatin1(d.dataset);
        p.titulo = QString::fromUtf8(d.titulo);
        // Without a match the label field and the picture path stay empty; with several, the last
        // one counts, as the loop goes on.
        for (const auto& c : admisiones::estadisticas::criterios()) {
            if (c.dataset == p.dataset) {
                p.etiqueta = c.campoEtiqueta;
                p.grafica = c.archivo;
            }
        }
        p.reporte = std::make_unique<Report>(p.nombre);
        Report& r = *p.reporte;
        r.setPageSize(QPageSize(QPageSize::Letter));
        r.setOrientation(QPageLayout::Portrait);
        ReportBand* t = r.addBand(ReportBandType::PageHeader, 520);
        t->addImage(QStringLiteral("Logo"), QRectF(0, 0, 90, 60));
        t->addLabel(QStringLiteral("Cliente"), QString(), QRectF(100, 0, 500, 18));
        t->addLabel(QStringLiteral("Facultad"), QString(), QRectF(100, 20, 500, 18));
        t->addLabel(QStringLiteral("Titulo"), QStringLiteral("Estadisticas Admisiones"), QRectF(100, 40, 300, 18));
        t->addSysData(QStringLiteral("Fecha"), kadmo::ReportSysData::Data::Date, QRectF(450, 40, 150, 18),
                      QStringLiteral("Fecha: "));
        t->addLabel(QStringLiteral("Periodo"), QString(), QRectF(100, 60, 500, 18));
        t->addImage(QStringLiteral("Grafica"), QRectF(0, 90, 640, 385));
        t->addLabel(QStringLiteral("Columna1"), p.titulo, QRectF(0, 495, 400, 18));
        t->addLabel(QStringLiteral("Columna2"), QStringLiteral("Total"), QRectF(420, 495, 100, 18));
        // The callback keeps its own copy of the path, because p is a local that is moved away at
        // the end of the turn.
        const QString grafica = p.grafica;
        t->setBeforePrint([this, grafica](ReportBand& band) {
            const kadmo::ReportHeaderTexts h = kadmo::reportHeaderTexts();
            band.report()->itemAs<kadmo::ReportLabel>(QStringLiteral("Cliente"))->setText(h.clientName);
            band.report()->itemAs<kadmo::ReportLabel>(QStringLiteral("Facultad"))->setText(h.facultyName);
            band.report()->itemAs<kadmo::ReportImage>(QStringLiteral("Logo"))->setFile(h.logoPath);
            band.report()
                ->itemAs<kadmo::ReportImage>(QStringLiteral("Grafica"))
                ->setFile(kadmo::Paths::resolve(grafica));
            // The dates are read when the band prints: 1 and 31 March 2024 give "Del 01/03/2024 Al
            // 31/03/2024".
            band.report()
                ->itemAs<kadmo::ReportLabel>(QStringLiteral("Periodo"))
                ->setText(QStringLiteral("Del ") + m_desde.toString(QStringLiteral("dd/MM/yyyy"))
                          + QStringLiteral(" Al ") + m_hasta.toString(QStringLiteral("dd/MM/yyyy")));
            return true;
        });
        ReportBand* det = r.addBand(ReportBandType::Detail, 18);
        det->addField(QStringLiteral("Etiqueta"), p.etiqueta, QRectF(0, 0, 400, 18));
        det->addField(QStringLiteral("Total"), QStringLiteral("TOTAL"), QRectF(420, 0, 100, 18));
        ReportBand* pie = r.addBand(ReportBandType::PageFooter, 20);
        kadmo::ReportLabel* producto = pie->addLabel(QStringLiteral("Pie"), QString(), QRectF(0, 0, 300, 18));
        pie->setBeforePrint([producto](ReportBand&) {
            producto->setText(kadmo::productFooterText(kadmo::reportHeaderTexts()));
            return true;
        });
        // Pagina holds a unique_ptr and cannot be copied. The move leaves the Report at its
        // address, so pointers into it stay good.
        m_paginas.push_back(std::move(p));
    }
    // Until setPeriodo is called, the period is the day of construction at both ends.
    const QDate hoy = kadmo::Clock::today();
    setPeriodo(hoy, hoy);
}

TFRM302R::~TFRM302R()
{
    // The check keeps the end of one instance from clearing a pointer that names another.
    if (FRM302R == this)
        FRM302R = nullptr;
}

void TFRM302R::setPeriodo(const QDate& desde, const QDate& hasta)
{
    m_desde = desde;
    m_hasta = hasta;
}
