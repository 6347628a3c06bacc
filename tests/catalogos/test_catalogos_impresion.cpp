// The printed listings of the catalogs and of the users, each filled to the longest data its
// columns take (every text at its column's width, the biggest figures, rows enough for
// several pages), previewed from the main window as the user previews them. With
// KADMO_PDF_CATALOGOS naming a folder, each listing is also written there as PDF.
#include "catalogosprueba.h"
#include "datamodulesfixture.h"
#include "revisionreporte.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/catalogos/enlacecatalogos.h"
#include "client/install/installation.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/report/reportoutput.h"

#include <QDir>

#include <memory>

using kadmo::test::TestInstallation;
using kadmo::test::catalogos::EstacionCatalogos;

namespace {

// Runs one statement on the clinic database. The values fill the `?` marks in order, so each list
// below must follow the order of the marks, not that of the columns, since several columns are
// written as literals inside the statement.
void sqlCon(const QString& s, const QVariantList& valores)
{
    TestInstallation::exec(Installation::clinicDatabase(), s, valores);
}

// A text of exactly `n` characters in capitals, of the widest letters names carry, that
// starts with `inicio` (so rows tell apart) and ends in a letter.
QString largo(const QString& inicio, int n)
{
    // The closing blank keeps the last word apart from the first when the loop below appends the
    // list more than once, as it must for any width the 75 characters of one round don't reach.
    static const QString palabras
        = QStringLiteral("MAXILOFACIAL WALDEMAR MONTEMAYOR ODONTOPEDIATRÍA MULTIDISCIPLINARIA MÉNDEZ ");
    QString s = inicio + QLatin1Char(' ');
    // Whole rounds are appended until the width is reached or passed, and the cut after the loop
    // makes it exact. For "DR." and 80, the prefix and its blank give 4, one round gives 79, a
    // second passes 80, and the cut leaves 80. A prefix already as long as the width skips the
    // loop and is cut itself.
    while (s.size() < n)
        s += palabras;
    s = s.left(n);
    // The cut can fall just after a word, and a blank there would leave the last position of the
    // column without a visible letter. For "MÉNDEZ" and 20, "MÉNDEZ MAXILOFACIAL" takes 19 and the
    // twentieth is a blank, so it becomes an M and the length stays 20.
    if (s.endsWith(QLatin1Char(' ')))
        s[n - 1] = QLatin1Char('M');
    return s;
}

// The same for an e-mail address, in small letters.
QString correo(int i, int n)
{
    // Only the part before the at sign is stretched or cut, so the address keeps its whole domain.
    // That domain takes 24 characters, so `n` must be larger; with 80, the local part gets 56. The
    // number `i` comes early in it so that the cut doesn't remove what tells rows apart.
    const QString dominio = QStringLiteral("@odontologia.example.org");
    QString local = QStringLiteral("coordinacion%1.").arg(i);
    while (local.size() + dominio.size() < n)
        local += QStringLiteral("maxilofacial.");
    local = local.left(n - dominio.size());
    // An address can't have a dot right before the at sign. Replacing the dot, instead of dropping
    // it, keeps the length at `n`.
    if (local.endsWith(QLatin1Char('.')))
        local[local.size() - 1] = QLatin1Char('m');
    return local + dominio;
}

// Writes `n` in decimal, filled with zeros on the left up to `ancho` digits. A number with more
// digits than that is not cut.
QString cifras(qint64 n, int ancho) { return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0')); }

} // namespace

// Fills the clinic database once, then runs the same check for every data row: open the catalog
// window, preview its listing into a recording sink, close the window and examine the recorded
// pages. The rows share one installation and one main window, so each must leave its window closed
// and the accounting setting back at "N" for the next.
class TestCatalogosImpresion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The station takes the filling as a callback. `llenarAlMaximo` therefore must not use
        // `m_inst` or `m_main`, which are assigned only once the station has been built.
        m_estacion = std::make_unique<EstacionCatalogos>("Heroica Ciudad de Juchitán de Zaragoza",
                                                         [this] { llenarAlMaximo(); });
        m_inst = &m_estacion->instalacion();
        m_main = &m_estacion->main();
    }
    // The station owns what `m_inst` and `m_main` point to, so neither may be used after this.
    void cleanupTestCase() { m_estacion.reset(); }

    // Every listing at its longest: nothing prints over anything else, no figure is cut,
    // nothing leaves the paper, and the texts a reader must read whole print whole.
    void listadoAlMaximo_data()
    {
        // `clase` is the name the main window opens the catalog by, and `gubernamental` is the
        // accounting setting in force while it prints. Some windows appear twice because the
        // setting changes which columns are expected.
        QTest::addColumn<QString>("clase");
        QTest::addColumn<bool>("gubernamental");
        QTest::addColumn<QStringList>("enteros"); // items whose text prints whole
        // The names listed are those of the report's items, matched exactly and by case. Each must
        // both print uncut and appear with some text, so a name the listing doesn't print fails
        // the row.
        QTest::newRow("centros") << "TFRM100" << true << QStringList{"CENTRO",      "DESCR",     "DOMICILIO", "COLONIA",
                                                                     "RESPONSABLE", "TELEFONO1", "CORREOTO",  "PROG"};
        QTest::newRow("centros y áreas") << "TFRM102" << false
                                         << QStringList{"CodigoCentro", "DescrCentro", "TIPO_PROD", "DESCR_1"};
        QTest::newRow("clínicas") << "TFRM101" << false
                                  << QStringList{"DescrCentro", "DescrArea", "AREA",       "DESCR",
                                                 "PROG",        "TIPO_SERV", "RESPONSABLE"};
        QTest::newRow("clases de pacientes")
            << "TFRM103" << true << QStringList{"PRESTACION", "DESCRIPCION", "Descrip"};
        QTest::newRow("reglas de servicio")
            << "TFRM104" << false
            << QStringList{"DescrCentro", "DescrArea", "EDADMIN", "EDADMAX", "PRESTACION", "DESCRIPCION", "PORCENT"};
        QTest::newRow("áreas de servicio")
            << "TFRM105" << false << QStringList{"TIPO_PROD", "DESCR", "VIGENTE", "DIRIGIDOA"};
        QTest::newRow("áreas de servicio, gubernamental")
            << "TFRM105" << true << QStringList{"TIPO_PROD", "DESCR",    "GENEROID", "GRUPOID",
                                                "CGRUBROID", "CUENTAID", "SUBCTAID", "NOMENCLATURA"};
        QTest::newRow("laboratorios") << "TFRM106" << false
                                      << QStringList{"SUBSUBCTA", "DESCR",       "DOMICILIO", "COLONIA", "RFC",
                                                     "TELEFONO",  "RESPONSABLE", "CORREO",    "CP",      "PROG"};
        QTest::newRow("precios") << "TFRM107" << false << QStringList{"ClaveArea", "DescrArea", "CVE_PROD", "DESCR_1",
                                                                      "LKUnidad",  "MENUDEO",   "VIGENTE"};
        QTest::newRow("precios, gubernamental")
            << "TFRM107" << true
            << QStringList{"ClaveArea",       "DescrArea", "CVE_PROD",  "DESCR_1",   "LKUnidad",     "MENUDEO",
                           "VIGENTE",         "PROG",      "SUBSUBCTA", "TIPODEIVA", "NOMENCLATURA", "CLAVEPRODSERV",
                           "CLASIFICACIONIVA"};
        QTest::newRow("formas de pago, gubernamental")
            << "TFRM108" << true << QStringList{"IDTIPO",    "TIPOPAGO", "GENEROID", "GRUPOID",
                                                "CGRUBROID", "CUENTAID", "SUBCTAID", "NOMENCLATURA"};
        QTest::newRow("métodos de pago") << "TFRM109" << false << QStringList{"CLAVE", "DESCRIPCION"};
        QTest::newRow("cajas") << "TFRMDatosCaja" << false
                               << QStringList{"NUM_CAJA", "NOMBRE",   "BANCOMN",  "BANCODLL",  "SERIE",
                                              "SERIEN",   "TIPOLIZA", "PROG_POL", "SISTEMAID", "CAMPUS"};
        QTest::newRow("usuarios") << "TFRMControlUsuarios" << false
                                  << QStringList{"USUARIO", "NOMBRECORTO", "NUM_CAJA", "CENTRO", "TURNO",
                                                 "ACCESO",  "CAMPUS",      "ORIGEN",   "MPO"};
    }
    void listadoAlMaximo()
    {
        QFETCH(QString, clase);
        QFETCH(bool, gubernamental);
        QFETCH(QStringList, enteros);
        // Written before the window opens and kept until it is closed, so that opening and
        // previewing see the same value. Each row writes its own, whatever the row before it left.
        m_inst->setSetting("Contabilidad", "gubernamental", gubernamental ? "S" : "N");
        QWidget* w = m_main->AbrirVentana(clase, clase);
        QVERIFY(w);
        // The sink has to be in place before the click that previews, because it is what receives
        // the document.
        kadmo::RecordingSink sink(kadmo::RecordingSink::CaptureOutputs);
        m_main->A1Click();
        QCOMPARE(sink.count(), 1);
        // A copy, because the pages are examined after the window that produced them is gone.
        const kadmo::ReportDocument doc = sink.last().document;
        QVERIFY(m_main->CerrarVentana());
        // Objects released with `deleteLater` are destroyed only when their event is delivered.
        // Delivering those events here finishes off a window closed that way before the next row
        // opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_inst->setSetting("Contabilidad", "gubernamental", "N");

        // The PDF is written before the checks on the pages, so a listing that fails them can
        // still be looked at. The file takes the name of the data row, which has accents and so is
        // read as UTF-8.
        const QString carpeta = qEnvironmentVariable("KADMO_PDF_CATALOGOS");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            kadmo::PdfSink(QDir(carpeta).filePath(QString::fromUtf8(QTest::currentDataTag()) + ".pdf")).output(doc);
        }

        // With a single page there would be no page break to check, and the data would not have
        // filled the listing as intended.
        QVERIFY2(doc.pages.size() >= 2, qPrintable(QString::number(doc.pages.size())));
        QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        // This listing has headings that rightly stand without lines below them, so the general
        // finding about lone headings is replaced by one that looks at the next page.
        if (clase == "TFRM104")
            defectos = sinEncabezadosCompletos(doc, defectos);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join('\n')));
        // The columns named whole, and every caption whole and broken only between words.
        QStringList cortados;
        // Everything cut is gathered before failing, so one run names all the items to correct and
        // not just the first.
        for (const kadmo::ReportPage& page : doc.pages) {
            for (const kadmo::ReportPageItem& item : page.items) {
                const bool titulo = item.name.startsWith("Titulo") || item.name.startsWith("Etiqueta");
                // Two different failures: text that didn't fit, and a caption broken inside a
                // word. For the second, the printed lines are joined with blanks and compared with
                // the caption. "FORMA DE" and "PAGO" give back "FORMA DE PAGO", but "RESPON" and
                // "SABLE" give "RESPON SABLE", which differs from "RESPONSABLE".
                if ((enteros.contains(item.name) || titulo) && kadmo::prueba::textoRecortado(item))
                    cortados << QStringLiteral("página %1: %2 «%3» → «%4»")
                                    .arg(page.number)
                                    .arg(item.name, item.text, item.lines.join(QLatin1Char('|')));
                else if (titulo && item.lines.join(QLatin1Char(' ')) != item.text.simplified())
                    cortados << QStringLiteral("página %1: %2 «%3» partido: «%4»")
                                    .arg(page.number)
                                    .arg(item.name, item.text, item.lines.join(QLatin1Char('|')));
            }
        }
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));
        // every column printed something
        for (const QString& nombre : enteros) {
            // The loop above only judges items it meets, so a column missing from every page would
            // pass it unnoticed. One item with text on any page is enough here.
            bool hay = false;
            for (const kadmo::ReportPage& page : doc.pages)
                for (const kadmo::ReportPageItem& item : page.items)
                    hay = hay || (item.name == nombre && !item.text.isEmpty());
            QVERIFY2(hay, qPrintable(nombre));
        }
    }

private:
    // The services rules print an area's rules in its heading, and its discounted classes,
    // when it has any, as the lines below: the heading of an area without classes is the
    // whole of it, and ending a page with it leaves nothing alone. What is alone is a
    // heading whose lines start the next page, or a centre's heading without its first area.
    static QStringList sinEncabezadosCompletos(const kadmo::ReportDocument& doc, const QStringList& defectos)
    {
        // The general findings about lone headings are recognised by their wording, so this phrase
        // must stay the same as the one they carry. They are removed before the pages are walked
        // because a message added below contains the same phrase.
        QStringList out;
        for (const QString& d : defectos)
            if (!d.contains(QStringLiteral("queda solo al pie")))
                out << d;
        // Only group headings and detail lines count. Page headings and footers would otherwise
        // hide what really ends one page or starts the next.
        auto delCuerpo = [](const kadmo::ReportPageItem& i) {
            return i.band == kadmo::ReportBandType::GroupHeader || i.band == kadmo::ReportBandType::Detail;
        };
        // The last page is left out, since nothing follows its final heading. A document of one
        // page or none doesn't enter the loop.
        for (int p = 0; p + 1 < doc.pages.size(); ++p) {
            const kadmo::ReportPage& page = doc.pages.at(p);
            const kadmo::ReportPageItem* ultimo = nullptr;
            QString ultimaEtiqueta;
            for (const kadmo::ReportPageItem& i : page.items) {
                if (!delCuerpo(i))
                    continue;
                // The last body item and the last caption are kept apart because a heading may go
                // on with other items after its caption. The item tells whether the page ends in a
                // heading, and the caption tells whether it is a centre's or an area's.
                ultimo = &i;
                if (i.name == "EtiquetaCentro" || i.name == "EtiquetaArea")
                    ultimaEtiqueta = i.name;
            }
            // A page that ends in a detail line, or has no body, leaves no heading alone.
            if (!ultimo || ultimo->band != kadmo::ReportBandType::GroupHeader)
                continue;
            if (ultimaEtiqueta == "EtiquetaCentro")
                out << QStringLiteral("página %1: el encabezado de un centro queda solo al pie").arg(page.number);
            // Only the first body item of the next page decides. If it is a detail line, it
            // belongs to the heading left behind; if it is another heading, the one left behind
            // had no classes and was complete.
            for (const kadmo::ReportPageItem& i : doc.pages.at(p + 1).items) {
                if (!delCuerpo(i))
                    continue;
                if (i.band == kadmo::ReportBandType::Detail)
                    out << QStringLiteral("página %1: el encabezado de un área queda al pie, sus clases en la "
                                          "siguiente")
                               .arg(page.number);
                break;
            }
        }
        return out;
    }

    // The campus LRV filled to the brim, on top of the demo's rows.
    void llenarAlMaximo()
    {
        // Twelve centres with every text at its column's width.
        QStringList centros;
        for (int i = 0; i < 12; ++i) {
            // Gives MW00 to MW11. The users inserted at the end belong to MW00.
            const QString centro = QStringLiteral("MW%1").arg(i, 2, 10, QLatin1Char('0'));
            centros << centro;
            sqlCon("insert into ctroatencion (centro, descr, domicilio, colonia, telefono1, responsable, prog, "
                   "descripcion, correoto, ciudad, cp) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 'LRV', ?)",
                   {centro, largo("CENTRO " + centro, 80), largo("AV.", 60), largo("COL.", 60), "(999) 9999-9999",
                    largo("DRA.", 80), "99999", largo("CLÍNICA", 60), correo(i, 100), 99999});
        }
        // Areas with the longest names and the biggest keys and account paths.
        QList<int> areas;
        for (int i = 0; i < 55; ++i) {
            // The keys count down from 2147483 because the prices below use the key times 1000,
            // plus 600 and a counter up to 29, as their code. The largest is 2147483629, which
            // still fits a 32-bit integer with its limit of 2147483647; starting at 2147484 would
            // overflow.
            const int area = 2147483 - i;
            areas << area;
            sqlCon("insert into areaventa (tipo_prod, descr, dirigidoa, generoid, grupoid, cgrubroid, cuentaid, "
                   "subctaid, origen, vigente, ciudad, nomenclatura) values (?, ?, 'UM', 32767, 32767, 32767, "
                   "32767, 32767, 'LR', 'S', 'LRV', ?)",
                   {area, largo(QStringLiteral("ÁREA %1").arg(i), 80), "32767.32767.32767.32767.3"});
            // Only the first five areas get service rules, and the same five get discounted
            // classes further down.
            if (i >= 5)
                continue;
            sqlCon("insert into clasifservicios (tipo_prod, edadmin, edadmax, requiere_edad, aplicadesc, "
                   "aplica_anticipo, ciudad) values (?, 999, 999, 'S', 'S', 'S', 'LRV')",
                   {area});
        }
        // Patient classes with the longest names, each the holder of the next.
        for (int i = 0; i < 60; ++i)
            sqlCon("insert into prestaciones (prestacion, descripcion, beneficiario) values (?, ?, ?)",
                   {999990 + i, largo(QStringLiteral("CLASE %1").arg(i), 100), QString::number(i % 9 + 1)});
        // Three centres offer all 55 areas, which makes 165 rows. Within each, the first five
        // areas get eight discounted classes and six clinics, so the services listing has both
        // headings with lines and headings without them. The centres, areas and classes named here
        // were inserted above.
        for (const QString& centro : centros.mid(0, 3)) {
            for (int area : areas)
                sqlCon("insert into serviciosxctro (centro, tipo_prod) values (?, ?)", {centro, area});
            for (int area : areas.mid(0, 5)) {
                for (int i = 0; i < 8; ++i)
                    sqlCon("insert into prestacionxserv (centro, tipo_prod, prestacion, porcent, edad) "
                           "values (?, ?, ?, 100, 999)",
                           {centro, area, 999990 + i});
                for (int c = 0; c < 6; ++c)
                    sqlCon("insert into areatencion (centro, tipo_prod, area, descr, prog, tipo_serv, responsable) "
                           "values (?, ?, ?, ?, '99999', 'UM', ?)",
                           {centro, area, cifras(90 + c, 2), largo(QStringLiteral("CLÍNICA %1").arg(c), 40),
                            largo("DR.", 80)});
            }
        }
        // The longest unit and prices of every area, at the biggest amount.
        sqlCon("insert into unidadmedida (unimed, descr) values (32767, ?)", {largo("MÉNDEZ", 20)});
        // Thirty prices in each of three areas, 90 in all. The area's key is part of the code, so
        // the same counter gives different codes in different areas: 2147483600 in the first and
        // 2147482600 in the second.
        for (int area : areas.mid(0, 3))
            for (int c = 0; c < 30; ++c)
                sqlCon("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, unimed, menudeo, prog, "
                       "fecha_mov, subsubcta, nomenclatura, tipodeiva, porcentajeiva, clasificacioniva, vigente, "
                       "claveprodserv) values (?, ?, ?, ?, 32767, 9999999.99, '99999', current_date, 2147483647, "
                       "'32767.32767.32767.32767.3', 2147483647, 16, 2147483647, 'S', 99999999)",
                       {area, area * 1000 + 600 + c, 600 + c, largo(QStringLiteral("PRECIO %1").arg(c), 150)});
        // Payment forms and methods.
        for (int i = 0; i < 60; ++i) {
            // Counting down from the largest 32-bit integer keeps every key distinct and at its
            // full ten digits.
            sqlCon("insert into tipo_formapago (idtipo, tipopago, generoid, grupoid, cgrubroid, cuentaid, subctaid, "
                   "nomenclatura) values (?, ?, 32767, 32767, 32767, 32767, 32767, '32767.32767.32767.32767.3')",
                   {2147483647 - i, largo(QStringLiteral("FORMA %1").arg(i), 80)});
            // Two letters make a distinct key: the first changes every 26 rows and the second runs
            // from A to Z. Row 0 is "WA", row 27 is "MB" and row 59 is "QH". Three first letters
            // are enough for 78 rows; a larger count needs more of them.
            const QString clave = QString(QLatin1Char("WMQ"[i / 26])) + QChar(u'A' + i % 26);
            sqlCon("insert into metodopagocfdi (clave, descripcion) values (?, ?)",
                   {clave, largo(QStringLiteral("MÉTODO %1").arg(i), 100)});
        }
        // Laboratories of the campus.
        for (int i = 0; i < 14; ++i)
            sqlCon("insert into labexternos (subsubcta, prog, descr, domicilio, colonia, ciudad, telefono, correo, "
                   "responsable, nomenclatura, activo, rfc, cp, tipo_prod, campus) values (?, 2147483647, ?, ?, ?, "
                   "?, '(999)999-9999', ?, ?, '32767.32767.32767.32767.3', 'S', 'WWWW999999WW9', 99999, 1, 'LRV')",
                   {2147483647 - i, largo(QStringLiteral("LABORATORIO %1").arg(i), 70), largo("CALLE", 255),
                    largo("COL.", 30), largo("CD.", 30), correo(i, 80), largo("Q.F.B.", 80)});
        // Cash boxes of the user's campus.
        for (int i = 0; i < 60; ++i)
            sqlCon("insert into datoscaja (num_caja, nota_vta, nombre, origen, prog_pol, serie, serien, bancomn, "
                   "bancodll, campus, sistemaid, tipoliza, pk_tipo_caja) values (?, 2026000001, ?, ?, 2147483647, "
                   "'WWWWW', 'WWWWW', 32767, 32767, '1', 32767, 32767, 1)",
                   {2147483647 - i, largo(QStringLiteral("CAJA %1").arg(i), 20), largo("INGRESOS", 25)});
        // Users of the campus.
        for (int i = 0; i < 60; ++i)
            sqlCon("insert into controlusuarios (usuario, nombre, nombrecorto, acceso, centro, turno, campus, "
                   "num_caja, origen, mpo) values (?, ?, ?, 'AM', 'MW00', 'WW', 'W', '2147483647', 'LRV', 32767)",
                   {QStringLiteral("WWWWW%1").arg(i, 3, 10, QLatin1Char('0')), largo("NOMBRE", 60),
                    largo(QStringLiteral("CORTO %1").arg(i), 20)});
    }

    // Owns the installation and the main window. The two pointers below only borrow from it and
    // are null until `initTestCase` has run.
    std::unique_ptr<EstacionCatalogos> m_estacion;
    TestInstallation* m_inst = nullptr;
    TFRM000* m_main = nullptr;
};

// The `.moc` include that follows is needed because a class with `Q_OBJECT` is declared in a
// source file and not in a header.
KADMO_TEST_MAIN(TestCatalogosImpresion)
#include "test_catalogos_impresion.moc"
