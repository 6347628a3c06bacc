#include "platform/ui/teclado.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace kadmo::teclado {

namespace {

class EnterEnBotones : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if (tecla->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        auto* boton = qobject_cast<QAbstractButton*>(watched);
        if (!boton || !(qobject_cast<QPushButton*>(boton) || qobject_cast<QToolButton*>(boton)))
            return false;
        // The key reached the button as its window's focus widget (the window may not be
        // the active one yet, as right after it is shown).
        const bool enfocado = boton->hasFocus() || boton->window()->focusWidget() == boton;
        if (!enfocado || !boton->isEnabled() || !boton->isVisible())
            return false;
        // A held key presses once.
        if (!tecla->isAutoRepeat())
            boton->click();
        return true;
    }
};

QPointer<EnterEnBotones>& instalado()
{
    static QPointer<EnterEnBotones> f;
    return f;
}

} // namespace

void instalar()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || instalado())
        return;
    instalado() = new EnterEnBotones(app);
    app->installEventFilter(instalado());
}

} // namespace kadmo::teclado

namespace {
// Every program that links the windows' services gets the rule as its application is made.
void alCrearLaAplicacion() { kadmo::teclado::instalar(); }
} // namespace
Q_COREAPP_STARTUP_FUNCTION(alCrearLaAplicacion)
