/*
 * Runs the installer, both through the Installation functions and as the separate kadmo-instalar
 * program, and checks the folders, settings, databases and messages it leaves. Results are read
 * back through a connection of the test's own, so they do not rest on the client's data modules.
 * The program is found through KADMO_BIN_DIR, which must be set, and is told where to work through
 * KADMO_ROOT. Most tests make an installation for themselves, while the ones on preparing a server
 * build one demonstration and use it again.
 */
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

using kadmo::test::TestInstallation;

namespace {
// Gives the first column of every row. A query that fails gives an empty list, the same as one
// that finds nothing, so callers compare with the exact values or the count they expect and a
// failure cannot pass for a result.
QVariantList column(const QString& file, const QString& sql)
{
    kadmo::Connection c(QStringLiteral("consulta"), kadmo::DriverKind::Firebird);
    c.setParams({"Database=" + file, "User_Name=SYSDBA", "Password=masterkey"});
    QSqlQuery q(c.database());
    QVariantList out;
    if (q.exec(sql))
        while (q.next())
            out << q.value(0);
    return out;
}
struct Corrida {
    // Stays at -1 when the program did not finish, which is neither of the exit codes the tests
    // expect, 0 and 1.
    int codigo = -1;
    QString salida;
    QString errores;
};

// The installer as its user runs it, on the installation at `raiz`, with `env` changed as given
// (an empty value takes the variable away).
Corrida instalador(const QString& raiz, const QStringList& args, const QList<QPair<QString, QString>>& env = {})
{
    // Starts from the environment of the test itself, so the program finds its libraries as the
    // test does. The root is set first and the changes in `env` come after, so they have the last
    // word.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("KADMO_ROOT", raiz);
    for (const auto& [nombre, valor] : env)
        if (valor.isEmpty())
            entorno.remove(nombre);
        else
            entorno.insert(nombre, valor);
    QProcess tool;
    tool.setProcessEnvironment(entorno);
    tool.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo-instalar", args);
    // Also false when the program could not be started. The default result is then returned, with
    // code -1 and no text.
    if (!tool.waitForFinished(120000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}
} // namespace

class TestInstallationCase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Empty until a row of data first needs it.
    QString m_demo; // a demonstration installation, made once by the installer

private slots:
    // What is tested here is the installer itself, not a copy of what it made.
    void initTestCase() { TestInstallation::setFromTemplate(false); }

    void aNewRootGetsTheTreeTheSettingsAndTheDatabases()
    {
        TestInstallation inst(true);
        for (const QString& f : Installation::folders())
            QVERIFY2(QFileInfo(inst.root() + "/" + f).isDir(), qPrintable(f));
        for (const QString& db :
             {Installation::localDatabase(), Installation::clinicDatabase(), Installation::financeDatabase(),
              Installation::registryDatabase(), Installation::previousDatabase()})
            QVERIFY2(QFileInfo::exists(db), qPrintable(db));

        const kadmo::IniFile ini(kadmo::Paths::settingsFile());
        QCOMPARE(ini.readString("SQL", "cliente"), QString("Firebird"));
        QVERIFY(!ini.readString("Usuario", "ciudad").isEmpty());
        // Neither file may be readable by the group or by others, or writable by others: the bits
        // in the mask must all be off, which is what the empty set of permissions stands for.
        for (const QString& f : {kadmo::Paths::settingsFile(), kadmo::Paths::resolve("C:\\KADMO\\Ini\\conexion.ini")})
            QCOMPARE(QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());

        // Ordered by noidx because the lists are compared position by position.
        QCOMPARE(column(Installation::localDatabase(), "select trim(base) from firebird order by noidx"),
                 (QVariantList{"Odontologia", "Finanzas"}));
    }

    void theDemoUsersKeepOnlyAHashOfTheirGeneratedPasswords()
    {
        TestInstallation inst(true);
        QCOMPARE(inst.users().size(), 2);
        // A set, so that two equal passwords would leave one entry and fail the count of 2 after
        // the loop.
        QSet<QString> passwords;
        for (const Installation::Usuario& u : inst.users()) {
            QCOMPARE(u.password.size(), 8);
            passwords << u.password;
            const QVariantList stored
                = column(Installation::clinicDatabase(),
                         QStringLiteral("select pass from controlusuarios where usuario = '%1'").arg(u.usuario));
            QCOMPARE(stored.size(), 1);
            const QString hash = stored.first().toString();
            // The stored value must not carry the password in plain text, must accept it, and must
            // refuse it with one more character at the end.
            QVERIFY(!hash.contains(u.password));
            QVERIFY(kadmo::verifyPassword(hash, u.password));
            QVERIFY(!kadmo::verifyPassword(hash, u.password + "x"));
            QCOMPARE(column(Installation::clinicDatabase(),
                            QStringLiteral("select count(*) from usuarios_m where usuario = '%1'").arg(u.usuario)),
                     QVariantList{1});
            // The finance database keeps the login in capitals, so the name is raised before it is
            // looked up. The clinic's tables are searched with the name as it was given.
            QCOMPARE(
                column(
                    Installation::financeDatabase(),
                    QStringLiteral("select count(*) from cg_usuario where app_login = '%1'").arg(u.usuario.toUpper())),
                QVariantList{1});
        }
        QCOMPARE(passwords.size(), 2);
        // The catalogs a cashier needs to take a payment are there.
        for (const char* table : {"ctroatencion", "datoscaja", "areaventa", "listaprecios", "prestaciones"})
            QVERIFY2(column(Installation::clinicDatabase(), QStringLiteral("select count(*) from %1").arg(table))
                             .value(0)
                             .toInt()
                         > 0,
                     table);
    }

    void aTestCanMakeAChosenProcedureFail()
    {
        TestInstallation inst;
        for (const QString& db : {Installation::clinicDatabase(), Installation::financeDatabase()}) {
            // Before it is armed the procedure returns quietly. Once failProcedure has named
            // KDPRUEBA the same call throws, and KDOTRO still passes, so only the chosen point
            // fails. Each database is armed on its own.
            TestInstallation::exec(db, "execute procedure kadmo_punto_falla('KDPRUEBA')"); // does nothing
            inst.failProcedure(db, "KDPRUEBA");
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     TestInstallation::exec(db, "execute procedure kadmo_punto_falla('KDPRUEBA')"));
            TestInstallation::exec(db, "execute procedure kadmo_punto_falla('KDOTRO')");
        }
    }

    void anExistingInstallationIsNeverOverwritten()
    {
        TestInstallation inst;
        // This row and the clinic name below are marks that a fresh installation would not have.
        // Both are looked for at the end, so anything rebuilt or rewritten in between would show.
        TestInstallation::exec(Installation::localDatabase(),
                               "insert into firebird (noidx, base, ruta) values (9, 'Otra', 'x')");
        kadmo::IniFile(kadmo::Paths::settingsFile()).writeString("Cliente", "nombre", "Mi clínica");
        QVERIFY(Installation::exists());
        // Creating over what exists is refused with an exception, while the program below treats
        // the same case as a normal end with code 0.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Installation::create());

        // The tool the run command calls says so and changes nothing.
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KADMO_ROOT", inst.root());
        tool.setProcessEnvironment(env);
        tool.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo-instalar");
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tool.readAllStandardOutput()).contains("existente"));
        QCOMPARE(kadmo::IniFile(kadmo::Paths::settingsFile()).readString("Cliente", "nombre"), QString("Mi clínica"));
        // The two databases listed by a new installation and the row added above make three.
        QCOMPARE(column(Installation::localDatabase(), "select count(*) from firebird"), QVariantList{3});
    }

    void theToolCreatesAndTellsThePasswordsOnce()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The folder exists but is empty, and that still counts as a place to install: only a
        // finished installation stops the program.
        env.insert("KADMO_ROOT", dir.path());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo-instalar");
        QVERIFY(tool.waitForFinished(120000));
        QCOMPARE(tool.exitCode(), 0);
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        // Both generated accounts have to be named in what is printed. The whole output is shown
        // when one is missing.
        QVERIFY2(out.contains("admin") && out.contains("cajero"), qPrintable(out));
        QVERIFY(QFileInfo::exists(dir.filePath("DataBase/BD_ODONTOLOGIA.GDB")));
        QVERIFY(QFileInfo::exists(dir.filePath("Ini/skinblue/BITMAP_0.png")));
    }

    // A clinic from nothing: the installer says each database as it begins it (they take
    // seconds), and the clinic it makes has the product's catalogs and none of the demo's rows,
    // as it says.
    void theNewClinicToolSaysEachDatabaseAndShipsNoDemoRows()
    {
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KADMO_ROOT", dir.path());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(qEnvironmentVariable("KADMO_BIN_DIR") + "/kadmo-instalar", {"--nueva"});
        QVERIFY(tool.waitForFinished(120000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        // The error text is added to the message because a failed run may explain itself on either
        // stream.
        QVERIFY2(tool.exitCode() == 0, qPrintable(out + QString::fromUtf8(tool.readAllStandardError())));
        // Each file must appear in parentheses and followed by an ellipsis, as in
        // "(BD_LOCAL.GDB)…", which is the line for a database being started.
        for (const char* f :
             {"BD_LOCAL.GDB", "BD_ODONTOLOGIA.GDB", "BD_FINANZAS.GDB", "BD_ESCOLARES.GDB", "BD_ANTERIOR.GDB"})
            QVERIFY2(out.contains(QStringLiteral("Creando ")) && out.contains(QStringLiteral("(%1)…").arg(f)),
                     qPrintable(out));
        QVERIFY2(out.contains("lista de precios está vacía"), qPrintable(out));

        const QString clinica = dir.filePath("DataBase/BD_ODONTOLOGIA.GDB");
        // The price list, the centres and the cash data are empty here, though the demonstration
        // is required above to fill them. Users, admissions, files and sales must be empty as
        // well.
        for (const char* t : {"listaprecios", "ctroatencion", "datoscaja", "controlusuarios", "admision", "expedientes",
                              "registrovtas", "serviciosxctro"})
            QCOMPARE(column(clinica, QStringLiteral("select count(*) from %1").arg(t)), QVariantList{0});
        // The product's own: what the wizard gives the campus, and what a note is paid with.
        for (const char* t : {"areaventa", "prestaciones", "tipo_formapago"})
            QVERIFY2(column(clinica, QStringLiteral("select count(*) from %1").arg(t)).value(0).toInt() > 0, t);
        // The sales areas are shipped but none is tied to a city yet.
        QCOMPARE(column(clinica, "select count(*) from areaventa where ciudad is not null"), QVariantList{0});
        const kadmo::IniFile ini(dir.filePath("Ini/kadmo.ini"));
        // The clinic's name and city are left blank, while the demonstration comes with a city
        // set.
        QCOMPARE(ini.readString("Cliente", "nombre"), QString());
        QCOMPARE(ini.readString("Usuario", "ciudad"), QString());
    }

    // The folder the installer looked in is named, and the demo is not taken for the clinic: a
    // clinic made by primera-vez.sh lives in kadmo-nueva, while the installer's own default
    // folder holds the demo.
    void preparingTheServerSaysWhichInstallation_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("mas");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("dice");
        // The %1 in the expected text is replaced by the root used for the row, so the message has
        // to name that very folder. The first two rows end with code 1 and the last with 0, as
        // --demo asks for the demonstration on purpose.
        QTest::newRow("sin instalación") << false << QStringList{} << 1 << "No hay una instalación terminada en %1";
        QTest::newRow("la demostración") << true << QStringList{} << 1
                                         << "La instalación en %1 es la de demostración («Universidad de "
                                            "Demostración»): no se lleva al servidor";
        QTest::newRow("la demostración, pedida")
            << true << QStringList{"--demo"} << 0
            << "Se copian las bases de la clínica «Universidad de Demostración» de la instalación en %1 a ";
    }
    void preparingTheServerSaysWhichInstallation()
    {
        QFETCH(bool, demo);
        QFETCH(QStringList, mas);
        QFETCH(int, codigo);
        QFETCH(QString, dice);
        QVERIFY(m_dir.isValid());
        // Making the demonstration takes a full run of the installer, so the first row that needs
        // it builds it and the next one uses it again. The path is kept only after the run has
        // succeeded.
        if (demo && m_demo.isEmpty()) {
            const Corrida c = instalador(m_dir.filePath("demo"), {});
            QVERIFY2(c.codigo == 0, qPrintable(c.salida + c.errores));
            m_demo = m_dir.filePath("demo");
        }
        // Without the demonstration the root is a folder named after the row, which nobody has
        // created.
        const QString raiz = demo ? m_demo : m_dir.filePath(QTest::currentDataTag());
        // Each row copies to a folder of its own, so a database found there can only come from
        // this run.
        const QString carpeta = m_dir.filePath(QStringLiteral("servidor-") + QTest::currentDataTag());
        const Corrida c = instalador(raiz, QStringList{"--preparar-servidor", carpeta} + mas);
        QVERIFY2(c.codigo == codigo, qPrintable(c.salida + c.errores));
        const QString texto = c.salida + c.errores;
        QVERIFY2(texto.contains(dice.arg(raiz)), qPrintable(texto));
        // The copy must be there exactly when the program ended with 0: a refusal leaves no clinic
        // database behind.
        QCOMPARE(QFileInfo::exists(carpeta + "/BD_ODONTOLOGIA.GDB"), codigo == 0);
        // Said before the copy is made, so it can be stopped.
        if (codigo == 0)
            QVERIFY2(c.salida.indexOf(dice.arg(raiz)) < c.salida.indexOf("Copiadas"), qPrintable(c.salida));
    }

    // Started from a session without a login manager, the installer says nothing in English about
    // its runtime folder; its own lines are all there is.
    void theToolSaysNothingOfTheRuntimeFolder()
    {
        // The empty value makes instalador remove XDG_RUNTIME_DIR, as in a session that never set
        // it. The root does not exist, and --sql-ini must still end with 0.
        const Corrida c = instalador(m_dir.filePath("ninguna"), {"--sql-ini"}, {{"XDG_RUNTIME_DIR", QString()}});
        QCOMPARE(c.codigo, 0);
        QVERIFY2(!c.errores.contains("XDG_RUNTIME_DIR"), qPrintable(c.errores));
        // Asks for more than the check above: nothing at all may be written to the error stream.
        QVERIFY2(c.errores.isEmpty(), qPrintable(c.errores));
    }
};

KADMO_TEST_MAIN(TestInstallationCase)
#include "test_installation.moc"
