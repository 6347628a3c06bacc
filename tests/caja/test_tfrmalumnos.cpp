// The student picker: which rows may be assigned, the faculty check, what reaches the
// window that opened it, and its refusal without one.
#include "testmain.h"

#include "apertura_fixture.h"
#include "client/caja/tfrmalumnos.h"
#include "datamodulesfixture.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QLabel>
#include <QPushButton>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace apertura;

// All tests share one installation and one set of data modules. They choose a record through
// DMEscolares->MatriculaPadron, the same look-up the picker works on, and an AlumnoFalso plays the
// calling window, keeping the names handed to it in `nombres`.
class TestTfrmAlumnos : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after `inst` so that plain member destruction also releases the modules before the
    // installation, the order cleanupTestCase() uses.
    std::unique_ptr<kadmo::test::Modulos> m;

    // The caller's look-up before it shows the picker.
    void buscar(int matricula)
    {
        // Closed first so that open() runs the look-up again with the new parameter; each data row
        // of assigningARow() therefore starts from a fresh result.
        kadmo::StoredProc* p = DMEscolares->MatriculaPadron;
        p->close();
        p->paramByName(QStringLiteral("P_MATRICULA")).setValue(matricula);
        p->open();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // Plan 1 current at faculty 240, plan 2 dropped at 220, plan 3 current at faculty 100.
        inscripcion(30000001, 1, QStringLiteral(" SOFIA "), QStringLiteral("CRUZ "), QStringLiteral(" MEJIA"), 240,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA NORTE"), 1);
        inscripcion(30000001, 2, QStringLiteral("SOFIA"), QStringLiteral("CRUZ"), QStringLiteral("MEJIA"), 220,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA"), 2);
        inscripcion(30000001, 3, QStringLiteral("SOFIA"), QStringLiteral("CRUZ"), QStringLiteral("MEJIA"), 100,
                    QStringLiteral(" FACULTAD DE MEDICINA "), 1);
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    void layout()
    {
        TFRMAlumnos p;
        QCOMPARE(p.windowTitle(), QStringLiteral("KADMO"));
        QCOMPARE(p.BitBtn1->text(), QStringLiteral("Asignar Matricula"));
        QCOMPARE(p.BitBtn2->text(), QStringLiteral("&Cerrar"));
        QCOMPARE(p.DBGrid1->toolTip(), QStringLiteral("Seleccione con Doble Click"));
        QStringList titulos;
        for (int c = 0; c < p.modelo()->columnCount(); ++c)
            titulos << p.modelo()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titulos,
                 (QStringList{QStringLiteral("Facultad"), QStringLiteral("Descripción"), QStringLiteral("Vigencia")}));
        p.setEncabezado(QStringLiteral("Se encontraron varios registros de: CRUZ MEJIA SOFIA"));
        QCOMPARE(p.Label1->text(), QStringLiteral("Se encontraron varios registros de: CRUZ MEJIA SOFIA"));
    }

    // Row by row: only a current row of an accepted faculty is assigned (button or
    // double click); the name is trimmed part by part and the picker closes.
    void assigningARow_data()
    {
        // `fila` is the record number in the look-up result, not the plan: current rows come
        // first, so 1 is plan 1 (240), 2 is plan 3 (100) and 3 is the dropped plan 2 (220).
        QTest::addColumn<int>("fila");
        QTest::addColumn<bool>("habilitado");
        QTest::addColumn<bool>("dobleClick");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<QStringList>("nombres");
        // Plan 1 was stored as " SOFIA ", "CRUZ " and " MEJIA". Trimming only the joined text
        // would leave the inner blanks, so this value needs each part trimmed on its own.
        const QStringList sofia{QStringLiteral("CRUZ MEJIA SOFIA")};
        // The stored name is " FACULTAD DE MEDICINA "; the period right after MEDICINA shows that
        // the message trims it too.
        const QString medicina = QStringLiteral(
            "El Alumno pertenece a la Facultad: FACULTAD DE MEDICINA. Verifique la información con Servicios Escolares.");
        QTest::newRow("vigente 240, boton") << 1 << true << false << QStringList{} << sofia;
        QTest::newRow("vigente 240, doble click") << 1 << true << true << QStringList{} << sofia;
        // Faculty 220 is an accepted one, so the refusal here comes only from the row not being
        // current.
        QTest::newRow("baja 220, doble click")
            << 3 << false << true << QStringList{TFRMAlumnos::NoVigente} << QStringList{};
        // The click handler is called directly although the button is disabled, so the handler has
        // to refuse the row by itself.
        QTest::newRow("baja 220, boton") << 3 << false << false << QStringList{TFRMAlumnos::NoVigente} << QStringList{};
        // The button stays enabled: its state follows whether the row is current, and the faculty
        // is refused only when the assignment is tried.
        QTest::newRow("vigente 100") << 2 << true << false << QStringList{medicina} << QStringList{};
    }
    void assigningARow()
    {
        QFETCH(int, fila);
        QFETCH(bool, habilitado);
        QFETCH(bool, dobleClick);
        QFETCH(QStringList, mensajes);
        QFETCH(QStringList, nombres);
        buscar(30000001);
        // Current rows first.
        QCOMPARE(DMEscolares->MatriculaPadron->recordCount(), 3);
        AlumnoFalso caller;
        TFRMAlumnos p;
        p.setDestino(&caller);
        Messages::Script s;
        p.FormActivate();
        QVERIFY(p.BitBtn1->isEnabled());
        // Moving the record and then calling the click handler stands for a click on that grid
        // row; the button state is compared after both.
        DMEscolares->MatriculaPadron->setRecNo(fila);
        p.DBGrid1CellClick();
        QCOMPARE(p.BitBtn1->isEnabled(), habilitado);
        dobleClick ? p.DBGrid1DblClick() : p.BitBtn1Click();
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(caller.nombres, nombres);
        // Rejected is also a dialog's initial result, so for the refused rows this shows that the
        // picker was not accepted, not that it closed.
        QCOMPARE(p.result(), int(nombres.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
    }

    void noCallerIsRefused()
    {
        buscar(30000001);
        TFRMAlumnos p;
        Messages::Script s;
        // exec() has to return on its own, because nothing here would close an opened dialog. The
        // three calls together must leave exactly two SinDestino messages.
        QCOMPARE(p.exec(), int(QDialog::Rejected));
        p.FormActivate();
        p.BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{TFRMAlumnos::SinDestino, TFRMAlumnos::SinDestino}));
        QCOMPARE(p.result(), int(QDialog::Rejected));
    }

    void closeWritesNothing()
    {
        // The look-up opens on its first record, current and of faculty 240, which could be
        // assigned; the empty `nombres` is therefore due to closing.
        buscar(30000001);
        AlumnoFalso caller;
        TFRMAlumnos p;
        p.setDestino(&caller);
        p.FormActivate();
        p.BitBtn2Click();
        QCOMPARE(p.result(), int(QDialog::Rejected));
        QCOMPARE(caller.nombres, QStringList{});
    }

    void faculties_data()
    {
        QTest::addColumn<int>("unidad");
        QTest::addColumn<bool>("aceptada");
        for (int u : {220, 240, 334})
            QTest::addRow("%d", u) << u << true;
        // 221 and 335 lie one above the accepted 220 and 334, and 221 also falls between 220 and
        // 240, so a range test in place of exact values would fail here.
        for (int u : {0, 100, 221, 335})
            QTest::addRow("%d", u) << u << false;
    }
    void faculties()
    {
        QFETCH(int, unidad);
        QFETCH(bool, aceptada);
        QCOMPARE(caja::FacultadAceptada(unidad), aceptada);
    }
};

KADMO_TEST_MAIN(TestTfrmAlumnos)
#include "test_tfrmalumnos.moc"
