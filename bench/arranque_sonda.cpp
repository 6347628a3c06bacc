// The `kadmo` program (client/main.cpp, the same two lines) with a watcher: it prints
// "VENTANA <ms>" when the main window shows and "ACCESO <ms>" when the login dialog shows,
// the milliseconds counted from the program's first line, and ends at once, so a
// benchmark can time the start-up from outside without a hook in the client.
// KADMO_SONDA_TRAZA=1 instead tells when each whole-run object is created; the argument
// --precalentar starts the database engine on a thread of its own while the main window is
// built.
#include "client/app/arranque.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

namespace {
QElapsedTimer g_reloj;

class Vigia : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (!m_ventana && qobject_cast<TFRM000*>(watched)) {
                m_ventana = true;
                std::printf("VENTANA %lld\n", static_cast<long long>(g_reloj.elapsed()));
                std::fflush(stdout);
            }
            if (qobject_cast<TFRMAcceso*>(watched)) {
                std::printf("ACCESO %lld\n", static_cast<long long>(g_reloj.elapsed()));
                std::fflush(stdout);
                // The measure ends here: what follows (the login, the shutdown) is not timed.
                std::_Exit(0);
            }
        }
        return false;
    }

private:
    bool m_ventana = false;
};
} // namespace

int main(int argc, char** argv)
{
    g_reloj.start();
    QApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--precalentar")))
        Arranque::setPrecalentarMotor(true);
    // KADMO_SONDA_TRAZA=1: where the start-up's time goes, object by object ("CREA <class>
    // <ms>" as each whole-run object is created), then the end.
    if (qEnvironmentVariableIntValue("KADMO_SONDA_TRAZA") == 1) {
        std::printf("QAPPLICATION %lld\n", static_cast<long long>(g_reloj.elapsed()));
        Arranque::crear([](const QString& clase) {
            std::printf("CREA %s %lld\n", clase.toUtf8().constData(), static_cast<long long>(g_reloj.elapsed()));
        });
        std::printf("CREADO %lld\n", static_cast<long long>(g_reloj.elapsed()));
        std::fflush(stdout);
        std::_Exit(0);
    }
    Vigia vigia;
    app.installEventFilter(&vigia);
    return Arranque::ejecutar(app);
}
