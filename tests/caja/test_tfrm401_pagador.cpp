// The payment window's payer by patient file, by names (duplicate check and birth-date
// panel) and by employee, on the demo installation with fixture patients.
#include "testmain.h"

#include "test_tfrm401_comun.h"

#include "client/data/tdmodonto.h"
#include "platform/app/clock.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace t401;

namespace {

// The day the whole class runs on. The birth-date rows are counted from it, so their ages do not
// depend on the real calendar.
const QDate kHoy(2025, 6, 15);

// Expected whenever a typed number matches no file, whichever engine is set.
const QString kNoRegistrado
    = QStringLiteral("Este expediente no se encuentra registrado, vuelva a capturar un expediente valido.");

// Builds the confirmation question for a file. The name goes in the order given name, paterno,
// materno, as in "ANA GARCIA LOPEZ", and the blank before the question mark is part of the
// compared text.
QString usar(const QString& quien)
{
    return QStringLiteral("Desea usar la información seleccionada de ") + quien + QStringLiteral(" ?");
}

} // namespace

// One installation with a fixed set of patients serves all the cases, and the clock stands still
// at kHoy. init() restores the login and the settings before each case, which then builds its own
// window, fills the boxes and calls their handlers or sends keys. Since the patients are shared, a
// case that adds files must remove them: filePicker() expects an exact list.
class TestTfrm401Pagador : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Released before the installation, both in cleanupTestCase() and by the order of declaration.
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        // The clock is fixed for the whole process before anything else is made, so the
        // installation, the modules and the windows all read the same day. cleanupTestCase()
        // releases it.
        kadmo::Clock::setFixed(QDateTime(kHoy, QTime(10, 0)));
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // A second centre, for the file that does not belong to the cashier's "CA". Its
        // description is what the messages and the origin label show.
        clinica("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')");
        // An area directed to "VA", used by the employee cases. The next two inserts offer it at
        // centre "CA" and give it a price.
        clinica(
            "insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) values (24, 'VARIOS', 'VA', 'S', 'LRV')");
        clinica("insert into serviciosxctro (centro, tipo_prod) values ('CA', 24)");
        clinica(
            "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo) values (24, 24001, 1, 'COPIAS', 1)");
        Paciente p;
        // The ordinary patient: authorised file, centre "CA", 30 years old and benefit class 1,
        // all from the defaults of Paciente.
        p.folio = 100, p.expediente = "00007/25", p.paterno = "GARCIA", p.materno = "LOPEZ", p.nombre = "ANA";
        paciente(p);
        // Starting again from the defaults keeps one patient's status, centre or benefit from
        // passing to the next.
        p = Paciente();
        p.folio = 101, p.expediente = "00012/25", p.paterno = "DIAZ", p.materno = "MORA", p.nombre = "RAUL";
        paciente(p);
        p = Paciente();
        // Here "CA" is the status of a cancelled file, not the centre. paciente() writes it to the
        // file alone; the admission row stays 'AU'.
        p.folio = 102, p.expediente = "00020/25", p.status = "CA", p.paterno = "BAJA", p.materno = "CANCELADA",
        p.nombre = "LUZ";
        paciente(p);
        p = Paciente();
        // A file of centre "CB", refused or accepted according to the setting "verexp".
        p.folio = 103, p.expediente = "00030/25", p.centro = "CB", p.paterno = "LEJOS", p.materno = "BOSQUE",
        p.nombre = "IVAN";
        paciente(p);
        p = Paciente();
        // Benefit class 2 ties the file to an employee. No employee rows are added here: the cases
        // expect 1001 to be current and 1003, in the next file, not to be.
        p.folio = 104, p.expediente = "00040/25", p.prestacion = 2, p.numEmpl = 1001, p.empleado = "GARCIA LOPEZ MARIA",
        p.dependencia = "FACULTAD DE ODONTOLOGIA", p.paterno = "GARCIA", p.materno = "LOPEZ", p.nombre = "MARIA";
        paciente(p);
        p = Paciente();
        p.folio = 105, p.expediente = "00041/25", p.prestacion = 2, p.numEmpl = 1003, p.empleado = "RAMIREZ CRUZ ANA",
        p.dependencia = "FACULTAD DE ODONTOLOGIA", p.paterno = "RAMIREZ", p.materno = "CRUZ", p.nombre = "ANA";
        paciente(p);
        p = Paciente();
        // The age matters twice: paciente() records patients of 13 or less as type "I", and 8
        // years is the wrong age for the adults' area.
        p.folio = 106, p.expediente = "00050/25", p.paterno = "NINO", p.materno = "PEQUE", p.nombre = "TOMAS",
        p.edad = 8, p.nacimiento = QDate(2017, 2, 1);
        paciente(p);
        // Admissions without a file, for the duplicate check of an admission fee.
        p = Paciente();
        // With no file number, paciente() writes the admission and the general data but no file.
        // The birth date of 1 January 1920 is expected to produce a question that does not mention
        // it.
        p.folio = 110, p.paterno = "DUPLICADO", p.materno = "UNO", p.nombre = "ANTONIO",
        p.nacimiento = QDate(1920, 1, 1);
        paciente(p);
        p = Paciente();
        p.folio = 111, p.paterno = "REPETIDO", p.materno = "DOS", p.nombre = "BEATRIZ",
        p.nacimiento = QDate(1985, 3, 4);
        paciente(p);
        // Taken without the birth-date panel: no birth date at all.
        p = Paciente();
        p.folio = 112, p.paterno = "SINFECHA", p.materno = "TRES", p.nombre = "CARLOS";
        paciente(p);
        // paciente() always writes a birth date, 10 May 1994 by default, so it has to be removed
        // afterwards to get an admission without one.
        clinica("update datosgenerales set fecha_nac = null where folio = 112");
    }
    void cleanupTestCase()
    {
        // The modules go before the installation whose databases they use, and the clock is
        // released last.
        m.reset();
        inst.reset();
        kadmo::Clock::clearFixed();
    }
    // Several cases change or remove these settings, so they are written again each time. Starting
    // with sector "1" means a case that needs the student row must ask for sector "2" itself.
    void init()
    {
        loginCajero();
        inst->setSetting("Cliente", "sector", "1");
        inst->setSetting("SQL", "cliente", "Firebird");
        inst->setSetting("Expedientes", "verexp", "N");
        inst->setSetting("Admisiones", "saltar_adm", "N");
    }

    // The number is padded to five digits and the year kept as typed, without being completed.
    void fileNumberNormalisation_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("normal");
        QTest::newRow("7/25") << "7/25"
                              << "00007/25";
        QTest::newRow("12/5") << "12/5"
                              << "00012/5";
        // A number with no bar still gets one, with nothing after it. The result "00123/" can then
        // serve as the beginning of a file number of any year.
        QTest::newRow("sin año") << "123"
                                 << "00123/";
        // Five digits is a minimum width: a longer number is not cut.
        QTest::newRow("seis cifras") << "123456/25"
                                     << "123456/25";
        // The year takes the two characters after the bar; what follows joins the number.
        QTest::newRow("año de cuatro") << "7/2025"
                                       << "00725/20";
    }
    void fileNumberNormalisation()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, normal);
        // Called on the class itself, so this rule is checked without a window or a query.
        QCOMPARE(TFRM401::normalizarExpediente(tecleado), normal);
    }

    // Typed file numbers: short ones are normalised, longer ones looked up as typed; the
    // Firebird form takes files that begin with the number, the other only the same one.
    void fileLookup_data()
    {
        QTest::addColumn<QString>("motor");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("expediente"); // empty: not found
        QTest::newRow("7/25") << "Firebird"
                              << "7/25"
                              << "00007/25";
        // "12/2" becomes "00012/2", and the Firebird form finds the one file that begins that way,
        // "00012/25". The row after it expects the exact comparison to find nothing.
        QTest::newRow("12/2 Firebird") << "Firebird"
                                       << "12/2"
                                       << "00012/25";
        QTest::newRow("12/2 Informix") << "Informix"
                                       << "12/2"
                                       << "";
        // Without the engine setting the search behaves as the exact one, not as the Firebird one.
        QTest::newRow("12/2 sin motor") << ""
                                        << "12/2"
                                        << "";
        QTest::newRow("12/25 Informix") << "Informix"
                                        << "12/25"
                                        << "00012/25";
        // Ten characters are past the length that is normalised, so the leading zeros stay and no
        // file begins with "0000007/25".
        QTest::newRow("ocho o más Firebird") << "Firebird"
                                             << "0000007/25"
                                             << "";
        QTest::newRow("ocho o más Informix") << "Informix"
                                             << "0000007/25"
                                             << "";
        // Eight characters are already a complete number and are found as they stand.
        QTest::newRow("ocho exactos") << "Informix"
                                      << "00007/25"
                                      << "00007/25";
    }
    void fileLookup()
    {
        QFETCH(QString, motor);
        QFETCH(QString, tecleado);
        QFETCH(QString, expediente);
        // The setting is removed and not just emptied, so the row covers an installation that
        // never had it.
        if (motor.isEmpty())
            inst->removeSetting("SQL", "cliente");
        else
            inst->setSetting("SQL", "cliente", motor);
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText(tecleado);
        w.Edit2KeyEnter();
        // A number not found shows the warning alone, without any question, and empties the box.
        if (expediente.isEmpty()) {
            QCOMPARE(s.texts(), QStringList{kNoRegistrado});
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QVERIFY(w.Edit2->text().isEmpty());
            return;
        }
        QCOMPARE(s.count(), 1);
        QVERIFY(s.last().text.startsWith(QStringLiteral("Desea usar la información seleccionada de ")));
        // The box ends with the number of the file found, not the one typed: "12/2" turns into
        // "00012/25".
        QCOMPARE(w.Edit2->text(), expediente);
        QVERIFY(w.Edit3->isReadOnly());
    }

    // A number without its year that two years' files have is neither of them by guess: the
    // cashier is told which files it could be and the box keeps the number to complete.
    void fileOfSeveralYears()
    {
        inst->setSetting("SQL", "cliente", "Firebird");
        Paciente p;
        // Both files carry number 60, one of each year. They are made inside the case because the
        // picker test further down counts the files exactly.
        p.folio = 120, p.expediente = "00060/24", p.paterno = "ROJAS", p.materno = "PINTO", p.nombre = "ELENA";
        paciente(p);
        p = Paciente();
        p.folio = 121, p.expediente = "00060/25", p.paterno = "CANO", p.materno = "RIVAS", p.nombre = "TOMAS";
        paciente(p);
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText("60");
        // Return is sent as a key this time, so the path from the box's key event to the search is
        // covered as well.
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        // "60" becomes "00060/", the beginning of two files. A beginning that fits a single file
        // is accepted, as fileLookup() shows; with two the window lists them, latest year first,
        // and asks for no confirmation.
        QCOMPARE(s.texts(), QStringList{QStringLiteral("El número 00060/ corresponde a varios expedientes de este "
                                                       "campus: 00060/25, 00060/24. Teclee el expediente completo, "
                                                       "con su año.")});
        // The box keeps what was typed and not the padded form, so the cashier can simply add
        // "/24".
        QCOMPARE(w.Edit2->text(), QStringLiteral("60"));
        QVERIFY(!w.Edit3->isReadOnly());
        w.Edit2->setText("60/24");
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        // The script was not cleared, so the count includes the message about several files.
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.last().text, usar(QStringLiteral("ELENA ROJAS PINTO")));
        QCOMPARE(w.Edit2->text(), QStringLiteral("00060/24"));
        // These are the three tables paciente() writes. A file left behind would appear in the
        // list that filePicker() compares.
        for (const char* t : {"expedientes", "datosgenerales", "admision"})
            clinica(QStringLiteral("delete from %1 where folio in (120, 121)").arg(QLatin1String(t)));
    }

    // A found file becomes the payer: names read-only, benefit class and label, folio, and
    // the next step by sector (student row in an educational institution, else a line).
    void fileFound_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<bool>("agregar");
        QTest::addColumn<bool>("alumno");
        // The two flags are opposites: after the file, sector 1 can add a line at once, while
        // sector 2 must first identify the student.
        QTest::newRow("Empresarial") << "1" << true << false;
        QTest::newRow("Educativo") << "2" << false << true;
    }
    void fileFound()
    {
        QFETCH(QString, sector);
        QFETCH(bool, agregar);
        QFETCH(bool, alumno);
        inst->setSetting("Cliente", "sector", sector);
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText("7/25");
        w.Edit2KeyEnter();
        // The file is confirmed once, with the given name first, although the boxes below hold the
        // surnames first.
        QCOMPARE(s.texts(), QStringList{usar("ANA GARCIA LOPEZ")});
        QCOMPARE(w.Edit2->text(), QStringLiteral("00007/25"));
        QCOMPARE(w.paterno(), QStringLiteral("GARCIA"));
        QCOMPARE(w.materno(), QStringLiteral("LOPEZ"));
        QCOMPARE(w.nombre(), QStringLiteral("ANA"));
        for (QLineEdit* e : {w.Edit3, w.Edit4, w.Edit5})
            QVERIFY(e->isReadOnly());
        // The folio of the admission behind the file, not the file number.
        QCOMPARE(w.FolAdm, 100);
        QCOMPARE(w.Presta, 1);
        QCOMPARE(w.Combobox5->text(), QStringLiteral("PUBLICO EN GENERAL"));
        // A file without a student leaves "0" in the matrícula box, in both sectors.
        QCOMPARE(w.matricula(), QStringLiteral("0"));
        QCOMPARE(w.Empleado, 0);
        // Neither extra row belongs here: Panel7 shows the employee and Panel10 the origin of a
        // file from another centre.
        QVERIFY(w.Panel7->isHidden());
        QVERIFY(w.Panel10->isHidden());
        QCOMPARE(w.SpeedButton1->isEnabled(), agregar);
        QCOMPARE(w.Panel5->isEnabled(), alumno);
    }

    // Answering No to the confirmation takes nothing of the file.
    void fileNotWanted()
    {
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        // The script answers No to the question about the file.
        Messages::Script s{false};
        w.Edit2->setText("7/25");
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(), QStringList{usar("ANA GARCIA LOPEZ")});
        QVERIFY(w.Edit2->text().isEmpty());
        QVERIFY(w.Edit3->text().isEmpty());
        // The names must stay editable, since nobody has been taken as payer.
        QVERIFY(!w.Edit3->isReadOnly());
        QVERIFY(!w.SpeedButton1->isEnabled());
    }

    // Files that cannot be taken: cancelled, of another centre without the setting, of the
    // wrong age for the area. Nothing of them reaches the boxes.
    void fileRefused_data()
    {
        // The expected texts are compared whole with those of the window, so a change of wording
        // or spelling there has to be made here too.
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("cancelado") << "20/25" << 4 << "El expediente se encuentra cancelado, revise la infrmación.";
        QTest::newRow("otro centro")
            << "30/25" << 4
            << "Este espediente pertenece a: CLINICA BOSQUE. No tiene los permisos necesarios para "
               "utilizarlo, consúltelo con su analista.";
        // The same file, of a patient aged 30, is accepted in area 4 by other cases; it is area 3
        // that turns it away.
        QTest::newRow("adulto en infantil") << "7/25" << 3
                                            << "La edad del paciente es de 30 años y no corresponde a la categoría de "
                                               "INFANTIL";
        QTest::newRow("niño en adultos")
            << "50/25" << 4 << "La edad del paciente es de 8 años y no corresponde a la categoría de ADULTOS";
    }
    void fileRefused()
    {
        QFETCH(QString, tecleado);
        QFETCH(int, area);
        QFETCH(QString, mensaje);
        TFRM401 w;
        prepararServicio(w, "AP", area);
        // No answer is prepared, because the refusal has to come before the question. A single
        // text in the script confirms that order.
        Messages::Script s;
        w.Edit2->setText(tecleado);
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QVERIFY(w.Edit2->text().isEmpty());
        QVERIFY(w.Edit3->text().isEmpty());
        // The benefit class is still 0, so the refused file did not get as far as setting it.
        QCOMPARE(w.Presta, 0);
        QVERIFY(!w.SpeedButton1->isEnabled());
    }

    // "Ver Expedientes de Otros Centros" lets the file in and names its centre.
    void fileOfAnotherCentreWithSetting()
    {
        // The same "30/25" that fileRefused() sees rejected; the setting is the one difference.
        // init() puts it back to "N" for the next case.
        inst->setSetting("Expedientes", "verexp", "S");
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText("30/25");
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(), QStringList{usar("IVAN LEJOS BOSQUE")});
        // Panel10 appears because the file is of "CB" and the cashier is in "CA".
        QVERIFY(!w.Panel10->isHidden());
        QCOMPARE(w.Label21->text(), QStringLiteral("Origen del Expediente:"));
        QCOMPARE(w.Label21a->text(), QStringLiteral("CLINICA BOSQUE"));
        QCOMPARE(w.Edit2->text(), QStringLiteral("00030/25"));
    }

    // A file of an employee's benefit needs a current employee; then the employee line
    // shows.
    void employeeFile_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<int>("empleado");
        QTest::newRow("vigente") << "40/25" << QStringList{usar("MARIA GARCIA LOPEZ")} << 1001;
        // The file is confirmed first and the employee checked afterwards, so two messages are
        // expected, in that order.
        QTest::newRow("no vigente") << "41/25"
                                    << QStringList{usar("ANA RAMIREZ CRUZ"),
                                                   QStringLiteral("El Empleado NO esta vigente, consulte con R.H. ó "
                                                                  "cambie la prestación del expediente. ")}
                                    << 0;
    }
    void employeeFile()
    {
        QFETCH(QString, tecleado);
        QFETCH(QStringList, mensajes);
        QFETCH(int, empleado);
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        w.Edit2->setText(tecleado);
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(), mensajes);
        // The benefit class belongs to the file and stays at 2 even when the employee is not
        // current. What is withheld in that case is the employee, the discount and the add button.
        QCOMPARE(w.Presta, 2);
        QCOMPARE(w.Combobox5->text(), QStringLiteral("EMPLEADO UNIVERSITARIO"));
        QCOMPARE(w.Empleado, empleado);
        QCOMPARE(w.SpeedButton1->isEnabled(), empleado != 0);
        QCOMPARE(!w.Panel7->isHidden(), empleado != 0);
        if (empleado) {
            QCOMPARE(QString(w.NEmpleado), QStringLiteral("GARCIA LOPEZ MARIA"));
            QCOMPARE(w.Label18a->text(), QStringLiteral("1001 GARCIA LOPEZ MARIA"));
            QCOMPARE(w.Label19a->text(), QStringLiteral("FACULTAD DE ODONTOLOGIA"));
        } else {
            QVERIFY(w.Label18a->text().isEmpty());
            // No discount may remain from a benefit the employee is no longer entitled to.
            QCOMPARE(w.Descuento, 0);
            QCOMPARE(w.Label15->text(), QStringLiteral("Prestación"));
        }
    }

    // The picker lists the campus's authorised files of the area's patient type at this
    // centre; a chosen row is looked up as if typed. F5 opens and closes it, Esc empties
    // the box.
    void filePicker()
    {
        TFRM401 w;
        prepararServicio(w, "AP", 4);
        Messages::Script s{true};
        QTest::keyClick(w.Edit2, Qt::Key_F5);
        QVERIFY(!w.ComboBox4->isHidden());
        kadmo::StoredProc* p = DMOdonto->CargarExp;
        // Area 4 is for adults, so the patient type sent is "A". Without an age rule the type is
        // empty and BAN is "3", as filePickerWithoutAgeRule() checks.
        QCOMPARE(p->paramByName("TIPO").asString(), QStringLiteral("A"));
        QCOMPARE(p->paramByName("BAN").asString(), QStringLiteral("2"));
        QStringList expedientes;
        // The rows of the result are numbered from 1 to recordCount(), both included.
        for (int i = 1; i <= p->recordCount(); ++i)
            expedientes << p->valueAt(i, "EXPEDIENTE").toString();
        // Sorted because this case is about which files are listed, not their order.
        expedientes.sort();
        // Left out are 00020/25 for being cancelled, 00030/25 for belonging to centre "CB" and
        // 00050/25 for being a child's. The patients of folios 110 to 112 have no file to list.
        QCOMPARE(expedientes, (QStringList{"00007/25", "00012/25", "00040/25", "00041/25"}));
        QCOMPARE(w.ComboBox4->Modelo->rowCount(), 4);
        QCOMPARE(w.ComboBox4->Modelo->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Exp."));
        QTest::keyClick(w.Edit2, Qt::Key_F5);
        QVERIFY(w.ComboBox4->isHidden());

        w.BitBtn2Click();
        // The picker takes the current row of the procedure's result, so moving that cursor stands
        // for clicking on a row before the list closes.
        QVERIFY(p->locate("EXPEDIENTE", "00012/25"));
        w.ComboBox4CloseUp();
        QVERIFY(w.ComboBox4->isHidden());
        QCOMPARE(s.texts(), QStringList{usar("RAUL DIAZ MORA")});
        QCOMPARE(w.Edit2->text(), QStringLiteral("00012/25"));

        // The box is filled again so that Esc has something to empty.
        w.Edit2->setText("00007/25");
        w.BitBtn2Click();
        QTest::keyClick(w.ComboBox4->Grid, Qt::Key_Escape);
        QVERIFY(w.ComboBox4->isHidden());
        QVERIFY(w.Edit2->text().isEmpty());

        QCOMPARE(w.BitBtn3->toolTip(), QStringLiteral("Activar Filtro de Busqueda"));
        // The button's hint names what the next click will do, so it changes with each click.
        w.BitBtn3Click();
        QCOMPARE(w.BitBtn3->toolTip(), QStringLiteral("Desactivar Filtro de Busqueda"));
        w.BitBtn2Click();
        w.ComboBox4->Filtro->setText("DIAZ");
        // "DIAZ" leaves the file of RAUL DIAZ MORA alone out of the four.
        QCOMPARE(w.ComboBox4->Modelo->rowCount(), 1);
        // Turning the filter off must bring back the whole list without the cashier clearing the
        // text.
        w.BitBtn3Click();
        QCOMPARE(w.BitBtn3->toolTip(), QStringLiteral("Activar Filtro de Busqueda"));
        QCOMPARE(w.ComboBox4->Modelo->rowCount(), 4);
    }

    // An area without an age rule of either group lists every patient type of the centre.
    void filePickerWithoutAgeRule()
    {
        TFRM401 w;
        prepararServicio(w, "ES", 5);
        Messages::Script s;
        w.BitBtn2Click();
        kadmo::StoredProc* p = DMOdonto->CargarExp;
        QCOMPARE(p->paramByName("TIPO").asString(), QString());
        QCOMPARE(p->paramByName("BAN").asString(), QStringLiteral("3"));
        // The child's file, absent from the adults' list in filePicker(), is present here.
        QVERIFY(p->locate("EXPEDIENTE", "00050/25"));
        QCOMPARE(s.count(), 0);
    }

    // The names are mandatory on Enter.
    void namesAreMandatory()
    {
        TFRM401 w;
        prepararServicio(w, "PG", 6);
        Messages::Script s;
        // Both handlers are called on empty boxes, giving one message for the paternal surname and
        // one for the given name.
        w.Edit3KeyEnter();
        w.Edit5KeyEnter();
        QCOMPARE(s.texts(), (QStringList{QStringLiteral("Campo Apellido Paterno es Obligatorio."),
                                         QStringLiteral("Campo Nombre es Obligatorio.")}));
        QVERIFY(!w.SpeedButton1->isEnabled());
        // The maternal surname is left empty on purpose: it is not needed to go on.
        w.Edit3->setText("SOLIS");
        w.Edit5->setText("EVA");
        w.Edit5KeyEnter();
        QVERIFY(w.SpeedButton1->isEnabled());
        // Still the two messages from before, so the accepted names added none.
        QCOMPARE(s.count(), 2);
    }

    // An admission fee for names already admitted asks first; No empties the whole window.
    void duplicateAdmission_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<QString>("pregunta");
        // "1-110" is the box number and the sale note of the earlier admission. paciente() uses
        // box 1 and the folio as note, hence 110.
        const QString nota1920
            = QStringLiteral("Este paciente ya se registro con la nota: 1-110. ¿Desea continuar con la admisión?");
        // The birth date is written day first: 4 March 1985 reads 04/03/1985.
        const QString notaFecha
            = QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: "
                             "04/03/1985, Nota de Admisión: 1-111. ¿Desea continuar con la admisión?");
        QTest::newRow("1920 sí") << "DUPLICADO"
                                 << "UNO"
                                 << "ANTONIO" << true << nota1920;
        QTest::newRow("1920 no") << "DUPLICADO"
                                 << "UNO"
                                 << "ANTONIO" << false << nota1920;
        // A blank after the surname and the short "BEA" must still find BEATRIZ REPETIDO DOS, so
        // the comparison ignores the blank and accepts the beginning of a given name.
        QTest::newRow("fecha sí") << "REPETIDO "
                                  << "DOS"
                                  << "BEA" << true << notaFecha;
        QTest::newRow("fecha no") << "REPETIDO"
                                  << "DOS"
                                  << "BEATRIZ" << false << notaFecha;
        // An admission with no birth date gets the same short question as the one of 1920, with
        // the note and no date.
        QTest::newRow("sin fecha sí") << "SINFECHA"
                                      << "TRES"
                                      << "CARLOS" << true
                                      << QStringLiteral("Este paciente ya se registro con la nota: 1-112. ¿Desea "
                                                        "continuar con la admisión?");
        QTest::newRow("sin fecha no") << "SINFECHA"
                                      << "TRES"
                                      << "CARLOS" << false
                                      << QStringLiteral("Este paciente ya se registro con la nota: 1-112. ¿Desea "
                                                        "continuar con la admisión?");
        // No question is expected, but the answer must still be true: the case compares
        // NoContinuar with its opposite.
        QTest::newRow("nuevo") << "NUEVO"
                               << "PACIENTE"
                               << "PEDRO" << true << "";
    }
    void duplicateAdmission()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(bool, respuesta);
        QFETCH(QString, pregunta);
        TFRM401 w;
        prepararServicio(w, "AD", 1);
        // The query belongs to the shared module and not to this window, so its text is kept to
        // check that the duplicate search leaves it as it was.
        const QString sqlDelModulo = DMOdonto->ConsultaAdmision->sql();
        Messages::Script s{respuesta};
        w.Edit3->setText(paterno);
        w.Edit4->setText(materno);
        w.Edit5->setText(nombre);
        w.Edit5KeyEnter();
        QCOMPARE(s.texts(), pregunta.isEmpty() ? QStringList{} : QStringList{pregunta});
        // The file-opening dialog's own check still finds its birth-date parameter.
        QCOMPARE(DMOdonto->ConsultaAdmision->sql(), sqlDelModulo);
        DMOdonto->ConsultaAdmision->paramByName(QStringLiteral("FEC"));
        // NoContinuar is set just when the cashier declines.
        QCOMPARE(w.NoContinuar, !respuesta);
        if (respuesta) {
            QVERIFY(w.SpeedButton1->isEnabled());
            // Compared with the text as typed, so "REPETIDO " keeps its trailing blank in the box
            // even though the search ignored it.
            QCOMPARE(w.paterno(), paterno);
        } else {
            QVERIFY(w.Edit3->text().isEmpty());
            // Declining starts the sale over: no service chosen, no areas listed and the payer's
            // panel closed, not just the names emptied.
            QCOMPARE(w.ComboBox1->currentIndex(), -1);
            QCOMPARE(w.ComboBox2->count(), 0);
            QVERIFY(!w.Panel0b->isEnabled());
            QVERIFY(!w.SpeedButton1->isEnabled());
        }
    }

    // With "Saltar Clinica de Admisión" the admission fee asks for the birth date: at once
    // outside an educational institution, after a question inside one.
    void admissionBirthDatePanel_data()
    {
        QTest::addColumn<QString>("sector");
        // One letter for each question, "S" for yes and anything else for no. Empty means that no
        // question is expected.
        QTest::addColumn<QString>("respuestas");
        QTest::addColumn<QStringList>("mensajes");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("agregar");
        const QStringList pregunta{QStringLiteral("¿El alumno viene con el paciente?")};
        QTest::newRow("Empresarial") << "1"
                                     << "" << QStringList{} << true << false;
        // A missing sector is treated like sector 1: the panel opens without a question.
        QTest::newRow("sin sector") << ""
                                    << "" << QStringList{} << true << false;
        QTest::newRow("Educativo sí") << "2"
                                      << "S" << pregunta << true << false;
        // If the student did not come with the patient, the birth date is not asked for and a line
        // can be added directly.
        QTest::newRow("Educativo no") << "2"
                                      << "N" << pregunta << false << true;
    }
    void admissionBirthDatePanel()
    {
        QFETCH(QString, sector);
        QFETCH(QString, respuestas);
        QFETCH(QStringList, mensajes);
        QFETCH(bool, panel);
        QFETCH(bool, agregar);
        // init() leaves this at "N", so the duplicate cases above do not meet the panel.
        inst->setSetting("Admisiones", "saltar_adm", "S");
        if (sector.isEmpty())
            inst->removeSetting("Cliente", "sector");
        else
            inst->setSetting("Cliente", "sector", sector);
        TFRM401 w;
        prepararServicio(w, "AD", 1);
        Messages::Script s;
        // Answers are queued in the order the questions will come.
        for (QChar c : respuestas)
            s.answer(c == QLatin1Char('S'));
        w.Edit3->setText("NUEVO");
        w.Edit4->setText("PACIENTE");
        w.Edit5->setText("PEDRO");
        w.Edit5KeyEnter();
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(w.panelNacimientoVisible(), panel);
        QCOMPARE(w.SpeedButton1->isEnabled(), agregar);
        // While the panel is open the add button stays disabled until the birth date and then the
        // sex are given.
        if (panel) {
            // Choosing the sex after the birth date lets a line be added.
            w.DateEdit2->setDate(QDate(1990, 1, 1));
            w.DateEdit2Exit();
            // button(1) looks up the button by its id in the group, not by its position, and
            // sexo() is expected to return the same 1.
            QTest::mouseClick(w.RadioGroup2->botones->button(1), Qt::LeftButton);
            QCOMPARE(w.sexo(), 1);
            QVERIFY(w.SpeedButton1->isEnabled());
        }
    }

    // Leaving the birth date: the age in whole years, the patient type, and the range.
    void birthDate_data()
    {
        QTest::addColumn<QDate>("nacimiento");
        QTest::addColumn<QString>("edad");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensaje");
        const QString fuera = QStringLiteral("La edad del paciente esta fuera de rango, vuelva a intentar.");
        QTest::newRow("hoy: 0") << kHoy << "0"
                                << "I"
                                << "";
        QTest::newRow("13") << kHoy.addYears(-13) << "13"
                            << "I"
                            << "";
        // Born on 16 June 2011, one day short of 14 on 15 June 2025. Subtracting the years alone
        // would give 14 and the wrong patient type.
        QTest::newRow("14 mañana") << kHoy.addYears(-14).addDays(1) << "13"
                                   << "I"
                                   << "";
        // The patient type changes exactly on the fourteenth birthday: 13 is still "I", 14 is "A".
        QTest::newRow("14") << kHoy.addYears(-14) << "14"
                            << "A"
                            << "";
        // 100 is the last age accepted; the next row, one year older, is out of range.
        QTest::newRow("100") << kHoy.addYears(-100) << "100"
                             << "A"
                             << "";
        QTest::newRow("101") << kHoy.addYears(-101) << ""
                             << "" << fuera;
        QTest::newRow("futura") << kHoy.addDays(1) << ""
                                << "" << fuera;
    }
    void birthDate()
    {
        QFETCH(QDate, nacimiento);
        QFETCH(QString, edad);
        QFETCH(QString, tipo);
        QFETCH(QString, mensaje);
        // No service is prepared, as the age is worked out without one.
        TFRM401 w;
        Messages::Script s;
        w.DateEdit2->setDate(nacimiento);
        w.DateEdit2Exit();
        QCOMPARE(s.texts(), mensaje.isEmpty() ? QStringList{} : QStringList{mensaje});
        QCOMPARE(w.Edit10->text(), edad);
        QCOMPARE(QString(w.TipoPaciente), tipo);
        // A refused date is replaced by today's, while the age and the patient type stay empty.
        if (!mensaje.isEmpty())
            QCOMPARE(w.DateEdit2->date(), kHoy);
    }

    // Today's date passes once (age 0) and is then refused as missing.
    void birthDateTodayTwice()
    {
        TFRM401 w;
        Messages::Script s;
        w.DateEdit2->setDate(kHoy);
        w.DateEdit2Exit();
        // The optional tells an age of 0 from no age at all, which a plain number could not do.
        QCOMPARE(w.edad(), std::optional<int>(0));
        // The date has not changed between the two calls, so the different outcome comes from what
        // the window remembers of the first.
        w.DateEdit2Exit();
        QCOMPARE(s.texts(), QStringList{QStringLiteral("Fecha de nacimiento es campo obligatorio.")});
        QCOMPARE(s.last().kind, Messages::Kind::Information);
    }

    // The employee row of a "VA" payer: a current employee sets the class by type.
    void employeeRow_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("clase");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("dependencia");
        QTest::newRow("empleado") << "1001" << 2 << "GARCIA LOPEZ MARIA"
                                  << "10 FACULTAD DE ODONTOLOGIA";
        // The blanks around the number are ignored, and this employee's type leads to class 5
        // where 1001 gets class 2.
        QTest::newRow("jubilado") << " 1002 " << 5 << "PEREZ SOTO JUAN"
                                  << "20 RECTORIA";
        // The refused rows expect class 1 because that is the class the case loads beforehand: a
        // refusal must not change it.
        QTest::newRow("no vigente") << "1003" << 1 << ""
                                    << "";
        QTest::newRow("desconocido") << "999" << 1 << ""
                                     << "";
        // "10-01" is refused with the same message as an employee who is not current.
        QTest::newRow("no es número") << "10-01" << 1 << ""
                                      << "";
    }
    void employeeRow()
    {
        QFETCH(QString, numero);
        QFETCH(int, clase);
        QFETCH(QString, nombre);
        QFETCH(QString, dependencia);
        inst->setSetting("Cliente", "sector", "2");
        TFRM401 w;
        // Made before the service is chosen, so that any box shown by that step is answered. The
        // clear() further down drops it from the comparison.
        Messages::Script s{true};
        prepararServicio(w, "VA", 24);
        QVERIFY(!w.Panel11->isHidden());
        s.clear();
        // A known starting class. Without it the refused rows could not show that the class was
        // left alone.
        w.CargarClase(1);
        w.Edit8->setText(numero);
        w.Edit8KeyEnter();
        // Read from the module's dataset, where the class in force is the current row.
        QCOMPARE(DMIngresosCaja->Prestaciones1->fieldByName("PRESTACION").asInteger(), clase);
        if (nombre.isEmpty()) {
            QCOMPARE(s.texts(),
                     QStringList{QStringLiteral("El empleado no se encuentra vigente. Verifique su información.")});
            QVERIFY(w.Edit8->text().isEmpty());
            QVERIFY(w.Edit9->text().isEmpty());
            QVERIFY(w.Panel7->isHidden());
            QVERIFY(!w.SpeedButton1->isEnabled());
            QCOMPARE(w.Empleado, 0);
            return;
        }
        QCOMPARE(s.count(), 0);
        QCOMPARE(w.Empleado, numero.trimmed().toInt());
        QCOMPARE(w.Edit9->text(), nombre);
        // The label joins the trimmed number and the name: " 1002 " gives "1002 PEREZ SOTO JUAN".
        QCOMPARE(w.Label18a->text(), numero.trimmed() + " " + nombre);
        QCOMPARE(w.Label19a->text(), dependencia);
        QVERIFY(!w.Panel7->isHidden());
        QVERIFY(w.SpeedButton1->isEnabled());
    }

    // An empty employee box is not looked up.
    void employeeRowEmpty()
    {
        inst->setSetting("Cliente", "sector", "2");
        TFRM401 w;
        Messages::Script s{true};
        prepararServicio(w, "VA", 24);
        s.clear();
        // The box has not been touched since the window was made. Had it been looked up, the
        // message about an employee who is not current would appear.
        w.Edit8KeyEnter();
        QCOMPARE(s.count(), 0);
    }
};

// The moc include below must follow the class, because Q_OBJECT is used in this source file and
// not in a header.
KADMO_TEST_MAIN(TestTfrm401Pagador)
#include "test_tfrm401_pagador.moc"
