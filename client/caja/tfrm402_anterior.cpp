// The tab "Sistema Anterior" of the patient look-up: the previous clinic system's files of the
// names searched, their open balances, the statement of a file, its cancellation there and
// its import into the clinic.
#include "client/caja/edocta_anterior.h"
#include "client/caja/importacion.h"
#include "client/caja/tfrm402.h"
#include "client/caja/tfrmpaciente.h"
#include "client/data/tdmodoanterior.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using kadmo::Currency;
using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::Messages;

namespace {

// Reads a field of the current record as text. A null, closed or empty dataset gives a null
// QString instead of a field access, so a caller can trim or compare the result without testing
// for rows first.
QString campo(Dataset* d, const char* nombre)
{
    return d && d->active() && !d->isEmpty() ? d->fieldByName(QLatin1String(nombre)).asString() : QString();
}

// The order of the tests matters: the pointer is checked before it is used, and isEmpty() is asked
// of an open dataset only.
bool conFilas(Dataset* d) { return d && d->active() && !d->isEmpty(); }

DatasetModel::Column columna(const char* campo, const QString& titulo, int ancho)
{
    return DatasetModel::Column::of(QLatin1String(campo), titulo, ancho);
}

// The previous system keeps its names in CHAR columns: an empty surname is found by TRIM,
// as LIKE '' finds no padded value.
QString sqlAnterior(bool sinPaterno, bool sinMaterno)
{
    // The inner joins leave out an admission that lacks its general data or its file. Each surname
    // adds either a TRIM test or a LIKE with a parameter: with sinPaterno true and sinMaterno
    // false the text has :materno and :nombre but no :paterno, so whoever fills the parameters
    // must allow for a missing one. The escape character is a single backslash in the SQL, which
    // Patron relies on. The coalesce keeps files whose status is null, since null<>'CA' would not
    // be true and would drop them.
    return QStringLiteral("select a.folio, d.paterno, d.materno, d.paciente, d.edad, d.sexo, d.tipopaciente,"
                          " d.domicilio, d.colonia, d.ciudad, d.cod_postal, d.fecha_nac,"
                          " e.expediente, e.centro, e.status"
                          " from admision a"
                          " join datosgenerales d on d.folio=a.folio"
                          " join expedientes e on e.folio=a.folio")
           + (sinPaterno ? QStringLiteral(" where trim(d.paterno) = ''")
                         : QStringLiteral(" where d.paterno like :paterno escape '\\'"))
           + (sinMaterno ? QStringLiteral(" and trim(d.materno) = ''")
                         : QStringLiteral(" and d.materno like :materno escape '\\'"))
           + QStringLiteral(" and d.paciente like :nombre escape '\\' and coalesce(e.status, '')<>'CA'"
                            " order by d.paterno, d.materno, d.paciente, e.expediente");
}

// Adds up SALDO over the whole dataset, not just the current record; a closed or empty one gives
// the default Currency. Each value becomes Currency before it is added, so the sum is not
// accumulated in double: 100.50 and 49.50 give 150.00.
Currency sumaSaldos(Dataset* d)
{
    Currency total;
    if (!conFilas(d))
        return total;
    // valueAt takes row numbers that start at 1, hence the inclusive upper bound.
    for (int i = 1; i <= d->recordCount(); ++i)
        total += Currency::fromDouble(d->valueAt(i, QStringLiteral("SALDO")).toDouble());
    return total;
}

} // namespace

// Builds the tab and returns it without a parent, so the caller has to place it. The grids are
// bound here to the data module's datasets, or to none when DMOdoAnterior does not exist yet. The
// labels for balance and new file start empty; mostrarSaldos and BitBtn7Click fill them later.
QWidget* TFRM402::construirAnterior()
{
    auto* t = new QWidget;
    auto* col = new QVBoxLayout(t);
    col->addWidget(new QLabel(QStringLiteral("Expedientes Encontrados"), t));
    DBGrid4 = kadmo::DBGrid::soloLectura(
        t, "DBGrid4", DMOdoAnterior ? DMOdoAnterior->ConsultaAdmision : nullptr,
        {columna("EXPEDIENTE", QStringLiteral("Expdiente"), 80), columna("STATUS", QStringLiteral("Estatus"), 50),
         columna("PATERNO", QStringLiteral("Apellido Paterno"), 150),
         columna("MATERNO", QStringLiteral("Apellido Materno"), 150),
         columna("PACIENTE", QStringLiteral("Nombre"), 180), columna("FECHA_NAC", QStringLiteral("Fec. Nac"), 85),
         columna("EDAD", QStringLiteral("Edad"), 45), columna("CENTRO", QStringLiteral("Centro"), 50)});
    // With this policy Qt emits customContextMenuRequested instead of handling the menu itself;
    // the connection below depends on it.
    DBGrid4->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupAnterior = new QMenu(DBGrid4);
    PopupAnterior->setObjectName(QStringLiteral("PopupAnterior"));
    // aboutToShow fires before the menu is drawn, so the cancel item is set for the file that is
    // current at that moment.
    connect(PopupAnterior, &QMenu::aboutToShow, this, [this] { PopupAnteriorPopup(); });
    // For a scroll area the position arrives in viewport coordinates, so it is mapped through the
    // viewport and not through the grid, whose header would shift the menu.
    connect(DBGrid4, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupAnterior->popup(DBGrid4->viewport()->mapToGlobal(p)); });
    // A click on a row, also on the one already current, shows that file's balances.
    connect(DBGrid4, &QAbstractItemView::clicked, this, [this] {
        // m_buscando is raised while the datasets are being reopened; a click that arrives then
        // must not start another reading on top of it.
        if (!m_buscando)
            anteriorCambio();
    });
    col->addWidget(DBGrid4, 2);

    auto* fila = new QHBoxLayout;
    PanelDetalle = new QGroupBox(t);
    PanelDetalle->setObjectName(QStringLiteral("PanelDetalle"));
    auto* d = new QGridLayout(PanelDetalle);
    d->addWidget(new QLabel(QStringLiteral("Fecha de Nacimiento"), PanelDetalle), 0, 0);
    d->addWidget(new QLabel(QStringLiteral("Edad"), PanelDetalle), 0, 1);
    EditFechaNacAnt = new QLineEdit(PanelDetalle);
    EditFechaNacAnt->setObjectName(QStringLiteral("EditFechaNacAnt"));
    EditFechaNacAnt->setReadOnly(true);
    EditEdadAnt = new QLineEdit(PanelDetalle);
    EditEdadAnt->setObjectName(QStringLiteral("EditEdadAnt"));
    EditEdadAnt->setReadOnly(true);
    EditEdadAnt->setMaximumWidth(50);
    BitBtn6 = new QPushButton(QStringLiteral("Estado Cta."), PanelDetalle);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setAutoDefault(false);
    d->addWidget(EditFechaNacAnt, 1, 0);
    d->addWidget(EditEdadAnt, 1, 1);
    d->addWidget(BitBtn6, 1, 2);
    fila->addWidget(PanelDetalle);

    GroupSaldos = new QGroupBox(QStringLiteral("Saldos"), t);
    GroupSaldos->setObjectName(QStringLiteral("GroupSaldos"));
    auto* s = new QVBoxLayout(GroupSaldos);
    DBGrid5 = kadmo::DBGrid::soloLectura(
        GroupSaldos, "DBGrid5", DMOdoAnterior ? DMOdoAnterior->ConsultaAnticipos : nullptr,
        {columna("EXPEDIENTE", QStringLiteral("Expediente"), 80),
         columna("NOTA_VTA", QStringLiteral("Recibo Pago"), 80),
         columna("FECHA", QStringLiteral("Fecha de Anticipo"), 115), columna("SALDO", QStringLiteral("Saldo"), 90)});
    DBGrid5->setMinimumHeight(90);
    s->addWidget(DBGrid5);
    LabelSaldoTotal = new QLabel(GroupSaldos);
    LabelSaldoTotal->setObjectName(QStringLiteral("LabelSaldoTotal"));
    LabelSaldoTotal->setAlignment(Qt::AlignRight);
    s->addWidget(LabelSaldoTotal);
    fila->addWidget(GroupSaldos, 1);
    col->addLayout(fila, 1);

    auto* abajo = new QHBoxLayout;
    PanelSaldo = new QGroupBox(QStringLiteral("Importar Expediente:"), t);
    PanelSaldo->setObjectName(QStringLiteral("PanelSaldo"));
    auto* ps = new QHBoxLayout(PanelSaldo);
    LabelSaldo = new QLabel(PanelSaldo);
    LabelSaldo->setObjectName(QStringLiteral("LabelSaldo"));
    ps->addWidget(LabelSaldo, 1);
    abajo->addWidget(PanelSaldo, 1);
    BitBtn7 = new QPushButton(QStringLiteral("Importar Exp."), t);
    BitBtn7->setObjectName(QStringLiteral("BitBtn7"));
    BitBtn7->setAutoDefault(false);
    abajo->addWidget(BitBtn7);
    PanelNuevo = new QGroupBox(t);
    PanelNuevo->setObjectName(QStringLiteral("PanelNuevo"));
    auto* pn = new QHBoxLayout(PanelNuevo);
    LabelNuevo = new QLabel(PanelNuevo);
    LabelNuevo->setObjectName(QStringLiteral("LabelNuevo"));
    pn->addWidget(LabelNuevo);
    abajo->addWidget(PanelNuevo);
    col->addLayout(abajo);
    return t;
}

// Nothing is read while the setting is off.
void TFRM402::buscarAnterior()
{
    // This is an ordinary return, not a failure: both datasets stay as they were, and a caller
    // that goes on to mostrarSaldos shows whatever they hold.
    if (!liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("sysanterior")))
        return;
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    const bool sinPaterno = Edit1->text().trimmed().isEmpty();
    const bool sinMaterno = Edit2->text().trimmed().isEmpty();
    // The text depends on which surnames are blank, so the query is closed and given new SQL on
    // each search, before its parameters are looked up.
    q->close();
    q->setSql(sqlAnterior(sinPaterno, sinMaterno));
    // A blank surname leaves its parameter out of the SQL, and findParam then gives null. NOMBRE
    // is in every form of the text, so it is fetched below with paramByName.
    if (kadmo::Param* p = q->findParam(QStringLiteral("PATERNO")))
        p->setAsString(Patron(Edit1->text()));
    if (kadmo::Param* p = q->findParam(QStringLiteral("MATERNO")))
        p->setAsString(Patron(Edit2->text()));
    q->paramByName(QStringLiteral("NOMBRE")).setAsString(Patron(Edit3->text()));
    q->open();
    Dataset* s = DMOdoAnterior->ConsultaAnticipos;
    s->close();
    // The balances follow the record that is current right after opening. The number is trimmed
    // because the old system pads its CHAR columns.
    s->reopen({{QStringLiteral("EXPEDIENTE"), campo(q, "EXPEDIENTE").trimmed()}});
}

// Fills the detail and the balances from what the two datasets hold now; it reads nothing from the
// database, so both must be reopened first. trasBusqueda tells a fresh search from a change of
// row: it picks the wording of the import text and how the statement button is handled.
void TFRM402::mostrarSaldos(bool trasBusqueda)
{
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    Dataset* s = DMOdoAnterior->ConsultaAnticipos;
    // Day and month take two digits: 5 March 1980 shows as 05/03/1980.
    EditFechaNacAnt->setText(
        conFilas(q) ? q->fieldByName(QStringLiteral("FECHA_NAC")).asDate().toString(QStringLiteral("dd/MM/yyyy"))
                    : QString());
    EditEdadAnt->setText(conFilas(q) ? campo(q, "EDAD") : QString());
    const Currency total = sumaSaldos(s);
    LabelSaldoTotal->setText(conFilas(s) ? QStringLiteral("Saldo Total ") + caja::importeConEspacio(total) : QString());
    const bool hay = conFilas(s);
    // The import text depends on there being balance rows, not on the amount: rows that add up to
    // zero still show the panel.
    if (hay) {
        LabelSaldo->setText(trasBusqueda
                                ? QStringLiteral("Se generará un nuevo expediente con saldo de: ") + total.format()
                                : QStringLiteral("Se generará un nuevo expediente con Saldo Total de: ")
                                      + caja::importeConEspacio(total));
        PanelSaldo->show();
    } else {
        PanelSaldo->hide();
    }
    // On a change of row the detail panel and the statement button follow the balances both ways.
    // After a search the button can be switched on here but not off, and the panel's state is left
    // alone.
    if (!trasBusqueda) {
        PanelDetalle->setEnabled(hay);
        BitBtn6->setEnabled(hay);
    } else if (hay) {
        BitBtn6->setEnabled(true);
    }
}

// A new current file, by mouse or keys: its balances, the import button, the detail.
void TFRM402::anteriorCambio()
{
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    if (!conFilas(q))
        return;
    evaluarImportacion();
    // Raised around the reopening so that the grid's click handler stays out until it ends. It is
    // lowered before mostrarSaldos, whatever the result was.
    m_buscando = true;
    const bool ok = protegido(
        [q] {
            DMOdoAnterior->ConsultaAnticipos->reopen(
                {{QStringLiteral("EXPEDIENTE"), q->fieldByName(QStringLiteral("EXPEDIENTE")).asString().trimmed()}});
        },
        QStringLiteral("No se pudieron consultar los saldos del sistema anterior."));
    m_buscando = false;
    // The labels are rebuilt only from a reading that succeeded.
    if (ok)
        mostrarSaldos(false);
}

// Import needs look-up mode, a current file and a status other than IM. The status is trimmed
// first, as a padded "IM " would otherwise count as different. A file without status can be
// imported. BitBtn7Click asks this again, so the rule does not rest on the button being disabled.
bool TFRM402::importacionHabilitada() const
{
    Dataset* q = DMOdoAnterior ? DMOdoAnterior->ConsultaAdmision : nullptr;
    return !ConExp && conFilas(q) && campo(q, "STATUS").trimmed() != QLatin1String("IM");
}

void TFRM402::evaluarImportacion() { BitBtn7->setEnabled(importacionHabilitada()); }

void TFRM402::PopupAnteriorPopup()
{
    if (!FRM000)
        return;
    // The action belongs to the main window and is found by name. It is set both ways each time,
    // so an item enabled for one pending file does not stay enabled for the next, nor for an empty
    // list.
    if (QAction* a = FRM000->item(QStringLiteral("CancelarSA1")))
        a->setEnabled(conFilas(DMOdoAnterior->ConsultaAdmision)
                      && campo(DMOdoAnterior->ConsultaAdmision, "STATUS").trimmed() == QLatin1String("PD"));
}

void TFRM402::CancelarSA1Click()
{
    // The same test as in the popup, repeated because the action lives in the main window and its
    // enabled state is refreshed only when the popup opens.
    if (!conFilas(DMOdoAnterior->ConsultaAdmision)
        || campo(DMOdoAnterior->ConsultaAdmision, "STATUS").trimmed() != QLatin1String("PD"))
        return;
    // StatusExp takes the new status from this member, so it has to be set before the call.
    Status = QStringLiteral("CA");
    StatusExp();
}

void TFRM402::StatusExp()
{
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    if (!conFilas(q))
        return;
    const QString expediente = campo(q, "EXPEDIENTE").trimmed();
    // Tells apart two ways of not succeeding: protegido returns false when the step fails, while
    // hecho stays false when the step ran but marcarAnterior changed no file. Each has its own
    // message.
    bool hecho = false;
    if (!protegido(
            [&] { hecho = caja::marcarAnterior(expediente, QString(Status)); },
            QStringLiteral("No se pudo cambiar el estatus del expediente %1 en el sistema anterior.").arg(expediente)))
        return;
    if (!hecho) {
        Messages::warning(
            QStringLiteral("El expediente %1 ya no se encuentra en el sistema anterior; no se cambió nada.")
                .arg(expediente));
        return;
    }
    Messages::information(QStringLiteral("Expediente Cancelado en el Sistema Anterior."));
}

// Works in two protected steps, reading the movements and then showing the report, so that each
// failure has its own text and no preview opens for a file without movements.
void TFRM402::BitBtn6Click()
{
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    if (!conFilas(q))
        return;
    // Name and number are taken from the list before anything is read. NombreCompleto trims the
    // padded parts: "LOPEZ   ", "RUIZ  " and "ANA" give "LOPEZ RUIZ ANA".
    const QString paciente = NombreCompleto(campo(q, "PATERNO"), campo(q, "MATERNO"), campo(q, "PACIENTE"));
    const QString expediente = campo(q, "EXPEDIENTE").trimmed();
    Dataset* edo = DMOdoAnterior->Edo;
    bool hay = false;
    if (!protegido(
            [&] {
                edo->close();
                edo->reopen({{QStringLiteral("EXPEDIENTE"), expediente}});
                hay = !edo->isEmpty();
            },
            QStringLiteral("No se pudo consultar el estado de cuenta del sistema anterior.")))
        return;
    // Cleared for each statement, so a balance left from an earlier file is not handed to this
    // report.
    SaldoFinal = Currency();
    if (!hay) {
        Messages::information(
            QStringLiteral("No se ecunetra información para generar el estado de cuenta, vuelva a intentar"),
            QStringLiteral("Información"));
        return;
    }
    protegido(
        [&] {
            auto r = caja::reporteEstadoCuentaAnterior(expediente, paciente, SaldoFinal);
            r->preview();
        },
        QStringLiteral("No se pudo mostrar el estado de cuenta del sistema anterior."));
}

// Goes from cheap checks to the write: confirmation, a new reading of the old file, the refusals,
// the choice of patient type, the balance, and last caja::importar. Every refusal or failure
// before that call returns, so a new check belongs above it.
void TFRM402::BitBtn7Click()
{
    Dataset* q = DMOdoAnterior->ConsultaAdmision;
    if (!importacionHabilitada())
        return;
    // Kept in a local so that the dialogs, the readings and the messages all speak of the same
    // file.
    const QString actual = campo(q, "EXPEDIENTE").trimmed();
    if (!Messages::question(QStringLiteral("¿Desea continuar con la importación de este expediente?")))
        return;

    // What the old file is at this moment, not what the list read before.
    std::optional<caja::ArchivoAnterior> archivo;
    QString ya, anchos;
    // The three readings share one guard. An archivo still empty afterwards means the file was not
    // found, which is a different case from a failed reading.
    if (!protegido(
            [&] {
                archivo = caja::leerArchivoAnterior(actual);
                if (archivo) {
                    ya = caja::importadoComo(archivo->expediente);
                    anchos = caja::revisarAnchos(*archivo, {});
                }
            },
            QStringLiteral("No se pudo leer el expediente %1 del sistema anterior; no se importó nada.").arg(actual)))
        return;
    if (!archivo) {
        Messages::warning(
            QStringLiteral("El expediente %1 ya no se encuentra en el sistema anterior; no se importó nada.")
                .arg(actual));
        return;
    }
    // Two independent signs of an earlier import: the old system's status, and a clinic file
    // already registered for the number. The second is needed because an import can succeed
    // without marking the old file (marcado false below). A file still at PD for which ya holds a
    // number is refused, and the message names that number.
    if (archivo->status == QLatin1String("IM") || !ya.isEmpty()) {
        Messages::warning(
            ya.isEmpty() ? QStringLiteral("El expediente %1 ya fue importado; no se importará de nuevo.").arg(actual)
                         : QStringLiteral("El expediente %1 ya fue importado como el expediente %2; no se "
                                          "importará de nuevo.")
                               .arg(actual, ya));
        // The list was out of date about this file, so it is read again and the import button is
        // settled anew.
        buscarAnteriorDeNuevo();
        return;
    }
    // The search leaves out files with status CA, so the new reading also takes this one off the
    // list.
    if (archivo->status == QLatin1String("CA")) {
        Messages::warning(
            QStringLiteral("El expediente %1 está cancelado en el sistema anterior; no se importará.").arg(actual));
        buscarAnteriorDeNuevo();
        return;
    }
    // revisarAnchos returns the message itself; an empty text means there is no objection.
    if (!anchos.isEmpty()) {
        Messages::warning(anchos);
        return;
    }

    if (!FRMPaciente) {
        // Start-up makes the patient-type picker; only a look-up made without it gets here.
        Messages::warning(QStringLiteral("No se pudo mostrar la elección del tipo de paciente; no se importó nada."));
        return;
    }
    kadmo::Modal::exec(FRMPaciente);
    // Ban carries the dialog's outcome: false means the choice was not confirmed. It is read after
    // the modal call returns, and so are the values below.
    if (!FRMPaciente->Ban) {
        Messages::information(QStringLiteral("Proceso cancelado, no se importará nada."));
        return;
    }
    caja::EleccionPaciente e;
    e.prestacion = FRMPaciente->prestacion();
    e.numEmpleado = FRMPaciente->numEmpleado();
    e.empleado = FRMPaciente->empleado();
    e.dependencia = FRMPaciente->dependencia();

    Currency saldo;
    // Read after the dialog, however long it stayed open, so the imported balance is a recent one
    // and not the sum shown on the tab.
    if (!protegido([&] { saldo = caja::saldoAnterior(archivo->expediente); },
                   QStringLiteral("No se pudieron leer los saldos del expediente %1; no se importó nada.").arg(actual)))
        return;

    // Called without protegido: the outcome comes back in the result, where generado says whether
    // the clinic's file was made and marcado whether the old one was marked.
    const caja::ResultadoImportacion r = caja::importar(*archivo, e, saldo);
    if (!r.generado) {
        // Without details the message is shown as a plain warning; with them it goes out as a
        // failure that carries them.
        if (r.detalles.isEmpty())
            Messages::warning(r.mensaje);
        else
            Messages::failure(r.mensaje, r.detalles);
        return;
    }
    FolAdm = r.folio;
    Messages::information(QStringLiteral("Expediente generado con exito."));
    LabelNuevo->setText(QStringLiteral("Nuevo Expediente: ") + r.expediente);
    PanelNuevo->show();
    Status = QStringLiteral("IM");
    // The new file exists in both branches. A failed marking is reported but undoes nothing here,
    // so folio and new number are already shown by then.
    if (r.marcado)
        Messages::information(QStringLiteral("Expediente Cancelado en el Sistema Anterior."));
    else
        Messages::failure(r.mensaje, r.detalles);
    // Comes last because it replaces the list's records; the imported file's status is read
    // afresh, and the button follows the record that is current then.
    buscarAnteriorDeNuevo();
}

// Repeats the search with the names now in the search fields, which need not be those of the list
// on screen. m_buscando keeps clicks on the grid out meanwhile.
void TFRM402::buscarAnteriorDeNuevo()
{
    m_buscando = true;
    const bool ok
        = protegido([this] { buscarAnterior(); }, QStringLiteral("No se pudo consultar el sistema anterior."));
    m_buscando = false;
    if (ok)
        mostrarSaldos(true);
    // Done even when the search failed, so the import button matches whatever the list holds
    // afterwards.
    evaluarImportacion();
}
