/*
 * Drives the catalog base window TCatalogo through a minimal subclass over a real table of the
 * test clinic database, covering cell checks, saving, deleting, key handling and the report
 * preview. The fixture builds the installation, data modules, main window and one dataset in that
 * order and releases them in reverse. The windows under test all work on that one dataset, and the
 * table is put back to a single row with key 1 before every test. A Messages::Script answers and
 * records the message boxes, while results are checked in the dataset and, separately, by counting
 * rows in the table.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/catalogos/catalogo.h"
#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using catalogos::Columna;
using catalogos::Politica;
using catalogos::TCatalogo;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// The base class receives the address of this pointer. answers() expects it to hold the window
// while it is open and to be null again after close().
QWidget* FRMPrueba = nullptr;

// The smallest catalog: a key, a description checked by prefix on its first four
// characters and a note; the database refuses the description "RECHAZO".
class CatalogoPrueba : public TCatalogo {
public:
    CatalogoPrueba(Dataset* ds, Politica p)
        : TCatalogo(QStringLiteral("FRMPrueba"), QStringLiteral("Prueba"), &FRMPrueba, p), m_ds(ds)
    {
        // Called from this constructor because, while the TCatalogo constructor runs, virtual
        // calls do not reach the overrides below and m_ds is not yet set.
        construir();
        FormCreate();
    }
    // Counts the calls to alEnter(), which lets enterPipeline() prove that Enter in browse mode
    // runs no column check.
    int checks = 0;

protected:
    Dataset* lista() const override { return m_ds; }
    QList<Columna> columnas() const override
    {
        // The key column's title is the one quoted by the missing-key message, and mayusculas() is
        // why a typed "clinica" reaches the field as "CLINICA".
        return {Columna::texto("CLAVE", "Clave", 60).clave(), Columna::texto("DESCR", "Descripción", 200).mayusculas(),
                Columna::texto("NOTA", "Nota", 100)};
    }
    void abrir() override { m_ds->reopen(); }
    QString campoLlave() const override { return QStringLiteral("CLAVE"); }
    Paso alEnter(const QString& campo) override
    {
        ++checks;
        if (campo == QLatin1String("DESCR")) {
            // With a cut of 4, "CLINICA" is looked up as "CLIN" and collides with the stored
            // "CLINICA NORTE", while "DENTAL" becomes "DENT" and finds nothing.
            if (catalogos::ocupado(
                    *DMOdonto->Qry000, "prueba_catalogo",
                    {{"descr", m_ds->fieldByName("DESCR").asString(), catalogos::Coincidencia::Prefijo, 4}})) {
                // rechazar() shows the text and leaves the field null; returning Quedarse then
                // makes DBGrid1Enter() report false, so the cursor does not move on.
                rechazar(campo, "La descripción ya existe vuelva a intentar");
                return Paso::Quedarse;
            }
            // On a new row the save button waits for this: it is still disabled after a refused
            // description and enabled once one passes.
            BitBtn3->setEnabled(true);
        }
        return Paso::Siguiente;
    }
    void construirReporte(kadmo::Report& r) override
    {
        // initTestCase() sets the main window's city to "Larvento", which gives the "Prueba
        // Larvento" that the preview test looks for.
        catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Prueba ") + catalogos::ciudadDeLaSesion(); });
        catalogos::columnasDeReporte(r, {{"Clave", "CLAVE", 0, 60}, {"Descripción", "DESCR", 60, 200}});
    }

private:
    Dataset* m_ds;
};

// Counts rows with its own query on the data module's connection, so it sees what reached the
// table and not what is still being typed in the dataset. `where` is pasted into the statement as
// it is, and a statement that fails yields 0.
int filas(const QString& where = QStringLiteral("1=1"))
{
    QSqlQuery q(DMOdonto->Qry000->connection()->database());
    q.exec("select count(*) from prueba_catalogo where " + where);
    q.next();
    return q.value(0).toInt();
}

// Writes to the clinic database without going through the shared dataset; the tests use it to
// place rows before a window is built.
void sql(const QString& s) { TestInstallation::exec(Installation::clinicDatabase(), s); }

} // namespace

class TestCatalogoBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        // The check constraint provides a failure that comes from the database itself: the window
        // takes "RECHAZO" like any other text and only the insert is refused. A null description
        // remains valid.
        sql("create table prueba_catalogo (clave integer not null primary key, descr char(20), nota char(10), "
            "constraint ck_prueba_rechazo check (descr is null or descr <> 'RECHAZO'))");
        // The modules must be published before DMOdonto is used below to give the dataset its
        // connection.
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        m_main = std::make_unique<TFRM000>();
        m_main->Login.Cd = "LRV";
        m_main->Ciudad = "Larvento";
        FRM000 = m_main.get();
        m_ds = std::make_unique<Dataset>("Prueba");
        // The dataset shares the connection of Qry000, the same one filas() and the duplicate
        // look-up use.
        m_ds->setConnection(DMOdonto->Qry000->connection());
        m_ds->setSql("select * from prueba_catalogo order by clave");
    }
    void cleanupTestCase()
    {
        // The dataset goes first because its connection comes from the data modules released
        // further down.
        m_ds.reset();
        // Cleared before the window is destroyed, so the global never points to a deleted main
        // window.
        FRM000 = nullptr;
        m_main.reset();
        m_modulos.reset();
        m_inst.reset();
    }
    void init()
    {
        // Qt Test calls init() before each data row as well, so a row with key 7 saved by one case
        // of answers() cannot change the count of the next.
        sql("delete from prueba_catalogo");
        sql("insert into prueba_catalogo (clave, descr, nota) values (1, 'CLINICA NORTE', 'A')");
    }

    void helpers_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("corte");
        QTest::addColumn<bool>("entero");
        QTest::addColumn<bool>("ocupado");
        QTest::newRow("description prefix of a stored one") << "descr" << QVariant("CLINICA") << 80 << false << true;
        // The match runs one way: a stored value must begin with the typed one. "CLINICA NORTE"
        // does not begin with "CLINICA NORTE SUR", so the longer text is free.
        QTest::newRow("longer form of a stored one")
            << "descr" << QVariant("CLINICA NORTE SUR") << 80 << false << false;
        // Uncut, "CLINXXXX" would match nothing; cut to "CLIN" it is a prefix of "CLINICA NORTE".
        QTest::newRow("cut to 4 before comparing") << "descr" << QVariant("CLINXXXX") << 4 << false << true;
        QTest::newRow("integer 1 finds 12") << "clave" << QVariant(1) << 0 << true << true;
        // Integer keys are compared by their digits. The table holds 1 and 12 at this point, and
        // neither begins with 123.
        QTest::newRow("integer 123 finds neither 1 nor 12") << "clave" << QVariant(123) << 0 << true << false;
    }
    void helpers()
    {
        QFETCH(QString, columna);
        QFETCH(QVariant, valor);
        QFETCH(int, corte);
        QFETCH(bool, entero);
        QFETCH(bool, ocupado);
        sql("insert into prueba_catalogo (clave, descr) values (12, 'OTRA')");
        QCOMPARE(catalogos::ocupado(*DMOdonto->Qry000, "prueba_catalogo",
                                    {{columna, valor, catalogos::Coincidencia::Prefijo, corte, entero}}),
                 ocupado);
        // A value is a parameter, never SQL.
        QVERIFY(!catalogos::ocupado(*DMOdonto->Qry000, "prueba_catalogo", {{"descr", QVariant("' or 1=1 --")}}));
    }
    void accountPath()
    {
        QCOMPARE(catalogos::nomenclatura({4, 1, 2, 3, 10}), QString("4.1.2.3.10"));
        // A null level keeps its place as an empty segment, so the levels after it do not shift: 3
        // stays fourth and 10 fifth.
        QCOMPARE(catalogos::nomenclatura({4, 1, QVariant(), 3, 10}), QString("4.1..3.10"));
    }

    // Enter: nothing in browse mode; in edit mode the column's check, then the next cell; a
    // failed check empties the cell; Enter in the last column saves.
    void enterPipeline()
    {
        CatalogoPrueba w(m_ds.get(), Politica::A());
        QVERIFY(!w.DBGrid1Enter(w.Modelo->index(0, 1)));
        QCOMPARE(w.checks, 0);
        // Starts a new record. Ban is the window's edit flag: true from here until the record is
        // saved or the edit abandoned.
        w.BitBtn1Click();
        QVERIFY(w.Ban);
        QCOMPARE(m_ds->state(), DatasetState::Insert);
        // Read after the insert starts, because the new record need not be on row 0; the seeded
        // row is in the list too.
        const int row = w.Modelo->currentRow();
        QVERIFY(w.Modelo->setData(w.Modelo->index(row, 0), "5"));
        QVERIFY(w.Modelo->setData(w.Modelo->index(row, 1), "clinica"));
        QCOMPARE(m_ds->fieldByName("DESCR").asString(), QString("CLINICA")); // capitals
        {
            Messages::Script s;
            QVERIFY(!w.DBGrid1Enter(w.Modelo->index(row, 1)));
            QCOMPARE(s.texts(), QStringList{"La descripción ya existe vuelva a intentar"});
            QVERIFY(m_ds->fieldByName("DESCR").isNull());
            QVERIFY(!w.BitBtn3->isEnabled());
        }
        // The refusal emptied the cell, so a description has to be typed again before Enter can
        // pass.
        QVERIFY(w.Modelo->setData(w.Modelo->index(row, 1), "DENTAL"));
        QVERIFY(w.DBGrid1Enter(w.Modelo->index(row, 1)));
        QVERIFY(w.BitBtn3->isEnabled());
        QVERIFY(w.Modelo->setData(w.Modelo->index(row, 2), "X"));
        Messages::Script s({true});
        // NOTA is the last column, so Enter asks the question and saves. It still returns false,
        // as there is no next cell to move to.
        QVERIFY(!w.DBGrid1Enter(w.Modelo->index(row, 2)));
        QCOMPARE(s.texts(), QStringList{"¿La Información es Correcta?"});
        QVERIFY(!w.Ban);
        QCOMPARE(filas("clave = 5 and descr = 'DENTAL'"), 1);
        // the reloaded list is back on the saved key
        QCOMPARE(m_ds->fieldByName("CLAVE").asInteger(), 5);
    }

    void keysInEditMode()
    {
        CatalogoPrueba w(m_ds.get(), Politica::A());
        w.show();
        // The keys below are sent to the real grid widget, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A double click edits the existing row. Here the save button is available at once,
        // without passing the description check as a new row must.
        w.DBGrid1DblClick();
        QVERIFY(w.Ban);
        QCOMPARE(w.BitBtn3->isEnabled(), true);
        QVERIFY(w.Modelo->setData(w.Modelo->index(0, 1), "CAMBIO"));
        const QModelIndex antes = w.DBGrid1->currentIndex();
        QTest::keyClick(w.DBGrid1, Qt::Key_Tab);
        QCOMPARE(w.DBGrid1->currentIndex(), antes); // Tab is ignored
        QTest::keyClick(w.DBGrid1, Qt::Key_Down);   // Down abandons the edit
        QVERIFY(!w.Ban);
        // Abandoning must leave both sides untouched: nothing written to the table, and the
        // dataset field back to its stored value.
        QCOMPARE(filas("descr = 'CAMBIO'"), 0);
        QCOMPARE(m_ds->fieldByName("DESCR").asString(), QString("CLINICA NORTE"));
    }

    // Window x answer x outcome: what each variant's questions do.
    void answers_data()
    {
        QTest::addColumn<bool>("varianteB");
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("descr");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<QString>("pregunta");
        QTest::addColumn<bool>("editando"); // after the answer
        QTest::addColumn<int>("guardadas"); // rows with key 7 in the table
        QTest::addColumn<bool>("falla");    // a failure box was shown
        QTest::newRow("A save yes") << false << "grabar"
                                    << "NUEVA" << true << "¿La Información es Correcta?" << false << 1 << false;
        // Answering no under policy A drops the new row and ends the edit; under policy B the same
        // answer keeps the edit open with the typed values.
        QTest::newRow("A save no") << false << "grabar"
                                   << "NUEVA" << false << "¿La Información es Correcta?" << false << 0 << false;
        // The question is answered yes but the constraint refuses the row: an error box follows,
        // nothing is stored and the edit stays open.
        QTest::newRow("A save refused") << false << "grabar"
                                        << "RECHAZO" << true << "¿La Información es Correcta?" << true << 0 << true;
        QTest::newRow("B save yes") << true << "grabar"
                                    << "NUEVA" << true << "La información es correcta?" << false << 1 << false;
        QTest::newRow("B save no") << true << "grabar"
                                   << "NUEVA" << false << "La información es correcta?" << true << 0 << false;
        QTest::newRow("B save refused") << true << "grabar"
                                        << "RECHAZO" << true << "La información es correcta?" << true << 0 << true;
        QTest::newRow("A delete yes") << false << "borrar"
                                      << "" << true << "¿Desea borrar esta Información?" << false << 0 << false;
        // The expected 1 is the row answers() inserts beforehand; the delete cases do not use
        // `descr`.
        QTest::newRow("A delete no") << false << "borrar"
                                     << "" << false << "¿Desea borrar esta Información?" << false << 1 << false;
        QTest::newRow("B delete yes") << true << "borrar"
                                      << "" << true << "Desea borrar este registro?" << false << 0 << false;
        QTest::newRow("B delete no") << true << "borrar"
                                     << "" << false << "Desea borrar este registro?" << false << 1 << false;
    }
    void answers()
    {
        QFETCH(bool, varianteB);
        QFETCH(QString, accion);
        QFETCH(QString, descr);
        QFETCH(bool, respuesta);
        QFETCH(QString, pregunta);
        QFETCH(bool, editando);
        QFETCH(int, guardadas);
        QFETCH(bool, falla);
        // Inserted before the window is built, so that its list already contains key 7 when
        // locate() looks for it.
        if (accion == "borrar")
            sql("insert into prueba_catalogo (clave, descr) values (7, 'SIETE')");
        CatalogoPrueba w(m_ds.get(), varianteB ? Politica::B() : Politica::A());
        QCOMPARE(FRMPrueba, &w);
        // Only the question needs an answer. When the save fails, the error box is a second entry
        // in the same script, which is how `falla` is told apart below.
        Messages::Script s({respuesta});
        if (accion == "grabar") {
            w.BitBtn1Click();
            const int row = w.Modelo->currentRow();
            w.Modelo->setData(w.Modelo->index(row, 0), "7");
            w.Modelo->setData(w.Modelo->index(row, 1), descr);
            // Saves directly, without Enter in the description cell.
            w.BitBtn3Click();
        } else {
            QVERIFY(m_ds->locate("CLAVE", 7));
            w.BitBtn2Click();
        }
        QCOMPARE(s.shown().first().text, pregunta);
        if (varianteB && accion == "borrar")
            QCOMPARE(s.shown().first().caption, QString("Información"));
        QCOMPARE(w.Ban, editando);
        QCOMPARE(filas("clave = 7"), guardadas);
        QCOMPARE(s.count() > 1 && s.last().kind == Messages::Kind::Error, falla);
        // Covers both ways of staying in the edit: a save the database refused, and a no under
        // policy B.
        if (editando) {
            // what was typed is still there, ready to be corrected
            QCOMPARE(m_ds->state(), DatasetState::Insert);
            QCOMPARE(m_ds->fieldByName("DESCR").asString(), descr);
            QCOMPARE(m_ds->fieldByName("CLAVE").asInteger(), 7);
        }
        if (falla) {
            QVERIFY(s.last().text.contains("no se guardó nada"));
            QVERIFY(!s.last().details.isEmpty());
            // corrected, the same row saves
            Messages::Script otra({true});
            w.Modelo->setData(w.Modelo->index(w.Modelo->currentRow(), 1), "CORREGIDA");
            w.BitBtn3Click();
            QVERIFY(!w.Ban);
            QCOMPARE(filas("clave = 7 and descr = 'CORREGIDA'"), 1);
        }
        w.close();
        QCOMPARE(FRMPrueba, nullptr);
    }

    void emptyKeyIsRefusedAtSave()
    {
        CatalogoPrueba w(m_ds.get(), Politica::A());
        w.BitBtn1Click();
        w.Modelo->setData(w.Modelo->index(w.Modelo->currentRow(), 1), "SIN CLAVE");
        Messages::Script s({true});
        w.BitBtn3Click();
        // Two boxes: the confirmation, answered yes, and then the missing-key message. The key is
        // checked after the question, and the window stays in edit mode.
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.last().text, QString("Falta la clave «Clave» del registro; escríbala antes de grabar."));
        QVERIFY(w.Ban);
        QCOMPARE(filas(), 1);
    }

    void previewFollowsRowCountAndReport()
    {
        CatalogoPrueba w(m_ds.get(), Politica::A());
        QVERIFY(m_main->item("A1")->isEnabled());
        QVERIFY(w.BitBtn2->isEnabled());
        {
            // Captures the output, so the test can read the texts of the report document.
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w.previewReport();
            QCOMPARE(sink.count(), 1);
            const QStringList t = sink.last().document.texts();
            QVERIFY2(t.contains("Prueba Larvento"), qPrintable(t.join('|')));
            QVERIFY(t.contains("CLINICA NORTE"));
            QVERIFY(std::any_of(t.begin(), t.end(), [](const QString& x) { return x.startsWith("KADMO "); }));
            QVERIFY(std::any_of(t.begin(), t.end(), [](const QString& x) { return x.startsWith("Fecha: "); }));
        }
        Messages::Script s({true});
        w.BitBtn2Click();
        QCOMPARE(filas(), 0);
        // The seeded row was the only one. With the list empty, the delete button and the main
        // window's A1 item are both disabled.
        QVERIFY(!w.BitBtn2->isEnabled());
        QVERIFY(!m_main->item("A1")->isEnabled());
        w.close();
        // A1 belongs to the main window, which outlives the catalog, so closing must enable it
        // again even though the list was empty.
        QVERIFY(m_main->item("A1")->isEnabled());
    }

private:
    // Declared in construction order, so implicit destruction would also run dataset, main window,
    // modules and installation last.
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    std::unique_ptr<TFRM000> m_main;
    std::unique_ptr<Dataset> m_ds;
};

KADMO_TEST_MAIN(TestCatalogoBase)
#include "test_catalogo_base.moc"
