// Two and three workstations registering on one box through a Firebird server while a small
// proxy between them and the server cuts connections at random (seeded) and a workstation is
// killed now and then: afterwards every note a workstation reported as registered is whole in
// both databases with the amount that workstation registered, a note reported as failed is in
// neither, every workstation went on registering to the end, nothing is left in limbo, and
// after the incomplete-receipts repair the clinic and finance agree note by note. Bounded: a
// fixed number of cuts and kills, a minute or two at most.
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/conexionconfig.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/limbo.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

namespace {

// Forwards 127.0.0.1:<port()> to the server's port and, once told to start, every few tens of
// milliseconds cuts one of the open connections, for as many cuts as it is given.
class Cortador : public QThread {
public:
    Cortador(quint16 destino, int cortes, quint32 semilla = 20261216, int cada = 150)
        : m_destino(destino), m_cortesPendientes(cortes), m_semilla(semilla), m_cada(cada)
    {}
    quint16 port() const { return m_port.load(); }
    int cortesHechos() const { return m_hechos.load(); }
    int cortesPendientes() const { return m_cortesPendientes.load(); }
    void empezar() { m_empezado = true; }

protected:
    void run() override
    {
        QTcpServer servidor;
        servidor.listen(QHostAddress::LocalHost, 0);
        QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pares;
        QObject::connect(&servidor, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* cliente = servidor.nextPendingConnection()) {
                auto* hacia = new QTcpSocket(cliente);
                hacia->connectToHost(QHostAddress::LocalHost, m_destino);
                auto pasar = [](QTcpSocket* de, QTcpSocket* a) {
                    if (a->state() == QAbstractSocket::ConnectedState)
                        a->write(de->readAll());
                };
                QObject::connect(cliente, &QTcpSocket::readyRead, [=] { pasar(cliente, hacia); });
                QObject::connect(hacia, &QTcpSocket::connected, [=] { pasar(cliente, hacia); });
                QObject::connect(hacia, &QTcpSocket::readyRead, [=] { pasar(hacia, cliente); });
                QObject::connect(cliente, &QTcpSocket::disconnected, hacia, &QTcpSocket::abort);
                QObject::connect(hacia, &QTcpSocket::disconnected, cliente, &QTcpSocket::abort);
                QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
                pares.append(qMakePair(QPointer<QTcpSocket>(cliente), QPointer<QTcpSocket>(hacia)));
            }
        });
        QRandomGenerator azar(m_semilla);
        QTimer cortes;
        QObject::connect(&cortes, &QTimer::timeout, [&] {
            pares.removeIf([](const auto& p) { return p.first.isNull(); });
            if (!m_empezado || m_cortesPendientes <= 0 || pares.isEmpty())
                return;
            if (azar.bounded(2) != 0)
                return;
            auto& p = pares[int(azar.bounded(quint32(pares.size())))];
            if (p.first)
                p.first->abort();
            --m_cortesPendientes;
            ++m_hechos;
        });
        cortes.start(m_cada);
        m_port = servidor.serverPort();
        exec();
    }

private:
    quint16 m_destino;
    std::atomic<int> m_cortesPendientes;
    quint32 m_semilla;
    int m_cada;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_hechos{0};
    std::atomic<bool> m_empezado{false};
};

constexpr int kPorEstacion = 12;
// How much a workstation may register at the most in the soak.
constexpr int kTope = 400;

// What one workstation said, over the processes it ran as (one more after each kill).
struct Dicho {
    QMap<int, QString> registradas; // note -> amount
    QSet<int> fallidas;
    QSet<int> inciertas;
    QStringList operacionesFallidas; // the ids the failed attempts wrote with their rows
};

} // namespace

class TestCortesSoak : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;

    std::unique_ptr<kadmo::Connection> directa(const QString& alias)
    {
        auto c = std::make_unique<kadmo::Connection>(alias, kadmo::DriverKind::Firebird);
        c->setParams(m_server->connectionParams(alias));
        return c;
    }

    static void leer(const ChildProcess& e, Dicho& d)
    {
        QString operacion;
        for (const QString& l : e.lines()) {
            const int n = l.section(' ', 1, 1).toInt();
            if (l.startsWith(QLatin1String("OPERACION "))) {
                operacion = l.section(' ', 1, 1);
                continue;
            }
            if (l.startsWith(QLatin1String("REGISTRADO "))) {
                d.registradas.insert(n, l.section(' ', 2, 2));
            } else if (l.startsWith(QLatin1String("FALLIDO "))) {
                d.fallidas << n;
                if (!operacion.isEmpty())
                    d.operacionesFallidas << operacion;
            } else if (l.startsWith(QLatin1String("INCIERTO "))) {
                d.inciertas << n;
            }
            operacion.clear();
        }
    }

    // `estaciones` workstations on box 1 with `cortes` cuts and `muertes` kills, seeded.
    void soak(int estaciones, int cortes, int muertes, quint32 semilla)
    {
        auto clinica = directa(QStringLiteral("odontologia"));
        auto finanzas = directa(QStringLiteral("finanzas"));
        const int primera = kadmo::test::queryRows(clinica->database(),
                                                   QStringLiteral("select nota_vta from datoscaja where num_caja = 1"))
                                .value(0)
                                .toInt();
        const QString parar = m_inst->root() + QStringLiteral("/parar-%1").arg(semilla);

        Cortador cortador(m_server->port(), cortes, semilla, 40);
        cortador.start();
        while (cortador.port() == 0)
            QThread::msleep(10);
        kadmo::test::apuntarAlServidor(QStringLiteral("localhost/%1:").arg(cortador.port()), QStringLiteral("SYSDBA"),
                                       m_server->password());

        std::vector<std::unique_ptr<ChildProcess>> vivas(static_cast<size_t>(estaciones));
        std::vector<Dicho> dicho(static_cast<size_t>(estaciones));
        // What each workstation's processes said and logged, for whoever looks into a failure.
        std::vector<QString> historia(static_cast<size_t>(estaciones));
        auto guardar = [&](int k, ChildProcess& e) {
            historia[size_t(k)] += QStringLiteral("=== proceso\n") + e.lines().join('\n') + QStringLiteral("\n---\n")
                                   + e.errors() + QLatin1Char('\n');
        };
        // A workstation whose connection is cut while it starts says so and stops, as the
        // client does: its cashier starts it again.
        QStringList arranquesFallidos;
        auto arrancar = [&](int k) {
            for (int intento = 0; intento < 30; ++intento) {
                auto e = std::make_unique<ChildProcess>(
                    QStringLiteral("kadmo-hijo-registro"),
                    QStringList{m_inst->root(), QStringLiteral("registrar"), QString::number(kTope),
                                QStringLiteral("--cantidad"), QString::number(k + 1), QStringLiteral("--hasta"),
                                parar});
                if (!e->start())
                    return false;
                const bool listo = !e->waitForLine(QStringLiteral("LISTO"), 60000).isEmpty();
                if (listo) {
                    vivas[size_t(k)] = std::move(e);
                    return true;
                }
                e->killHard();
                arranquesFallidos << e->lines().join('|') + e->errors().left(400);
            }
            return false;
        };
        struct Parar {
            Cortador& c;
            ~Parar()
            {
                c.quit();
                c.wait();
            }
        } parar_{cortador};
        for (int k = 0; k < estaciones; ++k)
            QVERIFY2(arrancar(k), qPrintable(arranquesFallidos.join('\n')));
        cortador.empezar();

        // The kills come at random moments of the cuts, each of a random workstation, which is
        // started again at once, as its cashier would.
        QRandomGenerator azar(semilla);
        QList<int> momentos;
        for (int i = 0; i < muertes; ++i)
            momentos << int(azar.bounded(quint32(cortes)));
        std::sort(momentos.begin(), momentos.end());
        QElapsedTimer reloj;
        reloj.start();
        while (cortador.cortesPendientes() > 0 && reloj.elapsed() < 240000) {
            if (!momentos.isEmpty() && cortador.cortesHechos() >= momentos.first()) {
                momentos.removeFirst();
                const int k = int(azar.bounded(quint32(estaciones)));
                vivas[size_t(k)]->killHard();
                leer(*vivas[size_t(k)], dicho[size_t(k)]);
                guardar(k, *vivas[size_t(k)]);
                QVERIFY2(arrancar(k),
                         qPrintable(QStringLiteral("una estación no volvió a arrancar después de matarla: ")
                                    + arranquesFallidos.join('\n')));
            }
            for (auto& e : vivas)
                QVERIFY2(e->running(), qPrintable(QStringLiteral("una estación terminó antes de tiempo: ")
                                                  + e->lines().join('|') + e->errors()));
            QThread::msleep(20);
        }
        QCOMPARE(cortador.cortesPendientes(), 0);
        const int hechos = cortador.cortesHechos();

        // What every workstation said and logged, whole, and what the databases hold, for
        // whoever looks into a failure; removed when the run passes.
        const QString volcado = QDir::temp().filePath(QStringLiteral("kadmo-soak-%1.log").arg(semilla));
        auto volcar = [&] {
            QFile f(volcado);
            if (!f.open(QIODevice::WriteOnly))
                return;
            for (int j = 0; j < estaciones; ++j) {
                f.write(QStringLiteral("##### estación %1\n").arg(j + 1).toUtf8());
                f.write(historia[size_t(j)].toUtf8());
                f.write((QStringLiteral("=== proceso vivo\n") + vivas[size_t(j)]->lines().join('\n')
                         + QStringLiteral("\n---\n") + vivas[size_t(j)]->errors())
                            .toUtf8());
            }
            const QString transacciones = QStringLiteral(
                "select 'transaccion', rdb$transaction_id, rdb$transaction_state, rdb$transaction_description from "
                "rdb$transactions");
            for (const QString& sql :
                 {QStringLiteral("select 'contador', nota_vta from datoscaja where num_caja = 1"),
                  QStringLiteral("select 'nota', nota_vta, importe_tot, status, rdb$record_version from "
                                 "registrovtas where num_caja = 1 order by 2"),
                  QStringLiteral("select 'operacion', nota_vta, tipo, id from operacionescaja order by 2"),
                  transacciones})
                f.write((QStringLiteral("\n") + kadmo::test::queryRows(clinica->database(), sql).join('\n')).toUtf8());
            for (const QString& sql : {QStringLiteral("select 'copia', nota_vta, status, rdb$record_version from "
                                                      "recibopago where num_caja = 1 order by 2"),
                                       transacciones})
                f.write((QStringLiteral("\nfinanzas ") + kadmo::test::queryRows(finanzas->database(), sql).join('\n'))
                            .toUtf8());
        };
        const QString dondeVer = QStringLiteral("; lo que dijo cada estación está en ") + volcado;

        // No workstation is left unable to register: each registers two more after the cuts.
        QFile(parar).open(QIODevice::WriteOnly);
        for (int k = 0; k < estaciones; ++k) {
            ChildProcess& e = *vivas[size_t(k)];
            const bool fin = !e.waitForLine(QStringLiteral("FIN"), 180000).isEmpty();
            if (!fin)
                volcar();
            QVERIFY2(fin, qPrintable(QStringLiteral("la estación %1 no terminó").arg(k + 1) + dondeVer));
            QVERIFY(e.waitForExit(10000));
            leer(e, dicho[size_t(k)]);
            // The process stops once it has registered two notes after the cuts ended.
            QVERIFY2(e.lines().filter(QStringLiteral("REGISTRADO ")).size() >= 2, qPrintable(e.lines().join('|')));
        }
        volcar();

        // What each said, against both databases, read directly.
        QMap<int, QString> importes; // clinic: note -> amount, status
        for (const QString& f : kadmo::test::queryRows(
                 clinica->database(), QStringLiteral("select nota_vta, cast(importe_tot as numeric(12,2)), status from "
                                                     "registrovtas where num_caja = 1 and nota_vta >= %1")
                                          .arg(primera)))
            importes.insert(f.section('|', 0, 0).toInt(), f.section('|', 1));
        QSet<int> enFinanzas;
        for (const QString& f : kadmo::test::queryRows(
                 finanzas->database(),
                 QStringLiteral("select nota_vta from recibopago where num_caja = 1 and nota_vta >= %1").arg(primera)))
            enFinanzas << f.toInt();
        QSet<int> registradas;
        int fallidas = 0, inciertas = 0;
        for (int k = 0; k < estaciones; ++k) {
            const Dicho& d = dicho[size_t(k)];
            for (auto it = d.registradas.constBegin(); it != d.registradas.constEnd(); ++it) {
                const int n = it.key();
                QVERIFY2(!registradas.contains(n),
                         qPrintable(QStringLiteral("la nota %1 se dijo registrada dos veces").arg(n) + dondeVer));
                registradas << n;
                QVERIFY2(importes.contains(n),
                         qPrintable(QStringLiteral("la nota %1 se dijo registrada").arg(n) + dondeVer));
                const double esperado = it.value().toDouble();
                QVERIFY2(qAbs(importes.value(n).section('|', 0, 0).toDouble() - esperado) < 0.001,
                         qPrintable(QStringLiteral("la nota %1 tiene %2, y la estación %3 registró %4")
                                        .arg(n)
                                        .arg(importes.value(n))
                                        .arg(k + 1)
                                        .arg(it.value())
                                    + dondeVer));
                QVERIFY2(enFinanzas.contains(n),
                         qPrintable(QStringLiteral("la nota %1 no llegó a Finanzas").arg(n) + dondeVer));
            }
            fallidas += int(d.fallidas.size());
            inciertas += int(d.inciertas.size());
        }
        // A failed attempt left nothing: its number is the window's, which another attempt may
        // have taken (and a workstation killed after its commit never said so), so the attempt
        // is known by the id it wrote with its rows. Both databases change together or not at
        // all, which the agreement after the repair shows for finance.
        for (int k = 0; k < estaciones; ++k)
            for (const QString& id : std::as_const(dicho[size_t(k)].operacionesFallidas))
                QVERIFY2(kadmo::test::queryRows(
                             clinica->database(),
                             QStringLiteral("select nota_vta from operacionescaja where id = '%1'").arg(id))
                             .isEmpty(),
                         qPrintable(QStringLiteral("la operación %1 de la estación %2 se dijo fallida y quedó "
                                                   "registrada")
                                        .arg(id)
                                        .arg(k + 1)
                                    + dondeVer));
        for (const auto& t : kadmo::test::tablasDeLaNota()) {
            QCOMPARE(kadmo::test::queryRows(clinica->database(),
                                            QStringLiteral("select nota_vta, count(*) from %1 where num_caja = 1 and "
                                                           "nota_vta >= %2 group by nota_vta having count(*) <> %3")
                                                .arg(t.section('=', 0, 0))
                                                .arg(primera)
                                                .arg(t.section('=', 1, 1))),
                     QStringList{});
        }

        // The repair leaves nothing in limbo and both databases agreeing, note by note.
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());
        ChildProcess reparar(QStringLiteral("kadmo-hijo-registro"),
                             {m_inst->root(), QStringLiteral("reparar"), QStringLiteral("x")});
        QVERIFY(reparar.start());
        const QString reparado = reparar.waitForLine(QStringLiteral("REPARADO"), 120000);
        QVERIFY2(!reparado.isEmpty(), qPrintable(reparar.lines().join('|') + reparar.errors()));
        QVERIFY(reparar.waitForExit(10000));
        QVERIFY(kadmo::transactionsInLimbo(*clinica).isEmpty());
        QVERIFY(kadmo::transactionsInLimbo(*finanzas).isEmpty());
        const QString notas = QStringLiteral("select nota_vta, status from %1 where num_caja = 1 and nota_vta >= %2 "
                                             "order by 1");
        QCOMPARE(kadmo::test::queryRows(finanzas->database(), notas.arg(QStringLiteral("recibopago")).arg(primera)),
                 kadmo::test::queryRows(clinica->database(), notas.arg(QStringLiteral("registrovtas")).arg(primera)));
        qInfo("%d estaciones: %lld notas registradas, %d fallidas, %d inciertas, %d cortes, %d muertes; reparación: %s",
              estaciones, qlonglong(registradas.size()), fallidas, inciertas, hechos, muertes, qPrintable(reparado));
        QVERIFY(!registradas.isEmpty());
        QFile::remove(volcado);
    }

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbedded(m_firebird.path(), &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_inst.reset();
    }

    void dosEstaciones() { soak(2, 300, 2, 20261217); }
    void tresEstaciones() { soak(3, 300, 3, 20261218); }

    // The server restarted while both workstations register: the notes after it go on being
    // registered by the same processes, and what each said holds in both databases.
    void registrosAntesYDespuesDeUnReinicio()
    {
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());
        std::unique_ptr<ChildProcess> estaciones[2];
        for (auto& e : estaciones) {
            e = std::make_unique<ChildProcess>(
                QStringLiteral("kadmo-hijo-registro"),
                QStringList{m_inst->root(), QStringLiteral("registrar"), QString::number(kPorEstacion)});
            QVERIFY(e->start());
        }
        for (auto& e : estaciones)
            for (int i = 0; i < 2; ++i)
                QVERIFY2(!e->waitForLine(QStringLiteral("REGISTRADO"), 120000).isEmpty(),
                         qPrintable(e->lines().join('|') + e->errors()));
        QString why;
        QVERIFY2(m_server->restart(&why), qPrintable(why));
        for (auto& e : estaciones) {
            const QString fin = e->waitForLine(QStringLiteral("FIN"), 180000);
            QVERIFY2(fin.startsWith(QStringLiteral("FIN %1 ").arg(kPorEstacion)),
                     qPrintable(e->lines().join('|') + e->errors()));
            QVERIFY(e->waitForExit(10000));
        }
        auto clinica = directa(QStringLiteral("odontologia"));
        auto finanzas = directa(QStringLiteral("finanzas"));
        for (auto& e : estaciones)
            for (const QString& l : e->lines().filter(QStringLiteral("REGISTRADO "))) {
                const QString n = l.section(' ', 1, 1);
                QCOMPARE(kadmo::test::queryRows(clinica->database(),
                                                QStringLiteral("select count(*) from registrovtas where num_caja = 1 "
                                                               "and nota_vta = ")
                                                    + n),
                         QStringList{"1"});
                QCOMPARE(kadmo::test::queryRows(finanzas->database(),
                                                QStringLiteral("select count(*) from recibopago where num_caja = 1 "
                                                               "and nota_vta = ")
                                                    + n),
                         QStringList{"1"});
            }
    }
};

KADMO_TEST_MAIN(TestCortesSoak)
#include "test_cortes_soak.moc"
