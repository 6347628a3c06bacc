#pragma once
#include <QString>
#include <stdexcept>

namespace kadmo {

// A failure reported by a database driver or by the data layer itself.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kadmo
