#pragma once
#include <QList>
#include <QString>

#include <functional>

namespace kadmo {

class Connection;

// A transaction over several databases whose process died between its two phases is left
// prepared ("in limbo") on each database that prepared it: its rows cannot be read or
// written until it is resolved. The engine records, with each prepared side, the databases
// and transaction numbers of all its sides; the sides are found in those records and in the
// engine's own list of transactions in limbo, and a side is resolved as the others went:
//   - committed, when any side committed or had begun to commit (its record erased by its
//     workstation: the client library commits a side only once every side is prepared and
//     every side before it committed);
//   - rolled back, when a side never prepared (the engine says so, whatever a record written
//     just before its process died claims), or when every side is prepared and none committed;
//   - left as it is, when a side is still held by a live process or nothing tells how one of
//     them ended (its database is not one of the connections given): a later resolution
//     decides it, and what is left says why.
// Only sides no attachment holds are taken up, and nothing waits on a workstation that still
// holds one: a side held between the phases of a live workstation's commit is left to it.
struct LimboResolution {
    enum class Action { Committed, RolledBack, Left };
    QString database; // the connection's name
    QString location; // the database as the connection reaches it (a path, or host:path)
    qint64 transaction = 0;
    Action action = Action::Left;
    QString why; // when it was left: why, in the administrator's words
    // The sides of one transaction share it, also when they are resolved one after the other
    // (one of them named by none, the other naming it): one number, one operation.
    int decision = 0;
    // Left because another of its sides is still held by a live workstation (between the
    // phases of its commit): a moment later it can be decided.
    bool heldByALiveWorkstation = false;
};

// Resolves the transactions in limbo on every one of `connections` (open Firebird ones; the
// others are passed over) by the rule above. A side left only because a live workstation
// still holds another side is tried again for up to `waitForLiveMs`. Throws DbError when a
// database cannot be read.
QList<LimboResolution> resolveLimbo(const QList<Connection*>& connections, int waitForLiveMs = 0);

// The transactions in limbo on one database (its numbers), without touching them, as the
// engine lists them: it waits on every side still held by a live attachment until that one
// ends it, so the resolution itself does not use it.
QList<qint64> transactionsInLimbo(Connection& connection);

// What the program does when a statement of its own (outside any transaction of the
// caller's) meets a row of a transaction in limbo: it resolves what it can (the program knows
// which connections belong together) and the statement runs once more. Unset, the failure
// stands. Set once at start-up.
void setLimboResolver(std::function<void()> resolver);
// Runs it, when set and not already running; false when there was none to run.
bool resolveLimboForRetry();
// Whether a failure's words say a row was held by a transaction in limbo.
bool meetsLimbo(const QString& driverText);

} // namespace kadmo
