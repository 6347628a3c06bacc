// One transaction over two Firebird databases, committed in two phases: both change or
// neither does; the datasets and procedures of its connections run in it; a side left
// prepared by a process killed between the phases is found and resolved as the other side
// went; and nothing read from the engine while a read failed is kept as if it had been read.
#include "childprocess.h"
#include "firebirdserver.h"
#include "sharedembedded.h"
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/distributedtransaction.h"
#include "platform/data/limbo.h"
#include "platform/data/sqlscript.h"
#include "platform/data/storedproc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ibase.h>
#include <memory>

using namespace kadmo;

namespace {

const char* const kScript = R"(
create table t (id integer not null primary key, v integer);
insert into t values (1, 0);
create exception no_se_confirma 'no se confirma';
set term ^;
create procedure suma (n integer) returns (total integer) as
begin
  update t set v = v + :n where id = 1;
  select v from t where id = 1 into :total;
end^
create trigger falla_al_confirmar on transaction commit as
begin
  if (rdb$get_context('USER_TRANSACTION', 'FALLA') = '1') then
    exception no_se_confirma;
end^
set term ;^
)";

std::unique_ptr<Connection> conexion(const QString& nombre, const QString& path,
                                     const QString& password = QStringLiteral("masterkey"))
{
    auto c = std::make_unique<Connection>(nombre, DriverKind::Firebird);
    c->setParams({"Database=" + path, "User_Name=SYSDBA", "Password=" + password});
    return c;
}

// The value of row 1, read on a connection of its own; throws DbError when it cannot be read.
int valor(Connection& c)
{
    Dataset d(QStringLiteral("Valor"));
    d.setConnection(&c);
    d.setSql(QStringLiteral("select v from t where id = 1"));
    d.open();
    return d.valueAt(1, 0).toInt();
}

void ejecutar(Connection& c, const QString& sql)
{
    Dataset d(QStringLiteral("Sentencia"));
    d.setConnection(&c);
    d.setSql(sql);
    d.execSql();
}

// The engine's number of the statement of this text that `c` holds prepared, as its
// attachment's monitoring rows show it (read in the running transaction); 0 when it holds none.
qint64 numeroDeSentencia(Connection& c, const QString& sql)
{
    Dataset d(QStringLiteral("NumeroDeSentencia"));
    d.setConnection(&c);
    d.setSql(QStringLiteral("select mon$statement_id from mon$statements where mon$attachment_id = "
                            "current_connection and cast(mon$sql_text as varchar(200)) = :texto"));
    d.paramByName(QStringLiteral("TEXTO")).setValue(sql);
    d.open();
    return d.isEmpty() ? 0 : d.valueAt(1, 0).toLongLong();
}

// The child: the same change on both databases, prepared, and then it waits to be killed.
int hijo(const QString& a, const QString& b, const QString& sql, const QString& password)
{
    auto ca = conexion(QStringLiteral("a"), a, password);
    auto cb = conexion(QStringLiteral("b"), b, password);
    DistributedTransaction t({ca.get(), cb.get()});
    t.start();
    ejecutar(*ca, sql);
    ejecutar(*cb, sql);
    DistributedTransaction::setBetweenPhases([](const DistributedTransaction& tr) {
        std::printf("PREPARADA %lld %lld\n", tr.ids().value(0), tr.ids().value(1));
        std::fflush(stdout);
        QThread::sleep(60);
    });
    t.commit();
    return 0;
}

// The child of a side prepared alone: database b's transaction writes and is rolled back
// (undone, the engine's inventory marks it committed), and a's is prepared with a
// description naming both, a first, as if the coordinator had died before preparing b.
int hijoSoloA(const QString& a, const QString& b)
{
    auto ca = conexion(QStringLiteral("a"), a);
    auto cb = conexion(QStringLiteral("b"), b);
    QSqlDatabase db = cb->database();
    db.transaction();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("update t set v = 555 where id = 1"))
        || !q.exec(QStringLiteral("select current_transaction from rdb$database")) || !q.next())
        return 1;
    const qint32 idB = q.value(0).toInt();
    q.finish();
    db.rollback();

    ISC_STATUS_ARRAY st;
    isc_db_handle h = ca->attachmentHandle();
    isc_tr_handle tr = 0;
    static const char tpb[]
        = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    isc_start_transaction(st, &tr, 1, &h, short(sizeof tpb), tpb);
    if (st[0] == 1 && st[1])
        return 2;
    isc_dsql_execute_immediate(st, &h, &tr, 0, "update t set v = 555 where id = 1", 3, nullptr);
    char item = isc_info_tra_id;
    char info[32];
    isc_transaction_info(st, &tr, 1, &item, sizeof info, info);
    const qint32 idA = qint32(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2))));
    QByteArray tdr(1, '\1');
    auto lado = [&tdr](const QString& path, qint32 id) {
        const QByteArray p = path.toUtf8();
        tdr += char(1);
        tdr += char(1);
        tdr += 'h';
        tdr += char(2);
        tdr += char(p.size());
        tdr += p;
        tdr += char(3);
        tdr += char(4);
        for (int k = 0; k < 4; ++k)
            tdr += char((quint32(id) >> (8 * k)) & 0xFF);
    };
    lado(ca->database().databaseName(), idA);
    lado(cb->database().databaseName(), idB);
    isc_prepare_transaction2(st, &tr, ISC_USHORT(tdr.size()), reinterpret_cast<const ISC_UCHAR*>(tdr.constData()));
    if (st[0] == 1 && st[1])
        return 3;
    std::printf("PREPARADA %d %d\n", idA, idB);
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

} // namespace

class TestTransaccionDistribuida : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    QTemporaryDir m_dir;
    QString m_a, m_b;
    std::unique_ptr<Connection> m_ca, m_cb;

    void poner(int v)
    {
        for (Connection* c : {m_ca.get(), m_cb.get()})
            ejecutar(*c, QStringLiteral("update t set v = %1 where id = 1").arg(v));
    }

    // A child that prepares `sql` on both databases and is killed between the phases.
    QList<qint64> dejarEnLimbo(const QString& sql)
    {
        test::ChildProcess child(QCoreApplication::applicationFilePath(), {QStringLiteral("--hijo"), m_a, m_b, sql});
        if (!child.start())
            return {};
        const QString linea = child.waitForLine(QStringLiteral("PREPARADA "), 60000);
        child.killHard();
        const QStringList partes = linea.split(QLatin1Char(' '));
        if (partes.size() != 3) {
            qWarning("%s", qPrintable(child.errors()));
            return {};
        }
        return {partes.at(1).toLongLong(), partes.at(2).toLongLong()};
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(test::useSharedEmbedded(m_firebird.path(), &why), qPrintable(why));
        m_a = m_dir.filePath(QStringLiteral("a.fdb"));
        m_b = m_dir.filePath(QStringLiteral("b.fdb"));
        for (const QString& p : {m_a, m_b}) {
            createFirebirdDatabase(p, "SYSDBA", "masterkey");
            auto c = conexion(QStringLiteral("preparar"), p);
            runSqlScript(*c, kScript);
        }
        m_ca = conexion(QStringLiteral("a"), m_a);
        m_cb = conexion(QStringLiteral("b"), m_b);
    }

    void init() { poner(0); }

    // Committed, both databases have the change; rolled back, neither; a database that
    // refuses at the first phase takes the other one's change back with it.
    void ambasONinguna_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<int>("esperado");
        QTest::newRow("confirmada") << "confirmar" << 5;
        QTest::newRow("deshecha") << "deshacer" << 0;
        QTest::newRow("rechazada al preparar") << "fallar" << 0;
    }
    void ambasONinguna()
    {
        QFETCH(QString, como);
        QFETCH(int, esperado);
        DistributedTransaction t({m_ca.get(), m_cb.get()});
        t.start();
        QVERIFY(m_ca->distributed() == &t && m_ca->inTransaction());
        ejecutar(*m_ca, QStringLiteral("update t set v = 5 where id = 1"));
        ejecutar(*m_cb, QStringLiteral("update t set v = 5 where id = 1"));
        if (como == QLatin1String("fallar"))
            ejecutar(*m_cb, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FALLA', '1') from "
                                           "rdb$database"));
        if (como == QLatin1String("deshacer")) {
            t.rollback();
        } else if (como == QLatin1String("fallar")) {
            QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
            QVERIFY(!t.uncertain());
        } else {
            t.commit();
        }
        QVERIFY(!m_ca->distributed() && !m_cb->inTransaction());
        QCOMPARE(valor(*m_ca), esperado);
        QCOMPARE(valor(*m_cb), esperado);
    }

    // A dataset, a statement, a procedure and cached updates of a joined connection see
    // the transaction's own writes; another attachment sees nothing until the commit.
    void losConjuntosCorrenEnElla()
    {
        auto otra = conexion(QStringLiteral("otra"), m_a);
        DistributedTransaction t({m_ca.get(), m_cb.get()});
        t.start();
        StoredProc suma(QStringLiteral("suma"));
        suma.setConnection(m_ca.get());
        suma.setStoredProcName(QStringLiteral("SUMA"));
        suma.prepare();
        suma.paramByName(QStringLiteral("N")).setValue(7);
        suma.execProc();
        QCOMPARE(suma.paramByName(QStringLiteral("TOTAL")).value().toInt(), 7);
        QCOMPARE(valor(*m_ca), 7);
        Dataset filas(QStringLiteral("Filas"));
        filas.setConnection(m_cb.get());
        filas.setSql(QStringLiteral("select id, v from t"));
        filas.setKeyFields({QStringLiteral("ID")});
        filas.setUpdateTable(QStringLiteral("t"));
        filas.open();
        filas.append();
        filas.fieldByName(QStringLiteral("ID")).setAsInteger(2);
        filas.fieldByName(QStringLiteral("V")).setAsInteger(9);
        filas.post();
        filas.applyUpdates();
        QCOMPARE(valor(*otra), 0);
        t.commit();
        QCOMPARE(valor(*otra), 7);
        QSqlQuery q(m_cb->database());
        QVERIFY(q.exec(QStringLiteral("select v from t where id = 2")) && q.next());
        QCOMPARE(q.value(0).toInt(), 9);
        QVERIFY(q.exec(QStringLiteral("delete from t where id = 2")));
    }

    // A statement run in one transaction stays prepared on its attachment for the next: the
    // engine holds it under the same number, it is not prepared again.
    void laSentenciaQuedaParaLaSiguiente()
    {
        const QString sql = QStringLiteral("update t set v = v + 1 where id = 1");
        QList<qint64> numeros;
        for (int vez = 0; vez < 3; ++vez) {
            DistributedTransaction t({m_ca.get(), m_cb.get()});
            t.start();
            ejecutar(*m_ca, sql);
            numeros << numeroDeSentencia(*m_ca, sql);
            t.commit();
        }
        QVERIFY(numeros.first() > 0);
        QCOMPARE(numeros, QList<qint64>(3, numeros.first()));
        QCOMPARE(valor(*m_ca), 3);
    }

    // A statement that meets a row another attachment holds fails when its wait ends (here at
    // the lock timeout; after the other's commit, with an update conflict). Only that statement
    // is undone: the transaction goes on with what it wrote before, and the same statement,
    // still prepared, runs again in it once the row is free.
    void unaEsperaNoDeshaceLaTransaccion()
    {
        const QString sql = QStringLiteral("update t set v = v + 1 where id = 1");
        auto otra = conexion(QStringLiteral("otra"), m_a);
        otra->startTransaction();
        {
            QSqlQuery q(otra->database());
            QVERIFY(q.exec(QStringLiteral("update t set v = 40 where id = 1")));
        }
        DistributedTransaction t({m_ca.get(), m_cb.get()}, 1);
        t.start();
        ejecutar(*m_cb, QStringLiteral("update t set v = 3 where id = 1"));
        bool espera = false;
        try {
            ejecutar(*m_ca, sql);
        } catch (const DbError& e) {
            espera = e.has(fbcode::kLockTimeout) || e.has(fbcode::kUpdateConflict) || e.has(fbcode::kDeadlock);
            QVERIFY2(espera, qPrintable(e.message()));
        }
        QVERIFY(espera);
        const qint64 antes = numeroDeSentencia(*m_ca, sql);
        QVERIFY(antes > 0);
        otra->commit();
        ejecutar(*m_ca, sql);
        QCOMPARE(numeroDeSentencia(*m_ca, sql), antes);
        t.commit();
        QCOMPARE(valor(*m_ca), 41);
        QCOMPARE(valor(*m_cb), 3);
    }

    // The coordinator killed between the phases: both sides in limbo, their rows unreadable
    // (and the read says so), until the resolution undoes both, since neither committed.
    void limboDeshechoSiNadieConfirmo()
    {
        const QList<qint64> ids = dejarEnLimbo(QStringLiteral("update t set v = 100 where id = 1"));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(transactionsInLimbo(*m_ca), QList<qint64>{ids.at(0)});
        QCOMPARE(transactionsInLimbo(*m_cb), QList<qint64>{ids.at(1)});
        try {
            valor(*m_ca);
            QFAIL("una fila en limbo se leyó");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("limbo")), qPrintable(e.message()));
        }
        const QList<LimboResolution> hecho = resolveLimbo({m_ca.get(), m_cb.get()});
        QCOMPARE(hecho.size(), 2);
        for (const LimboResolution& r : hecho) {
            QCOMPARE(int(r.action), int(LimboResolution::Action::RolledBack));
            QCOMPARE(r.decision, hecho.first().decision);
        }
        QVERIFY(transactionsInLimbo(*m_ca).isEmpty() && transactionsInLimbo(*m_cb).isEmpty());
        QCOMPARE(valor(*m_ca), 0);
        QCOMPARE(valor(*m_cb), 0);
        QVERIFY(resolveLimbo({m_ca.get(), m_cb.get()}).isEmpty());
    }

    // One side committed (the second phase had begun when the coordinator died): the
    // other is completed, whichever database the resolution looks at first.
    void limboCompletadoSiUnLadoConfirmo()
    {
        const QList<qint64> ids = dejarEnLimbo(QStringLiteral("update t set v = 200 where id = 1"));
        QCOMPARE(ids.size(), 2);
        ISC_STATUS_ARRAY status;
        isc_db_handle db = m_cb->attachmentHandle();
        isc_tr_handle tr = 0;
        const ISC_LONG id = ISC_LONG(ids.at(1));
        isc_reconnect_transaction(status, &db, &tr, sizeof id, reinterpret_cast<const ISC_SCHAR*>(&id));
        QVERIFY(!(status[0] == 1 && status[1]));
        isc_commit_transaction(status, &tr);
        QVERIFY(!(status[0] == 1 && status[1]));
        const QList<LimboResolution> hecho = resolveLimbo({m_ca.get(), m_cb.get()});
        QCOMPARE(hecho.size(), 1);
        QCOMPARE(int(hecho.first().action), int(LimboResolution::Action::Committed));
        QCOMPARE(valor(*m_ca), 200);
        QCOMPARE(valor(*m_cb), 200);
    }

    // The other side was undone before it was prepared, and the engine's inventory calls it
    // committed: the side in limbo is undone, not completed.
    void ladoDeshechoAntesDePrepararNoCuenta()
    {
        test::ChildProcess child(QCoreApplication::applicationFilePath(), {QStringLiteral("--solo-a"), m_a, m_b});
        QVERIFY(child.start());
        const QString linea = child.waitForLine(QStringLiteral("PREPARADA "), 60000);
        child.killHard();
        QVERIFY2(!linea.isEmpty(), qPrintable(child.errors()));
        const qint32 idB = linea.section(QLatin1Char(' '), 2, 2).toInt();
        {
            // What the inventory says of b's side.
            ISC_STATUS_ARRAY status;
            isc_db_handle db = m_cb->attachmentHandle();
            isc_tr_handle tr = 0;
            isc_reconnect_transaction(status, &db, &tr, sizeof idB, reinterpret_cast<const ISC_SCHAR*>(&idB));
            QVERIFY(status[0] == 1 && status[1]);
            char buf[512];
            const ISC_STATUS* pv = status;
            QString texto;
            while (fb_interpret(buf, sizeof buf, &pv))
                texto += QString::fromUtf8(buf) + QLatin1Char(' ');
            QVERIFY2(texto.contains(QLatin1String("committed")), qPrintable(texto));
        }
        QCOMPARE(transactionsInLimbo(*m_ca).size(), 1);
        const QList<LimboResolution> hecho = resolveLimbo({m_ca.get(), m_cb.get()});
        QCOMPARE(hecho.size(), 1);
        QCOMPARE(int(hecho.first().action), int(LimboResolution::Action::RolledBack));
        QCOMPARE(valor(*m_ca), 0);
        QCOMPARE(valor(*m_cb), 0);
    }

    // A workstation alive between its phases holds both sides: a resolution neither takes
    // them nor waits for it (the engine's own list of transactions in limbo would wait there
    // until the workstation ends), and once it is killed both are undone at once.
    void unaEstacionVivaNoSeEspera()
    {
        test::ChildProcess child(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--hijo"), m_a, m_b, QStringLiteral("update t set v = 500 where id = 1")});
        QVERIFY(child.start());
        QVERIFY2(!child.waitForLine(QStringLiteral("PREPARADA "), 60000).isEmpty(), qPrintable(child.errors()));
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(resolveLimbo({m_ca.get(), m_cb.get()}, 500).isEmpty());
        QVERIFY2(reloj.elapsed() < 10000, qPrintable(QString::number(reloj.elapsed())));
        child.killHard();
        const QList<LimboResolution> hecho = resolveLimbo({m_ca.get(), m_cb.get()});
        QCOMPARE(hecho.size(), 2);
        for (const LimboResolution& r : hecho)
            QCOMPARE(int(r.action), int(LimboResolution::Action::RolledBack));
        QCOMPARE(valor(*m_ca), 0);
        QCOMPARE(valor(*m_cb), 0);
    }

    // A side whose other database is not among the connections is left for later.
    void limboSinLaOtraBaseQueda()
    {
        const QList<qint64> ids = dejarEnLimbo(QStringLiteral("update t set v = 300 where id = 1"));
        QCOMPARE(ids.size(), 2);
        const QList<LimboResolution> solo = resolveLimbo({m_ca.get()});
        QCOMPARE(solo.size(), 1);
        QCOMPARE(int(solo.first().action), int(LimboResolution::Action::Left));
        QCOMPARE(transactionsInLimbo(*m_ca).size(), 1);
        QCOMPARE(resolveLimbo({m_ca.get(), m_cb.get()}).size(), 2);
        QCOMPARE(valor(*m_ca), 0);
    }

    // The parameters of a procedure whose read failed part-way are not kept as if it had
    // none: once the database can be read again, the procedure is called with them.
    void loLeidoConFallaNoSeGuarda()
    {
        const QList<qint64> ids = dejarEnLimbo(
            QStringLiteral("alter procedure suma (n integer, m integer) returns (total integer) as begin total = 0; "
                           "end"));
        QCOMPARE(ids.size(), 2);
        // A connection that has not read the procedure yet.
        auto nueva = conexion(QStringLiteral("nueva"), m_a);
        StoredProc suma(QStringLiteral("suma"));
        suma.setConnection(nueva.get());
        suma.setStoredProcName(QStringLiteral("SUMA"));
        QVERIFY_THROWS_EXCEPTION(DbError, suma.prepare());
        resolveLimbo({m_ca.get(), m_cb.get()});
        suma.prepare();
        suma.paramByName(QStringLiteral("N")).setValue(1);
        suma.execProc();
        QCOMPARE(suma.paramByName(QStringLiteral("TOTAL")).value().toInt(), 1);
    }

    // Through a server: a side that a resolution takes over and cannot decide (the other
    // database is not among its connections) is handed back still in limbo, not undone: the
    // client library rolls a taken-over transaction back when it is merely let go.
    void unLadoTomadoSeDevuelveEnLimbo()
    {
        const QString reason = test::FirebirdServer::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QTemporaryDir carpeta;
        const QString a = carpeta.filePath(QStringLiteral("sa.fdb"));
        const QString b = carpeta.filePath(QStringLiteral("sb.fdb"));
        for (const QString& p : {a, b}) {
            createFirebirdDatabase(p, "SYSDBA", "masterkey");
            auto c = conexion(QStringLiteral("preparar"), p);
            runSqlScript(*c, kScript);
        }
        test::FirebirdServer server;
        test::FirebirdServer::shareWithServer(carpeta.path());
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        const QStringList urls{server.url(a), server.url(b)};
        test::ChildProcess child(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--hijo"), urls.at(0), urls.at(1),
                                  QStringLiteral("update t set v = 400 where id = 1"), server.password()});
        QVERIFY(child.start());
        QVERIFY2(!child.waitForLine(QStringLiteral("PREPARADA "), 60000).isEmpty(), qPrintable(child.errors()));
        child.killHard();
        auto sa = conexion(QStringLiteral("sa"), urls.at(0), server.password());
        auto sb = conexion(QStringLiteral("sb"), urls.at(1), server.password());
        QCOMPARE(transactionsInLimbo(*sa).size(), 1);
        for (int vez = 0; vez < 2; ++vez) {
            const QList<LimboResolution> solo = resolveLimbo({sa.get()});
            QCOMPARE(solo.size(), 1);
            QCOMPARE(int(solo.first().action), int(LimboResolution::Action::Left));
            QCOMPARE(transactionsInLimbo(*sa).size(), 1);
        }
        const QList<LimboResolution> ambas = resolveLimbo({sa.get(), sb.get()});
        QCOMPARE(ambas.size(), 2);
        for (const LimboResolution& r : ambas)
            QCOMPARE(int(r.action), int(LimboResolution::Action::RolledBack));
        QCOMPARE(valor(*sa), 0);
        QCOMPARE(valor(*sb), 0);
    }

    void cleanupTestCase()
    {
        m_ca.reset();
        m_cb.reset();
    }
};

int main(int argc, char** argv)
{
    kadmo::test::prepareTestEnvironment();
    if ((argc == 5 || argc == 6) && QByteArray(argv[1]) == "--hijo") {
        QCoreApplication app(argc, argv);
        return hijo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                    argc == 6 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("masterkey"));
    }
    if (argc == 4 && QByteArray(argv[1]) == "--solo-a") {
        QCoreApplication app(argc, argv);
        return hijoSoloA(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestTransaccionDistribuida tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_transaccion_distribuida.moc"
