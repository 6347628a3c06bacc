// Two workstations registering on the same cash box at once, through a Firebird server on
// loopback (the test support starts one of its own): two child processes, each with the
// installation's connections pointed at the server, both holding the box's same next
// number when they start, each registering notes until it has its share. No note number
// is used twice, every loser rolls back with the cashier's message and retries with the
// box's new number, and no row is lost: every registered note is whole in the clinic
// database and published once in finance, the counter follows the last one.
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

#include <QSet>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

namespace {
const char* const kHijo = "kadmo-hijo-registro";
constexpr int kPorEstacion = 8;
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
        QVERIFY2(kadmo::test::useSharedEmbedded(m_firebird.path(), &why), qPrintable(why));
        QVERIFY2(QFileInfo::exists(ChildProcess::helperPath(QString::fromLatin1(kHijo))),
                 "the helper kadmo-hijo-registro is built next to the tests");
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

    void twoWorkstationsOnOneBox()
    {
        const int primera
            = valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
        QVERIFY(primera > 0);
        const int notasAntes
            = valor(*m_clinica, QStringLiteral("select count(*) from registrovtas where num_caja = 1")).toInt();

        std::unique_ptr<ChildProcess> estaciones[2];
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
                    // The loser is told, and its note is gone (checked below by the rows).
                    ++perdidas;
                    QVERIFY2(l.section(' ', 2).startsWith(caja::kRegistroFallido), qPrintable(l));
                }
            }
            QCOMPARE(suyas, kPorEstacion);
        }
        const QSet<int> distintas(registradas.begin(), registradas.end());
        QCOMPARE(distintas.size(), registradas.size());
        // Both started on the same number: one of them lost it at least once.
        QVERIFY(perdidas >= 1);
        qInfo("%d notes registered, %d tries rolled back", int(registradas.size()), perdidas);

        // The numbers run on from where the box was, with no gap, and the counter follows.
        std::sort(registradas.begin(), registradas.end());
        QList<int> seguidas;
        for (int i = 0; i < 2 * kPorEstacion; ++i)
            seguidas << primera + i;
        QCOMPARE(registradas, seguidas);
        QCOMPARE(valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt(),
                 primera + 2 * kPorEstacion);

        // Nothing lost, nothing left over: every note whole, the losers' writes gone.
        QCOMPARE(valor(*m_clinica, QStringLiteral("select count(*) from registrovtas where num_caja = 1")).toInt(),
                 notasAntes + 2 * kPorEstacion);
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
                     2 * kPorEstacion);
        }
        QCOMPARE(valor(*m_clinica, QStringLiteral("select cast(sum(precio * cant) as numeric(12,2)) from detallevtas "
                                                  "where num_caja = 1 and nota_vta >= %1")
                                       .arg(primera)),
                 QString::number(700 * 2 * kPorEstacion));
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
};

KADMO_TEST_MAIN(TestDosEstaciones)
#include "test_dos_estaciones.moc"
