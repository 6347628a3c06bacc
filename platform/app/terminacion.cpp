/*
 * Turns three termination signals into an orderly end. The handler writes the signal number to a
 * pipe, a notifier on its read end wakes the event loop, and alLeer logs the signal and calls
 * AppControl::terminate. atender needs the application object and builds the pipe once; reponer
 * afterwards only reinstalls the handlers.
 */
#include "platform/app/terminacion.h"

#include "platform/app/appcontrol.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kadmo::terminacion {

namespace {

constexpr int kSenales[] = {SIGTERM, SIGINT, SIGHUP};

int g_tuberia[2] = {-1, -1};
std::atomic<bool> g_atendida{false};
std::atomic<void (*)(int)> g_enLaSenal{nullptr};

QString& aviso()
{
    static QString a;
    return a;
}

void alRecibir(int senal)
{
    // Only what is safe inside a signal handler: a byte to the loop, and the program's own.
    const int guardado = errno;
    const unsigned char byte = static_cast<unsigned char>(senal);
    [[maybe_unused]] const ssize_t n = ::write(g_tuberia[1], &byte, 1);
    if (void (*propio)(int) = g_enLaSenal.load())
        propio(senal);
    // write may change errno, which the interrupted code could be about to read.
    errno = guardado;
}

void instalar()
{
    for (int senal : kSenales) {
        struct sigaction accion {};
        accion.sa_handler = alRecibir;
        sigemptyset(&accion.sa_mask);
        // Interrupted system calls that can be restarted resume instead of failing with EINTR.
        accion.sa_flags = SA_RESTART;
        ::sigaction(senal, &accion, nullptr);
    }
}

const char* nombre(int senal)
{
    switch (senal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    }
    return "?";
}

void alLeer()
{
    unsigned char byte = 0;
    bool alguna = false;
    // Empties the pipe; being non-blocking, it ends the loop with -1 once drained. Several signals
    // give several log lines but one terminate.
    while (::read(g_tuberia[0], &byte, 1) == 1) {
        alguna = true;
        qWarning("%s recibida: %s", nombre(byte), qPrintable(aviso()));
    }
    if (alguna)
        AppControl::terminate(0);
}

} // namespace

void atender(const QString& texto, void (*enLaSenal)(int))
{
    if (!QCoreApplication::instance()) {
        qWarning("No se pudo preparar la atención de señales: el programa aún no tiene su aplicación.");
        return;
    }
    aviso() = texto;
    g_enLaSenal = enLaSenal;
    if (g_tuberia[0] < 0) {
        // With O_NONBLOCK a full pipe makes the handler's write fail rather than hang.
        if (::pipe2(g_tuberia, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning("No se pudo preparar la atención de señales: %s", std::strerror(errno));
            g_tuberia[0] = g_tuberia[1] = -1;
            return;
        }
        auto* lector = new QSocketNotifier(g_tuberia[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(lector, &QSocketNotifier::activated, lector, alLeer);
    }
    // Set only once the pipe exists, so reponer cannot install a handler that has nowhere to
    // write.
    g_atendida = true;
    instalar();
}

void reponer()
{
    if (g_atendida)
        instalar();
}

bool atendida() { return g_atendida; }

} // namespace kadmo::terminacion
