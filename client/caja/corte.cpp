#include "client/caja/corte.h"

#include "client/data/tdmingresoscaja.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/field.h"
#include "platform/data/storedproc.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

using kadmo::Currency;
using kadmo::DbError;

namespace caja::corte {

namespace {

const QString kSeparadorTipoCambio = QStringLiteral("   a    ");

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
    return d;
}

// A statement prepared once on the clinic connection, run inside the cut's transaction.
class Sentencia {
public:
    Sentencia(kadmo::Connection* c, const QString& sql) : m_q(c->database())
    {
        if (!m_q.prepare(sql))
            throw DbError::fromDriver(m_q.lastError().text());
    }
    void ejecutar(const QVariantList& valores)
    {
        for (int i = 0; i < valores.size(); ++i)
            m_q.bindValue(i, valores.at(i));
        if (!m_q.exec())
            throw DbError::fromDriver(m_q.lastError().text());
    }

private:
    QSqlQuery m_q;
};

QVariant dinero(Currency c) { return c.toDouble(); }

} // namespace

QString etiquetaPago(const PagoDeNota& p, int tipoCaja)
{
    const Currency cero;
    auto dolaresATipo = [&p] { return p.dolares.toString() + kSeparadorTipoCambio + p.tipoCambio.toString(); };
    QString e;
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
    // The work row's column holds no more: a longer label would stop the cut.
    return e.left(kAnchoEtiqueta);
}

QString RangoNotas::texto(const QString& separador) const
{
    return QStringLiteral("RECIBOS DEL") + separador + QString::number(menor) + QStringLiteral(" AL ")
           + QString::number(mayor);
}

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
    if (r.mayor == 0)
        r.menor = 0;
    return r;
}

int tipoDeCaja(int caja)
{
    auto q = consulta(QStringLiteral("TipoCajaCorte"),
                      QStringLiteral("select pk_tipo_caja from datoscaja where num_caja=:caja"));
    q->reopen({{QStringLiteral("CAJA"), caja}});
    return q->isEmpty() ? 0 : q->field(0).asInteger();
}

Currency pagoConAnticipo(const QDate& fecha, int caja)
{
    kadmo::Dataset* q = DMIngresosCaja->PagoAnticipo;
    q->reopen({{QStringLiteral("FECHA"), fecha}, {QStringLiteral("CAJA"), caja}});
    const Currency c = q->isEmpty() ? Currency() : q->field(0).asCurrency();
    q->close();
    return c;
}

ResultadoCorte generarCorte(const ParametrosCorte& p, const Avance& avance)
{
    ResultadoCorte r;
    const int tipoCaja = tipoDeCaja(p.caja);

    // Every note of the day with its payer, payment row and employee, in one reading.
    auto notas = consulta(
        QStringLiteral("NotasCorte"),
        QStringLiteral("select r.num_caja, r.nota_vta, r.tipo_vta, r.status, r.importe_tot, r.tipocambio,"
                       " v.nombre, f.pesos, f.dolares, f.credito, f.cheque, f.chequedll, f.beca, f.prestacion,"
                       " f.complementaria, p.num_empl"
                       " from registrovtas r"
                       " left join vtascontado v on v.num_caja=r.num_caja and v.nota_vta=r.nota_vta"
                       " left join formapago f on f.num_caja=r.num_caja and f.nota_vta=r.nota_vta"
                       " left join pagos_odontologia p on p.num_caja=r.num_caja and p.nota_vta=r.nota_vta"
                       " where r.fecha=:fecha and r.num_caja=:caja and r.capto=:usr"
                       " order by r.num_caja, r.nota_vta"));
    notas->reopen(
        {{QStringLiteral("FECHA"), p.fecha}, {QStringLiteral("CAJA"), p.caja}, {QStringLiteral("USR"), p.usuario}});
    r.notas = notas->recordCount();
    if (r.notas == 0)
        return r;
    if (avance)
        avance(0, r.notas);

    kadmo::Connection* c = conexionClinica();
    c->ensureOpen();
    c->startTransaction();
    try {
        Sentencia(c, QStringLiteral("delete from cortebancario where num_caja=? and fechacorte=?"))
            .ejecutar({p.caja, p.fecha});
        Sentencia(c, QStringLiteral("delete from cortedetallado where num_caja=?")).ejecutar({p.caja});
        Sentencia(c, QStringLiteral("delete from totales where num_caja=?")).ejecutar({p.caja});

        Sentencia fila(c, QStringLiteral("insert into cortedetallado (num_caja, nota_vta, nombre, tipo_pago, importe,"
                                         " usuario, num_empl) values (?, ?, ?, ?, ?, ?, ?)"));
        TotalesCorte& t = r.totales;
        const QString usuario = p.usuario.left(8);
        int paso = 0;
        for (notas->first(); !notas->eof(); notas->next()) {
            auto campo
                = [&notas](const char* nombre) -> kadmo::Field& { return notas->fieldByName(QLatin1String(nombre)); };
            if (campo("TIPO_VTA").asString().trimmed() == QLatin1String("CONTADO")) {
                PagoDeNota pago;
                pago.pesos = campo("PESOS").asCurrency();
                pago.dolares = campo("DOLARES").asCurrency();
                pago.credito = campo("CREDITO").asCurrency();
                pago.cheque = campo("CHEQUE").asCurrency();
                pago.chequeDll = campo("CHEQUEDLL").asCurrency();
                pago.tipoCambio = campo("TIPOCAMBIO").asCurrency();
                pago.beca = campo("BECA").asInteger();
                pago.status = campo("STATUS").asString();

                ReciboDelCorte rec;
                rec.caja = campo("NUM_CAJA").asInteger();
                rec.nota = campo("NOTA_VTA").asInteger();
                rec.nombre = campo("NOMBRE").asString().left(60);
                rec.etiqueta = etiquetaPago(pago, tipoCaja);
                rec.importe = campo("IMPORTE_TOT").asCurrency();
                rec.empleado = campo("NUM_EMPL").asInteger();
                rec.cancelada = pago.status.trimmed() == QLatin1String("CA");
                fila.ejecutar({rec.caja, rec.nota, rec.nombre, rec.etiqueta, dinero(rec.importe), usuario,
                               rec.empleado != 0 ? QVariant(rec.empleado) : QVariant(QMetaType(QMetaType::Int))});

                // A cancelled receipt is listed, and counts in no total: the cut adds up.
                if (!rec.cancelada) {
                    t.todo += rec.importe;
                    t.pesos += pago.pesos;
                    t.dolares += pago.dolares;
                    t.cheque += pago.cheque;
                    t.credito += pago.credito;
                    t.pesosCheque += pago.pesos + pago.cheque;
                    t.prestacion += campo("PRESTACION").asCurrency();
                    t.chequeDll += pago.chequeDll;
                    t.complemento += campo("COMPLEMENTARIA").asCurrency();
                }
                r.recibos << rec;
            }
            if (avance)
                avance(++paso, r.notas);
        }

        kadmo::StoredProc* banco = DMIngresosCaja->CompletaCorteBancario;
        banco->prepare();
        banco->paramByName(QStringLiteral("USR")).setValue(usuario);
        banco->paramByName(QStringLiteral("CAJA")).setValue(p.caja);
        banco->paramByName(QStringLiteral("FECHA")).setValue(p.fecha);
        banco->execProc();

        Sentencia(c, QStringLiteral("insert into totales (num_caja, usuario, sumadvn, sumapesos, sumadolares,"
                                    " sumacheque, sumacredito, sumapesosche, sumatodo, sumadm, sumadoc,"
                                    " sumacomplemento, sumapagoreconocido, sumchdll)"
                                    " values (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, ?)"))
            .ejecutar({p.caja, usuario, dinero(t.pesos), dinero(t.dolares), dinero(t.cheque), dinero(t.credito),
                       dinero(t.pesosCheque), dinero(t.todo), dinero(t.prestacion), dinero(t.complemento),
                       dinero(t.chequeDll)});
        c->commit();
    } catch (...) {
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
