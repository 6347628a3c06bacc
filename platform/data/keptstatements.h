#pragma once
#include "platform/data/dberror.h"

#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kadmo::fb {

// What the client library said when a call failed.
struct Failure {
    QString text;
    bool lostAttachment = false;
    // The engine's error codes (the isc_arg_gds entries of its status), in order.
    QList<long> codes;
    // The system's errors it passed on (isc_arg_unix, isc_arg_win32).
    QList<DbError::SystemError> systemErrors;
    bool has(long code) const { return codes.contains(code); }
    DbError error() const { return DbError::fromEngine(text, codes, systemErrors); }
};

// What a status vector of the client library (an ISC_STATUS array) says.
Failure failureOf(const void* status);

class KeptStatement;

// The width in characters of each text input of a described statement (an XSQLDA of the
// client library), 0 for the other inputs: a text bound longer than its parameter fails
// with "string right truncation" instead of being cut like a field's value.
QList<int> textWidths(const void* describedInputs);

// The look-up statements of one Firebird attachment, kept prepared between look-ups, and the
// one transaction they run in: read only and read committed (record versions, no wait), so
// every look-up sees what other attachments committed before it, it never waits on a lock and
// it does not hold back garbage collection. The engine binds a prepared statement to the
// attachment, not to a transaction, which is what lets one statement serve every look-up.
//
// Works on the attachment handle of the Qt connection it belongs to; it must be destroyed
// (statements freed, transaction ended) before that attachment is detached.
class KeptStatements {
public:
    // What a set keeps: look-ups that only read, run in the set's own read transaction; or
    // any statement, each run in the transaction its caller gives (a write of a transaction
    // the client library started over several attachments).
    enum class Kind { LookUps, AnyStatement };

    // `attachment` is the client library's handle of an attached database.
    KeptStatements(unsigned attachment, int capacity, Kind kind = Kind::LookUps);
    ~KeptStatements();
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // The statement for this text, prepared the first time and kept after (the least recently
    // used one goes when there are more than the capacity). Null when the text is not a plain
    // SELECT that only reads: a SELECT ... WITH LOCK, a call of a procedure or a function of
    // the database (it may write), or a text the engine refuses (the caller's own path then
    // reports it as usual). `failure` tells why when the engine refused.
    KeptStatement* statement(const QString& sql, Failure* failure = nullptr);
    // A set of any statements: the statement for this text, prepared in `transaction` the
    // first time. Null with `failure` filled when the engine refused it.
    KeptStatement* statement(const QString& sql, unsigned transaction, Failure* failure);
    // A look-up read a page at a time: the same checks as statement(), but on a statement of
    // its own that the set lends out and does not keep among the others (another look-up of
    // the same text would run it while its cursor is still open). The cursor stays open in
    // the set's read transaction between pages: read only and read committed, that transaction
    // holds back no garbage collection of the engine however long the reader takes, and each
    // page reads what was committed by then. Clearing or destroying the set lets every such
    // statement go: its reader then finds it released().
    std::shared_ptr<KeptStatement> cursor(const QString& sql, Failure* failure = nullptr);
    // Drops one statement (after it failed) or all of them (before a change of the schema).
    void forget(const QString& sql);
    // Every statement goes, those lent out as cursors too.
    void clear();
    int size() const { return int(m_order.size()); }
    int capacity() const { return m_capacity; }

private:
    friend class KeptStatement;
    bool ensureTransaction(Failure* failure);
    bool callsRoutine(const QString& sql, Failure* failure);

    KeptStatement* keep(std::unique_ptr<KeptStatement> st);
    KeptStatement* cached(const QString& sql);

    unsigned m_attachment;
    unsigned m_transaction = 0;
    int m_capacity;
    Kind m_kind;
    // Most recently used first.
    std::list<std::unique_ptr<KeptStatement>> m_order;
    std::unordered_map<std::u16string, std::list<std::unique_ptr<KeptStatement>>::iterator> m_bySql;
    // The database's procedures and functions, read once per set of statements.
    bool m_routinesRead = false;
    QSet<QString> m_routines;
    // The statements lent out by cursor(), released with the set.
    std::vector<std::weak_ptr<KeptStatement>> m_cursors;
};

class KeptStatement {
public:
    KeptStatement(KeptStatements& owner, const QString& sql);
    ~KeptStatement();
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;

    // Prepared in the set's read transaction, or in `transaction` when given.
    bool prepare(Failure* failure, unsigned transaction = 0);
    bool isPlainSelect() const { return m_plainSelect; }
    // A statement whose rows come through a cursor (a SELECT, a selectable procedure); the
    // others give at most one row, their outputs (EXECUTE PROCEDURE, ... RETURNING).
    bool hasCursor() const { return m_cursor; }
    QString sql() const { return m_sql; }

    // The columns as Qt's Firebird driver describes them.
    QSqlRecord record() const { return m_record; }
    int paramCount() const;
    // The width in characters of each text parameter, 0 for the others.
    QList<int> inputWidths() const;

    // Runs with the values bound in order, converted as Qt's driver converts them, and reads
    // every row, each value as that driver gives it. False with `failure` filled when the
    // engine refused.
    bool run(const QVariantList& values, std::vector<QVector<QVariant>>& rows, Failure* failure);
    // The same in `transaction`, for a statement of any kind: `rowsAffected` gets the rows
    // an INSERT, UPDATE or DELETE changed (-1 for a SELECT and a call of a procedure).
    bool run(unsigned transaction, const QVariantList& values, std::vector<QVector<QVariant>>& rows, int* rowsAffected,
             Failure* failure);

    // A statement of KeptStatements::cursor(), read a page at a time. start() runs it with the
    // values bound (closing a cursor of an earlier run first) and reads no row; fetch() appends
    // up to `count` rows and tells at `atEnd` when the last one has been read, which closes the
    // cursor. False with `failure` filled when the engine refused or the statement was
    // released.
    bool start(const QVariantList& values, Failure* failure);
    bool fetch(int count, std::vector<QVector<QVariant>>& rows, bool& atEnd, Failure* failure);
    void closeCursor();
    bool cursorOpen() const { return m_open; }
    // Let go by its set (cleared, or its attachment closed): it can do nothing more.
    bool released() const { return m_released; }

private:
    struct Area; // a described XSQLDA and the buffers of its values
    friend class KeptStatements;
    bool bind(const QVariantList& values, unsigned transaction, Failure* failure);
    bool readRow(unsigned transaction, std::vector<QVector<QVariant>>& rows, Failure* failure);
    void release();
    QVariant value(int column, unsigned transaction, Failure* failure);
    bool describe(Failure* failure);

    KeptStatements& m_owner;
    QString m_sql;
    unsigned m_handle = 0;
    bool m_plainSelect = false;
    bool m_cursor = false;
    bool m_counted = false; // run(transaction, ...) asks the engine for the rows it changed
    bool m_open = false;
    bool m_released = false;
    std::unique_ptr<Area> m_in;
    std::unique_ptr<Area> m_out;
    QSqlRecord m_record;
};

} // namespace kadmo::fb
