// A workstation killed (SIGKILL) at each page write of the clinic and of the finance database
// while it registers a note and while it cancels one, on an embedded installation shared by
// several processes. The engine runs inside the workstation's own process, so every page it
// writes is one pwrite64 of that process: the child counts them and kills itself at the K-th
// (matar_escritura.cpp), which covers every moment of the statements, of the prepare and of
// the commit of both sides, one after the other.
//
// After each kill the next workstation starts as the client starts (it resolves what the
// killed one left) and registers a note at once: nothing may be left in limbo on either
// database, the box must register at the first try, and both books must agree: the killed
// note whole in both or absent from both, the cancelled note cancelled in both or in force in
// both, each note with what its workstation registered, the counter just past the last note,
// and the incomplete-receipts repair finding nothing to put right.
//
// The run of the suite covers the writes from the start of the prepare on (where a side is
// left in limbo); KADMO_BARRIDO_COMPLETO=1 (the CTest label "barrido-completo") also every
// write made while the statements run.
#include "barridoescrituras.h"
#include "childprocess.h"
#include "pasosdeprueba.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::Escrituras;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-registro";

} // namespace

class TestLimboEscrituras : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::BasesDePaso> m_bases;
    kadmo::Connection* m_clinica = nullptr;
    kadmo::Connection* m_finanzas = nullptr;
    Escrituras m_registro;
    Escrituras m_cancelacion;
    int m_enVigor = 0; // a note in force, the next one a cancellation is tried on
    int m_puntos = 0;
    int m_matados = 0;
    int m_ultimaDuracionMs = 0;   // the last child's, from its go to its end
    int m_duracionRegistroMs = 0; // the last registration that ran whole
    int m_duracionCancelacionMs = 0;

    std::unique_ptr<ChildProcess> hijo(QStringList args, const QString& matar = QString())
    {
        args.prepend(m_inst->root());
        auto c = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args);
        c->setEnvironment(QStringLiteral("KADMO_ESCRITURA_ARCHIVOS"),
                          QStringLiteral("clinica=%1;finanzas=%2")
                              .arg(Installation::clinicDatabase(), Installation::financeDatabase()));
        if (!matar.isEmpty())
            c->setEnvironment(QStringLiteral("KADMO_MATAR_ESCRITURA"), matar);
        return c;
    }

    // Runs a child that waits for its go until it ends or is killed, by its own write or, with
    // `matarTrasMs`, that long after its go; empty when it did, else what went wrong.
    QString correr(ChildProcess& c, int matarTrasMs = -1)
    {
        const QString fallo = kadmo::test::prepararHijo(c);
        if (!fallo.isEmpty())
            return fallo;
        if (matarTrasMs < 0) {
            QElapsedTimer reloj;
            reloj.start();
            const QString f = kadmo::test::soltarHijo(c);
            m_ultimaDuracionMs = int(reloj.elapsed());
            return f;
        }
        // Killed at a random moment, a workstation may die inside the engine's lock table, whose
        // process-shared mutex the engine does not recover from a dead holder: every process
        // attached to that database then waits for good, until all of them end. This process
        // lets go of its attachments meanwhile, as the other programs of a workstation are
        // closed and opened again after such a freeze; the next start then finds the table anew.
        m_clinica->close();
        m_finanzas->close();
        QElapsedTimer reloj;
        reloj.start();
        c.send("\n");
        while (c.running() && reloj.elapsed() < matarTrasMs)
            QThread::usleep(200);
        if (c.running())
            c.killHard();
        const bool termino = c.waitForExit(90000);
        m_ultimaDuracionMs = int(reloj.elapsed());
        m_clinica->ensureOpen();
        m_finanzas->ensureOpen();
        return termino ? QString() : QStringLiteral("the child did not end: ") + c.lines().join('|');
    }

    // The next workstation: its start resolves what was left, and it registers one note at
    // once. Returns that note's number, 0 when it failed (with the reason in `por`).
    int siguienteEstacion(QString* por)
    {
        auto s = hijo({QStringLiteral("registrar"), QStringLiteral("1")});
        const int n = kadmo::test::siguienteEstacion(*s, por);
        if (n == 0)
            *por += kadmo::test::limboDe({m_clinica, m_finanzas});
        return n;
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_bases = std::make_unique<kadmo::test::BasesDePaso>();
        m_bases->agregar(QStringLiteral("clinica"), Installation::clinicDatabase());
        m_bases->agregar(QStringLiteral("finanzas"), Installation::financeDatabase());
        m_clinica = &m_bases->de(QStringLiteral("clinica"));
        m_finanzas = &m_bases->de(QStringLiteral("finanzas"));

        // An uninterrupted registration and cancellation: how many writes each makes.
        const int n = kadmo::test::contadorDeCaja(*m_clinica);
        auto r = hijo({QStringLiteral("registrar"), QStringLiteral("1"), QStringLiteral("--esperar")});
        const QString fallo = correr(*r);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY2(r->lines().contains(QStringLiteral("REGISTRADO %1 700").arg(n)), qPrintable(r->lines().join('|')));
        m_registro = kadmo::test::escriturasDelHijo(r->lines());
        m_duracionRegistroMs = m_ultimaDuracionMs;
        auto c
            = hijo({QStringLiteral("cancelar"), QString::number(n), QStringLiteral("1"), QStringLiteral("--esperar")});
        const QString falloC = correr(*c);
        QVERIFY2(falloC.isEmpty(), qPrintable(falloC));
        QVERIFY2(c->lines().contains(QStringLiteral("CANCELADA %1").arg(n)), qPrintable(c->lines().join('|')));
        m_cancelacion = kadmo::test::escriturasDelHijo(c->lines());
        m_duracionCancelacionMs = m_ultimaDuracionMs;
        for (const auto& [nombre, e] :
             {std::pair{"registration", &m_registro}, std::pair{"cancellation", &m_cancelacion}})
            qInfo().noquote() << nombre << "writes: before the prepare" << e->preparar << "before the commit"
                              << e->confirmar << "in all" << e->total;
        QVERIFY(m_registro.total.value(QStringLiteral("clinica")) > 0);
        QVERIFY(m_registro.total.value(QStringLiteral("finanzas")) > 0);
        QVERIFY(m_cancelacion.total.value(QStringLiteral("clinica")) > 0);
        QVERIFY(m_cancelacion.total.value(QStringLiteral("finanzas")) > 0);
        QString por;
        m_enVigor = siguienteEstacion(&por);
        QVERIFY2(m_enVigor > 0, qPrintable(por));
    }

    void cleanupTestCase()
    {
        qInfo().noquote() << m_puntos << "write points," << m_matados << "workstations killed at them";
        m_clinica = nullptr;
        m_finanzas = nullptr;
        m_bases.reset();
        m_inst.reset();
    }

private:
    // A registration stopped by `matar` (a write) or `matarTrasMs` after its go, then the next
    // workstation and the books.
    void registroInterrumpido(const QString& matar, int matarTrasMs = -1)
    {
        ++m_puntos;
        const int n = kadmo::test::contadorDeCaja(*m_clinica);
        // Twice the lines: its note is told from the next workstation's by its amount.
        auto c = hijo({QStringLiteral("registrar"), QStringLiteral("1"), QStringLiteral("--esperar"),
                       QStringLiteral("--cantidad"), QStringLiteral("2")},
                      matar);
        const QString fallo = correr(*c, matarTrasMs);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const bool muerto = c->killedBySignal();
        if (muerto)
            ++m_matados;
        kadmo::test::trasRegistroDetenido([this](QString* por) { return siguienteEstacion(por); }, *m_clinica,
                                          *m_finanzas, n, muerto);
    }

    // The same of a cancellation of the note in force.
    void cancelacionInterrumpida(const QString& matar, int matarTrasMs = -1)
    {
        ++m_puntos;
        const int nota = m_enVigor;
        auto c = hijo(
            {QStringLiteral("cancelar"), QString::number(nota), QStringLiteral("1"), QStringLiteral("--esperar")},
            matar);
        const QString fallo = correr(*c, matarTrasMs);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const bool muerto = c->killedBySignal();
        if (muerto)
            ++m_matados;
        kadmo::test::trasCancelacionDetenida([this](QString* por) { return siguienteEstacion(por); }, *m_clinica,
                                             *m_finanzas, nota, muerto, &m_enVigor);
    }

private slots:
    void registroMatadoEnCadaEscritura_data() { kadmo::test::filasDelBarrido(m_registro); }
    void registroMatadoEnCadaEscritura()
    {
        QFETCH(QString, base);
        QFETCH(int, k);
        registroInterrumpido(QStringLiteral("%1:%2").arg(base).arg(k));
    }

    void cancelacionMatadaEnCadaEscritura_data() { kadmo::test::filasDelBarrido(m_cancelacion); }
    void cancelacionMatadaEnCadaEscritura()
    {
        QFETCH(QString, base);
        QFETCH(int, k);
        cancelacionInterrumpida(QStringLiteral("%1:%2").arg(base).arg(k));
    }

    // Workstations killed at random moments of their registrations and cancellations, one
    // after the other, as a free-running campaign would, until KADMO_CAMPANA of them were
    // killed (10 by default; KADMO_SEMILLA repeats a campaign). Each moment is taken within
    // how long that operation lasted the last time it ran whole, on this machine as loaded as
    // it is now.
    void muertesAlAzar()
    {
        const int cuantas
            = qEnvironmentVariableIsSet("KADMO_CAMPANA") ? qEnvironmentVariableIntValue("KADMO_CAMPANA") : 10;
        const quint32 semilla = qEnvironmentVariableIsSet("KADMO_SEMILLA")
                                    ? quint32(qEnvironmentVariableIntValue("KADMO_SEMILLA"))
                                    : QRandomGenerator::global()->generate();
        qInfo() << "campaign seed" << semilla;
        QRandomGenerator azar(semilla);
        const int antes = m_matados;
        for (int vez = 1; m_matados - antes < cuantas && vez <= 4 * cuantas; ++vez) {
            const bool cancelar = azar.bounded(2) == 1;
            int& duracion = cancelar ? m_duracionCancelacionMs : m_duracionRegistroMs;
            const int tras = int(azar.bounded(std::max(20, duracion + duracion / 10)));
            const int matadosAntes = m_matados;
            if (cancelar)
                cancelacionInterrumpida(QString(), tras);
            else
                registroInterrumpido(QString(), tras);
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "campaign seed" << semilla << "failed at its attempt" << vez
                                     << (cancelar ? "(cancellation" : "(registration") << "killed after" << tras
                                     << "ms)";
                return;
            }
            if (m_matados == matadosAntes)
                duracion = m_ultimaDuracionMs;
        }
        QCOMPARE(m_matados - antes, cuantas);
    }
};

KADMO_TEST_MAIN(TestLimboEscrituras)
#include "test_limbo_escrituras.moc"
