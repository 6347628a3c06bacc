/*
 * Joins the payment window to the payment, admission and student dialogs, the registration of
 * notes and the printing of receipts. conectar installs the window's hooks; its main button then
 * leads to registrarPago for a new note or to reimprimir for a consulted one. Registering gathers
 * the window into a NotaPago, obtains the payment, saves and then restarts the window. Consulting
 * reads a note, writes it into the window and remembers it in a table keyed by window, which
 * reprinting and the payment view read back. The dialogs are shared single instances, so each is
 * tied to a window before it runs and released afterwards.
 */
#include "client/caja/enlacecaja.h"

#include "client/caja/contexto.h"
#include "client/caja/lineasventa.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm401_3.h"
#include "client/caja/tfrm404.h"
#include "client/caja/tfrmalumnos.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmmessage.h"
#include "client/shell/ventanas.h"
#include "platform/data/dberror.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <exception>
#include <memory>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;

namespace caja {

namespace {

// Built on the first call, so the settings can be used whatever the order in which other globals
// are initialised.
SalidaRecibos& salida()
{
    static SalidaRecibos s;
    return s;
}

// The note each open payment window shows in consult mode.
QHash<const TFRM401*, NotaConsultada>& mostradas()
{
    // The key is the address of the window, so an entry has to go when its window is destroyed; a
    // later window at the same address would otherwise find a note it never showed.
    // mostrarNotaConsultada sets up that removal.
    static QHash<const TFRM401*, NotaConsultada> m;
    return m;
}

QString imagen16(const QString& archivo)
{
    return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\") + archivo);
}

// A null box reads as empty text.
QString texto(const QLineEdit* e) { return e ? e->text() : QString(); }

// The benefit class the note is registered with: the one the window loaded last.
int clasePrestacion()
{
    kadmo::Dataset* p = DMIngresosCaja ? DMIngresosCaja->Prestaciones1 : nullptr;
    if (p && p->active() && !p->isEmpty())
        return p->fieldByName(QStringLiteral("PRESTACION")).asInteger();
    // Class 1 stands in when no benefit row is loaded.
    return 1;
}

QString descripcionPrestacion()
{
    kadmo::Dataset* p = DMIngresosCaja ? DMIngresosCaja->Prestaciones1 : nullptr;
    if (p && p->active() && !p->isEmpty())
        return p->fieldByName(QStringLiteral("DESCRIPCION")).asString().trimmed();
    return QString();
}

// The control row's exchange rate, as the registration records it. A failed read reaches
// the caller: a receipt must not print a rate of 0 that nobody registered.
Currency tipoCambioActual()
{
    kadmo::Dataset* t = DMIngresosCaja ? DMIngresosCaja->TipoCambio : nullptr;
    if (!t)
        return Currency();
    // A dataset already open is not read again, so the rate is the one it holds now.
    if (!t->active())
        t->open();
    if (!t->isEmpty())
        return t->fieldByName(QStringLiteral("TIPO_CAM")).asCurrency();
    // With no module or no control row the rate is zero, which differs from a failed read: that
    // one throws.
    return Currency();
}

QString campusDeLaCaja()
{
    kadmo::Dataset* c = DMIngresosCaja ? DMIngresosCaja->DatosCaja1 : nullptr;
    if (c && c->active() && !c->isEmpty())
        return c->fieldByName(QStringLiteral("CAMPUS")).asString().trimmed();
    return QString();
}

void avisoExpediente(const QString& textoAviso, const QString& etiqueta, const QString& expediente)
{
    // Without the message form the three texts are joined into one ordinary message. With it,
    // show() returns at once and does not wait for the cashier.
    if (!FRMMessage) {
        Messages::information(textoAviso + QLatin1Char(' ') + etiqueta + QLatin1Char(' ') + expediente);
        return;
    }
    FRMMessage->Label1->setText(textoAviso);
    FRMMessage->Label2->setText(etiqueta);
    FRMMessage->Label3->setText(expediente);
    FRMMessage->show();
    FRMMessage->raise();
}

// After a registration or a reprint: the window starts over with the box's next note.
void reiniciarVentana(TFRM401& w)
{
    // FormCreate comes last, so that it starts from the cleared flag, saved file number and
    // option. GuardarExp belongs to the login and is not private to this window.
    w.Ban_FP = false;
    login().GuardarExp = QString();
    w.RadioGroup1->setItemIndex(0);
    w.FormCreate();
}

// The copies of a filled receipt, to the printer or the preview as Recibos decides.
void imprimirCopias(ReciboPago& recibo, const DatosRecibo& datos)
{
    // A copy, because the previews put into it below live just until this function returns; the
    // shared settings must not keep pointers to them.
    SalidaRecibos s = salida();
    // A workstation without any printer still lets the cashier see (and save) the copies:
    // they open in the print preview instead of going nowhere.
    // A receipt is a narrow page: its preview opens at the page's width, readable at once.
    kadmo::ReportPreviewOptions anchoDePagina;
    anchoDePagina.pageWidth = true;
    // Declared outside the if because `s` holds a plain pointer to it that Recibos still has to
    // use.
    std::unique_ptr<kadmo::PreviewSink> vistaSinImpresora;
    // A configured printer sink is kept as it is. While output is being recorded no preview is
    // made, and the sink stays null for Recibos to deal with.
    if (!s.impresora && !RecordingSink::capturing() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        vistaSinImpresora = std::make_unique<kadmo::PreviewSink>(anchoDePagina, kadmo::ReportPrinterSettings{}, FRM000);
        s.impresora = vistaSinImpresora.get();
    }
    std::unique_ptr<kadmo::PreviewSink> vistaDuplicados;
    // The preview output gets its own sink, apart from the one that may be replacing the printer.
    if (!s.vista && !RecordingSink::capturing()) {
        vistaDuplicados = std::make_unique<kadmo::PreviewSink>(anchoDePagina, kadmo::ReportPrinterSettings{}, FRM000);
        s.vista = vistaDuplicados.get();
    }
    Recibos(recibo, datos, s);
}

// Taken by value, so LeerNotaRecibo works on this copy and the caller's data stays as it was. The
// note must be read before Ticket fills the receipt from it.
void imprimirRecibo(DatosRecibo datos)
{
    ReciboPago recibo;
    LeerNotaRecibo(datos);
    Ticket(recibo, datos);
    imprimirCopias(recibo, datos);
}

// The copies of what a receipt printed, with the note's number and service.
void imprimirImpreso(const ReciboImpreso& impreso, const DatosRecibo& datos)
{
    ReciboPago recibo;
    DatosRecibo d = datos;
    d.servicio = impreso.servicio;
    // In a consultation the note is read again and the kept receipt goes through TicketDuplicado.
    // Right after a registration the kept receipt is put in place directly.
    if (d.consultando) {
        LeerNotaRecibo(d);
        TicketDuplicado(recibo, impreso, d);
    } else {
        ponerReciboImpreso(recibo, impreso);
    }
    imprimirCopias(recibo, d);
}

} // namespace

// The sinks are held by pointer and remain the caller's, so they must live as long as these
// settings are in use.
void setSalidaRecibos(const SalidaRecibos& s) { salida() = s; }

SalidaRecibos salidaRecibos() { return salida(); }

// ---------------------------------------------------------------- registering

NotaPago notaDeLaVentana(TFRM401& w, const ValoresFormaPago& pago)
{
    // Takes a snapshot of the window, the login's register and the working lines. registrarPago
    // calls it twice, first with an empty payment to decide how the note is paid and then with the
    // real one.
    NotaPago n;
    n.Nota = w.Nota;
    n.fecha = w.DateEdit1->date();
    n.campusCaja = campusDeLaCaja();
    n.MP = w.MP;
    n.Dirigidoa = w.Dirigidoa;
    n.TipoServ = w.TipoServ;
    n.prestacion = clasePrestacion();
    n.Descuento = w.Descuento;
    n.Presta = w.Presta;
    n.Empleado = w.Empleado;
    n.numEmpleado = texto(w.Edit8);
    n.nombreEmpleado = texto(w.Edit9);
    n.expediente = texto(w.Edit2);
    n.paterno = texto(w.Edit3);
    n.materno = texto(w.Edit4);
    n.nombre = texto(w.Edit5);
    // A blank enrolment number is registered as "0", the same value registrarPago writes in the
    // box.
    n.matricula = texto(w.Edit6).trimmed().isEmpty() ? QStringLiteral("0") : texto(w.Edit6);
    n.alumno = texto(w.Edit7);
    n.tipoProd = w.tipoProd();
    n.anticipoArea = w.anticipoArea();
    n.area = w.areaAtencion();
    n.admision.panelNacimiento = w.panelNacimientoVisible();
    // An unknown age is recorded as 0.
    n.admision.edad = w.edad().value_or(0);
    n.admision.sexo = w.sexo();
    n.admision.fechaNac = w.DateEdit2->date();
    n.admision.TipoPaciente = w.TipoPaciente;
    // The opening data is read from the admission dialog as it stands now, and just for notes
    // directed to "AE". For the rest `apertura` keeps its defaults.
    if (QString(w.Dirigidoa) == QLatin1String("AE") && FRM401_1) {
        n.apertura.folio = FRM401_1->folioAdmision();
        n.apertura.prestacion = FRM401_1->prestacion();
        n.apertura.numEmpleado = FRM401_1->numEmpleado();
        n.apertura.empleado = FRM401_1->empleadoNombre();
        n.apertura.dependencia = FRM401_1->dependenciaDescripcion();
        kadmo::Dataset* a = DMOdonto ? DMOdonto->AdmisionesAU : nullptr;
        if (a && a->active() && !a->isEmpty())
            n.apertura.nombrePaciente = a->fieldByName(QStringLiteral("NOMBREPACIENTE")).asString().trimmed();
    }
    n.FolAdm = w.FolAdm;
    n.prestacionVentana = w.prestacion();
    n.importeTotalVentana = w.importeTotal();
    n.pagoAnticipo = w.anticipo();
    // The lines come from the shared working set and not from `w`, so that set must belong to this
    // window when the note is gathered.
    n.lineas = lineasDeTrabajo();
    n.formaPago = pago;
    n.Prestar = w.Prestar;
    return n;
}

VistaRecibo vistaDelRecibo(TFRM401& w)
{
    // Gathers what the receipt takes from the screen and the note does not carry. With these
    // values apart, reciboDeLaNota can also build a receipt from a note without a window.
    VistaRecibo v;
    v.servicio = w.ComboBox1->currentText();
    v.centro = w.Label3a->text();
    v.clasificacion = w.descrArea();
    // isHidden reports whether the panel itself was hidden. isVisible would also be false whenever
    // the window around it is not on screen.
    v.lugarVisible = !w.Panel3->isHidden() && !w.areaAtencion().isEmpty();
    v.lugarAtencion = w.descrAreaAtencion();
    v.lineaEmpleado = !w.Panel7->isHidden();
    v.empleado = w.Label18a->text();
    v.dependencia = w.Label19a->text();
    v.clasePrestacion = descripcionPrestacion();
    return v;
}

DatosRecibo reciboDeLaNota(const NotaPago& n, const VistaRecibo& v)
{
    DatosRecibo d;
    d.consultando = false;
    d.caja = login().Caja;
    d.nota = n.Nota;
    // The rate fixed in the note wins, even if the control row has changed since. A note whose
    // payment did not come from the dialog has none, and takes the current one.
    d.tipoCambio = n.tipoCambio ? *n.tipoCambio : tipoCambioActual();
    d.servicio = v.servicio;
    d.centro = v.centro;
    d.clasificacion = v.clasificacion;
    d.areaAnticipo = n.anticipoArea == QLatin1String("S");
    d.lugarVisible = v.lugarVisible;
    d.lugarAtencion = v.lugarAtencion;
    d.expediente = n.expediente;
    d.folAdm = n.FolAdm;
    // The admission number is taken from the data module for notes directed to "AD"; the others
    // carry 0.
    d.folioAdmision = (n.Dirigidoa == QLatin1String("AD") && DMOdonto) ? DMOdonto->FolAdm : 0;
    d.paterno = n.paterno;
    d.materno = n.materno;
    d.nombre = n.nombre;
    d.matricula = n.matricula;
    d.alumno = n.alumno;
    d.numEmpleado = n.numEmpleado;
    d.nombreEmpleado = n.nombreEmpleado;
    d.lineaEmpleado = v.lineaEmpleado;
    d.empleado = v.empleado;
    d.dependencia = v.dependencia;
    d.clasePrestacion = v.clasePrestacion;
    d.descuento = n.Descuento;
    // The subtotal is added up from the note's lines, while the benefit and the total below are
    // the figures the window showed.
    d.subtotalLineas = n.subtotal();
    d.prestacion = n.prestacionVentana;
    d.iva = Currency();
    d.importeTotal = n.importeTotalVentana;
    d.formaPago = n.formaPago;
    d.cajero = login().NombreCorto;
    return d;
}

DatosRecibo reciboDeLaNota(TFRM401& w, const NotaPago& n) { return reciboDeLaNota(n, vistaDelRecibo(w)); }

// Runs the whole registration: numbers the note, obtains the payment, saves, prints and restarts
// the window. The button is switched off first so that a second click cannot start another
// registration. Each early return hands it back through habilitarRegistrar; the normal end
// restarts the window instead.
ResultadoRegistro registrarPago(TFRM401& w)
{
    ResultadoRegistro r;
    // Preparation.
    w.BitBtn1->setEnabled(false);
    // toInt gives 0 for text that is not a number.
    w.Nota = w.Edit1->text().trimmed().toInt();
    if (w.Edit6->text().trimmed().isEmpty())
        w.Edit6->setText(QStringLiteral("0"));

    // Payment.
    NotaPago probe = notaDeLaVentana(w, ValoresFormaPago());
    ValoresFormaPago pago;
    // When this test holds, the payment is worked out from the subtotal of the lines and no dialog
    // opens. Otherwise the cashier fills in the payment dialog.
    if (usaFormaPagoCienPorCiento(probe)) {
        pago = formaPagoCienPorCiento(probe.subtotal());
    } else {
        if (!FRM401_3) {
            Messages::information(TFRM401::NoDisponible);
            w.habilitarRegistrar();
            return r;
        }
        // The dialog must know its window before it runs. Its values are read while that link is
        // still set, and the link is cut on both outcomes, before acceptance is tested.
        FRM401_3->setOrigen(&w);
        kadmo::Modal::exec(FRM401_3);
        pago = FRM401_3->valores();
        FRM401_3->setOrigen(nullptr);
        if (!pago.aceptado) {
            // Backed out of the payment: the cashier is where the dialog was opened from.
            w.habilitarRegistrar();
            // habilitarRegistrar may leave the button off, and a disabled button cannot take the
            // focus.
            if (w.BitBtn1->isEnabled())
                w.BitBtn1->setFocus();
            return r;
        }
    }

    // Gathered again instead of completing the first note, so it carries what the window holds
    // after the dialog closed.
    NotaPago nota = notaDeLaVentana(w, pago);
    // The rate the dialog converted the dollars with is the note's: the control row may
    // have changed since the dialog opened.
    if (!usaFormaPagoCienPorCiento(probe))
        nota.tipoCambio = pago.tipoCambio;
    // The receipt is filled inside the note's transaction and kept with it; the copies
    // print, after the commit, exactly what was kept.
    const AccionesRegistro acciones
        = accionesConRecibo([&w](const NotaPago& n) { return reciboDeLaNota(w, n); }, nullptr);
    // The actions capture the window by reference, so `w` has to stay alive until this call
    // returns.
    r = registrarNota(nota, acciones);
    if (r.discoLleno) {
        // Nothing of the note was kept and nothing is wrong with it: the cashier registers it
        // again, as typed, once the administrator has freed space.
        w.Ban_FP = false;
        w.habilitarRegistrar();
        if (w.BitBtn1->isEnabled())
            w.BitBtn1->setFocus();
        return r;
    }
    // Any result other than a full disk restarts the window, so a caller learns the outcome from
    // the value returned and not from the screen.
    reiniciarVentana(w);
    return r;
}

// Packs the steps a registration calls back: filling the receipt, printing it, telling of the file
// and refreshing the main window. `datos` and `lineas` are copied into the callbacks, so what they
// capture by reference must outlive the result. `lineas` may be empty, and the receipt then gets
// no lines set from here.
AccionesRegistro accionesConRecibo(std::function<DatosRecibo(const NotaPago&)> datos,
                                   std::function<QList<QVariantMap>(const NotaPago&)> lineas)
{
    AccionesRegistro acciones;
    // The two callbacks are separate copies of their captures; the shared pointer lets the
    // printing one see the receipt the filling one kept.
    auto impreso = std::make_shared<std::optional<ReciboImpreso>>();
    acciones.llenarRecibo = [datos, lineas, impreso](const NotaPago& n) {
        DatosRecibo d = datos(n);
        ReciboPago recibo;
        // Set before the note is read and the ticket is filled, so the lines are already in the
        // receipt when Ticket works on it.
        if (lineas)
            recibo.setLineas(lineas(n));
        LeerNotaRecibo(d);
        Ticket(recibo, d);
        *impreso = reciboImpreso(recibo, d.servicio);
        // The value returned is the same receipt that was just kept, so what is stored and what is
        // printed agree.
        return (*impreso)->toJson();
    };
    acciones.imprimir = [datos, impreso](const NotaPago& n) {
        // Empty if no receipt was kept by the filling step; the receipt is then built from the
        // note at this point.
        if (!*impreso) {
            imprimirRecibo(datos(n));
            return;
        }
        // The register and the note number are enough here: the content comes from the kept
        // receipt, and imprimirImpreso takes the service from it as well.
        DatosRecibo d;
        d.caja = login().Caja;
        d.nota = n.Nota;
        imprimirImpreso(**impreso, d);
    };
    acciones.avisoExpediente = avisoExpediente;
    acciones.actualizarCaja = [] {
        if (FRM000)
            FRM000->ActualizarHoy();
    };
    return acciones;
}

// ---------------------------------------------------------------- consulting

void entrarConsulta(TFRM401& w)
{
    // Forgotten before the read, so that if the list fails to open, no earlier note can be
    // reprinted from this window.
    mostradas().remove(&w);
    try {
        abrirNotasCaja();
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer la lista de notas de la caja de la base de datos."),
                          e.message());
        return;
    }
    w.mostrarNotas(DMIngresosCaja->CargaRegistrovtas);
}

namespace {

void ponerDinero(QLineEdit* e, Currency v)
{
    if (e)
        e->setText(v.format());
}

// The consulted note into the window's boxes, lines and totals.
void aplicarNota(TFRM401& w, const NotaConsultada& n)
{
    // Has to run before anything is written. The student and employee boxes below are filled just
    // when the note has those data; otherwise they show what Limpiar left.
    w.Limpiar();
    w.TS = n.ts;
    w.Recibo = n.recibo;
    w.NoPoliza = n.noPoliza;
    w.Edit1->setText(QString::number(n.nota));
    w.Nota = n.nota;

    // An item outside the list leaves no service selected. Choosing one from code closes no
    // drop-down, so ComboBox1CloseUp is called by hand to do what a cashier's choice would. It
    // goes before the area and the place, which are applied on top of it.
    if (n.itemServicio >= 0 && n.itemServicio < w.ComboBox1->count()) {
        w.ComboBox1->setCurrentIndex(n.itemServicio);
        w.ComboBox1CloseUp();
    } else {
        w.ComboBox1->setCurrentIndex(-1);
    }
    w.ComboBox1->setEnabled(false);
    if (n.areaEncontrada)
        w.elegirAreaVenta(n.tipoProd);
    w.ComboBox2->setEnabled(false);
    if (n.lugarVisible) {
        w.elegirLugar(n.area);
        w.ComboBox3->setEnabled(false);
    } else {
        w.Panel3->hide();
    }

    w.Edit2->setText(n.expediente);
    w.Edit3->setText(n.paterno);
    w.Edit4->setText(n.materno);
    w.Edit5->setText(n.nombre);
    w.FolAdm = n.folAdm;
    if (n.origenVisible)
        w.mostrarOrigen(QStringLiteral("Origen del Expediente:"), n.origen);
    if (!n.matricula.isEmpty()) {
        w.Edit6->setText(n.matricula);
        w.Edit7->setText(n.alumno);
    }
    // An employee number of 0 means the note has no employee, and the row is left alone.
    if (n.numEmplFila != 0) {
        w.Edit8->setText(QString::number(n.numEmplFila));
        w.Edit9->setText(n.empleadoFila);
        w.Panel11->setEnabled(false);
        if (n.filaEmpleadoAlFrente)
            w.PanelPagador->setCurrentWidget(w.Panel11);
    }
    w.Combobox5->setText(n.etiquetaPrestacion);
    w.Presta = n.prestacion;
    w.Empleado = n.Empleado;
    w.NEmpleado = n.NEmpleado;
    if (n.lineaEmpleadoVisible)
        w.mostrarEmpleado(n.lineaEmpleado, n.dependencia);

    // The lines go in first and the discount, benefit and total after them, taken from the
    // consulted note so that its own figures are what remains on screen.
    escribirLineas(n);
    w.Descuento = n.Descuento;
    w.Label15->setText(n.Label15);
    w.setPrestacion(n.prestacionVentana);
    w.setImporteTotal(n.importeTotalVentana);
    if (n.lineaAnticipoVisible)
        w.mostrarAnticipo(n.pagoAnticipo);
    else
        w.ocultarAnticipo();
    ponerDinero(w.CEdit2, Currency());

    // A note without a valid date leaves the box with the date it had.
    if (n.fecha.isValid())
        w.DateEdit1->setDate(n.fecha);
    // The same button now reprints: the hook set by conectar looks at consultando() to choose.
    // Both buttons are enabled here, and mostrarNota switches them off again for a cancelled note.
    w.BitBtn1->setText(QStringLiteral("&Imprimir Recibo"));
    w.BitBtn1->setEnabled(true);
    w.SpeedButton1->setEnabled(false);
    w.BitBtn4->setEnabled(true);
    w.Panel0a->setEnabled(false);
    w.Panel0b->setEnabled(false);
    w.Panel0c->setEnabled(false);
}

} // namespace

bool mostrarNotaConsultada(TFRM401& w, const NotaConsultada& n)
{
    // The note is recorded only once aplicarNota has finished, so notaMostrada does not return a
    // note that is half on screen. A database error midway leaves the window with no recorded
    // note.
    mostradas().remove(&w);
    try {
        aplicarNota(w, n);
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo mostrar la nota %1; no se leyeron todos sus datos de la base de "
                                         "datos.")
                              .arg(n.nota),
                          e.message());
        return false;
    }
    mostradas().insert(&w, n);
    // Captures the address as a key and does not touch the window, which is already being
    // destroyed by then. Showing several notes adds several connections; removing an absent key
    // does nothing.
    QObject::connect(&w, &QObject::destroyed, [p = &w] { mostradas().remove(p); });
    return true;
}

// Every nullopt returned here follows a message to the user, so callers can simply stop. The
// reading function is a parameter, which lets a window supply its own; it receives the register
// and the note number.
std::optional<NotaConsultada> leerYMostrarNota(TFRM401& w, int numero, bool sinDatos,
                                               const std::function<NotaConsultada(int, int)>& consultar)
{
    if (sinDatos) {
        Messages::warning(QStringLiteral("Se necesita más información para realizar la busqueda de notas, presione "
                                         "cualquier tecla para continuar."));
        return std::nullopt;
    }
    NotaConsultada n;
    try {
        n = consultar(login().Caja, numero);
    } catch (const kadmo::DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer la nota de la base de datos."), e.message());
        return std::nullopt;
    }
    if (!n.encontrada) {
        Messages::warning(n.error);
        return std::nullopt;
    }
    if (!mostrarNotaConsultada(w, n))
        return std::nullopt;
    return n;
}

// The search is refused when the number is not positive and the box is blank. Text such as "abc"
// converts to 0 but the box is not blank, so it goes on to the lookup with 0.
void mostrarNota(TFRM401& w, int numero)
{
    const std::optional<NotaConsultada> leida
        = leerYMostrarNota(w, numero, numero <= 0 && w.Edit1->text().trimmed().isEmpty(), consultarNota);
    if (!leida)
        return;
    const NotaConsultada& n = *leida;
    // The lock of a cancelled note holds however the note was chosen.
    if (n.cancelada) {
        // Must follow the display of the note, because aplicarNota has just enabled these two
        // buttons.
        w.BitBtn1->setEnabled(false);
        w.BitBtn4->setEnabled(false);
        w.PanelCancelado->show();
        Messages::information(
            QStringLiteral("Esta nota ya se encuentra cancelada, presione cualquier tecla para continuar."),
            QStringLiteral("Información"));
    } else {
        w.PanelCancelado->hide();
        w.BitBtn1->setIcon(QIcon(imagen16(QStringLiteral("1.bmp"))));
    }
    if (w.DBGrid1)
        w.DBGrid1->setFocus();
}

// The pointer leads into the shared table and may stop being valid once a note is added or
// removed. Whoever needs the note across such a change has to copy it, as reimprimir does.
const NotaConsultada* notaMostrada(const TFRM401& w)
{
    auto it = mostradas().constFind(&w);
    return it == mostradas().constEnd() ? nullptr : &it.value();
}

void verFormaPago(TFRM401& w)
{
    // With no consulted note the dialog still opens. A cancelled one stops here except in the
    // cancellation window.
    const NotaConsultada* n = notaMostrada(w);
    // The cancellation window still shows how a cancelled note was paid.
    if (n && n->cancelada && !w.esCancelacion())
        return;
    if (!FRM401_3) {
        Messages::information(TFRM401::NoDisponible);
        return;
    }
    // The flag stays on while the dialog shows a payment for viewing and goes off again when it
    // closes. The controls are disabled before and enabled after for the same reason:
    // registrarPago uses this very dialog for entering payments.
    w.Ban_FP = true;
    FRM401_3->setOrigen(&w);
    FRM401_3->DisableControls();
    FRM401_3->BitBtn2->setFocus();
    kadmo::Modal::exec(FRM401_3);
    FRM401_3->setOrigen(nullptr);
    w.Ban_FP = false;
    FRM401_3->EnableControls();
}

DatosRecibo reciboDeLaConsulta(TFRM401& w, const NotaConsultada& nota)
{
    // The payment read with the note is the fallback for when the dialog does not exist.
    ValoresFormaPago pago = nota.formaPago;
    if (FRM401_3) {
        w.Ban_FP = true;
        FRM401_3->setOrigen(&w);
        // Called by hand because the dialog is not shown here. It needs the flag and the window
        // set first, and valores() is read before either is undone.
        FRM401_3->FormActivate();
        pago = FRM401_3->valores();
        FRM401_3->setOrigen(nullptr);
        w.Ban_FP = false;
    }

    DatosRecibo d;
    d.consultando = true;
    d.caja = login().Caja;
    d.nota = nota.nota;
    d.tipoCambio = nota.tipoCambio;
    d.servicio = w.ComboBox1->currentText();
    d.centro = w.Label3a->text();
    d.clasificacion = nota.areaVenta;
    d.areaAnticipo = nota.areaConAnticipo;
    d.lugarVisible = nota.lugarVisible;
    d.lugarAtencion = nota.lugar;
    d.expediente = nota.expediente;
    d.folAdm = nota.folAdm;
    d.folioAdmision = nota.dirigidoa == QLatin1String("AD") ? nota.folAdm : 0;
    d.paterno = nota.paterno;
    d.materno = nota.materno;
    d.nombre = nota.nombre;
    // Student and employee come from the boxes aplicarNota filled. reimprimir turns a blank Edit6
    // into "0" before this runs, so the receipt carries that "0".
    d.matricula = w.Edit6->text();
    d.alumno = w.Edit7->text();
    d.numEmpleado = w.Edit8->text();
    d.nombreEmpleado = w.Edit9->text();
    d.lineaEmpleado = nota.lineaEmpleadoVisible;
    d.empleado = nota.lineaEmpleado;
    d.dependencia = nota.dependencia;
    d.clasePrestacion = nota.etiquetaPrestacion;
    d.descuento = nota.Descuento;
    d.subtotalLineas = nota.subtotalLineas;
    d.prestacion = nota.prestacionVentana;
    d.importeTotal = nota.importeTotalVentana;
    d.ts = nota.ts;
    d.formaPago = pago;
    d.saldoAnticipo = nota.edoctaSaldo;
    d.abonoImporte = nota.abonoImporte;
    d.abonoSaldo = nota.abonoSaldo;
    d.cajero = login().NombreCorto;
    return d;
}

// Prints the note the window is showing, then restarts the window whether the printing succeeded
// or failed. With no note shown, or a cancelled one, it just switches the button off.
void reimprimir(TFRM401& w)
{
    const NotaConsultada* n = notaMostrada(w);
    if (!n || n->cancelada) {
        w.BitBtn1->setEnabled(false);
        return;
    }
    // Copied because the table entry may go while the receipt is being built or previewed, and is
    // removed below in any case.
    const NotaConsultada nota = *n;
    w.BitBtn1->setEnabled(false);
    w.Nota = w.Edit1->text().trimmed().toInt();
    if (w.Edit6->text().trimmed().isEmpty())
        w.Edit6->setText(QStringLiteral("0"));

    try {
        // The receipt kept with the note prints again as it was; a note of before is
        // rebuilt from its rows.
        if (const std::optional<ReciboImpreso> impreso = leerReciboImpreso(login().Caja, nota.nota)) {
            // Marked as a consultation, which makes imprimirImpreso read the note and print the
            // kept receipt as a duplicate.
            DatosRecibo d;
            d.consultando = true;
            d.caja = login().Caja;
            d.nota = nota.nota;
            imprimirImpreso(*impreso, d);
        } else {
            imprimirRecibo(reciboDeLaConsulta(w, nota));
        }
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo imprimir el recibo de la nota %1.").arg(nota.nota),
                          QString::fromUtf8(e.what()));
    }
    // Removed before the restart, so the emptied window no longer counts as showing that note.
    mostradas().remove(&w);
    reiniciarVentana(w);
}

// ---------------------------------------------------------------- wiring

void conectar(TFRM401& w)
{
    // The hooks receive the window as an argument and capture nothing, so they hold no pointer
    // that could outlive it.
    w.mostrarApertura = [](TFRM401& v) {
        if (!FRM401_1) {
            Messages::information(TFRM401::NoDisponible);
            return;
        }
        FRM401_1->setDestino(&v);
        const int r = kadmo::Modal::exec(FRM401_1);
        // Only an admission handed over with the main button counts; one chosen before
        // "&Cerrar Ventana" does not.
        if (r == QDialog::Accepted && FRM401_1->folioAdmision() > 0)
            v.setEdadApertura(FRM401_1->edadAdmision());
        else
            v.setEdadApertura(std::nullopt);
        // The dialog outlives this use, so it must not keep a pointer to the window it served.
        FRM401_1->setDestino(nullptr);
    };
    w.mostrarAlumnos = [](TFRM401& v, const QString& encabezado) {
        if (!FRMAlumnos) {
            Messages::information(TFRM401::NoDisponible);
            return;
        }
        FRMAlumnos->setDestino(&v);
        FRMAlumnos->Label1->setText(encabezado);
        kadmo::Modal::exec(FRMAlumnos);
        FRMAlumnos->setDestino(nullptr);
    };
    // One button does both jobs, and the window's mode at the moment of the click decides which.
    w.alRegistrar = [](TFRM401& v) {
        if (v.consultando())
            reimprimir(v);
        else
            registrarPago(v);
    };
    w.alConsultar = [](TFRM401& v) { entrarConsulta(v); };
    w.alElegirNota = [](TFRM401& v) {
        kadmo::Dataset* lista = DMIngresosCaja ? DMIngresosCaja->CargaRegistrovtas : nullptr;
        if (!lista || !lista->active() || lista->isEmpty())
            return;
        // Takes the number from the current row of the list, so the list must be positioned on the
        // chosen note before this hook runs.
        const int nota = lista->fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
        v.Edit1->setText(QString::number(nota));
        mostrarNota(v, nota);
    };
    w.alEnterNota = [](TFRM401& v) {
        kadmo::Dataset* lista = DMIngresosCaja ? DMIngresosCaja->CargaRegistrovtas : nullptr;
        const int typed = v.Edit1->text().trimmed().toInt();
        if (typed > 0 && lista && lista->active()) {
            // locate also moves the list to the note. Record numbers start at 1 and box items at
            // 0, so the third record selects item 2. A note that is not in the list is still
            // looked up below.
            if (lista->locate(QStringLiteral("NOTA_VTA"), typed))
                v.ComboBox1a->setCurrentIndex(lista->recNo() - 1);
        }
        mostrarNota(v, typed);
    };
    w.alFormaPago = [](TFRM401& v) { verFormaPago(v); };
}

void registrarVentanaPagos()
{
    // The cancellation window is registered from here as well, so one call sets up both.
    registrarVentanaCancelacion();
    ventanas::registrarFabrica(QStringLiteral("TFRM401"), [] {
        auto* w = new TFRM401(nullptr);
        // Wired before it is handed over, so a window from this factory has its hooks from the
        // start.
        conectar(*w);
        return static_cast<QWidget*>(w);
    });
    // The program's end names a note typed and not registered: the window itself does not ask
    // once the program is going.
    ventanas::registrarCaptura(QStringLiteral("TFRM401"), [](QWidget* ventana) {
        // A widget of another class, or a null one, gives an empty text, the same as nothing
        // pending.
        const auto* w = qobject_cast<TFRM401*>(ventana);
        return w ? w->capturaPendiente() : QString();
    });
}

} // namespace caja
