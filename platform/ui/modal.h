#pragma once
#include <QList>
#include <QString>

#include <functional>

class QDialog;

namespace kadmo {

// How any dialog is shown modally. Code calls Modal::exec(dialog) instead of dialog->exec(),
// so tests can take the dialog, fill it and accept or reject it without a real loop.
class Modal {
public:
    // Receives the dialog (not shown) and returns the result exec() would have returned.
    using Handler = std::function<int(QDialog*)>;

    // Once the program has been told to end (AppControl::terminate), no further dialog is
    // opened: exec returns QDialog::Rejected at once without showing it or calling a handler.
    static int exec(QDialog* dialog);

    // Installs a handler for its lifetime; nests like Messages::Script. Records every dialog
    // it received (class name and window title).
    class Script {
    public:
        explicit Script(Handler handler);
        ~Script();
        Script(const Script&) = delete;
        Script& operator=(const Script&) = delete;

        int count() const { return int(m_classNames.size()); }
        const QStringList& classNames() const { return m_classNames; }
        const QStringList& titles() const { return m_titles; }

    private:
        friend class Modal;
        Handler m_handler;
        QStringList m_classNames;
        QStringList m_titles;
        Script* m_outer = nullptr;
    };

    // Closes (rejects) every dialog currently running a real modal loop through Modal::exec or
    // Messages; used when the program is told to end before its main loop runs.
    static void rejectAll();

    // Runs the dialog's own modal loop and keeps track of it for rejectAll. Internal to the
    // platform's UI services (Messages uses it for its real boxes).
    static int runReal(QDialog* dialog);
};

} // namespace kadmo
