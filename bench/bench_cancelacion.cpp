// One receipt cancellation (a clinic service note on a file, three lines, paid in pesos:
// tests/support/notaservicio.h, registered by the payment registration) through the
// cancellation the window's "&Cancelar Recibo de Pago" runs (caja::CancelacionNota::Cancelar,
// after the confirmation and the reason), against the same writes by plain parameterised SQL
// on the same database in the same run: the limit.
//
// What a cancellation of that note writes: the note's header marked cancelled with the
// reason and the moment (KDCANCELARECIBO), the note's finance copy marked cancelled
// (CANCELARPAGO) and the operation's own row, in one two-phase transaction over both
// databases. Its sales area takes no advances and it neither opened a file nor paid an
// admission, so nothing else is undone. The limit is those statements (the procedures'
// checks, the note exists and is not cancelled, folded into the UPDATEs' WHERE), each
// database's transaction committed on its own, finance first; a second limit runs them in one
// two-phase transaction over both databases. All take notes from one pool registered before the runs,
// so every iteration cancels a note of its own. The statements are prepared in each
// note's transaction: Qt's Firebird driver binds a prepared statement to the transaction it
// was prepared in, so through Qt this is the cheapest way. The daily cash figures
// ([Equipo] estadisticas) are not refreshed: that runs after the commits, outside the
// cancellation's transactions.
//
//   build/<preset>/bin/bench_cancelacion
// KADMO_BENCH_NOTAS=N cancels N notes a repetition (default 100).
#include "medianas.h"
#include "mostrador.h"

#include "tests/support/datamodulesfixture.h"
#include "tests/support/notaservicio.h"
#include "tests/support/queryrows.h"

#include "client/caja/cancelacion.h"
#include "client/caja/registropago.h"
#include "platform/data/distributedtransaction.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using kadmo::bench::MedianReporter;

constexpr int kRepeticiones = 5;
const QString kRazon = QStringLiteral("ERROR DE CAPTURA EN EL COBRO");

kadmo::Connection& clinica() { return *DMConexion->FBOdonto; }
kadmo::Connection& finanzas() { return *DMConexion->FBFinanzas; }

// The notes still to cancel, registered before the runs; each benchmark takes from it.
std::vector<int> g_pool;
bool g_areaConAnticipo = false;

int tomarNota(benchmark::State& state)
{
    if (g_pool.empty()) {
        state.SkipWithError("the pool of registered notes ran out");
        return 0;
    }
    const int n = g_pool.back();
    g_pool.pop_back();
    return n;
}

void BM_Cancelacion(benchmark::State& state)
{
    for (auto _ : state) {
        const int nota = tomarNota(state);
        if (!nota)
            return;
        caja::NotaACancelar datos;
        datos.caja = 1;
        datos.nota = nota;
        datos.obs = caja::observacionDeLaRazon(kRazon);
        datos.areaConAnticipo = g_areaConAnticipo;
        datos.estadisticas = false;
        kadmo::Messages::Script mensajes;
        caja::CancelacionNota cancelacion(datos);
        const caja::ResultadoCancelacion r = cancelacion.Cancelar();
        if (!r.cancelada()) {
            state.SkipWithError((r.mensaje + QLatin1Char(' ') + r.detalle).toUtf8().constData());
            return;
        }
    }
}

void BM_SqlPlano(benchmark::State& state)
{
    const QString obs = caja::observacionDeLaRazon(kRazon);
    for (auto _ : state) {
        const int nota = tomarNota(state);
        if (!nota)
            return;
        QString error;
        clinica().startTransaction();
        finanzas().startTransaction();
        QSqlQuery u(clinica().database());
        bool ok = u.prepare(QStringLiteral("update registrovtas set status = 'CA', observ = ?, fecha_cancel = "
                                           "current_timestamp where num_caja = 1 and nota_vta = ? and "
                                           "coalesce(status, '') <> 'CA'"));
        u.addBindValue(obs);
        u.addBindValue(nota);
        ok = ok && u.exec() && u.numRowsAffected() == 1;
        if (!ok)
            error = u.lastError().text();
        if (ok) {
            QSqlQuery d(finanzas().database());
            ok = d.prepare(QStringLiteral("update recibopago set status = 'CA', fecha_cancel = current_timestamp "
                                          "where num_caja = 1 and nota_vta = ? and status is distinct from 'CA'"));
            d.addBindValue(nota);
            ok = ok && d.exec();
            if (!ok)
                error = d.lastError().text();
        }
        if (ok) {
            QSqlQuery o(clinica().database());
            ok = o.prepare(QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta, fecha_hora) "
                                          "values (?, 'C', 1, ?, current_timestamp)"));
            o.addBindValue(QStringLiteral("%1").arg(nota, 32, 10, QLatin1Char('0')));
            o.addBindValue(nota);
            ok = ok && o.exec();
            if (!ok)
                error = o.lastError().text();
        }
        if (!ok) {
            finanzas().rollback();
            clinica().rollback();
            state.SkipWithError(("the plain cancellation failed: " + error).toUtf8().constData());
            return;
        }
        finanzas().commit();
        clinica().commit();
    }
}

// The same statements in one two-phase transaction over both databases, as the cancellation
// commits: what it costs beyond the plain SQL's two commits is the engine's two phases.
void BM_SqlDosFases(benchmark::State& state)
{
    const QString obs = caja::observacionDeLaRazon(kRazon);
    for (auto _ : state) {
        const int nota = tomarNota(state);
        if (!nota)
            return;
        try {
            kadmo::DistributedTransaction t({&finanzas(), &clinica()});
            t.start();
            const kadmo::DistributedTransaction::Result u = t.run(
                clinica(),
                QStringLiteral("update registrovtas set status = 'CA', observ = ?, fecha_cancel = current_timestamp "
                               "where num_caja = 1 and nota_vta = ? and coalesce(status, '') <> 'CA'"),
                {obs, nota});
            if (u.rowsAffected != 1)
                throw std::runtime_error("the note was not there to cancel");
            t.run(finanzas(),
                  QStringLiteral("update recibopago set status = 'CA', fecha_cancel = current_timestamp where "
                                 "num_caja = 1 and nota_vta = ? and status is distinct from 'CA'"),
                  {nota});
            t.run(clinica(),
                  QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta, fecha_hora) values (?, "
                                 "'C', 1, ?, current_timestamp)"),
                  {QStringLiteral("%1").arg(nota, 32, 10, QLatin1Char('0')), nota});
            t.commit();
        } catch (const std::exception& e) {
            state.SkipWithError((std::string("the two-phase cancellation failed: ") + e.what()).c_str());
            return;
        }
    }
}

int contar(kadmo::Connection& c, const QString& sql)
{
    return kadmo::test::queryRows(c.database(), sql).value(0).toInt();
}

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    const int porRepeticion = qEnvironmentVariableIsSet("KADMO_BENCH_NOTAS")
                                  ? std::max(1, qEnvironmentVariableIntValue("KADMO_BENCH_NOTAS"))
                                  : 100;
    MedianReporter reporter;
    try {
        const kadmo::bench::Mostrador mostrador;

        // The pool: every note the two benchmarks cancel, and a few over.
        const int total = 3 * kRepeticiones * porRepeticion + 4;
        int siguiente = kadmo::test::siguienteNota();
        const caja::NotaPago plantilla = kadmo::test::notaDeServicio(siguiente);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < total; ++i) {
            caja::NotaPago n = plantilla;
            n.Nota = siguiente;
            kadmo::Messages::Script mensajes;
            const caja::ResultadoRegistro r = caja::registrarNota(n);
            if (!r.registrado)
                throw std::runtime_error(("a note of the pool did not register: " + r.detalle).toStdString());
            g_pool.push_back(siguiente++);
        }
        std::printf("%d notes registered in %.1f s for the pool\n", total, double(t.elapsed()) / 1000.0);
        // Taken from the back: the oldest notes go first.
        std::reverse(g_pool.begin(), g_pool.end());
        // The note as the window shows it before its cancellation: its area's advances.
        {
            const caja::NotaConsultada c = caja::consultarNotaCancelacion(1, g_pool.back());
            if (!c.encontrada || c.cancelada)
                throw std::runtime_error("the first note of the pool is not there to cancel");
            g_areaConAnticipo = c.areaConAnticipo;
        }
        const QString publicadas
            = QStringLiteral("select count(*) from recibopago where num_caja = 1 and status is distinct from 'CA'");
        const QString canceladas = QStringLiteral("select count(*) from registrovtas where num_caja = 1 and "
                                                  "status = 'CA'");
        const int publicadasAntes = contar(finanzas(), publicadas);
        const int canceladasAntes = contar(clinica(), canceladas);
        const std::size_t enElPool = g_pool.size();

        benchmark::RegisterBenchmark("Cancelacion/cliente", BM_Cancelacion)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(porRepeticion)
            ->Repetitions(kRepeticiones)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Cancelacion/sql-plano", BM_SqlPlano)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(porRepeticion)
            ->Repetitions(kRepeticiones)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Cancelacion/sql-dos-fases", BM_SqlDosFases)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(porRepeticion)
            ->Repetitions(kRepeticiones)
            ->ReportAggregatesOnly(true);
        benchmark::RunSpecifiedBenchmarks(&reporter);

        // Both roads did the same to every note they took.
        const int tomadas = int(enElPool - g_pool.size());
        const int retiradas = publicadasAntes - contar(finanzas(), publicadas);
        const int marcadas = contar(clinica(), canceladas) - canceladasAntes;
        std::printf("notes taken %d: cancelled %d in the clinic database, marked %d in finance\n", tomadas, marcadas,
                    retiradas);
        if (marcadas != tomadas || retiradas != tomadas)
            throw std::runtime_error("the notes taken are not all cancelled in both databases");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cancelacion: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    kadmo::bench::printCores();
    kadmo::bench::printTwoPhaseRatios(reporter, "Cancelacion/cliente", "Cancelacion/sql-plano",
                                      "Cancelacion/sql-dos-fases", "cancellation");
    return 0;
}
