#include "client/admisiones/registroadmision.h"

#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QDebug>

#include <cmath>
#include <vector>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::Messages;

namespace admisiones {

const QString kPreguntaRegistro = QStringLiteral("La información esta correcta?");
const QString kRegistroCorrecto
    = QStringLiteral("La información ha sido registrada correctamente, presione cualquier tecla para continuar.");
const QString kRegistroActualizado
    = QStringLiteral("La información ha sido actualizada correctamente, presione cualquier tecla para continuar.");
const QString kRegistroFallido = QStringLiteral(
    "No se pudo registrar la información de la admisión en la base de datos; no se guardó ningún cambio. "
    "Verifique la información e intente de nuevo.");
const QString kAutorizada = QStringLiteral("Admisión autorizada con éxito, presione cualquier tecla para continuar.");
const QString kAutorizacionFallida = QStringLiteral(
    "No se pudo autorizar la admisión en la base de datos; no se guardó ningún cambio. Intente de nuevo.");
const QString kDatosInsuficientes = QStringLiteral(
    "Los datos generales son insuficientes para poder autorizar este folio. Verifique su información.");
const QString kYaAutorizada
    = QStringLiteral("Esta admisión ya fue autorizada en otra estación; no se autorizó de nuevo. Cargue otra vez el "
                     "folio para verla como quedó.");
const QString kSinAlumnoCanalizado
    = QStringLiteral("Esta admisión no tiene alumno canalizado: asígnelo con «Lista de Alumnos» antes de autorizarla.");
const QString kAlumnoNoEncontrado
    = QStringLiteral("La admisión quedó autorizada, pero el alumno canalizado %1 no está en la lista de alumnos: "
                     "no se le sumó el paciente. Dé de alta al alumno en la Lista de Alumnos.");
const QString kEdadFueraDeRango = QStringLiteral("La edad del paciente esta fuera de rango, vuelva a intentar.");
const QString kFechaNacObligatoria = QStringLiteral("Fecha de nacimiento es campo obligatorio.");
const QString kAdmisionNoExiste = QStringLiteral("La admisión no existe o no pertenece a este Centro de Atención, "
                                                 "presione cualquier tecla para continuar.");

int edadEnAnios(const QDate& nacimiento, const QDate& hoy)
{
    const qint64 dias = std::llabs(nacimiento.daysTo(hoy));
    return int(std::floor(double(dias) / 365.25));
}

Edad reglaEdad(const QDate& nacimiento, const QDate& hoy)
{
    Edad e;
    e.anios = edadEnAnios(nacimiento, hoy);
    e.aceptada = e.anios <= 100 && nacimiento <= hoy;
    if (e.aceptada)
        e.tipoPaciente = e.anios > 13 ? QStringLiteral("A") : QStringLiteral("I");
    return e;
}

DialogoUrgente& dialogoUrgente()
{
    static DialogoUrgente d;
    return d;
}

QString horaUrgencia(const QTime& hora) { return hora.toString(QStringLiteral("HH:mm")); }

namespace {

// What the user typed into one of the rows, to put back when the transaction is undone: the
// rows it posted were taken as stored, and the engine has none of it.
struct Instantanea {
    Dataset* ds = nullptr;
    bool activo = false;
    bool editando = false;
    bool nuevo = false;
    QList<QPair<QString, QVariant>> valores;
};

Instantanea tomar(Dataset* ds)
{
    Instantanea s;
    s.ds = ds;
    s.activo = ds->active();
    if (!s.activo)
        return s;
    s.editando = ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
    s.nuevo = ds->state() == DatasetState::Insert || ds->isEmpty();
    if (ds->isEmpty() && !s.editando)
        return s;
    for (kadmo::Field* f : ds->fields())
        if (f->kind() == kadmo::FieldKind::Data)
            s.valores << qMakePair(f->fieldName(), f->value());
    return s;
}

// The row read again as the database has it, with the user's values over it in edit.
void restaurar(const Instantanea& s)
{
    if (!s.activo) {
        s.ds->close();
        return;
    }
    try {
        s.ds->cancel();
        s.ds->close();
        s.ds->open();
        if (!s.editando && !s.nuevo)
            return;
        if (s.ds->isEmpty())
            s.ds->append();
        else
            s.ds->edit();
        for (const auto& [campo, valor] : s.valores)
            if (kadmo::Field* f = s.ds->findField(campo))
                f->setValue(valor);
    } catch (const std::exception& e) {
        // Reading failed too: the row shows what the engine gives next time.
        qWarning().noquote() << "Restaurar" << s.ds->name() << ":" << e.what();
    }
}

void postear(Dataset* ds)
{
    if (ds->active())
        ds->post();
}

// The engine refused a row another workstation holds in a transaction of its own.
bool conflicto(const QString& detalle)
{
    return detalle.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive)
           || detalle.contains(QLatin1String("deadlock"), Qt::CaseInsensitive)
           || detalle.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive);
}

// Runs `pasos` in one transaction on the clinic connection; on failure everything is rolled
// back, the edits are put back and the message is shown. A row held by another workstation
// (two front desks assigning the same student at once) is tried again a few times first: the
// other transaction has ended by then.
bool enTransaccion(const std::function<void()>& pasos, const QString& fallido, Resultado& r)
{
    Dataset* filas[]
        = {DMOdonto->AdmisionUrgente1, DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1};
    std::vector<Instantanea> antes;
    for (Dataset* ds : filas)
        antes.push_back(tomar(ds));
    kadmo::Connection* c = DMOdonto->Admision1->connection();
    constexpr int kIntentos = 5;
    for (int intento = 1;; ++intento) {
        try {
            c->ensureOpen();
            c->startTransaction();
            pasos();
            c->commit();
            return true;
        } catch (const std::exception& e) {
            r.detalle = QString::fromUtf8(e.what());
            if (c->inTransaction()) {
                try {
                    c->rollback();
                } catch (const std::exception& e2) {
                    r.detalle += QLatin1Char('\n') + QString::fromUtf8(e2.what());
                }
            }
            for (const Instantanea& s : antes)
                restaurar(s);
            if (intento < kIntentos && conflicto(r.detalle)) {
                qInfo().noquote() << "Admisión: fila ocupada por otra estación, intento" << intento + 1;
                continue;
            }
            qWarning().noquote() << "Admisión:" << fallido << r.detalle;
            // A rule of ours (not the engine's words) says why, in Spanish.
            const auto* propio = dynamic_cast<const kadmo::DbError*>(&e);
            r.mensaje = propio && !propio->isFromDriver() ? fallido + QLatin1Char('\n') + propio->message() : fallido;
            Messages::failure(r.mensaje, r.detalle);
            return false;
        }
    }
}

void ponerUrgente(const AdmisionEnCurso& a)
{
    Dataset* u = DMOdonto->AdmisionUrgente1;
    const bool editando = u->state() == DatasetState::Edit || u->state() == DatasetState::Insert;
    if (!editando || u->fieldByName(QStringLiteral("FOLIO")).asInteger() != a.folio)
        prepararUrgente(a);
    u->post();
}

} // namespace

bool prepararUrgente(const AdmisionEnCurso& a)
{
    Dataset* u = DMOdonto->AdmisionUrgente1;
    u->cancel();
    u->reopen({{QStringLiteral("FOLIO"), a.folio}});
    if (!u->isEmpty()) {
        u->edit();
        return true;
    }
    u->append();
    u->fieldByName(QStringLiteral("FOLIO")).setValue(a.folio);
    u->fieldByName(QStringLiteral("FECHA")).setValue(a.fecha);
    u->fieldByName(QStringLiteral("HORA")).setValue(horaUrgencia(kadmo::Clock::currentTime()));
    u->fieldByName(QStringLiteral("SIGNOSVITALES")).setValue(QStringLiteral("0"));
    u->fieldByName(QStringLiteral("TIPOURGENCIA")).setValue(QStringLiteral("0"));
    u->fieldByName(QStringLiteral("CENTRO")).setValue(a.centro);
    return false;
}

Resultado registrar(const AdmisionEnCurso& a)
{
    Resultado r;
    Dataset* adm = DMOdonto->Admision1;
    const bool ok = enTransaccion(
        [&] {
            adm->edit();
            adm->fieldByName(QStringLiteral("TIPOADMISION"))
                .setValue(a.urgencias ? QStringLiteral("U") : QStringLiteral("N"));
            if (a.urgencias)
                ponerUrgente(a);
            postear(adm);
            postear(DMOdonto->DatosGenerales1);
            postear(DMOdonto->Antecedentes1);
        },
        kRegistroFallido, r);
    if (!ok)
        return r;
    r.hecho = true;
    r.mensaje = adm->fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("PA") ? kRegistroActualizado
                                                                                             : kRegistroCorrecto;
    Messages::information(r.mensaje, QStringLiteral("Confirmación"));
    return r;
}

bool canalizarAlumno(int matricula)
{
    if (matricula <= 0)
        return true;
    Dataset q(QStringLiteral("CanalizarAlumno"));
    q.setConnection(DMOdonto->Admision1->connection());
    q.setSql(QStringLiteral("update listalumnos set status='S', trabajos=coalesce(trabajos, 0) + 1 "
                            "where matricula=:matricula"));
    q.paramByName(QStringLiteral("MATRICULA")).setDataType(kadmo::FieldType::Integer);
    q.paramByName(QStringLiteral("MATRICULA")).setAsInteger(matricula);
    q.execSql();
    return q.rowsAffected() == 1;
}

namespace {

// The admission's status as the database has it now; with `bloquear`, the row is held until
// the transaction ends, so two workstations cannot both authorise it.
QString statusGuardado(const AdmisionEnCurso& a, bool bloquear)
{
    Dataset q(QStringLiteral("StatusAdmision"));
    q.setConnection(DMOdonto->Admision1->connection());
    q.setSql(QStringLiteral("select status from admision where folio = :folio and centro = :centro")
             + (bloquear ? QStringLiteral(" with lock") : QString()));
    q.paramByName(QStringLiteral("FOLIO")).setDataType(kadmo::FieldType::Integer);
    q.paramByName(QStringLiteral("FOLIO")).setAsInteger(a.folio);
    q.paramByName(QStringLiteral("CENTRO")).setValue(a.centro);
    q.open();
    const QString status = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("STATUS")).asString().trimmed();
    q.close();
    return status;
}

// What the authorisation needs before it writes anything; the message of the first that is
// missing, empty when none is.
QString faltaParaAutorizar(const AdmisionEnCurso& a)
{
    // A second authorisation would count the student's patient twice and write over what the
    // first one stored.
    if (statusGuardado(a, false) == QLatin1String("AU"))
        return kYaAutorizada;
    if (liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado"))
        && DMOdonto->Admision1->fieldByName(QStringLiteral("CANALIZADOA")).asInteger() <= 0)
        return kSinAlumnoCanalizado;
    Dataset* dg = DMOdonto->DatosGenerales1;
    if (!dg->active() || dg->fieldByName(QStringLiteral("TELEMERGENCIA")).asString().trimmed().isEmpty())
        return kDatosInsuficientes;
    return {};
}

} // namespace

Resultado autorizar(const AdmisionEnCurso& a)
{
    Resultado r;
    QString falta;
    try {
        falta = faltaParaAutorizar(a);
    } catch (const std::exception& e) {
        r.detalle = QString::fromUtf8(e.what());
        r.mensaje = kAutorizacionFallida;
        Messages::failure(r.mensaje, r.detalle);
        return r;
    }
    if (!falta.isEmpty()) {
        r.mensaje = falta;
        Messages::information(r.mensaje);
        return r;
    }
    Dataset* dg = DMOdonto->DatosGenerales1;
    Dataset* adm = DMOdonto->Admision1;
    int matricula = 0;
    bool contado = true;
    const bool ok = enTransaccion(
        [&] {
            // Another workstation may have authorised it since the check above.
            if (statusGuardado(a, true) == QLatin1String("AU"))
                throw kadmo::DbError(kYaAutorizada);
            postear(dg);
            adm->edit();
            adm->fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("AU"));
            // Only data the urgent-case dialog confirmed: an unconfirmed row would be made up.
            if (a.urgencias && dialogoUrgente().Ban)
                ponerUrgente(a);
            postear(adm);
            // What was typed in the history tabs is saved with the authorisation, not lost by
            // the reload that follows.
            postear(DMOdonto->Antecedentes1);
            matricula = adm->fieldByName(QStringLiteral("CANALIZADOA")).asInteger();
            contado = canalizarAlumno(matricula);
        },
        kAutorizacionFallida, r);
    if (!ok)
        return r;
    r.hecho = true;
    r.mensaje = kAutorizada;
    Messages::information(r.mensaje);
    if (!contado) {
        // The admission is authorised all the same: the list of students is the one to mend.
        r.mensaje = kAlumnoNoEncontrado.arg(matricula);
        qWarning().noquote() << "Admisión autorizada:" << r.mensaje;
        Messages::warning(r.mensaje);
    }
    return r;
}

} // namespace admisiones
