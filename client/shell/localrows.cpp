/*
 * Edits three local tables through one grid each and a single pop-up menu, whose commands act on
 * the table last given to setShownTable(). A command checks the dataset, changes it, sends the
 * change with applyUpdates(), then reopens the table and goes back to the row by the number kept
 * in RE. Ban, m_editing and m_editNumber hold the edit mode: editar() and noEditar() switch it
 * together with the column locks and the menu, and BarPopupMenu1() recomputes the menu outside it.
 * Saving, by menu or by Enter on the last column, goes through Pop5Click(), and reordering
 * receipts through moveReceipt().
 */
#include "client/shell/localrows.h"

#include "client/shell/operacionfallida.h"
#include "platform/app/appcontrol.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QMenu>
#include <QSpinBox>

using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::DBGrid;
using kadmo::Messages;
using Column = kadmo::DatasetModel::Column;

const QString LocalRowsEditor::PreguntaGrabar = QStringLiteral("¿La Información es Correcta?");
const QString LocalRowsEditor::PreguntaBorrar = QStringLiteral("¿Desea borrar esta Información?");
const QString LocalRowsEditor::IndiceRegistrado
    = QStringLiteral("El número de indice ya se encuentra registrado, presione cualquier tecla para continuar.");
const QString LocalRowsEditor::RegistroRegistrado
    = QStringLiteral("El número de registro ya se encuentra registrado, presione cualquier tecla para continuar.");
const QString LocalRowsEditor::ReciboRegistrado
    = QStringLiteral("El número de recibo ya se encuentra registrado, presione cualquier tecla para continuar.");
const QString LocalRowsEditor::FaltaIndice = QStringLiteral("Capture el número de indice antes de grabar.");
const QString LocalRowsEditor::FaltaRegistro = QStringLiteral("Capture el número de registro antes de grabar.");
const QString LocalRowsEditor::FaltaRecibo = QStringLiteral("Capture el número de recibo antes de grabar.");
const QString LocalRowsEditor::ReciboInvalido = QStringLiteral("El número de recibo debe ser mayor que cero.");

namespace {

// Upper bound of SpinEdit3. A spin box clamps what it is given, so with 12 receipt rows it shows
// 10, and receiptCount() returns 10 as well.
constexpr int kMaxRecibos = 10;

// The enum values are the array positions: Firebird 0, Informix 1, Recibos 2. None is -1, so it
// must be ruled out before this is used as an index, as grid() and model() do.
int idx(LocalRowsEditor::Table t) { return int(t); }

// A failure while the program is being ended at start-up has already been told (the
// connection error); anything else is shown.
void report(const QString& queFallo, const DbError& e)
{
    if (kadmo::AppControl::terminated())
        qWarning("%s [%s]", qPrintable(queFallo), qPrintable(e.message()));
    else
        Messages::failure(queFallo, e.message());
}

QString lecturaFallida(LocalRowsEditor::Table t)
{
    switch (t) {
    case LocalRowsEditor::Table::Firebird:
        return QStringLiteral("No se pudieron leer las conexiones Firebird de la base de datos local.");
    case LocalRowsEditor::Table::Informix:
        return QStringLiteral("No se pudieron leer las conexiones Informix de la base de datos local.");
    // Recibos lands here. None cannot, because reopen() has already returned on its null dataset.
    default:
        return QStringLiteral("No se pudieron leer las copias de recibo de la base de datos local.");
    }
}

// Columns unlocked on entering edit mode. A column missing here, such as SERVER or PASS, keeps
// whatever lock it already has.
QStringList editableInEditMode(LocalRowsEditor::Table t, LocalRowsEditor::Host host)
{
    switch (t) {
    case LocalRowsEditor::Table::Firebird:
        return {QStringLiteral("NOIDX"), QStringLiteral("BASE"), QStringLiteral("RUTA")};
    case LocalRowsEditor::Table::Informix:
        if (host == LocalRowsEditor::Host::SetUp)
            return {QStringLiteral("NOIDX"), QStringLiteral("BASE"), QStringLiteral("ODBC")};
        return {QStringLiteral("NOIDX"), QStringLiteral("BASE")};
    case LocalRowsEditor::Table::Recibos:
        return {QStringLiteral("RECIBO"), QStringLiteral("DESCRIPCION"), QStringLiteral("TIPO_SERV")};
    default:
        return {};
    }
}

// Columns locked outside edit mode. This is kept apart from editableInEditMode() because the two
// differ for receipts in the control panel: TIPO_SERV is unlocked there but not locked again.
QStringList readOnlyInBrowse(LocalRowsEditor::Table t, LocalRowsEditor::Host host)
{
    switch (t) {
    case LocalRowsEditor::Table::Firebird:
        return {QStringLiteral("NOIDX"), QStringLiteral("BASE"), QStringLiteral("RUTA")};
    case LocalRowsEditor::Table::Informix:
        if (host == LocalRowsEditor::Host::SetUp)
            return {QStringLiteral("NOIDX"), QStringLiteral("BASE"), QStringLiteral("ODBC")};
        return {QStringLiteral("NOIDX"), QStringLiteral("BASE")};
    case LocalRowsEditor::Table::Recibos:
        if (host == LocalRowsEditor::Host::SetUp)
            return {QStringLiteral("RECIBO"), QStringLiteral("DESCRIPCION"), QStringLiteral("TIPO_SERV")};
        return {QStringLiteral("RECIBO"), QStringLiteral("DESCRIPCION")};
    default:
        return {};
    }
}

// The column where Enter means save in enterOnCell(). It has to match the last column of each list
// in the constructor; if a column is added after it, Enter would save before the user reaches the
// new one.
QString lastField(LocalRowsEditor::Table t)
{
    switch (t) {
    case LocalRowsEditor::Table::Firebird:
        return QStringLiteral("RUTA");
    case LocalRowsEditor::Table::Informix:
        return QStringLiteral("PASS");
    case LocalRowsEditor::Table::Recibos:
        return QStringLiteral("TIPO_SERV");
    default:
        return {};
    }
}

} // namespace

QStringList LocalRowsEditor::servicios(Host host)
{
    QStringList list = {QStringLiteral("AD - ADMISION"),
                        QStringLiteral("AE - APERTURA DE EXPEDIENTE"),
                        QStringLiteral("AP - SERVICIOS DE CLINICA"),
                        QStringLiteral("AP - PAGO DE ANTICIPO"),
                        QStringLiteral("AB - ABONO A CUENTA"),
                        QStringLiteral("AL - CONCEPTOS GENERALES"),
                        QStringLiteral("LE - LABORATORIOS EXTERNOS")};
    if (host == Host::ControlPanel)
        list << QString();
    return list;
}

// Every table but Recibos answers NOIDX, None included, so callers check the dataset and not this
// name.
QString LocalRowsEditor::numberField(Table table)
{
    return table == Table::Recibos ? QStringLiteral("RECIBO") : QStringLiteral("NOIDX");
}

QString LocalRowsEditor::tableName(Table table)
{
    switch (table) {
    case Table::Firebird:
        return QStringLiteral("firebird");
    case Table::Informix:
        return QStringLiteral("informix");
    case Table::Recibos:
        return QStringLiteral("recibos");
    default:
        return {};
    }
}

LocalRowsEditor::LocalRowsEditor(const Datasets& datasets, Host host, QWidget* parent)
    : QObject(parent), m_host(host), m_ds(datasets)
{
    // The three lists, like the names and datasets below, follow the order of the Table values,
    // because the loop turns its counter into a Table.
    const QList<Column> columns[3] = {
        {{QStringLiteral("NOIDX"), QStringLiteral("No."), 40, false, false, {}},
         {QStringLiteral("BASE"), QStringLiteral("Base de Datos"), 140, false, false, {}},
         {QStringLiteral("RUTA"), QStringLiteral("Ruta"), 380, false, false, {}}},
        {{QStringLiteral("NOIDX"), QStringLiteral("No."), 40, false, false, {}},
         {QStringLiteral("BASE"), QStringLiteral("Nombre"), 110, false, false, {}},
         {QStringLiteral("ODBC"), QStringLiteral("ODBC"), 100, false, false, {}},
         {QStringLiteral("SERVER"), QStringLiteral("Servidor"), 100, false, false, {}},
         {QStringLiteral("DATABASE"), QStringLiteral("Base de Datos"), 100, false, false, {}},
         {QStringLiteral("USER"), QStringLiteral("Usuario"), 90, false, false, {}},
         {QStringLiteral("PASS"), QStringLiteral("Contraseña"), 90, false, true, {}}},
        {{QStringLiteral("RECIBO"), QStringLiteral("RECIBO"), 60, false, false, {}},
         {QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCIÓN"), 300, false, false, {}},
         {QStringLiteral("TIPO_SERV"), QStringLiteral("Servicio"), 200, false, false, servicios(host)}},
    };
    const char* names[3] = {"GridFirebird", "GridInformix", "GridRecibos"};
    Dataset* sets[3] = {m_ds.firebird, m_ds.informix, m_ds.recibos};
    for (int i = 0; i < 3; ++i) {
        const Table t = Table(i);
        m_models[i] = new DatasetModel(sets[i], this);
        m_models[i]->setColumns(columns[i]);
        // The rows keep their paths in the installation's portable form; the grid shows where
        // the databases are on this workstation, as the client opens them.
        if (t == Table::Firebird)
            m_models[i]->setColumnText(QStringLiteral("RUTA"),
                                       [](const QString& ruta) { return kadmo::Paths::resolve(ruta); });
        auto* g = new DBGrid(parent);
        g->setObjectName(QLatin1String(names[i]));
        g->setDatasetModel(m_models[i]);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // The right-clicked grid becomes the shown table before the menu opens, so the chosen
        // command acts on that grid. popup() returns at once; the command itself arrives later
        // through triggered. The point is in viewport coordinates, hence the mapping from the
        // viewport.
        connect(g, &QWidget::customContextMenuRequested, this, [this, g, t](const QPoint& at) {
            setShownTable(t);
            PopupMenu1->popup(g->viewport()->mapToGlobal(at));
        });
        connect(g, &QAbstractItemView::doubleClicked, this, [this, t] { gridDoubleClick(t); });
        g->setEnterHandler([this, t](const QModelIndex& at) { return enterOnCell(t, at.column()); });
        m_grids[i] = g;
        // The grids start in the locked state that noEditar() restores later.
        for (const QString& f : readOnlyInBrowse(t, host))
            m_models[i]->setColumnReadOnly(f, true);
    }

    SpinEdit3 = new QSpinBox(parent);
    SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
    SpinEdit3->setRange(0, kMaxRecibos);
    SpinEdit3->setReadOnly(true);
    SpinEdit3->setButtonSymbols(QAbstractSpinBox::NoButtons);

    PopupMenu1 = new QMenu(parent);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& caption, void (LocalRowsEditor::*slot)()) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Pop1 = add("Pop1", QStringLiteral("Agregar Registro"), &LocalRowsEditor::Pop1Click);
    Pop2 = add("Pop2", QStringLiteral("Borrar Registro"), &LocalRowsEditor::Pop2Click);
    Pop3 = add("Pop3", QStringLiteral("Cancelar Información"), &LocalRowsEditor::Pop3Click);
    Pop4 = add("Pop4", QStringLiteral("Editar Registro"), &LocalRowsEditor::Pop4Click);
    Pop5 = add("Pop5", QStringLiteral("Grabar Registro"), &LocalRowsEditor::Pop5Click);
    PopupMenu1->addSeparator();
    Pop6 = add("Pop6", QStringLiteral("Primer Registro"), &LocalRowsEditor::Pop6Click);
    Pop7 = add("Pop7", QStringLiteral("Registro Anterior"), &LocalRowsEditor::Pop7Click);
    Pop8 = add("Pop8", QStringLiteral("Registro Siguiente "), &LocalRowsEditor::Pop8Click);
    Pop9 = add("Pop9", QStringLiteral("Ultimo Registro"), &LocalRowsEditor::Pop9Click);
    PopupMenu1->addSeparator();
    Pop10 = add("Pop10", QStringLiteral("Subir Registro"), &LocalRowsEditor::Pop10Click);
    Pop11 = add("Pop11", QStringLiteral("Bajar Registro"), &LocalRowsEditor::Pop11Click);
    // While a row is edited the menu stays as edit mode left it: enabling the moves then
    // would post the row without the question.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        if (!Ban)
            BarPopupMenu1();
    });
    // No table is shown yet, so this first call disables every command and hides the two receipt
    // moves.
    BarPopupMenu1();
}

LocalRowsEditor::~LocalRowsEditor() = default;

DBGrid* LocalRowsEditor::grid(Table table) const { return table == Table::None ? nullptr : m_grids[idx(table)]; }

DatasetModel* LocalRowsEditor::model(Table table) const
{
    return table == Table::None ? nullptr : m_models[idx(table)];
}

Dataset* LocalRowsEditor::dataset(Table table) const
{
    switch (table) {
    case Table::Firebird:
        return m_ds.firebird;
    case Table::Informix:
        return m_ds.informix;
    case Table::Recibos:
        return m_ds.recibos;
    default:
        return nullptr;
    }
}

// During an edit only the table changes; recomputing the menu then would enable commands that
// editar() has turned off.
void LocalRowsEditor::setShownTable(Table table)
{
    m_shown = table;
    if (!Ban)
        BarPopupMenu1();
}

LocalRowsEditor::Table LocalRowsEditor::commandTable() const { return m_shown; }

kadmo::Connection* LocalRowsEditor::localConnection() const
{
    return m_ds.recibos ? m_ds.recibos->connection() : nullptr;
}

// ---------------------------------------------------------------- modes

void LocalRowsEditor::setEditableColumns(Table table, bool editable)
{
    DatasetModel* m = model(table);
    if (!m)
        return;
    // Each direction has its own list, so leaving edit mode does not simply undo what entering it
    // did.
    const QStringList fields = editable ? editableInEditMode(table, m_host) : readOnlyInBrowse(table, m_host);
    for (const QString& f : fields)
        m->setColumnReadOnly(f, !editable);
}

// Switches the user interface only; putting the dataset into edit or insert state is up to the
// caller. Of the menu, only cancel stays enabled. Save comes back when Enter on the number column
// passes the duplicate check in enterOnCell().
void LocalRowsEditor::editar(Table table)
{
    if (table == Table::None)
        return;
    Ban = true;
    m_editing = table;
    for (QAction* a : {Pop1, Pop2, Pop4, Pop5, Pop6, Pop7, Pop8, Pop9, Pop10, Pop11})
        a->setEnabled(false);
    Pop3->setEnabled(true);
    setEditableColumns(table, true);
    grid(table)->setCellSelection(true);
    // Column 0 is the number, already filled in for a new or existing row, so typing starts at the
    // next one.
    grid(table)->focusColumn(1);
}

// Leaves the dataset alone, so a caller that drops a typed row must cancel it first, as
// Pop3Click() does. Ban has to be cleared before the menu is recomputed, or cancel would stay
// enabled. Forgetting m_editNumber keeps the next row from being excused for this row's number.
void LocalRowsEditor::noEditar(Table table)
{
    Ban = false;
    m_editing = Table::None;
    m_editNumber = QVariant();
    if (table != Table::None) {
        grid(table)->setCellSelection(false);
        setEditableColumns(table, false);
    }
    BarPopupMenu1();
}

void LocalRowsEditor::BarPopupMenu1()
{
    const Table t = m_shown;
    Dataset* ds = dataset(t);
    // Adding needs only a table, since the first row of an empty one is added this way too; the
    // other commands need a row to act on.
    Pop1->setEnabled(t != Table::None);
    Pop10->setVisible(t == Table::Recibos);
    Pop11->setVisible(t == Table::Recibos);
    const bool rows = ds && ds->active() && !ds->isEmpty();
    for (QAction* a : {Pop2, Pop4, Pop6, Pop7, Pop8, Pop9, Pop10, Pop11})
        a->setEnabled(rows);
    Pop5->setEnabled(false);
    Pop3->setEnabled(rows && Ban);
    if (!rows)
        return;
    // The moves that lead nowhere are off; a single row is both the first and the last.
    const int position = ds->recNo();
    if (position <= 1) {
        Pop6->setEnabled(false);
        Pop7->setEnabled(false);
    }
    // On row 3 of 3, next and last go off while first and previous stay on. Pop10 and Pop11 are
    // not limited here, because moveReceipt() itself refuses to move past either end.
    if (position >= ds->recordCount()) {
        Pop8->setEnabled(false);
        Pop9->setEnabled(false);
    }
}

// ---------------------------------------------------------------- reading

void LocalRowsEditor::reopen(Table table)
{
    Dataset* ds = dataset(table);
    if (!ds)
        return;
    if (m_editing == table)
        noEditar(table);
    try {
        ds->reopen();
    } catch (const DbError& e) {
        report(lecturaFallida(table), e);
    }
}

void LocalRowsEditor::Recibos()
{
    reopen(Table::Recibos);
    // A missing dataset, or one that could not be reopened, counts as 0.
    SpinEdit3->setValue(m_ds.recibos && m_ds.recibos->active() ? m_ds.recibos->recordCount() : 0);
    if (!Ban)
        BarPopupMenu1();
}

void LocalRowsEditor::reopenConnectionRows()
{
    reopen(Table::Firebird);
    reopen(Table::Informix);
    // Ban may still be set here by a receipt row being edited, which the two calls above do not
    // end.
    if (!Ban)
        BarPopupMenu1();
}

int LocalRowsEditor::receiptCount() const { return SpinEdit3->value(); }

// Numbers 1, 2 and 5 propose 6: gaps are not filled. An empty or closed table proposes 1, and a
// null number counts as 0. Records are counted from 1.
int LocalRowsEditor::proposedNumber(Table table) const
{
    Dataset* ds = dataset(table);
    if (!ds || !ds->active())
        return 1;
    const int column = ds->fieldByName(numberField(table)).index();
    int highest = 0;
    for (int rec = 1; rec <= ds->recordCount(); ++rec)
        highest = std::max(highest, ds->valueAt(rec, column).toInt());
    return highest + 1;
}

// A null number is not taken; checkNumberForSave() reports it as missing. Without the scratch
// query nothing can be asked, and the answer is also false.
bool LocalRowsEditor::numberTaken(Table table, const QVariant& number) const
{
    if (!number.isValid() || number.isNull() || !m_ds.qry000)
        return false;
    // The row being edited keeps its own number.
    if (m_editNumber.isValid() && !m_editNumber.isNull() && m_editNumber.toInt() == number.toInt())
        return false;
    Dataset* q = m_ds.qry000;
    // For receipts the query reads "Select * from recibos Where recibo=:recibo". The same
    // lower-case name serves as column and as parameter, so paramByName() must get this string
    // too.
    const QString field = numberField(table).toLower();
    q->close();
    q->setSql(QStringLiteral("Select * from %1\nWhere %2=:%2").arg(tableName(table), field));
    kadmo::Param& p = q->paramByName(field);
    p.setDataType(kadmo::FieldType::SmallInt);
    p.setAsInteger(number.toInt());
    q->open();
    const bool found = !q->isEmpty();
    // The scratch query is shared by the checks of all three tables and is left closed after each
    // one.
    q->close();
    return found;
}

QString LocalRowsEditor::duplicateMessage(Table table) const
{
    if (table == Table::Recibos)
        return ReciboRegistrado;
    return m_host == Host::SetUp ? RegistroRegistrado : IndiceRegistrado;
}

// The tests run from cheap to costly, and the first that fails gives the only message. The lower
// limit holds for receipts alone: their number 0 is reserved for the swap in moveReceipt(), which
// looks the row up by it.
bool LocalRowsEditor::checkNumberForSave(Table table)
{
    Dataset* ds = dataset(table);
    const QVariant number = ds->fieldByName(numberField(table)).value();
    if (!number.isValid() || number.isNull()) {
        Messages::warning(table == Table::Recibos ? FaltaRecibo : m_host == Host::SetUp ? FaltaRegistro : FaltaIndice);
        return false;
    }
    if (table == Table::Recibos && number.toInt() < 1) {
        Messages::warning(ReciboInvalido);
        return false;
    }
    if (numberTaken(table, number)) {
        Messages::warning(duplicateMessage(table));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- commands

void LocalRowsEditor::Pop1Click()
{
    const Table t = commandTable();
    Dataset* ds = dataset(t);
    if (!ds)
        return;
    try {
        // Computed before append(), so the new blank row plays no part in the highest number.
        const int number = proposedNumber(t);
        grid(t)->setFocus();
        ds->append();
        // A new row has no stored number to keep, so numberTaken() must ask the database about any
        // number typed for it.
        m_editNumber = QVariant();
        model(t)->setColumnReadOnly(numberField(t), false);
        ds->fieldByName(numberField(t)).setAsInteger(number);
        // The number was written to the dataset directly and not typed in the grid, so the model
        // has to be told.
        model(t)->currentRowValuesChanged();
    } catch (const DbError& e) {
        report(QStringLiteral("No se pudo agregar el registro."), e);
        return;
    }
    // Reached only once the row exists; after a failure the menu and the locks stay as they were.
    editar(t);
}

void LocalRowsEditor::Pop4Click()
{
    const Table t = commandTable();
    Dataset* ds = dataset(t);
    // An empty dataset is accepted in insert state, since Pop5Click() comes back here with a row
    // that may be the table's first.
    if (!ds || !ds->active() || (ds->isEmpty() && ds->state() != DatasetState::Insert))
        return;
    // The stored number is read only from a row not yet being edited. If row 3 was renumbered to 5
    // and the save question answered with no, this runs again and m_editNumber must stay 3, not
    // become 5.
    if (ds->state() == DatasetState::Browse)
        m_editNumber = ds->fieldByName(numberField(t)).value();
    editar(t);
    try {
        ds->edit();
    } catch (const DbError& e) {
        report(QStringLiteral("No se pudo editar el registro."), e);
        noEditar(t);
    }
}

void LocalRowsEditor::gridDoubleClick(Table table)
{
    // In edit mode a double click opens the cell, nothing more.
    if (Ban)
        return;
    if (m_host == Host::SetUp) {
        // In the set-up program a double click on a grid that is not the shown one does nothing;
        // in the control panel it makes that grid the shown one.
        if (m_shown != table)
            return;
        grid(table)->setFocus();
        Pop4Click();
        // An existing row keeps its number; only an added row gets one typed.
        model(table)->setColumnReadOnly(numberField(table), true);
        return;
    }
    setShownTable(table);
    Pop4Click();
}

void LocalRowsEditor::Pop5Click()
{
    const Table t = commandTable();
    Dataset* ds = dataset(t);
    if (!ds || (ds->state() != DatasetState::Edit && ds->state() != DatasetState::Insert))
        return;
    if (!Messages::question(PreguntaGrabar)) {
        // A no to the question is not a cancel: the user goes back to the row with what was typed.
        Pop4Click();
        return;
    }
    const QString nf = numberField(t);
    // Taken before saving, because the reopen below loses the current row and RE is what finds it
    // again.
    RE = qint16(ds->fieldByName(nf).asInteger());
    if (!checkNumberForSave(t))
        return;
    try {
        ds->post();
        ds->applyUpdates();
    } catch (const DbError& e) {
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo grabar el registro"), e.message());
        // The row stays as it was typed, still to be saved or cancelled.
        try {
            // Browse state with updates pending means that post() went through but applyUpdates()
            // did not, so the row is put back into edit. Ban is still set, since noEditar() has
            // not run.
            if (ds->state() == DatasetState::Browse && ds->updatesPending())
                ds->edit();
        } catch (const DbError& again) {
            // Only logged, because the user has already been told that the save failed.
            qWarning("El registro no volvió a edición: %s", qPrintable(again.message()));
        }
        return;
    }
    noEditar(t);
    if (t == Table::Recibos)
        Recibos();
    else
        reopen(t);
    // The reopen may have failed, and then there are no rows to search.
    if (ds->active())
        ds->locate(nf, RE);
    // locate() may have changed the row, so the first and last limits are worked out again.
    BarPopupMenu1();
}

void LocalRowsEditor::Pop2Click()
{
    const Table t = commandTable();
    Dataset* ds = dataset(t);
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    if (!Messages::question(PreguntaBorrar)) {
        // Here a no does cancel, and also discards a row that was being edited.
        Pop3Click();
        return;
    }
    try {
        ds->remove();
        ds->applyUpdates();
    } catch (const DbError& e) {
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo borrar el registro"), e.message());
        // Takes the refused deletion out of the pending updates, or the next applyUpdates() would
        // try it again.
        ds->cancelUpdates();
        return;
    }
    // Recibos() reopens and also refreshes the receipt count; the connection rows have no count to
    // refresh.
    if (t == Table::Recibos) {
        noEditar(t);
        Recibos();
    } else {
        reopen(t);
        noEditar(t);
    }
}

void LocalRowsEditor::Pop3Click()
{
    const Table t = commandTable();
    Dataset* ds = dataset(t);
    if (!ds)
        return;
    if (ds->active()) {
        // cancel() drops the row being typed, and cancelUpdates() what was posted but not yet
        // applied. With a closed dataset only the edit mode is left.
        ds->cancel();
        ds->cancelUpdates();
    }
    noEditar(t);
}

void LocalRowsEditor::navigate(void (Dataset::*move)())
{
    if (Dataset* ds = dataset(commandTable()); ds && ds->active()) {
        try {
            (ds->*move)();
        } catch (const DbError& e) {
            report(QStringLiteral("No se pudo pasar al registro pedido."), e);
        }
    }
    // Done after a failed move too, so the menu matches the row that is really current.
    BarPopupMenu1();
}

void LocalRowsEditor::Pop6Click() { navigate(&Dataset::first); }

void LocalRowsEditor::Pop7Click() { navigate(&Dataset::prior); }

void LocalRowsEditor::Pop8Click() { navigate(&Dataset::next); }

void LocalRowsEditor::Pop9Click() { navigate(&Dataset::last); }

void LocalRowsEditor::Pop10Click() { moveReceipt(-1); }

void LocalRowsEditor::Pop11Click() { moveReceipt(+1); }

// Swaps the numbers of the current receipt and its neighbour: -1 moves up, +1 down. With receipts
// 1, 2 and 5 and the cursor on 5, moving up makes 5 into 0, then 2 into 5, then 0 into 2. A row
// being edited blocks the move, as does either end of the list.
void LocalRowsEditor::moveReceipt(int direction)
{
    if (commandTable() != Table::Recibos)
        return;
    Dataset* ds = m_ds.recibos;
    if (!ds || !ds->active() || ds->isEmpty() || ds->state() != DatasetState::Browse)
        return;
    const int position = ds->recNo();
    if ((direction < 0 && position <= 1) || (direction > 0 && position >= ds->recordCount()))
        return;
    const QString nf = numberField(Table::Recibos);
    const int moved = ds->fieldByName(nf).asInteger();
    // The neighbour in printing order, whatever its number (a deletion may have left a gap).
    const int neighbour = ds->valueAt(position + direction, nf).toInt();

    EditarRecibo();
    DBGrid* g = grid(Table::Recibos);
    // Keeps the grid from drawing the intermediate numbers. Both outcomes must reach the line that
    // turns updates on again.
    g->setUpdatesEnabled(false);
    // After the swap the moved row carries the neighbour's number, so that is the one to look for.
    RE = qint16(neighbour);
    kadmo::Connection* c = localConnection();
    // The swap goes through the temporary number 0; in one transaction, so no row is ever
    // left numbered 0.
    const bool own = c && !c->inTransaction();
    bool done = false;
    try {
        if (own)
            c->startTransaction();
        // One reference serves all three steps: it stands for the field of whichever row locate()
        // has made current.
        kadmo::Field& number = ds->fieldByName(nf);
        ds->edit();
        number.setAsInteger(0);
        ds->post();
        // Each step is applied before the next begins, so the number about to be given out is
        // already free in the database.
        ds->applyUpdates();
        if (!ds->locate(nf, neighbour))
            throw DbError(QStringLiteral("No se encontró el recibo %1.").arg(neighbour));
        ds->edit();
        number.setAsInteger(moved);
        ds->post();
        ds->applyUpdates();
        if (!ds->locate(nf, 0))
            throw DbError(QStringLiteral("No se encontró el recibo %1.").arg(moved));
        ds->edit();
        number.setAsInteger(neighbour);
        ds->post();
        ds->applyUpdates();
        if (own)
            c->commit();
        done = true;
    } catch (const DbError& e) {
        QString detalle = e.message();
        try {
            // The failure may have come between edit() and post(). This has its own catch so that
            // an error here does not skip the rollback.
            ds->cancel();
        } catch (const DbError& cancel) {
            qWarning("No se canceló la edición del recibo: %s", qPrintable(cancel.message()));
        }
        // Only a transaction begun here is rolled back here; one that was already running is left
        // to whoever started it.
        const bool deshecho = !own || kadmo::shell::deshacer(c, detalle);
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo mover la copia de recibo"), detalle, deshecho);
    }
    g->setUpdatesEnabled(true);
    // The row is looked for under its old number again when the swap did not complete.
    if (!done)
        RE = qint16(moved);
    noEditar(Table::Recibos);
    // Rows are read again in both cases, so the grid shows what the database holds and not the
    // half-done steps.
    Recibos();
    if (ds->active())
        ds->locate(nf, RE);
    BarPopupMenu1();
}

// Outside an edit, or on a grid other than the edited one, Enter just moves on. On the last column
// it saves, and on the number column it checks for duplicates before letting the focus go.
bool LocalRowsEditor::enterOnCell(Table table, int column)
{
    if (!Ban || table != m_editing)
        return true;
    Dataset* ds = dataset(table);
    const QString field = model(table)->fieldName(column);
    if (field.compare(lastField(table), Qt::CaseInsensitive) == 0) {
        Pop5Click();
        return false;
    }
    if (field.compare(numberField(table), Qt::CaseInsensitive) == 0) {
        try {
            const QVariant number = ds->fieldByName(field).value();
            if (numberTaken(table, number)) {
                // Emptying the cell keeps the rejected number from being saved later, since
                // checkNumberForSave() refuses a null.
                ds->fieldByName(field).clear();
                model(table)->currentRowValuesChanged();
                Messages::warning(duplicateMessage(table));
                return false;
            }
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar si el número ya está registrado."), e.message());
            return false;
        }
        // This turns save back on after editar() disabled it. An empty number gets here too, and
        // is caught when saving.
        Pop5->setEnabled(true);
    }
    return true;
}
