// A clinic and a finance database of the first schema (tests/db/esquema_v1: the scripts as
// they were before the cashier operations and the surnames' suffixes), with patients and
// published receipts, brought up to this build's schema two ways — the project's upgrade
// scripts and the updater's statements file run the way the updater runs it — end with the
// same tables, columns, keys, indexes, procedures, triggers and exceptions as databases made
// new, keep their rows, have the suffixes of the patients already there, and give the
// client's account its rights on what is new.
#include "queryrows.h"
#include "testmain.h"

#include "client/data/busquedanombres.h"
#include "client/install/esquema.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/sqlscript.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

namespace {

// Reads a file of the source tree, found through KADMO_SOURCE_DIR. A missing file ends the whole
// run, as no comparison would mean anything without it.
QString fuente(const QString& ruta)
{
    QFile f(qEnvironmentVariable("KADMO_SOURCE_DIR") + QLatin1Char('/') + ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("falta %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// The counter gives each connection its own name. Qt identifies connections by name, and several
// are open at once here, so a repeated name would replace one still in use.
std::unique_ptr<kadmo::Connection> conexion(const QString& archivo)
{
    static int n = 0;
    auto c = std::make_unique<kadmo::Connection>(QStringLiteral("mejora_%1").arg(++n), kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                  QStringLiteral("Password=masterkey")});
    return c;
}

// One string per row, with the columns joined by "|", as in "1|77|GE".
QStringList filas(kadmo::Connection& c, const QString& sql) { return kadmo::test::queryRows(c.database(), sql); }

// What a database is made of, one line a fact, names the engine gives by itself left out.
QStringList estructura(const QString& archivo)
{
    auto c = conexion(archivo);
    QStringList e;
    // The position is part of each line, so a column added in another place counts as a
    // difference. The null flag and default are taken from the column first and from its domain if
    // the column has none.
    e << filas(
        *c, QStringLiteral("select 'columna', rf.rdb$relation_name, rf.rdb$field_position, rf.rdb$field_name, "
                           "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length, f.rdb$character_length, "
                           "f.rdb$field_scale, f.rdb$character_set_id, coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
                           "cast(substring(coalesce(rf.rdb$default_source, f.rdb$default_source) from 1 for 200) as "
                           "varchar(200)) from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = "
                           "rf.rdb$field_source where coalesce(rf.rdb$system_flag, 0) = 0"));
    // Names beginning with RDB$ are numbered by the engine in order of creation, so they would
    // differ between an upgraded and a new database; one fixed word replaces them. The segments
    // keep their position, since the order of columns matters in an index.
    e << filas(*c, QStringLiteral("select 'indice', i.rdb$relation_name, iif(i.rdb$index_name starting with 'RDB$', "
                                  "'(propio)', i.rdb$index_name), coalesce(i.rdb$unique_flag, 0), "
                                  "coalesce(i.rdb$index_type, 0), coalesce(i.rdb$index_inactive, 0), "
                                  "(select list(trim(s.rdb$field_name) || ':' || s.rdb$field_position) from "
                                  "rdb$index_segments s where s.rdb$index_name = i.rdb$index_name) from rdb$indices i "
                                  "where coalesce(i.rdb$system_flag, 0) = 0"));
    // INTEG_ names are numbered by the engine too and get the same treatment. NOT NULL is left out
    // because the column lines already carry it as the null flag.
    e << filas(*c, QStringLiteral("select 'restriccion', c.rdb$relation_name, c.rdb$constraint_type, "
                                  "iif(c.rdb$constraint_name starting with 'INTEG_', '(propia)', "
                                  "c.rdb$constraint_name) from rdb$relation_constraints c "
                                  "where c.rdb$constraint_type <> 'NOT NULL'"));
    // The source text itself is compared, up to 8000 characters, so the upgrade has to write the
    // body exactly as the new scripts do, blanks included.
    e << filas(*c, QStringLiteral("select 'procedimiento', p.rdb$procedure_name, cast(substring(p.rdb$procedure_source "
                                  "from 1 for 8000) as varchar(8000)) from rdb$procedures p "
                                  "where coalesce(p.rdb$system_flag, 0) = 0"));
    e << filas(*c, QStringLiteral("select 'parametro', p.rdb$procedure_name, p.rdb$parameter_type, "
                                  "p.rdb$parameter_number, p.rdb$parameter_name, f.rdb$field_type, "
                                  "f.rdb$field_length, f.rdb$field_scale from rdb$procedure_parameters p join "
                                  "rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                                  "where coalesce(p.rdb$system_flag, 0) = 0"));
    // The type, sequence and inactive flag are compared along with the text: the same body fired
    // at another moment, or switched off, is a different trigger.
    e << filas(*c, QStringLiteral("select 'disparador', t.rdb$trigger_name, t.rdb$relation_name, "
                                  "t.rdb$trigger_type, t.rdb$trigger_sequence, coalesce(t.rdb$trigger_inactive, 0), "
                                  "cast(substring(t.rdb$trigger_source from 1 for 8000) as varchar(8000)) "
                                  "from rdb$triggers t where coalesce(t.rdb$system_flag, 0) = 0"));
    e << filas(*c, QStringLiteral("select 'excepcion', rdb$exception_name, rdb$message from rdb$exceptions "
                                  "where coalesce(rdb$system_flag, 0) = 0"));
    e << filas(*c, QStringLiteral("select 'generador', rdb$generator_name from rdb$generators "
                                  "where coalesce(rdb$system_flag, 0) = 0"));
    // The queries set no order and the lists are compared item by item, so without the sort equal
    // databases could look different.
    e.sort();
    return e;
}

// Runs the scripts in the order given, on a file created empty just before.
void crear(const QString& archivo, const QStringList& guiones)
{
    kadmo::createFirebirdDatabase(archivo, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    auto c = conexion(archivo);
    for (const QString& g : guiones)
        kadmo::runSqlScript(*c, g);
}

// Takes the scripts compiled into the program, while the old schema is read from the source tree
// by fuente. They need the resource registration made in initTestCase.
QStringList guionesActuales(const QString& base)
{
    QStringList out;
    for (const QString& s : Installation::schemaScripts(base)) {
        QFile f(QStringLiteral(":/db/%1.sql").arg(s));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("falta %s", qPrintable(f.fileName()));
        out << QString::fromUtf8(f.readAll());
    }
    return out;
}

} // namespace

class TestMejoraEsquema : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The structure of databases made new, taken once in initTestCase; each upgraded pair is
    // compared with these.
    QStringList m_clinicaNueva, m_finanzasNueva;

    // A clinic and a finance database of the first schema, with the rows of a clinic in use,
    // in the folder the installation keeps them in.
    void anteriores(const QString& carpeta)
    {
        // Each caller passes a folder of its own, so the cases never meet a database that another
        // has already upgraded.
        QDir().mkpath(carpeta);
        const QString clinica = carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB");
        const QString finanzas = carpeta + QStringLiteral("/BD_FINANZAS.GDB");
        QStringList g;
        for (const char* n :
             {"punto_falla", "clinic", "clinic_admisiones", "clinic_caja", "clinic_plan", "clinic_corte"})
            g << fuente(QStringLiteral("tests/db/esquema_v1/%1.sql").arg(QLatin1String(n)));
        crear(clinica, g);
        crear(finanzas, {fuente(QStringLiteral("tests/db/esquema_v1/punto_falla.sql")),
                         fuente(QStringLiteral("tests/db/esquema_v1/finance.sql"))});
        auto c = conexion(clinica);
        QSqlQuery q(c->database());
        // The rows cover the awkward surnames: accents and Ñ, a surname of several words, an empty
        // second one, and GARCIA three times, which the upgrade must accept although it is a
        // repeated surname.
        const struct {
            int folio;
            const char *paterno, *materno, *nombre;
        } pacientes[] = {{1, "GARCIA", "LOPEZ", "MARIA"},
                         {2, "NÚÑEZ", "PEÑA", "JOSÉ LUIS"},
                         {3, "DE LA ROSA", "", "ANA"},
                         {4, "GARCIA", "GARCIA", "JUAN"}};
        for (const auto& p : pacientes) {
            // %1 fills both folio and nota_vta, so each patient has an admission with the same
            // number.
            QVERIFY(q.exec(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, "
                                          "centro, status) values (%1, current_date, 1, %1, 'N', 'CA', 'AU')")
                               .arg(p.folio)));
            QVERIFY(q.prepare(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) "
                                             "values (?, ?, ?, ?, '')")));
            q.addBindValue(p.folio);
            q.addBindValue(QString::fromUtf8(p.paterno));
            q.addBindValue(QString::fromUtf8(p.materno));
            q.addBindValue(QString::fromUtf8(p.nombre));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // The client's own account of a server installation, as the installer granted it.
        QVERIFY(q.exec(QStringLiteral("grant select, insert, update, delete on datosgenerales to user KADMO_CLIENTE")));
        auto f = conexion(finanzas);
        QSqlQuery r(f->database());
        // The status is not given; comprobarMejorada expects "GE" in this row after the upgrade.
        QVERIFY(r.exec(QStringLiteral("insert into recibopago (num_caja, nota_vta, fecha_hora) values (1, 77, "
                                      "current_timestamp)")));
        // The account holds rights on old tables only. That it also gets them on the new tables,
        // procedures and exception is what comprobarMejorada checks.
        QVERIFY(r.exec(QStringLiteral("grant select, insert, update, delete on recibopago to user KADMO_CLIENTE")));
    }

    // What the upgrade must leave besides the structure.
    void comprobarMejorada(const QString& carpeta)
    {
        const QString clinica = carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB");
        const QString finanzas = carpeta + QStringLiteral("/BD_FINANZAS.GDB");
        // Covers columns, indexes, constraints, procedures, triggers, exceptions and generators in
        // one comparison, against the reference from initTestCase.
        QCOMPARE(estructura(clinica), m_clinicaNueva);
        QCOMPARE(estructura(finanzas), m_finanzasNueva);
        QCOMPARE(Installation::versionDe(clinica), Installation::versionActual(QStringLiteral("clinic")));
        QCOMPARE(Installation::versionDe(finanzas), Installation::versionActual(QStringLiteral("finance")));
        auto c = conexion(clinica);
        QCOMPARE(filas(*c, QStringLiteral("select count(*) from datosgenerales")), QStringList{QStringLiteral("4")});
        // One suffix per letter, not per byte: NÚÑEZ has five letters and gives NÚÑEZ, ÚÑEZ, ÑEZ,
        // EZ and Z. They come back in the column's order, with the accented initials after Z.
        QCOMPARE(filas(*c, QStringLiteral("select sufijo from apellidosufijos where apellido = 'NÚÑEZ' order by 1")),
                 (QStringList{QStringLiteral("EZ"), QStringLiteral("NÚÑEZ"), QStringLiteral("Z"), QStringLiteral("ÑEZ"),
                              QStringLiteral("ÚÑEZ")}));
        // The patients already there are found through their suffixes.
        const busquedanombres::Consulta b = busquedanombres::admisiones(
            QStringLiteral("ARCI"), QStringLiteral("OPE"), QStringLiteral("MA"), busquedanombres::ventanaConsulta());
        // The pieces lie inside the names: ARCI starts the suffix ARCIA of GARCIA, OPE starts OPEZ
        // of LOPEZ, and MA starts MARIA. conIndice must be set, or the search would not be using
        // the suffixes at all.
        QVERIFY(b.conIndice);
        QSqlQuery q(c->database());
        QVERIFY(q.prepare(b.sql));
        // The names in the list carry no colon, and the placeholders in the statement do.
        for (const auto& [n, v] : b.parametros)
            q.bindValue(QLatin1Char(':') + n, v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        // Only folio 1 fits. Folio 4 is a GARCIA as well, but its second surname, GARCIA, does not
        // contain OPE.
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(!q.next());
        q.finish();
        // A patient registered after the upgrade gets the suffixes of a new surname.
        QVERIFY(q.exec(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente) values "
                                      "(9, 'XOCHITL', 'LOPEZ', 'ANA')")));
        // XOCHITL has seven letters, so seven suffixes. The insert touched only datosgenerales, so
        // the rows come from the trigger.
        QCOMPARE(filas(*c, QStringLiteral("select count(*) from apellidosufijos where apellido = 'XOCHITL'")),
                 QStringList{QStringLiteral("7")});
        // The engine's codes are S, I, U and D for select, insert, update and delete, and X for
        // execute. The query uses distinct because the same right can be recorded more than once.
        QCOMPARE(
            filas(*c, QStringLiteral("select distinct trim(rdb$relation_name) || ':' || trim(rdb$privilege) from "
                                     "rdb$user_privileges where rdb$user = 'KADMO_CLIENTE' and rdb$relation_name "
                                     "in ('APELLIDOSUFIJOS', 'OPERACIONESCAJA', 'KDSUFIJOS_APELLIDO') order by 1")),
            (QStringList{QStringLiteral("APELLIDOSUFIJOS:D"), QStringLiteral("APELLIDOSUFIJOS:I"),
                         QStringLiteral("APELLIDOSUFIJOS:S"), QStringLiteral("APELLIDOSUFIJOS:U"),
                         QStringLiteral("KDSUFIJOS_APELLIDO:X"), QStringLiteral("OPERACIONESCAJA:D"),
                         QStringLiteral("OPERACIONESCAJA:I"), QStringLiteral("OPERACIONESCAJA:S"),
                         QStringLiteral("OPERACIONESCAJA:U")}));
        // The procedure and the trigger hold rights of their own, so registering a patient can
        // fill the suffix table through them.
        QCOMPARE(
            filas(*c, QStringLiteral("select trim(rdb$user) || ':' || trim(rdb$privilege) from rdb$user_privileges "
                                     "where rdb$user in ('KDSUFIJOS_APELLIDO', 'TR_DATOSGENERALES_SUFIJOS') "
                                     "order by 1")),
            (QStringList{QStringLiteral("KDSUFIJOS_APELLIDO:I"), QStringLiteral("KDSUFIJOS_APELLIDO:S"),
                         QStringLiteral("TR_DATOSGENERALES_SUFIJOS:X")}));
        auto f = conexion(finanzas);
        // The receipt written before the upgrade must still be there, unchanged.
        QCOMPARE(filas(*f, QStringLiteral("select num_caja, nota_vta, status from recibopago")),
                 QStringList{QStringLiteral("1|77|GE")});
        // G is the usage right, which applies to the exception.
        QCOMPARE(filas(*f, QStringLiteral("select distinct trim(rdb$relation_name) || ':' || trim(rdb$privilege) from "
                                          "rdb$user_privileges where rdb$user = 'KADMO_CLIENTE' and rdb$relation_name "
                                          "in ('CANCELARPAGO', 'E_RECIBO_PUBLICADO') order by 1")),
                 (QStringList{QStringLiteral("CANCELARPAGO:X"), QStringLiteral("E_RECIBO_PUBLICADO:G")}));
    }

    // The statements file run as the updater runs it: SQL1 as a query and, when it finds no
    // row, SQL2 to SQL4, each on its own or (`juntas`) all in one transaction.
    static bool correrSqlIni(const QString& archivo, const QString& ini, bool juntas, QString* error)
    {
        // The file is written beside the database and truncated, so a second run in the same
        // folder starts from the text it is given.
        const QString ruta = QFileInfo(archivo).absolutePath() + QStringLiteral("/sql.ini");
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini.toUtf8()) < 0)
            return false;
        // Closed before IniFile reads it, so that buffered text is already on disk.
        f.close();
        const kadmo::IniFile sql(ruta);
        auto c = conexion(archivo);
        QSqlDatabase db = c->database();
        {
            // The block ends the SQL1 query before the upgrade begins, so no open cursor is left
            // on the tables about to change.
            QSqlQuery q(db);
            if (!q.exec(sql.readString(QStringLiteral("sql"), QStringLiteral("SQL1")))) {
                *error = q.lastError().text();
                return false;
            }
            // A row means that the upgrade is already in place, and this counts as success with
            // nothing more to run.
            if (q.next())
                return true;
        }
        // With juntas nothing is committed until all three have run, so no statement may rely on
        // an earlier one having been committed. Without it each takes effect by itself.
        if (juntas)
            c->startTransaction();
        for (const char* clave : {"SQL2", "SQL3", "SQL4"}) {
            const QString texto = sql.readString(QStringLiteral("sql"), QLatin1String(clave)).trimmed();
            // An absent or empty statement is skipped, which lets unaMejoraAMediasSeTermina pass a
            // file cut short.
            if (texto.isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(texto)) {
                *error = QLatin1String(clave) + QStringLiteral(": ") + q.lastError().text();
                // Undoes the statements before the failing one; without juntas they are already
                // committed and stay.
                if (juntas)
                    c->rollback();
                return false;
            }
        }
        if (juntas)
            c->commit();
        return true;
    }

private slots:
    void initTestCase()
    {
        // Registers the compiled-in files under ":/db". Qt needs this call when resources sit in a
        // static library, where the linker may drop them.
        Q_INIT_RESOURCE(db);
        QVERIFY(m_dir.isValid());
        // Points the program's root at the temporary folder for the whole run; cleanupTestCase
        // takes it back.
        kadmo::Paths::setRoot(m_dir.path());
        const QString clinica = m_dir.filePath(QStringLiteral("nueva_clinica.fdb"));
        const QString finanzas = m_dir.filePath(QStringLiteral("nueva_finanzas.fdb"));
        crear(clinica, guionesActuales(QStringLiteral("clinic")));
        crear(finanzas, guionesActuales(QStringLiteral("finance")));
        // The version is recorded before the structure is read, so whatever the recording adds to
        // the database is part of the reference too.
        Installation::registrarEsquemaNuevo(clinica, QStringLiteral("clinic"));
        Installation::registrarEsquemaNuevo(finanzas, QStringLiteral("finance"));
        m_clinicaNueva = estructura(clinica);
        m_finanzasNueva = estructura(finanzas);
        // Guards the reference itself: if it lacked the suffix table, an upgrade that did not
        // create it would still compare equal.
        QVERIFY(m_clinicaNueva.filter(QStringLiteral("APELLIDOSUFIJOS")).size() > 2);
        QCOMPARE(Installation::versionDe(clinica), 2);
    }

    void cleanupTestCase() { kadmo::Paths::setRoot(QString()); }

    // kadmo-instalar --mejorar: the project's scripts, by version; a second run changes nothing.
    void losGuionesDelProyectoLaDejanComoNueva()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("guiones"));
        anteriores(carpeta);
        const QString clinica = carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB");
        const QString finanzas = carpeta + QStringLiteral("/BD_FINANZAS.GDB");
        // The old scripts record no version through registrarEsquemaNuevo, and the database reads
        // as version 1.
        QCOMPARE(Installation::versionDe(clinica), 1);
        // Shows that the two structures differ to begin with, so their equality after the upgrade
        // means something.
        QVERIFY(estructura(clinica) != m_clinicaNueva);
        // The result lists the versions applied: {2} on the way from 1 to 2, and an empty list in
        // the second round below.
        QCOMPARE(Installation::mejorarEsquema(clinica, QStringLiteral("clinic")), QList<int>{2});
        QCOMPARE(Installation::mejorarEsquema(finanzas, QStringLiteral("finance")), QList<int>{2});
        comprobarMejorada(carpeta);
        QCOMPARE(Installation::mejorarEsquema(clinica, QStringLiteral("clinic")), QList<int>{});
        QCOMPARE(Installation::mejorarEsquema(finanzas, QStringLiteral("finance")), QList<int>{});
    }

    void lasSentenciasDelActualizadorLaDejanComoNueva_data()
    {
        QTest::addColumn<bool>("juntas");
        QTest::addRow("cada una por su lado") << false;
        QTest::addRow("las tres en una transacción") << true;
    }

    // The updater's sql.ini on the clinic database of an installation; its second run finds
    // the upgrade in place and does nothing.
    void lasSentenciasDelActualizadorLaDejanComoNueva()
    {
        QFETCH(bool, juntas);
        // A folder for each data row, because the databases of the first row are already upgraded
        // when the second runs.
        const QString carpeta = m_dir.filePath(juntas ? QStringLiteral("ini_juntas") : QStringLiteral("ini"));
        anteriores(carpeta);
        const QString clinica = carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB");
        const QString ini = Installation::sentenciasDelActualizador();
        QString error;
        // Only the clinic database is opened, yet comprobarMejorada checks the finance one as
        // well, so the statements have to reach the file beside it.
        QVERIFY2(correrSqlIni(clinica, ini, juntas, &error), qPrintable(error));
        comprobarMejorada(carpeta);
        // This time SQL1 finds its row and the function returns before SQL2; the structure must
        // come out the same.
        QVERIFY2(correrSqlIni(clinica, ini, juntas, &error), qPrintable(error));
        QCOMPARE(estructura(clinica), m_clinicaNueva);
    }

    // The file the publication carries is the one this build makes.
    void elSqlIniPublicadoEsElDeEstaVersion()
    {
        // The whole text is compared, so a change to the statements built by the program also
        // needs the published file made again.
        QCOMPARE(fuente(QStringLiteral("db/upgrade/sql.ini")), Installation::sentenciasDelActualizador());
    }

    // An updater stopped after its first statement, then the project's scripts: they finish
    // the upgrade without tripping on what is already made.
    void unaMejoraAMediasSeTermina()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("amedias"));
        anteriores(carpeta);
        const QString clinica = carpeta + QStringLiteral("/BD_ODONTOLOGIA.GDB");
        const QString finanzas = carpeta + QStringLiteral("/BD_FINANZAS.GDB");
        QString ini = Installation::sentenciasDelActualizador();
        // Keeps what stands before "SQL3=", that is SQL1 and SQL2; the later keys are then missing
        // and are skipped.
        ini = ini.left(ini.indexOf(QStringLiteral("SQL3=")));
        QString error;
        QVERIFY2(correrSqlIni(clinica, ini, false, &error), qPrintable(error));
        // The version stays at 1 after SQL2 alone, and that is what makes mejorarEsquema run step
        // 2 over the part already made.
        QCOMPARE(Installation::versionDe(clinica), 1);
        QCOMPARE(Installation::mejorarEsquema(clinica, QStringLiteral("clinic")), QList<int>{2});
        QCOMPARE(Installation::mejorarEsquema(finanzas, QStringLiteral("finance")), QList<int>{2});
        comprobarMejorada(carpeta);
    }
};

KADMO_TEST_MAIN(TestMejoraEsquema)
#include "test_mejora_esquema.moc"
