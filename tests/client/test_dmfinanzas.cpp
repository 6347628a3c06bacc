// The finance module: the chart of accounts as five linked levels limited to the
// income paths, and the banks with their stored filter and programmes.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/dmsupport.h"
#include "client/install/installation.h"

using kadmo::test::TestInstallation;

namespace {

void finanzas(const QString& sql) { TestInstallation::exec(Installation::financeDatabase(), sql); }

// Record numbers start at 1 and the values keep the dataset's order, so a comparison checks the
// sorting as well as the content. An empty dataset gives an empty list. The chart test calls
// next() on cgenero right after this and relies on its current row being unchanged.
QList<int> column(kadmo::Dataset* ds, const char* name)
{
    QList<int> values;
    for (int i = 1; i <= ds->recordCount(); ++i)
        values << ds->valueAt(i, QLatin1String(name)).toInt();
    return values;
}

} // namespace

class TestDmFinanzas : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // Borrowed from m, so it must not be used after cleanupTestCase().
    TDMFinanzas* fin = nullptr;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        // Besides the demo's 1-1-1-1-1 and 4-1-1-1-1: an income path 4-2-1-1-1, a group
        // 4-3 and a first level 9 that no path of cg_matrizdi uses.
        for (
            const char* sql : {
                "insert into cg_genero (generoid, descripcion) values (9, 'ORDEN')",
                "insert into cg_grupo (generoid, grupoid, descripcion) values (9, 1, 'ORDEN 1')",
                "insert into cg_grupo (generoid, grupoid, descripcion) values (4, 2, 'OTROS INGRESOS')",
                "insert into cg_grupo (generoid, grupoid, descripcion) values (4, 3, 'NO USADO')",
                "insert into cg_rubro (generoid, grupoid, cgrubroid, descripcion) values (4, 2, 1, 'DONATIVOS')",
                "insert into cg_cuenta (generoid, grupoid, cgrubroid, cuentaid, descripcion) values (4, 2, 1, 1, 'DONATIVOS')",
                "insert into cg_subcta (generoid, grupoid, cgrubroid, cuentaid, subctaid, descripcion, nomenclatura)"
                " values (4, 2, 1, 1, 1, 'DONATIVOS EN ESPECIE', '4-2-1-1-1')",
                "insert into cg_matrizdi (generoid_a, grupoid_a, cgrubroid_a, cuentaid_a, subctaid_a) values (4, 2, 1, 1, 1)",
            })
            finanzas(QLatin1String(sql));
        m = std::make_unique<kadmo::test::Modulos>();
        fin = m->finanzas.get();
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    void chartOfAccountsFollowsTheLevelAbove()
    {
        // All five levels are closed so that cgrupo can be opened alone, with no row above it to
        // follow.
        for (kadmo::Dataset* d : {fin->cgenero, fin->cgrupo, fin->crubro, fin->ccuenta, fin->csubcta})
            d->close();
        fin->cgrupo->open();
        QVERIFY(fin->cgrupo->isEmpty()); // no current first-level row yet
        fin->cgrupo->close();

        // Opened from the top down, because each level takes its key from the current row of the
        // level above.
        for (kadmo::Dataset* d : {fin->cgenero, fin->cgrupo, fin->crubro, fin->ccuenta, fin->csubcta})
            d->open();
        // First level 9 has a group but no path in cg_matrizdi, so it is left out. The dataset
        // stands on 1, and the levels below have already followed it down to 1-1-1-1-1.
        QCOMPARE(column(fin->cgenero, "GENEROID"), (QList<int>{1, 4}));
        QCOMPARE(column(fin->cgrupo, "GRUPOID"), (QList<int>{1}));
        QCOMPARE(fin->csubcta->fieldByName("NOMENCLATURA").asString(), QStringLiteral("1-1-1-1-1"));

        // Moving the top level alone is enough to bring the four below along. Group 4-3 is missing
        // because no path uses it, and each lower level lands on its first row, hence 4-1-1-1-1.
        fin->cgenero->next();
        QCOMPARE(column(fin->cgrupo, "GRUPOID"), (QList<int>{1, 2}));
        QCOMPARE(fin->csubcta->fieldByName("NOMENCLATURA").asString(), QStringLiteral("4-1-1-1-1"));

        // From 4-1 to 4-2: only the branch inserted in initTestCase() hangs below it, one row at
        // each level.
        fin->cgrupo->next();
        QCOMPARE(fin->crubro->recordCount(), 1);
        QCOMPARE(fin->crubro->fieldByName("DESCRIPCION").asString(), QStringLiteral("DONATIVOS"));
        QCOMPARE(fin->csubcta->recordCount(), 1);
        QCOMPARE(fin->csubcta->fieldByName("NOMENCLATURA").asString(), QStringLiteral("4-2-1-1-1"));

        kadmo::Dataset* sss = fin->csubsubcta;
        sss->close();
        // This dataset gets its five keys by hand. The chart stands on 4-2-1-1-1 at this point,
        // yet the rows read are those of 1-1-1-1-1.
        for (const char* p : {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID", "SUBCTAID"})
            sss->paramByName(QLatin1String(p)).setValue(1);
        sss->open();
        QCOMPARE(column(sss, "SUBSUBCTAID"), (QList<int>{1, 2}));
        sss->close();
        // Only the first key changes, so the path asked for is 9-1-1-1-1, which has no rows.
        sss->paramByName(QStringLiteral("GENEROID")).setValue(9);
        sss->open();
        QVERIFY(sss->isEmpty());
    }

    void banksFilterAndProgrammes()
    {
        kadmo::Dataset* bancos = fin->Bancos;
        QVERIFY(!dm::autoEdit(bancos));
        QVERIFY(dm::autoEdit(fin->UsuarioID));
        bancos->close();
        // Sets a known starting state, whatever the filter was before. The record count follows
        // the filter: 2 banks without it, 1 with it.
        bancos->setFiltered(false);
        bancos->open();
        QCOMPARE(bancos->recordCount(), 2);
        bancos->setFiltered(true);
        QCOMPARE(column(bancos, "BANCOID"), (QList<int>{1}));
        // The filter has to be off again, since bank 2, located further down, is hidden by it.
        bancos->setFiltered(false);
        QCOMPARE(bancos->recordCount(), 2);

        kadmo::Dataset* progs = fin->BancoPrograma;
        progs->close();
        progs->open();
        // The programmes were opened before this move, so it also shows that they follow the
        // current bank and list only those of bank 2.
        QVERIFY(bancos->locate("BANCOID", 2));
        QCOMPARE(column(progs, "BANCOID"), (QList<int>{2}));
        progs->append();
        progs->fieldByName("BANCOID").setAsInteger(2);
        progs->fieldByName("PROGRAMAID").setAsInteger(13);
        progs->post();
        // post() has already written the row; nothing waits for a separate apply step. The
        // refresh() below then reads it back from the database.
        QVERIFY(!progs->updatesPending());
        progs->refresh();
        QCOMPARE(column(progs, "PROGRAMAID"), (QList<int>{12, 13}));
        // The new row is located again because remove() deletes whichever row is current. Its
        // removal leaves the bank with programme 12 alone, as before the append.
        QVERIFY(progs->locate("PROGRAMAID", 13));
        progs->remove();
        progs->refresh();
        QCOMPARE(column(progs, "PROGRAMAID"), (QList<int>{12}));

        fin->BancosDL->close();
        fin->BancosDL->open();
        QCOMPARE(column(fin->BancosDL, "BANCOID"), (QList<int>{2}));
        // This list of banks can be read but refuses to go into edit mode.
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError, fin->BancosDL->edit());
    }
};

KADMO_TEST_MAIN(TestDmFinanzas)
#include "test_dmfinanzas.moc"
