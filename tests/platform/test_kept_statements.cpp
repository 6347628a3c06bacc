// Read-only look-ups on statements the connection keeps prepared: the same fields and values
// as the driver's own path, every commit of another attachment seen at the next look-up and
// nothing uncommitted, the statements dropped and made again around closes, failed commits
// and changes of the schema, and never a procedure (it may write) on that path.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/keptstatements.h"
#include "platform/data/sqlscript.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace kadmo;

namespace {

const char* const kScript = R"(
create table tipos (
  id integer not null primary key,
  corto smallint,
  entero integer,
  grande bigint,
  dinero numeric(15,2),
  medio numeric(9,2),
  chico numeric(4,1),
  flotante float,
  doble double precision,
  dia date,
  hora time,
  momento timestamp,
  clave char(5),
  nombre varchar(20),
  texto blob sub_type text,
  binario blob sub_type binary,
  activo boolean);
insert into tipos values (1, -7, 123456, 9000000000, 1234567.89, -35.05, 12.3, 1.5, 2.25, '2026-12-16',
  '08:30:15.250', '2026-12-16 21:05:00', 'AB', 'Ñandú Pérez', 'nota con acentos: áéí', x'00FF10', true);
insert into tipos (id) values (2);
insert into tipos values (3, 0, 0, 0, 0, 0.01, -0.1, 0, 0, '1900-01-01', '00:00:00', '1858-11-17 00:00:00', '',
  '', '', x'', false);
create table bitacora (id integer);
create table suelta (x integer);
create exception no_se_confirma 'no se confirma';
create generator gen_bitacora;
set term ^;
create procedure escribe returns (n integer) as
begin
  n = gen_id(gen_bitacora, 1);
  insert into bitacora values (:n);
  suspend;
end^
create trigger falla_al_confirmar on transaction commit as
begin
  if (rdb$get_context('USER_TRANSACTION', 'FALLA') = '1') then
    exception no_se_confirma;
end^
set term ;^
)";

} // namespace

class TestKeptStatements : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_conn;

    std::unique_ptr<Connection> otra(const QString& name)
    {
        auto c = std::make_unique<Connection>(name, DriverKind::Firebird);
        c->setParams({"Database=" + m_path, "User_Name=SYSDBA", "Password=masterkey"});
        return c;
    }
    std::unique_ptr<Dataset> lookUp(const QString& sql, bool readOnly = true)
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("Busqueda"));
        ds->setConnection(m_conn.get());
        ds->setSql(sql);
        ds->setReadOnly(readOnly);
        return ds;
    }
    int kept() { return m_conn->keptStatements() ? m_conn->keptStatements()->size() : -1; }
    int count(const QString& where)
    {
        auto ds = lookUp(QStringLiteral("select count(*) as n from tipos where ") + where);
        ds->open();
        return ds->fieldByName(QStringLiteral("N")).asInteger();
    }
    static void exec(Connection& c, const QString& sql)
    {
        QSqlQuery q(c.database());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + " / " + sql));
        // A select's expressions run as its rows are fetched.
        while (q.isSelect() && q.next()) {
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("kept.fdb");
        createFirebirdDatabase(m_path, "SYSDBA", "masterkey");
        auto setup = otra("setup");
        runSqlScript(*setup, kScript);
        setup->close();
        m_conn = otra("prueba");
    }

    // The kept path hands the dataset the same fields and the same values, of the same types,
    // as the driver's path, for every type the schema uses, nulls included.
    void sameFieldsAndValuesAsTheDriver()
    {
        const QString sql = QStringLiteral("select * from tipos order by id");
        auto viaDriver = lookUp(sql, false);
        viaDriver->open();
        auto viaKept = lookUp(sql);
        viaKept->open();
        QVERIFY(kept() >= 1);
        QCOMPARE(viaKept->fieldCount(), viaDriver->fieldCount());
        QCOMPARE(viaKept->recordCount(), 3);
        for (int i = 0; i < viaDriver->fieldCount(); ++i) {
            const Field& a = viaDriver->field(i);
            const Field& b = viaKept->field(i);
            QCOMPARE(b.fieldName(), a.fieldName());
            QCOMPARE(int(b.dataType()), int(a.dataType()));
            QCOMPARE(b.size(), a.size());
        }
        for (int r = 1; r <= 3; ++r)
            for (int i = 0; i < viaDriver->fieldCount(); ++i) {
                const QVariant a = viaDriver->valueAt(r, i);
                const QVariant b = viaKept->valueAt(r, i);
                const QString where = QStringLiteral("row %1 %2").arg(r).arg(viaDriver->field(i).fieldName());
                QVERIFY2(a.isNull() == b.isNull(), qPrintable(where));
                QVERIFY2(a.typeId() == b.typeId() || a.isNull(),
                         qPrintable(where + ": " + a.typeName() + " / " + b.typeName()));
                QVERIFY2(a == b, qPrintable(where + ": " + a.toString() + " / " + b.toString()));
            }
    }

    // Values bound the ways the windows bind them find the same rows on both paths.
    void parametersAsTheDriverTakesThem_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("texto corto en char") << "clave = :v" << QVariant(QStringLiteral("AB"));
        QTest::newRow("texto de más, cortado al ancho") << "clave = :v" << QVariant(QStringLiteral("AB   XYZ"));
        QTest::newRow("starting with") << "nombre starting with :v" << QVariant(QStringLiteral("Ñan"));
        QTest::newRow("entero") << "entero = :v" << QVariant(123456);
        QTest::newRow("entero como texto") << "entero = :v" << QVariant(QStringLiteral("123456"));
        QTest::newRow("dinero como double") << "dinero = :v" << QVariant(1234567.89);
        QTest::newRow("dinero como texto") << "dinero = :v" << QVariant(QStringLiteral("1234567.89"));
        QTest::newRow("negativo escalado") << "medio = :v" << QVariant(-35.05);
        QTest::newRow("fecha") << "dia = :v" << QVariant(QDate(2026, 12, 16));
        QTest::newRow("fecha y hora") << "momento = :v" << QVariant(QDateTime(QDate(2026, 12, 16), QTime(21, 5)));
        QTest::newRow("hora") << "hora = :v" << QVariant(QTime(8, 30, 15, 250));
        QTest::newRow("nulo") << "clave = :v" << QVariant();
    }
    void parametersAsTheDriverTakesThem()
    {
        QFETCH(QString, where);
        QFETCH(QVariant, value);
        const QString sql = QStringLiteral("select id from tipos where ") + where;
        QList<int> found[2];
        for (bool readOnly : {false, true}) {
            auto ds = lookUp(sql, readOnly);
            ds->paramByName(QStringLiteral("v")).setValue(value);
            ds->open();
            for (ds->first(); !ds->eof(); ds->next())
                found[readOnly] << ds->fieldByName(QStringLiteral("ID")).asInteger();
        }
        QCOMPARE(found[1], found[0]);
        QCOMPARE(found[1].isEmpty(), !value.isValid());
    }

    // One statement per text, whatever the values; the set stays within its bound, the least
    // recently used going first.
    void oneStatementPerTextWithinTheBound()
    {
        m_conn->dropKeptStatements();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(count(QStringLiteral("id = %1").arg(1)), 1);
        QCOMPARE(kept(), 1);
        const int capacity = m_conn->keptStatements()->capacity();
        for (int i = 0; i < capacity + 10; ++i)
            count(QStringLiteral("id > %1").arg(i));
        QCOMPARE(kept(), capacity);
    }

    // Read committed: what another attachment commits is there at the next look-up, what it
    // has not committed is not, and the look-up does not wait for it.
    void seesCommitsOfOthersAndNothingUncommitted()
    {
        QCOMPARE(count(QStringLiteral("id >= 100")), 0);
        auto other = otra("otra");
        exec(*other, QStringLiteral("insert into tipos (id) values (100)"));
        QCOMPARE(count(QStringLiteral("id >= 100")), 1);

        other->startTransaction();
        exec(*other, QStringLiteral("insert into tipos (id) values (101)"));
        exec(*other, QStringLiteral("update tipos set nombre = 'cambiado' where id = 100"));
        QElapsedTimer t;
        t.start();
        QCOMPARE(count(QStringLiteral("id >= 100")), 1);
        QCOMPARE(count(QStringLiteral("nombre = 'cambiado'")), 0);
        QVERIFY(t.elapsed() < 2000);
        other->commit();
        QCOMPARE(count(QStringLiteral("id >= 100")), 2);
        QCOMPARE(count(QStringLiteral("nombre = 'cambiado'")), 1);
        exec(*other, QStringLiteral("delete from tipos where id >= 100"));
        QCOMPARE(count(QStringLiteral("id >= 100")), 0);
    }

    // Closed and opened again, or after a failed commit (which ends the attachment), the next
    // look-up prepares what it needs on the new attachment.
    void afterCloseAndAfterAFailedCommit()
    {
        QCOMPARE(count(QStringLiteral("id = 1")), 1);
        m_conn->close();
        QCOMPARE(count(QStringLiteral("id = 1")), 1);

        m_conn->startTransaction();
        exec(*m_conn, QStringLiteral("insert into tipos (id) values (200)"));
        exec(*m_conn, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FALLA', '1') from rdb$database"));
        QVERIFY_THROWS_EXCEPTION(DbError, m_conn->commit());
        if (m_conn->inTransaction())
            m_conn->rollback();
        QCOMPARE(count(QStringLiteral("id = 1")), 1);
        QCOMPARE(count(QStringLiteral("id = 200")), 0);
    }

    // Inside an explicit transaction a look-up reads what that transaction wrote: the kept
    // path, in a transaction of its own, must not serve it.
    void insideATransactionTheDriverServes()
    {
        m_conn->startTransaction();
        exec(*m_conn, QStringLiteral("insert into tipos (id) values (300)"));
        QCOMPARE(count(QStringLiteral("id = 300")), 1);
        m_conn->rollback();
        QCOMPARE(count(QStringLiteral("id = 300")), 0);
    }

    // A change of the schema from another attachment while statements are kept on the table
    // does not wait for them.
    void schemaChangeFromAnotherAttachment()
    {
        auto ds = lookUp(QStringLiteral("select * from tipos where id = 1"));
        ds->open();
        const int before = ds->fieldCount();
        ds->close();
        auto other = otra("ddl");
        QElapsedTimer t;
        t.start();
        exec(*other, QStringLiteral("alter table tipos add extra integer"));
        QVERIFY(t.elapsed() < 5000);
        other->close();
        // A kept statement reads the table as it was when it was prepared; the new column is
        // there once the statements are made again (the client is restarted after an update
        // of its schema, or its connection reopened).
        ds->open();
        QCOMPARE(ds->fieldCount(), before);
        ds->close();
        m_conn->close();
        ds->open();
        QCOMPARE(ds->fieldCount(), before + 1);
        ds->close();

        // Dropping a table a kept statement reads: refused at once as in use, or done; never
        // a wait. Once it is gone, the look-up says so as the driver does.
        auto suelta = lookUp(QStringLiteral("select count(*) as n from suelta"));
        suelta->open();
        suelta->close();
        other = otra("ddl2");
        t.restart();
        bool dropped = true;
        try {
            runSqlScript(*other, QStringLiteral("drop table suelta;"), 2);
        } catch (const DbError& e) {
            dropped = false;
            QVERIFY2(e.message().startsWith(QStringLiteral("La base de datos está en uso en otra estación")),
                     qPrintable(e.message()));
        }
        QVERIFY(t.elapsed() < 5000);
        other->close();
        if (dropped)
            QVERIFY_THROWS_EXCEPTION(DbError, suelta->open());
        else
            suelta->open();
    }

    // The own attachment's changes of the schema, through a script or a statement, drop its
    // kept statements first.
    void ownSchemaChangeDropsThem()
    {
        count(QStringLiteral("id = 1"));
        QVERIFY(kept() > 0);
        runSqlScript(*m_conn, QStringLiteral("create table otra_tabla (x integer);"));
        QCOMPARE(kept(), 0);
        count(QStringLiteral("id = 1"));
        auto ddl = lookUp(QStringLiteral("drop table otra_tabla"), false);
        ddl->execSql();
        QCOMPARE(kept(), 0);
    }

    // A selectable procedure may write (here it takes a number and writes a row): it runs
    // once, on the driver's path, even from a read-only dataset, and is never kept.
    void aProcedureIsNeverKept_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("sin paréntesis") << "select n from escribe";
        QTest::newRow("en minúsculas con alias") << "select e.n from escribe e";
        QTest::newRow("dentro de otra consulta") << "select id from tipos where id = (select n - n + 1 from escribe)";
    }
    void aProcedureIsNeverKept()
    {
        QFETCH(QString, sql);
        m_conn->dropKeptStatements();
        auto antes = lookUp(QStringLiteral("select gen_id(gen_bitacora, 0) as g from rdb$database"), false);
        antes->open();
        const qint64 g = antes->fieldByName(QStringLiteral("G")).value().toLongLong();
        auto ds = lookUp(sql);
        ds->open();
        QCOMPARE(ds->recordCount(), 1);
        antes->close();
        antes->open();
        QCOMPARE(antes->fieldByName(QStringLiteral("G")).value().toLongLong(), g + 1);
        QCOMPARE(kept(), 0);
    }

    // A literal or a comment that names a procedure is not a call of it.
    void literalsAndCommentsDoNotCount()
    {
        m_conn->dropKeptStatements();
        auto ds = lookUp(QStringLiteral("select 'escribe' as t from rdb$database /* escribe */"));
        ds->open();
        QCOMPARE(ds->fieldByName(QStringLiteral("T")).asString(), QStringLiteral("escribe"));
        QCOMPARE(kept(), 1);
    }
};

KADMO_TEST_MAIN(TestKeptStatements)
#include "test_kept_statements.moc"
