// The payment window's student payer: the registry's enrolments, the postgraduate view,
// the faculty check, the picker for doubtful enrolments, and the loan check of the file.
#include "testmain.h"

#include "test_tfrm401_comun.h"

#include <QApplication>
#include <QLineEdit>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace t401;

namespace {

// Both the unknown number and the non-numeric one expect this text, and studentLookup() also uses
// it to pick out the box whose caption it checks.
const QString kNoEncontrada
    = QStringLiteral("La matrícula no se encuentra registrada o esta capturada incorrectamente, "
                     "verifique su información.");

// Adds one enrolment row to the registry. Nothing here stops a second call with the same
// matrícula, which is how 5004 gets two enrolments under different plans.
void inscrito(int matricula, const char* nombre, const char* paterno, const char* materno, int plan, int unidad,
              const char* facultad, int vigencia)
{
    // Ten columns but eight bound values: programa_estudio is fixed at 1 between plan and unidad,
    // and vigencia_desc is fixed at 'X'. A new column must keep the list in step with the question
    // marks.
    registro(
        "insert into padron (matricula, nombre_nom, nombre_paterno, nombre_materno, plan_estudio, programa_estudio, "
        "unidad_clave, unidad_desc, vigencia_clave, vigencia_desc) values (?, ?, ?, ?, ?, 1, ?, ?, ?, 'X')",
        {matricula, nombre, paterno, materno, plan, unidad, facultad, vigencia});
}

} // namespace

// The installation, the enrolments and one patient file are made once and shared by the cases,
// while init() puts back the settings and empties the loans. Each case builds its own window, sets
// the text of a box and calls the handler of its Enter key. Messages::Script answers the questions
// and records the boxes shown, so a case compares both the texts and the state left in the window.
class TestTfrm401Alumno : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after the installation, so it is destroyed before it even when cleanupTestCase()
    // does not get to run.
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        // The installation must exist before the modules are published and before the fixture
        // helpers write to its databases.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // Students of unit 10 are the ones the cases expect to be accepted; 5002, in unit 20, is
        // the one refused for its faculty.
        local("insert into unidades (unidad, descripcion) values (10, 'FACULTAD DE ODONTOLOGIA')");
        inscrito(5001, "LUIS", "PEREZ", "SOTO", 1, 10, "FACULTAD DE ODONTOLOGIA", 1);
        // The two trailing blanks are deliberate: the expected message reads "FACULTAD DE
        // MEDICINA." with the full stop right after the name, so the window has to trim it.
        inscrito(5002, "SARA", "LUNA", "PAZ", 1, 20, "FACULTAD DE MEDICINA  ", 1);
        // Same faculty as 5001 but vigencia 2, which sends the student to the picker under the
        // "sin vigencia" heading.
        inscrito(5003, "JOSE", "RUIZ", "MAR", 1, 10, "FACULTAD DE ODONTOLOGIA", 2);
        // Two enrolments for one matrícula, the first with vigencia 1 and the second with 2. The
        // expected heading is the one for several records, so one valid row among them does not
        // settle the matter.
        inscrito(5004, "EVA", "SOLIS", "RIOS", 1, 10, "FACULTAD DE ODONTOLOGIA", 1);
        inscrito(5004, "EVA", "SOLIS", "RIOS", 2, 10, "FACULTAD DE ODONTOLOGIA", 2);
        // 6001 has no row in padron, so its name can come only from posgrado.
        registro("insert into posgrado (matricula, paterno, materno, nombre, programa) values (6001, 'MORA', 'VIDAL', "
                 "'ELSA', 'MAESTRIA')");
        // Sales area 22 is the one the "AL" cases choose. It is tied to the cashier's centre "CA"
        // and given a price by the two inserts that follow.
        clinica(
            "insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) values (22, 'CUOTAS', 'AL', 'S', 'LRV')");
        clinica("insert into serviciosxctro (centro, tipo_prod) values ('CA', 22)");
        clinica(
            "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo) values (22, 22001, 1, 'CUOTA', 50)");
        Paciente p;
        // The file the loan cases type as "7/25"; the loans in loanCheck_data() refer to it as
        // "00007/25".
        p.folio = 100, p.expediente = "00007/25", p.paterno = "GARCIA", p.materno = "LOPEZ", p.nombre = "ANA";
        paciente(p);
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    // loanCheck() changes the engine, the loan switch and the limit, and adds loans to the shared
    // clinic database. Without this reset those values would reach the next case.
    void init()
    {
        loginCajero();
        inst->setSetting("Cliente", "sector", "2");
        inst->setSetting("SQL", "cliente", "Firebird");
        inst->setSetting("Expedientes", "prestamo", "S");
        inst->setSetting("Expedientes", "expedientes", "2");
        clinica("delete from prestamo_exp");
    }

    // A student payer ("AL", no file): who the registry says it is.
    void studentLookup_data()
    {
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<QString>("alumno");
        QTest::addColumn<QString>("queda"); // the matrícula box afterwards
        QTest::addColumn<bool>("agregar");
        QTest::newRow("vigente de la facultad") << "5001" << QStringList{} << "PEREZ SOTO LUIS"
                                                << "5001" << true;
        QTest::newRow("posgrado") << "6001" << QStringList{} << "MORA VIDAL ELSA"
                                  << "6001" << true;
        // A student of another faculty is refused but the number stays in the box, whereas an
        // unknown number is wiped. Both leave the name empty and the add button disabled.
        QTest::newRow("otra facultad") << "5002"
                                       << QStringList{QStringLiteral(
                                              "El Alumno pertenece a la Facultad: FACULTAD DE MEDICINA. Verifique la "
                                              "información con Servicios Escolares.")}
                                       << ""
                                       << "5002" << false;
        QTest::newRow("desconocida") << "7777" << QStringList{kNoEncontrada} << ""
                                     << "" << false;
        // Text that is not a number gets the same answer as an unknown student, not a conversion
        // error.
        QTest::newRow("no es número") << "12-3" << QStringList{kNoEncontrada} << ""
                                      << "" << false;
        QTest::newRow("vacía") << "" << QStringList{QStringLiteral("Campo Matricula es Obligatorio.")} << ""
                               << "" << false;
    }
    void studentLookup()
    {
        QFETCH(QString, matricula);
        QFETCH(QStringList, mensajes);
        QFETCH(QString, alumno);
        QFETCH(QString, queda);
        QFETCH(bool, agregar);
        TFRM401 w;
        // For "AL" the student row is open as soon as the service and area are chosen, without a
        // patient file first.
        prepararServicio(w, "AL", 22);
        QVERIFY(w.Panel5->isEnabled());
        Messages::Script s;
        w.Edit6->setText(matricula);
        w.Edit6KeyEnter();
        QCOMPARE(s.texts(), mensajes);
        // The caption is checked for this one text; the other messages are compared by text alone.
        for (const Messages::Shown& m : s.shown())
            if (m.text == kNoEncontrada)
                QCOMPARE(m.caption, QStringLiteral("Información"));
        QCOMPARE(w.alumno(), alumno);
        QCOMPARE(w.matricula(), queda);
        QCOMPARE(w.SpeedButton1->isEnabled(), agregar);
        // The add button and ContPrestamo must agree: an accepted student sets both, a refused one
        // neither.
        QCOMPARE(w.ContPrestamo, agregar);
        QVERIFY(!w.Prestar); // no file, nothing to lend
    }

    // Enrolments the registry cannot vouch for go to the student picker with a heading.
    void studentPicker_data()
    {
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QString>("encabezado");
        QTest::newRow("sin vigencia") << "5003"
                                      << "Se encontró un registro sin vigencia: RUIZ MAR JOSE";
        QTest::newRow("varios") << "5004"
                                << "Se encontraron varios registros de: SOLIS RIOS EVA";
    }
    void studentPicker()
    {
        QFETCH(QString, matricula);
        QFETCH(QString, encabezado);
        TFRM401 w;
        prepararServicio(w, "AL", 22);
        QStringList encabezados;
        // Stands in for the picker dialog: it keeps the heading and hands back a name through the
        // DestinoAlumno interface, the window's side of the exchange.
        w.mostrarAlumnos = [&](TFRM401& v, const QString& e) {
            encabezados << e;
            DestinoAlumno& destino = v;
            destino.asignarAlumno(QStringLiteral("ELEGIDO DEL PADRON"));
        };
        Messages::Script s;
        w.Edit6->setText(matricula);
        w.Edit6KeyEnter();
        QCOMPARE(s.count(), 0);
        QCOMPARE(encabezados, QStringList{encabezado});
        QCOMPARE(w.alumno(), QStringLiteral("ELEGIDO DEL PADRON"));
        QVERIFY(w.SpeedButton1->isEnabled());

        // Without the picker the cashier is told it is missing.
        w.mostrarAlumnos = nullptr;
        // QLineEdit reports no change when given the text it already holds, so the box is cleared
        // first to make the second entry a real change.
        w.Edit6->clear();
        w.Edit6->setText(matricula);
        w.Edit6KeyEnter();
        QCOMPARE(s.texts(), QStringList{TFRM401::NoDisponible});
        QVERIFY(!w.SpeedButton1->isEnabled());
    }

    // After the file the cursor waits in the matrícula box with its "0" selected: the
    // student typed replaces it instead of following it.
    void studentTypedOverTheZero()
    {
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        w.show();
        // QApplication::focusWidget() gives a widget only while a window of the application is
        // active, so the focus check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Messages::Script s{true};
        w.Edit2->setText("7/25");
        w.Edit2KeyEnter();
        QCOMPARE(QApplication::focusWidget(), w.Edit6);
        QCOMPARE(w.Edit6->text(), QStringLiteral("0"));
        // Real key presses are needed here, because setText() would replace the "0" whether or not
        // it was selected. With the cursor merely after it, the box would end as "05001".
        QTest::keyClicks(w.Edit6, QStringLiteral("5001"));
        QCOMPARE(w.matricula(), QStringLiteral("5001"));
    }

    // A student checked before keeps no loan flag into the next student's check.
    void newStudentForgetsTheLastCheck()
    {
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText("7/25");
        w.Edit2KeyEnter();
        w.Edit6->setText("5001");
        w.Edit6KeyEnter();
        // Proves the flag was set by 5001; otherwise the check after 5004 would pass without
        // showing anything.
        QVERIFY(w.Prestar);
        // A picker that returns without choosing anybody. 5004 has two enrolments and so comes
        // here, and any flag still set afterwards would be left over from 5001.
        w.mostrarAlumnos = [](TFRM401&, const QString&) {};
        w.Edit6->setText("5004");
        w.Edit6KeyEnter();
        QVERIFY(!w.Prestar);
        QVERIFY(!w.ContPrestamo);
    }

    // The loan check of the file against the student. Loans: "matrícula|file|centre|
    // student|status".
    void loanCheck_data()
    {
        QTest::addColumn<QString>("motor");
        QTest::addColumn<QString>("prestamo");
        QTest::addColumn<QString>("limite");
        QTest::addColumn<QStringList>("prestamos");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<bool>("prestar");
        QTest::addColumn<bool>("continuar");

        const QString otro = QStringLiteral("El expediente se encuentra prestado al alumno 5005 OTRO ALUMNO");
        const QString este = QStringLiteral("El expediente se encuentra prestado a este alumno");
        // The number is how many files the student holds, not the limit: with limit 1 and two
        // loans the text says 2.
        const QString lleno = QStringLiteral("El alumno ya cuenta con expediente %1 prestado en el centro de atención: "
                                             "CLINICA ARBOLADA");
        const QString prestadoAOtro = QStringLiteral("5005|00007/25|CA|OTRO ALUMNO|PR");
        const QString suyo = QStringLiteral("5001|00007/25|CA|PEREZ SOTO LUIS|PR");
        const QString otroSuyo = QStringLiteral("5001|00008/25|CA|PEREZ SOTO LUIS|PR");
        const QString tercero = QStringLiteral("5001|00009/25|CA|PEREZ SOTO LUIS|PR");
        const QString devuelto = QStringLiteral("5001|00009/25|CA|PEREZ SOTO LUIS|DE");

        QTest::newRow("libre") << "Firebird"
                               << "S"
                               << "2" << QStringList{} << QStringList{} << true << true;
        QTest::newRow("prestado a otro") << "Firebird"
                                         << "S"
                                         << "2" << QStringList{prestadoAOtro} << QStringList{otro} << false << true;
        QTest::newRow("prestado a otro, Informix")
            << "Informix"
            << "S"
            << "2" << QStringList{prestadoAOtro} << QStringList{otro} << false << true;
        QTest::newRow("en el límite con este") << "Firebird"
                                               << "S"
                                               << "1" << QStringList{suyo} << QStringList{este} << false << true;
        QTest::newRow("en el límite con otro")
            << "Firebird"
            << "S"
            << "1" << QStringList{otroSuyo} << QStringList{lleno.arg(1)} << false << false;
        QTest::newRow("sobre el límite") << "Firebird"
                                         << "S"
                                         << "1" << QStringList{otroSuyo, tercero} << QStringList{lleno.arg(2)} << false
                                         << false;
        // Two loans exceed the limit of 1, but one of them is this very file, so the cashier is
        // told so and may go on. Nothing new is lent.
        QTest::newRow("sobre el límite con este")
            << "Firebird"
            << "S"
            << "1" << QStringList{suyo, otroSuyo} << QStringList{este} << false << true;
        // The same student has a loan row with status "DE", and it neither counts towards the
        // limit of 1 nor shows a message.
        QTest::newRow("devuelto no cuenta") << "Firebird"
                                            << "S"
                                            << "1" << QStringList{devuelto} << QStringList{} << true << true;
        QTest::newRow("sin préstamos, límite 0") << "Firebird"
                                                 << "N"
                                                 << "0" << QStringList{} << QStringList{} << false << true;
        // With lending switched off, one loan against a limit of 0 is not even reported: the sale
        // goes on and Prestar stays false.
        QTest::newRow("sin préstamos, límite 0, prestado")
            << "Firebird"
            << "N"
            << "0" << QStringList{otroSuyo} << QStringList{} << false << true;
    }
    void loanCheck()
    {
        QFETCH(QString, motor);
        QFETCH(QString, prestamo);
        QFETCH(QString, limite);
        QFETCH(QStringList, prestamos);
        QFETCH(QStringList, mensajes);
        QFETCH(bool, prestar);
        QFETCH(bool, continuar);
        inst->setSetting("SQL", "cliente", motor);
        inst->setSetting("Expedientes", "prestamo", prestamo);
        inst->setSetting("Expedientes", "expedientes", limite);
        // The text order differs from the column order. "5005|00007/25|CA|OTRO ALUMNO|PR" binds
        // part 4, "PR", as status before part 2, "CA", as centre.
        for (const QString& p : prestamos) {
            const QStringList c = p.split(QLatin1Char('|'));
            clinica(
                "insert into prestamo_exp (matricula, campus, expediente, nombre, status, fecha_prestamo, centro, alumno) "
                "values (?, 'LRV', ?, 'PACIENTE', ?, ?, ?, ?)",
                {c.at(0).toInt(), c.at(1), c.at(4), QDate(2025, 1, 10), c.at(2), c.at(3)});
        }
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText("7/25");
        w.Edit2KeyEnter();
        QVERIFY(w.Panel5->isEnabled());
        // Drops the question about using the file, so that the comparison below sees just what the
        // student check says.
        s.clear();
        w.Edit6->setText("5001");
        w.Edit6KeyEnter();
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(w.Prestar, prestar);
        QCOMPARE(w.ContPrestamo, continuar);
        QCOMPARE(w.SpeedButton1->isEnabled(), continuar);
        // When the loan check stops the sale, both the number and the name are emptied, so the
        // refused student cannot stay on the receipt.
        QCOMPARE(w.matricula(), continuar ? QStringLiteral("5001") : QString());
        QCOMPARE(w.alumno(), continuar ? QStringLiteral("PEREZ SOTO LUIS") : QString());
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included here, after the class.
KADMO_TEST_MAIN(TestTfrm401Alumno)
#include "test_tfrm401_alumno.moc"
