// A workstation's connections after the Firebird server restarts under them: a look-up or a
// transaction started after the restart opens the connection again and goes on; work that
// was inside a transaction when the server went fails (it is gone) and is never replayed.
#include "firebirdserver.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::FirebirdServer;
using kadmo::test::TestInstallation;

class TestReconexion : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<FirebirdServer> m_server;
    std::unique_ptr<kadmo::Connection> m_clinica;

    // Read as a window's look-up reads it (read only: on a statement the connection keeps),
    // or as a dataset that may write.
    int contador(bool consulta = false)
    {
        kadmo::Dataset d(QStringLiteral("contador"));
        d.setReadOnly(consulta);
        d.setConnection(m_clinica.get());
        d.setSql(QStringLiteral("select nota_vta from datoscaja where num_caja = :caja"));
        d.reopen({{QStringLiteral("CAJA"), 1}});
        return d.fieldByName(QStringLiteral("NOTA_VTA")).asInteger();
    }

    void avanzar()
    {
        m_clinica->startTransaction();
        kadmo::Dataset u(QStringLiteral("avanzar"));
        u.setConnection(m_clinica.get());
        u.setSql(QStringLiteral("update datoscaja set nota_vta = nota_vta + 1 where num_caja = :caja"));
        u.setParams({{QStringLiteral("CAJA"), 1}});
        u.execSql();
        m_clinica->commit();
    }

    void reiniciar()
    {
        QString why;
        QVERIFY2(m_server->restart(&why), qPrintable(why));
    }

private slots:
    void initTestCase()
    {
        const QString reason = FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        m_inst = std::make_unique<TestInstallation>(true);
        m_server = std::make_unique<FirebirdServer>();
        m_server->setAlias(QStringLiteral("odontologia"), Installation::clinicDatabase());
        FirebirdServer::shareWithServer(m_inst->root());
        QString why;
        QVERIFY2(m_server->start(&why), qPrintable(why));
        m_clinica = std::make_unique<kadmo::Connection>(QStringLiteral("clinica"), kadmo::DriverKind::Firebird);
        m_clinica->setParams(m_server->connectionParams(QStringLiteral("odontologia")));
    }
    void cleanupTestCase()
    {
        m_clinica.reset();
        m_server.reset();
        m_inst.reset();
    }

    void unaConsultaDespuesDelReinicio_data()
    {
        QTest::addColumn<bool>("consulta");
        QTest::newRow("de escritura") << false;
        QTest::newRow("de consulta") << true;
    }
    void unaConsultaDespuesDelReinicio()
    {
        QFETCH(bool, consulta);
        const int antes = contador(consulta);
        reiniciar();
        QCOMPARE(contador(consulta), antes);
        QVERIFY(m_clinica->connected());
    }

    // What another process commits through the server is there at this workstation's next
    // look-up, though the look-up's statement is kept from before.
    void loQueConfirmaOtroProcesoSeVe()
    {
        const int antes = contador(true);
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                    QStringLiteral("-password"), m_server->password(), m_server->url(QStringLiteral("odontologia"))});
        QVERIFY(isql.waitForStarted(10000));
        isql.write("update datoscaja set nota_vta = nota_vta + 1 where num_caja = 1; commit;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        QVERIFY2(isql.exitCode() == 0, isql.readAllStandardError().constData());
        QCOMPARE(contador(true), antes + 1);
    }

    void unaTransaccionDespuesDelReinicio()
    {
        const int antes = contador();
        reiniciar();
        avanzar();
        QCOMPARE(contador(), antes + 1);
    }

    void loDeUnaTransaccionCortadaNoSeRepite()
    {
        const int antes = contador();
        m_clinica->startTransaction();
        kadmo::Dataset u(QStringLiteral("avanzar"));
        u.setConnection(m_clinica.get());
        u.setSql(QStringLiteral("update datoscaja set nota_vta = nota_vta + 1 where num_caja = :caja"));
        u.setParams({{QStringLiteral("CAJA"), 1}});
        u.execSql();
        reiniciar();
        bool fallo = false;
        try {
            u.execSql();
            m_clinica->commit();
        } catch (const kadmo::DbError&) {
            fallo = true;
        }
        QVERIFY2(fallo, "una transacción cortada por el reinicio no debe seguir ni repetirse");
        try {
            m_clinica->rollback();
        } catch (const kadmo::DbError&) {
        }
        // The work of the cut transaction is gone; the next one goes through.
        QCOMPARE(contador(), antes);
        avanzar();
        QCOMPARE(contador(), antes + 1);
    }
};

KADMO_TEST_MAIN(TestReconexion)
#include "test_reconexion.moc"
