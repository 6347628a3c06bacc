// A payment registration killed (SIGKILL) at each of its steps, in a child process that
// shares the embedded databases with this one. After the kill and the resolution the
// client runs at its start, the clinic and finance databases hold the whole note or none of
// it, both the same, nothing is left in limbo, and the box's counter matches.
//
// The steps are the fault points the writing procedures start with, the counter's update
// and the clinic's commit trigger (a trigger of this test's databases each), the moment
// between the two phases of the commit (both databases prepared), plus the receipt step
// after the commit. A first, uninterrupted registration lists them in order; then one
// child per step stops there (the fault point spins until it is killed, bounded) and is
// killed by its process id.
#include "childprocess.h"
#include "datamodulesfixture.h"
#include "huellanota.h"
#include "notaservicio.h"
#include "pasosdeprueba.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/operacioncaja.h"
#include "client/caja/registropago.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/limbo.h"
#include "platform/data/sqlscript.h"
#include "platform/ui/messages.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::Paso;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-registro";

} // namespace

class TestRegistroInterrumpido : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::BasesDePaso> m_bases;
    kadmo::Connection* m_clinica = nullptr; // m_bases' own
    kadmo::Connection* m_finanzas = nullptr;
    QList<Paso> m_pasos;
    QStringList m_huellaCompleta;

    kadmo::Connection& de(const QString& base) { return m_bases->de(base); }

    QString valor(kadmo::Connection& c, const QString& sql) { return kadmo::test::primerValor(c, sql); }
    int contador()
    {
        return valor(*m_clinica, QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).toInt();
    }

    // What the clinic database holds of note n.
    QStringList huella(int n) { return kadmo::test::huellaDeNota(*m_clinica, 1, n); }
    QStringList huellaVacia() { return kadmo::test::huellaDeNotaAusente(); }

    void limpiarPasos() { m_bases->limpiar(); }

    // A child that registers one note; it is told to stop nowhere, at a fault point, between
    // the phases of the commit, or in the receipt step.
    std::unique_ptr<ChildProcess> hijo(const QString& pausa = QString())
    {
        QStringList args{m_inst->root(), QStringLiteral("registrar"), QStringLiteral("1")};
        if (!pausa.isEmpty())
            args << pausa;
        auto c = std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args);
        return c;
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_bases = kadmo::test::BasesDePaso::deClinicaYFinanzas();
        m_clinica = &de(QStringLiteral("clinica"));
        m_finanzas = &de(QStringLiteral("finanzas"));
        // The clinic's own step without a procedure: the counter's update, which also makes
        // the commit of the transaction that moved it a step.
        kadmo::runSqlScript(
            *m_clinica, kadmo::test::pasoDeSentencia(QStringLiteral("KADMO_PASO_FOLIO"), QStringLiteral("DATOSCAJA"),
                                                     QStringLiteral("UPDATE"), QStringLiteral("FOLIO")));

        // The uninterrupted registration: the steps, and what a whole note leaves.
        const int n = contador();
        auto c = hijo();
        QVERIFY(c->start());
        QVERIFY2(!c->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(c->errors()));
        QVERIFY2(c->lines().contains(QStringLiteral("REGISTRADO %1 700").arg(n)), qPrintable(c->lines().join('\n')));
        QVERIFY(c->waitForExit(10000));
        QCOMPARE(contador(), n + 1);
        m_huellaCompleta = huella(n);
        QCOMPARE(m_huellaCompleta, kadmo::test::huellaDeNotaEntera(QStringLiteral("700")));
        QCOMPARE(valor(*m_finanzas,
                       QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(n)),
                 QStringLiteral("1"));

        // The steps in the order they ran, in both databases (the generators are per
        // database, so the finance step goes in after the clinic step logged before it).
        struct Registro {
            int n;
            Paso paso;
        };
        QList<Registro> todos;
        for (const QString& base : {QStringLiteral("clinica"), QStringLiteral("finanzas")})
            for (const QString& f : kadmo::test::queryRows(
                     de(base).database(), QStringLiteral("select n, procedimiento, vez from kadmo_pasos order by n")))
                todos << Registro{f.section('|', 0, 0).toInt(),
                                  Paso{base, f.section('|', 1, 1), f.section('|', 2, 2).toInt()}};
        // The finance database logs only its publication, which runs after the lines'
        // history and before the tax: its place among the clinic's steps.
        QList<Paso> clinica;
        QList<Paso> finanzas;
        for (const Registro& r : todos)
            (r.paso.base == QLatin1String("finanzas") ? finanzas : clinica) << r.paso;
        QCOMPARE(finanzas.size(), 1);
        QCOMPARE(finanzas.first().procedimiento, QStringLiteral("INSERTA_VW_RECIBOPAGO"));
        int antesDeIva = -1;
        for (int i = 0; i < clinica.size(); ++i)
            if (clinica.at(i).procedimiento == QLatin1String("KDREGISTRAIVA"))
                antesDeIva = i;
        QVERIFY2(antesDeIva > 0, "the tax step follows the lines");
        clinica.insert(antesDeIva, finanzas.first());
        m_pasos = clinica;
        m_pasos << Paso{QStringLiteral("fases"), QStringLiteral("ENTRE_FASES"), 1};
        m_pasos << Paso{QStringLiteral("recibo"), QStringLiteral("IMPRIMIR"), 1};
        const QStringList nombres = kadmo::test::nombresDe(m_pasos);
        qInfo().noquote() << "steps:" << nombres.join(QStringLiteral(", "));
        // Every writing step of the note is there: the counter first, header, method, three
        // lines with their history, the publication, the tax, the commit, the receipt.
        QCOMPARE(nombres.first(), QStringLiteral("clinica FOLIO#1"));
        QVERIFY(nombres.contains(QStringLiteral("clinica KDREGISTRA_PAGO_ODO_P#1")));
        QVERIFY(nombres.contains(QStringLiteral("clinica KDREGISTRA_SPINSDETALLE_P#3")));
        QVERIFY(nombres.contains(QStringLiteral("clinica KDREGISTRA_HISTORICO_ODO_P#3")));
        QVERIFY(nombres.contains(QStringLiteral("clinica FOLIO#1")));
        QVERIFY(nombres.contains(QStringLiteral("clinica CONFIRMAR#1")));
        QCOMPARE(nombres.last(), QStringLiteral("recibo IMPRIMIR#1"));
        limpiarPasos();
    }

    void cleanupTestCase()
    {
        m_clinica = nullptr;
        m_finanzas = nullptr;
        m_bases.reset();
        m_inst.reset();
    }

    // The steps as the uninterrupted registration of initTestCase() ran them.
    void killedAtEachStep_data() { kadmo::test::filaPorPaso(m_pasos); }
    void killedAtEachStep()
    {
        QFETCH(int, indice);
        const Paso paso = m_pasos.at(indice);
        const int n = contador();
        const bool enRecibo = paso.base == QLatin1String("recibo");
        const bool entreFases = paso.base == QLatin1String("fases");
        auto c = hijo(enRecibo     ? QStringLiteral("--pausa-al-imprimir")
                      : entreFases ? QStringLiteral("--pausa-entre-fases")
                                   : QString());
        const QString fallo = m_bases->matarEn(
            *c, paso, enRecibo ? QStringLiteral("PASO imprimir") : QStringLiteral("PASO entre fases"));
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY2(!c->lines().join('\n').contains(QStringLiteral("REGISTRADO")), "killed before it could report");

        // Killed between the phases, both databases keep its side prepared, in limbo.
        if (entreFases) {
            QCOMPARE(kadmo::transactionsInLimbo(*m_clinica).size(), 1);
            QCOMPARE(kadmo::transactionsInLimbo(*m_finanzas).size(), 1);
        }
        // The next start of a workstation resolves what was left, and tells what it did.
        {
            kadmo::Messages::Script mensajes;
            kadmo::test::Modulos m;
            m.publicar();
            const QStringList dicho = kadmo::test::resolverHastaTerminar();
            // Killed in the commit itself, the database that had prepared keeps its side too.
            if (paso.procedimiento != QLatin1String("CONFIRMAR"))
                QCOMPARE(dicho.isEmpty(), !entreFases);
            QVERIFY2(dicho.filter(QStringLiteral("Quedan")).isEmpty(), qPrintable(dicho.join('|')));
            if (entreFases)
                QVERIFY2(dicho.first().startsWith(QStringLiteral("Se deshizo una operación de caja")),
                         qPrintable(dicho.join('|')));
            QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
            QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
            QCOMPARE(mensajes.count(), 0);
        }
        QVERIFY(kadmo::transactionsInLimbo(*m_clinica).isEmpty());
        QVERIFY(kadmo::transactionsInLimbo(*m_finanzas).isEmpty());

        // The whole note with the counter past it in both databases, or nothing anywhere with
        // the counter where it was.
        const QStringList h = huella(n);
        const int despues = contador();
        if (enRecibo) {
            QCOMPARE(h, m_huellaCompleta);
            QCOMPARE(despues, n + 1);
        } else {
            QCOMPARE(h, huellaVacia());
            QCOMPARE(despues, n);
        }
        QCOMPARE(valor(*m_finanzas,
                       QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(n)),
                 enRecibo ? QStringLiteral("1") : QStringLiteral("0"));
        limpiarPasos();
    }

    // A workstation between the phases of its commit whose clinic connection is cut is still
    // alive, holding its finance side: another workstation's repair, which finds the clinic
    // side in limbo, never decides it under the live one (it waits for it, and nothing is
    // undone), and the note ends whole.
    void aLiveCoordinatorIsLeftAlone()
    {
        const int n = contador();
        auto c = hijo(QStringLiteral("--pausa-entre-fases"));
        QVERIFY(c->start());
        QVERIFY2(!c->waitForLine(QStringLiteral("PASO entre fases"), 60000).isEmpty(), qPrintable(c->errors()));
        QSqlQuery cortar(m_clinica->database());
        QVERIFY2(cortar.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id <> "
                                            "current_connection and mon$system_flag = 0")),
                 qPrintable(cortar.lastError().text()));
        QCOMPARE(kadmo::transactionsInLimbo(*m_clinica).size(), 1);
        // The repair of another workstation waits for the live one's side; let go on, the live
        // one commits its finance side, and the clinic side is completed, by it or by the repair.
        ChildProcess reparar(QString::fromLatin1(kHijo),
                             {m_inst->root(), QStringLiteral("reparar"), QStringLiteral("x")});
        QVERIFY(reparar.start());
        // Its start already waits on the live side.
        QThread::msleep(3000);
        QFile(m_inst->root() + QStringLiteral("/continuar")).open(QIODevice::WriteOnly);
        // Let go on, not ended by the pause's bound.
        QVERIFY2(!c->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(c->errors()));
        QVERIFY(c->waitForExit(10000));
        const QString reparado = reparar.waitForLine(QStringLiteral("REPARADO"), 60000);
        QVERIFY2(!reparado.isEmpty(), qPrintable(reparar.errors()));
        QVERIFY(reparar.waitForExit(10000));
        const QStringList dicho{reparado};
        QVERIFY2(dicho.filter(QStringLiteral("Se deshi")).isEmpty()
                     && dicho.filter(QStringLiteral("no se pueden resolver")).isEmpty(),
                 qPrintable(dicho.join('|') + c->lines().join('\n') + c->errors()));
        QVERIFY2(c->lines().contains(QStringLiteral("REGISTRADO %1 700").arg(n)),
                 qPrintable(c->lines().join('\n') + c->errors()));
        QCOMPARE(huella(n), m_huellaCompleta);
        QCOMPARE(contador(), n + 1);
        QCOMPARE(valor(*m_finanzas,
                       QStringLiteral("select count(*) from recibopago where num_caja = 1 and nota_vta = %1").arg(n)),
                 QStringLiteral("1"));
        QVERIFY(kadmo::transactionsInLimbo(*m_clinica).isEmpty());
        QVERIFY(kadmo::transactionsInLimbo(*m_finanzas).isEmpty());
    }

    // A side whose other database this workstation cannot reach (its file was moved, its
    // server is down) is not decided on a guess: the cashier is told which transaction of
    // which database waits and what the administrator does; once both are reachable it is
    // resolved.
    void anUndecidableSideIsNamed()
    {
        const int n = contador();
        auto c = hijo(QStringLiteral("--pausa-entre-fases"));
        const QString fallo = m_bases->matarEn(*c, Paso{QStringLiteral("fases"), QStringLiteral("ENTRE_FASES"), 1},
                                               QStringLiteral("PASO entre fases"));
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const QList<qint64> enLimbo = kadmo::transactionsInLimbo(*m_clinica);
        QCOMPARE(enLimbo.size(), 1);
        const QStringList dicho = caja::resolverOperacionesInterrumpidas({m_clinica});
        QCOMPARE(dicho.size(), 1);
        QVERIFY2(dicho.first().startsWith(QStringLiteral("La transacción %1 de la base de datos %2 quedó a medio "
                                                         "confirmar")
                                              .arg(enLimbo.first())
                                              .arg(m_clinica->database().databaseName())),
                 qPrintable(dicho.first()));
        for (const QString& parte : {QStringLiteral("BD_FINANZAS.GDB, no está en ninguna de las bases de datos"),
                                     QStringLiteral("«gfix -commit %1 ").arg(enLimbo.first()),
                                     QStringLiteral("«gfix -rollback %1 ").arg(enLimbo.first()),
                                     QStringLiteral("respondiendo «r»"), QStringLiteral("Recibos Incompletos")})
            QVERIFY2(dicho.first().contains(parte, Qt::CaseInsensitive), qPrintable(parte + " | " + dicho.first()));
        QCOMPARE(kadmo::transactionsInLimbo(*m_clinica), enLimbo);
        // Both reachable: undone, as nothing had committed.
        const QStringList despues = caja::resolverOperacionesInterrumpidas({m_finanzas, m_clinica});
        QVERIFY2(despues.size() == 1 && despues.first().startsWith(QStringLiteral("Se deshizo")),
                 qPrintable(despues.join('|')));
        QVERIFY(kadmo::transactionsInLimbo(*m_clinica).isEmpty());
        QVERIFY(kadmo::transactionsInLimbo(*m_finanzas).isEmpty());
        QCOMPARE(huella(n), huellaVacia());
        QCOMPARE(contador(), n);
        limpiarPasos();
    }

    // After all the kills the box registers on: the next note takes the counter's number.
    void theBoxRegistersAfterwards()
    {
        const int n = contador();
        auto c = hijo();
        QVERIFY(c->start());
        QVERIFY2(!c->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(c->errors()));
        QVERIFY2(c->lines().contains(QStringLiteral("REGISTRADO %1 700").arg(n)), qPrintable(c->lines().join('\n')));
        QCOMPARE(contador(), n + 1);
        QCOMPARE(huella(n), m_huellaCompleta);
        kadmo::Messages::Script mensajes;
        kadmo::test::Modulos m;
        m.publicar();
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
    }
};

KADMO_TEST_MAIN(TestRegistroInterrumpido)
#include "test_registro_interrumpido.moc"
