/*
 * Answers what columns a table has, or what parameters a procedure takes, from the Firebird system
 * tables. A look-up normalises the name, asks the cache hung on the connection and, on a miss,
 * runs the catalogue queries, turns their rows into SchemaColumn values and stores the finished
 * record. Any failed query or fetch throws before that store, so a half-read description is not
 * kept and the next call tries again. The references returned point into the cache's hashes: a
 * later look-up that inserts an entry, or a connectedChanged signal, can invalidate them, so copy
 * what must outlive either.
 */
#include "platform/data/schema.h"

#include "platform/data/connection.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace kadmo {

FieldType SchemaColumn::fieldType() const
{
    // The subtype counts as well as the scale: a type 8 column with subtype 1 and scale 0 is still
    // Numeric, while the same type with subtype 0 and scale 0 is Integer. Only the cases for 7, 8
    // and 16 look at this flag.
    const bool scaled = scale > 0 || ((fbType == 7 || fbType == 8 || fbType == 16) && (subType == 1 || subType == 2));
    switch (fbType) {
    case 7:
        return scaled ? FieldType::Numeric : FieldType::SmallInt;
    case 8:
        return scaled ? FieldType::Numeric : FieldType::Integer;
    case 16:
        return scaled ? FieldType::Numeric : FieldType::BigInt;
    case 10:
    case 27:
        return FieldType::Float;
    case 12:
        return FieldType::Date;
    case 13:
        return FieldType::Time;
    case 35:
        return FieldType::DateTime;
    case 14:
    case 37:
        return FieldType::String;
    case 23:
        return FieldType::Boolean;
    case 261:
        return isTextBlob() ? FieldType::String : FieldType::Blob;
    default:
        // A type code without a case of its own is handled as text instead of being refused.
        return FieldType::String;
    }
}

// The match is exact, case included, so pass the name as the system tables hold it. The pointer
// leads into `columns` and lasts no longer than that list.
const SchemaColumn* RelationInfo::column(const QString& name) const
{
    for (const SchemaColumn& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

const SchemaColumn* ProcedureInfo::output(const QString& name) const
{
    for (const SchemaColumn& c : outputs)
        if (c.name == name)
            return &c;
    return nullptr;
}

// For example, ` clientes ` gives CLIENTES and `"Mi""Tabla"` gives Mi"Tabla.
QString normalizeIdentifier(const QString& name)
{
    const QString t = name.trimmed();
    // The size test keeps a lone quote character from serving as both the opening and the closing
    // one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.toUpper();
}

namespace {

// Lives as a child of its connection, so it goes when the connection goes.
class SchemaCache : public QObject {
public:
    explicit SchemaCache(Connection* connection) : QObject(connection)
    {
        setObjectName(QStringLiteral("kadmo_schema_cache"));
        // What was read through one attachment may not hold for the next, so both hashes are
        // emptied when the connection's state changes.
        connect(connection, &Connection::connectedChanged, this, [this] {
            relations.clear();
            procedures.clear();
        });
    }
    QHash<QString, RelationInfo> relations;
    QHash<QString, ProcedureInfo> procedures;
};

SchemaCache& cacheOf(Connection& connection)
{
    // SchemaCache has no Q_OBJECT, so the type in this search matches any QObject and the object
    // name alone picks the cache out. No other direct child of a connection may use that name.
    auto* cache = connection.findChild<SchemaCache*>(QStringLiteral("kadmo_schema_cache"), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new SchemaCache(&connection);
    return *cache;
}

// Spliced in as %1 between the name and the null flag, hence the trailing comma. The order is the
// one columnFrom() reads as positions 1 to 5, and the query must call rdb$fields `f`.
const char* const kColumnSelect
    = "f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$character_length, 0), "
      "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_precision, 0), ";

// Expects the name at position 0, kColumnSelect at 1 to 5 and the null flag at 6.
SchemaColumn columnFrom(const QSqlQuery& q)
{
    SchemaColumn c;
    c.name = q.value(0).toString().trimmed();
    c.fbType = q.value(1).toInt();
    c.subType = q.value(2).toInt();
    c.charLength = q.value(3).toInt();
    // Firebird stores decimals as a negative scale: NUMERIC(15,2) has -2 there and becomes 2 here.
    c.scale = -q.value(4).toInt();
    c.precision = q.value(5).toInt();
    c.notNull = q.value(6).toInt() != 0;
    return c;
}

// The name travels as a bound value, so quotes or odd characters in it cannot alter the SQL.
void run(QSqlQuery& q, const QString& sql, const QString& name)
{
    if (!q.prepare(sql))
        throw DbError::fromDriver(q.lastError().text());
    q.addBindValue(name);
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
}

// A fetch that stopped on a failure (the attachment lost part-way) looks like the end of the
// rows: what was read is not what the database holds, and must not be kept as if it were.
void checkFetched(const QSqlQuery& q)
{
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw DbError::fromDriver(q.lastError().text());
}

} // namespace

const RelationInfo& relationInfo(Connection& connection, const QString& relation)
{
    SchemaCache& cache = cacheOf(connection);
    const QString key = normalizeIdentifier(relation);
    auto it = cache.relations.find(key);
    if (it != cache.relations.end())
        return *it;
    RelationInfo info;
    // On another engine, or for an empty name, no query runs and the default record, with exists
    // false, is what gets stored.
    if (connection.kind() == DriverKind::Firebird && !key.isEmpty()) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        // The column's own null flag wins over that of its domain, and a null in both reads as 0,
        // nullable.
        run(q,
            QStringLiteral("select trim(rf.rdb$field_name), %1coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) "
                           "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                           "where rf.rdb$relation_name = ? order by rf.rdb$field_position")
                .arg(QLatin1String(kColumnSelect)),
            key);
        while (q.next())
            info.columns.append(columnFrom(q));
        checkFetched(q);
        info.exists = !info.columns.isEmpty();
        if (info.exists) {
            // Ordered by segment position, so a compound key comes out in the order it was
            // declared.
            run(q,
                QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints c "
                               "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                               "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' "
                               "order by s.rdb$field_position"),
                key);
            while (q.next())
                info.primaryKey.append(q.value(0).toString().trimmed());
            checkFetched(q);
        }
    }
    // A name that was not found is stored too, so asking again costs no query until the cache is
    // cleared.
    return *cache.relations.insert(key, info);
}

const ProcedureInfo& procedureInfo(Connection& connection, const QString& procedure)
{
    SchemaCache& cache = cacheOf(connection);
    const QString key = normalizeIdentifier(procedure);
    auto it = cache.procedures.find(key);
    if (it != cache.procedures.end())
        return *it;
    ProcedureInfo info;
    if (connection.kind() == DriverKind::Firebird && !key.isEmpty()) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        // The test on the package name leaves out procedures of the same name that live inside a
        // package.
        run(q,
            QStringLiteral("select coalesce(rdb$procedure_type, 0) from rdb$procedures "
                           "where rdb$procedure_name = ? and rdb$package_name is null"),
            key);
        if (q.next()) {
            info.exists = true;
            info.selectable = q.value(0).toInt() == 1;
        }
        // No row can mean an unknown procedure or a failed fetch; this check throws for the
        // second, so that it is not stored as the first.
        checkFetched(q);
        if (info.exists) {
            // Sorting by type and then number gives each list its parameters in call order, which
            // the binding of `?` marks relies on.
            run(q,
                QStringLiteral("select trim(pp.rdb$parameter_name), %1coalesce(pp.rdb$null_flag, f.rdb$null_flag, 0), "
                               "pp.rdb$parameter_type from rdb$procedure_parameters pp "
                               "join rdb$fields f on f.rdb$field_name = pp.rdb$field_source "
                               "where pp.rdb$procedure_name = ? and pp.rdb$package_name is null "
                               "order by pp.rdb$parameter_type, pp.rdb$parameter_number")
                    .arg(QLatin1String(kColumnSelect)),
                key);
            while (q.next()) {
                const SchemaColumn c = columnFrom(q);
                // Position 7 follows the seven values columnFrom() takes; 0 marks an input.
                if (q.value(7).toInt() == 0)
                    info.inputs.append(c);
                else
                    info.outputs.append(c);
            }
            checkFetched(q);
        }
    }
    return *cache.procedures.insert(key, info);
}

} // namespace kadmo
