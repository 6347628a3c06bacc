// The receipt as it is filled for one note: the totals block of every kind of payment, who
// pays, the employee block, the header, the sale lines; laid out on a recording sink.
#include "testmain.h"

#include "client/caja/recibo.h"
#include "platform/report/reportoutput.h"
#include "revisionreporte.h"

using caja::DatosRecibo;
using caja::ReciboPago;
using kadmo::Currency;
using kadmo::ReportDocument;
using kadmo::ReportPageItem;

namespace {

Currency pesos(double v) { return Currency::fromDouble(v); }

// The flags mayuscula, educativo, gubernamental and polizas are not set here; a test that needs
// one turns it on through d.ajustes after calling nota().
caja::AjustesRecibo ajustes()
{
    caja::AjustesRecibo a;
    a.nombre = QStringLiteral("Universidad del Norte");
    a.facultad = QStringLiteral("Facultad de Odontología");
    a.rfc = QStringLiteral("UNO010101AAA");
    a.direccion = QStringLiteral("Av. Universidad 100");
    a.tel = QStringLiteral("555 123 4567 ext. 2");
    return a;
}

// A note of the clinic paid in pesos, registered now.
DatosRecibo nota()
{
    // The amounts agree with one another: 500 to pay, 600 received in pesos, 100 of change. Tests
    // that alter one amount leave the others at these values, so a stray $500.00 or $600.00 in a
    // result points to a field read from the wrong place.
    DatosRecibo d;
    d.ajustes = ajustes();
    d.caja = 1;
    d.nota = 120;
    d.fechaHora = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 5));
    d.tipoCambio = pesos(17.25);
    d.servicio = QStringLiteral("AP - SERVICIOS DE CLINICA");
    d.centro = QStringLiteral("Clinica central");
    d.clasificacion = QStringLiteral("CLINICA INTEGRAL");
    d.expediente = QStringLiteral("00012/25");
    // The blank after the surname and the one before the first name are deliberate: quienPaga
    // expects "PEREZ LOPEZ ANA", with single spaces.
    d.paterno = QStringLiteral("PEREZ ");
    d.materno = QStringLiteral("LOPEZ");
    d.nombre = QStringLiteral(" ANA");
    // "0" stands for a note without a student. quienPaga_data expects it to give the same result
    // as an empty matricula.
    d.matricula = QStringLiteral("0");
    d.subtotalLineas = pesos(500);
    d.importeTotal = pesos(500);
    d.formaPago.aceptado = true;
    d.formaPago.importeTotal = pesos(500);
    d.formaPago.importePagar = pesos(500);
    d.formaPago.pesos = pesos(600);
    d.formaPago.subtotal = pesos(600);
    d.formaPago.cambio = pesos(100);
    d.cajero = QStringLiteral("CAJERO UNO");
    return d;
}

// The 500 of the note is split evenly over the n lines, so the lines still add up to the note's
// total: with n = 3 each TOTAL is 166.666..., printed as $166.67. With n = 0 the list is empty and
// the division is never reached.
QList<QVariantMap> lineas(int n = 1, const QString& adicional = QString())
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantMap{{"NOMENCLATURA", QStringLiteral("5.1.%1").arg(i)},
                            {"CANT", 1},
                            {"DESCRIPCION", QStringLiteral("CONSULTA %1").arg(i)},
                            {"TOTAL", 500.0 / n},
                            {"DESC_ADIC", adicional}};
    return rows;
}

// Runs the report into a fresh sink and returns a copy of the last job's document, so the result
// outlives the sink. If the report sent no job the document is empty, which is what
// sinLineasNoSeImprime relies on.
ReportDocument imprimir(ReciboPago& recibo)
{
    kadmo::RecordingSink sink;
    recibo.report().output(sink);
    return sink.count() ? sink.last().document : ReportDocument();
}

// Looks at the first page and gives null when the document has no pages or the name was not
// printed. The pointer refers to an item held by doc, so callers keep the document in a local
// variable while they use it.
const ReportPageItem* item(const ReportDocument& doc, const QString& name)
{
    return doc.pages.isEmpty() ? nullptr : doc.pages.first().find(name);
}

// The text printed by a label, or "<no impreso>" when it is not on the page.
QString texto(const ReportDocument& doc, const QString& name)
{
    // The marker keeps two outcomes apart: a label that printed with no text gives an empty
    // string, a label left off the page gives "<no impreso>". Comparing with an empty string
    // therefore also proves that the label was printed.
    const ReportPageItem* i = item(doc, name);
    return i ? i->text : QStringLiteral("<no impreso>");
}

// A 7-row case, so a case that names fewer rows shows it empties the rest.
DatosRecibo sieteFilas()
{
    // The advance of 300 is below the lines' sum of 1000 and there is a 10 % benefit, the same mix
    // as the "anticipo con prestación" row below, which fills all seven rows.
    DatosRecibo d = nota();
    d.areaAnticipo = true;
    d.descuento = 10;
    d.subtotalLineas = pesos(1000);
    d.formaPago.anticipo = pesos(300);
    d.formaPago.prestacion = pesos(30);
    return d;
}

// One payment situation: preparar changes a fresh nota() in place, and the remaining fields are
// what casoTotales and Ticket must make of it.
struct Caso {
    const char* nombre;
    std::function<void(DatosRecibo&)> preparar;
    caja::CasoTotales caso;
    QStringList filas; // "caption=value" of the seven rows
    // Expected height of QRBand3. totales also derives from it how many rows print, so a new value
    // here needs its own branch there.
    double alto;
};

// The list is built on the first call and kept for the whole run. totales_data and totales both
// read it by position, so an index handed from one to the other names the same entry.
const std::vector<Caso>& casos()
{
    using C = caja::CasoTotales;
    // Rows a case does not use are written "=", an empty caption and an empty value. All seven are
    // listed even when fewer print, because the label texts are compared as well as the page.
    static const std::vector<Caso> lista = {
        {"contado",
         [](DatosRecibo&) {},
         C::Contado,
         {"SUBTOTAL=$500.00", "EFECTIVO=$500.00", "IVA=$0.00", "TOTAL=$500.00", "=", "=", "="},
         80},
        {"prestación 25 %",
         [](DatosRecibo& d) {
             // 25 % of 1000 is 250, which leaves 750 to pay. IVA has no row in this case, unlike
             // the plain cash one above.
             d.descuento = 25;
             d.subtotalLineas = pesos(1000);
             d.prestacion = pesos(250);
             d.importeTotal = pesos(750);
             d.formaPago.prestacion = pesos(250);
             d.formaPago.importeTotal = pesos(750);
         },
         C::Prestacion,
         {"SUBTOTAL=$1,000.00", "PRESTACIÓN 25%=$250.00", "EFECTIVO=$750.00", "TOTAL=$750.00", "=", "=", "="},
         100},
        {"prestación 100 %",
         [](DatosRecibo& d) {
             // The benefit covers the whole 400, so the note's total is 0 while the dialog's own
             // total stays at 400. The TOTAL row must show the $0.00, and there is no EFECTIVO
             // row.
             d.descuento = 100;
             d.subtotalLineas = pesos(400);
             d.prestacion = pesos(400);
             d.importeTotal = pesos(0);
             d.formaPago.prestacion = pesos(400);
             d.formaPago.importeTotal = pesos(400);
         },
         C::PrestacionTotal,
         {"SUBTOTAL=$400.00", "PRESTACIÓN 100%=$400.00", "TOTAL=$0.00", "=", "=", "=", "="},
         100},
        // A new advance with a benefit: the balance is what the dialog leaves to pay.
        {"anticipo con prestación",
         [](DatosRecibo& d) {
             // The benefit applies to the advance, not to the whole sale: 10 % of 300 is 30, so
             // 270 is paid now. The balance is 1000 - 300 = 700, and SUBTOTAL shows the advance
             // rather than the 1000.
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.prestacion = pesos(30);
             d.importeTotal = pesos(270);
             d.iva = pesos(0);
             d.formaPago.anticipo = pesos(300);
             d.formaPago.prestacion = pesos(30);
             d.formaPago.importeTotal = pesos(270);
             d.formaPago.saldo = pesos(700);
             d.saldoAnticipo = pesos(999); // another note's statement: not read while registering
         },
         C::AnticipoPrestacion,
         {"SUBTOTAL=$300.00", "PRESTACIÓN 10%=$30.00", "EFECTIVO=$270.00", "ANTICIPO=$300.00", "SALDO A PAGAR=$700.00",
          "IVA=$0.00", "TOTAL=$270.00"},
         120},
        // A last consulted note's "ABO" does not reach a new note.
        {"anticipo con prestación, TS viejo",
         [](DatosRecibo& d) {
             // importeTotal and the dialog's total keep the 500 of nota() here, yet EFECTIVO and
             // TOTAL must be $270.00. They have to come from the advance less the benefit, 300 -
             // 30. consultando stays false, which is why the "ABO" and the payment of 1 must have
             // no effect.
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.formaPago.anticipo = pesos(300);
             d.formaPago.prestacion = pesos(30);
             d.formaPago.saldo = pesos(700);
             d.ts = QStringLiteral("ABO");
             d.abonoImporte = pesos(1);
         },
         C::AnticipoPrestacion,
         {"SUBTOTAL=$300.00", "PRESTACIÓN 10%=$30.00", "EFECTIVO=$270.00", "ANTICIPO=$300.00", "SALDO A PAGAR=$700.00",
          "IVA=$0.00", "TOTAL=$270.00"},
         120},
        {"reimpresión de anticipo con prestación",
         [](DatosRecibo& d) {
             // When consulting, the balance changes its source: saldoAnticipo with 650 is printed,
             // and the 1 left in the dialog's saldo must not appear.
             d.consultando = true;
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.formaPago.anticipo = pesos(300);
             d.formaPago.prestacion = pesos(30);
             d.formaPago.saldo = pesos(1);
             d.saldoAnticipo = pesos(650);
         },
         C::AnticipoPrestacion,
         {"SUBTOTAL=$300.00", "PRESTACIÓN 10%=$30.00", "EFECTIVO=$270.00", "ANTICIPO=$300.00", "SALDO A PAGAR=$650.00",
          "IVA=$0.00", "TOTAL=$270.00"},
         120},
        {"reimpresión de abono con prestación y anticipo",
         [](DatosRecibo& d) {
             // With consultando set, "ABO" does count: the fourth row's caption turns from
             // ANTICIPO to ABONO and shows abonoImporte, and the balance is abonoSaldo. The case
             // and the other rows stay those of an advance with a benefit.
             d.consultando = true;
             d.ts = QStringLiteral("ABO");
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.formaPago.anticipo = pesos(300);
             d.formaPago.prestacion = pesos(30);
             d.abonoImporte = pesos(200);
             d.abonoSaldo = pesos(450);
         },
         C::AnticipoPrestacion,
         {"SUBTOTAL=$300.00", "PRESTACIÓN 10%=$30.00", "EFECTIVO=$270.00", "ABONO=$200.00", "SALDO A PAGAR=$450.00",
          "IVA=$0.00", "TOTAL=$270.00"},
         120},
        // The patient gave no advance: the dialog holds none. The visibility the dialog
        // reports does not decide.
        {"prestación sin anticipo",
         [](DatosRecibo& d) {
             // formaPago.anticipo is left untouched, and that is what selects this case. SUBTOTAL
             // is already net, 1000 - 100 = 900, and the balance is $0.00 even though
             // saldoAnticipo holds 999.
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.prestacion = pesos(100);
             d.importeTotal = pesos(900);
             d.formaPago.importeTotal = pesos(900);
             d.formaPago.prestacion = pesos(100);
             d.formaPago.anticipoYPrestacionVisibles = true;
             d.saldoAnticipo = pesos(999);
         },
         C::PrestacionSinAnticipo,
         {"SUBTOTAL=$900.00", "PRESTACIÓN 10%=$100.00", "EFECTIVO=$900.00", "SALDO A PAGAR=$0.00", "TOTAL=$900.00", "=",
          "="},
         100},
        // A reprint of such a note: the dialog's advance is the lines' whole sum.
        {"reimpresión de prestación sin anticipo",
         [](DatosRecibo& d) {
             // The advance of 1000 equals subtotalLineas, so the note counts as one without an
             // advance. In the reprint further up, 300 out of 1000 is a real advance and leads to
             // AnticipoPrestacion.
             d.consultando = true;
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.importeTotal = pesos(900);
             d.formaPago.anticipo = pesos(1000);
             d.formaPago.importeTotal = pesos(900);
             d.formaPago.prestacion = pesos(100);
             d.saldoAnticipo = pesos(0);
         },
         C::PrestacionSinAnticipo,
         {"SUBTOTAL=$900.00", "PRESTACIÓN 10%=$100.00", "EFECTIVO=$900.00", "SALDO A PAGAR=$0.00", "TOTAL=$900.00", "=",
          "="},
         100},
        {"reimpresión de abono con prestación",
         [](DatosRecibo& d) {
             // Same case as the two before it, but the third row reads ABONO with abonoImporte
             // instead of EFECTIVO, and the balance is abonoSaldo, 250, instead of zero.
             d.consultando = true;
             d.ts = QStringLiteral("ABO");
             d.areaAnticipo = true;
             d.descuento = 10;
             d.subtotalLineas = pesos(1000);
             d.importeTotal = pesos(900);
             d.formaPago.importeTotal = pesos(900);
             d.formaPago.prestacion = pesos(100);
             d.abonoImporte = pesos(900);
             d.abonoSaldo = pesos(250);
         },
         C::PrestacionSinAnticipo,
         {"SUBTOTAL=$900.00", "PRESTACIÓN 10%=$100.00", "ABONO=$900.00", "SALDO A PAGAR=$250.00", "TOTAL=$900.00", "=",
          "="},
         100},
        {"anticipo",
         [](DatosRecibo& d) {
             // Without a benefit SUBTOTAL is the full sale of 1000 and TOTAL is what is paid now,
             // the dialog's 300, not the note's importeTotal of 1000. The balance is the
             // difference, 700.
             d.areaAnticipo = true;
             d.subtotalLineas = pesos(1000);
             d.importeTotal = pesos(1000);
             d.formaPago.anticipo = pesos(300);
             d.formaPago.importeTotal = pesos(300);
             d.formaPago.saldo = pesos(700);
         },
         C::Anticipo,
         {"SUBTOTAL=$1,000.00", "ANTICIPO=$300.00", "SALDO A PAGAR=$700.00", "IVA=$0.00", "TOTAL=$300.00", "=", "="},
         100},
        {"abono a cuenta",
         [](DatosRecibo& d) {
             // A payment on account while registering: consultando is not set, yet the ABONO and
             // SALDO A PAGAR rows come from abonoImporte and abonoSaldo. The subtotal is the 200
             // paid, not the 500 that subtotalLineas keeps from nota().
             d.servicio = QStringLiteral("AB - ABONO A CUENTA");
             d.areaAnticipo = true;
             d.importeTotal = pesos(200);
             d.formaPago.importeTotal = pesos(200);
             d.abonoImporte = pesos(200);
             d.abonoSaldo = pesos(300);
         },
         C::Abono,
         {"SUBTOTAL=$200.00", "EFECTIVO=$200.00", "ABONO=$200.00", "SALDO A PAGAR=$300.00", "TOTAL=$200.00", "=", "="},
         100},
    };
    return lista;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name. The usual order is setLineas, then Ticket to fill the labels, then imprimir to
// lay them out. Tests that only read label texts can skip setLineas, because nothing is printed.
class TestRecibo : public QObject {
    Q_OBJECT

private slots:
    void totales_data()
    {
        // The column carries the position in casos() rather than the Caso itself, since a test
        // column needs a type known to Qt's meta-type system and an int already is one.
        QTest::addColumn<int>("indice");
        for (size_t i = 0; i < casos().size(); ++i)
            QTest::newRow(casos()[i].nombre) << int(i);
    }
    void totales()
    {
        QFETCH(int, indice);
        const Caso& caso = casos()[size_t(indice)];
        ReciboPago recibo;
        recibo.setLineas(lineas());
        // Filling the same report with the seven-row note first leaves text in every totals row. A
        // case that forgets to clear the rows it does not use would then show that text below.
        caja::Ticket(recibo, sieteFilas());

        DatosRecibo d = nota();
        caso.preparar(d);
        // The case is checked apart from the texts, so a failure tells whether the wrong case was
        // chosen or the right one was filled wrongly.
        QCOMPARE(caja::casoTotales(d), caso.caso);
        caja::Ticket(recibo, d);
        QStringList filas;
        // Captions are QRL18 to QRL24 and the values carry the same name plus "a". They are read
        // from the labels, not the page, so rows cut off by the band's height are compared too.
        for (int i = 18; i <= 24; ++i)
            filas << recibo.label(QStringLiteral("QRL%1").arg(i))->text() + QLatin1Char('=')
                         + recibo.label(QStringLiteral("QRL%1a").arg(i))->text();
        QCOMPARE(filas, caso.filas);
        QCOMPARE(recibo.banda(QStringLiteral("QRBand3"))->height(), caso.alto);

        // The band's height decides the rows that print.
        const ReportDocument doc = imprimir(recibo);
        // 80 gives four rows, 100 gives five and 120 gives seven. The number need not match the
        // rows that hold text: a 100 % benefit fills three rows but has height 100, so two blank
        // pairs still print and must read "=".
        const int visibles = caso.alto == 80 ? 4 : caso.alto == 100 ? 5 : 7;
        for (int i = 0; i < 7; ++i) {
            const QString caption = QStringLiteral("QRL%1").arg(18 + i);
            const QString valor = caption + QLatin1Char('a');
            if (i < visibles) {
                QCOMPARE(texto(doc, caption) + QLatin1Char('=') + texto(doc, valor), caso.filas.at(i));
            } else {
                // Rows beyond the height must be missing from the page altogether; an empty text
                // would not be enough.
                QVERIFY2(!item(doc, caption) && !item(doc, valor), qPrintable(caption));
            }
        }
    }

    void importeEnLetrasDelImporteQueSePaga_data()
    {
        QTest::addColumn<int>("descuento");
        QTest::addColumn<QString>("letras");
        QTest::newRow("sin prestación: importe total") << 0 << "***  QUINIENTOS PESOS  M.N. ***";
        QTest::newRow("con prestación: importe a pagar") << 20 << "***  CUATROCIENTOS PESOS  M.N. ***";
    }
    void importeEnLetrasDelImporteQueSePaga()
    {
        QFETCH(int, descuento);
        QFETCH(QString, letras);
        DatosRecibo d = nota();
        d.descuento = descuento;
        // importeTotal stays at 500, so the two amounts differ and the words show which one was
        // read: 500 without a benefit, 400 when descuento is above zero.
        d.formaPago.importePagar = pesos(400);
        ReciboPago recibo;
        recibo.setLineas(lineas());
        caja::Ticket(recibo, d);
        QCOMPARE(texto(imprimir(recibo), "QRLetras1"), letras);
    }

    void dineroRecibidoTipoDeCambioYCheque()
    {
        DatosRecibo d = nota();
        // fp is a reference into d, so the bank data assigned through it further down reaches the
        // second Ticket call without copying anything back.
        ValoresFormaPago& fp = d.formaPago;
        fp.tarjeta = pesos(100);
        fp.dolares = pesos(10);
        fp.dolaresEnPesos = pesos(172.5);
        fp.pesos = pesos(50);
        fp.cheque = pesos(200.25);
        fp.cambio = pesos(22.75);
        ReciboPago recibo;
        recibo.setLineas(lineas());
        caja::Ticket(recibo, d);
        ReportDocument doc = imprimir(recibo);
        QCOMPARE(texto(doc, "QRL26") + " " + texto(doc, "QRL26a"), QStringLiteral("IVA EXENTO $0.00"));
        // The amount received is added up from its parts: 50 in pesos + 172.50 for the dollars +
        // 100 by card + 200.25 by cheque = 522.75. The 600 still in formaPago.subtotal must not
        // show. The dollars row prints the 10 dollars, not their value in pesos, and the change is
        // 522.75 - 500 = 22.75.
        QCOMPARE((QStringList{texto(doc, "QRL27a"), texto(doc, "QRL28a"), texto(doc, "QRL29a"), texto(doc, "QRL30a"),
                              texto(doc, "QRL31a"), texto(doc, "QRL32a")}),
                 (QStringList{"$522.75", "$50.00", "$10.00", "$100.00", "$200.25", "$22.75"}));
        QCOMPARE(texto(doc, "QRL33"), QStringLiteral("TIPO DE CAMBIO:  17.25"));
        // A cheque amount alone does not bring out the bank line; the label prints with no text
        // until the bank's data is filled in.
        QCOMPARE(texto(doc, "QRL34"), QString());
        QCOMPARE(texto(doc, "QRL37"), QStringLiteral("LE ATENDIO: CAJERO UNO"));
        QCOMPARE(texto(doc, "QRL12"), QStringLiteral("RECIBO NO. 1-120"));
        QCOMPARE(texto(doc, "QRL15"), QStringLiteral("FECHA: 2024-03-15 10:30:05"));

        fp.banco = QStringLiteral("BANCO UNO");
        fp.cuenta = QStringLiteral("001");
        fp.numCheque = QStringLiteral("778");
        caja::Ticket(recibo, d);
        doc = imprimir(recibo);
        QCOMPARE((QStringList{texto(doc, "QRL34"), texto(doc, "QRL35"), texto(doc, "QRL36")}),
                 (QStringList{"BANCO:  BANCO UNO", "CUENTA: 001", "CHEQUE: 778"}));
    }

    // The rows fix an order of precedence for who is named as payer: the file number first, then
    // the student, then the employee, and the plain name last. The "AB" service is the exception,
    // where all five labels stay empty.
    void quienPaga_data()
    {
        QTest::addColumn<QString>("servicio");
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QString>("empleado");
        QTest::addColumn<QStringList>("lineas"); // QRL16, QRL16a, QRL17, QRL39, QRL40
        const QString ap = QStringLiteral("AP - SERVICIOS DE CLINICA");
        const QString ad = QStringLiteral("AD - ADMISION");
        QTest::newRow("expediente, matrícula 0: sin alumno")
            << ap << "00012/25"
            << "0"
            << "" << QStringList{"EXPEDIENTE: 00012/25", "ADMISION: 77", "PEREZ LOPEZ ANA", "", ""};
        // No "Matricula: 0" for a note without a student.
        QTest::newRow("expediente, matrícula vacía")
            << ap << "00012/25"
            << ""
            << "" << QStringList{"EXPEDIENTE: 00012/25", "ADMISION: 77", "PEREZ LOPEZ ANA", "", ""};
        // With a file the patient remains the payer, and the student moves to the two extra lines,
        // QRL39 and QRL40.
        QTest::newRow("expediente con alumno") << ap << "00012/25"
                                               << "2019001"
                                               << ""
                                               << QStringList{"EXPEDIENTE: 00012/25", "ADMISION: 77", "PEREZ LOPEZ ANA",
                                                              "Matricula: 2019001", "Alumno: JUAN ALUMNO"};
        // Without a file the student becomes the payer, so the extra student lines stay empty
        // instead of repeating the same data.
        QTest::newRow("alumno") << "AL - ALUMNOS"
                                << ""
                                << "2019001"
                                << "" << QStringList{"MATRICULA: 2019001", "", "JUAN ALUMNO", "", ""};
        QTest::newRow("sin pagador") << "AB - ABONO A CUENTA"
                                     << ""
                                     << "0"
                                     << "" << QStringList{"", "", "", "", ""};
        QTest::newRow("nombres") << "PG - PUBLICO GENERAL"
                                 << ""
                                 << "0"
                                 << "" << QStringList{"NOMBRE: ", "", "PEREZ LOPEZ ANA", "", ""};
        // The admission number here is folioAdmision, 4321, while the rows with a file number
        // print folAdm, 77. The two values differ so that a mix-up shows.
        QTest::newRow("admisión") << ad << ""
                                  << "0"
                                  << "" << QStringList{"NOMBRE: ", "ADMISION: 4321", "PEREZ LOPEZ ANA", "", ""};
        QTest::newRow("empleado") << "VA - VARIOS"
                                  << ""
                                  << "0"
                                  << "1044" << QStringList{"EMPLEADO: 1044", "", "MARIA EMPLEADA", "", ""};
        // Both an employee number and a matricula are present, and the student wins.
        QTest::newRow("empleado con matrícula")
            << "VA - VARIOS"
            << ""
            << "2019001"
            << "1044" << QStringList{"MATRICULA: 2019001", "", "JUAN ALUMNO", "", ""};
    }
    void quienPaga()
    {
        QFETCH(QString, servicio);
        QFETCH(QString, expediente);
        QFETCH(QString, matricula);
        QFETCH(QString, empleado);
        QFETCH(QStringList, lineas);
        DatosRecibo d = nota();
        // Without this flag the student lines QRL39 and QRL40 would stay empty, as
        // elAlumnoSoloEnUnaEscuela shows, and the "expediente con alumno" row could not pass.
        d.ajustes->educativo = true;
        d.servicio = servicio;
        d.expediente = expediente;
        d.matricula = matricula;
        d.alumno = QStringLiteral("JUAN ALUMNO");
        d.numEmpleado = empleado;
        // The blanks around the name must be gone from the printed text.
        d.nombreEmpleado = QStringLiteral(" MARIA EMPLEADA ");
        d.folAdm = 77;
        d.folioAdmision = 4321;
        ReciboPago recibo;
        // The fetched column named lineas hides the helper of the same name inside this function,
        // so the helper needs the :: prefix.
        recibo.setLineas(::lineas());
        caja::Ticket(recibo, d);
        const ReportDocument doc = imprimir(recibo);
        QCOMPARE((QStringList{texto(doc, "QRL16"), texto(doc, "QRL16a"), texto(doc, "QRL17"), texto(doc, "QRL39"),
                              texto(doc, "QRL40")}),
                 lineas);
    }

    void elAlumnoSoloEnUnaEscuela()
    {
        // The same report is filled three times: no student line outside a school, one inside it,
        // and none again for an admission without a file. The last step also proves that the text
        // from the second fill is cleared.
        DatosRecibo d = nota();
        d.matricula = QStringLiteral("2019001");
        d.alumno = QStringLiteral("JUAN");
        ReciboPago recibo;
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL39")->text(), QString());
        d.ajustes->educativo = true;
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL39")->text(), QStringLiteral("Matricula: 2019001"));
        d.servicio = QStringLiteral("AD - ADMISION");
        d.expediente.clear();
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL39")->text(), QString());
    }

    // The employee block makes the header band taller; the next receipt without it has
    // the plain height again, and the reverse.
    void bloqueDeEmpleado()
    {
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo sin = nota();
        DatosRecibo con = nota();
        con.lineaEmpleado = true;
        con.empleado = QStringLiteral("1044 MARIA EMPLEADA");
        con.dependencia = QStringLiteral("RECURSOS HUMANOS");
        con.clasePrestacion = QStringLiteral("EMPLEADO");
        // 90 is the band's plain height, and the block adds five lines of 14 each: 90 + 70 = 160.
        const double conMemo = 90 + 5 * 14;

        auto encabezado = [&](const ReportDocument& doc) {
            // From the column header's top to the first sale line.
            return item(doc, "CANT")->rect.top() - 17 - (item(doc, "QRL12")->rect.top() - 4);
        };
        // Both orders run on one report object: the first pass must grow the band from 90 to 160,
        // the second must shrink it back.
        for (const bool primeroSin : {true, false}) {
            caja::Ticket(recibo, primeroSin ? sin : con);
            caja::Ticket(recibo, primeroSin ? con : sin);
            const ReportDocument doc = imprimir(recibo);
            const double esperado = primeroSin ? conMemo : 90.0;
            QCOMPARE(recibo.banda("ColumnHeaderBand1")->height(), esperado);
            QCOMPARE(encabezado(doc), esperado);
            if (primeroSin) {
                QCOMPARE(item(doc, "QRMemo1")->lines, (QStringList{"Empleado:", "1044 MARIA EMPLEADA", "Dependencia:",
                                                                   "RECURSOS HUMANOS", "***EMPLEADO***"}));
                // The block's top measured from the header's top: adding 4 undoes QRL12's offset.
                // It starts at 90, exactly where the plain header ends.
                QCOMPARE(item(doc, "QRMemo1")->rect.top() - item(doc, "QRL12")->rect.top() + 4, 90.0);
            } else {
                // Either outcome is accepted, the memo missing from the page or present without
                // lines; in both cases nothing of the previous employee is shown.
                QVERIFY(!item(doc, "QRMemo1") || item(doc, "QRMemo1")->lines.isEmpty());
            }
        }
        // Without a file or a student the payer is still named by the date's lines: the
        // block stays under them, not over them.
        con.expediente.clear();
        con.servicio = QStringLiteral("VA - VARIOS");
        caja::Ticket(recibo, con);
        QCOMPARE(recibo.memo()->top(), 90.0);
        QCOMPARE(recibo.banda("ColumnHeaderBand1")->height(), conMemo);
        const ReportDocument doc = imprimir(recibo);
        QCOMPARE(texto(doc, "QRL16"), QStringLiteral("NOMBRE: "));
        // The page is also checked as a whole, and the defects found are joined into the failure
        // message so that the log names them.
        const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
        QVERIFY2(defectos.isEmpty(), qPrintable(defectos.join(QLatin1Char('\n'))));
    }

    // The limit lies between 30 and 31 characters. The taller label grows upwards: one line covers
    // 85 to 99 and two lines cover 66 to 98, so the bottom edge hardly moves and what follows is
    // not pushed down.
    void domicilioEnUnaODosLineas_data()
    {
        QTest::addColumn<int>("largo");
        QTest::addColumn<double>("arriba");
        QTest::addColumn<double>("alto");
        QTest::newRow("30") << 30 << 85.0 << 14.0;
        QTest::newRow("31") << 31 << 66.0 << 32.0;
    }
    void domicilioEnUnaODosLineas()
    {
        QFETCH(int, largo);
        QFETCH(double, arriba);
        QFETCH(double, alto);
        DatosRecibo d = nota();
        d.ajustes->direccion = QString(largo, QLatin1Char('D'));
        ReciboPago recibo;
        recibo.setLineas(lineas());
        caja::Ticket(recibo, d);
        const ReportDocument doc = imprimir(recibo);
        const ReportPageItem* dir = item(doc, "QRL4");
        QVERIFY(dir);
        // QRL1 lies 8 below the top of its band; subtracting that gives the address's position
        // inside the band, independent of the page margin.
        QCOMPARE(dir->rect.top() - (item(doc, "QRL1")->rect.top() - 8), arriba);
        QCOMPARE(dir->rect.height(), alto);
        QVERIFY(dir->bold());
    }

    void encabezadoEnMayusculas()
    {
        DatosRecibo d = nota();
        d.ajustes->direccion = QStringLiteral("Calle Álamo 5, Col. Jardín");
        ReciboPago recibo;
        caja::Ticket(recibo, d);
        // Even with the flag off the telephone line is in capitals, "ext." becoming "EXT."; the
        // other texts keep their case and their accents.
        QCOMPARE((QStringList{recibo.label("QRL1")->text(), recibo.label("QRL2")->text(), recibo.label("QRL3")->text(),
                              recibo.label("QRL4")->text(), recibo.label("QRL5")->text()}),
                 (QStringList{"Universidad del Norte", "Facultad de Odontología", "R.F.C. UNO010101AAA",
                              "Calle Álamo 5, Col. Jardín", "TEL. 555 123 4567 EXT. 2"}));
        // Capitals also drop the accents: "Álamo" becomes "ALAMO" and "Odontología" becomes
        // "ODONTOLOGIA".
        d.ajustes->mayuscula = true;
        caja::Ticket(recibo, d);
        QCOMPARE((QStringList{recibo.label("QRL1")->text(), recibo.label("QRL2")->text(), recibo.label("QRL3")->text(),
                              recibo.label("QRL4")->text(), recibo.label("QRL5")->text()}),
                 (QStringList{"UNIVERSIDAD DEL NORTE", "FACULTAD DE ODONTOLOGIA", "R.F.C. UNO010101AAA",
                              "CALLE ALAMO 5, COL. JARDIN", "TEL. 555 123 4567 EXT. 2"}));
    }

    void tituloServicioYLugarDeAtencion()
    {
        DatosRecibo d = nota();
        ReciboPago recibo;
        recibo.setLineas(lineas());
        caja::Ticket(recibo, d);
        ReportDocument doc = imprimir(recibo);
        QCOMPARE(recibo.banda("QRBand1")->height(), 265.0);
        QCOMPARE(texto(doc, "QRL6"), QStringLiteral("RECIBO DE PAGO"));
        // The centre is printed in capitals although mayuscula is off, and the service loses its
        // "AP - " prefix on the line below.
        QCOMPARE(texto(doc, "QRL8a"), QStringLiteral("CLINICA CENTRAL"));
        QCOMPARE(texto(doc, "QRL9A"), QStringLiteral("SERVICIOS DE CLINICA"));
        QCOMPARE(texto(doc, "QRL10a"), QStringLiteral("CLINICA INTEGRAL"));
        QVERIFY(!item(doc, "QRL11a"));

        d.lugarVisible = true;
        d.lugarAtencion = QStringLiteral("CLINICA 3");
        caja::Ticket(recibo, d);
        doc = imprimir(recibo);
        // The extra row for the place of attention adds 32 to the band: 265 + 32 = 297.
        QCOMPARE(recibo.banda("QRBand1")->height(), 297.0);
        QCOMPARE(texto(doc, "QRL11") + "|" + texto(doc, "QRL11a"), QStringLiteral("LUGAR DE ATENCION|CLINICA 3"));

        // lugarAtencion keeps its text; hiding the place must be enough to empty the label and
        // bring the band back to its first height.
        d.lugarVisible = false;
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL11a")->text(), QString());
        QCOMPARE(recibo.banda("QRBand1")->height(), 265.0);
    }

    void poliza_data()
    {
        QTest::addColumn<bool>("consultando");
        QTest::addColumn<bool>("polizas");
        QTest::addColumn<int>("poliza");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        // While registering, the policy prints even with the polizas setting off; that setting
        // matters for reprints. The caption differs too, "POLIZA:" on registration and "POLIZA
        // NO." on a reprint. A polizaId of 0 means no policy and leaves the label empty in both.
        QTest::newRow("registro") << false << false << 7 << "RECIBO DE PAGO"
                                  << "POLIZA: 1-2-7";
        QTest::newRow("registro sin póliza") << false << true << 0 << "RECIBO DE PAGO"
                                             << "";
        QTest::newRow("reimpresión con pólizas") << true << true << 7 << "RECIBO DE PAGO DUPLICADO"
                                                 << "POLIZA NO. 1-2-7";
        QTest::newRow("reimpresión sin pólizas") << true << false << 7 << "RECIBO DE PAGO DUPLICADO"
                                                 << "";
        QTest::newRow("reimpresión sin póliza") << true << true << 0 << "RECIBO DE PAGO DUPLICADO"
                                                << "";
    }
    void poliza()
    {
        QFETCH(bool, consultando);
        QFETCH(bool, polizas);
        QFETCH(int, poliza);
        QFETCH(QString, titulo);
        // The fetched column hides the helper texto in this function, so the checks read the
        // labels directly.
        QFETCH(QString, texto);
        DatosRecibo d = nota();
        d.consultando = consultando;
        d.ajustes->polizas = polizas;
        // The number is made of campus, system and policy in that order, hence "1-2-7" when
        // polizaId is 7.
        d.campusId = 1;
        d.sistemaId = 2;
        d.polizaId = poliza;
        ReciboPago recibo;
        // However many reprints come before, the word is there once.
        for (int i = 0; i < 3; ++i)
            caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL6")->text(), titulo);
        QCOMPARE(recibo.label("QRL13")->text(), texto);
    }

    void lineasDeVenta()
    {
        ReciboPago recibo;
        QList<QVariantMap> rows = lineas(3);
        // Only the middle line gets additional text, so the distances before and after it can be
        // compared.
        rows[1]["DESC_ADIC"] = QStringLiteral("PIEZA 21");
        recibo.setLineas(rows);
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        ReportDocument doc = imprimir(recibo);
        const QList<const ReportPageItem*> cant = doc.pages.first().findAll("CANT");
        QCOMPARE(cant.size(), 3);
        QCOMPARE(cant[1]->rect.top() - cant[0]->rect.top(), 34.0);
        // A plain line takes 34 on the page; the one with additional text takes 14 + 14 + 50 = 78
        // before the next line starts. The text itself begins 14 + 34 = 48 below the top of its
        // line.
        QCOMPARE(cant[2]->rect.top() - cant[1]->rect.top(), 14.0 + 14.0 + 50.0);
        const ReportPageItem* adic = item(doc, "DESC_ADIC");
        QCOMPARE(adic->text, QStringLiteral("PIEZA 21"));
        QCOMPARE(adic->rect.top() - (cant[1]->rect.top() - 17), 14.0 + 34.0);
        // Lines whose DESC_ADIC is empty print no such item at all, so a single one remains out of
        // three lines.
        QCOMPARE(doc.pages.first().findAll("DESC_ADIC").size(), 1);
        QCOMPARE(doc.pages.first().findAll("TOTAL").first()->text, QStringLiteral("$166.67"));
        QVERIFY(!item(doc, "NOMENCLATURA"));

        // The NOMENCLATURA column belongs to government installations: missing from the page
        // above, and present on all three lines once this is on.
        d.ajustes->gubernamental = true;
        caja::Ticket(recibo, d);
        doc = imprimir(recibo);
        QCOMPARE(doc.pages.first().findAll("NOMENCLATURA").size(), 3);
        QCOMPARE(item(doc, "NOMENCLATURA")->text, QStringLiteral("5.1.1"));
        // One totals block for all the lines.
        QCOMPARE(doc.pages.first().findAll("QRL18").size(), 1);
    }

    void sinLineasNoSeImprime()
    {
        ReciboPago recibo;
        // The empty list has to be given explicitly: a report that was given no lines reads them
        // from the payment window's work table. A filled header and totals are not enough to make
        // a page.
        recibo.setLineas(QList<QVariantMap>{});
        caja::Ticket(recibo, nota());
        QVERIFY(imprimir(recibo).isEmpty());
    }

    void papel()
    {
        // Title, paper and orientation come with the report itself, so Ticket is not called here.
        ReciboPago recibo;
        QCOMPARE(recibo.report().title(), QStringLiteral("Recibo de Pago"));
        QCOMPARE(recibo.report().pageSize().id(), QPageSize::A4);
        QCOMPARE(recibo.report().orientation(), QPageLayout::Portrait);
    }
};

// The .moc file included after this holds the meta-object code that Q_OBJECT needs when a class is
// declared in a .cpp; without it the test would not link.
KADMO_TEST_MAIN(TestRecibo)
#include "test_recibo.moc"
