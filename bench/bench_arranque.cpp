// The client's start to its login dialog, against a bare Qt window program's start to its
// window: both started offscreen as new processes, timed from the start of the process to
// the line it prints when the window shows (kadmo-sonda-arranque is client/main.cpp with a
// watcher of the windows' Show events; qt-ventana-minima a QApplication and one QWidget).
// The client runs on a default installation with the demo clinic made before the first
// start, so every start reuses it as a workstation's does.
//
// The login dialog comes from the main window's start timer, five seconds after the message
// loop starts (the splash shows meanwhile), so the start to the main window is timed too,
// and the start to the dialog less those five seconds.
//
//   build/<preset>/bin/bench_arranque
#include "medianas.h"

#include "client/shell/temporizadores.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;

QString g_root;

struct Marcas {
    double ventana = -1; // ms from the start of the process to the main window (or the bare window)
    double acceso = -1;  // ms to the login dialog
};

// Starts a program and reads its lines until `ultima` shows; milliseconds measured here.
Marcas correr(const QString& programa, const QString& ultima, const QStringList& argumentos = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KADMO_ROOT"), g_root);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    Marcas m;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + programa, argumentos);
    if (!p.waitForStarted(10000))
        throw std::runtime_error("could not start " + programa.toStdString());
    QByteArray pendiente;
    while (t.elapsed() < 60000) {
        if (!p.canReadLine() && !p.waitForReadyRead(100)) {
            if (p.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (line.startsWith("VENTANA"))
                m.ventana = ms;
            if (line.startsWith("ACCESO"))
                m.acceso = ms;
            if (line.startsWith(ultima.toLatin1())) {
                // Past the mark nothing is timed: a client still starting is stopped.
                if (!p.waitForFinished(500)) {
                    p.kill();
                    p.waitForFinished(5000);
                }
                return m;
            }
        }
    }
    p.kill();
    p.waitForFinished(5000);
    throw std::runtime_error(programa.toStdString() + " did not print " + ultima.toStdString() + ": "
                             + p.readAllStandardError().left(2000).toStdString());
}

// KADMO_SONDA_TRAZA=1: one start on the same installation, telling when each whole-run
// object is created.
void traza()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KADMO_ROOT"), g_root);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kadmo-sonda-arranque"), {});
    p.waitForFinished(60000);
    std::printf("%s\n", p.readAllStandardOutput().constData());
}

void BM_KadmoHastaAcceso(benchmark::State& state)
{
    double ventana = 0;
    for (auto _ : state) {
        const Marcas m = correr(QStringLiteral("kadmo-sonda-arranque"), QStringLiteral("ACCESO"));
        state.SetIterationTime(m.acceso / 1000.0);
        ventana += m.ventana;
    }
    state.counters["ventana_ms"] = ventana / double(state.iterations());
}

void BM_QtVentana(benchmark::State& state)
{
    for (auto _ : state) {
        const Marcas m = correr(QStringLiteral("qt-ventana-minima"), QStringLiteral("VENTANA"));
        state.SetIterationTime(m.ventana / 1000.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    std::vector<double> ventanas;
    try {
        kadmo::bench::BenchInstallation inst;
        g_root = inst.root();
        // The first start after the installation is made is not timed.
        correr(QStringLiteral("kadmo-sonda-arranque"), QStringLiteral("ACCESO"));
        correr(QStringLiteral("qt-ventana-minima"), QStringLiteral("VENTANA"));
        if (qEnvironmentVariableIntValue("KADMO_SONDA_TRAZA") == 1)
            traza();

        benchmark::RegisterBenchmark("Kadmo/inicio-hasta-acceso", BM_KadmoHastaAcceso)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Qt/inicio-hasta-ventana", BM_QtVentana)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->Unit(benchmark::kMillisecond);
        // The main window alone (the same starts' first mark), for the split below.
        benchmark::RegisterBenchmark("Kadmo/inicio-hasta-ventana",
                                     [](benchmark::State& state) {
                                         for (auto _ : state) {
                                             const Marcas m = correr(QStringLiteral("kadmo-sonda-arranque"),
                                                                     QStringLiteral("VENTANA"));
                                             state.SetIterationTime(m.ventana / 1000.0);
                                         }
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->Unit(benchmark::kMillisecond);
        // The same with the database engine started on a thread of its own while the main
        // window is built.
        benchmark::RegisterBenchmark("Kadmo/inicio-hasta-ventana-precalentando",
                                     [](benchmark::State& state) {
                                         for (auto _ : state) {
                                             const Marcas m
                                                 = correr(QStringLiteral("kadmo-sonda-arranque"),
                                                          QStringLiteral("VENTANA"), {QStringLiteral("--precalentar")});
                                             state.SetIterationTime(m.ventana / 1000.0);
                                         }
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_arranque: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    const double acceso = reporter.median("Kadmo/inicio-hasta-acceso");
    const double ventana = reporter.median("Kadmo/inicio-hasta-ventana");
    const double qt = reporter.median("Qt/inicio-hasta-ventana");
    const double solapado = reporter.median("Kadmo/inicio-hasta-ventana-precalentando");
    kadmo::bench::printCores();
    if (acceso > 0 && qt > 0) {
        const double espera = Temporizadores::IntervaloInicioMs;
        std::printf("median start to the login dialog:       %8.1f ms\n", acceso);
        std::printf("median start to the main window:        %8.1f ms\n", ventana);
        std::printf("median bare Qt window start:            %8.1f ms\n", qt);
        std::printf("the start timer's wait before the login: %7.0f ms (fixed)\n", espera);
        std::printf("ratio start to login / bare Qt window:              %.2f\n", acceso / qt);
        std::printf("ratio (start to login - the fixed wait) / bare Qt:  %.2f\n", (acceso - espera) / qt);
        if (ventana > 0)
            std::printf("ratio start to main window / bare Qt window:        %.2f\n", ventana / qt);
        if (solapado > 0) {
            std::printf("median start to the main window, engine overlapped: %8.1f ms\n", solapado);
            std::printf("ratio start to main window, engine overlapped / one thread: %.2f\n", solapado / ventana);
        }
    }
    return 0;
}
