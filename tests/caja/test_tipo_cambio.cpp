// One exchange rate per note: with a rate of more decimals than the money keeps, the
// payment-form dialog, the registration, the receipt and its duplicate use the same
// value, and the note's payment-method rows add up to what it charges; through the payment
// window, the dialog as the cashier fills it, and the clinic database.
#include "importe.h"
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmlocal.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/modal.h"

#include <QPushButton>
#include <QTest>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

namespace {

Currency m(const QString& texto) { return kadmo::test::importe(texto); }

QStringList filas(const QString& sql) { return filasClinica(sql); }

QString texto(const RecordingSink::Job& job, const char* name)
{
    const kadmo::ReportPageItem* i = job.document.pages.first().find(QLatin1String(name));
    return i ? i->text : QStringLiteral("<no impreso>");
}

void tipoCambio(const QString& tipo)
{
    clinica(QStringLiteral("update control set tipo_cam = cast(? as double precision) where llave = '1'"), {tipo});
}

// A general-public sale by names: `cantidad` of the price-list key `codigo` of area 6.
void venta(TFRM401& w, int codigo, int cantidad)
{
    prepararServicio(w, QStringLiteral("PG"), 6);
    w.Edit3->setText(QStringLiteral("LOPEZ"));
    w.Edit4->setText(QStringLiteral("PEREZ"));
    w.Edit5->setText(QStringLiteral("ANA"));
    w.Edit5KeyEnter();
    const QStringList precio
        = filas(QStringLiteral("select trim(descr), cast(menudeo as numeric(9,2)) from listaprecios where codigo = %1")
                    .arg(codigo));
    const QStringList partes = precio.value(0).split(QLatin1Char('|'));
    t401::linea(w, 6, codigo, codigo % 1000, partes.value(0), cantidad, partes.value(1).toDouble());
}

} // namespace

class TestTipoCambio : public QObject {
    Q_OBJECT

    Mostrador mostrador;
    RecordingSink& impresora = mostrador.impresora;
    RecordingSink& vista = mostrador.vista;

private slots:
    void initTestCase()
    {
        mostrador.abrir();
        clinica(QStringLiteral(
            "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, unimed, menudeo, prog, subsubcta, "
            "tipodeiva, porcentajeiva, clasificacioniva, vigente) values (6, 6002, 2, 'ESTUCHE DENTAL', 2, 160, "
            "'00012', 1, 1, 0, 1, 'S')"));
        mostrador.conDialogoDePago();
    }
    void cleanupTestCase() { mostrador.cerrar(); }
    void init() { mostrador.antesDeCada(); }
    void cleanup()
    {
        caja::setSalidaRecibos({});
        tipoCambio(QStringLiteral("17.5"));
    }

    void unSoloTipo_data()
    {
        QTest::addColumn<QString>("tipo");    // the control row's rate when the dialog opens
        QTest::addColumn<QString>("despues"); // ...and after it opened (another workstation); empty: unchanged
        QTest::addColumn<int>("codigo");      // the line: price-list key and quantity
        QTest::addColumn<int>("cantidad");
        QTest::addColumn<QString>("dolares"); // what the cashier types
        QTest::addColumn<QString>("pesos");
        QTest::addColumn<QString>("nota");    // the rate the note keeps
        QTest::addColumn<QString>("enPesos"); // the dollars in pesos
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<QString>("recibido"); // RECIBIDO and CAMBIO on the receipt
        QTest::addColumn<QString>("cambioImpreso");

        // The dialog once converted with every decimal (160.0005 and 0.0005 of change)
        // and the registration recorded the dollars at 16.0000 less that change: 159.9995.
        QTest::newRow("160 en dólares a 16.00005") << "16.00005" << QString() << 6002 << 1 << "10"
                                                   << "0"
                                                   << "16"
                                                   << "160"
                                                   << "0"
                                                   << "$160.00"
                                                   << "$0.00";
        QTest::newRow("175 en dólares y pesos a 17.12345") << "17.12345" << QString() << 6001 << 5 << "10"
                                                           << "4"
                                                           << "17.1234"
                                                           << "171.234"
                                                           << "0.234"
                                                           << "$175.23"
                                                           << "$0.23";
        // The rate changes on the control row while the cashier is in the dialog: the
        // note keeps the one its dollars were converted with.
        QTest::newRow("el tipo cambia con el diálogo abierto") << "17.5"
                                                               << "18.25" << 6001 << 1 << "2"
                                                               << "0"
                                                               << "17.5"
                                                               << "35"
                                                               << "0"
                                                               << "$35.00"
                                                               << "$0.00";
    }
    void unSoloTipo()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, despues);
        QFETCH(int, codigo);
        QFETCH(int, cantidad);
        QFETCH(QString, dolares);
        QFETCH(QString, pesos);
        QFETCH(QString, nota);
        QFETCH(QString, enPesos);
        QFETCH(QString, cambio);
        QFETCH(QString, recibido);
        QFETCH(QString, cambioImpreso);
        tipoCambio(tipo);

        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int numero = w->Nota;
        Messages::Script mensajes;
        venta(*w, codigo, cantidad);

        Currency subtotal, cambioDialogo;
        {
            kadmo::Modal::Script dialogo([&](QDialog* d) {
                auto* f = qobject_cast<TFRM401_3*>(d);
                if (!f)
                    return int(QDialog::Rejected);
                f->FormActivate();
                if (!despues.isEmpty())
                    tipoCambio(despues);
                f->CEdit3->setValue(m(dolares));
                f->CEdit3KeyEnter();
                f->CEdit4->setValue(m(pesos));
                f->CEdit4KeyEnter();
                subtotal = f->CEdit7->value();
                cambioDialogo = f->CEdit10->value();
                f->BitBtn1Click();
                return f->result();
            });
            w->BitBtn1Click();
            QCOMPARE(dialogo.count(), 1);
        }
        QCOMPARE(mensajes.last().text,
                 QStringLiteral(
                     "La información ha sido registrada correctamente, presione cualquier tecla para continuar."));

        // The dialog converted with the note's rate.
        QCOMPARE(subtotal, m(enPesos) + m(pesos));
        QCOMPARE(cambioDialogo, m(cambio));

        // The note keeps that rate and that change; its method rows add up to what it
        // charges, and the dollars in them are the dialog's.
        const QStringList cabecera = filas(
            QStringLiteral("select tipocambio, importe_tot from registrovtas where num_caja = 1 and nota_vta = %1")
                .arg(numero));
        QCOMPARE(cabecera.size(), 1);
        const QStringList c = cabecera.first().split(QLatin1Char('|'));
        QCOMPARE(Currency::fromDouble(c.value(0).toDouble()), m(nota));
        const Currency importe = Currency::fromDouble(c.value(1).toDouble());
        QCOMPARE(filas(QStringLiteral("select cambio from formapago where num_caja = 1 and nota_vta = %1").arg(numero))
                     .value(0),
                 m(cambio).toString());
        Currency metodos;
        const QStringList filasMetodo = filas(
            QStringLiteral("select importe, moneda, tipocambio from metodopago where num_caja = 1 and nota_vta = %1")
                .arg(numero));
        QVERIFY(!filasMetodo.isEmpty());
        for (const QString& f : filasMetodo) {
            const QStringList x = f.split(QLatin1Char('|'));
            metodos += Currency::fromDouble(x.value(0).toDouble());
            if (x.value(1) == QLatin1String("USD"))
                QCOMPARE(Currency::fromDouble(x.value(2).toDouble()), m(nota));
        }
        QCOMPARE(metodos, importe);
        QCOMPARE(metodos, m(enPesos) + m(pesos) - m(cambio));

        // The receipt and its duplicate print that rate and that money.
        QVERIFY(!impresora.jobs().isEmpty());
        const RecordingSink::Job original = impresora.jobs().first();
        QCOMPARE(texto(original, "QRL33"), QStringLiteral("TIPO DE CAMBIO:  ") + m(nota).toString());
        QCOMPARE(texto(original, "QRL27a"), recibido);
        QCOMPARE(texto(original, "QRL32a"), cambioImpreso);

        w->RadioGroup1->setItemIndex(1);
        w->RadioGroup1Click();
        w->Edit1->setText(QString::number(numero));
        caja::mostrarNota(*w, numero);
        QVERIFY(caja::notaMostrada(*w));
        QCOMPARE(caja::notaMostrada(*w)->formaPago.dolaresEnPesos, m(enPesos));
        w->BitBtn1Click();
        QCOMPARE(vista.count(), 1);
        const RecordingSink::Job duplicado = vista.jobs().first();
        for (const char* e : {"QRL33", "QRL27a", "QRL28a", "QRL29a", "QRL32a"})
            QCOMPARE(texto(duplicado, e), texto(original, e));
        QCOMPARE(mensajes.unanswered(), 0);
    }
};

KADMO_TEST_MAIN(TestTipoCambio)
#include "test_tipo_cambio.moc"
