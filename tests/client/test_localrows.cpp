/*
 * Drives the local rows editor against a real local Firebird database and checks menu state,
 * prompts, grid cells and the rows stored afterwards. A case builds an Editor, chooses a page with
 * setShownTable, calls the PopN handlers the menu would call, and fills cells through the grid
 * model. Messages::Script answers the message boxes and records their texts, so it has to exist
 * before the handler that opens a box. Results are read both from the datasets and by plain SQL,
 * which tells a pending change from a written one. The database is shared, so its rows are put
 * back before each case.
 */
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmlocal.h"
#include "client/install/installation.h"
#include "client/shell/localrows.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSqlQuery>
#include <QWidget>

#include <memory>

using kadmo::DatasetState;
using kadmo::Messages;
using kadmo::test::TestInstallation;
using Table = LocalRowsEditor::Table;
using Host = LocalRowsEditor::Host;

namespace {

// The editor on the local datasets of the installation the cases share.
struct Editor {
    // Members are destroyed in reverse order, so the editor goes first, before the widget, the
    // datasets and the connection it was built on. Keep it last when adding members.
    kadmo::Connection local{QStringLiteral("local"), kadmo::DriverKind::Firebird};
    TDMLocal dm;
    QWidget host;
    std::unique_ptr<LocalRowsEditor> editor;

    // The order matters: the connection gets its parameters, the datasets get the connection, and
    // only then is the editor built on those datasets and its rows loaded. Receipts are loaded by
    // a call of their own, separate from the two connection tables.
    explicit Editor(Host h = Host::ControlPanel)
    {
        local.setParams({QStringLiteral("Database=") + Installation::localDatabase(),
                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
        dm.setDefinedConnection(&local);
        editor = std::make_unique<LocalRowsEditor>(
            LocalRowsEditor::Datasets{dm.Firebird, dm.Informix, dm.Recibos, dm.Qry000}, h, &host);
        editor->reopenConnectionRows();
        editor->Recibos();
    }

    // A failed statement marks the running case as failed, but QVERIFY2 returns only from this
    // helper, so the case's next lines still run. Rows written here bypass the editor: connection
    // rows need reopenConnectionRows() afterwards, receipts need Recibos().
    void sql(const QString& statement)
    {
        QSqlQuery q(local.database());
        QVERIFY2(q.exec(statement), qPrintable(statement));
    }

    // The receipt copies as the database holds them: "number|description".
    QStringList recibos()
    {
        // Plain SQL does not see a row that is still being edited in the dataset, so this list
        // shows only what was really posted. The order by makes the comparison independent of how
        // the rows are stored.
        QSqlQuery q(local.database());
        q.exec(QStringLiteral("select recibo, trim(descripcion) from recibos order by recibo"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return out;
    }

    // The table name is joined into the text because an SQL identifier cannot be bound as a
    // parameter. The result has one row, and next() must step onto it before value() can be read.
    int count(const QString& table)
    {
        QSqlQuery q(local.database());
        q.exec(QStringLiteral("select count(*) from ") + table);
        q.next();
        return q.value(0).toInt();
    }

    // Receipt copies 1..n (or the numbers given) replacing the installation's.
    void setRecibos(const QList<int>& numbers)
    {
        sql(QStringLiteral("delete from recibos"));
        // arg() replaces both %1 marks, so number 3 gives the row "3|COPIA 3". The description
        // thus records the number a copy began with, which lets the move cases see which copy
        // ended up where.
        for (int n : numbers)
            sql(QStringLiteral("insert into recibos (recibo, descripcion) values (%1, 'COPIA %1')").arg(n));
        editor->Recibos();
    }

    kadmo::Dataset* ds(Table t) { return editor->dataset(t); }
    // Reads the number of the dataset's current row. While a row is being inserted, this is the
    // number proposed for it.
    int current(Table t) { return ds(t)->fieldByName(LocalRowsEditor::numberField(t)).asInteger(); }
    // Writes through the grid's model into the current row, finding the column by field name.
    // Callers first enter insert or edit mode with Pop1Click or Pop4Click. No Enter key is
    // involved, so the check made by enterOnCell() does not run here.
    void setCell(Table t, const QString& field, const QVariant& value)
    {
        kadmo::DatasetModel* m = editor->model(t);
        QVERIFY(m->setData(m->index(m->currentRow(), m->columnOfField(field)), value));
    }
};

} // namespace

// Qt Test runs initTestCase once, init before each case and each of its data rows, and
// cleanupTestCase at the end. The installation is therefore created once, while its rows are reset
// every time.
class TestLocalRows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;

    // With mayFail set, an error is ignored. The reset needs this for the drops, since the trigger
    // and the exception exist only after a case that created them.
    static void run(QSqlDatabase db, const QString& statement, bool mayFail = false)
    {
        QSqlQuery q(db);
        if (!q.exec(statement) && !mayFail)
            QFAIL(qPrintable(statement));
    }

private slots:
    void initTestCase() { m_inst = std::make_unique<TestInstallation>(); }
    void cleanupTestCase() { m_inst.reset(); }

    // Every case starts from the installation's rows: two connection rows, two receipt
    // copies, no Informix rows, and no failing trigger.
    void init()
    {
        // No Editor exists yet at this point, so the reset opens a connection under its own name
        // and closes it before the case begins.
        kadmo::Connection c(QStringLiteral("reinicio"), kadmo::DriverKind::Firebird);
        c.setParams({QStringLiteral("Database=") + Installation::localDatabase(), QStringLiteral("User_Name=SYSDBA"),
                     QStringLiteral("Password=masterkey")});
        QSqlDatabase db = c.database();
        // The trigger goes before the exception: Firebird refuses to drop an exception that a
        // trigger still uses.
        run(db, "drop trigger recibos_falla", true);
        run(db, "drop exception kadmo_falla", true);
        run(db, "delete from firebird");
        run(db, "delete from informix");
        run(db, "delete from recibos");
        // Cases that do not replace the rows count on these numbers: 1 and 2 are taken for
        // Firebird rows and receipts, so the next proposal is 3.
        run(db,
            "insert into firebird (noidx, base, ruta) values (1, 'Odontologia', 'C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB')");
        run(db,
            "insert into firebird (noidx, base, ruta) values (2, 'Finanzas', 'C:\\KADMO\\DataBase\\BD_FINANZAS.GDB')");
        run(db, "insert into recibos (recibo, descripcion) values (1, 'ORIGINAL')");
        run(db, "insert into recibos (recibo, descripcion) values (2, 'COPIA')");
        c.close();
    }

    void theMenuHasItsCommandsInOrder()
    {
        Editor e;
        QStringList captions;
        // Separators have no caption, so they are listed as "-" and the grouping is compared along
        // with the order. The comparison is exact, including the blank at the end of "Registro
        // Siguiente ".
        for (QAction* a : e.editor->PopupMenu1->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
                 (QStringList{"Agregar Registro", "Borrar Registro", "Cancelar Información", "Editar Registro",
                              "Grabar Registro", "-", "Primer Registro", "Registro Anterior", "Registro Siguiente ",
                              "Ultimo Registro", "-", "Subir Registro", "Bajar Registro"}));
        QCOMPARE(e.editor->model(Table::Recibos)->headerData(0, Qt::Horizontal).toString(), QString("RECIBO"));
        QCOMPARE(e.editor->model(Table::Recibos)->headerData(1, Qt::Horizontal).toString(), QString("DESCRIPCIÓN"));
        QCOMPARE(e.editor->model(Table::Informix)->headerData(6, Qt::Horizontal).toString(), QString("Contraseña"));
        // The control panel's list of services has 8 entries and ends with an empty one, while the
        // set-up list has 7.
        QCOMPARE(LocalRowsEditor::servicios(Host::ControlPanel).size(), 8);
        QCOMPARE(LocalRowsEditor::servicios(Host::ControlPanel).last(), QString());
        QCOMPARE(LocalRowsEditor::servicios(Host::SetUp).size(), 7);
    }

    void menuEnablingFollowsThePageAndTheRow()
    {
        Editor e;
        LocalRowsEditor& ed = *e.editor;
        // Three copies give a first, a middle and a last row, the three positions in which the
        // navigation commands are enabled differently.
        e.setRecibos({1, 2, 3});
        ed.setShownTable(Table::Recibos);
        QVERIFY(ed.Pop10->isVisible() && ed.Pop11->isVisible());
        // The handlers follow the menu order without its separators: Pop1 adds, Pop2 deletes, Pop3
        // cancels, Pop4 edits, Pop5 saves, Pop6 to Pop9 go to the first, previous, next and last
        // row, and Pop10 and Pop11 move a copy up and down.
        QVERIFY(ed.Pop1->isEnabled() && ed.Pop2->isEnabled() && ed.Pop4->isEnabled());
        // Outside edit mode there is nothing to save or cancel, and on the first row there is
        // nothing before it.
        QVERIFY(!ed.Pop5->isEnabled() && !ed.Pop3->isEnabled());
        QVERIFY(!ed.Pop6->isEnabled() && !ed.Pop7->isEnabled());
        QVERIFY(ed.Pop8->isEnabled() && ed.Pop9->isEnabled());
        ed.Pop8Click();
        QVERIFY(ed.Pop6->isEnabled() && ed.Pop7->isEnabled() && ed.Pop8->isEnabled() && ed.Pop9->isEnabled());
        ed.Pop9Click();
        QCOMPARE(e.current(Table::Recibos), 3);
        QVERIFY(ed.Pop6->isEnabled() && ed.Pop7->isEnabled());
        QVERIFY(!ed.Pop8->isEnabled() && !ed.Pop9->isEnabled());

        // Only receipts can be moved up and down, so on a connection page the two commands are
        // hidden, not merely disabled.
        ed.setShownTable(Table::Firebird);
        QVERIFY(!ed.Pop10->isVisible() && !ed.Pop11->isVisible());

        // An empty table offers only "Agregar Registro".
        e.setRecibos({});
        ed.setShownTable(Table::Recibos);
        QVERIFY(ed.Pop1->isEnabled());
        for (QAction* a : {ed.Pop2, ed.Pop3, ed.Pop4, ed.Pop5, ed.Pop6, ed.Pop7, ed.Pop8, ed.Pop9, ed.Pop10, ed.Pop11})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

        // Edit mode leaves only "Cancelar Información", also when the menu pops up again.
        e.setRecibos({1, 2});
        ed.Pop4Click();
        // Ban is true while a row is being added or edited. Cancelling or a successful save clears
        // it, and a refused or failed save leaves it set.
        QVERIFY(ed.Ban);
        QVERIFY(ed.Pop3->isEnabled());
        QVERIFY(!ed.Pop1->isEnabled() && !ed.Pop8->isEnabled() && !ed.Pop5->isEnabled());
        // Emitting the signal by hand runs what the editor does before the menu opens, without
        // showing a menu. The rules for browsing must not enable "next" here, although row 1 of 2
        // has a next row.
        emit ed.PopupMenu1->aboutToShow();
        QVERIFY(!ed.Pop8->isEnabled() && ed.Pop3->isEnabled());
        QVERIFY(ed.grid(Table::Recibos)->cellSelection());
        // Editing an existing copy starts in column 1, the description, and skips the number in
        // column 0. Cell selection is on only during edit mode.
        QCOMPARE(ed.grid(Table::Recibos)->currentIndex().column(), 1);
        ed.Pop3Click();
        QVERIFY(!ed.Ban);
        QVERIFY(!ed.grid(Table::Recibos)->cellSelection());
    }

    void addingProposesTheHighestNumberPlusOne_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("proposed");
        QTest::newRow("empty") << QList<int>{} << 1;
        QTest::newRow("three") << QList<int>{1, 2, 3} << 4;
        // The gap tells the possible rules apart: for 1 and 3, the highest plus one is 4, while
        // the row count plus one would be 3 and the first free number 2.
        QTest::newRow("a gap") << QList<int>{1, 3} << 4;
    }
    void addingProposesTheHighestNumberPlusOne()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, proposed);
        Editor e;
        e.setRecibos(numbers);
        e.editor->setShownTable(Table::Recibos);
        e.editor->Pop1Click();
        QCOMPARE(e.ds(Table::Recibos)->state(), DatasetState::Insert);
        QCOMPARE(e.current(Table::Recibos), proposed);
        QVERIFY(e.editor->Ban);
        // A new row may still change its proposed number, so the column is open for writing,
        // unlike when an existing row is edited.
        QVERIFY(!e.editor->model(Table::Recibos)->columnReadOnly("RECIBO"));
        // The proposal shows in the grid's new row.
        kadmo::DatasetModel* m = e.editor->model(Table::Recibos);
        QCOMPARE(m->index(m->currentRow(), 0).data().toString(), QString::number(proposed));
    }

    void savingAsksFirst()
    {
        Editor e;
        e.setRecibos({1, 2});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop1Click();
        e.setCell(Table::Recibos, "DESCRIPCION", "COPIA CONTABILIDAD");
        e.setCell(Table::Recibos, "TIPO_SERV", "AE - APERTURA DE EXPEDIENTE");
        {
            // No: the row stays in edit mode, nothing written.
            Messages::Script boxes{false};
            ed.Pop5Click();
            QCOMPARE(boxes.texts(), QStringList{"¿La Información es Correcta?"});
            QVERIFY(ed.Ban);
            QCOMPARE(e.ds(Table::Recibos)->state(), DatasetState::Insert);
            QCOMPARE(e.count("recibos"), 2);
        }
        // The script for "No" ended with its block, so this one starts counting at zero and sees a
        // single question.
        Messages::Script boxes{true};
        ed.Pop5Click();
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!ed.Ban);
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 2", "3|COPIA CONTABILIDAD"}));
        // After the save the cursor is on the new copy, and RE, the spin box and receiptCount()
        // all follow the new total of 3.
        QCOMPARE(e.current(Table::Recibos), 3);
        QCOMPARE(ed.RE, qint16(3));
        QCOMPARE(ed.SpinEdit3->value(), 3);
        QCOMPARE(ed.receiptCount(), 3);
    }

    void aDuplicateNumberIsRefusedAtEnter_data()
    {
        // The enums travel as int, so the columns need no meta-type of their own, and are cast
        // back in the case.
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("message");
        QTest::newRow("firebird")
            << int(Table::Firebird) << int(Host::ControlPanel)
            << "El número de indice ya se encuentra registrado, presione cualquier tecla para continuar.";
        QTest::newRow("informix")
            << int(Table::Informix) << int(Host::ControlPanel)
            << "El número de indice ya se encuentra registrado, presione cualquier tecla para continuar.";
        QTest::newRow("receipts")
            << int(Table::Recibos) << int(Host::ControlPanel)
            << "El número de recibo ya se encuentra registrado, presione cualquier tecla para continuar.";
        // The wording depends on the host for connection rows only: the control panel says
        // "indice" and set-up says "registro". For receipts both hosts show the same text.
        QTest::newRow("set-up rows")
            << int(Table::Firebird) << int(Host::SetUp)
            << "El número de registro ya se encuentra registrado, presione cualquier tecla para continuar.";
        QTest::newRow("set-up receipts")
            << int(Table::Recibos) << int(Host::SetUp)
            << "El número de recibo ya se encuentra registrado, presione cualquier tecla para continuar.";
    }
    void aDuplicateNumberIsRefusedAtEnter()
    {
        QFETCH(int, table);
        QFETCH(int, host);
        QFETCH(QString, message);
        const Table t = Table(table);
        Editor e{Host(host)};
        // The reset leaves Informix empty, so it needs a row 1 to collide with. The other two
        // tables already have theirs.
        e.sql("insert into informix (noidx, base) values (1, 'Odontologia')");
        e.editor->reopenConnectionRows();
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(t);
        ed.Pop1Click();
        const int numberColumn = ed.model(t)->columnOfField(LocalRowsEditor::numberField(t));
        // Replaces the proposal, which is 3 for Firebird rows and receipts and 2 for Informix,
        // with the taken number 1.
        e.setCell(t, LocalRowsEditor::numberField(t), 1);
        Messages::Script boxes;
        // A false result means that Enter must not move on to the next column. The refusal also
        // empties the number, and with no accepted number the save command stays disabled.
        QVERIFY(!ed.enterOnCell(t, numberColumn));
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QVERIFY(e.ds(t)->fieldByName(LocalRowsEditor::numberField(t)).isNull());
        QVERIFY(!ed.Pop5->isEnabled());
        // A free number lets Enter go on and offers "Grabar Registro".
        e.setCell(t, LocalRowsEditor::numberField(t), 9);
        QVERIFY(ed.enterOnCell(t, numberColumn));
        QVERIFY(ed.Pop5->isEnabled());
        QCOMPARE(boxes.count(), 1);
    }

    void theNumberIsCheckedAgainOnSave()
    {
        Editor e;
        e.setRecibos({1, 2});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop1Click();
        // Typed and left without Enter in its column.
        e.setCell(Table::Recibos, "RECIBO", 2);
        e.setCell(Table::Recibos, "DESCRIPCION", "OTRA");
        // Three saves are tried, each with its question to be answered yes. The question comes
        // before the number is checked, as the order of the recorded texts shows.
        Messages::Script boxes{true, true, true};
        ed.Pop5Click();
        QCOMPARE(
            boxes.texts(),
            (QStringList{"¿La Información es Correcta?",
                         "El número de recibo ya se encuentra registrado, presione cualquier tecla para continuar."}));
        QVERIFY(ed.Ban);
        QCOMPARE(e.ds(Table::Recibos)->state(), DatasetState::Insert);
        QCOMPARE(e.count("recibos"), 2);
        // Zero and an empty number are each refused with a text of their own. The row stays in
        // insert mode after every refusal, so the next value can be tried without adding a row
        // again.
        e.setCell(Table::Recibos, "RECIBO", 0);
        ed.Pop5Click();
        QCOMPARE(boxes.last().text, QString("El número de recibo debe ser mayor que cero."));
        e.setCell(Table::Recibos, "RECIBO", QString());
        ed.Pop5Click();
        QCOMPARE(boxes.last().text, QString("Capture el número de recibo antes de grabar."));
        QCOMPARE(e.count("recibos"), 2);
        // Cancelling drops the unsaved row altogether: the dataset is back to browsing with its
        // two stored copies and nothing pending.
        ed.Pop3Click();
        QCOMPARE(e.ds(Table::Recibos)->state(), DatasetState::Browse);
        QVERIFY(!e.ds(Table::Recibos)->updatesPending());
        QCOMPARE(e.ds(Table::Recibos)->recordCount(), 2);
    }

    void anEditedRowKeepsItsOwnNumber()
    {
        Editor e;
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Firebird);
        ed.Pop9Click();
        QCOMPARE(e.current(Table::Firebird), 2);
        ed.Pop4Click();
        QCOMPARE(e.ds(Table::Firebird)->state(), DatasetState::Edit);
        Messages::Script boxes{true};
        // The row already holds number 2, and the duplicate check must not count the row against
        // itself. No box opens, and true lets Enter go on.
        QVERIFY(ed.enterOnCell(Table::Firebird, 0));
        QCOMPARE(boxes.count(), 0);
        e.setCell(Table::Firebird, "RUTA", "servidor:/datos/BD_FINANZAS.GDB");
        // The columns are NOIDX, BASE and RUTA, so 2 is the last. Enter returns false because it
        // saves here instead of moving on.
        QVERIFY(!ed.enterOnCell(Table::Firebird, 2)); // the last column saves
        QCOMPARE(boxes.texts(), QStringList{"¿La Información es Correcta?"});
        QVERIFY(!ed.Ban);
        QSqlQuery q(e.local.database());
        q.exec("select trim(ruta) from firebird where noidx = 2");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("servidor:/datos/BD_FINANZAS.GDB"));
    }

    void theShownTableIsTheOneWritten()
    {
        Editor e;
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Firebird);
        ed.Pop1Click();
        QCOMPARE(e.current(Table::Firebird), 3);
        e.setCell(Table::Firebird, "BASE", "Escolares");
        e.setCell(Table::Firebird, "RUTA", "C:\\KADMO\\DataBase\\BD_ESCOLARES.GDB");
        Messages::Script boxes{true};
        ed.Pop5Click();
        QCOMPARE(e.count("firebird"), 3);
        // Both connection tables have a number and a BASE column, so a write to the wrong one
        // could go unnoticed. Informix is therefore checked in the database and in its dataset.
        QCOMPARE(e.count("informix"), 0);
        QVERIFY(e.ds(Table::Informix)->isEmpty());
        // Navigation too moves only the shown table.
        e.sql("insert into informix (noidx, base) values (1, 'Odontologia')");
        e.sql("insert into informix (noidx, base) values (2, 'Finanzas')");
        ed.reopenConnectionRows();
        ed.setShownTable(Table::Informix);
        // After the reopening, only Informix moves to its row 2, and Firebird must remain on row
        // 1.
        ed.Pop9Click();
        QCOMPARE(e.ds(Table::Informix)->recNo(), 2);
        QCOMPARE(e.ds(Table::Firebird)->recNo(), 1);
        ed.setShownTable(Table::Firebird);
        ed.Pop9Click();
        // Firebird now has three rows, so "last" goes to 3 and "previous" to 2. Informix must stay
        // on the row where it was left.
        ed.Pop7Click();
        QCOMPARE(e.ds(Table::Firebird)->recNo(), 2);
        QCOMPARE(e.ds(Table::Informix)->recNo(), 2);
    }

    void informixRowsKeepTheirAccountAndHideThePassword()
    {
        Editor e;
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Informix);
        ed.Pop1Click();
        e.setCell(Table::Informix, "BASE", "Odontologia");
        e.setCell(Table::Informix, "ODBC", "odontologia");
        e.setCell(Table::Informix, "SERVER", "ol_clinica");
        e.setCell(Table::Informix, "DATABASE", "clinica");
        e.setCell(Table::Informix, "USER", "informix");
        e.setCell(Table::Informix, "PASS", "secreta");
        Messages::Script boxes{true};
        ed.Pop5Click();
        QCOMPARE(boxes.count(), 1);
        QSqlQuery q(e.local.database());
        // USER is a reserved word in Firebird, so the column name has to stand in double quotes.
        q.exec("select trim(base), trim(\"USER\"), trim(pass) from informix");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Odontologia"));
        QCOMPARE(q.value(1).toString(), QString("informix"));
        kadmo::DatasetModel* m = ed.model(Table::Informix);
        // The grid shows eight asterisks in place of the text entered above, which has seven
        // characters, so the mask does not give away its length.
        QCOMPARE(m->index(0, m->columnOfField("PASS")).data().toString(), QString("********"));
    }

    void deletingAsksAndKeepsTheOtherNumbers()
    {
        Editor e;
        e.setRecibos({1, 2, 3});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop8Click();
        QCOMPARE(e.current(Table::Recibos), 2);
        {
            // Answering no must leave the table alone, so the count is taken from the database.
            Messages::Script boxes{false};
            ed.Pop2Click();
            QCOMPARE(boxes.texts(), QStringList{"¿Desea borrar esta Información?"});
            QCOMPARE(e.count("recibos"), 3);
        }
        // Two yes answers are ready, one for the receipt deleted next and one for the connection
        // row further down.
        Messages::Script boxes{true, true};
        ed.Pop2Click();
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "3|COPIA 3"}));
        // Copies 1 and 3 remain and the spin box shows 2, so it holds the number of copies and not
        // the highest number.
        QCOMPARE(ed.SpinEdit3->value(), 2);
        QVERIFY(!ed.Ban);

        // Connection rows the same way.
        ed.setShownTable(Table::Firebird);
        ed.Pop2Click();
        QCOMPARE(e.count("firebird"), 1);
        QCOMPARE(e.ds(Table::Firebird)->recordCount(), 1);
    }

    void movingACopyUpSwapsItWithTheOneAbove()
    {
        Editor e;
        e.setRecibos({1, 2, 3});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        // Goes to copy 3. Moving it up swaps the numbers of copies 3 and 2, so in number order the
        // second line becomes "2|COPIA 3" and the third "3|COPIA 2". No question is asked.
        ed.Pop9Click();
        Messages::Script boxes;
        ed.Pop10Click();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 3", "3|COPIA 2"}));
        // The cursor stays on the moved copy.
        QCOMPARE(e.current(Table::Recibos), 2);
        QCOMPARE(e.ds(Table::Recibos)->fieldByName("DESCRIPCION").asString(), QString("COPIA 3"));
        // A move writes at once: it must leave neither edit mode on nor changes waiting in the
        // dataset.
        QVERIFY(!ed.Ban);
        QVERIFY(!e.ds(Table::Recibos)->updatesPending());
        // The cursor followed the moved copy to number 2, so moving down from there restores the
        // first order and ends on 3.
        ed.Pop11Click();
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 2", "3|COPIA 3"}));
        QCOMPARE(e.current(Table::Recibos), 3);
    }

    void movesAtTheEndsDoNothing_data()
    {
        QTest::addColumn<bool>("up");
        QTest::newRow("first up") << true;
        QTest::newRow("last down") << false;
    }
    void movesAtTheEndsDoNothing()
    {
        QFETCH(bool, up);
        Editor e;
        e.setRecibos({1, 2, 3});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        // Places the cursor at the end under test: the first row has no copy above it, the last
        // none below. The move is then ignored without a message.
        if (up)
            ed.Pop6Click();
        else
            ed.Pop9Click();
        Messages::Script boxes;
        up ? ed.Pop10Click() : ed.Pop11Click();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 2", "3|COPIA 3"}));
        QCOMPARE(e.current(Table::Recibos), up ? 1 : 3);
        QVERIFY(!ed.Ban);
    }

    void aMoveAcrossAGapSwapsWithTheNeighbour()
    {
        Editor e;
        e.setRecibos({1, 3, 5});
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop9Click();
        // The neighbour is the adjoining row, not the number minus one: copy 5 swaps with 3, and
        // no copy 4 is made up. The set of numbers in use stays 1, 3, 5.
        ed.Pop10Click();
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "3|COPIA 5", "5|COPIA 3"}));
        QCOMPARE(e.current(Table::Recibos), 3);
    }

    void aMoveThatFailsLeavesNoCopyNumberedZero()
    {
        Editor e;
        e.setRecibos({1, 2, 3});
        // The second step of the swap (copy 2 becoming 3) fails in the database.
        e.sql("create exception kadmo_falla 'falla de prueba'");
        // The condition matches only the change from 2 to 3, so the swap's first step passes and
        // there is something to undo when the second fails.
        e.sql("create trigger recibos_falla for recibos before update as begin "
              "if (old.recibo = 2 and new.recibo = 3) then exception kadmo_falla; end");
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop9Click();
        Messages::Script boxes;
        ed.Pop10Click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        // The user gets a plain sentence, while the database's own error text goes into the
        // details.
        QCOMPARE(boxes.last().text, QString("No se pudo mover la copia de recibo; no se guardó ningún cambio."));
        QVERIFY2(boxes.last().details.contains("falla de prueba"), qPrintable(boxes.last().details));
        // A swap undone only in part would show here, for example as a copy left on a temporary
        // number or as two exchanged descriptions.
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 2", "3|COPIA 3"}));
        QCOMPARE(e.current(Table::Recibos), 3);
        QVERIFY(!ed.Ban);
        // An open transaction would carry over into the next operation, so a failed move has to
        // end the one it began.
        QVERIFY(!e.local.inTransaction());
    }

    void aMoveWhoseUndoFailsTooAsksToCheckTheData()
    {
        Editor e;
        e.setRecibos({1, 2, 3});
        e.sql("create exception kadmo_falla 'falla de prueba'");
        e.sql("create trigger recibos_falla for recibos before update as begin "
              "if (old.recibo = 2 and new.recibo = 3) then exception kadmo_falla; end");
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop9Click();
        // The transaction is lost under the editor before its second step, as when the
        // attachment breaks: the failing step cannot be rolled back any more.
        int posts = 0;
        // beforePost comes once for each row the swap writes. At the second one the transaction is
        // rolled back directly on the QSqlDatabase, behind the editor's back, so the editor's own
        // rollback after the trigger's error has nothing left to undo and fails.
        QObject::connect(e.ds(Table::Recibos), &kadmo::Dataset::beforePost, &e.host, [&] {
            if (++posts == 2)
                e.local.database().rollback();
        });
        Messages::Script boxes;
        ed.Pop10Click();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text,
                 QString("No se pudo mover la copia de recibo y no se pudo deshacer la operación; revise los datos."));
        QVERIFY2(boxes.last().details.contains("falla de prueba"), qPrintable(boxes.last().details));
        QVERIFY(!boxes.last().text.contains("falla de prueba"));
        // The forced rollback already took back the first step, so the rows are whole. The editor
        // still asks to check them, because from its side the undo failed.
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|COPIA 2", "3|COPIA 3"}));
        QVERIFY(!ed.Ban);
        QVERIFY(!e.local.inTransaction());
    }

    void aDatabaseErrorOnSaveKeepsTheRowInEdit()
    {
        Editor e;
        e.setRecibos({1});
        e.sql("create exception kadmo_falla 'falla de prueba'");
        // Only the description FALLA is refused, so the same row can be saved once its text is
        // changed, with the trigger still in place.
        e.sql("create trigger recibos_falla for recibos before insert as begin "
              "if (new.descripcion = 'FALLA') then exception kadmo_falla; end");
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        ed.Pop1Click();
        e.setCell(Table::Recibos, "DESCRIPCION", "FALLA");
        // One yes for each of the two saves. The first save shows two boxes, the question and then
        // the error.
        Messages::Script boxes{true, true};
        ed.Pop5Click();
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text, QString("No se pudo grabar el registro; no se guardó ningún cambio."));
        QVERIFY2(boxes.last().details.contains("falla de prueba"), qPrintable(boxes.last().details));
        QCOMPARE(e.recibos(), QStringList{"1|COPIA 1"});
        QVERIFY(ed.Ban);
        // Any state but browsing is accepted: what matters is that the typed row is not lost and
        // can be corrected.
        QVERIFY(e.ds(Table::Recibos)->state() != DatasetState::Browse);
        // Corrected and saved again.
        e.setCell(Table::Recibos, "DESCRIPCION", "BIEN");
        ed.Pop5Click();
        QCOMPARE(e.recibos(), (QStringList{"1|COPIA 1", "2|BIEN"}));
        QVERIFY(!ed.Ban);
    }

    void theSetUpProgramEditsOnlyOnItsPage()
    {
        Editor e{Host::SetUp};
        LocalRowsEditor& ed = *e.editor;
        ed.setShownTable(Table::Recibos);
        // A double click starts editing in the set-up program, but only for the table set by
        // setShownTable().
        ed.gridDoubleClick(Table::Firebird); // not the page shown
        QVERIFY(!ed.Ban);
        ed.setShownTable(Table::Firebird);
        ed.gridDoubleClick(Table::Firebird);
        QVERIFY(ed.Ban);
        QCOMPARE(e.ds(Table::Firebird)->state(), DatasetState::Edit);
        QVERIFY(ed.model(Table::Firebird)->columnReadOnly("NOIDX")); // an existing row keeps its number
        QVERIFY(!ed.model(Table::Firebird)->columnReadOnly("BASE"));
        ed.Pop3Click();
        QVERIFY(!ed.Ban);
        // Leaving edit mode closes the service and the data source too.
        QVERIFY(ed.model(Table::Informix)->columnReadOnly("ODBC"));
        QVERIFY(ed.model(Table::Recibos)->columnReadOnly("TIPO_SERV"));
    }

    void typingADuplicateInTheGridClearsIt()
    {
        Editor e;
        LocalRowsEditor& ed = *e.editor;
        kadmo::DBGrid* g = ed.grid(Table::Firebird);
        // Real key presses need a visible window, so the case waits until it is exposed before
        // opening the cell.
        e.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.host));
        ed.setShownTable(Table::Firebird);
        ed.Pop1Click();
        kadmo::DatasetModel* m = ed.model(Table::Firebird);
        g->setCurrentIndex(m->index(m->currentRow(), 0));
        // Opening the cell creates its line edit as a descendant of the grid, which is why it can
        // be looked up only after this call.
        g->edit(g->currentIndex());
        auto* cell = g->findChild<QLineEdit*>();
        QVERIFY(cell);
        // The cell opens with the proposed 3. Selecting it lets the typed 2 replace it; otherwise
        // the two digits would join into another number that is not taken.
        cell->selectAll();
        QTest::keyClicks(cell, "2");
        Messages::Script boxes;
        QTest::keyClick(cell, Qt::Key_Return);
        // The wait runs the event loop, since the message need not appear within the key press
        // itself.
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 QString("El número de indice ya se encuentra registrado, presione cualquier tecla para continuar."));
        QVERIFY(e.ds(Table::Firebird)->fieldByName("NOIDX").isNull());
        QCOMPARE(g->currentIndex().column(), 0); // Enter did not move on
        ed.Pop3Click();
        QCOMPARE(e.count("firebird"), 2);
    }
};

// The test class is declared in a .cpp file, so the moc output must be included here, after the
// class, for its slots to be found and linked.
KADMO_TEST_MAIN(TestLocalRows)
#include "test_localrows.moc"
