// Texts longer than where they go are cut to the width in characters, wherever the width
// comes from: a field, a procedure parameter, or a query parameter the server describes.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"

#include <QTemporaryDir>

// The tests share one database file and one table, so each writes under its own folio (1, 2 and
// 3). Reusing a number in a new test would break the primary key.
class TestDatasetWidths : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first: the connection is gone before the
    // temporary directory is removed.
    std::unique_ptr<kadmo::Connection> m_c;

    // 59 plain characters, then "á" as the 60th, then more.
    static QString longName() { return QString(59, QLatin1Char('n')) + QStringLiteral("áéíóú"); }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath("anchos.fdb");
        kadmo::createFirebirdDatabase(path, "SYSDBA", "masterkey");
        m_c = std::make_unique<kadmo::Connection>("anchos", kadmo::DriverKind::Firebird);
        m_c->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=masterkey"});
        // SET TERM makes ^ the terminator while the procedure is created. Otherwise the semicolon
        // inside its body would end the statement early.
        kadmo::runSqlScript(
            *m_c, "create table pacientes (folio integer not null primary key, nombre varchar(60), clave char(8));\n"
                  "SET TERM ^ ;\n"
                  "create procedure alta (p_folio integer, p_nombre char(60)) as begin\n"
                  "  insert into pacientes (folio, nombre) values (:p_folio, :p_nombre); end^\n"
                  "SET TERM ; ^\n");
    }

    void aQueryParameterIsCutAtItsColumnsWidth()
    {
        kadmo::Dataset ins("ins");
        ins.setConnection(m_c.get());
        ins.setSql("insert into pacientes (folio, nombre, clave) values (:folio, :nombre, :clave)");
        ins.paramByName("folio").setValue(1);
        ins.paramByName("nombre").setValue(longName());
        // Twelve characters for a char(8): the first eight are ÑANDÚ-12. Ñ and Ú take two bytes
        // each in UTF-8, so a cut at eight bytes would leave only ÑANDÚ- and the comparison below
        // would fail.
        ins.paramByName("clave").setValue(QStringLiteral("ÑANDÚ-123456"));
        ins.execSql();

        kadmo::Dataset sel("sel");
        sel.setConnection(m_c.get());
        sel.setSql("select nombre, clave from pacientes where folio = :folio");
        sel.paramByName("folio").setValue(1);
        sel.open();
        QCOMPARE(sel.fieldByName("NOMBRE").asString(), longName().left(60));
        // The accented letter is the 60th character but fills bytes 60 and 61 in UTF-8, so it
        // survives only if characters are counted.
        QVERIFY(sel.fieldByName("NOMBRE").asString().endsWith(QStringLiteral("á")));
        QCOMPARE(sel.fieldByName("CLAVE").asString(), QStringLiteral("ÑANDÚ-12"));
        QCOMPARE(sel.fieldByName("NOMBRE").size(), 60);
    }

    void aFieldAndACalculatedFieldAreCutOnAssignment()
    {
        kadmo::Dataset ds("ds");
        ds.setConnection(m_c.get());
        ds.setSql("select folio, nombre from pacientes order by folio");
        ds.setKeyFields({"FOLIO"});
        ds.addCalculatedField("CORTO", kadmo::FieldType::String, 5);
        // Peñasco has seven letters and the field is declared with five, so Peñas is what must
        // remain.
        ds.onCalcFields = [](kadmo::Dataset& d) { d.fieldByName("CORTO").setValue(QStringLiteral("Peñasco")); };
        ds.open();
        ds.append();
        ds.fieldByName("FOLIO").setValue(2);
        ds.fieldByName("NOMBRE").setValue(longName());
        // Read before post(), which shows that the assignment itself cuts the text, not the trip
        // to the database.
        QCOMPARE(ds.fieldByName("NOMBRE").asString(), longName().left(60));
        ds.post();
        ds.first();
        QCOMPARE(ds.fieldByName("CORTO").asString(), QStringLiteral("Peñas"));
    }

    // Here the width comes from p_nombre char(60) in the procedure's declaration, as the statement
    // names no table column.
    void aProcedureParameterIsCutAtItsDeclaredWidth()
    {
        kadmo::Dataset call("call");
        call.setConnection(m_c.get());
        call.setSql("execute procedure alta(:folio, :nombre)");
        call.paramByName("folio").setValue(3);
        call.paramByName("nombre").setValue(longName());
        call.execSql();
        kadmo::Dataset sel("sel");
        sel.setConnection(m_c.get());
        sel.setSql("select nombre from pacientes where folio = 3");
        sel.open();
        QCOMPARE(sel.fieldByName("NOMBRE").asString(), longName().left(60));
    }
};

KADMO_TEST_MAIN(TestDatasetWidths)
#include "test_dataset_widths.moc"
