#include "platform/data/limbo.h"

#include "platform/data/connection.h"
#include "platform/data/dberror.h"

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

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace kadmo {

namespace {

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

QString textOf(const ISC_STATUS* status)
{
    QStringList parts;
    const ISC_STATUS* p = status;
    char text[1024];
    while (fb_interpret(text, sizeof text, &p) > 0)
        parts << QString::fromUtf8(text);
    return parts.join(QLatin1Char(' '));
}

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

// How a side that is no longer in limbo ended. The engine's inventory is not enough: a side
// undone before it was prepared is marked there as committed (its changes were taken back),
// so a prepared side's own record decides when there is one: kept as committed or rolled
// back when it was finished by a resolution, erased when its workstation committed it. A
// side without a record that the inventory calls committed was committed by its workstation
// only if it comes before the side in limbo: the sides commit in order, once all are prepared.
State settledState(Connection& c, qint64 id, State inventory, bool before)
{
    QSqlQuery q(c.database());
    if (!q.prepare(QStringLiteral("select rdb$transaction_state from rdb$transactions where rdb$transaction_id = ?")))
        throw DbError::fromDriver(q.lastError().text());
    q.addBindValue(id);
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
    const bool row = q.next();
    if (row) {
        switch (q.value(0).toInt()) {
        case 2:
            return State::Committed;
        case 3:
            return State::RolledBack;
        default:
            return State::Unknown;
        }
    }
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw DbError::fromDriver(q.lastError().text());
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

QList<qint64> transactionsInLimbo(Connection& connection)
{
    QList<qint64> ids;
    if (connection.kind() != DriverKind::Firebird)
        return ids;
    const unsigned attachment = connection.attachmentHandle();
    if (!attachment)
        return ids;
    for (int size = 1024; size <= 1 << 20; size *= 8) {
        std::vector<char> info(size_t(size), isc_info_end);
        ISC_STATUS_ARRAY status;
        isc_db_handle db = attachment;
        char item = isc_info_limbo;
        isc_database_info(status, &db, 1, &item, short(std::min(size, 32767)), info.data());
        if (failed(status))
            throw DbError::fromDriver(textOf(status));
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

// The prepared sides of this database's transactions that no attachment holds any more: their
// workstation is gone, and only a resolution can end them. The engine's own list of
// transactions in limbo waits on every side still held by a live attachment, for as long as
// that workstation takes (for good if it hangs between its phases, or until the server notices
// a workstation that lost its power): this one asks the prepared sides' records and who holds
// them, and waits on nothing.
QList<qint64> abandonedSides(Connection& c)
{
    QList<qint64> ids;
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "select rdb$transaction_id from rdb$transactions where rdb$transaction_state = 1 order by 1")))
        throw DbError::fromDriver(q.lastError().text());
    while (q.next())
        ids << q.value(0).toLongLong();
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw DbError::fromDriver(q.lastError().text());
    q.finish();
    if (ids.isEmpty())
        return ids;
    const QSet<qint64> held = heldSides(c);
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

QList<LimboResolution> resolveLimboOnce(const QList<Connection*>& firebird);

} // namespace

namespace {

QList<LimboResolution> resolveLimboPass(const QList<Connection*>& firebird)
{
    for (int attempt = 0;; ++attempt) {
        for (Connection* c : firebird)
            reopenIfLost(*c);
        try {
            return resolveLimboOnce(firebird);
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
    QElapsedTimer clock;
    clock.start();
    QList<LimboResolution> done;
    int decisions = 0;
    for (;;) {
        QList<LimboResolution> left;
        bool waiting = false;
        int last = decisions;
        for (LimboResolution r : resolveLimboPass(firebird)) {
            r.decision += decisions;
            last = std::max(last, r.decision);
            if (r.action != LimboResolution::Action::Left) {
                done << r;
                continue;
            }
            waiting = waiting || r.heldByALiveWorkstation;
            left << r;
        }
        decisions = last;
        // A workstation between the two phases of its commit is done in a moment: what waits
        // for it is asked again until it is, or until the caller's bound.
        if (!waiting || clock.elapsed() >= waitForLiveMs)
            return done + left;
        QThread::msleep(100);
    }
}

namespace {

QList<LimboResolution> resolveLimboOnce(const QList<Connection*>& firebird)
{
    QList<LimboResolution> done;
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

    int decision = 0;
    for (Connection* c : firebird) {
        for (qint64 id : abandonedSides(*c)) {
            LimboResolution r;
            r.database = c->name();
            r.transaction = id;
            r.decision = ++decision;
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
            // Where the other sides are. A read that fails decides nothing: the side is let go
            // and the failure reported.
            QByteArray description;
            {
                QSqlQuery q(c->database());
                if (!q.prepare(QStringLiteral(
                        "select rdb$transaction_description from rdb$transactions where rdb$transaction_id = ?")))
                    throw DbError::fromDriver(q.lastError().text());
                q.addBindValue(id);
                if (!q.exec())
                    throw DbError::fromDriver(q.lastError().text());
                if (q.next())
                    description = q.value(0).toByteArray();
                if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
                    throw DbError::fromDriver(q.lastError().text());
            }
            struct Other {
                Connection* connection = nullptr;
                qint64 transaction = 0;
                unsigned handle = 0;
                State state = State::Unknown;
            };
            std::vector<Other> others;
            bool anyCommitted = false;
            bool undecided = false;
            const QList<Side> sides = sidesOf(description);
            if (sides.size() < 2) {
                // Without the other sides nothing tells how it was meant to end.
                undecided = true;
                r.why = QStringLiteral("su descripción no nombra las otras bases de datos");
            }
            // The client library prepares the sides in the order the description gives them, and
            // commits them in that order once all are prepared.
            int ownIndex = -1;
            for (int i = 0; i < sides.size(); ++i)
                if (sides.at(i).transaction == id && connectionAt(sides.at(i).path) == c)
                    ownIndex = i;
            for (int i = 0; i < sides.size(); ++i) {
                const Side& side = sides.at(i);
                Connection* at = connectionAt(side.path);
                if (i == ownIndex)
                    continue;
                Other o;
                o.connection = at;
                o.transaction = side.transaction;
                if (!at) {
                    undecided = true;
                    r.why = QStringLiteral("la base de datos %1 no está entre las conexiones").arg(side.path);
                } else {
                    // The engine hands over a side still held by a live workstation too, which
                    // would then be finished under it while it commits the rest.
                    const bool gone = !heldByAnAttachment(*at, side.transaction);
                    QString otherWhy;
                    o.state = reconnect(tomadas.attachmentFor(*at), side.transaction, &o.handle, &otherWhy);
                    if (o.state == State::Limbo && !gone) {
                        // Left alone: handed back with the rest when this side is left.
                        o.handle = 0;
                        o.state = State::Active;
                        otherWhy = QStringLiteral("la estación que la hizo sigue confirmándola");
                    } else if (o.state == State::Committed || o.state == State::RolledBack) {
                        o.state = settledState(*at, side.transaction, o.state, ownIndex >= 0 && i < ownIndex);
                    }
                    if (o.state == State::Committed)
                        anyCommitted = true;
                    else if (o.state == State::Active || o.state == State::Unknown) {
                        undecided = true;
                        r.why = otherWhy;
                        if (o.state == State::Active)
                            r.heldByALiveWorkstation = true;
                    }
                }
                others.push_back(o);
            }
            const bool commit = anyCommitted;
            if (!commit && undecided) {
                r.action = LimboResolution::Action::Left;
                done << r;
                continue;
            }
            // From here each side is finished, or handed back when that fails.
            QString finishWhy;
            if (!finish(own, commit, &finishWhy)) {
                r.action = LimboResolution::Action::Left;
                r.why = finishWhy;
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
                if (finish(o.handle, commit, &otherWhy))
                    other.action = commit ? LimboResolution::Action::Committed : LimboResolution::Action::RolledBack;
                else
                    other.why = otherWhy;
                done << other;
            }
        }
    }
    for (const LimboResolution& r : done)
        qWarning().noquote() << "Transacción en limbo" << r.transaction << "de" << r.database << ":"
                             << (r.action == LimboResolution::Action::Committed    ? "confirmada"
                                 : r.action == LimboResolution::Action::RolledBack ? "deshecha"
                                                                                   : "pendiente, " + r.why);
    return done;
}

} // namespace

} // namespace kadmo
