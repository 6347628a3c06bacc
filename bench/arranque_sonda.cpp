// The `kadmo` program (client/main.cpp, the same two lines) with a watcher: it prints
// "VENTANA <ms>" when the main window shows and "ACCESO <ms>" when the login dialog shows,
// the milliseconds counted from the program's first line, and ends at once, so a
// benchmark can time the start-up from outside without a hook in the client.
#include "client/shell/arranque.h"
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
    Vigia vigia;
    app.installEventFilter(&vigia);
    return Arranque::ejecutar(app);
}
