// Patient look-ups on 100,000 and 1,000,000 patients, each against the same SELECT run
// directly on the same connection two ways: a bare QSqlQuery prepared once (it runs in one
// transaction the driver never ends, so it sees no other commit and holds back garbage
// collection: a limit no client could live with), and a statement kept on the bare client
// library the way the client keeps its look-ups (read-only read-committed transaction),
// whose ratio says what the Dataset layer costs:
//  - the payment window's file look-up: DMOdonto.Expe opened with the window's Firebird
//    form (file number and campus "starting with"), through the Dataset layer;
//  - a surname-prefix look-up of the general data through the Dataset layer.
// Both run first on the schema as db/ makes it, then again with the indexes this file
// proposes, so the run shows which index makes the growth logarithmic. The names path's
// duplicate check of admissions ('%' + text + '%', no index can serve it) is timed too.
//
//   build/<preset>/bin/bench_busqueda_pacientes [--benchmark_filter=...]
// KADMO_BENCH_PACIENTES=100000,1000000 chooses the sizes (ascending).
// KADMO_BENCH_ESCRITURA_ASINCRONA=1 turns the clinic database's forced writes off first
// (gfix -write async), to show what the synchronous commit of every open costs.
#include "medianas.h"
#include "pacientes.h"

#include "client/caja/tfrm401.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/contextosesion.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/keptstatements.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;

using kadmo::bench::pacientes::expedienteDe;
using kadmo::bench::pacientes::paciente;
using kadmo::bench::pacientes::paternoDe;
using kadmo::bench::pacientes::tamanos;

// The surname index db/ makes; the run times the look-ups without and with it. (The
// file look-up needs none: joined to the care centres, it reads IX_EXPEDIENTES_CENTRO
// (CENTRO, EXPEDIENTE) with the centre equal and the number "starting with", a range of
// the index; the plans printed at the end show it.)
const char* const kIndices[][2] = {
    {"IX_DATOSGENERALES_PATERNO", "CREATE INDEX IX_DATOSGENERALES_PATERNO ON datosgenerales (PATERNO)"},
};

const QString kSqlPaterno
    = QStringLiteral("select d.folio, d.paterno, d.materno, d.paciente, d.edad, d.fecha_nac from datosgenerales d "
                     "where d.paterno starting with cast(:paterno as varchar(40))");

struct Entorno {
    std::unique_ptr<kadmo::bench::BenchInstallation> inst;
    std::unique_ptr<kadmo::IniFile> ini;
    std::unique_ptr<TDMLocal> local;
    std::unique_ptr<TDMConexion> conexion;
    std::unique_ptr<TDMOdonto> odonto;
    std::unique_ptr<kadmo::Dataset> paterno;
    // The bare client library's statement kept the same way, beside the client's.
    std::unique_ptr<kadmo::fb::KeptStatements> bare;
    int pacientes = 0;

    kadmo::Connection& clinica() { return *conexion->FBOdonto; }
};

Entorno* g = nullptr;

void ejecutar(const QString& sql, const QVariantList& valores = {})
{
    kadmo::bench::pacientes::ejecutar(g->clinica().database(), sql, valores);
}

void poblarHasta(int n)
{
    kadmo::bench::pacientes::poblar(g->clinica().database(), g->pacientes, n);
    g->pacientes = std::max(g->pacientes, n);
}

void crearIndices(bool crear)
{
    // Kept statements keep the plan they were prepared with: every look-up prepares again
    // on the new indexes.
    g->clinica().dropKeptStatements();
    g->bare.reset();
    for (const auto& ix : kIndices) {
        if (crear) {
            ejecutar(QString::fromLatin1(ix[1]));
            ejecutar(QStringLiteral("SET STATISTICS INDEX %1").arg(QString::fromLatin1(ix[0])));
        } else {
            ejecutar(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(ix[0])));
        }
    }
    // The Dataset layer re-prepares at every open; the bare queries are prepared anew by
    // the next benchmark, so both see the new plan.
}

using kadmo::bench::pacientes::planDe;

QString g_ultimoPlan[4];

// ---- the payment window's file look-up

void BM_ExpeCliente(benchmark::State& state, int n)
{
    kadmo::Dataset& expe = *g->odonto->Expe;
    expe.close();
    expe.setSql(TFRM401::sqlExpediente(true));
    int i = 0;
    qint64 filas = 0;
    for (auto _ : state) {
        expe.close();
        expe.paramByName(QStringLiteral("EXPEDIENTE")).setValue(expedienteDe(paciente(n, i++)));
        expe.paramByName(QStringLiteral("CD")).setValue(QStringLiteral("LRV"));
        expe.open();
        for (expe.first(); !expe.eof(); expe.next()) {
            for (kadmo::Field* f : expe.fields())
                benchmark::DoNotOptimize(f->asString());
            ++filas;
        }
    }
    expe.close();
    state.counters["filas"] = benchmark::Counter(double(filas) / double(std::max<qint64>(1, i)));
}

// The bare query: prepared once (the limit), or prepared at every look-up as the Dataset
// layer does, to show which part of the difference is the prepare.
void directo(benchmark::State& state, const QString& sql, bool prepararCadaVez, QString* plan,
             const std::function<void(QSqlQuery&, int)>& enlazar)
{
    auto preparar = [&](QSqlQuery& q) {
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            state.SkipWithError(q.lastError().text().toUtf8().constData());
            return false;
        }
        return true;
    };
    QSqlQuery q(g->clinica().database());
    if (!preparar(q))
        return;
    if (plan)
        *plan = planDe(q);
    int i = 0;
    qint64 filas = 0;
    for (auto _ : state) {
        if (prepararCadaVez) {
            q = QSqlQuery(g->clinica().database());
            if (!preparar(q))
                return;
        }
        enlazar(q, i++);
        if (!q.exec()) {
            state.SkipWithError(q.lastError().text().toUtf8().constData());
            return;
        }
        const int cols = q.record().count();
        while (q.next()) {
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(q.value(c).toString());
            ++filas;
        }
    }
    state.counters["filas"] = benchmark::Counter(double(filas) / double(std::max(1, i)));
}

// The same SELECT on a statement kept by the client library alone (read-only read-committed
// transaction, prepared once), its values read as text: what the Dataset layer adds on top is
// the rest of the client's time.
void mantenido(benchmark::State& state, const QString& sql, const std::function<QVariantList(int)>& valores)
{
    if (!g->bare)
        g->bare = std::make_unique<kadmo::fb::KeptStatements>(g->clinica().attachmentHandle(), 4);
    kadmo::bench::pacientes::mantenido(state, *g->bare, sql, valores);
}

void enlazarExpe(QSqlQuery& q, int n, int i)
{
    q.bindValue(0, expedienteDe(paciente(n, i)));
    q.bindValue(1, QStringLiteral("LRV"));
}

void BM_ExpeDirecto(benchmark::State& state, int n)
{
    directo(state, TFRM401::sqlExpediente(true), false, &g_ultimoPlan[0],
            [n](QSqlQuery& q, int i) { enlazarExpe(q, n, i); });
}

void BM_ExpeMantenido(benchmark::State& state, int n)
{
    mantenido(state, TFRM401::sqlExpediente(true), [n](int i) {
        return QVariantList{expedienteDe(paciente(n, i)), QStringLiteral("LRV")};
    });
}

void BM_ExpeDirectoPreparando(benchmark::State& state, int n)
{
    directo(state, TFRM401::sqlExpediente(true), true, nullptr, [n](QSqlQuery& q, int i) { enlazarExpe(q, n, i); });
}

// ---- surname prefix

void BM_PaternoCliente(benchmark::State& state, int n)
{
    kadmo::Dataset& d = *g->paterno;
    int i = 0;
    qint64 filas = 0;
    for (auto _ : state) {
        d.close();
        d.paramByName(QStringLiteral("paterno")).setValue(paternoDe(paciente(n, i++)).left(8));
        d.open();
        for (d.first(); !d.eof(); d.next()) {
            for (kadmo::Field* f : d.fields())
                benchmark::DoNotOptimize(f->asString());
            ++filas;
        }
    }
    d.close();
    state.counters["filas"] = benchmark::Counter(double(filas) / double(std::max<qint64>(1, i)));
}

void BM_PaternoDirecto(benchmark::State& state, int n)
{
    directo(state, kSqlPaterno, false, &g_ultimoPlan[1],
            [n](QSqlQuery& q, int i) { q.bindValue(0, paternoDe(paciente(n, i)).left(8)); });
}

void BM_PaternoMantenido(benchmark::State& state, int n)
{
    mantenido(state, kSqlPaterno, [n](int i) { return QVariantList{paternoDe(paciente(n, i)).left(8)}; });
}

void BM_PaternoDirectoPreparando(benchmark::State& state, int n)
{
    directo(state, kSqlPaterno, true, nullptr,
            [n](QSqlQuery& q, int i) { q.bindValue(0, paternoDe(paciente(n, i)).left(8)); });
}

// ---- the admission's duplicate-name check: '%' + text + '%' on three columns

void BM_ValidaNombreDirecto(benchmark::State& state, int n)
{
    QSqlQuery q(g->clinica().database());
    q.setForwardOnly(true);
    if (!q.prepare(TFRM401::SqlValidaNombre)) {
        state.SkipWithError(q.lastError().text().toUtf8().constData());
        return;
    }
    g_ultimoPlan[2] = planDe(q);
    int i = 0;
    for (auto _ : state) {
        q.bindValue(0, QStringLiteral("%") + paternoDe(paciente(n, i++)) + QStringLiteral("%"));
        q.bindValue(1, QStringLiteral("%LOPEZ%"));
        q.bindValue(2, QStringLiteral("%MARIA JOSE%"));
        if (!q.exec()) {
            state.SkipWithError(q.lastError().text().toUtf8().constData());
            return;
        }
        while (q.next())
            benchmark::DoNotOptimize(q.value(0));
    }
}

std::string nombre(const char* base, int n, bool indices)
{
    return std::string(base) + (indices ? "+indices" : "") + "/" + std::to_string(n);
}

void registrar(int n, bool indices)
{
    const auto unit = benchmark::kMicrosecond;
    auto add = [&](const char* base, void (*fn)(benchmark::State&, int)) {
        return benchmark::RegisterBenchmark(nombre(base, n, indices).c_str(), fn, n)->Unit(unit);
    };
    add("Expe/cliente", BM_ExpeCliente)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Expe/directo", BM_ExpeDirecto)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Expe/directo-preparando", BM_ExpeDirectoPreparando)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Expe/mantenido", BM_ExpeMantenido)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Paterno/cliente", BM_PaternoCliente)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Paterno/directo", BM_PaternoDirecto)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Paterno/directo-preparando", BM_PaternoDirectoPreparando)->Repetitions(5)->ReportAggregatesOnly(true);
    add("Paterno/mantenido", BM_PaternoMantenido)->Repetitions(5)->ReportAggregatesOnly(true);
    if (!indices)
        add("ValidaNombre/directo", BM_ValidaNombreDirecto)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
}

void imprimir(const MedianReporter& r, const std::vector<int>& sizes)
{
    std::printf("\nmedians, wall time (this process's CPU time in brackets), microseconds\n");
    kadmo::bench::printCores();
    for (bool indices : {false, true}) {
        std::printf("\n%s\n", indices ? "with IX_DATOSGENERALES_PATERNO on datosgenerales (PATERNO), as db/ makes it"
                                      : "without IX_DATOSGENERALES_PATERNO");
        for (const char* what : {"Expe", "Paterno"}) {
            double first = -1;
            double firstDirect = -1;
            for (int n : sizes) {
                const std::string c = nombre((std::string(what) + "/cliente").c_str(), n, indices);
                const std::string d = nombre((std::string(what) + "/directo").c_str(), n, indices);
                const std::string p = nombre((std::string(what) + "/directo-preparando").c_str(), n, indices);
                if (r.median(c) < 0 || r.median(d) <= 0 || r.median(p) <= 0)
                    continue;
                std::printf("  %-7s %8d: client %8.1f (%7.1f)  direct prepared once %8.1f (%7.1f)  "
                            "direct prepared each time %8.1f (%7.1f)\n",
                            what, n, r.median(c), r.cpuMedian(c), r.median(d), r.cpuMedian(d), r.median(p),
                            r.cpuMedian(p));
                const std::string k = nombre((std::string(what) + "/mantenido").c_str(), n, indices);
                std::printf("          bare kept statement %8.1f (%7.1f)\n", r.median(k), r.cpuMedian(k));
                std::printf("          ratio client/bare kept %.2f, client/prepared once %.2f, client/prepared each "
                            "time %.2f",
                            r.median(k) > 0 ? r.median(c) / r.median(k) : -1.0, r.median(c) / r.median(d),
                            r.median(c) / r.median(p));
                if (first > 0)
                    std::printf("; growth from %d: client %.2f, direct %.2f", sizes.front(), r.median(c) / first,
                                r.median(d) / firstDirect);
                else {
                    first = r.median(c);
                    firstDirect = r.median(d);
                }
                std::printf("\n");
            }
        }
        if (!indices) {
            for (int n : sizes) {
                const double v = r.median(nombre("ValidaNombre/directo", n, false));
                if (v > 0)
                    std::printf("  ValidaNombre ('%%' + text + '%%', direct) %8d: %.1f\n", n, v);
            }
        }
    }
    std::printf("\nlogarithmic growth from %d to %d patients is about log(%d)/log(%d) = %.2f; linear is %.1f\n",
                sizes.front(), sizes.back(), sizes.back(), sizes.front(),
                std::log(double(sizes.back())) / std::log(double(sizes.front())),
                double(sizes.back()) / double(sizes.front()));
}

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    const std::vector<int> sizes = tamanos(QStringLiteral("100000,1000000"));
    if (sizes.empty())
        return 1;

    MedianReporter reporter;
    QString planes[2][3];
    try {
        Entorno e;
        g = &e;
        e.inst = std::make_unique<kadmo::bench::BenchInstallation>();
        if (qEnvironmentVariableIntValue("KADMO_BENCH_ESCRITURA_ASINCRONA") == 1) {
            const int rc = QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                                                      Installation::clinicDatabase()});
            std::printf("forced writes off on the clinic database: %s\n", rc == 0 ? "yes" : "gfix failed");
        }
        e.ini = std::make_unique<kadmo::IniFile>(kadmo::Paths::settingsFile());
        e.local = std::make_unique<TDMLocal>();
        e.conexion = std::make_unique<TDMConexion>([&e] { return e.ini.get(); }, e.local.get());
        e.conexion->DataModuleCreate();
        e.odonto = std::make_unique<TDMOdonto>(e.conexion.get(), kadmo::shell::contextoDeLaSesion());
        e.odonto->DataModuleCreate();
        e.paterno = std::make_unique<kadmo::Dataset>(QStringLiteral("BusquedaPaterno"));
        e.paterno->setConnection(&e.clinica());
        e.paterno->setSql(kSqlPaterno);
        e.paterno->setReadOnly(true);
        // The schema ships the surname index; the run times the look-ups without it first.
        crearIndices(false);

        for (int n : sizes) {
            poblarHasta(n);
            for (bool indices : {false, true}) {
                if (indices)
                    crearIndices(true);
                registrar(n, indices);
                benchmark::RunSpecifiedBenchmarks(&reporter);
                benchmark::ClearRegisteredBenchmarks();
                for (int p = 0; p < 3; ++p)
                    if (!g_ultimoPlan[p].isEmpty())
                        planes[indices ? 1 : 0][p] = g_ultimoPlan[p];
                if (indices)
                    crearIndices(false);
            }
        }
        e.bare.reset();
        e.odonto.reset();
        e.conexion.reset();
        g = nullptr;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_busqueda_pacientes: %s\n", ex.what());
        return 1;
    }
    benchmark::Shutdown();
    imprimir(reporter, sizes);
    const char* que[] = {"Expe (file look-up)", "surname prefix", "ValidaNombre"};
    for (int v = 0; v < 2; ++v)
        for (int p = 0; p < 3; ++p)
            if (!planes[v][p].isEmpty())
                std::printf("plan %s, %s: %s\n", v ? "with the surname index" : "without the surname index", que[p],
                            planes[v][p].toUtf8().constData());
    return 0;
}
