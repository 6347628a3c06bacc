// The cash cut through its window on a demo installation: a day of box 1 seeded with a note
// of every payment form, cut by the cashier and by an administrator; the label of each
// receipt, the totals and how they balance, the three reports as the recording sink gets
// them, the bank cut on and off, the range check's messages, and a failure while the work
// rows are rebuilt.
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "revisionreporte.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/contexto.h"
#include "client/caja/corte.h"
#include "client/caja/tfrm405.h"
#include "client/data/tdmfinanzas.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"
#include "ventanaprincipal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

using caja::corte::PagoDeNota;
using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;

Q_DECLARE_METATYPE(caja::corte::PagoDeNota)

namespace {
// One note as the cashier takes it: its amount and what was handed over for it.
struct Cobro {
    double importe = 0;
    double pesos = 0, dolares = 0, tarjeta = 0;
};
} // namespace
Q_DECLARE_METATYPE(QList<Cobro>)

namespace {

const QDate kDia(2026, 3, 2);
constexpr double kTipo = 17.5432;

// On the client's own clinic connection: one attachment for the whole seeding.
void clinica(const QString& sql, const QVariantList& v = {})
{
    QSqlQuery q(DMConexion->FDTransaction1.connection()->database());
    q.prepare(sql);
    for (const QVariant& x : v)
        q.addBindValue(x);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QStringList filas(const QString& sql)
{
    return kadmo::test::queryRows(DMConexion->FDTransaction1.connection()->database(), sql);
}

// One note of the day as the registration leaves it: header, payer, payment row and one
// sale line (code and account given), on box 1 captured by the demo cashier.
struct Nota {
    int nota = 0;
    double importe = 0;
    double pesos = 0, dolares = 0, credito = 0, cheque = 0, chequeDll = 0, prestacion = 0;
    int beca = 0;
    QString status = QStringLiteral("GE");
    int codigo = 4001;
    int subsubcta = 1;
    QString paciente = QStringLiteral("LOPEZ DIAZ ANA");
    int matricula = 0;
    double tipo = kTipo;
};

void sembrar(const Nota& n, const QDate& fecha = kDia, const QString& capto = QStringLiteral("cajero"))
{
    const QString recibo = QStringLiteral("1-%1").arg(n.nota);
    clinica(QStringLiteral("insert into registrovtas (num_caja, nota_vta, fecha, tipo_vta, status, capto, importe_tot,"
                           " tipocambio, recibo, matricula, alumno) values (1, ?, ?, 'CONTADO', ?, ?, ?, ?, ?, ?, ?)"),
            {n.nota, fecha, n.status, capto, n.importe, n.tipo, recibo, n.matricula, n.paciente});
    clinica(QStringLiteral("insert into pagos_odontologia (num_caja, nota_vta, expediente, paciente, num_empl)"
                           " values (1, ?, '00042/26', ?, 0)"),
            {n.nota, n.paciente});
    const double complementaria = n.dolares > 0 ? n.dolares * n.tipo - n.dolares : 0;
    clinica(QStringLiteral("insert into formapago (num_caja, nota_vta, importe_tot, dolares, pesos, cambio, prestacion,"
                           " anticipo, credito, cheque, chequedll, complementaria, beca)"
                           " values (1, ?, ?, ?, ?, 0, ?, 0, ?, ?, ?, ?, ?)"),
            {n.nota, n.importe, n.dolares, n.pesos, n.prestacion, n.credito, n.cheque, n.chequeDll, complementaria,
             n.beca});
    const int porcDesc = n.importe > 0 ? int(std::lround(100 * n.prestacion / n.importe)) : 0;
    const double precio = n.codigo == 5002 ? 3500 : n.importe;
    clinica(
        QStringLiteral("insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, cve_prod, cant, precio,"
                       " porc_desc, prog, subsubcta, ftefinid, fondo) values (1, ?, ?, ?, ?, 1, ?, ?, 12, ?, 1, '11')"),
        {n.nota, n.codigo, n.codigo / 1000, n.codigo % 1000, precio, porcDesc, n.subsubcta});
}

// The day: one note of every payment form, all at the rate 17.5432.
const QList<Nota>& notasDelDia()
{
    static const QList<Nota> notas = [] {
        QList<Nota> l;
        auto nota = [&l](int numero, double importe) -> Nota& {
            Nota n;
            n.nota = numero;
            n.importe = importe;
            l << n;
            return l.last();
        };
        nota(101, 100).pesos = 100;
        nota(102, 250).credito = 250;
        nota(103, 350.864).dolares = 20;
        Nota& mixta = nota(104, 450.864);
        mixta.credito = 100;
        mixta.dolares = 20;
        Nota& cheque = nota(105, 475.432);
        cheque.cheque = 300;
        cheque.dolares = 10;
        Nota& chequeDll = nota(106, 877.16);
        chequeDll.chequeDll = 50;
        chequeDll.subsubcta = 2;
        chequeDll.codigo = 4002;
        Nota& pesosTarjeta = nota(107, 350);
        pesosTarjeta.pesos = 200;
        pesosTarjeta.credito = 150;
        Nota& anticipo = nota(108, 1000);
        anticipo.pesos = 1000;
        anticipo.codigo = 5002;
        Nota& abono = nota(109, 400);
        abono.pesos = 400;
        Nota& prestacion = nota(110, 500);
        prestacion.pesos = 250;
        prestacion.prestacion = 250;
        prestacion.beca = 50;
        prestacion.matricula = 20260001;
        Nota& cancelada = nota(111, 999);
        cancelada.pesos = 999;
        cancelada.status = QStringLiteral("CA");
        for (int i = 6; i < l.size(); ++i) {
            l[i].subsubcta = 2;
            if (l[i].codigo == 4001)
                l[i].codigo = 4002;
        }
        return l;
    }();
    return notas;
}

const QStringList kEtiquetas = {
    QStringLiteral("101 EFECTIVO"),
    QStringLiteral("102 DEPOSITO BANCARIO"),
    QStringLiteral("103 DOLARES 20   a    17.5432"),
    QStringLiteral("104 TARJETA / DOLARES 20   a    17.5432"),
    QStringLiteral("105 CHEQUE"),
    QStringLiteral("106 CHEQUE Dlls 50"),
    QStringLiteral("107 TARJETA / PESOS"),
    QStringLiteral("108 EFECTIVO"),
    QStringLiteral("109 EFECTIVO"),
    QStringLiteral("110 CON PRESTACION"),
    QStringLiteral("111 CANCELADA"),
};

QStringList etiquetasDelCorte()
{
    QStringList l;
    for (const QString& f : filas(QStringLiteral("select nota_vta, tipo_pago from cortedetallado"
                                                 " where num_caja = 1 order by nota_vta")))
        l << f.section(QLatin1Char('|'), 0, 0) + QLatin1Char(' ') + f.section(QLatin1Char('|'), 1);
    return l;
}

// The work rows of box 1, to compare before and after.
QStringList obra()
{
    QStringList out;
    for (const char* sql :
         {"select nota_vta, nombre, tipo_pago, cast(importe as numeric(18,4)), usuario from cortedetallado"
          " where num_caja = 1 order by nota_vta",
          "select usuario, cast(sumatodo as numeric(18,4)), cast(sumapesos as numeric(18,4)) from totales"
          " where num_caja = 1",
          "select subsubctaid, concepto, cast(importe as numeric(18,4)) from cortebancario where num_caja = 1"
          " order by 1, 2"})
        out << QLatin1String(sql) << filas(QLatin1String(sql));
    return out;
}

// The texts of every item of that name in the job, page after page.
QStringList textos(const RecordingSink::Job& job, const QString& nombre)
{
    QStringList l;
    for (const kadmo::ReportPage& p : job.document.pages)
        for (const kadmo::ReportPageItem* i : p.findAll(nombre))
            l << i->text;
    return l;
}

QString texto(const RecordingSink::Job& job, const QString& nombre) { return textos(job, nombre).value(0); }

using kadmo::prueba::textoLargo;

Currency cifra(const QString& impresa)
{
    QString t = impresa;
    t.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        qFatal("cifra ilegible en el resumen: %s", qPrintable(impresa));
    return Currency::fromDouble(v);
}

// The summary page read as an accountant reads it, top to bottom: what does not follow from
// the lines above it, one line each; empty when the page adds up.
QString cuadraResumen(const RecordingSink::Job& resumen)
{
    auto v = [&](const char* nombre) { return cifra(texto(resumen, QLatin1String(nombre))); };
    auto todas = [&](const char* nombre) {
        Currency suma;
        for (const QString& t : textos(resumen, QLatin1String(nombre)))
            suma += cifra(t);
        return suma;
    };
    QStringList fallas;
    auto igual = [&](const char* que, Currency impreso, Currency esperado) {
        if (impreso != esperado)
            fallas << QStringLiteral("%1: impreso %2, de las líneas de arriba %3")
                          .arg(QLatin1String(que), impreso.format(), esperado.format());
    };
    igual("DEPOSITO M.N.", v("SumaPesosChe"), v("SumaPesos") + v("SumaCheque"));
    const Currency dolaresEnPesos = todas("Dolares") + todas("ChequeDlls") + todas("Complementaria");
    igual("TOTAL INGRESOS", v("TotalIngresos"),
          v("SumaPesosChe") + dolaresEnPesos + v("DVN") + v("Tarjeta") + v("Anticipadas") + v("Becas") + v("Prestacion")
              + v("PagosReconocidos"));
    igual("Facturas", v("Facturas"), v("TotalIngresos") - v("PagoAnticipo") + v("DevolucionAnticipo"));
    igual("Factura Global", v("FacturaGlobal"), v("Facturas") - v("Deducibles"));
    igual("TOTAL DE CORTE", v("TotalCorte"), v("FacturaGlobal") + v("Deducibles") + v("NoFacturado"));
    return fallas.join(QLatin1Char('\n'));
}

// The three reports of one cut tell the same day: the receipts' final balance, the summary's
// income and the deposits of the bank cut, as printed.
QString cuadranLosTres(const RecordingSink::Job& recibos, const RecordingSink::Job& resumen,
                       const RecordingSink::Job& banco)
{
    const Currency saldo = cifra(texto(recibos, QStringLiteral("SaldoFinal")));
    const Currency ingresos = cifra(texto(resumen, QStringLiteral("TotalIngresos")));
    Currency depositos;
    for (const QString& t : textos(banco, QStringLiteral("ImporteTotal")))
        depositos += cifra(t);
    if (saldo == ingresos && ingresos == depositos)
        return {};
    return QStringLiteral("SALDO FINAL DEL CORTE %1, TOTAL INGRESOS %2, Corte Bancario %3")
        .arg(saldo.format(), ingresos.format(), depositos.format());
}

constexpr double kTipoDelDia = 17.5;

// Registers the note through the registration the payment window runs: one line of the
// note's amount, paid as the cashier was paid, the change the payment-form dialog works out.
// Gives its number.
int registrarCobro(const Cobro& c)
{
    caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
    n.lineas = {kadmo::test::lineaDeServicio(4001, QStringLiteral("CONSULTA DE VALORACIÓN"), c.importe)};
    n.importeTotalVentana = n.subtotal();
    const Currency tipo = Currency::fromDouble(kTipoDelDia);
    n.tipoCambio = tipo;
    ValoresFormaPago& v = n.formaPago;
    v = {};
    v.aceptado = true;
    v.importeTotal = n.subtotal();
    v.importePagar = n.subtotal();
    v.pesos = Currency::fromDouble(c.pesos);
    v.dolares = Currency::fromDouble(c.dolares);
    v.tarjeta = Currency::fromDouble(c.tarjeta);
    v.tipoTarjeta = c.tarjeta > 0 ? 1 : -1;
    v.tipoCambio = tipo;
    v.dolaresEnPesos = caja::dolaresEnPesos(v.dolares, tipo);
    v.subtotal = v.pesos + v.dolaresEnPesos + v.tarjeta;
    if (v.subtotal < v.importePagar)
        qFatal("el cobro no cubre la nota de %f", c.importe);
    v.cambio = v.subtotal - v.importePagar;
    Messages::Script s;
    const caja::ResultadoRegistro r = caja::registrarNota(n);
    if (!r.registrado)
        qFatal("no se registró la nota: %s %s", qPrintable(r.mensaje), qPrintable(r.detalle));
    return r.nota;
}

} // namespace

class TestCorte : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

    static void comoCajero()
    {
        kadmo::test::iniciarCajero();
        LoginContext& l = caja::login();
        l.Acceso = "CA";
        l.NombreCorto = "CAJERO UNO";
        l.Printer = -1;
    }
    static void comoAdministrador()
    {
        LoginContext& l = caja::login();
        l.Acceso = "AM";
        l.Usuario = "admin";
        l.NombreCorto = "ADMINISTRA";
        l.Caja = 0;
    }

    // The administrator's way: the box from the look-up, then the shift.
    static void elegirCajaYTurno(TFRM405& w, int caja, int turno)
    {
        kadmo::Dataset* cajas = w.DBLookupComboBox1->dataset();
        QVERIFY(cajas->locate(QStringLiteral("NUM_CAJA"), caja));
        w.DBLookupComboBox1->elegirActual();
        QCOMPARE(int(w.Caja), caja);
        QVERIFY(w.ComboBox1->isEnabled());
        w.ComboBox1->setCurrentIndex(turno);
        w.ComboBox1Change();
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        comoCajero();
        clinica(QStringLiteral("update controlusuarios set nombrecorto = 'CAJERO UNO' where usuario = 'cajero'"));
        for (const Nota& n : notasDelDia())
            sembrar(n);
        // The advance account the note 108 opened and the payment on account of 109.
        clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, importe_tot,"
                               " saldo, pago_inicial) values ('LRV', '00042/26', '1-108', 0, 3500, 2500, 1000)"));
        clinica(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov,"
                               " concepto, importe, saldo, saldo_ant, recibopago) values ('LRV', '1-108', '00042/26',"
                               " 0, '1', ?, 'PAGO DE ANTICIPO: CORONA', 3500, 2500, 0, '1-108')"),
                {kDia});
        clinica(QStringLiteral("insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, concepto, importe,"
                               " recibopago) values ('LRV', '00042/26', '1-108', ?, 'ABONO', 400, '1-109')"),
                {kDia});
        // Another cashier's note of the same day and box is not in this cut.
        Nota otra;
        otra.nota = 120;
        otra.importe = 77;
        otra.pesos = 77;
        sembrar(otra, kDia, QStringLiteral("otro"));
        // ...nor the advance that note opened.
        clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, importe_tot,"
                               " saldo, pago_inicial) values ('LRV', '00042/26', '1-120', 0, 500, 423, 77)"));
        clinica(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov,"
                               " concepto, importe, saldo, saldo_ant, recibopago) values ('LRV', '1-120', '00042/26',"
                               " 0, '1', ?, 'PAGO DE ANTICIPO: PUENTE', 500, 423, 0, '1-120')"),
                {kDia});
    }

    void cleanup()
    {
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("N"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("maysucula"), QStringLiteral("N"));
        comoCajero();
    }

    void etiquetas_data()
    {
        QTest::addColumn<PagoDeNota>("pago");
        QTest::addColumn<int>("tipoCaja");
        QTest::addColumn<int>("ancho"); // of the work table's column
        QTest::addColumn<QString>("etiqueta");
        auto c = [](double v) { return Currency::fromDouble(v); };
        auto pago = [&](double pesos, double dolares, double credito, int beca = 0) {
            PagoDeNota p;
            p.pesos = c(pesos);
            p.dolares = c(dolares);
            p.credito = c(credito);
            p.beca = beca;
            p.tipoCambio = 17.5;
            p.status = QStringLiteral("GE");
            return p;
        };
        const int ancho = caja::corte::kAnchoEtiqueta;
        QTest::newRow("tarjeta y dolares") << pago(0, 20, 50) << 2 << ancho << "TARJETA / DOLARES 20   a    17.5";
        QTest::newRow("tarjeta y pesos") << pago(10, 0, 50) << 2 << ancho << "TARJETA / PESOS";
        QTest::newRow("tarjeta, caja de deposito") << pago(0, 0, 50) << 1 << ancho << "DEPOSITO BANCARIO";
        QTest::newRow("tarjeta") << pago(0, 0, 50) << 2 << ancho << "PAGO CON TARJETA";
        QTest::newRow("tarjeta con prestacion") << pago(0, 0, 50, 30) << 2 << ancho << "PAGO CON TARJETA / PRESTACION";
        QTest::newRow("efectivo") << pago(100, 0, 0) << 1 << ancho << "EFECTIVO";
        QTest::newRow("prestacion") << pago(100, 0, 0, 50) << 2 << ancho << "CON PRESTACION";
        QTest::newRow("dolares") << pago(0, 20, 0) << 1 << ancho << "DOLARES 20   a    17.5";
        PagoDeNota p = pago(0, 12.5, 0);
        p.tipoCambio = 17.1234;
        QTest::newRow("dolares a cuatro decimales") << p << 1 << ancho << "DOLARES 12.5   a    17.1234";
        // Every decimal of the stored rate, whatever the amount of dollars.
        p = pago(0, 100, 0);
        p.tipoCambio = 17.54321;
        QTest::newRow("cien dolares a cinco decimales") << p << 1 << ancho << "DOLARES 100   a    17.54321";
        p = pago(0, 1000, 980);
        p.tipoCambio = 17.54321;
        QTest::newRow("mil dolares con tarjeta") << p << 1 << ancho << "TARJETA / DOLARES 1000   a    17.54321";
        p = pago(0, 123456.7891, 980);
        p.tipoCambio = 17.54321;
        QTest::newRow("muchos dolares con tarjeta")
            << p << 1 << ancho << "TARJETA / DOLARES 123456.7891   a    17.54321";
        // A work table made with the old 30 characters loses words, never a figure.
        QTest::newRow("columna de 30, tarjeta y mil dolares") << p << 1 << 30 << "T/D 123456.7891 a 17.54321";
        p = pago(0, 1000, 0);
        p.tipoCambio = 17.54321;
        QTest::newRow("columna de 30, dolares que caben") << p << 1 << 30 << "DOLARES 1000   a    17.54321";
        p = pago(0, 20, 50);
        p.tipoCambio = 17.54321;
        QTest::newRow("columna de 30, tarjeta y veinte dolares") << p << 1 << 30 << "TARJ/DLLS 20 a 17.54321";
        QTest::newRow("columna de 12: no cabe sin perder cifras") << p << 1 << 12 << "";
        p = pago(0, 20, 0);
        p.cheque = c(300);
        QTest::newRow("cheque sobre dolares") << p << 1 << ancho << "CHEQUE";
        p.chequeDll = c(40.25);
        QTest::newRow("cheque en dolares") << p << 1 << ancho << "CHEQUE Dlls 40.25";
        p.status = QStringLiteral("CA");
        QTest::newRow("cancelada") << p << 1 << ancho << "CANCELADA";
    }
    void etiquetas()
    {
        QFETCH(PagoDeNota, pago);
        QFETCH(int, tipoCaja);
        QFETCH(int, ancho);
        QFETCH(QString, etiqueta);
        const QString e = caja::corte::etiquetaPago(pago, tipoCaja, ancho);
        QCOMPARE(e, etiqueta);
        QVERIFY(e.size() <= ancho);
    }

    // The cashier opens the window on a day without notes, then chooses the seeded day:
    // the labels by note, the totals, and the three reports with the bank cut on.
    void corteDelCajero()
    {
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("S"));
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        // Today has no notes: the first check says nothing, the second one does.
        QCOMPARE(s.count(), 0);
        QVERIFY(w.Ban);
        QVERIFY(!w.BitBtn1->isEnabled());
        QVERIFY(w.DBLookupComboBox1->isHidden());
        w.DateTimePicker1CloseUp();
        QCOMPARE(s.texts(), QStringList{TFRM405::SinMovimientos});

        w.DateTimePicker1->setFecha(kDia);
        w.DateTimePicker1CloseUp();
        QCOMPARE(s.count(), 1);
        QVERIFY(w.BitBtn1->isEnabled());
        QCOMPARE(w.rango().texto(), QStringLiteral("RECIBOS DEL 101 AL 111"));
        w.BitBtn1->click();
        QCOMPARE(s.count(), 1);

        QCOMPARE(etiquetasDelCorte(), kEtiquetas);
        QCOMPARE(filas(QStringLiteral("select distinct usuario from cortedetallado where num_caja = 1")),
                 QStringList{QStringLiteral("cajero")});
        // The cancelled note counts in no total; every sum is the note's own forms.
        QCOMPARE(w.ImporteTotal, Currency::fromDouble(4754.32));
        QStringList columnas;
        for (const char* c : {"sumapesos", "sumadolares", "sumacheque", "sumacredito", "sumapesosche", "sumatodo",
                              "sumadm", "sumchdll", "sumacomplemento", "sumadvn", "sumadoc", "sumapagoreconocido"})
            columnas << QStringLiteral("cast(cast(%1 as numeric(18, 2)) as varchar(20))").arg(QLatin1String(c));
        QCOMPARE(filas(QStringLiteral("select %1 from totales where num_caja = 1").arg(columnas.join(", "))),
                 QStringList{QStringLiteral("1950.00|50.00|300.00|500.00|2250.00|4754.32|250.00|50.00|827.16|"
                                            "0.00|0.00|0.00")});

        QCOMPARE(sink.count(), 3);
        const RecordingSink::Job& recibos = sink.jobs().at(0);
        QCOMPARE(recibos.output, RecordingSink::Output::Preview);
        QCOMPARE(recibos.title, QStringLiteral("Relación de Recibos"));
        QCOMPARE(texto(recibos, QStringLiteral("Titulo")), QStringLiteral("Corte de Caja del Día 02/03/2026"));
        QCOMPARE(texto(recibos, QStringLiteral("Subtitulo")), QStringLiteral("Relación de Recibos de Caja 1"));
        QStringList grupos;
        const QStringList notas = textos(recibos, QStringLiteral("Recibo"));
        const QStringList formas = textos(recibos, QStringLiteral("FormaPago"));
        for (int i = 0; i < notas.size(); ++i)
            grupos << notas.at(i).mid(2) + QLatin1Char(' ') + formas.value(i);
        QCOMPARE(grupos, kEtiquetas);
        QCOMPARE(textos(recibos, QStringLiteral("Nombre")).at(9), QStringLiteral("20260001 LOPEZ DIAZ ANA"));
        QCOMPARE(textos(recibos, QStringLiteral("Importe")).at(2), QStringLiteral("$350.86"));
        QCOMPARE(textos(recibos, QStringLiteral("Descripcion")).first(), QStringLiteral("CONSULTA DE VALORACIÓN"));
        QCOMPARE(textos(recibos, QStringLiteral("ImporteLinea")).first(), QStringLiteral("$100.00"));
        QCOMPARE(texto(recibos, QStringLiteral("SaldoFinal")), QStringLiteral("$4,754.32"));
        QCOMPARE(texto(recibos, QStringLiteral("SaldoFinal2")), QStringLiteral("$4,754.32"));
        QCOMPARE(texto(recibos, QStringLiteral("PagoAnticipo")), QStringLiteral("$1,000.00"));
        QCOMPARE(texto(recibos, QStringLiteral("Rango")), QStringLiteral("RECIBOS DEL 101 AL 111"));
        QCOMPARE(texto(recibos, QStringLiteral("Encargado")), QStringLiteral("CAJERO UNO"));
        QVERIFY(textos(recibos, QStringLiteral("NotaFondo")).isEmpty());

        // The summary balances: what was collected is the sum of the payment forms.
        const RecordingSink::Job& resumen = sink.jobs().at(1);
        QCOMPARE(resumen.title, QStringLiteral("R E S U M E N"));
        QCOMPARE(texto(resumen, QStringLiteral("SumaPesos")), QStringLiteral("$1,950.00"));
        QCOMPARE(texto(resumen, QStringLiteral("SumaCheque")), QStringLiteral("$300.00"));
        QCOMPARE(texto(resumen, QStringLiteral("SumaPesosChe")), QStringLiteral("$2,250.00"));
        QCOMPARE(textos(resumen, QStringLiteral("TipoCambio")), QStringList{QStringLiteral("17.5432")});
        QCOMPARE(texto(resumen, QStringLiteral("Dolares")), QStringLiteral("$50.00"));
        QCOMPARE(texto(resumen, QStringLiteral("ChequeDlls")), QStringLiteral("$50.00"));
        // The dollars' and the dollar cheques' worth in pesos over their face value.
        QCOMPARE(texto(resumen, QStringLiteral("Complementaria")), QStringLiteral("$1,654.32"));
        const QList<QPair<const char*, const char*>> resumenEsperado = {{"DVN", "$0.00"},
                                                                        {"Tarjeta", "$500.00"},
                                                                        {"Anticipadas", "$0.00"},
                                                                        {"Becas", "$0.00"},
                                                                        {"Prestacion", "$250.00"},
                                                                        {"PagosReconocidos", "$0.00"},
                                                                        {"TotalIngresos", "$4,754.32"},
                                                                        {"PagoAnticipo", "$1,000.00"},
                                                                        {"DevolucionAnticipo", "$0.00"},
                                                                        {"Fondo11", "0.00"},
                                                                        {"Fondo12", "0.00"},
                                                                        {"Facturas", "$3,754.32"},
                                                                        {"Deducibles", "$0.00"},
                                                                        {"FacturaGlobal", "$3,754.32"},
                                                                        {"NoFacturado", "$0.00"},
                                                                        {"TotalCorte", "$3,754.32"}};
        for (const auto& [nombre, valor] : resumenEsperado)
            QCOMPARE(texto(resumen, QLatin1String(nombre)), QLatin1String(valor));
        // Top to bottom, every figure from the lines above it.
        QCOMPARE(cuadraResumen(resumen), QString());
        QCOMPARE(texto(resumen, QStringLiteral("TTotalIngresos")), QStringLiteral("TOTAL INGRESOS"));
        QCOMPARE(texto(resumen, QStringLiteral("FReviso")), QStringLiteral("REVISÓ"));
        QCOMPARE(texto(resumen, QStringLiteral("Rango")), QStringLiteral("RECIBOS DEL 101 AL 111"));

        // The bank cut: one group per account, each with its own total.
        const RecordingSink::Job& banco = sink.jobs().at(2);
        QCOMPARE(banco.title, QStringLiteral("Corte Bancario"));
        QCOMPARE(textos(banco, QStringLiteral("ImporteTotal")),
                 (QStringList{QStringLiteral("$1,627.16"), QStringLiteral("$2,877.16")}));
        QCOMPARE(texto(banco, QStringLiteral("Rango")), QStringLiteral("RECIBOS DEL   101 AL 111"));
        QCOMPARE(texto(banco, QStringLiteral("Encargado")), QStringLiteral("CAJERO UNO"));
        QCOMPARE(texto(banco, QStringLiteral("FMensajero")), QStringLiteral("MENSAJERO"));
    }

    // The cut's lists as a reader adds them: the receipts' amounts add up to the final
    // balance, the cancelled one in parentheses and apart; each deposit of the bank cut
    // names its own account; every line of the summary is there once, its words apart.
    void listasDelCorte()
    {
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("S"));
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        w.DateTimePicker1->setFecha(kDia);
        w.DateTimePicker1CloseUp();
        w.BitBtn1->click();
        QCOMPARE(sink.count(), 3);

        const RecordingSink::Job& recibos = sink.jobs().at(0);
        const QStringList importes = textos(recibos, QStringLiteral("Importe"));
        QCOMPARE(importes.size(), kEtiquetas.size());
        QCOMPARE(importes.last(), QStringLiteral("($999.00)"));
        Currency suma;
        int sumados = 0;
        for (const QString& t : importes)
            if (!t.startsWith(QLatin1Char('('))) {
                suma += cifra(t);
                ++sumados;
            }
        // Each printed amount is its note's rounded to the cent.
        const Currency diferencia = suma - cifra(texto(recibos, QStringLiteral("SaldoFinal")));
        QVERIFY2(std::max(diferencia, -diferencia) <= Currency::fromDouble(0.005 * sumados),
                 qPrintable(diferencia.format()));
        QCOMPARE(texto(recibos, QStringLiteral("Canceladas")), QStringLiteral("($999.00)"));

        const RecordingSink::Job& banco = sink.jobs().at(2);
        QCOMPARE(textos(banco, QStringLiteral("Cuenta")),
                 (QStringList{QStringLiteral("4-1-1-1-1-1"), QStringLiteral("4-1-1-1-1-2")}));

        const RecordingSink::Job& resumen = sink.jobs().at(1);
        QStringList pagina;
        for (const kadmo::ReportPage& p : resumen.document.pages)
            pagina << p.texts();
        QCOMPARE(pagina.count(QStringLiteral("- DEVOLUCION ANTICIPO")), 1);
        QCOMPARE(texto(resumen, QStringLiteral("DevolucionPie")), QStringLiteral("$0.00"));
        QCOMPARE(texto(resumen, QStringLiteral("TChequeDlls")), QStringLiteral("CHEQUES DLLS PARA DEPOSITO"));
        QVERIFY(!pagina.contains(QStringLiteral("CHEQUEDLLS PARA DEPOSITO")));
        QCOMPARE(s.count(), 0);
    }

    // The administrator cuts the same box and shift: the same labels; the bank cut off.
    void corteDelAdministrador()
    {
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("maysucula"), QStringLiteral("S"));
        comoAdministrador();
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        QVERIFY(!w.DBLookupComboBox1->isHidden());
        QVERIFY(!w.BitBtn1->isEnabled());
        w.DateTimePicker1->setFecha(kDia);
        w.DateTimePicker1CloseUp();
        elegirCajaYTurno(w, 1, 2); // "Completo": the demo cashier
        QCOMPARE(QString(w.Usuario), QStringLiteral("cajero"));
        QCOMPARE(w.cajero(), QStringLiteral("CAJERO UNO"));
        QVERIFY(w.BitBtn1->isEnabled());
        w.BitBtn1->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(etiquetasDelCorte(), kEtiquetas);
        QCOMPARE(sink.count(), 2);
        const RecordingSink::Job& recibos = sink.jobs().at(0);
        QCOMPARE(texto(recibos, QStringLiteral("Titulo")), QStringLiteral("CORTE DE CAJA DEL DIA 02/03/2026"));
        QCOMPARE(texto(recibos, QStringLiteral("Subtitulo")), QStringLiteral("RELACION DE RECIBOS DE CAJA 1"));
        QCOMPARE(texto(recibos, QStringLiteral("Encargado")), QStringLiteral("CAJERO UNO"));
    }

    // A shift without a cashier finds nothing: "&Generar" tells and writes nothing.
    void turnoSinCajero()
    {
        comoAdministrador();
        const QStringList antes = obra();
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        w.DateTimePicker1->setFecha(kDia);
        elegirCajaYTurno(w, 1, 1); // "Vespertino"
        QVERIFY(w.BitBtn1->isEnabled());
        w.BitBtn1->click();
        QCOMPARE(s.texts().last(), TFRM405::SinInformacion);
        QCOMPARE(sink.count(), 0);
        QCOMPARE(obra(), antes);
    }

    // Another box chosen after a shift was: the shift, its cashier and the receipts found go,
    // and "&Generar" waits for a shift of the new box; by the list and by typing the number.
    void otraCajaOlvidaElTurno()
    {
        comoAdministrador();
        clinica(QStringLiteral("insert into datoscaja (num_caja, nota_vta, nombre, origen, prog_pol, serie, serien, "
                               "bancomn, bancodll, campus, pk_tipo_caja) values (2, 1, 'CAJA 02', 'INGRESOS CAJA 02', "
                               "12, 'B', 'BN', 1, 2, '1', 1)"));
        const QStringList antes = obra();
        {
            Messages::Script s;
            RecordingSink sink(RecordingSink::CaptureOutputs);
            TFRM405 w;
            w.DateTimePicker1->setFecha(kDia);
            w.DateTimePicker1CloseUp();
            elegirCajaYTurno(w, 1, 2);
            QCOMPARE(QString(w.Usuario), QStringLiteral("cajero"));
            QCOMPARE(w.rango().texto(), QStringLiteral("RECIBOS DEL 101 AL 111"));
            QVERIFY(w.BitBtn1->isEnabled());

            kadmo::Dataset* cajas = w.DBLookupComboBox1->dataset();
            QVERIFY(cajas->locate(QStringLiteral("NUM_CAJA"), 2));
            w.DBLookupComboBox1->elegirActual();
            QCOMPARE(int(w.Caja), 2);
            QCOMPARE(w.ComboBox1->currentIndex(), -1);
            QVERIFY(w.ComboBox1->isEnabled());
            QCOMPARE(QString(w.Usuario), QString());
            QCOMPARE(w.cajero(), QString());
            QVERIFY(w.rango().vacio());
            QVERIFY(!w.BitBtn1->isEnabled());
            w.BitBtn1->click();
            QCOMPARE(sink.count(), 0);
            QCOMPARE(obra(), antes);

            // Box 1 again, typed and left: the same.
            w.ComboBox1->setCurrentIndex(2);
            w.ComboBox1Change();
            w.DBLookupComboBox1->lineEdit()->setText(QStringLiteral("1"));
            QFocusEvent fuera(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(w.DBLookupComboBox1->lineEdit(), &fuera);
            QCOMPARE(int(w.Caja), 1);
            QCOMPARE(w.ComboBox1->currentIndex(), -1);
            QCOMPARE(QString(w.Usuario), QString());
            QVERIFY(w.rango().vacio());
            QVERIFY(!w.BitBtn1->isEnabled());
            // Its shift, and the cut is that shift's cashier's.
            w.ComboBox1->setCurrentIndex(2);
            w.ComboBox1Change();
            QCOMPARE(QString(w.Usuario), QStringLiteral("cajero"));
            QCOMPARE(w.rango().texto(), QStringLiteral("RECIBOS DEL 101 AL 111"));
            QVERIFY(w.BitBtn1->isEnabled());
            QCOMPARE(s.count(), 0);
        }
        clinica(QStringLiteral("delete from datoscaja where num_caja = 2"));
    }

    // A failure while the rows are rebuilt leaves the previous cut whole.
    void fallaConservaElCorteAnterior()
    {
        const QStringList antes = obra();
        QVERIFY(antes.size() > 14);
        Nota tarde;
        tarde.nota = 112;
        tarde.importe = 60;
        tarde.pesos = 60;
        sembrar(tarde);
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDCOMPLETACORTEBANCARIO"));
        {
            Messages::Script s;
            RecordingSink sink(RecordingSink::CaptureOutputs);
            TFRM405 w;
            w.DateTimePicker1->setFecha(kDia);
            w.DateTimePicker1CloseUp();
            w.BitBtn1->click();
            QCOMPARE(s.count(), 1);
            QCOMPARE(s.last().text, TFRM405::ErrorCorte);
            QVERIFY(s.last().details.contains(QStringLiteral("Falla de prueba")));
            QCOMPARE(sink.count(), 0);
            QVERIFY(w.BitBtn1->isEnabled());
        }
        QCOMPARE(obra(), antes);
        clinica(QStringLiteral("delete from kadmo_fallas"));
        caja::corte::generarCorte({kDia, 1, QStringLiteral("cajero")});
        QCOMPARE(etiquetasDelCorte().last(), QStringLiteral("112 EFECTIVO"));
        clinica(QStringLiteral("delete from detallevtas where nota_vta = 112"));
        clinica(QStringLiteral("delete from formapago where nota_vta = 112"));
        clinica(QStringLiteral("delete from pagos_odontologia where nota_vta = 112"));
        clinica(QStringLiteral("delete from registrovtas where nota_vta = 112"));
    }

    // A day of every kind of payment, dollars at a rate of five decimals among them, cut by
    // the cashier: each label keeps the stored rate whole, the receipt report prints it whole,
    // and the summary adds up from top to bottom. With KADMO_PDF_CORTE naming a folder, the
    // three reports are written there as PDF to be looked at.
    void diaDeTodoEnPdf()
    {
        const QDate dia(2026, 3, 3);
        constexpr double kCinco = 17.54321;
        QList<Nota> notas;
        auto nota = [&notas](int numero, double importe) -> Nota& {
            Nota n;
            n.nota = numero;
            n.importe = importe;
            n.subsubcta = numero % 2 ? 1 : 2;
            n.codigo = numero % 2 ? 4001 : 4002;
            n.tipo = kCinco; // the day's rate
            notas << n;
            return notas.last();
        };
        nota(201, 1234.5).pesos = 1234.5;
        Nota& dolares = nota(202, 100 * kCinco);
        dolares.dolares = 100;
        dolares.tipo = kCinco;
        Nota& mil = nota(203, 980 + 1000 * kCinco);
        mil.dolares = 1000;
        mil.credito = 980;
        mil.tipo = kCinco;
        mil.paciente = QStringLiteral("HERNANDEZ GARCIA MARIA DE LOS ANGELES");
        nota(204, 650).credito = 650;
        nota(205, 2500).cheque = 2500;
        Nota& mixta = nota(206, 500);
        mixta.pesos = 300;
        mixta.credito = 200;
        Nota& anticipo = nota(207, 1500);
        anticipo.pesos = 1500;
        anticipo.codigo = 5002;
        nota(208, 700).pesos = 700;
        Nota& prestacion = nota(209, 800);
        prestacion.pesos = 400;
        prestacion.prestacion = 400;
        prestacion.beca = 50;
        prestacion.matricula = 20260002;
        Nota& cancelada = nota(210, 555);
        cancelada.pesos = 555;
        cancelada.status = QStringLiteral("CA");
        Nota& otroTipo = nota(211, 700);
        otroTipo.dolares = 40;
        otroTipo.tipo = 17.5;
        for (const Nota& n : notas)
            sembrar(n, dia);
        clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, importe_tot,"
                               " saldo, pago_inicial) values ('LRV', '00042/26', '1-207', 0, 6000, 3800, 1500)"));
        clinica(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov,"
                               " concepto, importe, saldo, saldo_ant, recibopago) values ('LRV', '1-207', '00042/26',"
                               " 0, '1', ?, 'PAGO DE ANTICIPO: CORONA', 6000, 4500, 0, '1-207')"),
                {dia});
        clinica(QStringLiteral("insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, concepto, importe,"
                               " recibopago) values ('LRV', '00042/26', '1-207', ?, 'ABONO', 700, '1-208')"),
                {dia});

        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("S"));
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        w.DateTimePicker1->setFecha(dia);
        w.DateTimePicker1CloseUp();
        QCOMPARE(w.rango().texto(), QStringLiteral("RECIBOS DEL 201 AL 211"));
        w.BitBtn1->click();
        QCOMPARE(sink.count(), 3);

        const QStringList etiquetas = {
            QStringLiteral("201 EFECTIVO"),
            QStringLiteral("202 DOLARES 100   a    17.54321"),
            QStringLiteral("203 TARJETA / DOLARES 1000   a    17.54321"),
            QStringLiteral("204 DEPOSITO BANCARIO"),
            QStringLiteral("205 CHEQUE"),
            QStringLiteral("206 TARJETA / PESOS"),
            QStringLiteral("207 EFECTIVO"),
            QStringLiteral("208 EFECTIVO"),
            QStringLiteral("209 CON PRESTACION"),
            QStringLiteral("210 CANCELADA"),
            QStringLiteral("211 DOLARES 40   a    17.5"),
        };
        QCOMPARE(etiquetasDelCorte(), etiquetas);

        // The receipt report prints every label whole, within its column.
        const RecordingSink::Job& recibos = sink.jobs().at(0);
        QStringList impresas;
        for (const kadmo::ReportPage& p : recibos.document.pages)
            for (const kadmo::ReportPageItem* i : p.findAll(QStringLiteral("FormaPago"))) {
                // Every word of the label is on the page, whatever lines it took.
                QCOMPARE(i->lines.join(QLatin1Char(' ')).simplified(), i->text.simplified());
                impresas << i->text;
                const QFontMetricsF fm(i->font);
                for (const QString& l : i->lines)
                    QVERIFY2(fm.horizontalAdvance(l.trimmed()) <= i->rect.width() + 0.5, qPrintable(l));
            }
        QStringList esperadas;
        for (const QString& e : etiquetas)
            esperadas << e.section(QLatin1Char(' '), 1);
        QCOMPARE(impresas, esperadas);
        QCOMPARE(texto(recibos, QStringLiteral("SaldoFinal")), QStringLiteral("$28,862.03"));
        QCOMPARE(texto(recibos, QStringLiteral("PagoAnticipo")), QStringLiteral("$1,500.00"));

        const RecordingSink::Job& resumen = sink.jobs().at(1);
        QCOMPARE(textos(resumen, QStringLiteral("TipoCambio")),
                 (QStringList{QStringLiteral("17.5"), QStringLiteral("17.54321")}));
        QCOMPARE(texto(resumen, QStringLiteral("TotalIngresos")), QStringLiteral("$28,862.03"));
        QCOMPARE(texto(resumen, QStringLiteral("TotalCorte")), QStringLiteral("$27,362.03"));
        QCOMPARE(cuadraResumen(resumen), QString());

        const QString carpeta = qEnvironmentVariable("KADMO_PDF_CORTE");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            const char* nombres[] = {"recibos", "resumen", "bancario"};
            for (int i = 0; i < sink.count(); ++i)
                kadmo::PdfSink(QDir(carpeta).filePath(QStringLiteral("corte_%1.pdf").arg(QLatin1String(nombres[i]))))
                    .output(sink.jobs().at(i).document);
        }
        QCOMPARE(s.count(), 0);
    }

    // A day of many receipts with the longest of everything: the names the cut keeps, the
    // price list's longest concept and account, a bank of the longest name, amounts in the
    // millions with dollars at a rate of five decimals, the longest payment labels. The
    // three reports go on for pages and none prints a text over another, cuts a figure or
    // leaves the paper; names, labels, concepts and the bank print whole, and no receipt's
    // heading is left at the foot of a page without its lines. With KADMO_PDF_CORTE naming
    // a folder, the three reports are written there as PDF.
    void corteEnSuDatoMasLargo()
    {
        const QDate dia(2026, 3, 4);
        constexpr double kCinco = 17.54321;
        clinica(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, prog, subsubcta,"
                               " nomenclatura, vigente) values (4, 4099, 99, ?, 1, '12', 1, ?, 'S')"),
                {textoLargo(QStringLiteral("REHABILITACION PROTESICA CON CORONA METAL PORCELANA"), 150),
                 QStringLiteral("4.1.7.3.2.1.01.0001.00012")});
        TestInstallation::exec(
            Installation::financeDatabase(), QStringLiteral("update cg_banco set descripcion = ? where bancoid = 1"),
            {textoLargo(QStringLiteral("BANCO INTERNACIONAL DEL NORESTE, SUCURSAL CIUDAD UNIVERSITARIA"), 250)});
        DMFinanzas->Bancos->close();
        for (int i = 0; i < 48; ++i) {
            Nota n;
            n.nota = 301 + i;
            n.codigo = 4099;
            n.subsubcta = 1 + i % 3;
            n.tipo = kCinco;
            n.paciente = textoLargo(QStringLiteral("VILLARREAL GONZALEZ MARIA GUADALUPE DE LOS ANGELES"), 80);
            switch (i % 4) {
            case 0:
                n.credito = 9999999.99;
                n.dolares = 99999.99;
                n.importe = n.credito + n.dolares * kCinco;
                break;
            case 1:
                n.pesos = 9999999.99;
                n.importe = n.pesos;
                break;
            case 2:
                n.credito = 9999999.99;
                n.importe = n.credito;
                break;
            default:
                n.pesos = 4999999.99;
                n.prestacion = 5000000;
                n.beca = 50;
                n.matricula = 20269999;
                n.importe = n.pesos + n.prestacion;
                break;
            }
            sembrar(n, dia);
        }

        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"), QStringLiteral("S"));
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        w.DateTimePicker1->setFecha(dia);
        w.DateTimePicker1CloseUp();
        w.BitBtn1->click();
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"), QStringLiteral("N"));
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 3);

        const QString carpeta = qEnvironmentVariable("KADMO_PDF_CORTE");
        const char* nombres[] = {"recibos", "resumen", "bancario"};
        for (int i = 0; i < sink.count(); ++i) {
            const kadmo::ReportDocument& doc = sink.jobs().at(i).document;
            if (!carpeta.isEmpty()) {
                QDir().mkpath(carpeta);
                kadmo::PdfSink(
                    QDir(carpeta).filePath(QStringLiteral("corte_largo_%1.pdf").arg(QLatin1String(nombres[i]))))
                    .output(doc);
            }
            const QStringList defectos = kadmo::prueba::defectosDeImpresion(doc);
            QVERIFY2(defectos.isEmpty(),
                     qPrintable(QLatin1String(nombres[i]) + QLatin1Char('\n') + defectos.join(QLatin1Char('\n'))));
            QStringList enteros;
            for (const QString& r : kadmo::prueba::textosRecortados(doc))
                for (const char* n :
                     {"Nombre", "FormaPago", "Descripcion", "Nomenclatura", "Banco", "Concepto", "Cuenta"})
                    if (r.contains(QStringLiteral(": %1 «").arg(QLatin1String(n))))
                        enteros << r;
            QVERIFY2(enteros.isEmpty(),
                     qPrintable(QLatin1String(nombres[i]) + QLatin1Char('\n') + enteros.join(QLatin1Char('\n'))));
        }
        const RecordingSink::Job& recibos = sink.jobs().at(0);
        QVERIFY(recibos.document.pages.size() > 2);
        QCOMPARE(textos(recibos, QStringLiteral("Recibo")).size(), 48);
        QVERIFY(texto(sink.jobs().at(2), QStringLiteral("Banco")).startsWith(QStringLiteral("BANCO INTERNACIONAL")));
    }

    // A receipt of the day cancelled on the next one: the cut printed again leaves it out of
    // its totals, as any cut does, and says it was cancelled after the day and when, with what
    // the cut signed that day counted of it. One cancelled on its own day reads as before.
    void corteReimpresoTrasCancelar()
    {
        const QDate dia(2026, 3, 5);
        QList<Nota> notas;
        for (int i = 0; i < 3; ++i) {
            Nota n;
            n.nota = 401 + i;
            n.importe = 100 * (i + 1);
            n.pesos = n.importe;
            notas << n;
        }
        notas[1].status = QStringLiteral("CA");
        for (const Nota& n : notas)
            sembrar(n, dia);
        clinica(QStringLiteral("update registrovtas set fecha_cancel = ? where num_caja = 1 and nota_vta = 402"),
                {QDateTime(dia, QTime(13, 0))});

        auto cortar = [&dia](RecordingSink& sink) {
            TFRM405 w;
            w.DateTimePicker1->setFecha(dia);
            w.DateTimePicker1CloseUp();
            w.BitBtn1->click();
            QCOMPARE(sink.count(), 2);
        };
        Messages::Script s;
        {
            RecordingSink sink(RecordingSink::CaptureOutputs);
            cortar(sink);
            const RecordingSink::Job& recibos = sink.jobs().at(0);
            QCOMPARE(
                textos(recibos, QStringLiteral("FormaPago")),
                (QStringList{QStringLiteral("EFECTIVO"), QStringLiteral("CANCELADA"), QStringLiteral("EFECTIVO")}));
            QCOMPARE(texto(recibos, QStringLiteral("SaldoFinal")), QStringLiteral("$400.00"));
            QVERIFY(textos(recibos, QStringLiteral("CanceladasDespues")).isEmpty());
        }

        // The next morning the cashier cancels 401 and hands its 100 pesos back.
        clinica(QStringLiteral("execute procedure kdcancelarecibo(1, 401, 'PAGO DUPLICADO')"));
        clinica(QStringLiteral("update registrovtas set fecha_cancel = ? where num_caja = 1 and nota_vta = 401"),
                {QDateTime(dia.addDays(1), QTime(9, 30))});
        {
            RecordingSink sink(RecordingSink::CaptureOutputs);
            cortar(sink);
            const RecordingSink::Job& recibos = sink.jobs().at(0);
            QCOMPARE(textos(recibos, QStringLiteral("FormaPago")),
                     (QStringList{QStringLiteral("CANCELADA EL 06/03/2026"), QStringLiteral("CANCELADA"),
                                  QStringLiteral("EFECTIVO")}));
            QCOMPARE(textos(recibos, QStringLiteral("Importe")).first(), QStringLiteral("($100.00)"));
            QCOMPARE(texto(recibos, QStringLiteral("SaldoFinal")), QStringLiteral("$300.00"));
            QCOMPARE(texto(recibos, QStringLiteral("CanceladasDespues")),
                     QStringLiteral("Cancelados después del día del corte: 1-401 el 06/03/2026. El corte firmado ese "
                                    "día los sumaba: $100.00."));
            QVERIFY(kadmo::prueba::defectosDeImpresion(recibos.document).isEmpty());
            QCOMPARE(cuadraResumen(sink.jobs().at(1)), QString());
        }
        QCOMPARE(s.count(), 0);
    }

    // Days registered through the registration, with change on pesos, on dollars and on a
    // mixed tender with card: the change is given in pesos, so "MONEDA NACIONAL" is what the
    // drawer keeps, the summary adds up to the receipts' total, and the three reports agree.
    void cambioEnElCorte_data()
    {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QList<Cobro>>("cobros");
        QTest::addColumn<QString>("monedaNacional"); // the pesos left in the drawer
        QTest::addColumn<QString>("totalIngresos");
        // {amount, pesos, dollars, card}
        QTest::newRow("sin cambio") << QDate(2026, 4, 6) << QList<Cobro>{{700, 700, 0, 0}, {350, 0, 20, 0}} << "$700.00"
                                    << "$1,050.00";
        // 200 pesos for 100: what the row keeps equals the change.
        QTest::newRow("cambio en pesos") << QDate(2026, 4, 7) << QList<Cobro>{{480, 500, 0, 0}, {100, 200, 0, 0}}
                                         << "$580.00"
                                         << "$580.00";
        // Dollars only, the change in pesos out of the drawer's fund.
        QTest::newRow("cambio en dolares")
            << QDate(2026, 4, 8) << QList<Cobro>{{1700, 0, 100, 0}, {300, 0, 20, 0}, {500, 500, 0, 0}} << "$400.00"
            << "$2,500.00";
        QTest::newRow("mixta con tarjeta")
            << QDate(2026, 4, 9) << QList<Cobro>{{300, 20, 10, 200}, {250, 200, 0, 100}} << "$75.00"
            << "$550.00";
        // Change on dollars, on a mixed tender and on pesos, one day: 520 pesos in, 165 out.
        QTest::newRow("dolares, mixta y pesos")
            << QDate(2026, 4, 10) << QList<Cobro>{{1700, 0, 100, 0}, {300, 20, 10, 200}, {480, 500, 0, 0}} << "$355.00"
            << "$2,480.00";
    }
    void cambioEnElCorte()
    {
        QFETCH(QDate, dia);
        QFETCH(QList<Cobro>, cobros);
        QFETCH(QString, monedaNacional);
        QFETCH(QString, totalIngresos);
        QStringList numeros;
        for (const Cobro& c : cobros)
            numeros << QString::number(registrarCobro(c));
        // The registration dates its notes today; each day of the table is a day of its own.
        clinica(QStringLiteral("update registrovtas set fecha = ? where num_caja = 1 and nota_vta in (%1)")
                    .arg(numeros.join(QLatin1Char(','))),
                {dia});

        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("cortebanca"), QStringLiteral("S"));
        Messages::Script s;
        RecordingSink sink(RecordingSink::CaptureOutputs);
        TFRM405 w;
        w.DateTimePicker1->setFecha(dia);
        w.DateTimePicker1CloseUp();
        w.BitBtn1->click();
        QCOMPARE(s.count(), 0);
        QCOMPARE(sink.count(), 3);
        const RecordingSink::Job &recibos = sink.jobs().at(0), &resumen = sink.jobs().at(1), &banco = sink.jobs().at(2);
        for (const RecordingSink::Job* j : {&recibos, &resumen, &banco}) {
            const QStringList defectos = kadmo::prueba::defectosDeImpresion(j->document);
            QVERIFY2(defectos.isEmpty(), qPrintable(j->title + QLatin1Char('\n') + defectos.join(QLatin1Char('\n'))));
        }
        QCOMPARE(texto(resumen, QStringLiteral("SumaPesos")), monedaNacional);
        QCOMPARE(texto(resumen, QStringLiteral("TotalIngresos")), totalIngresos);
        QCOMPARE(cuadraResumen(resumen), QString());
        QCOMPARE(cuadranLosTres(recibos, resumen, banco), QString());

        const QString carpeta = qEnvironmentVariable("KADMO_PDF_CORTE");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            const char* nombres[] = {"recibos", "resumen", "bancario"};
            for (int i = 0; i < sink.count(); ++i)
                kadmo::PdfSink(
                    QDir(carpeta).filePath(
                        QStringLiteral("corte_cambio_%1_%2.pdf").arg(dia.day()).arg(QLatin1String(nombres[i]))))
                    .output(sink.jobs().at(i).document);
        }
    }
};

KADMO_TEST_MAIN(TestCorte)
#include "test_corte.moc"
