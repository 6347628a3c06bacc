/*
 * Creates the restricted Firebird user of the client and grants it rights object by object, over
 * an administrator's connection that the caller supplies. Creating the user and granting are
 * separate calls, and the user has to exist on the server before the grants mean anything. The
 * grants are built from the names in the system tables at that moment, so objects added later need
 * another run. Failures of the engine or of the checks surface as DbError.
 */
#include "client/install/cuentaservidor.h"

#include "platform/data/connection.h"
#include "platform/data/dberror.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Installation {

namespace {

// Names come from the engine's own tables or from the installer; quoted as identifiers so
// no name can change what a statement does.
QString identificador(const QString& nombre) { return QLatin1Char('"') + QString(nombre).replace('"', "\"\"") + '"'; }

// Accepts one capital letter and up to 30 more characters, 31 in all. Lower case is refused
// because the name is later quoted, and a quoted identifier keeps its case: "kadmo" and KADMO
// would be two different users.
void validarUsuario(const QString& usuario)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Z][A-Z0-9_]{0,30}$"));
    if (!valido.match(usuario).hasMatch())
        throw kadmo::DbError(
            QStringLiteral("El nombre de la cuenta del cliente «%1» no es válido: use letras mayúsculas, dígitos y _.")
                .arg(usuario));
}

// Reads the whole first column before returning, so the grants are built from a finished list. The
// names are trimmed because the system tables pad them with blanks, which would end up inside the
// quotes.
QStringList nombres(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw kadmo::DbError::fromDriver(q.lastError().text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

} // namespace

QString usuarioDelCliente() { return QStringLiteral("KADMO_CLIENTE"); }

QString nuevaContrasenaDelCliente()
{
    // Leaves out l, I, O, 0 and 1, which are easily misread. The remaining 57 characters are
    // indexed 0 to 56; sizeof - 1 keeps the terminating null out of the draw.
    static const char kLetras[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += QLatin1Char(kLetras[QRandomGenerator::system()->bounded(int(sizeof(kLetras) - 1))]);
    return out;
}

void crearCuentaDelCliente(kadmo::Connection& administrador, const QString& usuario, const QString& password)
{
    validarUsuario(usuario);
    // The engine takes a user's password only as a literal.
    static const QRegularExpression segura(QStringLiteral("^[A-Za-z0-9]{8,32}$"));
    // Letters and digits only, so the password cannot contain the quote that would end the literal
    // below.
    if (!segura.match(password).hasMatch())
        throw kadmo::DbError(QStringLiteral("La contraseña de la cuenta del cliente debe tener de 8 a 32 letras o "
                                            "dígitos."));
    QSqlQuery q(administrador.database());
    if (!q.exec(QStringLiteral("create or alter user %1 password '%2'").arg(identificador(usuario), password)))
        throw kadmo::DbError::fromDriver(q.lastError().text());
}

void concederDerechosDelCliente(kadmo::Connection& administrador, const QString& usuario)
{
    validarUsuario(usuario);
    QSqlDatabase db = administrador.database();
    const QString a = QStringLiteral(" to user ") + identificador(usuario);
    QStringList sentencias;
    // rdb$relations lists views as well as tables, so one query covers both.
    for (const QString& t : nombres(
             db, QStringLiteral("select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0")))
        sentencias << QStringLiteral("grant select, insert, update, delete on ") + identificador(t) + a;
    for (const QString& p : nombres(
             db,
             QStringLiteral("select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0")))
        sentencias << QStringLiteral("grant execute on procedure ") + identificador(p) + a;
    for (const QString& g : nombres(
             db,
             QStringLiteral("select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0")))
        sentencias << QStringLiteral("grant usage on generator ") + identificador(g) + a;
    for (const QString& e : nombres(
             db,
             QStringLiteral("select rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0")))
        sentencias << QStringLiteral("grant usage on exception ") + identificador(e) + a;
    // A connection whose commit failed ends its own attachment through the monitoring table;
    // an ordinary user sees only its own attachments there, so this reaches no one else's.
    sentencias << QStringLiteral("grant delete on mon$attachments") + a;
    // One transaction for all the grants: if one fails, the account keeps the rights it had before
    // the call.
    administrador.startTransaction();
    try {
        for (const QString& s : sentencias) {
            QSqlQuery q(db);
            if (!q.exec(s))
                throw kadmo::DbError::fromDriver(q.lastError().text() + QStringLiteral(" [") + s + ']');
        }
        administrador.commit();
    } catch (...) {
        // A failing rollback is swallowed so that the throw below still reports the error that
        // stopped the grants.
        try {
            administrador.rollback();
        } catch (const kadmo::DbError&) {
        }
        throw;
    }
}

} // namespace Installation
