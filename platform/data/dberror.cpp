#include "platform/data/dberror.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <ibase.h>

namespace kadmo {

namespace {

// What a write that found no room returns: a full disk, the owner's quota used up, or a file
// the system will not let grow past its size limit (the same for whoever must free room).
bool sinEspacio(const DbError::SystemError& e)
{
    if (e.kind == DbError::SystemError::Kind::Unix)
        return e.code == ENOSPC || e.code == EDQUOT || e.code == EFBIG;
    // ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL: a server on Windows.
    return e.code == 112 || e.code == 39;
}

// The system's words for those errors, as the client library puts them into its messages:
// the words of this process's language (strerror) and, for a server that worded them
// itself, the English ones of Linux and Windows.
const QStringList& palabrasDeDiscoLleno()
{
    static const QStringList palabras = [] {
        QStringList p{QStringLiteral("No space left on device"), QStringLiteral("Disk quota exceeded"),
                      QStringLiteral("File too large"), QStringLiteral("There is not enough space on the disk")};
        for (int e : {ENOSPC, EDQUOT, EFBIG}) {
            const QString local = QString::fromLocal8Bit(std::strerror(e));
            if (!local.isEmpty() && !p.contains(local))
                p << local;
        }
        return p;
    }();
    return palabras;
}

// The system's words for an error number: this process's language (strerror) and Linux's
// English, which a server words its errors in.
bool diceError(const QString& texto, int numero, const char* ingles)
{
    if (texto.contains(QLatin1String(ingles), Qt::CaseInsensitive))
        return true;
    const QString local = QString::fromLocal8Bit(std::strerror(numero));
    return !local.isEmpty() && texto.contains(local, Qt::CaseInsensitive);
}

} // namespace

DbError::OpenFailure DbError::openFailure() const
{
    if (m_codes.isEmpty())
        return openFailureOf(m_message);
    if (has(isc_login))
        return OpenFailure::AccountRefused;
    if (has(isc_network_error))
        return OpenFailure::NoServer;
    if (has(isc_already_opened))
        return OpenFailure::InUse;
    for (const SystemError& e : m_systemErrors) {
        if (e.kind != SystemError::Kind::Unix)
            continue;
        if (e.code == ENOENT)
            return OpenFailure::FileMissing;
        if (e.code == EACCES || e.code == EPERM)
            return OpenFailure::NoPermission;
    }
    return openFailureOf(m_message);
}

DbError::OpenFailure DbError::openFailureOf(const QString& engineText)
{
    if (engineText.contains(QLatin1String("user name and password are not defined"), Qt::CaseInsensitive))
        return OpenFailure::AccountRefused;
    if (engineText.contains(QLatin1String("Unable to complete network request"), Qt::CaseInsensitive))
        return OpenFailure::NoServer;
    if (engineText.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive))
        return OpenFailure::InUse;
    // The file itself (its open), or the engine's lock folder (its directive access).
    const bool archivo = engineText.contains(QLatin1String("Error while trying to open file"), Qt::CaseInsensitive)
                         || engineText.contains(QLatin1String("operating system directive"), Qt::CaseInsensitive);
    if (archivo && diceError(engineText, ENOENT, "No such file or directory"))
        return OpenFailure::FileMissing;
    if (archivo && diceError(engineText, EACCES, "Permission denied"))
        return OpenFailure::NoPermission;
    return OpenFailure::Other;
}

bool DbError::diskFull() const
{
    if (m_codes.isEmpty())
        return saysDiskFull(m_message);
    // The engine's temporary files (sorts, big results) found no room in any of its folders.
    if (has(isc_out_of_temp_space))
        return true;
    const bool io = has(isc_io_error) || has(isc_io_write_err) || has(isc_io_create_err);
    if (!io)
        return false;
    for (const SystemError& e : m_systemErrors)
        if (sinEspacio(e))
            return true;
    // A server that sent the system's error already worded.
    return m_systemErrors.isEmpty() && saysDiskFull(m_message);
}

bool DbError::saysDiskFull(const QString& engineText)
{
    if (engineText.contains(QLatin1String("No free space found in temporary directories")))
        return true;
    // Only the engine's own I/O error: a file of this workstation that could not be written
    // is not the database's disk.
    if (!engineText.contains(QLatin1String("I/O error during")))
        return false;
    for (const QString& p : palabrasDeDiscoLleno())
        if (engineText.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace kadmo
