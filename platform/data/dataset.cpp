/*
 * Runs a SQL statement, holds its rows in memory and lets callers move through them, search,
 * filter, edit and write them back to their table. Opening turns named parameters into
 * placeholders, then tries a kept prepared statement, the distributed transaction and a plain Qt
 * query in that order; the columns become Field objects before the rows are converted into m_rows.
 * m_view lists the indices of the rows that pass the filter and m_cursor is a position in m_view,
 * so a row index and a record number must not be mixed. Edits live in m_buffer until post() moves
 * them into a row and marks it, and applyUpdates() turns the marked rows into INSERT, UPDATE and
 * DELETE statements. Calculation and filter handlers read through m_context, which stands in for
 * the current row while they run.
 */
#include "platform/data/dataset.h"

#include "platform/data/distributedtransaction.h"
#include "platform/data/keptstatements.h"
#include "platform/data/limbo.h"

#include "platform/ui/waitcursor.h"

#include "platform/data/connection.h"
#include "platform/data/schema.h"
#include "platform/fixedtext.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <ibase.h>

#include <algorithm>
#include <limits>

namespace kadmo {

namespace {

// The width in characters of each text parameter of a statement the driver prepared, as the
// server describes it (a query parameter has no declared width of its own). Empty when the
// driver is not Firebird's.
QList<int> inputWidths(const QSqlQuery& query)
{
    QList<int> widths;
    const QSqlResult* result = query.result();
    if (!result || !query.driver() || query.driver()->dbmsType() != QSqlDriver::Interbase)
        return widths;
    const QVariant handle = result->handle();
    if (!handle.isValid() || !handle.constData())
        return widths;
    // Copied into a local because the describe call takes the address of a handle, while the
    // variant gives only constant access to its own.
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle*>(handle.constData());
    if (!stmt)
        return widths;
    ISC_STATUS_ARRAY status;
    // Room for 8 parameters on the first try. A statement with 12 makes the server report sqld =
    // 12, and the second try allocates a buffer for exactly 12.
    short n = 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray buffer(int(XSQLDA_LENGTH(n)), '\0');
        auto* da = reinterpret_cast<XSQLDA*>(buffer.data());
        da->version = SQLDA_VERSION1;
        da->sqln = n;
        // A failed describe gives no widths, and boundValues() then passes the texts uncut,
        // leaving the server to judge their length.
        if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, da))
            return {};
        if (da->sqld > da->sqln) {
            n = da->sqld;
            continue;
        }
        return fb::textWidths(da);
    }
    return widths;
}

// A digit or a "$" can continue a name but not start one, so in parseParameters() a colon followed
// by a digit is ordinary text.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Length of the literal, quoted name or comment starting at i, or 0.
qsizetype skipOpaque(const QString& sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote stays inside the literal: 'it''s' is skipped as 7 characters, both inner
        // quotes included. A literal without its closing quote runs to the end of the text.
        qsizetype j = i + 1;
        while (j < n) {
            if (sql.at(j) == c) {
                if (j + 1 < n && sql.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        return j - i;
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
        // The line break is not part of the comment, so parseParameters() copies it as ordinary
        // text and the statement's next line stays out of the comment.
        qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
        return (j < 0 ? n : j) - i;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
        qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
        return (j < 0 ? n : j + 2) - i;
    }
    // Zero tells the caller that an ordinary character stands here and that the caller itself must
    // step over it.
    return 0;
}

// The result of replacing named parameters. A name used twice is listed twice, so that names and
// question marks pair up by position.
struct ParsedSql {
    QString text;
    QStringList names; // one per placeholder, in order
};

// Copies literals, quoted names and comments whole, so a colon inside them stays as it is, and
// replaces the names outside them. "a = :x and b = :x" becomes "a = ? and b = ?" with the names x,
// x.
ParsedSql parseParameters(const QString& sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype skip = skipOpaque(sql, i)) {
            out.text += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql.at(i);
        // The character before the colon must not belong to a name, so "a:b" is copied unchanged.
        if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))
            && (i == 0 || !isIdentChar(sql.at(i - 1)))) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += QLatin1Char('?');
            i = j;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

// Words and punctuation outside parentheses, literals and comments; a "(" token
// stands for a whole parenthesised group.
QStringList topLevelTokens(const QString& sql)
{
    // "SELECT a, (SELECT 1 FROM x) FROM t" gives SELECT, a, the comma, one "(", FROM and t: the
    // inner FROM is hidden, which is what lets simpleFromTable() count the outer ones.
    QStringList tokens;
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A quoted name at the top level is a token with its quotes on, since it may be the table
        // or its alias. Inside parentheses the general skip below drops it.
        if (c == QLatin1Char('"') && depth == 0) {
            const qsizetype skip = skipOpaque(sql, i);
            tokens << sql.mid(i, skip);
            i += skip;
            continue;
        }
        if (const qsizetype skip = skipOpaque(sql, i)) {
            // A literal leaves a lone quote as its token, so it still takes a place between its
            // neighbours; a comment leaves nothing.
            if (depth == 0 && c == QLatin1Char('\''))
                tokens << QStringLiteral("'");
            i += skip;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (depth == 0)
                tokens << QStringLiteral("(");
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // A stray closing parenthesis cannot take the depth below zero, which would make later
            // top-level words disappear.
            depth = std::max(0, depth - 1);
            ++i;
            continue;
        }
        if (isIdentChar(c)) {
            qsizetype j = i;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            if (depth == 0)
                tokens << sql.mid(i, j - i);
            i = j;
            continue;
        }
        // Other characters become tokens of their own, so "s.t" yields three tokens and is not
        // read as one table name.
        if (depth == 0)
            tokens << QString(c);
        ++i;
    }
    return tokens;
}

bool isWord(const QString& token, const char* word)
{
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The table of "SELECT ... FROM table [[AS] alias] [WHERE ...]", else "".
QString simpleFromTable(const QString& sql)
{
    const QStringList tokens = topLevelTokens(sql);
    qsizetype from = -1;
    // A second top-level FROM or a UNION means that no single table can be named. "a IS DISTINCT
    // FROM b" in the WHERE clause also counts as a second FROM and gives the empty answer, while
    // the FROM of EXTRACT(YEAR FROM d) is hidden by its parentheses.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (isWord(tokens[i], "FROM")) {
            if (from >= 0)
                return {};
            from = i;
        }
        if (isWord(tokens[i], "UNION"))
            return {};
    }
    if (from < 0 || from + 1 >= tokens.size())
        return {};
    const QString table = tokens[from + 1];
    // A derived table shows up here as "(" and is refused, since its rows belong to no table that
    // could be updated.
    if (!(isIdentStart(table.at(0)) || table.startsWith(QLatin1Char('"'))))
        return {};
    // What stands between the table and the next clause decides the answer: nothing, "a" or "AS a"
    // are accepted, while ", u" or "JOIN u ON ..." leaves tokens that do not fit and gives the
    // empty answer.
    QStringList rest;
    for (qsizetype i = from + 2; i < tokens.size(); ++i) {
        const QString& t = tokens[i];
        if (isWord(t, "WHERE") || isWord(t, "GROUP") || isWord(t, "ORDER") || isWord(t, "HAVING") || isWord(t, "ROWS")
            || isWord(t, "PLAN") || isWord(t, "FOR") || isWord(t, "FETCH") || isWord(t, "OFFSET")
            || t == QLatin1String(";"))
            break;
        rest << t;
    }
    // An alias must look like a name and not be a join word; otherwise a join word standing alone
    // after the table would pass for its alias.
    auto isAlias = [](const QString& t) {
        static const char* const notAlias[]
            = {"JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS", "NATURAL", "AS"};
        if (!(isIdentStart(t.at(0)) || t.startsWith(QLatin1Char('"'))))
            return false;
        for (const char* w : notAlias)
            if (isWord(t, w))
                return false;
        return true;
    };
    if (rest.isEmpty() || (rest.size() == 1 && isAlias(rest[0]))
        || (rest.size() == 2 && isWord(rest[0], "AS") && isAlias(rest[1])))
        return table;
    return {};
}

QString driverMessage(const QSqlError& error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Error desconocido de la base de datos.");
    // The hint goes in front and the driver's own text stays behind it, so the detail of the
    // failure is kept.
    if (text.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive))
        text = QStringLiteral("Un texto excede el ancho que admite la base de datos. ") + text;
    return text;
}

bool isNullVariant(const QVariant& v) { return !v.isValid() || v.isNull(); }

// How a result column becomes a field: its type, its width in characters for text,
// its decimals, and whether the text comes blank-padded or out of a text blob.
struct ColumnShape {
    FieldType type = FieldType::String;
    // Zero means that no width is known or that none applies; columnValue() then leaves the text
    // uncut.
    int size = 0;
    int scale = 0;
    bool fixedChar = false;
    bool textBlob = false;
};

// The declared column behind a result column of a table or a procedure, for the width
// of its text and whether a blob holds text; null when the driver names no origin.
const SchemaColumn* schemaColumn(Connection& connection, const QString& origin, const QString& column)
{
    if (origin.isEmpty())
        return nullptr;
    // A quoted name keeps its letter case, so the origin is looked up exactly as the driver
    // reported it.
    const QString quoted = QLatin1Char('"') + origin + QLatin1Char('"');
    const RelationInfo& rel = relationInfo(connection, quoted);
    if (rel.exists)
        return rel.column(column);
    // An origin that is no table or view is taken for a procedure, whose output parameters are the
    // result columns.
    return procedureInfo(connection, quoted).output(column);
}

ColumnShape firebirdShape(const QSqlField& sf, const SchemaColumn* schema)
{
    ColumnShape shape;
    // Firebird marks a nullable column with the lowest bit of its type code. Clearing it turns 497
    // into 496, so one case serves both the nullable and the mandatory column.
    const int sqltype = sf.typeID() & ~1;
    // A whole-number type with decimals is how the engine delivers a scaled number, so the integer
    // cases below turn into Numeric when this is set.
    const bool scaled = sf.precision() > 0;
    switch (sqltype) {
    case 452:
        shape.type = FieldType::String;
        shape.fixedChar = true;
        break;
    case 448:
        shape.type = FieldType::String;
        break;
    case 500:
        shape.type = scaled ? FieldType::Numeric : FieldType::SmallInt;
        break;
    case 496:
        shape.type = scaled ? FieldType::Numeric : FieldType::Integer;
        break;
    case 580:
        shape.type = scaled ? FieldType::Numeric : FieldType::BigInt;
        break;
    case 480:
    case 482:
    case 530:
        shape.type = FieldType::Float;
        break;
    case 570:
        shape.type = FieldType::Date;
        break;
    case 560:
        shape.type = FieldType::Time;
        break;
    case 510:
        shape.type = FieldType::DateTime;
        break;
    case 520:
        shape.type = FieldType::Blob;
        break;
    case 32764:
        shape.type = FieldType::Boolean;
        break;
    default:
        shape.type = FieldType::String;
        break;
    }
    if (scaled)
        shape.scale = sf.precision();
    // The declared width wins when the schema knows it. Otherwise the byte length is divided
    // rounding up: 40 bytes give 10 characters and 41 give 11.
    if (shape.type == FieldType::String) {
        // The driver counts bytes of the UTF8 connection: 4 per character.
        shape.size = schema && schema->charLength > 0 ? schema->charLength : (sf.length() + 3) / 4;
    }
    // This comes after the width is worked out, so a text blob keeps size 0 and is not given a
    // width made from the length of the blob.
    if (shape.type == FieldType::Blob && schema && schema->isTextBlob()) {
        shape.type = FieldType::String;
        shape.textBlob = true;
    }
    return shape;
}

ColumnShape odbcShape(const QSqlField& sf)
{
    ColumnShape shape;
    switch (sf.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        shape.type = FieldType::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        shape.type = FieldType::BigInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        // Qt reports -1 when the number of decimals is unknown. Such a column stays Float, and the
        // scale is held at zero or above.
        shape.type = sf.precision() > 0 ? FieldType::Numeric : FieldType::Float;
        shape.scale = std::max(0, sf.precision());
        break;
    case QMetaType::QDate:
        shape.type = FieldType::Date;
        break;
    case QMetaType::QTime:
        shape.type = FieldType::Time;
        break;
    case QMetaType::QDateTime:
        shape.type = FieldType::DateTime;
        break;
    case QMetaType::QByteArray:
        shape.type = FieldType::Blob;
        break;
    case QMetaType::Bool:
        shape.type = FieldType::Boolean;
        break;
    default:
        shape.type = FieldType::String;
        shape.size = std::max(0, sf.length());
        // SQL_CHAR and SQL_WCHAR of ODBC: blank-padded.
        shape.fixedChar = sf.typeID() == 1 || sf.typeID() == -8;
        break;
    }
    return shape;
}

// A type a dataset declares for one of its fields wins over what the driver reports;
// a number declared as text comes blank-padded like a CHAR.
void overrideShape(ColumnShape& shape, FieldType type, int size)
{
    // This compares with the type the driver reported, so it must run before the type is
    // overwritten below.
    if (type == FieldType::String && shape.type != FieldType::String)
        shape.fixedChar = true;
    if (type != FieldType::String)
        shape.fixedChar = false;
    shape.type = type;
    // The one size argument has two meanings: for String it is the width in characters, for
    // Numeric the number of decimals. Numeric with 2 therefore gives size 0 and scale 2.
    shape.size = type == FieldType::String ? size : 0;
    if (type == FieldType::Numeric)
        shape.scale = size;
}

const QString kChangedByOther = QStringLiteral("El registro fue modificado o borrado por otro usuario.");

// Sets the context row for the calculation handler or a filter, and puts it back.
class ContextGuard {
public:
    // Both slot and flag are references to the dataset's own members, and their old values are
    // saved before the new ones go in. Guards can therefore nest, and the old context returns even
    // when the handler throws.
    ContextGuard(QVector<QVariant>*& slot, QVector<QVariant>* values, bool& flag, bool flagValue)
        : m_slot(slot), m_saved(slot), m_flag(flag), m_savedFlag(flag)
    {
        m_slot = values;
        m_flag = flagValue;
    }
    ~ContextGuard()
    {
        m_slot = m_saved;
        m_flag = m_savedFlag;
    }

private:
    QVector<QVariant>*& m_slot;
    QVector<QVariant>* m_saved;
    bool& m_flag;
    bool m_savedFlag;
};

} // namespace

QString datasetStateName(DatasetState state)
{
    switch (state) {
    case DatasetState::Inactive:
        return QStringLiteral("Inactive");
    case DatasetState::Browse:
        return QStringLiteral("Browse");
    case DatasetState::Edit:
        return QStringLiteral("Edit");
    case DatasetState::Insert:
        return QStringLiteral("Insert");
    }
    return {};
}

Dataset::Dataset(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }

Dataset::~Dataset()
{
    // The master keeps a list of its details, and one that is being destroyed must leave that
    // list.
    if (m_master)
        m_master->m_details.removeAll(this);
}

void Dataset::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    // Closing comes first because it throws when an edit is unsaved; the dataset then still has
    // its old connection and its rows.
    close();
    m_connection = connection;
}

void Dataset::setSql(const QString& sql)
{
    // The same text again changes nothing, so an open dataset stays open with its rows.
    if (sql == m_sql)
        return;
    close();
    m_sql = sql;
    // Parameters of the same name keep their value and declared type.
    const QStringList names = parseParameters(sql).names;
    std::vector<std::unique_ptr<Param>> kept;
    for (const QString& n : names) {
        // A name used several times gets one Param; parseSql() then binds that same object at each
        // of its places.
        const bool already = std::any_of(kept.begin(), kept.end(),
                                         [&](const auto& p) { return p->name().compare(n, Qt::CaseInsensitive) == 0; });
        if (already)
            continue;
        // Params already moved to the new list leave null pointers behind, hence the test before
        // the name is read.
        auto it = std::find_if(m_params.begin(), m_params.end(),
                               [&](const auto& p) { return p && p->name().compare(n, Qt::CaseInsensitive) == 0; });
        if (it != m_params.end())
            kept.push_back(std::move(*it));
        else
            kept.push_back(std::make_unique<Param>(n));
    }
    // Params whose names are gone from the SQL are destroyed here. A pointer taken from params()
    // or paramByName() outlives a change of the SQL only when its name is still in the new text.
    m_params = std::move(kept);
}

QList<Param*> Dataset::params()
{
    ensureParams();
    QList<Param*> list;
    for (auto& p : m_params)
        list << p.get();
    return list;
}

Param* Dataset::findParam(const QString& name)
{
    ensureParams();
    for (auto& p : m_params)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param& Dataset::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw DbError(QStringLiteral("Parámetro no encontrado: %1").arg(name));
}

Param& Dataset::addParamObject(const QString& name)
{
    // The list owns each Param through a pointer, so the returned reference stays valid when the
    // list grows.
    m_params.push_back(std::make_unique<Param>(name));
    return *m_params.back();
}

void Dataset::clearParams() { m_params.clear(); }

void Dataset::setFieldType(const QString& name, FieldType type, int size)
{
    // The key is in upper case because columnValue() and readFields() look it up that way. The
    // declaration takes effect at the next open, and a name that matches no field makes that open
    // fail.
    m_overrides.insert(name.toUpper(), Override{type, size});
}

// ---------------------------------------------------------------- statements

Dataset::Statement Dataset::parseSql()
{
    // The split text is kept from one open to the next and made again only when the SQL differs.
    // The Param objects are looked up on each call, because setSql() and clearParams() may have
    // replaced them.
    if (m_parsedFrom != m_sql || m_parsedText.isEmpty()) {
        ParsedSql parsed = parseParameters(m_sql);
        m_parsedText = std::move(parsed.text);
        m_parsedNames = std::move(parsed.names);
        m_parsedFrom = m_sql;
    }
    Statement st;
    st.text = m_parsedText;
    for (const QString& n : std::as_const(m_parsedNames)) {
        Param* p = findParam(n);
        if (!p)
            p = &addParamObject(n);
        st.binds << p;
    }
    return st;
}

Dataset::Statement Dataset::buildStatement()
{
    Statement st = parseSql();
    // The parameters must exist before the master's values go in, so parsing comes first. The
    // statement holds pointers to the Params, so boundValues() still sees what is set here.
    applyMasterParams();
    return st;
}

void Dataset::applyMasterParams()
{
    if (m_master) {
        for (const QString& name : m_masterFields) {
            Param* p = findParam(name);
            if (!p)
                continue;
            // The value stays null when the master is closed, empty or lacks the field. A
            // condition such as "= :id" is then true for no row, and the detail opens empty.
            QVariant v;
            if (m_master->active() && !m_master->isEmpty())
                if (Field* f = m_master->findField(name))
                    v = f->value();
            p->setValue(v);
        }
    }
}

QString Dataset::quoteIdentifier(const QString& name) const
{
    // In Firebird a quoted name is case-sensitive, so callers pass it in its exact form. A quote
    // inside the name is doubled: a"b becomes "a""b". Other engines get the name bare.
    if (!m_connection || m_connection->kind() != DriverKind::Firebird)
        return name;
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The statement's values in order, a text cut to the width of its parameter as a field's
// value would be.
QVariantList Dataset::boundValues(const Statement& statement, const QList<int>& widths)
{
    QVariantList values;
    values.reserve(statement.binds.size());
    for (int i = 0; i < statement.binds.size(); ++i) {
        QVariant v = statement.binds.at(i)->boundValue();
        // Widths pair with binds by position, so one parameter used in two places can be cut
        // differently in each. A missing or zero width leaves the text whole, and values that are
        // not text pass unchanged.
        if (i < widths.size() && widths.at(i) > 0 && v.typeId() == QMetaType::QString)
            v = cutToCharacters(v.toString(), widths.at(i));
        values << v;
    }
    return values;
}

void Dataset::execute(QSqlQuery& query, const Statement& statement)
{
    // Recorded before anything runs, because oneRowStatement() reads it when the rows are fetched.
    m_preparedSql = statement.text;
    // A statement of its own (no transaction of the caller's) on an attachment the server
    // dropped runs again once on a new one: a restart of the server does not stop the
    // workstations. Inside a transaction its work is gone, and the failure stands.
    auto lost = [&](const QSqlError& error) {
        return m_connection && !m_connection->inTransaction() && Connection::lostAttachment(error);
    };
    // A row held by a transaction a dead process left in limbo: once resolved, it reads.
    auto limbo = [&](const QSqlError& error) {
        return m_connection && !m_connection->inTransaction() && meetsLimbo(error.text()) && resolveLimboForRetry();
    };
    // There are at most two rounds. On the second, retry is false, so a failure of any kind
    // reaches one of the throws and the loop cannot go on.
    for (int attempt = 0;; ++attempt) {
        const bool retry = attempt == 0;
        if (!query.prepare(statement.text)) {
            if (retry && lost(query.lastError())) {
                reattach(query);
                continue;
            }
            throw DbError::fromDriver(driverMessage(query.lastError()));
        }
        // The widths can only be asked of a prepared statement, so binding follows prepare(). Both
        // are done again on a retry, since preparing discards the values bound before.
        for (const QVariant& v : boundValues(statement, inputWidths(query)))
            query.addBindValue(v);
        if (query.exec())
            return;
        if (retry && lost(query.lastError())) {
            reattach(query);
            continue;
        }
        if (retry && limbo(query.lastError()))
            continue;
        throw DbError::fromDriver(driverMessage(query.lastError()));
    }
}

void Dataset::reattach(QSqlQuery& query)
{
    // Read before the query is replaced, because the empty query below no longer has the caller's
    // setting.
    const bool forwardOnly = query.isForwardOnly();
    // The old query must let go of the database handle before reconnect() closes and removes that
    // connection. Only then is a query made on the new one.
    query = QSqlQuery();
    m_connection->reconnect();
    query = QSqlQuery(m_connection->database());
    query.setForwardOnly(forwardOnly);
}

void Dataset::open()
{
    if (active())
        return;
    if (!m_connection)
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene conexión.").arg(name()));
    const WaitCursor wait;
    const Statement st = buildStatement();
    // A false answer is no failure here: it means that this way does not apply or did not work,
    // and the next one is tried.
    if (openKept(st)) {
        setOpened();
        return;
    }
    // A negative count means that no distributed transaction is running and nothing was executed.
    // Zero means that the statement ran there without result columns, which cannot be opened as a
    // dataset.
    if (const int columns = runDistributed(st, true); columns >= 0) {
        if (columns == 0)
            throw DbError(QStringLiteral("La instrucción de %1 no devuelve filas.").arg(name()));
        setOpened();
        return;
    }
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(m_connection->database());
        // The rows are copied into m_rows as they come, so the driver need not keep its own copy
        // for moving back.
        q.setForwardOnly(true);
        execute(q, st);
        if (!q.isSelect())
            throw DbError(QStringLiteral("La instrucción de %1 no devuelve filas.").arg(name()));
        try {
            readResult(q);
        } catch (const DbError& e) {
            // A row met while fetching, held by a transaction a dead process left in limbo:
            // once resolved, the rows are read again.
            if (attempt == 0 && !m_connection->inTransaction() && meetsLimbo(e.message()) && resolveLimboForRetry())
                continue;
            throw;
        }
        // The statement is released before setOpened(), whose signals may run handlers that use
        // the same connection.
        q.finish();
        setOpened();
        return;
    }
}

Field& Dataset::createField(const QString& name, FieldKind kind)
{
    if (findField(name))
        throw DbError(QStringLiteral("El campo %1 ya existe en %2.").arg(name, this->name()));
    m_fields.push_back(std::make_unique<Field>(this, name, kind));
    reindexFields();
    return *m_fields.back();
}

void Dataset::reindexFields()
{
    // A field's index is both its place in m_fields and its slot in each row's values, so any
    // change in the list's order must end with this renumbering.
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

void Dataset::readResult(QSqlQuery& query)
{
    // The fields come first because columnValue() converts each value by the type and width of its
    // field.
    const int columns = readFields(query.record());
    readRows(query, columns);
}

int Dataset::readFields(const QSqlRecord& record)
{
    const bool firebird = m_connection->kind() == DriverKind::Firebird;

    // Data fields in column order, reusing the Field objects of an earlier open.
    std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
    m_fields.clear();
    // A Field is reused only for a field of the same kind and name, which keeps the pointers that
    // callers hold good across a reopen. Taking one leaves a null in the old list, hence the test
    // on f; data fields whose column is gone are destroyed on return.
    auto takeOld = [&](const QString& n, FieldKind kind) -> std::unique_ptr<Field> {
        for (auto& f : old)
            if (f && f->m_kind == kind && f->m_name.compare(n, Qt::CaseInsensitive) == 0)
                return std::move(f);
        return {};
    };
    QStringList taken;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField sf = record.field(i);
        const QString column = sf.name().isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : sf.name();
        QString name = column;
        // Repeated column names get a number: three columns called ID become ID, ID_1 and ID_2.
        // The comparison ignores case because findField() does too.
        for (int k = 1; taken.contains(name, Qt::CaseInsensitive); ++k)
            name = QStringLiteral("%1_%2").arg(column).arg(k);
        taken << name;
        std::unique_ptr<Field> f = takeOld(name, FieldKind::Data);
        if (!f)
            f = std::make_unique<Field>(this, name, FieldKind::Data);
        // The column name is kept apart from the field name, which may carry a suffix; the SQL
        // built for updates needs the former.
        f->m_column = column;
        f->m_origin = sf.tableName();
        ColumnShape shape
            = firebird ? firebirdShape(sf, schemaColumn(*m_connection, f->m_origin, column)) : odbcShape(sf);
        // The lookup goes by field name, suffix included, so two columns of the same name can be
        // declared with different types.
        auto ov = m_overrides.constFind(name.toUpper());
        if (ov != m_overrides.constEnd())
            overrideShape(shape, ov->type, ov->size);
        f->m_type = shape.type;
        f->m_size = shape.size;
        f->m_scale = shape.scale;
        f->m_fixedChar = shape.fixedChar;
        f->m_textBlob = shape.textBlob;
        m_fields.push_back(std::move(f));
    }
    // Calculated and look-up fields follow the columns, in the order they were added.
    for (auto& f : old)
        if (f && f->m_kind != FieldKind::Data)
            m_fields.push_back(std::move(f));
    reindexFields();
    // Checked once calculated and look-up fields are back in the list, so they count as found. A
    // declaration for an unknown name stops the open.
    for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it)
        if (!findField(it.key()))
            throw DbError(QStringLiteral("Campo no encontrado: %1").arg(it.key()));
    // Only the result columns are counted. They occupy the first slots of each row, ahead of the
    // calculated and look-up fields.
    return record.count();
}

bool Dataset::oneRowStatement()
{
    // The driver hands the output row of EXECUTE PROCEDURE again on every next():
    // there is exactly one.
    if (m_oneRowFrom != m_preparedSql || m_oneRowFrom.isEmpty()) {
        const QStringList head = topLevelTokens(m_preparedSql).mid(0, 2);
        m_oneRow = head.size() == 2 && isWord(head[0], "EXECUTE") && isWord(head[1], "PROCEDURE");
        m_oneRowFrom = m_preparedSql;
    }
    return m_oneRow;
}

bool Dataset::openKept(const Statement& statement)
{
    // Kept statements read in a transaction of their own, so inside the caller's transaction they
    // would not see its uncommitted changes. The other conditions limit them to read-only datasets
    // on Firebird that allow it.
    if (!m_readOnly || !mayKeepStatement() || !m_connection || m_connection->kind() != DriverKind::Firebird
        || m_connection->inTransaction())
        return false;
    fb::KeptStatements* kept = m_connection->keptStatements();
    if (!kept)
        return false;
    if (m_pageSize > 0)
        return openPaged(*kept, statement);
    // A kept statement that fails is prepared again once (the schema may have changed under
    // it); what fails again, or finds the attachment gone, goes the driver's way, which opens
    // the connection again or reports the failure as it always has.
    for (int attempt = 0; attempt < 2; ++attempt) {
        fb::Failure failure;
        fb::KeptStatement* st = kept->statement(statement.text, &failure);
        if (!st) {
            if (failure.lostAttachment)
                m_connection->dropKeptStatements();
            return false;
        }
        // The rows are collected apart, so a failed try leaves the dataset's fields and rows as
        // they were for the next try or for the driver's way.
        std::vector<QVector<QVariant>> rows;
        if (st->run(boundValues(statement, st->inputWidths()), rows, &failure)) {
            m_preparedSql = statement.text;
            takeRows(st->record(), rows);
            return true;
        }
        if (failure.lostAttachment) {
            m_connection->dropKeptStatements();
            return false;
        }
        // Without this the next round would be handed the same prepared statement and fail the
        // same way.
        kept->forget(statement.text);
    }
    return false;
}

bool Dataset::openPaged(fb::KeptStatements& kept, const Statement& statement)
{
    // As openKept(): a statement that fails is prepared again once, and what fails again goes
    // the driver's way, which then reads every row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        fb::Failure failure;
        // The statement of the last paged open serves the next one of the same text.
        if (!m_pages || m_pages->released() || m_pages->sql() != statement.text)
            m_pages = kept.cursor(statement.text, &failure);
        if (!m_pages) {
            if (failure.lostAttachment)
                m_connection->dropKeptStatements();
            return false;
        }
        std::vector<QVector<QVariant>> rows;
        bool atEnd = false;
        if (m_pages->start(boundValues(statement, m_pages->inputWidths()), &failure)
            && m_pages->fetch(m_pageSize, rows, atEnd, &failure)) {
            // Reached only when the cursor has started and delivered its first page; until then
            // m_rows and the fields are untouched.
            m_preparedSql = statement.text;
            takeRows(m_pages->record(), rows);
            m_morePages = !atEnd;
            return true;
        }
        // An empty m_pages makes the next round ask for a new cursor instead of starting the
        // failed one again.
        m_pages.reset();
        if (failure.lostAttachment) {
            m_connection->dropKeptStatements();
            return false;
        }
    }
    return false;
}

bool Dataset::fetchMore() { return fetchRows(m_pageSize); }

bool Dataset::fetchRows(int count)
{
    // False means that there is nothing more to read. True means that a reading took place, even
    // when the filter hid each row it brought, so callers check the size of m_view themselves.
    if (!m_morePages)
        return false;
    if (!active() || !m_pages) {
        endPages();
        return false;
    }
    const WaitCursor wait;
    std::vector<QVector<QVariant>> rows;
    bool atEnd = false;
    fb::Failure failure;
    // A request is never smaller than a page: with a page of 50, asking for 3 rows reads up to 50.
    if (!m_pages->fetch(std::max(count, m_pageSize), rows, atEnd, &failure)) {
        // The rows read stay and no more are read: the rest read through a new cursor could
        // skip or repeat rows that others committed in between.
        endPages();
        // Taken before the kept statements are dropped, so the choice of error below reflects the
        // cursor as the failed reading left it.
        const bool released = m_pages->released();
        if (failure.lostAttachment && m_connection)
            m_connection->dropKeptStatements();
        qWarning().noquote() << name() << "no pudo leer más filas:" << failure.text;
        throw released ? DbError(failure.text) : failure.error();
    }
    m_morePages = !atEnd;
    // The signal speaks of positions in m_view, not of rows read. If 50 rows arrive and 3 pass the
    // filter on top of 20, it reports position 20 and a count of 3; if none pass, it is not sent.
    const int before = int(m_view.size());
    appendRows(rows);
    if (m_view.size() > before)
        emit rowsFetched(before, int(m_view.size()) - before);
    return true;
}

void Dataset::fetchAll()
{
    // In one reading: the views learn of the rows once.
    while (fetchRows(std::numeric_limits<int>::max())) {
    }
}

bool Dataset::readTo(int count)
{
    // The filter can hide rows just read, so one reading may not be enough. With 4 rows shown and
    // 10 wanted, 6 are asked for; if 2 of those pass, the next round asks for 4. Without paging
    // this merely compares the sizes.
    while (m_view.size() < count && fetchRows(count - int(m_view.size()))) {
    }
    return m_view.size() >= count;
}

void Dataset::endPages()
{
    // The cursor is closed but m_pages is kept, so that the next paged open of the same SQL can
    // reuse its prepared statement.
    m_morePages = false;
    if (m_pages)
        m_pages->closeCursor();
}

void Dataset::appendRows(const std::vector<QVector<QVariant>>& rows)
{
    const int first = int(m_rows.size());
    // Result columns fill the first slots of a row, so the smaller of the two counts keeps the
    // copy within both the fields and the delivered values.
    pushRows(rows, std::min(int(m_fields.size()), int(m_pages->record().count())));
    for (int i = first; i < int(m_rows.size()); ++i)
        if (passesFilter(i))
            m_view << i;
}

void Dataset::takeRows(const QSqlRecord& record, const std::vector<QVector<QVariant>>& rows)
{
    const int columns = readFields(record);
    m_rows.clear();
    pushRows(rows, columns);
}

void Dataset::pushRows(const std::vector<QVector<QVariant>>& rows, int columns)
{
    const int total = int(m_fields.size());
    m_rows.reserve(m_rows.size() + rows.size());
    for (const QVector<QVariant>& values : rows) {
        Row row;
        // Each row gets a slot per field, not per column. Those of calculated fields stay null
        // until calculate() fills them, and look-up values are worked out whenever they are read.
        row.values.resize(total);
        for (int j = 0; j < columns; ++j)
            row.values[j] = columnValue(*m_fields[size_t(j)], values.at(j));
        m_rows.push_back(std::move(row));
    }
}

int Dataset::runDistributed(const Statement& statement, bool rows)
{
    // Answers -1 when no distributed transaction is running and nothing was executed; otherwise
    // the statement has run and the answer is its number of result columns, zero for one that
    // returns none.
    DistributedTransaction* t = m_connection ? m_connection->distributed() : nullptr;
    if (!t)
        return -1;
    m_preparedSql = statement.text;
    DistributedTransaction::Result r
        = t->run(*m_connection, statement.text, boundValues(statement, t->inputWidths(*m_connection, statement.text)));
    m_rowsAffected = r.rowsAffected;
    if (rows && r.record.count() > 0)
        takeRows(r.record, r.rows);
    return r.record.count();
}

void Dataset::readRows(QSqlQuery& query, int columns)
{
    const int total = int(m_fields.size());
    m_rows.clear();
    const bool oneRow = oneRowStatement();
    // For a one-row statement the test on m_rows comes before next(), so the driver is not asked
    // for the same output row a second time.
    while ((!oneRow || m_rows.empty()) && query.next()) {
        Row row;
        row.values.resize(total);
        for (int j = 0; j < columns; ++j)
            row.values[j] = columnValue(*m_fields[size_t(j)], query.value(j));
        m_rows.push_back(std::move(row));
    }
    // A row the engine cannot deliver ends next() like the end of the rows does.
    if (query.lastError().isValid()) {
        const QSqlError error = query.lastError();
        // The rows read so far are dropped, so that a partial result is not taken for a whole one.
        m_rows.clear();
        throw DbError::fromDriver(driverMessage(error));
    }
}

QVariant Dataset::columnValue(const Field& f, QVariant v) const
{
    // A null of any type becomes an invalid QVariant, so the rows have a single form of null.
    if (isNullVariant(v))
        return QVariant();
    // Text that arrives as bytes is decoded as UTF-8 when the field is text; the bytes of other
    // blobs are left alone.
    if (v.typeId() == QMetaType::QByteArray && (f.m_textBlob || f.m_type == FieldType::String))
        v = QString::fromUtf8(v.toByteArray());
    const bool overridden = m_overrides.contains(f.m_name.toUpper());
    if (f.m_type == FieldType::String) {
        QString s = v.typeId() == QMetaType::QString ? v.toString() : detail::valueToString(v, f.m_type);
        if (f.m_fixedChar)
            s = detail::removeTrailingBlanks(s);
        // The cut applies only to a width declared through setFieldType(), and comes after the
        // blanks are removed. With a width of 3, "ABCDE" becomes "ABC", while the padded "AB   "
        // is already "AB".
        if (f.m_size > 0 && overridden && s.size() > f.m_size)
            s.truncate(f.m_size);
        return s;
    }
    // Values are converted only for declared types; otherwise the value stays in the type the
    // driver gave.
    if (overridden)
        return detail::convertValue(v, f.m_type, 0);
    return v;
}

void Dataset::setOpened()
{
    m_deleted.clear();
    m_buffer.clear();
    m_editModified = false;
    // The view is built while the dataset still counts as closed. A filter can read fields all the
    // same, because readFieldValue() skips the check for an open dataset when a context row is
    // set.
    rebuildView(-1);
    m_cursor = m_view.isEmpty() ? -1 : 0;
    // Both flags are true only for an empty result, so a loop that runs until the end does not
    // start on one.
    m_bof = true;
    m_eof = m_view.isEmpty();
    // The state changes before the signal and scrolled(), so handlers and details find the dataset
    // open and on its first row.
    setState(DatasetState::Browse);
    emit afterOpen();
    scrolled();
}

void Dataset::close()
{
    if (!active())
        return;
    // Only an edit that changed something blocks the closing; one that was started and left
    // untouched is dropped quietly.
    if ((m_state == DatasetState::Edit || m_state == DatasetState::Insert) && m_editModified) {
        // What someone typed would go with no trace: the caller decides, by cancel() or post().
        const QString texto = QStringLiteral("%1 tiene una %2 sin guardar: no se cierra ni se descarta.")
                                  .arg(name(), m_state == DatasetState::Insert ? QStringLiteral("fila nueva")
                                                                               : QStringLiteral("edición"));
        qWarning().noquote() << texto;
        throw DbError(texto);
    }
    endPages();
    // The Field objects stay in m_fields: they can still be found by name while the dataset is
    // closed, and the next open takes them up again.
    m_rows.clear();
    m_view.clear();
    m_deleted.clear();
    m_buffer.clear();
    m_editModified = false;
    m_cursor = -1;
    m_bof = m_eof = true;
    setState(DatasetState::Inactive);
    emit afterClose();
}

void Dataset::refresh()
{
    checkActive();
    // An edit under way is posted first, so it is among the pending changes that the next test
    // refuses to lose.
    checkBrowseMode();
    if (updatesPending())
        throw DbError(QStringLiteral("Hay cambios sin aplicar en %1.").arg(name()));
    const int rec = recNo();
    QStringList keys;
    QVariantList keyValues;
    try {
        // The key values must be read while the row is still loaded. If the key cannot be worked
        // out, the list is emptied and the record number alone brings the cursor back.
        keys = keyFields();
        for (const QString& k : keys)
            keyValues << fieldByName(k).value();
    } catch (const DbError&) {
        keys.clear();
    }
    close();
    open();
    if (rec <= 0 || isEmpty())
        return;
    // The key is tried first because rows added or deleted meanwhile shift the record numbers; the
    // number serves when there is no key or its row is gone.
    if (!keys.isEmpty() && !keyValues.isEmpty() && locate(keys, keyValues))
        return;
    setRecNo(rec); // clamped to the last row, after reading on when paged
}

void Dataset::execSql()
{
    if (!m_connection)
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene conexión.").arg(name()));
    const WaitCursor wait;
    const Statement st = buildStatement();
    // A change of the schema on this attachment must not find its own kept statements on the
    // objects it changes.
    const QStringList head = topLevelTokens(st.text).mid(0, 1);
    if (!head.isEmpty())
        for (const char* ddl : {"CREATE", "ALTER", "DROP", "RECREATE"})
            if (isWord(head[0], ddl))
                m_connection->dropKeptStatements();
    if (runDistributed(st, false) >= 0)
        return;
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    execute(q, st);
    // Qt answers -1 here when the driver cannot tell how many rows were touched.
    m_rowsAffected = q.numRowsAffected();
    q.finish();
}

// ---------------------------------------------------------------- fields

Field* Dataset::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Campo no encontrado: %1").arg(name));
}

QList<Field*> Dataset::fields() const
{
    QList<Field*> list;
    for (const auto& f : m_fields)
        list << f.get();
    return list;
}

Dataset::Row* Dataset::currentRow()
{
    if (m_cursor < 0 || m_cursor >= m_view.size())
        return nullptr;
    // Two steps lead to the row: the cursor picks a place in the view, and the view gives the
    // index in m_rows. The pointer is good only until rows are added to or removed from m_rows.
    return &m_rows[size_t(m_view[m_cursor])];
}

QVector<QVariant>* Dataset::contextValues()
{
    // The handler's row comes first, then the edit buffer, then the stored row. This order lets a
    // filter or a calculation look at any row while another one is being edited.
    if (m_context)
        return m_context;
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return &m_buffer;
    if (Row* r = currentRow())
        return &r->values;
    return nullptr;
}

void Dataset::checkActive() const
{
    if (!active())
        throw DbError(QStringLiteral("El conjunto de datos %1 no está abierto.").arg(name()));
}

QVariant Dataset::readFieldValue(const Field& field)
{
    // With a context row set the check is skipped, because filters and calculations also run while
    // the dataset is being opened.
    if (!m_context)
        checkActive();
    QVector<QVariant>* values = contextValues();
    // A field whose index lies past the end of the row's values reads as null.
    if (!values || field.m_index >= values->size())
        return QVariant();
    // Look-up values are worked out at each reading and not stored, so they follow changes in the
    // look-up dataset.
    if (field.m_kind == FieldKind::Lookup)
        return lookupValue(field, *values);
    return values->at(field.m_index);
}

void Dataset::writeFieldValue(const Field& field, const QVariant& value)
{
    // Inside the calculation handler a write goes to the row being calculated, whatever the state
    // of the dataset. Data fields are refused there, since changing them would alter a row without
    // marking it for saving.
    if (m_inCalc) {
        if (field.m_kind == FieldKind::Data)
            throw DbError(QStringLiteral("El campo %1 no se puede modificar al calcular.").arg(field.m_name));
        // A calculated value obeys its field's type and width like any other.
        (*m_context)[field.m_index] = detail::convertValue(value, field.m_type, field.m_size);
        return;
    }
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        throw DbError(
            QStringLiteral("El conjunto de datos %1 no está en modo de edición ni de inserción.").arg(name()));
    if (field.m_readOnly || field.m_kind == FieldKind::Calculated)
        throw DbError(QStringLiteral("El campo %1 no se puede modificar.").arg(field.displayLabel()));
    if (field.m_kind == FieldKind::Lookup) {
        // Choosing a look-up value sets the key fields it stands for.
        Dataset* ds = field.m_lookupDataset;
        if (!ds)
            return;
        if (!ds->active())
            ds->open();
        QVariantList keyValues;
        if (!isNullVariant(value)) {
            // The search runs backwards, from the displayed value to its row, and that row
            // supplies the keys. With repeated displayed values the first match decides.
            const int rec = ds->findRecord({field.m_lookupResultField}, {value});
            if (rec == 0)
                throw DbError(QStringLiteral("El valor '%1' no está en la lista de %2.")
                                  .arg(detail::valueToString(value, field.m_type), field.displayLabel()));
            for (const QString& k : field.m_lookupKeyFields)
                keyValues << ds->valueAt(rec, k);
        }
        // Key fields and look-up keys pair by position. A null choice leaves keyValues empty, so
        // each key field is set to null.
        for (int i = 0; i < field.m_keyFields.size(); ++i)
            fieldByName(field.m_keyFields[i]).setValue(i < keyValues.size() ? keyValues[i] : QVariant());
        return;
    }
    m_buffer[field.m_index] = value;
    m_editModified = true;
    // Calculated fields are worked out after each change, so whoever reads them during the edit
    // sees values that fit the buffer.
    calculate(m_buffer);
}

// ---------------------------------------------------------------- navigation

void Dataset::setState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Dataset::checkBrowseMode()
{
    // Moving, searching or filtering during an edit saves it first. If post() throws, the caller's
    // move does not happen and the edit stays open.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        post();
}

void Dataset::scrolled()
{
    if (Row* r = currentRow()) {
        calculate(r->values);
        r->calculated = true;
    }
    // The details reopen before afterScroll is sent, so its handlers find them already on the new
    // master row. Destroyed details show up as null pointers.
    for (const QPointer<Dataset>& d : std::as_const(m_details))
        if (d)
            d->masterMoved();
    emit afterScroll();
}

void Dataset::moveTo(int viewIndex, bool emitScroll)
{
    m_cursor = viewIndex;
    if (emitScroll)
        scrolled();
}

void Dataset::first()
{
    checkActive();
    checkBrowseMode();
    m_bof = true;
    m_eof = m_view.isEmpty();
    moveTo(m_view.isEmpty() ? -1 : 0, true);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    // The last row is known only when the rest has been read, so a paged dataset reads to its end
    // here before the cursor moves.
    fetchAll();
    m_eof = true;
    m_bof = m_view.isEmpty();
    moveTo(int(m_view.size()) - 1, true);
}

void Dataset::next()
{
    checkActive();
    checkBrowseMode();
    // The cursor counts from 0, so standing at position 4 the next row is position 5, which needs
    // 6 rows in the view. When they cannot be had, the cursor stays on the last row and only m_eof
    // changes.
    if (readTo(m_cursor + 2)) {
        m_bof = m_eof = false;
        moveTo(m_cursor + 1, true);
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_cursor > 0) {
        m_bof = m_eof = false;
        moveTo(m_cursor - 1, true);
    } else {
        m_bof = true;
    }
}

void Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (distance > 0)
        readTo(m_cursor + distance + 1);
    if (m_view.isEmpty())
        return;
    // With 10 rows and the cursor at 8, moving by 5 aims at 13: m_eof is set and the cursor stops
    // at 9. No scroll is announced when the cursor is already where the move ends.
    const int target = m_cursor + distance;
    m_bof = target < 0;
    m_eof = target >= m_view.size();
    const int clamped = std::clamp(target, 0, int(m_view.size()) - 1);
    if (clamped != m_cursor)
        moveTo(clamped, true);
}

void Dataset::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    readTo(recNo);
    if (m_view.isEmpty())
        return;
    // Record numbers count from 1 and are held within the rows there are: 0 leads to the first
    // row, and 500 of 120 to the last.
    const int target = std::clamp(recNo - 1, 0, int(m_view.size()) - 1);
    m_bof = m_eof = false;
    moveTo(target, true);
}

bool Dataset::sameValue(const Field& field, const QVariant& a, const QVariant& b) const
{
    (void)field;
    // Two nulls are equal and a null differs from any value, so setting or clearing a field counts
    // as a change.
    const bool na = isNullVariant(a), nb = isNullVariant(b);
    if (na || nb)
        return na == nb;
    return a == b;
}

namespace {

bool matches(const Field& field, const QVariant& value, const QVariant& wanted, LocateOptions options)
{
    if (isNullVariant(wanted))
        return isNullVariant(value);
    if (isNullVariant(value))
        return false;
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (field.dataType() == FieldType::String || field.dataType() == FieldType::Blob) {
        QString have = detail::valueToString(value, field.dataType());
        QString want = detail::valueToString(wanted, FieldType::String);
        // A padded field ignores trailing blanks on both sides, so "AB" and "AB   " find the same
        // row.
        if (field.isFixedChar()) {
            have = detail::removeTrailingBlanks(have);
            want = detail::removeTrailingBlanks(want);
        }
        return options.partialKey ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
    }
    QVariant w;
    // A wanted value that cannot be turned into the field's type, such as "abc" for a number,
    // matches no row instead of stopping the search.
    try {
        w = detail::convertValue(wanted, field.dataType(), 0);
    } catch (const DbError&) {
        return false;
    }
    // Numbers are compared as numbers, so it does not matter that the row and the caller hold them
    // in different variant types.
    switch (field.dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return value.toLongLong() == w.toLongLong();
    case FieldType::Float:
    case FieldType::Numeric:
        return value.toDouble() == w.toDouble();
    default:
        return value == w;
    }
}

} // namespace

int Dataset::findRow(const QStringList& fieldNames, const QVariantList& values, LocateOptions options)
{
    checkActive();
    QList<Field*> fs;
    for (const QString& n : fieldNames)
        fs << &fieldByName(n);
    if (fs.isEmpty() || values.size() != fs.size())
        throw DbError(QStringLiteral("La búsqueda en %1 no tiene un valor por campo.").arg(name()));
    // A paged dataset reads on until a row matches or the rows end, each reading twice the
    // one before: a row far down is reached in a few readings, a near one without many more
    // rows than a page.
    int reading = m_pageSize;
    // With a page of 50 the readings ask for 50, 100, 200 and so on. The limit of 1048576 rows
    // keeps the doubling from overflowing.
    const auto reached = [&](int i) {
        while (i >= m_view.size()) {
            if (!fetchRows(reading))
                return false;
            reading = std::min(reading * 2, 1 << 20);
        }
        return true;
    };
    for (int i = 0; reached(i); ++i) {
        // The reference is taken anew for each row because reading further pages can move the
        // contents of m_rows.
        Row& row = m_rows[size_t(m_view[i])];
        bool all = true;
        for (int k = 0; k < fs.size() && all; ++k) {
            const Field& f = *fs[k];
            QVariant v;
            if (f.m_kind == FieldKind::Lookup) {
                v = lookupValue(f, row.values);
            } else {
                // Only the rows that were shown or filtered have their calculated fields ready;
                // the others get them here once, and the flag prevents repeating it.
                if (f.m_kind == FieldKind::Calculated && !row.calculated) {
                    calculate(row.values);
                    row.calculated = true;
                }
                v = row.values.at(f.m_index);
            }
            all = matches(f, v, values[k], options);
        }
        if (all)
            return i;
    }
    return -1;
}

bool Dataset::locate(const QStringList& fieldNames, const QVariantList& values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const int i = findRow(fieldNames, values, options);
    // When nothing matches the cursor stays where it was, although an edit that was open has been
    // posted and a paged dataset has read to its end.
    if (i < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(i, true);
    return true;
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

int Dataset::findRecord(const QStringList& fieldNames, const QVariantList& values, LocateOptions options)
{
    // Answers a record number counted from 1, so -1 becomes 0, meaning not found. Unlike locate()
    // it neither moves the cursor nor posts an edit, which is why look-ups use it.
    return findRow(fieldNames, values, options) + 1;
}

QVariant Dataset::valueAt(int recNo, int fieldIndex)
{
    checkActive();
    readTo(recNo);
    // A position out of range reads as null rather than failing; a paged dataset has by now read
    // as far as was asked.
    if (recNo < 1 || recNo > m_view.size() || fieldIndex < 0 || fieldIndex >= int(m_fields.size()))
        return QVariant();
    const Field& f = *m_fields[size_t(fieldIndex)];
    // The row under edit is read from the buffer, so views show what is being typed. A row being
    // inserted has no place in the view until post(), so only Edit is tested.
    if (m_state == DatasetState::Edit && recNo - 1 == m_cursor) {
        if (f.m_kind == FieldKind::Lookup)
            return lookupValue(f, m_buffer);
        return m_buffer.at(fieldIndex);
    }
    Row& row = m_rows[size_t(m_view[recNo - 1])];
    if (f.m_kind == FieldKind::Lookup)
        return lookupValue(f, row.values);
    if (f.m_kind == FieldKind::Calculated && !row.calculated) {
        calculate(row.values);
        row.calculated = true;
    }
    return row.values.at(fieldIndex);
}

QVariant Dataset::valueAt(int recNo, const QString& fieldName)
{
    return valueAt(recNo, fieldByName(fieldName).index());
}

// ---------------------------------------------------------------- calculated, look-up, filter

Field& Dataset::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Rows get one slot per field when they are loaded, so a field added later would have none in
    // the rows already there.
    if (active())
        throw DbError(QStringLiteral("Los campos calculados de %1 se definen antes de abrirlo.").arg(this->name()));
    Field& f = createField(name, FieldKind::Calculated);
    f.m_type = type;
    f.m_size = type == FieldType::String ? size : 0;
    f.m_scale = type == FieldType::Numeric ? size : 0;
    return f;
}

Field& Dataset::addLookupField(const QString& name, FieldType type, int size, const QStringList& keyFields,
                               Dataset* lookupDataset, const QStringList& lookupKeyFields, const QString& resultField)
{
    if (active())
        throw DbError(QStringLiteral("Los campos de búsqueda de %1 se definen antes de abrirlo.").arg(this->name()));
    // Key fields and look-up keys are paired by position, so the two lists must be of the same
    // length and not empty.
    if (keyFields.isEmpty() || keyFields.size() != lookupKeyFields.size() || !lookupDataset)
        throw DbError(
            QStringLiteral("El campo de búsqueda %1 necesita un campo llave por cada llave de la búsqueda.").arg(name));
    Field& f = createField(name, FieldKind::Lookup);
    f.m_type = type;
    f.m_size = type == FieldType::String ? size : 0;
    f.m_keyFields = keyFields;
    f.m_lookupDataset = lookupDataset;
    f.m_lookupKeyFields = lookupKeyFields;
    f.m_lookupResultField = resultField;
    return f;
}

QVariant Dataset::lookupValue(const Field& field, const QVector<QVariant>& values)
{
    Dataset* ds = field.m_lookupDataset;
    if (!ds)
        return QVariant();
    QVariantList keys;
    for (const QString& k : field.m_keyFields) {
        const Field* kf = findField(k);
        if (!kf)
            throw DbError(QStringLiteral("Campo no encontrado: %1").arg(k));
        // A key may itself be a look-up field and is then resolved by the same method. Other keys
        // come from the values passed in, so this works for any row and not just the current one.
        const QVariant v = kf->m_kind == FieldKind::Lookup ? lookupValue(*kf, values) : values.value(kf->m_index);
        // One null key is enough for a null result, with no search and without opening the look-up
        // dataset.
        if (isNullVariant(v))
            return QVariant();
        keys << v;
    }
    // The look-up dataset opens when first needed and stays open for the following rows.
    if (!ds->active())
        ds->open();
    const int rec = ds->findRecord(field.m_lookupKeyFields, keys);
    if (rec == 0)
        return QVariant();
    const QVariant result = ds->valueAt(rec, field.m_lookupResultField);
    if (isNullVariant(result))
        return QVariant();
    return detail::convertValue(result, field.m_type, field.m_size);
}

void Dataset::calculate(QVector<QVariant>& values)
{
    if (!onCalcFields)
        return;
    bool any = false;
    for (const auto& f : m_fields) {
        if (f->m_kind == FieldKind::Calculated) {
            // Old results are cleared first, so a field that the handler does not set this time
            // ends up null and does not keep a stale value.
            values[f->m_index] = QVariant();
            any = true;
        }
    }
    if (!any)
        return;
    // While the guard lives, field reads and writes in the handler go to these values, which may
    // be a stored row or the edit buffer.
    ContextGuard guard(m_context, &values, m_inCalc, true);
    onCalcFields(*this);
}

void Dataset::setFilter(std::function<bool(Dataset&)> filter)
{
    m_filter = std::move(filter);
    if (active() && m_filtered) {
        checkBrowseMode();
        rebuildView(-1);
        first();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    // An open edit is posted while the old setting still holds; the view is rebuilt only after the
    // flag has changed.
    if (active())
        checkBrowseMode();
    m_filtered = on;
    if (active()) {
        rebuildView(-1);
        first();
    }
}

bool Dataset::passesFilter(int rowIndex)
{
    if (!m_filtered || !m_filter)
        return true;
    Row& row = m_rows[size_t(rowIndex)];
    // A filter may ask for a calculated field, so these are worked out before it runs.
    if (!row.calculated) {
        calculate(row.values);
        row.calculated = true;
    }
    // The flag is false here, so a filter can read its row but is not given the calculation
    // handler's right to write into it.
    ContextGuard guard(m_context, &row.values, m_inCalc, false);
    return m_filter(*this);
}

void Dataset::rebuildView(int keepRow)
{
    m_view.clear();
    int keepAt = -1;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (passesFilter(i)) {
            if (i == keepRow)
                keepAt = int(m_view.size());
            m_view << i;
        }
    }
    // When the wanted row passes the filter the cursor lands on it. Otherwise the old position is
    // held within the view: position 9 in a view of 5 rows becomes 4, and an empty view gives -1.
    if (keepAt >= 0)
        m_cursor = keepAt;
    else
        m_cursor = std::min(std::max(m_cursor, 0), int(m_view.size()) - 1);
}

// ---------------------------------------------------------------- master-detail

void Dataset::setMasterSource(Dataset* master, const QStringList& masterFields)
{
    // The old master must forget this dataset first, or it would keep reopening it. A null master
    // just unlinks; the rows loaded so far stay until the next open.
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    m_masterFields = masterFields;
    if (master)
        master->m_details << this;
}

void Dataset::masterMoved()
{
    if (!active())
        return;
    // An edit in the detail is posted before the rows are replaced, since close() refuses to drop
    // a changed one. The post happens after the master has already moved.
    checkBrowseMode();
    close();
    open();
}

// ---------------------------------------------------------------- editing

QString Dataset::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    return simpleFromTable(m_sql);
}

QList<Field*> Dataset::updatableFields() const
{
    QList<Field*> list;
    const QString table = updateTable();
    if (table.isEmpty() || !m_connection)
        return list;
    const QString wanted = normalizeIdentifier(table);
    const bool firebird = m_connection->kind() == DriverKind::Firebird;
    const RelationInfo* rel = firebird ? &relationInfo(*m_connection, table) : nullptr;
    QStringList columns;
    for (const auto& f : m_fields) {
        // A column selected twice is written through its first field only, because an UPDATE or
        // INSERT may not name the same column twice.
        if (f->m_kind != FieldKind::Data || f->m_readOnly || columns.contains(f->m_column))
            continue;
        // On Firebird the column must come from the table itself and exist there, which leaves out
        // expressions and joined columns. On other engines a column whose origin the driver does
        // not report is accepted.
        if (firebird) {
            if (f->m_origin != wanted || !rel->column(f->m_column))
                continue;
        } else if (!f->m_origin.isEmpty() && f->m_origin.compare(wanted, Qt::CaseInsensitive) != 0) {
            continue;
        }
        columns << f->m_column;
        list << f.get();
    }
    return list;
}

QStringList Dataset::keyFields() const
{
    if (!m_keyFields.isEmpty())
        return m_keyFields;
    const QString table = updateTable();
    // The primary key is looked up only on Firebird; elsewhere the key fields must have been set,
    // or the list is empty.
    if (table.isEmpty() || !m_connection || m_connection->kind() != DriverKind::Firebird)
        return {};
    const RelationInfo& rel = relationInfo(*m_connection, table);
    const QList<Field*> updatable = updatableFields();
    QStringList keys;
    for (const QString& column : rel.primaryKey) {
        auto it = std::find_if(updatable.begin(), updatable.end(), [&](Field* f) { return f->m_column == column; });
        // With one key column missing from the result no key is given at all, since part of a key
        // could match several rows. applyAll() then compares the columns themselves.
        if (it == updatable.end())
            return {};
        keys << (*it)->m_name;
    }
    return keys;
}

void Dataset::checkEditable() const
{
    checkActive();
    if (m_readOnly)
        throw DbError(QStringLiteral("No se puede modificar %1: es de sólo lectura.").arg(name()));
}

void Dataset::beginInsert(int at)
{
    checkEditable();
    checkBrowseMode();
    // This follows checkBrowseMode() because posting an earlier edit resets the insert position.
    // It is an index in m_rows, and -1 means the end.
    m_insertAt = at;
    m_buffer = QVector<QVariant>(int(m_fields.size()));
    m_editModified = false;
    // The state changes before the handler runs, because writeFieldValue() accepts default values
    // only in Edit or Insert.
    setState(DatasetState::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            // A handler that throws must not leave the dataset in Insert with a half-filled row.
            cancel();
            throw;
        }
    }
    calculate(m_buffer);
}

void Dataset::append() { beginInsert(-1); }

void Dataset::insert()
{
    checkEditable();
    // The open edit is posted before the position is read, since posting rebuilds the view and can
    // move the cursor.
    checkBrowseMode();
    beginInsert(currentRow() ? m_view[m_cursor] : -1);
}

void Dataset::edit()
{
    checkEditable();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    // With no row to edit, editing starts a new one, so the caller must be ready for the Insert
    // state.
    if (m_view.isEmpty()) {
        append();
        return;
    }
    // The buffer is a copy and the stored row stays untouched until post(), so cancel() needs only
    // to drop the buffer.
    m_buffer = currentRow()->values;
    m_editModified = false;
    setState(DatasetState::Edit);
}

void Dataset::post()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    // Nothing has been stored yet, so a handler can still change fields. If a check below throws,
    // the dataset stays in its editing state with what was typed.
    emit beforePost();
    for (const auto& f : m_fields)
        if (f->m_kind == FieldKind::Data && f->m_required && isNullVariant(m_buffer.at(f->m_index)))
            throw DbError(QStringLiteral("El campo %1 debe tener un valor.").arg(f->displayLabel()));
    calculate(m_buffer);
    // Details follow a change of the fields they hang from.
    QList<QPointer<Dataset>> followers;
    for (const QPointer<Dataset>& d : std::as_const(m_details)) {
        if (!d)
            continue;
        // This has to be decided before the row is overwritten, while the old values can still be
        // compared with the buffer. After an insert each living detail follows.
        bool linkChanged = m_state == DatasetState::Insert;
        for (const QString& name : d->m_masterFields)
            if (const Field* f = findField(name); f && !linkChanged)
                linkChanged = !sameValue(*f, currentRow()->values.at(f->m_index), m_buffer.at(f->m_index));
        if (linkChanged)
            followers << d;
    }
    int rowIndex = 0;
    if (m_state == DatasetState::Insert) {
        Row row;
        row.values = m_buffer;
        row.status = Row::Inserted;
        row.seq = ++m_seq;
        row.calculated = true;
        // A position of -1, or one past the end, appends the row.
        rowIndex = (m_insertAt < 0 || m_insertAt > int(m_rows.size())) ? int(m_rows.size()) : m_insertAt;
        m_rows.insert(m_rows.begin() + rowIndex, std::move(row));
    } else {
        rowIndex = m_view[m_cursor];
        Row& row = m_rows[size_t(rowIndex)];
        bool changed = false;
        // Only data fields count, so a different calculated value alone does not mark the row for
        // saving.
        for (const auto& f : m_fields)
            if (f->m_kind == FieldKind::Data && !sameValue(*f, row.values.at(f->m_index), m_buffer.at(f->m_index)))
                changed = true;
        // The original values are taken at the first change only. Later edits keep them, because
        // the WHERE clause must match what the database still holds; a row not yet inserted stays
        // marked as Inserted.
        if (changed && row.status == Row::Unchanged) {
            row.original = row.values;
            row.status = Row::Modified;
            row.seq = ++m_seq;
        }
        row.values = m_buffer;
        row.calculated = true;
    }
    m_buffer.clear();
    m_editModified = false;
    m_insertAt = -1;
    // The cursor follows the posted row to its place in the view. If the filter now hides that
    // row, the nearest valid position is used.
    rebuildView(rowIndex);
    m_bof = m_eof = false;
    setState(DatasetState::Browse);
    emit afterPost();
    // The row is already stored and marked here, so if applying throws, the change stays pending
    // in memory and can be applied again.
    if (m_autoApply && updatesPending())
        applyUpdates();
    // The details reopen last, so with automatic applying on they query after the master's row has
    // been written.
    for (const QPointer<Dataset>& d : std::as_const(followers))
        if (d)
            d->masterMoved();
}

void Dataset::cancel()
{
    // Outside an edit this does nothing, which lets remove() and cancelUpdates() call it without
    // testing the state.
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    m_buffer.clear();
    m_editModified = false;
    m_insertAt = -1;
    setState(DatasetState::Browse);
    if (Row* r = currentRow())
        calculate(r->values);
}

void Dataset::remove()
{
    checkEditable();
    // A row being inserted is not in m_rows yet, so deleting it means no more than giving up the
    // insert.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    cancel();
    if (m_view.isEmpty())
        throw DbError(QStringLiteral("No hay registro que borrar en %1.").arg(name()));
    const int rowIndex = m_view[m_cursor];
    Row& row = m_rows[size_t(rowIndex)];
    // A posted row that never reached the database needs no DELETE. For a modified one the
    // original values are kept, because the WHERE clause must find the row as the database holds
    // it.
    if (row.status != Row::Inserted)
        m_deleted.push_back(DeletedRow{row.status == Row::Modified ? row.original : row.values, rowIndex, ++m_seq});
    m_rows.erase(m_rows.begin() + rowIndex);
    // The cursor keeps its position, which now belongs to the row after the deleted one, or to the
    // new last row.
    rebuildView(-1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
    emit afterDelete();
    scrolled();
    if (m_autoApply && updatesPending())
        applyUpdates();
}

bool Dataset::updatesPending() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.status != Row::Unchanged; });
}

void Dataset::cancelUpdates()
{
    if (!active())
        return;
    cancel();
    // Going from the end backwards, erasing a row does not shift those still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        Row& r = m_rows[size_t(i)];
        if (r.status == Row::Inserted) {
            m_rows.erase(m_rows.begin() + i);
        } else if (r.status == Row::Modified) {
            r.values = r.original;
            r.original.clear();
            r.status = Row::Unchanged;
            r.calculated = false;
        }
    }
    // Deleted rows return in reverse order, so each position fits again. From A, B, C, deleting A
    // and then B records position 0 twice; putting back B and then A at 0 restores A, B, C.
    for (auto it = m_deleted.rbegin(); it != m_deleted.rend(); ++it) {
        Row r;
        r.values = it->original;
        // The position is limited to the end because rows inserted by the user are gone by now and
        // the list may be shorter.
        const int at = std::min(it->position, int(m_rows.size()));
        m_rows.insert(m_rows.begin() + at, std::move(r));
    }
    m_deleted.clear();
    rebuildView(-1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
    scrolled();
}

void Dataset::runApplyStatement(const QString& sql, const QVariantList& values)
{
    // A change must touch exactly one row. None means that the row no longer looks as it did when
    // read, and more than one that the condition did not single it out; either way the error makes
    // applyUpdates() roll back.
    if (DistributedTransaction* t = m_connection->distributed()) {
        m_preparedSql = sql;
        const DistributedTransaction::Result r = t->run(*m_connection, sql, values);
        if (r.rowsAffected != 1)
            throw DbError(kChangedByOther);
        return;
    }
    QSqlQuery q(m_connection->database());
    m_preparedSql = sql;
    if (!q.prepare(sql))
        throw DbError::fromDriver(driverMessage(q.lastError()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError::fromDriver(driverMessage(q.lastError()));
    const int affected = q.numRowsAffected();
    // Firebird counts exactly; other drivers may answer "unknown" (-1).
    if (affected != 1 && !(affected < 0 && m_connection->kind() != DriverKind::Firebird))
        throw DbError(kChangedByOther);
}

void Dataset::applyAll()
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("No se sabe qué tabla actualizar desde %1.").arg(name()));
    // Quoting makes the name case-sensitive, so it is first brought to its stored form.
    const QString quotedTable
        = m_connection->kind() == DriverKind::Firebird ? quoteIdentifier(normalizeIdentifier(table)) : table;
    const QList<Field*> updatable = updatableFields();
    if (updatable.isEmpty())
        throw DbError(QStringLiteral("%1 no tiene columnas de la tabla %2 que actualizar.").arg(name(), table));

    QList<Field*> keys;
    const QStringList keyNames = keyFields();
    for (const QString& k : keyNames) {
        Field& f = fieldByName(k);
        if (!updatable.contains(&f))
            throw DbError(QStringLiteral("El campo llave %1 no es una columna de %2.").arg(k, table));
        keys << &f;
    }
    // Without a key, each updatable column that is not a blob goes into the condition with its
    // original value, so a row that someone else changed there is not found and the apply fails.
    if (keys.isEmpty())
        for (Field* f : updatable)
            if (f->m_type != FieldType::Blob && !f->m_textBlob)
                keys << f;

    // A null is tested with IS NULL, because "= NULL" is true for no row, and it adds no bind. The
    // values are appended in the order of their question marks.
    auto where = [&](const QVector<QVariant>& original, QVariantList& binds) {
        QStringList parts;
        for (Field* k : keys) {
            const QVariant v = original.at(k->m_index);
            if (isNullVariant(v)) {
                parts << quoteIdentifier(k->m_column) + QStringLiteral(" IS NULL");
            } else {
                parts << quoteIdentifier(k->m_column) + QStringLiteral(" = ?");
                binds << v;
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };

    // The index points into m_deleted when deleted is set and into m_rows otherwise.
    struct Change {
        quint64 seq;
        bool deleted;
        size_t index;
    };
    std::vector<Change> changes;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].status != Row::Unchanged)
            changes.push_back({m_rows[i].seq, false, i});
    for (size_t i = 0; i < m_deleted.size(); ++i)
        changes.push_back({m_deleted[i].seq, true, i});
    // Statements run in the order in which the rows were first changed. Deleting key 5 and then
    // adding a new row with key 5 works only when the DELETE goes first.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });

    for (const Change& ch : changes) {
        QVariantList binds;
        if (ch.deleted) {
            const QString cond = where(m_deleted[ch.index].original, binds);
            runApplyStatement(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable, cond), binds);
            continue;
        }
        const Row& row = m_rows[ch.index];
        if (row.status == Row::Inserted) {
            QStringList cols, marks;
            for (Field* f : updatable) {
                const QVariant v = row.values.at(f->m_index);
                if (isNullVariant(v))
                    continue; // leaves defaults and triggers their say
                cols << quoteIdentifier(f->m_column);
                marks << QStringLiteral("?");
                binds << v;
            }
            // A new row with nothing filled in has no column list to write, so the table's
            // defaults supply the whole row.
            if (cols.isEmpty())
                runApplyStatement(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable), binds);
            else
                runApplyStatement(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quotedTable, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    binds);
            continue;
        }
        QStringList sets;
        for (Field* f : updatable) {
            const QVariant v = row.values.at(f->m_index);
            // Unless all columns are asked for, only the changed ones are set, so what another
            // user saved meanwhile in the other columns is not overwritten.
            if (!m_updateAllColumns && sameValue(*f, v, row.original.at(f->m_index)))
                continue;
            sets << quoteIdentifier(f->m_column) + QStringLiteral(" = ?");
            binds << (isNullVariant(v) ? QVariant() : v);
        }
        // A row edited and then put back to its original values is still marked, but has nothing
        // to send.
        if (sets.isEmpty())
            continue;
        // The condition is built after the SET list because the binds share one list: in "SET A =
        // ? WHERE ID = ?" the new A must come before the original ID.
        const QString cond = where(row.original, binds);
        runApplyStatement(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedTable, sets.join(QStringLiteral(", ")), cond), binds);
    }
}

void Dataset::applyUpdates()
{
    checkActive();
    // With automatic applying on, this post may already have written the changes; the test that
    // follows then ends the call.
    checkBrowseMode();
    if (!updatesPending())
        return;
    const WaitCursor wait;
    if (!m_connection)
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene conexión.").arg(name()));
    Connection& c = *m_connection;
    c.ensureOpen();
    // Inside the caller's transaction nothing is committed here: the outcome of the changes is
    // left to the caller.
    const bool own = !c.inTransaction();
    const bool savepoint = !own && c.kind() == DriverKind::Firebird;
    // The savepoint commands must run in the same transaction as the changes, so they go through
    // the distributed transaction whenever there is one.
    auto exec = [&](const char* sql) {
        if (DistributedTransaction* t = c.distributed()) {
            t->run(c, QLatin1String(sql), {});
            return;
        }
        QSqlQuery q(c.database());
        if (!q.exec(QLatin1String(sql)))
            throw DbError::fromDriver(driverMessage(q.lastError()));
    };
    // One apply writes all its rows or none: its own transaction, or a savepoint
    // inside the caller's.
    if (own)
        c.startTransaction();
    else if (savepoint)
        exec("SAVEPOINT KADMO_APPLY");
    try {
        applyAll();
    } catch (...) {
        // A failure while undoing is swallowed, so that the caller receives the error that stopped
        // the apply.
        if (own) {
            try {
                c.rollback();
            } catch (const DbError&) {
            }
        } else if (savepoint) {
            try {
                exec("ROLLBACK TO SAVEPOINT KADMO_APPLY");
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (own)
        c.commit();
    else if (savepoint)
        exec("RELEASE SAVEPOINT KADMO_APPLY ONLY");

    // The marks go only after the commit or the release has succeeded; when either throws, the
    // changes stay pending. The rows are not read again, so values set by defaults or triggers
    // show up after a refresh().
    for (Row& r : m_rows) {
        r.status = Row::Unchanged;
        r.original.clear();
    }
    m_deleted.clear();
}

void Dataset::setParams(ParamValues values)
{
    for (const auto& [name, value] : values) {
        // An unknown name throws, and the parameters that come before it in the list have already
        // been set by then.
        Param& p = paramByName(name);
        if (!value.isValid() || value.isNull()) {
            p.clear();
            continue;
        }
        // The variant's own type picks the setter, and integers of any width go through the 64-bit
        // one. Types without a case are passed on as they are.
        switch (value.typeId()) {
        case QMetaType::QString:
            p.setAsString(value.toString());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            p.setAsInteger(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            p.setAsFloat(value.toDouble());
            break;
        case QMetaType::QDate:
            p.setAsDate(value.toDate());
            break;
        case QMetaType::QDateTime:
            p.setAsDateTime(value.toDateTime());
            break;
        case QMetaType::Bool:
            p.setAsBoolean(value.toBool());
            break;
        default:
            p.setValue(value);
            break;
        }
    }
}

void Dataset::reopen(ParamValues values)
{
    // Closing comes first: if an unsaved edit stops it, the parameters still hold the values that
    // the loaded rows were read with.
    close();
    setParams(values);
    open();
}

void Dataset::defineLike(const Dataset& other)
{
    close();
    m_connection = other.m_connection;
    m_sql = other.m_sql;
    m_params.clear();
    // Each Param is copied, so a value set in one dataset does not reach the other. Fields,
    // handlers, the filter and the link to a master are not taken over.
    for (const auto& p : other.m_params)
        if (p)
            m_params.push_back(std::make_unique<Param>(*p));
    m_overrides = other.m_overrides;
    m_updateTable = other.m_updateTable;
    m_keyFields = other.m_keyFields;
    m_readOnly = other.m_readOnly;
    m_updateAllColumns = other.m_updateAllColumns;
    m_autoApply = other.m_autoApply;
    m_pageSize = other.m_pageSize;
    // The cached split and the one-row answer belong to the previous SQL and are worked out again
    // at the next open.
    m_parsedFrom.clear();
    m_parsedText.clear();
    m_parsedNames.clear();
    m_oneRowFrom.clear();
    m_oneRow = false;
}

} // namespace kadmo
