/*
 * Starts the updater: prepares the process, gathers the publisher's key, the built-in version and
 * the command line into an Entorno, and hands it to the window before the event loop runs.
 */
#include "update/tlauncher.h"

#include "platform/app/appcontrol.h"
#include "platform/app/carpetaejecucion.h"
#include "platform/data/motorembebido.h"
#include "platform/security/firma.h"
#include "platform/ui/translations.h"

#include "kadmo_version.h"

#include <QApplication>

#include <cstdio>

// The publisher's public key, given to the build (cmake -DKADMO_CLAVE_PUBLICACION=...); a
// build without it reads the key file installed beside the program.
#ifndef KADMO_CLAVE_PUBLICACION
#define KADMO_CLAVE_PUBLICACION ""
#endif

int main(int argc, char** argv)
{
    kadmo::prepararCarpetaDeEjecucion();
    // A problem here is only printed to stderr; the window still opens.
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "Update: %s\n", qPrintable(problema));
    QApplication app(argc, argv);
    kadmo::translations::install();
    app.setApplicationName(QStringLiteral("Update"));
    kadmo::actualizacion::Entorno entorno;
    // When there is no key to trust, the reason goes into sinClave and startup continues.
    entorno.clavePublica
        = kadmo::actualizacion::claveDeLaInstalacion(QByteArrayLiteral(KADMO_CLAVE_PUBLICACION), &entorno.sinClave);
    entorno.versionPropia = QStringLiteral(KADMO_FILE_VERSION);
    entorno.deNuevo = app.arguments().contains(kadmo::actualizacion::kDeNuevo);
    kadmo::actualizacion::atenderTerminacion();
    Launcher = new TLauncher(std::move(entorno));
    // Qt deletes the window once it closes, so it must live on the heap and nothing here deletes
    // it.
    Launcher->setAttribute(Qt::WA_DeleteOnClose);
    Launcher->show();
    return kadmo::AppControl::exec();
}
