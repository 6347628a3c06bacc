#include "client/install/identidad.h"

#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Installation {

namespace {

// The first line tells a description this installer wrote from anything else a database
// administrator may have put there.
const QString kMarca = QStringLiteral("KADMO clinica");

struct Clave {
    const char* seccion;
    const char* clave;
};

// What makes one clinic: its names, sector, fiscal data and city. The logos are files of the
// workstation the clinic was made on and stay out.
const Clave kIdentidad[] = {
    {"Cliente", "nombre"}, {"Cliente", "iniciales"}, {"Cliente", "facultad"},  {"Cliente", "clinica"},
    {"Cliente", "sector"}, {"Cliente", "rfc"},       {"Cliente", "direccion"}, {"Cliente", "colonia"},
    {"Cliente", "ciudad"}, {"Cliente", "estado"},    {"Cliente", "pais"},      {"Cliente", "cp"},
    {"Cliente", "tel"},    {"Cliente", "correoe"},   {"Cliente", "maysucula"}, {"Usuario", "ciudad"},
    {"Usuario", "estado"},
};

} // namespace

QString identidadDeLaEstacion()
{
    const kadmo::IniFile ini(kadmo::Paths::settingsFile());
    QString texto = kMarca + QLatin1Char('\n');
    QString seccion;
    for (const Clave& c : kIdentidad) {
        const QString s = QString::fromLatin1(c.seccion);
        if (s != seccion) {
            texto += QLatin1Char('[') + s + QStringLiteral("]\n");
            seccion = s;
        }
        // A value is one line in the settings file already; a stray line end would start a
        // key of its own here.
        QString valor = ini.readString(s, QString::fromLatin1(c.clave));
        valor.remove(QLatin1Char('\r'));
        valor.replace(QLatin1Char('\n'), QLatin1Char(' '));
        texto += QString::fromLatin1(c.clave) + QLatin1Char('=') + valor + QLatin1Char('\n');
    }
    return texto;
}

void grabarIdentidad(kadmo::Connection& duena, const QString& identidad)
{
    // A comment takes no parameters: the text goes as a literal.
    QString literal = identidad;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QSqlQuery q(duena.database());
    if (!q.exec(QStringLiteral("comment on database is '") + literal + QLatin1Char('\'')))
        throw kadmo::DbError::fromDriver(q.lastError().text());
}

QString leerIdentidad(kadmo::Connection& clinica)
{
    QSqlQuery q(clinica.database());
    if (!q.exec(QStringLiteral("select rdb$description from rdb$database")))
        throw kadmo::DbError::fromDriver(q.lastError().text());
    if (!q.next() || q.value(0).isNull())
        return {};
    const QVariant v = q.value(0);
    const QString texto = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    return texto.startsWith(kMarca) ? texto : QString();
}

QString aplicarIdentidad(const QString& identidad)
{
    kadmo::IniFile ini(kadmo::Paths::settingsFile());
    QString seccion;
    for (const QString& linea : identidad.split(QLatin1Char('\n')).mid(1)) {
        if (linea.startsWith(QLatin1Char('[')) && linea.endsWith(QLatin1Char(']'))) {
            seccion = linea.mid(1, linea.size() - 2);
            continue;
        }
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (seccion.isEmpty() || igual <= 0)
            continue;
        ini.writeString(seccion, linea.left(igual), linea.mid(igual + 1));
    }
    return ini.readString(QStringLiteral("Cliente"), QStringLiteral("nombre"));
}

} // namespace Installation
