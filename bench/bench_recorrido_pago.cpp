// The payment road end to end as the cashier walks it: the payment window opened, a
// general-public payer typed, a line of two toothbrushes, the note registered and paid in
// pesos in the payment-form dialog (receipts caught, not printed). Run twice in one run: with
// the connections keeping their look-up statements prepared (as the client runs), and with
// every look-up prepared again at each open (as before they were kept): the ratio says what
// keeping them is worth on the whole road.
//
//   build/<preset>/bin/bench_recorrido_pago
#include "medianas.h"

#include "tests/caja/test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/data/tdmconexion.h"
#include "platform/report/reportoutput.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

using kadmo::bench::MedianReporter;

void guardarSentencias(bool si)
{
    for (kadmo::Connection* c : {DMConexion->FBLocal, DMConexion->FBOdonto, DMConexion->FBFinanzas,
                                 DMConexion->FBEscolares, DMConexion->FBCtrclinicas})
        c->setKeepStatements(si);
}

void recorrido(benchmark::State& state, bool guardadas)
{
    guardarSentencias(guardadas);
    kadmo::Messages::Script mensajes{true};
    for (auto _ : state) {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        t401::ventaDeCepillos(*w, 2);
        kadmo::Modal::Script dialogo(t401::pagarConPesos(kadmo::Currency(100)));
        w->BitBtn1Click();
        if (dialogo.count() != 1) {
            state.SkipWithError("the payment-form dialog did not open");
            return;
        }
    }
    guardarSentencias(true);
}

void BM_RecorridoGuardadas(benchmark::State& state) { recorrido(state, true); }
void BM_RecorridoPreparando(benchmark::State& state) { recorrido(state, false); }

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    MedianReporter reporter;
    {
        kadmo::bench::BenchInstallation inst;
        kadmo::test::Modulos m;
        m.publicar();
        t401::loginCajero();
        FRM401_3 = new TFRM401_3();
        kadmo::RecordingSink impresora, vista;
        caja::setSalidaRecibos({&impresora, &vista});
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            benchmark::RegisterBenchmark("Recorrido/guardadas", BM_RecorridoGuardadas)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark("Recorrido/preparando", BM_RecorridoPreparando)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::ClearRegisteredBenchmarks();
            impresora.clear();
            vista.clear();
        }
        caja::setSalidaRecibos({});
        delete FRM401_3;
        FRM401_3 = nullptr;
    }
    benchmark::Shutdown();
    kadmo::bench::printCores();
    const double g = reporter.median("Recorrido/guardadas");
    const double p = reporter.median("Recorrido/preparando");
    std::printf("median payment road, look-ups kept:               %8.3f ms (CPU %.3f ms)\n", g,
                reporter.cpuMedian("Recorrido/guardadas"));
    std::printf("median payment road, look-ups prepared each time: %8.3f ms (CPU %.3f ms)\n", p,
                reporter.cpuMedian("Recorrido/preparando"));
    std::printf("ratio kept / prepared each time: %.2f\n", p > 0 ? g / p : -1.0);
    return 0;
}
