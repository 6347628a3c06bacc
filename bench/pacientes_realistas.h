#pragma once
// Patients with the surnames of a real front desk, for the name searches: 4,000 distinct
// surnames (real ones first, then made-up ones of the same shape) drawn with Zipf's law, so
// the commonest (GARCIA) is on about a tenth of the paternal and of the maternal surnames
// and most surnames are rare; 60 given names, one or two of them. Each name of a patient is
// drawn on its own, so the paternal surname says nothing of the maternal one (about 2 % of
// the patients carry the same surname twice, as the law's squares give) and whole names are
// mostly few patients each. Written by a PSQL loop of the benchmark's own database, a block
// of rows a call, the same at every size: patient k has folio 10,000,000 + k, the file
// number of bench/pacientes.h, an admission (box 1, note 500,000 + k) and a file of campus
// LRV, centre CA.
#include "pacientes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <cmath>

namespace kadmo::bench::realistas {

constexpr int kApellidos = 4000;

inline const QStringList& reales()
{
    static const QStringList r
        = {QStringLiteral("GARCIA"),    QStringLiteral("HERNANDEZ"),   QStringLiteral("MARTINEZ"),
           QStringLiteral("LOPEZ"),     QStringLiteral("GONZALEZ"),    QStringLiteral("RODRIGUEZ"),
           QStringLiteral("PEREZ"),     QStringLiteral("SANCHEZ"),     QStringLiteral("RAMIREZ"),
           QStringLiteral("CRUZ"),      QStringLiteral("FLORES"),      QStringLiteral("GOMEZ"),
           QStringLiteral("MORALES"),   QStringLiteral("VAZQUEZ"),     QStringLiteral("REYES"),
           QStringLiteral("JIMENEZ"),   QStringLiteral("TORRES"),      QStringLiteral("DIAZ"),
           QStringLiteral("GUTIERREZ"), QStringLiteral("RUIZ"),        QStringLiteral("MENDOZA"),
           QStringLiteral("AGUILAR"),   QStringLiteral("ORTIZ"),       QStringLiteral("MORENO"),
           QStringLiteral("CASTILLO"),  QStringLiteral("ROMERO"),      QStringLiteral("ALVAREZ"),
           QStringLiteral("MENDEZ"),    QStringLiteral("CHAVEZ"),      QStringLiteral("RIVERA"),
           QStringLiteral("JUAREZ"),    QStringLiteral("RAMOS"),       QStringLiteral("DOMINGUEZ"),
           QStringLiteral("HERRERA"),   QStringLiteral("MEDINA"),      QStringLiteral("CASTRO"),
           QStringLiteral("VARGAS"),    QStringLiteral("GUZMAN"),      QStringLiteral("VELAZQUEZ"),
           QStringLiteral("MUÑOZ"),     QStringLiteral("ROJAS"),       QStringLiteral("DE LA CRUZ"),
           QStringLiteral("CONTRERAS"), QStringLiteral("SALAZAR"),     QStringLiteral("LUNA"),
           QStringLiteral("ORTEGA"),    QStringLiteral("SANTIAGO"),    QStringLiteral("GUERRERO"),
           QStringLiteral("BAUTISTA"),  QStringLiteral("CORTES"),      QStringLiteral("SOTO"),
           QStringLiteral("ALVARADO"),  QStringLiteral("ESPINOZA"),    QStringLiteral("LARA"),
           QStringLiteral("AVILA"),     QStringLiteral("RIOS"),        QStringLiteral("CERVANTES"),
           QStringLiteral("SILVA"),     QStringLiteral("DELGADO"),     QStringLiteral("VEGA"),
           QStringLiteral("MARQUEZ"),   QStringLiteral("SANDOVAL"),    QStringLiteral("CARRILLO"),
           QStringLiteral("LEON"),      QStringLiteral("MEJIA"),       QStringLiteral("SOLIS"),
           QStringLiteral("ROSAS"),     QStringLiteral("IBARRA"),      QStringLiteral("NÚÑEZ"),
           QStringLiteral("PEÑA"),      QStringLiteral("ORDÓÑEZ"),     QStringLiteral("IBÁÑEZ"),
           QStringLiteral("DEL VALLE"), QStringLiteral("ZUBIZARRETA"), QStringLiteral("OCHOA"),
           QStringLiteral("XOCHIHUA")};
    return r;
}

// The surname of rank r (1 the commonest).
inline QString apellido(int r)
{
    if (r <= reales().size())
        return reales().at(r - 1);
    static const char* const silabas = "BACADEGAJOLAMANEPORASATEVIZUCHOLI";
    static const char* const finales[] = {"EZ", "ES", "A", "O", "ON", "AR", "ILLO", ""};
    int x = r - reales().size() - 1;
    QString a;
    for (int i = 0; i < 3; ++i) {
        a += QString::fromLatin1(silabas + 2 * (x % 16), 2);
        x /= 16;
    }
    return a + QLatin1String(finales[(r * 7) % 8]);
}

inline const QStringList& nombres()
{
    static const QStringList n = {QStringLiteral("MARIA"),      QStringLiteral("JOSE"),     QStringLiteral("JUAN"),
                                  QStringLiteral("ANA"),        QStringLiteral("LUIS"),     QStringLiteral("GUADALUPE"),
                                  QStringLiteral("CARLOS"),     QStringLiteral("JESUS"),    QStringLiteral("FRANCISCO"),
                                  QStringLiteral("ALEJANDRO"),  QStringLiteral("MIGUEL"),   QStringLiteral("FERNANDO"),
                                  QStringLiteral("PATRICIA"),   QStringLiteral("ROSA"),     QStringLiteral("ELENA"),
                                  QStringLiteral("LAURA"),      QStringLiteral("JORGE"),    QStringLiteral("RICARDO"),
                                  QStringLiteral("DANIEL"),     QStringLiteral("ROBERTO"),  QStringLiteral("SOFIA"),
                                  QStringLiteral("VALENTINA"),  QStringLiteral("CAMILA"),   QStringLiteral("REGINA"),
                                  QStringLiteral("XIMENA"),     QStringLiteral("DIEGO"),    QStringLiteral("SANTIAGO"),
                                  QStringLiteral("MATEO"),      QStringLiteral("EMILIANO"), QStringLiteral("LEONARDO"),
                                  QStringLiteral("ISABEL"),     QStringLiteral("TERESA"),   QStringLiteral("JAVIER"),
                                  QStringLiteral("ANTONIO"),    QStringLiteral("MANUEL"),   QStringLiteral("PEDRO"),
                                  QStringLiteral("SERGIO"),     QStringLiteral("ARTURO"),   QStringLiteral("RAUL"),
                                  QStringLiteral("EDUARDO"),    QStringLiteral("ANDREA"),   QStringLiteral("GABRIELA"),
                                  QStringLiteral("MONICA"),     QStringLiteral("ADRIANA"),  QStringLiteral("CLAUDIA"),
                                  QStringLiteral("VERONICA"),   QStringLiteral("SILVIA"),   QStringLiteral("LETICIA"),
                                  QStringLiteral("MARTHA"),     QStringLiteral("ALICIA"),   QStringLiteral("BEATRIZ"),
                                  QStringLiteral("RAQUEL"),     QStringLiteral("ÁNGEL"),    QStringLiteral("JOSÉ LUIS"),
                                  QStringLiteral("MARÍA"),      QStringLiteral("RAMÓN"),    QStringLiteral("ITZEL"),
                                  QStringLiteral("CUAUHTEMOC"), QStringLiteral("BRENDA"),   QStringLiteral("KARLA")};
    return n;
}

// Rank of a surname for a uniform draw u in [0, 1): the inverse of Zipf's cumulative law
// (harmonic numbers as logarithms), the same formula as the PSQL below.
inline int rango(double u)
{
    const double g = 0.5772156649;
    const int r = int(std::floor(std::exp(u * (std::log(double(kApellidos)) + g) - g) + 0.5));
    return std::clamp(r, 1, kApellidos);
}

// Uniform draw i of patient k, as KB_SORTEO makes it. (k, i) is mixed before it is spread:
// spread alone, the draws of one patient were a few millionths apart, and a patient's two
// surnames were nearly always the same.
inline double sorteo(int k, int i)
{
    quint64 x = (quint64(k) * 8u + quint64(i)) % 4294967296ull;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        x ^= x >> 16;
        x = (x * 73244475ull) % 4294967296ull;
    }
    x ^= x >> 16;
    return double(x) / 4294967296.0;
}

// The same draw in PSQL (BIGINT arithmetic: every product stays below 2^59).
inline QString funcionSorteo()
{
    return QStringLiteral("CREATE FUNCTION KB_SORTEO (K INTEGER, I INTEGER) RETURNS DOUBLE PRECISION AS "
                          "DECLARE X BIGINT; "
                          "BEGIN "
                          "  X = MOD(CAST(K AS BIGINT) * 8 + I, 4294967296); "
                          "  X = BIN_XOR(X, BIN_SHR(X, 16)); X = MOD(X * 73244475, 4294967296); "
                          "  X = BIN_XOR(X, BIN_SHR(X, 16)); X = MOD(X * 73244475, 4294967296); "
                          "  X = BIN_XOR(X, BIN_SHR(X, 16)); "
                          "  RETURN X / 4294967296e0; "
                          "END");
}

inline int rangoPaterno(int k) { return rango(sorteo(k, 1)); }
inline int rangoMaterno(int k) { return rango(sorteo(k, 2)); }
inline QString paternoDe(int k) { return apellido(rangoPaterno(k)); }
inline QString maternoDe(int k) { return apellido(rangoMaterno(k)); }
inline QString nombreDe(int k)
{
    const int n = int(sorteo(k, 3) * nombres().size());
    const int otro = int(sorteo(k, 4) * nombres().size() * 3);
    return otro < nombres().size() ? nombres().at(n) + QLatin1Char(' ') + nombres().at(otro) : nombres().at(n);
}

inline QString procedimiento()
{
    return QStringLiteral(
               "CREATE PROCEDURE KB_POBLAR_REALES (DESDE INTEGER, HASTA INTEGER) AS "
               "DECLARE K INTEGER; DECLARE P VARCHAR(40); DECLARE M VARCHAR(40); DECLARE N VARCHAR(70); "
               "DECLARE N2 VARCHAR(40); DECLARE E VARCHAR(8); DECLARE U DOUBLE PRECISION; DECLARE R INTEGER; "
               "DECLARE I INTEGER; DECLARE J INTEGER; "
               "BEGIN "
               "  K = DESDE; "
               "  WHILE (K < HASTA) DO BEGIN "
               "    U = KB_SORTEO(:K, 1); "
               "    R = FLOOR(EXP(U * (LN(%1e0) + 0.5772156649e0) - 0.5772156649e0) + 0.5e0); "
               "    IF (R < 1) THEN R = 1; IF (R > %1) THEN R = %1; "
               "    SELECT APELLIDO FROM KB_APELLIDOS WHERE RANGO = :R INTO :P; "
               "    U = KB_SORTEO(:K, 2); "
               "    R = FLOOR(EXP(U * (LN(%1e0) + 0.5772156649e0) - 0.5772156649e0) + 0.5e0); "
               "    IF (R < 1) THEN R = 1; IF (R > %1) THEN R = %1; "
               "    SELECT APELLIDO FROM KB_APELLIDOS WHERE RANGO = :R INTO :M; "
               "    U = KB_SORTEO(:K, 3); "
               "    I = FLOOR(U * %2); "
               "    U = KB_SORTEO(:K, 4); "
               "    J = FLOOR(U * %2 * 3); "
               "    SELECT NOMBRE FROM KB_NOMBRES WHERE N = :I INTO :N; "
               "    IF (J < %2) THEN BEGIN SELECT NOMBRE FROM KB_NOMBRES WHERE N = :J INTO :N2; N = N || ' ' || N2; "
               "END "
               "    E = LPAD(MOD(K, 99999) + 1, 5, '0') || '/' || (30 + K / 99999); "
               "    INSERT INTO datosgenerales (FOLIO, PATERNO, MATERNO, PACIENTE, EDAD, SEXO, TIPOPACIENTE, FECHA_NAC, "
               "NOMBRE) VALUES (%3 + :K, :P, :M, :N, 20 + MOD(:K, 60), 'F', 'A', DATE '1950-01-01' + MOD(:K, 20000), "
               ":P || ' ' || :M || ' ' || :N); "
               "    INSERT INTO admision (FOLIO, FECHA, NUM_CAJA, NOTA_VTA, TIPOADMISION, CANALIZADOA, NOMBRE, STATUS, "
               "CENTRO) VALUES (%3 + :K, DATE '2020-01-01' + MOD(:K, 1500), 1, 500000 + :K, 'N', 0, '', 'AU', 'CA'); "
               "    INSERT INTO expedientes (CAMPUS, EXPEDIENTE, FECHA_AP, NOMBRE, FOLIO, NUM_CAJA, NOTA_VTA, STATUS, "
               "PRESTACION, CENTRO) VALUES ('LRV', :E, DATE '2020-01-01' + MOD(:K, 1500), :P || ' ' || :M || ' ' || "
               ":N, %3 + :K, 1, 500000 + :K, 'AU', 1, 'CA'); "
               "    K = K + 1; "
               "  END "
               "END")
        .arg(kApellidos)
        .arg(nombres().size())
        .arg(pacientes::kFolioBase);
}

// Writes patients [desde, hasta) as bench/pacientes.h does, with these names.
inline void poblar(QSqlDatabase db, int desde, int hasta)
{
    if (hasta <= desde)
        return;
    QSqlQuery existe(db);
    // A kept installation whose patients came from the old draws (both surnames nearly always
    // the same) would measure searches no front desk makes.
    if (!existe.exec(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = 'KB_POBLAR_REAL'")))
        throw std::runtime_error(existe.lastError().text().toStdString());
    if (existe.next())
        throw std::runtime_error("the kept installation holds the patients of the old draws: delete KADMO_BENCH_RAIZ");
    if (!existe.exec(QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = 'KB_POBLAR_REALES'")))
        throw std::runtime_error(existe.lastError().text().toStdString());
    if (!existe.next()) {
        pacientes::ejecutar(db, QStringLiteral("CREATE TABLE KB_APELLIDOS (RANGO INTEGER NOT NULL PRIMARY KEY, "
                                               "APELLIDO VARCHAR(40))"));
        pacientes::ejecutar(db, QStringLiteral("CREATE TABLE KB_NOMBRES (N INTEGER NOT NULL PRIMARY KEY, "
                                               "NOMBRE VARCHAR(40))"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into KB_APELLIDOS values (?, ?)"));
        for (int r = 1; r <= kApellidos; ++r) {
            q.bindValue(0, r);
            q.bindValue(1, apellido(r));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        q.prepare(QStringLiteral("insert into KB_NOMBRES values (?, ?)"));
        for (int n = 0; n < nombres().size(); ++n) {
            q.bindValue(0, n);
            q.bindValue(1, nombres().at(n));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        QSqlQuery ddl(db);
        if (!ddl.exec(funcionSorteo()) || !ddl.exec(procedimiento()))
            throw std::runtime_error(ddl.lastError().text().toStdString());
    }
    existe.finish();
    QElapsedTimer t;
    t.start();
    const int bloque = 50000;
    for (int k = desde; k < hasta; k += bloque)
        pacientes::ejecutar(db, QStringLiteral("EXECUTE PROCEDURE KB_POBLAR_REALES(?, ?)"),
                            {k, std::min(hasta, k + bloque)});
    std::printf("%d patients written in %.1f s (PSQL loop, %d a call, %.3f ms a patient)\n", hasta - desde,
                double(t.elapsed()) / 1000.0, bloque, double(t.elapsed()) / double(hasta - desde));
    for (const char* ix : {"PK_EXPEDIENTES", "PK_DATOSGENERALES", "PK_ADMISION", "IX_EXPEDIENTES_FOLIO",
                           "IX_EXPEDIENTES_CENTRO", "IX_DATOSGENERALES_PATERNO", "IX_DATOSGENERALES_APELLIDOS",
                           "IX_DATOSGENERALES_MATERNO", "PK_APELLIDOSUFIJOS"}) {
        QSqlQuery hay(db);
        hay.exec(QStringLiteral("select 1 from rdb$indices where rdb$index_name = '%1'").arg(QLatin1String(ix)));
        if (hay.next())
            pacientes::ejecutar(db, QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(ix)));
    }
}

// How the names of the patients written fall: what the searches' figures stand on.
struct Distribucion {
    int pacientes = 0;
    int triples = 0; // distinct (paternal, maternal, given names)
    QString triple;  // the commonest of them
    int vecesTriple = 0;
    QString apellido;         // the commonest paternal surname
    double parteApellido = 0; // its share of the patients
    double mismoApellido = 0; // share of patients whose two surnames are the same
    int apellidos = 0;        // distinct surnames, paternal or maternal
};

inline Distribucion distribucion(QSqlDatabase db)
{
    Distribucion d;
    const QString desde = QString::number(pacientes::kFolioBase);
    const auto fila = [&](const QString& sql) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql) || !q.next())
            throw std::runtime_error(q.lastError().text().toStdString());
        return q;
    };
    {
        QSqlQuery q = fila(QStringLiteral("select count(*), sum(iif(paterno = materno, 1, 0)) from datosgenerales "
                                          "where folio >= %1")
                               .arg(desde));
        d.pacientes = q.value(0).toInt();
        d.mismoApellido = d.pacientes ? q.value(1).toDouble() / d.pacientes : 0;
    }
    // Names are counted by two hashes of each, of the text and of it reversed (one alone
    // gives a few collisions in a million): sorting a million names whole takes the engine
    // hundreds of megabytes of temporary files.
    const QString texto = QStringLiteral("trim(paterno) || '|' || trim(materno) || '|' || trim(paciente)");
    const QString hashes = QStringLiteral("hash(%1) h1, hash(reverse(%1)) h2").arg(texto);
    d.triples = fila(QStringLiteral("select count(*) from (select distinct %1 from datosgenerales where folio >= %2)")
                         .arg(hashes, desde))
                    .value(0)
                    .toInt();
    {
        QSqlQuery q = fila(QStringLiteral("select first 1 h1, h2, count(*) from (select %1 from datosgenerales where "
                                          "folio >= %2) group by h1, h2 order by 3 desc")
                               .arg(hashes, desde));
        d.vecesTriple = q.value(2).toInt();
        QSqlQuery nombre(db);
        nombre.prepare(QStringLiteral("select first 1 %1 from datosgenerales where folio >= %2 and hash(%1) = ? and "
                                      "hash(reverse(%1)) = ?")
                           .arg(texto, desde));
        nombre.bindValue(0, q.value(0));
        nombre.bindValue(1, q.value(1));
        if (nombre.exec() && nombre.next())
            d.triple = nombre.value(0).toString().replace(QLatin1Char('|'), QLatin1Char(' '));
    }
    {
        // Grouped along the surnames' index: nothing to sort but the groups.
        QSqlQuery q = fila(QStringLiteral("select first 1 trim(paterno), count(*) from datosgenerales where folio >= "
                                          "%1 group by paterno order by 2 desc")
                               .arg(desde));
        d.apellido = q.value(0).toString();
        d.parteApellido = d.pacientes ? q.value(1).toDouble() / d.pacientes : 0;
    }
    // Every surname written has its whole self among its suffixes.
    d.apellidos = fila(QStringLiteral("select count(*) from apellidosufijos where sufijo = apellido")).value(0).toInt();
    return d;
}

// What the suffixes' trigger adds to writing patients: the block [desde, desde + n) written
// with the trigger off and again with it on (deleted after each), in ms a patient.
inline std::pair<double, double> costoDelDisparador(QSqlDatabase db, int desde, int n)
{
    const auto borrar = [&] {
        for (const char* t : {"expedientes", "admision", "datosgenerales"})
            pacientes::ejecutar(db, QStringLiteral("delete from %1 where folio >= ?").arg(QLatin1String(t)),
                                {pacientes::kFolioBase + desde});
    };
    const auto escribir = [&] {
        QElapsedTimer t;
        t.start();
        pacientes::ejecutar(db, QStringLiteral("EXECUTE PROCEDURE KB_POBLAR_REALES(?, ?)"), {desde, desde + n});
        return double(t.elapsed()) / double(n);
    };
    pacientes::ejecutar(db, QStringLiteral("ALTER TRIGGER TR_DATOSGENERALES_SUFIJOS INACTIVE"));
    const double sin = escribir();
    borrar();
    pacientes::ejecutar(db, QStringLiteral("ALTER TRIGGER TR_DATOSGENERALES_SUFIJOS ACTIVE"));
    const double con = escribir();
    borrar();
    return {sin, con};
}

} // namespace kadmo::bench::realistas
