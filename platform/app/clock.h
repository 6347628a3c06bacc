#pragma once
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTime>

namespace kadmo {

// Emits changed() whenever a test moves the clock, so timers that compare against the
// clock can look again.
class ClockNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The time every rule of the program asks for. Tests fix it, move it forward and let it
// run again; the program itself never touches the hooks.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    static QTime currentTime();

    static void setFixed(const QDateTime& at);
    static void clearFixed();
    // Moves a fixed clock forward (or back, for a negative value); a running clock is
    // first fixed at the real time.
    static void advance(int msecs);
    static bool isFixed();

    static ClockNotifier* notifier();
};

} // namespace kadmo
