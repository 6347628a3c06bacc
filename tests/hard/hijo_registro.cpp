// The workstation the hard tests start as a child process: it opens an installation's data
// modules as start-up does, logs the demo cashier in on box 1 and registers notes of the
// file service (tests/support/notaservicio.h), telling its parent in lines:
//   LISTO [<protocolo>]        the modules are open; "TCPv4" when through a server
//   REGISTRADO <nota>          a note registered
//   FALLIDO <nota> <mensaje>   a note refused or rolled back, with the cashier's message
//   PASO imprimir <nota>       the note is committed and its receipt would print now
//   FIN <registradas> <fallidas>
//
//   kadmo-hijo-registro <root> registrar <cuantas> [--esperar] [--pausa-al-imprimir]
// --esperar reads the box's number, then waits for a line on its standard input before
// registering (two children started together hold the same number, as two cashiers whose
// windows were reset at the same moment); --pausa-al-imprimir stops in the receipt step
// until killed. Each note takes the box's number as the payment window reads it at its
// reset; a refused note is retried with the box's number of then, as the cashier would
// after the window's reset.
#include "datamodulesfixture.h"
#include "notaservicio.h"

#include "client/caja/registropago.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void linea(const QString& texto)
{
    std::printf("%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.at(2) != QLatin1String("registrar")) {
        std::fprintf(stderr, "uso: kadmo-hijo-registro <root> registrar <cuantas> [--esperar] [--pausa-al-imprimir]\n");
        return 2;
    }
    kadmo::Paths::setRoot(args.at(1));
    const int cuantas = args.at(3).toInt();
    const bool esperar = args.contains(QStringLiteral("--esperar"));
    const bool pausa = args.contains(QStringLiteral("--pausa-al-imprimir"));

    kadmo::Messages::Script mensajes{true};
    kadmo::test::Modulos m;
    m.publicar();
    kadmo::test::iniciarCajero();
    if (mensajes.count() > 0) {
        linea(QStringLiteral("ERROR ") + mensajes.texts().join(QLatin1Char(' ')));
        return 1;
    }
    int siguiente = esperar ? kadmo::test::siguienteNota() : 0;
    // How this workstation reaches the clinic database: "TCPv4" through a server, empty
    // when embedded.
    QString protocolo;
    {
        QSqlQuery q(DMConexion->FBOdonto->database());
        if (q.exec(QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database"))
            && q.next())
            protocolo = q.value(0).toString().trimmed();
    }
    linea((QStringLiteral("LISTO ") + protocolo).trimmed());
    if (esperar) {
        std::string ya;
        std::getline(std::cin, ya);
    }

    caja::AccionesRegistro acciones;
    if (pausa) {
        acciones.imprimir = [](const caja::NotaPago& n) {
            linea(QStringLiteral("PASO imprimir %1").arg(n.Nota));
            // Killed here by the test; the bound only keeps a forgotten child from staying.
            QThread::sleep(60);
        };
    }

    int registradas = 0;
    int fallidas = 0;
    int intentos = 0;
    while (registradas < cuantas && intentos < cuantas * 20) {
        ++intentos;
        caja::NotaPago n;
        try {
            n = kadmo::test::notaDeServicio(siguiente > 0 ? siguiente : kadmo::test::siguienteNota());
        } catch (const std::exception& e) {
            // The window could not read the box's number (the connection was cut twice in a
            // row): the cashier tries again.
            linea(QStringLiteral("SINLEER %1").arg(QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), ' ')));
            QThread::msleep(50);
            continue;
        }
        siguiente = 0;
        const int mostrados = mensajes.count();
        const caja::ResultadoRegistro r = caja::registrarNota(n, acciones);
        if (r.registrado) {
            ++registradas;
            linea(QStringLiteral("REGISTRADO %1").arg(r.nota));
        } else {
            ++fallidas;
            const QStringList textos = mensajes.texts().mid(mostrados);
            linea(QStringLiteral("FALLIDO %1 %2")
                      .arg(r.nota)
                      .arg(textos.join(QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
    }
    linea(QStringLiteral("FIN %1 %2").arg(registradas).arg(fallidas));
    return 0;
}
