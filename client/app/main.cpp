#include "client/app/arranque.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return Arranque::ejecutar(app);
}
