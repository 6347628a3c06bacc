/*
 * Builds the cash cut of a box and reads back what its reports need. generarCorte reads the day's
 * notes, turns each cash note into a labelled receipt, sends the receipts through FilasDelCorte in
 * batches and adds up the totals, all its writes falling between one startTransaction and one
 * commit. etiquetaPago chooses the label from plain values and touches no database. The reading
 * functions work on the same clinic connection, borrowed from the data module's Qry405, so that
 * module must exist first. recibosConLineas reads the work rows a cut left behind, so it has to
 * come after generarCorte.
 */
#include "client/caja/corte.h"

#include "client/caja/registropago.h"
#include "client/data/tdmingresoscaja.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/field.h"
#include "platform/data/schema.h"
#include "platform/data/storedproc.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

using kadmo::Currency;
using kadmo::DbError;

namespace caja::corte {

namespace {

// Must stay equal to the first entry of kCortos in etiquetaPago: with any other spacing the first
// shortening would find nothing to replace.
const QString kSeparadorTipoCambio = QStringLiteral("   a    ");

// Borrows the connection of Qry405 instead of opening one, so the cut's own statements share it
// with that dataset. Without the data module it throws a DbError the caller can show, where a null
// pointer would end the program.
kadmo::Connection* conexionClinica()
{
    if (!DMIngresosCaja)
        throw DbError(QStringLiteral("La conexión con la base de datos de la clínica no está disponible."));
    return DMIngresosCaja->Qry405->connection();
}

// A query of the cut's own on the clinic connection, read whole into memory.
std::unique_ptr<kadmo::Dataset> consulta(const QString& nombre, const QString& sql)
{
    auto d = std::make_unique<kadmo::Dataset>(nombre);
    d->setConnection(conexionClinica());
    d->setSql(sql);
    d->setReadOnly(true);
    // Comes back closed; the caller opens it with reopen, which also gives the parameters their
    // values.
    return d;
}

// A statement prepared once on the clinic connection, run inside the cut's transaction.
class Sentencia {
public:
    Sentencia(kadmo::Connection* c, const QString& sql) : m_q(c->database())
    {
        // Preparing here makes a mistake in the SQL fail on construction, before a value is bound.
        // The driver's text travels on as a DbError, the error type the callers of the cut expect.
        if (!m_q.prepare(sql))
            throw DbError::fromDriver(m_q.lastError().text());
    }
    void ejecutar(const QVariantList& valores)
    {
        // Values go by position, so the list must follow the order of the question marks and have
        // as many entries. The same prepared statement can run again with a new list.
        for (int i = 0; i < valores.size(); ++i)
            m_q.bindValue(i, valores.at(i));
        if (!m_q.exec())
            throw DbError::fromDriver(m_q.lastError().text());
    }

private:
    QSqlQuery m_q;
};

// Amounts are bound as doubles, which matches the "double precision" parameters declared in
// FilasDelCorte::texto.
QVariant dinero(Currency c) { return c.toDouble(); }

// The cut's detail rows, written a batch at a time: one statement carries many rows, so a day
// of thousands of receipts costs tens of round trips, not thousands. The box and the user are
// the same on every row and go once a batch. The texts go as VARCHAR: the column pads them as
// it would a CHAR, and the engine pads no parameter of every row to its full width.
class FilasDelCorte {
public:
    FilasDelCorte(kadmo::Connection* c, int caja, const QString& usuario, int anchoEtiqueta)
        : m_conexion(c), m_caja(caja), m_usuario(usuario), m_anchoEtiqueta(anchoEtiqueta)
    {}
    // Queues one receipt and writes the batch when it reaches kLote rows. The last short batch
    // stays in memory until the caller runs escribir() itself.
    void agregar(const ReciboDelCorte& r)
    {
        // Box and user open the list just once per batch, because texto() declares c and u ahead
        // of the parameters of the rows.
        if (m_pendientes == 0)
            m_valores << m_caja << m_usuario;
        // Five values per row, in the order n, a, t, i, e of texto(): a full batch binds 2 + 50 x
        // 5 = 252 values. An employee number of 0 means none and is stored as a null integer.
        m_valores << r.nota << r.nombre << r.etiqueta << dinero(r.importe)
                  << (r.empleado != 0 ? QVariant(r.empleado) : QVariant(QMetaType(QMetaType::Int)));
        if (++m_pendientes == kLote)
            escribir();
    }
    void escribir()
    {
        // Nothing is pending when no cash note was found or when their number is an exact multiple
        // of 50; a block without rows must not be built.
        if (m_pendientes == 0)
            return;
        // Full batches reuse m_lleno, and a short one gets m_resto: 120 receipts run m_lleno twice
        // and then m_resto with 20 rows. m_resto keeps the row count it was first prepared for, so
        // an object can write short batches of just one size; generarCorte writes a single one, at
        // the end.
        std::unique_ptr<Sentencia>& s = m_pendientes == kLote ? m_lleno : m_resto;
        if (!s)
            s = std::make_unique<Sentencia>(m_conexion, texto(m_pendientes, m_anchoEtiqueta));
        s->ejecutar(m_valores);
        m_valores.clear();
        m_pendientes = 0;
    }

private:
    static constexpr int kLote = 50;
    // Builds an EXECUTE BLOCK with one insert per row. The question marks stand in the block's
    // header, where each value gets a name and a type; the inserts use those names, so c and u
    // serve every row while n0, n1 and so on belong to one. The label parameter takes the width of
    // the real column.
    static QString texto(int filas, int anchoEtiqueta)
    {
        QStringList params{QStringLiteral("c integer = ?, u varchar(8) = ?")}, inserts;
        for (int i = 0; i < filas; ++i) {
            params << QStringLiteral(
                          "n%1 integer = ?, a%1 varchar(60) = ?, t%1 varchar(%2) = ?, i%1 double precision = ?,"
                          " e%1 integer = ?")
                          .arg(i)
                          .arg(anchoEtiqueta);
            inserts << QStringLiteral("insert into cortedetallado (num_caja, nota_vta, nombre, tipo_pago, importe,"
                                      " usuario, num_empl) values (:c, :n%1, :a%1, :t%1, :i%1, :u, :e%1);")
                           .arg(i);
        }
        return QStringLiteral("execute block (") + params.join(QStringLiteral(", ")) + QStringLiteral(") as begin ")
               + inserts.join(QLatin1Char(' ')) + QStringLiteral(" end");
    }
    kadmo::Connection* m_conexion;
    const int m_caja;
    const QString m_usuario;
    const int m_anchoEtiqueta;
    // Values of the pending batch in binding order; m_pendientes counts rows, not values.
    QVariantList m_valores;
    int m_pendientes = 0;
    std::unique_ptr<Sentencia> m_lleno, m_resto;
};

} // namespace

QString textoTipoCambio(double tipoCambio)
{
    // The shortest text that reads back as the stored value: 17.54321 stays 17.54321.
    QString t = QString::number(tipoCambio, 'f', QLocale::FloatingPointShortest);
    // Zeros are trimmed only behind a decimal point: a rate of 20 has none and stays "20" instead
    // of shrinking to "2".
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// The first matching combination gives the label, and then cheque, dollar cheque and cancellation
// overwrite it in that order, so the last one that applies wins. A cancelled note paid by cheque
// therefore reads "CANCELADA".
QString etiquetaPago(const PagoDeNota& p, int tipoCaja, int ancho)
{
    const Currency cero;
    auto dolaresATipo = [&p] { return p.dolares.toString() + kSeparadorTipoCambio + textoTipoCambio(p.tipoCambio); };
    QString e;
    // Card with dollars is tested before card with pesos, so a note with all three shows its
    // dollars and rate. Without a card, dollars also win over pesos: 100 pesos and 20 dollars give
    // a "DOLARES" label. The benefit changes the words only for a card alone or when there are no
    // dollars, and box type 1 matters only for a card alone.
    if (p.credito > cero && p.dolares > cero)
        e = QStringLiteral("TARJETA / DOLARES ") + dolaresATipo();
    else if (p.credito > cero && p.pesos > cero)
        e = QStringLiteral("TARJETA / PESOS");
    else if (p.credito > cero && p.dolares == cero && p.pesos == cero)
        e = tipoCaja == 1 ? QStringLiteral("DEPOSITO BANCARIO")
            : p.beca <= 0 ? QStringLiteral("PAGO CON TARJETA")
                          : QStringLiteral("PAGO CON TARJETA / PRESTACION");
    else if (p.dolares <= cero)
        e = p.beca <= 0 ? QStringLiteral("EFECTIVO") : QStringLiteral("CON PRESTACION");
    else
        e = QStringLiteral("DOLARES ") + dolaresATipo();

    if (p.cheque != cero)
        e = QStringLiteral("CHEQUE");
    if (p.chequeDll != cero)
        e = QStringLiteral("CHEQUE Dlls ") + p.chequeDll.toString();
    if (p.status.trimmed() == QLatin1String("CA"))
        e = QStringLiteral("CANCELADA");

    // A column narrower than the label loses words, one step at a time, and keeps every
    // figure: a rate cut to its whole part would read as another rate.
    static const std::pair<const char*, const char*> kCortos[] = {
        {"   a    ", " a "},    {"TARJETA / DOLARES ", "TARJ/DLLS "},
        {"DOLARES ", "DLLS "},  {"CHEQUE Dlls ", "CHQ DLLS "},
        {"TARJ/DLLS ", "T/D "}, {"CHQ DLLS ", "CHD "},
        {"DLLS ", "D "},
    };
    // The order of the pairs matters: "TARJETA / DOLARES " has to go before "DOLARES ", or its
    // inner word would be replaced and "TARJ/DLLS " never appear. Take "DOLARES 20.00   a
    // 17.5", 25 characters, in a column of 18: the first pair leaves 20, the "DOLARES " pair
    // leaves 17, and the loop stops at "DLLS 20.00 a 17.5".
    for (const auto& [largo, corto] : kCortos) {
        if (e.size() <= ancho)
            break;
        e.replace(QLatin1String(largo), QLatin1String(corto));
    }
    // Labels without any of the listed words cannot shrink; "PAGO CON TARJETA / PRESTACION" needs
    // its 29 characters. generarCorte takes the empty text as a reason to stop the cut.
    return e.size() <= ancho ? e : QString();
}

QString etiquetaCanceladaDespues(const QDate& fecha)
{
    return QStringLiteral("CANCELADA EL ") + fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

QString RangoNotas::texto(const QString& separador) const
{
    return QStringLiteral("RECIBOS DEL") + separador + QString::number(menor) + QStringLiteral(" AL ")
           + QString::number(mayor);
}

// Runs the data module's shared Qry405 and closes it again after copying its two columns, the
// highest number first and the lowest second.
RangoNotas rangoDeNotas(const QDate& fecha, int caja, const QString& usuario)
{
    if (!DMIngresosCaja)
        throw DbError(QStringLiteral("La conexión con la base de datos de la clínica no está disponible."));
    kadmo::Dataset* q = DMIngresosCaja->Qry405;
    q->reopen({{QStringLiteral("FECHA"), fecha}, {QStringLiteral("CAJA"), caja}, {QStringLiteral("USUARIO"), usuario}});
    RangoNotas r;
    if (!q->isEmpty()) {
        r.mayor = q->field(0).asInteger();
        r.menor = q->field(1).asInteger();
    }
    q->close();
    // Keeps the pair consistent with vacio(), which looks at mayor alone: an empty range is 0 and
    // 0.
    if (r.mayor == 0)
        r.menor = 0;
    return r;
}

QList<QVariantMap> recibosConLineas(int caja, const QString& usuario)
{
    // The left joins keep a receipt whose note, lines or price-list item are gone. Lines alike in
    // code, PROG and price merge: quantities 1 and 2 of one item come as a single row with CANT 3,
    // while a different price makes another row. TIPO_PAGO and IMPORTE repeat on each row of a
    // note, so a sum of receipts must take IMPORTE once per note.
    auto q = consulta(
        QStringLiteral("RecibosCorte"),
        QStringLiteral(
            "select c.num_caja, c.nota_vta, c.nombre, c.tipo_pago, c.importe, r.matricula, r.status, r.fecha,"
            " r.fecha_cancel, d.codigo,"
            " d.prog, sum(d.cant) as cant, d.precio, l.descr, l.nomenclatura"
            " from cortedetallado c"
            " left join registrovtas r on r.num_caja=c.num_caja and r.nota_vta=c.nota_vta"
            " left join detallevtas d on d.num_caja=c.num_caja and d.nota_vta=c.nota_vta"
            " left join listaprecios l on l.codigo=d.codigo"
            " where c.usuario=:usuario and c.num_caja=:caja"
            " group by c.num_caja, c.nota_vta, c.nombre, c.tipo_pago, c.importe, r.matricula, r.status, r.fecha,"
            " r.fecha_cancel, d.codigo,"
            " d.prog, d.precio, l.descr, l.nomenclatura"
            " order by c.nota_vta, d.codigo"));
    q->reopen({{QStringLiteral("USUARIO"), usuario}, {QStringLiteral("CAJA"), caja}});
    QList<QVariantMap> filas;
    filas.reserve(q->recordCount());
    for (q->first(); !q->eof(); q->next()) {
        QVariantMap f;
        for (const char* c : {"NUM_CAJA", "NOTA_VTA", "TIPO_PAGO", "IMPORTE", "CODIGO", "PROG", "CANT", "PRECIO",
                              "DESCR", "NOMENCLATURA", "FECHA", "FECHA_CANCEL"})
            f.insert(QLatin1String(c), q->fieldByName(QLatin1String(c)).value());
        QString nombre = q->fieldByName(QStringLiteral("NOMBRE")).asString();
        const kadmo::Field& matricula = q->fieldByName(QStringLiteral("MATRICULA"));
        // A null or zero matrícula leaves the name as it is. The cut to 60 characters comes after
        // the prefix, so a long name loses its end and the number survives.
        if (!matricula.isNull() && matricula.asLargeInt() >= 1)
            nombre = QString::number(matricula.asLargeInt()) + QLatin1Char(' ') + nombre;
        f.insert(QStringLiteral("CLNombre"), nombre.left(60));
        f.insert(QStringLiteral("CANCELADA"),
                 q->fieldByName(QStringLiteral("STATUS")).asString().trimmed() == QLatin1String("CA"));
        filas << f;
    }
    return filas;
}

// The result matters to etiquetaPago, where type 1 turns a card-only payment into "DEPOSITO
// BANCARIO"; an unknown box gives 0 and gets the ordinary card labels.
int tipoDeCaja(int caja)
{
    auto q = consulta(QStringLiteral("TipoCajaCorte"),
                      QStringLiteral("select pk_tipo_caja from datoscaja where num_caja=:caja"));
    q->reopen({{QStringLiteral("CAJA"), caja}});
    return q->isEmpty() ? 0 : q->field(0).asInteger();
}

Currency pagoConAnticipo(const QDate& fecha, int caja, const QString& usuario)
{
    kadmo::Dataset* q = DMIngresosCaja->PagoAnticipo;
    q->reopen(
        {{QStringLiteral("FECHA"), fecha}, {QStringLiteral("CAJA"), caja}, {QStringLiteral("USR"), usuario.left(8)}});
    // The amount is copied out before the dataset closes; no row means zero.
    const Currency c = q->isEmpty() ? Currency() : q->field(0).asCurrency();
    q->close();
    return c;
}

// Reads first and writes afterwards: the notes are loaded before the transaction starts, then old
// rows are deleted, receipts inserted, the bank procedure run and the totals stored.
ResultadoCorte generarCorte(const ParametrosCorte& p, const Avance& avance)
{
    ResultadoCorte r;
    const int tipoCaja = tipoDeCaja(p.caja);

    // Every note of the day with its payer, payment row and employee, in one reading.
    auto notas
        = consulta(QStringLiteral("NotasCorte"),
                   QStringLiteral("select r.num_caja, r.nota_vta, r.tipo_vta, r.status, r.fecha_cancel, r.importe_tot,"
                                  " r.tipocambio,"
                                  // The payer's name as the view vtascontado gives it, taken from the
                                  // payer row already joined: through the view the engine would read the
                                  // note and its payer a second time.
                                  " cast(substring(p.paciente from 1 for 50) as char(50)) as nombre,"
                                  " f.pesos, f.cambio, f.dolares, f.credito, f.cheque, f.chequedll, f.beca,"
                                  " f.prestacion,"
                                  " f.complementaria, p.num_empl"
                                  " from registrovtas r"
                                  " left join formapago f on f.num_caja=r.num_caja and f.nota_vta=r.nota_vta"
                                  " left join pagos_odontologia p on p.num_caja=r.num_caja and p.nota_vta=r.nota_vta"
                                  " where r.fecha=:fecha and r.capto=:usr and r.num_caja+0=:caja"
                                  // Sorted after the day's notes are found by (box, date): ordered by the
                                  // key itself, the engine would walk every note of the box in key order.
                                  " order by r.nota_vta + 0"));
    notas->reopen(
        {{QStringLiteral("FECHA"), p.fecha}, {QStringLiteral("CAJA"), p.caja}, {QStringLiteral("USR"), p.usuario}});
    r.notas = notas->recordCount();
    // Returns before any delete, so a day without notes leaves the work tables as they were.
    if (r.notas == 0)
        return r;
    if (avance)
        avance(0, r.notas);

    kadmo::Connection* c = conexionClinica();
    c->ensureOpen();
    c->startTransaction();
    try {
        // The bank cut loses only this box's rows for this date, so its other days remain. The
        // detail and totals rows go for the whole box, whatever their user or day, since those
        // tables hold one cut per box.
        Sentencia(c, QStringLiteral("delete from cortebancario where num_caja=? and fechacorte=?"))
            .ejecutar({p.caja, p.fecha});
        Sentencia(c, QStringLiteral("delete from cortedetallado where num_caja=?")).ejecutar({p.caja});
        Sentencia(c, QStringLiteral("delete from totales where num_caja=?")).ejecutar({p.caja});

        // Eight characters is the width of the block's u parameter; the notes themselves were
        // searched with the full user.
        const QString usuario = p.usuario.left(8);
        // The column as this database has it: one made before it was widened is narrower.
        int anchoEtiqueta = kAnchoEtiqueta;
        if (const kadmo::SchemaColumn* col
            = kadmo::relationInfo(*c, QStringLiteral("CORTEDETALLADO")).column(QStringLiteral("TIPO_PAGO")))
            anchoEtiqueta = col->charLength > 0 ? col->charLength : anchoEtiqueta;
        FilasDelCorte filas(c, p.caja, usuario, anchoEtiqueta);
        TotalesCorte& t = r.totales;
        int paso = 0;
        // Each field found once, not by its name on every note.
        auto campo
            = [&notas](const char* nombre) -> const kadmo::Field& { return notas->fieldByName(QLatin1String(nombre)); };
        // These references follow the dataset's current row, so each next() changes what they
        // read; notas must stay open and not be reopened while the loop runs.
        const kadmo::Field &tipoVta = campo("TIPO_VTA"), &pesos = campo("PESOS"), &dolares = campo("DOLARES"),
                           &credito = campo("CREDITO"), &cheque = campo("CHEQUE"), &chequeDll = campo("CHEQUEDLL"),
                           &tipoCambio = campo("TIPOCAMBIO"), &beca = campo("BECA"), &status = campo("STATUS"),
                           &numCaja = campo("NUM_CAJA"), &nota = campo("NOTA_VTA"), &nombre = campo("NOMBRE"),
                           &importe = campo("IMPORTE_TOT"), &empleado = campo("NUM_EMPL"),
                           &prestacion = campo("PRESTACION"), &complementaria = campo("COMPLEMENTARIA"),
                           &cambio = campo("CAMBIO"), &fechaCancel = campo("FECHA_CANCEL");
        for (notas->first(); !notas->eof(); notas->next()) {
            // Notes of another type make no receipt but still count in r.notas and in the
            // progress: 12 notes with 9 of them "CONTADO" give notas 12 and 9 receipts.
            if (tipoVta.asString().trimmed() == QLatin1String("CONTADO")) {
                PagoDeNota pago;
                pago.pesos = pesos.asCurrency();
                pago.dolares = dolares.asCurrency();
                pago.credito = credito.asCurrency();
                pago.cheque = cheque.asCurrency();
                pago.chequeDll = chequeDll.asCurrency();
                // The rate stays a double here so the label shows each stored decimal; the peso
                // arithmetic below uses a Currency made from it.
                pago.tipoCambio = tipoCambio.asFloat();
                pago.beca = beca.asInteger();
                pago.status = status.asString();

                ReciboDelCorte rec;
                rec.caja = numCaja.asInteger();
                rec.nota = nota.asInteger();
                rec.nombre = nombre.asString().left(60);
                rec.etiqueta = etiquetaPago(pago, tipoCaja, anchoEtiqueta);
                // Thrown inside the transaction, so the deletes above are undone too and the
                // previous cut survives.
                if (rec.etiqueta.isEmpty())
                    throw DbError(QStringLiteral("La forma de pago de la nota %1-%2 no cabe en los %3 caracteres de "
                                                 "cortedetallado.TIPO_PAGO sin perder una cifra; amplíe la columna "
                                                 "(ALTER TABLE cortedetallado ALTER TIPO_PAGO TYPE CHAR(%4)).")
                                      .arg(numCaja.asInteger())
                                      .arg(nota.asInteger())
                                      .arg(anchoEtiqueta)
                                      .arg(kAnchoEtiqueta));
                rec.importe = importe.asCurrency();
                rec.empleado = empleado.asInteger();
                rec.cancelada = pago.status.trimmed() == QLatin1String("CA");
                // Cancelled on a later day, after the day's cut was signed: the label says
                // when, so a cut printed again tells why it differs from the signed one.
                if (rec.cancelada && !fechaCancel.isNull()) {
                    // The date is kept for any dated cancellation, but the label changes only for
                    // a later day: in a cut of 2 March, a note cancelled on the 2nd stays
                    // "CANCELADA" and one cancelled on the 3rd names that day.
                    rec.canceladaEl = fechaCancel.value().toDateTime().date();
                    if (rec.canceladaEl > p.fecha)
                        rec.etiqueta = etiquetaCanceladaDespues(rec.canceladaEl);
                }
                filas.agregar(rec);

                // A cancelled receipt is listed, and counts in no total: the cut adds up.
                if (!rec.cancelada) {
                    // The change is given in pesos, whatever the note was paid with: the
                    // pesos of the cut are those the drawer keeps, so the forms add up to
                    // what the receipts took.
                    const Currency tipo = Currency::fromDouble(pago.tipoCambio);
                    // What was paid in forms other than pesos, brought to pesos at the note's own
                    // rate so it can be set against the total.
                    const Currency otras = caja::dolaresEnPesos(pago.dolares, tipo) + pago.credito + pago.cheque
                                           + caja::dolaresEnPesos(pago.chequeDll, tipo);
                    // The third argument is what remained to be paid once the benefit is taken off
                    // the note's total.
                    const Currency enCaja = caja::pesosEnCaja(pago.pesos, cambio.asCurrency(),
                                                              rec.importe - prestacion.asCurrency(), otras);
                    // The general total takes the whole note, benefit included. Dollars and dollar
                    // cheques are added in dollars, unconverted, and pesosCheque leaves both out:
                    // 300 pesos kept and a 200 peso cheque make it 500.
                    t.todo += rec.importe;
                    t.pesos += enCaja;
                    t.dolares += pago.dolares;
                    t.cheque += pago.cheque;
                    t.credito += pago.credito;
                    t.pesosCheque += enCaja + pago.cheque;
                    t.prestacion += prestacion.asCurrency();
                    t.chequeDll += pago.chequeDll;
                    t.complemento += complementaria.asCurrency();
                }
                r.recibos << rec;
            }
            // Runs with the transaction open, so an exception thrown by the callback rolls the cut
            // back.
            if (avance)
                avance(++paso, r.notas);
        }

        // Sends the last short batch; without it up to 49 receipts would be counted in the totals
        // and missing from the detail.
        filas.escribir();

        // Refills the bank rows deleted above for this box and date, and runs before the commit so
        // a failure here undoes the detail rows as well.
        kadmo::StoredProc* banco = DMIngresosCaja->CompletaCorteBancario;
        banco->prepare();
        banco->paramByName(QStringLiteral("USR")).setValue(usuario);
        banco->paramByName(QStringLiteral("CAJA")).setValue(p.caja);
        banco->paramByName(QStringLiteral("FECHA")).setValue(p.fecha);
        banco->execProc();

        // Values follow the question marks, not the column list, because sumadvn, sumadoc and
        // sumapagoreconocido are fixed at 0. The benefit total goes into sumadm.
        Sentencia(c, QStringLiteral("insert into totales (num_caja, usuario, sumadvn, sumapesos, sumadolares,"
                                    " sumacheque, sumacredito, sumapesosche, sumatodo, sumadm, sumadoc,"
                                    " sumacomplemento, sumapagoreconocido, sumchdll)"
                                    " values (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?)"))
            .ejecutar({p.caja, usuario, dinero(t.pesos), dinero(t.dolares), dinero(t.cheque), dinero(t.credito),
                       dinero(t.pesosCheque), dinero(t.todo), dinero(t.prestacion), dinero(t.complemento),
                       dinero(t.chequeDll)});
        // Still inside the try, so a commit that fails also ends in the rollback.
        c->commit();
    } catch (...) {
        // A rollback that fails must not replace the error that caused it: its exception is
        // dropped here and the first one goes on to the caller.
        try {
            c->rollback();
        } catch (const std::exception&) {
            // The attachment is gone: so is the transaction, and nothing of it stays.
        }
        throw;
    }
    return r;
}

} // namespace caja::corte
