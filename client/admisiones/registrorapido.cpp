/*
 * Does the work of the quick patient registration without touching a widget: age, patient type,
 * joined name, the search for a patient already on file and the write of a new admission.
 * buscarParecido fetches the first row with like names, preguntarPorParecido decides from its
 * birth date whether it deserves a question, and preguntaParecido words that question. registrar
 * takes the next folio and hands it to three stored procedures in one transaction. Those
 * procedures belong to the data module and are used again by later calls, so each is emptied
 * before it is filled. The search lets its errors through, while registrar turns them into a
 * result.
 */
#include "client/admisiones/registrorapido.h"

#include "client/data/busquedanombres.h"
#include "client/data/tdmodonto.h"
#include "client/shell/operacionfallida.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"

#include <cmath>

using kadmo::Dataset;
using kadmo::StoredProc;

namespace admisiones::registro {

namespace {

constexpr int kAnchoNombre = 100;

// Every input of a procedure back to NULL, so what a previous call left does not travel.
void limpiar(StoredProc* sp)
{
    sp->prepare();
    for (kadmo::Param* p : sp->inputParams())
        p->clear();
}

} // namespace

// An invalid date on either side gives 0, the same as a newborn. 365 days give 0 and 366 give 1,
// because the quotient is floored. A birth date after `hoy` comes out negative: one day ahead is
// already -1.
int edad(const QDate& nacimiento, const QDate& hoy)
{
    if (!nacimiento.isValid() || !hoy.isValid())
        return 0;
    return int(std::floor(double(nacimiento.daysTo(hoy)) / 365.25));
}

// 14 gives "I" and 15 gives "A". The questionnaire takes its type from reglaEdad, so a change of
// the limit here does not reach it.
QString tipoPaciente(int edad) { return edad < 15 ? QStringLiteral("I") : QStringLiteral("A"); }

QString nombreCompleto(const QString& paterno, const QString& materno, const QString& nombre)
{
    // The outer trim takes away the blank left at an end when the first or the last part is empty.
    const QString completo
        = (paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombre.trimmed()).trimmed();
    // Trimmed once more because the cut at 100 characters can fall just after a blank.
    return completo.left(kAnchoNombre).trimmed();
}

QString patronParecido(const QString& texto) { return busquedanombres::patron(texto.trimmed(), true); }

std::optional<Parecido> buscarParecido(TDMOdonto& dm, const QString& paterno, const QString& materno,
                                       const QString& nombre)
{
    // The look-up window shows the module's ConsultaAdmision in its grid and follows its row:
    // the dialog, shown over any window, reads through one of its own. Only the first row is
    // read: the lowest folio, on the road the look-up window takes for the same texts.
    Dataset q(QStringLiteral("ParecidoRegistroRapido"));
    q.setConnection(dm.ConsultaAdmision->connection());
    q.setReadOnly(true);
    busquedanombres::abrir(q, paterno, materno, nombre, busquedanombres::registroRapido());
    // No value means that nobody with like names is on file; a read that fails leaves as an
    // exception instead.
    if (q.isEmpty())
        return std::nullopt;
    q.first();
    Parecido p;
    p.nacimiento = q.fieldByName(QStringLiteral("FECHA_NAC")).asDate();
    p.caja = q.fieldByName(QStringLiteral("NUM_CAJA")).asInteger();
    p.nota = q.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
    return p;
}

// The limit itself is left out: 1 January 1924 asks nothing, 2 January does. A row without a birth
// date has an invalid one here, so it asks nothing either.
bool preguntarPorParecido(const Parecido& p) { return p.nacimiento.isValid() && p.nacimiento > QDate(1924, 1, 1); }

QString preguntaParecido(const Parecido& p)
{
    return QStringLiteral("Este paciente ya se encuentra registrado con fecha de nacimiento: ")
           + p.nacimiento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(", Nota de Admisión: ")
           + QString::number(p.caja) + QLatin1Char('-') + QString::number(p.nota)
           + QStringLiteral(". ¿Desea continuar con la admisión?");
}

int registrar(TDMOdonto& dm, const Paciente& p, int caja, const QString& centro, QString* detalle, bool* deshecho)
{
    *deshecho = true;
    detalle->clear();
    StoredProc* admision = dm.registra_admision_p;
    StoredProc* generales = dm.registra_datosgenerales_p;
    StoredProc* antecedentes = dm.registra_antecedentes_p;
    kadmo::Connection* c = admision->connection();
    try {
        c->ensureOpen();
        c->startTransaction();
        // Read inside the transaction: the procedure moves the counter on only from this value,
        // so two workstations cannot both take it.
        dm.FolioAdm();
        // Kept in a local so that the three procedures and the return value share one number,
        // whatever later happens to the module's FolAdm.
        const int folio = dm.FolAdm;

        limpiar(admision);
        admision->setParams({{QStringLiteral("P_FOLIO"), folio},
                             {QStringLiteral("P_NUMCAJA"), caja},
                             {QStringLiteral("P_NOTAVTA"), 0},
                             {QStringLiteral("P_TIPOADMISION"), QStringLiteral("N")},
                             {QStringLiteral("P_STATUS"), QStringLiteral("AU")},
                             {QStringLiteral("P_CENTRO"), centro}});
        admision->execProc();

        limpiar(generales);
        generales->setParams({{QStringLiteral("FOLIO"), folio},
                              {QStringLiteral("PATERNO"), p.paterno.trimmed()},
                              {QStringLiteral("MATERNO"), p.materno.trimmed()},
                              {QStringLiteral("PACIENTE"), p.nombre.trimmed()},
                              {QStringLiteral("EDAD"), p.edad},
                              {QStringLiteral("SEXO"), p.sexo},
                              {QStringLiteral("TIPOPACIENTE"), p.tipo},
                              {QStringLiteral("FECHA_NAC"), p.nacimiento},
                              {QStringLiteral("NOMBRE"), nombreCompleto(p.paterno, p.materno, p.nombre)}});
        generales->execProc();

        // Only the folio is given; the other inputs stay NULL from limpiar, which is what makes
        // the history empty.
        limpiar(antecedentes);
        antecedentes->setParams({{QStringLiteral("FOLIO"), folio}});
        antecedentes->execProc();

        // Still inside the try, so a commit that fails also goes to the rollback and returns 0. A
        // folio is handed back only once the commit went through.
        c->commit();
        return folio;
    } catch (const std::exception& e) {
        *detalle = QString::fromUtf8(e.what());
        *deshecho = kadmo::shell::deshacer(c, *detalle);
        return 0;
    }
}

} // namespace admisiones::registro
