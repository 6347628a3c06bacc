#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class QAction;
class QMenu;
class QSpinBox;
class QWidget;

namespace kadmo {
class Connection;
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

// The editor of the workstation's local rows: the Firebird and Informix connection rows
// and the receipt copies. One grid per table with one pop-up menu; every command acts on
// the table of the page the host shows, and every save, delete, cancel and move reaches
// the local database at once. The control panel and the set-up program both host it.
class LocalRowsEditor : public QObject {
    Q_OBJECT
public:
    enum class Host { ControlPanel, SetUp };
    enum class Table { None = -1, Firebird = 0, Informix = 1, Recibos = 2 };

    struct Datasets {
        kadmo::Dataset* firebird = nullptr;
        kadmo::Dataset* informix = nullptr;
        kadmo::Dataset* recibos = nullptr;
        kadmo::Dataset* qry000 = nullptr; // the scratch query of the duplicate checks
    };

    // Texts the user sees.
    static const QString PreguntaGrabar;     // "¿La Información es Correcta?"
    static const QString PreguntaBorrar;     // "¿Desea borrar esta Información?"
    static const QString IndiceRegistrado;   // connection rows, control panel
    static const QString RegistroRegistrado; // connection rows, set-up program
    static const QString ReciboRegistrado;   // receipt copies
    static const QString FaltaIndice;        // a row saved without its number
    static const QString FaltaRegistro;
    static const QString FaltaRecibo;
    static const QString ReciboInvalido; // a receipt copy numbered 0 or less

    // The services a receipt copy may be limited to; the control panel adds an empty item
    // (every note).
    static QStringList servicios(Host host);

    // The grids, the receipt count and the menu are created as children of `parent`; the
    // host places them.
    LocalRowsEditor(const Datasets& datasets, Host host, QWidget* parent);
    ~LocalRowsEditor() override;

    Host host() const { return m_host; }
    kadmo::DBGrid* grid(Table table) const;
    kadmo::DatasetModel* model(Table table) const;
    kadmo::Dataset* dataset(Table table) const;
    QSpinBox* SpinEdit3 = nullptr; // "Total de Recibos", read-only, at most 10
    QMenu* PopupMenu1 = nullptr;
    QAction* Pop1 = nullptr;  // "Agregar Registro"
    QAction* Pop2 = nullptr;  // "Borrar Registro"
    QAction* Pop3 = nullptr;  // "Cancelar Información"
    QAction* Pop4 = nullptr;  // "Editar Registro"
    QAction* Pop5 = nullptr;  // "Grabar Registro"
    QAction* Pop6 = nullptr;  // "Primer Registro"
    QAction* Pop7 = nullptr;  // "Registro Anterior"
    QAction* Pop8 = nullptr;  // "Registro Siguiente "
    QAction* Pop9 = nullptr;  // "Ultimo Registro"
    QAction* Pop10 = nullptr; // "Subir Registro"
    QAction* Pop11 = nullptr; // "Bajar Registro"

    // The table whose page (or sub-page) is shown; the commands act on it.
    void setShownTable(Table table);
    Table shownTable() const { return m_shown; }

    bool Ban = false; // a row is in edit mode
    qint16 RE = 0;    // row number remembered while saving or moving

    void EditarFirebird() { editar(Table::Firebird); }
    void EditarInformix() { editar(Table::Informix); }
    void EditarRecibo() { editar(Table::Recibos); }
    void NoEditarFirebird() { noEditar(Table::Firebird); }
    void NoEditarInformix() { noEditar(Table::Informix); }
    void NoEditarRecibo() { noEditar(Table::Recibos); }
    void BarPopupMenu1();
    // Reopens the receipt rows and shows their number.
    void Recibos();
    // Reopens the connection rows (the control panel does at each load).
    void reopenConnectionRows();
    int receiptCount() const;

    // The commands of the menu, on the shown table.
    void Pop1Click(); // add
    void Pop2Click(); // delete
    void Pop3Click(); // cancel
    void Pop4Click(); // edit
    void Pop5Click(); // save
    void Pop6Click();
    void Pop7Click();
    void Pop8Click();
    void Pop9Click();
    void Pop10Click(); // move the receipt copy up
    void Pop11Click(); // move the receipt copy down
    // A double click on a grid.
    void gridDoubleClick(Table table);

    // Enter on a cell of the table's grid; false keeps the focus on the cell.
    bool enterOnCell(Table table, int column);

    // The number a new row is proposed: the highest number plus one.
    int proposedNumber(Table table) const;
    // Whether another row of the table already holds the number, asked of the database.
    bool numberTaken(Table table, const QVariant& number) const;

    static QString numberField(Table table); // NOIDX / RECIBO
    static QString tableName(Table table);   // firebird / informix / recibos

private:
    void editar(Table table);
    void noEditar(Table table);
    void setEditableColumns(Table table, bool editable);
    void moveReceipt(int direction);
    // Pop6 to Pop9: a move through the rows of the table the menu acts on.
    void navigate(void (kadmo::Dataset::*move)());
    void reopen(Table table);
    bool checkNumberForSave(Table table);
    QString duplicateMessage(Table table) const;
    Table commandTable() const;
    kadmo::Connection* localConnection() const;

    Host m_host;
    Datasets m_ds;
    std::array<kadmo::DatasetModel*, 3> m_models{};
    std::array<kadmo::DBGrid*, 3> m_grids{};
    Table m_shown = Table::None;
    Table m_editing = Table::None;
    QVariant m_editNumber; // the number of the row being edited, as stored
};
