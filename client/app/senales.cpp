#include "client/app/senales.h"

#include "client/data/tdmconexion.h"
#include "platform/app/appcontrol.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Arranque {

namespace {

int g_tuberia[2] = {-1, -1};

void alRecibir(int senal)
{
    // Only what is safe inside a signal handler: a byte to the loop, and a deadline.
    const int guardado = errno;
    const unsigned char byte = static_cast<unsigned char>(senal);
    [[maybe_unused]] const ssize_t n = ::write(g_tuberia[1], &byte, 1);
    ::alarm(10);
    errno = guardado;
}

void instalar(int senal)
{
    struct sigaction accion {};
    accion.sa_handler = alRecibir;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    ::sigaction(senal, &accion, nullptr);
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

std::atomic<bool> g_alSalirRegistrado{false};

void cerrarConexiones()
{
    if (DMConexion) {
        qWarning("KADMO termina sin su cierre normal: se cierran las conexiones.");
        DMConexion->DataModuleDestroy();
    }
}

} // namespace

void atenderSenales()
{
    if (g_tuberia[0] < 0) {
        if (::pipe2(g_tuberia, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning("No se pudo preparar la atención de señales: %s", std::strerror(errno));
            return;
        }
        auto* aviso = new QSocketNotifier(g_tuberia[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
            unsigned char byte = 0;
            while (::read(g_tuberia[0], &byte, 1) == 1)
                qWarning("%s recibida: KADMO se cierra.", nombre(byte));
            kadmo::AppControl::terminate(0);
        });
    }
    for (int senal : {SIGTERM, SIGINT, SIGHUP})
        instalar(senal);
}

void cerrarConexionesAlSalir()
{
    if (!g_alSalirRegistrado.exchange(true))
        std::atexit(cerrarConexiones);
}

} // namespace Arranque
