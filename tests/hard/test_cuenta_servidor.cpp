// A workstation of a server on the client's own account instead of SYSDBA: the account is
// made and granted by the installation's functions, the workstation registers payments
// through the server with it, and it cannot do what only the server's administrator may.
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

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::ChildProcess;
using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

class TestCuentaServidor : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    QString m_password;

    std::unique_ptr<kadmo::Connection> conexion(const QString& alias, const QString& usuario, const QString& clave)
    {
        auto c = std::make_unique<kadmo::Connection>(alias, kadmo::DriverKind::Firebird);
        c->setParams({QStringLiteral("Database=") + m_server->url(alias), QStringLiteral("User_Name=") + usuario,
                      QStringLiteral("Password=") + clave});
        return c;
    }

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbedded(m_firebird.path(), &why), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);

        // The rights go into every database the workstation opens, the local one too.
        const QString usuario = Installation::usuarioDelCliente();
        for (const QString& f :
             {Installation::localDatabase(), Installation::clinicDatabase(), Installation::financeDatabase(),
              Installation::registryDatabase(), Installation::previousDatabase()}) {
            kadmo::Connection c(QStringLiteral("dueno"), kadmo::DriverKind::Firebird);
            c.setParams({QStringLiteral("Database=") + f, QStringLiteral("User_Name=SYSDBA"),
                         QStringLiteral("Password=masterkey")});
            Installation::concederDerechosDelCliente(c, usuario);
        }

        m_server = kadmo::test::servidorDeLaClinica(*m_inst, &why);
        QVERIFY2(m_server, qPrintable(why));
        m_password = Installation::nuevaContrasenaDelCliente();
        {
            auto admin = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
            Installation::crearCuentaDelCliente(*admin, usuario, m_password);
        }

        // The workstation's rows name the server's databases, its account the client's own.
        kadmo::test::apuntarAlServidor(m_server->url(QString()), usuario, m_password);
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_inst.reset();
    }

    void laEstacionRegistraConSuCuenta()
    {
        auto sysdba = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        const QString antes
            = kadmo::test::queryRows(sysdba->database(),
                                     QStringLiteral("select count(*) from registrovtas where num_caja = 1"))
                  .join(QString());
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
        auto cliente = conexion(QStringLiteral("odontologia"), Installation::usuarioDelCliente(), m_password);
        // Some refusals come only when the work is committed (user management is).
        bool rechazada = false;
        cliente->startTransaction();
        {
            QSqlQuery q(cliente->database());
            rechazada = !q.exec(sql);
        }
        try {
            if (rechazada)
                cliente->rollback();
            else
                cliente->commit();
        } catch (const kadmo::DbError&) {
            rechazada = true;
        }
        QVERIFY2(rechazada, qPrintable(sql));
        auto sysdba = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        QCOMPARE(
            kadmo::test::queryRows(sysdba->database(),
                                   QStringLiteral("select count(*) from sec$users where sec$user_name = 'INTRUSO'")),
            QStringList{QStringLiteral("0")});
        // ...while it reads and writes the client's rows.
        QSqlQuery lee(cliente->database());
        QVERIFY2(lee.exec(QStringLiteral("select count(*) from datoscaja")), qPrintable(lee.lastError().text()));
    }

    void unNombreDeCuentaRaroSeRechaza()
    {
        auto admin = conexion(QStringLiteral("odontologia"), QStringLiteral("SYSDBA"), m_server->password());
        QVERIFY_THROWS_EXCEPTION(kadmo::DbError,
                                 Installation::crearCuentaDelCliente(*admin, QStringLiteral("X\" OR 1=1"), m_password));
        QVERIFY_THROWS_EXCEPTION(
            kadmo::DbError, Installation::crearCuentaDelCliente(*admin, QStringLiteral("KADMO_CLIENTE"), "a' or '1"));
    }
};

KADMO_TEST_MAIN(TestCuentaServidor)
#include "test_cuenta_servidor.moc"
