/*
 * Runs the stored procedures of the clinic database against a real test installation and compares
 * both what they return and the rows they leave behind. One connection, set up once for the whole
 * run, serves the procedure calls and the plain SQL that prepares and checks data, so a check can
 * see work that is still uncommitted. Calls go through exec(), which turns a database error into
 * text, or select(), which turns a result set into lines of fields joined by a bar; expected
 * values are written in that same form. Before each test or data row, init() empties the working
 * tables and puts the counters back to 1.
 */
#include "queryrows.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/storedproc.h"
#include "testinstallation.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>
#include <utility>

using namespace kadmo;

namespace {

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// An invalid QVariant, used in the picker rows for a parameter that carries no value, as opposed
// to an empty string.
const QVariant kNull;

// A fixture admission with its patient data and history, written straight into the
// tables (the registering procedures date an admission today).
struct Caso {
    // The casos table fills this struct by position, so a field added or moved here shifts every
    // row of that table.
    int folio;
    const char* fecha;
    const char* centro;
    const char* status;
    // datosgenerales: EDAD, SEXO, TIPOPACIENTE, MOTIVOCONS, OCUPACION ("-" no row)
    QVariant edad;
    // QVariant rather than a string, because the statistics must be tried with three kinds of
    // answer: a code, a blank string and a null.
    QVariant sexo, tipo, motivo, ocupa;
    // antecedentes: HARECIBIDOAD, LUGAR, COND_DIENTES, COND_TEJ_BLANDOS, HABITO_CEP, TARTARO
    QVariant atencion, lugar, dientes, tejidos, habito, tartaro;
};

// The literals hold accented letters in UTF-8; read as Latin-1, the Ñ of MUÑOZ would turn into two
// characters and the comparisons would fail.
QString text(const char* s) { return QString::fromUtf8(s); }

} // namespace

// The admission, patient-file, picker and statistics procedures of the clinic
// database, called the way the client calls them, on a real installation.
class TestProcAdmisiones : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestInstallation> m_inst;
    // Declared after m_inst on purpose to keep: members are destroyed in reverse order, so the
    // connection goes away before the installation whose database it uses.
    std::unique_ptr<Connection> m_conn;

    // Plain queries take the handle of the same connection as the stored procedures. That puts
    // them in the same transaction when a test has opened one.
    QSqlDatabase db() { return m_conn->database(); }

    // Runs one statement with its values bound by position, so the list must follow the order of
    // the question marks. A failing QVERIFY2 returns from this helper only: the test is marked as
    // failed, but its next lines still run.
    void sql(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery q(db());
        QVERIFY2(q.prepare(statement), qPrintable(q.lastError().text() + "\n" + statement));
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text() + "\n" + statement));
    }

    // Rows of a query, columns trimmed and joined by "|".
    QStringList rows(const QString& statement) { return kadmo::test::queryRows(db(), statement); }

    // First row of a query, or an empty string when there is none, so a missing row reads the same
    // as a row with one empty column. Counts are compared with text such as "0" for that reason.
    QString one(const QString& statement)
    {
        const QStringList r = rows(statement);
        return r.isEmpty() ? QString() : r.first();
    }

    // Builds a fresh procedure object for each call. Parameters are found by name, so callers may
    // list them in any order and leave some out; the tests expect the columns behind omitted ones
    // to be null.
    std::unique_ptr<StoredProc> proc(const QString& name, Values values)
    {
        auto sp = std::make_unique<StoredProc>(name);
        sp->setConnection(m_conn.get());
        sp->setStoredProcName(name);
        for (const auto& [param, value] : values)
            sp->paramByName(QString::fromLatin1(param)).setValue(value);
        return sp;
    }

    // Executes; returns the error text, empty on success.
    QString exec(const QString& name, Values values)
    {
        // Only DbError becomes text; another kind of exception leaves this helper and breaks the
        // test.
        try {
            proc(name, values)->execProc();
            return {};
        } catch (const DbError& e) {
            // An empty result means success, so an error without a message needs some text of its
            // own or it would pass as a success.
            return e.message().isEmpty() ? QStringLiteral("error") : e.message();
        }
    }

    // Opens a selectable procedure; every row with its fields joined by "|".
    QStringList select(const QString& name, Values values)
    {
        // The object must stay alive while its rows are read, so it is held here and not used as a
        // temporary.
        auto sp = proc(name, values);
        sp->open();
        QStringList out;
        for (sp->first(); !sp->eof(); sp->next()) {
            QStringList cols;
            // Nulls are written out because the tests tell them from empty text: the age
            // statistics expect "<null>|1" while the gender ones expect "|2". Dates are put in ISO
            // form so that the result does not depend on the locale.
            for (Field* f : sp->fields()) {
                if (f->isNull())
                    cols << QStringLiteral("<null>");
                else if (f->dataType() == FieldType::Date)
                    cols << f->asDate().toString(Qt::ISODate);
                else
                    cols << f->asString();
            }
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    // Registers an admission with fixed clinical data and returns the error text. The folio is the
    // number the caller believes to be next; the procedure compares it with the counter. The fixed
    // values reappear in the expected row of the urgent case, so change both together.
    QString registerAdmission(int folio, int caja, int nota, const char* centro = "CA", const char* tipo = "N")
    {
        return exec(QStringLiteral("KDREGISTRA_ADMISION_P"), {{"P_FOLIO", folio},
                                                              {"P_NUMCAJA", caja},
                                                              {"P_NOTAVTA", nota},
                                                              {"P_TIPOADMISION", text(tipo)},
                                                              {"P_STATUS", QStringLiteral("AU")},
                                                              {"P_AUTORIZACION", QStringLiteral("DR. VEGA")},
                                                              {"P_TIPOURGENCIA", QStringLiteral("1")},
                                                              {"P_SIGNOSVITALES", QStringLiteral("120/80")},
                                                              {"P_NIVELGLUCOSA", 95},
                                                              {"P_HORA", QStringLiteral("10:30")},
                                                              {"P_TRATAMIENTO", QStringLiteral("DRENAJE")},
                                                              {"P_CENTRO", text(centro)}});
    }

    // Opens a patient file. The number read from the counter goes in folioExp, while folio is the
    // admission the file belongs to; control selects the counter, "N" for that of the campus and
    // "S" for the universal one. The remaining values are fixed and are checked again in
    // theFileCounterMovesOnOncePerNumber().
    QString registerFile(const char* campus, const char* expediente, int folioExp, const char* control, int folio = 1)
    {
        return exec(QStringLiteral("KDREGISTRA_EXPEDIENTES_P"), {{"P_CAMPUS", text(campus)},
                                                                 {"P_EXPEDIENTE", text(expediente)},
                                                                 {"P_FECHA", QDate(2025, 3, 10)},
                                                                 {"P_NOMBRE", QStringLiteral("PÉREZ LÓPEZ ANA")},
                                                                 {"P_FOLIO", folio},
                                                                 {"P_CAJA", 1},
                                                                 {"P_NOTAVTA", 7},
                                                                 {"P_STATUS", QStringLiteral("AU")},
                                                                 {"P_OBSERVACION", QString()},
                                                                 {"P_EXPEDIENTEOLD", QString()},
                                                                 {"P_PRESTACION", 1},
                                                                 {"P_NUMEMPL", 0},
                                                                 {"P_EMPLEADO", QString()},
                                                                 {"P_DEPENDENCIA", QString()},
                                                                 {"P_CENTRO", QStringLiteral("CA")},
                                                                 {"P_FOLIOEXP", folioExp},
                                                                 {"P_CONTROL", text(control)}});
    }

    // Writes the row without going through the counter, so a test may choose its folios and dates
    // freely. The date must be ISO text, as anything else gives an invalid QDate. A note of 0
    // stands for an admission made without a note.
    void insertAdmission(int folio, const char* fecha, const char* centro, const char* status, int caja = 1,
                         int nota = 0)
    {
        sql(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, centro, status, "
                           "canalizadoa, nombre) values (?, ?, ?, ?, 'N', ?, ?, 0, '')"),
            {folio, QDate::fromString(text(fecha), Qt::ISODate), caja, nota, text(centro), text(status)});
    }

    // The full name is composed as paterno, materno, paciente, for example "MUÑOZ ÁVILA ANA". Age
    // 30 and birth date 1994-05-02 are constant, and the picker tests expect them in their rows.
    void insertPatient(int folio, const char* paterno, const char* materno, const char* paciente,
                       const char* tipo = "A")
    {
        const QString nombre = QStringLiteral("%1 %2 %3").arg(text(paterno), text(materno), text(paciente));
        sql(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, edad, fecha_nac, "
                           "tipopaciente, nombre) values (?, ?, ?, ?, 30, '1994-05-02', ?, ?)"),
            {folio, text(paterno), text(materno), text(paciente), text(tipo), nombre});
    }

    // Writes a file directly, leaving the file counters alone. Mind the two neighbouring codes:
    // "CA" is a centre when passed as centro and the cancelled state when passed as status.
    void insertFile(const char* campus, const char* expediente, int folio, const char* centro, const char* status,
                    const char* fechaAp = "2025-03-10", int caja = 0, int nota = 0)
    {
        sql(QStringLiteral("insert into expedientes (campus, expediente, folio, centro, status, fecha_ap, num_caja, "
                           "nota_vta) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {text(campus), text(expediente), folio, text(centro), text(status),
             QDate::fromString(text(fechaAp), Qt::ISODate), caja, nota});
    }

private slots:
    // Qt Test calls this once, before the first test. The installation is created first because
    // the connection then points at the clinic database that Installation reports.
    void initTestCase()
    {
        m_inst = std::make_unique<test::TestInstallation>(true);
        m_conn = std::make_unique<Connection>(QStringLiteral("admisiones"), DriverKind::Firebird);
        m_conn->setParams({QStringLiteral("Database=") + Installation::clinicDatabase(),
                           QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
        // A second centre of the demo campus and one of another campus.
        sql(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('CB', 'ANEXO BOSQUES', 'LRV')"));
        // CB shares the city LRV with CA, so it tells a filter by centre from one by campus; ZZ,
        // in OTR, must stay out of both. init() does not remove these two rows, so they last for
        // the whole run.
        sql(QStringLiteral("insert into ctroatencion (centro, descr, ciudad) values ('ZZ', 'CLINICA LEJANA', 'OTR')"));
    }

    // Qt Test calls this before each test and again before each data row, which is why the tests
    // can count on folio 1 and on empty tables.
    void init()
    {
        for (const char* t : {"admision", "datosgenerales", "antecedentes", "admurgente", "plantratamiento",
                              "expedientes", "prestamo_exp"})
            sql(QStringLiteral("delete from %1").arg(text(t)));
        // The table may not exist yet, and a delete from an unknown table would already fail when
        // prepared. Emptying it matters between the two rollback tests: the second needs
        // KDREGISTRA_ADMISION_P to succeed after the first has made it fail.
        if (one(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'KADMO_FALLAS'")) == "1")
            sql(QStringLiteral("delete from kadmo_fallas"));
        // The counters hold the next number to give out, so 1 means that nothing has been
        // registered yet.
        sql(QStringLiteral("update control set folioad = 1"));
        sql(QStringLiteral("update controlexpedientes set num_expediente = 1"));
        // anAdmissionRowCarriesPatientStudentAndCentre() overwrites this description, and the
        // statistics by centre expect the usual one.
        sql(QStringLiteral("update ctroatencion set descr = 'CLINICA ARBOLADA' where centro = 'CA'"));
        // Types 7 and 8 are the ones salesAreasOfACentre() adds; the areas that come with the
        // installation are kept.
        sql(QStringLiteral("delete from serviciosxctro where tipo_prod in (7, 8)"));
        sql(QStringLiteral("delete from areaventa where tipo_prod in (7, 8)"));
    }

    // --- counters

    void theAdmissionCounterMovesOnOncePerFolio()
    {
        // Two workstations read folio 1; the second one to register is refused.
        QCOMPARE(registerAdmission(1, 1, 101), QString());
        // Folio 1 was accepted because it equalled the counter, which then moved to 2.
        QCOMPARE(one("select folioad from control"), QString("2"));
        const QString refused = registerAdmission(1, 1, 102);
        QVERIFY2(refused.contains(QString::fromUtf8("El folio de admisión ya fue usado; vuelva a intentarlo.")),
                 qPrintable(refused));
        // A folio ahead of the counter is not taken either.
        QVERIFY(!registerAdmission(5, 1, 103).isEmpty());
        // Folio 2 is still free here, which shows that neither refused call moved the counter.
        QCOMPARE(registerAdmission(2, 1, 104), QString());
        QCOMPARE(one("select folioad from control"), QString("3"));
        // Notes 102 and 103 must have left no row. Subtracting current_date gives 0 for an
        // admission dated today, so the expected text holds on whatever day the test runs.
        QCOMPARE(
            rows("select folio, num_caja, nota_vta, status, centro, fecha - current_date from admision order by folio"),
            (QStringList{"1|1|101|AU|CA|0", "2|1|104|AU|CA|0"}));
    }

    // The _data method feeds the test of the same name: the names and types of its columns must
    // match the QFETCH lines there.
    void theUrgentCaseRowGoesWithAnUrgentAdmissionOnly_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("urgencia");
        QTest::newRow("ordinaria") << "N" << QStringList{};
        // These are the fixed values that registerAdmission() passes; the final 0 says that the
        // urgent row is dated today too.
        QTest::newRow("urgente") << "U" << QStringList{"1|1|120/80|95|10:30|DRENAJE|DR. VEGA|CA|0"};
    }

    void theUrgentCaseRowGoesWithAnUrgentAdmissionOnly()
    {
        QFETCH(QString, tipo);
        QFETCH(QStringList, urgencia);
        // The pointer from qPrintable() belongs to a temporary that lives until the end of this
        // statement, long enough because registerAdmission() converts it to a QString at once.
        QCOMPARE(registerAdmission(1, 1, 0, "CA", qPrintable(tipo)), QString());
        QCOMPARE(one("select tipoadmision from admision"), tipo);
        QCOMPARE(rows("select folio, tipourgencia, signosvitales, nivelglucosa, hora, tratamiento || '', autorizacion, "
                      "centro, fecha - current_date from admurgente"),
                 urgencia);
    }

    // Each row names the counter that must move and the one that must not. With "N" the row of
    // campus LRV moves; with "S" it is the shared row "000", although the file still belongs to
    // LRV.
    void theFileCounterMovesOnOncePerNumber_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("contador"); // the counter row that moves
        QTest::addColumn<QString>("quieto");   // the one that stays
        QTest::newRow("por campus") << "N"
                                    << "LRV"
                                    << "000";
        QTest::newRow("universal") << "S"
                                   << "000"
                                   << "LRV";
    }

    void theFileCounterMovesOnOncePerNumber()
    {
        QFETCH(QString, control);
        QFETCH(QString, contador);
        QFETCH(QString, quieto);
        // The bytes need a named owner because c is used in several calls below; a pointer into a
        // temporary would be left dangling after this line.
        const QByteArray bytes = control.toLatin1();
        const char* c = bytes.constData();
        // Reads the counter afresh each time, so the same call can be compared before and after a
        // registration.
        const auto counter = [&](const QString& campus) {
            return one("select num_expediente from controlexpedientes where campus = '" + campus + "'");
        };
        QCOMPARE(registerFile("LRV", "00001/25", 1, c), QString());
        QCOMPARE(counter(contador), QString("2"));
        QCOMPARE(counter(quieto), QString("1"));
        // A second workstation that read 1 as well.
        const QString refused = registerFile("LRV", "00001/25", 1, c);
        QVERIFY2(refused.contains(QString::fromUtf8("El número de expediente ya fue usado; vuelva a intentarlo.")),
                 qPrintable(refused));
        // The refused call left the counter at 2, so number 2 is now the right one to offer and
        // takes it to 3.
        QCOMPARE(registerFile("LRV", "00002/25", 2, c), QString());
        QCOMPARE(counter(contador), QString("3"));
        QCOMPARE(counter(quieto), QString("1"));
        QCOMPARE(rows("select campus, expediente, fecha_ap, nombre, folio, num_caja, nota_vta, status, centro "
                      "from expedientes order by expediente"),
                 (QStringList{QString::fromUtf8("LRV|00001/25|2025-03-10|PÉREZ LÓPEZ ANA|1|1|7|AU|CA"),
                              QString::fromUtf8("LRV|00002/25|2025-03-10|PÉREZ LÓPEZ ANA|1|1|7|AU|CA")}));
    }

    void aFileNumberAlreadyTakenIsRefusedByTheKey()
    {
        // The campus counter gave 00001/25; switching to universal numbering starts at 1 again.
        QCOMPARE(registerFile("LRV", "00001/25", 1, "N"), QString());
        // The universal counter is still at 1, so number 1 passes the counter check and it is the
        // primary key that stops the insert.
        const QString refused = registerFile("LRV", "00001/25", 1, "S");
        QVERIFY2(refused.contains("PK_EXPEDIENTES"), qPrintable(refused));
        // "000" stays at 1 although the procedure had accepted the number: the failed insert
        // leaves no move of the counter behind. LRV keeps the 2 from the first file.
        QCOMPARE(rows("select campus, num_expediente from controlexpedientes order by campus"),
                 (QStringList{"000|1", "LRV|2"}));
        QCOMPARE(one("select count(*) from expedientes"), QString("1"));
    }

    // No counter row exists for XYZ, and the message must name the campus so that the user knows
    // which one lacks it. No file may be written either.
    void aCampusWithoutCounterIsNamed()
    {
        const QString refused = registerFile("XYZ", "00001/25", 1, "N");
        QVERIFY2(refused.contains("No existe el contador de expedientes del campus XYZ."), qPrintable(refused));
        QCOMPARE(one("select count(*) from expedientes"), QString("0"));
    }

    // --- patient data and history

    void patientAndHistoryParametersFollowTheirTables_data()
    {
        QTest::addColumn<QString>("procedimiento");
        QTest::addColumn<QString>("tabla");
        QTest::newRow("datos generales") << "KDREGISTRA_DATOSGENERALES_P"
                                         << "DATOSGENERALES";
        QTest::newRow("antecedentes") << "KDREGISTRA_ANTECEDENTES_P"
                                      << "ANTECEDENTES";
    }

    // Compares the procedure's input parameters with the table's columns through the Firebird
    // system tables, so a column added, resized or moved without its parameter makes this fail. In
    // the column query type 37, VARCHAR, is turned into 14, CHAR: a VARCHAR(30) column and a
    // CHAR(30) parameter both read "14|30".
    void patientAndHistoryParametersFollowTheirTables()
    {
        QFETCH(QString, procedimiento);
        QFETCH(QString, tabla);
        // Name, base type and width in characters, in order (VARCHAR columns take CHAR parameters).
        const QString columns
            = QStringLiteral("select trim(r.rdb$field_name), iif(f.rdb$field_type = 37, 14, f.rdb$field_type), "
                             "coalesce(f.rdb$character_length, 0) from rdb$relation_fields r "
                             "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                             "where r.rdb$relation_name = '%1' order by r.rdb$field_position")
                  .arg(tabla);
        // Parameter type 0 keeps the input parameters only. Types without a character length give
        // null there, which coalesce turns into 0 on both sides.
        const QString params
            = QStringLiteral(
                  "select trim(p.rdb$parameter_name), f.rdb$field_type, coalesce(f.rdb$character_length, 0) "
                  "from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                  "where p.rdb$procedure_name = '%1' and p.rdb$parameter_type = 0 order by p.rdb$parameter_number")
                  .arg(procedimiento);
        QStringList expected = rows(columns);
        // One parameter is named differently from its column. The caret and the bar tie the
        // pattern to the whole name, so TELEMERGENCIA is left as it is.
        expected.replaceInStrings(QRegularExpression("^ENEMERGENCIA\\|"), "EMERGENCIA|");
        // Without this count a misspelt table and procedure would compare two empty lists and
        // pass. A new column in either table means a new number here.
        QCOMPARE(expected.size(), tabla == "ANTECEDENTES" ? 97 : 30);
        QCOMPARE(rows(params), expected);
    }

    // Checks what the tables hold after text has passed through CHAR parameters, which Firebird
    // pads with blanks to their full width.
    void patientDataKeepTextsAsTyped()
    {
        QCOMPARE(registerAdmission(1, 1, 0), QString());
        // The brackets in the query below are needed because rows() trims its columns: a padded
        // telephone would show as "[6671234567   ]". TELEMERGENCIA is sent empty and must come
        // back as "[]", while TELEFONO2 is not sent and must be null.
        QCOMPARE(exec("KDREGISTRA_DATOSGENERALES_P", {{"FOLIO", 1},
                                                      {"PATERNO", QString::fromUtf8("MUÑOZ")},
                                                      {"MATERNO", QString::fromUtf8("ÁVILA")},
                                                      {"PACIENTE", QStringLiteral("ANA")},
                                                      {"EDAD", 30},
                                                      {"SEXO", QStringLiteral("F")},
                                                      {"TIPOPACIENTE", QStringLiteral("A")},
                                                      {"FECHA_NAC", QDate(1994, 5, 2)},
                                                      {"TELEFONO1", QStringLiteral("6671234567")},
                                                      {"TELEMERGENCIA", QStringLiteral("")},
                                                      {"EMERGENCIA", QStringLiteral("JUAN")},
                                                      {"MOTIVOCONS", QStringLiteral("1")},
                                                      {"OTROMOTIVO", QString::fromUtf8("Prevención")},
                                                      {"NOMBRE", QString::fromUtf8("MUÑOZ ÁVILA ANA")}}),
                 QString());
        // The VARCHAR columns carry no padding; an empty telephone stays empty.
        QCOMPARE(rows("select paterno, materno, edad, fecha_nac, enemergencia, otromotivo, '[' || telefono1 || ']', "
                      "'[' || telemergencia || ']', '[' || nombre || ']', telefono2 from datosgenerales"),
                 QStringList{QString::fromUtf8("MUÑOZ|ÁVILA|30|1994-05-02|JUAN|Prevención|[6671234567]|[]|"
                                               "[MUÑOZ ÁVILA ANA]|<null>")});
        // A history created empty, as quick registration does it.
        QCOMPARE(exec("KDREGISTRA_ANTECEDENTES_P", {{"FOLIO", 1}}), QString());
        // Only some parameters are given; the check below wants HEREDO_FAM, which is left out, to
        // be null and not blank.
        QCOMPARE(exec("KDREGISTRA_ANTECEDENTES_P", {{"FOLIO", 2},
                                                    {"HABITO_CEP", QStringLiteral("N")},
                                                    {"ESPECIFIQUEHABITOS", QString::fromUtf8("Cepillado nocturno")}}),
                 QString());
        QCOMPARE(rows("select folio, habito_cep, especifiquehabitos, heredo_fam from antecedentes order by folio"),
                 (QStringList{"1|<null>|<null>|<null>", QString::fromUtf8("2|N|Cepillado nocturno|<null>")}));
        // The key refuses a second patient row for the folio.
        QVERIFY(!exec("KDREGISTRA_DATOSGENERALES_P", {{"FOLIO", 1}}).isEmpty());
    }

    // --- removing what an incomplete note wrote

    void removalTakesOnlyWhatTheNoteCreated_data()
    {
        QTest::addColumn<QString>("procedimiento");
        QTest::addColumn<int>("nota");
        QTest::addColumn<QString>("ciudad");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("error");
        // The entries are written as the snapshot query in the test prints them, table name,
        // colon, key, because they are taken out of that list by exact match.
        const QStringList admission10{"admision:10", "datosgenerales:10", "antecedentes:10", "admurgente:10",
                                      "plantratamiento:10"};
        QTest::newRow("admisión de la nota") << "KDBORRARADMISION" << 5 << "LRV" << admission10 << "";
        // Admission 12 has note 0 in the same box, so a plain match on the note would delete it.
        // Nothing may go, since 0 means that no note exists.
        QTest::newRow("admisión, nota 0") << "KDBORRARADMISION" << 0 << "LRV" << QStringList{} << "";
        QTest::newRow("admisión de otro campus") << "KDBORRARADMISION" << 5 << "OTR" << QStringList{} << "";
        // Note 7 does match admission 13, but its file was opened by note 20. The removal must
        // fail with this message and leave all rows in place.
        QTest::newRow("admisión con expediente")
            << "KDBORRARADMISION" << 7 << "LRV" << QStringList{}
            << QString::fromUtf8("La admisión de esta nota ya cuenta con un expediente; no se puede borrar.");
        // The loan of the file goes with it; file 00009/25 and its loan belong to note 9 and must
        // survive.
        QTest::newRow("expediente de la nota")
            << "KDBORRAREXPEDIENTE" << 8 << "LRV" << QStringList{"expedientes:00008/25", "prestamo_exp:00008/25"} << "";
        QTest::newRow("expediente, nota 0") << "KDBORRAREXPEDIENTE" << 0 << "LRV" << QStringList{} << "";
        QTest::newRow("expediente de otro campus") << "KDBORRAREXPEDIENTE" << 8 << "OTR" << QStringList{} << "";
    }

    // Takes a picture of seven tables, runs the removal and takes the picture again. The second
    // one must equal the first less the rows named in the data, so a row deleted by mistake in any
    // of these tables is noticed.
    void removalTakesOnlyWhatTheNoteCreated()
    {
        QFETCH(QString, procedimiento);
        QFETCH(int, nota);
        QFETCH(QString, ciudad);
        QFETCH(QStringList, removed);
        QFETCH(QString, error);
        // Box 1: note 5 registered admission 10 (with every row an admission can have),
        // note 6 admission 11, quick registration admission 12 (note 0), note 7 admission
        // 13, whose file a later note opened; notes 8 and 9 opened files 00008/25 and
        // 00009/25 of admission 11, and a file of admission 12 was opened without a note.
        const int admissions[][2] = {{10, 5}, {11, 6}, {12, 0}, {13, 7}};
        for (const auto& [folio, n] : admissions) {
            insertAdmission(folio, "2025-03-10", "CA", "AU", 1, n);
            insertPatient(folio, "PEREZ", "LOPEZ", "ANA");
            sql("insert into antecedentes (folio) values (?)", {folio});
        }
        sql("insert into admurgente (folio, tipourgencia) values (10, '0')");
        sql("insert into plantratamiento (folio, prioridad, tratamiento) values (10, 1, 'RESINA')");
        insertFile("LRV", "00007/25", 13, "CA", "AU", "2025-03-11", 1, 20);
        insertFile("LRV", "00008/25", 11, "CA", "AU", "2025-03-11", 1, 8);
        insertFile("LRV", "00009/25", 11, "CA", "AU", "2025-03-11", 1, 9);
        insertFile("LRV", "00010/25", 12, "CA", "AU", "2025-03-11", 0, 0);
        for (const char* e : {"00008/25", "00009/25"})
            sql("insert into prestamo_exp (matricula, campus, expediente, status, centro) values (1, 'LRV', ?, 'PR', 'CA')",
                {text(e)});

        // One line per row, such as "admision:10", lets a single list stand for all the tables.
        const QString snapshot = QStringLiteral("select 'admision:' || folio from admision union all "
                                                "select 'datosgenerales:' || folio from datosgenerales union all "
                                                "select 'antecedentes:' || folio from antecedentes union all "
                                                "select 'admurgente:' || folio from admurgente union all "
                                                "select 'plantratamiento:' || folio from plantratamiento union all "
                                                "select 'expedientes:' || expediente from expedientes union all "
                                                "select 'prestamo_exp:' || expediente from prestamo_exp");
        // removeOne() fails when the row is not there, so a misspelt entry in the data is reported
        // instead of being taken as already deleted.
        QStringList expected = rows(snapshot);
        for (const QString& r : removed)
            QVERIFY2(expected.removeOne(r), qPrintable(r));

        // Box 1 is the box of the four admissions. When an error is expected only a part of the
        // text is compared, and the comparison of the rows still follows.
        const QString result = exec(procedimiento, {{"NUM_CAJA", 1}, {"NOTA_VTA", nota}, {"CIUDAD", ciudad}});
        if (error.isEmpty())
            QCOMPARE(result, QString());
        else
            QVERIFY2(result.contains(error), qPrintable(result));
        QStringList now = rows(snapshot);
        // The union has no order by, so the database may return the rows in another order the
        // second time; both lists are sorted before comparing.
        now.sort();
        expected.sort();
        QCOMPARE(now, expected);
    }

    // --- pickers

    void authorisedAdmissionsWithoutAFile_data()
    {
        QTest::addColumn<QVariant>("fecha");
        QTest::addColumn<QVariant>("ban");
        QTest::addColumn<QStringList>("folios");
        const QVariant desde(QDate(2025, 3, 10));
        // The order is part of the check: folio 205 comes before 201 although its date is earlier,
        // so the list runs by folio from high to low.
        QTest::newRow("centro") << desde << QVariant("1") << QStringList{"205", "201"};
        // BAN "2" widens the search from the centre to its campus, which adds 207 from CB but not
        // 208 from another city.
        QTest::newRow("campus") << desde << QVariant("2") << QStringList{"207", "205", "201"};
        QTest::newRow("sin BAN: centro") << desde << kNull << QStringList{"205", "201"};
        // Without a date the lower limit is dropped, so 204 of 5 March appears as well.
        QTest::newRow("sin fecha") << kNull << QVariant("1") << QStringList{"205", "204", "201"};
    }

    void authorisedAdmissionsWithoutAFile()
    {
        QFETCH(QVariant, fecha);
        QFETCH(QVariant, ban);
        QFETCH(QStringList, folios);
        const struct {
            int folio;
            const char* fecha;
            const char* centro;
            const char* status;
        } cases[] = {
            {201, "2025-03-15", "CA", "AU"}, // taken
            {202, "2025-03-15", "CA", "PD"}, // pending
            {203, "2025-03-15", "CA", "CA"}, // cancelled
            {204, "2025-03-05", "CA", "AU"}, // before the date
            {205, "2025-03-10", "CA", "AU"}, // on the date
            {206, "2025-03-15", "CA", "AU"}, // already has a file
            {207, "2025-03-15", "CB", "AU"}, // another centre of the campus
            {208, "2025-03-15", "ZZ", "AU"}, // another campus
        };
        for (const auto& c : cases) {
            insertAdmission(c.folio, c.fecha, c.centro, c.status);
            insertPatient(c.folio, "PEREZ", "LOPEZ", "ANA");
        }
        // This file is itself cancelled (the last "CA" is its status), and admission 206 is still
        // expected to stay out of the list.
        insertFile("LRV", "00001/25", 206, "CA", "CA");
        const QStringList found = select("KDADMISIONESAU", {{"CANCELA", QStringLiteral("CA")},
                                                            {"STATUS", QStringLiteral("AU")},
                                                            {"FECHA", fecha},
                                                            {"CENT", QStringLiteral("CA")},
                                                            {"CD", QStringLiteral("LRV")},
                                                            {"BAN", ban}});
        QStringList got;
        // The folio is the first field of the row; the others are checked in
        // anAdmissionRowCarriesPatientStudentAndCentre().
        for (const QString& r : found)
            got << r.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(got, folios);
    }

    void anAdmissionRowCarriesPatientStudentAndCentre()
    {
        insertAdmission(1, "2025-03-15", "CA", "AU");
        sql("update admision set canalizadoa = 20251234, nombre = 'SOTO RUIZ PABLO' where folio = 1");
        insertPatient(1, "MUÑOZ", "ÁVILA", "ANA");
        // Seventy characters go in and sixty are expected back: the procedure returns a longer
        // description cut to 60 instead of failing.
        sql("update ctroatencion set descr = ? where centro = 'CA'", {QString(70, QLatin1Char('X'))});
        QCOMPARE(select("KDADMISIONESAU", {{"CANCELA", QStringLiteral("CA")},
                                           {"STATUS", QStringLiteral("AU")},
                                           {"FECHA", QDate(2025, 3, 1)},
                                           {"CENT", QStringLiteral("CA")},
                                           {"CD", QStringLiteral("LRV")},
                                           {"BAN", QStringLiteral("1")}}),
                 QStringList{QString::fromUtf8("1|MUÑOZ|ÁVILA|ANA|1994-05-02|30|CA|20251234|SOTO RUIZ PABLO|"
                                               "MUÑOZ ÁVILA ANA|")
                             + QString(60, QLatin1Char('X'))});
    }

    // BAN combines two choices: "1" and "4" look at the whole campus, "2" and "3" at the centre,
    // and only "1" and "2" filter by patient type. An empty type under "2" filters nothing. The
    // expected lists run from the highest file number to the lowest, which with these rows is also
    // the order of surnames: ARCE, NAVA, ZAMORA.
    void filesForThePickers_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ban");
        QTest::addColumn<QStringList>("expedientes");
        QTest::newRow("campus, adultos") << "A"
                                         << "1" << QStringList{"00003/25", "00001/25"};
        QTest::newRow("centro, adultos") << "A"
                                         << "2" << QStringList{"00001/25"};
        QTest::newRow("centro, infantil") << "I"
                                          << "2" << QStringList{"00002/25"};
        QTest::newRow("centro, sin tipo") << ""
                                          << "2" << QStringList{"00002/25", "00001/25"};
        QTest::newRow("centro, tipo no cuenta") << "A"
                                                << "3" << QStringList{"00002/25", "00001/25"};
        QTest::newRow("campus, tipo no cuenta") << "A"
                                                << "4" << QStringList{"00003/25", "00002/25", "00001/25"};
    }

    void filesForThePickers()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, ban);
        QFETCH(QStringList, expedientes);
        const struct {
            const char* expediente;
            const char* campus;
            const char* centro;
            const char* status;
            const char* fechaAp;
            const char* paterno;
            const char* tipo;
        } files[] = {
            {"00001/25", "LRV", "CA", "AU", "2025-03-10", "ZAMORA", "A"},
            {"00002/25", "LRV", "CA", "AU", "2025-03-12", "NAVA", "I"},
            {"00003/25", "LRV", "CB", "AU", "2025-03-12", "ARCE", "A"},
            {"00004/25", "LRV", "CA", "CA", "2025-03-12", "BAEZ", "A"}, // cancelled
            {"00005/25", "LRV", "CA", "AU", "2025-02-01", "CANO", "A"}, // before the date
            {"00006/25", "OTR", "ZZ", "AU", "2025-03-12", "DIAZ", "A"}, // another campus
        };
        int folio = 300;
        for (const auto& f : files) {
            // The increment comes first, so the six files belong to admissions 301 to 306. The
            // admission is dated before all but the February file, and only the date of the file
            // counts for the picker.
            insertAdmission(++folio, "2025-03-01", f.centro, "AU");
            insertPatient(folio, f.paterno, "LOPEZ", "ANA", f.tipo);
            insertFile(f.campus, f.expediente, folio, f.centro, f.status, f.fechaAp);
        }
        const QStringList found = select("KDCARGAREXP", {{"CENT", QStringLiteral("CA")},
                                                         {"CD", QStringLiteral("LRV")},
                                                         {"FECHA", QDate(2025, 3, 10)},
                                                         {"TIPO", tipo},
                                                         {"BAN", ban}});
        QStringList got;
        for (const QString& r : found)
            got << r.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(got, expedientes);
        // The whole row is compared in one case, where a single file is left; age and birth date
        // are those insertPatient() writes.
        if (ban == "2" && tipo == "A")
            QCOMPARE(found, QStringList{"00001/25|ZAMORA|LOPEZ|ANA|1994-05-02|30|CA"});
    }

    // Areas 3, 4 and 5 come with the installation, so these texts depend on its data. Area 7 is
    // added by the test without a rule for its services, and its last two fields are expected to
    // be 0.
    void salesAreasOfACentre_data()
    {
        QTest::addColumn<QString>("dirigido");
        QTest::addColumn<QStringList>("areas");
        QTest::newRow("servicios") << "AP"
                                   << QStringList{"3|INFANTIL|N|1|14", "4|ADULTOS|N|15|100", "7|ORTODONCIA|N|0|0"};
        QTest::newRow("especialidades") << "ES" << QStringList{"5|ESPECIALIDADES|S|1|100"};
        QTest::newRow("sin áreas") << "XX" << QStringList{};
    }

    void salesAreasOfACentre()
    {
        QFETCH(QString, dirigido);
        QFETCH(QStringList, areas);
        // An area without services rule, and one the centre does not offer.
        sql("insert into areaventa (tipo_prod, descr, dirigidoa, ciudad) values (7, 'ORTODONCIA', 'AP', 'LRV')");
        sql("insert into areaventa (tipo_prod, descr, dirigidoa, ciudad) values (8, 'PERIODONCIA', 'AP', 'LRV')");
        sql("insert into serviciosxctro (centro, tipo_prod) values ('CA', 7)");
        // Area 8 has the same audience and city as area 7, and only the link to centre CB keeps it
        // out of the list for CA.
        sql("insert into serviciosxctro (centro, tipo_prod) values ('CB', 8)");
        QCOMPARE(select("KDSERVICIOSXCTROS", {{"P_CENTRO", QStringLiteral("CA")}, {"P_DIRIGIDO", dirigido}}), areas);
    }

    // The employees come with the installation and are not written here. One who has left is still
    // returned, marked "N", while an unknown number gives no row and no error.
    void anEmployeeIsLookedUp_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QStringList>("filas");
        QTest::newRow("vigente") << 1001
                                 << QStringList{"GARCIA LOPEZ MARIA|10|FACULTAD DE ODONTOLOGIA|1|S|EMPLEADO VIGENTE"};
        QTest::newRow("no vigente") << 1003
                                    << QStringList{
                                           "RAMIREZ CRUZ ANA|10|FACULTAD DE ODONTOLOGIA|1|N|EMPLEADO NO VIGENTE"};
        QTest::newRow("desconocido") << 9999 << QStringList{};
    }

    void anEmployeeIsLookedUp()
    {
        QFETCH(int, numero);
        QFETCH(QStringList, filas);
        QCOMPARE(select("KDCONSULTA_EMPLEADO_P", {{"P_NUMEMPL", numero}}), filas);
    }

    // --- statistics

    void statisticsGroupAndMapTheirCodes_data()
    {
        // Six admissions of the campus are in range, so the counts of a campus row add up to 6 and
        // those of a CA row to 5. For the ages, 101 and 103 share 30, 102 has 8, 104 has 45, 106
        // has 0, and 105, without patient data, gives the null group.
        QTest::addColumn<QString>("procedimiento");
        QTest::addColumn<QString>("opcion");
        QTest::addColumn<QStringList>("filas");
        // The fixture below: CA has folios 101, 102, 103, 105, 106 in range; CB has 104.
        QTest::newRow("edad") << "KDEST_EDAD"
                              << "0" << QStringList{"<null>|1", "0|1", "8|1", "30|2", "45|1"};
        // The empty group counts 2 because a missing patient row (105) and a blank answer (106)
        // fall together. Age differs: there 0 and null are separate groups.
        QTest::newRow("género, campus") << "KDEST_GENERO"
                                        << "0" << QStringList{"|2", "F|3", "M|1"};
        // Leaving out CB takes away folio 104, so F drops from 3 to 2.
        QTest::newRow("género, un centro") << "KDEST_GENERO"
                                           << "1" << QStringList{"|2", "F|2", "M|1"};
        QTest::newRow("tipo de paciente") << "KDEST_TIPOPACIENTE"
                                          << "0" << QStringList{"|2", "A|3", "I|1"};
        QTest::newRow("motivo") << "KDEST_MOTIVOCONS"
                                << "0" << QStringList{"|2", "0|2", "1|1", "8|1"};
        QTest::newRow("ocupación") << "KDEST_OCUPA"
                                   << "0" << QStringList{"|2", "1|2", "6|1", "7|1"};
        QTest::newRow("atención") << "KDEST_ATENCION"
                                  << "0" << QStringList{"|2", "N|1", "S|2", "X|1"};
        // CB comes before CA because the rows follow the description, ANEXO before CLINICA, and
        // not the code.
        QTest::newRow("por centro, campus") << "KDEST_RECIBEATENCION"
                                            << "0" << QStringList{"CB|ANEXO BOSQUES|1", "CA|CLINICA ARBOLADA|5"};
        QTest::newRow("por centro, un centro") << "KDEST_RECIBEATENCION"
                                               << "1" << QStringList{"CA|CLINICA ARBOLADA|5"};
        QTest::newRow("lugar") << "KDEST_LUGARAT"
                               << "0" << QStringList{"|2", "0|1", "1|1", "6|2"};
        QTest::newRow("dientes") << "KDEST_CONDIENTES"
                                 << "0" << QStringList{"|2", "B|2", "M|1", "R|1"};
        QTest::newRow("tejidos") << "KDEST_CONDTEJIDOS"
                                 << "0" << QStringList{"|2", "B|2", "M|1", "R|1"};
        // Habit codes are translated, not copied: the fixture stores an N and a Z, yet no group
        // bears those names. The unknown Z of folio 106 goes to X.
        QTest::newRow("hábitos, campus") << "KDEST_HABITOS"
                                         << "0" << QStringList{"|1", "0|1", "1|1", "2|1", "3|1", "X|1"};
        // Folio 104 stores a 3, but without it the group that disappears is 2, which shows the
        // translation at work. The 3 that remains comes from another stored code.
        QTest::newRow("hábitos, un centro") << "KDEST_HABITOS"
                                            << "1" << QStringList{"|1", "0|1", "1|1", "3|1", "X|1"};
        // The answer of folio 106 is a single space, which must count as empty along with the
        // missing history of 105.
        QTest::newRow("tártaro") << "KDEST_TARTARO"
                                 << "0" << QStringList{"|2", "N|2", "S|2"};
    }

    // All procedures share one fixture and one set of parameters, so a change to a row of casos
    // can alter the expected counts of several of them.
    void statisticsGroupAndMapTheirCodes()
    {
        QFETCH(QString, procedimiento);
        QFETCH(QString, opcion);
        QFETCH(QStringList, filas);
        const QVariant v(QStringLiteral("")); // a blank answer
        const QVariant n;                     // no answer
        // Folio 106 lies on the last day and counts, so the range includes its end; 107 and 108
        // lie just outside it. Pending admission 102 counts, cancelled 109 does not. The excluded
        // rows carry ordinary answers, so letting one in would change a count.
        const Caso casos[] = {
            {101, "2025-03-05", "CA", "AU", 30, "F", "A", "0", "1", "S", "0", "B", "B", "1", "S"},
            {102, "2025-03-10", "CA", "PD", 8, "M", "I", "1", "6", "N", "6", "M", "R", "2", "N"},
            {103, "2025-03-15", "CA", "AU", 30, "F", "A", "0", "1", "X", "6", "R", "B", "N", "S"},
            {104, "2025-03-20", "CB", "AU", 45, "F", "A", "8", "7", "S", "1", "B", "M", "3", "N"},
            {105, "2025-03-25", "CA", "AU", "-", n, n, n, n, "-", n, n, n, n, n},                  // no patient rows
            {106, "2025-03-31", "CA", "AU", 0, v, n, v, n, v, n, n, v, "Z", " "},                  // blanks, odd habit
            {107, "2025-02-28", "CA", "AU", 50, "M", "A", "0", "1", "S", "0", "B", "B", "1", "S"}, // before
            {108, "2025-04-01", "CA", "AU", 50, "M", "A", "0", "1", "S", "0", "B", "B", "1", "S"}, // after
            {109, "2025-03-12", "CA", "CA", 50, "M", "A", "0", "1", "S", "0", "B", "B", "1", "S"}, // cancelled
            {110, "2025-03-12", "ZZ", "AU", 50, "M", "A", "0", "1", "S", "0", "B", "B", "1", "S"}, // other campus
        };
        // The "-" mark is looked for in the first field of each table's group, edad and atencion;
        // it means that no row is written, which is different from a row full of nulls.
        const auto missing
            = [](const QVariant& v) { return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("-"); };
        for (const Caso& c : casos) {
            // The admission is written in every case, so an admission without patient data or
            // history must still be counted by the procedures.
            insertAdmission(c.folio, c.fecha, c.centro, c.status);
            if (!missing(c.edad))
                sql("insert into datosgenerales (folio, edad, sexo, tipopaciente, motivocons, ocupacion) "
                    "values (?, ?, ?, ?, ?, ?)",
                    {c.folio, c.edad, c.sexo, c.tipo, c.motivo, c.ocupa});
            if (!missing(c.atencion))
                sql("insert into antecedentes (folio, harecibidoad, lugar, cond_dientes, cond_tej_blandos, habito_cep, "
                    "tartaro) values (?, ?, ?, ?, ?, ?, ?)",
                    {c.folio, c.atencion, c.lugar, c.dientes, c.tejidos, c.habito, c.tartaro});
        }
        // P_CENTRO is CA in all cases; option "0" must ignore it and count the campus, and option
        // "1" must apply it.
        QCOMPARE(select(procedimiento, {{"P_FECHA_INI", QDate(2025, 3, 1)},
                                        {"P_FECHA_FIN", QDate(2025, 3, 31)},
                                        {"P_CIUDAD", QStringLiteral("LRV")},
                                        {"P_CENTRO", QStringLiteral("CA")},
                                        {"P_OPCION", opcion}}),
                 filas);
    }

    // --- rollbacks

    void aFailureAtTheFaultPointWritesNothing()
    {
        // Makes the named procedure fail with the test message; the setting is undone by the next
        // init().
        m_inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDREGISTRA_ADMISION_P"));
        const QString error = registerAdmission(1, 1, 101);
        QVERIFY2(error.contains("Falla de prueba"), qPrintable(error));
        // The counter must still be 1: had it moved while the admission was not written, folio 1
        // would be lost.
        QCOMPARE(one("select folioad from control"), QString("1"));
        QCOMPARE(one("select count(*) from admision"), QString("0"));
    }

    void aRegistrationRolledBackGivesTheFolioBack()
    {
        // The client registers admission, patient data and history in one transaction.
        m_inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("KDREGISTRA_ANTECEDENTES_P"));
        // From here until the rollback the calls share one transaction, and the first two succeed
        // before the third fails.
        m_conn->startTransaction();
        QCOMPARE(registerAdmission(1, 1, 101), QString());
        QCOMPARE(exec("KDREGISTRA_DATOSGENERALES_P", {{"FOLIO", 1}, {"PATERNO", QStringLiteral("PEREZ")}}), QString());
        // exec() only reports the error and does not end the transaction, so undoing the two
        // earlier steps is up to the caller.
        QVERIFY(exec("KDREGISTRA_ANTECEDENTES_P", {{"FOLIO", 1}}).contains("Falla de prueba"));
        m_conn->rollback();
        // Folio 1 had been used inside the transaction, taking the counter to 2; after the
        // rollback it is 1 again and can be given to the next patient.
        QCOMPARE(one("select folioad from control"), QString("1"));
        QCOMPARE(rows("select folio from admision union all select folio from datosgenerales"), QStringList{});
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it, where the full definition is known.
KADMO_TEST_MAIN(TestProcAdmisiones)
#include "test_proc_admisiones.moc"
