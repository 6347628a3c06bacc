#pragma once
#include <QList>
#include <QString>
#include <stdexcept>

namespace kadmo {

// A failure reported by a database driver or by the data layer itself. The data layer's
// own messages are sentences a user can read; a driver's are not, and go to the details.
class DbError : public std::runtime_error {
public:
    // An error number of the operating system the engine passed on with its own codes (what
    // a write of a page came back with, say).
    struct SystemError {
        enum class Kind { Unix, Windows };
        Kind kind = Kind::Unix;
        long code = 0;
        bool operator==(const SystemError&) const = default;
    };

    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // The words of the driver or the engine, as they came.
    static DbError fromDriver(const QString& message)
    {
        DbError e(message);
        e.m_fromDriver = true;
        return e;
    }
    // The same, with the engine's error codes (Firebird's isc_arg_gds numbers) and the
    // system's errors it carried, for a caller that tells a conflict, a lost attachment or
    // a full disk from other failures.
    static DbError fromEngine(const QString& message, const QList<long>& codes,
                              const QList<SystemError>& systemErrors = {})
    {
        DbError e = fromDriver(message);
        e.m_codes = codes;
        e.m_systemErrors = systemErrors;
        return e;
    }
    QString message() const { return m_message; }
    bool isFromDriver() const { return m_fromDriver; }
    const QList<long>& codes() const { return m_codes; }
    bool has(long code) const { return m_codes.contains(code); }
    const QList<SystemError>& systemErrors() const { return m_systemErrors; }

    // The engine could not write because the disk under the database (or under its
    // temporary files) has no space left: nothing of the failed work was kept, and trying
    // again helps only once someone frees space. Told by the engine's codes; an error that
    // came without them (through Qt's driver) is told by its words (saysDiskFull()).
    bool diskFull() const;
    // Whether an engine's message, as the client library words it, says so: its I/O error
    // with the system's words for a full disk, or its temporary space exhausted.
    static bool saysDiskFull(const QString& engineText);

    // Why a database could not be opened, as far as the engine says: its file is not there,
    // another process holds it (embedded, the engine of another program has it open in a
    // mode this one cannot share: the same program started twice, say), the server did not
    // answer, the account was refused, or the operating system refused this user the file
    // or the engine's lock folder.
    enum class OpenFailure { Other, FileMissing, InUse, NoServer, AccountRefused, NoPermission };
    OpenFailure openFailure() const;
    // The same from the engine's message alone, as the client library words it (an error
    // that came through Qt's driver carries no codes).
    static OpenFailure openFailureOf(const QString& engineText);

private:
    QString m_message;
    bool m_fromDriver = false;
    QList<long> m_codes;
    QList<SystemError> m_systemErrors;
};

} // namespace kadmo
