#include "client/caja/reparacion.h"

#include "client/caja/registropago.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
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

namespace {

QString recibo(int caja, int nota) { return QStringLiteral("%1-%2").arg(caja).arg(nota); }

kadmo::Connection* conexionClinica() { return DMConexion->FDTransaction1.connection(); }

int contar(const QString& tabla, int caja, int nota)
{
    Dataset q(QStringLiteral("FilasDeLaNota"));
    q.setConnection(conexionClinica());
    q.setSql(QStringLiteral("select count(*) from %1 where num_caja = :caja and nota_vta = :nota").arg(tabla));
    q.reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    return q.valueAt(1, 0).toInt();
}

// The counter is written only while it still holds what the repair read: a note registered
// on the same box meanwhile is never undone by an old reading.
void ponerContador(int caja, int leido, int nuevo)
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
    if (upd.rowsAffected() != 1)
        throw DbError(QStringLiteral("El consecutivo de la caja %1 ya no es %2: otra estación registró una nota "
                                     "mientras se verificaba.")
                          .arg(caja)
                          .arg(leido));
}

void llamar(StoredProc* p, const QList<std::pair<QString, QVariant>>& valores)
{
    p->close();
    p->prepare();
    for (const auto& [nombre, valor] : valores)
        p->paramByName(nombre).setValue(valor);
    p->execProc();
}

void retirarDeFinanzas(int caja, int nota)
{
    llamar(DMFinanzas->BorrarPago, {{QStringLiteral("NUM_CAJA"), caja}, {QStringLiteral("NOTA_VTA"), nota}});
}

QString listaDeRecibos(int caja, const QList<int>& notas)
{
    QStringList r;
    for (int n : notas)
        r << recibo(caja, n);
    return r.join(QStringLiteral(", "));
}

// What the cashier is told of one kind of withdrawal: %1 the receipt that could not be
// withdrawn, the one withdrawn, the ones withdrawn.
struct TextosDeRetiro {
    QString fallo;
    QString una;
    QString varias;
};

// Withdraws the finance copies of `notas` one after the other into `retiradas` and tells the
// cashier which went. The first that fails stops it, nothing more corrected: the cashier's
// text (naming those already withdrawn) and why, for the caller to report.
std::optional<std::pair<QString, QString>> retirarVarias(int caja, const QList<int>& notas, QList<int>& retiradas,
                                                         const TextosDeRetiro& textos)
{
    for (int n : notas) {
        try {
            retirarDeFinanzas(caja, n);
            retiradas << n;
        } catch (const std::exception& e) {
            QString texto = textos.fallo.arg(recibo(caja, n));
            if (!retiradas.isEmpty())
                texto += QStringLiteral("\nSe retiraron de Finanzas: %1.").arg(listaDeRecibos(caja, retiradas));
            return std::pair{texto, QString::fromUtf8(e.what())};
        }
    }
    if (!retiradas.isEmpty())
        Messages::information((retiradas.size() == 1 ? textos.una : textos.varias).arg(listaDeRecibos(caja, retiradas)),
                              kCaptionReparacion);
    return std::nullopt;
}

QString descripcion(int caja, int nota, const NotaRegistrada& n)
{
    return QStringLiteral("Caja: %1\nNota: %2\nPagador: %3\nImporte: %4")
        .arg(caja)
        .arg(recibo(caja, nota))
        .arg(n.pagador.isEmpty() ? QStringLiteral("(sin datos del pagador)") : n.pagador)
        .arg(n.importe.format());
}

// Deletes the incomplete note `nota` of the box in one transaction on the clinic (and, when
// the engine puts the patient files elsewhere, on that connection too), leaving the counter
// on its number. Throws on any failure, after rolling everything back.
void borrarNota(int caja, const QString& campus, int nota, const NotaRegistrada& n)
{
    QList<kadmo::Connection*> abiertas;
    auto abrir = [&](kadmo::Connection* c) {
        if (c && !abiertas.contains(c)) {
            c->startTransaction();
            abiertas << c;
        }
    };
    try {
        abrir(conexionClinica());
        const QList<std::pair<QString, QVariant>> clave{{QStringLiteral("NUM_CAJA"), caja},
                                                        {QStringLiteral("NOTA_VTA"), nota}};
        abrir(DMIngresosCaja->BorrarDetalleVtas->connection());
        llamar(DMIngresosCaja->BorrarDetalleVtas, clave);
        StoredProc* abierto = nullptr;
        if (n.tipoServ == QLatin1String("ADMISION"))
            abierto = DMOdonto->BorrarAdmision;
        else if (n.tipoServ == QLatin1String("APERTURA DE EXPEDIENTE"))
            abierto = DMOdonto->BorrarExpediente;
        if (abierto) {
            abrir(abierto->connection());
            llamar(abierto, {clave.at(0), clave.at(1), {QStringLiteral("CIUDAD"), campus}});
        }
        abrir(DMIngresosCaja->SP550->connection());
        llamar(DMIngresosCaja->SP550, clave);
        if (contar(QStringLiteral("registrovtas"), caja, nota) != 0)
            throw DbError(QStringLiteral("La nota %1 sigue registrada después de borrarla.").arg(recibo(caja, nota)));
        ponerContador(caja, nota, nota);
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
    Dataset* q = DMIngresosCaja->UltimaNota;
    q->close();
    q->reopen({{QStringLiteral("CAJA"), caja}});
    const QVariant v = q->isEmpty() ? QVariant() : q->valueAt(1, 0);
    q->close();
    return v.isNull() ? 0 : v.toInt();
}

int contadorDeLaCaja(int caja)
{
    Dataset* d = DMIngresosCaja->DatosCaja1;
    d->close();
    d->reopen({{QStringLiteral("CAJA"), caja}});
    if (d->isEmpty()) {
        d->close();
        throw DbError(QStringLiteral("La caja %1 no está registrada en el catálogo de cajas.").arg(caja));
    }
    const int c = d->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
    d->close();
    return c;
}

NotaRegistrada leerNotaRegistrada(int caja, int nota)
{
    NotaRegistrada n;
    Dataset* r = DMIngresosCaja->RegistroVtas;
    r->close();
    r->reopen({{QStringLiteral("NUM_CAJA"), caja}, {QStringLiteral("NOTA_VTA"), nota}});
    n.existe = !r->isEmpty();
    if (n.existe) {
        n.tipoServ = r->fieldByName(QStringLiteral("TIPO_SERV")).asString().trimmed();
        n.polizaId = r->fieldByName(QStringLiteral("POLIZAID")).asInteger();
        n.importe = r->fieldByName(QStringLiteral("IMPORTE_TOT")).asCurrency();
    }
    r->close();
    if (!n.existe)
        return n;
    Dataset* p = DMIngresosCaja->PagosOdontologia1;
    p->close();
    p->reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    n.filasPagador = p->recordCount();
    if (n.filasPagador > 0)
        n.pagador = p->fieldByName(QStringLiteral("PACIENTE")).asString().trimmed();
    p->close();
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
    auto fallar = [&r](const QString& texto, const QString& detalle) {
        r.caso = Caso::Fallida;
        r.mensaje = texto;
        r.detalle = detalle;
        qWarning().noquote() << texto << detalle;
        Messages::failure(texto, detalle, kCaptionReparacion, Messages::Kind::Warning);
        return r;
    };

    int contador = 0;
    try {
        contador = contadorDeLaCaja(caja);
    } catch (const std::exception& e) {
        return fallar(
            QStringLiteral("No se pudo leer el consecutivo de notas de la caja %1; no se corrigió nada.").arg(caja),
            QString::fromUtf8(e.what()));
    }

    // A registration that rolled back after its publication was committed leaves the number
    // published in finance with no clinic note; the next note takes that number again, so the
    // publication goes before anything is called correct.
    if (firebird) {
        QList<int> huerfanas;
        try {
            for (int n : publicacionesHuerfanas(caja))
                if (n > ultima)
                    huerfanas << n;
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("No se pudieron revisar las notas publicadas en Finanzas de la caja %1; no se "
                                         "corrigió nada.")
                              .arg(caja),
                          QString::fromUtf8(e.what()));
        }
        if (const auto fallo = retirarVarias(
                caja, huerfanas, r.publicacionesRetiradas,
                {QStringLiteral("No se pudo retirar de Finanzas la nota %1, publicada sin su nota en la clínica; no se "
                                "corrigió nada más. Vuelva a intentar."),
                 QStringLiteral("Se retiró de Finanzas la nota %1, publicada sin su nota en la clínica."),
                 QStringLiteral("Se retiraron de Finanzas las notas %1, publicadas sin su nota en la clínica.")}))
            return fallar(fallo->first, fallo->second);
    }

    // A cancellation whose workstation died between the clinic's commit and the finance
    // one left the cancelled note published; the withdrawal it did not finish is done here.
    if (firebird) {
        QList<int> canceladas;
        try {
            canceladas = publicacionesDeCanceladas(caja);
        } catch (const std::exception& e) {
            return fallar(
                QStringLiteral("No se pudieron revisar las notas canceladas publicadas en Finanzas de la caja "
                               "%1; no se corrigió nada más.")
                    .arg(caja),
                QString::fromUtf8(e.what()));
        }
        if (const auto fallo = retirarVarias(
                caja, canceladas, r.canceladasRetiradas,
                {QStringLiteral("No se pudo retirar de Finanzas la nota cancelada %1; no se corrigió nada más. Vuelva "
                                "a intentar."),
                 QStringLiteral("Se retiró de Finanzas la nota cancelada %1."),
                 QStringLiteral("Se retiraron de Finanzas las notas canceladas %1.")}))
            return fallar(fallo->first, fallo->second);
    }

    if (contador == ultima + 1)
        return informar(Caso::Correcta, kReparacionCorrecta);

    auto corregir = [&](const QString& antes) {
        try {
            ponerContador(caja, contador, ultima + 1);
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("No se pudo corregir el consecutivo de notas de la caja %1.").arg(caja),
                          QString::fromUtf8(e.what()));
        }
        return informar(Caso::ConsecutivoCorregido,
                        antes.isEmpty() ? kConsecutivoCorregido : antes + QLatin1Char('\n') + kConsecutivoCorregido);
    };
    if (contador != ultima)
        return corregir(QString());

    // The counter still gives the number of the last note: the registration stopped after
    // the header, or the counter was set back by hand.
    NotaRegistrada nota;
    try {
        nota = leerNotaRegistrada(caja, ultima);
    } catch (const std::exception& e) {
        return fallar(QStringLiteral("No se pudo leer la nota %1; no se corrigió nada.").arg(recibo(caja, ultima)),
                      QString::fromUtf8(e.what()));
    }
    if (!nota.existe) {
        r.caso = Caso::SinNota;
        return r;
    }
    // A note posted to an accounting policy, or one with its payer and its payment, is a
    // note that stands: its number is taken, so the counter goes past it.
    if (nota.polizaId > 0) {
        r.caso = Caso::NotaCompleta;
        ResultadoReparacion c
            = corregir(QStringLiteral("La nota %1 ya está contabilizada en la póliza %2: no se borra.")
                           .arg(recibo(caja, ultima))
                           .arg(nota.polizaId));
        if (c.caso == Caso::ConsecutivoCorregido)
            c.caso = Caso::NotaCompleta;
        return c;
    }
    if (nota.completa()) {
        ResultadoReparacion c
            = corregir(QStringLiteral("La nota %1 está registrada completa, con su pagador y su forma de pago: no se "
                                      "borra.\n%2")
                           .arg(recibo(caja, ultima), descripcion(caja, ultima, nota)));
        if (c.caso == Caso::ConsecutivoCorregido)
            c.caso = Caso::NotaCompleta;
        return c;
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
        borrarNota(caja, campus, ultima, nota);
    } catch (const std::exception& e) {
        return fallar(
            QStringLiteral("No se pudo borrar la nota %1; la nota quedó como estaba.").arg(recibo(caja, ultima)),
            QString::fromUtf8(e.what()));
    }
    try {
        r.ultima = ultimaNota(caja);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Leer el último folio de la caja" << caja << ":" << e.what();
    }
    // The clinic note is gone; its finance copy follows. Withdrawn after the clinic commit, a
    // failure leaves a publication without its note, which the next verification finds.
    if (firebird) {
        try {
            retirarDeFinanzas(caja, ultima);
            r.publicacionDeLaNotaRetirada = true;
        } catch (const std::exception& e) {
            return fallar(QStringLiteral("La nota %1 se borró, pero no se pudo retirar de Finanzas. Vuelva a procesar "
                                         "la verificación para retirarla.")
                              .arg(recibo(caja, ultima)),
                          QString::fromUtf8(e.what()));
        }
    }
    return informar(Caso::NotaBorrada, kNotaIncompletaBorrada);
}

} // namespace caja
