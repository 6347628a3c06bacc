// Opening each work window of the main window from its menu command (the command's QAction
// triggered, as the menu and the tool bar do, through the main window's AbrirVentana) until
// the window is shown with its data and drawn, against opening an empty QMdiSubWindow in the
// same main window, in the same run: the limit. The client is made as start-up makes it
// (Arranque::crear) on the demo installation with its patients, notes and pictures, shown
// offscreen, and the demo's cashier logged in through the login's own steps. A command the
// cashier's rights leave off is switched on, as a user with that right would find it.
//
// Each iteration triggers the command and lets the event loop run what the opening posted
// (the drawing, the first focus, any deferred load); the window is closed and freed outside
// the timing, so every opening starts from an empty work area.
//
//   build/<preset>/bin/bench_ventanas [--benchmark_filter=...]
#include "medianas.h"

#include "client/app/arranque.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kadmo::bench::MedianReporter;

// The commands that open a work window, with the class each opens.
struct Comando {
    const char* item;
    const char* clase;
};
const Comando kComandos[] = {
    {"B1", "TFRM100"},       {"B2", "TFRM105"},  {"B3", "TFRM102"},  {"B4", "TFRM103"},
    {"B5", "TFRM104"},       {"B6", "TFRM101"},  {"B7", "TFRM108"},  {"B8", "TFRM109"},
    {"B9", "TFRM107"},       {"B10", "TFRM106"}, {"B11", "TFRM110"}, {"B12", "TFRM111"},
    {"D1", "TFRM301"},       {"E1", "TFRM401"},  {"E2", "TFRM402"},  {"E4", "TFRM404"},
    {"E6", "TFRM405"},       {"E7", "TFRM406"},  {"E8", "TFRM407"},  {"E9", "TFRMEstadoCta"},
    {"F1", "TFRM402"},       {"F3", "TFRM504"},  {"H1a", "TFRM302"}, {"I1", "TFRMControlUsuarios"},
    {"I2", "TFRMDatosCaja"},
};

struct Visto {
    int cajas = 0;    // message boxes the opening showed
    int dialogos = 0; // modal dialogs it ran
    bool abierta = false;
    int controles = 0; // the widgets of the window, its frame included
};
std::map<std::string, Visto> g_vistos;
int g_controlesVacia = 0;

void cerrar()
{
    FRM000->CerrarVentana();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_Ventana(benchmark::State& state, Comando c)
{
    QAction* accion = FRM000->item(QString::fromLatin1(c.item));
    if (!accion) {
        state.SkipWithError("no such command");
        return;
    }
    accion->setEnabled(true);
    Visto& visto = g_vistos[c.item];
    kadmo::Messages::Script cajas;
    kadmo::Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
    int vueltas = 0;
    for (auto _ : state) {
        accion->trigger();
        QCoreApplication::processEvents();
        state.PauseTiming();
        const QList<QMdiSubWindow*> abiertas = FRM000->MDIArea->subWindowList();
        visto.abierta = !abiertas.isEmpty();
        if (visto.abierta)
            visto.controles = int(abiertas.first()->findChildren<QWidget*>().size()) + 1;
        cerrar();
        ++vueltas;
        state.ResumeTiming();
    }
    visto.cajas = vueltas ? cajas.count() / vueltas : 0;
    visto.dialogos = vueltas ? dialogos.count() / vueltas : 0;
}

void BM_SubventanaVacia(benchmark::State& state)
{
    for (auto _ : state) {
        auto* s = new QMdiSubWindow();
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->setWidget(new QWidget());
        FRM000->MDIArea->addSubWindow(s);
        s->resize(400, 300);
        s->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        g_controlesVacia = int(s->findChildren<QWidget*>().size()) + 1;
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

std::string nombre(const Comando& c) { return std::string("Ventana/") + c.item + "-" + c.clase; }

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    MedianReporter reporter;
    std::vector<std::pair<Comando, bool>> disponibles;
    try {
        Installation::Options opciones;
        opciones.demo = true;
        opciones.recorrido = true;
        opciones.artwork = true;
        kadmo::bench::BenchInstallation inst(opciones);
        {
            kadmo::Messages::Script cajas;
            Arranque::crear();
            if (cajas.count() || !FRM000 || !FRMAcceso)
                throw std::runtime_error("the client did not start");
        }
        FRM000->setWindowState(Qt::WindowNoState);
        FRM000->resize(1200, 800);
        FRM000->show();
        QCoreApplication::processEvents();
        {
            kadmo::Messages::Script cajas;
            if (!FRMAcceso->Ingresar(QStringLiteral("cajero"), inst.password(QStringLiteral("cajero"))))
                throw std::runtime_error("the demo cashier could not log in");
        }
        QCoreApplication::processEvents();

        benchmark::RegisterBenchmark("Ventana/subventana-vacia", BM_SubventanaVacia)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        for (const Comando& c : kComandos) {
            disponibles.push_back({c, ventanas::disponible(QString::fromLatin1(c.clase))});
            benchmark::RegisterBenchmark(nombre(c).c_str(), BM_Ventana, c)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        benchmark::RunSpecifiedBenchmarks(&reporter);
        cerrar();
        Arranque::destruir();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ventanas: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    const double vacia = reporter.median("Ventana/subventana-vacia");
    kadmo::bench::printCores();
    std::printf("\nmedian wall time, milliseconds (this process's CPU time in brackets)\n");
    std::printf("empty QMdiSubWindow: %.3f (%.3f)\n", vacia, reporter.cpuMedian("Ventana/subventana-vacia"));
    // The empty frame's own widgets (its title bar's buttons and the empty widget it holds).
    const int controlesVacia = g_controlesVacia;
    std::printf("the empty frame holds %d widgets\n", controlesVacia);
    std::printf("%-5s %-20s %10s %10s %7s %8s %10s  %s\n", "item", "window", "median", "CPU", "ratio", "widgets",
                "us/widget", "notes");
    for (const auto& [c, disponible] : disponibles) {
        const double m = reporter.median(nombre(c));
        if (m < 0)
            continue;
        const Visto& v = g_vistos[c.item];
        std::string notas = disponible ? "" : "stand-in (not in this version) ";
        if (!v.abierta)
            notas += "no window opened ";
        if (v.cajas)
            notas += std::to_string(v.cajas) + " box(es) ";
        if (v.dialogos)
            notas += std::to_string(v.dialogos) + " dialog(s) ";
        std::printf("%-5s %-20s %10.3f %10.3f %7.2f %8d %10.1f  %s\n", c.item, c.clase, m,
                    reporter.cpuMedian(nombre(c)), vacia > 0 ? m / vacia : -1.0, v.controles,
                    v.controles > 0 ? 1000.0 * m / v.controles : -1.0, notas.c_str());
    }
    return 0;
}
