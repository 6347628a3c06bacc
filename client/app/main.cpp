/*
 * Prepares the run folder and the embedded engine before QApplication exists, then hands over to
 * Arranque::ejecutar; an engine problem is only printed.
 */
#include "client/app/arranque.h"

#include "platform/app/carpetaejecucion.h"
#include "platform/data/motorembebido.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    kadmo::prepararCarpetaDeEjecucion();
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "KADMO: %s\n", qPrintable(problema));
    QApplication app(argc, argv);
    return Arranque::ejecutar(app);
}
