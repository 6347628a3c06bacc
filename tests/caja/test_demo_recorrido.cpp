// The demo installation as a newcomer walks it: patients with files for the file-number
// road and the file picker, an authorised admission for the file opening, a student, and
// two registered notes of the box to consult and reprint, all through the payment window.
#include "testmain.h"

#include "queryrows.h"
#include "test_tfrm401_comun.h"

#include "client/caja/consultanota.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/registropago.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm401_3.h"
#include "client/data/tdmodonto.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using kadmo::Currency;
using kadmo::Messages;
using kadmo::RecordingSink;
using namespace t401;

class TestDemoRecorrido : public QObject {
    Q_OBJECT

    Mostrador mostrador;

private slots:
    void initTestCase()
    {
        mostrador.abrir(true);
        mostrador.antesDeCada();
        FRM401_1 = new TFRM401_1();
        mostrador.conDialogoDePago();
    }
    void cleanupTestCase()
    {
        caja::setSalidaRecibos({});
        delete FRM401_1;
        FRM401_1 = nullptr;
        mostrador.cerrar();
    }

    // The three notes are whole in both databases, and the box goes on after them; the
    // root canal opened the third patient's advance account with what was paid of it.
    void notesRegistered()
    {
        const int primera = QDate::currentDate().year() * 1000000 + 1;
        QCOMPARE(
            filasDe(Installation::clinicDatabase(),
                    QStringLiteral("select r.nota_vta, trim(r.tipo_serv), cast(r.importe_tot as numeric(9,2)), "
                                   "trim(p.expediente), (select count(*) from detallevtas d where d.num_caja = "
                                   "r.num_caja and d.nota_vta = r.nota_vta), cast(f.pesos as numeric(9,2)), "
                                   "cast(f.cambio as numeric(9,2)) from registrovtas r join pagos_odontologia p on "
                                   "p.num_caja = r.num_caja and p.nota_vta = r.nota_vta join formapago f on "
                                   "f.num_caja = r.num_caja and f.nota_vta = r.nota_vta where r.num_caja = 1 "
                                   "order by r.nota_vta")),
            (QStringList{
                QStringLiteral("%1|PUBLICO GENERAL|70||1|70|30").arg(primera),
                QStringLiteral("%1|ESPECIALIDADES|500|%2|1|500|0").arg(primera + 1).arg(expedienteDelRecorrido(3)),
                QStringLiteral("%1|SERVICIOS DE CLINICA|250|%2|1|250|0")
                    .arg(primera + 2)
                    .arg(expedienteDelRecorrido(1))}));
        QCOMPARE(filasDe(Installation::clinicDatabase(),
                         QStringLiteral("select trim(expediente), trim(recibo_anticipo), cast(importe_tot as "
                                        "numeric(9,2)), cast(saldo as numeric(9,2)) from anticipos")),
                 QStringList{QStringLiteral("%1|1-%2|1500|1000").arg(expedienteDelRecorrido(3)).arg(primera + 1)});
        QCOMPARE(caja::notasSinPublicar(1), QList<int>{});
        QCOMPARE(caja::publicacionesHuerfanas(1), QList<int>{});
        Messages::Script s;
        TFRM401 w;
        QCOMPARE(w.Nota, primera + 3);
        QCOMPARE(s.count(), 0);
    }

    // The file-number road: a number typed as the cashier types it finds the first
    // patient's file; in this educational demo the student who serves comes next, found in
    // the registry by the matrícula, and then the lines. F5 lists the demo's files
    // of the area's ages.
    void fileRoad()
    {
        Messages::Script s{true};
        TFRM401 w;
        caja::conectar(w);
        prepararServicio(w, QStringLiteral("AP"), 4);
        QVERIFY(w.Panel0b->isEnabled());
        w.Edit2->setText(QStringLiteral("1"));
        w.Edit2KeyEnter();
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral("Desea usar la información seleccionada de MARIA GARCIA LOPEZ ?")});
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(1));
        QCOMPARE(w.paterno(), QStringLiteral("GARCIA"));
        QCOMPARE(w.nombre(), QStringLiteral("MARIA"));
        QVERIFY(w.Panel5->isEnabled());
        w.Edit6->setText(QStringLiteral("20260001"));
        w.Edit6KeyEnter();
        QCOMPARE(w.alumno(), QStringLiteral("SOTO RUIZ PABLO"));
        QVERIFY(w.SpeedButton1->isEnabled());
        QCOMPARE(s.count(), 1);

        TFRM401 v;
        caja::conectar(v);
        prepararServicio(v, QStringLiteral("AP"), 4);
        v.Edit2KeyF5();
        QVERIFY(!v.ComboBox4->isHidden());
        // The adults' area lists the three adults (one with a benefit); the children's files
        // are the children's area's.
        QCOMPARE(v.ComboBox4->Modelo->rowCount(), 3);
        TFRM401 n;
        caja::conectar(n);
        prepararServicio(n, QStringLiteral("AP"), 3);
        n.Edit2KeyF5();
        QCOMPARE(n.ComboBox4->Modelo->rowCount(), 2);
        QCOMPARE(s.count(), 1);
    }

    // The file opening lists the authorised admission that has no file yet.
    void fileOpening()
    {
        Messages::Script s;
        TFRM401 w;
        caja::conectar(w);
        QStringList admisiones;
        kadmo::Modal::Script dialogo([&](QDialog* d) {
            auto* a = qobject_cast<TFRM401_1*>(d);
            if (!a)
                return int(QDialog::Rejected);
            a->FormShow();
            for (int i = 0; i < a->LkComboBox1->count(); ++i)
                admisiones << a->LkComboBox1->itemText(i);
            return int(QDialog::Rejected);
        });
        prepararServicio(w, QStringLiteral("AE"), 2);
        QCOMPARE(dialogo.count(), 1);
        QCOMPARE(admisiones.size(), 1);
        QVERIFY2(admisiones.first().contains(QStringLiteral("TORRES")), qPrintable(admisiones.first()));
    }

    // The demo's patients with a benefit, the children of a current employee: the son of 10
    // takes 50 % off the children's services at once; the daughter of 20 is asked whether
    // she studies, and gets 30 % off the adults' or nothing.
    void benefitDiscounts_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("estudia");
        QTest::addColumn<QStringList>("preguntas");
        QTest::addColumn<QString>("prestacion");
        const QString usar = QStringLiteral("Desea usar la información seleccionada de %1 ?");
        QTest::newRow("hijo de empleado, 10 años")
            << 5 << 3 << true << QStringList{usar.arg(QStringLiteral("CARLOS RAMOS DIAZ"))}
            << QStringLiteral("Prestación 50 %");
        QTest::newRow("hija de empleado que estudia")
            << 6 << 4 << true
            << QStringList{usar.arg(QStringLiteral("LUCIA PEREZ NAVA")), QStringLiteral("¿Esta estudiando?")}
            << QStringLiteral("Prestación 30 %");
        QTest::newRow("hija de empleado que no estudia")
            << 6 << 4 << false
            << QStringList{usar.arg(QStringLiteral("LUCIA PEREZ NAVA")), QStringLiteral("¿Esta estudiando?")}
            << QStringLiteral("Prestación");
    }
    void benefitDiscounts()
    {
        QFETCH(int, numero);
        QFETCH(int, area);
        QFETCH(bool, estudia);
        QFETCH(QStringList, preguntas);
        QFETCH(QString, prestacion);
        Messages::Script s{true, estudia};
        TFRM401 w;
        caja::conectar(w);
        prepararServicio(w, QStringLiteral("AP"), area);
        w.Edit2->setText(QString::number(numero));
        w.Edit2KeyEnter();
        QVERIFY2(s.texts() == preguntas, qPrintable(s.texts().join(QLatin1Char('\n'))));
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(numero));
        QCOMPARE(w.Label15->text(), prestacion);
    }

    // The file opening as the demo's settings have it: the cashier hands the admission to
    // the payment window, which charges the opening as a sale and writes the file with the
    // note; nothing is written before.
    void theFileOpeningIsCharged()
    {
        Messages::Script s{true};
        TFRM401 w;
        caja::conectar(w);
        QString boton;
        kadmo::Modal::Script dialogo([&](QDialog* d) {
            auto* a = qobject_cast<TFRM401_1*>(d);
            if (!a)
                return int(QDialog::Rejected);
            a->FormShow();
            boton = a->BitBtn1->text();
            if (!a->LkComboBox1->selectKey(4))
                return int(QDialog::Rejected);
            a->LkComboBox1CloseUp();
            if (!a->LkComboBox2->selectKey(1))
                return int(QDialog::Rejected);
            a->LkComboBox2CloseUp();
            a->BitBtn1Click();
            return a->result();
        });
        prepararServicio(w, QStringLiteral("AE"), 2);
        QCOMPARE(dialogo.count(), 1);
        QCOMPARE(boton, QStringLiteral("Asignar Admisión"));
        QCOMPARE(w.paterno(), QStringLiteral("TORRES"));
        QCOMPARE(w.nombre(), QStringLiteral("LUIS"));
        QCOMPARE(w.Combobox5->text(), QStringLiteral("PUBLICO EN GENERAL"));
        QVERIFY(DMIngresosCaja->ListaPrecios->active() && DMIngresosCaja->ListaPrecios->recordCount() > 0);
        QCOMPARE(
            filasDe(Installation::clinicDatabase(), QStringLiteral("select count(*) from expedientes where folio = 4")),
            QStringList{QStringLiteral("0")});
    }

    // "Consultar" lists the three notes; the clinic service comes back with its payer, line and
    // total, and reprints.
    void consult()
    {
        Messages::Script s;
        TFRM401 w;
        caja::conectar(w);
        w.RadioGroup1->setItemIndex(1);
        w.RadioGroup1Click();
        QCOMPARE(w.ComboBox1a->count(), 3);
        w.ComboBox1a->setCurrentIndex(0); // newest first: the clinic service
        w.ComboBox1aCloseUp();
        QCOMPARE(w.ComboBox1->currentText(), QStringLiteral("AP - SERVICIOS DE CLINICA"));
        QCOMPARE(w.paterno(), QStringLiteral("GARCIA"));
        QCOMPARE(w.expediente().trimmed(), expedienteDelRecorrido(1));
        QCOMPARE(w.importeTotal(), Currency(250));
        QCOMPARE(w.DBGrid1->model()->index(0, LineasVenta::ColDescripcion).data().toString(),
                 QStringLiteral("LIMPIEZA DENTAL"));
        const qsizetype antes = mostrador.vista.jobs().size();
        w.BitBtn1Click();
        QVERIFY(mostrador.vista.jobs().size() > antes);
        QVERIFY(w.registrando());
        QCOMPARE(s.count(), 0);
    }

    // With "Generar Expediente." on, the file is made at once and the payment window is
    // reset for the next patient: no box keeps anything of this one. (Last: it opens the
    // demo admission's file.)
    void generatingTheFileResetsEveryBox()
    {
        mostrador.inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("guardar"), QStringLiteral("S"));
        Messages::Script s{true, true};
        TFRM401 w;
        caja::conectar(w);
        kadmo::Modal::Script dialogo([&](QDialog* d) {
            auto* a = qobject_cast<TFRM401_1*>(d);
            if (!a)
                return int(QDialog::Rejected);
            a->FormShow();
            if (!a->LkComboBox1->selectKey(4))
                return int(QDialog::Rejected);
            a->LkComboBox1CloseUp();
            if (!a->LkComboBox2->selectKey(1))
                return int(QDialog::Rejected);
            a->LkComboBox2CloseUp();
            a->Edit6->setText(QStringLiteral("20260001"));
            a->Edit6KeyEnter();
            a->BitBtn1Click();
            return a->result();
        });
        prepararServicio(w, QStringLiteral("AE"), 2);
        mostrador.inst->setSetting(QStringLiteral("Expedientes"), QStringLiteral("guardar"), QStringLiteral("N"));
        QCOMPARE(dialogo.count(), 1);
        QVERIFY2(s.texts().last().startsWith(QStringLiteral("Expediente generado con exito: ")),
                 qPrintable(s.texts().join('\n')));
        QCOMPARE(
            filasDe(Installation::clinicDatabase(), QStringLiteral("select count(*) from expedientes where folio = 4")),
            QStringList{QStringLiteral("1")});
        QCOMPARE(w.ComboBox1->currentIndex(), -1);
        for (QLineEdit* e : {w.Edit2, w.Edit3, w.Edit4, w.Edit5, w.Edit6, w.Edit7, w.Edit8, w.Edit9, w.Combobox5})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName() + QStringLiteral(": ") + e->text()));
        for (QLabel* l : {w.Label18a, w.Label19a, w.Label21a})
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
        QVERIFY(w.Panel10->isHidden());
        QCOMPARE(w.Label15->text(), QStringLiteral("Prestación"));
    }
};

KADMO_TEST_MAIN(TestDemoRecorrido)
#include "test_demo_recorrido.moc"
