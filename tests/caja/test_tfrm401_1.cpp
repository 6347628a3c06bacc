// The file-opening dialog in assign mode: what it hands to the payment window, the
// birth-date question, the class and employee rules, and its refusal without a caller.
#include "testmain.h"

#include "apertura_fixture.h"
#include "client/caja/tfrm401_1.h"
#include "datamodulesfixture.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace apertura;

// Drives the dialog through its own handlers: a helper picks a row in a combo and then calls the
// close-up handler, and the button handlers are called directly or through clicks and keys.
// DestinoFalso stands where the payment window would and keeps a log of the steps handed to it in
// order, while Messages::Script supplies the answers to questions and records the texts. Tests
// clear the log just before pressing the button, so what they compare is that press alone. The
// database and modules are built once and shared by the tests; init puts back the settings that
// some of them change.
class TestTfrm401_1 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst, so member destruction would also release the modules before the
    // installation, as cleanupTestCase does.
    std::unique_ptr<kadmo::test::Modulos> m;

    // A dialog shown for `destino`, as the payment window shows it.
    std::unique_ptr<TFRM401_1> abrir(DestinoFalso& destino)
    {
        // The dialog is given the address of the test's own DestinoFalso. Tests therefore declare
        // the destino before the dialog, so that the dialog is destroyed first.
        auto d = std::make_unique<TFRM401_1>();
        d->setDestino(&destino);
        d->FormShow();
        return d;
    }

    // Chooses an admission from the drop-down, answering the birth-date question.
    static void elegirAdmision(TFRM401_1& d, int folio)
    {
        // A failed QVERIFY here returns from the helper and not from the test that called it. The
        // failure is recorded, but the test goes on with no admission chosen, so the first failure
        // reported is the one to read.
        QVERIFY(d.LkComboBox1->selectKey(folio));
        d.LkComboBox1CloseUp();
    }
    static void elegirClase(TFRM401_1& d, int clase)
    {
        // The row is selected in code, so the close-up handler has to be called by hand for the
        // dialog to react to the class.
        QVERIFY(d.LkComboBox2->selectKey(clase));
        d.LkComboBox2CloseUp();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        // "N" puts the dialog in assign mode, where its button reads "Asignar Admisión". It is set
        // once because no test here changes it.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("guardar"), QStringLiteral("N"));
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        loginDemo();

        clinica(
            QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')"));
        // Class 9 is chosen in employeeForClass. showingResets expects 9 rows in the class list,
        // so a change to the classes inserted here has to be checked against that count.
        clinica(QStringLiteral(
            "insert into prestaciones (prestacion, descripcion, beneficiario) values (9, 'CONVENIO', '')"));
        clinica(QStringLiteral(
            "insert into prestaciones (prestacion, descripcion, beneficiario) values (11, 'SINDICATO A', '')"));
        clinica(QStringLiteral(
            "insert into prestaciones (prestacion, descripcion, beneficiario) values (12, 'SINDICATO B', '')"));
        // Type 3 is the type that classes 2, 5 and 9 accept alike, so this one employee serves
        // three rows of employeeForClass. The unit 30 and its description come back joined as "30
        // SINDICATO".
        clinica(
            QStringLiteral("insert into empleados (num_empl, nombre, cve_unida, descripcion, tipo_empleado, vigente) "
                           "values (1004, 'TORRES MENA LUIS', 30, 'SINDICATO', 3, 'S')"));
        // Three admissions with different roles: 101 has a birth date that raises the question and
        // a student already assigned, 102 raises no question, and 103 belongs to centre CB. The
        // age 34 is a literal that assignClassOne expects back, so that test does not depend on
        // today's date.
        admision(101, QStringLiteral("CA"), QStringLiteral("LOPEZ"), QStringLiteral("DIAZ"), QStringLiteral("ANA"),
                 QDate(1990, 5, 12), 34, 20251234, QStringLiteral("SOTO RUIZ PABLO"));
        admision(102, QStringLiteral("CA"), QStringLiteral("RUIZ"), QStringLiteral("SOTO"), QStringLiteral("PEDRO"),
                 QDate(1915, 1, 1), 8);
        admision(103, QStringLiteral("CB"), QStringLiteral("MORA"), QStringLiteral("LUNA"), QStringLiteral("EVA"),
                 QDate(1920, 1, 1), 40);
    }

    void cleanupTestCase()
    {
        // Reverse order of creation: the modules go while the installation they were built on
        // still exists.
        m.reset();
        inst.reset();
    }

    void init()
    {
        // QtTest runs init before each data row as well as before each plain test. assignBySector
        // and otherCentreShowsItsOrigin change these settings, and without this reset the tests
        // after them would start from the changed values.
        inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("buscarxcd"), QStringLiteral("N"));
        inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("canalizado"), QStringLiteral("N"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), QStringLiteral("2"));
    }

    void showingResets()
    {
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        QCOMPARE(d->windowTitle(), QStringLiteral("   Apertura de Expedientes"));
        QCOMPARE(d->BitBtn1->text(), QStringLiteral("Asignar Admisión"));
        QVERIFY(!d->BitBtn1->isEnabled());
        // isHidden is asked here and not isVisible: the dialog itself was never shown, so
        // isVisible would be false for every child, whatever FormShow decided.
        QVERIFY(d->GroupBoxSaldo->isHidden());
        QVERIFY(d->GroupBoxMatricula->isHidden());
        QVERIFY(d->GroupBoxEmpleado->isHidden());
        QVERIFY(!d->LkComboBox1->hasChoice());
        QVERIFY(!d->LkComboBox2->hasChoice());
        // Only the login centre's authorised admissions without a file.
        QCOMPARE(d->LkComboBox1->count(), 2);
        QCOMPARE(d->LkComboBox2->count(), 9);
        QCOMPARE(s.count(), 0);
    }

    // Shown for real: the showing resets the dialog, closing forgets the caller.
    void realShowing()
    {
        DestinoFalso destino;
        Messages::Script s;
        TFRM401_1 d;
        // Text left in the box beforehand, so that the empty value read later proves that showing
        // cleared it.
        d.Edit3->setText(QStringLiteral("1001"));
        d.setDestino(&destino);
        // Starting values that differ from the expected 2 and empty text, so they cannot pass for
        // something read from the dialog.
        int filas = -1;
        QString numero = QStringLiteral("?");
        // A zero timer fires once exec is running its event loop, after the dialog has been shown.
        // The lambda reads the state first and then clicks the close button; without that click
        // exec would not return and the test would hang.
        QTimer::singleShot(0, &d, [&] {
            filas = d.LkComboBox1->count();
            numero = d.Edit3->text();
            d.BitBtn2->click();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(filas, 2);
        QCOMPARE(numero, QString());
        // Closing must drop the pointer, since the caller may be gone by the time the dialog is
        // used again.
        QCOMPARE(d.destino(), nullptr);
        QCOMPARE(s.count(), 0);
    }

    void noCallerIsRefused()
    {
        Messages::Script s;
        TFRM401_1 d;
        // With no caller, exec comes back as rejected after one message. No timer is needed to
        // close it.
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(s.texts(), QStringList{TFRM401_1::SinDestino});
        // Calling FormShow directly goes around the refusal in exec, which allows the two handlers
        // to be tested on their own. Each must refuse: the expected list has one text for the
        // chosen admission and one for the button. Admission 101 would otherwise ask about its
        // birth date, so the check for a caller comes before that question.
        d.FormShow();
        s.clear();
        QVERIFY(d.LkComboBox1->selectKey(101));
        d.LkComboBox1CloseUp();
        d.BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{TFRM401_1::SinDestino, TFRM401_1::SinDestino}));
    }

    // Class 1: no employee; the window gets the names as stored, its employee line hidden,
    // the student panel (an educational institution), and the class's description.
    void assignClassOne()
    {
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegirAdmision(*d, 101);
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Este paciente se encuentra registrado con fecha de nacimiento: "
                                                       "12/05/1990, ¿Desea continuar con la apertura de expediente?")});
        QVERIFY(d->Continuar);
        // The folio reaches the window when the admission is chosen, not when the button is
        // pressed. The button stays off because the class is still missing.
        QCOMPARE(destino.folio, 101);
        QVERIFY(!d->BitBtn1->isEnabled());
        elegirClase(*d, 1);
        QVERIFY(d->BitBtn1->isEnabled());
        destino.log.clear();

        d->BitBtn1Click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The list is compared whole, so the order counts too: names, no employee, student, label.
        // The N in the student step goes with canalizado at "N"; assignBySector expects S there
        // when the setting is "S".
        QCOMPARE(destino.log, (QStringList{QStringLiteral("nombres:LOPEZ|DIAZ|ANA"), QStringLiteral("sinEmpleado"),
                                           QStringLiteral("alumno:N|20251234|SOTO RUIZ PABLO"),
                                           QStringLiteral("etiqueta:PUBLICO EN GENERAL")}));
        // What the payment registration reads afterwards.
        QCOMPARE(DMOdonto->AdmisionesAU->fieldByName(QStringLiteral("FOLIO")).asInteger(), 101);
        // The shared dataset must still stand on class 1 after the dialog has accepted, because it
        // is read from there later.
        QCOMPARE(DMIngresosCaja->PrestacionSB->fieldByName(QStringLiteral("PRESTACION")).asInteger(), 1);
        QCOMPARE(d->folioAdmision(), 101);
        QCOMPARE(d->edadAdmision(), 34);
        QCOMPARE(d->prestacion(), 1);
        QCOMPARE(d->numEmpleado(), 0);
        QCOMPARE(d->dependenciaDescripcion(), QString());
        QCOMPARE(s.count(), 1);
    }

    // The main button takes the focus once it can be pressed; Enter there hands the admission
    // over, Enter on "&Cerrar Ventana" closes with nothing handed over.
    void enterOnTheButtons_data()
    {
        QTest::addColumn<bool>("cerrar");
        QTest::addColumn<int>("resultado");
        QTest::newRow("Asignar Admisión") << false << int(QDialog::Accepted);
        QTest::newRow("Cerrar Ventana") << true << int(QDialog::Rejected);
    }
    void enterOnTheButtons()
    {
        QFETCH(bool, cerrar);
        QFETCH(int, resultado);
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        // Focus and key presses need a window that is really shown and active, unlike the tests
        // that only call FormShow.
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        elegirAdmision(*d, 102); // born before 1920: no question
        elegirClase(*d, 1);
        // Retried for a while because focus may arrive through the event loop after the handler
        // has returned.
        QTRY_COMPARE(QApplication::focusWidget(), d->BitBtn1);
        destino.log.clear();
        if (cerrar) {
            d->BitBtn2->setFocus();
            // Return is sent to the close button and Enter to the main one, so both keys are
            // covered between the two rows.
            QTest::keyClick(d->BitBtn2, Qt::Key_Return);
        } else {
            QTest::keyClick(d->BitBtn1, Qt::Key_Enter);
        }
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), resultado);
        // One comparison for both rows: the names must be in the log when the admission was
        // assigned and absent when the window was closed.
        QCOMPARE(destino.log.contains(QStringLiteral("nombres:RUIZ|SOTO|PEDRO")), !cerrar);
        QCOMPARE(s.count(), 0);
    }

    // Other sectors enable the add-line button; with [Admisiones] canalizado the assigned
    // student is prefilled.
    void assignBySector_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<QString>("canalizado");
        QTest::addColumn<QString>("paso");
        QTest::newRow("educativo canalizado") << "2"
                                              << "S"
                                              << "alumno:S|20251234|SOTO RUIZ PABLO";
        // canalizado is "S" here too, yet the step is still "agregar": the setting matters for the
        // student step of sector 2 and not for this sector.
        QTest::newRow("empresarial") << "1"
                                     << "S"
                                     << "agregar";
        QTest::newRow("institucional") << "3"
                                       << "N"
                                       << "agregar";
    }
    void assignBySector()
    {
        QFETCH(QString, sector);
        QFETCH(QString, canalizado);
        QFETCH(QString, paso);
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), sector);
        inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("canalizado"), canalizado);
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        QVERIFY(d->GroupBoxMatricula->isHidden());
        elegirAdmision(*d, 101);
        elegirClase(*d, 1);
        destino.log.clear();
        d->BitBtn1Click();
        // Index 2 is the step after the names and "sinEmpleado". value() gives an empty string if
        // the log is shorter, so a missing step fails the comparison without an assertion on the
        // index.
        QCOMPARE(destino.log.value(2), paso);
    }

    // A placeholder birth date asks nothing and moves on; No to the question clears the
    // admission, and the button stays off even with a class chosen.
    void birthDate_data()
    {
        QTest::addColumn<int>("folio");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<int>("preguntas");
        QTest::addColumn<bool>("continuar");
        QTest::addColumn<bool>("elegida");
        QTest::newRow("1915: placeholder") << 102 << true << 0 << true << true;
        QTest::newRow("1990, Si") << 101 << true << 1 << true << true;
        QTest::newRow("1990, No") << 101 << false << 1 << false << false;
    }
    void birthDate()
    {
        QFETCH(int, folio);
        QFETCH(bool, respuesta);
        QFETCH(int, preguntas);
        QFETCH(bool, continuar);
        QFETCH(bool, elegida);
        DestinoFalso destino;
        Messages::Script s{respuesta};
        auto d = abrir(destino);
        // The class is chosen first, the reverse of most tests, so the button's state afterwards
        // depends on the answer about the birth date.
        elegirClase(*d, 1);
        elegirAdmision(*d, folio);
        QCOMPARE(s.count(), preguntas);
        QCOMPARE(d->Continuar, continuar);
        QCOMPARE(d->LkComboBox1->hasChoice(), elegida);
        QCOMPARE(destino.folio, elegida ? folio : 0);
        QCOMPARE(d->BitBtn1->isEnabled(), elegida);
        // One answer is queued in every row. For 102 nothing is asked and it is still there, so 1
        // remains; for 101 the question uses it up and 0 remain.
        QCOMPARE(s.remaining(), preguntas ? 0 : 1);
    }

    // A choice left over in the window from an earlier showing does not stand for one here.
    void buttonNeedsThisDialogsAdmission()
    {
        DestinoFalso destino;
        // Set by hand to imitate a window that already holds a folio. The dialog must go by its
        // own combo, where nothing has been chosen.
        destino.folio = 101;
        Messages::Script s;
        auto d = abrir(destino);
        elegirClase(*d, 1);
        QVERIFY(!d->BitBtn1->isEnabled());
        // Calling the handler directly passes over the disabled button, which proves that the
        // handler checks the admission for itself.
        d->BitBtn1Click();
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Seleccione la admisión del paciente.")});
        QVERIFY(destino.log.filter(QStringLiteral("nombres:")).isEmpty());
    }

    void employeeTypeTable_data()
    {
        QTest::addColumn<int>("clase");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("aceptado");
        // Three groups of classes, crossed with types 1 to 3. Classes 2, 3, 4 and 11 refuse type
        // 2; 5, 6, 7 and 12 refuse type 1; 8, 9 and 13 take type 3 alone. For class 5 and type 1,
        // `tipo != 1` gives false, so the employee is refused. Class 1 refuses even type 3.
        for (int clase : {2, 3, 4, 11})
            for (int tipo : {1, 2, 3})
                QTest::addRow("clase %d tipo %d", clase, tipo) << clase << tipo << (tipo != 2);
        for (int clase : {5, 6, 7, 12})
            for (int tipo : {1, 2, 3})
                QTest::addRow("clase %d tipo %d", clase, tipo) << clase << tipo << (tipo != 1);
        for (int clase : {8, 9, 13})
            for (int tipo : {1, 2, 3})
                QTest::addRow("clase %d tipo %d", clase, tipo) << clase << tipo << (tipo == 3);
        QTest::newRow("clase 1") << 1 << 3 << false;
    }
    void employeeTypeTable()
    {
        QFETCH(int, clase);
        QFETCH(int, tipo);
        QFETCH(bool, aceptado);
        QCOMPARE(TFRM401_1::TipoEmpleadoAceptado(clase, tipo), aceptado);
    }

    // The employee must fit the class; an accepted one goes to the window with the class.
    void employeeForClass_data()
    {
        QTest::addColumn<int>("clase");
        QTest::addColumn<int>("empleado");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("dependencia");
        // An empty name marks a row whose employee must be refused. Employee 1002 is of type 2,
        // which class 2 does not take and class 5 does.
        QTest::newRow("clase 2, tipo 2") << 2 << 1002 << QString() << QString();
        QTest::newRow("clase 5, tipo 2") << 5 << 1002 << "PEREZ SOTO JUAN"
                                         << "20 RECTORIA";
        QTest::newRow("clase 2, tipo 3") << 2 << 1004 << "TORRES MENA LUIS"
                                         << "30 SINDICATO";
        QTest::newRow("clase 5, tipo 3") << 5 << 1004 << "TORRES MENA LUIS"
                                         << "30 SINDICATO";
        QTest::newRow("clase 9, tipo 3") << 9 << 1004 << "TORRES MENA LUIS"
                                         << "30 SINDICATO";
        QTest::newRow("clase 9, tipo 1") << 9 << 1001 << QString() << QString();
    }
    void employeeForClass()
    {
        QFETCH(int, clase);
        QFETCH(int, empleado);
        QFETCH(QString, nombre);
        QFETCH(QString, dependencia);
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegirAdmision(*d, 101);
        elegirClase(*d, clase);
        QVERIFY(!d->GroupBoxEmpleado->isHidden());
        QVERIFY(!d->BitBtn1->isEnabled());
        // Drops the birth-date question from the record, so the texts compared below come from the
        // employee check alone.
        s.clear();
        d->Edit3->setText(QString::number(empleado));
        d->Edit3KeyEnter();
        QCOMPARE(d->Edit4->text(), nombre);
        QCOMPARE(d->Label7->text(), dependencia);
        QCOMPARE(d->BitBtn1->isEnabled(), !nombre.isEmpty());
        if (nombre.isEmpty()) {
            QCOMPARE(s.texts(), QStringList{TFRM401_1::EmpleadoNoCorresponde});
            QVERIFY(d->Label7->isHidden());
            return;
        }
        QCOMPARE(s.count(), 0);
        QVERIFY(!d->Label7->isHidden());
        destino.log.clear();
        d->BitBtn1Click();
        // Everything after the first space: "20 RECTORIA" gives "RECTORIA". The description is
        // exposed without its unit number, while dependencia() keeps both.
        const QString desc = dependencia.section(QLatin1Char(' '), 1);
        // Only the first four steps are compared. For class 5 and employee 1002 the last two are
        // "prestacion:5|1002" and "empleado:1002 PEREZ SOTO JUAN|20 RECTORIA". The label is read
        // from the dataset, so the same check holds for each class.
        QCOMPARE(destino.log.mid(0, 4),
                 (QStringList{QStringLiteral("nombres:LOPEZ|DIAZ|ANA"),
                              QStringLiteral("etiqueta:")
                                  + DMIngresosCaja->PrestacionSB->fieldByName("DESCRIPCION").asString(),
                              QStringLiteral("prestacion:%1|%2").arg(clase).arg(empleado),
                              QStringLiteral("empleado:%1 %2|%3").arg(empleado).arg(nombre, dependencia)}));
        QCOMPARE(d->empleadoNumero(), QString::number(empleado));
        QCOMPARE(d->empleadoNombre(), nombre);
        QCOMPARE(d->dependencia(), dependencia);
        QCOMPARE(d->dependenciaDescripcion(), desc);
        QCOMPARE(DMIngresosCaja->PrestacionSB->fieldByName(QStringLiteral("PRESTACION")).asInteger(), clase);
    }

    // The query's message followed by ". ": only ". " for a number it does not know.
    void employeeNotCurrent_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("mensaje");
        // The query gives no message for an unknown number, so the suffix stands alone. The empty
        // box ends in the same way.
        QTest::newRow("desconocido") << "99999"
                                     << ". ";
        QTest::newRow("vacio") << ""
                               << ". ";
        QTest::newRow("no vigente") << "1003"
                                    << "EMPLEADO NO VIGENTE. ";
    }
    void employeeNotCurrent()
    {
        QFETCH(QString, numero);
        QFETCH(QString, mensaje);
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegirAdmision(*d, 101);
        elegirClase(*d, 2);
        s.clear();
        d->Edit3->setText(numero);
        d->Edit3KeyEnter();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(d->Edit4->text(), QString());
        QCOMPARE(d->Label7->text(), QString());
        QVERIFY(!d->BitBtn1->isEnabled());
    }

    // An employee validated for one class is asked for again when the class changes.
    void changingTheClassAsksForTheEmployeeAgain()
    {
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegirAdmision(*d, 101);
        elegirClase(*d, 2);
        d->Edit3->setText(QStringLiteral("1001"));
        d->Edit3KeyEnter();
        QVERIFY(d->BitBtn1->isEnabled());
        // Employee 1001 is of type 1, which class 2 accepts and class 5 refuses. Keeping the
        // earlier validation would let the wrong employee through, so the name is cleared; the
        // number stays for another Enter.
        elegirClase(*d, 5);
        QVERIFY(!d->BitBtn1->isEnabled());
        QCOMPARE(d->Edit4->text(), QString());
        QCOMPARE(d->Edit3->text(), QStringLiteral("1001"));
        elegirAdmision(*d, 102); // choosing again does not bring the button back
        QVERIFY(!d->BitBtn1->isEnabled());
        // Class 1 needs no employee: the number is cleared, the panel hidden, and the admission
        // chosen above is enough to enable the button.
        elegirClase(*d, 1);
        QVERIFY(d->BitBtn1->isEnabled());
        QCOMPARE(d->Edit3->text(), QString());
        QVERIFY(d->GroupBoxEmpleado->isHidden());
    }

    // Admissions of the campus's other centres, with their origin shown in the window.
    void otherCentreShowsItsOrigin()
    {
        // Set before the dialog is shown, because showing is what fills the list. It then holds
        // 101, 102 and also 103 from centre CB.
        inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("buscarxcd"), QStringLiteral("S"));
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        QCOMPARE(d->LkComboBox1->count(), 3);
        elegirAdmision(*d, 103); // born 01/01/1920: no question
        QCOMPARE(s.count(), 0);
        elegirClase(*d, 1);
        destino.log.clear();
        d->BitBtn1Click();
        QCOMPARE(destino.log.last(), QStringLiteral("origen:Origen de la Admisión:|CLINICA BOSQUE"));
    }

    void filterRow()
    {
        DestinoFalso destino;
        Messages::Script s;
        auto d = abrir(destino);
        QCOMPARE(d->SpeedButton1->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
        QVERIFY(d->EditFiltro->isHidden());
        d->SpeedButton1Click();
        QCOMPARE(d->SpeedButton1->toolTip(), QStringLiteral("Desactivar Filtro de Busqueda"));
        QVERIFY(!d->EditFiltro->isHidden());
        // Lower case on purpose: the filter must find PEDRO regardless of case, which leaves 102
        // as the single visible row.
        d->EditFiltro->setText(QStringLiteral("pedro"));
        QCOMPARE(d->LkComboBox1->visibleRows(), 1);
        // Switching the filter off must also empty its text, or the list would stay narrowed with
        // no visible reason.
        d->SpeedButton1Click();
        QCOMPARE(d->EditFiltro->text(), QString());
        QCOMPARE(d->LkComboBox1->visibleRows(), 2);
        QCOMPARE(d->SpeedButton1->toolTip(), QStringLiteral("Activar Filro de Busqueda"));
    }

    void closeWritesNothing()
    {
        DestinoFalso destino;
        Messages::Script s{true};
        auto d = abrir(destino);
        elegirAdmision(*d, 101);
        elegirClase(*d, 1);
        // Choosing has already passed things to the window, so the log is emptied here and the
        // check covers the closing alone.
        destino.log.clear();
        d->BitBtn2Click();
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(destino.log, QStringList{});
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file; without it the class's meta-object code would be missing at link time.
KADMO_TEST_MAIN(TestTfrm401_1)
#include "test_tfrm401_1.moc"
