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
#include <QPushButton>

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
