#include <QApplication>

// The updater: its work comes with its own change; for now it starts and ends.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
