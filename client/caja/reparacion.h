#pragma once
#include "platform/currency.h"

#include <QList>
#include <QString>

// The incomplete-receipts repair of the logged-in cash box. In Firebird mode it first
// completes or undoes the cashier's operations an interruption left between the two phases
// of their commit, and puts the box's copies in finance in step with its notes: a note
// without its copy is published, a copy without its note withdrawn, the copy of a cancelled
// note marked cancelled, a copy cancelled in finance alone put back in force: the note is the
// book of record (a note posted to an accounting policy is never touched; the cashier is told
// which ones differ, for the accountant, and the box is not called correct). Then it
// compares the box's note counter with its highest registered note and puts them back in
// step, deleting the last note when it was left without its payer or its payment (only once
// the cashier has seen it and agreed), so its number can be taken again.
namespace caja {

// The messages of the repair.
extern const QString kReparacionCorrecta;    // counter and notes in step
extern const QString kConsecutivoCorregido;  // the counter was moved to the next free number
extern const QString kNotaIncompletaBorrada; // the last note was deleted, to be taken again
extern const QString kCaptionReparacion;     // "Información"

// The highest note number registered in the box (0 for a box without notes).
// Throws kadmo::DbError when the database does not answer.
int ultimaNota(int caja);
// The number the box's next note will take. Throws kadmo::DbError when the database does
// not answer or the box has no row.
int contadorDeLaCaja(int caja);

// What the clinic holds of one note, to tell whether it is complete.
struct NotaRegistrada {
    bool existe = false;     // the note header is there
    QString tipoServ;        // its service type, as stored
    int polizaId = 0;        // the accounting policy it was posted to (0: not posted)
    kadmo::Currency importe; // IMPORTE_TOT
    QString pagador;         // the payer row's PACIENTE; empty without that row
    int filasPagador = 0;    // pagos_odontologia rows
    int filasFormaPago = 0;  // formapago rows
    bool completa() const { return filasPagador > 0 && filasFormaPago > 0; }
};
NotaRegistrada leerNotaRegistrada(int caja, int nota);

struct ResultadoReparacion {
    enum class Caso {
        Correcta,             // counter and notes in step
        ConsecutivoCorregido, // the counter now holds the next free number
        NotaBorrada,          // the incomplete last note was deleted; the counter gives its number again
        NotaCompleta,         // the last note is complete: not deleted, the counter moved past it
        NoConfirmada,         // the cashier did not agree to delete the note: nothing changed
        SinNota,              // counter and last note agree but the note is gone: nothing to do
        Fallida               // a statement failed; what ran before it stays as the message says
    };
    Caso caso = Caso::Fallida;
    int ultima = 0;                           // the box's highest note after the repair
    QList<int> publicadas;                    // notes without their finance copy, published
    QList<int> publicacionesRetiradas;        // finance publications without a clinic note withdrawn
    QList<int> canceladasMarcadas;            // finance copies of cancelled notes marked cancelled
    QList<int> puestasEnVigor;                // finance copies cancelled there alone put back in force
    QList<int> paraElContador;                // posted notes whose copies differ, left to the accountant
    bool publicacionDeLaNotaRetirada = false; // the deleted note's own finance copy withdrawn
    QString mensaje;                          // what the cashier was told last
    QString detalle;                          // why it failed, for the log
    bool discoLleno = false;                  // failed because the database's disk is full
};

// What the repair says, after what failed, when the database's disk is full.
extern const QString kReparacionDiscoLleno;

// "&Procesar Verificación" of the box, with `ultima` the highest note the dialog shows.
// `campus` is the login's campus (the admission or file a deleted note opened is looked for
// there); `firebird` the live engine choice: only in Firebird mode are notes published to the
// finance database, so only then are their copies looked at. Every box the cashier sees goes
// through Messages.
ResultadoReparacion repararRecibos(int caja, const QString& campus, int ultima, bool firebird);

} // namespace caja
