// Reading a key of the settings file against reading the same file's bytes: every read
// of the settings goes to the file, so this is the price of that choice.
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <thread>

namespace {
QString makeFile(QTemporaryDir& dir)
{
    const QString path = dir.filePath("kadmo.ini");
    kadmo::IniFile ini(path);
    for (int s = 0; s < 13; ++s)
        for (int k = 0; k < 12; ++k)
            ini.writeString(QStringLiteral("Seccion%1").arg(s), QStringLiteral("clave%1").arg(k),
                            QStringLiteral("valor"));
    return path;
}

void BM_ReadKey(benchmark::State& state)
{
    QTemporaryDir dir;
    const kadmo::IniFile ini(makeFile(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readString("Seccion12", "clave11"));
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_ReadKey);

void BM_ReadFileBytes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_ReadFileBytes);
} // namespace

BENCHMARK_MAIN();
