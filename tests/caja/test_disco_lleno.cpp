// The cashier's writes when the disk under the clinic and finance databases is full: a real
// full file system under the engine. The cashier reads that the disk is full and that nothing
// was kept (not the repair's message, there is nothing to repair), neither database holds
// anything of the attempt, and the same note or cancellation goes through once space is freed.
#include "datamodulesfixture.h"
#include "discolleno.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "test_tfrm401_comun.h"

#include "client/caja/cancelacion.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/reparacion.h"
#include "client/caja/tfrm401_3.h"
#include "client/caja/tfrm801.h"
#include "client/data/tdmlocal.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/distributedtransaction.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

using kadmo::Messages;
using kadmo::test::DiscoDeBases;
using kadmo::test::TestInstallation;

namespace {

QString uno(const QString& archivo, const QString& sql) { return t401::filasDe(archivo, sql).join(QLatin1Char('/')); }
QString clinica(const QString& sql) { return uno(Installation::clinicDatabase(), sql); }
QString finanzas(const QString& sql) { return uno(Installation::financeDatabase(), sql); }

// What both databases hold of note `nota` of box 1, and the box's counter.
QStringList huella(int nota)
{
    const QString k = QStringLiteral(" where num_caja = 1 and nota_vta = %1").arg(nota);
    QStringList out;
    for (const char* t : {"registrovtas", "pagos_odontologia", "formapago", "metodopago", "detallevtas",
                          "historicoodontologia", "operacionescaja"})
        out << QStringLiteral("%1=%2").arg(QLatin1String(t), clinica(QStringLiteral("select count(*) from ") + t + k));
    out << QStringLiteral("finanzas=") + finanzas(QStringLiteral("select count(*) from recibopago") + k);
    out << QStringLiteral("contador=") + clinica(QStringLiteral("select nota_vta from datoscaja where num_caja = 1"));
    return out;
}

QStringList vacia(int contador)
{
    return {QStringLiteral("registrovtas=0"),
            QStringLiteral("pagos_odontologia=0"),
            QStringLiteral("formapago=0"),
            QStringLiteral("metodopago=0"),
            QStringLiteral("detallevtas=0"),
            QStringLiteral("historicoodontologia=0"),
            QStringLiteral("operacionescaja=0"),
            QStringLiteral("finanzas=0"),
            QStringLiteral("contador=%1").arg(contador)};
}

// What a note holds that the cashier typed or the window gave, to see it kept.
QString datosDe(const caja::NotaPago& n)
{
    QStringList l{QString::number(n.Nota), n.expediente, n.paterno, n.materno, n.nombre, n.Dirigidoa,
                  n.subtotal().toString()};
    for (const caja::LineaNota& x : n.lineas)
        l << QStringLiteral("%1:%2:%3").arg(x.CODIGO).arg(x.DESCRIPCION).arg(x.TOTAL.toString());
    return l.join(QLatin1Char('|'));
}

std::unique_ptr<kadmo::Connection> conexion(const QString& nombre, const QString& archivo)
{
    auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                  QStringLiteral("Password=masterkey")});
    return c;
}

// The failure of one write on `c`: through Qt's driver in a transaction of the connection
// (no engine codes reach the data layer), or through a transaction of the client library.
std::optional<kadmo::DbError> escribir(kadmo::Connection& c, const QString& sql, bool distribuida)
{
    try {
        if (distribuida) {
            kadmo::DistributedTransaction t({&c});
            t.start();
            t.run(c, sql, {});
            t.commit();
        } else {
            c.startTransaction();
            kadmo::Dataset ins(QStringLiteral("EscrituraDePrueba"));
            ins.setConnection(&c);
            ins.setSql(sql);
            try {
                ins.execSql();
                c.commit();
            } catch (...) {
                c.rollback();
                throw;
            }
        }
    } catch (const kadmo::DbError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestDiscoLleno : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<DiscoDeBases> disco;
    std::unique_ptr<kadmo::test::Modulos> m;
    kadmo::RecordingSink impresora, vista;

    static void verificarDiscoLleno(const Messages::Shown& caja, const QString& texto)
    {
        QCOMPARE(caja.kind, Messages::Kind::Warning);
        QCOMPARE(caja.text, texto);
        QVERIFY2(!caja.text.contains(QStringLiteral("Recibos Incompletos")), qPrintable(caja.text));
        // The engine's own words stay behind the details.
        QVERIFY2(caja.details.contains(QStringLiteral("I/O error")), qPrintable(caja.details));
    }

private slots:
    // Each case on an installation of its own: the pages a case's notes took are not there
    // for the next one to find free.
    void init()
    {
        inst = std::make_unique<TestInstallation>(true);
        disco = std::make_unique<DiscoDeBases>(
            QStringList{Installation::clinicDatabase(), Installation::financeDatabase()},
            QDir(inst->root()).filePath(QStringLiteral("DiscoPequeno")));
        if (!disco->available())
            QSKIP(qPrintable(disco->reason()));
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
        t401::loginCajero();
        caja::setSalidaRecibos({&impresora, &vista});
    }
    void cleanup()
    {
        caja::setSalidaRecibos({});
        delete FRM401_3;
        FRM401_3 = nullptr;
        m.reset();
        disco.reset();
        inst.reset();
    }

    // The data layer tells a full disk from other refusals of a write, by the engine's codes
    // when they reach it and by its words when only Qt's driver spoke; every failure box
    // whose details say so tells the user, after what failed, that the disk is full.
    void escrituraRechazada_data()
    {
        QTest::addColumn<bool>("distribuida");
        QTest::addColumn<bool>("llena");
        QTest::addColumn<QString>("sql");
        const QString nueva = QStringLiteral("insert into kadmo_vacia values (1, lpad('', 2000, 'x'))");
        const QString repetida = QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta) values "
                                                "('REPETIDA', 'R', 1, 1)");
        QTest::newRow("disco lleno, por el controlador de Qt") << false << true << nueva;
        QTest::newRow("disco lleno, por la biblioteca del motor") << true << true << nueva;
        QTest::newRow("llave repetida, por el controlador de Qt") << false << false << repetida;
        QTest::newRow("llave repetida, por la biblioteca del motor") << true << false << repetida;
    }
    void escrituraRechazada()
    {
        QFETCH(bool, distribuida);
        QFETCH(bool, llena);
        QFETCH(QString, sql);
        const QString archivo = Installation::clinicDatabase();
        // A table without pages: its first row needs a new one.
        TestInstallation::exec(archivo, QStringLiteral("create table kadmo_vacia (n integer, t varchar(2000))"));
        TestInstallation::exec(archivo, QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta) "
                                                       "values ('REPETIDA', 'R', 1, 1)"));
        auto c = conexion(QStringLiteral("escritor"), archivo);
        disco->llenar();
        const std::optional<kadmo::DbError> e = escribir(*c, sql, distribuida);
        QVERIFY(e);
        QCOMPARE(e->diskFull(), llena);
        QCOMPARE(e->codes().isEmpty(), !distribuida);

        const QString queFallo = QStringLiteral("No se pudo guardar el registro; no se guardó ningún cambio.");
        Messages::Script s;
        Messages::failure(queFallo, e->message());
        QCOMPARE(s.last().text, llena ? queFallo + QLatin1Char('\n') + Messages::kDiskFull : queFallo);
        QCOMPARE(s.last().details, e->message());

        disco->liberar();
        if (llena)
            QVERIFY(!escribir(*c, sql, distribuida));
    }

    // The note the payment window hands over, on a full disk: the cashier is told that the
    // disk is full and that nothing was kept; neither book holds anything of it, the counter
    // did not move, the note is as it was given; with space again the same note registers.
    void notaConDiscoLleno()
    {
        const int numero = kadmo::test::siguienteNota();
        caja::NotaPago n = kadmo::test::notaDeServicio(numero);
        n.ajustes.prestamo = false;
        n.ajustes.estadisticas = false;
        const QString antes = datosDe(n);

        disco->llenar();
        {
            Messages::Script s;
            const caja::ResultadoRegistro r = caja::registrarNota(n);
            QVERIFY(!r.registrado);
            QVERIFY(!r.incierto);
            QVERIFY(r.discoLleno);
            QCOMPARE(s.count(), 1);
            verificarDiscoLleno(s.last(), caja::kRegistroDiscoLleno);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(huella(numero), vacia(numero));
        QCOMPARE(datosDe(n), antes);

        disco->liberar();
        Messages::Script s;
        const caja::ResultadoRegistro r = caja::registrarNota(n);
        QVERIFY2(r.registrado, qPrintable(r.detalle));
        QCOMPARE(r.nota, numero);
        QCOMPARE(s.texts(), QStringList{caja::kRegistroCorrecto});
        QStringList tablas = kadmo::test::tablasDeLaNota();
        tablas << QStringLiteral("operacionescaja=1") << QStringLiteral("finanzas=1")
               << QStringLiteral("contador=%1").arg(numero + 1);
        QStringList esperada;
        for (const QString& h : huella(numero))
            for (const QString& t : tablas)
                if (h.section(QLatin1Char('='), 0, 0) == t.section(QLatin1Char('='), 0, 0))
                    esperada << t;
        QCOMPARE(huella(numero), esperada);
    }

    // The same in the payment window, as the cashier presses "&Registrar Información": the
    // window keeps the note as typed (payer, lines, number) and registers it again, unchanged,
    // once there is space.
    void ventanaConservaLaNota()
    {
        FRM401_3 = new TFRM401_3();
        auto w = std::make_unique<TFRM401>();
        caja::conectar(*w);
        const int numero = w->Nota;
        Messages::Script s;
        t401::ventaDeCepillos(*w, 2);
        QCOMPARE(w->importeTotal(), kadmo::Currency(70));

        disco->llenar();
        s.clear();
        {
            kadmo::Modal::Script dialogo(t401::pagarConPesos(kadmo::Currency(100)));
            w->BitBtn1Click();
            QCOMPARE(dialogo.count(), 1);
        }
        QCOMPARE(s.count(), 1);
        verificarDiscoLleno(s.last(), caja::kRegistroDiscoLleno);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(huella(numero), vacia(numero));
        QCOMPARE(w->Nota, numero);
        QCOMPARE(w->Edit1->text().trimmed(), QString::number(numero));
        QCOMPARE(w->Edit3->text(), QStringLiteral("LOPEZ"));
        QCOMPARE(w->Edit5->text(), QStringLiteral("ANA"));
        QCOMPARE(w->importeTotal(), kadmo::Currency(70));
        QCOMPARE(DMLocal->FBDetalleVtas->recordCount(), 1);
        QVERIFY(w->BitBtn1->isEnabled());

        disco->liberar();
        s.clear();
        {
            kadmo::Modal::Script dialogo(t401::pagarConPesos(kadmo::Currency(100)));
            w->BitBtn1Click();
        }
        QCOMPARE(s.last().text, caja::kRegistroCorrecto);
        QCOMPARE(clinica(QStringLiteral("select cast(importe_tot as numeric(9,2)), trim(paciente) from registrovtas "
                                        "r join pagos_odontologia p on p.num_caja = r.num_caja and p.nota_vta = "
                                        "r.nota_vta where r.num_caja = 1 and r.nota_vta = %1")
                             .arg(numero)),
                 QStringLiteral("70|LOPEZ PEREZ ANA"));
        QCOMPARE(
            finanzas(
                QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(numero)),
            QStringLiteral("1"));
        // Registered, the window starts over with the next note.
        QCOMPARE(w->Nota, numero + 1);
    }

    // A cancellation that finds no room on the disk: the note stays in force in both books,
    // the cashier is told why, and the same cancellation goes through with space again.
    void cancelacionConDiscoLleno()
    {
        caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
        n.ajustes.prestamo = false;
        n.ajustes.estadisticas = false;
        {
            Messages::Script s;
            QVERIFY(caja::registrarNota(n).registrado);
        }
        disco->llenar();
        // The notes' pages full too: the cancelled note's new version has nowhere to go.
        QVERIFY(
            DiscoDeBases::llenarTabla(Installation::clinicDatabase(),
                                      QStringLiteral("insert into registrovtas (num_caja, nota_vta) values (99, ?)"), 1)
            > 0);

        caja::NotaACancelar datos;
        datos.caja = 1;
        datos.nota = n.Nota;
        datos.obs = QStringLiteral("EL PACIENTE PIDIO LA DEVOLUCION DEL PAGO POR UN ERROR EN EL COBRO DE LA NOTA");
        const QString estado
            = QStringLiteral("select status from registrovtas where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        const QString estadoFinanzas
            = QStringLiteral("select coalesce(status, '') from recibopago where num_caja = 1 and nota_vta = %1")
                  .arg(n.Nota);
        const QString vigente = clinica(estado);
        const QString vigenteFinanzas = finanzas(estadoFinanzas);
        {
            Messages::Script s;
            const caja::ResultadoCancelacion r = caja::CancelacionNota(datos).Cancelar();
            QCOMPARE(r.estado, caja::ResultadoCancelacion::Estado::Fallida);
            QVERIFY(r.discoLleno);
            QCOMPARE(s.count(), 1);
            verificarDiscoLleno(s.last(), caja::kCancelacionDiscoLleno.arg(QStringLiteral("1-%1").arg(n.Nota)));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(clinica(estado), vigente);
        QCOMPARE(finanzas(estadoFinanzas), vigenteFinanzas);
        QCOMPARE(clinica(QStringLiteral("select count(*) from operacionescaja where tipo = 'C'")), QStringLiteral("0"));

        disco->liberar();
        Messages::Script s;
        const caja::ResultadoCancelacion r = caja::CancelacionNota(datos).Cancelar();
        QVERIFY2(r.cancelada(), qPrintable(r.detalle));
        QCOMPARE(clinica(estado), QStringLiteral("CA"));
        QCOMPARE(finanzas(estadoFinanzas), QStringLiteral("CA"));
    }

    // The incomplete-receipts repair that has a note to publish in finance and no room for
    // it: the cashier reads what was not done and that the disk is full; finance still lacks
    // the copy, and the next verification with space publishes it.
    void reparacionConDiscoLleno()
    {
        caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
        n.ajustes.prestamo = false;
        n.ajustes.estadisticas = false;
        {
            Messages::Script s;
            QVERIFY(caja::registrarNota(n).registrado);
        }
        // The copy lost, as a version of before could leave it.
        TestInstallation::exec(Installation::financeDatabase(),
                               QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"), {n.Nota});
        const QString copia
            = QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(n.Nota);
        disco->llenar();
        {
            TFRM801 w;
            Messages::Script s;
            w.FormActivate();
            w.BitBtn1->click();
            const caja::ResultadoReparacion r = w.resultado();
            QCOMPARE(r.caso, caja::ResultadoReparacion::Caso::Fallida);
            QVERIFY(r.discoLleno);
            QCOMPARE(s.count(), 1);
            verificarDiscoLleno(s.last(),
                                QStringLiteral("No se pudieron poner de acuerdo las notas de la caja 1 con sus copias "
                                               "en Finanzas; no se corrigió nada. Vuelva a intentar.\n")
                                    + caja::kReparacionDiscoLleno);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(finanzas(copia), QStringLiteral("0"));

        disco->liberar();
        TFRM801 w;
        Messages::Script s;
        w.FormActivate();
        w.BitBtn1->click();
        QVERIFY2(w.resultado().caso != caja::ResultadoReparacion::Caso::Fallida, qPrintable(w.resultado().detalle));
        QCOMPARE(w.resultado().publicadas, QList<int>{n.Nota});
        QCOMPARE(finanzas(copia), QStringLiteral("1"));
    }
};

KADMO_TEST_MAIN(TestDiscoLleno)
#include "test_disco_lleno.moc"
