// A new clinic from nothing, through the windows: the set-up program gives it its first
// administrator, whose first login opens the first-run wizard, and the cashier the wizard
// made logs in and registers the clinic's first note.
#include "caja/test_tfrm401_comun.h"
#include "iniciar_comun.h"
#include "shell/iniciofirebird_comun.h"
#include "testmain.h"

#include "client/app/arranque.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "platform/app/appcontrol.h"

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;

class TestPrimeraVez : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    kadmo::RecordingSink impresora, vista;

private slots:
    void initTestCase() { inst = std::make_unique<TestInstallation>(false, false, true); }
    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        Arranque::destruir();
        inst.reset();
    }

    void theWholeFirstRun()
    {
        // 1. The set-up program: the workstation's settings and the administrator.
        iniciar::configurar("inicio1", "LRV", QTime(23, 0), 0);
        QCOMPARE(iniciar::filas(Installation::clinicDatabase(), "select usuario, acceso from controlusuarios"),
                 QStringList{"admin|AM"});

        // 2. The client starts; the administrator's first login opens the wizard.
        {
            Messages::Script cajas;
            Arranque::crear();
        }
        QVERIFY(!kadmo::AppControl::terminated());
        int asistente = 0;
        bool habilitado = false;
        {
            kadmo::Modal::Script dialogos([&](QDialog* d) {
                auto* w = qobject_cast<TFRMInicioFirebird*>(d);
                if (!w)
                    return int(QDialog::Rejected);
                ++asistente;
                inicio::hastaLaPagina3(*w, inicio::Respuestas{});
                // Usable over the main window the login keeps disabled.
                habilitado = w->isEnabled();
                Messages::Script cajas{false};
                w->BitBtn1->click();
                w->hide();
                return w->result();
            });
            Messages::Script cajas;
            // As the login dialog leaves it while it is shown.
            FRM000->setEnabled(false);
            QVERIFY(FRMAcceso->Ingresar("admin", "inicio1"));
        }
        QCOMPARE(asistente, 1);
        QVERIFY(habilitado);
        QCOMPARE(FRM000->Login.Acceso.text(), QString("AM"));

        // 3. The cashier logs in on the box the wizard made.
        {
            Messages::Script cajas;
            FRMAcceso->prepararReingreso(false);
            QVERIFY(FRMAcceso->Ingresar("cajero1", "clave1"));
            QCOMPARE(cajas.count(), 0);
        }
        QCOMPARE(FRM000->Login.Acceso.text(), QString("CA"));
        QCOMPARE(FRM000->Login.Caja, qint16(1));
        QCOMPARE(FRM000->Login.Cent.text(), QString("CA"));

        // A new clinic charges nothing yet: the administrator gives it its prices first, as the
        // wizard's last question and its closing message say (here the row the price list's
        // window writes).
        QCOMPARE(iniciar::filas(Installation::clinicDatabase(), "select count(*) from listaprecios"), QStringList{"0"});
        TestInstallation::exec(Installation::clinicDatabase(),
                               "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, unimed, menudeo, prog, "
                               "fecha_mov, subsubcta, nomenclatura, tipodeiva, porcentajeiva, clasificacioniva, "
                               "vigente, claveprodserv) values (6, 6001, 1, 'CEPILLO DENTAL', 2, 35, '00012', "
                               "current_date, 1, '4-1-1-1-1-1', 2, 16, 1, 'S', 53131503)");

        // 4. and registers the clinic's first note: two toothbrushes to the general public.
        caja::setSalidaRecibos({&impresora, &vista});
        Messages::Script mensajes;
        TFRM401 w;
        caja::conectar(w);
        const int primera = QDate::currentDate().year() * 1000000 + 1;
        QCOMPARE(w.Nota, primera);
        t401::ventaDeCepillos(w, 2);
        QCOMPARE(w.importeTotal(), Currency(70));
        {
            kadmo::Modal::Script pago(t401::pagarConPesos(Currency(100)));
            w.BitBtn1Click();
            QCOMPARE(pago.count(), 1);
        }
        QCOMPARE(mensajes.last().text,
                 QStringLiteral(
                     "La información ha sido registrada correctamente, presione cualquier tecla para continuar."));
        QCOMPARE(iniciar::filas(Installation::clinicDatabase(),
                                QStringLiteral("select nota_vta, trim(tipo_serv), cast(importe_tot as numeric(9,2)) "
                                               "from registrovtas where num_caja = 1")),
                 QStringList{QStringLiteral("%1|PUBLICO GENERAL|70").arg(primera)});
        QVERIFY(!impresora.jobs().isEmpty());
    }
};

KADMO_TEST_MAIN(TestPrimeraVez)
#include "test_primera_vez.moc"
