#include "tiniciar.h"

#include "platform/ui/modal.h"
#include "platform/ui/translations.h"

#include <QApplication>

// The set-up program of a workstation: its one wizard, and the program ends when it closes.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Startup"));
    QApplication::setApplicationDisplayName(QStringLiteral("Startup"));
    kadmo::translations::install();
    TIniciar iniciar;
    iniciar.show();
    iniciar.raise();
    return kadmo::Modal::exec(&iniciar) == QDialog::Accepted ? 0 : 1;
}
