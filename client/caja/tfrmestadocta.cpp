/*
 * Lets the user type a patient file or pick it in a list, then shows the patient's names and
 * previews the account statement. Both ways end in Edit2KeyEnter(), which completes the number,
 * consults the statement, loads the names and only then enables printing. The file list and the
 * balances list share one panel, one grid and the dataset edoctaxclinica, so lista() opens or
 * closes whichever is up. Because activating the window toggles that list, m_propios, m_mostrada
 * and m_primeraActivacion together decide which activations count. Database work goes through
 * protegido(), which reports a failure and returns false.
 */
#include "client/caja/tfrmestadocta.h"

#include "platform/ui/iconos.h"

#include "client/caja/contexto.h"
#include "client/caja/edocta_comun.h"
#include "client/caja/edocta_ventana.h"
#include "client/caja/estadocuenta.h"
#include "client/data/tdmodonto.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/report/report.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using kadmo::Dataset;
using kadmo::Messages;

using caja::edocta::imagen;

TFRMEstadoCta::TFRMEstadoCta(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRMEstadoCta"));
    // A caption of its own, so the desk tells this window from the others at a glance.
    setWindowTitle(QStringLiteral("Estado de Cuenta"));
    // Closing destroys the window with its filter and consulted file; the registered factory
    // builds a new one for the next opening.
    setAttribute(Qt::WA_DeleteOnClose);
    construir();
    iconos();
}

void TFRMEstadoCta::construir()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->addWidget(caja::edocta::titulo(this, QStringLiteral("Estado de Cuenta")));
    col->addWidget(new QLabel(QStringLiteral("Capture el expediente a consultar."), this));

    // The helper fills in these member pointers, so it has to run before the boxes are placed in
    // the grid layout below.
    caja::edocta::casillasExpediente(this, Edit2, SpeedButton1, Edit3, Edit4, Edit5);
    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel(QStringLiteral("Expediente"), this), 0, 0);
    datos->addWidget(Edit2, 0, 1);
    datos->addWidget(SpeedButton1, 0, 2);
    SpeedButton2 = new QPushButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setToolTip(QStringLiteral("Activar Filtro de Busqueda"));
    // Without focus of its own, the button leaves the keyboard where it was when clicked;
    // SpeedButton2Click() then moves it to the filter box when needed.
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    SpeedButton2->setEnabled(false);
    datos->addWidget(SpeedButton2, 0, 3);
    datos->addWidget(new QLabel(QStringLiteral("Apellido Paterno"), this), 1, 0);
    datos->addWidget(new QLabel(QStringLiteral("Apellido Materno"), this), 1, 2, 1, 2);
    datos->addWidget(new QLabel(QStringLiteral("Nombre(s)"), this), 1, 4);
    datos->addWidget(Edit3, 2, 0, 1, 2);
    datos->addWidget(Edit4, 2, 2, 1, 2);
    datos->addWidget(Edit5, 2, 4);
    datos->setColumnStretch(4, 1);
    col->addLayout(datos);

    Panel2 = caja::edocta::panelDeLista(this);
    Filtro = new QLineEdit(Panel2);
    Filtro->setObjectName(QStringLiteral("Filtro"));
    Filtro->setPlaceholderText(QStringLiteral("Filtro"));
    Filtro->hide();
    Panel2->layout()->addWidget(Filtro);
    // The list also tells each file's centre.
    auto columnas = caja::edocta::columnasDeLaLista(QStringLiteral("Eexpediente"));
    columnas.append(kadmo::DatasetModel::Column::of(QStringLiteral("CENTRO"), QStringLiteral("Centro"), 60));
    // The callback given to the grid takes the file and closes the list; the plain click connected
    // below consults the file and leaves the list open for another choice.
    DBGrid1 = caja::edocta::gridDeLaLista(Panel2, "DBGrid1", columnas, this, [this] { elegirExpediente(true); });
    m_modelo = DBGrid1->datasetModel();
    DBGrid1->setMinimumHeight(200);
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { elegirExpediente(false); });
    Panel2->hide();
    col->addWidget(Panel2, 1);
    connect(Filtro, &QLineEdit::textChanged, this, &TFRMEstadoCta::aplicarFiltro);

    auto* botones = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Imprimir Estado de Cuenta"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Saldos por Centro"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(true);
        botones->addWidget(b);
    }
    // Put in at position 0, ahead of the three buttons, the stretch pushes them to the right edge.
    botones->insertStretch(0);
    col->addLayout(botones);
    col->addStretch(0);
    // Printing stays off until Edit2KeyEnter() has read both the statement and the patient's
    // names.
    BitBtn1->setEnabled(false);

    connect(SpeedButton1, &QPushButton::clicked, this, &TFRMEstadoCta::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFRMEstadoCta::SpeedButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRMEstadoCta::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMEstadoCta::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    setMinimumSize(720, 300);
    resize(760, 480);
}

void TFRMEstadoCta::iconos()
{
    // Each picture where it means what the button does: the search on the list, the printer
    // on the printout, the accounts on the balances, the door on closing.
    SpeedButton1->setIcon(imagen(QStringLiteral("10.bmp")));
    // This picture depends on m_filtro, which is why SpeedButton2Click() calls iconos() again
    // after flipping it.
    SpeedButton2->setIcon(imagen(m_filtro ? QStringLiteral("41.bmp") : QStringLiteral("40.bmp")));
    BitBtn1->setIcon(imagen(QStringLiteral("1.bmp")));
    BitBtn2->setIcon(imagen(QStringLiteral("30.bmp")));
    BitBtn3->setIcon(kadmo::iconos::icono(QStringLiteral("ImageList1/38")));
}

bool TFRMEstadoCta::protegido(const std::function<void()>& f, const QString& texto)
{
    // The failure's box is the window's own: closing it is no new activation.
    ++m_propios;
    const bool hecho = caja::edocta::protegido(f, texto);
    --m_propios;
    return hecho;
}

void TFRMEstadoCta::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; with
    // m_mostrada they are kept from toggling the list after the first showing.
    if (!event->spontaneous() && !m_mostrada) {
        m_mostrada = true;
        // The activation that comes with the first showing is this one.
        m_primeraActivacion = true;
        FormActivate();
    }
}

// A return from the window's own boxes or preview is not a new activation. Inside the main
// window's frame the window is activated once, when it opens: the main window made active
// again (after any box or dialog, its own or its menu's) tells every child so, and that is
// no activation of this window, whose list would open or close behind the user's back.
bool TFRMEstadoCta::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && m_mostrada && m_propios == 0
        && !qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (m_primeraActivacion)
            m_primeraActivacion = false;
        else
            FormActivate();
    }
    return QWidget::event(e);
}

bool TFRMEstadoCta::eventFilter(QObject* watched, QEvent* event)
{
    // The three actions are the list toggle, the consult, and hiding the list with the focus back
    // on the file box. When atenderTecla() reports the key as handled, the event stops here and
    // the widget does not see it.
    const caja::edocta::Teclas teclas{[this] { SpeedButton1Click(); }, [this] { Edit2KeyEnter(); },
                                      [this] {
                                          mostrarLista(false);
                                          Edit2->setFocus();
                                      }};
    if (caja::edocta::atenderTecla(watched, event, Edit2, DBGrid1, teclas))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFRMEstadoCta::FormActivate() { SpeedButton1Click(); }

void TFRMEstadoCta::mostrarLista(bool visible)
{
    Panel2->setVisible(visible);
    // The filter acts on the visible list only, so its button goes on and off with the panel.
    SpeedButton2->setEnabled(visible);
    if (visible)
        DBGrid1->setFocus();
}

void TFRMEstadoCta::lista(const QString& seccion, const QString& clave)
{
    // Either list button closes an open panel, whichever query filled it. With the file list up,
    // "Saldos por Centro" first hides it, and a second press reads and shows the balances.
    if (Panel2->isVisible()) {
        mostrarLista(false);
        Edit2->setFocus();
        return;
    }
    if (!DMOdonto)
        return;
    // The panel is shown only after a successful read; on a failure it stays hidden and the user
    // has had the message.
    if (!protegido([&] { caja::edocta::leerLista(seccion, clave); }, caja::edocta::kListaIlegible))
        return;
    // The filter row can still be on from an earlier showing, so the newly read list is filtered
    // by the text standing in it.
    if (m_filtro)
        aplicarFiltro(Filtro->text());
    mostrarLista(true);
}

void TFRMEstadoCta::SpeedButton1Click() { lista(QStringLiteral("Expedientes"), QStringLiteral("verexp")); }

void TFRMEstadoCta::BitBtn2Click() { lista(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental")); }

void TFRMEstadoCta::SpeedButton2Click()
{
    // The slot is public and can be called directly, so the disabled state is checked here as well
    // as by the button.
    if (!SpeedButton2->isEnabled())
        return;
    // Flipped before anything else, because the picture, the row's visibility and aplicarFiltro()
    // all go by the new value.
    m_filtro = !m_filtro;
    SpeedButton2->setToolTip(m_filtro ? QStringLiteral("Desactivar Filtro de Busqueda")
                                      : QStringLiteral("Activar Filtro de Busqueda"));
    iconos();
    Filtro->setVisible(m_filtro);
    if (m_filtro) {
        Filtro->setFocus();
    } else {
        // Clearing the box emits textChanged and so calls aplicarFiltro(), which returns at once
        // because m_filtro is already false. The dataset's filter therefore has to be switched off
        // explicitly below.
        Filtro->clear();
        if (DMOdonto)
            DMOdonto->edoctaxclinica->setFiltered(false);
    }
}

void TFRMEstadoCta::aplicarFiltro(const QString& texto)
{
    Dataset* d = DMOdonto ? DMOdonto->edoctaxclinica : nullptr;
    if (!d || !m_filtro || !d->active())
        return;
    const QString t = texto.trimmed();
    // The text is captured by value because the dataset keeps using the predicate after this call
    // ends. A row stays when one of its fields contains the text, ignoring case, and that includes
    // fields without a column: "lop" keeps a row with "LOPEZ". Blank text keeps every row.
    d->setFilter([t](Dataset& ds) {
        if (t.isEmpty())
            return true;
        for (kadmo::Field* f : ds.fields())
            if (f->asString().contains(t, Qt::CaseInsensitive))
                return true;
        return false;
    });
    d->setFiltered(true);
}

void TFRMEstadoCta::elegirExpediente(bool cerrar)
{
    Dataset* d = DMOdonto ? DMOdonto->edoctaxclinica : nullptr;
    if (!d || !d->active() || d->isEmpty())
        return;
    // The number comes from the dataset's current row and goes into the box, so the consult below
    // runs just as if it had been typed.
    Edit2->setText(caja::edocta::texto(d, "EXPEDIENTE"));
    if (cerrar) {
        mostrarLista(false);
        SpeedButton1->setEnabled(true);
        Edit2->setFocus();
    }
    Edit2KeyEnter();
}

void TFRMEstadoCta::Edit2KeyEnter()
{
    if (!DMOdonto)
        return;
    QString expediente;
    const LoginContext& l = caja::login();
    bool hay = false;
    // Kept apart from `hay`: `leido` false means the text is no file number, `hay` false that the
    // file was consulted and has no statement. A database failure leaves before either is looked
    // at.
    bool leido = false;
    if (!protegido(
            [&] {
                // The short forms every window takes ("3", "3/26") name the same file here.
                const std::optional<QString> e = caja::edocta::expedienteTecleado(Edit2->text());
                if (!e)
                    return;
                leido = true;
                expediente = *e;
                // The completed number goes back into the box because BitBtn1Click() later reads
                // the file from there.
                Edit2->setText(expediente);
                hay = caja::consultarEstadoDeCuenta(expediente, QString(l.Cd));
            },
            QStringLiteral("No se pudo consultar el estado de cuenta del expediente.")))
        return;
    if (!leido) {
        // The names and the printout of the file consulted before are not this text's.
        for (QLineEdit* e : {Edit3, Edit4, Edit5})
            e->clear();
        BitBtn1->setEnabled(false);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    if (!hay) {
        BitBtn1->setEnabled(false);
        return;
    }
    // The names come from the file of the list's current centre (the login's while the
    // list was never read).
    Dataset* lista = DMOdonto->edoctaxclinica;
    // The current row gives the centre only while the list is open and has rows. A typed file is
    // therefore looked up in the centre of the row the list stands on, which need not be the
    // login's.
    const QString centro
        = lista->active() && !lista->isEmpty() ? caja::edocta::texto(lista, "CENTRO") : QString(l.Cent);
    if (!protegido(
            [&] {
                Dataset* e = DMOdonto->Expedientes1a;
                e->close();
                // The file number and the centre go in together as parameters, so the names read
                // are those of that file in that one centre.
                e->reopen({{QStringLiteral("EXP"), expediente}, {QStringLiteral("CENTRO"), centro}});
                Edit3->setText(caja::edocta::texto(e, "PATERNO"));
                Edit4->setText(caja::edocta::texto(e, "MATERNO"));
                Edit5->setText(caja::edocta::texto(e, "PACIENTE"));
                // The file's open advances stay loaded for the payment window's consult.
                DMOdonto->SaldosxExpediente->reopen({{QStringLiteral("P_EXPEDIENTE"), expediente},
                                                     {QStringLiteral("P_CAMPUS"), QString(l.Cd)},
                                                     {QStringLiteral("CAJA"), 0},
                                                     {QStringLiteral("NOTA"), 0},
                                                     {QStringLiteral("BAN"), 2}});
            },
            QStringLiteral("No se pudieron leer los datos del expediente.")))
        return;
    // Reached only when the statement exists and both reads worked; the early returns above do not
    // enable printing.
    BitBtn1->setEnabled(true);
}

void TFRMEstadoCta::BitBtn1Click()
{
    if (!DMOdonto)
        return;
    // Taken from the boxes that Edit2KeyEnter() filled, so the heading carries the names the user
    // sees.
    const QString paciente = caja::pacienteDelEstadoDeCuenta(Edit3->text(), Edit4->text(), Edit5->text());
    const QString expediente = Edit2->text().trimmed();
    const LoginContext& l = caja::login();
    bool hay = false;
    // Consulted again at each print, so the report works on rows read now and for the number in
    // the box, not on those of the earlier consult.
    if (!protegido([&] { hay = caja::consultarEstadoDeCuenta(expediente, QString(l.Cd)); },
                   QStringLiteral("No se pudo consultar el estado de cuenta del expediente.")))
        return;
    // Reset before each print, since the report is handed this member; a balance left from the
    // previous printout would otherwise be carried into it.
    SaldoFinal = kadmo::Currency();
    if (!hay) {
        // This box does not go through protegido(), so the counter is raised by hand; otherwise
        // closing the box could count as an activation and toggle the list.
        ++m_propios;
        Messages::information(caja::kSinEstadoDeCuenta, QStringLiteral("Información"));
        --m_propios;
        return;
    }
    ++m_propios;
    protegido(
        [&] {
            auto r = caja::reporteEstadoDeCuenta(expediente, paciente, QString(l.Cent), SaldoFinal);
            // Previewed inside the guarded call, so a database error while the pages are made is
            // reported like one raised while the report is built.
            r->preview();
        },
        QStringLiteral("No se pudo mostrar el estado de cuenta."));
    --m_propios;
}

void TFRMEstadoCta::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRMEstadoCta"),
                               [] { return static_cast<QWidget*>(new TFRMEstadoCta(nullptr)); });
}
