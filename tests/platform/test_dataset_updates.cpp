/*
 * Exercises how a Dataset writes edits, inserts and deletes to a real Firebird database made in a
 * temporary directory. A test opens a dataset on m_conn, changes rows through its fields, and then
 * reads the tables with rows(), which goes through the second connection m_other and so sees
 * committed work. The same second connection plays the other user who changes rows underneath. By
 * default post() and remove() write at once; tests that call setAutoApply(false) hold changes
 * until applyUpdates(). The schema is made once, while init() puts back the same three rows of
 * area before each test.
 */
#include "queryrows.h"
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;

namespace {

// The tables cover the ways a row can be found again for an update: a one-column key (area), a
// two-column key (detalle) and no key at all (sinllave). In cambio the trigger numbers a row whose
// key arrives null. SET TERM changes the terminator around the trigger because its body contains
// semicolons of its own.
const char* const kScript = R"(
create table area (
  clave char(4) not null primary key,
  descr varchar(20),
  orden integer,
  alta date);
create table sinllave (a integer, b char(3));
create table cambio (consec integer not null primary key, tipo double precision);
create generator gen_cambio;
create table detalle (clave char(4) not null, linea integer not null, texto varchar(10), primary key (clave, linea));
SET TERM ^ ;
create trigger cambio_bi for cambio before insert as
begin
  if (new.consec is null) then new.consec = gen_id(gen_cambio, 1);
end^
SET TERM ; ^
)";

} // namespace

// Qt Test calls initTestCase() once, then init() before each test function and before each row of
// a data-driven one, so tests share the database file and both connections but not the contents of
// area, sinllave and detalle.
class TestDatasetUpdates : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // Members are destroyed in reverse order of declaration: both connections go before m_dir,
    // which deletes its directory, and the database file in it, when destroyed. Keep them declared
    // after it.
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Connection> m_other; // another user on the same database

    // Returns the dataset still closed, so that a test can set parameters, field types, the update
    // table or auto apply before open().
    std::unique_ptr<Dataset> dataset(const QString& sql, Connection* c = nullptr)
    {
        // The name is the same whichever table is read, and it shows in messages: the text
        // expected by closingNeverDropsAPendingEdit() begins with it.
        auto ds = std::make_unique<Dataset>(QStringLiteral("Area"));
        ds->setConnection(c ? c : m_conn.get());
        ds->setSql(sql);
        return ds;
    }

    // What the database holds, read on the other connection.
    QStringList rows(const QString& sql) { return kadmo::test::queryRows(m_other->database(), sql); }

    // Runs a statement as the other user. QVERIFY2 returns from this helper and not from its
    // caller, so after a failed statement the test is marked as failed but its next lines still
    // run.
    void exec(const QString& sql)
    {
        QSqlQuery q(m_other->database());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("updates.fdb");
        createFirebirdDatabase(m_path, "SYSDBA", "masterkey");
        m_conn = std::make_unique<Connection>("prueba", DriverKind::Firebird);
        m_conn->setParams({"Database=" + m_path, "User_Name=SYSDBA", "Password=masterkey"});
        runSqlScript(*m_conn, kScript);
        m_other = std::make_unique<Connection>("otro", DriverKind::Firebird);
        m_other->setParams({"Database=" + m_path, "User_Name=SYSDBA", "Password=masterkey"});
    }

    // Goes through m_other, so the rows must be committed there for the datasets on m_conn to read
    // them. cambio is not cleared: theDatabaseFillsWhatIsLeftNull() counts its rows and relies on
    // being the one test that writes to it.
    void init()
    {
        exec("delete from area");
        exec("delete from sinllave");
        exec("delete from detalle");
        exec("insert into area values ('A1', 'Área uno', 1, '2024-01-01')");
        exec("insert into area values ('B2', 'Área dos', 2, null)");
        exec("insert into area values ('C3', 'Área tres', 3, null)");
    }

    // For a select on a single table the dataset works out by itself which table to update and its
    // key, here area and CLAVE, with no call to setUpdateTable().
    void editingAppliesByKeyAtOnce()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        QCOMPARE(ds->updateTable(), QString("area"));
        QCOMPARE(ds->keyFields(), QStringList{"CLAVE"});
        QVERIFY(ds->locate("CLAVE", "B2"));
        // Attached after open() and locate(), so that it counts just two changes: Browse to Edit
        // in edit(), and Edit back to Browse in post().
        QSignalSpy states(ds.get(), &Dataset::stateChanged);
        ds->edit();
        QCOMPARE(ds->state(), DatasetState::Edit);
        ds->fieldByName("DESCR").setAsString("Prevención");
        ds->fieldByName("ALTA").setAsDate(QDate(2024, 5, 6));
        ds->post();
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(states.count(), 2);
        QVERIFY(!ds->updatesPending());
        QCOMPARE(rows("select clave, descr, alta from area where clave = 'B2'"),
                 QStringList{"B2|Prevención|2024-05-06"});
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Prevención"));
    }

    // The cut happens on assignment, before post(): six characters become four in a char(4), and
    // 25 become 20 in a varchar(20). The second value is made of Ñ, which takes two bytes in
    // UTF-8, to show that the width counts characters and not bytes.
    void assignedStringsAreCutToTheirWidth()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("D4ZZZZ");
        ds->fieldByName("DESCR").setAsString(QString(25, QChar(0x00D1)));
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("D4ZZ"));
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString(20, QChar(0x00D1)));
        ds->post();
        QCOMPARE(rows("select clave, descr from area where clave = 'D4ZZ'"),
                 QStringList{"D4ZZ|" + QString(20, QChar(0x00D1))});
    }

    void appendInsertAndRemove()
    {
        auto ds = dataset("select clave, descr, orden from area order by clave");
        ds->open();
        // insert() puts the new row at the current position, ahead of B2, and post() leaves it
        // there: recNo stays 2 and the count goes from 3 to 4.
        ds->setRecNo(2);
        ds->insert();
        QCOMPARE(ds->state(), DatasetState::Insert);
        ds->fieldByName("CLAVE").setAsString("B1");
        // Text given to an integer field is converted, so the column receives the number 15.
        ds->fieldByName("ORDEN").setAsString("15");
        ds->post();
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->fieldByName("CLAVE").asString(), QString("B1"));
        QVERIFY(ds->fieldByName("DESCR").isNull());
        QCOMPARE(rows("select clave, descr, orden from area where clave = 'B1'"), QStringList{"B1|<null>|15"});

        QSignalSpy deletes(ds.get(), &Dataset::afterDelete);
        QVERIFY(ds->locate("CLAVE", "C3"));
        // A delete needs no post(): with auto apply on it reaches the table within the call, and
        // the dataset goes from 4 rows to 3.
        ds->remove();
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(ds->recordCount(), 3);
        QCOMPARE(rows("select count(*) from area where clave = 'C3'"), QStringList{"0"});
    }

    // Cancelling an append takes the new row away and makes the earlier row current again: the
    // edit() that follows falls on A1, as the value read at the end shows. Cancelling an edit
    // restores the values read.
    void cancelDropsTheEdit()
    {
        auto ds = dataset("select clave, descr from area order by clave");
        ds->open();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("Z9");
        ds->cancel();
        QCOMPARE(ds->recordCount(), 3);
        ds->edit();
        ds->fieldByName("DESCR").setAsString("otro");
        ds->cancel();
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Área uno"));
        QVERIFY(!ds->updatesPending());
        QCOMPARE(rows("select count(*) from area"), QStringList{"3"});
    }

    void onlyChangedColumnsAreWritten()
    {
        // DESCR is read narrower than it is; leaving it alone must not cut it in the table.
        auto ds = dataset("select * from area where clave = :clave");
        // Set before open() so that the rows are read with this width. If post() also wrote the
        // untouched columns, the table would end up with the three characters read, 'Áre', in
        // place of 'Área uno'.
        ds->setFieldType("DESCR", FieldType::String, 3);
        ds->paramByName("clave").setAsString("A1");
        ds->open();
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Áre"));
        ds->edit();
        ds->fieldByName("ORDEN").setAsInteger(10);
        ds->post();
        QCOMPARE(rows("select descr, orden from area where clave = 'A1'"), QStringList{"Área uno|10"});
    }

    void aRowChangedUnderneathIsReported_data()
    {
        QTest::addColumn<QString>("otherUser");
        QTest::addColumn<bool>("remove");
        QTest::newRow("deleted, then edited here") << "delete from area where clave = 'B2'" << false;
        QTest::newRow("key changed, then edited here") << "update area set clave = 'X2' where clave = 'B2'" << false;
        QTest::newRow("deleted, then deleted here") << "delete from area where clave = 'B2'" << true;
    }
    // The update or delete looks for the row by the key it was read with, B2. In each case that
    // key no longer exists in the table, so no row is affected, and that is what must be reported
    // as an error rather than taken as success.
    void aRowChangedUnderneathIsReported()
    {
        QFETCH(QString, otherUser);
        QFETCH(bool, remove);
        auto ds = dataset("select * from area order by clave");
        ds->open();
        QVERIFY(ds->locate("CLAVE", "B2"));
        exec(otherUser);
        try {
            if (remove) {
                ds->remove();
            } else {
                ds->edit();
                ds->fieldByName("DESCR").setAsString("cambio");
                ds->post();
            }
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("El registro fue modificado o borrado por otro usuario."));
        }
        // The change stays pending, and can be dropped.
        QCOMPARE(ds->state(), DatasetState::Browse);
        QVERIFY(ds->updatesPending());
        // Dropping the change works from the values the dataset kept, without reading the table
        // again: B2 is back with its old text and the count is 3, although the table no longer has
        // that key.
        ds->cancelUpdates();
        QVERIFY(!ds->updatesPending());
        QCOMPARE(ds->recordCount(), 3);
        QVERIFY(ds->locate("CLAVE", "B2"));
        QCOMPARE(ds->fieldByName("DESCR").asString(), QString("Área dos"));
    }

    // With auto apply off, post() closes the edit and queues the change. applyUpdates() then
    // writes the queue as one unit: the update of A1 is valid and comes first, but it must be
    // undone when the insert of a second B2 breaks the primary key.
    void anApplyWritesAllOfItsRowsOrNone()
    {
        auto ds = dataset("select * from area order by clave");
        ds->setAutoApply(false);
        ds->open();
        ds->edit();
        ds->fieldByName("DESCR").setAsString("primero");
        ds->post();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("B2"); // a key that exists
        ds->post();
        QVERIFY(ds->updatesPending());
        QCOMPARE(rows("select descr from area where clave = 'A1'"), QStringList{"Área uno"});
        try {
            ds->applyUpdates();
            QFAIL("no error");
        } catch (const DbError& e) {
            // Either word is accepted, in any case, as the text comes from the database and not
            // from the dataset.
            QVERIFY2(e.message().contains("PRIMARY", Qt::CaseInsensitive)
                         || e.message().contains("unique", Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QCOMPARE(rows("select descr from area where clave = 'A1'"), QStringList{"Área uno"});
        QVERIFY(ds->updatesPending());
        // The apply opened its own transaction, so it must also end it when it fails; left open,
        // it would take in whatever the connection did next.
        QVERIFY(!m_conn->inTransaction());
        // Fix the new row and apply again.
        ds->last();
        // The refused row is the last one and is still a pending insert. Editing it changes the
        // key that insert will carry, so the second apply adds E5 and leaves the existing B2
        // alone.
        ds->edit();
        ds->fieldByName("CLAVE").setAsString("E5");
        ds->post();
        ds->applyUpdates();
        QVERIFY(!ds->updatesPending());
        QCOMPARE(rows("select clave, descr from area order by clave"),
                 (QStringList{"A1|primero", "B2|Área dos", "C3|Área tres", "E5|<null>"}));
    }

    // The delete of C3 has to reach the table before the insert of the new C3. Grouped by kind
    // with inserts first, the new row would collide with the old one on the primary key.
    void changesApplyInTheOrderTheyWereMade()
    {
        auto ds = dataset("select clave, descr from area order by clave");
        ds->setAutoApply(false);
        ds->open();
        QVERIFY(ds->locate("CLAVE", "C3"));
        ds->remove();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("C3");
        ds->fieldByName("DESCR").setAsString("nueva");
        ds->post();
        ds->applyUpdates();
        QCOMPARE(rows("select clave, descr from area where clave = 'C3'"), QStringList{"C3|nueva"});
    }

    // When the caller has already started a transaction, post() and remove() write inside it and
    // leave it open, so that ending it remains the caller's decision.
    void insideAnExplicitTransactionRollbackLeavesNothing()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        m_conn->startTransaction();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("T1");
        ds->post();
        QVERIFY(ds->locate("CLAVE", "B2"));
        ds->remove();
        QVERIFY(m_conn->inTransaction());
        // Read through m_conn, the connection that holds the transaction, which sees its own
        // uncommitted T1; m_other would not. COUNT is the name Firebird gives to a count(*)
        // without an alias.
        auto inside = dataset("select count(*) from area where clave = 'T1'");
        inside->open();
        QCOMPARE(inside->fieldByName("COUNT").asInteger(), 1);
        m_conn->rollback();
        QCOMPARE(rows("select clave from area order by clave"), (QStringList{"A1", "B2", "C3"}));
    }

    // A failed apply undoes its own writes and no more. T1 is inserted at once by the first
    // post(); the queued part then changes T1 and adds a duplicate A1. After the failure the
    // insert of T1 survives, but its DESCR is null again, not 'cambiado'.
    void aFailedApplyInsideATransactionKeepsTheEarlierWork()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        m_conn->startTransaction();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("T1");
        ds->post();
        ds->setAutoApply(false);
        ds->edit();
        ds->fieldByName("DESCR").setAsString("cambiado");
        ds->post();
        ds->append();
        ds->fieldByName("CLAVE").setAsString("A1");
        ds->post();
        QVERIFY_THROWS_EXCEPTION(DbError, ds->applyUpdates());
        QVERIFY(m_conn->inTransaction());
        // The transaction is still usable after the failure, and it has to be committed for
        // m_other to see T1.
        m_conn->commit();
        QCOMPARE(rows("select clave, descr from area order by clave"),
                 (QStringList{"A1|Área uno", "B2|Área dos", "C3|Área tres", "T1|<null>"}));
    }

    void valuesTravelAsParameters()
    {
        auto ds = dataset("select * from area where descr = :d");
        // Pasted into the SQL text, this value would make the condition true for all three rows.
        // Sent as a parameter it is compared as plain text, matches no DESCR, and the result is
        // empty.
        ds->paramByName("d").setAsString("x' or '1'='1");
        ds->open();
        QVERIFY(ds->isEmpty());
        ds->append();
        ds->fieldByName("CLAVE").setAsString("Q'1");
        ds->fieldByName("DESCR").setAsString("O'Brien'; drop area");
        ds->post();
        // The quote is doubled because this check is written as literal SQL; the stored key has a
        // single one.
        QCOMPARE(rows("select descr from area where clave = 'Q''1'"), QStringList{"O'Brien'; drop area"});
        QVERIFY(!ds->preparedSql().contains("Brien"));
    }

    // DESCR accepts nulls in the table, so the refusal comes from the dataset, before anything is
    // written. The message names the field by its display label.
    void requiredFieldsAreChecked()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        ds->fieldByName("DESCR").setRequired(true);
        ds->fieldByName("DESCR").setDisplayLabel("Descripción");
        ds->append();
        ds->fieldByName("CLAVE").setAsString("R1");
        try {
            ds->post();
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("El campo Descripción debe tener un valor."));
        }
        // Unlike a write refused by the database, which leaves the dataset in Browse with the
        // change pending, a failed check keeps the row in Insert, so that the missing value can be
        // filled in and posted again.
        QCOMPARE(ds->state(), DatasetState::Insert);
        ds->fieldByName("DESCR").setAsString("ya");
        ds->post();
        QCOMPARE(rows("select descr from area where clave = 'R1'"), QStringList{"ya"});
    }

    // Three separate barriers: a read-only dataset refuses edit(), append() and remove(); a
    // writable one refuses assignments while it is in Browse; and a read-only field refuses them
    // even during an edit.
    void readOnlyDatasetsAndFieldsRefuseChanges()
    {
        auto ds = dataset("select * from area order by clave");
        ds->setReadOnly(true);
        ds->open();
        QVERIFY_THROWS_EXCEPTION(DbError, ds->edit());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->append());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->remove());
        ds->setReadOnly(false);
        QVERIFY_THROWS_EXCEPTION(DbError, ds->fieldByName("DESCR").setAsString("fuera de edición"));
        ds->fieldByName("ORDEN").setReadOnly(true);
        ds->edit();
        QVERIFY_THROWS_EXCEPTION(DbError, ds->fieldByName("ORDEN").setAsInteger(9));
        ds->cancel();
    }

    // The text is converted on assignment, so the error comes from setAsString() and not from
    // post(). The field keeps its earlier value, 1, and the edit stays open.
    void badTextInANumberIsRefusedAndLosesNothing()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        ds->edit();
        try {
            ds->fieldByName("ORDEN").setAsString("doce");
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString("'doce' no es un valor entero válido."));
        }
        QCOMPARE(ds->fieldByName("ORDEN").asInteger(), 1);
        // An empty text is no error in a number field: it sets the field to null.
        ds->fieldByName("ORDEN").setAsString("");
        QVERIFY(ds->fieldByName("ORDEN").isNull());
        ds->post();
        QCOMPARE(rows("select orden from area where clave = 'A1'"), QStringList{"<null>"});
    }

    void aJoinUpdatesItsOwnTable()
    {
        exec("insert into detalle values ('A1', 1, 'uno')");
        auto ds = dataset("select d.clave, d.linea, d.texto, a.descr from detalle d join area a on a.clave = d.clave");
        // A join gives no single table to write to, so the name is empty until setUpdateTable()
        // chooses one. The key is then that of detalle, both of its columns.
        QCOMPARE(ds->updateTable(), QString());
        ds->setUpdateTable("detalle");
        ds->open();
        QCOMPARE(ds->keyFields(), (QStringList{"CLAVE", "LINEA"}));
        ds->edit();
        ds->fieldByName("TEXTO").setAsString("cambio");
        // DESCR comes from area. The assignment is accepted, but the column is left out of the
        // update because it is not part of detalle.
        ds->fieldByName("DESCR").setAsString("no va");
        ds->post();
        QCOMPARE(rows("select texto from detalle"), QStringList{"cambio"});
        QCOMPARE(rows("select descr from area where clave = 'A1'"), QStringList{"Área uno"});
    }

    // Without a key, the row is identified by the old values of its columns. Both rows hold 'x' in
    // B, so only A tells them apart, and its null has to be matched as null: in SQL, a = null is
    // true for no row.
    void aTableWithoutKeyIsFoundByAllItsColumns()
    {
        exec("insert into sinllave values (null, 'x')");
        exec("insert into sinllave values (1, 'x')");
        auto ds = dataset("select a, b from sinllave order by a");
        ds->open();
        QVERIFY(ds->keyFields().isEmpty());
        QVERIFY(ds->locate("A", QVariant()));
        ds->edit();
        ds->fieldByName("B").setAsString("y");
        ds->post();
        QCOMPARE(rows("select a, b from sinllave order by a nulls first"), (QStringList{"<null>|y", "1|x"}));
    }

    // CONSEC is a not null key, yet post() must let it through as null for the trigger to number
    // it. The second row is posted with no value at all. The sum is 19.5 because SUM skips its
    // null TIPO.
    void theDatabaseFillsWhatIsLeftNull()
    {
        auto ds = dataset("select consec, tipo from cambio");
        ds->open();
        ds->append();
        ds->fieldByName("TIPO").setAsFloat(19.5);
        ds->post();
        ds->append();
        ds->post();
        QCOMPARE(rows("select count(*), sum(tipo) from cambio where consec is not null"), QStringList{"2|19.5"});
    }

    void aNewRecordHandlerFillsDefaults()
    {
        auto ds = dataset("select * from area order by clave");
        // The handler runs within append(), once the new row is current and accepts values, so
        // ORDEN is already 99 before the test writes anything.
        ds->onNewRecord = [](Dataset& d) { d.fieldByName("ORDEN").setAsInteger(99); };
        ds->open();
        ds->append();
        QCOMPARE(ds->fieldByName("ORDEN").asInteger(), 99);
        ds->fieldByName("CLAVE").setAsString("N1");
        ds->post();
        QCOMPARE(rows("select orden from area where clave = 'N1'"), QStringList{"99"});
    }

    void movingPostsTheEdit()
    {
        auto ds = dataset("select * from area order by clave");
        ds->open();
        ds->edit();
        ds->fieldByName("DESCR").setAsString("al mover");
        // Leaving a row being edited posts it first, and with auto apply on the new text is in the
        // table by the time next() returns.
        ds->next();
        QCOMPARE(ds->state(), DatasetState::Browse);
        QCOMPARE(rows("select descr from area where clave = 'A1'"), QStringList{"al mover"});
    }

    // Reading the rows again would bring back the deleted one and lose the pending delete, so
    // refresh() throws until it has been applied. Afterwards two of the three rows remain.
    void refreshRefusesToDropPendingChanges()
    {
        auto ds = dataset("select * from area order by clave");
        ds->setAutoApply(false);
        ds->open();
        ds->remove();
        QVERIFY_THROWS_EXCEPTION(DbError, ds->refresh());
        ds->applyUpdates();
        ds->refresh();
        QCOMPARE(ds->recordCount(), 2);
    }

    // A row being edited or inserted with values written is never dropped by a close or a
    // reopen: the caller hears of it (and the log), the row, its values and the parameters stay
    // as they were, and nothing is written; cancel() first gives it up on purpose.
    void closingNeverDropsAPendingEdit_data()
    {
        QTest::addColumn<bool>("nueva");
        QTest::addColumn<bool>("reabrir");
        QTest::newRow("edición, close") << false << false;
        QTest::newRow("edición, reopen") << false << true;
        QTest::newRow("fila nueva, close") << true << false;
        QTest::newRow("fila nueva, reopen") << true << true;
    }
    void closingNeverDropsAPendingEdit()
    {
        QFETCH(bool, nueva);
        QFETCH(bool, reabrir);
        auto ds = dataset("select * from area where clave >= :desde order by clave");
        // Starting from 'B' the dataset holds B2 and C3, so the edit below falls on B2.
        ds->reopen({{"DESDE", "B"}});
        if (nueva) {
            ds->append();
            ds->fieldByName("CLAVE").setAsString("Z9");
        } else {
            ds->edit();
        }
        ds->fieldByName("DESCR").setAsString("tecleado");
        const QString texto = QStringLiteral("Area tiene una %1 sin guardar: no se cierra ni se descarta.")
                                  .arg(nueva ? QStringLiteral("fila nueva") : QStringLiteral("edición"));
        // Must be registered before the call that logs the warning. Qt Test also fails the test if
        // the message never arrives, so this checks the log while the catch checks the same text
        // in the exception.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(texto));
        try {
            if (reabrir)
                ds->reopen({{"DESDE", "A"}});
            else
                ds->close();
            QFAIL("the pending row was dropped");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), texto);
        }
        QVERIFY(ds->active());
        QCOMPARE(ds->state(), nueva ? DatasetState::Insert : DatasetState::Edit);
        QCOMPARE(ds->fieldByName("DESCR").asString(), QStringLiteral("tecleado"));
        // The refused reopen() asked for 'A'; the parameter must still be 'B', or the rows held
        // would no longer match it.
        QCOMPARE(ds->paramByName("DESDE").asString(), QStringLiteral("B"));
        QCOMPARE(rows("select count(*) from area where descr = 'tecleado'"), QStringList{"0"});
        // Posted, it is written; or given up by cancel(), the dataset closes.
        ds->post();
        QCOMPARE(rows("select count(*) from area where descr = 'tecleado'"), QStringList{"1"});
        ds->edit();
        ds->fieldByName("DESCR").setAsString("otra vez");
        ds->cancel();
        ds->close();
        QVERIFY(!ds->active());
        // An edit with nothing written to it loses nothing: it closes.
        ds->reopen({{"DESDE", "A"}});
        ds->edit();
        ds->reopen({{"DESDE", "C"}});
        // From 'C' on there is C3, plus the Z9 posted above in the cases with a new row: 2 rows or
        // 1.
        QCOMPARE(ds->recordCount(), nueva ? 2 : 1);
    }

    // A dialog's own dataset defined like a work window's reads the same rows and leaves the
    // work window's row, edit and parameters alone.
    void aDatasetDefinedLikeAnotherLeavesItAlone()
    {
        auto ventana = dataset("select * from area where clave >= :desde order by clave");
        ventana->paramByName("DESDE").setDataType(FieldType::String, 4);
        ventana->reopen({{"DESDE", "A"}});
        QVERIFY(ventana->locate("CLAVE", "B2"));
        ventana->edit();
        ventana->fieldByName("DESCR").setAsString("en la ventana");
        Dataset propio(QStringLiteral("Propio"));
        // Copies the definition (SQL, connection, and parameters with their type and size) while
        // ventana is in the middle of an edit, which has to remain open and untouched.
        propio.defineLike(*ventana);
        QCOMPARE(propio.sql(), ventana->sql());
        QCOMPARE(propio.connection(), ventana->connection());
        QCOMPARE(propio.paramByName("DESDE").size(), 4);
        // Each dataset has its own parameter values: propio reads from 'C' and finds just C3,
        // while ventana keeps 'A' and stays on B2.
        propio.reopen({{"DESDE", "C"}});
        QCOMPARE(propio.recordCount(), 1);
        QCOMPARE(propio.fieldByName("CLAVE").asString(), QStringLiteral("C3"));
        QCOMPARE(ventana->state(), DatasetState::Edit);
        QCOMPARE(ventana->fieldByName("CLAVE").asString(), QStringLiteral("B2"));
        QCOMPARE(ventana->paramByName("DESDE").asString(), QStringLiteral("A"));
        ventana->post();
        QCOMPARE(rows("select descr from area where clave = 'B2'"), QStringList{"en la ventana"});
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp: without
// it the code moc generates for the class would not be linked in.
KADMO_TEST_MAIN(TestDatasetUpdates)
#include "test_dataset_updates.moc"
