// The treatment plan of an admission: rows added, saved with the double question, deleted
// and moved as the front desk does it through the grid, on a real clinic database; moves and
// renumbering that fail part-way leave the plan as it was, never with a row at priority 0.
#include "testmain.h"

#include "datamodulesfixture.h"
#include "queryrows.h"
#include "testinstallation.h"

#include "client/admisiones/plantratamiento.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

constexpr int Folio = 700;

void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// What another workstation reads of the folio's plan: "priority|speciality|treatment".
QStringList planGuardado(int folio = Folio)
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("lectorPlan%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + Installation::clinicDatabase(), QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(),
                                  QStringLiteral("select prioridad, especilidad, tratamiento from plantratamiento "
                                                 "where folio = %1 order by prioridad")
                                      .arg(folio));
}

// A plan of `n` rows: priority i has speciality "E<i>" and treatment "T<i>".
void sembrarPlan(int n, int folio = Folio)
{
    clinica(QStringLiteral("delete from plantratamiento where folio = ?"), {folio});
    for (int i = 1; i <= n; ++i)
        clinica(QStringLiteral("insert into plantratamiento (folio, prioridad, especilidad, tratamiento) "
                               "values (?, ?, ?, ?)"),
                {folio, i, QStringLiteral("E%1").arg(i), QStringLiteral("T%1").arg(i)});
}

QStringList filas(std::initializer_list<const char*> f)
{
    QStringList l;
    for (const char* s : f)
        l << QString::fromUtf8(s);
    return l;
}

} // namespace

class TestPlanTratamiento : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    bool m_fallas = false;

    // The grid of the folio as the questionnaire holds it, on its tab.
    std::unique_ptr<PlanTratamiento> abierto(bool bloqueado = false)
    {
        auto w = std::make_unique<PlanTratamiento>();
        w->resize(900, 400);
        w->show();
        w->abrir(Folio, bloqueado);
        w->PageControl1Change(true);
        return w;
    }

    // Types into a cell of the edited row as the cell's editor hands it over.
    static void escribir(PlanTratamiento& w, int columna, const QString& texto)
    {
        kadmo::DatasetModel* model = w.DBGrid1->datasetModel();
        QVERIFY(model->setData(model->index(model->currentRow(), columna), texto));
    }

    // Enter on a cell of the edited row.
    static void enter(PlanTratamiento& w, int columna)
    {
        w.DBGrid1->focusColumn(columna);
        w.DBGrid1->pressEnter();
    }

    void sinPrioridadCero(PlanTratamiento& w)
    {
        for (const QString& f : planGuardado())
            QVERIFY2(!f.startsWith(QLatin1String("0|")), qPrintable(f));
        kadmo::Dataset* ds = w.dataset();
        for (int i = 1; i <= ds->recordCount(); ++i)
            QVERIFY(ds->valueAt(i, QStringLiteral("PRIORIDAD")).toInt() != 0);
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void cleanup()
    {
        if (m_fallas)
            clinica(QStringLiteral("delete from kadmo_fallas"));
        m_fallas = false;
        QCOMPARE(Messages::unscriptedCount(), 0);
    }

    void reglas()
    {
        QCOMPARE(plan::prioridadNueva(0), 1);
        QCOMPARE(plan::prioridadNueva(3), 4);
        QCOMPARE(plan::tratamientoAGuardar(QString()), QStringLiteral("Otras"));
        QCOMPARE(plan::tratamientoAGuardar(QStringLiteral("   ")), QStringLiteral("Otras"));
        QCOMPARE(plan::tratamientoAGuardar(QStringLiteral("RESINA")), QStringLiteral("RESINA"));
        QVERIFY(plan::bloqueado(true, QStringLiteral("AU")));
        QVERIFY(!plan::bloqueado(false, QStringLiteral("AU")));
        QVERIFY(!plan::bloqueado(true, QStringLiteral("PD")));
        QCOMPARE(plan::especialidades().size(), 12);
        QCOMPARE(plan::especialidades().at(1), QStringLiteral("Exodoncia "));
    }

    void estadosDelMenu_data()
    {
        QTest::addColumn<int>("registros");
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("activos"); // S/N for Subir Bajar Editar Grabar Primer Anterior Siguiente Ultimo
        QTest::newRow("plan vacío") << 0 << 0 << "NNNNNNNN";
        QTest::newRow("un renglón") << 1 << 1 << "NNSNNSSN";
        QTest::newRow("primero de cinco") << 5 << 1 << "NSSNNSSS";
        QTest::newRow("tercero de cinco") << 5 << 3 << "SSSNSSSS";
        QTest::newRow("último de cinco") << 5 << 5 << "SNSNSSSN";
    }
    void estadosDelMenu()
    {
        QFETCH(int, registros);
        QFETCH(int, fila);
        QFETCH(QString, activos);
        sembrarPlan(registros);
        auto w = abierto();
        w->setMenuContextual(true);
        if (fila > 0)
            w->dataset()->setRecNo(fila);
        w->DBGrid1DBTableView1CellClick();
        QString visto;
        for (QAction* a : {w->Pop1, w->Pop2, w->Pop3, w->Pop4, w->Pop5, w->Pop6, w->Pop7, w->Pop8})
            visto += a->isEnabled() ? QLatin1Char('S') : QLatin1Char('N');
        QCOMPARE(visto, activos);
        const plan::EstadosMenu e = plan::estadosMenu(registros, fila);
        QCOMPARE(QString(e.subir ? 'S' : 'N') + (e.bajar ? 'S' : 'N'), activos.left(2));
        // The questionnaire has no menu: nothing of it can be used there.
        w->setMenuContextual(false);
        for (QAction* a : {w->Pop1, w->Pop2, w->Pop3, w->Pop4, w->Pop5, w->Pop6, w->Pop7, w->Pop8})
            QVERIFY(!a->isEnabled());
    }

    // Add: the next priority; Enter on an empty treatment saves "Otras" after "Yes"; the
    // questionnaire hears of the saved row; the buttons go back to browsing.
    void agregarConEnterGuardaOtras_data()
    {
        QTest::addColumn<int>("previos");
        QTest::newRow("plan vacío") << 0;
        QTest::newRow("plan de tres") << 3;
    }
    void agregarConEnterGuardaOtras()
    {
        QFETCH(int, previos);
        sembrarPlan(previos);
        auto w = abierto();
        QSignalSpy grabado(w.get(), &PlanTratamiento::registroGrabado);
        QVERIFY(w->SpeedButton1->isEnabled());
        QCOMPARE(w->SpeedButton2->isEnabled(), previos > 0);
        QVERIFY(!w->SpeedButton3->isEnabled());
        QVERIFY(!w->SpeedButton4->isEnabled());

        w->SpeedButton1Click();
        QVERIFY(w->Ban1);
        QVERIFY(w->SpeedButton4->isEnabled());
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(!w->SpeedButton2->isEnabled());
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("PRIORIDAD")).asInteger(), previos + 1);
        QCOMPARE(w->DBGrid1->currentIndex().column(), 1);

        escribir(*w, 1, QStringLiteral("Ortodoncia"));
        enter(*w, 1);
        QVERIFY(w->SpeedButton3->isEnabled());
        QCOMPARE(w->DBGrid1->currentIndex().column(), 2);
        {
            Messages::Script s{true};
            enter(*w, 2);
            QCOMPARE(s.texts(), QStringList{PlanTratamiento::PreguntaGrabar});
        }
        QStringList esperado;
        for (int i = 1; i <= previos; ++i)
            esperado << QStringLiteral("%1|E%1|T%1").arg(i);
        esperado << QStringLiteral("%1|Ortodoncia|Otras").arg(previos + 1);
        QCOMPARE(planGuardado(), esperado);
        QCOMPARE(grabado.count(), 1);
        QVERIFY(!w->Ban1);
        QCOMPARE(w->PR, previos + 1);
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("PRIORIDAD")).asInteger(), previos + 1);
        QVERIFY(w->SpeedButton1->isEnabled());
        QVERIFY(w->SpeedButton2->isEnabled());
        QVERIFY(!w->SpeedButton3->isEnabled());
        QVERIFY(!w->SpeedButton4->isEnabled());
        QVERIFY(w->DBGrid1->datasetModel()->columnReadOnly(QStringLiteral("ESPECILIDAD")));
    }

    // "No" to the save question asks whether to go on: "Yes" keeps the row as typed and
    // writes nothing; "No" drops it.
    void dobleConfirmacion()
    {
        sembrarPlan(2);
        auto w = abierto();
        w->SpeedButton1Click();
        escribir(*w, 1, QStringLiteral("Cirugía"));
        escribir(*w, 2, QStringLiteral("EXTRACCION"));
        {
            Messages::Script s{false, true};
            w->SpeedButton3Click();
            QCOMPARE(s.texts(), (QStringList{PlanTratamiento::PreguntaGrabar, PlanTratamiento::PreguntaContinuar}));
        }
        QVERIFY(w->Ban1);
        QVERIFY(w->SpeedButton4->isEnabled());
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("ESPECILIDAD")).asString(), QStringLiteral("Cirugía"));
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("TRATAMIENTO")).asString(), QStringLiteral("EXTRACCION"));
        QCOMPARE(planGuardado().size(), 2);
        // Another row cannot be reached while this one is edited: it would be written unasked.
        w->DBGrid1->setCurrentIndex(w->DBGrid1->datasetModel()->index(0, 1));
        QCOMPARE(w->dataset()->state(), kadmo::DatasetState::Insert);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 2);
        QCOMPARE(planGuardado().size(), 2);
        {
            Messages::Script s{false, false};
            w->SpeedButton3Click();
            QCOMPARE(s.count(), 2);
        }
        QVERIFY(!w->Ban1);
        QVERIFY(!w->SpeedButton4->isEnabled());
        QCOMPARE(w->dataset()->recordCount(), 2);
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E2|T2"}));
    }

    // An existing row edited by double-click keeps its priority, which cannot be typed.
    void editarRenglon()
    {
        sembrarPlan(3);
        auto w = abierto();
        w->dataset()->setRecNo(2);
        w->DBGrid1DBTableView1DblClick();
        QVERIFY(w->Ban1);
        QVERIFY(w->DBGrid1->datasetModel()->columnReadOnly(QStringLiteral("PRIORIDAD")));
        QVERIFY(!w->DBGrid1->datasetModel()->columnReadOnly(QStringLiteral("TRATAMIENTO")));
        escribir(*w, 2, QStringLiteral("CORONA"));
        Messages::Script s{true};
        w->SpeedButton3Click();
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E2|CORONA", "3|E3|T3"}));
        QCOMPARE(w->dataset()->recNo(), 2);
    }

    // A new row typed at a priority in use goes before that row; one past the end is refused
    // and stays as typed.
    void nuevoEnPrioridadOcupada()
    {
        sembrarPlan(3);
        auto w = abierto();
        w->SpeedButton1Click();
        QVERIFY(!w->DBGrid1->datasetModel()->columnReadOnly(QStringLiteral("PRIORIDAD")));
        escribir(*w, 0, QStringLiteral("9"));
        escribir(*w, 1, QStringLiteral("Periodoncia"));
        escribir(*w, 2, QStringLiteral("RASPADO"));
        {
            Messages::Script s{true};
            w->SpeedButton3Click();
            QCOMPARE(s.count(), 2);
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QCOMPARE(s.last().text, QStringLiteral("La prioridad debe estar entre 1 y 4, vuelva a intentar."));
        }
        QVERIFY(w->Ban1);
        QCOMPARE(planGuardado().size(), 3);
        escribir(*w, 0, QStringLiteral("2"));
        {
            Messages::Script s{true};
            w->SpeedButton3Click();
        }
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|Periodoncia|RASPADO", "3|E2|T2", "4|E3|T3"}));
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("PRIORIDAD")).asInteger(), 2);
    }

    // Delete row 2 of 1, 2, 3: the former 3 becomes 2. "No" deletes nothing.
    void borrarRenumera()
    {
        sembrarPlan(3);
        auto w = abierto();
        w->dataset()->setRecNo(2);
        {
            Messages::Script s{false};
            w->SpeedButton2Click();
            QCOMPARE(s.texts(), QStringList{PlanTratamiento::PreguntaBorrar});
        }
        QCOMPARE(planGuardado().size(), 3);
        {
            Messages::Script s{true};
            w->SpeedButton2Click();
        }
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E3|T3"}));
        QCOMPARE(w->dataset()->recordCount(), 2);
        QVERIFY(w->SpeedButton2->isEnabled());
        w->dataset()->setRecNo(1);
        w->dataset()->setRecNo(2);
        {
            Messages::Script s{true};
            w->SpeedButton2Click();
        }
        {
            Messages::Script s{true};
            w->SpeedButton2Click();
        }
        QVERIFY(planGuardado().isEmpty());
        QVERIFY(!w->SpeedButton2->isEnabled());
    }

    // Row 3 of 5 up swaps priorities 2 and 3; the first row up and the last down change
    // nothing; the moved row stays current.
    void moverRenglones()
    {
        sembrarPlan(5);
        auto w = abierto();
        w->setMenuContextual(true);
        w->dataset()->setRecNo(3);
        w->Pop1Click();
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E3|T3", "3|E2|T2", "4|E4|T4", "5|E5|T5"}));
        QCOMPARE(w->dataset()->fieldByName(QStringLiteral("TRATAMIENTO")).asString(), QStringLiteral("T3"));
        QCOMPARE(w->PR, 2);
        w->Pop2Click();
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E2|T2", "3|E3|T3", "4|E4|T4", "5|E5|T5"}));
        w->Pop5Click();
        QVERIFY(!w->Pop1->isEnabled());
        w->Pop1Click();
        w->Pop8Click();
        QVERIFY(!w->Pop2->isEnabled());
        w->Pop2Click();
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E2|T2", "3|E3|T3", "4|E4|T4", "5|E5|T5"}));
        QCOMPARE(w->dataset()->recNo(), 5);
    }

    // A failure at any step of a move, or of the renumbering after a delete, undoes all of
    // it: the box says so, no row stays at 0, and the next move goes through.
    void fallaAMitadDelCambio_data()
    {
        QTest::addColumn<QString>("falla");
        QTest::addColumn<bool>("borrar");
        QTest::addColumn<QString>("texto");
        const QString mover = QStringLiteral("No se pudo cambiar la prioridad del renglón del plan de tratamiento; "
                                             "el plan quedó como estaba.");
        const QString borrar
            = QStringLiteral("No se pudo borrar el renglón del plan de tratamiento; el plan quedó como estaba.");
        QTest::newRow("subir, con el renglón estacionado en 0") << "KDPLAN_PRIORIDAD#2" << false << mover;
        QTest::newRow("subir, al último paso") << "KDPLAN_PRIORIDAD#3" << false << mover;
        QTest::newRow("renumerar tras borrar") << "KDPLAN_PRIORIDAD#2" << true << borrar;
    }
    void fallaAMitadDelCambio()
    {
        QFETCH(QString, falla);
        QFETCH(bool, borrar);
        QFETCH(QString, texto);
        sembrarPlan(4);
        auto w = abierto();
        w->setMenuContextual(true);
        inst->failProcedure(Installation::clinicDatabase(), falla);
        m_fallas = true;
        const QStringList antes = planGuardado();
        {
            Messages::Script s{true};
            if (borrar) {
                w->dataset()->setRecNo(1);
                w->SpeedButton2Click();
            } else {
                w->dataset()->setRecNo(3);
                w->Pop1Click();
            }
            QCOMPARE(s.last().kind, Messages::Kind::Error);
            QCOMPARE(s.last().text, texto);
            QVERIFY2(s.last().details.contains(QLatin1String("Falla de prueba")), qPrintable(s.last().details));
        }
        QCOMPARE(planGuardado(), antes);
        QCOMPARE(w->dataset()->recordCount(), 4);
        sinPrioridadCero(*w);

        clinica(QStringLiteral("delete from kadmo_fallas"));
        w->dataset()->setRecNo(3);
        w->Pop1Click();
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E3|T3", "3|E2|T2", "4|E4|T4"}));
        sinPrioridadCero(*w);
    }

    // Renumbering closes gaps and takes back a row an older version left at 0.
    void renumerarPlan()
    {
        clinica(QStringLiteral("delete from plantratamiento where folio = ?"), {Folio});
        for (int p : {0, 3, 7})
            clinica(QStringLiteral("insert into plantratamiento (folio, prioridad, especilidad, tratamiento) "
                                   "values (?, ?, 'E', ?)"),
                    {Folio, p, QStringLiteral("T%1").arg(p)});
        plan::renumerar(m->conexion->FBOdonto, Folio);
        QCOMPARE(planGuardado(), filas({"1|E|T0", "2|E|T3", "3|E|T7"}));
    }

    // An authorised admission of a government institution keeps its plan: nothing added,
    // deleted, edited or moved, whatever is pressed.
    void planBloqueado()
    {
        sembrarPlan(3);
        auto w = abierto(true);
        w->setMenuContextual(true);
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(!w->SpeedButton2->isEnabled());
        w->PageControl1Change(true);
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(!w->SpeedButton2->isEnabled());
        w->dataset()->setRecNo(2);
        w->RefrescarMenu();
        QVERIFY(!w->Pop1->isEnabled());
        QVERIFY(!w->Pop2->isEnabled());
        QVERIFY(!w->Pop3->isEnabled());
        QVERIFY(w->Pop5->isEnabled());
        {
            Messages::Script s{true, true};
            w->SpeedButton1Click();
            w->SpeedButton2Click();
            w->DBGrid1DBTableView1DblClick();
            w->Pop1Click();
            QCOMPARE(s.count(), 0);
        }
        QVERIFY(!w->Ban1);
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|E2|T2", "3|E3|T3"}));

        // Another tab disables adding and deleting; the plan's tab brings them back.
        auto libre = abierto(false);
        libre->PageControl1Change(false);
        QVERIFY(!libre->SpeedButton1->isEnabled());
        QVERIFY(!libre->SpeedButton2->isEnabled());
        libre->PageControl1Change(true);
        QVERIFY(libre->SpeedButton1->isEnabled());
        QVERIFY(libre->SpeedButton2->isEnabled());
    }

    // By keyboard: the speciality typed into its cell's box, Enter, the treatment, Enter, and
    // the question answered.
    void recorridoConTeclado()
    {
        sembrarPlan(1);
        auto w = abierto();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->SpeedButton1->setFocus();
        QTest::keyClick(w->SpeedButton1, Qt::Key_Space);
        QVERIFY(w->Ban1);
        QTest::keyClicks(w->DBGrid1, QStringLiteral("O"));
        auto* caja = w->DBGrid1->findChild<QComboBox*>();
        QVERIFY2(caja && QApplication::focusWidget(),
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "sin foco");
        QVERIFY(caja->isEditable());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("rtodoncia"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(w->DBGrid1->currentIndex().column(), 2);
        QVERIFY(w->SpeedButton3->isEnabled());
        // The keyboard goes on in the grid once the speciality's box closed.
        QCOMPARE(QApplication::focusWidget(), w->DBGrid1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("P"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ANORAMICA"));
        {
            Messages::Script s{true};
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(s.count(), 1);
        }
        QCOMPARE(planGuardado(), filas({"1|E1|T1", "2|Ortodoncia|PANORAMICA"}));
        QVERIFY(!w->Ban1);
    }
};

KADMO_TEST_MAIN(TestPlanTratamiento)
#include "test_plantratamiento.moc"
