// The name searches answered through the surnames' suffixes give exactly the rows, in the same
// order, of the plain LIKE queries they replace: the look-up window's "Buscar" (read back from
// the window's own list, every page of it) against its query run directly, and the two
// duplicate checks (the
// admission fee's and the quick registration's) against theirs, for a few hundred inputs on
// the same patients: common and rare surnames, accents, fragments of one and two letters,
// empty boxes, blanks at the ends, texts wider than a surname and hostile "%", "_" and "\".
#include "testmain.h"

#include "client/admisiones/registrorapido.h"
#include "client/caja/tfrm401.h"
#include "client/caja/tfrm402.h"
#include "client/data/busquedanombres.h"
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "testinstallation.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

using kadmo::test::TestInstallation;

namespace {

// The quick registration's query before the index, wide patterns and all.
const QString kSqlRegistroRapido
    = QStringLiteral("select a.folio from admision a inner join datosgenerales d on (a.folio = d.folio) "
                     "where d.paterno like cast(:C1 as varchar(250)) escape '\\' "
                     "and d.materno like cast(:C2 as varchar(250)) escape '\\' "
                     "and d.paciente like cast(:C3 as varchar(250)) escape '\\' order by a.folio");

const QStringList kApellidos
    = {QStringLiteral("GARCIA"),     QStringLiteral("GARCIA"),
       QStringLiteral("GARCIA"),     QStringLiteral("GARCÍA"),
       QStringLiteral("LOPEZ"),      QStringLiteral("LÓPEZ"),
       QStringLiteral("MARTINEZ"),   QStringLiteral("HERNANDEZ"),
       QStringLiteral("GONZALEZ"),   QStringLiteral("RODRIGUEZ"),
       QStringLiteral("PEREZ"),      QStringLiteral("SANCHEZ"),
       QStringLiteral("RAMIREZ"),    QStringLiteral("CRUZ"),
       QStringLiteral("FLORES"),     QStringLiteral("DIAZ"),
       QStringLiteral("NÚÑEZ"),      QStringLiteral("PEÑA"),
       QStringLiteral("DE LA ROSA"), QStringLiteral("DEL VALLE"),
       QStringLiteral("O'HARA"),     QStringLiteral("100%"),
       QStringLiteral("1000"),       QStringLiteral("A_B"),
       QStringLiteral("AXB"),        QStringLiteral("A\\B"),
       QStringLiteral(""),           QStringLiteral(""),
       QStringLiteral(" LOPEZ"),     QStringLiteral("ZA"),
       QStringLiteral("Z"),          QStringLiteral("ÁLVAREZ"),
       QStringLiteral("ÑANDÚ"),      QStringLiteral("ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ"),
       QStringLiteral("MC  GREGOR"), QStringLiteral("GARCIA LOPEZ")};

const QStringList kNombres
    = {QStringLiteral("ANA"),  QStringLiteral("ANA MARIA"),  QStringLiteral("MARIA"),    QStringLiteral("JOSÉ LUIS"),
       QStringLiteral("JUAN"), QStringLiteral("MARIA JOSE"), QStringLiteral("LUIS 50%"), QStringLiteral("ÁNGEL")};

constexpr int kPacientes = 320;
constexpr int kFolioBase = 7000;

// What a user may type in a surname box for a surname: whole, in parts, short, padded, in
// other letters, with the wildcards of LIKE.
QStringList fragmentos(const QString& a)
{
    QStringList f;
    if (a.isEmpty())
        return {QString()};
    f << a << a.left(3) << a.right(3) << a.mid(1, 3) << a.left(1) << a.right(2) << a + QLatin1Char(' ')
      << QLatin1Char(' ') + a.left(4) << a.toLower() << a.left(2) + QLatin1Char('%') + a.mid(3)
      << a.left(2) + QLatin1Char('_') + a.mid(3);
    return f;
}

QStringList hostiles()
{
    return {QStringLiteral("%"),   QStringLiteral("_"),     QStringLiteral("%A%"),
            QStringLiteral("A_"),  QStringLiteral("\\"),    QStringLiteral("100%"),
            QStringLiteral("A_B"), QStringLiteral("'"),     QStringLiteral("' OR '1'='1"),
            QStringLiteral("  "),  QStringLiteral("ZZZZ"),  QStringLiteral("ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJK"),
            QStringLiteral("EZ"),  QStringLiteral("A"),     QStringLiteral("A\\B"),
            QStringLiteral("\\%"), QStringLiteral("MC  G"), QStringLiteral("A LO"),
            QStringLiteral(" "),   QStringLiteral("BIZA"),  QString()};
}

struct Entrada {
    QString paterno, materno, nombre;
};

QList<Entrada> entradas()
{
    QStringList p;
    for (const QString& a : kApellidos)
        p << fragmentos(a);
    p << hostiles();
    p.removeDuplicates();
    const QStringList n
        = {QStringLiteral("ANA"),  QStringLiteral("MARIA"), QStringLiteral("A"), QString(),
           QStringLiteral("JOSÉ"), QStringLiteral("50%"),   QStringLiteral("_"), QStringLiteral("LUIS "),
           QStringLiteral("N")};
    QList<Entrada> out;
    for (int i = 0; i < p.size(); ++i) {
        out << Entrada{p.at(i), p.at((i * 7 + 3) % p.size()), n.at(i % n.size())};
        out << Entrada{p.at(i), QString(), n.at((i + 1) % n.size())};
        out << Entrada{QString(), p.at(i), n.at((i + 2) % n.size())};
    }
    // Pieces of the names of the patients themselves, so most of these find someone.
    const auto pieza = [](const QString& t, int j) {
        switch (j % 6) {
        case 0:
            return t;
        case 1:
            return t.left(3);
        case 2:
            return t.right(3);
        case 3:
            return t.mid(1, 3);
        case 4:
            return t.left(1);
        default:
            return t.right(2);
        }
    };
    for (int k = 0; k < kPacientes; k += 2) {
        const QString& pa = kApellidos.at(k % kApellidos.size());
        const QString& ma = kApellidos.at((k * 5 + 2) % kApellidos.size());
        const QString& no = kNombres.at((k * 3) % kNombres.size());
        out << Entrada{pieza(pa, k), pieza(ma, k / 6), pieza(no, k / 3 + 1)};
    }
    out << Entrada{QString(), QString(), QStringLiteral("ANA")} << Entrada{QString(), QString(), QString()}
        << Entrada{QStringLiteral("GARCIA"), QStringLiteral("LOPEZ"), QStringLiteral("MARIA")}
        << Entrada{QStringLiteral("GAR"), QStringLiteral("LOP"), QStringLiteral("ANA")};
    return out;
}

QString describir(const Entrada& e) { return QStringLiteral("[%1|%2|%3]").arg(e.paterno, e.materno, e.nombre); }

} // namespace

class TestBusquedaNombres : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

    QSqlDatabase db() { return m->conexion->FBOdonto->database(); }

    // The folios a query gives, in its order.
    QStringList folios(const QString& sql, const QList<QPair<QString, QString>>& params)
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return {QStringLiteral("ERROR: ") + q.lastError().text()};
        for (const auto& [n, v] : params)
            q.bindValue(QLatin1Char(':') + n, v);
        if (!q.exec())
            return {QStringLiteral("ERROR: ") + q.lastError().text()};
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QStringList folios(const busquedanombres::Consulta& c) { return folios(c.sql, c.parametros); }

    void paciente(QSqlQuery& adm, QSqlQuery& dg, int folio, const QVariant& paterno, const QVariant& materno,
                  const QString& nombre)
    {
        adm.bindValue(0, folio);
        QVERIFY2(adm.exec(), qPrintable(adm.lastError().text()));
        dg.bindValue(0, folio);
        dg.bindValue(1, paterno);
        dg.bindValue(2, materno);
        dg.bindValue(3, nombre);
        QVERIFY2(dg.exec(), qPrintable(dg.lastError().text()));
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true, true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
        QSqlQuery adm(db()), dg(db());
        QVERIFY(adm.prepare(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, "
                                           "centro, status) values (?, current_date, 1, 0, 'N', 'CA', 'AU')")));
        QVERIFY(dg.prepare(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) "
                                          "values (?, ?, ?, ?, '')")));
        // Folios given out of order, so the folio order is not the order of writing.
        for (int i = 0; i < kPacientes; ++i) {
            const int k = (i * 97) % kPacientes;
            const QString& p = kApellidos.at(k % kApellidos.size());
            const QString& mat = kApellidos.at((k * 5 + 2) % kApellidos.size());
            paciente(adm, dg, kFolioBase + k, p, mat, kNombres.at((k * 3) % kNombres.size()));
        }
        // Surnames that are null, and one left by an admission's correction.
        paciente(adm, dg, kFolioBase + kPacientes, QVariant(QMetaType(QMetaType::QString)), QStringLiteral("LOPEZ"),
                 QStringLiteral("ANA"));
        paciente(adm, dg, kFolioBase + kPacientes + 1, QStringLiteral("GARCIA"),
                 QVariant(QMetaType(QMetaType::QString)), QStringLiteral("ANA"));
        // A patient whose admission is gone: the searches list admissions only.
        QSqlQuery solo(db());
        QVERIFY2(solo.exec(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) "
                                          "values (%1, 'GARCIA', 'LOPEZ', 'ANA', '')")
                               .arg(kFolioBase + kPacientes + 2)),
                 qPrintable(solo.lastError().text()));
        QSqlQuery u(db());
        QVERIFY(u.exec(
            QStringLiteral(
                "update datosgenerales set paterno = 'ZUBIZARRETA', materno = 'ARANA', paciente = 'ANA' where folio = %1")
                .arg(kFolioBase + 5)));
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    // "Buscar" of the look-up window, read from the window's own list to its last page as a
    // view scrolled to its end reads it, against the window's LIKE query (its empty-surname
    // form included) run directly on the same patients; the searches through the suffixes
    // both ways, the admissions found sorted and walked in folio order.
    void ventanaDaLasFilasDelLike_data()
    {
        QTest::addColumn<int>("paraRecorrer");
        QTest::addRow("ordenadas") << std::numeric_limits<int>::max();
        QTest::addRow("recorridas por folio") << 1;
    }
    void ventanaDaLasFilasDelLike()
    {
        QFETCH(int, paraRecorrer);
        kadmo::Messages::Script mensajes;
        TFRM402 w;
        // Pages of a few rows, so that most searches that find anyone read several.
        w.PaginaAdmisiones = 3;
        w.AdmisionesParaRecorrer = paraRecorrer;
        kadmo::DatasetModel* lista = w.DBGrid2->datasetModel();
        int conIndice = 0, sinIndice = 0, conFilas = 0, variasPaginas = 0, recorridas = 0;
        const QList<Entrada> todas = entradas();
        QVERIFY(todas.size() >= 300);
        for (const Entrada& e : todas) {
            QList<QPair<QString, QString>> params;
            if (!e.paterno.isEmpty())
                params << qMakePair(QStringLiteral("C1"), TFRM402::Patron(e.paterno));
            if (!e.materno.isEmpty())
                params << qMakePair(QStringLiteral("C2"), TFRM402::Patron(e.materno));
            params << qMakePair(QStringLiteral("C3"), TFRM402::Patron(e.nombre));
            const QStringList esperado = folios(TFRM402::SqlBusqueda(e.paterno.isEmpty(), e.materno.isEmpty()), params);
            QVERIFY2(esperado.isEmpty() || !esperado.first().startsWith(QLatin1String("ERROR")),
                     qPrintable(describir(e) + esperado.value(0)));

            w.Edit1->setText(e.paterno);
            w.Edit2->setText(e.materno);
            w.Edit3->setText(e.nombre);
            w.BitBtn1Click();
            const busquedanombres::Consulta ordenada
                = busquedanombres::admisiones(e.paterno, e.materno, e.nombre, busquedanombres::ventanaConsulta());
            // Walked: it could go through the suffixes, and the window read the plain query.
            recorridas += ordenada.conIndice
                                  && DMOdonto->ConsultaAdmision->sql()
                                         == busquedanombres::admisionesSinIndice(e.paterno, e.materno, e.nombre,
                                                                                 busquedanombres::ventanaConsulta())
                                                .sql
                              ? 1
                              : 0;
            QStringList hallado;
            variasPaginas += lista->canFetchMore({}) ? 1 : 0;
            while (lista->canFetchMore({}))
                lista->fetchMore({});
            const int folio = lista->columnOfField(QStringLiteral("FOLIO"));
            for (int r = 0; r < lista->rowCount(); ++r)
                hallado << lista->index(r, folio).data().toString();
            QCOMPARE(hallado.join(QLatin1Char(',')) + describir(e), esperado.join(QLatin1Char(',')) + describir(e));
            (busquedanombres::admisiones(e.paterno, e.materno, e.nombre, busquedanombres::ventanaConsulta()).conIndice
                 ? conIndice
                 : sinIndice)++;
            conFilas += esperado.isEmpty() ? 0 : 1;
        }
        QCOMPARE(mensajes.count(), 0);
        // Both roads are walked, and most inputs find someone.
        QVERIFY2(conIndice >= 150 && sinIndice >= 100 && conFilas >= 150 && variasPaginas >= 40
                     && (paraRecorrer > 1 ? recorridas == 0 : recorridas >= 100),
                 qPrintable(QStringLiteral("%1 by the index, %2 plain, %3 with rows, %4 of several pages, %5 walked")
                                .arg(conIndice)
                                .arg(sinIndice)
                                .arg(conFilas)
                                .arg(variasPaginas)
                                .arg(recorridas)));
    }

    // The two duplicate checks: every row and its order, and the first row they read.
    void comprobacionesDeDuplicadoDanLasFilasDelLike_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addRow("cobro de admisión") << 0;
        QTest::addRow("registro rápido") << 1;
    }

    void comprobacionesDeDuplicadoDanLasFilasDelLike()
    {
        QFETCH(int, modo);
        busquedanombres::Modo todas = modo == 0 ? busquedanombres::cobroAdmision() : busquedanombres::registroRapido();
        busquedanombres::Modo primera = todas;
        todas.primera = false;
        int conIndice = 0;
        for (const Entrada& e : entradas()) {
            QList<QPair<QString, QString>> params;
            QString sql;
            if (modo == 0) {
                const auto p = [](const QString& t) { return QLatin1Char('%') + t.trimmed() + QLatin1Char('%'); };
                params = {{QStringLiteral("C1"), p(e.paterno)},
                          {QStringLiteral("C2"), p(e.materno)},
                          {QStringLiteral("C3"), p(e.nombre)}};
                sql = TFRM401::SqlValidaNombre + QStringLiteral(" order by a.folio");
            } else {
                params = {{QStringLiteral("C1"), busquedanombres::patron(e.paterno.trimmed(), true)},
                          {QStringLiteral("C2"), busquedanombres::patron(e.materno.trimmed(), true)},
                          {QStringLiteral("C3"), busquedanombres::patron(e.nombre.trimmed(), true)}};
                sql = kSqlRegistroRapido;
            }
            const QStringList esperado = folios(sql, params);
            const busquedanombres::Consulta c = busquedanombres::admisiones(e.paterno, e.materno, e.nombre, todas);
            QCOMPARE(folios(c).join(QLatin1Char(',')) + describir(e), esperado.join(QLatin1Char(',')) + describir(e));
            // A pattern wider than its column fails when a row makes it compare: the first row
            // may come before that.
            if (esperado.isEmpty() || !esperado.first().startsWith(QLatin1String("ERROR")))
                QCOMPARE(
                    folios(busquedanombres::admisiones(e.paterno, e.materno, e.nombre, primera)).join(QLatin1Char(','))
                        + describir(e),
                    esperado.mid(0, 1).join(QLatin1Char(',')) + describir(e));
            conIndice += c.conIndice ? 1 : 0;
        }
        QVERIFY2(conIndice >= 150, qPrintable(QString::number(conIndice)));
    }

    // The patients' rows the engine has read on this connection so far.
    qint64 pacientesLeidos()
    {
        // A query of its own is a transaction of its own: the monitoring tables are read anew.
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral(
                "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
                "join mon$table_stats t on t.mon$stat_id = a.mon$stat_id "
                "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
                "where a.mon$attachment_id = current_connection and t.mon$table_name = 'DATOSGENERALES'"))
            || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    // "Buscar" in the window: the admissions listed, and the patients' rows read for them.
    QPair<QStringList, qint64> buscar(TFRM402& w, const Entrada& e)
    {
        w.Edit1->setText(e.paterno);
        w.Edit2->setText(e.materno);
        w.Edit3->setText(e.nombre);
        const qint64 antes = pacientesLeidos();
        w.BitBtn1Click();
        const qint64 leidos = pacientesLeidos() - antes;
        kadmo::DatasetModel* lista = w.DBGrid2->datasetModel();
        while (lista->canFetchMore({}))
            lista->fetchMore({});
        QStringList hallado;
        const int folio = lista->columnOfField(QStringLiteral("FOLIO"));
        for (int r = 0; r < lista->rowCount(); ++r)
            hallado << lista->index(r, folio).data().toString();
        return {hallado, leidos};
    }

    QStringList foliosDelLike(const Entrada& e)
    {
        QList<QPair<QString, QString>> params;
        if (!e.paterno.isEmpty())
            params << qMakePair(QStringLiteral("C1"), TFRM402::Patron(e.paterno));
        if (!e.materno.isEmpty())
            params << qMakePair(QStringLiteral("C2"), TFRM402::Patron(e.materno));
        params << qMakePair(QStringLiteral("C3"), TFRM402::Patron(e.nombre));
        return folios(TFRM402::SqlBusqueda(e.paterno.isEmpty(), e.materno.isEmpty()), params);
    }

    int pacientesEnTotal()
    {
        QSqlQuery q(db());
        return q.exec(QStringLiteral("select count(*) from datosgenerales")) && q.next() ? q.value(0).toInt() : -1;
    }

    // A fragment of one or two letters goes through the suffixes when it reaches few surnames,
    // and reads only their patients; one that reaches many reads the patients in folio order.
    // Either way the window lists the rows of its LIKE query, in its order.
    void fragmentosCortosSegunLosApellidosQueAlcanzan_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("pocos");
        // O'HARA alone holds "HA"; PEÑA and ÑANDÚ "Ñ".
        QTest::addRow("HA / A / vacío") << QStringLiteral("HA") << QStringLiteral("A") << QString() << true;
        QTest::addRow("Ñ / vacío / A") << QStringLiteral("Ñ") << QString() << QStringLiteral("A") << true;
        QTest::addRow("A / ÑA / N") << QStringLiteral("A") << QStringLiteral("ÑA") << QStringLiteral("N") << true;
        QTest::addRow("EZ / HA / vacío") << QStringLiteral("EZ") << QStringLiteral("HA") << QString() << true;
        QTest::addRow("QW / A / vacío, ninguno") << QStringLiteral("QW") << QStringLiteral("A") << QString() << true;
        // Every other surname holds an "A" or an "E".
        QTest::addRow("A / E / A") << QStringLiteral("A") << QStringLiteral("E") << QStringLiteral("A") << false;
        QTest::addRow("E / vacío / vacío") << QStringLiteral("E") << QString() << QString() << false;
    }
    void fragmentosCortosSegunLosApellidosQueAlcanzan()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(bool, pocos);
        kadmo::Messages::Script mensajes;
        TFRM402 w;
        w.ApellidosParaIndice = 8;
        const Entrada e{paterno, materno, nombre};
        const auto [hallado, leidos] = buscar(w, e);
        QCOMPARE(mensajes.count(), 0);
        QCOMPARE(hallado, foliosDelLike(e));
        QVERIFY(leidos >= 0);
        const int total = pacientesEnTotal();
        if (pocos)
            QVERIFY2(leidos < total / 4, qPrintable(QStringLiteral("%1 of %2 patients read").arg(leidos).arg(total)));
        else
            QVERIFY2(DMOdonto->ConsultaAdmision->sql()
                         == busquedanombres::admisionesSinIndice(paterno, materno, nombre,
                                                                 busquedanombres::ventanaConsulta())
                                .sql,
                     qPrintable(DMOdonto->ConsultaAdmision->sql()));
    }

    // The admission fee's and the quick registration's duplicate checks choose their road as
    // the look-up window does, by the surnames a text reaches and not by its length: two
    // letters that reach a surname or none read only that surname's patients, and the check
    // still finds what its LIKE query finds.
    void comprobacionesDeDuplicadoEligenComoLaVentana_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("pocos");
        // O'HARA alone holds "HA", and none of its patients is a LUIS; no surname holds "QW".
        for (int modo : {0, 1}) {
            const char* que = modo == 0 ? "cobro de admisión" : "registro rápido";
            QTest::addRow("%s: HA / A / LUIS", que)
                << modo << QStringLiteral("HA") << QStringLiteral("A") << QStringLiteral("LUIS") << true;
            QTest::addRow("%s: QW / A / vacío", que)
                << modo << QStringLiteral("QW") << QStringLiteral("A") << QString() << true;
            QTest::addRow("%s: HA / vacío / ANA", que)
                << modo << QStringLiteral("HA") << QString() << QStringLiteral("ANA") << true;
            QTest::addRow("%s: A / E / A", que)
                << modo << QStringLiteral("A") << QStringLiteral("E") << QStringLiteral("A") << false;
        }
    }
    void comprobacionesDeDuplicadoEligenComoLaVentana()
    {
        QFETCH(int, modo);
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(bool, pocos);
        const auto p = [](const QString& t) { return QLatin1Char('%') + t + QLatin1Char('%'); };
        const QStringList esperado = folios(TFRM401::SqlValidaNombre + QStringLiteral(" order by a.folio"),
                                            {{QStringLiteral("C1"), p(paterno)},
                                             {QStringLiteral("C2"), p(materno)},
                                             {QStringLiteral("C3"), p(nombre)}});
        bool hallado = false;
        const qint64 antes = pacientesLeidos();
        if (modo == 0) {
            kadmo::Messages::Script mensajes{true};
            TFRM401 w;
            w.Dirigidoa = QStringLiteral("AD");
            w.Edit3->setText(paterno);
            w.Edit4->setText(materno);
            w.Edit5->setText(nombre);
            const qint64 desde = pacientesLeidos();
            w.ValidaNombre();
            const qint64 leidos = pacientesLeidos() - desde;
            hallado = mensajes.texts().join(QLatin1Char('|')).contains(QStringLiteral("ya se"));
            if (pocos)
                QVERIFY2(leidos < pacientesEnTotal() / 4,
                         qPrintable(QStringLiteral("%1 of %2 patients read").arg(leidos).arg(pacientesEnTotal())));
        } else {
            hallado = admisiones::registro::buscarParecido(*DMOdonto, paterno, materno, nombre).has_value();
            const qint64 leidos = pacientesLeidos() - antes;
            if (pocos)
                QVERIFY2(leidos < pacientesEnTotal() / 4,
                         qPrintable(QStringLiteral("%1 of %2 patients read").arg(leidos).arg(pacientesEnTotal())));
        }
        QCOMPARE(hallado, !esperado.isEmpty());
    }

    // A search through the suffixes reads each patient it joins once: choosing how to read
    // them does not read them first.
    void unaBusquedaPorSufijosLeeASusPacientesUnaVez_data()
    {
        QTest::addColumn<QString>("paterno");
        QTest::addColumn<QString>("materno");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("hallados");
        // 150 ANA and 30 LUIS, all QUINTANILLA ROBLES: the join reads the 180.
        QTest::addRow("apellidos enteros")
            << QStringLiteral("QUINTANILLA") << QStringLiteral("ROBLES") << QStringLiteral("ANA") << 150;
        QTest::addRow("fragmentos") << QStringLiteral("TANI") << QStringLiteral("OBL") << QString() << 180;
        QTest::addRow("de una y dos letras")
            << QStringLiteral("Q") << QStringLiteral("BL") << QStringLiteral("LUIS") << 30;
    }
    void unaBusquedaPorSufijosLeeASusPacientesUnaVez()
    {
        QFETCH(QString, paterno);
        QFETCH(QString, materno);
        QFETCH(QString, nombre);
        QFETCH(int, hallados);
        constexpr int kDesde = 20000, kJuntos = 180;
        QSqlQuery hay(db());
        QVERIFY(hay.exec(QStringLiteral("select count(*) from datosgenerales where folio >= %1").arg(kDesde)));
        QVERIFY(hay.next());
        if (hay.value(0).toInt() == 0) {
            QSqlQuery adm(db()), dg(db());
            QVERIFY(adm.prepare(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, "
                                               "tipoadmision, centro, status) values (?, current_date, 1, 0, 'N', "
                                               "'CA', 'AU')")));
            QVERIFY(dg.prepare(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) "
                                              "values (?, ?, ?, ?, '')")));
            for (int i = 0; i < kJuntos; ++i)
                paciente(adm, dg, kDesde + (i * 37) % kJuntos, QStringLiteral("QUINTANILLA"), QStringLiteral("ROBLES"),
                         i % 6 == 5 ? QStringLiteral("LUIS") : QStringLiteral("ANA"));
        }
        kadmo::Messages::Script mensajes;
        TFRM402 w;
        w.PaginaAdmisiones = 20;
        const Entrada e{paterno, materno, nombre};
        const auto [hallado, leidos] = buscar(w, e);
        QCOMPARE(mensajes.count(), 0);
        QCOMPARE(hallado.size(), hallados);
        QCOMPARE(hallado, foliosDelLike(e));
        // The joined patients, the names of the first page's and the current admission's own
        // row (its patient data).
        QVERIFY2(leidos >= kJuntos && leidos <= kJuntos + w.PaginaAdmisiones + 2,
                 qPrintable(QStringLiteral("%1 read").arg(leidos)));
    }

    // A patient registered now is found by a fragment of a surname no one had: the trigger
    // wrote its suffixes with the patient.
    void unApellidoNuevoSeEncuentraAlMomento()
    {
        QSqlQuery adm(db()), dg(db());
        QVERIFY(adm.prepare(QStringLiteral("insert into admision (folio, fecha, num_caja, nota_vta, tipoadmision, "
                                           "centro, status) values (?, current_date, 1, 0, 'N', 'CA', 'AU')")));
        QVERIFY(dg.prepare(QStringLiteral("insert into datosgenerales (folio, paterno, materno, paciente, nombre) "
                                          "values (?, ?, ?, ?, '')")));
        paciente(adm, dg, 9001, QStringLiteral("XOCHIPILLI"), QStringLiteral("ÑUÑEZ"), QStringLiteral("ITZEL"));
        const busquedanombres::Consulta c = busquedanombres::admisiones(
            QStringLiteral("CHIPI"), QStringLiteral("UÑE"), QStringLiteral("TZ"), busquedanombres::ventanaConsulta());
        QVERIFY(c.conIndice);
        QCOMPARE(folios(c), QStringList{QStringLiteral("9001")});
        QCOMPARE(folios(busquedanombres::admisiones(QStringLiteral("BIZA"), QStringLiteral("RANA"),
                                                    QStringLiteral("AN"), busquedanombres::cobroAdmision())),
                 QStringList{QString::number(kFolioBase + 5)});
    }
};

KADMO_TEST_MAIN(TestBusquedaNombres)
#include "test_busqueda_nombres.moc"
