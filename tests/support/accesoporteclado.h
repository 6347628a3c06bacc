#pragma once
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QDebug>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace kadmo::test {

// Logs in by keyboard through the main window's "Acceso a Usuario" (J1): the login dialog's
// own modal loop, the name, Enter, the password, Enter. A dialog still up after a while is
// closed, so a failed login fails the test instead of hanging it. True when the dialog was
// shown, told nothing and left `usuario` logged in.
inline bool entrarPorTeclado(const QString& usuario, const QString& pass)
{
    kadmo::Messages::Script boxes;
    TFRMAcceso* d = FRMAcceso;
    bool tecleado = false;
    QTimer::singleShot(0, d, [d, usuario, pass, &tecleado] {
        tecleado = d->isVisible();
        d->Edit1->clear();
        QTest::keyClicks(d->Edit1, usuario);
        QTest::keyClick(d->Edit1, Qt::Key_Return);
        QTest::keyClicks(d->Edit2, pass);
        QTest::keyClick(d->Edit2, Qt::Key_Return);
    });
    QTimer::singleShot(10000, d, [d] {
        if (d->isVisible())
            d->reject();
    });
    FRM000->item(QStringLiteral("J1"))->trigger();
    if (!tecleado || boxes.count() != 0)
        qWarning() << "shown:" << tecleado << "boxes:" << boxes.texts();
    return tecleado && boxes.count() == 0 && d->isHidden() && FRM000->Login.Usuario.text() == usuario;
}

} // namespace kadmo::test
