#include "client/caja/operacioncaja.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/distributedtransaction.h"
#include "platform/data/limbo.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <QtDebug>

using kadmo::Dataset;
using kadmo::DbError;

namespace caja {

namespace {

// How long an operation waits for the outcome of a commit whose answer was lost.
constexpr int kEsperaDelDesenlace = 30000;

bool esLimbo(const DbError& e) { return e.has(kadmo::fbcode::kRecordInLimbo); }

// Whether the operation's row is in the clinic database: read on a fresh statement, after
// what the operation left in limbo has been resolved. Throws while that cannot be read.
bool operacionConfirmada(kadmo::Connection* clinica, const QString& id)
{
    Dataset q(QStringLiteral("OperacionConfirmada"));
    q.setConnection(clinica);
    q.setSql(QStringLiteral("select tipo from operacionescaja where id = :id"));
    q.reopen({{QStringLiteral("ID"), id}});
    return !q.isEmpty();
}

DesenlaceOperacion desenlace(const QList<kadmo::Connection*>& conexiones, kadmo::Connection* clinica, const QString& id,
                             const QString& causa)
{
    QElapsedTimer reloj;
    reloj.start();
    QString ultimo;
    while (reloj.elapsed() < kEsperaDelDesenlace) {
        try {
            kadmo::resolveLimbo(conexiones);
            const bool hay = operacionConfirmada(clinica, id);
            qWarning().noquote() << "La confirmación de la operación" << id << "perdió su respuesta;"
                                 << (hay ? "quedó confirmada" : "no quedó confirmada");
            return {hay ? DesenlaceOperacion::Estado::Confirmada : DesenlaceOperacion::Estado::Fallida, causa,
                    std::nullopt};
        } catch (const std::exception& e) {
            // Its rows are still in limbo (a side held by an attachment the server has not let
            // go yet), or the server cannot be reached: asked again in a moment.
            ultimo = QString::fromUtf8(e.what());
            QThread::msleep(250);
        }
    }
    return {DesenlaceOperacion::Estado::Incierta, causa + QLatin1Char('\n') + ultimo, std::nullopt};
}

} // namespace

QString nuevaOperacion() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

bool esEspera(const DbError& e)
{
    return e.has(kadmo::fbcode::kUpdateConflict) || e.has(kadmo::fbcode::kDeadlock)
           || e.has(kadmo::fbcode::kLockTimeout);
}

void tomarContador(const std::function<void()>& tomar, int esperaMs)
{
    // The engine wakes every workstation waiting on the row at once when its holder commits,
    // and the first to ask again takes it: left to that race, one workstation can lose it
    // time after time (with eight on a box, one registered a note while another registered
    // sixteen). So the one that has waited longer asks first: each gives the others a head
    // start of up to 3 ms that shrinks with its own wait and is gone after half a second.
    // The others then wait in the engine again, for the one that took it.
    constexpr qint64 kSinCeder = 500;
    constexpr qint64 kVentajaUs = 3000;
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        try {
            tomar();
            return;
        } catch (const DbError& e) {
            if (!esEspera(e) || espera.elapsed() >= esperaMs)
                throw;
        }
        const qint64 esperado = espera.elapsed();
        if (esperado < kSinCeder) {
            // Given by yielding the processor, not by sleeping: on a busy machine a sleeper
            // wakes late, and each handing over of the counter would wait for that too.
            const qint64 ventajaNs = 1000 * kVentajaUs * (kSinCeder - esperado) / kSinCeder;
            QElapsedTimer cedido;
            cedido.start();
            while (cedido.nsecsElapsed() < ventajaNs)
                QThread::yieldCurrentThread();
        }
    }
}

void registrarOperacion(kadmo::Connection* clinica, const QString& id, QChar tipo, int caja, int nota)
{
    Dataset ins(QStringLiteral("OperacionDeCaja"));
    ins.setConnection(clinica);
    ins.setSql(QStringLiteral("INSERT INTO operacionescaja (ID, TIPO, NUM_CAJA, NOTA_VTA, FECHA_HORA) VALUES (:id, "
                              ":tipo, :caja, :nota, CURRENT_TIMESTAMP)"));
    ins.paramByName(QStringLiteral("CAJA")).setDataType(kadmo::FieldType::Integer);
    ins.paramByName(QStringLiteral("NOTA")).setDataType(kadmo::FieldType::Integer);
    ins.setParams({{QStringLiteral("ID"), id},
                   {QStringLiteral("TIPO"), QString(tipo)},
                   {QStringLiteral("CAJA"), caja},
                   {QStringLiteral("NOTA"), nota}});
    ins.execSql();
}

DesenlaceOperacion enUnaTransaccion(const QList<kadmo::Connection*>& conexiones, kadmo::Connection* clinica,
                                    const QString& id, const std::function<bool()>& pasos,
                                    const std::function<bool(const DbError&, int)>& reintentar,
                                    const std::function<void()>& devolver)
{
    bool limboResuelto = false;
    for (int intento = 1;; ++intento) {
        kadmo::DistributedTransaction t(conexiones);
        try {
            t.start();
            if (!pasos()) {
                t.rollback();
                return {DesenlaceOperacion::Estado::Deshecha, {}, std::nullopt};
            }
            t.commit();
            return {DesenlaceOperacion::Estado::Confirmada, {}, std::nullopt};
        } catch (const DbError& e) {
            if (t.uncertain()) {
                DesenlaceOperacion d = desenlace(conexiones, clinica, id, e.message());
                if (d.estado != DesenlaceOperacion::Estado::Confirmada) {
                    d.error = e;
                    if (devolver)
                        devolver();
                }
                return d;
            }
            t.rollback();
            if (devolver)
                devolver();
            // A workstation that died between the two phases of its commit left its rows in
            // limbo: once resolved, the operation goes on.
            if (esLimbo(e) && !limboResuelto) {
                limboResuelto = true;
                try {
                    kadmo::resolveLimbo(conexiones, kEsperaLectura);
                } catch (const std::exception& e2) {
                    qWarning().noquote() << "Resolver las transacciones en limbo:" << e2.what();
                }
                continue;
            }
            if (reintentar && reintentar(e, intento))
                continue;
            return {DesenlaceOperacion::Estado::Fallida, e.message(), e};
        } catch (...) {
            t.rollback();
            if (devolver)
                devolver();
            throw;
        }
    }
}

QStringList resolverOperacionesInterrumpidas(const QList<kadmo::Connection*>& conexiones, int esperaMs)
{
    // Counted by operation: the sides of one transaction are resolved together.
    QSet<int> completadas, deshechas, enEspera;
    QList<kadmo::LimboResolution> sinResolver;
    for (const kadmo::LimboResolution& r : kadmo::resolveLimbo(conexiones, esperaMs)) {
        switch (r.action) {
        case kadmo::LimboResolution::Action::Committed:
            completadas << r.decision;
            break;
        case kadmo::LimboResolution::Action::RolledBack:
            deshechas << r.decision;
            break;
        case kadmo::LimboResolution::Action::Left:
            if (r.heldByALiveWorkstation)
                enEspera << r.decision;
            else
                sinResolver << r;
            break;
        }
    }
    QStringList lineas;
    if (completadas.size() == 1)
        lineas << QStringLiteral("Se completó en Clínica y Finanzas una operación de caja que se interrumpió al "
                                 "confirmarse.");
    else if (completadas.size() > 1)
        lineas << QStringLiteral("Se completaron en Clínica y Finanzas %1 operaciones de caja que se interrumpieron "
                                 "al confirmarse.")
                      .arg(completadas.size());
    if (deshechas.size() == 1)
        lineas << QStringLiteral("Se deshizo una operación de caja que se interrumpió antes de confirmarse: no quedó "
                                 "nada de ella en Clínica ni en Finanzas.");
    else if (deshechas.size() > 1)
        lineas << QStringLiteral("Se deshicieron %1 operaciones de caja que se interrumpieron antes de confirmarse: "
                                 "no quedó nada de ellas en Clínica ni en Finanzas.")
                      .arg(deshechas.size());
    if (!enEspera.isEmpty())
        lineas << QStringLiteral("Quedan operaciones de caja interrumpidas que aún no se pueden resolver: otra "
                                 "estación las está confirmando. Vuelva a verificar en unos minutos.");
    // What no rule decides safely is named, with what the administrator does about it.
    for (const kadmo::LimboResolution& r : std::as_const(sinResolver))
        lineas << QStringLiteral("La transacción %1 de la base de datos %2 quedó a medio confirmar y el programa no "
                                 "puede decidir solo cómo terminarla: %3. Mientras tanto sus notas no se pueden "
                                 "leer ni cobrar. El administrador debe resolverla con gfix (vea «Transacciones en "
                                 "limbo» en el manual): «gfix -list %2» la muestra; se confirma con «gfix -commit %1 "
                                 "%2» si la otra base de datos ya tiene la operación, o se deshace con «gfix "
                                 "-rollback %1 %2», respondiendo «r» cuando pregunte. Después ejecute Recibos "
                                 "Incompletos.")
                      .arg(r.transaction)
                      .arg(r.location.isEmpty() ? r.database : r.location, r.why);
    return lineas;
}

void instalarResolucionDeLimbo()
{
    kadmo::setLimboResolver([] {
        const QList<kadmo::Connection*> conexiones = conexionesDeCaja();
        for (kadmo::Connection* c : conexiones)
            if (c->kind() != kadmo::DriverKind::Firebird)
                return;
        resolverOperacionesInterrumpidas(conexiones, kEsperaLectura);
    });
}

void resolverAlIniciar()
{
    if (!DMConexion || !DMFinanzas)
        return;
    const QList<kadmo::Connection*> conexiones = conexionesDeCaja();
    for (kadmo::Connection* c : conexiones)
        if (c->kind() != kadmo::DriverKind::Firebird || !c->connected())
            return;
    QStringList lineas;
    try {
        lineas = resolverOperacionesInterrumpidas(conexiones, kEsperaAlIniciar);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Al iniciar, no se pudieron resolver las operaciones de caja interrumpidas:"
                             << e.what();
        return;
    }
    if (!lineas.isEmpty())
        kadmo::Messages::information(lineas.join(QLatin1Char('\n')), QStringLiteral("Información"));
}

QList<kadmo::Connection*> conexionesDeCaja()
{
    QList<kadmo::Connection*> lista;
    if (DMFinanzas)
        if (kadmo::Connection* f = DMFinanzas->inserta_vw_recibopago->connection())
            lista << f;
    if (DMConexion) {
        kadmo::Connection* c = DMConexion->FDTransaction1.connection();
        if (c && !lista.contains(c))
            lista << c;
    }
    if (DMOdonto) {
        kadmo::Connection* o = DMOdonto->registra_expedientes_p->connection();
        if (o && !lista.contains(o))
            lista << o;
    }
    return lista;
}

} // namespace caja
