/*
 * Checks the application clock, which can be fixed and moved by hand, and a text type that cuts
 * its value to a set number of characters. The clock is state shared by the whole process, so a
 * test that fixes it has to release it again.
 */
#include "testmain.h"

#include "platform/app/clock.h"
#include "platform/fixedtext.h"

#include <QSignalSpy>

using kadmo::Clock;
using kadmo::FixedText;

class TestClockFixedText : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and data row, even when a failed check returned early, so a
    // fixed time does not leak into the next one.
    void cleanup() { Clock::clearFixed(); }

    void fixedClockAdvances()
    {
        QSignalSpy spy(Clock::notifier(), &kadmo::ClockNotifier::changed);
        const QDateTime at(QDate(2024, 12, 31), QTime(23, 59, 59, 500));
        Clock::setFixed(at);
        QVERIFY(Clock::isFixed());
        QCOMPARE(Clock::now(), at);
        Clock::advance(500);
        // 23:59:59.500 plus 500 ms crosses midnight and the year end together.
        QCOMPARE(Clock::today(), QDate(2025, 1, 1));
        QCOMPARE(Clock::currentTime(), QTime(0, 0));
        Clock::advance(-1000);
        QCOMPARE(Clock::now(), at.addMSecs(-500));
        // One signal each for setFixed and the two advances; clearFixed comes later.
        QCOMPARE(spy.count(), 3);
        Clock::clearFixed();
        QVERIFY(!Clock::isFixed());
        QVERIFY(qAbs(Clock::now().msecsTo(QDateTime::currentDateTime())) < 5000);
    }

    void advanceFixesARunningClock()
    {
        const QDateTime before = QDateTime::currentDateTime();
        // No setFixed first: advancing the running clock freezes it an hour ahead.
        Clock::advance(3600 * 1000);
        QVERIFY(Clock::isFixed());
        const qint64 ahead = before.msecsTo(Clock::now());
        QVERIFY(ahead >= 3600 * 1000 && ahead < 3600 * 1000 + 5000);
    }

    void fixedTextCutsToCapacity_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept");
        QTest::newRow("short") << QString("MTY") << QString("MTY");
        QTest::newRow("exact") << QString("CAJA1") << QString("CAJA1");
        QTest::newRow("long") << QString("Odontología") << QString("Odont");
        QTest::newRow("accents count once") << QString("ñáéíóú") << QString("ñáéíó");
        // Capacity counts code points: the emoji takes two UTF-16 units but one place. The literal
        // is split so that "cde" is not read as more hex digits.
        QTest::newRow("astral") << QString::fromUtf8("ab\xF0\x9F\x98\x80"
                                                     "cde")
                                << QString::fromUtf8("ab\xF0\x9F\x98\x80"
                                                     "cd");
        QTest::newRow("empty") << QString() << QString();
    }
    void fixedTextCutsToCapacity()
    {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        FixedText<5> t = value;
        QCOMPARE(QString(t), kept);
        t = QString("x");
        t = value;
        QVERIFY(t == kept);
        QVERIFY(kept == t);
    }

    void fixedTextConvertsAndCompares()
    {
        FixedText<3> sql;
        QVERIFY(sql.isEmpty());
        sql = "Firebird";
        QVERIFY(sql == "Fir");
        QVERIFY(sql != QString("fir"));
        const QString asText = sql;
        QCOMPARE(asText + "!", QString("Fir!"));
        QCOMPARE(FixedText<3>::capacity(), 3);
        FixedText<3> other("Fi");
        QVERIFY(other != sql);
    }
};

KADMO_TEST_MAIN(TestClockFixedText)
#include "test_clock_fixedtext.moc"
