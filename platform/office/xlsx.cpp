/*
 * Reads one sheet of an .xlsx workbook into a hash of cell values. open() first checks the leading
 * bytes, then walks the zip: the package relationships lead to the workbook part, whose own
 * relationships lead to the active sheet and the shared strings. The strings must be loaded before
 * the sheet, because text cells hold only an index into them. Failures that stop open() go through
 * fail(), which sets the message and drops the names and cells read so far. After that the lookups
 * work on memory alone.
 */
#include "platform/office/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>
#include <unzip.h>

namespace kadmo {

namespace {

// No part of a list of students comes near this; a part that claims more is not read, so a
// crafted file cannot make the program swallow gigabytes.
constexpr quint64 kMaxPart = 64ull * 1024 * 1024;
// The size of an Excel sheet: 2^20 rows and 2^14 columns, the last column being XFD.
// parseReference() rejects anything beyond, which also keeps its running totals within an int.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// Packs a cell's position into one hash key, with the row above bit 20. A column up to kMaxColumn
// stays below that bit, so two cells cannot share a key: row 7, column 3 gives 7 * 1048576 + 3 =
// 7340035.
quint64 key(int row, int column) { return (quint64(row) << 20) | quint64(column); }

// The parts of a zip file by name.
class Zip {
public:
    explicit Zip(const QString& path) { m_file = unzOpen(QFile::encodeName(path).constData()); }
    ~Zip()
    {
        if (m_file)
            unzClose(m_file);
    }
    // The object owns the zip handle and closes it in the destructor; a copy would close the same
    // handle twice.
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool valid() const { return m_file != nullptr; }

    // The part's bytes; false when it is not there or cannot be read (`error` says why).
    bool read(const QString& name, QByteArray* out, QString* error)
    {
        // Entry names in a zip carry no leading slash, while a part name may be written from the
        // root.
        QString part = name;
        if (part.startsWith(QLatin1Char('/')))
            part.remove(0, 1);
        // Names are compared without regard to case: programs differ in how they write them.
        if (unzLocateFile(m_file, part.toUtf8().constData(), 2) != UNZ_OK) {
            *error = QStringLiteral("falta la parte %1").arg(part);
            return false;
        }
        // unzLocateFile() has made the part the current file, and the calls from here on act on
        // that one. The declared size is tested before anything is unpacked.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > kMaxPart) {
            *error = QStringLiteral("la parte %1 no se puede leer o es demasiado grande").arg(part);
            return false;
        }
        if (unzOpenCurrentFile(m_file) != UNZ_OK) {
            *error = QStringLiteral("la parte %1 no se puede abrir").arg(part);
            return false;
        }
        QByteArray data;
        // The size was checked against kMaxPart above, so it fits an int.
        data.reserve(int(info.uncompressed_size));
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(m_file, buffer, sizeof buffer)) > 0) {
            data.append(buffer, n);
            // The declared size is only what the zip says about itself, so the bytes really
            // unpacked are counted too. Setting n to -1 sends an oversized part down the same path
            // as a read error.
            if (quint64(data.size()) > kMaxPart) {
                n = -1;
                break;
            }
        }
        // Closed before n is looked at, so that the part is closed after a failed read as well.
        // Once a part has been read to its end, closing it also reports a checksum mismatch, hence
        // the test of both results. `out` is written only when both are good.
        const int closed = unzCloseCurrentFile(m_file);
        if (n < 0 || closed != UNZ_OK) {
            *error = QStringLiteral("la parte %1 está dañada").arg(part);
            return false;
        }
        *out = data;
        return true;
    }

private:
    unzFile m_file = nullptr;
};

// An attribute by its local name, whatever prefix the writer gave its namespace.
QString attribute(const QXmlStreamReader& xml, QStringView name)
{
    // The sheet's "r:id" is thus found as "id", and "sheetId" is not mistaken for it because the
    // whole local name must match. A missing attribute gives a null string, which the callers
    // treat like an empty one.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return QString();
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" = "xl/worksheets/sheet1.xml"; a target from
// the root ("/xl/...") stands as it is.
QString resolveTarget(const QString& fromDir, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // cleanPath() also folds "..": "xl" with "../custom/a.xml" gives "custom/a.xml", the form in
    // which the zip lists its entries.
    return QDir::cleanPath(fromDir.isEmpty() ? target : fromDir + QLatin1Char('/') + target);
}

struct Relationship {
    QString id, type, target;
};

// Collects the entries of a .rels part in file order. A parse error ends the loop, and the entries
// read up to it are returned.
QList<Relationship> relationships(const QByteArray& data)
{
    QList<Relationship> list;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
            list.append({attribute(xml, u"Id"), attribute(xml, u"Type"), attribute(xml, u"Target")});
    }
    return list;
}

// With an id, the entry must have exactly that id and the type is ignored. Without one, the first
// entry whose type ends in `typeEnd` is taken; comparing only the end leaves the namespace in
// front of it free to differ. An empty result means no match, and open() then falls back on a
// usual name.
QString relationshipTarget(const QList<Relationship>& list, const QString& typeEnd, const QString& id = {})
{
    for (const Relationship& r : list) {
        if (!id.isEmpty() ? r.id == id : r.type.endsWith(typeEnd))
            return r.target;
    }
    return QString();
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of every run, without the
// phonetic hints (<rPh>) some programs add. The reader stands on the item's start.
QString stringItem(QXmlStreamReader& xml)
{
    QString text;
    const QString end = xml.name().toString();
    // Depth inside <rPh>; a <t> counts only at depth 0. Two runs "Ju" and "an" followed by a
    // phonetic "x" give "Juan".
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            // The reader is left on the item's own end tag, so the caller's next readNext() moves
            // past it. readElementText() has already consumed each </t> it read.
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

} // namespace

// Reads letters as a base-26 number without a zero, then digits as the row. "AB12" gives A = 1,
// then 1 * 26 + 2 = 28, so column 28, row 12. The outputs are written only on success; open()
// relies on that when it passes in variables already holding defaults.
bool XlsxWorkbook::parseReference(const QString& reference, int* row, int* column)
{
    int c = 0;
    int r = 0;
    int i = 0;
    const QString ref = reference.trimmed().remove(QLatin1Char('$'));
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        const QChar ch = ref.at(i).toUpper();
        // The range test leaves out letters of other alphabets, which isLetter() accepts. Testing
        // c before it is multiplied stops a long run of letters from overflowing it.
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z') || c > kMaxColumn)
            return false;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    // Both parts are required: "7" has no column and "C" has no row.
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref.at(i).isDigit() || r > kMaxRow)
            return false;
        r = r * 10 + ref.at(i).digitValue();
    }
    if (r < 1 || r > kMaxRow || c < 1 || c > kMaxColumn)
        return false;
    *row = r;
    *column = c;
    return true;
}

QString XlsxWorkbook::numberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QVariant XlsxWorkbook::cell(int row, int column) const { return m_cells.value(key(row, column)); }

QString XlsxWorkbook::text(int row, int column) const
{
    const QVariant v = cell(row, column);
    switch (v.typeId()) {
    case QMetaType::Double:
        return numberText(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        // Text passes through unchanged, and the invalid value of an empty cell becomes an empty
        // string.
        return v.toString();
    }
}

// Called at the start of open(), so that one object can read several files in turn without keeping
// values from the last one.
void XlsxWorkbook::clear()
{
    m_problem = Problem::None;
    m_message.clear();
    m_details.clear();
    m_sheetNames.clear();
    m_active = 0;
    m_activeCell = QStringLiteral("A1");
    m_activeRow = 1;
    m_activeColumn = 1;
    m_cells.clear();
    m_lastRow = 0;
    m_lastColumn = 0;
}

// Records the reason and always returns false, so open() can leave with "return fail(...)". The
// message names m_path, which must therefore be set first.
bool XlsxWorkbook::fail(Problem problem, const QString& details)
{
    const QString archivo = QDir::toNativeSeparators(m_path);
    m_problem = problem;
    m_details = details;
    switch (problem) {
    case Problem::Missing:
        m_message = QStringLiteral("No se encontró el archivo %1.").arg(archivo);
        break;
    case Problem::Legacy:
        m_message = QStringLiteral("El archivo %1 está en el formato anterior de Excel (.xls), que no se puede leer. "
                                   "Ábralo en su hoja de cálculo, guárdelo como \"Libro de Excel (*.xlsx)\" y "
                                   "vuelva a elegirlo.")
                        .arg(archivo);
        break;
    case Problem::NotAWorkbook:
        m_message = QStringLiteral("El archivo %1 no es un libro de Excel (.xlsx) o está dañado; no se leyó nada de "
                                   "él. Guárdelo como \"Libro de Excel (*.xlsx)\" y vuelva a elegirlo.")
                        .arg(archivo);
        break;
    case Problem::None:
        break;
    }
    // A file can fail halfway through its cells; emptying these keeps a caller from taking part of
    // a sheet for the whole.
    m_sheetNames.clear();
    m_cells.clear();
    m_lastRow = m_lastColumn = 0;
    return false;
}

bool XlsxWorkbook::open(const QString& path)
{
    clear();
    m_path = path;
    QFile file(path);
    // isFile() is also false for a folder, which is thus reported as missing.
    if (!QFileInfo(path).isFile())
        return fail(Problem::Missing, QStringLiteral("no existe"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(Problem::NotAWorkbook, file.errorString());
    // A file shorter than eight bytes just gives a shorter array, which cannot equal the
    // eight-byte signature. Closed again at once, since the zip reader opens the path itself.
    const QByteArray head = file.read(8);
    file.close();
    // The compound-document signature of the workbooks before 2007.
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return fail(Problem::Legacy, QStringLiteral("documento compuesto de OLE"));
    if (!head.startsWith("PK"))
        return fail(Problem::NotAWorkbook, QStringLiteral("no es un archivo zip"));

    Zip zip(path);
    if (!zip.valid())
        return fail(Problem::NotAWorkbook, QStringLiteral("el archivo zip no se puede abrir"));

    QString error;
    QByteArray data;
    // The workbook part, as the package's relationships name it.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    // Not finding this part is no failure: the usual workbook name set above remains.
    if (zip.read(QStringLiteral("_rels/.rels"), &data, &error)) {
        const QString t = relationshipTarget(relationships(data), QStringLiteral("/officeDocument"));
        if (!t.isEmpty())
            workbookPart = resolveTarget(QString(), t);
    }
    QByteArray workbook;
    if (!zip.read(workbookPart, &workbook, &error))
        return fail(Problem::NotAWorkbook, error);
    // QFileInfo gives "." as the path of a bare file name; here the top of the zip is an empty
    // string instead.
    const QString workbookDir
        = QFileInfo(workbookPart).path() == QLatin1String(".") ? QString() : QFileInfo(workbookPart).path();
    // A part's relationships sit in a "_rels" folder beside it: "xl/workbook.xml" has
    // "xl/_rels/workbook.xml.rels".
    const QString relsPart = (workbookDir.isEmpty() ? QString() : workbookDir + QLatin1Char('/'))
                             + QStringLiteral("_rels/") + QFileInfo(workbookPart).fileName() + QStringLiteral(".rels");
    QList<Relationship> rels;
    if (zip.read(relsPart, &data, &error))
        rels = relationships(data);

    // The sheets in tab order, and the tab that was active.
    QStringList sheetIds;
    {
        QXmlStreamReader xml(workbook);
        bool view = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            // A workbook may have several windows; the first one decides. Without an activeTab
            // attribute toInt() gives 0, the first tab.
            if (xml.name() == QLatin1String("workbookView") && !view) {
                view = true;
                m_active = attribute(xml, u"activeTab").toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                m_sheetNames << attribute(xml, u"name");
                // Appended together with the name, so one index serves both lists.
                sheetIds << attribute(xml, u"id");
            }
        }
        if (xml.hasError())
            return fail(Problem::NotAWorkbook, QStringLiteral("%1: %2").arg(workbookPart, xml.errorString()));
    }
    if (m_sheetNames.isEmpty())
        return fail(Problem::NotAWorkbook, QStringLiteral("el libro no tiene hojas"));
    // A tab number outside the list falls back to the first sheet, so m_active is a valid index
    // from here on.
    if (m_active < 0 || m_active >= m_sheetNames.size())
        m_active = 0;

    QString sheetPart = relationshipTarget(rels, QString(), sheetIds.value(m_active));
    // With no relationship for the sheet, its name is guessed from the tab position: tab 0 gives
    // "worksheets/sheet1.xml".
    if (sheetPart.isEmpty())
        sheetPart = QStringLiteral("worksheets/sheet%1.xml").arg(m_active + 1);
    sheetPart = resolveTarget(workbookDir, sheetPart);

    // Shared strings: a workbook with no text has none.
    QStringList shared;
    {
        QString sharedPart = relationshipTarget(rels, QStringLiteral("/sharedStrings"));
        sharedPart
            = resolveTarget(workbookDir, sharedPart.isEmpty() ? QStringLiteral("sharedStrings.xml") : sharedPart);
        // A failed read is tolerated here and leaves the list empty; a cell that then refers to a
        // shared string fails at the index check below.
        if (zip.read(sharedPart, &data, &error)) {
            QXmlStreamReader xml(data);
            while (!xml.atEnd()) {
                xml.readNext();
                // An empty item is appended too: cells refer to strings by position, and skipping
                // one would shift all that follow.
                if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                    shared << stringItem(xml);
            }
            if (xml.hasError())
                return fail(Problem::NotAWorkbook, QStringLiteral("%1: %2").arg(sharedPart, xml.errorString()));
        }
    }

    QByteArray sheet;
    if (!zip.read(sheetPart, &sheet, &error))
        return fail(Problem::NotAWorkbook, error);

    QXmlStreamReader xml(sheet);
    // A sheet has one view per window; only the first one's pane and selection are used.
    int sheetViews = 0;
    QString activePane;
    QString selected;
    QString firstSelected;
    bool selectionTaken = false;
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("sheetView")) {
            ++sheetViews;
        } else if (name == QLatin1String("pane") && sheetViews == 1) {
            activePane = attribute(xml, u"activePane");
        } else if (name == QLatin1String("selection") && sheetViews == 1 && !selectionTaken) {
            // With split panes each pane keeps a selection: the active pane's is the one
            // the cursor is in; without panes the one selection there is.
            QString pane = attribute(xml, u"pane");
            if (pane.isEmpty())
                pane = QStringLiteral("topLeft");
            // Kept in case no selection belongs to the active pane. With "bottomRight" active and
            // selections for topRight, then bottomRight, this holds the first and `selected` gets
            // the second.
            if (firstSelected.isEmpty())
                firstSelected = attribute(xml, u"activeCell");
            if (activePane.isEmpty() || pane == activePane) {
                selected = attribute(xml, u"activeCell");
                selectionTaken = true;
            }
        } else if (name == QLatin1String("row")) {
            const QString r = attribute(xml, u"r");
            // The row number may be left out, and the row then follows the one before it: after
            // row 5 comes 6. A number that is not readable becomes 0 and fails the range test.
            row = r.isEmpty() ? row + 1 : r.toInt();
            column = 0;
            if (row < 1 || row > kMaxRow)
                return fail(Problem::NotAWorkbook, QStringLiteral("renglón inválido %1").arg(r));
        } else if (name == QLatin1String("c")) {
            const QString ref = attribute(xml, u"r");
            // Defaults for a cell without a reference: the current row and the column after the
            // previous cell. After "B3" such a cell is column 3. A given reference overrides both.
            int r = row;
            int c = column + 1;
            if (!ref.isEmpty() && !parseReference(ref, &r, &c))
                return fail(Problem::NotAWorkbook, QStringLiteral("celda inválida %1").arg(ref));
            // The row is still 0 when a cell without a reference comes before any <row>.
            if (r < 1)
                r = 1;
            column = c;
            const QString type = attribute(xml, u"t");
            QString raw;
            QString inlineText;
            bool hasInline = false;
            bool hasValue = false;
            // Consumes everything up to </c>. Other children, such as the formula, are skipped
            // whole, so no tag nested in them can be taken for the cell's value or its end.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        raw = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inlineText = stringItem(xml);
                        hasInline = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            // Stays invalid unless a branch below fills it, and an invalid value is not stored.
            QVariant value;
            if (type == QLatin1String("inlineStr")) {
                if (hasInline)
                    value = inlineText;
            } else if (!hasValue) {
                // A formatted cell with nothing in it.
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = raw.trimmed().toInt(&ok);
                // Valid indexes run from 0 to size - 1: with three strings, 3 is refused. The
                // whole file is rejected rather than showing a cell with the wrong text.
                if (!ok || index < 0 || index >= shared.size())
                    return fail(Problem::NotAWorkbook, QStringLiteral("texto compartido %1 inexistente").arg(raw));
                value = shared.at(index);
            } else if (type == QLatin1String("b")) {
                value = raw.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
                value = raw;
            } else {
                bool ok = false;
                const double d = raw.trimmed().toDouble(&ok);
                value = ok ? QVariant(d) : QVariant(raw);
            }
            // Empty text is left out, so it looks the same as a missing cell and does not stretch
            // lastRow() or lastColumn(). Zero and false are values and are stored. A later value
            // for the same cell replaces the earlier one.
            if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
                m_cells.insert(key(r, c), value);
                m_lastRow = std::max(m_lastRow, r);
                m_lastColumn = std::max(m_lastColumn, c);
            }
        }
    }
    // A parse error, such as a sheet cut short, ends the loops above quietly and is only noticed
    // here; fail() then discards the cells already stored.
    if (xml.hasError())
        return fail(Problem::NotAWorkbook, QStringLiteral("%1: %2").arg(sheetPart, xml.errorString()));

    if (!selectionTaken)
        selected = firstSelected;
    // A range ("B5:C9") selects from its first cell; the file may name none at all.
    selected = selected.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0);
    int r = 1;
    int c = 1;
    // When the reference is absent or unreadable, the "A1" set by clear() stands. Otherwise "$c$7"
    // is stored as "C7", row 7, column 3.
    if (!selected.isEmpty() && parseReference(selected, &r, &c)) {
        m_activeRow = r;
        m_activeColumn = c;
        m_activeCell = selected.toUpper().remove(QLatin1Char('$'));
    }
    return true;
}

} // namespace kadmo
