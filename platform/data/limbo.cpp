#include "platform/data/limbo.h"

#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/data/keptstatements.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtDebug>

#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kadmo {

namespace {

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

QString textOf(const ISC_STATUS* status) { return fb::failureOf(status).text; }

// One side of a prepared transaction, as the engine describes it.
struct Side {
    QString path;
    qint64 transaction = 0;
};

// The description the client library writes when it prepares a transaction over several
// databases: a version byte, then items of a code, a length and a value. Each database's
// path is followed by its transaction number.
QList<Side> sidesOf(const QByteArray& description)
{
    enum { HostSite = 1, DatabasePath = 2, TransactionId = 3, RemoteSite = 4 };
    QList<Side> sides;
    const int n = int(description.size());
    int i = 1;
    while (i + 1 < n) {
        const int code = quint8(description.at(i));
        const int len = quint8(description.at(i + 1));
        if (i + 2 + len > n)
            break;
        const QByteArray value = description.mid(i + 2, len);
        if (code == DatabasePath) {
            sides.append({QString::fromUtf8(value), 0});
        } else if (code == TransactionId && !sides.isEmpty()) {
            sides.last().transaction
                = qint64(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(value.constData()), short(len)));
        }
        i += 2 + len;
    }
    return sides;
}

// The names a database goes by: how this connection attached it (host, port and alias or
// path, as the client library records it in a prepared transaction's description) and where
// its engine says it is.
struct Names {
    QString attached;
    QString onServer;
};

Names namesOf(Connection& c)
{
    Names n;
    n.attached = c.database().databaseName();
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("select mon$database_name from mon$database")) || !q.next())
        throw DbError::fromDriver(q.lastError().text());
    n.onServer = q.value(0).toString().trimmed();
    return n;
}

// A name without the server it was reached through ("host:", "host/port:"): the alias or
// path on the server. A drive letter ("C:") is part of a path, not a server.
QString withoutServer(const QString& name)
{
    const int colon = int(name.indexOf(QLatin1Char(':')));
    if (colon <= 1)
        return name;
    const QString head = name.left(colon);
    if (head.contains(QLatin1Char('\\')))
        return name;
    return name.mid(colon + 1);
}

bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Whether a side's database is this one: another workstation may have reached the same
// server by another name or port, so the alias or path on the server decides when the whole
// names differ.
bool isDatabase(const QString& sidePath, const Names& n)
{
    return samePath(sidePath, n.attached) || samePath(sidePath, n.onServer)
           || samePath(withoutServer(sidePath), withoutServer(n.attached))
           || samePath(withoutServer(sidePath), n.onServer);
}

enum class State { Limbo, Committed, RolledBack, Active, Unknown };

// A side's state, from the engine's answer to taking it over: a transaction in limbo is
// handed over; any other is refused with its state.
State reconnect(unsigned attachment, qint64 id, unsigned* handle, QString* why)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = attachment;
    isc_tr_handle tr = 0;
    char bytes[8];
    const short len = id > 0x7FFFFFFF ? 8 : 4;
    for (int k = 0; k < len; ++k)
        bytes[k] = char((quint64(id) >> (8 * k)) & 0xFF);
    isc_reconnect_transaction(status, &db, &tr, len, bytes);
    if (!failed(status)) {
        *handle = tr;
        return State::Limbo;
    }
    *why = textOf(status);
    // isc_tra_state carries the transaction's number and its state, both as text.
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        if (kind == isc_arg_gds && *s == isc_tra_state) {
            const ISC_STATUS* a = s + 1;
            QStringList args;
            while (*a == isc_arg_string && args.size() < 2) {
                args << QString::fromUtf8(reinterpret_cast<const char*>(a[1]));
                a += 2;
            }
            const QString state = args.value(1).toLower();
            if (state.contains(QLatin1String("committed")))
                return State::Committed;
            if (state.contains(QLatin1String("rolled back")) || state.contains(QLatin1String("dead")))
                return State::RolledBack;
            if (state.contains(QLatin1String("active")))
                return State::Active;
            return State::Unknown;
        }
        if (kind == isc_arg_cstring)
            ++s;
        ++s;
    }
    return State::Unknown;
}

// A prepared side's record, as its database keeps it: the engine writes it (state 1, with the
// description of every side) when the side prepares, marks it 2 or 3 when a resolution
// commits or rolls the side back, and erases it when the side's own workstation commits it.
struct Record {
    bool exists = false;
    int state = 0;
    QByteArray description;
};

Record recordOf(Connection& c, qint64 id)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select rdb$transaction_state, rdb$transaction_description from rdb$transactions "
                                  "where rdb$transaction_id = ?")))
        throw DbError::fromDriver(q.lastError().text());
    q.addBindValue(id);
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
    Record r;
    if (q.next()) {
        r.exists = true;
        r.state = q.value(0).toInt();
        r.description = q.value(1).toByteArray();
    }
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw DbError::fromDriver(q.lastError().text());
    return r;
}

// How a side that is no longer in limbo ended. The engine's inventory is not enough: a side
// undone before it was prepared is marked there as committed (its changes were taken back),
// so a record finished by a resolution decides when there is one. A record still marked
// prepared on a side the engine no longer holds in limbo is one its workstation wrote just
// before it died, before the side itself was prepared: the side never was, whatever the
// inventory says, and the engine's word wins over that record. A side without a record that
// the inventory calls committed was committed by its workstation only if it comes before the
// side in limbo: the sides commit in order, once all are prepared.
State settledState(Connection& c, qint64 id, State inventory, bool before)
{
    const Record rec = recordOf(c, id);
    if (rec.exists)
        return rec.state == 2 ? State::Committed : State::RolledBack;
    if (inventory == State::Committed && !before)
        return State::RolledBack;
    return inventory;
}

bool finish(unsigned handle, bool commit, QString* why)
{
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = handle;
    if (commit)
        isc_commit_transaction(status, &tr);
    else
        isc_rollback_transaction(status, &tr);
    if (failed(status)) {
        *why = textOf(status);
        return false;
    }
    return true;
}

// The attachments sides are taken over on, one per database, apart from the connections'
// own. A side taken over and not finished is handed back by ending its attachment: the engine
// then leaves it in limbo. Letting go of the transaction alone is no hand-back: through a
// server the client library rolls a transaction it lets go of back, under whichever
// workstation still holds it or whatever the other sides did.
class Takeovers {
public:
    Takeovers() = default;
    ~Takeovers() { handBack(); }
    Takeovers(const Takeovers&) = delete;
    Takeovers& operator=(const Takeovers&) = delete;

    // Throws DbError when the database cannot be reached.
    unsigned attachmentFor(Connection& c)
    {
        auto it = m_names.constFind(&c);
        if (it == m_names.constEnd()) {
            static int serial = 0;
            const QString name = QStringLiteral("%1#limbo%2").arg(c.name()).arg(++serial);
            QSqlDatabase db = QSqlDatabase::cloneDatabase(c.database(), name);
            m_names.insert(&c, name);
            if (!db.open())
                throw DbError::fromDriver(db.lastError().text());
            it = m_names.constFind(&c);
        }
        QSqlDatabase db = QSqlDatabase::database(it.value(), false);
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
            throw DbError(QStringLiteral("No se pudo obtener la conexión de %1.").arg(c.name()));
        return handle.value<isc_db_handle>();
    }

    // The engine's number of the attachment attachmentFor() gave.
    qint64 attachmentIdFor(Connection& c)
    {
        attachmentFor(c);
        QSqlQuery q(QSqlDatabase::database(m_names.value(&c), false));
        if (!q.exec(QStringLiteral("select current_connection from rdb$database")) || !q.next())
            throw DbError::fromDriver(q.lastError().text());
        return q.value(0).toLongLong();
    }

    void handBack()
    {
        for (const QString& name : std::as_const(m_names)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (db.isOpen())
                    db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        m_names.clear();
    }

private:
    QHash<Connection*, QString> m_names;
};

} // namespace

namespace {
std::function<void()>& limboResolver()
{
    static std::function<void()> resolver;
    return resolver;
}
} // namespace

void setLimboResolver(std::function<void()> resolver) { limboResolver() = std::move(resolver); }

bool resolveLimboForRetry()
{
    static bool running = false;
    if (!limboResolver() || running)
        return false;
    running = true;
    try {
        limboResolver()();
    } catch (const std::exception& e) {
        qWarning().noquote() << "Resolver las transacciones en limbo:" << e.what();
    }
    running = false;
    return true;
}

bool meetsLimbo(const QString& driverText) { return driverText.contains(QLatin1String("stuck in limbo")); }

namespace {

// The engine's list of the transactions in limbo on one attachment (isc_info_limbo).
QList<qint64> limboListOn(unsigned attachment)
{
    QList<qint64> ids;
    for (int size = 1024; size <= 1 << 20; size *= 8) {
        std::vector<char> info(size_t(size), isc_info_end);
        ISC_STATUS_ARRAY status;
        isc_db_handle db = attachment;
        char item = isc_info_limbo;
        isc_database_info(status, &db, 1, &item, short(std::min(size, 32767)), info.data());
        if (failed(status))
            throw fb::failureOf(status).error();
        ids.clear();
        bool truncated = false;
        for (size_t p = 0; p + 3 <= info.size() && info[p] != isc_info_end;) {
            const char it = info[p];
            if (it == isc_info_truncated) {
                truncated = true;
                break;
            }
            const short len = short(isc_vax_integer(&info[p + 1], 2));
            if (it == isc_info_limbo)
                ids << qint64(isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(&info[p + 3]), len));
            p += 3 + size_t(len);
        }
        if (!truncated || size >= 32767)
            break;
    }
    return ids;
}

} // namespace

QList<qint64> transactionsInLimbo(Connection& connection)
{
    if (connection.kind() != DriverKind::Firebird)
        return {};
    const unsigned attachment = connection.attachmentHandle();
    if (!attachment)
        return {};
    return limboListOn(attachment);
}

namespace {

// The transactions of this database that an attachment of a live workstation holds, from the
// engine's monitoring, which shows the attachments of the account the workstations share
// (every attachment, for the database's owner). Through a server the server itself lets a
// lost workstation's attachment go; an engine run inside each workstation's own process
// (several processes on one file) still reports a process killed a moment ago, so there an
// attachment counts only while its process lives.
QSet<qint64> heldSides(Connection& c)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select t.mon$transaction_id, a.mon$server_pid, (select o.mon$server_pid from "
                               "mon$attachments o where o.mon$attachment_id = current_connection) from "
                               "mon$transactions t join mon$attachments a on a.mon$attachment_id = "
                               "t.mon$attachment_id")))
        throw DbError::fromDriver(q.lastError().text());
    QSet<qint64> held;
    while (q.next()) {
        const qint64 pid = q.value(1).toLongLong();
        const bool inProcess = q.value(2).toLongLong() == qint64(::getpid());
        if (!inProcess || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            held << q.value(0).toLongLong();
    }
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw DbError::fromDriver(q.lastError().text());
    return held;
}

// The engine's own list of the transactions in limbo, read on an attachment of its own: the
// engine waits there on every side still held by a live attachment, for as long as that
// workstation takes (for good if it hangs between its phases, or until the server notices a
// workstation that lost its power), so the read is cancelled after `boundMs`. False when it
// was: the list is then not known this time.
bool engineLimboList(Connection& c, int boundMs, QList<qint64>* ids)
{
    Takeovers own;
    const unsigned attachment = own.attachmentFor(c);
    const qint64 attachmentId = own.attachmentIdFor(c);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool cancelled = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return done; })) {
            ISC_STATUS_ARRAY status;
            isc_db_handle db = attachment;
            fb_cancel_operation(status, &db, fb_cancel_raise);
            cancelled = true;
        }
    });
    std::optional<DbError> failure;
    try {
        *ids = limboListOn(attachment);
    } catch (const DbError& e) {
        failure = e;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    if (cancelled) {
        ids->clear();
        // The engine keeps the read's own transaction open after the cancel, so the
        // attachment can no longer be detached, and one left so breaks the engine's end when the
        // program ends: the engine is told to end it.
        QSqlQuery q(c.database());
        if (!q.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachmentId)))
            qWarning().noquote() << "Terminar la lectura de las transacciones en limbo:" << q.lastError().text();
        return false;
    }
    if (failure)
        throw *failure;
    return true;
}

// The sides of this database's transactions in limbo that no attachment holds any more: their
// workstation is gone, and only a resolution can end them. They are found in the prepared
// sides' records and in the engine's own list, which also holds a side whose record is gone
// (erased by its workstation as it began to commit that side) or was finished by a
// resolution that stopped before the side itself. `complete` is false when the engine's list
// could not be read in time: a side found only there is then left for a later resolution.
QList<qint64> abandonedSides(Connection& c, int boundMs, bool* complete)
{
    QList<qint64> ids;
    {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                "select rdb$transaction_id from rdb$transactions where rdb$transaction_state = 1 order by 1")))
            throw DbError::fromDriver(q.lastError().text());
        while (q.next())
            ids << q.value(0).toLongLong();
        if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
            throw DbError::fromDriver(q.lastError().text());
    }
    const QSet<qint64> held = heldSides(c);
    // A prepared side a live workstation holds would only make the engine's list wait for it.
    bool waitsOnALiveOne = false;
    for (qint64 id : std::as_const(ids))
        waitsOnALiveOne = waitsOnALiveOne || held.contains(id);
    QList<qint64> engine;
    *complete = !waitsOnALiveOne && engineLimboList(c, boundMs, &engine);
    for (qint64 id : std::as_const(engine))
        if (!ids.contains(id))
            ids << id;
    std::sort(ids.begin(), ids.end());
    ids.removeIf([&held](qint64 id) { return held.contains(id); });
    return ids;
}

bool heldByAnAttachment(Connection& c, qint64 id) { return heldSides(c).contains(id); }

// A connection the network dropped answers nothing until it is opened again; the resolution
// runs when something failed, which is when that is most likely.
void reopenIfLost(Connection& c)
{
    if (c.inTransaction())
        return;
    QString lost;
    {
        QSqlQuery q(c.database());
        if (q.exec(QStringLiteral("select 1 from rdb$database")) && q.next())
            return;
        if (!Connection::lostAttachment(q.lastError()))
            return; // whatever it is, the resolution itself reports it
        lost = q.lastError().text();
    }
    qWarning().noquote() << c.name() << ": conexión perdida antes de resolver las transacciones en limbo:" << lost;
    c.reconnect();
}

// What one pass over the databases did, and whether the engine's list of some database could
// not be read in time (a live workstation between its phases holds a side there).
struct Pass {
    QList<LimboResolution> resolutions;
    bool listIncomplete = false;
};

// The number each side got in one resolution, over all its passes: the sides of one
// transaction share it however they are reached. A side whose record is gone names no other
// side and is finished on its own; the side that names it, on another database, comes later
// and must count as the same operation, not as a second one.
class Decisions {
public:
    int of(const Connection* c, qint64 transaction) const { return m_bySide.value({c, transaction}, 0); }
    int next() { return ++m_last; }
    void note(const Connection* c, qint64 transaction, int decision) { m_bySide.insert({c, transaction}, decision); }

private:
    int m_last = 0;
    QHash<QPair<const Connection*, qint64>, int> m_bySide;
};

Pass resolveLimboOnce(const QList<Connection*>& firebird, int listBoundMs, Decisions& decisions);

Pass resolveLimboPass(const QList<Connection*>& firebird, int listBoundMs, Decisions& decisions)
{
    for (int attempt = 0;; ++attempt) {
        for (Connection* c : firebird)
            reopenIfLost(*c);
        try {
            return resolveLimboOnce(firebird, listBoundMs, decisions);
        } catch (const DbError& e) {
            // Cut again while resolving: what was taken over is handed back to the engine, in
            // limbo, and the resolution starts over on fresh attachments.
            if (attempt >= 2 || !Connection::lostAttachment(e.message()))
                throw;
        }
    }
}

} // namespace

QList<LimboResolution> resolveLimbo(const QList<Connection*>& connections, int waitForLiveMs)
{
    QList<Connection*> firebird;
    for (Connection* c : connections)
        if (c && c->kind() == DriverKind::Firebird && !firebird.contains(c))
            firebird << c;
    if (firebird.isEmpty())
        return {};
    // How long the engine's list may wait on a live workstation's side each pass.
    const int listBoundMs = std::clamp(waitForLiveMs / 2, 500, 5000);
    QElapsedTimer clock;
    clock.start();
    QList<LimboResolution> done;
    Decisions decisions;
    for (;;) {
        QList<LimboResolution> left;
        const Pass pass = resolveLimboPass(firebird, listBoundMs, decisions);
        bool waiting = pass.listIncomplete;
        for (const LimboResolution& r : pass.resolutions) {
            if (r.action != LimboResolution::Action::Left) {
                done << r;
                continue;
            }
            waiting = waiting || r.heldByALiveWorkstation;
            left << r;
        }
        // A workstation between the two phases of its commit is done in a moment: what waits
        // for it is asked again until it is, or until the caller's bound.
        if (!waiting || clock.elapsed() >= waitForLiveMs)
            return done + left;
        QThread::msleep(100);
    }
}

namespace {

// What a side tells of how its transaction must end.
enum class Verdict {
    Committed,  // it committed, or its commit had begun: the whole transaction commits
    RolledBack, // it never prepared, or a resolution rolled it back
    Prepared,   // prepared and waiting, like the side being resolved
    Held,       // a live workstation still holds it
    Unknown     // nothing tells
};

// A side in limbo that no attachment holds: its record decides. Without one, its workstation
// had erased it as it began to commit the side, which the client library does only once every
// side prepared and every side before it committed.
Verdict verdictOfLimbo(const Record& rec)
{
    if (!rec.exists)
        return Verdict::Committed;
    switch (rec.state) {
    case 2:
        return Verdict::Committed;
    case 3:
        return Verdict::RolledBack;
    default:
        return Verdict::Prepared;
    }
}

Pass resolveLimboOnce(const QList<Connection*>& firebird, int listBoundMs, Decisions& decisions)
{
    Pass pass;
    QList<LimboResolution>& done = pass.resolutions;
    QList<Names> names;
    bool namesRead = false;
    auto connectionAt = [&](const QString& path) -> Connection* {
        if (!namesRead) {
            for (Connection* c : firebird)
                names << namesOf(*c);
            namesRead = true;
        }
        for (int i = 0; i < firebird.size(); ++i)
            if (isDatabase(path, names.at(i)))
                return firebird.at(i);
        return nullptr;
    };

    for (Connection* c : firebird) {
        bool complete = true;
        const QList<qint64> candidates = abandonedSides(*c, listBoundMs, &complete);
        pass.listIncomplete = pass.listIncomplete || !complete;
        for (qint64 id : candidates) {
            LimboResolution r;
            r.database = c->name();
            r.location = c->database().databaseName();
            r.transaction = id;
            // What is taken over here and not finished goes back to the engine, in limbo,
            // whatever stops this resolution: held by this process it would look active.
            Takeovers tomadas;
            unsigned own = 0;
            QString why;
            const State mine = reconnect(tomadas.attachmentFor(*c), id, &own, &why);
            if (mine != State::Limbo) {
                // Resolved meanwhile by another workstation, or taken back by its process.
                continue;
            }
            // Read once taken over: nobody else finishes it meanwhile.
            const Record ownRecord = recordOf(*c, id);
            const Verdict ownVerdict = verdictOfLimbo(ownRecord);
            struct Other {
                Connection* connection = nullptr;
                qint64 transaction = 0;
                unsigned handle = 0;
            };
            std::vector<Other> others;
            bool anyCommitted = ownVerdict == Verdict::Committed;
            bool anyRolledBack = ownVerdict == Verdict::RolledBack;
            bool undecided = false; // a side nothing tells of
            const QList<Side> sides = sidesOf(ownRecord.description);
            if (ownRecord.exists && sides.size() < 2 && ownVerdict == Verdict::Prepared) {
                // Without the other sides nothing tells how it was meant to end.
                undecided = true;
                r.why = QStringLiteral("su registro no nombra las otras bases de datos de la transacción");
            }
            // The client library prepares the sides in the order the description gives them, and
            // commits them in that order once all are prepared.
            int ownIndex = -1;
            for (int i = 0; i < sides.size(); ++i)
                if (sides.at(i).transaction == id && connectionAt(sides.at(i).path) == c)
                    ownIndex = i;
            // Its transaction's number: the one another side of it got already in this
            // resolution, else a new one; the sides it names get it too.
            r.decision = decisions.of(c, id);
            for (int i = 0; i < sides.size() && !r.decision; ++i)
                if (Connection* at = connectionAt(sides.at(i).path))
                    r.decision = decisions.of(at, sides.at(i).transaction);
            if (!r.decision)
                r.decision = decisions.next();
            decisions.note(c, id, r.decision);
            for (const Side& side : sides)
                if (Connection* at = connectionAt(side.path))
                    decisions.note(at, side.transaction, r.decision);
            for (int i = 0; i < sides.size(); ++i) {
                const Side& side = sides.at(i);
                if (i == ownIndex)
                    continue;
                Connection* at = connectionAt(side.path);
                Other o;
                o.connection = at;
                o.transaction = side.transaction;
                if (!at) {
                    undecided = true;
                    r.why = QStringLiteral("su otra parte, la transacción %1 de la base de datos %2, no está en "
                                           "ninguna de las bases de datos de esta estación")
                                .arg(side.transaction)
                                .arg(side.path);
                    others.push_back(o);
                    continue;
                }
                // The engine hands over a side still held by a live workstation too, which
                // would then be finished under it while it commits the rest.
                const bool gone = !heldByAnAttachment(*at, side.transaction);
                QString otherWhy;
                const State state = reconnect(tomadas.attachmentFor(*at), side.transaction, &o.handle, &otherWhy);
                Verdict v = Verdict::Unknown;
                if (state == State::Limbo && !gone) {
                    // Left alone: handed back with the rest when this side is left.
                    o.handle = 0;
                    v = Verdict::Held;
                } else if (state == State::Limbo) {
                    v = verdictOfLimbo(recordOf(*at, side.transaction));
                } else if (state == State::Committed || state == State::RolledBack) {
                    v = settledState(*at, side.transaction, state, ownIndex >= 0 && i < ownIndex) == State::Committed
                            ? Verdict::Committed
                            : Verdict::RolledBack;
                } else if (state == State::Active) {
                    // Still active in the inventory: held by a live workstation that is preparing
                    // it, or left by one that died before the side was prepared (the engine marks
                    // it dead only when somebody waits on it), which can never commit.
                    v = gone ? Verdict::RolledBack : Verdict::Held;
                }
                switch (v) {
                case Verdict::Committed:
                    anyCommitted = true;
                    break;
                case Verdict::RolledBack:
                    anyRolledBack = true;
                    break;
                case Verdict::Prepared:
                    break;
                case Verdict::Held:
                    r.heldByALiveWorkstation = true;
                    r.why = QStringLiteral("la estación que la hizo sigue confirmándola");
                    break;
                case Verdict::Unknown:
                    undecided = true;
                    r.why = QStringLiteral("la base de datos %1 no dice cómo terminó su otra parte, la transacción "
                                           "%2")
                                .arg(at->database().databaseName())
                                .arg(side.transaction);
                    qWarning().noquote() << "Transacción" << side.transaction << "de" << at->name() << ":" << otherWhy;
                    break;
                }
                others.push_back(o);
            }
            // A side committed (or whose commit began) commits them all, whatever is not known of
            // the others: nothing else can have happened to them. A side that never prepared rolls
            // them all back, since then none can have committed. With every side prepared and
            // none committed, nothing was promised yet: they are rolled back once every side is
            // known to be so. A side a live workstation holds is always left to it.
            bool commit = false;
            bool leave = r.heldByALiveWorkstation;
            if (!leave && anyCommitted && anyRolledBack) {
                leave = true;
                r.why = QStringLiteral("una de sus partes se confirmó y otra se deshizo");
            } else if (!leave && anyCommitted) {
                commit = true;
            } else if (!leave && !anyRolledBack && undecided) {
                leave = true;
            }
            if (leave) {
                r.action = LimboResolution::Action::Left;
                done << r;
                continue;
            }
            // From here each side is finished, or handed back when that fails.
            QString finishWhy;
            if (!finish(own, commit, &finishWhy)) {
                r.action = LimboResolution::Action::Left;
                r.why = QStringLiteral("la base de datos no la dejó terminar");
                qWarning().noquote() << "Transacción" << id << "de" << c->name() << ":" << finishWhy;
            } else {
                r.action = commit ? LimboResolution::Action::Committed : LimboResolution::Action::RolledBack;
            }
            done << r;
            for (const Other& o : others) {
                if (!o.handle)
                    continue;
                LimboResolution other;
                other.decision = r.decision;
                other.database = o.connection->name();
                other.transaction = o.transaction;
                QString otherWhy;
                other.location = o.connection->database().databaseName();
                if (finish(o.handle, commit, &otherWhy)) {
                    other.action = commit ? LimboResolution::Action::Committed : LimboResolution::Action::RolledBack;
                } else {
                    other.why = QStringLiteral("la base de datos no la dejó terminar");
                    qWarning().noquote() << "Transacción" << o.transaction << "de" << other.database << ":" << otherWhy;
                }
                done << other;
            }
        }
    }
    for (const LimboResolution& r : done)
        qWarning().noquote() << "Transacción en limbo" << r.transaction << "de" << r.database << ":"
                             << (r.action == LimboResolution::Action::Committed    ? "confirmada"
                                 : r.action == LimboResolution::Action::RolledBack ? "deshecha"
                                                                                   : "pendiente, " + r.why);
    return pass;
}

} // namespace

} // namespace kadmo
