// A thousand registrations in a row on one box, as a long day of a busy cashier: the
// counter and the notes agree (consecutive numbers, each note whole, each published once,
// nothing left behind) and the client's memory does not grow with the notes.
#include "childprocess.h"
#include "datamodulesfixture.h"
#include "forcedwrites.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "sharedembedded.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/registropago.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"
#include "platform/ui/messages.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using kadmo::test::TestInstallation;

namespace {
constexpr int kNotas = 1000;
// Past the first notes (caches, prepared procedures, the engine's page cache filling)
// the resident memory is measured; from there to the last note it may move by at most
// this much: a leak of 1.3 KiB a note (a note's texts, a statement) passes it. Measured
// here: a few KiB over the 800 notes.
constexpr int kCalentamiento = 200;
constexpr qint64 kCrecimientoMaximo = 1024 * 1024;
} // namespace

class TestMilRegistros : public QObject {
    Q_OBJECT

    QTemporaryDir m_firebird;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<kadmo::test::Modulos> m_modulos;
    std::unique_ptr<kadmo::Connection> m_clinica;
    std::unique_ptr<kadmo::Connection> m_finanzas;

    static std::unique_ptr<kadmo::Connection> lector(const QString& nombre, const QString& archivo)
    {
        auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
        c->setParams({QStringLiteral("Database=") + archivo, QStringLiteral("User_Name=SYSDBA"),
                      QStringLiteral("Password=masterkey")});
        return c;
    }
    QStringList filas(kadmo::Connection& c, const QString& sql) { return kadmo::test::queryRows(c.database(), sql); }
    QString valor(kadmo::Connection& c, const QString& sql)
    {
        const QStringList r = filas(c, sql);
        return r.isEmpty() ? QString() : r.first();
    }

private slots:
    void initTestCase()
    {
        // The engine's page cache kept at its smallest, so it is full within the warm-up:
        // what the process holds past it is the client's, not pages of the growing files.
        QString why;
        QVERIFY2(kadmo::test::useSharedEmbedded(m_firebird.path(), &why, "DefaultDbCachePages = 50"), qPrintable(why));
        m_inst = std::make_unique<TestInstallation>(true);
        // Durability is not what this test is about: commits need not wait for the disk.
        for (const QString& f : {Installation::clinicDatabase(), Installation::financeDatabase()})
            kadmo::test::setForcedWrites(f, false);
        m_modulos = std::make_unique<kadmo::test::Modulos>();
        m_modulos->publicar();
        kadmo::test::iniciarCajero();
        m_clinica = lector(QStringLiteral("clinica"), Installation::clinicDatabase());
        m_finanzas = lector(QStringLiteral("finanzas"), Installation::financeDatabase());
    }

    void cleanupTestCase()
    {
        m_clinica.reset();
        m_finanzas.reset();
        m_modulos.reset();
        m_inst.reset();
    }

    void aThousandNotesInARow()
    {
        const int primera = kadmo::test::siguienteNota();
        QVERIFY(primera > 0);
        qint64 memoriaInicial = 0;
        qint64 maxima = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kNotas; ++i) {
            // The window reads the box's number at each reset, and builds the note anew.
            const int numero = kadmo::test::siguienteNota();
            QCOMPARE(numero, primera + i);
            caja::NotaPago n = kadmo::test::notaDeServicio(numero);
            kadmo::Messages::Script mensajes;
            const caja::ResultadoRegistro r = caja::registrarNota(n);
            QVERIFY2(r.registrado, qPrintable(QStringLiteral("note %1: %2 %3").arg(numero).arg(r.mensaje, r.detalle)));
            QCOMPARE(mensajes.texts(), QStringList{caja::kRegistroCorrecto});
            if (i + 1 == kCalentamiento)
                memoriaInicial = kadmo::test::residentBytes();
            if (i + 1 > kCalentamiento)
                maxima = std::max(maxima, kadmo::test::residentBytes());
        }
        const qint64 memoriaFinal = kadmo::test::residentBytes();
        qInfo(
            "%d notes in %.1f s; resident memory after note %d: %.1f MiB, at most %.1f MiB after, %.1f MiB at the end",
            kNotas, double(t.elapsed()) / 1000.0, kCalentamiento, double(memoriaInicial) / 1048576.0,
            double(maxima) / 1048576.0, double(memoriaFinal) / 1048576.0);
        QVERIFY(memoriaInicial > 0);
        QVERIFY2(maxima - memoriaInicial <= kCrecimientoMaximo,
                 qPrintable(QStringLiteral("the memory grew by %1 KiB").arg((maxima - memoriaInicial) / 1024)));

        // The counter follows the last note.
        QCOMPARE(kadmo::test::siguienteNota(), primera + kNotas);
        // Every number once, consecutive, each note whole.
        QCOMPARE(
            valor(*m_clinica, QStringLiteral("select count(*) || '|' || min(nota_vta) || '|' || max(nota_vta) from "
                                             "registrovtas where num_caja = 1 and nota_vta >= %1")
                                  .arg(primera)),
            QStringLiteral("%1|%2|%3").arg(kNotas).arg(primera).arg(primera + kNotas - 1));
        for (const QString& t : kadmo::test::tablasDeLaNota()) {
            const QString tabla = t.section('=', 0, 0);
            QCOMPARE(filas(*m_clinica,
                           QStringLiteral("select nota_vta, count(*) from %1 where num_caja = 1 and nota_vta >= %2 "
                                          "group by nota_vta having count(*) <> %3")
                               .arg(tabla)
                               .arg(primera)
                               .arg(t.section('=', 1, 1))),
                     QStringList{});
            QCOMPARE(valor(*m_clinica, QStringLiteral("select count(distinct nota_vta) from %1 where num_caja = 1 and "
                                                      "nota_vta >= %2")
                                           .arg(tabla)
                                           .arg(primera))
                         .toInt(),
                     kNotas);
        }
        QCOMPARE(valor(*m_clinica, QStringLiteral("select cast(sum(importe_tot) as integer) from registrovtas "
                                                  "where num_caja = 1 and nota_vta >= %1")
                                       .arg(primera)),
                 QString::number(700 * kNotas));
        // Published once each; nothing left behind.
        QCOMPARE(valor(*m_finanzas, QStringLiteral("select count(*) || '|' || count(distinct nota_vta) from recibopago "
                                                   "where num_caja = 1 and nota_vta >= %1")
                                        .arg(primera)),
                 QStringLiteral("%1|%1").arg(kNotas));
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
    }
};

KADMO_TEST_MAIN(TestMilRegistros)
#include "test_mil_registros.moc"
