/*
 * Lays out small reports in memory and checks what their pages hold: texts in print order,
 * positions, fonts and page counts. A typical test fills a Report with rows or a bare record
 * count, adds bands and items, passes it through record() and looks up the printed items by name.
 * The expected positions come from the band heights and margins given in the test, at 96 units an
 * inch. What is easier to see than to compute, such as text over text or cut figures, goes to the
 * prueba checkers, which have tests of their own here. The clock is fixed before a test and
 * released after it, together with the header texts provider, so neither carries over to the next.
 */
#include "testmain.h"

#include "medidasarial.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/code39.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportheader.h"
#include "platform/report/reportoutput.h"
#include "revisionreporte.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace kadmo;

namespace {

// LINEA runs on through the whole list and does not restart with the note, so it identifies a
// record wherever it prints. For {{1, 10.0}, {1, 20.5}, {2, 7.25}} the rows get LINEA 1, 2 and 3,
// the last one under note 2.
QList<QVariantMap> notes(const QList<QPair<int, double>>& lines)
{
    QList<QVariantMap> rows;
    int n = 0;
    for (const auto& [nota, importe] : lines)
        rows << QVariantMap{{"NOTA", nota}, {"LINEA", ++n}, {"IMPORTE", importe}};
    return rows;
}

// Text is measured as the layout measures it: at the design units' 96 dots an inch.
const QPaintDevice* referencia()
{
    // Built on the first call and kept until the program ends, so the returned address stays
    // valid. QImage holds its resolution in whole dots a metre: 96 / 0.0254 is 3779.5, rounded to
    // 3780, which is 96.01 dots an inch.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dpm = int(std::lround(96 / 0.0254));
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

// Sends the report to a sink that lives only during the call and returns a copy of the last
// document it took. A report that puts out nothing gives an empty document, so last() is not asked
// of an empty sink; a caller that indexes pages relies on there having been output. Calling it
// again after changing the report gives a new layout, which several tests use.
ReportDocument record(Report& report)
{
    RecordingSink sink;
    report.output(sink);
    if (sink.count() == 0)
        return ReportDocument();
    return sink.last().document;
}

// The texts of the items of one name, over all pages, in order.
QStringList textsOf(const ReportDocument& doc, const QString& name)
{
    // Collects the whole value of an item, not the lines printed for it: a text cut at its column
    // still appears here in full. A name that printed nowhere gives an empty list, so a comparison
    // with the expected list also catches missing and repeated items.
    QStringList out;
    for (const ReportPage& page : doc.pages) {
        for (const ReportPageItem* item : page.findAll(name))
            out << item->text;
    }
    return out;
}

// The pointers refer to items inside doc, so doc has to outlive the list and its pages must not be
// altered while the list is in use.
QList<const ReportPageItem*> itemsOf(const ReportDocument& doc, const QString& name)
{
    QList<const ReportPageItem*> out;
    for (const ReportPage& page : doc.pages)
        out << page.findAll(name);
    return out;
}

// Code 39 as the symbology defines it, written out here on its own so that the table in
// the code is checked against it: bar, space, bar ... with n narrow, w wide.
const QMap<QChar, QString> kStandard{
    {'0', "nnnwwnwnn"}, {'2', "nnwwnnnnw"}, {'5', "wnnwwnnnn"}, {'7', "nnnwnnwnw"},
    {'/', "nwnwnnnwn"}, {'A', "wnnnnwnnw"}, {'Z', "nwwnwnnnn"}, {'*', "nwnnwnwnn"},
    {' ', "nwwnnnwnn"}, {'-', "nwnnnnwnw"}, {'%', "nnnwnwnwn"},
};

} // namespace

// QtTest runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data fills the table for the slot of the same name without the ending, which then runs once
// for a row and reads it with QFETCH. The types given to QFETCH must match those of addColumn.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and again before each row of a data table. The expected dates and
    // years further down, such as "Fecha: 04/03/2025" and "KADMO 2025.", rest on this day.
    void init() { Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(10, 30))); }
    void cleanup()
    {
        // QtTest calls this after a failed test too, so a clock moved to 2026 or a provider left
        // installed by a test that stopped halfway does not reach the next one.
        Clock::clearFixed();
        setReportHeaderTextsProvider({});
    }

    // ---------------------------------------------------------------- groups

    void groupBreaksPrintFootersWithTheGroupsSums()
    {
        // One group with heading, lines and footer, and a summary at the end. The same field is
        // added up in both the footer and the summary, which shows that a footer's total starts
        // again with its group while the summary's runs over the whole report.
        Report report(QStringLiteral("Notas"));
        report.setRows(notes({{1, 10.0}, {1, 20.5}, {2, 7.25}, {3, 1.0}, {3, 2.0}, {3, 3.0}}));
        ReportGroup* group = report.addGroup(QStringLiteral("Nota"), 20);
        group->setKeyField(QStringLiteral("NOTA"));
        group->header()->addField(QStringLiteral("Cabecera"), QStringLiteral("NOTA"), QRectF(0, 0, 100, 16));
        ReportBand* footer = group->addFooter(20);
        // Read on the footer's record: the last one of its group, not the next group's first.
        footer->addField(QStringLiteral("PieNota"), QStringLiteral("NOTA"), QRectF(0, 0, 50, 16));
        footer->addTotal(QStringLiteral("Suma"), QStringLiteral("IMPORTE"), QRectF(100, 0, 100, 16));
        // A count needs no field to add up, so none is named. It gives the number of records in
        // the group: 2, 1 and 3.
        ReportTotal* count = footer->addTotal(QStringLiteral("Lineas"), QString(), QRectF(220, 0, 50, 16));
        count->setAggregate(ReportTotal::Aggregate::Count);
        report.addBand(ReportBandType::Detail, 18)
            ->addField(QStringLiteral("Importe"), QStringLiteral("IMPORTE"), QRectF(0, 0, 100, 16));
        report.addBand(ReportBandType::Summary, 20)
            ->addTotal(QStringLiteral("Total"), QStringLiteral("IMPORTE"), QRectF(100, 0, 100, 16));

        const ReportDocument doc = record(report);
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.texts(), (QStringList{"1", "10", "20.5", "1", "$30.50", "2", "2", "7.25", "2", "$7.25", "1", "3",
                                           "1", "2", "3", "3", "$6.00", "3", "$43.75"}));
        QCOMPARE(textsOf(doc, "Lineas"), (QStringList{"2", "1", "3"}));

        // Bands follow one another down the page.
        const QList<const ReportPageItem*> importes = itemsOf(doc, "Importe");
        QCOMPARE(importes.at(1)->rect.top() - importes.at(0)->rect.top(), 18.0);
        // From the second line of note 1 to the heading of note 2 lie that line's own 18 units and
        // the footer's 20, so the two tops are 38 apart.
        QCOMPARE(itemsOf(doc, "Cabecera").at(1)->rect.top() - importes.at(1)->rect.top(), 18.0 + 20.0);
    }

    void anOuterBreakRestartsTheInnerGroup()
    {
        // Note 1 of campus A and note 1 of campus B are two groups: the outer change closes
        // the inner group even though its own key stays the same.
        Report report;
        report.setRows({
            {{"CD", "A"}, {"NOTA", 1}, {"IMPORTE", 5}},
            {{"CD", "A"}, {"NOTA", 1}, {"IMPORTE", 5}},
            {{"CD", "B"}, {"NOTA", 1}, {"IMPORTE", 7}},
            {{"CD", "B"}, {"NOTA", 2}, {"IMPORTE", 1}},
        });
        // Groups nest in the order they are added, the first one outermost. Adding the note before
        // the campus would put the campus inside it and change the order of headings and footers.
        ReportGroup* campus = report.addGroup(QStringLiteral("Campus"), 16);
        campus->setKeyField(QStringLiteral("CD"));
        campus->header()->addField(QStringLiteral("Campus"), QStringLiteral("CD"), QRectF(0, 0, 50, 14));
        campus->addFooter(16)->addTotal(QStringLiteral("SumaCampus"), QStringLiteral("IMPORTE"), QRectF(0, 0, 100, 14));
        ReportGroup* nota = report.addGroup(QStringLiteral("Nota"), 16);
        nota->setKeyField(QStringLiteral("NOTA"));
        nota->header()->addField(QStringLiteral("Nota"), QStringLiteral("NOTA"), QRectF(0, 0, 50, 14));
        nota->addFooter(16)->addTotal(QStringLiteral("SumaNota"), QStringLiteral("IMPORTE"), QRectF(0, 0, 100, 14));
        report.addBand(ReportBandType::Detail, 16);

        const ReportDocument doc = record(report);
        // Footers close from the inside out, so "$10.00" comes twice: note 1 of campus A, then
        // campus A. Had the inner group not restarted at campus B, its note 1 would have gone on
        // adding to 5 + 5 + 7 = 17 instead of printing 7.00.
        QCOMPARE(doc.texts(), (QStringList{"A", "1", "$10.00", "$10.00", "B", "1", "$7.00", "2", "$1.00", "$8.00"}));
    }

    void aGroupWithoutKeyHoldsEveryRecord()
    {
        // No key field is set on the group, so nothing can make it break: its heading prints once
        // before the first record and its footer once after the last, with 1 + 2 + 3 = 6. The
        // detail band has no items and leaves no text between them, yet its records still count in
        // the total.
        Report report;
        report.setRows(notes({{1, 1}, {2, 2}, {3, 3}}));
        ReportGroup* group = report.addGroup(QStringLiteral("Todo"), 10);
        group->header()->addLabel(QStringLiteral("Inicio"), QStringLiteral("inicio"), QRectF(0, 0, 50, 10));
        group->addFooter(12)->addTotal(QStringLiteral("Suma"), QStringLiteral("IMPORTE"), QRectF(0, 0, 80, 12));
        report.addBand(ReportBandType::Detail, 10);
        const ReportDocument doc = record(report);
        QCOMPARE(doc.texts(), (QStringList{"inicio", "$6.00"}));
    }

    void groupsMayStartPagesAndRepeatTheirHeader()
    {
        Report report;
        report.setRows(notes({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}}));
        report.setPageSize(QPageSize(QPageSize::Letter));
        report.setMargins(QMarginsF(0, 0, 0, 0));
        // Letter without margins is 11 inches, 1056 units. The detail height further down comes to
        // (1056 - 40) / 3 - 1 = 337.67, so three lines and the two headings take 1053; the 3 units
        // left over keep a rounding difference from pushing the third line to the next page.
        const double body = report.contentRect().height();
        ReportGroup* group = report.addGroup(QStringLiteral("Nota"), 20);
        group->setKeyField(QStringLiteral("NOTA"));
        group->setStartsNewPage(true);
        group->setReprintHeaderOnNewPage(true);
        group->header()->addField(QStringLiteral("Cabecera"), QStringLiteral("NOTA"), QRectF(0, 0, 50, 14));
        report.addBand(ReportBandType::ColumnHeader, 20)
            ->addLabel(QStringLiteral("Columnas"), QStringLiteral("Importe"), QRectF(0, 0, 80, 14));
        // Three details per page after the column header and the group header.
        report.addBand(ReportBandType::Detail, (body - 40) / 3 - 1)
            ->addField(QStringLiteral("Linea"), QStringLiteral("LINEA"), QRectF(0, 0, 50, 14));

        const ReportDocument doc = record(report);
        QCOMPARE(doc.pageCount(), 3);
        QCOMPARE(doc.pages[0].texts(), (QStringList{"Importe", "1", "1", "2", "3"}));
        QCOMPARE(doc.pages[1].texts(), (QStringList{"Importe", "1", "4", "5"}));
        QCOMPARE(doc.pages[2].texts(), (QStringList{"Importe", "2", "6"}));
    }

    // A heading with room below it for itself but not for its first line goes to the next
    // page with that line; a chain of headings (a campus and its first note) goes whole. A
    // heading repeated on every page is not printed twice for it.
    void aGroupHeadingIsKeptWithWhatFollows_data()
    {
        // The columns say whether a note group is nested in the campus group, whether the campus
        // heading repeats on a new page, which records to print, and the texts the second page
        // must begin with.
        QTest::addColumn<bool>("anidado");
        QTest::addColumn<bool>("repite");
        QTest::addColumn<QList<QVariantMap>>("filas");
        QTest::addColumn<QStringList>("inicio");
        // Builds the records from pairs of key and count. "A/2" means campus A, note 2, and a key
        // without a slash gets note 1. LINEA goes on from one pair to the next: {{"A", 49}, {"B",
        // 3}} numbers campus A from 1 to 49 and starts campus B at 50.
        auto filas = [](QList<QPair<QString, int>> grupos) {
            QList<QVariantMap> out;
            int linea = 0;
            for (const auto& [cd, cuantas] : grupos) {
                const QStringList partes = cd.split('/');
                for (int i = 0; i < cuantas; ++i)
                    out << QVariantMap{{"CD", partes[0]}, {"NOTA", partes.value(1, "1")}, {"LINEA", ++linea}};
            }
            return out;
        };
        // Letter without margins is 1056 high: 49 lines of 20 under a heading of 30 leave 46.
        QTest::newRow("un grupo") << false << false << filas({{"A", 49}, {"B", 3}}) << QStringList{"B", "50"};
        QTest::newRow("un grupo que se repite")
            << false << true << filas({{"A", 49}, {"B", 3}}) << QStringList{"B", "50"};
        // 50 of headings and 47 lines leave 66: both headings but not the line.
        QTest::newRow("cadena de encabezados")
            << true << true << filas({{"A/1", 47}, {"B/1", 3}}) << QStringList{"B", "1", "48"};
        // 49 lines leave 26: the inner heading of 20 but not its line; the outer one repeats.
        QTest::newRow("encabezado interno")
            << true << true << filas({{"A/1", 49}, {"A/2", 3}}) << QStringList{"A", "2", "50"};
    }
    void aGroupHeadingIsKeptWithWhatFollows()
    {
        QFETCH(bool, anidado);
        QFETCH(bool, repite);
        QFETCH(QList<QVariantMap>, filas);
        QFETCH(QStringList, inicio);
        Report report;
        report.setMargins(QMarginsF(0, 0, 0, 0));
        report.setRows(filas);
        ReportGroup* campus = report.addGroup(QStringLiteral("Campus"), 30);
        campus->setKeyField(QStringLiteral("CD"));
        campus->setReprintHeaderOnNewPage(repite);
        campus->header()->addField(QStringLiteral("CabCampus"), QStringLiteral("CD"), QRectF(0, 0, 100, 16));
        // Only the outer group may repeat its heading; the inner one keeps the default. In the row
        // of the inner heading, page two therefore starts with a repeated "A" followed by the
        // moved "2", and not by a repeated note 1.
        if (anidado) {
            ReportGroup* nota = report.addGroup(QStringLiteral("Nota"), 20);
            nota->setKeyField(QStringLiteral("NOTA"));
            nota->header()->addField(QStringLiteral("CabNota"), QStringLiteral("NOTA"), QRectF(20, 0, 100, 16));
        }
        report.addBand(ReportBandType::Detail, 20)
            ->addField(QStringLiteral("Linea"), QStringLiteral("LINEA"), QRectF(40, 0, 60, 16));

        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        // The second page is compared only as far as the row's texts go, since further lines
        // follow them. The bands are checked as well: page one must end in a line, not in a
        // heading left behind, and page two must begin with a heading.
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(doc.pages[1].texts().mid(0, inicio.size()), inicio);
        QCOMPARE(doc.pages[0].items.last().band, ReportBandType::Detail);
        QCOMPARE(doc.pages[1].items.first().band, ReportBandType::GroupHeader);
        // Every line printed once, in order, none lost with the heading that moved.
        QStringList lineas;
        for (int i = 1; i <= filas.size(); ++i)
            lineas << QString::number(i);
        // A comparison of the full list from 1 to the number of records finds a line that was
        // lost, doubled or moved out of order when the layout took the heading back from the first
        // page.
        QCOMPARE(textsOf(doc, "Linea"), lineas);
        // The page starts where the heading was printed: at the top of the paper.
        QCOMPARE(doc.pages[1].items.first().rect.top(), 0.0);
    }

    // A record whose line is not printed leaves its headings whole on their own (a centre's
    // area without discounted classes): the next group's heading still goes to the next page
    // with what it heads, however many such headings came before it.
    void aHeadingAfterHeadingsWithoutLinesIsKeptWithWhatFollows_data()
    {
        // Fills the first page with headings whose lines are not printed, so that the next heading
        // would just fit and its line would not. CON tells the detail's handler whether a record's
        // line prints; the records without one carry LINEA 0, a number that must not show up.
        QTest::addColumn<bool>("anidado");
        QTest::addColumn<QList<QVariantMap>>("filas");
        QTest::addColumn<QStringList>("inicio");
        QTest::addColumn<QString>("ultimo"); // the heading that ends the first page
        auto fila = [](const QString& cd, int nota, int linea, bool con) {
            return QVariantMap{{"CD", cd}, {"NOTA", nota}, {"LINEA", linea}, {"CON", con}};
        };
        // Letter without margins is 1056 high. 34 campus headings of 30 without lines leave
        // 36: campus B's heading but not its line.
        QList<QVariantMap> campus;
        // The keys run from A00 to A33 and are all different, so each record opens a group of its
        // own. At 30 units a heading, the 34 of them take 1020 of the 1056.
        for (int i = 0; i < 34; ++i)
            campus << fila(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')), 1, 0, false);
        campus << fila("B", 7, 1, true) << fila("B", 7, 2, true);
        QTest::newRow("encabezados sin líneas") << false << campus << QStringList{"B", "1"} << "A33";
        // Campus A and 49 notes of 20 without lines leave 46: campus B's heading but not its
        // first note's with its line.
        QList<QVariantMap> notas;
        for (int i = 1; i <= 49; ++i)
            notas << fila("A", i, 0, false);
        // The heading of campus A and the 49 notes take 30 + 49 × 20 = 1010 units. Campus B needs
        // 30 + 20 + 20 = 70 for its two headings and first line, so all three go over, and note 49
        // is the last text of page one.
        notas << fila("B", 7, 1, true) << fila("B", 7, 2, true);
        QTest::newRow("notas sin líneas") << true << notas << QStringList{"B", "7", "1"} << "49";
    }
    void aHeadingAfterHeadingsWithoutLinesIsKeptWithWhatFollows()
    {
        QFETCH(bool, anidado);
        QFETCH(QList<QVariantMap>, filas);
        QFETCH(QStringList, inicio);
        QFETCH(QString, ultimo);
        Report report;
        report.setMargins(QMarginsF(0, 0, 0, 0));
        report.setRows(filas);
        ReportGroup* campus = report.addGroup(QStringLiteral("Campus"), 30);
        campus->setKeyField(QStringLiteral("CD"));
        campus->header()->addField(QStringLiteral("CabCampus"), QStringLiteral("CD"), QRectF(0, 0, 100, 16));
        if (anidado) {
            ReportGroup* nota = report.addGroup(QStringLiteral("Nota"), 20);
            nota->setKeyField(QStringLiteral("NOTA"));
            nota->header()->addField(QStringLiteral("CabNota"), QStringLiteral("NOTA"), QRectF(20, 0, 100, 16));
        }
        ReportBand* detail = report.addBand(ReportBandType::Detail, 20);
        detail->addField(QStringLiteral("Linea"), QStringLiteral("LINEA"), QRectF(40, 0, 60, 16));
        // Returning false leaves out the line of that record but not the headings of the groups it
        // opens. The handler reads the field through the report, which stands on the record being
        // printed at that moment.
        detail->setBeforePrint([&](ReportBand&) { return report.fieldValue("CON").toBool(); });

        const ReportDocument doc = record(report);
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(doc.pages[0].items.last().text, ultimo);
        QCOMPARE(doc.pages[1].texts().mid(0, inicio.size()), inicio);
        QCOMPARE(textsOf(doc, "Linea"), (QStringList{"1", "2"}));
        // The heading that moved must be gone from the first page; printed there and again on the
        // second, it would count twice.
        QCOMPARE(textsOf(doc, "CabCampus").count("B"), 1);
    }

    // The checker names a heading left at the foot of a page whose group goes on after it.
    void theCheckerSeesAHeadingAloneAtTheFoot()
    {
        // The pages are put together by hand, without a Report, so that the checker gets a fault
        // the layout itself is meant to avoid. The two headings in a row are reported as one,
        // "CAMPUS B NOTA 1", and the page footer after them does not count as a line that follows.
        ReportDocument doc;
        doc.pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
        // The printed lines hold the same words as the text; otherwise the checker could report a
        // cut text besides the heading under test.
        auto texto = [](const QString& t, double top, ReportBandType band) {
            ReportPageItem item;
            item.text = t;
            item.lines = QStringList{t};
            item.rect = QRectF(40, top, 200, 16);
            item.band = band;
            return item;
        };
        ReportPage uno;
        uno.number = 1;
        uno.items << texto("LINEA 1", 40, ReportBandType::Detail)
                  << texto("CAMPUS B", 1000, ReportBandType::GroupHeader)
                  << texto("NOTA 1", 1016, ReportBandType::GroupHeader)
                  << texto("KADMO 2025.", 1030, ReportBandType::PageFooter);
        // The footer starts at 1030 while "NOTA 1" reaches down to 1032. Moved to the right, past
        // the 240 where the headings end, it no longer overlaps them, and the lone heading stays
        // the single defect found.
        uno.items.last().rect.moveLeft(400);
        ReportPage dos;
        dos.number = 2;
        dos.items << texto("LINEA 2", 40, ReportBandType::Detail);
        doc.pages << uno << dos;
        QCOMPARE(prueba::defectosDeImpresion(doc),
                 QStringList{"página 1: el encabezado de grupo «CAMPUS B NOTA 1» queda solo al pie de la página"});
        // Followed on its page by its first line it is sound.
        doc.pages[0].items.insert(3, texto("LINEA 2", 1032, ReportBandType::Detail));
        // Index 3 places the line after "NOTA 1" and before the page footer. Its top, 1032, is
        // exactly where that heading ends, so no overlap takes the place of the defect that went
        // away.
        QVERIFY(prueba::defectosDeImpresion(doc).isEmpty());
    }

    void detailRunsOverADataset()
    {
        // The order of these declarations matters: at the end the report goes first, then the
        // dataset, then the connection, and last the folder with the database file. The report
        // holds a pointer to the dataset and the dataset one to the connection.
        QTemporaryDir dir;
        const QString path = dir.filePath("report.fdb");
        createFirebirdDatabase(path, "SYSDBA", "masterkey");
        Connection conn("reporte", DriverKind::Firebird);
        conn.setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        // The file numbers fill char(8) exactly, so no padding blanks get into the expected texts.
        // The amounts are numeric with two decimals: 10.50 + 1.25 prints as $11.75.
        runSqlScript(conn, "create table prestamo (expediente char(8), alumno varchar(40), importe numeric(18,2));\n"
                           "insert into prestamo values ('00001/25', 'Ana', 10.50);\n"
                           "insert into prestamo values ('00001/25', 'Beto', 1.25);\n"
                           "insert into prestamo values ('00002/25', 'Carla', 2.00);\n");
        Dataset ds("Prestamos");
        ds.setConnection(&conn);
        // A group breaks where its key differs from the record before, so the query has to sort by
        // expediente first. Unsorted, one file number could come out as several groups, each with
        // a part of the sum.
        ds.setSql("select expediente, alumno, importe from prestamo order by expediente, alumno");
        ds.open();
        // Standing on record 2 before printing shows two things: the report still begins with the
        // first record, and it puts the dataset back on 2 when it is done.
        ds.setRecNo(2);

        Report report;
        report.setDataset(&ds);
        ReportGroup* group = report.addGroup(QStringLiteral("Exp"), 16);
        group->setKeyField(QStringLiteral("EXPEDIENTE"));
        group->header()->addField(QStringLiteral("Exp"), QStringLiteral("EXPEDIENTE"), QRectF(0, 0, 80, 14));
        group->addFooter(16)->addTotal(QStringLiteral("Suma"), QStringLiteral("IMPORTE"), QRectF(0, 0, 80, 14));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
        detail->addField(QStringLiteral("Alumno"), QStringLiteral("ALUMNO"), QRectF(0, 0, 80, 14));
        QStringList seen;
        // A handler reads the dataset itself, which stands on the record being printed.
        detail->setBeforePrint([&](ReportBand&) {
            seen << ds.fieldByName("ALUMNO").asString();
            return true;
        });

        const ReportDocument doc = record(report);
        QCOMPARE(doc.texts(), (QStringList{"00001/25", "Ana", "Beto", "$11.75", "00002/25", "Carla", "$2.00"}));
        QCOMPARE(seen, (QStringList{"Ana", "Beto", "Carla"}));
        QCOMPARE(ds.recNo(), 2); // left where it was
    }

    void anUnknownFieldIsAnError()
    {
        Report report;
        report.setRows(notes({{1, 1}}));
        report.addBand(ReportBandType::Detail, 16)
            ->addField(QStringLiteral("X"), QStringLiteral("NOEXISTE"), QRectF(0, 0, 50, 14));
        // The band and its field are set up outside the try, so a misspelt field is accepted there
        // and found when the report is laid out. QFAIL is reached if prepare() returns without an
        // error; the message has to name the field so that it can be found in the design.
        try {
            report.prepare();
            QFAIL("sin error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains("NOEXISTE"), qPrintable(e.message()));
        }
    }

    void valuesPrintAsTheReportsShowThem_data()
    {
        // The column "money" is left empty for the dates and the text, which are not checked as
        // amounts. A null is the case where the two forms differ most: blank as a plain value, but
        // $0.00 as money.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("money");
        QTest::newRow("nulo") << QVariant() << ""
                              << "$0.00";
        QTest::newRow("fecha") << QVariant(QDate(2025, 1, 9)) << "09/01/2025"
                               << "";
        QTest::newRow("fecha y hora") << QVariant(QDateTime(QDate(2025, 1, 9), QTime(8, 5, 3))) << "09/01/2025 08:05:03"
                                      << "";
        QTest::newRow("decimal") << QVariant(1234.5) << "1234.5"
                                 << "$1,234.50";
        // The default short form of this double would be 1e+06; a report has to show its digits.
        QTest::newRow("millón") << QVariant(1e6) << "1000000"
                                << "$1,000,000.00";
        QTest::newRow("entero") << QVariant(42) << "42"
                                << "$42.00";
        QTest::newRow("texto") << QVariant("00007/25") << "00007/25"
                               << "";
    }
    void valuesPrintAsTheReportsShowThem()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, plain);
        QFETCH(QString, money);
        QCOMPARE(formatReportValue(value), plain);
        if (!money.isEmpty())
            QCOMPARE(formatReportMoney(value), money);
    }

    // ---------------------------------------------------------------- band heights

    void aMemoGrowsItsBand()
    {
        Report report;
        // The report has no rows at all, just a number of records to run through. The handler
        // tells them apart by recordNumber(), which starts at 1, and gives the first five lines of
        // text and the second a single one.
        report.setRecordCount(2);
        ReportBand* detail = report.addBand(ReportBandType::Detail, 20);
        ReportMemo* memo = detail->addMemo(QStringLiteral("Memo"), QRectF(0, 2, 200, 14));
        memo->setStretch(true);
        ReportLabel* below = detail->addLabel(QStringLiteral("Siguiente"), QStringLiteral("x"), QRectF(300, 0, 20, 14));
        Q_UNUSED(below);
        detail->setBeforePrint([&](ReportBand&) {
            memo->setLines(report.recordNumber() == 1
                               ? QStringList{"Empleado:", "Juan Pérez", "Dependencia:", "Rectoría", "***BASE***"}
                               : QStringList{"una"});
            return true;
        });
        const ReportDocument doc = record(report);
        const QList<const ReportPageItem*> memos = itemsOf(doc, "Memo");
        QCOMPARE(memos.size(), 2);
        QCOMPARE(memos[0]->lines.size(), 5);
        // The grown band ends where its memo ends: the 2 units above the memo plus five lines. The
        // 4 units designed below it, from 16 to 20, are not added on top. The next check makes
        // sure that this really exceeds the designed 20, or the test would prove nothing.
        const double grown = 2 + 5 * memos[0]->lineHeight;
        QVERIFY(grown > 20);
        QCOMPARE(memos[0]->rect.height(), 5 * memos[0]->lineHeight);
        // The second record starts below the grown band.
        QCOMPARE(memos[1]->rect.top() - memos[0]->rect.top(), grown);
        // A memo that does not stretch keeps its band and prints the lines that fit.
        memo->setStretch(false);
        // The same report is laid out again with one setting changed. In its fixed height of 14
        // the memo has room for a single line, so the other four are dropped and the records are
        // back at 20 units from each other.
        const ReportDocument fixed = record(report);
        const QList<const ReportPageItem*> kept = itemsOf(fixed, "Memo");
        QCOMPARE(kept[0]->lines, QStringList{"Empleado:"});
        QCOMPARE(kept[1]->rect.top() - kept[0]->rect.top(), 20.0);
    }

    // A concept that wraps makes its row taller: the totals line designed below it moves down
    // by the growth, its amount with it, and the band grows; the amount beside the concept
    // stays on the concept's first line.
    void whatGrowsPushesDownWhatIsBelowIt_data()
    {
        // The number of lines is a lower limit, because the exact wrapping depends on the measures
        // of the font; just the row that fits is held to exactly 1.
        QTest::addColumn<QString>("concepto");
        QTest::addColumn<int>("lineas");
        QTest::newRow("cabe") << "CONSULTA" << 1;
        QTest::newRow("varias lineas") << "PAGO DE ANTICIPO: ENDODONCIA MULTIRRADICULAR CON REHABILITACION" << 3;
        QTest::newRow("muy largo") << QString("TRATAMIENTO DE CONDUCTOS ").repeated(8).trimmed() << 8;
    }
    void whatGrowsPushesDownWhatIsBelowIt()
    {
        QFETCH(QString, concepto);
        QFETCH(int, lineas);
        Report report;
        report.setRecordCount(2);
        ReportBand* detail = report.addBand(ReportBandType::Detail, 40);
        ReportLabel* c = detail->addLabel(QStringLiteral("Concepto"), concepto, QRectF(0, 0, 150, 15));
        c->setWordWrap(true);
        c->setStretch(true);
        detail->addLabel(QStringLiteral("Cargo"), QStringLiteral("$1,500.00"), QRectF(160, 0, 80, 15))
            ->setAlignment(Qt::AlignRight);
        detail->addShape(QStringLiteral("Raya"), ReportShape::Shape::HorizontalLine, QRectF(0, 16, 240, 2));
        detail->addLabel(QStringLiteral("Total"), QStringLiteral("TOTAL:"), QRectF(0, 19, 150, 15));
        detail->addLabel(QStringLiteral("Suma"), QStringLiteral("$1,500.00"), QRectF(160, 19, 80, 15))
            ->setAlignment(Qt::AlignRight);
        // Written when the page is known, it moves with its row all the same.
        detail->addSysData(QStringLiteral("Hoja"), ReportSysData::Data::PageNumberOfCount, QRectF(250, 19, 60, 15));
        // A column to the side that nothing grows above keeps its place.
        detail->addLabel(QStringLiteral("Lado"), QStringLiteral("ABONO"), QRectF(300, 26, 60, 14));
        // Sets one font on the items that carry text, after they have all been added. The rule is
        // a shape without a font, and the cast passes it over.
        for (ReportItem* item : detail->items()) {
            if (auto* text = dynamic_cast<ReportTextItem*>(item))
                text->setFont(QFont(QStringLiteral("Arial"), 8));
        }
        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        QVERIFY(prueba::textosRecortados(doc).isEmpty());

        const ReportPage& page = doc.pages[0];
        const QList<const ReportPageItem*> conceptos = page.findAll("Concepto");
        QCOMPARE(conceptos.size(), 2);
        const ReportPageItem* con = conceptos[0];
        if (lineas == 1)
            QCOMPARE(con->lines.size(), 1);
        QVERIFY(con->lines.size() >= lineas);
        // From here on the number of lines really printed replaces the expected minimum, so that
        // the positions below are worked out from the layout's own wrapping.
        lineas = int(con->lines.size());
        const double top = con->rect.top();
        // The growth is what the lines need beyond the designed 15 units, and zero when they fit.
        // With three lines of 14, say, it would be 42 - 15 = 27, and the totals row designed at 19
        // would print at 46.
        const double growth = std::max(0.0, lineas * con->lineHeight - 15);
        const double lastLine = top + lineas * con->lineHeight;
        QCOMPARE(page.find("Cargo")->rect.top(), top);
        // "Lado" is designed lower than the concept, at 26, but starts at 300 across while the
        // concept ends at 150. As nothing above it grows, it stays where it was drawn.
        QCOMPARE(page.find("Lado")->rect.top(), top + 26);
        // The rule's box begins at 16 and is 2 high, and the line is drawn through its middle:
        // hence 17.
        QCOMPARE(page.find("Raya")->rect.top(), top + 17 + growth);
        QVERIFY(page.find("Raya")->rect.top() >= lastLine - 0.01);
        QCOMPARE(page.find("Total")->rect.top(), top + 19 + growth);
        QCOMPARE(page.find("Suma")->rect.top(), page.find("Total")->rect.top());
        QCOMPARE(page.find("Hoja")->rect.top(), page.find("Total")->rect.top());
        QCOMPARE(page.find("Hoja")->text, QStringLiteral("1 de 1"));
        // The next record starts below the grown band.
        QCOMPARE(conceptos[1]->rect.top() - top, std::max(40.0, 34 + growth));
    }

    // A frame around a concept that wraps, and the rule between its columns, grow with it;
    // what is below the frame moves down by as much.
    void aFrameGrowsWithWhatItHolds_data()
    {
        QTest::addColumn<QString>("concepto");
        QTest::newRow("cabe") << "CONSULTA";
        QTest::newRow("largo") << "PAGO DE ANTICIPO: ENDODONCIA MULTIRRADICULAR CON REHABILITACION COMPLETA";
    }
    void aFrameGrowsWithWhatItHolds()
    {
        QFETCH(QString, concepto);
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 54);
        // The frame spans 0 to 36 and the concept lies inside it, from 2 to 17; the signature
        // begins at 38, below the frame. What encloses the growing text is stretched, and what
        // starts under it is moved.
        detail->addShape(QStringLiteral("Marco"), ReportShape::Shape::Rectangle, QRectF(0, 0, 240, 36));
        detail->addShape(QStringLiteral("Division"), ReportShape::Shape::VerticalLine, QRectF(154, 0, 2, 36));
        ReportLabel* c = detail->addLabel(QStringLiteral("Concepto"), concepto, QRectF(2, 2, 150, 15));
        c->setWordWrap(true);
        c->setStretch(true);
        detail->addLabel(QStringLiteral("Cargo"), QStringLiteral("$1,500.00"), QRectF(158, 2, 80, 15))
            ->setAlignment(Qt::AlignRight);
        detail->addLabel(QStringLiteral("Debajo"), QStringLiteral("FIRMA"), QRectF(0, 38, 100, 15));
        for (ReportItem* item : detail->items()) {
            if (auto* text = dynamic_cast<ReportTextItem*>(item))
                text->setFont(QFont(QStringLiteral("Arial"), 8));
        }
        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        const ReportPage& page = doc.pages[0];
        const ReportPageItem* con = page.find("Concepto");
        const double growth = std::max(0.0, con->lines.size() * con->lineHeight - 15);
        // The length of the concept tells the two rows apart: "CONSULTA" must not grow and the
        // long one must. Without this check, a concept that failed to wrap would pass with a
        // growth of 0.
        QCOMPARE(growth > 0, concepto.size() > 20);
        const double top = page.find("Marco")->rect.top();
        // Frame and column rule gain the same height and keep their tops. With four lines of 14,
        // for example, the growth is 56 - 15 = 41: both become 77 high and the signature prints at
        // 79, while the amount beside the concept stays at 2.
        QCOMPARE(page.find("Marco")->rect.height(), 36 + growth);
        QCOMPARE(page.find("Division")->rect.height(), 36 + growth);
        QVERIFY(con->rect.bottom() <= page.find("Marco")->rect.bottom());
        QCOMPARE(page.find("Cargo")->rect.top(), top + 2);
        QCOMPARE(page.find("Debajo")->rect.top(), top + 38 + growth);
    }

    void longTextWrapsWithinTheWidth()
    {
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 10);
        ReportLabel* label = detail->addLabel(
            QStringLiteral("Desc"), QStringLiteral("LIMPIEZA DENTAL CON APLICACION DE FLUOR Y REVISION GENERAL"),
            QRectF(10, 0, 120, 14));
        label->setWordWrap(true);
        label->setStretch(true);
        const ReportDocument doc = record(report);
        const ReportPageItem* item = doc.pages[0].find("Desc");
        QVERIFY(item->lines.size() >= 3);
        // Joining the lines with blanks gives back the original text, so the breaks fall between
        // words and no word is lost, split or repeated.
        QCOMPARE(item->lines.join(' '), label->text());
        QVERIFY(item->rect.height() >= item->lines.size() * item->lineHeight);
    }

    // A label that neither wraps nor follows its text never prints past its right edge, so a
    // long value cannot run over the next column: its line is cut there, whatever the
    // alignment; a short one prints whole. The text of the item stays the whole value.
    void aLongValueIsCutAtItsColumn_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::newRow("izquierda") << int(Qt::AlignLeft);
        QTest::newRow("derecha") << int(Qt::AlignRight);
        QTest::newRow("centro") << int(Qt::AlignHCenter);
    }
    void aLongValueIsCutAtItsColumn()
    {
        QFETCH(int, alignment);
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
        const QString largo
            = QStringLiteral("PAGO DE ANTICIPO: ENDODONCIA MULTIRRADICULAR CON REHABILITACION COMPLETA");
        ReportLabel* concepto = detail->addLabel(QStringLiteral("Concepto"), largo, QRectF(160, 0, 275, 15));
        concepto->setAlignment(Qt::Alignment(alignment));
        detail->addLabel(QStringLiteral("Cargo"), QStringLiteral("$1,500.00"), QRectF(440, 0, 90, 15))
            ->setAlignment(Qt::AlignRight);
        const ReportDocument doc = record(report);
        const ReportPageItem* c = doc.pages[0].find("Concepto");
        const ReportPageItem* cargo = doc.pages[0].find("Cargo");
        QCOMPARE(c->text, largo);
        QCOMPARE(c->lines.size(), 1);
        // The printed line is the beginning of the text in all three alignments: even when aligned
        // right or centred, it loses its end and not its start. The lower limit of 20 characters
        // shows that the column is put to use and not left nearly empty.
        QVERIFY(largo.startsWith(c->lines[0]));
        QVERIFY(c->lines[0].size() > 20 && c->lines[0].size() < largo.size());
        // The printed font is measured on the same 96-dot device as the layout, so its widths can
        // be compared with the item's. The 0.01 allows for the rounding of the sums.
        const QFontMetricsF fm(c->font, referencia());
        QVERIFY(fm.horizontalAdvance(c->lines[0]) <= c->rect.width() + 0.01);
        QVERIFY(c->rect.right() <= cargo->rect.left());
        QCOMPARE(cargo->lines, QStringList{"$1,500.00"});
    }

    // The reports name Arial, which this system's machines do not have: the face that prints
    // in its place measures as Arial does, or the designed columns cut their texts.
    void arialPrintsWithArialsMeasures_data() { prueba::agregarMedidasDeArial(); }
    void arialPrintsWithArialsMeasures()
    {
        QFETCH(QString, texto);
        QFETCH(bool, negrita);
        QFETCH(double, unidades);
        prueba::verificarMedidaDeArial(texto, negrita, unidades, referencia());
    }

    // A figure cut short reads as another figure: one too wide for its column prints whole
    // in a smaller size, inside the column, level with the row; one that fits keeps its size.
    void aFigureTooWideShrinksInsideItsColumn_data()
    {
        // The column "ancho" is the width given to the figure, and "achica" says whether the font
        // has to become smaller for it. The last row is the counterpart, where the size must stay
        // as designed.
        QTest::addColumn<QString>("figura");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wordWrap");
        QTest::addColumn<bool>("achica");
        QTest::newRow("importe a la derecha") << "$1,234,567.89" << 64.0 << int(Qt::AlignRight) << false << true;
        QTest::newRow("negativo al centro") << "-1,500,000.00" << 62.0 << int(Qt::AlignHCenter) << false << true;
        QTest::newRow("fecha a la izquierda") << "15/03/2026" << 44.0 << int(Qt::AlignLeft) << false << true;
        // Word wrap is on here, but a figure is still kept on one line: it shrinks instead of
        // breaking after the slash.
        QTest::newRow("expediente que se ajusta") << "00007/25" << 36.0 << int(Qt::AlignLeft) << true << true;
        QTest::newRow("cabe entero") << "$1,500.00" << 90.0 << int(Qt::AlignRight) << false << false;
    }
    void aFigureTooWideShrinksInsideItsColumn()
    {
        QFETCH(QString, figura);
        QFETCH(double, ancho);
        QFETCH(int, alignment);
        QFETCH(bool, wordWrap);
        QFETCH(bool, achica);
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
        // The neighbours leave 2 units free at either side: this one ends at 98, the figure's
        // column starts at 100, and the next text begins 2 past its end. Ink that runs out of the
        // column further than that meets a neighbour, which the checker reports.
        detail->addLabel(QStringLiteral("Antes"), QStringLiteral("CONCEPTO"), QRectF(0, 0, 98, 15));
        ReportLabel* cifra = detail->addLabel(QStringLiteral("Cifra"), figura, QRectF(100, 0, ancho, 15));
        cifra->setAlignment(Qt::Alignment(alignment));
        cifra->setWordWrap(wordWrap);
        detail->addLabel(QStringLiteral("Despues"), QStringLiteral("ABONO"), QRectF(102 + ancho, 0, 60, 15));
        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        // With this variable set, the case is also written as a PDF for looking at, with the row's
        // name added to the given path. Unset, it has no effect on the test.
        if (const QString salida = qEnvironmentVariable("KADMO_PDF_CIFRAS"); !salida.isEmpty())
            report.exportPdf(salida + "-" + QTest::currentDataTag() + ".pdf");
        const ReportPageItem* c = doc.pages[0].find("Cifra");
        const ReportPageItem* antes = doc.pages[0].find("Antes");
        QCOMPARE(c->lines, QStringList{figura});
        const double disenio = cifra->font().pointSizeF();
        if (achica) {
            QVERIFY2(c->font.pointSizeF() < disenio, qPrintable(QString::number(c->font.pointSizeF())));
            // A figure may shrink to 0.6 of its designed size and no further; the next test takes
            // one to that limit.
            QVERIFY(c->font.pointSizeF() >= 0.6 * disenio);
        } else {
            QCOMPARE(c->font.pointSizeF(), disenio);
        }
        const QList<QRectF> tinta = prueba::tintaDeTexto(*c);
        QCOMPARE(tinta.size(), 1);
        // The first label stands at 0 in the band, so its left edge on the page is the band's,
        // margin included. Adding 100 gives the left edge of the figure's column and adding its
        // width gives the right one.
        QVERIFY(tinta[0].left() >= antes->rect.left() + 100 - 0.01);
        QVERIFY(tinta[0].right() <= antes->rect.left() + 100 + ancho + 0.01);
        // Smaller, it still sits on the row's baseline.
        const QFontMetricsF grande(antes->font, referencia());
        const QFontMetricsF chica(c->font, referencia());
        // Top plus ascent is the baseline. The smaller font has a smaller ascent, so its box must
        // start lower: with ascents of 12 and 9, for example, by 3 units. Equal tops would make
        // the figure float above the words beside it.
        QCOMPARE(c->rect.top() + chica.ascent(), antes->rect.top() + grande.ascent());
        QVERIFY(c->rect.bottom() <= antes->rect.bottom() + 0.01);
    }

    // Past the smallest size that still reads, a figure prints whole at that size: better a
    // figure the checker shows over its neighbour than one that reads as another.
    void aFigureNeverShrinksPastItsFloor()
    {
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
        ReportLabel* cifra
            = detail->addLabel(QStringLiteral("Cifra"), QStringLiteral("$123,456,789,012.00"), QRectF(100, 0, 30, 15));
        cifra->setPointSize(10);
        const ReportDocument doc = record(report);
        const ReportPageItem* c = doc.pages[0].find("Cifra");
        QCOMPARE(c->lines, QStringList{"$123,456,789,012.00"});
        // The design size is 10 points, and 0.6 of it is 6. The column is just 30 units wide for
        // nineteen characters, so the limit decides the size here and not the width.
        QCOMPARE(c->font.pointSizeF(), 6.0);
        QVERIFY(prueba::textosRecortados(doc).isEmpty());
    }

    // A text cut inside a number would read as another number: the whole text prints smaller
    // when it fits so, else it is cut before the number; a cut between words stays as it was.
    void aNumberInsideATextIsNotCutShort_data()
    {
        // The first row shrinks whole into a column as wide as "Fecha: 04/0". The second is far
        // too long for that, so it keeps its 9 points and goes back from "NOTA 3-15" to "NOTA". In
        // the third the cut falls before 1520 on its own and no digit is lost.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("cabe");    // the beginning the column is as wide as
        QTest::addColumn<QString>("impreso"); // empty: the whole text, smaller
        QTest::newRow("fecha con su rotulo") << "Fecha: 04/03/2025"
                                             << "Fecha: 04/0"
                                             << "";
        QTest::newRow("nota en un concepto largo")
            << "NOTA 3-1520 PAGO DE ANTICIPO DE ENDODONCIA MULTIRRADICULAR CON REHABILITACION"
            << "NOTA 3-15"
            << "NOTA";
        QTest::newRow("corte entre palabras") << "PAGO NOTA 1520"
                                              << "PAGO NOTA "
                                              << "PAGO NOTA";
    }
    void aNumberInsideATextIsNotCutShort()
    {
        QFETCH(QString, texto);
        QFETCH(QString, cabe);
        QFETCH(QString, impreso);
        const QFont fuente(QStringLiteral("Arial"), 9);
        // The column is as wide as the given beginning really measures, which makes the cut fall
        // at a known character whatever font stands in for Arial. The extra 0.5 keeps that
        // beginning from missing its column by a rounding difference.
        const double ancho = QFontMetricsF(fuente, referencia()).horizontalAdvance(cabe) + 0.5;
        Report report;
        ReportBand* detail = report.addBand(ReportBandType::Detail, 16);
        ReportLabel* label = detail->addLabel(QStringLiteral("Texto"), texto, QRectF(0, 0, ancho, 15));
        label->setFont(fuente);
        detail->addLabel(QStringLiteral("Junto"), QStringLiteral("$1.00"), QRectF(ancho + 2, 0, 60, 15))
            ->setFont(fuente);
        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        const ReportPageItem* item = doc.pages[0].find("Texto");
        if (impreso.isEmpty()) {
            QCOMPARE(item->lines, QStringList{texto});
            QVERIFY(item->font.pointSizeF() < 9);
        } else {
            QCOMPARE(item->lines, QStringList{impreso});
            QCOMPARE(item->font.pointSizeF(), 9.0);
        }
        for (const QRectF& ink : prueba::tintaDeTexto(*item))
            QVERIFY(ink.right() <= ancho + doc.pages[0].find("Texto")->rect.left() + 0.01);
    }

    // The checker the reports' tests rely on sees what a reader would: a text grown over
    // its neighbour, ink off the paper, a figure whose printed lines lost digits.
    void theCheckerSeesTextOverTextAndCutFigures()
    {
        // Nothing here stretches or wraps, so what is found comes from the design. The name
        // follows its text out of a 60-unit column and over the amount at 70, and the text at 5000
        // lies beyond the paper. The label at 300 has room around it, so exactly two defects are
        // expected.
        Report report;
        report.setMargins(QMarginsF(0, 0, 0, 0));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 20);
        detail
            ->addLabel(QStringLiteral("Nombre"), QStringLiteral("RAMIREZ FLORES MARIA DE LOS ANGELES"),
                       QRectF(0, 0, 60, 15))
            ->setAutoSize(true);
        detail->addLabel(QStringLiteral("Importe"), QStringLiteral("$1,500.00"), QRectF(70, 0, 90, 15));
        detail->addLabel(QStringLiteral("Lejos"), QStringLiteral("FUERA"), QRectF(5000, 0, 90, 15));
        detail->addLabel(QStringLiteral("Solo"), QStringLiteral("CLINICA"), QRectF(300, 0, 90, 15));
        const QStringList defectos = prueba::defectosDeImpresion(record(report));
        QCOMPARE(defectos.size(), 2);
        const QString todos = defectos.join('\n');
        QVERIFY2(
            todos.contains(QStringLiteral("Nombre «RAMIREZ FLORES MARIA DE LOS ANGELES» se imprime sobre Importe")),
            qPrintable(todos));
        QVERIFY2(todos.contains(QStringLiteral("Lejos «FUERA» sale del papel")), qPrintable(todos));

        ReportPageItem cifra;
        cifra.text = QStringLiteral("$1,234,567.89");
        cifra.lines = QStringList{QStringLiteral("$1,234,56")};
        QVERIFY(prueba::textoRecortado(cifra) && prueba::esCifra(cifra.text));
        // Broken over two lines, the figure still has its digits when the lines are taken
        // together, so it does not count as cut.
        cifra.lines = QStringList{QStringLiteral("$1,234,"), QStringLiteral("567.89")};
        QVERIFY(!prueba::textoRecortado(cifra));
        // A number inside a text, cut or broken onto the next line, reads as another number.
        const QList<QPair<QStringList, bool>> partidos{
            {{"NOTA 3-15"}, true}, {{"NOTA 3-1520", "PAGO"}, false}, {{"NOTA 3-"}, true}, {{"NOTA 3-", "1520"}, true},
            {{"NOTA"}, false},     {{"NOTA 3-1520 PA"}, false},
        };
        // The flag says whether the number has been split. "3-1520" counts as one number, so
        // ending at "3-" is a split even when 1520 follows on the next line. Stopping before it,
        // at "NOTA", or later inside the word "PAGO", leaves it intact. The checker must stay
        // silent in exactly the cases marked false.
        for (const auto& [lineas, partido] : partidos) {
            ReportPageItem item;
            item.text = QStringLiteral("NOTA 3-1520 PAGO");
            item.lines = lineas;
            item.rect = QRectF(10, 10, 300, 16);
            ReportDocument solo;
            solo.pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
            solo.pages << ReportPage{1, {item}};
            const QStringList encontrados = prueba::defectosDeImpresion(solo);
            QVERIFY2(encontrados.isEmpty() != partido, qPrintable(lineas.join('|')));
            if (partido)
                QVERIFY2(encontrados[0].contains(QStringLiteral("se imprime partido")), qPrintable(encontrados[0]));
        }
        // What counts as a figure: words next to a number rule it out, as does an empty text,
        // while a sign, slashes, separators and a currency mark, with or without a blank after it,
        // are accepted. Just such texts are kept whole by shrinking.
        for (const char* no : {"CLINICA 3", "ABC", ""})
            QVERIFY2(!prueba::esCifra(QString::fromLatin1(no)), no);
        for (const char* si : {"-500.00", "15/03/2026", "00007/25", "$ 1,000.00", "12"})
            QVERIFY2(prueba::esCifra(QString::fromLatin1(si)), si);
    }

    void autoSizeKeepsTheAnchoredEdge_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("edge");
        QTest::newRow("izquierda") << int(Qt::AlignLeft) << "left";
        QTest::newRow("derecha") << int(Qt::AlignRight) << "right";
        QTest::newRow("centro") << int(Qt::AlignHCenter) << "center";
    }
    void autoSizeKeepsTheAnchoredEdge()
    {
        QFETCH(int, alignment);
        QFETCH(QString, edge);
        Report report;
        // Without margins, the positions on the page are those of the design. The label runs from
        // 100 to 400 and its text is narrower, so the point that must hold still is 100 at the
        // left, 400 at the right or 250 in the centre.
        report.setMargins(QMarginsF(0, 0, 0, 0));
        ReportLabel* label
            = report.addBand(ReportBandType::Detail, 20)
                  ->addLabel(QStringLiteral("L"), QStringLiteral("RECIBO NO. 3-1520"), QRectF(100, 0, 300, 14));
        label->setAutoSize(true);
        label->setAlignment(Qt::Alignment(alignment));
        const ReportPageItem* item = record(report).pages[0].find("L");
        QVERIFY(item->rect.width() < 300 && item->rect.width() > 50);
        if (edge == "left")
            QCOMPARE(item->rect.left(), 100.0);
        else if (edge == "right")
            QCOMPARE(item->rect.right(), 400.0);
        else
            QCOMPARE(item->rect.center().x(), 250.0);
    }

    void itemsBelowTheBandAreNotPrinted_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("rows");
        QTest::newRow("80") << 80.0 << 4;
        QTest::newRow("100") << 100.0 << 5;
        QTest::newRow("120") << 120.0 << 7;
    }
    void itemsBelowTheBandAreNotPrinted()
    {
        // The receipt's totals block: the band's height decides how many rows print.
        QFETCH(double, height);
        QFETCH(int, rows);
        Report report;
        ReportBand* summary = report.addBand(ReportBandType::Summary, height);
        // A row prints if it fits whole, 16 units from its top. In a band of 80 the fourth ends at
        // 70 and prints, while the fifth would run from 70 to 86 and is left out although it
        // begins inside. At 100 the sixth would end at 102, and at 120 the seventh ends at 118.
        const int tops[] = {6, 22, 38, 54, 70, 86, 102};
        for (int i = 0; i < 7; ++i)
            summary->addLabel(QStringLiteral("QRL%1").arg(18 + i), QStringLiteral("fila %1").arg(i + 1),
                              QRectF(0, tops[i], 100, 16));
        const ReportDocument doc = record(report);
        QCOMPARE(doc.texts().size(), rows);
        QCOMPARE(doc.texts().last(), QStringLiteral("fila %1").arg(rows));
    }

    // ---------------------------------------------------------------- switching off

    void aBandSwitchedOffForARecordTakesNoRoom()
    {
        Report report;
        report.setRows(notes({{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 20);
        detail->addField(QStringLiteral("Nota"), QStringLiteral("NOTA"), QRectF(0, 0, 50, 14));
        // The handler lets the odd notes through, 1 and 3. The total still takes in the amounts of
        // 2 and 4, which makes 10.00 and not 4.00.
        detail->setBeforePrint([&](ReportBand&) { return report.fieldValue("NOTA").toInt() % 2 == 1; });
        report.addBand(ReportBandType::Summary, 20)
            ->addTotal(QStringLiteral("Total"), QStringLiteral("IMPORTE"), QRectF(0, 0, 80, 14));
        const ReportDocument doc = record(report);
        // Skipped records still count in the totals.
        QCOMPARE(doc.texts(), (QStringList{"1", "3", "$10.00"}));
        const QList<const ReportPageItem*> shown = itemsOf(doc, "Nota");
        QCOMPARE(shown[1]->rect.top() - shown[0]->rect.top(), 20.0);
        QCOMPARE(itemsOf(doc, "Total")[0]->rect.top() - shown[1]->rect.top(), 20.0);
    }

    void aDisabledBandOrItemPrintsNothing()
    {
        Report report;
        report.setRecordCount(2);
        ReportBand* title = report.addBand(ReportBandType::Title, 30);
        title->addLabel(QStringLiteral("T"), QStringLiteral("Título"), QRectF(0, 0, 100, 14));
        ReportLabel* nomenclatura
            = title->addLabel(QStringLiteral("N"), QStringLiteral("4.1.2"), QRectF(0, 14, 100, 14));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 20);
        detail->addLabel(QStringLiteral("D"), QStringLiteral("línea"), QRectF(0, 0, 100, 14));
        int calls = 0;
        // The handler would let the band print for each record, so what keeps it off is
        // setEnabled(false) alone. That the counter stays at 0 shows that a disabled band does not
        // even ask its handler.
        detail->setBeforePrint([&](ReportBand&) { return ++calls > 0; });
        detail->setEnabled(false);
        nomenclatura->setEnabled(false);
        const ReportDocument doc = record(report);
        QCOMPARE(doc.texts(), QStringList{"Título"});
        QCOMPARE(calls, 0);
    }

    void aHandlerMayChangeItemsPerRecord()
    {
        Report report;
        report.setRows(notes({{1, 1}, {2, 2}}));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 34);
        ReportLabel* adicional = detail->addLabel(QStringLiteral("Adicional"), QString(), QRectF(0, 34, 100, 14));
        detail->setBeforePrint([&](ReportBand& band) {
            // The label is designed at 34, right at the lower edge of the band, so it has no room
            // unless the handler makes some. For note 2 the height becomes 50 and the label, from
            // 34 to 48, fits. Text and height are set in both cases, so that one record's values
            // do not stay for the next.
            const bool has = report.fieldValue("NOTA").toInt() == 2;
            adicional->setText(has ? QStringLiteral("con descripción") : QString());
            band.setHeight(has ? 34 + 16 : 34);
            return true;
        });
        const ReportDocument doc = record(report);
        QCOMPARE(textsOf(doc, "Adicional"), QStringList{"con descripción"});
    }

    void nothingPrintsWhenEmptyIfAsked()
    {
        Report report;
        report.setRows({});
        report.addBand(ReportBandType::Title, 20)
            ->addLabel(QStringLiteral("T"), QStringLiteral("Recibo"), QRectF(0, 0, 80, 14));
        report.addBand(ReportBandType::Detail, 20);
        // Without records the title still prints, on one page. After the switch below, the
        // document has no pages, and neither print() nor preview() hands anything to the sink that
        // captures their output.
        QCOMPARE(report.prepare().pageCount(), 1);
        report.setPrintIfEmpty(false);
        QVERIFY(report.prepare().isEmpty());
        RecordingSink capture(RecordingSink::CaptureOutputs);
        report.print();
        report.preview();
        QCOMPARE(capture.count(), 0);
    }

    // ---------------------------------------------------------------- pages

    void pageNumbersOnAThreePageReport()
    {
        Report report(QStringLiteral("Listado"));
        report.setPageSize(QPageSize(QPageSize::Letter));
        report.setMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
        // Letter is 11 inches high; less half an inch above and below, 10 remain, or 960 units.
        // Taking off the page header and footer of 40 leaves the 880 that the number of details
        // rests on.
        QCOMPARE(report.contentRect().height(), 96.0 * 10);
        ReportBand* header = report.addBand(ReportBandType::PageHeader, 40);
        header->addSysData(QStringLiteral("Pagina"), ReportSysData::Data::PageNumber, QRectF(0, 0, 150, 14),
                           QStringLiteral("No. página: "));
        header->addSysData(QStringLiteral("DeTotal"), ReportSysData::Data::PageNumberOfCount, QRectF(200, 0, 150, 14),
                           QStringLiteral("Hoja "));
        header->addSysData(QStringLiteral("Fecha"), ReportSysData::Data::Date, QRectF(400, 0, 150, 14),
                           QStringLiteral("Fecha: "));
        ReportBand* footer = report.addBand(ReportBandType::PageFooter, 40);
        footer->addSysData(QStringLiteral("Total"), ReportSysData::Data::PageCount, QRectF(0, 0, 150, 14),
                           QStringLiteral("Páginas: "));
        ReportBand* detail = report.addBand(ReportBandType::Detail, 100);
        detail->addSysData(QStringLiteral("EnDetalle"), ReportSysData::Data::PageNumber, QRectF(0, 0, 50, 14));
        // 880 units between header and footer hold eight details of 100: 20 details, 3 pages.
        report.setRecordCount(20);

        const ReportDocument doc = record(report);
        // Eight details take 800 of the 880 units and a ninth would need 900, so the 20 fall as 8,
        // 8 and 4. The number of pages is known only after the last one is laid out, yet it
        // appears on the first page too, in "Hoja 1 de 3".
        QCOMPARE(doc.pageCount(), 3);
        QCOMPARE(textsOf(doc, "Pagina"), (QStringList{"No. página: 1", "No. página: 2", "No. página: 3"}));
        QCOMPARE(textsOf(doc, "DeTotal"), (QStringList{"Hoja 1 de 3", "Hoja 2 de 3", "Hoja 3 de 3"}));
        QCOMPARE(textsOf(doc, "Total"), (QStringList{"Páginas: 3", "Páginas: 3", "Páginas: 3"}));
        QCOMPARE(textsOf(doc, "Fecha").first(), QStringLiteral("Fecha: 04/03/2025"));
        QCOMPARE(doc.pages[0].findAll("EnDetalle").size(), 8);
        QCOMPARE(doc.pages[2].findAll("EnDetalle").size(), 4);
        QCOMPARE(doc.pages[1].find("EnDetalle")->text, QStringLiteral("2"));
        // The footer sits at the bottom of the page's printable area.
        QCOMPARE(doc.pages[0].find("Total")->rect.top(), 48.0 + 960 - 40);
        QCOMPARE(doc.pages[0].find("Pagina")->rect.topLeft(), QPointF(48, 48));

        // The first page loses its header and the last one its footer, but the numbering is not
        // touched: the first header printed says 2, and the footers that remain still count three
        // pages.
        report.setFirstPageHeader(false);
        report.setLastPageFooter(false);
        const ReportDocument options = record(report);
        QCOMPARE(textsOf(options, "Pagina"), (QStringList{"No. página: 2", "No. página: 3"}));
        QCOMPARE(textsOf(options, "Total"), (QStringList{"Páginas: 3", "Páginas: 3"}));
        QVERIFY(!options.pages[2].find("Total"));
    }

    void pageSizeOrientationAndMargins()
    {
        Report report;
        report.setPageSize(QPageSize(QPageSize::A4));
        report.setMargins(QMarginsF(10, 20, 10, 20), QPageLayout::Millimeter);
        QCOMPARE(qRound(report.contentRect().width()), qRound(ReportUnits::fromMillimetres(190)));
        QCOMPARE(qRound(report.contentRect().top()), qRound(ReportUnits::fromMillimetres(20)));
        report.setOrientation(QPageLayout::Landscape);
        // The paper turns but the margins stay at their sides: 297 less 10 at the left and 10 at
        // the right is 277. Had they turned with it, the width would be 297 - 40 = 257.
        QCOMPARE(qRound(report.contentRect().width()), qRound(ReportUnits::fromMillimetres(277)));
        report.setTopMargin(0.75, QPageLayout::Inch);
        // Only the top margin is replaced, and in another unit: 0.75 inches are 72 of the report's
        // units, and they read back as 0.75.
        QCOMPARE(report.contentRect().top(), 72.0);
        QCOMPARE(report.margins(QPageLayout::Inch).top(), 0.75);
        report.addBand(ReportBandType::Detail, 10);
        const ReportDocument doc = report.prepare();
        QCOMPARE(doc.pageLayout.orientation(), QPageLayout::Landscape);
        QCOMPARE(qRound(doc.pageSize().width()), qRound(ReportUnits::fromMillimetres(297)));
    }

    // ---------------------------------------------------------------- Code 39

    void code39TableFollowsTheSymbology()
    {
        // Checks rules that hold over the whole table: nine elements with three wide ones in each
        // pattern, and no two characters with the same one, since a reader could not tell them
        // apart. The written-out patterns then catch a table that keeps the rules but has
        // characters swapped.
        QCOMPARE(Code39::characters().size(), 44);
        QSet<QString> seen;
        for (QChar c : Code39::characters()) {
            const QString p = Code39::pattern(c);
            QCOMPARE(p.size(), 9);
            QCOMPARE(p.count('w'), 3);
            int wideBars = 0;
            // The elements alternate bar, space, bar, starting and ending with a bar, so the even
            // positions are the bars.
            for (int i = 0; i < 9; i += 2)
                wideBars += p[i] == 'w';
            // Letters, digits and - . space * have two wide bars; $ / + % have none.
            QCOMPARE(wideBars, QString("$/+%").contains(c) ? 0 : 2);
            QVERIFY2(!seen.contains(p), qPrintable(QString(c)));
            seen.insert(p);
        }
        for (auto it = kStandard.cbegin(); it != kStandard.cend(); ++it)
            QCOMPARE(Code39::pattern(it.key()), it.value());
    }

    void code39BarsOfAFileNumber()
    {
        Report report;
        report.setMargins(QMarginsF(0, 0, 0, 0));
        ReportBarcode39* code = report.addBand(ReportBandType::Detail, 40)
                                    ->addBarcode39(QStringLiteral("Barras"), QRectF(140, 10, 300, 30));
        code->setField(QStringLiteral("EXPEDIENTE"));
        code->setNarrowWidth(2);
        report.setRows({{{"EXPEDIENTE", "00007/25"}}});
        const ReportDocument doc = record(report);
        const QList<const ReportPageItem*> bars = doc.pages[0].findAll("Barras");
        QCOMPARE(bars.size(), 8 * 5); // five bars a character, no start or stop character

        // Read the elements back from the drawn bars: bar widths and the spaces between them.
        QString elements;
        // With a narrow width of 2 and wide elements three times that, just 2 and 6 are valid.
        // Another width gives a question mark, which no expected pattern contains, so the
        // comparison at the end fails.
        auto kind = [](double w) { return qFuzzyCompare(w, 2.0) ? 'n' : qFuzzyCompare(w, 6.0) ? 'w' : '?'; };
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars[i]->rect.top(), 10.0);
            QCOMPARE(bars[i]->rect.height(), 30.0);
            elements += kind(bars[i]->rect.width());
            if (i + 1 < bars.size()) {
                const double gap = bars[i + 1]->rect.left() - bars[i]->rect.right();
                // A character has five bars with four spaces between them, which are its nine
                // elements. The gap after the fifth bar belongs to neither neighbour, so it is
                // checked here and kept out of the text read back.
                if (i % 5 == 4)
                    QCOMPARE(gap, 2.0); // narrow space between characters
                else
                    elements += kind(gap);
            }
        }
        // The number is made of 0, 2, 5, 7 and the slash, which are all in the written-out
        // patterns. Another character would have to be added there first, as a missing one
        // contributes nothing to the expected text.
        QString expected;
        for (QChar c : QStringLiteral("00007/25"))
            expected += kStandard.value(c);
        QCOMPARE(elements, expected);
        QCOMPARE(bars.first()->rect.left(), 140.0);
        QCOMPARE(bars.last()->rect.right() - 140.0, Code39::width("00007/25", 2, 3));
        // A character has six narrow elements of 2 and three wide ones of 6, so 12 + 18 = 30
        // units. Eight of them and the seven gaps between make 240 + 14 = 254, and the bars run
        // from 140 to 394.
        QCOMPARE(Code39::width("00007/25", 2, 3), 8 * (12 + 18) + 7 * 2.0);
    }

    void code39RatioIsConfigurable()
    {
        const QList<Code39::Bar> bars = Code39::bars("0", 1, 2.5);
        QCOMPARE(bars.size(), 5);
        // 0 = n n n w w n w n n: bars n, n, w, w, n with a wide space before the first wide bar
        QCOMPARE(bars[1].width, 1.0);
        QCOMPARE(bars[2].width, 2.5);
        // Before the third bar come a narrow bar, a narrow space, another narrow bar and the wide
        // space: 1 + 1 + 1 + 2.5 = 5.5. The whole character is six narrow and three wide elements,
        // 13.5, with no gap added after a single one.
        QCOMPARE(bars[2].left, 1 + 1 + 1 + 2.5);
        QCOMPARE(Code39::width("0", 1, 2.5), 6 + 3 * 2.5);
    }

    void code39RefusesCharactersOutsideTheTable_data()
    {
        // The message must quote the character that was refused and not merely say that the text
        // is invalid. A lower-case letter is refused too: the text is not turned into capitals on
        // its own.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("minúscula") << "00007/2a"
                                   << "\"a\"";
        QTest::newRow("eñe") << "ÑANDU"
                             << "\"Ñ\"";
        QTest::newRow("guion bajo") << "00007_25"
                                    << "\"_\"";
    }
    void code39RefusesCharactersOutsideTheTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, named);
        try {
            Code39::check(text);
            QFAIL("aceptado");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains("código de barras 39") && e.message().contains(named),
                     qPrintable(e.message()));
        }
        // Through a report the error reaches whoever prints.
        Report report;
        report.addBand(ReportBandType::Detail, 30)->addBarcode39(QStringLiteral("B"), QRectF(0, 0, 200, 30), text);
        // Adding the barcode with such a text raises nothing; the error comes when the report is
        // printed. The sink has to stay empty, so no half-made document gets out before the error.
        RecordingSink capture(RecordingSink::CaptureOutputs);
        QVERIFY_THROWS_EXCEPTION(ReportError, report.print());
        QCOMPARE(capture.count(), 0);
    }

    // ---------------------------------------------------------------- standard header

    void headerTextsComeFromTheSettings()
    {
        // The root is changed before the settings file is asked for, because its path is built
        // under the root. The logo is given as a fixed Windows path, which is also looked for
        // below this folder; that is where the picture is saved later on.
        QTemporaryDir root;
        Paths::setRoot(root.path());
        QDir(root.path()).mkpath("Ini");
        IniFile ini(Paths::settingsFile());
        ini.writeString("Cliente", "nombre", "Universidad Autónoma");
        ini.writeString("Cliente", "facultad", "Facultad de Odontología");
        ini.writeString("Cliente", "img_empresa", "C:\\KADMO\\Images\\logo.png");

        Report report;
        StandardHeader header = addStandardHeader(report, QStringLiteral("Centros de Atención"));
        report.setRecordCount(1);
        report.addBand(ReportBandType::Detail, 20)
            ->addLabel(QStringLiteral("D"), QStringLiteral("CLINICA NORTE"), QRectF(0, 0, 200, 14));

        ReportDocument doc = record(report);
        const ReportPage& page = doc.pages[0];
        // The header's five texts come first, then the body, and last the product with the year,
        // which the check on the positions further down finds below the body.
        QCOMPARE(page.texts(), (QStringList{"Universidad Autónoma", "Facultad de Odontología", "Centros de Atención",
                                            "Fecha: 04/03/2025", "No. página: 1", "CLINICA NORTE", "KADMO 2025."}));
        QVERIFY(page.find("Cliente")->bold());
        QVERIFY(!page.find("Facultad")->bold());
        QVERIFY(page.find("Titulo")->bold());
        QVERIFY(page.find("KADMO")->rect.top() > page.find("D")->rect.top());
        // The logo file does not exist: its place stays blank, the rest prints.
        QVERIFY(!page.find("Logo"));

        // Every layout reads the settings again; the working year follows the clock.
        ini.writeString("Cliente", "nombre", "Otra Universidad");
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QDir(root.path()).mkpath("Images");
        QVERIFY(logo.save(root.filePath("Images/logo.png")));
        // The year in the product's text comes from the clock at the time of the layout, so moving
        // it to 2026 changes the text without building the header again.
        Clock::setFixed(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
        doc = record(report);
        QCOMPARE(doc.pages[0].find("Cliente")->text, QStringLiteral("Otra Universidad"));
        QCOMPARE(doc.pages[0].find("KADMO")->text, QStringLiteral("KADMO 2026."));
        const ReportPageItem* image = doc.pages[0].find("Logo");
        QVERIFY(image);
        QCOMPARE(image->image.size(), QSize(40, 20));
        // The picture of 40 by 20 is enlarged 2.25 times in both directions, to 90 by 45.
        QCOMPARE(image->rect.size(), QSizeF(90, 45)); // scaled into its place, proportions kept
        QVERIFY(header.logo->file().contains("logo.png"));
        Paths::setRoot(QString());
    }

    // Long names of the school wrap in the middle of the header, each below the one before,
    // the rule and the body below them; the date and page at the right keep their place.
    void longHeaderNamesWrapBetweenLogoAndDate_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("facultad");
        QTest::addColumn<QString>("titulo");
        const QString uni = QStringLiteral("UNIVERSIDAD AUTÓNOMA DE ");
        QTest::newRow("cortos") << "Universidad"
                                << "Odontología"
                                << "Corte de caja";
        QTest::newRow("nombre de 120") << (uni.repeated(5)).left(120) << "Facultad de Odontología"
                                       << "Corte de caja";
        QTest::newRow("los tres largos")
            << (uni.repeated(5)).left(120) << QStringLiteral("FACULTAD DE ODONTOLOGÍA Y ESTOMATOLOGÍA ").repeated(3)
            << QStringLiteral("ESTADO DE CUENTA DEL PACIENTE CON TODOS SUS MOVIMIENTOS DEL PERIODO SOLICITADO");
        // With no blank to break at, the word has to be split between letters. If it were left in
        // one piece, its ink would run into the logo's or the date's side.
        QTest::newRow("una palabra sin blancos") << QString(120, QLatin1Char('W')) << "Odontología"
                                                 << "Corte";
    }
    void longHeaderNamesWrapBetweenLogoAndDate()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, facultad);
        QFETCH(QString, titulo);
        // The provider is kept and called later, when the report is laid out, so it takes copies
        // of the row's texts and not references. It stays installed until cleanup() removes it.
        setReportHeaderTextsProvider([=] {
            return ReportHeaderTexts{QString(), nombre, facultad, QStringLiteral("KADMO"), "2025"};
        });
        Report report;
        addStandardHeader(report, titulo);
        // Sixty lines of 20 units need 1200, more than the 1056 of a Letter page, so there is a
        // second page and the header is also checked where it is printed again.
        report.setRecordCount(60);
        report.addBand(ReportBandType::Detail, 20)
            ->addLabel(QStringLiteral("D"), QStringLiteral("CLINICA NORTE"), QRectF(0, 0, 200, 14));
        const ReportDocument doc = record(report);
        const QStringList defectos = prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        QVERIFY2(prueba::textosRecortados(doc).isEmpty(), qPrintable(prueba::textosRecortados(doc).join('\n')));
        if (const QString salida = qEnvironmentVariable("KADMO_PDF_ENCABEZADO"); !salida.isEmpty())
            report.exportPdf(salida + "-" + QTest::currentDataTag() + ".pdf");
        const QRectF content = report.contentRect();
        for (const ReportPage& page : doc.pages) {
            const ReportPageItem* cliente = page.find("Cliente");
            const ReportPageItem* fac = page.find("Facultad");
            const ReportPageItem* tit = page.find("Titulo");
            const ReportPageItem* fecha = page.find("Fecha");
            const ReportPageItem* pagina = page.find("Pagina");
            // The names may use the middle of the header, leaving 150 units free at either side,
            // for the logo and for the date and page number. The ink is measured and not the
            // item's box, since a line could run past its box.
            for (const ReportPageItem* centrado : {cliente, fac, tit}) {
                for (const QRectF& ink : prueba::tintaDeTexto(*centrado)) {
                    QVERIFY(ink.left() >= content.left() + 150 - 0.01);
                    QVERIFY(ink.right() <= content.right() - 150 + 0.01);
                }
            }
            // A name has to begin below the last line of the one before it, however many lines
            // that took. The rule follows the title in the same way, and the body comes no higher
            // than the rule.
            QVERIFY(fac->rect.top() >= cliente->rect.top() + cliente->lines.size() * cliente->lineHeight);
            QVERIFY(tit->rect.top() >= fac->rect.top() + fac->lines.size() * fac->lineHeight);
            QCOMPARE(fecha->rect.top(), content.top() + 2);
            QCOMPARE(pagina->rect.top(), content.top() + 18);
            const double raya = page.find("Linea")->rect.top();
            QVERIFY(raya >= tit->rect.top() + tit->lines.size() * tit->lineHeight);
            QVERIFY(page.find("D")->rect.top() >= raya);
        }
        QVERIFY(doc.pageCount() > 1);
        // The names of 120 characters have to wrap; this keeps the test from passing on a header
        // that somehow held them in one line.
        if (nombre.size() > 100)
            QVERIFY(doc.pages[0].find("Cliente")->lines.size() > 1);
    }

    void headerTextsFromAnInstalledProvider()
    {
        setReportHeaderTextsProvider([] {
            return ReportHeaderTexts{QString(), "Cliente vivo", "Facultad viva", "KADMO", "2024"};
        });
        Report report;
        StandardHeaderOptions options;
        // The filter is applied to the names the provider gives, so both come out in capitals
        // although they were handed over in lower case.
        options.textFilter = [](const QString& s) { return s.toUpper(); };
        addStandardHeader(report, QStringLiteral("Laboratorios Externos"), options);
        const ReportDocument doc = record(report);
        QCOMPARE(doc.pages[0].find("Cliente")->text, QStringLiteral("CLIENTE VIVO"));
        QCOMPARE(doc.pages[0].find("Facultad")->text, QStringLiteral("FACULTAD VIVA"));
        // The year is the one the provider gives, 2024, and not the 2025 of the fixed clock.
        QCOMPARE(doc.pages[0].find("KADMO")->text, QStringLiteral("KADMO 2024."));
        QVERIFY(!doc.pages[0].find("Logo")); // no logo named: blank
        setReportHeaderTextsProvider({});
    }

    void missingSettingsGiveEmptyTexts()
    {
        QTemporaryDir root;
        Paths::setRoot(root.path());
        // The folder is new and holds no settings, so the names and the logo come back empty
        // instead of raising an error. The product name has its own default, and the year is taken
        // from the clock, which gives "KADMO 2025."
        const ReportHeaderTexts t = settingsFileHeaderTexts();
        QVERIFY(t.clientName.isEmpty());
        QVERIFY(t.facultyName.isEmpty());
        QVERIFY(t.logoPath.isEmpty());
        QCOMPARE(t.productName, QStringLiteral("KADMO"));
        QCOMPARE(productFooterText(t), QStringLiteral("KADMO 2025."));
        Paths::setRoot(QString());
    }

    void anImageThatIsNotAPictureIsBlank()
    {
        QTemporaryDir dir;
        QFile bad(dir.filePath("logo.bmp"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no es una imagen");
        // Closing writes the buffered bytes to disk. The layout opens the file by its name, and
        // without this it could find an empty one, which would be a different case from a file
        // with the wrong contents.
        bad.close();
        Report report;
        ReportBand* band = report.addBand(ReportBandType::Title, 60);
        band->addImage(QStringLiteral("Roto"), QRectF(0, 0, 60, 60), bad.fileName());
        band->addImage(QStringLiteral("NoHay"), QRectF(0, 0, 60, 60), dir.filePath("no-existe.png"));
        band->addLabel(QStringLiteral("Texto"), QStringLiteral("sigue"), QRectF(70, 0, 60, 14));
        const ReportDocument doc = record(report);
        // Neither the unreadable file nor the absent one leaves an item on the page, not even an
        // empty box, and neither raises an error. The label is the single item that remains.
        QCOMPARE(doc.pages[0].items.size(), 1);
        QCOMPARE(doc.pages[0].texts(), QStringList{"sigue"});
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included below,
// after the class. Without that include the members behind Q_OBJECT would be missing when the
// program is linked.
KADMO_TEST_MAIN(TestReport)
#include "test_report.moc"
