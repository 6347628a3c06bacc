#pragma once
#include "platform/data/field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kadmo {

class Connection;

// What the Firebird system tables say about a column or a procedure parameter.
struct SchemaColumn {
    QString name;
    int fbType = 0;     // RDB$FIELD_TYPE
    int subType = 0;    // RDB$FIELD_SUB_TYPE (1 = text blob; 1/2 = NUMERIC/DECIMAL)
    int charLength = 0; // declared width in characters of CHAR/VARCHAR
    int scale = 0;      // decimals (positive)
    int precision = 0;
    bool notNull = false;

    FieldType fieldType() const;
    bool isFixedChar() const { return fbType == 14; }
    bool isTextBlob() const { return fbType == 261 && subType == 1; }
};

struct RelationInfo {
    bool exists = false;
    QList<SchemaColumn> columns;
    QStringList primaryKey;
    const SchemaColumn* column(const QString& name) const;
};

struct ProcedureInfo {
    bool exists = false;
    bool selectable = false; // it has SUSPEND (RDB$PROCEDURE_TYPE = 1)
    QList<SchemaColumn> inputs;
    QList<SchemaColumn> outputs;
    const SchemaColumn* output(const QString& name) const;
};

// Turns a name as written in SQL into the name the system tables hold:
// unquoted names are upper-cased, quoted ones keep their case.
QString normalizeIdentifier(const QString& name);

// Read once per connection and kept until it disconnects. Only Firebird has them;
// on other engines both answer "does not exist". Throws DbError.
const RelationInfo& relationInfo(Connection& connection, const QString& relation);
const ProcedureInfo& procedureInfo(Connection& connection, const QString& procedure);

} // namespace kadmo
