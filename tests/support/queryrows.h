#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace kadmo::test {

// What the database holds, as tests compare it: one text per row, its columns trimmed
// and joined by "|", a null as "<null>"; a statement that fails gives "ERROR: " and why.
inline QStringList queryRows(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {QStringLiteral("ERROR: ") + q.lastError().text()};
    QStringList out;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString().trimmed());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace kadmo::test
