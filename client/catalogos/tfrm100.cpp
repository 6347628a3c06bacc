/*
 * Builds the care-centre catalog window on top of TCatalogo, adding a details page, a programme
 * combo and a second small editor for the campus's file counter. The base grid works on
 * CtroAtencion and is steered through the overrides here, while the counter has its own grid,
 * model, buttons and edit flag Ban1, parallel to the base's Ban. The combo is not bound to the
 * data: leerPrograma() copies the current row into it and programaElegido() writes the choice back
 * and saves. The counter moves between NoEditarExpediente() and EditarExpediente(), and its save,
 * delete and cancel handlers finish by leaving edit mode or refreshing.
 */
#include "client/catalogos/tfrm100.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

namespace {

// The counter panel asks with the texts of policy A, the one this window's own policy starts from,
// so both editors word their questions alike.
const QString kPregunta = catalogos::Politica::A().preguntaGrabar;
const QString kBorrar = catalogos::Politica::A().preguntaBorrar;

// Works on a copy of policy A, so switching this flag off affects this window and leaves the other
// users of the policy alone.
catalogos::Politica politica100()
{
    catalogos::Politica p = catalogos::Politica::A();
    p.recargarTrasBorrar = false;
    return p;
}

// Null while the data module does not exist, so the panel's button handlers test the result before
// touching the dataset.
Dataset* contador() { return DMOdonto ? DMOdonto->ControlExpediente : nullptr; }

} // namespace

// Sectors other than 0 and 2 fall to the default, so 1 and an unexpected value such as 9 both give
// "Escuela o Facultad".
QString TFRM100::etiquetaPorSector(int sector)
{
    switch (sector) {
    case 0:
        return QStringLiteral("Clinica");
    case 2:
        return QStringLiteral("Hospital");
    default:
        return QStringLiteral("Escuela o Facultad");
    }
}

TFRM100::TFRM100(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM100"), QStringLiteral("Centros de Atención"), &FRM100, politica100(), parent)
{
    // Runs from this body because virtual calls reach this class's overrides only once the base
    // constructor has finished. It also has to come before the code below that uses cuerpo() and
    // the base buttons.
    construir();

    auto* paginas = new QTabWidget(this);
    Detalles = new catalogos::PaginaDetalles(lista(), paginas);
    paginas->addTab(Detalles, QStringLiteral("Detalles"));
    Detalles->agregar(QStringLiteral("DESCRIPCION"), etiquetaPorSector(liveSettings().sector()),
                      Columna::Letras::Mayusculas);
    Detalles->agregar(QStringLiteral("RESPONSABLE"), QStringLiteral("Responsable"), Columna::Letras::Mayusculas);
    Detalles->agregar(QStringLiteral("CORREOTO"), QStringLiteral("Correo Electrónico"), Columna::Letras::Minusculas);
    LabelPrograma = new QLabel(QStringLiteral("Programa"), Detalles);
    Programa = new QComboBox(Detalles);
    Programa->setObjectName(QStringLiteral("Programa"));
    Programa->setMinimumWidth(350);
    // The cast is unchecked: it relies on PaginaDetalles having a QFormLayout as its layout, and
    // has to change together with that class.
    static_cast<QFormLayout*>(Detalles->layout())->addRow(LabelPrograma, Programa);
    // Ends the entry after the last detail. Under government accounting one datum is left, the
    // programme, and choosing it saves; otherwise the save starts from here. Outside edit mode
    // nothing happens.
    Detalles->alUltimo = [this](const QString&) {
        if (!Ban)
            return;
        if (catalogos::contabilidadGubernamental())
            Programa->setFocus();
        else
            BitBtn3Click();
    };
    // The activated signal comes from a choice by the user, not from setCurrentIndex(). With
    // currentIndexChanged instead, leerPrograma() would trigger programaElegido() while the user
    // merely moves through the rows.
    connect(Programa, qOverload<int>(&QComboBox::activated), this, [this] { programaElegido(); });
    const bool gubernamental = catalogos::contabilidadGubernamental();
    Programa->setVisible(gubernamental);
    LabelPrograma->setVisible(gubernamental);
    // Opening the list and moving between rows both have to refresh the combo, since no data
    // binding does it.
    connect(lista(), &Dataset::afterScroll, this, [this] { leerPrograma(); });
    connect(lista(), &Dataset::afterOpen, this, [this] { leerPrograma(); });

    BtnExpedientes = new QToolButton(this);
    BtnExpedientes->setObjectName(QStringLiteral("BtnExpedientes"));
    BtnExpedientes->setText(QStringLiteral("Consecutivo Expediente"));
    BtnExpedientes->setToolTip(QStringLiteral("Consecutivo Expediente"));
    BtnExpedientes->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Index 78 needs a list of at least 79 images; with a shorter one the button keeps its text
    // and goes without an icon.
    if (FRM000 && FRM000->ImageList1.size() > 78)
        BtnExpedientes->setIcon(QIcon(FRM000->ImageList1.at(78)));

    const catalogos::PanelDetalle detalle
        = catalogos::panelDetalle(this, QStringLiteral("Control de Expedientes"), QStringLiteral("PanelExpedientes"));
    PanelExpedientes = detalle.panel;
    BitBtn5 = detalle.insertar;
    BitBtn6 = detalle.borrar;
    BitBtn7 = detalle.grabar;
    BitBtn8 = detalle.cancelar;
    DBGrid2 = detalle.grid;
    Modelo2 = new kadmo::DatasetModel(contador(), this);
    Modelo2->setColumns(
        {kadmo::DatasetModel::Column::of(QStringLiteral("CAMPUS"), QStringLiteral("Ciudad"), 60),
         kadmo::DatasetModel::Column::of(QStringLiteral("NUM_EXPEDIENTE"), QStringLiteral("No. Expediente"), 140)});
    DBGrid2->setDatasetModel(Modelo2);
    // CAMPUS stays in the model although hidden, so column 1 is still NUM_EXPEDIENTE, the one
    // focusColumn(1) goes to in the insert and edit handlers.
    DBGrid2->setColumnHidden(0, true);
    DBGrid2->setEnterHandler([this](const QModelIndex&) {
        if (Ban1)
            BitBtn7Click();
        return false;
    });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Ban1)
            DBGrid2DblClick();
    });
    // Abandoning the counter grid takes the same path as the cancel button, so a half-typed row is
    // dropped.
    DBGrid2->alAbandonar = [this] { BitBtn8Click(); };

    auto* fila = new QHBoxLayout;
    fila->addWidget(paginas, 1);
    auto* lado = new QVBoxLayout;
    lado->addWidget(BtnExpedientes);
    lado->addStretch();
    fila->addLayout(lado);
    cuerpo()->addLayout(fila);
    cuerpo()->addWidget(PanelExpedientes);

    connect(BtnExpedientes, &QToolButton::clicked, this, [this] { ExpedientesClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    resize(1100, 600);
    FormCreate();
    const QList<QPushButton*> propios = {BitBtn1, BitBtn2, BitBtn3, BitBtn4};
    // This local list hides the function contador() for the rest of the constructor; the model
    // above had to take its dataset before this point.
    const QList<QPushButton*> contador = {BitBtn5, BitBtn6, BitBtn7, BitBtn8};
    // Pairs the buttons by position, BitBtn1 with BitBtn5 up to BitBtn4 with BitBtn8, so both
    // lists must keep the same order and length.
    for (int i = 0; i < 4; ++i)
        contador[i]->setIcon(propios[i]->icon());
    FormActivate();
}

Dataset* TFRM100::lista() const { return DMOdonto ? DMOdonto->CtroAtencion : nullptr; }

QList<Columna> TFRM100::columnas() const
{
    return {
        Columna::texto(QStringLiteral("CENTRO"), QStringLiteral("Centro"), 80).centrada().mayusculas().clave(),
        Columna::texto(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 250).mayusculas(),
        Columna::texto(QStringLiteral("DOMICILIO"), QStringLiteral("Domicilio"), 200).mayusculas(),
        Columna::texto(QStringLiteral("COLONIA"), QStringLiteral("Colonia"), 160).mayusculas(),
        Columna::texto(QStringLiteral("CP"), QStringLiteral("C.P."), 100).centrada(),
        Columna::texto(QStringLiteral("TELEFONO1"), QStringLiteral("Teléfono"), 120).centrada(),
    };
}

void TFRM100::abrir()
{
    // The combo is filled before the list is reopened, because afterOpen runs leerPrograma(),
    // which looks the row's programme up among these items. The first item is blank with a null
    // value: it stands for "no programme" and is the fallback for an id that is not found.
    if (DMFinanzas) {
        DMFinanzas->Programas->reopen();
        Programa->clear();
        Programa->addItem(QString(), QVariant());
        for (const auto& o :
             catalogos::opcionesDe(DMFinanzas->Programas, QStringLiteral("PROGRAMAID"), QStringLiteral("NOMBRE")))
            Programa->addItem(o.first.toString() + QStringLiteral(" - ") + o.second, o.first);
    }
    // Both datasets are limited to the session's campus, though their queries name the parameter
    // differently: "cd" for the centres and "campus" for the counter.
    const QString cd = catalogos::campusDeLaSesion();
    lista()->reopen({{QStringLiteral("cd"), cd}});
    contador()->reopen({{QStringLiteral("campus"), cd}});
    NoEditarExpediente();
    leerPrograma();
}

// Cuts the key to two characters after trimming, so a field holding "01   " yields "01". A null
// key passes through as null and does not turn into an empty string.
QVariant TFRM100::llaveDeLaFila() const
{
    const QVariant v = TCatalogo::llaveDeLaFila();
    return v.isNull() ? v : QVariant(v.toString().trimmed().left(2));
}

// CIUDAD is not a column of the grid, so the new row gets it here from the session; puedeGrabar()
// later refuses a row where it is still blank.
void TFRM100::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("CIUDAD")).setAsString(catalogos::campusDeLaSesion());
}

TFRM100::Paso TFRM100::alEnter(const QString& campo)
{
    Dataset* d = lista();
    const QString valor = d->fieldByName(campo).asString().trimmed();
    try {
        if (campo == QLatin1String("TELEFONO1")) {
            // The telephone is the last grid column, so Enter carries on in the details page.
            // Quedarse keeps the grid from moving its own cursor as well.
            Detalles->edicion(QStringLiteral("DESCRIPCION"))->setFocus();
            return Paso::Quedarse;
        }
        if (campo == QLatin1String("DESCR")) {
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("ctroatencion"),
                                   {{QStringLiteral("descr"), valor, Coincidencia::Prefijo, 80}})) {
                rechazar(campo, QStringLiteral("La descripción del centro ya existe vuelva a intentar"));
                return Paso::Quedarse;
            }
            BitBtn3->setEnabled(true);
        }
        if (campo == QLatin1String("CENTRO")) {
            // A prefix match means that a typed "0" already counts as taken when a centre "01" is
            // stored.
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("ctroatencion"),
                                   {{QStringLiteral("centro"), valor, Coincidencia::Prefijo, 2}})) {
                rechazar(campo, QStringLiteral("El centro ya existe vuelva a intentar"));
                return Paso::Quedarse;
            }
            BitBtn3->setEnabled(true);
        }
    } catch (const DbError& e) {
        // A failed query proves nothing about duplicates, so the cursor stays on the cell and the
        // value is not let through unchecked.
        Messages::failure(QStringLiteral("No se pudo comprobar el dato en la base de datos."), e.message());
        return Paso::Quedarse;
    }
    return Paso::Siguiente;
}

bool TFRM100::puedeGrabar()
{
    if (lista()->fieldByName(QStringLiteral("CIUDAD")).asString().trimmed().isEmpty()) {
        Messages::warning(QStringLiteral("El Campo Ciudad se encuentra vacío, favor de llenarlo"));
        return false;
    }
    return true;
}

void TFRM100::modoPropio(bool editando)
{
    Detalles->setEditable(editando);
    Programa->setEnabled(editando);
}

void TFRM100::leerPrograma()
{
    Dataset* d = lista();
    // A row being inserted counts even when the dataset reports itself empty, as with the first
    // centre of a campus. Closed or without rows, the value is null and the combo shows its blank
    // item.
    const QVariant prog = d && d->active() && (!d->isEmpty() || d->state() == DatasetState::Insert)
                              ? d->fieldByName(QStringLiteral("PROG")).value()
                              : QVariant();
    bool ok = false;
    // The text is read as a decimal number, so "00012" becomes 12 and matches the numeric id in
    // the combo. Text that is not a number, or an id missing from the list, selects the blank item
    // without changing the field.
    const int n = prog.toString().trimmed().toInt(&ok);
    const int at = ok ? Programa->findData(n) : -1;
    Programa->setCurrentIndex(at >= 0 ? at : 0);
}

void TFRM100::programaElegido()
{
    Dataset* d = lista();
    // The combo's value may go into the row only while the window edits and the dataset is in an
    // edit or insert state; otherwise the choice is ignored.
    if (!Ban || (d->state() != DatasetState::Edit && d->state() != DatasetState::Insert))
        return;
    const QVariant id = Programa->currentData();
    // The centre keeps its programme as five digits ("00012"), the way the finance ids are written here.
    if (id.isNull())
        d->fieldByName(QStringLiteral("PROG")).clear();
    else
        d->fieldByName(QStringLiteral("PROG"))
            .setAsString(QStringLiteral("%1").arg(id.toInt(), 5, 10, QLatin1Char('0')));
    // The programme is the last datum of the entry, so choosing it goes straight to saving, as the
    // last detail does when no programme is asked for.
    BitBtn3Click();
}

bool TFRM100::event(QEvent* e)
{
    // Runs on each return to the window, not just the first time, so a changed "controlexp"
    // setting shows without reopening it. The event still goes on to the base class.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return TCatalogo::event(e);
}

void TFRM100::FormActivate()
{
    BtnExpedientes->setVisible(!liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("controlexp")));
    // The Ban test keeps a window switch in the middle of an edit from moving the cursor off the
    // row being edited.
    if (!Ban && lista() && lista()->active())
        lista()->first();
}

void TFRM100::ExpedientesClick()
{
    catalogos::alternarPanel(PanelExpedientes, DBGrid2, DBGrid1, [this] { NoEditarExpediente(); });
}

// Puts the panel in browse mode and works out its buttons from the data; it copes with a missing
// or closed counter, leaving all four disabled.
void TFRM100::NoEditarExpediente()
{
    Ban1 = false;
    DBGrid2->editando = false;
    Modelo2->setReadOnly(true);
    DBGrid2->setCellSelection(false);
    Dataset* c = contador();
    if (c)
        c->setAutoApply(true);
    const bool hay = c && c->active() && !c->isEmpty();
    // A campus has one counter row, so inserting is offered only while there is none. With a row
    // present Insertar is off and Borrar on; once it is deleted they swap.
    BitBtn5->setEnabled(c && c->active() && c->isEmpty());
    BitBtn6->setEnabled(hay);
    BitBtn7->setEnabled(false);
    BitBtn8->setEnabled(false);
}

// Callers must have checked that contador() is not null. BitBtn7 is left alone here: they enable
// it themselves after append() or edit() has gone through, so there is a row to save.
void TFRM100::EditarExpediente()
{
    Ban1 = true;
    DBGrid2->editando = true;
    // With automatic applying off, BitBtn7Click() sends the row itself through applyUpdates() and
    // can still drop it with cancelUpdates() if the database refuses.
    contador()->setAutoApply(false);
    Modelo2->setReadOnly(false);
    // Has to follow setReadOnly(false), which opens the whole model. The campus comes from the
    // session and is not for typing.
    Modelo2->setColumnReadOnly(QStringLiteral("CAMPUS"), true);
    DBGrid2->setCellSelection(true);
    BitBtn5->setEnabled(false);
    BitBtn6->setEnabled(false);
    BitBtn8->setEnabled(true);
}

void TFRM100::BitBtn5Click()
{
    Dataset* c = contador();
    if (Ban1 || !c || !c->active() || !c->isEmpty())
        return;
    try {
        // Edit mode comes before append(), so automatic applying is already off when the new row
        // appears. If append() fails, BitBtn8Click() undoes both.
        EditarExpediente();
        c->append();
        c->fieldByName(QStringLiteral("CAMPUS")).setAsString(catalogos::campusDeLaSesion());
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo agregar el consecutivo."), e.message());
        BitBtn8Click();
        return;
    }
    BitBtn7->setEnabled(true);
    DBGrid2->focusColumn(1);
}

void TFRM100::DBGrid2DblClick()
{
    Dataset* c = contador();
    if (Ban1 || !c || !c->active() || c->isEmpty())
        return;
    EditarExpediente();
    c->edit();
    BitBtn7->setEnabled(true);
    DBGrid2->focusColumn(1);
}

void TFRM100::BitBtn7Click()
{
    Dataset* c = contador();
    if (!Ban1 || !c)
        return;
    DBGrid2->tomarEdicion();
    // Answering no discards the edit through the cancel path; it does not return to the cell.
    if (!Messages::question(kPregunta)) {
        BitBtn8Click();
        return;
    }
    // Read before the save and the refresh, so that locate() can find the row again afterwards.
    const QString campus = c->fieldByName(QStringLiteral("CAMPUS")).asString().trimmed();
    try {
        c->post();
        c->applyUpdates();
    } catch (const DbError& e) {
        // The refused change is dropped before refreshing, so it does not stay pending and go out
        // with a later save.
        c->cancelUpdates();
        Messages::failure(QStringLiteral("La base de datos no aceptó el consecutivo, no se guardó nada."), e.message());
        Refrescar();
        return;
    }
    Refrescar();
    contador()->locate(QStringLiteral("CAMPUS"), campus);
}

void TFRM100::BitBtn6Click()
{
    Dataset* c = contador();
    if (Ban1 || !c || !c->active() || c->isEmpty())
        return;
    if (!Messages::question(kBorrar)) {
        BitBtn8Click();
        return;
    }
    try {
        c->remove();
        c->applyUpdates();
    } catch (const DbError& e) {
        c->cancelUpdates();
        Messages::failure(QStringLiteral("La base de datos no permitió borrar el consecutivo."), e.message());
    }
    // Reached after success and failure alike, so the buttons follow what is really left in the
    // dataset.
    NoEditarExpediente();
}

void TFRM100::BitBtn8Click()
{
    if (Dataset* c = contador()) {
        // Two levels are undone: cancel() drops the row still being typed and cancelUpdates() the
        // changes already posted but not applied.
        c->cancel();
        c->cancelUpdates();
    }
    Refrescar();
}

void TFRM100::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Centros de Atención"); });
    kadmo::ReportBand* d = r.addBand(kadmo::ReportBandType::Detail, 92);
    // One line per datum, the captions in a column as wide as the longest of them. A name,
    // an address or an e-mail goes on in further lines of its own width, and the lines
    // below move down with it; the telephone and the programme sit at the right.
    struct Renglon {
        const char* etiqueta;
        const char* campo;
        double x, y, w;
        double anchoEtiqueta;
        bool ajustar;
    };
    const Renglon renglones[] = {
        {"Centro", "CENTRO", 0, 2, 52, 130, false},        {nullptr, "DESCR", 192, 2, 548, 0, true},
        {"Domicilio", "DOMICILIO", 0, 18, 325, 130, true}, {"Teléfono", "TELEFONO1", 470, 18, 200, 65, false},
        {"Colonia", "COLONIA", 0, 34, 605, 130, true},     {"Responsable", "RESPONSABLE", 0, 50, 325, 130, true},
        {"Programa", "PROG", 470, 50, 200, 65, false},     {"Correo Electrónico", "CORREOTO", 0, 66, 605, 130, true},
    };
    QList<kadmo::ReportItem*> programa;
    for (const Renglon& g : renglones) {
        const QString campo = QString::fromLatin1(g.campo);
        double x = g.x;
        if (g.etiqueta) {
            kadmo::ReportLabel* l = d->addLabel(QStringLiteral("Etiqueta_") + campo, QString::fromUtf8(g.etiqueta),
                                                QRectF(x, g.y, g.anchoEtiqueta, 16));
            l->setBold(true);
            if (campo == QLatin1String("PROG"))
                programa << l;
            // The field starts 5 units after its caption. Domicilio has a caption 130 wide at 0,
            // so its field begins at 135 and ends at 460, clear of Teléfono at 470. DESCR has no
            // caption and keeps its own x, 192.
            x += g.anchoEtiqueta + 5;
        }
        kadmo::ReportLabel* f = d->addField(campo, campo, QRectF(x, g.y, g.w, 16));
        f->setWordWrap(g.ajustar);
        f->setStretch(g.ajustar);
        if (campo == QLatin1String("PROG"))
            programa << f;
    }
    // The list is captured by value because the local one is gone when the hook runs. Asking at
    // preparation time lets an already built report follow the current accounting setting.
    r.addPrepareHook([programa](kadmo::Report&) {
        for (kadmo::ReportItem* i : programa)
            i->setEnabled(catalogos::contabilidadGubernamental());
    });
}
