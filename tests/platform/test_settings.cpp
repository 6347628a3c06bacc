/*
 * Exercises the settings functions that turn times, dates and list positions into ini text and
 * back. Tests work from both ends: some put raw bytes in the file before they build an IniFile and
 * read it through the typed functions, others write through those functions and check the stored
 * text with readString. Every test and data row starts with no file, so what an absent key yields
 * is tested as well. Bad input is expected to give an empty optional, an invalid QTime or QDate,
 * -1 or a default, and in one case an exception.
 */
#include "testmain.h"

#include "platform/inifile.h"
#include "platform/settings.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <stdexcept>

using namespace kadmo::settings;
using kadmo::IniFile;

// Makes std::optional<Hms> a metatype, so that it can be a column of QTest's data table. The macro
// has to stand outside any namespace, hence the full name of the type.
Q_DECLARE_METATYPE(std::optional<kadmo::settings::Hms>)

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The same path in every test; nothing exists there until setFile or a write function creates
    // it.
    QString m_path;

    // Replaces the whole file. The bytes are flushed when f closes at the end of the function, so
    // call this before building the IniFile that is to read them. A failed QVERIFY returns from
    // this helper, not from the test that called it.
    void setFile(const QByteArray& bytes)
    {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    // QTest runs this before each test and each data row. The directory lives as long as the test
    // object, so without the removal one row would read what the row before it wrote.
    void init()
    {
        m_path = m_dir.filePath("kadmo.ini");
        QFile::remove(m_path);
    }

    // Hours 0 and 12 are both written as 12, and only the designator tells them apart: 0:30 takes
    // amText() and 12:30 takes pmText(). The designators are compared through amText() and
    // pmText() because their spelling depends on the locale.
    void designatorsComeFromTheLocale()
    {
        QCOMPARE(designatorKeyOf(amText()), QString("am"));
        QCOMPARE(time12Text(QTime(22, 5, 7)), QString("10:05:07 ") + pmText());
        QCOMPARE(time12Text(QTime(0, 30, 0)), QString("12:30:00 ") + amText());
        QCOMPARE(time12Text(QTime(12, 30, 0)), QString("12:30:00 ") + pmText());
        QCOMPARE(time24Text(QTime(7, 8, 9)), QString("07:08:09"));
        // An invalid time gives empty text, not midnight.
        QCOMPARE(time12Text(QTime()), QString());
    }

    // With a designator, 12 before noon becomes 0, 12 after noon stays 12, and other hours after
    // noon gain 12, so 03:04:05 turns into 15:04:05. Without one the hour is taken as it stands,
    // on the 24-hour clock.
    void hmsFromEditorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Hms>>("expected");
        QTest::newRow("12:30 after noon") << "12:30:00 " + pmText() << std::optional<Hms>(Hms{12, 30, 0});
        QTest::newRow("12:30 before noon") << "12:30:00 " + amText() << std::optional<Hms>(Hms{0, 30, 0});
        QTest::newRow("after noon") << "03:04:05 " + pmText() << std::optional<Hms>(Hms{15, 4, 5});
        QTest::newRow("before noon") << "11:59:59 " + amText() << std::optional<Hms>(Hms{11, 59, 59});
        QTest::newRow("PM") << QString("10:00:00 PM") << std::optional<Hms>(Hms{22, 0, 0});
        QTest::newRow("p.m.") << QString("01:00:00 p.m.") << std::optional<Hms>(Hms{13, 0, 0});
        QTest::newRow("24-hour") << QString("00:15:30") << std::optional<Hms>(Hms{0, 15, 30});
        QTest::newRow("24-hour afternoon") << QString("23:00:01") << std::optional<Hms>(Hms{23, 0, 1});
        // The hour needs both digits here; toTime is looser and takes "7:05".
        QTest::newRow("short") << QString("1:00:00") << std::optional<Hms>();
        QTest::newRow("junk") << QString("ab:cd:ef") << std::optional<Hms>();
        // An unknown designator voids the whole text; it is not dropped to read the rest as a
        // 24-hour time.
        QTest::newRow("unknown designator") << QString("10:00:00 xx") << std::optional<Hms>();
        QTest::newRow("minutes out of range") << QString("10:75:00") << std::optional<Hms>();
        QTest::newRow("empty") << QString() << std::optional<Hms>();
    }
    void hmsFromEditorText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Hms>, expected);
        QCOMPARE(kadmo::settings::hmsFromEditorText(text), expected);
    }

    // Looser than hmsFromEditorText: a one-digit hour and missing seconds are accepted, with or
    // without a designator. Failure is an invalid QTime instead of an empty optional.
    void toTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("locale pm") << "10:05:00 " + pmText() << QTime(22, 5);
        QTest::newRow("locale am, 12") << "12:30:00 " + amText() << QTime(0, 30);
        // Ordinary spaces inside the designator must match too, whatever kind of space the
        // locale's own text uses.
        QTest::newRow("plain spaces") << QString("12:30:00 p. m.") << QTime(12, 30);
        QTest::newRow("AM") << QString("09:00:00 AM") << QTime(9, 0);
        QTest::newRow("a.m.") << QString("9:15 a.m.") << QTime(9, 15);
        QTest::newRow("24-hour") << QString("22:05:00") << QTime(22, 5);
        QTest::newRow("24-hour no seconds") << QString("7:05") << QTime(7, 5);
        // 13 is no hour of a 12-hour clock, so the designator makes the text invalid although
        // 13:00:00 alone would be a time.
        QTest::newRow("13 pm") << QString("13:00:00 PM") << QTime();
        QTest::newRow("25 h") << QString("25:00:00") << QTime();
        QTest::newRow("junk") << QString("mediodía") << QTime();
        QTest::newRow("empty") << QString() << QTime();
    }
    void toTime()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        QCOMPARE(kadmo::settings::toTime(text), expected);
    }

    // A time is stored twice: as text in hora and as the numbers h, m and s. The numbers use the
    // 24-hour clock and have no leading zeros, so 0:30:05 gives h=0, m=30, s=5 while the 12-hour
    // text starts with 12.
    void writesTimeWithItsParts()
    {
        IniFile ini(m_path);
        writeTime12(ini, "Equipo", QTime(12, 30, 0));
        QCOMPARE(ini.readString("Equipo", "hora"), "12:30:00 " + pmText());
        QCOMPARE(ini.readString("Equipo", "h"), QString("12"));
        writeTime12(ini, "Equipo", QTime(0, 30, 5));
        QCOMPARE(ini.readString("Equipo", "h"), QString("0"));
        QCOMPARE(ini.readString("Equipo", "m"), QString("30"));
        QCOMPARE(ini.readString("Equipo", "s"), QString("5"));
        QCOMPARE(readTime(ini, "Equipo"), QTime(0, 30, 5));

        writeTime24(ini, "Expedientes", QTime(0, 5, 0));
        QCOMPARE(ini.readString("Expedientes", "hora"), QString("00:05:00"));
        // readHms works from h, m and s, so this also shows that writeTime24 stores the parts
        // beside the text.
        QCOMPARE(readHms(ini, "Expedientes"), std::optional<QTime>(QTime(0, 5, 0, 0)));

        // Text that is no time throws and leaves the stored time as it was, which the next read
        // confirms.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeTime(ini, "Equipo", "mañana"));
        QCOMPARE(readTime(ini, "Equipo"), QTime(0, 30, 5));
    }

    // One bad part voids the whole time: m=x is no number and h=24 is past the last hour. The
    // result is an empty optional, not an optional that holds an invalid QTime. A section that
    // does not exist gives the same.
    void readHmsNeedsAllThree()
    {
        setFile("[Expedientes]\nh=1\nm=x\ns=0\n[Otro]\nh=24\nm=0\ns=0\n");
        IniFile ini(m_path);
        QCOMPARE(readHms(ini, "Expedientes"), std::optional<QTime>());
        QCOMPARE(readHms(ini, "Otro"), std::optional<QTime>());
        QCOMPARE(readHms(ini, "Nada"), std::optional<QTime>());
    }

    // The day comes first: 05/03/2024 is 5 March. ISO order is refused, and 31/02/2024 is invalid
    // instead of rolling over into March.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("short format") << QString("05/03/2024") << QDate(2024, 3, 5);
        QTest::newRow("no leading zeros") << QString("5/3/2024") << QDate(2024, 3, 5);
        QTest::newRow("empty") << QString() << QDate();
        QTest::newRow("iso") << QString("2024-03-05") << QDate();
        QTest::newRow("impossible day") << QString("31/02/2024") << QDate();
        QTest::newRow("junk") << QString("ayer") << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(toDate(text), date);
    }

    void datesRoundTrip()
    {
        IniFile ini(m_path);
        writeDate(ini, "Admisiones", "fbusqueda", QDate(2024, 1, 9));
        QCOMPARE(ini.readString("Admisiones", "fbusqueda"), QString("09/01/2024"));
        QCOMPARE(readDate(ini, "Admisiones", "fbusqueda"), QDate(2024, 1, 9));
        writeDate(ini, "Admisiones", "fbusqueda", QDate());
        // An invalid date is stored as an empty value under a key that stays: readString would
        // return the default "x" if the key were gone.
        QCOMPARE(ini.readString("Admisiones", "fbusqueda", "x"), QString());
        QVERIFY(!readDate(ini, "Admisiones", "fbusqueda").isValid());
    }

    // Items 0 to 2 each stand for a skin name and a DLL path, and styleItem leads from the name
    // back to the item.
    void style()
    {
        IniFile ini(m_path);
        QCOMPARE(readSkinName(ini), QString("Windows"));
        QCOMPARE(readSkin(ini), QString("C:\\KADMO\\Ini\\skinblue.dll"));
        writeStyle(ini, -1);
        writeStyle(ini, 3);
        // Items -1 and 3 lie just outside the range; writing them must not even create the file.
        QVERIFY(!QFile::exists(m_path));
        const QStringList names{"KadmoBlue", "KadmoBlack", "KadmoGreen"};
        const QStringList skins{"C:\\KADMO\\Ini\\skinblue.dll", "C:\\KADMO\\Ini\\skinblack.dll",
                                "C:\\KADMO\\Ini\\skingreen.dll"};
        for (int item = 0; item < 3; ++item) {
            writeStyle(ini, item);
            QCOMPARE(readSkinName(ini), names[item]);
            QCOMPARE(readSkin(ini), skins[item]);
            QCOMPARE(styleItem(readSkinName(ini)), item);
        }
        // The default name belongs to no item, and names are matched with their exact case.
        QCOMPARE(styleItem("Windows"), -1);
        QCOMPARE(styleItem("kadmoblue"), -1);
    }

    // The file counts from 1 and the list from 0: a stored 3 is item 2. Anything but 1 to 3 gives
    // -1, no selection.
    void sector_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("item");
        QTest::newRow("1") << QByteArray("1") << 0;
        QTest::newRow("2") << QByteArray("2") << 1;
        QTest::newRow("3") << QByteArray("3") << 2;
        QTest::newRow("4") << QByteArray("4") << -1;
        QTest::newRow("0") << QByteArray("0") << -1;
        QTest::newRow("empty") << QByteArray("") << -1;
        QTest::newRow("junk") << QByteArray("Educativo") << -1;
    }
    void sector()
    {
        QFETCH(QByteArray, value);
        setFile("[Cliente]\nsector=" + value + "\n");
        IniFile ini(m_path);
        QTEST(readSector(ini), "item");
    }

    void sectorWrite()
    {
        IniFile ini(m_path);
        writeSector(ini, -1);
        QVERIFY(!ini.valueExists("Cliente", "sector"));
        for (int item = 0; item < 3; ++item) {
            writeSector(ini, item);
            QCOMPARE(ini.readString("Cliente", "sector"), QString::number(item + 1));
        }
        // An item out of range writes nothing, so the 3 left by the last pass of the loop (item 2)
        // remains.
        writeSector(ini, 5);
        QCOMPARE(ini.readString("Cliente", "sector"), QString("3"));
    }

    // The two estado keys use different bases. Cliente stores the item itself, 0 to 31; Usuario
    // stores the item plus one, 1 to 32. That is why 18 and 19 both read as item 18, and why
    // Usuario's 0 means no selection.
    void numbersWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("cliente");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<double>("margen");
        QTest::newRow("missing") << QByteArray() << -1 << -1 << 0.5;
        QTest::newRow("values") << QByteArray("[Cliente]\nestado=18\n[Usuario]\nestado=19\n[Etiquetas]\nmargen=0.75\n")
                                << 18 << 18 << 0.75;
        QTest::newRow("decimal comma") << QByteArray("[Etiquetas]\nmargen=1,25\n") << -1 << -1 << 1.25;
        QTest::newRow("first and last") << QByteArray("[Cliente]\nestado=0\n[Usuario]\nestado=32\n") << 0 << 31 << 0.5;
        QTest::newRow("none") << QByteArray("[Cliente]\nestado=-1\n[Usuario]\nestado=0\n") << -1 << -1 << 0.5;
        QTest::newRow("junk") << QByteArray("[Cliente]\nestado=abc\n[Usuario]\nestado=\n[Etiquetas]\nmargen=medio\n")
                              << -1 << -1 << 0.5;
        // One past the end in each base: 32 for Cliente, and 33 for Usuario, which would be item
        // 32.
        QTest::newRow("outside the list")
            << QByteArray("[Cliente]\nestado=32\n[Usuario]\nestado=33\n[Etiquetas]\nmargen=1.2.3\n") << -1 << -1 << 0.5;
    }
    void numbersWithDefaults()
    {
        QFETCH(QByteArray, file);
        // The row without bytes leaves the file absent, so the defaults are tested with no file at
        // all.
        if (!file.isEmpty())
            setFile(file);
        IniFile ini(m_path);
        QTEST(readClienteEstado(ini), "cliente");
        QTEST(readUsuarioEstado(ini), "usuario");
        QTEST(readMargen(ini), "margen");
    }

    // Unlike writeSector, these functions do store -1: as -1 for Cliente and, one higher, as 0 for
    // Usuario. That clears an earlier choice. The margin is written with two decimals.
    void numbersWrite()
    {
        IniFile ini(m_path);
        writeClienteEstado(ini, 5);
        writeUsuarioEstado(ini, 5);
        writeMargen(ini, 0.5);
        QCOMPARE(ini.readString("Cliente", "estado"), QString("5"));
        QCOMPARE(ini.readString("Usuario", "estado"), QString("6"));
        QCOMPARE(ini.readString("Etiquetas", "margen"), QString("0.50"));
        writeClienteEstado(ini, -1);
        writeUsuarioEstado(ini, -1);
        QCOMPARE(ini.readString("Cliente", "estado"), QString("-1"));
        QCOMPARE(ini.readString("Usuario", "estado"), QString("0"));
        QCOMPARE(readNumber(ini, "Admisiones", "dias"), std::optional<int>());
        writeNumber(ini, "Admisiones", "dias", 30);
        // With a default readNumber gives a plain int, without one an optional. Section and key
        // are found whatever their case.
        QCOMPARE(readNumber(ini, "admisiones", "DIAS", 0), 30);
    }

    // findKey ignores case, so two rows of kKeys that differ only in case would name the same key;
    // the set of lowercased pairs rules that out.
    void keyTableAndStates()
    {
        QSet<QString> seen;
        for (const Key& k : kKeys) {
            const QString id = QString(k.section).toLower() + '/' + QString(k.key).toLower();
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(findKey("sql", "CLIENTE")->kind, Kind::Text);
        QCOMPARE(findKey("Equipo", "hora")->kind, Kind::Time12);
        QCOMPARE(QString(findKey("Sistema", "skinname")->missing), QString("Windows"));
        QVERIFY(findKey("Usuario", "pass")->secret);
        QVERIFY(!findKey("Cliente", "nada"));

        const QStringList states = mexicanStates();
        QCOMPARE(states.size(), 32);
        QCOMPARE(states.first(), QString("AGU - Aguascalientes"));
        QCOMPARE(states[6], QString("CMX - Ciudad de México"));
        QCOMPARE(states.last(), QString("ZAC - Zacatecas"));
        QSet<QString> codes;
        for (const QString& s : states) {
            // A separator at index 3 fixes the code at three characters, which is what left(3)
            // takes. The set then has 32 entries only if no code repeats.
            QVERIFY2(s.indexOf(" - ") == 3, qPrintable(s));
            codes.insert(s.left(3));
        }
        QCOMPARE(codes.size(), 32);
    }

private:
    // Reduces a designator to its letters, so "a. m.", "A.M." and "AM" all give "am". isSpace also
    // covers no-break spaces.
    static QString designatorKeyOf(const QString& text)
    {
        QString out;
        for (QChar c : text)
            if (!c.isSpace() && c != '.')
                out += c.toLower();
        return out;
    }
};

// The class is defined in a .cpp file, so moc's output for it has to be included here.
KADMO_TEST_MAIN(TestSettings)
#include "test_settings.moc"
