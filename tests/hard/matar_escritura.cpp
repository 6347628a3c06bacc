// A workstation stopped at one page write of its own: the engine runs inside this process
// (embedded), so every page of the clinic or finance database it writes goes through
// pwrite64. The test names a database file and a number K in the environment; once the
// child arms the count (just before the operation the test wants stopped), the K-th write to
// that file kills the process with SIGKILL before the write reaches the file, as a power cut
// or the task manager would at that very moment. Unarmed it only counts, so the test learns
// how many writes an operation makes to each database and sweeps them one by one.
//
//   KADMO_ESCRITURA_ARCHIVOS  clinica=<path>;finanzas=<path>   the files counted, by name
//   KADMO_MATAR_ESCRITURA     <name>:<K>                       the write that kills
#include "matar_escritura.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "gancho_pwrite.h"

namespace {

struct Archivo {
    QString nombre;
    dev_t dev = 0;
    ino_t ino = 0;
    std::atomic<int> escrituras{0};
};

constexpr int kMaxArchivos = 4;
Archivo g_archivos[kMaxArchivos];
int g_cuantos = 0;
std::atomic<bool> g_armado{false};
int g_matarEn = -1; // index into g_archivos
int g_matarEnK = 0; // 1-based write number
std::once_flag g_leido;

void leerEntorno()
{
    const QStringList archivos
        = QString::fromLocal8Bit(qgetenv("KADMO_ESCRITURA_ARCHIVOS")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& a : archivos) {
        if (g_cuantos >= kMaxArchivos)
            break;
        const QString nombre = a.section(QLatin1Char('='), 0, 0);
        const QByteArray ruta = a.section(QLatin1Char('='), 1).toLocal8Bit();
        struct stat st {};
        if (::stat(ruta.constData(), &st) != 0)
            continue;
        g_archivos[g_cuantos].nombre = nombre;
        g_archivos[g_cuantos].dev = st.st_dev;
        g_archivos[g_cuantos].ino = st.st_ino;
        ++g_cuantos;
    }
    const QString matar = QString::fromLocal8Bit(qgetenv("KADMO_MATAR_ESCRITURA"));
    if (!matar.isEmpty())
        for (int i = 0; i < g_cuantos; ++i)
            if (g_archivos[i].nombre == matar.section(QLatin1Char(':'), 0, 0)) {
                g_matarEn = i;
                g_matarEnK = matar.section(QLatin1Char(':'), 1, 1).toInt();
            }
}

void contar(int fd)
{
    if (!g_armado.load())
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    for (int i = 0; i < g_cuantos; ++i) {
        Archivo& a = g_archivos[i];
        if (a.dev != st.st_dev || a.ino != st.st_ino)
            continue;
        const int n = a.escrituras.fetch_add(1) + 1;
        if (i == g_matarEn && n == g_matarEnK)
            ::kill(::getpid(), SIGKILL);
        return;
    }
}

} // namespace

void gancho_pwrite::contarEscritura(int fd) { contar(fd); }

namespace kadmo::test {

void armarEscrituras()
{
    std::call_once(g_leido, leerEntorno);
    for (int i = 0; i < g_cuantos; ++i)
        g_archivos[i].escrituras = 0;
    g_armado = true;
}

QString escriturasContadas()
{
    QStringList partes;
    for (int i = 0; i < g_cuantos; ++i)
        partes << QStringLiteral("%1 %2").arg(g_archivos[i].nombre).arg(g_archivos[i].escrituras.load());
    return partes.join(QLatin1Char(' '));
}

} // namespace kadmo::test
