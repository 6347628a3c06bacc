#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

namespace kadmo {

// A failure reported by a database driver or by the data layer itself. The data layer's
// own messages are sentences a user can read; a driver's are not, and go to the details.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // The words of the driver or the engine, as they came.
    static DbError fromDriver(const QString& message)
    {
        DbError e(message);
        e.m_fromDriver = true;
        return e;
    }
    // The same, with the engine's error codes (Firebird's isc_arg_gds numbers), for a caller
    // that tells a conflict or a lost attachment from other failures.
    static DbError fromEngine(const QString& message, const QList<long>& codes)
    {
        DbError e = fromDriver(message);
        e.m_codes = codes;
        return e;
    }
    QString message() const { return m_message; }
    bool isFromDriver() const { return m_fromDriver; }
    const QList<long>& codes() const { return m_codes; }
    bool has(long code) const { return m_codes.contains(code); }

private:
    QString m_message;
    bool m_fromDriver = false;
    QList<long> m_codes;
};

} // namespace kadmo
