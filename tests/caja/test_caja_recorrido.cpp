// The payment road as the cashier walks it: a note written in the payment window, paid in
// the payment-form dialog, registered, its receipt printed; then consulted and reprinted.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/enlacecaja.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/modal.h"

#include <QPushButton>
#include <QTest>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

namespace {

QString texto(const RecordingSink::Job& job, const char* name)
{
    const kadmo::ReportPageItem* i = job.document.pages.first().find(QLatin1String(name));
    return i ? i->text : QString();
}

} // namespace

class TestCajaRecorrido : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    RecordingSink impresora, vista;

private slots:
    void init()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        loginCajero();
        FRM401_3 = new TFRM401_3();
        impresora.clear();
        vista.clear();
        caja::setSalidaRecibos({&impresora, &vista});
    }
    void cleanup()
    {
        caja::setSalidaRecibos({});
        delete FRM401_3;
        FRM401_3 = nullptr;
        m.reset();
        inst.reset();
    }

    // A general-public sale by names: registered, counted, published, printed; consulted
    // and reprinted as duplicates with the same lines and totals.
    void registrarConsultarReimprimir()
    {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        QVERIFY(nota > 0);

        Messages::Script mensajes;
        ventaDeCepillos(*w, 2);
        QCOMPARE(w->importeTotal(), Currency(70));
        QVERIFY(w->BitBtn1->isEnabled());

        {
            kadmo::Modal::Script dialogo(pagarConPesos(Currency(100)));
            w->BitBtn1Click();
            QCOMPARE(dialogo.count(), 1);
        }
        QCOMPARE(mensajes.last().text,
                 QStringLiteral(
                     "La información ha sido registrada correctamente, presione cualquier tecla para continuar."));

        const QString clinica = Installation::clinicDatabase();
        QCOMPARE(filasDe(clinica,
                         QStringLiteral("select cast(importe_tot as numeric(9,2)), trim(tipo_serv) from registrovtas "
                                        "where num_caja = 1 and nota_vta = %1")
                             .arg(nota)),
                 QStringList{QStringLiteral("70|PUBLICO GENERAL")});
        QCOMPARE(filasDe(clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")),
                 QStringList{QString::number(nota + 1)});
        QCOMPARE(
            filasDe(clinica, QStringLiteral("select cast(pesos as numeric(9,2)), cast(cambio as numeric(9,2)) from "
                                            "formapago where num_caja = 1 and nota_vta = %1")
                                 .arg(nota)),
            QStringList{QStringLiteral("70|30")});
        QCOMPARE(
            filasDe(Installation::financeDatabase(),
                    QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("1")});

        // The copies went to the printer, after the commit, one per configured row.
        QVERIFY(impresora.jobs().size() >= 1);
        for (const RecordingSink::Job& job : impresora.jobs()) {
            QCOMPARE(texto(job, "QRL6"), QStringLiteral("RECIBO DE PAGO"));
            QCOMPARE(texto(job, "QRL12"), QStringLiteral("RECIBO NO. 1-%1").arg(nota));
            QVERIFY(job.document.texts().contains(QStringLiteral("CEPILLO DENTAL")));
        }
        const int copias = int(impresora.jobs().size());
        // The window starts over with the next note.
        QCOMPARE(w->Nota, nota + 1);
        QCOMPARE(w->Edit3->text(), QString());

        // Consult: the note comes back with its payer, lines and totals.
        w->RadioGroup1->setItemIndex(1);
        w->RadioGroup1Click();
        QVERIFY(w->ComboBox1a->count() >= 1);
        w->ComboBox1a->setCurrentIndex(0);
        w->ComboBox1aCloseUp();
        QCOMPARE(w->Edit1->text(), QString::number(nota));
        QCOMPARE(w->Edit3->text(), QStringLiteral("LOPEZ"));
        QCOMPARE(w->importeTotal(), Currency(70));
        QCOMPARE(w->BitBtn1->text(), QStringLiteral("&Imprimir Recibo"));
        QVERIFY(w->BitBtn1->isEnabled());

        // Reprint: duplicates in the preview, then the window back to registering.
        w->BitBtn1Click();
        QVERIFY(vista.jobs().size() >= 1);
        QVERIFY(int(vista.jobs().size()) <= copias);
        for (const RecordingSink::Job& job : vista.jobs()) {
            QCOMPARE(texto(job, "QRL6"), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
            QVERIFY(job.document.texts().contains(QStringLiteral("CEPILLO DENTAL")));
        }
        QVERIFY(w->registrando());
        QCOMPARE(w->Nota, nota + 1);
        QCOMPARE(mensajes.unanswered(), 0);
    }

    // The exchange rate cannot be read: the note is never registered nor its receipt made
    // with a rate of 0. The note's rate is read once, when the payment-form dialog opens:
    // then the dialog says it cannot take the payment, in Spanish with the engine's words
    // behind the box's details, and nothing is registered. Read for the receipt alone, the
    // failure reaches the caller.
    void tipoCambioIlegible()
    {
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        ventaDeCepillos(*w, 1);

        auto romperTipoCambio = [] {
            kadmo::Dataset* t = DMIngresosCaja->TipoCambio;
            t->close();
            t->setSql(QStringLiteral("select tipo_cam, llave from control where llave = cast('x' as integer)"));
        };
        kadmo::Modal::Handler pagar = pagarConPesos(Currency(35));
        {
            kadmo::Modal::Script dialogo([&](QDialog* d) {
                romperTipoCambio();
                return pagar(d);
            });
            w->BitBtn1Click();
            QCOMPARE(dialogo.count(), 1);
        }
        const QString falla = QStringLiteral("No fue posible leer los datos de la forma de pago; no se puede imprimir "
                                             "el recibo. Cierre la ventana y vuelva a intentar.");
        QVERIFY(mensajes.count() >= 1);
        QCOMPARE(mensajes.shown().first().text, falla);
        QVERIFY(!mensajes.shown().first().details.isEmpty());
        QVERIFY(!mensajes.shown().first().text.contains(mensajes.shown().first().details));
        for (const Messages::Shown& m : mensajes.shown())
            QCOMPARE(m.text, falla);
        QCOMPARE(
            filasDe(Installation::clinicDatabase(),
                    QStringLiteral("select count(*) from registrovtas where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("0")});
        QVERIFY(impresora.jobs().isEmpty());
        QVERIFY(vista.jobs().isEmpty());
        QCOMPARE(w->Nota, nota);

        // A receipt asked for a note that carries no rate reads it, and does not make up a 0.
        caja::NotaPago sinTipo = caja::notaDeLaVentana(*w, caja::formaPagoCienPorCiento(Currency(35)));
        QVERIFY(!sinTipo.tipoCambio);
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError, caja::reciboDeLaNota(*w, sinTipo));
    }

    // "Consultar" when the box's notes or the chosen note cannot be read: a Spanish
    // sentence, the engine's words behind the details, the window left as it was.
    void consultaIlegible_data()
    {
        QTest::addColumn<bool>("lista");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("las notas de la caja")
            << true << QStringLiteral("No se pudo leer la lista de notas de la caja de la base de datos.");
        QTest::newRow("la nota elegida") << false << QStringLiteral("No se pudo leer la nota de la base de datos.");
    }
    void consultaIlegible()
    {
        QFETCH(bool, lista);
        QFETCH(QString, mensaje);
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        Messages::Script mensajes;
        // A statement the engine refuses, with the dataset's own parameters.
        if (lista) {
            DMIngresosCaja->CargaRegistrovtas->close();
            DMIngresosCaja->CargaRegistrovtas->setSql(
                QStringLiteral("select sin_columna from registrovtas where num_caja = :caja and fecha >= :fecha"));
        } else {
            DMIngresosCaja->RegistroVtas->close();
            DMIngresosCaja->RegistroVtas->setSql(QStringLiteral(
                "select sin_columna from registrovtas where num_caja = :num_caja and nota_vta = :nota_vta"));
        }
        w->RadioGroup1->setItemIndex(1);
        w->RadioGroup1Click();
        if (!lista) {
            QCOMPARE(mensajes.count(), 0);
            w->Edit1->setText(QStringLiteral("1"));
            caja::mostrarNota(*w, 1);
        }
        QCOMPARE(mensajes.count(), 1);
        QCOMPARE(mensajes.last().kind, Messages::Kind::Error);
        QCOMPARE(mensajes.last().text, mensaje);
        QVERIFY(!mensajes.last().details.isEmpty());
        QVERIFY(!caja::notaMostrada(*w));
    }

    // A failure inside the transaction: nothing of the note stays, the window shows the same
    // note number again, nothing is printed.
    void fallaEnLaLineaNoDejaNada()
    {
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDREGISTRA_SPINSDETALLE_P"));
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int nota = w->Nota;
        Messages::Script mensajes;
        ventaDeCepillos(*w, 1);
        {
            kadmo::Modal::Script dialogo(pagarConPesos(Currency(35)));
            w->BitBtn1Click();
        }
        QVERIFY(mensajes.texts().contains(
            QStringLiteral("Ocurrió un error al tratar de registrar la información. Verifique Recibos Incompletos.")));
        QCOMPARE(
            filasDe(Installation::clinicDatabase(),
                    QStringLiteral("select count(*) from registrovtas where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("0")});
        QCOMPARE(
            filasDe(Installation::financeDatabase(),
                    QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(nota)),
            QStringList{QStringLiteral("0")});
        QVERIFY(impresora.jobs().isEmpty());
        QCOMPARE(w->Nota, nota);
    }
};

KADMO_TEST_MAIN(TestCajaRecorrido)
#include "test_caja_recorrido.moc"
