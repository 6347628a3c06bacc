// A receipt cancellation through its window killed (SIGKILL) at each of its steps, in a
// child process that shares the embedded databases with this one. Three notes of the kinds
// whose cancellation undoes the most: a payment on account against two advances (given
// back, their movements and payments deleted), a file opening (the file and its loan) and
// an admission fee (the admission, its patient data and history). After the kill and the
// resolution a workstation runs at its start, the clinic and finance databases hold the
// whole cancellation or none of it, table by table, and nothing is left in limbo.
//
// The steps are the cancellation's statements (a trigger each reaches the fault point), the
// receipt's procedure, the mark on the finance copy, the commit triggers of both databases,
// the moment between the two phases of the commit and the moment after the cashier was told.
// An uninterrupted cancellation of each kind lists them and shows what a whole cancellation
// changes; then one child per step stops there and is killed.
#include "cancelacionprueba.h"
#include "childprocess.h"
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "pasosdeprueba.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/contexto.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/registropago.h"
#include "client/caja/reparacion.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/limbo.h"
#include "platform/data/sqlscript.h"
#include "platform/ui/messages.h"

#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::Paso;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-registro";

const QStringList kTipos = {QStringLiteral("abono"), QStringLiteral("apertura"), QStringLiteral("admision")};

} // namespace

class TestCancelacionInterrumpida : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::BasesDePaso> m_bases; // "clinica" and "finanzas"
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    QHash<QString, QList<Paso>> m_pasos;       // per kind, as its uninterrupted cancellation ran them
    QHash<QString, QStringList> m_cancelacion; // per kind, what a whole cancellation changes
    int m_folioApertura = 950;

    kadmo::Connection& de(const QString& base) { return m_bases->de(base); }
    static void clinica(const QString& sql, const QVariantList& v = {})
    {
        TestInstallation::exec(Installation::clinicDatabase(), sql, v);
    }
    QStringList filas(kadmo::Connection& c, const QString& sql) { return kadmo::test::queryRows(c.database(), sql); }
    QString valor(const QString& sql) { return filas(de(QStringLiteral("clinica")), sql).value(0); }

    // Everything a cancellation may touch, in both databases, one "table:row" each
    // (generated keys left out, so two notes of a kind compare).
    QStringList foto()
    {
        static const std::pair<const char*, const char*> kConsultas[] = {
            {"registrovtas", "select num_caja, nota_vta, status, observ from registrovtas order by 1, 2"},
            {"pagos_odontologia",
             "select num_caja, nota_vta, expediente, tipo_serv from pagos_odontologia order by 1, 2"},
            {"estadocuenta",
             "select campus, recibo, expediente, importe, saldo, recibopago from estadocuenta order by 6, 2, 3"},
            {"abonos",
             "select campus, expediente, recibo_anticipo, importe, recibopago from abonos order by 1, 2, 3, 5"},
            {"anticipos",
             "select campus, expediente, recibo_anticipo, saldo, importe_tot from anticipos order by 1, 2, 3"},
            {"prestamo_exp", "select campus, expediente, status from prestamo_exp order by 1, 2"},
            {"expedientes", "select campus, expediente, folio, num_caja, nota_vta from expedientes order by 1, 2"},
            {"admision", "select folio, status from admision order by 1"},
            {"datosgenerales", "select folio from datosgenerales order by 1"},
            {"antecedentes", "select folio from antecedentes order by 1"},
            {"datoscaja", "select num_caja, nota_vta from datoscaja order by 1"},
        };
        return kadmo::test::filasDeTablas(de(QStringLiteral("clinica")), kConsultas)
               + kadmo::test::filasDeTabla(
                   de(QStringLiteral("finanzas")), QStringLiteral("recibopago"),
                   QStringLiteral("select num_caja, nota_vta, status from recibopago order by 1, 2"));
    }
    // What changed, each column that is the note's own number, receipt, file or admission
    // named for what it is, so the change of one note compares with another's.
    static QStringList cambios(const QStringList& antes, const QStringList& despues, int nota,
                               const QString& expediente, const QString& folio)
    {
        // The columns that hold the note, its receipt and the admission, per table.
        static const QHash<QString, QList<int>> kNota
            = {{"registrovtas", {1}}, {"pagos_odontologia", {1}}, {"recibopago", {1}}, {"expedientes", {4}}};
        static const QHash<QString, QList<int>> kRecibo = {{"abonos", {4}}, {"estadocuenta", {5}}};
        static const QHash<QString, QList<int>> kFolio
            = {{"admision", {0}}, {"datosgenerales", {0}}, {"antecedentes", {0}}, {"expedientes", {2}}};
        return kadmo::test::cambiosEntre(antes, despues, [&](const QString& tabla, int i, const QString& c) {
            if (kNota.value(tabla).contains(i) && c == QString::number(nota))
                return QStringLiteral("<nota>");
            if (kRecibo.value(tabla).contains(i) && c == QStringLiteral("1-%1").arg(nota))
                return QStringLiteral("<recibo>");
            if (kFolio.value(tabla).contains(i) && c == folio)
                return QStringLiteral("<folio>");
            if (!expediente.isEmpty() && c == expediente)
                return QStringLiteral("<expediente>");
            return c;
        });
    }

    // A note of the kind registered by the payment registration, with what its
    // cancellation is to undo; its number.
    int notaDelTipo(const QString& tipo)
    {
        caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
        n.ajustes.prestamo = false;
        n.ajustes.estadisticas = false;
        n.area.clear();
        if (tipo == QLatin1String("abono")) {
            n.Dirigidoa = QStringLiteral("ES");
            n.TipoServ = QStringLiteral("ESPECIALIDADES");
            n.lineas = {kadmo::test::lineaDeServicio(5002, QStringLiteral("CORONA DE PORCELANA"), 3500)};
            n.expediente = QStringLiteral("00044/19");
            n.FolAdm = 9044;
            n.anticipoArea = QStringLiteral("S");
        } else if (tipo == QLatin1String("apertura")) {
            const int folio = ++m_folioApertura;
            kadmo::test::pacienteDePrueba(folio, QString(), QStringLiteral("RUIZ"));
            n.Dirigidoa = QStringLiteral("AE");
            n.TipoServ = QStringLiteral("APERTURA DE EXPEDIENTE");
            n.expediente.clear();
            n.lineas = {kadmo::test::lineaDeServicio(2001, QStringLiteral("APERTURA DE EXPEDIENTE ADULTO"), 120)};
            n.apertura.folio = folio;
            n.apertura.nombrePaciente = QStringLiteral("RUIZ DIAZ ANA");
            n.apertura.prestacion = 1;
            n.FolAdm = folio;
        } else {
            n.Dirigidoa = QStringLiteral("AD");
            n.TipoServ = QStringLiteral("ADMISION");
            n.expediente.clear();
            n.lineas = {kadmo::test::lineaDeServicio(1001, QStringLiteral("CUOTA DE ADMISION"), 150)};
            n.admision.edad = 30;
            n.admision.sexo = -1;
        }
        n.tipoProd = n.lineas.front().TIPO_PROD;
        n.importeTotalVentana = n.subtotal();
        n.formaPago.importeTotal = n.subtotal();
        n.formaPago.importePagar = n.subtotal();
        n.formaPago.pesos = n.subtotal();
        n.formaPago.subtotal = n.subtotal();
        kadmo::Messages::Script s;
        const caja::ResultadoRegistro r = caja::registrarNota(n);
        if (!r.registrado)
            qFatal("no se registró la nota de prueba %s: %s", qPrintable(tipo), qPrintable(r.detalle));
        const QString recibo = QStringLiteral("1-%1").arg(n.Nota);
        if (tipo == QLatin1String("apertura")) {
            clinica(QStringLiteral("insert into prestamo_exp (matricula, campus, expediente, nombre, status, "
                                   "fecha_prestamo, centro) values (0, 'LRV', ?, 'RUIZ DIAZ ANA', 'PR', ?, 'CA')"),
                    {r.expediente, QDate::currentDate()});
        } else if (tipo == QLatin1String("abono")) {
            // Paid 200.00 against one carried-over advance of the file and 150.25 against
            // another of its advances; another patient's carried-over balance shares the
            // first one's receipt.
            kadmo::test::abonosDePrueba(recibo);
        }
        return n.Nota;
    }
    QString expedienteDe(int nota)
    {
        return valor(
            QStringLiteral("select trim(expediente) from expedientes where num_caja = 1 and nota_vta = %1").arg(nota));
    }
    QString folioDe(int nota)
    {
        return valor(QStringLiteral("select folio from admision where num_caja = 1 and nota_vta = %1").arg(nota));
    }

    std::unique_ptr<ChildProcess> hijo(int nota, const QString& pausa = QString())
    {
        QStringList args{m_inst->root(), QStringLiteral("cancelar"), QString::number(nota), QStringLiteral("1")};
        if (!pausa.isEmpty())
            args << pausa;
        return std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args);
    }

    void limpiarPasos() { m_bases->limpiar(); }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_bases = kadmo::test::BasesDePaso::deClinicaYFinanzas();
        kadmo::Connection& enClinica = de(QStringLiteral("clinica"));
        int i = 0;
        for (const auto& s : kadmo::test::kSentenciasDeCancelacion)
            kadmo::runSqlScript(
                enClinica, kadmo::test::pasoDeSentencia(QStringLiteral("KADMO_PASO_CANCELA_%1").arg(++i),
                                                        QLatin1String(s[0]), QLatin1String(s[1]), QLatin1String(s[2])));
        kadmo::runSqlScript(enClinica,
                            kadmo::test::marcaDeEscritura(QStringLiteral("KADMO_MARCA_RECIBO"),
                                                          QStringLiteral("registrovtas"), QStringLiteral("UPDATE")));
        kadmo::runSqlScript(de(QStringLiteral("finanzas")),
                            kadmo::test::marcaDeEscritura(QStringLiteral("KADMO_MARCA_RETIRO"),
                                                          QStringLiteral("recibopago"), QStringLiteral("UPDATE")));

        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        kadmo::test::iniciarCajero();
        kadmo::test::pacienteDePrueba(9044, QStringLiteral("00044/19"), QStringLiteral("LOPEZ"));
        kadmo::test::pacienteDePrueba(9045, QStringLiteral("00045/19"), QStringLiteral("MORA"));

        // Each kind cancelled once without a stop: its steps and its whole change.
        for (const QString& tipo : kTipos) {
            const int nota = notaDelTipo(tipo);
            const QString expediente = expedienteDe(nota);
            const QString folio = folioDe(nota);
            const QStringList antes = foto();
            limpiarPasos();
            auto c = hijo(nota);
            QVERIFY(c->start());
            QVERIFY2(!c->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(c->errors()));
            QVERIFY2(c->lines().contains(QStringLiteral("CANCELADA %1").arg(nota)), qPrintable(c->lines().join('\n')));
            QVERIFY(c->waitForExit(10000));
            m_cancelacion[tipo] = cambios(antes, foto(), nota, expediente, folio);

            QList<Paso> pasos = m_bases->registrados();
            pasos << Paso{QStringLiteral("fases"), QStringLiteral("ENTRE_FASES"), 1};
            pasos << Paso{QStringLiteral("final"), QStringLiteral("AVISO"), 1};
            const QStringList nombres = kadmo::test::nombresDe(pasos);
            qInfo().noquote() << tipo << "steps:" << nombres.join(QStringLiteral(", "));
            m_pasos[tipo] = pasos;
            // Every writing step of the kind is there, with the receipt, the mark in finance and
            // both databases' commit triggers.
            QVERIFY(nombres.contains(QStringLiteral("clinica KDCANCELARECIBO#1")));
            QVERIFY(nombres.contains(QStringLiteral("clinica CONFIRMAR#1")));
            QVERIFY(nombres.contains(QStringLiteral("finanzas CANCELARPAGO#1")));
            QVERIFY(nombres.contains(QStringLiteral("finanzas CONFIRMAR#1")));
            const QStringList propios
                = tipo == QLatin1String("abono")
                      ? QStringList{"CANCELA_SALDO#1", "CANCELA_SALDO#2", "CANCELA_ESTADOCUENTA#1", "CANCELA_ABONOS#1"}
                  : tipo == QLatin1String("apertura")
                      ? QStringList{"CANCELA_PRESTAMO#1", "CANCELA_EXPEDIENTE#1"}
                      : QStringList{"CANCELA_ANTECEDENTES#1", "CANCELA_DATOSGENERALES#1", "CANCELA_ADMISION#1"};
            for (const QString& p : propios)
                QVERIFY2(nombres.contains(QStringLiteral("clinica ") + p), qPrintable(p));

            // The whole change: the note cancelled, its finance copy marked and kept, what it
            // opened undone.
            const QStringList& hecho = m_cancelacion[tipo];
            qInfo().noquote() << tipo << "change:" << hecho.join(QStringLiteral("; "));
            QVERIFY(hecho.contains(QStringLiteral("+ registrovtas:1|<nota>|CA|ERROR EN EL COBRO")));
            QVERIFY(hecho.contains(QStringLiteral("+ recibopago:1|<nota>|CA")));
            if (tipo == QLatin1String("abono")) {
                QVERIFY(hecho.contains(QStringLiteral("+ anticipos:LRV|00044/19|1-0|700|900")));
                QVERIFY(hecho.contains(QStringLiteral("+ anticipos:LRV|00044/19|1-77|1150.35|2000")));
                QVERIFY(!hecho.join(' ').contains(QStringLiteral("00045/19")));
            } else if (tipo == QLatin1String("apertura")) {
                QVERIFY(!expediente.isEmpty());
                QVERIFY(hecho.contains(QStringLiteral("- prestamo_exp:LRV|<expediente>|PR")));
            } else {
                QVERIFY(!folio.isEmpty());
                QVERIFY(hecho.contains(QStringLiteral("+ admision:<folio>|CA")));
                QVERIFY(hecho.contains(QStringLiteral("- datosgenerales:<folio>")));
            }
        }
        limpiarPasos();
    }

    void cleanupTestCase()
    {
        m_modulos.reset();
        m_bases.reset();
        m_inst.reset();
    }

    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("indice");
        // The steps every kind shares are killed in the first kind only; a statement that
        // deletes several rows, at its first row (the second advance given back is a
        // statement of its own).
        for (const QString& tipo : kTipos) {
            const QList<Paso>& pasos = m_pasos.value(tipo);
            for (int i = 0; i < pasos.size(); ++i) {
                const Paso& p = pasos.at(i);
                const bool propio = p.procedimiento.startsWith(QLatin1String("CANCELA_"));
                if (p.vez > 1 && p.procedimiento != QLatin1String("CANCELA_SALDO"))
                    continue;
                if (tipo == kTipos.first() || propio)
                    QTest::newRow(qPrintable(tipo + QLatin1Char(' ') + pasos.at(i).nombre())) << tipo << i;
            }
        }
    }
    void killedAtEachStep()
    {
        QFETCH(QString, tipo);
        QFETCH(int, indice);
        const Paso paso = m_pasos.value(tipo).at(indice);
        const int nota = notaDelTipo(tipo);
        const QString expediente = expedienteDe(nota);
        const QString folio = folioDe(nota);
        const QStringList antes = foto();
        // The registration of the note went through steps of its own.
        limpiarPasos();
        const bool alFinal = paso.base == QLatin1String("final");
        const bool entreFases = paso.base == QLatin1String("fases");
        auto c = hijo(nota, alFinal      ? QStringLiteral("--pausa-al-final")
                            : entreFases ? QStringLiteral("--pausa-entre-fases")
                                         : QString());
        const QString fallo
            = m_bases->matarEn(*c, paso, alFinal ? QStringLiteral("PASO final") : QStringLiteral("PASO entre fases"));
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        limpiarPasos();

        // Both databases change in one transaction: the resolution a workstation runs at its
        // start undoes what was left between the phases, and before the commit ended nothing
        // of the cancellation is left; after it, all of it.
        if (entreFases) {
            QCOMPARE(kadmo::transactionsInLimbo(de(QStringLiteral("clinica"))).size(), 1);
            QCOMPARE(kadmo::transactionsInLimbo(de(QStringLiteral("finanzas"))).size(), 1);
        }
        // Killed in the commit itself, the database that had prepared keeps its side too.
        const QStringList resuelto = kadmo::test::resolverHastaTerminar();
        const bool enConfirmacion = paso.procedimiento == QLatin1String("CONFIRMAR");
        if (!enConfirmacion)
            QCOMPARE(resuelto.isEmpty(), !entreFases);
        QVERIFY2(resuelto.filter(QStringLiteral("Quedan")).isEmpty(), qPrintable(resuelto.join('|')));
        QVERIFY(kadmo::transactionsInLimbo(de(QStringLiteral("clinica"))).isEmpty());
        QVERIFY(kadmo::transactionsInLimbo(de(QStringLiteral("finanzas"))).isEmpty());
        const QStringList hecho = cambios(antes, foto(), nota, expediente, folio);
        QCOMPARE(hecho, alFinal ? m_cancelacion.value(tipo) : QStringList());
        kadmo::Messages::Script mensajes;
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
        QCOMPARE(caja::publicacionesDeCanceladas(1), QList<int>{});
        QCOMPARE(caja::publicacionesCanceladasEnVigor(1), QList<int>{});
    }
};

KADMO_TEST_MAIN(TestCancelacionInterrumpida)
#include "test_cancelacion_interrumpida.moc"
