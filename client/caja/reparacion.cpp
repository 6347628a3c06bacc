#include "client/caja/reparacion.h"

#include "client/caja/contexto.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/registropago.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/distributedtransaction.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QStringList>
#include <QtDebug>

#include <exception>
#include <optional>
#include <utility>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;
using kadmo::StoredProc;

namespace caja {

const QString kReparacionCorrecta = QStringLiteral("La información se encuentra registrada correctamente");
const QString kConsecutivoCorregido = QStringLiteral("Se corrigió el consecutivo de notas, vuelva a intentar");
const QString kNotaIncompletaBorrada
    = QStringLiteral("La última nota se encontró registrada de manera incompleta, vuelva a captarla");
const QString kCaptionReparacion = QStringLiteral("Información");
const QString kReparacionDiscoLleno
    = QStringLiteral("El disco de la base de datos está lleno: no se guardó nada de esta corrección. Avise al "
                     "administrador para que libere espacio y vuelva a verificar los recibos.");

namespace {

QString recibo(int caja, int nota) { return QStringLiteral("%1-%2").arg(caja).arg(nota); }

kadmo::Connection* conexionClinica() { return DMConexion->FDTransaction1.connection(); }
kadmo::Connection* conexionFinanzas() { return DMFinanzas->inserta_vw_recibopago->connection(); }

int contar(const QString& tabla, int caja, int nota)
{
    Dataset q(QStringLiteral("FilasDeLaNota"));
    q.setConnection(conexionClinica());
    q.setSql(QStringLiteral("select count(*) from %1 where num_caja = :caja and nota_vta = :nota").arg(tabla));
    q.reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    return q.valueAt(1, 0).toInt();
}

// The counter is written only while it still holds what the repair read: a note registered
// on the same box meanwhile is never undone by an old reading. False when it no longer did.
bool ponerContador(int caja, int leido, int nuevo)
{
    Dataset upd(QStringLiteral("ContadorReparacion"));
    upd.setConnection(conexionClinica());
    upd.setSql(QStringLiteral("update datoscaja set nota_vta = :nuevo where num_caja = :caja and nota_vta = :leido"));
    for (const char* p : {"NUEVO", "CAJA", "LEIDO"})
        upd.paramByName(QLatin1String(p)).setDataType(kadmo::FieldType::Integer);
    upd.paramByName(QStringLiteral("NUEVO")).setValue(nuevo);
    upd.paramByName(QStringLiteral("CAJA")).setValue(caja);
    upd.paramByName(QStringLiteral("LEIDO")).setValue(leido);
    upd.execSql();
    return upd.rowsAffected() == 1;
}

void llamar(StoredProc* p, const QList<std::pair<QString, QVariant>>& valores)
{
    p->close();
    p->prepare();
    for (const auto& [nombre, valor] : valores)
        p->paramByName(nombre).setValue(valor);
    p->execProc();
}

QString listaDeRecibos(int caja, const QList<int>& notas)
{
    QStringList r;
    for (int n : notas)
        r << recibo(caja, n);
    return r.join(QStringLiteral(", "));
}

const QList<std::pair<QString, QVariant>> claveDe(int caja, int nota)
{
    return {{QStringLiteral("NUM_CAJA"), caja}, {QStringLiteral("NOTA_VTA"), nota}};
}

// Whether the clinic's note is cancelled and not posted to an accounting policy: its copy in
// finance is to be marked cancelled.
bool canceladaSinContabilizar(int caja, int nota)
{
    Dataset q(QStringLiteral("EstadoDeLaNota"));
    q.setConnection(conexionClinica());
    q.setSql(QStringLiteral("select status, coalesce(polizaid, 0) from registrovtas where num_caja = :caja and "
                            "nota_vta = :nota"));
    q.reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    return !q.isEmpty() && q.valueAt(1, 0).toString().trimmed() == QLatin1String("CA") && q.valueAt(1, 1).toInt() <= 0;
}

// Puts back in force the copy of a note whose cancellation committed in finance alone: as
// the publication wrote it (its publication time kept), with no cancellation.
void ponerEnVigor(int caja, int nota)
{
    auto upd = caja::sentencia(conexionFinanzas(),
                               QStringLiteral("update recibopago set status = 'GE', fecha_cancel = null where "
                                              "num_caja = :caja and nota_vta = :nota and status = 'CA'"),
                               {{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}},
                               QStringLiteral("VigenciaReparacion"));
    upd->execSql();
    if (upd->rowsAffected() != 1)
        throw DbError(
            QStringLiteral("La copia en Finanzas de la nota %1 ya no estaba cancelada.").arg(recibo(caja, nota)));
}

// What the finance copies of the box lacked or had wrong, and was put right.
struct Diferencias {
    QList<int> publicadas; // notes of the clinic published, which had no copy
    QList<int> retiradas;  // copies withdrawn, which had no note in the clinic
    QList<int> marcadas;   // copies marked cancelled, as their notes are
    QList<int> enVigor;    // copies put back in force, as their notes are
    // Copies cancelled in finance alone of notes posted to an accounting policy: not touched.
    QList<int> paraElContador;
    bool vacias() const
    {
        return publicadas.isEmpty() && retiradas.isEmpty() && marcadas.isEmpty() && enVigor.isEmpty();
    }
};

// Another workstation holds a row the repair changes (a note's copy being cancelled): the
// repair begins again, the counter's wait being inside it (tomarContador).
bool esperarOtraVez(const DbError& e, int intento) { return esEspera(e) && intento < 5; }

// Puts the box's finance copies in step with its notes, in one transaction over both
// databases that first holds the box's counter: a registration on the box is then either
// committed in both or not begun, so every difference seen is a real one. Throws DbError
// when it could not (nothing changed).
Diferencias ponerEnPaso(int caja)
{
    Diferencias d;
    const QString id = nuevaOperacion();
    const DesenlaceOperacion fin = enUnaTransaccion(
        conexionesDeCaja(), conexionClinica(), id,
        [&] {
            d = {};
            auto contador = caja::sentencia(
                conexionClinica(), QStringLiteral("update datoscaja set nota_vta = nota_vta where num_caja = :caja"),
                {{QStringLiteral("CAJA"), caja}}, QStringLiteral("ContadorReparacion"));
            tomarContador([&] { contador->execSql(); }, kEsperaReparacion);
            const QList<int> sinCopia = notasSinPublicar(caja);
            const QList<int> huerfanas = publicacionesHuerfanas(caja);
            const QList<int> canceladas = publicacionesDeCanceladas(caja);
            const QList<int> canceladasEnFinanzas = publicacionesCanceladasEnVigor(caja);
            d.paraElContador = contabilizadasCanceladasEnFinanzas(caja);
            for (int n : sinCopia) {
                llamar(DMFinanzas->inserta_vw_recibopago,
                       {{QStringLiteral("V_CAJA"), caja}, {QStringLiteral("V_NOTA"), n}});
                if (canceladaSinContabilizar(caja, n))
                    llamar(DMFinanzas->CancelarPago, claveDe(caja, n));
                d.publicadas << n;
            }
            for (int n : huerfanas) {
                llamar(DMFinanzas->BorrarPago, claveDe(caja, n));
                d.retiradas << n;
            }
            for (int n : canceladas) {
                llamar(DMFinanzas->CancelarPago, claveDe(caja, n));
                d.marcadas << n;
            }
            for (int n : canceladasEnFinanzas) {
                ponerEnVigor(caja, n);
                d.enVigor << n;
            }
            if (d.vacias())
                return false;
            registrarOperacion(conexionClinica(), id, QLatin1Char('P'), caja, 0);
            return true;
        },
        esperarOtraVez, [&] { d = {}; });
    if (fin.estado == DesenlaceOperacion::Estado::Fallida || fin.estado == DesenlaceOperacion::Estado::Incierta)
        throw fin.error.value_or(DbError(fin.causa));
    if (fin.estado == DesenlaceOperacion::Estado::Deshecha) {
        // Nothing to mend; what is left to the accountant is still told.
        Diferencias solo;
        solo.paraElContador = d.paraElContador;
        return solo;
    }
    return d;
}

QStringList lineasDe(int caja, const Diferencias& d)
{
    QStringList l;
    auto decir = [&](const QList<int>& notas, const QString& una, const QString& varias) {
        if (!notas.isEmpty())
            l << (notas.size() == 1 ? una : varias).arg(listaDeRecibos(caja, notas));
    };
    decir(d.publicadas, QStringLiteral("Se publicó en Finanzas la nota %1, que no tenía su copia allí."),
          QStringLiteral("Se publicaron en Finanzas las notas %1, que no tenían su copia allí."));
    decir(d.retiradas, QStringLiteral("Se retiró de Finanzas la nota %1, publicada sin su nota en la clínica."),
          QStringLiteral("Se retiraron de Finanzas las notas %1, publicadas sin su nota en la clínica."));
    decir(d.marcadas, QStringLiteral("Se marcó cancelada en Finanzas la nota %1, cancelada en la clínica."),
          QStringLiteral("Se marcaron canceladas en Finanzas las notas %1, canceladas en la clínica."));
    decir(d.enVigor,
          QStringLiteral("Se volvió a poner en vigor en Finanzas la nota %1, cancelada allí sin cancelarse en la "
                         "clínica."),
          QStringLiteral("Se volvieron a poner en vigor en Finanzas las notas %1, canceladas allí sin cancelarse en "
                         "la clínica."));
    return l;
}

// What the repair does not mend and the accountant has to look at; empty when nothing.
QString avisoAlContador(int caja, const Diferencias& d)
{
    if (d.paraElContador.isEmpty())
        return {};
    return (d.paraElContador.size() == 1
                ? QStringLiteral("La nota %1 está cancelada en Finanzas sin estarlo en la clínica, pero ya está "
                                 "contabilizada en una póliza: no se modificó. Debe revisarla el contador.")
                : QStringLiteral("Las notas %1 están canceladas en Finanzas sin estarlo en la clínica, pero ya están "
                                 "contabilizadas en una póliza: no se modificaron. Debe revisarlas el contador."))
        .arg(listaDeRecibos(caja, d.paraElContador));
}

QString descripcion(int caja, int nota, const NotaRegistrada& n)
{
    return QStringLiteral("Caja: %1\nNota: %2\nPagador: %3\nImporte: %4")
        .arg(caja)
        .arg(recibo(caja, nota))
        .arg(n.pagador.isEmpty() ? QStringLiteral("(sin datos del pagador)") : n.pagador)
        .arg(n.importe.format());
}

// Deletes the incomplete note `nota` of the box, leaving the counter on its number, and in
// Firebird mode its copy in finance, all in one transaction (over both databases in Firebird
// mode). Throws on any failure, after rolling everything back.
void borrarNota(int caja, const QString& campus, int nota, const NotaRegistrada& n, bool firebird)
{
    const QList<std::pair<QString, QVariant>> clave = claveDe(caja, nota);
    auto pasos = [&] {
        llamar(DMIngresosCaja->BorrarDetalleVtas, clave);
        StoredProc* abierto = nullptr;
        if (n.tipoServ == QLatin1String("ADMISION"))
            abierto = DMOdonto->BorrarAdmision;
        else if (n.tipoServ == QLatin1String("APERTURA DE EXPEDIENTE"))
            abierto = DMOdonto->BorrarExpediente;
        if (abierto)
            llamar(abierto, {clave.at(0), clave.at(1), {QStringLiteral("CIUDAD"), campus}});
        llamar(DMIngresosCaja->SP550, clave);
        if (contar(QStringLiteral("registrovtas"), caja, nota) != 0)
            throw DbError(QStringLiteral("La nota %1 sigue registrada después de borrarla.").arg(recibo(caja, nota)));
        if (!ponerContador(caja, nota, nota))
            throw DbError(QStringLiteral("El consecutivo de la caja %1 ya no es %2: otra estación registró una nota "
                                         "mientras se borraba.")
                              .arg(caja)
                              .arg(nota));
        return true;
    };
    if (firebird) {
        const QString id = nuevaOperacion();
        const DesenlaceOperacion fin
            = enUnaTransaccion(conexionesDeCaja(), conexionClinica(), id,
                               [&] {
                                   pasos();
                                   llamar(DMFinanzas->BorrarPago, clave);
                                   registrarOperacion(conexionClinica(), id, QLatin1Char('B'), caja, nota);
                                   return true;
                               },
                               esperarOtraVez, {});
        if (fin.estado != DesenlaceOperacion::Estado::Confirmada)
            throw fin.error.value_or(DbError(fin.causa));
        return;
    }

    QList<kadmo::Connection*> abiertas;
    try {
        for (kadmo::Connection* c : {conexionClinica(), DMIngresosCaja->BorrarDetalleVtas->connection(),
                                     DMOdonto->BorrarAdmision->connection(), DMIngresosCaja->SP550->connection()}) {
            if (c && !abiertas.contains(c)) {
                c->startTransaction();
                abiertas << c;
            }
        }
        pasos();
        while (!abiertas.isEmpty()) {
            abiertas.first()->commit();
            abiertas.removeFirst();
        }
    } catch (...) {
        for (kadmo::Connection* c : abiertas) {
            try {
                c->rollback();
            } catch (const std::exception& e) {
                qWarning().noquote() << "Deshacer el borrado de la nota" << recibo(caja, nota) << ":" << e.what();
            }
        }
        throw;
    }
}

} // namespace

int ultimaNota(int caja)
{
    Dataset q(QStringLiteral("UltimaNotaReparacion"));
    q.defineLike(*DMIngresosCaja->UltimaNota);
    q.reopen({{QStringLiteral("CAJA"), caja}});
    const QVariant v = q.isEmpty() ? QVariant() : q.valueAt(1, 0);
    return v.isNull() ? 0 : v.toInt();
}

int contadorDeLaCaja(int caja)
{
    // The payment window keeps the module's DatosCaja1 on its box.
    Dataset d(QStringLiteral("CajaReparacion"));
    d.defineLike(*DMIngresosCaja->DatosCaja1);
    d.reopen({{QStringLiteral("CAJA"), caja}});
    if (d.isEmpty())
        throw DbError(QStringLiteral("La caja %1 no está registrada en el catálogo de cajas.").arg(caja));
    return d.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
}

NotaRegistrada leerNotaRegistrada(int caja, int nota)
{
    NotaRegistrada n;
    // The note a payment or look-up window shows is the module's: the repair reads its own.
    Dataset r(QStringLiteral("NotaReparacion"));
    r.defineLike(*DMIngresosCaja->RegistroVtas);
    r.setReadOnly(true);
    r.reopen({{QStringLiteral("NUM_CAJA"), caja}, {QStringLiteral("NOTA_VTA"), nota}});
    n.existe = !r.isEmpty();
    if (n.existe) {
        n.tipoServ = r.fieldByName(QStringLiteral("TIPO_SERV")).asString().trimmed();
        n.polizaId = r.fieldByName(QStringLiteral("POLIZAID")).asInteger();
        n.importe = r.fieldByName(QStringLiteral("IMPORTE_TOT")).asCurrency();
    }
    if (!n.existe)
        return n;
    Dataset p(QStringLiteral("PagadorReparacion"));
    p.defineLike(*DMIngresosCaja->PagosOdontologia1);
    p.setReadOnly(true);
    p.reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    n.filasPagador = p.recordCount();
    if (n.filasPagador > 0)
        n.pagador = p.fieldByName(QStringLiteral("PACIENTE")).asString().trimmed();
    n.filasFormaPago = contar(QStringLiteral("formapago"), caja, nota);
    return n;
}

ResultadoReparacion repararRecibos(int caja, const QString& campus, int ultima, bool firebird)
{
    using Caso = ResultadoReparacion::Caso;
    ResultadoReparacion r;
    r.ultima = ultima;
    auto informar = [&r](Caso caso, const QString& texto) {
        r.caso = caso;
        r.mensaje = texto;
        Messages::information(texto, kCaptionReparacion);
        return r;
    };
    auto fallar = [&r](const QString& texto, const std::exception& e) {
        const auto* db = dynamic_cast<const DbError*>(&e);
        r.caso = Caso::Fallida;
        r.discoLleno = db && db->diskFull();
        r.mensaje = r.discoLleno ? texto + QLatin1Char('\n') + kReparacionDiscoLleno : texto;
        r.detalle = QString::fromUtf8(e.what());
        qWarning().noquote() << r.mensaje << r.detalle;
        Messages::failure(r.mensaje, r.detalle, kCaptionReparacion, Messages::Kind::Warning);
        return r;
    };

    // What is put right before the counter is looked at is told as it is done: the cashier
    // never reads "correcta" of a box that had something to repair without being told, nor
    // of one whose books still differ.
    QString paraElContador;
    if (firebird) {
        // An operation of the cashier interrupted between the two phases of its commit holds
        // its rows until it is completed or undone.
        try {
            const QStringList resueltas = resolverOperacionesInterrumpidas(conexionesDeCaja(), kEsperaReparacion);
            if (!resueltas.isEmpty()) {
                Messages::information(resueltas.join(QLatin1Char('\n')), kCaptionReparacion);
            }
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("No se pudieron resolver las operaciones de caja interrumpidas; no se "
                                         "corrigió nada."),
                          e);
        }
        try {
            const Diferencias d = ponerEnPaso(caja);
            r.publicadas = d.publicadas;
            r.publicacionesRetiradas = d.retiradas;
            r.canceladasMarcadas = d.marcadas;
            r.puestasEnVigor = d.enVigor;
            r.paraElContador = d.paraElContador;
            for (const QString& l : lineasDe(caja, d)) {
                Messages::information(l, kCaptionReparacion);
            }
            paraElContador = avisoAlContador(caja, d);
            if (!paraElContador.isEmpty()) {
                r.mensaje = paraElContador;
                Messages::warning(paraElContador);
            }
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("No se pudieron poner de acuerdo las notas de la caja %1 con sus copias en "
                                         "Finanzas; no se corrigió nada. Vuelva a intentar.")
                              .arg(caja),
                          e);
        }
    }

    // The counter is read before the last note: a note registered in between is then seen,
    // and the counter is never set back under it. When the counter moves before it is
    // corrected, another workstation registered on the box: it is looked at again.
    NotaRegistrada nota;
    for (int vuelta = 0;; ++vuelta) {
        int contador = 0;
        try {
            contador = contadorDeLaCaja(caja);
            r.ultima = ultima = ultimaNota(caja);
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("No se pudo leer el consecutivo de notas de la caja %1; no se corrigió nada "
                                         "más.")
                              .arg(caja),
                          e);
        }
        if (contador == ultima + 1) {
            if (paraElContador.isEmpty())
                return informar(Caso::Correcta, kReparacionCorrecta);
            r.caso = Caso::Correcta;
            return r;
        }

        // Empty when the counter moved meanwhile.
        auto corregir = [&](const QString& antes, Caso caso) -> std::optional<ResultadoReparacion> {
            try {
                if (!ponerContador(caja, contador, ultima + 1)) {
                    if (vuelta < 10)
                        return std::nullopt;
                    throw DbError(QStringLiteral("El consecutivo de la caja %1 cambió mientras se verificaba: otras "
                                                 "estaciones registran notas en ella.")
                                      .arg(caja));
                }
            } catch (const std::exception& e) {
                return fallar(QStringLiteral("No se pudo corregir el consecutivo de notas de la caja %1.").arg(caja),
                              e);
            }
            ResultadoReparacion c
                = informar(Caso::ConsecutivoCorregido,
                           antes.isEmpty() ? kConsecutivoCorregido : antes + QLatin1Char('\n') + kConsecutivoCorregido);
            c.caso = caso;
            return c;
        };
        if (contador != ultima) {
            if (auto c = corregir(QString(), Caso::ConsecutivoCorregido))
                return *c;
            continue;
        }

        // The counter still gives the number of the last note: the counter was set back by
        // hand, or a version of before stopped after the header.
        try {
            nota = leerNotaRegistrada(caja, ultima);
        } catch (const std::exception& e) {
            return fallar(
                QStringLiteral("No se pudo leer la nota %1; no se corrigió nada más.").arg(recibo(caja, ultima)), e);
        }
        if (!nota.existe) {
            // Unless the counter moved meanwhile, the last note was deleted under the repair.
            try {
                if (contadorDeLaCaja(caja) != contador && vuelta < 10)
                    continue;
            } catch (const std::exception& e) {
                qWarning().noquote() << "Releer el consecutivo de la caja" << caja << ":" << e.what();
            }
            r.caso = Caso::SinNota;
            return r;
        }
        // A note posted to an accounting policy, or one with its payer and its payment, is a
        // note that stands: its number is taken, so the counter goes past it.
        if (nota.polizaId > 0) {
            if (auto c = corregir(QStringLiteral("La nota %1 ya está contabilizada en la póliza %2: no se borra.")
                                      .arg(recibo(caja, ultima))
                                      .arg(nota.polizaId),
                                  Caso::NotaCompleta))
                return *c;
            continue;
        }
        if (nota.completa()) {
            if (auto c = corregir(QStringLiteral("La nota %1 está registrada completa, con su pagador y su forma de "
                                                 "pago: no se borra.\n%2")
                                      .arg(recibo(caja, ultima), descripcion(caja, ultima, nota)),
                                  Caso::NotaCompleta))
                return *c;
            continue;
        }
        break;
    }

    QStringList falta;
    if (nota.filasPagador == 0)
        falta << QStringLiteral("los datos del pagador");
    if (nota.filasFormaPago == 0)
        falta << QStringLiteral("la forma de pago");
    const QString pregunta = QStringLiteral("La última nota de la caja está registrada de manera incompleta (le falta "
                                            "%1):\n%2\n\n¿Desea borrarla para volver a captarla?")
                                 .arg(falta.join(QStringLiteral(" y ")), descripcion(caja, ultima, nota));
    if (!Messages::question(pregunta, QStringLiteral("Recibos Incompletos"))) {
        r.caso = Caso::NoConfirmada;
        r.mensaje = pregunta;
        return r;
    }

    try {
        borrarNota(caja, campus, ultima, nota, firebird);
        r.publicacionDeLaNotaRetirada = firebird;
    } catch (const std::exception& e) {
        return fallar(
            QStringLiteral("No se pudo borrar la nota %1; la nota quedó como estaba.").arg(recibo(caja, ultima)), e);
    }
    try {
        r.ultima = ultimaNota(caja);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Leer el último folio de la caja" << caja << ":" << e.what();
    }
    return informar(Caso::NotaBorrada, kNotaIncompletaBorrada);
}

} // namespace caja
