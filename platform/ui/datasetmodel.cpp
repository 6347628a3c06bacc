/*
 * Shows a Dataset as a Qt table model and passes edits from a view back to it. Cell values are
 * read from the dataset on demand; the model itself keeps the columns, the row count and whether a
 * row is being inserted. Those two must change only between Qt's begin and end calls, so the
 * dataset's signals lead to a full reset, an append of fetched rows or a plain repaint, depending
 * on what moved. An edit goes through setData, which brings the dataset to the row, puts it in
 * edit state and sets the field without posting.
 */
#include "platform/ui/datasetmodel.h"

#include "platform/currency.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

namespace kadmo {

namespace {

// Decides alignment only: the columns of these types are set to the right.
bool isNumeric(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Float:
    case FieldType::Numeric:
        return true;
    default:
        return false;
    }
}

// True both for an invalid QVariant, as valueAt gives when a column has no field, and for a typed
// null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A change the grid cannot take: the data layer's own reason is told as it is; a refusal
// of the database says what failed, with the engine's words behind the details.
void refused(const DbError& e)
{
    if (e.isFromDriver())
        Messages::failure(
            QStringLiteral("No se pudo guardar el renglón en la base de datos; no se guardó ningún cambio."),
            e.message());
    else
        Messages::error(e.message());
}

} // namespace

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Without a dataset the model stays empty and every later method has to cope with a null
    // m_dataset.
    if (!dataset)
        return;
    connect(dataset, &Dataset::afterOpen, this, &DatasetModel::reload);
    connect(dataset, &Dataset::afterClose, this, &DatasetModel::reload);
    connect(dataset, &Dataset::afterPost, this, &DatasetModel::reload);
    connect(dataset, &Dataset::afterDelete, this, &DatasetModel::reload);
    connect(dataset, &Dataset::afterScroll, this, &DatasetModel::followScroll);
    connect(dataset, &Dataset::stateChanged, this, &DatasetModel::followState);
    connect(dataset, &Dataset::rowsFetched, this, &DatasetModel::rowsFetched);
    connect(dataset, &QObject::destroyed, this, &DatasetModel::reload);
    // The dataset may already be open, or even inserting, so the starting state is read here and
    // not left to a later signal.
    rebuildAutoColumns();
    m_rows = datasetRows();
    m_inserting = dataset->state() == DatasetState::Insert;
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list means automatic columns, rebuilt from the visible fields on each reload. An
    // explicit list turns that off.
    m_autoColumns = columns.isEmpty();
    if (m_autoColumns)
        rebuildAutoColumns();
    m_rows = datasetRows();
    m_inserting = m_dataset && m_dataset->state() == DatasetState::Insert;
    endResetModel();
}

void DatasetModel::rebuildAutoColumns()
{
    if (!m_autoColumns)
        return;
    m_columns.clear();
    if (!m_dataset)
        return;
    for (Field* f : m_dataset->fields())
        if (f->visible())
            m_columns.append(Column::of(f->fieldName(), QString(), 0));
}

int DatasetModel::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DatasetModel::fieldName(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

Field* DatasetModel::field(int column) const
{
    if (!m_dataset || column < 0 || column >= m_columns.size())
        return nullptr;
    // Looked up by name on each call, so no Field pointer is kept across a reopening of the
    // dataset. The result is null if the dataset has no such field.
    return m_dataset->findField(m_columns[column].field);
}

void DatasetModel::setColumnReadOnly(const QString& field, bool readOnly)
{
    const int c = columnOfField(field);
    if (c < 0 || m_columns[c].readOnly == readOnly)
        return;
    m_columns[c].readOnly = readOnly;
    if (m_rows > 0)
        emit dataChanged(index(0, c), index(m_rows - 1, c));
}

void DatasetModel::setColumnText(const QString& field, std::function<QString(const QString&)> mostrar)
{
    // Kept by upper-case field name and not by column number, so the function survives a change of
    // columns. data and setData must look it up with the same upper-casing. An empty function
    // removes the entry.
    if (mostrar)
        m_textos.insert(field.toUpper(), std::move(mostrar));
    else
        m_textos.remove(field.toUpper());
    const int c = columnOfField(field);
    if (c >= 0 && m_rows > 0)
        emit dataChanged(index(0, c), index(m_rows - 1, c));
}

bool DatasetModel::columnReadOnly(const QString& field) const
{
    const int c = columnOfField(field);
    // A field that has no column counts as read-only.
    return c < 0 || m_columns[c].readOnly;
}

void DatasetModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

int DatasetModel::datasetRows() const
{
    if (!m_dataset || !m_dataset->active())
        return 0;
    // The row being inserted is not in recordCount, so it is added: 5 records and an insertion
    // give 6 rows, the new one at row 5.
    return m_dataset->recordCount() + (m_dataset->state() == DatasetState::Insert ? 1 : 0);
}

int DatasetModel::currentRow() const
{
    if (!m_dataset || !m_dataset->active() || m_rows == 0)
        return -1;
    if (m_inserting)
        return m_rows - 1;
    // Record numbers start at 1 and rows at 0. A record beyond the rows the model has announced
    // gives -1, so no index is made for it.
    const int row = m_dataset->recNo() - 1;
    return row < m_rows ? row : -1;
}

bool DatasetModel::isInsertRow(int row) const { return m_inserting && row == m_rows - 1; }

void DatasetModel::reload()
{
    // Columns and row count may both change, so everything sits inside the reset. A reset makes
    // views drop their current cell, hence the signal afterwards to set it again.
    beginResetModel();
    if (m_autoColumns)
        rebuildAutoColumns();
    m_rows = datasetRows();
    m_inserting = m_dataset && m_dataset->active() && m_dataset->state() == DatasetState::Insert;
    endResetModel();
    emit currentRowChanged(currentRow());
}

void DatasetModel::followScroll()
{
    // A different row count cannot be told with dataChanged, so it takes a reset.
    if (datasetRows() != m_rows) {
        reload();
        return;
    }
    // Values may have gone back to what they were (cancelled updates) without a row moving.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    emit currentRowChanged(currentRow());
}

void DatasetModel::rowsFetched(int first, int count)
{
    // While inserting the row being inserted is the last one: the new rows go before it.
    if (m_inserting || first != m_rows || count <= 0) {
        reload();
        return;
    }
    // Whoever listens to the insertion sees these rows only: a page asked for meanwhile
    // would be in the dataset before the model had told of it.
    m_fetching = true;
    // Qt wants the first and last row, both inclusive, before the count changes: with 40 rows
    // shown and 20 fetched, rows 40 to 59 are announced and m_rows becomes 60.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_rows += count;
    endInsertRows();
    m_fetching = false;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // A valid parent means a cell, which has no children in a table. m_fetching blocks a second
    // page while rowsFetched is still announcing the first.
    return !parent.isValid() && !m_fetching && m_dataset && m_dataset->active() && !m_dataset->allRowsRead();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        // m_rows is not touched here: the rows are added when the dataset's rowsFetched signal
        // arrives. On failure the rows already shown stay.
        m_dataset->fetchMore();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron leer más renglones de la lista; se muestran los ya leídos."),
                          e.message());
    }
}

void DatasetModel::followState()
{
    const bool inserting = m_dataset && m_dataset->active() && m_dataset->state() == DatasetState::Insert;
    // Entering or leaving an insertion adds or drops the last row, so it needs a reset. Other
    // state changes, such as starting an edit, only repaint the current row.
    if (inserting != m_inserting || datasetRows() != m_rows) {
        reload();
        return;
    }
    currentRowValuesChanged();
}

void DatasetModel::currentRowValuesChanged()
{
    const int row = currentRow();
    if (row >= 0 && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

bool DatasetModel::moveToRow(int row)
{
    // The row being inserted has no record number to move to, so it is refused like a row out of
    // range.
    if (!m_dataset || !m_dataset->active() || row < 0 || row >= m_rows || isInsertRow(row))
        return false;
    // Returning early avoids setRecNo, which would post the edit pending on this very row.
    if (row == currentRow() && !m_inserting)
        return true;
    try {
        m_dataset->setRecNo(row + 1); // posts a pending edit first
    } catch (const DbError& e) {
        refused(e);
        return false;
    }
    return true;
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DatasetModel::valueAt(int row, int column) const
{
    Field* f = field(column);
    if (!f || !m_dataset || !m_dataset->active())
        return QVariant();
    // The new row has no record yet, so its values come from the field itself. The state is asked
    // again because m_inserting may lag behind until the dataset's signal is handled.
    if (isInsertRow(row))
        return m_dataset->state() == DatasetState::Insert ? f->value() : QVariant();
    return m_dataset->valueAt(row + 1, f->index());
}

QString DatasetModel::displayText(const Field& field, const QVariant& value)
{
    if (isNull(value))
        return QString();
    // A field its data module gives a money format shows as money.
    if (field.displayFormat().startsWith(QLatin1Char('$')) && !value.toString().isEmpty())
        if (const auto m = Currency::tryFromDouble(value.toDouble()))
            return m->format();
    // Decimals are padded to the field's scale: 3.5 with scale 2 shows as "3.50". Null was
    // returned as blank above, so a shown zero is a real zero.
    if (field.dataType() == FieldType::Numeric && field.scale() > 0)
        return QString::number(value.toDouble(), 'f', field.scale());
    return detail::valueToString(value, field.dataType());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const Column& column = m_columns[index.column()];
    Field* f = field(index.column());
    const auto texto = m_textos.constFind(column.field.toUpper());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = valueAt(index.row(), index.column());
        if (!f)
            return QString();
        // Eight stars whatever the length of the value; an empty value stays blank. This comes
        // before the column's text function, so a masked column does not show that function's
        // result.
        if (column.masked)
            return isNull(v) || v.toString().isEmpty() ? QString() : QStringLiteral("********");
        if (texto != m_textos.constEnd())
            return isNull(v) ? QString() : (*texto)(v.toString());
        return displayText(*f, v);
    }
    case Qt::EditRole: {
        const QVariant v = valueAt(index.row(), index.column());
        if (isNull(v))
            return QString();
        // The editor opens with the same text the cell shows, which lets setData recognise a text
        // left unchanged.
        if (texto != m_textos.constEnd())
            return (*texto)(v.toString());
        if (f && f->dataType() == FieldType::String)
            return v.toString();
        // Other types keep their own QVariant type, by which Qt's delegate chooses the editor.
        return v;
    }
    case Qt::TextAlignmentRole:
        if (f && isNumeric(f->dataType()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole) {
            const Column& c = m_columns[section];
            // The column's own title wins, then the field's label, then the bare field name when
            // the dataset has no such field.
            if (!c.title.isEmpty())
                return c.title;
            if (Field* f = field(section))
                return f->displayLabel();
            return c.field;
        }
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() >= m_rows || index.column() >= m_columns.size())
        return flags;
    Field* f = field(index.column());
    // Each level can forbid editing: the model, the column, the dataset and the field. Calculated
    // fields are never editable.
    if (!m_readOnly && !m_columns[index.column()].readOnly && m_dataset && !m_dataset->readOnly() && f && !f->readOnly()
        && f->kind() != FieldKind::Calculated)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags is asked again, so a call made directly from code obeys the same read-only rules as
    // the view.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Field* f = field(index.column());
    if (!f || !m_dataset || !m_dataset->active())
        return false;
    const int row = index.row();
    // A text left as it was shown keeps the stored one.
    if (const auto texto = m_textos.constFind(m_columns[index.column()].field.toUpper());
        texto != m_textos.constEnd()) {
        const QVariant antes = valueAt(row, index.column());
        if (!isNull(antes) && value.toString() == (*texto)(antes.toString()))
            return true;
    }
    try {
        // An inserted row is already the dataset's current one, so it needs neither a move nor
        // edit().
        if (!isInsertRow(row)) {
            if (row != currentRow() || m_inserting)
                m_dataset->setRecNo(row + 1); // a pending edit elsewhere is posted, as moving does
            // Only a browsing dataset is put in edit state; a second cell changed in the same row
            // joins the edit already open.
            if (m_dataset->state() == DatasetState::Browse)
                m_dataset->edit();
        }
        QVariant v = value;
        // Clearing a number or date cell means null, since empty text is no value of those types.
        // A string field keeps the empty string.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty() && f->dataType() != FieldType::String)
            v = QVariant();
        // Trailing blanks of fixed-length text are padding, so "AB  " is set as "AB".
        if (f->dataType() == FieldType::String && f->isFixedChar())
            v = detail::removeTrailingBlanks(v.toString());
        f->setValue(v);
    } catch (const DbError& e) {
        refused(e);
        return false;
    }
    // The whole row is repainted, not just the cell, since calculated fields may depend on the
    // changed one.
    currentRowValuesChanged();
    return true;
}

} // namespace kadmo
