/*
 * Provides the parts from which a window that looks up a patient's account is built, and the reads
 * and keys behind them. The window creates its boxes, panel and grid with the builders, and
 * leerLista then fills the dataset the grid was made over. Its event filter passes key presses to
 * atenderTecla, which calls back the action for the key. A typed number goes through
 * expedienteTecleado before it is used. leerLista lets errors through, and protegido can turn them
 * into a message and a false result.
 */
#include "client/caja/edocta_ventana.h"

#include "client/caja/contexto.h"
#include "client/data/expedientetecleado.h"
#include "client/data/tdmodonto.h"
#include "client/shell/livesettings.h"
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"
#include "platform/paths.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using kadmo::DatasetModel;

namespace caja::edocta {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source.
const QString kListaIlegible = QStringLiteral("No se pudo leer la lista de expedientes con estado de cuenta.");

// Catches what derives from std::exception and nothing else. Whatever `f` had done before it threw
// stays done.
bool protegido(const std::function<void()>& f, const QString& texto)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        kadmo::Messages::failure(texto, QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<QString> expedienteTecleado(const QString& tecleado)
{
    // With no data module there is nothing to look the number up in, so the text comes back
    // trimmed but not padded.
    if (!DMOdonto)
        return tecleado.trimmed();
    const bool firebird = liveSettings().engine() == QLatin1String("Firebird");
    const expedientetecleado::Lectura l
        = expedientetecleado::leer(DMOdonto->Expe->connection(), tecleado, QString(login().Cd), firebird);
    // An empty box gives an empty string, while a rejected number gives nullopt after a warning,
    // so callers must tell the two apart. When no file answers, the normalised number is returned
    // instead of a file. The default branch takes the remaining states.
    switch (l.estado) {
    case expedientetecleado::Lectura::Estado::Vacio:
        return QString();
    case expedientetecleado::Lectura::Estado::Uno:
        return l.expediente;
    case expedientetecleado::Lectura::Estado::Ninguno:
        return l.numero;
    default:
        kadmo::Messages::warning(l.aviso());
        return std::nullopt;
    }
}

QIcon imagen(const QString& archivo)
{
    // QPixmap is null when the image cannot be loaded, and icono is handed it in that case too,
    // along with the name in the set.
    const QPixmap propia(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\") + archivo));
    return kadmo::iconos::icono(QStringLiteral("16/") + archivo, propia);
}

QLineEdit* casilla(QWidget* parent, const char* nombre, int ancho, bool soloLectura)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nombre));
    e->setMinimumWidth(ancho);
    e->setReadOnly(soloLectura);
    // ClickFocus takes the box out of the Tab order, yet its text can still be selected with the
    // mouse and copied.
    if (soloLectura)
        e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QLabel* titulo(QWidget* parent, const QString& texto)
{
    auto* t = new QLabel(texto, parent);
    QFont grande = t->font();
    grande.setBold(true);
    // Added to the parent's own size, so a 9-point window gets a 13-point heading. This expects a
    // font sized in points, as pointSize() is -1 for one sized in pixels.
    grande.setPointSize(grande.pointSize() + 4);
    t->setFont(grande);
    return t;
}

// The pointers are outputs and are overwritten; the widgets belong to `parent`. `parent` is also
// the event filter of the first box, so its eventFilter has to handle the keys, for instance
// through atenderTecla.
void casillasExpediente(QWidget* parent, QLineEdit*& expediente, QPushButton*& lista, QLineEdit*& paterno,
                        QLineEdit*& materno, QLineEdit*& nombre)
{
    expediente = casilla(parent, "Edit2", 110, false);
    expediente->setMaxLength(8);
    expediente->installEventFilter(parent);
    lista = new QPushButton(parent);
    lista->setObjectName(QStringLiteral("SpeedButton1"));
    lista->setToolTip(QStringLiteral("Consultar Expedientes F5"));
    // Clicking the button leaves the focus where it was, so the cashier stays in the file box.
    lista->setFocusPolicy(Qt::NoFocus);
    paterno = casilla(parent, "Edit3", 160, true);
    materno = casilla(parent, "Edit4", 160, true);
    nombre = casilla(parent, "Edit5", 200, true);
}

QFrame* panelDeLista(QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QStringLiteral("Panel2"));
    p->setFrameShape(QFrame::Box);
    // gridDeLaLista adds its grid to this layout. The margin of 1 keeps the grid from covering the
    // frame.
    auto* col = new QVBoxLayout(p);
    col->setContentsMargins(1, 1, 1, 1);
    return p;
}

QList<DatasetModel::Column> columnasDeLaLista(const QString& tituloExpediente)
{
    return {DatasetModel::Column::of(QStringLiteral("EXPEDIENTE"), tituloExpediente, 80),
            DatasetModel::Column::of(QStringLiteral("PATERNO"), QStringLiteral("Apellido Paterno"), 140),
            DatasetModel::Column::of(QStringLiteral("MATERNO"), QStringLiteral("Apellido Materno"), 140),
            DatasetModel::Column::of(QStringLiteral("PACIENTE"), QStringLiteral("Paciente"), 180),
            DatasetModel::Column::of(QStringLiteral("SALDO"), QStringLiteral("Saldo"), 90)};
}

// `panel` must already have a layout, as one from panelDeLista does. Without the data module the
// grid is made over no dataset. `elegir` is copied into both handlers, so whatever it captures by
// reference must outlive the grid.
kadmo::DBGrid* gridDeLaLista(QFrame* panel, const char* nombre, const QList<DatasetModel::Column>& columnas,
                             QObject* filtro, const std::function<void()>& elegir)
{
    auto* g = kadmo::DBGrid::soloLectura(panel, QLatin1String(nombre), DMOdonto ? DMOdonto->edoctaxclinica : nullptr,
                                         columnas);
    g->setEnterHandler([elegir](const QModelIndex&) {
        elegir();
        return false;
    });
    // With `filtro` as the context object, Qt drops this connection when either the grid or
    // `filtro` is destroyed.
    QObject::connect(g, &QAbstractItemView::doubleClicked, filtro, [elegir](const QModelIndex&) { elegir(); });
    g->installEventFilter(filtro);
    panel->layout()->addWidget(g);
    return g;
}

// Needs DMOdonto to exist, as it is used without a test. The setting is sent to the procedure as
// "S" or "N".
void leerLista(const QString& seccion, const QString& clave)
{
    const LoginContext& l = caja::login();
    const QString status = liveSettings().flag(seccion, clave) ? QStringLiteral("S") : QStringLiteral("N");
    kadmo::StoredProc* p = DMOdonto->edoctaxclinica;
    p->close();
    // A filter left by an earlier search would otherwise go on hiding rows of the new list.
    p->setFiltered(false);
    p->reopen({{QStringLiteral("P_CENTRO"), QString(l.Cent)},
               {QStringLiteral("P_CIUDAD"), QString(l.Cd)},
               {QStringLiteral("P_STATUS"), status}});
}

// Which object received the key matters as much as the key: Escape in the file box is not handled
// here, for example. Return and the keypad's Enter are separate Qt keys and count alike. False
// lets the caller's filter pass the event on. The callback for a handled key must be set, because
// calling an empty std::function throws.
bool atenderTecla(QObject* watched, QEvent* event, QObject* casilla, QObject* lista, const Teclas& teclas)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (k == Qt::Key_F5 && (watched == casilla || watched == lista))
        teclas.lista();
    else if (watched == casilla && (k == Qt::Key_Return || k == Qt::Key_Enter))
        teclas.consulta();
    else if (watched == lista && k == Qt::Key_Escape)
        teclas.salida();
    else
        return false;
    return true;
}

} // namespace caja::edocta
