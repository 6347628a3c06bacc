/*
 * Checks how settings files are read, changed on disk and refused, mostly by writing exact bytes,
 * acting through IniFile and comparing the bytes left behind. The tests share one temporary folder
 * and one file path, and the file is removed before each test or data row. Several tests change
 * the file behind a live IniFile, or through a second one, and expect the next read to show it.
 * The rest fix what a rewrite must keep: line order, comments, line ends, byte order mark and
 * permissions.
 */
#include "testmain.h"

#include "platform/inifile.h"
#include "platform/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <utime.h>

using kadmo::IniFile;

namespace {
// Opening for writing truncates what was there, and the QFile closes on return, so the bytes are
// in the file before the test reads it through IniFile.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty one, so a test that cares
// about the difference must ask QFile::exists.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set again by init() before each test. The folder outlives the tests, so other files made in
    // it stay until the end of the run.
    QString m_path;

private slots:
    // Qt Test calls this before each test function and each data row, so every one starts with no
    // kadmo.ini.
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("kadmo.ini"));
        QFile::remove(m_path);
    }

    void namesWithoutCaseValuesTrimmedAndRaw()
    {
        // The blanks around the name and value go, but quotes and the text after a semicolon
        // belong to the value.
        writeBytes(m_path,
                   "[Sql]\r\n  Cliente =  Firebird  \r\n[Cliente]\r\nnombre=\"Clínica\" ; no es comentario\r\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString("SQL", "cliente"), QString("Firebird"));
        QCOMPARE(ini.readString("sql", "CLIENTE"), QString("Firebird"));
        QCOMPARE(ini.readString("cliente", "NOMBRE"), QString("\"Clínica\" ; no es comentario"));
        QVERIFY(ini.valueExists("SQL", "cliente"));
        QVERIFY(!ini.valueExists("SQL", "otro"));
        QCOMPARE(ini.readString("SQL", "otro", "x"), QString("x"));
        ini.writeString("SQL", "CLIENTE", "Informix");
        // The write finds the line whatever the case of the name. It keeps the indentation and the
        // spelling Cliente, and drops the blanks around the equals sign.
        QCOMPARE(readBytes(m_path),
                 QByteArray("[Sql]\r\n  Cliente=Informix\r\n[Cliente]\r\nnombre=\"Clínica\" ; no es comentario\r\n"));
    }

    void firstOccurrenceWins()
    {
        // [A] and [a] are the same section by name, and k appears twice in the first copy, so both
        // kinds of duplicate are covered.
        writeBytes(m_path, "[A]\nk=1\nk=2\n[B]\nx=9\n[a]\nk=3\nj=4\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString("A", "k"), QString("1"));
        QVERIFY(!ini.valueExists("A", "j")); // only in the second copy of the section
        QCOMPARE(ini.sections(), QStringList({"A", "B"}));
        QCOMPARE(ini.keys("a"), QStringList({"k"}));
        ini.writeString("A", "k", "5");
        QCOMPARE(readBytes(m_path), QByteArray("[A]\nk=5\nk=2\n[B]\nx=9\n[a]\nk=3\nj=4\n"));
        // Both k lines of the first copy must go: if just k=5 were removed, k=2 would show up as
        // the value.
        ini.deleteKey("A", "K");
        QVERIFY(!ini.valueExists("A", "k"));
        // Erasing takes out every copy of the section. Otherwise the [a] copy would take the place
        // of the first, and k=3 would come back.
        ini.eraseSection("a");
        QVERIFY(!ini.sectionExists("A"));
        QCOMPARE(readBytes(m_path), QByteArray("[B]\nx=9\n"));
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("number") << QByteArray("42") << 42 << true;
        QTest::newRow("negative") << QByteArray("-1") << -1 << true;
        QTest::newRow("zero") << QByteArray("0") << 0 << false;
        // A value that is not wholly a number gives the default, 7, and not its leading 12. The
        // default differs from the numbers in the other rows, so a fallback cannot pass for a
        // parsed value.
        QTest::newRow("junk") << QByteArray("12abc") << 7 << true;
        QTest::newRow("empty") << QByteArray("") << 7 << true;
    }
    void numbers()
    {
        QFETCH(QByteArray, value);
        writeBytes(m_path, "[E]\nn=" + value + "\n");
        IniFile ini(m_path);
        QTEST(ini.readInteger("E", "n", 7), "integer");
        // With true as the default, the zero row is the one that shows a value being parsed to
        // false.
        QTEST(ini.readBool("E", "n", true), "boolean");
        QCOMPARE(ini.readInteger("E", "missing", 7), 7);
    }

    void flagsAreOnOnlyForExactS_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("on");
        QTest::newRow("S") << QByteArray("apagar=S") << true;
        // Blanks are trimmed before the comparison, so this is still exactly S. The case of the
        // value counts, while that of the section and key does not.
        QTest::newRow("S with blanks") << QByteArray("apagar =  S ") << true;
        QTest::newRow("s") << QByteArray("apagar=s") << false;
        QTest::newRow("Si") << QByteArray("apagar=Si") << false;
        QTest::newRow("1") << QByteArray("apagar=1") << false;
        QTest::newRow("N") << QByteArray("apagar=N") << false;
        QTest::newRow("empty") << QByteArray("apagar=") << false;
        QTest::newRow("missing") << QByteArray("otra=S") << false;
    }
    void flagsAreOnOnlyForExactS()
    {
        QFETCH(QByteArray, line);
        writeBytes(m_path, "[Equipo]\r\n" + line + "\r\n");
        IniFile ini(m_path);
        QTEST(kadmo::settings::readFlag(ini, "equipo", "APAGAR"), "on");
        // Switching off writes an explicit N. In the "missing" row this adds the key, in the
        // others it replaces the value.
        kadmo::settings::writeFlag(ini, "Equipo", "apagar", false);
        QCOMPARE(ini.readString("Equipo", "apagar"), QString("N"));
        QVERIFY(!kadmo::settings::readFlag(ini, "Equipo", "apagar"));
    }

    void missingFileReadsEmptyAndWritingCreatesIt()
    {
        // Neither folder exists yet, so the first write has to create both as well as the file.
        const QString path = m_dir.filePath("nueva/Ini/kadmo.ini");
        IniFile ini(path);
        QCOMPARE(ini.readString("Cliente", "nombre"), QString());
        QVERIFY(ini.sections().isEmpty());
        ini.deleteKey("Cliente", "nombre");
        ini.eraseSection("Cliente");
        QVERIFY(!QFile::exists(path)); // deleting nothing writes nothing
        ini.writeString("Cliente", "nombre", "Facultad");
        ini.writeInteger("Cliente", "estado", -1);
        ini.writeString("Equipo", "apagar", "N");
        // A new file gets CRLF line ends and a blank line between sections, and keys stay in the
        // order they were written.
        QCOMPARE(readBytes(path),
                 QByteArray("[Cliente]\r\nnombre=Facultad\r\nestado=-1\r\n\r\n[Equipo]\r\napagar=N\r\n"));
    }

    void emptyFile()
    {
        writeBytes(m_path, "");
        IniFile ini(m_path);
        QVERIFY(ini.sections().isEmpty());
        QVERIFY(!ini.sectionExists("Cliente"));
        ini.writeString("Cliente", "nombre", "X");
        QCOMPARE(ini.readString("Cliente", "nombre"), QString("X"));
    }

    void windows1252FallbackAndRewriteAsUtf8()
    {
        // The lone bytes ED and F1 are not valid UTF-8 here, so the lines fall back to
        // Windows-1252. The byte 80 is the euro sign there but a control character in Latin-1,
        // which tells the two apart. The literal is split after \xed because the following "a"
        // would be taken as another hex digit.
        writeBytes(m_path, "[Cliente]\r\nnombre=Facultad de Odontolog\xed"
                           "a\r\nclinica=Cl\xednica Ni\xf1os \x80\r\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString("Cliente", "nombre"), QString("Facultad de Odontología"));
        QCOMPARE(ini.readString("Cliente", "clinica"), QString("Clínica Niños €"));
        ini.writeString("Cliente", "direccion", "Av. Universidad");
        // Lines the write did not touch are converted too, so the file does not end up with two
        // encodings.
        const QByteArray after = readBytes(m_path);
        QCOMPARE(after, QString("[Cliente]\r\nnombre=Facultad de Odontología\r\nclinica=Clínica Niños €\r\n"
                                "direccion=Av. Universidad\r\n")
                            .toUtf8());
        QCOMPARE(ini.readString("Cliente", "nombre"), QString("Facultad de Odontología"));
    }

    void encodingIsDecidedPerLine()
    {
        // The first value is valid UTF-8 and the second is not. Decoding the whole file as
        // Windows-1252 because of the second would turn the í of the first into two characters.
        writeBytes(m_path, "[Cliente]\nnombre=Odontolog\xc3\xad"
                           "a\nclinica=Ni\xf1os\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString("Cliente", "nombre"), QString("Odontología"));
        QCOMPARE(ini.readString("Cliente", "clinica"), QString("Niños"));
        ini.writeString("Cliente", "tel", "1");
        QCOMPARE(readBytes(m_path), QString("[Cliente]\nnombre=Odontología\nclinica=Niños\ntel=1\n").toUtf8());
    }

    void utf8WithBomKeepsIt()
    {
        writeBytes(m_path, "\xEF\xBB\xBF[Cliente]\nnombre=Odontología\n");
        IniFile ini(m_path);
        // A mark left in the text would stand before the bracket and hide the first section.
        QCOMPARE(ini.sections(), QStringList({"Cliente"}));
        ini.writeString("Cliente", "nombre", "Niño");
        QCOMPARE(readBytes(m_path), QByteArray("\xEF\xBB\xBF[Cliente]\nnombre=Niño\n"));
    }

    void junkAndGarbageLoadAndAreKept()
    {
        QByteArray junk("antes=de la seccion\r\n[Equipo]\r\nsin igual\r\n=sin clave\r\n");
        // The explicit length, 9, is needed because the data starts with a NUL, where a plain
        // string constructor would stop. A single NUL does not make the file binary for IniFile:
        // the write below still goes through.
        junk += QByteArray("\x00\xff\xfe\x01\x02=\x9d\r\n", 9);
        junk += "[roto\r\napagar=S\r\n; comentario\r\n";
        writeBytes(m_path, junk);
        IniFile ini(m_path);
        QCOMPARE(ini.readString("Equipo", "apagar"), QString("S"));
        // A line before the first header belongs to no section, not even to one with an empty
        // name.
        QVERIFY(!ini.valueExists("", "antes"));
        QCOMPARE(ini.sections(), QStringList({"Equipo"}));
        // The two keys are the garbage one and apagar. "=sin clave" has no name to list, and
        // "[roto" has no closing bracket, so it does not open a section and apagar stays in
        // Equipo.
        QCOMPARE(ini.keys("Equipo").size(), 2); // the garbage line has a '=': a key of garbage
        ini.writeString("Equipo", "hora", "10:00:00 p. m.");
        const QStringList lines = QString::fromUtf8(readBytes(m_path)).split("\r\n");
        // Eight lines, the new one and the empty piece after the last CRLF make ten. The new key
        // lands right after apagar, ahead of the trailing comment.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], QString("antes=de la seccion"));
        QCOMPARE(lines[2], QString("sin igual"));
        QCOMPARE(lines[3], QString("=sin clave"));
        QCOMPARE(lines[5], QString("[roto"));
        QCOMPARE(lines[7], QString("hora=10:00:00 p. m."));
        QCOMPARE(lines[8], QString("; comentario"));
        QCOMPARE(ini.readString("Equipo", "apagar"), QString("S"));

        // Random bytes never crash a reader or a writer, and are not a settings file: they read
        // as empty and no writer touches them.
        QByteArray noise;
        // The sequence is fixed, so a failure can be repeated. As 7919 is odd, 256 steps in a row
        // give every byte value once, and the 4096 bytes hold each value 16 times.
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919 + 13) % 256);
        writeBytes(m_path, noise);
        QCOMPARE(ini.sections(), QStringList());
        QVERIFY(!ini.notASettingsFile().isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ini.writeString("Equipo", "apagar", "N"));
        QCOMPARE(readBytes(m_path), noise);
    }

    // Something else under the settings file's name (a document, a program, a file whose
    // sections were lost) is never rewritten: every writer refuses, saying why, in Spanish.
    void notASettingsFileIsNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("binario") << QByteArray(512, '\0') << QString("contiene datos binarios");
        QTest::newRow("texto sin secciones")
            << QByteArray("Estimado usuario:\r\nclave=valor sin sección\r\n") << QString("no tiene ninguna sección");
    }
    void notASettingsFileIsNeverRewritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        writeBytes(m_path, bytes);
        IniFile ini(m_path);
        QCOMPARE(ini.notASettingsFile(), why);
        QCOMPARE(ini.readString("Usuario", "cajero", "-"), QString("-"));
        // The two deletions must throw as well, although there is nothing to delete. That differs
        // from a missing file, where the same calls do nothing.
        for (const auto& write : std::initializer_list<std::function<void()>>{
                 [&] { ini.writeString("Usuario", "cajero", "1"); }, [&] { ini.deleteKey("Usuario", "cajero"); },
                 [&] { ini.eraseSection("Usuario"); }}) {
            try {
                write();
                QFAIL("un archivo que no es de configuración fue modificado");
            } catch (const std::runtime_error& e) {
                const QString text = QString::fromUtf8(e.what());
                QVERIFY2(text.contains(why) && text.contains("no se modificó") && text.contains(m_path),
                         qPrintable(text));
            }
        }
        QCOMPARE(readBytes(m_path), bytes);
        // An empty file, or one of comments only, is a settings file with nothing in it yet.
        writeBytes(m_path, "; configuración de la estación\r\n");
        // The same object that refused a moment ago now accepts, so the verdict follows the
        // present content of the file.
        QCOMPARE(ini.notASettingsFile(), QString());
        ini.writeString("Usuario", "cajero", "1");
        QCOMPARE(ini.readString("Usuario", "cajero"), QString("1"));
    }

    // A large file is parsed once, not at every read; a change by another program is still
    // seen at the next read, also one that keeps the file's size.
    void largeFileReadOnceAndChangesSeen()
    {
        QByteArray big("[Usuario]\r\ncajero=1\r\n");
        for (int s = 0; s < 2000; ++s) {
            // 2000 sections of 50 keys make 100000 lines of about 50 bytes, some 5 MB, above the 4
            // MB checked below.
            big += "[Seccion" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < 50; ++k)
                big += "clave" + QByteArray::number(k) + "=valor de relleno para que el archivo pese\r\n";
        }
        QVERIFY(big.size() > 4000000);
        writeBytes(m_path, big);
        // A file written a while ago, as a workstation's settings file is.
        const struct utimbuf antes {
            std::time(nullptr) - 60, std::time(nullptr) - 60
        };
        // With the time set 60 seconds back, the rewrite further down gets a clearly different
        // modification time even though the size stays the same.
        QCOMPARE(::utime(QFile::encodeName(m_path).constData(), &antes), 0);
        IniFile ini(m_path);
        QElapsedTimer t;
        t.start();
        // This asks for the last key of the last section. The timer already runs at the first
        // read, so one parse is included, while parsing at each read would mean going through
        // about 10 GB.
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(ini.readString("Seccion1999", "clave49").size(), 41);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QByteArray changed = big;
        changed.replace("cajero=1", "cajero=7");
        writeBytes(m_path, changed); // same size, written in place by another program
        QCOMPARE(ini.readString("Usuario", "cajero"), QString("7"));
        // This change swaps one digit again and follows closely on the previous one, so neither
        // the size nor a time in whole seconds need differ.
        IniFile other(m_path);
        other.writeString("Usuario", "cajero", "8");
        QCOMPARE(ini.readString("Usuario", "cajero"), QString("8"));
    }

    void rewriteKeepsOrderCommentsAndLineEnds()
    {
        // The last line has no line end on purpose: adding hora after it must first close that
        // line, or the two would run together.
        const QByteArray before(
            "; Configuracion\r\n[Cliente]\r\nnombre=A\r\n\r\n; usuario\r\n[Usuario]\r\nuser=admin\r\n[Equipo]\r\napagar=N");
        writeBytes(m_path, before);
        IniFile ini(m_path);
        ini.writeString("Cliente", "iniciales", "FO");
        ini.writeString("Equipo", "hora", "11:00:00 p. m.");
        ini.writeString("Usuario", "user", "caja1");
        // The new key iniciales follows the last key of its section, before the blank line and the
        // comment that lead into [Usuario].
        QCOMPARE(readBytes(m_path),
                 QByteArray("; Configuracion\r\n[Cliente]\r\nnombre=A\r\niniciales=FO\r\n\r\n; usuario\r\n[Usuario]\r\n"
                            "user=caja1\r\n[Equipo]\r\napagar=N\r\nhora=11:00:00 p. m.\r\n"));
        writeBytes(m_path, "[A]\nx=1\n");
        ini.writeString("B", "y", "2");
        // The file uses bare LF, so the lines added for the new section do too.
        QCOMPARE(readBytes(m_path), QByteArray("[A]\nx=1\n\n[B]\ny=2\n"));
    }

    void twoObjectsShareTheFile()
    {
        IniFile a(m_path);
        IniFile b(m_path);
        a.writeString("Usuario", "user", "admin");
        // Object b was made before the file existed and must still see what a wrote. Below, the
        // second write through b must keep the first.
        QCOMPARE(b.readString("Usuario", "user"), QString("admin"));
        b.writeString("Usuario", "user", "caja");
        b.writeString("Usuario", "ciudad", "MTY");
        QCOMPARE(a.readString("Usuario", "user"), QString("caja"));
        QCOMPARE(a.keys("usuario"), QStringList({"user", "ciudad"}));
    }

    void ownerOnlyPermissionsAndNoTemporaryLeft()
    {
        writeBytes(m_path, "[Equipo]\npass=x\n");
        QVERIFY(
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        IniFile ini(m_path);
        ini.writeString("Equipo", "usuario", "consulta");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        // The file was readable by group and others before the write, and a rewrite narrows it to
        // the owner. The mask drops the file type bits that stat returns with the permissions.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // The listing must show nothing but the settings file. unwritableFolderThrows leaves
        // "archivo" in this same folder, so it has to stay after this test, as Qt Test runs the
        // slots in the order declared.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"kadmo.ini"}));

        IniFile shared(m_path);
        shared.setOwnerOnly(false);
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        shared.writeString("Equipo", "usuario", "otro");
        // With owner-only off, the rewrite keeps the mode the file had, here 0640.
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0640);
    }

    void badWritesThrowAndLoseNothing_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it stands, this value would end its own line and add a [SQL] section with a
        // cliente key.
        QTest::newRow("line break in value") << "Usuario"
                                             << "user"
                                             << "admin\r\n[SQL]\r\ncliente=Informix";
        // The line would be "=x", which has no name to find it by.
        QTest::newRow("empty key") << "Usuario"
                                   << ""
                                   << "x";
        // The line would be "a=b=x", where the end of the key is ambiguous. A closing bracket
        // inside a section name raises the same doubt in its header.
        QTest::newRow("key with equals") << "Usuario"
                                         << "a=b"
                                         << "x";
        QTest::newRow("section with bracket") << "Usu]ario"
                                              << "user"
                                              << "x";
    }
    void badWritesThrowAndLoseNothing()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[Usuario]\r\nuser=admin\r\n");
        writeBytes(m_path, before);
        IniFile ini(m_path);
        // The refusal must come before the file is touched, so the bytes are compared afterwards.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ini.writeString(section, key, value));
        QCOMPARE(readBytes(m_path), before);
    }

    void unwritableFolderThrows()
    {
        // A plain file stands where the folder should be, so the path cannot be created whatever
        // rights the user running the tests has.
        const QString blocker = m_dir.filePath("archivo");
        writeBytes(blocker, "no soy carpeta");
        IniFile ini(blocker + "/kadmo.ini");
        try {
            ini.writeString("Cliente", "nombre", "X");
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            QVERIFY(QString::fromStdString(e.what()).startsWith("No se pudo escribir el archivo de configuración"));
        }
        // The value that could not be saved must not linger in memory: the read gives the default
        // and not X.
        QCOMPARE(ini.readString("Cliente", "nombre", "vacío"), QString("vacío"));
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
KADMO_TEST_MAIN(TestIniFile)
#include "test_inifile.moc"
