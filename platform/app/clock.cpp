/*
 * Serves the current time either from the system or from one fixed value shared by the whole
 * process. The setters change that value under a mutex and then emit changed() through the single
 * notifier.
 */
#include "platform/app/clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace kadmo {

namespace {
struct State {
    QMutex mutex;
    QDateTime fixed; // invalid: the real clock
};

State& state()
{
    static State s;
    return s;
}
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&state().mutex);
    return state().fixed.isValid() ? state().fixed : QDateTime::currentDateTime();
}

QDate Clock::today() { return now().date(); }

QTime Clock::currentTime() { return now().time(); }

// The lock ends before the signal goes out: a directly connected slot that calls now() would
// otherwise block on this non-recursive mutex.
void Clock::setFixed(const QDateTime& at)
{
    {
        QMutexLocker lock(&state().mutex);
        state().fixed = at;
    }
    emit notifier()->changed();
}

void Clock::clearFixed()
{
    {
        QMutexLocker lock(&state().mutex);
        state().fixed = QDateTime();
    }
    emit notifier()->changed();
}

void Clock::advance(int msecs)
{
    {
        QMutexLocker lock(&state().mutex);
        // now() would take the held mutex again, so its choice is repeated here.
        const QDateTime from = state().fixed.isValid() ? state().fixed : QDateTime::currentDateTime();
        state().fixed = from.addMSecs(msecs);
    }
    emit notifier()->changed();
}

bool Clock::isFixed()
{
    QMutexLocker lock(&state().mutex);
    return state().fixed.isValid();
}

ClockNotifier* Clock::notifier()
{
    static ClockNotifier n;
    return &n;
}

} // namespace kadmo
