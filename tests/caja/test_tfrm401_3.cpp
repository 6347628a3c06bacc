// The payment-form dialog: the dollar conversion, the difference and the change, the card
// and cheque rules, the four kinds of opening, the advance with and without a benefit and
// its spreading over the work table, the read-only view of a consulted note, and the
// refusals of amounts that make no sense.
#include "datamodulesfixture.h"
#include "importe.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/tfrm401_3.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <map>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

// The tests compare these texts whole with what the dialog shows, so changing one letter on either
// side makes them fail.
const QString kTipoTarjeta = QStringLiteral("Seleccione un tipo de tarjeta antes de ingresar el importe.");
const QString kTarjetaExcede
    = QStringLiteral("El importe de Tarjeta no puede exceder el importe del recibo de pago, vuelva a intentar.");
const QString kTarjetaIgual = QStringLiteral(
    "El importe de Tarjeta es igual al importe del recibo de pago, pero hay ingreso de más en otras monedas.");
const QString kAnticipoMenor
    = QStringLiteral("El importe de anticipo debe ser menor al importe total de la nota, vuela a intentar.");
const QString kAnticipoCero = QStringLiteral("El importe de anticipo no debe ser de cero, vuelva a intentar.");
const QString kAnticipoNegativo = QStringLiteral("El importe de anticipo no puede ser negativo, vuelva a intentar.");
const QString kPregunta = QStringLiteral("¿El paciente dará anticipo?");

// Amounts are written as text in the tests and turned into Currency here, so expected and actual
// values are compared as money.
Currency m(const QString& texto) { return kadmo::test::importe(texto); }

// The payment window or the cancellation window as the dialog sees it.
struct Origen : OrigenFormaPago {
    // A test sets these fields before the opening and the overrides answer from them. The two
    // setters write back into prest and total, which is how a test sees what the dialog handed to
    // its window.
    bool cancelacion = false;
    bool consulta = false;
    bool ban = false;
    int desc = 0;
    QString etiqueta = QStringLiteral("Prestación");
    Currency prest;
    Currency total;
    Currency lineas;
    QString tipoServ;
    bool linea = false;
    Currency lineaAnticipo;
    // These counters record calls, not states, so a test can tell that the dialog made a call even
    // when nothing changed in the window.
    int ocultadas = 0;
    int noEditar = 0;
    int habilitadas = 0;

    bool esCancelacion() const override { return cancelacion; }
    // A cancellation counts as consulting even with consulta left false; falloApertura sets
    // cancelacion alone and relies on this to make the dialog read a stored payment.
    bool consultando() const override { return consulta || cancelacion; }
    bool banFP() const override { return ban; }
    int descuento() const override { return desc; }
    QString etiquetaPrestacion() const override { return etiqueta; }
    Currency prestacion() const override { return prest; }
    Currency importeTotal() const override { return total; }
    void setPrestacion(Currency v) override { prest = v; }
    void setImporteTotal(Currency v) override { total = v; }
    Currency subtotalLineas() const override { return lineas; }
    QString ts() const override { return tipoServ; }
    bool lineaAnticipoVisible() const override { return linea; }
    void mostrarAnticipo(Currency a) override
    {
        linea = true;
        lineaAnticipo = a;
    }
    // The count goes up even if no advance line was showing. The refusal of an advance of 1200
    // expects one call here although the line was never shown.
    void ocultarAnticipo() override
    {
        linea = false;
        lineaAnticipo = Currency();
        ++ocultadas;
    }
    void NoEditar() override { ++noEditar; }
    void habilitarRegistrar() override { ++habilitadas; }
};

// Runs one statement on the clinic database, outside the datasets of the data modules. The values
// fill the ? marks in order.
void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// The sales areas of the service type, positioned on the first: "AP" takes no advances,
// "ES" does.
void area(const QString& dirigido)
{
    // The stored procedure belongs to a shared data module and may still be open from an earlier
    // test, so it is closed before its parameters change and then reopened. Tests call this before
    // FormActivate, because the kind of opening depends on the area it leaves current.
    kadmo::StoredProc* areas = DMOdonto->serviciosxctros;
    areas->close();
    areas->paramByName(QStringLiteral("P_CENTRO")).setValue(QStringLiteral("CA"));
    areas->paramByName(QStringLiteral("P_DIRIGIDO")).setValue(dirigido);
    areas->open();
    areas->first();
}

// The rate is taken as a double and not as Currency, so that a test can store one with more than
// four decimals, such as 17.12345.
void tipoCambio(double tipo) { clinica(QStringLiteral("update control set tipo_cam = ? where llave = '1'"), {tipo}); }

// The work table's lines with these totals.
void lineas(const QStringList& totales)
{
    const QString local = Installation::localDatabase();
    // The old lines go first, so that the shares read back later belong to this test alone. An
    // empty list just empties the table.
    TestInstallation::exec(local, QStringLiteral("delete from detallevtas"));
    // Price and total are equal because the quantity is 1. Two totals give the codes 500 and 501
    // and the products 1 and 2, so no two lines of a test share a key.
    for (int i = 0; i < totales.size(); ++i)
        TestInstallation::exec(
            local,
            QStringLiteral("insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, cve_prod,"
                           " descripcion, precio, total, cant) values (1, 0, ?, 5, ?, 'TRATAMIENTO',"
                           " ?, ?, 1)"),
            {500 + i, i + 1, m(totales.at(i)).toDouble(), m(totales.at(i)).toDouble()});
    // The inserts went around the dataset, so it is reopened to let the dialog see the new lines.
    DMLocal->FBDetalleVtas->close();
    DMLocal->FBDetalleVtas->open();
}

// Reads back what the dialog wrote in PORCENTAJE for each line. Despite the column's name the
// tests expect money there: an advance of 300 on a single line reads "300", and a line without a
// share reads "0".
QStringList porcentajes()
{
    kadmo::Dataset* t = DMLocal->FBDetalleVtas;
    // Reopening makes the values come from the table and not from rows loaded before the dialog
    // wrote its shares.
    t->close();
    t->open();
    QStringList out;
    // Records are counted from 1 here. The double goes through Currency before it becomes text, so
    // that a share compares as "33.33" and not as a long binary fraction.
    for (int i = 1; i <= t->recordCount(); ++i)
        out << Currency::fromDouble(t->valueAt(i, QStringLiteral("PORCENTAJE")).toDouble()).toString();
    return out;
}

// A note of the payment window registering: lines' sum `suma`, benefit percent `desc`
// (the window's total and benefit follow from them).
void registrando(Origen& o, const QString& suma, int desc = 0)
{
    // With a sum of 1000 and a percent of 10, the benefit is 1000 × 0.10 = 100 and the total 900.
    // With percent 0 the benefit is zero, the total equals the sum and the label keeps its plain
    // text.
    o.lineas = m(suma);
    o.desc = desc;
    o.prest = o.lineas * (double(desc) / 100.0);
    o.total = o.lineas - o.prest;
    if (desc > 0)
        o.etiqueta = QStringLiteral("Prestación %1 %").arg(desc);
}

// A null widget gives an empty name, so a dialog without an active control fails the comparison
// instead of crashing the test.
QString nombre(QWidget* w) { return w ? w->objectName() : QString(); }

} // namespace

// A typical case chooses the sales area, fills an Origen, attaches it to a fresh dialog, starts a
// message script and calls FormActivate; after that it drives the boxes through their handlers.
// The databases and data modules outlive a single case, so a case sets again whatever it needs in
// them.
class TestTFRM401_3 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after the installation, so it is also destroyed before it; the modules work on the
    // databases that the installation provides.
    std::unique_ptr<kadmo::test::Modulos> mods;

private slots:
    void initTestCase()
    {
        // The installation has to exist before the modules that use it, and the modules are
        // published before the first use of a DM pointer below.
        inst = std::make_unique<TestInstallation>(true);
        mods = std::make_unique<kadmo::test::Modulos>();
        mods->publicar();
        // Product type 5 is the same type that lineas() gives its rows. The parameter must be set
        // before the list opens.
        kadmo::Dataset* precios = DMIngresosCaja->ListaPrecios;
        precios->paramByName(QStringLiteral("TIPO_PROD")).setAsInteger(5);
        precios->open();

        // One consulted note of box 1, paid with card, dollars at its own rate, pesos with
        // change and a cheque, and an advance opened by note 901.
        const QDate hoy = QDate::currentDate();
        // Both notes get the same payment. What tells them apart is the advance row further down,
        // which names the receipt '1-901', that is, box 1 and note 901.
        for (int nota : {900, 901}) {
            clinica(QStringLiteral("insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot,"
                                   " tipocambio, tipo_serv) values (1, ?, ?, 'GE', 632.5, 18.25, 'SERVICIOS')"),
                    {nota, hoy});
            clinica(QStringLiteral("insert into pagos_odontologia (num_caja, nota_vta, expediente, paciente)"
                                   " values (1, ?, '00001/24', 'PEREZ LOPEZ ANA')"),
                    {nota});
            // The payment adds up to the note: card 100, dollars 10 × 18.25 = 182.50, pesos 300
            // and cheque 50 make 632.50. The change of 20 is stored apart from the pesos, so the
            // cashier was handed 320.
            clinica(QStringLiteral("insert into formapago (num_caja, nota_vta, importe_tot, credito, dolares, pesos,"
                                   " cambio, cheque, chequedll) values (1, ?, 632.5, 100, 10, 300, 20, 50, 0)"),
                    {nota});
        }
        // The total of 1000 splits into 400 paid at the start and a balance of 600. The
        // consultation of note 901 must show the 400, both as the advance and as the amount to
        // pay.
        clinica(QStringLiteral("insert into anticipos (campus, expediente, recibo_anticipo, matricula, importe_tot,"
                               " saldo, pago_inicial) values ('LRV', '00001/24', '1-901', 0, 1000, 600, 400)"));
    }
    void cleanupTestCase()
    {
        // The modules are released first, while the installation they work on still exists.
        mods.reset();
        inst.reset();
    }
    // Qt Test calls this before each test function and each of its data rows, so a rate left by
    // dolares() does not reach the others. Their dollar figures count on 17.50, for example 5
    // dollars = 87.50 pesos.
    void init() { tipoCambio(17.5); }

    // The dollar conversion is rounded to four decimals with halves to even; the rate line
    // shows the control row's rate. A rate of more decimals is first rounded once, the same
    // way, to what the money keeps: the registration records that very rate.
    void dolares_data()
    {
        QTest::addColumn<double>("tipo");
        QTest::addColumn<QString>("dolares");
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("etiqueta");
        // The rate 17.12345 goes to the even neighbour 17.1234; times 10.25 that is 175.51485,
        // which goes to 175.5148. Multiplying the unrounded rate would give 175.5153625 and so
        // 175.5154, which is how this row notices a skipped first rounding.
        QTest::newRow("17.12345 como 17.1234, 175.51485 al par") << 17.12345 << "10.25"
                                                                 << "175.5148"
                                                                 << "$ 17.12";
        // 17.0625 × 0.50 = 8.53125, a tie whose even neighbour is 8.5312. Rounding halves up would
        // give 8.5313.
        QTest::newRow("8.53125 al par") << 17.0625 << "0.50"
                                        << "8.5312"
                                        << "$ 17.06";
        // 17.0625 × 1.50 = 25.59375, a tie that goes up this time, because the last digit kept is
        // the odd 7 and the even neighbour is 25.5938.
        QTest::newRow("25.59375 al par") << 17.0625 << "1.50"
                                         << "25.5938"
                                         << "$ 17.06";
    }
    void dolares()
    {
        QFETCH(double, tipo);
        QFETCH(QString, dolares);
        QFETCH(QString, pesos);
        QFETCH(QString, etiqueta);
        tipoCambio(tipo);
        area(QStringLiteral("AP"));
        // The dialog keeps a pointer to this object. Declaring it before the dialog means that it
        // is destroyed after it, so the pointer stays valid for the dialog's whole life; the other
        // tests keep the same order.
        Origen o;
        registrando(o, QStringLiteral("1000"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        QCOMPARE(dlg.Combobox5->text(), etiqueta);
        dlg.CEdit3->setValue(m(dolares));
        // One peso on top shows that the four decimals survive in the sum received: 175.5148 + 1 =
        // 176.5148, with no rounding to centavos on the way.
        dlg.CEdit4->setValue(m(QStringLiteral("1")));
        // No box handler ran after the assignments, so the recalculation is asked for directly.
        dlg.Totales();
        QCOMPARE(dlg.Dolares, m(pesos));
        QCOMPARE(dlg.CEdit7->value(), m(pesos) + m(QStringLiteral("1")));
        QCOMPARE(dlg.valores().dolaresEnPesos, m(pesos));
        QCOMPARE(s.count(), 0);
    }

    void diferencia_data()
    {
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("diferencia");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("imprimir");
        QTest::addColumn<QString>("falta");
        // The note is 500 in these rows. The difference stops at zero when more is handed over:
        // 600 gives difference 0 and change 100, not a difference of -100.
        QTest::newRow("exacto") << "500"
                                << "0"
                                << "0" << true << "";
        QTest::newRow("un centavo menos") << "499.99"
                                          << "0.01"
                                          << "0" << false << "Falta por pagar: $0.01";
        QTest::newRow("corto") << "350"
                               << "150"
                               << "0" << false << "Falta por pagar: $150.00";
        // With nothing entered the whole 500 is missing, yet no shortage line is expected; that
        // line is for a payment already begun.
        QTest::newRow("nada aún") << "0"
                                  << "500"
                                  << "0" << false << "";
        QTest::newRow("con cambio") << "600"
                                    << "0"
                                    << "100" << true << "";
    }
    void diferencia()
    {
        QFETCH(QString, pesos);
        QFETCH(QString, diferencia);
        QFETCH(QString, cambio);
        QFETCH(bool, imprimir);
        QFETCH(QString, falta);
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        // The state right after opening: the full amount to pay, the print button off and the
        // pesos box active, before any money is entered.
        QCOMPARE(dlg.height(), TFRM401_3::AltoPago);
        QCOMPARE(dlg.CEdit8->value(), m(QStringLiteral("500")));
        QVERIFY(!dlg.BitBtn1->isEnabled());
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit4"));
        dlg.CEdit4->setValue(m(pesos));
        // Enter recalculates and, once the money covers the note, also moves on to the print
        // button.
        dlg.CEdit4KeyEnter();
        QCOMPARE(dlg.CEdit9->value(), m(diferencia));
        QCOMPARE(dlg.CEdit10->value(), m(cambio));
        QCOMPARE(dlg.BitBtn1->isEnabled(), imprimir);
        if (imprimir)
            QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("BitBtn1"));
        // A short payment says what it lacks; the line goes once the money covers the note.
        QCOMPARE(dlg.LabelFalta->isHidden(), falta.isEmpty());
        QCOMPARE(dlg.LabelFalta->text(), falta);
        // The payment is raised to the full 500 to see the line go, then put back to the row's
        // amount, because the acceptance below must judge that amount.
        if (!falta.isEmpty()) {
            dlg.CEdit4->setValue(m(QStringLiteral("500")));
            dlg.CEdit4KeyEnter();
            QVERIFY(dlg.LabelFalta->isHidden());
            dlg.CEdit4->setValue(m(pesos));
            dlg.CEdit4KeyEnter();
        }

        // Calling the handler directly gets past the disabled button. With 499.99 it must refuse
        // by itself, leaving Ban false, and it does so without a message.
        dlg.BitBtn1Click();
        QCOMPARE(dlg.Ban, imprimir);
        QCOMPARE(dlg.valores().aceptado, imprimir);
        QCOMPARE(dlg.valores().cambio, m(cambio));
        QCOMPARE(s.count(), 0);
    }

    // A card amount typed before the card kind is taken back and the kind asked for,
    // unless the window is only showing a note.
    void tarjetaAntesDelTipo_data()
    {
        // The amount can arrive by assignment or key by key, and both must end alike. The third
        // row sets Ban_FP, where the correction happens in silence.
        QTest::addColumn<bool>("tecleado");
        QTest::addColumn<bool>("banFP");
        QTest::newRow("asignado") << false << false;
        QTest::newRow("tecleado") << true << false;
        QTest::newRow("con Ban_FP") << false << true;
    }
    void tarjetaAntesDelTipo()
    {
        QFETCH(bool, tecleado);
        QFETCH(bool, banFP);
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        o.ban = banFP;
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        // isVisibleTo(&dlg) tells whether the panel would show if the dialog were shown, so the
        // check works with the window closed.
        QVERIFY(!dlg.Panel4->isVisibleTo(&dlg));
        QCOMPARE(dlg.RadioGroup2->itemIndex(), -1);
        // Typing sends three separate keys, yet the checks below expect one single message and a
        // box back at zero, the same as for one assignment.
        if (tecleado)
            QTest::keyClicks(dlg.CEdit2, QStringLiteral("100"));
        else
            dlg.CEdit2->setValue(m(QStringLiteral("100")));
        QVERIFY(dlg.Panel4->isVisibleTo(&dlg));
        QCOMPARE(dlg.CEdit2->value(), Currency());
        // With Ban_FP the panel still appears and the amount is still taken back; just the message
        // is missing. The steps after this follow from the message, so the row ends here.
        if (banFP) {
            QCOMPARE(s.count(), 0);
            return;
        }
        QCOMPARE(s.texts(), QStringList{kTipoTarjeta});
        QCOMPARE(s.last().kind, Messages::Kind::Information);
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("RadioGroup2"));

        // With the kind chosen the amount stands and goes back to the card box.
        dlg.RadioGroup2->boton(1)->click();
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit2"));
        dlg.CEdit2->setValue(m(QStringLiteral("100")));
        QCOMPARE(dlg.CEdit2->value(), m(QStringLiteral("100")));
        QCOMPARE(dlg.valores().tipoTarjeta, 1);
        // The count stays at 1 from before: the second entry of 100 caused no new message.
        QCOMPARE(s.count(), 1);

        // Leaving it at 0 drops the kind and hides the panel.
        dlg.CEdit2->setValue(Currency());
        dlg.CEdit2Exit();
        QCOMPARE(dlg.RadioGroup2->itemIndex(), -1);
        QVERIFY(!dlg.Panel4->isVisibleTo(&dlg));
    }

    void tarjetaEnter_data()
    {
        QTest::addColumn<QString>("tarjeta");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QString>("diferencia");
        QTest::addColumn<QString>("activo");
        QTest::addColumn<QStringList>("mensajes");
        // The note is 500. A card of 600 is refused and set back to 0, so the difference is the
        // full 500 again and the card box stays active for another try.
        QTest::newRow("excede") << "600"
                                << "0"
                                << "500"
                                << "CEdit2" << QStringList{kTarjetaExcede};
        // A partial card leaves 500 − 200 = 300 to pay and goes on to the dollars box.
        QTest::newRow("parcial") << "200"
                                 << "200"
                                 << "300"
                                 << "CEdit3" << QStringList{};
        // A card that covers the note skips the other boxes and goes straight to the print button;
        // being equal to the amount is allowed.
        QTest::newRow("todo") << "500"
                              << "500"
                              << "0"
                              << "BitBtn1" << QStringList{};
    }
    void tarjetaEnter()
    {
        QFETCH(QString, tarjeta);
        QFETCH(QString, queda);
        QFETCH(QString, diferencia);
        QFETCH(QString, activo);
        QFETCH(QStringList, mensajes);
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        // The kind must be chosen before the amount, or the amount would be taken back and a
        // different message shown.
        dlg.RadioGroup2->setItemIndex(0);
        dlg.CEdit2->setValue(m(tarjeta));
        dlg.CEdit2KeyEnter();
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(dlg.CEdit2->value(), m(queda));
        QCOMPARE(dlg.CEdit9->value(), m(diferencia));
        QCOMPARE(nombre(dlg.ActiveControl()), activo);
    }

    // Leaving the card box with Tab recalculates at once, as leaving the dollars or the
    // pesos does: the difference the cashier reads is already the card's. A card over the
    // amount is refused on leaving as on Enter.
    void tarjetaAlSalir_data()
    {
        QTest::addColumn<QString>("tarjeta");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QString>("diferencia");
        QTest::addColumn<QStringList>("mensajes");
        QTest::newRow("parcial") << "200"
                                 << "200"
                                 << "300" << QStringList{};
        QTest::newRow("todo") << "500"
                              << "500"
                              << "0" << QStringList{};
        QTest::newRow("excede") << "600"
                                << "0"
                                << "500" << QStringList{kTarjetaExcede};
    }
    void tarjetaAlSalir()
    {
        QFETCH(QString, tarjeta);
        QFETCH(QString, queda);
        QFETCH(QString, diferencia);
        QFETCH(QStringList, mensajes);
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        // This case needs true focus changes, which Qt delivers to an active window, so the dialog
        // is really shown. FormActivate is not called by hand: showing the dialog runs the
        // opening.
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Waits for the opening to finish and settle on the pesos box; keys sent earlier could be
        // overtaken by its own change of focus.
        QTRY_VERIFY(dlg.CEdit4->hasFocus());
        QCOMPARE(dlg.CEdit9->value(), m(QStringLiteral("500")));
        dlg.RadioGroup2->boton(1)->click();
        QTRY_VERIFY(dlg.CEdit2->hasFocus());
        QTest::keyClicks(dlg.CEdit2, tarjeta);
        // The Tab takes the focus out of the box, and that alone must run the exit handler; no
        // handler is called from here.
        QTest::keyClick(dlg.CEdit2, Qt::Key_Tab);
        QCOMPARE(s.texts(), mensajes);
        QCOMPARE(dlg.CEdit2->value(), m(queda));
        QCOMPARE(dlg.CEdit9->value(), m(diferencia));
        // The button follows the difference: on for the card of 500, off for 200 and for the
        // refused 600.
        QCOMPARE(dlg.BitBtn1->isEnabled(), m(diferencia) == Currency());
        // After a refusal the focus must return to the card box although Tab was already moving it
        // on. The check retries because that return may come a moment later.
        if (!mensajes.isEmpty())
            QTRY_VERIFY(dlg.CEdit2->hasFocus());
        dlg.reject();
    }

    // The whole amount on the card and more in another currency: a warning, nothing changes.
    void tarjetaIgualAlTotal()
    {
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        dlg.RadioGroup2->setItemIndex(0);
        // The card covers the 500 by itself, so the 20 pesos are pure excess: 520 received and a
        // change of 20. The warning leaves that change as it is.
        dlg.CEdit2->setValue(m(QStringLiteral("500")));
        dlg.CEdit4->setValue(m(QStringLiteral("20")));
        dlg.CEdit4Exit();
        QCOMPARE(s.texts(), QStringList{kTarjetaIgual});
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QCOMPARE(dlg.CEdit10->value(), m(QStringLiteral("20")));
    }

    // Choosing the cheque zeroes what was entered; the cheque then clears the rest.
    void cheque()
    {
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        QVERIFY(!dlg.CEdit5->isEnabled());
        dlg.CEdit3->setValue(m(QStringLiteral("5")));
        dlg.CEdit4->setValue(m(QStringLiteral("100")));
        dlg.Totales();
        // 5 dollars at 17.50 are 87.50, plus 100 pesos make 187.50. It proves that there was
        // something for the cheque to clear.
        QCOMPARE(dlg.CEdit7->value(), m(QStringLiteral("187.5")));

        dlg.RadioGroup1->boton(1)->click();
        // The computed boxes are cleared along with the entered ones. The difference then reads
        // zero with nothing paid, so zero alone must not enable the print button, which is checked
        // a few lines below.
        for (auto* e : {dlg.CEdit2, dlg.CEdit3, dlg.CEdit4, dlg.CEdit5, dlg.CEdit7, dlg.CEdit9, dlg.CEdit10})
            QCOMPARE(e->value(), Currency());
        QVERIFY(!dlg.CEdit2->isEnabled() && !dlg.CEdit3->isEnabled() && !dlg.CEdit4->isEnabled());
        QVERIFY(dlg.CEdit5->isEnabled());
        QVERIFY(dlg.Panel2->isVisibleTo(&dlg));
        QVERIFY(!dlg.BitBtn1->isEnabled());
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("Edit1"));

        // The bank and the number are typed in small letters and expected in capitals from
        // valores().
        QTest::keyClicks(dlg.Edit1, QStringLiteral("banorte"));
        dlg.Edit1KeyEnter();
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("Edit2"));
        // Edit2 is passed over without text. The cheque number that valores() returns comes from
        // Edit3, and Enter there leads to the amount.
        QTest::keyClicks(dlg.Edit3, QStringLiteral("a1234"));
        dlg.Edit3KeyEnter();
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit5"));
        // In cheque mode the cheque box is the one that can be filled, so it carries the whole 500
        // and brings the difference to zero.
        dlg.CEdit5->setValue(m(QStringLiteral("500")));
        dlg.CEdit5KeyEnter();
        QCOMPARE(dlg.CEdit9->value(), Currency());
        QVERIFY(dlg.BitBtn1->isEnabled());
        const ValoresFormaPago v = dlg.valores();
        QVERIFY(v.conCheque);
        QCOMPARE(v.banco, QStringLiteral("BANORTE"));
        QCOMPARE(v.numCheque, QStringLiteral("A1234"));
        QCOMPARE(v.cheque, m(QStringLiteral("500")));

        // Back to cash: the bank data go.
        dlg.RadioGroup1->boton(0)->click();
        QVERIFY(dlg.Edit1->text().isEmpty() && dlg.Edit3->text().isEmpty());
        QVERIFY(!dlg.Panel2->isVisibleTo(&dlg));
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit4"));
        QCOMPARE(s.count(), 0);
    }

    // The four openings of a note being registered (lines' sum 1000; with a 10 % benefit
    // the window's total is 900 and its benefit 100).
    void aperturas_data()
    {
        QTest::addColumn<int>("desc");
        QTest::addColumn<QString>("dirigido");
        QTest::addColumn<int>("respuesta"); // -1: no question
        QTest::addColumn<int>("alto");
        QTest::addColumn<bool>("franja");
        QTest::addColumn<bool>("prestacion");
        QTest::addColumn<bool>("izquierda");
        QTest::addColumn<bool>("anticipoEditable");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QString>("pagar");
        QTest::addColumn<QString>("activo");
        // Area "AP" with no benefit: no question, no strip, and the cashier starts at the pesos.
        QTest::newRow("sin prestacion ni anticipo") << 0 << "AP" << -1 << 435 << false << false << false << false << "0"
                                                    << "1000"
                                                    << "CEdit4";
        // Answering no still leaves the advance visible and editable with the whole 1000 in it.
        // The answer just decides where the cashier starts: the pesos for no, the advance for yes.
        QTest::newRow("anticipo, no lo da") << 0 << "ES" << 0 << 485 << true << false << false << true << "1000"
                                            << "1000"
                                            << "CEdit4";
        QTest::newRow("anticipo, si lo da") << 0 << "ES" << 1 << 485 << true << false << false << true << "1000"
                                            << "1000"
                                            << "CEdit0";
        // The advance box holds the lines' sum of 1000 although it is covered and read-only, while
        // the amount to pay is the 900 left after the benefit.
        QTest::newRow("prestacion sin anticipo") << 10 << "AP" << -1 << 492 << true << true << false << false << "1000"
                                                 << "900"
                                                 << "CEdit4";
        // With both on show the benefit moves to the left, and the advance starts from the
        // window's total of 900 and not from the lines' 1000.
        QTest::newRow("prestacion y anticipo, si lo da")
            << 10 << "ES" << 1 << 485 << true << true << true << true << "900"
            << "900"
            << "CEdit0";
        // Answering no with a benefit gives up the advance altogether: it becomes 0, read-only and
        // covered. Without a benefit the same answer leaves it editable.
        QTest::newRow("prestacion y anticipo, no lo da")
            << 10 << "ES" << 0 << 485 << true << true << false << false << "0"
            << "900"
            << "CEdit4";
    }
    void aperturas()
    {
        QFETCH(int, desc);
        QFETCH(QString, dirigido);
        QFETCH(int, respuesta);
        QFETCH(int, alto);
        QFETCH(bool, franja);
        QFETCH(bool, prestacion);
        QFETCH(bool, izquierda);
        QFETCH(bool, anticipoEditable);
        QFETCH(QString, anticipo);
        QFETCH(QString, pagar);
        QFETCH(QString, activo);
        area(dirigido);
        Origen o;
        registrando(o, QStringLiteral("1000"), desc);
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        // An answer is queued just for the rows that expect the question. The check for unanswered
        // entries after the opening then fails if the dialog did not ask.
        if (respuesta >= 0)
            s.answer(respuesta == 1);
        dlg.FormActivate();
        QCOMPARE(s.texts(), respuesta >= 0 ? QStringList{kPregunta} : QStringList{});
        QCOMPARE(s.unanswered(), 0);
        QCOMPARE(dlg.height(), alto);
        QCOMPARE(dlg.Panel3->isVisibleTo(&dlg), franja);
        QCOMPARE(dlg.Panel6->isVisibleTo(&dlg), prestacion);
        QCOMPARE(dlg.alineacionPrestacion() == TFRM401_3::Alineacion::Izquierda, izquierda);
        // A right-aligned benefit covers the advance.
        QCOMPARE(dlg.CEdit0->isVisibleTo(&dlg), franja && (!prestacion || izquierda));
        QCOMPARE(dlg.CEdit0->isReadOnly(), !anticipoEditable);
        QCOMPARE(dlg.CEdit0->value(), m(anticipo));
        // The total box shows the window's own figure, already reduced by the benefit: 900 in the
        // rows with 10 %, 1000 in the others.
        QCOMPARE(dlg.CEdit1->value(), o.total);
        QVERIFY(dlg.CEdit1->isReadOnly());
        QCOMPARE(dlg.CEdit8->value(), m(pagar));
        QCOMPARE(dlg.CEdit9->value(), m(pagar));
        QCOMPARE(dlg.CEdit11->value(), prestacion ? m(QStringLiteral("100")) : Currency());
        QCOMPARE(dlg.Label14->text(), o.etiqueta);
        QCOMPARE(nombre(dlg.ActiveControl()), activo);
        QVERIFY(!dlg.BitBtn1->isEnabled());
        // Both count as visible when the benefit is on the left. On the right it covers the
        // advance, and valores() must say so.
        QCOMPARE(dlg.valores().anticipoYPrestacionVisibles, prestacion && izquierda);
    }

    // The advances the dialog refuses (lines' sum and total 1000, no benefit).
    void anticipoRechazado_data()
    {
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<int>("ocultadas");
        // An advance equal to the note is refused as well as a larger one: it has to be strictly
        // less than the 1000. The box keeps the amount to be corrected.
        QTest::newRow("igual al total") << "1000" << kAnticipoMenor << "1000" << 0;
        QTest::newRow("cero") << "0" << kAnticipoCero << "1000" << 0;
        // Above the lines' sum the box keeps the 1200 typed, and the window is told to hide its
        // advance line. Zero and negative amounts go back to 1000 instead and make no such call.
        QTest::newRow("mayor que las lineas") << "1200" << kAnticipoMenor << "1200" << 1;
        QTest::newRow("negativo") << "-50" << kAnticipoNegativo << "1000" << 0;
    }
    void anticipoRechazado()
    {
        QFETCH(QString, anticipo);
        QFETCH(QString, mensaje);
        QFETCH(QString, queda);
        QFETCH(int, ocultadas);
        area(QStringLiteral("ES"));
        // A taken advance is spread over these lines, so a line must be there for the test to see
        // that a refused one wrote nothing.
        lineas({QStringLiteral("1000")});
        Origen o;
        registrando(o, QStringLiteral("1000"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        // The script answers yes to the opening's question.
        Messages::Script s{true};
        dlg.FormActivate();
        // Drops the opening's question from the record, so the comparison that follows sees the
        // refusal alone.
        s.clear();
        dlg.CEdit0->setValue(m(anticipo));
        dlg.CEdit0KeyEnter();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(s.last().kind, Messages::Kind::Warning);
        QCOMPARE(dlg.CEdit0->value(), m(queda));
        QCOMPARE(o.ocultadas, ocultadas);
        // A refusal must leave no trace: no advance line, the same total in the window, the same
        // amount to pay and no share in the work table.
        QVERIFY(!o.linea);
        QCOMPARE(o.total, m(QStringLiteral("1000")));
        QCOMPARE(dlg.CEdit8->value(), m(QStringLiteral("1000")));
        QCOMPARE(porcentajes(), QStringList{QStringLiteral("0")});
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit0"));

        // Nor can the advance be left while it still is the whole note.
        s.clear();
        // Enter is not the only way out of the box. Leaving it with the whole 1000 meets the same
        // refusal.
        dlg.CEdit0->setValue(m(QStringLiteral("1000")));
        dlg.CEdit0Exit();
        QCOMPARE(s.texts(), QStringList{kAnticipoMenor});
    }

    // Lines' sum 1000, benefit 10 % (window total 900), advance 300.
    void anticipoConPrestacion()
    {
        area(QStringLiteral("ES"));
        lineas({QStringLiteral("1000")});
        Origen o;
        registrando(o, QStringLiteral("1000"), 10);
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s{true};
        dlg.FormActivate();
        // Ten percent now applies to the advance: the benefit is 30 and the amount to pay 300 − 30
        // = 270. The balance is the lines' 1000 − 300 = 700, taken before any benefit.
        dlg.CEdit0->setValue(m(QStringLiteral("300")));
        dlg.CEdit0KeyEnter();
        QCOMPARE(s.texts(), QStringList{kPregunta});
        QCOMPARE(dlg.CEdit11->value(), m(QStringLiteral("30")));
        QCOMPARE(dlg.CEdit1->value(), m(QStringLiteral("270")));
        QCOMPARE(dlg.CEdit8->value(), m(QStringLiteral("270")));
        QCOMPARE(dlg.CEdit9->value(), m(QStringLiteral("270")));
        QCOMPARE(dlg.CEdit6->value(), m(QStringLiteral("700")));
        // The window received the recalculated benefit and total through its setters; before the
        // Enter they were 100 and 900.
        QCOMPARE(o.prest, m(QStringLiteral("30")));
        QCOMPARE(o.total, m(QStringLiteral("270")));
        QVERIFY(o.linea);
        // The window's advance line shows the full 300, not the 270 to be paid.
        QCOMPARE(o.lineaAnticipo, m(QStringLiteral("300")));
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("CEdit4"));
        // One line takes the whole advance.
        QCOMPARE(porcentajes(), QStringList{QStringLiteral("300")});

        // 270 pesos pay exactly what the advance costs after its benefit, so the note can be
        // accepted although the lines add up to 1000.
        dlg.CEdit4->setValue(m(QStringLiteral("270")));
        dlg.CEdit4KeyEnter();
        dlg.BitBtn1Click();
        QVERIFY(dlg.Ban);
        const ValoresFormaPago v = dlg.valores();
        QCOMPARE(v.anticipo, m(QStringLiteral("300")));
        QCOMPARE(v.prestacion, m(QStringLiteral("30")));
        QCOMPARE(v.saldo, m(QStringLiteral("700")));
        QVERIFY(v.anticipoYPrestacionVisibles);
        // The one message is still the opening's question; neither taking the advance nor
        // accepting added another.
        QCOMPARE(s.count(), 1);
    }

    // Taking another advance: the balance comes from the lines, and the same advance
    // again is not mistaken for the whole note.
    void anticipoReingresado()
    {
        area(QStringLiteral("ES"));
        lineas({QStringLiteral("1000")});
        Origen o;
        registrando(o, QStringLiteral("1000"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s{true};
        dlg.FormActivate();
        s.clear();
        // After the first round the window's total is 300. A limit taken from it would refuse the
        // 400 and then mistake things again, so the limit must be the lines' 1000. The balances
        // run 700, 600, 700.
        for (const char* anticipo : {"300", "400", "300"}) {
            dlg.CEdit0->setValue(m(QLatin1String(anticipo)));
            dlg.CEdit0KeyEnter();
            QCOMPARE(s.count(), 0);
            QCOMPARE(dlg.CEdit1->value(), m(QLatin1String(anticipo)));
            QCOMPARE(dlg.CEdit8->value(), m(QLatin1String(anticipo)));
            QCOMPARE(dlg.CEdit6->value(), m(QStringLiteral("1000")) - m(QLatin1String(anticipo)));
            QCOMPARE(o.total, m(QLatin1String(anticipo)));
            QCOMPARE(o.lineaAnticipo, m(QLatin1String(anticipo)));
            // The shares are replaced and not added up: after 300 and 400 the line holds 400, not
            // 700.
            QCOMPARE(porcentajes(), QStringList{QLatin1String(anticipo)});
        }
        // Once taken, the advance can be left.
        dlg.CEdit0Exit();
        QCOMPARE(s.count(), 0);
    }

    void reparto_data()
    {
        QTest::addColumn<QStringList>("totales");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QStringList>("partes");
        QTest::newRow("una linea") << QStringList{"450"} << "300" << QStringList{"300"};
        // The first two shares are 333.33 × 100 / 1000 = 33.333 and 333.33 × 200 / 1000 = 66.666,
        // rounded to 33.33 and 66.67. The last line takes what is left, 333.33 − 33.33 − 66.67 =
        // 233.33.
        QTest::newRow("tres lineas") << QStringList{"100", "200", "700"} << "333.33"
                                     << QStringList{"33.33", "66.67", "233.33"};
        // Three equal thirds round to 33.33 and would lose a centavo; the last line gets it and
        // reads 33.34. The advance may exceed the lines here, since this function just divides and
        // does not judge.
        QTest::newRow("tercios") << QStringList{"1", "1", "1"} << "100" << QStringList{"33.33", "33.33", "33.34"};
        // Half of 0.03 is 0.015, a tie that goes to the even 0.02, so 0.01 remains for the last
        // line.
        QTest::newRow("medio centavo al par") << QStringList{"1", "1"} << "0.03" << QStringList{"0.02", "0.01"};
        // Half of 0.01 is 0.005, a tie that goes to the even 0.00, and the last line takes the
        // whole centavo.
        QTest::newRow("medio centavo al par, abajo") << QStringList{"1", "1"} << "0.01" << QStringList{"0", "0.01"};
        // A sum of zero gives no proportion to divide by. The first share is 0 and the last line
        // carries the whole 10.
        QTest::newRow("lineas en cero") << QStringList{"0", "0"} << "10" << QStringList{"0", "10"};
        // With no lines there is nobody to take the advance, so the result is empty.
        QTest::newRow("sin lineas") << QStringList{} << "10" << QStringList{};
    }
    void reparto()
    {
        QFETCH(QStringList, totales);
        QFETCH(QString, anticipo);
        QFETCH(QStringList, partes);
        QList<Currency> t;
        for (const QString& x : totales)
            t << m(x);
        QStringList got;
        Currency suma;
        for (Currency c : caja::repartirAnticipo(t, m(anticipo))) {
            got << c.toString();
            suma += c;
        }
        QCOMPARE(got, partes);
        // The sum is checked when there are lines; for the empty list it stays at 0 and cannot
        // equal the 10.
        if (!totales.isEmpty())
            QCOMPARE(suma, m(anticipo));
    }

    // The shares written to the work table add up to the advance.
    void repartoEnLaTabla()
    {
        area(QStringLiteral("ES"));
        lineas({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("700")});
        Origen o;
        registrando(o, QStringLiteral("1000"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s{true};
        dlg.FormActivate();
        // The same amounts as in the three-line row of reparto(), this time taken with Enter and
        // read back from the table.
        dlg.CEdit0->setValue(m(QStringLiteral("333.33")));
        dlg.CEdit0KeyEnter();
        QCOMPARE(s.count(), 1);
        QCOMPARE(porcentajes(), (QStringList{"33.33", "66.67", "233.33"}));
    }

    // A consulted note in the read-only view: its own payment and rate, every amount box
    // read-only; the payment window's print button untouched, the cancellation window's
    // enabled once the money covers the note.
    void consulta_data()
    {
        QTest::addColumn<bool>("cancelacion");
        QTest::addColumn<int>("nota");
        QTest::addColumn<QString>("dirigido");
        QTest::addColumn<int>("alto");
        QTest::addColumn<QString>("anticipo");
        QTest::addColumn<QString>("pagar");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("imprimir");
        // Both windows show note 900 with the same money. They differ in height and in the button,
        // which the cancellation may use because 652.50 covers 632.50.
        QTest::newRow("pago") << false << 900 << "AP" << 435 << "0"
                              << "632.5"
                              << "20" << false;
        QTest::newRow("cancelacion") << true << 900 << "AP" << 445 << "0"
                                     << "632.5"
                                     << "20" << true;
        // For an advance the amount to pay is its 400, not the note's 632.50. The change stays at
        // the recorded 20; it is not worked out again as 652.50 − 400 = 252.50.
        QTest::newRow("pago de anticipo") << false << 901 << "ES" << 485 << "400"
                                          << "400"
                                          << "20" << false;
    }
    void consulta()
    {
        QFETCH(bool, cancelacion);
        QFETCH(int, nota);
        QFETCH(QString, dirigido);
        QFETCH(int, alto);
        QFETCH(QString, anticipo);
        QFETCH(QString, pagar);
        QFETCH(QString, cambio);
        QFETCH(bool, imprimir);
        // The dialog reads a consulted note from datasets that its window has already opened and
        // positioned. The test plays that part for the note, its payment and its advance.
        kadmo::Dataset* notas = DMIngresosCaja->CargaRegistrovtas;
        notas->close();
        notas->paramByName(QStringLiteral("CAJA")).setAsInteger(1);
        notas->paramByName(QStringLiteral("FECHA")).setAsDate(QDate::currentDate());
        notas->open();
        QVERIFY(notas->locate(QStringLiteral("NOTA_VTA"), nota));
        kadmo::Dataset* forma = DMIngresosCaja->FormaPago1;
        forma->close();
        forma->paramByName(QStringLiteral("CAJA")).setAsInteger(1);
        forma->paramByName(QStringLiteral("NOTA")).setAsInteger(nota);
        forma->open();
        kadmo::Dataset* anticipos = DMOdonto->Anticipos1;
        anticipos->close();
        // The receipt is box, hyphen and note: "1-901" finds the advance stored at the start,
        // while "1-900" finds no row.
        anticipos->paramByName(QStringLiteral("RECIBO")).setValue(QStringLiteral("1-%1").arg(nota));
        anticipos->open();
        area(dirigido);

        Origen o;
        o.cancelacion = cancelacion;
        o.consulta = true;
        o.ban = true;
        o.lineas = m(QStringLiteral("632.5"));
        o.total = m(QStringLiteral("632.5"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        // The read-only view is set before the opening, and the opening must fill the boxes
        // without making them editable or moving away from BitBtn2.
        dlg.DisableControls();
        dlg.setActiveControl(dlg.BitBtn2);
        Messages::Script s;
        dlg.FormActivate();
        QCOMPARE(s.count(), 0);
        QVERIFY(!dlg.falloApertura());
        QCOMPARE(dlg.height(), alto);
        QCOMPARE(dlg.CEdit2->value(), m(QStringLiteral("100")));
        QCOMPARE(dlg.CEdit3->value(), m(QStringLiteral("10")));
        // The pesos appear as they were handed over: the 300 kept plus the 20 of change.
        QCOMPARE(dlg.CEdit4->value(), m(QStringLiteral("320")));
        QCOMPARE(dlg.CEdit5->value(), m(QStringLiteral("50")));
        // The note's own rate, not the control row's 17.50.
        QCOMPARE(dlg.Combobox5->text(), QStringLiteral("$ 18.25"));
        // 10 dollars at 18.25 are 182.50; at the control row's 17.50 they would be 175.
        QCOMPARE(dlg.Dolares, m(QStringLiteral("182.5")));
        // 100 + 182.50 + 320 + 50 = 652.50, which is 20 over the note and matches its change.
        QCOMPARE(dlg.CEdit7->value(), m(QStringLiteral("652.5")));
        QCOMPARE(dlg.CEdit0->value(), m(anticipo));
        QCOMPARE(dlg.CEdit8->value(), m(pagar));
        QCOMPARE(dlg.CEdit10->value(), m(cambio));
        QCOMPARE(dlg.BitBtn1->isEnabled(), imprimir);
        QCOMPARE(nombre(dlg.ActiveControl()), QStringLiteral("BitBtn2"));
        const QList<TFRM401_3::CurrencyEdit*> todas
            = {dlg.CEdit0, dlg.CEdit1, dlg.CEdit2, dlg.CEdit3, dlg.CEdit4,  dlg.CEdit5,
               dlg.CEdit6, dlg.CEdit7, dlg.CEdit8, dlg.CEdit9, dlg.CEdit10, dlg.CEdit11};
        for (TFRM401_3::CurrencyEdit* e : todas)
            QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));

        // Nothing of a consulted note is written by an Enter in the advance.
        dlg.CEdit0KeyEnter();
        QCOMPARE(o.total, m(QStringLiteral("632.5")));
        QVERIFY(!o.linea);

        // Editable again as designed: the amounts received, not the computed ones.
        dlg.EnableControls();
        for (TFRM401_3::CurrencyEdit* e : {dlg.CEdit2, dlg.CEdit3, dlg.CEdit4, dlg.CEdit5, dlg.CEdit6})
            QVERIFY2(!e->isReadOnly(), qPrintable(e->objectName()));
        for (TFRM401_3::CurrencyEdit* e : {dlg.CEdit1, dlg.CEdit7, dlg.CEdit8, dlg.CEdit9, dlg.CEdit10, dlg.CEdit11})
            QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
        // Making the boxes editable does not bring back the control row's rate; the values still
        // carry the note's own.
        QCOMPARE(dlg.valores().tipoCambio, m(QStringLiteral("18.25")));
    }

    // Negative amounts are refused where they are typed, and never accepted.
    void negativos_data()
    {
        QTest::addColumn<QString>("caja");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("tarjeta") << "CEdit2"
                                 << "Tarjeta";
        QTest::newRow("dolares") << "CEdit3"
                                 << "Dolares";
        QTest::newRow("pesos") << "CEdit4"
                               << "Pesos";
        QTest::newRow("cheque") << "CEdit5"
                                << "Cheque";
    }
    void negativos()
    {
        QFETCH(QString, caja);
        QFETCH(QString, nombre);
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        // The card kind is chosen beforehand, so the negative card amount meets the refusal tested
        // here and not the question about the kind.
        dlg.RadioGroup2->setItemIndex(0);
        // The box is looked up by its object name; findChild gives null if none matches, hence the
        // check before its use.
        auto* e = dlg.findChild<TFRM401_3::CurrencyEdit*>(caja);
        QVERIFY(e);
        const QString mensaje
            = QStringLiteral("El importe de %1 no puede ser negativo, vuelva a intentar.").arg(nombre);
        // These tables lead from the row's box name to its exit and Enter handlers, so one body
        // serves the four boxes. A name missing from a table makes at() throw.
        const std::map<QString, void (TFRM401_3::*)()> salidas = {{"CEdit2", &TFRM401_3::CEdit2Exit},
                                                                  {"CEdit3", &TFRM401_3::CEdit3Exit},
                                                                  {"CEdit4", &TFRM401_3::CEdit4Exit},
                                                                  {"CEdit5", &TFRM401_3::CEdit5Exit}};
        const std::map<QString, void (TFRM401_3::*)()> enters = {{"CEdit2", &TFRM401_3::CEdit2KeyEnter},
                                                                 {"CEdit3", &TFRM401_3::CEdit3KeyEnter},
                                                                 {"CEdit4", &TFRM401_3::CEdit4KeyEnter},
                                                                 {"CEdit5", &TFRM401_3::CEdit5KeyEnter}};
        // Both tables have the same type, so the loop runs the refusal twice, once by leaving the
        // box and once by Enter, with the record cleared in between.
        for (const auto* manejadores : {&salidas, &enters}) {
            s.clear();
            // The pesos cover the 500, so the refusal cannot come from a short payment. In the
            // pesos row the negative amount simply replaces them.
            dlg.CEdit4->setValue(m(QStringLiteral("600")));
            e->setValue(m(QStringLiteral("-700")));
            (dlg.*(manejadores->at(caja)))();
            QCOMPARE(s.texts(), QStringList{mensaje});
            QCOMPARE(e->value(), Currency());
        }
        // Put there some other way, it still stops the acceptance.
        s.clear();
        dlg.CEdit4->setValue(m(QStringLiteral("600")));
        // The totals are worked out while the amounts are still good, and the negative one arrives
        // afterwards. The acceptance must therefore look at the boxes themselves and not trust the
        // last calculation.
        dlg.Totales();
        e->setValue(m(QStringLiteral("-700")));
        dlg.BitBtn1Click();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QVERIFY(!dlg.Ban);
    }

    // Without a window to work for, the dialog opens nothing and accepts nothing.
    void sinOrigen()
    {
        // No setOrigen here on purpose: the opening reports one error, and the attempt to accept
        // adds the second.
        TFRM401_3 dlg;
        Messages::Script s;
        dlg.FormActivate();
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QVERIFY(s.last().text.contains(QStringLiteral("ventana de pagos")));
        QVERIFY(!dlg.BitBtn1->isEnabled());
        dlg.CEdit4->setValue(m(QStringLiteral("100")));
        dlg.BitBtn1Click();
        QVERIFY(!dlg.Ban);
        QCOMPARE(s.count(), 2);
    }

    // A note whose payment cannot be read: said in Spanish, and the print button stays off.
    void falloApertura()
    {
        // With its dataset closed, the stored payment cannot be read. The cancellation flag makes
        // this a consultation, which is what sends the opening to that dataset.
        DMIngresosCaja->FormaPago1->close();
        area(QStringLiteral("AP"));
        Origen o;
        o.cancelacion = true;
        o.total = m(QStringLiteral("500"));
        o.lineas = o.total;
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.last().kind, Messages::Kind::Error);
        QVERIFY(s.last().text.startsWith(QStringLiteral("No fue posible leer los datos de la forma de pago")));
        // The cashier's text leaves out the dataset's name; it goes in the details, where it helps
        // to find the cause.
        QVERIFY(!s.last().text.contains(QStringLiteral("FormaPago1")));
        QVERIFY2(s.last().details.contains(QStringLiteral("FormaPago1")), qPrintable(s.last().details));
        QVERIFY(dlg.falloApertura());
        // 600 would cover the 500 and normally enable the button. After a failed opening neither
        // the recalculation nor a direct call to the handler may let the note through.
        dlg.CEdit4->setValue(m(QStringLiteral("600")));
        dlg.Totales();
        QVERIFY(!dlg.BitBtn1->isEnabled());
        dlg.BitBtn1Click();
        QVERIFY(!dlg.Ban);
    }

    // Nothing to pay is accepted only when the note owes nothing.
    void nadaQuePagar_data()
    {
        QTest::addColumn<int>("desc");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("acepta");
        // A negative percent brings the dialog to an amount to pay of zero while the note still
        // owes 500. That must be refused with one message, whereas a note of 0 is accepted in
        // silence.
        QTest::newRow("debe y no hay importe") << -5 << "500" << false;
        QTest::newRow("no debe") << 0 << "0" << true;
    }
    void nadaQuePagar()
    {
        QFETCH(int, desc);
        QFETCH(QString, total);
        QFETCH(bool, acepta);
        area(QStringLiteral("AP"));
        Origen o;
        // The fields are filled by hand because registrando() would derive a benefit of -25 and a
        // total of 525 from the -5 percent.
        o.desc = desc;
        o.total = m(total);
        o.lineas = o.total;
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.FormActivate();
        QCOMPARE(dlg.CEdit8->value(), Currency());
        dlg.BitBtn1Click();
        QCOMPARE(dlg.Ban, acepta);
        QCOMPARE(s.count(), acepta ? 0 : 1);
    }

    // An advance typed but never applied is not accepted as paid.
    void anticipoSinAplicar()
    {
        area(QStringLiteral("ES"));
        lineas({QStringLiteral("1000")});
        Origen o;
        registrando(o, QStringLiteral("1000"), 10);
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s{true};
        dlg.FormActivate();
        s.clear();
        dlg.CEdit0->setValue(m(QStringLiteral("500")));
        dlg.CEdit0Exit(); // the benefit makes the total differ from the lines: it may be left
        QCOMPARE(s.count(), 0);
        // The 900 pesos cover the amount worked out at the opening, so the money is in order. What
        // stops the acceptance is the 500 in the advance box, which was never applied with Enter.
        dlg.CEdit4->setValue(m(QStringLiteral("900")));
        dlg.CEdit4KeyEnter();
        dlg.BitBtn1Click();
        QVERIFY(!dlg.Ban);
        QCOMPARE(s.count(), 1);
        QVERIFY(s.last().text.startsWith(QStringLiteral("La cantidad de anticipo cambió")));
        // Enter applies the 500: the benefit becomes 50 and the amount to pay 450. The pesos
        // already entered cover that, so the second attempt goes through.
        dlg.CEdit0KeyEnter();
        QCOMPARE(dlg.CEdit8->value(), m(QStringLiteral("450")));
        dlg.BitBtn1Click();
        QVERIFY(dlg.Ban);
    }

    // Accepting through the modal service, and backing out: the window gets its register
    // button back either way, and its advance line is undone when the cashier backs out.
    void aceptarYCerrar()
    {
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        Messages::Script s;
        // The script takes the place of the cashier while the dialog runs modally: it opens, pays
        // and accepts, then hands back the dialog's own result. The cast holds because this test
        // runs no other dialog through the service.
        kadmo::Modal::Script modal([](QDialog* d) {
            auto* f = static_cast<TFRM401_3*>(d);
            f->FormActivate();
            f->CEdit4->setValue(m(QStringLiteral("600")));
            f->CEdit4KeyEnter();
            f->BitBtn1Click();
            return f->result();
        });
        dlg.setOrigen(&o);
        QCOMPARE(kadmo::Modal::exec(&dlg), int(QDialog::Accepted));
        QCOMPARE(modal.titles(), QStringList{QStringLiteral("Forma de Pago")});
        QVERIFY(dlg.Ban);
        QCOMPARE(dlg.valores().cambio, m(QStringLiteral("100")));
        // Accepting gives the register button back once and does not call NoEditar; that call is
        // reserved for backing out.
        QCOMPARE(o.habilitadas, 1);
        QCOMPARE(o.noEditar, 0);
        // The dialog lets go of its window when it closes, so a second use must attach it again,
        // as happens below.
        QCOMPARE(dlg.origen(), nullptr);

        // The advance line is set by hand, so that there is something for backing out to undo.
        o.linea = true;
        dlg.setOrigen(&o);
        dlg.FormActivate();
        dlg.BitBtn2Click();
        // Ban was left true by the accepted round; the second round must bring it back to false.
        QVERIFY(!dlg.Ban);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!o.linea);
        QCOMPARE(o.noEditar, 1);
        // The counter runs on from the first round, so 2 means one more call.
        QCOMPARE(o.habilitadas, 2);
        QVERIFY(dlg.BitBtn1->isEnabled());
        QCOMPARE(s.count(), 0);
    }

    // The real dialog on the screen: the opening runs when it shows, Enter and leaving a
    // box reach their handlers, Escape backs out.
    void teclasReales()
    {
        area(QStringLiteral("AP"));
        Origen o;
        registrando(o, QStringLiteral("500"));
        TFRM401_3 dlg;
        dlg.setOrigen(&o);
        Messages::Script s;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The opening runs as a result of showing the dialog, and perhaps not at once, so the
        // first value is waited for.
        QTRY_COMPARE(dlg.CEdit8->value(), m(QStringLiteral("500")));
        QTRY_VERIFY(dlg.CEdit4->hasFocus());

        // The 450 pesos leave 500 − 450 = 50 to pay, reached through the real Return key and not
        // by calling the handler.
        QTest::keyClicks(dlg.CEdit4, QStringLiteral("450"));
        QTest::keyClick(dlg.CEdit4, Qt::Key_Return);
        QCOMPARE(dlg.CEdit9->value(), m(QStringLiteral("50")));

        // Leaving the dollars recalculates (and refuses a negative amount).
        dlg.CEdit3->setFocus(Qt::TabFocusReason);
        QVERIFY(dlg.CEdit3->hasFocus());
        QTest::keyClicks(dlg.CEdit3, QStringLiteral("5"));
        dlg.CEdit4->setFocus(Qt::TabFocusReason);
        // 5 dollars at 17.50 are 87.50, and with the 450 pesos 537.50: nothing is missing and the
        // change is 37.50.
        QCOMPARE(dlg.CEdit9->value(), Currency());
        QCOMPARE(dlg.CEdit10->value(), m(QStringLiteral("37.5")));
        // The plain 5 that was typed is shown as money once the box has been left.
        QCOMPARE(dlg.CEdit3->text(), QStringLiteral("$5.00"));
        QVERIFY(dlg.BitBtn1->isEnabled());
        QCOMPARE(s.count(), 0);

        // Escape must do the same as the button for backing out, including the call to NoEditar,
        // and not merely close the window.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTRY_VERIFY(!dlg.isVisible());
        QVERIFY(!dlg.Ban);
        QCOMPARE(o.noEditar, 1);
    }
};

// The include that follows brings in the meta-object code of the test class. It is needed because
// a class with Q_OBJECT is declared in this .cpp, and Qt Test finds the private slots through it.
KADMO_TEST_MAIN(TestTFRM401_3)
#include "test_tfrm401_3.moc"
