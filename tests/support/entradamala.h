#pragma once
// What the bad-input tests share: a fingerprint of a database, to show that nothing was
// written, and long texts.
#include "queryrows.h"

#include "platform/data/connection.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace kadmo::test {

// What a database holds: every row of every table, table by table ("nothing written"
// compares it whole), and the row count of every table in one statement (cheap enough for
// every case). One connection per file; each statement sees what others committed.
class Huella {
public:
    explicit Huella(const QString& file) : m_c(QStringLiteral("huella"), kadmo::DriverKind::Firebird)
    {
        m_c.setParams({QStringLiteral("Database=") + file, QStringLiteral("User_Name=SYSDBA"),
                       QStringLiteral("Password=masterkey")});
        m_tablas
            = queryRows(m_c.database(),
                        QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 "
                                       "and rdb$view_blr is null order by 1"));
        // The table names come from the system table itself.
        QStringList cuentas;
        for (const QString& t : std::as_const(m_tablas))
            cuentas << QStringLiteral("(select count(*) from \"%1\")").arg(t);
        m_sqlCuentas
            = QStringLiteral("select ") + cuentas.join(QLatin1Char(',')) + QStringLiteral(" from rdb$database");
    }
    QMap<QString, QStringList> contenido()
    {
        QMap<QString, QStringList> out;
        for (const QString& t : std::as_const(m_tablas))
            out[t] = queryRows(m_c.database(), QStringLiteral("select * from \"%1\"").arg(t));
        return out;
    }
    QStringList cuentas() { return queryRows(m_c.database(), m_sqlCuentas); }
    QStringList filas(const QString& sql) { return queryRows(m_c.database(), sql); }

private:
    kadmo::Connection m_c;
    QStringList m_tablas;
    QString m_sqlCuentas;
};

// `pieza` repeated `veces` times.
inline QString repetido(const QString& pieza, int veces) { return pieza.repeated(veces); }

} // namespace kadmo::test
