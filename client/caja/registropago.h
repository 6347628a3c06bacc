#pragma once
#include "client/caja/destinos.h"
#include "platform/app/clock.h"
#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kadmo {
class Connection;
}

// The registration of a payment note: everything the payment window and the payment-form
// dialog hold when "&Registrar Información" is pressed goes into a NotaPago, and
// RegistroPago writes it to the clinic database in one transaction, commits, and only then
// prints the receipt copies and reports success.
namespace caja {

// The texts the registration shows.
extern const QString kRegistroCorrecto;   // success box of every service but "AE"
extern const QString kRegistroCorrectoAE; // first line of the file-opening notice
extern const QString kEtiquetaExpediente; // "Expediente:" of the file-opening notice
extern const QString kRegistroFallido;    // any failure before or at the commit
extern const QString kRegistroDiscoLleno; // the database's disk full: nothing kept, the note stays
extern const QString kPreguntaPrestamo;   // "Desea darle salida al expediente?"
extern const QString kCaptionRegistro;    // "Información"
// The new admission's folio, under an admission fee's success box.
extern const QString kEtiquetaFolioAdmision;

// One row of the payment window's work table (DMLocal.FBDetalleVtas).
struct LineaNota {
    int CODIGO = 0;
    int TIPO_PROD = 0;
    int CVE_PROD = 0;
    QString DESCRIPCION;
    int CANT = 0;
    kadmo::Currency PRECIO;
    kadmo::Currency TOTAL;
    QString PROG; // a number in text ("00012"); sent as a number
    int SUBSUBCTA = 0;
    QString DESC_ADIC;
    kadmo::Currency PORCENTAJE; // the line's share of an advance
};

// The work table's rows in its order, read without moving its cursor. Empty when the
// table is closed.
std::vector<LineaNota> lineasDeTrabajo();

// The login values a note carries.
struct LoginNota {
    qint16 Caja = 0;
    QString Cd;   // campus
    QString Cent; // care centre
    QString Usuario;
    QString Turno;
    QString OrigenIng;
    QString Prog;
    // The running login (caja::login()).
    static LoginNota actual();
};

// The settings the registration reads.
struct AjustesNota {
    bool controlExp = false;   // [Expedientes] controlexp: universal file numbering
    bool prestamo = false;     // [Expedientes] prestamo: lend the file when a note is paid
    bool estadisticas = false; // [Equipo] estadisticas: refresh the day's cash figures
    int sector = -1;           // 0 Empresarial, 1 Educativo, 2 Institucional, -1 none
    // The live settings.
    static AjustesNota actuales();
};

// An admission fee ("AD"): the birth-date panel and what it holds.
struct AdmisionNota {
    bool panelNacimiento = false; // Panel9 shown: the admission is registered "AU"
    int edad = 0;                 // Edit10 "Edad"
    int sexo = -1;                // RadioGroup2: 0 "Femenino", 1 "Masculino", -1 none
    QDate fechaNac;               // DateEdit2
    QString TipoPaciente;         // "A" adult, "I" child
};

// A file opening ("AE"): what the file-opening dialog leaves behind in assign mode.
struct AperturaNota {
    int folio = 0;          // FOLIO of the chosen admission (DMOdonto.AdmisionesAU)
    QString nombrePaciente; // its NOMBREPACIENTE
    int prestacion = 0;     // the chosen benefit class (DMIngresosCaja.PrestacionSB)
    int numEmpleado = 0;    // the dialog's Edit3
    QString empleado;       // the dialog's Edit4
    QString dependencia;    // the employee's unit description
};

// A payment on account ("Abono a Cuenta"): the open advance it is paid against. The
// note's one line carries the amount.
struct AbonoNota {
    QString campus;         // the advance's CAMPUS
    QString reciboAnticipo; // its RECIBO_ANTICIPO
    QString tipoServ;       // the sales area the account's statement groups it under
};

// Everything the registration reads, as the window and the dialogs hold it.
struct NotaPago {
    LoginNota login = LoginNota::actual();
    AjustesNota ajustes = AjustesNota::actuales();

    int Nota = 0;                        // the note number read at the window's last reset (Edit1)
    QDate fecha = kadmo::Clock::today(); // DateEdit1
    QString campusCaja;                  // CAMPUS of the cash box row (DatosCaja1): decides MP
    QString MP;                          // the window's municipality code, kept unless the box decides it

    QString Dirigidoa;  // the service-type code: "AD", "AE", ...
    QString TipoServ;   // the service-type text: "ADMISION", ...
    int prestacion = 1; // PRESTACION of DMIngresosCaja.Prestaciones1
    int Descuento = 0;
    int Presta = 0;
    int Empleado = 0;
    QString numEmpleado;                     // Edit8, as typed
    QString nombreEmpleado;                  // Edit9
    QString expediente;                      // Edit2 (for "AE" the registration puts the new number here)
    QString paterno, materno, nombre;        // Edit3, Edit4, Edit5, as typed
    QString matricula = QStringLiteral("0"); // Edit6; "0" or blank: no student
    QString alumno;                          // Edit7

    int tipoProd = 0;     // TIPO_PROD of the sales area (serviciosxctros)
    QString anticipoArea; // its ANTICIPO flag: "S" when the area takes advances
    QString area;         // AREA of the place of care; empty without places

    AdmisionNota admision;
    AperturaNota apertura;
    int FolAdm = 0; // the window's admission folio

    kadmo::Currency prestacionVentana;   // CEdit1 "Prestación"
    kadmo::Currency importeTotalVentana; // CEdit3 "Importe Total"
    kadmo::Currency pagoAnticipo;        // CEdit0 "Pago de Anticipo"

    std::vector<LineaNota> lineas;
    ValoresFormaPago formaPago;
    // The note's rate: the one the payment-form dialog converted with (the control row's
    // TIPO_CAM when it opened, rounded once to what the money keeps). When not given, as
    // with the 100 % shortcut, it is read at registration; kept here for the receipt.
    std::optional<kadmo::Currency> tipoCambio;

    // Set for a payment on account: the advance's balance is reduced by the lines' subtotal,
    // with its payment row and its statement credit, inside the note's transaction.
    std::optional<AbonoNota> abono;

    bool Prestar = false; // the loan check asks to lend the file
    // The answer to "Desea darle salida al expediente?"; when not given, the registration
    // asks it, before the transaction opens, when a loan would be written.
    std::optional<bool> darSalida;

    // The lines' subtotal (the footer sum of TOTAL).
    kadmo::Currency subtotal() const;
    // "0" or blank matrícula means no student.
    bool conAlumno() const;
    bool conEmpleado() const;
    // Paternal + " " + maternal + " " + given names, each trimmed, the whole trimmed.
    QString nombres() const;
    // "AE", "AP", "ES", "LE".
    bool servicioDeExpediente() const;
};

// The sales area takes advances and the payment-form dialog took one below the lines'
// subtotal: the note charges the advance now, the rest stays on the patient's account.
bool anticipoTomado(const NotaPago& nota);

// The payment-form values of a 100 % benefit for "AE", "AP" and "LE", which skips the
// dialog: total and benefit the lines' subtotal, every other amount 0, accepted.
ValoresFormaPago formaPagoCienPorCiento(kadmo::Currency subtotal);
// Whether the note takes that shortcut.
bool usaFormaPagoCienPorCiento(const NotaPago& nota);

// Dollars in pesos at the note's rate: the exact product, rounded to the ten-thousandth
// (halves to even), as the payment-form dialog converts them with the same rate; so the
// money received, the change and the method rows agree to the last digit.
kadmo::Currency dolaresEnPesos(kadmo::Currency dolares, kadmo::Currency tipoCambio);

// One payment-method row (KDREGISTRA_METODOPAGO_P) as the note records it.
struct MetodoPagoNota {
    QString CVE;                // "01" cash, "28" debit card, "04" credit card
    kadmo::Currency IMPORTE;    // in pesos
    QString MONEDA;             // "USD", "MXN"
    kadmo::Currency TIPOCAMBIO; // the rate for dollars, else 0
};
// One row per method paid (dollars, pesos, card, in that order). The change comes out of
// the pesos and, when the pesos do not cover it, out of the dollars (then the card), so no
// row is negative; a method left at 0 by the change is not recorded.
std::vector<MetodoPagoNota> metodosDePago(const ValoresFormaPago& pago, kadmo::Currency tipoCambio);
// P_PESOS of the note: 0 for no pesos, pesos - change when the pesos exceed the change,
// otherwise the pesos.
kadmo::Currency pesosDeLaNota(const ValoresFormaPago& pago);
// The pesos received, read back from a stored note: those the drawer kept (pesosEnCaja,
// below, with the same arguments) and the change given back; a note without pesos received
// none.
kadmo::Currency pesosRecibidos(kadmo::Currency pesosGuardados, kadmo::Currency cambio, kadmo::Currency cobrado,
                               kadmo::Currency otrasFormas);
// The pesos a stored note left in the drawer: those received less the change, which is given
// in pesos whatever the note was paid with (below 0 when the change was more than the pesos
// received). The row keeps its pesos net of the change only when they exceeded it, so where
// they are above 0 and not above the change the row alone cannot tell; then what the note
// charged (`cobrado`: its total less its benefit) less what its other forms paid, in pesos
// (`otrasFormas`: dollars at the note's rate, card, cheques), decides between the two.
kadmo::Currency pesosEnCaja(kadmo::Currency pesosGuardados, kadmo::Currency cambio, kadmo::Currency cobrado,
                            kadmo::Currency otrasFormas);

// What the registration calls out to.
struct AccionesRegistro {
    // Fills the note's receipt inside its transaction, once every row of the note is
    // written (its own row is there to read), and gives back what it prints
    // (ReciboImpreso::toJson); the registration keeps that with the note for its
    // duplicates. A failure (an exception) rolls the note back. Without it nothing is kept
    // and a duplicate is rebuilt from the note's rows.
    std::function<QByteArray(const NotaPago&)> llenarRecibo;
    // Fills and prints the receipt copies (Ticket and Recibos); runs after the commit. A
    // failure (an exception) is reported; the note stands.
    std::function<void(const NotaPago&)> imprimir;
    // The file-opening notice (TFRMMessage): its text, its caption for the number and the
    // new file number. Without it, an information box says the same.
    std::function<void(const QString& texto, const QString& etiqueta, const QString& expediente)> avisoExpediente;
    // The main window's daily cash refresh ("&Actualizar").
    std::function<void()> actualizarCaja;
};

struct ResultadoRegistro {
    bool registrado = false;
    int nota = 0;
    QString expediente;    // the new file of an "AE" note
    int folioAdmision = 0; // the new admission of an admission fee
    QString mensaje;       // the last message shown to the cashier
    QString detalle;       // why it failed, for the log
    bool impreso = false;  // the print callback ran without failing
    bool incierto = false; // the commit lost its answer and its outcome could not be learnt
    // Nothing was kept because the database's disk is full: there is nothing to repair, and
    // the same note registers once there is space, so the window keeps it as typed.
    bool discoLleno = false;
    // The id the attempt wrote with its rows (operacionescaja), whatever its outcome: what
    // tells this attempt's note from another one that took the same number.
    QString operacion;
};

// The registering path of "&Registrar Información" (after the payment-form dialog).
class RegistroPago {
public:
    explicit RegistroPago(NotaPago& nota, AccionesRegistro acciones = {});

    // Writes the note, commits, prints and reports. A payment not accepted (Ban false)
    // writes nothing and shows nothing.
    ResultadoRegistro Registrar();

    // The writing steps, in the order they run inside the transaction; each throws on a
    // failed call.
    void Expedientes();
    void RegistrarNota();
    void Mpio();
    void MetodoPago();
    void Detallepago();
    void RegistrarIva();
    void Anticipos();
    void Abono();
    void Prestamo();
    // Takes the note's number: the box's counter advanced and read back, the first write.
    void Folio();
    void GuardarRecibo();

private:
    bool validar(ResultadoRegistro& r);
    bool prestamoAplica() const;
    bool leerAntes(ResultadoRegistro& r);
    bool escribir(ResultadoRegistro& r);
    // The note's writes after its number, in their order.
    void escribirNota();
    bool escribirPorConexion(ResultadoRegistro& r, const QList<kadmo::Connection*>& conexiones);
    void devolverEstado();
    void trasConfirmar(ResultadoRegistro& r);
    void Admision();
    void fallo(ResultadoRegistro& r, const QString& causa, bool discoLleno);
    void restaurarDescripcion();

    NotaPago& m_nota;
    AccionesRegistro m_acciones;
    kadmo::Currency m_tipoCambio;
    QString m_expedienteOriginal;
    int m_notaOriginal = 0;
    int m_folioAdmision = 0; // the admission an admission fee registered
    QString m_descripcionOriginal;
    bool m_descripcionCambiada = false;
    bool m_prestar = false; // a loan row is to be written
    bool m_prestamoEscrito = false;
    bool m_prestamosAbiertos = false; // the loans dataset was opened here
};

// The concept of a payment on account in its payment row and its statement credit.
extern const QString kConceptoAbono; // "ABONO A CUENTA"

// Registers the note (RegistroPago(nota, acciones).Registrar()).
ResultadoRegistro registrarNota(NotaPago& nota, const AccionesRegistro& acciones = {});

// The differences between the clinic's notes of a cash box and their copies in finance,
// ascending. A note and its copy are written and cancelled together, in one transaction over
// both databases; these find what other versions of the client, a crash of before, or a hand
// in the databases left:
// - publications in finance of a note the clinic does not hold;
QList<int> publicacionesHuerfanas(int caja);
// - notes of the clinic (in force or cancelled) without their copy in finance;
QList<int> notasSinPublicar(int caja);
// - notes cancelled in the clinic whose copy in finance is still in force (a note posted to
//   an accounting policy is not one of them: its copy is never touched).
QList<int> publicacionesDeCanceladas(int caja);
// - copies marked cancelled in finance whose note stands in force in the clinic: the note is
//   the book of record, so a cancellation that did not commit there did not happen (a note
//   posted to an accounting policy is not one of them: its copy is never touched);
QList<int> publicacionesCanceladasEnVigor(int caja);
// - those same copies of notes posted to an accounting policy: left to the accountant.
QList<int> contabilizadasCanceladasEnFinanzas(int caja);

} // namespace caja
