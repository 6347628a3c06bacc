#pragma once
#include "platform/data/connection.h"
#include "platform/data/dberror.h"
#include "platform/data/field.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QSqlQuery;
class QSqlRecord;

namespace kadmo {

namespace fb {
class KeptStatement;
class KeptStatements;
} // namespace fb

enum class DatasetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// A query, a statement or (through StoredProc) a procedure call on a Connection.
//
// The SQL names its parameters ":name"; every value travels as a bound parameter.
// open() reads every row into memory, so navigation, record counts, filters and
// look-ups work on the buffer (a dataset may instead read by pages, see setPageSize()).
// CHAR values lose their trailing blanks when read;
// string fields know their declared width in characters and cut what is assigned
// to them.
//
// Changes are cached: post() and remove() change the buffer, applyUpdates() writes
// them to the update table by key fields, each statement checked to touch exactly
// one row. With autoApply() (the default) every post and remove applies at once.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }

    QList<Param*> params();
    Param& paramByName(const QString& name); // throws DbError when the SQL has no such parameter
    Param* findParam(const QString& name);

    // Reads the column `name` with another type or width, e.g. a wider column as CHAR(3).
    // Takes effect at the next open.
    void setFieldType(const QString& name, FieldType type, int size = 0);

    // Reading by pages, for a look-up whose rows may be far more than anyone looks at (off,
    // 0, by default). open() reads the first `rows` rows and leaves the engine's cursor open;
    // fetchMore() reads the next page, and whatever reaches past the rows read (next() on the
    // last one, last(), setRecNo(), moveBy(), locate(), findRecord(), valueAt()) reads on
    // until it finds what it wants or the rows end. recordCount() counts the rows read so far.
    // Only a look-up on a kept statement pages (read only, Firebird, outside a transaction);
    // any other open reads every row, as always. Takes effect at the next open.
    void setPageSize(int rows) { m_pageSize = std::max(0, rows); }
    int pageSize() const { return m_pageSize; }
    // Whether every row of the open result has been read (always, unless paging).
    bool allRowsRead() const { return !m_morePages; }
    // Reads the next page: false when every row had been read already. Throws DbError when
    // the engine fails or the connection is gone: the rows read stay and no more are read.
    bool fetchMore();
    // Reads every row left.
    void fetchAll();

    void open(); // throws DbError; connects the connection on first use
    // Cached changes not applied are dropped. A row being edited or inserted with values
    // written to it is never dropped here: close() throws DbError and logs it, and the dataset
    // stays as it was (cancel() or post() first). An edit with nothing written closes.
    void close();
    bool active() const { return m_state != DatasetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Reopens with the same parameters and returns to the same row (by key when
    // key fields are known, else by position). Refuses while changes are pending.
    void refresh();
    // Runs a statement that returns no rows.
    void execSql();

    // Named values for setParams() and reopen(): {{"CAJA", caja}, {"FECHA", fecha}}. Each
    // value goes through the typed setter of its kind (a string is cut to the parameter's
    // width, an integer stays an integer); a null QVariant clears the parameter.
    using ParamValues = std::initializer_list<std::pair<QString, QVariant>>;
    // Throws DbError, as paramByName(), when the SQL has no such parameter.
    void setParams(ParamValues values);
    // The usual way to read a query again for new values: close(), setParams(), open().
    // Refused as close() is, before any parameter changes.
    void reopen(ParamValues values = {});

    // Takes the definition of `other` (its connection, SQL, parameters with their declared
    // types, column types, update table, key fields and editing switches), not its rows,
    // fields or state: a dialog or report reads the same rows through it without moving,
    // reopening or closing the dataset a work window has open. Calculated and look-up
    // fields and the handlers are not taken.
    virtual void defineLike(const Dataset& other);
    int rowsAffected() const { return m_rowsAffected; }

    bool isEmpty() const { return m_view.isEmpty(); }
    int recordCount() const { return int(m_view.size()); }
    int recNo() const { return m_view.isEmpty() ? 0 : m_cursor + 1; } // 1-based, 0 when empty
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    Field& fieldByName(const QString& name); // throws DbError "Campo no encontrado: X"
    Field* findField(const QString& name) const;
    QList<Field*> fields() const;
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) { return *m_fields.at(size_t(index)); }

    // Moves to the first row (in navigation order) whose fields match the values.
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    // Finds without moving; the row number (1-based) or 0.
    int findRecord(const QStringList& fields, const QVariantList& values, LocateOptions options = {});
    // The value of a field in a row (1-based, navigation order) without moving there.
    QVariant valueAt(int recNo, const QString& fieldName);
    QVariant valueAt(int recNo, int fieldIndex);

    // --- editing
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    // The explicit update table, else the single table of a simple FROM clause.
    QString updateTable() const;
    void setKeyFields(const QStringList& fields) { m_keyFields = fields; }
    // The explicit key fields, else the primary key of the update table.
    QStringList keyFields() const;
    // UPDATE writes every updatable column instead of only the changed ones.
    void setUpdateAllColumns(bool on) { m_updateAllColumns = on; }
    void setAutoApply(bool on) { m_autoApply = on; }
    bool autoApply() const { return m_autoApply; }

    DatasetState state() const { return m_state; }
    bool modified() const { return m_editModified; }
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();

    void applyUpdates();
    void cancelUpdates();
    bool updatesPending() const;

    // --- calculated and look-up fields, filters, master-detail
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, int size, const QStringList& keyFields,
                          Dataset* lookupDataset, const QStringList& lookupKeyFields, const QString& resultField);
    std::function<void(Dataset&)> onCalcFields;
    // Runs after append()/insert() have made the new row, to fill defaults.
    std::function<void(Dataset&)> onNewRecord;

    void setFilter(std::function<bool(Dataset&)> filter);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // The parameters of this dataset named as one of the master's fields take the
    // master's current value; this dataset reopens when the master moves.
    void setMasterSource(Dataset* master, const QStringList& masterFields);
    Dataset* masterSource() const { return m_master; }

    // Values the engine sees for a statement (for tests and diagnostics).
    QString preparedSql() const { return m_preparedSql; }

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void beforePost();
    void afterPost();
    void afterDelete();
    void stateChanged(kadmo::DatasetState state);
    // Reading on added rows [first, first + count) of navigation order (a paged dataset).
    void rowsFetched(int first, int count);

protected:
    // The text sent to the driver and the parameter bound at each "?".
    struct Statement {
        QString text;
        QList<Param*> binds;
    };
    virtual Statement buildStatement();
    // Called before parameters are looked at, for classes that learn them late.
    virtual void ensureParams() {}
    // A read-only dataset's SELECT runs on a statement its connection keeps prepared (see
    // fb::KeptStatements) unless its class says it must not.
    virtual bool mayKeepStatement() const { return true; }
    // Parses m_sql into "?" placeholders, creating missing Params.
    Statement parseSql();
    static QVariantList boundValues(const Statement& statement, const QList<int>& widths);
    // Parameters named as a master field take the master's current value.
    void applyMasterParams();
    // Runs the statement; the query is left on its result. Throws DbError.
    void execute(QSqlQuery& query, const Statement& statement);
    // Runs the statement in the distributed transaction of the connection, when it is in
    // one: the result's rows become the dataset's rows when `rows` and it has columns.
    // Gives how many columns the result has, or -1 when the connection is in no such
    // transaction (the driver's way applies). Throws DbError.
    int runDistributed(const Statement& statement, bool rows);
    void readResult(QSqlQuery& query);
    // The connection opened again after its attachment was lost; `query` on the new one.
    void reattach(QSqlQuery& query);
    void setOpened();
    Param& addParamObject(const QString& name);
    void clearParams();
    QString quoteIdentifier(const QString& name) const;

    std::vector<std::unique_ptr<Param>> m_params;

private:
    friend class Field;
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        enum Status { Unchanged, Modified, Inserted } status = Unchanged;
        quint64 seq = 0;
        bool calculated = false;
    };
    struct DeletedRow {
        QVector<QVariant> original;
        int position = 0;
        quint64 seq = 0;
    };
    struct Override {
        FieldType type;
        int size;
    };

    // The fields of a result, column by column; returns how many are columns.
    int readFields(const QSqlRecord& record);
    void readRows(QSqlQuery& query, int columns);
    // Opens on a kept statement; false when this open is not one for it (or it failed and the
    // driver's own path is to run it and report what happens).
    bool openKept(const Statement& statement);
    // The rows of a result read through the client library become the dataset's rows.
    void takeRows(const QSqlRecord& record, const std::vector<QVector<QVariant>>& rows);
    // Opens a paged look-up on its cursor: false as openKept().
    bool openPaged(fb::KeptStatements& kept, const Statement& statement);
    // The rows of a page join the rows read, and those that pass the filter the view.
    void appendRows(const std::vector<QVector<QVariant>>& rows);
    // The rows read, their first `columns` values converted as the fields ask.
    void pushRows(const std::vector<QVector<QVariant>>& rows, int columns);
    // Reads at least a page more (`count` rows when more); false when every row had been read.
    bool fetchRows(int count);
    // Reads on until the view has `count` rows or every row is read; whether it has them.
    bool readTo(int count);
    void endPages();
    bool oneRowStatement();
    // A column's value as its field keeps it.
    QVariant columnValue(const Field& field, QVariant value) const;
    QVariant readFieldValue(const Field& field);
    void writeFieldValue(const Field& field, const QVariant& value);
    QVector<QVariant>* contextValues();
    Row* currentRow();
    QVariant lookupValue(const Field& field, const QVector<QVariant>& values);
    void calculate(QVector<QVariant>& values);
    bool passesFilter(int rowIndex);
    void rebuildView(int keepRow);
    void setState(DatasetState state);
    void checkBrowseMode();
    void checkActive() const;
    void checkEditable() const;
    void moveTo(int viewIndex, bool emitScroll);
    void scrolled();
    void masterMoved();
    Field& createField(const QString& name, FieldKind kind);
    void reindexFields();
    int findRow(const QStringList& fields, const QVariantList& values, LocateOptions options);
    bool sameValue(const Field& field, const QVariant& a, const QVariant& b) const;
    void runApplyStatement(const QString& sql, const QVariantList& values);
    void applyAll();
    QList<Field*> updatableFields() const;
    void beginInsert(int at);

    QString m_sql;
    QPointer<Connection> m_connection;
    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, Override> m_overrides;
    std::vector<Row> m_rows;
    QList<int> m_view; // indexes into m_rows in navigation order
    int m_cursor = -1; // index into m_view
    bool m_eof = true;
    bool m_bof = true;
    int m_rowsAffected = 0;
    QString m_preparedSql;
    // What open() derives from the same texts every time, kept for the next open.
    QString m_parsedFrom;
    QString m_parsedText;
    QStringList m_parsedNames;
    QString m_oneRowFrom;
    bool m_oneRow = false;

    // reading by pages: the statement of the last paged open, kept for the next one, and
    // whether its cursor has rows left
    int m_pageSize = 0;
    std::shared_ptr<fb::KeptStatement> m_pages;
    bool m_morePages = false;

    // editing
    bool m_readOnly = false;
    QString m_updateTable;
    QStringList m_keyFields;
    bool m_updateAllColumns = false;
    bool m_autoApply = true;
    QVector<QVariant> m_buffer;
    bool m_editModified = false;
    int m_insertAt = -1; // row index the new row goes before (-1 = end)
    std::vector<DeletedRow> m_deleted;
    quint64 m_seq = 0;

    // calculation and filter context: the row whose values fields read and write
    QVector<QVariant>* m_context = nullptr;
    bool m_inCalc = false;

    std::function<bool(Dataset&)> m_filter;
    bool m_filtered = false;

    QPointer<Dataset> m_master;
    QStringList m_masterFields;
    QList<QPointer<Dataset>> m_details;
};

QString datasetStateName(DatasetState state);

} // namespace kadmo
