#pragma once
// The clinic of the file-loan and label tests: a second centre of the campus, files of the
// login centre and of the other one, students of the school and of another faculty.
#include "caja/apertura_fixture.h"

#include <QDate>

namespace prestamos_fixture {

using apertura::clinica;
using apertura::registro;

inline void local(const QString& sql, const QVariantList& values = {})
{
    kadmo::test::TestInstallation::exec(Installation::localDatabase(), sql, values);
}

// A patient file of the campus with its authorised admission and general data.
inline void expediente(int folio, const QString& numero, const QString& centro, const QString& paterno,
                       const QString& materno, const QString& nombre, const QDate& apertura = QDate::currentDate(),
                       const QString& status = QStringLiteral("AU"))
{
    apertura::admision(folio, centro, paterno, materno, nombre, QDate(1990, 1, 1), 35);
    clinica(QStringLiteral("update datosgenerales set domicilio = 'CALLE PINO 12', colonia = 'CENTRO', "
                           "ciudad = 'LOS REYES', cod_postal = 80000 where folio = ?"),
            {folio});
    clinica(
        QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, nota_vta, "
                       "status, prestacion, num_empl, centro) values ('LRV', ?, ?, ?, ?, 1, 0, ?, 1, 0, ?)"),
        {numero, apertura, paterno + QLatin1Char(' ') + materno + QLatin1Char(' ') + nombre, folio, status, centro});
}

inline void centroBosque()
{
    clinica(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')"));
}

} // namespace prestamos_fixture

namespace prestamos_fixture {

// A text of exactly n characters of the widest capitals in names, words of nine letters, to
// fill a column to the width its table allows.
inline QString largo(int n, const QString& palabra = QStringLiteral("WWMMWWMMW"))
{
    QString t;
    while (t.size() < n)
        t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + palabra;
    t.truncate(n);
    while (t.endsWith(QLatin1Char(' ')))
        t[t.size() - 1] = QLatin1Char('W');
    return t;
}

} // namespace prestamos_fixture
