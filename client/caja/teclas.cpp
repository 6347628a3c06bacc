/*
 * Each button gets its own event filter, which turns a Return or keypad Enter press into a click.
 */
#include "client/caja/teclas.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace caja {

namespace {

class PulsarConEnter : public QObject {
public:
    // The button is also the parent, so Qt deletes the filter along with it.
    explicit PulsarConEnter(QAbstractButton* boton) : QObject(boton), m_boton(boton) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_boton || event->type() != QEvent::KeyPress)
            return false;
        const auto* tecla = static_cast<const QKeyEvent*>(event);
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        if (m_boton->isEnabled())
            m_boton->click();
        // Consumed even when disabled, so the key never travels on to the dialog.
        return true;
    }

private:
    QAbstractButton* m_boton;
};

} // namespace

void enterPulsa(std::initializer_list<QAbstractButton*> botones)
{
    // Null entries are skipped, so callers may pass optional buttons.
    for (QAbstractButton* b : botones)
        if (b)
            b->installEventFilter(new PulsarConEnter(b));
}

} // namespace caja
