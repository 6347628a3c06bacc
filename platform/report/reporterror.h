#pragma once
#include <QString>

#include <stdexcept>

namespace kadmo {

// A report that cannot be laid out, printed or written. The message is for the user.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kadmo
