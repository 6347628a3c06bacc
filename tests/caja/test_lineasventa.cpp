// The sale lines of the payment note on a real demo installation: adding, the checks of
// each cell, saving, deleting, cancelling, the totals with the benefit, the treatment
// check, the age check of a file opening and the additional description.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/contexto.h"
#include "client/caja/lineasventa.h"
#include "client/caja/tfrm401_4.h"
#include "client/install/installation.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "ventanaprincipal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <memory>
#include <optional>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// The warnings below are compared word for word with what Messages::Script recorded, so a changed
// wording or a lost full stop in the form fails these tests.
const QString kClaveObligatoria
    = QStringLiteral("La clave es campo obligatorio, presione cualquier tecla para continuar.");
const QString kClaveRegistrada
    = QStringLiteral("La clave ya se encuentra registrada, presione cualquier tecla para continuar.");
const QString kCantidad = QStringLiteral("Campo obligatorio, vuelva a intentar.");
const QString kPrecio = QStringLiteral("El precio debe ser mayor que cero, presione cualquier tecla para continuar.");

// Runs one statement on the clinic's database, binding the values to the question marks in order.
// What it changes outlives the test, because cleanup() drops only the form and its window. A test
// that alters a shared row must put it back, as programmeFromLogin() does.
void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// The payment window as the lines see it.
struct Ventana : VentanaLineas {
    // The defaults are the plain case the tests start from: note 77, price area 4, not a file
    // opening, no discount. init() makes a new Ventana for each test, so a test may change these
    // fields without restoring them.
    int notaV = 77;
    int tipo = 4;
    QString dir = QStringLiteral("AP");
    int prestaV = 1;
    int desc = 0;
    QString exp;
    // Two separate ages: ageCheck() sets edadAp for a file being opened, benefit() sets edadExp
    // for the payer's file. An empty optional means that no age is known, which is not the same as
    // age 0.
    std::optional<int> edadAp;
    std::optional<int> edadExp;
    bool reg = true;
    // These two are written by the form through serviciosHabilitados() and registrarHabilitado().
    // The tests read them afterwards to learn what the form last asked of the window.
    bool servicios = true;
    bool registrar = false;

    int nota() const override { return notaV; }
    int tipoProd() const override { return tipo; }
    QString dirigidoa() const override { return dir; }
    int presta() const override { return prestaV; }
    int descuento() const override { return desc; }
    // Writes the same field descuento() reads, so a discount worked out by CargarPrestacion()
    // reaches the totals just as one set directly by a test does.
    void setDescuento(int p) override { desc = p; }
    QString expediente() const override { return exp; }
    std::optional<int> edadApertura() const override { return edadAp; }
    std::optional<int> edadExpediente() const override { return edadExp; }
    bool registrando() const override { return reg; }
    void serviciosHabilitados(bool h) override { servicios = h; }
    void registrarHabilitado(bool h) override { registrar = h; }
};

// One dataset of the data module serves the whole run, not one per form, so saved rows would pass
// from test to test if init() did not empty the table. It can be used once initTestCase() has
// created the modules.
kadmo::Dataset* lineas() { return DMLocal->FBDetalleVtas; }

// Reads the current row of the dataset, including a line still being added. guardadas() asks the
// database instead, so the two together tell a typed value from a saved one.
QVariant campo(const char* nombre) { return lineas()->fieldByName(QLatin1String(nombre)).value(); }

// The saved lines as the local database holds them: "key|quantity|price|total|desc_adic".
QStringList guardadas()
{
    // A query of its own on the same connection: it sees the rows that were posted and not the
    // edit buffer of the dataset. The order by key makes expected lists independent of the order
    // in which the lines were added.
    kadmo::Dataset q(QStringLiteral("guardadas"));
    q.setConnection(lineas()->connection());
    q.setSql(QStringLiteral("select cve_prod, cant, precio, total, desc_adic from detallevtas order by cve_prod"));
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList c;
        // The order of these names is the order of the parts in the expected strings. A line
        // without additional description ends in a bare bar, as in "2|2|250|500|".
        for (const char* n : {"CVE_PROD", "CANT", "PRECIO", "TOTAL", "DESC_ADIC"})
            c << q.fieldByName(QLatin1String(n)).asString();
        out << c.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, calls init() and cleanup() around
// each data row, and feeds a test from the slot of the same name ending in _data. The installation
// and the data modules are shared by the whole run; the form and its window are new for each row.
class TestLineasVenta : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // The form gets this object as a plain pointer through setVentana(), so it must outlive w.
    // Being declared before w, it is also destroyed after it.
    std::unique_ptr<Ventana> v;
    std::unique_ptr<LineasVenta> w;

    // Sets the area in two places that must agree: the window, from which a new line takes its
    // TIPO_PROD, and the price list query. The list has to be closed and opened again, since a
    // parameter takes effect when the query is opened.
    void abrirLista(int tipo)
    {
        v->tipo = tipo;
        kadmo::Dataset* lp = DMIngresosCaja->ListaPrecios;
        lp->close();
        lp->paramByName(QStringLiteral("TIPO_PROD")).setValue(tipo);
        lp->open();
    }

    // The focused column decides which check GridKeyEnter() makes, so the tests choose it before
    // calling that method.
    void enColumna(int columna) { w->DBGrid1->focusColumn(columna); }
    int columnaActual() const { return w->DBGrid1->currentIndex().column(); }

    // The key chosen in the "Clave" cell as the grid's editor hands it over.
    void elegirClave(int clave)
    {
        // Writes through the grid's model rather than the dataset, so whatever the model does on a
        // choice of key takes place too. Nothing here presses Enter, so the rest of the line is
        // not yet filled from the price list.
        const QModelIndex celda = w->DBDetallevtas->index(w->DBDetallevtas->currentRow(), LineasVenta::ColClave);
        QVERIFY(w->DBDetallevtas->setData(celda, clave));
    }

    // A line added and saved through Enter: key, quantity (and the list's price).
    void agregar(int clave, int cant, std::optional<double> precio = std::nullopt)
    {
        // The order matters: Enter on the key fills the line from the price list, then the
        // quantity is set, then Enter on the quantity saves. agregar(2, 4) thus stores key 2 with
        // the list price 250 and a total of 1000. A failed QVERIFY in a helper leaves the helper
        // alone, and the calling test goes on.
        w->SpeedButton1Click();
        elegirClave(clave);
        enColumna(LineasVenta::ColClave);
        // GridKeyEnter() returns false when the form has seen to the focus itself, and true when
        // the grid may simply move to the next cell, as it does from the description.
        QVERIFY(!w->GridKeyEnter());
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(cant);
        // Set after Enter on the key, because that Enter writes the list price into PRECIO and
        // would replace a price given earlier.
        if (precio)
            lineas()->fieldByName(QStringLiteral("PRECIO")).setValue(*precio);
        enColumna(LineasVenta::ColCant);
        QVERIFY(!w->GridKeyEnter());
        // Ban is true while a line is being added, so false here means that the save went through.
        QVERIFY(!w->Ban);
    }

    // As agregar(), for a save that may be refused: key, quantity, Enter.
    void agregarSinVerificar(int clave, int cant)
    {
        // Leaves out the final look at Ban that agregar() makes, so the calling test can judge the
        // outcome of the save itself.
        w->SpeedButton1Click();
        elegirClave(clave);
        enColumna(LineasVenta::ColClave);
        QVERIFY(!w->GridKeyEnter());
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(cant);
        enColumna(LineasVenta::ColCant);
        QVERIFY(!w->GridKeyEnter());
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::ventanaPrincipal();
        LoginContext& l = caja::login();
        // addAndSave() expects box 1 in NUM_CAJA. Programme 00099 differs from the 00012 of the
        // price list, so programmeFromLogin() can tell which of the two a line received.
        l.Caja = 1;
        l.Cent = QStringLiteral("CA");
        l.Cd = QStringLiteral("LRV");
        l.Prog = QStringLiteral("00099");

        // A treatment area with the once-only concept 96031 and the free one 96032, and a
        // note of box 5 that already charged both to file 00007/25.
        const QString precio = QStringLiteral(
            "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, unimed, menudeo, prog, subsubcta,"
            " nomenclatura, vigente, claveprodserv) values (96, ?, ?, ?, 1, 900, '', 3, '4-1-1-9', 'S', 85122001)");
        clinica(precio, {96031, 31, QStringLiteral("ORTODONCIA FACE 1")});
        clinica(precio, {96032, 32, QStringLiteral("ORTODONCIA FACE 2")});
        // Box 5 and note 10 come back in the expected warning as "recibo 5-10".
        clinica(QStringLiteral("insert into registrovtas (num_caja, nota_vta, fecha, status) values (5, 10, ?, 'GE')"),
                {QDate(2024, 3, 1)});
        // Both concepts are charged on purpose. When 96032 is then accepted for the same file, the
        // reason can be only that this concept is not checked, not that there was no charge. The
        // key is the code less 96000, so 96031 gives 31.
        for (int codigo : {96031, 96032})
            clinica(
                QStringLiteral("insert into historicoodontologia (expediente, codigo, tipo_prod, cve_prod, num_caja,"
                               " nota_vta, fecha) values ('00007/25', ?, 96, ?, 5, 10, ?)"),
                {codigo, codigo - 96000, QDate(2024, 3, 1)});
    }

    void cleanupTestCase()
    {
        // Users go before what they use: the form before the window it points to, and the data
        // modules before the installation whose databases they work on.
        w.reset();
        v.reset();
        m.reset();
        inst.reset();
    }

    void init()
    {
        // The window must exist and be set before the form is used, since adding a line asks it
        // for the note and the area.
        v = std::make_unique<Ventana>();
        w = std::make_unique<LineasVenta>();
        w->setVentana(v.get());
        w->show();
        abrirLista(4);
        // Removes the lines left by the test before. The table belongs to the installation, so a
        // new form alone would still find them.
        w->LimpiarTabla();
        // ageCheck() may leave this setting at "S", and it is kept in the installation and not in
        // the form. Turning it off here keeps the age check out of the other tests.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("validaedad"), QStringLiteral("N"));
    }

    void cleanup()
    {
        w.reset();
        v.reset();
    }

    // Adding starts a row of this box, note and area, in editing state; Enter on the key
    // fills the line from the price list; Enter on a quantity with a price saves it.
    void addAndSave()
    {
        // While this object lives, messages are recorded instead of waiting for a cashier. A count
        // of zero at the end proves that the whole path ran without a warning or a question.
        Messages::Script s;
        // Both start as true so that the two checks after the click prove the form switched them
        // off; the default of registrar is already false.
        v->servicios = true;
        v->registrar = true;
        w->SpeedButton1Click();
        QVERIFY(w->Ban);
        QVERIFY(!v->servicios);
        QVERIFY(!v->registrar);
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(!w->SpeedButton2->isEnabled());
        QVERIFY(w->SpeedButton4->isEnabled());
        // The grid selects single cells while a line is being added and goes back to its other
        // selection once the line is saved, which is checked further down.
        QVERIFY(w->DBGrid1->cellSelection());
        QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        QCOMPARE(campo("NUM_CAJA").toInt(), 1);
        QCOMPARE(campo("NOTA_VTA").toInt(), 77);
        QCOMPARE(campo("TIPO_PROD").toInt(), 4);

        elegirClave(2);
        QCOMPARE(campo("CVE_PROD").toInt(), 2);
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(w->cve_prod, 2);
        // In the demo list the code is the area times 1000 plus the key: 4 × 1000 + 2 = 4002.
        QCOMPARE(campo("CODIGO").toInt(), 4002);
        QCOMPARE(campo("DESCRIPCION").toString(), QStringLiteral("LIMPIEZA DENTAL"));
        QCOMPARE(campo("PRECIO").toDouble(), 250.0);
        QCOMPARE(campo("PROG").toString(), QStringLiteral("00012"));
        QCOMPARE(campo("NOMENCLATURA").toString(), QStringLiteral("4-1-1-1-1-1"));
        QCOMPARE(campo("CLAVEPRODSERV").toInt(), 85122000);
        QVERIFY(w->SpeedButton3->isEnabled());
        // The description comes with the concept: the quantity is next.
        QCOMPARE(columnaActual(), int(LineasVenta::ColCant));
        enColumna(LineasVenta::ColDescripcion);
        QVERIFY(w->GridKeyEnter()); // the description just moves on

        lineas()->fieldByName(QStringLiteral("CANT")).setValue(2);
        enColumna(LineasVenta::ColCant);
        QVERIFY(!w->GridKeyEnter());
        // The total is worked out on saving: 2 × 250 = 500.
        QCOMPARE(guardadas(), QStringList{QStringLiteral("2|2|250|500|")});
        QVERIFY(!w->Ban);
        QVERIFY(!w->DBGrid1->cellSelection());
        QVERIFY(w->SpeedButton1->isEnabled());
        QVERIFY(w->SpeedButton2->isEnabled());
        QVERIFY(!w->SpeedButton3->isEnabled());
        QVERIFY(!w->SpeedButton4->isEnabled());
        QVERIFY(v->registrar);
        QVERIFY(!v->servicios); // only cancelling into an empty table gives them back
        QCOMPARE(w->subtotal(), Currency(500));
        QCOMPARE(w->importeTotal(), Currency(500));
        QCOMPARE(w->CEdit3->text(), QStringLiteral("$500.00"));
        QCOMPARE(w->LabelSubtotal->text(), QStringLiteral("$500.00"));
        // This label has a space after the sign, unlike the subtotal beside it; advanceFooter()
        // expects the same form.
        QCOMPARE(w->LabelAnticipo->text(), QStringLiteral("$ 0.00"));
        QCOMPARE(s.count(), 0);
    }

    // A concept without a programme takes the login's.
    void programmeFromLogin()
    {
        // The price list is opened again after the update, as the rows already fetched would still
        // hold the old programme.
        clinica(QStringLiteral("update listaprecios set prog = '' where tipo_prod = 4 and cve_prod = 3"));
        abrirLista(4);
        Messages::Script s;
        w->SpeedButton1Click();
        elegirClave(3);
        // No column is chosen first, since starting a line already puts the focus on the key cell.
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(campo("PROG").toString(), QStringLiteral("00099"));
        // Puts the shared row back, because the price list is the same for every test. The line in
        // progress is then cancelled without being saved.
        clinica(QStringLiteral("update listaprecios set prog = '00012' where tipo_prod = 4 and cve_prod = 3"));
        w->SpeedButton4Click();
    }

    void duplicateKeyRefused()
    {
        Messages::Script s;
        // Key 2 has to be saved first, as the refusal is about keys already in the note.
        agregar(2, 1);
        w->SpeedButton1Click();
        elegirClave(2);
        enColumna(LineasVenta::ColClave);
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(s.texts(), QStringList{kClaveRegistrada});
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        // A refused key is cleared and the focus stays on its cell, with the line still being
        // added. The cashier can therefore choose another key at once, without cancelling.
        QVERIFY(campo("CVE_PROD").isNull());
        QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        QVERIFY(w->Ban);
        // The same cell with a free key goes on.
        elegirClave(3);
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(s.count(), 1);
        QCOMPARE(campo("DESCRIPCION").toString(), QStringLiteral("RESINA"));
    }

    // Enter pressed on the grid reaches the same checks.
    void realEnterKey()
    {
        Messages::Script s;
        agregar(1, 1);
        w->SpeedButton1Click();
        elegirClave(1);
        enColumna(LineasVenta::ColClave);
        // A real key event to the grid, where the tests before this one call GridKeyEnter()
        // directly. It proves that the grid hands Enter over to the form.
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{kClaveRegistrada});
        QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        // With a key of its own Enter lands on the quantity, not over the description.
        elegirClave(4);
        enColumna(LineasVenta::ColClave);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
        QCOMPARE(s.count(), 1);
        QCOMPARE(columnaActual(), int(LineasVenta::ColCant));
        enColumna(LineasVenta::ColDescripcion);
        // While the line is being added the grid does not leave its row.
        const int fila = w->DBGrid1->currentIndex().row();
        QTest::keyClick(w->DBGrid1, Qt::Key_Up);
        QCOMPARE(w->DBGrid1->currentIndex().row(), fila);
        // A click on row 0 is the other way to leave the line, and it has to be refused just as
        // the Up key is.
        const QRect otra = w->DBGrid1->visualRect(w->DBDetallevtas->index(0, LineasVenta::ColCant));
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, otra.center());
        QCOMPARE(w->DBGrid1->currentIndex().row(), fila);
        // Still Insert: neither the key nor the click has posted or dropped the unfinished line.
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Insert);
        const QModelIndex descripcion = w->DBGrid1->currentIndex();
        w->DBGrid1->edit(descripcion);
        // indexWidget() returns the editor that edit() has just opened on this cell, or null if
        // none was opened, hence the check before typing.
        auto* editor = qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(descripcion));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("con anestesia"));
        // The editor turns letters into capitals while they are typed, not later on saving.
        QCOMPARE(editor->text(), QStringLiteral("CON ANESTESIA"));
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(w->DBGrid1->currentIndex().row(), fila);
        // The editor hands its value over from the event loop, then Enter goes on.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(campo("DESCRIPCION").toString(), QStringLiteral("CON ANESTESIA"));
        QCOMPARE(columnaActual(), int(LineasVenta::ColCant));
        // Still the one line of the start: Enter on the description moves on to the quantity and
        // saves nothing.
        QCOMPARE(guardadas().size(), 1);
        QCOMPARE(s.count(), 1);
    }

    // A whole line typed at the keyboard: the key picked in the drop-down, Enter, a quantity
    // (the description is left as the price list gives it) and Enter saves it.
    void keyboardLine()
    {
        Messages::Script s;
        w->SpeedButton1->setEnabled(true); // as the window does once the payer is known
        // click() does nothing on a disabled button, so the button must be enabled first. Tests
        // that call SpeedButton1Click() directly pass by that state.
        w->SpeedButton1->click();
        QVERIFY(w->Ban);
        const QModelIndex clave = w->DBGrid1->currentIndex();
        QCOMPARE(clave.column(), int(LineasVenta::ColClave));
        w->DBGrid1->edit(clave);
        auto* lista = qobject_cast<QComboBox*>(w->DBGrid1->indexWidget(clave));
        QVERIFY(lista);
        QTest::keyClick(lista, Qt::Key_Down); // first concept by description: key 1
        QTest::keyClick(lista, Qt::Key_Return);
        QTRY_COMPARE(columnaActual(), int(LineasVenta::ColCant));
        QCOMPARE(campo("DESCRIPCION").toString(), QStringLiteral("CONSULTA DE VALORACIÓN"));
        const QModelIndex cant = w->DBGrid1->currentIndex();
        w->DBGrid1->edit(cant);
        auto* editor = qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(cant));
        QVERIFY(editor);
        // Selecting the content makes the typed 3 replace whatever the cell held, instead of being
        // added to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("3"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor's value and the Enter that follows it arrive through the event loop, so the
        // save is waited for. The stored line is then 3 × 100 = 300.
        QTRY_VERIFY(!w->Ban);
        QCOMPARE(guardadas(), QStringList{QStringLiteral("1|3|100|300|")});
        QCOMPARE(w->importeTotal(), Currency(300));
        QCOMPARE(s.count(), 0);
        // Double-clicking the saved line opens the additional description.
        kadmo::Modal::Script dlg([](QDialog*) { return int(QDialog::Rejected); });
        const QRect celda = w->DBGrid1->visualRect(w->DBDetallevtas->index(0, LineasVenta::ColDescripcion));
        // A double click is a press followed by the double-click event.
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, celda.center());
        QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, celda.center());
        QCOMPARE(dlg.classNames(), QStringList{QStringLiteral("TFRM401_4")});
    }

    // The price and the total of a saved line read as money does in the totals below the
    // grid; the price's editor still takes the plain number.
    void moneyInTheGrid_data()
    {
        QTest::addColumn<int>("clave");
        QTest::addColumn<int>("cant");
        QTest::addColumn<QString>("precio");
        QTest::addColumn<QString>("total");
        QTest::newRow("cientos") << 2 << 2 << "$250.00"
                                 << "$500.00";
        // 12 × 100 = 1200, chosen to go past a thousand so that the separator shows.
        QTest::newRow("miles") << 1 << 12 << "$100.00"
                               << "$1,200.00";
    }
    void moneyInTheGrid()
    {
        QFETCH(int, clave);
        QFETCH(int, cant);
        QFETCH(QString, precio);
        QFETCH(QString, total);
        Messages::Script s;
        agregar(clave, cant);
        const int fila = w->DBDetallevtas->currentRow();
        // Asks the cell's delegate for its text, because the money form is made when the cell is
        // drawn while the model keeps the number. Without the expected delegate it returns an
        // empty string, so the comparison fails instead of the test crashing.
        auto mostrado = [&](int columna) {
            const QModelIndex celda = w->DBDetallevtas->index(fila, columna);
            auto* d = qobject_cast<QStyledItemDelegate*>(w->DBGrid1->itemDelegateForIndex(celda));
            return d ? d->displayText(celda.data(Qt::DisplayRole), QLocale()) : QString();
        };
        QCOMPARE(mostrado(LineasVenta::ColPrecio), precio);
        QCOMPARE(mostrado(LineasVenta::ColTotal), total);
        QCOMPARE(mostrado(LineasVenta::ColCant), QString::number(cant));
        QCOMPARE(w->CEdit3->text(), total);
        // Editing the price starts from the number, not from its money text.
        lineas()->edit();
        w->DBGrid1->setCellSelection(true);
        const QModelIndex celda = w->DBDetallevtas->index(fila, LineasVenta::ColPrecio);
        w->DBGrid1->setCurrentIndex(celda);
        w->DBGrid1->edit(celda);
        auto* editor = qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(celda));
        QVERIFY(editor);
        QVERIFY2(!editor->text().contains(QLatin1Char('$')), qPrintable(editor->text()));
        // The expected money text is turned back into a number by dropping the sign and the
        // commas, so "$250.00" is compared as 250.
        QCOMPARE(editor->text().toDouble(), precio.mid(1).remove(QLatin1Char(',')).toDouble());
        // Closes the editor and drops the change, so the test does not end with the shared dataset
        // in the middle of an edit.
        w->DBGrid1->closePersistentEditor(celda);
        lineas()->cancel();
        QCOMPARE(s.count(), 0);
    }

    // Enter on a focused line button presses it, as a click does, and only while it is on.
    void enterPressesLineButtons()
    {
        Messages::Script s;
        QVERIFY(!w->SpeedButton1->isEnabled());
        w->SpeedButton1->setFocus();
        QTest::keyClick(w->SpeedButton1, Qt::Key_Return);
        QVERIFY(!w->Ban);
        w->SpeedButton1->setEnabled(true); // as the window does once the payer is known
        w->SpeedButton1->setFocus();
        QTest::keyClick(w->SpeedButton1, Qt::Key_Return);
        QVERIFY(w->Ban);
        QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        // "Cancelar Registro" by Enter drops the line being added.
        QVERIFY(w->SpeedButton4->isEnabled());
        w->SpeedButton4->setFocus();
        // Key_Enter is the key of the numeric pad and Key_Return the main one; the buttons must
        // answer to both.
        QTest::keyClick(w->SpeedButton4, Qt::Key_Enter);
        QVERIFY(!w->Ban);
        QVERIFY(guardadas().isEmpty());
        QVERIFY(!w->tieneLineas());
        // Enter on "Borrar Registro" asks before deleting a saved line.
        agregar(2, 1);
        // The answer is queued before the key is pressed, because the question comes up and is
        // answered inside that key press.
        s.answer(true);
        w->SpeedButton2->setFocus();
        QTest::keyClick(w->SpeedButton2, Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{QStringLiteral("¿Desea borrar este concepto?")});
        QVERIFY(guardadas().isEmpty());
        // The question answered by a second Enter, out of habit: the line typed stays.
        agregar(2, 1);
        // Forgets the first question, so that the list compared below holds just the second one.
        s.clear();
        // Enter takes the default button of the question. That default is No, so an accidental
        // second Enter leaves the saved line in place.
        s.pressEnter();
        w->SpeedButton2->setFocus();
        QTest::keyClick(w->SpeedButton2, Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{QStringLiteral("¿Desea borrar este concepto?")});
        QVERIFY(s.last().defaultNo);
        QCOMPARE(guardadas().size(), 1);
    }

    // The footer follows the advance shares the payment-form dialog writes into the lines.
    void advanceFooter()
    {
        Messages::Script s;
        agregar(2, 4);
        lineas()->edit();
        // PORCENTAJE holds an amount of money here, not a percentage: 300 is shown in the footer
        // as $ 300.00 against a subtotal of 4 × 250 = 1000.
        lineas()->fieldByName(QStringLiteral("PORCENTAJE")).setValue(300.0);
        // Posting the dataset is enough to renew the footer. No method of the form is called in
        // between, just as when another dialog writes the lines.
        lineas()->post();
        QCOMPARE(w->anticipoLineas(), Currency(300));
        QCOMPARE(w->LabelAnticipo->text(), QStringLiteral("$ 300.00"));
        QCOMPARE(w->LabelSubtotal->text(), QStringLiteral("$1,000.00"));
    }

    // Every refused line: the warning, the focus on the offending cell, nothing saved.
    // "Grabar Información" checks as Enter does.
    void refusedLine_data()
    {
        // The column "via" names the way the line is submitted: Enter on the key, quantity or
        // price cell, or the save button. An empty "clave" or "precio" leaves that step out, while
        // an empty "cant" is written as it is and clears the cell.
        QTest::addColumn<QString>("via");
        QTest::addColumn<QVariant>("clave");
        QTest::addColumn<QVariant>("cant");
        QTest::addColumn<QVariant>("precio");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<int>("foco");
        const QVariant nada;
        QTest::newRow("enter, no key") << "clave" << nada << nada << nada << QStringList{kClaveObligatoria}
                                       << int(LineasVenta::ColClave);
        QTest::newRow("enter, quantity 0")
            << "cant" << QVariant(2) << QVariant(0) << nada << QStringList{kCantidad} << int(LineasVenta::ColCant);
        QTest::newRow("enter, quantity -3")
            << "cant" << QVariant(2) << QVariant(-3) << nada << QStringList{kCantidad} << int(LineasVenta::ColCant);
        QTest::newRow("enter, empty quantity")
            << "cant" << QVariant(2) << nada << nada << QStringList{kCantidad} << int(LineasVenta::ColCant);
        // A quantity with price 0 moves on to the price without a word; the price refuses.
        QTest::newRow("enter, price 0 on quantity")
            << "cant" << QVariant(2) << QVariant(1) << QVariant(0.0) << QStringList{} << int(LineasVenta::ColPrecio);
        // After a refused price, Enter puts the focus back on the quantity, while the save button
        // in the last row of this table leaves it on the price itself.
        QTest::newRow("enter, price 0") << "precio" << QVariant(2) << QVariant(1) << QVariant(0.0)
                                        << QStringList{kPrecio} << int(LineasVenta::ColCant);
        QTest::newRow("enter, negative price") << "precio" << QVariant(2) << QVariant(1) << QVariant(-5.0)
                                               << QStringList{kPrecio} << int(LineasVenta::ColCant);
        // The quantity is good here, so the warning can come only from the missing key.
        QTest::newRow("save, no key") << "grabar" << nada << QVariant(1) << nada << QStringList{kClaveObligatoria}
                                      << int(LineasVenta::ColClave);
        QTest::newRow("save, quantity 0")
            << "grabar" << QVariant(2) << QVariant(0) << nada << QStringList{kCantidad} << int(LineasVenta::ColCant);
        QTest::newRow("save, price 0") << "grabar" << QVariant(2) << QVariant(1) << QVariant(0.0)
                                       << QStringList{kPrecio} << int(LineasVenta::ColPrecio);
    }
    void refusedLine()
    {
        QFETCH(QString, via);
        QFETCH(QVariant, clave);
        QFETCH(QVariant, cant);
        QFETCH(QVariant, precio);
        QFETCH(QStringList, mensajes);
        QFETCH(int, foco);

        Messages::Script s;
        w->SpeedButton1Click();
        // With a key, the line is first filled from the price list. The test's own price is
        // written after that, or the list price would replace it.
        if (clave.isValid()) {
            elegirClave(clave.toInt());
            QVERIFY(!w->GridKeyEnter());
        }
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(cant);
        if (precio.isValid())
            lineas()->fieldByName(QStringLiteral("PRECIO")).setValue(precio);
        if (via == QLatin1String("clave")) {
            enColumna(LineasVenta::ColClave);
            QVERIFY(!w->GridKeyEnter());
        } else if (via == QLatin1String("cant")) {
            enColumna(LineasVenta::ColCant);
            QVERIFY(!w->GridKeyEnter());
        } else if (via == QLatin1String("precio")) {
            enColumna(LineasVenta::ColPrecio);
            QVERIFY(!w->GridKeyEnter());
        } else {
            w->SpeedButton3Click();
        }
        QCOMPARE(s.texts(), mensajes);
        // Goes through the recorded messages to check that each is a warning. In the row that
        // expects none the loop does not run.
        for (const auto& m : s.shown())
            QCOMPARE(m.kind, Messages::Kind::Warning);
        QCOMPARE(columnaActual(), foco);
        // A refusal leaves the line open in the grid for correction. It neither cancels the line
        // nor writes any part of it to the table.
        QVERIFY(w->Ban);
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Insert);
        QVERIFY(guardadas().isEmpty());
    }

    // Enter on a positive price computes the total and saves.
    void priceSaves()
    {
        Messages::Script s;
        w->SpeedButton1Click();
        elegirClave(4);
        QVERIFY(!w->GridKeyEnter());
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(3);
        // A price of 0 makes Enter on the quantity go on to the price cell instead of saving, so
        // the save can then be made from there.
        lineas()->fieldByName(QStringLiteral("PRECIO")).setValue(0.0);
        enColumna(LineasVenta::ColCant);
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(columnaActual(), int(LineasVenta::ColPrecio));
        lineas()->fieldByName(QStringLiteral("PRECIO")).setValue(12.5);
        QVERIFY(!w->GridKeyEnter());
        QCOMPARE(s.count(), 0);
        // 3 × 12.5 = 37.5; the price typed by hand is kept, not the one of the list.
        QCOMPARE(guardadas(), QStringList{QStringLiteral("4|3|12.5|37.5|")});
    }

    // The workstation's database refusing the line: the cashier reads the save's own
    // sentence, the engine's words are only in the details, and no line reaches the table.
    void saveFailureWritesNothing()
    {
        const QString local = Installation::localDatabase();
        struct Negativa {
            QString db;
            // Makes the local database refuse each insert into detallevtas for as long as the
            // object lives. The exception is created first because the trigger names it.
            explicit Negativa(const QString& d) : db(d)
            {
                TestInstallation::exec(
                    db, QStringLiteral("create exception e_lineas_prueba 'Falla de prueba en detallevtas'"));
                TestInstallation::exec(db,
                                       QStringLiteral("create trigger t_lineas_prueba for detallevtas before insert "
                                                      "as begin exception e_lineas_prueba; end"));
            }
            ~Negativa()
            {
                // Dropped in the reverse order, since the trigger refers to the exception. Doing
                // it in the destructor removes both when the block ends, so later tests can save
                // again.
                TestInstallation::exec(db, QStringLiteral("drop trigger t_lineas_prueba"));
                TestInstallation::exec(db, QStringLiteral("drop exception e_lineas_prueba"));
            }
        };
        Messages::Script s;
        {
            // The block covers just the attempt to save; the checks and the cancelling run with
            // the trigger already gone.
            Negativa negativa(local);
            agregarSinVerificar(2, 2);
        }
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QCOMPARE(s.last().text, QStringLiteral("Ocurrio un error, verifique que los datos esten completos."));
        // The engine's text has to be kept in the details so that the cause can be found, although
        // the sentence shown to the cashier does not contain it.
        QVERIFY2(s.last().details.contains(QStringLiteral("Falla de prueba en detallevtas")),
                 qPrintable(s.last().details));
        QCOMPARE(guardadas(), QStringList{});
        w->SpeedButton4Click();
    }

    // A key changed after its check is checked and filled again when saving.
    void saveRechecksChangedKey()
    {
        Messages::Script s;
        agregar(1, 1);
        w->SpeedButton1Click();
        elegirClave(2);
        QVERIFY(!w->GridKeyEnter());
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(1);
        // The key is changed without Enter, so the line still carries the data of key 2. Saving
        // must not rely on the check made for the earlier key.
        elegirClave(1); // already in the note
        w->SpeedButton3Click();
        QCOMPARE(s.texts(), QStringList{kClaveRegistrada});
        QCOMPARE(guardadas().size(), 1);
        elegirClave(3);
        w->SpeedButton3Click();
        QCOMPARE(s.count(), 1);
        // The price of 350 is that of key 3. Had the line not been filled again it would have kept
        // the 250 of key 2.
        QCOMPARE(guardadas(), (QStringList{QStringLiteral("1|1|100|100|"), QStringLiteral("3|1|350|350|")}));
    }

    void totals_data()
    {
        QTest::addColumn<int>("descuento");
        QTest::addColumn<double>("precio");
        QTest::addColumn<int>("cant");
        QTest::addColumn<QString>("prestacion");
        QTest::addColumn<QString>("total");
        // The gross amount is 4 × 250 = 1000, of which 25 % is 250, leaving 750 to pay.
        QTest::newRow("25 % of 1,000.00") << 25 << 250.0 << 4 << "250"
                                          << "750";
        QTest::newRow("no discount") << 0 << 250.0 << 4 << "0"
                                     << "1000";
        QTest::newRow("100 %") << 100 << 250.0 << 4 << "1000"
                               << "0";
        // Not rounded to the cent: 15 % of 99.99.
        QTest::newRow("15 % of 99.99") << 15 << 99.99 << 1 << "14.9985"
                                       << "84.9915";
    }
    void totals()
    {
        QFETCH(int, descuento);
        QFETCH(double, precio);
        QFETCH(int, cant);
        QFETCH(QString, prestacion);
        QFETCH(QString, total);
        Messages::Script s;
        // Set before the line is added, so that the discount is already in place when the totals
        // are worked out.
        v->desc = descuento;
        agregar(2, cant, precio);
        // The expected amounts are given as text and read by Currency itself, so 14.9985 is
        // compared exactly and not by way of a double.
        QCOMPARE(w->prestacion(), *Currency::fromString(prestacion));
        QCOMPARE(w->importeTotal(), *Currency::fromString(total));
        QCOMPARE(w->iva(), Currency());
        // The subtotal is the amount before the benefit: 250 + 750 = 1000, or 14.9985 + 84.9915 =
        // 99.99.
        QCOMPARE(w->subtotal(), *Currency::fromString(prestacion) + *Currency::fromString(total));
        QCOMPARE(w->CEdit1->text(), Currency::fromString(prestacion)->format());
        QCOMPARE(w->CEdit3->text(), Currency::fromString(total)->format());
        QCOMPARE(s.count(), 0);
    }

    // The benefit discount of the payer, by the demo classes of area 4: class 2 (employee)
    // 50 %, its beneficiary class 3 30 % up to age 25, class 4 20 %, class 1 nothing.
    void benefit_data()
    {
        QTest::addColumn<int>("presta");
        QTest::addColumn<int>("edad"); // -1: no file loaded
        QTest::addColumn<QList<bool>>("respuestas");
        QTest::addColumn<int>("preguntas");
        QTest::addColumn<int>("descuento");
        QTest::addColumn<QString>("etiqueta");
        // Ages 18, 20 and 25 bring up the question, and a yes gives the 30 % of the beneficiary.
        // At 26 the family gets nothing and is not asked; at 15, or without a file, it gets the
        // full 50 % unasked.
        QTest::newRow("family 20, studying") << 2 << 20 << QList<bool>{true} << 1 << 30 << "Prestación 30 %";
        QTest::newRow("family 20, not studying") << 2 << 20 << QList<bool>{false} << 1 << 0 << "Prestación";
        QTest::newRow("family 25, at the limit") << 2 << 25 << QList<bool>{true} << 1 << 30 << "Prestación 30 %";
        QTest::newRow("family 18") << 2 << 18 << QList<bool>{false} << 1 << 0 << "Prestación";
        QTest::newRow("family 26") << 2 << 26 << QList<bool>{} << 0 << 0 << "Prestación";
        QTest::newRow("family 15") << 2 << 15 << QList<bool>{} << 0 << 50 << "Prestación 50 %";
        QTest::newRow("no file") << 2 << -1 << QList<bool>{} << 0 << 50 << "Prestación 50 %";
        QTest::newRow("student") << 4 << 30 << QList<bool>{} << 0 << 20 << "Prestación 20 %";
        QTest::newRow("general public") << 1 << 30 << QList<bool>{} << 0 << 0 << "Prestación";
    }
    void benefit()
    {
        QFETCH(int, presta);
        QFETCH(int, edad);
        QFETCH(QList<bool>, respuestas);
        QFETCH(int, preguntas);
        QFETCH(int, descuento);
        QFETCH(QString, etiqueta);
        Messages::Script s;
        // Answers are queued in advance because the question is asked and answered inside
        // CargarPrestacion().
        for (bool r : respuestas)
            s.answer(r);
        v->prestaV = presta;
        // No row expects 77, so a discount that was never written shows up as a failure, also in
        // the rows that expect 0.
        v->desc = 77;
        v->edadExp = edad < 0 ? std::nullopt : std::optional<int>(edad);
        w->CargarPrestacion();
        QCOMPARE(s.count(), preguntas);
        if (preguntas) {
            QCOMPARE(s.last().text, QStringLiteral("¿Esta estudiando?"));
            QCOMPARE(s.last().kind, Messages::Kind::Question);
        }
        // Together with the count above, this proves that the question was asked exactly as often
        // as expected, with no prepared answer left over.
        QCOMPARE(s.unanswered(), 0);
        QCOMPARE(v->desc, descuento);
        QCOMPARE(w->etiquetaPrestacion(), etiqueta);
        QCOMPARE(w->Label15->text(), etiqueta);
    }

    // The once-only treatments of area 96 go through the procedure when a file is given;
    // 96032 is not one of them.
    void treatmentCheck_data()
    {
        QTest::addColumn<int>("clave");
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<QString>("mensaje");
        // The file number has a space at the end on purpose. The charge must be found all the
        // same, and the warning shows the number without it.
        QTest::newRow("96031 charged") << 31 << "00007/25 "
                                       << "Este tratamiento ya se cobró al expediente 00007/25 con el recibo 5-10.";
        QTest::newRow("96032 not checked") << 32 << "00007/25"
                                           << "";
        // A file number made of blanks counts as no file, so the charged concept is accepted.
        QTest::newRow("96031 no file") << 31 << "  "
                                       << "";
        QTest::newRow("96031 other file") << 31 << "00008/25"
                                          << "";
    }
    void treatmentCheck()
    {
        QFETCH(int, clave);
        QFETCH(QString, expediente);
        QFETCH(QString, mensaje);
        abrirLista(96);
        v->exp = expediente;
        Messages::Script s;
        w->SpeedButton1Click();
        // Through the "Clave" drop-down as the cashier uses it.
        const QModelIndex celda = w->DBDetallevtas->index(w->DBDetallevtas->currentRow(), LineasVenta::ColClave);
        w->DBGrid1->setCurrentIndex(celda);
        w->DBGrid1->edit(celda);
        auto* lista = qobject_cast<QComboBox*>(w->DBGrid1->indexWidget(celda));
        QVERIFY(lista);
        // Area 96 holds the two concepts inserted by initTestCase(), so this also shows that the
        // list is limited to the area of the window.
        QCOMPARE(lista->count(), 2);
        // The concept is found by its key, which the list keeps as item data. Columns 1 and 2 of
        // the list's model hold the description and the price in its money form.
        const int en = lista->findData(clave);
        QVERIFY(en >= 0);
        QCOMPARE(lista->model()->index(en, 1).data().toString(),
                 clave == 31 ? QStringLiteral("ORTODONCIA FACE 1") : QStringLiteral("ORTODONCIA FACE 2"));
        QCOMPARE(lista->model()->index(en, 2).data().toString(), QStringLiteral("$900.00"));
        lista->setCurrentIndex(en);
        // QComboBox emits activated() for a choice by the user but not for setCurrentIndex(), so
        // the signal is sent by hand.
        emit lista->activated(en);
        if (mensaje.isEmpty()) {
            QCOMPARE(s.count(), 0);
            QCOMPARE(campo("CVE_PROD").toInt(), clave);
        } else {
            QCOMPARE(s.texts(), QStringList{mensaje});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            // The refusal comes at the choice itself, before any Enter on the cell, and takes the
            // key back out of the line.
            QVERIFY(campo("CVE_PROD").isNull());
        }
        w->SpeedButton4Click();
    }

    // A concept chosen in the open list by Enter is the Enter on the key: a refused treatment
    // is told once and keeps the key cell, an accepted one goes on to the quantity.
    void choiceInTheOpenList_data()
    {
        QTest::addColumn<int>("clave");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("96031 charged") << 31
                                       << "Este tratamiento ya se cobró al expediente 00007/25 con el recibo 5-10.";
        QTest::newRow("96032 not checked") << 32 << "";
    }
    void choiceInTheOpenList()
    {
        QFETCH(int, clave);
        QFETCH(QString, mensaje);
        abrirLista(96);
        v->exp = QStringLiteral("00007/25");
        Messages::Script s;
        w->SpeedButton1Click();
        QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        QTest::keyClick(w->DBGrid1, Qt::Key_F2);
        auto* lista = qobject_cast<QComboBox*>(w->DBGrid1->indexWidget(w->DBGrid1->currentIndex()));
        QVERIFY(lista);
        // Alt+Down opens the drop-down. From then on the keys go to its view, and the combo box
        // only gets the result.
        QTest::keyClick(lista, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(lista->view()->isVisible());
        const int en = lista->findData(clave);
        // The list opens on its first concept.
        for (int i = 0; i < en; ++i)
            QTest::keyClick(lista->view(), Qt::Key_Down);
        QTest::keyClick(lista->view(), Qt::Key_Return);
        QTRY_VERIFY(!lista->view()->isVisible());
        if (mensaje.isEmpty()) {
            // The move to the quantity is waited for, since it follows the closing of the list
            // through the event loop.
            QTRY_COMPARE(columnaActual(), int(LineasVenta::ColCant));
            QCOMPARE(campo("CVE_PROD").toInt(), clave);
            QCOMPARE(campo("DESCRIPCION").toString(), QStringLiteral("ORTODONCIA FACE 2"));
            QCOMPARE(s.count(), 0);
        } else {
            // The list compared has exactly one message. A choice followed by a second check for
            // the same Enter would show the warning twice.
            QCOMPARE(s.texts(), QStringList{mensaje});
            QVERIFY(campo("CVE_PROD").isNull());
            QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        }
        QVERIFY(w->Ban);
        w->SpeedButton4Click();
    }

    // Opening a file with the age check on: the concept must match the admission's age.
    void ageCheck_data()
    {
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("dirigido");
        QTest::addColumn<int>("edad");
        QTest::addColumn<int>("clave"); // 1 adult, 2 child
        QTest::addColumn<QString>("mensaje");
        // The limit lies between 13 and 14: from 14 the adult concept is right, and up to 13 the
        // child's.
        QTest::newRow("14, child concept")
            << true << "AE" << 14 << 2
            << "El concepto de INFANTIL no corresponde a la edad de 14 años, vuelva a intentar";
        QTest::newRow("14, adult concept") << true << "AE" << 14 << 1 << "";
        QTest::newRow("13, adult concept")
            << true << "AE" << 13 << 1
            << "El concepto de ADULTO no corresponde a la edad de 13 años, vuelva a intentar";
        QTest::newRow("13, child concept") << true << "AE" << 13 << 2 << "";
        // The last two rows take a child's concept at 30, which would be refused if the check ran.
        // One turns the setting off and the other is not a file opening.
        QTest::newRow("check off") << false << "AE" << 30 << 2 << "";
        QTest::newRow("not a file opening") << true << "AP" << 30 << 2 << "";
    }
    void ageCheck()
    {
        QFETCH(bool, valida);
        QFETCH(QString, dirigido);
        QFETCH(int, edad);
        QFETCH(int, clave);
        QFETCH(QString, mensaje);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("validaedad"),
                         valida ? QStringLiteral("S") : QStringLiteral("N"));
        // Area 2 holds the file-opening concepts, hence the expected codes 2001 and 2002.
        abrirLista(2);
        v->dir = dirigido;
        v->edadAp = edad;
        Messages::Script s;
        w->SpeedButton1Click();
        elegirClave(clave);
        QVERIFY(!w->GridKeyEnter());
        if (mensaje.isEmpty()) {
            QCOMPARE(s.count(), 0);
            QCOMPARE(columnaActual(), int(LineasVenta::ColCant));
            QCOMPARE(campo("CODIGO").toInt(), 2000 + clave);
        } else {
            QCOMPARE(s.texts(), QStringList{mensaje});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QVERIFY(campo("CVE_PROD").isNull());
            // The code is empty as well as the key, so a refused concept leaves none of its data
            // behind in the line.
            QVERIFY(campo("CODIGO").isNull());
            QCOMPARE(columnaActual(), int(LineasVenta::ColClave));
        }
    }

    void deleteLine()
    {
        agregar(1, 1);
        agregar(2, 2);
        // Deleting works on the current line of the dataset, so the line meant has to be made
        // current first.
        QVERIFY(lineas()->locate(QStringLiteral("CVE_PROD"), 1));
        {
            Messages::Script s{false};
            w->SpeedButton2Click();
            QCOMPARE(s.texts(), QStringList{QStringLiteral("¿Desea borrar este concepto?")});
            // Answered with no, both lines are still in the table.
            QCOMPARE(guardadas().size(), 2);
        }
        {
            Messages::Script s{true};
            // Made current again before the second attempt, so that the test does not depend on
            // where the refused one left the dataset.
            QVERIFY(lineas()->locate(QStringLiteral("CVE_PROD"), 1));
            w->SpeedButton2Click();
            QCOMPARE(guardadas(), QStringList{QStringLiteral("2|2|250|500|")});
            QCOMPARE(w->importeTotal(), Currency(500));
            QVERIFY(w->SpeedButton2->isEnabled());
            QVERIFY(v->registrar);
        }
        {
            Messages::Script s{true};
            // Deletes the last line. With the table empty there is nothing left to delete or
            // register, so both are switched off and the totals return to zero.
            w->SpeedButton2Click();
            QVERIFY(guardadas().isEmpty());
            QCOMPARE(w->importeTotal(), Currency());
            QCOMPARE(w->prestacion(), Currency());
            QVERIFY(!w->SpeedButton2->isEnabled());
            QVERIFY(!v->registrar);
        }
    }

    // Cancelling drops the unsaved line; the service boxes come back only when no line is left.
    void cancelLine_data()
    {
        QTest::addColumn<bool>("conLinea");
        QTest::newRow("empty table") << false;
        QTest::newRow("with a saved line") << true;
    }
    void cancelLine()
    {
        QFETCH(bool, conLinea);
        Messages::Script s;
        if (conLinea)
            agregar(1, 1);
        w->SpeedButton1Click();
        elegirClave(3);
        QVERIFY(!w->GridKeyEnter());
        // The line is now complete enough to be saved, so its absence later shows that cancelling
        // dropped it and did not store it.
        lineas()->fieldByName(QStringLiteral("CANT")).setValue(1);
        w->SpeedButton4Click();
        QCOMPARE(guardadas().size(), conLinea ? 1 : 0);
        // Starting a line switched the services off. Cancelling gives them back in the empty case,
        // while a saved line keeps them off.
        QCOMPARE(v->servicios, !conLinea);
        QVERIFY(!w->Ban);
        QVERIFY(w->SpeedButton1->isEnabled());
        QCOMPARE(w->SpeedButton2->isEnabled(), conLinea);
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Browse);
        QCOMPARE(s.count(), 0);
    }

    void limpiarTabla()
    {
        agregar(1, 1);
        w->LimpiarTabla();
        QVERIFY(guardadas().isEmpty());
        // Emptying the table must leave the dataset open: init() clears it before each test, and
        // the tests then add lines without opening it.
        QVERIFY(lineas()->active());
        QCOMPARE(w->subtotal(), Currency());
    }

    void storedText_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("guardado");
        // The text is stored on one line in capitals, with a space in place of the line break so
        // that the words do not run together.
        QTest::newRow("two lines") << "primera linea\nsegunda"
                                   << "PRIMERA LINEA SEGUNDA";
        // CR LF counts as one break and gives one space, and a CR alone is a break too.
        QTest::newRow("CR LF") << "uno\r\ndos\rtres"
                               << "UNO DOS TRES";
        // Blanks and breaks at both ends are dropped, leaving nothing of the empty first line.
        QTest::newRow("trimmed") << "  \n diente 21 \n"
                                 << "DIENTE 21";
    }
    void storedText()
    {
        QFETCH(QString, memo);
        QFETCH(QString, guardado);
        QCOMPARE(TFRM401_4::textoGuardado(memo), guardado);
    }

    // Double-clicking a saved line: the text typed on two lines is stored as one.
    void additionalDescription()
    {
        agregar(2, 1);
        int vistas = 0;
        // The checks in this callback return Rejected instead of using QVERIFY, whose plain return
        // does not fit a function that returns int. A failed check then shows below, as the
        // description is not stored.
        kadmo::Modal::Script dlg([&](QDialog* d) {
            auto* f = qobject_cast<TFRM401_4*>(d);
            if (!f)
                return int(QDialog::Rejected);
            ++vistas;
            if (f->windowTitle() != QStringLiteral("Descripción Adicional"))
                return int(QDialog::Rejected);
            if (f->BitBtn1->isEnabled()) // empty memo: nothing to apply
                return int(QDialog::Rejected);
            f->Memo1->setPlainText(QStringLiteral("pieza 36\nmesial"));
            if (!f->BitBtn1->isEnabled())
                return int(QDialog::Rejected);
            f->BitBtn1Click();
            // Hands back the result the dialog set for itself, so the caller goes on as it would
            // after a real run of the dialog.
            return f->result();
        });
        w->GridDblClick();
        QCOMPARE(vistas, 1);
        QCOMPARE(guardadas(), QStringList{QStringLiteral("2|1|250|250|PIEZA 36 MESIAL")});
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Browse);
    }

    // "&Cerrar Ventana" (or Esc) keeps what was stored.
    void additionalDescriptionClosed()
    {
        agregar(2, 1);
        kadmo::Modal::Script dlg([](QDialog* d) {
            auto* f = qobject_cast<TFRM401_4*>(d);
            // The text is typed but not applied, so Esc has something to throw away.
            f->Memo1->setPlainText(QStringLiteral("no se guarda"));
            QTest::keyClick(f, Qt::Key_Escape);
            return f->result();
        });
        w->GridDblClick();
        QCOMPARE(dlg.count(), 1);
        QCOMPARE(guardadas(), QStringList{QStringLiteral("2|1|250|250|")});
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Browse);
    }

    // At the keyboard: Enter in the memo breaks the line; Tab to "&Aplicar cambios" and Enter
    // there applies it; Enter on "&Cerrar Ventana" keeps what was stored.
    void additionalDescriptionByKeys_data()
    {
        // The number of Tab presses from the memo picks the button: one reaches apply, two reach
        // close. The tab order of the dialog is therefore part of what is tested.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("guardada");
        QTest::newRow("aplicar") << 1 << "2|1|250|250|PIEZA 36 MESIAL";
        QTest::newRow("cerrar") << 2 << "2|1|250|250|";
    }
    void additionalDescriptionByKeys()
    {
        QFETCH(int, tabs);
        QFETCH(QString, guardada);
        agregar(2, 1);
        kadmo::Modal::Script dlg([&](QDialog* d) {
            auto* f = qobject_cast<TFRM401_4*>(d);
            // The callback shows the dialog itself, as real keys and the move of the focus need an
            // active window.
            f->show();
            f->activateWindow();
            if (!QTest::qWaitForWindowActive(f))
                return int(QDialog::Rejected);
            f->Memo1->setFocus();
            QTest::keyClicks(f->Memo1, QStringLiteral("pieza 36"));
            QTest::keyClick(f->Memo1, Qt::Key_Return);
            QTest::keyClicks(f->Memo1, QStringLiteral("mesial"));
            // The focus widget is asked for again at each step, because every Tab moves it.
            for (int i = 0; i < tabs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // -1 is neither Accepted nor Rejected and stands for a dialog that Enter failed to
            // close.
            const int r = f->isVisible() ? -1 : f->result();
            f->hide();
            return r;
        });
        w->GridDblClick();
        QCOMPARE(dlg.count(), 1);
        QCOMPARE(guardadas(), QStringList{guardada});
        QCOMPARE(lineas()->state(), kadmo::DatasetState::Browse);
    }

    // Not while consulting, and not on a line still being added.
    void additionalDescriptionNotShown()
    {
        agregar(2, 1);
        kadmo::Modal::Script dlg([](QDialog*) { return int(QDialog::Rejected); });
        // With registrando() false the window is only consulting, so a saved line must not open
        // the dialog either.
        v->reg = false;
        w->GridDblClick();
        v->reg = true;
        // The second case: the window is registering again, but the current line is not saved yet.
        // The count below covers both double clicks.
        w->SpeedButton1Click();
        w->GridDblClick();
        QCOMPARE(dlg.count(), 0);
        w->SpeedButton4Click();
    }
};

KADMO_TEST_MAIN(TestLineasVenta)
#include "test_lineasventa.moc"
