/*
 * Kills a child process at a chosen step of its database work and shows what that left behind.
 * BasesDePaso keeps a connection for each named database; prepararPasos installs the logging
 * procedure there, matarEn plants a stop for the child and polls the log until the step appears.
 * The log and the stop outlive a run, so limpiar has to come before the next one, or an old row
 * would pass for the new child's. resolverHastaTerminar then settles interrupted operations, and
 * cambiosEntre compares rows photographed before and after.
 */
#include "pasosdeprueba.h"

#include "client/caja/operacioncaja.h"

#include "childprocess.h"
#include "testinstallation.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

namespace kadmo::test {

QStringList nombresDe(const QList<Paso>& pasos)
{
    QStringList out;
    for (const Paso& p : pasos)
        out << p.nombre();
    return out;
}

BasesDePaso::BasesDePaso() = default;
BasesDePaso::~BasesDePaso() = default;

void BasesDePaso::agregar(const QString& base, const QString& archivo)
{
    auto c = std::make_unique<kadmo::Connection>(base, kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                  QStringLiteral("Password=masterkey")});
    // The file path is kept beside the connection because matarEn writes its stop through the
    // path.
    m_bases.push_back({base, archivo, std::move(c)});
}

const BasesDePaso::Base* BasesDePaso::buscar(const QString& base) const
{
    for (const Base& b : m_bases)
        if (b.nombre == base)
            return &b;
    return nullptr;
}

kadmo::Connection& BasesDePaso::de(const QString& base)
{
    const Base* b = buscar(base);
    if (!b)
        qFatal("no hay base de pasos %s", qPrintable(base));
    // The connection lives on the heap, so this reference survives a later agregar, whereas a
    // pointer from buscar may dangle once the vector grows.
    return *b->conexion;
}

std::unique_ptr<BasesDePaso> BasesDePaso::deClinicaYFinanzas()
{
    auto b = std::make_unique<BasesDePaso>();
    b->agregar(QStringLiteral("clinica"), Installation::clinicDatabase());
    b->agregar(QStringLiteral("finanzas"), Installation::financeDatabase());
    b->prepararPasos();
    return b;
}

void BasesDePaso::prepararPasos()
{
    for (const Base& b : m_bases) {
        // Goes first, since the commit trigger of the second script calls the procedure this one
        // defines. Its tables are made with plain CREATE, so a database can be prepared only once.
        kadmo::runSqlScript(*b.conexion, QString::fromLatin1(kPuntoDePaso));
        kadmo::runSqlScript(*b.conexion, QString::fromLatin1(kPasoConfirmar));
    }
}

void BasesDePaso::limpiar()
{
    for (const Base& b : m_bases)
        limpiarPasos(*b.conexion);
}

QList<Paso> BasesDePaso::registrados()
{
    QList<Paso> out;
    for (const Base& b : m_bases)
        for (const QString& p : pasosRegistrados(*b.conexion))
            out << Paso{b.nombre, p.section('#', 0, 0), p.section('#', 1, 1).toInt()};
    return out;
}

void filaPorPaso(const QList<Paso>& pasos)
{
    QTest::addColumn<int>("indice");
    for (int i = 0; i < pasos.size(); ++i)
        QTest::newRow(qPrintable(pasos.at(i).nombre())) << i;
}

QStringList resolverHastaTerminar()
{
    QStringList dicho;
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QStringList lineas = caja::resolverOperacionesInterrumpidas(caja::conexionesDeCaja());
        const bool quedan = !lineas.filter(QStringLiteral("Quedan operaciones")).isEmpty();
        // Results gather over all rounds; the waiting notice is held back, as it would repeat in
        // each.
        for (const QString& l : lineas)
            if (!l.startsWith(QLatin1String("Quedan operaciones")))
                dicho << l;
        // After 30 seconds the waiting lines are returned too, so the caller sees that something
        // stayed unresolved.
        if (!quedan || t.elapsed() > 30000)
            return quedan ? dicho << lineas.filter(QStringLiteral("Quedan operaciones")) : dicho;
        QThread::msleep(200);
    }
}

QString BasesDePaso::matarEn(ChildProcess& hijo, const Paso& paso, const QString& linea)
{
    // Null means that the step is a pause of the child's own, recognised by its printed line
    // instead of a log row.
    const Base* b = buscar(paso.base);
    // Set before the child starts, so the procedure finds the stop row when it reaches that call.
    if (b)
        TestInstallation::exec(b->archivo,
                               QStringLiteral("insert into kadmo_parada (procedimiento, vez) values (?, ?)"),
                               {paso.procedimiento, paso.vez});
    if (!hijo.start())
        return QStringLiteral("the child did not start");
    if (hijo.waitForLine(QStringLiteral("LISTO"), 30000).isEmpty())
        return QStringLiteral("the child never got ready: ") + hijo.errors();
    // The procedure logs in an autonomous transaction before it spins, so this row is visible
    // while the child's own transaction is still open.
    const QString llegado = QStringLiteral("select count(*) from kadmo_pasos where procedimiento = '%1' and vez = %2")
                                .arg(paso.procedimiento)
                                .arg(paso.vez);
    bool alli = false;
    QElapsedTimer t;
    t.start();
    // Also ends when the child exits, rather than waiting out the 30 seconds.
    while (!alli && t.elapsed() < 30000 && hijo.running()) {
        if (!b) {
            alli = !hijo.waitForLine(linea, 200).isEmpty();
        } else {
            alli = queryRows(b->conexion->database(), llegado).value(0).toInt() > 0;
            if (!alli)
                QThread::msleep(20);
        }
    }
    if (!alli)
        return QStringLiteral("the child never reached %1: %2 %3")
            .arg(paso.nombre(), hijo.lines().join('|'), hijo.errors());
    if (!hijo.killHard())
        return QStringLiteral("the child could not be killed at %1").arg(paso.nombre());
    // A child may finish just before the kill; only death by signal proves it was stopped midway.
    if (!hijo.killedBySignal())
        return QStringLiteral("the child ended by itself at %1: %2").arg(paso.nombre(), hijo.lines().join('|'));
    return {};
}

QStringList filasDeTabla(kadmo::Connection& c, const QString& tabla, const QString& sql)
{
    QStringList out;
    for (const QString& f : queryRows(c.database(), sql))
        out << tabla + QLatin1Char(':') + f;
    return out;
}

QStringList filasDeTablas(kadmo::Connection& c, std::span<const std::pair<const char*, const char*>> consultas)
{
    QStringList out;
    for (const auto& [tabla, sql] : consultas)
        out << filasDeTabla(c, QLatin1String(tabla), QLatin1String(sql));
    return out;
}

QStringList
cambiosEntre(const QStringList& antes, const QStringList& despues,
             const std::function<QString(const QString& tabla, int columna, const QString& valor)>& generico)
{
    const auto comparable = [&](const QString& fila) {
        const QString tabla = fila.section(QLatin1Char(':'), 0, 0);
        // Cuts only at the first colon, so colons inside values survive: "formapago:5|10:30" gives
        // the columns "5" and "10:30".
        QStringList cols = fila.mid(tabla.size() + 1).split(QLatin1Char('|'));
        for (int i = 0; i < cols.size(); ++i)
            cols[i] = generico(tabla, i, cols.at(i));
        return tabla + QLatin1Char(':') + cols.join(QLatin1Char('|'));
    };
    QStringList d;
    // Rows are matched on their raw text; generico shapes only what is reported, so a changed row
    // still appears as a "- " and "+ " pair even when both read alike.
    for (const QString& f : antes)
        if (!despues.contains(f))
            d << QStringLiteral("- ") + comparable(f);
    for (const QString& f : despues)
        if (!antes.contains(f))
            d << QStringLiteral("+ ") + comparable(f);
    d.sort();
    return d;
}

} // namespace kadmo::test
