// The updater as a child process of the tests, so that it can be cut by SIGKILL at any step
// of a run. It runs one update on the installation of KADMO_ROOT and tells its parent in
// lines:
//   PASO <n> <nombre>   step n of the run is reached (n from 1)
//   CAJA <texto>        a message the user would have seen
//   INICIADO <programa> the client would have been started now
//   FIN <1|0>           the run ended, with the client started or not
// KADMO_CLAVE_PRUEBA is the publisher's public key (hexadecimal), KADMO_VERSION_PRUEBA the
// version installed, and KADMO_MATAR_EN=n kills the process with SIGKILL at step n
// (KADMO_MATAR_EN_PASO=<nombre> at the first step of that name). With
// KADMO_ESPERAR_TRAS_PARADA a stopped run prints "DETENIDA <1|0>" (the database changed or
// not) and waits, as the window does, until the process is ended.
#include "platform/app/appcontrol.h"
#include "platform/security/firma.h"
#include "platform/ui/messages.h"
#include "update/actualizador.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int matarEn = qEnvironmentVariableIntValue("KADMO_MATAR_EN");
    const QString matarEnPaso = qEnvironmentVariable("KADMO_MATAR_EN_PASO");
    int pasos = 0;
    kadmo::actualizacion::Entorno e;
    e.clavePublica = kadmo::firma::deTexto(qgetenv("KADMO_CLAVE_PRUEBA"), kadmo::firma::kBytesPublica);
    e.versionPropia = QString::fromUtf8(qgetenv("KADMO_VERSION_PRUEBA"));
    e.esperar = [](int) {};
    e.procesar = [] {};
    e.alPaso = [&](const QString& paso) {
        ++pasos;
        std::printf("PASO %d %s\n", pasos, qPrintable(paso));
        std::fflush(stdout);
        if (pasos == matarEn || (!matarEnPaso.isEmpty() && paso == matarEnPaso))
            std::raise(SIGKILL);
    };
    kadmo::Messages::Script cajas;
    kadmo::AppControl::StartRecorder inicios;
    kadmo::actualizacion::Actualizador a(std::move(e));
    const bool iniciado = a.ejecutar();
    for (const QString& t : cajas.texts())
        std::printf("CAJA %s\n", qPrintable(t));
    for (const auto& c : inicios.calls())
        std::printf("INICIADO %s\n", qPrintable(c.program));
    std::printf("FIN %d\n", iniciado ? 1 : 0);
    std::fflush(stdout);
    if (!iniciado && qEnvironmentVariableIsSet("KADMO_ESPERAR_TRAS_PARADA")) {
        std::printf("DETENIDA %d\n", a.baseCambiada() ? 1 : 0);
        std::fflush(stdout);
        kadmo::AppControl::exec();
        if (a.terminarTrasParada())
            std::printf("INICIADO tras la parada\n");
    }
    return 0;
}
