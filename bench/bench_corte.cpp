// The cash cut of a day of 2,000 notes on a box whose tables hold 100,000 and then
// 1,000,000 notes, as "&Generar" runs it (the notes read, the work rows rebuilt in one
// transaction, the bank cut, the totals row, the commit), against the same figures by plain
// queries on the same database in the same run: the day's notes with their payment rows, the
// sums per payment form, per exchange rate and per account (GROUP BY). The receipt report
// laid out over the work rows is timed apart. The plain queries only read, so a second ratio
// adds to them the work rows written the plainest way (receipts and totals inserted from
// SELECTs, one commit): the part of the cut no reading can match. The day is found by
// IX_REGISTROVTAS_DIA (FECHA, CAPTO) with the box compared as a value, the lines by
// IX_DETALLEVTAS_NOTA, the payment and payer rows by their keys, the work rows to replace by
// IX_CORTEDETALLADO_CAJA and IX_CORTEBANCARIO_CAJA.
//
//   build/<preset>/bin/bench_corte        (KADMO_BENCH_NOTAS=100000,1000000)
//
// KADMO_BENCH_RAIZ=<folder> keeps the installation and its seeded notes there between runs
// (seeding a million notes takes minutes): a later run seeds only the notes it lacks. Remove
// the folder after a change of the schema scripts, or the run measures the old schema.
#include "medianas.h"

#include "tests/support/datamodulesfixture.h"

#include "client/caja/corte.h"
#include "client/caja/corte_reportes.h"
#include "platform/report/reportoutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;

const QDate kDia(2026, 6, 15);
constexpr int kNotasDelDia = 2000;

QSqlDatabase clinica() { return DMConexion->FBOdonto->database(); }

void exec(const QString& sql)
{
    QSqlQuery q(clinica());
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Notes desde+1 .. hasta of box 1, captured by the demo cashier, with their payer, payment
// row and one sale line. The day measured gets notes 1 .. 2,000; the others fall on the
// days before it, about 2,000 a day.
void sembrar(int desde, int hasta)
{
    clinica().transaction();
    exec(QStringLiteral(
             "execute block as declare i integer; declare f date; declare forma integer; begin "
             "i = %1 + 1; "
             "while (i <= %2) do begin "
             "f = iif(:i <= %3, date '%4', dateadd(-(1 + (:i - %3) / %3) day to date '%4')); "
             "forma = mod(:i, 7); "
             "insert into registrovtas (num_caja, nota_vta, fecha, tipo_vta, status, capto, importe_tot, tipocambio,"
             " recibo, matricula) values (1, :i, :f, 'CONTADO', iif(mod(:i, 50) = 0, 'CA', 'GE'), 'cajero',"
             " iif(:forma = 2, 350.864, 250), iif(mod(:i, 3) = 0, 17.5432, 17.25), '1-' || :i, 0); "
             "insert into pagos_odontologia (num_caja, nota_vta, expediente, paciente, num_empl) values"
             " (1, :i, '00042/26', 'PACIENTE ' || :i, 0); "
             "insert into formapago (num_caja, nota_vta, importe_tot, dolares, pesos, cambio, prestacion, anticipo,"
             " credito, cheque, chequedll, complementaria, beca) values (1, :i, 250,"
             " iif(:forma = 2, 20, 0), iif(:forma in (0, 4), 250, iif(:forma = 5, 100, 0)), 0, 0, 0,"
             " iif(:forma = 1, 250, iif(:forma = 5, 150, 0)), iif(:forma = 3, 250, 0),"
             " iif(:forma = 6, 14.25, 0), iif(:forma = 2, 330.864, 0), 0); "
             "insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, cve_prod, cant, precio, porc_desc,"
             " prog, subsubcta, ftefinid, fondo) values (1, :i, 4001 + mod(:i, 4), 4, 1 + mod(:i, 4), 1, 250, 0,"
             " 12, 1 + mod(:i, 3), 1, '11'); "
             "i = i + 1; end end")
             .arg(desde)
             .arg(hasta)
             .arg(kNotasDelDia)
             .arg(kDia.toString(Qt::ISODate)));
    clinica().commit();
}

const caja::corte::ParametrosCorte kParametros{kDia, 1, QStringLiteral("cajero")};

void BM_Corte(benchmark::State& state, int)
{
    for (auto _ : state) {
        const caja::corte::ResultadoCorte r = caja::corte::generarCorte(kParametros);
        if (r.recibos.size() != kNotasDelDia) {
            state.SkipWithError("el corte no tiene las notas del día");
            return;
        }
        benchmark::DoNotOptimize(r.totales.todo);
    }
}

bool correr(benchmark::State& state, const QString& sql, int* filas = nullptr)
{
    QSqlQuery q(clinica());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        state.SkipWithError(q.lastError().text().toUtf8().constData());
        return false;
    }
    q.addBindValue(kDia);
    q.addBindValue(1);
    q.addBindValue(QStringLiteral("cajero"));
    if (!q.exec()) {
        state.SkipWithError(q.lastError().text().toUtf8().constData());
        return false;
    }
    int n = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0));
        ++n;
    }
    if (filas)
        *filas = n;
    return true;
}

// The same figures by plain queries on the bare Qt connection, each prepared at its run.
bool consultas(benchmark::State& state)
{
    const QString filtro = QStringLiteral(" where r.fecha = ? and r.num_caja + 0 = ? and r.capto = ?");
    const QString lista = QStringLiteral(
        "select r.nota_vta, r.status, r.importe_tot, r.tipocambio, p.paciente, f.pesos, f.dolares, f.credito,"
        " f.cheque, f.chequedll, f.beca, p.num_empl"
        " from registrovtas r"
        " join formapago f on f.num_caja = r.num_caja and f.nota_vta = r.nota_vta"
        " join pagos_odontologia p on p.num_caja = r.num_caja and p.nota_vta = r.nota_vta");
    const QString sumas = QStringLiteral(
        "select sum(f.pesos), sum(f.dolares), sum(f.cheque), sum(f.credito), sum(f.pesos + f.cheque),"
        " sum(r.importe_tot), sum(f.prestacion), sum(f.chequedll), sum(f.complementaria)"
        " from registrovtas r join formapago f on f.num_caja = r.num_caja and f.nota_vta = r.nota_vta");
    const QString porTipo = QStringLiteral(
        "select r.tipocambio, sum(f.dolares), sum(f.dolares * r.tipocambio), sum(f.chequedll)"
        " from registrovtas r join formapago f on f.num_caja = r.num_caja and f.nota_vta = r.nota_vta");
    const QString porCuenta = QStringLiteral(
        "select d.subsubcta, d.ftefinid, d.fondo, d.prog, d.codigo, sum(d.cant * d.precio)"
        " from registrovtas r join detallevtas d on d.num_caja = r.num_caja + 0 and d.nota_vta = r.nota_vta + 0");
    const QString vigente = QStringLiteral(" and r.status <> 'CA'");
    int filas = 0;
    if (!correr(state, lista + filtro + QStringLiteral(" order by r.nota_vta"), &filas)
        || !correr(state, sumas + filtro + vigente)
        || !correr(state, porTipo + filtro + vigente + QStringLiteral(" group by r.tipocambio"))
        || !correr(state, porCuenta + filtro + vigente
                              + QStringLiteral(" group by d.subsubcta, d.ftefinid, d.fondo, d.prog, d.codigo")))
        return false;
    if (filas != kNotasDelDia) {
        state.SkipWithError("la lista no tiene las notas del día");
        return false;
    }
    return true;
}

void BM_Consultas(benchmark::State& state, int)
{
    for (auto _ : state)
        if (!consultas(state))
            return;
}

bool escribir(benchmark::State& state, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(clinica());
    if (!q.prepare(sql)) {
        state.SkipWithError(q.lastError().text().toUtf8().constData());
        return false;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        state.SkipWithError(q.lastError().text().toUtf8().constData());
        return false;
    }
    return true;
}

// The plain queries, and then the cut's work rows written the plainest way, in one
// transaction: the box's previous rows deleted, the day's receipts and the totals row
// inserted by INSERT ... SELECT inside the engine, the commit. It computes no payment label
// (a receipt is EFECTIVO or CANCELADA) and writes no bank rows (a dozen; their sums are the
// per-account query), so it is about the least a cut that writes its rows can cost.
void BM_ConsultasEscritura(benchmark::State& state, int)
{
    const QString filtro = QStringLiteral(" where r.fecha = ? and r.num_caja + 0 = ? and r.capto = ?");
    const QVariantList dia{kDia, 1, QStringLiteral("cajero")};
    for (auto _ : state) {
        if (!consultas(state))
            return;
        clinica().transaction();
        const bool escrito
            = escribir(state, QStringLiteral("delete from cortebancario where num_caja = ? and fechacorte = ?"),
                       {1, kDia})
              && escribir(state, QStringLiteral("delete from cortedetallado where num_caja = ?"), {1})
              && escribir(state, QStringLiteral("delete from totales where num_caja = ?"), {1})
              && escribir(
                  state,
                  QStringLiteral("insert into cortedetallado (num_caja, nota_vta, nombre, tipo_pago, importe,"
                                 " usuario, num_empl)"
                                 " select r.num_caja, r.nota_vta, substring(p.paciente from 1 for 50),"
                                 " iif(r.status = 'CA', 'CANCELADA', 'EFECTIVO'), r.importe_tot, r.capto,"
                                 " nullif(p.num_empl, 0)"
                                 " from registrovtas r"
                                 " join pagos_odontologia p on p.num_caja = r.num_caja and p.nota_vta = r.nota_vta")
                      + filtro,
                  dia)
              && escribir(state,
                          QStringLiteral("insert into totales (num_caja, usuario, sumadvn, sumapesos, sumadolares,"
                                         " sumacheque, sumacredito, sumapesosche, sumatodo, sumadm, sumadoc,"
                                         " sumacomplemento, sumapagoreconocido, sumchdll)"
                                         " select 1, 'cajero', 0, sum(f.pesos), sum(f.dolares), sum(f.cheque),"
                                         " sum(f.credito), sum(f.pesos + f.cheque), sum(r.importe_tot),"
                                         " sum(f.prestacion), 0, sum(f.complementaria), 0, sum(f.chequedll)"
                                         " from registrovtas r"
                                         " join formapago f on f.num_caja = r.num_caja and f.nota_vta = r.nota_vta")
                              + filtro + QStringLiteral(" and r.status <> 'CA'"),
                          dia);
        if (!escrito) {
            clinica().rollback();
            return;
        }
        if (!clinica().commit()) {
            state.SkipWithError(clinica().lastError().text().toUtf8().constData());
            return;
        }
    }
}

// The receipt report over the cut's work rows: read and laid out.
void BM_Relacion(benchmark::State& state, int)
{
    caja::corte::generarCorte(kParametros);
    caja::corte::ReportesCorte reportes;
    caja::corte::DatosReportes d;
    d.fecha = kDia;
    d.caja = 1;
    d.usuario = QStringLiteral("cajero");
    d.rango = caja::corte::rangoDeNotas(kDia, 1, d.usuario);
    for (auto _ : state) {
        reportes.preparar(d);
        kadmo::RecordingSink sink;
        reportes.recibos().output(sink);
        benchmark::DoNotOptimize(sink.pages().size());
    }
}

std::vector<int> tamanos()
{
    std::vector<int> out;
    const QString env = qEnvironmentVariable("KADMO_BENCH_NOTAS");
    for (const QString& s : (env.isEmpty() ? QStringLiteral("100000,1000000") : env).split(QLatin1Char(',')))
        if (s.trimmed().toInt() >= kNotasDelDia)
            out.push_back(s.trimmed().toInt());
    std::sort(out.begin(), out.end());
    return out;
}

// The notes of box 1 already seeded in a kept installation.
int notasSembradas()
{
    QSqlQuery q(clinica());
    if (!q.exec(QStringLiteral("select count(*) from registrovtas where num_caja = 1")) || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

using Instalacion = kadmo::bench::InstalacionMedida;

std::string nombre(const char* base, int n) { return std::string(base) + "/" + std::to_string(n); }

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    MedianReporter reporter;
    const std::vector<int> sizes = tamanos();
    try {
        const Instalacion inst;
        kadmo::test::Modulos m;
        m.publicar();
        int sembradas = notasSembradas();
        for (int n : sizes) {
            if (sembradas > n) {
                std::fprintf(stderr, "bench_corte: la caja 1 ya tiene %d notas, más de %d\n", sembradas, n);
                return 1;
            }
            QElapsedTimer t;
            t.start();
            sembrar(sembradas, n);
            sembradas = n;
            std::printf("notes of box 1: %d (seeded in %.1f s)\n", n, t.elapsed() / 1000.0);
            std::fflush(stdout);
            benchmark::ClearRegisteredBenchmarks();
            benchmark::RegisterBenchmark(nombre("Corte/generar", n).c_str(), BM_Corte, n)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(nombre("Corte/consultas", n).c_str(), BM_Consultas, n)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(nombre("Corte/consultas+escritura", n).c_str(), BM_ConsultasEscritura, n)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(nombre("Corte/relacion", n).c_str(), BM_Relacion, n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
            benchmark::RunSpecifiedBenchmarks(&reporter);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_corte: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    std::printf("\nmedians, wall time (this process's CPU time in brackets), milliseconds; a day of %d notes\n",
                kNotasDelDia);
    kadmo::bench::printCores();
    double primero = -1, primeroConsultas = -1;
    for (int n : sizes) {
        const std::string c = nombre("Corte/generar", n), q = nombre("Corte/consultas", n),
                          w = nombre("Corte/consultas+escritura", n), r = nombre("Corte/relacion", n);
        if (reporter.median(c) <= 0 || reporter.median(q) <= 0)
            continue;
        std::printf("  %8d notes: cut %8.1f (%7.1f)  plain queries %8.1f (%7.1f)  ratio %.2f  receipt report %.1f", n,
                    reporter.median(c), reporter.cpuMedian(c), reporter.median(q), reporter.cpuMedian(q),
                    reporter.median(c) / reporter.median(q), reporter.median(r));
        if (reporter.median(w) > 0)
            std::printf("\n            plain queries and plain writing of the work rows %8.1f (%7.1f)  ratio %.2f",
                        reporter.median(w), reporter.cpuMedian(w), reporter.median(c) / reporter.median(w));
        if (primero > 0)
            std::printf("; growth from %d: cut %.2f, plain %.2f", sizes.front(), reporter.median(c) / primero,
                        reporter.median(q) / primeroConsultas);
        else {
            primero = reporter.median(c);
            primeroConsultas = reporter.median(q);
        }
        std::printf("\n");
    }
    if (sizes.size() > 1)
        std::printf("logarithmic growth from %d to %d notes is about %.2f; linear is %.1f\n", sizes.front(),
                    sizes.back(), std::log(double(sizes.back())) / std::log(double(sizes.front())),
                    double(sizes.back()) / double(sizes.front()));
    return 0;
}
