// The admission statistics as the front desk's director runs them: the window opened from the
// menu's registry, the criteria ticked, the range typed, "Iniciar Proceso" pressed; the lists
// against counts written here apart, the pictures in the installation's Chart folder.
#include "testmain.h"

#include "conteosdirectos.h"
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/estadisticas.h"
#include "client/admisiones/tfrm302.h"
#include "client/install/installation.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/grafica.h"
#include "platform/ui/messages.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using kadmo::Messages;
namespace est = admisiones::estadisticas;

namespace {

// Both ends fall inside the period: the seeding spreads dates over all 31 days, from kDesde + 0 to
// kDesde + 30, and the same two constants are typed into the window and bound in the direct
// counts.
const QDate kDesde(2026, 3, 1);
const QDate kHasta(2026, 3, 31);

// Opens a fresh connection to the clinic's database, apart from the one the data modules use. The
// counter gives each a name of its own (estad1, estad2 and so on), because addDatabase with a name
// already in use replaces that connection.
QSqlDatabase clinica()
{
    static int n = 0;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("estad%1").arg(++n));
    db.setDatabaseName(Installation::clinicDatabase());
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(QStringLiteral("masterkey"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // The function must return a connection, so a QVERIFY cannot be used here; qFatal ends the
    // whole run with the driver's text.
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

// Expects a query already prepared and with its values bound. A failure aborts the run, so no test
// goes on with half the seed or an empty count.
void ejecutar(QSqlQuery& q)
{
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// A few hundred admissions of two centres of the campus and one of another campus, spread
// over every answer; some cancelled, some outside the range, some without history rows.
void sembrar()
{
    QSqlDatabase db = clinica();
    // One transaction holds the whole seed; other connections see none of it until the commit at
    // the end.
    db.transaction();
    QSqlQuery q(db);
    // CB shares the city LRV, which is the campus the login is given in initTestCase, and ZZ lies
    // in another. CA is not inserted here, though admissions below refer to it.
    q.exec(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'ANEXO BOSQUES', 'LRV')"));
    q.exec(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('ZZ', 'OTRO CAMPUS', 'OTR')"));
    // Each table is walked with i modulo its length. Sex and centre both have four entries, so
    // they move together: CA gets only F, CB only M, and the fourth sex value goes only to ZZ,
    // outside the campus. Changing the length or order of one table shifts which combinations
    // exist.
    const char* sexos[] = {"F", "M", "F", ""};
    const char* tipos[] = {"A", "I", "A"};
    const char* motivos[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", ""};
    const char* sn[] = {"S", "N", "X", ""};
    const char* lugares[] = {"0", "1", "2", "3", "4", "5", "6", "7", ""};
    const char* cond[] = {"B", "M", "R", ""};
    const char* habitos[] = {"1", "2", "3", "N", ""};
    const char* centros[] = {"CA", "CB", "CA", "ZZ"};
    for (int i = 0; i < 360; ++i) {
        const int folio = 1000 + i;
        // Every ninth admission falls one to five days after the range, the others inside it. For
        // i = 9 the date is 5 April (9 % 5 = 4, plus 1); for i = 10 it is 11 March. That leaves 40
        // of the 360 outside.
        const QDate fecha = i % 9 == 0 ? kHasta.addDays(1 + i % 5) : kDesde.addDays(i % 31);
        q.prepare(QStringLiteral("insert into admision (folio, fecha, status, centro, tipoadmision) "
                                 "values (?, ?, ?, ?, 'N')"));
        q.addBindValue(folio);
        q.addBindValue(fecha);
        // This "CA" is a status, not the centre of the same code. It falls on every seventeenth
        // admission, 22 in all.
        q.addBindValue(i % 17 == 0 ? QStringLiteral("CA") : QStringLiteral("AU"));
        q.addBindValue(QLatin1String(centros[i % 4]));
        ejecutar(q);
        if (i % 23 == 5)
            continue; // an admission with no questionnaire rows counts as "Sin Registro"
        q.prepare(QStringLiteral("insert into datosgenerales (folio, edad, sexo, tipopaciente, motivocons, ocupacion) "
                                 "values (?, ?, ?, ?, ?, ?)"));
        q.addBindValue(folio);
        // Every eleventh age is null. The rest run from 5 to 64, and since 7 and 60 share no
        // factor each age in between comes up: i = 10 gives 5 + 70 % 60 = 15.
        q.addBindValue(i % 11 == 0 ? QVariant() : QVariant(5 + (i * 7) % 60));
        q.addBindValue(QLatin1String(sexos[i % 4]));
        q.addBindValue(QLatin1String(tipos[i % 3]));
        q.addBindValue(QLatin1String(motivos[i % 10]));
        // The occupation borrows the table of motives but steps by three, so all ten values are
        // used without always equalling the motive: i = 4 gives motive "4" and occupation "2".
        q.addBindValue(QLatin1String(motivos[(i * 3) % 10]));
        ejecutar(q);
        // These admissions keep their general data but get no history row, a different gap from
        // the one above, where both rows are absent.
        if (i % 13 == 4)
            continue;
        q.prepare(QStringLiteral("insert into antecedentes (folio, harecibidoad, lugar, cond_dientes, "
                                 "cond_tej_blandos, habito_cep, tartaro) values (?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(folio);
        q.addBindValue(QLatin1String(sn[i % 4]));
        q.addBindValue(QLatin1String(lugares[i % 9]));
        q.addBindValue(QLatin1String(cond[i % 4]));
        q.addBindValue(QLatin1String(cond[(i + 1) % 4]));
        q.addBindValue(QLatin1String(habitos[i % 5]));
        // The index is the parity of i, plus 2 on multiples of seven, so it stays within 0 to 3: i
        // = 8 gives 0, i = 7 gives 3, i = 14 gives 2.
        q.addBindValue(QLatin1String(sn[(i * 5) % 2 + (i % 7 == 0 ? 2 : 0)]));
        ejecutar(q);
    }
    db.commit();
}

// The counts of a criterion written apart from the procedures: code|count, in code order.
QStringList esperado(const QString& dataset, const QString& centroSoloUna)
{
    // The scope is a piece of SQL condition handed to consultaDeConteo, whose query must therefore
    // name its tables a and c. An empty centre means the whole campus by city; otherwise just that
    // centre is counted.
    const QString alcance = centroSoloUna.isEmpty() ? QStringLiteral("c.CIUDAD = 'LRV'")
                                                    : QStringLiteral("a.CENTRO = '%1'").arg(centroSoloUna);
    QSqlDatabase db = clinica();
    QSqlQuery q(db);
    q.prepare(kadmo::test::consultaDeConteo(dataset, alcance));
    // The values are bound by position, so the start of the range must come before its end.
    q.addBindValue(kDesde);
    q.addBindValue(kHasta);
    ejecutar(q);
    QStringList r;
    // A null code becomes an empty one, giving "|7" for seven rows, and padding blanks are
    // trimmed; codigosDeLista writes its lines in the same form so the two can be compared.
    while (q.next())
        r << (q.isNull(0) ? QString() : q.value(0).toString().trimmed()) + QLatin1Char('|') + q.value(1).toString();
    return r;
}

// Maps each criterion's dataset to the field holding its code, since the name differs from one to
// another. A new criterion needs its entry here before codigosDeLista can read it.
const QHash<QString, QString>& campoCodigo()
{
    static const QHash<QString, QString> c = {
        {"est_edad", "EDAD"},
        {"est_genero", "SEXO"},
        {"est_tipopaciente", "TIPOPACIENTE"},
        {"est_motivocons", "MOTIVO"},
        {"est_ocupa", "OCUPA"},
        {"est_atencion", "ATENCION"},
        {"est_recibeatencion", "CENTRO"},
        {"est_lugarat", "LUGAR"},
        {"est_condientes", "COND"},
        {"est_condtejidos", "COND"},
        {"est_habitos", "HABIT"},
        {"est_tartaro", "TARTARO"},
    };
    return c;
}

// What the list of a criterion shows, as code|count from its dataset, and as label|count.
QStringList codigosDeLista(TFRM302::Panel& p, const est::Criterio& c)
{
    QStringList r;
    kadmo::Dataset* d = p.modelo->dataset();
    // This moves the cursor of the very dataset the window's list is showing, which is why it is
    // put back on the first row afterwards.
    for (d->first(); !d->eof(); d->next())
        r << d->fieldByName(campoCodigo().value(c.dataset)).asString().trimmed() + QLatin1Char('|')
                 + d->fieldByName(QStringLiteral("TOTAL")).asString();
    d->first();
    // Sorted as whole text, which is not code order: "10|3" comes before "1|5" because '0' sorts
    // before '|'. The expected list has to be sorted the same way before comparing.
    std::sort(r.begin(), r.end());
    return r;
}

// Reads the first two columns through the model, so it gives the labels as displayed and in the
// list's own order, where codigosDeLista reads the raw codes from the dataset.
QStringList etiquetasDeLista(TFRM302::Panel& p)
{
    QStringList r;
    for (int i = 0; i < p.modelo->rowCount(); ++i)
        r << p.modelo->data(p.modelo->index(i, 0)).toString() + QLatin1Char('|')
                 + p.modelo->data(p.modelo->index(i, 1)).toString();
    return r;
}

// A picture with something drawn on it: more than a handful of colours besides its corner's.
bool tieneDibujo(const QImage& img)
{
    // The background is taken just inside the corner, so the picture must be at least two pixels
    // each way. Sampling every third pixel in both directions reads about a ninth of the image; a
    // blank one yields no other colour and fails the threshold of eight.
    const QRgb fondo = img.pixel(1, 1);
    QSet<QRgb> otros;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (img.pixel(x, y) != fondo)
                otros.insert(img.pixel(x, y));
    return otros.size() > 8;
}

} // namespace

// Runs the real window against a seeded installation that all the tests share. The seed is written
// once and never changed, so each test varies only the ticks, the centre and the dates, and
// compares with counts taken straight from the database.
class TestTFRM302 : public QObject {
    Q_OBJECT
    std::unique_ptr<kadmo::test::TestInstallation> inst;
    // Declared after the installation so that it is destroyed first, the order cleanupTestCase
    // also follows.
    std::unique_ptr<kadmo::test::Modulos> m;

    // Opens the window by its class name, so admisiones::registrar() must have run. The dates are
    // set after opening because activating the window puts today in both, as fechasAlActivarse
    // checks.
    TFRM302* abrir()
    {
        auto* w = qobject_cast<TFRM302*>(
            kadmo::test::ventanaPrincipal().AbrirVentana(QStringLiteral("TFRM302"), QStringLiteral("Estadísticas")));
        Q_ASSERT(w);
        w->DateEdit1->setDate(kDesde);
        w->DateEdit2->setDate(kHasta);
        return w;
    }
    // Sets every box, unticking those not named. It relies on CheckBoxes and criterios() sharing
    // the same order, as do the panels.
    static void soloEstos(TFRM302* w, const QStringList& datasets)
    {
        for (int i = 0; i < est::criterios().size(); ++i)
            w->CheckBoxes.at(i)->setChecked(datasets.contains(est::criterios().at(i).dataset));
    }
    // Goes through the same path mapping the tests use for each criterion's picture, so the
    // Windows path leads to the folder the window writes to.
    static QString carpeta() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Chart")); }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<kadmo::test::TestInstallation>(true);
        // Seeded before the data modules exist, so the rows are already committed when they start
        // reading.
        sembrar();
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        // There is no login here, so the campus is set by hand; it must match the city written
        // into esperado().
        kadmo::test::ventanaPrincipal().Login.Cd = QStringLiteral("LRV");
        admisiones::registrar();
    }
    void cleanupTestCase()
    {
        // Windows go first, then the data modules, then the installation, each before what it
        // depends on.
        ventanas::cerrarTodas(kadmo::test::ventanaPrincipal().findChild<QMdiArea*>());
        m.reset();
        inst.reset();
    }
    // Starting without the folder lets the tests count its files exactly and leaves its name free
    // for carpetaSinEscritura.
    void init() { QDir(carpeta()).removeRecursively(); }

    // Every criterion, every centre of the campus: the lists against the counts written
    // here, the footer the sum, one picture each, drawn.
    void todasLasEstadisticas()
    {
        Messages::Script s;
        TFRM302* w = abrir();
        QVERIFY(std::all_of(w->CheckBoxes.begin(), w->CheckBoxes.end(), [](QCheckBox* c) { return c->isChecked(); }));
        QVERIFY(w->Todas->isChecked());
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        QCOMPARE(s.count(), 0);
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        for (int i = 0; i < est::criterios().size(); ++i) {
            const est::Criterio& c = est::criterios().at(i);
            TFRM302::Panel& p = w->panel[i];
            QStringList e = esperado(c.dataset, {});
            std::sort(e.begin(), e.end());
            QCOMPARE(codigosDeLista(p, c), e);
            qint64 suma = 0;
            for (const QString& f : e)
                suma += f.section(QLatin1Char('|'), 1).toLongLong();
            QCOMPARE(p.suma, suma);
            // The footer shows the total in the locale's format, with its group separators, so the
            // expected number is formatted the same way.
            QVERIFY(p.pie->text().contains(QLocale().toString(suma)));
            const QImage img(kadmo::Paths::resolve(c.archivo));
            QVERIFY2(!img.isNull(), qPrintable(c.archivo));
            QCOMPARE(img.size(), p.grafica->vista()->size());
            QVERIFY2(tieneDibujo(img), qPrintable(c.archivo));
        }
        // One picture for each of the twelve criteria and nothing else in the folder.
        QCOMPARE(QDir(carpeta()).entryList(QDir::Files).size(), 12);

        // The labels after the map, as the lists show them.
        const QStringList genero = etiquetasDeLista(w->panel[1]);
        QVERIFY(genero.filter(QRegularExpression("^Femenino\\|\\d+$")).size() == 1);
        QVERIFY(genero.filter(QRegularExpression("^Maculino\\|\\d+$")).size() == 1);
        // A single row must gather the campus admissions without a sex, which in the seed are
        // those with no questionnaire rows, the fourth sex value being used only at ZZ.
        QVERIFY(genero.filter(QRegularExpression("^Sin Registro\\|\\d+$")).size() == 1);
        QVERIFY(etiquetasDeLista(w->panel[10]).filter(QRegularExpression("^Más de 3 Veces\\|")).size() == 1);
        QVERIFY(etiquetasDeLista(w->panel[7]).filter(QRegularExpression("^SIN REGISTRO\\|")).size() == 1);
        QVERIFY(etiquetasDeLista(w->panel[6]).filter(QRegularExpression("^ANEXO BOSQUES\\|")).size() == 1);
        // The centre of the other city has a quarter of the seeded admissions, so its absence
        // shows that the campus scope is applied.
        QVERIFY(etiquetasDeLista(w->panel[6]).filter(QRegularExpression("^OTRO CAMPUS\\|")).isEmpty());

        // The results choice brings each criterion's panel to the front.
        w->Criterios.at(3)->click();
        QCOMPARE(w->Paneles->currentIndex(), 3);
    }

    // "Solo Una": the centre chosen, or, left as it was, the campus's first centre by name.
    void soloUnaClinica()
    {
        Messages::Script s;
        TFRM302* w = abrir();
        soloEstos(w, {"est_genero", "est_recibeatencion"});
        w->SoloUna->setChecked(true);
        // Asked relative to the window, so the answer does not depend on whether the main window
        // is on screen.
        QVERIFY(w->GroupCentro->isVisibleTo(w));
        // The centres are listed by name, so index 0 is CB and index 1 is CA; the expected counts
        // below depend on that order.
        QCOMPARE(w->Clinica->itemText(0), QStringLiteral("ANEXO BOSQUES"));
        w->BitBtn1->click();
        QStringList e = esperado(QStringLiteral("est_genero"), QStringLiteral("CB"));
        std::sort(e.begin(), e.end());
        QCOMPARE(codigosDeLista(w->panel[1], est::criterios().at(1)), e);
        QCOMPARE(etiquetasDeLista(w->panel[6]).size(), 1);

        w->Clinica->setCurrentIndex(1);
        // Changing the index from code does not emit activated, which Qt sends only for a user's
        // choice, so the test emits it itself.
        emit w->Clinica->activated(1);
        w->BitBtn1->click();
        e = esperado(QStringLiteral("est_genero"), QStringLiteral("CA"));
        std::sort(e.begin(), e.end());
        QCOMPARE(codigosDeLista(w->panel[1], est::criterios().at(1)), e);
        QVERIFY(etiquetasDeLista(w->panel[6]).first().startsWith(QStringLiteral("CLINICA ARBOLADA|")));
        QCOMPARE(s.count(), 0);
    }

    // Only one criterion ticked: one picture; the results show the criterion chosen there.
    void soloUnCriterio()
    {
        Messages::Script s;
        TFRM302* w = abrir();
        soloEstos(w, {"est_genero"});
        w->BitBtn1->click();
        QCOMPARE(QDir(carpeta()).entryList(QDir::Files), QStringList{QStringLiteral("genero.bmp")});
        // Ticking a criterion does not bring its panel forward: the panel in front follows the
        // choice made on the results page.
        QCOMPARE(w->Paneles->currentIndex(), w->criterioElegido());
    }

    // A period without admissions: empty lists, charts that say so, no box.
    void periodoVacio()
    {
        Messages::Script s;
        TFRM302* w = abrir();
        w->DateEdit1->setDate(QDate(2020, 1, 1));
        w->DateEdit2->setDate(QDate(2020, 1, 31));
        // Called directly instead of clicked, because its result tells whether the run got to the
        // end; carpetaSinEscritura expects false from the same call.
        QVERIFY(w->BitBtn1Click());
        QCOMPARE(s.count(), 0);
        for (TFRM302::Panel& p : w->panel) {
            QCOMPARE(p.modelo->rowCount(), 0);
            QCOMPARE(p.suma, 0);
            QVERIFY(p.grafica->puntos().isEmpty());
            QVERIFY(p.grafica->vista()->chart()->title().startsWith(QStringLiteral("Sin registros")));
        }
        // An empty period still writes its pictures.
        QVERIFY(QFileInfo::exists(carpeta() + QStringLiteral("/edad.bmp")));
    }

    // Each time the window becomes the active work window again (here after another window
    // of the run was active) both dates start from today; after a modal box shown over it they
    // stay as the user left them.
    void fechasAlActivarse()
    {
        // Shown, as the main window always is.
        TFRM000& principal = kadmo::test::ventanaPrincipal();
        principal.show();
        TFRM302* w = abrir();
        QMdiArea* area = kadmo::test::ventanaPrincipal().findChild<QMdiArea*>();
        QMdiSubWindow* marco = nullptr;
        // The window sits inside a frame of the work area, perhaps several parents up; that frame
        // is what the area's signal carries.
        for (QWidget* p = w->parentWidget(); p && !marco; p = p->parentWidget())
            marco = qobject_cast<QMdiSubWindow*>(p);
        QVERIFY(area && marco);
        QDialog caja;
        caja.setModal(true);
        caja.show();
        // The signals are emitted by hand, so the outcome does not depend on the desktop's focus.
        // With the modal box showing, losing and regaining activation must leave the typed dates
        // alone; the same pair of signals without a box, further down, must reset them.
        emit area->subWindowActivated(nullptr);
        caja.hide();
        emit area->subWindowActivated(marco);
        QCOMPARE(w->DateEdit1->date(), kDesde);
        QCOMPARE(w->DateEdit2->date(), kHasta);
        emit area->subWindowActivated(nullptr);
        emit area->subWindowActivated(marco);
        // Compared with the application's own clock, which is what the window is expected to
        // follow, and not with the system date.
        QCOMPARE(w->DateEdit1->date(), kadmo::Clock::today());
        QCOMPARE(w->DateEdit2->date(), kadmo::Clock::today());
        principal.hide();
    }

    // The Chart folder cannot be written: the run stops at the first criterion with a box.
    void carpetaSinEscritura()
    {
        QFile bloqueo(carpeta());
        QVERIFY(bloqueo.open(QIODevice::WriteOnly)); // a file where the folder should be
        bloqueo.close();
        Messages::Script s;
        TFRM302* w = abrir();
        // The run must stop at once: going on through the other criteria would show a box for
        // each, and the count below allows just one, naming the first criterion.
        QVERIFY(!w->BitBtn1Click());
        QCOMPARE(s.count(), 1);
        QVERIFY(s.last().text.contains(QStringLiteral("Agrupar por Edades")));
        // Removed so that the tests after this one can have their folder again.
        QFile::remove(carpeta());
    }

    // The row counts sit on both sides of each step. Ages give 385 up to 7 rows, 415 from 8 to 13
    // and 445 from 14, still 445 at 20. Motives take their first step sooner, between 3 and 4.
    // Tissues and tartar give 400 at row counts as far apart as 50 and 2.
    void rangoDelScroll_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("rango");
        QTest::newRow("edades 7") << "est_edad" << 7 << 385;
        QTest::newRow("edades 8") << "est_edad" << 8 << 415;
        QTest::newRow("edades 13") << "est_edad" << 13 << 415;
        QTest::newRow("edades 14") << "est_edad" << 14 << 445;
        QTest::newRow("edades 20") << "est_edad" << 20 << 445;
        QTest::newRow("motivos 3") << "est_motivocons" << 3 << 385;
        QTest::newRow("motivos 4") << "est_motivocons" << 4 << 415;
        QTest::newRow("motivos 9") << "est_motivocons" << 9 << 475;
        QTest::newRow("tejidos") << "est_condtejidos" << 50 << 400;
        QTest::newRow("tartaro") << "est_tartaro" << 2 << 400;
        QTest::newRow("genero fills the box") << "est_genero" << 3 << 0;
    }
    void rangoDelScroll()
    {
        // The range is worked out from the criterion and a row count alone, so no window or data
        // is needed here.
        QFETCH(QString, dataset);
        QFETCH(int, filas);
        QFETCH(int, rango);
        for (const est::Criterio& c : est::criterios())
            if (c.dataset == dataset)
                QCOMPARE(est::rangoVertical(c, filas), rango);
    }
};

// The .moc file is included after it because a Q_OBJECT class declared in a .cpp needs its
// generated code in the same unit.
KADMO_TEST_MAIN(TestTFRM302)
#include "test_tfrm302.moc"
