// The urgent-case dialog over the folio's urgent row, and the history guide: "Continuar >>"
// only with the four values, the checks of Enter, the time stored as 24-hour HH:mm whatever
// the 12-hour edit shows, and both dialogs made in their place of the start-up order.
#include "testmain.h"

#include "datamodulesfixture.h"
#include "queryrows.h"
#include "testinstallation.h"
#include "ventanaprincipal.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/admisiones/tfrm301_1.h"
#include "client/admisiones/tfrm301_3.h"
#include "client/install/installation.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <memory>

using kadmo::Messages;
using kadmo::test::TestInstallation;

namespace {

constexpr int Folio = 800;

void clinica(const QString& sql, const QVariantList& values = {})
{
    TestInstallation::exec(Installation::clinicDatabase(), sql, values);
}

QStringList urgenteGuardada()
{
    static int n = 0;
    kadmo::Connection c(QStringLiteral("lectorUrgencia%1").arg(++n), kadmo::DriverKind::Firebird);
    c.setParams({QStringLiteral("Database=") + Installation::clinicDatabase(), QStringLiteral("User_Name=SYSDBA"),
                 QStringLiteral("Password=masterkey")});
    return kadmo::test::queryRows(c.database(),
                                  QStringLiteral("select tipourgencia, signosvitales, nivelglucosa, fecha, hora, "
                                                 "tratamiento, autorizacion from admurgente where folio = %1")
                                      .arg(Folio));
}

} // namespace

class TestTfrm301_3 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> inst;
    std::unique_ptr<kadmo::test::Modulos> m;

    kadmo::Dataset* urgente() { return m->odonto->AdmisionUrgente1; }

    // A new urgent row as the questionnaire's "Tratamiento de URGENCIA" prepares it.
    void filaNueva(const QString& hora)
    {
        clinica(QStringLiteral("delete from admurgente where folio = ?"), {Folio});
        kadmo::Dataset* u = urgente();
        u->reopen({{QStringLiteral("FOLIO"), Folio}});
        u->append();
        u->fieldByName(QStringLiteral("FOLIO")).setAsInteger(Folio);
        u->fieldByName(QStringLiteral("FECHA")).setAsDate(QDate(2026, 3, 4));
        u->fieldByName(QStringLiteral("HORA")).setAsString(hora);
        u->fieldByName(QStringLiteral("SIGNOSVITALES")).setAsString(QStringLiteral("0"));
        u->fieldByName(QStringLiteral("TIPOURGENCIA")).setAsString(QStringLiteral("0"));
        u->fieldByName(QStringLiteral("CENTRO")).setAsString(QStringLiteral("CA"));
    }

private slots:
    void initTestCase()
    {
        inst = std::make_unique<TestInstallation>(true);
        m = std::make_unique<kadmo::test::Modulos>();
        m->publicar();
        kadmo::test::ventanaPrincipal();
    }
    void cleanupTestCase()
    {
        m.reset();
        inst.reset();
    }
    void cleanup()
    {
        if (urgente()->active() && urgente()->state() != kadmo::DatasetState::Browse)
            urgente()->cancel();
        QCOMPARE(Messages::unscriptedCount(), 0);
    }

    void hora24_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("guardada"); // empty: not a time
        QTest::newRow("media noche y media") << "12:30 a.m."
                                             << "00:30";
        QTest::newRow("una de la tarde") << "1:05 p.m."
                                         << "13:05";
        QTest::newRow("con espacios del idioma") << "1:05 p. m."
                                                 << "13:05";
        QTest::newRow("mediodía") << "12:00 p.m."
                                  << "12:00";
        QTest::newRow("en mayúsculas") << "11:59 PM"
                                       << "23:59";
        QTest::newRow("mañana con ceros") << "09:05 am"
                                          << "09:05";
        QTest::newRow("con segundos") << "09:05:33 p. m."
                                      << "21:05";
        QTest::newRow("ya en 24 horas") << "13:05"
                                        << "13:05";
        QTest::newRow("medianoche en 24 horas") << "00:00"
                                                << "00:00";
        QTest::newRow("13 de la tarde") << "13:05 p.m."
                                        << "";
        QTest::newRow("hora 25") << "25:00"
                                 << "";
        QTest::newRow("minuto 60") << "12:60"
                                   << "";
        QTest::newRow("texto") << "ab"
                               << "";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void hora24()
    {
        QFETCH(QString, texto);
        QFETCH(QString, guardada);
        const std::optional<QString> h = urgencia::hora24(texto);
        QCOMPARE(h.value_or(QString()), guardada);
        QCOMPARE(urgencia::horaGuardada(QTime(0, 30, 45)), QStringLiteral("00:30"));
        QCOMPARE(urgencia::horaGuardada(QTime(13, 5)), QStringLiteral("13:05"));
    }

    // A new row shows its values ("0", "Quirúrgico", the date, the time in 12-hour form) with
    // "Continuar >>" disabled; Enter in "Autorización" enables it only with the four values;
    // "Continuar >>" runs what the questionnaire gave it, and the row keeps HORA as HH:mm.
    void continuarConLosCuatroValores()
    {
        inst->setSetting(QStringLiteral("Admisiones"), QStringLiteral("canalizado"), QStringLiteral("S"));
        FRM000->Login.Acceso = QStringLiteral("MA");
        filaNueva(QStringLiteral("00:30"));
        TFRM301_3 d;
        int llamadas = 0;
        bool lista = false;
        d.alContinuar = [&](bool listaAlumnos) {
            ++llamadas;
            lista = listaAlumnos;
        };
        d.Ban = true;
        d.FormActivate();
        QVERIFY(!d.Ban);
        QCOMPARE(d.DBEdit36->text(), QStringLiteral("0"));
        QVERIFY(d.Quirurgico->isChecked());
        QCOMPARE(d.DBDateEdit1->date(), QDate(2026, 3, 4));
        QCOMPARE(d.DBTimeEdit1->time(), QTime(0, 30));
        QVERIFY2(d.DBTimeEdit1->text().startsWith(QLatin1String("12:30")), qPrintable(d.DBTimeEdit1->text()));
        QVERIFY(!d.BitBtn1->isEnabled());

        // No glucose and no treatment yet.
        d.DBEdit4->setText(QStringLiteral("AUT-1"));
        d.DBEdit4KeyDown();
        QVERIFY(!d.BitBtn1->isEnabled());
        d.DBEdit37->setText(QStringLiteral("110"));
        d.DBEdit4KeyDown();
        QVERIFY(!d.BitBtn1->isEnabled());

        d.DBMemo1->setPlainText(QStringLiteral("DRENADO DE ABSCESO"));
        d.DBTimeEdit1->setTime(QTime(13, 5));
        d.Endodontico->setChecked(true);
        d.DBEdit4KeyDown();
        QVERIFY(d.BitBtn1->isEnabled());
        d.BitBtn1Click();
        QCOMPARE(llamadas, 1);
        QVERIFY(lista);
        QVERIFY(d.Ban);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(urgente()->fieldByName(QStringLiteral("HORA")).asString(), QStringLiteral("13:05"));

        // The questionnaire's "Registrar" writes the row.
        urgente()->post();
        QCOMPARE(urgenteGuardada(), QStringList{QStringLiteral("1|0|110|2026-03-04|13:05|DRENADO DE ABSCESO|AUT-1")});

        // Another level, or the setting off: "Lista de Alumnos" stays as it was.
        FRM000->Login.Acceso = QStringLiteral("CA");
        urgente()->edit();
        d.FormActivate();
        d.BitBtn1->setEnabled(true); // an existing row: the questionnaire enables it
        d.BitBtn1Click();
        QCOMPARE(llamadas, 2);
        QVERIFY(!lista);
    }

    // Enter in an empty "T/A ", "Nivel de Glucosa" or "Autorización": the shared message and
    // the focus back; "Continuar >>" with a value cleared after it was enabled does not go on.
    void obligatorios_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("T/A") << "DBEdit36"
                             << "Campo T/A es Obligatorio.";
        QTest::newRow("glucosa") << "DBEdit37"
                                 << "Campo Nivel de Glucosa es Obligatorio.";
        QTest::newRow("autorización") << "DBEdit4"
                                      << "Campo Autorización es Obligatorio.";
    }
    void obligatorios()
    {
        QFETCH(QString, campo);
        QFETCH(QString, mensaje);
        filaNueva(QStringLiteral("08:00"));
        TFRM301_3 d;
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.FormActivate();
        auto* edit = d.findChild<QLineEdit*>(campo);
        QVERIFY(edit);
        edit->clear();
        edit->setFocus();
        Messages::Script s;
        if (edit == d.DBEdit36)
            d.DBEdit36KeyDown();
        else if (edit == d.DBEdit37)
            d.DBEdit37KeyDown();
        else
            d.DBEdit4KeyDown();
        QCOMPARE(s.texts(), QStringList{mensaje});
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!d.BitBtn1->isEnabled());
    }

    // Closed with the close box: Ban stays false, nothing of the questionnaire runs, and
    // what was typed stays in the row for "Registrar".
    void cerrarSinContinuar()
    {
        filaNueva(QStringLiteral("10:15"));
        TFRM301_3 d;
        bool llamado = false;
        d.alContinuar = [&](bool) { llamado = true; };
        d.FormActivate();
        d.DBEdit36->setText(QStringLiteral("120/80"));
        d.reject();
        QVERIFY(!d.Ban);
        QVERIFY(!llamado);
        QCOMPARE(urgente()->fieldByName(QStringLiteral("SIGNOSVITALES")).asString(), QStringLiteral("120/80"));
        QCOMPARE(urgente()->fieldByName(QStringLiteral("HORA")).asString(), QStringLiteral("10:15"));
    }

    void guiaYCreacion()
    {
        TFRM301_1 g;
        const QStringList lineas = g.Memo1->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lineas.size(), 13);
        QCOMPARE(lineas.first(),
                 QStringLiteral("  1. CUADRO CLINICO COMPLETO. Registrar signos, síntomas, tiempo de evolución y"));
        QCOMPARE(lineas.at(2), QString());
        QCOMPARE(lineas.last(),
                 QStringLiteral("a consecuencia del padecimiento, la duración de las mismas y cómo fue resuelta."));
        QVERIFY(g.Memo1->isReadOnly());
        QCOMPARE(g.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(g.BitBtn1->text(), QStringLiteral("<< Regresar"));
        g.BitBtn1Click();
        QCOMPARE(g.result(), int(QDialog::Accepted));

        // Start-up makes both in their place, kept in their globals until they go.
        admisiones::registrar();
        for (const char* clase : {"TFRM301_1", "TFRM301_3"}) {
            const ventanas::FabricaDeLaCorrida f = ventanas::fabricaDeLaCorrida(QLatin1String(clase));
            QVERIFY(f);
            std::unique_ptr<QObject> o(f(nullptr));
            QVERIFY(o);
        }
        QVERIFY(!FRM301_1);
        QVERIFY(!FRM301_3);
    }
};

KADMO_TEST_MAIN(TestTfrm301_3)
#include "test_tfrm301_3.moc"
