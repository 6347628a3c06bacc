#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kadmo {

// A workbook in the Office Open XML format (.xlsx) read for its values: the sheet that
// was active when it was saved, its cells and the cell that was selected, as the workbook
// would open in a spreadsheet program. Formulas are not evaluated: a formula cell gives the
// value the program stored with it. Dates are numbers (the program's day count).
//
// Nothing is kept open: open() reads the parts it needs and closes the file.
class XlsxWorkbook {
public:
    enum class Problem { None, Missing, Legacy, NotAWorkbook };

    // Reads the file; false with problem() and message() set when it cannot be read.
    bool open(const QString& path);

    Problem problem() const { return m_problem; }
    // Why the file could not be read, in Spanish, naming the file (empty after a good open).
    QString message() const { return m_message; }
    // The library's or the parser's own words, for the log.
    QString details() const { return m_details; }

    QStringList sheetNames() const { return m_sheetNames; }
    // The sheet the workbook opens on (0-based); the others are not read.
    int activeSheet() const { return m_active; }
    QString activeSheetName() const { return m_sheetNames.value(m_active); }

    // The selected cell of the active sheet as saved ("C7"); "A1" when the file names none.
    QString activeCell() const { return m_activeCell; }
    int activeRow() const { return m_activeRow; }
    int activeColumn() const { return m_activeColumn; }

    // A cell of the active sheet (row and column from 1): a QString for text, a double for a
    // number, a bool for a logical value; invalid when the cell is empty. Error values
    // ("#N/A") come as their text.
    QVariant cell(int row, int column) const;
    // The cell as text: numbers without a useless ".0" ("20250001", "2.5"), logical values
    // as "1"/"0", empty as "".
    QString text(int row, int column) const;
    // The last row and column that hold a value (0 when the sheet is empty).
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }

    // "C7" to row 7, column 3; false for a text that is not a cell reference.
    static bool parseReference(const QString& reference, int* row, int* column);
    // A number as text() shows it.
    static QString numberText(double value);

private:
    bool fail(Problem problem, const QString& details);
    void clear();

    Problem m_problem = Problem::None;
    QString m_path;
    QString m_message;
    QString m_details;
    QStringList m_sheetNames;
    int m_active = 0;
    QString m_activeCell = QStringLiteral("A1");
    int m_activeRow = 1;
    int m_activeColumn = 1;
    QHash<quint64, QVariant> m_cells;
    int m_lastRow = 0;
    int m_lastColumn = 0;
};

} // namespace kadmo
