/*
 * Copies a patient's file from the old dental system into KADMO. leerArchivoAnterior and
 * saldoAnterior read the old database, importadoComo looks for an earlier import, and importar
 * takes the file and balance already read, checks text widths and runs the registration procedures
 * inside transactions. Only after the commit does it mark the old file through marcarAnterior.
 * Queries and procedures are shared data-module objects, so each use sets its own parameters, and
 * the old history opened by the width check stays open for the registration that follows.
 */
#include "client/caja/importacion.h"

#include "client/caja/contexto.h"
#include "client/caja/tfrmalumnos.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodoanterior.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/field.h"
#include "platform/data/storedproc.h"

#include <QDebug>
#include <QList>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::StoredProc;

namespace caja {

namespace {

QString texto(Dataset* d, const char* campo) { return d->fieldByName(QLatin1String(campo)).asString(); }

// An empty text as the clinic keeps it: empty, not NULL.
QString vacio(const QString& t) { return t.isNull() ? QStringLiteral("") : t; }

// Goes both to the general data (NOMBRE) and to the file (P_NOMBRE), so revisarAnchos measures
// this same joined text against each of them; three names that fit on their own can still be too
// long together.
QString nombreCompleto(const ArchivoAnterior& a) { return NombreAlumno(a.paterno, a.materno, a.paciente); }

// Every input of the procedure back to NULL: the procedures are shared datasets, and a
// value another window left must not travel into this call.
void limpiar(StoredProc* p)
{
    // Prepared first, as everywhere here that a procedure's parameters are read, so that the list
    // walked below is that of the prepared procedure.
    p->prepare();
    for (kadmo::Param* param : p->inputParams())
        param->clear();
}

// The first value that does not fit its parameter, named for the user.
struct Revision {
    // Empty while everything checked so far fits; importar takes a non-empty text as the reason to
    // stop.
    QString mensaje;
    void revisar(StoredProc* p, const QString& parametro, const QString& valor, const QString& etiqueta)
    {
        // The first misfit wins: later calls return at once, so the user is told of one value at a
        // time, in the order revisarAnchos checks them.
        if (!mensaje.isEmpty())
            return;
        p->prepare();
        const int ancho = p->paramByName(parametro).size();
        const QString v = valor.trimmed();
        // A size of 0 or less sets no limit. With a size of 30, a trimmed value of 30 characters
        // passes and one of 31 produces the message, which quotes the value, its 31 characters and
        // the 30 admitted.
        if (ancho > 0 && v.size() > ancho)
            mensaje = QStringLiteral("El dato \"%1\" del expediente del sistema anterior (%2) tiene %3 caracteres y "
                                     "KADMO admite %4. No se importó nada; corrija el dato en el sistema anterior.")
                          .arg(etiqueta, v)
                          .arg(v.size())
                          .arg(ancho);
    }
};

void deshacer(kadmo::Connection* c)
{
    // A failed rollback is only logged. Were it thrown from importar's catch block, the other
    // connection would miss its rollback and the user would lose the error that caused it all.
    try {
        c->rollback();
    } catch (const std::exception& e) {
        qWarning() << "Importación de expediente, rollback:" << e.what();
    }
}

void registrarAdmision(int folio)
{
    StoredProc* p = DMOdonto->registra_admision_p;
    limpiar(p);
    // No sale stands behind an imported admission, so the box, the note and the student number go
    // as 0. The folio is the one that ties the admission, the general data, the history and the
    // file together.
    p->setParams({{QStringLiteral("P_FOLIO"), folio},
                  {QStringLiteral("P_NUMCAJA"), 0},
                  {QStringLiteral("P_NOTAVTA"), 0},
                  {QStringLiteral("P_TIPOADMISION"), QStringLiteral("N")},
                  {QStringLiteral("P_MATRICULA"), 0},
                  {QStringLiteral("P_CANALIZADOA"), 0},
                  {QStringLiteral("P_STATUS"), QStringLiteral("AU")},
                  {QStringLiteral("P_CENTRO"), QString(login().Cent)}});
    p->execProc();
}

void registrarDatosGenerales(int folio, const ArchivoAnterior& a)
{
    StoredProc* p = DMOdonto->registra_datosgenerales_p;
    limpiar(p);
    // PACIENTE carries the given names alone and NOMBRE the whole name. An age or postal code
    // below 1 is sent as 0, while an invalid birth date is sent as NULL instead of a made-up day.
    p->setParams({{QStringLiteral("FOLIO"), folio},
                  {QStringLiteral("PATERNO"), a.paterno},
                  {QStringLiteral("MATERNO"), a.materno},
                  {QStringLiteral("PACIENTE"), a.paciente},
                  {QStringLiteral("EDAD"), a.edad < 1 ? 0 : a.edad},
                  {QStringLiteral("SEXO"), a.sexo},
                  {QStringLiteral("TIPOPACIENTE"), a.tipoPaciente},
                  {QStringLiteral("DOMICILIO"), a.domicilio},
                  {QStringLiteral("COLONIA"), a.colonia},
                  {QStringLiteral("CIUDAD"), a.ciudad},
                  {QStringLiteral("COD_POSTAL"), a.codPostal < 1 ? 0 : a.codPostal},
                  {QStringLiteral("FECHA_NAC"), a.fechaNac.isValid() ? QVariant(a.fechaNac) : QVariant()},
                  {QStringLiteral("NOMBRE"), nombreCompleto(a)}});
    p->execProc();
}

// The old history, column by column; all NULL when the old system has none.
void abrirAntecedentes(int folioAnterior)
{
    // Takes the old system's folio, not the new one. The dataset is left open on purpose:
    // registrarAntecedentes reads its row later in the same import.
    DMOdoAnterior->Antecedentes->reopen({{QStringLiteral("FOLIO"), folioAnterior}});
}

void registrarAntecedentes(int folio)
{
    StoredProc* p = DMOdonto->registra_antecedentes_p;
    limpiar(p);
    Dataset* h = DMOdoAnterior->Antecedentes;
    // Relies on revisarAnchos having opened the history for this same patient. Without a row only
    // FOLIO gets a value and the other parameters keep the NULL that limpiar gave them.
    const bool hay = h->active() && !h->isEmpty();
    for (kadmo::Param* param : p->inputParams()) {
        // FOLIO must be the new admission's. The old history may have a column of that name, and
        // copying it would tie the row to the old system's number, hence the early continue.
        if (param->name().compare(QLatin1String("FOLIO"), Qt::CaseInsensitive) == 0) {
            param->setValue(folio);
            continue;
        }
        // Columns are matched by parameter name, so a parameter with no column in the old history,
        // or with a NULL there, simply stays NULL.
        kadmo::Field* f = hay ? h->findField(param->name()) : nullptr;
        if (f && !f->isNull())
            param->setValue(f->value());
    }
    p->execProc();
}

void registrarExpediente(const ArchivoAnterior& a, const EleccionPaciente& e, int folio, const QString& expediente,
                         qint32 folExp)
{
    const LoginContext& l = login();
    const bool control = liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("controlexp"));
    // From benefit 2 upwards the file belongs to an employee or a dependant. With 0 or 1 the
    // number goes as 0 and both texts empty, even if the choice still holds values from an earlier
    // pick.
    const bool empleado = e.prestacion >= 2;
    StoredProc* p = DMOdonto->registra_expedientes_p;
    limpiar(p);
    // P_EXPEDIENTEOLD keeps the old number trimmed, exactly as importadoComo searches for it;
    // storing it in another form would let the same file be imported twice. P_EXPEDIENTE is the
    // new number as text and P_FOLIOEXP the counter value it was read with.
    p->setParams({{QStringLiteral("P_CAMPUS"), QString(l.Cd)},
                  {QStringLiteral("P_EXPEDIENTE"), expediente},
                  {QStringLiteral("P_FECHA"), QDate::currentDate()},
                  {QStringLiteral("P_NOMBRE"), nombreCompleto(a)},
                  {QStringLiteral("P_FOLIO"), folio},
                  {QStringLiteral("P_CAJA"), 0},
                  {QStringLiteral("P_NOTAVTA"), 0},
                  {QStringLiteral("P_STATUS"), QStringLiteral("AU")},
                  {QStringLiteral("P_OBSERVACION"), QStringLiteral("")},
                  {QStringLiteral("P_EXPEDIENTEOLD"), a.expediente.trimmed()},
                  {QStringLiteral("P_PRESTACION"), e.prestacion},
                  {QStringLiteral("P_NUMEMPL"), empleado ? e.numEmpleado : 0},
                  {QStringLiteral("P_EMPLEADO"), empleado ? vacio(e.empleado) : QStringLiteral("")},
                  {QStringLiteral("P_DEPENDENCIA"), empleado ? vacio(e.dependencia.trimmed()) : QStringLiteral("")},
                  {QStringLiteral("P_CENTRO"), QString(l.Cent)},
                  {QStringLiteral("P_FOLIOEXP"), folExp},
                  {QStringLiteral("P_CONTROL"), control ? QStringLiteral("S") : QStringLiteral("N")}});
    p->execProc();
}

void registrarSaldo(const ArchivoAnterior& a, const EleccionPaciente& e, const QString& expediente, Currency saldo)
{
    const LoginContext& l = login();
    // Two records are written for one balance: this one names the patient, the box and the shift
    // and carries no amount; the amount goes in the second call. They may live on different
    // connections, which is why importar opens a transaction on each.
    StoredProc* odo = DMIngresosCaja->registra_anticipo_odontologia_p;
    limpiar(odo);
    odo->setParams({{QStringLiteral("P_NUMCAJA"), int(l.Caja)},
                    {QStringLiteral("P_EXPEDIENTE"), expediente},
                    {QStringLiteral("P_PACIENTE"), nombreCompleto(a)},
                    {QStringLiteral("P_TURNO"), QString(l.Turno)},
                    {QStringLiteral("P_CENTRO"), QString(l.Cent)},
                    {QStringLiteral("P_PRESTACION"), e.prestacion < 1 ? 0 : e.prestacion},
                    {QStringLiteral("P_PATERNO"), a.paterno},
                    {QStringLiteral("P_MATERNO"), a.materno},
                    {QStringLiteral("P_NOMBRE"), a.paciente}});
    odo->execProc();

    StoredProc* ant = DMOdonto->registra_anticipos_a;
    limpiar(ant);
    // The whole old balance enters as an advance with nothing spent: total and balance are equal
    // and the initial payment is 0. The receipt is the login's box with note 0, so box 3 gives
    // "3-0".
    ant->setParams({{QStringLiteral("P_CAMPUS"), QString(l.Cd)},
                    {QStringLiteral("P_EXPEDIENTE"), expediente},
                    {QStringLiteral("P_RECIBO_ANTICIPO"), QString::number(l.Caja) + QStringLiteral("-0")},
                    {QStringLiteral("P_PATERNO"), a.paterno},
                    {QStringLiteral("P_MATERNO"), a.materno},
                    {QStringLiteral("P_PACIENTE"), a.paciente},
                    {QStringLiteral("P_MATRICULA"), 0},
                    {QStringLiteral("P_ALUMNO"), QStringLiteral("")},
                    {QStringLiteral("P_IMPORTE_TOT"), saldo.toDouble()},
                    {QStringLiteral("P_SALDO"), saldo.toDouble()},
                    {QStringLiteral("P_NOMBRETRATAMIENTO"), QStringLiteral("SALDO GENERADO EN SISTEMA ANTERIOR")},
                    {QStringLiteral("P_PAGO_INICIAL"), 0}});
    ant->execProc();
}

} // namespace

std::optional<ArchivoAnterior> leerArchivoAnterior(const QString& expediente)
{
    Dataset* q = DMOdoAnterior->Qry000;
    // The joins are inner ones: a file without its admission or its general data is reported as
    // not found. The status is read but not filtered on, so the caller gets files of any status
    // and has to judge it.
    q->setSql(QStringLiteral("select a.folio, d.paterno, d.materno, d.paciente, d.edad, d.sexo, d.tipopaciente,"
                             " d.domicilio, d.colonia, d.ciudad, d.cod_postal, d.fecha_nac,"
                             " e.expediente, e.centro, e.status"
                             " from expedientes e"
                             " join admision a on a.folio=e.folio"
                             " join datosgenerales d on d.folio=a.folio"
                             " where e.expediente=:expediente"));
    q->reopen({{QStringLiteral("EXPEDIENTE"), expediente.trimmed()}});
    if (q->isEmpty())
        return std::nullopt;
    ArchivoAnterior a;
    a.folio = q->fieldByName(QStringLiteral("FOLIO")).asInteger();
    // The number, status and centre are trimmed because they serve as keys and codes; the names
    // and address keep the text as stored.
    a.expediente = texto(q, "EXPEDIENTE").trimmed();
    a.status = texto(q, "STATUS").trimmed();
    a.centro = texto(q, "CENTRO").trimmed();
    a.paterno = texto(q, "PATERNO");
    a.materno = texto(q, "MATERNO");
    a.paciente = texto(q, "PACIENTE");
    a.edad = q->fieldByName(QStringLiteral("EDAD")).asInteger();
    a.sexo = texto(q, "SEXO");
    a.tipoPaciente = texto(q, "TIPOPACIENTE");
    a.domicilio = texto(q, "DOMICILIO");
    a.colonia = texto(q, "COLONIA");
    a.ciudad = texto(q, "CIUDAD");
    a.codPostal = q->fieldByName(QStringLiteral("COD_POSTAL")).asInteger();
    a.fechaNac = q->fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    q->close();
    return a;
}

Currency saldoAnterior(const QString& expediente)
{
    Dataset* q = DMOdoAnterior->Qry000;
    // Only advances with something left count, and only when their sale note exists and is not
    // "CA". The coalesce keeps notes whose status is NULL, which a plain comparison would drop.
    q->setSql(QStringLiteral("select a.saldo"
                             " from anticipos a"
                             " join registrovtas r on r.nota_vta=a.nota_vta"
                             " where a.expediente=:expediente and a.saldo>0"
                             " and coalesce(r.status, '')<>'CA'"));
    q->reopen({{QStringLiteral("EXPEDIENTE"), expediente.trimmed()}});
    Currency total;
    // Each amount becomes Currency before it is added, so binary fractions do not pile up: 150.25
    // and 49.75 give exactly 200. Without rows the total is zero, and importar then registers no
    // balance.
    for (q->first(); !q->eof(); q->next())
        total += Currency::fromDouble(q->fieldByName(QStringLiteral("SALDO")).asFloat());
    q->close();
    return total;
}

QString importadoComo(const QString& expedienteAnterior)
{
    Dataset* q = DMOdonto->Qry000;
    // A file in status "CA" does not count as an import, so its old number can be imported again;
    // one with a NULL status does count.
    q->setSql(QStringLiteral("select expediente from expedientes"
                             " where expedienteold=:anterior and coalesce(status, '')<>'CA'"));
    q->reopen({{QStringLiteral("ANTERIOR"), expedienteAnterior.trimmed()}});
    // An empty result means that no current file carries that old number.
    const QString e = q->isEmpty() ? QString() : texto(q, "EXPEDIENTE").trimmed();
    q->close();
    return e;
}

QString revisarAnchos(const ArchivoAnterior& a, const EleccionPaciente& e)
{
    Revision r;
    const QString nombre = nombreCompleto(a);
    // Each text is measured against the parameter that will receive it, before importar writes
    // anything, so a value that is too long is explained by name rather than surfacing as a
    // database error halfway through.
    r.revisar(DMOdonto->registra_expedientes_p, QStringLiteral("P_EXPEDIENTEOLD"), a.expediente,
              QStringLiteral("Expediente"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("PATERNO"), a.paterno,
              QStringLiteral("Apellido Paterno"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("MATERNO"), a.materno,
              QStringLiteral("Apellido Materno"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("PACIENTE"), a.paciente, QStringLiteral("Nombre"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("DOMICILIO"), a.domicilio,
              QStringLiteral("Domicilio"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("COLONIA"), a.colonia, QStringLiteral("Colonia"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("CIUDAD"), a.ciudad, QStringLiteral("Ciudad"));
    r.revisar(DMOdonto->registra_datosgenerales_p, QStringLiteral("NOMBRE"), nombre,
              QStringLiteral("Nombre del paciente"));
    r.revisar(DMOdonto->registra_expedientes_p, QStringLiteral("P_NOMBRE"), nombre,
              QStringLiteral("Nombre del paciente"));
    // Checked only when registrarExpediente will really send them; for other patients it sends
    // empty texts, and a long leftover must not stop the import.
    if (e.prestacion >= 2) {
        r.revisar(DMOdonto->registra_expedientes_p, QStringLiteral("P_EMPLEADO"), e.empleado,
                  QStringLiteral("Empleado"));
        r.revisar(DMOdonto->registra_expedientes_p, QStringLiteral("P_DEPENDENCIA"), e.dependencia,
                  QStringLiteral("Dependencia"));
    }
    // Every text of the old history against the clinic's parameter of the same name.
    abrirAntecedentes(a.folio);
    Dataset* h = DMOdoAnterior->Antecedentes;
    if (!h->isEmpty()) {
        StoredProc* p = DMOdonto->registra_antecedentes_p;
        p->prepare();
        for (kadmo::Param* param : p->inputParams()) {
            kadmo::Field* f = h->findField(param->name());
            // Only text parameters have a width to compare. The label is the parameter's own name,
            // as the history has no friendlier one here.
            if (f && param->dataType() == kadmo::FieldType::String)
                r.revisar(p, param->name(), f->asString(), param->name());
        }
    }
    return r.mensaje;
}

ResultadoImportacion importar(const ArchivoAnterior& a, const EleccionPaciente& e, Currency saldo)
{
    ResultadoImportacion r;
    QList<kadmo::Connection*> conexiones;
    // One or two connections, each listed once: when both data modules share a connection, a
    // second startTransaction on it must not happen.
    for (Dataset* ds : {static_cast<Dataset*>(DMOdonto->registra_admision_p),
                        static_cast<Dataset*>(DMIngresosCaja->registra_anticipo_odontologia_p)}) {
        if (ds->connection() && !conexiones.contains(ds->connection()))
            conexiones << ds->connection();
    }
    try {
        // Comes before the transactions, so returning here leaves nothing to roll back. It also
        // opens the old history that registrarAntecedentes needs, so it cannot be dropped or moved
        // after it.
        r.mensaje = revisarAnchos(a, e);
        if (!r.mensaje.isEmpty())
            return r;
        for (kadmo::Connection* c : conexiones)
            c->startTransaction();
        // FolioAdm leaves its number in FolAdm, so the call must precede the read. The admission
        // goes first and the records that hang on its folio follow.
        DMOdonto->FolioAdm();
        r.folio = DMOdonto->FolAdm;
        registrarAdmision(r.folio);
        registrarDatosGenerales(r.folio, a);
        registrarAntecedentes(r.folio);
        // The number, read inside the transaction; the procedure moves the counter on only
        // from the value read here.
        DMOdonto->FolioExp();
        r.expediente = QString(DMOdonto->FExp);
        registrarExpediente(a, e, r.folio, r.expediente, DMOdonto->FolExp);
        // Needs the new file number, so it comes after registrarExpediente. A zero balance leaves
        // no advance behind.
        if (saldo > Currency())
            registrarSaldo(a, e, r.expediente, saldo);
        for (kadmo::Connection* c : conexiones)
            c->commit();
    } catch (const std::exception& ex) {
        // Only connections still in a transaction are rolled back; an error thrown by the width
        // check, for example, finds none open.
        for (kadmo::Connection* c : conexiones)
            if (c->inTransaction())
                deshacer(c);
        r.mensaje = QStringLiteral("No se pudo importar el expediente %1 del sistema anterior; no se guardó nada.")
                        .arg(a.expediente.trimmed());
        r.detalles = QString::fromUtf8(ex.what());
        // The numbers taken for the failed attempt are cleared so that the caller cannot show or
        // use a file that was not generated.
        r.folio = 0;
        r.expediente.clear();
        return r;
    }
    // From here on the new file exists, and a problem with the old system no longer undoes it: the
    // result can be generado without marcado, with the message telling the user not to import
    // again.
    r.generado = true;
    // Set only after the commit, so the session never remembers the number of an import that was
    // rolled back.
    login().GuardarExp = r.expediente;
    try {
        // Done last because a mark set before the commit would leave the old file shown as
        // imported if the registration then failed.
        r.marcado = marcarAnterior(a.expediente, QStringLiteral("IM"));
        if (!r.marcado)
            r.detalles = QStringLiteral("El expediente %1 ya no está en el sistema anterior.").arg(a.expediente);
    } catch (const std::exception& ex) {
        r.detalles = QString::fromUtf8(ex.what());
    }
    if (!r.marcado)
        r.mensaje = QStringLiteral("El expediente %1 se generó como %2, pero no se pudo marcar como importado en el "
                                   "sistema anterior. No lo importe de nuevo: KADMO lo reconoce por su número "
                                   "anterior y no generará otro.")
                        .arg(a.expediente.trimmed(), r.expediente);
    return r;
}

bool marcarAnterior(const QString& expediente, const QString& status)
{
    Dataset* s = DMOdoAnterior->ExpStatus;
    s->close();
    s->setParams({{QStringLiteral("STATUS"), status}, {QStringLiteral("EXP"), expediente.trimmed()}});
    s->execSql();
    // Exactly one row must change: false means the number matched no file, or more than one.
    // Database errors are not caught here and reach the caller.
    return s->rowsAffected() == 1;
}

} // namespace caja
