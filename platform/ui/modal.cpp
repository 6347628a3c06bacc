#include "platform/ui/modal.h"

#include "platform/app/appcontrol.h"
#include "platform/ui/teclado.h"

#include <QDialog>
#include <QPointer>

namespace kadmo {

namespace {
Modal::Script*& currentScript()
{
    static Modal::Script* s = nullptr;
    return s;
}

QList<QPointer<QDialog>>& running()
{
    static QList<QPointer<QDialog>> r;
    return r;
}
} // namespace

Modal::Script::Script(Handler handler) : m_handler(std::move(handler)), m_outer(currentScript())
{
    currentScript() = this;
}

Modal::Script::~Script() { currentScript() = m_outer; }

int Modal::exec(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (AppControl::terminated())
        return QDialog::Rejected;
    if (Script* script = currentScript()) {
        script->m_classNames << QString::fromLatin1(dialog->metaObject()->className());
        script->m_titles << dialog->windowTitle();
        return script->m_handler ? script->m_handler(dialog) : int(QDialog::Rejected);
    }
    return runReal(dialog);
}

int Modal::runReal(QDialog* dialog)
{
    // Normally in place since the application was made; a program whose start-up did not
    // run it gets it before its first dialog.
    teclado::instalar();
    running().append(QPointer<QDialog>(dialog));
    const int result = dialog->exec();
    running().removeAll(QPointer<QDialog>(dialog));
    running().removeAll(QPointer<QDialog>());
    return result;
}

void Modal::rejectAll()
{
    // Innermost first, so each nested loop unwinds in turn.
    const QList<QPointer<QDialog>> dialogs = running();
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        if (*it)
            (*it)->done(QDialog::Rejected);
    }
}

} // namespace kadmo
