/*
 * Builds .xlsx files from strings, without using the reader under test. The cell helpers return
 * XML fragments, fila() joins them into a row, and the rows of a sheet go as text into
 * Hoja::filas. escribirLibro() wraps each sheet with hojaXml(), adds the parts that tie the
 * workbook together and hands the list to escribirZip(), which can also be called directly to make
 * a zip that is no workbook. Nothing checks that the pieces agree, so the caller must keep cell
 * references, row numbers and shared string indexes consistent, or break them on purpose.
 */
#pragma once
// Small workbooks written the way spreadsheet programs write them (the parts, relationships
// and attributes Excel and LibreOffice Calc put in an .xlsx), for the tests of the reader
// and of the student import.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <zip.h>

namespace xlsxprueba {

// filas is inserted as it stands, so it must already be escaped XML, while nombre is plain text
// that escribirLibro() escapes.
struct Hoja {
    QString nombre;
    QString filas;       // what goes inside <sheetData>
    QString celdaActiva; // empty: the sheet names no selection
    QString panel;       // "bottomRight": the sheet is split and that pane has the cursor
};

// Writes the parts into a zip file; false when it could not be written.
inline bool escribirZip(const QString& ruta, const QList<QPair<QString, QByteArray>>& partes)
{
    // APPEND_STATUS_CREATE starts a new archive, so a file already at that path is replaced.
    zipFile z = zipOpen(QFile::encodeName(ruta).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    bool ok = true;
    for (const auto& [nombre, datos] : partes) {
        zip_fileinfo info{};
        // Once a step fails, ok stays false and the short circuit skips the parts that remain.
        ok = ok
             && zipOpenNewFileInZip(z, nombre.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION)
                    == ZIP_OK
             && zipWriteInFileInZip(z, datos.constData(), unsigned(datos.size())) == ZIP_OK
             && zipCloseFileInZip(z) == ZIP_OK;
    }
    // zipClose comes first in the expression so that it runs even when ok is false; the other way
    // round, a failed part would leave the archive open.
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

// A text cell through the shared strings: <c r="B2" t="s"><v>n</v></c>.
inline QString compartida(const QString& ref, int indice)
{
    // indice is the 0-based position in the list given to escribirLibro(). It is not checked,
    // which lets a test refer to a string that does not exist.
    return QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(indice);
}
inline QString enLinea(const QString& ref, const QString& texto)
{
    // The text is escaped, so "Núñez & Peña" is stored with &amp;. Both values go through a single
    // arg() call, so a "%1" inside ref or texto is not taken for a marker.
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, texto.toHtmlEscaped());
}
inline QString numero(const QString& ref, const QString& valor)
{
    // Without a t attribute the value counts as a number; valor is written exactly as given.
    return QStringLiteral("<c r=\"%1\" s=\"0\"><v>%2</v></c>").arg(ref, valor);
}
inline QString fila(int r, const QStringList& celdas)
{
    // r must match the row in the references of celdas. The spans text is the same however many
    // cells there are.
    return QStringLiteral("<row r=\"%1\" spans=\"1:4\">%2</row>").arg(r).arg(celdas.join(QString()));
}

// seleccionada marks the sheet's tab as selected; escribirLibro() passes true for the sheet at
// activa.
inline QByteArray hojaXml(const Hoja& h, bool seleccionada)
{
    QString vista = QStringLiteral("<sheetView %1workbookViewId=\"0\">")
                        .arg(seleccionada ? QStringLiteral("tabSelected=\"1\" ") : QString());
    // The pane must precede the selections in a sheetView. The extra topRight selection on C1 is a
    // decoy: the cursor that counts is the one in the pane named by activePane.
    if (!h.panel.isEmpty()) {
        vista += QStringLiteral("<pane xSplit=\"2\" ySplit=\"3\" topLeftCell=\"C4\" activePane=\"%1\" "
                                "state=\"split\"/><selection pane=\"topRight\" activeCell=\"C1\" sqref=\"C1\"/>")
                     .arg(h.panel);
    }
    // For D12 in bottomRight this gives pane="bottomRight" activeCell="D12"; in an unsplit sheet
    // the pane attribute is left out.
    if (!h.celdaActiva.isEmpty())
        vista += QStringLiteral("<selection %1activeCell=\"%2\" sqref=\"%2\"/>")
                     .arg(h.panel.isEmpty() ? QString() : QStringLiteral("pane=\"%1\" ").arg(h.panel), h.celdaActiva);
    vista += QStringLiteral("</sheetView>");
    // The dimension is fixed at A1:D9 and does not follow the contents of filas.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<dimension ref=\"A1:D9\"/><sheetViews>%1</sheetViews>"
                          "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"12\"/></cols>"
                          "<sheetData>%2</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                          "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>")
        .arg(vista, h.filas)
        .toUtf8();
}

// A workbook of the sheets, opening on `activa` (0-based), with its shared strings (one
// of them with rich-text runs when it holds a "|": "PEREZ|GOMEZ" is two runs).
inline bool escribirLibro(const QString& ruta, const QList<Hoja>& hojas, int activa, const QStringList& compartidas)
{
    QList<QPair<QString, QByteArray>> partes;
    QString tipos = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
    QString hojasLibro;
    QString relaciones;
    // Sheet i becomes sheet(i+1).xml with the id rId(i+1). The same number goes into the content
    // type, the sheet list, the relationship and the part name, and the four must stay in step.
    for (int i = 0; i < hojas.size(); ++i) {
        tipos += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+"
                                "xml\"/>")
                     .arg(i + 1);
        hojasLibro += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                          .arg(hojas.at(i).nombre.toHtmlEscaped())
                          .arg(i + 1);
        // The target is relative to the folder of workbook.xml, so worksheets/sheet1.xml means
        // xl/worksheets/sheet1.xml.
        relaciones += QStringLiteral("<Relationship Id=\"rId%1\" "
                                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                     "worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                          .arg(i + 1);
        partes.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), hojaXml(hojas.at(i), i == activa)});
    }
    // The shared strings take the first id after the sheets: with three sheets, rId4.
    relaciones += QStringLiteral("<Relationship Id=\"rId%1\" "
                                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                 "sharedStrings\" Target=\"sharedStrings.xml\"/>")
                      .arg(hojas.size() + 1);
    tipos += QStringLiteral(
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>");
    QString si;
    for (const QString& s : compartidas) {
        // "PEREZ |GOMEZ ANA" becomes the runs "PEREZ " and "GOMEZ ANA"; xml:space="preserve"
        // protects the space at the end of the first.
        if (s.contains(QLatin1Char('|'))) {
            si += QStringLiteral("<si>");
            for (const QString& run : s.split(QLatin1Char('|')))
                si += QStringLiteral("<r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\">%1</t></r>")
                          .arg(run.toHtmlEscaped());
            // The phonetic hint has a t element of its own, so a reader that joined every t in the
            // entry would add FONETICA to the name.
            si += QStringLiteral("<rPh sb=\"0\" eb=\"1\"><t>FONETICA</t></rPh></si>");
        } else {
            si += QStringLiteral("<si><t>%1</t></si>").arg(s.toHtmlEscaped());
        }
    }
    // This part is written even for an empty list, with a count of 0. From here on each part is
    // prepended, so the archive ends up in the reverse order of these calls, with the sheets last.
    partes.prepend({QStringLiteral("xl/sharedStrings.xml"),
                    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                   "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                   "count=\"%1\" uniqueCount=\"%1\">%2</sst>")
                        .arg(compartidas.size())
                        .arg(si)
                        .toUtf8()});
    partes.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"),
                    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                   "<Relationships "
                                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1"
                                   "</Relationships>")
                        .arg(relaciones)
                        .toUtf8()});
    // activeTab is omitted for the first sheet because 0 is its default value.
    partes.prepend(
        {QStringLiteral("xl/workbook.xml"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                        "<fileVersion appName=\"xl\" lastEdited=\"7\"/><bookViews><workbookView xWindow=\"0\" "
                        "yWindow=\"0\" windowWidth=\"28800\" windowHeight=\"12300\"%1/></bookViews>"
                        "<sheets>%2</sheets><calcPr calcId=\"191029\"/></workbook>")
             .arg(activa > 0 ? QStringLiteral(" activeTab=\"%1\"").arg(activa) : QString(), hojasLibro)
             .toUtf8()});
    // This rId1 belongs to the package's own relationships and does not clash with the rId1 of the
    // first sheet.
    partes.prepend({QStringLiteral("_rels/.rels"),
                    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                      "<Relationships "
                                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                      "<Relationship Id=\"rId1\" "
                                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                      "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")});
    // Prepended last so that it is the first entry of the zip; tipos already has its closing tag
    // by now.
    partes.prepend({QStringLiteral("[Content_Types].xml"), tipos.toUtf8()});
    return escribirZip(ruta, partes);
}

// What an old .xls starts with: the compound-document signature and a little more.
inline bool escribirXls(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // 8 bytes of signature and 504 zeros make 512, so nothing but the signature identifies the
    // file.
    QByteArray datos = QByteArray::fromHex("d0cf11e0a1b11ae1");
    datos.append(504, '\0');
    // A short or failed write returns a different count and so yields false.
    return f.write(datos) == datos.size();
}

} // namespace xlsxprueba
