#pragma once
#include "client/caja/destinos.h"
#include "platform/currency.h"
#include "platform/report/report.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace kadmo {
class Connection;
class Dataset;
class ReportSink;
} // namespace kadmo

namespace caja {

// The settings a receipt prints by. Read at the moment the receipt is filled.
struct AjustesRecibo {
    QString nombre;             // [Cliente] nombre
    QString facultad;           // [Cliente] facultad
    QString rfc;                // [Cliente] rfc, from the settings file itself
    QString direccion;          // [Cliente] direccion, from the settings file itself
    QString tel;                // [Cliente] tel
    bool mayuscula = false;     // [Cliente] maysucula "S": header in capitals without accents
    bool gubernamental = false; // [Contabilidad] gubernamental: the nomenclature column
    bool polizas = false;       // [Contabilidad] polizas: a reprint shows the policy
    bool educativo = false;     // sector "Educativo": the student lines

    // As the live settings and the settings file hold them now.
    static AjustesRecibo actuales();
};

// Everything one receipt prints, taken from the note being registered or reprinted. The
// receipt reads nothing else: no window, no dialog, no dataset a previous note left open.
struct DatosRecibo {
    bool consultando = false; // a reprint (the window in "Consultar")
    // Empty: AjustesRecibo::actuales() when the receipt is filled.
    std::optional<AjustesRecibo> ajustes;

    // ---- the note: its own registrovtas row (LeerNotaRecibo fills these)
    int caja = 0; // the login's cash box
    int nota = 0;
    QDateTime fechaHora; // FECHA_HORA
    int campusId = 0, sistemaId = 0, polizaId = 0;
    kadmo::Currency tipoCambio; // registering: the control row's TIPO_CAM; reprint: the note's TIPOCAMBIO

    // ---- service
    QString servicio;          // the service-type item, "AP - SERVICIOS DE CLINICA"
    QString centro;            // the window's centre label
    QString clasificacion;     // the sales area's DESCR ("Clasif. del Servicio")
    bool areaAnticipo = false; // the sales area's ANTICIPO is "S"
    bool lugarVisible = false; // the place-of-care box is shown
    QString lugarAtencion;     // its DESCR

    // ---- payer
    QString expediente;    // the file box; empty when no file
    int folAdm = 0;        // the window's FolAdm
    int folioAdmision = 0; // admission fee: the folio just registered, or the reprinted note's admission
    QString paterno, materno, nombre;
    QString matricula; // the matrícula box; "0" or empty: no student
    QString alumno;
    QString numEmpleado; // the employee-number box
    QString nombreEmpleado;
    // The window's employee line ("Empleado:", "Dependencia:") and the benefit class.
    bool lineaEmpleado = false;
    QString empleado, dependencia, clasePrestacion;

    // ---- the window's totals
    int descuento = 0;              // `Descuento`
    kadmo::Currency subtotalLineas; // the lines' sum before the benefit
    kadmo::Currency prestacion;     // "Prestación"
    kadmo::Currency iva;            // "IVA"
    kadmo::Currency importeTotal;   // "Importe Total"
    QString ts;                     // first three letters of a reprinted note's TIPO_SERV; ignored while registering

    // ---- the payment-form dialog
    ValoresFormaPago formaPago;

    // ---- the reprinted note's account statement (KDEDOCTASALDO_ANT)
    kadmo::Currency saldoAnticipo; // edoctasaldoant.SALDO: the advance receipt's balance
    kadmo::Currency abonoImporte;  // edoctasaldoant1.IMPORTE: the payment to account
    kadmo::Currency abonoSaldo;    // edoctasaldoant1.SALDO: the balance after it

    QString cajero; // the login's NombreCorto

    // "AP" of "AP - SERVICIOS DE CLINICA" (`Dirigidoa`) and "SERVICIOS DE CLINICA" (`TipoServ`).
    QString dirigidoa() const { return servicio.left(2); }
    QString tipoServ() const { return servicio.mid(5); }
    // The matrícula names a student ("0" is the window's "none").
    bool conAlumno() const;
};

// Fills the note's own part of `datos` from its registrovtas row (DMIngresosCaja.Ticket for
// datos.caja and datos.nota): date and time, the policy and, on a reprint, the stored rate.
// A note without a row leaves them empty. Throws the data layer's error.
void LeerNotaRecibo(DatosRecibo& datos);

// The totals block of the receipt, decided from the note's values.
enum class CasoTotales {
    Contado,               // area without advances, no benefit
    Prestacion,            // area without advances, a benefit below 100 %
    PrestacionTotal,       // area without advances, a benefit of 100 %
    AnticipoPrestacion,    // area with advances, a benefit, an advance taken
    PrestacionSinAnticipo, // area with advances, a benefit, no advance taken
    Anticipo,              // area with advances, no benefit
    Abono,                 // area with advances, no benefit, "AB - ABONO A CUENTA"
};
CasoTotales casoTotales(const DatosRecibo& datos);

// The receipt report ("Recibo de Pago"): A4 portrait, one narrow column of labels at the
// left, the sale lines as its records. Labels by their design names (QRL1 ... QRL40,
// QRL8a ..., QRLetras1, QRMemo1); a report without lines prints nothing.
class ReciboPago {
public:
    // The lines: the payment window's work table (DMLocal.FBDetalleVtas) unless given.
    explicit ReciboPago(kadmo::Dataset* lineas = nullptr);
    ~ReciboPago();
    ReciboPago(const ReciboPago&) = delete;
    ReciboPago& operator=(const ReciboPago&) = delete;

    void setLineas(kadmo::Dataset* lineas);
    void setLineas(QList<QVariantMap> lineas);

    kadmo::Report& report() { return *m_report; }
    kadmo::ReportLabel* label(const QString& name) const;
    kadmo::ReportMemo* memo() const;
    kadmo::ReportBand* banda(const QString& name) const; // QRBand1..4, ColumnHeaderBand1

    // Nomenclature column of the detail band ([Contabilidad] gubernamental).
    void setNomenclatura(bool on) { m_nomenclatura = on; }
    bool nomenclatura() const { return m_nomenclatura; }

private:
    void construir();
    bool antesDelDetalle(kadmo::ReportBand& band);

    std::unique_ptr<kadmo::Report> m_report;
    bool m_nomenclatura = false;
};

// Fills every label of the receipt for one note.
void Ticket(ReciboPago& recibo, const DatosRecibo& datos);

// What a receipt printed: the text of every label the filling sets, the heights of the
// bands it sizes, the address's placement, the employee block, the nomenclature column,
// the sale lines as printed and the service the copies go by. Kept with the note when it
// is registered, inside its transaction, so a duplicate prints exactly what the original
// did; the note's stored rows cannot tell every case apart (how the pesos and the change
// were typed, which line carried the advance, what the words spelled...).
struct ReciboImpreso {
    QString servicio;
    QMap<QString, QString> textos;
    QMap<QString, double> altos; // QRBand1, ColumnHeaderBand1, QRBand3
    QRectF direccion;            // QRL4
    QStringList memo;
    QRectF rectMemo;
    bool nomenclatura = false;
    QList<QVariantMap> lineas; // NOMENCLATURA, CANT, DESCRIPCION, TOTAL, DESC_ADIC

    QByteArray toJson() const;
    // Empty for a text that is not a kept receipt.
    static std::optional<ReciboImpreso> fromJson(const QByteArray& json);
};

// What the filled receipt prints now, with its lines (read without moving their cursor).
ReciboImpreso reciboImpreso(ReciboPago& recibo, const QString& servicio);
// Puts a kept receipt back into the report: labels, bands, block and lines.
void ponerReciboImpreso(ReciboPago& recibo, const ReciboImpreso& impreso);
// The duplicate of a kept receipt: the original's content, titled "DUPLICADO", with the
// policy line as the note's row and the settings give it now (datos: the reprinted note,
// its row read by LeerNotaRecibo).
void TicketDuplicado(ReciboPago& recibo, const ReciboImpreso& impreso, const DatosRecibo& datos);

// Keeps the receipt of a note being registered, on `conexion` inside its open transaction.
// False, without writing, when the clinic database has no place for it (one made before
// receipts were kept). Throws the data layer's error.
bool guardarReciboImpreso(kadmo::Connection* conexion, int caja, int nota, const QByteArray& json);
// The kept receipt of a note; empty for a note registered before receipts were kept (its
// duplicate is rebuilt from its rows). Throws the data layer's error.
std::optional<ReciboImpreso> leerReciboImpreso(int caja, int nota);

// Where the copies go. Empty: the report's own printer and print preview.
struct SalidaRecibos {
    kadmo::ReportSink* impresora = nullptr; // registering, or duplicates off
    kadmo::ReportSink* vista = nullptr;     // a reprint with duplicates on
};

// Prints the copies configured in the local receipt rows (DMLocal.Recibos), up to "Total de
// Recibos": straight to the printer while registering or with duplicates off (a copy
// restricted to another service type is skipped), else in the preview, up to
// [Impresiones] duplicado copies. Each copy is titled (QRL7) with its row's description.
// A failure to print throws (kadmo::ReportError, or the data layer's error).
void Recibos(ReciboPago& recibo, const DatosRecibo& datos, const SalidaRecibos& salida = {});

} // namespace caja
