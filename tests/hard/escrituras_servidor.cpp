// The Firebird server stopped at one page write of its own: loaded into the server's process
// (LD_PRELOAD), this pwrite64 stands before the C library's for the engine. The server
// writes a database's pages from whichever of its worker threads serves the request (the
// prepare and the commit of each database are requests of their own), so the count is the
// process's, over all its threads: a tracer's count is per thread, and the K-th write of one
// thread is not the K-th write of the operation.
//
// The test arms the count from outside, with the server running: it writes the control file
// ("<serial> <name> <K>", K = 0 only counts), and the next write to a file named in
// KADMO_ESCRITURA_ARCHIVOS sees a new serial and counts from zero. Each counted write is
// logged with the moment it began, as a line "<name> <n> <thread> <s.us>", so the test tells
// the writes of the statements, of the prepare and of the commit apart by the moments the
// workstation printed; the K-th write to <name> is logged as "matar <name> <K>" and kills the
// server with SIGKILL before it reaches the file, as a power cut would at that very moment.
// Without the control file nothing is counted.
//
//   KADMO_ESCRITURA_ARCHIVOS  clinica=<path>;finanzas=<path>   the files counted, by name
//   KADMO_ESCRITURA_CONTROL   <file>                           what to count, and the kill
//   KADMO_ESCRITURA_REGISTRO  <file>                           the log of the counted writes
//
// Plain C and C++ only: it lives in a process that is not ours.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "gancho_pwrite.h"

namespace {

struct Archivo {
    std::string nombre;
    dev_t dev = 0;
    ino_t ino = 0;
    int escrituras = 0;
};

constexpr int kMaxArchivos = 4;
Archivo g_archivos[kMaxArchivos];
int g_cuantos = 0;
std::string g_control;
std::string g_registro;
std::once_flag g_leido;
std::mutex g_mutex;

// What the control file said last, and how it looked then.
long g_serie = -1;
std::string g_matar;
int g_matarEn = 0;
bool g_armado = false;
struct timespec g_visto {};
off_t g_tamano = -1;
ino_t g_inodo = 0;

void leerEntorno()
{
    if (const char* c = std::getenv("KADMO_ESCRITURA_CONTROL"))
        g_control = c;
    if (const char* r = std::getenv("KADMO_ESCRITURA_REGISTRO"))
        g_registro = r;
    const char* a = std::getenv("KADMO_ESCRITURA_ARCHIVOS");
    if (!a)
        return;
    const std::string todos = a;
    size_t desde = 0;
    while (desde <= todos.size() && g_cuantos < kMaxArchivos) {
        size_t hasta = todos.find(';', desde);
        if (hasta == std::string::npos)
            hasta = todos.size();
        const std::string parte = todos.substr(desde, hasta - desde);
        const size_t igual = parte.find('=');
        if (igual != std::string::npos) {
            struct stat st {};
            if (::stat(parte.substr(igual + 1).c_str(), &st) == 0) {
                g_archivos[g_cuantos].nombre = parte.substr(0, igual);
                g_archivos[g_cuantos].dev = st.st_dev;
                g_archivos[g_cuantos].ino = st.st_ino;
                ++g_cuantos;
            }
        }
        desde = hasta + 1;
    }
}

// Reads the control file again when it changed; a new serial counts from zero.
void leerControl()
{
    struct stat st {};
    if (g_control.empty() || ::stat(g_control.c_str(), &st) != 0) {
        g_armado = false;
        return;
    }
    if (st.st_ino == g_inodo && st.st_size == g_tamano && st.st_mtim.tv_sec == g_visto.tv_sec
        && st.st_mtim.tv_nsec == g_visto.tv_nsec)
        return;
    g_inodo = st.st_ino;
    g_tamano = st.st_size;
    g_visto = st.st_mtim;
    FILE* f = std::fopen(g_control.c_str(), "r");
    if (!f)
        return;
    long serie = -1;
    char nombre[64] = {0};
    int k = 0;
    const int leidos = std::fscanf(f, "%ld %63s %d", &serie, nombre, &k);
    std::fclose(f);
    if (leidos != 3 || serie == g_serie)
        return;
    g_serie = serie;
    g_matar = nombre;
    g_matarEn = k;
    g_armado = true;
    for (int i = 0; i < g_cuantos; ++i)
        g_archivos[i].escrituras = 0;
}

void anotar(const char* texto)
{
    if (g_registro.empty())
        return;
    const int fd = ::open(g_registro.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    const ssize_t escrito = ::write(fd, texto, std::strlen(texto));
    (void)escrito;
    ::close(fd);
}

void contar(int fd)
{
    std::call_once(g_leido, leerEntorno);
    if (g_cuantos == 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    for (int i = 0; i < g_cuantos; ++i) {
        Archivo& a = g_archivos[i];
        if (a.dev != st.st_dev || a.ino != st.st_ino)
            continue;
        std::lock_guard<std::mutex> lock(g_mutex);
        leerControl();
        if (!g_armado)
            return;
        const int n = ++a.escrituras;
        struct timespec t {};
        ::clock_gettime(CLOCK_REALTIME, &t);
        char linea[160];
        std::snprintf(linea, sizeof linea, "%s %d %ld %lld.%06ld\n", a.nombre.c_str(), n, long(::syscall(SYS_gettid)),
                      (long long)t.tv_sec, t.tv_nsec / 1000);
        anotar(linea);
        if (g_matarEn > 0 && n == g_matarEn && a.nombre == g_matar) {
            std::snprintf(linea, sizeof linea, "matar %s %d\n", a.nombre.c_str(), n);
            anotar(linea);
            ::kill(::getpid(), SIGKILL);
            for (;;)
                ::pause();
        }
        return;
    }
}

} // namespace

void gancho_pwrite::contarEscritura(int fd) { contar(fd); }
