#include "client/caja/consultanota.h"

#include "client/caja/tfrm401.h"

#include "client/caja/contexto.h"
#include "client/caja/registropago.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"

#include <array>
#include <cmath>

using kadmo::Currency;
using kadmo::Dataset;

namespace caja {

namespace {

// A stored service type is the item's text from its sixth character on, so its first
// three letters tell the item.
constexpr std::array<const char*, 15> kPrefijos{
    {"ADM", "APE", "SER", "ESP", "OTR", "PUB", "LAB", "ALU", "CUR", "VAR", "BIB", "MAE", "EXA", "PRO", "ABO"}};

QString texto(Dataset* ds, const char* campo) { return ds->fieldByName(QLatin1String(campo)).asString().trimmed(); }

int entero(Dataset* ds, const char* campo) { return ds->fieldByName(QLatin1String(campo)).asInteger(); }

Currency dinero(Dataset* ds, const char* campo) { return ds->fieldByName(QLatin1String(campo)).asCurrency(); }

bool esUno(const QString& codigo, std::initializer_list<const char*> codigos)
{
    for (const char* c : codigos)
        if (codigo == QLatin1String(c))
            return true;
    return false;
}

bool firebird() { return liveSettings().engine() == QLatin1String("Firebird"); }

// The patient file is looked up as the payment window looks it up.
QString sqlExpediente(bool fb) { return TFRM401::sqlExpediente(fb); }

QString formatoTipoCambio(Currency tc)
{
    QString s = tc.format();
    const int i = s.indexOf(QLatin1Char('$'));
    if (i >= 0)
        s.insert(i + 1, QLatin1Char(' '));
    return s;
}

// The payer of a file note: the file of the patient row in the login campus, its
// origin, its admission's names and assigned student.
struct ExpedienteLeido {
    int numEmpl = 0;         // the file's employee number, 0 when the file was not found
    bool claseLeida = false; // Prestaciones1 holds the file's class
};
ExpedienteLeido Expedientes1(NotaConsultada& n, const QString& expediente)
{
    ExpedienteLeido r;
    const LoginContext& lg = login();
    // A file note without a file number would match every file of the campus by prefix.
    if (expediente.isEmpty())
        return r;

    Dataset* expe = DMOdonto->Expe;
    expe->close();
    expe->setSql(sqlExpediente(firebird()));
    expe->setParams({{"EXPEDIENTE", expediente}, {"CD", QString(lg.Cd)}});
    expe->open();
    Dataset* b = DMOdonto->Expedientes1b;
    b->close();
    if (expe->isEmpty())
        return r;
    expe->first();
    // By prefix the file found may be longer than the note's: the found one is the payer.
    const QString numero = texto(expe, "EXPEDIENTE");
    const QString centro = texto(expe, "CENTRO");
    if (centro != QString(lg.Cent).trimmed()) {
        n.origenVisible = true;
        n.origen = texto(expe, "DESCR");
    }

    b->setParams({{"EXPE", numero}, {"CENTRO", centro}});
    b->open();

    DMIngresosCaja->Prestaciones1->reopen({{"PRESTACION", entero(expe, "PRESTACION")}});
    r.claseLeida = true;

    if (b->isEmpty())
        return r;
    n.expediente = numero;
    Dataset* dg = DMOdonto->DatosGenerales1;
    dg->reopen({{"FOLIO", entero(b, "FOLIO")}});
    if (!dg->isEmpty()) {
        n.folAdm = entero(dg, "FOLIO");
        n.paterno = texto(dg, "PATERNO");
        n.materno = texto(dg, "MATERNO");
        n.nombre = texto(dg, "PACIENTE");
    }
    if (!b->fieldByName(QStringLiteral("CANALIZADOA")).isNull()) {
        n.matricula = QString::number(entero(b, "CANALIZADOA"));
        n.alumno = texto(b, "ALUMNO");
    }
    r.numEmpl = entero(b, "NUM_EMPL");
    return r;
}

// The description and total of one stored line, with the note's advance and
// statement already read.
void EsAnticipo(const NotaConsultada& n, LineaConsultada& l, const QString& descr)
{
    l.total = l.precio * l.cant;
    if (!n.areaConAnticipo) {
        l.descripcion = descr;
        return;
    }
    if (n.abrioAnticipo) {
        l.descripcion = n.anticipoImporteTot != Currency() ? descr + QStringLiteral(" (PAGO DE ANTICIPO: ")
                                                                 + n.pagoAnticipo.format() + QLatin1Char(')')
                                                           : descr;
        return;
    }
    if (n.ts == QLatin1String("ABO")) {
        l.descripcion = descr;
        return;
    }
    l.descripcion = QStringLiteral("ABONO A CUENTA RECIBO ") + n.recibo + QLatin1Char(' ') + descr
                    + QStringLiteral(" (PAGO DE ANTICIPO: ") + (n.abonoImporte - n.abonoSaldo).format()
                    + QLatin1Char(')');
}

} // namespace

QList<FilaNotaCaja> abrirNotasCaja(int caja, const QDate& desde)
{
    Dataset* ds = DMIngresosCaja->CargaRegistrovtas;
    // An empty first date is the earliest date the settings file can hold.
    ds->reopen({{"CAJA", caja}, {"FECHA", desde.isValid() ? desde : QDate(1899, 12, 30)}});
    QList<FilaNotaCaja> filas;
    filas.reserve(ds->recordCount());
    for (ds->first(); !ds->eof(); ds->next())
        filas.append({entero(ds, "NOTA_VTA"), ds->fieldByName(QStringLiteral("FECHA")).asDate(), texto(ds, "PACIENTE"),
                      dinero(ds, "IMPORTE_TOT"), texto(ds, "STATUS")});
    ds->first();
    return filas;
}

QList<FilaNotaCaja> abrirNotasCaja()
{
    return abrirNotasCaja(login().Caja,
                          liveSettings().date(QStringLiteral("Expedientes"), QStringLiteral("fbusqueda")));
}

int itemServicioConsultado(const QString& ts, int sector)
{
    const int cuantos = int(TFRM401::serviciosDelSector(sector).size());
    for (int i = 0; i < cuantos; ++i)
        if (ts == QLatin1String(kPrefijos[size_t(i)]))
            return i;
    return -1;
}

QString textoServicio(int item)
{
    const QStringList todos = TFRM401::serviciosDelSector(-1);
    return item >= 0 && item < todos.size() ? todos.at(item) : QString();
}

namespace {

// The note's own row; false when the box has no such note.
bool leerRegistro(NotaConsultada& n, double& tipoCambio)
{
    Dataset* reg = DMIngresosCaja->RegistroVtas;
    reg->reopen({{"NUM_CAJA", n.caja}, {"NOTA_VTA", n.nota}});
    if (reg->isEmpty()) {
        n.error = QStringLiteral("La nota de pago ") + n.recibo + QStringLiteral(" no se encuentra registrada.");
        return false;
    }
    n.encontrada = true;
    n.status = texto(reg, "STATUS");
    n.cancelada = n.status == QLatin1String("CA");
    n.fecha = reg->fieldByName(QStringLiteral("FECHA")).asDate();
    n.fechaHora = reg->fieldByName(QStringLiteral("FECHA_HORA")).asDateTime();
    n.tipoCambio = dinero(reg, "TIPOCAMBIO");
    n.textoTipoCambio = formatoTipoCambio(n.tipoCambio);
    n.campusId = entero(reg, "CAMPUSID");
    n.sistemaId = entero(reg, "SISTEMAID");
    n.polizaId = entero(reg, "POLIZAID");
    n.noPoliza = QString::number(n.campusId) + QLatin1Char('-') + QString::number(n.sistemaId) + QLatin1Char('-')
                 + QString::number(n.polizaId);
    n.tipoServNota = texto(reg, "TIPO_SERV");
    tipoCambio = reg->fieldByName(QStringLiteral("TIPOCAMBIO")).asFloat();

    // The dialog and the receipt read the note's row of the list.
    Dataset* lista = DMIngresosCaja->CargaRegistrovtas;
    if (lista->active())
        lista->locate({QStringLiteral("NUM_CAJA"), QStringLiteral("NOTA_VTA")}, {n.caja, n.nota});
    return true;
}

// The service type, the patient row and the stored lines, and the centre's sales area
// of the lines.
void leerServicio(NotaConsultada& n, const QString& cent)
{
    n.ts = n.tipoServNota.left(3);
    n.itemServicio = itemServicioConsultado(n.ts, liveSettings().sector());
    const QString item = textoServicio(n.itemServicio);
    n.dirigidoa = item.left(2);
    n.tipoServ = item.mid(5);
    Dataset* fila = DMIngresosCaja->PagosOdontologia1;
    fila->reopen({{"CAJA", n.caja}, {"NOTA", n.nota}});
    Dataset* det = DMIngresosCaja->Detallevtas1;
    det->reopen({{"CAJA", n.caja}, {"NOTA", n.nota}});
    n.prestacion = entero(fila, "PRESTACION");
    n.area = texto(fila, "AREA");
    if (!det->isEmpty()) {
        det->first();
        n.tipoProd = entero(det, "TIPO_PROD");
    }

    kadmo::StoredProc* areas = DMOdonto->serviciosxctros;
    // A payment on account is charged to the sales area of the advance it pays, which no
    // area lists under "AB": the area is looked for under its own service type, so the
    // note is known for one of an area that takes advances (its cancellation gives the
    // payment back).
    QString dirigido = n.dirigidoa;
    if (dirigido == QLatin1String("AB") && !det->isEmpty()) {
        Dataset q(QStringLiteral("DirigidoDelAbono"));
        q.setConnection(areas->connection());
        q.setSql(QStringLiteral("select dirigidoa from areaventa where tipo_prod = :tipo"));
        q.reopen({{QStringLiteral("TIPO"), n.tipoProd}});
        if (!q.isEmpty())
            dirigido = texto(&q, "DIRIGIDOA");
    }
    areas->reopen({{"P_CENTRO", cent}, {"P_DIRIGIDO", dirigido}});
    if (!det->isEmpty() && areas->locate(QStringLiteral("TIPO_PROD"), n.tipoProd)) {
        n.areaEncontrada = true;
        n.areaVenta = texto(areas, "DESCR");
        n.areaConAnticipo = texto(areas, "ANTICIPO") == QLatin1String("S");
    }
}

void leerLugar(NotaConsultada& n, const QString& cent)
{
    Dataset* lugares = DMOdonto->AreaAtencion;
    lugares->reopen({{"CENTRO", cent}, {"TIPO", n.tipoProd}});
    if (!n.area.isEmpty()) {
        n.lugarVisible = true;
        if (lugares->locate(QStringLiteral("AREA"), n.area))
            n.lugar = texto(lugares, "DESCR");
    } else {
        lugares->close();
    }
}

// Who paid: the admission, the file or the names of the patient row, and the student and
// employee of that row.
ExpedienteLeido leerPagador(NotaConsultada& n)
{
    Dataset* fila = DMIngresosCaja->PagosOdontologia1;
    // The note's admission is read for every note, so the receipt never finds another's.
    Dataset* adm = DMOdonto->DatosGenerales1a;
    adm->reopen({{"CAJA", n.caja}, {"NOTA", n.nota}});
    ExpedienteLeido leido;
    const QString& d = n.dirigidoa;
    if (d == QLatin1String("AD")) {
        if (!adm->isEmpty()) {
            n.paterno = texto(adm, "PATERNO");
            n.materno = texto(adm, "MATERNO");
            n.nombre = texto(adm, "PACIENTE");
            n.folAdm = entero(adm, "FOLIO");
        }
    } else if (esUno(d, {"AE", "AP", "AB", "LE", "ES"})) {
        leido = Expedientes1(n, texto(fila, "EXPEDIENTE"));
    } else if (esUno(d, {"CD", "OT", "PG"})) {
        n.paterno = texto(fila, "PATERNO");
        n.materno = texto(fila, "MATERNO");
        n.nombre = texto(fila, "NOMBRE");
    }
    if (esUno(d, {"AE", "AP", "AB", "UE", "VA", "ES", "LE"})) {
        if (entero(fila, "MATRICULA") != 0) {
            n.matricula = QString::number(entero(fila, "MATRICULA"));
            n.alumno = texto(fila, "ALUMNO");
        }
        if (entero(fila, "NUM_EMPL") != 0) {
            n.numEmplFila = entero(fila, "NUM_EMPL");
            n.empleadoFila = texto(fila, "EMPLEADO");
            n.filaEmpleadoAlFrente = esUno(d, {"UE", "VA"});
        }
    }
    return leido;
}

// The note's advance and account statement: read for this receipt every time, so no
// reader is left with the rows of a note consulted before.
void leerAnticipo(NotaConsultada& n, const QString& cd)
{
    Dataset* ant = DMOdonto->Anticipos1;
    ant->reopen({{"RECIBO", n.recibo}});
    n.abrioAnticipo = !ant->isEmpty();
    if (n.abrioAnticipo) {
        n.anticipoImporteTot = dinero(ant, "IMPORTE_TOT");
        n.anticipoPagoInicial = dinero(ant, "PAGO_INICIAL");
    }
    for (kadmo::StoredProc* edo : {DMOdonto->edoctasaldoant, DMOdonto->edoctasaldoant1})
        edo->reopen({{"P_EXPEDIENTE", n.expediente}, {"P_CAMPUS", cd}, {"P_RECIBOPAGO", n.recibo}});
    if (!DMOdonto->edoctasaldoant->isEmpty()) {
        n.edoctaImporte = dinero(DMOdonto->edoctasaldoant, "IMPORTE");
        n.edoctaSaldo = dinero(DMOdonto->edoctasaldoant, "SALDO");
    }
    if (!DMOdonto->edoctasaldoant1->isEmpty()) {
        n.abonoImporte = dinero(DMOdonto->edoctasaldoant1, "IMPORTE");
        n.abonoSaldo = dinero(DMOdonto->edoctasaldoant1, "SALDO");
    }
}

// The payment amounts, as the payment-form dialog shows them.
void leerFormaPago(NotaConsultada& n, double tipoCambio)
{
    Dataset* fp = DMIngresosCaja->FormaPago1;
    fp->reopen({{"CAJA", n.caja}, {"NOTA", n.nota}});
    ValoresFormaPago& v = n.formaPago;
    v.tipoCambio = n.tipoCambio;
    if (!fp->isEmpty()) {
        v.dolares = dinero(fp, "DOLARES");
        v.dolaresEnPesos = v.dolares * tipoCambio;
        v.importeTotal = dinero(fp, "IMPORTE_TOT");
        v.tarjeta = dinero(fp, "CREDITO");
        v.cambio = dinero(fp, "CAMBIO");
        v.cheque = dinero(fp, "CHEQUE");
        v.pesos = pesosRecibidos(dinero(fp, "PESOS"), v.cambio, v.importeTotal,
                                 dolaresEnPesos(v.dolares, Currency::fromDouble(tipoCambio)) + v.tarjeta + v.cheque);
        v.banco = texto(fp, "BANCO");
        v.cuenta = texto(fp, "NUM_CTA");
        v.numCheque = texto(fp, "NUMCHEQUE");
    }
    if (n.ts == QLatin1String("PAG")) {
        v.importeTotal = n.anticipoImporteTot;
        v.subtotal = n.anticipoPagoInicial;
    } else {
        v.saldo = Currency();
    }
}

// The benefit class and the employee line.
void leerPrestacion(NotaConsultada& n, const ExpedienteLeido& leido)
{
    Dataset* clases = DMIngresosCaja->Prestaciones;
    clases->close();
    clases->open();
    if (clases->locate(QStringLiteral("PRESTACION"), n.prestacion))
        n.etiquetaPrestacion = texto(clases, "DESCRIPCION");
    if (!leido.claseLeida) {
        // The receipt's employee block reads the class of the note, not of a file
        // looked at before.
        DMIngresosCaja->Prestaciones1->reopen({{"PRESTACION", n.prestacion}});
    }
    if (n.prestacion > 1) {
        const int numEmpl
            = esUno(n.dirigidoa, {"UE", "VA"}) ? entero(DMIngresosCaja->PagosOdontologia1, "NUM_EMPL") : leido.numEmpl;
        kadmo::StoredProc* emp = DMIngresosCaja->consulta_empleado_p;
        emp->reopen({{"P_NUMEMPL", numEmpl}});
        n.Empleado = numEmpl;
        if (numEmpl > 0) {
            if (!emp->isEmpty()) {
                n.NEmpleado = texto(emp, "NOMBRE");
                n.dependencia = texto(emp, "DESCRIPCION");
            }
            n.lineaEmpleado = QString::number(numEmpl) + QLatin1Char(' ') + n.NEmpleado;
            n.lineaEmpleadoVisible = true;
        }
    }
}

// The stored lines, each with its price-list entry, and the advance they carry.
void leerLineas(NotaConsultada& n)
{
    // The price list of the sales area (the grid's "Clave").
    DMIngresosCaja->ListaPrecios->reopen({{"TIPO_PROD", n.tipoProd}});

    Dataset* det = DMIngresosCaja->Detallevtas1;
    Dataset* q = DMIngresosCaja->Qry000;
    q->close();
    q->setSql(QStringLiteral("select * from listaprecios where tipo_prod=:tipo_prod and codigo=:codigo"));
    const bool anticipoEnLineas = n.areaConAnticipo && n.abrioAnticipo;
    n.lineaAnticipoVisible = anticipoEnLineas && !det->isEmpty();
    if (n.lineaAnticipoVisible) {
        n.pagoAnticipo = n.edoctaImporte - n.edoctaSaldo;
        n.formaPago.anticipo = n.pagoAnticipo;
        n.formaPago.saldo = n.pagoAnticipo;
    }
    for (det->first(); !det->eof(); det->next()) {
        LineaConsultada l;
        l.codigo = entero(det, "CODIGO");
        l.tipoProd = n.tipoProd;
        l.cveProd = entero(det, "CVE_PROD");
        l.cant = int(std::trunc(det->fieldByName(QStringLiteral("CANT")).asFloat()));
        l.precio = dinero(det, "PRECIO");
        const kadmo::Field& prog = det->fieldByName(QStringLiteral("PROG"));
        l.prog = prog.isNull() ? QString() : QString::number(prog.asInteger());
        l.descAdic = texto(det, "DES_ADIC");
        q->reopen({{"TIPO_PROD", entero(det, "TIPO_PROD")}, {"CODIGO", l.codigo}});
        QString descr;
        l.enListaPrecios = !q->isEmpty();
        if (l.enListaPrecios) {
            descr = texto(q, "DESCR");
            l.nomenclatura = texto(q, "NOMENCLATURA");
        }
        l.descrLista = descr;
        EsAnticipo(n, l, descr);
        n.subtotalLineas += l.total;
        n.Descuento = entero(det, "PORC_DESC");
        n.lineas.append(l);
    }
    q->close();
    det->first();
}

// The discount and the window's totals.
void totales(NotaConsultada& n)
{
    if (n.Descuento < 1) {
        n.Label15 = QStringLiteral("Prestación");
        n.prestacionVentana = Currency();
        n.importeTotalVentana = n.abrioAnticipo ? n.edoctaImporte - n.edoctaSaldo : n.subtotalLineas;
    } else {
        n.Label15 = QStringLiteral("Prestación ") + QString::number(n.Descuento) + QStringLiteral(" %");
        n.prestacionVentana = (n.lineaAnticipoVisible ? n.pagoAnticipo : n.subtotalLineas).percentOf(n.Descuento);
        n.importeTotalVentana = n.lineaAnticipoVisible ? n.pagoAnticipo : n.subtotalLineas - n.prestacionVentana;
    }
}

} // namespace

NotaConsultada consultarNota(int caja, int nota)
{
    NotaConsultada n;
    n.caja = caja;
    n.nota = nota;
    n.recibo = QString::number(caja) + QLatin1Char('-') + QString::number(nota);
    const QString cent = QString(login().Cent);
    const QString cd = QString(login().Cd);

    double tipoCambio = 0;
    if (!leerRegistro(n, tipoCambio))
        return n;
    leerServicio(n, cent);
    leerLugar(n, cent);
    const ExpedienteLeido leido = leerPagador(n);
    leerAnticipo(n, cd);
    leerFormaPago(n, tipoCambio);
    leerPrestacion(n, leido);
    leerLineas(n);
    totales(n);
    return n;
}

void escribirLineas(const NotaConsultada& nota)
{
    Dataset* t = DMLocal->FBDetalleVtas;
    t->close();
    Dataset* q = DMLocal->Qry000;
    q->close();
    q->setSql(QStringLiteral("delete from detallevtas"));
    q->execSql();
    t->open();
    for (const LineaConsultada& l : nota.lineas) {
        t->append();
        t->fieldByName(QStringLiteral("NUM_CAJA")).setValue(nota.caja);
        t->fieldByName(QStringLiteral("NOTA_VTA")).setValue(nota.nota);
        t->fieldByName(QStringLiteral("TIPO_PROD")).setValue(l.tipoProd);
        t->fieldByName(QStringLiteral("CODIGO")).setValue(l.codigo);
        t->fieldByName(QStringLiteral("CVE_PROD")).setValue(l.cveProd);
        t->fieldByName(QStringLiteral("CANT")).setValue(l.cant);
        t->fieldByName(QStringLiteral("PRECIO")).setValue(l.precio.toDouble());
        t->fieldByName(QStringLiteral("PROG")).setValue(l.prog);
        t->fieldByName(QStringLiteral("DESCRIPCION")).setValue(l.descripcion);
        t->fieldByName(QStringLiteral("TOTAL")).setValue(l.total.toDouble());
        t->fieldByName(QStringLiteral("DESC_ADIC")).setValue(l.descAdic);
        t->fieldByName(QStringLiteral("NOMENCLATURA")).setValue(l.nomenclatura);
        t->post();
        if (t->updatesPending())
            t->applyUpdates();
    }
    t->close();
    t->open();
}

} // namespace caja
