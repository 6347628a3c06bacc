/*
 * Runs a dataset class against a Firebird database made for the run in a temporary directory. One
 * setup slot creates the file, loads two small tables and prepares the connection that the other
 * slots share; Qt Test calls initTestCase before them. Most slots ask query() for a dataset, set
 * parameters, fields or hooks, open it and compare what they read with the script's rows. The two
 * slots that update the tables put the old values back, because the database is not rebuilt
 * between tests. The remaining edits end in cancel() or cancelUpdates().
 */
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;

namespace {

// The tests count on these rows. Client 2 has only id, clave and nombre, which makes it the null
// case; its clave 'Ñ' matches no area, and area 'Z9' has no client, so joins, lookups and details
// meet a missing partner from both sides.
const char* const kScript = R"(
create table cliente (
  id integer not null primary key,
  clave char(4),
  nombre varchar(30),
  saldo numeric(18,2),
  alta date,
  monto double precision,
  nota blob sub_type text,
  origen varchar(20),
  visto timestamp,
  piezas smallint);
insert into cliente values (1, 'A1', 'Prevención', 10.50, '2024-01-15', 1.25, 'nota uno', 'INGRESOS CAJA', '2024-01-15 08:30:00', 2);
insert into cliente values (2, 'Ñ', 'Ñandú', null, null, null, null, null, null, null);
insert into cliente values (3, 'B2', 'pedro', 3.00, '2023-12-31', 2.5, null, 'X', null, 7);
create table area (clave char(4), descr char(20));
insert into area values ('A1', 'Área uno');
insert into area values ('B2', 'Área dos');
insert into area values ('Z9', 'Sin clientes');
)";

} // namespace

class TestDataset : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the connection is gone before the
    // directory holding its database is removed.
    std::unique_ptr<Connection> m_conn;

    // Gives back a dataset that is set up but not open, so a test can add parameters, fields or
    // filters first. The connection stays owned by m_conn, which must already exist.
    std::unique_ptr<Dataset> query(const QString& sql)
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("Prueba"));
        ds->setConnection(m_conn.get());
        ds->setSql(sql);
        return ds;
    }

private slots:
    // The script goes through a connection of its own, closed before the shared one is made. If a
    // check in here fails, Qt Test runs none of the test slots.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("dataset.fdb");
        createFirebirdDatabase(path, "SYSDBA", "masterkey");
        Connection setup("setup", DriverKind::Firebird);
        setup.setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        runSqlScript(setup, kScript);
        setup.close();
        // Given its parameters but not opened; the first dataset to open does that.
        m_conn = std::make_unique<Connection>("prueba", DriverKind::Firebird);
        m_conn->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
    }

    void opensTheConnectionOnFirstUse()
    {
        m_conn->close();
        QVERIFY(!m_conn->connected());
        auto ds = query("select id from cliente");
        ds->open();
        QVERIFY(m_conn->connected());
        QVERIFY(ds->active());
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(ds->recordCount(), 3);
    }

    // Firebird pads char(4) with blanks, so 'A1' fills four characters. The text is read without
    // the padding while size() still tells the declared 4. Field names are matched without regard
    // to case.
    void charValuesAreTrimmedAndKeepTheirDeclaredWidth()
    {
        auto ds = query("select clave, nombre, origen from cliente order by id");
        ds->open();
        Field& clave = ds->fieldByName("clave");
        QCOMPARE(clave.dataType(), FieldType::String);
        QVERIFY(clave.isFixedChar());
        QCOMPARE(clave.size(), 4);
        QCOMPARE(clave.asString(), QString("A1"));
        QCOMPARE(clave.value().toString(), QString("A1"));
        QCOMPARE(ds->fieldByName("NOMBRE").size(), 30);
        QVERIFY(!ds->fieldByName("NOMBRE").isFixedChar());
        QCOMPARE(ds->fieldByName("ORIGEN").size(), 20);
        // The reference taken before the move stays good: a Field reads the current row, not the
        // one it was fetched on.
        ds->next();
        QCOMPARE(clave.asString(), QString("Ñ"));
    }

    void accentsRoundTrip()
    {
        auto ds = query("select id, clave, nombre from cliente where nombre = :nombre or clave = :clave");
        ds->paramByName("nombre").setAsString("Prevención");
        ds->paramByName("clave").setAsString("Ñ");
        ds->open();
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("Prevención"));
        ds->next();
        QCOMPARE(ds->fieldByName("NOMBRE").asString(), QString("Ñandú"));
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("Ñ"));
    }

    void typesOfTheColumns()
    {
        auto ds = query("select * from cliente where id = :id");
        ds->paramByName("ID").setAsInteger(1);
        ds->open();
        QCOMPARE(ds->fieldByName("ID").dataType(), FieldType::Integer);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 1);
        QCOMPARE(ds->fieldByName("SALDO").dataType(), FieldType::Numeric);
        QCOMPARE(ds->fieldByName("SALDO").scale(), 2);
        QCOMPARE(ds->fieldByName("SALDO").asFloat(), 10.5);
        // 10.50 is 1050 in a column of scale 2 and 105000 in Currency's ten-thousandths.
        QCOMPARE(ds->fieldByName("SALDO").asCurrency(), Currency::fromRaw(105000));
        QCOMPARE(ds->fieldByName("MONTO").asCurrency().format(), QString("$1.25"));
        QCOMPARE(ds->fieldByName("ALTA").dataType(), FieldType::Date);
        QCOMPARE(ds->fieldByName("ALTA").asDate(), QDate(2024, 1, 15));
        QCOMPARE(ds->fieldByName("ALTA").asString(), QString("15/01/2024"));
        QCOMPARE(ds->fieldByName("MONTO").dataType(), FieldType::Float);
        QCOMPARE(ds->fieldByName("MONTO").asFloat(), 1.25);
        QCOMPARE(ds->fieldByName("NOTA").asString(), QString("nota uno"));
        QCOMPARE(ds->fieldByName("VISTO").dataType(), FieldType::DateTime);
        QCOMPARE(ds->fieldByName("VISTO").asDateTime(), QDateTime(QDate(2024, 1, 15), QTime(8, 30)));
        QCOMPARE(ds->fieldByName("PIEZAS").dataType(), FieldType::SmallInt);
        QCOMPARE(ds->fieldByName("PIEZAS").asInteger(), 2);
    }

    // A null reads as empty text, zero or an invalid date without throwing, so only isNull() tells
    // a missing saldo from a saldo of 0.
    void nullsReadAsEmpty()
    {
        auto ds = query("select * from cliente where id = 2");
        ds->open();
        for (const char* name : {"SALDO", "ALTA", "MONTO", "NOTA", "ORIGEN", "VISTO", "PIEZAS"}) {
            QVERIFY2(ds->fieldByName(name).isNull(), name);
            QCOMPARE(ds->fieldByName(name).asString(), QString());
        }
        QCOMPARE(ds->fieldByName("SALDO").asFloat(), 0.0);
        QCOMPARE(ds->fieldByName("PIEZAS").asInteger(), 0);
        QVERIFY(!ds->fieldByName("ALTA").asDate().isValid());
    }

    // The first execSql() leaves :origen unset, which writes null over client 3's 'X'. Setting
    // just :origen for the second run puts 'X' back; :id keeps its 3 between runs.
    void unsetParametersBindAsNull()
    {
        auto upd = query("update cliente set origen = :origen where id = :id");
        upd->paramByName("id").setAsInteger(3);
        upd->execSql();
        QCOMPARE(upd->rowsAffected(), 1);
        auto ds = query("select origen from cliente where id = 3");
        ds->open();
        QVERIFY(ds->fieldByName("ORIGEN").isNull());
        upd->paramByName("origen").setAsString("X");
        upd->execSql();
        ds->close();
        ds->open();
        QCOMPARE(ds->fieldByName("ORIGEN").asString(), QString("X"));
    }

    // A colon inside a string, a quoted name or a comment must not start a parameter; the doubled
    // quote in 'it''s :y' does not end its string. Names are matched without case, so :p and :P
    // are one parameter under the first spelling, yet take two of the three placeholders.
    void parametersAreParsedOutsideLiteralsAndComments_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("placeholders");
        QTest::newRow("plain") << "select * from t where a = :a and b = :B2" << QStringList{"a", "B2"} << 2;
        QTest::newRow("literal") << "select ':x', 'it''s :y' from t where a = :a" << QStringList{"a"} << 1;
        QTest::newRow("time literal") << "select * from t where h = '10:30' and d = :d" << QStringList{"d"} << 1;
        QTest::newRow("comments") << "select 1 -- :c\nfrom t /* :e */ where x = :d" << QStringList{"d"} << 1;
        QTest::newRow("quoted name") << "select \"a:b\" from t where x = :y" << QStringList{"y"} << 1;
        QTest::newRow("repeated") << "select * from t where a = :p or b = :P or c = :q" << QStringList{"p", "q"} << 3;
        QTest::newRow("none") << "select * from t" << QStringList{} << 0;
    }
    void parametersAreParsedOutsideLiteralsAndComments()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QFETCH(int, placeholders);
        Dataset ds("Parser");
        ds.setSql(sql);
        QStringList got;
        for (Param* p : ds.params())
            got << p->name();
        QCOMPARE(got, names);
        ds.setConnection(nullptr);
        // The text the driver gets: one "?" per occurrence, literals untouched.
        QCOMPARE(ds.params().size(), names.size());
        // QFAIL returns from the slot, so the catch below is entered only when open() has thrown.
        try {
            ds.open();
            QFAIL("opened without a connection");
        } catch (const DbError& e) {
            QVERIFY(e.message().contains("conexión"));
        }
        int count = 0;
        Dataset probe("Probe");
        probe.setConnection(m_conn.get());
        probe.setSql(sql);
        try {
            probe.open();
        } catch (const DbError&) {
            // the tables do not exist; the prepared text is what matters
        }
        for (QChar c : probe.preparedSql())
            count += c == QLatin1Char('?');
        QCOMPARE(count, placeholders);
    }

    // One value has to reach both places: 'pedro' is found only through nombre and 'INGRESOS CAJA'
    // only through origen, so binding just one of the two would lose a row.
    void aRepeatedParameterTakesOneValue()
    {
        auto ds = query("select id from cliente where origen = :v or nombre = :v order by id");
        QCOMPARE(ds->params().size(), 1);
        ds->paramByName("V").setAsString("pedro");
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 3);
        ds->close();
        ds->paramByName("v").setAsString("INGRESOS CAJA");
        ds->open();
        QCOMPARE(ds->fieldByName("ID").asInteger(), 1);
    }

    // 'B2  sobra' is cut to the four characters 'B2  ' for the query, and that equals the stored
    // 'B2'. The parameter itself keeps the whole text, as the last check shows.
    void aDeclaredParameterIsCutToItsWidth()
    {
        auto ds = query("select id from cliente where clave = :clave");
        ds->paramByName("clave").setDataType(FieldType::String, 4);
        ds->paramByName("clave").setAsString("B2  sobra");
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 3);
        QCOMPARE(ds->paramByName("clave").asString(), QString("B2  sobra"));
    }

    void anUndeclaredOverlongParameterIsCutAtTheColumnsWidth()
    {
        // The server describes the parameter's width; the text is cut as a declared one is.
        auto ds = query("select id from cliente where clave = :clave");
        // Cut to 'DEMA', which no client has: an empty result, not an error from the server.
        ds->paramByName("clave").setAsString("DEMASIADO LARGO");
        ds->open();
        QCOMPARE(ds->recordCount(), 0);
        ds->close();
        ds->paramByName("clave").setAsString("B2  sobra");
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 3);
    }

    // Each kind of value goes through the setter of its kind; a reopen reads the rows again
    // for the new values, and a null value clears what was set before.
    void setParamsTakesEachKindOfValue_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariant>("earlier");
        QTest::addColumn<QVariant>("value");
        // The FieldType the parameter should end up with, or -1 when it should be null.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("text cut to the column's width")
            << "clave = :v" << QVariant(QString("A1")) << QVariant(QString("B2  sobra")) << int(FieldType::String)
            << QStringList{"3"};
        QTest::newRow("integer") << "piezas = :v" << QVariant(2) << QVariant(7) << int(FieldType::Integer)
                                 << QStringList{"3"};
        QTest::newRow("date") << "alta is not distinct from :v" << QVariant(QDate(2023, 12, 31))
                              << QVariant(QDate(2024, 1, 15)) << int(FieldType::Date) << QStringList{"1"};
        // 'is not distinct from' treats two nulls as equal; with '=' a null parameter would select
        // nothing and could not find client 2.
        QTest::newRow("null clears an earlier value")
            << "alta is not distinct from :v" << QVariant(QDate(2024, 1, 15)) << QVariant() << -1 << QStringList{"2"};
    }
    void setParamsTakesEachKindOfValue()
    {
        QFETCH(QString, condition);
        QFETCH(QVariant, earlier);
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QStringList, ids);
        auto ds = query("select id from cliente where " + condition + " order by id");
        // The earlier value must find a different client than the later one; otherwise rows left
        // over from the first open would pass for the new answer. The id kept in 'before' is there
        // to prove the difference.
        ds->reopen({{"V", earlier}});
        QVERIFY(!ds->isEmpty());
        const QString before = ds->fieldByName("ID").asString();
        ds->reopen({{"v", value}});
        QStringList got;
        for (ds->first(); !ds->eof(); ds->next())
            got << ds->fieldByName("ID").asString();
        QCOMPARE(got, ids);
        QVERIFY(!ids.contains(before));
        const Param& p = ds->paramByName("V");
        if (kind < 0)
            QVERIFY(p.isNull());
        else
            QCOMPARE(int(p.dataType()), kind);
    }

    void setParamsAloneFeedsAStatement()
    {
        auto upd = query("update cliente set piezas = :piezas where id = :id");
        upd->setParams({{"PIEZAS", 9}, {"ID", 1}});
        upd->execSql();
        QCOMPARE(upd->rowsAffected(), 1);
        auto ds = query("select piezas from cliente where id = :id");
        ds->reopen({{"ID", 1}});
        QCOMPARE(ds->fieldByName("PIEZAS").asInteger(), 9);
        // Only PIEZAS is named, so ID keeps the 1 set earlier; the same goes for the reopen()
        // without values. This also puts back the 2 that the script stored.
        upd->setParams({{"PIEZAS", 2}});
        upd->execSql();
        ds->reopen();
        QCOMPARE(ds->fieldByName("PIEZAS").asInteger(), 2);
    }

    // One unknown name makes the whole reopen() fail, even beside a good one, and the message has
    // to contain that name. isFromDriver() is false: the complaint does not come from the
    // database.
    void anUnknownParameterIsAnError()
    {
        auto ds = query("select id from cliente where id = :id");
        ds->reopen({{"ID", 1}});
        try {
            ds->reopen({{"ID", 3}, {"NADA", 1}});
            QFAIL("an unknown parameter was taken");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("NADA"), qPrintable(e.message()));
            QVERIFY(!e.isFromDriver());
        }
        // Closed, not left showing the rows of the earlier values.
        QVERIFY(!ds->active());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->setParams({{"OTRO", QString("x")}}));
    }

    void navigation()
    {
        auto ds = query("select id from cliente order by id");
        // Attached before open() because the opening itself counts as one scroll.
        QSignalSpy scrolls(ds.get(), &Dataset::afterScroll);
        ds->open();
        QCOMPARE(scrolls.count(), 1);
        QVERIFY(ds->bof());
        QVERIFY(!ds->eof());
        QCOMPARE(ds->recNo(), 1);
        QList<int> seen;
        for (ds->first(); !ds->eof(); ds->next())
            seen << ds->fieldByName("ID").asInteger();
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
        // next() on the last row sets eof() but stays on that row, so recNo() is 3 and the prior()
        // after it goes to 2.
        QCOMPARE(ds->recNo(), 3);
        ds->prior();
        QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
        QVERIFY(!ds->eof());
        // From 2 to 1, then against the start: bof() turns true and the row stays 1.
        ds->prior();
        ds->prior();
        QVERIFY(ds->bof());
        QCOMPARE(ds->recNo(), 1);
        ds->last();
        QVERIFY(ds->eof());
        QCOMPARE(ds->fieldByName("ID").asInteger(), 3);
        ds->setRecNo(2);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
        // valueAt() reads another row by its number, counted from 1, and leaves the current row
        // alone.
        QCOMPARE(ds->valueAt(3, "ID").toInt(), 3);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    }

    // With no rows, bof() and eof() are both true and recNo() is 0. The fields still exist, with
    // the width from the column's description, and read as null; next() and locate() return
    // without throwing.
    void anEmptyResult()
    {
        auto ds = query("select id, clave from cliente where id < 0");
        ds->open();
        QVERIFY(ds->isEmpty());
        QVERIFY(ds->eof());
        QVERIFY(ds->bof());
        QCOMPARE(ds->recordCount(), 0);
        QCOMPARE(ds->recNo(), 0);
        QVERIFY(ds->fieldByName("CLAVE").isNull());
        QCOMPARE(ds->fieldByName("CLAVE").size(), 4);
        ds->next();
        QVERIFY(ds->eof());
        QVERIFY(!ds->locate("ID", 1));
    }

    // The value is converted to suit the column, so the text 2 finds an integer, while abc is
    // simply no match instead of an error. The partial option accepts Prev for 'Prevención'. A
    // null value matches a null column, here client 2's saldo.
    void locate_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("id"); // 0 = not found
        QTest::newRow("integer") << QStringList{"ID"} << QVariantList{3} << false << false << 3;
        QTest::newRow("integer as text") << QStringList{"ID"} << QVariantList{"2"} << false << false << 2;
        QTest::newRow("char trimmed") << QStringList{"CLAVE"} << QVariantList{"B2"} << false << false << 3;
        QTest::newRow("char with blanks") << QStringList{"CLAVE"} << QVariantList{"B2  "} << false << false << 3;
        QTest::newRow("case sensitive") << QStringList{"NOMBRE"} << QVariantList{"PEDRO"} << false << false << 0;
        QTest::newRow("case insensitive") << QStringList{"NOMBRE"} << QVariantList{"PEDRO"} << true << false << 3;
        QTest::newRow("accents insensitive case")
            << QStringList{"NOMBRE"} << QVariantList{"ñandú"} << true << false << 2;
        QTest::newRow("partial") << QStringList{"NOMBRE"} << QVariantList{"Prev"} << false << true << 1;
        QTest::newRow("partial needs option") << QStringList{"NOMBRE"} << QVariantList{"Prev"} << false << false << 0;
        QTest::newRow("two fields") << QStringList{"CLAVE", "ID"} << QVariantList{"A1", 1} << false << false << 1;
        QTest::newRow("two fields no match")
            << QStringList{"CLAVE", "ID"} << QVariantList{"A1", 3} << false << false << 0;
        QTest::newRow("null") << QStringList{"SALDO"} << QVariantList{QVariant()} << false << false << 2;
        QTest::newRow("numeric") << QStringList{"SALDO"} << QVariantList{3.0} << false << false << 3;
        QTest::newRow("date") << QStringList{"ALTA"} << QVariantList{QDate(2023, 12, 31)} << false << false << 3;
        QTest::newRow("bad number") << QStringList{"ID"} << QVariantList{"abc"} << false << false << 0;
    }
    void locate()
    {
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, id);
        auto ds = query("select id, clave, nombre, saldo, alta from cliente order by id");
        ds->open();
        // Starts on row 2 so that a failed search can be seen to leave the row alone. Cases
        // expecting client 2 already stand there, hence the separate check of the result.
        ds->setRecNo(2);
        const bool found = ds->locate(fields, values, LocateOptions{caseInsensitive, partial});
        QCOMPARE(found, id != 0);
        QCOMPARE(ds->fieldByName("ID").asInteger(), id != 0 ? id : 2);
    }

    // A repeated column name gets a numbered suffix, and an unnamed aggregate goes by its
    // function's name, so the second SUM becomes SUM_1. The join keeps clients 1 and 3 in groups
    // of one row, so the first group's count is 1 and its sums are client 1's own 10.50 and 1.25.
    void repeatedNamesAndAggregates()
    {
        auto ds = query("select c.clave, a.clave, c.nombre, a.descr, max(c.id), count(*), sum(c.saldo), sum(c.monto) "
                        "from cliente c join area a on a.clave = c.clave group by 1, 2, 3, 4 order by 1");
        ds->open();
        QStringList names;
        for (Field* f : ds->fields())
            names << f->fieldName();
        QCOMPARE(names, (QStringList{"CLAVE", "CLAVE_1", "NOMBRE", "DESCR", "MAX", "COUNT", "SUM", "SUM_1"}));
        QCOMPARE(ds->fieldByName("CLAVE_1").asString(), QString("A1"));
        QCOMPARE(ds->fieldByName("CLAVE_1").size(), 4);
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Área uno"));
        QCOMPARE(ds->fieldByName("DESCR").size(), 20);
        QCOMPARE(ds->fieldByName("COUNT").asInteger(), 1);
        QCOMPARE(ds->fieldByName("SUM").asFloat(), 10.5);
        QCOMPARE(ds->fieldByName("SUM_1").asFloat(), 1.25);
    }

    // Widths count characters: 'Prevención' has ten and fits char(12), and its two blanks of
    // padding are dropped on reading.
    void widthsOfExpressionsComeFromTheDriver()
    {
        auto ds = query(
            "select clave as k, cast(nombre as char(12)) as c12, cast(nombre as varchar(17)) as v17 from cliente where id = 1");
        ds->open();
        QCOMPARE(ds->fieldByName("K").size(), 4);
        QCOMPARE(ds->fieldByName("K").asString(), QString("A1"));
        QCOMPARE(ds->fieldByName("C12").size(), 12);
        QCOMPARE(ds->fieldByName("C12").asString(), QString("Prevención"));
        QCOMPARE(ds->fieldByName("V17").size(), 17);
    }

    // 'Prevención' is ten characters and cannot be cast to five; the other two names would fit.
    // The failure has to reach the caller as a DbError, with the dataset closed, and not pass for
    // an empty or short result.
    void aRowTheEngineCannotDeliverIsAnError()
    {
        // The cast fails while fetching, not while preparing.
        auto ds = query("select cast(nombre as char(5)) as c5 from cliente order by id");
        try {
            ds->open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("truncation"), qPrintable(e.message()));
        }
        QVERIFY(!ds->active());
    }

    // The override is set before open() and replaces the type and width of the column: 'INGRESOS
    // CAJA' read with width 3 is 'ING', and the integer id becomes the text '1'.
    void aFieldCanBeReadWithAnotherType()
    {
        auto ds = query("select id, origen, clave from cliente where id = 1");
        ds->setFieldType("ORIGEN", FieldType::String, 3);
        ds->setFieldType("CLAVE", FieldType::String, 1);
        ds->open();
        QCOMPARE(ds->fieldByName("ORIGEN").size(), 3);
        QCOMPARE(ds->fieldByName("ORIGEN").asString(), QString("ING"));
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("A"));
        auto other = query("select id, clave from cliente where id = 1");
        other->setFieldType("ID", FieldType::String, 5);
        other->open();
        QCOMPARE(other->fieldByName("ID").dataType(), FieldType::String);
        QCOMPARE(other->fieldByName("ID").asString(), QString("1"));
    }

    void anOverrideOfAMissingColumnIsAnError()
    {
        auto ds = query("select id from cliente");
        // Accepted here without complaint; the missing column is reported by open().
        ds->setFieldType("NOEXISTE", FieldType::String, 3);
        try {
            ds->open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("Campo no encontrado: NOEXISTE"));
        }
    }

    // Callers may hold a Field reference over close() and open(). The address is compared because
    // a new object of the same name would leave such references dangling and lose the display
    // label.
    void fieldsSurviveAReopen()
    {
        auto ds = query("select id, nombre from cliente where id = :id");
        ds->paramByName("id").setAsInteger(1);
        ds->open();
        Field& nombre = ds->fieldByName("NOMBRE");
        nombre.setDisplayLabel("Nombre");
        ds->close();
        ds->paramByName("id").setAsInteger(3);
        ds->open();
        QCOMPARE(&ds->fieldByName("NOMBRE"), &nombre);
        QCOMPARE(nombre.asString(), QString("pedro"));
        QCOMPARE(nombre.displayLabel(), QString("Nombre"));
    }

    void refreshKeepsThePosition()
    {
        auto ds = query("select id, nombre from cliente order by id");
        ds->open();
        ds->setRecNo(3);
        ds->refresh();
        QCOMPARE(ds->fieldByName("ID").asInteger(), 3);
    }

    // The expected fragments are Firebird's own wording, compared without case. isFromDriver()
    // must be true for them, unlike for the errors about unknown fields and parameters.
    void errorsCarryTheDriversText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown column") << "select nada from cliente"
                                        << "Column unknown";
        QTest::newRow("unknown table") << "select * from nada"
                                       << "Table unknown";
        QTest::newRow("syntax") << "selec * from cliente"
                                << "Token unknown";
    }
    void errorsCarryTheDriversText()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        auto ds = query(sql);
        try {
            ds->open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(expected, Qt::CaseInsensitive), qPrintable(e.message()));
            QVERIFY(e.isFromDriver());
        }
        QVERIFY(!ds->active());
    }

    // findField() answers a missing name with null, while fieldByName() and paramByName() throw.
    void missingNamesAreReported()
    {
        auto ds = query("select id from cliente");
        ds->open();
        QVERIFY(!ds->findField("NADA"));
        try {
            ds->fieldByName("NADA");
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("Campo no encontrado: NADA"));
            QVERIFY(!e.isFromDriver()); // a sentence of its own, fit to be shown as it is
        }
        QVERIFY_THROWS_EXCEPTION(DbError, ds->paramByName("X"));
        ds->close();
        // After close() the field can still be found, but there is no row to read, so value()
        // throws.
        Field* id = ds->findField("ID");
        QVERIFY(id);
        QVERIFY_THROWS_EXCEPTION(DbError, id->value());
    }

    // The hook fills the calculated field for the current row of the dataset it is given.
    // 'A1-Prevención' is cut to the declared 10 characters, 'A1-Prevenc'.
    void calculatedFieldsAreFilledPerRow()
    {
        auto ds = query("select id, clave, nombre from cliente order by id");
        ds->addCalculatedField("ETIQUETA", FieldType::String, 10);
        int calls = 0;
        ds->onCalcFields = [&calls](Dataset& d) {
            ++calls;
            d.fieldByName("ETIQUETA")
                .setAsString(d.fieldByName("CLAVE").asString() + "-" + d.fieldByName("NOMBRE").asString());
        };
        ds->open();
        QVERIFY(calls >= 1);
        QCOMPARE(ds->fieldByName("ETIQUETA").kind(), FieldKind::Calculated);
        QCOMPARE(ds->fieldByName("ETIQUETA").asString(), QString("A1-Prevenc"));
        ds->next();
        QCOMPARE(ds->fieldByName("ETIQUETA").asString(), QString("Ñ-Ñandú"));
        // A row not visited yet is calculated when read.
        QCOMPARE(ds->valueAt(3, "ETIQUETA").toString(), QString("B2-pedro"));
        // Outside the hook a calculated field is read-only.
        QVERIFY_THROWS_EXCEPTION(DbError, ds->fieldByName("ETIQUETA").setAsString("x"));
    }

    void aCalculationMayReadAnotherDataset()
    {
        // As the catalogs do: reopen a one-row query with the row's key.
        auto areas = query("select descr from area where clave = :clave");
        auto ds = query("select id, clave from cliente order by id");
        ds->addCalculatedField("DESCR", FieldType::String, 40);
        // The hook refers to areas, which is declared before ds and so outlives it. For 'Ñ' the
        // inner query has no row; its null DESCR is copied as empty text.
        ds->onCalcFields = [&areas](Dataset& d) {
            if (d.fieldByName("CLAVE").asString().trimmed().isEmpty())
                return;
            areas->close();
            areas->paramByName("clave").setAsString(d.fieldByName("CLAVE").asString());
            areas->open();
            d.fieldByName("DESCR").setAsString(areas->fieldByName("DESCR").asString());
        };
        ds->open();
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Área uno"));
        ds->next();
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString()); // no area "Ñ"
        ds->next();
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Área dos"));
    }

    void aCalculationMustNotWriteData()
    {
        auto ds = query("select id from cliente");
        ds->addCalculatedField("X", FieldType::Integer);
        // The first row is calculated during open(), so the refused write to ID comes out of
        // open() itself.
        ds->onCalcFields = [](Dataset& d) { d.fieldByName("ID").setAsInteger(5); };
        QVERIFY_THROWS_EXCEPTION(DbError, ds->open());
    }

    // The arguments pair ds's own key field with the key of the other dataset and name the column
    // to show. areas gets opened by the lookup, as nothing here opens it, and is passed as a plain
    // pointer, so it must outlive its use.
    void lookupFieldsShowTheOtherDatasetsValue()
    {
        auto areas = query("select clave, descr from area");
        auto ds = query("select id, clave from cliente order by id");
        Field& lk = ds->addLookupField("LKArea", FieldType::String, 5, {"CLAVE"}, areas.get(), {"CLAVE"}, "DESCR");
        QCOMPARE(lk.kind(), FieldKind::Lookup);
        ds->open();
        QCOMPARE(ds->fieldByName("LKAREA").asString(), QString("Área ")); // cut to the field's width
        QVERIFY(areas->active());
        ds->next();
        QVERIFY(ds->fieldByName("LKArea").isNull()); // "Ñ" is no area
        QCOMPARE(ds->valueAt(3, "LKArea").toString(), QString("Área "));
        QCOMPARE(areas->recNo(), 1); // looking up does not move the other dataset
        QVERIFY(ds->locate("LKArea", "Área "));
        QCOMPARE(ds->fieldByName("ID").asInteger(), 1);
    }

    // Writing the lookup field works backwards: 'Área dos' is searched in DESCR and its key 'B2'
    // is stored in CLAVE. A text that no area has is refused, and cancel() brings back 'Ñ' without
    // a post().
    void choosingALookupValueSetsTheKey()
    {
        auto areas = query("select clave, descr from area");
        auto ds = query("select id, clave from cliente where id = 2");
        ds->addLookupField("LKArea", FieldType::String, 20, {"CLAVE"}, areas.get(), {"CLAVE"}, "DESCR");
        ds->setAutoApply(false);
        ds->open();
        ds->edit();
        ds->fieldByName("LKArea").setAsString("Área dos");
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("B2"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds->fieldByName("LKArea").setAsString("no existe"));
        ds->cancel();
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("Ñ"));
    }

    // A filter does nothing until setFiltered(true). Only client 1's 10.50 is over 5, as client
    // 2's null reads as 0 and client 3 has 3.00.
    void aStoredFilterWaitsUntilSwitchedOn()
    {
        auto ds = query("select id, saldo from cliente order by id");
        ds->setFilter([](Dataset& d) { return d.fieldByName("SALDO").asFloat() > 5; });
        ds->open();
        QCOMPARE(ds->recordCount(), 3);
        ds->setFiltered(true);
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 1);
        ds->next();
        QVERIFY(ds->eof());
        // While filtered, hidden rows do not exist for locate(), and recNo() counts visible rows:
        // client 3 becomes row 2 once just client 2 is hidden.
        QVERIFY(!ds->locate("ID", 3));
        // A new filter set while filtering is on takes effect at once, with no further
        // setFiltered() call.
        ds->setFilter([](Dataset& d) { return d.fieldByName("ID").asInteger() != 2; });
        QCOMPARE(ds->recordCount(), 2);
        QVERIFY(ds->locate("ID", 3));
        QCOMPARE(ds->recNo(), 2);
        ds->close();
        ds->open(); // still filtered after a reopen
        QCOMPARE(ds->recordCount(), 2);
        ds->setFiltered(false);
        QCOMPARE(ds->recordCount(), 3);
    }

    // The hook has to run on a row before the filter sees it: 'Ñandú' and 'pedro' have five
    // characters and stay, 'Prevención' has ten and goes.
    void aFilterMaySeeCalculatedFields()
    {
        auto ds = query("select id, nombre from cliente order by id");
        ds->addCalculatedField("LARGO", FieldType::Integer);
        ds->onCalcFields
            = [](Dataset& d) { d.fieldByName("LARGO").setAsInteger(d.fieldByName("NOMBRE").asString().size()); };
        ds->setFilter([](Dataset& d) { return d.fieldByName("LARGO").asInteger() == 5; });
        ds->setFiltered(true);
        ds->open();
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(ds->fieldByName("ID").asInteger(), 2);
    }

    // The master's CLAVE is fed to the detail's :CLAVE parameter, and the detail is opened again
    // when the master moves. Areas come in the order A1, B2, Z9, so the detail shows client 1,
    // then client 3, then nothing.
    void aDetailFollowsItsMaster()
    {
        auto master = query("select clave, descr from area order by clave");
        auto detail = query("select id, nombre from cliente where clave = :CLAVE order by id");
        detail->setMasterSource(master.get(), {"CLAVE"});
        detail->open(); // master closed: the parameter is null
        QVERIFY(detail->isEmpty());
        master->open();
        QCOMPARE(detail->recordCount(), 1);
        QCOMPARE(detail->fieldByName("ID").asInteger(), 1);
        // Attached only now, so the count covers the single move to 'B2' and not the openings
        // before it.
        QSignalSpy reopened(detail.get(), &Dataset::afterOpen);
        master->next();
        QCOMPARE(reopened.count(), 1);
        QCOMPARE(detail->fieldByName("NOMBRE").asString(), QString("pedro"));
        master->next();
        QCOMPARE(master->fieldByName("CLAVE").asString(), QString("Z9"));
        QVERIFY(detail->isEmpty());
        QVERIFY(master->locate("CLAVE", "A1"));
        QCOMPARE(detail->fieldByName("ID").asInteger(), 1);
        // Changing the link field of the master's row reopens the detail too.
        master->setAutoApply(false);
        master->edit();
        master->fieldByName("CLAVE").setAsString("B2");
        master->post();
        QCOMPARE(detail->fieldByName("ID").asInteger(), 3);
        master->cancelUpdates();
        // Cut loose while it shows client 1, the detail keeps that row although the master moves
        // on to 'B2', whose client is 3.
        detail->setMasterSource(nullptr, {});
        master->next();
        QCOMPARE(detail->fieldByName("ID").asInteger(), 1);
    }

    // Text is converted by the type declared beforehand, so '42' is stored as the integer 42, and
    // a text that does not fit throws as it is set, not later when a query runs. Dates are read
    // day first.
    void textConversionsOfParametersAndFields()
    {
        Param p("P");
        p.setDataType(FieldType::Integer);
        p.setAsString("42");
        QCOMPARE(p.value(), QVariant(42));
        QVERIFY_THROWS_EXCEPTION(DbError, p.setAsString("cuarenta"));
        Param d("D");
        d.setDataType(FieldType::Date);
        d.setAsString("31/12/2023");
        QCOMPARE(d.value().toDate(), QDate(2023, 12, 31));
        try {
            d.setAsString("32/13/2023");
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("'32/13/2023' no es una fecha válida."));
        }
    }
};

// Q_OBJECT in a .cpp needs the generated moc code included at the end, after the class is defined.
KADMO_TEST_MAIN(TestDataset)
#include "test_dataset.moc"
