/*
 * Lays out the printed reports of a cash cut and loads what they print. The bands and labels are
 * built once, in the constructor, before there is any data; most figures are closures that read
 * the members of ReportesCorte or a dataset when the report prints. preparar() then replaces those
 * members and reopens the datasets, so it has to run before printing and again for another cut.
 * The receipts report prints rows handed to it, while the summary and the bank cut read datasets
 * of the shared data module. Small helpers build the labels, so the three share one look.
 */
#include "client/caja/corte_reportes.h"

#include "client/caja/textos.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/reportheader.h"

#include <QFont>

#include <algorithm>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::Report;
using kadmo::ReportBand;
using kadmo::ReportBandType;
using kadmo::ReportLabel;

namespace caja::corte {

namespace {

// Height of one printed line. It is also the height of the detail bands that hold a single line,
// so a larger value needs the hand-set y positions of the other bands moved apart too: some of
// them are only 16 apart.
constexpr double kFila = 15;

// The other label helpers all end here, so the 8-point size and the line height are set in one
// place. Callers may still change the returned label, for instance to let it wrap or to align it
// otherwise.
ReportLabel* etiqueta(ReportBand* b, const QString& nombre, const QString& t, double x, double y, double w,
                      bool negrita = false, Qt::Alignment a = Qt::AlignLeft)
{
    ReportLabel* l = b->addLabel(nombre, t, QRectF(x, y, w, kFila));
    l->setPointSize(8);
    l->setBold(negrita);
    l->setAlignment(a);
    return l;
}

// Binds a label to a column of the report's current row. With dinero the value prints as money at
// the right edge; without it the text is trimmed, so padding in a stored value does not shift it.
ReportLabel* campo(ReportBand* b, const QString& nombre, const QString& field, double x, double y, double w,
                   bool dinero = false)
{
    ReportLabel* l = etiqueta(b, nombre, QString(), x, y, w, false, dinero ? Qt::AlignRight : Qt::AlignLeft);
    l->setField(field);
    if (dinero)
        l->setFormatter(kadmo::formatReportMoney);
    else
        l->setFormatter([](const QVariant& v) { return kadmo::formatReportValue(v).trimmed(); });
    return l;
}

// Prints a figure that is not a column of the row. The closure is kept and not called here, so it
// may read members that preparar() fills long after the label was built.
ReportLabel* importe(ReportBand* b, const QString& nombre, std::function<Currency()> valor, double x, double y,
                     double w = 110, bool negrita = false)
{
    ReportLabel* l = etiqueta(b, nombre, QString(), x, y, w, negrita, Qt::AlignRight);
    // The amount becomes text at this point, which is why the formatter below only hands the
    // string through: a money formatter would be given text that is already formatted.
    l->setValue([valor = std::move(valor)] { return QVariant(valor().format()); });
    l->setFormatter([](const QVariant& v) { return v.toString(); });
    return l;
}

// A line to sign on, with its caption under it.
void firma(ReportBand* b, const QString& nombre, const QString& titulo, double x, double y, double w = 170)
{
    b->addShape(nombre + QStringLiteral("Linea"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(x, y, w, 2));
    etiqueta(b, nombre, titulo, x, y + 4, w, true, Qt::AlignHCenter);
}

// An invalid date gives an empty string, as QDate::toString does, so a title made from one simply
// ends after its fixed words.
QString fechaTexto(const QDate& f) { return f.toString(QStringLiteral("dd/MM/yyyy")); }

// The account a group of the bank cut deposits to. The group is the lines' sub-sub-account;
// the row's account text is that of the price-list item, whose last part is the item's own
// sub-sub-account and may be another one (two groups of one item would print the same
// account). The sub-account's path is the item's, the last part the group's.
QString cuentaDelGrupo(const QString& nomenclatura, const QVariant& subsubcta)
{
    // With "1-20-300-7" and group 12 the last dash is at index 8, the first nine characters
    // "1-20-300-" are kept and the result is "1-20-300-12". A null group, or a text without a
    // dash, returns the trimmed text unchanged.
    const QString n = nomenclatura.trimmed();
    const int corte = n.lastIndexOf(QLatin1Char('-'));
    if (subsubcta.isNull() || corte < 0)
        return n;
    return n.left(corte + 1) + QString::number(subsubcta.toInt());
}

} // namespace

// A report of the cut: Letter, portrait, and the page header every one of them carries: the
// standard one, titled with the cut's day, and a second line under it. With [Cliente]
// maysucula the four texts print in capitals without accents.
static std::unique_ptr<Report> nuevoReporte(const QString& nombre, const DatosReportes* d,
                                            std::function<QString()> subtitulo)
{
    // The closures below keep the pointer d and read through it at print time, so the data must
    // outlive the report and stay at the same address. ReportesCorte meets this with m_datos: it
    // is declared before the reports, so it is destroyed after them, and the class cannot be
    // copied.
    auto reporte = std::make_unique<Report>(nombre);
    Report& r = *reporte;
    r.setPageSize(QPageSize(QPageSize::Letter));
    r.setOrientation(QPageLayout::Portrait);
    auto titulo = [d] { return QStringLiteral("Corte de Caja del Día ") + fechaTexto(d->fecha); };
    kadmo::StandardHeaderOptions o;
    o.headerHeight = 100;
    o.footerHeight = 96;
    // Looks at the capitals setting on each call and not when the report is built, since the
    // setting only arrives with preparar().
    auto filtrar = [d](const QString& t) { return d->mayuscula ? Mayusculas(t).toUpper() : t; };
    o.textFilter = filtrar;
    // The title goes in empty because the day is not known yet; the hook below writes it, and the
    // subtitle, each time the report is prepared.
    const kadmo::StandardHeader h = kadmo::addStandardHeader(r, QString(), o);
    ReportLabel* segunda = h.header->addLabel(QStringLiteral("Subtitulo"), QString(), QRectF());
    segunda->setFont(QFont(QStringLiteral("Arial"), 10, QFont::Bold));
    segunda->setAlignment(Qt::AlignHCenter);
    r.addPrepareHook([h, segunda, filtrar, titulo = std::move(titulo), subtitulo = std::move(subtitulo)](Report& rep) {
        h.title->setText(filtrar(titulo()));
        segunda->setText(filtrar(subtitulo()));
        // The width is taken from the page as it is when preparing, so the layout follows the page
        // settings in force. The subtitle leaves 150 free on each side: a width of 740 gives it
        // 440, and a width under 300 gives zero instead of a negative size.
        const double w = rep.contentRect().width();
        segunda->setGeometry(QRectF(150, 64, std::max(0.0, w - 300), 18));
        // Sits at the foot of the footer band, below the signatures: in a footer 96 high it takes
        // 80 to 94, while a signature caption drawn by firma() at y 50 ends at 69.
        h.product->setGeometry(QRectF(0, h.footer->height() - 16, w, 14));
    });
    return reporte;
}

// The summary and the bank cut are bound to datasets of DMIngresosCaja while being built, so that
// data module must exist before this object does. The datasets need not be open yet.
ReportesCorte::ReportesCorte()
{
    construirRecibos();
    construirResumen();
    construirBancario();
}

ReportesCorte::~ReportesCorte() = default;

void ReportesCorte::setImpresora(const QString& nombre)
{
    // Each report keeps its own printer settings, so a report added to the class has to be added
    // to this list as well.
    for (Report* r : {m_recibos.get(), m_resumen.get(), m_bancario.get()})
        r->printerSettings().printerName = nombre;
}

void ReportesCorte::preparar(const DatosReportes& datos)
{
    // Assigned in place, never swapped for another object: the closures in all three reports hold
    // the address of m_datos.
    m_datos = datos;
    const QList<QVariantMap> filas = recibosConLineas(datos.caja, datos.usuario);
    m_canceladas = {};
    QStringList despues;
    Currency importeDespues;
    QVariant notaAnterior;
    // The rows come one per sale line and repeat the receipt's IMPORTE on each, so the amount is
    // taken only when NOTA_VTA differs from the row before. A cancelled receipt of 500.00 with
    // three lines adds 500.00, not 1500.00. This holds only while the rows of one receipt are
    // adjacent.
    for (const QVariantMap& f : filas) {
        const QVariant nota = f.value(QStringLiteral("NOTA_VTA"));
        if (f.value(QStringLiteral("CANCELADA")).toBool() && nota != notaAnterior) {
            const Currency importe = Currency::fromDouble(f.value(QStringLiteral("IMPORTE")).toDouble());
            m_canceladas += importe;
            const QDate el = f.value(QStringLiteral("FECHA_CANCEL")).toDateTime().date();
            // For a cut of the 5th, a receipt cancelled on the 5th counts only in m_canceladas;
            // one cancelled on the 7th also enters the note about later cancellations. A missing
            // cancellation date is invalid and stays out of the note.
            if (el.isValid() && el > datos.fecha) {
                // Caja 3 and note 120 give "3-120 el" and the day. The form of arg() with several
                // strings fills all places in one pass, so a percent sign inside a value is not
                // taken for a place.
                despues << QStringLiteral("%1-%2 el %3")
                               .arg(f.value(QStringLiteral("NUM_CAJA")).toString(), nota.toString(), fechaTexto(el));
                importeDespues += importe;
            }
        }
        // Updated for rows that are not cancelled too, so that the comparison is always with the
        // row just before.
        notaAnterior = nota;
    }
    // The cut of a day printed again after one of its receipts was cancelled on a later day
    // leaves that receipt out of its totals, as every cut does; it says so, and by how much it
    // differs from the cut signed that day.
    m_canceladasDespues
        = despues.isEmpty()
              ? QString()
              : QStringLiteral("Cancelados después del día del corte: %1. El corte firmado ese día los sumaba: %2.")
                    .arg(despues.join(QStringLiteral(", ")), importeDespues.format());
    m_recibos->setRows(filas);
    // Read once and kept, because both the receipts report and the summary print it and have to
    // show the same figure.
    m_anticipo = pagoConAnticipo(datos.fecha, datos.caja, datos.usuario);
    // The three queries take the same cashier, box and day but name their parameters differently:
    // the day is FCHA here and in the bank cut but FECHA in Pesos, and the user is USUARIO only in
    // the bank cut.
    DMIngresosCaja->ConsultaDolares->reopen({{QStringLiteral("CAJA"), datos.caja},
                                             {QStringLiteral("FCHA"), datos.fecha},
                                             {QStringLiteral("USR"), datos.usuario}});
    DMIngresosCaja->Pesos->reopen({{QStringLiteral("USR"), datos.usuario},
                                   {QStringLiteral("CAJA"), datos.caja},
                                   {QStringLiteral("FECHA"), datos.fecha}});
    DMIngresosCaja->CorteBancario->reopen({{QStringLiteral("CAJA"), datos.caja},
                                           {QStringLiteral("FCHA"), datos.fecha},
                                           {QStringLiteral("USUARIO"), datos.usuario}});
}

// ---------------------------------------------------------------- receipts

void ReportesCorte::construirRecibos()
{
    const DatosReportes* d = &m_datos;
    m_recibos = nuevoReporte(QStringLiteral("Relación de Recibos"), d,
                             [d] { return QStringLiteral("Relación de Recibos de Caja ") + QString::number(d->caja); });
    Report& r = *m_recibos;

    // The captions share their x positions and widths with the group header further down (0, 90,
    // 400 and 630), so moving a column means changing both bands.
    ReportBand* columnas = r.addBand(ReportBandType::ColumnHeader, 20);
    etiqueta(columnas, QStringLiteral("TNoRecibo"), QStringLiteral("NO.RECIBO"), 0, 2, 80, true);
    etiqueta(columnas, QStringLiteral("TNombre"), QStringLiteral("NOMBRE"), 90, 2, 300, true);
    etiqueta(columnas, QStringLiteral("TFormaPago"), QStringLiteral("FORMA DE PAGO"), 400, 2, 220, true);
    etiqueta(columnas, QStringLiteral("TImporte"), QStringLiteral("IMPORTE"), 630, 2, 110, true, Qt::AlignRight);

    kadmo::ReportGroup* nota = r.addGroup(QStringLiteral("Nota"), 18);
    // A new header starts when the key changes from one row to the next, which again relies on the
    // rows of a receipt being together.
    nota->setKeyField(QStringLiteral("NOTA_VTA"));
    ReportBand* gh = nota->header();
    Report* rp = &r;
    ReportLabel* recibo = etiqueta(gh, QStringLiteral("Recibo"), QString(), 0, 2, 80, true);
    recibo->setValue([rp] {
        return QVariant(rp->fieldValue(QStringLiteral("NUM_CAJA")).toString() + QLatin1Char('-')
                        + rp->fieldValue(QStringLiteral("NOTA_VTA")).toString());
    });
    // The name and the label whole, on more lines when they are long: the rate in a label
    // is never cut, and a name cut short may name another payer.
    ReportLabel* nombre = campo(gh, QStringLiteral("Nombre"), QStringLiteral("CLNombre"), 90, 2, 300);
    nombre->setBold(true);
    nombre->setWrapAndGrow();
    ReportLabel* forma = campo(gh, QStringLiteral("FormaPago"), QStringLiteral("TIPO_PAGO"), 400, 2, 220);
    forma->setBold(true);
    forma->setWrapAndGrow();
    // A cancelled receipt's amount in parentheses, as an accountant writes what does not add
    // up: the column read that way sums to the final balance.
    ReportLabel* importeNota = etiqueta(gh, QStringLiteral("Importe"), QString(), 630, 2, 110, true, Qt::AlignRight);
    // The parentheses are added after the money format, so the value is finished text and the
    // label's own formatter leaves it alone.
    importeNota->setValue([rp] {
        const QString t = kadmo::formatReportMoney(rp->fieldValue(QStringLiteral("IMPORTE")));
        return QVariant(rp->fieldValue(QStringLiteral("CANCELADA")).toBool() ? QLatin1Char('(') + t + QLatin1Char(')')
                                                                             : t);
    });
    importeNota->setFormatter([](const QVariant& v) { return v.toString(); });

    // One line per sale line, with the price-list item of its code.
    ReportBand* det = r.addBand(ReportBandType::Detail, kFila);
    ReportLabel* nomenclatura = etiqueta(det, QStringLiteral("Nomenclatura"), QString(), 20, 0, 140);
    ReportLabel* prog = etiqueta(det, QStringLiteral("Programa"), QString(), 165, 0, 50);
    // The concept goes on in lines of its own column; the line grows to hold them.
    ReportLabel* descr = etiqueta(det, QStringLiteral("Descripcion"), QString(), 220, 0, 400);
    descr->setWrapAndGrow();
    ReportLabel* linea = etiqueta(det, QStringLiteral("ImporteLinea"), QString(), 630, 0, 110, false, Qt::AlignRight);
    // Returning false leaves the band out for that row. The account and program texts are emptied
    // when not gubernamental, so nothing stays from an earlier row or an earlier cut.
    det->setBeforePrint([rp, d, nomenclatura, prog, descr, linea](ReportBand&) {
        const QVariant codigo = rp->fieldValue(QStringLiteral("CODIGO"));
        if (codigo.isNull())
            return false; // a receipt whose lines are missing shows without them
        auto texto = [rp](const char* campo) { return rp->fieldValue(QLatin1String(campo)).toString().trimmed(); };
        nomenclatura->setText(d->gubernamental ? texto("NOMENCLATURA") : QString());
        prog->setText(d->gubernamental ? texto("PROG") : QString());
        descr->setText(texto("DESCR"));
        // The line's amount is worked out here because IMPORTE in these rows is the whole
        // receipt's. Three units at 12.50 print 37.50.
        const Currency cant = Currency::fromDouble(rp->fieldValue(QStringLiteral("CANT")).toDouble());
        const double precio = rp->fieldValue(QStringLiteral("PRECIO")).toDouble();
        linea->setText((cant * precio).format());
        return true;
    });

    ReportBand* s = r.addBand(ReportBandType::Summary, 122);
    s->addShape(QStringLiteral("LineaSaldo"), kadmo::ReportShape::Shape::HorizontalLine, QRectF(400, 2, 340, 2));
    etiqueta(s, QStringLiteral("TSaldoFinal"), QStringLiteral("SALDO FINAL DEL CORTE"), 400, 8, 220, true);
    // The balance comes ready in the cut's data and is not summed from the rows; the advance
    // printed under it is not subtracted here.
    importe(
        s, QStringLiteral("SaldoFinal"), [d] { return d->importeTotal; }, 630, 8, 110, true);
    etiqueta(s, QStringLiteral("TPagoAnticipo"), QStringLiteral("- Pago con Anticipo"), 400, 26, 220);
    importe(
        s, QStringLiteral("PagoAnticipo"), [this] { return m_anticipo; }, 630, 26);
    ReportLabel* saldo2 = importe(
        s, QStringLiteral("SaldoFinal2"), [d] { return d->importeTotal; }, 0, 8, 110, true);
    saldo2->setAlignment(Qt::AlignLeft);
    ReportLabel* rango = etiqueta(s, QStringLiteral("Rango"), QString(), 0, 44, 300);
    ReportLabel* tCanceladas
        = etiqueta(s, QStringLiteral("TCanceladas"), QStringLiteral("Recibos cancelados (no suman)"), 400, 44, 220);
    ReportLabel* canceladas = importe(
        s, QStringLiteral("Canceladas"), [this] { return m_canceladas; }, 630, 44);
    // Replaces the value importe() installed, to add the parentheses used for cancelled receipts
    // in the column above.
    canceladas->setValue([this] { return QVariant(QLatin1Char('(') + m_canceladas.format() + QLatin1Char(')')); });
    etiqueta(s, QStringLiteral("TEncargado"), QStringLiteral("ENCARGADO DE CAJA"), 0, 64, 150, true);
    ReportLabel* cajero = etiqueta(s, QStringLiteral("Encargado"), QString(), 155, 64, 300);
    ReportLabel* nota2 = etiqueta(s, QStringLiteral("NotaFondo"),
                                  QStringLiteral("Nota: Importe tomado del fondo revolvente"), 0, 84, 400);
    // The lowest label of the band, so it can grow over several lines without running into
    // another.
    ReportLabel* despues = etiqueta(s, QStringLiteral("CanceladasDespues"), QString(), 0, 102, 740, true);
    despues->setWrapAndGrow();
    // Each label is switched on or off explicitly, since the same report object prints one cut
    // after another and a label hidden for the last one must come back when needed.
    s->setBeforePrint([this, d, rango, cajero, nota2, tCanceladas, canceladas, despues](ReportBand&) {
        despues->setText(m_canceladasDespues);
        despues->setEnabled(!m_canceladasDespues.isEmpty());
        rango->setText(d->rango.texto());
        tCanceladas->setEnabled(m_canceladas != Currency());
        canceladas->setEnabled(m_canceladas != Currency());
        cajero->setText(d->cajero);
        nota2->setEnabled(d->gubernamental);
        return true;
    });
}

// ---------------------------------------------------------------- summary

void ReportesCorte::construirResumen()
{
    const DatosReportes* d = &m_datos;
    m_resumen = nuevoReporte(QStringLiteral("R E S U M E N"), d, [] { return QStringLiteral("R E S U M E N"); });
    Report& r = *m_resumen;

    // The totals row of the cut, read with the report's data.
    auto total = [](const char* columna) {
        // Keeps only a pointer to the column name, so the argument must be a string literal or
        // something that lives as long. A closed or empty dataset gives zero, which keeps the
        // report printable for a cut without a totals row.
        return [col = QLatin1String(columna)] {
            Dataset* p = DMIngresosCaja->Pesos;
            if (!p->active() || p->isEmpty())
                return Currency();
            return p->fieldByName(col).asCurrency();
        };
    };

    ReportBand* t = r.addBand(ReportBandType::Title, 76);
    etiqueta(t, QStringLiteral("TEfectivo"), QStringLiteral("EFECTIVO:"), 0, 2, 120, true);
    etiqueta(t, QStringLiteral("TMonedaNacional"), QStringLiteral("MONEDA NACIONAL"), 130, 2, 240);
    importe(t, QStringLiteral("SumaPesos"), total("SUMAPESOS"), 400, 2);
    etiqueta(t, QStringLiteral("TCheques"), QStringLiteral("CHEQUES"), 130, 20, 240);
    importe(t, QStringLiteral("SumaCheque"), total("SUMACHEQUE"), 400, 20);
    etiqueta(t, QStringLiteral("TDepositoMN"), QStringLiteral("DEPOSITO M.N."), 130, 38, 240, true);
    importe(t, QStringLiteral("SumaPesosChe"), total("SUMAPESOSCHE"), 400, 38, 110, true);
    etiqueta(t, QStringLiteral("TDlls"), QStringLiteral("DLLS"), 0, 58, 120, true);

    // One block per exchange rate of the day.
    r.setDataset(DMIngresosCaja->ConsultaDolares);
    ReportBand* det = r.addBand(ReportBandType::Detail, 66);
    etiqueta(det, QStringLiteral("TDolares"), QStringLiteral("DOLARES "), 130, 0, 240);
    campo(det, QStringLiteral("Dolares"), QStringLiteral("DOLARES"), 400, 0, 110, true);
    etiqueta(det, QStringLiteral("TChequeDlls"), QStringLiteral("CHEQUES DLLS PARA DEPOSITO"), 130, 16, 240);
    campo(det, QStringLiteral("ChequeDlls"), QStringLiteral("CHEQUEDLL"), 400, 16, 110, true);
    etiqueta(det, QStringLiteral("TComplementaria"), QStringLiteral("COMPLEMENTARIA"), 130, 32, 240);
    campo(det, QStringLiteral("Complementaria"), QStringLiteral("COMPLEMENTARIA"), 400, 32, 110, true);
    etiqueta(det, QStringLiteral("TTipoCambio"), QStringLiteral("Tipo Cambio"), 130, 48, 240);
    // Not passed as money, so the rate prints as a plain value; it is then aligned right by hand
    // to stand under the amounts.
    campo(det, QStringLiteral("TipoCambio"), QStringLiteral("TIPOCAMBIO"), 400, 48, 110)->setAlignment(Qt::AlignRight);

    // The fixed caption table, with what the cut provides against each caption.
    struct Renglon {
        // Base of the label names in the row: the figure takes it as it is, the captions put "T"
        // and "T2" before it. It has to be unique in the table.
        const char* nombre;
        const char* titulo;
        // Empty when there is no second caption, but never null: the loop reads its first
        // character.
        const char* segundo;
        std::function<Currency()> valor;
        // When set, this text is printed and valor is ignored and may be empty. When null, valor
        // must be callable.
        const char* fijo;
    };
    // Top to bottom, each figure from the lines above it: the payment forms add up to the
    // receipts' total (TOTAL INGRESOS, benefits and the institution's forms included); the
    // advances paid today are taken off and their refunds put back (Facturas); the
    // deductible invoices are set apart from the global one; what is not invoiced is added
    // back for the cut's total.
    const auto anticipo = [this] { return m_anticipo; };
    const auto devolucion = [] { return Currency(); };
    const auto deducibles = [] { return Currency(); };
    const auto noFacturado = [] { return Currency(); };
    // The closures copy one another, and nothing is computed until printing. With SUMATODO at
    // 1000.00, an advance of 150.00 and the other terms at zero, Facturas, Factura Global and the
    // cut's total each come to 850.00.
    const auto facturas = [total, anticipo, devolucion] { return total("SUMATODO")() - anticipo() + devolucion(); };
    const auto global = [facturas, deducibles] { return facturas() - deducibles(); };
    const auto totalCorte = [global, deducibles, noFacturado] { return global() + deducibles() + noFacturado(); };
    const QList<Renglon> renglones = {
        {"DVN", "D.V.N.", "DESCUENTO VIA NOMINA", total("SUMADVN"), nullptr},
        {"Tarjeta", "TARJETA / CREDITO", "TARJETA", total("SUMACREDITO"), nullptr},
        {"Anticipadas", "FACTURAS ANTICIPADAS", "", [] { return Currency(); }, nullptr},
        {"Becas", "BECAS", "BECAS PRORROGA", total("SUMADOC"), nullptr},
        {"Prestacion", "PRESTACION", "", total("SUMADM"), nullptr},
        {"PagosReconocidos", "PAGOS RECONOCIDOS", "", total("SUMAPAGORECONOCIDO"), nullptr},
        {"TotalIngresos", "TOTAL INGRESOS", "", total("SUMATODO"), nullptr},
        {"PagoAnticipo", "- Pago con anticipo", "", anticipo, nullptr},
        {"DevolucionAnticipo", "+ Devolucion de Anticipo", "", {}, "$0.00"},
        {"Fondo11", "FONDO 11", "", {}, "0.00"},
        {"Fondo12", "FONDO 12", "", {}, "0.00"},
        {"Facturas", "Facturas ", "", facturas, nullptr},
        {"Deducibles", "Deducibles", "", {}, "$0.00"},
        {"FacturaGlobal", "Factura Global", "", global, nullptr},
        {"NoFacturado", "No Facturado", "", {}, "$0.00"},
        {"TotalCorte", "TOTAL DE CORTE", "", totalCorte, nullptr},
    };
    // The height follows the table: 16 rows give 308, and the last row, at y 280, ends at 295.
    // Adding a row needs no other change here.
    ReportBand* s = r.addBand(ReportBandType::Summary, 20 + 18 * renglones.size());
    double y = 10;
    for (const Renglon& g : renglones) {
        const QString n = QLatin1String(g.nombre);
        // Bold goes by the row's name, so renaming either of these rows in the table needs the
        // same change here.
        const bool negrita = n == QLatin1String("TotalIngresos") || n == QLatin1String("TotalCorte");
        etiqueta(s, QStringLiteral("T") + n, QLatin1String(g.titulo), 0, y, 180, true);
        if (*g.segundo)
            etiqueta(s, QStringLiteral("T2") + n, QLatin1String(g.segundo), 190, y, 200);
        if (g.fijo)
            etiqueta(s, n, QLatin1String(g.fijo), 400, y, 110, negrita, Qt::AlignRight);
        else
            importe(s, n, g.valor, 400, y, 110, negrita);
        y += 18;
    }

    // The footer band already exists from the standard header, so it is fetched and not added. Its
    // labels have to stay above the product line at the bottom.
    ReportBand* pie = r.band(ReportBandType::PageFooter);
    ReportLabel* rango = etiqueta(pie, QStringLiteral("Rango"), QString(), 0, 2, 300);
    // Once, with its figure: a caption without one, or twice, reads as a line missing.
    etiqueta(pie, QStringLiteral("TDevolucionPie"), QStringLiteral("- DEVOLUCION ANTICIPO"), 400, 2, 160);
    importe(pie, QStringLiteral("DevolucionPie"), devolucion, 570, 2);
    firma(pie, QStringLiteral("FEncargado"), QStringLiteral("ENCARGADO DE CAJA"), 0, 50);
    firma(pie, QStringLiteral("FVoBo"), QStringLiteral("Vo Bo"), 280, 50);
    firma(pie, QStringLiteral("FReviso"), QStringLiteral("REVISÓ"), 560, 50);
    // Same x and width as the first signature, and it ends at 47, so the name is centred just
    // above the line at 50.
    ReportLabel* cajero = etiqueta(pie, QStringLiteral("Encargado"), QString(), 0, 32, 170, false, Qt::AlignHCenter);
    pie->setBeforePrint([d, rango, cajero](ReportBand&) {
        rango->setText(d->rango.texto());
        cajero->setText(d->cajero);
        return true;
    });
}

// ---------------------------------------------------------------- bank cut

void ReportesCorte::construirBancario()
{
    const DatosReportes* d = &m_datos;
    m_bancario = nuevoReporte(QStringLiteral("Corte Bancario"), d,
                              [d] { return QStringLiteral("Corte Bancario de Caja ") + QString::number(d->caja); });
    Report& r = *m_bancario;

    ReportBand* columnas = r.addBand(ReportBandType::ColumnHeader, 20);
    etiqueta(columnas, QStringLiteral("TBanco"), QStringLiteral("Banco"), 0, 2, 200, true);
    etiqueta(columnas, QStringLiteral("TCuenta"), QStringLiteral("Cuenta"), 210, 2, 150, true);
    etiqueta(columnas, QStringLiteral("TImporte"), QStringLiteral("Importe"), 370, 2, 110, true, Qt::AlignRight);
    etiqueta(columnas, QStringLiteral("TFuente"), QStringLiteral("Fuente Fto."), 500, 2, 80, true);
    etiqueta(columnas, QStringLiteral("TFondo"), QStringLiteral("Fondo"), 590, 2, 60, true);
    etiqueta(columnas, QStringLiteral("TPrograma"), QStringLiteral("Programa"), 660, 2, 80, true);

    r.setDataset(DMIngresosCaja->CorteBancario);
    Report* rp = &r;
    kadmo::ReportGroup* g = r.addGroup(QStringLiteral("Cuenta"), 18);
    g->setKeyField(QStringLiteral("TODO"));
    ReportBand* gh = g->header();
    // The bank's name and the concepts whole, in as many lines as they take.
    ReportLabel* banco = etiqueta(gh, QStringLiteral("Banco"), QString(), 0, 2, 200, true);
    banco->setWrapAndGrow();
    ReportLabel* cuenta = etiqueta(gh, QStringLiteral("Cuenta"), QString(), 210, 2, 150, true);
    campo(gh, QStringLiteral("Fuente"), QStringLiteral("FTEFTO"), 500, 2, 80);
    campo(gh, QStringLiteral("Fondo"), QStringLiteral("FONDO"), 590, 2, 60);
    campo(gh, QStringLiteral("Programa"), QStringLiteral("PROG"), 660, 2, 80);
    // The clinic database keeps the bank's number; its name lives in the finance catalog.
    gh->setBeforePrint([rp, banco, cuenta](ReportBand&) {
        cuenta->setText(cuentaDelGrupo(rp->fieldValue(QStringLiteral("NOMENCLATURA")).toString(),
                                       rp->fieldValue(QStringLiteral("SUBSUBCTAID"))));
        QString nombre = rp->fieldValue(QStringLiteral("NOM_BANCO")).toString().trimmed();
        const QVariant id = rp->fieldValue(QStringLiteral("BANCOID"));
        // The catalog is asked only when the row brings no name but does have a bank number, and
        // only if the finance module is there. It is opened at first need and left open for the
        // following groups. locate() moves the catalog's current row; if nothing matches, the name
        // prints blank.
        if (nombre.isEmpty() && !id.isNull() && DMFinanzas && DMFinanzas->Bancos) {
            Dataset* b = DMFinanzas->Bancos;
            if (!b->active())
                b->open();
            if (b->locate(QStringLiteral("BANCOID"), id))
                nombre = b->fieldByName(QStringLiteral("DESCRIPCION")).asString().trimmed();
        }
        banco->setText(nombre);
        return true;
    });

    ReportBand* det = r.addBand(ReportBandType::Detail, kFila);
    // Runs under both the bank and the account captions, from 20 to 360, and stops short of the
    // amount at 370.
    ReportLabel* concepto = campo(det, QStringLiteral("Concepto"), QStringLiteral("CONCEPTO"), 20, 0, 340);
    concepto->setWrapAndGrow();
    campo(det, QStringLiteral("Importe"), QStringLiteral("IMPORTE"), 370, 0, 110, true);

    ReportBand* gf = g->addFooter(22);
    etiqueta(gf, QStringLiteral("TImporteTotal"), QStringLiteral("Importe Total"), 210, 4, 150, true);
    // Adds up IMPORTE over the rows of the group, placed at the same x and width as the detail
    // amounts so that the sum falls under its column.
    kadmo::ReportTotal* suma
        = gf->addTotal(QStringLiteral("ImporteTotal"), QStringLiteral("IMPORTE"), QRectF(370, 4, 110, kFila));
    suma->setPointSize(8);
    suma->setBold(true);
    suma->setAlignment(Qt::AlignRight);

    ReportBand* pie = r.band(ReportBandType::PageFooter);
    ReportLabel* rango = etiqueta(pie, QStringLiteral("Rango"), QString(), 0, 2, 300);
    firma(pie, QStringLiteral("FEncargado"), QStringLiteral("ENCARGADO DE CAJA"), 0, 50);
    firma(pie, QStringLiteral("FMensajero"), QStringLiteral("MENSAJERO"), 280, 50);
    firma(pie, QStringLiteral("FReviso"), QStringLiteral("REVISÓ"), 560, 50);
    ReportLabel* usuario = etiqueta(pie, QStringLiteral("Encargado"), QString(), 0, 32, 170, false, Qt::AlignHCenter);
    pie->setBeforePrint([d, rango, usuario](ReportBand&) {
        rango->setText(d->rango.texto(QStringLiteral("   ")));
        // The name over the first signature is the logged-in user's here, whereas the summary
        // prints the cut cashier's in the same place.
        usuario->setText(d->nombreCortoLogin);
        return true;
    });
}

} // namespace caja::corte
