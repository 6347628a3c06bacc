/*
 * Converts QVariant values between what a user or driver supplies and what a column or parameter
 * holds. Inwards, convertValue() turns a value into the column's type and keeps null as an invalid
 * QVariant; outwards, the valueTo...() readers turn null into an empty text, zero, false or an
 * invalid date. Text that cannot be read as the wanted type throws DbError. Field keeps no value
 * of its own: it reads through its Dataset and writes there after conversion. Param keeps its
 * value, converts it once a type is declared, and applies its size only when the value is bound.
 */
#include "platform/data/field.h"

#include "platform/fixedtext.h"

#include "platform/data/dataset.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace kadmo {

namespace detail {

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Takes a whole decimal number that fits in 64 bits, with blanks around it allowed. "12.5" and a
// number too large for qint64 both give nullopt, never a part of the number.
std::optional<qint64> parseInt(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok)
        return n;
    return std::nullopt;
}

std::optional<double> parseDouble(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The C locale goes first, so a decimal point means the same on every workstation and the text
    // valueToString() writes is read back alike. The user's locale is the second chance: "1234,56"
    // fails above and gives 1234.56 where the comma is the decimal mark.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    // The locale parsers accept words such as "inf" and "nan"; those are turned away here, so
    // callers get a finite number or nothing.
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

std::optional<QDate> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // Each format must match the whole text. The two-digit year goes last, and Qt places it in the
    // 1900s.
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd/MM/yy"}) {
        QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid()) {
            // Two-digit years cover 1950 to 2049: "05/03/49" is read as 1949 and moved to 2049,
            // while "05/03/50" stays in 1950. The format is checked too, so that a year typed in
            // full, such as 1930, is not moved.
            if (QLatin1String(format) == QLatin1String("dd/MM/yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HH:mm:ss.zzz"}) {
        const QTime tm = QTime::fromString(t, QLatin1String(format));
        if (tm.isValid())
            return tm;
    }
    return std::nullopt;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    const int tee = t.indexOf(QLatin1Char('T'));
    // The text is trimmed, so a space found is past its start and separates date from time; the
    // ISO "T" counts only when there is no space. "2024-03-05T14:30" is cut into "2024-03-05" and
    // "14:30".
    const int cut = space > 0 ? space : tee;
    if (cut < 0) {
        // With no separator the text has to be a date alone, and it stands for midnight of that
        // day.
        if (auto d = parseDate(t))
            return QDateTime(*d, QTime(0, 0));
        return std::nullopt;
    }
    auto d = parseDate(t.left(cut));
    auto tm = parseTime(t.mid(cut + 1));
    if (d && tm)
        return QDateTime(*d, *tm);
    return std::nullopt;
}

// Declared noreturn because several readers below end in a call to it with no return after it; it
// must throw on every path.
[[noreturn]] void notA(const QString& text, const char* what)
{
    // Both texts go in one arg() call: with two chained calls, a "%2" typed by the user would be
    // taken for the second mark. The descriptions carry accents, hence fromUtf8.
    throw DbError(QStringLiteral("'%1' no es %2.").arg(text, QString::fromUtf8(what)));
}

} // namespace

// Strips spaces alone, not tabs or line ends, and leaves leading spaces in place. A text of
// nothing but spaces becomes empty.
QString removeTrailingBlanks(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == text.size() ? text : text.left(n);
}

namespace {

QVariant toText(const QVariant& value, int size)
{
    const int id = value.typeId();
    QString s = valueToString(value, FieldType::String);
    if (id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime)
        s = valueToString(value, id == QMetaType::QDate   ? FieldType::Date
                                 : id == QMetaType::QTime ? FieldType::Time
                                                          : FieldType::DateTime);
    else if (id == QMetaType::Double || id == QMetaType::Float)
        s = valueToString(value, FieldType::Float);
    // A size of 0 means no limit. Text that is too long is cut without an error, unlike a whole
    // number out of range, which toWhole() refuses.
    if (size > 0)
        s = cutToCharacters(s, size);
    return s;
}

// Blank text is null; a number outside what the column holds is refused, not wrapped.
QVariant toWhole(const QVariant& value, FieldType type, bool isText)
{
    const int id = value.typeId();
    qint64 n = 0;
    if (isText) {
        const QString t = textOf(value);
        if (t.trimmed().isEmpty())
            return QVariant();
        // Text must be a whole number: "2.5" is refused here, although a double of 2.5 is rounded
        // below and valueToInt64() rounds the same text.
        auto parsed = parseInt(t);
        if (!parsed)
            notA(t, "un valor entero válido");
        n = *parsed;
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        // Rounds to the nearest whole number instead of truncating: 2.5 becomes 3.
        n = qRound64(value.toDouble());
    } else {
        bool ok = false;
        n = value.toLongLong(&ok);
        if (!ok)
            notA(value.toString(), "un valor entero válido");
    }
    // A qint64 already has the range of this type, so there is nothing more to check.
    if (type == FieldType::BigInt)
        return QVariant(qlonglong(n));
    const qint64 lo
        = type == FieldType::SmallInt ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
    const qint64 hi
        = type == FieldType::SmallInt ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
    // 40000 is refused for a SmallInt (-32768 to 32767) and accepted for an Integer. The check
    // must come before the narrowing to int below, which it keeps lossless.
    if (n < lo || n > hi)
        throw DbError(
            QStringLiteral("El valor %1 está fuera del intervalo permitido (%2 a %3).").arg(n).arg(lo).arg(hi));
    return QVariant(int(n));
}

// Float and Numeric columns both end up here, so either holds a double. Blank text is null, as it
// is for whole numbers.
QVariant toNumber(const QVariant& value, bool isText)
{
    if (isText) {
        const QString t = textOf(value);
        if (t.trimmed().isEmpty())
            return QVariant();
        auto parsed = parseDouble(t);
        if (!parsed)
            notA(t, "un valor numérico válido");
        return QVariant(*parsed);
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        notA(value.toString(), "un valor numérico válido");
    return QVariant(d);
}

// A date and time loses its time. Text must be a date alone: "05/03/2024 14:30" is refused here,
// though valueToDate() reads it. Other types are tried through their text.
QVariant toDate(const QVariant& value)
{
    const int id = value.typeId();
    if (id == QMetaType::QDate)
        return value;
    if (id == QMetaType::QDateTime)
        return QVariant(value.toDateTime().date());
    const QString t = textOf(value);
    if (t.trimmed().isEmpty())
        return QVariant();
    auto d = parseDate(t);
    if (!d)
        notA(t, "una fecha válida");
    return QVariant(*d);
}

QVariant toTime(const QVariant& value)
{
    const int id = value.typeId();
    if (id == QMetaType::QTime)
        return value;
    if (id == QMetaType::QDateTime)
        return QVariant(value.toDateTime().time());
    const QString t = textOf(value);
    if (t.trimmed().isEmpty())
        return QVariant();
    auto tm = parseTime(t);
    if (!tm)
        notA(t, "una hora válida");
    return QVariant(*tm);
}

QVariant toDateTime(const QVariant& value)
{
    const int id = value.typeId();
    if (id == QMetaType::QDateTime)
        return value;
    if (id == QMetaType::QDate)
        return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
    const QString t = textOf(value);
    if (t.trimmed().isEmpty())
        return QVariant();
    auto dt = parseDateTime(t);
    if (!dt)
        notA(t, "una fecha y hora válida");
    return QVariant(*dt);
}

QVariant toBoolean(const QVariant& value, bool isText)
{
    if (value.typeId() == QMetaType::Bool)
        return value;
    if (isText) {
        const QString t = textOf(value).trimmed().toUpper();
        if (t.isEmpty())
            return QVariant();
        // Compared in upper case, and the words valueToString() writes for a boolean are among
        // those accepted, so its text converts back. The accented word needs QStringLiteral:
        // QLatin1String would take the two UTF-8 bytes of the accented letter for two characters.
        if (t == QLatin1String("S") || t == QLatin1String("TRUE") || t == QLatin1String("1")
            || t == QLatin1String("VERDADERO") || t == QStringLiteral("SÍ") || t == QLatin1String("SI"))
            return QVariant(true);
        if (t == QLatin1String("N") || t == QLatin1String("FALSE") || t == QLatin1String("0")
            || t == QLatin1String("FALSO") || t == QLatin1String("NO"))
            return QVariant(false);
        notA(textOf(value), "un valor lógico válido");
    }
    return QVariant(value.toLongLong() != 0);
}

} // namespace

// The one way in for Field::setValue() and for parameters with a declared type. Null leaves at
// once as an invalid QVariant, so the converters can count on a value. The size matters for String
// alone, and a Blob passes untouched, whatever it holds.
QVariant convertValue(const QVariant& value, FieldType type, int size)
{
    if (isNullValue(value))
        return QVariant();
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString || id == QMetaType::QByteArray;
    switch (type) {
    case FieldType::String:
        return toText(value, size);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return toWhole(value, type, isText);
    case FieldType::Float:
    case FieldType::Numeric:
        return toNumber(value, isText);
    case FieldType::Date:
        return toDate(value);
    case FieldType::Time:
        return toTime(value);
    case FieldType::DateTime:
        return toDateTime(value);
    case FieldType::Boolean:
        return toBoolean(value, isText);
    case FieldType::Blob:
        return value;
    }
    return value;
}

// The type of the value itself picks the format, not the column's type.
QString valueToString(const QVariant& value, FieldType type)
{
    if (isNullValue(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight is shown as a date alone, so a time of exactly 00:00:00 does not appear in the
        // text; parseDateTime() puts it back when it reads a bare date.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary remainder of a double: 0.1 + 0.2 gives "0.3".
        // The decimal mark is a point in every locale.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    default:
        break;
    }
    (void)type;
    return value.toString();
}

qint64 valueToInt64(const QVariant& value, FieldType type)
{
    (void)type;
    if (isNullValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = textOf(value);
        if (t.trimmed().isEmpty())
            return 0;
        // The whole-number reading goes first because a double is exact only up to 2^53:
        // "9007199254740993" would lose its last unit through parseDouble(). Text with decimals
        // takes the second way and is rounded.
        if (auto n = parseInt(t))
            return *n;
        if (auto d = parseDouble(t))
            return qRound64(*d);
        notA(t, "un valor entero válido");
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return qRound64(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        break;
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        notA(value.toString(), "un valor entero válido");
    return n;
}

double valueToDouble(const QVariant& value, FieldType type)
{
    (void)type;
    if (isNullValue(value))
        return 0.0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString t = textOf(value);
        if (t.trimmed().isEmpty())
            return 0.0;
        if (auto d = parseDouble(t))
            return *d;
        notA(t, "un valor numérico válido");
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        notA(value.toString(), "un valor numérico válido");
    return d;
}

QDate valueToDate(const QVariant& value)
{
    if (isNullValue(value))
        return QDate();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // Blank text is not taken for null here: neither parser accepts it, so it throws, whereas the
    // numeric readers give 0.
    const QString t = textOf(value);
    if (auto d = parseDate(t))
        return *d;
    if (auto dt = parseDateTime(t))
        return dt->date();
    notA(t, "una fecha válida");
}

QDateTime valueToDateTime(const QVariant& value)
{
    if (isNullValue(value))
        return QDateTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    // A bare time needs a day to become a date and time, and it gets 30/12/1899.
    if (value.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    const QString t = textOf(value);
    if (auto dt = parseDateTime(t))
        return *dt;
    notA(t, "una fecha y hora válida");
}

QTime valueToTime(const QVariant& value)
{
    if (isNullValue(value))
        return QTime();
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const QString t = textOf(value);
    if (auto tm = parseTime(t))
        return *tm;
    notA(t, "una hora válida");
}

bool valueToBool(const QVariant& value)
{
    if (isNullValue(value))
        return false;
    // Follows the same words as a write to a Boolean column: blank text converts to null and so
    // reads as false, and an unknown word throws.
    return convertValue(value, FieldType::Boolean, 0).toBool();
}

Currency valueToCurrency(const QVariant& value)
{
    if (isNullValue(value))
        return Currency();
    // A std::range_error raised while the amount is built leaves as a DbError, the type callers of
    // the data layer catch. The DbError of notA() passes through untouched, since it is a
    // runtime_error but not a range_error.
    try {
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            const QString t = textOf(value);
            if (t.trimmed().isEmpty())
                return Currency();
            if (auto c = Currency::fromString(t.trimmed()))
                return *c;
            notA(t, "un importe válido");
        }
        // Whole numbers are scaled as integers, so they do not pass through a double and lose
        // digits.
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Short)
            return Currency::fromRaw(value.toLongLong() * Currency::kScale);
        return Currency::fromDouble(valueToDouble(value, FieldType::Float));
    } catch (const std::range_error& e) {
        throw DbError(QString::fromUtf8(e.what()));
    }
}

} // namespace detail

// ---------------------------------------------------------------- Field

Field::Field(Dataset* dataset, const QString& name, FieldKind kind) : m_dataset(dataset), m_name(name), m_kind(kind) {}

QVariant Field::value() const { return m_dataset->readFieldValue(*this); }

void Field::setValue(const QVariant& value)
{
    // The conversion runs before the dataset is called, so a value that is refused throws with
    // nothing written.
    m_dataset->writeFieldValue(*this, detail::convertValue(value, m_type, m_size));
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    QString s = detail::valueToString(v, m_type);
    // A fixed-length column comes padded with spaces to its full width; the padding is dropped for
    // the reader, while value() still returns it.
    if (m_fixedChar)
        s = detail::removeTrailingBlanks(s);
    return s;
}

int Field::asInteger() const { return int(detail::valueToInt64(value(), m_type)); }
qint64 Field::asLargeInt() const { return detail::valueToInt64(value(), m_type); }
double Field::asFloat() const { return detail::valueToDouble(value(), m_type); }
QDate Field::asDate() const { return detail::valueToDate(value()); }
QTime Field::asTime() const { return detail::valueToTime(value()); }
QDateTime Field::asDateTime() const { return detail::valueToDateTime(value()); }
bool Field::asBoolean() const { return detail::valueToBool(value()); }
Currency Field::asCurrency() const { return detail::valueToCurrency(value()); }

void Field::setAsString(const QString& value)
{
    // An empty text in a non-text field means "no value", as a cleared edit does.
    if (value.trimmed().isEmpty() && m_type != FieldType::String && m_type != FieldType::Blob)
        setValue(QVariant());
    else
        setValue(QVariant(value));
}
void Field::setAsInteger(qint64 value) { setValue(QVariant(qlonglong(value))); }
void Field::setAsFloat(double value) { setValue(QVariant(value)); }
// An invalid date is turned into null here because in Qt 6 a QVariant holding one does not answer
// isNull(), and convertValue() would pass it on as a real date.
void Field::setAsDate(const QDate& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsDateTime(const QDateTime& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::setAsBoolean(bool value) { setValue(QVariant(value)); }
void Field::setAsCurrency(Currency value)
{
    // A text field gets the amount's own wording; sent as a double, it would be worded by
    // valueToString().
    if (m_type == FieldType::String)
        setValue(QVariant(value.toString()));
    else
        setValue(QVariant(value.toDouble()));
}

// ---------------------------------------------------------------- Param

void Param::setDataType(FieldType type, int size)
{
    m_type = type;
    m_size = size;
    m_declared = true;
    // A value set before the type was declared is converted now; later ones are converted as they
    // are set. Size 0 is passed so that the text stays whole until boundValue().
    if (!m_value.isNull())
        m_value = detail::convertValue(m_value, m_type, 0);
}

void Param::setSize(int size) { m_size = size; }

void Param::setValue(const QVariant& value)
{
    if (m_declared)
        m_value = detail::convertValue(value, m_type, 0);
    else
        m_value = value.isValid() && !value.isNull() ? value : QVariant();
}

void Param::setAsInteger(qint64 value)
{
    // Without a declared type the value chooses one: 5 goes as Integer, 3000000000 as BigInt. With
    // a declared type the second branch is taken, and assign() ignores the type named there.
    if (!m_declared && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
        assign(QVariant(int(value)), FieldType::Integer);
    else
        assign(QVariant(qlonglong(value)), FieldType::BigInt);
}

void Param::assign(const QVariant& value, FieldType setterType)
{
    if (m_declared) {
        m_value = detail::convertValue(value, m_type, 0);
    } else {
        // The setter's type is provisional: m_declared stays false, so the next setter may change
        // it, while a type from setDataType() holds.
        m_type = setterType;
        m_value = value;
    }
}

QVariant Param::boundValue() const
{
    if (m_value.isNull())
        return QVariant();
    // The cut is made on a copy at binding time, so m_value keeps the full text and a later
    // setSize() still applies to all of it. Only a QString is cut; a byte array goes whole.
    if (m_size > 0 && (m_value.typeId() == QMetaType::QString))
        return QVariant(cutToCharacters(m_value.toString(), m_size));
    return m_value;
}

} // namespace kadmo
