/*
 * Exercises four catalogue forms (price list, payment forms, payment methods, banks) against a
 * test database. The form tests type into the grid model, call the button handlers directly, and
 * then compare three things: the dataset the form uses, the rows read back by SQL, and the texts
 * of the messages shown. The datasets, the login city, the settings and the database outlive each
 * form, so a test that changes the city or the accounting setting puts it back. A last test opens
 * the same forms through the main menu and previews their reports from there.
 */
#include "catalogosprueba.h"
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/catalogos/enlacecatalogos.h"
#include "client/catalogos/tfrm107.h"
#include "client/catalogos/tfrm108.h"
#include "client/catalogos/tfrm109.h"
#include "client/catalogos/tfrm110.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using kadmo::Dataset;
using kadmo::Messages;
using kadmo::test::TestInstallation;
using kadmo::test::catalogos::EstacionCatalogos;
using kadmo::test::catalogos::sql;

namespace {

// Runs a statement on the finance database, where the bank tables live; plain sql() is what the
// tests use for prices, payment forms and payment methods.
void sqlFinanzas(const QString& s) { TestInstallation::exec(Installation::financeDatabase(), s); }

// Reads the first column of the first row. A query that fails and one that finds no row both give
// an invalid QVariant, which turns into 0 with toInt() and into an empty string with toString().
QVariant uno(kadmo::Connection* c, const QString& consulta)
{
    QSqlQuery q(c->database());
    if (!q.exec(consulta) || !q.next())
        return QVariant();
    return q.value(0);
}
// The two short forms differ in the data module whose Qry000 lends the connection: DMOdonto here,
// DMFinanzas below. A bank table must be read through the finance one.
QVariant uno(const QString& consulta) { return uno(DMOdonto->Qry000->connection(), consulta); }
QVariant unoFinanzas(const QString& consulta) { return uno(DMFinanzas->Qry000->connection(), consulta); }

// Counts the rows that match a condition. Tests put all expected column values in the condition
// and compare with 1, so a single wrong column shows up as a count of 0.
int cuenta(const QString& tabla, const QString& where)
{
    return uno("select count(*) from " + tabla + " where " + where).toInt();
}
int cuentaFinanzas(const QString& tabla, const QString& where)
{
    return unoFinanzas("select count(*) from " + tabla + " where " + where).toInt();
}

// Types a value into a cell of the current row and presses Enter on it, as the grid does.
bool teclear(catalogos::TCatalogo& w, const QString& campo, const QVariant& valor)
{
    // The row is taken from the model at the time of the call, so the insert, edit or locate that
    // makes the wanted row current has to come first. The result is that of DBGrid1Enter: true
    // when the value is accepted and entry goes on, false both when the value is refused and when
    // Enter in the last column went into the save. Tests tell these two apart by the messages and
    // the stored rows.
    const QModelIndex i = w.Modelo->index(w.Modelo->currentRow(), w.columna(campo));
    w.Modelo->setData(i, valor);
    return w.DBGrid1Enter(i);
}

// Texts of the latest document the sink received; a preview has to run while the sink exists
// before this is called.
QStringList textos(kadmo::RecordingSink& sink) { return sink.last().document.texts(); }

// Selects a combo entry by its data, not by its caption. It has to return void because QVERIFY2
// returns from the function it stands in; a failed check therefore ends this helper and not the
// test that called it.
void elegir(QComboBox* box, const QVariant& dato)
{
    const int i = box->findData(dato);
    QVERIFY2(i >= 0, qPrintable(dato.toString()));
    box->setCurrentIndex(i);
}

// Puts the area in the combo first and then runs the form's handler, which opens the price list
// for the area it finds there.
void elegirArea(TFRM107& w, int area)
{
    elegir(w.Area, area);
    w.AreaElegida();
}

// Shared by two refusals: a key that is already stored, and a different key whose computed code is
// already taken.
const QString kRegistrada = QStringLiteral(
    "La clave ya se encuentra registrada para esta área y tipo de servicio, presione cualquier tecla para continuar.");

} // namespace

// Qt Test runs the private slots in the order they are declared, on one database. Rows left behind
// by one test are there for the next, so expected counts depend on what earlier tests add and
// remove.
class TestCatalogosPrecios : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The two raw pointers are borrowed from the station and are
    // valid for as long as it lives.
    void initTestCase()
    {
        m_estacion = std::make_unique<EstacionCatalogos>();
        m_inst = &m_estacion->instalacion();
        m_main = &m_estacion->main();
        // The path has 24 letters, so with the dot that follows it reaches exactly 25 characters
        // and the sub-sub-account number after the dot no longer fits. The price test checks that
        // cut.
        sql("insert into areaventa (tipo_prod, descr, ciudad, nomenclatura) values (7, 'CONSULTAS SIETE', 'LRV', "
            "'ABCDEFGHIJKLMNOPQRSTUVWX')");
        // A four-digit area leaves room for just two digits of the key in a six-digit code, which
        // makes different keys collide.
        sql("insert into areaventa (tipo_prod, descr, ciudad, nomenclatura) values (1234, 'MIL', 'LRV', '4-1')");
    }
    // Destroys the station, and with it the objects behind m_inst and m_main; nothing may use them
    // afterwards.
    void cleanupTestCase() { m_estacion.reset(); }

    // ---------------------------------------------------------------- price list

    void productCode_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<QVariant>("clave");
        QTest::addColumn<int>("codigo"); // -1: no code
        // The expected codes fit one pattern: the key is padded to three digits and cut to three,
        // put after the area, and the whole is cut to six digits. Area 7 with key 12 gives 7 and
        // 012, so 7012; key 1234 is cut to 123 and gives 7123.
        QTest::newRow("7, 12") << 7 << QVariant(12) << 7012;
        QTest::newRow("15, 5") << 15 << QVariant(5) << 15005;
        QTest::newRow("7, 1234 keeps 123") << 7 << QVariant(1234) << 7123;
        // Here the second cut works: 1234 and 005 make 1234005, cut to 123400. Key 0 gives the
        // same code, while key 19 makes 1234019 and so 123401.
        QTest::newRow("1234, 5") << 1234 << QVariant(5) << 123400;
        QTest::newRow("1234, 0") << 1234 << QVariant(0) << 123400;
        QTest::newRow("1234, 19") << 1234 << QVariant(19) << 123401;
        // An area of six digits fills the code by itself, so the key has no influence on it.
        QTest::newRow("123456, 7") << 123456 << QVariant(7) << 123456;
        // A null key and a negative one yield an empty optional, not a code of 0.
        QTest::newRow("empty") << 7 << QVariant() << -1;
        QTest::newRow("negative") << 7 << QVariant(-3) << -1;
    }
    void productCode()
    {
        QFETCH(int, area);
        QFETCH(QVariant, clave);
        QFETCH(int, codigo);
        const std::optional<int> c = TFRM107::codigoProducto(area, clave);
        // An empty optional is turned into -1, the mark the data rows use for "no code".
        QCOMPARE(c.value_or(-1), codigo);
    }

    // Follows one price through insert, key change and delete. It leaves codes 7013 and 7123 in
    // area 7.
    void priceInsertCollisionsAndKeyChange()
    {
        auto* w = new TFRM107(nullptr);
        Dataset* d = DMOdonto->Listaprecios1;
        // The list must start closed: building the form does not open it, choosing an area does.
        QVERIFY(!d->active());
        QVERIFY(!w->BitBtn1->isEnabled()); // no list before an area is chosen
        elegirArea(*w, 7);
        QVERIFY(d->active() && d->isEmpty());
        QVERIFY(w->BitBtn1->isEnabled());
        QVERIFY(!w->BitBtn2->isEnabled() && !w->BitBtn6->isEnabled());

        w->BitBtn1Click();
        QVERIFY(!w->Area->isEnabled()); // the area stays while a price is edited
        QCOMPARE(d->fieldByName("VIGENTE").asString(), QString("S"));
        QCOMPARE(d->fieldByName("TIPO_PROD").asInteger(), 7);
        // Saving stays off until a key has been accepted; the check after the next line shows it
        // switching on.
        QVERIFY(!w->BitBtn3->isEnabled());
        QVERIFY(teclear(*w, "CVE_PROD", 12));
        QVERIFY(w->BitBtn3->isEnabled());
        QVERIFY(teclear(*w, "DESCR", "resina simple"));
        QVERIFY(teclear(*w, "VIGENTE", "S"));
        QVERIFY(teclear(*w, "UNIMED", 1));
        {
            Messages::Script s({true});
            // The script holds the answers to the questions, here one "Yes", and records what was
            // shown. Each script has its own block so that it ends before the next one starts.
            QVERIFY(!teclear(*w, "MENUDEO", 350.5)); // Enter in "Precio" saves without government accounting
            QCOMPARE(s.texts(), QStringList{"¿La Información es Correcta?"});
        }
        // Covers values nobody typed as well: the code computed from area and key, the upper-case
        // description and today's movement date.
        QCOMPARE(cuenta("listaprecios", "codigo = 7012 and tipo_prod = 7 and cve_prod = 12 and descr = 'RESINA SIMPLE' "
                                        "and menudeo = 350.5 and vigente = 'S' and fecha_mov = current_date"),
                 1);
        // The area's path and the row's sub-sub-account, cut to 25 characters.
        QCOMPARE(uno("select nomenclatura from listaprecios where codigo = 7012").toString().trimmed(),
                 QString("ABCDEFGHIJKLMNOPQRSTUVWX."));
        // After the save the cursor is on the stored row, so edit and delete can follow without a
        // new search.
        QCOMPARE(d->fieldByName("CODIGO").asInteger(), 7012);
        QVERIFY(w->BitBtn2->isEnabled() && w->BitBtn6->isEnabled());
        // The grid shows the unit by name and the price as money.
        const int fila = w->Modelo->currentRow();
        QCOMPARE(w->Modelo->index(fila, w->columna("UNIMED")).data().toString(), QString("SERVICIO"));
        QCOMPARE(w->Modelo->index(fila, w->columna("MENUDEO")).data().toString(), QString("$350.50"));

        // The same key again, and key 1234, whose code is the one of key 123.
        sql("insert into listaprecios (codigo, tipo_prod, cve_prod, descr) values (7123, 7, 123, 'CIENTO VEINTITRES')");
        w->BitBtn1Click();
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "CVE_PROD", 12));
            QVERIFY(!teclear(*w, "CVE_PROD", 1234));
            QCOMPARE(s.texts(), (QStringList{kRegistrada, kRegistrada}));
            // A refused key is cleared from the row instead of being left for a later save to pick
            // up.
            QVERIFY(d->fieldByName("CVE_PROD").isNull());
            QVERIFY(!teclear(*w, "CVE_PROD", -4));
            QCOMPARE(s.last().text,
                     QString("La clave del producto debe ser un número entero no negativo, vuelva a intentar."));
        }
        // A new row whose key was never accepted is not saved without one.
        teclear(*w, "DESCR", "sin clave");
        {
            Messages::Script s({true});
            // The button is switched on by hand so that the save runs without an accepted key and
            // has to stop at its own check.
            w->BitBtn3->setEnabled(true);
            w->BitBtn3Click();
            QCOMPARE(s.last().text, QString("Falta la clave «Clave» del registro; escríbala antes de grabar."));
        }
        // Ban is true while a row is being edited. The refused save keeps the row open for
        // correction, and cancelling with BitBtn4 ends the edit.
        QVERIFY(w->Ban);
        QCOMPARE(cuenta("listaprecios", "descr = 'SIN CLAVE'"), 0);
        w->BitBtn4Click();
        QVERIFY(!w->Ban);

        // A key changed in place gives the same row its new code.
        QVERIFY(d->locate("CODIGO", 7012));
        w->DBGrid1DblClick();
        QVERIFY(w->BitBtn3->isEnabled());
        QVERIFY(teclear(*w, "CVE_PROD", 13));
        {
            Messages::Script s({true});
            w->BitBtn3Click();
        }
        QCOMPARE(cuenta("listaprecios", "codigo = 7012"), 0);
        QCOMPARE(cuenta("listaprecios", "codigo = 7013 and cve_prod = 13 and descr = 'RESINA SIMPLE'"), 1);
        // Still two rows, 7013 and 7123: the change of key moved the existing row to its new code
        // and did not add a third one.
        QCOMPARE(cuenta("listaprecios", "tipo_prod = 7"), 2);
        QCOMPARE(d->fieldByName("CODIGO").asInteger(), 7013);

        // In area 1234 keys 0 to 9 all give 123400: the second one is refused.
        elegirArea(*w, 1234);
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "CVE_PROD", 5));
        teclear(*w, "DESCR", "cinco");
        {
            Messages::Script s({true});
            teclear(*w, "MENUDEO", 10);
        }
        // The code is shared by ten keys, so the key is stored in its own column; the code alone
        // could not tell that it was 5.
        QCOMPARE(cuenta("listaprecios", "codigo = 123400 and cve_prod = 5"), 1);
        w->BitBtn1Click();
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "CVE_PROD", 7));
            QCOMPARE(s.texts(), QStringList{kRegistrada});
        }
        w->BitBtn4Click();

        // Delete: "No" keeps the row, "Yes" removes it.
        QVERIFY(d->locate("CODIGO", 123400));
        {
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("¿Desea borrar esta Información?"));
        }
        QCOMPARE(cuenta("listaprecios", "codigo = 123400"), 1);
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("listaprecios", "codigo = 123400"), 0);
        // The dataset holds the chosen area alone: area 7 still has two prices, yet the list
        // counts as empty and "Borrar" is off.
        QVERIFY(d->isEmpty());
        QVERIFY(!w->BitBtn2->isEnabled());
        w->close();
        delete w;
        // Once the form is gone its global pointer must be null, so that other code does not reach
        // a deleted form.
        QVERIFY(!FRM107);
    }

    // The VAT percentage stored is the one of the row's own type, whichever type the
    // look-ups were on last.
    void priceVatPercentageOfItsOwnType()
    {
        // Set before the form is built, because the visible columns and the last column, where
        // Enter saves, are checked right after construction.
        m_inst->setSetting("Contabilidad", "gubernamental", "S");
        // 5 is neither of the two percentages expected below, 16 and 0, so a save that left the
        // column alone would fail the test.
        sql("update listaprecios set porcentajeiva = 5 where codigo in (6001, 4001)");
        auto* w = new TFRM107(nullptr);
        Dataset* d = DMOdonto->Listaprecios1;
        QVERIFY(!w->DBGrid1->isColumnHidden(w->columna("TIPODEIVA")));
        QCOMPARE(w->ultimaColumna(), QString("CLAVEPRODSERV"));
        elegirArea(*w, 6);
        QVERIFY(d->locate("CODIGO", 6001)); // type 2, 16 %
        w->DBGrid1DblClick();
        // Enter in "Subsubcta" reads the VAT types again: the first one (exempt) becomes current.
        QVERIFY(teclear(*w, "SUBSUBCTA", 1));
        QCOMPARE(DMFinanzas->tipodeiva->fieldByName("TIPODEIVA").asInteger(), 1);
        // With government accounting on, Enter in the price only moves on; the save has shifted to
        // CLAVEPRODSERV, the last column.
        QVERIFY(teclear(*w, "MENUDEO", 40));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "CLAVEPRODSERV", 53131503));
        }
        QCOMPARE(uno("select porcentajeiva from listaprecios where codigo = 6001").toDouble(), 16.0);
        // The path is that of the area, 4-1-1-1-1, followed by a dot and the sub-sub-account 1
        // typed above.
        QCOMPARE(uno("select nomenclatura from listaprecios where codigo = 6001").toString().trimmed(),
                 QString("4-1-1-1-1.1"));

        // And the other way: an exempt price saved while the 16 % type is current.
        elegirArea(*w, 4);
        QVERIFY(d->locate("CODIGO", 4001));
        w->DBGrid1DblClick();
        // Moves the shared look-up dataset away from the type of the row being edited. A save that
        // took the percentage from the current look-up row would store 16 instead of 0.
        QVERIFY(DMFinanzas->tipodeiva->locate("TIPODEIVA", 2));
        {
            Messages::Script s({true});
            w->BitBtn3Click();
        }
        QCOMPARE(uno("select porcentajeiva from listaprecios where codigo = 4001").toDouble(), 0.0);

        // The VAT classes offered are those of the row's type.
        QVERIFY(d->locate("CODIGO", 4001));
        w->DBGrid1DblClick();
        const catalogos::Columna* clases = w->Modelo->columna(w->columna("CLASIFICACIONIVA"));
        QVERIFY(clases);
        const auto opciones = clases->opciones();
        // Each option is a pair whose second part is the caption; the exempt type has a single
        // class to offer.
        QCOMPARE(opciones.size(), 1);
        QCOMPARE(opciones.first().second, QString("servicios profesionales de la salud"));
        w->BitBtn4Click();

        // The sink has to exist before the preview runs, since it is what receives the document.
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        for (const char* esperado : {"Clave Prod Serv", "T. Iva", "4-1-1-1-1.1", "53131503"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        w->close();
        delete w;
        // Back to "N": the report test that comes later expects the government columns to be
        // absent.
        m_inst->setSetting("Contabilidad", "gubernamental", "N");
    }

    // Copies area 3 of the login city to area 9 of another city, first with one code already
    // taken, then with a failure in the middle, and at last deletes the list of area 9 while
    // logged in to its city.
    void priceListCopyToAnotherCityAndDelete()
    {
        sql("insert into ctroatencion (centro, descr, ciudad) values ('QT', 'CLINICA QUINTARAL', 'QTR')");
        sql("insert into areaventa (tipo_prod, descr, ciudad) values (9, 'INFANTIL QUINTARAL', 'QTR')");
        // Takes the code that key 2 will need in area 9. The source keys 1, 2 and 3 become 9001,
        // 9002 and 9003, so exactly one product cannot be copied.
        sql("insert into listaprecios (codigo, tipo_prod, cve_prod, descr) values (9002, 9, 2, 'OCUPADO')");
        auto* w = new TFRM107(nullptr);
        elegirArea(*w, 3); // three prices, keys 1, 2 and 3
        QCOMPARE(DMOdonto->Listaprecios1->recordCount(), 3);
        w->DuplicadosClick();
        QVERIFY(!w->PanelDuplicados->isHidden());
        QVERIFY(!w->BitBtn5->isEnabled());
        {
            Messages::Script s;
            // LRV is the city logged in to. It is refused as a destination and the box is cleared,
            // so the refused city does not remain as the choice.
            w->Ciudad->setCurrentText("LRV");
            w->CiudadElegida();
            QCOMPARE(s.texts(),
                     QStringList{"¡Solo se pueden duplicar áreas a otras ciudades, verifique su información!"});
            QCOMPARE(w->Ciudad->currentText(), QString());
        }
        w->Ciudad->setCurrentText("QTR");
        w->CiudadElegida();
        // The destination list is filled for the chosen city, which has just the area inserted
        // above.
        QCOMPARE(w->AreaDestino->count(), 1);
        elegir(w->AreaDestino, 9);
        w->AreaDestinoElegida();
        QVERIFY(!w->BitBtn5->isEnabled()); // no program yet
        elegir(w->Programa, 12);
        w->ProgramaElegido();
        QVERIFY(w->BitBtn5->isEnabled());
        {
            Messages::Script s({true});
            w->BitBtn5Click();
            // The script keeps the messages in the order shown: the question comes first and the
            // account of what was skipped comes last.
            QCOMPARE(s.shown().first().text,
                     QString("¿Los datos proporcionados son correctos para generar este proceso? "));
            QCOMPARE(s.last().text, QString("No se copiaron 1 productos porque su código ya está registrado: clave 2 "
                                            "(código 9002). Los demás productos quedaron registrados en el área "
                                            "INFANTIL QUINTARAL."));
        }
        // Each entry pairs the key with the code that was taken, the same two numbers the message
        // names.
        QCOMPARE(w->NoCopiados, (QList<TFRM107::NoCopiado>{{2, 9002}}));
        // The copies carry the program chosen in the panel along with their new codes. Code 9002
        // is left out of the condition because that row belongs to the earlier product.
        QCOMPARE(cuenta("listaprecios", "tipo_prod = 9 and codigo in (9001, 9003) and prog = '12' and subsubcta = 1 "
                                        "and tipodeiva = 1 and nomenclatura = '4-1-1-1-1-1' and vigente = 'S'"),
                 2);
        QCOMPARE(uno("select descr from listaprecios where codigo = 9003").toString().trimmed(),
                 QString("SELLADOR DE FOSETAS INFANTIL"));
        QCOMPARE(uno("select menudeo from listaprecios where codigo = 9003").toDouble(), 120.0);
        // The occupied row keeps its own description: a clash skips the product and does not
        // overwrite what is there.
        QCOMPARE(uno("select descr from listaprecios where codigo = 9002").toString().trimmed(), QString("OCUPADO"));
        // Area and program are emptied after a copy, so the same copy cannot be started again
        // without choosing both anew.
        QVERIFY(!w->BitBtn5->isEnabled());
        QVERIFY(w->AreaDestino->currentData().isNull() && w->Programa->currentData().isNull());

        // A copy the database refuses half-way stores nothing of it.
        sql("delete from listaprecios where tipo_prod = 9");
        // The exception is created before the trigger that names it, and dropped after it, because
        // the trigger depends on it.
        sql("create exception e_prueba_copia 'copia rechazada'");
        sql("create trigger t_prueba_copia for listaprecios before insert as begin if (new.codigo = 9003) then "
            "exception e_prueba_copia; end");
        elegir(w->AreaDestino, 9);
        elegir(w->Programa, 12);
        w->ProgramaElegido();
        {
            Messages::Script s({true});
            w->BitBtn5Click();
            QVERIFY(s.last().text.startsWith("No se pudo copiar la lista de precios"));
        }
        // The trigger objects to code 9003 alone, so 9001 and 9002 were acceptable by themselves.
        // Zero rows shows that the copy is undone as a whole.
        QCOMPARE(cuenta("listaprecios", "tipo_prod = 9"), 0);
        sql("drop trigger t_prueba_copia");
        sql("drop exception e_prueba_copia");
        w->close();
        delete w;

        // The other city deletes its area's list at once.
        sql("insert into listaprecios (codigo, tipo_prod, cve_prod, descr) values (9001, 9, 1, 'UNO')");
        sql("insert into listaprecios (codigo, tipo_prod, cve_prod, descr) values (9004, 9, 4, 'CUATRO')");
        // The city is changed before the new form is built, so that area 9 belongs to the city
        // logged in to. It goes back to LRV once the form is deleted.
        m_main->Login.Cd = "QTR";
        w = new TFRM107(nullptr);
        elegirArea(*w, 9);
        QVERIFY(w->BitBtn6->isEnabled());
        {
            Messages::Script s({false});
            w->BitBtn6Click();
            QCOMPARE(s.last().text, QString("¿Se borrarán todos los productos de esta área, desea proceder?"));
        }
        // Two products were inserted above; both survive a "No", so the question is asked before
        // anything is deleted.
        QCOMPARE(cuenta("listaprecios", "tipo_prod = 9"), 2);
        {
            Messages::Script s({true});
            w->BitBtn6Click();
            QCOMPARE(
                s.last().text,
                QString("La información ha sido eliminado correctamente, presione cualquier tecla para continuar."));
        }
        QCOMPARE(cuenta("listaprecios", "tipo_prod = 9"), 0);
        QVERIFY(DMOdonto->Listaprecios1->isEmpty());
        QVERIFY(!w->BitBtn6->isEnabled());
        w->close();
        delete w;
        m_main->Login.Cd = "LRV";
        // Removes the area and the clinic of the second city, which the later tests and the price
        // report do not expect.
        sql("delete from areaventa where tipo_prod = 9");
        sql("delete from ctroatencion where centro = 'QT'");
    }

    // No area is chosen here: the report covers the priced areas, not one open list.
    void priceReportGroupedByArea()
    {
        auto* w = new TFRM107(nullptr);
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        const QStringList t = textos(sink);
        for (const char* esperado : {"Lista de Precios Larvento", "Área Venta", "ADMISION", "CUOTA DE ADMISION",
                                     "SERVICIO", "$150.00", "Unidad Medida", "Vigente"})
            QVERIFY2(t.contains(esperado), esperado);
        // This column belongs to government accounting and is off with the setting at "N"; the VAT
        // test finds it with "S".
        QVERIFY(!t.contains("Clave Prod Serv"));
        // Grouped by area, in the order of the areas' names.
        QVERIFY(t.indexOf("ADMISION") < t.indexOf("CUOTA DE ADMISION"));
        QVERIFY(t.indexOf("CUOTA DE ADMISION") < t.indexOf("ADULTOS"));
        QVERIFY(t.indexOf("CONSULTA DE VALORACIÓN") < t.indexOf("LIMPIEZA DENTAL")); // by key within the area
        w->close();
        delete w;
    }

    // ---------------------------------------------------------------- payment forms

    void paymentFormInsertEditDelete()
    {
        auto* w = new TFRM108(nullptr);
        Dataset* d = DMOdonto->TipoForma;
        QCOMPARE(d->recordCount(), 5);
        // A1 is the main window's preview; it is on as long as the open catalogue has rows.
        QVERIFY(m_main->item("A1")->isEnabled());
        w->BitBtn1Click();
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "IDTIPO", 5));
            QCOMPARE(s.texts(), QStringList{"El tipo de pago ya se encuentra registrada, presione cualquier tecla "
                                            "para continuar."});
            QVERIFY(d->fieldByName("IDTIPO").isNull());
        }
        // Without a key, Enter in the last column cannot save it.
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPOPAGO", "sin tipo"));
            QCOMPARE(s.last().text, QString("Falta la clave «Tipo» del registro; escríbala antes de grabar."));
        }
        // The refused save left the row in edit, so the key can be supplied now and the row
        // completed.
        QVERIFY(teclear(*w, "IDTIPO", 6));
        QVERIFY(w->BitBtn3->isEnabled());
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPOPAGO", "vales de despensa"));
        }
        QCOMPARE(cuenta("tipo_formapago", "idtipo = 6 and tipopago = 'VALES DE DESPENSA'"), 1);
        QCOMPARE(d->fieldByName("IDTIPO").asInteger(), 6);

        // "No" to the save question of an edit runs cancel: nothing changes.
        w->DBGrid1DblClick();
        teclear(*w, "TIPOPAGO", "otro nombre");
        {
            Messages::Script s({false});
            w->BitBtn3Click();
        }
        QVERIFY(!w->Ban);
        QCOMPARE(cuenta("tipo_formapago", "idtipo = 6 and tipopago = 'VALES DE DESPENSA'"), 1);

        {
            // The delete works on the current row, which is still type 6 after the cancelled edit.
            Messages::Script s({true});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("¿Desea borrar esta Información?"));
        }
        QCOMPARE(cuenta("tipo_formapago", "idtipo = 6"), 0);

        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        for (const char* esperado : {"Forma de Pago", "Tipo", "Descripción", "EFECTIVO", "DOLARES"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        QVERIFY(!textos(sink).contains("Nomenclatura"));
        w->close();
        delete w;

        // Under government accounting Enter in "Subcta" builds the path and saves.
        m_inst->setSetting("Contabilidad", "gubernamental", "S");
        // A new form is needed for the setting to change the last column from TIPOPAGO to
        // NOMENCLATURA.
        w = new TFRM108(nullptr);
        QCOMPARE(w->ultimaColumna(), QString("NOMENCLATURA"));
        QVERIFY(d->locate("IDTIPO", 4));
        w->DBGrid1DblClick();
        // The account levels are entered from the highest down. The first four just move on; the
        // fifth, SUBCTAID, completes the path 1.1.1.1.1 and starts the save.
        for (const char* campo : {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID"})
            QVERIFY(teclear(*w, campo, 1));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "SUBCTAID", 1));
        }
        QCOMPARE(uno("select nomenclatura from tipo_formapago where idtipo = 4").toString().trimmed(),
                 QString("1.1.1.1.1"));
        w->close();
        delete w;
        m_inst->setSetting("Contabilidad", "gubernamental", "N");

        // An empty list switches "Borrar" and the main window's preview off.
        sql("create table tf_respaldo (idtipo integer, tipopago char(80))");
        sql("insert into tf_respaldo select idtipo, tipopago from tipo_formapago");
        // The table is emptied before the form is built, so the form meets an empty list when it
        // opens.
        sql("delete from tipo_formapago");
        w = new TFRM108(nullptr);
        QVERIFY(d->isEmpty());
        QVERIFY(!w->BitBtn2->isEnabled());
        QVERIFY(!m_main->item("A1")->isEnabled());
        w->close();
        delete w;
        // Closing the form gives the preview back to the main window, although the table is still
        // empty at this point.
        QVERIFY(m_main->item("A1")->isEnabled());
        sql("insert into tipo_formapago (idtipo, tipopago) select idtipo, tipopago from tf_respaldo");
        sql("drop table tf_respaldo");
    }

    // ---------------------------------------------------------------- payment methods

    void paymentMethodChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("mensaje"); // empty: passes
        QTest::addColumn<QString>("guardado");
        // Keys are compared in their two-digit form: 3 becomes 03, which is stored, and is refused
        // although the typed text differs.
        QTest::newRow("3 while 03 is stored") << "CLAVE"
                                              << "3"
                                              << "La clave ya existe vuelva a intentar"
                                              << "";
        QTest::newRow("5 becomes 05") << "CLAVE"
                                      << "5"
                                      << ""
                                      << "05";
        QTest::newRow("0 becomes 00") << "CLAVE"
                                      << "0"
                                      << ""
                                      << "00";
        QTest::newRow("empty key") << "CLAVE"
                                   << ""
                                   << "La clave debe ser mayor que cero."
                                   << "";
        // A new description is refused even when it is only the beginning of a stored one: CHEQUE
        // against CHEQUE NOMINATIVO.
        QTest::newRow("description prefix of a stored one")
            << "DESCRIPCION"
            << "CHEQUE"
            << "La descripción ya se encuentra en la lista de métodos de pago, vuelva a intentar"
            << "";
        QTest::newRow("empty description") << "DESCRIPCION"
                                           << ""
                                           << "Campo Obligatorio, vuelva a intentar"
                                           << "";
    }
    void paymentMethodChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tecleado);
        QFETCH(QString, mensaje);
        QFETCH(QString, guardado);
        auto* w = new TFRM109(nullptr);
        w->BitBtn1Click();
        {
            Messages::Script s;
            const bool paso = teclear(*w, campo, tecleado);
            QCOMPARE(paso, mensaje.isEmpty());
            QCOMPARE(s.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
            if (!guardado.isEmpty())
                QCOMPARE(DMOdonto->Metodopagocfdi->fieldByName(campo).asString(), guardado);
        }
        // Cancels the insert, so no data row leaves a record for the next one or for the count in
        // the test that follows.
        w->BitBtn4Click();
        w->close();
        delete w;
    }

    // Enters the same method twice, first answering "No" and then "Yes", and deletes it again so
    // that the table ends as it began.
    void paymentMethodSaveNoAndDelete()
    {
        auto* w = new TFRM109(nullptr);
        Dataset* d = DMOdonto->Metodopagocfdi;
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "CLAVE", "5"));
        {
            // "No" drops what was typed and reads the list again.
            Messages::Script s({false});
            QVERIFY(!teclear(*w, "DESCRIPCION", "tarjeta de credito"));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"});
        }
        QVERIFY(!w->Ban);
        // Six is the stored count; the row that was being inserted is gone from the list and not
        // just missing from the table.
        QCOMPARE(d->recordCount(), 6);
        QCOMPARE(cuenta("metodopagocfdi", "clave = '05'"), 0);
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "CLAVE", "5"));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "DESCRIPCION", "tarjeta de credito"));
        }
        QCOMPARE(cuenta("metodopagocfdi", "clave = '05' and descripcion = 'TARJETA DE CREDITO'"), 1);
        QCOMPARE(d->fieldByName("CLAVE").asString(), QString("05"));
        {
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("Desea borrar este registro?"));
            QCOMPARE(s.last().caption, QString("Información"));
        }
        QCOMPARE(cuenta("metodopagocfdi", "clave = '05'"), 1);
        // Looks the row up again, so the second delete does not depend on where the cursor was
        // left after the "No".
        QVERIFY(d->locate("CLAVE", "05"));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("metodopagocfdi", "clave = '05'"), 0);
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        for (const char* esperado : {"Método de Pago", "Clave", "01", "CHEQUE NOMINATIVO"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        w->close();
        delete w;
    }

    // ---------------------------------------------------------------- banks

    void bankInsertChecksAndPrograms()
    {
        auto* w = new TFRM110(nullptr);
        Dataset* b = DMFinanzas->Bancos;
        QCOMPARE(b->recordCount(), 2); // the foreign-currency bank too
        w->BitBtn1Click();
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "BANCOID", 1));
            QCOMPARE(s.texts(), QStringList{"El No. de Banco ya existe vuelva a intentar"});
            QVERIFY(b->fieldByName("BANCOID").isNull());
        }
        QVERIFY(teclear(*w, "BANCOID", 3));
        // The six levels are typed in the order of the path, which joins them with dots. The 10
        // checks that a level of two digits is kept whole: 4.1.2.3.10.5.
        const QList<QPair<QString, int>> ids = {{"GENEROID", 4}, {"GRUPOID", 1},   {"CGRUBROID", 2},
                                                {"CUENTAID", 3}, {"SUBCTAID", 10}, {"SUBSUBCTAID", 5}};
        for (const auto& [campo, valor] : ids)
            QVERIFY(teclear(*w, campo, valor));
        QCOMPARE(b->fieldByName("NOMENCLATURA").asString(), QString("4.1.2.3.10.5"));
        {
            // An empty description keeps the typed values in edit.
            Messages::Script s({true});
            // The currency is typed as the caption of the list. What reaches the table is its
            // number, 2, as the query after the successful save shows.
            QVERIFY(!teclear(*w, "TIPOMONEDA", "2 - Moneda Extranjera"));
            QCOMPARE(s.last().text, QString("El Campo Descripción se encuentra vacío, favor de llenarlo"));
        }
        // The refused save leaves the bank in edit with its values, so adding the description is
        // enough to save it.
        QVERIFY(w->Ban);
        QCOMPARE(b->fieldByName("SUBCTAID").asInteger(), 10);
        QCOMPARE(cuentaFinanzas("cg_banco", "bancoid = 3"), 0);
        QVERIFY(teclear(*w, "DESCRIPCION", "banco del norte"));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPOMONEDA", "2 - Moneda Extranjera"));
        }
        QCOMPARE(cuentaFinanzas("cg_banco", "bancoid = 3 and tipomoneda = 2 and nomenclatura = '4.1.2.3.10.5' "
                                            "and descripcion = 'BANCO DEL NORTE' and subsubctaid = 5"),
                 1);
        QVERIFY(!w->Ban);
        QCOMPARE(b->fieldByName("BANCOID").asInteger(), 3);

        // The program panel: one program per bank.
        w->ProgramasClick();
        QVERIFY(!w->PanelProgramas->isHidden());
        Dataset* p = DMFinanzas->BancoPrograma;
        QVERIFY(p->isEmpty());
        QVERIFY(w->BitBtn5->isEnabled());
        w->BitBtn5Click();
        // Ban1 is the edit flag of the program grid, separate from Ban for the banks. While it is
        // set, inserting and deleting banks is off, so the bank the program refers to stays put.
        QVERIFY(w->Ban1);
        QVERIFY(!w->BitBtn1->isEnabled() && !w->BitBtn2->isEnabled()); // the banks wait
        // The new program row takes its bank from the current row of the bank list; the user types
        // just the program.
        QCOMPARE(p->fieldByName("BANCOID").asInteger(), 3);
        // Taken after the insert, since the current row is the new one only from then on.
        const QModelIndex prog = w->Modelo2->index(w->Modelo2->currentRow(), 0);
        {
            // Bank 3 and program 12 are free: Enter saves.
            w->Modelo2->setData(prog, 12);
            Messages::Script s({true});
            // False here means that Enter went on to save, as the question and the stored row
            // confirm.
            QVERIFY(!w->DBGrid2Enter(prog));
            QCOMPARE(s.texts(), QStringList{"¿La Información es Correcta?"});
        }
        QCOMPARE(cuentaFinanzas("cg_bancoporprograma", "bancoid = 3 and programaid = 12"), 1);
        QVERIFY(!w->Ban1);
        QCOMPARE(b->fieldByName("BANCOID").asInteger(), 3);
        QVERIFY(w->BitBtn1->isEnabled() && w->BitBtn2->isEnabled());
        // With one program stored the bank is complete: inserting goes off and deleting comes on.
        QVERIFY(!w->BitBtn5->isEnabled());
        QVERIFY(w->BitBtn6->isEnabled());
        // The same pair typed again is refused by the check.
        w->DBGrid2DblClick();
        {
            Messages::Script s;
            // Nothing is typed: the row opened for editing still holds program 12, so its own
            // stored pair is what the check finds.
            QVERIFY(!w->DBGrid2Enter(w->Modelo2->index(w->Modelo2->currentRow(), 0)));
            QCOMPARE(s.texts(), QStringList{"Ya existe un registro para esta Banco/Programa, revise la información."});
            QVERIFY(p->fieldByName("PROGRAMAID").isNull());
        }
        // The refusal cleared the program in the open row. Cancelling drops that, and the stored
        // pair is unchanged.
        w->BitBtn8Click();
        QVERIFY(!w->Ban1);
        QCOMPARE(cuentaFinanzas("cg_bancoporprograma", "bancoid = 3 and programaid = 12"), 1);

        // Deleting the program switches "Insertar" on again.
        {
            Messages::Script s({true});
            w->BitBtn6Click();
        }
        QCOMPARE(cuentaFinanzas("cg_bancoporprograma", "bancoid = 3"), 0);
        QVERIFY(w->BitBtn5->isEnabled());
        w->BitBtn5Click();
        w->Modelo2->setData(w->Modelo2->index(w->Modelo2->currentRow(), 0), 12);
        {
            Messages::Script s({true});
            // Saves through the button this time; the first program was saved with Enter in the
            // grid.
            w->BitBtn7Click();
        }
        QCOMPARE(cuentaFinanzas("cg_bancoporprograma", "bancoid = 3"), 1);

        // Deleting a bank leaves its program rows.
        QVERIFY(b->locate("BANCOID", 3));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("¿Desea borrar esta Información?"));
        }
        QCOMPARE(cuentaFinanzas("cg_banco", "bancoid = 3"), 0);
        QCOMPARE(cuentaFinanzas("cg_bancoporprograma", "bancoid = 3"), 1);
        QVERIFY(!w->Ban);
        w->close();
        delete w;
        // The bank's deletion did not take this row along, so it is removed here by hand.
        sqlFinanzas("delete from cg_bancoporprograma where bancoid = 3");
    }

    // ---------------------------------------------------------------- the menu

    void openedFromTheMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("titulo"); // empty: no report
        QTest::newRow("TFRM107") << "B9"
                                 << "TFRM107"
                                 << "Lista de Precios Larvento";
        QTest::newRow("TFRM108") << "B7"
                                 << "TFRM108"
                                 << "Forma de Pago";
        QTest::newRow("TFRM109") << "B8"
                                 << "TFRM109"
                                 << "Método de Pago";
        QTest::newRow("TFRM110") << "B11"
                                 << "TFRM110"
                                 << "";
    }
    void openedFromTheMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, clase);
        QFETCH(QString, titulo);
        QVERIFY(ventanas::disponible(clase));
        QAction* a = m_main->item(item);
        QVERIFY(a);
        // Triggering a disabled QAction has no effect, so the item is switched on whatever state
        // the main window left it in.
        a->setEnabled(true);
        a->trigger();
        QWidget* w = ventanas::abierta(clase);
        QVERIFY(w);
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        m_main->A1Click();
        // Exactly one document for a form with a report, and none for the bank form; the title is
        // looked for only in the first case, since otherwise there is no last document to read.
        QCOMPARE(sink.count(), titulo.isEmpty() ? 0 : 1);
        if (!titulo.isEmpty())
            QVERIFY2(textos(sink).contains(titulo), qPrintable(textos(sink).join('|')));
        QVERIFY(m_main->CerrarVentana());
        // A widget marked for deferred deletion goes away when that event is delivered, and no
        // event loop runs here to do it. Sending the event by hand lets the next check see the
        // window gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ventanas::abierta(clase));
    }

private:
    // The sole owner of the station; the two pointers after it refer to parts of it and are not
    // deleted separately.
    std::unique_ptr<EstacionCatalogos> m_estacion;
    TestInstallation* m_inst = nullptr;
    TFRM000* m_main = nullptr;
};

// Supplies the program's entry point for the class. The .moc file is included after it because a
// class with Q_OBJECT that is defined in a .cpp needs its generated code in the same translation
// unit.
KADMO_TEST_MAIN(TestCatalogosPrecios)
#include "test_catalogos_precios.moc"
