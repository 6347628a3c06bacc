#pragma once
#include "platform/data/dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace kadmo {

class Field;

// A table model over a Dataset: one row per record in navigation order, one column per
// chosen field. Edits go through the dataset (the row is made current and put into edit
// state, as a data-aware grid does), and the model follows the dataset's signals, so code
// that moves, posts, deletes or reopens the dataset is seen at once by every view.
//
// While the dataset inserts, the row being inserted is shown as the last row until it is
// posted. A dataset that reads by pages shows the rows read; a view scrolled to the last of
// them asks for the next page (canFetchMore(), fetchMore()), and rows the dataset reads on by
// itself (a locate() past them) are added as they come.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title; // empty: the field's display label
        int width = 0; // pixels; 0 leaves it to the view
        bool readOnly = false;
        bool masked = false;   // a secret: shown as asterisks, edited hidden
        QStringList pickList;  // chosen from these texts
        bool freeText = false; // with a pick list: any other text may be typed too
        int maxLength = 0;     // characters the editor takes; 0: the field's width

        // A column of a list: its field, title and width.
        static Column of(const QString& field, const QString& title, int width)
        {
            Column c;
            c.field = field;
            c.title = title;
            c.width = width;
            return c;
        }
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }

    // An empty list shows every visible field of the dataset, titled by its label.
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    int columnOfField(const QString& field) const; // -1 when not shown
    QString fieldName(int column) const;
    Field* field(int column) const; // nullptr while the dataset has no such field

    void setColumnReadOnly(const QString& field, bool readOnly);
    bool columnReadOnly(const QString& field) const;
    // A column whose stored text is not what the user reads (an installation path kept in its
    // portable form): the cell shows and edits `mostrar` of the stored text, and a text left as
    // shown keeps the stored one.
    void setColumnText(const QString& field, std::function<QString(const QString&)> mostrar);
    // A read-only model edits nothing, whatever its columns say.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The row of the dataset's current record (the inserted row while inserting); -1 none.
    int currentRow() const;
    bool isInsertRow(int row) const;
    // Makes the row current in the dataset, posting a pending edit the way moving does.
    // A database error is shown and false returned; the dataset stays where it was.
    bool moveToRow(int row);
    // Tells the views that code changed fields of the current row.
    void currentRowValuesChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // A failure to read is shown; the rows read stay.
    void fetchMore(const QModelIndex& parent) override;

    // The text a value of the field shows in a cell.
    static QString displayText(const Field& field, const QVariant& value);

signals:
    // The dataset's current record moved to this row (-1: none).
    void currentRowChanged(int row);

private:
    void reload();
    void followScroll();
    void followState();
    void rowsFetched(int first, int count);
    int datasetRows() const;
    QVariant valueAt(int row, int column) const;
    void rebuildAutoColumns();

    QPointer<Dataset> m_dataset;
    QList<Column> m_columns;
    QHash<QString, std::function<QString(const QString&)>> m_textos; // by field name, upper case
    bool m_autoColumns = true;
    bool m_readOnly = false;
    int m_rows = 0;
    bool m_inserting = false;
    bool m_fetching = false; // telling the views of a page read
};

} // namespace kadmo
