// The Firebird server killed (SIGKILL) at each page write of the clinic and of the finance
// database while a workstation registers a note through it and while one cancels a note.
// The writes are the server's, made by whichever of its worker threads serves each request,
// so a hook loaded into the server (escrituras_servidor.cpp) counts them over the whole
// process and kills it at the K-th write to one file, before the write reaches the file, as a
// power cut would at that very moment. (A tracer's count, strace's inject=...:when=K, is per
// thread: the commit of the second database, served by another thread, would never be
// reached.) The workstation that was waiting on the commit goes with the server, and the
// server is started again on the same port and files, as an administrator would.
//
// Then the next workstation starts as the client starts (it resolves what was left) and
// registers a note at once: nothing may be left in limbo on either database, the box must
// register at the first try, and both books must agree (tests/support/barridoescrituras.h).
//
// The suite's run covers the writes from the start of the prepare on (where a side is left
// in limbo); KADMO_BARRIDO_COMPLETO=1 (the CTest label "barrido-completo") also every write
// made while the statements run.
#include "barridoescrituras.h"
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::Escrituras;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-registro";
const char* const kGancho = "kadmo-escrituras-servidor.so";

// One page write of the server, as its hook logged it.
struct Escritura {
    QString base;
    qint64 hilo = 0;
    double hora = 0;
};

} // namespace

class TestLimboServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<kadmo::Connection> m_clinica;
    std::unique_ptr<kadmo::Connection> m_finanzas;
    QMap<QString, QString> m_archivos; // "clinica", "finanzas": the files the server writes
    Escrituras m_registro;
    Escrituras m_cancelacion;
    int m_enVigor = 0; // a note in force, the next one a cancellation is tried on
    int m_puntos = 0;
    int m_muertes = 0;
    int m_serie = 0;

    // The test's own look at the books, through the server (which holds the files).
    void conectar()
    {
        m_clinica = std::make_unique<kadmo::Connection>(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
        m_clinica->setParams(m_server->connectionParams(QStringLiteral("odontologia")));
        m_finanzas = std::make_unique<kadmo::Connection>(QStringLiteral("finanzas"), kadmo::DriverKind::Firebird);
        m_finanzas->setParams(m_server->connectionParams(QStringLiteral("finanzas")));
    }

    std::unique_ptr<ChildProcess> hijo(QStringList args)
    {
        args.prepend(m_inst->root());
        auto c = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args);
        c->setEnvironment(
            QStringLiteral("KADMO_ESCRITURA_ARCHIVOS"),
            QStringLiteral("clinica=%1;finanzas=%2")
                .arg(m_archivos.value(QStringLiteral("clinica")), m_archivos.value(QStringLiteral("finanzas"))));
        return c;
    }

    QString control() const { return m_server->databaseFolder() + QStringLiteral("/escrituras.control"); }
    QString registro() const { return m_server->databaseFolder() + QStringLiteral("/escrituras.log"); }

    // From the server's next write on, its writes are counted from zero, and its k-th write to
    // `base` kills it (k = 0: only counted).
    void armar(const QString& base, int k)
    {
        QFile::remove(registro());
        const QString nuevo = control() + QStringLiteral(".nuevo");
        QFile f(nuevo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("%1 %2 %3\n").arg(++m_serie).arg(base).arg(k).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                         | QFileDevice::ReadGroup);
        QFile::remove(control());
        QVERIFY(QFile::rename(nuevo, control()));
    }
    // Nothing more is counted (also by a server started again).
    void desarmar() { QFile::remove(control()); }

    // The counted writes, in the order they were made.
    QList<Escritura> escrituras() const
    {
        QFile f(registro());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<Escritura> out;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList p = l.split(QLatin1Char(' '));
            if (p.size() == 4 && p.at(0) != QLatin1String("matar"))
                out.append({p.at(0), p.at(2).toLongLong(), p.at(3).toDouble()});
        }
        return out;
    }
    bool seMatoAlServidor() const
    {
        QFile f(registro());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\nmatar ");
    }

    // The counted writes of an operation, told apart by the moments its child printed.
    Escrituras repartir(const ChildProcess& c) const
    {
        Escrituras e;
        const double preparar = c.lines().filter(QStringLiteral("HORA preparar ")).value(0).mid(14).toDouble();
        const double confirmar = c.lines().filter(QStringLiteral("HORA confirmar ")).value(0).mid(15).toDouble();
        for (const Escritura& w : escrituras()) {
            e.total[w.base] += 1;
            if (preparar == 0 || w.hora < preparar)
                e.preparar[w.base] += 1;
            if (confirmar == 0 || w.hora < confirmar)
                e.confirmar[w.base] += 1;
        }
        return e;
    }

    // The writes of an uninterrupted operation of a ready child, before its prepare, before its
    // second phase and in all.
    Escrituras contar(ChildProcess& c, QString* fallo)
    {
        armar(QStringLiteral("-"), 0);
        *fallo = kadmo::test::soltarHijo(c);
        desarmar();
        QMap<qint64, int> porHilo;
        for (const Escritura& w : escrituras())
            porHilo[w.hilo] += 1;
        qInfo() << "writes by the server's threads" << porHilo;
        return repartir(c);
    }

    // Lets a ready child go with the server armed to die at its k-th write to `base`; the
    // workstation goes with the server, and the server is started again. Whether it died.
    bool matarServidorEn(ChildProcess& c, const QString& base, int k)
    {
        armar(base, k);
        c.send("\n");
        QElapsedTimer t;
        t.start();
        bool murio = false;
        while (t.elapsed() < 120000) {
            if (m_server->waitForEnd(50)) {
                murio = true;
                break;
            }
            if (c.waitForExit(50))
                break;
        }
        // A write after the operation's end may still have been the one.
        murio = murio || (seMatoAlServidor() && m_server->waitForEnd(10000));
        desarmar();
        if (murio && !seMatoAlServidor())
            QTest::qFail("the server ended by itself, not at the write it was to die at", __FILE__, __LINE__);
        if (!murio) {
            const Escrituras e = repartir(c);
            qInfo().noquote() << "the server lived: it wrote" << e.total.value(base) << "pages to" << base << "("
                              << e.preparar.value(base) << "before the prepare," << e.confirmar.value(base)
                              << "before the commit)";
            return false;
        }
        ++m_muertes;
        c.killHard();
        m_clinica.reset();
        m_finanzas.reset();
        QString why;
        if (!m_server->restart(&why))
            QTest::qFail(qPrintable(why), __FILE__, __LINE__);
        conectar();
        return true;
    }

    int siguienteEstacion(QString* por)
    {
        auto s = hijo({QStringLiteral("registrar"), QStringLiteral("1")});
        const int n = kadmo::test::siguienteEstacion(*s, por);
        if (n == 0)
            *por += kadmo::test::limboDe({m_clinica.get(), m_finanzas.get()});
        // What its start found and resolved.
        for (const QString& l : s->lines().filter(QRegularExpression(QStringLiteral("^INICIO "))))
            qInfo().noquote() << l;
        return n;
    }

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));
        kadmo::test::apuntarAlServidor(m_server->url(QString()), QStringLiteral("SYSDBA"), m_server->password());
        m_archivos.insert(QStringLiteral("clinica"), QFileInfo(Installation::clinicDatabase()).canonicalFilePath());
        m_archivos.insert(QStringLiteral("finanzas"), QFileInfo(Installation::financeDatabase()).canonicalFilePath());
        // The server again, with the hook that counts its writes (escrituras_servidor.cpp) in a
        // folder its user reads.
        const QString gancho = m_server->databaseFolder() + QLatin1Char('/') + QString::fromLatin1(kGancho);
        QVERIFY2(QFile::copy(ChildProcess::helperPath(QString::fromLatin1(kGancho)), gancho), kGancho);
        QFile::setPermissions(gancho, QFile::permissions(gancho) | QFileDevice::ReadOther | QFileDevice::ExeOther);
        m_server->setEnvironment(QStringLiteral("LD_PRELOAD"), gancho);
        m_server->setEnvironment(
            QStringLiteral("KADMO_ESCRITURA_ARCHIVOS"),
            QStringLiteral("clinica=%1;finanzas=%2")
                .arg(m_archivos.value(QStringLiteral("clinica")), m_archivos.value(QStringLiteral("finanzas"))));
        m_server->setEnvironment(QStringLiteral("KADMO_ESCRITURA_CONTROL"), control());
        m_server->setEnvironment(QStringLiteral("KADMO_ESCRITURA_REGISTRO"), registro());
        QVERIFY2(m_server->restart(&why), qPrintable(why));
        conectar();

        // How many writes each operation makes, uninterrupted, as the sweep's run: on books that
        // already hold notes (the first note of a new file allocates its pages), on a server
        // started again, after the next workstation's note.
        QString por;
        QVERIFY2(siguienteEstacion(&por) > 0, qPrintable(por));
        int ultima = 0;
        const auto comoTrasUnaMuerte = [&] {
            QVERIFY2(m_server->restart(&why), qPrintable(why));
            conectar();
            ultima = siguienteEstacion(&por);
            QVERIFY2(ultima > 0, qPrintable(por));
        };
        comoTrasUnaMuerte();
        if (QTest::currentTestFailed())
            return;
        auto r = hijo({QStringLiteral("registrar"), QStringLiteral("1"), QStringLiteral("--esperar"),
                       QStringLiteral("--cantidad"), QStringLiteral("2")});
        QString fallo = kadmo::test::prepararHijo(*r);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QCOMPARE(r->lines().value(0), QStringLiteral("LISTO TCPv4"));
        m_registro = contar(*r, &fallo);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY2(r->lines().contains(QStringLiteral("REGISTRADO %1 1400").arg(ultima + 1)),
                 qPrintable(r->lines().join('|')));
        comoTrasUnaMuerte();
        if (QTest::currentTestFailed())
            return;
        auto c = hijo(
            {QStringLiteral("cancelar"), QString::number(ultima), QStringLiteral("1"), QStringLiteral("--esperar")});
        fallo = kadmo::test::prepararHijo(*c);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        m_cancelacion = contar(*c, &fallo);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY2(c->lines().contains(QStringLiteral("CANCELADA %1").arg(ultima)), qPrintable(c->lines().join('|')));
        for (const auto& [nombre, e] :
             {std::pair{"registration", &m_registro}, std::pair{"cancellation", &m_cancelacion}})
            qInfo().noquote() << nombre << "writes of the server: before the prepare" << e->preparar
                              << "before the commit" << e->confirmar << "in all" << e->total;
        QVERIFY(m_registro.total.value(QStringLiteral("clinica")) > 0);
        QVERIFY(m_registro.total.value(QStringLiteral("finanzas")) > 0);
        QVERIFY(m_cancelacion.total.value(QStringLiteral("clinica")) > 0);
        QVERIFY(m_cancelacion.total.value(QStringLiteral("finanzas")) > 0);
        m_enVigor = siguienteEstacion(&por);
        QVERIFY2(m_enVigor > 0, qPrintable(por));
    }

    void cleanupTestCase()
    {
        qInfo().noquote() << m_puntos << "write points," << m_muertes << "server kills at them";
        m_clinica.reset();
        m_finanzas.reset();
        m_server.reset();
        m_inst.reset();
    }

    void registroMatadoEnCadaEscritura_data() { kadmo::test::filasDelBarrido(m_registro); }
    void registroMatadoEnCadaEscritura()
    {
        QFETCH(QString, base);
        QFETCH(int, k);
        ++m_puntos;
        const int n = kadmo::test::contadorDeCaja(*m_clinica);
        // Twice the lines: its note is told from the next workstation's by its amount.
        auto c = hijo({QStringLiteral("registrar"), QStringLiteral("1"), QStringLiteral("--esperar"),
                       QStringLiteral("--cantidad"), QStringLiteral("2")});
        const QString fallo = kadmo::test::prepararHijo(*c);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const bool muerto = matarServidorEn(*c, base, k);
        if (QTest::currentTestFailed())
            return;
        kadmo::test::trasRegistroDetenido([this](QString* por) { return siguienteEstacion(por); }, *m_clinica,
                                          *m_finanzas, n, muerto);
    }

    void cancelacionMatadaEnCadaEscritura_data() { kadmo::test::filasDelBarrido(m_cancelacion); }
    void cancelacionMatadaEnCadaEscritura()
    {
        QFETCH(QString, base);
        QFETCH(int, k);
        ++m_puntos;
        const int nota = m_enVigor;
        auto c = hijo(
            {QStringLiteral("cancelar"), QString::number(nota), QStringLiteral("1"), QStringLiteral("--esperar")});
        const QString fallo = kadmo::test::prepararHijo(*c);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const bool muerto = matarServidorEn(*c, base, k);
        if (QTest::currentTestFailed())
            return;
        kadmo::test::trasCancelacionDetenida([this](QString* por) { return siguienteEstacion(por); }, *m_clinica,
                                             *m_finanzas, nota, muerto, &m_enVigor);
    }
};

KADMO_TEST_MAIN(TestLimboServidor)
#include "test_limbo_servidor.moc"
