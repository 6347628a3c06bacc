/*
 * Creates Firebird database files and runs schema scripts against an open connection. A script is
 * cut into statements, and these go through the Firebird client library when the connection has an
 * attachment handle, or through QSqlQuery when it has none. The two run functions share that
 * choice and differ in how much one transaction covers: a single statement or the whole list.
 * Errors travel as text, where empty means success, and the first one stops the run and becomes a
 * DbError quoting up to 400 characters of the statement.
 */
#include "platform/data/sqlscript.h"

#include <algorithm>

#include "platform/data/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <ibase.h>

namespace kadmo {

namespace {
QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS* p = status;
    // fb_interpret() moves `p` on by one message at each call and returns 0 when none is left, so
    // a status vector with several messages gives them all, joined by spaces.
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// Makes an SQL string literal by doubling inner quotes: it's becomes 'it''s'.
QString quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
} // namespace

void createFirebirdDatabase(const QString& path, const QString& user, const QString& password)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The three values go in with one arg() call, which replaces in a single pass: a %2 inside the
    // path stays as it is.
    const QString sql
        = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8")
              .arg(quoted(path), quoted(user), quoted(password));
    const QByteArray utf8 = sql.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero because there is nothing to attach to yet; the statement itself
    // creates the file and leaves `db` attached to it.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, utf8.constData(), 3, nullptr))
        throw DbError(QStringLiteral("No se pudo crear la base de datos %1: %2").arg(path, statusText(status)));
    // Creating the database left this attachment open, and nothing else holds its handle to close
    // it.
    isc_detach_database(status, &db);
}

// Scans once, building up `current` until the terminator in force appears. After `SET TERM ^ ;` a
// `;` is an ordinary character, so a procedure body stays whole up to its `^`; `SET TERM ; ^` then
// brings `;` back.
QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isqlOnly(
        QStringLiteral("^\\s*(COMMIT(\\s+WORK)?|SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL)\\b.*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);

    // Must run at the moment a statement ends, not after the scan: a SET TERM changes the
    // terminator that the rest of the scan looks for. Blank text, as between two terminators in a
    // row, is dropped.
    auto finish = [&](QString text) {
        text = text.trimmed();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        if (isqlOnly.match(text).hasMatch())
            return;
        statements << text;
    };

    const int n = script.size();
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            // Stops at the line end without consuming it, so the words on both sides of the
            // comment stay apart.
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed takes the rest of the script with it.
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        // Literals and quoted names are copied whole, so a terminator or `--` inside them has no
        // effect. A doubled quote does not end one: 'it''s;' is a single literal. If the closing
        // quote is missing, the rest of the script is copied and the loop ends.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // The terminator may be longer than one character, so a whole slice is compared.
        if (script.mid(i, terminator.size()) == terminator) {
            finish(current);
            current.clear();
            i += terminator.size();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement needs no terminator after it.
    finish(current);
    return statements;
}

namespace {

// One statement in a transaction of its own, through the client library, so the wait for
// locks has a bound (the driver's transactions wait for ever).
QString runWithLockTimeout(unsigned attachment, const QStringList& statements, int lockTimeout, QString* failed)
{
    // The timeout option is followed by its length, 1, and a value of that one byte. The clamp
    // keeps it within a positive char: 0 becomes 1 and 300 becomes 127.
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_concurrency,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        1,
                        char(std::clamp(lockTimeout, 1, 127))};
    ISC_STATUS_ARRAY status;
    // A copy of the connection's own handle: it is used here but not detached, since the
    // connection goes on using it.
    isc_db_handle db = attachment;
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb))
        return statusText(status);
    bool fallo = false;
    for (const QString& statement : statements) {
        const QByteArray utf8 = statement.toUtf8();
        if (isc_dsql_execute_immediate(status, &db, &tr, 0, utf8.constData(), SQL_DIALECT_V6, nullptr)) {
            *failed = statement;
            fallo = true;
            break;
        }
    }
    // After a failed statement the commit is not attempted. The message is read before the
    // rollback, which reports into a vector of its own. `failed` stays empty when it is the start
    // or the commit that fails.
    if (fallo || isc_commit_transaction(status, &tr)) {
        const QString text = statusText(status);
        ISC_STATUS_ARRAY ignored;
        if (tr)
            isc_rollback_transaction(ignored, &tr);
        // Empty text would read as success, so a failure without a message still returns a word.
        return text.isEmpty() ? QStringLiteral("error") : text;
    }
    return {};
}

// Both paths deliver only text, so a lock held elsewhere is recognised by the engine's English
// wording.
bool inUse(const QString& text)
{
    return text.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive)
           || text.contains(QLatin1String(" is in use"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive);
}

} // namespace

void runSqlScript(Connection& connection, const QString& script, int lockTimeout)
{
    // The scripts change the schema: this attachment's kept statements go first.
    connection.dropKeptStatements();
    const unsigned attachment = connection.attachmentHandle();
    QSqlDatabase db = connection.database();
    // If the second of three statements fails, the first stays committed and the third does not
    // run.
    for (const QString& statement : splitSqlScript(script)) {
        QString error;
        if (attachment) {
            QString failed;
            error = runWithLockTimeout(attachment, {statement}, lockTimeout, &failed);
        } else {
            // `lockTimeout` has no effect on this path.
            QSqlQuery q(db);
            if (!q.exec(statement))
                error = q.lastError().text();
        }
        if (error.isEmpty())
            continue;
        if (inUse(error))
            throw DbError(QStringLiteral("La base de datos está en uso en otra estación y no se pudo cambiar. Cierre "
                                         "Kadmo en las demás estaciones y vuelva a intentarlo.\n%1\n-- en la "
                                         "sentencia:\n%2")
                              .arg(error, statement.left(400)));
        throw DbError(QStringLiteral("%1\n-- en la sentencia:\n%2").arg(error, statement.left(400)));
    }
}

void runSqlTogether(Connection& connection, const QStringList& statements, int lockTimeout)
{
    connection.dropKeptStatements();
    const unsigned attachment = connection.attachmentHandle();
    QString failed;
    QString error;
    if (attachment) {
        // One call with the whole list means one transaction, so a failure at any statement undoes
        // those before it.
        error = runWithLockTimeout(attachment, statements, lockTimeout, &failed);
    } else {
        connection.startTransaction();
        for (const QString& statement : statements) {
            // Created anew each turn, so no query is still open at the commit or rollback below.
            QSqlQuery q(connection.database());
            if (!q.exec(statement)) {
                error = q.lastError().text();
                failed = statement;
                break;
            }
        }
        if (error.isEmpty())
            connection.commit();
        else
            connection.rollback();
    }
    if (error.isEmpty())
        return;
    // One arg() call again, so a `%1` within the SQL is not taken for a place to fill.
    if (inUse(error))
        throw DbError(QStringLiteral("La base de datos está en uso en otra estación y no se pudo cambiar. Cierre "
                                     "Kadmo en las demás estaciones y vuelva a intentarlo.\n%1\n-- en la "
                                     "sentencia:\n%2")
                          .arg(error, failed.left(400)));
    throw DbError(QStringLiteral("%1\n-- en la sentencia:\n%2").arg(error, failed.left(400)));
}

} // namespace kadmo
