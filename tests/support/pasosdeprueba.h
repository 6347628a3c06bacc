#pragma once
// The step points of the tests that kill a workstation part-way (tests/hard): the fault
// point every writing procedure starts with (db/punto_falla.sql) given a body that logs each
// call and, when told, spins there until the process is killed; and what those tests share
// around it: the databases that log the steps, and the child killed at one of them.
#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"
#include "queryrows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace kadmo::test {

class ChildProcess;

// Every call is logged (in its own transaction, so the test sees it at once) with how many
// times the procedure was reached in its transaction; a call named in KADMO_PARADA spins
// until the process is killed (30 s at most). Run on a database that has the fault point
// and the test exception (the clinic and finance databases of a test installation).
inline const char* const kPuntoDePaso = R"SQL(
CREATE TABLE KADMO_PASOS (N INTEGER NOT NULL, PROCEDIMIENTO VARCHAR(63), VEZ INTEGER);
CREATE GENERATOR GEN_KADMO_PASOS;
CREATE TABLE KADMO_PARADA (PROCEDIMIENTO VARCHAR(63) NOT NULL, VEZ INTEGER NOT NULL);
SET TERM ^ ;
CREATE OR ALTER PROCEDURE KADMO_PUNTO_FALLA (P_PROCEDIMIENTO VARCHAR(63))
AS
DECLARE VARIABLE V_NOMBRE VARCHAR(63);
DECLARE VARIABLE V_VEZ INTEGER;
DECLARE VARIABLE V_PUESTO INTEGER;
DECLARE VARIABLE V_T0 TIMESTAMP;
BEGIN
    V_NOMBRE = UPPER(:P_PROCEDIMIENTO);
    V_VEZ = COALESCE(CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'KADMO_PASO_' || :V_NOMBRE) AS INTEGER), 0) + 1;
    V_PUESTO = RDB$SET_CONTEXT('USER_TRANSACTION', 'KADMO_PASO_' || :V_NOMBRE, :V_VEZ);
    IN AUTONOMOUS TRANSACTION DO
        INSERT INTO KADMO_PASOS (N, PROCEDIMIENTO, VEZ) VALUES (GEN_ID(GEN_KADMO_PASOS, 1), :V_NOMBRE, :V_VEZ);
    IF (EXISTS (SELECT 1 FROM KADMO_PARADA WHERE PROCEDIMIENTO = :V_NOMBRE AND VEZ = :V_VEZ)) THEN
    BEGIN
        V_T0 = CAST('NOW' AS TIMESTAMP);
        WHILE (DATEDIFF(SECOND FROM :V_T0 TO CAST('NOW' AS TIMESTAMP)) < 30) DO
            V_PUESTO = :V_PUESTO;
        EXCEPTION E_KADMO_FALLA_PRUEBA 'Parada de prueba no interrumpida en ' || :V_NOMBRE;
    END
END^
SET TERM ; ^
)SQL";

// A step of its own for a plain statement: a trigger that reaches the fault point as
// `paso` and marks its transaction as one that wrote, for the commit step below.
inline QString pasoDeSentencia(const QString& nombreTrigger, const QString& tabla, const QString& evento,
                               const QString& paso)
{
    return QStringLiteral("SET TERM ^ ;\n"
                          "CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE %3 POSITION 9 AS\n"
                          "DECLARE VARIABLE V_PUESTO INTEGER;\n"
                          "BEGIN\n"
                          "    EXECUTE PROCEDURE KADMO_PUNTO_FALLA('%4');\n"
                          "    V_PUESTO = RDB$SET_CONTEXT('USER_TRANSACTION', 'KADMO_ESCRITO', 1);\n"
                          "END^\n"
                          "SET TERM ; ^\n")
        .arg(nombreTrigger, tabla, evento, paso);
}

// A mark alone (no step) on a table whose writes come from a procedure with its own step.
inline QString marcaDeEscritura(const QString& nombreTrigger, const QString& tabla, const QString& evento)
{
    return QStringLiteral("SET TERM ^ ;\n"
                          "CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE %3 POSITION 9 AS\n"
                          "DECLARE VARIABLE V_PUESTO INTEGER;\n"
                          "BEGIN\n"
                          "    V_PUESTO = RDB$SET_CONTEXT('USER_TRANSACTION', 'KADMO_ESCRITO', 1);\n"
                          "END^\n"
                          "SET TERM ; ^\n")
        .arg(nombreTrigger, tabla, evento);
}

// The commit of a transaction that went through a marked write is the step CONFIRMAR.
inline const char* const kPasoConfirmar = R"SQL(
SET TERM ^ ;
CREATE TRIGGER KADMO_PASO_CONFIRMAR_ESCRITO ACTIVE ON TRANSACTION COMMIT POSITION 1
AS
BEGIN
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'KADMO_ESCRITO') = '1') THEN
        EXECUTE PROCEDURE KADMO_PUNTO_FALLA('CONFIRMAR');
END^
SET TERM ; ^
)SQL";

// What a workstation's start resolves of the operations a killed one left in limbo, asked
// again until nothing is left waiting (the engine lets go of a killed process's locks a
// moment after it died): the lines it told, the last answer's.
QStringList resolverHastaTerminar();

// The steps a database logged, in order: "PROCEDIMIENTO#vez".
inline QStringList pasosRegistrados(kadmo::Connection& c)
{
    QStringList out;
    for (const QString& f :
         queryRows(c.database(), QStringLiteral("select procedimiento, vez from kadmo_pasos order by n")))
        out << f.section(QLatin1Char('|'), 0, 0) + QLatin1Char('#') + f.section(QLatin1Char('|'), 1, 1);
    return out;
}

inline void limpiarPasos(kadmo::Connection& c)
{
    kadmo::runSqlScript(c, QStringLiteral("delete from kadmo_pasos; delete from kadmo_parada;"));
}

// One step of a road: the database that logs it ("clinica", "finanzas", "anterior"), or a
// pause of the child's own ("final", "recibo"); the procedure; which call of it in its
// transaction.
struct Paso {
    QString base;
    QString procedimiento;
    int vez = 1;
    QString nombre() const { return QStringLiteral("%1 %2#%3").arg(base, procedimiento).arg(vez); }
};

QStringList nombresDe(const QList<Paso>& pasos);
// The rows of a data-driven test, one a step of `pasos`, named for it, with its index there
// (column "indice").
void filaPorPaso(const QList<Paso>& pasos);

// The databases of a test that log its steps, each opened here as SYSDBA under the name
// its steps carry, beside the child that shares them (sharedembedded.h).
class BasesDePaso {
public:
    BasesDePaso();
    ~BasesDePaso();
    BasesDePaso(const BasesDePaso&) = delete;
    BasesDePaso& operator=(const BasesDePaso&) = delete;

    void agregar(const QString& base, const QString& archivo);
    // "clinica" and "finanzas", the installation's clinic and finance databases, their steps
    // prepared.
    static std::unique_ptr<BasesDePaso> deClinicaYFinanzas();
    kadmo::Connection& de(const QString& base);
    // The logging fault point and the commit step on each (each must have the fault
    // point's exception already).
    void prepararPasos();
    // Forgets the logged steps and the stop, on each.
    void limpiar();
    // The steps logged, database after database in the order they were added.
    QList<Paso> registrados();

    // Starts the child, waits until it stands in `paso` and kills it there (SIGKILL): a
    // step of one of these databases is set as the stop there and waited for in its log;
    // any other is a pause of the child's own, waited for as the line `linea` it prints.
    // Empty when the child was killed there, else what went wrong.
    QString matarEn(ChildProcess& hijo, const Paso& paso, const QString& linea);

private:
    struct Base {
        QString nombre;
        QString archivo;
        std::unique_ptr<kadmo::Connection> conexion;
    };
    const Base* buscar(const QString& base) const;
    std::vector<Base> m_bases;
};

// The rows of `sql` on `c`, each as "tabla:row", for a photo of what a road may touch;
// the same for several (table, statement) pairs, one after the other.
QStringList filasDeTabla(kadmo::Connection& c, const QString& tabla, const QString& sql);
QStringList filasDeTablas(kadmo::Connection& c, std::span<const std::pair<const char*, const char*>> consultas);

// What changed between two such photos: "- " for a row gone, "+ " for one that came,
// sorted. `generico` gives each column's text as it is to compare (a case's own note or
// file named for what it is), so one case's change compares with another's.
QStringList
cambiosEntre(const QStringList& antes, const QStringList& despues,
             const std::function<QString(const QString& tabla, int columna, const QString& valor)>& generico);

} // namespace kadmo::test
