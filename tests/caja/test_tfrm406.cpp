// The payment on account window on the walk-through demo, whose third patient has an open
// advance account (a root canal of 1,500.00 with 500.00 paid): a file without advances and
// amounts the window refuses, then a payment registered in both databases with its receipt,
// the note as "Consultar" shows and reprints it, and its cancellation in the cancellation
// window, which leaves the account as it was.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/consultanota.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrm404_1.h"
#include "client/caja/tfrm406.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

namespace {

int primeraNota() { return QDate::currentDate().year() * 1000000 + 1; }
// The demo's root canal: the note that opened the advance account.
QString reciboAnticipo() { return QStringLiteral("1-%1").arg(primeraNota() + 1); }

// What a payment on account changes and its cancellation gives back.
QStringList cuentas()
{
    return filasClinica(
               QStringLiteral("select 'A', trim(expediente), trim(recibo_anticipo), cast(saldo as numeric(9,2)) from "
                              "anticipos"))
           + filasClinica(QStringLiteral("select 'B', trim(expediente), trim(recibo_anticipo), trim(concepto), "
                                         "cast(importe as numeric(9,2)), trim(recibopago) from abonos"))
           + filasClinica(
               QStringLiteral("select 'E', trim(recibo), tipo_mov, trim(concepto), cast(importe as numeric(9,2)), "
                              "cast(saldo as numeric(9,2)), cast(saldo_ant as numeric(9,2)), trim(recibopago), "
                              "trim(tipo_serv) from estadocuenta order by consec"));
}

int notaDeLaCaja()
{
    return filasClinica(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).value(0).toInt();
}

QString etiqueta(const RecordingSink& s, const QString& nombre)
{
    const QList<const kadmo::ReportPageItem*> i = s.last().document.pages.first().findAll(nombre);
    return i.isEmpty() ? QString() : i.first()->text;
}

} // namespace

class TestTFRM406 : public QObject {
    Q_OBJECT

    Mostrador mostrador;
    QStringList antes; // the accounts before the payment
    int nota = 0;      // the payment's note

    // The file typed and Enter pressed in a fresh window.
    void consultar(TFRM406& w, const QString& exp)
    {
        w.Edit2->setText(exp);
        w.Edit2KeyEnter();
    }

    // The note cancelled in the cancellation window, as the cashier does it: chosen in its
    // picker, confirmed, a reason typed. The boxes it showed.
    QStringList cancelarEnVentana(int numero)
    {
        TFRM404 w;
        caja::conectar(w);
        Messages::Script s{true};
        int razones = 0;
        kadmo::Modal::Script razon([&](QDialog* d) {
            ++razones;
            auto* o = static_cast<TFRM404_1*>(d);
            o->Memo1->setPlainText(QStringLiteral("ERROR DE CAPTURA"));
            o->BitBtn1->click();
            return o->result();
        });
        kadmo::Dataset* lista = DMIngresosCaja->CargaRegistrovtas;
        if (!lista->active() || !lista->locate(QStringLiteral("NOTA_VTA"), numero))
            return {QStringLiteral("la nota no está en la lista")};
        w.ComboBox0->setCurrentIndex(lista->recNo() - 1);
        w.ComboBox1aCloseUp();
        if (!w.BitBtn1->isEnabled())
            return s.texts() << QStringLiteral("botón apagado");
        w.BitBtn1->click();
        if (razones != 1)
            return s.texts() << QStringLiteral("sin razón");
        return s.texts();
    }

private slots:
    void initTestCase()
    {
        mostrador.abrir(true);
        mostrador.antesDeCada();
        FRM404_1 = new TFRM404_1();
    }
    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        delete FRM404_1;
        FRM404_1 = nullptr;
        mostrador.cerrar();
    }

    // A file without open advances, an empty file box and a file nobody has: each says so,
    // and "&Registrar" writes nothing.
    void noAdvancesNoPayment()
    {
        antes = cuentas();
        const int caja = notaDeLaCaja();
        TFRM406 w;
        QCOMPARE(w.Edit1->text().toInt(), caja);
        Messages::Script s;
        consultar(w, expedienteDelRecorrido(1));
        QCOMPARE(w.Edit3->text(), QStringLiteral("GARCIA"));
        consultar(w, QString());
        consultar(w, QStringLiteral("99999/99"));
        w.CEdit1->setText(QStringLiteral("100"));
        w.CEdit2->setText(QStringLiteral("100"));
        w.BitBtn1Click();
        QCOMPARE(s.texts(),
                 (QStringList{TFRM406::kSinAnticipos.arg(expedienteDelRecorrido(1)), TFRM406::kSinExpediente,
                              TFRM406::kSinAnticipos.arg(QStringLiteral("99999/99")), TFRM406::kSinExpediente}));
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(cuentas(), antes);
        QCOMPARE(notaDeLaCaja(), caja);
        QCOMPARE(mostrador.impresora.count(), 0);
    }

    // F5 in the file box lists the centre's files with accounts; Enter on one takes it, with
    // its names and open advances.
    void thePickerTakesTheFile()
    {
        TFRM406 w;
        w.show();
        Messages::Script s;
        QTest::keyClick(w.Edit2, Qt::Key_F5);
        QVERIFY(w.Panel2->isVisible());
        kadmo::Dataset* lista = DMOdonto->edoctaxclinica;
        QVERIFY(lista->locate(QStringLiteral("EXPEDIENTE"), expedienteDelRecorrido(3)));
        w.DBGrid2->setCurrentIndex(w.DBGrid2->model()->index(lista->recNo() - 1, 0));
        QTest::keyClick(w.DBGrid2, Qt::Key_Return);
        QVERIFY(!w.Panel2->isVisible());
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QCOMPARE(w.Edit4->text(), QStringLiteral("SOTO"));
        QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(w.anticipos()->fieldByName(QStringLiteral("SALDO")).asCurrency(), Currency(1000));
        QCOMPARE(s.count(), 0);
    }

    // The file typed short, as the payment window takes it.
    void theShortFileNumberIsPadded()
    {
        TFRM406 w;
        Messages::Script s;
        consultar(w, QStringLiteral("3/%1").arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0')));
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QCOMPARE(w.Edit3->text(), QStringLiteral("MARTINEZ"));
        QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(w.DBGrid1->model()->index(0, 2).data().toString(), QStringLiteral("$1,500.00"));
        QCOMPARE(w.DBGrid1->model()->index(0, 3).data().toString(), QStringLiteral("$1,000.00"));
        QCOMPARE(s.count(), 0);
    }

    void atTheKeyboard_data()
    {
        QTest::addColumn<QString>("expediente");
        QTest::addColumn<QString>("abono");
        QTest::addColumn<QStringList>("mensajes");
        const QString anio = QStringLiteral("%1").arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0'));
        QTest::newRow("3") << "3"
                           << "300" << QStringList{};
        QTest::newRow("3/yy") << QStringLiteral("3/") + anio << "300" << QStringList{};
        QTest::newRow("over the balance")
            << expedienteDelRecorrido(3) << "1500" << QStringList{TFRM406::kImporteMayor.arg("$1,500.00", "$1,000.00")};
        QTest::newRow("nothing typed") << "3"
                                       << "" << QStringList{TFRM406::kImporteInvalido};
    }
    // The window as the cashier types in it: the file in any short form the payment window
    // takes, Enter, the amount, Enter, the cash. An amount the advance cannot take is refused
    // at its Enter and stays to be typed again; nothing is written meanwhile.
    void atTheKeyboard()
    {
        QFETCH(QString, expediente);
        QFETCH(QString, abono);
        QFETCH(QStringList, mensajes);
        const int caja = notaDeLaCaja();
        TFRM406 w;
        Messages::Script s;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.Edit2->hasFocus());
        QTest::keyClicks(w.Edit2, expediente);
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        QCOMPARE(s.texts(), QStringList{});
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QCOMPARE(w.Edit3->text(), QStringLiteral("MARTINEZ"));
        QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
        QVERIFY(w.CEdit1->hasFocus());

        QTest::keyClicks(w.CEdit1, abono);
        QTest::keyClick(w.CEdit1, Qt::Key_Return);
        QCOMPARE(s.texts(), mensajes);
        if (!mensajes.isEmpty()) {
            QVERIFY(w.CEdit1->hasFocus());
            QVERIFY(!w.Label1->text().contains(QLatin1Char('-')));
            // What is typed next replaces the refused amount.
            QTest::keyClicks(w.CEdit1, QStringLiteral("300"));
            QTest::keyClick(w.CEdit1, Qt::Key_Return);
            QCOMPARE(s.count(), mensajes.size());
        }
        QVERIFY(w.CEdit2->hasFocus());
        QTest::keyClicks(w.CEdit2, QStringLiteral("500"));
        QTest::keyClick(w.CEdit2, Qt::Key_Return);
        QVERIFY(w.CEdit3->hasFocus());
        QCOMPARE(w.CEdit1->text(), QStringLiteral("300"));
        QCOMPARE(w.CEdit2->text(), QStringLiteral("500"));
        QCOMPARE(w.Label1->text(), QStringLiteral("$700.00"));
        QCOMPARE(w.Label2->text(), QStringLiteral("$200.00"));
        QCOMPARE(cuentas(), antes);
        QCOMPARE(notaDeLaCaja(), caja);
        QCOMPARE(mostrador.impresora.count(), 0);
    }

    void refusedAmounts_data()
    {
        QTest::addColumn<QString>("abono");
        QTest::addColumn<QString>("efectivo");
        QTest::addColumn<QString>("tarjeta");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("empty") << ""
                               << "100"
                               << "" << TFRM406::kImporteInvalido;
        QTest::newRow("zero") << "0"
                              << "100"
                              << "" << TFRM406::kImporteInvalido;
        QTest::newRow("negative") << "-50"
                                  << "100"
                                  << "" << TFRM406::kImporteInvalido;
        QTest::newRow("not a number") << "abc"
                                      << "100"
                                      << "" << TFRM406::kImporteInvalido;
        QTest::newRow("a cent over the balance") << "1000.01"
                                                 << "2000"
                                                 << "" << TFRM406::kImporteMayor.arg("$1,000.01", "$1,000.00");
        QTest::newRow("cash short") << "300"
                                    << "299.99"
                                    << "" << TFRM406::kPagoInsuficiente.arg("$299.99", "$300.00");
        QTest::newRow("card over the amount") << "300"
                                              << ""
                                              << "300.01" << TFRM406::kTarjetaMayor;
        QTest::newRow("negative cash") << "300"
                                       << "-1"
                                       << "400" << TFRM406::kPagoInvalido;
    }
    // Each refused with its message, nothing written, the window as it was.
    void refusedAmounts()
    {
        QFETCH(QString, abono);
        QFETCH(QString, efectivo);
        QFETCH(QString, tarjeta);
        QFETCH(QString, mensaje);
        const int caja = notaDeLaCaja();
        TFRM406 w;
        Messages::Script s;
        consultar(w, expedienteDelRecorrido(3));
        QCOMPARE(s.count(), 0);
        w.CEdit1->setText(abono);
        w.CEdit2->setText(efectivo);
        w.CEdit3->setText(tarjeta);
        w.BitBtn1Click();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(cuentas(), antes);
        QCOMPARE(notaDeLaCaja(), caja);
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QVERIFY(w.BitBtn1->isEnabled());
        QCOMPARE(mostrador.impresora.count(), 0);
    }

    // "&Registrar" asks for a last look; No writes nothing, prints nothing and keeps what was
    // typed, to be mended or registered.
    void answeringNoRegistersNothing()
    {
        const int caja = notaDeLaCaja();
        TFRM406 w;
        Messages::Script s{false};
        consultar(w, expedienteDelRecorrido(3));
        w.CEdit1->setText(QStringLiteral("300"));
        w.CEdit2->setText(QStringLiteral("500"));
        w.BitBtn1Click();
        QCOMPARE(s.texts(), QStringList{TFRM406::kConfirmar});
        QCOMPARE(s.last().kind, Messages::Kind::Question);
        QCOMPARE(s.unanswered(), 0);
        QCOMPARE(cuentas(), antes);
        QCOMPARE(notaDeLaCaja(), caja);
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        QCOMPARE(mostrador.impresora.count(), 0);
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QCOMPARE(w.CEdit1->text(), QStringLiteral("300"));
        QCOMPARE(w.CEdit2->text(), QStringLiteral("500"));
        QVERIFY(w.BitBtn1->isEnabled());
    }

    // 300.00 paid with 500.00 cash: the note of the box with its line, payment and
    // publication, the advance down to 700.00 with its payment row and statement credit,
    // the receipt printed with the payment and the balance left, the window reset.
    void paymentRegistered()
    {
        nota = notaDeLaCaja();
        TFRM406 w;
        Messages::Script s;
        consultar(w, expedienteDelRecorrido(3));
        QCOMPARE(w.Edit3->text(), QStringLiteral("MARTINEZ"));
        QCOMPARE(w.Edit5->text(), QStringLiteral("LAURA"));
        QCOMPARE(w.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(w.anticipos()->fieldByName(QStringLiteral("RECIBO_ANTICIPO")).asString().trimmed(), reciboAnticipo());
        w.CEdit1->setText(QStringLiteral("300"));
        w.CEdit2->setText(QStringLiteral("500"));
        QCOMPARE(w.Label1->text(), QStringLiteral("$700.00"));
        QCOMPARE(w.Label2->text(), QStringLiteral("$200.00"));
        s.answer(true);
        w.BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{TFRM406::kConfirmar, caja::kRegistroCorrecto}));
        QCOMPARE(s.shown().first().kind, Messages::Kind::Question);

        const QString recibo = QStringLiteral("1-%1").arg(nota);
        QCOMPARE(
            filasClinica(
                QStringLiteral("select trim(r.tipo_serv), cast(r.importe_tot as numeric(9,2)), trim(p.expediente), "
                               "trim(p.paciente), cast(f.pesos as numeric(9,2)), cast(f.cambio as numeric(9,2)) "
                               "from registrovtas r join pagos_odontologia p on p.num_caja = r.num_caja and "
                               "p.nota_vta = r.nota_vta join formapago f on f.num_caja = r.num_caja and "
                               "f.nota_vta = r.nota_vta where r.num_caja = 1 and r.nota_vta = %1")
                    .arg(nota)),
            QStringList{
                QStringLiteral("ABONO A CUENTA|300|%1|MARTINEZ SOTO LAURA|300|200").arg(expedienteDelRecorrido(3))});
        QCOMPARE(
            filasClinica(QStringLiteral("select codigo, tipo_prod, cast(cant as integer), cast(precio as numeric(9,2)) "
                                        "from detallevtas where num_caja = 1 and nota_vta = %1")
                             .arg(nota)),
            QStringList{QStringLiteral("5001|5|1|300")});
        QCOMPARE(
            filasClinica(QStringLiteral("select cve, cast(importe as numeric(9,2)) from metodopago where num_caja = 1 "
                                        "and nota_vta = %1")
                             .arg(nota)),
            QStringList{QStringLiteral("01|300")});
        QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        QCOMPARE(notaDeLaCaja(), nota + 1);

        QStringList esperadas = antes;
        const QString exp = expedienteDelRecorrido(3), ant = reciboAnticipo();
        esperadas.replace(esperadas.indexOf(QStringLiteral("A|%1|%2|1000").arg(exp, ant)),
                          QStringLiteral("A|%1|%2|700").arg(exp, ant));
        esperadas.insert(esperadas.indexOf(QRegularExpression(QStringLiteral("E\\|.*"))),
                         QStringLiteral("B|%1|%2|ABONO A CUENTA|300|%3").arg(exp, ant, recibo));
        esperadas << QStringLiteral("E|%1|2|ABONO A CUENTA|300|700|1000|%2|ESPECIALIDADES").arg(ant, recibo);
        QCOMPARE(cuentas(), esperadas);

        QCOMPARE(mostrador.impresora.count(), 2); // "ORIGINAL" and "COPIA"
        QCOMPARE(etiqueta(mostrador.impresora, QStringLiteral("QRL20")), QStringLiteral("ABONO"));
        QCOMPARE(etiqueta(mostrador.impresora, QStringLiteral("QRL20a")), QStringLiteral("$300.00"));
        QCOMPARE(etiqueta(mostrador.impresora, QStringLiteral("QRL21")), QStringLiteral("SALDO A PAGAR"));
        QCOMPARE(etiqueta(mostrador.impresora, QStringLiteral("QRL21a")), QStringLiteral("$700.00"));
        const QStringList descripcion = [&] {
            QStringList t;
            for (const kadmo::ReportPageItem* i :
                 mostrador.impresora.last().document.pages.first().findAll("DESCRIPCION"))
                t << i->text;
            return t;
        }();
        QCOMPARE(descripcion,
                 QStringList{QStringLiteral("ABONO A CUENTA RECIBO %1 ENDODONCIA UNIRRADICULAR").arg(ant)});

        QVERIFY(w.Edit2->text().isEmpty());
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w.Edit1->text().toInt(), nota + 1);
    }

    // "Consultar" of the payment window shows the note as a payment on account of the file,
    // and its reprint prints the payment and the balance left as the original did.
    void consultedAndReprinted()
    {
        Messages::Script s;
        TFRM401 w;
        caja::conectar(w);
        w.RadioGroup1->setItemIndex(1);
        w.RadioGroup1Click();
        w.ComboBox1a->setCurrentIndex(0); // newest first
        w.ComboBox1aCloseUp();
        QCOMPARE(w.Edit1->text().toInt(), nota);
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("AB - ABONO A CUENTA"));
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(3));
        QCOMPARE(w.paterno(), QStringLiteral("MARTINEZ"));
        QCOMPARE(w.importeTotal(), Currency(300));
        const caja::NotaConsultada* n = caja::notaMostrada(w);
        QVERIFY(n);
        QVERIFY(n->areaConAnticipo);
        QCOMPARE(n->abonoImporte, Currency(300));
        QCOMPARE(n->abonoSaldo, Currency(700));
        const qsizetype impresas = mostrador.vista.jobs().size();
        w.BitBtn1Click();
        QVERIFY(mostrador.vista.jobs().size() > impresas);
        QCOMPARE(etiqueta(mostrador.vista, QStringLiteral("QRL20")), QStringLiteral("ABONO"));
        QCOMPARE(etiqueta(mostrador.vista, QStringLiteral("QRL21a")), QStringLiteral("$700.00"));
        QVERIFY2(s.count() == 0, qPrintable(s.texts().join(" | ")));
    }

    // The cancellation window cancels the note and gives the payment back: the accounts are
    // as before the payment, the note stays as cancelled.
    void cancelledAsBefore()
    {
        QCOMPARE(cancelarEnVentana(nota).value(1), caja::kCancelacionCorrecta);
        QCOMPARE(cuentas(), antes);
        QCOMPARE(filasClinica(
                     QStringLiteral("select status from registrovtas where num_caja = 1 and nota_vta = %1").arg(nota)),
                 QStringList{QStringLiteral("CA")});
    }

    // Another box paid against the advance since the window listed it: the registration
    // reads the balance again, refuses and leaves nothing, not even the finance copy.
    void balanceChangedMeanwhile()
    {
        const int caja = notaDeLaCaja();
        TFRM406 w;
        Messages::Script s;
        consultar(w, expedienteDelRecorrido(3));
        w.CEdit1->setText(QStringLiteral("300"));
        w.CEdit2->setText(QStringLiteral("300"));
        clinica(QStringLiteral("update anticipos set saldo = 200 where recibo_anticipo = ?"), {reciboAnticipo()});
        s.answer(true);
        w.BitBtn1Click();
        QCOMPARE(s.texts(), (QStringList{TFRM406::kConfirmar, caja::kRegistroFallido}));
        QVERIFY2(s.last().details.contains(QStringLiteral("no cabe en el saldo")), qPrintable(s.last().details));
        clinica(QStringLiteral("update anticipos set saldo = 1000 where recibo_anticipo = ?"), {reciboAnticipo()});
        QCOMPARE(cuentas(), antes);
        QCOMPARE(notaDeLaCaja(), caja);
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        QCOMPARE(w.Edit2->text(), expedienteDelRecorrido(3));
        QVERIFY(w.BitBtn1->isEnabled());
    }

    // A workstation of the business sector lists no payment-on-account service; cancelling
    // such a note there still gives the payment back to its advance.
    void cancelledInTheBusinessSector()
    {
        const QStringList inicio = cuentas();
        const int n = notaDeLaCaja();
        {
            TFRM406 w;
            Messages::Script s;
            consultar(w, expedienteDelRecorrido(3));
            w.CEdit1->setText(QStringLiteral("100"));
            w.CEdit2->setText(QStringLiteral("100"));
            s.answer(true);
            w.BitBtn1Click();
            QCOMPARE(s.texts().value(1), caja::kRegistroCorrecto);
        }
        QVERIFY(cuentas() != inicio);
        mostrador.inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("sector"),
                                   QStringLiteral("1")); // Empresarial
        const QStringList vistos = cancelarEnVentana(n);
        mostrador.inst->removeSetting(QStringLiteral("Cliente"), QStringLiteral("sector"));
        QCOMPARE(vistos.value(1), caja::kCancelacionCorrecta);
        QCOMPARE(cuentas(), inicio);
    }

    // The whole balance paid by credit card leaves the file without open advances; its
    // cancellation opens the advance again.
    void wholeBalanceByCard()
    {
        const int n = notaDeLaCaja();
        {
            TFRM406 w;
            Messages::Script s;
            consultar(w, expedienteDelRecorrido(3));
            w.CEdit1->setText(QStringLiteral("1,000.00"));
            w.CEdit3->setText(QStringLiteral("1000"));
            w.ComboBox1->setCurrentIndex(1); // "Crédito"
            s.answer(true);
            w.BitBtn1Click();
            consultar(w, expedienteDelRecorrido(3));
            QCOMPARE(s.texts(), (QStringList{TFRM406::kConfirmar, caja::kRegistroCorrecto,
                                             TFRM406::kSinAnticipos.arg(expedienteDelRecorrido(3))}));
        }
        QCOMPARE(
            filasClinica(QStringLiteral("select cve, cast(importe as numeric(9,2)) from metodopago where num_caja = 1 "
                                        "and nota_vta = %1")
                             .arg(n)),
            QStringList{QStringLiteral("04|1000")});
        QVERIFY(cuentas().contains(QStringLiteral("A|%1|%2|0").arg(expedienteDelRecorrido(3), reciboAnticipo())));
        const QStringList vistos = cancelarEnVentana(n);
        QCOMPARE(vistos.value(1), caja::kCancelacionCorrecta);
        QCOMPARE(cuentas(), antes);
    }
};

KADMO_TEST_MAIN(TestTFRM406)
#include "test_tfrm406.moc"
