/*
 * Registers a cash-box note: takes its number, writes its header, payment methods, lines, IVA,
 * advance, payment to account and file loan, publishes it to finance and keeps its receipt.
 * RegistroPago::Registrar sets the order: validate, read and ask, write under transactions, and
 * then print and inform once the commit stands. The steps share the caller's NotaPago and change
 * its number, file and first description, so a failed attempt puts those back through
 * devolverEstado. The functions at the end compare the notes that clinic and finance hold for one
 * box and list those that disagree.
 */
#include "client/caja/registropago.h"

#include "client/caja/contexto.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/recibo.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/data/dberror.h"
#include "platform/data/distributedtransaction.h"
#include "platform/data/storedproc.h"
#include "platform/ui/messages.h"

#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <exception>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;
using kadmo::StoredProc;

namespace caja {

const QString kRegistroCorrecto
    = QStringLiteral("La información ha sido registrada correctamente, presione cualquier tecla para continuar.");
const QString kRegistroCorrectoAE = QStringLiteral("La información ha sido registrada correctamente,");
const QString kEtiquetaExpediente = QStringLiteral("Expediente:");
const QString kEtiquetaFolioAdmision = QStringLiteral("Folio de Admisión:");
const QString kRegistroFallido
    = QStringLiteral("Ocurrió un error al tratar de registrar la información. Verifique Recibos Incompletos.");
const QString kRegistroDiscoLleno = QStringLiteral(
    "No se registró la nota: el disco de la base de datos está lleno. Avise al administrador para que "
    "libere espacio; no se guardó nada de esta nota y puede registrarla de nuevo cuando haya espacio.");
const QString kPreguntaPrestamo = QStringLiteral("Desea darle salida al expediente?");
const QString kCaptionRegistro = QStringLiteral("Información");
const QString kConceptoAbono = QStringLiteral("ABONO A CUENTA");

namespace {

// An empty text: a text of no characters, not a missing value.
const QString kVacio = QStringLiteral("");

// The yes/no answers of an empty medical history, all "N".
const char* const kAntecedentesSiNo[] = {"APARATODIGESTIVO",
                                         "DIFRESPIRATORIA",
                                         "CARDIOPATIAS",
                                         "HIPERTENSION",
                                         "HIPORTENSION",
                                         "HEMORRAGIA",
                                         "FIEBREREUMATICA",
                                         "HEPATITIS",
                                         "NEUROSICOLOGICAS",
                                         "DIABETES",
                                         "PADRENALES",
                                         "TABAQUISMO",
                                         "HIPERTIROIDISMO",
                                         "HIPOTIROIDISMO",
                                         "ALCOHOLISMO",
                                         "DROGADICCION",
                                         "ALERGIAS",
                                         "ANESTESIA",
                                         "MEDICAMENTO",
                                         "AG_FISICOAMB",
                                         "OTRALERGIA",
                                         "ENTRATAMIENTO",
                                         "TOMA_HAB_MED",
                                         "INT_MEDICAMENTO",
                                         "INTANALGECICOS",
                                         "HARECIBIDOAD",
                                         "LUGAR",
                                         "COND_DIENTES",
                                         "COND_TEJ_BLANDOS",
                                         "HABITO_CEP",
                                         "TARTARO",
                                         "CARIES",
                                         "ANOMALIAS",
                                         "DESGASTE",
                                         "OTRODIENTES",
                                         "RESEQUEDAD",
                                         "SABURRAL",
                                         "FISURADA",
                                         "GEOGRAFICA",
                                         "DESCAMACION",
                                         "TAMA7OAUMENTADO",
                                         "OTROLENGUA",
                                         "ANOMALIASFRENILLOS",
                                         "LINEALBA",
                                         "MORDISQUEO",
                                         "OTROSCARRILLOS",
                                         "AGRANDAMIENTO",
                                         "TORUS",
                                         "TIPOTORUS",
                                         "OTROPISOBOCA",
                                         "TORUSPALADAR",
                                         "IRRITACIONES",
                                         "UVULA",
                                         "OTROPALADAR",
                                         "SANGRADO",
                                         "EXUDADO",
                                         "OTROENCIAS",
                                         "ANOMALIAMIGDALAS",
                                         "INFLAMACION",
                                         "INFECCION",
                                         "HIPERTROFICAS",
                                         "TIPOSALIVA"};

// Its free texts and selections, all empty.
const char* const kAntecedentesTexto[] = {"HEREDO_FAM",        "NOPATOLOGICOS",     "DESCR_ALERGIAS",
                                          "ALIMENTO",          "ESPECIFIQUE",       "TIPO",
                                          "TIPOMEDICAMENTO",   "CUALTOMA",          "DOSIS",
                                          "CUALESMED",         "CUALANALGECICO",    "PADECIMIENTOACTUAL",
                                          "SIGNOSVITALES",     "OTROLUGAR",         "DETALLEDIENTES",
                                          "FORMALABIOS",       "COLORLABIOS",       "DEFECTOS",
                                          "ESPECIFICARLABIOS", "DETALLELENGUA",     "DETALLEFRENILLOS",
                                          "COLORCARRILLOS",    "DETALLECARRILLOS",  "COLORPISOBOCA",
                                          "DETALLEPISOBOCA",   "COLORPALADAR",      "FORMATAMANO",
                                          "DETALLEPALADAR",    "COLORENCIAS",       "FORMAENCIAS",
                                          "DETALLENCIAS",      "ESPECIFIQUESALIVA", "ESPECIFIQUEHABITOS"};

// Every input of a shared procedure starts empty, so nothing of an earlier call (of
// this window or another) goes with this one.
StoredProc& limpio(StoredProc* p)
{
    // An input the caller leaves unset after this goes as null, not as the last call's value.
    // Loops that reuse one procedure therefore call limpio again on every pass.
    p->prepare();
    for (kadmo::Param* x : p->inputParams())
        x->clear();
    return *p;
}

// A text of the window as the procedure gets it: an empty box is an empty text.
void texto(StoredProc& p, const char* nombre, const QString& valor)
{
    // A null QString is swapped for kVacio, so the procedure receives a text of no characters. A
    // step that really wants a null uses nulo.
    p.paramByName(QLatin1String(nombre)).setValue(QVariant(valor.isNull() ? kVacio : valor));
}

void entero(StoredProc& p, const char* nombre, qint64 valor)
{
    p.paramByName(QLatin1String(nombre)).setValue(QVariant(qlonglong(valor)));
}

void dinero(StoredProc& p, const char* nombre, Currency valor)
{
    p.paramByName(QLatin1String(nombre)).setValue(QVariant(valor.toDouble()));
}

void fecha(StoredProc& p, const char* nombre, const QDate& valor)
{
    // An invalid QDate becomes a null value. Admision relies on this to send no birth date when
    // panelNacimiento is false.
    p.paramByName(QLatin1String(nombre)).setValue(valor.isValid() ? QVariant(valor) : QVariant());
}

void nulo(StoredProc& p, const char* nombre) { p.paramByName(QLatin1String(nombre)).clear(); }

// A text of digits as a number; nothing for anything else.
std::optional<qint64> numero(const QString& t)
{
    // Blanks around the digits are accepted: " 12 " gives 12, while "", "12A" and a number too big
    // for 64 bits give nothing. validar uses the same function to refuse bad texts early, which is
    // what lets later steps dereference the result directly.
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// Box 3, note 1250 gives "3-1250". Abono stores this text in its movements, so its form is data
// and not just message wording.
QString recibo(int caja, int nota) { return QStringLiteral("%1-%2").arg(caja).arg(nota); }

// The note's connections in the order their transactions start: the clinic connection of
// the cashier's datasets first, then the clinic module's when the engine puts it elsewhere.
// The note's header goes through the clinic connection; its finance publication through
// the finance one.
kadmo::Connection* conexionClinica() { return DMConexion->FDTransaction1.connection(); }
// Taken from the publishing procedure itself, so escribirPorConexion can tell by comparing
// pointers which commit made the publication stand.
kadmo::Connection* conexionFinanzas() { return DMFinanzas->inserta_vw_recibopago->connection(); }

bool todasFirebird(const QList<kadmo::Connection*>& conexiones)
{
    // One connection of another kind is enough to send the whole registration down
    // escribirPorConexion.
    for (kadmo::Connection* c : conexiones)
        if (c->kind() != kadmo::DriverKind::Firebird)
            return false;
    return true;
}

// How long a registration waits for the box's counter before it tells the cashier.
constexpr int kEsperaDelContador = 30000;

} // namespace

// ---------------------------------------------------------------- the note's data

std::vector<LineaNota> lineasDeTrabajo()
{
    std::vector<LineaNota> out;
    // With no local module or a closed work table the note simply gets no lines; this is not an
    // error.
    if (!DMLocal || !DMLocal->FBDetalleVtas->active())
        return out;
    Dataset& ds = *DMLocal->FBDetalleVtas;
    const int n = ds.recordCount();
    auto entero = [&](int fila, const char* campo) { return ds.valueAt(fila, QLatin1String(campo)).toInt(); };
    auto textoDe
        = [&](int fila, const char* campo) { return ds.valueAt(fila, QLatin1String(campo)).toString().trimmed(); };
    auto dineroDe = [&](int fila, const char* campo) {
        const QVariant v = ds.valueAt(fila, QLatin1String(campo));
        // A null amount counts as zero, so an incomplete row still adds up in subtotal.
        return v.isNull() ? Currency() : Currency::fromDouble(v.toDouble());
    };
    // Rows are numbered from 1 and read by position, so this loop makes no cursor move of its own.
    for (int fila = 1; fila <= n; ++fila) {
        LineaNota l;
        l.CODIGO = entero(fila, "CODIGO");
        l.TIPO_PROD = entero(fila, "TIPO_PROD");
        l.CVE_PROD = entero(fila, "CVE_PROD");
        l.DESCRIPCION = textoDe(fila, "DESCRIPCION");
        l.CANT = entero(fila, "CANT");
        l.PRECIO = dineroDe(fila, "PRECIO");
        l.TOTAL = dineroDe(fila, "TOTAL");
        l.PROG = textoDe(fila, "PROG");
        l.SUBSUBCTA = entero(fila, "SUBSUBCTA");
        // Kept with its blanks, unlike the other texts; Detallepago tests for a blank one when it
        // sends the line.
        l.DESC_ADIC = ds.valueAt(fila, QStringLiteral("DESC_ADIC")).toString();
        l.PORCENTAJE = dineroDe(fila, "PORCENTAJE");
        out.push_back(l);
    }
    return out;
}

LoginNota LoginNota::actual()
{
    // The values are copied into the note, so its steps keep working with the login taken here
    // even if the shared one changes later.
    const LoginContext& c = caja::login();
    LoginNota l;
    l.Caja = c.Caja;
    l.Cd = c.Cd;
    l.Cent = c.Cent;
    l.Usuario = c.Usuario;
    l.Turno = c.Turno;
    l.OrigenIng = c.OrigenIng;
    l.Prog = c.Prog;
    return l;
}

AjustesNota AjustesNota::actuales()
{
    // The settings are taken once, so a change made while the note is being written cannot leave
    // it half under one configuration and half under another.
    const LiveSettings& s = liveSettings();
    AjustesNota a;
    a.controlExp = s.flag(QStringLiteral("Expedientes"), QStringLiteral("controlexp"));
    a.prestamo = s.flag(QStringLiteral("Expedientes"), QStringLiteral("prestamo"));
    a.estadisticas = s.flag(QStringLiteral("Equipo"), QStringLiteral("estadisticas"));
    a.sector = s.sector();
    return a;
}

Currency NotaPago::subtotal() const
{
    // The sum of the lines' TOTAL, zero when there are none. RegistrarNota, Anticipos and Abono
    // take it as the full price of the note, and an advance equal to it does not count as an
    // advance.
    Currency s;
    for (const LineaNota& l : lineas)
        s += l.TOTAL;
    return s;
}

bool NotaPago::conAlumno() const
{
    // Both an empty matrícula and "0" mean no student, since Registrar replaces the first by the
    // second. A true result also guards the places that convert the text to a number.
    const QString m = matricula.trimmed();
    return !m.isEmpty() && m != QLatin1String("0");
}

bool NotaPago::conEmpleado() const { return !numEmpleado.trimmed().isEmpty(); }

QString NotaPago::nombres() const
{
    // The outer trim removes the separators left at the ends by a missing paterno or nombre. A
    // missing materno leaves its two separators in the middle.
    return (paterno.trimmed() + QLatin1Char(' ') + materno.trimmed() + QLatin1Char(' ') + nombre.trimmed()).trimmed();
}

bool NotaPago::servicioDeExpediente() const
{
    // For these services the patient is the person named in the window; for the others
    // RegistrarNota lets the student's or employee's name take that place.
    static const QStringList servicios{QStringLiteral("AE"), QStringLiteral("AP"), QStringLiteral("ES"),
                                       QStringLiteral("LE")};
    return servicios.contains(Dirigidoa);
}

// ---------------------------------------------------------------- payment

ValoresFormaPago formaPagoCienPorCiento(Currency subtotal)
{
    // The benefit covers the whole subtotal, so no form of payment is filled in. aceptado has to
    // be true because Registrar returns without doing anything when it is not.
    ValoresFormaPago v;
    v.importeTotal = subtotal;
    v.prestacion = subtotal;
    v.aceptado = true;
    return v;
}

bool usaFormaPagoCienPorCiento(const NotaPago& nota)
{
    // The discount must be exactly 100, and the service one of these three: ES, which
    // servicioDeExpediente does include, is left out here.
    return nota.Descuento == 100
           && (nota.Dirigidoa == QLatin1String("AE") || nota.Dirigidoa == QLatin1String("AP")
               || nota.Dirigidoa == QLatin1String("LE"));
}

Currency pesosRecibidos(Currency pesosGuardados, Currency cambio, Currency cobrado, Currency otrasFormas)
{
    if (pesosGuardados <= Currency())
        return Currency();
    // Adding the change to what stayed in the drawer gives what the payer handed over. Stored 420
    // with change 80 gives 420 + 80 = 500; stored 50 that did not cover a change of 80 gives -30 +
    // 80 = 50.
    return pesosEnCaja(pesosGuardados, cambio, cobrado, otrasFormas) + (cambio > Currency() ? cambio : Currency());
}

Currency pesosEnCaja(Currency pesosGuardados, Currency cambio, Currency cobrado, Currency otrasFormas)
{
    const Currency cero;
    // Without change there is nothing to tell apart: the stored pesos are the pesos in the drawer,
    // with a negative value taken as zero.
    if (cambio <= cero)
        return pesosGuardados > cero ? pesosGuardados : cero;
    if (pesosGuardados <= cero)
        return -cambio; // no pesos came in: all the change went out of the drawer
    // pesosDeLaNota stores the pesos whole just when they do not exceed the change, so a stored
    // amount above it must be net: 500 received with 80 of change is stored as 420.
    if (pesosGuardados > cambio)
        return pesosGuardados; // kept net of the change
    // Either the pesos were kept net (those received were up to twice the change) or whole
    // (they did not cover the change). Whichever agrees with what the note charged.
    const Currency segunCobro = cobrado - otrasFormas;
    // Absolute difference, written with a comparison so that either order of the two amounts gives
    // a positive distance.
    auto distancia = [](Currency a, Currency b) { return a > b ? a - b : b - a; };
    const Currency neto = pesosGuardados, entero = pesosGuardados - cambio;
    // Stored 70, change 80, charged 70, nothing else paid: the charge says 70, which matches net
    // (70) and not whole (-10). Stored 50, change 80, charged 370, other forms 400: the charge
    // says -30, which matches whole (50 - 80). A tie goes to net.
    return distancia(segunCobro, neto) <= distancia(segunCobro, entero) ? neto : entero;
}

Currency pesosDeLaNota(const ValoresFormaPago& pago)
{
    if (pago.pesos <= Currency())
        return Currency();
    // Pesos that exceed the change are stored net of it: 500 with 80 of change gives 420. Pesos
    // that do not are stored as received, so 50 with 80 stays 50 and no negative amount reaches
    // the note. pesosEnCaja undoes this rule, so the two must change together.
    if (pago.pesos > pago.cambio)
        return pago.pesos - pago.cambio;
    return pago.pesos;
}

Currency dolaresEnPesos(Currency dolares, Currency tipoCambio)
{
    // Both values are exact ten-thousandths, so the double of the rate stands for it exactly.
    return dolares * tipoCambio.toDouble();
}

std::vector<MetodoPagoNota> metodosDePago(const ValoresFormaPago& pago, Currency tipoCambio)
{
    const Currency cero;
    const Currency dolares = pago.dolares > cero ? dolaresEnPesos(pago.dolares, tipoCambio) : cero;
    const Currency pesos = pago.pesos > cero ? pago.pesos : cero;
    const Currency tarjeta = pago.tarjeta > cero ? pago.tarjeta : cero;

    // The change is given in pesos: it comes out of what was paid in pesos first.
    Currency resto = pago.cambio > cero ? pago.cambio : cero;
    // Takes as much of the pending change as the amount can bear and returns what is left of it.
    // The calls below share resto, so their order decides which form of payment gives the change:
    // pesos, then dollars, then card.
    auto descontar = [&resto](Currency importe) {
        const Currency tomado = std::min(resto, importe);
        resto -= tomado;
        return importe - tomado;
    };
    const Currency pesosNetos = descontar(pesos);
    const Currency dolaresNetos = descontar(dolares);
    const Currency tarjetaNeta = descontar(tarjeta);

    std::vector<MetodoPagoNota> filas;
    // IMPORTE is in pesos even on the dollar row, which carries the rate beside it. With 50 pesos,
    // 20 dollars at 20.00 and change 80, the pesos absorb 50 and the dollars the other 30, so the
    // result is a single USD row of 370.
    if (pago.dolares > cero && dolaresNetos > cero)
        filas.push_back({QStringLiteral("01"), dolaresNetos, QStringLiteral("USD"), tipoCambio});
    if (pago.pesos > cero && pesosNetos > cero)
        filas.push_back({QStringLiteral("01"), pesosNetos, QStringLiteral("MXN"), cero});
    if (pago.tarjeta > cero && tarjetaNeta > cero)
        filas.push_back({pago.tipoTarjeta == 0 ? QStringLiteral("28") : QStringLiteral("04"), tarjetaNeta,
                         QStringLiteral("MXN"), cero});
    // A form used up by the change gets no row, and neither does a cheque. A note paid wholly by
    // benefit returns an empty list, so MetodoPago writes nothing for it.
    return filas;
}

// ---------------------------------------------------------------- registration

RegistroPago::RegistroPago(NotaPago& nota, AccionesRegistro acciones) : m_nota(nota), m_acciones(std::move(acciones)) {}

bool RegistroPago::validar(ResultadoRegistro& r)
{
    // Shows the reason and leaves it in the result as well, then returns false so that a check can
    // refuse and leave in one statement.
    auto rechazo = [&r](const QString& texto) {
        r.mensaje = texto;
        Messages::warning(texto, kCaptionRegistro);
        return false;
    };
    if (!DMConexion || !DMIngresosCaja || !DMOdonto || !DMFinanzas)
        return rechazo(QStringLiteral("No están disponibles los datos de caja; no se registró la nota."));
    // This is the number the window previewed. Folio takes the real one later, but a preview of
    // zero or less means the box's data are not ready.
    if (m_nota.Nota <= 0)
        return rechazo(QStringLiteral("La caja %1 no tiene número de nota; verifique los datos de la caja antes de "
                                      "registrar.")
                           .arg(m_nota.login.Caja));
    // Later steps dereference numero(matricula) whenever conAlumno is true, so a matrícula that is
    // not a number has to be stopped here, before a transaction is open.
    if (m_nota.conAlumno() && !numero(m_nota.matricula))
        return rechazo(QStringLiteral("La matrícula \"%1\" no es un número válido; corríjala antes de registrar.")
                           .arg(m_nota.matricula.trimmed()));
    // A blank PROG is allowed and goes to the detail as null. Other text must be a number, because
    // Detallepago would otherwise leave the programme out without telling anyone.
    for (const LineaNota& l : m_nota.lineas)
        if (!l.PROG.trimmed().isEmpty() && !numero(l.PROG))
            return rechazo(QStringLiteral("El programa \"%1\" del concepto %2 no es un número válido; revise la lista "
                                          "de precios.")
                               .arg(l.PROG.trimmed())
                               .arg(l.CODIGO));
    return true;
}

bool RegistroPago::prestamoAplica() const
{
    static const QStringList servicios{QStringLiteral("AE"), QStringLiteral("AP"), QStringLiteral("LE"),
                                       QStringLiteral("ES")};
    // Needs the setting on, a service that works with files and the note's own Prestar. When one
    // fails, leerAntes neither looks up loans nor asks the question.
    return m_nota.ajustes.prestamo && servicios.contains(m_nota.Dirigidoa) && m_nota.Prestar;
}

ResultadoRegistro RegistroPago::Registrar()
{
    ResultadoRegistro r;
    r.nota = m_nota.Nota;
    // A payment form that was not accepted ends here quietly: no message, nothing written, and
    // registrado is left as the result was created.
    if (!m_nota.formaPago.aceptado)
        return r;

    // Preparation: from here on "0" means no student.
    if (m_nota.matricula.trimmed().isEmpty())
        m_nota.matricula = QStringLiteral("0");
    if (!validar(r))
        return r;

    // What devolverEstado will restore. It is taken before the first step that can change the
    // note, and the flags are cleared so that an earlier attempt with this object cannot trigger a
    // restore.
    m_expedienteOriginal = m_nota.expediente;
    m_notaOriginal = m_nota.Nota;
    m_descripcionCambiada = false;
    m_prestar = false;
    m_prestamoEscrito = false;
    m_prestamosAbiertos = false;

    // The order matters: escribir runs only if the reading went well, and trasConfirmar only if
    // the writing was committed. Both have already told the cashier when they return false.
    if (!leerAntes(r) || !escribir(r))
        return r;
    r.nota = m_nota.Nota;
    trasConfirmar(r);
    return r;
}

// What is read or asked before the transaction: nobody answers a question while it is open.
bool RegistroPago::leerAntes(ResultadoRegistro& r)
{
    try {
        // A rate given by the caller is used as it is. Otherwise the control row is read, and an
        // empty one gives a rate of zero.
        if (m_nota.tipoCambio) {
            m_tipoCambio = *m_nota.tipoCambio;
        } else {
            Dataset* tc = DMIngresosCaja->TipoCambio;
            tc->reopen();
            m_tipoCambio = tc->isEmpty() ? Currency() : tc->fieldByName(QStringLiteral("TIPO_CAM")).asCurrency();
            tc->close();
            // The receipt prints the rate the note is registered with; it is not read again
            // after the commit, where a failed read could not undo anything.
            m_nota.tipoCambio = m_tipoCambio;
        }
        // The file is looked up among the open loans first: one already lent is not lent again and
        // the cashier is not asked.
        if (prestamoAplica()) {
            Dataset* abiertos = DMOdonto->PrestamoExp1;
            abiertos->reopen({{"EXP", m_nota.expediente.trimmed()}, {"CENT", QString(m_nota.login.Cent)}});
            const bool prestado = !abiertos->isEmpty();
            abiertos->close();
            if (!prestado) {
                // The answer is kept in the note, so a caller that already has it, or tries again
                // with the same note, does not get the question twice.
                if (!m_nota.darSalida)
                    m_nota.darSalida = Messages::question(kPreguntaPrestamo, kCaptionRegistro);
                m_prestar = *m_nota.darSalida;
            }
        }
    } catch (const std::exception& e) {
        // Failures of other kinds are reported too, but only the data layer's error can say that
        // the disk is full, which changes the message.
        const auto* db = dynamic_cast<const DbError*>(&e);
        fallo(r, QString::fromUtf8(e.what()), db && db->diskFull());
        return false;
    }
    return true;
}

void RegistroPago::escribirNota()
{
    // Opening a file comes first because it puts the new number in m_nota.expediente, and the
    // header, the history and the loan all write that value.
    if (m_nota.Dirigidoa == QLatin1String("AE"))
        Expedientes();
    // These steps have no error handling of their own: an exception from one of them leaves the
    // rest undone and makes the caller roll back. Detallepago must run before Anticipos, which
    // changes the first line's description; the history so keeps the plain text.
    RegistrarNota();
    MetodoPago();
    Detallepago();
    RegistrarIva();
    Anticipos();
    Abono();
    Prestamo();
    // Last, so that the receipt is filled with the final number, file and description.
    GuardarRecibo();
}

// The writes; false when they were rolled back (the cashier has been told).
bool RegistroPago::escribir(ResultadoRegistro& r)
{
    const QList<kadmo::Connection*> conexiones = conexionesDeCaja();
    if (!todasFirebird(conexiones))
        return escribirPorConexion(r, conexiones);

    // Identifies this attempt. It also goes in the result, so the caller can refer to the
    // operation even when the outcome is uncertain.
    const QString intento = nuevaOperacion();
    r.operacion = intento;
    // Another workstation on the box is waited for at the counter itself (Folio), inside this
    // transaction: nothing of the note is redone for it.
    const DesenlaceOperacion d = enUnaTransaccion(
        conexiones, conexionClinica(), intento,
        [&] {
            Folio();
            // Written after Folio because it needs the number really taken, and through the clinic
            // connection like the note's header, so that operation and note commit or roll back
            // together.
            registrarOperacion(conexionClinica(), intento, QLatin1Char('R'), m_nota.login.Caja, m_nota.Nota);
            escribirNota();
            return true;
        },
        {}, [this] { devolverEstado(); });
    switch (d.estado) {
    case DesenlaceOperacion::Estado::Confirmada:
        return true;
    case DesenlaceOperacion::Estado::Incierta:
        // Neither success nor failure can be claimed here. The result is marked uncertain and
        // false is returned, so no receipt is printed and the cashier is told to check before
        // charging again.
        r.incierto = true;
        r.nota = m_nota.Nota;
        r.detalle = d.causa;
        r.mensaje = QStringLiteral("No se pudo saber si la nota quedó registrada: se perdió la comunicación con la "
                                   "base de datos al confirmarla. Verifique Recibos Incompletos antes de volver a "
                                   "cobrarla.");
        qWarning().noquote() << r.mensaje << r.detalle;
        Messages::failure(r.mensaje, r.detalle, kCaptionRegistro, Messages::Kind::Warning);
        return false;
    case DesenlaceOperacion::Estado::Deshecha:
    case DesenlaceOperacion::Estado::Fallida:
        break;
    }
    // Both remaining outcomes mean that the note was not kept, so they share the ordinary failure
    // message, or the full-disk one when that was the cause.
    fallo(r, d.causa, d.discoLleno());
    return false;
}

// The old way, for engines the client library cannot join in one transaction: one
// transaction per connection, the finance one committed first.
bool RegistroPago::escribirPorConexion(ResultadoRegistro& r, const QList<kadmo::Connection*>& conexiones)
{
    QList<kadmo::Connection*> abiertas;
    kadmo::Connection* finanzas = conexionFinanzas();
    bool publicacionConfirmada = false;
    try {
        for (kadmo::Connection* c : conexiones) {
            c->startTransaction();
            // Added only once its transaction has started, so the catch block does not roll back a
            // connection that failed to start.
            abiertas << c;
        }
        Folio();
        escribirNota();
        while (!abiertas.isEmpty()) {
            // Connections are committed in the order they were opened, and one leaves the list
            // only after its commit returns. If the second of two fails, the list holds just that
            // one, and the rollback leaves the first, already permanent, alone.
            abiertas.first()->commit();
            if (abiertas.first() == finanzas)
                publicacionConfirmada = true;
            abiertas.removeFirst();
        }
    } catch (const std::exception& e) {
        for (kadmo::Connection* c : abiertas) {
            // Each rollback has its own handler so that a failure in one does not keep the others
            // from being rolled back; it is logged and the original cause is still the one
            // reported.
            try {
                c->rollback();
            } catch (const std::exception& e2) {
                qWarning().noquote() << "Deshacer la nota" << recibo(m_nota.login.Caja, m_nota.Nota) << ":"
                                     << e2.what();
            }
        }
        devolverEstado();
        QString causa = QString::fromUtf8(e.what());
        if (publicacionConfirmada)
            causa += QStringLiteral("\nLa nota %1 quedó publicada en Finanzas; Recibos Incompletos la revisa.")
                         .arg(recibo(m_nota.login.Caja, m_nota.Nota));
        // Once finance committed, something of the note stands: the repair is where it ends.
        const auto* db = dynamic_cast<const DbError*>(&e);
        // The full-disk message says that nothing of the note was saved, so it is held back once
        // the publication has been committed.
        fallo(r, causa, db && db->diskFull() && !publicacionConfirmada);
        return false;
    }
    return true;
}

// After the commit: the receipt and what the cashier is told.
void RegistroPago::trasConfirmar(ResultadoRegistro& r)
{
    // The note stands whatever happens from here on.
    if (m_prestamosAbiertos)
        DMOdonto->PrestamoExp->close();
    // Set before printing, because a printing error must not make a committed note look
    // unregistered.
    r.registrado = true;
    r.expediente = m_nota.Dirigidoa == QLatin1String("AE") ? m_nota.expediente : QString();
    r.folioAdmision = m_folioAdmision;
    caja::login().GuardarExp = QString();

    QString errorImpresion;
    // Whatever the printing throws is caught here, so it reaches neither the caller nor the steps
    // that still have to inform the cashier.
    if (m_acciones.imprimir) {
        try {
            m_acciones.imprimir(m_nota);
            r.impreso = true;
        } catch (const std::exception& e) {
            errorImpresion = QString::fromUtf8(e.what());
        } catch (...) {
            errorImpresion = QStringLiteral("error desconocido");
        }
    }

    if (!errorImpresion.isEmpty()) {
        r.detalle = errorImpresion;
        r.mensaje = QStringLiteral("La nota %1 quedó registrada, pero no se pudo imprimir el recibo.\n"
                                   "Puede reimprimirlo desde \"Consultar\".")
                        .arg(recibo(m_nota.login.Caja, m_nota.Nota));
        Messages::failure(r.mensaje, errorImpresion, kCaptionRegistro, Messages::Kind::Warning);
    }
    // The new file number is shown even when the receipt failed to print, since the cashier needs
    // it in both cases. r.mensaje is replaced only without a printing error, so that the result
    // keeps the warning.
    if (m_nota.Dirigidoa == QLatin1String("AE")) {
        if (m_acciones.avisoExpediente) {
            m_acciones.avisoExpediente(kRegistroCorrectoAE, kEtiquetaExpediente, r.expediente);
        } else {
            Messages::information(kRegistroCorrectoAE + QLatin1Char(' ') + kEtiquetaExpediente + QLatin1Char(' ')
                                      + r.expediente,
                                  kCaptionRegistro);
        }
        if (errorImpresion.isEmpty())
            r.mensaje = kRegistroCorrectoAE + QLatin1Char(' ') + kEtiquetaExpediente + QLatin1Char(' ') + r.expediente;
    } else if (errorImpresion.isEmpty()) {
        r.mensaje = kRegistroCorrecto;
        // The front desk asks the patient's questionnaire by this number: it is said here.
        if (r.folioAdmision > 0)
            r.mensaje
                += QLatin1Char('\n') + kEtiquetaFolioAdmision + QLatin1Char(' ') + QString::number(r.folioAdmision);
        Messages::information(r.mensaje, kCaptionRegistro);
    }
    // Runs last and only for a registered note, when the setting is on and the caller supplied the
    // action.
    if (m_nota.ajustes.estadisticas && m_acciones.actualizarCaja)
        m_acciones.actualizarCaja();
}

// What the steps changed outside the databases goes back as it was before the attempt.
void RegistroPago::devolverEstado()
{
    // The file number and the note number were assigned by steps that have been rolled back;
    // leaving them would show the window values that no stored note has.
    m_nota.expediente = m_expedienteOriginal;
    m_nota.Nota = m_notaOriginal;
    caja::login().GuardarExp = QString();
    m_folioAdmision = 0;
    restaurarDescripcion();
    // The loan went back with the transaction: the loans read here no longer hold it.
    if (m_prestamoEscrito || m_prestamosAbiertos)
        DMOdonto->PrestamoExp->close();
    // Cleared so that a second call does not close a dataset that somebody else has opened since.
    m_prestamoEscrito = false;
    m_prestamosAbiertos = false;
}

void RegistroPago::fallo(ResultadoRegistro& r, const QString& causa, bool discoLleno)
{
    // One place for the result, the log and the message of a failed registration. When
    // devolverEstado has already run, the number reported is the window's original one.
    r.detalle = causa;
    r.nota = m_nota.Nota;
    r.discoLleno = discoLleno;
    qWarning().noquote() << "Registro de la nota" << recibo(m_nota.login.Caja, m_nota.Nota) << ":" << causa;
    // A full disk kept nothing of the note: the incomplete receipts have nothing to look at,
    // and what the cashier needs is someone to free space.
    r.mensaje = discoLleno ? kRegistroDiscoLleno : kRegistroFallido;
    Messages::failure(r.mensaje, causa, kCaptionRegistro, Messages::Kind::Warning);
}

void RegistroPago::restaurarDescripcion()
{
    // Nothing to do unless Anticipos marked the change; this is also what makes a second call
    // harmless.
    if (!m_descripcionCambiada || m_nota.lineas.empty())
        return;
    LineaNota& l = m_nota.lineas.front();
    l.DESCRIPCION = m_descripcionOriginal;
    m_descripcionCambiada = false;
    try {
        Dataset* ds = DMLocal ? DMLocal->FBDetalleVtas : nullptr;
        // The work table has its own copy of the description, which Anticipos edited too, so both
        // have to go back. The row is found by the same two keys used there.
        if (ds && ds->active()
            && ds->locate(QStringList{QStringLiteral("TIPO_PROD"), QStringLiteral("CVE_PROD")},
                          QVariantList{l.TIPO_PROD, l.CVE_PROD})) {
            ds->edit();
            ds->fieldByName(QStringLiteral("DESCRIPCION")).setAsString(l.DESCRIPCION);
            ds->post();
        }
    } catch (const std::exception& e) {
        // Only logged: this runs while another failure is being handled, and an exception from
        // here would hide its cause.
        qWarning().noquote() << "Devolver la descripción del concepto:" << e.what();
    }
}

// ---------------------------------------------------------------- the steps

void RegistroPago::Expedientes()
{
    // FolioExp leaves its results in the module, the file number in FExp and its counter in
    // FolExp, so both are read after this call.
    DMOdonto->FolioExp(m_nota.fecha.year(), m_nota.login.Cd);
    const QString fexp = DMOdonto->FExp;
    m_nota.expediente = fexp;

    const AperturaNota& a = m_nota.apertura;
    StoredProc& p = limpio(DMOdonto->registra_expedientes_p);
    texto(p, "P_CAMPUS", m_nota.login.Cd);
    texto(p, "P_EXPEDIENTE", fexp);
    fecha(p, "P_FECHA", m_nota.fecha);
    texto(p, "P_NOMBRE",
          m_nota.paterno.trimmed() + QLatin1Char(' ') + m_nota.materno.trimmed() + QLatin1Char(' ')
              + m_nota.nombre.trimmed());
    // The folio given with the opening wins; without one, zero or less, the window's FolAdm is
    // used.
    entero(p, "P_FOLIO", a.folio > 0 ? a.folio : m_nota.FolAdm);
    entero(p, "P_CAJA", m_nota.login.Caja);
    entero(p, "P_NOTAVTA", m_nota.Nota);
    texto(p, "P_STATUS", QStringLiteral("AU"));
    texto(p, "P_OBSERVACION", kVacio);
    texto(p, "P_EXPEDIENTEOLD", kVacio);
    entero(p, "P_PRESTACION", a.prestacion);
    // With benefit 1 the employee's number goes as 0 and the employee and dependency as empty
    // texts, whatever the opening data hold.
    const bool sinEmpleado = a.prestacion == 1;
    entero(p, "P_NUMEMPL", sinEmpleado ? 0 : a.numEmpleado);
    texto(p, "P_EMPLEADO", sinEmpleado ? kVacio : a.empleado);
    texto(p, "P_DEPENDENCIA", sinEmpleado ? kVacio : a.dependencia);
    texto(p, "P_CENTRO", m_nota.login.Cent);
    entero(p, "P_FOLIOEXP", DMOdonto->FolExp);
    texto(p, "P_CONTROL", m_nota.ajustes.controlExp ? QStringLiteral("S") : QStringLiteral("N"));
    p.execProc();
}

void RegistroPago::Mpio()
{
    // Only campuses "2" and "3" change MP; for another campus the value the note came with is
    // sent.
    const QString campus = m_nota.campusCaja.trimmed();
    if (campus == QLatin1String("2"))
        m_nota.MP = QStringLiteral("L");
    else if (campus == QLatin1String("3"))
        m_nota.MP = QStringLiteral("P");
}

void RegistroPago::RegistrarNota()
{
    Mpio();
    const NotaPago& n = m_nota;
    const ValoresFormaPago& fp = n.formaPago;
    const Currency subtotal = n.subtotal();
    const bool deExpediente = n.servicioDeExpediente();

    // The later assignment wins: the window's names, then the student, then the employee. A note
    // with both a student and an employee gets the employee's name, unless the service works with
    // files.
    QString paciente = n.nombres();
    if (n.conAlumno() && !deExpediente)
        paciente = n.alumno.trimmed();
    if (n.conEmpleado() && !deExpediente)
        paciente = n.nombreEmpleado.trimmed();

    QString nombre = n.nombre;
    // The stored first name is replaced only when the note has no file. For AE the file was
    // assigned by Expedientes before this step, so the typed name stays.
    if (n.expediente.trimmed().isEmpty()) {
        if (n.conAlumno())
            nombre = n.alumno;
        if (n.conEmpleado())
            nombre = n.nombreEmpleado;
    }
    // Below 1, Presta means that the benefit is the one shown in the window; otherwise it is the
    // one from the payment dialog. The same amount goes below as P_IMPRESTACION and P_IMPDSCTO.
    const Currency prestacion = n.Presta < 1 ? n.prestacionVentana : fp.prestacion;

    StoredProc& p = limpio(DMIngresosCaja->registra_pago_odontologia_p);
    entero(p, "P_NUMCAJA", n.login.Caja);
    entero(p, "P_NOTAVTA", n.Nota);
    texto(p, "P_MPIO", n.MP);
    texto(p, "P_USUARIO", n.login.Usuario);
    // The note's amount is what is charged now: the advance when one was taken. (Comparing
    // the window's total with the dialog's cannot tell, as the dialog writes its total back
    // into the window when it takes an advance.)
    dinero(p, "P_IMPORTE", (n.Descuento != 100 && anticipoTomado(n)) ? fp.anticipo : subtotal);
    texto(p, "P_TIPOSERV", n.TipoServ);
    entero(p, "P_TIPOCTE", n.prestacion);
    texto(p, "P_PACIENTE", paciente);
    // The dereference holds because validar has refused a matrícula that is not a number; without
    // a student 0 is sent.
    entero(p, "P_MATRICULA", n.conAlumno() ? *numero(n.matricula) : 0);
    texto(p, "P_ALUMNO", n.alumno);
    dinero(p, "P_TIPOCAMBIO", m_tipoCambio);
    dinero(p, "P_PESOS", pesosDeLaNota(fp));
    dinero(p, "P_DOLARES", fp.dolares);
    dinero(p, "P_CHEQUE", fp.cheque);
    dinero(p, "P_CREDITO", fp.tarjeta);
    dinero(p, "P_CAMBIO", fp.cambio);
    dinero(p, "P_IMPRESTACION", prestacion);
    texto(p, "P_NUMCHEQUE", fp.numCheque);
    entero(p, "P_NUMEMPL", n.Empleado);
    texto(p, "P_EXPEDIENTE", n.expediente);
    texto(p, "P_TURNO", n.login.Turno);
    texto(p, "P_CENTRO", n.login.Cent);
    entero(p, "P_PRESTACION", n.prestacion);
    entero(p, "P_PORDSCTO", n.Descuento);
    dinero(p, "P_IMPDSCTO", prestacion);
    texto(p, "P_AREA", n.area);
    texto(p, "P_PATERNO", n.paterno);
    texto(p, "P_MATERNO", n.materno);
    texto(p, "P_NOMBRE", nombre);
    // The cheque's bank and account, kept with the payment so a reprint shows them.
    if (p.findParam(QStringLiteral("P_BANCO"))) {
        // Sent only if the procedure declares P_BANCO, so a database whose procedure lacks it can
        // still register. Without a cheque both go empty, even if the dialog holds a bank and an
        // account.
        texto(p, "P_BANCO", fp.cheque > Currency() ? fp.banco : kVacio);
        texto(p, "P_NUMCTA", fp.cheque > Currency() ? fp.cuenta : kVacio);
    }
    p.execProc();

    // Comes after the header, so the admission refers to a note that is already written in this
    // transaction.
    if (n.TipoServ == QLatin1String("ADMISION"))
        Admision();
}

void RegistroPago::Admision()
{
    // FolioAdm leaves the new folio in DMOdonto->FolAdm. It is copied at once because the three
    // procedures below must use the same one, and trasConfirmar shows it to the cashier.
    DMOdonto->FolioAdm();
    const int folio = DMOdonto->FolAdm;
    m_folioAdmision = folio;
    const NotaPago& n = m_nota;
    const AdmisionNota& a = n.admision;

    StoredProc& adm = limpio(DMOdonto->registra_admision_p);
    entero(adm, "P_FOLIO", folio);
    entero(adm, "P_NUMCAJA", n.login.Caja);
    entero(adm, "P_NOTAVTA", n.Nota);
    texto(adm, "P_TIPOADMISION", QStringLiteral("N"));
    nulo(adm, "P_MATRICULA");
    texto(adm, "P_ALUMNO", kVacio);
    nulo(adm, "P_CANALIZADOA");
    texto(adm, "P_NOMBRE", kVacio);
    texto(adm, "P_STATUS", a.panelNacimiento ? QStringLiteral("AU") : QStringLiteral("PD"));
    texto(adm, "P_AUTORIZACION", kVacio);
    texto(adm, "P_TIPOURGENCIA", kVacio);
    texto(adm, "P_SIGNOSVITALES", kVacio);
    nulo(adm, "P_NIVELGLUCOSA");
    texto(adm, "P_HORA", kVacio);
    texto(adm, "P_TRATAMIENTO", kVacio);
    texto(adm, "P_CENTRO", n.login.Cent);
    adm.execProc();

    StoredProc& dg = limpio(DMOdonto->registra_datosgenerales_p);
    // limpio left the inputs null; the text ones are made empty first, so the fields this step
    // does not know about are stored as empty texts. The assignments below then overwrite some of
    // them.
    for (kadmo::Param* x : dg.inputParams())
        if (x->dataType() == kadmo::FieldType::String)
            x->setValue(kVacio);
    entero(dg, "FOLIO", folio);
    texto(dg, "PATERNO", n.paterno);
    texto(dg, "MATERNO", n.materno);
    texto(dg, "PACIENTE", n.nombre);
    entero(dg, "EDAD", a.panelNacimiento ? a.edad : 0);
    // 0 gives "F" and 1 gives "M"; another value, such as nothing selected, goes as an empty text.
    texto(dg, "SEXO", a.sexo == 0 ? QStringLiteral("F") : a.sexo == 1 ? QStringLiteral("M") : kVacio);
    texto(dg, "TIPOPACIENTE", a.panelNacimiento ? a.TipoPaciente : kVacio);
    nulo(dg, "COD_POSTAL");
    fecha(dg, "FECHA_NAC", a.panelNacimiento ? a.fechaNac : QDate());
    texto(dg, "NOMBRE", n.nombres());
    dg.execProc();

    StoredProc& ant = limpio(DMOdonto->registra_antecedentes_p);
    entero(ant, "FOLIO", folio);
    nulo(ant, "NIVELGLUCOSA");
    // A new admission starts with a blank history: the answers in the first list go as "N" and
    // those in the second as empty texts. The names in both lists have to match the procedure's
    // parameters.
    for (const char* nombre : kAntecedentesSiNo)
        texto(ant, nombre, QStringLiteral("N"));
    for (const char* nombre : kAntecedentesTexto)
        texto(ant, nombre, kVacio);
    ant.execProc();
}

void RegistroPago::MetodoPago()
{
    // One call for each form of payment left after the change, with the rate read before the
    // transaction, so these rows agree with the rate stored in the header.
    for (const MetodoPagoNota& m : metodosDePago(m_nota.formaPago, m_tipoCambio)) {
        StoredProc& p = limpio(DMIngresosCaja->sp_registrametodopago);
        entero(p, "CAJA", m_nota.login.Caja);
        entero(p, "NOTA", m_nota.Nota);
        texto(p, "CVE", m.CVE);
        dinero(p, "IMPORTE", m.IMPORTE);
        for (const char* vacio : {"CTA", "RFCBANCO", "BANCO", "OPERACION", "RFCDESTINO", "CTADESTINO"})
            texto(p, vacio, kVacio);
        texto(p, "MONEDA", m.MONEDA);
        dinero(p, "TIPOCAMBIO", m.TIPOCAMBIO);
        p.execProc();
    }
}

bool anticipoTomado(const NotaPago& n)
{
    const Currency anticipo = n.formaPago.anticipo;
    // An advance equal to the subtotal is a full payment: with lines adding up to 1000, 300 counts
    // as an advance, while 0 and 1000 do not. The area must also accept advances.
    return n.anticipoArea.trimmed() == QLatin1String("S") && anticipo > Currency() && anticipo != n.subtotal();
}

void RegistroPago::Detallepago()
{
    const NotaPago& n = m_nota;
    // An external laboratory paid in part sends each line at its share of the advance.
    const bool pagoParcialLE = n.Dirigidoa == QLatin1String("LE") && anticipoTomado(n);
    const bool conExpediente = !n.expediente.trimmed().isEmpty();
    const qint64 matricula = n.conAlumno() ? *numero(n.matricula) : 0;

    for (const LineaNota& l : n.lineas) {
        StoredProc& d = limpio(DMIngresosCaja->spinsdetalle);
        entero(d, "P_CAJA", n.login.Caja);
        entero(d, "P_NOTAVTA", n.Nota);
        entero(d, "P_CODIGO", l.CODIGO);
        // With a partial payment the quantity has to be 1 because PORCENTAJE already stands for
        // the whole line: 2 pieces at 500 with PORCENTAJE 300 go as 1 at 300, not as 2 at 300.
        entero(d, "P_CANT", pagoParcialLE ? 1 : l.CANT);
        dinero(d, "P_PRECIO", pagoParcialLE ? l.PORCENTAJE : l.PRECIO);
        entero(d, "P_PORCDESCTO", n.Descuento);
        texto(d, "P_NOMBRE", n.nombres());
        // A line without a programme leaves P_PROG null, as limpio set it. validar has already
        // refused texts that are not numbers.
        if (const auto prog = numero(l.PROG))
            entero(d, "P_PROG", *prog);
        entero(d, "P_SSCTA", l.SUBSUBCTA);
        // A blank additional description is sent as one space and not as an empty text.
        texto(d, "P_DESADIC", l.DESC_ADIC.trimmed().isEmpty() ? QStringLiteral(" ") : l.DESC_ADIC);
        texto(d, "P_FONDO", QStringLiteral("11"));
        texto(d, "P_ORIG", n.login.OrigenIng);
        texto(d, "P_SAFOLIO", kVacio);
        entero(d, "P_FTEFTO", 1400);
        texto(d, "P_AREACTR", n.Dirigidoa);
        d.execProc();

        // The history is kept by file, so a note without one adds nothing to it. It records the
        // real quantity and price, even when the detail above carries a share of the advance.
        if (conExpediente) {
            StoredProc& h = limpio(DMIngresosCaja->registra_historicodontologia_p);
            texto(h, "P_EXPEDIENTE", n.expediente);
            entero(h, "P_CODIGO", l.CODIGO);
            entero(h, "P_TIPO_PROD", l.TIPO_PROD);
            entero(h, "P_CVE_PROD", l.CVE_PROD);
            entero(h, "P_CAJA", n.login.Caja);
            entero(h, "P_NOTAVTA", n.Nota);
            fecha(h, "P_FECHA", n.fecha);
            texto(h, "P_DESCR", l.DESCRIPCION);
            entero(h, "P_CANT", l.CANT);
            dinero(h, "P_PRECIO", l.PRECIO);
            entero(h, "P_MATRICULA", matricula);
            texto(h, "P_ORIGEN", n.login.OrigenIng);
            texto(h, "P_AREACTR", n.area);
            h.execProc();
        }
    }

    // The finance database gets the note in the note's transaction.
    StoredProc& f = limpio(DMFinanzas->inserta_vw_recibopago);
    // Once per note and after its lines, so the publication runs when the header and the detail
    // are already written. Only box and number are passed.
    entero(f, "V_CAJA", n.login.Caja);
    entero(f, "V_NOTA", n.Nota);
    f.execProc();
}

void RegistroPago::RegistrarIva()
{
    StoredProc& p = limpio(DMIngresosCaja->registraiva);
    entero(p, "CAJA", m_nota.login.Caja);
    entero(p, "NOTA", m_nota.Nota);
    p.execProc();
}

void RegistroPago::Anticipos()
{
    NotaPago& n = m_nota;
    const Currency anticipo = n.formaPago.anticipo;
    const Currency subtotal = n.subtotal();
    // The same test as anticipoTomado, plus the need for a first line, whose description is used
    // below.
    if (n.anticipoArea.trimmed() != QLatin1String("S") || anticipo <= Currency() || anticipo == subtotal
        || n.lineas.empty())
        return;

    // The receipt shows the advance in the first line's description.
    LineaNota& l = n.lineas.front();
    // Kept for restaurarDescripcion. The flag is raised before the work table is touched, so a
    // failure while editing it also restores the line.
    m_descripcionOriginal = l.DESCRIPCION;
    l.DESCRIPCION = l.DESCRIPCION + QStringLiteral(" (PAGO DE ANTICIPO: ") + anticipo.format() + QLatin1Char(')');
    m_descripcionCambiada = true;
    Dataset* ds = DMLocal ? DMLocal->FBDetalleVtas : nullptr;
    // The receipt's lines come from the work table by default, so the new text has to be there as
    // well as in the note. It stays after a successful registration, for the printing that follows
    // the commit.
    if (ds && ds->active()
        && ds->locate(QStringList{QStringLiteral("TIPO_PROD"), QStringLiteral("CVE_PROD")},
                      QVariantList{l.TIPO_PROD, l.CVE_PROD})) {
        ds->edit();
        ds->fieldByName(QStringLiteral("DESCRIPCION")).setAsString(l.DESCRIPCION);
        ds->post();
        if (!ds->autoApply())
            ds->applyUpdates();
        // locate left the cursor on the edited row; it goes back to the first so that whoever
        // reads the table next starts at the top.
        ds->first();
    }

    const bool empresarial = n.ajustes.sector == 0;
    StoredProc& p = limpio(DMOdonto->registra_anticipo_p);
    texto(p, "P_USUARIO", n.login.Usuario);
    entero(p, "P_CAJA", n.login.Caja);
    entero(p, "P_NOTAVTA", n.Nota);
    texto(p, "P_EXPEDIENTE", n.expediente);
    texto(p, "P_PATERNO", n.paterno);
    texto(p, "P_MATERNO", n.materno);
    texto(p, "P_NOMBRE", n.nombre);
    // In sector 0 the advance is recorded without a student, even if the note has one: matrícula 0
    // and an empty name.
    entero(p, "P_MATRICULA", empresarial || !n.conAlumno() ? 0 : *numero(n.matricula));
    texto(p, "P_ALUMNO", empresarial ? kVacio : n.alumno);
    // The whole price and not what was charged: for 1000 with an advance of 300 this gets 1000,
    // while the note's header stored 300.
    dinero(p, "P_IMPORTE", subtotal);
    texto(p, "P_NOMTRATAMIENTO", l.DESCRIPCION);
    // Without a discount the amount comes from the note's pagoAnticipo; from 1 % on it is the
    // advance taken in the payment dialog.
    dinero(p, "P_DESCUENTO", n.Descuento < 1 ? n.pagoAnticipo : anticipo);
    p.execProc();
}

void RegistroPago::Abono()
{
    if (!m_nota.abono)
        return;
    const NotaPago& n = m_nota;
    const AbonoNota& a = *n.abono;
    const Currency importe = n.subtotal();
    const QString reciboPago = recibo(n.login.Caja, n.Nota);
    kadmo::Connection* c = conexionClinica();
    auto sentencia = [c](const QString& sql, const QList<std::pair<QString, QVariant>>& valores) {
        return caja::sentencia(c, sql, valores, QStringLiteral("AbonoRegistro"));
    };
    // The three values that identify one advance. Each statement below starts from this list, so
    // they all act on the same one.
    const QList<std::pair<QString, QVariant>> llave{{QStringLiteral("CAMPUS"), a.campus},
                                                    {QStringLiteral("EXPEDIENTE"), n.expediente.trimmed()},
                                                    {QStringLiteral("RECIBO"), a.reciboAnticipo}};
    // The balance is read again inside the transaction: another box may have been paid
    // against the same advance since the window listed it.
    auto ant = sentencia(QStringLiteral("select saldo from anticipos where campus = :campus and expediente = "
                                        ":expediente and recibo_anticipo = :recibo"),
                         llave);
    ant->open();
    // Exactly one row is required; with none or several it is unclear which balance to reduce. The
    // exception rolls back the whole note, as do the ones below.
    if (ant->recordCount() != 1)
        throw DbError(QStringLiteral("No se encontró el anticipo %1 del expediente %2.")
                          .arg(a.reciboAnticipo, n.expediente.trimmed()));
    const Currency saldoAnterior = ant->fieldByName(QStringLiteral("SALDO")).asCurrency().roundTo(4);
    ant->close();
    // A payment may use up the balance but not exceed it: against 1000, 400 leaves 600, 1000
    // leaves 0, and 1000.01 is refused along with zero and negative amounts.
    if (importe <= Currency() || importe > saldoAnterior)
        throw DbError(QStringLiteral("El abono de %1 no cabe en el saldo de %2 del anticipo %3.")
                          .arg(importe.format(), saldoAnterior.format(), a.reciboAnticipo));
    const Currency saldo = (saldoAnterior - importe).roundTo(4);

    auto upd = sentencia(QStringLiteral("update anticipos set saldo = :saldo where campus = :campus and expediente = "
                                        ":expediente and recibo_anticipo = :recibo"),
                         llave + QList<std::pair<QString, QVariant>>{{QStringLiteral("SALDO"), saldo.toDouble()}});
    upd->execSql();
    // The movements below state the new balance, so they are written only if the advance really
    // was updated.
    if (upd->rowsAffected() != 1)
        throw DbError(QStringLiteral("No se pudo reducir el saldo del anticipo %1.").arg(a.reciboAnticipo));

    sentencia(QStringLiteral("insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, concepto, importe, "
                             "recibopago) values (:campus, :expediente, :recibo, :fecha, :concepto, :importe, :pago)"),
              llave
                  + QList<std::pair<QString, QVariant>>{{QStringLiteral("FECHA"), n.fecha},
                                                        {QStringLiteral("CONCEPTO"), kConceptoAbono},
                                                        {QStringLiteral("IMPORTE"), importe.toDouble()},
                                                        {QStringLiteral("PAGO"), reciboPago}})
        ->execSql();
    // The account statement keeps the balance before and after, so that a reprint can show it as
    // it was. The service type is cut to 25 characters.
    sentencia(QStringLiteral("insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov, "
                             "concepto, importe, saldo, saldo_ant, recibopago, tipo_serv) values (:campus, :recibo, "
                             ":expediente, :matricula, '2', :fecha, :concepto, :importe, :saldo, :saldoant, :pago, "
                             ":tiposerv)"),
              llave
                  + QList<std::pair<QString, QVariant>>{{QStringLiteral("MATRICULA"),
                                                         n.conAlumno() ? *numero(n.matricula) : 0},
                                                        {QStringLiteral("FECHA"), n.fecha},
                                                        {QStringLiteral("CONCEPTO"), kConceptoAbono},
                                                        {QStringLiteral("IMPORTE"), importe.toDouble()},
                                                        {QStringLiteral("SALDO"), saldo.toDouble()},
                                                        {QStringLiteral("SALDOANT"), saldoAnterior.toDouble()},
                                                        {QStringLiteral("PAGO"), reciboPago},
                                                        {QStringLiteral("TIPOSERV"), a.tipoServ.left(25)}})
        ->execSql();
}

void RegistroPago::Prestamo()
{
    // Decided in leerAntes, with the cashier's answer, so nothing is asked while the transaction
    // is open.
    if (!m_prestar)
        return;
    const NotaPago& n = m_nota;
    Dataset* ds = DMOdonto->PrestamoExp;
    // Remembers whether this step opened the dataset: trasConfirmar closes it only in that case
    // and leaves one that was already open as it was.
    if (!ds->active()) {
        ds->open();
        m_prestamosAbiertos = true;
    }
    ds->append();
    ds->fieldByName(QStringLiteral("MATRICULA")).setAsInteger(n.conAlumno() ? *numero(n.matricula) : 0);
    ds->fieldByName(QStringLiteral("CAMPUS")).setAsString(n.login.Cd);
    ds->fieldByName(QStringLiteral("EXPEDIENTE")).setAsString(n.expediente);
    ds->fieldByName(QStringLiteral("NOMBRE")).setAsString(n.nombres());
    ds->fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("PR"));
    ds->fieldByName(QStringLiteral("FECHA_PRESTAMO")).setAsDate(n.fecha);
    ds->fieldByName(QStringLiteral("CENTRO")).setAsString(n.login.Cent);
    ds->fieldByName(QStringLiteral("ALUMNO")).setAsString(n.alumno);
    // Raised before the post, so that a post that fails halfway also makes devolverEstado close
    // the dataset and drop the unsaved row.
    m_prestamoEscrito = true;
    ds->post();
    if (!ds->autoApply())
        ds->applyUpdates();
}

void RegistroPago::Folio()
{
    // The note's number is taken here, as the transaction's first write, under the lock of
    // the box's row: a second workstation on the same box waits for this note to commit or
    // roll back and then takes the next number. The window's number was only a preview.
    Dataset upd(QStringLiteral("FolioNotaRegistro"));
    upd.setConnection(conexionClinica());
    upd.setSql(QStringLiteral("UPDATE datoscaja SET nota_vta = coalesce(nota_vta, 0) + 1 WHERE num_caja = :caja "
                              "RETURNING nota_vta"));
    upd.paramByName(QStringLiteral("CAJA")).setDataType(kadmo::FieldType::Integer);
    upd.paramByName(QStringLiteral("CAJA")).setValue(int(m_nota.login.Caja));
    QVariant siguiente;
    tomarContador(
        [&] {
            // Closed first so that the block can run again from the start, and siguiente is set on
            // each run, so a value from an earlier try does not survive.
            upd.close();
            upd.open();
            siguiente = upd.isEmpty() ? QVariant() : upd.valueAt(1, 0);
        },
        kEsperaDelContador);
    upd.close();
    // The update found no row for this box. Throwing here, before the note has written anything
    // else, avoids registering it under an invented number.
    if (siguiente.isNull())
        throw DbError(QStringLiteral("La caja %1 no está registrada en el catálogo de cajas.").arg(m_nota.login.Caja));
    // The counter holds the next number to give, and RETURNING brings it already raised: a stored
    // 57 comes back as 58 and this note is 57. A rollback undoes the increase too, so the number
    // can be used again.
    m_nota.Nota = siguiente.toInt() - 1;
}

void RegistroPago::GuardarRecibo()
{
    if (!m_acciones.llenarRecibo)
        return;
    // The caller fills the receipt and returns its text to keep; an empty one means there is
    // nothing to store. An exception here rolls the note back, whereas guardarReciboImpreso
    // returning false, for a database with no place for it, does not stop the registration.
    const QByteArray impreso = m_acciones.llenarRecibo(m_nota);
    if (!impreso.isEmpty())
        guardarReciboImpreso(conexionClinica(), m_nota.login.Caja, m_nota.Nota, impreso);
}

ResultadoRegistro registrarNota(NotaPago& nota, const AccionesRegistro& acciones)
{
    // The note is passed by reference and comes back changed on success: its final number, the
    // file opened and the rate used are read from it.
    return RegistroPago(nota, acciones).Registrar();
}

// ---------------------------------------------------------------- orphans

namespace {

// The note numbers of a cash box that one table holds, ascending, of the rows `donde` picks.
QList<int> notasDeLaCaja(kadmo::Connection* c, const QString& tabla, int caja, const QString& donde = QString())
{
    Dataset q(QStringLiteral("NotasDeLaCaja"));
    q.setConnection(c);
    // The table name and the condition go into the SQL as text, so they must be constants of this
    // program; only the box is a bound parameter.
    q.setSql(QStringLiteral("select nota_vta from %1 where num_caja = :caja%2 order by nota_vta")
                 .arg(tabla, donde.isEmpty() ? QString() : QStringLiteral(" and ") + donde));
    q.reopen({{QStringLiteral("CAJA"), caja}});
    QList<int> out;
    // Rows count from 1 but columns from 0.
    for (int fila = 1; fila <= q.recordCount(); ++fila)
        out << q.valueAt(fila, 0).toInt();
    return out;
}

// What `de` holds and `en` holds too (`comun`) or does not, in the order of `de`.
QList<int> filtrar(const QList<int>& de, const QList<int>& en, bool comun)
{
    // With `de` 1, 2, 3 and `en` 2, comun true gives 2 and false gives 1, 3. The set is only for
    // searching, so the order of `de` is kept.
    const QSet<int> hay(en.begin(), en.end());
    QList<int> out;
    for (int n : de)
        if (hay.contains(n) == comun)
            out << n;
    return out;
}

} // namespace

QList<int> publicacionesHuerfanas(int caja)
{
    // Notes published in finance that have no row in the clinic.
    return filtrar(notasDeLaCaja(conexionFinanzas(), QStringLiteral("recibopago"), caja),
                   notasDeLaCaja(conexionClinica(), QStringLiteral("registrovtas"), caja), false);
}

QList<int> publicacionesDeCanceladas(int caja)
{
    // The clinic is read first. A cancellation commits finance before the clinic, so a note
    // seen cancelled here has its copy's mark committed by the time finance is read; read the
    // other way round, a cancellation committing in between would look half done.
    // A receipt already posted to an accounting policy is the accountant's: never touched.
    const QList<int> canceladas = notasDeLaCaja(conexionClinica(), QStringLiteral("registrovtas"), caja,
                                                QStringLiteral("status = 'CA' and coalesce(polizaid, 0) <= 0"));
    // The clinic's list is held in a variable because C++ does not fix the order in which
    // arguments are evaluated; two reads inside the call could run the wrong way round. "is
    // distinct from" also counts a copy with a null status as not cancelled, which a plain <>
    // would drop.
    return filtrar(canceladas,
                   notasDeLaCaja(conexionFinanzas(), QStringLiteral("recibopago"), caja,
                                 QStringLiteral("status is distinct from 'CA'")),
                   true);
}

namespace {

// The notes in force in the clinic, of those `donde` picks, whose copy is marked cancelled.
QList<int> canceladasSoloEnFinanzas(int caja, const QString& donde)
{
    // Finance is read first. A copy seen cancelled there belongs to a cancellation whose
    // clinic side has committed, or is prepared and the read waits for it; read the other way
    // round, a cancellation committing in between would look undone in the clinic.
    const QList<int> copias
        = notasDeLaCaja(conexionFinanzas(), QStringLiteral("recibopago"), caja, QStringLiteral("status = 'CA'"));
    // The finance list must already be read at this point, so it cannot be moved into this call as
    // an argument. A clinic note with a null status counts as in force.
    return filtrar(notasDeLaCaja(conexionClinica(), QStringLiteral("registrovtas"), caja,
                                 QStringLiteral("status is distinct from 'CA' and ") + donde),
                   copias, true);
}

} // namespace

QList<int> publicacionesCanceladasEnVigor(int caja)
{
    // Notes without a policy. Together with contabilizadasCanceladasEnFinanzas it splits the same
    // mismatch in two by polizaid, with no note in both: a null or 0 falls here and 15 falls
    // there.
    return canceladasSoloEnFinanzas(caja, QStringLiteral("coalesce(polizaid, 0) <= 0"));
}

QList<int> contabilizadasCanceladasEnFinanzas(int caja)
{
    return canceladasSoloEnFinanzas(caja, QStringLiteral("polizaid > 0"));
}

QList<int> notasSinPublicar(int caja)
{
    // The reverse of publicacionesHuerfanas: notes the clinic holds, cancelled ones included, that
    // have no copy in finance.
    return filtrar(notasDeLaCaja(conexionClinica(), QStringLiteral("registrovtas"), caja),
                   notasDeLaCaja(conexionFinanzas(), QStringLiteral("recibopago"), caja), false);
}

} // namespace caja
