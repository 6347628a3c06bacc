#include "tiniciar.h"

#include "platform/app/carpetaejecucion.h"
#include "platform/app/terminacion.h"
#include "platform/data/motorembebido.h"
#include "platform/ui/modal.h"
#include "platform/ui/translations.h"

#include <QApplication>

#include <cstdio>

// The set-up program of a workstation: its one wizard, and the program ends when it closes.
int main(int argc, char** argv)
{
    kadmo::prepararCarpetaDeEjecucion();
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "Startup: %s\n", qPrintable(problema));
    QApplication app(argc, argv);
    // The program's name, not its windows': a display name would be added to every title
    // ("KADMO — Startup"), which the users read in Spanish.
    QApplication::setApplicationName(QStringLiteral("Startup"));
    kadmo::translations::install();
    // The end of the session closes the wizard as its "Cancelar" does; what it writes, it
    // writes whole within one of its steps, which the signal does not cut.
    kadmo::terminacion::atender(QStringLiteral("el asistente de configuración se cierra."));
    TIniciar iniciar;
    iniciar.show();
    iniciar.raise();
    return kadmo::Modal::exec(&iniciar) == QDialog::Accepted ? 0 : 1;
}
