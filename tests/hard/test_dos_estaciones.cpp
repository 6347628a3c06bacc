// Two, four and eight workstations registering on the same cash box at once, through a
// Firebird server on loopback (the test support starts one of its own): child processes, each with the
// installation's connections pointed at the server, both holding the box's same next
// number when they start, each registering notes until it has its share. No note number
// is used twice and none is refused for its number (each note takes the box's number when
// it writes, waiting for the other workstation's note on the box to commit), and no row is
// lost: every registered note is whole in the clinic database and published once in
// finance, the counter follows the last one. Then one workstation cancels notes through the
// cancellation window while the other registers new ones, the canceller following the
// registrar into the notes it is registering: every note whole, every cancelled one
// cancelled in the clinic and marked cancelled in finance, no number twice.
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/registropago.h"
#include "client/data/conexionconfig.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

namespace {
const char* const kHijo = "kadmo-hijo-registro";
constexpr int kPorEstacion = 8;
// The notes the cancelling workstation finds registered, and how many each of the two
// workstations does at once.
constexpr int kPrevias = 12;
constexpr int kCadaUna = 24;
} // namespace

class TestDosEstaciones : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<kadmo::Connection> m_clinica;
    std::unique_ptr<kadmo::Connection> m_finanzas;

    QStringList filas(kadmo::Connection& c, const QString& sql) { return kadmo::test::queryRows(c.database(), sql); }
    QString valor(kadmo::Connection& c, const QString& sql)
    {
        const QStringList r = filas(c, sql);
        return r.isEmpty() ? QString() : r.first();
    }

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        // The workstations' own local database is shared by the two children of this
        // machine; the clinic and finance databases go through the server.
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);

        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));
        // The installation as a workstation of a server: its connection rows name the
        // server's databases, its account the server's.
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());

        m_clinica = std::make_unique<kadmo::Connection>(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
        m_clinica->setParams(m_server->connectionParams(QStringLiteral("odontologia")));
        m_finanzas = std::make_unique<kadmo::Connection>(QStringLiteral("finanzas"), kadmo::DriverKind::Firebird);
        m_finanzas->setParams(m_server->connectionParams(QStringLiteral("finanzas")));
        QCOMPARE(
            valor(*m_clinica, QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database")),
            QStringLiteral("TCPv4"));
    }

    void cleanupTestCase()
    {
        m_clinica.reset();
        m_finanzas.reset();
        m_server.reset();
        m_inst.reset();
    }

    // Two, four and eight workstations at once on the same box.
    void twoWorkstationsOnOneBox_data()
    {
        QTest::addColumn<int>("cuantas");
        QTest::newRow("dos") << 2;
        QTest::newRow("cuatro") << 4;
        QTest::newRow("ocho") << 8;
    }
    void twoWorkstationsOnOneBox()
    {
        QFETCH(int, cuantas);
        const int primera
            = valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
        QVERIFY(primera > 0);
        const int notasAntes
            = valor(*m_clinica, QStringLiteral("select count(*) from registrovtas where num_caja = 1")).toInt();

        std::vector<std::unique_ptr<ChildProcess>> estaciones(static_cast<size_t>(cuantas));
        for (auto& e : estaciones) {
            e = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo),
                                               QStringList{m_inst->root(), QStringLiteral("registrar"),
                                                           QString::number(kPorEstacion), QStringLiteral("--esperar")});
            QVERIFY(e->start());
        }
        // Each reaches the clinic database through the server.
        for (auto& e : estaciones)
            QCOMPARE(e->waitForLine(QStringLiteral("LISTO"), 60000), QStringLiteral("LISTO TCPv4"));
        // Both hold the same number now; they start together.
        for (auto& e : estaciones)
            e->send("ya\n");
        for (auto& e : estaciones) {
            QVERIFY2(!e->waitForLine(QStringLiteral("FIN"), 120000).isEmpty(),
                     qPrintable(e->lines().join('|') + e->errors()));
            QVERIFY(e->waitForExit(10000));
            QCOMPARE(e->exitCode(), 0);
        }

        // No number twice; each station got its share.
        QList<int> registradas;
        int perdidas = 0;
        for (auto& e : estaciones) {
            int suyas = 0;
            for (const QString& l : e->lines()) {
                if (l.startsWith(QLatin1String("REGISTRADO "))) {
                    registradas << l.section(' ', 1, 1).toInt();
                    ++suyas;
                } else if (l.startsWith(QLatin1String("FALLIDO "))) {
                    ++perdidas;
                    qWarning("%s", qPrintable(l));
                }
            }
            QCOMPARE(suyas, kPorEstacion);
        }
        const QSet<int> distintas(registradas.begin(), registradas.end());
        QCOMPARE(distintas.size(), registradas.size());
        // All started on the same number, and none was refused for it.
        QString errores;
        for (auto& e : estaciones)
            errores += e->errors().right(1500);
        QVERIFY2(perdidas == 0, qPrintable(errores));

        // The numbers run on from where the box was, with no gap, and the counter follows.
        std::sort(registradas.begin(), registradas.end());
        QList<int> seguidas;
        for (int i = 0; i < cuantas * kPorEstacion; ++i)
            seguidas << primera + i;
        QCOMPARE(registradas, seguidas);
        QCOMPARE(valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt(),
                 primera + cuantas * kPorEstacion);

        // Nothing lost, nothing left over: every note whole, the losers' writes gone.
        QCOMPARE(valor(*m_clinica, QStringLiteral("select count(*) from registrovtas where num_caja = 1")).toInt(),
                 notasAntes + cuantas * kPorEstacion);
        for (const QString& t : kadmo::test::tablasDeLaNota()) {
            const QString tabla = t.section('=', 0, 0);
            const int porNota = t.section('=', 1, 1).toInt();
            QCOMPARE(filas(*m_clinica,
                           QStringLiteral("select nota_vta, count(*) from %1 where num_caja = 1 and nota_vta >= %2 "
                                          "group by nota_vta having count(*) <> %3")
                               .arg(tabla)
                               .arg(primera)
                               .arg(porNota)),
                     QStringList{});
            QCOMPARE(valor(*m_clinica, QStringLiteral("select count(distinct nota_vta) from %1 where num_caja = 1 and "
                                                      "nota_vta >= %2")
                                           .arg(tabla)
                                           .arg(primera))
                         .toInt(),
                     cuantas * kPorEstacion);
        }
        QCOMPARE(valor(*m_clinica, QStringLiteral("select cast(sum(precio * cant) as numeric(12,2)) from detallevtas "
                                                  "where num_caja = 1 and nota_vta >= %1")
                                       .arg(primera)),
                 QString::number(700 * cuantas * kPorEstacion));
        // Published once each, and nothing else published.
        QStringList publicadas
            = filas(*m_finanzas, QStringLiteral("select nota_vta from recibopago where num_caja = 1 and "
                                                "nota_vta >= %1 order by nota_vta")
                                     .arg(primera));
        QStringList esperadas;
        for (int n : seguidas)
            esperadas << QString::number(n);
        QCOMPARE(publicadas, esperadas);
    }

    void oneCancelsWhileTheOtherRegisters()
    {
        const auto estacion = [this](const QStringList& args) {
            return std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), QStringList{m_inst->root()} + args);
        };
        const auto terminar = [](ChildProcess& e) {
            const bool fin = !e.waitForLine(QStringLiteral("FIN"), 120000).isEmpty();
            return fin && e.waitForExit(10000) && e.exitCode() == 0;
        };
        const int primera
            = valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
        {
            auto previas = estacion({QStringLiteral("registrar"), QString::number(kPrevias)});
            QVERIFY(previas->start());
            QVERIFY2(terminar(*previas), qPrintable(previas->lines().join('|') + previas->errors()));
        }

        // The canceller takes the notes from the first on, the twelve there and then the
        // registrar's first twelve as each appears.
        auto registra = estacion({QStringLiteral("registrar"), QString::number(kCadaUna), QStringLiteral("--esperar")});
        auto cancela = estacion({QStringLiteral("cancelar"), QString::number(primera), QString::number(kCadaUna),
                                 QStringLiteral("--esperar")});
        for (ChildProcess* e : {registra.get(), cancela.get()}) {
            QVERIFY(e->start());
            QCOMPARE(e->waitForLine(QStringLiteral("LISTO"), 60000), QStringLiteral("LISTO TCPv4"));
        }
        QElapsedTimer reloj;
        reloj.start();
        for (ChildProcess* e : {registra.get(), cancela.get()})
            e->send("ya\n");
        for (ChildProcess* e : {registra.get(), cancela.get()})
            QVERIFY2(terminar(*e), qPrintable(e->lines().join('|') + e->errors()));
        qInfo("%d notes registered and %d cancelled at once in %lld ms", kCadaUna, kCadaUna, reloj.elapsed());

        QList<int> registradas;
        for (const QString& l : registra->lines())
            if (l.startsWith(QLatin1String("REGISTRADO ")))
                registradas << l.section(' ', 1, 1).toInt();
        QList<int> esperadas;
        for (int i = 0; i < kCadaUna; ++i)
            esperadas << primera + kPrevias + i;
        QCOMPARE(registradas, esperadas);
        QList<int> canceladas;
        QStringList noCanceladas;
        for (const QString& l : cancela->lines()) {
            if (l.startsWith(QLatin1String("CANCELADA ")))
                canceladas << l.section(' ', 1, 1).toInt();
            else if (l.startsWith(QLatin1String("NOCANCELADA ")))
                noCanceladas << l;
        }
        QCOMPARE(noCanceladas, QStringList());
        QList<int> porCancelar;
        for (int i = 0; i < kCadaUna; ++i)
            porCancelar << primera + i;
        QCOMPARE(canceladas, porCancelar);

        // Each number once, the counter past the last.
        const int ultima = primera + kPrevias + kCadaUna - 1;
        QCOMPARE(filas(*m_clinica, QStringLiteral("select nota_vta from registrovtas where num_caja = 1 group by "
                                                  "nota_vta having count(*) > 1")),
                 QStringList{});
        QCOMPARE(valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt(),
                 ultima + 1);
        // Every note whole (a cancelled note keeps its rows), cancelled exactly where the
        // canceller said so, with its reason.
        for (const QString& t : kadmo::test::tablasDeLaNota()) {
            const QString tabla = t.section('=', 0, 0);
            QCOMPARE(
                filas(*m_clinica, QStringLiteral("select count(*), count(distinct nota_vta) from %1 where num_caja "
                                                 "= 1 and nota_vta between %2 and %3")
                                      .arg(tabla)
                                      .arg(primera)
                                      .arg(ultima)),
                QStringList{QStringLiteral("%1|%2")
                                .arg(t.section('=', 1, 1).toInt() * (kPrevias + kCadaUna))
                                .arg(kPrevias + kCadaUna)});
        }
        QStringList estados;
        for (int n = primera; n <= ultima; ++n)
            estados << QStringLiteral("%1|%2").arg(n).arg(
                n < primera + kCadaUna ? QStringLiteral("CA|ERROR EN EL COBRO") : QStringLiteral("GE|<null>"));
        QCOMPARE(
            filas(*m_clinica, QStringLiteral("select nota_vta, status, observ from registrovtas where num_caja = 1 "
                                             "and nota_vta between %1 and %2 order by 1")
                                  .arg(primera)
                                  .arg(ultima)),
            estados);
        // They did run at once: the first cancellation came before the last registration.
        const auto momento = [&](kadmo::Connection& c, const QString& sql) {
            return QDateTime::fromString(valor(c, sql.arg(primera).arg(ultima)),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz0"));
        };
        const QDateTime primeraCancelacion = momento(
            *m_clinica, QStringLiteral("select cast(min(fecha_cancel) as varchar(30)) from registrovtas where "
                                       "num_caja = 1 and nota_vta between %1 and %2"));
        const QDateTime ultimoRegistro
            = momento(*m_finanzas, QStringLiteral("select cast(max(fecha_hora) as varchar(30)) from recibopago where "
                                                  "num_caja = 1 and nota_vta between %1 and %2"));
        QVERIFY(primeraCancelacion.isValid());
        QVERIFY(ultimoRegistro.isValid());
        QVERIFY2(primeraCancelacion < ultimoRegistro, qPrintable(primeraCancelacion.toString(Qt::ISODateWithMs) + " / "
                                                                 + ultimoRegistro.toString(Qt::ISODateWithMs)));
        // Finance holds every note once, the cancelled ones marked so.
        QStringList copias;
        for (int n = primera; n <= ultima; ++n)
            copias << QStringLiteral("%1|%2").arg(n).arg(n < primera + kCadaUna ? QStringLiteral("CA")
                                                                                : QStringLiteral("GE"));
        QCOMPARE(filas(*m_finanzas, QStringLiteral("select nota_vta, status from recibopago where num_caja = 1 and "
                                                   "nota_vta >= %1 order by nota_vta")
                                        .arg(primera)),
                 copias);
    }

    // Throughput: two and four workstations registering on one box, against each on a box of
    // its own, through the server. On one box the notes take turns at the box's counter and
    // none is refused for its number; the figures are printed for the README.
    void rendimiento_data()
    {
        QTest::addColumn<int>("estaciones");
        QTest::newRow("dos") << 2;
        QTest::newRow("cuatro") << 4;
    }
    void rendimiento()
    {
        QFETCH(int, estaciones);
        constexpr int kNotas = 10;
        // Boxes of their own, whose counters only ever move on: a row run after another goes on
        // from where its notes stopped.
        for (int k = 2; k <= 4; ++k) {
            QSqlQuery q(m_clinica->database());
            QVERIFY(q.exec(QStringLiteral("insert into datoscaja (num_caja, nota_vta, nombre, campus) select %1, %2, "
                                          "'CAJA %1', '1' from rdb$database where not exists (select 1 from "
                                          "datoscaja where num_caja = %1)")
                               .arg(k)
                               .arg(k * 100000)));
            QVERIFY(q.exec(QStringLiteral("update datoscaja set nota_vta = %2 where num_caja = %1 and (nota_vta is "
                                          "null or nota_vta < %2)")
                               .arg(k)
                               .arg(k * 100000)));
        }
        double porSegundo[2] = {0, 0};
        for (int propias = 0; propias < 2; ++propias) {
            std::vector<std::unique_ptr<ChildProcess>> e;
            for (int i = 0; i < estaciones; ++i) {
                QStringList args{m_inst->root(), QStringLiteral("registrar"), QString::number(kNotas),
                                 QStringLiteral("--esperar")};
                if (propias)
                    args << QStringLiteral("--caja") << QString::number(i + 1);
                e.push_back(std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args));
                QVERIFY(e.back()->start());
            }
            for (auto& c : e)
                QCOMPARE(c->waitForLine(QStringLiteral("LISTO"), 60000), QStringLiteral("LISTO TCPv4"));
            QElapsedTimer reloj;
            reloj.start();
            for (auto& c : e)
                c->send("ya\n");
            for (auto& c : e) {
                const QString fin = c->waitForLine(QStringLiteral("FIN"), 180000);
                QVERIFY2(fin == QStringLiteral("FIN %1 0").arg(kNotas),
                         qPrintable(c->errors().right(1500) + c->lines().join('|')));
                QVERIFY(c->waitForExit(10000));
            }
            porSegundo[propias] = 1000.0 * estaciones * kNotas / double(std::max<qint64>(1, reloj.elapsed()));
        }
        qInfo("%d estaciones: %.1f notas por segundo en una caja, %.1f con una caja cada una", estaciones,
              porSegundo[0], porSegundo[1]);
    }
};

KADMO_TEST_MAIN(TestDosEstaciones)
#include "test_dos_estaciones.moc"
