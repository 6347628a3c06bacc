/*
 * Cancels a sales note and undoes what it recorded: its payments on account return to their
 * advances, or the advance, file or admission it opened is withdrawn. Cancelar chooses the
 * connections, runs the steps in a transaction and turns the outcome into a result and a message.
 * CancelarNota reads the stored note and decides which steps apply before the stored procedure
 * runs; marcarPublicacion then deals with the finance copy. The steps share the clinic connection,
 * ReciboPago and Ban, whose false value asks for a rollback. The consultation functions work out
 * the figures the window shows for a note.
 */
#include "client/caja/cancelacion.h"

#include "client/caja/contexto.h"
#include "client/caja/operacioncaja.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QtDebug>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;
using kadmo::StoredProc;

namespace caja {

const QString kCancelacionCorrecta
    = QStringLiteral("La cancelación se ha registrado correctamente, presione cualquier tecla para continuar.");
const QString kCancelacionFallida
    = QStringLiteral("Ocurrió un error al tratar de registrar la información. Reinicie el sistema.");
const QString kCancelacionDiscoLleno
    = QStringLiteral("No se canceló la nota %1: el disco de la base de datos está lleno. Avise al administrador para "
                     "que libere espacio; no se guardó nada de la cancelación y la nota sigue vigente.");
// Cancelar compares a refusal's text with this constant to tell an already cancelled note from
// other refusals, so the throw must use it unchanged.
const QString kNotaYaCancelada
    = QStringLiteral("Esta nota ya se encuentra cancelada, presione cualquier tecla para continuar.");

namespace {

const QString kCaption = QStringLiteral("Información");

using Valores = QList<std::pair<QString, QVariant>>;

// Trimmed, because padding blanks would defeat the comparisons with status and service names and
// the isEmpty tests on the keys.
QString texto(Dataset& ds, const char* campo) { return ds.fieldByName(QLatin1String(campo)).asString().trimmed(); }

// A statement of the cancellation on the clinic connection, inside its transaction.
std::unique_ptr<Dataset> deLaCancelacion(kadmo::Connection* c, const QString& sql, const Valores& valores)
{
    return caja::sentencia(c, sql, valores, QStringLiteral("Cancelacion"));
}

} // namespace

// ---------------------------------------------------------------- the reason

int largoRazon(const QString& razon)
{
    // A line break is typed as carriage return and line feed; whichever of them the text
    // holds, each break counts two.
    QString t = razon;
    // The pair is folded first; replacing the lone carriage return first would make two breaks of
    // one. "a\r\nb" becomes "a\nb", three characters plus one break, so the length is 4.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return int(t.size()) + int(t.count(QLatin1Char('\n')));
}

// Turns the reason into a single upper-case line of at most kLargoObservacion characters. A
// carriage return and line feed pair becomes one blank before the single break characters are
// replaced, and the cut comes after toUpper because upper-casing can lengthen a text ("ß" becomes
// "SS").
QString observacionDeLaRazon(const QString& razon)
{
    QString t = razon.trimmed();
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar salto : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        t.replace(salto, QLatin1Char(' '));
    return t.toUpper().left(kLargoObservacion);
}

// ---------------------------------------------------------------- the consult

void reglasDeCancelacion(NotaConsultada& n)
{
    // Set before anything else: the payment shown, the base of the discount and the final total
    // below all depend on this flag.
    n.lineaAnticipoVisible = n.areaConAnticipo && n.abrioAnticipo;
    n.pagoAnticipo = n.lineaAnticipoVisible ? n.anticipoPagoInicial : Currency();
    const bool marcarAnticipo = n.areaConAnticipo && n.anticipoImporteTot != Currency();
    // Subtotal and descriptions are rebuilt from price, quantity and list text, so applying the
    // rules again to the same note neither doubles the sum nor repeats the advance mark.
    n.subtotalLineas = Currency();
    for (LineaConsultada& l : n.lineas) {
        l.total = l.precio * l.cant;
        l.descripcion = l.descrLista;
        if (marcarAnticipo)
            l.descripcion += QStringLiteral(" (PAGO DE ANTICIPO: ") + n.pagoAnticipo.format() + QLatin1Char(')');
        n.subtotalLineas += l.total;
    }
    if (n.Descuento < 1) {
        n.Label15 = QStringLiteral("Prestación");
        n.prestacionVentana = Currency();
        n.importeTotalVentana = n.subtotalLineas;
    } else {
        n.Label15 = QStringLiteral("Prestación ") + QString::number(n.Descuento) + QStringLiteral(" %");
        // With lines of 1000.00 and 10 %, the benefit is 100.00 and the total 900.00. If an
        // advance line shows a payment of 500.00, the benefit is taken from that payment instead
        // and comes to 50.00.
        n.prestacionVentana = (n.lineaAnticipoVisible ? n.pagoAnticipo : n.subtotalLineas).percentOf(n.Descuento);
        n.importeTotalVentana = n.subtotalLineas - n.prestacionVentana;
    }
    // Has to run last: for an advance the total is the initial payment, replacing whatever the
    // discount branch worked out.
    if (n.lineaAnticipoVisible) {
        n.importeTotalVentana = n.anticipoPagoInicial;
        n.formaPago.anticipo = n.pagoAnticipo;
        n.formaPago.saldo = n.pagoAnticipo;
    }
}

// A note that is not found comes back without the rules applied. The balances by file are reopened
// only for a visible advance line, and only if the DMOdonto module exists.
NotaConsultada consultarNotaCancelacion(int caja, int nota)
{
    NotaConsultada n = consultarNota(caja, nota);
    if (!n.encontrada)
        return n;
    reglasDeCancelacion(n);
    if (n.lineaAnticipoVisible && DMOdonto) {
        DMOdonto->SaldosxExpediente->reopen(
            {{"P_EXPEDIENTE", n.expediente}, {"P_CAMPUS", QString(login().Cd)}, {"CAJA", 0}, {"NOTA", 0}, {"BAN", 2}});
    }
    return n;
}

// ---------------------------------------------------------------- the cancellation

CancelacionNota::CancelacionNota(NotaACancelar nota) : m_nota(std::move(nota))
{
    // Box and note joined by a hyphen: box 3 and note 125 give "3-125". Payments, advances and
    // account rows are all looked up by this text, so its form must match what is stored.
    ReciboPago = QString::number(m_nota.caja) + QLatin1Char('-') + QString::number(m_nota.nota);
}

// Runs one changing statement and, when filasEsperadas is zero or more, demands exactly that
// number of rows. Expecting 1 and changing 0 throws a DbError, so a row that vanished or was
// duplicated stops the cancellation instead of passing unnoticed.
void CancelacionNota::ejecutar(const QString& sql, const CancelacionNota::Valores& valores, const char* paso,
                               int filasEsperadas)
{
    auto ds = deLaCancelacion(m_clinica, sql, valores);
    ds->execSql();
    if (filasEsperadas >= 0 && ds->rowsAffected() != filasEsperadas)
        throw DbError(QStringLiteral("%1: se esperaban %2 filas y se modificaron %3 (nota %4).")
                          .arg(QLatin1String(paso))
                          .arg(filasEsperadas)
                          .arg(ds->rowsAffected())
                          .arg(ReciboPago));
}

// Reads the payments the note made against advances into a list. CancelarNota calls it to choose
// its branch and BorrarAbonos calls it again for the work, both before any payment row is deleted.
QList<CancelacionNota::Abono> CancelacionNota::leerAbonos()
{
    auto ds = deLaCancelacion(m_clinica,
                              QStringLiteral("select campus, expediente, recibo_anticipo, importe from abonos "
                                             "where recibopago = :recibo"),
                              {{QStringLiteral("RECIBO"), ReciboPago}});
    ds->open();
    QList<Abono> abonos;
    for (ds->first(); !ds->eof(); ds->next())
        abonos.append({texto(*ds, "CAMPUS"), texto(*ds, "EXPEDIENTE"), texto(*ds, "RECIBO_ANTICIPO"),
                       ds->fieldByName(QStringLiteral("IMPORTE")).asCurrency()});
    return abonos;
}

// The order matters: the stored status is checked before any row changes, the Borrar steps come
// next, and the stored procedure runs last, only if Ban is still true. Cancelar must have set
// m_clinica beforehand.
void CancelacionNota::CancelarNota()
{
    Ban = true;
    // The note as it is stored: its status, its service and its payer's file. The boxes of
    // the window only show them.
    auto reg
        = deLaCancelacion(m_clinica,
                          QStringLiteral("select r.status, p.tipo_serv, p.expediente, p.paciente from registrovtas r "
                                         "left join pagos_odontologia p on p.num_caja = r.num_caja and "
                                         "p.nota_vta = r.nota_vta where r.num_caja = :caja and r.nota_vta = :nota"),
                          {{QStringLiteral("CAJA"), m_nota.caja}, {QStringLiteral("NOTA"), m_nota.nota}});
    reg->open();
    // The left join keeps a note that has no row in pagos_odontologia, with null service, file and
    // payer; an empty result therefore means the note itself is not in registrovtas.
    if (reg->isEmpty())
        throw DbError(QStringLiteral("La nota %1 no se encuentra registrada.").arg(ReciboPago));
    m_status = texto(*reg, "STATUS");
    m_tipoServ = texto(*reg, "TIPO_SERV");
    m_expediente = texto(*reg, "EXPEDIENTE");
    m_paciente = texto(*reg, "PACIENTE");
    reg->close();
    if (m_status == QLatin1String("CA"))
        throw Rechazo{kNotaYaCancelada};

    // A note that holds payments on account gives them back, and a note that opened an
    // advance removes it, whatever area the consultation found for it: a workstation of the
    // business sector lists no "AB" service, an area may stop taking advances, and the
    // advance would stay open (or short) after its receipt is cancelled.
    if (!leerAbonos().isEmpty())
        BorrarAbonos();
    else
        BorrarAnticipo();
    if (m_tipoServ.left(26) == QLatin1String("APERTURA DE EXPEDIENTE"))
        BorrarExpediente();
    // Only the first eight letters are compared, so any service that begins with ADMISION matches,
    // whatever follows.
    if (m_tipoServ.left(8) == QLatin1String("ADMISION"))
        BorrarAdmision();
    // BorrarAdmision found a file for the admission. The procedure is skipped, and the false that
    // the steps return makes Cancelar's transaction undo the deletions made so far.
    if (!Ban)
        return;

    StoredProc* p = DMIngresosCaja->CancelaRecibo;
    // The procedure object belongs to another data module. On a different connection its work
    // would be committed apart from the deletions above, so a mismatch stops the cancellation.
    if (p->connection() != m_clinica)
        throw DbError(QStringLiteral("El procedimiento de cancelación no está en la conexión de la transacción."));
    p->prepare();
    p->paramByName(QStringLiteral("V_CAJA")).setValue(m_nota.caja);
    p->paramByName(QStringLiteral("V_NOTA")).setValue(m_nota.nota);
    p->paramByName(QStringLiteral("V_OBS")).setValue(observacionDeLaRazon(m_nota.obs));
    p->execProc();
}

// Works from one reading of the payments: first the balances go up, then the account rows are
// deleted for each file involved, and finally the payments themselves. An amount with no advance
// to return to goes to m_sinDevolver, which Cancelar shows after the commit.
void CancelacionNota::BorrarAbonos()
{
    // Each payment goes back to its own advance, found by campus, file and receipt as the
    // payment row holds them: the balances carried over from before all share the receipt
    // "<box>-0".
    const QList<Abono> abonos = leerAbonos();
    // The files whose account rows will be deleted: the payer's own, then any other file named by
    // a payment, without repeats. A payment recorded under another file thus loses its account
    // rows too.
    QStringList expedientes;
    if (!m_expediente.isEmpty())
        expedientes << m_expediente;
    for (const Abono& a : abonos) {
        if (!a.expediente.isEmpty() && !expedientes.contains(a.expediente))
            expedientes << a.expediente;
        std::unique_ptr<Dataset> ant;
        // An incomplete key leaves ant null, which the test below treats like an advance that was
        // not found.
        if (!a.campus.isEmpty() && !a.expediente.isEmpty() && !a.reciboAnticipo.isEmpty()) {
            ant = deLaCancelacion(m_clinica,
                                  QStringLiteral("select saldo from anticipos where campus = :campus and expediente = "
                                                 ":expediente and recibo_anticipo = :recibo"),
                                  {{QStringLiteral("CAMPUS"), a.campus},
                                   {QStringLiteral("EXPEDIENTE"), a.expediente},
                                   {QStringLiteral("RECIBO"), a.reciboAnticipo}});
            ant->open();
        }
        // The advance is gone: the receipt is cancelled all the same, and the cashier is
        // told which amount found no advance to go back to.
        if (!ant || ant->isEmpty()) {
            NvoSaldo = a.importe.roundTo(4);
            m_sinDevolver << QStringLiteral("%1 al anticipo %2 del expediente %3")
                                 .arg(a.importe.format(),
                                      a.reciboAnticipo.isEmpty() ? QStringLiteral("(sin recibo)") : a.reciboAnticipo,
                                      a.expediente.isEmpty() ? QStringLiteral("(sin número)") : a.expediente);
            continue;
        }
        // The balance is read afresh for each payment, so two payments to one advance add up:
        // 300.00 + 150.00 stores 450.00, and the next one of 50.00 reads 450.00 and stores 500.00.
        NvoSaldo = (ant->fieldByName(QStringLiteral("SALDO")).asCurrency() + a.importe).roundTo(4);
        ant->close();
        // Exactly one advance must match. With two rows under the same key both would receive the
        // new balance, so any count other than 1 throws.
        ejecutar(QStringLiteral("update anticipos set saldo = :saldo where campus = :campus and expediente = "
                                ":expediente and recibo_anticipo = :recibo"),
                 {{QStringLiteral("SALDO"), NvoSaldo.toDouble()},
                  {QStringLiteral("CAMPUS"), a.campus},
                  {QStringLiteral("EXPEDIENTE"), a.expediente},
                  {QStringLiteral("RECIBO"), a.reciboAnticipo}},
                 "anticipos", 1);
    }
    for (const QString& expediente : expedientes)
        ejecutar(QStringLiteral("delete from estadocuenta where expediente = :expediente and recibopago = :recibo"),
                 {{QStringLiteral("EXPEDIENTE"), expediente}, {QStringLiteral("RECIBO"), ReciboPago}}, "estadocuenta");
    // Exactly the payments read go: each was given back, or told as not given back.
    ejecutar(QStringLiteral("delete from abonos where recibopago = :recibo"), {{QStringLiteral("RECIBO"), ReciboPago}},
             "abonos", int(abonos.size()));
}

// Works in two passes: every advance the note opened is checked for payments before the first one
// is deleted. A note that opened none returns at once, which lets CancelarNota call this for any
// note without payments on account.
void CancelacionNota::BorrarAnticipo()
{
    // The advance rows the note opened, by their own file: an admission fee has no file of
    // its payer, and its advance was recorded without one.
    auto ant = deLaCancelacion(
        m_clinica, QStringLiteral("select campus, expediente from anticipos where recibo_anticipo = :recibo"),
        {{QStringLiteral("RECIBO"), ReciboPago}});
    ant->open();
    // Copied to a list so the query can be closed before the rows it reads are deleted.
    QList<std::pair<QString, QString>> anticipos;
    for (ant->first(); !ant->eof(); ant->next())
        anticipos.append({texto(*ant, "CAMPUS"), texto(*ant, "EXPEDIENTE")});
    ant->close();
    if (anticipos.isEmpty())
        return;
    // Payments already made against this advance would be left pointing at nothing.
    for (const auto& anticipo : anticipos) {
        const QString& expediente = anticipo.second;
        // The receipt alone is not enough, since carried-over balances share one receipt between
        // files; the file is part of the condition. Each paying receipt is listed once per file,
        // in order, for the message.
        auto usos
            = deLaCancelacion(m_clinica,
                              QStringLiteral("select distinct recibopago from abonos where recibo_anticipo = "
                                             ":recibo and expediente = :expediente order by recibopago"),
                              {{QStringLiteral("RECIBO"), ReciboPago}, {QStringLiteral("EXPEDIENTE"), expediente}});
        usos->open();
        for (usos->first(); !usos->eof(); usos->next())
            m_abonosDelAnticipo << texto(*usos, "RECIBOPAGO");
    }
    // Tested after the whole loop, so the refusal names all the receipts to cancel first, not just
    // those of the first advance. Cancelar also copies the list to the result, even when the note
    // is refused.
    if (!m_abonosDelAnticipo.isEmpty())
        throw Rechazo{QStringLiteral("No se puede cancelar la nota %1: su anticipo ya tiene abonos registrados (%2). "
                                     "Cancele primero esos abonos.")
                          .arg(ReciboPago, m_abonosDelAnticipo.join(QStringLiteral(", ")))};

    for (const auto& [campus, expediente] : anticipos) {
        ejecutar(QStringLiteral("delete from estadocuenta where expediente = :expediente and recibopago = :recibo"),
                 {{QStringLiteral("EXPEDIENTE"), expediente}, {QStringLiteral("RECIBO"), ReciboPago}}, "estadocuenta");
        ejecutar(QStringLiteral("delete from anticipos where campus = :campus and expediente = :expediente and "
                                "recibo_anticipo = :recibo"),
                 {{QStringLiteral("CAMPUS"), campus},
                  {QStringLiteral("EXPEDIENTE"), expediente},
                  {QStringLiteral("RECIBO"), ReciboPago}},
                 "anticipos", 1);
    }
}

// Deletes the files opened by the note, after their loans, which refer to them by campus and file
// number. A note without a file leaves nothing to do and is not an error.
void CancelacionNota::BorrarExpediente()
{
    auto exp = deLaCancelacion(m_clinica,
                               QStringLiteral("select campus, expediente from expedientes where num_caja = :caja and "
                                              "nota_vta = :nota"),
                               {{QStringLiteral("CAJA"), m_nota.caja}, {QStringLiteral("NOTA"), m_nota.nota}});
    exp->open();
    if (exp->isEmpty())
        return;
    QList<std::pair<QString, QString>> archivos;
    for (exp->first(); !exp->eof(); exp->next())
        archivos.append({texto(*exp, "CAMPUS"), texto(*exp, "EXPEDIENTE")});
    exp->close();
    // The loans of exactly that file: an empty key would match every loan of the campus.
    for (const auto& [campus, expediente] : archivos) {
        if (campus.isEmpty() || expediente.isEmpty())
            throw DbError(
                QStringLiteral("El expediente abierto por la nota %1 no tiene número o campus.").arg(ReciboPago));
        ejecutar(QStringLiteral("delete from prestamo_exp where campus = :campus and expediente = :expediente"),
                 {{QStringLiteral("CAMPUS"), campus}, {QStringLiteral("EXPEDIENTE"), expediente}}, "prestamo_exp");
    }
    // The files go by box and note, the same condition they were read with, and the count must
    // equal the list's size: a file whose loans were not handled above makes it throw.
    ejecutar(QStringLiteral("delete from expedientes where num_caja = :caja and nota_vta = :nota"),
             {{QStringLiteral("CAJA"), m_nota.caja}, {QStringLiteral("NOTA"), m_nota.nota}}, "expedientes",
             int(archivos.size()));
}

// Withdraws the note's admissions: the rows in antecedentes and datosgenerales are deleted, while
// the admission stays, marked "CA". All folios are checked for a file before the first is changed,
// so a refusal here leaves them all as they were.
void CancelacionNota::BorrarAdmision()
{
    auto adm = deLaCancelacion(m_clinica,
                               QStringLiteral("select folio from admision where num_caja = :caja and nota_vta = :nota"),
                               {{QStringLiteral("CAJA"), m_nota.caja}, {QStringLiteral("NOTA"), m_nota.nota}});
    adm->open();
    QList<int> folios;
    for (adm->first(); !adm->eof(); adm->next())
        folios << adm->fieldByName(QStringLiteral("FOLIO")).asInteger();
    adm->close();
    for (int folio : folios) {
        auto exp = deLaCancelacion(m_clinica, QStringLiteral("select count(*) from expedientes where folio = :folio"),
                                   {{QStringLiteral("FOLIO"), folio}});
        exp->open();
        // valueAt counts records from 1 and fields from 0; count(*) returns one record even when
        // nothing matches.
        const bool conExpediente = exp->valueAt(1, 0).toInt() > 0;
        exp->close();
        if (conExpediente) {
            // A refusal without an exception: false passes through CancelarNota and the steps, and
            // Cancelar turns the Deshecha outcome into the message with the patient's name.
            Ban = false;
            return;
        }
    }
    for (int folio : folios) {
        ejecutar(QStringLiteral("delete from antecedentes where folio = :folio"), {{QStringLiteral("FOLIO"), folio}},
                 "antecedentes");
        ejecutar(QStringLiteral("delete from datosgenerales where folio = :folio"), {{QStringLiteral("FOLIO"), folio}},
                 "datosgenerales");
        ejecutar(QStringLiteral("update admision set status = 'CA' where folio = :folio"),
                 {{QStringLiteral("FOLIO"), folio}}, "admision", 1);
    }
}

// Calls the finance procedure for the note, using the connections Cancelar has set. Without a
// finance module, or when it works on the clinic's own connection, there is nothing to do here.
void CancelacionNota::marcarPublicacion()
{
    if (!DMFinanzas || !m_finanzas || m_finanzas == m_clinica)
        return;
    // A receipt posted to an accounting policy is the accountant's: its copy is not touched.
    auto pol = deLaCancelacion(
        m_clinica,
        QStringLiteral("select coalesce(polizaid, 0) from registrovtas where num_caja = :caja and nota_vta = :nota"),
        {{QStringLiteral("CAJA"), m_nota.caja}, {QStringLiteral("NOTA"), m_nota.nota}});
    pol->open();
    // coalesce turns a null policy into 0, so only a number above 0 counts as posted; a receipt
    // without a row counts as not posted.
    const bool contabilizada = !pol->isEmpty() && pol->valueAt(1, 0).toInt() > 0;
    pol->close();
    if (contabilizada)
        return;
    StoredProc* p = DMFinanzas->CancelarPago;
    p->prepare();
    p->paramByName(QStringLiteral("NUM_CAJA")).setValue(m_nota.caja);
    p->paramByName(QStringLiteral("NOTA_VTA")).setValue(m_nota.nota);
    p->execProc();
}

// Gathers the connections, runs the steps and reduces refusals, database errors and other standard
// exceptions to a result, so the caller reads estado and mensaje instead of catching them. The
// lists of an earlier run are emptied first.
ResultadoCancelacion CancelacionNota::Cancelar()
{
    ResultadoCancelacion r;
    m_clinica = DMConexion->FDTransaction1.connection();
    m_finanzas = DMFinanzas ? DMFinanzas->CancelarPago->connection() : nullptr;
    m_abonosDelAnticipo.clear();
    m_sinDevolver.clear();

    // The finance connection is added only when it differs from the clinic's; otherwise one
    // connection would be asked to start two transactions.
    QList<kadmo::Connection*> conexiones;
    if (m_finanzas && m_finanzas != m_clinica)
        conexiones << m_finanzas;
    conexiones << m_clinica;
    bool firebird = true;
    // A single connection of another engine is enough to send the whole cancellation through
    // porConexion.
    for (kadmo::Connection* c : conexiones)
        firebird = firebird && c->kind() == kadmo::DriverKind::Firebird;

    std::optional<Rechazo> rechazo;
    DesenlaceOperacion d;
    // The clinic's changes and the mark on the finance copy go together, in one
    // transaction over both databases.
    const QString id = nuevaOperacion();
    // The steps in their order; returning false asks for a rollback. On Firebird the operation is
    // registered last, in the clinic's transaction and under the id that enUnaTransaccion also
    // receives, so its row stands or falls with the cancellation.
    auto pasos = [&] {
        Ban = true;
        CancelarNota();
        if (!Ban)
            return false;
        marcarPublicacion();
        if (firebird)
            registrarOperacion(m_clinica, id, QLatin1Char('C'), m_nota.caja, m_nota.nota);
        return true;
    };
    try {
        if (firebird) {
            // The last callback empties the two lists the steps append to; steps run again without
            // this would report the same receipts and amounts twice.
            d = enUnaTransaccion(conexiones, m_clinica, id, pasos, {}, [this] {
                m_abonosDelAnticipo.clear();
                m_sinDevolver.clear();
            });
        } else {
            d = porConexion(conexiones, pasos);
        }
    } catch (const Rechazo& x) {
        rechazo = x;
    } catch (const kadmo::DbError& e) {
        // Caught before the general case so that the outcome keeps the database error itself;
        // other exceptions leave only their text.
        d = {DesenlaceOperacion::Estado::Fallida, e.message(), e};
    } catch (const std::exception& e) {
        d = {DesenlaceOperacion::Estado::Fallida, QString::fromUtf8(e.what()), std::nullopt};
    }

    // From here on the transaction calls have returned, so no message box holds the steps open
    // while the user reads it.
    r.abonosDelAnticipo = m_abonosDelAnticipo;
    if (rechazo) {
        r.estado = rechazo->mensaje == kNotaYaCancelada ? ResultadoCancelacion::Estado::YaCancelada
                                                        : ResultadoCancelacion::Estado::Rechazada;
        r.mensaje = rechazo->mensaje;
        if (r.estado == ResultadoCancelacion::Estado::YaCancelada)
            Messages::information(r.mensaje, kCaption);
        else
            Messages::warning(r.mensaje);
        return r;
    }
    switch (d.estado) {
    // The steps returned false, which BorrarAdmision causes when an admission already has a file;
    // hence this wording. m_paciente was filled by CancelarNota before that point.
    case DesenlaceOperacion::Estado::Deshecha:
        r.estado = ResultadoCancelacion::Estado::Rechazada;
        r.mensaje
            = m_paciente + QStringLiteral(" Ya cuenta con un expediente asignado, no se puede cancelar la admisión.");
        Messages::warning(r.mensaje);
        return r;
    case DesenlaceOperacion::Estado::Fallida:
        r.estado = ResultadoCancelacion::Estado::Fallida;
        r.detalle = d.causa;
        qWarning().noquote() << "Cancelación de la nota" << ReciboPago << ":" << d.causa;
        r.discoLleno = d.discoLleno();
        r.mensaje = r.discoLleno ? kCancelacionDiscoLleno.arg(ReciboPago)
                                 : kCancelacionFallida + QStringLiteral("\nLa nota %1 sigue vigente.").arg(ReciboPago);
        Messages::failure(r.mensaje, d.causa, kCaption, Messages::Kind::Warning);
        return r;
    // Whether the commit took effect is unknown, so the message claims neither result and asks for
    // a new consultation. The state is Fallida so that callers do not take the note as cancelled.
    case DesenlaceOperacion::Estado::Incierta:
        r.estado = ResultadoCancelacion::Estado::Fallida;
        r.detalle = d.causa;
        r.mensaje = QStringLiteral("No se pudo saber si la nota %1 quedó cancelada: se perdió la comunicación con la "
                                   "base de datos al confirmarlo. Consúltela de nuevo antes de volver a cancelarla.")
                        .arg(ReciboPago);
        qWarning().noquote() << r.mensaje << d.causa;
        Messages::failure(r.mensaje, d.causa, kCaption, Messages::Kind::Warning);
        return r;
    case DesenlaceOperacion::Estado::Confirmada:
        break;
    }
    r.estado = ResultadoCancelacion::Estado::Cancelada;
    r.mensaje = kCancelacionCorrecta;
    r.sinDevolver = m_sinDevolver;
    Messages::information(kCancelacionCorrecta, kCaption);
    // Amounts that found no advance do not undo the cancellation: estado stays Cancelada, and a
    // warning follows the usual message and replaces it in the result.
    if (!m_sinDevolver.isEmpty()) {
        r.mensaje
            = QStringLiteral("La nota %1 quedó cancelada, pero no se devolvió a ningún anticipo lo que abonó: %2. "
                             "%3; revise el saldo del paciente.")
                  .arg(ReciboPago, m_sinDevolver.join(QStringLiteral("; ")),
                       m_sinDevolver.size() == 1 ? QStringLiteral("Ese anticipo ya no existe")
                                                 : QStringLiteral("Esos anticipos ya no existen"));
        Messages::warning(r.mensaje);
    }
    // Reached only after a confirmed cancellation, so the callback never runs for a note that is
    // still in force.
    if (m_nota.estadisticas && actualizarCaja)
        actualizarCaja();
    return r;
}

// For engines the client library cannot join in one transaction: one transaction per
// connection, the clinic's committed first (it is the cancellation); a finance copy left
// unmarked by a failure between the commits is what the incomplete-receipts repair marks.
DesenlaceOperacion CancelacionNota::porConexion(const QList<kadmo::Connection*>& conexiones,
                                                const std::function<bool()>& pasos)
{
    // Holds the connections whose transaction is still open. deshacer rolls back just these, so
    // one that has committed must be taken out first.
    QList<kadmo::Connection*> abiertas;
    auto deshacer = [&] {
        for (kadmo::Connection* c : abiertas) {
            // Each rollback has its own try: a failure is logged and the remaining connections
            // still get theirs.
            try {
                c->rollback();
            } catch (const std::exception& e) {
                qWarning().noquote() << "Deshacer la cancelación de la nota" << ReciboPago << ":" << e.what();
            }
        }
        abiertas.clear();
    };
    try {
        for (kadmo::Connection* c : conexiones) {
            // A connection joins the list only once its transaction has started; if the second
            // start fails, only the first is rolled back.
            c->startTransaction();
            abiertas << c;
        }
        if (!pasos()) {
            deshacer();
            return {DesenlaceOperacion::Estado::Deshecha, {}, std::nullopt};
        }
        // If this commit throws, the clinic is still in the list and everything is rolled back.
        // Once it succeeds the cancellation stands, and a failing finance commit is only logged
        // while the outcome stays Confirmada.
        m_clinica->commit();
        abiertas.removeAll(m_clinica);
        for (kadmo::Connection* c : abiertas) {
            try {
                c->commit();
            } catch (const std::exception& e) {
                qWarning().noquote() << "Marcar en Finanzas la nota cancelada" << ReciboPago << ":" << e.what();
            }
        }
        abiertas.clear();
        return {DesenlaceOperacion::Estado::Confirmada, {}, std::nullopt};
    } catch (...) {
        deshacer();
        // Passed on after the rollback, so that Cancelar's handlers can tell a refusal from a
        // failure.
        throw;
    }
}

} // namespace caja
