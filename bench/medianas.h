#pragma once
// What the benchmarks of the client share: their program's start, medians kept for the
// ratios printed at the end, and a temporary installation to measure on.
#include "client/install/installation.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kadmo::bench {

namespace detail {
// Without a display the windows are drawn offscreen; set before the application is made.
struct SinPantalla {
    SinPantalla()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
} // namespace detail

// The start of a benchmark program: the application, and the benchmark library given its
// own arguments; `argumentosValidos` is false when some were not understood (said already).
struct Programa : private detail::SinPantalla {
    Programa(int& argc, char** argv) : app(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
        argumentosValidos = !benchmark::ReportUnrecognizedArguments(argc, argv);
    }
    QApplication app;
    bool argumentosValidos = false;
};

// Keeps the median of every benchmark (by its full name, arguments included) so the
// ratios can be printed after the runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;    // wall time, in the benchmark's unit
    std::map<std::string, double> cpuMedians; // this process's CPU time, same unit

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A benchmark run once (no repetitions) is its own median.
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuMedians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string& name) const
    {
        const auto it = medians.find(name);
        return it == medians.end() ? -1.0 : it->second;
    }
    double cpuMedian(const std::string& name) const
    {
        const auto it = cpuMedians.find(name);
        return it == cpuMedians.end() ? -1.0 : it->second;
    }
};

inline void printCores() { std::printf("cores: %u\n", std::thread::hardware_concurrency()); }

// The medians of a benchmark and of its limit (milliseconds, with this process's CPU time),
// each after its label, and the ratio of the two after `razon`; nothing when either did not run.
inline void printRatio(const MedianReporter& r, const std::string& medido, const char* etiquetaMedido,
                       const std::string& limite, const char* etiquetaLimite, const char* razon)
{
    const double m = r.median(medido);
    const double l = r.median(limite);
    if (m <= 0 || l <= 0)
        return;
    std::printf("%s%8.3f ms (CPU %.3f ms)\n", etiquetaMedido, m, r.cpuMedian(medido));
    std::printf("%s%8.3f ms (CPU %.3f ms)\n", etiquetaLimite, l, r.cpuMedian(limite));
    std::printf("%s%.2f\n", razon, m / l);
}

// A write through the client against the same writes by plain SQL, once committed one
// database after the other and once in two phases: the three ratios tell how much of the
// client's cost is the two phases themselves.
inline void printTwoPhaseRatios(const MedianReporter& r, const std::string& cliente, const std::string& plano,
                                const std::string& dosFases, const char* que)
{
    const std::string medido = std::string("median ") + que + " (client):";
    const auto etiqueta = [](const std::string& t) {
        std::string s = t;
        s.resize(std::max<std::size_t>(s.size() + 1, 41), ' ');
        return s;
    };
    const std::string a = etiqueta(medido), b = etiqueta("median the same writes, two commits:"),
                      c = etiqueta("median the same writes, two phases:");
    const std::string r1 = std::string("ratio ") + que + " / two commits: ",
                      r2 = std::string("ratio ") + que + " / two phases: ";
    printRatio(r, cliente, a.c_str(), plano, b.c_str(), r1.c_str());
    printRatio(r, cliente, a.c_str(), dosFases, c.c_str(), r2.c_str());
    printRatio(r, dosFases, c.c_str(), plano, b.c_str(), "ratio two phases / two commits: ");
}

// A default installation (with the demo clinic) in a temporary root; the root goes back
// to the default when it goes. Without options: the demo's catalogs and users, without its
// patients and pictures.
class BenchInstallation {
public:
    BenchInstallation() : BenchInstallation(soloCatalogos()) {}
    explicit BenchInstallation(const Installation::Options& options)
    {
        kadmo::Paths::setRoot(m_dir.path());
        m_users = Installation::create(options);
    }
    ~BenchInstallation() { kadmo::Paths::setRoot(QString()); }
    BenchInstallation(const BenchInstallation&) = delete;
    BenchInstallation& operator=(const BenchInstallation&) = delete;

    QString root() const { return m_dir.path(); }
    const QList<Installation::Usuario>& users() const { return m_users; }

    QString password(const QString& usuario) const
    {
        for (const Installation::Usuario& u : m_users)
            if (u.usuario == usuario)
                return u.password;
        return QString();
    }

    static Installation::Options soloCatalogos()
    {
        Installation::Options options;
        options.demo = true;
        options.recorrido = false;
        options.artwork = false;
        return options;
    }

private:
    QTemporaryDir m_dir;
    QList<Installation::Usuario> m_users;
};

// The installation measured: a temporary one, or the one kept in KADMO_BENCH_RAIZ with what
// an earlier run wrote there (made with the demo's catalogs the first time).
class InstalacionMedida {
public:
    InstalacionMedida()
    {
        const QString raiz = qEnvironmentVariable("KADMO_BENCH_RAIZ");
        if (raiz.isEmpty()) {
            m_temporal = std::make_unique<BenchInstallation>();
            return;
        }
        if (!QDir().mkpath(raiz))
            throw std::runtime_error("no se pudo crear KADMO_BENCH_RAIZ");
        kadmo::Paths::setRoot(QDir(raiz).absolutePath());
        if (!Installation::exists())
            Installation::create(BenchInstallation::soloCatalogos());
    }
    ~InstalacionMedida()
    {
        if (!m_temporal)
            kadmo::Paths::setRoot(QString());
    }
    InstalacionMedida(const InstalacionMedida&) = delete;
    InstalacionMedida& operator=(const InstalacionMedida&) = delete;

private:
    std::unique_ptr<BenchInstallation> m_temporal;
};

} // namespace kadmo::bench
