#pragma once
// What the clinic and finance databases hold of one note of the file service
// (notaservicio.h), for the tests that stop a workstation part-way and then check that the
// note is whole or absent in both books.
#include "notaservicio.h"
#include "queryrows.h"

#include "platform/data/connection.h"

namespace kadmo::test {

inline QString primerValor(kadmo::Connection& c, const QString& sql)
{
    const QStringList r = queryRows(c.database(), sql);
    return r.isEmpty() ? QString() : r.first();
}

// "tabla=<rows>" for each table the note writes, then "importe=<sum of its lines>".
inline QStringList huellaDeNota(kadmo::Connection& clinica, int caja, int nota)
{
    QStringList out;
    const QString k = QStringLiteral(" where num_caja = %1 and nota_vta = %2").arg(caja).arg(nota);
    for (const QString& t : tablasDeLaNota()) {
        const QString tabla = t.section(QLatin1Char('='), 0, 0);
        out << tabla + QLatin1Char('=') + primerValor(clinica, QStringLiteral("select count(*) from ") + tabla + k);
    }
    out << QStringLiteral("importe=")
               + primerValor(clinica,
                             QStringLiteral("select cast(sum(precio * cant) as numeric(9,2)) from detallevtas") + k);
    return out;
}

// The same of a note that is not there at all.
inline QStringList huellaDeNotaAusente()
{
    QStringList out;
    for (const QString& t : tablasDeLaNota())
        out << t.section(QLatin1Char('='), 0, 0) + QStringLiteral("=0");
    out << QStringLiteral("importe=<null>");
    return out;
}

// The same of a whole note of `importe` pesos.
inline QStringList huellaDeNotaEntera(const QString& importe)
{
    QStringList out = tablasDeLaNota();
    out << QStringLiteral("importe=") + importe;
    return out;
}

} // namespace kadmo::test
