// The installed updater stopped at one step of its own, as a power cut would stop it: loaded
// into every program of a workstation (LD_PRELOAD), it acts only in the updater (the program
// named `update`). Its steps are what changes the installation: each line written to the
// journal `actualizacion.diario`, and each link, rename and removal of a file of the
// installation (under KADMO_ROOT; a removal only of a file that is there). The K-th of
// them kills the process with SIGKILL before it is taken; each one is logged first as a line
// "<n> <call> <path>", so that the test knows how many there are and which it stopped at.
//
//   KADMO_PASOS_MATAR     K     the step that kills (0 or unset: only counts)
//   KADMO_PASOS_REGISTRO  file  the log of the steps
//
// Plain C and C++ only: it lives in programs that are not the test's.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool g_enActualizador = false;
long g_matarEn = 0;
long g_pasos = 0;
const char* g_registro = nullptr;
// Plain storage: the constructor below may run before any C++ object of this library is.
char g_raiz[4096];
size_t g_largoRaiz = 0;

__attribute__((constructor)) void iniciar()
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    const char* nombre = std::strrchr(exe, '/');
    g_enActualizador = nombre && std::strcmp(nombre + 1, "update") == 0;
    if (const char* k = std::getenv("KADMO_PASOS_MATAR"))
        g_matarEn = std::strtol(k, nullptr, 10);
    g_registro = std::getenv("KADMO_PASOS_REGISTRO");
    if (const char* r = std::getenv("KADMO_ROOT")) {
        std::snprintf(g_raiz, sizeof g_raiz, "%s/", r);
        g_largoRaiz = std::strlen(g_raiz);
    }
}

int qMinimo(int a, int b) { return a < b ? a : b; }

bool enLaInstalacion(const char* ruta)
{
    return g_enActualizador && g_largoRaiz > 0 && ruta && std::strncmp(ruta, g_raiz, g_largoRaiz) == 0;
}

void paso(const char* llamada, const char* ruta)
{
    ++g_pasos;
    if (g_registro) {
        const int fd = ::open(g_registro, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char linea[4200];
            const int n = std::snprintf(linea, sizeof linea, "%ld %s %s\n", g_pasos, llamada, ruta);
            [[maybe_unused]] const ssize_t e = ::write(fd, linea, size_t(qMinimo(n, int(sizeof linea) - 1)));
            ::close(fd);
        }
    }
    if (g_pasos == g_matarEn)
        ::raise(SIGKILL);
}

bool esElDiario(int fd)
{
    char enlace[64], ruta[4096];
    std::snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(enlace, ruta, sizeof ruta - 1);
    if (n <= 0)
        return false;
    ruta[n] = '\0';
    const char* nombre = std::strrchr(ruta, '/');
    return nombre && std::strcmp(nombre + 1, "actualizacion.diario") == 0;
}

template <typename F>
F siguiente(const char* nombre)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nombre));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* datos, size_t cuantos)
{
    static auto real = siguiente<ssize_t (*)(int, const void*, size_t)>("write");
    if (g_enActualizador && fd > 2 && esElDiario(fd))
        paso("diario", "actualizacion.diario");
    return real(fd, datos, cuantos);
}

int rename(const char* desde, const char* hacia)
{
    static auto real = siguiente<int (*)(const char*, const char*)>("rename");
    if (enLaInstalacion(hacia))
        paso("rename", hacia);
    return real(desde, hacia);
}

int link(const char* desde, const char* hacia)
{
    static auto real = siguiente<int (*)(const char*, const char*)>("link");
    if (enLaInstalacion(hacia))
        paso("link", hacia);
    return real(desde, hacia);
}

int unlink(const char* ruta)
{
    static auto real = siguiente<int (*)(const char*)>("unlink");
    if (enLaInstalacion(ruta) && ::access(ruta, F_OK) == 0)
        paso("unlink", ruta);
    return real(ruta);
}

} // extern "C"
