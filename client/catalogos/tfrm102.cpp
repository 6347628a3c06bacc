/*
 * Lets the user decide which sales areas a care centre offers by moving them between two grids.
 * Choosing a centre runs CentroElegido(), which reads ConsultaAreas into the left grid and
 * ServxCtro into the right one. Adding and removing write to ServxCtro with applyUpdates() and
 * then call CentroElegido() again, so the grids and buttons show what the database holds, not what
 * was pressed. The enabled state of the Botones panel tells those methods whether a centre has
 * been loaded. The printed list is laid out on first use and refilled each time QuickRep1() is
 * called.
 */
#include "client/catalogos/tfrm102.h"
#include "client/catalogos/catalogo.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/logincontext.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::DbError;
using kadmo::Messages;

namespace {

// Shared by insertar(), Quitar() and QuitarTodas(), the three places that write to ServxCtro.
const QString kNoSeGuardo = QStringLiteral("La base de datos no aceptó el cambio de las áreas del centro.");

} // namespace

TFRM102::TFRM102(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM102"));
    setWindowTitle(QStringLiteral("Centros de Atencióm / Areas de Ventas"));
    setAttribute(Qt::WA_DeleteOnClose);
    FRM102 = this;

    auto* layout = new QVBoxLayout(this);
    auto* arriba = new QFormLayout;
    Centro = new QComboBox(this);
    Centro->setObjectName(QStringLiteral("Centro"));
    Centro->setMinimumWidth(250);
    arriba->addRow(QStringLiteral("Centro de Atención"), Centro);
    layout->addLayout(arriba);

    auto* fila = new QHBoxLayout;
    // Builds one titled grid with its model and adds it to the row of lists. The model goes back
    // through the reference parameter so that each call fills its own member, m_disponibles or
    // m_agregadas, while the grid is the return value.
    auto lista = [this, fila](const QString& titulo, const QString& nombre, Dataset* ds, const QString& area,
                              DatasetModel*& modelo) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(titulo, this));
        auto* g = new kadmo::DBGrid(this);
        g->setObjectName(nombre);
        modelo = new DatasetModel(ds, this);
        modelo->setColumns({DatasetModel::Column::of(QStringLiteral("TIPO_PROD"), area, 100),
                            DatasetModel::Column::of(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 250)});
        // The grids are for picking rows only; changes to the areas go through insertar(),
        // Quitar() and QuitarTodas(), which also handle a refusal by the database.
        modelo->setReadOnly(true);
        g->setDatasetModel(modelo);
        if (FRM000)
            g->setColours({FRM000->StyleKadmo.KadmoEven, FRM000->StyleKadmo.KadmoOdd, FRM000->StyleKadmo.KadmoSelect,
                           FRM000->StyleKadmo.KadmoSelectText});
        g->setEnterHandler([](const QModelIndex&) { return false; });
        v->addWidget(g);
        fila->addLayout(v, 1);
        return g;
    };
    // The three calls lista, Botones, lista fix the order on screen: available areas, buttons,
    // added areas. Without DMOdonto the models get a null dataset and the window is still built.
    DBGrid1 = lista(QStringLiteral("Áreas de ventas disponibles"), QStringLiteral("DBGrid1"),
                    DMOdonto ? DMOdonto->ConsultaAreas : nullptr, QStringLiteral("Áreas"), m_disponibles);
    Botones = new QWidget(this);
    Botones->setObjectName(QStringLiteral("Botones"));
    auto* b = new QVBoxLayout(Botones);
    b->addStretch();
    const QString carpeta = QStringLiteral("C:\\KADMO\\images\\KADMO\\32\\");
    auto boton = [&](const char* nombre, const char* imagen, const QString& ayuda) {
        auto* p = new QPushButton(Botones);
        p->setObjectName(QString::fromLatin1(nombre));
        p->setToolTip(ayuda);
        const QString archivo = carpeta + QString::fromLatin1(imagen);
        const QIcon icono = kadmo::iconos::icono(archivo, QPixmap(kadmo::Paths::resolve(archivo)));
        p->setIcon(icono);
        // Without an image the button would be blank, so the tooltip text becomes its caption.
        if (icono.isNull())
            p->setText(ayuda);
        p->setMinimumHeight(40);
        b->addWidget(p);
        return p;
    };
    BtnAgregarTodas = boton("BtnAgregarTodas", "last.bmp", QStringLiteral("Agregar todas"));
    BtnAgregar = boton("BtnAgregar", "next.bmp", QStringLiteral("Agregar seleccionada"));
    BtnQuitar = boton("BtnQuitar", "prior.bmp", QStringLiteral("Eliminar seleccionada"));
    BtnQuitarTodas = boton("BtnQuitarTodas", "first.bmp", QStringLiteral("Eliminar todas"));
    b->addStretch();
    fila->addWidget(Botones);
    DBGrid2 = lista(QStringLiteral("Áreas de ventas agregadas"), QStringLiteral("DBGrid2"),
                    DMOdonto ? DMOdonto->ServxCtro : nullptr, QStringLiteral("Area"), m_agregadas);
    layout->addLayout(fila, 1);
    resize(900, 500);

    // activated fires on a choice by the user and not on setCurrentIndex(), so selecting the first
    // entry at the end of this constructor reads nothing from the database.
    connect(Centro, qOverload<int>(&QComboBox::activated), this, [this] { CentroElegido(); });
    connect(BtnAgregar, &QPushButton::clicked, this, [this] { Agregar(); });
    connect(BtnAgregarTodas, &QPushButton::clicked, this, [this] { AgregarTodas(); });
    connect(BtnQuitar, &QPushButton::clicked, this, [this] { Quitar(); });
    connect(BtnQuitarTodas, &QPushButton::clicked, this, [this] { QuitarTodas(); });
    // A double click takes the same path as the buttons. The grids stay enabled when Botones is
    // not, which is why Agregar() and Quitar() check Botones themselves.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Agregar(); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { Quitar(); });

    if (DMOdonto && catalogos::llenarCentros(Centro)) {
        try {
            // The datasets belong to DMOdonto rather than to this window and may still be open
            // from earlier use. Closing them keeps the grids from starting with the rows of a
            // centre that is not selected here.
            DMOdonto->ConsultaAreas->close();
            DMOdonto->ServxCtro->close();
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo leer el catálogo de la base de datos."), e.message());
        }
    }
    Centro->setCurrentIndex(0);
    Botones->setEnabled(false);
}

TFRM102::~TFRM102()
{
    // Covers destruction without a close event. The comparison leaves the global alone when it
    // already points to another window.
    if (FRM102 == this)
        FRM102 = nullptr;
}

void TFRM102::closeEvent(QCloseEvent* event)
{
    // With WA_DeleteOnClose the object is deleted later, not during this event, so the global is
    // cleared now to keep other code from finding a window that is on its way out.
    if (FRM102 == this)
        FRM102 = nullptr;
    event->accept();
}

QString TFRM102::centro() const { return Centro->currentData().toString().trimmed(); }

void TFRM102::CentroElegido()
{
    if (!DMOdonto)
        return;
    Dataset* disponibles = DMOdonto->ConsultaAreas;
    Dataset* agregadas = DMOdonto->ServxCtro;
    // An entry without a code means no centre: both lists are emptied by closing them, and the
    // disabled panel makes the add and remove methods return at once.
    if (centro().isEmpty()) {
        disponibles->close();
        agregadas->close();
        Botones->setEnabled(false);
        return;
    }
    try {
        // Set before the reopen so that the rows are read under the setting that applies now.
        disponibles->setFiltered(catalogos::sectorEmpresarial());
        disponibles->reopen(
            {{QStringLiteral("centro"), centro()}, {QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
        agregadas->reopen({{QStringLiteral("cent"), centro()}});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron leer las áreas de ventas del centro."), e.message());
        return;
    }
    Botones->setEnabled(true);
    // Each pair of buttons follows the list it takes rows from. A centre with 4 areas available
    // and none added gets both add buttons and neither remove button.
    BtnAgregarTodas->setEnabled(!disponibles->isEmpty());
    BtnAgregar->setEnabled(!disponibles->isEmpty());
    BtnQuitar->setEnabled(!agregadas->isEmpty());
    BtnQuitarTodas->setEnabled(!agregadas->isEmpty());
    DBGrid1->setFocus();
}

// Appends one area to the chosen centre and sends it to the database on its own. Returns false
// after telling the user about a refusal, which AgregarTodas() uses to stop. DMOdonto must exist;
// both callers check it first.
bool TFRM102::insertar(const QVariant& tipoProd)
{
    Dataset* agregadas = DMOdonto->ServxCtro;
    try {
        agregadas->append();
        agregadas->fieldByName(QStringLiteral("CENTRO")).setAsString(centro());
        agregadas->fieldByName(QStringLiteral("TIPO_PROD")).setValue(tipoProd);
        agregadas->post();
        agregadas->applyUpdates();
    } catch (const DbError& e) {
        // cancel() ends an append that failed before or in post(); cancelUpdates() drops a row
        // that was posted but refused by the database. Left pending, it would go out again with
        // the next applyUpdates().
        agregadas->cancel();
        agregadas->cancelUpdates();
        Messages::failure(kNoSeGuardo, e.message());
        return false;
    }
    return true;
}

void TFRM102::Agregar()
{
    Dataset* disponibles = DMOdonto ? DMOdonto->ConsultaAreas : nullptr;
    if (!disponibles || !disponibles->active() || disponibles->isEmpty() || !Botones->isEnabled())
        return;
    // Takes the current row of the available list. The result is not needed, because the reread
    // below shows the stored state after success and failure alike.
    insertar(disponibles->fieldByName(QStringLiteral("TIPO_PROD")).value());
    CentroElegido();
}

void TFRM102::AgregarTodas()
{
    Dataset* disponibles = DMOdonto ? DMOdonto->ConsultaAreas : nullptr;
    if (!disponibles || !disponibles->active() || !Botones->isEnabled())
        return;
    // Rows are numbered from 1. insertar() touches only ServxCtro, so the available list keeps its
    // count and order until the reread after the loop. Each area is applied separately: if the
    // third of 5 is refused, the first 2 stay stored and the last 2 are not tried.
    for (int r = 1; r <= disponibles->recordCount(); ++r)
        if (!insertar(disponibles->valueAt(r, QStringLiteral("TIPO_PROD"))))
            break;
    CentroElegido();
}

void TFRM102::Quitar()
{
    Dataset* agregadas = DMOdonto ? DMOdonto->ServxCtro : nullptr;
    if (!agregadas || !agregadas->active() || agregadas->isEmpty() || !Botones->isEnabled())
        return;
    try {
        agregadas->remove();
        agregadas->applyUpdates();
    } catch (const DbError& e) {
        // Forgets the refused deletion, so that it is not sent again with a later change.
        agregadas->cancelUpdates();
        Messages::failure(kNoSeGuardo, e.message());
    }
    CentroElegido();
}

void TFRM102::QuitarTodas()
{
    Dataset* agregadas = DMOdonto ? DMOdonto->ServxCtro : nullptr;
    if (!agregadas || !agregadas->active() || !Botones->isEnabled())
        return;
    try {
        // The number of passes is taken beforehand from a separate query for the same centre, so
        // the loop has a fixed limit while ServxCtro shrinks. With a count of 3 and 3 rows listed,
        // the first row is removed three times; if the list runs out earlier, the isEmpty() test
        // ends the loop.
        DMOdonto->ServxCtro1->reopen({{QStringLiteral("ctro"), centro()}});
        const int n = DMOdonto->ServxCtro1->recordCount();
        for (int i = 0; i < n && !agregadas->isEmpty(); ++i) {
            agregadas->first();
            agregadas->remove();
            agregadas->applyUpdates();
        }
    } catch (const DbError& e) {
        agregadas->cancelUpdates();
        Messages::failure(kNoSeGuardo, e.message());
    }
    CentroElegido();
}

kadmo::Report& TFRM102::QuickRep1()
{
    // The layout is built once and kept, so the printer settings that printerSetup() stores in the
    // report are still there for the next preview.
    if (!m_reporte) {
        m_reporte = std::make_unique<kadmo::Report>(windowTitle());
        kadmo::Report& r = *m_reporte;
        catalogos::encabezadoDeCatalogo(
            r, [] { return QStringLiteral("Centros de Atención / Areas de Venta ") + catalogos::ciudadDeLaSesion(); });
        // The height of 40 holds two lines: the centre from 2 to 18 and the column captions from
        // 22 to 38.
        kadmo::ReportGroup* g = r.addGroup(QStringLiteral("GrupoCentro"), 40);
        g->setKeyField(QStringLiteral("CENTRO"));
        // The names wrap inside their columns; the captions below move down with them.
        catalogos::lineaDeEncabezado(g->header(), QStringLiteral("Centro"), QStringLiteral("Centro de Atención"),
                                     QRectF(0, 2, 130, 16), QStringLiteral("DESCR"), QRectF(190, 2, 550, 16));
        // Fits between the caption, which ends at 130, and the name, which starts at 190.
        g->header()->addField(QStringLiteral("CodigoCentro"), QStringLiteral("CENTRO"), QRectF(135, 2, 50, 16));
        g->header()
            ->addLabel(QStringLiteral("Titulo_Area"), QStringLiteral("Area"), QRectF(20, 22, 60, 16))
            ->setBold(true);
        g->header()
            ->addLabel(QStringLiteral("Titulo_Descr"), QStringLiteral("Descripción"), QRectF(90, 22, 300, 16))
            ->setBold(true);
        kadmo::ReportBand* d = r.addBand(kadmo::ReportBandType::Detail, 16);
        d->addField(QStringLiteral("TIPO_PROD"), QStringLiteral("TIPO_PROD"), QRectF(20, 0, 60, 16));
        kadmo::ReportLabel* area
            = d->addField(QStringLiteral("DESCR_1"), QStringLiteral("DESCR_1"), QRectF(90, 0, 650, 16));
        // A long area name wraps and makes its detail line taller than 16 instead of being cut.
        area->setWrapAndGrow();
    }
    Dataset* datos = DMOdonto ? DMOdonto->ServxCtroR : nullptr;
    if (datos && !datos->active())
        datos->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
    // Runs on each call, including those for a layout that already exists.
    m_reporte->setRows(catalogos::filasDe(datos, {}));
    return *m_reporte;
}

void TFRM102::previewReport() { QuickRep1().preview(); }

bool TFRM102::printerSetup() { return QuickRep1().printerSetup(this); }

const kadmo::ReportPrinterSettings* TFRM102::printerSettings() const
{
    // Null until QuickRep1() has built the report. The pointer leads into m_reporte, so it must
    // not be kept longer than this window.
    return m_reporte ? &m_reporte->printerSettings() : nullptr;
}
