// One payment registration (a clinic service on a file, three lines, paid in pesos:
// tests/support/notaservicio.h) through the registration service, against the same rows
// written by plain parameterised INSERTs in one transaction and committed, on the same
// database in the same run: the limit. The rows of the limit are those a registration
// wrote (read back from the database after a first note, its operation row too), with the
// note's number changed; the counter moves with an UPDATE in the same transaction, and the
// finance publication is one INSERT on the finance connection committed on its own. A
// second limit writes the same rows in one two-phase transaction over both databases, as the
// registration does: the difference between the two limits is what the two-phase commit
// costs.
// The receipt is not printed (the printing runs after the commit, not in the note's
// transaction). The INSERTs are prepared in each note's transaction: Qt's Firebird driver
// binds a prepared statement to the transaction it was prepared in ("invalid transaction
// handle" at the next one), so through Qt this is the cheapest way.
//
//   build/<preset>/bin/bench_registro_pago
#include "medianas.h"
#include "mostrador.h"

#include "tests/support/datamodulesfixture.h"
#include "tests/support/notaservicio.h"

#include "client/caja/registropago.h"
#include "platform/data/dataset.h"
#include "platform/data/distributedtransaction.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using kadmo::bench::MedianReporter;

struct FilaEscrita {
    QString tabla;
    QStringList columnas;
    QVariantList valores;
};

std::vector<FilaEscrita> g_filas;
// Made once the cashier is logged in: a note takes the login when it is made.
std::unique_ptr<caja::NotaPago> g_plantilla;
int g_siguiente = 0;
int g_notaCapturada = 0;

kadmo::Connection& clinica() { return *DMConexion->FBOdonto; }
kadmo::Connection& finanzas() { return *DMConexion->FBFinanzas; }

// The tables a note of the file service writes, read back for note n.
std::vector<FilaEscrita> filasDe(int n)
{
    std::vector<FilaEscrita> out;
    // Kept in a variable: the list `<<` returns would refer to a temporary gone before the loop.
    const QStringList tablas = kadmo::test::tablasDeLaNota() << QStringLiteral("operacionescaja=1");
    for (const QString& t : tablas) {
        const QString tabla = t.section(QLatin1Char('='), 0, 0);
        QSqlQuery q(clinica().database());
        if (!q.prepare(QStringLiteral("select * from %1 where num_caja = 1 and nota_vta = ?").arg(tabla)))
            throw std::runtime_error(q.lastError().text().toStdString());
        q.addBindValue(n);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            FilaEscrita f;
            f.tabla = tabla;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                if (q.isNull(i))
                    continue;
                f.columnas << r.fieldName(i);
                QVariant v = q.value(i);
                // CHAR values come back padded; the column pads them again.
                if (v.typeId() == QMetaType::QString)
                    v = QVariant(v.toString().trimmed());
                f.valores << v;
            }
            out.push_back(f);
        }
    }
    return out;
}

QVariant conNota(const QString& columna, const QVariant& v, int anterior, int nueva)
{
    if (columna.compare(QLatin1String("NOTA_VTA"), Qt::CaseInsensitive) == 0)
        return nueva;
    if (v.typeId() == QMetaType::QString && v.toString() == QStringLiteral("1-%1").arg(anterior))
        return QStringLiteral("1-%1").arg(nueva);
    // The operation's id is unique to each note.
    if (columna.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1").arg(nueva, 32, 10, QLatin1Char('0'));
    return v;
}

// The same rows, the counter and the publication in one two-phase transaction.
void BM_InsertsDosFases(benchmark::State& state)
{
    for (auto _ : state) {
        const int nota = g_siguiente;
        try {
            kadmo::DistributedTransaction t({&finanzas(), &clinica()});
            t.start();
            auto correr = [&](kadmo::Connection& c, const QString& sql, const QVariantList& valores) {
                return t.run(c, sql, valores);
            };
            correr(clinica(),
                   QStringLiteral("update datoscaja set nota_vta = nota_vta + 1 where num_caja = 1 returning "
                                  "nota_vta"),
                   {});
            for (const FilaEscrita& f : g_filas) {
                QStringList marcas;
                QVariantList valores;
                for (int i = 0; i < f.columnas.size(); ++i) {
                    marcas << QStringLiteral("?");
                    valores << conNota(f.columnas.at(i), f.valores.at(i), g_notaCapturada, nota);
                }
                correr(clinica(),
                       QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(f.tabla, f.columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                       valores);
            }
            correr(finanzas(),
                   QStringLiteral("insert into recibopago (num_caja, nota_vta, fecha_hora) values (1, ?, "
                                  "current_timestamp)"),
                   {nota});
            t.commit();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        ++g_siguiente;
    }
}

void BM_RegistroPago(benchmark::State& state)
{
    for (auto _ : state) {
        caja::NotaPago n = *g_plantilla;
        n.Nota = g_siguiente;
        kadmo::Messages::Script mensajes;
        const caja::ResultadoRegistro r = caja::registrarNota(n);
        if (!r.registrado) {
            state.SkipWithError((r.mensaje + QLatin1Char(' ') + r.detalle).toUtf8().constData());
            return;
        }
        ++g_siguiente;
    }
}

void BM_InsertsPlanos(benchmark::State& state)
{
    for (auto _ : state) {
        const int nota = g_siguiente;
        clinica().startTransaction();
        QSqlDatabase db = clinica().database();
        bool ok = true;
        QString error;
        for (const FilaEscrita& f : g_filas) {
            QSqlQuery q(db);
            QStringList marcas;
            for (int i = 0; i < f.columnas.size(); ++i)
                marcas << QStringLiteral("?");
            ok = q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(f.tabla, f.columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            for (int i = 0; ok && i < f.columnas.size(); ++i)
                q.addBindValue(conNota(f.columnas.at(i), f.valores.at(i), g_notaCapturada, nota));
            ok = ok && q.exec();
            if (!ok) {
                error = q.lastError().text();
                break;
            }
        }
        if (ok) {
            QSqlQuery u(db);
            ok = u.prepare(QStringLiteral("update datoscaja set nota_vta = ? where num_caja = 1 and nota_vta = ?"));
            u.addBindValue(nota + 1);
            u.addBindValue(nota);
            ok = ok && u.exec() && u.numRowsAffected() == 1;
            if (!ok)
                error = u.lastError().text();
        }
        if (!ok) {
            clinica().rollback();
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        clinica().commit();
        QSqlQuery p(finanzas().database());
        p.prepare(
            QStringLiteral("insert into recibopago (num_caja, nota_vta, fecha_hora) values (1, ?, current_timestamp)"));
        p.addBindValue(nota);
        if (!p.exec()) {
            state.SkipWithError(p.lastError().text().toUtf8().constData());
            return;
        }
        ++g_siguiente;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const kadmo::bench::Programa programa(argc, argv);
    if (!programa.argumentosValidos)
        return 1;
    MedianReporter reporter;
    try {
        const kadmo::bench::Mostrador mostrador;

        // A first note, registered and read back: the rows of the limit.
        g_siguiente = kadmo::test::siguienteNota();
        g_plantilla = std::make_unique<caja::NotaPago>(kadmo::test::notaDeServicio(g_siguiente));
        {
            caja::NotaPago n = *g_plantilla;
            kadmo::Messages::Script mensajes;
            if (!caja::registrarNota(n).registrado)
                throw std::runtime_error("the first note did not register");
        }
        g_notaCapturada = g_siguiente++;
        g_filas = filasDe(g_notaCapturada);
        std::printf("rows of a note: %d in the clinic database, 1 in finance, and the counter\n", int(g_filas.size()));

        benchmark::RegisterBenchmark("Registro/servicio", BM_RegistroPago)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Registro/inserts-planos", BM_InsertsPlanos)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Registro/inserts-dos-fases", BM_InsertsDosFases)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_registro_pago: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();

    kadmo::bench::printCores();
    kadmo::bench::printTwoPhaseRatios(reporter, "Registro/servicio", "Registro/inserts-planos",
                                      "Registro/inserts-dos-fases", "registration");
    return 0;
}
