/*
 * Builds a payment receipt as a report of fixed, named labels, fills it from one note's data,
 * prints or previews its copies, and keeps what was filled as JSON so that a later duplicate shows
 * the same content. The report object lays out the bands once; Ticket then sets texts and band
 * heights by label name, and callbacks run before printing measure those texts and move what lies
 * under them. For a note with a kept receipt, the stored snapshot is put on the same report and
 * just its title and voucher are written anew. The filling or the snapshot has to come before
 * Recibos, which sets the copy's name and sends the report out. Label names are the contract
 * shared by layout, filling and snapshot, so a renamed label has to change in all three.
 */
#include "client/caja/recibo.h"

#include "client/caja/textos.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/shell/livesettings.h"
#include "platform/data/dataset.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <algorithm>

using kadmo::Currency;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

namespace caja {

namespace {

// The receipt's column: 225 units wide, 15 in from the page's edge.
constexpr double kIzquierda = 15;
// The right edge is therefore 15 + 225 = 240, where the amounts of the detail and of the totals
// end too.
constexpr double kAncho = 225;
constexpr double kLinea = 14;

// Title heights when every text takes one row. They are starting values, since apilarTitulo works
// the height out again from the real texts before printing.
constexpr double kTituloConLugar = 297;
constexpr double kTituloSinLugar = 265;
// The payer's row starts at 74 and is 14 high, so it ends at 88 and leaves 2 free. The employee
// memo begins exactly at this height.
constexpr double kEncabezado = 90;
// A line without additional text: the description starts at 17 and one row ends at 31, inside the
// 34.
constexpr double kDetalle = 34;
// Tops of the seven totals rows, 16 apart. The last one ends at 118, which is why the fullest case
// needs a band of 120.
constexpr double kFilas[7] = {6, 22, 38, 54, 70, 86, 102};
// The detail's columns: quantity, description, the line's total under the totals' amounts.
constexpr double kCantidad = 34;
// The quantity ends at 15 + 34 = 49, so the description starts 3 to its right.
constexpr double kTexto = 52;
constexpr double kImportes = 170;
constexpr double kAnchoImporte = 70;
// 170 - 4 - 52 = 114 units, which keeps a gap of 4 before the line's total.
constexpr double kAnchoTexto = kImportes - 4 - kTexto;
// The totals and the money received hold tens of millions; their captions are short.
constexpr double kSumas = 150;
constexpr double kAnchoSumas = 240 - kSumas;
// 150 - 5 - 15 = 130 units, leaving 5 between a right-aligned caption and its amount.
constexpr double kAnchoTitulos = kSumas - 5 - kIzquierda;
// A row is 16 high, so a band of 80 ends inside row 5 and one of 100 inside row 6.
constexpr double kAltoFila = 16;

const QString kTitulo = QStringLiteral("RECIBO DE PAGO");

// The size is in points while the layout is in the report's own units, so a larger font needs its
// row's height looked at too.
QFont fuente(double puntos, bool negrita = false)
{
    QFont f;
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

// Adds a label to a band with the receipt's usual style, 7 point and left-aligned, unless told
// otherwise. The name given here is the key by which the filling and the snapshot find the label
// later.
ReportLabel* etiqueta(ReportBand* band, const QString& name, const QRectF& rect, Qt::Alignment align = Qt::AlignLeft,
                      const QString& texto = QString(), const QFont& f = fuente(7))
{
    ReportLabel* l = band->addLabel(name, texto, rect);
    l->setAlignment(align);
    l->setFont(f);
    return l;
}

// A rectangle over the whole column, so a caller gives just the top and, where it differs from one
// row, the height.
QRectF fila(double top, double alto = kLinea) { return QRectF(kIzquierda, top, kAncho, alto); }

// The height a text takes in an item, one row at the least.
double altoTexto(const kadmo::ReportTextItem& item, const QString& texto)
{
    // The floor of one row makes an empty label keep its place: blank cheque lines still take 14
    // units each in the footer.
    return std::max(kLinea, kadmo::reportTextHeight(item, texto));
}

// Puts the label `name` `antes` under `y`, as tall as its text, and leaves `y` under it.
void apilar(ReportBand& band, double& y, const char* name, double antes)
{
    auto* l = band.itemAs<ReportLabel>(QLatin1String(name));
    // `y` is shared by a run of calls, so the order of the calls is the order on paper. The label
    // has to exist in this band, because the pointer is used without a check.
    y += antes;
    l->setTop(y);
    l->setHeight(altoTexto(*l, l->text()));
    y += l->height();
}

QString dinero(Currency c) { return c.format(); }

// The address in one row over the telephone, or from higher up in two when it is long.
QRectF rectDireccion(const QString& direccion)
{
    // Up to 30 characters take the row at 85, ending at 99; from 31 on the box is 66 to 98. Both
    // end above the telephone at 102, and apilarTitulo makes the box taller if the text still
    // needs more.
    return direccion.size() < 31 ? QRectF(kIzquierda, 85, kAncho, kLinea) : QRectF(kIzquierda, 66, kAncho, 32);
}

// The centre, the service, its classification and the place of care, each caption over its
// value from row 164: a long value goes on in more lines and what follows moves down.
void apilarTitulo(ReportBand& band)
{
    // The institution's lines keep their rows while each fits in one; a long name, faculty,
    // address or telephone goes on in more lines and moves everything under it down.
    double extra = 0;
    // Places a label at its designed top plus the growth gathered so far, then adds its own
    // growth. If the name needs 28 instead of 16, `extra` becomes 12 and the next label moves from
    // 26 to 38. Positions start from fixed numbers and not from the label's present place, so
    // printing several copies doesn't push the lines further down each time.
    auto crecer = [&band, &extra](const char* name, double top, double alto) {
        auto* l = band.itemAs<ReportLabel>(QLatin1String(name));
        l->setTop(top + extra);
        const double h = std::max(alto, altoTexto(*l, l->text()));
        l->setHeight(h);
        extra += h - alto;
    };
    crecer("QRL1", 8, 16);
    crecer("QRL2", 26, kLinea);
    crecer("QRL3", 44, kLinea);
    // The box is chosen again from the text at print time, so the top and height set by the
    // filling or by a kept receipt are replaced here.
    const QRectF dir = rectDireccion(band.itemAs<ReportLabel>(QStringLiteral("QRL4"))->text());
    crecer("QRL4", dir.top(), dir.height());
    crecer("QRL5", 102, kLinea);
    crecer("QRL6", 122, kLinea);
    crecer("QRL7", 138, 18);
    // 164 is the designed row of the centre's caption; whatever the institution's lines grew is
    // added once, and from here on `y` carries the position.
    double y = 164 + extra;
    const auto poner = [&band, &y](const char* name, double antes) { apilar(band, y, name, antes); };
    poner("EtCentro", 0);
    poner("QRL8a", 0);
    poner("EtTipoServicio", 4);
    poner("QRL9A", 0);
    poner("EtClasifServicio", 4);
    poner("QRL10a", 0);
    // The band ends 9 under the classification, or 5 under the place of care: with values
    // of one line, 265 and 297 high.
    if (band.itemAs<ReportLabel>(QStringLiteral("QRL11"))->text().isEmpty()) {
        // With one-line values the classification ends at 256, which gives 265. The two
        // place-of-care labels are left where they were, with empty text.
        band.setHeight(y + 9);
        return;
    }
    poner("QRL11", 8);
    poner("QRL11a", 0);
    band.setHeight(y + 5);
}

// The rate, the cheque, the cashier and the student, one under the other under the money
// received (from row 184): a long bank or name goes on in a second line and what follows
// moves down with it.
void apilarPie(ReportBand& band)
{
    // The amount in words takes three lines; one of tens of millions may take a fourth, and
    // the money received moves down under it.
    auto* letras = band.itemAs<ReportLabel>(QStringLiteral("QRLetras1"));
    // The words start at 50, so with the minimum of 42 the money received begins at 50 + 42 + 4 =
    // 96, the same row construir gives it.
    letras->setHeight(std::max(42.0, altoTexto(*letras, letras->text())));
    const double recibido = letras->top() + letras->height() + 4;
    // The captions EtRecibido1 to EtRecibido6 pair with the amounts QRL27a to QRL32a, both moved
    // by the same step so that they stay on one line.
    for (int i = 0; i < 6; ++i) {
        band.item(QStringLiteral("EtRecibido%1").arg(i + 1))->setTop(recibido + kLinea * i);
        band.item(QStringLiteral("QRL%1a").arg(27 + i))->setTop(recibido + kLinea * i);
    }
    // Six rows of 14 from 96 end at 180, and the gap of 4 gives the designed 184.
    double y = recibido + 6 * kLinea + 4;
    const auto poner = [&band, &y](const char* name, double antes) { apilar(band, y, name, antes); };
    for (const char* n : {"QRL33", "QRL34", "QRL35", "QRL36"})
        poner(n, 0);
    poner("QRL37", 4);
    poner("EtConserve", 4);
    poner("QRL39", 4);
    poner("QRL40", 0);
    // With one-line texts the last label ends at 308, so the band comes to 312, the height
    // construir gives it.
    band.setHeight(y + 4);
}

QString nombres(const DatosRecibo& d)
{
    // Each part is trimmed but the two separators are fixed, so a missing second surname leaves
    // two spaces between the other names.
    return d.paterno.trimmed() + QLatin1Char(' ') + d.materno.trimmed() + QLatin1Char(' ') + d.nombre.trimmed();
}

} // namespace

// ---------------------------------------------------------------- settings and note

AjustesRecibo AjustesRecibo::actuales()
{
    // Two sources are read: most values come from the live settings, while the tax id and the
    // address are taken from the settings file at each call.
    const LiveSettings& s = liveSettings();
    const kadmo::IniFile archivo(kadmo::Paths::settingsFile());
    const QString cliente = QStringLiteral("Cliente");
    AjustesRecibo a;
    a.nombre = s.text(cliente, QStringLiteral("nombre"));
    a.facultad = s.text(cliente, QStringLiteral("facultad"));
    a.rfc = archivo.readString(cliente, QStringLiteral("rfc"));
    a.direccion = archivo.readString(cliente, QStringLiteral("direccion"));
    a.tel = s.text(cliente, QStringLiteral("tel"));
    // Only the exact value S turns the capitals on; an empty or lower-case value leaves the texts
    // as written. The key is looked up just as it is spelled here.
    a.mayuscula = s.text(cliente, QStringLiteral("maysucula")) == QLatin1String("S");
    a.gubernamental = s.flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"));
    a.polizas = s.flag(QStringLiteral("Contabilidad"), QStringLiteral("polizas"));
    // Sector 1 is the one that makes Ticket print the student's lines at the foot.
    a.educativo = s.sector() == 1;
    return a;
}

// A student number that is blank or 0 after trimming means there is no student, so " 0 " counts as
// none.
bool DatosRecibo::conAlumno() const
{
    const QString m = matricula.trimmed();
    return !m.isEmpty() && m != QLatin1String("0");
}

void LeerNotaRecibo(DatosRecibo& datos)
{
    // Cleared before the query, so a note that isn't found leaves an invalid date and zero ids
    // instead of those of an earlier reading. The exchange rate is not cleared.
    datos.fechaHora = QDateTime();
    datos.campusId = datos.sistemaId = datos.polizaId = 0;
    if (!DMIngresosCaja)
        throw kadmo::ReportError(QStringLiteral("No se pudo leer la nota del recibo."));
    kadmo::Dataset* t = DMIngresosCaja->Ticket;
    // Reopening with the box and note as parameters makes the shared Ticket dataset stand on this
    // note, so whatever it showed before is replaced.
    t->reopen({{"CAJA", datos.caja}, {"NOTA", datos.nota}});
    if (t->isEmpty())
        return;
    datos.fechaHora = t->fieldByName(QStringLiteral("FECHA_HORA")).asDateTime();
    datos.campusId = t->fieldByName(QStringLiteral("CAMPUSID")).asInteger();
    datos.sistemaId = t->fieldByName(QStringLiteral("SISTEMAID")).asInteger();
    datos.polizaId = t->fieldByName(QStringLiteral("POLIZAID")).asInteger();
    // Only a reprint takes the rate from the note; for a new receipt the caller's own value stays.
    if (datos.consultando)
        datos.tipoCambio = t->fieldByName(QStringLiteral("TIPOCAMBIO")).asCurrency();
}

// ---------------------------------------------------------------- the report

ReciboPago::ReciboPago(kadmo::Dataset* lineas)
    : m_report(std::make_unique<kadmo::Report>(QStringLiteral("Recibo de Pago")))
{
    // The bands are built first, then the lines are attached. With no dataset given, the local
    // sale lines are used; if those don't exist either, the report stays without data and Recibos
    // tries them once more.
    construir();
    if (!lineas && DMLocal)
        lineas = DMLocal->FBDetalleVtas;
    if (lineas)
        setLineas(lineas);
}

ReciboPago::~ReciboPago() = default;

// Lines can come from a live dataset, for a new receipt, or from a list of rows, for a kept one.
// The detail fields look up the same column names in both.
void ReciboPago::setLineas(kadmo::Dataset* lineas) { m_report->setDataset(lineas); }

void ReciboPago::setLineas(QList<QVariantMap> lineas) { m_report->setRows(std::move(lineas)); }

ReportLabel* ReciboPago::label(const QString& name) const { return m_report->itemAs<ReportLabel>(name); }

kadmo::ReportMemo* ReciboPago::memo() const { return m_report->itemAs<kadmo::ReportMemo>(QStringLiteral("QRMemo1")); }

// Translates the band names used by the filling and the snapshot into the report's band types. A
// name not listed gives null, which the snapshot code checks for.
ReportBand* ReciboPago::banda(const QString& name) const
{
    if (name == QLatin1String("QRBand1"))
        return m_report->band(ReportBandType::Title);
    if (name == QLatin1String("ColumnHeaderBand1"))
        return m_report->band(ReportBandType::ColumnHeader);
    if (name == QLatin1String("QRBand2"))
        return m_report->band(ReportBandType::Detail);
    // This band is the footer of the report's first group, so it holds the totals of the note's
    // lines; before the group is added the answer is null.
    if (name == QLatin1String("QRBand3"))
        return m_report->groups().isEmpty() ? nullptr : m_report->groups().first()->footer();
    if (name == QLatin1String("QRBand4"))
        return m_report->band(ReportBandType::Summary);
    return nullptr;
}

// Builds the bands and labels once, with empty values and the positions of a receipt whose texts
// fit in one row. Nothing here depends on a note, so one report can be filled again and again.
void ReciboPago::construir()
{
    kadmo::Report& r = *m_report;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setOrientation(QPageLayout::Portrait);
    r.setMargins(QMarginsF(0, 0.2, 0, 0.2), QPageLayout::Inch);
    r.setPrintIfEmpty(false);
    const Qt::Alignment centro = Qt::AlignHCenter;
    const Qt::Alignment derecha = Qt::AlignRight;

    // Title band: institution, receipt title and copy, centre, service and place of care.
    ReportBand* t = r.addBand(ReportBandType::Title, kTituloSinLugar);
    etiqueta(t, QStringLiteral("QRL1"), fila(8, 16), centro, {}, fuente(9, true))->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL2"), fila(26), centro)->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL3"), fila(44), centro)->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL4"), fila(85), centro, {}, fuente(7, true))->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL5"), fila(102), centro)->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL6"), fila(122), centro, {}, fuente(8, true))->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL7"), fila(138, 18), centro, {}, fuente(10, true))->setWordWrap(true);
    etiqueta(t, QStringLiteral("EtCentro"), fila(164), Qt::AlignLeft, QStringLiteral("CENTRO DE ATENCION"),
             fuente(7, true));
    etiqueta(t, QStringLiteral("QRL8a"), fila(178))->setWordWrap(true);
    etiqueta(t, QStringLiteral("EtTipoServicio"), fila(196), Qt::AlignLeft, QStringLiteral("TIPO DE SERVICIO"),
             fuente(7, true));
    etiqueta(t, QStringLiteral("QRL9A"), fila(210))->setWordWrap(true);
    etiqueta(t, QStringLiteral("EtClasifServicio"), fila(228), Qt::AlignLeft, QStringLiteral("CLASIF. SERVICIO"),
             fuente(7, true));
    etiqueta(t, QStringLiteral("QRL10a"), fila(242))->setWordWrap(true);
    etiqueta(t, QStringLiteral("QRL11"), fila(264), Qt::AlignLeft, {}, fuente(7, true));
    etiqueta(t, QStringLiteral("QRL11a"), fila(278))->setWordWrap(true);
    // The texts are not known yet at this point, so the stacking is left to the moment before the
    // band prints.
    t->setBeforePrint([](ReportBand& band) {
        apilarTitulo(band);
        return true;
    });

    // Column header: receipt, admission and voucher at the right; date, payer at the left.
    ReportBand* c = r.addBand(ReportBandType::ColumnHeader, kEncabezado);
    etiqueta(c, QStringLiteral("QRL12"), fila(4), derecha, {}, fuente(7, true));
    etiqueta(c, QStringLiteral("QRL16a"), fila(18), derecha);
    etiqueta(c, QStringLiteral("QRL13"), fila(32), derecha);
    // Shares the row at 4 with the receipt number, which is aligned to the right edge.
    etiqueta(c, QStringLiteral("QRL14"), QRectF(kIzquierda, 4, 100, kLinea));
    etiqueta(c, QStringLiteral("QRL15"), fila(46));
    etiqueta(c, QStringLiteral("QRL16"), fila(60));
    // The payer's names go on in lines of the whole column: a receipt names who paid whole.
    ReportLabel* pagador = etiqueta(c, QStringLiteral("QRL17"), fila(74));
    pagador->setWrapAndGrow();
    // The memo starts with no height just under the header's 90 units; ponerBloqueEmpleado opens
    // it when there is an employee to show.
    kadmo::ReportMemo* m = c->addMemo(QStringLiteral("QRMemo1"), fila(kEncabezado, 0));
    m->setFont(fuente(7));

    // One group for every line of the note; its footer is the totals block.
    kadmo::ReportGroup* g = r.addGroup(QStringLiteral("QRGroup1"), 0);
    // The 80 is a first value: llenarTotales sets 80, 100 or 120 according to the case.
    ReportBand* totales = g->addFooter(80);
    // Pairs QRL18 with QRL18a up to QRL24 with QRL24a. llenarTotales writes into them by the same
    // numbering, so both loops have to agree on seven rows starting at 18.
    for (int i = 0; i < 7; ++i) {
        etiqueta(totales, QStringLiteral("QRL%1").arg(18 + i), QRectF(kIzquierda, kFilas[i], kAnchoTitulos, kAltoFila),
                 derecha);
        etiqueta(totales, QStringLiteral("QRL%1a").arg(18 + i), QRectF(kSumas, kFilas[i], kAnchoSumas, kAltoFila),
                 derecha);
    }

    // Detail: one sale line.
    ReportBand* d = r.addBand(ReportBandType::Detail, kDetalle);
    // The column's name is used as the label's name as well, which lets antesDelDetalle find the
    // fields by column.
    auto campo = [d](const QString& field, const QRectF& rect, Qt::Alignment align) {
        ReportLabel* l = d->addField(field, field, rect);
        l->setAlignment(align);
        l->setFont(fuente(7));
        return l;
    };
    // The quantity holds five digits and the line's total the millions, under the totals'
    // column; the description wraps between them.
    campo(QStringLiteral("NOMENCLATURA"), fila(2), Qt::AlignLeft);
    campo(QStringLiteral("CANT"), QRectF(kIzquierda, 17, kCantidad, kLinea), derecha);
    ReportLabel* desc = campo(QStringLiteral("DESCRIPCION"), QRectF(kTexto, 17, kAnchoTexto, kLinea), Qt::AlignLeft);
    desc->setWrapAndGrow();
    campo(QStringLiteral("TOTAL"), QRectF(kImportes, 17, kAnchoImporte, kLinea), derecha)
        ->setFormatter(kadmo::formatReportMoney);
    // The top is 48, what antesDelDetalle also gives when the description takes one row of 14.
    ReportLabel* adic
        = campo(QStringLiteral("DESC_ADIC"), QRectF(kTexto, kLinea + 34, kAnchoTexto, kLinea), Qt::AlignLeft);
    adic->setWrapAndGrow();
    // The callback keeps `this`, so the object must stay alive and at the same address while its
    // report can print.
    d->setBeforePrint([this](ReportBand& band) { return antesDelDetalle(band); });

    // Summary: tax, amount in words, money received, cheque, cashier, student.
    ReportBand* s = r.addBand(ReportBandType::Summary, 312);
    etiqueta(s, QStringLiteral("EtIva"), fila(4), Qt::AlignLeft, QStringLiteral("IVA CORRESPONDIENTE:"),
             fuente(7, true));
    etiqueta(s, QStringLiteral("QRL26"), QRectF(kIzquierda, 18, kAnchoTitulos, kLinea), derecha);
    etiqueta(s, QStringLiteral("QRL26a"), QRectF(kSumas, 18, kAnchoSumas, kLinea), derecha);
    etiqueta(s, QStringLiteral("EtSon"), fila(36), Qt::AlignLeft, QStringLiteral("SON:"), fuente(7, true));
    etiqueta(s, QStringLiteral("QRLetras1"), fila(50, 42))->setWordWrap(true);
    const QStringList recibido = {QStringLiteral("RECIBIDO"), QStringLiteral("PESOS"),  QStringLiteral("DLLS."),
                                  QStringLiteral("TARJETA"),  QStringLiteral("CHEQUE"), QStringLiteral("CAMBIO")};
    for (int i = 0; i < recibido.size(); ++i) {
        // Same rows as apilarPie gives for an amount in words of up to three lines: 96, 110, 124
        // and so on to 166.
        const double y = 96 + 14 * i;
        etiqueta(s, QStringLiteral("EtRecibido%1").arg(i + 1), QRectF(kIzquierda, y, kAnchoTitulos, kLinea), derecha,
                 recibido.at(i));
        etiqueta(s, QStringLiteral("QRL%1a").arg(27 + i), QRectF(kSumas, y, kAnchoSumas, kLinea), derecha);
    }
    // These labels are created at the top of the band because apilarPie decides their places from
    // the texts.
    for (const char* n : {"QRL33", "QRL34", "QRL35", "QRL36", "QRL37"})
        etiqueta(s, QLatin1String(n), fila(0))->setWordWrap(true);
    etiqueta(s, QStringLiteral("EtConserve"), fila(0), centro,
             QStringLiteral("Conserve su recibo para cualquier aclaración."));
    for (const char* n : {"QRL39", "QRL40"})
        etiqueta(s, QLatin1String(n), fila(0))->setWordWrap(true);
    s->setBeforePrint([](ReportBand& band) {
        apilarPie(band);
        return true;
    });
    // Stacked once now, with empty texts, so that the footer has real positions before anything is
    // filled; the callback above does it again with the final texts.
    apilarPie(*s);
}

// Sizes one sale line from the texts it is about to print. The same labels serve all the lines, so
// whatever one line changes has to be set again for the next.
bool ReciboPago::antesDelDetalle(ReportBand& band)
{
    auto* nomenclatura = band.itemAs<ReportLabel>(QStringLiteral("NOMENCLATURA"));
    auto* desc = band.itemAs<ReportLabel>(QStringLiteral("DESCRIPCION"));
    auto* adic = band.itemAs<ReportLabel>(QStringLiteral("DESC_ADIC"));
    nomenclatura->setEnabled(m_nomenclatura);
    // The printed text is asked for, not the label's fixed text, because these labels take their
    // value from the current row.
    const QString descripcion = desc->printedText(*m_report);
    const QString adicional = adic->printedText(*m_report);
    const double altoDesc = altoTexto(*desc, descripcion);
    desc->setHeight(altoDesc);
    if (adicional.trimmed().isEmpty()) {
        // An empty additional text is switched off and the band goes back to 34, since the line
        // before may have left it taller.
        adic->setEnabled(false);
        band.setHeight(kDetalle);
        return true;
    }
    const double altoAdic = altoTexto(*adic, adicional);
    // Needed after a line without additional text, which left the label disabled.
    adic->setEnabled(true);
    // For a description of 28 and an additional text of 14, the latter starts at 62 and the band
    // is 92 high, leaving 16 under it.
    adic->setTop(altoDesc + 34);
    adic->setHeight(altoAdic);
    band.setHeight(altoDesc + altoAdic + 50);
    return true;
}

// ---------------------------------------------------------------- Ticket

CasoTotales casoTotales(const DatosRecibo& d)
{
    // Outside the advance area the benefit's amount decides first: zero or less is a plain cash
    // receipt whatever the percentage says. The 100 per cent case is separate because it has no
    // cash row.
    if (!d.areaAnticipo) {
        if (d.prestacion <= Currency())
            return CasoTotales::Contado;
        return d.descuento == 100 ? CasoTotales::PrestacionTotal : CasoTotales::Prestacion;
    }
    if (d.descuento != 0) {
        // An advance taken with the benefit is one below what the lines add up to; without
        // one the dialog holds no advance (or, on a reprint, the lines' whole sum).
        const Currency anticipo = d.formaPago.anticipo;
        // With lines adding up to 1000, an advance of 300 counts as taken; 0 or 1000 does not.
        // Both bounds are strict.
        const bool tomado = anticipo > Currency() && anticipo < d.subtotalLineas;
        return tomado ? CasoTotales::AnticipoPrestacion : CasoTotales::PrestacionSinAnticipo;
    }
    // The service is compared as a whole text after trimming, so a change in the catalogue's
    // wording would turn a payment to account into an ordinary advance.
    return d.servicio.trimmed() == QLatin1String("AB - ABONO A CUENTA") ? CasoTotales::Abono : CasoTotales::Anticipo;
}

namespace {

// Chooses captions and amounts for the totals block from casoTotales, then writes them all in one
// loop. A new case needs its rows, at most seven, and a band height that covers them.
void llenarTotales(ReciboPago& recibo, const DatosRecibo& d)
{
    struct Fila {
        QString titulo;
        QString valor;
    };
    QList<Fila> filas;
    const ValoresFormaPago& fp = d.formaPago;
    const QString subtotal = QStringLiteral("SUBTOTAL");
    // The last per cent sign is literal: a benefit of 25 gives "PRESTACIÓN 25%".
    const QString prestacion = QStringLiteral("PRESTACIÓN %1%").arg(d.descuento);
    const QString efectivo = QStringLiteral("EFECTIVO");
    const QString saldoPagar = QStringLiteral("SALDO A PAGAR");
    const QString total = QStringLiteral("TOTAL");
    // A payment to account is known only from a reprinted note; a new note is never one.
    const bool abono = d.consultando && d.ts == QLatin1String("ABO");
    // The advance receipt's balance: the reprinted note's statement, or, for a new advance,
    // what the dialog leaves to pay.
    const Currency saldoAnticipo = d.consultando ? d.saldoAnticipo : fp.saldo;
    // Enough for five rows, the last of which ends at 86; the cases with another need set their
    // own value.
    double alto = 100;
    switch (casoTotales(d)) {
    case CasoTotales::Contado:
        filas = {{subtotal, dinero(fp.importeTotal)},
                 {efectivo, dinero(fp.importeTotal)},
                 {QStringLiteral("IVA"), QStringLiteral("$0.00")},
                 {total, dinero(fp.importeTotal)}};
        // Four rows end at 70, so a shorter band is enough.
        alto = 80;
        break;
    case CasoTotales::Prestacion:
        filas = {{subtotal, dinero(d.subtotalLineas)},
                 {prestacion, dinero(fp.prestacion)},
                 {efectivo, dinero(fp.importeTotal)},
                 {total, dinero(d.importeTotal)}};
        break;
    case CasoTotales::PrestacionTotal:
        filas = {
            {subtotal, dinero(d.subtotalLineas)}, {prestacion, dinero(fp.prestacion)}, {total, dinero(d.importeTotal)}};
        break;
    case CasoTotales::AnticipoPrestacion: {
        // An advance of 300 with a benefit of 60 leaves 240, printed both as cash and as the
        // total.
        const Currency neto = fp.anticipo - fp.prestacion;
        filas = {{subtotal, dinero(fp.anticipo)}, {prestacion, dinero(fp.prestacion)}, {efectivo, dinero(neto)}};
        if (abono)
            filas += {{QStringLiteral("ABONO"), dinero(d.abonoImporte)}, {saldoPagar, dinero(d.abonoSaldo)}};
        else
            filas += {{QStringLiteral("ANTICIPO"), dinero(fp.anticipo)}, {saldoPagar, dinero(saldoAnticipo)}};
        filas += {{QStringLiteral("IVA"), dinero(d.iva)}, {total, dinero(neto)}};
        // This case fills all seven rows, and the seventh ends at 118.
        alto = 120;
        break;
    }
    case CasoTotales::PrestacionSinAnticipo:
        filas = {{subtotal, dinero(fp.importeTotal)},
                 {prestacion, dinero(fp.prestacion)},
                 {abono ? QStringLiteral("ABONO") : efectivo, dinero(fp.importeTotal)},
                 {saldoPagar, dinero(abono ? d.abonoSaldo : saldoAnticipo)},
                 {total, dinero(d.importeTotal)}};
        break;
    case CasoTotales::Anticipo:
        filas = {{subtotal, dinero(d.importeTotal)},
                 {QStringLiteral("ANTICIPO"), dinero(fp.anticipo)},
                 {saldoPagar, dinero(fp.saldo)},
                 {QStringLiteral("IVA"), dinero(d.iva)},
                 {total, dinero(fp.anticipo)}};
        break;
    case CasoTotales::Abono:
        filas = {{subtotal, dinero(fp.importeTotal)},
                 {efectivo, dinero(fp.importeTotal)},
                 {QStringLiteral("ABONO"), dinero(d.abonoImporte)},
                 {saldoPagar, dinero(d.abonoSaldo)},
                 {total, dinero(d.importeTotal)}};
        break;
    }
    // All seven rows are written, the spare ones with empty texts, so a report filled before with
    // a longer case keeps nothing of it.
    for (int i = 0; i < 7; ++i) {
        const Fila f = i < filas.size() ? filas.at(i) : Fila{};
        recibo.label(QStringLiteral("QRL%1").arg(18 + i))->setText(f.titulo);
        recibo.label(QStringLiteral("QRL%1a").arg(18 + i))->setText(f.valor);
    }
    // Has to follow the case chosen above: too small a value would cut the last row.
    recibo.banda(QStringLiteral("QRBand3"))->setHeight(alto);
}

} // namespace

namespace {

// The name must be one construir created, since the label is used without a check.
void ponerTexto(ReciboPago& recibo, const QString& name, const QString& texto) { recibo.label(name)->setText(texto); }

// The title and the accounting voucher, from the note's own row: a duplicate says so and
// shows the policy as it stands at the reprint.
void ponerTitulo(ReciboPago& recibo, const DatosRecibo& d, const AjustesRecibo& a)
{
    // Campus, system and voucher joined by hyphens, such as 1-2-345. A voucher id of 0 means there
    // is none, and then the line stays blank.
    const QString noPoliza = QStringLiteral("%1-%2-%3").arg(d.campusId).arg(d.sistemaId).arg(d.polizaId);
    if (!d.consultando) {
        ponerTexto(recibo, QStringLiteral("QRL6"), kTitulo);
        ponerTexto(recibo, QStringLiteral("QRL13"),
                   d.polizaId != 0 ? QStringLiteral("POLIZA: ") + noPoliza : QString());
    } else {
        ponerTexto(recibo, QStringLiteral("QRL6"), kTitulo + QStringLiteral(" DUPLICADO"));
        // A reprint also asks for the accounting setting, which a new receipt does not.
        ponerTexto(recibo, QStringLiteral("QRL13"),
                   a.polizas && d.polizaId != 0 ? QStringLiteral("POLIZA NO. ") + noPoliza : QString());
    }
}

// The institution's header, from the receipt settings.
void ponerEncabezado(ReciboPago& recibo, const AjustesRecibo& a)
{
    auto poner = [&recibo](const QString& name, const QString& texto) { ponerTexto(recibo, name, texto); };
    // Local copies, so the capitals don't change the settings. The tax id gets its prefix before
    // the conversion, and is blank after it if none is set.
    QString nombre = a.nombre, facultad = a.facultad, rfc = QStringLiteral("R.F.C. ") + a.rfc, direccion = a.direccion;
    if (a.mayuscula) {
        for (QString* s : {&nombre, &facultad, &rfc, &direccion})
            *s = Mayusculas(*s).toUpper();
    }
    poner("QRL1", nombre);
    poner("QRL2", facultad);
    poner("QRL3", rfc);
    poner("QRL4", direccion);
    // The box depends on the address's length, so it is set after the final text is known. It is
    // also the geometry a snapshot keeps.
    recibo.label(QStringLiteral("QRL4"))->setGeometry(rectDireccion(direccion));
    poner("QRL5", (QStringLiteral("Tel. ") + a.tel).toUpper());
    poner("QRL14", QString());
    // Empties the employee block of an earlier filling. ponerBloqueEmpleado has to run after this,
    // or its lines would be erased.
    recibo.memo()->clear();
}

// Who pays: the file, the student, the employee or the names. True when the line names a
// student or an employee.
bool ponerPagador(ReciboPago& recibo, const DatosRecibo& d)
{
    // The branches go by priority: a clinical file wins over a student, a student over the payer's
    // code, and an employee over plain names. Each branch writes the same three labels, so nothing
    // of an earlier payer is left.
    auto poner = [&recibo](const QString& name, const QString& texto) { ponerTexto(recibo, name, texto); };
    const QString dirigidoa = d.dirigidoa();
    const bool conExpediente = !d.expediente.trimmed().isEmpty();
    bool alumnoOEmpleado = false;
    if (conExpediente) {
        poner("QRL16", QStringLiteral("EXPEDIENTE: ") + d.expediente.trimmed());
        poner("QRL16a", d.folAdm > 0 ? QStringLiteral("ADMISION: %1").arg(d.folAdm) : QString());
        // With a file the answer stays false even if there is a student too, which lets Ticket
        // name the student at the foot.
        poner("QRL17", nombres(d));
    } else if (d.conAlumno()) {
        poner("QRL16a", QString());
        poner("QRL16", QStringLiteral("MATRICULA: ") + d.matricula.trimmed());
        poner("QRL17", d.alumno.trimmed());
        alumnoOEmpleado = true;
    } else if (!QStringList{"AD", "CD", "OT", "PG", "VA"}.contains(dirigidoa)) {
        // For any other code, a payer without file or student is not named at all.
        poner("QRL16", QString());
        poner("QRL16a", QString());
        poner("QRL17", QString());
    } else if (!d.numEmpleado.trimmed().isEmpty()) {
        poner("QRL16a", QString());
        poner("QRL16", QStringLiteral("EMPLEADO: ") + d.numEmpleado.trimmed());
        poner("QRL17", d.nombreEmpleado.trimmed());
        alumnoOEmpleado = true;
    } else {
        poner("QRL16", QStringLiteral("NOMBRE: "));
        // Here the admission comes from `folioAdmision` and just for code AD, while a payer with a
        // file shows `folAdm` when it is above zero.
        poner("QRL16a",
              dirigidoa == QLatin1String("AD") ? QStringLiteral("ADMISION: %1").arg(d.folioAdmision) : QString());
        poner("QRL17", nombres(d));
    }

    return alumnoOEmpleado;
}

// The employee block under the payer, with the benefit class.
void ponerBloqueEmpleado(ReciboPago& recibo, const DatosRecibo& d)
{
    ReportBand* encabezado = recibo.banda(QStringLiteral("ColumnHeaderBand1"));
    kadmo::ReportMemo* memo = recibo.memo();
    // The block is designed under the payer's names, whoever pays: higher up it would print
    // over the date and the payer's lines, which an employee paying without a file fills
    // too. Names of more than one line move it and the band down as they grow.
    if (d.lineaEmpleado) {
        memo->setLines({QStringLiteral("Empleado:"), d.empleado, QStringLiteral("Dependencia:"), d.dependencia,
                        QStringLiteral("***") + d.clasePrestacion + QStringLiteral("***")});
        memo->setGeometry(QRectF(kIzquierda, kEncabezado, kAncho, kLinea));
        // Five lines of 14 make 70, the least the block takes; a long name or department that
        // wraps raises it. With 70 the header band becomes 160 high.
        const double alto
            = std::max(memo->lines().size() * kLinea, altoTexto(*memo, memo->lines().join(QLatin1Char('\n'))));
        memo->setHeight(alto);
        encabezado->setHeight(kEncabezado + alto);
    } else {
        // Closes the block and returns the band to 90, in case the report was last filled for an
        // employee.
        memo->setGeometry(QRectF(kIzquierda, kEncabezado, kAncho, 0));
        encabezado->setHeight(kEncabezado);
    }
}

// The tax, the money received, the amount in words, the rate, the cheque and the cashier.
void ponerPago(ReciboPago& recibo, const DatosRecibo& d)
{
    const ValoresFormaPago& fp = d.formaPago;
    auto poner = [&recibo](const QString& name, const QString& texto) { ponerTexto(recibo, name, texto); };
    // The tax lines are fixed texts; the note's own tax amount goes to the totals block.
    poner("QRL26", QStringLiteral("IVA EXENTO"));
    poner("QRL26a", QStringLiteral("$0.00"));
    // The sum uses the dollars' value in pesos, while their own row shows the dollars. With 100
    // pesos and 10 dollars worth 180, the sum says 280 and the dollars' row 10.
    poner("QRL27a", dinero(fp.tarjeta + fp.dolaresEnPesos + fp.pesos + fp.cheque));
    poner("QRL28a", dinero(fp.pesos));
    poner("QRL29a", dinero(fp.dolares));
    poner("QRL30a", dinero(fp.tarjeta));
    poner("QRL31a", dinero(fp.cheque));
    poner("QRL32a", dinero(fp.cambio));

    // 11. Amount in words.
    poner("QRLetras1",
          ImporteEnLetras(1, d.descuento != 0 ? fp.importePagar : fp.importeTotal) + QStringLiteral(" M.N. ***"));

    // 12-14. Rate, cheque, cashier.
    poner("QRL33", QStringLiteral("TIPO DE CAMBIO:  ") + d.tipoCambio.toString());
    // The bank's name decides for all three lines: without it, the account and cheque number are
    // left blank even if they hold something.
    if (!fp.banco.isEmpty()) {
        poner("QRL34", QStringLiteral("BANCO:  ") + fp.banco);
        poner("QRL35", QStringLiteral("CUENTA: ") + fp.cuenta);
        poner("QRL36", QStringLiteral("CHEQUE: ") + fp.numCheque);
    } else {
        poner("QRL34", QString());
        poner("QRL35", QString());
        poner("QRL36", QString());
    }
    poner("QRL37", QStringLiteral("LE ATENDIO: ") + d.cajero);
}

} // namespace

// Fills the whole report for a note, new or reprinted from its data. It writes texts and first
// heights; the final stacking happens when the bands print, and the copy's name is left to
// Recibos.
void Ticket(ReciboPago& recibo, const DatosRecibo& d)
{
    // Settings carried by the data win over the current ones, so a caller can fix the header of a
    // receipt.
    const AjustesRecibo a = d.ajustes ? *d.ajustes : AjustesRecibo::actuales();
    auto poner = [&recibo](const QString& name, const QString& texto) { ponerTexto(recibo, name, texto); };
    recibo.setNomenclatura(a.gubernamental);

    // 1. Totals values start at zero.
    for (int i = 18; i <= 24; ++i)
        poner(QStringLiteral("QRL%1a").arg(i), QStringLiteral("$0.00"));

    // 2. Header.
    ponerEncabezado(recibo, a);

    // 3-4. Title and accounting voucher, from the note's own row.
    ponerTitulo(recibo, d, a);

    // 5. Centre, service, place of care.
    poner("QRL8a", d.centro.toUpper());
    poner("QRL9A", d.tipoServ());
    poner("QRL10a", d.clasificacion);
    if (d.lugarVisible) {
        poner("QRL11", QStringLiteral("LUGAR DE ATENCION"));
        poner("QRL11a", d.lugarAtencion);
        // apilarTitulo measures this again before printing, but a snapshot taken after Ticket
        // keeps the value set here.
        recibo.banda(QStringLiteral("QRBand1"))->setHeight(kTituloConLugar);
    } else {
        poner("QRL11", QString());
        poner("QRL11a", QString());
        recibo.banda(QStringLiteral("QRBand1"))->setHeight(kTituloSinLugar);
    }

    // 6. Receipt number and date.
    poner("QRL12", QStringLiteral("RECIBO NO. %1-%2").arg(d.caja).arg(d.nota));
    poner("QRL15",
          QStringLiteral("FECHA: ")
              + (d.fechaHora.isValid() ? d.fechaHora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()));

    // 7. Who pays.
    const QString dirigidoa = d.dirigidoa();
    // The answer tells step 15 whether the student or employee is already named in the header.
    const bool alumnoOEmpleado = ponerPagador(recibo, d);

    // 8. Employee block.
    ponerBloqueEmpleado(recibo, d);

    // 9. Totals block.
    llenarTotales(recibo, d);

    // 10-14. Tax, money received, amount in words, rate, cheque, cashier.
    ponerPago(recibo, d);

    // 15. The student a payment is made for, in a school.
    if (a.educativo && d.conAlumno() && !alumnoOEmpleado && dirigidoa != QLatin1String("AD")) {
        poner("QRL39", QStringLiteral("Matricula: ") + d.matricula.trimmed());
        poner("QRL40", QStringLiteral("Alumno: ") + d.alumno);
    } else {
        poner("QRL39", QString());
        poner("QRL40", QString());
    }
}

// ---------------------------------------------------------------- the receipt kept with its note

namespace {

// The labels the filling sets; the others are the report's fixed captions.
const QStringList& etiquetasLlenas()
{
    // Built on first use and shared afterwards. QRL7 is left out because it names the copy being
    // printed. A label newly set by the filling has to be added here too, or a duplicate from a
    // kept receipt would come out without it.
    static const QStringList nombres = [] {
        QStringList n;
        for (int i = 1; i <= 6; ++i)
            n << QStringLiteral("QRL%1").arg(i);
        n << QStringLiteral("QRL8a") << QStringLiteral("QRL9A") << QStringLiteral("QRL10a") << QStringLiteral("QRL11")
          << QStringLiteral("QRL11a");
        for (int i = 12; i <= 17; ++i)
            n << QStringLiteral("QRL%1").arg(i);
        n << QStringLiteral("QRL16a");
        for (int i = 18; i <= 24; ++i)
            n << QStringLiteral("QRL%1").arg(i) << QStringLiteral("QRL%1a").arg(i);
        n << QStringLiteral("QRL26") << QStringLiteral("QRL26a");
        for (int i = 27; i <= 32; ++i)
            n << QStringLiteral("QRL%1a").arg(i);
        n << QStringLiteral("QRLetras1");
        for (int i = 33; i <= 37; ++i)
            n << QStringLiteral("QRL%1").arg(i);
        n << QStringLiteral("QRL39") << QStringLiteral("QRL40");
        return n;
    }();
    return nombres;
}

// The bands whose height the filling sets: the title, the header with its employee block, and the
// totals. Detail and summary are measured from their texts at print time, so they aren't kept.
const QStringList kBandasMedidas
    = {QStringLiteral("QRBand1"), QStringLiteral("ColumnHeaderBand1"), QStringLiteral("QRBand3")};

// The detail's fields: text, except the quantity (a whole number) and the total (money).
const QStringList kCamposTexto
    = {QStringLiteral("NOMENCLATURA"), QStringLiteral("DESCRIPCION"), QStringLiteral("DESC_ADIC")};

// Stored as x, y, width and height, the order rectDe reads them back in.
QJsonArray rectJson(const QRectF& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; }

QRectF rectDe(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    // Anything but an array of four elements gives an empty rectangle, so a missing value doesn't
    // stop the reading.
    return a.size() == 4 ? QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()) : QRectF();
}

// Kept receipts are read through the connection of the Ticket dataset, the one LeerNotaRecibo uses
// for the notes.
kadmo::Connection* conexionRecibos()
{
    if (!DMIngresosCaja)
        throw kadmo::ReportError(QStringLiteral("No están disponibles los datos de caja."));
    return DMIngresosCaja->Ticket->connection();
}

// Whether the clinic database has the table of kept receipts.
bool hayRecibosImpresos(kadmo::Connection* c)
{
    kadmo::Dataset q(QStringLiteral("HayRecibosImpresos"));
    q.setConnection(c);
    // Firebird's catalogue lists tables and views together; a null view definition leaves just
    // tables. The name is in capitals because that is how unquoted names are stored.
    q.setSql(QStringLiteral(
        "select count(*) from rdb$relations where rdb$relation_name = 'RECIBOIMPRESO' and rdb$view_blr is null"));
    q.open();
    const bool hay = q.valueAt(1, 0).toInt() > 0;
    q.close();
    return hay;
}

} // namespace

QByteArray ReciboImpreso::toJson() const
{
    QJsonObject o;
    // fromJson accepts no other number, so a change of format needs both sides changed together,
    // with a way left to read the receipts already kept as 1.
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("servicio"), servicio);
    QJsonObject t;
    for (auto it = textos.cbegin(); it != textos.cend(); ++it)
        t.insert(it.key(), it.value());
    o.insert(QStringLiteral("textos"), t);
    QJsonObject a;
    for (auto it = altos.cbegin(); it != altos.cend(); ++it)
        a.insert(it.key(), it.value());
    o.insert(QStringLiteral("altos"), a);
    o.insert(QStringLiteral("direccion"), rectJson(direccion));
    o.insert(QStringLiteral("memo"), QJsonArray::fromStringList(memo));
    o.insert(QStringLiteral("rectMemo"), rectJson(rectMemo));
    o.insert(QStringLiteral("nomenclatura"), nomenclatura);
    QJsonArray ls;
    // Only the five columns the detail prints are kept; a column missing in a row is written as
    // empty text or zero.
    for (const QVariantMap& l : lineas) {
        QJsonObject x;
        for (const QString& campo : kCamposTexto)
            x.insert(campo, l.value(campo).toString());
        x.insert(QStringLiteral("CANT"), l.value(QStringLiteral("CANT")).toInt());
        x.insert(QStringLiteral("TOTAL"), l.value(QStringLiteral("TOTAL")).toDouble());
        ls.append(x);
    }
    o.insert(QStringLiteral("lineas"), ls);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ReciboImpreso> ReciboImpreso::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Unreadable text, or JSON whose root isn't an object, gives no receipt at all, and
    // leerReciboImpreso logs it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing version reads as 0 and is refused as well. Past this check, missing keys leave
    // empty values instead of failing.
    if (o.value(QStringLiteral("version")).toInt() != 1)
        return std::nullopt;
    ReciboImpreso r;
    r.servicio = o.value(QStringLiteral("servicio")).toString();
    const QJsonObject t = o.value(QStringLiteral("textos")).toObject();
    for (auto it = t.constBegin(); it != t.constEnd(); ++it)
        r.textos.insert(it.key(), it.value().toString());
    const QJsonObject a = o.value(QStringLiteral("altos")).toObject();
    for (auto it = a.constBegin(); it != a.constEnd(); ++it)
        r.altos.insert(it.key(), it.value().toDouble());
    r.direccion = rectDe(o.value(QStringLiteral("direccion")));
    for (const QJsonValue& v : o.value(QStringLiteral("memo")).toArray())
        r.memo << v.toString();
    r.rectMemo = rectDe(o.value(QStringLiteral("rectMemo")));
    r.nomenclatura = o.value(QStringLiteral("nomenclatura")).toBool();
    for (const QJsonValue& v : o.value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject x = v.toObject();
        QVariantMap l;
        for (const QString& campo : kCamposTexto)
            l.insert(campo, x.value(campo).toString());
        l.insert(QStringLiteral("CANT"), x.value(QStringLiteral("CANT")).toInt());
        l.insert(QStringLiteral("TOTAL"), x.value(QStringLiteral("TOTAL")).toDouble());
        r.lineas << l;
    }
    return r;
}

// Takes the snapshot of a report already filled by Ticket. Taken before the filling, it would hold
// empty labels and the heights of the design.
ReciboImpreso reciboImpreso(ReciboPago& recibo, const QString& servicio)
{
    ReciboImpreso r;
    r.servicio = servicio;
    // Names the report doesn't have are skipped, so the map holds just the labels that were found.
    for (const QString& n : etiquetasLlenas())
        if (ReportLabel* l = recibo.label(n))
            r.textos.insert(n, l->text());
    for (const QString& b : kBandasMedidas)
        if (ReportBand* band = recibo.banda(b))
            r.altos.insert(b, band->height());
    r.direccion = recibo.label(QStringLiteral("QRL4"))->geometry();
    r.memo = recibo.memo()->lines();
    r.rectMemo = recibo.memo()->geometry();
    r.nomenclatura = recibo.nomenclatura();
    if (kadmo::ReportData* datos = recibo.report().data()) {
        // Reading the lines moves the report's data row by row. The state is saved and put back so
        // that a print after the snapshot finds the data where it was.
        datos->saveState();
        const int n = datos->count();
        for (int i = 0; i < n; ++i) {
            datos->setRow(i);
            QVariantMap l;
            for (const QString& campo : kCamposTexto)
                l.insert(campo, datos->value(campo).toString());
            l.insert(QStringLiteral("CANT"), datos->value(QStringLiteral("CANT")).toInt());
            l.insert(QStringLiteral("TOTAL"), datos->value(QStringLiteral("TOTAL")).toDouble());
            r.lineas << l;
        }
        datos->restoreState();
    }
    return r;
}

// The reverse of reciboImpreso: puts kept texts, heights and lines on a freshly built or reused
// report. Names in the snapshot that the report no longer has are passed over, while labels absent
// from it keep their present text.
void ponerReciboImpreso(ReciboPago& recibo, const ReciboImpreso& impreso)
{
    for (auto it = impreso.textos.cbegin(); it != impreso.textos.cend(); ++it)
        if (ReportLabel* l = recibo.label(it.key()))
            l->setText(it.value());
    for (auto it = impreso.altos.cbegin(); it != impreso.altos.cend(); ++it)
        if (ReportBand* band = recibo.banda(it.key()))
            band->setHeight(it.value());
    recibo.label(QStringLiteral("QRL4"))->setGeometry(impreso.direccion);
    recibo.memo()->setLines(impreso.memo);
    recibo.memo()->setGeometry(impreso.rectMemo);
    recibo.setNomenclatura(impreso.nomenclatura);
    // Replaces the report's data with the kept rows, so the duplicate shows the lines as they were
    // and not those of the local sale.
    recibo.setLineas(impreso.lineas);
}

void TicketDuplicado(ReciboPago& recibo, const ReciboImpreso& impreso, const DatosRecibo& datos)
{
    // The kept texts go first because they include the original title and voucher; in the other
    // order they would overwrite the word DUPLICADO.
    ponerReciboImpreso(recibo, impreso);
    // A copy, so the caller's data keep their flag. Setting it here makes ponerTitulo take the
    // duplicate's branch whatever the caller passed.
    DatosRecibo d = datos;
    d.consultando = true;
    ponerTitulo(recibo, d, d.ajustes ? *d.ajustes : AjustesRecibo::actuales());
}

// Writes the receipt through the caller's connection and neither begins nor commits a transaction
// itself. False means the table doesn't exist and nothing was written; the sale can go on, since a
// duplicate can be built from the note's data.
bool guardarReciboImpreso(kadmo::Connection* conexion, int caja, int nota, const QByteArray& json)
{
    if (!hayRecibosImpresos(conexion)) {
        qWarning().noquote() << "La base de datos de la clínica no guarda los recibos impresos; el duplicado de la nota"
                             << QStringLiteral("%1-%2").arg(caja).arg(nota) << "se armará con sus datos.";
        return false;
    }
    kadmo::Dataset q(QStringLiteral("GuardarReciboImpreso"));
    q.setConnection(conexion);
    q.setSql(
        QStringLiteral("insert into reciboimpreso (num_caja, nota_vta, contenido) values (:caja, :nota, :contenido)"));
    q.paramByName(QStringLiteral("CAJA")).setDataType(kadmo::FieldType::Integer);
    q.paramByName(QStringLiteral("NOTA")).setDataType(kadmo::FieldType::Integer);
    q.paramByName(QStringLiteral("CONTENIDO")).setDataType(kadmo::FieldType::Blob);
    q.paramByName(QStringLiteral("CAJA")).setValue(caja);
    q.paramByName(QStringLiteral("NOTA")).setValue(nota);
    // The JSON goes in as text decoded from UTF-8, and leerReciboImpreso encodes it back to the
    // same bytes; both conversions have to change together.
    q.paramByName(QStringLiteral("CONTENIDO")).setValue(QString::fromUtf8(json));
    q.execSql();
    return true;
}

// Gives nothing in three cases: no table, no row for the note, or content that can't be read. The
// caller then has to build the duplicate from the note. Without the cashier's data module it
// throws instead.
std::optional<ReciboImpreso> leerReciboImpreso(int caja, int nota)
{
    kadmo::Connection* c = conexionRecibos();
    if (!hayRecibosImpresos(c))
        return std::nullopt;
    kadmo::Dataset q(QStringLiteral("LeerReciboImpreso"));
    q.setConnection(c);
    q.setSql(QStringLiteral("select contenido from reciboimpreso where num_caja = :caja and nota_vta = :nota"));
    q.reopen({{QStringLiteral("CAJA"), caja}, {QStringLiteral("NOTA"), nota}});
    if (q.isEmpty())
        return std::nullopt;
    const QByteArray json = q.fieldByName(QStringLiteral("CONTENIDO")).asString().toUtf8();
    q.close();
    std::optional<ReciboImpreso> r = ReciboImpreso::fromJson(json);
    if (!r)
        qWarning().noquote() << "El recibo guardado de la nota" << QStringLiteral("%1-%2").arg(caja).arg(nota)
                             << "no se pudo leer; el duplicado se arma con los datos de la nota.";
    return r;
}

// ---------------------------------------------------------------- copies

void Recibos(ReciboPago& recibo, const DatosRecibo& datos, const SalidaRecibos& salida)
{
    kadmo::Dataset* filas = DMLocal ? DMLocal->Recibos : nullptr;
    if (!filas)
        throw kadmo::ReportError(QStringLiteral("No se encontraron las copias de recibo configuradas."));
    if (!filas->active())
        filas->open();
    const LiveSettings& s = liveSettings();
    const int total = s.receiptCount();
    // A new receipt goes straight to the printer; a reprint does so only with this setting, and
    // otherwise it is previewed.
    const bool directo = !datos.consultando || s.flag(QStringLiteral("Impresiones"), QStringLiteral("des_duplicado"));
    // Limits the previews alone. Its default of 0 means that, without the setting, a previewed
    // reprint shows nothing.
    const int duplicados = s.number(QStringLiteral("Impresiones"), QStringLiteral("duplicado"), 0);
    const QString servicio = datos.servicio.trimmed();
    kadmo::Report& report = recibo.report();
    if (!report.data() && DMLocal)
        recibo.setLineas(DMLocal->FBDetalleVtas);
    ReportLabel* copia = recibo.label(QStringLiteral("QRL7"));

    // Returns the shared list of copies to its first row on leaving the function, also when
    // printing throws.
    struct AlPrimero {
        kadmo::Dataset* ds;
        ~AlPrimero()
        {
            if (ds->active())
                ds->first();
        }
    } alPrimero{filas};

    filas->first();
    int mostradas = 0;
    // Each configured row prints once at most, even if the count names more.
    for (int i = 0; i < total && !filas->eof(); ++i, filas->next()) {
        const QString descripcion = filas->fieldByName(QStringLiteral("DESCRIPCION")).asString().trimmed();
        if (directo) {
            const QString tipo = filas->fieldByName(QStringLiteral("TIPO_SERV")).asString().trimmed();
            // A row without a service is for all of them. Skipping still advances the list,
            // because the step is in the loop's header.
            if (!tipo.isEmpty() && tipo != servicio)
                continue;
            // The copy's name is set just before each output, so the same filled report serves for
            // all the copies.
            copia->setText(descripcion);
            if (salida.impresora)
                report.output(*salida.impresora);
            else
                report.print();
        } else {
            // Previews ignore the row's service and follow the list's order until the limit or the
            // configured count is reached, whichever comes first.
            if (mostradas >= duplicados)
                break;
            copia->setText(descripcion);
            // A view given by the caller takes the place of the report's own preview, as a given
            // printer does above.
            if (salida.vista)
                report.output(*salida.vista);
            else
                report.preview();
            ++mostradas;
        }
    }
}

} // namespace caja
