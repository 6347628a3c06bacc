// The twelve admission statistics over 100,000 admissions of a campus, as the statistics
// window reads them (each criterion's procedure opened with the range and scope, its rows
// and labels read), against the same twelve counts by plain GROUP BY queries on the same
// database in the same run: the limit. Drawing the charts and saving their pictures is timed
// apart.
//
//   build/<preset>/bin/bench_estadisticas          (KADMO_BENCH_ADMISIONES=100000)
#include "medianas.h"

#include "tests/support/conteosdirectos.h"
#include "tests/support/datamodulesfixture.h"

#include "client/admisiones/estadisticas.h"
#include "platform/ui/grafica.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;
namespace est = admisiones::estadisticas;

// These bounds match the seed: sembrar spreads the dates over the 365 days from 2026-01-01, so mod
// 364 falls on 2026-12-31 and each seeded admission lies inside the range. Both sides of the
// comparison use them.
const QDate kDesde(2026, 1, 1);
const QDate kHasta(2026, 12, 31);

// Goes through DMConexion, so the modules must be published before the first call.
QSqlDatabase clinica() { return DMConexion->FBOdonto->database(); }

// Throws on failure, so that a broken seed ends the run in main's catch instead of being timed
// over partial data.
void exec(const QString& sql)
{
    QSqlQuery q(clinica());
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The admissions, their general data and their history, spread over every answer.
void sembrar(int n)
{
    exec(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'ANEXO BOSQUES', 'LRV')"));
    clinica().transaction();
    // The loop runs inside the server: one statement, not three round trips per admission. It is
    // executed directly because Qt's prepare would take each :i for a bound placeholder. For i =
    // 34 it writes folio 100034, dated 2026-02-04, status CA (34 is a multiple of 17), centre CA,
    // age 37, sex F, patient type A, motivocons 7 and ocupacion 4; its history gets lugar 2, teeth
    // M, soft tissues R and habit 3.
    exec(QStringLiteral(
             "execute block as declare i integer = 0; begin "
             "while (i < %1) do begin "
             "insert into admision (folio, fecha, status, centro, tipoadmision) values "
             "(100000 + :i, dateadd(mod(:i, 365) day to date '2026-01-01'), iif(mod(:i, 17) = 0, 'CA', 'AU'), "
             "iif(mod(:i, 3) = 0, 'CB', 'CA'), 'N'); "
             "insert into datosgenerales (folio, edad, sexo, tipopaciente, motivocons, ocupacion) values "
             "(100000 + :i, 3 + mod(:i, 80), iif(mod(:i, 2) = 0, 'F', 'M'), iif(mod(:i, 5) = 0, 'I', 'A'), "
             "mod(:i, 9), mod(:i * 7, 9)); "
             "insert into antecedentes (folio, harecibidoad, lugar, cond_dientes, cond_tej_blandos, habito_cep, "
             "tartaro) values (100000 + :i, iif(mod(:i, 3) = 0, 'S', 'N'), mod(:i, 8), "
             "substring('BMR' from mod(:i, 3) + 1 for 1), substring('BMR' from mod(:i, 5) / 2 + 1 for 1), "
             "substring('123N' from mod(:i, 4) + 1 for 1), iif(mod(:i, 4) = 0, 'S', 'N')); "
             "i = i + 1; end end")
             .arg(n));
    clinica().commit();
}

// Dates and city repeat what BM_GroupBy filters on; a change here needs the same change there for
// the times to stay comparable.
est::Alcance alcance()
{
    est::Alcance a;
    a.inicial = kDesde;
    a.final = kHasta;
    a.ciudad = QStringLiteral("LRV");
    a.centro = QStringLiteral("CA");
    return a;
}

void BM_Ventana(benchmark::State& state)
{
    const est::Alcance a = alcance();
    for (auto _ : state) {
        qint64 total = 0;
        for (const est::Criterio& c : est::criterios()) {
            kadmo::Dataset* d = est::dataset(c);
            // Opened anew in each iteration, so the cost of the procedure is timed along with
            // reading its rows.
            est::abrir(*d, a);
            total += est::suma(est::filas(*d, c));
        }
        // The total is of no interest in itself; using it keeps the compiler from dropping the
        // work that produced it.
        benchmark::DoNotOptimize(total);
    }
}

void BM_GroupBy(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 total = 0;
        for (const est::Criterio& c : est::criterios()) {
            QSqlQuery q(clinica());
            // Must be set before the query runs; it spares Qt from caching rows for scrolling
            // back, which this loop does not do.
            q.setForwardOnly(true);
            q.prepare(kadmo::test::consultaDeConteo(c.dataset, QStringLiteral("c.CIUDAD = 'LRV'")));
            // Bound by position: the start of the range first, then its end.
            q.addBindValue(kDesde);
            q.addBindValue(kHasta);
            if (!q.exec()) {
                // SkipWithError only marks the run as failed; the return is what leaves the timing
                // loop.
                state.SkipWithError(q.lastError().text().toUtf8().constData());
                return;
            }
            while (q.next())
                total += q.value(1).toLongLong();
        }
        benchmark::DoNotOptimize(total);
    }
}

// The charts of the twelve criteria drawn and saved, from rows already read.
void BM_Graficas(benchmark::State& state)
{
    // The rows are read and turned into points before the loop, so the database plays no part in
    // the time of the charts.
    const est::Alcance a = alcance();
    QList<QList<kadmo::Grafica::Punto>> puntos;
    for (const est::Criterio& c : est::criterios()) {
        kadmo::Dataset* d = est::dataset(c);
        est::abrir(*d, a);
        QList<kadmo::Grafica::Punto> p;
        for (const est::Fila& f : est::filas(*d, c))
            p.append({f.etiqueta, double(f.total)});
        puntos.append(p);
    }
    kadmo::Grafica g;
    g.resize(640, 385);
    const QString carpeta = QDir::tempPath() + QStringLiteral("/kadmo-bench-graficas");
    for (auto _ : state) {
        for (int i = 0; i < puntos.size(); ++i) {
            // With twelve criteria, indexes 2, 5, 8 and 11 are drawn as bars and the other eight
            // as pies.
            g.setTipo(i % 3 == 2 ? kadmo::Grafica::Tipo::Barras : kadmo::Grafica::Tipo::Pastel);
            g.setPuntos(puntos.at(i));
            g.guardarBmp(carpeta + QStringLiteral("/%1.bmp").arg(i));
        }
    }
    // Outside the timed loop. File names come from the index alone, so later iterations write to
    // the same paths and the folder does not grow with the iteration count.
    QDir(carpeta).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    MedianReporter reporter;
    // A variable that is set but is not an integer reads as 0, and the seed then inserts no
    // admissions.
    const int n = qEnvironmentVariableIsSet("KADMO_BENCH_ADMISIONES")
                      ? qEnvironmentVariableIntValue("KADMO_BENCH_ADMISIONES")
                      : 100000;
    try {
        // Order matters: the installation, then the modules, then publishing them, and only then
        // the seed, which needs the connection. They live until the end of the try block, so the
        // benchmarks must run inside it.
        kadmo::bench::BenchInstallation inst;
        kadmo::test::Modulos m;
        m.publicar();
        sembrar(n);
        std::printf("admissions: %d\n", n);
        // The name is also the key by which the median is looked up after the runs; change both
        // together.
        benchmark::RegisterBenchmark("Estadisticas/ventana", BM_Ventana)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Estadisticas/group-by", BM_GroupBy)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Estadisticas/graficas", BM_Graficas)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_estadisticas: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    const double ventana = reporter.median("Estadisticas/ventana");
    const double limite = reporter.median("Estadisticas/group-by");
    kadmo::bench::printCores();
    // A median that is not positive, as when a filter leaves a benchmark out, skips the results
    // and the division; the program still returns 0.
    if (ventana > 0 && limite > 0) {
        std::printf("median twelve criteria (window's data):  %9.2f ms\n", ventana);
        std::printf("median twelve plain GROUP BY queries:    %9.2f ms\n", limite);
        std::printf("ratio window / GROUP BY: %.2f\n", ventana / limite);
        std::printf("median twelve charts drawn and saved:    %9.2f ms\n", reporter.median("Estadisticas/graficas"));
    }
    return 0;
}
