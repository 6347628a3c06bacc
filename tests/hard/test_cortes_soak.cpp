// Two workstations registering on one box through a Firebird server while a small proxy
// between them and the server cuts connections at random: afterwards every note a
// workstation reported as registered is in both databases, and a note reported as failed is
// in neither (unless the cashier was told it stayed published in finance, and then the
// repair finds it). Bounded: a fixed number of notes and cuts, a minute or two at most.
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/conexionconfig.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"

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

// Forwards 127.0.0.1:<port()> to the server's port and, once told to start, every few hundred
// milliseconds cuts one of the open connections, for as many cuts as it is given.
class Cortador : public QThread {
public:
    Cortador(quint16 destino, int cortes) : m_destino(destino), m_cortesPendientes(cortes) {}
    quint16 port() const { return m_port.load(); }
    int cortesHechos() const { return m_hechos.load(); }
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
        QRandomGenerator azar(20261216);
        QTimer cortes;
        QObject::connect(&cortes, &QTimer::timeout, [&] {
            pares.removeIf([](const auto& p) { return p.first.isNull(); });
            if (!m_empezado || m_cortesPendientes <= 0 || pares.isEmpty())
                return;
            if (azar.bounded(3) != 0)
                return;
            auto& p = pares[int(azar.bounded(quint32(pares.size())))];
            if (p.first)
                p.first->abort();
            --m_cortesPendientes;
            ++m_hechos;
        });
        cortes.start(150);
        m_port = servidor.serverPort();
        exec();
    }

private:
    quint16 m_destino;
    int m_cortesPendientes;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_hechos{0};
    std::atomic<bool> m_empezado{false};
};

constexpr int kPorEstacion = 12;

} // namespace

class TestCortesSoak : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;

    // Two workstations registering their share on box 1, started together.
    void arrancar(std::unique_ptr<ChildProcess> (&estaciones)[2])
    {
        for (auto& e : estaciones) {
            e = std::make_unique<ChildProcess>(
                QStringLiteral("kadmo-hijo-registro"),
                QStringList{m_inst->root(), QStringLiteral("registrar"), QString::number(kPorEstacion)});
            QVERIFY(e->start());
        }
    }

    // What each workstation said against both databases: every note it reported registered is
    // in both, every one it reported failed is in neither (or it said it stayed in finance).
    void comprobarLoDicho(std::unique_ptr<ChildProcess> (&estaciones)[2], QSet<int>* dichas)
    {
        QSet<int> registradas;
        QSet<int> fallidas;
        QSet<int> quedaronPublicadas;
        for (auto& e : estaciones)
            for (const QString& l : e->lines()) {
                const int n = l.section(' ', 1, 1).toInt();
                if (l.startsWith(QLatin1String("REGISTRADO ")))
                    registradas << n;
                else if (l.startsWith(QLatin1String("FALLIDO "))) {
                    fallidas << n;
                    if (l.contains(QLatin1String("quedó publicada en Finanzas")))
                        quedaronPublicadas << n;
                }
            }
        QVERIFY(!registradas.isEmpty());
        *dichas = registradas;

        kadmo::Connection clinica(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
        clinica.setParams(m_server->connectionParams(QStringLiteral("odontologia")));
        kadmo::Connection finanzas(QStringLiteral("finanzas"), kadmo::DriverKind::Firebird);
        finanzas.setParams(m_server->connectionParams(QStringLiteral("finanzas")));
        auto conjunto = [](kadmo::Connection& c, const QString& sql) {
            QSet<int> s;
            for (const QString& v : kadmo::test::queryRows(c.database(), sql))
                s << v.toInt();
            return s;
        };
        const QSet<int> enClinica
            = conjunto(clinica, QStringLiteral("select nota_vta from registrovtas where num_caja = 1"));
        const QSet<int> enFinanzas
            = conjunto(finanzas, QStringLiteral("select nota_vta from recibopago where num_caja = 1"));
        for (int n : registradas) {
            QVERIFY2(enClinica.contains(n), qPrintable(QStringLiteral("la nota %1 se dijo registrada").arg(n)));
            QVERIFY2(enFinanzas.contains(n), qPrintable(QStringLiteral("la nota %1 no llegó a Finanzas").arg(n)));
        }
        for (int n : fallidas) {
            if (registradas.contains(n))
                continue; // the number was taken again, by the retry or the other workstation
            QVERIFY2(!enClinica.contains(n), qPrintable(QStringLiteral("la nota %1 se dijo fallida").arg(n)));
            QVERIFY2(!enFinanzas.contains(n) || quedaronPublicadas.contains(n),
                     qPrintable(QStringLiteral("la nota fallida %1 quedó en Finanzas sin avisar").arg(n)));
        }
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

    void registrosConConexionesCortadas()
    {
        Cortador cortador(m_server->port(), 25);
        cortador.start();
        while (cortador.port() == 0)
            QThread::msleep(10);
        kadmo::test::apuntarAlServidor(QStringLiteral("localhost/%1:").arg(cortador.port()), QStringLiteral("SYSDBA"),
                                       m_server->password());

        std::unique_ptr<ChildProcess> estaciones[2];
        arrancar(estaciones);
        // A workstation that loses its connection while it starts says so and stops, as the
        // client does: the cuts begin once both are open.
        for (auto& e : estaciones)
            QVERIFY2(!e->waitForLine(QStringLiteral("LISTO"), 120000).isEmpty(),
                     qPrintable(e->lines().join('|') + e->errors()));
        cortador.empezar();
        for (auto& e : estaciones) {
            QVERIFY2(!e->waitForLine(QStringLiteral("FIN"), 180000).isEmpty(),
                     qPrintable(e->lines().join('|') + e->errors()));
            QVERIFY(e->waitForExit(10000));
        }
        cortador.quit();
        cortador.wait();
        QVERIFY2(cortador.cortesHechos() > 0, "el proxy no cortó ninguna conexión");

        QSet<int> registradas;
        comprobarLoDicho(estaciones, &registradas);
        qInfo("registradas %lld, cortes %d", qlonglong(registradas.size()), cortador.cortesHechos());
    }

    // The server restarted while both workstations register: the notes after it go on being
    // registered by the same processes, and what each said holds in both databases.
    void registrosAntesYDespuesDeUnReinicio()
    {
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());
        std::unique_ptr<ChildProcess> estaciones[2];
        arrancar(estaciones);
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
        QSet<int> registradas;
        comprobarLoDicho(estaciones, &registradas);
        QCOMPARE(registradas.size(), 2 * kPorEstacion);
    }
};

KADMO_TEST_MAIN(TestCortesSoak)
#include "test_cortes_soak.moc"
