// The import of a previous-system file as a new file ("Importar" of the patient look-up)
// killed (SIGKILL) at each of its steps, in a child process that shares the embedded
// databases with this one. The old file has a history and an open balance, so every write
// runs: the admission with its counter, the patient data, the history, the file with its
// counter, the carried balance, the commit, then the old file marked "IM" in the previous
// system. After the kill the clinic holds the whole import or none of it, the counters with
// it; an import whose mark was lost is whole in the clinic and refused when tried again.
//
// The steps are the fault points the writing procedures start with, the clinic's commit,
// the mark's statement and commit (a trigger each) and the moment after the user was told.
#include "childprocess.h"
#include "pasosdeprueba.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"

#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::Paso;
using kadmo::test::TestInstallation;

namespace {

const char* const kHijo = "kadmo-hijo-registro";

// One old file to import: its patient's name and numbers.
struct Anterior {
    int folio = 0;
    QString expediente;
    QString paterno;
};

} // namespace

class TestImportacionInterrumpida : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::BasesDePaso> m_bases; // "clinica" and "anterior"
    QList<Paso> m_pasos;
    QStringList m_importacion; // what a whole import changes
    int m_folioAnterior = 700;

    kadmo::Connection& de(const QString& base) { return m_bases->de(base); }
    QStringList filas(kadmo::Connection& c, const QString& sql) { return kadmo::test::queryRows(c.database(), sql); }
    QString valor(const QString& sql) { return filas(de(QStringLiteral("clinica")), sql).value(0); }
    static void anterior(const QString& sql, const QVariantList& v = {})
    {
        TestInstallation::exec(Installation::previousDatabase(), sql, v);
    }

    // A previous-system patient with a file, a history and an open balance of 120.50.
    Anterior nuevoAnterior()
    {
        Anterior a;
        a.folio = ++m_folioAnterior;
        a.expediente = QStringLiteral("%1/10").arg(a.folio);
        a.paterno = QStringLiteral("CORTE%1").arg(a.folio);
        anterior(QStringLiteral("insert into admision (folio, fecha, centro, status) values (?, '2018-01-01', 'CA', "
                                "'AU')"),
                 {a.folio});
        anterior(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, sexo, "
                                "tipopaciente, cod_postal, fecha_nac) values (?, ?, 'LUZ', 'ROSA', 40, 'F', 'A', 2800, "
                                "'1984-02-17')"),
                 {a.folio, a.paterno});
        anterior(QStringLiteral("insert into antecedentes (folio, descr_alergias) values (?, 'PENICILINA')"),
                 {a.folio});
        anterior(
            QStringLiteral("insert into expedientes (expediente, centro, status, folio) values (?, 'CA', 'AU', ?)"),
            {a.expediente, a.folio});
        const QString nota = QStringLiteral("S%1").arg(a.folio, 7, 10, QLatin1Char('0'));
        anterior(QStringLiteral("insert into registrovtas (nota_vta, fecha, status) values (?, '2019-01-01', 'AU')"),
                 {nota});
        anterior(QStringLiteral("insert into anticipos (nota_vta, expediente, importe_tot, saldo) values (?, ?, 150, "
                                "120.5)"),
                 {nota, a.expediente});
        return a;
    }

    QString contadorAdmision() { return valor(QStringLiteral("select folioad from control")); }
    QString contadorExpediente()
    {
        return valor(QStringLiteral("select num_expediente from controlexpedientes where campus = 'LRV'"));
    }

    // Everything an import may touch, one "table:row" each.
    QStringList foto()
    {
        static const std::pair<const char*, const char*> kConsultas[] = {
            {"admision", "select folio, status, centro, num_caja, nota_vta from admision order by 1"},
            {"datosgenerales", "select folio, paterno, materno, paciente, nombre, cod_postal, fecha_nac from "
                               "datosgenerales order by 1"},
            {"antecedentes", "select folio, descr_alergias from antecedentes order by 1"},
            {"expedientes", "select campus, expediente, folio, expedienteold, status, nombre from expedientes order by "
                            "1, 2"},
            {"anticipos", "select campus, expediente, recibo_anticipo, saldo, importe_tot, nombretratamiento from "
                          "anticipos order by 1, 2, 3"},
            {"estadocuenta", "select campus, recibo, expediente, importe, saldo from estadocuenta order by 3, 2, 4"},
            {"control", "select folioad from control"},
            {"controlexpedientes", "select campus, num_expediente from controlexpedientes order by 1"},
        };
        return kadmo::test::filasDeTablas(de(QStringLiteral("clinica")), kConsultas)
               + kadmo::test::filasDeTabla(de(QStringLiteral("anterior")), QStringLiteral("anterior"),
                                           QStringLiteral("select expediente, status from expedientes order by 1"));
    }

    // What changed, the new admission and file, their counters and the old file named for
    // what they are, so one import compares with another.
    static QStringList cambios(const QStringList& antes, const QStringList& despues, const Anterior& a, int folio,
                               int numExpediente, const QString& expediente)
    {
        static const QHash<QString, QList<int>> kFolio
            = {{"admision", {0}}, {"datosgenerales", {0}}, {"antecedentes", {0}}, {"expedientes", {2}}};
        return kadmo::test::cambiosEntre(antes, despues, [&](const QString& tabla, int i, const QString& c) {
            if (kFolio.value(tabla).contains(i) && c == QString::number(folio))
                return QStringLiteral("<folio>");
            if (tabla == QLatin1String("control"))
                return QStringLiteral("<folio>+%1").arg(c.toInt() - folio);
            if (tabla == QLatin1String("controlexpedientes") && i == 1)
                return QStringLiteral("<numero>+%1").arg(c.toInt() - numExpediente);
            if (!expediente.isEmpty() && c == expediente)
                return QStringLiteral("<expediente>");
            if (c == a.expediente)
                return QStringLiteral("<anterior>");
            return QString(c).replace(a.paterno, QStringLiteral("<paterno>"));
        });
    }

    std::unique_ptr<ChildProcess> hijo(const Anterior& a, bool pausaFinal)
    {
        QStringList args{m_inst->root(), QStringLiteral("importar"), a.paterno, QStringLiteral("LUZ"),
                         QStringLiteral("ROSA")};
        if (pausaFinal)
            args << QStringLiteral("--pausa-al-final");
        return std::make_unique<ChildProcess>(QString::fromLatin1(kHijo), args);
    }

    void limpiarPasos() { m_bases->limpiar(); }

    // The expected file of the import whose admission gets `folio`: the clinic names it.
    QString expedienteDelFolio(int folio)
    {
        return valor(QStringLiteral("select trim(expediente) from expedientes where folio = %1").arg(folio));
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbeddedWithChild(m_firebird.path(), kHijo, &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("sysanterior"), QStringLiteral("S"));
        // The previous system's database has no fault point of its own: it gets the clinic's.
        Installation::runScript(Installation::previousDatabase(), QStringLiteral("punto_falla"));
        m_bases = std::make_unique<kadmo::test::BasesDePaso>();
        m_bases->agregar(QStringLiteral("clinica"), Installation::clinicDatabase());
        m_bases->agregar(QStringLiteral("anterior"), Installation::previousDatabase());
        m_bases->prepararPasos();
        kadmo::runSqlScript(de(QStringLiteral("clinica")),
                            kadmo::test::marcaDeEscritura(QStringLiteral("KADMO_MARCA_ADMISION"),
                                                          QStringLiteral("admision"), QStringLiteral("INSERT")));
        kadmo::runSqlScript(de(QStringLiteral("anterior")),
                            kadmo::test::pasoDeSentencia(QStringLiteral("KADMO_PASO_MARCA"),
                                                         QStringLiteral("expedientes"), QStringLiteral("UPDATE"),
                                                         QStringLiteral("MARCA")));

        // The uninterrupted import: its steps and its whole change.
        const Anterior a = nuevoAnterior();
        const int folio = contadorAdmision().toInt();
        const int numero = contadorExpediente().toInt();
        const QStringList antes = foto();
        limpiarPasos();
        auto c = hijo(a, false);
        QVERIFY(c->start());
        QVERIFY2(!c->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(c->errors()));
        QVERIFY(c->waitForExit(10000));
        const QString expediente = expedienteDelFolio(folio);
        QVERIFY2(!expediente.isEmpty(), qPrintable(c->lines().join('\n')));
        QVERIFY2(c->lines().contains(QStringLiteral("IMPORTADO ") + expediente), qPrintable(c->lines().join('\n')));
        m_importacion = cambios(antes, foto(), a, folio, numero, expediente);
        qInfo().noquote() << "change:" << m_importacion.join(QStringLiteral("; "));
        for (const char* f :
             {"+ admision:<folio>|AU|CA|0|0",
              "+ datosgenerales:<folio>|<paterno>|LUZ|ROSA|<paterno> "
              "LUZ ROSA|2800|1984-02-17",
              "+ antecedentes:<folio>|PENICILINA",
              "+ anticipos:LRV|<expediente>|1-0|120.5|120.5|SALDO GENERADO EN SISTEMA ANTERIOR",
              "+ estadocuenta:LRV|1-0|<expediente>|120.5|120.5", "+ control:<folio>+1", "- control:<folio>+0",
              "+ controlexpedientes:LRV|<numero>+1", "- controlexpedientes:LRV|<numero>+0", "- anterior:<anterior>|AU",
              "+ anterior:<anterior>|IM"})
            QVERIFY2(m_importacion.contains(QLatin1String(f)), f);
        QVERIFY(
            m_importacion.join(' ').contains(QStringLiteral("+ expedientes:LRV|<expediente>|<folio>|<anterior>|AU")));

        m_pasos = m_bases->registrados();
        m_pasos << Paso{QStringLiteral("final"), QStringLiteral("AVISO"), 1};
        const QStringList nombres = kadmo::test::nombresDe(m_pasos);
        qInfo().noquote() << "steps:" << nombres.join(QStringLiteral(", "));
        QCOMPARE(nombres,
                 (QStringList{"clinica KDREGISTRA_ADMISION_P#1", "clinica KDREGISTRA_DATOSGENERALES_P#1",
                              "clinica KDREGISTRA_ANTECEDENTES_P#1", "clinica KDREGISTRA_EXPEDIENTES_P#1",
                              "clinica KDREGISTRA_ANTICIPO_ODO_P#1", "clinica KDREGISTRA_ANTICIPOS_A#1",
                              "clinica CONFIRMAR#1", "anterior MARCA#1", "anterior CONFIRMAR#1", "final AVISO#1"}));
        limpiarPasos();
    }

    void cleanupTestCase()
    {
        m_bases.reset();
        m_inst.reset();
    }

    void killedAtEachStep_data() { kadmo::test::filaPorPaso(m_pasos); }
    void killedAtEachStep()
    {
        QFETCH(int, indice);
        const Paso paso = m_pasos.at(indice);
        const Anterior a = nuevoAnterior();
        const int folio = contadorAdmision().toInt();
        const int numero = contadorExpediente().toInt();
        const QStringList antes = foto();
        limpiarPasos();
        const bool alFinal = paso.base == QLatin1String("final");
        auto c = hijo(a, alFinal);
        const QString fallo = m_bases->matarEn(*c, paso, QStringLiteral("PASO final"));
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        limpiarPasos();

        // Up to the clinic's commit nothing is left, the counters where they were and the
        // old file importable; after it the whole import, the mark only once it committed.
        const QString expediente = expedienteDelFolio(folio);
        const QStringList hecho = cambios(antes, foto(), a, folio, numero, expediente);
        if (paso.base == QLatin1String("clinica")) {
            QCOMPARE(expediente, QString());
            QCOMPARE(hecho, QStringList());
            return;
        }
        if (alFinal) {
            QCOMPARE(hecho, m_importacion);
            return;
        }
        QStringList sinMarca = m_importacion;
        sinMarca.removeAll(QStringLiteral("- anterior:<anterior>|AU"));
        sinMarca.removeAll(QStringLiteral("+ anterior:<anterior>|IM"));
        QCOMPARE(hecho, sinMarca);

        // Imported again from the look-up, as the user would after the restart: refused by
        // its old number, nothing written.
        const QStringList despues = foto();
        auto otra = hijo(a, false);
        QVERIFY(otra->start());
        QVERIFY2(!otra->waitForLine(QStringLiteral("FIN"), 60000).isEmpty(), qPrintable(otra->errors()));
        QVERIFY(otra->waitForExit(10000));
        const QString noImportado = otra->lines().filter(QStringLiteral("NOIMPORTADO ")).value(0);
        QVERIFY2(noImportado.contains(QStringLiteral("El expediente %1 ya fue importado como el expediente %2")
                                          .arg(a.expediente, expediente)),
                 qPrintable(otra->lines().join('\n')));
        QCOMPARE(foto(), despues);
        limpiarPasos();
    }
};

KADMO_TEST_MAIN(TestImportacionInterrumpida)
#include "test_importacion_interrumpida.moc"
