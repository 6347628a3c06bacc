/*
 * Tests StoredProc, and Dataset with "execute procedure", against a Firebird database built once
 * for all the tests. Procedures run on m_conn, while the results are read through a second
 * connection, m_other, which sees only committed work. A test gets a StoredProc from proc(), sets
 * its parameters by name, runs it with execProc() or open(), and checks the outputs and the table.
 * The rows are deleted before each test, but the generator behind the ids keeps counting.
 */
#include "queryrows.h"
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"
#include "platform/data/storedproc.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;

namespace {

// Four procedures for four cases: alta inserts a row and returns outputs, lista returns rows
// through suspend, falla has no outputs and raises an exception on demand, and sin_parametros has
// outputs but no inputs.
const char* const kScript = R"(
create table registro (id integer, texto char(5), fecha date, monto double precision, importe numeric(18,2), cuenta integer);
create generator gen_reg;
create exception e_falla 'Falla provocada';
SET TERM ^ ;
create procedure alta (p_texto char(5), p_cuenta integer, p_fecha date, p_monto double precision, p_importe numeric(18,2))
returns (nuevo integer, eco char(8), es_nulo char(1), doble numeric(18,2))
as
begin
  nuevo = gen_id(gen_reg, 1);
  insert into registro values (:nuevo, :p_texto, :p_fecha, :p_monto, :p_importe, :p_cuenta);
  eco = p_texto;
  es_nulo = iif(p_fecha is null, 'S', 'N');
  doble = p_importe * 2;
end^
create procedure lista (p_desde integer)
returns (id integer, texto char(5), fecha date, monto double precision, importe numeric(18,2))
as
begin
  for select id, texto, fecha, monto, importe from registro where id >= :p_desde order by id
      into :id, :texto, :fecha, :monto, :importe do
    suspend;
end^
create procedure falla (p integer)
as
begin
  if (p = 1) then exception e_falla;
end^
create procedure sin_parametros returns (n integer)
as
begin
  n = 7;
end^
SET TERM ; ^
)";

} // namespace

class TestStoredProc : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so both connections are destroyed before the directory that holds
    // their database is removed.
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Connection> m_other;

    // Leaves the procedure unprepared. Most tests go straight to paramByName, which has to find
    // the parameters without a prior prepare().
    std::unique_ptr<StoredProc> proc(const QString& name)
    {
        auto sp = std::make_unique<StoredProc>(QStringLiteral("Proc"));
        sp->setConnection(m_conn.get());
        sp->setStoredProcName(name);
        return sp;
    }

    // Reads through the other connection, so work that m_conn has not committed does not show.
    // Columns are joined with | and nulls appear as <null>.
    QStringList rows(const QString& sql) { return kadmo::test::queryRows(m_other->database(), sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("proc.fdb");
        createFirebirdDatabase(path, "SYSDBA", "masterkey");
        m_conn = std::make_unique<Connection>("prueba", DriverKind::Firebird);
        m_conn->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        runSqlScript(*m_conn, kScript);
        m_other = std::make_unique<Connection>("otro", DriverKind::Firebird);
        m_other->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
    }

    // Empties the table only. gen_reg is not reset, so ids go on rising from one test to the next.
    void init()
    {
        QSqlQuery q(m_other->database());
        QVERIFY(q.exec("delete from registro"));
    }

    // Names, types, sizes and directions are read from the database, inputs first and then
    // outputs, each group in declared order. Names come back in upper case but are found in any
    // case.
    void parametersComeFromTheSchema()
    {
        auto sp = proc("alta");
        sp->prepare();
        QVERIFY(!sp->selectable());
        QStringList names;
        for (Param* p : sp->params())
            names << p->name();
        QCOMPARE(names, (QStringList{"P_TEXTO", "P_CUENTA", "P_FECHA", "P_MONTO", "P_IMPORTE", "NUEVO", "ECO",
                                     "ES_NULO", "DOBLE"}));
        QCOMPARE(sp->inputParams().size(), 5);
        QCOMPARE(sp->outputParams().size(), 4);
        QCOMPARE(sp->paramByName("p_texto").dataType(), FieldType::String);
        QCOMPARE(sp->paramByName("p_texto").size(), 5);
        QCOMPARE(sp->paramByName("P_CUENTA").dataType(), FieldType::Integer);
        QCOMPARE(sp->paramByName("P_FECHA").dataType(), FieldType::Date);
        QCOMPARE(sp->paramByName("P_MONTO").dataType(), FieldType::Float);
        QCOMPARE(sp->paramByName("P_IMPORTE").dataType(), FieldType::Numeric);
        QCOMPARE(sp->paramByName("P_IMPORTE").scale(), 2);
        QCOMPARE(sp->paramByName("ECO").direction(), ParamDirection::Output);
        QCOMPARE(sp->paramByName("ECO").size(), 8);
        // lista is selectable because it has a suspend; alta has none, so it is executed.
        QVERIFY(proc("lista")->selectable());
    }

    // Passes one input of each type and reads the outputs both as parameters and as fields.
    void anExecutableProcedureWithEveryType()
    {
        auto sp = proc("ALTA");
        sp->paramByName("P_TEXTO").setAsString("Prevención"); // wider than CHAR(5): cut on binding
        sp->paramByName("P_CUENTA").setAsString("42");
        sp->paramByName("P_FECHA").setAsDate(QDate(2024, 2, 29));
        sp->paramByName("P_MONTO").setAsFloat(1234.5678);
        // Currency keeps four decimals in its raw integer: 123500 is 12.35. The procedure doubles
        // it to 24.70, which is raw 247000 below.
        sp->paramByName("P_IMPORTE").setAsCurrency(Currency::fromRaw(123500));
        sp->execProc();
        // Holds only while this is the first test to run alta, since the generator starts at zero
        // and is never reset. QTest runs the slots in declared order, so a new test that calls
        // alta belongs further down.
        QCOMPARE(sp->paramByName("NUEVO").asInteger(), 1);
        QCOMPARE(sp->paramByName("ECO").asString(), QString("Preve"));
        QCOMPARE(sp->paramByName("ES_NULO").asString(), QString("N"));
        QCOMPARE(sp->fieldByName("ECO").asString(), QString("Preve"));
        // The size is the declared width of eco, char(8), not the five characters it holds.
        QCOMPARE(sp->fieldByName("ECO").size(), 8);
        QCOMPARE(sp->fieldByName("DOBLE").dataType(), FieldType::Numeric);
        // The work is committed when the call returns.
        QCOMPARE(rows("select id, texto, fecha, monto, cast(importe as varchar(20)), cuenta from registro"),
                 QStringList{"1|Preve|2024-02-29|1234.5678|12.35|42"});
        QCOMPARE(sp->fieldByName("DOBLE").asFloat(), 24.7);
        QCOMPARE(sp->paramByName("DOBLE").asCurrency(), Currency::fromRaw(247000));
    }

    void unsetInputsGoAsNull()
    {
        auto sp = proc("alta");
        sp->paramByName("P_TEXTO").setAsString("Ñ");
        sp->execProc();
        QCOMPARE(sp->paramByName("ES_NULO").asString(), QString("S"));
        // P_IMPORTE was never set, so it went as null, and null times two is null.
        QVERIFY(sp->paramByName("DOBLE").isNull());
        QCOMPARE(rows("select texto, fecha, monto, importe, cuenta from registro"),
                 QStringList{"Ñ|<null>|<null>|<null>|<null>"});
        // A value set once stays until cleared.
        sp->paramByName("P_TEXTO").clear();
        sp->execProc();
        // The first row has its text and only the second was inserted after clear(), hence one.
        QCOMPARE(rows("select count(*) from registro where texto is null"), QStringList{"1"});
    }

    void aSelectableProcedureIsOpened()
    {
        auto alta = proc("alta");
        for (const char* t : {"uno", "dos", "tres"}) {
            alta->paramByName("P_TEXTO").setAsString(QString::fromUtf8(t));
            alta->paramByName("P_IMPORTE").setAsFloat(1.5);
            alta->execProc();
        }
        // The third call returned the highest id, so two less is the id of "uno". Ids depend on
        // the earlier tests and cannot be written as constants.
        const int first = alta->paramByName("NUEVO").asInteger() - 2;
        auto sp = proc("lista");
        // Starting one past the first id leaves "dos" and "tres", in id order.
        sp->paramByName("P_DESDE").setAsInteger(first + 1);
        sp->open();
        QCOMPARE(sp->recordCount(), 2);
        QCOMPARE(sp->fieldByName("TEXTO").asString(), QString("dos"));
        QCOMPARE(sp->fieldByName("TEXTO").size(), 5);
        QCOMPARE(sp->fieldByName("IMPORTE").asFloat(), 1.5);
        QVERIFY(sp->fieldByName("FECHA").isNull());
        sp->next();
        QCOMPARE(sp->fieldByName("TEXTO").asString(), QString("tres"));
        sp->close();
        // Past the last id: a selectable procedure with no rows opens as an empty dataset, not as
        // an error.
        sp->paramByName("P_DESDE").setAsInteger(first + 10);
        sp->open();
        QVERIFY(sp->isEmpty());
    }

    // Without a suspend there are no rows to fetch, so open() executes the procedure and presents
    // its outputs as one record. They are set in the parameters as well.
    void openingAnExecutableProcedureGivesItsOutputs()
    {
        auto sp = proc("sin_parametros");
        sp->open();
        QCOMPARE(sp->recordCount(), 1);
        QCOMPARE(sp->fieldByName("N").asInteger(), 7);
        QCOMPARE(sp->paramByName("N").asInteger(), 7);
    }

    void aQueryThatExecutesAProcedureHasOneRow()
    {
        Dataset ds("Qry000");
        ds.setConnection(m_conn.get());
        ds.setSql("execute procedure alta :texto");
        ds.paramByName("texto").setAsString("q");
        QVERIFY_THROWS_EXCEPTION(DbError, ds.open()); // too few arguments: the driver says so
        // All five arguments are now given. cuenta is never assigned and goes as null, and 2.5 is
        // the importe that comes back doubled as 5.0.
        ds.setSql("execute procedure alta :texto, :cuenta, null, null, 2.5");
        ds.paramByName("texto").setAsString("q");
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.fieldByName("DOBLE").asFloat(), 5.0);
    }

    void aProcedureWithoutOutputs()
    {
        auto sp = proc("falla");
        sp->paramByName("P").setAsInteger(0);
        sp->execProc();
        // With no outputs there is nothing to show as a record, so the dataset stays closed.
        QVERIFY(!sp->active());
        sp->paramByName("P").setAsInteger(1);
        try {
            sp->execProc();
            QFAIL("no error");
        } catch (const DbError& e) {
            // The text of the database's own exception must reach the caller inside the DbError.
            QVERIFY2(e.message().contains("Falla provocada"), qPrintable(e.message()));
        }
    }

    void anUnknownProcedureIsAnError()
    {
        auto sp = proc("no_existe");
        try {
            sp->execProc();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("No existe el procedimiento no_existe."));
        }
        // Looking up a parameter needs the procedure's definition, so it fails too, before
        // anything is executed.
        QVERIFY_THROWS_EXCEPTION(DbError, sp->paramByName("X"));
    }

    // Outside a transaction execProc commits its own work; inside one it must leave that to the
    // caller. After the rollback the other connection finds no row.
    void insideAnExplicitTransaction()
    {
        auto sp = proc("alta");
        m_conn->startTransaction();
        sp->paramByName("P_TEXTO").setAsString("tx");
        sp->execProc();
        m_conn->rollback();
        QCOMPARE(rows("select count(*) from registro"), QStringList{"0"});
        m_conn->startTransaction();
        // P_TEXTO is not set again: its value outlives both the call and the rollback.
        sp->execProc();
        m_conn->commit();
        QCOMPARE(rows("select texto from registro"), QStringList{"tx"});
    }
};

KADMO_TEST_MAIN(TestStoredProc)
#include "test_storedproc.moc"
