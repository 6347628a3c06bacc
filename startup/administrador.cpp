/*
 * Registers the first administrator of a database and words the outcome for the user. The lookup
 * and the inserts share one transaction, so the user row and its rights row are stored together or
 * not at all. An existing user with access 'AM' prevents a new one, but if it is the requested
 * user and has no rights row, that row is added. SQL failures become DbError exceptions, which
 * pass to the caller after the rollback.
 */
#include "administrador.h"

#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/security/passwordhash.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace administrador {

namespace {

// Values bind by position, so their order must follow the question marks in the statement. A
// failed prepare or exec throws, so a returned query has already run.
QSqlQuery ejecutar(kadmo::Connection& c, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw kadmo::DbError(q.lastError().text());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (!q.exec())
        throw kadmo::DbError(q.lastError().text());
    return q;
}

// The rights of the first administrator: the control panel and every catalog.
void insertarDerechos(kadmo::Connection& c, const Datos& d)
{
    QStringList columnas = {QStringLiteral("ORIGEN"), QStringLiteral("CENTRO"), QStringLiteral("USUARIO"),
                            QStringLiteral("ACCESO"), QStringLiteral("A3")};
    QVariantList valores = {d.origen, QString(), d.usuario, QStringLiteral("AM"), QStringLiteral("S")};
    for (int b = 1; b <= 10; ++b) {
        columnas << QStringLiteral("B%1").arg(b);
        valores << QStringLiteral("S");
    }
    // One mark per column: the five fixed ones plus B1 to B10 give 15, the same count and order as
    // the values.
    QStringList marcas;
    for (int i = 0; i < columnas.size(); ++i)
        marcas << QStringLiteral("?");
    ejecutar(c,
             QStringLiteral("insert into usuarios_m (%1) values (%2)")
                 .arg(columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
             valores);
}

} // namespace

// The caller may pass null for existente; otherwise it is written only when an 'AM' user was
// found, even if that user then receives rights.
Resultado crear(kadmo::Connection& clinica, const Datos& d, QString* existente)
{
    clinica.ensureOpen();
    // Kept outside the try, so a failure to start does not lead to a rollback.
    clinica.startTransaction();
    try {
        Resultado r = Resultado::YaExiste;
        // The requested user sorts first when it is among the 'AM' users, else the first by name
        // is returned. Without that order another administrator could hide that the requested one
        // has no rights. The second column counts the user's rights rows.
        QSqlQuery am = ejecutar(clinica,
                                QStringLiteral("select first 1 trim(u.usuario), "
                                               "(select count(*) from usuarios_m m where m.usuario = "
                                               "u.usuario) from controlusuarios u where u.acceso = 'AM' "
                                               "order by case when u.usuario = ? then 0 else 1 end, "
                                               "u.usuario"),
                                {d.usuario});
        if (am.next()) {
            const QString nombre = am.value(0).toString();
            if (existente)
                *existente = nombre;
            // The administrator of an earlier run whose rights row never got written.
            if (nombre == d.usuario && am.value(1).toInt() == 0) {
                insertarDerechos(clinica, d);
                r = Resultado::DerechosAgregados;
            }
        } else {
            ejecutar(clinica,
                     QStringLiteral("insert into controlusuarios (usuario, nombre, nombrecorto, num_caja, pass, turno, "
                                    "acceso, centro, origen) values (?, 'ADMINISTRADOR', 'Administrador', '1', ?, "
                                    "'CO', 'AM', '', ?)"),
                     {d.usuario, kadmo::hashPassword(d.password), d.origen});
            insertarDerechos(clinica, d);
            r = Resultado::Creado;
        }
        // Inside the try, so an exception from the commit also reaches the rollback.
        clinica.commit();
        return r;
    } catch (...) {
        clinica.rollback();
        throw;
    }
}

QString mensaje(Resultado r, const QString& usuario, const QString& existente)
{
    switch (r) {
    case Resultado::Creado:
        return QStringLiteral("Se registró el administrador \"%1\"; ingrese con él a KADMO.").arg(usuario);
    case Resultado::DerechosAgregados:
        return QStringLiteral("El administrador \"%1\" ya existía sin permisos; se le agregaron.").arg(usuario);
    case Resultado::YaExiste:
        break;
    }
    // YaExiste breaks out of the switch to this text, the only one that names existente instead of
    // usuario.
    return QStringLiteral("La base de datos ya tiene un administrador (\"%1\"); no se creó otro. Ingrese a KADMO "
                          "con él.")
        .arg(existente);
}

} // namespace administrador
