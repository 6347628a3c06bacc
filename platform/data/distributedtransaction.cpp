#include "platform/data/distributedtransaction.h"

#include "platform/data/connection.h"
#include "platform/data/keptstatements.h"

#include <QStringList>
#include <QtDebug>

#include <ibase.h>

namespace kadmo {

namespace {

// What the client library said, with its error codes.
DbError errorOf(const QString& what, const ISC_STATUS* status)
{
    const fb::Failure f = fb::failureOf(status);
    return DbError::fromEngine(what + QStringLiteral(": ") + f.text, f.codes, f.systemErrors);
}

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

std::function<void(const DistributedTransaction&)>& betweenPhases()
{
    static std::function<void(const DistributedTransaction&)> hook;
    return hook;
}

std::function<void(const DistributedTransaction&)>& beforePrepare()
{
    static std::function<void(const DistributedTransaction&)> hook;
    return hook;
}

// The layout the client library takes for each database of isc_start_multiple.
struct TransactionElement {
    isc_db_handle* database;
    long length;
    const char* tpb;
};

} // namespace

DistributedTransaction::DistributedTransaction(const QList<Connection*>& connections, int lockTimeoutSeconds)
    : m_connections(connections), m_lockTimeout(lockTimeoutSeconds)
{}

DistributedTransaction::~DistributedTransaction()
{
    if (m_handle)
        rollback();
    leave();
}

void DistributedTransaction::start()
{
    if (m_handle)
        throw DbError(QStringLiteral("La transacción ya está abierta."));
    if (m_connections.isEmpty())
        throw DbError(QStringLiteral("Una transacción necesita al menos una base de datos."));
    for (Connection* c : m_connections) {
        if (c->kind() != DriverKind::Firebird)
            throw DbError(QStringLiteral("La conexión %1 no es de Firebird.").arg(c->name()));
        if (c->inTransaction())
            throw DbError(QStringLiteral("Ya hay una transacción abierta en %1.").arg(c->name()));
    }
    m_uncertain = false;
    m_ids.clear();
    const int timeout = std::max(1, m_lockTimeout);
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_read_committed,
                        isc_tpb_rec_version,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        4,
                        char(timeout & 0xFF),
                        char((timeout >> 8) & 0xFF),
                        char((timeout >> 16) & 0xFF),
                        char((timeout >> 24) & 0xFF)};
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    for (int attempt = 1;; ++attempt) {
        std::vector<isc_db_handle> databases;
        for (Connection* c : m_connections) {
            c->ensureOpen();
            const unsigned handle = c->attachmentHandle();
            if (!handle)
                throw DbError(QStringLiteral("No se pudo obtener la conexión de %1.").arg(c->name()));
            databases.push_back(handle);
        }
        std::vector<TransactionElement> elements;
        for (isc_db_handle& db : databases)
            elements.push_back({&db, long(sizeof tpb), tpb});
        tr = 0;
        isc_start_multiple(status, &tr, short(elements.size()), elements.data());
        if (!failed(status))
            break;
        const DbError e = errorOf(QStringLiteral("No se pudo iniciar la transacción"), status);
        // An attachment the server dropped since the last transaction (it restarted) is found
        // here, at the first use of it since: nothing is written yet, so the transaction starts
        // once more on attachments opened again, and the caller's work goes on at its first try.
        if (!afterFailedStart() || attempt > 1)
            throw e;
    }
    m_handle = tr;
    join();
}

QList<qint64> DistributedTransaction::ids() const
{
    // Asked of every database when first wanted, not at each start: a round trip to each
    // server that a registration does not need.
    if (!m_ids.isEmpty() || !m_handle)
        return m_ids;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_handle;
    // One isc_info_tra_id per database, in the order they were given.
    char item = isc_info_tra_id;
    char info[256];
    if (!isc_transaction_info(status, &tr, 1, &item, sizeof info, info)) {
        for (const char* p = info; p < info + sizeof info && *p == isc_info_tra_id;) {
            const short len = short(isc_vax_integer(p + 1, 2));
            m_ids << qint64(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(p + 3), len));
            p += 3 + len;
        }
    }
    return m_ids;
}

bool DistributedTransaction::afterFailedStart()
{
    // The client library begins the transaction on one database after another and stops at
    // the first it cannot reach, without ending what it began on the ones before: that side
    // stays open on its live attachment, which the engine then refuses to detach, for as long
    // as the program runs. Only ending the attachment ends it.
    QList<Connection*> lost;
    for (Connection* c : m_connections) {
        if (!c->connected())
            continue; // opened again at the next try
        if (c->answers())
            c->dropAttachment();
        else
            lost << c;
    }
    for (Connection* c : lost)
        c->reconnect();
    return !lost.isEmpty();
}

void DistributedTransaction::join()
{
    for (Connection* c : m_connections)
        c->m_distributed = this;
}

void DistributedTransaction::leave()
{
    for (Connection* c : m_connections)
        if (c->m_distributed == this) {
            // The statements stay prepared for the next transaction on the attachment: the
            // engine binds a statement to its attachment, not to a transaction, and preparing
            // each again cost a note as many round trips to the server as running them. Like
            // the kept look-ups, they hold the tables and procedures as they were when
            // prepared: a change of the schema through this attachment drops them
            // (Connection::dropKeptStatements), one by an update is followed by the client's
            // restart, and an attachment closed or lost takes them with it.
            c->m_distributed = nullptr;
        }
}

DistributedTransaction::Result DistributedTransaction::run(Connection& connection, const QString& sql,
                                                           const QVariantList& values)
{
    if (!m_handle)
        throw DbError(QStringLiteral("La transacción no está abierta."));
    if (!m_connections.contains(&connection))
        throw DbError(QStringLiteral("La conexión %1 no es de esta transacción.").arg(connection.name()));
    fb::KeptStatements* statements = connection.transactionStatements();
    if (!statements)
        throw DbError(QStringLiteral("No se pudo obtener la conexión de %1.").arg(connection.name()));
    fb::Failure failure;
    fb::KeptStatement* st = statements->statement(sql, m_handle, &failure);
    Result r;
    if (st && st->run(m_handle, values, r.rows, &r.rowsAffected, &failure)) {
        r.record = st->record();
        return r;
    }
    // A statement that failed is prepared again next time (the schema may have changed, or
    // the attachment gone with its statements); one that only met a row another transaction
    // holds is sound, and its caller may run it again at once.
    if (st && !failure.has(fbcode::kUpdateConflict) && !failure.has(fbcode::kDeadlock)
        && !failure.has(fbcode::kLockTimeout))
        statements->forget(sql);
    throw failure.error();
}

QList<int> DistributedTransaction::inputWidths(Connection& connection, const QString& sql)
{
    fb::KeptStatements* statements = connection.transactionStatements();
    if (!statements || !m_handle)
        return {};
    fb::Failure failure;
    fb::KeptStatement* st = statements->statement(sql, m_handle, &failure);
    if (!st)
        throw failure.error();
    return st->inputWidths();
}

void DistributedTransaction::setBetweenPhases(std::function<void(const DistributedTransaction&)> hook)
{
    betweenPhases() = std::move(hook);
}

void DistributedTransaction::setBeforePrepare(std::function<void(const DistributedTransaction&)> hook)
{
    beforePrepare() = std::move(hook);
}

void DistributedTransaction::prepare()
{
    if (!m_handle)
        throw DbError(QStringLiteral("La transacción no está abierta."));
    if (m_prepared)
        return;
    if (beforePrepare())
        beforePrepare()(*this);
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_handle;
    // A failure here leaves nothing committed anywhere, and everything is rolled back. The
    // client library writes, with each database's side, where the other sides are: what
    // the resolution of a side left in limbo reads.
    isc_prepare_transaction(status, &tr);
    if (failed(status)) {
        const DbError e = errorOf(QStringLiteral("No se pudo preparar la transacción"), status);
        rollback();
        throw e;
    }
    m_prepared = true;
}

void DistributedTransaction::commit()
{
    prepare();
    if (betweenPhases())
        betweenPhases()(*this);
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_handle;
    // The second: each database commits in turn. Once one may have committed, nothing here
    // is rolled back: what stays prepared is handed to the engine, in limbo, and the outcome
    // is learnt from the databases themselves.
    isc_commit_transaction(status, &tr);
    if (failed(status)) {
        const DbError e = errorOf(QStringLiteral("No se supo si la transacción se confirmó"), status);
        m_uncertain = true;
        // A side still held by a live attachment would wait there for good: the attachments
        // go first, which leaves it in limbo for the resolution; only then is the handle let
        // go, since a transaction the client library lets go of on a live attachment may be
        // rolled back there.
        for (Connection* c : m_connections)
            c->dropAttachment();
        ISC_STATUS_ARRAY ignored;
        fb_disconnect_transaction(ignored, &tr);
        m_handle = 0;
        m_prepared = false;
        leave();
        throw e;
    }
    m_handle = 0;
    m_prepared = false;
    leave();
}

void DistributedTransaction::rollback() noexcept
{
    if (!m_handle) {
        leave();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_handle;
    isc_rollback_transaction(status, &tr);
    m_handle = 0;
    m_prepared = false;
    if (failed(status)) {
        try {
            const DbError e = errorOf(QStringLiteral("Deshacer la transacción"), status);
            qWarning().noquote() << e.message();
        } catch (...) {
        }
        // The client library stops at the first database it cannot reach; the others may
        // still hold their side, and its locks, on live attachments. Ending them makes the
        // engine roll back what was not prepared.
        for (Connection* c : m_connections) {
            try {
                c->dropAttachment();
            } catch (...) {
            }
        }
    }
    leave();
}

} // namespace kadmo
