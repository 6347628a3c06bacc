#pragma once
// What the sweeps that stop a registration or a cancellation at each page write of the
// clinic and finance databases share (tests/hard/test_limbo_escrituras.cpp kills the
// workstation itself, test_limbo_servidor.cpp the Firebird server it works through): how
// the child workstation (tests/hard/hijo_registro.cpp) is run and read, the next
// workstation that must find nothing left to wait on and register at once, and the books
// that must agree after each kill.
#include "childprocess.h"
#include "datamodulesfixture.h"
#include "huellanota.h"
#include "queryrows.h"

#include "client/caja/operacioncaja.h"
#include "client/caja/registropago.h"
#include "client/caja/reparacion.h"
#include "platform/data/connection.h"
#include "platform/data/limbo.h"
#include "platform/ui/messages.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace kadmo::test {

// How many writes an operation made to each database, before its prepare, before its second
// phase and in all.
struct Escrituras {
    QMap<QString, int> preparar, confirmar, total;
};

// "clinica 12 finanzas 3" into the map.
inline QMap<QString, int> leerConteo(const QString& texto)
{
    QMap<QString, int> m;
    const QStringList p = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < p.size(); i += 2)
        m.insert(p.at(i), p.at(i + 1).toInt());
    return m;
}

// The counts a child that counted its own writes printed (KADMO_ESCRITURA_ARCHIVOS).
inline Escrituras escriturasDelHijo(const QStringList& lineas)
{
    Escrituras e;
    for (const QString& l : lineas) {
        if (l.startsWith(QLatin1String("FASE preparar ")))
            e.preparar = leerConteo(l.mid(14));
        else if (l.startsWith(QLatin1String("FASE confirmar ")))
            e.confirmar = leerConteo(l.mid(15));
        else if (l.startsWith(QLatin1String("ESCRITURAS ")))
            e.total = leerConteo(l.mid(11));
    }
    return e;
}

// The rows of a sweep, a database and a write K: each write of each database from the start of
// the prepare on, or from the first when KADMO_BARRIDO_COMPLETO=1 (the CTest label
// "barrido-completo") asks for the whole sweep. A write or two more than the uninterrupted
// run made, as the files change while notes add up.
inline void filasDelBarrido(const Escrituras& e)
{
    const bool completo = qEnvironmentVariableIntValue("KADMO_BARRIDO_COMPLETO") == 1;
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("k");
    for (const QString& base : {QStringLiteral("clinica"), QStringLiteral("finanzas")}) {
        const int desde = completo ? 1 : e.preparar.value(base) + 1;
        for (int k = desde; k <= e.total.value(base) + 2; ++k)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(base).arg(k))) << base << k;
    }
}

// Starts a child that waits for its go (--esperar) and waits until it is ready; empty when
// it is, else what went wrong.
inline QString prepararHijo(ChildProcess& c)
{
    if (!c.start())
        return QStringLiteral("the child did not start");
    if (c.waitForLine(QStringLiteral("LISTO"), 60000).isEmpty())
        return QStringLiteral("the child never got ready: ") + c.lines().join('|') + c.errors();
    return {};
}

// Lets a ready child go and waits until it ends or is killed; empty when it did.
inline QString soltarHijo(ChildProcess& c, int msFin = 90000)
{
    c.send("\n");
    if (!c.waitForExit(msFin))
        return QStringLiteral("the child did not end: ") + c.lines().join('|');
    return {};
}

inline QString correrHijo(ChildProcess& c)
{
    const QString fallo = prepararHijo(c);
    return fallo.isEmpty() ? soltarHijo(c) : fallo;
}

inline int contadorDeCaja(Connection& clinica)
{
    return primerValor(clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
}

// "CA" for a cancelled note, "-" for one in force, empty when it is not there.
inline QString estadoDeNota(Connection& c, const QString& tabla, int nota)
{
    return primerValor(c, QStringLiteral("select coalesce(status, '-') from %1 where num_caja = 1 and nota_vta = %2")
                              .arg(tabla)
                              .arg(nota));
}

// What is in limbo on each database and what its records say, for a failure's message.
inline QString limboDe(const QList<Connection*>& bases)
{
    QString texto;
    for (Connection* c : bases) {
        QStringList limbo;
        try {
            for (qint64 id : transactionsInLimbo(*c))
                limbo << QString::number(id);
        } catch (const std::exception& e) {
            limbo << QString::fromUtf8(e.what());
        }
        texto += QStringLiteral("\n%1: en limbo %2; registros %3")
                     .arg(c->name(), limbo.join(QLatin1Char(' ')))
                     .arg(queryRows(c->database(), QStringLiteral("select rdb$transaction_id, rdb$transaction_state "
                                                                  "from rdb$transactions"))
                              .join(QLatin1Char(' ')));
    }
    return texto;
}

// The next workstation (a child "registrar 1", not started yet): its start resolves what was
// left, and it registers one note at once. Returns that note's number, 0 when it failed, with
// the reason in `por`.
inline int siguienteEstacion(ChildProcess& s, QString* por)
{
    *por = QString();
    if (!s.start()) {
        *por = QStringLiteral("the next workstation did not start");
        return 0;
    }
    if (s.waitForLine(QStringLiteral("FIN"), 90000).isEmpty() || !s.waitForExit(10000)) {
        *por = QStringLiteral("the next workstation did not end: ") + s.lines().join('|') + s.errors();
        return 0;
    }
    const QStringList lineas = s.lines();
    for (const QString& l : lineas) {
        if (!l.startsWith(QLatin1String("INICIO")))
            continue;
        const QString limbo
            = s.errors().split(QLatin1Char('\n')).filter(QStringLiteral("limbo")).join(QLatin1Char('\n'));
        if (l.contains(QLatin1String("Quedan")) || l.contains(QLatin1String("quedó a medio confirmar"))) {
            *por = QStringLiteral("its start left operations waiting: ") + l + QLatin1Char('\n') + limbo;
            return 0;
        }
        // One operation was stopped: the cashier is told of that one, not of two.
        if (l.contains(QLatin1String("Se completaron")) || l.contains(QLatin1String("Se deshicieron"))
            || (l.contains(QLatin1String("Se completó")) && l.contains(QLatin1String("Se deshizo")))) {
            *por = QStringLiteral("its start told of more operations than the one stopped: ") + l + QLatin1Char('\n')
                   + limbo;
            return 0;
        }
    }
    const QStringList hechas = lineas.filter(QRegularExpression(QStringLiteral("^(REGISTRADO|FALLIDO|INCIERTO) ")));
    if (hechas.isEmpty() || !hechas.first().startsWith(QLatin1String("REGISTRADO "))) {
        *por = QStringLiteral("the box did not register at the first try: ") + lineas.join('|') + s.errors();
        return 0;
    }
    return hechas.first().section(QLatin1Char(' '), 1, 1).toInt();
}

// Nothing in limbo, the books in step, the counter past the last note, and the repair with
// nothing to put right. The modules are opened as the installation names the databases.
inline void librosEnPaso(Connection& clinica, Connection& finanzas)
{
    QCOMPARE(transactionsInLimbo(clinica), QList<qint64>{});
    QCOMPARE(transactionsInLimbo(finanzas), QList<qint64>{});
    Messages::Script mensajes;
    Modulos m;
    m.publicar();
    iniciarCajero();
    QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
    QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
    QCOMPARE(caja::publicacionesDeCanceladas(1), QList<int>{});
    QCOMPARE(caja::publicacionesCanceladasEnVigor(1), QList<int>{});
    const int ultima = caja::ultimaNota(1);
    QCOMPARE(caja::contadorDeLaCaja(1), ultima + 1);
    const caja::ResultadoReparacion r = caja::repararRecibos(1, QStringLiteral("LRV"), ultima, true);
    QVERIFY2(r.caso == caja::ResultadoReparacion::Caso::Correcta, qPrintable(mensajes.texts().join('|')));
    QCOMPARE(mensajes.texts(), QStringList{caja::kReparacionCorrecta});
}

// After a registration of twice the lines (1400) as note `nota` was stopped and the next
// workstation registered `siguiente` (700): the stopped note is whole or absent, and it
// can be absent only when something was killed.
inline void registroEnteroOAusente(Connection& clinica, int nota, int siguiente, bool muerto)
{
    const QStringList detenida = huellaDeNota(clinica, 1, nota);
    if (siguiente == nota) {
        QVERIFY2(muerto, "a registration that was not stopped left no note");
    } else {
        QCOMPARE(siguiente, nota + 1);
        QCOMPARE(detenida, huellaDeNotaEntera(QStringLiteral("1400")));
    }
    QCOMPARE(huellaDeNota(clinica, 1, siguiente), huellaDeNotaEntera(QStringLiteral("700")));
}

// After the cancellation of note `nota` was stopped: cancelled in both books or in force in
// both, cancelled when nothing was killed, and whole in the clinic either way.
inline void canceladaEnAmbasOEnNinguna(Connection& clinica, Connection& finanzas, int nota, bool muerto)
{
    const QString enClinica = estadoDeNota(clinica, QStringLiteral("registrovtas"), nota);
    const QString enFinanzas = estadoDeNota(finanzas, QStringLiteral("recibopago"), nota);
    QCOMPARE(enClinica == QLatin1String("CA"), enFinanzas == QLatin1String("CA"));
    QVERIFY(!enFinanzas.isEmpty());
    if (!muerto)
        QCOMPARE(enClinica, QStringLiteral("CA"));
    QCOMPARE(huellaDeNota(clinica, 1, nota), huellaDeNotaEntera(QStringLiteral("700")));
}

// What follows a stopped registration of note `n` in both sweeps: the next workstation
// (`siguienteEstacion`, which says why it failed) registers at once, the stopped note is whole
// or absent, and the books agree.
inline void trasRegistroDetenido(const std::function<int(QString*)>& siguienteEstacion, Connection& clinica,
                                 Connection& finanzas, int n, bool muerto)
{
    QString por;
    const int siguiente = siguienteEstacion(&por);
    QVERIFY2(siguiente > 0, qPrintable(por));
    registroEnteroOAusente(clinica, n, siguiente, muerto);
    if (QTest::currentTestFailed())
        return;
    librosEnPaso(clinica, finanzas);
}

// The same after a stopped cancellation of `nota`; `enVigor` gets the next workstation's note,
// the one the next cancellation is tried on.
inline void trasCancelacionDetenida(const std::function<int(QString*)>& siguienteEstacion, Connection& clinica,
                                    Connection& finanzas, int nota, bool muerto, int* enVigor)
{
    QString por;
    const int siguiente = siguienteEstacion(&por);
    QVERIFY2(siguiente > 0, qPrintable(por));
    *enVigor = siguiente;
    canceladaEnAmbasOEnNinguna(clinica, finanzas, nota, muerto);
    if (QTest::currentTestFailed())
        return;
    librosEnPaso(clinica, finanzas);
}

} // namespace kadmo::test
