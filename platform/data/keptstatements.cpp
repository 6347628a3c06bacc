/*
 * Runs SQL straight through the Firebird client API, keeping prepared statements by their text and
 * dropping the least recently used. A set of look-ups accepts plain selects that name no routine
 * and runs them in one read-only transaction of its own; a set for any statement works in the
 * transaction the caller passes. prepare() comes first: it describes inputs and outputs and
 * allocates the buffers that bind() fills and value() reads. run() collects a whole result, while
 * start() and fetch() read one in portions. Statements depend on their set's attachment, so
 * clear() releases them before the transaction ends.
 */
#include "platform/data/keptstatements.h"

#include "platform/data/connection.h"

#include <QDateTime>
#include <QSet>
#include <QSqlField>

#include <cmath>
#include <cstring>
#include <ibase.h>

// The stored values are copied into local handle variables before each call, because the API takes
// a handle by address and may reset it.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned) && sizeof(isc_tr_handle) == sizeof(unsigned)
                  && sizeof(isc_stmt_handle) == sizeof(unsigned),
              "the client library's handles are kept as unsigned");

namespace kadmo::fb {

namespace {

// Day zero of the engine's dates: an ISC_DATE is the number of days since this one, so 1858-11-18
// is 1 and earlier days are negative.
const QDate kBaseDate(1858, 11, 17);

// True when the status vector holds an error: a leading 1 followed by a nonzero code. A vector
// with only warnings has 0 in second place and passes. `failure` may be null when the caller does
// not want the details. Callers often write `call(status, ...), failed(status, failure)`, where
// the comma makes the call run first.
bool failed(const ISC_STATUS* status, Failure* failure)
{
    if (status[0] == 1 && status[1] != 0) {
        if (failure)
            *failure = failureOf(status);
        return true;
    }
    return false;
}

// The type Qt's driver gives a column (or a null value of it).
QMetaType::Type metaTypeOf(short sqltype, bool scaled)
{
    // The lowest bit of sqltype only says that the value may be null, so it is masked off before
    // comparing types.
    switch (sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT:
        return scaled ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return scaled ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BLOB:
        return QMetaType::QByteArray;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

// A scaled integer read as the driver reads it with its default precision (a double).
template <typename T>
QVariant scaled(T value, short scale)
{
    // The scale is a power of ten, zero or negative: 12345 with scale -2 reads as 123.45. Without
    // a scale the integer type is kept.
    if (scale >= 0)
        return QVariant(value);
    return QVariant(double(value) * std::pow(10.0, scale));
}

// The inverse of scaled(), used when binding: multiplies by the power of ten and rounds to the
// nearest integer, halves upwards. With scale -2, 0.125 becomes 12.5 and is stored as 13, while
// -0.125 becomes -12.5 and is stored as -12. Unscaled values go through toLongLong(), not through
// a double.
template <typename T>
T unscaled(const QVariant& v, short scale)
{
    if (scale < 0)
        return T(std::floor(0.5 + v.toDouble() * std::pow(10.0, -scale)));
    return T(v.toLongLong());
}

// The dollar sign belongs to names such as rdb$procedures. Digits count as well, so a number in
// the text is collected as a word; that matters only if a routine has the same name.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Every name the text writes (outside literals and comments), as the system tables hold it:
// unquoted names in capitals, quoted ones as they are. A selectable procedure without
// parameters is written without parentheses, so every name is looked at.
QSet<QString> namesIn(const QString& sql)
{
    QSet<QString> out;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Both kinds of quote are scanned alike, but only the double-quoted text is a name; the
        // contents of a string literal are dropped, so a routine's name inside one does not count.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString name;
            for (++i; i < n; ++i) {
                if (sql.at(i) == c) {
                    // A doubled quote stands for one quote inside the text: "a""b" gives the name
                    // a"b, and scanning goes on after the pair.
                    if (i + 1 < n && sql.at(i + 1) == c)
                        ++i;
                    else
                        break;
                }
                name += sql.at(i);
            }
            // Steps over the closing quote. If the text ended without one, i passes n and the loop
            // ends.
            ++i;
            if (c == QLatin1Char('"'))
                out.insert(name);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment takes the rest of the text.
            i = end < 0 ? n : end + 2;
        } else if (isWordChar(c)) {
            const int start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            out.insert(sql.mid(start, i - start).toUpper());
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

Failure failureOf(const void* vector)
{
    const auto* status = static_cast<const ISC_STATUS*>(vector);
    Failure f;
    // fb_interpret moves this pointer along the vector, one message per call, and returns 0 when
    // none is left. `status` keeps the start for the second walk below.
    const ISC_STATUS* p = status;
    char text[1024];
    QStringList parts;
    while (fb_interpret(text, sizeof text, &p) > 0)
        parts << QString::fromUtf8(text);
    f.text = parts.join(QLatin1Char(' '));
    f.lostAttachment = Connection::lostAttachment(f.text);
    // The vector is a run of clusters, each a kind followed by its value, closed by isc_arg_end.
    // Stepping by the wrong amount would read a value as a kind, so unknown kinds are skipped with
    // their value too.
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        if (kind == isc_arg_gds)
            f.codes << long(*s);
        else if (kind == isc_arg_unix)
            f.systemErrors << DbError::SystemError{DbError::SystemError::Kind::Unix, long(*s)};
        else if (kind == isc_arg_win32)
            f.systemErrors << DbError::SystemError{DbError::SystemError::Kind::Windows, long(*s)};
        // This kind takes three entries instead of two, hence the extra step.
        if (kind == isc_arg_cstring)
            ++s; // a length, then the text
        ++s;
    }
    return f;
}

// ---------------------------------------------------------------- the descriptor areas

struct KeptStatement::Area {
    // One block with the XSQLDA header and its n XSQLVAR slots. The slots point into `data` and
    // `nulls`, so neither may be resized after allocate() without setting those pointers again.
    std::vector<char> storage;
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;

    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(storage.data()); }
    // Starts an empty area with room for n values. Whatever was described before is wiped and
    // pointers from an earlier da() are no longer good. sqln tells the API how many slots it may
    // fill; sqld comes back with how many the statement needs.
    void reserve(short n)
    {
        storage.assign(XSQLDA_LENGTH(n), '\0');
        da()->version = SQLDA_VERSION1;
        da()->sqln = n;
    }
    // Buffers for every described value; inputs may all be null.
    void allocate(bool input)
    {
        XSQLDA* d = da();
        data.assign(size_t(d->sqld), {});
        nulls.assign(size_t(d->sqld), 0);
        for (int i = 0; i < d->sqld; ++i) {
            XSQLVAR& v = d->sqlvar[i];
            // Marks the input as nullable, so that the engine looks at the indicator bind() sets
            // even where the described type said not null.
            if (input)
                v.sqltype = short(v.sqltype | 1);
            const short type = short(v.sqltype & ~1);
            // Text gets two more bytes for the length prefix of a varying string, CHAR included,
            // since bind() sends CHAR inputs in that form. A text of 40 bytes thus gets 40 + 2 + 1
            // = 43.
            data[size_t(i)].assign(size_t(v.sqllen) + (type == SQL_VARYING || type == SQL_TEXT ? 2 : 0) + 1, '\0');
            v.sqldata = data[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
        }
    }
};

// ---------------------------------------------------------------- the set

KeptStatements::KeptStatements(unsigned attachment, int capacity, Kind kind)
    : m_attachment(attachment), m_capacity(capacity), m_kind(kind)
{}

KeptStatements::~KeptStatements()
{
    // Statements go first, including cursors that callers still hold, so that none is open when
    // the transaction ends.
    clear();
    if (m_transaction) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle tr = m_transaction;
        // It only read: a commit and a rollback end it the same way; on an attachment that is
        // gone both fail, and the handle is freed all the same.
        if (isc_commit_transaction(status, &tr))
            isc_rollback_transaction(status, &tr);
        m_transaction = 0;
    }
}

// Starts the set's own transaction on first use and keeps it for later calls; clear() leaves it
// open and the destructor ends it.
bool KeptStatements::ensureTransaction(Failure* failure)
{
    if (m_transaction)
        return true;
    // Read only, read committed with record versions: a statement sees what others have committed
    // by the time it runs, instead of a snapshot from when this long-lived transaction began, and
    // does not wait for writers.
    static const char tpb[]
        = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_attachment;
    isc_tr_handle tr = 0;
    isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
    if (failed(status, failure))
        return false;
    m_transaction = tr;
    return true;
}

// Tells whether the text names a stored procedure or a user function. The comparison is by name
// alone, so a column or alias that shares a routine's name also counts. If the list cannot be read
// the answer is true, which makes the callers turn the statement down rather than keep one that
// was not checked.
bool KeptStatements::callsRoutine(const QString& sql, Failure* failure)
{
    if (!m_routinesRead) {
        // Prepared directly and not through statement(), which would call back into this method.
        // The filter on system routines belongs to the second select of the union, the one for
        // functions.
        KeptStatement list(*this, QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures union all "
                                                 "select trim(rdb$function_name) from rdb$functions "
                                                 "where coalesce(rdb$system_flag, 0) = 0"));
        std::vector<QVector<QVariant>> rows;
        if (!list.prepare(failure) || !list.run({}, rows, failure))
            return true;
        // The list is read once and reused until clear() forgets it, so a routine created in the
        // meantime is not noticed before then.
        m_routines.clear();
        for (const auto& r : rows)
            m_routines.insert(r.value(0).toString());
        m_routinesRead = true;
    }
    return namesIn(sql).intersects(m_routines);
}

// The statement kept for `sql`, made the most recently used; null when none is.
KeptStatement* KeptStatements::cached(const QString& sql)
{
    // The key is the exact text: a difference in case or blanks makes another statement.
    const std::u16string key(reinterpret_cast<const char16_t*>(sql.utf16()), size_t(sql.size()));
    auto it = m_bySql.find(key);
    if (it == m_bySql.end())
        return nullptr;
    // splice moves the node without copying it, so the iterator stored in m_bySql stays good.
    m_order.splice(m_order.begin(), m_order, it->second);
    return m_order.front().get();
}

// Finds or prepares a look-up. Null means either an error or a statement this set does not take,
// such as one that is not a plain select; in the latter case `failure` may be left untouched. The
// statement type is known only after prepare(), and the routine check comes last because it may
// have to query the system tables. A statement turned down is freed here and not remembered, so
// asking again prepares it again.
KeptStatement* KeptStatements::statement(const QString& sql, Failure* failure)
{
    if (m_kind != Kind::LookUps)
        return nullptr;
    if (KeptStatement* kept = cached(sql))
        return kept;
    if (!ensureTransaction(failure))
        return nullptr;
    auto st = std::make_unique<KeptStatement>(*this, sql);
    if (!st->prepare(failure) || !st->isPlainSelect() || callsRoutine(sql, failure))
        return nullptr;
    return keep(std::move(st));
}

// Each call prepares a statement of its own, so two readers of the same SQL do not disturb each
// other's position. The caller owns it; the set keeps only a weak reference, which lets clear()
// release it while the caller still holds the object.
std::shared_ptr<KeptStatement> KeptStatements::cursor(const QString& sql, Failure* failure)
{
    if (m_kind != Kind::LookUps || !ensureTransaction(failure))
        return nullptr;
    auto st = std::make_shared<KeptStatement>(*this, sql);
    if (!st->prepare(failure) || !st->isPlainSelect() || callsRoutine(sql, failure))
        return nullptr;
    // Drops the references to cursors already destroyed, so that the list does not grow with each
    // one opened.
    std::erase_if(m_cursors, [](const std::weak_ptr<KeptStatement>& c) { return c.expired(); });
    m_cursors.push_back(st);
    return st;
}

// The variant for a caller's transaction. That transaction serves only to prepare; a statement
// already kept is returned whatever transaction is passed, because run() is told which one to use
// each time.
KeptStatement* KeptStatements::statement(const QString& sql, unsigned transaction, Failure* failure)
{
    if (m_kind != Kind::AnyStatement)
        return nullptr;
    if (KeptStatement* kept = cached(sql))
        return kept;
    auto st = std::make_unique<KeptStatement>(*this, sql);
    if (!st->prepare(failure, transaction))
        return nullptr;
    return keep(std::move(st));
}

// Takes ownership and puts the statement first in the order of use. Its text must not be in the
// map yet, since emplace would leave the old entry in place; callers make sure with cached(). The
// pointer returned lasts until the statement is evicted, forgotten or cleared. With a capacity of
// 2 and B used after A, adding C drops A.
KeptStatement* KeptStatements::keep(std::unique_ptr<KeptStatement> st)
{
    const QString sql = st->sql();
    const std::u16string key(reinterpret_cast<const char16_t*>(sql.utf16()), size_t(sql.size()));
    m_order.push_front(std::move(st));
    m_bySql.emplace(key, m_order.begin());
    while (int(m_order.size()) > m_capacity) {
        // Copied out, because the map entry is looked up by this text just before pop_back()
        // destroys the statement that holds it.
        const QString old = m_order.back()->sql();
        m_bySql.erase(std::u16string(reinterpret_cast<const char16_t*>(old.utf16()), size_t(old.size())));
        m_order.pop_back();
    }
    return m_order.front().get();
}

// Drops one kept statement, freeing its handle on the server through the destructor; pointers to
// it handed out earlier are no longer valid. Does nothing when the text is not kept.
void KeptStatements::forget(const QString& sql)
{
    const std::u16string key(reinterpret_cast<const char16_t*>(sql.utf16()), size_t(sql.size()));
    auto it = m_bySql.find(key);
    if (it == m_bySql.end())
        return;
    // The list goes first: the iterator it needs lives in the map entry erased next.
    m_order.erase(it->second);
    m_bySql.erase(it);
}

// Frees the statements but not the transaction. Cursors held by callers survive as objects with no
// handle, and their next start() or fetch() reports the interruption. Kept statements are
// destroyed, so no pointer to one may be used afterwards.
void KeptStatements::clear()
{
    for (const std::weak_ptr<KeptStatement>& c : m_cursors)
        if (const std::shared_ptr<KeptStatement> st = c.lock())
            st->release();
    m_cursors.clear();
    m_bySql.clear();
    m_order.clear();
    m_routinesRead = false;
    m_routines.clear();
}

// ---------------------------------------------------------------- one statement

KeptStatement::KeptStatement(KeptStatements& owner, const QString& sql)
    : m_owner(owner), m_sql(sql), m_in(std::make_unique<Area>()), m_out(std::make_unique<Area>())
{}

// Also runs for a statement whose preparation failed half way, since prepare() stores the handle
// as soon as it has one.
KeptStatement::~KeptStatement() { release(); }

// Drops the statement on the server, with its cursor if one is open. The result is ignored, as the
// attachment may be gone already. It can be called twice, because the handle is zeroed, but
// m_released then stays set for good.
void KeptStatement::release()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        isc_stmt_handle h = m_handle;
        isc_dsql_free_statement(status, &h, DSQL_drop);
    }
    m_handle = 0;
    m_open = false;
    m_released = true;
}

// Allocates, prepares and classifies the statement, then describes its values. A transaction of 0
// means the set's own. For look-ups, true does not mean usable: anything but a plain select
// returns early without a description, so callers must check isPlainSelect() before binding or
// running.
bool KeptStatement::prepare(Failure* failure, unsigned transaction)
{
    const bool lookUp = m_owner.m_kind == KeptStatements::Kind::LookUps;
    if (lookUp && !m_owner.ensureTransaction(failure))
        return false;
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_owner.m_attachment;
    isc_tr_handle tr = transaction ? transaction : m_owner.m_transaction;
    isc_stmt_handle h = 0;
    if (isc_dsql_allocate_statement(status, &db, &h), failed(status, failure))
        return false;
    m_handle = h;
    const QByteArray text = m_sql.toUtf8();
    // Room for 16 columns saves a second description in the common case; describe() enlarges the
    // area when there are more.
    m_out->reserve(16);
    // The length 0 says that the text ends at its terminating zero, which QByteArray provides.
    isc_dsql_prepare(status, &tr, &h, 0, text.constData(), SQL_DIALECT_V6, m_out->da());
    if (failed(status, failure))
        return false;

    char item = isc_info_sql_stmt_type;
    char info[16];
    // The reply is the item's code in one byte, its length in two and then the value. The length
    // is therefore read at info + 1 and the value at info + 3.
    if (isc_dsql_sql_info(status, &h, 1, &item, sizeof info, info), failed(status, failure))
        return false;
    const int type
        = info[0] == isc_info_sql_stmt_type ? int(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2)))) : 0;
    // Both kinds of select are read through a cursor, but one FOR UPDATE is not plain, so look-ups
    // turn it down.
    m_cursor = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    m_plainSelect = type == isc_info_sql_stmt_select;
    // Asking what a statement changed is one more round trip to the server after each run:
    // asked only of the statements whose count a caller reads, an INSERT, UPDATE or DELETE
    // (with RETURNING the engine calls them procedures), not of a call of a procedure.
    m_counted = type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update || type == isc_info_sql_stmt_delete
                || (type == isc_info_sql_stmt_exec_procedure
                    && !m_sql.trimmed().startsWith(QLatin1String("EXECUTE"), Qt::CaseInsensitive));
    if (lookUp && !m_plainSelect)
        return true;
    return describe(failure);
}

// Completes what prepare() began: full descriptions, buffers, and the record of columns. A look-up
// with a value it does not handle still returns true, with m_plainSelect cleared.
bool KeptStatement::describe(Failure* failure)
{
    ISC_STATUS_ARRAY status;
    isc_stmt_handle h = m_handle;
    // More columns than slots: with 20 columns and 16 slots, sqld is 20 and the area is rebuilt
    // for 20 and described again. The parameters below follow the same pattern, starting from 8.
    if (m_out->da()->sqld > m_out->da()->sqln) {
        const short n = m_out->da()->sqld;
        m_out->reserve(n);
        if (isc_dsql_describe(status, &h, SQL_DIALECT_V6, m_out->da()), failed(status, failure))
            return false;
    }
    m_in->reserve(8);
    if (isc_dsql_describe_bind(status, &h, SQL_DIALECT_V6, m_in->da()), failed(status, failure))
        return false;
    if (m_in->da()->sqld > m_in->da()->sqln) {
        const short n = m_in->da()->sqld;
        m_in->reserve(n);
        if (isc_dsql_describe_bind(status, &h, SQL_DIALECT_V6, m_in->da()), failed(status, failure))
            return false;
    }
    // Values this path does not convert as the driver does stay with the driver (a look-up);
    // a statement of a caller's transaction has no other way to go, and reports them.
    const bool lookUp = m_owner.m_kind == KeptStatements::Kind::LookUps;
    for (Area* a : {m_in.get(), m_out.get()})
        for (int i = 0; i < a->da()->sqld; ++i) {
            const int t = a->da()->sqlvar[i].sqltype & ~1;
            if (t == SQL_ARRAY || (lookUp && a == m_in.get() && t == SQL_BLOB)) {
                m_plainSelect = false;
                if (!lookUp) {
                    if (failure)
                        *failure = {QStringLiteral("Tipo de columna no admitido: arreglo."), false, {}, {}};
                    return false;
                }
            }
        }
    // Only now are the descriptions final; an earlier allocation would be lost, as reserve() wipes
    // the slots that point to the buffers.
    m_in->allocate(true);
    m_out->allocate(false);

    m_record.clear();
    XSQLDA* out = m_out->da();
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& v = out->sqlvar[i];
        QSqlField f(QString::fromLatin1(v.aliasname, v.aliasname_length).simplified(),
                    QMetaType(metaTypeOf(v.sqltype, v.sqlscale < 0)), QString::fromLatin1(v.relname, v.relname_length));
        // The driver reads the declared precision of a scaled column from the system tables
        // into the length; nothing here uses it.
        f.setLength(v.sqllen);
        f.setPrecision(std::abs(v.sqlscale));
        // A clear lowest bit means that the column cannot be null.
        f.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
        f.setSqlType(v.sqltype);
        m_record.append(f);
    }
    return true;
}

int KeptStatement::paramCount() const { return m_in->da()->sqld; }

// One entry per input: the width in characters for text, 0 for the rest. sqllen is in bytes, so 40
// bytes of UTF8 give 40 / 4 = 10 characters and 30 bytes of UNICODE_FSS give 30 / 3 = 10.
QList<int> textWidths(const void* describedInputs)
{
    QList<int> widths;
    const auto* in = static_cast<const XSQLDA*>(describedInputs);
    for (int i = 0; i < in->sqld; ++i) {
        const XSQLVAR& v = in->sqlvar[i];
        const int type = v.sqltype & ~1;
        if (type != SQL_TEXT && type != SQL_VARYING) {
            widths << 0;
            continue;
        }
        // For text the low byte of the subtype is the character set; the collation sits above it.
        const int charset = v.sqlsubtype & 0xFF;
        const int bytesPerChar = charset == 4 ? 4 : charset == 3 ? 3 : 1; // UTF8, UNICODE_FSS
        widths << v.sqllen / bytesPerChar;
    }
    return widths;
}

// Gives the same answer after bind(), which may turn a CHAR input into a varying one but leaves
// sqllen alone.
QList<int> KeptStatement::inputWidths() const { return textWidths(m_in->da()); }

// Copies the values, by position, into the buffers made by allocate(), converting each to the type
// the engine described. A failure leaves the earlier ones already written, so the statement must
// not be executed with them. `transaction` matters only for blobs.
bool KeptStatement::bind(const QVariantList& values, unsigned transaction, Failure* failure)
{
    XSQLDA* in = m_in->da();
    if (values.size() != in->sqld) {
        if (failure)
            *failure = {QStringLiteral("Se esperaban %1 parámetros y llegaron %2.").arg(in->sqld).arg(values.size()),
                        false,
                        {},
                        {}};
        return false;
    }
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        const QVariant& val = values.at(i);
        const bool isNull = !val.isValid() || val.isNull();
        *v.sqlind = isNull ? -1 : 0;
        // The buffer may keep the value of a previous run; with the indicator at -1 the engine
        // does not read it.
        if (isNull)
            continue;
        char* buf = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_INT64: {
            const qint64 x = unscaled<qint64>(val, v.sqlscale);
            std::memcpy(buf, &x, sizeof x);
            break;
        }
        case SQL_LONG: {
            const qint32 x = unscaled<qint32>(val, v.sqlscale);
            std::memcpy(buf, &x, sizeof x);
            break;
        }
        case SQL_SHORT: {
            const short x = unscaled<short>(val, v.sqlscale);
            std::memcpy(buf, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            const float x = float(val.toDouble());
            std::memcpy(buf, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE: {
            const double x = val.toDouble();
            std::memcpy(buf, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = val.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(kBaseDate.daysTo(dt.date()));
            // Times count ten-thousandths of a second: 00:00:01.500 is 1500 ms and goes as 15000.
            ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay() * 10);
            std::memcpy(buf, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME t = ISC_TIME(val.toTime().msecsSinceStartOfDay() * 10);
            std::memcpy(buf, &t, sizeof t);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE d = ISC_DATE(kBaseDate.daysTo(val.toDate()));
            std::memcpy(buf, &d, sizeof d);
            break;
        }
        case SQL_BOOLEAN:
            *reinterpret_cast<FB_BOOLEAN*>(buf) = val.toBool() ? FB_TRUE : FB_FALSE;
            break;
        case SQL_BLOB: {
            // Text goes as UTF-8, anything else as its bytes, as the driver sends them.
            const QByteArray bytes
                = val.typeId() == QMetaType::QByteArray ? val.toByteArray() : val.toString().toUtf8();
            ISC_STATUS_ARRAY status;
            isc_db_handle db = m_owner.m_attachment;
            isc_tr_handle tr = transaction ? transaction : m_owner.m_transaction;
            isc_blob_handle blob = 0;
            ISC_QUAD id;
            // A blob is stored first and the parameter carries only its id. It is created in the
            // same transaction that will execute the statement.
            if (isc_create_blob2(status, &db, &tr, &blob, &id, 0, nullptr), failed(status, failure))
                return false;
            // A segment's length is an unsigned short, so the bytes go in pieces: 70000 are sent
            // as 32000, 32000 and 6000. An empty value writes no segment but still makes a blob,
            // distinct from null.
            for (qsizetype at = 0; at < bytes.size(); at += 32000) {
                const auto len = static_cast<unsigned short>(std::min<qsizetype>(32000, bytes.size() - at));
                if (isc_put_segment(status, &blob, len, bytes.constData() + at), failed(status, failure)) {
                    ISC_STATUS_ARRAY ignored;
                    // Discards the half-written blob; its own status array keeps this call apart
                    // from the error just reported.
                    isc_cancel_blob(ignored, &blob);
                    return false;
                }
            }
            if (isc_close_blob(status, &blob), failed(status, failure))
                return false;
            std::memcpy(buf, &id, sizeof id);
            break;
        }
        case SQL_VARYING:
        case SQL_TEXT: {
            const QByteArray s = val.toString().toUtf8();
            // Both sides are in bytes: "ñ" takes two in UTF-8. The check also keeps the copy below
            // within the buffer, which has room for sqllen bytes and the prefix.
            if (s.size() > v.sqllen) {
                if (failure)
                    *failure = {QStringLiteral("Un valor de texto no cabe en su parámetro."), false, {}, {}};
                return false;
            }
            // Sent as a varying string of its own length: the engine pads or compares it.
            v.sqltype = short(SQL_VARYING | 1);
            const short len = short(s.size());
            std::memcpy(buf, &len, sizeof len);
            std::memcpy(buf + 2, s.constData(), size_t(s.size()));
            break;
        }
        default:
            if (failure)
                *failure = {QStringLiteral("Tipo de parámetro no admitido."), false, {}, {}};
            return false;
        }
    }
    return true;
}

// Converts one column of the row last fetched into the buffers. Errors can come only from reading
// a blob and are told through `failure`, not through the value returned.
QVariant KeptStatement::value(int column, unsigned transaction, Failure* failure)
{
    const XSQLVAR& v = m_out->da()->sqlvar[column];
    // A null keeps its column's type, so a caller can still ask the QVariant what it would hold.
    // The indicator counts only when the type is marked nullable.
    if ((v.sqltype & 1) && *v.sqlind)
        return QVariant(QMetaType(metaTypeOf(v.sqltype, v.sqlscale < 0)));
    const char* buf = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, buf, sizeof len);
        return QString::fromUtf8(buf + 2, len);
    }
    case SQL_TEXT: {
        // A CHAR comes padded with blanks to four bytes a character; every reader of a CHAR
        // drops them, so they are not decoded at all.
        int n = v.sqllen;
        while (n > 0 && buf[n - 1] == ' ')
            --n;
        return QString::fromUtf8(buf, n);
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, buf, sizeof x);
        return scaled(x, v.sqlscale);
    }
    case SQL_LONG: {
        qint32 x;
        std::memcpy(&x, buf, sizeof x);
        return scaled(x, v.sqlscale);
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, buf, sizeof x);
        // Widened to int to agree with metaTypeOf(), which gives Int for a null SMALLINT.
        return v.sqlscale < 0 ? scaled(x, v.sqlscale) : QVariant(int(x));
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, buf, sizeof x);
        return double(x);
    }
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, buf, sizeof x);
        return x;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, buf, sizeof ts);
        // Dividing by 10 turns ten-thousandths into milliseconds and drops the last digit: 15007
        // reads as 1500 ms.
        return QDateTime(kBaseDate.addDays(ts.timestamp_date), QTime(0, 0).addMSecs(int(ts.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, buf, sizeof t);
        return QTime(0, 0).addMSecs(int(t / 10));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, buf, sizeof d);
        return kBaseDate.addDays(d);
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(buf) != FB_FALSE;
    case SQL_BLOB: {
        ISC_STATUS_ARRAY status;
        isc_db_handle db = m_owner.m_attachment;
        isc_tr_handle tr = transaction ? transaction : m_owner.m_transaction;
        isc_blob_handle blob = 0;
        ISC_QUAD id;
        std::memcpy(&id, buf, sizeof id);
        if (isc_open_blob2(status, &db, &tr, &blob, &id, 0, nullptr), failed(status, failure))
            return {};
        QByteArray out;
        char segment[8192];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
            // isc_segment is not an error: the buffer was filled and the segment has more to give.
            // One segment of 10000 bytes arrives as 8192 with that code and then 1808 with 0.
            if (rc != 0 && rc != isc_segment) {
                // The end of the blob is the normal way out. With another code the bytes read so
                // far are returned, but `failure` is filled and readRow() discards the row.
                if (rc != isc_segstr_eof)
                    failed(status, failure);
                break;
            }
            out.append(segment, got);
        }
        isc_close_blob(status, &blob);
        return out;
    }
    default:
        return {};
    }
}

// Appends the current row to `rows` only once every column has been read. A local Failure receives
// the blob errors, because the caller's pointer may be null and the error must be noticed all the
// same.
bool KeptStatement::readRow(unsigned transaction, std::vector<QVector<QVariant>>& rows, Failure* failure)
{
    XSQLDA* out = m_out->da();
    QVector<QVariant> row(out->sqld);
    Failure blob;
    for (int i = 0; i < out->sqld; ++i) {
        row[i] = value(i, transaction, &blob);
        if (!blob.text.isEmpty()) {
            if (failure)
                *failure = blob;
            return false;
        }
    }
    rows.push_back(std::move(row));
    return true;
}

// The short form for look-ups: transaction 0 selects the set's own, and no count is asked for.
bool KeptStatement::run(const QVariantList& values, std::vector<QVector<QVariant>>& rows, Failure* failure)
{
    return run(0, values, rows, nullptr, failure);
}

namespace {

// The rows a statement inserted, updated and deleted, as the engine counts them.
int rowsChanged(isc_stmt_handle h, Failure* failure)
{
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char info[64];
    if (isc_dsql_sql_info(status, &h, 1, &item, sizeof info, info), failed(status, failure))
        return -1;
    // -1 stands for an unknown count, as opposed to 0 for a statement that changed nothing.
    if (info[0] != isc_info_sql_records)
        return -1;
    int total = 0;
    // Skips the outer item's code and two-byte length. Inside come the counters, each as a kind, a
    // two-byte length and the number, closed by isc_info_end. The count of rows selected is among
    // the kinds passed over.
    const char* p = info + 3;
    const char* end = info + sizeof info;
    while (p < end && *p != isc_info_end) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const long n = isc_vax_integer(p, len);
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            total += int(n);
    }
    return total;
}

} // namespace

// Executes once and collects the whole result. `rows` is emptied first and holds no partial result
// after a failure. `rowsAffected` may be null; it stays at -1 when the statement is not one whose
// changes are counted or the count cannot be had.
bool KeptStatement::run(unsigned transaction, const QVariantList& values, std::vector<QVector<QVariant>>& rows,
                        int* rowsAffected, Failure* failure)
{
    rows.clear();
    if (rowsAffected)
        *rowsAffected = -1;
    if (!bind(values, transaction, failure))
        return false;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = transaction ? transaction : m_owner.m_transaction;
    isc_stmt_handle h = m_handle;
    XSQLDA* out = m_out->da();
    auto readRow = [&]() { return this->readRow(transaction, rows, failure); };
    if (!m_cursor) {
        // At most one row: the outputs of EXECUTE PROCEDURE or of a RETURNING clause.
        const bool outputs = out->sqld > 0;
        // A statement without outputs must pass null here instead of an empty area.
        if (isc_dsql_execute2(status, &tr, &h, SQL_DIALECT_V6, m_in->da(), outputs ? out : nullptr),
            failed(status, failure))
            return false;
        if (outputs && !readRow())
            return false;
        // Asked without a Failure: the statement has already done its work, so a count that cannot
        // be read leaves -1 and does not turn the run into an error.
        if (rowsAffected && m_counted)
            *rowsAffected = rowsChanged(h, nullptr);
        return true;
    }
    if (isc_dsql_execute(status, &tr, &h, SQL_DIALECT_V6, m_in->da()), failed(status, failure))
        return false;
    bool ok = true;
    for (;;) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &h, SQL_DIALECT_V6, out);
        // 100 is the API's code for no more rows.
        if (rc == 100)
            break;
        if (rc != 0) {
            ok = !failed(status, failure);
            break;
        }
        if (!readRow()) {
            ok = false;
            break;
        }
    }
    if (ok && rowsAffected && m_counted)
        *rowsAffected = rowsChanged(h, nullptr);
    ISC_STATUS_ARRAY closing;
    // DSQL_close ends the cursor and keeps the statement prepared. It is needed after errors too,
    // since the next run could not execute a statement whose cursor is still open.
    isc_dsql_free_statement(closing, &h, DSQL_close);
    if (!ok)
        rows.clear();
    return ok;
}

namespace {

// Told apart from a read that was not started, so the user learns that the connection went away.
// start() and fetch() choose it whenever m_released is set.
Failure releasedFailure()
{
    return {QStringLiteral("La lectura de la lista se interrumpió: la conexión con la base de datos se cerró o se "
                           "perdió."),
            false,
            {},
            {}};
}

} // namespace

// Opens a cursor for reading in portions, in the set's own transaction. It may be called again
// with other values, which abandons the read in progress.
bool KeptStatement::start(const QVariantList& values, Failure* failure)
{
    // m_released is looked at before anything of the owner is used, because the caller may hold
    // this object longer than the set exists.
    if (m_released || !m_cursor) {
        if (failure)
            *failure = m_released ? releasedFailure()
                                  : Failure{QStringLiteral("La instrucción no devuelve filas."), false, {}, {}};
        return false;
    }
    // Before executing again the previous cursor has to be closed; when none is open this does
    // nothing.
    closeCursor();
    if (!bind(values, 0, failure))
        return false;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_owner.m_transaction;
    isc_stmt_handle h = m_handle;
    if (isc_dsql_execute(status, &tr, &h, SQL_DIALECT_V6, m_in->da()), failed(status, failure))
        return false;
    m_open = true;
    return true;
}

// Appends up to `count` rows to `rows`, which is not emptied here. atEnd is set only when the
// engine reports the end: if exactly 100 rows remain and 100 are asked for, this call leaves it
// false and the next one adds nothing and sets it. After the end or an error the cursor is closed,
// and another fetch() fails until start() is called. Rows read before an error stay in `rows`.
bool KeptStatement::fetch(int count, std::vector<QVector<QVariant>>& rows, bool& atEnd, Failure* failure)
{
    atEnd = false;
    if (m_released || !m_open) {
        if (failure)
            *failure = m_released ? releasedFailure()
                                  : Failure{QStringLiteral("La lista no tiene una lectura abierta."), false, {}, {}};
        return false;
    }
    ISC_STATUS_ARRAY status;
    isc_stmt_handle h = m_handle;
    XSQLDA* out = m_out->da();
    for (int n = 0; n < count; ++n) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &h, SQL_DIALECT_V6, out);
        if (rc == 100) {
            atEnd = true;
            closeCursor();
            return true;
        }
        if (rc != 0 || !readRow(0, rows, failure)) {
            // When readRow() failed it has already filled `failure`, and the status vector has
            // nothing to add.
            if (rc != 0)
                failed(status, failure);
            closeCursor();
            return false;
        }
    }
    return true;
}

// Ends the current read and leaves the statement prepared for another start(). The guard makes
// repeated calls harmless, also after release() has zeroed the handle.
void KeptStatement::closeCursor()
{
    if (!m_open || !m_handle)
        return;
    ISC_STATUS_ARRAY status;
    isc_stmt_handle h = m_handle;
    isc_dsql_free_statement(status, &h, DSQL_close);
    m_open = false;
}

} // namespace kadmo::fb
