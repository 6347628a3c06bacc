// A workstation whose data modules reach the clinic and finance databases through a Firebird
// server, when the server restarts between two of the cashier's operations: the attachments
// the workstation held are gone, and the first payment and the first cancellation after the
// restart go through at the first try, written once in both databases.
#include "datamodulesfixture.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/cancelacion.h"
#include "client/caja/contexto.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrm404_1.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using kadmo::Messages;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

class TestPagoTrasReinicio : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;

    // Read on an attachment of its own, opened for the read: the test's reads never open the
    // workstation's attachments again for it.
    QStringList filas(const QString& alias, const QString& sql)
    {
        kadmo::Connection c(QStringLiteral("lector"), kadmo::DriverKind::Firebird);
        c.setParams(m_server->connectionParams(alias));
        return kadmo::test::queryRows(c.database(), sql);
    }
    QString clinica(const QString& sql) { return filas(QStringLiteral("odontologia"), sql).value(0); }
    QString finanzas(const QString& sql) { return filas(QStringLiteral("finanzas"), sql).value(0); }
    int contador() { return clinica(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt(); }
    // The transactions that may write still open on the other attachments of the database:
    // none once an operation has ended, whatever it met on its way.
    QStringList abiertas(const QString& alias)
    {
        return filas(alias, QStringLiteral("select mon$attachment_id, mon$transaction_id from mon$transactions "
                                           "where mon$attachment_id <> current_connection and mon$read_only = 0"));
    }

    void reiniciar()
    {
        QString why;
        QVERIFY2(m_server->restart(&why), qPrintable(why));
    }

    // A note registered as the payment window registers it; its number.
    int registrar(int numero)
    {
        caja::NotaPago n = kadmo::test::notaDeServicio(numero);
        Messages::Script s{true};
        const caja::ResultadoRegistro r = caja::registrarNota(n);
        if (!r.registrado)
            qWarning().noquote() << "no se registró la nota" << numero << ":" << s.texts() << r.detalle;
        return r.registrado ? r.nota : 0;
    }

private slots:
    void initTestCase()
    {
        if (const QString reason = FirebirdServer::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        m_inst = std::make_unique<TestInstallation>(true);
        QString why;
        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        kadmo::test::iniciarCajero();
        FRM404_1 = new TFRM404_1();
        QVERIFY(DMConexion->FDTransaction1.connection()->param(QStringLiteral("Database")).startsWith("localhost/"));
        QVERIFY(DMFinanzas->inserta_vw_recibopago->connection()
                    ->param(QStringLiteral("Database"))
                    .startsWith("localhost/"));
    }
    void cleanupTestCase()
    {
        delete FRM404_1;
        FRM404_1 = nullptr;
        m_modulos.reset();
        m_server.reset();
        m_inst.reset();
    }

    // The window shows the box's next number before the restart. The workstation may have
    // read one of the databases again after it (the payment window the box's number, another
    // window a look-up of finance), which opened that attachment again and left the other one
    // lost.
    void elPrimerPagoTrasElReinicio_data()
    {
        QTest::addColumn<QString>("leidaDespues");
        QTest::newRow("ninguna base leída después") << QString();
        QTest::newRow("la clínica leída después") << QStringLiteral("clinica");
        QTest::newRow("finanzas leída después") << QStringLiteral("finanzas");
    }
    void elPrimerPagoTrasElReinicio()
    {
        QFETCH(QString, leidaDespues);
        QVERIFY(registrar(kadmo::test::siguienteNota()) > 0);
        const int numero = kadmo::test::siguienteNota();
        const int antes = contador();
        QCOMPARE(antes, numero);

        reiniciar();
        if (leidaDespues == QLatin1String("clinica"))
            QCOMPARE(kadmo::test::siguienteNota(), numero);
        if (leidaDespues == QLatin1String("finanzas")) {
            kadmo::Dataset d(QStringLiteral("ConsultaFinanzas"));
            d.setConnection(DMFinanzas->inserta_vw_recibopago->connection());
            d.setSql(QStringLiteral("select count(*) from recibopago where num_caja = 1"));
            d.open();
            QVERIFY(!d.isEmpty());
        }

        caja::NotaPago n = kadmo::test::notaDeServicio(numero);
        Messages::Script s{true};
        const caja::ResultadoRegistro r = caja::registrarNota(n);
        QVERIFY2(r.registrado, qPrintable(s.texts().join(QLatin1Char('\n')) + QLatin1Char('\n') + r.detalle));
        QCOMPARE(s.texts(), QStringList{caja::kRegistroCorrecto});
        QCOMPARE(r.nota, numero);

        // Written once in each database, and the counter moved past it.
        const QString clave = QStringLiteral("num_caja = 1 and nota_vta = %1").arg(numero);
        QCOMPARE(clinica(QStringLiteral("select count(*) from registrovtas where ") + clave), QStringLiteral("1"));
        QCOMPARE(clinica(QStringLiteral("select count(*) from detallevtas where ") + clave), QStringLiteral("3"));
        QCOMPARE(clinica(QStringLiteral("select count(*) from operacionescaja where ") + clave), QStringLiteral("1"));
        QCOMPARE(finanzas(QStringLiteral("select count(*) from recibopago where ") + clave), QStringLiteral("1"));
        QCOMPARE(contador(), antes + 1);
        QCOMPARE(abiertas(QStringLiteral("odontologia")), QStringList());
        QCOMPARE(abiertas(QStringLiteral("finanzas")), QStringList());
    }

    // The note chosen in the cancellation window before the restart (nothing read after it)
    // or after it (the clinic read again, finance lost), the button pressed after.
    void laPrimeraCancelacionTrasElReinicio_data()
    {
        QTest::addColumn<bool>("elegidaDespues");
        QTest::newRow("nota elegida antes") << false;
        QTest::newRow("nota elegida después") << true;
    }
    void laPrimeraCancelacionTrasElReinicio()
    {
        QFETCH(bool, elegidaDespues);
        const int nota = registrar(kadmo::test::siguienteNota());
        QVERIFY(nota > 0);
        const int contadorAntes = contador();

        TFRM404 w;
        caja::conectar(w);
        if (!elegidaDespues)
            caja::mostrarNotaCancelacion(w, nota);
        reiniciar();
        if (elegidaDespues)
            caja::mostrarNotaCancelacion(w, nota);
        QVERIFY(w.BitBtn1->isEnabled());

        Messages::Script s{true};
        kadmo::Modal::Script razon([](QDialog* d) {
            auto* o = static_cast<TFRM404_1*>(d);
            o->Memo1->setPlainText(QStringLiteral("ERROR EN EL COBRO"));
            o->BitBtn1->click();
            return o->result();
        });
        const std::optional<caja::ResultadoCancelacion> r = caja::cancelarRecibo(w);
        QVERIFY(r.has_value());
        QVERIFY2(r->cancelada(), qPrintable(s.texts().join(QLatin1Char('\n')) + QLatin1Char('\n') + r->detalle));
        QCOMPARE(s.texts(), (QStringList{QStringLiteral("¿Desea continuar con la cancelación de la nota %1?").arg(nota),
                                         caja::kCancelacionCorrecta}));

        const QString clave = QStringLiteral("num_caja = 1 and nota_vta = %1").arg(nota);
        QCOMPARE(clinica(QStringLiteral("select status from registrovtas where ") + clave), QStringLiteral("CA"));
        QCOMPARE(clinica(QStringLiteral("select count(*) from operacionescaja where tipo = 'C' and ") + clave),
                 QStringLiteral("1"));
        QCOMPARE(filas(QStringLiteral("finanzas"), QStringLiteral("select status from recibopago where ") + clave),
                 QStringList{QStringLiteral("CA")});
        QCOMPARE(contador(), contadorAntes);
        QCOMPARE(abiertas(QStringLiteral("odontologia")), QStringList());
        QCOMPARE(abiertas(QStringLiteral("finanzas")), QStringList());
    }
};

KADMO_TEST_MAIN(TestPagoTrasReinicio)
#include "test_pago_tras_reinicio.moc"
