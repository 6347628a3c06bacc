// The client as a workstation runs it — its start-up, its loop and its end — with a watcher
// that opens the payment window once the consultation workstation's login has let the
// cashier in, telling its parent in lines:
//   LISTO        the cashier is logged in and the payment window is open
//   FIN <code>   the client's run returned that code
// With KADMO_HIJO_ESPERA naming a work window's class, the watcher opens nothing: LISTO tells
// that the client opened that window by itself (the consultation look-up at start).
//
//   kadmo-hijo-cliente <root>
#include "client/app/arranque.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/paths.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void linea(const char* texto)
{
    std::printf("%s\n", texto);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: kadmo-hijo-cliente <root>\n");
        return 2;
    }
    kadmo::Paths::setRoot(args.at(1));

    const QString espera = qEnvironmentVariable("KADMO_HIJO_ESPERA");
    QTimer vigia;
    vigia.setInterval(100);
    QObject::connect(&vigia, &QTimer::timeout, [&vigia, espera] {
        if (!FRM000 || QString(FRM000->Login.Usuario).isEmpty())
            return;
        if (!espera.isEmpty()) {
            if (ventanas::abierta(espera)) {
                vigia.stop();
                linea("LISTO");
            }
            return;
        }
        // The login may let the cashier in before start-up has wired the cashier's windows:
        // the watcher waits for the payment window to be there.
        if (!ventanas::disponible(QStringLiteral("TFRM401")))
            return;
        if (!ventanas::abierta(QStringLiteral("TFRM401")))
            ventanas::abrir(*FRM000, QStringLiteral("TFRM401"), QStringLiteral("Registro de Pagos"));
        if (ventanas::abierta(QStringLiteral("TFRM401"))) {
            vigia.stop();
            linea("LISTO");
        }
    });
    vigia.start();
    const int code = Arranque::ejecutar(app);
    std::printf("FIN %d\n", code);
    std::fflush(stdout);
    return code;
}
