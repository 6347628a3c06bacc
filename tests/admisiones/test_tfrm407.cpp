// The file-folder labels: the files of a day and of a range across two years, the labels'
// places on the sheet following the calibration, and each calibration change in the
// settings file at once.
#include "testmain.h"

#include "client/admisiones/etiquetas.h"
#include "client/admisiones/tfrm407.h"
#include "datamodulesfixture.h"
#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "prestamos_fixture.h"
#include "revisionreporte.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using kadmo::Messages;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;
using namespace prestamos_fixture;

namespace {
// The fixed clock stands on this day, so files dated kDia are today's files when a window opens.
const QDate kDia(2025, 3, 14);

// A new IniFile is opened at each call, so the tests see what is on disk at that moment and not a
// value the window still holds. A key that is absent comes back as an empty string.
QString ini(const QString& clave)
{
    return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(QStringLiteral("Etiquetas"), clave);
}
} // namespace

// One installation and one set of data modules serve the whole run, and Qt Test runs the slots in
// the order they are declared. Each test that needs a window opens its own, but the calibration it
// sets stays in the settings file for the tests after it.
class TestTfrm407 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    bool m_largos = false; // the day of the longest files is in the clinic

    // Opens a window and checks how many messages its opening gave. The script ends with this
    // function, so a test that expects messages later sets up its own Script after calling it.
    std::unique_ptr<TFRM407> abrir(int avisos = 0)
    {
        Messages::Script s;
        auto w = std::make_unique<TFRM407>();
        // QCOMPARE leaves the enclosing function with a bare return when it fails, which a
        // function returning a pointer cannot have. The lambda takes that return: the failure is
        // recorded and the window is still handed back.
        [&] { QCOMPARE(s.count(), avisos); }();
        return w;
    }
    // Stands in for typing a number and pressing Enter. setText alone never emits returnPressed,
    // so the signal is emitted by hand to run the window's padding and search.
    static void teclear(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->setText(texto);
        emit e->returnPressed();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        apertura::loginDemo();
        // The login year and the clock's year are both 2025, which is the "/25" the tests expect
        // on a number typed without a year.
        kadmo::test::ventanaPrincipal().Year = 2025;
        kadmo::Clock::setFixed(QDateTime(kDia, QTime(9, 0)));
        centroBosque();
        expediente(301, QStringLiteral("00010/25"), QStringLiteral("CA"), QStringLiteral("LOPEZ"),
                   QStringLiteral("DIAZ"), QStringLiteral("ANA"), kDia);
        // Dated a year back, so the search by day leaves it out, while its number falls between
        // 00010/25 and 00020/25 when compared as text.
        expediente(302, QStringLiteral("00015/24"), QStringLiteral("CA"), QStringLiteral("RUIZ"),
                   QStringLiteral("SOTO"), QStringLiteral("PEDRO"), kDia.addYears(-1));
        expediente(303, QStringLiteral("00020/25"), QStringLiteral("CA"), QStringLiteral("MORA"),
                   QStringLiteral("LUNA"), QStringLiteral("EVA"), kDia);
        // Just past 00020/25: counted among today's files, but it must stay out of the ranges that
        // end there.
        expediente(304, QStringLiteral("00021/25"), QStringLiteral("CA"), QStringLiteral("VEGA"), QStringLiteral("PAZ"),
                   QStringLiteral("RAUL"), kDia);
        // Today's date and a number inside the range, but of centre CB: both searches must leave
        // it out.
        expediente(305, QStringLiteral("00012/25"), QStringLiteral("CB"), QStringLiteral("NAVA"),
                   QStringLiteral("ROJO"), QStringLiteral("LUZ"), kDia);
        // Differs from the other CA files of today in the extra last argument. Neither search may
        // count it, although 00013/25 lies inside the range.
        expediente(306, QStringLiteral("00013/25"), QStringLiteral("CA"), QStringLiteral("CRUZ"), QStringLiteral("GIL"),
                   QStringLiteral("OSCAR"), kDia, QStringLiteral("CA"));
    }

    // The modules go before the installation they were set up on, the reverse of initTestCase.
    void cleanupTestCase()
    {
        kadmo::Clock::clearFixed();
        m.reset();
        inst.reset();
    }

    // The number is padded to five digits and the year is added when none was typed. A "5/" counts
    // as typed without a year, and an empty box becomes 00000/25.
    void rellenar_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("numero");
        QTest::newRow("5") << "5"
                           << "00005/25";
        QTest::newRow("123") << "123"
                             << "00123/25";
        // Padding never cuts: a number longer than five digits keeps all of them.
        QTest::newRow("123456") << "123456"
                                << "123456/25";
        QTest::newRow("vacío") << ""
                               << "00000/25";
        QTest::newRow("con año") << "5/25"
                                 << "00005/25";
        QTest::newRow("otro año") << "15/24"
                                  << "00015/24";
        QTest::newRow("sin año tras la diagonal") << "5/"
                                                  << "00005/25";
        QTest::newRow("completo") << "00010/25"
                                  << "00010/25";
    }
    void rellenar()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, numero);
        QCOMPARE(etiquetas::rellenarRango(tecleado, 2025), numero);
    }

    // Opening searches today's files of the login centre, authorised only.
    void porFecha()
    {
        auto w = abrir();
        QCOMPARE(w->windowTitle(), QStringLiteral("Generación de Etiquetas"));
        QCOMPARE(w->DateEdit1->date(), kDia);
        // Three are 301, 303 and 304. The others fall out by date (302), by centre (305) and by
        // the extra argument (306).
        QCOMPARE(w->Label3->text(), QStringLiteral("3"));
        QVERIFY(w->BitBtn1->isEnabled());
        Messages::Script s;
        // No file is dated the day after kDia. The single message expected below also shows that
        // setting the date gives no warning by itself; it comes from BuscarFecha.
        w->DateEdit1->setDate(kDia.addDays(1));
        w->BuscarFecha();
        QCOMPARE(s.texts(), QStringList{TFRM407::SinFecha});
        QCOMPARE(w->Label3->text(), QStringLiteral("0"));
        QVERIFY(!w->BitBtn1->isEnabled());
    }

    // A number typed with its year in a range box is padded and keeps that year: 15/24 to
    // 20/25 takes 00015/24 and 00020/25.
    void rangoConDiagonal()
    {
        auto w = abrir();
        w->RadioRango->setChecked(true);
        Messages::Script s;
        teclear(w->Edit1, QStringLiteral("15/24"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("00015/24"));
        teclear(w->Edit2, QStringLiteral("20/25"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("00020/25"));
        QCOMPARE(s.count(), 0);
        // As text, 00010/25 sorts before 00015/24 and 00021/25 after 00020/25, which leaves 302
        // and 303.
        QCOMPARE(w->Label5->text(), QStringLiteral("2"));
    }

    // 00010/25 to 00020/25 takes 00015/24 too: the numbers are compared as text.
    void porRangoEntreAnios()
    {
        auto w = abrir();
        w->RadioRango->setChecked(true);
        // abrir never calls show, and a child of a window that is not shown is never "visible".
        // isHidden tells whether the panel itself was hidden, so it works here.
        QVERIFY(!w->PanelRango->isHidden());
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
        Messages::Script s;
        teclear(w->Edit1, QStringLiteral("10"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("00010/25"));
        teclear(w->Edit2, QStringLiteral("20"));
        QCOMPARE(w->Edit2->text(), QStringLiteral("00020/25"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(w->Label5->text(), QStringLiteral("3"));
        QVERIFY(w->BitBtn2->isEnabled());

        // Straight to the printer: one label per file, each band below the last.
        RecordingSink sink(RecordingSink::CaptureOutputs);
        // In order: distance from the left edge, distance down from the top of the band, height of
        // a band, and top margin in inches. They are changed after the search, so the print must
        // take them as they stand at the click.
        w->SpinEdit1->setValue(40);
        w->SpinEdit2->setValue(10);
        w->SpinEdit3->setValue(100);
        w->SpinEdit4->setValue(0.75);
        w->BitBtn2->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 1);
        QCOMPARE(sink.last().output, RecordingSink::Output::Print);
        const kadmo::ReportPage& p = sink.page(1);
        QStringList numeros;
        for (const kadmo::ReportPageItem* i : p.findAll(QStringLiteral("Expediente")))
            numeros << i->text;
        QCOMPARE(numeros, (QStringList{"00010/25", "00015/24", "00020/25"}));
        // The page is measured in 96 units to the inch, so a margin of 0.75 puts the first band at
        // 72.
        const double arriba = 0.75 * 96;
        const QList<const kadmo::ReportPageItem*> nums = p.findAll(QStringLiteral("Expediente"));
        const QList<const kadmo::ReportPageItem*> nombres = p.findAll(QStringLiteral("Nombre"));
        const QList<const kadmo::ReportPageItem*> origen = p.findAll(QStringLiteral("Origen"));
        const QList<const kadmo::ReportPageItem*> descr = p.findAll(QStringLiteral("Descr"));
        for (int i = 0; i < 3; ++i) {
            const double banda = arriba + 100.0 * i;
            QCOMPARE(nums.at(i)->rect.topLeft(), QPointF(40, banda + 10));
            QCOMPARE(nombres.at(i)->rect.topLeft(), QPointF(40, banda + 32));
            QCOMPARE(origen.at(i)->rect.topLeft(), QPointF(40, banda + 46));
            QCOMPARE(origen.at(i)->text, QStringLiteral("ORIGEN"));
            QCOMPARE(descr.at(i)->rect.topLeft(), QPointF(98, banda + 46));
            QCOMPARE(descr.at(i)->text, QStringLiteral("CLINICA ARBOLADA"));
        }
        QCOMPARE(nombres.at(1)->text, QStringLiteral("RUIZ SOTO PEDRO"));
        // The bars start 100 units right of the number, on its line.
        double izquierda = 1e9, primeraArriba = 0;
        // Looks for the leftmost bar of the first label. Tops under 72 + 50 = 122 belong to it, as
        // the second label's bars start at 182.
        for (const kadmo::ReportPageItem* b : p.findAll(QStringLiteral("Barras")))
            if (b->rect.top() < arriba + 50 && b->rect.left() < izquierda) {
                izquierda = b->rect.left();
                primeraArriba = b->rect.top();
            }
        QCOMPARE(izquierda, 140.0);
        QCOMPARE(primeraArriba, arriba + 10);

        // "Preliminar" ticked: the preview instead.
        w->CheckBox2->setChecked(true);
        // The same search is printed again without pressing Enter in the range boxes.
        w->BitBtn2->click();
        QCOMPARE(sink.count(), 2);
        QCOMPARE(sink.last().output, RecordingSink::Output::Preview);
    }

    void rangoVacio()
    {
        auto w = abrir();
        w->RadioRango->setChecked(true);
        Messages::Script s;
        teclear(w->Edit1, QStringLiteral("500"));
        teclear(w->Edit2, QStringLiteral("600"));
        // Two Enters but one message: leaving the first box with Enter does not yet report an
        // empty range.
        QCOMPARE(s.texts(), QStringList{TFRM407::SinRango});
        QCOMPARE(w->Label5->text(), QStringLiteral("0"));
        QVERIFY(!w->BitBtn2->isEnabled());
    }

    // Every change is in kadmo.ini while the window is still open, and the next window reads it.
    void calibracion()
    {
        {
            // The inner block destroys this window before the next one opens, so the values
            // checked at the end can come from nowhere but the settings file.
            auto w = abrir();
            w->PageControl1->setCurrentWidget(w->TabSheet3);
            Messages::Script s;
            w->SpinEdit1->setValue(55);
            // The key "alto" holds the distance from the left and "ancho" the distance down the
            // band, as the sample's points below show. Swapping them to suit their names would
            // move the labels of every saved calibration.
            QCOMPARE(ini(QStringLiteral("alto")), QStringLiteral("55"));
            w->SpinEdit2->setValue(12);
            QCOMPARE(ini(QStringLiteral("ancho")), QStringLiteral("12"));
            w->SpinEdit3->setValue(120);
            QCOMPARE(ini(QStringLiteral("banda")), QStringLiteral("120"));
            w->SpinEdit4->setValue(0.75);
            QCOMPARE(ini(QStringLiteral("margen")), QStringLiteral("0.75"));
            QCOMPARE(s.count(), 0);
            // The sample follows.
            QCOMPARE(w->Muestra->expediente(), QPointF(55, 72 + 12));
            // The margin gives 0.75 * 96 = 72; the name is at 12 + 22 = 34 below it and the origin
            // line at 12 + 36 = 48.
            QCOMPARE(w->Muestra->nombre(), QPointF(55, 72 + 34));
            QCOMPARE(w->Muestra->origen(), QPointF(55, 72 + 48));
            // The frame is 2 units shorter than the band of 120.
            QCOMPARE(w->Muestra->marco().height(), 118.0);
            QCOMPARE(w->LabelMargen->text(), QStringLiteral("Margen de la Hoja (Arriba) 0.75"));
        }
        auto w = abrir();
        QCOMPARE(w->SpinEdit1->value(), 55);
        QCOMPARE(w->SpinEdit2->value(), 12);
        QCOMPARE(w->SpinEdit3->value(), 120);
        QCOMPARE(w->SpinEdit4->value(), 0.75);
    }

    // Missing or bad values take the defaults; opening writes nothing.
    void calibracionPorOmision()
    {
        // The earlier tests left their calibration in the file, so the keys are removed or spoiled
        // first. "banda" is not touched, and so it is not checked either.
        inst->removeSetting(QStringLiteral("Etiquetas"), QStringLiteral("alto"));
        inst->setSetting(QStringLiteral("Etiquetas"), QStringLiteral("ancho"), QStringLiteral("diez"));
        inst->removeSetting(QStringLiteral("Etiquetas"), QStringLiteral("margen"));
        auto w = abrir();
        QCOMPARE(w->calibracion().alto, etiquetas::Calibracion{}.alto);
        QCOMPARE(w->calibracion().ancho, etiquetas::Calibracion{}.ancho);
        QCOMPARE(w->calibracion().margen, 0.5);
        // The defaults live in the window alone: the removed key is still absent and the bad text
        // is still there after opening.
        QCOMPARE(ini(QStringLiteral("alto")), QString());
        QCOMPARE(ini(QStringLiteral("ancho")), QStringLiteral("diez"));
    }

    // One sheet as a PDF file, the form a workstation without a printer gets.
    void hojaEnPdf()
    {
        auto w = abrir();
        kadmo::Report r;
        etiquetas::informeEtiquetas(r, w->calibracion());
        // No search is made here: the report prints the day's files that opening the window has
        // already looked up.
        r.setDataset(DMOdonto->ExpxFecha);
        const QString archivo = inst->root() + QStringLiteral("/etiquetas.pdf");
        r.exportPdf(archivo);
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5).startsWith("%PDF"));
        // With this variable set, the sheet is also copied there to be looked at. QFile::copy does
        // not replace a file that already exists.
        if (qEnvironmentVariableIsSet("KADMO_ETIQUETAS_PDF"))
            QFile::copy(archivo, qEnvironmentVariable("KADMO_ETIQUETAS_PDF"));
    }

    // Thirty files of a day with the longest names and centre description the tables allow
    // and the biggest numbers, under calibrations from the default to the edges: each label's
    // texts stay inside its own label, off the bars and off each other, and every number
    // prints whole.
    void etiquetasAlLimite_data()
    {
        QTest::addColumn<int>("alto");
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("banda");
        QTest::addColumn<double>("margen");
        QTest::newRow("por omisión") << 40 << 10 << 96 << 0.5;
        QTest::newRow("corrida a la derecha") << 120 << 10 << 96 << 0.5;
        QTest::newRow("al borde de la hoja") << 0 << 0 << 60 << 0.0;
        // The number still fits, ending by 10 + 14 = 24, but the origin line would start at 46,
        // beyond the band of 40.
        QTest::newRow("banda más corta que la etiqueta") << 40 << 10 << 40 << 0.5;
        QTest::newRow("textos abajo en la banda") << 40 << 40 << 96 << 1.0;
    }
    void etiquetasAlLimite()
    {
        QFETCH(int, alto);
        QFETCH(int, ancho);
        QFETCH(int, banda);
        QFETCH(double, margen);
        // A day other than kDia, and numbers from 99970 to 99999, keep these files out of the
        // counts and ranges of the other tests.
        const QDate dia(2025, 3, 20);
        const int kArchivos = 30;
        // The rows of data share one database, so folios 400 to 429 are inserted in the first row
        // and reused by the rest.
        if (!m_largos) {
            m_largos = true;
            for (int i = 0; i < kArchivos; ++i)
                expediente(400 + i, QStringLiteral("%1/25").arg(99970 + i), QStringLiteral("CA"), largo(20), largo(20),
                           largo(28), dia);
        }
        // Must come before BuscarFecha, so that the search reads the long description.
        clinica(QStringLiteral("update ctroatencion set descr = ? where centro = 'CA'"), {largo(80)});
        auto w = abrir();
        Messages::Script s;
        w->SpinEdit1->setValue(alto);
        w->SpinEdit2->setValue(ancho);
        w->SpinEdit3->setValue(banda);
        w->SpinEdit4->setValue(margen);
        w->DateEdit1->setDate(dia);
        w->BuscarFecha();
        QCOMPARE(w->Label3->text(), QString::number(kArchivos));
        RecordingSink sink(RecordingSink::CaptureOutputs);
        w->BitBtn1->click();
        // Put back as soon as the labels are recorded, because a check that fails below returns
        // from the test at once. The recorded document is not affected.
        clinica(QStringLiteral("update ctroatencion set descr = 'CLINICA ARBOLADA' where centro = 'CA'"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 1);
        const kadmo::ReportDocument& doc = sink.last().document;
        const QString carpeta = qEnvironmentVariable("KADMO_ETIQUETAS_PDF_LARGO");
        if (!carpeta.isEmpty())
            kadmo::PdfSink(carpeta
                           + QStringLiteral("/etiquetas_%1.pdf").arg(QString::fromUtf8(QTest::currentDataTag())))
                .output(doc);
        // Faults are collected and reported together at the end, so one run shows every page and
        // text that is wrong.
        QStringList fallas;
        int numeros = 0;
        const double arriba = margen * 96;
        for (const kadmo::ReportPage& p : doc.pages) {
            // The bars of the page are gathered before any text is looked at, since a text may
            // come ahead of the bars in the list of items.
            QList<QRectF> barras;
            for (const kadmo::ReportPageItem& i : p.items)
                if (i.kind == kadmo::ReportPageItem::Kind::Bar)
                    barras << i.rect;
            for (const kadmo::ReportPageItem& i : p.items) {
                if (i.kind != kadmo::ReportPageItem::Kind::Text)
                    continue;
                numeros += i.name == QLatin1String("Expediente");
                // The label the text belongs to, by where its item starts.
                const int etiqueta = int((i.rect.top() - arriba) / banda);
                // With a margin of 48 and bands of 96, a text whose top is 154 gives (154 - 48) /
                // 96 = 1.1, cut to label 1, which runs from 144 to 240. The margin applies anew on
                // each page.
                const QRectF suya(0, arriba + etiqueta * banda, doc.pageSize().width(), banda);
                for (const QRectF& t : kadmo::prueba::tintaDeTexto(i)) {
                    // One unit of slack is given above and below; at the sides the text must be
                    // wholly within the page.
                    if (!suya.adjusted(0, -1, 0, 1).contains(t))
                        fallas << QStringLiteral("página %1: %2 «%3» sale de su etiqueta")
                                      .arg(p.number)
                                      .arg(i.name, i.text);
                    for (const QRectF& b : barras)
                        if (t.intersects(b)) {
                            fallas << QStringLiteral("página %1: %2 «%3» sobre las barras")
                                          .arg(p.number)
                                          .arg(i.name, i.text);
                            // One fault is enough for each piece of text, however many bars it
                            // crosses.
                            break;
                        }
                }
            }
        }
        // The number needs 14 units below its top. A band with that room must print all thirty and
        // a shorter one none, so a number is never cut. All five rows have the room: the tightest,
        // 40 against 10 + 14, included.
        QCOMPARE(numeros, banda >= ancho + 14 ? kArchivos : 0);
        fallas << kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(fallas.isEmpty(), qPrintable(fallas.join(QLatin1Char('\n'))));
    }
};

KADMO_TEST_MAIN(TestTfrm407)
#include "test_tfrm407.moc"
