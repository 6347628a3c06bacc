#pragma once
// The boxes of a script as a real modal box is to the window under it: while one is up it
// holds the keyboard and the event loop runs, so an open cell editor that loses the focus does
// what it does then (hands its text over, closes, is deleted); once it is gone the window it
// came from is active again a moment later, as a window manager gives it back.
#include "platform/ui/messages.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kadmo::test {

inline void comoCajaReal(kadmo::Messages::Script& script)
{
    script.whileShown([](const kadmo::Messages::Shown& shown) {
        QPointer<QWidget> debajo = QApplication::activeWindow();
        QWidget caja;
        caja.setWindowTitle(shown.caption);
        caja.setWindowModality(Qt::ApplicationModal);
        caja.setFocusPolicy(Qt::StrongFocus);
        caja.resize(300, 120);
        caja.show();
        caja.activateWindow();
        caja.setFocus();
        QEventLoop bucle;
        QTimer::singleShot(30, &bucle, &QEventLoop::quit);
        bucle.exec();
        caja.hide();
        if (debajo)
            QTimer::singleShot(0, debajo, [debajo] { debajo->activateWindow(); });
    });
}

} // namespace kadmo::test
