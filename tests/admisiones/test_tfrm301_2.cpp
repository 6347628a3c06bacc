// The students for care: the list by semester prefix and centre, the search and "Canalizar"
// into the loaded admission, row editing, and the import of workbooks.
#include "testmain.h"

#include "client/admisiones/tfrm301_2.h"
#include "client/install/installation.h"
#include "datamodulesfixture.h"
#include "platform/office/xlsx.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/xlsx_fixture.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

using kadmo::Messages;
using kadmo::test::queryRows;
using kadmo::test::TestInstallation;
using namespace xlsxprueba;

// The cases drive one TFRM301_2 form against a test database and check the list, the messages and
// the stored rows. Installation, data modules and form are built once, and Qt Test runs the cases
// in the order they are declared, so rows, semester and login left by one case are met by the
// next. The import case, for example, moves student 1001 to semester 4, which would upset the list
// comparisons if it ran before them.
class TestTfrm301_2 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    std::unique_ptr<TFRM301_2> w;
    QTemporaryDir dir;

    // Each row comes back as one string with its columns joined by "|" and a null shown as
    // "<null>", as in "EVA MORA|1|B|N|<null>".
    QStringList rows(const QString& sql) { return queryRows(m->conexion->FBOdonto->database(), sql); }
    // Writes straight to the clinic database, past the form's dataset, so a list that is already
    // loaded does not change until it is read again.
    static void clinica(const QString& sql, const QVariantList& v = {})
    {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    }
    // Group, status and jobs are fixed at 'A', 'N' and 0. The semester is text, which is what lets
    // the prefix "1" match "10" as well.
    static void alumno(int matricula, const QString& nombre, const QString& semestre, const QString& centro)
    {
        clinica(QStringLiteral("insert into listalumnos (matricula, nombre, semestre, centro, grupo, status, trabajos) "
                               "values (?, ?, ?, ?, 'A', 'N', 0)"),
                {matricula, nombre, semestre, centro});
    }
    // The registration numbers the grid lists, in its order.
    QStringList listados()
    {
        QStringList l;
        kadmo::Dataset* d = m->odonto->ListaAlumnos;
        // Dataset rows count from 1 here, while the model's rows, used through index(), count from
        // 0.
        for (int r = 1; r <= d->recordCount(); ++r)
            l << d->valueAt(r, QStringLiteral("MATRICULA")).toString();
        return l;
    }
    int columna(const char* campo) { return w->Modelo->columnOfField(QString::fromLatin1(campo)); }
    // Writes to the current row through the model, in the edit role. QVERIFY leaves only this
    // helper: a refused write is recorded as a failure but the calling case goes on.
    void escribir(const char* campo, const QVariant& valor)
    {
        const int c = columna(campo);
        QVERIFY(w->Modelo->setData(w->Modelo->index(w->Modelo->currentRow(), c), valor, Qt::EditRole));
    }
    // The column has to take the focus first, because what Enter does depends on the column it is
    // pressed in.
    void enter(const char* campo)
    {
        w->DBListaAlumnos->focusColumn(columna(campo));
        w->DBListaAlumnos->pressEnter();
    }
    // Puts a fixed path in place of the file chooser, presses the import button and gives back the
    // file name the form kept.
    QString importar(const QString& archivo)
    {
        TFRM301_2::setSelectorArchivo([archivo](QWidget*) { return archivo; });
        w->BitBtn3Click();
        // The selector is static, shared by the whole class, so it is emptied here to keep this
        // path from serving a later import.
        TFRM301_2::setSelectorArchivo({});
        return w->FileName;
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // The login's centre decides which students the assign mode lists, so it is set before the
        // form exists.
        LoginContext& l = kadmo::test::ventanaPrincipal().Login;
        l.Cd = QStringLiteral("LRV");
        l.Cent = QStringLiteral("CA");
        // The description given to CB is the text the looked-up centre column must show for
        // student 1003.
        clinica(
            QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')"));
        // Each student covers one rule: 1002 is in semester 10 and matches the prefix "1", 1003
        // belongs to another centre, and 1004 is alone in semester 2.
        alumno(1001, QStringLiteral("ANA RUIZ"), QStringLiteral("1"), QStringLiteral("CA"));
        alumno(1002, QStringLiteral("BETO LARA"), QStringLiteral("10"), QStringLiteral("CA"));
        alumno(1003, QStringLiteral("CARLA SOTO"), QStringLiteral("1"), QStringLiteral("CB"));
        alumno(1004, QStringLiteral("DIEGO PAZ"), QStringLiteral("2"), QStringLiteral("CA"));
        w = std::make_unique<TFRM301_2>();
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of creation: the form shows the modules' datasets, and
        // the modules work on the installation's database.
        w.reset();
        m.reset();
        inst.reset();
    }

    // Qt Test calls this after each case and each data row, failed ones included. The form is only
    // closed, not rebuilt, so its semester carries over.
    void cleanup() { w->close(); }

    // Every column the list shows is seen whole without scrolling to the right ("Ultima
    // Fecha" and "Trabajos" last): from the menu, with the centre and its description, and
    // from the questionnaire.
    void columnasSinRecorrer_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("alumnos para atención") << true;
        QTest::newRow("lista de alumnos del cuestionario") << false;
    }
    void columnasSinRecorrer()
    {
        QFETCH(bool, menu);
        if (menu)
            w->mostrarMantenimiento();
        else
            w->mostrarParaAsignar({});
        // Column and viewport widths mean little until the window is really on screen, so the case
        // waits for that, then for a viewport with some width, then lets pending layout events
        // run.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        kadmo::DBGrid* g = w->DBListaAlumnos;
        QTRY_VERIFY(g->viewport()->width() > 0);
        QCoreApplication::processEvents();
        const int ultima = columna("TRABAJOS");
        // The centre column is shown only from the menu, so the two data rows measure different
        // sets of columns.
        QCOMPARE(g->isColumnHidden(columna("CENTRO")), !menu);
        // The right edge of the last column is its position plus its width: at 700 with a width of
        // 80 it needs a viewport of at least 780.
        QVERIFY2(g->columnViewportPosition(ultima) + g->columnWidth(ultima) <= g->viewport()->width(),
                 qPrintable(QStringLiteral("la lista llega a %1, se ven %2")
                                .arg(g->columnViewportPosition(ultima) + g->columnWidth(ultima))
                                .arg(g->viewport()->width())));
        // Positions are relative to the scroll offset, so a grid already scrolled to the right
        // could pass the check above. A maximum of 0 shows there is nothing to scroll.
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
        // The window may not make room for the columns by growing wider than the usable part of
        // the screen.
        QVERIFY(w->frameGeometry().width() <= w->screen()->availableGeometry().width());
    }

    // Semester "1" lists "10" too; from the menu every centre's students and the centre
    // column, from the questionnaire only the login's centre, without it.
    void listBySemesterAndCentre()
    {
        w->mostrarMantenimiento();
        // No earlier case picks a semester, so this is the one the form comes up with by itself.
        QCOMPARE(w->semestre(), 1);
        QCOMPARE(listados(), QStringList({QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}));
        QVERIFY(!w->DBListaAlumnos->isColumnHidden(columna("CENTRO")));
        QVERIFY(w->PanelBusqueda->isHidden());
        QVERIFY(!w->PanelMantenimiento->isHidden());
        // Model row 2 is the third student, 1003, whose centre CB is looked up to its description.
        QCOMPARE(w->Modelo->data(w->Modelo->index(2, columna("LKCentro"))).toString(),
                 QStringLiteral("CLINICA BOSQUE"));
        // The S/N column is a check box.
        QCOMPARE(w->Modelo->data(w->Modelo->index(0, columna("STATUS")), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        // Button ids start at 0, so id 1 is semester 2.
        w->RadioGroup1->button(1)->click();
        QCOMPARE(w->semestre(), 2);
        QCOMPARE(listados(), QStringList{QStringLiteral("1004")});

        w->mostrarParaAsignar({});
        // Assign mode starts on the grid.
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->DBListaAlumnos));
        w->setSemestre(1);
        w->FormCreate();
        // Of the three students whose semester starts with "1", 1003 drops out because it belongs
        // to CB and the login is in CA.
        QCOMPARE(listados(), QStringList({QStringLiteral("1001"), QStringLiteral("1002")}));
        QVERIFY(w->DBListaAlumnos->isColumnHidden(columna("CENTRO")));
        QVERIFY(w->PanelMantenimiento->isHidden());
    }

    // Opened on a semester without students, the list opens on the first one that has them;
    // every column's title reads whole.
    void opensWhereTheStudentsAre()
    {
        // The only student of centre CC is in semester 8, so with the login moved to CC semester 1
        // has nothing to list.
        alumno(1010, QStringLiteral("ELENA MORA"), QStringLiteral("8"), QStringLiteral("CC"));
        LoginContext& l = kadmo::test::ventanaPrincipal().Login;
        l.Cent = QStringLiteral("CC");
        w->setSemestre(1);
        // The desk's font is larger than the tests' own.
        const QFont antes = w->DBListaAlumnos->font();
        QFont mayor = antes;
        // Set before the form is shown, so that the column widths checked below are those worked
        // out for the larger letter: 10 points become 12.5.
        mayor.setPointSizeF(antes.pointSizeF() * 1.25);
        w->DBListaAlumnos->setFont(mayor);
        w->mostrarParaAsignar({});
        // Centre and student are put back before the first check, because a failing QCOMPARE
        // leaves the case at once and later cases need the login in CA. The list was already read,
        // so it still holds 1010.
        l.Cent = QStringLiteral("CA");
        clinica(QStringLiteral("delete from listalumnos where matricula = 1010"));
        QCOMPARE(w->semestre(), 8);
        QCOMPARE(listados(), QStringList{QStringLiteral("1010")});
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->DBListaAlumnos));

        QHeaderView* titulos = w->DBListaAlumnos->horizontalHeader();
        for (int c = 0; c < w->Modelo->columnCount(); ++c) {
            // A hidden section has width 0 and would fail both checks.
            if (w->DBListaAlumnos->isColumnHidden(c))
                continue;
            const QString titulo = w->Modelo->headerData(c, Qt::Horizontal).toString();
            // The size hint counts the header's margins as well as the text. The next check
            // measures the bare title on its own, so it holds even if the hint were too small.
            QVERIFY2(w->DBListaAlumnos->columnWidth(c) >= titulos->sectionSizeHint(c), qPrintable(titulo));
            QVERIFY2(w->DBListaAlumnos->columnWidth(c) > titulos->fontMetrics().horizontalAdvance(titulo),
                     qPrintable(titulo));
        }
        w->DBListaAlumnos->setFont(antes);
    }

    // The search moves to the student's semester and row; "Canalizar" gives the loaded
    // admission the student and tells the questionnaire.
    void searchAndAssign()
    {
        clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status) "
                               "values (500, current_date, 1, 0, 'N', 'CA', 'PD')"));
        // Loads admission 500 of centre CA, the record that "Canalizar" is to fill in.
        m->odonto->Admision1->reopen({{QStringLiteral("FOLIO"), 500}, {QStringLiteral("CENT"), QStringLiteral("CA")}});
        int dado = 0;
        QString nombre;
        // The callback writes to this case's locals by reference, and dado stays at 0 unless it is
        // called.
        w->mostrarParaAsignar([&](int matricula, const QString& n) {
            dado = matricula;
            nombre = n;
        });
        QVERIFY(w->isVisible());
        // The script records the messages the form raises, so they can be counted and read, and it
        // supplies the answers to questions.
        Messages::Script s;
        // Digits only.
        w->Edit1->setText(QString());
        // Typed key by key because setText does not go through the checks made on typed input. The
        // dash and the space are dropped and "1004" remains.
        QTest::keyClicks(w->Edit1, QStringLiteral("10-0 4"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("1004"));
        // The search runs without a message and takes the list to semester 2, where 1004 is.
        w->Edit1KeyDown();
        QCOMPARE(s.count(), 0);
        QCOMPARE(w->semestre(), 2);
        QCOMPARE(w->Edit2->text(), QStringLiteral("DIEGO PAZ"));
        QCOMPARE(w->Edit3->text(), QStringLiteral("2"));
        QCOMPARE(m->odonto->ListaAlumnos->fieldByName(QStringLiteral("MATRICULA")).asInteger(), 1004);
        // Emptying the number must also empty the name and semester, so the details of the last
        // student found do not stay beside a blank number.
        w->Edit1->clear();
        QVERIFY(w->Edit2->text().isEmpty() && w->Edit3->text().isEmpty());

        // Another centre's student is found but not in this list: said, not assigned by mistake.
        w->Edit1->setText(QStringLiteral("1003"));
        w->Edit1KeyDown();
        QCOMPARE(s.count(), 1);
        QVERIFY(s.last().text.contains(QStringLiteral("no está en la lista de este centro")));

        w->Edit1->setText(QStringLiteral("999"));
        w->Edit1KeyDown();
        QCOMPARE(s.last().text, TFRM301_2::NoRegistrada);
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QVERIFY(w->Edit1->text().isEmpty());

        // The two failed searches above are followed by a good one, so "Canalizar" acts on 1004.
        w->Edit1->setText(QStringLiteral("1004"));
        w->Edit1KeyDown();
        w->BitBtn1Click();
        QCOMPARE(dado, 1004);
        QCOMPARE(nombre, QStringLiteral("DIEGO PAZ"));
        QVERIFY(!w->isVisible());
        kadmo::Dataset* adm = m->odonto->Admision1;
        // The admission is left in edit state with its fields filled but not posted; saving it is
        // a separate step.
        QCOMPARE(adm->state(), kadmo::DatasetState::Edit);
        QCOMPARE(adm->fieldByName(QStringLiteral("CANALIZADOA")).asInteger(), 1004);
        QCOMPARE(adm->fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("DIEGO PAZ"));
        // The student's own row changes only when the admission is authorised.
        QCOMPARE(rows(QStringLiteral("select status, trabajos from listalumnos where matricula = 1004")),
                 QStringList{QStringLiteral("N|0")});
        // Drops the unposted changes, so admission 500 stays in the table as it was inserted.
        adm->cancel();
        adm->close();
    }

    // A new row: a number already listed is refused and cleared, "Grupo" is required, Enter
    // in "Grupo" saves after the question; "&Borrar" deletes.
    void editsRows()
    {
        // The semester chosen here is also the one the new student gets: the saved row reads "EVA
        // MORA|1|B|N|<null>".
        w->setSemestre(1);
        w->mostrarMantenimiento();
        Messages::Script s;
        QVERIFY(!w->SpeedButton3->isEnabled());
        w->SpeedButton1Click();
        QVERIFY(w->Ban);
        QVERIFY(!w->SpeedButton1->isEnabled() && !w->SpeedButton2->isEnabled() && w->SpeedButton4->isEnabled());
        QVERIFY(!w->Navegador->isEnabled());
        // 1002 is already listed, so Enter gives the message and empties the field, leaving the
        // row still to be numbered.
        escribir("MATRICULA", 1002);
        enter("MATRICULA");
        QCOMPARE(s.texts(), QStringList{TFRM301_2::YaRegistrado});
        QVERIFY(m->odonto->ListaAlumnos->fieldByName(QStringLiteral("MATRICULA")).isNull());
        // 2001 is free: the message count stays at 1 and SpeedButton3 becomes enabled.
        escribir("MATRICULA", 2001);
        enter("MATRICULA");
        QCOMPARE(s.count(), 1);
        QVERIFY(w->SpeedButton3->isEnabled());
        escribir("NOMBRE", QStringLiteral("eva mora"));
        enter("NOMBRE");
        // Enter in an empty "Grupo" brings the second message and saves nothing.
        enter("GRUPO");
        QCOMPARE(s.last().text, TFRM301_2::CampoObligatorio);
        QCOMPARE(s.count(), 2);
        escribir("GRUPO", QStringLiteral("b"));
        // The answer is queued before Enter, because the question is asked while the key is being
        // handled.
        s.answer(true);
        enter("GRUPO");
        QCOMPARE(s.last().text, QStringLiteral("La información es correcta?"));
        QVERIFY(!w->Ban);
        // Name and group were typed in small letters and are stored in capitals. Status starts as
        // 'N', and the centre stays null because nobody typed one.
        QCOMPARE(rows(QStringLiteral("select nombre, semestre, grupo, status, centro from listalumnos "
                                     "where matricula = 2001")),
                 QStringList{QStringLiteral("EVA MORA|1|B|N|<null>")});
        QCOMPARE(m->odonto->ListaAlumnos->fieldByName(QStringLiteral("MATRICULA")).asInteger(), 2001);

        // The arrows give up a new row.
        w->SpeedButton1Click();
        QTest::keyClick(w->DBListaAlumnos, Qt::Key_Up);
        QVERIFY(!w->Ban);
        QCOMPARE(m->odonto->ListaAlumnos->state(), kadmo::DatasetState::Browse);

        // Deleting acts on the current row, and giving up the new row may have left another one
        // current, so 2001 is located again first.
        QVERIFY(m->odonto->ListaAlumnos->locate(QStringLiteral("MATRICULA"), 2001));
        s.answer(true);
        w->SpeedButton2Click();
        QCOMPARE(s.last().text, QStringLiteral("Desea borrar este registro?"));
        QCOMPARE(rows(QStringLiteral("select count(*) from listalumnos where matricula = 2001")),
                 QStringList{QStringLiteral("0")});
    }

    // "Desea borrar este registro?" on a new row: No gives the row up too, the list is read
    // again and new-row mode ends; Yes deletes only the new row, never a listed student.
    void borrarUnaFilaNueva()
    {
        w->setSemestre(1);
        w->mostrarMantenimiento();
        const QStringList antes = listados();
        Messages::Script s;
        // Both answers must end alike: browse state, new-row mode off and the same list as before.
        // No goes first, so the second round also shows that a new row can be started after it.
        for (const bool si : {false, true}) {
            w->SpeedButton1Click();
            QVERIFY(w->Ban);
            escribir("MATRICULA", 2002);
            enter("MATRICULA");
            // SpeedButton2 is disabled when a new row starts and becomes enabled once its number
            // has been accepted.
            QVERIFY(w->SpeedButton2->isEnabled());
            s.answer(si);
            w->SpeedButton2Click();
            QCOMPARE(s.last().text, QStringLiteral("Desea borrar este registro?"));
            QVERIFY(!w->Ban);
            QCOMPARE(m->odonto->ListaAlumnos->state(), kadmo::DatasetState::Browse);
            QVERIFY(w->SpeedButton1->isEnabled() && !w->SpeedButton4->isEnabled());
            // Comparing the whole list also catches a neighbouring student deleted in place of the
            // new row.
            QCOMPARE(listados(), antes);
        }
        QCOMPARE(rows(QStringLiteral("select count(*) from listalumnos where matricula = 2002")),
                 QStringList{QStringLiteral("0")});
    }

    // A workbook saved on its second sheet with the cursor on row 6: rows 2 to 6 are read, an
    // existing student keeps what was done with them, a bad number is skipped and reported,
    // numbers stored as text count, the row below the cursor is never read.
    void importsTheActiveSheet()
    {
        // Gives 1001 a status and a job count different from a new student's, so the result "S|4"
        // shows that the import left both alone.
        clinica(QStringLiteral("update listalumnos set status = 'S', trabajos = 4 where matricula = 1001"));
        const QString archivo = dir.filePath(QStringLiteral("alumnos.xlsx"));
        // Row 2 is a new student whose centre "CAX" is stored as "CA". Row 3 updates 1001, with
        // its semester as text. Row 4 is absent and is not reported. Row 5 has "ABC" for a number
        // and is skipped. Row 6 takes its number from shared string 3, the text "3002". Row 7 lies
        // below the cursor.
        const QString filas
            = fila(1, {compartida(QStringLiteral("A1"), 0), compartida(QStringLiteral("B1"), 1)})
              + fila(2, {numero(QStringLiteral("A2"), QStringLiteral("3001")), compartida(QStringLiteral("B2"), 2),
                         numero(QStringLiteral("C2"), QStringLiteral("3")),
                         enLinea(QStringLiteral("D2"), QStringLiteral("CAX"))})
              + fila(3, {numero(QStringLiteral("A3"), QStringLiteral("1001")),
                         enLinea(QStringLiteral("B3"), QStringLiteral("Ana Ruiz Díaz")),
                         enLinea(QStringLiteral("C3"), QStringLiteral("4")),
                         enLinea(QStringLiteral("D3"), QStringLiteral("CB"))})
              + fila(5, {enLinea(QStringLiteral("A5"), QStringLiteral("ABC")),
                         enLinea(QStringLiteral("B5"), QStringLiteral("MALO"))})
              + fila(6,
                     {compartida(QStringLiteral("A6"), 3), enLinea(QStringLiteral("B6"), QStringLiteral("luis ortega")),
                      numero(QStringLiteral("C6"), QStringLiteral("10")),
                      enLinea(QStringLiteral("D6"), QStringLiteral("CA"))})
              + fila(7, {numero(QStringLiteral("A7"), QStringLiteral("3003")),
                         enLinea(QStringLiteral("B7"), QStringLiteral("NO"))});
        // Index 1 makes "Alumnos" the active sheet, with its cursor on B6. Student 9999 is only on
        // the first sheet, so it would reach the table if the wrong sheet were read. The last list
        // holds the shared strings by position.
        QVERIFY(escribirLibro(archivo,
                              {{QStringLiteral("Instrucciones"),
                                fila(2, {numero(QStringLiteral("A2"), QStringLiteral("9999"))}),
                                QStringLiteral("A9"),
                                {}},
                               {QStringLiteral("Alumnos"), filas, QStringLiteral("B6"), {}}},
                              1,
                              {QStringLiteral("Matricula"), QStringLiteral("Nombre"), QStringLiteral("Nuevo |Uno"),
                               QStringLiteral("3002")}));
        w->mostrarMantenimiento();
        w->setSemestre(3);
        Messages::Script s;
        QCOMPARE(importar(archivo), archivo);
        QCOMPARE(s.texts(), QStringList{TFRM301_2::Terminado
                                        + QStringLiteral(" Se omitió 1 renglón porque su matrícula (columna A) no es "
                                                         "un número: 5.")});
        QCOMPARE(s.last().caption, QStringLiteral("Información"));
        // 3003 and 9999 are asked for on purpose: their absence from the result proves that row 7
        // and the first sheet were not read.
        QCOMPARE(rows(QStringLiteral("select matricula, nombre, semestre, centro, status, trabajos from listalumnos "
                                     "where matricula in (1001, 3001, 3002, 3003, 9999) order by matricula")),
                 QStringList({QStringLiteral("1001|ANA RUIZ DÍAZ|4|CB|S|4"), QStringLiteral("3001|NUEVO UNO|3|CA|N|0"),
                              QStringLiteral("3002|LUIS ORTEGA|10|CA|N|0")}));
        // The import leaves semester 3 and comes back on 1, where 3002 appears because its
        // semester is "10".
        QCOMPARE(w->semestre(), 1);
        QVERIFY(listados().contains(QStringLiteral("3002")));
    }

    // A workbook that opens on row 1 imports nothing; files that are not workbooks are refused
    // with their message and change nothing.
    void importRefusals_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensaje"); // empty: the success box
        QTest::newRow("fila 1") << QStringLiteral("A1") << QString();
        QTest::newRow("xls") << QStringLiteral("xls") << QStringLiteral("formato anterior de Excel (.xls)");
        QTest::newRow("no es zip") << QStringLiteral("csv") << QStringLiteral("no es un libro de Excel (.xlsx)");
    }
    void importRefusals()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, mensaje);
        // All three files end in .xlsx, so the refusals have to come from the content and not from
        // the name.
        const QString archivo = dir.filePath(QStringLiteral("r_%1.xlsx").arg(tipo));
        if (tipo == QLatin1String("xls")) {
            QVERIFY(escribirXls(archivo));
        } else if (tipo == QLatin1String("csv")) {
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("4001,NUEVO,1,CA\r\n");
        } else {
            // Row 2 holds a valid student, but the cursor on A1 makes row 1 the last one read, so
            // 4001 must not be imported.
            QVERIFY(escribirLibro(archivo,
                                  {{QStringLiteral("Hoja1"),
                                    fila(2, {numero(QStringLiteral("A2"), QStringLiteral("4001")),
                                             enLinea(QStringLiteral("B2"), QStringLiteral("NUEVO"))}),
                                    QStringLiteral("A1"),
                                    {}}},
                                  0, {}));
        }
        // The whole table is counted, so a student added under any number would show.
        const QString antes = rows(QStringLiteral("select count(*) from listalumnos")).value(0);
        w->mostrarMantenimiento();
        Messages::Script s;
        importar(archivo);
        QCOMPARE(s.count(), 1);
        if (mensaje.isEmpty()) {
            // The plain text, with no note on skipped rows: rows below the cursor do not count as
            // omitted.
            QCOMPARE(s.last().text, TFRM301_2::Terminado);
        } else {
            QCOMPARE(s.last().kind, Messages::Kind::Warning);
            QVERIFY2(s.last().text.contains(mensaje), qPrintable(s.last().text));
        }
        QCOMPARE(rows(QStringLiteral("select count(*) from listalumnos")).value(0), antes);
    }
};

// The class is declared in a .cpp file, so the moc code for its slots has to be included after it.
KADMO_TEST_MAIN(TestTfrm301_2)
#include "test_tfrm301_2.moc"
