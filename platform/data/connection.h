#pragma once
#include "platform/data/dberror.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <memory>

namespace kadmo {

namespace fb {
class KeptStatements;
}
class DistributedTransaction;

enum class DriverKind { Firebird, Informix };

// One database connection with a parameter list of "Key=Value" lines:
//   Firebird: Database (a local path, or host:/path on a server), User_Name, Password
//   Informix (ODBC): Database, Server, ODBCAdvanced, User_Name, Password
// A connection opens on first use, and runs each statement in its own committed
// transaction unless an explicit one was started.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(const QString& name, DriverKind kind, QObject* parent = nullptr);
    ~Connection() override;

    QString name() const { return m_name; }
    DriverKind kind() const { return m_kind; }

    QStringList params() const { return m_params; }
    void setParams(const QStringList& params) { m_params = params; }
    void addParam(const QString& line) { m_params.append(line); }
    QString param(const QString& key) const;
    // Replaces the first line of that key, or appends one.
    void setParam(const QString& key, const QString& value);

    bool connected() const;
    void open();  // throws DbError
    void close(); // a pending transaction is rolled back
    void ensureOpen()
    {
        if (!connected())
            open();
    }

    void startTransaction();
    void commit();
    void rollback();
    // Also while the connection is part of a distributed transaction.
    bool inTransaction() const { return m_inTransaction || m_distributed; }
    // The distributed transaction this connection's statements run in, while there is one.
    DistributedTransaction* distributed() const { return m_distributed; }

    // True when a driver's error says the attachment itself is gone (the server restarted,
    // the network dropped it): every later statement on it would fail the same way.
    static bool lostAttachment(const QSqlError& error);
    // The server a Firebird database name is served by ("servidor/3050:odontologia" gives
    // "servidor/3050", in lower case); empty for a file of this machine (a path, or a drive
    // letter).
    static QString serverOf(const QString& database);
    static bool lostAttachment(const QString& driverText);
    // Outside a transaction, a connection found lost is dropped and opened again, so the
    // work windows go on after a server restart; inside one it never is (its work is gone
    // and must fail). Throws DbError when it cannot be opened again.
    void reconnect();
    // Whether the server still answers on this Firebird attachment: one round trip, no
    // transaction. An attachment that does not is of no further use. True when the connection
    // is not open, and on other engines.
    bool answers();

    // The Qt handle; opens the connection first.
    QSqlDatabase database();

    // The look-up statements kept prepared on this Firebird attachment (null on other
    // engines, and when the driver gives no handle); opens the connection first.
    fb::KeptStatements* keptStatements();
    // The client library's handle of the Firebird attachment (0 on other engines, or when
    // the driver gives none); opens the connection first.
    unsigned attachmentHandle();
    // Frees them, and the statements of distributed transactions, and ends their read
    // transaction: before a change of the schema through this connection, and whenever the
    // attachment is closed or found lost.
    void dropKeptStatements();
    // The statements of distributed transactions, kept prepared on this attachment from one
    // transaction to the next (null on other engines); opens the connection first.
    fb::KeptStatements* transactionStatements();
    // Ends the attachment for real (through the engine's monitoring tables, when the client
    // library cannot detach it with a transaction of its own still open), rolling back what
    // it had not prepared; the next use opens the connection afresh.
    void dropAttachment();
    // On by default; off, every look-up goes the driver's way again (to measure what keeping
    // them is worth, or to rule them out when a look-up misbehaves).
    void setKeepStatements(bool on);
    bool keepsStatements() const { return m_keepStatements; }

    // What the ODBC driver is given in Informix mode.
    QString odbcConnectionString() const;

signals:
    void connectedChanged(bool connected);

private:
    QString m_name;
    DriverKind m_kind;
    QString m_qtName;
    QStringList m_params;
    bool m_inTransaction = false;
    // The engine's number for this attachment (Firebird), read when it opens: what ends it
    // for real when the driver has lost hold of it.
    qint64 m_attachmentId = 0;
    std::unique_ptr<fb::KeptStatements> m_kept;
    std::unique_ptr<fb::KeptStatements> m_transactionStatements;
    bool m_keepStatements = true;
    DistributedTransaction* m_distributed = nullptr;
    friend class DistributedTransaction;
    void endAttachment(qint64 id);
};

} // namespace kadmo
