// The cashier-income module: the cash cut's sums over a few notes, its work tables,
// its calculated fields, and the cash boxes.
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"

using kadmo::DbError;
using kadmo::test::TestInstallation;

namespace {

// A fixed day lets the tests ask for the same notes on any date, and for the day after as one
// without notes.
const QDate kDia(2024, 3, 15);
// An invalid QVariant is bound as SQL NULL, which is how a note leaves a payment form empty rather
// than zero.
const QVariant kNull;

void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

// A note of box `caja` on kDia with its payment forms, in this order: pesos, dollars,
// cheque, card, grant, complementary, benefit, dollar cheque.
void nota(int caja, int numero, const QString& status, const QString& usuario, double tipoCambio,
          const QVariantList& formas, int matricula = 0)
{
    // The header and its payment row share box and note number. importe_tot is 100 whatever the
    // forms add up to, and the user is stored in capto. A matricula of 0 means a note without a
    // student.
    clinica(QStringLiteral("insert into registrovtas (num_caja, nota_vta, fecha, status, capto, importe_tot,"
                           " tipocambio, matricula, tipo_vta) values (?, ?, ?, ?, ?, ?, ?, ?, 'CONTADO')"),
            {caja, numero, kDia, status, usuario, 100.0, tipoCambio, matricula});
    // Box and number plus the eight forms fill the ten marks below, so `formas` must hold exactly
    // eight values.
    QVariantList v = {caja, numero};
    v += formas;
    clinica(QStringLiteral("insert into formapago (num_caja, nota_vta, pesos, dolares, cheque, credito, beca,"
                           " complementaria, prestacion, chequedll) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            v);
}

// Values are set by position, so the list must follow the order of the query's own parameters:
// Qry405_4 takes box, day, user, while Qry405 takes day, box, user. The list may not be longer
// than the parameters; an empty one just reads the dataset again.
void reopen(kadmo::Dataset* ds, const QVariantList& values)
{
    ds->close();
    const QList<kadmo::Param*> params = ds->params();
    for (int i = 0; i < values.size(); ++i)
        params.at(i)->setValue(values.at(i));
    ds->open();
}

double f(kadmo::Dataset* ds, const char* name) { return ds->fieldByName(QLatin1String(name)).asFloat(); }

} // namespace

class TestDmIngresosCaja : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;
    // Borrowed from m, and valid only until cleanupTestCase().
    TDMIngresosCaja* ic = nullptr;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        ic = m->ingresos.get();
        m->publicar();
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    // Payment forms leave the amounts they do not use empty; one empty amount must not
    // empty the sums of the others. Cancelled notes and other users' notes stay out.
    void cashCutSums()
    {
        // Each test that adds notes uses a box of its own, 7, 8 or 9, so none of them counts
        // another's notes.
        const int caja = 7;
        nota(caja, 1, "GE", "CAJERO", 17.5, {100.0, kNull, kNull, kNull, kNull, kNull, kNull, kNull});
        nota(caja, 2, "GE", "CAJERO", 17.5, {kNull, 0.0, 0.0, 250.0, 0, 0.0, 0.0, 0.0});
        // The cancelled note carries 999 in nearly all forms and 9 in the grant, so a single
        // amount leaking into a sum would show at once.
        nota(caja, 3, "CA", "CAJERO", 17.5, {999.0, 999.0, 999.0, 999.0, 9, 999.0, 999.0, 999.0});
        nota(caja, 4, "GE", "OTRO", 17.5, {500.0, kNull, kNull, kNull, kNull, kNull, kNull, kNull});
        // The only counted note at another rate, and the only one with dollars and a dollar
        // cheque; the checks per rate depend on it.
        nota(caja, 5, "GE", "CAJERO", 18.0, {0.0, 10.0, 20.0, kNull, 1, 2.5, 30.0, 5.0});

        // Notes 1, 2 and 5 count. Note 1 has only pesos and note 2 has no pesos, so adding the
        // columns without treating empty amounts as zero would lose one or the other.
        reopen(ic->Qry405_4, {caja, kDia, "CAJERO"});
        QCOMPARE(f(ic->Qry405_4, "SUM"), 100.0);   // pesos
        QCOMPARE(f(ic->Qry405_4, "SUM_1"), 10.0);  // dollars
        QCOMPARE(f(ic->Qry405_4, "SUM_2"), 20.0);  // cheque
        QCOMPARE(f(ic->Qry405_4, "SUM_3"), 250.0); // card
        // 100 in pesos from note 1 and 20 in cheque from note 5, so the two forms are added across
        // notes.
        QCOMPARE(f(ic->Qry405_4, "SUM_4"), 120.0); // pesos + cheque
        // 388.5 in all. Dollars and dollar cheques enter at face value, not converted to pesos,
        // and the benefit of 30 is left out.
        QCOMPARE(f(ic->Qry405_4, "SUM_5"), 100.0 + 250.0 + 10.0 + 5.0 + 20.0 + 1.0 + 2.5);
        QCOMPARE(f(ic->Qry405_4, "SUM_6"), 30.0); // benefit
        QCOMPARE(f(ic->Qry405_4, "SUM_7"), 5.0);  // dollar cheque
        QCOMPARE(f(ic->Qry405_4, "SUM_8"), 2.5);  // complementary
        QCOMPARE(ic->Qry405_4->fieldByName("SUM").displayFormat(), QStringLiteral("$#,##0.00"));

        reopen(ic->Qry405, {kDia, caja, "CAJERO"});
        // The first and last of the user's issued notes, 1 and 5.
        QCOMPARE(ic->Qry405->fieldByName("MAX").asInteger(), 5);
        QCOMPARE(ic->Qry405->fieldByName("MIN").asInteger(), 1);

        // Per rate of the issued notes: the 17.5 notes carry no dollars, the 18.0 one ten.
        reopen(ic->ConsultaDolares, {caja, kDia, "CAJERO"});
        // One row for each rate, not for each note: notes 1 and 2 share the 17.5 row.
        QCOMPARE(ic->ConsultaDolares->recordCount(), 2);
        QVERIFY(ic->ConsultaDolares->locate("TIPOCAMBIO", 18.0));
        QCOMPARE(f(ic->ConsultaDolares, "DOLARES"), 10.0);
        // 10 dollars at 18.0 give 180; the dollar cheque of 5 is not part of this sum.
        QCOMPARE(f(ic->ConsultaDolares, "SUMA"), 180.0);
        // What the dollars and the dollar cheques are worth in pesos over their face value.
        QCOMPARE(f(ic->ConsultaDolares, "COMPLEMENTARIA"), (10.0 + 5.0) * 18.0 - (10.0 + 5.0));
        QCOMPARE(f(ic->ConsultaDolares, "CHEQUEDLL"), 5.0);

        clinica("insert into detallepago (num_caja, nota_vta, idtipo, importe) values (?, 1, 10, 40)", {caja});
        clinica("insert into detallepago (num_caja, nota_vta, idtipo, importe) values (?, 3, 10, 70)", {caja});
        clinica("insert into detallepago (num_caja, nota_vta, idtipo, importe) values (?, 5, 2, 15)", {caja});
        reopen(ic->Qry405_10, {caja, kDia, "CAJERO"});
        // Only the 40 of note 1 counts: the 70 hangs on the cancelled note 3, and the 15 of note 5
        // has type 2 instead of 10.
        QCOMPARE(f(ic->Qry405_10, "SUM"), 40.0);

        // A day without notes gives one row whose sums are empty.
        reopen(ic->Qry405_4, {caja, kDia.addDays(1), "CAJERO"});
        // So a record count of 1 does not prove that there were notes; a caller has to ask whether
        // the sum is empty.
        QCOMPARE(ic->Qry405_4->recordCount(), 1);
        QVERIFY(ic->Qry405_4->fieldByName("SUM").isNull());
    }

    // The receipt report's name: the student's id and a blank before the name when the
    // note has a student.
    void receiptReportName()
    {
        const int caja = 8;
        nota(caja, 1, "GE", "CAJERO", 17.5, {100.0, kNull, kNull, kNull, kNull, kNull, kNull, kNull}, 0);
        nota(caja, 2, "GE", "CAJERO", 17.5, {100.0, kNull, kNull, kNull, kNull, kNull, kNull, kNull}, 1234567);
        const QString lineas
            = QStringLiteral("insert into detallevtas (num_caja, nota_vta, codigo, tipo_prod, cve_prod,"
                             " cant, precio) values (?, ?, ?, 1, 1, ?, 150)");
        // One line for each note, with the same product code but quantities 1 and 2, so that the
        // sums of the two notes can be told apart.
        clinica(lineas, {caja, 1, 1001, 1.0});
        clinica(lineas, {caja, 2, 1001, 2.0});
        const QString corte
            = QStringLiteral("insert into cortedetallado (num_caja, nota_vta, nombre, tipo_pago, importe,"
                             " usuario) values (?, ?, ?, 'EFECTIVO', 100, 'CAJERO')");
        clinica(corte, {caja, 1, QStringLiteral("JUAN PÉREZ")});
        clinica(corte, {caja, 2, QStringLiteral("ANA LÓPEZ")});
        clinica(corte, {caja, 3, QStringLiteral("SIN NOTA")}); // no header: the name alone, no lines

        reopen(ic->Qry405_5, {"CAJERO", caja});
        QCOMPARE(ic->Qry405_5->recordCount(), 3);
        QVERIFY(ic->Qry405_5->findField("SUM_1"));
        const QStringList expected
            = {QStringLiteral("JUAN PÉREZ"), QStringLiteral("1234567 ANA LÓPEZ"), QStringLiteral("SIN NOTA")};
        // Record numbers start at 1 and the list at 0, hence i + 1. The name belongs to the
        // current row, so the dataset must stand on the record before the field is read. The
        // expected order is that of the note numbers.
        for (int i = 0; i < expected.size(); ++i) {
            ic->Qry405_5->setRecNo(i + 1);
            QCOMPARE(ic->Qry405_5->fieldByName("CLNombre").asString(), expected.at(i));
        }
        ic->Qry405_5->setRecNo(2);
        // The quantity sold, 2 pieces, and not the amount of 2 times 150.
        QCOMPARE(f(ic->Qry405_5, "SUM_1"), 2.0);
        QVERIFY(ic->Qry405_5->fieldByName("CODIGO").isNull() == false);
        ic->Qry405_5->setRecNo(3);
        // A cut row without sale lines is still listed, with the line's columns empty.
        QVERIFY(ic->Qry405_5->fieldByName("CODIGO").isNull());
    }

    // The cut appends its detail rows and its totals row, each applied at once.
    void workTablesAppendAndApply()
    {
        const int caja = 9;
        // The note carries kDia. The work rows below are given no date, yet Pesos is asked for by
        // day at the end.
        nota(caja, 1, "GE", "CAJERO", 17.5, {100.0, kNull, kNull, kNull, kNull, kNull, kNull, kNull});

        kadmo::Dataset* det = ic->CorteDetallado;
        det->close();
        det->open();
        det->append();
        det->fieldByName("NUM_CAJA").setAsInteger(caja);
        det->fieldByName("NOTA_VTA").setAsInteger(1);
        det->fieldByName("NOMBRE").setAsString(QStringLiteral("JUAN PÉREZ"));
        det->fieldByName("TIPO_PAGO").setAsString(QStringLiteral("EFECTIVO"));
        det->fieldByName("IMPORTE").setAsFloat(100);
        det->fieldByName("USUARIO").setAsString(QStringLiteral("CAJERO"));
        det->post();
        // post() alone must write the row, as no apply step follows. The later reads go through
        // other datasets, so they see only what reached the database.
        QVERIFY(!det->updatesPending());

        kadmo::Dataset* tot = ic->Totales;
        tot->close();
        tot->open();
        tot->append();
        tot->fieldByName("NUM_CAJA").setAsInteger(caja);
        tot->fieldByName("USUARIO").setAsString(QStringLiteral("CAJERO"));
        tot->fieldByName("SUMAPESOS").setAsFloat(100);
        tot->fieldByName("SUMATODO").setAsFloat(100);
        tot->post();
        QVERIFY(!tot->updatesPending());

        reopen(ic->Qry405_5, {"CAJERO", caja});
        QCOMPARE(ic->Qry405_5->recordCount(), 1);
        QCOMPARE(ic->Qry405_5->fieldByName("TIPO_PAGO").asString(), QStringLiteral("EFECTIVO"));

        reopen(ic->Pesos, {"CAJERO", caja, kDia});
        QCOMPARE(ic->Pesos->recordCount(), 1);
        QCOMPARE(f(ic->Pesos, "SUMAPESOS"), 100.0);
        // Emptiness is checked apart from the value, because a reading of 0.0 alone might not tell
        // a zero from an empty field.
        QVERIFY(!ic->Pesos->fieldByName("CLAnticipadas").isNull());
        QCOMPARE(f(ic->Pesos, "CLAnticipadas"), 0.0);
        reopen(ic->Pesos, {"CAJERO", caja, kDia.addDays(1)});
        // Unlike Qry405_4, which gives one row of empty sums for such a day, this query gives no
        // row at all.
        QVERIFY(ic->Pesos->isEmpty());
    }

    // The note counter is written back only while it still holds the value read.
    void noteCounterRefusesAStaleValue()
    {
        kadmo::Dataset* caja = ic->DatosCaja1;
        reopen(caja, {1});
        QCOMPARE(caja->fieldByName("ORIGEN").asString(), QStringLiteral("ING")); // read as CHAR(3)
        // Later numbers are counted from the value found, so the test does not depend on where the
        // demo counter starts.
        const int leido = caja->fieldByName("NOTA_VTA").asInteger();
        // The stored number is still the one read, so this write is accepted. With 10 read, 11 is
        // stored.
        caja->edit();
        caja->fieldByName("NOTA_VTA").setAsInteger(leido + 1);
        caja->post();
        reopen(caja, {1});
        QCOMPARE(caja->fieldByName("NOTA_VTA").asInteger(), leido + 1);
        QCOMPARE(caja->fieldByName("ORIGEN").asString(), QStringLiteral("ING"));

        // Another workstation takes the next number meanwhile.
        clinica("update datoscaja set nota_vta = ? where num_caja = 1", {leido + 2});
        caja->edit();
        caja->fieldByName("NOTA_VTA").setAsInteger(leido + 2);
        // The post looks for a row with 11 and finds 12, so it is refused, even though the number
        // it wants to write is the same 12. Without this refusal two workstations could hand out
        // one note number.
        QVERIFY_THROWS_EXCEPTION(DbError, caja->post());
        // Drops the refused change, so that it is no longer pending when the dataset is read again
        // below.
        caja->cancelUpdates();
        reopen(ic->DatosCaja2, {});
        QVERIFY(ic->DatosCaja2->locate("NUM_CAJA", 1));
        // Read through a second dataset: the other workstation's number has survived.
        QCOMPARE(ic->DatosCaja2->fieldByName("NOTA_VTA").asInteger(), leido + 2);
        reopen(ic->DatosCaja1, {1});
        QCOMPARE(ic->DatosCaja1->fieldByName("ORIGEN").asString(), QStringLiteral("ING")); // the column kept its text
    }

    void boxBanksLookUpTheFinanceBanks()
    {
        reopen(ic->DatosCaja, {"1"});
        QVERIFY(ic->DatosCaja->locate("NUM_CAJA", 1));
        // Box 1 points to bank 1 for one lookup and to bank 2 for the other; bank 2 is also the
        // only one that BancosDL lists in the finance module.
        QCOMPARE(ic->DatosCaja->fieldByName("LKBancoMN").asInteger(), 1);
        QCOMPARE(ic->DatosCaja->fieldByName("LKBancoDL").asInteger(), 2);
    }

    void beneficiaryClassesOfAHolderClass_data()
    {
        QTest::addColumn<int>("titular");
        QTest::addColumn<QList<int>>("clases");
        QTest::newRow("empleado") << 2 << QList<int>{3};
        QTest::newRow("sin beneficiarios") << 1 << QList<int>{};
        // 12 ends in the digit of class 2, so a comparison by a single digit would wrongly return
        // class 3 here.
        QTest::newRow("dos cifras") << 12 << QList<int>{};
    }
    void beneficiaryClassesOfAHolderClass()
    {
        QFETCH(int, titular);
        QFETCH(QList<int>, clases);
        reopen(ic->PrestacionBeneficio, {titular});
        QList<int> got;
        for (ic->PrestacionBeneficio->first(); !ic->PrestacionBeneficio->eof(); ic->PrestacionBeneficio->next())
            got << ic->PrestacionBeneficio->fieldByName("PRESTACION").asInteger();
        QCOMPARE(got, clases);
        // Two characters, enough for a class such as 12. The size belongs to the field, so it is
        // checked even when no row was found.
        QCOMPARE(ic->PrestacionBeneficio->fieldByName("BENEFICIARIO").size(), 2);
    }
};

KADMO_TEST_MAIN(TestDmIngresosCaja)
#include "test_dmingresoscaja.moc"
