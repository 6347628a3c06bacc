// Reports made of other reports, and a panel printed as it looks: pages in order and
// numbered on, breaks between the controls, the texts each page shows, and the outputs.
#include "testmain.h"

#include "platform/report/compositereport.h"
#include "platform/report/containerreport.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace kadmo;

class TestReportCompuesto : public QObject {
    Q_OBJECT

private slots:
    // One page comes from uno, which has no rows set but still prints its detail, and three from
    // dos, whose three empty rows each start a new page: 1 + 3 = 4, numbered on across both
    // reports.
    void compuestoUnaPaginaPorReporte()
    {
        Report uno(QStringLiteral("Uno"));
        uno.addBand(ReportBandType::Detail, 20)->addLabel("A", "primero", QRectF(0, 0, 200, 18));
        Report dos(QStringLiteral("Dos"));
        dos.addBand(ReportBandType::Detail, 20)->addLabel("B", "segundo", QRectF(0, 0, 200, 18));
        dos.setRows({{}, {}, {}});
        dos.band(ReportBandType::Detail)->setForceNewPage(true);
        CompositeReport c(QStringLiteral("Juntos"));
        // Counts how often the composite asks for its list: once for prepare, then once each for
        // preview and print, so 3 in the end.
        int armados = 0;
        c.setAddReports([&](CompositeReport& r) {
            ++armados;
            // Without this clear, each new layout would add both reports again to the ones already
            // listed. They are added by address, so uno and dos must outlive the composite.
            r.clear();
            r.add(&uno);
            r.add(&dos);
        });
        const ReportDocument d = c.prepare();
        QCOMPARE(armados, 1);
        QCOMPARE(d.title, QStringLiteral("Juntos"));
        QCOMPARE(d.pageCount(), 4);
        QCOMPARE(d.pages.at(0).texts(), QStringList{"primero"});
        for (int i = 0; i < 4; ++i)
            QCOMPARE(d.pages.at(i).number, i + 1);
        // Laid out again at each output, the list filled again.
        RecordingSink capture(RecordingSink::CaptureOutputs);
        c.preview();
        c.print();
        QCOMPARE(armados, 3);
        QCOMPARE(capture.count(), 2);
        QCOMPARE(capture.jobs().at(0).output, RecordingSink::Output::Preview);
        QCOMPARE(capture.jobs().at(1).output, RecordingSink::Output::Print);
        // With no callback and no reports a composite gives an empty document rather than an
        // error, unlike a ContainerReport without a widget.
        QCOMPARE(CompositeReport().prepare().pageCount(), 0);
    }

    void contenedorCortaEntreControles()
    {
        QWidget panel;
        panel.setObjectName("Panel");
        auto* v = new QVBoxLayout(&panel);
        for (int i = 0; i < 120; ++i) {
            auto* e = new QLineEdit(QStringLiteral("VALOR %1").arg(i), &panel);
            e->setMinimumHeight(24);
            v->addWidget(e);
        }
        // An unmarked box must leave no text on the page while a marked one shows its caption, so
        // only MARCADA is expected after the edits.
        auto* sin = new QCheckBox(QStringLiteral("NO MARCADA"), &panel);
        auto* con = new QCheckBox(QStringLiteral("MARCADA"), &panel);
        con->setChecked(true);
        v->addWidget(sin);
        v->addWidget(con);
        // Hidden explicitly, so its text must be missing even though the panel itself is never
        // shown.
        auto* oculta = new QLabel(QStringLiteral("OCULTA"), &panel);
        v->addWidget(oculta);
        oculta->hide();

        ContainerReport r(QStringLiteral("Panel"));
        r.setWidget(&panel);
        const ReportDocument d = r.prepare();
        QVERIFY(d.pageCount() >= 3);
        // Laying out the panel must not leave it open on the screen.
        QVERIFY(!panel.isVisible());
        // Every edit on exactly one page, in order: no page break cuts one.
        QStringList todos;
        for (const ReportPage& p : d.pages) {
            // Each page is a single picture of its slice of the panel, with the texts kept beside
            // it for searching.
            QCOMPARE(p.items.size(), 1);
            QCOMPARE(p.items.first().kind, ReportPageItem::Kind::Picture);
            QVERIFY(!p.items.first().picture.isNull());
            todos << p.texts();
        }
        QStringList esperado;
        for (int i = 0; i < 120; ++i)
            esperado << QStringLiteral("VALOR %1").arg(i);
        esperado << QStringLiteral("MARCADA");
        // An exact comparison catches an edit lost at a break, repeated on two pages or out of
        // order.
        QCOMPARE(todos, esperado);

        QBuffer pdf;
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        PdfSink sink(&pdf);
        r.output(sink);
        QVERIFY(pdf.data().startsWith("%PDF-"));

        ContainerReport vacio;
        QVERIFY_THROWS_EXCEPTION(ReportError, vacio.prepare());
    }
};

KADMO_TEST_MAIN(TestReportCompuesto)
#include "test_report_compuesto.moc"
