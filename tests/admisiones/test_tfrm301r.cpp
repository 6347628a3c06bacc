// The admission printouts from the main window's preview command over the questionnaire: the
// model the consent setting and the access level choose, model B's two pages with the
// patient's name and the dated line, and model A's panel with the plan or the urgent case.
#include "testmain.h"

#include "test_tfrm301_comun.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/tfrm301r.h"
#include "client/shell/ventanas.h"
#include "platform/report/reportoutput.h"
#include "revisionreporte.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t301;

namespace {

const QString kTituloA = QStringLiteral("Consentimiento Validamente Informado");
const QString kTituloB = QStringLiteral("Consentimiento Informado");

} // namespace

class TestTfrm301r : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    std::unique_ptr<QObject> impreso;
    int m_folio = 9100;

    // The questionnaire opened from the menu with the folio loaded.
    TFRM301& abrir(int folio)
    {
        TFRM000& principal = kadmo::test::ventanaPrincipal();
        // The login's rights enable the menu; here there is no login.
        principal.item(QStringLiteral("D1"))->setEnabled(true);
        principal.item(QStringLiteral("D1"))->trigger();
        auto* w = qobject_cast<TFRM301*>(FRM301);
        Q_ASSERT(w);
        cargar(*w, folio);
        return *w;
    }

    // "Preliminar" of the main window, its outputs captured.
    QList<RecordingSink::Job> preliminar()
    {
        RecordingSink capture(RecordingSink::CaptureOutputs);
        kadmo::test::ventanaPrincipal().item(QStringLiteral("A1"))->trigger();
        return capture.jobs();
    }

    int admisionDe(const QDate& fecha, const QString& tipo = QStringLiteral("N"))
    {
        Admision a(++m_folio);
        a.fecha = fecha;
        a.tipo = tipo;
        admision(a);
        return a.folio;
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        inst->setSetting("Contabilidad", "gubernamental", "N");
        inst->setSetting("Cliente", "facultad", "Facultad de Odontología");
        inst->setSetting("Cliente", "nombre", "Universidad de Demostración");
        inst->setSetting("Usuario", "ciudad", "LA ARBOLADA");
        admisiones::registrar();
        // Made by start-up in its place, as the main window's child.
        const ventanas::FabricaDeLaCorrida f = ventanas::fabricaDeLaCorrida(QStringLiteral("TFRM301R"));
        QVERIFY(f);
        impreso.reset(f(&kadmo::test::ventanaPrincipal()));
        QVERIFY(FRM301R);
        QCOMPARE(FRM301R->parent(), &kadmo::test::ventanaPrincipal());
        QVERIFY(!FRM301R->isVisible());
    }
    void cleanupTestCase()
    {
        ventanas::cerrarTodas(kadmo::test::ventanaPrincipal().MDIArea);
        impreso.reset();
        QVERIFY(!FRM301R);
        m.reset();
        inst.reset();
    }
    void init() { loginRecepcion(); }
    void cleanup()
    {
        ventanas::cerrarTodas(kadmo::test::ventanaPrincipal().MDIArea);
        QCOMPARE(Messages::unscriptedCount(), 0);
    }

    // Model A only for the first item; any other choice, -1 and no choice give model B; a
    // student or an administrator gets no printout.
    void modeloPorAjusteYAcceso_data()
    {
        QTest::addColumn<QString>("consentimiento");
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<QString>("titulo"); // empty: nothing shown
        QTest::newRow("modelo A, caja") << "0"
                                        << "CA" << kTituloA;
        QTest::newRow("modelo A, maestro") << "0"
                                           << "MA" << kTituloA;
        QTest::newRow("modelo B, caja") << "1"
                                        << "CA" << kTituloB;
        QTest::newRow("ninguno (-1), maestro") << "-1"
                                               << "MA" << kTituloB;
        QTest::newRow("sin elegir") << ""
                                    << "CA" << kTituloB;
        QTest::newRow("administrador") << "0"
                                       << "AM" << QString();
        QTest::newRow("alumno") << "1"
                                << "AL" << QString();
    }
    void modeloPorAjusteYAcceso()
    {
        QFETCH(QString, consentimiento);
        QFETCH(QString, acceso);
        QFETCH(QString, titulo);
        loginRecepcion(acceso);
        inst->setSetting("Admisiones", "consentimiento", consentimiento);
        abrir(admisionDe(QDate(2024, 3, 7)));
        const QList<RecordingSink::Job> jobs = preliminar();
        if (titulo.isEmpty()) {
            QCOMPARE(jobs.size(), 0);
            return;
        }
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().output, RecordingSink::Output::Preview);
        QCOMPARE(jobs.first().title, titulo);
        if (titulo == kTituloA)
            QVERIFY(FRM301R->ComponentPrinter1Link1.previewOptions().maximized);
    }

    // Model B: report 1 with the folio, the declarations, the dated line and the name;
    // report 2 on a page of its own with the rest and the four signatures.
    void modeloB_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("linea");
        QTest::newRow("7 de marzo") << QDate(2024, 3, 7) << "Facultad de Odontología Valdoria a 7 de Marzo del 2024";
        QTest::newRow("diciembre") << QDate(2025, 12, 1)
                                   << "Facultad de Odontología Valdoria a 1 de Diciembre del 2025";
        QTest::newRow("enero") << QDate(2026, 1, 31) << "Facultad de Odontología Valdoria a 31 de Enero del 2026";
    }
    void modeloB()
    {
        QFETCH(QDate, fecha);
        QFETCH(QString, linea);
        inst->setSetting("Admisiones", "consentimiento", "1");
        const int folio = admisionDe(fecha);
        abrir(folio);
        const QList<RecordingSink::Job> jobs = preliminar();
        QCOMPARE(jobs.size(), 1);
        const kadmo::ReportDocument& doc = jobs.first().document;
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(doc.pageLayout.pageSize().id(), QPageSize::Letter);
        QCOMPARE(doc.pageLayout.orientation(), QPageLayout::Portrait);
        const kadmo::ReportPage& p1 = doc.pages.at(0);
        const kadmo::ReportPage& p2 = doc.pages.at(1);
        QVERIFY(p1.findText(QStringLiteral("CONSENTIMIENTO INFORMADO")));
        QVERIFY(p1.findText(QStringLiteral("Folio Admisión: %1").arg(folio)));
        QVERIFY(p1.findText(linea));
        QVERIFY(p1.findText(QStringLiteral("ANA LUNA SOL")));
        QVERIFY(p1.find(QStringLiteral("QRShapeFirma")));
        QVERIFY(p1.texts().join('\n').contains(QStringLiteral("NOM-004-SSA3-2012")));
        QVERIFY(p1.texts().join('\n').contains(QStringLiteral("8. ")));
        // Report 2 starts its own page: declarations 9 to 13 and the four signatures only.
        QVERIFY(!p2.findText(QStringLiteral("CONSENTIMIENTO INFORMADO")));
        QVERIFY(p2.texts().first().startsWith(QStringLiteral("9. ")));
        QVERIFY(!p1.texts().join('\n').contains(QStringLiteral("\n9. ")));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(p2.find(QStringLiteral("QRLabelFirma%1").arg(i)));
        QCOMPARE(p1.number, 1);
        QCOMPARE(p2.number, 2);
    }

    void lineaDeFecha()
    {
        QCOMPARE(admisiones::lineaFechaConsentimiento(QStringLiteral("F"), QDate(2024, 3, 7)),
                 QStringLiteral("F Valdoria a 7 de Marzo del 2024"));
        QCOMPARE(admisiones::lineaFechaConsentimiento(QStringLiteral("F"), QDate()), QStringLiteral("F Valdoria a "));
        QCOMPARE(
            admisiones::nombreConsentimiento(QStringLiteral(" ANA "), QStringLiteral("LUNA  "), QStringLiteral(" SOL")),
            QStringLiteral("ANA LUNA SOL"));
    }

    // Model A of an ordinary admission: the header, the answers as the questionnaire holds
    // them (also what was typed and not yet saved), the plan and the consent's signatures.
    void modeloAConPlan()
    {
        inst->setSetting("Admisiones", "consentimiento", "0");
        const int folio = admisionDe(QDate(2024, 3, 7));
        planDe(folio);
        TFRM301& w = abrir(folio);
        teclear(w, "DOMICILIO", "PINO 12");
        const QList<RecordingSink::Job> jobs = preliminar();
        QCOMPARE(jobs.size(), 1);
        const kadmo::ReportDocument& doc = jobs.first().document;
        QVERIFY(doc.pageCount() >= 2);
        const QStringList t = doc.texts();
        for (const QString& s :
             {QStringLiteral("Universidad de Demostración"), QStringLiteral("Facultad de Odontología LA ARBOLADA"),
              QStringLiteral("Concentimiento Valido"), QString::number(folio),
              QLocale().toString(QDate(2024, 3, 7), QLocale::ShortFormat), QStringLiteral("LUNA"),
              QStringLiteral("ANA"), QStringLiteral("PINO 12"), QStringLiteral("Plan de Tratamiento"),
              QStringLiteral("1 | OPERATORIA | RESINA"),
              QStringLiteral("Nombre y firma del paciente o su representante legal")})
            QVERIFY2(t.contains(s), qPrintable(s));
        QCOMPARE(t.count(QStringLiteral("Nombre y firma de testigo")), 2);
        QVERIFY(!t.contains(QStringLiteral("Tipo de Urgencia")));
        // Every page's picture stays inside the paper's margins.
        const QRectF hoja(QPointF(0, 0), doc.pageSize());
        for (const kadmo::ReportPage& p : doc.pages) {
            QCOMPARE(p.items.size(), 1);
            QVERIFY(hoja.contains(p.items.first().rect));
        }
        // Printed, the address is still not registered: the close asks before it is lost.
        Messages::Script s{true};
        QVERIFY(ventanas::cerrarTodas(kadmo::test::ventanaPrincipal().MDIArea));
        QCOMPARE(s.count(), 1);
    }

    // An urgent admission prints the urgent case instead of the plan, with the authorisation
    // and the treatment of its urgent row.
    void modeloAUrgencia()
    {
        inst->setSetting("Admisiones", "consentimiento", "0");
        const int folio = admisionDe(QDate(2024, 3, 7), QStringLiteral("U"));
        planDe(folio);
        clinica(QStringLiteral("update admision set autorizacion = 'DE LA ADMISION' where folio = ?"), {folio});
        clinica(QStringLiteral("insert into admurgente (folio, tipourgencia, signosvitales, nivelglucosa, fecha, hora, "
                               "tratamiento, autorizacion, centro) values (?, '1', '120/80', 95, ?, '13:05', "
                               "'DRENAJE DE ABSCESO', 'DRA. ROCIO PEREZ', 'CA')"),
                {folio, QDate(2024, 3, 7)});
        abrir(folio);
        const QList<RecordingSink::Job> jobs = preliminar();
        QCOMPARE(jobs.size(), 1);
        const QStringList t = jobs.first().document.texts();
        for (const QString& s : {QStringLiteral("Tipo de Urgencia"), QStringLiteral("Endodóntico"),
                                 QStringLiteral("120/80"), QStringLiteral("95"), QStringLiteral("13:05"),
                                 QStringLiteral("DRA. ROCIO PEREZ"), QStringLiteral("DRENAJE DE ABSCESO")})
            QVERIFY2(t.contains(s), qPrintable(s));
        QVERIFY(!t.contains(QStringLiteral("DE LA ADMISION")));
        QVERIFY(!t.contains(QStringLiteral("1 | OPERATORIA | RESINA")));
        QVERIFY(!t.contains(QStringLiteral("Quirúrgico")));
    }

    // Both models at the longest data: the patient's longest name, the biggest folio, a long
    // faculty name and a plan of twenty long treatments. Model B prints nothing over
    // anything and gives the name and the dated line whole; model A's pages stay on the paper.
    void alLimite_data()
    {
        QTest::addColumn<QString>("consentimiento");
        QTest::newRow("modelo A") << "0";
        QTest::newRow("modelo B") << "1";
    }
    void alLimite()
    {
        QFETCH(QString, consentimiento);
        inst->setSetting("Admisiones", "consentimiento", consentimiento);
        const QString facultad = QStringLiteral("Facultad de Odontología de la Universidad de Demostración, Unidad "
                                                "Regional de las Clínicas de Enseñanza del Norte");
        inst->setSetting("Cliente", "facultad", facultad);
        auto palabras = [](int n) {
            QString t;
            while (t.size() < n)
                t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("WWMMWWMMW");
            t.truncate(n);
            if (t.endsWith(QLatin1Char(' ')))
                t[t.size() - 1] = QLatin1Char('W');
            return t;
        };
        Admision a(999999900 + (++m_folio % 90)); // the longest folio the box takes
        a.paterno = palabras(40);
        a.materno = palabras(40);
        a.nombre = palabras(18);
        admision(a);
        clinica(QStringLiteral("update datosgenerales set paciente = ? where folio = ?"), {palabras(70), a.folio});
        for (int i = 1; i <= 20; ++i)
            clinica(QStringLiteral("insert into plantratamiento (folio, prioridad, especilidad, tratamiento) "
                                   "values (?, ?, ?, ?)"),
                    {a.folio, i, palabras(70), palabras(200)});
        abrir(a.folio);
        const QList<RecordingSink::Job> jobs = preliminar();
        inst->setSetting("Cliente", "facultad", "Facultad de Odontología");
        QCOMPARE(jobs.size(), 1);
        const kadmo::ReportDocument& doc = jobs.first().document;
        const QString carpeta = qEnvironmentVariable("KADMO_PDF_CONSENTIMIENTO");
        if (!carpeta.isEmpty())
            kadmo::PdfSink(carpeta + QStringLiteral("/largo_%1.pdf").arg(consentimiento)).output(doc);
        const QRectF hoja(QPointF(0, 0), doc.pageSize());
        for (const kadmo::ReportPage& p : doc.pages)
            for (const kadmo::ReportPageItem& i : p.items)
                if (i.kind != kadmo::ReportPageItem::Kind::Text) // a line has no height
                    QVERIFY2(hoja.contains(i.rect.topLeft()) && hoja.contains(i.rect.bottomRight()),
                             qPrintable(i.name));
        if (consentimiento == QLatin1String("1")) {
            const kadmo::ReportPage& p1 = doc.pages.first();
            const QString nombre = palabras(70) + QLatin1Char(' ') + palabras(40) + QLatin1Char(' ') + palabras(40);
            for (const QString& campo :
                 {QStringLiteral("QRLabelNombre"), QStringLiteral("QRLabelFecha"), QStringLiteral("QRLabelFolio")}) {
                const kadmo::ReportPageItem* i = p1.find(campo);
                QVERIFY2(i, qPrintable(campo));
                QVERIFY2(!kadmo::prueba::textoRecortado(*i), qPrintable(i->lines.join(QLatin1Char('|'))));
            }
            QCOMPARE(p1.find(QStringLiteral("QRLabelNombre"))->text, nombre);
            QVERIFY(p1.find(QStringLiteral("QRLabelFecha"))->text.startsWith(facultad));
        }
        const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
    }

    // Both models as PDF files a printer would get.
    void pdf()
    {
        QTemporaryDir dir;
        const QString guardar = qEnvironmentVariable("KADMO_PDF_CONSENTIMIENTO");
        const int folio = admisionDe(QDate(2024, 3, 7));
        planDe(folio);
        abrir(folio);
        FRM301R->FormActivate();
        const QString a = (guardar.isEmpty() ? dir.path() : guardar) + QStringLiteral("/modelo_a.pdf");
        const QString b = (guardar.isEmpty() ? dir.path() : guardar) + QStringLiteral("/modelo_b.pdf");
        FRM301R->ComponentPrinter1Link1.exportPdf(a);
        FRM301R->QRCompositeReport1.exportPdf(b);
        for (const QString& f : {a, b}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.size() > 1000);
            QVERIFY(file.read(5) == "%PDF-");
        }
    }
};

KADMO_TEST_MAIN(TestTfrm301r)
#include "test_tfrm301r.moc"
