#pragma once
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
    QString message() const { return m_message; }
    bool isFromDriver() const { return m_fromDriver; }

private:
    QString m_message;
    bool m_fromDriver = false;
};

} // namespace kadmo
