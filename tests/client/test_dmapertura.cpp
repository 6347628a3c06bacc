// Every dataset, statement and procedure call of the cashier-income, finance,
// student-registry, previous-system and local modules works on freshly created
// databases: queries open, statements and writing procedures are accepted by the engine.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "platform/data/storedproc.h"

#include <QSqlError>
#include <QSqlQuery>

using kadmo::DbError;
using kadmo::FieldType;

namespace {

// A value of the parameter's type that the demo catalogs answer to where they can.
QVariant plausible(const kadmo::Param& p)
{
    // Names are compared in upper case, so a parameter matches however the SQL spells it. The name
    // rules come before the type rules: CAMPUS gets the text "1" even when its type is an integer.
    const QString n = p.name().toUpper();
    if (n == QLatin1String("CAMPUS"))
        return QStringLiteral("1");
    if (n == QLatin1String("CD") || n == QLatin1String("CIUDAD"))
        return QStringLiteral("LRV");
    if (n == QLatin1String("USUARIO") || n == QLatin1String("USR"))
        return QStringLiteral("CAJERO");
    if (n == QLatin1String("PATERNO") || n == QLatin1String("MATERNO") || n == QLatin1String("NOMBRE"))
        return QStringLiteral("%");
    // Reached only when no name matched. Fractional types get 17.5 rather than a whole number, and
    // a type not listed falls back to the text "1", so the result is never an empty value.
    switch (p.dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return 1;
    case FieldType::Float:
    case FieldType::Numeric:
        return 17.5;
    case FieldType::Date:
        return QDate::currentDate();
    case FieldType::DateTime:
        return QDateTime::currentDateTime();
    default:
        return QStringLiteral("1");
    }
}

// Decides by the first word up to a blank, in lower case: "  UPDATE x set ..." gives "update".
// Anything else is treated as a query and is opened by the caller.
bool isStatement(const QString& sql)
{
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    return head == QLatin1String("update") || head == QLatin1String("delete") || head == QLatin1String("insert");
}

// Preparing makes the engine parse the text and check its tables and columns without changing a
// row. QFAIL returns from this helper only, so a caller must have nothing left to check
// afterwards; both callers simply return.
void prepareOnly(kadmo::Connection* c, const QString& sql)
{
    QSqlQuery q(c->database());
    if (!q.prepare(sql))
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(sql, q.lastError().text())));
}

} // namespace

class TestDmApertura : public QObject {
    Q_OBJECT

    std::unique_ptr<kadmo::test::TestInstallation> inst;
    // Declared after the installation, so the modules are destroyed before it even if
    // cleanupTestCase() does not run.
    std::unique_ptr<kadmo::test::Modulos> m;

    // The pointers still belong to m and are valid only between initTestCase() and
    // cleanupTestCase(). Qt Test runs initTestCase() before it asks for the data rows, so
    // everyDatasetWorks_data() may call this too.
    QList<DataModule*> modules() const
    {
        return {m->ingresos.get(), m->finanzas.get(), m->escolares.get(), m->anterior.get(), m->local.get()};
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<kadmo::test::TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    void everyDatasetWorks_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("dataset");
        // One row for each dataset the modules report, so a dataset added to a module is covered
        // without touching this test. The rows carry names, not pointers, and the tag
        // "module.dataset" tells which one failed.
        for (DataModule* mod : modules())
            for (kadmo::Dataset* d : mod->datasets())
                QTest::newRow(qPrintable(mod->objectName() + QLatin1Char('.') + d->name()))
                    << mod->objectName() << d->name();
    }
    void everyDatasetWorks()
    {
        QFETCH(QString, module);
        QFETCH(QString, dataset);
        DataModule* mod = nullptr;
        // The search does not stop at the first hit, so the five modules need distinct object
        // names; of two equal ones the later would be taken.
        for (DataModule* candidate : modules())
            if (candidate->objectName() == module)
                mod = candidate;
        QVERIFY(mod);
        kadmo::Dataset* ds = mod->dataset(dataset);
        QVERIFY(ds);
        QVERIFY(ds->connection());

        auto* proc = qobject_cast<kadmo::StoredProc*>(ds);
        // A procedure may lack SQL text because it is addressed by its procedure name. Among the
        // other datasets only Qry000 may be empty; one that lost its text fails on the comparison.
        if (!proc && ds->sql().isEmpty()) {
            QCOMPARE(dataset, QStringLiteral("Qry000")); // the scratch query: windows give it its text
            return;
        }
        try {
            if (proc) {
                proc->prepare();
                for (kadmo::Param* p : proc->inputParams())
                    p->setValue(plausible(*p));
                // No output parameters marks a procedure that writes, so it is prepared and not
                // run. The text gets one mark for each input: two inputs give "(?,?)". The values
                // set above play no part here.
                if (proc->outputParams().isEmpty()) {
                    QStringList marks;
                    for (int i = 0; i < proc->inputParams().size(); ++i)
                        marks << QStringLiteral("?");
                    prepareOnly(proc->connection(), QStringLiteral("EXECUTE PROCEDURE %1(%2)")
                                                        .arg(proc->storedProcName(), marks.join(QLatin1Char(','))));
                } else {
                    // A procedure with outputs returns rows, so it is really run with the
                    // plausible values.
                    proc->open();
                    QVERIFY(proc->active());
                }
                return;
            }
            // Running an update or delete with made-up values could change rows that later
            // datasets read from the same databases.
            if (isStatement(ds->sql())) {
                prepareOnly(ds->connection(), ds->sql());
                return;
            }
            for (kadmo::Param* p : ds->params())
                p->setValue(plausible(*p));
            // Closed first so that the query runs with the values just set. No row needs to be
            // found, since the values are only guesses; an open dataset with at least one field is
            // enough.
            ds->close();
            ds->open();
            QVERIFY(ds->active());
            QVERIFY(ds->fieldCount() > 0);
            ds->close();
        } catch (const DbError& e) {
            // Turns the engine's error into a failure of this one row, with the engine's own
            // message, instead of letting the exception leave the slot.
            QFAIL(qPrintable(e.message()));
        }
    }

    // The finance module's datasets defined on the clinic connection move with the rest;
    // the cashier's stay on the clinic connection in either engine.
    void bindingFollowsTheEngine()
    {
        for (kadmo::Dataset* d : m->ingresos->datasets())
            QCOMPARE(d->connection(), m->conexion->FBOdonto);
        for (kadmo::Dataset* d : {m->finanzas->Bancos, m->finanzas->BancosMN, m->finanzas->BancosDL,
                                  m->finanzas->BancoPrograma, m->finanzas->Qry000})
            QCOMPARE(d->connection(), m->conexion->FBFinanzas);
        for (kadmo::Dataset* d : m->local->datasets())
            QCOMPARE(d->connection(), m->conexion->FBLocal);
        QCOMPARE(m->escolares->Bposgrado->connection(), m->conexion->FBEscolares);
        QCOMPARE(m->anterior->Edo->connection(), m->conexion->FBCtrclinicas);

        // A separate instance, so that rebinding it leaves the shared finance module on the
        // connection checked above.
        TDMFinanzas finanzas(m->conexion.get());
        QCOMPARE(finanzas.Bancos->connection(), m->conexion->FBOdonto); // as defined, before the binding step
        finanzas.bindForEngine(QStringLiteral("Informix"), m->conexion->FBFinanzas, m->conexion->InfxFinanzas);
        // After the binding step all datasets of the module must have moved, not just the five
        // named above.
        for (kadmo::Dataset* d : finanzas.datasets())
            QCOMPARE(d->connection(), m->conexion->InfxFinanzas);
    }
};

KADMO_TEST_MAIN(TestDmApertura)
#include "test_dmapertura.moc"
