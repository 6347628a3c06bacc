#include "platform/data/dberror.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <ibase.h>

namespace kadmo {

namespace {

// What a write that found no room returns: a full disk, or the owner's quota used up.
bool sinEspacio(const DbError::SystemError& e)
{
    if (e.kind == DbError::SystemError::Kind::Unix)
        return e.code == ENOSPC || e.code == EDQUOT;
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
                      QStringLiteral("There is not enough space on the disk")};
        for (int e : {ENOSPC, EDQUOT}) {
            const QString local = QString::fromLocal8Bit(std::strerror(e));
            if (!local.isEmpty() && !p.contains(local))
                p << local;
        }
        return p;
    }();
    return palabras;
}

} // namespace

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
