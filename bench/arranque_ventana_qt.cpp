// The cheapest window program: a QApplication and one plain window. It prints
// "VENTANA <ms>" when the window shows (counted from its first line) and ends at once.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {
QElapsedTimer g_reloj;

class Ventana : public QWidget {
protected:
    void showEvent(QShowEvent*) override
    {
        std::printf("VENTANA %lld\n", static_cast<long long>(g_reloj.elapsed()));
        std::fflush(stdout);
        std::_Exit(0);
    }
};
} // namespace

int main(int argc, char** argv)
{
    g_reloj.start();
    QApplication app(argc, argv);
    Ventana w;
    w.setWindowTitle(QStringLiteral("KADMO"));
    w.resize(400, 300);
    w.show();
    return app.exec();
}
