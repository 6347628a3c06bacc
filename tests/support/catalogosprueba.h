#pragma once
// What the catalog windows' tests share: statements on the clinic database, counting rows,
// and typing into a cell of a catalog's grid as its user does.
#include "testinstallation.h"

#include "client/catalogos/catalogo.h"
#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"

#include <QSqlQuery>

namespace kadmo::test::catalogos {

inline void sql(const QString& s) { TestInstallation::exec(Installation::clinicDatabase(), s); }

// The first column of the first row of a query on the clinic database.
inline QVariant uno(const QString& consulta)
{
    QSqlQuery q(DMOdonto->Qry000->connection()->database());
    if (!q.exec(consulta) || !q.next())
        return QVariant();
    return q.value(0);
}

inline int cuenta(const QString& tabla, const QString& where)
{
    return uno("select count(*) from " + tabla + " where " + where).toInt();
}

// Types a value into a cell of the current row and presses Enter on it, as the grid does.
inline bool teclearEn(::catalogos::TCatalogo& w, int columna, const QVariant& valor)
{
    const QModelIndex i = w.Modelo->index(w.Modelo->currentRow(), columna);
    w.DBGrid1->setCurrentIndex(i);
    w.Modelo->setData(i, valor);
    return w.DBGrid1Enter(i);
}

inline bool teclear(::catalogos::TCatalogo& w, const QString& campo, const QVariant& valor)
{
    return teclearEn(w, w.columna(campo), valor);
}

inline QStringList textos(kadmo::RecordingSink& sink) { return sink.last().document.texts(); }

} // namespace kadmo::test::catalogos
