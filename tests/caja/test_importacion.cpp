// The previous system's tab of the patient look-up on a demo installation: the files found,
// their balances following the current row, the import as one clinic transaction, the old
// file marked afterwards, the statement and the patient-type picker.
#include "testmain.h"

#include "apertura_fixture.h"
#include "client/caja/importacion.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm402.h"
#include "client/caja/tfrmpaciente.h"
#include "client/data/tdmingresoscaja.h"
#include "datamodulesfixture.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "queryrows.h"
#include "revisionreporte.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::queryRows;
using kadmo::test::TestInstallation;
using namespace apertura;

namespace {

// Runs one statement on the previous system's database, not the clinic's; the values in `v` fill
// the `?` marks in order.
void anterior(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::previousDatabase(), sql, v);
}

// A previous-system patient with one file and, when `saldo` is above 0, one open balance.
void pacienteAnterior(int folio, const QString& expediente, const QString& status, const QString& paterno,
                      const QString& materno, const QString& nombre, double saldo = 0)
{
    // The same folio ties the three rows together: admission, personal data and file. Each caller
    // therefore passes a folio of its own.
    anterior(QStringLiteral("insert into admision (folio, fecha, centro, status) values (?, '2018-01-01', 'CA', 'AU')"),
             {folio});
    anterior(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, sexo, tipopaciente, "
                            "cod_postal, fecha_nac) values (?, ?, ?, ?, 0, 'F', 'A', 0, '1990-01-01')"),
             {folio, paterno, materno, nombre});
    anterior(QStringLiteral("insert into expedientes (expediente, centro, status, folio) values (?, 'CA', ?, ?)"),
             {expediente, status, folio});
    // With `saldo` at 0 no note and no advance are written, so the file is found without a
    // balance.
    if (saldo > 0) {
        // The note number comes from the folio, padded to seven digits: folio 821 gives S0000821.
        // Different folios therefore never share a note.
        const QString nota = QStringLiteral("S%1").arg(folio, 7, 10, QLatin1Char('0'));
        anterior(QStringLiteral("insert into registrovtas (nota_vta, fecha, status) values (?, '2019-01-01', 'AU')"),
                 {nota});
        // Total and balance are the same amount: nothing of the note has been paid yet.
        anterior(QStringLiteral("insert into anticipos (nota_vta, expediente, importe_tot, saldo) values (?, ?, ?, ?)"),
                 {nota, expediente, saldo, saldo});
    }
}

// The picker answered with the first class ("Continuar >>" at once), or left with Esc.
int continuar(QDialog* d)
{
    // The cast is not checked, so this answer fits only places where the dialog opened is the
    // patient picker. FormShow is called by hand first because it puts the picker in its starting
    // state, class 1 with BitBtn1 enabled, as selectorDePaciente verifies; only then is the
    // button's handler called.
    auto* p = static_cast<TFRMPaciente*>(d);
    p->FormShow();
    p->BitBtn1Click();
    return QDialog::Accepted;
}

using kadmo::prueba::textoLargo;

} // namespace

// Drives the look-up window TFRM402 against one demo installation with two databases, the clinic's
// and the previous system's, and checks both after each action. The installation, the data modules
// and the picker are built once and shared, so rows written by one test stay for the next ones. Qt
// Test runs the slots in the order they are declared, and some depend on it: the second import
// needs the file that importaUnaVez brought over. Other tests add previous-system patients with
// folios and surnames of their own, which keeps their searches apart. Messages and modal dialogs
// are answered by scripts that also record what was shown.
class TestImportacion : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after `inst` so that it is destroyed before it: the modules hold connections to the
    // installation's databases.
    std::unique_ptr<kadmo::test::Modulos> m;

    // Each row comes back as one string with its columns separated by `|`, which is the form of
    // the expected values below.
    QStringList clinicaFilas(const QString& sql) { return queryRows(m->conexion->FBOdonto->database(), sql); }
    // Several rows are joined with `/`; no rows give an empty string, so a missing record fails a
    // comparison instead of stopping the test.
    QString clinicaFila(const QString& sql) { return clinicaFilas(sql).join(QLatin1Char('/')); }
    QString anteriorFila(const QString& sql)
    {
        return queryRows(m->conexion->FBCtrclinicas->database(), sql).join(QLatin1Char('/'));
    }
    int admisiones() { return clinicaFila(QStringLiteral("select count(*) from admision")).toInt(); }
    // Joins the last admission folio and the file number of campus LRV in one string, so a single
    // comparison before and after shows whether a refused or failed import used up a number.
    QString contadores()
    {
        return clinicaFila(QStringLiteral("select folioad from control")) + QLatin1Char('|')
               + clinicaFila(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'"));
    }

    // Builds a new look-up window, fills in the three names and calls the search handler directly,
    // without showing the window. The caller owns the window and must call show() itself when it
    // sends real keys or clicks.
    std::unique_ptr<TFRM402> buscar(const QString& paterno, const QString& materno, const QString& nombre)
    {
        auto w = std::make_unique<TFRM402>();
        w->Edit1->setText(paterno);
        w->Edit2->setText(materno);
        w->Edit3->setText(nombre);
        w->BitBtn1Click();
        return w;
    }

private slots:
    void initTestCase()
    {
        // The order matters: the databases must exist before the modules connect to them, and the
        // modules must be published before the login and the picker are set up.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        loginDemo();
        FRMPaciente = new TFRMPaciente();
    }

    void cleanupTestCase()
    {
        // Undoes initTestCase backwards. The global pointer is cleared because the object it named
        // is gone, and the modules are released while their databases still exist.
        delete FRMPaciente;
        FRMPaciente = nullptr;
        m.reset();
        inst.reset();
    }

    void init()
    {
        // Runs before each test and each data row, and puts back what a test may have changed.
        // Without the setting returned to "S", the tests that follow sinSistemaAnterior would have
        // no previous-system tab.
        loginDemo();
        kadmo::test::ventanaPrincipal().ConExp = false;
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("sysanterior"), QStringLiteral("S"));
    }

    // The demo's previous-system patient: found with its carried balance, imported once with
    // its history and the balance as an advance; the old file is "IM" and the import closes.
    void importaUnaVez()
    {
        // The one `true` answers the question that starts the import; the two messages after it
        // are only notices.
        Messages::Script s{true};
        // Any modal dialog opened while `picker` lives is answered by `continuar` instead of
        // waiting for a user.
        Modal::Script picker(continuar);
        auto w = buscar(QStringLiteral("RAMIREZ"), QStringLiteral("FLORES"), QStringLiteral("ELENA"));
        QCOMPARE(w->PageControl1->currentWidget(), w->TabAnterior);
        QVERIFY(!w->PanelSaldo->isHidden());
        // This is the wording of a fresh search, with no space after the `$`. Moving to a row or
        // clicking it gives the "Saldo Total" wording, checked in teclasEnLaLista and
        // clicEnElExpedienteEncontrado.
        QCOMPARE(w->LabelSaldo->text(), QStringLiteral("Se generará un nuevo expediente con saldo de: $200.00"));
        QVERIFY(w->BitBtn7->isEnabled());
        const int antes = admisiones();
        w->BitBtn7Click();
        // The order of the messages follows the two stages: the new file is announced first, and
        // only then the change in the previous system.
        QCOMPARE(s.texts(), (QStringList{QStringLiteral("¿Desea continuar con la importación de este expediente?"),
                                         QStringLiteral("Expediente generado con exito."),
                                         QStringLiteral("Expediente Cancelado en el Sistema Anterior.")}));
        QCOMPARE(admisiones(), antes + 1);
        // The import leaves the new file's number in the login record, and the queries below use
        // it to find what was written.
        const QString nuevo = QString(caja::login().GuardarExp);
        QCOMPARE(w->LabelNuevo->text(), QStringLiteral("Nuevo Expediente: ") + nuevo);
        // One row proves the three clinic tables were filled under the same folio. `expedienteold`
        // keeps the old number, which later lets a repeat be recognised, and class 1 is the one
        // the picker was left on.
        QCOMPARE(clinicaFila(QStringLiteral("select e.expedienteold, e.nombre, e.prestacion, d.cod_postal, "
                                            "d.fecha_nac, a.status from expedientes e "
                                            "join datosgenerales d on d.folio = e.folio "
                                            "join admision a on a.folio = e.folio where e.expediente = '%1'")
                                 .arg(nuevo)),
                 QStringLiteral("1501/15|RAMIREZ FLORES ELENA|1|2800|1984-02-17|AU"));
        QCOMPARE(clinicaFila(QStringLiteral("select h.descr_alergias, h.formaencias from antecedentes h "
                                            "join expedientes e on e.folio = h.folio where e.expediente = '%1'")
                                 .arg(nuevo)),
                 QStringLiteral("PENICILINA|NORMAL"));
        // The whole old balance arrives as a single advance: the statement of this file shows
        // notes of 150 and 50, and here there is one row of 200.
        QCOMPARE(clinicaFila(QStringLiteral("select recibo_anticipo, cast(saldo as numeric(9,2)), nombretratamiento "
                                            "from anticipos where expediente = '%1'")
                                 .arg(nuevo)),
                 QStringLiteral("1-0|200|SALDO GENERADO EN SISTEMA ANTERIOR"));
        QCOMPARE(anteriorFila(QStringLiteral("select status from expedientes where expediente = '1501/15'")),
                 QStringLiteral("IM"));
        // The list in the window must show the new status too, not only the table, since the
        // import button follows the current row of this dataset.
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "STATUS"), QStringLiteral("IM"));
        QVERIFY(!w->BitBtn7->isEnabled());
    }

    // An old file the clinic already took is not taken twice, even when its "IM" mark was
    // lost: the clinic knows it by its old number.
    void segundaImportacionRechazada()
    {
        // Puts the file importaUnaVez imported back to "AU", as if the mark had been lost, so the
        // button is enabled and only the clinic's own record can stop the import.
        anterior(QStringLiteral("update expedientes set status = 'AU' where expediente = '1501/15'"));
        Messages::Script s{true};
        Modal::Script picker(continuar);
        auto w = buscar(QStringLiteral("RAMIREZ"), QStringLiteral("FLORES"), QStringLiteral("ELENA"));
        QVERIFY(w->BitBtn7->isEnabled());
        const int antes = admisiones();
        w->BitBtn7Click();
        QCOMPARE(admisiones(), antes);
        // The refusal comes before the picker is opened: the user is not asked for a patient class
        // for an import that cannot happen.
        QCOMPARE(picker.count(), 0);
        QVERIFY(s.last().text.startsWith(QStringLiteral("El expediente 1501/15 ya fue importado como el expediente")));
        // Leaves the file marked as importaUnaVez left it, because later tests search for the same
        // patient.
        anterior(QStringLiteral("update expedientes set status = 'IM' where expediente = '1501/15'"));
    }

    // A value wider than the clinic's column is named before anything is written.
    void anchoExcedidoNoEscribeNada_data()
    {
        // `dato` is the quoted column name the warning must contain. An empty `lineAlba` means
        // that no medical history row is written for that case.
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<QString>("lineAlba");
        QTest::addColumn<QString>("dato");
        // The slash counts: "123456/789" is ten characters long.
        QTest::newRow("número anterior de 10") << "123456/789"
                                               << ""
                                               << "\"Expediente\"";
        QTest::newRow("línea alba de 3") << "77/12"
                                         << "SIN"
                                         << "\"LINEALBA\"";
    }
    void anchoExcedidoNoEscribeNada()
    {
        QFETCH(QString, expediente);
        QFETCH(QString, lineAlba);
        QFETCH(QString, dato);
        // The test runs once per data row, so the counter is static: the rows get folios 901 and
        // 902 and surnames ANCHO901 and ANCHO902, and each search finds just its own patient.
        static int folio = 900;
        ++folio;
        const QString paterno = QStringLiteral("ANCHO%1").arg(folio);
        // The old system's balances name a file in eight characters: a wider one has none.
        pacienteAnterior(folio, expediente, QStringLiteral("AU"), paterno, QStringLiteral("LARGO"),
                         QStringLiteral("PRUEBA"), expediente.size() <= 8 ? 80 : 0);
        if (!lineAlba.isEmpty())
            anterior(QStringLiteral("insert into antecedentes (folio, linealba) values (?, ?)"), {folio, lineAlba});
        Messages::Script s{true};
        Modal::Script picker(continuar);
        auto w = buscar(paterno, QStringLiteral("LARGO"), QStringLiteral("PRUEBA"));
        const int antes = admisiones();
        // Taken after the search and just before the import, so that any difference later can come
        // only from the import.
        const QString c = contadores();
        w->BitBtn7Click();
        QCOMPARE(admisiones(), antes);
        QCOMPARE(contadores(), c);
        // The widths are checked before the picker opens, so the user chooses nothing in vain.
        QCOMPARE(picker.count(), 0);
        // A value that does not fit is a warning, found beforehand; a transaction that breaks
        // halfway is reported as an error, as in fallaEnCadaPasoNoDejaAdmision.
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QVERIFY2(s.last().text.contains(dato), qPrintable(s.last().text));
        QVERIFY(s.last().text.contains(QStringLiteral("No se importó nada")));
        QCOMPARE(anteriorFila(QStringLiteral("select status from expedientes where folio = %1").arg(folio)),
                 QStringLiteral("AU"));
    }

    // A failure at any step of the clinic's transaction leaves no admission, no file, no
    // advance, the counters where they were and the old file importable.
    void fallaEnCadaPasoNoDejaAdmision_data()
    {
        QTest::addColumn<QString>("procedimiento");
        // One data row per stored procedure, named after it, so a failing report tells which step
        // left something behind.
        for (const char* p : {"KDREGISTRA_ADMISION_P", "KDREGISTRA_DATOSGENERALES_P", "KDREGISTRA_ANTECEDENTES_P",
                              "KDREGISTRA_EXPEDIENTES_P", "KDREGISTRA_ANTICIPO_ODO_P", "KDREGISTRA_ANTICIPOS_A"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void fallaEnCadaPasoNoDejaAdmision()
    {
        QFETCH(QString, procedimiento);
        // Static for the same reason as in the width test: six rows take folios 951 to 956, clear
        // of the 990 used further on.
        static int folio = 950;
        ++folio;
        const QString expediente = QStringLiteral("%1/10").arg(folio);
        const QString paterno = QStringLiteral("FALLA%1").arg(folio);
        pacienteAnterior(folio, expediente, QStringLiteral("AU"), paterno, QStringLiteral("PASO"),
                         QStringLiteral("UNO"), 120);
        // From here on the named procedure of the clinic's database fails when it is called; the
        // previous system's database is left working.
        inst->failProcedure(Installation::clinicDatabase(), procedimiento);
        Messages::Script s{true};
        Modal::Script picker(continuar);
        auto w = buscar(paterno, QStringLiteral("PASO"), QStringLiteral("UNO"));
        const int antes = admisiones();
        const QString c = contadores();
        w->BitBtn7Click();
        // The forced failure is removed before the first check. A failed QCOMPARE leaves the
        // function at once, and the failure would otherwise stay on for the rows that follow.
        clinica(QStringLiteral("delete from kadmo_fallas"));
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QCOMPARE(s.last().text, QStringLiteral("No se pudo importar el expediente %1 del sistema anterior; no se "
                                               "guardó nada.")
                                    .arg(expediente));
        QCOMPARE(admisiones(), antes);
        QCOMPARE(contadores(), c);
        // Searched by the old number, because a failed import gives no new number to look for.
        QCOMPARE(
            clinicaFila(QStringLiteral("select count(*) from expedientes where expedienteold = '%1'").arg(expediente)),
            QStringLiteral("0"));
        // Looks through the whole table for advances whose file does not exist. An advance saved
        // outside the transaction would show up here even though its file was rolled back.
        QCOMPARE(clinicaFila(QStringLiteral("select count(*) from anticipos a where not exists "
                                            "(select 1 from expedientes e where e.expediente = a.expediente)")),
                 QStringLiteral("0"));
        QCOMPARE(anteriorFila(QStringLiteral("select status from expedientes where folio = %1").arg(folio)),
                 QStringLiteral("AU"));
        // The old file keeps its "AU", so the user can try again from the same window.
        QVERIFY(w->BitBtn7->isEnabled());
    }

    // The mark "IM" that fails after the commit is told, and a retry makes no second file.
    void marcaFallidaSeInformaYNoDuplica()
    {
        pacienteAnterior(990, QStringLiteral("990/11"), QStringLiteral("AU"), QStringLiteral("MARCA"),
                         QStringLiteral("FALLIDA"), QStringLiteral("ROSA"));
        anterior(QStringLiteral("create exception e_prueba_marca 'Falla de prueba al marcar'"));
        // The trigger fires on updates only and raises for this one file, so inserts and changes
        // to other files still pass. It makes the mark fail while the clinic's transaction, in the
        // other database, goes through.
        anterior(QStringLiteral("create trigger t_prueba_marca for expedientes before update as "
                                "begin if (new.expediente = '990/11') then exception e_prueba_marca; end"));
        // Two answers, one for each time the import is started below.
        Messages::Script s{true, true};
        Modal::Script picker(continuar);
        auto w = buscar(QStringLiteral("MARCA"), QStringLiteral("FALLIDA"), QStringLiteral("ROSA"));
        w->BitBtn7Click();
        const QString nuevo = QString(caja::login().GuardarExp);
        // The error does not mean that the import was undone: the clinic's file is already
        // committed. The message therefore has to give the new number, and the count of 1 below
        // confirms that the file is there.
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QVERIFY2(s.last().text.contains(QStringLiteral("no se pudo marcar como importado")), qPrintable(s.last().text));
        QVERIFY(s.last().text.contains(nuevo));
        QCOMPARE(clinicaFila(QStringLiteral("select count(*) from expedientes where expedienteold = '990/11'")),
                 QStringLiteral("1"));
        // The list still shows it importable; the import refuses it.
        QVERIFY(w->BitBtn7->isEnabled());
        // Second attempt with the old file still unmarked: the clinic finds 990/11 in
        // `expedienteold` and refuses, naming the file made the first time.
        const int antes = admisiones();
        w->BitBtn7Click();
        QCOMPARE(admisiones(), antes);
        QVERIFY(s.last().text.contains(QStringLiteral("ya fue importado como el expediente ") + nuevo));
        // Dropped so that files can be updated freely again in the tests that follow.
        anterior(QStringLiteral("drop trigger t_prueba_marca"));
    }

    // Walking the list by keys: the import button and the balance follow the current file.
    void teclasEnLaLista()
    {
        // Three files under one name, so a single search lists them all in this order: imported
        // with 30, pending with 45.50, and open with no balance. Together they cover the states
        // the buttons must follow.
        pacienteAnterior(801, QStringLiteral("801/12"), QStringLiteral("IM"), QStringLiteral("TECLA"),
                         QStringLiteral("LISTA"), QStringLiteral("ANA"), 30);
        pacienteAnterior(802, QStringLiteral("802/12"), QStringLiteral("PD"), QStringLiteral("TECLA"),
                         QStringLiteral("LISTA"), QStringLiteral("ANA"), 45.5);
        pacienteAnterior(803, QStringLiteral("803/12"), QStringLiteral("AU"), QStringLiteral("TECLA"),
                         QStringLiteral("LISTA"), QStringLiteral("ANA"));
        Messages::Script s;
        auto w = buscar(QStringLiteral("TECLA"), QStringLiteral("LISTA"), QStringLiteral("ANA"));
        // The keys are sent as real events, so the window is shown and the list has the focus
        // before the first one.
        w->show();
        QCOMPARE(w->PageControl1->currentWidget(), w->TabAnterior);
        w->DBGrid4->setFocus();
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), QStringLiteral("801/12"));
        // The first row is already imported, so the button must be off from the search itself,
        // before any key is pressed.
        QVERIFY(!w->BitBtn7->isEnabled());
        QTest::keyClick(w->DBGrid4, Qt::Key_Down);
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), QStringLiteral("802/12"));
        QVERIFY(w->BitBtn7->isEnabled());
        QCOMPARE(w->LabelSaldo->text(), QStringLiteral("Se generará un nuevo expediente con Saldo Total de: $ 45.50"));
        QVERIFY(!w->PanelSaldo->isHidden());
        // The cancel item is there for the pending file only.
        QAction* cancelar = kadmo::test::ventanaPrincipal().item(QStringLiteral("CancelarSA1"));
        // The handler sets the menu item for the row that is current when it runs, so it is called
        // again after moving to 803/12.
        w->PopupAnteriorPopup();
        QVERIFY(cancelar->isEnabled());
        QTest::keyClick(w->DBGrid4, Qt::Key_Down);
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), QStringLiteral("803/12"));
        QVERIFY(w->BitBtn7->isEnabled());
        QVERIFY(w->PanelSaldo->isHidden());
        // Without a balance the statement button is off as well, although the file can still be
        // imported.
        QVERIFY(!w->BitBtn6->isEnabled());
        w->PopupAnteriorPopup();
        QVERIFY(!cancelar->isEnabled());
        // Two steps up lead from the third row back to the first. The balance of 30 is shown there
        // although the file is imported: the balance line does not depend on the status, the
        // button does.
        QTest::keyClick(w->DBGrid4, Qt::Key_Up);
        QTest::keyClick(w->DBGrid4, Qt::Key_Up);
        QVERIFY(!w->BitBtn7->isEnabled());
        QCOMPARE(w->LabelSaldo->text(), QStringLiteral("Se generará un nuevo expediente con Saldo Total de: $ 30.00"));
        // Moving through the list must not raise any message.
        QCOMPARE(s.count(), 0);
    }

    // A click on the file found, the one already current: the line takes the click's wording,
    // with the balances of that file.
    void clicEnElExpedienteEncontrado()
    {
        // The helper writes note S0000821 with 150 and the statements below add S0000822 with 50.
        // Two notes are needed to see that the line shows their sum, 200, and not just one of
        // them.
        pacienteAnterior(821, QStringLiteral("821/14"), QStringLiteral("AU"), QStringLiteral("CLIC"),
                         QStringLiteral("UNICO"), QStringLiteral("EVA"), 150);
        anterior(QStringLiteral("insert into registrovtas (nota_vta, fecha, status) values ('S0000822', "
                                "'2019-02-01', 'AU')"));
        anterior(QStringLiteral("insert into anticipos (nota_vta, expediente, importe_tot, saldo) values "
                                "('S0000822', '821/14', 50, 50)"));
        Messages::Script s;
        auto w = buscar(QStringLiteral("CLIC"), QStringLiteral("UNICO"), QStringLiteral("EVA"));
        w->show();
        QCOMPARE(w->PageControl1->currentWidget(), w->TabAnterior);
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), QStringLiteral("821/14"));
        QCOMPARE(w->LabelSaldo->text(), QStringLiteral("Se generará un nuevo expediente con saldo de: $200.00"));
        // visualRect gives coordinates of the viewport, so the click is sent to the viewport and
        // not to the grid itself.
        const QRect fila = w->DBGrid4->visualRect(w->DBGrid4->model()->index(0, 0));
        QVERIFY(fila.isValid());
        QTest::mouseClick(w->DBGrid4->viewport(), Qt::LeftButton, {}, fila.center());
        // The current row is the same before and after, so the new wording can only come from
        // handling the click, not from a change of row.
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), QStringLiteral("821/14"));
        QCOMPARE(w->LabelSaldo->text(), QStringLiteral("Se generará un nuevo expediente con Saldo Total de: $ 200.00"));
        QVERIFY(!w->PanelSaldo->isHidden());
        QVERIFY(w->PanelDetalle->isEnabled());
        QVERIFY(w->BitBtn6->isEnabled());
        QCOMPARE(s.count(), 0);
    }

    void cancelarPendiente()
    {
        pacienteAnterior(811, QStringLiteral("811/13"), QStringLiteral("PD"), QStringLiteral("PENDIENTE"),
                         QStringLiteral("CANCELA"), QStringLiteral("LUZ"));
        Messages::Script s;
        auto w = buscar(QStringLiteral("PENDIENTE"), QStringLiteral("CANCELA"), QStringLiteral("LUZ"));
        QAction* cancelar = kadmo::test::ventanaPrincipal().item(QStringLiteral("CancelarSA1"));
        // Called first, as when the menu opens, because it is what enables the item for the
        // current row; a disabled QAction ignores trigger().
        w->PopupAnteriorPopup();
        QVERIFY(cancelar->isEnabled());
        cancelar->trigger();
        // The text is the same as the last one of an import, but the result differs: here the old
        // file ends as "CA", there as "IM".
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Expediente Cancelado en el Sistema Anterior.")});
        QCOMPARE(anteriorFila(QStringLiteral("select status from expedientes where expediente = '811/13'")),
                 QStringLiteral("CA"));
    }

    // The setting off: no tab, nothing read from the previous system.
    void sinSistemaAnterior()
    {
        // Changed before `buscar` builds the window. There is no need to restore it here, since
        // `init` sets it to "S" before the next test.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("sysanterior"), QStringLiteral("N"));
        Messages::Script s;
        auto w = buscar(QStringLiteral("RAMIREZ"), QStringLiteral("FLORES"), QStringLiteral("ELENA"));
        QVERIFY(!w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->TabAnterior)));
        // The dataset belongs to the shared module and not to the window, so the check also covers
        // a query left open by an earlier search.
        QVERIFY(!DMOdoAnterior->ConsultaAdmision->active());
    }

    // The statement: one group per note, the closing movement in bold, its balance the total.
    void estadoDeCuenta()
    {
        Messages::Script s;
        auto w = buscar(QStringLiteral("RAMIREZ"), QStringLiteral("FLORES"), QStringLiteral("ELENA"));
        // While it lives, the sink takes the report in place of a preview and keeps the document,
        // whose pages and items can then be examined.
        kadmo::RecordingSink captura(kadmo::RecordingSink::CaptureOutputs);
        w->BitBtn6Click();
        QCOMPARE(captura.count(), 1);
        QCOMPARE(captura.last().output, kadmo::RecordingSink::Output::Preview);
        const kadmo::ReportDocument& doc = captura.last().document;
        const kadmo::ReportPageItem* primero = doc.pages.first().find(QStringLiteral("LExpediente"));
        QVERIFY(primero);
        // The margin is compared with a tolerance of half a report unit, because the conversion
        // from millimetres need not give a whole number.
        QVERIFY(qAbs(primero->rect.left() - kadmo::ReportUnits::fromMillimetres(12.7)) < 0.5);
        const QStringList t = doc.texts();
        QVERIFY(t.contains(QStringLiteral("Estado de Cuenta Sistema Anterior")));
        QVERIFY(t.contains(QStringLiteral("RAMIREZ FLORES ELENA")));
        // The expected line is the laboratory's code, a space and its name, in one text: "20101
        // LABORATORIO DENTAL DEL VALLE".
        QVERIFY(t.contains(QStringLiteral("LABORATORIO DENTAL DEL VALLE").prepend(QStringLiteral("20101 "))));
        const QList<const kadmo::ReportPageItem*> saldos = doc.pages.first().findAll(QStringLiteral("Saldo"));
        QCOMPARE(saldos.size(), 3);
        QVERIFY(saldos.at(0)->bold());  // the first note's only movement
        QVERIFY(!saldos.at(1)->bold()); // the second note's charge
        QVERIFY(saldos.at(2)->bold());  // and its closing payment
        QList<QString> totales;
        for (const kadmo::ReportPageItem* i : doc.pages.first().findAll(QStringLiteral("SaldoTotal")))
            totales << i->text;
        // One total per note, in the order of the notes; together they make the 200 that the
        // look-up announces for this file.
        QCOMPARE(totales, (QList<QString>{QStringLiteral("$ 150.00"), QStringLiteral("$ 50.00")}));
        const QList<const kadmo::ReportPageItem*> labs = doc.pages.first().findAll(QStringLiteral("LLaboratorio"));
        QCOMPARE(labs.size(), 2);
        // The label is an item in both groups, but its text is empty in the first, so no heading
        // is printed without a laboratory under it.
        QCOMPARE(labs.at(0)->text, QString());
        QCOMPARE(labs.at(1)->text, QStringLiteral("Laboratorio"));
    }

    // The picker shown over the look-up window, whose class box is the module's PrestacionSB
    // on the class chosen there: that row stays where it was whatever the picker chooses.
    void selectorSobreLaConsulta()
    {
        // Opened afresh and placed on the second row on purpose: the picker starts on class 1, so
        // if it moved this same cursor, the row would change and the checks at the end would
        // notice.
        kadmo::Dataset* clases = DMIngresosCaja->PrestacionSB;
        clases->close();
        clases->open();
        QVERIFY(clases->recordCount() >= 2);
        clases->setRecNo(2);
        const int elegida = clases->fieldByName(QStringLiteral("PRESTACION")).asInteger();
        Messages::Script s;
        TFRMPaciente& p = *FRMPaciente;
        p.FormShow();
        QCOMPARE(p.prestacion(), 1);
        // Choosing a class explicitly is a second chance for the cursor to move, apart from what
        // FormShow does.
        QVERIFY(p.LkComboBox1->selectKey(1));
        QVERIFY(clases->active());
        QCOMPARE(clases->recNo(), 2);
        QCOMPARE(clases->fieldByName(QStringLiteral("PRESTACION")).asInteger(), elegida);
    }

    // The picker's two heights and its employee check.
    void selectorDePaciente()
    {
        Messages::Script s;
        TFRMPaciente& p = *FRMPaciente;
        p.FormShow();
        QCOMPARE(p.height(), TFRMPaciente::AltoSinEmpleado);
        QVERIFY(p.BitBtn1->isEnabled());
        QCOMPARE(p.prestacion(), 1);
        // Class 2 is the one that asks for an employee. Selecting the key only changes the choice;
        // the handler called next adjusts the height, the panel and the button.
        QVERIFY(p.LkComboBox1->selectKey(2));
        p.LkComboBox1CloseUp();
        QCOMPARE(p.height(), TFRMPaciente::AltoConEmpleado);
        QVERIFY(!p.PanelEmpleado->isHidden());
        QVERIFY(!p.BitBtn1->isEnabled());
        // An employee number that is not accepted: the picker gives a message and Continue stays
        // off, so nobody goes on with class 2 without a valid employee.
        p.Edit3->setText(QStringLiteral("999999"));
        p.Edit3KeyEnter();
        QVERIFY(!p.BitBtn1->isEnabled());
        QVERIFY(s.last().text.endsWith(QStringLiteral(". ")));
        // Going back to class 1 enables the button again, although the rejected number was never
        // corrected: the employee counts only for the class that needs it.
        QVERIFY(p.LkComboBox1->selectKey(1));
        p.LkComboBox1CloseUp();
        QCOMPARE(p.height(), TFRMPaciente::AltoSinEmpleado);
        QVERIFY(p.BitBtn1->isEnabled());
    }

    // A previous-system file with everything as long as its columns hold: the patient's
    // names, the service, its classification, the laboratory, 60-character concepts,
    // amounts of tens of millions, notes enough to go on for pages. No text over another,
    // no figure cut, nothing off the paper; the patient, the service, its classification,
    // the laboratory and every concept whole; no note's heading alone at the foot of a page. With KADMO_PDF_ESTADOCTA naming
    // a folder, the statement is written there as PDF.
    void estadoDeCuentaEnSuDatoMasLargo()
    {
        const QString paterno = textoLargo(QStringLiteral("VILLARREAL"), 40),
                      materno = textoLargo(QStringLiteral("GONZALEZ"), 40),
                      nombre = textoLargo(QStringLiteral("MARIA GUADALUPE DE LOS ANGELES"), 70);
        const QString e = QStringLiteral("9901/19");
        // `saldo` is left at 0, so no advance is written; the movements go straight into
        // `estadocuenta` below. The statement is asked for by calling its handler, which works
        // whatever the state of the button.
        pacienteAnterior(1901, e, QStringLiteral("AU"), paterno, materno, nombre);
        anterior(QStringLiteral("insert into tiposervicio (tipo, descr) values ('03', ?)"),
                 {textoLargo(QStringLiteral("CLINICA DE ODONTOLOGIA INTEGRAL DEL ADULTO"), 80)});
        // Two classifications share service '09' and differ in type, '02' for laboratory and '03'
        // for clinic, so the notes below can switch between them by type alone.
        anterior(QStringLiteral("insert into clasifservicios (tipo, servicio, descr, tipo_serv, aplicadesc, edadmin,"
                                " edadmax) values ('02', '09', ?, 'LB', 'N', 0, 99)"),
                 {textoLargo(QStringLiteral("PROTESIS FIJA Y REMOVIBLE DE LABORATORIO"), 80)});
        anterior(QStringLiteral("insert into clasifservicios (tipo, servicio, descr, tipo_serv, aplicadesc, edadmin,"
                                " edadmax) values ('03', '09', ?, 'CL', 'S', 0, 99)"),
                 {textoLargo(QStringLiteral("OPERATORIA DENTAL Y REHABILITACION"), 80)});
        anterior(QStringLiteral("insert into labexternos (subsubcta, prog, descr, activo) values ('20199', '00001', ?,"
                                " 'S')"),
                 {textoLargo(QStringLiteral("LABORATORIO DENTAL DE ALTA ESPECIALIDAD DEL NORESTE"), 70)});
        const QString concepto = textoLargo(QStringLiteral("CORONA METAL PORCELANA CON POSTE COLADO"), 60);
        for (int n = 1; n <= 12; ++n) {
            const QString nota = QStringLiteral("L%1").arg(n, 7, 10, QLatin1Char('0'));
            // Odd notes are of type '02' and even ones of type '03': six of each, so the long
            // texts of both kinds are printed.
            const QString tipo = n % 2 ? QStringLiteral("02") : QStringLiteral("03");
            // Surname, space and second surname make 81 characters when each is 40 long, so the
            // joined name is cut to 80.
            anterior(QStringLiteral("insert into registrovtas (nota_vta, fecha, status, centro, prestacion, tipo,"
                                    " servicio, area, prog, empleado, nombre, paterno, materno, paciente, tipopago,"
                                    " anticipo) values (?, '2019-05-14', 'AU', 'CA', '1', ?, '09', '01', '00001', 0, ?,"
                                    " ?, ?, ?, 'ANTICIPO', 9999999.99)"),
                     {nota, tipo, (paterno + QLatin1Char(' ') + materno).left(80), paterno, materno, nombre});
            anterior(QStringLiteral("insert into detallevtas (nota_vta, clave, tipopago, laboratorio, cant, precio)"
                                    " values (?, 'LB001', 'ANTICIPO', '20199', 1, 99999999.99)"),
                     {nota});
            // The first movement leaves 90,000,000.00. Each of the three payments takes off
            // 9,999,999.99, giving 80,000,000.01, 70,000,000.02 and 60,000,000.03, so every
            // balance keeps its full width.
            double saldo = 99999999.99 - 9999999.99;
            anterior(QStringLiteral("insert into estadocuenta (nota_vta, consec, expediente, matricula, tipo_mov,"
                                    " fecha_mov, concepto, importe, saldo, saldo_ant, recibopago, tipopago) values"
                                    " (?, 1, ?, 0, '1', '2019-05-14', ?, 99999999.99, ?, 0, ?, 'ANTICIPO')"),
                     {nota, e, concepto, saldo, nota});
            for (int c = 2; c <= 4; ++c) {
                const double antes = saldo;
                saldo -= 9999999.99;
                // The receipt number is built from note and movement: note 1, movement 2 gives
                // P0000012, and note 12, movement 4 gives P0000124. The movement is below 10, so
                // no two are alike.
                anterior(QStringLiteral("insert into estadocuenta (nota_vta, consec, expediente, matricula, tipo_mov,"
                                        " fecha_mov, concepto, importe, saldo, saldo_ant, recibopago, tipopago)"
                                        " values (?, ?, ?, 0, '2', '2019-06-14', ?, 9999999.99, ?, ?, ?, 'ABONO')"),
                         {nota, c, e, concepto, saldo, antes,
                          QStringLiteral("P%1").arg(n * 10 + c, 7, 10, QLatin1Char('0'))});
            }
        }

        Messages::Script s;
        // The cashier types the beginning of each name.
        auto w = buscar(paterno.left(30), materno.left(30), nombre.left(30));
        QCOMPARE(s.texts(), QStringList());
        QCOMPARE(campo(DMOdoAnterior->ConsultaAdmision, "EXPEDIENTE"), e);
        kadmo::RecordingSink captura(kadmo::RecordingSink::CaptureOutputs);
        w->BitBtn6Click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(captura.count(), 1);
        const kadmo::ReportDocument& doc = captura.last().document;
        const QString pdf = qEnvironmentVariable("KADMO_PDF_ESTADOCTA");
        // Written before the checks on the layout, so the PDF is there to look at even when one of
        // them fails.
        if (!pdf.isEmpty()) {
            QDir().mkpath(pdf);
            kadmo::PdfSink(QDir(pdf).filePath(QStringLiteral("estadocta_anterior_largo.pdf"))).output(doc);
        }
        QVERIFY(doc.pages.size() > 2);
        int conceptos = 0;
        for (const kadmo::ReportPage& p : doc.pages)
            conceptos += p.findAll(QStringLiteral("Concepto")).size();
        // Twelve notes with one charge and three payments each: 12 x 4 = 48. A smaller count would
        // mean a movement lost at a page break, a larger one a movement printed twice.
        QCOMPARE(conceptos, 48);
        const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
        // Not every shortened text is an error here: only the five fields named in the loop must
        // be whole. Each entry is matched by the field name between a colon and the opening quote,
        // and those that match are collected so the failure lists them all.
        QStringList enteros;
        for (const QString& r : kadmo::prueba::textosRecortados(doc))
            for (const char* n : {"Paciente", "Area", "Clasificacion", "Laboratorio", "Concepto"})
                if (r.contains(QStringLiteral(": %1 «").arg(QLatin1String(n))))
                    enteros << r;
        QVERIFY2(enteros.isEmpty(), qPrintable(enteros.join(QLatin1Char('\n'))));
    }

private:
    // Reads the row the dataset is on at that moment. The value is trimmed so that the padding of
    // fixed-width columns does not affect the comparisons.
    static QString campo(kadmo::Dataset* d, const char* n)
    {
        return d->fieldByName(QLatin1String(n)).asString().trimmed();
    }
};

// The class with Q_OBJECT is declared in this same .cpp, so its generated moc code has to be
// included below, after the class; without it the test does not link.
KADMO_TEST_MAIN(TestImportacion)
#include "test_importacion.moc"
