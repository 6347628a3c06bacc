#include "platform/app/appcontrol.h"

#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QProcess>

namespace kadmo {

namespace {
struct State {
    bool terminated = false;
    int code = 0;
    bool inLoop = false;
    AppControl::StartHook startHook;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

void AppControl::terminate(int code)
{
    State& s = state();
    if (!s.terminated) {
        s.terminated = true;
        s.code = code;
    }
    if (s.inLoop) {
        // Leaves every running loop, the main one and any modal one inside it, without
        // sending close events: the exit confirmation is not asked.
        QCoreApplication::exit(s.code);
    } else {
        // Before the main loop only dialogs opened through Modal can be running.
        Modal::rejectAll();
    }
}

bool AppControl::terminated() { return state().terminated; }
int AppControl::exitCode() { return state().code; }

int AppControl::exec()
{
    State& s = state();
    if (s.terminated)
        return s.code;
    s.inLoop = true;
    const int result = QCoreApplication::exec();
    s.inLoop = false;
    return s.terminated ? s.code : result;
}

bool AppControl::startProgram(const QString& program, const QStringList& arguments)
{
    if (state().startHook)
        return state().startHook(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void AppControl::setStartHook(StartHook hook) { state().startHook = std::move(hook); }

AppControl::StartRecorder::StartRecorder(bool result) : m_previous(state().startHook)
{
    state().startHook = [this, result](const QString& program, const QStringList& arguments) {
        m_calls.append(Call{program, arguments});
        return result;
    };
}

AppControl::StartRecorder::~StartRecorder() { state().startHook = m_previous; }

void AppControl::reset()
{
    State& s = state();
    s.terminated = false;
    s.code = 0;
}

} // namespace kadmo
