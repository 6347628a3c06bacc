// The patient look-up window ("Datos de Paciente", TFRM402) on 1,000,000 patients, through the
// window's own handlers as the user reaches them, against the direct indexed SELECT on the
// same database in the same run, kept on the bare client library the way the client keeps its
// look-ups (read-only read-committed transaction, prepared once):
//  - by names: the three boxes typed (paternal surname, "LOPEZ", "MARIA JOSE") and "Buscar"
//    pressed. The window's admission search matches each box as '%' + text + '%', which no
//    index can serve: it reads every patient. Timed too, to tell the parts apart: the window's
//    query alone through the Dataset layer, and the same query text kept on the bare client
//    library. The limit is the SELECT a surname index serves (names compared whole), which on
//    these patients returns the same rows;
//  - by file number: the number typed and Enter, which finds the file's names and then presses
//    "Buscar" with them (so it searches the names as above). The limit is the file's row
//    joined to its patient and admission by the file's key.
// The patients are those of bench_busqueda_pacientes (bench/pacientes.h).
//
//   build/<preset>/bin/bench_busqueda_402 [--benchmark_filter=...]
// KADMO_BENCH_PACIENTES=1000000 chooses the sizes (ascending, comma-separated).
#include "medianas.h"
#include "mostrador.h"
#include "pacientes.h"

#include "tests/support/datamodulesfixture.h"
#include "tests/support/notaservicio.h"

#include "client/caja/tfrm402.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/keptstatements.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;
using kadmo::bench::pacientes::expedienteDe;
using kadmo::bench::pacientes::marcasPosicionales;
using kadmo::bench::pacientes::paciente;
using kadmo::bench::pacientes::paternoDe;
using kadmo::bench::pacientes::tamanos;

kadmo::Connection& clinica() { return *DMConexion->FBOdonto; }

std::unique_ptr<kadmo::fb::KeptStatements> g_bare;
TFRM402* g_ventana = nullptr;

// The admission search of the window with both surnames typed, and its patterns.
const QString& sqlVentana()
{
    static const QString s = TFRM402::SqlBusqueda(false, false);
    return s;
}
QVariantList patronesDe(int k)
{
    return {TFRM402::Patron(paternoDe(k)), TFRM402::Patron(QStringLiteral("LOPEZ")),
            TFRM402::Patron(QStringLiteral("MARIA JOSE"))};
}

// The same columns found through the surname index, names compared whole. Sorted after the
// join ("+ 0"): ordered by the key itself, the engine walks the whole primary-key index and
// only filters it through the surname index, which reads a million keys.
const QString kSqlIndexado
    = QStringLiteral("select a.folio, a.fecha, a.num_caja, a.nota_vta, a.status, d.paterno, d.materno, d.paciente, "
                     "d.edad, d.fecha_nac, d.nombre from admision a inner join datosgenerales d on (a.folio = d.folio) "
                     "where d.paterno = ? and d.materno = ? and d.paciente = ? order by a.folio + 0");

// The window's search sorted after the join in the same way: the rows read in storage order
// instead of the primary key's.
QString sqlVentanaSinNavegar()
{
    QString s = sqlVentana();
    s.replace(QStringLiteral("order by a.folio"), QStringLiteral("order by a.folio + 0"));
    return s;
}

// The file's row, its patient and admission, by the file's key.
const QString kSqlExpediente
    = QStringLiteral("select e.folio, e.nombre, e.centro, d.paterno, d.materno, d.paciente, a.fecha, a.num_caja, "
                     "a.nota_vta, a.status, d.edad, d.fecha_nac, d.nombre from expedientes e "
                     "join datosgenerales d on d.folio = e.folio join admision a on a.folio = e.folio "
                     "where e.campus = ? and e.expediente = ?");

// A SELECT kept on the bare client library, run with the values of look-up i.
void mantenido(benchmark::State& state, const QString& sql, const std::function<QVariantList(int)>& valores)
{
    if (!g_bare)
        g_bare = std::make_unique<kadmo::fb::KeptStatements>(clinica().attachmentHandle(), 8);
    kadmo::bench::pacientes::mantenido(state, *g_bare, sql, valores);
}

// The window's handler for look-up i; the admissions it found are counted.
void ventana(benchmark::State& state, const std::function<void(TFRM402&, int)>& buscar)
{
    int i = 0;
    qint64 total = 0;
    kadmo::Messages::Script mensajes;
    for (auto _ : state) {
        buscar(*g_ventana, i++);
        if (mensajes.count()) {
            state.SkipWithError(("the window said: " + mensajes.last().text).toUtf8().constData());
            return;
        }
        kadmo::Dataset* adm = DMOdonto->ConsultaAdmision;
        total += adm->active() ? adm->recordCount() : 0;
    }
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
}

void BM_NombresVentana(benchmark::State& state, int n)
{
    ventana(state, [n](TFRM402& w, int i) {
        const int k = paciente(n, i);
        w.Edit1->setText(paternoDe(k));
        w.Edit2->setText(QStringLiteral("LOPEZ"));
        w.Edit3->setText(QStringLiteral("MARIA JOSE"));
        w.BitBtn1Click();
    });
}

// The window's admission query alone, through the Dataset layer as the window opens it.
void BM_NombresConsulta(benchmark::State& state, int n)
{
    kadmo::Dataset& q = *DMOdonto->ConsultaAdmision;
    q.close();
    q.setSql(sqlVentana());
    int i = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const QVariantList p = patronesDe(paciente(n, i++));
        q.close();
        q.paramByName(QStringLiteral("C1")).setAsString(p[0].toString());
        q.paramByName(QStringLiteral("C2")).setAsString(p[1].toString());
        q.paramByName(QStringLiteral("C3")).setAsString(p[2].toString());
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            for (kadmo::Field* f : q.fields())
                benchmark::DoNotOptimize(f->asString());
            ++total;
        }
    }
    q.close();
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
}

void BM_NombresMismoSelect(benchmark::State& state, int n)
{
    mantenido(state, sqlVentana(), [n](int i) { return patronesDe(paciente(n, i)); });
}

void BM_NombresSinNavegar(benchmark::State& state, int n)
{
    mantenido(state, sqlVentanaSinNavegar(), [n](int i) { return patronesDe(paciente(n, i)); });
}

void BM_NombresIndexado(benchmark::State& state, int n)
{
    mantenido(state, kSqlIndexado, [n](int i) {
        return QVariantList{paternoDe(paciente(n, i)), QStringLiteral("LOPEZ"), QStringLiteral("MARIA JOSE")};
    });
}

void BM_ExpedienteVentana(benchmark::State& state, int n)
{
    ventana(state, [n](TFRM402& w, int i) {
        w.Edit1a->setText(expedienteDe(paciente(n, i)));
        w.Edit1aKeyEnter();
    });
}

void BM_ExpedienteIndexado(benchmark::State& state, int n)
{
    mantenido(state, kSqlExpediente, [n](int i) {
        return QVariantList{QStringLiteral("LRV"), expedienteDe(paciente(n, i))};
    });
}

std::string nombre(const char* base, int n) { return std::string(base) + "/" + std::to_string(n); }

void registrar(int n)
{
    auto add = [n](const char* base, void (*fn)(benchmark::State&, int)) {
        return benchmark::RegisterBenchmark(nombre(base, n).c_str(), fn, n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    };
    add("Nombres/ventana", BM_NombresVentana);
    add("Nombres/consulta-ventana", BM_NombresConsulta);
    add("Nombres/mismo-select", BM_NombresMismoSelect);
    add("Nombres/mismo-select-sin-navegar", BM_NombresSinNavegar);
    add("Nombres/indexado", BM_NombresIndexado);
    add("Expediente/ventana", BM_ExpedienteVentana);
    add("Expediente/indexado", BM_ExpedienteIndexado);
}

void imprimir(const MedianReporter& r, const std::vector<int>& sizes)
{
    std::printf("\nmedians, wall time (this process's CPU time in brackets), milliseconds\n");
    kadmo::bench::printCores();
    for (int n : sizes) {
        auto m = [&](const char* b) { return r.median(nombre(b, n)); };
        auto c = [&](const char* b) { return r.cpuMedian(nombre(b, n)); };
        const double nv = m("Nombres/ventana"), nc = m("Nombres/consulta-ventana"), ns = m("Nombres/mismo-select"),
                     ni = m("Nombres/indexado"), ev = m("Expediente/ventana"), ei = m("Expediente/indexado");
        std::printf("%d patients\n", n);
        std::printf("  by names:  window %9.3f (%8.3f)  its query through the Dataset layer %9.3f (%8.3f)\n", nv,
                    c("Nombres/ventana"), nc, c("Nombres/consulta-ventana"));
        std::printf("             the same SELECT kept bare %9.3f (%8.3f)  indexed SELECT kept bare %8.3f (%7.3f)\n",
                    ns, c("Nombres/mismo-select"), ni, c("Nombres/indexado"));
        std::printf("             the same SELECT sorted after the join, kept bare %9.3f (%8.3f)\n",
                    m("Nombres/mismo-select-sin-navegar"), c("Nombres/mismo-select-sin-navegar"));
        if (nv > 0 && ns > 0 && ni > 0)
            std::printf("             ratio window/indexed %.2f, window/same SELECT %.2f, same SELECT/indexed %.2f\n",
                        nv / ni, nv / ns, ns / ni);
        std::printf("  by file:   window %9.3f (%8.3f)  indexed SELECT kept bare %8.3f (%7.3f)\n", ev,
                    c("Expediente/ventana"), ei, c("Expediente/indexado"));
        if (ev > 0 && ei > 0)
            std::printf("             ratio window/indexed %.2f\n", ev / ei);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    const std::vector<int> sizes = tamanos(QStringLiteral("1000000"));
    if (sizes.empty())
        return 1;
    MedianReporter reporter;
    QStringList planes;
    try {
        const kadmo::bench::Mostrador mostrador;
        auto w = std::make_unique<TFRM402>();
        g_ventana = w.get();
        w->show();
        int hechos = 0;
        for (int n : sizes) {
            kadmo::bench::pacientes::poblar(clinica().database(), hechos, n);
            hechos = std::max(hechos, n);
            registrar(n);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
        }
        for (const auto& [que, sql] :
             {std::pair{"window's admission search", marcasPosicionales(sqlVentana())},
              std::pair{"the same sorted after the join", marcasPosicionales(sqlVentanaSinNavegar())},
              std::pair{"indexed SELECT", kSqlIndexado}, std::pair{"file's row", kSqlExpediente}})
            planes << QStringLiteral("plan %1: %2")
                          .arg(QLatin1String(que), kadmo::bench::pacientes::planDe(clinica().database(), sql));
        g_ventana = nullptr;
        w.reset();
        g_bare.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_busqueda_402: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    imprimir(reporter, sizes);
    for (const QString& p : planes)
        std::printf("%s\n", p.toUtf8().constData());
    return 0;
}
