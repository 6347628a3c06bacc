/*
 * Drives the windows for cash boxes, sales areas, care centres, clinics and assignments by calling
 * their button handlers and typing in their grid cells, then checks the open dataset, the stored
 * rows and the printed texts. One test station is built before the first test and shared by the
 * whole run, so a stored row, a setting or the user's city changed in one test is seen by the next
 * ones. That is why tests delete rows or put values back. A Messages::Script answers the questions
 * a window asks and records their texts, while a RecordingSink catches the report output.
 */
#include "catalogosprueba.h"
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/admisiones/tfrm301_2.h"
#include "client/catalogos/enlacecatalogos.h"
#include "client/catalogos/tfrm100.h"
#include "client/catalogos/tfrm101.h"
#include "client/catalogos/tfrm102.h"
#include "client/catalogos/tfrm105.h"
#include "client/catalogos/tfrmdatoscaja.h"
#include "client/data/tdmingresoscaja.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>

#include <memory>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::Messages;
using kadmo::test::TestInstallation;

using namespace kadmo::test::catalogos;

// Qt Test runs the private slots in the order they are declared, and calls a slot once per row
// when a slot of the same name ending in _data exists. A failing check leaves its slot at once,
// skipping the cleanup below it, so in a failing run the first failure is the one to read.
class TestCatalogos : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. The two raw pointers are borrowed from the
    // station and are good only as long as it lives.
    void initTestCase()
    {
        m_estacion = std::make_unique<EstacionCatalogos>();
        m_inst = &m_estacion->instalacion();
        m_main = &m_estacion->main();
    }
    // Runs once after the last test. Destroying the station ends the life of what m_inst and
    // m_main point to, so neither may be used afterwards.
    void cleanupTestCase() { m_estacion.reset(); }

    // ---------------------------------------------------------------- cash boxes

    void cajaChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("mensaje"); // empty: passes
        QTest::addColumn<bool>("caja12");     // box 12 exists on another campus
        const QString existe = "El número de caja ya existe vuelva a intentar";
        // Box 1 is stored as well, because the test's cleanup spares it, so the typed number also
        // has an exact match here.
        QTest::newRow("box 1 while 12 exists elsewhere") << "NUM_CAJA"
                                                         << "1" << existe << true;
        // The stored 1 is the beginning of the typed 12 and does not block it.
        QTest::newRow("box 12 while only 1 exists") << "NUM_CAJA"
                                                    << "12"
                                                    << "" << false;
        // The stored 12 belongs to campus 2 and is not among the listed rows, so the check has to
        // look beyond the open dataset.
        QTest::newRow("box 12 while 12 exists elsewhere") << "NUM_CAJA"
                                                          << "12" << existe << true;
        // CAJA is the beginning of the stored CAJA 01 and is refused; CAJA NORTE in the next row
        // is not, so it passes.
        QTest::newRow("name prefix of CAJA 01") << "NOMBRE"
                                                << "CAJA"
                                                << "El nombre de la caja ya existe vuelva a intentar" << false;
        QTest::newRow("new name") << "NOMBRE"
                                  << "CAJA NORTE"
                                  << "" << false;
        QTest::newRow("empty name") << "NOMBRE"
                                    << ""
                                    << "Campo Obligatorio, vuelva a intentar" << false;
        QTest::newRow("empty campus") << "CAMPUS"
                                      << ""
                                      << "Campo Obligatorio, vuelva a intentar" << false;
    }
    // Each data row types one value in one cell of a fresh insert. An accepted value gives true
    // and no message; a refused one gives false, exactly one message and an emptied field.
    void cajaChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tecleado);
        QFETCH(QString, mensaje);
        QFETCH(bool, caja12);
        // Clears the box 12 that an earlier data row may have left. Box 1 stays because the typed
        // numbers and names are meant to collide with it.
        sql("delete from datoscaja where num_caja <> 1");
        if (caja12)
            sql("insert into datoscaja (num_caja, nombre, campus) values (12, 'OTRO CAMPUS', '2')");
        auto* w = new TFRMDatosCaja(nullptr);
        QCOMPARE(DMIngresosCaja->DatosCaja->recordCount(), 1); // the user's campus only
        w->BitBtn1Click();
        // The counter is filled in by starting the insert, before any cell is typed.
        QCOMPARE(DMIngresosCaja->DatosCaja->fieldByName("NOTA_VTA").asInteger(), 2026000001);
        // No answers are scripted, as a refusal only informs. The script has to exist before the
        // typing to record what it shows.
        Messages::Script s;
        const bool paso = teclear(*w, campo, tecleado);
        QCOMPARE(paso, mensaje.isEmpty());
        if (!mensaje.isEmpty()) {
            QCOMPARE(s.texts(), QStringList{mensaje});
            // A refused value must not linger in the field, or a later save could store it.
            QVERIFY(DMIngresosCaja->DatosCaja->fieldByName(campo).asString().isEmpty());
        }
        // Leaves the insert without saving, so the typed box never reaches the table.
        w->BitBtn4Click();
        w->close();
        delete w;
        // The global pointer must be null once the window is gone; otherwise code that consults it
        // would reach a deleted window.
        QVERIFY(!FRMDatosCaja);
    }

    // Follows box 2 through insert, edit and delete in one test, because each stage works on the
    // row the previous one left. Box 3 is added on the way to show what another campus does to the
    // list.
    void cajaInsertEditDeleteAndCounter()
    {
        sql("delete from datoscaja where num_caja <> 1");
        auto* w = new TFRMDatosCaja(nullptr);
        Dataset* d = DMIngresosCaja->DatosCaja;
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "NUM_CAJA", 2));
        QVERIFY(teclear(*w, "NOMBRE", "caja dos"));
        // The cell takes the display text, but only the code before the dash goes into the field:
        // "1 - Quintaral" becomes "1".
        QVERIFY(teclear(*w, "CAMPUS", "1 - Quintaral"));
        QCOMPARE(d->fieldByName("CAMPUS").asString(), QString("1"));
        QVERIFY(teclear(*w, "BANCOMN", 1));
        {
            // The scripted true is the Yes to the save question, and the count of 1 shows that
            // saving asks once and reports nothing else.
            Messages::Script s({true});
            w->BitBtn3Click();
            QCOMPARE(s.count(), 1);
        }
        // The name was typed in lower case and is stored in capitals.
        QCOMPARE(cuenta("datoscaja", "num_caja = 2 and nombre = 'CAJA DOS' and nota_vta = 2026000001 and bancomn = 1"),
                 1);
        // After the save the dataset must stand on the saved box, since the double click below
        // edits the current row.
        QCOMPARE(d->fieldByName("NUM_CAJA").asInteger(), 2);

        // Without notes the counter can be typed; once the box has notes it is shown only.
        w->DBGrid1DblClick();
        QVERIFY(!w->Modelo->columnReadOnly("NOTA_VTA"));
        // Ends the edit first: whether the counter may be typed is looked at again when the next
        // edit starts, after the note is stored.
        w->BitBtn4Click();
        sql("insert into registrovtas (num_caja, nota_vta, fecha) values (2, 2026000001, current_date)");
        // The double click edits whichever row is current, so box 2 has to be made current first.
        QVERIFY(d->locate("NUM_CAJA", 2));
        w->DBGrid1DblClick();
        QVERIFY(w->Modelo->columnReadOnly("NOTA_VTA"));
        // The column's read-only mark is not enough by itself; the item flags are what a Qt view
        // consults before it opens an editor, so both are checked.
        const QModelIndex nota = w->Modelo->index(w->Modelo->currentRow(), w->columna("NOTA_VTA"));
        QVERIFY(!(w->Modelo->flags(nota) & Qt::ItemIsEditable));
        // Enter in the last grid column goes to the details page; Enter in its last field saves.
        QVERIFY(!teclear(*w, "CORREOTO", "caja@example.org"));
        // A window that is not shown gives no focus to its widgets, so the second half lets the
        // check hold when the test runs without a visible window.
        QVERIFY(w->Detalles->edicion("AUTORIZA")->hasFocus() || !w->isVisible());
        // QLineEdit emits textEdited only for a user's typing, not for setText, so the signal is
        // emitted by hand to make the window take the value.
        w->Detalles->edicion("TIPOLIZA")->setText("3");
        emit w->Detalles->edicion("TIPOLIZA")->textEdited("3");
        {
            Messages::Script s({true});
            // Stands for Enter in the last details field, which asks once and saves.
            w->Detalles->alUltimo("TIPOLIZA");
            QCOMPARE(s.count(), 1);
        }
        // One row must hold both the address typed in the grid and the policy type typed on the
        // details page, so a single save covers both places.
        QCOMPARE(cuenta("datoscaja", "num_caja = 2 and tipoliza = 3 and correoto = 'caja@example.org'"), 1);
        sql("delete from registrovtas where num_caja = 2");

        // A box typed with another campus is stored and then no longer listed.
        w->BitBtn1Click();
        // The results of these three calls are not checked; the query on the table below tells
        // whether the values were taken.
        teclear(*w, "NUM_CAJA", 3);
        teclear(*w, "NOMBRE", "CAJA TRES");
        teclear(*w, "CAMPUS", "2 - Larvento");
        {
            Messages::Script s({true});
            w->BitBtn3Click();
        }
        // The row is in the table, yet locate fails, because the dataset lists the user's campus 1
        // and this box has campus 2.
        QCOMPARE(cuenta("datoscaja", "num_caja = 3 and campus = '2'"), 1);
        QVERIFY(!d->locate("NUM_CAJA", 3));

        // Delete: No keeps it, Yes removes it and goes back to browsing.
        QVERIFY(d->locate("NUM_CAJA", 2));
        {
            // The scripted false is the No to the delete question.
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("¿Desea borrar esta Información?"));
        }
        QCOMPARE(cuenta("datoscaja", "num_caja = 2"), 1);
        QVERIFY(d->locate("NUM_CAJA", 2));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("datoscaja", "num_caja = 2"), 0);
        // Ban is the window's editing flag; it must be off after a delete.
        QVERIFY(!w->Ban);

        // Report and preview.
        {
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w->previewReport();
            const QStringList t = textos(sink);
            // QStringList::contains compares whole entries, so "Caja" has to be printed as a text
            // of its own and is not met by "Datos Caja".
            for (const char* esperado :
                 {"Datos Caja", "Campus Larvento", "Caja", "Banco M.N.", "Tipo Poliza", "CAJA 01"})
                QVERIFY2(t.contains(esperado), esperado);
        }
        w->close();
        delete w;
    }

    // A box's name pasted into its cell with a tab, a line break and a NUL: the cell takes none
    // of them (they would break the receipts' lines), and the box is saved as the name reads.
    void cajaSinCaracteresDeControl()
    {
        sql("delete from datoscaja where num_caja <> 1");
        auto* w = new TFRMDatosCaja(nullptr);
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "NUM_CAJA", 4));
        const QModelIndex i = w->Modelo->index(w->Modelo->currentRow(), w->columna("NOMBRE"));
        w->DBGrid1->setCurrentIndex(i);
        w->DBGrid1->edit(i);
        // For a cell being edited, indexWidget returns its editor; a null here would mean the cell
        // did not open.
        auto* e = qobject_cast<QLineEdit*>(w->DBGrid1->indexWidget(i));
        QVERIFY(e);
        e->setFocus();
        // The pieces "caja", "cuatro" and "b" must join to CAJACUATROB: tab, carriage return, line
        // feed and NUL are dropped with no space put in their place.
        e->insert(QStringLiteral("caja\tcuatro\r\n") + QChar(0) + QStringLiteral("b"));
        QCOMPARE(e->text().toUpper(), QStringLiteral("CAJACUATROB"));
        QTest::keyClick(e, Qt::Key_Return);
        // Lets work queued by the Return key, such as committing and closing the editor, finish
        // before the next cell is typed.
        QCoreApplication::processEvents();
        QVERIFY(teclear(*w, "CAMPUS", "1 - Quintaral"));
        {
            Messages::Script s({true});
            w->BitBtn3Click();
        }
        QCOMPARE(cuenta("datoscaja", "num_caja = 4 and upper(nombre) = 'CAJACUATROB'"), 1);
        sql("delete from datoscaja where num_caja = 4");
        w->close();
        delete w;
    }

    // The student list shown over the centres catalog while a centre is being typed: the
    // catalog's new row and what was typed in it stay.
    void listaDeAlumnosSobreElCatalogoDeCentros()
    {
        auto* w = new TFRM100(nullptr);
        // The catalog and the rest of the client share this dataset, so another form that reloaded
        // it would throw away the unsaved row.
        Dataset* d = DMOdonto->CtroAtencion;
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "CENTRO", "NX"));
        QVERIFY(teclear(*w, "DESCR", "clinica por guardar"));
        QCOMPARE(d->state(), DatasetState::Insert);
        {
            // With no answers scripted, a count of 0 shows that the list neither asks nor warns
            // about the pending row.
            Messages::Script s;
            TFRM301_2 lista;
            lista.mostrarMantenimiento();
            lista.close();
            QCOMPARE(s.count(), 0);
        }
        // The state and both typed values are compared, since a reload followed by a new insert
        // would also give Insert but with empty fields.
        QCOMPARE(d->state(), DatasetState::Insert);
        QCOMPARE(d->fieldByName("CENTRO").asString(), QString("NX"));
        QCOMPARE(d->fieldByName("DESCR").asString().toUpper(), QString("CLINICA POR GUARDAR"));
        // Cancelling must leave no trace of NX, which was never saved.
        w->BitBtn4Click();
        QCOMPARE(cuenta("ctroatencion", "centro = 'NX'"), 0);
        w->close();
        delete w;
    }

    void cajaEmptyCampusTurnsPreviewOff()
    {
        // Moves the user to a campus for which no box is listed.
        sql("update controlusuarios set campus = '3' where usuario = 'admin'");
        // Closing the dataset makes the changed campus be read again at its next use; an open one
        // would still hold the old value.
        DMOdonto->ControlUsuarios1->close();
        auto* w = new TFRMDatosCaja(nullptr);
        QVERIFY(DMIngresosCaja->DatosCaja->isEmpty());
        QVERIFY(!w->BitBtn2->isEnabled());
        // A1 is the main window's preview item, which has nothing to print while the list is
        // empty.
        QVERIFY(!m_main->item("A1")->isEnabled());
        w->close();
        delete w;
        // The user row is shared with the other tests, so the campus goes back to 1; with the
        // window gone the preview item must be enabled again.
        sql("update controlusuarios set campus = '1' where usuario = 'admin'");
        DMOdonto->ControlUsuarios1->close();
        QVERIFY(m_main->item("A1")->isEnabled());
    }

    // ---------------------------------------------------------------- sales areas

    void areaChecksAndDelete()
    {
        auto* w = new TFRM105(nullptr);
        Dataset* d = DMOdonto->AreaVenta;
        QCOMPARE(d->recordCount(), 6);
        w->BitBtn1Click();
        // The listed areas have keys 1 to 6, so the proposed key is 6 + 1 = 7.
        QCOMPARE(d->fieldByName("TIPO_PROD").asInteger(), 7); // the largest key + 1
        QCOMPARE(d->fieldByName("VIGENTE").asString(), QString("S"));
        QCOMPARE(d->fieldByName("CIUDAD").asString(), QString("LRV"));
        // Stored after the proposed key was checked, so it cannot affect it. The area belongs to
        // QTR while the window lists LRV, so the refusal of 80 shows that a key is taken whatever
        // its city.
        sql("insert into areaventa (tipo_prod, descr, ciudad) values (80, 'OCHENTA', 'QTR')");
        {
            // exact: 8 is free while 80 is stored, 80 is taken
            Messages::Script s;
            QVERIFY(!teclear(*w, "TIPO_PROD", 80));
            QCOMPARE(
                s.texts(),
                QStringList{"La clave de área ya se encuentra registrada, presione cualquier tecla para continuar."});
            QVERIFY(teclear(*w, "TIPO_PROD", 8));
            // Still 1, the message for 80: accepting 8 added none.
            QCOMPARE(s.count(), 1);
        }
        QVERIFY(teclear(*w, "DESCR", "laboratorio"));
        // As with the campus of a box, the code before the dash is what the field keeps: "LE".
        QVERIFY(teclear(*w, "DIRIGIDOA", "LE - LABORATORIOS EXTERNOS"));
        QVERIFY(teclear(*w, "ORIGEN", "LV - Larvento"));
        QCOMPARE(d->fieldByName("DIRIGIDOA").asString(), QString("LE"));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "VIGENTE", "S")); // the last column without government accounting saves
        }
        QCOMPARE(cuenta("areaventa", "tipo_prod = 8 and descr = 'LABORATORIO' and dirigidoa = 'LE' and origen = 'LV' "
                                     "and vigente = 'S' and ciudad = 'LRV'"),
                 1);
        QCOMPARE(d->fieldByName("TIPO_PROD").asInteger(), 8);

        // An area a centre offers is not deleted.
        QVERIFY(d->locate("TIPO_PROD", 1));
        {
            Messages::Script s({true});
            // The delete is confirmed with Yes and still refused, so the relation is what protects
            // the area, not the answer.
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("La clave de área no se puede borrar, contiene relación con Centro de "
                                            "Atención, presione cualquier tecla para continuar."));
        }
        QCOMPARE(cuenta("areaventa", "tipo_prod = 1"), 1);
        // Area 8 was just created and no centre offers it, so the same Yes deletes it.
        QVERIFY(d->locate("TIPO_PROD", 8));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("areaventa", "tipo_prod = 8"), 0);
        // Removed by SQL because it belongs to another city and is not in this window's list.
        sql("delete from areaventa where tipo_prod = 80");
        w->close();
        delete w;
    }

    // With government accounting on, the account columns are shown, the last column changes and
    // the report prints Nomenclatura where it otherwise has other headings.
    void areaAccountPathUnderGovernmentAccounting()
    {
        // Must be set before the window is built, since the visible columns are checked right
        // after its construction.
        m_inst->setSetting("Contabilidad", "gubernamental", "S");
        auto* w = new TFRM105(nullptr);
        QVERIFY(!w->DBGrid1->isColumnHidden(w->columna("GENEROID")));
        QCOMPARE(w->ultimaColumna(), QString("NOMENCLATURA"));
        Dataset* d = DMOdonto->AreaVenta;
        QVERIFY(d->locate("TIPO_PROD", 6));
        w->DBGrid1DblClick();
        d->fieldByName("SUBCTAID").setValue(1);
        {
            Messages::Script s({true});
            // False here means that the row was finished and saved, not that the value was
            // refused: the stored path checked next proves it.
            QVERIFY(!teclear(*w, "SUBCTAID", 1));
        }
        // The path is read from the table, not from the dataset, so it must have been stored with
        // the row. trimmed() drops any padding of the column.
        QCOMPARE(uno("select nomenclatura from areaventa where tipo_prod = 6").toString().trimmed(),
                 QString("4.1.1.1.1"));
        {
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w->previewReport();
            QVERIFY(textos(sink).contains("Nomenclatura"));
            QVERIFY(!textos(sink).contains("Dirigido a"));
        }
        w->close();
        delete w;
        // The setting belongs to the shared installation, and later tests expect the columns
        // without government accounting.
        m_inst->setSetting("Contabilidad", "gubernamental", "N");
    }

    // Copies the six LRV areas to QTR with keys counted from 40, where 42 is already taken. It
    // then deletes all areas of a city twice, once refused and once carried out.
    void areaCopyToAnotherCity()
    {
        // The copied areas need a centre of the target city as their origin, and QTR gets this
        // one.
        sql("insert into ctroatencion (centro, descr, ciudad) values ('QT', 'CLINICA QUINTARAL', 'QTR')");
        // Key 42 is put in a third city, so that it collides with the copy although QTR itself has
        // no such area.
        sql("insert into areaventa (tipo_prod, descr, ciudad) values (42, 'OCUPADA', 'PZL')");
        auto* w = new TFRM105(nullptr);
        w->DuplicadosClick();
        QVERIFY(w->PanelDuplicados->isVisible() || !w->isVisible());
        {
            Messages::Script s;
            w->Ciudad->setCurrentText("LRV");
            // QComboBox does not emit activated for a change made by code, so the handler is
            // called directly.
            w->CiudadElegida();
            QCOMPARE(s.texts(),
                     QStringList{"¡Solo se pueden duplicar áreas a otras ciudades, verifique su información!"});
            // The refused city is also cleared, so the copy cannot go ahead with it.
            QCOMPARE(w->Ciudad->currentText(), QString());
        }
        w->Ciudad->setCurrentText("QTR");
        w->CiudadElegida();
        w->IdInicial->setValue(0);
        w->Origen->setText("QT");
        w->OrigenEnter();
        QVERIFY(!w->BitBtn5->isEnabled()); // "ID Inicial" 0
        w->IdInicial->setValue(40);
        // The button's state is worked out again by this call, so changing the first key alone
        // would not be enough to enable it.
        w->OrigenEnter();
        QVERIFY(w->BitBtn5->isEnabled());
        {
            Messages::Script s({true});
            w->BitBtn5Click();
            // The first message is the question and the last one the result, which names the keys
            // that were skipped.
            QCOMPARE(s.shown().first().text,
                     QString("¿Los datos proporcionados son correctos para generar este proceso? "));
            QCOMPARE(s.last().text, QString("No se copiaron 1 áreas porque su clave ya está registrada: 42. Las demás "
                                            "áreas quedaron registradas en QTR."));
        }
        QCOMPARE(w->NoCopiadas, QList<int>{42});
        // Areas 1 to 6 would take keys 40 to 45; without 42 that leaves 40, 41, 43, 44 and 45,
        // five rows.
        QCOMPARE(
            cuenta("areaventa", "ciudad = 'QTR' and tipo_prod between 40 and 45 and vigente = 'S' and origen = 'QT'"),
            5);
        QCOMPARE(uno("select descr from areaventa where tipo_prod = 40").toString().trimmed(), QString("ADMISION"));
        // The area that already had key 42 keeps its own description; the copy does not overwrite
        // it.
        QCOMPARE(uno("select descr from areaventa where tipo_prod = 42").toString().trimmed(), QString("OCUPADA"));

        // Deleting every area of the campus is refused while a centre offers one of them.
        {
            Messages::Script s({true});
            w->BitBtn6Click();
            QCOMPARE(s.shown().first().text, QString("¿¿Desea borrar todas las áreas para esta ciudad?"));
            QCOMPARE(s.last().text, QString("No se borró ninguna área: las áreas 1, 2, 3, 4, 5, 6 tienen relación con "
                                            "Centro de Atención."));
        }
        // The deletion is all or nothing: one related area is enough to keep the rest, and here
        // the six are still stored.
        QCOMPARE(cuenta("areaventa", "ciudad = 'LRV'"), 6);
        w->close();
        delete w;

        // The copy's own city has no assignments: its areas go all at once.
        m_main->Login.Cd = "QTR";
        // Built after the user's city was changed, so the list holds the five copies and not the
        // LRV areas.
        w = new TFRM105(nullptr);
        QCOMPARE(DMOdonto->AreaVenta->recordCount(), 5);
        {
            Messages::Script s({true});
            w->BitBtn6Click();
            QCOMPARE(
                s.last().text,
                QString("La información ha sido eliminado correctamente, presione cualquier tecla para continuar."));
        }
        QCOMPARE(cuenta("areaventa", "ciudad = 'QTR'"), 0);
        QVERIFY(DMOdonto->AreaVenta->isEmpty());
        // With no area left there is nothing to delete, so the button must go off.
        QVERIFY(!w->BitBtn6->isEnabled());
        w->close();
        delete w;
        // The login is shared by the whole run, and the other tests count on the LRV areas and
        // centres.
        m_main->Login.Cd = "LRV";
        sql("delete from areaventa where tipo_prod = 42");
        sql("delete from ctroatencion where centro = 'QT'");
    }

    // ---------------------------------------------------------------- care centres

    void centreChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("mensaje");
        // The typed 0 is the beginning of the stored 01, which is enough for a refusal.
        QTest::newRow("centre 0 while 01 exists") << "CENTRO"
                                                  << "0"
                                                  << "El centro ya existe vuelva a intentar";
        // A code longer than the stored one is refused too, unlike box 12 beside box 1.
        QTest::newRow("centre 01X while 01 exists") << "CENTRO"
                                                    << "01X"
                                                    << "El centro ya existe vuelva a intentar";
        QTest::newRow("centre 02") << "CENTRO"
                                   << "02"
                                   << "";
        // CLINICA begins the stored CLINICA ARBOLADA and is refused, while the longer text of the
        // next row passes: the match goes one way only.
        QTest::newRow("description prefix") << "DESCR"
                                            << "CLINICA"
                                            << "La descripción del centro ya existe vuelva a intentar";
        QTest::newRow("longer description") << "DESCR"
                                            << "CLINICA ARBOLADA NORTE"
                                            << "";
    }
    void centreChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QString, tecleado);
        QFETCH(QString, mensaje);
        // Runs for each data row, and matching on the key keeps a single 01 however often it runs.
        // The centre belongs to PZL, so the check has to look beyond the LRV centres.
        sql("update or insert into ctroatencion (centro, descr, ciudad) values ('01', 'OTRA', 'PZL') matching (centro)");
        auto* w = new TFRM100(nullptr);
        w->BitBtn1Click();
        // A new centre takes the city of the logged-in user.
        QCOMPARE(DMOdonto->CtroAtencion->fieldByName("CIUDAD").asString(), QString("LRV"));
        Messages::Script s;
        QCOMPARE(teclear(*w, campo, tecleado), mensaje.isEmpty());
        QCOMPARE(s.count(), mensaje.isEmpty() ? 0 : 1);
        if (!mensaje.isEmpty())
            QCOMPARE(s.last().text, mensaje);
        w->BitBtn4Click();
        w->close();
        delete w;
        QVERIFY(!FRM100);
    }

    // Takes a centre from insert to delete, then does the same in reverse for the record counter:
    // it is deleted first, because a campus that has one cannot insert another.
    void centreInsertEditDeleteAndCounter()
    {
        auto* w = new TFRM100(nullptr);
        Dataset* d = DMOdonto->CtroAtencion;
        QCOMPARE(w->Detalles->etiqueta("DESCRIPCION")->text(), TFRM100::etiquetaPorSector(-1));
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "CENTRO", "NV"));
        QVERIFY(teclear(*w, "DESCR", "clinica nueva"));
        QVERIFY(!teclear(*w, "TELEFONO1", "555")); // on to the details page
        w->Detalles->edicion("RESPONSABLE")->setText("DRA. ROSA");
        emit w->Detalles->edicion("RESPONSABLE")->textEdited("DRA. ROSA");
        {
            Messages::Script s({true});
            w->Detalles->alUltimo("CORREOTO"); // saves when government accounting is off
        }
        // The telephone comes from the grid and the responsible person from the details page; both
        // must land in the same row.
        QCOMPARE(cuenta("ctroatencion", "centro = 'NV' and descr = 'CLINICA NUEVA' and ciudad = 'LRV' "
                                        "and responsable = 'DRA. ROSA' and telefono1 = '555'"),
                 1);
        QCOMPARE(d->fieldByName("CENTRO").asString(), QString("NV"));
        // A centre is deleted without a reload.
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("ctroatencion", "centro = 'NV'"), 0);

        // The counter: one row per campus, inserted only while the campus has none.
        QVERIFY(!w->BitBtn5->isEnabled());
        // BitBtn6 deletes the counter, so it is enabled exactly when BitBtn5, which inserts one,
        // is not.
        QVERIFY(w->BitBtn6->isEnabled());
        {
            Messages::Script s({true});
            w->BitBtn6Click();
        }
        QCOMPARE(cuenta("controlexpedientes", "campus = 'LRV'"), 0);
        QVERIFY(w->BitBtn5->isEnabled());
        w->BitBtn5Click();
        // Ban1 is the editing flag of the counter, kept apart from Ban, the one of the main grid.
        QVERIFY(w->Ban1);
        // Writes through the model, as a cell editor would, so the value travels the same way to
        // the save.
        w->Modelo2->setData(w->Modelo2->index(w->Modelo2->currentRow(), 1), "250");
        {
            Messages::Script s({true});
            w->BitBtn7Click();
        }
        QCOMPARE(cuenta("controlexpedientes", "campus = 'LRV' and num_expediente = 250"), 1);
        QVERIFY(!w->BitBtn5->isEnabled());

        // Universal numbering hides the counter at the next activation.
        m_inst->setSetting("Expedientes", "controlexp", "S");
        // The setting is looked at on activation, so the handler is called by hand instead of
        // waiting for the window to be activated.
        w->FormActivate();
        QVERIFY(w->BtnExpedientes->isHidden());
        m_inst->setSetting("Expedientes", "controlexp", "N");
        w->FormActivate();
        QVERIFY(!w->BtnExpedientes->isHidden());

        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        for (const char* esperado : {"Centros de Atención", "Centro", "CA", "CLINICA ARBOLADA", "Responsable"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        QVERIFY(!textos(sink).contains("Programa"));
        w->close();
        delete w;
    }

    // ---------------------------------------------------------------- clinics and assignments

    void clinicCodes_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("pasa");
        QTest::addColumn<QString>("guardado");
        // A single digit is filled up to two: 7 becomes 07.
        QTest::newRow("7 is stored as 07") << "7" << true << "07";
        // 0 is the beginning of the stored 01 and is refused, just like 1, which would become 01.
        QTest::newRow("0 while 01 exists") << "0" << false << "";
        QTest::newRow("1 while 01 exists") << "1" << false << "";
        QTest::newRow("03") << "03" << true << "03";
    }
    void clinicCodes()
    {
        QFETCH(QString, tecleado);
        QFETCH(bool, pasa);
        QFETCH(QString, guardado);
        auto* w = new TFRM101(nullptr);
        // Nothing is listed until both a centre and an area have been chosen.
        QVERIFY(!DMOdonto->AreaAtencion->active());
        // findData picks the entry by its code, whatever text is shown. The handlers follow in the
        // user's order, centre first and then area.
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(3));
        w->AreaElegida();
        QCOMPARE(DMOdonto->AreaAtencion->recordCount(), 1);
        w->BitBtn1Click();
        Messages::Script s;
        QCOMPARE(teclear(*w, "AREA", tecleado), pasa);
        if (pasa) {
            QCOMPARE(DMOdonto->AreaAtencion->fieldByName("AREA").asString(), guardado);
        } else {
            QCOMPARE(s.texts(), QStringList{"Area existente para este Tipo de Servicio, vuelva a intentar"});
        }
        w->BitBtn4Click();
        w->close();
        delete w;
    }

    void clinicInsertSaveNoAndDelete()
    {
        // Area key 1 finds a clinic stored under area 12 of the same centre (prefix on the key's text).
        sql("insert into areaventa (tipo_prod, descr, ciudad) values (12, 'DOCE', 'LRV')");
        // The area, its assignment to the centre and the clinic are stored in this order, so that
        // each row refers to one already there.
        sql("insert into serviciosxctro (centro, tipo_prod) values ('CA', 12)");
        sql("insert into areatencion (centro, tipo_prod, area, descr) values ('CA', 12, '05', 'EN DOCE')");
        auto* w = new TFRM101(nullptr);
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(1));
        w->AreaElegida();
        // The clinic under area 12 is not listed for area 1, so the refusal of 05 below comes from
        // a check wider than the list.
        QVERIFY(DMOdonto->AreaAtencion->isEmpty());
        QVERIFY(!w->BitBtn2->isEnabled());
        w->BitBtn1Click();
        {
            Messages::Script s;
            // The text of key 1 is the beginning of 12, so clinic 05 of area 12 counts as existing
            // for area 1; 06 is free.
            QVERIFY(!teclear(*w, "AREA", "05"));
            QCOMPARE(s.count(), 1);
        }
        QVERIFY(teclear(*w, "AREA", "06"));
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "DESCR", ""));
            QCOMPARE(s.texts(), QStringList{"Campo Obligatorio, vuelva a intentar"});
        }
        QVERIFY(teclear(*w, "DESCR", "caja de admision"));
        QVERIFY(teclear(*w, "PROG", 12));
        // The programme is kept as text of five characters: 12 becomes "00012".
        QCOMPARE(DMOdonto->AreaAtencion->fieldByName("PROG").asString(), QString("00012"));
        // the programme look-up matches the text "00012" to the integer programme 12
        QVERIFY(!DMOdonto->AreaAtencion->fieldByName("LKPrograma").asString().isEmpty());
        QVERIFY(teclear(*w, "TIPO_SERV", "AD - ADMISION"));
        {
            Messages::Script s({false});
            // RESPONSABLE is the last column, so finishing it asks whether to save; false is
            // returned because the row does not go on to another cell.
            QVERIFY(!teclear(*w, "RESPONSABLE", "LIC. PAZ"));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"});
            QVERIFY(w->Ban); // "No" keeps the typed values in edit mode
            QCOMPARE(DMOdonto->AreaAtencion->fieldByName("DESCR").asString(), QString("CAJA DE ADMISION"));
        }
        {
            Messages::Script s({true});
            // Saves the same row again without typing anything, so the values found in the table
            // are the ones that survived the No.
            w->BitBtn3Click();
        }
        QCOMPARE(cuenta("areatencion", "centro = 'CA' and tipo_prod = 1 and area = '06' and prog = '00012' "
                                       "and tipo_serv = 'AD' and responsable = 'LIC. PAZ'"),
                 1);
        QVERIFY(!w->Ban);
        QCOMPARE(DMOdonto->AreaAtencion->fieldByName("AREA").asString(), QString("06"));
        {
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().caption, QString("Información"));
            // After a No there is only the question itself and no further message.
            QCOMPARE(s.count(), 1);
        }
        QCOMPARE(cuenta("areatencion", "area = '06'"), 1);
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("areatencion", "area = '06'"), 0);

        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        // Closed first so that the report opens its dataset anew and does not print rows read
        // earlier.
        DMOdonto->AreaAtencionR->close();
        w->previewReport();
        for (const char* esperado : {"Clinicas por Areas de Ventas", "Larvento", "Centro de Atención", "Área Servicio",
                                     "CLINICA INFANTIL", "Simbología de Código de Servicio", "UM = Unidad Móvil"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        w->close();
        delete w;
        // Deleted in the reverse order of the inserts, so that no row is left referring to one
        // already gone.
        sql("delete from areatencion where tipo_prod = 12");
        sql("delete from serviciosxctro where tipo_prod = 12");
        sql("delete from areaventa where tipo_prod = 12");
    }

    // Moves areas between the two lists of a centre, those it offers and those still available,
    // first one at a time and then all at once.
    void assignments()
    {
        auto* w = new TFRM102(nullptr);
        QVERIFY(!w->Botones->isEnabled());
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        // The centre offers all six areas of the city, so the available list is empty and only
        // removing is possible.
        QCOMPARE(DMOdonto->ServxCtro->recordCount(), 6);
        QVERIFY(DMOdonto->ConsultaAreas->isEmpty());
        QVERIFY(!w->BtnAgregar->isEnabled());
        QVERIFY(w->BtnQuitar->isEnabled());
        QVERIFY(DMOdonto->ServxCtro->locate("TIPO_PROD", 6));
        // Removes the current area, which is why area 6 was located first; it then appears as the
        // only available one.
        w->Quitar();
        QCOMPARE(cuenta("serviciosxctro", "centro = 'CA' and tipo_prod = 6"), 0);
        QCOMPARE(DMOdonto->ConsultaAreas->recordCount(), 1);
        // No locate is needed: the single available area is the one just removed, so this restores
        // the starting state.
        w->Agregar();
        QCOMPARE(cuenta("serviciosxctro", "centro = 'CA' and tipo_prod = 6"), 1);
        sql("insert into ctroatencion (centro, descr, ciudad) values ('VC', 'SIN AREAS', 'LRV')");
        w->close();
        delete w;
        // The window is built again so that its list of centres includes VC, stored after the
        // first one had loaded.
        w = new TFRM102(nullptr);
        w->Centro->setCurrentIndex(w->Centro->findData("VC"));
        w->CentroElegido();
        QVERIFY(DMOdonto->ServxCtro->isEmpty());
        QVERIFY(!w->BtnQuitar->isEnabled() && !w->BtnQuitarTodas->isEnabled());
        w->AgregarTodas();
        QCOMPARE(cuenta("serviciosxctro", "centro = 'VC'"), 6);
        w->QuitarTodas();
        QCOMPARE(cuenta("serviciosxctro", "centro = 'VC'"), 0);
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        // As with the clinics, the report's dataset is closed so that it is read anew for this
        // preview.
        DMOdonto->ServxCtroR->close();
        w->previewReport();
        for (const char* esperado :
             {"Centros de Atención / Areas de Venta Larvento", "Centro de Atención", "CA", "ADULTOS"})
            QVERIFY2(textos(sink).contains(esperado), esperado);
        w->close();
        delete w;
        sql("delete from ctroatencion where centro = 'VC'");
    }

    // The menu opens every catalog through the registry; the main window's preview shows
    // the open one's report.
    void openedFromTheMenu_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("TFRM100") << "TFRM100"
                                 << "Centros de Atención";
        QTest::newRow("TFRM105") << "TFRM105"
                                 << "Áreas de Servicio Larvento";
        QTest::newRow("TFRM102") << "TFRM102"
                                 << "Centros de Atención / Areas de Venta Larvento";
        QTest::newRow("TFRM101") << "TFRM101"
                                 << "Clinicas por Areas de Ventas";
        QTest::newRow("TFRMDatosCaja") << "TFRMDatosCaja"
                                       << "Datos Caja";
    }
    // Opens a window by its class name, previews it through the main window and closes it,
    // checking that the registry knows it just for that time.
    void openedFromTheMenu()
    {
        QFETCH(QString, clase);
        QFETCH(QString, titulo);
        QVERIFY(ventanas::disponible(clase));
        QWidget* w = m_main->AbrirVentana(clase, clase);
        QVERIFY(w);
        QCOMPARE(ventanas::abierta(clase), w);
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        m_main->A1Click();
        // A single output shows that the main window printed the report of the open catalog and
        // nothing besides.
        QCOMPARE(sink.count(), 1);
        // On a failure the printed texts are joined into the message, so the title that did appear
        // can be read.
        QVERIFY2(textos(sink).contains(titulo), qPrintable(textos(sink).join('|')));
        QVERIFY(m_main->CerrarVentana());
        // A widget released with deleteLater is destroyed only when its DeferredDelete event is
        // delivered, and processEvents alone may not do that here. Sending it now lets the next
        // line see the registry without the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ventanas::abierta(clase));
    }

private:
    // Owns the test station, and through it the installation and the main window.
    std::unique_ptr<EstacionCatalogos> m_estacion;
    // Borrowed from the station and never deleted here; used to change settings.
    TestInstallation* m_inst = nullptr;
    TFRM000* m_main = nullptr;
};

// Supplies the program's main for this class. The .moc include after it is needed because a
// Q_OBJECT class defined in a .cpp file has its meta-object code compiled in that same file.
KADMO_TEST_MAIN(TestCatalogos)
#include "test_catalogos.moc"
