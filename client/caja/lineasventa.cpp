/*
 * Lets the cashier add, check, save and delete the lines of a sales note in a grid over the local
 * detallevtas table, and keeps the subtotal, discount and total below it. Adding a line turns on
 * Ban, which holds the grid on that row; Enter then leads from key to quantity, and to the price
 * when the concept has none, until grabar checks it all again and posts. Saving, deleting and
 * cancelling read the table again and end in NoEditar, which frees the grid, recomputes the totals
 * and emits totalesCambiados. The price list's current record is shared state: buscarPrecio moves
 * it and the code after it reads the concept from there. The discount comes from the window, where
 * CargarPrestacion puts it, so a new one shows in the totals at the next NoEditar.
 */
#include "client/caja/lineasventa.h"

#include "client/caja/contexto.h"
#include "client/caja/tfrm401_4.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include <functional>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

namespace {

// Also shown when a key was given but is no longer in the price list, not just when the key is
// empty.
const QString kClaveObligatoria
    = QStringLiteral("La clave es campo obligatorio, presione cualquier tecla para continuar.");
const QString kClaveRegistrada
    = QStringLiteral("La clave ya se encuentra registrada, presione cualquier tecla para continuar.");
const QString kCantidadObligatoria = QStringLiteral("Campo obligatorio, vuelva a intentar.");
const QString kPrecioCero
    = QStringLiteral("El precio debe ser mayor que cero, presione cualquier tecla para continuar.");

// Treatment concepts that may be paid only once per patient file.
bool esTratamientoUnico(int codigo)
{
    // These are values of the price list's CODIGO, not of the key CVE_PROD that the grid edits.
    // The run has a gap: 96032 falls to the default and may be paid again.
    switch (codigo) {
    case 96028:
    case 96029:
    case 96030:
    case 96031:
    case 96033:
    case 96034:
        return true;
    default:
        return false;
    }
}

// A null dataset counts as not editing, so callers can hand over the result of lineas() without
// testing it first.
bool enEdicion(const Dataset* ds)
{
    return ds && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert);
}

// Puts a space after the currency sign, so "$35.00" becomes "$ 35.00". Looking the sign up instead
// of taking position 0 copes with text in front of it, and text without a sign comes back
// unchanged.
QString conEspacio(Currency valor)
{
    // "$ #,##0.00"
    QString texto = valor.format();
    const int signo = int(texto.indexOf(QLatin1Char('$')));
    if (signo >= 0)
        texto.insert(signo + 1, QLatin1Char(' '));
    return texto;
}

// Gives a null icon when the picture is not on disk; the constructor tests for that and puts a
// sign on the button instead.
QIcon imagen(const QString& archivo)
{
    const QString ruta = kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\") + archivo);
    if (!QFile::exists(ruta))
        return QIcon();
    return QIcon(ruta);
}

// The grid's editors: the "Clave" drop-down over the price list, showing the description
// and the price of each concept, and the description in capitals.
class LineasDelegate : public kadmo::DBGridDelegate {
public:
    // `alCerrarClave` runs when the list closes on a key and says whether the key stands.
    LineasDelegate(QObject* parent, std::function<bool()> alCerrarClave)
        : kadmo::DBGridDelegate(parent), m_alCerrarClave(std::move(alCerrarClave))
    {}

    // The key column gets its own drop-down and the description a line edit that turns to capitals
    // while typing; the other columns this delegate serves keep the grid's usual editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == LineasVenta::ColClave)
            return crearLista(parent);
        QWidget* editor = kadmo::DBGridDelegate::createEditor(parent, option, index);
        if (index.column() == LineasVenta::ColDescripcion)
            if (auto* edit = qobject_cast<QLineEdit*>(editor))
                QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& texto) {
                    const QString mayusculas = texto.toUpper();
                    if (mayusculas != texto) {
                        // setText moves the cursor to the end, so its place is kept and put back;
                        // otherwise a letter typed in the middle of a word would throw the cashier
                        // to the end of it. setText does not emit textEdited, so this handler does
                        // not call itself.
                        const int cursor = edit->cursorPosition();
                        edit->setText(mayusculas);
                        edit->setCursorPosition(cursor);
                    }
                });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (index.column() == LineasVenta::ColClave) {
            if (auto* lista = qobject_cast<QComboBox*>(editor)) {
                const QVariant clave = index.data(Qt::EditRole);
                // An empty key, or one that is not in the list, leaves the drop-down with nothing
                // chosen (-1) instead of showing the first concept as if it had been picked.
                int en = -1;
                if (clave.isValid() && !clave.toString().isEmpty())
                    en = lista->findData(clave.toInt());
                lista->setCurrentIndex(en);
            }
            return;
        }
        kadmo::DBGridDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (index.column() == LineasVenta::ColClave) {
            auto* lista = qobject_cast<QComboBox*>(editor);
            // With nothing chosen the field is left as it is; closing the editor does not wipe a
            // key.
            if (!lista || lista->currentIndex() < 0)
                return;
            const QVariant clave = lista->currentData();
            // Writing the same key again would count as a change to the line, so it is skipped.
            // The comparison is by text because the list holds an int and the field may hand back
            // another type.
            if (clave.toString() == index.data(Qt::EditRole).toString())
                return;
            model->setData(index, clave, Qt::EditRole);
            return;
        }
        // Capitals are applied once more on the way to the field, for text that got into the
        // editor without being typed, which textEdited does not report.
        if (index.column() == LineasVenta::ColDescripcion)
            if (auto* edit = qobject_cast<QLineEdit*>(editor))
                edit->setText(edit->text().toUpper());
        kadmo::DBGridDelegate::setModelData(editor, model, index);
    }

private:
    // Builds a fresh list each time the key cell is opened, so it shows the price list as it is at
    // that moment. When the price list is missing or closed the drop-down is simply empty.
    QWidget* crearLista(QWidget* parent) const
    {
        auto* lista = new kadmo::DBGridList(parent);
        auto* modelo = new QStandardItemModel(0, 3, lista);
        modelo->setHorizontalHeaderLabels(
            {QStringLiteral("Clave"), QStringLiteral("Descripción"), QStringLiteral("Precio")});
        if (Dataset* precios = DMIngresosCaja ? DMIngresosCaja->ListaPrecios : nullptr; precios && precios->active()) {
            // Records are numbered from 1 up to and including recordCount().
            for (int rec = 1; rec <= precios->recordCount(); ++rec) {
                const int clave = precios->valueAt(rec, QStringLiteral("CVE_PROD")).toInt();
                auto* itemClave = new QStandardItem(QString::number(clave));
                // The key goes under UserRole as a number: setEditorData finds the row by it with
                // findData, and setModelData reads it back through currentData.
                itemClave->setData(clave, Qt::UserRole);
                auto* itemDescr
                    = new QStandardItem(precios->valueAt(rec, QStringLiteral("DESCR")).toString().trimmed());
                auto* itemPrecio = new QStandardItem(
                    Currency::fromDouble(precios->valueAt(rec, QStringLiteral("MENUDEO")).toDouble()).format());
                itemPrecio->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                modelo->appendRow({itemClave, itemDescr, itemPrecio});
            }
        }
        lista->setModel(modelo);
        // The closed drop-down shows column 0, the key, while the open table hides that column and
        // shows description and price.
        lista->setModelColumn(0);
        auto* vista = new QTableView(lista);
        vista->setSelectionBehavior(QAbstractItemView::SelectRows);
        vista->verticalHeader()->hide();
        vista->horizontalHeader()->setStretchLastSection(true);
        lista->setView(vista);
        // Columns can be hidden and sized only after setView, which gives the table the combo's
        // model; before that it has no columns.
        vista->setColumnHidden(0, true);
        vista->setColumnWidth(1, 260);
        vista->setMinimumWidth(360);
        // The combo sizes its pop-up for a list, not for a table with a header: without a
        // height of its own only the header shows.
        const int filas = std::max(1, std::min(int(modelo->rowCount()), 10));
        vista->setMinimumHeight(vista->horizontalHeader()->sizeHint().height()
                                + filas * vista->verticalHeader()->defaultSectionSize() + 2 * vista->frameWidth());
        auto alCerrar = m_alCerrarClave;
        // createEditor is const but the delegate's signals are not, hence the cast; the delegate
        // is only used to emit them.
        auto* delegado = const_cast<LineasDelegate*>(this);
        QObject::connect(lista, &QComboBox::activated, lista, [delegado, lista, alCerrar](int) {
            // The order matters: commitData first writes the chosen key into the line, because the
            // check that follows reads it from the dataset and not from the list. Only a key that
            // stands closes the editor; after a rejected one the list stays in the cell for
            // another choice.
            emit delegado->commitData(lista);
            const bool queda = !alCerrar || alCerrar();
            // The concept chosen in the open list is the cashier's Enter on the key: the next
            // digits are the quantity, not a search in a list still open on the key.
            if (queda && lista->closedOnChoice())
                emit delegado->closeEditor(lista, QAbstractItemDelegate::SubmitModelCache);
        });
        return lista;
    }

    // May be empty, in which case a key chosen in the list stands without a check.
    std::function<bool()> m_alCerrarClave;
};

// The price and the total of a line show as money does everywhere else, "$35.00"; the
// editor still takes the plain number.
class DineroDelegate : public kadmo::DBGridDelegate {
public:
    using kadmo::DBGridDelegate::DBGridDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // The value is read from its text, so "35.5" shows as "$35.50"; text that is not a number,
        // such as an empty cell, goes to the normal display instead of showing as zero.
        bool numero = false;
        const double importe = value.toString().toDouble(&numero);
        if (!numero)
            return kadmo::DBGridDelegate::displayText(value, locale);
        return Currency::fromDouble(importe).format();
    }
};

} // namespace

// ---------------------------------------------------------------- window view

std::optional<int> VentanaLineas::edadExpediente() const
{
    // Without an open patient file there is no age, which is different from age 0:
    // CargarPrestacion then skips the age rules and keeps the class's own percentage.
    if (!DMOdonto || !DMOdonto->Expe || !DMOdonto->Expe->active() || DMOdonto->Expe->isEmpty())
        return std::nullopt;
    return DMOdonto->Expe->fieldByName(QStringLiteral("EDAD")).asInteger();
}

// ---------------------------------------------------------------- widget

namespace {
// The widget's height as designed, and the fewest pixels of grid left when it is shorter.
constexpr int kAltoDisenado = 262;
constexpr int kAltoMinimoGrid = 70;
} // namespace

// Places everything at the coordinates of the 262-pixel design; acomodar shifts them when the real
// height differs. The model is prepared before the subtotal labels exist, and actualizarPie comes
// last because it writes to them.
LineasVenta::LineasVenta(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LineasVenta"));

    auto boton = [this](const char* nombre, const QString& texto, const QString& archivo, int x, const QString& signo) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(texto);
        b->setToolTip(texto);
        b->setAccessibleName(texto);
        const QIcon icono = imagen(archivo);
        if (!icono.isNull()) {
            b->setIcon(icono);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            // Without its picture a 25-pixel button cannot show its caption: a sign says it.
            b->setText(signo);
        }
        b->setGeometry(x, 1, 25, 25);
        // All four buttons start disabled. NoEditar is what enables the add button, so the window
        // has to bring the widget to that state before a line can be added.
        b->setEnabled(false);
        return b;
    };
    SpeedButton1 = boton("SpeedButton1", QStringLiteral("Agregar Registro"), QStringLiteral("insert.bmp"), 2,
                         QStringLiteral("+"));
    SpeedButton2 = boton("SpeedButton2", QStringLiteral("Borrar Registro"), QStringLiteral("delete.bmp"), 28,
                         QStringLiteral("\u2212"));
    SpeedButton3 = boton("SpeedButton3", QStringLiteral("Grabar Información"), QStringLiteral("36.bmp"), 54,
                         QStringLiteral("\u2713"));
    SpeedButton4 = boton("SpeedButton4", QStringLiteral("Cancelar Registro"), QStringLiteral("undo.bmp"), 80,
                         QStringLiteral("\u21B6"));
    connect(SpeedButton1, &QToolButton::clicked, this, &LineasVenta::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &LineasVenta::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &LineasVenta::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &LineasVenta::SpeedButton4Click);

    DBGrid1 = new kadmo::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 28, 620, 161);
    // Tells the drop-down whether the key stands: ClaveCloseUp clears CVE_PROD when it rejects the
    // concept, so a key that is still there has passed. The line must also still be in edit.
    DBGrid1->setItemDelegate(new LineasDelegate(DBGrid1, [this] {
        ClaveCloseUp();
        Dataset* ds = lineas();
        return enEdicion(ds) && !ds->fieldByName(QStringLiteral("CVE_PROD")).isNull();
    }));
    auto* dinero = new DineroDelegate(DBGrid1);
    // A column's own delegate takes precedence over the grid's, so LineasDelegate does not serve
    // the price and the total.
    DBGrid1->setItemDelegateForColumn(ColPrecio, dinero);
    DBGrid1->setItemDelegateForColumn(ColTotal, dinero);
    DBGrid1->setEnterHandler([this](const QModelIndex&) { return GridKeyEnter(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { GridDblClick(); });
    DBGrid1->setTabKeyNavigation(false);
    // Both are watched because keys arrive at the grid itself and mouse presses at its viewport;
    // eventFilter needs the two to hold the cashier on the line being added.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    prepararModelo();

    PanelSubtotal = new QFrame(this);
    PanelSubtotal->setObjectName(QStringLiteral("PanelSubtotal"));
    PanelSubtotal->setFrameShape(QFrame::StyledPanel);
    PanelSubtotal->setGeometry(0, 189, 620, 22);
    auto* tituloSubtotal = new QLabel(QStringLiteral("SubTotal"), PanelSubtotal);
    tituloSubtotal->setGeometry(330, 3, 60, 16);
    LabelSubtotal = new QLabel(PanelSubtotal);
    LabelSubtotal->setObjectName(QStringLiteral("LabelSubtotal"));
    LabelSubtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelSubtotal->setGeometry(390, 3, 100, 16);
    auto* tituloAnticipo = new QLabel(QStringLiteral("Anticipo"), PanelSubtotal);
    tituloAnticipo->setGeometry(500, 3, 50, 16);
    LabelAnticipo = new QLabel(PanelSubtotal);
    LabelAnticipo->setObjectName(QStringLiteral("LabelAnticipo"));
    LabelAnticipo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelAnticipo->setGeometry(520, 3, 96, 16);

    auto importe = [this](const char* nombre, int x) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        e->setReadOnly(true);
        // Totals are read, not typed: Tab goes past them from the lines to the buttons.
        e->setFocusPolicy(Qt::ClickFocus);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setGeometry(x, 236, 110, 22);
        return e;
    };
    Label15 = new QLabel(QStringLiteral("Prestación"), this);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setGeometry(250, 216, 120, 18);
    auto* tituloIva = new QLabel(QStringLiteral("IVA"), this);
    tituloIva->setGeometry(380, 216, 110, 18);
    auto* tituloTotal = new QLabel(QStringLiteral("Importe Total"), this);
    tituloTotal->setGeometry(500, 216, 110, 18);
    CEdit1 = importe("CEdit1", 250);
    CEdit2 = importe("CEdit2", 380);
    CEdit3 = importe("CEdit3", 500);
    // The designed height of each piece is remembered, not its current one, so acomodar always
    // counts from the design and repeated resizing does not make the footer drift.
    for (QWidget* w : std::initializer_list<QWidget*>{Label15, tituloIva, tituloTotal, CEdit1, CEdit2, CEdit3})
        m_pie.append({w, w->y()});
    // The grid gives up its rows, down to a few, before the totals go under what follows the
    // lines in the window (an employee's or a student's rows above take the height).
    setMinimumSize(620, kAltoDisenado - (m_altoGrid - kAltoMinimoGrid));

    mostrarImporte(CEdit1, m_prestacion);
    mostrarImporte(CEdit2, m_iva);
    mostrarImporte(CEdit3, m_importeTotal);
    actualizarPie();
}

LineasVenta::~LineasVenta() = default;

void LineasVenta::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    acomodar();
}

// Both values are for the designed height; acomodar adds the difference to the real one. Without
// the advance the grid starts at 28 and is 161 high, so the subtotal begins right under it at 189.
// With it, grid and subtotal move up to leave room below.
void LineasVenta::acomodarAnticipo(bool visible)
{
    m_altoGrid = visible ? 128 : 161;
    m_arribaSubtotal = visible ? 154 : 189;
    acomodar();
}

// Gives the whole difference in height to the grid and moves what is below it by the same amount.
// At a height of 300 the difference is 38: a grid of 161 grows to 199, the subtotal goes from 189
// to 227 and the amounts from 236 to 274. At 171 the difference is -91 and the grid is down to its
// minimum of 70.
void LineasVenta::acomodar()
{
    const int diferencia = height() - kAltoDisenado;
    DBGrid1->setGeometry(0, DBGrid1->y(), width(), std::max(kAltoMinimoGrid, m_altoGrid + diferencia));
    PanelSubtotal->setGeometry(0, m_arribaSubtotal + diferencia, width(), PanelSubtotal->height());
    for (const auto& [w, y] : m_pie)
        w->move(w->x(), y + diferencia);
}

Dataset* LineasVenta::lineas() const { return DMLocal ? DMLocal->FBDetalleVtas : nullptr; }

void LineasVenta::prepararModelo()
{
    // Can be called again at no cost: it does its work once, and does nothing while the local data
    // module is not there. That is why LimpiarTabla and SpeedButton1Click call it too, in case the
    // constructor came too early.
    if (DBDetallevtas || !lineas())
        return;
    DBDetallevtas = new kadmo::DatasetModel(lineas(), this);
    DBDetallevtas->setObjectName(QStringLiteral("DBDetallevtas"));
    // The order has to match the Col constants, which address these columns by position. The field
    // names matter as well: GridKeyEnter picks its check by "LKClave", "CANT" and "PRECIO".
    DBDetallevtas->setColumns({
        {QStringLiteral("LKClave"), QStringLiteral("Clave"), 50, false, false, {}},
        {QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción"), 300, false, false, {}},
        {QStringLiteral("CANT"), QStringLiteral("Cant"), 45, false, false, {}},
        {QStringLiteral("PRECIO"), QStringLiteral("Precio"), 90, false, false, {}},
        {QStringLiteral("TOTAL"), QStringLiteral("Total"), 100, true, false, {}},
        {QStringLiteral("PORCENTAJE"), QStringLiteral("Anticipo"), 0, true, false, {}},
    });
    DBGrid1->setDatasetModel(DBDetallevtas);
    DBGrid1->setColumnHidden(ColPorcentaje, true);
    // The footer follows the table whoever changes it (the payment-form dialog writes the
    // advance shares).
    for (auto senal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterPost, &Dataset::afterDelete})
        connect(lineas(), senal, this, [this] {
            // These signals are connected before the constructor has created the labels, so one
            // that came in between has nothing to write to.
            if (LabelSubtotal)
                actualizarPie();
        });
}

void LineasVenta::reabrir()
{
    Dataset* ds = lineas();
    if (!ds)
        return;
    // The table is read as saved: a line still being typed is given up, as it always was.
    ds->cancel();
    // Reading the table again loses the current record; a caller that needs a given line has to
    // locate it afterwards, as grabar does with the key.
    ds->close();
    ds->open();
}

// Empties the table with one SQL statement while the dataset is closed, then opens it again on the
// empty table. The three amounts at the bottom and the add button are not touched here; NoEditar
// sets those. Database errors are not caught, so they reach the caller.
void LineasVenta::LimpiarTabla()
{
    prepararModelo();
    Dataset* ds = lineas();
    if (!ds || !DMLocal->Qry000)
        return;
    Ban = false;
    DBGrid1->setCellSelection(false);
    // Every line goes, the one being typed too.
    ds->cancel();
    ds->close();
    DMLocal->Qry000->close();
    DMLocal->Qry000->setSql(QStringLiteral("Delete from detallevtas"));
    DMLocal->Qry000->execSql();
    ds->open();
    SpeedButton2->setEnabled(false);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    actualizarPie();
}

// Puts the widget in the state for writing one line, with cancel as the way out. The save button
// is left alone: enterClave enables it once a key has passed its checks.
void LineasVenta::Editar()
{
    Ban = true;
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    SpeedButton4->setEnabled(true);
    DBGrid1->setCellSelection(true);
    // Tab walks the cells of the line being written; otherwise it leaves the grid, which
    // would keep it going round its cells for ever.
    DBGrid1->setTabKeyNavigation(true);
}

// Brings buttons, totals and the window's register button in line with what the table holds now.
// It is the common end of saving, deleting and cancelling, and can be called when nothing was
// being edited.
void LineasVenta::NoEditar()
{
    Ban = false;
    DBGrid1->setCellSelection(false);
    DBGrid1->setTabKeyNavigation(false);
    SpeedButton1->setEnabled(true);
    SpeedButton3->setEnabled(false);
    SpeedButton4->setEnabled(false);
    actualizarPie();
    if (tieneLineas()) {
        SpeedButton2->setEnabled(true);
        if (m_ventana)
            m_ventana->registrarHabilitado(true);
        const Currency suma = subtotal();
        // Without a window there is no discount. With lines adding up to $200.00 and a discount of
        // 25, the benefit is $50.00 and the total $150.00; a discount below 1 makes the total
        // equal to the sum. IVA is reset only when no lines are left.
        const int descuento = m_ventana ? m_ventana->descuento() : 0;
        if (descuento < 1) {
            setPrestacion(Currency());
            setImporteTotal(suma);
        } else {
            const Currency beneficio = suma.percentOf(descuento);
            setPrestacion(beneficio);
            setImporteTotal(suma - beneficio);
        }
    } else {
        setPrestacion(Currency());
        setIva(Currency());
        setImporteTotal(Currency());
        SpeedButton2->setEnabled(false);
        if (m_ventana)
            m_ventana->registrarHabilitado(false);
    }
    // Emitted last, so that a listener reads amounts and buttons that already agree.
    emit totalesCambiados();
}

// Finds the discount percentage for the window's class and product type. The class's own
// percentage is the start; when the class has a benefit record and the patient's age is known, the
// rules by age can keep it, replace it or bring it to 0.
void LineasVenta::CargarPrestacion()
{
    if (!m_ventana || !DMIngresosCaja)
        return;
    const int tipo = m_ventana->tipoProd();
    const int presta = m_ventana->presta();

    // The class's own discount in this sales area (and care centre, where the query asks).
    auto porcentajeDeClase = [tipo](int clase) {
        // The same dataset serves both calls of this lambda, so it is closed before it gets new
        // parameters and the percentage is returned as a plain number. No record means no
        // discount.
        Dataset* ds = DMIngresosCaja->Prestacionxserv1;
        ds->close();
        ds->setParams({{QStringLiteral("TIPO"), tipo}, {QStringLiteral("PRESTACION"), clase}});
        if (kadmo::Param* centro = ds->findParam(QStringLiteral("CENTRO")))
            centro->setValue(QString(caja::login().Cent));
        ds->open();
        return ds->isEmpty() ? 0 : ds->fieldByName(QStringLiteral("PORCENT")).asInteger();
    };

    int descuento = 0;
    try {
        descuento = porcentajeDeClase(presta);

        Dataset* beneficio = DMIngresosCaja->PrestacionBeneficio;
        beneficio->reopen({{QStringLiteral("PRESTACION"), presta}});
        const std::optional<int> edad = m_ventana->edadExpediente();
        if (!beneficio->isEmpty() && edad && DMOdonto) {
            Dataset* xserv = DMOdonto->Prestacionxserv2;
            xserv->close();
            // BENEFICIARIO holds the class number as one character.
            xserv->setParams(
                {{QStringLiteral("TIPO_PROD"), tipo}, {QStringLiteral("PRESTA"), QString::number(presta)}});
            if (kadmo::Param* centro = xserv->findParam(QStringLiteral("CENTRO")))
                centro->setValue(QString(caja::login().Cent));
            xserv->open();
            // No record for this type and class means no discount at all. With one, a patient
            // under 18 keeps the percentage already read, without a question.
            if (xserv->isEmpty()) {
                descuento = 0;
            } else if (*edad >= 18) {
                // The limit itself is still inside: with a limit of 25, a patient of 26 gets 0,
                // while one of 25 leads to the question. Only a yes gives a discount, and then it
                // is the percentage of the class named in the benefit record.
                const int limite = xserv->fieldByName(QStringLiteral("EDAD")).asInteger();
                if (limite < *edad)
                    descuento = 0;
                else if (Messages::question(QStringLiteral("¿Esta estudiando?")))
                    descuento = porcentajeDeClase(beneficio->fieldByName(QStringLiteral("PRESTACION")).asInteger());
                else
                    descuento = 0;
            }
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer de la base de datos el descuento de la prestación; la nota "
                                         "queda sin descuento."),
                          e.message());
        // A failure may come after the first percentage was read, so it is set back to 0 to match
        // what the message says.
        descuento = 0;
    }
    // The amounts on screen do not change here; NoEditar applies the new percentage to them.
    m_ventana->setDescuento(descuento);
    Label15->setText(descuento < 1 ? QStringLiteral("Prestación")
                                   : QStringLiteral("Prestación ") + QString::number(descuento) + QStringLiteral(" %"));
}

// Adds one column over all lines. A closed table or an unknown field gives zero, and empty values
// are skipped. Each value becomes Currency before it is added, so the sum is made in money and not
// in floating point.
Currency LineasVenta::sumaDe(const QString& campo) const
{
    Dataset* ds = lineas();
    Currency suma;
    if (!ds || !ds->active() || !ds->findField(campo))
        return suma;
    for (int rec = 1; rec <= ds->recordCount(); ++rec) {
        const QVariant v = ds->valueAt(rec, campo);
        if (v.isValid() && !v.isNull())
            suma += Currency::fromDouble(v.toDouble());
    }
    return suma;
}

Currency LineasVenta::subtotal() const { return sumaDe(QStringLiteral("TOTAL")); }

// Despite the field's name, the values in PORCENTAJE are added up and shown as money, not as a
// percentage.
Currency LineasVenta::anticipoLineas() const { return sumaDe(QStringLiteral("PORCENTAJE")); }

bool LineasVenta::tieneLineas() const
{
    const Dataset* ds = lineas();
    return ds && ds->active() && ds->recordCount() > 0;
}

void LineasVenta::actualizarPie()
{
    LabelSubtotal->setText(subtotal().format());
    LabelAnticipo->setText(conEspacio(anticipoLineas()));
}

// This setter and the two after it only store and show their own amount. None recomputes the
// others or emits totalesCambiados, so the caller keeps the three consistent, as NoEditar does.
void LineasVenta::setPrestacion(Currency valor)
{
    m_prestacion = valor;
    mostrarImporte(CEdit1, valor);
}

void LineasVenta::setIva(Currency valor)
{
    m_iva = valor;
    mostrarImporte(CEdit2, valor);
}

void LineasVenta::setImporteTotal(Currency valor)
{
    m_importeTotal = valor;
    mostrarImporte(CEdit3, valor);
}

QString LineasVenta::etiquetaPrestacion() const { return Label15->text(); }

void LineasVenta::mostrarImporte(QLineEdit* edit, Currency valor) { edit->setText(valor.format()); }

// ---------------------------------------------------------------- line buttons

void LineasVenta::SpeedButton1Click()
{
    // Adds an empty line and starts its editing. A line already open makes it return at once, so
    // that line is not saved by the append without its checks.
    prepararModelo();
    Dataset* ds = lineas();
    if (!ds || !m_ventana || enEdicion(ds))
        return;
    // The note cannot be registered, nor its service changed, while a line is half written: the
    // line takes its TIPO_PROD from the service chosen now.
    m_ventana->registrarHabilitado(false);
    m_ventana->serviciosHabilitados(false);
    try {
        if (!ds->active())
            ds->open();
        ds->append();
        // These three fields are not columns of the grid, so the cashier cannot fill them; they
        // have to be set when the line is created.
        ds->fieldByName(QStringLiteral("NUM_CAJA")).setValue(int(caja::login().Caja));
        ds->fieldByName(QStringLiteral("NOTA_VTA")).setValue(m_ventana->nota());
        ds->fieldByName(QStringLiteral("TIPO_PROD")).setValue(m_ventana->tipoProd());
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo agregar un concepto a la nota."), e.message());
        return;
    }
    Editar();
    DBGrid1->focusColumn(ColClave);
}

void LineasVenta::SpeedButton2Click()
{
    Dataset* ds = lineas();
    if (!ds || !ds->active() || ds->isEmpty() || enEdicion(ds))
        return;
    // The line is part of the note being typed: Enter pressed out of habit keeps it.
    if (Messages::questionNo(QStringLiteral("¿Desea borrar este concepto?"))) {
        try {
            ds->remove();
            // A removal that is still pending has to be applied before reabrir closes the table
            // and reads it again.
            if (ds->updatesPending())
                ds->applyUpdates();
            reabrir();
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo borrar el concepto de la nota."), e.message());
        }
    }
    NoEditar();
}

void LineasVenta::SpeedButton3Click() { grabar(); }

void LineasVenta::SpeedButton4Click()
{
    Dataset* ds = lineas();
    if (!ds)
        return;
    try {
        if (ds->active()) {
            // First the line being typed is given up, then the changes posted but not yet applied;
            // after that the table is read again as it was saved.
            ds->cancel();
            ds->cancelUpdates();
        }
        reabrir();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron descartar los cambios del concepto."), e.message());
    }
    // Services can be chosen again only when the note is left without lines; lines already saved
    // carry the product type of the service they were added under.
    if (!tieneLineas() && m_ventana)
        m_ventana->serviciosHabilitados(true);
    NoEditar();
    SpeedButton1->setFocus();
}

// ---------------------------------------------------------------- grid

bool LineasVenta::eventFilter(QObject* watched, QEvent* event)
{
    // While a line is being added the grid stays on it: moving to another row would save
    // the new line without its checks.
    if (Ban && DBGrid1 && DBDetallevtas) {
        const int fila = DBGrid1->currentIndex().row();
        if (watched == DBGrid1->viewport()
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
            const QModelIndex en = DBGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Clicks on another cell of the same row pass, so the cashier can still go between
            // key, quantity and price with the mouse. Returning true swallows the event.
            if (en.isValid() && en.row() != fila)
                return true;
        }
        if ((watched == DBGrid1 || watched == DBGrid1->viewport()) && event->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(event);
            const int columna = DBGrid1->currentIndex().column();
            switch (tecla->key()) {
            // These keys would change the row.
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return true;
            case Qt::Key_Home:
            case Qt::Key_End:
                // Plain Home and End stay inside the row and are let through; with Ctrl they jump
                // to the first or last row.
                if (tecla->modifiers() & Qt::ControlModifier)
                    return true;
                break;
            case Qt::Key_Tab:
                // The total is the last visible column, so Tab from there would go on to the next
                // row. Shift+Tab from the key would go back to the previous one in the same way.
                if (columna >= ColTotal)
                    return true;
                break;
            case Qt::Key_Backtab:
                if (columna <= ColClave)
                    return true;
                break;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Writes what is typed in the open cell to the dataset without closing the editor. GridKeyEnter
// and grabar need this first, since until then the fields still hold the old values and the checks
// would look at those.
void LineasVenta::confirmarEditor()
{
    const QModelIndex actual = DBGrid1->currentIndex();
    if (!actual.isValid())
        return;
    if (QWidget* editor = DBGrid1->indexWidget(actual))
        emit DBGrid1->itemDelegateForIndex(actual)->commitData(editor);
}

// The grid's Enter handler. True lets the grid make its normal step to the next cell; false means
// the focus was already decided here, which covers both a rejected value and a check that moved on
// by itself. Columns without a check of their own answer true.
bool LineasVenta::GridKeyEnter()
{
    confirmarEditor();
    Dataset* ds = lineas();
    // Only a line being added or edited is checked; browsing just walks the cells.
    if (!enEdicion(ds) || !DBDetallevtas)
        return true;
    const QString campo = DBDetallevtas->fieldName(DBGrid1->currentIndex().column());
    try {
        if (campo == QLatin1String("LKClave"))
            return enterClave();
        if (campo == QLatin1String("CANT"))
            return enterCant();
        if (campo == QLatin1String("PRECIO"))
            return enterPrecio();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo revisar el concepto; no se guardó ningún cambio."), e.message());
        return false;
    }
    return true;
}

// Besides answering whether the key is in the list, it leaves the price list on that concept.
// Callers rely on this and read CODIGO, DESCR and the rest from the current record, so call it
// again before reading if something may have moved it.
bool LineasVenta::buscarPrecio(const QVariant& clave)
{
    Dataset* precios = DMIngresosCaja ? DMIngresosCaja->ListaPrecios : nullptr;
    if (!precios || !precios->active() || clave.isNull() || !clave.isValid())
        return false;
    return precios->locate(QStringLiteral("CVE_PROD"), clave);
}

void LineasVenta::limpiarClave()
{
    Dataset* ds = lineas();
    if (!enEdicion(ds))
        return;
    // Only the key is cleared. Description, price and CODIGO copied for an earlier concept stay in
    // the line until the next accepted key overwrites them.
    ds->fieldByName(QStringLiteral("CVE_PROD")).clear();
    if (DBDetallevtas)
        DBDetallevtas->currentRowValuesChanged();
}

// Checks the line's key in this order: age group, presence, repetition, price list. A failed check
// warns, puts the focus back on the key and returns false. With `copiar` the concept's data is
// then copied into the line. The dataset must be in edit; after true, the price list stands on the
// concept.
bool LineasVenta::revisarClave(bool copiar)
{
    Dataset* ds = lineas();
    const QVariant clave = ds->fieldByName(QStringLiteral("CVE_PROD")).value();
    const bool conClave = clave.isValid() && !clave.isNull();

    // The opening of a file: the concept must be the one of the patient's age group.
    if (conClave && m_ventana && m_ventana->dirigidoa() == QLatin1String("AE")
        && liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("validaedad"))) {
        const std::optional<int> edad = m_ventana->edadApertura();
        // With no age, or a key that is not in the list, this check is skipped; the later ones
        // still deal with the key.
        if (edad && buscarPrecio(clave)) {
            const bool infantil = DMIngresosCaja->ListaPrecios->fieldByName(QStringLiteral("DESCR"))
                                      .asString()
                                      .contains(QLatin1String("INFANTIL"));
            QString aviso;
            // Age 13 is the last one that takes the INFANTIL concept: at 13 one without that word
            // is rejected, at 14 one with it. The word is looked for in capitals, just as written
            // here.
            if (*edad > 13 && infantil)
                aviso = QStringLiteral("El concepto de INFANTIL no corresponde a la edad de ");
            else if (*edad <= 13 && !infantil)
                aviso = QStringLiteral("El concepto de ADULTO no corresponde a la edad de ");
            if (!aviso.isEmpty()) {
                Messages::warning(aviso + QString::number(*edad) + QStringLiteral(" años, vuelva a intentar"));
                limpiarClave();
                DBGrid1->focusColumn(ColClave);
                return false;
            }
        }
    }

    if (!conClave) {
        cve_prod = 0;
        Messages::warning(kClaveObligatoria);
        DBGrid1->focusColumn(ColClave);
        return false;
    }
    cve_prod = clave.toInt();

    // The same concept only once per note.
    bool repetida = false;
    {
        // The query looks at the saved table. A line being added is not there until grabar posts
        // it, so it does not find itself.
        Dataset* qry = DMLocal->Qry000;
        qry->setSql(QStringLiteral("Select * from detallevtas Where cve_prod=:cve_prod"));
        qry->reopen({{QStringLiteral("cve_prod"), cve_prod}});
        repetida = !qry->isEmpty();
        qry->close();
    }
    if (repetida) {
        limpiarClave();
        Messages::warning(kClaveRegistrada);
        DBGrid1->focusColumn(ColClave);
        return false;
    }

    if (!buscarPrecio(clave)) {
        // The key is no longer in the sales area's price list.
        limpiarClave();
        Messages::warning(kClaveObligatoria);
        DBGrid1->focusColumn(ColClave);
        return false;
    }
    // Copying replaces the description and price the cashier may have changed by hand, so grabar
    // asks for it only when the line does not already belong to this concept.
    if (copiar) {
        Dataset* precios = DMIngresosCaja->ListaPrecios;
        auto copia = [&](const char* destino, const char* origen) {
            ds->fieldByName(QLatin1String(destino)).setValue(precios->fieldByName(QLatin1String(origen)).value());
        };
        copia("CODIGO", "CODIGO");
        copia("DESCRIPCION", "DESCR");
        copia("PRECIO", "MENUDEO");
        // A concept whose PROG is blank or only spaces takes the Prog of the current login.
        const QString prog = precios->fieldByName(QStringLiteral("PROG")).asString().trimmed();
        ds->fieldByName(QStringLiteral("PROG")).setValue(prog.isEmpty() ? QString(caja::login().Prog) : prog);
        copia("SUBSUBCTA", "SUBSUBCTA");
        copia("CLAVEPRODSERV", "CLAVEPRODSERV");
        copia("NOMENCLATURA", "NOMENCLATURA");
        if (DBDetallevtas)
            DBDetallevtas->currentRowValuesChanged();
    }
    return true;
}

// Returns false even when the key is good, because it moves the focus itself; true would let the
// grid take a further step beyond the quantity.
bool LineasVenta::enterClave()
{
    if (!revisarClave(true))
        return false;
    SpeedButton3->setEnabled(true);
    // The concept comes with its description; what the cashier types next is how many.
    DBGrid1->focusColumn(ColCant);
    return false;
}

bool LineasVenta::enterCant()
{
    Dataset* ds = lineas();
    if (ds->fieldByName(QStringLiteral("CANT")).asInteger() <= 0) {
        Messages::warning(kCantidadObligatoria);
        DBGrid1->focusColumn(ColCant);
        return false;
    }
    // With a price already copied from the list, the quantity is the last value needed: a concept
    // at 35.00 with quantity 2 is saved by this Enter. One without a price sends the cashier to
    // the price column first.
    if (Ban && !ds->fieldByName(QStringLiteral("CVE_PROD")).isNull()) {
        if (ds->fieldByName(QStringLiteral("PRECIO")).asFloat() <= 0) {
            DBGrid1->focusColumn(ColPrecio);
            return false;
        }
        grabar();
        return false;
    }
    return true;
}

// The price is the last value a line can lack, so a valid one saves it at once. The answer is
// false in both cases because grabar places the focus itself.
bool LineasVenta::enterPrecio()
{
    Dataset* ds = lineas();
    if (ds->fieldByName(QStringLiteral("PRECIO")).asFloat() <= 0) {
        Messages::warning(kPrecioCero);
        DBGrid1->focusColumn(ColCant);
        return false;
    }
    grabar();
    return false;
}

// Saves the line being edited. True means it is saved or there was nothing to save; false leaves
// the line open for correction. Every check is repeated here because the save button can be
// pressed without Enter having passed through the cells.
bool LineasVenta::grabar()
{
    confirmarEditor();
    Dataset* ds = lineas();
    if (!ds || !ds->active())
        return false;
    if (!enEdicion(ds)) {
        NoEditar();
        return true;
    }
    try {
        if (ds->fieldByName(QStringLiteral("CVE_PROD")).isNull()) {
            Messages::warning(kClaveObligatoria);
            DBGrid1->focusColumn(ColClave);
            return false;
        }
        // The save checks the line as Enter does, and fills it from the price list when the
        // key was changed after its check.
        bool llenada = false;
        // The line counts as filled when its CODIGO is not empty and equals that of the concept
        // under its key. Then revisarClave only checks, and a description or price typed by hand
        // survives; otherwise it copies the concept again.
        if (buscarPrecio(ds->fieldByName(QStringLiteral("CVE_PROD")).value()))
            llenada = DMIngresosCaja->ListaPrecios->fieldByName(QStringLiteral("CODIGO")).asInteger()
                          == ds->fieldByName(QStringLiteral("CODIGO")).asInteger()
                      && !ds->fieldByName(QStringLiteral("CODIGO")).isNull();
        if (!revisarClave(!llenada))
            return false;
        if (ds->fieldByName(QStringLiteral("CANT")).asInteger() <= 0) {
            Messages::warning(kCantidadObligatoria);
            DBGrid1->focusColumn(ColCant);
            return false;
        }
        if (ds->fieldByName(QStringLiteral("PRECIO")).asFloat() <= 0) {
            Messages::warning(kPrecioCero);
            DBGrid1->focusColumn(ColPrecio);
            return false;
        }
        // Kept before the table is read again, so the saved line can be made the current one
        // afterwards.
        const int clave = ds->fieldByName(QStringLiteral("CVE_PROD")).asInteger();
        // The total is stored with the line, quantity 2 at 35.00 giving 70.00, and must be set
        // before the post: subtotal() adds up this field and does not multiply again.
        ds->fieldByName(QStringLiteral("TOTAL"))
            .setValue(ds->fieldByName(QStringLiteral("CANT")).asInteger()
                      * ds->fieldByName(QStringLiteral("PRECIO")).asFloat());
        ds->post();
        if (ds->updatesPending())
            ds->applyUpdates();
        reabrir();
        ds->locate(QStringLiteral("CVE_PROD"), clave);
    } catch (const DbError& e) {
        // Returning here skips NoEditar, so Ban stays on and the cancel button remains available.
        Messages::failure(QStringLiteral("Ocurrio un error, verifique que los datos esten completos."), e.message());
        return false;
    }
    NoEditar();
    // With the focus on the add button, the next line can be started from the keyboard.
    SpeedButton1->setFocus();
    return true;
}

// After a choice in the key list, asks the database whether a treatment that is paid once per file
// may be charged to this one. It applies only with a patient file, product type 96 and one of the
// codes in esTratamientoUnico; other lines keep their key without a query.
void LineasVenta::ClaveCloseUp()
{
    Dataset* ds = lineas();
    if (!enEdicion(ds) || !m_ventana || !DMIngresosCaja)
        return;
    const QVariant clave = ds->fieldByName(QStringLiteral("CVE_PROD")).value();
    if (clave.isNull() || !clave.isValid())
        return;
    const QString expediente = m_ventana->expediente().trimmed();
    if (expediente.isEmpty() || m_ventana->tipoProd() != 96)
        return;
    if (!buscarPrecio(clave))
        return;
    const int codigo = DMIngresosCaja->ListaPrecios->fieldByName(QStringLiteral("CODIGO")).asInteger();
    if (!esTratamientoUnico(codigo))
        return;
    try {
        kadmo::StoredProc* proc = DMIngresosCaja->verifica_pagodetratamiento_p;
        proc->reopen({{QStringLiteral("P_EXPEDIENTE"), expediente}, {QStringLiteral("P_CODIGO"), codigo}});
        // Only an explicit 0 in VALOR rejects the concept. No record, an empty VALOR or another
        // number lets the key stand.
        if (!proc->isEmpty() && !proc->fieldByName(QStringLiteral("VALOR")).isNull()
            && proc->fieldByName(QStringLiteral("VALOR")).asInteger() == 0) {
            // The text is copied before the procedure is closed, because its fields cannot be read
            // after that.
            const QString mensaje = proc->fieldByName(QStringLiteral("MENSAJE")).asString().trimmed();
            proc->close();
            Messages::warning(mensaje);
            // Clearing the key is also the answer to the drop-down: the function given to
            // LineasDelegate finds CVE_PROD empty and keeps the list in the cell.
            limpiarClave();
            DBGrid1->focusColumn(ColClave);
            return;
        }
        proc->close();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo verificar en la base de datos el pago del tratamiento."),
                          e.message());
    }
}

// Opens the additional description of a saved line, and only while the window is registering a
// note.
void LineasVenta::GridDblClick()
{
    Dataset* ds = lineas();
    if (!m_ventana || !m_ventana->registrando() || !ds || !ds->active() || ds->isEmpty())
        return;
    // A line still being added is saved through its own checks, not from the dialog.
    if (Ban || enEdicion(ds))
        return;
    // The application's own dialog is used when there is one; otherwise one is created on the
    // first double click, owned by this widget and used again for later ones.
    TFRM401_4* dialogo = FRM401_4;
    if (!dialogo) {
        if (!m_descripcion)
            m_descripcion = new TFRM401_4(this);
        dialogo = m_descripcion;
    }
    try {
        // The line is put in edit before the dialog shows; if that fails, the dialog does not
        // open.
        ds->edit();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo abrir el concepto para su descripción adicional."), e.message());
        return;
    }
    dialogo->FormShow();
    kadmo::Modal::exec(dialogo);
    // Whatever way the dialog went, the line is not left half edited.
    if (enEdicion(ds)) {
        ds->cancel();
        ds->cancelUpdates();
    }
    actualizarPie();
}
