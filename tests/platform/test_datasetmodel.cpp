/*
 * Runs DatasetModel and DBGrid against a real Firebird table and compares what the model shows,
 * where the dataset's cursor and state are, and what the table holds. Each test builds its own
 * dataset, model and, where needed, grid over one shared connection, and the table is refilled
 * before each test. Edits go from the grid or model into the dataset's current row and reach the
 * table when that row is posted, often just by moving to another row. Model rows count from 0
 * while the dataset's recNo counts from 1, so row 1 of the model is record 2.
 */
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;

namespace {

// The types matter to the tests: smallint makes 40000 too large, and char(10) sets both where a
// title is cut and the editor's maximum length.
const char* const kScript = R"(
create table copia (
  numero smallint not null primary key,
  titulo char(10),
  servicio varchar(20),
  clave varchar(8));
)";

using Column = DatasetModel::Column;

} // namespace

class TestDatasetModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are destroyed in reverse order, so the connection goes before
    // the directory holding its database file.
    std::unique_ptr<Connection> m_conn;

    // Reads the table with a plain query, past the Dataset, so a test sees what was really
    // written. The trim removes the padding of char(10). A null servicio comes out as empty text,
    // so null and '' cannot be told apart here.
    QStringList stored()
    {
        QSqlQuery q(m_conn->database());
        q.exec("select numero, trim(titulo), servicio from copia order by numero");
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }

    // Returns the dataset still closed, so that a test can choose whether its model exists before
    // or after open(). Ordering by numero is what lets the tests refer to rows by position.
    std::unique_ptr<Dataset> copias()
    {
        auto ds = std::make_unique<Dataset>("Copias");
        ds->setConnection(m_conn.get());
        ds->setSql("select * from copia order by numero");
        return ds;
    }

    // NUMERO and TITULO carry widths that the grid test checks. SERVICIO has a pick list whose
    // third entry is blank, so its combo box holds three items. The second flag, set only for
    // CLAVE, is the one that masks the value.
    static QList<Column> columnas()
    {
        return {{"NUMERO", "No.", 40, false, false, {}},
                {"TITULO", "Título", 120, false, false, {}},
                {"SERVICIO", "Servicio", 0, false, false, {"AD - ADMISION", "AB - ABONO A CUENTA", ""}},
                {"CLAVE", "Clave", 0, false, true, {}}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("modelo.fdb");
        createFirebirdDatabase(path, "SYSDBA", "masterkey");
        m_conn = std::make_unique<Connection>("modelo", DriverKind::Firebird);
        m_conn->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        runSqlScript(*m_conn, kScript);
    }

    // Qt Test calls this before each test function, so changes left by one test do not reach the
    // next. Row 2 has nulls and row 3 an empty servicio, and the two secrets differ in length (3
    // and 7) to test the mask.
    void init()
    {
        QSqlQuery q(m_conn->database());
        QVERIFY(q.exec("delete from copia"));
        QVERIFY(q.exec("insert into copia values (1, 'ORIGINAL', 'AD - ADMISION', 'abc')"));
        QVERIFY(q.exec("insert into copia values (2, 'COPIA', null, null)"));
        QVERIFY(q.exec("insert into copia values (3, 'ARCHIVO', '', 'secreta')"));
    }

    void rowsAndColumnsFollowTheDataset()
    {
        auto ds = copias();
        // The model is built over a closed dataset on purpose: it must report no rows now and pick
        // up the three rows when open() runs.
        DatasetModel model(ds.get());
        // The tester checks the model's consistency each time it signals a change, and turns a
        // broken rule into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        ds->open();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4); // every field while no columns are chosen
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("NUMERO"));
        model.setColumns(columnas());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("No."));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Servicio"));
        QCOMPARE(model.index(0, 1).data().toString(), QString("ORIGINAL"));
        QCOMPARE(model.index(1, 2).data().toString(), QString());
        QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // A secret never shows, not even its length.
        QCOMPARE(model.index(0, 3).data().toString(), QString("********"));
        // Seven characters give the same eight asterisks as the three of row 0. A null, checked
        // next, shows nothing, so an absent secret can still be told from a stored one.
        QCOMPARE(model.index(2, 3).data().toString(), QString("********"));
        QCOMPARE(model.index(1, 3).data().toString(), QString());
        // Field names are matched without regard to case, and an unknown name gives -1.
        QCOMPARE(model.columnOfField("titulo"), 1);
        QCOMPARE(model.columnOfField("nada"), -1);
        ds->close();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.currentRow() == -1);
    }

    void editingThroughTheModelWritesTheDataset()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // A cell of another row moves there and puts the row into edit state.
        QVERIFY(model.setData(model.index(1, 1), "SEGUNDA"));
        // Row 1 of the model is record 2 of the dataset.
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(ds->state(), DatasetState::Edit);
        QCOMPARE(model.index(1, 1).data().toString(), QString("SEGUNDA"));
        // Moving on posts (and applies) the row, as a grid does.
        QVERIFY(model.moveToRow(2));
        QCOMPARE(ds->state(), DatasetState::Browse);
        // Nothing follows the last bar because servicio is null in this row.
        QCOMPARE(stored().at(1), QString("2|SEGUNDA|"));

        // The inserted row shows last until it is posted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // From here until the post the model has one row more than the table: three stored rows
        // plus the one being inserted, at index 3.
        ds->append();
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.isInsertRow(3));
        QCOMPARE(model.currentRow(), 3);
        QVERIFY(model.setData(model.index(3, 0), "4"));
        QVERIFY(model.setData(model.index(3, 1), "UNA COPIA MAS LARGA"));
        QCOMPARE(model.index(3, 1).data().toString(), QString("UNA COPIA ")); // cut to the column
        QVERIFY(model.setData(model.index(3, 2), "AB - ABONO A CUENTA"));
        ds->post();
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(!model.isInsertRow(3));
        // Counts resets from before the append until after the post. It asks for a minimum, so
        // additional resets do not fail the test.
        QVERIFY(resets.count() >= 2);
        // The ten characters kept end in a space, which the trim in stored() removes.
        QCOMPARE(stored().last(), QString("4|UNA COPIA|AB - ABONO A CUENTA"));

        // Code changing a field is shown when it says so.
        ds->first();
        ds->edit();
        ds->fieldByName("TITULO").setAsString("PRIMERA");
        // Created after the field was changed, so the single signal counted comes from
        // currentRowValuesChanged().
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.currentRowValuesChanged();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QString("PRIMERA"));
        // The edit was never posted, so cancelling must bring back the stored title in the model
        // too.
        ds->cancel();
        QCOMPARE(model.index(0, 1).data().toString(), QString("ORIGINAL"));

        // The table holds 1, 2, 3 and 4 by now. Removing record 2 moves 3 up to model row 1, and
        // the refresh afterwards confirms that the deleted row does not come back.
        ds->setRecNo(2);
        ds->remove();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1, 0).data().toString(), QString("3"));
        ds->refresh();
        QCOMPARE(model.rowCount(), 3);
    }

    // The database refusing a row says what failed; the engine's words go behind the details.
    void aRowTheDatabaseRefusesIsToldWithTheDriversWordsInTheDetails()
    {
        // Row 2 is given the key of row 1, and moving away tries to post it. The move must fail,
        // leave one error box and keep the edit pending, with the table unchanged.
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        QVERIFY(model.setData(model.index(1, 0), "1")); // the key of the first row
        Messages::Script boxes;
        // Has to be set up before the move that logs the warning. Qt Test also fails the test if
        // the expected message never arrives, so this checks the log text as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No se pudo guardar el renglón.*PRIMARY"));
        QVERIFY(!model.moveToRow(2));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QCOMPARE(boxes.last().text,
                 QString("No se pudo guardar el renglón en la base de datos; no se guardó ningún cambio."));
        QVERIFY2(boxes.last().details.contains("PRIMARY"), qPrintable(boxes.last().details));
        QVERIFY(ds->updatesPending()); // kept, to be corrected or given up
        QCOMPARE(stored(), (QStringList{"1|ORIGINAL|AD - ADMISION", "2|COPIA|", "3|ARCHIVO|"}));
    }

    // Two kinds of bad value for a smallint: text that is no number, and 40000, above the limit of
    // 32767. In both cases setData() returns false and adds one error box.
    void badInputIsRefusedWithAMessage()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        Messages::Script boxes;
        QVERIFY(!model.setData(model.index(0, 0), "uno"));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Error);
        QVERIFY(boxes.last().text.contains("uno"));
        // The refused text left the field at its old value.
        QCOMPARE(ds->fieldByName("NUMERO").asInteger(), 1);
        // A number too large for its column is refused the same way.
        QVERIFY(!model.setData(model.index(0, 0), "40000"));
        QCOMPARE(boxes.count(), 2);
        ds->cancel();
        QCOMPARE(stored().first(), QString("1|ORIGINAL|AD - ADMISION"));
    }

    // Editing can be blocked at three levels: one column, the whole model, or the dataset
    // underneath. Each is tried separately, with the model's own switch turned off again before
    // the dataset's is turned on.
    void readOnlyColumnsAndModelsEditNothing()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        model.setColumnReadOnly("numero", true);
        QVERIFY(model.columnReadOnly("NUMERO"));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // The flags only tell a view not to open an editor. setData() has to refuse by itself,
        // since code can call it directly.
        QVERIFY(!model.setData(model.index(0, 0), "7"));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        model.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        model.setReadOnly(false);
        ds->setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // The refused write must not have put the row into edit state.
        QCOMPARE(ds->state(), DatasetState::Browse);
    }

    void aDatasetThatGoesAwayLeavesAnEmptyModel()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        // The dataset is destroyed while the model and its tester are still alive. The model has
        // to drop its rows then, as a later read through the old pointer would be undefined
        // behaviour.
        ds.reset();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.index(0, 0).data(), QVariant());
    }

    // The cursor is shared in both directions: ds->last() moves the grid to row 2, and choosing
    // row 1 in the grid moves the dataset to record 2.
    void theGridIsTheDatasetsCursor()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        DBGrid grid;
        grid.setDatasetModel(&model);
        grid.resize(500, 300);
        grid.show();
        QCOMPARE(grid.columnWidth(0), 40);
        QCOMPARE(grid.columnWidth(1), 120);
        QCOMPARE(grid.currentIndex().row(), 0);
        ds->last();
        QCOMPARE(grid.currentIndex().row(), 2);
        grid.setCurrentIndex(model.index(1, 1));
        QCOMPARE(ds->recNo(), 2);
        // Browsing selects whole rows and opens no editor.
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        // Selecting by cell is also what lets a double click open an editor, so the tests that
        // edit in the grid turn it on first.
        grid.setCellSelection(true);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectItems);
        QVERIFY(grid.editTriggers() & QAbstractItemView::DoubleClicked);
    }

    void enterMovesToTheNextCellUnlessTheHandlerSaysNo()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        DBGrid grid;
        grid.setDatasetModel(&model);
        grid.show();
        grid.setCellSelection(true);
        // Starts one column before the end: Enter goes from (0,2) to (0,3), then wraps to (1,0),
        // taking the dataset to record 2.
        grid.setCurrentIndex(model.index(0, 2));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(0, 3));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(1, 0)); // the next row after the last column
        QCOMPARE(ds->recNo(), 2);
        QList<QModelIndex> seen;
        grid.setEnterHandler([&seen](const QModelIndex& at) {
            seen << at;
            // Returning false keeps the cursor where it is. The first Enter asks about column 0
            // and moves on; the second asks about column 1 and is held, which makes two calls.
            return at.column() != 1;
        });
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(1, 1));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(1, 1)); // held
        QCOMPARE(seen.size(), 2);
        // At the very last cell Enter stays.
        grid.setEnterHandler({});
        // Row 2, column 3 is the end of the grid, with no next cell or row to go to.
        grid.setCurrentIndex(model.index(2, 3));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(2, 3));
    }

    // The order under test: the editor's text is written to the dataset first, then the Enter
    // handler runs, then the cursor moves. A handler that reads the field must find the new value.
    void anEditorClosedByEnterHandsItsValueOverFirst()
    {
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        DBGrid grid;
        grid.setDatasetModel(&model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCellSelection(true);
        QString valueAtEnter;
        grid.setEnterHandler([&](const QModelIndex& at) {
            // Reads from the dataset and not from the editor, so it would catch a handler called
            // too early.
            valueAtEnter = ds->fieldByName(model.fieldName(at.column())).asString();
            return true;
        });
        grid.setCurrentIndex(model.index(0, 1));
        grid.edit(model.index(0, 1));
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(model.index(0, 1)));
        if (!editor)
            editor = grid.findChild<QLineEdit*>();
        QVERIFY(editor);
        // The limit comes from the width of titulo, char(10).
        QCOMPARE(editor->maxLength(), 10);
        editor->selectAll();
        QTest::keyClicks(editor, "NUEVA");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(valueAtEnter, QString("NUEVA")); // the editor closes once its key is handled
        QCOMPARE(grid.currentIndex(), model.index(0, 2));
        // Moving to another column of the same row does not post it.
        QCOMPARE(ds->state(), DatasetState::Edit);

        // A pick-list column edits with the list; a masked column hides what is typed.
        grid.edit(model.index(0, 2));
        auto* box = grid.findChild<QComboBox*>();
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QString("AD - ADMISION"));
        grid.setCurrentIndex(model.index(0, 3));
        grid.edit(model.index(0, 3));
        QLineEdit* secret = nullptr;
        // Editors closed earlier may still exist, because Qt deletes them later, so the first
        // QLineEdit found could be the wrong one. The password echo mode singles out the masked
        // editor.
        for (QLineEdit* e : grid.findChildren<QLineEdit*>())
            if (e->echoMode() == QLineEdit::Password)
                secret = e;
        QVERIFY(secret);
        ds->cancel();
    }

    // A choice made in a pick list's open list is Enter on the cell: the value is handed over,
    // the Enter handler has its say and what is typed next goes to the next cell. The arrows
    // on the closed list only show another item.
    void aChoiceInTheOpenListIsEnterOnTheCell()
    {
        // The editor opens on AD - ADMISION. Down on the closed list shows AB - ABONO A CUENTA
        // without triggering Enter; then the list is opened, Up goes back to the first item and
        // Return chooses it, so the handler sees AD - ADMISION exactly once.
        auto ds = copias();
        ds->open();
        DatasetModel model(ds.get());
        model.setColumns(columnas());
        DBGrid grid;
        grid.setDatasetModel(&model);
        grid.show();
        grid.activateWindow();
        // The keys below are sent to QApplication::focusWidget(), which is null unless a window of
        // the application is active.
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        grid.setCellSelection(true);
        QStringList enters;
        grid.setEnterHandler([&](const QModelIndex& at) {
            enters << ds->fieldByName(model.fieldName(at.column())).asString();
            return true;
        });
        grid.setCurrentIndex(model.index(0, 2));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentText(), QString("AB - ABONO A CUENTA"));
        QVERIFY(grid.editing());
        QVERIFY(enters.isEmpty());
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Up);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_COMPARE(enters, QStringList{"AD - ADMISION"});
        QCOMPARE(grid.currentIndex(), model.index(0, 3));
        // Focus returns to the grid only after the list and its editor have closed. Typing before
        // that could send the keys to the old editor.
        QTRY_VERIFY(grid.hasFocus());
        // The focus widget is looked up again for each key: x goes to the grid and opens the
        // editor of the next cell, y and z go to that editor. Finding xyz there shows that the
        // opening key was not lost.
        for (char c : {'x', 'y', 'z'})
            QTest::keyClick(QApplication::focusWidget(), c);
        auto* clave = qobject_cast<QLineEdit*>(grid.indexWidget(model.index(0, 3)));
        QVERIFY(clave);
        QCOMPARE(clave->text(), QString("xyz"));
        ds->cancel();
    }

    // The platform number keeps red in its lowest byte: 14679293 is hexadecimal DFFCFD, which
    // gives red FD, green FC and blue DF.
    void evenRowsTakeTheSystemColour()
    {
        DBGrid grid;
        QVERIFY(grid.alternatingRowColors());
        // Rows 2, 4 ... are painted in the alternate colour: 14679293 of the platform.
        QCOMPARE(grid.palette().color(QPalette::AlternateBase), QColor(0xFD, 0xFC, 0xDF));
        QCOMPARE(grid.palette().color(QPalette::HighlightedText), QColor(Qt::white));
        DBGrid::Colours c = DBGrid::systemColours();
        c.even = Qt::yellow;
        // The colours are static and shared by grids created later, as the second grid shows. They
        // are put back at the end so that yellow does not carry over to other grids.
        DBGrid::setSystemColours(c);
        DBGrid other;
        QCOMPARE(other.palette().color(QPalette::AlternateBase), QColor(Qt::yellow));
        c.even = QColor(0xFD, 0xFC, 0xDF);
        DBGrid::setSystemColours(c);
    }
};

KADMO_TEST_MAIN(TestDatasetModel)
#include "test_datasetmodel.moc"
