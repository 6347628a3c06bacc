#pragma once
#include "platform/ui/datasetmodel.h"

#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace kadmo {

// The list editor of a cell. A choice made in its open list (Enter or a click there) is the
// cell's choice, made as Enter makes it; the arrows and typed letters on the closed box only
// show another item. Both are told to `activated`; while it runs, closedOnChoice() says which.
class DBGridList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
    bool closedOnChoice() const { return m_closedOnChoice; }

private:
    bool m_closedOnChoice = false;
};

// The cell editors of a grid over a DatasetModel: a list for a column with a pick list (a
// box that also takes typed text when the column allows free text), a hidden entry for a
// masked column, and a line cut to the field's width otherwise.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    // A choice in the list's open list hands it to the cell and goes on as Enter on the
    // cell does (the grid's Enter handler, then the next cell).
    void closeOnChoice(DBGridList* list) const;
};

// A grid over a dataset. Its current row is the dataset's current record both ways:
// clicking a row moves the dataset, moving the dataset moves the grid. Browsing selects
// whole rows and edits nothing; with cell selection on, single cells are selected and the
// editable ones open an editor. Enter moves to the next cell, after a handler the owner
// may set has had its say.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    struct Colours {
        QColor even; // rows 2, 4, 6 ...
        QColor odd;  // rows 1, 3, 5 ...; invalid: the platform's base colour
        QColor select;
        QColor selectText;
    };
    // The system's grid colours, which every new grid takes.
    static Colours systemColours();
    static void setSystemColours(const Colours& colours);

    explicit DBGrid(QWidget* parent = nullptr);
    // A list that edits nothing: a grid over the dataset with these columns.
    static DBGrid* soloLectura(QWidget* parent, const QString& name, Dataset* dataset,
                               const QList<DatasetModel::Column>& columns);

    // Shows the model, with its column titles and widths.
    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return m_model; }

    void setColours(const Colours& colours);
    const Colours& colours() const { return m_colours; }

    void setCellSelection(bool on);
    bool cellSelection() const { return m_cellSelection; }

    // Runs when Enter is pressed on a cell, after an open editor has handed its value to
    // the dataset; returning false keeps the focus on that cell.
    using EnterHandler = std::function<bool(const QModelIndex&)>;
    void setEnterHandler(EnterHandler handler) { m_enterHandler = std::move(handler); }

    // What Enter does: the handler, then the next cell (the first cell of the next row after
    // the last column).
    void pressEnter();
    void moveToNextCell();
    // Focuses a cell of the current row.
    void focusColumn(int column);

    // While locked the grid stays on the dataset's current row: a click, a key or an editor
    // moving on to another row is turned back (moving would post the row being edited).
    void setRowLocked(bool on) { m_rowLocked = on; }
    bool rowLocked() const { return m_rowLocked; }

    // Whether a cell editor is open.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Closes the open cell editor, handing its value to the dataset first (commit) or not.
    void closeCellEditor(bool commit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    void followDataset(int row);
    void applyColumns();
    void applyColours();

    DatasetModel* m_model = nullptr;
    Colours m_colours;
    bool m_cellSelection = false;
    bool m_syncing = false;
    bool m_rowLocked = false;
    EnterHandler m_enterHandler;
};

} // namespace kadmo
