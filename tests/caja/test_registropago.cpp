// The payment registration on a demo installation: what each kind of note writes, how the
// payment is recorded, and that a failure anywhere leaves nothing of the note behind.
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/contexto.h"
#include "client/caja/registropago.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/ui/messages.h"
#include "ventanaprincipal.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace caja;

namespace {

// Puts notes through registrarNota on a demo clinic database and its finance database, then reads
// back what was committed through two reader connections of its own. A test builds a note with
// nota(), changes the fields that matter, opens a Messages::Script that records the message boxes,
// and registers with optional callbacks for printing, for refreshing the figures and for the file
// notice. Installation, login and box counter are shared by the whole run, so rows and numbers
// left by one test are met by the next, and planted faults or foreign rows have to be cleared
// before later tests run.
Currency pesos(double v) { return Currency::fromDouble(v); }

// Takes quantity before price, while lineaDeServicio takes price before quantity. Both are numbers
// that convert silently, so a swapped call would still compile: linea(6001, ..., 2, 35) must reach
// it as price 35 and quantity 2.
LineaNota linea(int codigo, const QString& descripcion, int cant, double precio)
{
    return kadmo::test::lineaDeServicio(codigo, descripcion, precio, cant);
}

// Paid in pesos, exactly.
ValoresFormaPago enPesos(Currency importe, Currency recibido)
{
    // Change is what was received less the amount due: 70 paid with 100 gives pesos 100, subtotal
    // 100 and change 30. Fields not set here keep their defaults, so the card, dollar and cheque
    // amounts stay out of the payment.
    ValoresFormaPago v;
    // Without this flag registrarNota gives up silently, as cancelado() checks, and the tests that
    // expect rows would find none.
    v.aceptado = true;
    v.importeTotal = importe;
    v.importePagar = importe;
    v.pesos = recibido;
    v.subtotal = recibido;
    v.cambio = recibido - importe;
    return v;
}

// The last two digits of the current year, as file numbers end: 2031 gives "31".
QString anio2() { return QString::number(QDate::currentDate().year()).right(2); }

} // namespace

// Qt Test runs the private slots in the order they are declared, and the tests rely on it. The
// notes of box 1 take consecutive numbers from one counter, and the checks on differences between
// the databases look at the notes of the whole run, not just their own.
class TestRegistroPago : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // Reader on the clinic database, separate from the connection the registration writes through.
    // A row seen here has been committed, which is what lets a test tell a rollback from a note
    // still in progress.
    std::unique_ptr<kadmo::Connection> clinica;
    // The same kind of reader on the finance database, where a registered note leaves its row in
    // recibopago.
    std::unique_ptr<kadmo::Connection> finanzas;

    // Builds a Firebird connection apart from the application's own. It is static and touches no
    // member, so the second thread of esperaElContadorEnSuTransaccion() can make its own
    // connections with it.
    static std::unique_ptr<kadmo::Connection> lector(const QString& nombre, const QString& archivo)
    {
        auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
        c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                      QStringLiteral("Password=masterkey")});
        return c;
    }

    // What another workstation sees: committed rows only.
    QStringList filas(const QString& sql) { return kadmo::test::queryRows(clinica->database(), sql); }
    // One comparable text for a whole result: columns come joined with "|", rows are joined here
    // with "/", and a null column reads "<null>". No row at all gives "<ninguna>", so a missing
    // row can't pass for a row with an empty column.
    QString fila(const QString& sql)
    {
        const QStringList r = filas(sql);
        return r.isEmpty() ? QStringLiteral("<ninguna>") : r.join(QLatin1Char('/'));
    }
    // Counterpart of filas() for the finance database; it returns the rows unjoined, so expected
    // values are given as lists.
    QStringList filasFinanzas(const QString& sql) { return kadmo::test::queryRows(finanzas->database(), sql); }

    // The number box 1 gives next, as committed. A missing row would read as 0, because toInt()
    // turns "<ninguna>" into 0.
    int contador() { return fila(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt(); }

    // Changes clinic rows from outside the registration, as another workstation or a repair would.
    static void clinicaExec(const QString& sql, const QVariantList& v = {})
    {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    }

    // How many rows of each table the note left.
    QStringList huella(int nota)
    {
        // For note 15 the receipt key becomes '1-15' and the filter " where num_caja = 1 and
        // nota_vta = 15". The two account tables are searched by receipt and the others by box and
        // number; the box is fixed at 1.
        const QString n = QString::number(nota);
        const QString r = QStringLiteral("'1-") + n + QLatin1Char('\'');
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = ") + n;
        QStringList out;
        // The order of the entries is part of the contract. vacia() repeats it, some tests take
        // first() as the registrovtas count, and publicacionAjenaNoSeToma() cuts off the eleventh
        // entry as the finance one. A table added here has to be added there too.
        for (const QString& t :
             {QStringLiteral("registrovtas"), QStringLiteral("pagos_odontologia"), QStringLiteral("formapago"),
              QStringLiteral("metodopago"), QStringLiteral("detallevtas"), QStringLiteral("historicoodontologia"),
              QStringLiteral("expedientes"), QStringLiteral("admision")})
            out << t + QLatin1Char('=') + fila(QStringLiteral("select count(*) from ") + t + k);
        out << QStringLiteral("anticipos=")
                   + fila(QStringLiteral("select count(*) from anticipos where recibo_anticipo = ") + r);
        out << QStringLiteral("estadocuenta=")
                   + fila(QStringLiteral("select count(*) from estadocuenta where recibopago = ") + r);
        out << QStringLiteral("finanzas=")
                   + filasFinanzas(QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = ")
                                   + n)
                         .join(QString());
        return out;
    }
    // The footprint of a note that left nothing, in exactly the order huella() builds it. The
    // lists are compared entry by entry, so a different order fails even when the counts are
    // right.
    static QStringList vacia()
    {
        return {QStringLiteral("registrovtas=0"), QStringLiteral("pagos_odontologia=0"),
                QStringLiteral("formapago=0"),    QStringLiteral("metodopago=0"),
                QStringLiteral("detallevtas=0"),  QStringLiteral("historicoodontologia=0"),
                QStringLiteral("expedientes=0"),  QStringLiteral("admision=0"),
                QStringLiteral("anticipos=0"),    QStringLiteral("estadocuenta=0"),
                QStringLiteral("finanzas=0")};
    }

    // A general-public note of box 1 with the box's next number, paid exactly in pesos.
    NotaPago nota(const QString& dirigidoa = QStringLiteral("PG"),
                  const QString& tipoServ = QStringLiteral("PUBLICO GENERAL"),
                  std::vector<LineaNota> lineas = {linea(6001, QStringLiteral("CEPILLO DENTAL"), 2, 35)})
    {
        NotaPago n;
        // Read from the committed counter, as a window would. It is only the expected number: if
        // the counter moves before registering, the note takes the later one, which
        // numeroTomadoAlRegistrar() checks.
        n.Nota = contador();
        n.campusCaja = QStringLiteral("1");
        n.Dirigidoa = dirigidoa;
        n.TipoServ = tipoServ;
        // Has to come before the lines are moved into the note, because the parameter can't be
        // relied on afterwards. The empty check keeps front() from being called on an empty
        // vector.
        n.tipoProd = lineas.empty() ? 0 : lineas.front().TIPO_PROD;
        n.anticipoArea = QStringLiteral("N");
        n.paterno = QStringLiteral("LÓPEZ");
        n.materno = QStringLiteral("DÍAZ");
        n.nombre = QStringLiteral("ANA");
        n.lineas = std::move(lineas);
        // subtotal() is worked out from the lines, so this must follow their assignment. The
        // default line of 2 at 35 gives 70, and the payment below covers those 70 with no change.
        n.importeTotalVentana = n.subtotal();
        n.formaPago = enPesos(n.subtotal(), n.subtotal());
        // Rate used by the tests that pay in dollars: 10 dollars count as 175 pesos.
        n.tipoCambio = pesos(17.5);
        return n;
    }

private slots:
    void initTestCase()
    {
        // The installation comes first because the readers below ask it for the paths of its
        // databases.
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        clinica = lector(QStringLiteral("lectorClinica"), Installation::clinicDatabase());
        finanzas = lector(QStringLiteral("lectorFinanzas"), Installation::financeDatabase());
        kadmo::test::ventanaPrincipal();
        // A NotaPago takes the login when it is constructed, so this has to be filled before the
        // first note. The user, shift, centre and origin set here come back in the expected rows
        // as cajero, MA, CA and LR.
        LoginContext& l = caja::login();
        l.Caja = 1;
        l.Cd = "LRV";
        l.Cent = "CA";
        l.Usuario = "cajero";
        l.Turno = "MA";
        l.OrigenIng = "LR";
        l.Prog = "00012";
        // A laboratory area for the external-laboratory notes.
        clinicaExec(QStringLiteral("insert into areaventa (tipo_prod, descr, dirigidoa, vigente, ciudad) "
                                   "values (7, 'LABORATORIOS EXTERNOS', 'LE', 'S', 'LRV')"));
        // Codes 7001 and 7002 carry the prices 2000 and 1000 that laboratorioEnParte() sells them
        // at, under the product type 7 of the area just inserted.
        clinicaExec(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, prog, "
                                   "subsubcta, tipodeiva, porcentajeiva, vigente) values "
                                   "(7, 7001, 1, 'CORONA DE ZIRCONIA', 2000, '00012', 1, 1, 0, 'S')"));
        clinicaExec(QStringLiteral("insert into listaprecios (tipo_prod, codigo, cve_prod, descr, menudeo, prog, "
                                   "subsubcta, tipodeiva, porcentajeiva, vigente) values "
                                   "(7, 7002, 2, 'GUARDA OCLUSAL', 1000, '00012', 1, 1, 0, 'S')"));
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse of the order in which they were built: the readers are
        // attached to databases that belong to the installation, so they go before it.
        clinica.reset();
        finanzas.reset();
        m.reset();
        inst.reset();
    }

    // Qt Test calls this after each test function and each data row, even when a check failed, so
    // a planted fault can't reach the next test. Some tests also call it themselves to lift the
    // fault and retry the note.
    void cleanup()
    {
        // Each database has its own try, so a missing fault table in the clinic doesn't keep the
        // finance faults from being cleared.
        for (const QString& db : {Installation::clinicDatabase(), Installation::financeDatabase()}) {
            try {
                TestInstallation::exec(db, QStringLiteral("delete from kadmo_fallas"));
            } catch (const std::exception&) {
                // no fault table yet
            }
        }
    }

    // ------------------------------------------------------------ payment values

    void ajustes()
    {
        // The settings are written before the note is built because NotaPago reads them on
        // construction. Writing them afterwards would leave n.ajustes with the old values.
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("controlexp"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("prestamo"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Equipo"), QStringLiteral("estadisticas"), QStringLiteral("S"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"), QStringLiteral("1"));
        const NotaPago n;
        QVERIFY(n.ajustes.controlExp);
        QVERIFY(n.ajustes.prestamo);
        QVERIFY(n.ajustes.estadisticas);
        // The stored sector "1" is read as 0. The tests that set n.ajustes.sector directly use the
        // value as read, where anticipo() labels 1 as educational and 0 as business.
        QCOMPARE(n.ajustes.sector, 0);
        QCOMPARE(n.login.Caja, qint16(1));
        QCOMPARE(n.login.Cd, QStringLiteral("LRV"));
        QCOMPARE(n.login.OrigenIng, QStringLiteral("LR"));
        // A note without a student carries "0" as its student number, not an empty text; the same
        // "0" turns up in the rows of public notes.
        QCOMPARE(n.matricula, QStringLiteral("0"));
        for (const char* k : {"controlexp", "prestamo"})
            inst->removeSetting(QStringLiteral("Expedientes"), QLatin1String(k));
        // Later notes read the settings again, and a loan setting left on would change what they
        // do. The check after the removals reads them anew to show that the loan is off.
        inst->removeSetting(QStringLiteral("Equipo"), QStringLiteral("estadisticas"));
        inst->removeSetting(QStringLiteral("Cliente"), QStringLiteral("sector"));
        QVERIFY(!AjustesNota::actuales().prestamo);
    }

    void cienPorCiento()
    {
        // With a full benefit the 120 stays as the total and as the benefit, and the amount to pay
        // is zero along with the other ways of paying.
        const ValoresFormaPago v = formaPagoCienPorCiento(pesos(120));
        QVERIFY(v.aceptado);
        QCOMPARE(v.importeTotal, pesos(120));
        QCOMPARE(v.prestacion, pesos(120));
        for (Currency c : {v.tarjeta, v.dolares, v.pesos, v.cheque, v.saldo, v.subtotal, v.importePagar, v.diferencia,
                           v.cambio, v.anticipo})
            QCOMPARE(c, Currency());

        // Skipping the payment form needs both conditions: a discount of 100 and a note addressed
        // to AE, AP or LE. ES at 100 still goes through the form, and so does AE at 99.
        NotaPago n;
        n.Descuento = 100;
        for (const char* s : {"AE", "AP", "LE"}) {
            n.Dirigidoa = QLatin1String(s);
            QVERIFY2(usaFormaPagoCienPorCiento(n), s);
        }
        n.Dirigidoa = QStringLiteral("ES");
        QVERIFY(!usaFormaPagoCienPorCiento(n));
        n.Dirigidoa = QStringLiteral("AE");
        n.Descuento = 99;
        QVERIFY(!usaFormaPagoCienPorCiento(n));
    }

    void pesosDeLaNota_data()
    {
        QTest::addColumn<double>("recibidos");
        QTest::addColumn<double>("cambio");
        QTest::addColumn<double>("esperado");
        // Change is taken off the pesos only when it is less than the pesos received: 500 with 20
        // gives 480. From equality on, the pesos are recorded as received, so 20 with 20 gives 20
        // and not 0, and 10 with 20 gives 10 and not a negative amount.
        QTest::newRow("500 con cambio 20") << 500.0 << 20.0 << 480.0;
        QTest::newRow("20 con cambio 20") << 20.0 << 20.0 << 20.0;
        QTest::newRow("10 con cambio 20") << 10.0 << 20.0 << 10.0;
        QTest::newRow("sin pesos") << 0.0 << 20.0 << 0.0;
    }
    void pesosDeLaNota()
    {
        QFETCH(double, recibidos);
        QFETCH(double, cambio);
        QFETCH(double, esperado);
        ValoresFormaPago v;
        v.pesos = pesos(recibidos);
        v.cambio = pesos(cambio);
        // The qualifier is needed: inside the class the plain name finds this test slot, which
        // hides the function of the same name.
        QCOMPARE(caja::pesosDeLaNota(v), pesos(esperado));
    }

    void metodos_data()
    {
        QTest::addColumn<double>("dolares");
        QTest::addColumn<double>("efectivo");
        QTest::addColumn<double>("tarjeta");
        QTest::addColumn<int>("tipoTarjeta");
        QTest::addColumn<double>("cheque");
        QTest::addColumn<double>("cambio");
        QTest::addColumn<QStringList>("filas");
        // Change comes out of the pesos first, 500 less 20 being 480. Rows in pesos carry an
        // exchange rate of 0, and only the dollar row carries 17.5.
        QTest::newRow("pesos con cambio") << 0.0 << 500.0 << 0.0 << -1 << 0.0 << 20.0 << QStringList{"01 480 MXN 0"};
        // With no pesos to take it from, the change comes out of the dollars once converted: 10 at
        // 17.5 is 175, less 25 leaves 150. The amount is in pesos although the row's currency says
        // USD.
        QTest::newRow("dólares con cambio")
            << 10.0 << 0.0 << 0.0 << -1 << 0.0 << 25.0 << QStringList{"01 150 USD 17.5"};
        // The card type chooses the code: 0 gives "28" and 1 gives "04". The -1 of the other rows
        // goes with a card amount of zero, which adds no row.
        QTest::newRow("débito") << 0.0 << 0.0 << 300.0 << 0 << 0.0 << 0.0 << QStringList{"28 300 MXN 0"};
        QTest::newRow("crédito") << 0.0 << 0.0 << 300.0 << 1 << 0.0 << 0.0 << QStringList{"04 300 MXN 0"};
        QTest::newRow("cheque: sin fila") << 0.0 << 0.0 << 0.0 << -1 << 300.0 << 0.0 << QStringList{};
        // 10 USD = 175, with 50 in pesos for 200: the 25 of change come out of the pesos.
        QTest::newRow("dólares y pesos") << 10.0 << 50.0 << 0.0 << -1 << 0.0 << 25.0
                                         << QStringList{"01 175 USD 17.5", "01 25 MXN 0"};
        // 10 USD = 175 and 20 pesos for 100: change 95, 20 from the pesos, 75 from the dollars.
        QTest::newRow("cambio mayor que los pesos")
            << 10.0 << 20.0 << 0.0 << -1 << 0.0 << 95.0 << QStringList{"01 100 USD 17.5"};
        // All 75 of change fit in the 100 pesos, so the dollars keep their 175 and the card its
        // 200. The sum is 175 + 25 + 200 = 400, and the expected list also fixes the order of
        // dollars, pesos, card.
        QTest::newRow("las tres formas") << 10.0 << 100.0 << 200.0 << 0 << 0.0 << 75.0
                                         << QStringList{"01 175 USD 17.5", "01 25 MXN 0", "28 200 MXN 0"};
    }
    void metodos()
    {
        QFETCH(double, dolares);
        QFETCH(double, efectivo);
        QFETCH(double, tarjeta);
        QFETCH(int, tipoTarjeta);
        QFETCH(double, cheque);
        QFETCH(double, cambio);
        QFETCH(QStringList, filas);
        ValoresFormaPago v;
        v.dolares = pesos(dolares);
        v.pesos = pesos(efectivo);
        v.tarjeta = pesos(tarjeta);
        v.tipoTarjeta = tipoTarjeta;
        v.cheque = pesos(cheque);
        v.cambio = pesos(cambio);
        // Flattens each method to code, amount, currency and rate, so a missing, extra or
        // reordered row shows up in one comparison.
        QStringList got;
        for (const MetodoPagoNota& f : metodosDePago(v, pesos(17.5)))
            got << QStringLiteral("%1 %2 %3 %4").arg(f.CVE, f.IMPORTE.toString(), f.MONEDA, f.TIPOCAMBIO.toString());
        QCOMPARE(got, filas);
    }

    // ------------------------------------------------------------ what each note writes

    // A note paid in pesos: header, payer, payment, method, lines with their tax, the
    // finance publication and the counter; the receipt is printed after the commit and
    // before the success box, and the day's figures are refreshed last.
    void notaEnPesos()
    {
        NotaPago n = nota();
        // Replaces the exact payment of nota(): 100 received for 70. The row in formapago is then
        // expected to hold 70 pesos and 30 of change, not the 100 handed over.
        n.formaPago = enPesos(pesos(70), pesos(100));
        n.ajustes.estadisticas = true;
        const int numero = n.Nota;
        // Both callbacks write here along with the number of boxes shown so far, which turns the
        // order of commit, print, message and refresh into a list that can be compared.
        QStringList orden;
        Messages::Script s;
        AccionesRegistro a;
        // The count goes through the reader connection, so the 1 in "imprimir:1" means that the
        // header was already committed when printing began. No message had been shown by then.
        a.imprimir = [&](const NotaPago& impresa) {
            orden << QStringLiteral("imprimir:")
                         + fila(QStringLiteral("select count(*) from registrovtas where num_caja = 1 "
                                               "and nota_vta = %1")
                                    .arg(impresa.Nota))
                         + QStringLiteral(":mensajes=") + QString::number(s.count());
        };
        a.actualizarCaja = [&] { orden << QStringLiteral("actualizar:mensajes=") + QString::number(s.count()); };
        const ResultadoRegistro r = registrarNota(n, a);

        QVERIFY(r.registrado);
        QVERIFY(r.impreso);
        QCOMPARE(r.nota, numero);
        QCOMPARE(orden, (QStringList{"imprimir:1:mensajes=0", "actualizar:mensajes=1"}));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Information);
        QCOMPARE(s.last().caption, QStringLiteral("Información"));
        QCOMPARE(s.last().text, kRegistroCorrecto);
        QCOMPARE(contador(), numero + 1);

        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(numero);
        // The payer's name fills the student column on a note without a student, and capto is the
        // login's user. The receipt joins box and number, so note 15 is 1-15.
        QCOMPARE(fila("select status, capto, cast(importe_tot as numeric(9,2)), tipo_serv, matricula, alumno, "
                      "cast(tipocambio as numeric(9,2)), recibo from registrovtas"
                      + k),
                 QStringLiteral("GE|cajero|70|PUBLICO GENERAL|0|LÓPEZ DÍAZ ANA|17.5|1-%1").arg(numero));
        QCOMPARE(fila("select expediente, paciente, turno, centro, prestacion, porc_descto, paterno, materno, nombre "
                      "from pagos_odontologia"
                      + k),
                 QStringLiteral("|LÓPEZ DÍAZ ANA|MA|CA|1|0|LÓPEZ|DÍAZ|ANA"));
        QCOMPARE(
            fila("select cast(pesos as numeric(9,2)), cast(cambio as numeric(9,2)), cast(importe_tot as numeric(9,2)) "
                 "from formapago"
                 + k),
            QStringLiteral("70|30|70"));
        // The amount is turned into text inside the SQL, so it keeps its two decimals as "70.00".
        // Read as a column of its own, the same value comes back as "70".
        QCOMPARE(filas("select trim(cve) || ' ' || cast(importe as numeric(9,2)) || ' ' || trim(moneda) from metodopago"
                       + k),
                 QStringList{"01 70.00 MXN"});
        // The header total stays at 70 while the line's tax column holds 9.66: the tax is recorded
        // beside the price and not added on top. The program "00012" comes back as 12.
        QCOMPARE(filas("select codigo, tipo_prod, cve_prod, cast(cant as integer), cast(precio as numeric(9,2)), "
                       "porc_desc, prog, trim(des_adic), fondo, subsubcta, ftefinid, tipofactoriva, "
                       "cast(importeiva as numeric(9,2)) from detallevtas"
                       + k),
                 QStringList{"6001|6|1|2|35|0|12||11|1|1400|Tasa|9.66"});
        // This public note has no file number, and it leaves no file history.
        QCOMPARE(fila("select count(*) from historicoodontologia" + k), QStringLiteral("0"));
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(numero)),
            QStringList{"1"});
    }

    // The ways of paying as the note records them.
    void formasDePago_data()
    {
        QTest::addColumn<double>("efectivo");
        QTest::addColumn<double>("tarjeta");
        QTest::addColumn<int>("tipoTarjeta");
        QTest::addColumn<double>("cheque");
        QTest::addColumn<double>("cambio");
        QTest::addColumn<QString>("formapago");
        QTest::addColumn<QStringList>("metodos");
        QTest::newRow("pesos 500 para 480")
            << 500.0 << 0.0 << -1 << 0.0 << 20.0 << "480|20|0|0||" << QStringList{"01 480.00 MXN"};
        // The 20 of change use up the 20 pesos, so no "01" row is written, while formapago still
        // shows the 20 pesos as received. The two tables follow different rules here, the ones
        // tested in pesosDeLaNota() and metodos().
        QTest::newRow("pesos 20 con cambio 20")
            << 20.0 << 460.0 << 1 << 0.0 << 20.0 << "20|20|460|0||" << QStringList{"04 460.00 MXN"};
        QTest::newRow("tarjeta de débito")
            << 0.0 << 480.0 << 0 << 0.0 << 0.0 << "0|0|480|0||" << QStringList{"28 480.00 MXN"};
        QTest::newRow("tarjeta de crédito")
            << 0.0 << 480.0 << 1 << 0.0 << 0.0 << "0|0|480|0||" << QStringList{"04 480.00 MXN"};
        // A cheque is recorded in formapago with its bank and account but gives no row in
        // metodopago, hence the empty list.
        QTest::newRow("cheque con banco y cuenta")
            << 0.0 << 0.0 << -1 << 480.0 << 0.0 << "0|0|0|480|BANCO DEL VALLE|0012345678" << QStringList{};
    }
    void formasDePago()
    {
        QFETCH(double, efectivo);
        QFETCH(double, tarjeta);
        QFETCH(int, tipoTarjeta);
        QFETCH(double, cheque);
        QFETCH(double, cambio);
        QFETCH(QString, formapago);
        QFETCH(QStringList, metodos);
        NotaPago n = nota(QStringLiteral("ES"), QStringLiteral("ESPECIALIDADES"),
                          {linea(5001, QStringLiteral("ENDODONCIA UNIRRADICULAR"), 1, 480)});
        // nota() already filled in an exact payment of 480 in pesos, so the pesos have to be
        // overwritten even in the rows where they are 0.
        n.formaPago.pesos = pesos(efectivo);
        n.formaPago.tarjeta = pesos(tarjeta);
        n.formaPago.tipoTarjeta = tipoTarjeta;
        n.formaPago.cheque = pesos(cheque);
        n.formaPago.cambio = pesos(cambio);
        // Bank and account are set for every row of the table, yet the expected text has them only
        // where a cheque was paid. That shows they are left out of the record for the other ways
        // of paying.
        n.formaPago.banco = QStringLiteral("BANCO DEL VALLE");
        n.formaPago.cuenta = QStringLiteral("0012345678");
        n.formaPago.numCheque = QStringLiteral("777");
        Messages::Script s;
        QVERIFY(registrarNota(n).registrado);
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        QCOMPARE(
            fila("select cast(pesos as numeric(9,2)), cast(cambio as numeric(9,2)), cast(credito as numeric(9,2)), "
                 "cast(cheque as numeric(9,2)), banco, num_cta from formapago"
                 + k),
            formapago);
        QCOMPARE(
            filas("select trim(cve) || ' ' || cast(importe as numeric(9,2)) || ' ' || trim(moneda) from metodopago " + k
                  + " order by cve"),
            metodos);
    }

    // Dollars, pesos and card on one note: cash in dollars and in pesos share the invoice
    // code "01" (one row, in pesos), the card keeps its own; nothing is negative.
    void variasFormas()
    {
        NotaPago n = nota(QStringLiteral("ES"), QStringLiteral("ESPECIALIDADES"),
                          {linea(5001, QStringLiteral("ENDODONCIA UNIRRADICULAR"), 1, 300)});
        // 10 USD (175) + 20 pesos + 200 on the card for 300: change 95.
        n.formaPago.dolares = pesos(10);
        // The change of 95 uses up these 20 pesos, and the remaining 75 come out of the 175 in
        // dollars. That leaves 100 in cash and 200 on the card, the 300 of the note.
        n.formaPago.pesos = pesos(20);
        n.formaPago.tarjeta = pesos(200);
        n.formaPago.tipoTarjeta = 0;
        n.formaPago.cambio = pesos(95);
        Messages::Script s;
        QVERIFY(registrarNota(n).registrado);
        QCOMPARE(filas(QStringLiteral("select trim(cve) || ' ' || cast(importe as numeric(9,2)) from metodopago "
                                      "where num_caja = 1 and nota_vta = %1 order by cve")
                           .arg(n.Nota)),
                 (QStringList{"01 100.00", "28 200.00"}));
    }

    // A file opening without a benefit: a new file under the campus counter, the note on
    // that file, the notice with its number.
    void aperturaDeExpediente()
    {
        NotaPago n = nota(QStringLiteral("AE"), QStringLiteral("APERTURA DE EXPEDIENTE"),
                          {linea(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 1, 120)});
        // The trailing space is deliberate: the file must be opened for "RUIZ PAZ LUIS" with
        // single spaces, so the surname has to be trimmed before the name is put together.
        n.paterno = QStringLiteral("RUIZ ");
        n.materno = QStringLiteral("PAZ");
        n.nombre = QStringLiteral("LUIS");
        n.apertura.folio = 901;
        n.apertura.prestacion = 1;
        n.apertura.numEmpleado = 1001; // class 1 takes no employee
        n.apertura.empleado = QStringLiteral("GARCIA LOPEZ MARIA");
        // Read before registering because the new file takes the counter's current value, and the
        // counter moves on by one afterwards.
        const QString antes
            = fila(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'"));
        // Number padded to five digits, a slash and the year: a counter of 42 in 2031 gives
        // "00042/31".
        const QString esperado = QStringLiteral("%1/%2").arg(antes.toInt(), 5, 10, QLatin1Char('0')).arg(anio2());
        QStringList avisos;
        AccionesRegistro a;
        // Joins the three texts in the order received, so one comparison covers the message, its
        // label and the file number. With this callback set the notice doesn't go through
        // Messages, hence the count of 0 below.
        a.avisoExpediente = [&](const QString& t, const QString& e, const QString& x) { avisos << t + e + x; };
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);

        QVERIFY(r.registrado);
        QCOMPARE(r.expediente, esperado);
        QCOMPARE(avisos, QStringList{kRegistroCorrectoAE + kEtiquetaExpediente + esperado});
        QCOMPARE(s.count(), 0);
        QCOMPARE(fila(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'")).toInt(),
                 antes.toInt() + 1);
        // The employee given on the note is not stored for benefit class 1: the number becomes 0
        // and the name stays empty.
        QCOMPARE(
            fila(QStringLiteral("select campus, expediente, nombre, folio, num_caja, nota_vta, status, prestacion, "
                                "num_empl, empleado, centro from expedientes where expediente = '%1'")
                     .arg(esperado)),
            QStringLiteral("LRV|%1|RUIZ PAZ LUIS|901|1|%2|AU|1|0||CA").arg(esperado).arg(n.Nota));
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        // The number assigned during the registration is the one that the payment and the file
        // history carry, although the note was built without a file.
        QCOMPARE(fila("select expediente from pagos_odontologia" + k), esperado);
        QCOMPARE(fila("select expediente, codigo, descr, cant from historicoodontologia" + k),
                 esperado + QStringLiteral("|2001|APERTURA DE EXPEDIENTE ADULTO|1"));
    }

    // With a 100 % benefit the payment form is skipped: nothing paid, the benefit is the
    // subtotal, the employee goes with the file.
    void aperturaCienPorCiento()
    {
        NotaPago n = nota(QStringLiteral("AE"), QStringLiteral("APERTURA DE EXPEDIENTE"),
                          {linea(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 1, 120)});
        n.Descuento = 100;
        n.Presta = 2;
        n.Empleado = 1001;
        n.prestacion = 2;
        n.apertura = {902,  QStringLiteral("LÓPEZ DÍAZ ANA"),     2,
                      1001, QStringLiteral("GARCIA LOPEZ MARIA"), QStringLiteral("FACULTAD DE ODONTOLOGIA")};
        // The window shows nothing to pay and the whole 120 as benefit. The header is still
        // expected to record 120, the value of what was sold.
        n.importeTotalVentana = Currency();
        n.prestacionVentana = pesos(120);
        QVERIFY(usaFormaPagoCienPorCiento(n));
        // Used in place of the form's result, as the check above says it should be. It comes
        // already accepted, so registrarNota doesn't take the note as cancelled.
        n.formaPago = formaPagoCienPorCiento(n.subtotal());
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n);

        QVERIFY(r.registrado);
        QCOMPARE(s.count(), 1); // the notice, without its dialog
        QVERIFY(s.last().text.contains(r.expediente));
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        QCOMPARE(fila("select cast(importe_tot as numeric(9,2)) from registrovtas" + k), QStringLiteral("120"));
        // The benefit takes the 120 and beca holds the discount percentage, 100; no pesos are
        // recorded.
        QCOMPARE(fila("select cast(prestacion as numeric(9,2)), cast(pesos as numeric(9,2)), beca from formapago" + k),
                 QStringLiteral("120|0|100"));
        QCOMPARE(fila("select prestacion, porc_descto, cast(imp_descto as numeric(9,2)), num_empl, empleado "
                      "from pagos_odontologia"
                      + k),
                 QStringLiteral("2|100|120|1001|GARCIA LOPEZ MARIA"));
        QCOMPARE(fila("select count(*) from metodopago" + k), QStringLiteral("0"));
        QCOMPARE(fila("select prestacion, num_empl, empleado, dependencia from expedientes" + k),
                 QStringLiteral("2|1001|GARCIA LOPEZ MARIA|FACULTAD DE ODONTOLOGIA"));
    }

    // An admission fee creates an empty admission: authorised with sex and birth date when
    // the birth-date panel was shown, pending with age 0 and no birth date otherwise.
    void admision_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("sexo");
        QTest::addColumn<QString>("admision");
        QTest::addColumn<QString>("datos");
        // The sex index 0 is stored as F. With the panel shown, the note's age, patient type and
        // birth date reach datosgenerales.
        QTest::newRow("con fecha de nacimiento") << true << 0 << "AU|N|<null>|<null>"
                                                 << "30|F|A|1994-05-17";
        // The note carries the same age, type and date as in the other row, but without the panel
        // they are ignored: age 0, sex and type empty, birth date null. The status is PD instead
        // of AU.
        QTest::newRow("sin fecha de nacimiento") << false << -1 << "PD|N|<null>|<null>"
                                                 << "0|||<null>";
    }
    void admision()
    {
        QFETCH(bool, panel);
        QFETCH(int, sexo);
        QFETCH(QString, admision);
        QFETCH(QString, datos);
        NotaPago n = nota(QStringLiteral("AD"), QStringLiteral("ADMISION"),
                          {linea(1001, QStringLiteral("CUOTA DE ADMISION"), 1, 150)});
        n.admision.panelNacimiento = panel;
        n.admision.edad = 30;
        n.admision.sexo = sexo;
        n.admision.fechaNac = QDate(1994, 5, 17);
        n.admision.TipoPaciente = QStringLiteral("A");
        // Taken before registering, because the admission receives the current folio and the
        // counter then moves on by one.
        const int folio = fila(QStringLiteral("select folioad from control")).toInt();
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n);
        QVERIFY(r.registrado);
        // The success box names the new admission.
        QCOMPARE(r.folioAdmision, folio);
        QCOMPARE(s.last().text, kRegistroCorrecto + QLatin1Char('\n') + kEtiquetaFolioAdmision + QLatin1Char(' ')
                                    + QString::number(folio));

        QCOMPARE(fila(QStringLiteral("select folioad from control")).toInt(), folio + 1);
        QCOMPARE(fila(QStringLiteral("select status, tipoadmision, matricula, canalizadoa from admision "
                                     "where folio = %1 and num_caja = 1 and nota_vta = %2")
                          .arg(folio)
                          .arg(n.Nota)),
                 admision);
        QCOMPARE(fila(QStringLiteral("select edad, sexo, tipopaciente, fecha_nac from datosgenerales where folio = %1")
                          .arg(folio)),
                 datos);
        QCOMPARE(fila(QStringLiteral("select paterno, materno, paciente, nombre from datosgenerales where folio = %1")
                          .arg(folio)),
                 QStringLiteral("LÓPEZ|DÍAZ|ANA|LÓPEZ DÍAZ ANA"));
        // The empty medical record already holds defaults: the first three columns read N, the two
        // free texts are empty and the glucose level is null.
        QCOMPARE(fila(QStringLiteral("select aparatodigestivo, tiposaliva, tipotorus, heredo_fam, especifiquehabitos, "
                                     "nivelglucosa from antecedentes where folio = %1")
                          .arg(folio)),
                 QStringLiteral("N|N|N|||<null>"));
    }

    // A clinic service on a file with a student: the loan question is asked and the
    // answer Yes lends the file.
    void servicioConPrestamo()
    {
        NotaPago n = nota(QStringLiteral("AP"), QStringLiteral("SERVICIOS DE CLINICA"),
                          {linea(4002, QStringLiteral("LIMPIEZA DENTAL"), 1, 250)});
        n.expediente = QStringLiteral("00042/24");
        n.area = QStringLiteral("01");
        n.matricula = QStringLiteral("1234567");
        n.alumno = QStringLiteral("MORA SILVA PEDRO");
        // Loan setting and the note's own Prestar are both turned on here; the question is asked
        // on a note that has the two and a file not yet lent.
        n.ajustes.prestamo = true;
        n.Prestar = true;
        // The argument is the answer given to the question, here Yes.
        Messages::Script s{true};
        QVERIFY(registrarNota(n).registrado);

        QCOMPARE(s.shown().first().kind, Messages::Kind::Question);
        QCOMPARE(s.shown().first().text, kPreguntaPrestamo);
        QCOMPARE(fila(QStringLiteral("select matricula, campus, expediente, nombre, status, centro, alumno, "
                                     "fecha_prestamo = current_date from prestamo_exp where expediente = '00042/24'")),
                 QStringLiteral("1234567|LRV|00042/24|LÓPEZ DÍAZ ANA|PR|CA|MORA SILVA PEDRO|true"));
        // The patient's name and the student's are kept apart: paciente is the payer of the note
        // and alumno the student, unlike a public note, whose header puts the payer in both roles.
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        QCOMPARE(fila("select paciente, matricula, alumno from pagos_odontologia" + k),
                 QStringLiteral("LÓPEZ DÍAZ ANA|1234567|MORA SILVA PEDRO"));
        QCOMPARE(fila("select expediente, matricula, origen, areactr from historicoodontologia" + k),
                 QStringLiteral("00042/24|1234567|LR|01"));

        // Lent already: no question, no second loan.
        NotaPago otra = nota(QStringLiteral("AP"), QStringLiteral("SERVICIOS DE CLINICA"),
                             {linea(4001, QStringLiteral("CONSULTA DE VALORACIÓN"), 1, 100)});
        otra.expediente = QStringLiteral("00042/24");
        otra.ajustes.prestamo = true;
        otra.Prestar = true;
        // A new script starts its count at zero, so the 1 expected below is the success box alone.
        // The loan row left by the first note is what keeps the question from appearing.
        Messages::Script s2;
        QVERIFY(registrarNota(otra).registrado);
        QCOMPARE(s2.count(), 1);
        QCOMPARE(fila(QStringLiteral("select count(*) from prestamo_exp where expediente = '00042/24'")),
                 QStringLiteral("1"));
    }

    // An external laboratory paid in part sends each line once, at its share of the advance.
    void laboratorioEnParte()
    {
        NotaPago n = nota(QStringLiteral("LE"), QStringLiteral("LABORATORIOS EXTERNOS"),
                          {linea(7001, QStringLiteral("CORONA DE ZIRCONIA"), 2, 2000),
                           linea(7002, QStringLiteral("GUARDA OCLUSAL"), 1, 1000)});
        n.expediente = QStringLiteral("00043/24");
        // Despite its name, PORCENTAJE holds pesos here: the line's share of the advance. Of 5000
        // sold, 4000 belong to the first line, which gets 800 of the 1000 paid; the second gets
        // 200.
        n.lineas[0].PORCENTAJE = pesos(800);
        n.lineas[1].PORCENTAJE = pesos(200);
        n.anticipoArea = QStringLiteral("S");
        // The advance is 1000 of a total of 5000, so the account must open with a balance of 4000.
        n.pagoAnticipo = pesos(1000);
        n.importeTotalVentana = pesos(5000);
        n.formaPago = enPesos(pesos(1000), pesos(1000));
        n.formaPago.importeTotal = pesos(5000);
        n.formaPago.anticipo = pesos(1000);
        Messages::Script s;
        QVERIFY(registrarNota(n).registrado);
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        // The sale detail carries one unit at the line's share, so 2 at 2000 becomes 1 at 800. The
        // rows add up to the 1000 collected and not to the 5000 sold.
        QCOMPARE(filas("select codigo, cast(cant as integer), cast(precio as numeric(9,2)) from detallevtas" + k
                       + " order by codigo"),
                 (QStringList{"7001|1|800", "7002|1|200"}));
        // The file history keeps what was sold.
        QCOMPARE(filas("select codigo, cant, cast(precio as numeric(9,2)) from historicoodontologia" + k
                       + " order by codigo"),
                 (QStringList{"7001|2|2000", "7002|1|1000"}));
        QCOMPARE(fila("select cast(importe_tot as numeric(9,2)), cast(saldo as numeric(9,2)) from anticipos "
                      "where recibo_anticipo = '1-"
                      + QString::number(n.Nota) + "'"),
                 QStringLiteral("5000|4000"));
    }

    // An advance on a speciality: the account of the treatment, and the first line's
    // description carries the advance (on the receipt and in the account). "Empresarial"
    // sends no student.
    void anticipo_data()
    {
        QTest::addColumn<int>("sector");
        QTest::addColumn<QString>("alumno");
        QTest::newRow("educativo") << 1 << "1234567|MORA SILVA PEDRO";
        QTest::newRow("empresarial") << 0 << "0|";
    }
    void anticipo()
    {
        QFETCH(int, sector);
        QFETCH(QString, alumno);
        // The local table of work lines is filled by hand here, because lineasDeTrabajo() builds
        // the note from it and the registration writes the changed description back to it.
        kadmo::Dataset* local = DMLocal->FBDetalleVtas;
        // Closed, reopened and emptied first, so lines left by earlier work can't slip into the
        // note; the check of one line below depends on it.
        local->close();
        local->open();
        while (!local->isEmpty())
            local->remove();
        local->append();
        local->fieldByName("TIPO_PROD").setAsInteger(5);
        local->fieldByName("CVE_PROD").setAsInteger(2);
        local->fieldByName("CODIGO").setAsInteger(5002);
        local->fieldByName("DESCRIPCION").setAsString("CORONA DE PORCELANA");
        local->fieldByName("CANT").setAsInteger(1);
        local->fieldByName("PRECIO").setAsFloat(3500);
        local->fieldByName("TOTAL").setAsFloat(3500);
        local->fieldByName("PROG").setAsString("00012");
        local->fieldByName("SUBSUBCTA").setAsInteger(1);
        local->post();

        NotaPago n = nota(QStringLiteral("ES"), QStringLiteral("ESPECIALIDADES"), lineasDeTrabajo());
        QCOMPARE(n.lineas.size(), size_t(1));
        QCOMPARE(n.subtotal(), pesos(3500));
        n.expediente = QStringLiteral("00044/24");
        n.matricula = QStringLiteral("1234567");
        n.alumno = QStringLiteral("MORA SILVA PEDRO");
        n.anticipoArea = QStringLiteral("S");
        // Set on the note itself, so the stored setting isn't touched and the two rows of the
        // table don't affect each other. With 0 the account gets student "0" and an empty name
        // although the note has both.
        n.ajustes.sector = sector;
        n.importeTotalVentana = pesos(1000);
        n.pagoAnticipo = pesos(1000);
        n.formaPago = enPesos(pesos(1000), pesos(1000));
        n.formaPago.importeTotal = pesos(1000);
        n.formaPago.anticipo = pesos(1000);
        QStringList impreso;
        AccionesRegistro a;
        // Catches the description at printing time, to show that the receipt already carries the
        // text with the advance.
        a.imprimir = [&](const NotaPago& p) { impreso << p.lineas.front().DESCRIPCION; };
        Messages::Script s;
        QVERIFY(registrarNota(n, a).registrado);

        const QString descripcion = QStringLiteral("CORONA DE PORCELANA (PAGO DE ANTICIPO: $1,000.00)");
        QCOMPARE(impreso, QStringList{descripcion});
        // The cursor's position after the registration isn't known, so it goes back to the one
        // line before reading.
        local->first();
        QCOMPARE(local->fieldByName("DESCRIPCION").asString(), descripcion);
        const QString r = QStringLiteral("'1-%1'").arg(n.Nota);
        // The account keeps the full treatment: 3500 in total, 1000 paid at the start and 2500
        // left as balance.
        QCOMPARE(fila("select campus, expediente, paterno, materno, paciente, matricula, alumno, "
                      "cast(importe_tot as numeric(9,2)), cast(pago_inicial as numeric(9,2)), "
                      "cast(saldo as numeric(9,2)), nombretratamiento from anticipos where recibo_anticipo = "
                      + r),
                 QStringLiteral("LRV|00044/24|LÓPEZ|DÍAZ|ANA|%1|3500|1000|2500|%2").arg(alumno, descripcion));
        // The note charges the advance; the treatment's amount stays in the account.
        QCOMPARE(fila("select cast(importe_tot as numeric(9,2)) from registrovtas where recibo = " + r),
                 QStringLiteral("1000"));
        local->close();
    }

    // Texts longer than the procedures take are cut to each parameter's width.
    void anchos()
    {
        // One character over the limit of 40. Ñ takes more than one byte in UTF-8, so a cut made
        // by bytes would give a different length from one made by characters.
        const QString largo = QString(41, QChar(u'Ñ'));
        const QString concepto = QString(150, QLatin1Char('X'));
        NotaPago n = nota(QStringLiteral("ES"), QStringLiteral("ESPECIALIDADES"), {linea(5002, concepto, 1, 3500)});
        n.paterno = largo;
        n.materno = largo;
        n.nombre = QString(71, QLatin1Char('N'));
        n.expediente = QStringLiteral("00045/24");
        n.anticipoArea = QStringLiteral("S");
        n.importeTotalVentana = pesos(1000);
        n.pagoAnticipo = pesos(1000);
        n.formaPago = enPesos(pesos(1000), pesos(1000));
        n.formaPago.importeTotal = pesos(1000);
        // Differs on purpose from the 1000 in pagoAnticipo. The 1,234.50 expected in the
        // description shows that the text takes its amount from the payment form.
        n.formaPago.anticipo = pesos(1234.5);
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n);
        QVERIFY2(r.registrado, qPrintable(r.detalle));
        const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        // The full name adds up to 41 + 1 + 41 + 1 + 71 = 155 characters and is cut to 80, while
        // the surnames are cut to 40 and the first name to 70. char_length counts characters, not
        // bytes.
        QCOMPARE(fila("select char_length(trim(paterno)) || ',' || char_length(trim(materno)) || ',' || "
                      "char_length(trim(nombre)) || ',' || char_length(trim(paciente)) from pagos_odontologia"
                      + k),
                 QStringLiteral("40,40,70,80"));
        QCOMPARE(fila("select char_length(descr) from historicoodontologia" + k), QStringLiteral("150"));
        // The account keeps 100 characters, so the added text about the advance falls outside it.
        // The note in memory keeps the complete description, as the next check shows.
        QCOMPARE(
            fila("select nombretratamiento from anticipos where recibo_anticipo = '1-" + QString::number(n.Nota) + "'"),
            concepto.left(100));
        QVERIFY(n.lineas.front().DESCRIPCION.endsWith(QStringLiteral(" (PAGO DE ANTICIPO: $1,234.50)")));
    }

    // ------------------------------------------------------------ failures

    void cancelado()
    {
        NotaPago n = nota();
        // The form was closed without accepting. That is no error, so no box appears, nothing
        // prints and the number isn't used up.
        n.formaPago.aceptado = false;
        const int antes = contador();
        Messages::Script s;
        bool impreso = false;
        AccionesRegistro a;
        a.imprimir = [&](const NotaPago&) { impreso = true; };
        const ResultadoRegistro r = registrarNota(n, a);
        QVERIFY(!r.registrado);
        QCOMPARE(s.count(), 0);
        QVERIFY(!impreso);
        QCOMPARE(contador(), antes);
        QCOMPARE(huella(n.Nota), vacia());
    }

    void matriculaInvalida()
    {
        NotaPago n = nota();
        // Not a number because of the hyphen. The refusal quotes the text as typed, and the note
        // has to leave no row in either database.
        n.matricula = QStringLiteral("12-34");
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n);
        QVERIFY(!r.registrado);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().text,
                 QStringLiteral("La matrícula \"12-34\" no es un número válido; corríjala antes de registrar."));
        QCOMPARE(huella(n.Nota), vacia());
    }

    // A failure at any step rolls the whole note back in both databases (its finance
    // publication with it), leaves the counter alone, prints nothing and says so.
    void deshacer_data()
    {
        QTest::addColumn<QString>("falla");
        QTest::addColumn<bool>("choque");
        QTest::newRow("encabezado") << "KDREGISTRA_PAGO_ODO_P" << false;
        QTest::newRow("método de pago") << "KDREGISTRA_METODOPAGO_P" << false;
        // The part after "#" chooses which call fails. The second of three lines fails after the
        // first has been written, so the rollback has real rows to undo.
        QTest::newRow("línea de en medio") << "KDREGISTRA_SPINSDETALLE_P#2" << false;
        QTest::newRow("historial") << "KDREGISTRA_HISTORICO_ODO_P#3" << false;
        // This procedure is planted in the finance database; the other rows of the table fail in
        // the clinic.
        QTest::newRow("publicación") << "INSERTA_VW_RECIBOPAGO" << false;
        QTest::newRow("impuesto") << "KDREGISTRAIVA" << false;
        QTest::newRow("anticipo") << "KDREGISTRA_ANTICIPO_P" << false;
        QTest::newRow("expediente") << "KDREGISTRA_EXPEDIENTES_P" << false;
    }
    void deshacer()
    {
        QFETCH(QString, falla);
        // Only a file opening reaches the procedure that creates the file, so that case needs its
        // own kind of note. The rest share a speciality note with three lines, a file and an
        // advance, which goes through the header, method, line, history, tax, advance and
        // publication steps.
        const bool apertura = falla == QLatin1String("KDREGISTRA_EXPEDIENTES_P");
        NotaPago n = apertura ? nota(QStringLiteral("AE"), QStringLiteral("APERTURA DE EXPEDIENTE"),
                                     {linea(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 1, 120)})
                              : nota(QStringLiteral("ES"), QStringLiteral("ESPECIALIDADES"),
                                     {linea(5001, QStringLiteral("ENDODONCIA UNIRRADICULAR"), 1, 1500),
                                      linea(5002, QStringLiteral("CORONA DE PORCELANA"), 1, 3500),
                                      linea(4001, QStringLiteral("CONSULTA DE VALORACIÓN"), 1, 100)});
        if (!apertura) {
            n.expediente = QStringLiteral("00046/24");
            n.anticipoArea = QStringLiteral("S");
            n.formaPago.anticipo = pesos(2000);
        } else {
            n.apertura.folio = 903;
            n.apertura.prestacion = 1;
        }
        const int numero = n.Nota;
        // Kept for comparison, because the registration changes the caller's note. A failed one
        // has to hand it back as it was, without the advance in the description.
        const QString descripcion = n.lineas.front().DESCRIPCION;
        // A value left over in the shared login. It must be empty after the failure too, so it
        // can't be carried into the next note.
        caja::login().GuardarExp = "00009/24";
        const int contadorEsperado = numero;
        // This flag hides the member connection of the same name inside the test; filasFinanzas()
        // still uses the member.
        const bool finanzas = falla == QLatin1String("INSERTA_VW_RECIBOPAGO");
        inst->failProcedure(finanzas ? Installation::financeDatabase() : Installation::clinicDatabase(), falla);
        // The file counter belongs to the same rollback: a failed opening must not use up a file
        // number.
        const QString expedientes
            = fila(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'"));
        bool impreso = false;
        AccionesRegistro a;
        a.imprimir = [&](const NotaPago&) { impreso = true; };
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);

        QVERIFY(!r.registrado);
        QVERIFY(!impreso);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QCOMPARE(s.last().caption, QStringLiteral("Información"));
        QCOMPARE(s.last().text, kRegistroFallido);
        // The engine's words are kept for whoever looks behind the box, not shown to the cashier.
        QVERIFY(!r.detalle.isEmpty());
        QCOMPARE(s.last().details, r.detalle);
        // The fault names the procedure without the call number, so the part from "#" on is
        // dropped before comparing: "KDREGISTRA_SPINSDETALLE_P#2" is looked for as
        // "KDREGISTRA_SPINSDETALLE_P".
        QVERIFY2(s.last().details.contains(QStringLiteral("Falla de prueba en ") + falla.section('#', 0, 0)),
                 qPrintable(s.last().details));
        QCOMPARE(huella(numero), vacia());
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(numero)),
            QStringList{"0"});
        QCOMPARE(contador(), contadorEsperado);
        QCOMPARE(fila(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'")),
                 expedientes);
        // A failed opening must leave the file number empty, since the file it would name doesn't
        // exist. On the speciality note the number it came with stays.
        QCOMPARE(n.expediente, apertura ? QString() : QStringLiteral("00046/24"));
        QCOMPARE(n.lineas.front().DESCRIPCION, descripcion);
        QVERIFY(caja::login().GuardarExp.isEmpty());
        QCOMPARE(r.nota, numero);
        // The same number registers once the fault is gone.
        cleanup();
        // A new note reads the counter again and gets the same number, which shows that the
        // failure neither moved the counter nor left a row in its way.
        NotaPago otra = nota();
        QCOMPARE(otra.Nota, numero);
        QVERIFY(registrarNota(otra).registrado);
    }

    // Another workstation registered on the box since this window read its number: the note
    // takes the box's next number then, with no refusal, and the receipt and the result say
    // the number it took.
    void numeroTomadoAlRegistrar()
    {
        NotaPago n = nota();
        const int leido = n.Nota;
        // Moves the counter after the note has read it. If it read 20, the box now gives 25, and
        // the note must register as 25 and leave the counter at 26.
        clinicaExec(QStringLiteral("update datoscaja set nota_vta = ? where num_caja = 1"), {leido + 5});
        int enElRecibo = 0;
        AccionesRegistro a;
        // The receipt is printed from the note as it stands after the commit, so it must already
        // carry the number taken and not the one read.
        a.imprimir = [&](const NotaPago& impresa) { enElRecibo = impresa.Nota; };
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);
        QVERIFY2(r.registrado, qPrintable(r.detalle));
        QCOMPARE(r.nota, leido + 5);
        QCOMPARE(enElRecibo, leido + 5);
        QCOMPARE(contador(), leido + 6);
        QCOMPARE(huella(leido), vacia());
        QCOMPARE(huella(leido + 5).first(), QStringLiteral("registrovtas=1"));
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(leido + 5)),
            QStringList{"1"});
        // The box's operation record must use the number taken as well; exactly one row is
        // expected for it.
        QCOMPARE(filas(QStringLiteral("select tipo, nota_vta from operacionescaja where num_caja = 1 and nota_vta = %1")
                           .arg(leido + 5)),
                 QStringList{QStringLiteral("R|%1").arg(leido + 5)});
        // Puts the counter back and removes the note and its publication. Later tests count up
        // from here and would reach that number again, where they would meet these rows.
        clinicaExec(QStringLiteral("update datoscaja set nota_vta = ? where num_caja = 1"), {leido});
        clinicaExec(QStringLiteral("delete from registrovtas where num_caja = 1 and nota_vta = ?"), {leido + 5});
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"),
                               {leido + 5});
    }

    // A publication left in finance by a version of before, under the number the box gives
    // next, is not taken for the new note: the registration is refused and nothing is
    // written over it.
    void publicacionAjenaNoSeToma()
    {
        NotaPago n = nota();
        // Takes the number in finance without a note in the clinic. The old date serves as a mark
        // to tell afterwards whether the row was overwritten.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("insert into recibopago (num_caja, nota_vta, fecha_hora) values (1, ?, "
                                              "'2020-01-01 10:00:00')"),
                               {n.Nota});
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n);
        QVERIFY(!r.registrado);
        QVERIFY2(r.detalle.contains(QStringLiteral("ya está publicada en Finanzas")), qPrintable(r.detalle));
        // Compares the ten clinic entries only. The eleventh counts the finance rows, where the
        // foreign publication is still expected.
        QCOMPARE(huella(n.Nota).mid(0, 10), vacia().mid(0, 10));
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select fecha_hora from recibopago where num_caja = 1 and nota_vta = %1").arg(n.Nota)),
            QStringList{QStringLiteral("2020-01-01T10:00:00.000")});
        // Removed because the counter hasn't moved: the next test uses this same number and would
        // be refused too.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"), {n.Nota});
    }

    // The finance database refuses to commit the publication: the cashier sees the failure,
    // nothing prints, neither database keeps anything of the note, and the retry of the
    // same note goes through at once.
    void confirmacionDeFinanzasFallida()
    {
        NotaPago n = nota();
        const int numero = n.Nota;
        // Makes the finance commit itself fail, after the rows of the note have been written. The
        // faults of deshacer() stop the work earlier.
        inst->failProcedure(Installation::financeDatabase(), QStringLiteral("CONFIRMAR_PUBLICACION"));
        DMConexion->FBFinanzas->close(); // database triggers are read when a connection attaches
        bool impreso = false;
        AccionesRegistro a;
        a.imprimir = [&](const NotaPago&) { impreso = true; };
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);
        QVERIFY(!r.registrado);
        QVERIFY(!impreso);
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().text, kRegistroFallido);
        QVERIFY2(s.last().details.contains(QStringLiteral("al confirmar la publicación")),
                 qPrintable(s.last().details));
        QCOMPARE(huella(numero), vacia());
        QCOMPARE(contador(), numero);
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(numero)),
            QStringList{"0"});

        // Lifts the fault; without this the retry would be refused at the same commit.
        cleanup();
        QElapsedTimer reintento;
        reintento.start();
        NotaPago otra = nota();
        QCOMPARE(otra.Nota, numero);
        QVERIFY(registrarNota(otra).registrado);
        // Rows or a counter still held by the failed attempt would make the retry wait for them.
        // The ten seconds are a generous limit for telling such a wait from normal work.
        QVERIFY(reintento.elapsed() < 10000);
        // Looks at every note of box 1, so it also depends on the earlier tests having left both
        // databases matched.
        QCOMPARE(notasSinPublicar(1), QList<int>{});
        QCOMPARE(publicacionesHuerfanas(1), QList<int>{});
    }

    // Both kinds of difference between the databases, for the repair: a publication
    // without its note, and a note without its publication.
    void diferenciasEntreBases()
    {
        // The counter before registering is the number the note will take, so it is used below to
        // find its publication.
        const int registrada = contador();
        NotaPago n = nota();
        Messages::Script s;
        QVERIFY(registrarNota(n).registrado);
        QCOMPARE(notasSinPublicar(1), QList<int>{});
        // Takes the publication away behind the registration's back. The note must then be listed
        // for box 1, while box 2 stays empty.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"),
                               {registrada});
        QCOMPARE(notasSinPublicar(1), QList<int>{registrada});
        QCOMPARE(notasSinPublicar(2), QList<int>{});
        // Puts the row back, which clears the difference and leaves the databases matched for
        // later tests.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("insert into recibopago (num_caja, nota_vta) values (1, ?)"),
                               {registrada});
        QCOMPARE(notasSinPublicar(1), QList<int>{});
    }

    // A receipt that cannot be printed after the commit: the note stands and can be
    // reprinted.
    void impresoraFallida()
    {
        NotaPago n = nota();
        AccionesRegistro a;
        // The exception must not escape from registrarNota: the note is already committed, so the
        // failure becomes a warning, with the printer's own words kept in its details.
        a.imprimir = [](const NotaPago&) { throw std::runtime_error("La impresora no responde."); };
        bool actualizado = false;
        a.actualizarCaja = [&] { actualizado = true; };
        // Turned on so that the refresh is expected. It must still run after a failed print, since
        // the note counts in the day's figures.
        n.ajustes.estadisticas = true;
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);
        QVERIFY(r.registrado);
        QVERIFY(!r.impreso);
        QVERIFY(actualizado);
        // The warning takes the place of the success box, so the cashier sees one message and not
        // two.
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QCOMPARE(s.last().text, QStringLiteral("La nota 1-%1 quedó registrada, pero no se pudo imprimir el recibo.\n"
                                               "Puede reimprimirlo desde \"Consultar\".")
                                    .arg(n.Nota));
        QCOMPARE(s.last().details, QStringLiteral("La impresora no responde."));
        QCOMPARE(huella(n.Nota).first(), QStringLiteral("registrovtas=1"));
        QCOMPARE(contador(), n.Nota + 1);
    }

    // A commit that fails: nothing printed, nothing kept in either database.
    void confirmacionFallida()
    {
        NotaPago n = nota();
        const int numero = n.Nota;
        // The fault strikes when the clinic transaction commits, with the finance publication also
        // under way. Neither side may keep its part.
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("CONFIRMAR_NOTA"));
        // Database triggers are read when a connection attaches.
        DMConexion->FBOdonto->close();
        bool impreso = false;
        AccionesRegistro a;
        a.imprimir = [&](const NotaPago&) { impreso = true; };
        Messages::Script s;
        const ResultadoRegistro r = registrarNota(n, a);
        QVERIFY(!r.registrado);
        QVERIFY(!impreso);
        QVERIFY2(r.detalle.contains(QStringLiteral("al confirmar la nota")), qPrintable(r.detalle));
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().text, kRegistroFallido);
        QVERIFY(s.last().details.contains(QStringLiteral("al confirmar la nota")));
        QCOMPARE(huella(numero), vacia());
        QCOMPARE(contador(), numero);
        QCOMPARE(
            filasFinanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(numero)),
            QStringList{"0"});

        // The publication must not outlive a note that the clinic refused; such a row would block
        // the number for the next note, as publicacionAjenaNoSeToma() shows.
        QCOMPARE(publicacionesHuerfanas(1), QList<int>{});

        // Nothing of the refused commit holds the note's rows or the counter: the cashier's
        // retry of the same note goes through at once instead of waiting on them.
        cleanup();
        QElapsedTimer reintento;
        reintento.start();
        NotaPago otra = nota();
        QCOMPARE(otra.Nota, numero);
        const ResultadoRegistro r2 = registrarNota(otra);
        QVERIFY2(r2.registrado, qPrintable(r2.detalle));
        // The elapsed time goes into the failure text, to tell a retry slowed by a lock from one
        // on a busy machine.
        QVERIFY2(reintento.elapsed() < 10000, qPrintable(QString::number(reintento.elapsed())));
        QCOMPARE(notasSinPublicar(1), QList<int>{});
    }

    // ------------------------------------------------------------ orphans

    void huerfanas()
    {
        const int registrada = contador();
        // A proper note with its publication, to show that matched numbers aren't reported as
        // orphans.
        NotaPago n = nota();
        Messages::Script s;
        QVERIFY(registrarNota(n).registrado);
        // Fifty numbers past the note just registered, where the clinic has no note. The same
        // number is then published for box 3, to show that each box is searched on its own; box 4
        // has none.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("insert into recibopago (num_caja, nota_vta) values (1, ?)"),
                               {registrada + 50});
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("insert into recibopago (num_caja, nota_vta) values (3, ?)"),
                               {registrada + 50});
        QCOMPARE(publicacionesHuerfanas(1), QList<int>{registrada + 50});
        QCOMPARE(publicacionesHuerfanas(3), QList<int>{registrada + 50});
        QCOMPARE(publicacionesHuerfanas(4), QList<int>{});
        // Without a box in the filter, this removes the orphans of both boxes in one statement.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("delete from recibopago where nota_vta = ?"), {registrada + 50});
    }

    // Another workstation holds the box's counter: the note waits for it in its own
    // transaction and, once that one commits, takes the next number in that same transaction,
    // nothing of it begun again. (The last case: the number the other took stays without a
    // note, where the cases before would meet what they left further on.)
    void esperaElContadorEnSuTransaccion()
    {
        NotaPago n = nota();
        const int tomado = n.Nota; // the other workstation's note
        // Identifies the attachment the registration works through, so the monitor can pick out
        // that connection's statements and not those of the other workstation.
        qint64 conexion = 0;
        {
            QSqlQuery q(DMConexion->FDTransaction1.connection()->database());
            QVERIFY(q.exec(QStringLiteral("select current_connection from rdb$database")) && q.next());
            conexion = q.value(0).toLongLong();
        }
        // Atomic because the main thread reads it while the other one runs. The plain variables
        // written by that thread are read only after join(), which makes their values visible.
        std::atomic<bool> tomadoYa{false};
        qint64 esperando = 0; // the note's transaction, seen waiting at the counter
        QString fallaOtra;
        std::thread otra([&] {
            try {
                // Both connections are created inside the thread because a Qt SQL connection may
                // be used only from the thread that made it.
                auto estacion = lector(QStringLiteral("otraEstacion"), Installation::clinicDatabase());
                auto monitor = lector(QStringLiteral("monitor"), Installation::clinicDatabase());
                // From the update until the commit below, this transaction holds the counter row,
                // and that is what the note has to wait for.
                estacion->startTransaction();
                {
                    QSqlQuery q(estacion->database());
                    if (!q.exec(QStringLiteral("update datoscaja set nota_vta = nota_vta + 1 where num_caja = 1")))
                        throw std::runtime_error("no se tomó el contador");
                }
                tomadoYa = true;
                QElapsedTimer reloj;
                reloj.start();
                // Ends as soon as the waiting statement is seen, or after 20 seconds. The commit
                // follows in both cases, so the note isn't held for ever, and a watch that saw
                // nothing fails later at esperando > 0.
                while (esperando == 0 && reloj.elapsed() < 20000) {
                    // Each read in a transaction of its own: the monitoring rows are those of
                    // the moment the transaction first read them.
                    QSqlQuery w(monitor->database());
                    // Looks for an active statement (state 1) of the note's connection. The
                    // comparison is case-sensitive and tied to the text "UPDATE datoscaja", so
                    // rewording that statement in the registration would blind this watch.
                    if (w.exec(QStringLiteral("select mon$transaction_id from mon$statements where "
                                              "mon$attachment_id = %1 and mon$state = 1 and "
                                              "cast(mon$sql_text as varchar(200)) starting with 'UPDATE datoscaja'")
                                   .arg(conexion))
                        && w.next())
                        esperando = w.value(0).toLongLong();
                    else
                        QThread::msleep(20);
                }
                // Releases the counter. The note wakes up and takes the number after the one this
                // transaction used.
                estacion->commit();
            } catch (const std::exception& e) {
                fallaOtra = QString::fromUtf8(e.what());
                // Also set on failure, because the main thread would otherwise wait for ever for a
                // counter that nobody is going to take.
                tomadoYa = true;
            }
        });
        // The note may start only once the counter is held; started earlier, it could take the
        // number first and never wait.
        while (!tomadoYa)
            QThread::msleep(5);
        Messages::Script s;
        // Blocks here until the other thread commits. No check may stand between starting the
        // thread and join(): a failed one returns from the test, and destroying a thread that
        // hasn't been joined ends the program.
        const ResultadoRegistro r = registrarNota(n);
        otra.join();
        QVERIFY2(fallaOtra.isEmpty(), qPrintable(fallaOtra));
        QVERIFY2(r.registrado, qPrintable(r.detalle));
        // If the counter was 30, the other workstation takes 30, the note gets 31 and the counter
        // ends at 32.
        QCOMPARE(r.nota, tomado + 1);
        QCOMPARE(contador(), tomado + 2);
        QVERIFY(esperando > 0);
        // Firebird's record version is the transaction that wrote the row. Its being the one seen
        // waiting proves that the note went on in that transaction and wasn't rolled back and
        // started again.
        QCOMPARE(fila(QStringLiteral("select rdb$record_version from registrovtas where num_caja = 1 and nota_vta = %1")
                          .arg(tomado + 1)),
                 QString::number(esperando));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that include the program wouldn't link.
KADMO_TEST_MAIN(TestRegistroPago)
#include "test_registropago.moc"
