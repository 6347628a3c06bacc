#include "platform/ui/dbgrid.h"

#include "platform/data/dataset.h"
#include "platform/ui/dbcontroles.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace kadmo {

namespace {

// Colour numbers of the platform: red in the low byte, blue in the high byte.
QColor fromNumber(int number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

DBGrid::Colours& systemColoursRef()
{
    static DBGrid::Colours colours{fromNumber(14679293), QColor(), fromNumber(16699296), QColor(Qt::white)};
    return colours;
}

const DatasetModel::Column* columnOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columns().size())
        return nullptr;
    return &model->columns()[index.column()];
}

} // namespace

// ---------------------------------------------------------------- list editor

void DBGridList::hidePopup()
{
    // The open list tells of its choice right after it closes, in the same event; what comes
    // later (a key on the closed box) is no choice in the list.
    const bool open = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!open)
        return;
    m_closedOnChoice = true;
    QTimer::singleShot(0, this, [this] { m_closedOnChoice = false; });
}

// ---------------------------------------------------------------- delegate

void DBGridDelegate::closeOnChoice(DBGridList* list) const
{
    auto* self = const_cast<DBGridDelegate*>(this);
    QObject::connect(list, &QComboBox::activated, list, [self, list](int) {
        if (!list->closedOnChoice())
            return;
        emit self->commitData(list);
        emit self->closeEditor(list, QAbstractItemDelegate::SubmitModelCache);
    });
}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const DatasetModel::Column* column = columnOf(index);
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    int width = column ? column->maxLength : 0;
    if (const Field* f = model ? model->field(index.column()) : nullptr;
        f && f->dataType() == FieldType::String && f->size() > 0 && (width <= 0 || width > f->size()))
        width = f->size();
    (void)option;
    if (column && !column->pickList.isEmpty()) {
        auto* box = new DBGridList(parent);
        box->addItems(column->pickList);
        closeOnChoice(box);
        if (column->freeText) {
            box->setEditable(true);
            // A typed text is the cell's value, not a new item of the list.
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setCompleter(nullptr);
            // A cell is a one-line box too.
            textoDeUnaLinea(box->lineEdit());
            if (width > 0)
                box->lineEdit()->setMaxLength(width);
        }
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    textoDeUnaLinea(edit);
    if (column && column->masked)
        edit->setEchoMode(QLineEdit::Password);
    if (width > 0)
        edit->setMaxLength(width);
    return edit;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        if (box->isEditable()) {
            const int at = box->findText(text);
            if (at >= 0)
                box->setCurrentIndex(at);
            box->setEditText(text);
            return;
        }
        const int at = box->findText(text);
        if (at >= 0) {
            box->setCurrentIndex(at);
        } else {
            // A stored value outside the list stays what it is until another is chosen.
            box->insertItem(0, text);
            box->setCurrentIndex(0);
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor))
        text = box->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else
        return QStyledItemDelegate::setModelData(editor, model, index);
    // Leaving a cell unchanged does not put its row into edit state.
    if (text == index.data(Qt::EditRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}

// ---------------------------------------------------------------- grid

DBGrid::Colours DBGrid::systemColours() { return systemColoursRef(); }

void DBGrid::setSystemColours(const Colours& colours) { systemColoursRef() = colours; }

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_colours(systemColours())
{
    setItemDelegate(new DBGridDelegate(this));
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setCellSelection(false);
    applyColours();
}

void DBGrid::setDatasetModel(DatasetModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    connect(model, &DatasetModel::currentRowChanged, this, &DBGrid::followDataset);
    connect(model, &QAbstractItemModel::modelReset, this, &DBGrid::applyColumns);
    applyColumns();
    followDataset(model->currentRow());
}

void DBGrid::applyColumns()
{
    if (!m_model)
        return;
    const auto& columns = m_model->columns();
    // A width given in pixels is kept, but never narrower than the column's title in this
    // font: a cut title ("Ultima F…") no longer says what the column holds.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            setColumnWidth(i, std::max(columns[i].width, horizontalHeader()->sectionSizeHint(i)));
}

void DBGrid::setColours(const Colours& colours)
{
    m_colours = colours;
    applyColours();
}

void DBGrid::applyColours()
{
    QPalette p = palette();
    if (m_colours.odd.isValid())
        p.setColor(QPalette::Base, m_colours.odd);
    if (m_colours.even.isValid())
        p.setColor(QPalette::AlternateBase, m_colours.even);
    if (m_colours.select.isValid())
        p.setColor(QPalette::Highlight, m_colours.select);
    if (m_colours.selectText.isValid())
        p.setColor(QPalette::HighlightedText, m_colours.selectText);
    setPalette(p);
}

void DBGrid::setCellSelection(bool on)
{
    m_cellSelection = on;
    if (on) {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    } else {
        if (state() == QAbstractItemView::EditingState)
            if (QWidget* editor = indexWidget(currentIndex()))
                commitData(editor);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(),
                                 QItemSelectionModel::ClearAndSelect
                                     | (on ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
}

void DBGrid::followDataset(int row)
{
    if (m_syncing || !m_model || !selectionModel())
        return;
    m_syncing = true;
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex target = m_model->index(row, std::min(column, std::max(0, m_model->columnCount() - 1)));
        if (target != currentIndex())
            selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect
                            | (m_cellSelection ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
        if (target.isValid())
            scrollTo(target);
    }
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_model || !current.isValid() || current.row() == previous.row())
        return;
    if (m_model->isInsertRow(current.row()) || current.row() == m_model->currentRow())
        return;
    if (m_rowLocked) {
        const QModelIndex back = m_model->index(m_model->currentRow(), current.column());
        m_syncing = true;
        selectionModel()->setCurrentIndex(
            back, QItemSelectionModel::ClearAndSelect
                      | (m_cellSelection ? QItemSelectionModel::NoUpdate : QItemSelectionModel::Rows));
        m_syncing = false;
        return;
    }
    m_syncing = true;
    const bool moved = m_model->moveToRow(current.row());
    m_syncing = false;
    if (!moved)
        followDataset(m_model->currentRow());
}

void DBGrid::verticalScrollbarValueChanged(int value)
{
    // The grid scrolled to follow the dataset is not the user scrolling to the end of a list
    // read by pages: until the grid is laid out again for the rows just read its scroll bar
    // stops short at its old end, and that end would ask for the next page, and the next.
    if (m_syncing)
        return;
    QTableView::verticalScrollbarValueChanged(value);
}

void DBGrid::focusColumn(int column)
{
    if (!m_model)
        return;
    const int row = m_model->currentRow();
    if (row < 0 || column < 0 || column >= m_model->columnCount())
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
    setFocus();
}

void DBGrid::closeCellEditor(bool commit)
{
    if (!editing())
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    // Not as Enter closes an editor: nothing moves on.
    QTableView::closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

void DBGrid::moveToNextCell()
{
    if (!m_model)
        return;
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return;
    int row = at.row();
    int column = at.column();
    const int columns = m_model->columnCount();
    do {
        ++column;
        if (column >= columns) {
            if (row + 1 >= m_model->rowCount())
                return;
            ++row;
            column = 0;
        }
    } while (isColumnHidden(column) && !(row == at.row() && column == at.column()));
    setCurrentIndex(m_model->index(row, column));
}

void DBGrid::pressEnter()
{
    const QModelIndex at = currentIndex();
    if (m_enterHandler && !m_enterHandler(at))
        return;
    moveToNextCell();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && state() != QAbstractItemView::EditingState) {
        pressEnter();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An editor that had the keyboard gives it back to the grid, so typing goes on in the grid:
    // also one whose inner line had it (an editable list), and one closed while a message box
    // holds the keyboard (its window is not active then, and once the box is gone typing would
    // reach whatever came next in the window, or nothing). The window's own focus widget says
    // who had it, active or not.
    const QWidget* foco = editor ? editor->window()->focusWidget() : nullptr;
    const bool focoDentro = foco && (foco == editor || editor->isAncestorOf(foco));
    QTableView::closeEditor(editor, hint);
    if (focoDentro && !hasFocus())
        setFocus();
    // An editor closed by Enter hands its value over first (the delegate commits before
    // it asks to close), then Enter goes on as on a cell.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        pressEnter();
}

DBGrid* DBGrid::soloLectura(QWidget* parent, const QString& name, Dataset* dataset,
                            const QList<DatasetModel::Column>& columns)
{
    auto* g = new DBGrid(parent);
    g->setObjectName(name);
    auto* m = new DatasetModel(dataset, g);
    m->setReadOnly(true);
    m->setColumns(columns);
    g->setDatasetModel(m);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    // While the row is locked a click on another row is not even a selection.
    if (m_rowLocked && m_model) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid() && at.row() != m_model->currentRow()) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

} // namespace kadmo
