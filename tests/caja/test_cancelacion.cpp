// The receipt cancellation through its window on a demo installation: notes registered by
// the payment registration, chosen in the cancellation window's picker, confirmed, given a
// reason and cancelled; what each kind of note undoes in the clinic database, its finance
// copy, what a failure at any step leaves (nothing), and the reason dialog.
#include "cancelacionprueba.h"
#include "datamodulesfixture.h"
#include "importe.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/cancelacion.h"
#include "client/caja/consultanota.h"
#include "client/caja/contexto.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm401_3.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrm404_1.h"
#include "client/install/installation.h"
#include "platform/data/dataset.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "ventanaprincipal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::test::TestInstallation;
using namespace caja;

namespace {

Currency pesos(double v) { return Currency::fromDouble(v); }

// Runs the statement through TestInstallation, with the values of v bound in order to its ? marks.
// The tests use it to arrange and tidy rows, while the window under test works through the data
// modules.
void clinica(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, v);
}

// One string per row, read through the database behind the clinic transaction of DMConexion, so
// the data modules must already exist when this is called.
QStringList filas(const QString& sql)
{
    return kadmo::test::queryRows(DMConexion->FDTransaction1.connection()->database(), sql);
}

// BorrarPago only lends its connection here: the query it holds is not run. That makes the reading
// go through the same finance connection that the application's own module uses.
QStringList filasFinanzas(const QString& sql)
{
    return kadmo::test::queryRows(DMFinanzas->BorrarPago->connection()->database(), sql);
}

// First row, or an empty string when there is none. A row that is not there therefore reads as
// empty, and as 0 after toInt(), so tests that depend on a value check first that it is not empty.
QString uno(const QString& sql) { return filas(sql).value(0); }

// Everything a cancellation may touch, in both databases.
QStringList foto()
{
    QStringList out;
    // The text of the query goes in before its rows as a label. The order by keeps the listing
    // steady between two calls, although diferencia does not depend on order.
    for (const char* sql :
         {"select num_caja, nota_vta, status, observ from registrovtas order by 1, 2",
          "select num_caja, nota_vta, expediente, tipo_serv from pagos_odontologia order by 1, 2",
          "select consec, campus, recibo, expediente, importe, saldo, recibopago from estadocuenta order by 1",
          "select campus, expediente, recibo_anticipo, importe, recibopago from abonos order by 1, 2, 3, 5",
          "select campus, expediente, recibo_anticipo, saldo, importe_tot from anticipos order by 1, 2, 3",
          "select consec, campus, expediente, status from prestamo_exp order by 1",
          "select campus, expediente, folio, num_caja, nota_vta from expedientes order by 1, 2",
          "select folio, status from admision order by 1", "select folio from datosgenerales order by 1",
          "select folio from antecedentes order by 1", "select num_caja, nota_vta from datoscaja order by 1"})
        out << QLatin1String(sql) << filas(QLatin1String(sql));
    // The finance copy contributes its key alone, not its status. A copy that goes from GE to CA
    // leaves the photo unchanged, which is why the tests ask enFinanzas separately.
    out << filasFinanzas(QStringLiteral("select num_caja, nota_vta from recibopago order by 1, 2"));
    return out;
}

// Compares by membership: order and repeated identical rows do not count. A header that changes
// status gives two lines, the former row with "- " and the new one with "+ ". An empty result
// means nothing changed, and otherwise the text itself says in the test log which rows moved.
QString diferencia(const QStringList& antes, const QStringList& despues)
{
    QStringList d;
    for (const QString& f : antes)
        if (!despues.contains(f))
            d << QStringLiteral("- ") + f;
    for (const QString& f : despues)
        if (!antes.contains(f))
            d << QStringLiteral("+ ") + f;
    return d.join(QLatin1Char('\n'));
}

// The quantity comes before the price here and after it in lineaDeServicio, so the two arguments
// change places on the way.
LineaNota linea(int codigo, const QString& descripcion, int cant, double precio)
{
    return kadmo::test::lineaDeServicio(codigo, descripcion, precio, cant);
}

// The work table as the payment window leaves it for the registration.
void lineasEnLaTabla(const std::vector<LineaNota>& lineas, int nota)
{
    kadmo::Dataset* t = DMLocal->FBDetalleVtas;
    // The dataset is closed before its table is emptied behind its back and reopened afterwards,
    // so it starts without rows of the previous note. Appending to a dataset left open would mix
    // those lines into this one.
    t->close();
    TestInstallation::exec(Installation::localDatabase(), QStringLiteral("delete from detallevtas"));
    t->open();
    for (const LineaNota& l : lineas) {
        t->append();
        t->fieldByName(QStringLiteral("NUM_CAJA")).setValue(1);
        t->fieldByName(QStringLiteral("NOTA_VTA")).setValue(nota);
        t->fieldByName(QStringLiteral("TIPO_PROD")).setValue(l.TIPO_PROD);
        t->fieldByName(QStringLiteral("CODIGO")).setValue(l.CODIGO);
        t->fieldByName(QStringLiteral("CVE_PROD")).setValue(l.CVE_PROD);
        t->fieldByName(QStringLiteral("DESCRIPCION")).setValue(l.DESCRIPCION);
        t->fieldByName(QStringLiteral("CANT")).setValue(l.CANT);
        t->fieldByName(QStringLiteral("PRECIO")).setValue(l.PRECIO.toDouble());
        t->fieldByName(QStringLiteral("TOTAL")).setValue(l.TOTAL.toDouble());
        t->fieldByName(QStringLiteral("PROG")).setValue(l.PROG);
        t->fieldByName(QStringLiteral("SUBSUBCTA")).setValue(l.SUBSUBCTA);
        t->post();
        // A posted row may still be waiting in the dataset's cache. It is applied line by line, so
        // the local table holds all the lines by the time the registration reads them.
        if (t->updatesPending())
            t->applyUpdates();
    }
}

// Stands for a payment form the cashier has accepted, paid entirely in cash. Change is given only
// for cash above the amount: 300 handed over for 250 gives 50, and equal amounts give zero, which
// is what both calls in registrar produce.
ValoresFormaPago pago(Currency importe, Currency efectivo)
{
    ValoresFormaPago v;
    v.aceptado = true;
    v.importeTotal = importe;
    v.importePagar = importe;
    v.pesos = efectivo;
    v.subtotal = efectivo;
    v.cambio = efectivo > importe ? efectivo - importe : Currency();
    v.tipoCambio = pesos(17.5);
    return v;
}

// Only reads the counter of cash desk 1. The number goes into the note and the registration is
// what uses it up; asking twice without registering in between gives the same number.
int siguienteNota()
{
    return filas(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).value(0).toInt();
}

// Raised before use, so the first opening gets admission folio 951 and the next 952. Each AE note
// needs an admission of its own, because its cancellation must not meet the file of an earlier
// test.
int g_folioApertura = 950;

// Registers a note of the kind through the payment registration; returns its number.
//  "AP" a clinic service on file 00042/19, paid in cash
//  "ES" a speciality in an area with advances, paid in full (what payments on account use)
//  "ESanticipo" the same with an advance of 1,000 taken
//  "AE" a file opening for a new admission, with a loan of the new file
//  "AD" an admission fee
//  "ADanticipo" an admission fee in an area that takes advances, 100 of it paid as an advance
//    (the payer has no file: the advance is recorded without one)
int registrar(const QString& caso)
{
    NotaPago n;
    n.Nota = siguienteNota();
    n.campusCaja = QStringLiteral("1");
    n.anticipoArea = QStringLiteral("N");
    n.paterno = QStringLiteral("LOPEZ");
    n.materno = QStringLiteral("DIAZ");
    n.nombre = QStringLiteral("ANA");
    n.tipoCambio = pesos(17.5);
    // With these settings off, the loan that the AE kind needs is not left to the registration: it
    // is inserted by hand at the end of this function.
    n.ajustes.prestamo = false;
    n.ajustes.estadisticas = false;
    std::vector<LineaNota> lineas;
    if (caso == QLatin1String("AP")) {
        n.Dirigidoa = QStringLiteral("AP");
        n.TipoServ = QStringLiteral("SERVICIOS DE CLINICA");
        lineas = {linea(4002, QStringLiteral("LIMPIEZA DENTAL"), 1, 250)};
        n.expediente = QStringLiteral("00042/19");
        n.FolAdm = 9042;
    } else if (caso.startsWith(QLatin1String("ES"))) {
        // The prefix covers both ES and ESanticipo; they share the service and the patient, and
        // differ only in the payment set further down. Callers turn ESabono into ES before coming
        // here, and then add its payments with abonosDePrueba.
        n.Dirigidoa = QStringLiteral("ES");
        n.TipoServ = QStringLiteral("ESPECIALIDADES");
        lineas = {linea(5002, QStringLiteral("CORONA DE PORCELANA"), 1, 3500)};
        n.expediente = QStringLiteral("00044/19");
        n.FolAdm = 9044;
        n.anticipoArea = QStringLiteral("S");
    } else if (caso == QLatin1String("AE")) {
        const int folio = ++g_folioApertura;
        // The patient is created with an empty file number: the registration has to give the file,
        // and its number comes back in the result.
        kadmo::test::pacienteDePrueba(folio, QString(), QStringLiteral("RUIZ"));
        n.Dirigidoa = QStringLiteral("AE");
        n.TipoServ = QStringLiteral("APERTURA DE EXPEDIENTE");
        lineas = {linea(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 1, 120)};
        n.apertura.folio = folio;
        n.apertura.nombrePaciente = QStringLiteral("RUIZ DIAZ ANA");
        n.apertura.prestacion = 1;
        n.FolAdm = folio;
    } else if (caso.startsWith(QLatin1String("AD"))) {
        n.Dirigidoa = QStringLiteral("AD");
        n.TipoServ = QStringLiteral("ADMISION");
        lineas = {linea(1001, QStringLiteral("CUOTA DE ADMISION"), 1, 150)};
        n.admision.edad = 30;
        n.admision.sexo = -1;
    }
    // front() needs at least one line, so caso has to be one of the kinds handled above.
    n.tipoProd = lineas.front().TIPO_PROD;
    // The lines make a round trip through the work table, as they do in the application: written
    // first, then read back by lineasDeTrabajo. The subtotals below are computed from n.lineas, so
    // this order has to stay.
    lineasEnLaTabla(lineas, n.Nota);
    n.lineas = lineasDeTrabajo();
    n.importeTotalVentana = n.subtotal();
    n.formaPago = pago(n.subtotal(), n.subtotal());
    // Replaces the full payment set just above. For ESanticipo, 1,000 is paid of 3,500 and 2,500
    // stays as balance; for ADanticipo, 100 of 150 and 50 stays. The window total becomes the
    // advance, not the price of the service.
    if (caso.endsWith(QLatin1String("anticipo"))) {
        const Currency anticipo = pesos(caso.startsWith(QLatin1String("AD")) ? 100 : 1000);
        n.anticipoArea = QStringLiteral("S");
        n.formaPago = pago(anticipo, anticipo);
        n.pagoAnticipo = anticipo;
        n.importeTotalVentana = anticipo;
        n.formaPago.anticipo = anticipo;
        n.formaPago.saldo = n.subtotal() - anticipo;
    }
    // Takes the message boxes the registration may show, so that none waits for a user during the
    // run.
    Messages::Script s;
    const ResultadoRegistro r = registrarNota(n);
    // QVERIFY cannot be used here, since on failure it returns without a value and this function
    // returns an int. A note that could not be registered would also make the checks after it
    // meaningless, so the run is stopped with the reason.
    if (!r.registrado)
        qFatal("no se registró la nota de prueba %s: %s", qPrintable(caso), qPrintable(r.detalle));
    // The loan can be written only now, because it carries the file number the registration has
    // just assigned. It gives the cancellation a loan row to delete; without one, the fault on
    // loans in fallaEnCadaPaso would have nothing to fire on.
    if (caso == QLatin1String("AE"))
        clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, "
                               "fecha_prestamo, centro) values (0, 'LRV', ?, 'RUIZ DIAZ ANA', 'PR', ?, 'CA')"),
                {r.expediente, QDate::currentDate()});
    return n.Nota;
}

// The receipt key as the recibopago and recibo_anticipo columns hold it: cash desk, dash, note.
// Note 57 of cash desk 1 is "1-57".
QString recibo(int nota) { return QStringLiteral("1-%1").arg(nota); }

// What the cashier saw of one cancellation in the window.
struct Recorrido {
    bool elegida = false;     // the note was in the picker and shown
    bool botonActivo = false; // "&Cancelar Recibo de Pago" was on once it was shown
    int dialogos = 0;         // the reason dialog was shown
    // In the order shown: for a cancellation that goes ahead, the confirmation comes first and the
    // outcome after it. When the note chosen is already cancelled, the notice about that is the
    // last one.
    QList<Messages::Shown> vistos;
    QString ultimo() const { return vistos.isEmpty() ? QString() : vistos.last().text; }
};

// Opens the cancellation window, chooses the note in its picker, presses "&Cancelar Recibo
// de Pago", answers the confirmation and types the reason.
Recorrido cancelarEnVentana(int nota, const QString& razon = QStringLiteral("ERROR DE CAPTURA"), bool confirmar = true,
                            bool continuar = true)
{
    Recorrido rec;
    // The reason dialog is not created here: the window uses the shared FRM404_1 made in
    // initTestCase. The window itself is new on each call, so nothing chosen in one cancellation
    // carries over to the next.
    TFRM404 w;
    conectar(w);
    // The scripted answer goes to the confirmation question, true for Yes. Both scripts must exist
    // before the click below, which runs the whole cancellation before it returns.
    Messages::Script s{confirmar};
    // Called in place of the dialog's own wait for the user. The cast is unchecked, so it relies
    // on the reason dialog being the only modal dialog that opens on this path.
    kadmo::Modal::Script m([&](QDialog* d) {
        ++rec.dialogos;
        auto* o = static_cast<TFRM404_1*>(d);
        o->Memo1->setPlainText(razon);
        // A disabled "Continuar >>" cannot be clicked, so a reason that is too short ends through
        // the other button. The dialog is closed either way and its result is what the window
        // sees.
        if (continuar && o->BitBtn1->isEnabled())
            o->BitBtn1->click();
        else
            o->BitBtn2->click();
        return o->result();
    });
    kadmo::Dataset* lista = DMIngresosCaja->CargaRegistrovtas;
    // A note that is not in the list leaves the record at its initial values, with no messages.
    // The callers notice through elegida or botonActivo, or because the expected last message is
    // not there.
    if (lista->active() && lista->locate(QStringLiteral("NOTA_VTA"), nota)) {
        // Records count from 1 and the entries of the combo from 0, so the third record is entry
        // 2. This holds as long as the picker lists the notes in the order of the dataset.
        w.ComboBox0->setCurrentIndex(lista->recNo() - 1);
        // Changing the index from code is not the same as the user closing the list, so the
        // handler that loads the note is called directly.
        w.ComboBox1aCloseUp();
        const NotaConsultada* mostrada = notaMostrada(w);
        rec.elegida = mostrada && mostrada->nota == nota;
        // Read before the click, because the state of the button afterwards would say nothing
        // about whether the cancellation was offered.
        rec.botonActivo = w.BitBtn1->isEnabled();
        if (rec.botonActivo)
            w.BitBtn1->click();
    }
    rec.vistos = s.shown();
    return rec;
}

} // namespace

// One installation serves all the tests, so rows from earlier ones stay in the database. Each test
// therefore registers its own notes, compares a photo before with one after instead of counting
// totals, and puts back the shared settings and rows it altered that others would meet.
class TestCancelacion : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Declared after inst so that it is destroyed before it: the modules hold connections to the
    // databases of that installation.
    std::unique_ptr<kadmo::test::Modulos> m;

    // Arms the fault point of that name in one of the two databases. It stays armed until
    // sinFallas, or until a fault that works once has fired. Test functions with a local variable
    // also called falla must write this->falla.
    void falla(const QString& nombre, bool finanzas = false)
    {
        inst->failProcedure(finanzas ? Installation::financeDatabase() : Installation::clinicDatabase(), nombre);
    }
    void sinFallas()
    {
        // Both databases are cleared, since a test may have armed its fault in either one.
        clinica(QStringLiteral("delete from kadmo_fallas"));
        TestInstallation::exec(Installation::financeDatabase(), QStringLiteral("delete from kadmo_fallas"));
    }

    static Currency saldo(const QString& expediente, const QString& reciboAnticipo)
    {
        // The cast fixes the scale of the text that is read back, so importe gets a decimal amount
        // and the comparison holds to the cent. The file number is part of the key because two
        // patients here have an advance called 1-0.
        return kadmo::test::importe(
            uno(QStringLiteral("select cast(saldo as numeric(18, 4)) from anticipos where campus = 'LRV' and "
                               "expediente = '%1' and recibo_anticipo = '%2'")
                    .arg(expediente, reciboAnticipo)));
    }

    static QString estado(int nota)
    {
        // In SQL a null joined to a text gives null, so without the coalesce a note with no reason
        // would read as empty and hide its status. A cancelled note reads "CA|" and then its
        // reason; the tests look for the bar as well, so that CA is the whole status.
        return uno(QStringLiteral("select coalesce(status, '') || '|' || coalesce(observ, '') from registrovtas "
                                  "where num_caja = 1 and nota_vta = %1")
                       .arg(nota));
    }

    static bool publicada(int nota)
    {
        return !filasFinanzas(QStringLiteral("select 1 from recibopago where num_caja = 1 and nota_vta = %1").arg(nota))
                    .isEmpty();
    }
    // The status of the note's copy in finance ("GE", "CA"; empty without a copy).
    static QString enFinanzas(int nota)
    {
        return filasFinanzas(
                   QStringLiteral("select status from recibopago where num_caja = 1 and nota_vta = %1").arg(nota))
            .value(0);
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        // The fault points: the cancellation's statements are plain deletes and updates, so a
        // trigger on each table reaches the fault switch; the commit fails for a transaction
        // that changed a note header while CONFIRMAR_CANCELACION is set.
        falla(QStringLiteral("PREPARAR"));
        // PREPARAR is armed and cleared at once, so it makes no step fail. This comes before the
        // triggers because Firebird checks the tables and procedures a trigger names when the
        // trigger is created, and these name the fault table and its procedure.
        sinFallas();
        // Each entry gives the table, the operation and the name of the fault, in that order. The
        // number makes the trigger names distinct, as several entries may concern the same kind of
        // table. These triggers work row by row: a statement that touches no row does not reach
        // its fault.
        int i = 0;
        for (const auto& t : kadmo::test::kSentenciasDeCancelacion)
            clinica(QStringLiteral("create trigger prueba_cancela_%1 for %2 active before %3 position 9 as begin "
                                   "execute procedure kadmo_punto_falla('%4'); end")
                        .arg(++i)
                        .arg(QLatin1String(t[0]), QLatin1String(t[1]), QLatin1String(t[2])));
        // rdb$record_version tells which transaction last wrote a row, so the exception reaches
        // only a transaction that has itself changed a header. Registering a note writes a header
        // too, which is why the tests arm this fault after registrar.
        clinica(
            QStringLiteral("create trigger prueba_cancela_confirmar active on transaction commit position 9 as begin "
                           "if (exists (select 1 from kadmo_fallas where procedimiento = 'CONFIRMAR_CANCELACION') and "
                           "exists (select 1 from registrovtas where rdb$record_version = current_transaction)) then "
                           "exception e_kadmo_falla_prueba 'Falla de prueba al confirmar la cancelación'; end"));

        // The finance commit of a cancellation's mark fails while CONFIRMAR_RETIRO is set, or
        // once with CONFIRMAR_RETIRO#1.
        const auto finanzas = [](const QString& sql) { TestInstallation::exec(Installation::financeDatabase(), sql); };
        // The update leaves a mark in the context of its transaction, which the commit trigger
        // below looks for, so other finance commits pass. The variable v is there because
        // rdb$set_context is a function whose result has to go somewhere.
        finanzas(QStringLiteral("create trigger prueba_retiro for recibopago active before update position 9 as "
                                "declare variable v integer; begin v = rdb$set_context('USER_TRANSACTION', "
                                "'PRUEBA_RETIRO', 1); end"));
        // The exception rolls back the transaction, and a plain delete would be undone with it.
        // The autonomous transaction keeps the deletion of CONFIRMAR_RETIRO#1, so the first commit
        // fails and the second passes. CONFIRMAR_RETIRO is not deleted here and fails until
        // sinFallas.
        finanzas(QStringLiteral(
            "create trigger prueba_retiro_confirmar active on transaction commit position 9 as begin "
            "if (rdb$get_context('USER_TRANSACTION', 'PRUEBA_RETIRO') = '1' and exists (select 1 from kadmo_fallas "
            "where procedimiento in ('CONFIRMAR_RETIRO', 'CONFIRMAR_RETIRO#1'))) then begin "
            "in autonomous transaction do delete from kadmo_fallas where procedimiento = 'CONFIRMAR_RETIRO#1'; "
            "exception e_kadmo_falla_prueba 'Falla de prueba al confirmar el retiro'; end end"));
        // The modules come after the triggers because a connection takes up the database triggers
        // when it attaches; one opened earlier would commit without them.
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
        // A reference to the shared login, so these assignments change what the windows read. They
        // follow iniciarCajero so that its own values do not replace them.
        LoginContext& l = caja::login();
        l.Centro = "CLINICA ARBOLADA";
        l.NombreCorto = "CAJERO UNO";
        // File 00042/19 pays the clinic services and 00044/19 the specialities. No note is
        // registered for 00045/19: it is the other patient, whose balance must stay as it was when
        // a receipt with payments on account is cancelled.
        kadmo::test::pacienteDePrueba(9042, QStringLiteral("00042/19"), QStringLiteral("LOPEZ"));
        kadmo::test::pacienteDePrueba(9044, QStringLiteral("00044/19"), QStringLiteral("LOPEZ"));
        kadmo::test::pacienteDePrueba(9045, QStringLiteral("00045/19"), QStringLiteral("MORA"));
        // The windows reach these two dialogs through global pointers, so they have to exist
        // before any test opens a window.
        FRM401_3 = new TFRM401_3();
        FRM404_1 = new TFRM404_1();
    }

    void cleanupTestCase()
    {
        // The reverse of the order of creation: the dialogs, the modules they may use, and last
        // the databases. The pointers are set to null so that none is left pointing to a deleted
        // dialog.
        delete FRM404_1;
        FRM404_1 = nullptr;
        delete FRM401_3;
        FRM401_3 = nullptr;
        m.reset();
        inst.reset();
    }

    // Qt Test calls this after each row of data, even when a check failed and left the test early,
    // so an armed fault does not reach the next one.
    void cleanup() { sinFallas(); }

    // Each kind of note: what it undoes, the note marked cancelled with its reason, its
    // finance copy withdrawn, the counter untouched.
    void cancelaCadaTipo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("servicio en efectivo") << "AP";
        QTest::newRow("anticipo") << "ESanticipo";
        QTest::newRow("abono a dos anticipos") << "ESabono";
        QTest::newRow("apertura de expediente") << "AE";
        QTest::newRow("admisión") << "AD";
    }

    void cancelaCadaTipo()
    {
        QFETCH(QString, caso);
        // An abono note is a speciality paid in full; what makes it a payment on account is the
        // set of rows abonosDePrueba adds under its receipt number, which is why the note has to
        // be registered first.
        const int nota = registrar(caso == QLatin1String("ESabono") ? QStringLiteral("ES") : caso);
        const QString r = recibo(nota);
        if (caso == QLatin1String("ESabono"))
            kadmo::test::abonosDePrueba(recibo(nota));
        // The file and the folio are read before cancelling, because afterwards the row that links
        // the file to the note is gone. They are used further down, in the AE and AD checks.
        const QString expediente = uno(
            QStringLiteral("select trim(expediente) from expedientes where num_caja = 1 and nota_vta = %1").arg(nota));
        const QString folio
            = uno(QStringLiteral("select folio from admision where num_caja = 1 and nota_vta = %1").arg(nota));
        // Makes sure the copy was in finance to begin with, so that the CA expected later is a
        // change of status and not a record that appeared during the cancellation.
        QVERIFY(publicada(nota));
        const QString contador = uno(QStringLiteral("select nota_vta from datoscaja where num_caja = 1"));

        // The line break typed in the reason is stored as a space, so the header must read
        // "CA|ERROR EN EL COBRO".
        const Recorrido rec = cancelarEnVentana(nota, QStringLiteral("ERROR EN\nEL COBRO"));
        QVERIFY(rec.elegida);
        QVERIFY(rec.botonActivo);
        QCOMPARE(rec.dialogos, 1);
        QCOMPARE(rec.ultimo(), kCancelacionCorrecta);
        QCOMPARE(rec.vistos.first().text,
                 QStringLiteral("¿Desea continuar con la cancelación de la nota %1?").arg(nota));

        QCOMPARE(estado(nota), QStringLiteral("CA|ERROR EN EL COBRO"));
        // Finance keeps the receipt's record, marked cancelled.
        QCOMPARE(enFinanzas(nota), QStringLiteral("CA"));
        // A cancelled number is not given out again: the counter stays where the registration left
        // it.
        QCOMPARE(uno(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")), contador);
        QVERIFY(notasSinPublicar(1).isEmpty());
        QVERIFY(publicacionesHuerfanas(1).isEmpty());

        const auto cuenta = [](const QString& sql) { return uno(sql).toInt(); };
        QCOMPARE(cuenta(QStringLiteral("select count(*) from estadocuenta where recibopago = '%1'").arg(r)), 0);
        QCOMPARE(cuenta(QStringLiteral("select count(*) from abonos where recibopago = '%1'").arg(r)), 0);
        if (caso == QLatin1String("ESanticipo"))
            QCOMPARE(cuenta(QStringLiteral("select count(*) from anticipos where recibo_anticipo = '%1'").arg(r)), 0);
        if (caso == QLatin1String("ESabono")) {
            // Each payment back to its own advance, to the cent; the other patient's
            // carried-over balance, of the same receipt, as it was.
            QCOMPARE(saldo(QStringLiteral("00044/19"), QStringLiteral("1-0")), pesos(700));
            // The receipt had paid 150.25 on advance 1-77, so a final 1,150.35 means the balance
            // stood at 1,000.10 before the cancellation. Amounts with cents would show a rounding
            // slip that round figures hide.
            QCOMPARE(saldo(QStringLiteral("00044/19"), QStringLiteral("1-77")), pesos(1150.35));
            QCOMPARE(saldo(QStringLiteral("00045/19"), QStringLiteral("1-0")), pesos(300));
        }
        if (caso == QLatin1String("AE")) {
            // With an empty number the two counts below would be 0 whatever the cancellation had
            // done, so the number is checked first.
            QVERIFY(!expediente.isEmpty());
            QCOMPARE(cuenta(QStringLiteral("select count(*) from expedientes where expediente = '%1'").arg(expediente)),
                     0);
            QCOMPARE(
                cuenta(QStringLiteral("select count(*) from prestamo_exp where expediente = '%1'").arg(expediente)), 0);
        }
        if (caso == QLatin1String("AD")) {
            QVERIFY(!folio.isEmpty());
            // The admission itself stays, marked CA, while its general data and its history are
            // deleted.
            QCOMPARE(uno(QStringLiteral("select status from admision where folio = %1").arg(folio)),
                     QStringLiteral("CA"));
            QCOMPARE(cuenta(QStringLiteral("select count(*) from datosgenerales where folio = %1").arg(folio)), 0);
            QCOMPARE(cuenta(QStringLiteral("select count(*) from antecedentes where folio = %1").arg(folio)), 0);
        }
        // Chosen again: the already-cancelled box, the cancel button off.
        const Recorrido otra = cancelarEnVentana(nota);
        // The cancelled note is still in the picker. It can be consulted, but the button is off,
        // so neither the confirmation nor the reason dialog appears.
        QVERIFY(otra.elegida);
        QVERIFY(!otra.botonActivo);
        QCOMPARE(otra.ultimo(), kNotaYaCancelada);
        QCOMPARE(otra.dialogos, 0);
    }

    // Refusals change nothing and say why: an admission that has its file by now, an
    // advance that payments have already drawn on.
    void rechazos_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("admisión con expediente") << "AD";
        QTest::newRow("anticipo con abonos") << "ESanticipo";
    }

    void rechazos()
    {
        QFETCH(QString, caso);
        const int nota = registrar(caso);
        QString esperado;
        if (caso == QLatin1String("AD")) {
            const QString folio
                = uno(QStringLiteral("select folio from admision where num_caja = 1 and nota_vta = %1").arg(nota));
            // The link that matters is the folio: a file row with the folio of the admission makes
            // it an admission that already has its file. The number 00099/19 is used just for this
            // and is deleted at the end.
            clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, "
                                   "prestacion, centro) values ('LRV', '00099/19', ?, 'X', ?, 'AU', 1, 'CA')"),
                    {QDate::currentDate(), folio.toInt()});
            // The refusal begins with the name of the patient as the payment recorded it. It is
            // read from there and trimmed, because the message carries it without padding.
            const QString paciente = uno(
                QStringLiteral("select trim(paciente) from pagos_odontologia where num_caja = 1 and nota_vta = %1")
                    .arg(nota));
            esperado
                = paciente + QStringLiteral(" Ya cuenta con un expediente asignado, no se puede cancelar la admisión.");
        } else {
            // A payment from another receipt, 1-9999, on the advance this note opened. The refusal
            // must name that receipt, so that the cashier knows what to cancel first.
            clinica(QStringLiteral("insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, concepto, "
                                   "importe, recibopago) values ('LRV', '00044/19', ?, ?, 'ABONO', 100, '1-9999')"),
                    {recibo(nota), QDate::currentDate()});
            esperado
                = QStringLiteral("No se puede cancelar la nota %1: su anticipo ya tiene abonos registrados (1-9999). "
                                 "Cancele primero esos abonos.")
                      .arg(recibo(nota));
        }
        // Taken after the conflicting row is inserted; otherwise that row would show up as a
        // change made by the cancellation.
        const QStringList antes = foto();
        const Recorrido rec = cancelarEnVentana(nota);
        QVERIFY(rec.botonActivo);
        QCOMPARE(rec.ultimo(), esperado);
        QCOMPARE(rec.vistos.last().kind, Messages::Kind::Warning);
        QCOMPARE(diferencia(antes, foto()), QString());
        clinica(QStringLiteral("delete from expedientes where expediente = '00099/19'"));
        clinica(QStringLiteral("delete from abonos where recibopago = '1-9999'"));
    }

    // The consult finds no area that takes advances for the note (the area stopped taking
    // them): the advance the note opened goes all the same, with its charge.
    void anticipoSinAreaQueLosTome()
    {
        const int nota = registrar(QStringLiteral("ESanticipo"));
        const QString r = recibo(nota);
        QCOMPARE(uno(QStringLiteral("select count(*) from anticipos where recibo_anticipo = '%1'").arg(r)),
                 QStringLiteral("1"));
        // Switched off after the registration, so that the advance exists, and back on straight
        // after the cancellation. The checks come later because one that fails leaves the
        // function, and the setting would stay off for the tests that follow.
        clinica(QStringLiteral("update clasifservicios set aplica_anticipo = 'N' where tipo_prod = 5"));
        const Recorrido rec = cancelarEnVentana(nota);
        clinica(QStringLiteral("update clasifservicios set aplica_anticipo = 'S' where tipo_prod = 5"));
        QVERIFY(rec.botonActivo);
        QCOMPARE(rec.ultimo(), kCancelacionCorrecta);
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        QCOMPARE(uno(QStringLiteral("select count(*) from anticipos where recibo_anticipo = '%1'").arg(r)),
                 QStringLiteral("0"));
        QCOMPARE(uno(QStringLiteral("select count(*) from estadocuenta where recibopago = '%1'").arg(r)),
                 QStringLiteral("0"));
        QCOMPARE(enFinanzas(nota), QStringLiteral("CA"));
    }

    // A payment on account whose advance is gone: the receipt is cancelled, its payments and
    // movements go, the advance still there gets its amount back, and the cashier is told
    // which amount had no advance to go back to.
    void abonoSinSuAnticipo()
    {
        const int nota = registrar(QStringLiteral("ES"));
        const QString r = recibo(nota);
        kadmo::test::abonosDePrueba(r);
        clinica(QStringLiteral("delete from anticipos where recibo_anticipo = '1-77'"));
        const Recorrido rec = cancelarEnVentana(nota);
        QVERIFY(rec.botonActivo);
        // The confirmation, the success and then the warning. The warning does not replace the
        // success: the note is cancelled, and what remains is an amount the cashier has to look
        // into.
        QCOMPARE(rec.vistos.size(), 3);
        QCOMPARE(rec.vistos.at(1).text, kCancelacionCorrecta);
        QCOMPARE(rec.vistos.at(2).kind, Messages::Kind::Warning);
        QCOMPARE(rec.ultimo(),
                 QStringLiteral("La nota %1 quedó cancelada, pero no se devolvió a ningún anticipo lo que abonó: "
                                "$150.25 al anticipo 1-77 del expediente 00044/19. Ese anticipo ya no existe; revise "
                                "el saldo del paciente.")
                     .arg(r));
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        QCOMPARE(enFinanzas(nota), QStringLiteral("CA"));
        QCOMPARE(uno(QStringLiteral("select count(*) from abonos where recibopago = '%1'").arg(r)),
                 QStringLiteral("0"));
        QCOMPARE(uno(QStringLiteral("select count(*) from estadocuenta where recibopago = '%1'").arg(r)),
                 QStringLiteral("0"));
        // The advance that is still there gets its money back even though the other one could not,
        // and the balance of the second patient does not move.
        QCOMPARE(saldo(QStringLiteral("00044/19"), QStringLiteral("1-0")), pesos(700));
        QCOMPARE(saldo(QStringLiteral("00045/19"), QStringLiteral("1-0")), pesos(300));
    }

    // An admission fee paid partly as an advance, its payer without a file: cancelled, the
    // advance goes with the admission; once the admission has its file (opened elsewhere),
    // the refusal names the patient and nothing changes.
    void admisionConAnticipo_data()
    {
        QTest::addColumn<bool>("conExpediente");
        QTest::newRow("sin expediente") << false;
        QTest::newRow("con expediente asignado") << true;
    }
    void admisionConAnticipo()
    {
        QFETCH(bool, conExpediente);
        // The consult finds the admission's area taking advances.
        clinica(QStringLiteral("update clasifservicios set aplica_anticipo = 'S' where tipo_prod = 1"));
        const int nota = registrar(QStringLiteral("ADanticipo"));
        const QString r = recibo(nota);
        const QString folio
            = uno(QStringLiteral("select folio from admision where num_caja = 1 and nota_vta = %1").arg(nota));
        // Checks the starting point: the note did open an advance, and the payment has no file
        // number. Without both, the test would not exercise an advance that belongs to nobody's
        // file.
        QCOMPARE(uno(QStringLiteral("select count(*) from anticipos where recibo_anticipo = '%1'").arg(r)),
                 QStringLiteral("1"));
        QCOMPARE(uno(QStringLiteral("select trim(expediente) from pagos_odontologia where num_caja = 1 and "
                                    "nota_vta = %1")
                         .arg(nota)),
                 QString());
        if (conExpediente)
            clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, "
                                   "prestacion, centro) values ('LRV', '00098/19', ?, 'X', ?, 'AU', 1, 'CA')"),
                    {QDate::currentDate(), folio.toInt()});
        const QString paciente
            = uno(QStringLiteral("select trim(paciente) from pagos_odontologia where num_caja = 1 and nota_vta = %1")
                      .arg(nota));
        const QStringList antes = foto();
        const Recorrido rec = cancelarEnVentana(nota);
        // Restored before any check and in both variants, for the same reason as in
        // anticipoSinAreaQueLosTome: a failed check would leave the area taking advances.
        clinica(QStringLiteral("update clasifservicios set aplica_anticipo = 'N' where tipo_prod = 1"));
        QVERIFY(rec.botonActivo);
        if (conExpediente) {
            QCOMPARE(rec.ultimo(), paciente
                                       + QStringLiteral(" Ya cuenta con un expediente asignado, no se puede "
                                                        "cancelar la admisión."));
            QCOMPARE(rec.vistos.last().kind, Messages::Kind::Warning);
            QCOMPARE(diferencia(antes, foto()), QString());
            // Asked apart from the photo, which does not hold the finance status: a refused
            // cancellation must leave the copy as generated, not marked.
            QCOMPARE(enFinanzas(nota), QStringLiteral("GE"));
            clinica(QStringLiteral("delete from expedientes where expediente = '00098/19'"));
            return;
        }
        QCOMPARE(rec.ultimo(), kCancelacionCorrecta);
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        QCOMPARE(uno(QStringLiteral("select status from admision where folio = %1").arg(folio)), QStringLiteral("CA"));
        QCOMPARE(uno(QStringLiteral("select count(*) from anticipos where recibo_anticipo = '%1'").arg(r)),
                 QStringLiteral("0"));
        QCOMPARE(uno(QStringLiteral("select count(*) from estadocuenta where recibopago = '%1'").arg(r)),
                 QStringLiteral("0"));
        QCOMPARE(enFinanzas(nota), QStringLiteral("CA"));
    }

    // A failure at each step, and at the commit: nothing changes, the cashier is told, and
    // the note can be cancelled afterwards.
    void fallaEnCadaPaso_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("falla");
        QTest::addColumn<bool>("finanzas");
        // Each row joins a step with a kind of note whose cancellation reaches it. The pairing
        // matters: a fault on loans, for example, would not fire with a clinic service, the
        // cancellation would succeed and the test would fail.
        QTest::newRow("movimientos del anticipo") << "ESanticipo"
                                                  << "CANCELA_ESTADOCUENTA" << false;
        QTest::newRow("anticipo") << "ESanticipo"
                                  << "CANCELA_ANTICIPO" << false;
        QTest::newRow("saldo devuelto") << "ESabono"
                                        << "CANCELA_SALDO" << false;
        QTest::newRow("abonos") << "ESabono"
                                << "CANCELA_ABONOS" << false;
        QTest::newRow("préstamos") << "AE"
                                   << "CANCELA_PRESTAMO" << false;
        QTest::newRow("expediente") << "AE"
                                    << "CANCELA_EXPEDIENTE" << false;
        QTest::newRow("antecedentes") << "AD"
                                      << "CANCELA_ANTECEDENTES" << false;
        QTest::newRow("datos generales") << "AD"
                                         << "CANCELA_DATOSGENERALES" << false;
        QTest::newRow("admisión") << "AD"
                                  << "CANCELA_ADMISION" << false;
        QTest::newRow("recibo") << "AP"
                                << "KDCANCELARECIBO" << false;
        // The one step of this table that is armed in finance. The mark belongs to another
        // database, so the row shows that a failure there also keeps the clinic as it was.
        QTest::newRow("marca en Finanzas") << "AP"
                                           << "CANCELARPAGO" << true;
        // All the statements have gone through by then and it is the commit that is refused, so
        // this covers the last moment at which the clinic can still undo everything.
        QTest::newRow("confirmación") << "AP"
                                      << "CONFIRMAR_CANCELACION" << false;
    }

    void fallaEnCadaPaso()
    {
        QFETCH(QString, caso);
        QFETCH(QString, falla);
        QFETCH(bool, finanzas);
        const int nota = registrar(caso == QLatin1String("ESabono") ? QStringLiteral("ES") : caso);
        if (caso == QLatin1String("ESabono"))
            kadmo::test::abonosDePrueba(recibo(nota));
        const QString antesEstado = estado(nota);
        const QStringList antes = foto();
        // Armed after the registration and the photo. The registration writes to some of the same
        // tables, and with the fault already set it could be the one to fail.
        this->falla(falla, finanzas);

        const Recorrido rec = cancelarEnVentana(nota);
        QVERIFY(rec.botonActivo);
        QCOMPARE(rec.dialogos, 1);
        // The message has a fixed beginning and then the particulars, so it is compared in parts:
        // the failure, the note still in force, and some technical detail under it.
        QVERIFY2(rec.ultimo().startsWith(kCancelacionFallida), qPrintable(rec.ultimo()));
        QVERIFY(rec.ultimo().contains(QStringLiteral("La nota %1 sigue vigente.").arg(recibo(nota))));
        QVERIFY(!rec.vistos.last().details.isEmpty());
        QCOMPARE(diferencia(antes, foto()), QString());
        QCOMPARE(enFinanzas(nota), QStringLiteral("GE"));
        QVERIFY(notasSinPublicar(1).isEmpty());

        // Taking the fault away is the only change before the second attempt. Its success shows
        // that the first one left no half-done work or lock that would prevent cancelling.
        sinFallas();
        const Recorrido otra = cancelarEnVentana(nota);
        QCOMPARE(otra.ultimo(), kCancelacionCorrecta);
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        QVERIFY(estado(nota) != antesEstado);
    }

    // Finance refuses to commit the cancellation's mark: the clinic's changes go back with it
    // (the note stays in force in both databases) and the cashier is told; once finance
    // commits again, the same cancellation goes through.
    void confirmacionDeFinanzasFallida_data()
    {
        QTest::addColumn<QString>("falla");
        QTest::newRow("una vez") << "CONFIRMAR_RETIRO#1";
        QTest::newRow("siempre") << "CONFIRMAR_RETIRO";
    }
    void confirmacionDeFinanzasFallida()
    {
        QFETCH(QString, falla);
        const int nota = registrar(QStringLiteral("AP"));
        const QStringList antes = foto();
        this->falla(falla, true);
        DMConexion->FBFinanzas->close(); // database triggers are read when a connection attaches
        const Recorrido rec = cancelarEnVentana(nota);
        QVERIFY2(rec.ultimo().startsWith(kCancelacionFallida), qPrintable(rec.ultimo()));
        // The text of the exception in the details proves that the failure came from the finance
        // commit and not from an earlier step.
        QVERIFY(rec.vistos.last().details.contains(QStringLiteral("Falla de prueba al confirmar el retiro")));
        QVERIFY(!estado(nota).startsWith(QStringLiteral("CA|")));
        QCOMPARE(diferencia(antes, foto()), QString());
        QCOMPARE(enFinanzas(nota), QStringLiteral("GE"));
        // The fault that works once has already deleted itself when it fired, so it is not cleared
        // here: the second attempt passes without help. The permanent one has to be removed first.
        if (falla == QLatin1String("CONFIRMAR_RETIRO"))
            sinFallas();
        const Recorrido otra = cancelarEnVentana(nota);
        QCOMPARE(otra.ultimo(), kCancelacionCorrecta);
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        QCOMPARE(enFinanzas(nota), QStringLiteral("CA"));
        // With both databases marked CA, neither list of differences has anything to report: no
        // cancelled note with a live copy, and no live note without one.
        QVERIFY(publicacionesDeCanceladas(1).isEmpty());
        QVERIFY(notasSinPublicar(1).isEmpty());
        sinFallas();
    }

    // A receipt posted to an accounting policy is cancelled in the clinic as any other, and
    // its copy in finance, the accountant's, is not touched.
    void contabilizadaNoSeToca()
    {
        const int nota = registrar(QStringLiteral("AP"));
        // A policy number in polizaid is what makes the receipt count as posted. It is set after
        // registering, as accounting does its work on notes that already exist.
        clinica(QStringLiteral("update registrovtas set polizaid = 9 where num_caja = 1 and nota_vta = ?"), {nota});
        const Recorrido rec = cancelarEnVentana(nota);
        QCOMPARE(rec.ultimo(), kCancelacionCorrecta);
        QVERIFY(estado(nota).startsWith(QStringLiteral("CA|")));
        // Here the two databases differ on purpose, CA in the clinic and GE in finance. The next
        // check makes sure that this difference is not reported as a cancellation left to publish.
        QCOMPARE(enFinanzas(nota), QStringLiteral("GE"));
        QVERIFY(publicacionesDeCanceladas(1).isEmpty());
    }

    // Backing out changes nothing: No to the confirmation, "&Cerrar Ventana" in the reason.
    void sinCancelar()
    {
        const int nota = registrar(QStringLiteral("AP"));
        const QStringList antes = foto();
        // The same note serves for the three attempts, since each must leave it in force. After a
        // No the reason is not even asked for, hence zero dialogs; in the other two the dialog
        // opens and is closed without going on.
        QCOMPARE(cancelarEnVentana(nota, QStringLiteral("ERROR DE CAPTURA"), false).dialogos, 0);
        QCOMPARE(cancelarEnVentana(nota, QStringLiteral("ERROR DE CAPTURA"), true, false).dialogos, 1);
        QCOMPARE(cancelarEnVentana(nota, QStringLiteral("ERROR")).dialogos, 1); // 5 characters: cannot go on
        QCOMPARE(diferencia(antes, foto()), QString());
    }

    // "Continuar >>" from 6 characters, a line break counting two; the memo keeps 200.
    void dialogoRazon_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("activo");
        QTest::newRow("5") << "ABCDE" << false;
        QTest::newRow("6") << "ABCDEF" << true;
        QTest::newRow("5 en blanco y letra") << "    A" << false;
        QTest::newRow("3 + salto") << "ABC\n" << false;
        // Four letters and a break that counts two make 6, just enough. The row below has three
        // letters and a break, 5, and stays off; so does "ABC" with the break at its end.
        QTest::newRow("4 + salto") << "AB\nCD" << true;
        QTest::newRow("3 + salto (5)") << "AB\nC" << false;
    }

    void dialogoRazon()
    {
        QFETCH(QString, texto);
        QFETCH(bool, activo);
        TFRM404_1 d;
        // Called directly, without putting the dialog on screen: it is the step that clears the
        // memo and turns the button off. The text set afterwards is what turns it on.
        d.FormShow();
        QVERIFY(!d.BitBtn1->isEnabled());
        d.Memo1->setPlainText(texto);
        QCOMPARE(d.BitBtn1->isEnabled(), activo);
        // The application keeps one dialog and shows it again for each cancellation, so a second
        // showing must not offer the reason typed for the previous note.
        d.FormShow();
        QVERIFY(d.Memo1->toPlainText().isEmpty());
        QVERIFY(!d.BitBtn1->isEnabled());
        QVERIFY(!d.Ban);
    }

    void razonLarga()
    {
        // Seven characters by 43 are 301, cut to 300, well over what the memo keeps.
        const QString larga = QStringLiteral("MOTIVO ").repeated(43).left(300);
        TFRM404_1 d;
        d.FormShow();
        d.Memo1->setPlainText(larga);
        QCOMPARE(d.Memo1->toPlainText().size(), kLargoObservacion);
        // A Windows break and a plain one each become a single space, the blanks at both ends go
        // and the letters become capitals.
        QCOMPARE(observacionDeLaRazon(QStringLiteral("  uno\r\ndos\ntres  ")), QStringLiteral("UNO DOS TRES"));
        QCOMPARE(observacionDeLaRazon(larga).size(), kLargoObservacion);

        // Through the window: the database keeps what the dialog kept, not a refusal.
        const int nota = registrar(QStringLiteral("AP"));
        const Recorrido rec = cancelarEnVentana(nota, larga);
        QCOMPARE(rec.ultimo(), kCancelacionCorrecta);
        // The first 200 characters are 28 whole words, 196, and then "MOTI". The cut falls on a
        // letter, so trimming takes nothing off here; it would matter if the limit fell just after
        // a blank.
        QCOMPARE(estado(nota), QStringLiteral("CA|") + larga.left(kLargoObservacion).trimmed());
    }

    // The payment window's consult and reprint of a note cancelled here.
    void consultaEnPagos()
    {
        const int nota = registrar(QStringLiteral("AP"));
        QCOMPARE(cancelarEnVentana(nota).ultimo(), kCancelacionCorrecta);

        TFRM401 w;
        conectar(w);
        Messages::Script s;
        // The option is set from code and its handler is then called explicitly, so that the
        // window is in consult mode before the note is shown.
        w.RadioGroup1->setItemIndex(1);
        w.RadioGroup1Click();
        mostrarNota(w, nota);
        // isHidden tells whether the panel itself was hidden. isVisible would be false for any
        // widget of a window that is not on screen, as is the case here.
        QVERIFY(!w.PanelCancelado->isHidden());
        QVERIFY(!w.BitBtn1->isEnabled());
        QVERIFY(!w.BitBtn4->isEnabled());
        QCOMPARE(s.last().text, kNotaYaCancelada);
        reimprimir(w);
        // Still one message, the one from the consult: asking for the reprint of a cancelled note
        // adds no other.
        QCOMPARE(s.count(), 1);
    }

    // The cancellation window's consult: the advance read once, its first payment on the
    // lines and as the total; the payer's boxes take nothing.
    void consultaDeCancelacion()
    {
        const int nota = registrar(QStringLiteral("ESanticipo"));
        kadmo::test::ventanaPrincipal();
        TFRM404 w;
        conectar(w);
        Messages::Script s;
        // Goes straight to the function that shows the note, without the picker, because what is
        // tested is the content of the window and not the way of choosing.
        mostrarNotaCancelacion(w, nota);
        const NotaConsultada* n = notaMostrada(w);
        QVERIFY(n);
        QVERIFY(n->lineaAnticipoVisible);
        QCOMPARE(n->pagoAnticipo, pesos(1000));
        // The service costs 3,500, but this note collected 1,000 of it. The total to cancel is
        // what was paid with this receipt, not the price.
        QCOMPARE(n->importeTotalVentana, pesos(1000));
        // Compared whole, so the added text must appear exactly once: an advance read twice would
        // repeat it or change the amount.
        QCOMPARE(n->lineas.first().descripcion,
                 n->lineas.first().descrLista + QStringLiteral(" (PAGO DE ANTICIPO: $1,000.00)"));
        QVERIFY(!w.PanelAnticipo->isHidden());
        QCOMPARE(w.CEdit0->text(), QStringLiteral("$1,000.00"));
        QVERIFY(w.Edit2->isReadOnly());
        QCOMPARE(w.Edit2->text(), QStringLiteral("00044/19"));
        QVERIFY(w.BitBtn1->isEnabled());
        QCOMPARE(w.BitBtn1->text(), QStringLiteral("&Cancelar Recibo de Pago"));
        QVERIFY(w.RadioGroup1->isHidden());
        QVERIFY(w.PanelCancelado->isHidden());
        // A note in force is shown without any notice; the already-cancelled box belongs to the
        // other case.
        QCOMPARE(s.count(), 0);
        // The two buttons show a picture or none, never an empty one before their captions.
        for (QPushButton* b : {w.BitBtn1, w.BitBtn4})
            QVERIFY2(b->icon().isNull() || kadmo::iconos::tieneDibujo(b->icon().pixmap(16)), qPrintable(b->text()));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the output of moc is included below, after the
// full declaration it needs.
KADMO_TEST_MAIN(TestCancelacion)
#include "test_cancelacion.moc"
