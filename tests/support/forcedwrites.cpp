/*
 * Changes the write mode as a side effect of attaching: a parameter block carries the setting and
 * the login, the engine applies it during the attach, and the attachment is closed at once without
 * running a statement.
 */
#include "forcedwrites.h"

#include <QByteArray>
#include <ibase.h>

#include <stdexcept>
#include <string>

namespace kadmo::test {

void setForcedWrites(const QString& databaseFile, bool on)
{
    const QByteArray path = databaseFile.toUtf8();
    const QByteArray user = "SYSDBA";
    const QByteArray password = "masterkey";
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // Tag, length byte, value: one byte long here, 1 or 0.
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // Length 0 tells the API that the path is null-terminated.
    if (isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData())) {
        char buffer[512];
        const ISC_STATUS* p = status;
        std::string text;
        // Each call advances p to the next message and returns 0 after the last.
        while (fb_interpret(buffer, sizeof buffer, &p))
            text += std::string(buffer) + ' ';
        throw std::runtime_error("forced writes of " + path.toStdString() + ": " + text);
    }
    isc_detach_database(status, &db);
}

} // namespace kadmo::test
