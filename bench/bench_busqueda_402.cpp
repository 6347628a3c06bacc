// The patient look-up window ("Datos de Paciente", TFRM402) and the admission fee's duplicate
// check on 1,000,000 patients with the surnames of a real front desk (bench/pacientes_realistas.h:
// 4,000 distinct, GARCIA on a tenth, each name drawn on its own; the run prints how they fall),
// through the window's own handlers as the user reaches
// them, against the direct SELECTs on the same database in the same run, kept on the bare
// client library the way the client keeps its look-ups (read-only read-committed transaction,
// prepared once):
//  - by names, whole and as fragments of three letters (the start of each name: "GAR", "LOP",
//    "ANA"): the three boxes typed and "Buscar" pressed. The search finds the surnames that
//    contain each fragment through their suffixes and the patients by (PATERNO, MATERNO). The
//    limit is the SELECT of the same patient with the names compared whole, served by the
//    surnames' index;
//  - by names with a fragment of one or two letters (the end of the paternal surname, the first
//    letter of the maternal: "EZ", "G"): texts that reach hundreds of surnames each, so the
//    search reads the plain query in folio order and the window its first page; the limit is
//    that query kept bare, read as far as the same first page (and, apart, read whole);
//  - by file number: the number typed and Enter, which finds the file's names and then presses
//    "Buscar" with them. The limit is the file's row joined to its patient and admission by the
//    file's key;
//  - the admission fee's duplicate check with whole names (first row only), its SELECT kept
//    bare and the check as it runs (the surnames counted, then its road), against the old LIKE
//    query of the check kept bare, and against the indexed equality;
//  - three inputs as a front desk types them: "EZ" / "RZ" / "JUAN CARLOS" (a fragment that
//    reaches hundreds of surnames beside one that reaches none), "GA" / "LO" / "ANA" (two that
//    reach hundreds each) and "GARCIA" / "HERNANDEZ" / "MARIA" (a common pair, a few thousand
//    patients), each against the indexed SELECT of whole names;
//  - the commonest surname with one-letter fragments ("GARCIA", "A", "A"): the window's sorted
//    reading stops at the admissions it sorts at most and says so, and the window reads the
//    first page of the 75,000 admissions walking them in folio order, timed with the memory it takes, against that
//    SELECT kept bare and read as far as the same page (and, apart, the same admissions sorted
//    after the join, read as far as that page); and the list read to its end (as when the user
//    scrolls to the last admission), against the same SELECT read whole.
//
//   build/<preset>/bin/bench_busqueda_402 [--benchmark_filter=...]
// KADMO_BENCH_PACIENTES=1000000 chooses the sizes (ascending, comma-separated);
// KADMO_BENCH_RAIZ=<folder> keeps the installation and its patients there between runs (delete
// it after a change of the schema);
// KADMO_BENCH_COSTO_DISPARADOR=1 also times writing 50,000 more patients without and with the
// suffixes' trigger.
#include "medianas.h"
#include "pacientes.h"
#include "pacientes_realistas.h"

#include "tests/support/datamodulesfixture.h"
#include "tests/support/notaservicio.h"

#include "client/caja/tfrm401.h"
#include "client/caja/tfrm402.h"
#include "client/data/busquedanombres.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/keptstatements.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;
using kadmo::bench::pacientes::expedienteDe;
using kadmo::bench::pacientes::marcasPosicionales;
using kadmo::bench::pacientes::tamanos;

kadmo::Connection& clinica() { return *DMConexion->FBOdonto; }

using Instalacion = kadmo::bench::InstalacionMedida;

// The cashier's desk on that installation, as kadmo::bench::Mostrador sets it.
struct Escritorio {
    Escritorio()
    {
        modulos.publicar();
        kadmo::test::iniciarCajero();
    }
    Instalacion inst;
    kadmo::test::Modulos modulos;
};

// The benchmark's patients already written (a kept installation).
int pacientesEscritos()
{
    QSqlQuery q(clinica().database());
    if (!q.exec(QStringLiteral("select count(*) from datosgenerales where folio >= %1")
                    .arg(kadmo::bench::pacientes::kFolioBase))
        || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toInt();
}

std::unique_ptr<kadmo::fb::KeptStatements> g_bare;
TFRM402* g_ventana = nullptr;

struct Paciente {
    int k = 0;
    QString paterno, materno, nombre;
};
// A spread of the patients of the current size, read back from the database.
std::vector<Paciente> g_muestra;

const Paciente& muestra(int i) { return g_muestra[size_t(i) % g_muestra.size()]; }

void leerMuestra(int n)
{
    g_muestra.clear();
    QSqlQuery q(clinica().database());
    q.prepare(
        QStringLiteral("select trim(paterno), trim(materno), trim(paciente) from datosgenerales where folio = ?"));
    for (int i = 0; i < 97; ++i) {
        const int k = kadmo::bench::pacientes::paciente(n, i);
        q.bindValue(0, kadmo::bench::pacientes::kFolioBase + k);
        if (!q.exec() || !q.next())
            throw std::runtime_error("patient missing");
        g_muestra.push_back({k, q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
}

// The fragments a user types for a patient: the start of each name.
Paciente fragmentos(const Paciente& p, int letras)
{
    return {p.k, p.paterno.left(letras), p.materno.left(letras), p.nombre.left(3)};
}

// Short fragments: the end of the paternal surname ("EZ", "IA"), one letter of the maternal.
Paciente cortos(const Paciente& p) { return {p.k, p.paterno.right(2), p.materno.left(1), p.nombre.left(3)}; }

// The values of a query's named parameters in the order they appear, for its text with '?'.
QVariantList posicionales(const busquedanombres::Consulta& c)
{
    QVariantList out;
    static const QRegularExpression re(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    for (auto it = re.globalMatch(c.sql); it.hasNext();) {
        const QString n = it.next().captured(1);
        for (const auto& [nombre, valor] : c.parametros)
            if (nombre == n)
                out << valor;
    }
    return out;
}

// The window's plain query with both surnames typed, and its patterns.
QVariantList patronesPlanos(const Paciente& p)
{
    return {TFRM402::Patron(p.paterno), TFRM402::Patron(p.materno), TFRM402::Patron(p.nombre)};
}

// The same columns found through the surnames' index, names compared whole. Sorted after the
// join ("+ 0"): ordered by the key itself, the engine walks the whole primary-key index.
const QString kSqlIndexado
    = QStringLiteral("select a.folio, a.fecha, a.num_caja, a.nota_vta, a.status, d.paterno, d.materno, d.paciente, "
                     "d.edad, d.fecha_nac, d.nombre from admision a inner join datosgenerales d on (a.folio = d.folio) "
                     "where d.paterno = ? and d.materno = ? and d.paciente = ? order by a.folio + 0");
const QString kSqlIndexadoPrimera
    = QString(kSqlIndexado).replace(QStringLiteral("select a.folio"), QStringLiteral("select first 1 a.folio"));

// The file's row, its patient and admission, by the file's key.
const QString kSqlExpediente
    = QStringLiteral("select e.folio, e.nombre, e.centro, d.paterno, d.materno, d.paciente, a.fecha, a.num_caja, "
                     "a.nota_vta, a.status, d.edad, d.fecha_nac, d.nombre from expedientes e "
                     "join datosgenerales d on d.folio = e.folio join admision a on a.folio = e.folio "
                     "where e.campus = ? and e.expediente = ?");

QVariantList enteros(const Paciente& p) { return {p.paterno, p.materno, p.nombre}; }

// A SELECT kept on the bare client library, run with the values of look-up i.
void mantenido(benchmark::State& state, const QString& sql, const std::function<QVariantList(int)>& valores)
{
    if (!g_bare)
        g_bare = std::make_unique<kadmo::fb::KeptStatements>(clinica().attachmentHandle(), 16);
    kadmo::bench::pacientes::mantenido(state, *g_bare, sql, valores);
}

// A search built for look-up i, kept bare: each distinct text is one kept statement.
void construida(benchmark::State& state, const std::function<busquedanombres::Consulta(int)>& consulta)
{
    if (!g_bare)
        g_bare = std::make_unique<kadmo::fb::KeptStatements>(clinica().attachmentHandle(), 16);
    kadmo::fb::Failure falla;
    std::vector<QVector<QVariant>> filas;
    int i = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const busquedanombres::Consulta c = consulta(i++);
        kadmo::fb::KeptStatement* st = g_bare->statement(marcasPosicionales(c.sql), &falla);
        if (!st || !st->run(posicionales(c), filas, &falla)) {
            state.SkipWithError(falla.text.toUtf8().constData());
            return;
        }
        for (const auto& f : filas)
            for (const QVariant& v : f)
                benchmark::DoNotOptimize(v.toString());
        total += qint64(filas.size());
    }
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
}

// The window's first page of admissions, as the look-up reads it.
int g_pagina = 0;

// The same search kept bare, read only as far as the window's first page: a cursor of its own
// opened, `g_pagina` rows fetched, closed.
void primeraPagina(benchmark::State& state, const std::function<busquedanombres::Consulta(int)>& consulta)
{
    if (!g_bare)
        g_bare = std::make_unique<kadmo::fb::KeptStatements>(clinica().attachmentHandle(), 16);
    if (g_pagina <= 0) {
        state.SkipWithError("the window's page is not known");
        return;
    }
    kadmo::fb::Failure falla;
    std::vector<QVector<QVariant>> filas;
    std::shared_ptr<kadmo::fb::KeptStatement> st;
    int i = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const busquedanombres::Consulta c = consulta(i++);
        const QString sql = marcasPosicionales(c.sql);
        if (!st || st->sql() != sql)
            st = g_bare->cursor(sql, &falla);
        bool fin = false;
        filas.clear();
        if (!st || !st->start(posicionales(c), &falla) || !st->fetch(g_pagina, filas, fin, &falla)) {
            state.SkipWithError(falla.text.toUtf8().constData());
            return;
        }
        st->closeCursor();
        for (const auto& f : filas)
            for (const QVariant& v : f)
                benchmark::DoNotOptimize(v.toString());
        total += qint64(filas.size());
    }
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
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

void buscarEnVentana(TFRM402& w, const Paciente& p)
{
    w.Edit1->setText(p.paterno);
    w.Edit2->setText(p.materno);
    w.Edit3->setText(p.nombre);
    w.BitBtn1Click();
}

void BM_NombresVentana(benchmark::State& state, int)
{
    ventana(state, [](TFRM402& w, int i) { buscarEnVentana(w, muestra(i)); });
}

void BM_FragmentosVentana(benchmark::State& state, int)
{
    ventana(state, [](TFRM402& w, int i) { buscarEnVentana(w, fragmentos(muestra(i), 3)); });
}

void BM_FragmentosConsulta(benchmark::State& state, int)
{
    construida(state, [](int i) {
        const Paciente f = fragmentos(muestra(i), 3);
        return busquedanombres::admisiones(f.paterno, f.materno, f.nombre, busquedanombres::ventanaConsulta());
    });
}

void BM_FragmentosPlano(benchmark::State& state, int)
{
    mantenido(state, TFRM402::SqlBusqueda(false, false),
              [](int i) { return patronesPlanos(fragmentos(muestra(i), 3)); });
}

void BM_CortosVentana(benchmark::State& state, int)
{
    ventana(state, [](TFRM402& w, int i) { buscarEnVentana(w, cortos(muestra(i))); });
}

void BM_CortosPlano(benchmark::State& state, int)
{
    mantenido(state, TFRM402::SqlBusqueda(false, false), [](int i) { return patronesPlanos(cortos(muestra(i))); });
}

// The window's own query for the short fragments (the plain one, in folio order), bare, read as
// far as the window's first page.
void BM_CortosPagina(benchmark::State& state, int)
{
    primeraPagina(state, [](int i) {
        const Paciente c = cortos(muestra(i));
        return busquedanombres::admisiones(c.paterno, c.materno, c.nombre, busquedanombres::ventanaConsulta());
    });
}

void BM_NombresPlano(benchmark::State& state, int)
{
    mantenido(state, TFRM402::SqlBusqueda(false, false), [](int i) { return patronesPlanos(muestra(i)); });
}

void BM_NombresIndexado(benchmark::State& state, int)
{
    mantenido(state, kSqlIndexado, [](int i) { return enteros(muestra(i)); });
}

void BM_ExpedienteVentana(benchmark::State& state, int)
{
    ventana(state, [](TFRM402& w, int i) {
        w.Edit1a->setText(expedienteDe(muestra(i).k));
        w.Edit1aKeyEnter();
    });
}

void BM_ExpedienteIndexado(benchmark::State& state, int)
{
    mantenido(state, kSqlExpediente, [](int i) {
        return QVariantList{QStringLiteral("LRV"), expedienteDe(muestra(i).k)};
    });
}

void BM_DuplicadoIndice(benchmark::State& state, int)
{
    construida(state, [](int i) {
        const Paciente& p = muestra(i);
        return busquedanombres::admisiones(p.paterno, p.materno, p.nombre, busquedanombres::cobroAdmision());
    });
}

// The admission fee's check as it runs: the surnames each text reaches counted, then its road.
void BM_DuplicadoCheck(benchmark::State& state, int)
{
    kadmo::Dataset q(QStringLiteral("DuplicadoCheck"));
    q.setConnection(&clinica());
    q.setReadOnly(true);
    int i = 0;
    qint64 total = 0;
    for (auto _ : state) {
        const Paciente& p = muestra(i++);
        busquedanombres::abrir(q, p.paterno, p.materno, p.nombre, busquedanombres::cobroAdmision());
        total += q.isEmpty() ? 0 : 1;
    }
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
}

void BM_DuplicadoLike(benchmark::State& state, int)
{
    mantenido(state, TFRM401::SqlValidaNombre, [](int i) {
        const Paciente& p = muestra(i);
        return QVariantList{QLatin1Char('%') + p.paterno + QLatin1Char('%'),
                            QLatin1Char('%') + p.materno + QLatin1Char('%'),
                            QLatin1Char('%') + p.nombre + QLatin1Char('%')};
    });
}

void BM_DuplicadoIndexado(benchmark::State& state, int)
{
    mantenido(state, kSqlIndexadoPrimera, [](int i) { return enteros(muestra(i)); });
}

// This process's resident memory, in kilobytes.
long residente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double g_memoriaEnorme = 0;
double g_memoriaEnormeTodas = 0;

const Paciente kEnorme{0, QStringLiteral("GARCIA"), QStringLiteral("A"), QStringLiteral("A")};

// The window's query for it: so many admissions that it walks them in folio order by the plain
// query.
busquedanombres::Consulta consultaEnorme(int)
{
    return busquedanombres::admisionesSinIndice(kEnorme.paterno, kEnorme.materno, kEnorme.nombre,
                                                busquedanombres::ventanaConsulta());
}

// The same admissions sorted after the join, as a search that finds fewer reads them.
busquedanombres::Consulta consultaEnormeOrdenada(int)
{
    return busquedanombres::admisiones(kEnorme.paterno, kEnorme.materno, kEnorme.nombre,
                                       busquedanombres::ventanaConsulta());
}

// "Buscar": the window shows the first page of the admissions found.
void BM_EnormeVentana(benchmark::State& state, int)
{
    long pico = 0;
    const long antes = residente();
    ventana(state, [&pico](TFRM402& w, int) {
        buscarEnVentana(w, kEnorme);
        pico = std::max(pico, residente());
    });
    g_memoriaEnorme = double(pico - antes) / 1024.0;
    state.counters["MB"] = g_memoriaEnorme;
}

void BM_EnormePagina(benchmark::State& state, int) { primeraPagina(state, consultaEnorme); }

void BM_EnormeOrdenada(benchmark::State& state, int) { primeraPagina(state, consultaEnormeOrdenada); }

// "Buscar", then the list read to its last admission, as scrolling to its end reads it.
void BM_EnormeTodas(benchmark::State& state, int)
{
    long pico = 0;
    const long antes = residente();
    ventana(state, [&pico](TFRM402& w, int) {
        buscarEnVentana(w, kEnorme);
        DMOdonto->ConsultaAdmision->fetchAll();
        pico = std::max(pico, residente());
    });
    g_memoriaEnormeTodas = double(pico - antes) / 1024.0;
    state.counters["MB"] = g_memoriaEnormeTodas;
}

void BM_EnormeConsulta(benchmark::State& state, int) { construida(state, consultaEnorme); }

const Paciente kCasos[] = {
    {0, QStringLiteral("EZ"), QStringLiteral("RZ"), QStringLiteral("JUAN CARLOS")},
    {0, QStringLiteral("GA"), QStringLiteral("LO"), QStringLiteral("ANA")},
    {0, QStringLiteral("GARCIA"), QStringLiteral("HERNANDEZ"), QStringLiteral("MARIA")},
};

std::string nombreCaso(const Paciente& c)
{
    QString n = QStringLiteral("Caso/") + c.paterno + QLatin1Char('-') + c.materno + QLatin1Char('-') + c.nombre;
    return n.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
}

std::string nombre(const char* base, int n) { return std::string(base) + "/" + std::to_string(n); }

void registrar(int n)
{
    auto add = [n](const char* base, void (*fn)(benchmark::State&, int), int repeticiones = 3) {
        return benchmark::RegisterBenchmark(nombre(base, n).c_str(), fn, n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(repeticiones)
            ->ReportAggregatesOnly(true);
    };
    add("Nombres/ventana", BM_NombresVentana);
    add("Nombres/indexado", BM_NombresIndexado);
    add("Nombres/plano", BM_NombresPlano, 1)->Iterations(3);
    add("Fragmentos/ventana", BM_FragmentosVentana);
    add("Fragmentos/consulta", BM_FragmentosConsulta);
    add("Fragmentos/plano", BM_FragmentosPlano, 1)->Iterations(3);
    add("Cortos/ventana", BM_CortosVentana, 3)->Iterations(3);
    add("Cortos/plano", BM_CortosPlano, 3)->Iterations(3);
    add("Cortos/pagina", BM_CortosPagina, 3)->Iterations(3);
    add("Expediente/ventana", BM_ExpedienteVentana);
    add("Expediente/indexado", BM_ExpedienteIndexado);
    add("Duplicado/indice", BM_DuplicadoIndice);
    add("Duplicado/indexado", BM_DuplicadoIndexado);
    add("Duplicado/comprobacion", BM_DuplicadoCheck);
    add("Duplicado/like", BM_DuplicadoLike, 1)->Iterations(3);
    add("Enorme/ventana", BM_EnormeVentana, 3)->Iterations(3);
    add("Enorme/pagina", BM_EnormePagina, 3)->Iterations(3);
    add("Enorme/ordenada", BM_EnormeOrdenada, 1)->Iterations(3);
    add("Enorme/todas", BM_EnormeTodas, 1)->Iterations(3);
    add("Enorme/consulta", BM_EnormeConsulta, 1)->Iterations(3);
    for (const Paciente& c : kCasos)
        benchmark::RegisterBenchmark(
            nombre(nombreCaso(c).c_str(), n).c_str(),
            [c](benchmark::State& state) { ventana(state, [&c](TFRM402& w, int) { buscarEnVentana(w, c); }); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->Iterations(3)
            ->ReportAggregatesOnly(true);
    // The same texts compared whole by the indexed SELECT: the rows a common pair makes the
    // engine read whatever the search.
    for (const Paciente& c : kCasos)
        benchmark::RegisterBenchmark(
            nombre((nombreCaso(c) + "/indexado").c_str(), n).c_str(),
            [c](benchmark::State& state) { mantenido(state, kSqlIndexado, [&c](int) { return enteros(c); }); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
}

void imprimir(const MedianReporter& r, const std::vector<int>& sizes)
{
    std::printf("\nmedians, wall time (this process's CPU time in brackets), milliseconds\n");
    kadmo::bench::printCores();
    for (int n : sizes) {
        auto m = [&](const char* b) { return r.median(nombre(b, n)); };
        auto c = [&](const char* b) { return r.cpuMedian(nombre(b, n)); };
        auto linea = [&](const char* que, const char* medido, const char* limite) {
            const double a = m(medido), b = m(limite);
            std::printf("  %-34s %10.3f (%9.3f)  limit %-20s %10.3f (%9.3f)  ratio %.2f\n", que, a, c(medido), limite,
                        b, c(limite), a > 0 && b > 0 ? a / b : -1.0);
        };
        std::printf("%d patients\n", n);
        linea("by whole names, window", "Nombres/ventana", "Nombres/indexado");
        linea("by whole names, old plain SELECT", "Nombres/plano", "Nombres/indexado");
        linea("by 3-letter fragments, window", "Fragmentos/ventana", "Nombres/indexado");
        linea("by 3-letter fragments, its SELECT", "Fragmentos/consulta", "Nombres/indexado");
        linea("by 3-letter fragments, old plain", "Fragmentos/plano", "Nombres/indexado");
        linea("by 1-2 letters, window (plain)", "Cortos/ventana", "Cortos/pagina");
        linea("by 1-2 letters, window (plain)", "Cortos/ventana", "Cortos/plano");
        linea("by file number, window", "Expediente/ventana", "Expediente/indexado");
        // The road ends in "Buscar" with the file's whole names: the same patients' names SELECT.
        linea("by file number, window", "Expediente/ventana", "Nombres/indexado");
        linea("duplicate check, its SELECT", "Duplicado/indice", "Duplicado/indexado");
        linea("duplicate check as it runs", "Duplicado/comprobacion", "Duplicado/indexado");
        linea("duplicate check, old LIKE", "Duplicado/like", "Duplicado/indexado");
        linea("GARCIA / A / A, window's page", "Enorme/ventana", "Enorme/pagina");
        linea("GARCIA / A / A, window's page", "Enorme/ventana", "Enorme/ordenada");
        std::printf("  GARCIA / A / A in the window: %.3f ms (%.3f), %.1f MB more resident at its peak\n",
                    m("Enorme/ventana"), c("Enorme/ventana"), g_memoriaEnorme);
        linea("GARCIA / A / A, read to the end", "Enorme/todas", "Enorme/consulta");
        std::printf("  GARCIA / A / A read to its end: %.3f ms (%.3f), %.1f MB more resident at its peak\n",
                    m("Enorme/todas"), c("Enorme/todas"), g_memoriaEnormeTodas);
        std::printf("  every search of the window against the indexed SELECT of whole names (%.3f ms):\n",
                    m("Nombres/indexado"));
        for (const char* v :
             {"Nombres/ventana", "Fragmentos/ventana", "Cortos/ventana", "Expediente/ventana", "Enorme/ventana"})
            linea(v, v, "Nombres/indexado");
        for (const Paciente& caso : kCasos) {
            const std::string b = nombreCaso(caso);
            linea(b.c_str(), b.c_str(), "Nombres/indexado");
        }
        std::printf("  the three inputs against the indexed SELECT of the same texts compared whole:\n");
        for (const Paciente& caso : kCasos) {
            const std::string b = nombreCaso(caso), l = b + "/indexado";
            linea(b.c_str(), b.c_str(), l.c_str());
        }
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
        const Escritorio escritorio;
        auto w = std::make_unique<TFRM402>();
        g_ventana = w.get();
        w->show();
        int hechos = pacientesEscritos();
        for (int n : sizes) {
            kadmo::bench::realistas::poblar(clinica().database(), hechos, n);
            hechos = std::max(hechos, n);
            const auto d = kadmo::bench::realistas::distribucion(clinica().database());
            std::printf("%d patients: %d distinct name triples (the commonest, %s, %d times), %d distinct surnames, "
                        "%s on %.1f %% of the paternal surnames, the same surname twice on %.1f %%\n",
                        d.pacientes, d.triples, d.triple.toUtf8().constData(), d.vecesTriple, d.apellidos,
                        d.apellido.toUtf8().constData(), 100.0 * d.parteApellido, 100.0 * d.mismoApellido);
            leerMuestra(n);
            buscarEnVentana(*w, g_muestra.front());
            g_pagina = DMOdonto->ConsultaAdmision->pageSize();
            registrar(n);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
        }
        if (qEnvironmentVariableIsSet("KADMO_BENCH_COSTO_DISPARADOR")) {
            const auto [sin, con] = kadmo::bench::realistas::costoDelDisparador(clinica().database(), hechos, 50000);
            std::printf("writing 50,000 more patients: %.4f ms a patient without the suffixes' trigger, %.4f with it "
                        "(+%.4f)\n",
                        sin, con, con - sin);
        }
        const Paciente p = fragmentos(g_muestra.front(), 3);
        for (const auto& [que, sql] :
             {std::pair{"3-letter fragments",
                        marcasPosicionales(busquedanombres::admisiones(p.paterno, p.materno, p.nombre,
                                                                       busquedanombres::ventanaConsulta())
                                               .sql)},
              std::pair{"paternal surname alone",
                        marcasPosicionales(busquedanombres::admisiones(p.paterno, QStringLiteral("A"), p.nombre,
                                                                       busquedanombres::ventanaConsulta())
                                               .sql)},
              std::pair{"maternal surname alone",
                        marcasPosicionales(busquedanombres::admisiones(QStringLiteral("A"), p.materno, p.nombre,
                                                                       busquedanombres::ventanaConsulta())
                                               .sql)},
              std::pair{"empty paternal surname",
                        marcasPosicionales(busquedanombres::admisiones(QString(), p.materno, p.nombre,
                                                                       busquedanombres::ventanaConsulta())
                                               .sql)},
              std::pair{"commonest surname walked in folio order", marcasPosicionales(consultaEnorme(0).sql)},
              std::pair{"window's old plain search", marcasPosicionales(TFRM402::SqlBusqueda(false, false))},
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
