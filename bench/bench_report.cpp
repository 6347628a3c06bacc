// Laying out and rendering a 1,000-row report to PDF, against painting the same texts at
// the same places straight onto the same kind of PDF device: the price of the band model
// (groups, sums, measuring, the page model) over the bare painting.
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/report/reportoutput.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 1000;

// Fills an empty report with the same bands and rows for all three benchmarks, so their times
// refer to one document. Fields are tied to the rows by key: the second argument of addField or
// addTotal must be spelled as in the QVariantMap.
void buildReport(kadmo::Report& report)
{
    using namespace kadmo;
    report.setTitle(QStringLiteral("Relación de Recibos"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setMargins(QMarginsF(12.7, 12.7, 12.7, 12.7));
    addStandardHeader(report, QStringLiteral("Relación de Recibos de Caja 3"));
    // The left edges 0, 90, 350 and 510 are repeated in the group, detail and summary bands;
    // moving a column means changing it in each band that uses it.
    ReportBand* columns = report.addBand(ReportBandType::ColumnHeader, 20);
    columns->addLabel("T1", "NO.RECIBO", QRectF(0, 2, 80, 14));
    columns->addLabel("T2", "NOMBRE", QRectF(90, 2, 250, 14));
    columns->addLabel("T3", "FORMA DE PAGO", QRectF(350, 2, 150, 14));
    columns->addLabel("T4", "IMPORTE", QRectF(510, 2, 100, 14))->setAlignment(Qt::AlignRight);
    QList<QVariantMap> rows;
    rows.reserve(kRows);
    // Integer division gives four consecutive rows the same NOTA: rows 0 to 3 get 3-1000 and rows
    // 996 to 999 get 3-1249, 250 receipts in all. Amounts run from 150 to 350 in steps of 12.5;
    // row 20 gets 150 + 3 * 12.5 = 187.5.
    for (int i = 0; i < kRows; ++i)
        rows << QVariantMap{{"NOTA", QStringLiteral("3-%1").arg(1000 + i / 4)},
                            {"NOMBRE", QStringLiteral("PACIENTE NUMERO %1 DE LA CLINICA").arg(i)},
                            {"TIPO_PAGO", i % 3 ? QStringLiteral("EFECTIVO") : QStringLiteral("TARJETA / PESOS")},
                            {"IMPORTE", 150.0 + (i % 17) * 12.5}};
    report.setRows(rows);
    ReportGroup* nota = report.addGroup("Nota", 18);
    nota->setKeyField("NOTA");
    nota->header()->addField("Nota", "NOTA", QRectF(0, 2, 80, 14));
    // For receipt 3-1000 the amounts are 150, 162.5, 175 and 187.5, which add up to 675.
    nota->addFooter(18)->addTotal("SumaNota", "IMPORTE", QRectF(510, 2, 100, 14));
    ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
    detail->addField("Nombre", "NOMBRE", QRectF(90, 1, 250, 14));
    detail->addField("Tipo", "TIPO_PAGO", QRectF(350, 1, 150, 14));
    ReportLabel* importe = detail->addField("Importe", "IMPORTE", QRectF(510, 1, 100, 14));
    importe->setAlignment(Qt::AlignRight);
    importe->setFormatter(kadmo::formatReportMoney);
    ReportBand* summary = report.addBand(ReportBandType::Summary, 30);
    summary->addLabel("Saldo", "SALDO FINAL DEL CORTE", QRectF(300, 8, 200, 14));
    // The amounts of the 1,000 rows add up to 249,737.5.
    summary->addTotal("Total", "IMPORTE", QRectF(510, 8, 100, 14));
}

QPageLayout letter()
{
    // No margins and full-page mode put the painter's origin at the corner of the paper, so the
    // captured rectangles are painted without a further shift.
    QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void BM_ReportToPdf(benchmark::State& state)
{
    kadmo::Report report;
    buildReport(report);
    for (auto _ : state) {
        // A new buffer for each iteration keeps one PDF from being appended to another. It is
        // declared before the sink that points to it, so it outlives the sink.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        kadmo::PdfSink sink(&buffer);
        report.output(sink);
        benchmark::DoNotOptimize(buffer.data().size());
    }
    // Prepared once more after the timing, only to count pages; the count can be compared with
    // that of BM_DirectPainterPdf to see that both sides produced the same number.
    state.counters["pages"] = double(report.prepare().pageCount());
}
// The name of the function is the key main looks up, and the unit must stay milliseconds, because
// the reporter keeps the time in the benchmark's own unit.
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The layout alone, to show which part of the cost is the model's.
void BM_ReportLayoutOnly(benchmark::State& state)
{
    kadmo::Report report;
    buildReport(report);
    for (auto _ : state)
        benchmark::DoNotOptimize(report.prepare().pageCount());
}
BENCHMARK(BM_ReportLayoutOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same texts, fonts and places, taken once from a layout, painted with nothing else.
void BM_DirectPainterPdf(benchmark::State& state)
{
    // Built and laid out before the loop, so the painting side pays nothing for the layout it
    // copies.
    kadmo::Report report;
    buildReport(report);
    const kadmo::ReportDocument doc = report.prepare();
    // Just what drawText needs, with the rectangle still in report units.
    struct Text {
        QRectF rect;
        QFont font;
        int flags;
        QString text;
    };
    QList<QList<Text>> pages;
    for (const kadmo::ReportPage& page : doc.pages) {
        QList<Text> texts;
        for (const kadmo::ReportPageItem& item : page.items) {
            // Items of other kinds and empty texts are left out, so this side paints text alone.
            // TextDontClip lets a text wider than its rectangle be painted whole.
            if (item.kind == kadmo::ReportPageItem::Kind::Text && !item.text.isEmpty())
                texts << Text{item.rect, item.font, int(item.alignment | Qt::AlignTop) | Qt::TextDontClip, item.text};
        }
        // Added even when it holds no texts, so the page count stays that of the document.
        pages << texts;
    }
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before the painter begins, because the first page is opened at that moment and a
        // later layout would only apply from the next page.
        writer.setPageLayout(letter());
        QPainter painter(&writer);
        // Turns report units into device dots: dots per inch divided by units per inch.
        const double scale = writer.resolution() / kadmo::ReportUnits::kPerInch;
        for (int p = 0; p < pages.size(); ++p) {
            // The painter already starts on a first page, so n pages need n - 1 calls; one more
            // would leave a blank page.
            if (p > 0)
                writer.newPage();
            for (const Text& t : pages[p]) {
                painter.setFont(t.font);
                const QRectF r(t.rect.left() * scale, t.rect.top() * scale, t.rect.width() * scale,
                               t.rect.height() * scale);
                painter.drawText(r, t.flags, t.text);
            }
        }
        // Ending the painter finishes the PDF; the buffer is complete only after this, so its size
        // is read afterwards.
        painter.end();
        benchmark::DoNotOptimize(buffer.data().size());
    }
    state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_DirectPainterPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the medians so the ratio can be printed after the runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the bare function name, without the repetitions suffix that the console shows.
    std::map<std::string, double> medians; // milliseconds
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Mean, deviation and the other aggregates pass through here too; only the median is
            // kept.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // chosen, or a DISPLAY, is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt removes its own options from argc and argv first and the benchmark library takes its own
    // next, so only what neither knows is reported as unrecognized.
    QApplication app(argc, argv);
    // Fixed texts, so the settings file of the machine plays no part.
    kadmo::setReportHeaderTextsProvider([] {
        return kadmo::ReportHeaderTexts{QString(), "Universidad", "Facultad de Odontología", "KADMO", "2025"};
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto report = reporter.medians.find("BM_ReportToPdf");
    const auto direct = reporter.medians.find("BM_DirectPainterPdf");
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    // A benchmark filter can leave either median out; then only the core count is printed. The
    // last test guards the division.
    if (report != reporter.medians.end() && direct != reporter.medians.end() && direct->second > 0) {
        std::printf("median report layout + PDF (%d rows): %.3f ms\n", kRows, report->second);
        std::printf("median direct QPainter to PDF:        %.3f ms\n", direct->second);
        const auto layout = reporter.medians.find("BM_ReportLayoutOnly");
        if (layout != reporter.medians.end())
            std::printf("median layout alone:                  %.3f ms\n", layout->second);
        std::printf("ratio report / direct: %.2f\n", report->second / direct->second);
    }
    return 0;
}
