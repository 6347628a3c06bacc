/*
 * Checks a money type that holds its amount as a 64-bit count of ten-thousandths, so that 1 is raw
 * 10000. The table-driven slots come in pairs: Qt Test runs the one ending in _data first, then
 * calls its partner once per row, and QFETCH reads the columns by name. The tests build amounts
 * from doubles, text or raw counts and mostly compare raw(), which keeps rounding out of the
 * comparison. The cases concentrate on ties and on the limits of the 64-bit range.
 */
#include "testmain.h"

#include "platform/currency.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

using kadmo::Currency;

class TestCurrency : public QObject {
    Q_OBJECT
private slots:
    // Ties go to the even unit as judged from the decimal text, not from the binary value:
    // 17.23455 is 172345.5 units and gives 172346, while 1.00005 is 10000.5 units and gives 10000.
    void fromDoubleRoundsHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("0.00005") << 0.00005 << qint64(0);
        QTest::newRow("0.00015") << 0.00015 << qint64(2);
        QTest::newRow("0.00025") << 0.00025 << qint64(2);
        QTest::newRow("0.00035") << 0.00035 << qint64(4);
        QTest::newRow("2.5e-5") << 2.5e-5 << qint64(0);
        QTest::newRow("7.5e-5") << 7.5e-5 << qint64(1);
        QTest::newRow("0.000051") << 0.000051 << qint64(1);
        QTest::newRow("-0.00015") << -0.00015 << qint64(-2);
        QTest::newRow("-0.00005") << -0.00005 << qint64(0);
        QTest::newRow("1.00005") << 1.00005 << qint64(10000);
        QTest::newRow("1.00015") << 1.00015 << qint64(10002);
        QTest::newRow("17.23455") << 17.23455 << qint64(172346);
        // The sum is 0.30000000000000004 as a double; the excess is far below half a unit, so it
        // still gives 3000.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << qint64(3000);
        QTest::newRow("1234.5") << 1234.5 << qint64(12345000);
        QTest::newRow("tiny") << 1e-300 << qint64(0);
        // 1e14 is 1e18 units, still under the 64-bit limit of about 9.22e18; 1e15 is past it and
        // is refused in badDoublesThrow.
        QTest::newRow("large") << 1e14 << qint64(1000000000000000000);
        QTest::newRow("zero") << -0.0 << qint64(0);
    }
    void fromDoubleRoundsHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, raw);
        QCOMPARE(Currency::fromDouble(value).raw(), raw);
    }

    // Whole ten-thousandths, the doubles next to them and doubles of any digits, small and
    // large, turn into the amount their shortest text names, rounded as a text is.
    void fromDoubleAgreesWithTheShortestText()
    {
        // Fixed seed, so a failing value comes back on the next run. It must not be zero: shifts
        // and xors of zero stay zero.
        quint64 seed = 0x9E3779B97F4A7C15ull;
        auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        QList<double> values{0.0, 1e-4, 0.3, 17.5432, 350.864, 999999999.9999, 1e9, 1e9 + 0.5, 123456789012.3456};
        for (int i = 0; i < 20000; ++i) {
            // Below 1e14 units, shifted right by 0 to 39 bits so that small amounts turn up as
            // well as large ones; the division by 1e4 turns units back into a value.
            const qint64 units = qint64(next() % 100000000000000ull) >> (next() % 40);
            const double v = (next() & 1 ? -1.0 : 1.0) * double(units) / 1e4;
            values << v << std::nextafter(v, 1e300) << std::nextafter(v, -1e300)
                   << (double(next() % 1000000007ull) / double(1 + next() % 999983ull));
        }
        for (double v : values) {
            // The 'f' format avoids an exponent, and the shortest precision gives the fewest
            // digits that read back as the same double.
            const QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
            const std::optional<Currency> byText = Currency::fromString(text);
            QVERIFY2(byText, qPrintable(text));
            QVERIFY2(Currency::fromDouble(v).raw() == byText->raw(), qPrintable(text));
        }
    }

    // tryFromDouble reports a bad value as an empty optional, and fromDouble throws for one. Sums
    // and products past the largest raw count must throw as well, not wrap round to a negative
    // amount.
    void badDoublesThrow()
    {
        QVERIFY(!Currency::tryFromDouble(std::nan("")));
        QVERIFY(!Currency::tryFromDouble(std::numeric_limits<double>::infinity()));
        QVERIFY(!Currency::tryFromDouble(1e15));
        QVERIFY_THROWS_EXCEPTION(std::range_error, Currency::fromDouble(1e300));
        const Currency max = Currency::fromRaw(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(std::range_error, max + Currency::fromRaw(1));
        QVERIFY_THROWS_EXCEPTION(std::range_error, max * 2);
        QVERIFY_THROWS_EXCEPTION(std::range_error, max * 1.5);
    }

    // A comma counts only as a thousands separator with three digits in the group after it, so
    // 12,5 is refused instead of being read as 125 or 12.5. A refused text gives an empty
    // optional, and its raw column is not compared.
    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("plain") << "1234.5" << true << qint64(12345000);
        QTest::newRow("grouped") << "1,234.50" << true << qint64(12345000);
        QTest::newRow("formatted") << "$1,234.50" << true << qint64(12345000);
        QTest::newRow("negative formatted") << "-$1,234.50" << true << qint64(-12345000);
        QTest::newRow("blanks") << "  -0.25 " << true << qint64(-2500);
        QTest::newRow("no whole part") << ".5" << true << qint64(5000);
        QTest::newRow("half even down") << "0.00005" << true << qint64(0);
        QTest::newRow("half even up") << "0.00015" << true << qint64(2);
        // Digits beyond the fifth decimal still count: 0.50001 units is past the tie and goes up
        // to 1, where 0.00005 alone goes to 0.
        QTest::newRow("past half") << "0.000050001" << true << qint64(1);
        QTest::newRow("largest") << "922337203685477.5807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("too large") << "922337203685477.5808" << false << qint64(0);
        QTest::newRow("bad grouping") << "12,34.5" << false << qint64(0);
        QTest::newRow("decimal comma") << "12,5" << false << qint64(0);
        QTest::newRow("letters") << "doce" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
    }
    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const std::optional<Currency> c = Currency::fromString(text);
        QCOMPARE(c.has_value(), ok);
        if (ok)
            QCOMPARE(c->raw(), raw);
    }

    // toString() keeps the four decimals, so it must come back as the same amount. format() rounds
    // to cents, so only its being readable is checked: raw 10001 shows as $1.00.
    void textRoundTrips()
    {
        for (qint64 raw :
             {qint64(0), qint64(1), qint64(-12345000), qint64(10001), std::numeric_limits<qint64>::max()}) {
            const Currency c = Currency::fromRaw(raw);
            QCOMPARE(Currency::fromString(c.toString()), std::optional<Currency>(c));
            QCOMPARE(Currency::fromString(c.format()).has_value(), true);
        }
        QCOMPARE(Currency::fromRaw(-12345000).toString(), QString("-1234.5"));
        QCOMPARE(Currency::fromRaw(1).toString(), QString("0.0001"));
        QCOMPARE(Currency(7).toString(), QString("7"));
    }

    // Display rounding differs from roundTo(): a half cent moves away from zero. Raw 1250 is 0.125
    // and shows as $0.13, whereas roundTo(2) gives 1200, that is 0.12.
    void format_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "$0.00";
        QTest::newRow("grouped") << qint64(12345000) << "$1,234.50";
        QTest::newRow("negative") << qint64(-12345000) << "-$1,234.50";
        QTest::newRow("millions") << qint64(12345678900000) << "$1,234,567,890.00";
        QTest::newRow("hundreds") << qint64(9990000) << "$999.00";
        QTest::newRow("half cent up") << qint64(1250) << "$0.13";
        QTest::newRow("half cent negative") << qint64(-1250) << "-$0.13";
        QTest::newRow("below half cent") << qint64(1249) << "$0.12";
        // The sign has to follow the rounded amount, so -0.0040 does not show as -$0.00.
        QTest::newRow("negative rounding to zero") << qint64(-40) << "$0.00";
        QTest::newRow("carry into whole") << qint64(9999950) << "$1,000.00";
    }
    void format()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(Currency::fromRaw(raw).format(), text);
    }

    // The rounding step is 100 units for two places and 10000 for none. Raw 1250 is 12.5 steps of
    // 100 and goes to 12, raw 1350 is 13.5 steps and goes to 14.
    void roundTo_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("four places") << qint64(172345) << 4 << qint64(172345);
        QTest::newRow("half to even down") << qint64(1250) << 2 << qint64(1200);
        QTest::newRow("half to even up") << qint64(1350) << 2 << qint64(1400);
        QTest::newRow("past half") << qint64(1251) << 2 << qint64(1300);
        QTest::newRow("negative half") << qint64(-1250) << 2 << qint64(-1200);
        QTest::newRow("negative half odd") << qint64(-1350) << 2 << qint64(-1400);
        QTest::newRow("whole") << qint64(25000) << 0 << qint64(20000);
        QTest::newRow("whole odd") << qint64(35000) << 0 << qint64(40000);
        QTest::newRow("three places") << qint64(172345) << 3 << qint64(172340);
        // Negative decimals round left of the point: 15 is 1.5 tens, a tie, and goes to 2 tens.
        QTest::newRow("tens") << qint64(150000) << -1 << qint64(200000);
    }
    void roundTo()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(qint64, expected);
        QCOMPARE(Currency::fromRaw(raw).roundTo(decimals).raw(), expected);
    }

    void percentOf_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("percent");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("a quarter of 1,000.00") << qint64(10000000) << 25 << qint64(2500000);
        QTest::newRow("15 % of 99.99 keeps four places") << qint64(999900) << 15 << qint64(149985);
        QTest::newRow("half to even down") << qint64(50) << 1 << qint64(0); // 0.00005
        QTest::newRow("half to even up") << qint64(150) << 1 << qint64(2);  // 0.00015
        QTest::newRow("negative") << qint64(-150) << 1 << qint64(-2);
        QTest::newRow("none") << qint64(123456) << 0 << qint64(0);
        QTest::newRow("all") << qint64(123456) << 100 << qint64(123456);
    }
    void percentOf()
    {
        QFETCH(qint64, raw);
        QFETCH(int, percent);
        QFETCH(qint64, expected);
        QCOMPARE(Currency::fromRaw(raw).percentOf(percent).raw(), expected);
    }

    void arithmetic()
    {
        const Currency a = Currency::fromDouble(10.25);
        const Currency b = Currency::fromDouble(0.1);
        QCOMPARE((a + b).raw(), qint64(103500));
        QCOMPARE((a - b).raw(), qint64(101500));
        QCOMPARE((b * 3).raw(), qint64(3000));
        QCOMPARE((3 * b).raw(), qint64(3000));
        QCOMPARE((-a).raw(), qint64(-102500));
        // 0.0001 * 0.5 is exactly half a unit: to even, 0; 0.0003 * 0.5 -> 0.0002.
        QCOMPARE((Currency::fromRaw(1) * 0.5).raw(), qint64(0));
        QCOMPARE((Currency::fromRaw(3) * 0.5).raw(), qint64(2));
        // 19.99 at 16 %: 3.1984 exactly, not the binary product's neighbour.
        QCOMPARE((Currency::fromDouble(19.99) * 0.16).raw(), qint64(31984));
        QCOMPARE((Currency::fromDouble(100) * -0.15).raw(), qint64(-150000));
        QCOMPARE((Currency::fromDouble(1e10) * 5e-15).raw(), qint64(0));
        QCOMPARE((Currency::fromDouble(1e10) * 1.5e-14).raw(), qint64(2));
        QVERIFY(a > b);
        QVERIFY(b < a);
        QVERIFY(a == Currency::fromString("10.25"));
        QVERIFY(a != b);
        Currency sum;
        // Ten additions of 0.1 in plain doubles give 0.9999999999999999; in whole units they give
        // exactly 1.
        for (int i = 0; i < 10; ++i)
            sum += b;
        QCOMPARE(sum, Currency(1));
        QCOMPARE(sum.toDouble(), 1.0);
        QCOMPARE(Currency::fromDouble(17.2345678).roundTo(4).toDouble(), 17.2346);
    }
};

KADMO_TEST_MAIN(TestCurrency)
#include "test_currency.moc"
