// The local module's sale-line work table and connection rows, and the previous
// system's file search.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"

using kadmo::DbError;
using kadmo::test::TestInstallation;

class TestDmLocal : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    // Destroyed before the installation, being declared after it; cleanupTestCase() keeps the same
    // order.
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    // The payment window's lines: appended, changed and removed, each applied at once
    // by (TIPO_PROD, CVE_PROD); the key shows through the area's price list.
    void saleLinesWorkTable()
    {
        // LKClave of the sale lines is looked up in this price list, so the list must be open, and
        // on area 2, before the lines are read.
        kadmo::Dataset* precios = m->ingresos->ListaPrecios;
        precios->close();
        precios->paramByName(QStringLiteral("TIPO_PROD")).setAsInteger(2);
        precios->open();

        kadmo::Dataset* lineas = m->local->FBDetalleVtas;
        lineas->close();
        lineas->open();
        // The counts below are exact, so the test needs the work table to start empty.
        QVERIFY(lineas->isEmpty());
        // Product 2 is in the area's price list and product 9 is not, which gives one lookup that
        // finds its row and one that does not.
        for (int cve : {2, 9}) {
            lineas->append();
            lineas->fieldByName("TIPO_PROD").setAsInteger(2);
            lineas->fieldByName("CVE_PROD").setAsInteger(cve);
            lineas->fieldByName("DESCRIPCION").setAsString(QStringLiteral("APERTURA DE EXPEDIENTE INFANTIL"));
            lineas->fieldByName("CANT").setAsInteger(1);
            lineas->fieldByName("PRECIO").setAsFloat(100);
            lineas->fieldByName("TOTAL").setAsFloat(100);
            lineas->post();
            QVERIFY(!lineas->updatesPending());
        }
        // Closing and opening reads the lines from the database again, so the count shows that
        // both were stored and not merely held in memory.
        lineas->close();
        lineas->open();
        QCOMPARE(lineas->recordCount(), 2);
        QVERIFY(lineas->locate("CVE_PROD", 2));
        QCOMPARE(lineas->fieldByName("LKClave").asInteger(), 2);
        // The change is posted before the move to the other line, so each action touches one row:
        // product 2 gets quantity 3, product 9 is removed.
        lineas->edit();
        lineas->fieldByName("CANT").setAsInteger(3);
        lineas->post();
        QVERIFY(lineas->locate("CVE_PROD", 9));
        QVERIFY(lineas->fieldByName("LKClave").isNull()); // not in this area's price list
        lineas->remove();
        lineas->close();
        lineas->open();
        QCOMPARE(lineas->recordCount(), 1);
        // The one line left has the changed quantity, so neither the update nor the delete hit the
        // wrong key.
        QCOMPARE(lineas->fieldByName("CANT").asInteger(), 3);
    }

    void connectionRowsReadOnlyCopy()
    {
        kadmo::Dataset* rows = m->local->Firebird1;
        rows->close();
        rows->open();
        QCOMPARE(rows->recordCount(), 2);
        // Changing a row and adding one are refused separately, so both ways of writing are tried.
        QVERIFY_THROWS_EXCEPTION(DbError, rows->edit());
        QVERIFY_THROWS_EXCEPTION(DbError, rows->append());
    }

    // Cancelled files of the previous system are never listed; the balances of a file
    // leave out spent advances and cancelled notes; a file's status can be written.
    void previousSystemFiles()
    {
        const QString db = Installation::previousDatabase();
        // File 1 is open and file 2 cancelled. Both also have 'CA' in centro, where it is not the
        // cancelled status, so a filter on the wrong column would drop file 1 too. The three
        // advances all belong to file 1: N1 still has 120, N2 is spent, and N3 has 80 left but its
        // note is cancelled.
        for (
            const char* sql : {
                "insert into admision (folio, fecha, status) values (1, '2020-01-10', 'AU')",
                "insert into admision (folio, fecha, status) values (2, '2020-01-11', 'AU')",
                "insert into datosgenerales (folio, paterno, materno, paciente, edad) values (1, 'RUIZ', 'SOTO', 'ANA', 30)",
                "insert into datosgenerales (folio, paterno, materno, paciente, edad) values (2, 'RUIZ', 'MENA', 'LUIS', 40)",
                "insert into expedientes (expediente, centro, status, folio) values ('00001/20', 'CA', 'PD', 1)",
                "insert into expedientes (expediente, centro, status, folio) values ('00002/20', 'CA', 'CA', 2)",
                "insert into registrovtas (nota_vta, fecha, status) values ('N1', '2020-02-01', 'GE')",
                "insert into registrovtas (nota_vta, fecha, status) values ('N2', '2020-02-02', 'GE')",
                "insert into registrovtas (nota_vta, fecha, status) values ('N3', '2020-02-03', 'CA')",
                "insert into anticipos (nota_vta, expediente, importe_tot, saldo) values ('N1', '00001/20', 500, 120)",
                "insert into anticipos (nota_vta, expediente, importe_tot, saldo) values ('N2', '00001/20', 300, 0)",
                "insert into anticipos (nota_vta, expediente, importe_tot, saldo) values ('N3', '00001/20', 300, 80)",
            })
            TestInstallation::exec(db, QLatin1String(sql));

        TDMOdoAnterior& anterior = *m->anterior;
        kadmo::Dataset* adm = anterior.ConsultaAdmision;
        // Both patients are called RUIZ and the other two patterns match any name, so only the
        // status can keep file 2 out of the result.
        adm->paramByName(QStringLiteral("PATERNO")).setAsString(QStringLiteral("%RUIZ%"));
        adm->paramByName(QStringLiteral("MATERNO")).setAsString(QStringLiteral("%"));
        adm->paramByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("%"));
        adm->open();
        QCOMPARE(adm->recordCount(), 1);
        QCOMPARE(adm->fieldByName("EXPEDIENTE").asString(), QStringLiteral("00001/20"));
        QCOMPARE(adm->fieldByName("PACIENTE").asString(), QStringLiteral("ANA"));

        kadmo::Dataset* saldos = anterior.ConsultaAnticipos;
        // The file number comes from the row just found, so this query depends on adm standing on
        // a file.
        saldos->paramByName(QStringLiteral("EXPEDIENTE")).setValue(adm->fieldByName("EXPEDIENTE").value());
        saldos->open();
        // N2 drops out for its balance of 0 and N3 for its cancelled note, although N3 still has
        // 80.
        QCOMPARE(saldos->recordCount(), 1);
        QCOMPARE(saldos->fieldByName("NOTA_VTA_1").asString(), QStringLiteral("N1"));
        // The status of the file, PD, and not that of the note, which is GE.
        QCOMPARE(saldos->fieldByName("STATUS_1").asString(), QStringLiteral("PD"));
        QCOMPARE(saldos->fieldByName("SALDO").asFloat(), 120.0);

        kadmo::Dataset* st = anterior.ExpStatus;
        st->paramByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("IM"));
        st->paramByName(QStringLiteral("EXP")).setAsString(QStringLiteral("00001/20"));
        // An update returns no rows, so it is executed rather than opened. One affected row means
        // that the file number picked out exactly one file.
        st->execSql();
        QCOMPARE(st->rowsAffected(), 1);
        // adm is still open with the old status, and only reading it again shows the new one. The
        // file stays listed, since IM is not the cancelled status.
        adm->refresh();
        QCOMPARE(adm->fieldByName("STATUS").asString(), QStringLiteral("IM"));
    }
};

KADMO_TEST_MAIN(TestDmLocal)
#include "test_dmlocal.moc"
