#pragma once
// The patients the look-up benchmarks search: written by a PSQL loop of the benchmark's own
// database, a block of rows a call, with the same names, file numbers and folios at every
// size and in every program.
//
// Patients are numbered k = 0, 1, ...: folio 10,000,000 + k; file number
// (k mod 99999) + 1 padded to five digits, "/", and the year 30 + k / 99999 (so a million
// patients take eleven years of numbers, as a clinic's would); the paternal surname five
// syllables of k in base 20, most significant first, so the first four syllables of a
// surname are shared by exactly 20 patients at every size. Every patient is MARIA JOSE, maternal
// surname LOPEZ, with an admission (box 1, note 500,000 + k) and a file of campus LRV, centre CA.
#include "platform/data/keptstatements.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kadmo::bench::pacientes {

constexpr int kFolioBase = 10000000;
inline const char* const kSilabas = "BACADEFEGAHIJOLAMANEPORASATEVAZUROLIMONU";

inline QString expedienteDe(int k)
{
    return QStringLiteral("%1/%2").arg(k % 99999 + 1, 5, 10, QLatin1Char('0')).arg(30 + k / 99999);
}

inline QString paternoDe(int k)
{
    QString p;
    int x = k;
    for (int i = 0; i < 5; ++i) {
        p.prepend(QString::fromLatin1(kSilabas + 2 * (x % 20), 2));
        x /= 20;
    }
    return p;
}

// A spread of the patients that exist at size n, the same at every run.
inline int paciente(int n, int i) { return int((quint64(i) * 2654435761u + 12345u) % quint64(n)); }

// The PSQL loop that writes patients [desde, hasta) in one call: no round-trip per row.
// Created with a plain exec() (Qt would read the ':' of the PSQL variables as its own
// placeholders in a prepared text).
inline QString procedimientoPoblar()
{
    return QStringLiteral(
               "CREATE PROCEDURE KB_POBLAR (DESDE INTEGER, HASTA INTEGER) AS "
               "DECLARE K INTEGER; DECLARE X INTEGER; DECLARE I INTEGER; DECLARE P VARCHAR(40); DECLARE E VARCHAR(8); "
               "DECLARE S CHAR(40) = '%1'; "
               "BEGIN "
               "  K = DESDE; "
               "  WHILE (K < HASTA) DO BEGIN "
               "    X = K; P = ''; I = 0; "
               "    WHILE (I < 5) DO BEGIN P = SUBSTRING(S FROM 1 + 2 * MOD(X, 20) FOR 2) || P; X = X / 20; I = I + 1; "
               "END "
               "    E = LPAD(MOD(K, 99999) + 1, 5, '0') || '/' || (30 + K / 99999); "
               "    INSERT INTO datosgenerales (FOLIO, PATERNO, MATERNO, PACIENTE, EDAD, SEXO, TIPOPACIENTE, FECHA_NAC, "
               "NOMBRE) "
               "      VALUES (%2 + :K, :P, 'LOPEZ', 'MARIA JOSE', 20 + MOD(:K, 60), 'F', 'A', DATE '1950-01-01' + "
               "MOD(:K, 20000), "
               "              'MARIA JOSE ' || :P || ' LOPEZ'); "
               "    INSERT INTO admision (FOLIO, FECHA, NUM_CAJA, NOTA_VTA, TIPOADMISION, CANALIZADOA, NOMBRE, STATUS, "
               "CENTRO) "
               "      VALUES (%2 + :K, DATE '2020-01-01' + MOD(:K, 1500), 1, 500000 + :K, 'N', 0, '', 'AU', 'CA'); "
               "    INSERT INTO expedientes (CAMPUS, EXPEDIENTE, FECHA_AP, NOMBRE, FOLIO, NUM_CAJA, NOTA_VTA, STATUS, "
               "PRESTACION, CENTRO) "
               "      VALUES ('LRV', :E, DATE '2020-01-01' + MOD(:K, 1500), 'MARIA JOSE ' || :P || ' LOPEZ', %2 + :K, "
               "1, 500000 + :K, "
               "              'AU', 1, 'CA'); "
               "    K = K + 1; "
               "  END "
               "END")
        .arg(QString::fromLatin1(kSilabas))
        .arg(kFolioBase);
}

inline void ejecutar(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// Writes patients [desde, hasta) on the clinic database `db` (whose connection commits
// each statement), then refreshes the statistics of the indexes the look-ups read, as a
// database's maintenance would keep them. Says on stdout how long the writing took.
inline void poblar(QSqlDatabase db, int desde, int hasta)
{
    if (hasta <= desde)
        return;
    QElapsedTimer t;
    t.start();
    QSqlQuery existe(db);
    if (!existe.exec(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = 'KB_POBLAR'")))
        throw std::runtime_error(existe.lastError().text().toStdString());
    if (!existe.next()) {
        QSqlQuery ddl(db);
        if (!ddl.exec(procedimientoPoblar()))
            throw std::runtime_error(ddl.lastError().text().toStdString());
    }
    existe.finish();
    const int bloque = 50000;
    for (int k = desde; k < hasta; k += bloque)
        ejecutar(db, QStringLiteral("EXECUTE PROCEDURE KB_POBLAR(?, ?)"), {k, std::min(hasta, k + bloque)});
    std::printf("%d patients written in %.1f s (PSQL loop, %d a call)\n", hasta - desde, double(t.elapsed()) / 1000.0,
                bloque);
    for (const char* ix : {"PK_EXPEDIENTES", "PK_DATOSGENERALES", "PK_ADMISION", "PK_CTROATENCION",
                           "IX_EXPEDIENTES_FOLIO", "IX_EXPEDIENTES_CENTRO", "IX_DATOSGENERALES_PATERNO"}) {
        QSqlQuery hay(db);
        hay.exec(QStringLiteral("select 1 from rdb$indices where rdb$index_name = '%1'").arg(QLatin1String(ix)));
        if (hay.next())
            ejecutar(db, QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(ix)));
    }
}

// The engine's plan for a prepared query, read through the client library.
inline QString planDe(QSqlQuery& q)
{
    const QVariant h = q.result()->handle();
    // The IBASE driver hands out the statement handle itself.
    if (!h.isValid() || h.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return QStringLiteral("(plan not available)");
    isc_stmt_handle stmt = h.value<isc_stmt_handle>();
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_get_plan;
    char buffer[4096];
    if (isc_dsql_sql_info(status, &stmt, 1, &item, sizeof buffer, buffer) || buffer[0] != isc_info_sql_get_plan)
        return QStringLiteral("(plan not available)");
    const int len = isc_vax_integer(buffer + 1, 2);
    return QString::fromUtf8(buffer + 3, len).simplified();
}

// The plan of a query text on `db`, prepared and let go.
inline QString planDe(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return QStringLiteral("(does not prepare: %1)").arg(q.lastError().text());
    return planDe(q);
}

// The sizes KADMO_BENCH_PACIENTES names (comma-separated), `porOmision` without it; ascending.
inline std::vector<int> tamanos(const QString& porOmision)
{
    std::vector<int> out;
    const QString env = qEnvironmentVariable("KADMO_BENCH_PACIENTES");
    for (const QString& s : (env.isEmpty() ? porOmision : env).split(QLatin1Char(',')))
        if (s.trimmed().toInt() > 0)
            out.push_back(s.trimmed().toInt());
    std::sort(out.begin(), out.end());
    return out;
}

// A query text with its named parameters (":NAME") as the client library's '?'.
inline QString marcasPosicionales(const QString& sql)
{
    QString t = sql;
    t.replace(QRegularExpression(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*")), QStringLiteral("?"));
    return t;
}

// A SELECT on a statement of `guardadas`, run with the values of look-up i; every value read
// as text, the rows a look-up found counted.
inline void mantenido(benchmark::State& state, kadmo::fb::KeptStatements& guardadas, const QString& sql,
                      const std::function<QVariantList(int)>& valores)
{
    kadmo::fb::Failure falla;
    kadmo::fb::KeptStatement* st = guardadas.statement(marcasPosicionales(sql), &falla);
    if (!st) {
        state.SkipWithError(("not a kept statement: " + falla.text).toUtf8().constData());
        return;
    }
    std::vector<QVector<QVariant>> filas;
    int i = 0;
    qint64 total = 0;
    for (auto _ : state) {
        if (!st->run(valores(i++), filas, &falla)) {
            state.SkipWithError(falla.text.toUtf8().constData());
            return;
        }
        for (const auto& f : filas)
            for (const QVariant& v : f)
                benchmark::DoNotOptimize(v.toString());
        total += qint64(filas.size());
    }
    state.counters["filas"] = benchmark::Counter(double(total) / double(std::max(1, i)));
}

} // namespace kadmo::bench::pacientes
