/*
 * Checks what a report looks like once it leaves the program: as a PDF, on a printer, in the
 * preview dialog or in a recording sink. Most tests fill a report with buildSample, send it out,
 * and compare the result with figures worked out from the sample rows. PDFs are read back as text
 * through an external tool, while dialogs are answered by a Modal::Script whose callback acts as
 * the user. The clock and the header texts are global, so init fixes them before each test and
 * cleanup releases them.
 */
#include "testmain.h"

#include "platform/app/clock.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportheader.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kadmo;

namespace {

// pdftotext (poppler-utils) reads the PDF back keeping the physical layout: line by line
// down the page, left to right within a line; pages are separated by form feeds.
QString pdfText(const QString& path)
{
    // qFatal ends the whole run, so a machine without the tool gives a clear failure instead of
    // empty texts that would look like broken reports.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        qFatal("pdftotext no está instalado (paquete poppler-utils de Debian)");
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    // The wait also returns false when the process could not start or is still running after 30
    // seconds, so those cases stop here too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext falló: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each text found after the one before it.
bool inOrder(const QString& haystack, const QStringList& texts, QString* missing)
{
    // The search resumes after the end of the last match, so a text listed twice must appear
    // twice. On failure, missing gets the first text not found from that point on, which may still
    // exist earlier in the haystack.
    qsizetype at = 0;
    for (const QString& t : texts) {
        const qsizetype found = haystack.indexOf(t, at);
        if (found < 0) {
            *missing = t;
            return false;
        }
        at = found + t.size();
    }
    return true;
}

// A catalog-like report: the standard header, one group per area with a sum, a summary.
void buildSample(Report& report, int rows)
{
    report.setTitle(QStringLiteral("Lista de Precios"));
    report.setPageSize(QPageSize(QPageSize::Letter));
    report.setMargins(QMarginsF(12.7, 12.7, 12.7, 12.7));
    addStandardHeader(report, QStringLiteral("Lista de Precios"));
    ReportBand* columns = report.addBand(ReportBandType::ColumnHeader, 20);
    columns->addLabel(QStringLiteral("C1"), QStringLiteral("Código"), QRectF(0, 2, 80, 14))->setBold(true);
    columns->addLabel(QStringLiteral("C2"), QStringLiteral("Descripción"), QRectF(90, 2, 300, 14))->setBold(true);
    ReportLabel* c3 = columns->addLabel(QStringLiteral("C3"), QStringLiteral("Precio"), QRectF(400, 2, 100, 14));
    c3->setBold(true);
    c3->setAlignment(Qt::AlignRight);
    // The integer half decides the area: with 6 rows, 1 to 3 are CONSULTA and 4 to 6 RADIOLOGIA;
    // with 3 rows, only the first is CONSULTA. Prices are 100 plus the row number, so 6 rows add
    // up to 101 + 102 + 103 = 306 and 104 + 105 + 106 = 315, or 621 in all. The tests' expected
    // totals depend on this formula.
    QList<QVariantMap> data;
    for (int i = 1; i <= rows; ++i)
        data << QVariantMap{{"AREA", i <= rows / 2 ? "CONSULTA" : "RADIOLOGIA"},
                            {"CODIGO", QString("%1").arg(i, 6, 10, QChar('0'))},
                            {"DESCR", QString("SERVICIO NUMERO %1").arg(i)},
                            {"PRECIO", 100.0 + i}};
    report.setRows(data);
    ReportGroup* area = report.addGroup(QStringLiteral("Area"), 22);
    // The rows of an area come together in the data, so the key changes just once, between the two
    // halves, and each area gets one header and one footer.
    area->setKeyField(QStringLiteral("AREA"));
    area->header()->addField(QStringLiteral("Area"), QStringLiteral("AREA"), QRectF(0, 4, 300, 16))->setBold(true);
    ReportBand* footer = area->addFooter(22);
    footer->addLabel(QStringLiteral("SumaTxt"), QStringLiteral("Total del área"), QRectF(200, 4, 190, 14));
    // No formatter is set on the totals here, yet the tests expect them as money, such as $306.00.
    footer->addTotal(QStringLiteral("Suma"), QStringLiteral("PRECIO"), QRectF(400, 4, 100, 14));
    ReportBand* detail = report.addBand(ReportBandType::Detail, 18);
    detail->addField(QStringLiteral("Codigo"), QStringLiteral("CODIGO"), QRectF(0, 1, 80, 14));
    detail->addField(QStringLiteral("Descr"), QStringLiteral("DESCR"), QRectF(90, 1, 300, 14));
    ReportLabel* precio = detail->addField(QStringLiteral("Precio"), QStringLiteral("PRECIO"), QRectF(400, 1, 100, 14));
    precio->setAlignment(Qt::AlignRight);
    // The detail price needs its formatter to print as $101.00 and not as a bare number.
    precio->setFormatter(formatReportMoney);
    ReportBand* summary = report.addBand(ReportBandType::Summary, 40);
    summary->addLabel(QStringLiteral("GranTxt"), QStringLiteral("TOTAL GENERAL"), QRectF(200, 10, 190, 14));
    summary->addTotal(QStringLiteral("Gran"), QStringLiteral("PRECIO"), QRectF(400, 10, 100, 14));
    ReportBarcode39* code
        = summary->addBarcode39(QStringLiteral("Barras"), QRectF(0, 4, 200, 30), QStringLiteral("00007/25"));
    Q_UNUSED(code);
}

} // namespace

class TestReportOutput : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void init()
    {
        // The printed date is compared word for word, so the clock must stand still.
        Clock::setFixed(QDateTime(QDate(2025, 3, 4), QTime(10, 30)));
        // The last two texts are what the page footer joins into the "KADMO 2025." that several
        // tests look for.
        setReportHeaderTextsProvider([] {
            return ReportHeaderTexts{QString(), "Universidad Autónoma", "Facultad de Odontología", "KADMO", "2025"};
        });
    }
    void cleanup()
    {
        // Both settings outlive the test object's methods; left in place, they would reach
        // whatever runs next in this process.
        Clock::clearFixed();
        setReportHeaderTextsProvider({});
    }

    void aPdfShowsTheTextsInOrder()
    {
        Report report;
        buildSample(report, 6);
        const QString path = m_dir.filePath("muestra.pdf");
        report.exportPdf(path);
        const QString text = pdfText(path);
        QString missing;
        // The header's middle column, then the body; the right column on its own, since its
        // smaller lines fall between the middle ones.
        QVERIFY2(inOrder(text,
                         {"Universidad Autónoma", "Facultad de Odontología", "Lista de Precios", "Código",
                          "Descripción", "Precio", "CONSULTA", "000001", "SERVICIO NUMERO 1", "$101.00",
                          "SERVICIO NUMERO 3", "Total del área", "$306.00", "RADIOLOGIA", "SERVICIO NUMERO 6",
                          "$315.00", "TOTAL GENERAL", "$621.00", "KADMO 2025."},
                         &missing),
                 qPrintable("falta o fuera de orden: " + missing + "\n" + text));
        QVERIFY2(inOrder(text, {"Fecha: 04/03/2025", "No. página: 1", "Código"}, &missing),
                 qPrintable("falta o fuera de orden: " + missing + "\n" + text));
        // pdftotext closes each page with a form feed, so a single one means a single page.
        QCOMPARE(text.count('\f'), 1);
    }

    void aLongPdfKeepsItsPagesAndNumbers()
    {
        Report report;
        buildSample(report, 120);
        // The layout prepared in memory gives the page count that the exported file must match.
        const ReportDocument doc = report.prepare();
        QVERIFY(doc.pageCount() >= 3);
        const QString path = m_dir.filePath("largo.pdf");
        report.exportPdf(path);
        // The form feed after the last page would leave an empty piece at the end, which would
        // make the count one too high.
        const QStringList pages = pdfText(path).split('\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), doc.pageCount());
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains(QString("No. página: %1").arg(i + 1)), qPrintable(pages[i]));
            QVERIFY(pages[i].contains("KADMO 2025."));
            QVERIFY(pages[i].contains("Descripción")); // the column header on every page
        }
        QVERIFY(pages.last().contains("TOTAL GENERAL"));
    }

    void barsLandWhereTheModelPutsThem()
    {
        // Painted at twice the design resolution, everything lands at twice the units.
        Report report;
        // Without margins, page coordinates equal band coordinates, so the bar positions below
        // need no offset.
        report.setMargins(QMarginsF(0, 0, 0, 0));
        report.addBand(ReportBandType::Detail, 40)->addBarcode39(QStringLiteral("B"), QRectF(10, 5, 200, 30), "0");
        const ReportDocument doc = report.prepare();
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Image resolution is set in dots per metre: 192 dots per inch over 0.0254 m gives 7559
        // after rounding. That is two pixels for each design unit.
        const int dpm = qRound(192 / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            paintReportPage(painter, doc.pages[0]);
        }
        // "0": bar n at 10, space n, bar n at 12, space w, bar w at 16..19.
        QCOMPARE(QColor(image.pixel(21, 20)), QColor(Qt::black)); // first bar, x 10..11
        // Each sample is taken in the middle of its bar or space, away from the edges: pixel 23 is
        // 11.5 units, 29 is 14.5 and 33 is 16.5. Row 20 is 10 units down, inside the bars.
        QCOMPARE(QColor(image.pixel(23, 20)), QColor(Qt::white)); // narrow space 11..12
        QCOMPARE(QColor(image.pixel(29, 20)), QColor(Qt::white)); // wide space 13..16
        QCOMPARE(QColor(image.pixel(33, 20)), QColor(Qt::black)); // wide bar 16..19
        // Row 8 is 4 units down, just above the top of the bars at 5.
        QCOMPARE(QColor(image.pixel(33, 8)), QColor(Qt::white));  // above the bars (top 5)
    }

    void printsOnThePrinterChosenInTheDialog()
    {
        Report report;
        buildSample(report, 4);
        const QString path = m_dir.filePath("impreso.pdf");
        // The callback stands in for the user: it changes the dialog's own printer, and accepting
        // must carry those changes back into the report's settings. Any other kind of dialog is
        // rejected, which makes the printerSetup check below fail.
        Modal::Script script([&](QDialog* dialog) {
            auto* d = qobject_cast<QPrintDialog*>(dialog);
            if (!d)
                return int(QDialog::Rejected);
            d->printer()->setOutputFileName(path);
            d->printer()->setCopyCount(2);
            return int(QDialog::Accepted);
        });
        QVERIFY(report.printerSetup());
        QCOMPARE(script.classNames(), QStringList{"QPrintDialog"});
        QCOMPARE(script.titles(), QStringList{"Configurar impresora"});
        QCOMPARE(report.printerSettings().outputFileName, path);
        QCOMPARE(report.printerSettings().copies, 2);
        // Setting up the printer only stores the choice; nothing may be written until print is
        // called.
        QVERIFY(!QFile::exists(path));

        report.print();
        const QString text = pdfText(path);
        QCOMPARE(text.count("TOTAL GENERAL"), 2); // two copies
        QString missing;
        // The second title must come after the first footer, which shows that the copies follow
        // one another as whole documents in the same file.
        QVERIFY2(inOrder(text, {"Lista de Precios", "SERVICIO NUMERO 4", "KADMO 2025.", "Lista de Precios"}, &missing),
                 qPrintable(missing));
    }

    void aCancelledPrinterSetupKeepsTheChoice()
    {
        Report report;
        report.printerSettings().printerName = "Caja 1";
        Modal::Script script([](QDialog*) { return int(QDialog::Rejected); });
        // A rejected dialog returns false and must leave the earlier printer name untouched.
        QVERIFY(!report.printerSetup());
        QCOMPARE(script.count(), 1);
        QCOMPARE(report.printerSettings().printerName, QStringLiteral("Caja 1"));
    }

    void printErrorsReachTheCaller_data()
    {
        QTest::addColumn<QString>("printerName");
        QTest::addColumn<QString>("outputFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("impresora que no existe") << "Impresora de Otra Caja"
                                                 << ""
                                                 << "La impresora \"Impresora de Otra Caja\" no está instalada";
        QTest::newRow("archivo en carpeta que no existe")
            << ""
            << "/no/existe/carpeta/recibo.pdf"
            << "No se pudo iniciar la impresión en el archivo \"recibo.pdf\"";
        // This case holds only on a machine with no printers: with one installed, empty settings
        // give no such error to expect.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            QTest::newRow("sin impresoras") << ""
                                            << ""
                                            << "No hay ninguna impresora instalada";
    }
    void printErrorsReachTheCaller()
    {
        QFETCH(QString, printerName);
        QFETCH(QString, outputFile);
        QFETCH(QString, message);
        Report report;
        buildSample(report, 2);
        report.printerSettings().printerName = printerName;
        report.printerSettings().outputFileName = outputFile;
        try {
            // The print call must throw; if it returns, the QFAIL after it ends the test, so a
            // silent failure cannot pass.
            report.print();
            QFAIL("la impresión no falló");
        } catch (const ReportError& e) {
            // Only the start is compared, so the message may go on with further detail.
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }

    void aPrinterThatWillNotStartIsAnError()
    {
        Report report;
        buildSample(report, 2);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat); // no file to write to
        printer.setOutputFileName(QString());
        // The sink prints on the caller's printer, so none of the checks on the report's own
        // printer settings stand in for a failed start: the sink itself must report it.
        PrinterSink sink(&printer);
        QVERIFY_THROWS_EXCEPTION(ReportError, report.output(sink));
        // The folders in this path are never created, so the file cannot be opened. The error must
        // come from output, since the sink is built outside the try.
        PdfSink pdf(m_dir.filePath("no/existe/x.pdf"));
        try {
            report.output(pdf);
            QFAIL("sin error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith("No se pudo crear el archivo"), qPrintable(e.message()));
        }
    }

    void pdfToADevice()
    {
        Report report;
        buildSample(report, 3);
        QBuffer buffer;
        // The buffer is opened before the sink gets it, and its data is still readable after the
        // output without the sink having to be destroyed.
        buffer.open(QIODevice::WriteOnly);
        PdfSink sink(&buffer);
        report.output(sink);
        QVERIFY(buffer.data().startsWith("%PDF"));
    }

    void thePreviewIsQtsDialogThroughModal()
    {
        Report report;
        buildSample(report, 120);
        // Counted before the preview so that the dialog's own page count can be compared with it.
        const int pages = report.prepare().pageCount();
        report.previewOptions().maximized = true;
        report.previewOptions().actualSize = true;
        int shownPages = -1;
        bool maximized = false;
        double zoom = 0;
        QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::FitInView;
        QSize size;
        // The dialog's state is copied into locals while it is open, because the checks run after
        // preview returns. The same callback serves all three previews below, each overwriting the
        // values of the one before.
        Modal::Script script([&](QDialog* dialog) {
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            maximized = dialog->windowState() & Qt::WindowMaximized;
            size = dialog->size();
            // Makes the widget lay out its pages now, so that the page count read next is up to
            // date.
            preview->updatePreview();
            shownPages = preview->pageCount();
            zoom = preview->zoomFactor();
            mode = preview->zoomMode();
            return int(QDialog::Accepted);
        });
        // Catches message boxes, so that a failure shown to the user makes the count at the end
        // differ from 0.
        Messages::Script boxes;
        report.preview();
        QCOMPARE(script.classNames(), QStringList{"QPrintPreviewDialog"});
        QCOMPARE(script.titles(), QStringList{"Lista de Precios"});
        QCOMPARE(shownPages, pages);
        QVERIFY(maximized);
        QCOMPARE(mode, QPrintPreviewWidget::CustomZoom);
        QCOMPARE(zoom, 1.0);
        QCOMPARE(boxes.count(), 0);

        // Without options: most of the screen, the page's width filling it, where it reads.
        report.previewOptions() = ReportPreviewOptions();
        report.preview();
        QVERIFY(!maximized);
        QCOMPARE(mode, QPrintPreviewWidget::FitToWidth);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At least two thirds of the width and 85 percent of the height: on an area of 1920 by
        // 1080 that is 1280 by 918. Multiplying before dividing keeps the integer arithmetic from
        // losing the fraction.
        QVERIFY2(size.width() >= area.width() * 2 / 3 && size.height() >= area.height() * 85 / 100,
                 qPrintable(QStringLiteral("%1x%2 en %3x%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY2(zoom >= 0.6, qPrintable(QString::number(zoom)));

        // A narrow page (a receipt) opens at its width as well, readable at once.
        report.previewOptions().pageWidth = true;
        report.preview();
        QCOMPARE(mode, QPrintPreviewWidget::FitToWidth);
        QVERIFY(!maximized);
    }

    // The keys a user reads a long report with move the preview as the wheel does, from
    // wherever the dialog puts the focus when it opens.
    void thePreviewScrollsByKeys_data()
    {
        // Keys that move up start at the end and keys that move down start at the top, so that
        // each has somewhere to go.
        QTest::addColumn<bool>("fromTheEnd");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PageDown") << false << int(Qt::Key_PageDown) << "down";
        QTest::newRow("Down") << false << int(Qt::Key_Down) << "down";
        QTest::newRow("End") << false << int(Qt::Key_End) << "last";
        QTest::newRow("PageUp") << true << int(Qt::Key_PageUp) << "up";
        QTest::newRow("Up") << true << int(Qt::Key_Up) << "up";
        QTest::newRow("Home") << true << int(Qt::Key_Home) << "first";
    }
    void thePreviewScrollsByKeys()
    {
        QFETCH(bool, fromTheEnd);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Report report;
        buildSample(report, 120);
        const int pages = report.prepare().pageCount();
        QVERIFY(pages >= 3);
        // The -1 values also mark a callback that gave up early: minimum and maximum then stay
        // equal and the range check after the preview fails.
        int before = -1;
        int after = -1;
        int minimum = -1;
        int maximum = -1;
        int page = -1;
        QString focused;
        Modal::Script script([&](QDialog* dialog) {
            // Key events need a window that is shown and active, so the callback shows the dialog
            // itself and waits for it before sending any.
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog))
                return int(QDialog::Rejected);
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            preview->updatePreview();
            // Pending layout events must run first, or the scroll bar could still have its old
            // range.
            QCoreApplication::processEvents();
            auto* view = preview->findChild<QAbstractScrollArea*>();
            QScrollBar* bar = view->verticalScrollBar();
            minimum = bar->minimum();
            maximum = bar->maximum();
            if (fromTheEnd)
                bar->setValue(bar->maximum());
            before = bar->value();
            // The key goes where the dialog left the focus, not straight to the preview, since the
            // test is about what a user gets on opening it.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            focused = QString::fromLatin1(target->metaObject()->className());
            QTest::keyClick(target, Qt::Key(key));
            // Lets any queued scrolling finish before the new position is read.
            QCoreApplication::processEvents();
            after = bar->value();
            page = preview->currentPage();
            dialog->hide();
            return int(QDialog::Accepted);
        });
        Messages::Script boxes;
        report.preview();
        QCOMPARE(script.count(), 1);
        // With no range to scroll, none of the keys could move anything and the comparisons below
        // would mean nothing.
        QVERIFY2(maximum > minimum, "la página cabe entera: nada que recorrer");
        const QString what
            = QStringLiteral("%1 → %2 de %3 (foco en %4)").arg(before).arg(after).arg(maximum).arg(focused);
        if (expected == QLatin1String("down"))
            QVERIFY2(after > before, qPrintable(what));
        else if (expected == QLatin1String("up"))
            QVERIFY2(after < before, qPrintable(what));
        else if (expected == QLatin1String("last")) {
            // End and Home must reach the exact limit and also change the current page, while the
            // other keys only have to move in the right direction.
            QVERIFY2(after == maximum, qPrintable(what));
            QCOMPARE(page, pages);
        } else {
            QVERIFY2(after == minimum, qPrintable(what));
            QCOMPARE(page, 1);
        }
        QCOMPARE(boxes.count(), 0);
    }

    void aCaptureTakesPrintsAndPreviews()
    {
        Report report;
        buildSample(report, 2);
        report.printerSettings().printerName = "Caja 1";
        // While this object lives, print and preview go to it instead of to a printer or a dialog.
        // That is why a printer name that may not exist raises no error here.
        RecordingSink capture(RecordingSink::CaptureOutputs);
        Modal::Script none([](QDialog*) { return int(QDialog::Rejected); });
        report.print();
        report.preview();
        // No dialog may open, not even for the preview.
        QCOMPARE(none.count(), 0);
        QCOMPARE(capture.count(), 2);
        QCOMPARE(capture.jobs()[0].output, RecordingSink::Output::Print);
        QCOMPARE(capture.jobs()[0].printerName, QStringLiteral("Caja 1"));
        QCOMPARE(capture.jobs()[1].output, RecordingSink::Output::Preview);
        QCOMPARE(capture.last().title, QStringLiteral("Lista de Precios"));
        QVERIFY(capture.page(1).findText("TOTAL GENERAL"));

        {
            // The innermost capture takes the output: inner gets one job and the outer one stays
            // at 2.
            RecordingSink inner(RecordingSink::CaptureOutputs);
            report.print();
            QCOMPARE(inner.count(), 1);
        }
        QCOMPARE(capture.count(), 2);

        // A failing printer: the error reaches the caller and nothing is recorded.
        capture.setFailure("La impresora no responde.");
        try {
            report.print();
            QFAIL("sin error");
        } catch (const ReportError& e) {
            QCOMPARE(e.message(), QStringLiteral("La impresora no responde."));
        }
        QCOMPARE(capture.count(), 2);
    }
};

KADMO_TEST_MAIN(TestReportOutput)
#include "test_report_output.moc"
