/*
 * Calls the stored procedures of the clinic, finance and registry databases by name, then reads
 * the tables back with plain SQL and compares them with expected values. One demo installation and
 * one connection per database are made at the start and shared by the tests. What a test writes
 * stays there unless it rolls back or removes it, so the tests keep apart by box, note and file
 * numbers. Parameter maps built by small helpers go into a call, and other helpers turn the
 * results into short strings or counts. Qt Test runs the slots in the order they are declared, and
 * the last one makes a clinic procedure fail, so it has to stay last.
 */
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/data/storedproc.h"
#include "testinstallation.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using kadmo::Connection;
using kadmo::DbError;
using kadmo::DriverKind;
using kadmo::StoredProc;
using kadmo::test::TestInstallation;

namespace {

using Row = QVariantMap;

// The parameters of one note as the payment registration sends them, paid in
// pesos; a test changes the values it is about.
Row nota(int caja, int nota)
{
    // P_IMPORTE and P_PESOS agree at 320.00 and the other means of payment are zero. Changing
    // P_IMPORTE alone leaves P_PESOS at 320.00, so a test that looks at the pesos figure has to
    // set both, as cashBoxFiguresOfTheDay does.
    return {{"P_NUMCAJA", caja},     {"P_NOTAVTA", nota},
            {"P_MPIO", ""},          {"P_USUARIO", "cajero"},
            {"P_IMPORTE", 320.0},    {"P_TIPOSERV", "SERVICIOS DE CLINICA"},
            {"P_TIPOCTE", 1},        {"P_PACIENTE", "LÓPEZ DÍAZ ANA"},
            {"P_MATRICULA", 0},      {"P_ALUMNO", ""},
            {"P_TIPOCAMBIO", 17.5},  {"P_PESOS", 320.0},
            {"P_DOLARES", 0.0},      {"P_CHEQUE", 0.0},
            {"P_CREDITO", 0.0},      {"P_CAMBIO", 0.0},
            {"P_IMPRESTACION", 0.0}, {"P_NUMCHEQUE", ""},
            {"P_NUMEMPL", 0},        {"P_EXPEDIENTE", "00001/25"},
            {"P_TURNO", "MA"},       {"P_CENTRO", "CA"},
            {"P_PRESTACION", 1},     {"P_PORDSCTO", 0},
            {"P_IMPDSCTO", 0.0},     {"P_AREA", "01"},
            {"P_PATERNO", "LÓPEZ"},  {"P_MATERNO", "DÍAZ"},
            {"P_NOMBRE", "ANA"}};
}

// Takes the map by value, so the caller's base map stays as it was and can serve for several
// calls. A key already there is replaced and a new one is added; a misspelt key therefore changes
// nothing in the base and goes on to the procedure as one more parameter.
Row with(Row r, const Row& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

// The price is for one unit: two of item 6001 at 35 make the 70.00 that bankCutOfTheDay expects.
// The fixed values of P_SSCTA, P_FTEFTO, P_FONDO and P_PROG come back there as 1/1400/11/12, so
// changing them here changes that expected text.
Row linea(int caja, int nota, int codigo, int cant, double precio, int descuento = 0)
{
    return {{"P_CAJA", caja},
            {"P_NOTAVTA", nota},
            {"P_CODIGO", codigo},
            {"P_CANT", cant},
            {"P_PRECIO", precio},
            {"P_PORCDESCTO", descuento},
            {"P_NOMBRE", "LÓPEZ DÍAZ ANA"},
            {"P_PROG", 12},
            {"P_SSCTA", 1},
            {"P_DESADIC", " "},
            {"P_FONDO", "11"},
            {"P_ORIG", "LR"},
            {"P_SAFOLIO", ""},
            {"P_FTEFTO", 1400},
            {"P_AREACTR", "ES"}};
}

} // namespace

// The cashier's procedures of the clinic, finance and student-registry databases,
// called by name as the client calls them, on a whole demo installation.
class TestProcCaja : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    // Declared after m_inst, so that if the members are left to the destructor the connections are
    // destroyed before the installation.
    std::unique_ptr<Connection> m_clinic;
    std::unique_ptr<Connection> m_finance;
    std::unique_ptr<Connection> m_registry;

    // Sets the driver and the parameters without opening anything; the tests go straight on to
    // startTransaction or prepare. The name hides QObject::connect inside this class, so a signal
    // connection written here would have to be qualified.
    static std::unique_ptr<Connection> connect(const QString& name, const QString& file)
    {
        auto c = std::make_unique<Connection>(name, DriverKind::Firebird);
        c->setParams({"Database=" + file, "User_Name=SYSDBA", "Password=masterkey"});
        return c;
    }

    // Runs a procedure that returns no rows. Each call has its own StoredProc, so no value carries
    // over from one call to the next. A parameter missing from the map is simply not set, which
    // some tests use, such as the payment method without MONEDA in incompleteNoteIsRemovedWhole. A
    // refusal by the database reaches the test as a DbError.
    static void call(Connection& c, const QString& proc, const Row& values)
    {
        StoredProc sp("sp");
        sp.setConnection(&c);
        sp.setStoredProcName(proc);
        // No parameter is declared by hand, so the loop below counts on prepare having made them
        // known under their names.
        sp.prepare();
        for (auto it = values.begin(); it != values.end(); ++it)
            sp.paramByName(it.key()).setValue(it.value());
        sp.execProc();
    }

    // The rows of a selectable procedure, each as its columns by name.
    static QList<Row> select(Connection& c, const QString& proc, const Row& values)
    {
        StoredProc sp("sp");
        sp.setConnection(&c);
        sp.setStoredProcName(proc);
        sp.prepare();
        for (auto it = values.begin(); it != values.end(); ++it)
            sp.paramByName(it.key()).setValue(it.value());
        // A selectable procedure is opened and read as a cursor, where call would use execProc.
        sp.open();
        QList<Row> rows;
        // Each row is copied into a map before the cursor moves on, so the list outlives sp, which
        // ends with this function. The keys are the column names as the procedure gives them and
        // the lookup is case-sensitive, hence the upper-case names in the tests.
        for (sp.first(); !sp.eof(); sp.next()) {
            Row r;
            for (kadmo::Field* f : sp.fields())
                r[f->fieldName()] = f->value();
            rows << r;
        }
        return rows;
    }

    // Gives one column as text, in the order of the rows, so that order and values are checked in
    // one comparison. Trimming removes the blanks that pad fixed-width columns. A null, a blank
    // and a column that does not exist all come out as an empty string, so an expected empty
    // string cannot tell them apart.
    static QStringList column(const QList<Row>& rows, const QString& name)
    {
        QStringList out;
        for (const Row& r : rows)
            out << r.value(name).toString().trimmed();
        return out;
    }

    // Returns the first column of the first row, with the values bound to the question marks by
    // position. A count gives 0 when nothing matches, but a plain select without a row throws, so
    // a missing record stops the test and is not mistaken for a null.
    static QVariant scalar(Connection& c, const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c.database());
        if (!q.prepare(sql))
            throw DbError(q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        // When the query runs but finds no row there may be no driver message, so the statement is
        // added to the text to show which check failed.
        if (!q.exec() || !q.next())
            throw DbError(q.lastError().text() + " / " + sql);
        return q.value(0);
    }

    static void exec(Connection& c, const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c.database());
        if (!q.prepare(sql))
            throw DbError(q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            throw DbError(q.lastError().text() + " / " + sql);
    }

    // How many rows each table holds for a note (box, number and its receipt key).
    QStringList noteFootprint(int caja, int numero)
    {
        // The receipt key joins box and note with a hyphen: box 1 and note 500 give 1-500. The
        // account tables are searched by this text, the others by the two numbers.
        const QString recibo = QStringLiteral("%1-%2").arg(caja).arg(numero);
        // The order of this list is part of the result. The first five tables are the ones some
        // tests pick with mid(0, 5), and registrovtas must stay first for those that use mid(0,
        // 1).
        const struct {
            const char* table;
            const char* where;
        } tables[] = {{"registrovtas", "num_caja = ? and nota_vta = ?"},
                      {"pagos_odontologia", "num_caja = ? and nota_vta = ?"},
                      {"formapago", "num_caja = ? and nota_vta = ?"},
                      {"metodopago", "num_caja = ? and nota_vta = ?"},
                      {"detallevtas", "num_caja = ? and nota_vta = ?"},
                      {"historicoodontologia", "num_caja = ? and nota_vta = ?"},
                      {"anticipos", "recibo_anticipo = ?"},
                      {"estadocuenta", "recibopago = ?"}};
        QStringList out;
        for (const auto& t : tables) {
            // The condition itself tells which values to bind: one starting with "recibo" has a
            // single placeholder for the receipt key, the rest have two for box and note. A table
            // added to the list has to follow the same pattern, or the number of values will not
            // match.
            const bool byReceipt = QByteArray(t.where).startsWith("recibo");
            const QVariantList values = byReceipt ? QVariantList{recibo} : QVariantList{caja, numero};
            // A table name cannot be bound as a parameter, so the name and its condition are put
            // into the statement text from the constants above, while the numbers and the key are
            // bound.
            out << QStringLiteral("%1=%2")
                       .arg(QLatin1String(t.table))
                       .arg(scalar(*m_clinic,
                                   QStringLiteral("select count(*) from %1 where %2")
                                       .arg(QLatin1String(t.table), QLatin1String(t.where)),
                                   values)
                                .toInt());
        }
        return out;
    }

    // Counts the note's rows in the finance database, which has its own connection and so its own
    // transaction. It is kept out of noteFootprint because a rollback on the clinic connection
    // does not change it.
    int published(int caja, int numero)
    {
        return scalar(*m_finance, "select count(*) from recibopago where num_caja = ? and nota_vta = ?", {caja, numero})
            .toInt();
    }

private slots:
    void initTestCase()
    {
        // The installation is made before the connections, which point at its database files.
        m_inst = std::make_unique<TestInstallation>(true);
        m_clinic = connect("caja_clinica", Installation::clinicDatabase());
        m_finance = connect("caja_finanzas", Installation::financeDatabase());
        m_registry = connect("caja_escolares", Installation::registryDatabase());
    }

    void cleanupTestCase()
    {
        // The connections are released before the installation they work on, the reverse of the
        // order in which they were made.
        m_clinic.reset();
        m_finance.reset();
        m_registry.reset();
        m_inst.reset();
    }

    // The registration's order: header, method, lines (with the file history), the
    // publication on the finance database, tax, advance; all in one clinic
    // transaction, which rolls back to nothing. The publication is outside it and is
    // withdrawn afterwards, as the registration does when it rolls back.
    void wholeNoteInOneTransactionRollsBackToNothing()
    {
        const int caja = 1, numero = 500;
        // Covers the calls on m_clinic down to the rollback. The calls on m_finance in between are
        // not part of it.
        m_clinic->startTransaction();
        // The 500.00 is what the patient pays now, not the price of the treatment, which comes
        // with the lines. P_TIPOSERV matters later: the account statement is expected to show it,
        // although the advance call does not send it.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P",
             with(nota(caja, numero), {{"P_IMPORTE", 500.0}, {"P_PESOS", 500.0}, {"P_TIPOSERV", "ESPECIALIDADES"}}));
        call(*m_clinic, "KDREGISTRA_METODOPAGO_P",
             {{"CAJA", caja},
              {"NOTA", numero},
              {"CVE", "01"},
              {"IMPORTE", 500.0},
              {"MONEDA", "MXN"},
              {"TIPOCAMBIO", 0.0}});
        const struct {
            int codigo, cant;
            double precio;
            const char* descr;
        } lines[] = {{5001, 1, 1500, "ENDODONCIA UNIRRADICULAR"}, {6001, 2, 35, "CEPILLO DENTAL"}};
        for (const auto& l : lines) {
            // The line goes in with its code alone, without product type or key. The check on
            // detallevtas further down expects both, 5/1 for 5001, so the procedure has to find
            // them itself.
            call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, numero, l.codigo, l.cant, l.precio));
            // The history is given the type and key, split from the code: 5001 / 1000 is 5 and
            // 5001 % 1000 is 1.
            call(*m_clinic, "KDREGISTRA_HISTORICO_ODO_P",
                 {{"P_EXPEDIENTE", "00001/25"},
                  {"P_CODIGO", l.codigo},
                  {"P_TIPO_PROD", l.codigo / 1000},
                  {"P_CVE_PROD", l.codigo % 1000},
                  {"P_CAJA", caja},
                  {"P_NOTAVTA", numero},
                  {"P_FECHA", QDate::currentDate()},
                  {"P_DESCR", l.descr},
                  {"P_CANT", l.cant},
                  {"P_PRECIO", l.precio},
                  {"P_MATRICULA", 0},
                  {"P_ORIGEN", "LR"},
                  {"P_AREACTR", "01"}});
        }
        call(*m_finance, "INSERTA_VW_RECIBOPAGO", {{"V_CAJA", caja}, {"V_NOTA", numero}});
        // Called after the lines because it is told just the box and the note, and the tax belongs
        // to the lines. With the tax inside the price, 2 x 35 = 70.00 of item 6001 contains 70.00
        // x 16 / 116 = 9.66, while 5001 is exempt and keeps 0.00.
        call(*m_clinic, "KDREGISTRAIVA", {{"CAJA", caja}, {"NOTA", numero}});
        // P_IMPORTE is the whole treatment, 1 x 1500 + 2 x 35 = 1570.00, and P_DESCUENTO is the
        // part paid with this note, 500.00. The balance of the new account is therefore expected
        // to be 1070.00.
        call(*m_clinic, "KDREGISTRA_ANTICIPO_P",
             {{"P_USUARIO", "cajero"},
              {"P_CAJA", caja},
              {"P_NOTAVTA", numero},
              {"P_EXPEDIENTE", "00001/25"},
              {"P_PATERNO", "LÓPEZ"},
              {"P_MATERNO", "DÍAZ"},
              {"P_NOMBRE", "ANA"},
              {"P_MATRICULA", 0},
              {"P_ALUMNO", ""},
              {"P_IMPORTE", 1570.0},
              {"P_NOMTRATAMIENTO", "ENDODONCIA UNIRRADICULAR (PAGO DE ANTICIPO: $500.00)"},
              {"P_DESCUENTO", 500.0}});

        // Read on the connection that holds the transaction, so the rows not yet committed are
        // visible. The two lines give two rows in detallevtas and two in the history; the advance
        // gives one account and one movement.
        QCOMPARE(noteFootprint(caja, numero),
                 (QStringList{"registrovtas=1", "pagos_odontologia=1", "formapago=1", "metodopago=1", "detallevtas=2",
                              "historicoodontologia=2", "anticipos=1", "estadocuenta=1"}));
        // The columns are joined into one string so that a single comparison covers them. In SQL a
        // null makes the whole concatenation null, so an unset column also fails the check.
        // P_ALUMNO was sent empty with P_MATRICULA at 0, and the alumno column is expected to hold
        // the patient's name.
        QCOMPARE(
            scalar(*m_clinic,
                   "select trim(status) || '|' || trim(recibo) || '|' || trim(tipo_vta) || '|' || trim(capto) "
                   "|| '|' || trim(alumno) || '|' || campusid from registrovtas where num_caja = ? and nota_vta = ?",
                   {caja, numero})
                .toString(),
            QString("GE|1-500|CONTADO|cajero|LÓPEZ DÍAZ ANA|1"));
        // Line areas and keys come from the price list; tax is inside the price.
        QCOMPARE(scalar(*m_clinic,
                        "select list(codigo || ':' || tipo_prod || '/' || cve_prod || ':' || trim(tipodeiva) || ':' "
                        "|| trim(tipofactoriva) || ':' || cast(importeiva as numeric(9,2)), ' ') "
                        "from (select * from detallevtas where num_caja = ? and nota_vta = ? order by codigo)",
                        {caja, numero})
                     .toString(),
                 QString("5001:5/1:1:Exento:0.00 6001:6/1:2:Tasa:9.66"));
        // The campus LRV is not among the parameters sent; the procedure supplies it. The balance
        // is 1570.00 - 500.00 = 1070.00.
        QCOMPARE(
            scalar(
                *m_clinic,
                "select trim(campus) || '|' || cast(importe_tot as numeric(9,2)) || '|' || cast(saldo as numeric(9,2)) || '|' "
                "|| cast(pago_inicial as numeric(9,2)) "
                "from anticipos where recibo_anticipo = '1-500'")
                .toString(),
            QString("LRV|1570.00|1070.00|500.00"));
        // The movement that opens the account has type 1 and no balance before it. The service
        // type was sent with the note's header and not with the advance, so finding it here shows
        // that the two are linked. The concept is expected to begin with PAGO DE ANTICIPO,
        // although the text sent begins with the treatment.
        QCOMPARE(
            scalar(
                *m_clinic,
                "select tipo_mov || '|' || cast(saldo_ant as numeric(9,2)) || '|' || trim(tipo_serv) || '|' || "
                "iif(concepto starting with 'PAGO DE ANTICIPO', 'S', 'N') from estadocuenta where recibopago = '1-500'")
                .toString(),
            QString("1|0.00|ESPECIALIDADES|S"));
        QCOMPARE(published(caja, numero), 1);

        m_clinic->rollback();
        QCOMPARE(noteFootprint(caja, numero),
                 (QStringList{"registrovtas=0", "pagos_odontologia=0", "formapago=0", "metodopago=0", "detallevtas=0",
                              "historicoodontologia=0", "anticipos=0", "estadocuenta=0"}));
        // The clinic rollback has not touched the finance database, so the published row has to be
        // withdrawn by its own call.
        QCOMPARE(published(caja, numero), 1);
        call(*m_finance, "BORRARPAGO", {{"NUM_CAJA", caja}, {"NOTA_VTA", numero}});
        QCOMPARE(published(caja, numero), 0);
    }

    void noteAlreadyRegisteredIsRefused()
    {
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(2, 1));
        try {
            // The second attempt carries another amount, so that an overwritten note can be told
            // from one left alone.
            call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(2, 1), {{"P_IMPORTE", 999.0}}));
            // QFAIL records the failure and returns from the slot; it does not throw, so the catch
            // below does not swallow it.
            QFAIL("a second note 2-1 was accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("La nota 2-1 ya está registrada."), qPrintable(e.message()));
        }
        // A second row would make the count 2, and an update of the first would make the maximum
        // 999.00. The pair 1 and 320.00 rules out both.
        QCOMPARE(
            scalar(
                *m_clinic,
                "select count(*) || '|' || cast(max(importe_tot) as numeric(9,2)) from registrovtas where num_caja = 2 and nota_vta = 1")
                .toString(),
            QString("1|320.00"));
    }

    // Several methods of one note: one row per invoice code, cash in dollars and
    // pesos (both "01") adding up.
    void paymentMethodsOfOneNote()
    {
        // The three payments add up to the note's default amount: 175.00 + 45.00 + 100.00 =
        // 320.00.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(2, 2));
        const Row base{{"CAJA", 2}, {"NOTA", 2}, {"TIPOCAMBIO", 0.0}, {"MONEDA", "MXN"}};
        // The 175.00 is already the value in pesos, 10 dollars at 17.5. The merged row is expected
        // to be 175.00 + 45.00 = 220.00, so the rate is recorded and not applied again, and the
        // row keeps the USD of the first payment.
        call(*m_clinic, "KDREGISTRA_METODOPAGO_P",
             with(base, {{"CVE", "01"}, {"IMPORTE", 175.0}, {"MONEDA", "USD"}, {"TIPOCAMBIO", 17.5}}));
        call(*m_clinic, "KDREGISTRA_METODOPAGO_P", with(base, {{"CVE", "01"}, {"IMPORTE", 45.0}}));
        call(*m_clinic, "KDREGISTRA_METODOPAGO_P", with(base, {{"CVE", "28"}, {"IMPORTE", 100.0}}));
        QCOMPARE(scalar(*m_clinic,
                        "select list(trim(cve) || ':' || cast(importe as numeric(9,2)) || ':' || trim(moneda), ' ') "
                        "from (select * from metodopago where num_caja = 2 and nota_vta = 2 order by cve)")
                     .toString(),
                 QString("01:220.00:USD 28:100.00:MXN"));
    }

    // Qt Test runs cancellation once for each row, finding this slot by its _data suffix. The rows
    // use different note numbers of box 3 because what one run registers is still there for the
    // next. An empty error means that the cancellation must succeed.
    void cancellation_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("cancelTwice");
        QTest::addColumn<QString>("error");
        QTest::newRow("nota vigente") << 1 << true << false << QString();
        QTest::newRow("ya cancelada") << 2 << true << true << QString("La nota 3-2 ya está cancelada.");
        QTest::newRow("inexistente") << 3 << false << false << QString("No existe la nota 3-3.");
    }

    void cancellation()
    {
        QFETCH(int, numero);
        QFETCH(bool, registered);
        QFETCH(bool, cancelTwice);
        QFETCH(QString, error);
        if (registered)
            call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(3, numero));
        const Row cancel{{"V_CAJA", 3}, {"V_NOTA", numero}, {"V_OBS", "EL PACIENTE NO ASISTIÓ A SU CITA"}};
        QString message;
        // Both cancellations share one try, and the first failure ends it. If the first
        // cancellation of the twice-cancelled note failed for some other reason, the message would
        // differ from the expected one and the check below would show it.
        try {
            call(*m_clinic, "KDCANCELARECIBO", cancel);
            // The second attempt gives another reason, so the check on observ also shows that the
            // refused call did not replace the first one.
            if (cancelTwice)
                call(*m_clinic, "KDCANCELARECIBO", with(cancel, {{"V_OBS", "OTRA RAZON"}}));
        } catch (const DbError& e) {
            message = e.message();
        }
        if (error.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(error), qPrintable(message));
        // A note that was never registered has no row, and scalar would throw for it.
        if (registered)
            QCOMPARE(
                scalar(
                    *m_clinic,
                    "select trim(status) || '|' || trim(observ) || '|' || iif(fecha_cancel is null, 'sin fecha', 'con fecha') "
                    "from registrovtas where num_caja = 3 and nota_vta = ?",
                    {numero})
                    .toString(),
                QString("CA|EL PACIENTE NO ASISTIÓ A SU CITA|con fecha"));
    }

    // The main window's figures of a box and day, over notes registered and one
    // cancelled through the procedures.
    void cashBoxFiguresOfTheDay()
    {
        const int caja = 7;
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 1), {{"P_IMPORTE", 100.0}, {"P_PESOS", 100.0}}));
        // The amount is made up of 10 dollars at 17.5, which is 175.00, and 50.00 on credit:
        // 225.00. P_DOLARES is the face value, so the cut's complement checked at the end is
        // 175.00 - 10.00 = 165.00.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P",
             with(nota(caja, 2), {{"P_IMPORTE", 225.0}, {"P_PESOS", 0.0}, {"P_DOLARES", 10.0}, {"P_CREDITO", 50.0}}));
        // Paid wholly by the benefit at 100 per cent, with no money taken; this is the note
        // expected under VOUCHER.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P",
             with(nota(caja, 3),
                  {{"P_IMPORTE", 200.0}, {"P_PESOS", 0.0}, {"P_IMPRESTACION", 200.0}, {"P_PORDSCTO", 100}}));
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 4), {{"P_IMPORTE", 80.0}, {"P_PESOS", 80.0}}));
        call(*m_clinic, "KDCANCELARECIBO", {{"V_CAJA", caja}, {"V_NOTA", 4}, {"V_OBS", "ERROR DE CAPTURA"}});

        const QList<Row> rows = select(*m_clinic, "KDEST_CAJA", {{"P_CAJA", caja}, {"P_FECHA", QDate::currentDate()}});
        QCOMPARE(rows.size(), 1);
        const Row& r = rows.first();
        // The total counts the cancelled note too, 4 with 1 cancelled, but the money does not:
        // PESOS is 100.00 from the first note, without the 80.00 of the fourth.
        QCOMPARE(r.value("TOTAL").toInt(), 4);
        QCOMPARE(r.value("CANCELADOS").toInt(), 1);
        QCOMPARE(r.value("PESOS").toDouble(), 100.0);
        QCOMPARE(r.value("DOLARES").toDouble(), 10.0);
        QCOMPARE(r.value("TARJETA").toDouble(), 50.0);
        QCOMPARE(r.value("PRESTACION").toDouble(), 200.0);
        QCOMPARE(r.value("VOUCHER").toInt(), 1);
        // The dollars' pesos value over their face value, for the cash cut.
        QCOMPARE(
            scalar(*m_clinic, "select complementaria from formapago where num_caja = 7 and nota_vta = 2").toDouble(),
            165.0);

        // A day without notes still gives one row, with a total of 0, so the caller does not have
        // to deal with an empty result.
        const QList<Row> other
            = select(*m_clinic, "KDEST_CAJA", {{"P_CAJA", caja}, {"P_FECHA", QDate::currentDate().addDays(-1)}});
        QCOMPARE(column(other, "TOTAL"), QStringList{"0"});
    }

    // Two accounts of one file: an advance opened by a note, paid on later, and a
    // balance carried over; plus a file of another centre.
    void accountStatementsInTheirReadersOrder()
    {
        // The two files are inserted directly. The first has an employee's details, which
        // KDSALDOSXEXPEDIENTE is later expected to return with each account, and belongs to centre
        // CA; the second belongs to CB, for the query by centre.
        TestInstallation::exec(
            Installation::clinicDatabase(),
            "insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, nota_vta, status, "
            "prestacion, num_empl, empleado, dependencia, centro) values "
            "('LRV', '00077/25', current_date, 'RUIZ MORA LUIS', 41, 0, 0, 'AU', 2, 1001, "
            "'GARCIA LOPEZ MARIA', 'FACULTAD DE ODONTOLOGIA', 'CA')");
        TestInstallation::exec(Installation::clinicDatabase(),
                               "insert into expedientes (campus, expediente, fecha_ap, nombre, folio, status, centro) "
                               "values ('LRV', '00078/25', current_date, 'SOTO VEGA EVA', 42, 'AU', 'CB')");
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P",
             with(nota(2, 10), {{"P_EXPEDIENTE", "00077/25"}, {"P_TIPOSERV", "ESPECIALIDADES"}, {"P_IMPORTE", 400.0}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(2, 10, 5001, 1, 1000));
        // Opens account 2-10 for 1000.00 with 400.00 paid, which leaves 600.00.
        call(*m_clinic, "KDREGISTRA_ANTICIPO_P",
             {{"P_USUARIO", "cajero"},
              {"P_CAJA", 2},
              {"P_NOTAVTA", 10},
              {"P_EXPEDIENTE", "00077/25"},
              {"P_PATERNO", "RUIZ"},
              {"P_MATERNO", "MORA"},
              {"P_NOMBRE", "LUIS"},
              {"P_MATRICULA", 0},
              {"P_ALUMNO", ""},
              {"P_IMPORTE", 1000.0},
              {"P_NOMTRATAMIENTO", "ENDODONCIA"},
              {"P_DESCUENTO", 400.0}});
        // A carried-over balance is written in two calls: this map goes to
        // KDREGISTRA_ANTICIPO_ODO_P, and the next one, with the amounts, to
        // KDREGISTRA_ANTICIPOS_A.
        const Row saldo{{"P_NUMCAJA", 2},      {"P_EXPEDIENTE", "00077/25"}, {"P_PACIENTE", "RUIZ MORA LUIS"},
                        {"P_TURNO", "MA"},     {"P_CENTRO", "CA"},           {"P_PRESTACION", 2},
                        {"P_PATERNO", "RUIZ"}, {"P_MATERNO", "MORA"},        {"P_NOMBRE", "LUIS"}};
        // The key 2-0 stands for box 2 and note 0, as no sale of this box opened the account.
        // Nothing has been paid on it, so the balance equals the total of 1500.00.
        const Row cuenta{{"P_CAMPUS", "LRV"},
                         {"P_EXPEDIENTE", "00077/25"},
                         {"P_RECIBO_ANTICIPO", "2-0"},
                         {"P_PATERNO", "RUIZ"},
                         {"P_MATERNO", "MORA"},
                         {"P_PACIENTE", "LUIS"},
                         {"P_MATRICULA", 0},
                         {"P_ALUMNO", ""},
                         {"P_IMPORTE_TOT", 1500.0},
                         {"P_SALDO", 1500.0},
                         {"P_NOMBRETRATAMIENTO", "SALDO GENERADO EN SISTEMA ANTERIOR"},
                         {"P_PAGO_INICIAL", 0.0}};
        call(*m_clinic, "KDREGISTRA_ANTICIPO_ODO_P", saldo);
        call(*m_clinic, "KDREGISTRA_ANTICIPOS_A", cuenta);
        // The same box carries a balance over to the other file too.
        call(*m_clinic, "KDREGISTRA_ANTICIPO_ODO_P", with(saldo, {{"P_EXPEDIENTE", "00078/25"}}));
        // Both files now have an account with the key 2-0, so the key alone does not identify it;
        // the file number is needed too. The surnames are left as they are in the base map, which
        // is why the list by centre is expected to show RUIZ for this file, though it was created
        // for SOTO.
        call(*m_clinic, "KDREGISTRA_ANTICIPOS_A",
             with(cuenta, {{"P_EXPEDIENTE", "00078/25"}, {"P_IMPORTE_TOT", 300.5}, {"P_SALDO", 300.5}}));
        // A payment of 200.00 on the first account, written after the second opened.
        TestInstallation::exec(
            Installation::clinicDatabase(),
            "insert into estadocuenta (campus, recibo, expediente, matricula, tipo_mov, fecha_mov, concepto, "
            "importe, saldo, saldo_ant, recibopago, tipo_serv) values "
            "('LRV', '2-10', '00077/25', 0, '2', current_date, 'ABONO A CUENTA', 200, 400, 600, '2-12', 'ESPECIALIDADES')");
        // The payment above was inserted by hand, so the balance of the account has to be brought
        // in line by hand as well: 600.00 - 200.00 = 400.00.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update anticipos set saldo = 400 where recibo_anticipo = '2-10'");

        const QList<Row> edocta = select(*m_clinic, "KDEDOCTA", {{"P_EXPEDIENTE", "00077/25"}, {"P_CAMPUS", "LRV"}});
        // The movements are grouped by account: the payment on 2-10 follows its opening and comes
        // before 2-0, although it was written after 2-0 was opened.
        QCOMPARE(column(edocta, "RECIBO"), (QStringList{"2-10", "2-10", "2-0"}));
        QCOMPARE(column(edocta, "TIPO_MOV"), (QStringList{"1", "2", "1"}));
        QCOMPARE(column(edocta, "RECIBOPAGO"), (QStringList{"2-10", "2-12", "2-0"}));
        // The balance before each movement: 0 when the advance opened, 600 before the payment. The
        // carried-over account shows its own 1500 here and not 0.
        QCOMPARE(column(edocta, "SALDO_ANT"), (QStringList{"0", "600", "1500"}));
        QCOMPARE(edocta.first().value("TIPO_SERV").toString().trimmed(), QString("ESPECIALIDADES"));

        // One receipt's movements: the advance's charge (what was paid then is
        // IMPORTE - SALDO), or the payment with the balance after it.
        const Row porRecibo{{"P_EXPEDIENTE", "00077/25"}, {"P_CAMPUS", "LRV"}};
        const QList<Row> apertura = select(*m_clinic, "KDEDOCTASALDO_ANT", with(porRecibo, {{"P_RECIBOPAGO", "2-10"}}));
        QCOMPARE(apertura.size(), 1);
        // The opening was for 1000.00 and left 600.00, so 400.00 was paid. SALDO has to be the
        // balance stored with the movement: with the account's present balance of 400.00 the
        // difference would be 600.00.
        QCOMPARE(apertura.first().value("IMPORTE").toDouble() - apertura.first().value("SALDO").toDouble(), 400.0);
        const QList<Row> abono = select(*m_clinic, "KDEDOCTASALDO_ANT", with(porRecibo, {{"P_RECIBOPAGO", "2-12"}}));
        QCOMPARE(column(abono, "IMPORTE") + column(abono, "SALDO"), (QStringList{"200", "400"}));

        // With BAN at 2 the box and note are sent as 0 and all open accounts of the file come
        // back; with BAN at 1, further down, the box and note pick a single account.
        const Row abiertos{{"P_EXPEDIENTE", "00077/25"}, {"P_CAMPUS", "LRV"}, {"CAJA", 0}, {"NOTA", 0}, {"BAN", 2}};
        const QList<Row> saldos = select(*m_clinic, "KDSALDOSXEXPEDIENTE", abiertos);
        // The order differs from that of KDEDOCTA: here the carried-over balance comes first. The
        // comparisons that follow read their values in this order.
        QCOMPARE(column(saldos, "RECIBO_ANTICIPO"), (QStringList{"2-0", "2-10"}));
        QCOMPARE(column(saldos, "APAGAR"), (QStringList{"1500", "400"}));
        QCOMPARE(column(saldos, "NOTA_VTA"), (QStringList{"0", "10"}));
        // The carried-over balance came from no sale, so it has no service type.
        QCOMPARE(column(saldos, "TIPO_SERV"), (QStringList{"", "ESPECIALIDADES"}));
        QCOMPARE(column(saldos, "NOMBRE_EMPLEADO"), (QStringList{"GARCIA LOPEZ MARIA", "GARCIA LOPEZ MARIA"}));
        QCOMPARE(
            column(select(*m_clinic, "KDSALDOSXEXPEDIENTE", with(abiertos, {{"CAJA", 2}, {"NOTA", 10}, {"BAN", 1}})),
                   "RECIBO_ANTICIPO"),
            QStringList{"2-10"});
        // A paid-off advance is no longer open.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update anticipos set saldo = 0 where recibo_anticipo = '2-10'");
        QCOMPARE(column(select(*m_clinic, "KDSALDOSXEXPEDIENTE", abiertos), "RECIBO_ANTICIPO"), QStringList{"2-0"});
        // Puts the balance back, because the totals by file below count on it: 1500.00 + 400.00 =
        // 1900.00.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update anticipos set saldo = 400 where recibo_anticipo = '2-10'");

        // The files with accounts, by centre; balances in money, not whole numbers.
        const struct {
            const char* status;
            QStringList rows;
        } cases[]
            = {{"N", {"00077/25|CA|1900.00|RUIZ"}}, {"S", {"00077/25|CA|1900.00|RUIZ", "00078/25|CB|300.50|RUIZ"}}};
        // Both cases ask for centre CA. Status N returns that centre's file alone, while S brings
        // the one of CB as well.
        for (const auto& c : cases) {
            QStringList got;
            for (const Row& r : select(*m_clinic, "KDEDOCTAXCLINICA",
                                       {{"P_CENTRO", "CA"}, {"P_CIUDAD", "LRV"}, {"P_STATUS", c.status}})) {
                const QString exp = r.value("EXPEDIENTE").toString().trimmed();
                // Other tests leave accounts in the same database, so the rest is skipped and the
                // two files of this test are compared in the order in which they arrive.
                if (exp == "00077/25" || exp == "00078/25")
                    got << QStringLiteral("%1|%2|%3|%4")
                               .arg(exp, r.value("CENTRO").toString().trimmed(),
                                    QString::number(r.value("SALDO").toDouble(), 'f', 2),
                                    r.value("PATERNO").toString().trimmed());
            }
            QCOMPARE(got, c.rows);
        }
    }

    void treatmentAlreadyCharged()
    {
        // The code agrees with its parts, 96 x 1000 + 28 = 96028. Box 5 and note 1 tie the history
        // entry to the note, whose cancellation is what frees the treatment at the end.
        const Row historia{{"P_EXPEDIENTE", "00090/25"},
                           {"P_CODIGO", 96028},
                           {"P_TIPO_PROD", 96},
                           {"P_CVE_PROD", 28},
                           {"P_CAJA", 5},
                           {"P_NOTAVTA", 1},
                           {"P_FECHA", QDate::currentDate()},
                           {"P_DESCR", "ORTODONCIA FASE 1"},
                           {"P_CANT", 1},
                           {"P_PRECIO", 900.0},
                           {"P_MATRICULA", 0},
                           {"P_ORIGEN", "LR"},
                           {"P_AREACTR", "01"}};
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(5, 1));
        call(*m_clinic, "KDREGISTRA_HISTORICO_ODO_P", historia);
        // Turns the answer into one string, value and message. If there is not exactly one row it
        // gives the number of rows instead, so the failed comparison shows what happened and
        // first() is not called on an empty list.
        const auto verify = [&](int codigo) {
            const QList<Row> r = select(*m_clinic, "KDVERIFICA_PAGODETRATAMIENTO_P",
                                        {{"P_EXPEDIENTE", "00090/25"}, {"P_CODIGO", codigo}});
            return r.size() == 1
                       ? r.first().value("VALOR").toString() + "|" + r.first().value("MENSAJE").toString().trimmed()
                       : QStringLiteral("%1 filas").arg(r.size());
        };
        QCOMPARE(verify(96028), QString("0|Este tratamiento ya se cobró al expediente 00090/25 con el recibo 5-1."));
        // A value of 1 with no message means that the treatment may be charged; 0 comes with the
        // reason. The neighbouring code shows that the search is by treatment and not by file
        // alone.
        QCOMPARE(verify(96029), QString("1|"));
        call(*m_clinic, "KDCANCELARECIBO", {{"V_CAJA", 5}, {"V_NOTA", 1}, {"V_OBS", "CANCELADA"}});
        // After the note is cancelled, the same treatment can be charged to the file again.
        QCOMPARE(verify(96028), QString("1|"));
    }

    // The bank cut of a user's notes of a box and day: by item, cancelled notes out,
    // an advance counting what it took; rebuilt, not added to, when run again.
    void bankCutOfTheDay()
    {
        const int caja = 8;
        // Gives the box different banks for pesos and dollars. The cut is expected to show bank 1,
        // the value of bancomn.
        TestInstallation::exec(
            Installation::clinicDatabase(),
            "insert into datoscaja (num_caja, nota_vta, nombre, bancomn, bancodll, campus) values (8, 1, 'CAJA 08', 1, 2, '1')");
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 1), {{"P_IMPORTE", 320.0}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 1, 4002, 1, 250));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 1, 6001, 2, 35));
        // The line is priced at 1500 but the note took 500.00, and the cut must show the 500.00.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 2), {{"P_IMPORTE", 500.0}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 2, 5001, 1, 1500));
        // This note and the next one must stay out of the cut: this one is cancelled below, and
        // the next belongs to another user. If this one were counted, LIMPIEZA DENTAL would come
        // to 625.00.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 3), {{"P_IMPORTE", 250.0}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 3, 4002, 1, 250));
        call(*m_clinic, "KDCANCELARECIBO", {{"V_CAJA", caja}, {"V_NOTA", 3}, {"V_OBS", "ERROR"}});
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 4), {{"P_IMPORTE", 100.0}, {"P_USUARIO", "admin"}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 4, 4001, 1, 100));
        // A second item of the price list under the same name and key: one row with both.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "insert into listaprecios (tipo_prod, codigo, cve_prod, descr, nomenclatura, vigente)"
                               " select tipo_prod, 4098, 98, descr, nomenclatura, vigente from listaprecios"
                               " where codigo = 4002");
        // Item 4098 was copied from 4002 with its name, so its 125.00 joins the 250.00 of the
        // first note: 375.00 in one row.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 5), {{"P_IMPORTE", 125.0}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 5, 4098, 1, 125));

        const Row args{{"USR", "cajero"}, {"CAJA", caja}, {"FECHA", QDate::currentDate()}};
        // The second run must give the same text as the first. If the procedure added to its
        // earlier rows, the lines would be repeated or the amounts doubled.
        for (int run = 0; run < 2; ++run) {
            call(*m_clinic, "KDCOMPLETACORTEBANCARIO", args);
            QCOMPARE(
                scalar(
                    *m_clinic,
                    "select list(trim(concepto) || ':' || cast(importe as numeric(9,2)) || ':' || bancoid || ':' "
                    "|| subsubctaid || '/' || ftefto || '/' || fondo || '/' || prog, ', ') from "
                    "(select * from cortebancario where num_caja = 8 and usuario = 'cajero' and fechacorte = current_date "
                    "order by concepto)")
                    .toString(),
                QString("CEPILLO DENTAL:70.00:1:1/1400/11/12, ENDODONCIA UNIRRADICULAR:500.00:1:1/1400/11/12, "
                        "LIMPIEZA DENTAL:375.00:1:1/1400/11/12"));
        }
    }

    // The repair of an incomplete note frees its number: nothing of it is left, a
    // payment on account it made goes back to its advance, and the number can be
    // registered again. Deleting the lines alone leaves the rest.
    void incompleteNoteIsRemovedWhole()
    {
        const int caja = 4;
        // Note 4-1 opens the advance that note 4-2 then pays on. Of the 1000.00 it takes 300.00,
        // leaving 700.00, the balance that must be back at the end.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 1), {{"P_EXPEDIENTE", "00095/25"}}));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 1, 5001, 1, 1000));
        call(*m_clinic, "KDREGISTRA_ANTICIPO_P",
             {{"P_USUARIO", "cajero"},
              {"P_CAJA", caja},
              {"P_NOTAVTA", 1},
              {"P_EXPEDIENTE", "00095/25"},
              {"P_PATERNO", "PAZ"},
              {"P_MATERNO", "RIOS"},
              {"P_NOMBRE", "JUAN"},
              {"P_MATRICULA", 0},
              {"P_ALUMNO", ""},
              {"P_IMPORTE", 1000.0},
              {"P_NOMTRATAMIENTO", "ENDODONCIA"},
              {"P_DESCUENTO", 300.0}});
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", with(nota(caja, 2), {{"P_EXPEDIENTE", "00095/25"}}));
        call(*m_clinic, "KDREGISTRA_METODOPAGO_P", {{"CAJA", caja}, {"NOTA", 2}, {"CVE", "01"}, {"IMPORTE", 200.0}});
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(caja, 2, 5001, 1, 200));
        call(*m_clinic, "KDREGISTRAIVA", {{"CAJA", caja}, {"NOTA", 2}});
        // A payment of 200.00 on the advance, as the payment-on-account window writes it.
        TestInstallation::exec(
            Installation::clinicDatabase(),
            "insert into abonos (campus, expediente, recibo_anticipo, fecha_mov, concepto, importe, recibopago) "
            "values ('LRV', '00095/25', '4-1', current_date, 'ABONO', 200, '4-2')");
        // The state after the payment was made: 700.00 - 200.00 = 500.00.
        TestInstallation::exec(Installation::clinicDatabase(),
                               "update anticipos set saldo = 500 where recibo_anticipo = '4-1'");

        // Removes the sale lines alone; the header and the payment rows checked next are still
        // there.
        call(*m_clinic, "KDBORRARDETALLEVTAS", {{"NUM_CAJA", caja}, {"NOTA_VTA", 2}});
        QCOMPARE(noteFootprint(caja, 2).mid(0, 5), (QStringList{"registrovtas=1", "pagos_odontologia=1", "formapago=1",
                                                                "metodopago=1", "detallevtas=0"}));

        // Removes the whole note and undoes its payment, so the advance goes from 500.00 back to
        // 700.00. Note 4-1 of the same box must not be touched.
        call(*m_clinic, "SP550", {{"NUM_CAJA", caja}, {"NOTA_VTA", 2}});
        QCOMPARE(noteFootprint(caja, 2),
                 (QStringList{"registrovtas=0", "pagos_odontologia=0", "formapago=0", "metodopago=0", "detallevtas=0",
                              "historicoodontologia=0", "anticipos=0", "estadocuenta=0"}));
        QCOMPARE(scalar(*m_clinic, "select count(*) from abonos where recibopago = '4-2'").toInt(), 0);
        QCOMPARE(scalar(*m_clinic, "select saldo from anticipos where recibo_anticipo = '4-1'").toDouble(), 700.0);
        QCOMPARE(noteFootprint(caja, 1).mid(0, 1), QStringList{"registrovtas=1"});
        // The proof that the number is free: as noteAlreadyRegisteredIsRefused shows, the
        // procedure throws if the note is still registered.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(caja, 2));

        // The carried-over balances of a box share its note 0: removing a note 0
        // leaves them alone.
        call(*m_clinic, "KDREGISTRA_ANTICIPOS_A",
             {{"P_CAMPUS", "LRV"},
              {"P_EXPEDIENTE", "00095/25"},
              {"P_RECIBO_ANTICIPO", "4-0"},
              {"P_MATRICULA", 0},
              {"P_IMPORTE_TOT", 50.0},
              {"P_SALDO", 50.0},
              {"P_NOMBRETRATAMIENTO", "SALDO"},
              {"P_PAGO_INICIAL", 0.0}});
        // The key built from this box and note would be 4-0, exactly that of the account just
        // written, which must nevertheless survive.
        call(*m_clinic, "SP550", {{"NUM_CAJA", caja}, {"NOTA_VTA", 0}});
        QCOMPARE(scalar(*m_clinic, "select count(*) from anticipos where recibo_anticipo = '4-0'").toInt(), 1);
    }

    // A note is published once: publishing it again is refused (its row may be another
    // registration's), not taken for this one; a cancelled note keeps its row, marked; the
    // withdrawal removes only the note it names.
    void publicationIsRefusedTwiceMarkedAndWithdrawable()
    {
        // The same note under two sets of names: publishing takes V_CAJA and V_NOTA, cancelling
        // and withdrawing take NUM_CAJA and NOTA_VTA. The local nota hides the function of that
        // name in this test.
        const Row publicar{{"V_CAJA", 6}, {"V_NOTA", 31}};
        const Row nota{{"NUM_CAJA", 6}, {"NOTA_VTA", 31}};
        call(*m_finance, "INSERTA_VW_RECIBOPAGO", publicar);
        // Kept from before the second attempt. An unchanged time shows that the refused call did
        // not rewrite the row, which the count alone would not reveal.
        const QVariant first
            = scalar(*m_finance, "select fecha_hora from recibopago where num_caja = 6 and nota_vta = 31");
        try {
            call(*m_finance, "INSERTA_VW_RECIBOPAGO", publicar);
            QFAIL("a note was published twice");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("E_RECIBO_PUBLICADO")), qPrintable(e.message()));
        }
        QCOMPARE(published(6, 31), 1);
        QCOMPARE(scalar(*m_finance, "select fecha_hora from recibopago where num_caja = 6 and nota_vta = 31"), first);
        QCOMPARE(scalar(*m_finance, "select status from recibopago where num_caja = 6 and nota_vta = 31")
                     .toString()
                     .trimmed(),
                 QStringLiteral("GE"));
        // Cancelling keeps the published row, changes its status from GE to CA and fills in the
        // cancellation date.
        call(*m_finance, "CANCELARPAGO", nota);
        QCOMPARE(scalar(*m_finance, "select status from recibopago where num_caja = 6 and nota_vta = 31")
                     .toString()
                     .trimmed(),
                 QStringLiteral("CA"));
        QVERIFY(
            !scalar(*m_finance, "select fecha_cancel from recibopago where num_caja = 6 and nota_vta = 31").isNull());
        // A neighbouring note of the same box, there to show that the withdrawal goes by box and
        // note together and not by box alone.
        call(*m_finance, "INSERTA_VW_RECIBOPAGO", {{"V_CAJA", 6}, {"V_NOTA", 32}});
        call(*m_finance, "BORRARPAGO", nota);
        QCOMPARE(published(6, 31), 0);
        QCOMPARE(published(6, 32), 1);
        call(*m_finance, "BORRARPAGO", nota); // not there any more: not an error
        QCOMPARE(published(6, 32), 1);
    }

    void studentRowsCurrentFirst()
    {
        // The enrolment that has ended is inserted first, so a result in order of insertion would
        // fail. The third row belongs to another student and must not appear.
        const QVariantList enrolments[]
            = {{1234567, "ANA", "LÓPEZ", "DÍAZ", 2010, 1, 100, "FACULTAD DE DERECHO", 2, "BAJA"},
               {1234567, "ANA", "LÓPEZ", "DÍAZ", 2018, 3, 220, "FACULTAD DE ODONTOLOGÍA", 1, "ACTIVO"},
               {7654321, "LUIS", "PAZ", "RIOS", 2018, 3, 220, "FACULTAD DE ODONTOLOGÍA", 1, "ACTIVO"}};
        for (const QVariantList& e : enrolments)
            TestInstallation::exec(
                Installation::registryDatabase(),
                "insert into padron (matricula, nombre_nom, nombre_paterno, nombre_materno, plan_estudio, "
                "programa_estudio, unidad_clave, unidad_desc, vigencia_clave, vigencia_desc) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                e);
        const QList<Row> rows = select(*m_registry, "MATRICULA_PADRON_P", {{"P_MATRICULA", 1234567}});
        QCOMPARE(column(rows, "VIGENCIA_DESC"), (QStringList{"ACTIVO", "BAJA"}));
        QCOMPARE(column(rows, "UNIDAD_CLAVE"), (QStringList{"220", "100"}));
        QCOMPARE(column(rows, "NOMBRE_PATERNO"), (QStringList{"LÓPEZ", "LÓPEZ"}));
        // An unknown student number gives no rows and no error.
        QVERIFY(select(*m_registry, "MATRICULA_PADRON_P", {{"P_MATRICULA", 1}}).isEmpty());
    }

    // Last: switches a fault point on in the clinic database.
    void procedureFailsAtItsFaultPoint()
    {
        // Closed before the procedure is changed, so that the work below starts on a connection
        // made after the change and not on one that already knows the earlier procedure.
        m_clinic->close();
        m_inst->failProcedure(Installation::clinicDatabase(), "KDREGISTRAIVA");
        // The header and the line are written before the tax fails, so they need a transaction for
        // the rollback to remove them.
        m_clinic->startTransaction();
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(9, 1));
        call(*m_clinic, "KDREGISTRA_SPINSDETALLE_P", linea(9, 1, 6001, 1, 35));
        try {
            call(*m_clinic, "KDREGISTRAIVA", {{"CAJA", 9}, {"NOTA", 1}});
            QFAIL("the fault point did not fail");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("Falla de prueba en KDREGISTRAIVA"), qPrintable(e.message()));
        }
        // The failed call is caught here, and undoing what came before it is left to the caller.
        // Without this rollback the header would remain, and registering 9-1 again below would be
        // refused.
        m_clinic->rollback();
        QCOMPARE(noteFootprint(9, 1).mid(0, 5), (QStringList{"registrovtas=0", "pagos_odontologia=0", "formapago=0",
                                                             "metodopago=0", "detallevtas=0"}));
        // The other procedures still run.
        call(*m_clinic, "KDREGISTRA_PAGO_ODO_P", nota(9, 1));
        QCOMPARE(noteFootprint(9, 1).mid(0, 1), QStringList{"registrovtas=1"});
    }
};

// The test class is defined in this source file, so the moc output for its Q_OBJECT has to be
// included after it; without that the program would not link.
KADMO_TEST_MAIN(TestProcCaja)
#include "test_proc_caja.moc"
