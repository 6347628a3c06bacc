/*
 * Runs the window where a clinic's users and their rights are added, changed, deleted and listed
 * on paper. It works on two datasets borrowed from the data module, one for the user row and one
 * for the rights row, and Ban tells whether a row is under edit. Editing starts by insert or
 * double click, with automatic writing to the database switched off. A new user's name must be
 * accepted before the rights open. Saving writes both rows in one transaction and reads the lists
 * again; a failed write puts the typed values back, and cancelling drops both rows.
 */
#include "client/shell/tfrmcontrolusuarios.h"

#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/logincontext.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

// Points at the open window or is null. Closing clears it at once, while Qt deletes the window
// later, so both places that clear it first check that it still points at their own window.
TFRMControlUsuarios* FRMControlUsuarios = nullptr;

namespace usuarios {

namespace {

// Columns of the rights row that say whose row it is or repeat data of the user. Every other data
// field counts as a right, so a new column that is not a right has to be listed here, or new users
// would get "N" in it.
const QStringList kNoSonDerechos
    = {QStringLiteral("ORIGEN"), QStringLiteral("CENTRO"), QStringLiteral("USUARIO"), QStringLiteral("ACCESO")};
// Rights a new user's row leaves empty.
const QStringList kVaciosAlCrear = {QStringLiteral("B12A"), QStringLiteral("E3"), QStringLiteral("J3")};

// True while a row is being changed or added; a field may be written only then, so callers test
// this before they call edit() or append().
bool editando(const Dataset& d) { return d.state() == DatasetState::Edit || d.state() == DatasetState::Insert; }

// What a row holds now, field by field (data fields only).
QVariantMap valores(Dataset& d)
{
    // The copy is keyed by field name and outlives the dataset's row. grabarEnTransaccion takes it
    // before posting, so that recuperarEdicion can restore the edit after the datasets have been
    // reopened.
    QVariantMap m;
    for (kadmo::Field* f : d.fields())
        if (f->kind() == kadmo::FieldKind::Data)
            m.insert(f->fieldName(), f->value());
    return m;
}

// The dataset must already be in edit or insert. Names the row does not have are skipped. The
// values go straight to the fields and not through ModeloUsuarios::setData, so a PASS that is
// already a hash is not hashed a second time.
void ponerValores(Dataset& d, const QVariantMap& m)
{
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        if (kadmo::Field* f = d.findField(it.key()); f && f->kind() == kadmo::FieldKind::Data)
            f->setValue(it.value());
}

QString recortado(const QString& s) { return s.trimmed(); }

} // namespace

// The order counts twice: groups appear in the panel as they are first met here, and the first
// entry is the box that takes the focus after the grid's last column. An empty second member puts
// the box directly in its group; "B11A", for one, sits in "Finanzas" inside "Mantenimientos". The
// third member names the column of the rights row and is the key of the box, so it must not
// repeat.
const QList<Casilla>& casillas()
{
    static const QList<Casilla> lista = {
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B1"), QStringLiteral("Centro de Atención")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B2"), QStringLiteral("Áreas de Ventas")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B3"), QStringLiteral("Centros Atención / Area Ventas")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B4"), QStringLiteral("Clasificación de Pacientes")},
        {QStringLiteral("Mantenimientos"),
         {},
         QStringLiteral("B5"),
         QStringLiteral("Clasificación de Servicios Prestados")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B6"), QStringLiteral("Clinicas por Areas de Ventas")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B7"), QStringLiteral("Forma de Pago")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B8"), QStringLiteral("Métodos de Pago")},
        {QStringLiteral("Mantenimientos"), QStringLiteral("Finanzas"), QStringLiteral("B11A"),
         QStringLiteral("Bancos")},
        {QStringLiteral("Mantenimientos"), QStringLiteral("Finanzas"), QStringLiteral("B12A"),
         QStringLiteral("Tipo de Cambio")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B9"), QStringLiteral("Lista de Precios")},
        {QStringLiteral("Mantenimientos"), {}, QStringLiteral("B10"), QStringLiteral("Laboratorios Externos")},
        {QStringLiteral("Recepción"), {}, QStringLiteral("C1"), QStringLiteral("Consultar Expedientes")},
        {QStringLiteral("Recepción"), {}, QStringLiteral("C2"), QStringLiteral("Control de Citas")},
        {QStringLiteral("Recepción"), {}, QStringLiteral("C3"), QStringLiteral("Registro de Clínicas")},
        {QStringLiteral("Admisión"), {}, QStringLiteral("D1"), QStringLiteral("Registro de Admisión")},
        {QStringLiteral("Admisión"), {}, QStringLiteral("D2"), QStringLiteral("Alumnos para Atención")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E1"), QStringLiteral("Registro de Pagos")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E2"), QStringLiteral("Datos Paciente")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E3"), QStringLiteral("Registrar Paciente")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E4"), QStringLiteral("Cancelación Pagos")},
        {QStringLiteral("Caja"), QStringLiteral("Facturas"), QStringLiteral("E5A"),
         QStringLiteral("Generar Factura Global")},
        {QStringLiteral("Caja"), QStringLiteral("Facturas"), QStringLiteral("E5B"),
         QStringLiteral("Reposición de Factura")},
        {QStringLiteral("Caja"), QStringLiteral("Facturas"), QStringLiteral("E5D"),
         QStringLiteral("Reenviar Facturas")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E6"), QStringLiteral("Corte de Caja")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E7"), QStringLiteral("Registrar Abono a Cuenta")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E8"), QStringLiteral("Generar Etiquetas")},
        {QStringLiteral("Caja"), {}, QStringLiteral("E9"), QStringLiteral("Estado de Cuenta")},
        {QStringLiteral("Control de Expedientes"), {}, QStringLiteral("F1"), QStringLiteral("Consultar Expediente")},
        {QStringLiteral("Control de Expedientes"), {}, QStringLiteral("F2"), QStringLiteral("Prestamo de Expediente")},
        {QStringLiteral("Reportes"), QStringLiteral("Admisión"), QStringLiteral("H1A"), QStringLiteral("Estadisticas")},
        {QStringLiteral("Reportes"), QStringLiteral("Admisión"), QStringLiteral("H1B"),
         QStringLiteral("Reporte de Admisiones")},
        {QStringLiteral("Reportes"), QStringLiteral("Caja"), QStringLiteral("H2A"),
         QStringLiteral("Ingreso por Area de Servicio")},
        {QStringLiteral("Reportes"), QStringLiteral("Caja"), QStringLiteral("H2B"),
         QStringLiteral("Movimientos por Alumno")},
        {QStringLiteral("Reportes"), QStringLiteral("Caja"), QStringLiteral("H2C"),
         QStringLiteral("Recibos Cancelados")},
        {QStringLiteral("Reportes"), QStringLiteral("Caja"), QStringLiteral("H2D"),
         QStringLiteral("Saldos Laboratorios")},
        {QStringLiteral("Reportes"), QStringLiteral("Caja"), QStringLiteral("H2E"),
         QStringLiteral("Saldo Expedientes")},
        {QStringLiteral("Funciones Especiales"), {}, QStringLiteral("J3"), QStringLiteral("R.F.C.")},
    };
    return lista;
}

// Takes the rights from the dataset's own fields and not from casillas(), so a right without a box
// in the panel still gets its starting value.
QStringList columnasDeDerechos(const Dataset& derechos)
{
    QStringList out;
    for (kadmo::Field* f : derechos.fields())
        if (f->kind() == kadmo::FieldKind::Data && !kNoSonDerechos.contains(f->fieldName(), Qt::CaseInsensitive))
            out << f->fieldName();
    return out;
}

// Compares by beginning, not by equality: "caja" counts as taken when "caja2" exists, while
// "caja2" is free when only "caja" exists. An empty name would match every user, so both callers
// turn it away first. The query passed in loses its SQL and its open result, and is left closed.
bool nombreOcupado(Dataset& qry000, const QString& nombre)
{
    qry000.close();
    // With no connection to ask, the Firebird wording is chosen.
    const bool firebird = !qry000.connection() || qry000.connection()->kind() == kadmo::DriverKind::Firebird;
    QString valor = nombre;
    if (firebird) {
        qry000.setSql(QStringLiteral("select usuario from controlusuarios where usuario starting with :usuario"));
    } else {
        // LIKE reads % and _ as patterns: a typed one means itself.
        valor.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        // The backslashes had to be doubled before this line; done afterwards, that step would
        // also double the ones put in here. A typed "a_b" becomes "a\_b", and then "a\_b%" with
        // the closing pattern.
        valor.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        valor.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        valor += QLatin1Char('%');
        qry000.setSql(QStringLiteral("select usuario from controlusuarios where usuario like :usuario escape '\\'"));
    }
    qry000.paramByName(QStringLiteral("usuario")).setAsString(valor);
    qry000.open();
    const bool hay = !qry000.isEmpty();
    qry000.close();
    return hay;
}

// Needs a row in edit or insert, and overwrites whatever rights it held. ORIGEN, CENTRO and ACCESO
// are not touched here; the save copies them from the user row. A cleared right and an "N" look
// the same in the panel, where only "S" ticks a box.
void llenarDerechosNuevos(Dataset& derechos, const QString& nombre)
{
    derechos.fieldByName(QStringLiteral("USUARIO")).setAsString(nombre);
    for (const QString& c : columnasDeDerechos(derechos)) {
        if (kVaciosAlCrear.contains(c, Qt::CaseInsensitive))
            derechos.fieldByName(c).clear();
        else
            derechos.fieldByName(c).setAsString(QStringLiteral("N"));
    }
}

// Gives the labels of the missing data in the order they are checked. BitBtn3Click looks up the
// column to focus by these same labels, so a label changed here must change in its map too. Text
// made of blanks counts as missing, and so does a field the dataset lacks.
QStringList datosFaltantes(const Dataset& usuario)
{
    QStringList faltan;
    auto texto = [&usuario](const char* campo) {
        const kadmo::Field* f = usuario.findField(QString::fromLatin1(campo));
        return f ? f->asString().trimmed() : QString();
    };
    // The login takes the box as a number: anything else is no box.
    if (!LoginContext::cajaDe(texto("NUM_CAJA")))
        faltan << QStringLiteral("Caja");
    if (texto("CENTRO").isEmpty())
        faltan << QStringLiteral("Centro");
    if (texto("TURNO").isEmpty())
        faltan << QStringLiteral("Turno");
    if (texto("ACCESO").isEmpty())
        faltan << QStringLiteral("Acceso");
    return faltan;
}

// Joins with commas and a final "y": "Caja", "Centro" and "Turno" give "Caja, Centro y Turno". A
// single part comes back as it is, and an empty list gives an empty text.
QString enumerar(const QStringList& partes)
{
    if (partes.size() <= 1)
        return partes.join(QString());
    return partes.mid(0, partes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") + partes.last();
}

// ---------------------------------------------------------------- model

QVariant ModeloUsuarios::data(const QModelIndex& index, int role) const
{
    // The stored hash is never handed out to be shown or edited. The editor opens empty, which
    // setData reads as "no change", and asterisks appear only on the row under edit once a new
    // password has been typed.
    if (index.isValid() && fieldName(index.column()).compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0) {
        if (role == Qt::EditRole)
            return QString();
        if (role == Qt::DisplayRole) {
            const bool filaEditada = index.row() == currentRow() && dataset() && editando(*dataset());
            return m_escrita && filaEditada ? QStringLiteral("********") : QString();
        }
    }
    return kadmo::DatasetModel::data(index, role);
}

// What is typed is normalised on its way into the row: passwords are hashed, user names trimmed
// and put in small letters, names put in capitals. False means that the value was not stored.
bool ModeloUsuarios::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return kadmo::DatasetModel::setData(index, value, role);
    const QString campo = fieldName(index.column()).toUpper();
    QString texto = value.toString();
    if (campo == QLatin1String("PASS")) {
        if (texto.isEmpty())
            return true; // an untouched box keeps the stored password
        // Typed passwords keep their rule: eight small letters at most.
        const QString hash = kadmo::hashPassword(texto.left(8).toLower());
        // Only the first eight characters count: "Secreto2024" is hashed as "secreto2". The row
        // receives the hash, never the typed text.
        if (!kadmo::DatasetModel::setData(index, hash, role))
            return false;
        // Set only after the row took the hash, so the asterisks in data() stand for a change that
        // is really in the row.
        m_escrita = true;
        return true;
    }
    if (campo == QLatin1String("USUARIO")) {
        texto = texto.trimmed().toLower();
        const kadmo::Field* f = field(index.column());
        // The limit is the width of the column itself; eight is used when the field is not found
        // or gives no size.
        const int ancho = f && f->size() > 0 ? f->size() : 8;
        if (texto.size() > ancho) {
            // A name that is too long is refused whole instead of being cut, and kept so that
            // AceptarUsuario can tell the user about it. With a width of 8, "recepcion1" (10) ends
            // here and "recep1" (6) goes on, clearing any name kept before.
            m_nombreLargo = texto;
            return false;
        }
        m_nombreLargo.clear();
    } else if (campo == QLatin1String("NOMBRE"))
        texto = texto.toUpper();
    else
        return kadmo::DatasetModel::setData(index, value, role);
    return kadmo::DatasetModel::setData(index, texto, role);
}

// Lifts the length limit of the user name's editor to 32767, the default of QLineEdit. A shorter
// limit would cut the text while it is typed, and setData could not see that the name was too
// long. Other columns keep the editor they were given.
QWidget* EditoresUsuarios::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = kadmo::DBGridDelegate::createEditor(parent, option, index);
    const auto* model = qobject_cast<const kadmo::DatasetModel*>(index.model());
    auto* linea = qobject_cast<QLineEdit*>(editor);
    if (linea && model && model->fieldName(index.column()).compare(QLatin1String("USUARIO"), Qt::CaseInsensitive) == 0)
        linea->setMaxLength(32767);
    return editor;
}

// ---------------------------------------------------------------- grid

void GridUsuarios::tabular()
{
    // Without a callback, or when it answers no, Tab does nothing here. Going through pressEnter
    // keeps a single path for the checks made on leaving a cell.
    if (tabComoEnter && tabComoEnter(currentIndex()))
        pressEnter();
}

// Goes to the nearest visible column on the left in the same row. From the first visible one it
// stays put: wrapping to the row above would leave the row under edit.
void GridUsuarios::tabularAtras()
{
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return;
    for (int c = at.column() - 1; c >= 0; --c) {
        if (!isColumnHidden(c)) {
            setCurrentIndex(model()->index(at.row(), c));
            return;
        }
    }
}

// Qt asks for the next or previous cell through the hint when Tab closes an editor. Followed as it
// is, that would pass over the Enter handler, so during an edit the editor is closed without a
// hint and the step is then made by tabular or tabularAtras.
void GridUsuarios::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool tab = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (!editando || !tab) {
        kadmo::DBGrid::closeEditor(editor, hint);
        return;
    }
    // The value typed is already in the row; the cell stays where it is.
    kadmo::DBGrid::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::EditNextItem)
        tabular();
    else
        tabularAtras();
}

// Writes the text of a cell still open into the row and closes its editor. Code that reads or
// drops the row has to call this first, since a value being typed is not in the dataset until its
// editor is committed. With no editor open it does nothing.
void GridUsuarios::tomarEdicion()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// While a row is under edit, the keys that would move to another row stop here. Tab and Backtab
// walk along the row, the page keys are swallowed, and whatever is not handled goes to the base
// grid. Outside an edit all keys do.
void GridUsuarios::keyPressEvent(QKeyEvent* event)
{
    if (editando) {
        switch (event->key()) {
        case Qt::Key_Tab:
            event->accept();
            tabular();
            return;
        case Qt::Key_Backtab:
            event->accept();
            tabularAtras();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            // The callback may end the edit. The key is not passed on even then, so after the row
            // is dropped the arrow does not also move the cursor.
            if (alAbandonar)
                alAbandonar();
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            // With Ctrl these keys go to the first or last row, which would leave the edited one;
            // without it they stay within the row and are let through.
            if (event->modifiers() & Qt::ControlModifier) {
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    kadmo::DBGrid::keyPressEvent(event);
}

} // namespace usuarios

// ---------------------------------------------------------------- window

using usuarios::editando;

namespace {

// Qt's push buttons step to the next button on Down as on Right; on a row of buttons that
// takes "Insertar" to "Borrar", one Enter away from its question. Up and Down stay put; Left
// and Right still follow the row as it stands.
class FlechasDeLaFila : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true keeps the key from the button, and accepting it keeps Qt from offering it to
    // the button's parent. Other keys and other widgets pass untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton*>(watched)) {
            const int tecla = static_cast<QKeyEvent*>(event)->key();
            if (tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
                event->accept();
                return true;
            }
        }
        return false;
    }
};

const QString kListaIlegible = QStringLiteral("No se pudo leer la lista de usuarios de la base de datos.");
const QString kNoGuardado = QStringLiteral("No se pudo guardar el usuario");

// Titles are read as UTF-8 because they carry letters such as the ñ of "Contraseña"; field names
// are plain Latin-1.
kadmo::DatasetModel::Column columnaDeGrid(const char* field, const char* title, int width, bool masked = false,
                                          const QStringList& pickList = {})
{
    kadmo::DatasetModel::Column c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.masked = masked;
    c.pickList = pickList;
    return c;
}

// The users grid's columns, in the order the grid shows them.
QList<kadmo::DatasetModel::Column> columnasDelGrid()
{
    // The widths add up to 1110, which fits the window's 1160. MPO has to stay last, because
    // DBGrid1Enter goes from it to the rights panel. LKCaja and LKCentro start without a pick
    // list; ajustarListas fills them once their source datasets are open.
    return {
        columnaDeGrid("USUARIO", "Usuario", 70),
        columnaDeGrid("PASS", "Contraseña", 80, true),
        // A column is never narrower than its title, so "Contraseña" takes a few pixels more
        // than 80; "Nombre" gives them back and the grid still fits the designed width.
        columnaDeGrid("NOMBRE", "Nombre", 190),
        columnaDeGrid("NOMBRECORTO", "Nombre Corto", 120),
        columnaDeGrid("LKCaja", "Caja", 120),
        columnaDeGrid("LKCentro", "Centro", 160),
        columnaDeGrid(
            "TURNO", "Turno", 60, false,
            {QStringLiteral("MA - Maturino"), QStringLiteral("VE - Vespertino"), QStringLiteral("CO - Completo")}),
        columnaDeGrid("ACCESO", "Acceso", 60, false,
                      {QStringLiteral("AL - Alumno"), QStringLiteral("AM - Administrador"),
                       QStringLiteral("CA - Cajero"), QStringLiteral("MA - Maestro")}),
        columnaDeGrid("AUTORIZA", "Autoriza", 70),
        columnaDeGrid("CAMPUS", "Campus", 60, false,
                      {QStringLiteral("1 - Quintaral"), QStringLiteral("2 - Larvento"), QStringLiteral("3 - Pelsora")}),
        columnaDeGrid("ORIGEN", "Origen", 60, false,
                      {QStringLiteral("QTR - Quintaral"), QStringLiteral("LRV - Larvento"),
                       QStringLiteral("PZL - Pelsora"), QStringLiteral("LSV - Loma Serena")}),
        columnaDeGrid("MPO", "Municipio", 60),
    };
}

// The lists are filtered by this text and new users get it as ORIGEN, so a user added here belongs
// to the list being shown. It is empty when there is no main window.
QString cdDeLaSesion() { return FRM000 ? FRM000->Login.Cd.text() : QString(); }

} // namespace

// The window deletes itself when closed, so it has to be created with new. FormCreate comes last:
// it reads the lists into the grid, boxes and buttons that construir makes, and relies on the
// auto-apply settings remembered there.
TFRMControlUsuarios::TFRMControlUsuarios(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRMControlUsuarios"));
    setWindowTitle(QStringLiteral("Control de Usuarios"));
    setAttribute(Qt::WA_DeleteOnClose);
    FRMControlUsuarios = this;
    construir();
    FormCreate();
}

// A window destroyed together with its parent gets no close event, so the datasets are released
// here as well. After a normal close Ban is already false and there is no edit left to cancel.
TFRMControlUsuarios::~TFRMControlUsuarios()
{
    soltarDatasets();
    if (FRMControlUsuarios == this)
        FRMControlUsuarios = nullptr;
}

void TFRMControlUsuarios::soltarDatasets()
{
    // The datasets outlive the window: leave them browsing, as other windows expect them.
    Dataset* cu = m_usuarios;
    Dataset* um = m_derechos;
    if (!cu || !um)
        return;
    // Only an edit in progress is undone. cancel() drops the row being typed and cancelUpdates()
    // drops changes that were posted but not yet written.
    if (Ban) {
        um->cancel();
        cu->cancel();
        um->cancelUpdates();
        cu->cancelUpdates();
    }
    // Other users of the datasets get back the automatic writing they had before this window; left
    // off, their changes would wait for an applyUpdates.
    cu->setAutoApply(m_autoApplyUsuarios);
    um->setAutoApply(m_autoApplyDerechos);
    Ban = false;
}

// Empty means that nothing would be lost. The text starts in small letters and has no full stop,
// so it can be set inside a longer sentence. A new user whose name has not been typed yet gets the
// general wording.
QString TFRMControlUsuarios::capturaPendiente() const
{
    if (!Ban)
        return {};
    QString nombre;
    if (m_usuarios && m_usuarios->active())
        if (kadmo::Field* f = m_usuarios->findField(QStringLiteral("USUARIO")))
            nombre = f->asString().trimmed();
    return nombre.isEmpty() ? QStringLiteral("un usuario en captura, sin grabar")
                            : QStringLiteral("el usuario «%1» en captura, sin grabar").arg(nombre);
}

// Closes without asking, and an edit in progress is dropped. Whoever wants to warn the user has to
// read capturaPendiente before this runs, because afterwards it returns an empty text.
void TFRMControlUsuarios::closeEvent(QCloseEvent* event)
{
    soltarDatasets();
    if (FRMControlUsuarios == this)
        FRMControlUsuarios = nullptr;
    event->accept();
}

void TFRMControlUsuarios::keyPressEvent(QKeyEvent* event)
{
    // Enter in a control that does not use it moves on, as the grid's cells do.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A key reaches the window only when the focused control left it unused, so this does not
        // take Enter from the grid's editors.
        focusNextChild();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds the controls first and connects the datasets last, so that no dataset signal can arrive
// before the grid, the model and the boxes exist. Without the data module the window is still
// built, with an empty grid.
void TFRMControlUsuarios::construir()
{
    auto* layout = new QVBoxLayout(this);

    Header = new QLabel(QStringLiteral("Control de Usuarios"), this);
    Header->setObjectName(QStringLiteral("Header"));
    QFont f = Header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 4);
    Header->setFont(f);
    layout->addWidget(Header);

    auto* botones = new QHBoxLayout;
    auto boton = [this, botones](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        botones->addWidget(b);
        return b;
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("&Insertar"));
    BitBtn2 = boton("BitBtn2", QStringLiteral("&Borrar"));
    BitBtn3 = boton("BitBtn3", QStringLiteral("&Grabar"));
    BitBtn4 = boton("BitBtn4", QStringLiteral("&Cancelar"));
    botones->addStretch();

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, std::function<void(Dataset*)>>> pasos = {
        {QStringLiteral("|<"), [](Dataset* d) { d->first(); }},
        {QStringLiteral("<"), [](Dataset* d) { d->prior(); }},
        {QStringLiteral(">"), [](Dataset* d) { d->next(); }},
        {QStringLiteral(">|"), [](Dataset* d) { d->last(); }},
    };
    for (const auto& p : pasos) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(p.first);
        nav->addWidget(b);
        NavButtons << b;
        const auto paso = p.second;
        // The module is looked up at each click and not captured, so a click does nothing when the
        // module is gone or the list is closed.
        connect(b, &QToolButton::clicked, this, [paso] {
            if (DMOdonto && DMOdonto->ControlUsuarios->active())
                paso(DMOdonto->ControlUsuarios);
        });
    }
    botones->addWidget(DBNavigator1);
    layout->addLayout(botones);
    auto* flechas = new FlechasDeLaFila(this);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        b->installEventFilter(flechas);
    for (QAbstractButton* b : std::as_const(NavButtons))
        b->installEventFilter(flechas);

    DBGrid1 = new usuarios::GridUsuarios(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Modelo = new usuarios::ModeloUsuarios(DMOdonto ? DMOdonto->ControlUsuarios : nullptr, this);
    Modelo->setColumns(columnasDelGrid());
    DBGrid1->setDatasetModel(Modelo);
    if (FRM000)
        DBGrid1->setColours({FRM000->StyleKadmo.KadmoEven, FRM000->StyleKadmo.KadmoOdd, FRM000->StyleKadmo.KadmoSelect,
                             FRM000->StyleKadmo.KadmoSelectText});
    DBGrid1->setItemDelegate(new usuarios::EditoresUsuarios(DBGrid1));
    // True lets the grid go on to the next cell; false means that the handler has already placed
    // the focus or refused to leave the cell.
    DBGrid1->setEnterHandler([this](const QModelIndex& index) { return DBGrid1Enter(index); });
    // Tab goes on as Enter does, so no check is skipped (the name's, the last column's).
    DBGrid1->tabComoEnter = [this](const QModelIndex&) { return Ban; };
    // An arrow key is easily pressed by mistake: the row typed goes only when the user says so.
    DBGrid1->alAbandonar = [this] {
        if (Messages::questionNo(usuarios::kConfirmarAbandonar))
            BitBtn4Click();
    };
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] { DBGrid1CellClick(); });
    // During an edit a double click is ignored. It would otherwise start the edit again and throw
    // the focus to "Nombre Corto" while the user is in another cell.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Ban)
            DBGrid1DblClick();
    });
    // A campus has a handful of users: the grid shows several rows and scrolls past them,
    // the rights panel takes the rest.
    DBGrid1->setMinimumHeight(140);
    layout->addWidget(DBGrid1, 1);

    construirDerechos();
    layout->addWidget(PanelDerechos, 0);
    // Designed to show every column of the grid and the whole rights panel on a
    // 1366 x 768 screen's work area.
    resize(1160, 620);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    if (DMOdonto) {
        m_usuarios = DMOdonto->ControlUsuarios;
        m_derechos = DMOdonto->Usuarios_Mant;
        // Has to be read before the first modoEdicion, which FormCreate reaches through NoEditar
        // and which writes these values back.
        m_autoApplyUsuarios = DMOdonto->ControlUsuarios->autoApply();
        m_autoApplyDerechos = DMOdonto->Usuarios_Mant->autoApply();
        Dataset* um = DMOdonto->Usuarios_Mant;
        // The boxes are redrawn whenever the rights row may be another one: on open, on moving and
        // on close. Code that reopens the rights dataset therefore seldom needs to refresh the
        // panel itself.
        connect(um, &Dataset::afterOpen, this, [this] { mostrarDerechos(); });
        connect(um, &Dataset::afterScroll, this, [this] { mostrarDerechos(); });
        connect(um, &Dataset::afterClose, this, [this] { mostrarDerechos(); });
        // The pick lists are rebuilt when the users open. Refrescar opens the box and centre lists
        // before the users, so their descriptions are there by then.
        connect(DMOdonto->ControlUsuarios, &Dataset::afterOpen, this, [this] { ajustarListas(); });
    }
}

// Makes one box for each entry of casillas(), creating a group or subgroup when it is first met.
// Derechos keeps the boxes by column name, which is how mostrarDerechos finds the field for each
// box.
void TFRMControlUsuarios::construirDerechos()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PanelDerechos"));
    scroll->setWidgetResizable(true);
    auto* interior = new QWidget(scroll);
    auto* fila = new QHBoxLayout(interior);
    QList<QVBoxLayout*> columnas;
    for (int i = 0; i < 4; ++i) {
        columnas << new QVBoxLayout;
        fila->addLayout(columnas.last());
    }
    QMap<QString, QGroupBox*> grupos;
    QMap<QString, QGroupBox*> subgrupos;
    // Four columns, the short groups stacked in one, so the whole panel is in view on a
    // 1366 x 768 screen.
    static const QMap<QString, int> columnaDelGrupo{{QStringLiteral("Mantenimientos"), 0},
                                                    {QStringLiteral("Recepción"), 1},
                                                    {QStringLiteral("Admisión"), 1},
                                                    {QStringLiteral("Control de Expedientes"), 1},
                                                    {QStringLiteral("Funciones Especiales"), 1},
                                                    {QStringLiteral("Caja"), 2},
                                                    {QStringLiteral("Reportes"), 3}};
    for (const usuarios::Casilla& c : usuarios::casillas()) {
        QGroupBox* g = grupos.value(c.grupo);
        if (!g) {
            g = new QGroupBox(c.grupo, interior);
            auto* v = new QVBoxLayout(g);
            v->setSpacing(0);
            v->setContentsMargins(6, 2, 6, 2);
            // A group without an entry in the map falls into the fourth column, so a new group
            // shows up even if nobody assigned it a place.
            columnas.at(columnaDelGrupo.value(c.grupo, 3))->addWidget(g);
            grupos.insert(c.grupo, g);
        }
        QGroupBox* destino = g;
        if (!c.subgrupo.isEmpty()) {
            // The key carries the group too, since names repeat between levels: "Caja" is a group,
            // and also a subgroup of "Reportes" kept under "Reportes/Caja".
            const QString llave = c.grupo + QLatin1Char('/') + c.subgrupo;
            destino = subgrupos.value(llave);
            if (!destino) {
                destino = new QGroupBox(c.subgrupo, g);
                auto* v = new QVBoxLayout(destino);
                v->setSpacing(0);
                v->setContentsMargins(6, 2, 6, 2);
                g->layout()->addWidget(destino);
                subgrupos.insert(llave, destino);
            }
        }
        auto* box = new QCheckBox(c.texto, destino);
        box->setObjectName(QStringLiteral("CheckBox_") + c.columna);
        destino->layout()->addWidget(box);
        Derechos.insert(c.columna, box);
        const QString col = c.columna;
        // toggled also fires when mostrarDerechos sets a box, not only when the user clicks.
        // casillaCambiada tells the two apart by m_cargando.
        connect(box, &QCheckBox::toggled, this, [this, col](bool on) { casillaCambiada(col, on); });
    }
    // The stretch takes the spare height, so the groups of a short column stay together at the
    // top.
    for (QVBoxLayout* columna : columnas)
        columna->addStretch(1);
    scroll->setWidget(interior);
    // Tall enough for every box; a smaller window scrolls it.
    scroll->setMinimumHeight(std::min(interior->sizeHint().height() + 2 * scroll->frameWidth(), 420));
    PanelDerechos = scroll;
}

void TFRMControlUsuarios::cargarGlifos()
{
    const QString carpeta = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\");
    const QList<QPair<QPushButton*, const char*>> glifos
        = {{BitBtn1, "insert.bmp"}, {BitBtn2, "delete.bmp"}, {BitBtn3, "36.bmp"}, {BitBtn4, "undo.bmp"}};
    for (const auto& g : glifos) {
        // The same text serves twice: as the name passed to icono and, through Paths::resolve, as
        // the file the picture is loaded from.
        const QString archivo = carpeta + QString::fromLatin1(g.second);
        g.first->setIcon(kadmo::iconos::icono(archivo, QPixmap(kadmo::Paths::resolve(archivo))));
    }
    // Without a picture of its own the window shows the program's.
    const QIcon propio
        = kadmo::iconos::icono(QStringLiteral("ImageList4/2"), FRM000 ? FRM000->ImageList4.value(2) : QPixmap());
    if (!propio.isNull())
        setWindowIcon(propio);
}

// Runs when the window is made and again after a deletion. A database error is shown and not
// passed on, so the window opens even when its list cannot be read.
void TFRMControlUsuarios::FormCreate()
{
    cargarGlifos();
    try {
        Refrescar();
    } catch (const DbError& e) {
        Messages::failure(kListaIlegible, e.message());
        NoEditar();
    }
}

// Gives the box and centre columns the descriptions they choose from. A source that is missing,
// closed or without the field leaves an empty list.
void TFRMControlUsuarios::ajustarListas()
{
    if (!DMOdonto)
        return;
    // The look-up columns choose from their source's descriptions.
    auto lista = [](Dataset* d, const QString& campo) {
        QStringList l;
        if (!d || !d->active() || !d->findField(campo))
            return l;
        // Rows count from 1. They are read by number with valueAt, which leaves the cursor of the
        // source dataset where it is.
        for (int r = 1; r <= d->recordCount(); ++r)
            l << d->valueAt(r, campo).toString();
        return l;
    };
    QList<kadmo::DatasetModel::Column> cols = Modelo->columns();
    for (auto& c : cols) {
        if (c.field == QLatin1String("LKCaja"))
            c.pickList = lista(DMIngresosCaja ? DMIngresosCaja->DatosCaja2 : nullptr, QStringLiteral("NOMBRE"));
        else if (c.field == QLatin1String("LKCentro"))
            c.pickList = lista(DMOdonto->CtroAtencion1, QStringLiteral("DESCR"));
    }
    // The columns are set anew, so the read-only state is carried over by hand. USUARIO is always
    // locked at the end; a caller that needs it open has to unlock it after the users dataset has
    // been opened, as recuperarEdicion does.
    const bool readOnly = Modelo->isReadOnly();
    Modelo->setColumns(cols);
    Modelo->setReadOnly(readOnly);
    Modelo->setColumnReadOnly(QStringLiteral("USUARIO"), true);
}

// Reads everything again and leaves the window browsing, whether it works or fails. Errors go on
// to the caller, which knows what to tell the user. It does not cancel edits, so callers must have
// saved or cancelled both rows before.
void TFRMControlUsuarios::Refrescar()
{
    if (!DMOdonto)
        return;
    // Held during the reading so that boxes changed by the reopened datasets are not taken for
    // clicks of the user.
    m_cargando = true;
    const QString cd = cdDeLaSesion();
    try {
        if (DMIngresosCaja)
            DMIngresosCaja->DatosCaja2->reopen();
        DMOdonto->CtroAtencion1->reopen({{QStringLiteral("cd"), cd}});
        DMOdonto->ControlUsuarios->reopen({{QStringLiteral("origen"), cd}});
        abrirDerechos();
    } catch (...) {
        // The flag has to come down here as well; left up, casillaCambiada would ignore every
        // later click on a right.
        m_cargando = false;
        NoEditar();
        throw;
    }
    m_cargando = false;
    NoEditar();
}

// Opens the rights of the user under the cursor. With no users the name is null, so the panel does
// not go on showing the rights of an earlier one. Database errors are left to the caller.
void TFRMControlUsuarios::abrirDerechos()
{
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    um->reopen({{QStringLiteral("usuario"),
                 cu->active() && !cu->isEmpty() ? cu->fieldByName(QStringLiteral("USUARIO")).value() : QVariant()}});
}

void TFRMControlUsuarios::mostrarDerechos()
{
    if (!DMOdonto)
        return;
    Dataset* um = DMOdonto->Usuarios_Mant;
    // A row being added counts as present even if the dataset was empty when it was opened.
    const bool hay = um->active() && (!um->isEmpty() || editando(*um));
    // The old value is put back instead of false, because this also runs inside Refrescar and
    // recuperarEdicion, which still need the flag up when it returns.
    const bool previo = m_cargando;
    m_cargando = true;
    for (auto it = Derechos.constBegin(); it != Derechos.constEnd(); ++it) {
        const kadmo::Field* f = hay ? um->findField(it.key()) : nullptr;
        // Only "S" ticks the box. "N", an empty value, a missing column and a missing row all
        // leave it clear.
        it.value()->setChecked(f && f->asString() == QLatin1String("S"));
    }
    m_cargando = previo;
}

// Puts a click into the rights row as "S" or "N". It stays in memory: during an edit the dataset
// does not write by itself, and the save sends it together with the user row.
void TFRMControlUsuarios::casillaCambiada(const QString& columna, bool marcada)
{
    if (m_cargando || !Ban || !DMOdonto)
        return;
    Dataset* um = DMOdonto->Usuarios_Mant;
    try {
        if (!um->active())
            return;
        if (!editando(*um))
            um->edit();
        um->fieldByName(columna).setAsString(marcada ? QStringLiteral("S") : QStringLiteral("N"));
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo marcar el derecho del usuario."), e.message());
    }
}

// The single switch between browsing and editing. Ban guides the window and editando guides the
// grid's keys, so the two have to change together. Moving to another row is blocked while it is
// on, and switching it off gives the datasets back their own automatic writing.
void TFRMControlUsuarios::modoEdicion(bool on)
{
    Ban = on;
    DBGrid1->editando = on;
    DBGrid1->setRowLocked(on);
    for (QCheckBox* b : std::as_const(Derechos))
        b->setEnabled(on);
    DBNavigator1->setEnabled(!on);
    DBGrid1->setCellSelection(on);
    Modelo->setReadOnly(!on);
    if (DMOdonto) {
        // While editing nothing reaches the database but through the save.
        DMOdonto->ControlUsuarios->setAutoApply(on ? false : m_autoApplyUsuarios);
        DMOdonto->Usuarios_Mant->setAutoApply(on ? false : m_autoApplyDerechos);
    }
}

// Sets the controls for browsing but does not touch the rows, so an open edit must have been saved
// or cancelled before. Deleting and previewing need at least one user; the name column is locked
// again because only a new user may type in it.
void TFRMControlUsuarios::NoEditar()
{
    modoEdicion(false);
    m_nombreAceptado = false;
    Modelo->olvidarContrasena();
    Modelo->olvidarNombreLargo();
    Modelo->setColumnReadOnly(QStringLiteral("USUARIO"), true);
    BitBtn1->setEnabled(true);
    const bool hay = DMOdonto && DMOdonto->ControlUsuarios->active() && !DMOdonto->ControlUsuarios->isEmpty();
    BitBtn2->setEnabled(hay);
    if (FRM000)
        if (QAction* a1 = FRM000->item(QStringLiteral("A1")))
            a1->setEnabled(hay); // the "Preliminar" button follows its command
    BitBtn3->setEnabled(false);
    BitBtn4->setEnabled(false);
}

// Call it before edit() or append(), so that automatic writing is already off when the row starts
// to change. The save button is left alone on purpose: a double click enables it once both rows
// are in edit, and an insert only after the name is accepted.
void TFRMControlUsuarios::Editar()
{
    modoEdicion(true);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    BitBtn4->setEnabled(true);
    DBGrid1->setFocus();
}

int TFRMControlUsuarios::columna(const QString& field) const { return Modelo->columnOfField(field); }

// Reads the rights of the user just clicked. Skipped during an edit, when reopening the rights
// would throw away the boxes changed so far.
void TFRMControlUsuarios::DBGrid1CellClick()
{
    if (Ban || !DMOdonto)
        return;
    try {
        abrirDerechos();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron leer los derechos del usuario de la base de datos."),
                          e.message());
    }
}

// Puts the user row and its rights row into edit together. The name stays locked, since it is the
// key that joins them, and the focus goes to "Nombre Corto".
void TFRMControlUsuarios::DBGrid1DblClick()
{
    if (!DMOdonto)
        return;
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    if (!cu->active() || cu->isEmpty())
        return;
    try {
        Editar();
        cu->edit();
        if (!um->active())
            abrirDerechos();
        if (um->isEmpty()) {
            // A user without rights row gets one on save, starting with nothing granted.
            um->append();
            usuarios::llenarDerechosNuevos(*um, cu->fieldByName(QStringLiteral("USUARIO")).asString());
        } else {
            um->edit();
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo editar el usuario."), e.message());
        // Either row may already be in edit when something fails, so the full cancel is used to
        // leave both browsing.
        BitBtn4Click();
        return;
    }
    BitBtn3->setEnabled(true);
    DBGrid1->focusColumn(columna(QStringLiteral("NOMBRECORTO")));
}

// Starts a new user in two stages: first only the grid row, with the name open for typing, and
// then the rights, once AceptarUsuario has approved the name. Until then neither the boxes nor the
// save button respond.
void TFRMControlUsuarios::BitBtn1Click()
{
    if (!DMOdonto)
        return;
    Dataset* cu = DMOdonto->ControlUsuarios;
    DBGrid1->setFocus();
    try {
        Editar();
        cu->append();
        cu->fieldByName(QStringLiteral("ORIGEN")).setAsString(cdDeLaSesion());
        // The panel shows the new user's rights, none yet, and waits for its name: the
        // rights row is made when the name is accepted.
        DMOdonto->Usuarios_Mant->reopen({{QStringLiteral("usuario"), QVariant()}});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo agregar un usuario nuevo."), e.message());
        BitBtn4Click();
        return;
    }
    mostrarDerechos();
    // Editar has just enabled the boxes, but there is no rights row yet for a click to go to.
    for (QCheckBox* b : std::as_const(Derechos))
        b->setEnabled(false);
    m_nombreAceptado = false;
    Modelo->olvidarNombreLargo();
    Modelo->setColumnReadOnly(QStringLiteral("USUARIO"), false);
    BitBtn3->setEnabled(false);
    DBGrid1->focusColumn(columna(QStringLiteral("USUARIO")));
}

// Decides what Enter, or Tab during an edit, does on leaving a cell. From the last column it goes
// to the first box of the rights; from a name not yet accepted it goes on only if AceptarUsuario
// agrees.
bool TFRMControlUsuarios::DBGrid1Enter(const QModelIndex& index)
{
    if (!Ban)
        return true;
    const QString campo = Modelo->fieldName(index.column());
    if (campo == QLatin1String("MPO")) {
        if (QCheckBox* primera = Derechos.value(usuarios::casillas().first().columna))
            primera->setFocus();
        else
            PanelDerechos->setFocus();
        return false;
    }
    if (campo == QLatin1String("USUARIO") && !m_nombreAceptado)
        return AceptarUsuario();
    return true;
}

// Turns a typed name into the key of both rows. It commits the cell, refuses a name that is too
// long, empty or taken, then prepares the rights row, locks the name and opens the boxes and the
// save button. False keeps the user on the name.
bool TFRMControlUsuarios::AceptarUsuario()
{
    if (!DMOdonto)
        return false;
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    // The name of an existing user is not probed; it would find itself and be refused.
    if (cu->state() != DatasetState::Insert)
        return true;
    // Has to come before the length check, because committing the cell is what runs setData and
    // records a name that is too long.
    DBGrid1->tomarEdicion();
    if (!Modelo->nombreLargo().isEmpty()) {
        rechazarNombreLargo();
        return false;
    }
    try {
        kadmo::Field& campo = cu->fieldByName(QStringLiteral("USUARIO"));
        const QString nombre = usuarios::recortado(campo.asString()).left(8);
        if (nombre.isEmpty() || usuarios::nombreOcupado(*DMOdonto->Qry000, nombre)) {
            Messages::information(nombre.isEmpty() ? usuarios::kFaltaNombre : usuarios::kUsuarioExiste);
            // Both refusals empty the cell. The field is changed directly, so the model has to be
            // told to show it.
            campo.clear();
            Modelo->currentRowValuesChanged();
            DBGrid1->focusColumn(columna(QStringLiteral("USUARIO")));
            return false;
        }
        campo.setAsString(nombre);
        // The new user's rights row: none exists under this name.
        um->reopen({{QStringLiteral("usuario"), nombre}});
        // A rights row may have been left under this name. It is then reused instead of adding a
        // second one, and the next step resets it, so the new user does not inherit the rights it
        // held.
        if (um->isEmpty())
            um->append();
        else
            um->edit();
        usuarios::llenarDerechosNuevos(*um, nombre);
        mostrarDerechos();
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el nombre del usuario en la base de datos."),
                          e.message());
        // The name stays in the cell and is still not accepted, so pressing Enter again repeats
        // the check.
        return false;
    }
    // Once accepted the name stays as probed: it is the key of both rows.
    m_nombreAceptado = true;
    for (QCheckBox* b : std::as_const(Derechos))
        b->setEnabled(true);
    Modelo->setColumnReadOnly(QStringLiteral("USUARIO"), true);
    BitBtn3->setEnabled(true);
    return true;
}

// The refused name never reached the row, so it is put back from the model's copy. Shortening it
// there runs setData again, which clears the copy once the name fits.
void TFRMControlUsuarios::rechazarNombreLargo()
{
    const QString tecleado = Modelo->nombreLargo();
    Messages::warning(usuarios::kNombreLargo.arg(tecleado).arg(tecleado.size()));
    // What was typed comes back in the cell's editor, to be shortened there.
    const int col = columna(QStringLiteral("USUARIO"));
    DBGrid1->focusColumn(col);
    QPointer<usuarios::GridUsuarios> grid(DBGrid1);
    // Queued so that the key and the closing of the current editor are finished before a new
    // editor opens. By then the grid may be gone or the edit cancelled, hence the guarded pointer
    // and the check of editando.
    QMetaObject::invokeMethod(
        DBGrid1,
        [grid, tecleado] {
            if (!grid || !grid->editando)
                return;
            grid->edit(grid->currentIndex());
            if (auto* linea = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())))
                linea->setText(tecleado);
        },
        Qt::QueuedConnection);
}

// Checks the row, completes the rights row and hands both to grabarEnTransaccion. A failed check
// returns with the edit still open, so the user can correct it and save again.
void TFRMControlUsuarios::BitBtn3Click()
{
    if (!DMOdonto || !Ban)
        return;
    // Answering no drops the whole edit; it does not go back to it.
    if (!Messages::question(usuarios::kConfirmarGrabar)) {
        BitBtn4Click();
        return;
    }
    // The last cell typed may still be open, and the checks below read the dataset.
    DBGrid1->tomarEdicion();
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    try {
        if (!editando(*cu))
            cu->edit();
        // A campus is demanded only when government accounting is switched on in the live
        // settings.
        if (liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"))
            && usuarios::recortado(cu->fieldByName(QStringLiteral("CAMPUS")).asString()).isEmpty()) {
            Messages::warning(usuarios::kCampusVacio);
            return;
        }
        const bool nuevo = cu->state() == DatasetState::Insert;
        const QString nombre = usuarios::recortado(cu->fieldByName(QStringLiteral("USUARIO")).asString());
        if (nombre.isEmpty()) {
            Messages::information(usuarios::kFaltaNombre);
            return;
        }
        // The probe again: another workstation may have taken the name since.
        if (nuevo && usuarios::nombreOcupado(*DMOdonto->Qry000, nombre)) {
            Messages::information(usuarios::kUsuarioExiste);
            return;
        }
        // Asked only of new users. For an existing one an empty box means that the stored password
        // is kept.
        if (nuevo && cu->fieldByName(QStringLiteral("PASS")).asString().isEmpty()) {
            Messages::information(usuarios::kFaltaContrasena);
            DBGrid1->focusColumn(columna(QStringLiteral("PASS")));
            return;
        }
        if (const QStringList faltan = usuarios::datosFaltantes(*cu); !faltan.isEmpty()) {
            Messages::warning(usuarios::kFaltanDatos.arg(usuarios::enumerar(faltan)));
            static const QMap<QString, QString> columnas{{QStringLiteral("Caja"), QStringLiteral("LKCaja")},
                                                         {QStringLiteral("Centro"), QStringLiteral("LKCentro")},
                                                         {QStringLiteral("Turno"), QStringLiteral("TURNO")},
                                                         {QStringLiteral("Acceso"), QStringLiteral("ACCESO")}};
            DBGrid1->focusColumn(columna(columnas.value(faltan.first())));
            return;
        }
        // Remembered because Refrescar reopens the list, and this name is how the cursor finds the
        // user again.
        Usuario = nombre;
        if (!um->active())
            abrirDerechos();
        // Normally the rights are already in edit. This covers the case where they are not, so the
        // fields below can be written and a user without a rights row gets one.
        if (!editando(*um)) {
            if (um->isEmpty()) {
                um->append();
                usuarios::llenarDerechosNuevos(*um, nombre);
            } else {
                um->edit();
            }
        }
        um->fieldByName(QStringLiteral("USUARIO")).setAsString(nombre);
        // The rights row repeats these three values of the user, so they are copied at each save
        // to keep both rows in step.
        for (const char* c : {"ORIGEN", "CENTRO", "ACCESO"})
            um->fieldByName(QString::fromLatin1(c)).setValue(cu->fieldByName(QString::fromLatin1(c)).value());
    } catch (const DbError& e) {
        kadmo::shell::fallaAlGuardar(kNoGuardado, e.message());
        return;
    }
    if (!grabarEnTransaccion())
        return;
    try {
        // Refrescar also ends the edit. It opens the rights of whichever user the reopened list
        // stands on, so they are opened again after the cursor is back on the saved one.
        Refrescar();
        DMOdonto->ControlUsuarios->locate(QStringLiteral("USUARIO"), Usuario.text());
        abrirDerechos();
    } catch (const DbError& e) {
        Messages::failure(
            QStringLiteral("El usuario quedó guardado, pero no se pudo leer de nuevo la lista de usuarios."),
            e.message());
    }
    DBGrid1->setFocus();
}

// Writes both rows or neither. Whatever recovery needs is noted before posting, since posting ends
// the edit and the insert states. Returns false when nothing was saved, after telling the user and
// putting the edit back.
bool TFRMControlUsuarios::grabarEnTransaccion()
{
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    const bool usuarioNuevo = cu->state() == DatasetState::Insert;
    const bool derechosNuevos = um->state() == DatasetState::Insert;
    // The name under which an existing user is found again after a failure; a new user has none in
    // the database yet.
    const QString llave
        = usuarioNuevo || cu->isEmpty() ? QString() : cu->valueAt(cu->recNo(), QStringLiteral("USUARIO")).toString();
    const QVariantMap usuario = usuarios::valores(*cu);
    const QVariantMap derechos = usuarios::valores(*um);

    // The rights row must not follow the user row while both are written: posting the
    // user would reopen it and drop its changes.
    Dataset* maestro = um->masterSource();
    um->setMasterSource(nullptr, {});
    kadmo::Connection* c = cu->connection();
    QString falla;
    bool deshecho = true;
    try {
        c->startTransaction();
        // post() only closes the row in memory, because automatic writing is off during an edit;
        // applyUpdates() sends it to the database inside the transaction.
        cu->post();
        cu->applyUpdates();
        um->post();
        um->applyUpdates();
        c->commit();
    } catch (const DbError& e) {
        falla = e.message();
        deshecho = kadmo::shell::deshacer(c, falla);
    }
    // The link is restored whether the write worked or failed, before the edit is put back or the
    // lists are read again.
    um->setMasterSource(maestro, {QStringLiteral("USUARIO")});
    if (falla.isEmpty())
        return true;
    kadmo::shell::fallaAlGuardar(kNoGuardado, falla, deshecho);
    recuperarEdicion(usuario, usuarioNuevo, llave, derechos, derechosNuevos);
    return false;
}

// Rebuilds the edit from the copies taken before the write. Ban and the switched-off automatic
// writing are still in force, so the user can correct the value and press save again. If the
// rebuild fails too, the window goes back to browsing.
void TFRMControlUsuarios::recuperarEdicion(const QVariantMap& usuario, bool usuarioNuevo, const QString& llave,
                                           const QVariantMap& derechos, bool derechosNuevos)
{
    // Nothing was written: the lists are read again and the edit is put back as typed.
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    const bool nombreAceptado = m_nombreAceptado;
    try {
        // The changes that failed are still waiting in both datasets; kept, they would be sent
        // again with the next save.
        cu->cancelUpdates();
        um->cancelUpdates();
        // The panel is redrawn by the reopening below, and those changes must not be written as
        // clicks into rows that are still being rebuilt.
        m_cargando = true;
        cu->reopen();
        if (!usuarioNuevo)
            cu->locate(QStringLiteral("USUARIO"), llave);
        if (usuarioNuevo)
            cu->append();
        else
            cu->edit();
        usuarios::ponerValores(*cu, usuario);
        um->reopen({{QStringLiteral("usuario"), usuario.value(QStringLiteral("USUARIO"))}});
        if (derechosNuevos || um->isEmpty())
            um->append();
        else
            um->edit();
        usuarios::ponerValores(*um, derechos);
        m_cargando = false;
        mostrarDerechos();
        Modelo->currentRowValuesChanged();
    } catch (const DbError& e) {
        m_cargando = false;
        Messages::failure(QStringLiteral("No se pudo volver a lo capturado del usuario; captúrelo de nuevo."),
                          e.message());
        // The user already has a message, so a second failure only goes to the log.
        try {
            Refrescar();
        } catch (const DbError& again) {
            qWarning("%s [%s]", qPrintable(kListaIlegible), qPrintable(again.message()));
            NoEditar();
        }
        return;
    }
    m_nombreAceptado = nombreAceptado;
    // Reopening the users ran ajustarListas, which locked the name. It is opened again only for a
    // new user whose name had not been accepted.
    Modelo->setColumnReadOnly(QStringLiteral("USUARIO"), !usuarioNuevo || nombreAceptado);
    BitBtn3->setEnabled(true);
}

// Drops both rows and reads the lists again. It is also the way out when a question is answered no
// or an edit cannot be started, so it has to work from any state.
void TFRMControlUsuarios::BitBtn4Click()
{
    if (!DMOdonto)
        return;
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    // Closes the open editor first, so that its text goes into the row about to be dropped and
    // cannot arrive after the cancel.
    DBGrid1->tomarEdicion();
    um->cancel();
    cu->cancel();
    um->cancelUpdates();
    cu->cancelUpdates();
    try {
        Refrescar();
    } catch (const DbError& e) {
        Messages::failure(kListaIlegible, e.message());
    }
}

// Deletes the user and the rights row in one transaction, so neither is left without the other.
void TFRMControlUsuarios::BitBtn2Click()
{
    if (!DMOdonto)
        return;
    if (!Messages::question(usuarios::kConfirmarBorrar)) {
        BitBtn4Click();
        return;
    }
    Dataset* cu = DMOdonto->ControlUsuarios;
    Dataset* um = DMOdonto->Usuarios_Mant;
    if (!cu->active() || cu->isEmpty())
        return;
    kadmo::Connection* c = cu->connection();
    try {
        c->startTransaction();
        // The rights go first, while their dataset still stands on this user; removing the user
        // moves the list to another row. A user without a rights row is deleted alone.
        if (um->active() && !um->isEmpty()) {
            um->remove();
            um->applyUpdates();
        }
        cu->remove();
        cu->applyUpdates();
        c->commit();
    } catch (const DbError& e) {
        QString falla = e.message();
        const bool deshecho = kadmo::shell::deshacer(c, falla);
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo borrar el usuario"), falla, deshecho);
    }
    // Runs after success and failure alike, so the grid shows what the database holds and not what
    // was attempted.
    NoEditar();
    FormCreate();
}

// ---------------------------------------------------------------- report

void TFRMControlUsuarios::construirReporte()
{
    m_reporte = std::make_unique<kadmo::Report>(QStringLiteral("Control de Usuarios"));
    kadmo::Report& r = *m_reporte;
    const kadmo::StandardHeader h = kadmo::addStandardHeader(r, QStringLiteral("Control de Usuarios"));
    const double ancho = r.contentRect().width();
    // The header grows by 18 and the campus label starts at the new height less 18, which is the
    // old one, so it sits just below the standard contents.
    h.header->setHeight(h.header->height() + 18);
    kadmo::ReportLabel* campus
        = h.header->addLabel(QStringLiteral("Campus"), QString(), QRectF(0, h.header->height() - 18, ancho, 16));
    // A function and not a fixed text: the report is built once and kept, and the campus is read
    // when the label is printed.
    campus->setValue([] { return QVariant(QStringLiteral("Campus ") + (FRM000 ? FRM000->Ciudad.text() : QString())); });

    // Each column holds its longest value (eight capitals of a user, a box number of ten
    // digits), with a gap between columns so that two codes side by side never read as one;
    // the name goes on in a second line rather than being cut.
    struct Col {
        const char* titulo;
        const char* campo; // "" for the empty user id
        double x;
        double w;
        bool ajustar;
    };
    // Each column starts 5 after the end of the one before: "Usuario" ends at 102 and "Nombre"
    // starts at 107, and the last one ends at 702 + 38 = 740. Widening one means moving all those
    // to its right.
    const QList<Col> cols = {{"Usuario", "USUARIO", 0, 102, false}, {"Nombre", "NOMBRECORTO", 107, 160, true},
                             {"Caja", "NUM_CAJA", 272, 76, false},  {"Centro", "CENTRO", 353, 52, false},
                             {"Turno", "TURNO", 410, 42, false},    {"Acceso", "ACCESO", 457, 50, false},
                             {"Campus", "CAMPUS", 512, 55, false},  {"Origen", "ORIGEN", 572, 50, false},
                             {"Usuario Id", "", 627, 70, false},    {"Mpo", "MPO", 702, 38, false}};
    kadmo::ReportBand* titulos = r.addBand(kadmo::ReportBandType::ColumnHeader, 20);
    kadmo::ReportBand* detalle = r.addBand(kadmo::ReportBandType::Detail, 16);
    for (const Col& c : cols) {
        const QString titulo = QString::fromUtf8(c.titulo);
        kadmo::ReportLabel* t = titulos->addLabel(QStringLiteral("Titulo_") + titulo, titulo, QRectF(c.x, 2, c.w, 16));
        t->setBold(true);
        t->setWrapAndGrow();
        const QString campo = QString::fromLatin1(c.campo);
        // This column prints its title with an empty space below it; there is no field to read.
        if (campo.isEmpty()) {
            detalle->addLabel(QStringLiteral("UsuarioId"), QString(), QRectF(c.x, 0, c.w, 16));
        } else {
            // The field name has to be among those QuickRep1 copies into its rows, so a new column
            // needs an entry in both places.
            kadmo::ReportLabel* f = detalle->addField(campo, campo, QRectF(c.x, 0, c.w, 16));
            f->setWordWrap(c.ajustar);
            f->setStretch(c.ajustar);
        }
    }
}

// Builds the report on first use and fills it again at each call. Keeping the same object is what
// makes the printer settings last from one call to the next.
kadmo::Report& TFRMControlUsuarios::QuickRep1()
{
    if (!m_reporte)
        construirReporte();
    // The list as it stands, read without moving the users' cursor: a preview in the
    // middle of an edit must not post the row being edited.
    QList<QVariantMap> filas;
    // With no module or a closed list the report gets no rows, instead of keeping those of the
    // previous call.
    if (Dataset* cu = DMOdonto ? DMOdonto->ControlUsuarios : nullptr; cu && cu->active()) {
        static const QStringList campos
            = {QStringLiteral("USUARIO"), QStringLiteral("NOMBRECORTO"), QStringLiteral("NUM_CAJA"),
               QStringLiteral("CENTRO"),  QStringLiteral("TURNO"),       QStringLiteral("ACCESO"),
               QStringLiteral("CAMPUS"),  QStringLiteral("ORIGEN"),      QStringLiteral("MPO")};
        for (int r = 1; r <= cu->recordCount(); ++r) {
            QVariantMap m;
            for (const QString& c : campos)
                m.insert(c, cu->valueAt(r, c));
            filas << m;
        }
    }
    m_reporte->setRows(filas);
    return *m_reporte;
}

void TFRMControlUsuarios::previewReport() { QuickRep1().preview(); }

// The settings are chosen on the same report that previewReport shows, so they apply to a later
// preview.
bool TFRMControlUsuarios::printerSetup() { return QuickRep1().printerSetup(this); }

// Null until the report has been built by a preview or a printer setup; asking does not build it.
// The pointer belongs to the window and must not outlive it.
const kadmo::ReportPrinterSettings* TFRMControlUsuarios::printerSettings() const
{
    return m_reporte ? &m_reporte->printerSettings() : nullptr;
}
