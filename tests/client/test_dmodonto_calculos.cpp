/*
 * Checks the texts that TDMOdonto derives from codes: calculated fields, the labels of the
 * statistics, and those labels on rows totalled by the database. The set-up seeds a few admissions
 * with known answers, builds the modules and then publishes a main window through FRM000, since
 * the services rule takes its area name from there. The label function is tested directly with
 * single codes and again through the datasets, which also covers the codes the procedures return
 * and their order.
 */
#include "datamodulesfixture.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"

#include <QDate>

using kadmo::test::TestInstallation;

namespace {

// Serves as the date of the seeded admissions and as both ends of the statistics range, so the
// totals do not depend on the current day.
const QDate kHoy(2025, 3, 14);

// An admission of the demo centre with the answers the statistics read.
void admision(int folio, const QVariant& sexo, const QVariant& lugar, const QVariant& habito)
{
    // Spreads one admission over three tables joined by the folio. Status and centre are fixed to
    // the values the statistics are asked for, and a null argument is stored as null, which later
    // counts as an unanswered question.
    const QString db = Installation::clinicDatabase();
    TestInstallation::exec(
        db, QStringLiteral("insert into admision (folio, fecha, status, centro) values (?, ?, 'AU', 'CA')"),
        {folio, kHoy});
    TestInstallation::exec(db, QStringLiteral("insert into datosgenerales (folio, sexo) values (?, ?)"), {folio, sexo});
    TestInstallation::exec(db, QStringLiteral("insert into antecedentes (folio, lugar, habito_cep) values (?, ?, ?)"),
                           {folio, lugar, habito});
}

} // namespace

class TestDMOdontoCalculos : public QObject {
    Q_OBJECT
private slots:
    // The totals in statisticsRows count exactly the four admissions made here, so adding one for
    // the same day and centre changes them.
    void initTestCase()
    {
        m_inst = std::make_unique<TestInstallation>(true);
        const QString db = Installation::clinicDatabase();
        // A class whose holder is X, which matches no class; its description has to come out
        // empty.
        TestInstallation::exec(
            db, "insert into prestaciones (prestacion, descripcion, beneficiario) values (7, 'OTRA', 'X')");
        TestInstallation::exec(db, "insert into prestamo_exp (matricula, campus, expediente, status, centro) "
                                   "values (1001, 'LRV', '00001/25', 'PR', 'CA')");
        // By sex this gives one unanswered, two F and one M. Places and brushing habits differ in
        // all four, so each of their groups totals 1.
        admision(1, "F", "5", "1");
        admision(2, "M", "0", "N");
        admision(3, "F", "2", QVariant());
        admision(4, QVariant(), QVariant(), "3");
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_main = std::make_unique<TFRM000>();
        m_main->Login.ServxCtro = "ADULTOS"; // the area the services-rules catalog chose
        // A borrowed pointer: m_main keeps ownership, and the global must be cleared before the
        // window is destroyed.
        FRM000 = m_main.get();
        // This dataset has no SQL until someone supplies it, so the loan row needs this text
        // first. The parameter is written mat here and set as MAT in the data, which relies on
        // names being matched without regard to case.
        m_modulos->odonto->PrestamoExp2->setSql("select * from prestamo_exp where matricula=:mat");
    }
    void cleanupTestCase()
    {
        // Cleared first so that the modules, which outlive the window by one line, cannot reach it
        // through a dangling global.
        FRM000 = nullptr;
        m_main.reset();
        m_modulos.reset();
        m_inst.reset();
    }

    // Key and value select the row whose calculated field is read. Class 1 is a holder itself and
    // has no description to fetch, class 3 shows the name of its holder, and class 7 points at a
    // holder that does not exist.
    void calculatedFields_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("holder class") << "Prestaciones" << QVariantMap{} << "PRESTACION" << QVariant(1) << "Descrip"
                                      << "";
        QTest::newRow("beneficiary class")
            << "Prestaciones" << QVariantMap{} << "PRESTACION" << QVariant(3) << "Descrip"
            << "EMPLEADO UNIVERSITARIO";
        QTest::newRow("holder that is not a class")
            << "Prestaciones" << QVariantMap{} << "PRESTACION" << QVariant(7) << "Descrip"
            << "";
        QTest::newRow("discount") << "Prestacionxserv" << QVariantMap{{"CENTRO", "CA"}, {"TIPO", 4}} << "PRESTACION"
                                  << QVariant(4) << "CLDescr"
                                  << "ALUMNO";
        QTest::newRow("clinic") << "AreaAtencionR" << QVariantMap{{"CD", "LRV"}} << "TIPO_PROD" << QVariant(3)
                                << "CLDescr"
                                << "INFANTIL";
        QTest::newRow("services rule") << "ClasifServicios" << QVariantMap{{"CD", "LRV"}, {"TIPO_PROD", 4}}
                                       << "TIPO_PROD" << QVariant(4) << "CLDescr"
                                       << "ADULTOS";
        QTest::newRow("loan") << "PrestamoExp2" << QVariantMap{{"MAT", 1001}} << "EXPEDIENTE" << QVariant("00001/25")
                              << "CLNombreCentro"
                              << "CLINICA ARBOLADA";
    }
    // Opens the dataset, moves to the wanted row and reads the calculated field there.
    void calculatedFields()
    {
        QFETCH(QString, dataset);
        QFETCH(QVariantMap, params);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TDMOdonto& dm = *m_modulos->odonto;
        kadmo::Dataset* ds = dm.dataset(dataset);
        ds->close();
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            ds->paramByName(it.key()).setValue(it.value());
        ds->open();
        QVERIFY(ds->locate(key, value));
        // Closed after the move, because calculating the rows passed on the way may have opened
        // it. Whatever state it has after the next line comes from reading this one field.
        dm.Prestaciones1->close();
        QCOMPARE(ds->fieldByName(field).asString(), expected);
        // An empty description must be reached without a look-up query, both for a class with no
        // holder and for a holder that is not a class.
        if (dataset == QLatin1String("Prestaciones") && expected.isEmpty())
            QVERIFY2(!dm.Prestaciones1->active(), "no query for a row without a holder class");
        ds->close();
    }

    // An empty code and an unknown code are different cases: for est_genero the first gives Sin
    // Registro and X gives an empty label. Codes are case-sensitive, and a dataset without a map
    // gives an empty label even for an empty code.
    void statisticsLabels_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("female") << "est_genero"
                                << "F"
                                << "Femenino";
        QTest::newRow("male, spelt as shown") << "est_genero"
                                              << "M"
                                              << "Maculino";
        QTest::newRow("no sex") << "est_genero"
                                << ""
                                << "Sin Registro";
        QTest::newRow("unknown sex") << "est_genero"
                                     << "X"
                                     << "";
        QTest::newRow("child") << "est_tipopaciente"
                               << "I"
                               << "Infantil";
        QTest::newRow("prevention") << "est_motivocons"
                                    << "1"
                                    << "Prevención";
        QTest::newRow("other reason") << "est_motivocons"
                                      << "8"
                                      << "Otro Motivo";
        QTest::newRow("reason outside") << "est_motivocons"
                                        << "9"
                                        << "";
        QTest::newRow("employer") << "est_ocupa"
                                  << "4"
                                  << "Patrón";
        QTest::newRow("does not know") << "est_atencion"
                                       << "X"
                                       << "No Sabe";
        QTest::newRow("place") << "est_lugarat"
                               << "0"
                               << "IMSS";
        QTest::newRow("no place") << "est_lugarat"
                                  << ""
                                  << "SIN REGISTRO";
        QTest::newRow("place outside") << "est_lugarat"
                                       << "8"
                                       << "";
        QTest::newRow("teeth") << "est_condientes"
                               << "R"
                               << "Regular";
        QTest::newRow("lower case is not a code") << "est_condientes"
                                                  << "r"
                                                  << "";
        QTest::newRow("soft tissue") << "est_condtejidos"
                                     << "B"
                                     << "Buena";
        QTest::newRow("brushing first") << "est_habitos"
                                        << "0"
                                        << "1 a 2 Veces";
        QTest::newRow("brushing never") << "est_habitos"
                                        << "3"
                                        << "No";
        QTest::newRow("brushing questionnaire code") << "est_habitos"
                                                     << "N"
                                                     << "";
        QTest::newRow("no brushing") << "est_habitos"
                                     << ""
                                     << "Sin Registro";
        QTest::newRow("tartar") << "est_tartaro"
                                << "S"
                                << "Si";
        QTest::newRow("age has no map") << "est_edad"
                                        << ""
                                        << "";
    }
    // Calls the static function directly, so no dataset has to be open; the dataset name chooses
    // the map and the code chooses the entry.
    void statisticsLabels()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(TDMOdonto::EtiquetaEstadistica(dataset, code), label);
    }

    // The labels on the rows the clinic database returns, in the client's order.
    void statisticsRows_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("rows"); // label:total in order
        // The unanswered group comes first, followed by the codes in ascending order: no value, F,
        // M.
        QTest::newRow("sex") << "est_genero"
                             << "CLSexo" << QStringList{"Sin Registro:1", "Femenino:2", "Maculino:1"};
        QTest::newRow("place") << "est_lugarat"
                               << "CLLugar" << QStringList{"SIN REGISTRO:1", "IMSS:1", "SSA:1", "CRUZ ROJA:1"};
        // The answers stored are 1, N, 3 and null. N arrives as No, yet the label function knows
        // No as code 3 and has nothing for N, so the procedure returns codes of its own rather
        // than the stored ones.
        QTest::newRow("brushing") << "est_habitos"
                                  << "CLHabitos"
                                  << QStringList{"Sin Registro:1", "1 a 2 Veces:1", "Más de 3 Veces:1", "No:1"};
    }
    // Start and end are the same day, so the range has to include both ends for anything to be
    // counted.
    void statisticsRows()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, label);
        QFETCH(QStringList, rows);
        kadmo::Dataset* ds = m_modulos->odonto->dataset(dataset);
        ds->close();
        ds->paramByName("P_FECHA_INI").setValue(kHoy);
        ds->paramByName("P_FECHA_FIN").setValue(kHoy);
        ds->paramByName("P_CIUDAD").setValue("LRV");
        ds->paramByName("P_CENTRO").setValue("CA");
        ds->paramByName("P_OPCION").setValue("1");
        ds->open();
        QStringList got;
        // Joins label and total row by row without sorting, so the comparison covers the order of
        // the groups too.
        for (ds->first(); !ds->eof(); ds->next())
            got << ds->fieldByName(label).asString() + ":" + ds->fieldByName("TOTAL").asString();
        QCOMPARE(got, rows);
    }

private:
    // Declared first and therefore destroyed last, after the window and the modules that work on
    // it.
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<TFRM000> m_main;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
};

KADMO_TEST_MAIN(TestDMOdontoCalculos)
#include "test_dmodonto_calculos.moc"
