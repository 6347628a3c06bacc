/*
 * Gives the catalogue windows one way to list, edit, check, save, delete and print the rows of a
 * dataset. TCatalogo ties a grid, its model and its cell editors to the dataset that lista()
 * returns, while Columna describes a column and Politica the prompts and answers that vary.
 * construir() has to run before FormCreate(), which loads the rows through Refrescar(). Ban is the
 * shared state: Editar() raises it and turns auto-apply off, BitBtn3Click() applies the cached row
 * or BitBtn4Click() drops it, and NoEditar() lowers it. The free functions build report columns,
 * fill pickers and follow the levels of an account.
 */
#include "client/catalogos/catalogo.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "platform/currency.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

namespace catalogos {

// ---------------------------------------------------------------- checks and helpers

bool ocupado(Dataset& qry000, const QString& tabla, const QList<Condicion>& condiciones)
{
    // Answers whether a row of tabla meets the conditions, which are joined with "and"; the list
    // needs at least one, as the "where" is written regardless. Column and table names go into the
    // SQL as they come, so they must be the program's own, while values travel as parameters. A
    // DbError passes to the caller; libre() turns it into a message.
    qry000.close();
    // A dataset with no connection gets the Firebird form of the prefix test.
    const bool firebird = !qry000.connection() || qry000.connection()->kind() == kadmo::DriverKind::Firebird;
    QStringList donde;
    QVariantList valores;
    for (int i = 0; i < condiciones.size(); ++i) {
        const Condicion& c = condiciones[i];
        const QString p = QStringLiteral(":p%1").arg(i);
        // Condition i always uses parameter :p<i>, so donde and valores must grow together; an
        // exact value keeps its own type.
        if (c.coincidencia == Coincidencia::Exacta) {
            donde << c.columna + QStringLiteral(" = ") + p;
            valores << c.valor;
            continue;
        }
        QString valor = c.valor.toString().trimmed();
        // With corte 3, a typed "ABCDE" looks for rows that begin with "ABC"; 0 keeps the whole
        // trimmed text.
        if (c.corte > 0)
            valor = valor.left(c.corte);
        // A number has no prefix to compare, so an integer column is read as text: 12 then matches
        // 12, 120 and 1234.
        const QString columna = c.entero ? QStringLiteral("cast(%1 as varchar(20))").arg(c.columna) : c.columna;
        if (firebird) {
            donde << columna + QStringLiteral(" starting with ") + p;
        } else {
            // LIKE reads % and _ as patterns: a typed one means itself.
            valor.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            // Backslashes are doubled before this point; done later, that step would also double
            // the ones added here. A typed "5%" ends up as "5\%%": a literal percent sign, then
            // the wildcard.
            valor.replace(QLatin1Char('%'), QStringLiteral("\\%"));
            valor.replace(QLatin1Char('_'), QStringLiteral("\\_"));
            valor += QLatin1Char('%');
            donde << columna + QStringLiteral(" like ") + p + QStringLiteral(" escape '\\'");
        }
        valores << valor;
    }
    qry000.setSql(QStringLiteral("select 1 from %1 where %2").arg(tabla, donde.join(QStringLiteral(" and "))));
    // Text is bound as a string and anything else with the type its QVariant holds.
    for (int i = 0; i < valores.size(); ++i) {
        kadmo::Param& p = qry000.paramByName(QStringLiteral("p%1").arg(i));
        if (valores[i].typeId() == QMetaType::QString)
            p.setAsString(valores[i].toString());
        else
            p.setValue(valores[i]);
    }
    qry000.open();
    const bool hay = !qry000.isEmpty();
    qry000.close();
    return hay;
}

// Joins the ids with dots and leaves an empty place for one that is null or not a whole number, so
// the later ids keep their level: 1, 2, null, 4 gives "1.2..4". Leading zeros go, as each id
// passes through a number: "007" gives "7".
QString nomenclatura(const QVariantList& ids)
{
    QStringList partes;
    for (const QVariant& id : ids) {
        bool ok = false;
        const qlonglong n = id.toLongLong(&ok);
        partes << (id.isNull() || !ok ? QString() : QString::number(n));
    }
    return partes.join(QLatin1Char('.'));
}

// Without the main window there is no session to ask, and the result is an empty string.
QString campusDeLaSesion() { return FRM000 ? FRM000->Login.Cd.text() : QString(); }

QString ciudadDeLaSesion() { return FRM000 ? FRM000->Ciudad.text() : QString(); }

bool contabilidadGubernamental()
{
    return liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"));
}

bool sectorEmpresarial() { return liveSettings().sector() == 0; }

// titulo may be an empty function, which leaves the title blank. Otherwise it is called once now
// and kept as the label's value, so a title that depends on the window's state is worked out again
// when the label asks for it.
kadmo::StandardHeader encabezadoDeCatalogo(kadmo::Report& report, std::function<QString()> titulo)
{
    report.setFirstPageHeader(true);
    report.setLastPageFooter(true);
    const kadmo::StandardHeader h = kadmo::addStandardHeader(report, titulo ? titulo() : QString());
    if (titulo)
        h.title->setValue([titulo] { return QVariant(titulo()); });
    return h;
}

// Lays each column out twice at the same x and width: a bold title in the header band and its
// field in the detail band. Columns that depend on the accounting mode are gathered on the way, so
// that one hook can switch them.
void columnasDeReporte(kadmo::Report& report, const QList<ColumnaDeReporte>& columnas)
{
    kadmo::ReportBand* titulos = report.addBand(kadmo::ReportBandType::ColumnHeader, 20);
    kadmo::ReportBand* detalle = report.addBand(kadmo::ReportBandType::Detail, 16);
    QList<kadmo::ReportItem*> gubernamentales;
    QList<kadmo::ReportItem*> sinGubernamental;
    QList<std::tuple<kadmo::ReportItem*, double, double>> anchos; // item, without, with
    for (const ColumnaDeReporte& c : columnas) {
        kadmo::ReportLabel* t
            = titulos->addLabel(QStringLiteral("Titulo_") + c.campo, c.titulo, QRectF(c.x, 2, c.ancho, 16));
        t->setBold(true);
        t->setWrapAndGrow();
        t->setAlignment(c.alineacion);
        kadmo::ReportLabel* f = detalle->addField(c.campo, c.campo, QRectF(c.x, 0, c.ancho, 16));
        f->setAlignment(c.alineacion);
        if (c.ajustar) {
            f->setWrapAndGrow();
        }
        if (c.gubernamental)
            gubernamentales << t << f;
        if (c.sinGubernamental)
            sinGubernamental << t << f;
        // Title and field are noted as a pair of entries, since a width changed on one alone would
        // put them out of line.
        if (c.anchoGubernamental > 0)
            anchos << std::make_tuple(t, c.ancho, c.anchoGubernamental)
                   << std::make_tuple(f, c.ancho, c.anchoGubernamental);
    }
    if (!gubernamentales.isEmpty() || !sinGubernamental.isEmpty() || !anchos.isEmpty())
        report.addPrepareHook([gubernamentales, sinGubernamental, anchos](kadmo::Report&) {
            // The mode is read when the report is prepared, not when it is built: TCatalogo keeps
            // its report between uses, and a changed setting would otherwise not show. The lists
            // are captured by value because the hook outlives this function. A column flagged for
            // both modes follows the second loop.
            const bool on = contabilidadGubernamental();
            for (kadmo::ReportItem* i : gubernamentales)
                i->setEnabled(on);
            for (kadmo::ReportItem* i : sinGubernamental)
                i->setEnabled(!on);
            for (const auto& [i, sin, con] : anchos)
                i->setWidth(on ? con : sin);
        });
}

// Text may be longer than its column, so the field wraps and its row grows.
ColumnaDeReporte columnaDeTexto(const QString& titulo, const QString& campo, double x, double ancho)
{
    ColumnaDeReporte c{titulo, campo, x, ancho};
    c.ajustar = true;
    return c;
}

ColumnaDeReporte columnaDeImporte(const QString& titulo, const QString& campo, double x, double ancho)
{
    ColumnaDeReporte c{titulo, campo, x, ancho};
    c.alineacion = Qt::AlignRight;
    return c;
}

// Places up to five account ids side by side and the joined code after them. With x 0 and ancho 30
// the ids start at 0, 34, 68, 102 and 136, and the code at 170. The code stays in the sixth place
// even when campos names fewer than five fields.
QList<ColumnaDeReporte> columnasDeCuenta(const QStringList& campos, double x, double ancho, double anchoNomenclatura)
{
    static const QStringList titulos = {QStringLiteral("Genero"), QStringLiteral("Grupo"), QStringLiteral("Rubro"),
                                        QStringLiteral("Cuenta"), QStringLiteral("Subcta")};
    QList<ColumnaDeReporte> cols;
    // A gap between the ids: each is a figure of up to five digits, and two of them side
    // by side must not read as one.
    constexpr double kEntre = 4;
    // The titles go by position, so campos must run from the highest level down.
    for (int i = 0; i < 5 && i < campos.size(); ++i) {
        ColumnaDeReporte g{titulos[i], campos[i], x + (ancho + kEntre) * i, ancho};
        g.gubernamental = true;
        cols << g;
    }
    ColumnaDeReporte nom{QStringLiteral("Nomenclatura"), QStringLiteral("NOMENCLATURA"), x + (ancho + kEntre) * 5,
                         anchoNomenclatura};
    nom.gubernamental = true;
    cols << nom;
    return cols;
}

kadmo::ReportLabel* lineaDeEncabezado(kadmo::ReportBand* band, const QString& nombre, const QString& rotulo,
                                      const QRectF& lugarRotulo, const QString& campo, const QRectF& lugarCampo)
{
    band->addLabel(QStringLiteral("Etiqueta") + nombre, rotulo, lugarRotulo)->setBold(true);
    kadmo::ReportLabel* descr = band->addField(QStringLiteral("Descr") + nombre, campo, lugarCampo);
    descr->setWrapAndGrow();
    return descr;
}

// Copies the rows into maps, ready to hand to a report. Rows are addressed by number, from 1 to
// recordCount(), without stepping the dataset through them. An empty campos means every field; a
// null or closed dataset gives no rows.
QList<QVariantMap> filasDe(Dataset* dataset, const QStringList& campos)
{
    QList<QVariantMap> filas;
    if (!dataset || !dataset->active())
        return filas;
    QStringList nombres = campos;
    if (nombres.isEmpty())
        for (const kadmo::Field* f : dataset->fields())
            nombres << f->fieldName();
    for (int r = 1; r <= dataset->recordCount(); ++r) {
        QVariantMap m;
        for (const QString& c : nombres)
            m.insert(c, dataset->valueAt(r, c));
        filas << m;
    }
    return filas;
}

// Pairs each row's key with its trimmed description. A missing key field gives no options at all,
// whereas a missing description field still gives the keys, with blank texts.
QList<QPair<QVariant, QString>> opcionesDe(Dataset* dataset, const QString& llave, const QString& descripcion)
{
    QList<QPair<QVariant, QString>> opciones;
    if (!dataset || !dataset->active() || !dataset->findField(llave))
        return opciones;
    const bool hayDescripcion = dataset->findField(descripcion) != nullptr;
    for (int r = 1; r <= dataset->recordCount(); ++r)
        opciones << qMakePair(dataset->valueAt(r, llave),
                              hayDescripcion ? dataset->valueAt(r, descripcion).toString().trimmed() : QString());
    return opciones;
}

namespace {

// Reloads a picker: the description is what the user sees and the key is the item's data. The old
// items go first, so after a failed read the picker is empty instead of showing options of an
// earlier centre or campus.
bool llenar(QComboBox* picker, Dataset* origen, kadmo::Dataset::ParamValues params, const QString& llave)
{
    picker->clear();
    if (!origen)
        return false;
    try {
        origen->reopen(params);
        // The blank item with null data stands first, so that nothing is chosen until the user
        // picks.
        picker->addItem(QString(), QVariant());
        for (const auto& o : opcionesDe(origen, llave, QStringLiteral("DESCR")))
            picker->addItem(o.second, o.first);
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el catálogo de la base de datos."), e.message());
        return false;
    }
    return true;
}

} // namespace

// Without the data module the picker is emptied and the result is false, with no message; only a
// failed read shows one.
bool llenarCentros(QComboBox* picker)
{
    return llenar(picker, DMOdonto ? DMOdonto->CtroAtencion1 : nullptr, {{QStringLiteral("cd"), campusDeLaSesion()}},
                  QStringLiteral("CENTRO"));
}

// The areas depend on centro, so the picker has to be filled again when another centre is chosen.
bool llenarAreas(QComboBox* picker, const QString& centro)
{
    return llenar(picker, DMOdonto ? DMOdonto->ServxCtro : nullptr, {{QStringLiteral("cent"), centro}},
                  QStringLiteral("TIPO_PROD"));
}

// ---------------------------------------------------------------- variants

Politica Politica::A()
{
    Politica p;
    p.preguntaGrabar = QStringLiteral("¿La Información es Correcta?");
    p.preguntaBorrar = QStringLiteral("¿Desea borrar esta Información?");
    p.noSeGrabo = QStringLiteral("La base de datos no aceptó la información, no se guardó nada. El registro sigue en "
                                 "edición para corregirlo o cancelarlo.");
    return p;
}

// Differs from A() in what a "no" does: refusing to save leaves the row in edit, and refusing to
// delete reloads the list through Refrescar(). The preview command is also left alone, whether or
// not there are rows.
Politica Politica::B()
{
    Politica p;
    p.preguntaGrabar = QStringLiteral("La información es correcta?");
    p.preguntaBorrar = QStringLiteral("Desea borrar este registro?");
    p.borrarComoInformacion = true;
    p.alNoGrabar = AlNoGrabar::Nada;
    p.alNoBorrarCancela = false;
    p.vistaPreviaPorFilas = false;
    p.noSeGrabo = Politica::A().noSeGrabo;
    return p;
}

// ---------------------------------------------------------------- columns

Columna Columna::texto(const QString& campo, const QString& titulo, int ancho)
{
    Columna c;
    c.campo = campo;
    c.titulo = titulo;
    c.ancho = ancho;
    return c;
}

// guarda is the number of leading characters stored from the chosen item, 0 meaning the whole
// text: with guarda 1, "A - Activo" is stored as "A". libre lets the user type a value that is not
// in the list.
Columna Columna::lista(const QString& campo, const QString& titulo, int ancho, const QStringList& elementos, int guarda,
                       bool libre)
{
    Columna c = texto(campo, titulo, ancho);
    c.editor = libre ? Editor::ListaLibre : Editor::Lista;
    c.elementos = elementos;
    c.guarda = guarda;
    return c;
}

// The cell holds "S", "N" or "B", shown by the model as checked, unchecked and half checked.
Columna Columna::casilla(const QString& campo, const QString& titulo, int ancho)
{
    Columna c = texto(campo, titulo, ancho);
    c.editor = Editor::Casilla;
    return c;
}

// opciones is kept as a function and called when a list is needed, so the choices can depend on
// the row being edited at that moment.
Columna Columna::busqueda(const QString& campo, const QString& titulo, int ancho,
                          std::function<QList<QPair<QVariant, QString>>()> opciones)
{
    Columna c = texto(campo, titulo, ancho);
    c.editor = Editor::Busqueda;
    c.opciones = std::move(opciones);
    return c;
}

// ---------------------------------------------------------------- model

namespace {
// Needed here because ModeloCatalogo::data() compares option keys before the point where the
// function is defined.
bool mismoValor(const QVariant& a, const QVariant& b);
} // namespace

// m_columnas and the base model's columns share one order, and columna() looks a column up by its
// index alone; the two lists must be set together.
void ModeloCatalogo::setColumnas(const QList<Columna>& columnas)
{
    m_columnas = columnas;
    QList<Column> cols;
    for (const Columna& c : columnas) {
        Column col = Column::of(c.campo, c.titulo, c.ancho);
        col.readOnly = c.soloLectura;
        cols << col;
    }
    // The read-only state is put back after setColumns(), so that changing the columns neither
    // opens nor locks the grid.
    const bool soloLectura = isReadOnly();
    setColumns(cols);
    setReadOnly(soloLectura);
}

const Columna* ModeloCatalogo::columna(int column) const
{
    return column >= 0 && column < m_columnas.size() ? &m_columnas[column] : nullptr;
}

namespace {
bool mismoValor(const QVariant& a, const QVariant& b);
} // namespace

// Alters what is shown and leaves Qt::EditRole to the base model, so editors and comparisons still
// see the stored value.
QVariant ModeloCatalogo::data(const QModelIndex& index, int role) const
{
    const Columna* c = columna(index.column());
    if (c && role == Qt::TextAlignmentRole && c->centrado)
        return QVariant(Qt::AlignCenter);
    // Shows the description in place of the key. The options function runs each time such a cell
    // is displayed, so it has to be cheap. A key with no matching option shows blank.
    if (c && c->porDescripcion && c->opciones && role == Qt::DisplayRole) {
        const QVariant v = kadmo::DatasetModel::data(index, Qt::EditRole);
        if (v.isNull())
            return QVariant();
        for (const auto& o : c->opciones())
            if (mismoValor(o.first, v))
                return o.second;
        return QVariant();
    }
    if (c && c->editor == Columna::Editor::Casilla) {
        const QString v = kadmo::DatasetModel::data(index, Qt::EditRole).toString().trimmed();
        // Any value other than "S" or "B", null included, shows as unchecked.
        if (role == Qt::CheckStateRole)
            return v == QLatin1String("S")   ? Qt::Checked
                   : v == QLatin1String("B") ? Qt::PartiallyChecked
                                             : Qt::Unchecked;
        // Empty text leaves only the box in the cell, without the stored letter beside it.
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    return kadmo::DatasetModel::data(index, role);
}

Qt::ItemFlags ModeloCatalogo::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = kadmo::DatasetModel::flags(index);
    const Columna* c = columna(index.column());
    if (!c)
        return f;
    // Such a field can be typed in a new row but not changed in a stored one, for instance a key.
    if (c->soloAlInsertar && !isInsertRow(index.row()))
        f &= ~Qt::ItemIsEditable;
    // A check box cell swaps "editable" for "checkable": otherwise a text editor would open over
    // the box. It becomes checkable only where the base model would have let it be edited, so a
    // read-only grid keeps its boxes fixed. While m_marcando is set the swap is skipped, which
    // lets setData() write the letter.
    if (c->editor == Columna::Editor::Casilla && !m_marcando) {
        if (f & Qt::ItemIsEditable)
            f |= Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate;
        f &= ~Qt::ItemIsEditable;
    }
    return f;
}

// Brings a value to its stored form before the base model gets it: a click on a box becomes a
// letter, and text has its case set, is cut to guarda and then filled with zeros, in that order.
bool ModeloCatalogo::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const Columna* c = columna(index.column());
    if (!c)
        return kadmo::DatasetModel::setData(index, value, role);
    if (c->editor == Columna::Editor::Casilla && role == Qt::CheckStateRole) {
        const auto estado = Qt::CheckState(value.toInt());
        const QString v = estado == Qt::Checked            ? QStringLiteral("S")
                          : estado == Qt::PartiallyChecked ? QStringLiteral("B")
                                                           : QStringLiteral("N");
        // Checked before m_marcando is raised, because flags() no longer reports the box as
        // checkable after that.
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        // A box is not edited as text, but its value is written as any other cell's.
        m_marcando = true;
        const bool hecho = kadmo::DatasetModel::setData(index, v, Qt::EditRole);
        // Lowered straight after the write; left up, the cell would count as a text cell and open
        // an editor.
        m_marcando = false;
        return hecho;
    }
    if (role != Qt::EditRole)
        return kadmo::DatasetModel::setData(index, value, role);
    QVariant v = value;
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString();
        if (c->letras == Columna::Letras::Mayusculas)
            t = t.toUpper();
        else if (c->letras == Columna::Letras::Minusculas)
            t = t.toLower();
        if (c->guarda > 0)
            t = t.left(c->guarda);
        v = t;
    }
    // Fills a whole number up to ceros digits: with 3, "7" becomes "007" and "1234" stays as it
    // is. Text that is not a number passes unchanged, and an empty value stays empty instead of
    // turning into "000".
    if (c->ceros > 0 && !v.isNull() && !v.toString().isEmpty()) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            v = QStringLiteral("%1").arg(n, c->ceros, 10, QLatin1Char('0'));
    }
    return kadmo::DatasetModel::setData(index, v, role);
}

// ---------------------------------------------------------------- editors

namespace {

// Null for an index of any other model, which sends the delegate back to its base behaviour.
const Columna* columnaDe(const QModelIndex& index)
{
    const auto* m = qobject_cast<const ModeloCatalogo*>(index.model());
    return m ? m->columna(index.column()) : nullptr;
}

// Compares values that may come in different types, a key from a look-up against one from the row:
// 7 equals "007", and "A " equals "A". Null equals only null, so it differs from an empty string;
// setModelData() allows for that.
bool mismoValor(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool oa = false, ob = false;
    const qlonglong na = a.toLongLong(&oa), nb = b.toLongLong(&ob);
    if (oa && ob)
        return na == nb;
    return a.toString().trimmed() == b.toString().trimmed();
}

} // namespace

// Chooses the editor by the column's kind: a combo box for lists and look-ups, the base grid's
// editor for the rest. setEditorData() and setModelData() recognise the combo box by its type, so
// the three have to change together.
QWidget* EditoresCatalogo::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const Columna* c = columnaDe(index);
    if (!c)
        return kadmo::DBGridDelegate::createEditor(parent, option, index);
    switch (c->editor) {
    case Columna::Editor::Lista:
    case Columna::Editor::ListaLibre: {
        auto* box = new QComboBox(parent);
        box->setEditable(c->editor == Columna::Editor::ListaLibre);
        // Only an editable box has a line edit; a closed list has nothing to restrict.
        if (box->lineEdit())
            kadmo::textoDeUnaLinea(box->lineEdit(), c->letras == Columna::Letras::Mayusculas);
        box->addItems(c->elementos);
        return box;
    }
    case Columna::Editor::Busqueda: {
        auto* box = new QComboBox(parent);
        // Choosing the blank entry stores null, which is how a look-up value is cleared.
        box->addItem(QString(), QVariant());
        const auto opciones = c->opciones ? c->opciones() : QList<QPair<QVariant, QString>>();
        // The user sees "12 - Descripción", but the key travels as item data, so the visible text
        // can change without touching what is stored.
        for (const auto& o : opciones)
            box->addItem(o.first.toString().trimmed() + QStringLiteral(" - ") + o.second, o.first);
        return box;
    }
    default:
        break;
    }
    QWidget* w = kadmo::DBGridDelegate::createEditor(parent, option, index);
    // The cell already takes no control characters; its capitals must not bring them back.
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && c->letras == Columna::Letras::Mayusculas)
        kadmo::textoDeUnaLinea(edit, true);
    return w;
}

// Selects the entry that stands for the stored value, so that opening and leaving a cell finds
// nothing changed.
void EditoresCatalogo::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const Columna* c = columnaDe(index);
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!c || !box)
        return kadmo::DBGridDelegate::setEditorData(editor, index);
    const QVariant valor = index.data(Qt::EditRole);
    if (c->editor == Columna::Editor::Busqueda) {
        for (int i = 0; i < box->count(); ++i)
            if (mismoValor(box->itemData(i), valor)) {
                box->setCurrentIndex(i);
                return;
            }
        // A key that is not among the options falls back to the blank entry.
        box->setCurrentIndex(0);
        return;
    }
    const QString texto = valor.toString().trimmed();
    for (int i = 0; i < box->count(); ++i) {
        const QString item = box->itemText(i);
        // With guarda 1 a stored "A" selects "A - Activo", because only the part that would be
        // saved is compared. An empty value is kept out of the match and handled below.
        if (!texto.isEmpty() && (c->guarda > 0 ? item.left(c->guarda) == texto : item == texto)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    if (box->isEditable()) {
        box->setEditText(texto);
        return;
    }
    // A stored value outside the list stays what it is until another is chosen.
    box->insertItem(0, texto);
    box->setCurrentIndex(0);
}

void EditoresCatalogo::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const Columna* c = columnaDe(index);
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!c || !box)
        return kadmo::DBGridDelegate::setModelData(editor, model, index);
    // Read before anything is written, to tell a real change from a mere visit. Null and empty
    // text differ for mismoValor(), so a second test treats a blank cell left blank as unchanged.
    const QVariant antes = index.data(Qt::EditRole);
    QVariant nuevo;
    if (c->editor == Columna::Editor::Busqueda) {
        nuevo = box->currentData();
    } else {
        QString t = box->currentText();
        if (c->guarda > 0)
            t = t.left(c->guarda);
        nuevo = t;
    }
    // Leaving a cell unchanged does not put its row into edit state.
    if (mismoValor(antes, nuevo) || (antes.toString().trimmed().isEmpty() && nuevo.toString().isEmpty()))
        return;
    model->setData(index, nuevo, Qt::EditRole);
}

// ---------------------------------------------------------------- grid

void GridCatalogo::tomarEdicion()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // The base method is named on purpose: the editor goes away without passing through this
        // class's own closeEditor().
        kadmo::DBGrid::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Closes the editor without committing it, so that a cancelled cell does not write into a row
// about to be dropped.
void GridCatalogo::soltarEdicion()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        kadmo::DBGrid::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// While a row is in edit, Tab can be swallowed, and the arrow and page keys can mean "give up the
// row" instead of moving off it. Outside edit, keys go to the base grid untouched.
void GridCatalogo::keyPressEvent(QKeyEvent* event)
{
    if (editando) {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (tabIgnorado) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (flechasCancelan) {
                event->accept();
                if (alAbandonar)
                    alAbandonar();
                return;
            }
            break;
        default:
            break;
        }
    }
    kadmo::DBGrid::keyPressEvent(event);
}

// A Tab typed inside a cell editor arrives here as a hint and not in keyPressEvent(), so
// tabIgnorado is checked in both places.
void GridCatalogo::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (editando && tabIgnorado && tab) {
        // The value typed is already in the row; the cell stays where it is.
        kadmo::DBGrid::closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
    kadmo::DBGrid::closeEditor(editor, hint);
}

// ---------------------------------------------------------------- details page

PaginaDetalles::PaginaDetalles(Dataset* dataset, QWidget* parent) : QWidget(parent), m_dataset(dataset)
{
    m_form = new QFormLayout(this);
    if (!dataset)
        return;
    for (auto senal : {&Dataset::afterOpen, &Dataset::afterScroll, &Dataset::afterPost, &Dataset::afterClose})
        connect(dataset, senal, this, [this] { leer(); });
    connect(dataset, &Dataset::stateChanged, this, [this] { leer(); });
}

// Adds an edit that is bound to a field both ways: leer() fills it and typing goes to escribir().
// Enter follows the order in which the edits are added.
QLineEdit* PaginaDetalles::agregar(const QString& campo, const QString& etiqueta, Columna::Letras letras)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Edit_") + campo);
    edit->setReadOnly(!m_editable);
    auto* label = new QLabel(etiqueta, this);
    label->setObjectName(QStringLiteral("Label_") + campo);
    m_form->addRow(label, edit);
    m_edits << qMakePair(campo, edit);
    m_etiquetas.insert(campo, label);
    m_letras.insert(campo, letras);
    edit->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText(), so neither leer() nor the
    // change of case below sets off another write.
    connect(edit, &QLineEdit::textEdited, this, [this, campo, edit](const QString& t) {
        const Columna::Letras l = m_letras.value(campo);
        if (l != Columna::Letras::Igual) {
            // setText() sends the cursor to the end; without putting it back, a letter typed in
            // the middle of a word would throw the user out of place.
            const int at = edit->cursorPosition();
            edit->setText(l == Columna::Letras::Mayusculas ? t.toUpper() : t.toLower());
            edit->setCursorPosition(at);
        }
        escribir(campo, edit->text());
    });
    // The dataset may already be open, in which case no signal would come to fill the new edit.
    leer();
    return edit;
}

// Takes an edit the window made itself. It gets the label, the read-only state and the Enter
// handling of the others, but leer() skips it and its text is not written to the field: both are
// left to the window.
QLineEdit* PaginaDetalles::agregar(const QString& campo, const QString& etiqueta, QLineEdit* propia)
{
    propia->setParent(this);
    propia->setReadOnly(!m_editable);
    auto* label = new QLabel(etiqueta, this);
    label->setObjectName(QStringLiteral("Label_") + campo);
    m_form->addRow(label, propia);
    m_edits << qMakePair(campo, propia);
    m_propias << propia;
    m_etiquetas.insert(campo, label);
    propia->installEventFilter(this);
    return propia;
}

QLabel* PaginaDetalles::etiqueta(const QString& campo) const { return m_etiquetas.value(campo); }

QLineEdit* PaginaDetalles::edicion(const QString& campo) const
{
    for (const auto& e : m_edits)
        if (e.first == campo)
            return e.second;
    return nullptr;
}

// The state is also remembered, for edits added later and for escribir(), which stores nothing
// while the page is not editable.
void PaginaDetalles::setEditable(bool on)
{
    m_editable = on;
    for (const auto& e : std::as_const(m_edits))
        e.second->setReadOnly(!on);
}

// Shows the current row in the edits, blank where there is no row, no such field or a null value.
void PaginaDetalles::leer()
{
    if (m_leyendo)
        return;
    // Stops the signals of the dataset from starting a second pass inside this one; escribir()
    // raises it too.
    m_leyendo = true;
    // A new row counts even when the dataset has no others yet.
    const bool hay
        = m_dataset && m_dataset->active() && (!m_dataset->isEmpty() || m_dataset->state() == DatasetState::Insert);
    for (const auto& e : std::as_const(m_edits)) {
        if (m_propias.contains(e.second))
            continue;
        const kadmo::Field* f = hay ? m_dataset->findField(e.first) : nullptr;
        QString texto;
        if (f && !f->isNull())
            texto = f->dataType() == kadmo::FieldType::Date ? f->value().toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                            : f->asString().trimmed();
        // Setting the same text again would still move the cursor, so an edit that already matches
        // is left alone.
        if (e.second->text() != texto)
            e.second->setText(texto);
    }
    m_leyendo = false;
}

// Stores typed text in the row, and only while it is being edited or inserted; otherwise the text
// stays on the page alone.
void PaginaDetalles::escribir(const QString& campo, const QString& texto)
{
    Dataset* d = m_dataset;
    if (!m_editable || !d || (d->state() != DatasetState::Edit && d->state() != DatasetState::Insert))
        return;
    kadmo::Field* f = d->findField(campo);
    if (!f)
        return;
    // Keeps leer() out while the field changes. If the write set it off, the text being typed
    // would be replaced by its stored form: the space just typed after "AB" would be trimmed away.
    m_leyendo = true;
    try {
        // Blank text is stored as null. A date is read in the same dd/MM/yyyy form that leer()
        // writes; the two must stay alike.
        if (texto.trimmed().isEmpty())
            f->clear();
        else if (f->dataType() == kadmo::FieldType::Date)
            f->setValue(QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy")));
        else
            f->setValue(texto);
    } catch (const DbError&) {
        // Not a value of the field's kind (yet): the field keeps nothing of it.
        f->clear();
    }
    m_leyendo = false;
}

// Enter goes to the next edit of the page, or calls alUltimo on the last one. alEnter is asked
// first and holds the focus by returning false. The key is consumed either way, or the window's
// own handling of Enter would move the focus once more.
bool PaginaDetalles::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (int i = 0; i < m_edits.size(); ++i) {
                if (m_edits[i].second != watched)
                    continue;
                const QString campo = m_edits[i].first;
                if (alEnter && !alEnter(campo))
                    return true;
                if (i + 1 < m_edits.size())
                    m_edits[i + 1].second->setFocus();
                else if (alUltimo)
                    alUltimo(campo);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Fills destino through llenar and saves the result as a whole or not at all. destino and its
// connection must exist, as neither is checked. The result is false after a failure, which has by
// then been shown to the user.
bool copiarEnUnaTransaccion(Dataset* destino, const QString& falla, const std::function<void()>& llenar)
{
    kadmo::Connection* c = destino->connection();
    const bool autoApply = destino->autoApply();
    try {
        // Auto-apply is off so that the rows llenar posts wait in the cache; applied one by one,
        // they would reach the database ahead of the transaction.
        destino->setAutoApply(false);
        llenar();
        // Started only once the rows are ready, so the transaction spans just the apply and the
        // commit.
        c->startTransaction();
        destino->applyUpdates();
        c->commit();
    } catch (const DbError& e) {
        QString detalle = e.message();
        // First the row still in edit, then the cached ones: what failed must not be sent with a
        // later save.
        destino->cancel();
        destino->cancelUpdates();
        const bool deshecho = kadmo::shell::deshacer(c, detalle);
        // Put back on both ways out, since the dataset goes on being used after this call.
        destino->setAutoApply(autoApply);
        if (FRM000)
            FRM000->Barra1();
        kadmo::shell::fallaAlGuardar(falla, detalle, deshecho);
        return false;
    }
    destino->setAutoApply(autoApply);
    if (FRM000)
        FRM000->Barra1();
    return true;
}

// Builds a hidden panel with four buttons and a grid, and connects none of them: the window does
// that with the pointers returned. The widgets belong to padre through the Qt parent chain, so the
// returned struct can be copied freely.
PanelDetalle panelDetalle(QWidget* padre, const QString& titulo, const QString& nombre)
{
    PanelDetalle p;
    p.panel = new QGroupBox(titulo, padre);
    p.panel->setObjectName(nombre);
    auto* v = new QVBoxLayout(p.panel);
    auto* bar = new QHBoxLayout;
    auto boton = [&p, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, p.panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(75);
        bar->addWidget(b);
        return b;
    };
    p.insertar = boton("BitBtn5", QStringLiteral("&Insertar"));
    p.borrar = boton("BitBtn6", QStringLiteral("&Borrar"));
    p.grabar = boton("BitBtn7", QStringLiteral("&Grabar"));
    p.cancelar = boton("BitBtn8", QStringLiteral("&Cancelar"));
    bar->addStretch();
    v->addLayout(bar);
    p.grid = new GridCatalogo(p.panel);
    p.grid->setObjectName(QStringLiteral("DBGrid2"));
    v->addWidget(p.grid);
    p.panel->setFixedHeight(200);
    p.panel->hide();
    return p;
}

// Shows or hides a detail panel and moves the focus to the grid that is then in use. isHidden()
// tells whether the panel itself was hidden, which isVisible() would not while its window is not
// on screen. alMostrar runs first, so the rows can be loaded before the panel appears.
void alternarPanel(QGroupBox* panel, QWidget* detalle, QWidget* principal, const std::function<void()>& alMostrar)
{
    if (panel->isHidden()) {
        alMostrar();
        panel->show();
        detalle->setFocus();
    } else {
        panel->hide();
        principal->setFocus();
    }
}

// Lists the choices for one level of an account, given the levels above it in the row. For nivel 2
// it finds the row's GENEROID and GRUPOID in their datasets and then lists the CGRUBROID values.
// It moves the current row of the shared DMFinanzas datasets.
QList<QPair<QVariant, QString>> opcionesDeCuenta(Dataset* fila, int nivel)
{
    static const char* const kNivel[] = {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID", "SUBCTAID"};
    if (!DMFinanzas || !fila || nivel < 0 || nivel > 4)
        return {};
    // Runs in step with kNivel: the same index gives a level's dataset and its key field.
    Dataset* niveles[]
        = {DMFinanzas->cgenero, DMFinanzas->cgrupo, DMFinanzas->crubro, DMFinanzas->ccuenta, DMFinanzas->csubcta};
    try {
        if (!niveles[0]->active())
            niveles[0]->open();
        // Each level follows the one above it: put the chain on the row's own path.
        for (int i = 0; i < nivel; ++i) {
            // A level left blank, or one that is not found, ends the chain: the levels below it
            // have no choices until it is filled in.
            const QVariant v = fila->fieldByName(QLatin1String(kNivel[i])).value();
            if (v.isNull() || !niveles[i]->locate(QLatin1String(kNivel[i]), v))
                return {};
        }
        if (!niveles[nivel]->active())
            niveles[nivel]->open();
    } catch (const DbError&) {
        // Without a message, as this runs while a cell is being painted or opened; the list is
        // simply empty.
        return {};
    }
    return opcionesDe(niveles[nivel], QLatin1String(kNivel[nivel]), QStringLiteral("DESCRIPCION"));
}

// The order is the one opcionesDeCuenta() uses for its levels, because columnasDeCuenta() passes a
// position in this list as the level.
const QStringList& camposDeCuenta()
{
    static const QStringList l = {QStringLiteral("GENEROID"), QStringLiteral("GRUPOID"), QStringLiteral("CGRUBROID"),
                                  QStringLiteral("CUENTAID"), QStringLiteral("SUBCTAID")};
    return l;
}

// Each look-up column keeps fila and its level by value and calls fila() only when its choices are
// needed, so it sees the row being edited then. The columns are marked as governmental, and
// FormCreate() hides them in the other accounting mode.
QList<Columna> columnasDeCuenta(std::function<Dataset*()> fila, int ancho)
{
    const QStringList titulos = {QStringLiteral("Genero"), QStringLiteral("Grupo"), QStringLiteral("Rubro"),
                                 QStringLiteral("Cuenta"), QStringLiteral("Subcta")};
    QList<Columna> c;
    for (int nivel = 0; nivel < 5; ++nivel)
        c << Columna::busqueda(camposDeCuenta().at(nivel), titulos[nivel], ancho,
                               [fila, nivel] { return opcionesDeCuenta(fila(), nivel); })
                 .centrada()
                 .gubernamentalSolo();
    c << Columna::texto(QStringLiteral("NOMENCLATURA"), QStringLiteral("Nomenclatura"), 120)
             .centrada()
             .gubernamentalSolo();
    return c;
}

// campos has to go from the highest level down, as nomenclatura() joins the values in the order
// given.
void escribirNomenclatura(Dataset& fila, const QStringList& campos)
{
    QVariantList ids;
    for (const QString& c : campos)
        ids << fila.fieldByName(c).value();
    fila.fieldByName(QStringLiteral("NOMENCLATURA")).setAsString(nomenclatura(ids));
}

// The maximum is at least 1 because a QProgressBar whose range is 0 to 0 shows a busy indicator
// instead of progress. pasos has to fit in 16 bits.
void iniciarProgreso(int pasos)
{
    if (!FRM000)
        return;
    FRM000->Login.Porcentaje = qint16(pasos);
    FRM000->Barra1();
    FRM000->ProgressBar1->setMaximum(std::max(pasos, 1));
    FRM000->Login.ProBar = 1;
}

// Reopens the levels from the top down, because each one follows the row of the level above. The
// first failure stops the chain and is reported once.
void catalogoContable()
{
    if (!DMFinanzas)
        return;
    try {
        for (Dataset* d :
             {DMFinanzas->cgenero, DMFinanzas->cgrupo, DMFinanzas->crubro, DMFinanzas->ccuenta, DMFinanzas->csubcta})
            d->reopen();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el catálogo de cuentas de la base de datos de finanzas."),
                          e.message());
    }
}

// ---------------------------------------------------------------- window

TCatalogo::TCatalogo(const QString& nombre, const QString& titulo, QWidget** global, Politica politica, QWidget* parent)
    : QWidget(parent), m_politica(std::move(politica)), m_global(global)
{
    setObjectName(nombre);
    setWindowTitle(titulo);
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_global)
        *m_global = this;
}

// Also covers a window destroyed without being closed. After closeEvent() Ban is already down, so
// soltar() only sets auto-apply once more. The global pointer is cleared only while it still names
// this window, as another may have taken its place.
TCatalogo::~TCatalogo()
{
    soltar();
    if (m_global && *m_global == this)
        *m_global = nullptr;
}

void TCatalogo::soltar()
{
    // The datasets outlive the window: a row left in edit is dropped, as a reopen would.
    Dataset* d = m_lista;
    if (!d)
        return;
    if (Ban) {
        d->cancel();
        d->cancelUpdates();
    }
    // The dataset is shared, and the next user expects the auto-apply it had when construir() read
    // it.
    d->setAutoApply(m_autoApply);
    Ban = false;
}

void TCatalogo::closeEvent(QCloseEvent* event)
{
    soltar();
    if (m_global && *m_global == this)
        *m_global = nullptr;
    // This window may have switched the preview command off for lack of rows; left so, it would
    // stay off for the next window.
    mostrarVistaPrevia(true);
    event->accept();
}

void TCatalogo::keyPressEvent(QKeyEvent* event)
{
    // Enter in a control that does not use it moves on, as the grid's cells do.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds the controls once. The grid's model, delegate and handlers are set before any row is
// loaded, and m_cuerpo is kept so that a window can add its own widgets around the grid.
void TCatalogo::construir()
{
    auto* layout = new QVBoxLayout(this);

    Header = new QLabel(windowTitle(), this);
    Header->setObjectName(QStringLiteral("Header"));
    QFont f = Header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 4);
    Header->setFont(f);
    layout->addWidget(Header);
    SubHeader = new QLabel(this);
    SubHeader->setObjectName(QStringLiteral("SubHeader"));
    SubHeader->hide();
    layout->addWidget(SubHeader);

    auto* botones = new QHBoxLayout;
    auto boton = [this, botones](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(75);
        botones->addWidget(b);
        return b;
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("&Insertar"));
    BitBtn2 = boton("BitBtn2", QStringLiteral("&Borrar"));
    BitBtn3 = boton("BitBtn3", QStringLiteral("&Grabar"));
    BitBtn4 = boton("BitBtn4", QStringLiteral("&Cancelar"));

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setFixedWidth(224);
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    const QList<std::tuple<QString, QString, std::function<void(Dataset*)>>> pasos = {
        {QStringLiteral("|<"), QStringLiteral("Primer Registro"), [](Dataset* d) { d->first(); }},
        {QStringLiteral("<"), QStringLiteral("Registro Anterior"), [](Dataset* d) { d->prior(); }},
        {QStringLiteral(">"), QStringLiteral("Siguiente Registro"), [](Dataset* d) { d->next(); }},
        {QStringLiteral(">|"), QStringLiteral("Ultimo Registro"), [](Dataset* d) { d->last(); }},
    };
    for (const auto& [texto, ayuda, paso] : pasos) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        nav->addWidget(b);
        NavButtons << b;
        // The step is copied into the lambda because the list it comes from ends with this
        // function. Ban is tested again here, as moving off a row in edit would end its editing.
        connect(b, &QToolButton::clicked, this, [this, p = paso] {
            if (Dataset* d = lista(); d && d->active() && !Ban)
                p(d);
        });
    }
    botones->addWidget(DBNavigator1);
    botones->addStretch();
    layout->addLayout(botones);

    m_cuerpo = new QVBoxLayout;
    layout->addLayout(m_cuerpo, 1);

    DBGrid1 = new GridCatalogo(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Kept apart from lista() so that soltar() can still reach the dataset while the window is
    // being destroyed.
    m_lista = lista();
    Modelo = new ModeloCatalogo(m_lista, this);
    Modelo->setColumnas(columnas());
    DBGrid1->setItemDelegate(new EditoresCatalogo(DBGrid1));
    DBGrid1->setDatasetModel(Modelo);
    if (FRM000)
        DBGrid1->setColours({FRM000->StyleKadmo.KadmoEven, FRM000->StyleKadmo.KadmoOdd, FRM000->StyleKadmo.KadmoSelect,
                             FRM000->StyleKadmo.KadmoSelectText});
    DBGrid1->tabIgnorado = m_politica.tabIgnorado;
    DBGrid1->flechasCancelan = m_politica.flechasCancelan;
    DBGrid1->setEnterHandler([this](const QModelIndex& index) { return DBGrid1Enter(index); });
    DBGrid1->alAbandonar = [this] {
        // The key is taken before the cancel, which drops the row; BitBtn4Click() then uses it to
        // return to the same place after the reload.
        Llave = llaveDeLaFila();
        BitBtn4Click();
    };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Ban)
            DBGrid1DblClick();
    });
    m_cuerpo->addWidget(DBGrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    // Must be read before the first modoEdicion(), which sets the dataset's auto-apply from this
    // value.
    if (m_lista)
        m_autoApply = m_lista->autoApply();
}

void TCatalogo::Images()
{
    const QString carpeta = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\");
    const QList<QPair<QPushButton*, const char*>> glifos
        = {{BitBtn1, "insert.bmp"}, {BitBtn2, "delete.bmp"}, {BitBtn3, "36.bmp"}, {BitBtn4, "undo.bmp"}};
    for (const auto& g : glifos) {
        const QString archivo = carpeta + QString::fromLatin1(g.second);
        g.first->setIcon(kadmo::iconos::icono(archivo, QPixmap(kadmo::Paths::resolve(archivo))));
    }
}

QString TCatalogo::textoFallaLectura() const
{
    return QStringLiteral("No se pudo leer el catálogo de la base de datos.");
}

// Needs the controls of construir(). The accounting mode is read here and kept; Refrescar() does
// not read it again, so the visible columns stay the same for as long as the window is open.
void TCatalogo::FormCreate()
{
    Images();
    m_gubernamental = contabilidadGubernamental();
    const QList<Columna> cols = columnas();
    for (int i = 0; i < cols.size(); ++i)
        DBGrid1->setColumnHidden(i, cols[i].gubernamental && !m_gubernamental);
    Refrescar();
}

// Loads the rows and leaves edit mode. NoEditar() runs after a failed read too, so that the
// buttons match whatever the dataset then holds.
void TCatalogo::Refrescar()
{
    try {
        abrir();
    } catch (const DbError& e) {
        Messages::failure(textoFallaLectura(), e.message());
    }
    NoEditar();
}

// Changes in one place everything that depends on edit mode, so the grid, the model, the navigator
// and the dataset cannot disagree. With auto-apply off, post() only caches the row, and
// applyUpdates() can then fail without losing what was typed.
void TCatalogo::modoEdicion(bool on)
{
    Ban = on;
    DBGrid1->editando = on;
    DBGrid1->setRowLocked(on);
    DBGrid1->setCellSelection(on);
    Modelo->setReadOnly(!on);
    DBNavigator1->setEnabled(!on);
    if (Dataset* d = lista())
        d->setAutoApply(on ? false : m_autoApply);
}

// Only variants that tie the preview to the presence of rows touch the command.
void TCatalogo::mostrarVistaPrevia(bool hay)
{
    if (!m_politica.vistaPreviaPorFilas || !FRM000)
        return;
    if (QAction* a1 = FRM000->item(QStringLiteral("A1")))
        a1->setEnabled(hay); // the "Preliminar" button follows its command
}

// Goes back to browsing. An open cell is closed first, while Ban still tells that there may be
// one. modoPropio() comes last, so a window can adjust the buttons set here.
void TCatalogo::NoEditar()
{
    if (Ban)
        DBGrid1->soltarEdicion();
    modoEdicion(false);
    Dataset* d = lista();
    const bool hay = d && d->active() && !d->isEmpty();
    BitBtn1->setEnabled(insertaFilas());
    BitBtn2->setEnabled(hay);
    BitBtn3->setEnabled(false);
    BitBtn4->setEnabled(false);
    mostrarVistaPrevia(hay);
    modoPropio(false);
}

// Leaves BitBtn3 to the caller: BitBtn1Click() turns it off for a new row and DBGrid1DblClick()
// turns it on for an existing one.
void TCatalogo::Editar()
{
    modoEdicion(true);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn4->setEnabled(true);
    modoPropio(true);
}

int TCatalogo::columna(const QString& campo) const { return Modelo->columnOfField(campo); }

// Hidden columns are passed over; otherwise Enter on the last column the user sees would never
// count as the end of the row.
QString TCatalogo::ultimaColumna() const
{
    for (int i = Modelo->columnCount() - 1; i >= 0; --i)
        if (!DBGrid1->isColumnHidden(i))
            return Modelo->fieldName(i);
    return QString();
}

// Null when there is no row or no key field. A row being inserted counts even if the catalogue was
// empty.
QVariant TCatalogo::llaveDeLaFila() const
{
    Dataset* d = lista();
    if (!d || !d->active() || (d->isEmpty() && d->state() != DatasetState::Insert))
        return QVariant();
    const kadmo::Field* f = d->findField(campoLlave());
    return f ? f->value() : QVariant();
}

QString TCatalogo::columnaAlInsertar() const { return Modelo->fieldName(0); }

QString TCatalogo::columnaAlEditar() const { return Modelo->fieldName(0); }

// Returns to the row noted in Llave after a reload. The search may throw, and the callers ignore
// that: the save or cancel is already done and only the position is lost.
void TCatalogo::ubicar()
{
    Dataset* d = lista();
    if (!d || !d->active() || Llave.isNull())
        return;
    d->locate(campoLlave(), Llave);
}

// Turns a typed value down: the message comes first, then the field is emptied and the cursor goes
// back to its column. The model is told because the field was changed behind its back.
void TCatalogo::rechazar(const QString& campo, const QString& mensaje, bool advertencia)
{
    if (advertencia)
        Messages::warning(mensaje);
    else
        Messages::information(mensaje);
    if (Dataset* d = lista(); d && (d->state() == DatasetState::Edit || d->state() == DatasetState::Insert))
        if (kadmo::Field* f = d->findField(campo))
            f->clear();
    Modelo->currentRowValuesChanged();
    DBGrid1->focusColumn(columna(campo));
}

// True only when the query ran and found no such row. A failed query also blocks the value, but
// leaves it in the cell so that the user can try again, while a duplicate is cleared by
// rechazar().
bool TCatalogo::libre(Dataset& qry, const QString& campo, const QString& tabla, const QList<Condicion>& condiciones,
                      const QString& mensaje, bool advertencia)
{
    try {
        if (!ocupado(qry, tabla, condiciones))
            return true;
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el dato en la base de datos."), e.message());
        DBGrid1->focusColumn(columna(campo));
        return false;
    }
    rechazar(campo, mensaje, advertencia);
    return false;
}

// Stops at the first key field that is null or blank, names it by its column title, or by its
// field name if it has no column, and returns true. Key fields the dataset lacks are passed over.
bool TCatalogo::llaveVacia()
{
    Dataset* d = lista();
    if (!d)
        return false;
    QStringList llaves = d->keyFields();
    for (const QString& k : llaves) {
        const kadmo::Field* f = d->findField(k);
        if (f && (f->isNull() || f->asString().trimmed().isEmpty())) {
            const int col = columna(k);
            const QString titulo = col >= 0 ? Modelo->headerData(col, Qt::Horizontal).toString() : k;
            Messages::warning(
                QStringLiteral("Falta la clave «%1» del registro; escríbala antes de grabar.").arg(titulo));
            if (col >= 0)
                DBGrid1->focusColumn(col);
            return true;
        }
    }
    return false;
}

void TCatalogo::BitBtn1Click()
{
    Dataset* d = lista();
    if (Ban || !d || !d->active())
        return;
    DBGrid1->setFocus();
    try {
        // Edit mode comes before append(), so that auto-apply is already off when the new row
        // begins. If append() or nuevaFila() fails, BitBtn4Click() undoes both.
        Editar();
        d->append();
        nuevaFila(*d);
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo agregar un registro nuevo."), e.message());
        BitBtn4Click();
        return;
    }
    Modelo->currentRowValuesChanged();
    // A new row is saved by going through its cells: Enter on the last visible column calls
    // BitBtn3Click(), which does not depend on this button.
    BitBtn3->setEnabled(false);
    DBGrid1->focusColumn(columna(columnaAlInsertar()));
}

// The key is not noted here; BitBtn4Click() takes it from the stored row if the edit is cancelled.
void TCatalogo::DBGrid1DblClick()
{
    Dataset* d = lista();
    if (Ban || !editaFilas() || !d || !d->active() || d->isEmpty())
        return;
    try {
        Editar();
        d->edit();
        alEditar(*d);
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo editar el registro."), e.message());
        BitBtn4Click();
        return;
    }
    BitBtn3->setEnabled(true);
    DBGrid1->focusColumn(columna(columnaAlEditar()));
}

// The result tells the grid whether to move to the next cell. alEnter() checks the value just
// typed and decides; its "next" turns into "save" on the last visible column.
bool TCatalogo::DBGrid1Enter(const QModelIndex& index)
{
    if (!Ban)
        return false;
    const QString campo = Modelo->fieldName(index.column());
    Paso paso = alEnter(campo);
    if (paso == Paso::Siguiente && campo == ultimaColumna())
        paso = Paso::Grabar;
    switch (paso) {
    case Paso::Siguiente:
        return true;
    case Paso::Grabar:
        // The save may reload the rows, so the grid is told not to move on from a cell that may be
        // gone.
        BitBtn3Click();
        return false;
    case Paso::Quedarse:
        break;
    }
    return false;
}

// Saves in steps, each of which can stop it with the row still in edit: the question, the checks,
// post() and applyUpdates(). Only after the last one are the rows read again.
void TCatalogo::BitBtn3Click()
{
    Dataset* d = lista();
    if (!Ban || !d)
        return;
    // Before the question, so that the user confirms, and the checks read, the value of the open
    // cell as well.
    DBGrid1->tomarEdicion();
    if (!Messages::question(m_politica.preguntaGrabar)) {
        if (m_politica.alNoGrabar == Politica::AlNoGrabar::Cancelar) {
            BitBtn4Click();
        } else if (m_politica.alNoGrabar == Politica::AlNoGrabar::Descartar) {
            d->cancel();
            d->cancelUpdates();
        }
        return;
    }
    if (!puedeGrabar() || llaveVacia())
        return;
    // Noted while the row is at hand, for ubicar() to find it once Refrescar() has reloaded the
    // list.
    Llave = llaveDeLaFila();
    const bool nueva = d->state() == DatasetState::Insert;
    // A copy of the row, because cancelUpdates() discards it when the database refuses it;
    // recuperar() types it in again from here. Calculated and other non-data fields are left out,
    // as they are not stored.
    QVariantMap valores;
    for (const kadmo::Field* f : d->fields())
        if (f->kind() == kadmo::FieldKind::Data)
            valores.insert(f->fieldName(), f->value());
    // Taken before post(), so that recuperar() can look for an existing row by its key. It stays
    // null for a new row.
    QVariant llaveOriginal;
    const QString campo = campoLlave();
    if (!nueva && d->recNo() > 0)
        llaveOriginal = d->valueAt(d->recNo(), campo);
    try {
        d->post();
    } catch (const DbError& e) {
        // Refused before it reached the database: the row is still being edited.
        Messages::failure(m_politica.noSeGrabo, e.message());
        return;
    }
    try {
        d->applyUpdates();
    } catch (const DbError& e) {
        // The refused change leaves the cache first, then the row is put back in edit, and only
        // then does the message appear, over a row ready to be corrected.
        d->cancelUpdates();
        recuperar(valores, nueva, llaveOriginal);
        Messages::failure(m_politica.noSeGrabo, e.message());
        return;
    }
    trasGrabar();
    Refrescar();
    try {
        ubicar();
    } catch (const DbError&) {
    }
    // Cleared so that a later cancel, which tests it for null, does not go to this row.
    Llave = QVariant();
    DBGrid1->setFocus();
}

// Puts a refused row back as the user left it: appended again if it was new, or found by its key
// and edited. Ban has not been lowered, so the grid is still in edit mode. If this fails as well,
// Refrescar() ends the edit.
void TCatalogo::recuperar(const QVariantMap& valores, bool nueva, const QVariant& llaveOriginal)
{
    Dataset* d = lista();
    try {
        if (nueva) {
            d->append();
        } else {
            if (!llaveOriginal.isNull())
                d->locate(campoLlave(), llaveOriginal);
            d->edit();
        }
        // The map is sorted by field name, so the fields are filled in that order and not in the
        // dataset's. Read-only fields are skipped.
        for (auto it = valores.constBegin(); it != valores.constEnd(); ++it)
            if (kadmo::Field* f = d->findField(it.key()); f && !f->readOnly())
                f->setValue(it.value());
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo volver a editar el registro."), e.message());
        Refrescar();
        return;
    }
    Modelo->currentRowValuesChanged();
    BitBtn3->setEnabled(true);
    DBGrid1->setFocus();
}

// Deletes the current row after a question and the window's own puedeBorrar(). It does nothing
// while another row is in edit.
void TCatalogo::BitBtn2Click()
{
    Dataset* d = lista();
    if (Ban || !d || !d->active() || d->isEmpty())
        return;
    const bool si = m_politica.borrarComoInformacion
                        ? Messages::question(m_politica.preguntaBorrar, QStringLiteral("Información"))
                        : Messages::question(m_politica.preguntaBorrar);
    if (!si) {
        if (m_politica.alNoBorrarCancela)
            BitBtn4Click();
        else
            Refrescar();
        return;
    }
    if (!puedeBorrar())
        return;
    try {
        d->remove();
        // Sends the deletion at once, even where the dataset does not apply changes by itself.
        d->applyUpdates();
        trasBorrar();
    } catch (const DbError& e) {
        // Takes the refused deletion out of the cache, so the row is back and no later save tries
        // it again.
        d->cancelUpdates();
        Messages::failure(QStringLiteral("La base de datos no permitió borrar el registro; sigue en el catálogo."),
                          e.message());
    }
    if (m_politica.recargarTrasBorrar)
        Refrescar();
    else
        NoEditar();
}

// Drops the row in edit and reloads. It also serves as the way out when starting an edit fails, so
// it must cope with a dataset that never entered edit state.
void TCatalogo::BitBtn4Click()
{
    Dataset* d = lista();
    if (d) {
        DBGrid1->soltarEdicion();
        // Read before cancel(), which ends that state. A key already noted by alAbandonar is kept.
        // After a cancelled insert made with the button Llave is null, and ubicar() moves nowhere.
        const bool editaba = d->state() == DatasetState::Edit;
        if (editaba && Llave.isNull())
            Llave = d->recNo() > 0 ? d->valueAt(d->recNo(), campoLlave()) : QVariant();
        d->cancel();
        d->cancelUpdates();
    }
    Refrescar();
    try {
        ubicar();
    } catch (const DbError&) {
    }
    Llave = QVariant();
}

// ---------------------------------------------------------------- report

QList<QVariantMap> TCatalogo::filasReporte() { return filasDe(lista(), {}); }

// The layout is built on first use and kept with its printer settings; the rows are taken afresh
// on each call, so a preview shows the list as it is now. The window owns the report, and the
// reference ends with it.
kadmo::Report& TCatalogo::QuickRep1()
{
    if (!m_reporte) {
        m_reporte = std::make_unique<kadmo::Report>(windowTitle());
        construirReporte(*m_reporte);
    }
    m_reporte->setRows(filasReporte());
    return *m_reporte;
}

void TCatalogo::previewReport() { QuickRep1().preview(); }

bool TCatalogo::printerSetup() { return QuickRep1().printerSetup(this); }

// Null until a preview or the printer dialog has built the report; asking for the settings does
// not build it.
const kadmo::ReportPrinterSettings* TCatalogo::printerSettings() const
{
    return m_reporte ? &m_reporte->printerSettings() : nullptr;
}

} // namespace catalogos
