/*
 * Brings the clinic and finance databases up to date with numbered upgrade scripts and records the
 * progress in the table kadmo_esquema. mejorarEsquema runs the outstanding scripts statement by
 * statement, storing after each how many are done, so an interrupted upgrade resumes where it
 * stopped. registrarEsquemaNuevo writes the records without running the scripts.
 * sentenciasDelActualizador turns the same scripts into PSQL blocks for an updater. Both ways of
 * upgrading ask yaHecho whether what a statement creates already exists, so one can pick up after
 * the other.
 */
#include "client/install/esquema.h"

#include "client/data/conexionconfig.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/data/sqlscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Installation {

namespace {

QString guion(const QString& nombre) { return schemaScript(nombre); }

// Three digits, to match the file names versionesDeEsquema looks for: clinic and 2 give
// upgrade/clinic_002.
QString nombreMejora(const QString& base, int version)
{
    return QStringLiteral("upgrade/%1_%2").arg(base).arg(version, 3, 10, QLatin1Char('0'));
}

std::unique_ptr<kadmo::Connection> conectar(const QString& file)
{
    const ConexionConfig config = ConexionConfig::load();
    auto c = std::make_unique<kadmo::Connection>(QStringLiteral("esquema_") + QFileInfo(file).baseName(),
                                                 kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + file, QStringLiteral("User_Name=") + config.usuario,
                  QStringLiteral("Password=") + config.password});
    return c;
}

// Returns the query executed but still before its first row, so callers start with next() and can
// only read forwards.
QSqlQuery consulta(kadmo::Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw kadmo::DbError::fromDriver(q.lastError().text());
    return q;
}

bool hayTablaDeEsquema(kadmo::Connection& c)
{
    return consulta(c, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'KADMO_ESQUEMA'")).next();
}

int version(kadmo::Connection& c)
{
    if (!hayTablaDeEsquema(c))
        return 1;
    // An upgrade under way has a row with a null aplicada and does not count: with 2 finished and
    // 3 half done the answer is 2. max() over no rows still returns one row holding null, hence
    // the isNull test and the fallback to 1.
    QSqlQuery q = consulta(c, QStringLiteral("select max(version) from kadmo_esquema where aplicada is not null"));
    return q.next() && !q.value(0).isNull() ? std::max(1, q.value(0).toInt()) : 1;
}

// A text as a literal of the engine, on one line: the line ends go in as ASCII_CHAR(10).
QString literal(const QString& texto)
{
    QString t = texto;
    t.remove(QLatin1Char('\r'));
    // Quotes are doubled before line ends are replaced, since the replacement brings quotes of its
    // own that must stay single. The text a'b, a line end and c becomes 'a''b' || ASCII_CHAR(10)
    // || 'c'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    t.replace(QLatin1Char('\n'), QStringLiteral("' || ASCII_CHAR(10) || '"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The count that tells whether a statement of an upgrade is already in place: what it creates
// exists. Empty for the statements that can run again (alterations to a type, procedures
// altered, updates of what is missing, grants).
QString yaHecho(const QString& sentencia)
{
    // Returns the n-th group in capitals, as the system tables store unquoted names, or an empty
    // string when the statement is of another kind. The patterns are anchored at the start, so a
    // statement inside a procedure body is not taken for the outer one.
    const auto captura = [&](const char* patron, int n = 1) {
        const QRegularExpression re(QString::fromLatin1(patron), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(sentencia);
        return m.hasMatch() ? m.captured(n).toUpper() : QString();
    };
    const auto contar = [](const QString& tabla, const QString& columna, const QString& nombre) {
        return QStringLiteral("select count(*) from %1 where %2 = '%3'").arg(tabla, columna, nombre);
    };
    if (const QString n = captura("^\\s*CREATE\\s+TABLE\\s+(\\w+)"); !n.isEmpty())
        return contar(QStringLiteral("rdb$relations"), QStringLiteral("rdb$relation_name"), n);
    if (const QString n = captura("^\\s*CREATE\\s+INDEX\\s+(\\w+)"); !n.isEmpty())
        return contar(QStringLiteral("rdb$indices"), QStringLiteral("rdb$index_name"), n);
    if (const QString n = captura("^\\s*CREATE\\s+EXCEPTION\\s+(\\w+)"); !n.isEmpty())
        return contar(QStringLiteral("rdb$exceptions"), QStringLiteral("rdb$exception_name"), n);
    if (const QString n = captura("^\\s*CREATE\\s+PROCEDURE\\s+(\\w+)"); !n.isEmpty())
        return contar(QStringLiteral("rdb$procedures"), QStringLiteral("rdb$procedure_name"), n);
    if (const QString n = captura("^\\s*CREATE\\s+TRIGGER\\s+(\\w+)"); !n.isEmpty())
        return contar(QStringLiteral("rdb$triggers"), QStringLiteral("rdb$trigger_name"), n);
    // A column is looked up by table and name together. When one statement adds several, the first
    // stands for them all.
    if (const QString t = captura("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(\\w+)"); !t.isEmpty())
        return QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = '%1' and "
                              "rdb$field_name = '%2'")
            .arg(t, captura("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(\\w+)", 2));
    return {};
}

// PSQL that applies the statements on the database `destino` names (empty: the one attached),
// each in a transaction of its own and only when what it makes is not there yet.
QString pasosGuardados(const QStringList& sentencias, const QString& destino)
{
    const QString en = destino.isEmpty() ? QString() : QStringLiteral(" ON EXTERNAL ") + destino;
    QString psql;
    for (const QString& s : sentencias) {
        const QString guarda = yaHecho(s);
        // EXECUTE STATEMENT because PSQL has no DDL of its own, and because the text is then
        // compiled only when its turn comes, once the objects made by earlier steps exist.
        const QString hacer
            = QStringLiteral("EXECUTE STATEMENT ") + literal(s) + en + QStringLiteral(" WITH AUTONOMOUS TRANSACTION;");
        if (guarda.isEmpty()) {
            psql += hacer + QLatin1Char(' ');
        } else {
            // N is counted afresh for each step, and a step already in place is skipped, so a
            // block that stopped halfway can run again from the top.
            psql += QStringLiteral("N = 0; EXECUTE STATEMENT ") + literal(guarda) + en
                    + QStringLiteral(" INTO :N; IF (N = 0) THEN ") + hacer + QLatin1Char(' ');
        }
    }
    return psql;
}

// The finance database beside the clinic's, as the installation keeps them.
const QString kFinanzas
    = QStringLiteral("F = RDB$GET_CONTEXT('SYSTEM', 'DB_NAME'); "
                     "F = SUBSTRING(F FROM 1 FOR POSITION('BD_ODONTOLOGIA.GDB' IN UPPER(F)) - 1) || "
                     "'BD_FINANZAS.GDB'; ");

} // namespace

QList<int> versionesDeEsquema(const QString& base)
{
    useSchemaResources();
    QList<int> out;
    const QRegularExpression re(QStringLiteral("^%1_(\\d{3})\\.sql$").arg(QRegularExpression::escape(base)));
    for (const QString& f : QDir(QStringLiteral(":/db/upgrade")).entryList(QDir::Files))
        if (const QRegularExpressionMatch m = re.match(f); m.hasMatch())
            out << m.captured(1).toInt();
    // Ascending order matters: mejorarEsquema applies the upgrades in this order and versionActual
    // takes the last one.
    std::sort(out.begin(), out.end());
    return out;
}

int versionActual(const QString& base)
{
    const QList<int> v = versionesDeEsquema(base);
    // 1 stands for the schema without upgrades, the same value version() gives for a database that
    // has no kadmo_esquema.
    return v.isEmpty() ? 1 : v.last();
}

// Marks every known upgrade as applied, for a database whose schema already includes them. pasos
// gets the full number of statements, as after a finished upgrade. kadmo_esquema must exist
// beforehand, since nothing here creates it.
void registrarEsquemaNuevo(const QString& databaseFile, const QString& base)
{
    auto c = conectar(databaseFile);
    QStringList filas;
    for (int v : versionesDeEsquema(base))
        filas << QStringLiteral("insert into kadmo_esquema (version, pasos, aplicada) values (%1, %2, "
                                "current_timestamp)")
                     .arg(v)
                     .arg(kadmo::splitSqlScript(guion(nombreMejora(base, v))).size());
    if (!filas.isEmpty())
        kadmo::runSqlTogether(*c, filas);
}

int versionDe(const QString& databaseFile)
{
    auto c = conectar(databaseFile);
    return version(*c);
}

QList<int> mejorarEsquema(const QString& databaseFile, const QString& base)
{
    auto c = conectar(databaseFile);
    // A database from before this table gets it first, because the step counts below are kept
    // there.
    if (!hayTablaDeEsquema(*c))
        kadmo::runSqlScript(*c, guion(QStringLiteral("upgrade/esquema")));
    const int desde = version(*c);
    QList<int> aplicadas;
    for (int v : versionesDeEsquema(base)) {
        if (v <= desde)
            continue;
        const QStringList sentencias = kadmo::splitSqlScript(guion(nombreMejora(base, v)));
        QSqlQuery q = consulta(*c, QStringLiteral("select pasos from kadmo_esquema where version = %1").arg(v));
        int hechos = 0;
        if (q.next()) {
            hechos = q.value(0).toInt();
        } else {
            q.finish();
            kadmo::runSqlTogether(*c,
                                  {QStringLiteral("insert into kadmo_esquema (version, pasos) values (%1, 0)").arg(v)});
        }
        q.finish();
        // Resumes at the first statement not yet counted: with pasos at 4 the loop starts at index
        // 4, the fifth statement, and then stores 5.
        for (int i = hechos; i < sentencias.size(); ++i) {
            const QString paso
                = QStringLiteral("update kadmo_esquema set pasos = %1 where version = %2").arg(i + 1).arg(v);
            // What the updater's statements or an earlier run already made stays as it is.
            const QString guarda = yaHecho(sentencias.at(i));
            QSqlQuery hecho = guarda.isEmpty() ? QSqlQuery() : consulta(*c, guarda);
            const bool yaEsta = !guarda.isEmpty() && hecho.next() && hecho.value(0).toInt() > 0;
            hecho.finish();
            // If the object is there only the count moves on; otherwise the statement and its
            // count go in one call, so progress is stored along with the change.
            if (yaEsta)
                kadmo::runSqlTogether(*c, {paso});
            else
                kadmo::runSqlTogether(*c, {sentencias.at(i), paso});
        }
        // Set only after the last step: until then version() does not count this upgrade and the
        // next run returns to it.
        kadmo::runSqlTogether(
            *c, {QStringLiteral("update kadmo_esquema set aplicada = current_timestamp where version = %1").arg(v)});
        aplicadas << v;
    }
    return aplicadas;
}

QString sentenciasDelActualizador()
{
    QStringList clinica, finanzas, registros;
    const QString tabla = kadmo::splitSqlScript(guion(QStringLiteral("upgrade/esquema"))).value(0);
    for (const auto& [base, destino] :
         {std::pair{QStringLiteral("clinic"), &clinica}, std::pair{QStringLiteral("finance"), &finanzas}}) {
        for (int v : versionesDeEsquema(base)) {
            const QStringList s = kadmo::splitSqlScript(guion(nombreMejora(base, v)));
            *destino << s;
            // The word before the bar only tells the two databases apart when the records are
            // divided below, where section() strips it. UPDATE OR INSERT can be repeated, so these
            // statements need no guard.
            registros << QStringLiteral("%1|UPDATE OR INSERT INTO kadmo_esquema (VERSION, PASOS, APLICADA) VALUES "
                                        "(%2, %3, CURRENT_TIMESTAMP) MATCHING (VERSION)")
                             .arg(base)
                             .arg(v)
                             .arg(s.size());
        }
    }
    const QString declarar = QStringLiteral("EXECUTE BLOCK AS DECLARE N INTEGER; DECLARE F VARCHAR(1000); BEGIN ");
    // The table goes first in each list because the records after it are written into it.
    QStringList marcaClinica{tabla}, marcaFinanzas{tabla};
    for (const QString& r : registros)
        (r.startsWith(QLatin1String("clinic|")) ? marcaClinica : marcaFinanzas) << r.section(QLatin1Char('|'), 1);
    const QString sql2 = declarar + pasosGuardados(clinica, {}) + QStringLiteral("END");
    // Runs while attached to the clinic's database and reaches the finance one through F: in
    // C:\X\BD_ODONTOLOGIA.GDB the file name starts at position 6, so the first 5 characters are
    // kept and F becomes C:\X\BD_FINANZAS.GDB.
    const QString sql3 = declarar + kFinanzas + pasosGuardados(finanzas, QStringLiteral(":F")) + QStringLiteral("END");
    // The clinic's record last: the query of SQL1 finds the upgrade done only once all of it is.
    const QString sql4 = declarar + kFinanzas + pasosGuardados(marcaFinanzas, QStringLiteral(":F"))
                         + pasosGuardados(marcaClinica, {}) + QStringLiteral("END");
    // Each value has to stay on one line of this INI text, which literal() provides for by turning
    // line ends into ASCII_CHAR(10).
    return QStringLiteral("[sql]\r\nSQL1=select 1 from rdb$relations where rdb$relation_name = 'KADMO_ESQUEMA'\r\n")
           + QStringLiteral("SQL2=") + sql2 + QStringLiteral("\r\nSQL3=") + sql3 + QStringLiteral("\r\nSQL4=") + sql4
           + QStringLiteral("\r\n");
}

} // namespace Installation
