#pragma once
#include "client/caja/consultanota.h"
#include "client/caja/operacioncaja.h"
#include "platform/currency.h"

#include <QString>
#include <QStringList>

#include <QVariant>

#include <functional>
#include <utility>

namespace kadmo {
class Connection;
}

// The cancellation of a payment note of the logged-in cash box: what the cancellation
// window shows of the note and what it undoes in the clinic database before the receipt is
// marked cancelled; and the mark on the note's copy in the finance database, which is kept.
// Both databases change in one transaction.
namespace caja {

// The reason as the cashier types it in the reason dialog: a line break counts as two
// characters, as the reason dialog always counted it.
int largoRazon(const QString& razon);
// "Continuar >>" of the reason dialog is on from this length.
constexpr int kLargoMinimoRazon = 6;
// What the receipt keeps of the reason: at most this many characters.
constexpr int kLargoObservacion = 200;
// The reason as the database gets it (`Obs`): trimmed, each line break replaced by one
// blank, cut to what the receipt keeps.
QString observacionDeLaRazon(const QString& razon);

// The consult of a note in the cancellation window: the payment window's consult, read
// again by the cancellation's own rules. The advance is the note's advance row (its first
// payment is the advance line), each line carries the advance's first payment when the
// area takes advances, and the totals follow the advance line. The open balances of the
// note's file are read as well (`KDSALDOSXEXPEDIENTE` with box 0, note 0 and mode 2).
// Throws kadmo::DbError when the database does not answer.
NotaConsultada consultarNotaCancelacion(int caja, int nota);
// The same rules applied to a consult already read (the file's balances are not read).
void reglasDeCancelacion(NotaConsultada& nota);

// What the cancellation needs to know of the note and of the login.
struct NotaACancelar {
    int caja = 0;
    int nota = 0;
    QString obs;                  // the reason as the database gets it
    bool areaConAnticipo = false; // the note's sales area takes advances
    bool estadisticas = false;    // [Equipo] estadisticas: the daily cash figures are refreshed
};

struct ResultadoCancelacion {
    enum class Estado {
        Cancelada,   // committed: the note is cancelled
        Rechazada,   // nothing was changed: the note cannot be cancelled (the message says why)
        YaCancelada, // nothing was changed: the note was cancelled already
        Fallida      // nothing was changed: a statement or the commit failed
    };
    Estado estado = Estado::Fallida;
    QString mensaje;               // what the cashier was told last
    QString detalle;               // why it failed, for the log
    QStringList abonosDelAnticipo; // the receipts of the payments that hold an advance back
    QStringList sinDevolver;       // the payments on account that found no advance to go back to
    bool discoLleno = false;       // failed because the database's disk is full
    bool cancelada() const { return estado == Estado::Cancelada; }
};

// The messages of the cancellation.
extern const QString kCancelacionCorrecta;
extern const QString kCancelacionFallida;
extern const QString kCancelacionDiscoLleno; // with the receipt's "%1"
extern const QString kNotaYaCancelada;

// The cancellation of one note. Each step reads and writes on the clinic connection of the
// cashier's transaction, inside it; each throws on a failed statement.
class CancelacionNota {
public:
    explicit CancelacionNota(NotaACancelar nota);

    // The whole cancellation: the transaction, the steps, the mark on the finance copy, the
    // commit; then, and only then, what the cashier is told and the cash figures refreshed
    // (through `actualizarCaja`). No box is shown while the transaction is open.
    ResultadoCancelacion Cancelar();

    // The steps, in the order they run inside the transaction.
    void CancelarNota();
    void BorrarAbonos();
    void BorrarAnticipo();
    void BorrarExpediente();
    void BorrarAdmision();

    // The main window's daily cash refresh.
    std::function<void()> actualizarCaja;

    // `Ban`: the cancellation may go on (an admission with a file clears it).
    bool Ban = true;
    // The receipt key of the note: box + "-" + note.
    QString ReciboPago;
    // The balance given back to the last advance a payment on account was made against (the
    // payment itself when that advance is gone).
    kadmo::Currency NvoSaldo;

private:
    struct Rechazo {
        QString mensaje;
    };
    struct Abono {
        QString campus, expediente, reciboAnticipo;
        kadmo::Currency importe;
    };

    using Valores = QList<std::pair<QString, QVariant>>;
    QList<Abono> leerAbonos();
    // Runs one statement; with `filasEsperadas` it must touch exactly that many rows.
    void ejecutar(const QString& sql, const Valores& valores, const char* paso, int filasEsperadas = -1);
    // The note's copy in finance is marked cancelled, and kept.
    void marcarPublicacion();
    DesenlaceOperacion porConexion(const QList<kadmo::Connection*>& conexiones, const std::function<bool()>& pasos);

    NotaACancelar m_nota;
    kadmo::Connection* m_clinica = nullptr;
    kadmo::Connection* m_finanzas = nullptr;
    QString m_expediente; // the file of the note's payer, as the note stored it
    QString m_tipoServ;   // the note's service type, as stored
    QString m_paciente;   // the note's payer, as stored
    QString m_status;     // the note's status when the transaction began
    QStringList m_abonosDelAnticipo;
    QStringList m_sinDevolver;
};

} // namespace caja
