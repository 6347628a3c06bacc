// The incomplete-receipts repair through its dialog on a demo installation: notes of cash box
// 1 registered by the payment registration, then the counter, the notes or their finance
// copies put out of step as a failed registration or a hand-typed counter leaves them; what
// the cashier is told and asked, and what is left in the clinic and finance databases.
#include "datamodulesfixture.h"
#include "notaservicio.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "testmain.h"

#include "client/caja/registropago.h"
#include "client/caja/reparacion.h"
#include "client/caja/tfrm801.h"
#include "client/data/tdmingresoscaja.h"
#include "client/install/installation.h"
#include "client/shell/ventanas.h"
#include "platform/ui/messages.h"

#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>

using kadmo::Messages;
using kadmo::test::TestInstallation;
using Caso = caja::ResultadoReparacion::Caso;

namespace {

void clinica(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, v);
}
void finanzas(const QString& sql, const QVariantList& v = {})
{
    TestInstallation::exec(Installation::financeDatabase(), sql, v);
}

QStringList filas(const QString& sql)
{
    return kadmo::test::queryRows(DMConexion->FDTransaction1.connection()->database(), sql);
}
QStringList filasFinanzas(const QString& sql)
{
    return kadmo::test::queryRows(DMFinanzas->BorrarPago->connection()->database(), sql);
}

int contador() { return filas(QStringLiteral("select nota_vta from datoscaja where num_caja = 1")).value(0).toInt(); }
int ultima()
{
    return filas(QStringLiteral("select max(nota_vta) from registrovtas where num_caja = 1")).value(0).toInt();
}
void ponerContador(int n) { clinica(QStringLiteral("update datoscaja set nota_vta = ? where num_caja = 1"), {n}); }

QStringList publicadas()
{
    return filasFinanzas(QStringLiteral("select nota_vta from recibopago where num_caja = 1 order by 1"));
}

// Box 1's finance copies by note: status, publication and cancellation.
QMap<int, QString> copias()
{
    QMap<int, QString> out;
    for (const QString& f : filasFinanzas(QStringLiteral("select nota_vta, status, fecha_hora, fecha_cancel from "
                                                         "recibopago where num_caja = 1 order by 1")))
        out.insert(f.section(QLatin1Char('|'), 0, 0).toInt(), f.section(QLatin1Char('|'), 1));
    return out;
}

// Box 1's notes in the clinic: status, policy and cancellation, with how many rows of their
// payer, payment and lines the box holds.
QStringList notasDeLaCaja()
{
    QStringList out = filas(QStringLiteral("select nota_vta, status, polizaid, fecha_cancel, importe_tot from "
                                           "registrovtas where num_caja = 1 order by 1"));
    for (const char* t : {"pagos_odontologia", "formapago", "metodopago", "detallevtas"})
        out << QStringLiteral("%1=%2")
                   .arg(QLatin1String(t))
                   .arg(filas(QStringLiteral("select count(*) from %1 where num_caja = 1").arg(QLatin1String(t)))
                            .value(0));
    return out;
}

// Every clinic row a note of box 1 has, table by table.
QStringList filasDeLaNota(int nota)
{
    QStringList out;
    for (const char* t : {"registrovtas", "pagos_odontologia", "formapago", "metodopago", "detallevtas",
                          "historicoodontologia", "expedientes"})
        out << QStringLiteral("%1=%2")
                   .arg(QLatin1String(t))
                   .arg(filas(QStringLiteral("select count(*) from %1 where num_caja = 1 and nota_vta = %2")
                                  .arg(QLatin1String(t))
                                  .arg(nota))
                            .value(0));
    return out;
}

// Registers a clinic-service note of box 1 through the registration; returns its number.
int registrar()
{
    caja::NotaPago n = kadmo::test::notaDeServicio(kadmo::test::siguienteNota());
    n.ajustes.prestamo = false;
    n.ajustes.estadisticas = false;
    Messages::Script s;
    const caja::ResultadoRegistro r = caja::registrarNota(n);
    if (!r.registrado)
        qFatal("no se registró la nota de prueba: %s", qPrintable(r.detalle));
    return n.Nota;
}

// What the cashier saw of one verification in the dialog.
struct Verificacion {
    QString antes;   // "Ultimo Folio Registrado:" at activation
    QString despues; // ...after the verification
    QList<Messages::Shown> vistos;
    caja::ResultadoReparacion resultado;
    QStringList textos() const
    {
        QStringList t;
        for (const Messages::Shown& s : vistos)
            t << s.text;
        return t;
    }
};

// What the cashier was told, a box a line: "I:" information, "A:" warning.
QStringList avisosDe(const Verificacion& v)
{
    QStringList out;
    for (const Messages::Shown& s : v.vistos)
        out << (s.kind == Messages::Kind::Information ? QStringLiteral("I:")
                : s.kind == Messages::Kind::Warning   ? QStringLiteral("A:")
                                                      : QStringLiteral("?:"))
                   + s.text;
    return out;
}

Verificacion verificar(std::initializer_list<bool> respuestas = {})
{
    Verificacion v;
    TFRM801 w;
    Messages::Script s(respuestas);
    w.FormActivate();
    v.antes = w.Label5->text();
    w.BitBtn1->click();
    v.despues = w.Label5->text();
    v.vistos = s.shown();
    v.resultado = w.resultado();
    return v;
}

} // namespace

class TestTFRM801 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        inst->failProcedure(Installation::clinicDatabase(), QStringLiteral("PREPARAR"));
        clinica(QStringLiteral("delete from kadmo_fallas"));
        // One note's finance copy that cannot be withdrawn while RETIRO_<note> is set, so a
        // withdrawal can fail part-way through a list.
        finanzas(QStringLiteral("create trigger prueba_retiro_nota for recibopago active before delete position 9 as "
                                "begin if (exists (select 1 from kadmo_fallas where procedimiento = 'RETIRO_' || "
                                "old.nota_vta)) then exception e_kadmo_falla_prueba 'Falla de prueba al retirar la "
                                "nota ' || old.nota_vta; end"));
        // And one that cannot be put back in force while VIGOR_<note> is set.
        finanzas(QStringLiteral("create trigger prueba_vigor_nota for recibopago active before update position 9 as "
                                "begin if (old.status = 'CA' and new.status is distinct from 'CA' and exists (select "
                                "1 from kadmo_fallas where procedimiento = 'VIGOR_' || old.nota_vta)) then exception "
                                "e_kadmo_falla_prueba 'Falla de prueba al poner en vigor la nota ' || old.nota_vta; "
                                "end"));
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::iniciarCajero();
    }

    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }

    void cleanup()
    {
        clinica(QStringLiteral("delete from kadmo_fallas"));
        finanzas(QStringLiteral("delete from kadmo_fallas"));
        // Each case leaves the box in step for the next.
        ponerContador(ultima() + 1);
        finanzas(QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta > ?"), {ultima()});
        // The repair leaves these to the accountant; the next cases start without them.
        for (int n : caja::contabilizadasCanceladasEnFinanzas(1))
            finanzas(QStringLiteral("update recibopago set status = 'GE', fecha_cancel = null where num_caja = 1 and "
                                    "nota_vta = ?"),
                     {n});
    }

    // The counter against the highest note, with and without publications a failed
    // registration left in finance above it.
    void contadorYPublicaciones_data()
    {
        QTest::addColumn<int>("desfase");          // counter - (H + 1)
        QTest::addColumn<QList<int>>("huerfanas"); // published above H, no clinic note (offsets from H)
        QTest::addColumn<int>("caso");
        QTest::addColumn<QStringList>("mensajes");
        const QString correcta = caja::kReparacionCorrecta;
        const QString corregido = caja::kConsecutivoCorregido;
        QTest::newRow("en orden") << 0 << QList<int>{} << int(Caso::Correcta) << QStringList{correcta};
        QTest::newRow("en orden, huérfana en H+1")
            << 0 << QList<int>{1} << int(Caso::Correcta)
            << QStringList{QStringLiteral("Se retiró de Finanzas la nota 1-%H1, publicada sin su nota en la clínica."),
                           correcta};
        QTest::newRow("en orden, dos huérfanas")
            << 0 << QList<int>{1, 3} << int(Caso::Correcta)
            << QStringList{QStringLiteral("Se retiraron de Finanzas las notas 1-%H1, 1-%H3, publicadas sin su nota "
                                          "en la clínica."),
                           correcta};
        QTest::newRow("contador adelantado")
            << 4 << QList<int>{} << int(Caso::ConsecutivoCorregido) << QStringList{corregido};
        QTest::newRow("contador atrasado")
            << -3 << QList<int>{} << int(Caso::ConsecutivoCorregido) << QStringList{corregido};
        QTest::newRow("contador adelantado, huérfana")
            << 4 << QList<int>{2} << int(Caso::ConsecutivoCorregido)
            << QStringList{QStringLiteral("Se retiró de Finanzas la nota 1-%H2, publicada sin su nota en la clínica."),
                           corregido};
    }

    void contadorYPublicaciones()
    {
        QFETCH(int, desfase);
        QFETCH(QList<int>, huerfanas);
        QFETCH(int, caso);
        QFETCH(QStringList, mensajes);
        const int h = registrar();
        QCOMPARE(ultima(), h);
        ponerContador(h + 1 + desfase);
        for (int o : huerfanas)
            finanzas(QStringLiteral("insert into recibopago (num_caja, nota_vta) values (1, ?)"), {h + o});
        const QStringList antes = publicadas();

        const Verificacion v = verificar();
        QCOMPARE(v.antes, QString::number(h));
        for (QString& t : mensajes)
            for (int o = 3; o >= 1; --o)
                t.replace(QStringLiteral("%H%1").arg(o), QString::number(h + o));
        QCOMPARE(v.textos(), mensajes);
        QCOMPARE(int(v.resultado.caso), caso);
        QCOMPARE(contador(), h + 1);
        QCOMPARE(ultima(), h);
        // Only the orphans went; the note's own publication and the older ones stay.
        QStringList esperadas = antes;
        for (int o : huerfanas)
            esperadas.removeAll(QString::number(h + o));
        QCOMPARE(publicadas(), esperadas);
        QVERIFY(publicadas().contains(QString::number(h)));
        QCOMPARE(filasDeLaNota(h), QStringList({"registrovtas=1", "pagos_odontologia=1", "formapago=1", "metodopago=1",
                                                "detallevtas=3", "historicoodontologia=3", "expedientes=0"}));
    }

    // The counter still gives the last note's number: the note is shown and, only when it
    // lacks its payer or its payment and the cashier agrees, deleted with its finance copy.
    void ultimaNotaSinAvanzar_data()
    {
        QTest::addColumn<QString>("falta");  // what the note lost
        QTest::addColumn<bool>("respuesta"); // to the confirmation
        QTest::addColumn<int>("caso");
        QTest::newRow("sin forma de pago, confirmada") << "formapago" << true << int(Caso::NotaBorrada);
        QTest::newRow("sin pagador, confirmada") << "pagos_odontologia" << true << int(Caso::NotaBorrada);
        QTest::newRow("apertura sin forma de pago") << "apertura" << true << int(Caso::NotaBorrada);
        QTest::newRow("sin forma de pago, no confirmada") << "formapago" << false << int(Caso::NoConfirmada);
        QTest::newRow("completa") << "" << true << int(Caso::NotaCompleta);
        QTest::newRow("contabilizada") << "poliza" << true << int(Caso::NotaCompleta);
    }

    void ultimaNotaSinAvanzar()
    {
        QFETCH(QString, falta);
        QFETCH(bool, respuesta);
        QFETCH(int, caso);
        const int anterior = registrar();
        const int h = registrar();
        if (falta == QLatin1String("formapago") || falta == QLatin1String("pagos_odontologia"))
            clinica(QStringLiteral("delete from %1 where num_caja = 1 and nota_vta = ?").arg(falta), {h});
        if (falta == QLatin1String("apertura")) {
            clinica(QStringLiteral("delete from formapago where num_caja = 1 and nota_vta = ?"), {h});
            clinica(QStringLiteral("update registrovtas set tipo_serv = 'APERTURA DE EXPEDIENTE' where num_caja = 1 "
                                   "and nota_vta = ?"),
                    {h});
            clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                                   "nota_vta, status, prestacion, num_empl, centro) values ('LRV', ?, current_date, "
                                   "'LOPEZ DIAZ ANA', 0, 1, ?, 'AU', 1, 0, 'CA')"),
                    {QStringLiteral("%1/99").arg(h % 10000), h});
        }
        if (falta == QLatin1String("poliza"))
            clinica(QStringLiteral("update registrovtas set polizaid = 5 where num_caja = 1 and nota_vta = ?"), {h});
        ponerContador(h);
        const QStringList filasAntes = filasDeLaNota(h);

        const Verificacion v = verificar({respuesta});
        QCOMPARE(v.antes, QString::number(h));
        QCOMPARE(int(v.resultado.caso), caso);
        const bool incompleta = falta == QLatin1String("formapago") || falta == QLatin1String("pagos_odontologia")
                                || falta == QLatin1String("apertura");
        if (incompleta) {
            // Asked first, with the box, the note, the payer and the amount.
            QCOMPARE(v.vistos.first().kind, Messages::Kind::Question);
            const QString pregunta = v.vistos.first().text;
            QVERIFY2(pregunta.contains(QStringLiteral("Caja: 1\nNota: 1-%1\n").arg(h)), qPrintable(pregunta));
            QVERIFY(pregunta.contains(QStringLiteral("Importe: $700.00")));
            QVERIFY(pregunta.contains(falta == QLatin1String("pagos_odontologia")
                                          ? QStringLiteral("Pagador: (sin datos del pagador)")
                                          : QStringLiteral("Pagador: LÓPEZ DÍAZ ANA")));
        }
        if (caso == int(Caso::NotaBorrada)) {
            QCOMPARE(v.textos().last(), caja::kNotaIncompletaBorrada);
            QCOMPARE(filasDeLaNota(h),
                     QStringList({"registrovtas=0", "pagos_odontologia=0", "formapago=0", "metodopago=0",
                                  "detallevtas=0", "historicoodontologia=0", "expedientes=0"}));
            QVERIFY(!publicadas().contains(QString::number(h)));
            QVERIFY(v.resultado.publicacionDeLaNotaRetirada);
            // The number is given again, and the dialog shows the highest note read again.
            QCOMPARE(contador(), h);
            QCOMPARE(v.despues, QString::number(anterior));
            QCOMPARE(filasDeLaNota(anterior).first(), QStringLiteral("registrovtas=1"));
            return;
        }
        QCOMPARE(filasDeLaNota(h), filasAntes);
        QVERIFY(publicadas().contains(QString::number(h)));
        QCOMPARE(v.despues, QString::number(h));
        if (caso == int(Caso::NoConfirmada)) {
            QCOMPARE(v.vistos.size(), 1);
            QCOMPARE(contador(), h);
        } else {
            // A note that stands keeps its number: the counter goes past it, no question.
            QCOMPARE(v.vistos.size(), 1);
            QCOMPARE(v.vistos.first().kind, Messages::Kind::Information);
            QVERIFY(v.textos().first().endsWith(caja::kConsecutivoCorregido));
            QVERIFY(v.textos().first().startsWith(
                falta == QLatin1String("poliza") ? QStringLiteral("La nota 1-%1 ya está contabilizada en la "
                                                                  "póliza 5: no se borra.")
                                                       .arg(h)
                                                 : QStringLiteral("La nota 1-%1 está registrada completa").arg(h)));
            QCOMPARE(contador(), h + 1);
        }
    }

    // A failure part-way through the deletion leaves the note, its file and its counter
    // as they were; the finance copy is not touched.
    void fallaAlBorrar_data()
    {
        QTest::addColumn<QString>("procedimiento");
        QTest::newRow("renglones") << "KDBORRARDETALLEVTAS";
        QTest::newRow("expediente") << "KDBORRAREXPEDIENTE";
        QTest::newRow("encabezado") << "SP550";
    }

    void fallaAlBorrar()
    {
        QFETCH(QString, procedimiento);
        const int h = registrar();
        clinica(QStringLiteral("delete from formapago where num_caja = 1 and nota_vta = ?"), {h});
        clinica(QStringLiteral("update registrovtas set tipo_serv = 'APERTURA DE EXPEDIENTE' where num_caja = 1 and "
                               "nota_vta = ?"),
                {h});
        clinica(QStringLiteral("insert into expedientes (campus, expediente, fecha_ap, nombre, folio, num_caja, "
                               "nota_vta, status, prestacion, num_empl, centro) values ('LRV', ?, current_date, "
                               "'LOPEZ DIAZ ANA', 0, 1, ?, 'AU', 1, 0, 'CA')"),
                {QStringLiteral("%1/98").arg(h % 10000), h});
        ponerContador(h);
        const QStringList antes = filasDeLaNota(h);
        inst->failProcedure(Installation::clinicDatabase(), procedimiento);

        const Verificacion v = verificar({true});
        QCOMPARE(int(v.resultado.caso), int(Caso::Fallida));
        QCOMPARE(v.vistos.last().kind, Messages::Kind::Warning);
        QCOMPARE(v.textos().last(),
                 QStringLiteral("No se pudo borrar la nota 1-%1; la nota quedó como estaba.").arg(h));
        QVERIFY(!v.textos().last().contains(QStringLiteral("Falla de prueba")));
        QVERIFY(v.vistos.last().details.contains(QStringLiteral("Falla de prueba")));
        QCOMPARE(filasDeLaNota(h), antes);
        QCOMPARE(contador(), h);
        QVERIFY(publicadas().contains(QString::number(h)));

        // Once the fault is gone, the same verification finishes the repair.
        clinica(QStringLiteral("delete from kadmo_fallas"));
        QCOMPARE(int(verificar({true}).resultado.caso), int(Caso::NotaBorrada));
        QCOMPARE(filasDeLaNota(h).first(), QStringLiteral("registrovtas=0"));
        clinica(QStringLiteral("delete from expedientes where expediente = ?"),
                {QStringLiteral("%1/98").arg(h % 10000)});
    }

    // The note and its finance copy go together: a copy that cannot be withdrawn keeps the
    // note too, and the next verification deletes both.
    void retiroFallido()
    {
        const int h = registrar();
        clinica(QStringLiteral("delete from formapago where num_caja = 1 and nota_vta = ?"), {h});
        ponerContador(h);
        const QStringList antes = filasDeLaNota(h);
        inst->failProcedure(Installation::financeDatabase(), QStringLiteral("BORRARPAGO"));
        const Verificacion v = verificar({true});
        QCOMPARE(int(v.resultado.caso), int(Caso::Fallida));
        QCOMPARE(v.textos().last(),
                 QStringLiteral("No se pudo borrar la nota 1-%1; la nota quedó como estaba.").arg(h));
        QCOMPARE(filasDeLaNota(h), antes);
        QCOMPARE(contador(), h);
        QVERIFY(publicadas().contains(QString::number(h)));

        finanzas(QStringLiteral("delete from kadmo_fallas"));
        const Verificacion otra = verificar({true});
        QCOMPARE(int(otra.resultado.caso), int(Caso::NotaBorrada));
        QCOMPARE(filasDeLaNota(h).first(), QStringLiteral("registrovtas=0"));
        QVERIFY(!publicadas().contains(QString::number(h)));
    }

    // Publications without their note are withdrawn together or not at all: when one cannot
    // be, nothing changes and the cashier is told so; the next verification withdraws them
    // all and corrects the counter.
    void retiroDeHuerfanasAMedias()
    {
        const int h = registrar();
        for (int o : {1, 2, 3})
            finanzas(QStringLiteral("insert into recibopago (num_caja, nota_vta) values (1, ?)"), {h + o});
        finanzas(QStringLiteral("insert into kadmo_fallas (procedimiento) values (?)"),
                 {QStringLiteral("RETIRO_%1").arg(h + 3)});
        ponerContador(h + 5);

        const Verificacion v = verificar();
        QCOMPARE(int(v.resultado.caso), int(Caso::Fallida));
        QCOMPARE(v.textos(),
                 QStringList{QStringLiteral("No se pudieron poner de acuerdo las notas de la caja 1 con sus "
                                            "copias en Finanzas; no se corrigió nada. Vuelva a intentar.")});
        QVERIFY(v.resultado.publicacionesRetiradas.isEmpty());
        QCOMPARE(contador(), h + 5);
        for (int o : {1, 2, 3})
            QVERIFY(publicadas().contains(QString::number(h + o)));

        finanzas(QStringLiteral("delete from kadmo_fallas"));
        const Verificacion otra = verificar();
        QCOMPARE(otra.textos(), (QStringList{QStringLiteral("Se retiraron de Finanzas las notas 1-%1, 1-%2, 1-%3, "
                                                            "publicadas sin su nota en la clínica.")
                                                 .arg(h + 1)
                                                 .arg(h + 2)
                                                 .arg(h + 3),
                                             caja::kConsecutivoCorregido}));
        QCOMPARE(otra.resultado.publicacionesRetiradas, (QList<int>{h + 1, h + 2, h + 3}));
        QCOMPARE(contador(), h + 1);
        QCOMPARE(publicadas().last(), QString::number(h));
    }

    // Notes cancelled in the clinic whose copy is still in force in finance (a version of
    // before, a hand in the database): the copies are marked cancelled and kept; a failed
    // mark is told and changes nothing; a note posted to an accounting policy is not touched.
    void canceladaPublicada()
    {
        const int vigente = registrar();
        const int cancelada = registrar();
        const int otra = registrar();
        const int contabilizada = registrar();
        for (int n : {cancelada, otra, contabilizada})
            clinica(QStringLiteral("update registrovtas set status = 'CA' where num_caja = 1 and nota_vta = ?"), {n});
        clinica(QStringLiteral("update registrovtas set polizaid = 7 where num_caja = 1 and nota_vta = ?"),
                {contabilizada});
        QCOMPARE(caja::publicacionesDeCanceladas(1), (QList<int>{cancelada, otra}));

        inst->failProcedure(Installation::financeDatabase(), QStringLiteral("CANCELARPAGO"));
        const Verificacion v = verificar();
        QCOMPARE(int(v.resultado.caso), int(Caso::Fallida));
        QCOMPARE(v.textos(),
                 QStringList{QStringLiteral("No se pudieron poner de acuerdo las notas de la caja 1 con sus "
                                            "copias en Finanzas; no se corrigió nada. Vuelva a intentar.")});
        finanzas(QStringLiteral("delete from kadmo_fallas"));
        QCOMPARE(caja::publicacionesDeCanceladas(1), (QList<int>{cancelada, otra}));

        const Verificacion v2 = verificar();
        QCOMPARE(v2.textos(),
                 QStringList({QStringLiteral("Se marcaron canceladas en Finanzas las notas 1-%1, 1-%2, canceladas en "
                                             "la clínica.")
                                  .arg(cancelada)
                                  .arg(otra),
                              caja::kReparacionCorrecta}));
        QCOMPARE(v2.resultado.canceladasMarcadas, (QList<int>{cancelada, otra}));
        QVERIFY(caja::publicacionesDeCanceladas(1).isEmpty());
        QCOMPARE(filasFinanzas(QStringLiteral("select nota_vta, status from recibopago where num_caja = 1 and nota_vta "
                                              "in (%1, %2, %3, %4) order by 1")
                                   .arg(vigente)
                                   .arg(cancelada)
                                   .arg(otra)
                                   .arg(contabilizada)),
                 (QStringList{QStringLiteral("%1|GE").arg(vigente), QStringLiteral("%1|CA").arg(cancelada),
                              QStringLiteral("%1|CA").arg(otra), QStringLiteral("%1|GE").arg(contabilizada)}));
    }

    // A note without its copy in finance is published (and marked, when it is cancelled):
    // the verification never calls the box correct while a difference stands.
    void notaSinCopia()
    {
        const int sinCopia = registrar();
        const int canceladaSinCopia = registrar();
        clinica(QStringLiteral("update registrovtas set status = 'CA' where num_caja = 1 and nota_vta = ?"),
                {canceladaSinCopia});
        finanzas(QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta in (?, ?)"),
                 {sinCopia, canceladaSinCopia});
        QCOMPARE(caja::notasSinPublicar(1), (QList<int>{sinCopia, canceladaSinCopia}));

        const Verificacion v = verificar();
        QCOMPARE(v.textos(), (QStringList{QStringLiteral("Se publicaron en Finanzas las notas 1-%1, 1-%2, que no "
                                                         "tenían su copia allí.")
                                              .arg(sinCopia)
                                              .arg(canceladaSinCopia),
                                          caja::kReparacionCorrecta}));
        QCOMPARE(v.resultado.publicadas, (QList<int>{sinCopia, canceladaSinCopia}));
        QVERIFY(caja::notasSinPublicar(1).isEmpty());
        QCOMPARE(filasFinanzas(QStringLiteral("select status from recibopago where num_caja = 1 and nota_vta in (%1, "
                                              "%2) order by nota_vta")
                                   .arg(sinCopia)
                                   .arg(canceladaSinCopia)),
                 (QStringList{QStringLiteral("GE"), QStringLiteral("CA")}));
        QCOMPARE(verificar().textos(), QStringList{caja::kReparacionCorrecta});
    }

    // Every way the two books can disagree on a note's existence or its cancellation, made
    // by hand on the databases of box 1, one note each: one verification tells each kind
    // mended in its own line and leaves both books in agreement, with nothing else changed;
    // a note posted to an accounting policy is never touched and is named for the accountant.
    // A cancellation whose clinic side was rolled back by hand (finance "CA", the note in
    // force) did not happen: its copy is put back in force exactly as it was published.
    void librosEnDesacuerdo_data()
    {
        QTest::addColumn<QStringList>("notas");  // the break of each note, in the order of their numbers
        QTest::addColumn<QStringList>("avisos"); // "I:"/"A:" information/warning; %1.. the notes
        const QString correcta = QStringLiteral("I:") + caja::kReparacionCorrecta;
        const QString alContador = QStringLiteral("A:La nota %1 está cancelada en Finanzas sin estarlo en la clínica, "
                                                  "pero ya está contabilizada en una póliza: no se modificó. Debe "
                                                  "revisarla el contador.");
        QTest::newRow("sin diferencias") << QStringList{"en paso"} << QStringList{correcta};
        QTest::newRow("nota sin copia")
            << QStringList{"sin copia"}
            << QStringList{QStringLiteral("I:Se publicó en Finanzas la nota %1, que no tenía su copia allí."),
                           correcta};
        QTest::newRow("copia sin nota")
            << QStringList{"huérfana"}
            << QStringList{QStringLiteral("I:Se retiró de Finanzas la nota %1, publicada sin su nota en la clínica."),
                           correcta};
        QTest::newRow("cancelada en la clínica, en vigor en Finanzas")
            << QStringList{"cancelada en la clínica"}
            << QStringList{QStringLiteral("I:Se marcó cancelada en Finanzas la nota %1, cancelada en la clínica."),
                           correcta};
        QTest::newRow("cancelada en Finanzas, en vigor en la clínica")
            << QStringList{"cancelada en Finanzas"}
            << QStringList{QStringLiteral("I:Se volvió a poner en vigor en Finanzas la nota %1, cancelada allí sin "
                                          "cancelarse en la clínica."),
                           correcta};
        QTest::newRow("dos canceladas en Finanzas")
            << QStringList{"cancelada en Finanzas", "en paso", "cancelada en Finanzas"}
            << QStringList{QStringLiteral("I:Se volvieron a poner en vigor en Finanzas las notas %1, %3, canceladas "
                                          "allí sin cancelarse en la clínica."),
                           correcta};
        QTest::newRow("contabilizada, cancelada en Finanzas")
            << QStringList{"contabilizada cancelada en Finanzas"} << QStringList{alContador};
        QTest::newRow("dos contabilizadas, canceladas en Finanzas")
            << QStringList{"contabilizada cancelada en Finanzas", "contabilizada cancelada en Finanzas"}
            << QStringList{QStringLiteral("A:Las notas %1, %2 están canceladas en Finanzas sin estarlo en la clínica, "
                                          "pero ya están contabilizadas en una póliza: no se modificaron. Debe "
                                          "revisarlas el contador.")};
        // What the cancellation of a posted note leaves: its copy stays in force.
        QTest::newRow("contabilizada, cancelada en la clínica")
            << QStringList{"contabilizada cancelada en la clínica"} << QStringList{correcta};
        QTest::newRow("todas a la vez")
            << QStringList{"sin copia", "cancelada en la clínica", "cancelada en Finanzas",
                           "contabilizada cancelada en Finanzas", "huérfana"}
            << QStringList{QStringLiteral("I:Se publicó en Finanzas la nota %1, que no tenía su copia allí."),
                           QStringLiteral("I:Se retiró de Finanzas la nota %5, publicada sin su nota en la clínica."),
                           QStringLiteral("I:Se marcó cancelada en Finanzas la nota %2, cancelada en la clínica."),
                           QStringLiteral("I:Se volvió a poner en vigor en Finanzas la nota %3, cancelada allí sin "
                                          "cancelarse en la clínica."),
                           alContador.arg(QStringLiteral("%4"))};
    }

    void librosEnDesacuerdo()
    {
        QFETCH(QStringList, notas);
        QFETCH(QStringList, avisos);
        auto es = [](const QString& rotura, const char* tipo) { return rotura == QString::fromUtf8(tipo); };
        // A copy without its note takes a number above the box's notes; the others are
        // registered notes.
        QList<int> numeros;
        for (const QString& rotura : notas)
            numeros << (es(rotura, "huérfana") ? 0 : registrar());
        for (int i = 0, arriba = ultima(); i < numeros.size(); ++i)
            if (numeros[i] == 0)
                numeros[i] = ++arriba;
        const QMap<int, QString> enPaso = copias();

        QList<int> porRevisar;
        for (int i = 0; i < notas.size(); ++i) {
            const int n = numeros[i];
            const QString& rotura = notas[i];
            if (es(rotura, "sin copia"))
                finanzas(QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"), {n});
            if (es(rotura, "huérfana"))
                finanzas(QStringLiteral("insert into recibopago (num_caja, nota_vta, fecha_hora) values (1, ?, "
                                        "current_timestamp)"),
                         {n});
            if (rotura.startsWith(QStringLiteral("contabilizada")))
                clinica(QStringLiteral("update registrovtas set polizaid = 7 where num_caja = 1 and nota_vta = ?"),
                        {n});
            if (rotura.endsWith(QStringLiteral("cancelada en la clínica")))
                clinica(QStringLiteral("update registrovtas set status = 'CA', fecha_cancel = current_timestamp "
                                       "where num_caja = 1 and nota_vta = ?"),
                        {n});
            // What CANCELARPAGO writes, committed alone.
            if (rotura.endsWith(QStringLiteral("cancelada en Finanzas")))
                finanzas(QStringLiteral("update recibopago set status = 'CA', fecha_cancel = current_timestamp where "
                                        "num_caja = 1 and nota_vta = ?"),
                         {n});
            if (es(rotura, "contabilizada cancelada en Finanzas"))
                porRevisar << n;
        }
        const QMap<int, QString> rotas = copias();
        const QStringList notasRotas = notasDeLaCaja();
        const int consecutivo = contador();
        for (QString& a : avisos)
            for (int i = numeros.size(); i >= 1; --i)
                a.replace(QStringLiteral("%%1").arg(i), QStringLiteral("1-%1").arg(numeros[i - 1]));

        const Verificacion v = verificar();
        QCOMPARE(avisosDe(v), avisos);
        QCOMPARE(int(v.resultado.caso), int(Caso::Correcta));

        // Both books agree now, but for what is left to the accountant.
        QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        QCOMPARE(caja::publicacionesDeCanceladas(1), QList<int>{});
        QCOMPARE(caja::publicacionesCanceladasEnVigor(1), QList<int>{});
        QCOMPARE(caja::contabilizadasCanceladasEnFinanzas(1), porRevisar);
        QCOMPARE(v.resultado.paraElContador, porRevisar);

        // The clinic is the book of record: nothing of it changed. Each copy is what its note
        // says; every other copy is as it was.
        QCOMPARE(notasDeLaCaja(), notasRotas);
        QCOMPARE(contador(), consecutivo);
        QMap<int, QString> esperadas = rotas;
        QList<int> enVigor, publicadas, retiradas, marcadas;
        for (int i = 0; i < notas.size(); ++i) {
            const int n = numeros[i];
            const QString& rotura = notas[i];
            if (es(rotura, "huérfana")) {
                esperadas.remove(n);
                retiradas << n;
            } else if (es(rotura, "cancelada en Finanzas")) {
                esperadas[n] = enPaso.value(n);
                enVigor << n;
            } else if (es(rotura, "sin copia")) {
                esperadas.remove(n);
                const QString copia = copias().value(n);
                QVERIFY2(QRegularExpression(QStringLiteral("^GE\\|[^<][^|]*\\|<null>$")).match(copia).hasMatch(),
                         qPrintable(copia));
                publicadas << n;
            } else if (es(rotura, "cancelada en la clínica")) {
                esperadas.remove(n);
                const QString copia = copias().value(n);
                const QString fechaHora = enPaso.value(n).section(QLatin1Char('|'), 1, 1);
                QVERIFY2(
                    QRegularExpression(QStringLiteral("^CA\\|%1\\|[^<]").arg(QRegularExpression::escape(fechaHora)))
                        .match(copia)
                        .hasMatch(),
                    qPrintable(copia));
                marcadas << n;
            }
        }
        QMap<int, QString> despues = copias();
        for (int n : publicadas + marcadas)
            despues.remove(n);
        QCOMPARE(despues, esperadas);
        QCOMPARE(v.resultado.publicadas, publicadas);
        QCOMPARE(v.resultado.publicacionesRetiradas, retiradas);
        QCOMPARE(v.resultado.canceladasMarcadas, marcadas);
        QCOMPARE(v.resultado.puestasEnVigor, enVigor);

        // Nothing is left to mend: the next verification changes nothing and says the same of
        // what the accountant has to see.
        const QMap<int, QString> reparadas = copias();
        const Verificacion otra = verificar();
        QCOMPARE(avisosDe(otra), porRevisar.isEmpty() ? QStringList{QStringLiteral("I:") + caja::kReparacionCorrecta}
                                                      : QStringList{avisos.last()});
        QCOMPARE(copias(), reparadas);
        QCOMPARE(notasDeLaCaja(), notasRotas);
    }

    // The copies are put in step in one transaction: a copy that cannot be put back in force
    // leaves the one without its note unpublished too, the cashier is told nothing was
    // corrected, and the next verification mends both.
    void vigenciaFallida()
    {
        const int sinCopia = registrar();
        const int cancelada = registrar();
        finanzas(QStringLiteral("delete from recibopago where num_caja = 1 and nota_vta = ?"), {sinCopia});
        finanzas(QStringLiteral("update recibopago set status = 'CA', fecha_cancel = current_timestamp where num_caja "
                                "= 1 and nota_vta = ?"),
                 {cancelada});
        const QMap<int, QString> rotas = copias();
        finanzas(QStringLiteral("insert into kadmo_fallas (procedimiento) values (?)"),
                 {QStringLiteral("VIGOR_%1").arg(cancelada)});

        const Verificacion v = verificar();
        QCOMPARE(int(v.resultado.caso), int(Caso::Fallida));
        QCOMPARE(avisosDe(v), QStringList{QStringLiteral("A:No se pudieron poner de acuerdo las notas de la caja 1 con "
                                                         "sus copias en Finanzas; no se corrigió nada. Vuelva a "
                                                         "intentar.")});
        QVERIFY(v.vistos.first().details.contains(QStringLiteral("Falla de prueba")));
        QVERIFY(v.resultado.puestasEnVigor.isEmpty());
        QCOMPARE(copias(), rotas);

        finanzas(QStringLiteral("delete from kadmo_fallas"));
        const Verificacion otra = verificar();
        QCOMPARE(otra.textos(),
                 (QStringList{
                     QStringLiteral("Se publicó en Finanzas la nota 1-%1, que no tenía su copia allí.").arg(sinCopia),
                     QStringLiteral("Se volvió a poner en vigor en Finanzas la nota 1-%1, cancelada allí sin "
                                    "cancelarse en la clínica.")
                         .arg(cancelada),
                     caja::kReparacionCorrecta}));
        QVERIFY(caja::notasSinPublicar(1).isEmpty());
        QVERIFY(caja::publicacionesCanceladasEnVigor(1).isEmpty());
    }

    // Start-up makes the dialog in its place and the menu command shows it.
    // The verification shown over the payment and look-up windows: the box, the note and its
    // payer those windows keep open (the module's DatosCaja1, RegistroVtas, PagosOdontologia1)
    // are still open on their rows after it.
    void verificarSobreLasVentanas()
    {
        const int nota = registrar();
        kadmo::Dataset* caja = DMIngresosCaja->DatosCaja1;
        caja->reopen({{QStringLiteral("CAJA"), 1}});
        kadmo::Dataset* reg = DMIngresosCaja->RegistroVtas;
        reg->reopen({{QStringLiteral("NUM_CAJA"), 1}, {QStringLiteral("NOTA_VTA"), nota}});
        kadmo::Dataset* pag = DMIngresosCaja->PagosOdontologia1;
        pag->reopen({{QStringLiteral("CAJA"), 1}, {QStringLiteral("NOTA"), nota}});
        const Verificacion v = verificar();
        QCOMPARE(v.textos(), QStringList{caja::kReparacionCorrecta});
        for (kadmo::Dataset* d : {caja, reg, pag})
            QVERIFY2(d->active() && d->recordCount() == 1, qPrintable(d->name()));
        QCOMPARE(caja->fieldByName(QStringLiteral("NUM_CAJA")).asInteger(), 1);
        QCOMPARE(reg->fieldByName(QStringLiteral("NOTA_VTA")).asInteger(), nota);
        QCOMPARE(pag->fieldByName(QStringLiteral("NOTA_VTA")).asInteger(), nota);
        for (kadmo::Dataset* d : {caja, reg, pag})
            d->close();
    }

    void comandoDelMenu()
    {
        TFRM801::registrar();
        QVERIFY(ventanas::fabricaDeLaCorrida(QStringLiteral("TFRM801")));
        QVERIFY(ventanas::dialogoDisponible(QStringLiteral("FRM801")));
    }
};

KADMO_TEST_MAIN(TestTFRM801)
#include "test_tfrm801.moc"
