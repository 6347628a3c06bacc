#pragma once
#include "platform/currency.h"
#include "platform/data/dberror.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace kadmo {

class Dataset;

enum class FieldType { String, SmallInt, Integer, BigInt, Float, Numeric, Date, Time, DateTime, Blob, Boolean };

// Data: a column of the result. Calculated: filled by the dataset's calculation
// handler. Lookup: the result field of another dataset's row found by key.
enum class FieldKind { Data, Calculated, Lookup };

namespace detail {
// Converts a value to what a field or parameter of that type holds: strings cut to
// `size` characters (0 = no limit), numbers and dates parsed from text. Null stays
// null. Throws DbError (in Spanish) when the text is not a number or a date.
QVariant convertValue(const QVariant& value, FieldType type, int size);
QString valueToString(const QVariant& value, FieldType type);
qint64 valueToInt64(const QVariant& value, FieldType type);
double valueToDouble(const QVariant& value, FieldType type);
QDate valueToDate(const QVariant& value);
QDateTime valueToDateTime(const QVariant& value);
QTime valueToTime(const QVariant& value);
bool valueToBool(const QVariant& value);
Currency valueToCurrency(const QVariant& value);
QString removeTrailingBlanks(const QString& text);
} // namespace detail

// One field of a dataset. It holds no value of its own: reads and writes go to the
// dataset's current row (or its edit buffer), so a Field& stays valid while the
// dataset reopens with the same columns.
class Field {
public:
    Field(Dataset* dataset, const QString& name, FieldKind kind);

    Dataset* dataset() const { return m_dataset; }
    QString fieldName() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    FieldType dataType() const { return m_type; }
    // Declared width in characters of a string field (0 = unknown or not a string).
    int size() const { return m_size; }
    // Decimals of a NUMERIC field.
    int scale() const { return m_scale; }
    // A CHAR column: trailing blanks are dropped when read.
    bool isFixedChar() const { return m_fixedChar; }
    // The table (or procedure) the driver names as the column's origin.
    QString origin() const { return m_origin; }
    // The column's name as the driver gives it (a repeated name has no suffix here).
    QString columnName() const { return m_column; }
    int index() const { return m_index; }

    QVariant value() const;
    void setValue(const QVariant& value); // converted to the field's type, strings cut to size()
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const; // null reads as ""
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    Currency asCurrency() const; // null reads as 0

    void setAsString(const QString& value);
    void setAsInteger(qint64 value);
    void setAsFloat(double value);
    void setAsDate(const QDate& value);
    void setAsDateTime(const QDateTime& value);
    void setAsBoolean(bool value);
    void setAsCurrency(Currency value);

    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format) { m_displayFormat = format; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    // Look-up definition (kind() == Lookup).
    QStringList keyFields() const { return m_keyFields; }
    Dataset* lookupDataset() const { return m_lookupDataset; }
    QStringList lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }

private:
    friend class Dataset;
    Dataset* m_dataset;
    QString m_name;
    FieldKind m_kind;
    FieldType m_type = FieldType::String;
    int m_size = 0;
    int m_scale = 0;
    bool m_fixedChar = false;
    bool m_textBlob = false;
    QString m_origin;
    QString m_column;
    bool m_updatable = false; // a column of the update table, by that name
    int m_index = -1;
    QString m_displayLabel;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_displayFormat;
    QStringList m_keyFields;
    Dataset* m_lookupDataset = nullptr;
    QStringList m_lookupKeyFields;
    QString m_lookupResultField;
};

enum class ParamDirection { Input, Output };

// A named parameter of a dataset's SQL, or a parameter of a stored procedure.
class Param {
public:
    explicit Param(const QString& name = {}) : m_name(name) {}

    QString name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    // Declares the type (and, for strings, the width in characters the value is
    // cut to when it is bound; 0 = leave it as it is).
    void setDataType(FieldType type, int size = 0);
    int size() const { return m_size; }
    void setSize(int size);
    int scale() const { return m_scale; }
    void setScale(int scale) { m_scale = scale; }
    ParamDirection direction() const { return m_direction; }
    void setDirection(ParamDirection direction) { m_direction = direction; }
    bool typeDeclared() const { return m_declared; }

    QVariant value() const { return m_value; }
    void setValue(const QVariant& value);
    bool isNull() const { return m_value.isNull(); }
    void clear() { m_value = QVariant(); }

    QString asString() const { return detail::valueToString(m_value, m_type); }
    int asInteger() const { return int(detail::valueToInt64(m_value, m_type)); }
    qint64 asLargeInt() const { return detail::valueToInt64(m_value, m_type); }
    double asFloat() const { return detail::valueToDouble(m_value, m_type); }
    QDate asDate() const { return detail::valueToDate(m_value); }
    QDateTime asDateTime() const { return detail::valueToDateTime(m_value); }
    Currency asCurrency() const { return detail::valueToCurrency(m_value); }

    // An undeclared parameter takes the type of the setter used; a declared one
    // converts the value to its own type.
    void setAsString(const QString& value) { assign(QVariant(value), FieldType::String); }
    void setAsInteger(qint64 value);
    void setAsFloat(double value) { assign(QVariant(value), FieldType::Float); }
    void setAsDate(const QDate& value) { assign(QVariant(value), FieldType::Date); }
    void setAsDateTime(const QDateTime& value) { assign(QVariant(value), FieldType::DateTime); }
    void setAsBoolean(bool value) { assign(QVariant(value), FieldType::Boolean); }
    void setAsCurrency(Currency value) { assign(QVariant(value.toDouble()), FieldType::Numeric); }

    // The value as it goes to the driver: strings cut to size().
    QVariant boundValue() const;

private:
    void assign(const QVariant& value, FieldType setterType);

    QString m_name;
    FieldType m_type = FieldType::String;
    int m_size = 0;
    int m_scale = 0;
    bool m_declared = false;
    ParamDirection m_direction = ParamDirection::Input;
    QVariant m_value;
};

} // namespace kadmo
