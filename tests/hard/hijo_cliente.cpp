// The client as a workstation runs it — its start-up, its loop and its end — with a watcher
// that opens the payment window once the consultation workstation's login has let the
// cashier in, telling its parent in lines:
//   LISTO        the cashier is logged in and the payment window is open
//   FIN <code>   the client's run returned that code
// With KADMO_HIJO_ESPERA naming a work window's class, the watcher opens nothing: LISTO tells
// that the client opened that window by itself (the consultation look-up at start).
// Installed as an installation's client program (started by the updater, without arguments,
// on the root of KADMO_ROOT) it also tells, first thing:
//   INICIO <pid>        who prints the lines that follow it (one run of several in one file)
//   HEREDADO <fd> <a>   a descriptor above 2 that it was started with, and what it is
// With KADMO_HIJO_DEMORA_FIN=<ms> it holds the clinic database open that long after its own
// end (an attachment of its own, made before it starts): a slow machine's client after a
// hand-over.
//
//   kadmo-hijo-cliente [<root>]
#include "client/app/arranque.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/motorembebido.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void linea(const char* texto)
{
    std::printf("%s\n", texto);
    std::fflush(stdout);
}

// What this process was started with, before anything of its own is open.
void heredados()
{
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& n : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (n.toInt() <= 2)
            continue;
        const QString destino = QFile::symLinkTarget(fds.filePath(n));
        // The listing's own descriptor.
        if (destino == fds.absolutePath())
            continue;
        std::printf("HEREDADO %s %s\n", qPrintable(n), qPrintable(destino));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("INICIO %lld\n", static_cast<long long>(::getpid()));
    heredados();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && !args.at(1).startsWith(QLatin1String("--")))
        kadmo::Paths::setRoot(args.at(1));
    else if (qEnvironmentVariableIsEmpty("KADMO_ROOT")) {
        std::fprintf(stderr, "uso: kadmo-hijo-cliente <root>\n");
        return 2;
    }
    // As the client's own main() does, once the root is known.
    if (const QString problema = kadmo::prepararMotorEmbebido(); !problema.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(problema));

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
    const int demora = qEnvironmentVariableIntValue("KADMO_HIJO_DEMORA_FIN");
    if (demora > 0) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("demora"));
        db.setDatabaseName(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB")));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(QStringLiteral("masterkey"));
        if (!db.open())
            std::fprintf(stderr, "demora: %s\n", qPrintable(db.lastError().text()));
    }
    const int code = Arranque::ejecutar(app);
    if (demora > 0) {
        linea("DEMORA");
        QThread::msleep(static_cast<unsigned long>(demora));
        QSqlDatabase::database(QStringLiteral("demora")).close();
    }
    std::printf("FIN %d\n", code);
    std::fflush(stdout);
    return code;
}
