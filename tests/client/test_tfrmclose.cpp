/*
 * Runs the shutdown countdown on a fixed clock, so three minutes pass without waiting. A case
 * builds a dialog, usually swaps its wait for a recorder, calls Iniciar and then alternates clock
 * advances with direct calls to Timer1Timer. The clock and the terminated flag are shared by the
 * whole process, so init and cleanup reset them around each case. What a case checks is the label
 * text, the recorded waits and whether the client was told to end.
 */
#include "testmain.h"

#include "client/shell/tfrmclose.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"

#include <QLabel>
#include <QTimer>

using kadmo::AppControl;
using kadmo::Clock;

// The shutdown countdown, driven by a fixed clock: each step moves the clock a second and
// runs the dialog's tick, as its own timer would.
class TestTFRMClose : public QObject {
    Q_OBJECT

    struct Espera {
        // Each wait asked for, in milliseconds and in order; the other fields keep the dialog as
        // it stood during the latest one.
        QList<int> llamadas;
        QString label1, label2, label3;
        bool visible = false;
        // Sampled inside the wait, so false here together with a true flag afterwards proves that
        // the wait comes before the end.
        bool terminadoAntes = false;
    };

    // Both objects are captured by reference, so they must outlive the last tick that may call the
    // hook.
    static void instalarEspera(TFRMClose& d, Espera& e)
    {
        d.esperar = [&d, &e](int ms) {
            e.llamadas << ms;
            e.label1 = d.Label1->text();
            e.label2 = d.Label2->text();
            e.label3 = d.Label3->text();
            e.visible = d.isVisible();
            e.terminadoAntes = AppControl::terminated();
            // The fixed clock moves by the length of the wait, as it would have if the thread had
            // really slept.
            Clock::advance(ms);
        };
    }

    static void pasos(TFRMClose& d, int n)
    {
        for (int i = 0; i < n; ++i) {
            Clock::advance(1000);
            d.Timer1Timer();
        }
    }

private slots:
    void init()
    {
        // A case that runs the countdown to its end leaves the terminated flag set, which would
        // spoil the next case's checks.
        AppControl::reset();
        Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(14, 30, 0)));
    }
    void cleanup()
    {
        AppControl::reset();
        Clock::clearFixed();
    }

    void createdIdle()
    {
        TFRMClose d(nullptr);
        QCOMPARE(d.windowTitle(), QString("KADMO"));
        QVERIFY(!d.Ban);
        QCOMPARE(d.Label1->text(), QString("Este equipo esta configurado para apagar KADMO en: "));
        QCOMPARE(d.Label2->text(), QString("00:00:00"));
        QVERIFY(!d.Timer1->isActive());
        // A tick while idle does nothing.
        d.Timer1Timer();
        QCOMPARE(d.Label2->text(), QString("00:00:00"));
        QVERIFY(!AppControl::terminated());
    }

    void threeMinutesThenTheClientEnds()
    {
        TFRMClose d(nullptr);
        Espera espera;
        instalarEspera(d, espera);

        d.Iniciar();
        QVERIFY(d.Ban);
        QVERIFY(d.Timer1->isActive());
        QCOMPARE(d.Timer1->interval(), 1000);
        QCOMPARE(d.Label2->text(), QString("00:03:00"));
        QCOMPARE(d.Label3->text(), QString("Min."));
        QVERIFY(!d.Image1->isHidden());
        QVERIFY(d.Image2->isHidden());

        pasos(d, 1);
        QCOMPARE(d.Label2->text(), QString("00:02:59"));
        // 1 + 119 steps are 120 seconds, leaving 60: a full minute still counts as "Min.", and the
        // next step, at 59, turns it to "Seg.".
        pasos(d, 119);
        QCOMPARE(d.Label2->text(), QString("00:01:00"));
        QCOMPARE(d.Label3->text(), QString("Min."));
        pasos(d, 1);
        QCOMPARE(d.Label2->text(), QString("00:00:59"));
        QCOMPARE(d.Label3->text(), QString("Seg."));
        // 121 + 58 = 179 seconds gone, so one is left and neither the wait nor the end may have
        // come yet.
        pasos(d, 58);
        QCOMPARE(d.Label2->text(), QString("00:00:01"));
        QVERIFY(espera.llamadas.isEmpty());
        QVERIFY(!AppControl::terminated());

        pasos(d, 1); // 00:00:00
        QCOMPARE(espera.llamadas, QList<int>{5000});
        QCOMPARE(espera.label1, QString("Cerrando KADMO automáticamente..."));
        QCOMPARE(espera.label2, QString());
        QCOMPARE(espera.label3, QString());
        QVERIFY(espera.visible);
        QVERIFY(!espera.terminadoAntes); // the five seconds come first
        QVERIFY(AppControl::terminated());
        QCOMPARE(d.Label1->y(), 34);
        QVERIFY(d.Image1->isHidden());
        QVERIFY(!d.Timer1->isActive());

        // Nothing more happens on later ticks.
        pasos(d, 3);
        QCOMPARE(espera.llamadas.size(), 1);
    }

    // The countdown names what the open windows would lose, while they hold it: the user
    // has the three minutes to save it.
    void itNamesWhatTheOpenWindowsWouldLose()
    {
        QWidget pagos;
        pagos.setWindowTitle(QStringLiteral("Registro Pagos"));
        QString pendiente = QStringLiteral("la nota de pago 7 con 2 conceptos capturados sin registrar");
        // The callback reads pendiente by reference, so clearing the string later is enough to
        // make the window report nothing to lose.
        ventanas::registrarCaptura(QStringLiteral("TFRM401"), [&pendiente](QWidget*) { return pendiente; });
        FRM401 = &pagos;
        TFRMClose d(nullptr);
        Espera espera;
        instalarEspera(d, espera);
        d.Iniciar();
        QVERIFY(!d.Label4->isHidden());
        QVERIFY2(d.Label4->text().contains(QStringLiteral("Registro Pagos: ") + pendiente),
                 qPrintable(d.Label4->text()));
        // The dialog has to grow with the warning, or its last lines would be cut off.
        QVERIFY(d.height() >= d.Label4->geometry().bottom());
        // Registered in the meantime: nothing more to lose.
        pendiente.clear();
        pasos(d, 1);
        QVERIFY(d.Label4->isHidden());
        FRM401 = nullptr;
        // The registered callback refers to a local of this case, so an empty one replaces it
        // before that local goes away.
        ventanas::registrarCaptura(QStringLiteral("TFRM401"), {});
        // One tick has already run, so these 180 pass the end by one; the extra tick has no
        // effect.
        pasos(d, TFRMClose::CuentaRegresivaSegundos);
        QVERIFY(AppControl::terminated());
    }

    void closingTheDialogDoesNotStopIt()
    {
        TFRMClose d(nullptr);
        Espera espera;
        instalarEspera(d, espera);
        d.Iniciar();
        d.show();
        pasos(d, 10);
        d.reject();
        QVERIFY(!d.isVisible());
        QVERIFY(d.Ban);
        // 10 + 170 = 180: the ticks made while the dialog was hidden count in full.
        pasos(d, 170);
        QVERIFY(espera.visible); // shown again for the end
        QVERIFY(AppControl::terminated());
    }

    void aStartedCountdownIsNotRestarted()
    {
        TFRMClose d(nullptr);
        d.Iniciar();
        pasos(d, 30);
        d.Iniciar();
        // 180 - 30 = 150 seconds; a second Iniciar that started over would show "00:03:00" again.
        QCOMPARE(d.Label2->text(), QString("00:02:30"));
    }

    void lateTicksKeepToTheThreeMinutes()
    {
        TFRMClose d(nullptr);
        Espera espera;
        instalarEspera(d, espera);
        d.Iniciar();
        // The thread was busy for 75 seconds: one tick comes.
        Clock::advance(75000);
        d.Timer1Timer();
        // 180 - 75 = 105 seconds, so the text follows the clock and not the number of ticks.
        QCOMPARE(d.Label2->text(), QString("00:01:45"));
        // A tick that skips "00:00:59" still switches to seconds.
        Clock::advance(50000);
        d.Timer1Timer();
        QCOMPARE(d.Label2->text(), QString("00:00:55"));
        QCOMPARE(d.Label3->text(), QString("Seg."));
        // 55 seconds are left and 120 pass: overshooting zero must still end the client, with a
        // single wait.
        Clock::advance(120000);
        d.Timer1Timer();
        QCOMPARE(espera.llamadas.size(), 1);
        QVERIFY(AppControl::terminated());
    }

    void aClockSetBackGivesNoTimeBack()
    {
        TFRMClose d(nullptr);
        d.Iniciar();
        pasos(d, 10);
        QCOMPARE(d.Label2->text(), QString("00:02:50"));
        Clock::advance(-3600 * 1000);
        d.Timer1Timer();
        // The clock went back an hour, yet the tick still takes one second off: 170 becomes 169.
        QCOMPARE(d.Label2->text(), QString("00:02:49"));
    }

    void remainingText_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("three minutes") << 180 << "00:03:00";
        QTest::newRow("59") << 59 << "00:00:59";
        QTest::newRow("zero") << 0 << "00:00:00";
    }
    void remainingText()
    {
        QFETCH(int, segundos);
        QFETCH(QString, texto);
        QCOMPARE(TFRMClose::textoRestante(segundos), texto);
    }
};

KADMO_TEST_MAIN(TestTFRMClose)
#include "test_tfrmclose.moc"
