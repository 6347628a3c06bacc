// Writes when the disk under the clinic and finance databases is full: a real full file
// system under the engine. The data layer tells a full disk from other refusals, and the user
// reads that the disk is full, not only that the write failed.
#include "datamodulesfixture.h"
#include "discolleno.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/data/distributedtransaction.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFileInfo>

using kadmo::Messages;
using kadmo::test::DiscoDeBases;
using kadmo::test::TestInstallation;

namespace {

std::unique_ptr<kadmo::Connection> conexion(const QString& nombre, const QString& archivo)
{
    auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                  QStringLiteral("Password=masterkey")});
    return c;
}

// The failure of one write on `c`: through Qt's driver in a transaction of the connection
// (no engine codes reach the data layer), or through a transaction of the client library.
std::optional<kadmo::DbError> escribir(kadmo::Connection& c, const QString& sql, bool distribuida)
{
    try {
        if (distribuida) {
            kadmo::DistributedTransaction t({&c});
            t.start();
            t.run(c, sql, {});
            t.commit();
        } else {
            c.startTransaction();
            kadmo::Dataset ins(QStringLiteral("EscrituraDePrueba"));
            ins.setConnection(&c);
            ins.setSql(sql);
            try {
                ins.execSql();
                c.commit();
            } catch (...) {
                c.rollback();
                throw;
            }
        }
    } catch (const kadmo::DbError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestDiscoLleno : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<DiscoDeBases> disco;
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    // Each case on an installation of its own: the pages a case's notes took are not there
    // for the next one to find free.
    void init()
    {
        inst = std::make_unique<TestInstallation>(true);
        disco = std::make_unique<DiscoDeBases>(
            QStringList{Installation::clinicDatabase(), Installation::financeDatabase()},
            QDir(inst->root()).filePath(QStringLiteral("DiscoPequeno")));
        if (!disco->available())
            QSKIP(qPrintable(disco->reason()));
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
    }
    void cleanup()
    {
        m.reset();
        disco.reset();
        inst.reset();
    }

    // The data layer tells a full disk from other refusals of a write, by the engine's codes
    // when they reach it and by its words when only Qt's driver spoke; every failure box
    // whose details say so tells the user, after what failed, that the disk is full.
    void escrituraRechazada_data()
    {
        QTest::addColumn<bool>("distribuida");
        QTest::addColumn<bool>("llena");
        QTest::addColumn<QString>("sql");
        const QString nueva = QStringLiteral("insert into kadmo_vacia values (1, lpad('', 2000, 'x'))");
        const QString repetida = QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta) values "
                                                "('REPETIDA', 'R', 1, 1)");
        QTest::newRow("disco lleno, por el controlador de Qt") << false << true << nueva;
        QTest::newRow("disco lleno, por la biblioteca del motor") << true << true << nueva;
        QTest::newRow("llave repetida, por el controlador de Qt") << false << false << repetida;
        QTest::newRow("llave repetida, por la biblioteca del motor") << true << false << repetida;
    }
    void escrituraRechazada()
    {
        QFETCH(bool, distribuida);
        QFETCH(bool, llena);
        QFETCH(QString, sql);
        const QString archivo = Installation::clinicDatabase();
        // A table without pages: its first row needs a new one.
        TestInstallation::exec(archivo, QStringLiteral("create table kadmo_vacia (n integer, t varchar(2000))"));
        TestInstallation::exec(archivo, QStringLiteral("insert into operacionescaja (id, tipo, num_caja, nota_vta) "
                                                       "values ('REPETIDA', 'R', 1, 1)"));
        auto c = conexion(QStringLiteral("escritor"), archivo);
        disco->llenar();
        const std::optional<kadmo::DbError> e = escribir(*c, sql, distribuida);
        QVERIFY(e);
        QCOMPARE(e->diskFull(), llena);
        QCOMPARE(e->codes().isEmpty(), !distribuida);

        const QString queFallo = QStringLiteral("No se pudo guardar el registro; no se guardó ningún cambio.");
        Messages::Script s;
        Messages::failure(queFallo, e->message());
        QCOMPARE(s.last().text, llena ? queFallo + QLatin1Char('\n') + Messages::kDiskFull : queFallo);
        QCOMPARE(s.last().details, e->message());

        disco->liberar();
        if (llena)
            QVERIFY(!escribir(*c, sql, distribuida));
    }
};

KADMO_TEST_MAIN(TestDiscoLleno)
#include "test_disco_lleno.moc"
