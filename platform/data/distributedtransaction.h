#pragma once
#include "platform/data/dberror.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

namespace kadmo {

class Connection;

// The engine's error codes a caller of a distributed transaction tells apart.
namespace fbcode {
constexpr long kDeadlock = 335544336L;       // isc_deadlock: a lock wait ended without the lock
constexpr long kUpdateConflict = 335544451L; // isc_update_conflict
constexpr long kLockTimeout = 335544510L;    // isc_lock_timeout
constexpr long kRecordInLimbo = 335544459L;  // isc_rec_in_limbo: a row of a transaction in limbo
} // namespace fbcode

// One transaction of the engine over several Firebird attachments (the client library's
// isc_start_multiple), committed in two phases: every database prepares, then every one
// commits. A database that prepared keeps its side until it is told the outcome, even when
// the process that started it dies; such a side is "in limbo" and is resolved by
// resolveLimbo() (limbo.h), from any process.
//
// While it is active its connections run every statement of their datasets and procedures
// in it (Connection::distributed()), each through the client library, prepared once on the
// attachment and kept for its next transactions. Read committed, waiting on a locked row for
// at most the lock timeout; a statement that met a row another transaction changed and
// committed meanwhile fails (update conflict) and may be run again in the same transaction.
class DistributedTransaction {
public:
    explicit DistributedTransaction(const QList<Connection*>& connections, int lockTimeoutSeconds = 10);
    // Rolls back what was neither committed nor rolled back.
    ~DistributedTransaction();
    DistributedTransaction(const DistributedTransaction&) = delete;
    DistributedTransaction& operator=(const DistributedTransaction&) = delete;

    // Opens the connections and starts the transaction on all of them; an attachment found
    // lost then (the server restarted since it was used) is opened again and the start tried
    // once more, nothing being written yet. Throws DbError.
    void start();
    bool active() const { return m_handle != 0; }
    QList<Connection*> connections() const { return m_connections; }

    struct Result {
        QSqlRecord record; // the columns, as Qt's Firebird driver describes them
        std::vector<QVector<QVariant>> rows;
        int rowsAffected = -1;
    };
    // Runs one statement (with `?` marks) on `connection`, one of this transaction's.
    // Throws DbError with the engine's codes; the engine has then undone that statement alone,
    // and the transaction goes on.
    Result run(Connection& connection, const QString& sql, const QVariantList& values);
    // The width in characters of each text parameter of the statement, 0 for the others.
    QList<int> inputWidths(Connection& connection, const QString& sql);

    // The first phase alone: every database writes what it would commit and promises to.
    // Throws DbError after rolling everything back when a database refuses.
    void prepare();
    // Both phases (the first unless done). Throws DbError when it did not commit everywhere;
    // uncertain() then says whether the outcome is unknown here: the first phase had passed and an answer of the
    // second was lost (a database may have committed). The transaction's sides that are
    // still prepared are then left to the engine in limbo, for resolveLimbo() to complete
    // or undo by what the other databases did.
    void commit();
    // Rolls back; a failure (an attachment gone) is only logged: the engine then rolls back
    // on its own what was not prepared.
    void rollback() noexcept;
    bool uncertain() const { return m_uncertain; }

    // The engine's number for this transaction on each database, in the connections' order;
    // empty once it has ended without having been asked.
    QList<qint64> ids() const;

    // Called between the two phases of every commit, for the tests that stop a workstation
    // there (a process killed with its transaction prepared); nothing in the program sets it.
    static void setBetweenPhases(std::function<void(const DistributedTransaction&)> hook);
    // Called just before the first phase, for the tests that count what the engine writes in
    // each phase; nothing in the program sets it either.
    static void setBeforePrepare(std::function<void(const DistributedTransaction&)> hook);

private:
    // After isc_start_multiple failed: ends the attachments that still answer and opens again
    // the ones that do not; true when there was one that did not.
    bool afterFailedStart();
    void join();
    void leave();
    void fail(const QString& what, const void* status);

    QList<Connection*> m_connections;
    int m_lockTimeout;
    unsigned m_handle = 0;
    bool m_prepared = false;
    bool m_uncertain = false;
    mutable QList<qint64> m_ids;
};

} // namespace kadmo
