// A workstation of a server on the client's own account instead of SYSDBA: the installer
// makes and grants the account, the workstation registers payments through the server with
// it, it cannot do what only the server's administrator may, and another workstation joins
// with the account's password without changing it.
#include "childprocess.h"
#include "estacionservidor.h"
#include "firebirdserver.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/data/conexionconfig.h"
#include "client/install/cuentaservidor.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

// Drives the real installer as a child process against a live Firebird server, then checks what it
// printed, what it saved and who can log in. The setup runs it once and reads the generated
// account password from its output into m_password, which the later tests use to connect. Qt Test
// runs the slots in the order they are declared, and all of them share one installation, one
// server and that password. The test that replaces the password therefore comes last and stores
// the new one back.
class TestCuentaServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    // The server is made from this installation, so it is declared after it: members are destroyed
    // in reverse order, and the server goes first, as in cleanupTestCase.
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    // Must match the account's current password on the server; the tests between the setup and
    // unaClaveNueva log in with it or type it at the installer.
    QString m_password;

    // Builds a connection with its parameters and leaves the opening to the caller: the tests that
    // check a login call open() themselves. The alias serves twice, as the connection's name and
    // as the database's name in the server's url.
    std::unique_ptr<kadmo::Connection> conexion(const QString& alias, const QString& usuario, const QString& clave)
    {
        auto c = std::make_unique<kadmo::Connection>(alias, kadmo::DriverKind::Firebird);
        c->setParams({QStringLiteral("Database=") + m_server->url(alias), QStringLiteral("User_Name=") + usuario,
                      QStringLiteral("Password=") + clave});
        return c;
    }

    // The code starts at -1 so that the empty result instalar returns, when the process does not
    // start or finish in time, matches neither the 0 nor the 1 the tests expect.
    struct Instalador {
        int codigo = -1;
        QString salida;
        QString errores;
    };
    // kadmo-instalar --servidor on this installation, `entrada` typed at it; or, as on a
    // workstation of its own, on the one at `raiz` with the engine's locks in it.
    Instalador instalar(const QStringList& mas, const QString& entrada, const QString& raiz = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KADMO_ROOT"), raiz.isEmpty() ? m_inst->root() : raiz);
        // The environment is a copy of this process's, so a lock folder set here would otherwise
        // be passed on to the installer working on the other root.
        if (!raiz.isEmpty())
            env.remove(QStringLiteral("FIREBIRD_LOCK"));
        p.setProcessEnvironment(env);
        // The extra options go after the fixed ones, so a row can name --clinica a second time, as
        // "ruta sin servidor" does with a local path.
        p.start(ChildProcess::helperPath(QStringLiteral("kadmo-instalar")),
                QStringList{QStringLiteral("--servidor"), QStringLiteral("--clinica"),
                            m_server->url(QStringLiteral("odontologia")), QStringLiteral("--finanzas"),
                            m_server->url(QStringLiteral("finanzas"))}
                    + mas);
        if (!p.waitForStarted(10000))
            return {};
        p.write(entrada.toUtf8());
        // Ends the installer's input after the typed lines. If it asks for more than was typed it
        // meets the end of input, instead of waiting until the time limit below.
        p.closeWriteChannel();
        // On a timeout the return destroys the QProcess, which kills the installer if it is still
        // running.
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QSqlDatabase localRows()
    {
        // Held in a member because the caller uses the returned handle after this method ends.
        // Each call replaces the connection of the one before, so a handle from an earlier call
        // must not be kept.
        m_local = std::make_unique<kadmo::Connection>(QStringLiteral("local"), kadmo::DriverKind::Firebird);
        m_local->setParams({QStringLiteral("Database=") + Installation::localDatabase(),
                            QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
        return m_local->database();
    }
    std::unique_ptr<kadmo::Connection> m_local;

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        // A skip here skips every test of the class, so none of them needs to check for the server
        // again.
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbedded(m_firebird.path(), &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));

        // Set up as whoever installs a workstation does it: the installer, with the server
        // administrator's password typed in once.
        const Instalador r = instalar({}, m_server->password() + "\n");
        QVERIFY2(r.codigo == 0, qPrintable(r.salida + r.errores));
        // The capture takes letters, digits and underscores and stops at anything else. Comparing
        // it with the saved password further down would show a capture cut short.
        static const QRegularExpression anotada(
            QStringLiteral("Anote la contraseña de la cuenta KADMO_CLIENTE: (\\w+)"));
        const QRegularExpressionMatch m = anotada.match(r.salida);
        QVERIFY2(m.hasMatch(), qPrintable(r.salida));
        m_password = m.captured(1);

        // The workstation keeps the client's account, never the server administrator's.
        const ConexionConfig config = ConexionConfig::load();
        QCOMPARE(config.usuario, Installation::usuarioDelCliente());
        QCOMPARE(config.password, m_password);
        QFile archivo(ConexionConfig::fileName());
        QVERIFY(archivo.open(QIODevice::ReadOnly));
        // Searches the whole file and not one setting, so the administrator's password is found in
        // plain text under whatever key it was written.
        QVERIFY(!archivo.readAll().contains(m_server->password().toUtf8()));
        // The order matters: the clinic's row comes first and the finance one second, each with
        // the server's url in place of a local path.
        QCOMPARE(
            kadmo::test::queryRows(localRows(), QStringLiteral("select trim(ruta) from firebird order by noidx")),
            (QStringList{m_server->url(QStringLiteral("odontologia")), m_server->url(QStringLiteral("finanzas"))}));
    }
    void cleanupTestCase()
    {
        // Goes from the user to what it uses: the connection to the local database, the server,
        // then the installation. After a skipped setup the pointers are null and reset does
        // nothing.
        m_local.reset();
        m_server.reset();
        m_inst.reset();
    }

    void laEstacionRegistraConSuCuenta()
    {
        auto sysdba = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        // Counted as SYSDBA, apart from the account under test, so the check does not depend on
        // that account's own rights.
        const QString antes
            = kadmo::test::queryRows(sysdba->database(),
                                     QStringLiteral("select count(*) from registrovtas where num_caja = 1"))
                  .join(QString());
        // The child is given the root, the action and the number of notes, but no user or
        // password.
        ChildProcess c(QStringLiteral("kadmo-hijo-registro"),
                       {m_inst->root(), QStringLiteral("registrar"), QStringLiteral("2")});
        QVERIFY(c.start());
        QVERIFY2(!c.waitForLine(QStringLiteral("FIN"), 120000).isEmpty(), qPrintable(c.lines().join('|') + c.errors()));
        QVERIFY2(c.lines().contains(QStringLiteral("FIN 2 0")), qPrintable(c.lines().join('|') + c.errors()));
        QVERIFY(c.waitForExit(10000));
        const QString despues
            = kadmo::test::queryRows(sysdba->database(),
                                     QStringLiteral("select count(*) from registrovtas where num_caja = 1"))
                  .join(QString());
        // Confirms the child's report in the database itself: with 5 notes on the box before,
        // there must be 7 now.
        QCOMPARE(despues.toInt(), antes.toInt() + 2);
    }

    // What only the server's administrator may do is refused to the client's account.
    void laCuentaNoAdministra_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("borrar una tabla") << "drop table datoscaja";
        QTest::newRow("cambiar una tabla") << "alter table datoscaja add otra integer";
        QTest::newRow("crear un usuario") << "create user intruso password 'intruso1'";
        QTest::newRow("conceder derechos") << "grant select on datoscaja to user intruso";
        QTest::newRow("cambiar un procedimiento") << "alter procedure kadmo_punto_falla (p varchar(63)) as begin end";
    }
    void laCuentaNoAdministra()
    {
        QFETCH(QString, sql);
        // A refused commit ends the account's attachment, which it may do.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no se pudo terminar la conexión")));
        auto cliente = conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), m_password);
        // Some refusals come only when the work is committed (user management is).
        bool rechazada = false;
        cliente->startTransaction();
        {
            // The inner block destroys the query before the transaction ends, so no statement is
            // still open on it at the rollback or commit.
            QSqlQuery q(cliente->database());
            rechazada = !q.exec(sql);
        }
        try {
            // A statement refused at once is rolled back; one that was accepted is committed, and
            // a DbError there counts as the refusal. Only a statement that both runs and commits
            // leaves rechazada false and fails the test.
            if (rechazada)
                cliente->rollback();
            else
                cliente->commit();
        } catch (const kadmo::DbError&) {
            rechazada = true;
        }
        QVERIFY2(rechazada, qPrintable(sql));
        auto sysdba = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        // Firebird stores an unquoted name in capitals, so the user "intruso" would appear as
        // INTRUSO. SYSDBA asks because an ordinary user sees only its own row in sec$users.
        QCOMPARE(
            kadmo::test::queryRows(sysdba->database(),
                                   QStringLiteral("select count(*) from sec$users where sec$user_name = 'INTRUSO'")),
            QStringList{QStringLiteral("0")});
        // ...while it reads and writes the client's rows.
        QSqlQuery lee(cliente->database());
        // Runs on the same connection after the refusal, so it also shows that the connection
        // still works and that datoscaja is still there.
        QVERIFY2(lee.exec(QStringLiteral("select count(*) from datoscaja")), qPrintable(lee.lastError().text()));
    }

    // What the installer refuses leaves the workstation as it was.
    void elInstaladorRechaza_data()
    {
        QTest::addColumn<QStringList>("mas");
        // The second line typed at the installer. Left empty, it answers the question for the
        // account's password with a blank line; the account itself exists since initTestCase.
        QTest::addColumn<QString>("claveCliente");
        QTest::addColumn<bool>("claveAdminMala");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("contraseña del administrador mala")
            << QStringList{} << QString() << true << "No se pudo entrar a ";
        QTest::newRow("cuenta existente sin su contraseña")
            << QStringList{} << QString() << false << "La cuenta KADMO_CLIENTE ya existe en el servidor";
        QTest::newRow("contraseña de la cuenta mala")
            << QStringList{} << "Equivocada123" << false << "La contraseña escrita no es la de la cuenta KADMO_CLIENTE";
        QTest::newRow("ruta sin servidor")
            << QStringList{QStringLiteral("--clinica"), QStringLiteral("C:\\KADMO\\x.gdb")} << QString() << false
            << "no nombra una base de un servidor";
    }
    void elInstaladorRechaza()
    {
        QFETCH(QStringList, mas);
        QFETCH(QString, claveCliente);
        QFETCH(bool, claveAdminMala);
        QFETCH(QString, mensaje);
        // Taken before the installer runs, so each row is compared with the state it found and not
        // with fixed values.
        const ConexionConfig antes = ConexionConfig::load();
        const QStringList filasAntes = kadmo::test::queryRows(localRows(), QStringLiteral("select ruta from firebird"));
        // Types two lines. The row with the wrong account password sends the right administrator's
        // password and then "Equivocada123"; the row with the wrong administrator's password sends
        // "otra" and then a blank line.
        const Instalador r = instalar(mas, (claveAdminMala ? QStringLiteral("otra") : m_server->password()) + '\n'
                                               + claveCliente + '\n');
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        // A row with extra options needs only its own message; the others must also be told that
        // the workstation did not change.
        QVERIFY2(r.errores.contains(QStringLiteral("La estación no cambió")) || mas.size() > 0, qPrintable(r.errores));
        QCOMPARE(ConexionConfig::load().usuario, antes.usuario);
        QCOMPARE(ConexionConfig::load().password, antes.password);
        QCOMPARE(kadmo::test::queryRows(localRows(), QStringLiteral("select ruta from firebird")), filasAntes);
        // The account's password did not change.
        auto cliente = conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), m_password);
        // A refused login throws DbError, which would fail the test here.
        cliente->open();
    }

    // A workstation without an installation whose join fails is left without one, as the
    // installer says, and is told why in Spanish.
    void unaEstacionNuevaQueNoSeUneQuedaSinInstalacion_data()
    {
        QTest::addColumn<bool>("carpetaVacia");
        QTest::addColumn<bool>("claveAdminMala");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("contraseña del administrador mala")
            << false << true << "No se pudo entrar a %1 como SYSDBA: el servidor rechazó al usuario SYSDBA";
        QTest::newRow("contraseña del administrador mala, carpeta vacía")
            << true << true << "No se pudo entrar a %1 como SYSDBA: el servidor rechazó al usuario SYSDBA";
        QTest::newRow("cuenta existente sin su contraseña")
            << false << false << "La cuenta KADMO_CLIENTE ya existe en el servidor";
        QTest::newRow("cuenta existente sin su contraseña, carpeta vacía")
            << true << false << "La cuenta KADMO_CLIENTE ya existe en el servidor";
    }
    void unaEstacionNuevaQueNoSeUneQuedaSinInstalacion()
    {
        QFETCH(bool, carpetaVacia);
        QFETCH(bool, claveAdminMala);
        QFETCH(QString, mensaje);
        QTemporaryDir dir;
        // A folder inside the temporary one, because QTemporaryDir creates its own and half of the
        // rows need a root that does not exist yet.
        const QString raiz = dir.filePath(QStringLiteral("estacion"));
        if (carpetaVacia)
            QVERIFY(QDir().mkpath(raiz));
        // Only the administrator's line is typed, so a question for the account's password meets
        // the end of the input.
        const Instalador r
            = instalar({}, (claveAdminMala ? QStringLiteral("otra") : m_server->password()) + '\n', raiz);
        QCOMPARE(r.codigo, 1);
        // Puts the clinic's url in the place of %1; the messages without that mark are compared as
        // they stand.
        QVERIFY2(r.errores.contains(mensaje.arg(m_server->url(QStringLiteral("odontologia")))), qPrintable(r.errores));
        // Firebird's own login error starts with these English words, so finding them would mean
        // that the raw text reached the user.
        QVERIFY2(!r.errores.contains(QLatin1String("Your user name")), qPrintable(r.errores));
        // A folder that was there before must remain, with nothing in it, hidden files included;
        // one that was not there must not have been left behind.
        if (carpetaVacia)
            QCOMPARE(QDir(raiz).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        else
            QVERIFY2(!QFileInfo::exists(raiz), qPrintable(r.salida + r.errores));
    }

    // Another workstation of the same server joins with the account's password: nothing new
    // to note, and the first one's password still opens the server.
    void otraEstacionUsaLaCuenta()
    {
        // Both passwords are typed, the administrator's first. No root is given, so the installer
        // runs again over the installation made in the setup.
        const Instalador r = instalar({}, m_server->password() + '\n' + m_password + '\n');
        QVERIFY2(r.codigo == 0, qPrintable(r.salida + r.errores));
        QVERIFY2(!r.salida.contains(QLatin1String("Anote")), qPrintable(r.salida));
        QCOMPARE(ConexionConfig::load().password, m_password);
        auto cliente = conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), m_password);
        cliente->open();
    }

    void unNombreDeCuentaRaroSeRechaza()
    {
        auto admin = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        // The first call spoils the account's name with a double quote, which ends a quoted name
        // in SQL; the second spoils the password with single quotes, which end a string.
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError,
                                 Installation::crearCuentaDelCliente(*admin, QStringLiteral("X\" OR 1=1"), m_password));
        QVERIFY_THROWS_EXCEPTION(
            kadmo::DbError, Installation::crearCuentaDelCliente(*admin, QStringLiteral("KADMO_CLIENTE"), "a' or '1"));
    }

    // A new password for the account, asked for: told once, kept by this workstation, and the
    // old one no longer opens the server.
    void unaClaveNueva()
    {
        // The account's old password is not typed: the administrator's is enough to replace it.
        const Instalador r = instalar({QStringLiteral("--nueva-clave")}, m_server->password() + '\n');
        QVERIFY2(r.codigo == 0, qPrintable(r.salida + r.errores));
        const QString nueva = ConexionConfig::load().password;
        QVERIFY(nueva != m_password);
        QVERIFY2(r.salida.contains(nueva), qPrintable(r.salida));
        conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), nueva)->open();
        // Needs m_password to hold the old password still, so the new one is stored only after
        // this check.
        QVERIFY_THROWS_EXCEPTION(
            kadmo::DbError,
            conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), m_password)->open());
        m_password = nueva;
    }
};

KADMO_TEST_MAIN(TestCuentaServidor)
#include "test_cuenta_servidor.moc"
