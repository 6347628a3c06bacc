/*
 * Exercises the SQL scripts against real Firebird files, because keys, column widths, generated
 * numbers and stored procedures can only be judged by the engine itself. initTestCase fills one
 * map of open connections, and every test reaches its database through db(), so nothing works
 * before that setup has run. The slots share those databases and delete nothing they insert. Each
 * one therefore uses its own folios, box numbers or dates, and a new test must pick values that do
 * not collide with those already used.
 */
#include "testmain.h"

#include "client/install/installation.h"

#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>

// Builds the five databases from the scripts compiled into the client library and
// checks what the client relies on the database for: tables, keys, refused
// duplicates, numbers it gives and the box figures of the main window.
class TestSchema : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first: the connections are released before the
    // temporary directory tries to remove the database files.
    std::map<QString, std::unique_ptr<kadmo::Connection>> m_db;

    // Returns a value, so the QVERIFY macros, which leave with a plain return, cannot be used in
    // here. A missing resource aborts the whole run through qFatal instead of passing on an empty
    // script.
    static QString script(const QString& name)
    {
        QFile f(QStringLiteral(":/db/%1.sql").arg(name));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("falta el recurso %s", qPrintable(f.fileName()));
        return QString::fromUtf8(f.readAll());
    }

    // Uses at(), which throws for an unknown name, where operator[] would quietly add a null
    // pointer and dereference it.
    QSqlDatabase db(const QString& name) { return m_db.at(name)->database(); }

    // Runs one statement with its values bound by position, the first "?" taking values[0]. A
    // failed QVERIFY2 marks the running test as failed but returns only from this helper, so the
    // caller carries on with its next line.
    void exec(const QString& base, const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db(base));
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text() + QStringLiteral("\n") + sql));
    }

private slots:
    // Qt Test calls this once before the other slots and runs none of them if it fails.
    void initTestCase()
    {
        // Registers the resource by hand. When resources live in a static library the linker may
        // drop their automatic registration, and then script() would find no file. It has to come
        // before the first script() call.
        Q_INIT_RESOURCE(db);
        QVERIFY(m_dir.isValid());
        // Each name serves four purposes: file name, connection suffix, argument to schemaScripts
        // and map key. "local" gives local.fdb, the connection schema_local and m_db["local"].
        for (const char* name : {"local", "clinic", "finance", "registry", "previous"}) {
            const QString base = QString::fromLatin1(name);
            const QString path = m_dir.filePath(base + QStringLiteral(".fdb"));
            kadmo::createFirebirdDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            auto c = std::make_unique<kadmo::Connection>(QStringLiteral("schema_") + base, kadmo::DriverKind::Firebird);
            c->setParams({QStringLiteral("Database=") + path, QStringLiteral("User_Name=SYSDBA"),
                          QStringLiteral("Password=masterkey")});
            // The scripts run in the order the list gives them, so a script may rely on tables
            // made by an earlier one.
            for (const QString& s : Installation::schemaScripts(base))
                kadmo::runSqlScript(*c, script(s));
            // Moved into the map last, because c is null from here on and the scripts above still
            // need it.
            m_db[base] = std::move(c);
        }
        // Runs after the loop, when the tables of both databases are in place.
        kadmo::runSqlScript(*m_db.at(QStringLiteral("clinic")), script(QStringLiteral("demo")));
        kadmo::runSqlScript(*m_db.at(QStringLiteral("finance")), script(QStringLiteral("demo_finance")));
    }

    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row.
    void everyTableExistsWithItsKey_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key"); // primary key columns in order; "" none; "VIEW" a view
        // The base goes into the row's tag because table names repeat between databases:
        // detallevtas appears in local, clinic and previous, with a different key in each.
        const auto row = [](const char* base, const char* table, const char* key) {
            QTest::addRow("%s.%s", base, table)
                << QString::fromLatin1(base) << QString::fromLatin1(table) << QString::fromLatin1(key);
        };
        // NOIDX is compared as an ordinary column name. Only VIEW is treated specially by the
        // test.
        row("local", "firebird", "NOIDX");
        row("local", "informix", "NOIDX");
        row("local", "recibos", "RECIBO");
        row("local", "detallevtas", "TIPO_PROD,CVE_PROD");
        row("local", "plantratamiento", "");
        row("local", "unidades", "UNIDAD");

        row("clinic", "control", "LLAVE");
        row("clinic", "controlexpedientes", "CAMPUS");
        row("clinic", "controlusuarios", "USUARIO");
        row("clinic", "usuarios_m", "USUARIO");
        row("clinic", "tipocambio", "CONSEC");
        row("clinic", "ctroatencion", "CENTRO");
        row("clinic", "areaventa", "TIPO_PROD");
        row("clinic", "serviciosxctro", "CENTRO,TIPO_PROD");
        row("clinic", "prestaciones", "PRESTACION");
        row("clinic", "prestacionxserv", "CENTRO,TIPO_PROD,PRESTACION");
        row("clinic", "clasifservicios", "TIPO_PROD");
        row("clinic", "areatencion", "CENTRO,TIPO_PROD,AREA");
        row("clinic", "labexternos", "SUBSUBCTA");
        row("clinic", "unidadmedida", "UNIMED");
        row("clinic", "listaprecios", "CODIGO");
        row("clinic", "tipo_formapago", "IDTIPO");
        row("clinic", "metodopagocfdi", "CLAVE");
        row("clinic", "empleados", "NUM_EMPL");
        row("clinic", "admision", "FOLIO");
        row("clinic", "datosgenerales", "FOLIO");
        row("clinic", "apellidosufijos", "SUFIJO,APELLIDO");
        row("clinic", "kadmo_esquema", "VERSION");
        row("clinic", "antecedentes", "FOLIO");
        row("clinic", "admurgente", "FOLIO");
        row("clinic", "plantratamiento", "FOLIO,PRIORIDAD");
        // Here the campus is part of the key, while the same table in previous is keyed by
        // EXPEDIENTE alone. duplicatesAreRefused depends on this pair.
        row("clinic", "expedientes", "CAMPUS,EXPEDIENTE");
        row("clinic", "prestamo_exp", "CONSEC");
        row("clinic", "listalumnos", "MATRICULA");
        row("clinic", "historicoodontologia", "");
        row("clinic", "anticipos", "CAMPUS,EXPEDIENTE,RECIBO_ANTICIPO");
        row("clinic", "abonos", "");
        row("clinic", "estadocuenta", "CONSEC");
        row("clinic", "registrovtas", "NUM_CAJA,NOTA_VTA");
        row("clinic", "pagos_odontologia", "NUM_CAJA,NOTA_VTA");
        row("clinic", "detallevtas", "");
        row("clinic", "formapago", "NUM_CAJA,NOTA_VTA");
        row("clinic", "metodopago", "NUM_CAJA,NOTA_VTA,CVE");
        row("clinic", "detallepago", "NUM_CAJA,NOTA_VTA,IDTIPO");
        row("clinic", "reciboimpreso", "NUM_CAJA,NOTA_VTA");
        row("clinic", "saldopaciente", "NUM_CAJA,NOTA_VTA");
        row("clinic", "datoscaja", "NUM_CAJA");
        row("clinic", "cortedetallado", "");
        row("clinic", "totales", "");
        row("clinic", "cortebancario", "");
        row("clinic", "vtascontado", "VIEW");

        // From here to cg_subsubcta each key is the previous one plus a column, growing from one
        // column to six.
        row("finance", "cg_genero", "GENEROID");
        row("finance", "cg_grupo", "GENEROID,GRUPOID");
        row("finance", "cg_rubro", "GENEROID,GRUPOID,CGRUBROID");
        row("finance", "cg_cuenta", "GENEROID,GRUPOID,CGRUBROID,CUENTAID");
        row("finance", "cg_subcta", "GENEROID,GRUPOID,CGRUBROID,CUENTAID,SUBCTAID");
        row("finance", "cg_subsubcta", "GENEROID,GRUPOID,CGRUBROID,CUENTAID,SUBCTAID,SUBSUBCTAID");
        row("finance", "cg_matrizdi", "GENEROID_A,GRUPOID_A,CGRUBROID_A,CUENTAID_A,SUBCTAID_A");
        row("finance", "programa", "PROGRAMAID");
        row("finance", "cg_tipodeiva", "TIPODEIVA");
        row("finance", "cg_clasificacioniva", "TIPODEIVA,CLASIFICACIONID");
        row("finance", "cg_banco", "BANCOID");
        row("finance", "cg_bancoporprograma", "BANCOID,PROGRAMAID");
        row("finance", "cg_usuario", "USUARIOID");
        row("finance", "recibopago", "NUM_CAJA,NOTA_VTA");
        row("finance", "kadmo_esquema", "VERSION");

        row("registry", "padron", "MATRICULA,PLAN_ESTUDIO,PROGRAMA_ESTUDIO");
        row("registry", "posgrado", "MATRICULA");
        row("registry", "v_infoalumnos2", "VIEW");

        row("previous", "admision", "FOLIO");
        row("previous", "datosgenerales", "FOLIO");
        row("previous", "expedientes", "EXPEDIENTE");
        row("previous", "anticipos", "NOTA_VTA");
        row("previous", "registrovtas", "NOTA_VTA");
        row("previous", "detallevtas", "NOTA_VTA,CLAVE");
        row("previous", "listaprecios", "CLAVE");
        row("previous", "estadocuenta", "NOTA_VTA,CONSEC");
        row("previous", "tiposervicio", "TIPO");
        row("previous", "clasifservicios", "TIPO,SERVICIO");
        row("previous", "labexternos", "SUBSUBCTA");
        row("previous", "antecedentes", "FOLIO");
    }
    void everyTableExistsWithItsKey()
    {
        QFETCH(QString, base);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QSqlQuery q(db(base));
        // Regular tables have a null rdb$view_blr, so this one query tells whether the relation
        // exists and whether it is a view.
        QVERIFY(q.prepare(
            QStringLiteral("select rdb$view_blr is not null from rdb$relations where rdb$relation_name = ?")));
        // Firebird stores unquoted identifiers in upper case, so a lower-case name would match
        // nothing.
        q.addBindValue(table.toUpper());
        QVERIFY(q.exec());
        QVERIFY2(q.next(), "no existe");
        // Works in both directions: a table that became a view fails just as a view that became a
        // table does.
        QCOMPARE(q.value(0).toBool(), key == QLatin1String("VIEW"));
        // A view has no primary key constraint to look up.
        if (key == QLatin1String("VIEW"))
            return;

        // Goes from the constraint to its index and from there to the index columns. The catalogue
        // pads names with blanks, hence the trim, and sorting by position makes the column order
        // part of the check.
        QVERIFY(q.prepare(QStringLiteral(
            "select trim(s.rdb$field_name) from rdb$relation_constraints c "
            "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
            "where c.rdb$relation_name = ? and c.rdb$constraint_type = 'PRIMARY KEY' order by s.rdb$field_position")));
        q.addBindValue(table.toUpper());
        QVERIFY(q.exec());
        QStringList columns;
        while (q.next())
            columns << q.value(0).toString();
        // A table without a primary key yields no rows, and joining an empty list gives "", which
        // is how such tables are written in the data. CENTRO,AREA,TIPO_PROD would not pass for
        // CENTRO,TIPO_PROD,AREA.
        QCOMPARE(columns.join(QLatin1Char(',')), key);
    }

    // Looks at the column's declaration only and reads no stored value. Type and length sit in
    // rdb$fields, reached through the column's field source.
    void passwordColumnHoldsAHash()
    {
        QSqlQuery q(db(QStringLiteral("clinic")));
        QVERIFY(q.exec(QStringLiteral("select f.rdb$field_type, f.rdb$character_length from rdb$relation_fields r "
                                      "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                                      "where r.rdb$relation_name = 'CONTROLUSUARIOS' and r.rdb$field_name = 'PASS'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 37); // VARCHAR
        // A minimum, so widening the column keeps the test passing while narrowing it below 128
        // characters breaks it.
        QVERIFY(q.value(1).toInt() >= 128);
    }

    void accentedTextRoundTrips()
    {
        // Widths count characters, not bytes: forty two-byte letters fill CHAR(40).
        const QString paterno = QString(40, QChar(0x00D1)); // Ñ
        const QString paciente = QStringLiteral("José Ángel Peña Muñoz");
        // The dash takes three bytes in UTF-8 and the accented letters two, so both lengths are
        // covered.
        const QString nombre = QStringLiteral("Prevención – ¿Sí? ü");
        exec(QStringLiteral("clinic"),
             QStringLiteral("insert into datosgenerales (folio, paterno, paciente, nombre) values (?, ?, ?, ?)"),
             {900001, paterno, paciente, nombre});
        QSqlQuery q(db(QStringLiteral("clinic")));
        QVERIFY(q.exec(QStringLiteral("select paterno, paciente, nombre from datosgenerales where folio = 900001")));
        QVERIFY(q.next());
        // CHAR values come back padded with blanks to their full width, so they are trimmed before
        // comparing. The third column is compared untrimmed and must return exactly what was
        // written.
        QCOMPARE(q.value(0).toString().trimmed(), paterno);
        QCOMPARE(q.value(1).toString().trimmed(), paciente);
        QCOMPARE(q.value(2).toString(), nombre);
    }

    void duplicatesAreRefused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        // Only the box varies through %1; the note number stays at 500, so the box alone decides
        // whether two rows clash.
        const QString note = QStringLiteral(
            "insert into registrovtas (num_caja, nota_vta, fecha, status) values (%1, 500, current_date, 'GE')");
        QTest::newRow("misma nota de la misma caja") << note.arg(3) << note.arg(3) << true;
        // Boxes 4 and 5 are used because the row above leaves note 500 in box 3. Using 3 again
        // would make the first insert fail.
        QTest::newRow("mismo número de nota en otra caja") << note.arg(4) << note.arg(5) << false;
        const QString file = QStringLiteral(
            "insert into expedientes (campus, expediente, folio, status) values ('%1', '00077/25', 1, 'AU')");
        QTest::newRow("mismo expediente del campus")
            << file.arg(QStringLiteral("LRV")) << file.arg(QStringLiteral("LRV")) << true;
        QTest::newRow("mismo número en otro campus")
            << file.arg(QStringLiteral("QTR")) << file.arg(QStringLiteral("PZL")) << false;
        const QString admission
            = QStringLiteral("insert into admision (folio, fecha, status) values (700, current_date, 'PD')");
        QTest::newRow("mismo folio de admisión") << admission << admission << true;
    }
    // The first insert must always succeed; only the second one is expected to follow the refused
    // flag.
    void duplicatesAreRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        QSqlQuery q(db(QStringLiteral("clinic")));
        QVERIFY2(q.exec(first), qPrintable(q.lastError().text()));
        const bool ok = q.exec(second);
        QCOMPARE(!ok, refused);
        // Checks the reason as well, since an insert could also fail for a misspelt column or a
        // missing value. Firebird names the PRIMARY or UNIQUE key in its message when a duplicate
        // is the cause.
        if (refused)
            QVERIFY2(q.lastError().text().contains(QLatin1String("PRIMARY"))
                         || q.lastError().text().contains(QLatin1String("unique")),
                     qPrintable(q.lastError().text()));
    }

    void theDatabaseGivesTheNumber_data()
    {
        // The inserts leave consec out, so any number found there came from the database. %1 takes
        // a marker value that the second query reads back.
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("newest");
        QTest::newRow("tipocambio")
            << QStringLiteral("insert into tipocambio (fecha, tipo_cam) values (current_date, %1)")
            << QStringLiteral("select first 1 consec, tipo_cam from tipocambio order by consec desc");
        QTest::newRow("prestamo_exp")
            << QStringLiteral("insert into prestamo_exp (matricula, expediente, status) values (%1, '00001/25', 'PR')")
            << QStringLiteral("select first 1 consec, matricula from prestamo_exp order by consec desc");
    }
    void theDatabaseGivesTheNumber()
    {
        QFETCH(QString, insert);
        QFETCH(QString, newest);
        QSqlQuery q(db(QStringLiteral("clinic")));
        // Starting at 0 demands a first number of at least 1. After that the numbers only have to
        // grow; gaps are accepted.
        int previous = 0;
        for (int value : {18, 19}) {
            QVERIFY2(q.exec(insert.arg(value)), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(newest));
            QVERIFY(q.next());
            QVERIFY(!q.value(0).isNull());
            QVERIFY(q.value(0).toInt() > previous);
            QCOMPARE(q.value(1).toInt(), value); // the last row written is the newest
            previous = q.value(0).toInt();
        }
    }

    // An SQL sum over no rows is null, so the procedure has to turn that into zero and still
    // return exactly one row.
    void boxFiguresOfAnEmptyDayAreZero()
    {
        QSqlQuery q(db(QStringLiteral("clinic")));
        QVERIFY(q.prepare(QStringLiteral("select * from kdest_caja(?, ?)")));
        q.addBindValue(1);
        q.addBindValue(QDate(2031, 3, 3));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        for (const char* column : {"TOTAL", "CANCELADOS", "PESOS", "DOLARES", "TARJETA", "PRESTACION", "VOUCHER"}) {
            QVERIFY2(!q.value(QString::fromLatin1(column)).isNull(), column);
            QCOMPARE(q.value(QString::fromLatin1(column)).toDouble(), 0.0);
        }
        QVERIFY(!q.next());
    }

    // Box 9 has two notes that day, note 2 being cancelled. The total counts both, while the money
    // columns take note 1 only: pesos must be 150.5, not 200.5, and tarjeta, fed by credito,
    // 120.25, not 150.25.
    void boxFiguresLeaveCancelledNotesOut()
    {
        const QString clinic = QStringLiteral("clinic");
        const QDate day(2031, 4, 4);
        const QString note = QStringLiteral(
            "insert into registrovtas (num_caja, nota_vta, fecha, status, importe_tot) values (?, ?, ?, ?, ?)");
        const QString forms = QStringLiteral(
            "insert into formapago (num_caja, nota_vta, pesos, dolares, credito, prestacion) values (?, ?, ?, ?, ?, ?)");
        exec(clinic, note, {9, 1, day, QStringLiteral("GE"), 300.0});
        exec(clinic, forms, {9, 1, 150.5, 5.0, 120.25, 30.0});
        exec(clinic, note, {9, 2, day, QStringLiteral("CA"), 80.0});
        exec(clinic, forms, {9, 2, 50.0, 1.0, 30.0, 10.0});
        // Neither another box's note of that day nor the box's note of another day counts.
        exec(clinic, note, {8, 1, day, QStringLiteral("GE"), 999.0});
        exec(clinic, forms, {8, 1, 999.0, 9.0, 9.0, 9.0});
        // Takes number 3 because box and note form the key, whatever the date. Its 999 would show
        // at once, lifting pesos to 1149.5.
        exec(clinic, note, {9, 3, day.addDays(1), QStringLiteral("GE"), 999.0});
        exec(clinic, forms, {9, 3, 999.0, 9.0, 9.0, 9.0});

        QSqlQuery q(db(clinic));
        QVERIFY(q.prepare(QStringLiteral(
            "select total, cancelados, pesos, dolares, tarjeta, prestacion, voucher from kdest_caja(?, ?)")));
        q.addBindValue(9);
        q.addBindValue(day);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        // A count of notes, not an amount: cancelled note 2 is included here and reported again in
        // the next column.
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toDouble(), 150.5);
        QCOMPARE(q.value(3).toDouble(), 5.0);
        QCOMPARE(q.value(4).toDouble(), 120.25);
        QCOMPARE(q.value(5).toDouble(), 30.0);
        // Both notes of the box carry credito, so a result of 2 would mean the cancelled one was
        // counted.
        QCOMPARE(q.value(6).toInt(), 1);
        QVERIFY(!q.next());
    }
};

// The .moc include below has to follow the class, since the code moc generates for Q_OBJECT needs
// the complete definition.
KADMO_TEST_MAIN(TestSchema)
#include "test_schema.moc"
