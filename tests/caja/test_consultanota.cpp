// The consult of a payment note: the box's list, one note rebuilt from what the clinic
// database holds (service, area, payer, advance, totals, payment amounts), and its lines
// in the workstation's work table. Notes are fixture rows of the demo installation.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/consultanota.h"
#include "client/caja/contexto.h"
#include "client/install/installation.h"
#include "ventanaprincipal.h"

using caja::NotaConsultada;
using kadmo::Currency;
using kadmo::test::TestInstallation;

namespace {

// Default date for notes, and the movement date that movimiento stores. datosDelRecibo compares
// the consulted date and time against it, so changing it moves the fixture rows and the expected
// values together.
const QDate kDia(2024, 3, 15);

// Runs one SQL statement on the clinic database, binding the values to the question marks in
// order. Counts must match, so a column added to an insert needs its value at the same position in
// the list.
void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// Builds expected amounts through the same Currency type the consult returns, so QCOMPARE compares
// Currency with Currency and not a double with a rounded amount.
Currency pesos(double v) { return Currency::fromDouble(v); }

// Input for registrar, which spreads it over two tables. The defaults describe a generated clinic
// note of box 1 for the general public without a patient file, so a test sets just the fields its
// case depends on.
struct Nota {
    int caja = 1;
    int nota = 0;
    QDate fecha = kDia;
    QString status = QStringLiteral("GE");
    QString tipoServ = QStringLiteral("SERVICIOS DE CLINICA");
    double tipoCambio = 17.5;
    // Left empty, the note belongs to no patient file. When set, the test also has to create the
    // file with expediente, because registrar writes the number alone.
    QString expediente;
    // Benefit class stored on the patient row. The data of the empleado test pairs 1 with the
    // general public, 2 with university staff and 5 with retired staff.
    int prestacion = 1;
    QString area;
    int matricula = 0;
    QString alumno;
    int numEmpl = 0;
    QString empleado;
    QString paterno, materno, nombre;
};

// The note's header and patient row.
void registrar(const Nota& n)
{
    // The header total is stored as 0, so no amount expected in these tests can come from it. The
    // last three bound values are polizaid, recibo and fecha_hora: note 5001 of box 1 gets
    // polizaid 1 (5001 % 1000) and recibo "1-5001", the key by which advances and movements are
    // tied to the note.
    clinica(QStringLiteral(
                "insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot, tipocambio, tipo_serv,"
                " campusid, sistemaid, polizaid, recibo, fecha_hora) values (?, ?, ?, ?, 0, ?, ?, 1, 2, ?, ?, ?)"),
            {n.caja, n.nota, n.fecha, n.status, n.tipoCambio, n.tipoServ, n.nota % 1000,
             QStringLiteral("%1-%2").arg(n.caja).arg(n.nota), QDateTime(n.fecha, QTime(9, 15, 30))});
    // The paciente column joins paterno and nombre without materno, which is why the list test
    // expects "LISTA 13". The centre is fixed to CA, the same one initTestCase gives the login.
    clinica(QStringLiteral("insert into pagos_odontologia (num_caja, nota_vta, expediente, paciente, tipo_serv, centro,"
                           " prestacion, matricula, alumno, num_empl, empleado, area, paterno, materno, nombre)"
                           " values (?, ?, ?, ?, ?, 'CA', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {n.caja, n.nota, n.expediente, n.paterno + QLatin1Char(' ') + n.nombre, n.tipoServ, n.prestacion,
             n.matricula, n.alumno, n.numEmpl, n.empleado, n.area, n.paterno, n.materno, n.nombre});
}

// Stores one line of a note of box 1, with PROG fixed at 12. No line total is stored, so the
// totals the tests expect have to be worked out from cant and precio.
void linea(int nota, int codigo, int tipo, int cve, double cant, double precio, int porcDesc = 0,
           const QString& adicional = QString())
{
    clinica(QStringLiteral("insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, cve_prod, cant, precio,"
                           " porc_desc, prog, des_adic) values (1, ?, ?, ?, ?, ?, ?, ?, 12, ?)"),
            {nota, codigo, tipo, cve, cant, precio, porcDesc, adicional});
}

// Stores the payment amounts of a note of box 1. The credito value is the one the consult returns
// as tarjeta. Inside this function the parameter pesos hides the helper of the same name.
void formaPago(int nota, double importe, double dolares, double pesos, double cambio, double credito = 0,
               double cheque = 0)
{
    clinica(QStringLiteral("insert into formapago (num_caja, nota_vta, importe_tot, dolares, pesos, cambio, credito,"
                           " cheque) values (1, ?, ?, ?, ?, ?, ?, ?)"),
            {nota, importe, dolares, pesos, cambio, credito, cheque});
}

// A patient file of campus LRV with its admission and general data.
void expediente(const QString& numero, int folio, const QString& centro, int prestacion = 1, int numEmpl = 0,
                const QVariant& canalizado = QVariant(), const QString& alumno = QString())
{
    // The admission is stored with box 0 and note 0, so it hangs on the file's folio and not on
    // any payment note. A default canalizado is an invalid QVariant, meaning no student is
    // assigned.
    clinica(
        QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro, canalizadoa, nombre)"
                       " values (?, ?, 0, 0, 'AU', ?, ?, ?)"),
        {folio, QDate(2024, 1, 10), centro, canalizado, alumno});
    // The names carry the folio, so an expected value such as PATERNO5001 proves that the row of
    // the right file was read.
    clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente) values (?, ?, ?, ?)"),
            {folio, QStringLiteral("PATERNO%1").arg(folio), QStringLiteral("MATERNO%1").arg(folio),
             QStringLiteral("NOMBRE%1").arg(folio)});
    // The file's own nombre is a bare 'X', unlike the name in datosgenerales. A consult that took
    // the name from this table would fail the comparison in expedienteYOrigen. The folio joins the
    // three rows.
    clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, prestacion,"
                           " num_empl, centro) values ('LRV', ?, ?, 'X', ?, 'AU', ?, ?, ?)"),
            {numero, QDate(2024, 1, 10), folio, prestacion, numEmpl, centro});
}

// Records that the note's receipt opened an advance. The balance is derived, so a total of 1500
// with an initial payment of 500 stores a saldo of 1000.
void anticipo(int nota, const QString& exp, double importeTot, double pagoInicial)
{
    clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, importe_tot, saldo,"
                           " pago_inicial) values ('LRV', ?, ?, 0, ?, ?, ?)"),
            {exp, QStringLiteral("1-%1").arg(nota), importeTot, importeTot - pagoInicial, pagoInicial});
}

// Adds a statement movement with the note's receipt in both recibo and recibopago. The advance the
// tests expect is importe minus saldo: 1500 and 1000 stand for a payment of 500.
void movimiento(int nota, const QString& exp, double importe, double saldo)
{
    clinica(
        QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov, concepto,"
                       " importe, saldo, saldo_ant, recibopago) values ('LRV', ?, ?, 0, 'C', ?, 'MOV', ?, ?, 0, ?)"),
        {QStringLiteral("1-%1").arg(nota), exp, kDia, importe, saldo, QStringLiteral("1-%1").arg(nota)});
}

} // namespace

// All cases share one installation and one set of data modules, and rows inserted by a case stay
// for the later ones. Cases therefore keep apart by note number, by box or by file number, and
// settings are put back after each run. The usual path is to insert the rows, call consultarNota,
// then check the returned value and, in some cases, the datasets it leaves open.
class TestConsultaNota : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst so that default member destruction would also release the modules before
    // the installation, the same order cleanupTestCase follows.
    std::unique_ptr<kadmo::test::Modulos> m;
    int siguiente = 5000; // each case takes its own note numbers

    // Increments before returning, so the first note is 5001. Most tests reuse the number as the
    // folio of the patient file, which keeps folios and file numbers such as "5001/24" unique as
    // well.
    int nuevaNota() { return ++siguiente; }

private slots:
    void initTestCase()
    {
        // The installation has to exist before the data modules are created, and both before the
        // clinic rows below are inserted.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::ventanaPrincipal();
        // The login stands for a cashier at box 1, care centre CA, campus LRV. The fixture rows
        // repeat these values, and the origin line depends on the file's centre differing from CA.
        LoginContext& l = caja::login();
        l.Caja = 1;
        l.Cent = QStringLiteral("CA");
        l.Cd = QStringLiteral("LRV");
        // Second care centre, used by the files that must show an origin line. Its description is
        // the text expected in c.origen.
        clinica(
            QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'CLINICA BOSQUE', 'LRV')"));
        // Payments to account: an area of its own that takes advances.
        clinica(QStringLiteral("insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad)"
                               " values (7, 'ABONOS', 'AB', 'S', 'LRV')"));
        // Offers area 7 at centre CA, the centre of the login.
        clinica(QStringLiteral("insert into serviciosxctro (centro, tipo_prod) values ('CA', 7)"));
        // The 'S' in aplica_anticipo is what the tests see as areaConAnticipo for this area.
        clinica(QStringLiteral("insert into clasifservicios (tipo_prod, edadmin, edadmax, requiere_edad, aplicadesc,"
                               " aplica_anticipo, ciudad) values (7, 0, 0, 'N', 'N', 'S', 'LRV')"));
        // Price list row for code 7001, the line that the payment to account notes store. Its list
        // price is 0 while the tests store 200 or 1500, so the expected totals must come from the
        // note's line.
        clinica(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, nomenclatura)"
                               " values (7, 7001, 1, 'ABONO A TRATAMIENTO', 0, '4-1-1-1-1-7')"));
    }
    void cleanupTestCase()
    {
        // Modules go first, while the installation they were created on still exists.
        m.reset();
        inst.reset();
    }
    // Qt runs this after every data row, also when a check has failed, so a row that changed the
    // sector or the database engine can't affect the next one.
    void cleanup()
    {
        inst->removeSetting(QStringLiteral("Cliente"), QStringLiteral("sector"));
        inst->removeSetting(QStringLiteral("SQL"), QStringLiteral("cliente"));
    }

    // The box's notes from the first search date on, newest note number first; other
    // boxes stay out, and without a first date every note of the box is listed.
    void listaDeLaCaja()
    {
        // Note 13 is dated before note 12, so sorting by date would give 12, 13, 11 and be told
        // apart from sorting by number. Note 11 falls exactly on the search date and has to be
        // included.
        const QList<QPair<int, QDate>> notas
            = {{10, QDate(2024, 1, 5)}, {11, QDate(2024, 2, 1)}, {12, QDate(2024, 3, 1)}, {13, QDate(2024, 2, 15)}};
        for (const auto& [numero, fecha] : notas) {
            Nota n;
            n.caja = 2;
            n.nota = numero;
            n.fecha = fecha;
            n.paterno = QStringLiteral("LISTA");
            n.nombre = QString::number(numero);
            registrar(n);
        }
        // Note 14 has the highest number and a date inside the range, so it would head the list if
        // the filter by box failed.
        Nota otra;
        otra.caja = 3;
        otra.nota = 14;
        registrar(otra);

        // Read day first, this is 1 February. Read as 2 January it would let in note 10 of 5
        // January, and the expected list would no longer match.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("fbusqueda"), QStringLiteral("01/02/2024"));
        // Called without arguments, abrirNotasCaja takes the box from the login. Box 1 is restored
        // before the first check because a failing QCOMPARE leaves the function at once, and the
        // later cases rely on box 1.
        caja::login().Caja = 2;
        const QList<caja::FilaNotaCaja> filas = caja::abrirNotasCaja();
        caja::login().Caja = 1;
        QList<int> numeros;
        for (const caja::FilaNotaCaja& f : filas)
            numeros << f.nota;
        QCOMPARE(numeros, (QList<int>{13, 12, 11}));
        QCOMPARE(filas.first().fecha, QDate(2024, 2, 15));
        QCOMPARE(filas.first().paciente, QStringLiteral("LISTA 13"));
        QCOMPARE(filas.first().status, QStringLiteral("GE"));
        // The dataset behind the list is left on its first row, the newest note.
        QCOMPARE(m->ingresos->CargaRegistrovtas->fieldByName("NOTA_VTA").asInteger(), 13);

        inst->removeSetting(QStringLiteral("Expedientes"), QStringLiteral("fbusqueda"));
        // With the setting removed and a null date, note 10 of January appears too, which makes
        // four. Note 14 of box 3 still stays out.
        QCOMPARE(caja::abrirNotasCaja(2, QDate()).size(), 4);
    }

    // Sector 0 is Empresarial here, while abonoPorSector writes the same sector to the settings as
    // "1". An item of -1 means that no service is selected, which covers unknown codes as well as
    // services that the sector does not offer.
    void itemDelServicio_data()
    {
        QTest::addColumn<QString>("ts");
        QTest::addColumn<int>("sector");
        QTest::addColumn<int>("item");
        QTest::newRow("ABO educativo") << "ABO" << 1 << 14;
        // A sector of -1 stands for no configured sector and gives the same item as the
        // educational one.
        QTest::newRow("ABO sin sector") << "ABO" << -1 << 14;
        QTest::newRow("ABO empresarial") << "ABO" << 0 << -1;
        QTest::newRow("LAB empresarial") << "LAB" << 0 << 6;
        QTest::newRow("ALU empresarial") << "ALU" << 0 << -1;
        QTest::newRow("ADM") << "ADM" << 2 << 0;
        QTest::newRow("desconocido") << "XYZ" << 1 << -1;
    }
    void itemDelServicio()
    {
        QFETCH(QString, ts);
        QFETCH(int, sector);
        QFETCH(int, item);
        QCOMPARE(caja::itemServicioConsultado(ts, sector), item);
    }

    // A stored "ABONO A CUENTA" selects "AB - ABONO A CUENTA" and its sales area only
    // outside "Empresarial".
    void abonoPorSector_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("dirigidoa");
        QTest::addColumn<bool>("area");
        QTest::newRow("educativo") << "2" << 14 << "AB" << true;
        QTest::newRow("empresarial") << "1" << -1 << "" << false;
    }
    void abonoPorSector()
    {
        QFETCH(QString, sector);
        QFETCH(int, item);
        QFETCH(QString, dirigidoa);
        QFETCH(bool, area);
        // Has to be set before the consult, which chooses the item and the sales area by sector.
        // The cleanup removes it again.
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), sector);
        Nota n;
        n.nota = nuevaNota();
        n.tipoServ = QStringLiteral("ABONO A CUENTA");
        registrar(n);
        // Area 7 is the one initTestCase created with dirigidoa AB. The line is the same in both
        // rows, so the sector alone decides whether the area is found.
        linea(n.nota, 7001, 7, 1, 1, 200);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.ts, QStringLiteral("ABO"));
        QCOMPARE(c.itemServicio, item);
        QCOMPARE(c.dirigidoa, dirigidoa);
        QCOMPARE(c.areaEncontrada, area);
        // In the Empresarial row no area is found, so the area fields have nothing to be compared
        // with.
        if (area) {
            QCOMPARE(c.tipoServ, QStringLiteral("ABONO A CUENTA"));
            QCOMPARE(c.areaVenta, QStringLiteral("ABONOS"));
            QVERIFY(c.areaConAnticipo);
        }
    }

    // Lines of an area with advances: the note that opened an advance carries its amount
    // (IMPORTE - SALDO of its statement), a payment to account names the receipt.
    void anticiposYAbonos_data()
    {
        // Each row stores one line of 1500 and varies two things: whether the note has a row in
        // anticipos, and what its statement movement says. Together they decide the description,
        // whether the advance line shows, and the window's total.
        QTest::addColumn<QString>("tipoServ");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<double>("importeAnticipo"); // -1: the note opened no advance
        QTest::addColumn<double>("movImporte");
        QTest::addColumn<double>("movSaldo");
        QTest::addColumn<QString>("descripcion"); // %1 is the receipt key
        QTest::addColumn<bool>("lineaAnticipo");
        QTest::addColumn<double>("importeTotal");
        // The advance is 1500 - 1000 = 500. It is written into the description and replaces the
        // line's 1500 as the window's total.
        QTest::newRow("abrió anticipo") << "ESPECIALIDADES" << 5 << 5001 << 1500.0 << 1500.0 << 1000.0
                                        << "ENDODONCIA UNIRRADICULAR (PAGO DE ANTICIPO: $500.00)" << true << 500.0;
        // An advance row whose total is 0 still makes the advance line visible with 1500 - 1250 =
        // 250, but the description stays without the amount.
        QTest::newRow("anticipo sin importe")
            << "ESPECIALIDADES" << 5 << 5001 << 0.0 << 1500.0 << 1250.0 << "ENDODONCIA UNIRRADICULAR" << true << 250.0;
        // Without an advance row the line is a payment to account: the receipt goes before the
        // description and 1000 - 700 = 300 after it, while the window's total remains the line's
        // 1500.
        QTest::newRow("abono a cuenta")
            << "ESPECIALIDADES" << 5 << 5001 << -1.0 << 1000.0 << 700.0
            << "ABONO A CUENTA RECIBO %1 ENDODONCIA UNIRRADICULAR (PAGO DE ANTICIPO: $300.00)" << false << 1500.0;
        // Same movement as the row above, but the note's own service is already the payment to
        // account, so the description is left as the price list gives it.
        QTest::newRow("nota de abono") << "ABONO A CUENTA" << 7 << 7001 << -1.0 << 1000.0 << 700.0
                                       << "ABONO A TRATAMIENTO" << false << 1500.0;
    }
    void anticiposYAbonos()
    {
        QFETCH(QString, tipoServ);
        QFETCH(int, tipo);
        QFETCH(int, codigo);
        QFETCH(double, importeAnticipo);
        QFETCH(double, movImporte);
        QFETCH(double, movSaldo);
        QFETCH(QString, descripcion);
        QFETCH(bool, lineaAnticipo);
        QFETCH(double, importeTotal);
        Nota n;
        n.nota = nuevaNota();
        n.tipoServ = tipoServ;
        n.expediente = QStringLiteral("%1/24").arg(n.nota);
        registrar(n);
        expediente(n.expediente, n.nota, QStringLiteral("CA"));
        linea(n.nota, codigo, tipo, 1, 1, 1500);
        // Zero still inserts a row, and -1 leaves it out. The initial payment equals importe minus
        // saldo of the movement, so the advance and the statement agree on the amount.
        if (importeAnticipo >= 0)
            anticipo(n.nota, n.expediente, importeAnticipo, movImporte - movSaldo);
        movimiento(n.nota, n.expediente, movImporte, movSaldo);

        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QVERIFY(c.areaConAnticipo);
        QCOMPARE(c.expediente, n.expediente);
        QCOMPARE(c.lineas.size(), 1);
        // The receipt is known once the note has its number, so the placeholder is filled here.
        // The text is copied first because replace changes the string it is called on.
        QCOMPARE(c.lineas.first().descripcion, QString(descripcion).replace(QStringLiteral("%1"), c.recibo));
        QCOMPARE(c.lineas.first().total, pesos(1500));
        QCOMPARE(c.lineaAnticipoVisible, lineaAnticipo);
        QCOMPARE(c.importeTotalVentana, pesos(importeTotal));
        if (lineaAnticipo) {
            QCOMPARE(c.pagoAnticipo, pesos(movImporte - movSaldo));
            QCOMPARE(c.formaPago.anticipo, c.pagoAnticipo);
            QCOMPARE(c.formaPago.saldo, c.pagoAnticipo);
        } else {
            // The movement exists in these rows too, but without an opened advance its difference
            // must not reach the advance or the balance of the payment form.
            QCOMPARE(c.pagoAnticipo, Currency());
            QCOMPARE(c.formaPago.saldo, Currency());
        }
        // The receipt's advance and payment rows are this note's.
        QCOMPARE(c.edoctaSaldo, pesos(movSaldo));
        QCOMPARE(c.abonoImporte, pesos(movImporte));
        QCOMPARE(c.abonoSaldo, pesos(movSaldo));
    }

    // The discount of the last stored line, the benefit amount and the window's total.
    void descuentoYTotales_data()
    {
        QTest::addColumn<QList<double>>("precios"); // one line each, quantity 1 (advance area: one line)
        QTest::addColumn<int>("porcentaje");
        QTest::addColumn<bool>("conAnticipo"); // an ES note that opened an advance of 500
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<double>("prestacion");
        QTest::addColumn<double>("total");
        QTest::newRow("sin descuento") << QList<double>{100, 350} << 0 << false << "Prestación" << 0.0 << 450.0;
        // The discount applies to the sum of the lines: 25 % of 450 is 112.5, which leaves 337.5.
        // The 99 stored on the first line must have no effect.
        QTest::newRow("25 %") << QList<double>{100, 350} << 25 << false << "Prestación 25 %" << 112.5 << 337.5;
        // 15 % of 99.99 is 14.9985 and leaves 84.9915. Both keep four decimals, so rounding to
        // cents along the way would fail here.
        QTest::newRow("15 % sin redondeo")
            << QList<double>{99.99} << 15 << false << "Prestación 15 %" << 14.9985 << 84.9915;
        // The benefit is taken from the advance of 500 and not from the line's 1500, which gives
        // 250. The total stays at the 500 paid, without subtracting the benefit.
        QTest::newRow("anticipo con descuento")
            << QList<double>{1500} << 50 << true << "Prestación 50 %" << 250.0 << 500.0;
        QTest::newRow("anticipo sin descuento") << QList<double>{1500} << 0 << true << "Prestación" << 0.0 << 500.0;
    }
    void descuentoYTotales()
    {
        QFETCH(QList<double>, precios);
        QFETCH(int, porcentaje);
        QFETCH(bool, conAnticipo);
        QFETCH(QString, etiqueta);
        QFETCH(double, prestacion);
        QFETCH(double, total);
        Nota n;
        n.nota = nuevaNota();
        // An advance needs the whole chain: the file, the row that opened the advance and the
        // statement movement. With 1500 and 1000 the movement yields the 500 used in the expected
        // amounts.
        if (conAnticipo) {
            n.tipoServ = QStringLiteral("ESPECIALIDADES");
            n.expediente = QStringLiteral("%1/24").arg(n.nota);
            expediente(n.expediente, n.nota, QStringLiteral("CA"));
            anticipo(n.nota, n.expediente, 1500, 500);
            movimiento(n.nota, n.expediente, 1500, 1000);
        }
        registrar(n);
        // Every line but the last gets 99 %, so a consult that read the discount from another line
        // would be noticed, including in the row that expects 0. Codes and keys advance together:
        // 4001 with key 1, 4002 with key 2.
        for (int i = 0; i < precios.size(); ++i)
            linea(n.nota, conAnticipo ? 5001 : 4001 + i, conAnticipo ? 5 : 4, i + 1, 1, precios.at(i),
                  i + 1 == precios.size() ? porcentaje : 99);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.Descuento, porcentaje);
        QCOMPARE(c.Label15, etiqueta);
        QCOMPARE(c.prestacionVentana, pesos(prestacion));
        QCOMPARE(c.importeTotalVentana, pesos(total));
    }

    // The stored quantity truncated, PROG as text, the price list's description and
    // nomenclature; a line whose price-list row is gone keeps an empty description. The
    // work table is emptied first and then holds exactly the note's lines.
    void lineasEnLaTablaDeTrabajo()
    {
        Nota n;
        n.nota = nuevaNota();
        n.area = QStringLiteral("02");
        registrar(n);
        // The quantity 2.9 has to become 2 and not 3, so the total is 2 x 100 = 200.
        linea(n.nota, 4001, 4, 1, 2.9, 100, 0, QStringLiteral("PIEZA 16"));
        // Key 9 has no row in the price list. The line must still be returned and counted, with
        // its 50 included in the subtotal of 250.
        linea(n.nota, 4999, 4, 9, 1, 50);
        // Leftover row of another note in the local work table. If escribirLineas did not empty
        // the table first, the count checked below would be 3 and not 2.
        TestInstallation::exec(Installation::localDatabase(),
                               QStringLiteral("insert into detallevtas (tipo_prod, cve_prod, descripcion)"
                                              " values (99, 99, 'DE OTRA NOTA')"));

        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.itemServicio, 2);
        QCOMPARE(c.areaVenta, QStringLiteral("ADULTOS"));
        QVERIFY(!c.areaConAnticipo);
        QVERIFY(c.lugarVisible);
        QCOMPARE(c.lugar, QStringLiteral("CLINICA DE ADULTOS B"));
        // The dataset is checked as well as the value: it must be left on the care area stored
        // with the note.
        QCOMPARE(m->odonto->AreaAtencion->fieldByName("AREA").asString(), QStringLiteral("02"));
        QCOMPARE(c.lineas.size(), 2);
        const caja::LineaConsultada& a = c.lineas.at(0);
        QCOMPARE(a.cant, 2);
        QCOMPARE(a.total, pesos(200));
        QCOMPARE(a.prog, QStringLiteral("12"));
        QCOMPARE(a.descripcion, QStringLiteral("CONSULTA DE VALORACIÓN"));
        QCOMPARE(a.nomenclatura, QStringLiteral("4-1-1-1-1-1"));
        QCOMPARE(a.descAdic, QStringLiteral("PIEZA 16"));
        const caja::LineaConsultada& b = c.lineas.at(1);
        QVERIFY(!b.enListaPrecios);
        QCOMPARE(b.descripcion, QString());
        QCOMPARE(b.nomenclatura, QString());
        QCOMPARE(b.total, pesos(50));
        QCOMPARE(c.subtotalLineas, pesos(250));
        // The price list dataset holds four rows although the note has two lines, so its count
        // does not follow the lines of the note.
        QCOMPARE(m->ingresos->ListaPrecios->recordCount(), 4);

        // The consult alone returns the lines as a value. This separate call writes them to the
        // work table and leaves its dataset open for reading.
        caja::escribirLineas(c);
        kadmo::Dataset* t = m->local->FBDetalleVtas;
        QVERIFY(t->active());
        QCOMPARE(t->recordCount(), 2);
        // Rows are found by key, so the checks don't depend on the order in which the table
        // returns them.
        QVERIFY(t->locate("CVE_PROD", 1));
        QCOMPARE(t->fieldByName("NOTA_VTA").asInteger(), n.nota);
        QCOMPARE(t->fieldByName("TIPO_PROD").asInteger(), 4);
        QCOMPARE(t->fieldByName("CODIGO").asInteger(), 4001);
        QCOMPARE(t->fieldByName("CANT").asInteger(), 2);
        QCOMPARE(t->fieldByName("PRECIO").asFloat(), 100.0);
        QCOMPARE(t->fieldByName("TOTAL").asFloat(), 200.0);
        QCOMPARE(t->fieldByName("PROG").asString(), QStringLiteral("12"));
        QCOMPARE(t->fieldByName("DESCRIPCION").asString(), QStringLiteral("CONSULTA DE VALORACIÓN"));
        QCOMPARE(t->fieldByName("DESC_ADIC").asString(), QStringLiteral("PIEZA 16"));
        QCOMPARE(t->fieldByName("NOMENCLATURA").asString(), QStringLiteral("4-1-1-1-1-1"));
        // The line without a price list row is also written, with an empty description.
        QVERIFY(t->locate("CVE_PROD", 9));
        QCOMPARE(t->fieldByName("DESCRIPCION").asString(), QString());
    }

    // A description that the advance text makes longer than the work table's column is
    // cut to it rather than refused.
    void descripcionLargaSeCorta()
    {
        Nota n;
        n.nota = nuevaNota();
        n.tipoServ = QStringLiteral("ESPECIALIDADES");
        n.expediente = QStringLiteral("%1/24").arg(n.nota);
        registrar(n);
        expediente(n.expediente, n.nota, QStringLiteral("CA"));
        // 150 characters are below the limit of 200, so it is the added text that crosses it. With
        // no advance row the description gains the receipt prefix of 29 characters and the amount
        // suffix of 27, which makes 206.
        clinica(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo)"
                               " values (5, 5099, 99, ?, 10)"),
                {QString(150, QLatin1Char('D'))});
        linea(n.nota, 5099, 5, 99, 1, 10);
        movimiento(n.nota, n.expediente, 10, 0);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        // The returned value keeps the full text. The cut belongs to escribirLineas, and this
        // check makes sure that there is something to cut.
        QVERIFY(c.lineas.first().descripcion.size() > 200);
        caja::escribirLineas(c);
        QCOMPARE(m->local->FBDetalleVtas->fieldByName("DESCRIPCION").asString(),
                 c.lineas.first().descripcion.left(200));
    }

    // The payer of a file note: names and admission of the file, the assigned student,
    // and the origin line only for a file of another care centre.
    void expedienteYOrigen_data()
    {
        QTest::addColumn<QString>("centro");
        QTest::addColumn<bool>("origen");
        QTest::newRow("mismo centro") << "CA" << false;
        QTest::newRow("otro centro") << "CB" << true;
    }
    void expedienteYOrigen()
    {
        QFETCH(QString, centro);
        QFETCH(bool, origen);
        Nota n;
        n.nota = nuevaNota();
        n.expediente = QStringLiteral("%1/24").arg(n.nota);
        registrar(n);
        // The note's own patient row has no names and no student, so the values expected below can
        // come only from the file. The student number is stored as an integer and returned as
        // text.
        expediente(n.expediente, n.nota, centro, 1, 0, 20231234, QStringLiteral("ALUMNO CANALIZADO"));
        linea(n.nota, 4001, 4, 1, 1, 100);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.expediente, n.expediente);
        QCOMPARE(c.folAdm, n.nota);
        QCOMPARE(c.paterno, QStringLiteral("PATERNO%1").arg(n.nota));
        QCOMPARE(c.materno, QStringLiteral("MATERNO%1").arg(n.nota));
        QCOMPARE(c.nombre, QStringLiteral("NOMBRE%1").arg(n.nota));
        QCOMPARE(c.matricula, QStringLiteral("20231234"));
        QCOMPARE(c.alumno, QStringLiteral("ALUMNO CANALIZADO"));
        // The login's centre is CA, so a file of CA shows no origin and one of CB shows that
        // centre's description, not its code.
        QCOMPARE(c.origenVisible, origen);
        QCOMPARE(c.origen, origen ? QStringLiteral("CLINICA BOSQUE") : QString());
    }

    // The file is matched by prefix in the Firebird form and exactly in the Informix one.
    void expedienteSegunMotor_data()
    {
        QTest::addColumn<QString>("motor");
        QTest::addColumn<QString>("encontrado");
        // The note stores "07001/2" and the file is "07001/25". A prefix match finds the file and
        // returns its complete number, while an exact match finds nothing and returns an empty
        // one.
        QTest::newRow("Firebird") << "Firebird"
                                  << "07001/25";
        QTest::newRow("Informix") << "Informix"
                                  << "";
    }
    void expedienteSegunMotor()
    {
        QFETCH(QString, motor);
        QFETCH(QString, encontrado);
        inst->setSetting(QStringLiteral("SQL"), QStringLiteral("cliente"), motor);
        // The function runs once for each data row against the same database. The flag keeps the
        // file, whose number is fixed, from being inserted twice.
        static bool creado = false;
        if (!creado) {
            expediente(QStringLiteral("07001/25"), 7001, QStringLiteral("CA"));
            creado = true;
        }
        Nota n;
        n.nota = nuevaNota();
        n.expediente = QStringLiteral("07001/2");
        registrar(n);
        linea(n.nota, 4001, 4, 1, 1, 100);
        QCOMPARE(caja::consultarNota(1, n.nota).expediente, encontrado);
    }

    // The employee line from the file (benefit class of staff) or, for "VA", from the
    // patient row, whose employee boxes come forward.
    void empleado_data()
    {
        QTest::addColumn<QString>("tipoServ");
        QTest::addColumn<int>("prestacion");
        QTest::addColumn<int>("numEmpl");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("dependencia");
        QTest::addColumn<QString>("clase");
        QTest::addColumn<bool>("alFrente");
        // The employee number comes from the file here. The line shows the number followed by the
        // employee's name, and the boxes of the patient row stay behind.
        QTest::newRow("expediente de empleado") << "SERVICIOS DE CLINICA" << 2 << 1001 << "1001 GARCIA LOPEZ MARIA"
                                                << "FACULTAD DE ODONTOLOGIA"
                                                << "EMPLEADO UNIVERSITARIO" << false;
        QTest::newRow("varios de jubilado") << "VARIOS" << 5 << 1002 << "1002 PEREZ SOTO JUAN"
                                            << "RECTORIA"
                                            << "JUBILADO" << true;
        // The file carries employee 1001, but benefit class 1 is the general public, so the number
        // must be ignored and Empleado stays 0.
        QTest::newRow("público") << "SERVICIOS DE CLINICA" << 1 << 1001 << ""
                                 << ""
                                 << "PUBLICO EN GENERAL" << false;
    }
    void empleado()
    {
        QFETCH(QString, tipoServ);
        QFETCH(int, prestacion);
        QFETCH(int, numEmpl);
        // This local hides the function linea, which is why the call further down is written with
        // the leading colons.
        QFETCH(QString, linea);
        QFETCH(QString, dependencia);
        QFETCH(QString, clase);
        QFETCH(bool, alFrente);
        Nota n;
        n.nota = nuevaNota();
        n.tipoServ = tipoServ;
        n.prestacion = prestacion;
        // A VARIOS note has no file, so number and name go into the patient row. The name differs
        // on purpose from the one in the employee line: empleadoFila must return the note's text,
        // while lineaEmpleado shows the employee's registered name.
        if (tipoServ == QLatin1String("VARIOS")) {
            n.numEmpl = numEmpl;
            n.empleado = QStringLiteral("EMPLEADO DE LA NOTA");
        } else {
            n.expediente = QStringLiteral("%1/24").arg(n.nota);
            expediente(n.expediente, n.nota, QStringLiteral("CA"), prestacion, numEmpl);
        }
        registrar(n);
        ::linea(n.nota, 4001, 4, 1, 1, 100);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.etiquetaPrestacion, clase);
        QCOMPARE(c.lineaEmpleadoVisible, !linea.isEmpty());
        QCOMPARE(c.lineaEmpleado, linea);
        QCOMPARE(c.dependencia, dependencia);
        QCOMPARE(c.Empleado, linea.isEmpty() ? 0 : numEmpl);
        QCOMPARE(c.filaEmpleadoAlFrente, alFrente);
        if (alFrente) {
            QCOMPARE(c.numEmplFila, numEmpl);
            QCOMPARE(c.empleadoFila, QStringLiteral("EMPLEADO DE LA NOTA"));
        }
    }

    // What the payment-form dialog shows of the note: dollars converted at the note's own
    // rate, the change added back to pesos only when no dollars were given.
    void montosDelPago_data()
    {
        QTest::addColumn<double>("dolares");
        QTest::addColumn<double>("tipoCambio");
        QTest::addColumn<double>("pesosPagados");
        QTest::addColumn<double>("cambio");
        QTest::addColumn<double>("enPesos");
        QTest::addColumn<double>("pesosMostrados");
        QTest::addColumn<QString>("textoTipoCambio");
        // Stored pesos are net of the change, so the dialog shows 200 + 50 = 250, the amount
        // handed over.
        QTest::newRow("pesos") << 0.0 << 17.5 << 200.0 << 50.0 << 0.0 << 250.0 << "$ 17.50";
        // The registration took the change out of the pesos received (25 - 5 stored): they
        // come back whole, with dollars too.
        QTest::newRow("dólares") << 10.0 << 17.5 << 20.0 << 5.0 << 175.0 << 25.0 << "$ 17.50";
        // 3 x 17.12344 is 51.37032, expected as 51.3703. A rate first cut to 17.1234 would give
        // 51.3702, so the product needs the full rate, while the label shows two decimals. With no
        // pesos stored, the change of 1.37 is not shown as pesos.
        QTest::newRow("tipo con decimales") << 3.0 << 17.12344 << 0.0 << 1.37 << 51.3703 << 0.0 << "$ 17.12";
    }
    void montosDelPago()
    {
        QFETCH(double, dolares);
        QFETCH(double, tipoCambio);
        QFETCH(double, pesosPagados);
        QFETCH(double, cambio);
        QFETCH(double, enPesos);
        QFETCH(double, pesosMostrados);
        QFETCH(QString, textoTipoCambio);
        Nota n;
        n.nota = nuevaNota();
        n.tipoCambio = tipoCambio;
        registrar(n);
        linea(n.nota, 4001, 4, 1, 1, 100);
        // Card and cheque get different amounts, 30 and 40, so that swapping the two columns would
        // show.
        formaPago(n.nota, 100, dolares, pesosPagados, cambio, 30, 40);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.formaPago.dolaresEnPesos, pesos(enPesos));
        QCOMPARE(c.formaPago.pesos, pesos(pesosMostrados));
        QCOMPARE(c.formaPago.dolares, pesos(dolares));
        QCOMPARE(c.formaPago.importeTotal, pesos(100));
        QCOMPARE(c.formaPago.tarjeta, pesos(30));
        QCOMPARE(c.formaPago.cheque, pesos(40));
        // Without an advance there is no balance to show in the payment form.
        QCOMPARE(c.formaPago.saldo, Currency());
        QCOMPARE(c.textoTipoCambio, textoTipoCambio);
    }

    // A stored "PAGO DE ANTICIPO" shows the advance of its own receipt: its total and
    // its initial payment.
    void pagoDeAnticipo()
    {
        Nota n;
        n.nota = nuevaNota();
        n.tipoServ = QStringLiteral("PAGO DE ANTICIPO");
        registrar(n);
        linea(n.nota, 4001, 4, 1, 1, 100);
        // The stored payment is 100, unlike the 2000 and 600 of the advance, so the checks tell
        // which of the two sources the dialog amounts came from.
        formaPago(n.nota, 100, 0, 100, 0);
        // The note itself has no file number, so the receipt built from box and note is what links
        // it to this advance.
        anticipo(n.nota, QStringLiteral("00001/24"), 2000, 600);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.ts, QStringLiteral("PAG"));
        // This service has its own code, PAG, but no item to select.
        QCOMPARE(c.itemServicio, -1);
        QCOMPARE(c.formaPago.importeTotal, pesos(2000));
        QCOMPARE(c.formaPago.subtotal, pesos(600));
    }

    // The note's status: "CA" is flagged whoever asks for the note.
    void cancelada_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancelada");
        QTest::newRow("cancelada") << "CA" << true;
        QTest::newRow("generada") << "GE" << false;
    }
    void cancelada()
    {
        QFETCH(QString, status);
        QFETCH(bool, cancelada);
        Nota n;
        n.nota = nuevaNota();
        n.status = status;
        registrar(n);
        linea(n.nota, 4001, 4, 1, 1, 100);
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        // A cancelled note must still be found and returned. Cancellation is a flag beside the
        // status, not a failed search.
        QVERIFY(c.encontrada);
        QCOMPARE(c.status, status);
        QCOMPARE(c.cancelada, cancelada);
    }

    // A note consulted after a file note with an advance, an employee and another
    // centre's origin shows nothing of it, in the value nor in the datasets the dialog
    // and the receipt read. An admission fee takes the names of its own admission.
    void nadaDeLaConsultaAnterior()
    {
        // The first note fills everything that could linger: staff benefit class, a file of centre
        // CB with employee and student, and an open advance with its movement.
        Nota a;
        a.nota = nuevaNota();
        a.tipoServ = QStringLiteral("ESPECIALIDADES");
        a.prestacion = 2;
        a.expediente = QStringLiteral("%1/24").arg(a.nota);
        registrar(a);
        expediente(a.expediente, a.nota, QStringLiteral("CB"), 2, 1001, 20230001, QStringLiteral("ALUMNO A"));
        linea(a.nota, 5001, 5, 1, 1, 1500);
        anticipo(a.nota, a.expediente, 1500, 500);
        movimiento(a.nota, a.expediente, 1500, 1000);
        const NotaConsultada primera = caja::consultarNota(1, a.nota);
        // These checks guard the test itself: had the first note shown none of this, its absence
        // from the second would prove nothing.
        QVERIFY(primera.lineaAnticipoVisible);
        QVERIFY(primera.lineaEmpleadoVisible);
        QVERIFY(primera.origenVisible);

        Nota b;
        b.nota = nuevaNota();
        b.tipoServ = QStringLiteral("ADMISION");
        registrar(b);
        linea(b.nota, 1001, 1, 1, 1, 150);
        // This admission carries box 1 and the note's number, which links it to the payment
        // without any file. The folio is raised by 100000 because the patient files of these tests
        // use plain note numbers as folios.
        clinica(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, status, centro)"
                               " values (?, ?, 1, ?, 'PD', 'CA')"),
                {b.nota + 100000, kDia, b.nota});
        clinica(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente)"
                               " values (?, 'RUIZ', 'MORA', 'LETICIA')"),
                {b.nota + 100000});
        const NotaConsultada c = caja::consultarNota(1, b.nota);
        QCOMPARE(c.dirigidoa, QStringLiteral("AD"));
        QCOMPARE(c.paterno, QStringLiteral("RUIZ"));
        QCOMPARE(c.materno, QStringLiteral("MORA"));
        QCOMPARE(c.nombre, QStringLiteral("LETICIA"));
        // The folio of the admission is returned although the file number stays empty, since no
        // row was added to expedientes.
        QCOMPARE(c.folAdm, b.nota + 100000);
        QVERIFY(c.expediente.isEmpty());
        QVERIFY(!c.lineaAnticipoVisible);
        QVERIFY(!c.abrioAnticipo);
        QVERIFY(!c.lineaEmpleadoVisible);
        QCOMPARE(c.Empleado, 0);
        QVERIFY(!c.origenVisible);
        QVERIFY(c.matricula.isEmpty());
        QVERIFY(!c.lugarVisible);
        QCOMPARE(c.importeTotalVentana, pesos(150));
        QCOMPARE(c.lineas.first().descripcion, QStringLiteral("CUOTA DE ADMISION"));
        // The datasets must be empty too: rows left from the first note would still be there for
        // whoever reads them directly.
        QVERIFY(m->odonto->Anticipos1->isEmpty());
        QVERIFY(m->odonto->edoctasaldoant->isEmpty());
        QVERIFY(m->odonto->edoctasaldoant1->isEmpty());
        // The first note left this dataset on class 2, so finding class 1 shows that it was moved
        // for the second.
        QCOMPARE(m->ingresos->Prestaciones1->fieldByName("PRESTACION").asInteger(), 1);
    }

    // The note's own header values for the receipt, and the list row it stands on.
    void datosDelRecibo()
    {
        Nota n;
        n.nota = nuevaNota();
        registrar(n);
        linea(n.nota, 4001, 4, 1, 1, 100);
        // The list is opened before the consult because the last check reads the row on which its
        // dataset stands.
        caja::abrirNotasCaja(1, QDate());
        const NotaConsultada c = caja::consultarNota(1, n.nota);
        QCOMPARE(c.recibo, QStringLiteral("1-%1").arg(n.nota));
        QCOMPARE(c.fecha, kDia);
        QCOMPARE(c.fechaHora, QDateTime(kDia, QTime(9, 15, 30)));
        QCOMPARE(c.tipoCambio, pesos(17.5));
        // Built from campusid 1, sistemaid 2 and polizaid, which registrar stores as the note
        // number modulo 1000: note 5001 would give "1-2-1".
        QCOMPARE(c.noPoliza, QStringLiteral("1-2-%1").arg(n.nota % 1000));
        QCOMPARE(m->ingresos->CargaRegistrovtas->fieldByName("NOTA_VTA").asInteger(), n.nota);
    }

    void notaInexistente()
    {
        // No case registers a number this high. A missing note is reported in the returned value,
        // through encontrada and a message naming box and note, so callers have to check the flag
        // before using the rest.
        const NotaConsultada c = caja::consultarNota(1, 999999);
        QVERIFY(!c.encontrada);
        QCOMPARE(c.error, QStringLiteral("La nota de pago 1-999999 no se encuentra registrada."));
        QVERIFY(c.lineas.isEmpty());
    }
};

// The test class with its Q_OBJECT is declared in a source file and not in a header, so the moc
// output has to be included below, once the class is complete.
KADMO_TEST_MAIN(TestConsultaNota)
#include "test_consultanota.moc"
