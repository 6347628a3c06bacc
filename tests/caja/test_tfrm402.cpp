// The patient look-up on a demo installation with its patients and notes: the search by names
// and by file number, what each tab shows of a patient the payment road registered, the
// admissions' list of a common name read by pages as it is scrolled, and the admission's
// correction, which renames only this patient's notes, all or nothing, and finds its admission
// again however far down the list it is.
#include "testmain.h"

#include "apertura_fixture.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm402.h"
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "queryrows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>

using kadmo::Messages;
using kadmo::test::queryRows;
using kadmo::test::TestInstallation;
using namespace apertura;

namespace {

// The last two digits of today's year, worked out again on each call: in 2026 this gives "26" and
// the file number below becomes "00001/26". The expected file numbers therefore follow the clock
// and need no change from one year to the next.
QString anio2() { return QString::number(QDate::currentDate().year()).right(2); }
QString expedienteMaria() { return QStringLiteral("00001/") + anio2(); }

// Namesakes enough for two full pages of the admissions' list and part of a third: QUIROGA PAZ
// "ANA 000" to "ANA 449", folios 5000 to 5449, written from the last; every tenth one cancelled.
constexpr int kHomonimos = 450;
// Far above the folios 101 to 140 that the tests write by hand, so the two sets cannot collide.
constexpr int kFolioHomonimos = 5000;

// Must build the same text as the lpad(:i, 3, '0') of the block in initTestCase, since the tests
// compare the window's boxes with it: 7 gives "ANA 007". Three digits are enough while kHomonimos
// is at most 1000.
QString nombreHomonimo(int i) { return QStringLiteral("ANA %1").arg(i, 3, 10, QLatin1Char('0')); }

// KADMO_CAPTURA=<folder> keeps pictures of the window as a test leaves it at each step, to look
// at (run under a real display, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
void capturar(QWidget& w, const QString& paso)
{
    // With the variable unset the folder is empty and no picture is taken, so the calls can stay
    // in the tests.
    const QString carpeta = qEnvironmentVariable("KADMO_CAPTURA");
    // The data row's tag opens the file name, as in "por el índice-1-buscar.png", so the rows of
    // one test do not overwrite each other's pictures.
    if (!carpeta.isEmpty())
        w.grab().save(QDir(carpeta).filePath(QString::fromUtf8(QTest::currentDataTag()) + QLatin1Char('-') + paso
                                             + QStringLiteral(".png")));
}

// The folios of the rows the dataset has read, in its order. With a dataset read by pages that is
// not the whole result, so it suits the searches that find a few patients.
QStringList folios(kadmo::Dataset* d)
{
    // A dataset that is not open gives an empty list, which compares equal to the expected result
    // of a search that finds nothing.
    QStringList f;
    if (!d->active())
        return f;
    // Records are numbered from 1 here, while the rows of the grids' models start at 0.
    for (int i = 1; i <= d->recordCount(); ++i)
        f << d->valueAt(i, QStringLiteral("FOLIO")).toString();
    return f;
}

} // namespace

// All the tests share one installation and its database, built once, and Qt Test runs them in the
// order they are declared. Rows written by one are still there for the next, so each correction
// works on folios or names of its own, or puts back what it changed. The windows also share
// DMOdonto->ConsultaAdmision: a search made in one window replaces the rows an earlier one left
// there.
class TestTfrm402 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst, so that it is destroyed before it: the modules hold the connection to
    // the installation's database.
    std::unique_ptr<kadmo::test::Modulos> m;

    // Reads the stored rows straight from the database, not through the window. Columns come
    // separated by "|" and rows are joined here with "/", so two patients read as "...|PD/...|AU".
    // A query that can give several rows needs its own "order by" for the comparison to hold.
    QString fila(const QString& sql)
    {
        return queryRows(m->conexion->FBOdonto->database(), sql).join(QLatin1Char('/'));
    }

    // A service note paid through the registration, on a file and for a payer.
    void pagar(const QString& expediente, const QString& paterno, const QString& materno, const QString& nombre,
               const QString& matricula = QStringLiteral("0"), const QString& alumno = {})
    {
        // Each call takes the next note number, so the same patient can pay several times.
        caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
        n.expediente = expediente;
        n.paterno = paterno;
        n.materno = materno;
        n.nombre = nombre;
        n.matricula = matricula;
        n.alumno = alumno;
        // Takes the messages of the registration while it lives, so they do not mix with those a
        // test counts in its own script.
        Messages::Script s;
        // In a helper QVERIFY returns from the helper alone: the test is marked as failed, but its
        // caller goes on. When that caller is initTestCase, Qt Test runs none of the tests.
        QVERIFY(caja::registrarNota(n).registrado);
    }

    // Runs a search by names in a window that is not shown, calling the button's handler directly,
    // so whether "Buscar" is enabled plays no part. The window goes to the caller, who keeps it
    // while reading its boxes; the rows found are in the shared ConsultaAdmision. Callers that
    // check messages create their script first.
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
        // The order matters: the installation, then the modules that connect to it, then the
        // cashier, and the payments last, because they go through the real registration.
        inst = std::make_unique<TestInstallation>(true, true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
        const QDate nac(1980, 1, 1);
        // Folios 101 to 109 are one patient for each difficulty of the search by names: accents,
        // an apostrophe, missing surnames, and characters that mean something to a LIKE pattern.
        // busqueda names the folio each search must find.
        admision(101, QStringLiteral("CA"), QStringLiteral("NÚÑEZ"), QStringLiteral("PEÑA"),
                 QStringLiteral("JOSÉ LUIS"), nac, 45);
        admision(102, QStringLiteral("CA"), QStringLiteral("O'HARA"), QString(""), QStringLiteral("ANA"), nac, 45);
        // A pair: were the "%" of "100%" taken as a wildcard, the search would also find "1000",
        // folio 104.
        admision(103, QStringLiteral("CA"), QStringLiteral("100%"), QStringLiteral("X"), QStringLiteral("PRUEBA"), nac,
                 45);
        admision(104, QStringLiteral("CA"), QStringLiteral("1000"), QStringLiteral("X"), QStringLiteral("PRUEBA"), nac,
                 45);
        admision(105, QStringLiteral("CA"), QString(""), QString(""), QStringLiteral("ANA"), nac, 45);
        // Also a pair: LOPEZ with no second surname and LOPEZ DIAZ, to tell "no second surname"
        // from "any second surname".
        admision(106, QStringLiteral("CA"), QStringLiteral("LOPEZ"), QString(""), QStringLiteral("ANA MARIA"), nac, 45);
        admision(107, QStringLiteral("CA"), QStringLiteral("LOPEZ"), QStringLiteral("DIAZ"), QStringLiteral("ANA"), nac,
                 45);
        // The same check for "_", which as a wildcard stands for one character and would make
        // "A_B" find "AXB" too.
        admision(108, QStringLiteral("CA"), QStringLiteral("A_B"), QStringLiteral("X"), QStringLiteral("GUION"), nac,
                 45);
        admision(109, QStringLiteral("CA"), QStringLiteral("AXB"), QStringLiteral("X"), QStringLiteral("GUION"), nac,
                 45);
        // The counter goes down before each insert, so the rows are written from 449 to 0, that
        // is, from folio 5449 to 5000; a list in folio order then cannot come from the order of
        // writing. The remainder 7 cancels numbers 7, 17 and so on up to 447, which is 45 of the
        // 450. In the same insert the first 'CA' is the clinic and the one inside iif is the
        // status.
        clinica(QStringLiteral(
                    "execute block as declare i integer = %1; begin while (i > 0) do begin i = i - 1; "
                    "insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status, nombre) "
                    "values (%2 + :i, current_date, 1, 0, 'A', 'CA', iif(mod(:i, 10) = 7, 'CA', 'AU'), ''); "
                    "insert into datosgenerales (folio, paterno, materno, paciente, edad, fecha_nac, nombre) values "
                    "(%2 + :i, 'QUIROGA', 'PAZ', 'ANA ' || lpad(:i, 3, '0'), 30, date '1990-01-01', "
                    "'QUIROGA PAZ ANA ' || lpad(:i, 3, '0')); end end")
                    .arg(kHomonimos)
                    .arg(kFolioHomonimos));
        // The demo's GARCIA LOPEZ MARIA pays once more, and once for a student.
        pagar(expedienteMaria(), QStringLiteral("GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("MARIA"));
        // Under the same patient's name but with a student's number, which is what the students'
        // tab looks for. With the payment above and the one the demo brings, the patient has the
        // three notes that pestanas and buscarYLosImportes count.
        pagar(expedienteMaria(), QStringLiteral("GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("MARIA"),
              QStringLiteral("20260001"), QStringLiteral("SOTO RUIZ PABLO"));
    }

    void cleanupTestCase()
    {
        // The modules go first, while the database they are connected to still exists.
        m.reset();
        inst.reset();
    }

    void init()
    {
        // Runs before each test and each of its data rows. ConExp needs it because modoConsulta
        // and two rows of listaPorPaginas leave it true, and the corrections would not work in
        // that mode.
        kadmo::test::iniciarCajero();
        kadmo::test::ventanaPrincipal().ConExp = false;
    }

    void busqueda_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("acentos") << "NÚÑEZ"
                                 << "PEÑA"
                                 << "JOSÉ" << QStringList{"101"};
        // A blank inside the given names is part of the text searched for.
        QTest::newRow("blancos") << "LOPEZ"
                                 << ""
                                 << "ANA MARIA" << QStringList{"106"};
        QTest::newRow("comilla") << "O'HARA"
                                 << ""
                                 << "ANA" << QStringList{"102"};
        QTest::newRow("por ciento como texto") << "100%"
                                               << "X"
                                               << "PRUEBA" << QStringList{"103"};
        QTest::newRow("guion bajo como texto") << "A_B"
                                               << "X"
                                               << "GUION" << QStringList{"108"};
        // Empty surnames mean a patient without surnames, not any patient: O'HARA ANA (102) and
        // LOPEZ ANA MARIA (106) stay out.
        QTest::newRow("sin apellidos") << ""
                                       << ""
                                       << "ANA" << QStringList{"105"};
        // The given names match by their beginning, so "ANA" finds "ANA MARIA"; the empty second
        // surname leaves out LOPEZ DIAZ ANA, folio 107.
        QTest::newRow("materno vacío") << "LOPEZ"
                                       << ""
                                       << "ANA" << QStringList{"106"};
        QTest::newRow("nada") << "ZZZ"
                              << ""
                              << "ANA" << QStringList{};
    }
    void busqueda()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(QStringList, esperados);
        Messages::Script s;
        auto w = buscar(paterno, materno, nombre);
        // A search by names that finds nothing shows no message either, unlike the search by file
        // number.
        QCOMPARE(s.count(), 0);
        QCOMPARE(folios(DMOdonto->ConsultaAdmision), esperados);
        // The window is not shown here, so isVisible would be false for every panel; isHidden
        // tells whether the panel itself was hidden.
        QCOMPARE(w->PanelAdmision->isHidden(), esperados.isEmpty());
        if (esperados.isEmpty()) {
            // Nothing found lists no note, not the notes of every empty payer.
            QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
            // With no admission there is nothing to correct.
            QVERIFY(!w->BitBtn4->isEnabled());
        }
    }

    void expedienteNormalizado_data()
    {
        // The number is filled with zeros to five digits and a longer one stays whole. The year is
        // kept as typed, even with one digit, and a missing year leaves the slash at the end with
        // nothing after it.
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("normalizado");
        QTest::newRow("con año") << "12/5"
                                 << "00012/5";
        QTest::newRow("sin año") << "123"
                                 << "00123/";
        QTest::newRow("año de dos") << "1/26"
                                    << "00001/26";
        QTest::newRow("largo") << "123456/2"
                               << "123456/2";
        QTest::newRow("número de seis") << "123456"
                                        << "123456/";
    }
    void expedienteNormalizado()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, normalizado);
        // Called without a window: the function changes the text alone and does not look up the
        // missing year. That comes later, when Edit1aKeyEnter searches, as busquedaPorExpediente
        // checks.
        QCOMPARE(TFRM402::NormalizarExpediente(tecleado), normalizado);
    }

    // The file number in its typed forms: found, its names fill the boxes and the search runs.
    void busquedaPorExpediente()
    {
        Messages::Script s;
        TFRM402 w;
        // Changes from the search by names to the search by file number before its box is used.
        w.RadioGroup1Click(1);
        w.Edit1a->setText(QStringLiteral("1/") + anio2());
        w.Edit1aKeyEnter();
        // The box is rewritten with the full file number: "1/26" becomes "00001/26".
        QCOMPARE(w.Edit1a->text(), expedienteMaria());
        QCOMPARE(w.Edit2a->text(), QStringLiteral("GARCIA LOPEZ MARIA"));
        QCOMPARE(w.Edit3->text(), QStringLiteral("MARIA"));
        // The folio comes from the search by names that the file number sets off, so this checks
        // both steps.
        QCOMPARE(folios(DMOdonto->ConsultaAdmision), QStringList{"1"});
        QCOMPARE(s.count(), 0);
        // The number without its year is the campus's one file numbered 1, as every window
        // reads it; a number no file has finds nothing.
        w.Edit1a->setText(QStringLiteral("1"));
        w.Edit1aKeyEnter();
        QCOMPARE(w.Edit1a->text(), expedienteMaria());
        QCOMPARE(w.Edit2a->text(), QStringLiteral("GARCIA LOPEZ MARIA"));
        QCOMPARE(s.count(), 0);
        w.Edit1a->setText(QStringLiteral("901"));
        w.Edit1aKeyEnter();
        // The whole list is compared, so the two searches before this one must have shown no
        // message and this one exactly one.
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral("No se encontró información con estos datos, vuelva a intentar.")});
        QVERIFY(w.Edit1a->text().isEmpty());
    }

    // Each tab of a patient the payment road registered: the notes paid under the name, the
    // admission, the file with its status, the note's and the admission's clinic, and the
    // student's receipts.
    void pestanas()
    {
        Messages::Script s;
        auto w = buscar(QStringLiteral("GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("MARIA"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Datos de Paciente"));
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        // Counts on no earlier test paying under this name; another such payment would change the
        // number here and in buscarYLosImportes.
        QCOMPARE(w->DBGrid1->model()->rowCount(), 3);
        QVERIFY(!w->PanelNota->isHidden());
        QVERIFY(w->LabelNotaCentro->text().startsWith(QStringLiteral("CLINICA ")));
        // "CLINICA " takes 8 characters, so more than 8 means that the clinic's name follows it.
        QVERIFY(w->LabelNotaCentro->text().size() > 8);
        // Three notes but a single admission: paying again on the same file did not add another to
        // the list.
        QCOMPARE(w->DBGrid2->model()->rowCount(), 1);
        QCOMPARE(w->Edit7->text(), QStringLiteral("GARCIA"));
        QCOMPARE(w->ComboBox0->currentText(), QStringLiteral("AUTORIZADO"));
        QCOMPARE(w->LabelAdmExpediente->text(), QStringLiteral("Expediente: ") + expedienteMaria());
        QCOMPARE(w->DBGrid3->model()->rowCount(), 1);
        QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("ACTIVO"));
        QVERIFY(w->BitBtn4->isEnabled());
        QVERIFY(w->BitBtn5->isEnabled());

        w->PageControl1->setCurrentWidget(w->TabAlumnos);
        // The student's number given to the second payment of initTestCase.
        w->Edit5->setText(QStringLiteral("20260001"));
        w->Edit5KeyEnter();
        QVERIFY(!w->Edit6->text().isEmpty());
        QVERIFY(w->DBGrid6->model()->rowCount() >= 1);
        w->Edit5->setText(QStringLiteral("20269999"));
        w->Edit5KeyEnter();
        QCOMPARE(s.last().text, QStringLiteral("No se encontró información con esta matricula, vuelva a intentar."));
        QVERIFY(w->Edit5->text().isEmpty());
        QVERIFY(w->Edit6->text().isEmpty());
    }

    // "Buscar" is there exactly while the given-names box is not empty, whatever the surnames
    // hold; and the amounts of the note lists read as money, "$#,##0.00".
    void buscarYLosImportes()
    {
        Messages::Script s;
        TFRM402 w;
        // This test types with real keys, so the window must be on screen and hold the focus
        // before the first one.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.BitBtn1->isEnabled());
        w.Edit1->setFocus();
        QTest::keyClicks(w.Edit1, "GARCIA");
        QVERIFY(!w.BitBtn1->isEnabled());
        w.Edit3->setFocus();
        QTest::keyClicks(w.Edit3, "M");
        QVERIFY(w.BitBtn1->isEnabled());
        QTest::keyClick(w.Edit3, Qt::Key_Backspace);
        QVERIFY(!w.BitBtn1->isEnabled());
        w.Edit1->clear();
        // With the surname cleared, the given names alone enable the button.
        QTest::keyClicks(w.Edit3, "MARIA");
        QVERIFY(w.BitBtn1->isEnabled());
        w.Edit1->setText(QStringLiteral("GARCIA"));
        w.Edit2->setText(QStringLiteral("LOPEZ"));
        QVERIFY(w.BitBtn1->isEnabled());
        w.BitBtn1Click();
        QCOMPARE(s.count(), 0);
        // Accepts "$0.00" and "$1,234.50" and refuses "$1234.50", because after at most three
        // digits there must be a comma or the decimal point.
        const QRegularExpression dinero(QStringLiteral("^\\$\\d{1,3}(,\\d{3})*\\.\\d\\d$"));
        // Takes the text the grid displays, not the stored number. The column is found by its
        // field, so the check does not depend on the order of the columns.
        auto importes = [&](kadmo::DBGrid* g) {
            QStringList out;
            const auto* modelo = g->datasetModel();
            const int c = modelo->columnOfField(QStringLiteral("IMPORTE_TOT"));
            for (int r = 0; r < modelo->rowCount(); ++r)
                out << modelo->index(r, c).data().toString();
            return out;
        };
        const QStringList notas = importes(w.DBGrid1);
        // Without the count, an empty list would go through the loop below with nothing checked.
        // The same holds for the isEmpty check on the student's receipts.
        QCOMPARE(notas.size(), 3);
        for (const QString& t : notas)
            QVERIFY2(dinero.match(t).hasMatch(), qPrintable(t));
        w.PageControl1->setCurrentWidget(w.TabAlumnos);
        w.Edit5->setText(QStringLiteral("20260001"));
        w.Edit5KeyEnter();
        const QStringList alumno = importes(w.DBGrid6);
        QVERIFY(!alumno.isEmpty());
        for (const QString& t : alumno)
            QVERIFY2(dinero.match(t).hasMatch(), qPrintable(t));
    }

    // Two patients of one full name; the one corrected takes the new name on its own notes,
    // the other keeps its name everywhere.
    void correccionNoTocaHomonimo()
    {
        // The two share every name and differ in birth date and age; each has its own admission
        // and its own file, joined by the folio.
        admision(120, QStringLiteral("CA"), QStringLiteral("RIOS"), QStringLiteral("MORA"), QStringLiteral("EVA"),
                 QDate(1970, 2, 2), 55);
        admision(121, QStringLiteral("CA"), QStringLiteral("RIOS"), QStringLiteral("MORA"), QStringLiteral("EVA"),
                 QDate(1999, 9, 9), 26);
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                               "nota_vta, status, prestacion, num_empl, centro) values ('LRV', '00120/90', "
                               "current_date, 'RIOS MORA EVA', 120, 0, 0, 'AU', 1, 0, 'CA')"));
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                               "nota_vta, status, prestacion, num_empl, centro) values ('LRV', '00121/90', "
                               "current_date, 'RIOS MORA EVA', 121, 0, 0, 'AU', 1, 0, 'CA')"));
        pagar(QStringLiteral("00120/90"), QStringLiteral("RIOS"), QStringLiteral("MORA"), QStringLiteral("EVA"));
        pagar(QStringLiteral("00121/90"), QStringLiteral("RIOS"), QStringLiteral("MORA"), QStringLiteral("EVA"));

        // With true the correction goes on after its question, so the confirmation is answered
        // yes.
        Messages::Script s{true};
        auto w = buscar(QStringLiteral("RIOS"), QStringLiteral("MORA"), QStringLiteral("EVA"));
        // Moves the shared dataset to the patient to correct; the window's boxes follow the
        // current row, and the correction applies to it.
        QVERIFY(DMOdonto->ConsultaAdmision->locate(QStringLiteral("FOLIO"), 120));
        QCOMPARE(w->DBGrid1->model()->rowCount(), 2); // both namesakes' notes are listed
        // The same button does two things: the first click opens the boxes for editing and changes
        // its caption, the second asks for confirmation and saves.
        w->BitBtn4Click();
        QCOMPARE(w->BitBtn4->text(), QStringLiteral("&Actualizar Datos"));
        w->Edit9->setText(QStringLiteral("EVA MARIA"));
        // The first entry is "PENDIENTE", stored as 'PD', which the query on both admissions looks
        // for below.
        w->ComboBox0->setCurrentIndex(0);
        w->BitBtn4Click();
        QCOMPARE(s.texts().mid(0, 2),
                 (QStringList{QStringLiteral("¿Los datos son correctos?"),
                              QStringLiteral("Información actualizada con exito, presione cualquier tecla para "
                                             "continuar")}));
        // The name is kept both in the payment and in the sales record of the same note; the
        // correction must change the two.
        QCOMPARE(fila(QStringLiteral("select p.paciente, r.alumno from pagos_odontologia p join registrovtas r on "
                                     "r.num_caja = p.num_caja and r.nota_vta = p.nota_vta where p.expediente = "
                                     "'00120/90'")),
                 QStringLiteral("RIOS MORA EVA MARIA|RIOS MORA EVA MARIA"));
        QCOMPARE(fila(QStringLiteral("select paciente from pagos_odontologia where expediente = '00121/90'")),
                 QStringLiteral("RIOS MORA EVA"));
        // Both patients in one reading: 120 with the new name and status in its three tables, 121
        // untouched.
        QCOMPARE(fila(QStringLiteral("select d.nombre, e.nombre, a.status from datosgenerales d join expedientes e "
                                     "on e.folio = d.folio join admision a on a.folio = d.folio where d.folio in "
                                     "(120, 121) order by d.folio")),
                 QStringLiteral("RIOS MORA EVA MARIA|RIOS MORA EVA MARIA|PD/RIOS MORA EVA|RIOS MORA EVA|AU"));
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        QCOMPARE(w->BitBtn4->text(), QStringLiteral("&Editar Datos"));
    }

    // A correction of the names of an admission with no birth date and a status the box does
    // not list: the date stays empty and the status stays as stored; nothing the user did not
    // choose is written.
    void correccionSinFechaNiEstatus()
    {
        admision(140, QStringLiteral("CA"), QStringLiteral("SOLIS"), QStringLiteral("VERA"), QStringLiteral("LUZ"),
                 QDate(1971, 4, 4), 55);
        clinica(QStringLiteral("update datosgenerales set fecha_nac = null where folio = 140"));
        // Written straight to the table because the window's box does not offer this status.
        clinica(QStringLiteral("update admision set status = 'PA' where folio = 140"));
        Messages::Script s{true};
        auto w = buscar(QStringLiteral("SOLIS"), QStringLiteral("VERA"), QStringLiteral("LUZ"));
        QCOMPARE(w->ComboBox0->currentIndex(), -1);
        QVERIFY(w->DateEdit1->text().trimmed().isEmpty());
        w->BitBtn4Click();
        w->Edit9->setText(QStringLiteral("LUZ MARIA"));
        w->BitBtn4Click();
        QCOMPARE(s.texts().mid(0, 2),
                 (QStringList{QStringLiteral("¿Los datos son correctos?"),
                              QStringLiteral("Información actualizada con exito, presione cualquier tecla para "
                                             "continuar")}));
        // coalesce turns a missing date into the word NULL, so that it cannot be taken for an
        // empty text.
        QCOMPARE(fila(QStringLiteral("select d.paciente, coalesce(cast(d.fecha_nac as varchar(10)), 'NULL'), "
                                     "a.status from datosgenerales d join admision a on a.folio = d.folio "
                                     "where d.folio = 140")),
                 QStringLiteral("LUZ MARIA|NULL|PA"));
    }

    // A failure in the middle of the correction (the file's name) leaves every row as it was.
    void correccionFallidaNoCambiaNada()
    {
        admision(130, QStringLiteral("CA"), QStringLiteral("VARGAS"), QStringLiteral("LUNA"), QStringLiteral("IRMA"),
                 QDate(1975, 3, 3), 50);
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                               "nota_vta, status, prestacion, num_empl, centro) values ('LRV', '00130/90', "
                               "current_date, 'VARGAS LUNA IRMA', 130, 0, 0, 'AU', 1, 0, 'CA')"));
        pagar(QStringLiteral("00130/90"), QStringLiteral("VARGAS"), QStringLiteral("LUNA"), QStringLiteral("IRMA"));
        // Makes the update of this one file fail inside the database, in the midst of the
        // correction. Files with another folio can still be updated.
        clinica(QStringLiteral("create trigger t_prueba_correccion for expedientes before update as "
                               "begin if (new.folio = 130) then exception e_kadmo_falla_prueba; end"));
        // Taken before the correction, with one column from each place it writes: surname, full
        // names, status and the payment. The same query runs again afterwards and must give the
        // same text.
        const QString antes = fila(
            QStringLiteral("select d.paterno, d.nombre, e.nombre, a.status, p.paciente, p.nombre from datosgenerales d "
                           "join expedientes e on e.folio = d.folio join admision a on a.folio = d.folio "
                           "join pagos_odontologia p on p.expediente = e.expediente where d.folio = 130"));
        Messages::Script s{true};
        auto w = buscar(QStringLiteral("VARGAS"), QStringLiteral("LUNA"), QStringLiteral("IRMA"));
        w->BitBtn4Click();
        // Surname and status both change, so either of them left written would show in the
        // comparison.
        w->Edit7->setText(QStringLiteral("VARGA"));
        w->ComboBox0->setCurrentIndex(2);
        w->BitBtn4Click();
        // Dropped before the first check: a check that fails leaves the test at once, and the
        // trigger would remain for the tests that follow.
        clinica(QStringLiteral("drop trigger t_prueba_correccion"));
        // The question and the error, with no message of success between them.
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QCOMPARE(s.last().text,
                 QStringLiteral("No se pudieron actualizar los datos del paciente; no se guardó ningún cambio."));
        QCOMPARE(fila(QStringLiteral("select d.paterno, d.nombre, e.nombre, a.status, p.paciente, p.nombre from "
                                     "datosgenerales d join expedientes e on e.folio = d.folio join admision a on "
                                     "a.folio = d.folio join pagos_odontologia p on p.expediente = e.expediente "
                                     "where d.folio = 130")),
                 antes);
        QCOMPARE(w->BitBtn4->text(), QStringLiteral("&Editar Datos"));
    }

    // The file correction: an employee of another type is refused; class 1 clears the employee.
    void correccionExpediente()
    {
        // The employee's type and the patient's class are different codes: this employee of type 2
        // is refused for class 2.
        clinica(QStringLiteral("insert into empleados (num_empl, nombre, cve_unida, descripcion, tipo_empleado, "
                               "vigente) values (4242, 'PEREZ SOLIS RAUL', 12, 'RECTORIA', 2, 'S')"));
        Messages::Script s{true};
        auto w = buscar(QStringLiteral("MARTINEZ"), QStringLiteral("SOTO"), QStringLiteral("LAURA"));
        w->BitBtn5Click();
        QVERIFY(w->LkComboBox2->isEnabled());
        QVERIFY(w->LkComboBox2->selectKey(2));
        w->LkComboBox2CloseUp();
        // Class 2 needs an employee, so the button that saves stays disabled until a suitable one
        // is given. Class 1 needs none and enables it again.
        QVERIFY(!w->BitBtn5->isEnabled());
        w->Edit11->setText(QStringLiteral("4242"));
        w->Edit11KeyEnter();
        QCOMPARE(s.last().text,
                 QStringLiteral("El empleado no corresponde al tipo de paciente seleccionado, vuelva a intentar."));
        QVERIFY(w->Edit11->text().isEmpty());
        QVERIFY(w->LkComboBox2->selectKey(1));
        w->LkComboBox2CloseUp();
        QVERIFY(w->BitBtn5->isEnabled());
        w->ComboBox1->setCurrentIndex(1);
        w->BitBtn5Click();
        // Employee 0 means none; the status 'CA' comes from the second entry of the box.
        QCOMPARE(fila(QStringLiteral("select status, prestacion, num_empl from expedientes where folio = 3")),
                 QStringLiteral("CA|1|0"));
        // Leaves the demo's file active again for the tests that follow.
        clinica(QStringLiteral("update expedientes set status = 'AU' where folio = 3"));
    }

    // A name hundreds of patients share, found through the surnames' index (sorted, and walked
    // in folio order when they are at least as many as the window walks) and by the plain
    // query, in both modes: "Buscar" reads one page and the first row fills the detail; the
    // list scrolled to its end reads the next page, and again up to the last admission, all
    // once and in folio order; a click far down moves the detail and the status box.
    void listaPorPaginas_data()
    {
        // The last column is the limit from which the window walks the admissions by folio. With
        // 451 the 450 namesakes are fewer and get sorted; with 450 they reach the limit and are
        // walked. The beginnings "QU" and "PA" instead of whole surnames lead to the plain query.
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("consulta");
        QTest::addColumn<int>("paraRecorrer");
        QTest::newRow("por el índice") << "QUIROGA"
                                       << "PAZ"
                                       << "ANA" << false << kHomonimos + 1;
        QTest::newRow("consulta tras el índice") << "QUIROGA"
                                                 << "PAZ"
                                                 << "ANA" << true << kHomonimos + 1;
        QTest::newRow("por el índice, recorridas por folio") << "QUIROGA"
                                                             << "PAZ"
                                                             << "ANA" << false << kHomonimos;
        QTest::newRow("por la consulta llana") << "QU"
                                               << "PA"
                                               << "ANA " << false << kHomonimos;
        QTest::newRow("consulta tras la llana") << "QU"
                                                << "PA"
                                                << "ANA " << true << kHomonimos;
    }
    void listaPorPaginas()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(bool, consulta);
        QFETCH(int, paraRecorrer);
        // Set before the window is created, so that it works in this mode from the start.
        kadmo::test::ventanaPrincipal().ConExp = consulta;
        Messages::Script s;
        TFRM402 w;
        w.AdmisionesParaRecorrer = paraRecorrer;
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Edit1->setText(paterno);
        w.Edit2->setText(materno);
        w.Edit3->setText(nombre);
        // A real click, which has an effect only if filling the boxes has enabled the button.
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QCOMPARE(s.count(), 0);
        kadmo::Dataset* adm = DMOdonto->ConsultaAdmision;
        const int pagina = adm->pageSize();
        // Two pages must be fewer than the 450 rows, and the loop below also needs three pages to
        // reach them. A page of 200, for example, gives 200, 400 and 450 rows.
        QVERIFY(pagina > 0 && pagina < kHomonimos / 2);
        auto* modelo = w.DBGrid2->datasetModel();
        QCOMPARE(adm->recordCount(), pagina);
        QCOMPARE(modelo->rowCount(), pagina);
        QVERIFY(!adm->allRowsRead());
        QCOMPARE(w.Edit9->text(), nombreHomonimo(0));
        QCOMPARE(w.ComboBox0->currentText(), QStringLiteral("AUTORIZADO"));
        // Consultation reads the same list but offers no correction.
        QCOMPARE(w.BitBtn4->isHidden(), consulta);
        QCOMPARE(w.BitBtn4->isEnabled(), !consulta);

        // The admissions' tab must be in front for its list to be laid out and have a range to
        // scroll.
        w.PageControl1->setCurrentIndex(1);
        capturar(w, QStringLiteral("1-buscar"));
        QScrollBar* barra = w.DBGrid2->verticalScrollBar();
        for (int leidas : {2 * pagina, kHomonimos}) {
            // The list laid out again for the rows read is scrolled to its new end.
            QTRY_VERIFY(barra->value() < barra->maximum());
            // Qt's views ask the model for more rows when the scroll bar reaches its end. Setting
            // the value it already has would do nothing, hence the wait above.
            barra->setValue(barra->maximum());
            QTRY_COMPARE(modelo->rowCount(), leidas);
            capturar(w, QStringLiteral("2-leidas-%1").arg(leidas));
        }
        QVERIFY(!modelo->canFetchMore({}));
        QVERIFY(adm->allRowsRead());
        QCOMPARE(s.count(), 0);
        const int col = modelo->columnOfField(QStringLiteral("FOLIO"));
        QStringList leidos, esperados;
        for (int r = 0; r < modelo->rowCount(); ++r)
            leidos << modelo->index(r, col).data().toString();
        for (int i = 0; i < kHomonimos; ++i)
            esperados << QString::number(kFolioHomonimos + i);
        // Comparing the whole list in order finds a row missing, repeated or out of place where
        // two pages meet.
        QCOMPARE(leidos, esperados);

        // The number ends in 7, and so is cancelled, as long as the page size is a multiple of 10:
        // with 200 it is 307, "ANA 307".
        const int fila = pagina + 107; // a cancelled one, past the first page
        const QModelIndex destino = modelo->index(fila, 0);
        // Brings the row into view first; the click below needs a point inside the visible area.
        w.DBGrid2->scrollTo(destino);
        QTest::mouseClick(w.DBGrid2->viewport(), Qt::LeftButton, {}, w.DBGrid2->visualRect(destino).center());
        // The model's row 307 is record 308, because records count from 1.
        QCOMPARE(adm->recNo(), fila + 1);
        QCOMPARE(w.Edit9->text(), nombreHomonimo(fila));
        QCOMPARE(w.ComboBox0->currentText(), QStringLiteral("CANCELADO"));
        QCOMPARE(s.count(), 0);
        capturar(w, QStringLiteral("3-clic"));
    }

    // The correction of an admission far down the list: "Buscar" runs again, reads only its
    // first page, and reading on finds the admission corrected, which the detail, the status
    // box and the list's current row then show.
    void correccionMasAllaDeLaPrimeraPagina()
    {
        Messages::Script s{true};
        auto w = buscar(QStringLiteral("QUIROGA"), QStringLiteral("PAZ"), QStringLiteral("ANA"));
        kadmo::Dataset* adm = DMOdonto->ConsultaAdmision;
        const int pagina = adm->pageSize();
        // A row of the second page that is not cancelled, given a page size that is a multiple of
        // 10: with 200 it is 221, folio 5221.
        const int i = pagina + 21;
        // "Buscar" has read one page, so locate has to read on to reach this folio.
        QVERIFY(adm->locate(QStringLiteral("FOLIO"), kFolioHomonimos + i));
        QCOMPARE(w->Edit9->text(), nombreHomonimo(i));
        w->BitBtn4Click();
        // The new name still begins with "ANA", so the search that runs again after saving can
        // find it.
        w->Edit9->setText(nombreHomonimo(i) + QStringLiteral(" LUISA"));
        w->ComboBox0->setCurrentIndex(0);
        w->BitBtn4Click();
        QCOMPARE(s.texts(),
                 (QStringList{QStringLiteral("¿Los datos son correctos?"),
                              QStringLiteral("Información actualizada con exito, presione cualquier tecla para "
                                             "continuar")}));
        QCOMPARE(fila(QStringLiteral("select d.paciente, a.status from datosgenerales d join admision a on a.folio = "
                                     "d.folio where d.folio = %1")
                          .arg(kFolioHomonimos + i)),
                 nombreHomonimo(i) + QStringLiteral(" LUISA|PD"));
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        QCOMPARE(adm->fieldByName(QStringLiteral("FOLIO")).asInteger(), kFolioHomonimos + i);
        QCOMPARE(adm->recNo(), i + 1);
        QVERIFY(adm->recordCount() < kHomonimos); // read only as far as the admission
        // The grid's own current row must move along with the dataset, or the list would mark
        // another patient than the boxes show.
        QCOMPARE(w->DBGrid2->currentIndex().row(), i);
        QCOMPARE(w->Edit9->text(), nombreHomonimo(i) + QStringLiteral(" LUISA"));
        QCOMPARE(w->ComboBox0->currentText(), QStringLiteral("PENDIENTE"));
        // Puts back the namesake's names and status, because all of them are shared by the tests
        // of the long list. 'AU' is right since this number does not end in 7.
        clinica(QStringLiteral("update datosgenerales set paciente = ?, nombre = ? where folio = ?"),
                {nombreHomonimo(i), QStringLiteral("QUIROGA PAZ ") + nombreHomonimo(i), kFolioHomonimos + i});
        clinica(QStringLiteral("update admision set status = 'AU' where folio = ?"), {kFolioHomonimos + i});
    }

    // Consultation: no corrections, no previous system.
    void modoConsulta()
    {
        // Turned on so that the hidden tab is due to the consultation mode and not to the setting.
        // It is not put back, which matters to no other test while this one runs last.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("sysanterior"), QStringLiteral("S"));
        kadmo::test::ventanaPrincipal().ConExp = true;
        Messages::Script s;
        auto w = buscar(QStringLiteral("GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("MARIA"));
        QVERIFY(w->ConExp);
        QCOMPARE(w->windowTitle(), QStringLiteral("Consultar Expediente"));
        QVERIFY(w->BitBtn4->isHidden());
        QVERIFY(w->BitBtn5->isHidden());
        QVERIFY(!w->PageControl1->isTabVisible(w->PageControl1->indexOf(w->TabAnterior)));
        // Calls the handler although its button is hidden: the caption stays the same, so the
        // handler itself does not start an edit in this mode.
        w->BitBtn4Click();
        QCOMPARE(w->BitBtn4->text(), QStringLiteral("&Editar Datos"));
    }
};

// The .moc file is included below because a class with Q_OBJECT is declared in this .cpp and not
// in a header.
KADMO_TEST_MAIN(TestTfrm402)
#include "test_tfrm402.moc"
