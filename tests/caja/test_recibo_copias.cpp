// The receipt's copies over the workstation's copy rows, the reprint's duplicates, the
// header read from the settings of the moment and the note's own row, on a demo
// installation.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/recibo.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"

using caja::DatosRecibo;
using caja::ReciboPago;
using kadmo::Currency;
using kadmo::RecordingSink;
using kadmo::test::TestInstallation;

namespace {

// The copy rows and the payment window's work table live in the local database; the notes and
// their payments go through clinica() to the clinic's one. Using the wrong helper would reach a
// different database.
void local(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::localDatabase(), sql, values);
}

void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// Three copies, the second only for admission fees.
void tresCopias()
{
    local(QStringLiteral("delete from recibos"));
    const QString sql = QStringLiteral("insert into recibos (recibo, descripcion, tipo_serv) values (?, ?, ?)");
    // The stray blanks in these rows are part of the test: "ORIGINAL " must print as "ORIGINAL",
    // the service with a trailing blank must still match, and a tipo_serv that is empty or just a
    // blank means the copy is for every service.
    local(sql, {1, QStringLiteral("ORIGINAL "), QString()});
    local(sql, {2, QStringLiteral("ADMISION"), QStringLiteral("AD - ADMISION ")});
    local(sql, {3, QStringLiteral("CONTABILIDAD"), QStringLiteral(" ")});
    // The rows were changed by direct SQL, so an open dataset would go on showing the old ones.
    // Closing it makes the next use read the table again.
    DMLocal->Recibos->close();
}

QList<QVariantMap> lineas()
{
    return {QVariantMap{{"NOMENCLATURA", QString()},
                        {"CANT", 1},
                        {"DESCRIPCION", QStringLiteral("CONSULTA")},
                        {"TOTAL", 250.0},
                        {"DESC_ADIC", QString()}}};
}

// ajustes is left unset, unlike the notes of the other receipt test, so Ticket takes the header
// from the installation's settings.
DatosRecibo nota(const QString& servicio = QStringLiteral("AP - SERVICIOS DE CLINICA"))
{
    DatosRecibo d;
    d.caja = 1;
    d.nota = 6;
    d.servicio = servicio;
    d.centro = QStringLiteral("Clinica");
    d.paterno = QStringLiteral("PEREZ");
    d.nombre = QStringLiteral("ANA");
    d.matricula = QStringLiteral("0");
    d.importeTotal = Currency(250);
    d.formaPago.importeTotal = Currency(250);
    d.formaPago.pesos = Currency(250);
    d.cajero = QStringLiteral("CAJERO");
    return d;
}

// The job must hold at least one page, since first() is called without a check. A label that was
// not printed gives the marker, which keeps it apart from an empty text.
QString texto(const RecordingSink::Job& job, const char* name)
{
    const kadmo::ReportPageItem* i = job.document.pages.first().find(QLatin1String(name));
    return i ? i->text : QStringLiteral("<no impreso>");
}

// QRL7 carries the description of the copy, so the list names the copies in the order they were
// sent.
QStringList copias(const RecordingSink& sink)
{
    QStringList out;
    for (const RecordingSink::Job& job : sink.jobs())
        out << texto(job, "QRL7");
    return out;
}

} // namespace

class TestReciboCopias : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst, so the modules are destroyed before the installation they work on, even
    // if cleanupTestCase does not run.
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }
    void cleanupTestCase()
    {
        // The modules have to go while the installation still exists, the reverse of the order in
        // initTestCase.
        m.reset();
        inst.reset();
    }
    // Runs before each test and before each data row, so copies deleted or settings changed by one
    // row do not reach the next. Settings of the "Cliente" and "Contabilidad" groups are not
    // restored here; the tests that switch maysucula and polizas on set them back to "N"
    // themselves.
    void init()
    {
        tresCopias();
        inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("duplicado"), QStringLiteral("1"));
        inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("des_duplicado"), QStringLiteral("N"));
    }

    // Registering prints straight to the printer every copy meant for the note's service.
    void copiasPorTipoDeServicio_data()
    {
        // The second copy row is meant for "AD - ADMISION", so that service gets three copies and
        // the other fourteen get the two without a service of their own.
        QTest::addColumn<QString>("servicio");
        QTest::addColumn<QStringList>("esperadas");
        const QStringList todas = {"ORIGINAL", "ADMISION", "CONTABILIDAD"};
        const QStringList dos = {"ORIGINAL", "CONTABILIDAD"};
        for (const char* s :
             {"AD - ADMISION", "AE - APERTURA DE EXPEDIENTE", "AP - SERVICIOS DE CLINICA", "ES - ESPECIALIDADES",
              "OT - OTROS", "PG - PUBLICO GENERAL", "LE - LABORATORIOS EXTERNOS", "AL - ALUMNOS",
              "CD - CURSOS Y DIPLOMADOS", "VA - VARIOS", "UE - BIBLIOTECA", "MD - MAESTRIA Y DOCTORADO",
              "EX - EXAMENES DE ESPECIALIDADES", "PR - PROG. LABIO PALADAR Y HENDIDO", "AB - ABONO A CUENTA"})
            QTest::newRow(s) << QString::fromUtf8(s) << (QByteArray(s).startsWith("AD") ? todas : dos);
    }
    void copiasPorTipoDeServicio()
    {
        QFETCH(QString, servicio);
        QFETCH(QStringList, esperadas);
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo d = nota(servicio);
        // Ticket fills the labels and Recibos prints them once per copy. The order matters,
        // because Recibos would otherwise send whatever the labels held before.
        caja::Ticket(recibo, d);
        RecordingSink impresora, vista;
        caja::Recibos(recibo, d, {&impresora, &vista});
        QCOMPARE(copias(impresora), esperadas);
        // consultando is false, so nothing may reach the preview sink.
        QCOMPARE(vista.count(), 0);
        for (const RecordingSink::Job& job : impresora.jobs()) {
            QCOMPARE(job.title, QStringLiteral("Recibo de Pago"));
            QCOMPARE(texto(job, "QRL6"), QStringLiteral("RECIBO DE PAGO"));
            QVERIFY(job.document.texts().contains(QStringLiteral("CONSULTA")));
        }
        // Recibos walks through the copy rows, and the dataset must end up back on its first row.
        QCOMPARE(DMLocal->Recibos->recNo(), 1);
    }

    void duplicados_data()
    {
        QTest::addColumn<QString>("duplicado");
        QTest::addColumn<QString>("desactivados");
        QTest::addColumn<QStringList>("vistas");
        QTest::addColumn<QStringList>("impresas");
        QTest::newRow("uno") << "1"
                             << "N" << QStringList{"ORIGINAL"} << QStringList{};
        // A duplicate is picked by its position, not by service: the note is an "AP" one and still
        // gets the ADMISION copy, which a registration would leave out.
        QTest::newRow("dos") << "2"
                             << "N" << QStringList{"ORIGINAL", "ADMISION"} << QStringList{};
        // The setting is an upper limit: 5 with three copy rows gives three previews.
        QTest::newRow("más que copias") << "5"
                                        << "N" << QStringList{"ORIGINAL", "ADMISION", "CONTABILIDAD"} << QStringList{};
        // With zero duplicates a reprint sends nothing to either sink; it does not fall back to
        // the printer.
        QTest::newRow("cero") << "0"
                              << "N" << QStringList{} << QStringList{};
        // Duplicates off: a reprint prints as a registration does.
        QTest::newRow("desactivados") << "1"
                                      << "S" << QStringList{} << QStringList{"ORIGINAL", "CONTABILIDAD"};
    }
    void duplicados()
    {
        QFETCH(QString, duplicado);
        QFETCH(QString, desactivados);
        QFETCH(QStringList, vistas);
        QFETCH(QStringList, impresas);
        inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("duplicado"), duplicado);
        inst->setSetting(QStringLiteral("Impresiones"), QStringLiteral("des_duplicado"), desactivados);
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo d = nota();
        d.consultando = true;
        // The title is the same on every reprint.
        for (int vez = 0; vez < 3; ++vez) {
            // Refilling the same report on every pass would show a title that grows, such as
            // "DUPLICADO" appended twice. The sinks are new on each pass, so their jobs are those
            // of that pass alone.
            caja::Ticket(recibo, d);
            RecordingSink impresora, vista;
            caja::Recibos(recibo, d, {&impresora, &vista});
            QCOMPARE(copias(vista), vistas);
            QCOMPARE(copias(impresora), impresas);
            for (const RecordingSink* s : {&impresora, &vista})
                for (const RecordingSink::Job& job : s->jobs())
                    QCOMPARE(texto(job, "QRL6"), QStringLiteral("RECIBO DE PAGO DUPLICADO"));
        }
    }

    // Without sinks the copies go to the report's own printer, or its preview.
    void salidasDelReporte()
    {
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        // In this mode the sink receives what reports send to their own printer or preview. It has
        // to exist before Recibos is called without sinks.
        RecordingSink captura(RecordingSink::CaptureOutputs);
        caja::Recibos(recibo, d);
        // The two copies of an "AP" note; after clear() the reprint gives one preview, because
        // init() sets duplicado to 1.
        QCOMPARE(captura.count(), 2);
        QCOMPARE(captura.jobs()[0].output, RecordingSink::Output::Print);
        captura.clear();
        d.consultando = true;
        caja::Ticket(recibo, d);
        caja::Recibos(recibo, d);
        QCOMPARE(captura.count(), 1);
        QCOMPARE(captura.last().output, RecordingSink::Output::Preview);
    }

    void sinCopiasNoSeImprimeNada()
    {
        local(QStringLiteral("delete from recibos"));
        // Without closing, the dataset could still hold the three rows that were just deleted from
        // the table.
        DMLocal->Recibos->close();
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        RecordingSink impresora;
        // One sink serves as printer and preview, so a single count covers both ways out.
        caja::Recibos(recibo, d, {&impresora, &impresora});
        QCOMPARE(impresora.count(), 0);
    }

    void unaFallaDeImpresionSeLanza()
    {
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        RecordingSink impresora;
        impresora.setFailure(QStringLiteral("La impresora no responde."));
        // The comparison inside the catch block runs only if something is thrown; the flag makes
        // the test fail when Recibos returns normally.
        bool lanzado = false;
        try {
            caja::Recibos(recibo, d, {&impresora, nullptr});
        } catch (const kadmo::ReportError& e) {
            lanzado = true;
            QCOMPARE(e.message(), QStringLiteral("La impresora no responde."));
        }
        QVERIFY(lanzado);
        // Even when the printer fails halfway, the copy dataset must be back on its first row, or
        // the next receipt would start from the wrong copy.
        QCOMPARE(DMLocal->Recibos->recNo(), 1);
    }

    // The report's lines are the payment window's work table unless it is given others.
    void lineasDeLaTablaDeTrabajo()
    {
        local(QStringLiteral("delete from detallevtas"));
        const QString sql = QStringLiteral(
            "insert into detallevtas (tipo_prod, cve_prod, cant, descripcion, total, desc_adic) values (?, ?, ?, ?, ?, ?)");
        local(sql, {3, 10, 1, QStringLiteral("LIMPIEZA"), 300.0, QString()});
        local(sql, {3, 11, 2, QStringLiteral("RESINA"), 450.0, QStringLiteral("PIEZAS 11 Y 12")});
        // The rows were inserted behind the dataset's back, so it is closed and opened again to
        // see them.
        DMLocal->FBDetalleVtas->close();
        DMLocal->FBDetalleVtas->open();
        // setLineas is left out on purpose; this is what makes the report read FBDetalleVtas.
        ReciboPago recibo;
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        RecordingSink impresora;
        caja::Recibos(recibo, d, {&impresora, nullptr});
        QCOMPARE(impresora.count(), 2);
        // The last copy is examined, not the first: it can hold both lines only if the table is
        // read from its start again for every copy.
        const QStringList texts = impresora.last().document.texts();
        for (const char* t : {"LIMPIEZA", "RESINA", "PIEZAS 11 Y 12", "$300.00", "$450.00"})
            QVERIFY2(texts.contains(QLatin1String(t)), t);
        // init() does not clear this table, so the test removes its own rows, after closing the
        // dataset that shows them.
        DMLocal->FBDetalleVtas->close();
        local(QStringLiteral("delete from detallevtas"));
    }

    // The fiscal data and the rest of the header as the settings hold them when the
    // receipt is filled; missing keys print empty.
    void encabezadoDeLosAjustes()
    {
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("rfc"), QStringLiteral("UDE010101AAA"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("direccion"), QStringLiteral("Av. Uno 1"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("tel"), QStringLiteral("555 1234 ext. 2"));
        // The key is spelled maysucula in the settings, and it must be written exactly so for the
        // switch to capitals to work.
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("maysucula"), QStringLiteral("N"));
        ReciboPago recibo;
        DatosRecibo d = nota();
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL1")->text(), QStringLiteral("Universidad de Demostración"));
        QCOMPARE(recibo.label("QRL3")->text(), QStringLiteral("R.F.C. UDE010101AAA"));
        QCOMPARE(recibo.label("QRL4")->text(), QStringLiteral("Av. Uno 1"));
        QCOMPARE(recibo.label("QRL5")->text(), QStringLiteral("TEL. 555 1234 EXT. 2"));

        // Neither the report nor the note is replaced between the two fills, so the new values can
        // only show if Ticket reads the settings again.
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("rfc"), QStringLiteral("OTR020202BBB"));
        inst->removeSetting(QStringLiteral("Cliente"), QStringLiteral("direccion"));
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("maysucula"), QStringLiteral("S"));
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL1")->text(), QStringLiteral("UNIVERSIDAD DE DEMOSTRACION"));
        QCOMPARE(recibo.label("QRL2")->text(), QStringLiteral("FACULTAD DE ODONTOLOGIA"));
        QCOMPARE(recibo.label("QRL3")->text(), QStringLiteral("R.F.C. OTR020202BBB"));
        QCOMPARE(recibo.label("QRL4")->text(), QString());
        inst->setSetting(QStringLiteral("Cliente"), QStringLiteral("maysucula"), QStringLiteral("N"));

        // The school sector prints the student lines.
        d.expediente = QStringLiteral("00001/24");
        d.matricula = QStringLiteral("2020123");
        d.alumno = QStringLiteral("LUIS");
        caja::Ticket(recibo, d);
        QCOMPARE(recibo.label("QRL39")->text(), QStringLiteral("Matricula: 2020123"));
    }

    // A new note's receipt takes its policy from its own row, whatever note was consulted
    // before it in this window or another.
    void unaNotaNuevaNoLlevaLaPolizaDeLaConsultada()
    {
        // Needed for the reprint of note 905 to print its policy at all.
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), QStringLiteral("S"));
        // This local string hides the nota() helper, so the helper is called as ::nota() in the
        // rest of the function.
        const QString nota = QStringLiteral(
            "insert into registrovtas (num_caja, nota_vta, fecha, fecha_hora, tipocambio, tipo_serv, status,"
            " campusid, sistemaid, polizaid) values (?, ?, ?, ?, ?, ?, 'PA', ?, ?, ?)");
        const QDate dia(2024, 3, 15);
        // Note 905 carries policy 1-2-7 and a rate of 18.5. Note 906, below, has nulls in the
        // three policy columns and a rate of 17.0, so each value printed later can be traced to
        // one of the two rows.
        clinica(nota,
                {1, 905, dia, QDateTime(dia, QTime(9, 0, 1)), 18.5, QStringLiteral("SERVICIOS DE CLINICA"), 1, 2, 7});
        clinica(nota, {1, 906, dia, QDateTime(dia, QTime(10, 30, 5)), 17.0, QStringLiteral("SERVICIOS DE CLINICA"),
                       QVariant(), QVariant(), QVariant()});
        clinica(QStringLiteral("insert into pagos_odontologia (num_caja, nota_vta, paciente) values (1, 905, 'ANA')"));

        // The reprint of note 905, chosen in the note list.
        kadmo::Dataset* lista = DMIngresosCaja->CargaRegistrovtas;
        lista->close();
        lista->paramByName(QStringLiteral("CAJA")).setValue(1);
        lista->paramByName(QStringLiteral("FECHA")).setValue(QDate(2024, 1, 1));
        lista->open();
        // The list stays open on note 905 for the rest of the test. Anything of note 906 taken
        // from the list's current row would therefore show the date or policy of 905.
        QVERIFY(lista->locate(QStringLiteral("NOTA_VTA"), 905));
        ReciboPago recibo;
        recibo.setLineas(lineas());
        DatosRecibo consultada = ::nota();
        consultada.consultando = true;
        consultada.nota = 905;
        // LeerNotaRecibo completes the note from its row and has to run before Ticket, which
        // prints what the note holds. For a consulted note this includes the exchange rate.
        caja::LeerNotaRecibo(consultada);
        QCOMPARE(consultada.tipoCambio, Currency::fromDouble(18.5));
        caja::Ticket(recibo, consultada);
        QCOMPARE(recibo.label("QRL13")->text(), QStringLiteral("POLIZA NO. 1-2-7"));
        QCOMPARE(recibo.label("QRL15")->text(), QStringLiteral("FECHA: 2024-03-15 09:00:01"));

        // Then note 906 is registered.
        DatosRecibo nueva = ::nota();
        nueva.nota = 906;
        // The row says 17.0 but the receipt must print 17.25: a note being registered keeps the
        // rate it was given, while its date and policy are read from the row.
        nueva.tipoCambio = Currency::fromDouble(17.25);
        caja::LeerNotaRecibo(nueva);
        // The null policy columns read as 0, which Ticket prints as an empty policy label.
        QCOMPARE(nueva.polizaId, 0);
        QCOMPARE(nueva.tipoCambio, Currency::fromDouble(17.25));
        caja::Ticket(recibo, nueva);
        RecordingSink impresora;
        caja::Recibos(recibo, nueva, {&impresora, nullptr});
        QCOMPARE(impresora.count(), 2);
        for (const RecordingSink::Job& job : impresora.jobs()) {
            QCOMPARE(texto(job, "QRL6"), QStringLiteral("RECIBO DE PAGO"));
            QCOMPARE(texto(job, "QRL13"), QString());
            QCOMPARE(texto(job, "QRL12"), QStringLiteral("RECIBO NO. 1-906"));
            QCOMPARE(texto(job, "QRL15"), QStringLiteral("FECHA: 2024-03-15 10:30:05"));
            QCOMPARE(texto(job, "QRL33"), QStringLiteral("TIPO DE CAMBIO:  17.25"));
        }

        // A note with no row prints no date and no policy.
        DatosRecibo sinFila = ::nota();
        sinFila.nota = 999;
        // A leftover policy number is planted to prove that LeerNotaRecibo resets it when no row
        // is found, instead of leaving the note as it was.
        sinFila.polizaId = 3;
        caja::LeerNotaRecibo(sinFila);
        QCOMPARE(sinFila.polizaId, 0);
        QVERIFY(!sinFila.fechaHora.isValid());
        inst->setSetting(QStringLiteral("Contabilidad"), QStringLiteral("polizas"), QStringLiteral("N"));
    }
};

KADMO_TEST_MAIN(TestReciboCopias)
#include "test_recibo_copias.moc"
