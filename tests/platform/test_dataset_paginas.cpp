// A look-up read by pages: the first page at open, the next ones as a list is scrolled or as
// navigation reaches past the rows read, every row once and in order; the cursor between pages
// reads what others committed; a reading cut off keeps the rows read and says so; and every
// dataset that does not ask for pages reads all its rows as before.
#include "testmain.h"

#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/sqlscript.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/messages.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace kadmo;

namespace {

constexpr int kFilas = 1000;
constexpr int kPagina = 100;

// Ids 1 to 1000 written in an order of their own, so that the order read is the query's.
const char* const kScript = R"(
create table numeros (id integer not null primary key, texto varchar(20));
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < 1000) do begin
    insert into numeros values (mod(:i * 7, 1000) + 1, 'N' || (mod(:i * 7, 1000) + 1));
    i = i + 1;
  end
end^
set term ;^
)";

} // namespace

class TestDatasetPaginas : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_conn;

    std::unique_ptr<Connection> otra(const QString& name)
    {
        auto c = std::make_unique<Connection>(name, DriverKind::Firebird);
        c->setParams({"Database=" + m_path, "User_Name=SYSDBA", "Password=masterkey"});
        return c;
    }

    std::unique_ptr<Dataset> numeros(int pagina = kPagina, const QString& donde = QString())
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("Numeros"));
        ds->setConnection(m_conn.get());
        ds->setSql(QStringLiteral("select id, texto from numeros ") + donde + QStringLiteral(" order by id"));
        ds->setReadOnly(true);
        ds->setPageSize(pagina);
        return ds;
    }

    static int id(Dataset& ds) { return ds.fieldByName(QStringLiteral("ID")).asInteger(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("paginas.fdb");
        createFirebirdDatabase(m_path, "SYSDBA", "masterkey");
        auto setup = otra("setup");
        runSqlScript(*setup, kScript);
        setup->close();
        m_conn = otra("prueba");
    }

    void cleanup()
    {
        if (m_conn->inTransaction())
            m_conn->rollback();
    }

    // Whatever reaches past the rows read reads on: a known row as far as that row (a page at
    // least), a search by values in readings of twice the one before until it finds a match.
    void loQueLlegaMasAllaLeeHastaAhi_data()
    {
        QTest::addColumn<QString>("paso");
        QTest::addColumn<int>("registro"); // recNo after the step (= the id there)
        QTest::addColumn<int>("leidas");   // rows read after it
        QTest::newRow("nada: la primera página") << "" << 1 << kPagina;
        QTest::newRow("next en la última leída") << "next" << kPagina + 1 << 2 * kPagina;
        QTest::newRow("setRecNo más allá") << "setRecNo" << 450 << 450;
        QTest::newRow("moveBy más allá") << "moveBy" << 251 << 251;
        QTest::newRow("moveBy a menos de una página") << "moveBy-poco" << 111 << 2 * kPagina;
        QTest::newRow("locate más allá") << "locate" << 777 << 8 * kPagina; // 100 + 100 + 200 + 400
        QTest::newRow("locate de una que no está") << "locate-no" << 1 << kFilas;
        QTest::newRow("findRecord más allá") << "findRecord" << 1 << 8 * kPagina;
        QTest::newRow("valueAt más allá") << "valueAt" << 1 << 999;
        QTest::newRow("last") << "last" << kFilas << kFilas;
    }
    void loQueLlegaMasAllaLeeHastaAhi()
    {
        QFETCH(QString, paso);
        QFETCH(int, registro);
        QFETCH(int, leidas);
        auto ds = numeros();
        ds->open();
        QCOMPARE(ds->recordCount(), kPagina);
        QVERIFY(!ds->allRowsRead());
        if (paso == QLatin1String("next")) {
            ds->setRecNo(kPagina);
            ds->next();
            QVERIFY(!ds->eof());
        } else if (paso == QLatin1String("setRecNo")) {
            ds->setRecNo(450);
        } else if (paso == QLatin1String("moveBy")) {
            ds->moveBy(250);
        } else if (paso == QLatin1String("moveBy-poco")) {
            ds->moveBy(110);
        } else if (paso == QLatin1String("locate")) {
            QVERIFY(ds->locate(QStringLiteral("ID"), 777));
        } else if (paso == QLatin1String("locate-no")) {
            QVERIFY(!ds->locate(QStringLiteral("ID"), -5));
        } else if (paso == QLatin1String("findRecord")) {
            QCOMPARE(ds->findRecord({QStringLiteral("ID")}, {650}), 650);
        } else if (paso == QLatin1String("valueAt")) {
            QCOMPARE(ds->valueAt(999, QStringLiteral("TEXTO")).toString(), QStringLiteral("N999"));
        } else if (paso == QLatin1String("last")) {
            ds->last();
            QVERIFY(ds->eof());
        }
        QCOMPARE(ds->recNo(), registro);
        QCOMPARE(id(*ds), registro);
        QCOMPARE(ds->recordCount(), leidas);
        // The end is known once a fetch finds no more rows: only a search that did not stop
        // has seen it.
        QCOMPARE(ds->allRowsRead(), paso == QLatin1String("locate-no") || paso == QLatin1String("last"));
    }

    // Walking the rows one by one meets every row once, in the query's order; every page read
    // after the first is told.
    void recorreCadaFilaUnaVezEnOrden()
    {
        auto ds = numeros();
        QSignalSpy leidas(ds.get(), &Dataset::rowsFetched);
        ds->open();
        QList<int> ids;
        for (ds->first(); !ds->eof(); ds->next())
            ids << id(*ds);
        QCOMPARE(ids.size(), kFilas);
        for (int i = 0; i < kFilas; ++i)
            QCOMPARE(ids.at(i), i + 1);
        QVERIFY(ds->allRowsRead());
        int nuevas = 0;
        for (const QList<QVariant>& s : leidas) {
            QCOMPARE(s.at(0).toInt(), kPagina + nuevas);
            nuevas += s.at(1).toInt();
        }
        QCOMPARE(nuevas, kFilas - kPagina);
        // A result of less than a page is read whole at open.
        auto pocos = numeros(kPagina, QStringLiteral("where id <= 40"));
        pocos->open();
        QCOMPARE(pocos->recordCount(), 40);
        QVERIFY(pocos->allRowsRead());
        QVERIFY(!pocos->fetchMore());
    }

    // A dataset that does not ask for pages, or one that cannot page (it edits, or its
    // connection is in a transaction), reads every row at open as it always did.
    void sinPaginasLeeTodo_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("soloLectura");
        QTest::addColumn<bool>("enTransaccion");
        QTest::newRow("sin páginas") << 0 << true << false;
        QTest::newRow("editable") << kPagina << false << false;
        QTest::newRow("en una transacción") << kPagina << true << true;
    }
    void sinPaginasLeeTodo()
    {
        QFETCH(int, pagina);
        QFETCH(bool, soloLectura);
        QFETCH(bool, enTransaccion);
        auto ds = numeros(pagina);
        ds->setReadOnly(soloLectura);
        if (enTransaccion)
            m_conn->startTransaction();
        ds->open();
        QCOMPARE(ds->recordCount(), kFilas);
        QVERIFY(ds->allRowsRead());
        QVERIFY(!ds->fetchMore());
        QCOMPARE(ds->valueAt(kFilas, QStringLiteral("ID")).toInt(), kFilas);
    }

    // A filter sees each page as it comes: the rows that pass, in order, and a locate of one
    // that passes far on.
    void filtroSobreLasPaginas()
    {
        auto ds = numeros();
        ds->setFilter([](Dataset& d) { return d.fieldByName(QStringLiteral("ID")).asInteger() % 3 == 0; });
        ds->setFiltered(true);
        ds->open();
        QCOMPARE(ds->recordCount(), kPagina / 3);
        QVERIFY(ds->locate(QStringLiteral("ID"), 999));
        QCOMPARE(ds->recordCount(), 333);
        QCOMPARE(ds->recNo(), 333);
        QVERIFY(!ds->locate(QStringLiteral("ID"), 500)); // read, but filtered out
    }

    // Between pages the cursor reads what other attachments committed by then, and never what
    // they have not; the rows already read are not read again.
    void entrePaginasLeeLoConfirmado()
    {
        auto ds = numeros();
        ds->open();
        auto escritor = otra("escritor");
        QSqlQuery q(escritor->database());
        escritor->startTransaction();
        QVERIFY2(q.exec(QStringLiteral("insert into numeros values (2001, 'pendiente')")),
                 qPrintable(q.lastError().text()));
        auto otraConexion = otra("confirma");
        QSqlQuery c(otraConexion->database());
        QVERIFY2(c.exec(QStringLiteral("insert into numeros values (2000, 'confirmada')")),
                 qPrintable(c.lastError().text()));
        QVERIFY2(c.exec(QStringLiteral("delete from numeros where id = 5")), qPrintable(c.lastError().text()));
        ds->fetchAll();
        QCOMPARE(ds->recordCount(), kFilas + 1);
        QCOMPARE(ds->valueAt(5, QStringLiteral("ID")).toInt(), 5); // read before it went
        QCOMPARE(ds->valueAt(kFilas + 1, QStringLiteral("TEXTO")).toString(), QStringLiteral("confirmada"));
        escritor->rollback();
        QVERIFY(c.exec(QStringLiteral("delete from numeros where id = 2000")));
        QVERIFY(c.exec(QStringLiteral("insert into numeros values (5, 'N5')")));
        otraConexion->close();
        escritor->close();
    }

    // The statements of the connection let go (a change of the schema, a lost attachment)
    // while a list is half read: the next page is refused saying why, the rows read stay, and
    // the list opened again reads from its first row.
    void lecturaInterrumpidaConservaLoLeido()
    {
        auto ds = numeros();
        ds->open();
        ds->setRecNo(150);
        m_conn->dropKeptStatements();
        try {
            ds->fetchMore();
            QFAIL("the next page was read from a cursor that is gone");
        } catch (const DbError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("La lectura de la lista se interrumpió")),
                     qPrintable(e.message()));
        }
        QVERIFY(ds->active());
        QCOMPARE(ds->recordCount(), 2 * kPagina);
        QCOMPARE(ds->recNo(), 150);
        QVERIFY(ds->allRowsRead());
        ds->close();
        ds->open();
        QCOMPARE(ds->recordCount(), kPagina);
        QCOMPARE(id(*ds), 1);
        ds->last();
        QCOMPARE(ds->recordCount(), kFilas);
    }

    // The model over a paged dataset: a view asks for the next page, rows the dataset reads on
    // by itself are inserted as they come and the current row follows; a page that cannot be
    // read is told in Spanish and the rows shown stay.
    void elModeloPideLaSiguientePagina()
    {
        auto ds = numeros();
        ds->open();
        {
            // The tester asks for a page of its own at each check: every insertion it sees must
            // agree with the rows counted.
            DatasetModel model(ds.get());
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            while (model.canFetchMore({}))
                model.fetchMore({});
            QCOMPARE(model.rowCount(), kFilas);
            QVERIFY(ds->allRowsRead());
        }
        ds->close();
        ds->open();
        DatasetModel model(ds.get());
        QCOMPARE(model.rowCount(), kPagina);
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 2 * kPagina);
        QSignalSpy actual(&model, &DatasetModel::currentRowChanged);
        QVERIFY(ds->locate(QStringLiteral("ID"), 950));
        QCOMPARE(model.rowCount(), kFilas);
        QCOMPARE(model.currentRow(), 949);
        QCOMPARE(actual.last().at(0).toInt(), 949);
        QCOMPARE(model.index(949, 0).data().toString(), QStringLiteral("950"));
        QVERIFY(!model.canFetchMore({})); // the last reading met the end
        QCOMPARE(model.rowCount(), kFilas);

        ds->close();
        ds->open();
        QCOMPARE(model.rowCount(), kPagina);
        m_conn->dropKeptStatements();
        Messages::Script mensajes;
        model.fetchMore({});
        QCOMPARE(mensajes.count(), 1);
        QCOMPARE(mensajes.last().text,
                 QStringLiteral("No se pudieron leer más renglones de la lista; se muestran los ya leídos."));
        QCOMPARE(model.rowCount(), kPagina);
        QVERIFY(!model.canFetchMore({}));
    }
};

KADMO_TEST_MAIN(TestDatasetPaginas)
#include "test_dataset_paginas.moc"
