// The workbook reader: the active sheet and cell as the workbook opens, every kind of cell a
// spreadsheet program writes, and files that are not workbooks refused without a crash.
#include "testmain.h"

#include "platform/office/xlsx.h"
#include "platform/xlsx_fixture.h"

#include <QTemporaryDir>

using kadmo::XlsxWorkbook;
using namespace xlsxprueba;

// The tests that open a workbook build it in dir, mostly through the xlsxprueba helpers, and read
// it with a fresh XlsxWorkbook, so the expected values are the ones placed in the XML. dir is the
// only state they share: each case has a file name of its own, and no_existe.xlsx must never be
// created by another test. references() needs no file, because parseReference is static.
class TestXlsx : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The directory and everything in it are deleted when the test object is destroyed.
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }

private slots:
    // The second of three sheets was active with the cursor on C5; its cells come through
    // shared strings (one of them rich text with a phonetic hint), inline strings, numbers,
    // numbers stored as text, formulas with their stored value and logical values; the
    // first sheet's values are not the ones read.
    void readsTheActiveSheetAndCell()
    {
        const QString archivo = ruta(QStringLiteral("varias.xlsx"));
        // Portada and Notas have an A1 of their own, so a reader that took the first or the last
        // sheet would return NO ES ESTA or OTRA where Matricula is expected.
        const QList<Hoja> hojas{
            {QStringLiteral("Portada"),
             fila(1, {enLinea(QStringLiteral("A1"), QStringLiteral("NO ES ESTA"))}),
             QStringLiteral("A1"),
             {}},
            {QStringLiteral("Alumnos 2026"),
             fila(1, {compartida(QStringLiteral("A1"), 0), compartida(QStringLiteral("B1"), 1)})
                 + fila(2, {numero(QStringLiteral("A2"), QStringLiteral("20250001")),
                            compartida(QStringLiteral("B2"), 2), numero(QStringLiteral("C2"), QStringLiteral("3")),
                            enLinea(QStringLiteral("D2"), QStringLiteral("CA"))})
                 // Row 3 is empty; row 4 holds the number as text and a formula's value.
                 + fila(4, {compartida(QStringLiteral("A4"), 3),
                            enLinea(QStringLiteral("B4"), QStringLiteral("Núñez & Peña")),
                            QStringLiteral("<c r=\"C4\" t=\"str\"><f>\"1\"&amp;\"0\"</f><v>10</v></c>"),
                            QStringLiteral("<c r=\"D4\" t=\"b\"><v>1</v></c>")})
                 + QStringLiteral("<row r=\"5\"><c r=\"A5\" s=\"3\"/><c r=\"B5\"><v>2.5</v></c></row>")
                 + QStringLiteral("<row r=\"9\"><c r=\"A9\" t=\"e\"><v>#N/A</v></c></row>"),
             QStringLiteral("C5"),
             {}},
            {QStringLiteral("Notas"), fila(1, {enLinea(QStringLiteral("A1"), QStringLiteral("OTRA"))}), QString(), {}},
        };
        // The 1 is the 0-based index of Alumnos 2026. compartida() points into this list by
        // position: B2 uses index 2, the name cut in two runs at the bar, and A4 uses index 3,
        // digits stored as text.
        QVERIFY(escribirLibro(archivo, hojas, 1,
                              {QStringLiteral("Matricula"), QStringLiteral("Nombre"),
                               QStringLiteral("PEREZ |GOMEZ ANA"), QStringLiteral("20250002")}));

        XlsxWorkbook libro;
        QVERIFY2(libro.open(archivo), qPrintable(libro.details()));
        QCOMPARE(libro.sheetNames(),
                 QStringList({QStringLiteral("Portada"), QStringLiteral("Alumnos 2026"), QStringLiteral("Notas")}));
        // The sheet index counts from 0, while rows and columns count from 1: C5 is row 5, column
        // 3.
        QCOMPARE(libro.activeSheet(), 1);
        QCOMPARE(libro.activeSheetName(), QStringLiteral("Alumnos 2026"));
        QCOMPARE(libro.activeCell(), QStringLiteral("C5"));
        QCOMPARE(libro.activeRow(), 5);
        QCOMPARE(libro.activeColumn(), 3);

        QCOMPARE(libro.text(1, 1), QStringLiteral("Matricula"));
        // A2 carries no type attribute, so it must arrive as a double, and text() must still print
        // all its digits without an exponent or decimals.
        QCOMPARE(libro.cell(2, 1).typeId(), int(QMetaType::Double));
        QCOMPARE(libro.text(2, 1), QStringLiteral("20250001"));
        QCOMPARE(libro.text(2, 2), QStringLiteral("PEREZ GOMEZ ANA")); // the runs joined, no phonetic text
        QCOMPARE(libro.text(2, 3), QStringLiteral("3"));
        QCOMPARE(libro.text(2, 4), QStringLiteral("CA"));
        // Row 3 has no row element at all; the result must be an invalid QVariant, not an empty
        // string.
        QVERIFY(!libro.cell(3, 1).isValid());
        // The digits look like those of A2, but they come from a shared string and must stay a
        // string.
        QCOMPARE(libro.cell(4, 1).typeId(), int(QMetaType::QString));
        QCOMPARE(libro.text(4, 1), QStringLiteral("20250002"));
        QCOMPARE(libro.text(4, 2), QStringLiteral("Núñez & Peña"));
        // The stored value of C4 is expected, not the text of its formula.
        QCOMPARE(libro.text(4, 3), QStringLiteral("10"));
        QCOMPARE(libro.cell(4, 4), QVariant(true));
        QVERIFY(!libro.cell(5, 1).isValid()); // formatted, empty
        QCOMPARE(libro.text(5, 2), QStringLiteral("2.5"));
        QCOMPARE(libro.text(9, 1), QStringLiteral("#N/A"));
        // Row 9 holds nothing but an error cell and still counts as the last row. The rightmost
        // cells are D2 and D4, hence column 4.
        QCOMPARE(libro.lastRow(), 9);
        QCOMPARE(libro.lastColumn(), 4);
    }

    // Without a selection the workbook opens on A1; a split sheet keeps one selection per
    // pane and the cursor is in the active one; cells without a reference follow the last.
    void selectionRules_data()
    {
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("esperada");
        // With both strings empty, hojaXml writes a sheetView that has neither pane nor selection.
        QTest::newRow("sin selección") << QString() << QString() << QStringLiteral("A1");
        QTest::newRow("B7") << QStringLiteral("B7") << QString() << QStringLiteral("B7");
        // Here hojaXml writes a topRight selection on C1 ahead of the bottomRight one on D12, so a
        // reader that stopped at the first selection would answer C1.
        QTest::newRow("panel activo") << QStringLiteral("D12") << QStringLiteral("bottomRight")
                                      << QStringLiteral("D12");
    }
    void selectionRules()
    {
        QFETCH(QString, celda);
        QFETCH(QString, panel);
        QFETCH(QString, esperada);
        // The data tag is part of the name so that each row writes a separate workbook.
        const QString archivo = ruta(QStringLiteral("sel_%1.xlsx").arg(QTest::currentDataTag()));
        // Neither cell has an r attribute: X, the first in row 2, must land in A2, and 7 must
        // follow it in B2.
        const QString filas = QStringLiteral("<row r=\"2\"><c t=\"inlineStr\"><is><t>X</t></is></c>"
                                             "<c><v>7</v></c></row>");
        QVERIFY(escribirLibro(archivo, {{QStringLiteral("Hoja1"), filas, celda, panel}}, 0, {}));
        XlsxWorkbook libro;
        QVERIFY2(libro.open(archivo), qPrintable(libro.details()));
        QCOMPARE(libro.activeCell(), esperada);
        QCOMPARE(libro.text(2, 1), QStringLiteral("X"));
        QCOMPARE(libro.text(2, 2), QStringLiteral("7"));
    }

    // Files that are not workbooks: a clear Spanish message, nothing read, no crash.
    void refusesWhatIsNotAWorkbook_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("contenido"); // empty: the fixture writes it
        QTest::addColumn<int>("problema");
        QTest::addColumn<QString>("mensaje");
        // The expected problem travels through the data table as an int, which is why problem() is
        // cast before the comparison.
        const int legado = int(XlsxWorkbook::Problem::Legacy);
        const int ajeno = int(XlsxWorkbook::Problem::NotAWorkbook);
        QTest::newRow("xls") << QStringLiteral("viejo.xls") << QByteArray() << legado
                             << QStringLiteral("formato anterior de Excel (.xls)");
        QTest::newRow("texto") << QStringLiteral("lista.xlsx") << QByteArray("MATRICULA,NOMBRE\r\n1,ANA\r\n") << ajeno
                               << QStringLiteral("no es un libro de Excel (.xlsx)");
        // The length is explicit because the data holds a zero byte, where the constructor would
        // otherwise stop. The 14 bytes are the 13 written plus the literal's terminating zero.
        // They begin with a zip signature, so the first bytes alone do not give the file away.
        QTest::newRow("zip cortado") << QStringLiteral("cortado.xlsx") << QByteArray("PK\x03\x04\x14\x00garbage", 14)
                                     << ajeno << QStringLiteral("no es un libro de Excel (.xlsx)");
        // A single zero byte: contenido is not empty, so the test body writes the file itself.
        QTest::newRow("vacío") << QStringLiteral("vacio.xlsx") << QByteArray("\0", 1) << ajeno
                               << QStringLiteral("no es un libro de Excel (.xlsx)");
        QTest::newRow("zip sin libro") << QStringLiteral("otro.zip") << QByteArray() << ajeno
                                       << QStringLiteral("no es un libro de Excel (.xlsx)");
        // The sheet asks for shared string 5 and the list has one entry. The expected message
        // stops before the extension, since the check is for contained text.
        QTest::newRow("texto compartido inexistente")
            << QStringLiteral("roto.xlsx") << QByteArray() << ajeno << QStringLiteral("no es un libro de Excel");
        // Empty content and a tag that no branch handles mean that no file is written, which is
        // what this case needs.
        QTest::newRow("no existe") << QStringLiteral("no_existe.xlsx") << QByteArray()
                                   << int(XlsxWorkbook::Problem::Missing)
                                   << QStringLiteral("No se encontró el archivo");
    }
    void refusesWhatIsNotAWorkbook()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, contenido);
        QFETCH(int, problema);
        QFETCH(QString, mensaje);
        const QString archivo = ruta(nombre);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The branches match the tags of the data rows, so a tag renamed there must be renamed
        // here too; otherwise no file is written and open() meets a missing one.
        if (tag == QLatin1String("xls")) {
            QVERIFY(escribirXls(archivo));
        } else if (tag == QLatin1String("zip sin libro")) {
            QVERIFY(escribirZip(archivo, {{QStringLiteral("leeme.txt"), QByteArray("hola")}}));
        } else if (tag == QLatin1String("texto compartido inexistente")) {
            QVERIFY(escribirLibro(
                archivo,
                {{QStringLiteral("Hoja1"), fila(1, {compartida(QStringLiteral("A1"), 5)}), QString(), QString()}}, 0,
                {QStringLiteral("solo uno")}));
        } else if (!contenido.isEmpty()) {
            // f closes at the end of this block, so the bytes are flushed before the workbook
            // opens the same path.
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenido);
        }
        XlsxWorkbook libro;
        QVERIFY(!libro.open(archivo));
        QCOMPARE(int(libro.problem()), problema);
        QVERIFY2(libro.message().contains(mensaje), qPrintable(libro.message()));
        QVERIFY(libro.message().contains(nombre));
        // A failed open() must expose no cells, even for roto.xlsx, whose sheet does contain an
        // A1.
        QCOMPARE(libro.lastRow(), 0);
        QVERIFY(!libro.cell(1, 1).isValid());
    }

    void references_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<int>("fila");
        QTest::addColumn<int>("columna");
        QTest::newRow("A1") << QStringLiteral("A1") << true << 1 << 1;
        // Column letters are base 26 with A as 1: AB is 1 * 26 + 2 = 28.
        QTest::newRow("AB12") << QStringLiteral("AB12") << true << 12 << 28;
        QTest::newRow("$C$7") << QStringLiteral("$C$7") << true << 7 << 3;
        // The last cell allowed: XFD is 24 * 676 + 6 * 26 + 4 = 16384. XFE in the next row is one
        // column further and must be refused.
        QTest::newRow("última") << QStringLiteral("XFD1048576") << true << 1048576 << 16384;
        QTest::newRow("fuera") << QStringLiteral("XFE1") << false << 0 << 0;
        QTest::newRow("fila 0") << QStringLiteral("A0") << false << 0 << 0;
        QTest::newRow("al revés") << QStringLiteral("1A") << false << 0 << 0;
        QTest::newRow("sin fila") << QStringLiteral("B") << false << 0 << 0;
        QTest::newRow("vacía") << QString() << false << 0 << 0;
    }
    void references()
    {
        QFETCH(QString, ref);
        QFETCH(bool, valida);
        QFETCH(int, fila);
        QFETCH(int, columna);
        int r = 0;
        int c = 0;
        QCOMPARE(XlsxWorkbook::parseReference(ref, &r, &c), valida);
        // The outputs are checked for valid references alone; the zeros in the other rows are
        // placeholders.
        if (valida) {
            QCOMPARE(r, fila);
            QCOMPARE(c, columna);
        }
    }
};

KADMO_TEST_MAIN(TestXlsx)
#include "test_xlsx.moc"
