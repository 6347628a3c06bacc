/*
 * Drives the shutdown decision, the consultation check and the two shell timers under a fixed
 * clock, so that minutes of running pass without waiting. The decision logic is first tested alone
 * through ApagadoAutomatico and esInicioDeConsulta, then again through Temporizadores with a real
 * main window. Settings reach the code by two routes: text values from an INI file in a temporary
 * root, and the shutdown switch from a stub held by the test class. Timer handlers are called by
 * hand, and work they post is delivered with processEvents. Dialogs, message boxes, logins and
 * waits are replaced by scripts or lambdas that record what was asked.
 */
#include "testmain.h"

#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/temporizadores.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmclose.h"
#include "client/shell/tfrminicio.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using kadmo::AppControl;
using kadmo::Clock;
using kadmo::IniFile;
using kadmo::Messages;
using kadmo::Modal;
using kadmo::shell::ApagadoAutomatico;

namespace {

// Builds a moment in June 2024; tests vary the day between 3 and 4 to cross midnight or to reach
// the next day's shutdown.
QDateTime at(int day, int h, int m, int s, int ms = 0) { return QDateTime(QDate(2024, 6, day), QTime(h, m, s, ms)); }

// The live switch as the control panel would hold it, unticked or ticked by the test.
class Interruptor : public LiveSettings {
public:
    bool apagar = false;
    bool flag(const QString& section, const QString& key) const override
    {
        // Section and key must both match, so a request for another flag reads as off and cannot
        // start a shutdown by accident.
        if (section == QLatin1String("Equipo") && key == QLatin1String("apagar"))
            return apagar;
        return false;
    }
    QString text(const QString&, const QString&) const override { return {}; }
    QString engine() const override { return QStringLiteral("Firebird"); }
    int receiptCount() const override { return 0; }
    void write(const QString&, const QString&, const QString&) override {}
};

} // namespace

// Qt Test calls init and cleanup around each test and each data row, so no row inherits the clock,
// root path, switch or termination state of another.
class TestTemporizadores : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_root;
    // Registered by address in init, so a test can change the switch between two ticks and the
    // next tick sees it.
    Interruptor m_live;

    // Writes straight to the file under the temporary root. Tests may call it again halfway
    // through to imitate an edit while the program runs.
    void writeIni(const QString& section, const QString& key, const QString& value)
    {
        IniFile(m_root->filePath("Ini/kadmo.ini")).writeString(section, key, value);
    }

    // One second of the main clock.
    static void segundo(Temporizadores& t)
    {
        // The clock moves before the handler runs, so the tick sees the new second. From the
        // 14:29:50 set in init, the tenth call is the one that lands on 14:30:00.
        Clock::advance(1000);
        t.Timer1Timer();
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // The Ini folder is made before the root is switched, so it is there for the first
        // writeIni.
        QDir(m_root->path()).mkpath("Ini");
        kadmo::Paths::setRoot(m_root->path());
        AppControl::reset();
        Clock::setFixed(at(3, 14, 29, 50));
        m_live.apagar = false;
        setLiveSettings(&m_live);
    }
    void cleanup()
    {
        // The global pointer is withdrawn first, and the root path is reset before the temporary
        // directory is deleted, so neither is left pointing at something gone.
        setLiveSettings(nullptr);
        AppControl::reset();
        Clock::clearFixed();
        kadmo::Paths::setRoot(QString());
        m_root.reset();
    }

    // ---- When the shutdown starts ----

    void shutdownCrossing_data()
    {
        QTest::addColumn<QDateTime>("anterior");
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<bool>("inicia");
        // The rows describe an interval open at the start and closed at the end: 14:29:58 to
        // 14:30:03 contains 14:30:00 and starts, while 14:30:00 to 14:30:01 does not, since the
        // previous tick already had it.
        const QTime h(14, 30, 0);
        QTest::newRow("the exact second") << at(3, 14, 29, 59) << at(3, 14, 30, 0) << h << true;
        QTest::newRow("between two late ticks") << at(3, 14, 29, 58) << at(3, 14, 30, 3) << h << true;
        QTest::newRow("a busy minute") << at(3, 14, 29, 40) << at(3, 14, 31, 10) << h << true;
        QTest::newRow("before the time") << at(3, 14, 29, 58) << at(3, 14, 29, 59) << h << false;
        QTest::newRow("reached at the previous tick") << at(3, 14, 30, 0) << at(3, 14, 30, 1) << h << false;
        QTest::newRow("milliseconds do not matter") << at(3, 14, 29, 59, 900) << at(3, 14, 30, 0, 20) << h << true;
        // The set time has to be looked for on the later date: 00:00:00 belongs to day 4, although
        // the previous tick was on day 3.
        QTest::newRow("over midnight") << at(3, 23, 59, 59) << at(4, 0, 0, 1) << QTime(0, 0, 0) << true;
        // When the clock runs backwards the interval is empty, so passing the set time in reverse
        // starts nothing.
        QTest::newRow("clock set back over the time") << at(3, 14, 31, 0) << at(3, 14, 29, 0) << h << false;
        QTest::newRow("no valid time") << at(3, 14, 29, 59) << at(3, 14, 30, 0) << QTime() << false;
    }
    void shutdownCrossing()
    {
        QFETCH(QDateTime, anterior);
        QFETCH(QDateTime, ahora);
        QFETCH(QTime, hora);
        QFETCH(bool, inicia);
        ApagadoAutomatico a;
        // empezar supplies the previous moment, so a single tick is enough to test one interval.
        a.empezar(anterior);
        QCOMPARE(a.tick(ahora, true, hora), inicia);
    }

    // The time between the start and the first tick is covered too: starting at 14:29:59.5 and
    // ticking at 14:30:02 still catches 14:30:00.
    void theFirstTickCountsFromTheStart()
    {
        ApagadoAutomatico a;
        a.empezar(at(3, 14, 29, 59, 500));
        QVERIFY(a.tick(at(3, 14, 30, 2), true, QTime(14, 30, 0)));

        // Without a start only that very second counts.
        ApagadoAutomatico b;
        QVERIFY(!b.tick(at(3, 14, 30, 2), true, QTime(14, 30, 0)));
        ApagadoAutomatico c;
        // With no previous moment the comparison is by whole second, so 14:30:00.300 matches
        // although the milliseconds differ.
        QVERIFY(c.tick(at(3, 14, 30, 0, 300), true, QTime(14, 30, 0)));
    }

    void oncePerDay()
    {
        ApagadoAutomatico a;
        const QTime h(14, 30, 0);
        QVERIFY(!a.tick(at(3, 14, 29, 59), true, h));
        QVERIFY(a.tick(at(3, 14, 30, 0), true, h));
        QCOMPARE(a.ultimoDia(), QDate(2024, 6, 3));
        // The clock is set back and passes the time again the same day.
        QVERIFY(!a.tick(at(3, 14, 0, 0), true, h));
        // The interval from 14:00:00 to 14:30:05 does contain the set time; it is the day
        // remembered in ultimoDia that holds the second start back.
        QVERIFY(!a.tick(at(3, 14, 30, 5), true, h));
        // The next day it starts again.
        QVERIFY(!a.tick(at(4, 14, 29, 59), true, h));
        QVERIFY(a.tick(at(4, 14, 30, 0), true, h));
    }

    // A tick with the switch off still moves the previous moment on. The tick at 14:30:01
    // therefore looks from 14:30:00, which is excluded, and ticking the switch again later cannot
    // bring the missed time back.
    void switchedOffAtTheTimeMeansNoShutdownThatDay()
    {
        ApagadoAutomatico a;
        const QTime h(14, 30, 0);
        QVERIFY(!a.tick(at(3, 14, 29, 59), true, h));
        QVERIFY(!a.tick(at(3, 14, 30, 0), false, h)); // unticked before the time
        QVERIFY(!a.tick(at(3, 14, 30, 1), true, h));  // ticked again after it
        QVERIFY(!a.tick(at(3, 23, 0, 0), true, h));
        QVERIFY(a.tick(at(4, 14, 30, 0), true, h));
    }

    void consultationStart_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("esConsulta");
        QTest::newRow("missing key counts as on") << QString() << "consulta"
                                                  << "clave" << true;
        QTest::newRow("S") << "S"
                           << "consulta"
                           << "clave" << true;
        // The comparison is against "N" alone, so a lower-case "s" leaves consultation on.
        QTest::newRow("anything but N") << "s"
                                        << "consulta"
                                        << "clave" << true;
        QTest::newRow("N") << "N"
                           << "consulta"
                           << "clave" << false;
        QTest::newRow("no user") << "S" << QString() << "clave" << false;
        QTest::newRow("no password") << QString() << "consulta" << QString() << false;
    }
    void consultationStart()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, usuario);
        QFETCH(QString, pass);
        QFETCH(bool, esConsulta);
        // All three values are passed in, so the rule is tested without an INI file, a window or a
        // login.
        QCOMPARE(kadmo::shell::esInicioDeConsulta(consulta, usuario, pass), esConsulta);
    }

    // ---- The clock on the main window ----

    void theClockWritesPanelSix()
    {
        TFRM000 w;
        Temporizadores t(&w);
        Clock::setFixed(at(3, 9, 5, 7));
        t.Timer1Timer();
        // The panel text carries three leading spaces, which is why the check further down trims
        // it before parsing.
        QCOMPARE(w.StatusBar1->panelText(6), QString("   09:05:07"));
        Clock::setFixed(at(3, 21, 0, 0));
        t.Timer1Timer();
        QCOMPARE(w.StatusBar1->panelText(6), QString("   21:00:00"));
        // The panel reads back as the time.
        QCOMPARE(QTime::fromString(w.StatusBar1->panelText(6).trimmed(), "HH:mm:ss"), QTime(21, 0, 0));
    }

    void timersAreArmed()
    {
        TFRM000 w;
        Temporizadores t(&w);
        QVERIFY(!t.Timer1->isActive());
        t.iniciar();
        QVERIFY(t.Timer1->isActive());
        QCOMPARE(t.Timer1->interval(), 1000);
        QVERIFY(t.Timer2->isActive());
        QVERIFY(t.Timer2->isSingleShot());
        QCOMPARE(t.Timer2->interval(), 5000);
        // Both timers are stopped before the test ends, so neither can fire for real.
        t.Timer1->stop();
        t.Timer2->stop();
    }

    // At 14:30:00 the countdown starts at "00:03:00", shows seconds from "00:00:59" and
    // ends the client five seconds after "00:00:00".
    void automaticShutdownAtTheSetTime()
    {
        writeIni("Equipo", "hora", "02:30:00 p. m.");
        m_live.apagar = true;
        TFRM000 w;
        TFRMClose cierre(&w);
        QList<int> esperas;
        // Replaces the real pause before closing: the requested milliseconds are recorded and the
        // test goes on at once.
        cierre.esperar = [&esperas](int ms) { esperas << ms; };
        Temporizadores t(&w);
        t.dialogoCierre = [&cierre] { return &cierre; };
        Modal::Script modal([](QDialog*) { return int(QDialog::Rejected); }); // the user closes it

        t.iniciar();
        // iniciar gives the tick its starting moment, 14:29:50; the real timers are then stopped
        // so that the simulated seconds are the sole ticks.
        t.Timer1->stop();
        t.Timer2->stop();
        for (int i = 0; i < 9; ++i)
            segundo(t); // 14:29:59
        QVERIFY(!cierre.Ban);
        segundo(t); // 14:30:00
        QVERIFY(cierre.Ban);
        QCOMPARE(cierre.Label2->text(), QString("00:03:00"));
        QCOMPARE(cierre.Label3->text(), QString("Min."));
        QCOMPARE(w.StatusBar1->panelText(6), QString("   14:30:00"));
        // Shown modally once the tick is over.
        QCOMPARE(modal.count(), 0);
        // The dialog is opened from the event loop and not inside the tick, so a modal loop does
        // not hold up the clock handler. Ban is already set by then.
        QCoreApplication::processEvents();
        QCOMPARE(modal.classNames(), QStringList{"TFRMClose"});

        // The main clock and the countdown advance together. The countdown starts at 180 seconds,
        // so 121 steps leave 59, where the unit changes from "Min." to "Seg.", and the clock reads
        // 14:32:01.
        for (int i = 0; i < 121; ++i) {
            segundo(t);
            cierre.Timer1Timer();
        }
        QCOMPARE(cierre.Label2->text(), QString("00:00:59"));
        QCOMPARE(cierre.Label3->text(), QString("Seg."));
        QCOMPARE(w.StatusBar1->panelText(6), QString("   14:32:01"));
        QCOMPARE(modal.count(), 1); // the clock does not start a second countdown
        // 58 more steps bring 59 down to 1, the last value at which the client must still be
        // running.
        for (int i = 0; i < 58; ++i) {
            segundo(t);
            cierre.Timer1Timer();
        }
        QCOMPARE(cierre.Label2->text(), QString("00:00:01"));
        QVERIFY(!AppControl::terminated());
        segundo(t);
        cierre.Timer1Timer(); // 00:00:00
        QCOMPARE(cierre.Label1->text(), QString("Cerrando KADMO automáticamente..."));
        QCOMPARE(esperas, QList<int>{5000});
        QVERIFY(AppControl::terminated());
    }

    void aTwentyFourHourTimeIsReadToo()
    {
        writeIni("Equipo", "hora", "14:30:00");
        m_live.apagar = true;
        TFRM000 w;
        TFRMClose cierre(&w);
        Temporizadores t(&w);
        t.dialogoCierre = [&cierre] { return &cierre; };
        Modal::Script modal([](QDialog*) { return int(QDialog::Rejected); });
        // Here iniciar is not called, so this first tick at 14:29:59 provides the previous moment
        // for the next one.
        Clock::setFixed(at(3, 14, 29, 59));
        t.Timer1Timer();
        // The thread was busy over the set time: the next tick still starts it.
        Clock::setFixed(at(3, 14, 30, 4));
        t.Timer1Timer();
        QVERIFY(cierre.Ban);
        // Delivers the posted dialog while cierre and the modal script still exist.
        QCoreApplication::processEvents();
    }

    void untickedBeforeTheTimeNoCountdown()
    {
        writeIni("Equipo", "hora", "02:30:00 p. m.");
        m_live.apagar = true;
        TFRM000 w;
        TFRMClose cierre(&w);
        Temporizadores t(&w);
        t.dialogoCierre = [&cierre] { return &cierre; };
        Modal::Script modal([](QDialog*) { return int(QDialog::Rejected); });
        t.iniciar();
        t.Timer1->stop();
        t.Timer2->stop();
        segundo(t);
        m_live.apagar = false; // unticked in the control panel
        // These ticks run from 14:29:52 to 14:30:11, so the set time passes while the switch is
        // off; the twenty after them run with it on again.
        for (int i = 0; i < 20; ++i)
            segundo(t);
        m_live.apagar = true;
        for (int i = 0; i < 20; ++i)
            segundo(t);
        QVERIFY(!cierre.Ban);
        QCoreApplication::processEvents();
        QCOMPARE(modal.count(), 0);
    }

    void aHandEditedTimeIsReportedOnceAndTheClockGoesOn()
    {
        writeIni("Equipo", "hora", "a las tres");
        m_live.apagar = true;
        TFRM000 w;
        TFRMClose cierre(&w);
        Temporizadores t(&w);
        t.dialogoCierre = [&cierre] { return &cierre; };
        Messages::Script boxes;
        // Thirty ticks take the clock to 14:30:20, with events delivered after each one so that a
        // repeated warning would be counted. The unreadable time must not stop the panel from
        // being updated.
        for (int i = 0; i < 30; ++i) {
            segundo(t);
            QCoreApplication::processEvents();
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QVERIFY(boxes.last().text.contains("\"a las tres\""));
        QCOMPARE(w.StatusBar1->panelText(6), QString("   14:30:20"));
        QVERIFY(!cierre.Ban);

        // Corrected, the shutdown works again.
        writeIni("Equipo", "hora", "02:31:00 p. m.");
        Modal::Script modal([](QDialog*) { return int(QDialog::Rejected); });
        // The fortieth tick lands exactly on 14:31:00, which shows that the INI time is read again
        // while running and that the earlier warning does not block a valid value.
        for (int i = 0; i < 40; ++i)
            segundo(t);
        QVERIFY(cierre.Ban);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.count(), 1);
    }

    // init leaves the switch off, so no tick may raise a warning about the time.
    void offNoTimeIsRead()
    {
        writeIni("Equipo", "hora", "");
        TFRM000 w;
        Temporizadores t(&w);
        Messages::Script boxes;
        for (int i = 0; i < 3; ++i)
            segundo(t);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.count(), 0);
    }

    // ---- The start timer ----

    void startEvent_data()
    {
        QTest::addColumn<QString>("consulta"); // "-" for a missing key
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("loginResulta");
        QTest::addColumn<bool>("f1Habilitado");
        QTest::addColumn<int>("loginsConsulta");
        QTest::addColumn<int>("dialogos");
        QTest::addColumn<int>("consultas");
        QTest::newRow("consultation, missing key") << "-"
                                                   << "consulta" << true << true << 1 << 0 << 1;
        QTest::newRow("consultation S") << "S"
                                        << "consulta" << true << true << 1 << 0 << 1;
        QTest::newRow("consultation without the F1 right") << "S"
                                                           << "consulta" << true << false << 1 << 0 << 0;
        // A failed consultation login falls back to the access dialog, so this row expects one
        // login and one dialog.
        QTest::newRow("consultation login fails") << "S"
                                                  << "consulta" << false << true << 1 << 1 << 0;
        QTest::newRow("N shows the dialog") << "N"
                                            << "consulta" << true << true << 0 << 1 << 0;
        QTest::newRow("no user shows the dialog") << "S"
                                                  << "" << true << true << 0 << 1 << 0;
    }
    void startEvent()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, usuario);
        QFETCH(bool, loginResulta);
        QFETCH(bool, f1Habilitado);
        QFETCH(int, loginsConsulta);
        QFETCH(int, dialogos);
        QFETCH(int, consultas);
        // The key is left out of the file altogether for "-", which is a different case from
        // writing a value.
        if (consulta != "-")
            writeIni("Equipo", "consulta", consulta);
        writeIni("Equipo", "usuario", usuario);
        writeIni("Equipo", "pass", "clave1");

        TFRM000 w;
        FRMInicio = new TFRMInicio(&w);
        // QPointer turns null when the splash is deleted, so the test can check the deletion
        // without touching a dangling pointer.
        QPointer<TFRMInicio> splash(FRMInicio);
        Temporizadores t(&w);
        QStringList logins;
        int mostrados = 0;
        t.loginConsulta = [&](const QString& u, const QString& p) {
            logins << u + "/" + p;
            return loginResulta;
        };
        t.mostrarAcceso = [&] { ++mostrados; };
        QAction* f1 = w.item("F1");
        QVERIFY(f1);
        // A disabled QAction does not emit triggered, so a user without this right logs in but no
        // consultation opens, and no dialog appears either.
        f1->setEnabled(f1Habilitado);
        int abiertas = 0;
        connect(f1, &QAction::triggered, this, [&abiertas] { ++abiertas; });

        t.Timer2Timer();
        // No events have been processed yet, so the splash must be gone as soon as the handler
        // returns. The global and the Timer2 member must be null as well.
        QVERIFY(splash.isNull());
        QCOMPARE(FRMInicio, nullptr);
        QCOMPARE(t.Timer2, nullptr);
        QCOMPARE(logins.size(), loginsConsulta);
        if (loginsConsulta)
            QCOMPARE(logins.first(), QString("consulta/clave1"));
        QCOMPARE(mostrados, dialogos);
        QCOMPARE(abiertas, consultas);

        // It fires once.
        t.Timer2Timer();
        // The second call runs with the splash and Timer2 already null, so the handler has to
        // tolerate both and repeat neither the login nor the dialog.
        QCOMPARE(logins.size(), loginsConsulta);
        QCOMPARE(mostrados, dialogos);
        QCoreApplication::processEvents(); // the timer's own deferred deletion
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included here,
// after the class definition.
KADMO_TEST_MAIN(TestTemporizadores)
#include "test_temporizadores.moc"
