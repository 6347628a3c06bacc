// Patient classes, service rules and their discounts, external laboratories and the exchange
// rate: each catalog as its user works it, on the demo campus's real database.
#include "cajareal.h"
#include "catalogosprueba.h"
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/catalogos/enlacecatalogos.h"
#include "client/catalogos/tfrm103.h"
#include "client/catalogos/tfrm104.h"
#include "client/catalogos/tfrm106.h"
#include "client/catalogos/tfrm111.h"
#include "client/data/tdmfinanzas.h"

#include "client/data/tdmodonto.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include <QCompleter>
#include <QStandardItemModel>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::Messages;
using kadmo::test::TestInstallation;

using namespace kadmo::test::catalogos;

namespace {

// The user's part in a modal dialog, then its close button.
kadmo::Modal::Handler yCerrar(std::function<void(QDialog*)> parte)
{
    // parte is copied into the handler, so the temporary it came from may go. Lambdas passed in by
    // reference capture still need their locals alive while the dialog runs. A QVERIFY that fails
    // inside parte returns from parte alone, so the dialog is still rejected and the test is not
    // left waiting in it.
    return [parte](QDialog* d) {
        parte(d);
        d->reject();
        return int(QDialog::Rejected);
    };
}

} // namespace

// Runs the catalog windows of four areas against one shared station and its database. Qt Test
// calls the slots in the order declared, and rows written by one test are there for the next, so
// tests either clean up after themselves or reset their table first. Windows are made with new and
// deleted by the test, while the datasets belong to the shared data modules and are read directly
// to see what the window did. Ban tells whether a window is in edit mode (true) or back on its
// list (false).
class TestCatalogosClases : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The station owns the installation and the main window. The two raw pointers taken from
        // it are borrowed and hold good until cleanupTestCase resets it.
        m_estacion = std::make_unique<EstacionCatalogos>();
        m_inst = &m_estacion->instalacion();
        m_main = &m_estacion->main();
        // The access level decides whether a saved rate reaches the main window's displays.
        // ratePublishedAfterEachChange changes it midway and puts AM back at its end.
        m_main->Login.Acceso = "AM";
    }
    void cleanupTestCase()
    {
        // The discounts dialog is a global that the tests use but do not delete, so it goes here,
        // before the station. Deleting a null pointer does nothing, so a run that stops early is
        // no problem.
        delete FRM104a;
        m_estacion.reset();
    }

    // ---------------------------------------------------------------- patient classes

    void classChecks_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("tecleado");
        QTest::addColumn<QString>("mensaje"); // empty: passes
        const QString mayor = "La Prestación debe ser mayor que cero.";
        const QString existe = "La Prestación ya existe vuelva a intentar";
        // An empty key, a zero and a negative one share a single message: the check is "greater
        // than zero", and null counts as failing it.
        QTest::newRow("empty key") << "PRESTACION" << QVariant() << mayor;
        QTest::newRow("key 0") << "PRESTACION" << QVariant(0) << mayor;
        QTest::newRow("negative key") << "PRESTACION" << QVariant(-3) << mayor;
        // The typed number is compared as text with the start of the stored ones. Typed 1 begins
        // the stored 12 and is refused; typed 120 does not begin 12, so that row passes. Key 7
        // passes as long as no stored class number begins with 7.
        QTest::newRow("key 1 while 12 exists") << "PRESTACION" << QVariant(1) << existe;
        QTest::newRow("key 7") << "PRESTACION" << QVariant(7) << "";
        QTest::newRow("key 120 while 12 exists") << "PRESTACION" << QVariant(120) << "";
        QTest::newRow("empty description") << "DESCRIPCION" << QVariant("") << "Campo Obligatorio, vuelva a intentar";
        // Typed in lower case and still found, so the comparison does not depend on the case the
        // user types.
        QTest::newRow("description prefix") << "DESCRIPCION" << QVariant("publico")
                                            << "Esta descripción ya existe en la lista de prestaciones, vuelva a "
                                               "intentar";
    }
    void classChecks()
    {
        QFETCH(QString, campo);
        QFETCH(QVariant, tecleado);
        QFETCH(QString, mensaje);
        // Runs once per data row, so it must stand being repeated: "update or insert ... matching"
        // writes over class 12 where a plain insert would add it a second time or fail.
        sql("update or insert into prestaciones (prestacion, descripcion) values (12, 'DOCE') matching (prestacion)");
        auto* w = new TFRM103(nullptr);
        w->BitBtn1Click();
        // With no answers scripted, this row may raise a message to read but no question to
        // answer. The script has to exist before teclear, since the boxes come up during that
        // call.
        Messages::Script s;
        // teclear gives true when the value is accepted and the grid can go on to the next column.
        // Here false means refused; where the last column saves the row, it also comes back false.
        QCOMPARE(teclear(*w, campo, tecleado), mensaje.isEmpty());
        QCOMPARE(s.texts(), mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        // A refused key is emptied rather than left in the row, so it cannot be saved by moving
        // on.
        if (!mensaje.isEmpty() && campo == "PRESTACION")
            QVERIFY(DMOdonto->Prestaciones->fieldByName(campo).isNull());
        // Cancels the inserted row before closing, so that no half-typed class is pending in the
        // shared dataset when the next data row opens its own window.
        w->BitBtn4Click();
        w->close();
        delete w;
        // The global pointer must not be left aimed at the deleted window.
        QVERIFY(!FRM103);
    }

    void classInsertEditDeleteAndReport()
    {
        auto* w = new TFRM103(nullptr);
        Dataset* d = DMOdonto->Prestaciones;
        // BENEFICIARIO is hidden while government accounting is off, which makes DESCRIPCION the
        // last column to fill in and therefore the one that saves.
        QVERIFY(w->DBGrid1->isColumnHidden(w->columna("BENEFICIARIO")));
        // Without government accounting a new description that passes saves the row at once.
        w->BitBtn1Click();
        QVERIFY(teclear(*w, "PRESTACION", 8));
        {
            Messages::Script s({true});
            // The answer is Yes and the row is saved, yet teclear gives false: after a save there
            // is no next column to go to. The count in the table is what proves the save.
            QVERIFY(!teclear(*w, "DESCRIPCION", "hijo de alumno"));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"});
        }
        QCOMPARE(cuenta("prestaciones", "prestacion = 8 and descripcion = 'HIJO DE ALUMNO'"), 1);
        // Back on the list, and standing on the row just saved rather than on the first one.
        QVERIFY(!w->Ban);
        QCOMPARE(d->fieldByName("PRESTACION").asInteger(), 8);

        // "No" drops the change and shows the list again on the row.
        w->DBGrid1DblClick();
        QVERIFY(w->Ban);
        {
            // One answer, No. The text typed is dropped, which the unchanged description in the
            // table confirms.
            Messages::Script s({false});
            teclear(*w, "DESCRIPCION", "otra cosa");
        }
        QVERIFY(!w->Ban);
        QCOMPARE(cuenta("prestaciones", "prestacion = 8 and descripcion = 'HIJO DE ALUMNO'"), 1);
        QCOMPARE(d->fieldByName("PRESTACION").asInteger(), 8);

        // Under government accounting the holder class follows, stored by its first character.
        m_inst->setSetting("Contabilidad", "gubernamental", "S");
        // The window is closed and made again because the column's visibility is checked on a
        // window opened under the new setting.
        w->close();
        delete w;
        w = new TFRM103(nullptr);
        QVERIFY(!w->DBGrid1->isColumnHidden(w->columna("BENEFICIARIO")));
        QVERIFY(d->locate("PRESTACION", 8));
        w->DBGrid1DblClick();
        // the stored row's own description is found by the prefix check, as its users know it
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "DESCRIPCION", "HIJO DE ALUMNO"));
            QCOMPARE(s.count(), 1);
        }
        // Passes because no stored description begins with it: it shares just "HIJO DE A" with the
        // stored HIJO DE ALUMNO. It returns true and raises no question, since the holder column
        // is now visible and comes after it.
        QVERIFY(teclear(*w, "DESCRIPCION", "hijo de academico"));
        {
            Messages::Script s({true});
            // The whole list entry is typed but 6 alone is stored. The holder column is the last
            // one here, so this is the step that asks and saves.
            QVERIFY(!teclear(*w, "BENEFICIARIO", "6 - CONYUGE DE EMPLEADO ACDEMICO"));
        }
        QCOMPARE(cuenta("prestaciones", "prestacion = 8 and descripcion = 'HIJO DE ACADEMICO' and beneficiario = '6'"),
                 1);
        // The text shown is looked up from the stored character 6, not kept from what was typed,
        // which is why the two wordings differ.
        QCOMPARE(d->fieldByName("Descrip").asString().trimmed(), QString("BENEFICIARIO DE JUBILADO"));
        {
            // The sink keeps the report's output in memory so that its texts can be searched. The
            // preview must run while the sink is in scope.
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w->previewReport();
            for (const char* esperado : {"Clasificación de Pacientes", "Tipo de Paciente", "Beneficiario",
                                         "HIJO DE ACADEMICO", "BENEFICIARIO DE JUBILADO"})
                QVERIFY2(textos(sink).contains(esperado), esperado);
        }
        // The setting goes back to N while the same window stays open: the report reads it when it
        // is produced, so its holder column disappears without a new window.
        m_inst->setSetting("Contabilidad", "gubernamental", "N");
        {
            // A fresh sink, because texts captured by the first preview would still contain the
            // holder caption.
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w->previewReport();
            QVERIFY(!textos(sink).contains("Beneficiario"));
        }

        // Delete: an information box; No keeps it, Yes removes it.
        QVERIFY(d->locate("PRESTACION", 8));
        {
            // The delete acts on the dataset's current row, hence the locate before each attempt.
            // The first answer is No and the row must still be in the table afterwards.
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("Desea borrar este registro?"));
            QCOMPARE(s.last().caption, QString("Información"));
        }
        QCOMPARE(cuenta("prestaciones", "prestacion = 8"), 1);
        QVERIFY(d->locate("PRESTACION", 8));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("prestaciones", "prestacion = 8"), 0);
        QVERIFY(!w->Ban);
        w->close();
        delete w;
    }

    // ---------------------------------------------------------------- service rules

    void ruleDefaultsAgesAndDelete()
    {
        // Area 9 is created for this test and linked to centre CA, so it is sure to start without
        // a rule. The link and the area are removed at the end, the link first as it refers to the
        // area.
        sql("insert into areaventa (tipo_prod, descr, ciudad) values (9, 'ORTODONCIA', 'LRV')");
        sql("insert into serviciosxctro (centro, tipo_prod) values ('CA', 9)");
        auto* w = new TFRM104(nullptr);
        QVERIFY(!w->BitBtn1->isEnabled());
        // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the
        // user, so the test calls the window's own handlers after setting each list.
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        QVERIFY(!w->BitBtn1->isEnabled()); // no area yet
        w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(9));
        w->AreaElegida();
        Dataset* d = DMOdonto->ClasifServicios;
        // The area has no rule yet, which is exactly when a new one may be inserted. Discounts
        // hang from a stored rule, so their button stays off until there is one.
        QVERIFY(d->isEmpty());
        QVERIFY(w->BitBtn1->isEnabled());
        QVERIFY(!w->BtnDescuentos->isEnabled());
        w->BitBtn1Click();
        QCOMPARE(d->fieldByName("TIPO_PROD").asInteger(), 9);
        QCOMPARE(d->fieldByName("CIUDAD").asString(), QString("LRV"));
        // A new rule starts complete: the flags hold N and the ages 0 instead of null, so the
        // columns the user skips are still saved with a value.
        for (const char* c : {"APLICA_ANTICIPO", "APLICADESC", "REQUIERE_EDAD"})
            QCOMPARE(d->fieldByName(c).asString(), QString("N"));
        QCOMPARE(d->fieldByName("EDADMIN").asInteger(), 0);
        QCOMPARE(d->fieldByName("EDADMAX").asInteger(), 0);
        QCOMPARE(d->fieldByName("CLDescr").asString().trimmed(), QString("ORTODONCIA"));
        // With REQUIERE_EDAD at N the ages cannot be typed. The model decides this per column from
        // the current row's value.
        QVERIFY(w->Modelo->columnReadOnly("EDADMIN"));
        QVERIFY(w->Modelo->columnReadOnly("EDADMAX"));
        // Ticking "Req. Edad" opens the ages at once; clearing it closes them.
        const QModelIndex req = w->Modelo->index(w->Modelo->currentRow(), w->columna("REQUIERE_EDAD"));
        // Setting the check state through the model is what a click on the grid's check box does,
        // so this exercises the reaction to the tick without a mouse.
        w->Modelo->setData(req, Qt::Checked, Qt::CheckStateRole);
        QVERIFY(!w->Modelo->columnReadOnly("EDADMIN"));
        w->Modelo->setData(req, Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(w->Modelo->columnReadOnly("EDADMAX"));
        // Ticked once more because the steps below type both ages, and they are closed while the
        // box is clear.
        w->Modelo->setData(req, Qt::Checked, Qt::CheckStateRole);
        QVERIFY(teclear(*w, "REQUIERE_EDAD", "S"));
        // Minimum first, then maximum: leaving EDADMAX triggers the save question, so EDADMIN must
        // already hold its 6.
        QVERIFY(teclear(*w, "EDADMIN", 6));
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "EDADMAX", 18)); // the last column saves
            QCOMPARE(s.texts(), QStringList{"¿La información es correcta?"});
        }
        // Checks the typed values together with the untouched defaults, so a default lost on the
        // way to the table would show here too.
        QCOMPARE(cuenta("clasifservicios",
                        "tipo_prod = 9 and ciudad = 'LRV' and requiere_edad = 'S' and edadmin = 6 and edadmax = 18 "
                        "and aplicadesc = 'N' and aplica_anticipo = 'N'"),
                 1);
        // An area has one rule: no second one is offered.
        QVERIFY(!w->BitBtn1->isEnabled());
        QVERIFY(w->BitBtn2->isEnabled());
        QVERIFY(w->BtnDescuentos->isEnabled());
        // A stored rule keeps its key; the ages follow its own "Req. Edad".
        w->DBGrid1DblClick();
        // While a rule is being edited its discounts cannot be opened; the button was on a moment
        // ago, when the list was shown.
        QVERIFY(!w->BtnDescuentos->isEnabled());
        // Column 0 of a stored rule lacks the editable flag, which keeps the area the rule belongs
        // to from being changed.
        QVERIFY(!(w->Modelo->flags(w->Modelo->index(w->Modelo->currentRow(), 0)) & Qt::ItemIsEditable));
        // The stored rule has S, so its ages are open as soon as editing starts, without ticking
        // anything again.
        QVERIFY(!w->Modelo->columnReadOnly("EDADMIN"));
        w->BitBtn4Click();
        // After the cancel it is enough that either the ages are closed or the window has left
        // edit mode.
        QVERIFY(w->Modelo->columnReadOnly("EDADMIN") || !w->Ban);

        {
            Messages::Script s({false});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("Desea borrar este servicio?"));
        }
        QCOMPARE(cuenta("clasifservicios", "tipo_prod = 9"), 1);
        {
            Messages::Script s({true});
            w->BitBtn2Click();
        }
        QCOMPARE(cuenta("clasifservicios", "tipo_prod = 9"), 0);
        // With its one rule gone the area can be given a new one again.
        QVERIFY(w->BitBtn1->isEnabled());
        w->close();
        delete w;
        sql("delete from serviciosxctro where tipo_prod = 9");
        sql("delete from areaventa where tipo_prod = 9");
    }

    // Two centres of the campus discount one area at different rates: closing the dialog
    // after either keeps "Aplica Descto." while any of them has rows.
    void discountsOfTwoCentres()
    {
        // A second centre in the same city, offering the same area 6. The rule with its APLICADESC
        // flag is shared by the area, while the discount rows are kept per centre, and the test is
        // about keeping these two in step.
        sql("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUES', 'LRV')");
        sql("insert into serviciosxctro (centro, tipo_prod) values ('CB', 6)");
        sql("update or insert into prestaciones (prestacion, descripcion) values (12, 'DOCE') matching (prestacion)");
        auto* w = new TFRM104(nullptr);
        // Centre first, then area: both are needed before the window shows a rule. Calling this
        // again with another centre changes which discount rows the dialog will list, not the
        // rule.
        auto elegir = [w](const char* centro) {
            w->Centro->setCurrentIndex(w->Centro->findData(centro));
            w->CentroElegido();
            w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(6));
            w->AreaElegida();
        };
        // One discount row in the dialog for the current centre, typed and saved.
        auto descontar = [](int clase, int porcentaje, const QString& rechazo = QString()) {
            ListaDescuentos* l = FRM104a->Lista;
            l->BitBtn1Click();
            QCOMPARE(DMOdonto->Prestacionxserv->fieldByName("PRESTACION").asInteger(), 0);
            {
                Messages::Script s;
                // False in both outcomes, so it cannot tell them apart. An accepted class shows no
                // message and puts the cursor on EDAD; a refused one shows the message.
                const bool paso = teclear(*l, "PRESTACION", clase);
                if (!rechazo.isEmpty()) {
                    QVERIFY(!paso);
                    QCOMPARE(s.texts(), QStringList{rechazo});
                    // The refused row has to be cancelled, or the dialog would go on to its next
                    // step with an unfinished insert.
                    l->BitBtn4Click();
                    return;
                }
                QVERIFY(!paso); // on to the age, past the class's description
                QCOMPARE(l->DBGrid1->currentIndex().column(), l->columna("EDAD"));
            }
            // Age 0 is accepted as a value. The percentage comes last and is the column that
            // raises the save question.
            QVERIFY(teclear(*l, "EDAD", 0));
            Messages::Script s({true});
            QVERIFY(!teclear(*l, "PORCENT", porcentaje));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"});
        };
        elegir("CA");
        // The starting point matters: the rule has no discounts yet, so the S found after closing
        // comes from the rows added here.
        QCOMPARE(DMOdonto->ClasifServicios->fieldByName("APLICADESC").asString(), QString("N"));
        {
            // The script must be in place before BtnDescuentosClick, because the dialog runs
            // inside that call and the lambda plays the user meanwhile. What follows the click
            // therefore sees the state after closing.
            kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {
                QCOMPARE(FRM104a->TipoServicio->text(), w->TipoServicio->currentText());
                QVERIFY(DMOdonto->Prestacionxserv->isEmpty());
                // With no discount listed there is nothing to delete, so the button is off.
                QVERIFY(!FRM104a->Lista->BitBtn2->isEnabled());
                descontar(1, 40);
                // class 12 while 1 is stored passes; class 1 while 12 is stored is refused
                descontar(12, 15);
                QCOMPARE(DMOdonto->Prestacionxserv->recordCount(), 2);
            }));
            w->BtnDescuentosClick();
            // Makes sure the dialog really opened once; otherwise the checks in the lambda would
            // not have run and nobody would notice.
            QCOMPARE(dialogo.count(), 1);
        }
        QCOMPARE(cuenta("prestacionxserv", "centro = 'CA' and tipo_prod = 6 and prestacion = 1 and porcent = 40"), 1);
        // Closing the dialog turns the flag to S in the table. The line after checks that the open
        // dataset was refreshed too, so the window does not go on showing N.
        QCOMPARE(uno("select aplicadesc from clasifservicios where tipo_prod = 6").toString().trimmed(), QString("S"));
        QCOMPARE(DMOdonto->ClasifServicios->fieldByName("APLICADESC").asString(), QString("S"));

        // The other centre: its own rate for the same class; no rows there yet.
        elegir("CB");
        {
            kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {
                QVERIFY(DMOdonto->Prestacionxserv->isEmpty());
                // closing with no rows of its own keeps the other centre's discounts on
            }));
            w->BtnDescuentosClick();
        }
        // CB has no rows, but CA still has classes 1 and 12. Had closing looked at the current
        // centre alone, this would now be N.
        QCOMPARE(uno("select aplicadesc from clasifservicios where tipo_prod = 6").toString().trimmed(), QString("S"));
        {
            // Class 1 at 60 is accepted here although CA has class 1 at 40: the check for repeated
            // classes stays within the centre and area shown.
            kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) { descontar(1, 60); }));
            w->BtnDescuentosClick();
        }
        QCOMPARE(cuenta("prestacionxserv", "centro = 'CB' and tipo_prod = 6 and prestacion = 1 and porcent = 60"), 1);

        // Back at the first centre: class 1 again is refused; deleting both rows leaves the
        // other centre's row, so the rule still applies discounts.
        elegir("CA");
        {
            kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {
                // Done first, while class 1 is still stored for CA, since the refusal depends on
                // finding it. The 10 is not typed: the lambda returns after the class is refused.
                descontar(1, 10, "Esta prestación ya existe para este tipo de servicio, vuelva a intentar");
                // Class 12 is removed behind the dialog's back, so FormActivate is called to read
                // the rows again. Two rows become one, class 1, which is then deleted with the
                // button.
                sql("delete from prestacionxserv where centro = 'CA' and tipo_prod = 6 and prestacion = 12");
                FRM104a->FormActivate();
                QCOMPARE(DMOdonto->Prestacionxserv->recordCount(), 1);
                {
                    Messages::Script s({true});
                    FRM104a->Lista->BitBtn2Click();
                    QCOMPARE(s.last().text, QString("Desea borrar este servicio?"));
                }
                QVERIFY(DMOdonto->Prestacionxserv->isEmpty());
            }));
            w->BtnDescuentosClick();
        }
        // CA is left with nothing, yet the rule keeps S because of CB's row at 60.
        QCOMPARE(uno("select aplicadesc from clasifservicios where tipo_prod = 6").toString().trimmed(), QString("S"));
        // ... and once no centre discounts the area, it is off.
        sql("delete from prestacionxserv where centro = 'CB'");
        {
            // The rows were deleted by SQL, which does not touch the flag. Opening and closing the
            // dialog, with nothing done in it, is enough to work it out again.
            kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {}));
            w->BtnDescuentosClick();
        }
        QCOMPARE(uno("select aplicadesc from clasifservicios where tipo_prod = 6").toString().trimmed(), QString("N"));
        w->close();
        delete w;
        // The centre's link to the area goes before the centre itself, the reverse of how they
        // were added.
        sql("delete from serviciosxctro where centro = 'CB'");
        sql("delete from ctroatencion where centro = 'CB'");
    }

    void discountOutOfRangeIsRefused()
    {
        auto* w = new TFRM104(nullptr);
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        // Area 5 already applies discounts, so the S expected at the end shows that a refused row
        // changes nothing in the rule.
        w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(5));
        w->AreaElegida();
        kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {
            ListaDescuentos* l = FRM104a->Lista;
            l->BitBtn1Click();
            // The result is not checked because an accepted class gives false as well in this
            // list.
            teclear(*l, "PRESTACION", 4);
            // Created after the class has been typed, so it holds the percentage's message and
            // nothing from before.
            Messages::Script s;
            QVERIFY(!teclear(*l, "PORCENT", 120));
            QCOMPARE(s.texts(), QStringList{"El porcentaje de descuento debe estar entre 0 y 100."});
            // Still editing after the refusal. The dialog is then closed with this row unfinished,
            // and the count of class 4 afterwards proves that closing does not save it.
            QVERIFY(l->Ban);
        }));
        w->BtnDescuentosClick();
        QCOMPARE(cuenta("prestacionxserv", "tipo_prod = 5 and prestacion = 4"), 0);
        QCOMPARE(uno("select aplicadesc from clasifservicios where tipo_prod = 5").toString().trimmed(), QString("S"));
        w->close();
        delete w;
    }

    // "No" to the save question drops the row typed; the dialog stays in edit mode and nothing
    // reaches the database.
    void discountNoToTheSaveQuestionDiscardsTheRow()
    {
        auto* w = new TFRM104(nullptr);
        w->Centro->setCurrentIndex(w->Centro->findData("CA"));
        w->CentroElegido();
        w->TipoServicio->setCurrentIndex(w->TipoServicio->findData(5));
        w->AreaElegida();
        // Counts area 5 in the whole table, for all centres, whereas filas inside the dialog
        // counts the rows it lists. Both must be the same afterwards.
        const int antes = cuenta("prestacionxserv", "tipo_prod = 5");
        kadmo::Modal::Script dialogo(yCerrar([&](QDialog*) {
            ListaDescuentos* l = FRM104a->Lista;
            const int filas = DMOdonto->Prestacionxserv->recordCount();
            l->BitBtn1Click();
            teclear(*l, "PRESTACION", 7);
            QVERIFY(teclear(*l, "EDAD", 0));
            Messages::Script s({false});
            QVERIFY(!teclear(*l, "PORCENT", 30));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"});
            // The insert is over and the list is as long as before, so the typed row is gone and
            // not merely unsaved.
            QVERIFY(DMOdonto->Prestacionxserv->state() != kadmo::DatasetState::Insert);
            QCOMPARE(DMOdonto->Prestacionxserv->recordCount(), filas);
            // Unlike the patient classes, where No goes back to the list, this list stays in edit
            // mode after it.
            QVERIFY(l->Ban);
        }));
        w->BtnDescuentosClick();
        QCOMPARE(cuenta("prestacionxserv", "tipo_prod = 5"), antes);
        QCOMPARE(cuenta("prestacionxserv", "tipo_prod = 5 and prestacion = 7"), 0);
        w->close();
        delete w;
    }

    void ruleReportBandsFollowTheData()
    {
        auto* w = new TFRM104(nullptr);
        // Closed so that the preview has to open it again and prints the rows as they are now,
        // whatever an earlier report left open.
        DMOdonto->ClasifServiciosR->close();
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        w->previewReport();
        // One entry per text printed, so contains and count match whole texts. The discount
        // caption is counted against the rules with at least one discount row; exists counts a
        // rule once however many rows it has.
        const QStringList t = textos(sink);
        for (const char* esperado : {"Clasificación de Servicios Prestados", "Centro de Atención", "CLINICA ARBOLADA",
                                     "Area de Atención", "Edad Minima", "Aplica Descuento", "50 %", "30 %"})
            QVERIFY2(t.contains(esperado), esperado);
        // Area 1 has no discounts: its band has no discount captions, area 3 has them.
        QCOMPARE(t.count("Porcentaje Descuento"), cuenta("clasifservicios r", "exists (select 1 from prestacionxserv x "
                                                                              "where x.tipo_prod = r.tipo_prod)"));
        // Zero prints no digit, just the blank and the sign, while 25 gives "25 %".
        QCOMPARE(TFRM104::formatoPorcentaje(0), QString(" %"));
        QCOMPARE(TFRM104::formatoPorcentaje(25), QString("25 %"));
        w->close();
        delete w;
    }

    // ---------------------------------------------------------------- laboratories

    void laboratories()
    {
        // The accounts live in the finance database, apart from the laboratories' own table. The
        // matrix row names account 2-1-1-9-1, and the three accounts inserted below it are the
        // ones the window then offers.
        const QString fin = Installation::financeDatabase();
        TestInstallation::exec(fin, "insert into cg_matrizdi (generoid_a, grupoid_a, cgrubroid_a, cuentaid_a, "
                                    "subctaid_a) values (2, 1, 1, 9, 1)");
        // The number takes the place of both %1 marks and the name that of %2, so 7 gives the
        // nomenclature 2-1-1-9-1-7 that is checked later on.
        for (const auto& [id, nombre] :
             QList<QPair<int, QString>>{{12, "LAB DOCE"}, {123, "LAB CIENTO VEINTITRES"}, {7, "LAB SIETE"}})
            TestInstallation::exec(fin, QString("insert into cg_subsubcta (generoid, grupoid, cgrubroid, cuentaid, "
                                                "subctaid, subsubctaid, descripcion, nomenclatura) values "
                                                "(2, 1, 1, 9, 1, %1, '%2', '2-1-1-9-1-%1')")
                                            .arg(id)
                                            .arg(nombre));
        // Laboratory 123 belongs to another campus. It is not listed in the window but still
        // counts when a new number is checked, which the refusal of 12 depends on.
        sql("insert into labexternos (subsubcta, descr, campus, activo) values (123, 'LAB CIENTO VEINTITRES', 'QTR', "
            "'S')");
        auto* w = new TFRM106(nullptr);
        Dataset* d = DMOdonto->LabExterno;
        QVERIFY(d->isEmpty()); // the campus has none: the other campus's is not listed
        QCOMPARE(DMFinanzas->csubsubcta->recordCount(), 3);
        w->BitBtn1Click();
        // A new laboratory starts active and belongs to the campus in use; neither is typed by the
        // user.
        QCOMPARE(d->fieldByName("ACTIVO").asString(), QString("S"));
        QCOMPARE(d->fieldByName("CAMPUS").asString(), QString("LRV"));
        {
            // 12 is taken by 123 on another campus (prefix of the number's text)
            Messages::Script s;
            // Columns 0 and 1 are addressed by position. Typed 12 begins the stored 123, so it is
            // refused and the field emptied, although account 12 itself exists.
            QVERIFY(!teclearEn(*w, 0, 12));
            QCOMPARE(s.texts(), QStringList{TFRM106::YaRegistrado});
            QVERIFY(d->fieldByName("SUBSUBCTA").isNull());
        }
        // Choosing the account fills in its description and nomenclature from the finance data.
        // Column 0 takes the number but shows the laboratory's name.
        QVERIFY(teclearEn(*w, 0, 7));
        QCOMPARE(d->fieldByName("DESCR").asString().trimmed(), QString("LAB SIETE"));
        QCOMPARE(d->fieldByName("NOMENCLATURA").asString().trimmed(), QString("2-1-1-9-1-7"));
        QCOMPARE(w->Modelo->index(w->Modelo->currentRow(), 0).data().toString(), QString("LAB SIETE"));
        QVERIFY(teclearEn(*w, 1, 7));
        {
            Messages::Script s;
            QVERIFY(!teclear(*w, "DOMICILIO", ""));
            QCOMPARE(s.texts(), QStringList{"Campo Obligatorio, vuelva a intentar"});
        }
        QVERIFY(teclear(*w, "DOMICILIO", "av. juarez 10"));
        w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), w->columna("ACTIVO")), Qt::Unchecked,
                           Qt::CheckStateRole);
        // False here is not a refusal: RFC is the grid's last column, and the user goes on to the
        // details page to finish the row.
        QVERIFY(!teclear(*w, "RFC", "lse010101aaa")); // on to the details page
        // A phone typed in part is not saved.
        w->Telefono->setFocus();
        w->Telefono->setText("(81)123-45");
        // setText does not emit textEdited, which Qt keeps for changes made by the user, so it is
        // emitted by hand to make the window take the text as typed.
        emit w->Telefono->textEdited(w->Telefono->text());
        {
            Messages::Script s({true});
            // Stands for Enter in the last field of the details page, the step that tries to save.
            // The last box is the one compared, with a Yes ready should a question come before it.
            w->Detalles->alUltimo("CORREO");
            QCOMPARE(s.last().text, kadmo::DBMaskEdit::TelefonoIncompleto);
        }
        // The row stays open with what was typed, so the user can complete the phone and try
        // again.
        QVERIFY(w->Ban);
        w->Telefono->setText("(81)123-4567");
        emit w->Telefono->textEdited(w->Telefono->text());
        // The program comes from the programs' list, by number; text that is no number is
        // refused with a message, at Enter and at the save, not dropped.
        QCOMPARE(w->Programas->rowCount(), DMFinanzas->Programas->recordCount());
        QCOMPARE(w->Programas->columnCount(), 2);
        QVERIFY(w->Programa->completer());
        w->Programa->setText("abc");
        emit w->Programa->textEdited("abc");
        {
            Messages::Script s;
            // First refusal, at Enter in the field itself. The same text is then refused at the
            // save, for a user who leaves the field some other way.
            QTest::keyClick(w->Programa, Qt::Key_Return);
            QCOMPARE(s.texts(), QStringList{TFRM106::ProgramaNoNumerico.arg("abc")});
        }
        {
            Messages::Script s({true});
            w->Detalles->alUltimo("CORREO");
            QCOMPARE(s.last().text, TFRM106::ProgramaNoNumerico.arg("abc"));
        }
        QVERIFY(w->Ban);
        // Two attempts to save have been refused by now, and neither left a row behind.
        QCOMPARE(cuenta("labexternos", "subsubcta = 7"), 0);
        // An empty program is allowed, so clearing it removes the last obstacle to saving.
        w->Programa->setText("");
        emit w->Programa->textEdited("");
        // Enter in the e-mail saves, also with no e-mail.
        {
            Messages::Script s({true});
            w->Detalles->alUltimo("CORREO");
            QCOMPARE(s.texts(), QStringList{"¿La Información es Correcta?"});
        }
        // The values are stored as the window turns them out: address and RFC in capitals, the
        // cleared tick as N, and the phone with its area code filled to three places, so (81)
        // becomes ( 81).
        QCOMPARE(cuenta("labexternos", "subsubcta = 7 and campus = 'LRV' and activo = 'N' and descr = 'LAB SIETE' and "
                                       "domicilio = 'AV. JUAREZ 10' and rfc = 'LSE010101AAA' and "
                                       "telefono = '( 81)123-4567' and nomenclatura = '2-1-1-9-1-7'"),
                 1);
        QVERIFY(!w->Ban);
        QCOMPARE(d->fieldByName("SUBSUBCTA").asInteger(), 7);
        {
            kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
            w->previewReport();
            for (const char* esperado :
                 {"Laboratorios Externos Larvento", "Subsubcta", "Correo Electrónico", "LAB SIETE", "( 81)123-4567"})
                QVERIFY2(textos(sink).contains(esperado), esperado);
        }
        // Edit: "No" runs cancel; the stored row is as it was.
        w->DBGrid1DblClick();
        QVERIFY(w->Ban);
        teclear(*w, "DOMICILIO", "otra");
        {
            // No to the question of the save button. The new address is dropped and the table
            // still has the first one.
            Messages::Script s({false});
            w->BitBtn3Click();
        }
        QVERIFY(!w->Ban);
        QCOMPARE(uno("select domicilio from labexternos where subsubcta = 7").toString(), QString("AV. JUAREZ 10"));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
            QCOMPARE(s.last().text, QString("¿Desea borrar esta Información?"));
        }
        QCOMPARE(cuenta("labexternos", "subsubcta = 7"), 0);
        // Empty although a laboratory remains in the table: number 123 is of the other campus and
        // is not listed. The final delete removes it as well.
        QVERIFY(d->isEmpty());
        w->close();
        delete w;
        sql("delete from labexternos");
    }

    // ---------------------------------------------------------------- exchange rate

    void rateChecks()
    {
        // Counts on the demo's single rate, dated today. It has to run before the tests below,
        // which empty the table and put in rates of their own.
        auto* w = new TFRM111(nullptr);
        w->BitBtn1Click();
        Dataset* d = DMOdonto->TipoCambio;
        QCOMPARE(d->fieldByName("FECHA").value().toDate(), kadmo::Clock::today());
        {
            Messages::Script s;
            // Zero is treated like an empty field and gets the mandatory-field message.
            QVERIFY(!teclear(*w, "TIPO_CAM", 0));
            QCOMPARE(s.texts(), QStringList{"Campo Obligatorio, vuelva a intentar"});
        }
        {
            // today already has the demo's rate
            Messages::Script s;
            // The new row proposes today's date, which already has a rate, so any valid figure is
            // refused until the date is changed, and the field is emptied.
            QVERIFY(!teclear(*w, "TIPO_CAM", 18.1));
            QCOMPARE(s.texts(), QStringList{TFRM111::TipoDuplicado});
            QVERIFY(d->fieldByName("TIPO_CAM").isNull());
        }
        w->BitBtn4Click();
        QCOMPARE(cuenta("tipocambio", "1 = 1"), 1);
        w->close();
        delete w;
    }

    // The rate typed at the keyboard in the window's grid: what is no number, a zero and a
    // negative rate are each told, and each time the keyboard is back in the rate's cell to
    // type it again; a rate dated before the one in force is saved only when the
    // administrator, told that it will be the rate in force, says so.
    void rateAtTheKeyboard()
    {
        // A single known rate, 17.5 for today, so that the rate in force named in the warning is
        // certain.
        sql("delete from tipocambio");
        sql("insert into tipocambio (fecha, tipo_cam) values (current_date, 17.5)");
        auto* w = new TFRM111(nullptr);
        w->show();
        w->activateWindow();
        // Keys go to the widget with the focus, and there is none until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        Dataset* d = DMOdonto->TipoCambio;
        // Dereferences the parse result unchecked, so it is meant for literals that are valid
        // amounts.
        auto m = [](const char* t) { return *kadmo::Currency::fromString(QString::fromLatin1(t)); };
        // An item view makes its cell editor a child of the viewport. Focus on such a child, an
        // open editor and the right column together mean that the next key typed goes into the
        // rate.
        auto enLaCelda = [w] {
            QWidget* f = QApplication::focusWidget();
            return w->DBGrid1->editing() && f && f->parentWidget() == w->DBGrid1->viewport()
                   && w->DBGrid1->currentIndex().column() == w->columna("TIPO_CAM");
        };
        auto teclas = [](const QString& texto, Messages::Script& s) {
            // Each step then compares just the boxes it raised itself. The focus widget is looked
            // up again before Return because the first keys may have opened an editor.
            s.clear();
            QTest::keyClicks(QApplication::focusWidget(), texto);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The grid hands a cell's value over once the key is done with.
            QTest::qWait(20);
        };
        // The published rate is kept to show that it does not move while the save is declined.
        const kadmo::Currency antes = m_main->Login.TC;
        w->BitBtn1->click();
        const QDate ayer = kadmo::Clock::today().addDays(-1);
        // The date is written straight to the field, not through the grid, so the model is told to
        // take the row's values again.
        d->fieldByName("FECHA").setValue(ayer);
        w->Modelo->currentRowValuesChanged();
        {
            Messages::Script s;
            // A lone minus can be typed, being the start of a negative number, but it is not a
            // number by itself. The next steps type over it without clearing anything, so each
            // refusal must leave the cell ready for a new figure.
            teclas("-", s);
            QCOMPARE(s.texts(), QStringList{TFRM111::NoEsNumero.arg("-")});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QVERIFY(enLaCelda());
            teclas("0", s);
            QCOMPARE(s.texts(), QStringList{"Campo Obligatorio, vuelva a intentar"});
            QVERIFY(enLaCelda());
            teclas("-5", s);
            QCOMPARE(s.texts(), QStringList{"El tipo de cambio no puede ser negativo, vuelva a intentar"});
            QVERIFY(enLaCelda());
        }
        // Built from the date and rate being entered and those in force: 5 for yesterday against
        // 17.5 for today.
        const QString aviso = TFRM111::avisoFechaPasada(ayer, m("5"), kadmo::Clock::today(), m("17.5"));
        {
            // Told it would be the rate in force, the administrator does not save it.
            Messages::Script s({true, false});
            // Yes to the first question, No to the warning: the row is not saved, the published
            // rate stays and the window keeps editing, which the next block relies on.
            teclas("5", s);
            QCOMPARE(s.texts(), (QStringList{"La información es correcta?", aviso}));
            QVERIFY(w->Ban);
            QCOMPARE(cuenta("tipocambio", "1 = 1"), 1);
            QCOMPARE(m_main->Login.TC, antes);
        }
        {
            Messages::Script s({true, true});
            // Puts the cursor back in the rate's cell before typing again, since the block above
            // does not check where it was left.
            w->DBGrid1->focusColumn(w->columna("TIPO_CAM"));
            teclas("5", s);
            QCOMPARE(s.texts(), (QStringList{"La información es correcta?", aviso}));
            QVERIFY(!w->Ban);
            QCOMPARE(cuenta("tipocambio", "1 = 1"), 2);
            // Yesterday's 5 is now in force over today's 17.5: the rate entered last counts, not
            // the one with the latest date.
            QCOMPARE(m_main->Login.TC, m("5"));
        }
        w->close();
        delete w;
    }

    // The same grid by keys with boxes that take the keyboard as real ones do: a refused rate
    // or date is told once, and after every box the rate typed next goes into the rate's cell
    // and is saved.
    void rateKeysUnderRealBoxes_data()
    {
        // Each row gives the keys of a first attempt, the answers to its questions and the boxes
        // expected. The second attempt, which saves, is common to them all and lives in the test
        // itself.
        QTest::addColumn<QStringList>("pasos"); // "<Izq>", "<Tab>", "<Enter>" or text
        QTest::addColumn<QVariantList>("respuestas");
        QTest::addColumn<QStringList>("cajas");
        QTest::addColumn<int>("diasAtras"); // of the date saved
        const QDate hoy = kadmo::Clock::today();
        const QString pasada = hoy.addDays(-8).toString("dd/MM/yyyy");
        // The table will hold 17.5 for yesterday, so a rate of 18.10 dated eight days back is
        // older than the one in force and must raise this warning. A rate for today raises none.
        const QString aviso = TFRM111::avisoFechaPasada(hoy.addDays(-8), *kadmo::Currency::fromString("18.10"),
                                                        hoy.addDays(-1), *kadmo::Currency::fromString("17.5"));
        QTest::newRow("rate that is no number")
            << QStringList{"-", "<Enter>"} << QVariantList() << QStringList{TFRM111::NoEsNumero.arg("-")} << 0;
        // One step to the left of the rate is the date, so 18.10 is read as a date and refused.
        // The date keeps today's value, hence the 0 days.
        QTest::newRow("date refused") << QStringList{"<Izq>", "18.10", "<Enter>"} << QVariantList()
                                      << QStringList{"'18.10' no es una fecha válida."} << 0;
        // Yes to the first question and No to the warning, so the first attempt leaves the row
        // unsaved and still dated eight days back.
        QTest::newRow("past date not saved at first")
            << QStringList{"<Izq>", pasada, "<Enter>", "18.10", "<Enter>"} << QVariantList{true, false}
            << QStringList{"La información es correcta?", aviso} << 8;
    }
    void rateKeysUnderRealBoxes()
    {
        QFETCH(QStringList, pasos);
        QFETCH(QVariantList, respuestas);
        QFETCH(QStringList, cajas);
        QFETCH(int, diasAtras);
        // Each data row saves one rate, so the table is reset every time. Yesterday's date leaves
        // today free for the rows that save with the proposed date.
        sql("delete from tipocambio");
        sql("insert into tipocambio (fecha, tipo_cam) values (current_date - 1, 17.5)");
        // Closed with what it was left with whatever the row's outcome: the next row opens anew.
        std::unique_ptr<TFRM111> w(new TFRM111(nullptr));
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Hides the shared helper of the same name: this one sends real keys. It returns a text,
        // empty when all went well, because the Qt Test macros leave with a plain return and
        // cannot be used in a function that gives a value.
        auto teclear = [](const QStringList& teclas) {
            for (const QString& t : teclas) {
                QWidget* f = QApplication::focusWidget();
                if (!f)
                    return QStringLiteral("nada tiene el teclado para «%1»").arg(t);
                if (t == "<Izq>")
                    QTest::keyClick(f, Qt::Key_Left);
                else if (t == "<Tab>")
                    QTest::keyClick(f, Qt::Key_Tab);
                else if (t == "<Enter>")
                    QTest::keyClick(f, Qt::Key_Return);
                else
                    // Key by key to whatever has the keyboard then: the first one opens the cell.
                    for (const QChar c : t)
                        if (QWidget* g = QApplication::focusWidget())
                            QTest::keyClicks(g, QString(c));
                // Lets pending events run, so that the focus has settled, on a cell or after a
                // box, before the next step asks who has it.
                QTest::qWait(40);
            }
            return QString();
        };
        w->DBGrid1->setFocus();
        // The button's shortcut clicks it a moment later, as a button pressed shows itself.
        QTest::keyClick(w->DBGrid1, Qt::Key_I, Qt::AltModifier);
        // Waits for the click to take effect instead of checking at once.
        QTRY_VERIFY(w->Ban);
        // Has to match the data rows: with a past date the rate typed must be 18.10, the one in
        // the warning they expect.
        const QString tipo = diasAtras ? "18.10" : "19";
        const QDate fecha = kadmo::Clock::today().addDays(-diasAtras);
        {
            Messages::Script s;
            // Without answers in the data row none are queued, as those rows expect a message and
            // no question.
            for (const QVariant& r : respuestas)
                s.answer(r.toBool());
            // Makes the scripted boxes take the keyboard the way real ones do, so the test can see
            // whether the grid gets it back afterwards.
            kadmo::test::comoCajaReal(s);
            QCOMPARE(teclear(pasos), QString());
            QCOMPARE(s.texts(), cajas);
            QVERIFY(w->Ban);
        }
        {
            Messages::Script s({true, true});
            kadmo::test::comoCajaReal(s);
            // Typed without clicking or moving to any cell. If the keyboard were not back in the
            // rate after the box, the figure would go elsewhere and nothing would be saved.
            QCOMPARE(teclear({tipo, "<Enter>"}), QString());
            QStringList despues{"La información es correcta?"};
            // The second Yes is used when the date is in the past; for today the first question is
            // the only one.
            if (diasAtras)
                despues << TFRM111::avisoFechaPasada(fecha, *kadmo::Currency::fromString(tipo),
                                                     kadmo::Clock::today().addDays(-1),
                                                     *kadmo::Currency::fromString("17.5"));
            QCOMPARE(s.texts(), despues);
        }
        QVERIFY(!w->Ban);
        QCOMPARE(cuenta("tipocambio", QString("fecha = '%1' and tipo_cam = %2").arg(fecha.toString(Qt::ISODate), tipo)),
                 1);
        // The starting rate and one new one: the failed first attempt left nothing behind.
        QCOMPARE(cuenta("tipocambio", "1 = 1"), 2);
    }

    // After every save and delete the control row and the login's rate hold the newest one.
    void ratePublishedAfterEachChange()
    {
        sql("delete from tipocambio");
        sql("insert into tipocambio (fecha, tipo_cam) values (current_date - 2, 17.1)");
        auto* w = new TFRM111(nullptr);
        Dataset* d = DMOdonto->TipoCambio;
        // Converted to Currency so that the rates are compared as amounts and not as
        // floating-point numbers.
        auto control = [] { return kadmo::Currency::fromDouble(uno("select tipo_cam from control").toDouble()); };
        auto m = [](const char* t) { return *kadmo::Currency::fromString(QString::fromLatin1(t)); };
        // Enters a rate for a given date and answers Yes throughout. avisos lists the boxes
        // expected after the save question; it is empty when the date is not earlier than that of
        // the rate in force.
        auto grabarNuevo = [&](const QVariant& tipo, const QDate& fecha, const QStringList& avisos = {}) {
            w->BitBtn1Click();
            d->fieldByName("FECHA").setValue(fecha);
            Messages::Script s({true, true});
            QVERIFY(!teclear(*w, "TIPO_CAM", tipo));
            QCOMPARE(s.texts(), QStringList{"La información es correcta?"} + avisos);
        };
        grabarNuevo(17.25, kadmo::Clock::today());
        QCOMPARE(control(), m("17.25"));
        QCOMPARE(m_main->Login.TC, m("17.25"));
        // Panel 3 and the edit box are the two displays that follow the rate for this access
        // level.
        QCOMPARE(m_main->StatusBar1->panelText(3), QString("   Tipo Cambio: $17.25"));
        QCOMPARE(m_main->CEdit1->text(), QString("$17.25"));
        QCOMPARE(d->fieldByName("TIPO_CAM").asFloat(), 17.25); // the list is back on the saved row

        // The same rate on another day is accepted, rounded to four decimals.
        // The newest entered is the rate in force even for an earlier day: the administrator is
        // told before it is saved.
        grabarNuevo(17.123456, kadmo::Clock::today().addDays(-1),
                    {TFRM111::avisoFechaPasada(kadmo::Clock::today().addDays(-1), m("17.1235"), kadmo::Clock::today(),
                                               m("17.25"))});
        // 17.123456 is stored as 17.1235, and the warning above already quotes the rounded figure.
        QCOMPARE(uno("select tipo_cam from tipocambio where fecha = current_date - 1").toDouble(), 17.1235);
        QCOMPARE(control(), m("17.1235"));
        QCOMPARE(m_main->Login.TC, m("17.1235"));

        // Editing an older row leaves the newest rate published.
        QVERIFY(d->locate("TIPO_CAM", 17.1));
        w->DBGrid1DblClick();
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPO_CAM", 16.9));
        }
        QCOMPARE(uno("select tipo_cam from tipocambio where fecha = current_date - 2").toDouble(), 16.9);
        // The row of two days ago was the first entered, so correcting it to 16.9 leaves 17.1235,
        // entered last, in force.
        QCOMPARE(control(), m("17.1235"));
        QCOMPARE(m_main->Login.TC, m("17.1235"));

        // A teacher's save updates the control row and the rate but not the displays.
        m_main->Login.Acceso = "MA";
        // Blanked first, so that a display written by the save would be noticed; it must still be
        // blank afterwards.
        m_main->StatusBar1->setPanelText(3, QString());
        QVERIFY(d->locate("TIPO_CAM", 17.1235));
        w->DBGrid1DblClick();
        {
            Messages::Script s({true});
            QVERIFY(!teclear(*w, "TIPO_CAM", 17.2));
        }
        QCOMPARE(control(), m("17.2"));
        QCOMPARE(m_main->Login.TC, m("17.2"));
        QCOMPARE(m_main->StatusBar1->panelText(3), QString());
        // Changed before the delete because the panel is expected to be filled in again, which
        // does not happen under MA.
        m_main->Login.Acceso = "CA";

        // Deleting the newest rate publishes the one before it.
        QVERIFY(d->locate("TIPO_CAM", 17.2));
        {
            Messages::Script s({true});
            w->BitBtn2Click();
            QCOMPARE(s.last().caption, QString("Información"));
        }
        QCOMPARE(cuenta("tipocambio", "1 = 1"), 2);
        // Of the two rates left, 16.9 and 17.25, the second was entered later and takes over once
        // 17.2 is gone.
        QCOMPARE(control(), m("17.25"));
        QCOMPARE(m_main->Login.TC, m("17.25"));
        QCOMPARE(m_main->StatusBar1->panelText(3), QString("   Tipo Cambio: $17.25"));
        // Put back as initTestCase set it, for the tests that follow.
        m_main->Login.Acceso = "AM";
        w->close();
        delete w;
    }

    // The menu opens every catalog through the registry; the main window's preview shows
    // the open one's report where it has one.
    void openedFromTheMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("titulo"); // empty: no report
        QTest::newRow("TFRM103") << "B4"
                                 << "TFRM103"
                                 << "Clasificación de Pacientes";
        QTest::newRow("TFRM104") << "B5"
                                 << "TFRM104"
                                 << "Clasificación de Servicios Prestados";
        // The window has a previewReport of its own, tested above, but the main window's preview
        // is expected to produce nothing for it.
        QTest::newRow("TFRM106") << "B10"
                                 << "TFRM106"
                                 << "";
        QTest::newRow("TFRM111") << "B12"
                                 << "TFRM111"
                                 << "";
    }
    void openedFromTheMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, clase);
        QFETCH(QString, titulo);
        QVERIFY(ventanas::disponible(clase));
        // A disabled action ignores trigger(), and then no window would open.
        m_main->item(item)->setEnabled(true); // as the login leaves it for an administrator
        m_main->item(item)->trigger();
        QWidget* w = ventanas::abierta(clase);
        QVERIFY(w);
        // A window inside a hidden main window cannot be visible, so visibility is required only
        // when the main window is shown.
        QVERIFY(w->isVisible() || !m_main->isVisible());
        QCOMPARE(w->metaObject()->className(), qPrintable(clase));
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        m_main->A1Click();
        if (titulo.isEmpty()) {
            // Without a report the preview must do nothing at all, not even send an empty output.
            QCOMPARE(sink.count(), 0);
        } else {
            QCOMPARE(sink.count(), 1);
            QVERIFY2(textos(sink).contains(titulo), qPrintable(textos(sink).join('|')));
        }
        QVERIFY(m_main->CerrarVentana());
        // Objects given to deleteLater go when the event loop gets to them, and none is running
        // here. Handing out the pending deletions now makes sure the window is really gone before
        // the registry is asked, and before the next row opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ventanas::abierta(clase));
    }

private:
    // Sole owner of the station. The two pointers below are taken from it in initTestCase and must
    // not be deleted.
    std::unique_ptr<EstacionCatalogos> m_estacion;
    TestInstallation* m_inst = nullptr;
    TFRM000* m_main = nullptr;
};

// Q_OBJECT is used in a .cpp, so moc's output has to be included here, after the class it
// describes.
KADMO_TEST_MAIN(TestCatalogosClases)
#include "test_catalogos_clases.moc"
