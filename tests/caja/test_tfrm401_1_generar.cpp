// The file-opening dialog in generate mode: the file, the loan and the carried-over
// balance written together (or not at all), the student's identification and loan limit.
#include "testmain.h"

#include "apertura_fixture.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm401_5.h"
#include "client/caja/tfrmalumnos.h"
#include "datamodulesfixture.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "queryrows.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::queryRows;
using kadmo::test::TestInstallation;
using namespace apertura;

namespace {
// The exact text for the birth date that nuevaAdmision gives to its admissions. Choosing one of
// them asks this first, which is why the scripts begin with an answer for it.
const QString kPregunta1990 = QStringLiteral(
    "Este paciente se encuentra registrado con fecha de nacimiento: 12/05/1990, ¿Desea continuar con la apertura de "
    "expediente?");
} // namespace

// Takes the dialog from a new admission to a generated file and then reads the tables back with
// SQL to see what was really written. A test creates its admission, queues the answers in
// Messages::Script, chooses admission and class, validates the student or employee, and presses
// the button. The file number is worked out before the press, since generating moves the counter
// on. The database is shared and is not emptied between tests, so they keep apart by using new
// folios and, where loans are counted, new students. Modal::Script replaces the secondary dialogs,
// letting a lambda inspect them and decide their result.
class TestTfrm401_1Generar : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // Last folio given out; nuevaAdmision raises it before use, so the first admission is 201. It
    // never goes back, because a folio that already has its file cannot serve another test.
    int folio = 200;
    // Set once a test has armed a failing procedure. From then on cleanup empties the table of
    // failures after each test, even when a failed check left the test early.
    bool m_fallas = false;

    // Reads through the same connection as the data module. Each row comes back as one string with
    // its columns joined by "|", and a null column reads "<null>", which keeps it apart from an
    // empty one.
    QStringList rows(const QString& sql) { return queryRows(m->conexion->FBOdonto->database(), sql); }

    int contador()
    {
        // value(0) gives an empty string when there is no row, and toInt turns that into 0.
        return rows(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'"))
            .value(0)
            .toInt();
    }
    // The counter holds the number that the next file will take, not the last one used. This must
    // be called before the button is pressed; afterwards it would describe the following file.
    QString siguienteExpediente() { return TDMOdonto::FormatoExpediente(contador(), QDate::currentDate().year()); }

    // A new admission of LOPEZ DIAZ ANA, born 12/05/1990; its folio.
    int nuevaAdmision()
    {
        ++folio;
        admision(folio, QStringLiteral("CA"), QStringLiteral("LOPEZ"), QStringLiteral("DIAZ"), QStringLiteral("ANA"),
                 QDate(1990, 5, 12), 34);
        return folio;
    }

    std::unique_ptr<TFRM401_1> abrir(DestinoFalso& destino)
    {
        auto d = std::make_unique<TFRM401_1>();
        d->setDestino(&destino);
        d->FormShow();
        return d;
    }

    static void elegir(TFRM401_1& d, int folio, int clase)
    {
        // The admission goes first and raises the birth-date question, so an answer must already
        // be queued. A failed QVERIFY leaves this helper but not the calling test.
        QVERIFY(d.LkComboBox1->selectKey(folio));
        d.LkComboBox1CloseUp();
        QVERIFY(d.LkComboBox2->selectKey(clase));
        d.LkComboBox2CloseUp();
    }
    static void matricula(TFRM401_1& d, const QString& texto)
    {
        // Replaces the text and then validates it through the Enter handler, without needing focus
        // or a visible window.
        d.Edit6->setText(texto);
        d.Edit6KeyEnter();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        loginDemo();
        clinica(
            QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')"));
        // Enrolments for the different outcomes: 20250001 has a single current one, 20250002 has
        // two in different faculties, and 20250003 belongs to another faculty whose name is padded
        // with blanks to prove that it is trimmed in the message. 20250006 has one that is not
        // current, marked by the last argument, 2.
        inscripcion(20250001, 1, QStringLiteral("ANA MARIA"), QStringLiteral("PEREZ"), QStringLiteral("GOMEZ"), 220,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        inscripcion(20250002, 1, QStringLiteral("SOFIA"), QStringLiteral("CRUZ"), QStringLiteral("MEJIA"), 240,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA CAMPUS NORTE"), 1);
        inscripcion(20250002, 2, QStringLiteral("SOFIA"), QStringLiteral("CRUZ"), QStringLiteral("MEJIA"), 220,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA"), 2);
        inscripcion(20250003, 1, QStringLiteral("RAUL"), QStringLiteral("DIAZ"), QStringLiteral("ORTA"), 100,
                    QStringLiteral("  FACULTAD DE MEDICINA  "), 1);
        inscripcion(20250006, 1, QStringLiteral("IVAN"), QStringLiteral("NAVA"), QStringLiteral("RUIZ"), 220,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA"), 2);
        // 20250004 is put in posgrado and gets no enrolment, so the dialog has to find this
        // student there.
        registro(QStringLiteral("insert into posgrado (matricula, paterno, materno, nombre, programa) "
                                "values (20250004, 'SALAS', 'VEGA', 'LUIS', 'ORTODONCIA')"));
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    void init()
    {
        // "S" puts the dialog in generate mode. The balance and loan settings start at "N", and
        // the tests that need them switch them on before showing the dialog.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("guardar"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("saldo"), QStringLiteral("N"));
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("prestamo"), QStringLiteral("N"));
        // Students may hold files: the new file is offered to its student.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("10"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), QStringLiteral("2"));
        // A successful generation leaves its number in the login's GuardarExp, and
        // failureLeavesNothing expects that to be empty. Logging in again before each test starts
        // it afresh.
        loginDemo();
    }

    void cleanup()
    {
        if (m_fallas)
            clinica(QStringLiteral("delete from kadmo_fallas"));
    }

    // Educational institution: the admission gets the student, the file is opened with
    // no note, lent to the student, and the window is reset.
    void generatesFileAndLoan()
    {
        const int f = nuevaAdmision();
        DestinoFalso destino;
        // Two answers, in the order they are asked: yes to the birth date, yes to lending the file
        // to the student.
        Messages::Script s{true, true};
        auto d = abrir(destino);
        QCOMPARE(d->BitBtn1->text(), QStringLiteral("Generar Expediente"));
        QVERIFY(!d->GroupBoxMatricula->isHidden());
        QVERIFY(d->GroupBoxSaldo->isHidden());
        elegir(*d, f, 1);
        QVERIFY(!d->BitBtn1->isEnabled()); // no student yet
        matricula(*d, QStringLiteral("20250001"));
        QCOMPARE(d->Edit7->text(), QStringLiteral("PEREZ GOMEZ ANA MARIA"));
        QVERIFY(d->ContPrestamo);
        QVERIFY(d->BitBtn1->isEnabled());

        // Both values are taken before the press. The counter is n now and must be n + 1
        // afterwards, while the file carries the number formatted from n.
        const int n = contador();
        const QString exp = siguienteExpediente();
        destino.log.clear();
        d->BitBtn1Click();

        QCOMPARE(s.texts(), (QStringList{kPregunta1990, TFRM401_1::PreguntaPrestamo,
                                         QStringLiteral("Expediente generado con exito: ") + exp
                                             + QStringLiteral(" LOPEZ DIAZ ANA")}));
        QCOMPARE(s.shown().at(1).caption, QStringLiteral("Información"));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Subtracting current_date turns today's date into 0, so the expected row needs no date in
        // it. For folio 201 it reads "LRV|201|0|0|AU|1|0|CA|LOPEZ DIAZ ANA|0": no till, no note
        // and no employee.
        QCOMPARE(rows(QStringLiteral("select campus, folio, num_caja, nota_vta, status, prestacion, num_empl, centro, "
                                     "nombre, fecha_ap - current_date from expedientes where expediente = '%1'")
                          .arg(exp)),
                 QStringList{QStringLiteral("LRV|%1|0|0|AU|1|0|CA|LOPEZ DIAZ ANA|0").arg(f)});
        // The loan names two people: alumno is the student who takes the file and nombre is the
        // patient it belongs to.
        QCOMPARE(rows(QStringLiteral("select matricula, campus, status, centro, alumno, nombre, "
                                     "fecha_prestamo - current_date from prestamo_exp where expediente = '%1'")
                          .arg(exp)),
                 QStringList{QStringLiteral("20250001|LRV|PR|CA|PEREZ GOMEZ ANA MARIA|LOPEZ DIAZ ANA|0")});
        QCOMPARE(rows(QStringLiteral("select canalizadoa, nombre from admision where folio = %1").arg(f)),
                 QStringList{QStringLiteral("20250001|PEREZ GOMEZ ANA MARIA")});
        // The balance setting is "N", so no advance may appear for the new file.
        QCOMPARE(rows(QStringLiteral("select count(*) from anticipos where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(contador(), n + 1);
        QCOMPARE(QString(caja::login().GuardarExp), exp);
        // The payment window is reset for the next patient and nothing of this one goes back.
        QCOMPARE(destino.log, QStringList{QStringLiteral("reiniciar")});
    }

    // With no files per student ("Expedientes por Alumno" 0, as the loan dialog then lends
    // none) the file is opened for its student and not lent: nothing is asked about it.
    void withoutFilesPerStudentTheNewFileIsNotLent()
    {
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("0"));
        const int f = nuevaAdmision();
        DestinoFalso destino;
        // The second yes is a spare. If the loan were offered after all, it would be accepted, and
        // both the list of texts and the count of loans would show it.
        Messages::Script s{true, true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        QVERIFY(d->BitBtn1->isEnabled());
        const QString exp = siguienteExpediente();
        d->BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{kPregunta1990, QStringLiteral("Expediente generado con exito: ") + exp
                                                            + QStringLiteral(" LOPEZ DIAZ ANA")}));
        QCOMPARE(rows(QStringLiteral("select count(*) from expedientes where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(rows(QStringLiteral("select count(*) from prestamo_exp where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("0")});
        // Not lending the file does not lose the student, who must still be recorded on the
        // admission.
        QCOMPARE(rows(QStringLiteral("select canalizadoa from admision where folio = %1").arg(f)),
                 QStringList{QStringLiteral("20250001")});
    }

    // The keyboard's road: with the class chosen the student's box takes the typing, and
    // once the student is accepted Enter presses "Generar Expediente".
    void keyboardRoadToTheStudent()
    {
        const int f = nuevaAdmision();
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        d->show();
        // Focus moves only in an active window, so the dialog is really shown here.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        elegir(*d, f, 1);
        QCOMPARE(QApplication::focusWidget(), d->Edit6);
        // The keys go to whatever widget has the focus, not to Edit6 by name, so the test follows
        // the path a user at the keyboard would take.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20250001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(d->Edit7->text(), QStringLiteral("PEREZ GOMEZ ANA MARIA"));
        QCOMPARE(QApplication::focusWidget(), d->BitBtn1);
        QVERIFY(d->BitBtn1->isEnabled());
        // Closed without generating: the test is about where the focus goes, and nothing is
        // written.
        d->reject();
    }

    // The balance from the previous system becomes an advance of the new file; a balance
    // of 0 records none.
    void carriedOverBalance_data()
    {
        QTest::addColumn<QString>("saldo");
        QTest::addColumn<QStringList>("anticipos");
        QTest::newRow("0") << "0" << QStringList{};
        // The whole balance stays available: total and balance are both 1500, with an initial
        // payment of 0. The matricula column is 0 even though a student was accepted.
        QTest::newRow("1500.00") << "1500.00"
                                 << QStringList{QStringLiteral(
                                        "LRV|1-0|LOPEZ|DIAZ|ANA|0|1500|1500|SALDO GENERADO EN SISTEMA ANTERIOR|0")};
    }
    void carriedOverBalance()
    {
        QFETCH(QString, saldo);
        QFETCH(QStringList, anticipos);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("saldo"), QStringLiteral("S"));
        const int f = nuevaAdmision();
        DestinoFalso destino;
        // Yes to the birth date, no to the loan. The advance must be written all the same, as the
        // two do not depend on each other.
        Messages::Script s{true, false};
        auto d = abrir(destino);
        QVERIFY(!d->GroupBoxSaldo->isHidden());
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        // The balance comes next: Enter in it enables the button.
        QVERIFY(!d->BitBtn1->isEnabled());
        // Enter is needed even for a balance of 0. An accepted student alone leaves the button off
        // while the balance panel is in use.
        d->CEdit1->setText(saldo);
        d->CEdit1KeyEnter();
        QVERIFY(d->BitBtn1->isEnabled());
        const QString exp = siguienteExpediente();
        d->BitBtn1Click();
        QCOMPARE(s.texts().last(),
                 QStringLiteral("Expediente generado con exito: ") + exp + QStringLiteral(" LOPEZ DIAZ ANA"));
        QCOMPARE(
            rows(QStringLiteral("select campus, recibo_anticipo, paterno, materno, paciente, matricula, importe_tot, "
                                "saldo, nombretratamiento, pago_inicial from anticipos where expediente = '%1'")
                     .arg(exp)),
            anticipos);
        // Answered No: no loan.
        QCOMPARE(rows(QStringLiteral("select count(*) from prestamo_exp where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("0")});
    }

    void negativeBalanceIsRefused()
    {
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("saldo"), QStringLiteral("S"));
        const int f = nuevaAdmision();
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        s.clear();
        // A negative amount and a text that is not a number end in the same message, and neither
        // enables the button.
        for (const QString& t : {QStringLiteral("-5"), QStringLiteral("abc")}) {
            d->CEdit1->setText(t);
            d->CEdit1KeyEnter();
            QVERIFY(!d->BitBtn1->isEnabled());
        }
        QCOMPARE(s.texts(), (QStringList{TFRM401_1::SaldoInvalido, TFRM401_1::SaldoInvalido}));
        // The handler is called past its disabled button with "abc" still in the box. It has to
        // repeat the check itself, or a file would be opened with an invalid balance.
        d->BitBtn1Click();
        QCOMPARE(s.texts().last(), TFRM401_1::SaldoInvalido);
        QCOMPARE(rows(QStringLiteral("select count(*) from expedientes where folio = %1").arg(f)),
                 QStringList{QStringLiteral("0")});
    }

    // Any failure undoes the admission's student, the file, the counter, the loan and the
    // advance, and says so in Spanish; once the cause is gone the same choice goes through.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("procedimiento");
        // Three different points of the same save. A failure at any of them has to take back what
        // was written before it, including the student on the admission.
        QTest::newRow("expediente") << "KDREGISTRA_EXPEDIENTES_P";
        QTest::newRow("anticipo de caja") << "KDREGISTRA_ANTICIPO_ODO_P";
        QTest::newRow("anticipo") << "KDREGISTRA_ANTICIPOS_A";
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, procedimiento);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("saldo"), QStringLiteral("S"));
        const int f = nuevaAdmision();
        const int n = contador();
        const QString exp = siguienteExpediente();
        // Armed before the dialog is used, so that the procedure fails when the button reaches it.
        inst->failProcedure(Installation::clinicDatabase(), procedimiento);
        m_fallas = true;

        DestinoFalso destino;
        // The loan is accepted on purpose: that puts it among the things that have to be undone.
        Messages::Script s{true, true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        d->CEdit1->setText(QStringLiteral("1500"));
        d->CEdit1KeyEnter();
        d->BitBtn1Click();

        QCOMPARE(s.texts(), (QStringList{kPregunta1990, TFRM401_1::PreguntaPrestamo, TFRM401_1::ErrorGenerar}));
        QCOMPARE(s.shown().last().kind, Messages::Kind::Error);
        // The procedure's own words are for the log and the details only.
        QVERIFY2(s.shown().last().details.contains(QStringLiteral("Falla de prueba en ") + procedimiento),
                 qPrintable(s.shown().last().details));
        // An open transaction would hold the half-finished work and get in the way of the next
        // attempt, so the rollback must have ended it.
        QVERIFY(!m->conexion->FBOdonto->inTransaction());
        // "<null>" in both columns means the admission is back to how it was created, not merely
        // blanked.
        QCOMPARE(rows(QStringLiteral("select canalizadoa, nombre from admision where folio = %1").arg(f)),
                 QStringList{QStringLiteral("<null>|<null>")});
        // rdb$database is Firebird's one-row system table, used here to bring four counts back as
        // a single row. Any other value than 0 points to the table that kept something.
        QCOMPARE(rows(QStringLiteral("select (select count(*) from expedientes where folio = %1), "
                                     "(select count(*) from prestamo_exp where expediente = '%2'), "
                                     "(select count(*) from anticipos where expediente = '%2'), "
                                     "(select count(*) from estadocuenta where expediente = '%2') from rdb$database")
                          .arg(f)
                          .arg(exp)),
                 QStringList{QStringLiteral("0|0|0|0")});
        // The number must not be consumed, or the failed attempt would leave a gap in the file
        // numbers.
        QCOMPARE(contador(), n);
        QCOMPARE(destino.log.filter(QStringLiteral("reiniciar")), QStringList{});
        QCOMPARE(QString(caja::login().GuardarExp), QString());
        // The choices stay in place and the button stays on, so the user can try again without
        // starting over.
        QVERIFY(d->BitBtn1->isEnabled());

        // Removes the cause, so the press below repeats the same choice with nothing else changed.
        clinica(QStringLiteral("delete from kadmo_fallas"));
        s.clear();
        // One answer is enough for the second attempt: the admission is already chosen, so only
        // the loan is asked about.
        s.answer(true);
        d->BitBtn1Click();
        // The same number as before the failure, which also shows that the counter was taken back.
        QCOMPARE(s.texts().last(),
                 QStringLiteral("Expediente generado con exito: ") + exp + QStringLiteral(" LOPEZ DIAZ ANA"));
        QCOMPARE(rows(QStringLiteral("select (select count(*) from expedientes where folio = %1), "
                                     "(select count(*) from prestamo_exp where expediente = '%2'), "
                                     "(select count(*) from anticipos where expediente = '%2') from rdb$database")
                          .arg(f)
                          .arg(exp)),
                 QStringList{QStringLiteral("1|1|1")});
    }

    // A file number already lent at this centre: no question, no second loan.
    void alreadyLentAsksNothing()
    {
        const int f = nuevaAdmision();
        const QString exp = siguienteExpediente();
        // Lends the number before the file exists, to another student at the same centre.
        // Generating then meets a loan that is already there.
        prestamo(20259999, exp, QStringLiteral("CA"), QStringLiteral("OTRO ALUMNO"));
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        d->BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{kPregunta1990, QStringLiteral("Expediente generado con exito: ") + exp
                                                            + QStringLiteral(" LOPEZ DIAZ ANA")}));
        // A single row, still for 20259999: the earlier loan is neither replaced nor joined by one
        // for 20250001.
        QCOMPARE(rows(QStringLiteral("select matricula from prestamo_exp where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("20259999")});
    }

    // Loans at or above the limit refuse the student and show the lent files; below it
    // the student passes. With loans off and no limit there is nothing to check.
    void loanLimit_data()
    {
        QTest::addColumn<QString>("limite");
        QTest::addColumn<QString>("prestamos");
        QTest::addColumn<int>("abiertos");
        QTest::addColumn<bool>("pasa");
        // The limit is the number of open loans at which a student is refused. With a limit of 2,
        // one open loan passes, while two and three are refused.
        QTest::newRow("limite 2, uno") << "2"
                                       << "S" << 1 << true;
        QTest::newRow("limite 2, dos") << "2"
                                       << "S" << 2 << false;
        QTest::newRow("limite 2, tres") << "2"
                                        << "S" << 3 << false;
        // Loans are off here, but a limit above 0 is still applied. The check is skipped in the
        // last row, where loans are off and the limit is 0.
        QTest::newRow("limite 2 sin prestamos, dos") << "2"
                                                     << "N" << 2 << false;
        QTest::newRow("sin limite ni prestamos, tres") << "0"
                                                       << "N" << 3 << true;
    }
    void loanLimit()
    {
        QFETCH(QString, limite);
        QFETCH(QString, prestamos);
        QFETCH(int, abiertos);
        QFETCH(bool, pasa);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), limite);
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("prestamo"), prestamos);
        // Static, so it keeps rising from one data row to the next: 20251001, 20251002 and so on.
        // Each row gets a student of its own, and the loans left by earlier rows do not add to the
        // count.
        static int mat = 20251000;
        ++mat;
        inscripcion(mat, 1, QStringLiteral("JUAN"), QStringLiteral("RIOS"), QStringLiteral("PAZ"), 334,
                    QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        // For 20251001 the numbers are 00010/24, 00011/24 and 00012/24; the factor of 10 keeps one
        // student's numbers clear of the next one's. The first loan is at centre CB and the others
        // at CA, so the count has to cover both centres.
        for (int i = 0; i < abiertos; ++i)
            prestamo(mat, QStringLiteral("%1/24").arg(mat % 1000 * 10 + i, 5, 10, QLatin1Char('0')),
                     i == 0 ? QStringLiteral("CB") : QStringLiteral("CA"), QStringLiteral("RIOS PAZ JUAN"));
        // One more loan, changed to status 'RG' by the next statement, which must not count. In
        // the first row it would otherwise bring the student from 1 to 2 and reach the limit.
        prestamo(mat, QStringLiteral("99999/23"), QStringLiteral("CA"), QStringLiteral("RIOS PAZ JUAN"));
        clinica(QStringLiteral("update prestamo_exp set status = 'RG' where expediente = '99999/23'"));

        const int f = nuevaAdmision();
        DestinoFalso destino;
        // Declared before the dialog that will point to it, so it is destroyed after that dialog.
        TFRM401_5 lista;
        QString encabezado;
        int filas = -1;
        QStringList titulos;
        // Runs in place of the modal loop. The contents of the list are copied out while it is
        // being shown, because the checks come later, and the lambda's return value becomes the
        // dialog's result.
        Modal::Script modal([&](QDialog* dlg) {
            auto* l = qobject_cast<TFRM401_5*>(dlg);
            if (l) {
                encabezado = l->encabezado();
                filas = l->modelo()->rowCount();
                for (int c = 0; c < l->modelo()->columnCount(); ++c)
                    titulos << l->modelo()->headerData(c, Qt::Horizontal).toString();
            }
            return int(QDialog::Rejected);
        });
        Messages::Script s{true};
        auto d = abrir(destino);
        // The list is handed over after showing and before the student is entered, which is when a
        // refusal needs it.
        d->prestados = &lista;
        elegir(*d, f, 1);
        s.clear();
        matricula(*d, QString::number(mat));
        QCOMPARE(d->ContPrestamo, pasa);
        QCOMPARE(d->BitBtn1->isEnabled(), pasa);
        if (pasa) {
            QCOMPARE(s.count(), 0);
            QCOMPARE(modal.count(), 0);
            QCOMPARE(d->Edit7->text(), QStringLiteral("RIOS PAZ JUAN"));
            return;
        }
        // The number in the text is the count of open loans, so two loans read "expediente 2". The
        // centre named is the one from the first loan, CB.
        QCOMPARE(s.texts(), QStringList{QStringLiteral("El alumno ya cuenta con expediente %1 prestado en el centro de "
                                                       "atención: CLINICA BOSQUE")
                                            .arg(abiertos)});
        QCOMPARE(modal.classNames(), QStringList{QStringLiteral("TFRM401_5")});
        QCOMPARE(modal.titles(), QStringList{QStringLiteral("Expedientes Prestados")});
        QCOMPARE(encabezado, QStringLiteral("RIOS PAZ JUAN"));
        // Equal to the open loans, so the one with status 'RG' is left out of the list as well as
        // out of the count.
        QCOMPARE(filas, abiertos);
        QCOMPARE(titulos,
                 (QStringList{QStringLiteral("Campus"), QStringLiteral("Expediente"), QStringLiteral("Paciente"),
                              QStringLiteral("Estatus"), QStringLiteral("Fecha"), QStringLiteral("Matricula")}));
        // A refused student leaves both boxes empty, ready for another matrícula.
        QCOMPARE(d->Edit6->text(), QString());
        QCOMPARE(d->Edit7->text(), QString());
    }

    // What the matrícula box answers before anything is looked up or written.
    void studentRefused_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensaje");
        // What must be left in the matrícula box afterwards. It is not the same for each refusal:
        // some keep the text so it can be corrected, others clear it.
        QTest::addColumn<QString>("queda");
        QTest::newRow("vacia") << ""
                               << "Campo Matricula es Obligatorio."
                               << "";
        // The box turns what it is given into upper case, so "12a" stays as "12A".
        QTest::newRow("no numerica") << "12a" << TFRM401_1::MatriculaNoNumerica << "12A";
        // Digits only, but 99999999999 is beyond the 2147483647 of a 32-bit integer, so it gets
        // the same message as a text that is not a number.
        QTest::newRow("demasiado grande") << "99999999999" << TFRM401_1::MatriculaNoNumerica << "99999999999";
        QTest::newRow("no registrada") << "88888888" << TFRM401_1::MatriculaNoRegistrada << "";
        // The faculty was stored with blanks on both sides, and the message shows it without them.
        QTest::newRow("otra facultad") << "20250003"
                                       << "El Alumno pertenece a la Facultad: FACULTAD DE MEDICINA. Verifique la "
                                          "información con Servicios Escolares."
                                       << "20250003";
    }
    void studentRefused()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mensaje);
        QFETCH(QString, queda);
        const int f = nuevaAdmision();
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        s.clear();
        matricula(*d, texto);
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(d->Edit6->text(), queda);
        QCOMPARE(d->Edit7->text(), QString());
        QVERIFY(!d->BitBtn1->isEnabled());
        // Pressed through the handler although the button is off: no file may be opened without an
        // accepted student.
        d->BitBtn1Click();
        QCOMPARE(rows(QStringLiteral("select count(*) from expedientes where folio = %1").arg(f)),
                 QStringList{QStringLiteral("0")});
    }

    void notRegisteredIsAnInformationBox()
    {
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        // No admission or class is chosen, which shows that the matrícula is looked up without
        // waiting for them.
        matricula(*d, QStringLiteral("88888888"));
        QCOMPARE(s.shown().value(0).caption, QStringLiteral("Información"));
        QCOMPARE(s.shown().value(0).kind, Messages::Kind::Information);
    }

    // Not in the roll but in the postgraduate view: the view's name, no faculty test.
    void postgraduateStudent()
    {
        const int f = nuevaAdmision();
        DestinoFalso destino;
        Messages::Script s{true, true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250004"));
        // Built in the same order as for an enrolled student: paterno, materno, nombre.
        QCOMPARE(d->Edit7->text(), QStringLiteral("SALAS VEGA LUIS"));
        QVERIFY(d->BitBtn1->isEnabled());
        d->BitBtn1Click();
        QCOMPARE(rows(QStringLiteral("select canalizadoa, nombre from admision where folio = %1").arg(f)),
                 QStringList{QStringLiteral("20250004|SALAS VEGA LUIS")});
    }

    // Several enrolments, or one not current: the picker chooses; a row that is not
    // current cannot be assigned.
    void pickerForSeveralEnrolments_data()
    {
        QTest::addColumn<QString>("mat");
        QTest::addColumn<QString>("encabezado");
        QTest::addColumn<bool>("asignable");
        QTest::newRow("dos inscripciones") << "20250002"
                                           << "Se encontraron varios registros de: CRUZ MEJIA SOFIA" << true;
        // One enrolment is normally taken directly. The picker opens here because it is not
        // current, and there it cannot be assigned.
        QTest::newRow("una no vigente") << "20250006"
                                        << "Se encontraron varios registros de: NAVA RUIZ IVAN" << false;
    }
    void pickerForSeveralEnrolments()
    {
        QFETCH(QString, mat);
        QFETCH(QString, encabezado);
        QFETCH(bool, asignable);
        const int f = nuevaAdmision();
        DestinoFalso destino;
        // Outlives the dialog that receives its address, since it is declared first.
        TFRMAlumnos picker;
        QString visto;
        bool habilitado = false;
        Modal::Script modal([&](QDialog* dlg) {
            auto* p = qobject_cast<TFRMAlumnos*>(dlg);
            if (!p)
                return int(QDialog::Rejected);
            visto = p->Label1->text();
            // The scripted modal does not show the picker, so its activation handler is called by
            // hand; it has to run before the button's state is read.
            p->FormActivate();
            habilitado = p->BitBtn1->isEnabled();
            // Double-clicking tries to take the row. If it is not current, the picker gives its
            // message, and result() passes the outcome back to the dialog.
            p->DBGrid1DblClick();
            return p->result();
        });
        Messages::Script s{true};
        auto d = abrir(destino);
        d->alumnos = &picker;
        elegir(*d, f, 1);
        s.clear();
        matricula(*d, mat);
        QCOMPARE(modal.classNames(), QStringList{QStringLiteral("TFRMAlumnos")});
        QCOMPARE(visto, encabezado);
        QCOMPARE(habilitado, asignable);
        QCOMPARE(d->BitBtn1->isEnabled(), asignable);
        // The matrícula stays in the box in both rows, even when no student could be taken and the
        // name is empty.
        QCOMPARE(d->Edit6->text(), mat);
        // The picker must let go of its caller when it ends, so that it does not keep a pointer to
        // a dialog that is destroyed later.
        QCOMPARE(picker.destino(), nullptr);
        if (asignable) {
            QCOMPARE(d->Edit7->text(), QStringLiteral("CRUZ MEJIA SOFIA"));
            QCOMPARE(s.count(), 0);
        } else {
            QCOMPARE(d->Edit7->text(), QString());
            QCOMPARE(s.texts(), QStringList{TFRMAlumnos::NoVigente});
        }
    }

    void pickerNotAvailable()
    {
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        // This student has two enrolments and no picker was assigned to the dialog. It must say so
        // and accept nobody, not choose one of the two by itself.
        matricula(*d, QStringLiteral("20250002"));
        QCOMPARE(s.texts(), QStringList{TFRM401_1::SinAlumnos});
        QCOMPARE(d->Edit7->text(), QString());
    }

    // A matrícula typed over an accepted one must be validated again.
    void editingTheMatriculaWithdrawsTheStudent()
    {
        const int f = nuevaAdmision();
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegir(*d, f, 1);
        matricula(*d, QStringLiteral("20250001"));
        QVERIFY(d->BitBtn1->isEnabled());
        // A real key and not setText, because QLineEdit reports textEdited for typing but not for
        // text set in code. The box now holds one digit more than the accepted matrícula.
        QTest::keyClick(d->Edit6, Qt::Key_5);
        QCOMPARE(d->Edit7->text(), QString());
        QVERIFY(!d->BitBtn1->isEnabled());
        // Backspace brings back 20250001, and Return then validates it again in the normal way.
        QTest::keyClick(d->Edit6, Qt::Key_Backspace);
        QTest::keyClick(d->Edit6, Qt::Key_Return);
        QCOMPARE(d->Edit7->text(), QStringLiteral("PEREZ GOMEZ ANA MARIA"));
        QVERIFY(d->BitBtn1->isEnabled());
    }

    // Outside an educational institution: no student, the button once the admission and the
    // class (and for a class above 1 the employee) are chosen; the file carries the employee.
    void otherSector_data()
    {
        QTest::addColumn<int>("clase");
        QTest::addColumn<QString>("empleado");
        QTest::addColumn<QString>("fila");
        // The columns are class, employee number, name and unit. "1|0||" has empty strings in the
        // last two; nulls would read "<null>".
        QTest::newRow("clase 1") << 1 << ""
                                 << "1|0||";
        QTest::newRow("clase 2") << 2 << "1001"
                                 << "2|1001|GARCIA LOPEZ MARIA|FACULTAD DE ODONTOLOGIA";
    }
    void otherSector()
    {
        QFETCH(int, clase);
        QFETCH(QString, empleado);
        QFETCH(QString, fila);
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), QStringLiteral("1"));
        const int f = nuevaAdmision();
        // Gives the admission a student and a name beforehand, so that the check at the end can
        // tell what generating does with them in this sector.
        clinica(QStringLiteral("update admision set canalizadoa = 20250001, nombre = 'ALGUIEN' where folio = ?"), {f});
        DestinoFalso destino;
        // One answer is enough, because the loan is not offered outside sector 2 even though init
        // allows 10 files per student.
        Messages::Script s{true};
        auto d = abrir(destino);
        QVERIFY(d->GroupBoxMatricula->isHidden());
        elegir(*d, f, clase);
        if (!empleado.isEmpty()) {
            // With class 2 the admission and the class are not enough; the button waits until the
            // employee has been validated.
            QVERIFY(!d->BitBtn1->isEnabled());
            d->Edit3->setText(empleado);
            d->Edit3KeyEnter();
        }
        QVERIFY(d->BitBtn1->isEnabled());
        const QString exp = siguienteExpediente();
        d->BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{kPregunta1990, QStringLiteral("Expediente generado con exito: ") + exp
                                                            + QStringLiteral(" LOPEZ DIAZ ANA")}));
        QCOMPARE(rows(QStringLiteral("select prestacion, num_empl, empleado, dependencia from expedientes "
                                     "where expediente = '%1'")
                          .arg(exp)),
                 QStringList{fila});
        // The student number survives, while the name 'ALGUIEN' is replaced by an empty string,
        // not by null.
        QCOMPARE(rows(QStringLiteral("select canalizadoa, nombre from admision where folio = %1").arg(f)),
                 QStringList{QStringLiteral("20250001|")});
        QCOMPARE(rows(QStringLiteral("select count(*) from prestamo_exp where expediente = '%1'").arg(exp)),
                 QStringList{QStringLiteral("0")});
    }
};

// As with the assign tests, the generated .moc must be included after the class, because its
// Q_OBJECT is in a source file and not in a header.
KADMO_TEST_MAIN(TestTfrm401_1Generar)
#include "test_tfrm401_1_generar.moc"
