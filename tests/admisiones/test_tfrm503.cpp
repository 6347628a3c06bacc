// The file loans: the loan rules on a real clinic, lending and taking back, and the three
// reports with their headers and the file number in bars.
#include "testmain.h"

#include "client/admisiones/prestamos.h"
#include "client/admisiones/tfrm503.h"
#include "datamodulesfixture.h"
#include "platform/report/code39.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "prestamos_fixture.h"
#include "queryrows.h"
#include "revisionreporte.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include <algorithm>

using kadmo::Messages;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;
using namespace prestamos_fixture;

namespace {

// The names are written as the window shows them: both surnames, then the given name, so PABLO,
// SOTO, RUIZ enrolled in initTestCase() reads "SOTO RUIZ PABLO". prestamos() stores the same text
// in the loan rows, and the tests compare messages, banner and reports with it, so the constants
// must follow the enrolment calls.
const QString kPablo = QStringLiteral("SOTO RUIZ PABLO");
const QString kEva = QStringLiteral("LUNA MORA EVA");

// The text of the bars of one Code 39 item, read back from their widths alone.
QString leerBarras(const kadmo::ReportPage& page, const QString& nombre)
{
    // The bars are taken as rectangles and put in order from left to right first, so the reading
    // depends on where they are printed and not on the order in which the page lists them.
    QList<const kadmo::ReportPageItem*> barras = page.findAll(nombre);
    std::sort(barras.begin(), barras.end(), [](const kadmo::ReportPageItem* a, const kadmo::ReportPageItem* b) {
        return a->rect.left() < b->rect.left();
    });
    QString texto;
    // A Code 39 character has five bars with four gaps between them, so the bars are taken in
    // fives: the eight characters of "00002/25" need forty. The condition i + 4 < size leaves out
    // a last group with fewer than five bars, which keeps at(i + j) in range.
    for (qsizetype i = 0; i + 4 < barras.size(); i += 5) {
        QString patron;
        for (int j = 0; j < 5; ++j) {
            const QRectF r = barras.at(i + j)->rect;
            // Bars and gaps share the limit of 1.5, in the units of the page's rectangles: above
            // it is wide, the rest narrow. Printing the code at a scale that moves narrow or wide
            // elements across 1.5 would change what is read here.
            patron += r.width() > 1.5 ? QLatin1Char('w') : QLatin1Char('n');
            // Only the four gaps inside the character are read. The one after the fifth bar just
            // parts it from the next character, so the pattern ends up nine letters long, bar and
            // gap in turn.
            if (j < 4) {
                const double hueco = barras.at(i + j + 1)->rect.left() - r.right();
                patron += hueco > 1.5 ? QLatin1Char('w') : QLatin1Char('n');
            }
        }
        // A pattern that matches no character leaves a "?" in its place. The text keeps its
        // length, and a failed comparison shows which character was printed wrong.
        QChar hallado = QLatin1Char('?');
        for (const QChar c : kadmo::Code39::characters())
            if (kadmo::Code39::pattern(c) == patron)
                hallado = c;
        texto += hallado;
    }
    return texto;
}

// KADMO_PRESTAMOS_PDF names a folder where the reports the tests saw are written, to look at.
void guardarPdf(const RecordingSink& sink, const QString& nombre)
{
    // An unset variable reads as an empty string, so a normal run writes nothing. sink.last()
    // needs an output to be there, which is why the callers check sink.count() before they come
    // here.
    const QString carpeta = qEnvironmentVariable("KADMO_PRESTAMOS_PDF");
    if (!carpeta.isEmpty())
        kadmo::PdfSink(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".pdf")).output(sink.last().document);
}

} // namespace

// Drives the loans window as the desk would, against a test installation with real tables. One
// installation, one set of modules and one window serve the whole run; init() empties the loans
// before each test and each data row. A test puts its loans in the table with prestamos(), types
// with teclear(), clicks the buttons, and then checks the messages kept by Messages::Script, the
// rows given by filas() or the pages caught by RecordingSink. Students and patient files stay from
// one test to the next, so a test that adds files has to delete them.
class TestTfrm503 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Members are destroyed in reverse order of declaration, so the window goes before the modules
    // and the modules before the installation, even if cleanupTestCase() does not run.
    std::unique_ptr<kadmo::test::Modulos> m;
    std::unique_ptr<TFRM503> d;
    bool m_largos = false; // the student and the file of the longest data are in place

    // Takes loans as "MATRICULA|EXPEDIENTE|CENTRO" and inserts them as open ones ('PR') straight
    // into the table. The window's rules are not asked, so a test can set up states the window
    // would refuse, such as a loan at centre CB. A matrícula other than 20250001 gets Eva's name,
    // 1234 included, whose case does not look at the name. An entry needs its three parts, as
    // p.at(2) is read without a check.
    void prestamos(const QStringList& filas)
    {
        for (const QString& f : filas) {
            const QStringList p = f.split(QLatin1Char('|'));
            const QString alumno = p.at(0) == QLatin1String("20250001") ? kPablo : kEva;
            clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, "
                                   "fecha_prestamo, centro, alumno) values (?, 'LRV', ?, 'PACIENTE PRESTADO', 'PR', "
                                   "current_date, ?, ?)"),
                    {p.at(0).toInt(), p.at(1), p.at(2), alumno});
        }
    }
    static void teclear(QLineEdit* e, const QString& texto)
    {
        // setText() alone does not emit returnPressed, so the signal is emitted by hand to start
        // the lookup. This works with the window hidden and without focus; the tests that need
        // real key events use QTest::keyClicks() on a shown window.
        e->setText(texto);
        emit e->returnPressed();
    }
    // The loans of the clinic as "MATRICULA|EXPEDIENTE|STATUS|fecha_devolucion is set".
    static QStringList filas()
    {
        // The fields come joined by "|" in the order of the select, so a whole row reads
        // "20250001|00002/25|RG|D|LRV|CA|PACIENTE PRESTADO|SOTO RUIZ PABLO" and the status is
        // section 2. The return date is reduced to "-" or "D" so that the expected texts do not
        // change with the day. Ordering by consec lets the tests compare by position, with the
        // earlier loan first.
        return kadmo::test::queryRows(
            DMOdonto->Expe->connection()->database(),
            QStringLiteral("select matricula, expediente, status, iif(fecha_devolucion is null, '-', 'D'), campus, "
                           "centro, nombre, alumno from prestamo_exp order by consec"));
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        // Two open loans per student is the limit the cases are built on: with one loan another
        // file can be lent, with two it cannot. init() does not set this value again, so a test
        // that changes it has to put back "2".
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("2"));
        // The names are given in mixed case and with accents because the centre's report prints
        // them as they are, while the student's history and the blank form turn them into
        // capitals.
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("nombre"),
                         QStringLiteral("Universidad Autónoma de Sinaloa"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("facultad"),
                         QStringLiteral("Facultad de Odontología"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("clinica"), QStringLiteral("Clínica Arbolada"));
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        apertura::loginDemo();
        // The same words end the warning that reglas_data() expects for a student with loans at
        // another centre.
        caja::login().Institucion = QStringLiteral("otra Clinica");
        centroBosque();
        local(QStringLiteral("insert into unidades (unidad, descripcion) values (220, 'FACULTAD DE ODONTOLOGIA')"));
        apertura::inscripcion(20250001, 1, QStringLiteral("PABLO"), QStringLiteral("SOTO"), QStringLiteral("RUIZ"), 220,
                              QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        apertura::inscripcion(20250002, 1, QStringLiteral("EVA"), QStringLiteral("LUNA"), QStringLiteral("MORA"), 220,
                              QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        // Matrículas 123 and 1234 are a pair on purpose: one is the start of the other, so a
        // search by prefix would mix up their loans.
        apertura::inscripcion(123, 1, QStringLiteral("ANA"), QStringLiteral("PAZ"), QStringLiteral("RUIZ"), 220,
                              QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        apertura::inscripcion(1234, 1, QStringLiteral("LUIS"), QStringLiteral("REY"), QStringLiteral("SOL"), 220,
                              QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
        // The one student outside unit 220. The case "otra facultad" needs the different unit and
        // expects this faculty's name in its message.
        apertura::inscripcion(30, 1, QStringLiteral("JUAN"), QStringLiteral("MEZA"), QStringLiteral("LARA"), 999,
                              QStringLiteral("FACULTAD DE MEDICINA"), 1);
        // The arguments are folio, file number, centre, both surnames and the given name. A loan
        // made through the window takes the patient's name from here: 00002/25 is lent as "RUIZ
        // SOTO PEDRO".
        expediente(201, QStringLiteral("00001/25"), QStringLiteral("CA"), QStringLiteral("LOPEZ"),
                   QStringLiteral("DIAZ"), QStringLiteral("ANA"));
        expediente(202, QStringLiteral("00002/25"), QStringLiteral("CA"), QStringLiteral("RUIZ"),
                   QStringLiteral("SOTO"), QStringLiteral("PEDRO"));
        expediente(203, QStringLiteral("00003/25"), QStringLiteral("CA"), QStringLiteral("MORA"),
                   QStringLiteral("LUNA"), QStringLiteral("EVA"));
        // The one file of centre CB. The rules refuse to lend it from CA, and selector() expects
        // three files because this one is not listed.
        expediente(204, QStringLiteral("00004/25"), QStringLiteral("CB"), QStringLiteral("VEGA"), QStringLiteral("PAZ"),
                   QStringLiteral("RAUL"));
        // The window is made last, once the settings, the login and the data it works with are in
        // place.
        d = std::make_unique<TFRM503>();
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase(): the window first, then the modules,
        // then the installation.
        d.reset();
        m.reset();
        inst.reset();
    }

    void init()
    {
        // Qt Test calls init() before each data row as well as before each plain test, so every
        // case starts with an empty loan table. Without this the loans of one row would count
        // towards the limit in the next.
        clinica(QStringLiteral("delete from prestamo_exp"));
        // regresoDeOtroCentro() turns these two settings on. They go back to "N" here, whatever
        // way that test ended, because the case "préstamos en otro centro" needs verexp off.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("N"));
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), QStringLiteral("N"));
        // The window is shared, so the search goes back to matrícula after the cases that search
        // by file. BitBtn6Click() is called directly because click() does nothing on a disabled
        // button.
        d->setPorExpediente(false);
        d->BitBtn6Click();
    }

    void normalizacion_data()
    {
        // The accepted form is a number of five digits, filled with zeros at the left, then the
        // slash and the year. Blanks around it are dropped; letters, a second slash and a text of
        // blanks alone are refused.
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("numero"); // "-": refused
        QTest::newRow("con año") << "7/25"
                                 << "00007/25";
        QTest::newRow("completo") << "00007/25"
                                  << "00007/25";
        // Without a year the slash is still added, which makes the result usable as a prefix:
        // "00012/" is the start of "00012/24" and "00012/25" but not of "00120/25".
        QTest::newRow("sin año") << "12"
                                 << "00012/";
        QTest::newRow("123") << "123/25"
                             << "00123/25";
        QTest::newRow("00123") << "00123/25"
                               << "00123/25";
        QTest::newRow("blancos") << "  12/24 "
                                 << "00012/24";
        QTest::newRow("solo blancos") << "   "
                                      << "-";
        QTest::newRow("letras") << "12A"
                                << "-";
        QTest::newRow("dos diagonales") << "1/2/3"
                                        << "-";
    }
    void normalizacion()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, numero);
        // A refused text comes back as an empty optional. value_or() turns it into "-", which
        // cannot be mistaken for a file number, so both outcomes fit in one column.
        const std::optional<QString> n = prestamos::normalizarExpediente(tecleado);
        QCOMPARE(n.value_or(QStringLiteral("-")), numero);
    }

    // Which SQL each engine gets: the matrícula always by equality.
    void sqlPorMotor()
    {
        using namespace prestamos;
        // The scope decides the place parameter in the text: the centre binds :cent and the campus
        // binds :cd. A caller has to bind the one its scope brings.
        const QString fbMat = sqlPrestamos(Motor::Firebird, Busqueda::Matricula, Alcance::Centro);
        QVERIFY(fbMat.contains(QStringLiteral("matricula = :mat")));
        QVERIFY(fbMat.contains(QStringLiteral("centro starting with cast(:cent as varchar(2))")));
        // The file number is matched by its start so that a number typed without its year, such as
        // "00012/", finds the files of several years. Eight characters hold a complete number:
        // "00012/25".
        const QString fbExp = sqlPrestamos(Motor::Firebird, Busqueda::Expediente, Alcance::Campus);
        QVERIFY(fbExp.contains(QStringLiteral("expediente starting with cast(:exp as varchar(8))")));
        QVERIFY(fbExp.contains(QStringLiteral("campus starting with cast(:cd as varchar(3))")));
        // STARTING WITH belongs to Firebird's SQL, so the Informix text has to compare by
        // equality. The scope of the whole institution brings neither of the place parameters, and
        // binding one would have nothing to match.
        const QString ifx = sqlPrestamos(Motor::Informix, Busqueda::Expediente, Alcance::Institucion);
        QVERIFY(ifx.contains(QStringLiteral("expediente = :exp")));
        QVERIFY(!ifx.contains(QStringLiteral("starting")));
        QVERIFY(!ifx.contains(QStringLiteral(":cd")) && !ifx.contains(QStringLiteral(":cent")));
    }

    // The rules after the student and then the file are typed (search by matrícula), or the
    // file alone (search by file).
    void reglas_data()
    {
        // Each row gives the open loans, what is typed, and the state expected afterwards. The
        // notices are compared as a whole list, so an empty list also demands that typing the
        // student raised no message before the file was typed.
        QTest::addColumn<QStringList>("abiertos");
        QTest::addColumn<bool>("porExpediente");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<QString>("botones"); // Prestar, Regresar, Imprimir, H.C. Alumno, banner: 1/0
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QString>("cajaExpediente");
        QTest::addColumn<QString>("cajaMatricula");

        // One loan against a limit of two leaves room for another. "2" becomes "00002/", which
        // fits one file, so the box ends with the complete 00002/25 and lending is the one action
        // offered.
        QTest::newRow("bajo el límite, archivo libre") << QStringList{"20250001|00001/25|CA"} << false << "20250001"
                                                       << "2"
                                                       << "10000" << QStringList{} << "00002/25"
                                                       << "20250001";
        // Two loans reach the limit of two: lending is off, the banner shows, and return and both
        // prints are on. No file is typed, yet the box holds 00001/25, the first of the student's
        // loans.
        QTest::newRow("en el límite") << QStringList{"20250001|00001/25|CA", "20250001|00003/25|CA"} << false
                                      << "20250001"
                                      << ""
                                      << "01111" << QStringList{} << "00001/25"
                                      << "20250001";
        // The file is free neither to lend nor to take back under this student, so nothing is
        // enabled, and the notice names the one who has it.
        QTest::newRow("prestado a otra matrícula")
            << QStringList{"20250002|00002/25|CA"} << false << "20250001"
            << "2"
            << "00000" << QStringList{TFRM503::YaPrestado + "20250002 " + kEva} << "00002/25"
            << "20250001";
        // The same file in the student's own hands is no conflict: no notice, and return is the
        // action offered.
        QTest::newRow("el alumno ya lo tiene") << QStringList{"20250001|00002/25|CA"} << false << "20250001"
                                               << "2"
                                               << "01000" << QStringList{} << "00002/25"
                                               << "20250001";
        // Searching by file, "4" finds 00004/25, which belongs to CB. The notice names that centre
        // and the number is cleared from the box, unlike the cases where a wrong number stays to
        // be corrected.
        QTest::newRow("archivo de otro centro")
            << QStringList{} << true << ""
            << "4"
            << "00000"
            << QStringList{"El expediente pertenece al centro de atención: CLINICA BOSQUE, el prestamo no se puede "
                           "realizar."}
            << ""
            << "";
        // In a search by file the borrower is not typed: the matrícula box is filled from the open
        // loan, and the file can be taken back at once.
        QTest::newRow("por expediente, prestado") << QStringList{"20250002|00002/25|CA"} << true << ""
                                                  << "00002/25"
                                                  << "01000" << QStringList{} << "00002/25"
                                                  << "20250002";
        // A prefix match would take 1234's loans for 123's.
        QTest::newRow("matrícula 123 no es 1234")
            << QStringList{"1234|00001/25|CA", "1234|00003/25|CA"} << false << "123"
            << "2"
            << "10000" << QStringList{} << "00002/25"
            << "123";
        // With verexp off, a loan held at CB stops the student at the first step, before a file is
        // typed. reglas() also checks for this row that the file box is locked.
        QTest::newRow("préstamos en otro centro")
            << QStringList{"20250001|00004/25|CB"} << false << "20250001"
            << ""
            << "00000" << QStringList{"El alumno 20250001 " + kPablo + " tiene prestamos en otra Clinica."} << ""
            << "20250001";
        // The number is well formed, so the notice and the box both show it completed: "99/25"
        // becomes 00099/25.
        QTest::newRow("expediente que no existe")
            << QStringList{} << false << "20250001"
            << "99/25"
            << "00000" << QStringList{"No se encontró el expediente 00099/25 en este campus, verifique el número."}
            << "00099/25"
            << "20250001";
        // A text that cannot be made into a file number stays in the box as it was typed.
        QTest::newRow("letras en el número") << QStringList{} << false << "20250001"
                                             << "12A"
                                             << "00000" << QStringList{TFRM503::ExpedienteInvalido} << "12A"
                                             << "20250001";
        QTest::newRow("otra facultad")
            << QStringList{} << false << "30"
            << ""
            << "00000"
            << QStringList{"El Alumno pertenece a la Facultad: FACULTAD DE MEDICINA. Verifique la información con "
                           "Servicios Escolares."}
            << ""
            << "30";
    }
    void reglas()
    {
        QFETCH(QStringList, abiertos);
        QFETCH(bool, porExpediente);
        QFETCH(QString, matricula);
        QFETCH(QString, expediente);
        QFETCH(QString, botones);
        QFETCH(QStringList, avisos);
        QFETCH(QString, cajaExpediente);
        QFETCH(QString, cajaMatricula);
        // The loans have to be in the table before anything is typed, because the window reads
        // them when Return is pressed.
        prestamos(abiertos);
        d->setPorExpediente(porExpediente);
        Messages::Script s;
        // The student goes first, as at the desk, since the file is judged against that student's
        // loans. An empty text means the step is skipped, not that an empty box is entered.
        if (!matricula.isEmpty())
            teclear(d->Edit6, matricula);
        if (!expediente.isEmpty())
            teclear(d->Edit2, expediente);
        QCOMPARE(s.texts(), avisos);
        // The state is folded into five digits in the order of the botones column, so a failure
        // shows the whole picture: "01111" is lending off and the rest on. The banner is asked
        // with isHidden() because isVisible() is false for a child while its window is not shown.
        const QString estado = QStringLiteral("%1%2%3%4%5")
                                   .arg(int(d->BitBtn1->isEnabled()))
                                   .arg(int(d->BitBtn2->isEnabled()))
                                   .arg(int(d->BitBtn3->isEnabled()))
                                   .arg(int(d->BitBtn4->isEnabled()))
                                   .arg(int(!d->Label9->isHidden()));
        QCOMPARE(estado, botones);
        QCOMPARE(d->Edit2->text(), cajaExpediente);
        QCOMPARE(d->Edit6->text(), cajaMatricula);
        // When the banner is out, it has to start with the student's name as Edit7 shows it.
        if (botones.endsWith(QLatin1Char('1')))
            QCOMPARE(d->Label9->text(), d->Edit7->text() + TFRM503::Banner);
        if (QString(QTest::currentDataTag()) == QLatin1String("préstamos en otro centro")) {
            QVERIFY(d->Edit2->isReadOnly());
            QVERIFY(!d->SpeedButton1->isEnabled());
        }
        // The patient's boxes stay empty, so the data of a file looked up before cannot be taken
        // for the missing one.
        if (QString(QTest::currentDataTag()) == QLatin1String("expediente que no existe"))
            QVERIFY(d->Edit3->text().isEmpty() && d->Edit5->text().isEmpty());
    }

    // Below the limit a free file is lent; the student then holds the maximum and the banner
    // says so. Taking one back closes that loan only.
    // Without a limit in the settings nothing is lent, and the desk is told where to set it,
    // also for a student who already holds a file (lent when it was opened).
    void sinLimite_data()
    {
        QTest::addColumn<QStringList>("yaPrestados");
        QTest::newRow("sin préstamos") << QStringList{};
        QTest::newRow("con un préstamo") << QStringList{QStringLiteral("20250001|00001/25|CA")};
    }
    void sinLimite()
    {
        QFETCH(QStringList, yaPrestados);
        prestamos(yaPrestados);
        // The limit changes after the window was made, so the rule has to read the setting when
        // the file is typed and not keep a copy from its start.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("0"));
        Messages::Script s;
        // The student alone raises no message, even with the limit at 0; the notice belongs to the
        // step that asks for a loan, which is typing the file.
        teclear(d->Edit6, QStringLiteral("20250001"));
        QVERIFY(s.texts().isEmpty());
        teclear(d->Edit2, QStringLiteral("2"));
        // Put back before the checks below, because a failed check leaves the function at once and
        // init() does not restore this setting.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("2"));
        QCOMPARE(s.texts(), QStringList{TFRM503::SinLimite});
        QVERIFY(!d->BitBtn1->isEnabled());
        QCOMPARE(d->Edit2->text(), QStringLiteral("00002/25"));
        // One loan against a limit of 0 must not be read as "holds the maximum": a plain count >=
        // limit would show the banner here.
        QVERIFY(d->Label9->isHidden());
    }

    // A file lent when it was opened comes back at a limit of 0: the return asks its own
    // question and says nothing of why a loan cannot be made, as no loan was asked for.
    void regresoConLimiteCero()
    {
        prestamos({QStringLiteral("20250001|00002/25|CA")});
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("0"));
        // The search is by file, so the borrower comes from the loan and lending is not part of
        // what the desk asks for.
        d->setPorExpediente(true);
        Messages::Script s{true};
        teclear(d->Edit2, QStringLiteral("2/25"));
        // The messages and the button's state are copied before the click. The search can then be
        // checked apart from the return, and the setting is back in place before the first check
        // can leave the function.
        const QStringList alBuscar = s.texts();
        const bool puedeRegresar = d->BitBtn2->isEnabled();
        d->BitBtn2->click();
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("expedientes"), QStringLiteral("2"));
        QCOMPARE(alBuscar, QStringList{});
        QVERIFY(puedeRegresar);
        // The question is the only message of the whole test: a return at the loan's own centre
        // ends without a closing notice.
        QCOMPARE(s.texts(), QStringList{TFRM503::preguntaDevuelto("00002/25", "PACIENTE PRESTADO")});
        QCOMPARE(filas(), QStringList{"20250001|00002/25|RG|D|LRV|CA|PACIENTE PRESTADO|" + kPablo});
    }

    void prestarYRegresar()
    {
        prestamos({QStringLiteral("20250001|00001/25|CA")});
        // One answer for each question, the loan's and the return's. The notice Prestado comes
        // between them and uses up no answer, which is why two answers go with three messages.
        Messages::Script s{true, true};
        teclear(d->Edit6, QStringLiteral("20250001"));
        teclear(d->Edit2, QStringLiteral("2/25"));
        QVERIFY(d->BitBtn1->isEnabled());
        d->BitBtn1->click();
        QCOMPARE(s.texts().mid(0, 2), (QStringList{TFRM503::PreguntaPrestar, TFRM503::Prestado}));
        // The new loan takes the patient's name from the file and the campus and centre from the
        // login's place, while the loan already there is left untouched.
        QCOMPARE(filas(), (QStringList{"20250001|00001/25|PR|-|LRV|CA|PACIENTE PRESTADO|" + kPablo,
                                       "20250001|00002/25|PR|-|LRV|CA|RUIZ SOTO PEDRO|" + kPablo}));
        // The window has to refresh itself after lending, with nothing typed again: the student
        // now has two of two, so the banner appears, lending goes off and the grid shows both
        // loans.
        QVERIFY(!d->Label9->isHidden());
        QCOMPARE(d->Label9->text(), kPablo + TFRM503::Banner);
        QVERIFY(!d->BitBtn1->isEnabled());
        QVERIFY(d->BitBtn2->isEnabled());
        QCOMPARE(d->modeloPrestamos()->rowCount(), 2);

        // The grid's second row goes back.
        QVERIFY(d->modeloPrestamos()->moveToRow(1));
        d->BitBtn2->click();
        QCOMPARE(s.texts().at(2), TFRM503::preguntaDevuelto("00002/25", "RUIZ SOTO PEDRO"));
        QCOMPARE(s.count(), 3);
        QCOMPARE(filas(), (QStringList{"20250001|00001/25|PR|-|LRV|CA|PACIENTE PRESTADO|" + kPablo,
                                       "20250001|00002/25|RG|D|LRV|CA|RUIZ SOTO PEDRO|" + kPablo}));
        // Back to one loan of two, below the limit, so the banner has to go without a new search.
        QVERIFY(d->Label9->isHidden());
    }

    void noAlPreguntar()
    {
        // The answer is no: the question is the last message, and no row may be written before it
        // is answered.
        Messages::Script s{false};
        teclear(d->Edit6, QStringLiteral("20250001"));
        teclear(d->Edit2, QStringLiteral("2"));
        d->BitBtn1->click();
        QCOMPARE(s.texts(), QStringList{TFRM503::PreguntaPrestar});
        QVERIFY(filas().isEmpty());
    }

    // A loan closed by another workstation meanwhile is not closed twice.
    void regresoYaRegistrado()
    {
        prestamos({QStringLiteral("20250001|00002/25|CA")});
        Messages::Script s{true};
        teclear(d->Edit6, QStringLiteral("20250001"));
        QVERIFY(d->BitBtn2->isEnabled());
        // The loan is closed in the table behind the window, which still shows it as open. The
        // return date is left null on purpose.
        clinica(QStringLiteral("update prestamo_exp set status = 'RG'"));
        d->BitBtn2->click();
        QCOMPARE(s.texts(),
                 (QStringList{TFRM503::preguntaDevuelto("00002/25", "PACIENTE PRESTADO"), TFRM503::YaDevuelto}));
        // The "-" is the proof: had the window closed the loan again, it would have written a
        // return date and the row would read "D".
        QCOMPARE(filas(), QStringList{"20250001|00002/25|RG|-|LRV|CA|PACIENTE PRESTADO|" + kPablo});
    }

    // A student at the limit, the grid on the first loan, another file typed in the box:
    // "Regresar Exp." closes the typed file's loan when the grid shows it, and its question
    // always names the file it closes.
    void regresoDelExpedienteTecleado_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("pregunta"); // the file the question names
        QTest::addColumn<bool>("si");
        QTest::addColumn<QStringList>("estados"); // of 00001/25 and 00002/25
        QTest::newRow("prestado") << "2/25"
                                  << "00002/25" << true << QStringList{"PR", "RG"};
        QTest::newRow("sin año") << "2"
                                 << "00002/25" << true << QStringList{"PR", "RG"};
        // 00003/25 is not among the student's loans, so the question falls back to the loan the
        // grid stands on, 00001/25. The answer is no, so both loans stay open.
        QTest::newRow("no prestado") << "3/25"
                                     << "00001/25" << false << QStringList{"PR", "PR"};
    }
    void regresoDelExpedienteTecleado()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, pregunta);
        QFETCH(bool, si);
        QFETCH(QStringList, estados);
        prestamos({QStringLiteral("20250001|00001/25|CA"), QStringLiteral("20250001|00002/25|CA")});
        Messages::Script s{si};
        // This test sends real keys and a real mouse click, so the window is shown for them and
        // hidden again afterwards. The shortcut of teclear() would skip the way a half-finished
        // edit reaches the button.
        d->show();
        QTest::keyClicks(d->Edit6, QStringLiteral("20250001"));
        QTest::keyClick(d->Edit6, Qt::Key_Return);
        QCOMPARE(s.count(), 0);
        QCOMPARE(d->Edit2->text(), QStringLiteral("00001/25"));
        QVERIFY(d->BitBtn2->isEnabled());
        // The box already holds 00001/25 from the first loan; without the selection the keys would
        // be added to that text instead of replacing it.
        d->Edit2->selectAll();
        QTest::keyClicks(d->Edit2, tecleado);
        // No Return is pressed after the number, so no lookup has been asked for. The return
        // itself has to compare what is in the box with the loans of the grid.
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        d->hide();
        // value(0) gives an empty string if there was no message, so the comparison fails with a
        // readable text where at(0) would stop the program.
        QCOMPARE(s.texts().value(0), TFRM503::preguntaDevuelto(pregunta, QStringLiteral("PACIENTE PRESTADO")));
        QStringList vistos;
        for (const QString& f : filas())
            vistos << f.section(QLatin1Char('|'), 2, 2);
        QCOMPARE(vistos, estados);
    }

    // A loan made at another centre of the campus (seen with verexp): sent back to its
    // centre unless the policies are on, and then a reminder to bring the file back.
    void regresoDeOtroCentro_data()
    {
        QTest::addColumn<QString>("polizas");
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QString>("status");
        // With the policies off there is no question to answer: one notice sends the file to its
        // centre, and the loan stays open.
        QTest::newRow("sin pólizas") << "N"
                                     << QStringList{"Este expdiente pertenece y debe ser devuelto al centro de "
                                                    "atención: CB"}
                                     << "PR";
        // With them on the loan is closed after the question, and the reminder about the physical
        // file comes last.
        QTest::newRow("con pólizas") << "S"
                                     << QStringList{TFRM503::preguntaDevuelto("00004/25", "PACIENTE PRESTADO"),
                                                    "El expediente físico debe ser regresado al centro de atención: CB"}
                                     << "RG";
    }
    void regresoDeOtroCentro()
    {
        QFETCH(QString, polizas);
        QFETCH(QStringList, avisos);
        QFETCH(QString, status);
        // verexp lets CA see the loan made at CB. With "N" the same loan would lock the window, as
        // in the case "préstamos en otro centro" of reglas().
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("verexp"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), polizas);
        prestamos({QStringLiteral("20250001|00004/25|CB")});
        {
            // The search has a script of its own that ends with the block, so the messages
            // compared below are those of the return alone.
            Messages::Script s;
            teclear(d->Edit6, QStringLiteral("20250001"));
            QCOMPARE(s.count(), 0);
        }
        QVERIFY(d->BitBtn2->isEnabled());
        QVERIFY(!d->BitBtn1->isEnabled());
        Messages::Script s{true};
        d->BitBtn2->click();
        QCOMPARE(s.texts(), avisos);
        QCOMPARE(filas().value(0).section(QLatin1Char('|'), 2, 2), status);
    }

    void sinPrestamosNoHayReporte()
    {
        // init() has emptied the table, so the centre has nothing to list. The sink is in place
        // before the click to show that no report, not even a blank one, is sent out.
        RecordingSink sink(RecordingSink::CaptureOutputs);
        Messages::Script s;
        d->BitBtn5->click();
        QCOMPARE(s.texts(), QStringList{TFRM503::SinPrestamos});
        QCOMPARE(sink.count(), 0);
    }

    void reporteDelCentro()
    {
        // The loans go in with Eva's first, so the order of the report cannot come from the order
        // of insertion. The one at CB is there to be left out.
        prestamos({QStringLiteral("20250002|00002/25|CA"), QStringLiteral("20250001|00001/25|CA"),
                   QStringLiteral("20250001|00004/25|CB")});
        RecordingSink sink(RecordingSink::CaptureOutputs);
        Messages::Script s;
        // Ban is set to false first, so finding it true afterwards shows that this run of the
        // report set it.
        d->Ban = false;
        d->BitBtn5->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 1);
        QCOMPARE(sink.last().output, RecordingSink::Output::Preview);
        QVERIFY(d->Ban);
        guardarPdf(sink, QStringLiteral("centro"));
        const kadmo::ReportPage& p = sink.page(1);
        QCOMPARE(p.find(QStringLiteral("Cliente"))->text, QStringLiteral("Universidad Autónoma de Sinaloa"));
        // The faculty and the clinic share one line, parted by a blank, and keep the case of the
        // settings.
        QCOMPARE(p.find(QStringLiteral("Facultad"))->text, QStringLiteral("Facultad de Odontología Clínica Arbolada"));
        QCOMPARE(p.find(QStringLiteral("Titulo"))->text, prestamos::kTituloCentro);
        QVERIFY(p.find(QStringLiteral("Fecha"))->text.startsWith(QStringLiteral("Fecha: ")));
        QCOMPARE(p.find(QStringLiteral("Pagina"))->text, QStringLiteral("No. página: 1"));
        for (const char* t : {"Expediente", "Paciente", "Fecha de Prestamo", "Matricula", "Alumno"})
            QVERIFY2(p.findText(QLatin1String(t)), t);
        // The centre's loans only, by student and file.
        QStringList expedientes;
        for (const kadmo::ReportPageItem* i : p.findAll(QStringLiteral("EXPEDIENTE")))
            expedientes << i->text;
        QCOMPARE(expedientes, (QStringList{"00001/25", "00002/25"}));
        QCOMPARE(p.findAll(QStringLiteral("ALUMNO")).at(0)->text, kPablo);
        QCOMPARE(p.find(QStringLiteral("KADMO"))->text, QStringLiteral("KADMO %1.").arg(QDate::currentDate().year()));
        // Below the header, in the page's columns.
        QVERIFY(p.find(QStringLiteral("EXPEDIENTE"))->rect.top() > p.find(QStringLiteral("Titulo"))->rect.bottom());
        QVERIFY(p.find(QStringLiteral("ALUMNO"))->rect.left() > p.find(QStringLiteral("MATRICULA"))->rect.left());
    }

    void historialDelAlumno()
    {
        prestamos({QStringLiteral("20250001|00001/25|CA")});
        // The update has no condition, so it has to run between the two inserts: it closes the
        // first loan, and the second is added open after it.
        clinica(QStringLiteral("update prestamo_exp set status = 'RG', fecha_devolucion = current_date"));
        prestamos({QStringLiteral("20250001|00003/25|CA")});
        Messages::Script s;
        teclear(d->Edit6, QStringLiteral("20250001"));
        QVERIFY(d->BitBtn4->isEnabled());
        RecordingSink sink(RecordingSink::CaptureOutputs);
        d->BitBtn4->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 1);
        guardarPdf(sink, QStringLiteral("alumno"));
        const kadmo::ReportPage& p = sink.page(1);
        QCOMPARE(p.find(QStringLiteral("Cliente"))->text, QStringLiteral("UNIVERSIDAD AUTÓNOMA DE SINALOA"));
        QCOMPARE(p.find(QStringLiteral("Facultad"))->text, QStringLiteral("FACULTAD DE ODONTOLOGÍA"));
        QCOMPARE(p.find(QStringLiteral("Titulo"))->text, prestamos::kTituloAlumno);
        QCOMPARE(p.find(QStringLiteral("Matricula"))->text, QStringLiteral("20250001"));
        QCOMPARE(p.find(QStringLiteral("Alumno"))->text, kPablo);
        QVERIFY(p.findText(QStringLiteral("Fecha Devolución")));
        QStringList lineas;
        for (const kadmo::ReportPageItem* i : p.findAll(QStringLiteral("EXPEDIENTE")))
            lineas << i->text;
        // Both loans carry today's date, so the loan date alone would not put them in this order.
        QCOMPARE(lineas, (QStringList{"00003/25", "00001/25"})); // newest first
        QStringList estados;
        for (const kadmo::ReportPageItem* i : p.findAll(QStringLiteral("STATUS")))
            estados << i->text;
        // The statuses are collected in the same order as the files, so PR goes with 00003/25 and
        // RG with 00001/25: unlike the centre's report, the history keeps the returned loans.
        QCOMPARE(estados, (QStringList{"PR", "RG"}));
        QCOMPARE(p.find(QStringLiteral("KADMO"))->text, prestamos::kPieFijo);
    }

    void mayusculas()
    {
        // The accented "ó" becomes "Ó" but "ñ" is left as it is, so the result is "PEñASCO".
        // QString::toUpper() would give "Ñ" and not this text.
        QCOMPARE(prestamos::mayusculasCliente(QStringLiteral("Autónoma de Peñasco")),
                 QStringLiteral("AUTÓNOMA DE PEñASCO"));
        QCOMPARE(prestamos::mayusculasFacultad(QStringLiteral("Facultad de Odontología")),
                 QStringLiteral("FACULTAD DE ODONTOLOGÍA"));
        // A blank follows each character, the blanks and the last letter included: the five
        // characters of "DE OD" become ten, with three blanks between the words and one at the
        // end.
        QCOMPARE(prestamos::espaciado(QStringLiteral("DE OD")), QStringLiteral("D E   O D "));
    }

    // The blank form of the grid's loan: the header's capitals and spacing, the centre's
    // address, the patient's data and the file number in bars.
    void formaHistoriaClinica()
    {
        prestamos({QStringLiteral("20250001|00002/25|CA")});
        Messages::Script s;
        // Typing the student is enough: the grid then stands on the one loan, and the form is
        // printed for it.
        teclear(d->Edit6, QStringLiteral("20250001"));
        QVERIFY(d->BitBtn3->isEnabled());
        RecordingSink sink(RecordingSink::CaptureOutputs);
        d->BitBtn3->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 1);
        QCOMPARE(sink.pages().size(), 1);
        guardarPdf(sink, QStringLiteral("forma"));
        const kadmo::ReportPage& p = sink.page(1);
        QCOMPARE(p.find(QStringLiteral("Cliente"))->text, QStringLiteral("UNIVERSIDAD AUTÓNOMA DE SINALOA"));
        // Capitals first, then the spacing, which explains the three blanks between words and the
        // one at the end. A comparison with trimmed text would miss that last blank.
        QCOMPARE(p.find(QStringLiteral("Facultad"))->text,
                 QStringLiteral("F A C U L T A D   D E   O D O N T O L O G Í A "));
        QCOMPARE(p.find(QStringLiteral("Direccion"))->text,
                 QStringLiteral("AV. DE LOS FRESNOS 120, ARBOLADA CP 80100, Tel.6671234567"));
        // The title has four blanks between its words and none at the end, where espaciado() would
        // give three and one, so it cannot be replaced by a call to that function.
        QCOMPARE(p.find(QStringLiteral("Titulo"))->text, QStringLiteral("H I S T O R I A    C L Í N I C A"));
        QCOMPARE(p.find(QStringLiteral("Forma"))->text, QStringLiteral("FOMCA-04 Rev. 0 (Hoja 1 de 4)"));
        // Read from the printed widths, so this fails if the bars are wrong even when the number
        // printed as text is right.
        QCOMPARE(leerBarras(p, QStringLiteral("Codigo")), QStringLiteral("00002/25"));
        // The name is the one stored in the loan. The file 00002/25 itself belongs to "RUIZ SOTO
        // PEDRO", so the two sources can be told apart here.
        QCOMPARE(p.find(QStringLiteral("Paciente"))->text, QStringLiteral("PACIENTE PRESTADO"));
        QCOMPARE(p.find(QStringLiteral("Expediente"))->text, QStringLiteral("00002/25"));
        QCOMPARE(p.find(QStringLiteral("Matricula"))->text, QStringLiteral("20250001"));
        QCOMPARE(p.find(QStringLiteral("Alumno"))->text, kPablo);
        QCOMPARE(p.find(QStringLiteral("Domicilio"))->text, QStringLiteral("CALLE PINO 12"));
        QCOMPARE(p.find(QStringLiteral("Colonia"))->text, QStringLiteral("CENTRO"));
        QCOMPARE(p.find(QStringLiteral("Ciudad"))->text, QStringLiteral("LOS REYES"));
        QCOMPARE(p.find(QStringLiteral("CP"))->text, QStringLiteral("80000"));
        QCOMPARE(p.find(QStringLiteral("Edad"))->text, QStringLiteral("35"));
        QCOMPARE(p.find(QStringLiteral("Fecha"))->text, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        const QStringList textos = p.texts();
        // These labels hold accents, so they are read as UTF-8; QLatin1String, enough for the
        // plain headings of the centre's report, would turn them into other characters.
        for (const char* t : {"MATRICULA", "NIVEL MÁXIMO DE ESTUDIOS", "IDENTIFICACIÓN DEL PACIENTE",
                              "SEXO: M (  ) F (  )", "MOTIVO DE LA CONSULTA:", "ANTECEDENTES HEREDO-FAMILIARES",
                              "SIGNOS VITALES AL INGRESO", "PADECIMIENTO ACTUAL"})
            QVERIFY2(textos.contains(QString::fromUtf8(t)), t);
        // The bars stand under the title, at the left.
        QVERIFY(p.find(QStringLiteral("Codigo"))->rect.top() > p.find(QStringLiteral("Direccion"))->rect.top());
    }

    // The three reports at the longest data the tables allow: the longest client, faculty and
    // clinic names of the settings, the centre's longest address, the longest names of the
    // patient and the student, the biggest matrícula and file numbers, and enough loans for
    // the lists to run over several pages. Nothing prints over anything, no figure is cut,
    // and the form gives the patient's name and data whole.
    void reportesAlLimite_data()
    {
        QTest::addColumn<QString>("reporte");
        QTest::newRow("expedientes prestados del centro") << "centro";
        QTest::newRow("historial del alumno") << "alumno";
        QTest::newRow("forma de historia clínica") << "forma";
    }
    void reportesAlLimite()
    {
        QFETCH(QString, reporte);
        const int kMatricula = 999999999; // the longest the matrícula box takes
        const QString alumno = largo(100) + QLatin1Char(' ') + largo(100) + QLatin1Char(' ') + largo(100);
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("nombre"), largo(100));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("facultad"), largo(100));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("clinica"), largo(80));
        // The student is enrolled once for the whole run. The file is deleted at the end of each
        // row, so from the second row on its record alone is inserted again, while the data under
        // folio 290 is still there to update.
        if (!m_largos) {
            m_largos = true;
            apertura::inscripcion(kMatricula, 1, largo(100), largo(100), largo(100), 220,
                                  QStringLiteral("FACULTAD DE ODONTOLOGIA"), 1);
            expediente(290, QStringLiteral("99999/99"), QStringLiteral("CA"), QStringLiteral("LARGO"),
                       QStringLiteral("LARGO"), QStringLiteral("LARGO"));
        } else {
            clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                                   "nota_vta, status, prestacion, num_empl, centro) values ('LRV', '99999/99', "
                                   "current_date, 'LARGO LARGO LARGO', 290, 1, 0, 'AU', 1, 0, 'CA')"));
        }
        // 2147483647 and 32767 are the largest values of a 32-bit and a 16-bit integer, so the
        // postcode and the age take the most digits such columns can give.
        clinica(QStringLiteral("update datosgenerales set domicilio = ?, colonia = ?, ciudad = ?, cod_postal = "
                               "2147483647, edad = 32767 where folio = 290"),
                {largo(50), largo(40), largo(30)});
        clinica(QStringLiteral("update ctroatencion set domicilio = ?, colonia = ?, cp = 2147483647, telefono1 = "
                               "'(667)1234-5678' where centro = 'CA'"),
                {largo(60), largo(60)});
        // A guard that restores the settings, the centre's address and the file count when the
        // function ends, also when a failed check returns early. The pointer to this is there
        // because unique_ptr calls its deleter only for a pointer that is not null; the deleter
        // ignores it and deletes nothing.
        const std::unique_ptr<void, std::function<void(void*)>> restaurar(this, [this](void*) {
            inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("nombre"),
                             QStringLiteral("Universidad Autónoma de Sinaloa"));
            inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("facultad"),
                             QStringLiteral("Facultad de Odontología"));
            inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("clinica"), QStringLiteral("Clínica Arbolada"));
            clinica(QStringLiteral("update ctroatencion set domicilio = 'AV. DE LOS FRESNOS 120', colonia = "
                                   "'ARBOLADA', cp = 80100, telefono1 = '6671234567' where centro = 'CA'"));
            // The other tests count the centre's files.
            clinica(QStringLiteral("delete from expedientes where folio = 290"));
        });
        // The form prints one loan. The lists get 140, numbered down from 99999/99 to 99860/99;
        // even ones are open without a return date and odd ones returned, so 70 are open.
        const int prestados = reporte == QLatin1String("forma") ? 1 : 140;
        for (int i = 0; i < prestados; ++i)
            clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, "
                                   "fecha_prestamo, centro, alumno, fecha_devolucion) values (?, 'LRV', ?, ?, ?, "
                                   "'2025-12-28', 'CA', ?, ?)"),
                    {kMatricula, QStringLiteral("%1/99").arg(99999 - i), largo(255),
                     i % 2 ? QStringLiteral("RG") : QStringLiteral("PR"), largo(80),
                     i % 2 ? QVariant(QDate(2025, 12, 30)) : QVariant()});
        // The single loan is already 99999/99. Its name is replaced by one in three parts parted
        // by blanks, as the form has to print the patient's name whole.
        if (reporte == QLatin1String("forma"))
            clinica(QStringLiteral("update prestamo_exp set expediente = '99999/99', nombre = ?"),
                    {largo(40) + QLatin1Char(' ') + largo(40) + QLatin1Char(' ') + largo(70)});

        Messages::Script s;
        // A window of its own: the centre's address is read when the window first needs it.
        d = std::make_unique<TFRM503>();
        RecordingSink sink(RecordingSink::CaptureOutputs);
        // The centre's report needs no student. The other two start from the matrícula, and Edit7
        // has to hold the three long names uncut before anything is printed.
        if (reporte == QLatin1String("centro")) {
            d->BitBtn5->click();
        } else {
            teclear(d->Edit6, QString::number(kMatricula));
            QCOMPARE(d->Edit7->text(), alumno);
            (reporte == QLatin1String("alumno") ? d->BitBtn4 : d->BitBtn3)->click();
        }
        QCOMPARE(sink.count(), 1);
        guardarPdf(sink, QStringLiteral("largo_") + reporte);
        const kadmo::ReportDocument& doc = sink.last().document;
        if (reporte == QLatin1String("forma")) {
            QCOMPARE(doc.pageCount(), 1);
            // What the system fills in from the clinic's tables is read whole (the client's
            // and faculty's names of the settings have no length: past the smallest print
            // they are cut).
            QStringList cortados;
            // Each cut item is listed with its name, its full text and the lines really printed,
            // so a failure says what did not fit.
            for (const kadmo::ReportPageItem& i : doc.pages.first().items)
                if (kadmo::prueba::textoRecortado(i) && i.name != QLatin1String("Cliente")
                    && i.name != QLatin1String("Facultad"))
                    cortados << i.name + QStringLiteral(" «") + i.text + QStringLiteral("» → «")
                                    + i.lines.join(QLatin1Char(' ')) + QStringLiteral("»");
            QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QLatin1Char('\n'))));
        } else {
            // The count is added up over all the pages, so a row lost or repeated at a page break
            // shows. The centre lists the 70 open loans and the history all 140.
            QVERIFY(doc.pageCount() >= 2);
            int lineas = 0;
            for (const kadmo::ReportPage& p : doc.pages)
                lineas += int(p.findAll(QStringLiteral("EXPEDIENTE")).size());
            QCOMPARE(lineas, reporte == QLatin1String("centro") ? prestados / 2 : prestados);
        }
        // Run for the three reports. An empty list means no defect was found; otherwise the
        // defects become the text of the failure, one to a line.
        const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
    }

    // The file picker: F5 opens the centre's files, a choice looks the file up.
    void selector()
    {
        Messages::Script s;
        d->show();
        QCOMPARE(d->windowTitle(), QStringLiteral("Prestamo de Expedientes"));
        teclear(d->Edit6, QStringLiteral("20250001"));
        QTest::keyClick(d->Edit2, Qt::Key_F5);
        QVERIFY(!d->PanelSelector->isHidden());
        // The count depends on the other tests leaving no files behind, which is why folio 290 and
        // the folios 211 to 213 are deleted where they are used.
        QCOMPARE(d->modeloSelector()->rowCount(), 3); // CA's files, not CB's
        QVERIFY(d->modeloSelector()->moveToRow(2));
        // The number is read from the row the model has moved to, not written into the test, so
        // the order of the list may change without breaking it.
        const QString elegido = d->modeloSelector()->dataset()->fieldByName(QStringLiteral("EXPEDIENTE")).asString();
        d->SelectorElegir();
        QVERIFY(d->PanelSelector->isHidden());
        QCOMPARE(d->Edit2->text(), elegido);
        QVERIFY(!d->Edit3->text().isEmpty());
        // The choice has to run the same lookup as typing: the patient's data is filled in and,
        // with a free file and a student without loans, lending is on.
        QVERIFY(d->BitBtn1->isEnabled());
        QCOMPARE(s.count(), 0);
    }

    // A number typed without its year that is the file of several years is never taken for
    // one of them: the desk reads which files it could be and types the one it means.
    void numeroDeVariosAnios()
    {
        expediente(211, QStringLiteral("00012/24"), QStringLiteral("CA"), QStringLiteral("ROJAS"),
                   QStringLiteral("PINTO"), QStringLiteral("ELENA"));
        expediente(212, QStringLiteral("00012/25"), QStringLiteral("CA"), QStringLiteral("CANO"),
                   QStringLiteral("RIVAS"), QStringLiteral("TOMAS"));
        expediente(213, QStringLiteral("00012/26"), QStringLiteral("CA"), QStringLiteral("LEAL"),
                   QStringLiteral("OCHOA"), QStringLiteral("IRIS"));
        Messages::Script s;
        teclear(d->Edit6, QStringLiteral("20250001"));
        // "12" becomes "00012/", the start of the three files just added. The message lists them
        // with the latest year first.
        teclear(d->Edit2, QStringLiteral("12"));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("El número 00012/ corresponde a varios expedientes de este "
                                                       "campus: 00012/26, 00012/25, 00012/24. Teclee el expediente "
                                                       "completo, con su año.")});
        // No patient is shown and lending stays off, so the desk cannot go on with a file it did
        // not choose.
        QVERIFY(d->Edit3->text().isEmpty() && d->Edit5->text().isEmpty());
        QVERIFY(!d->BitBtn1->isEnabled());
        teclear(d->Edit2, QStringLiteral("12/25"));
        // Still the one message from before: with its year the number fits a single file and
        // raises no notice of its own.
        QCOMPARE(s.count(), 1);
        QCOMPARE(d->Edit2->text(), QStringLiteral("00012/25"));
        QCOMPARE(d->Edit3->text(), QStringLiteral("CANO"));
        QVERIFY(d->BitBtn1->isEnabled());
        // init() empties the loans but not the files, so these three are removed here to keep the
        // centre's count at three.
        clinica(QStringLiteral("delete from expedientes where folio in (211, 212, 213)"));
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp has no
// header from which its meta-object code could be built separately.
KADMO_TEST_MAIN(TestTfrm503)
#include "test_tfrm503.moc"
