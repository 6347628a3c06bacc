/*
 * Edits the sales areas of one campus in a catalog grid and can copy the listed areas to another
 * city or delete all of the campus's own. The catalog base calls the overrides to open the list,
 * start a row, step through its cells and allow a delete. The copy panel is filled in order: city,
 * first key, origin, and only that last step enables the copy button. Grid, copy and report
 * helpers share the data module's datasets, with Qry000 used for the key and usage checks. Area
 * keys are checked against the whole table, so a number used by one city is taken for the others
 * too.
 */
#include "client/catalogos/tfrm105.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

namespace {

const char* const kCuentas[] = {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID", "SUBCTAID"};

// Starts from policy A and changes two flags, so whatever else A sets still applies to this grid.
catalogos::Politica politica105()
{
    // Tab and the arrows keep their grid meaning here.
    catalogos::Politica p = catalogos::Politica::A();
    p.tabIgnorado = false;
    p.flechasCancelan = false;
    return p;
}

} // namespace

// Built on the first call and kept for the run, so the returned reference stays valid. Each entry
// opens with a two-character code, which goes with the 2 that columnas() passes beside the list; a
// new entry needs the same shape.
const QStringList& TFRM105::dirigidoA()
{
    static const QStringList l = {
        QStringLiteral("AB - ABONO A CUENTA"),
        QStringLiteral("AD - ADMISION"),
        QStringLiteral("AE - APERTURA DE EXPEDIENTE"),
        QStringLiteral("AL - ALUMNOS"),
        QStringLiteral("AP - SERVICIOS DE CLINICA"),
        QStringLiteral("UE - BIBLIOTECA"),
        QStringLiteral("CD - CURSOS Y DIPLOMADOS"),
        QStringLiteral("ES - ESPECIALIDADES"),
        QStringLiteral("EX - EXAMENES DE ESPECIALIDADES"),
        QStringLiteral("LP - PROG. LABIO PALADAR Y HENDIDO"),
        QStringLiteral("LE - LABORATORIOS EXTERNOS"),
        QStringLiteral("MD - MAESTRIA Y DOCTORADO"),
        QStringLiteral("LP - PROG. LABIO PALADAR Y HENDIDO"),
        QStringLiteral("OT - OTROS"),
        QStringLiteral("PG - PUBLICO GENERAL"),
        QStringLiteral("VA - VARIOS"),
    };
    return l;
}

// Same layout as dirigidoA(): a two-character code, a dash and a label. The Origen box of the copy
// panel accepts two characters for the same reason.
const QStringList& TFRM105::origenes()
{
    static const QStringList l
        = {QStringLiteral("QT - Quintaral"), QStringLiteral("LV - Larvento"), QStringLiteral("TV - Terravid"),
           QStringLiteral("PZ - Pelsora"), QStringLiteral("LS - Loma Serena")};
    return l;
}

// The copy panel's widgets must exist before the list is opened, because abrir() and nuevaFila()
// go through limpiarCopia(), which uses them without a null check.
TFRM105::TFRM105(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM105"), QStringLiteral("Areas de ventas"), &FRM105, politica105(), parent)
{
    construir();

    BtnDuplicados = new QToolButton(this);
    BtnDuplicados->setObjectName(QStringLiteral("BtnDuplicados"));
    BtnDuplicados->setText(QStringLiteral("Duplicados"));
    BtnDuplicados->setToolTip(QStringLiteral("Duplicados"));
    // The copy panel has no other way in than this button, so on an engine other than Firebird
    // neither the copy nor the delete of all areas can be reached.
    BtnDuplicados->setVisible(liveSettings().engine() == QLatin1String("Firebird"));
    // Index 76 is read only when the shell exists and its image list is long enough; otherwise the
    // button shows just its text.
    if (FRM000 && FRM000->ImageList1.size() > 76)
        BtnDuplicados->setIcon(QIcon(FRM000->ImageList1.at(76)));
    BtnDuplicados->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    PanelDuplicados = new QFrame(this);
    PanelDuplicados->setObjectName(QStringLiteral("PanelDuplicados"));
    PanelDuplicados->setFrameShape(QFrame::StyledPanel);
    auto* fila = new QHBoxLayout(PanelDuplicados);
    fila->addWidget(new QLabel(QStringLiteral("Ciudad"), PanelDuplicados));
    Ciudad = new QComboBox(PanelDuplicados);
    Ciudad->setObjectName(QStringLiteral("Ciudad"));
    Ciudad->setMinimumWidth(90);
    fila->addWidget(Ciudad);
    fila->addWidget(new QLabel(QStringLiteral("ID Inicial"), PanelDuplicados));
    IdInicial = new QSpinBox(PanelDuplicados);
    IdInicial->setObjectName(QStringLiteral("IdInicial"));
    // The limit applies to the first key only. The copy counts upward from it, so starting at 100
    // with three areas uses 100, 101 and 102.
    IdInicial->setRange(0, 100);
    IdInicial->setSingleStep(1);
    fila->addWidget(IdInicial);
    fila->addWidget(new QLabel(QStringLiteral("Origen"), PanelDuplicados));
    Origen = new QLineEdit(PanelDuplicados);
    Origen->setObjectName(QStringLiteral("Origen"));
    Origen->setMaxLength(2);
    Origen->setMaximumWidth(50);
    fila->addWidget(Origen);
    BitBtn5 = new QPushButton(QStringLiteral("&Generar Áreas de Ventas"), PanelDuplicados);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn6 = new QPushButton(QStringLiteral("&Borrar Todas las Áreas de Ventas"), PanelDuplicados);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    fila->addWidget(BitBtn5);
    fila->addWidget(BitBtn6);
    fila->addStretch();
    PanelDuplicados->setFixedHeight(75);
    // Hidden explicitly, which is the state DuplicadosClick() tests to decide whether to open or
    // close the panel.
    PanelDuplicados->hide();

    auto* barra = new QHBoxLayout;
    barra->addWidget(BtnDuplicados);
    barra->addStretch();
    cuerpo()->insertLayout(0, barra);
    cuerpo()->addWidget(PanelDuplicados);

    connect(BtnDuplicados, &QToolButton::clicked, this, [this] { DuplicadosClick(); });
    // activated fires only for a choice made by the user, so filling the list or resetting its
    // index from code does not run CiudadElegida().
    connect(Ciudad, qOverload<int>(&QComboBox::activated), this, [this] { CiudadElegida(); });
    // textEdited is not emitted by setText(), so writing the uppercase text back does not call
    // this handler again.
    connect(Origen, &QLineEdit::textEdited, this, [this](const QString& t) { Origen->setText(t.toUpper()); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    IdInicial->installEventFilter(this);
    Origen->installEventFilter(this);
    resize(1140, 560);
    FormCreate();
    CatalogoContable();
}

// Null while the data module does not exist; abrir() and ciudadDeLaFila() allow for that before
// using the result.
Dataset* TFRM105::lista() const { return DMOdonto ? DMOdonto->AreaVenta : nullptr; }

QList<Columna> TFRM105::columnas() const
{
    QList<Columna> c = {
        Columna::texto(QStringLiteral("TIPO_PROD"), QStringLiteral("Area"), 60).centrada(),
        Columna::texto(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 260).mayusculas(),
        Columna::lista(QStringLiteral("DIRIGIDOA"), QStringLiteral("Dirigido a"), 100, dirigidoA(), 2).centrada(),
        Columna::lista(QStringLiteral("ORIGEN"), QStringLiteral("Origen"), 100, origenes(), 2, true)
            .centrada()
            .mayusculas(),
        Columna::casilla(QStringLiteral("VIGENTE"), QStringLiteral("Vigente"), 100),
    };
    // The account columns receive a function instead of the pointer, so the dataset is looked up
    // when they need it and not fixed while the columns are being built.
    c << catalogos::columnasDeCuenta([this] { return lista(); }, 100);
    return c;
}

// Returns the copy panel to its blank state. The zero in IdInicial counts as "not given", since
// OrigenEnter() requires a value above it, and the copy button stays off until that check passes
// again.
void TFRM105::limpiarCopia()
{
    Ciudad->setCurrentIndex(-1);
    IdInicial->setValue(0);
    Origen->clear();
    BitBtn5->setEnabled(false);
}

void TFRM105::abrir()
{
    limpiarCopia();
    if (!DMOdonto)
        return;
    Dataset* d = lista();
    // The filter is switched before the reopen below, so the rows loaded and the emptiness test at
    // the end already reflect it.
    d->setFiltered(catalogos::sectorEmpresarial());
    DMOdonto->CtroAtencion3->reopen();
    Ciudad->clear();
    // Dataset rows are numbered from 1, here and in the other loops. The trimmed names are what
    // ciudadDeLaFila() is compared with, so both sides have to be trimmed.
    for (int r = 1; r <= DMOdonto->CtroAtencion3->recordCount(); ++r)
        Ciudad->addItem(DMOdonto->CtroAtencion3->valueAt(r, QStringLiteral("CIUDAD")).toString().trimmed());
    // Adding the first item to an empty combo box selects it; this clears that selection so that
    // no target city is chosen by default.
    Ciudad->setCurrentIndex(-1);
    d->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
    if (BitBtn6)
        BitBtn6->setEnabled(!d->isEmpty());
}

void TFRM105::CatalogoContable() { catalogos::catalogoContable(); }

// Starting a new area discards a half-filled copy, then proposes the next key, the session's
// campus and VIGENTE "S". The key is only a proposal: alEnter() checks it when the user leaves the
// cell.
void TFRM105::nuevaFila(Dataset& fila)
{
    limpiarCopia();
    Dataset* maximo = DMOdonto->AreaVentaT;
    maximo->reopen();
    // An empty table can give no row or a null maximum; both count as 0, so the first area gets
    // key 1. With 37 as the highest key the proposal is 38.
    const int mayor = maximo->isEmpty() || maximo->field(0).isNull() ? 0 : maximo->field(0).asInteger();
    fila.fieldByName(QStringLiteral("TIPO_PROD")).setValue(mayor + 1);
    fila.fieldByName(QStringLiteral("CIUDAD")).setAsString(catalogos::campusDeLaSesion());
    fila.fieldByName(QStringLiteral("VIGENTE")).setAsString(QStringLiteral("S"));
}

// Decides what Enter does in each cell: save the row, stay in the cell or go on to the next.
// Columns not named here simply go on.
TFRM105::Paso TFRM105::alEnter(const QString& campo)
{
    Dataset* d = lista();
    if (campo == QLatin1String("SUBCTAID")) {
        // The account path is composed from the account fields before the row is saved, so the
        // stored NOMENCLATURA matches them; the model is then told to show the new value.
        catalogos::escribirNomenclatura(*d, catalogos::camposDeCuenta());
        Modelo->currentRowValuesChanged();
        return Paso::Grabar;
    }
    // Without government accounting the row ends here and is saved. With it, Enter continues to
    // the account columns, and the save waits for SUBCTAID.
    if (campo == QLatin1String("VIGENTE") && !catalogos::contabilidadGubernamental())
        return Paso::Grabar;
    if (campo == QLatin1String("TIPO_PROD")) {
        const QVariant clave = d->fieldByName(campo).value();
        bool taken = false;
        try {
            // A null key skips the query but is still refused below. The search has no city
            // condition, so a key belonging to another campus is refused as well.
            taken = !clave.isNull()
                    && catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("areaventa"),
                                          {{QStringLiteral("tipo_prod"), clave.toInt()}});
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar la clave del área en la base de datos."),
                              e.message());
            // When the check fails the key's state is unknown, so the cursor stays on it instead
            // of accepting a possible duplicate.
            return Paso::Quedarse;
        }
        if (taken || clave.isNull()) {
            rechazar(
                campo,
                QStringLiteral("La clave de área ya se encuentra registrada, presione cualquier tecla para continuar."),
                true);
            return Paso::Quedarse;
        }
        BitBtn3->setEnabled(true);
        CatalogoContable();
    }
    return Paso::Siguiente;
}

// An area that a care centre offers in serviciosxctro must stay. A failed check also answers
// false, so a database error never lets the delete go ahead.
bool TFRM105::puedeBorrar()
{
    try {
        if (catalogos::ocupado(
                *DMOdonto->Qry000, QStringLiteral("serviciosxctro"),
                {{QStringLiteral("tipo_prod"), lista()->fieldByName(QStringLiteral("TIPO_PROD")).value()}})) {
            Messages::warning(QStringLiteral("La clave de área no se puede borrar, contiene relación con Centro de "
                                             "Atención, presione cualquier tecla para continuar."));
            return false;
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar si el área está asignada; no se borró nada."),
                          e.message());
        return false;
    }
    return true;
}

// Gives an empty text when there is no dataset, it is closed or it has no rows. An empty text
// never equals a chosen city, so in that case the copy panel rejects none.
QString TFRM105::ciudadDeLaFila() const
{
    Dataset* d = lista();
    return d && d->active() && !d->isEmpty() ? d->fieldByName(QStringLiteral("CIUDAD")).asString().trimmed()
                                             : QString();
}

void TFRM105::DuplicadosClick()
{
    // isHidden() reports the panel's own state, whereas isVisible() would also be false whenever a
    // parent window is not shown.
    if (PanelDuplicados->isHidden()) {
        PanelDuplicados->show();
        Ciudad->setFocus();
    } else {
        PanelDuplicados->hide();
        DBGrid1->setFocus();
    }
}

void TFRM105::CiudadElegida()
{
    if (Ciudad->currentText().isEmpty())
        return;
    if (Ciudad->currentText() == ciudadDeLaFila()) {
        Messages::warning(QStringLiteral("¡Solo se pueden duplicar áreas a otras ciudades, verifique su información!"));
        // Dropping the choice leaves the city empty, which OrigenEnter() and BitBtn5Click() both
        // refuse.
        Ciudad->setCurrentIndex(-1);
        return;
    }
    IdInicial->setFocus();
    IdInicial->selectAll();
}

// Last step of the copy panel, reached with Enter in Origen. A different city, first key 50 and
// origin "LV" enable the button and move the focus to it; the same data with key 0 leaves it
// disabled.
void TFRM105::OrigenEnter()
{
    const QString ciudad = Ciudad->currentText();
    const bool listo = !ciudad.isEmpty() && ciudad != ciudadDeLaFila() && IdInicial->value() > 0
                       && !Origen->text().trimmed().isEmpty();
    BitBtn5->setEnabled(listo);
    if (listo)
        BitBtn5->setFocus();
}

// Enter moves through the copy panel: from IdInicial to Origen, and from Origen to the final
// check. Returning true consumes the key so that it goes no further; other events must reach the
// base class, which has its own handling.
bool TFRM105::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == IdInicial) {
                Origen->setFocus();
                return true;
            }
            if (watched == Origen) {
                OrigenEnter();
                return true;
            }
        }
    }
    return catalogos::TCatalogo::eventFilter(watched, event);
}

// Copies the listed areas to the chosen city under consecutive keys from IdInicial, inside one
// transaction. Occupied keys do not stop the copy; they are collected in NoCopiadas and reported
// at the end.
void TFRM105::BitBtn5Click()
{
    if (!DMOdonto || Ciudad->currentText().isEmpty())
        return;
    if (!Messages::question(QStringLiteral("¿Los datos proporcionados son correctos para generar este proceso? ")))
        return;
    Dataset* areas = lista();
    Dataset* destino = DMOdonto->AreaVenta3;
    const QString ciudad = Ciudad->currentText();
    const QString origen = Origen->text().trimmed();
    NoCopiadas.clear();
    const bool copiado
        = catalogos::copiarEnUnaTransaccion(destino, QStringLiteral("No se pudieron copiar las áreas de ventas"), [&] {
              destino->reopen({{QStringLiteral("cd"), ciudad}});
              const int filas = areas->recordCount();
              catalogos::iniciarProgreso(filas);
              int n = IdInicial->value();
              // Fields carried over unchanged. Key, city, origin and VIGENTE are set separately,
              // so a copied area starts as "S" whatever its source row says.
              static const QStringList copiados
                  = {QStringLiteral("DESCR"),    QStringLiteral("DIRIGIDOA"),   QStringLiteral("GENEROID"),
                     QStringLiteral("GRUPOID"),  QStringLiteral("CGRUBROID"),   QStringLiteral("CUENTAID"),
                     QStringLiteral("SUBCTAID"), QStringLiteral("NOMENCLATURA")};
              // The key advances with the source row even when it is taken, so that area is
              // skipped and not moved to another number. Starting at 50 with three areas and 51
              // occupied, the first goes to 50, the second is left out and the third goes to 52.
              for (int r = 1; r <= filas; ++r, ++n) {
                  // A key already stored (in any city) is not copied over: it is reported instead.
                  if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("areaventa"),
                                         {{QStringLiteral("tipo_prod"), n}})) {
                      NoCopiadas << n;
                  } else {
                      destino->append();
                      destino->fieldByName(QStringLiteral("TIPO_PROD")).setValue(n);
                      destino->fieldByName(QStringLiteral("CIUDAD")).setAsString(ciudad);
                      for (const QString& campo : copiados)
                          destino->fieldByName(campo).setValue(areas->valueAt(r, campo));
                      destino->fieldByName(QStringLiteral("ORIGEN")).setAsString(origen);
                      destino->fieldByName(QStringLiteral("VIGENTE")).setAsString(QStringLiteral("S"));
                      destino->post();
                  }
                  // The bar advances for skipped areas too, since its total is the number of
                  // source rows.
                  if (FRM000)
                      FRM000->Barra();
              }
          });
    // On failure the button keeps its state and the data stays in the panel, so the copy can be
    // tried again.
    if (!copiado)
        return;
    BitBtn5->setEnabled(false);
    if (NoCopiadas.isEmpty()) {
        Messages::information(QStringLiteral(
            "La información ha sido registrada correctamente, presione cualquier tecla para continuar."));
        return;
    }
    // The keys listed are the target numbers found occupied, not the keys of the source areas.
    QStringList claves;
    for (int k : std::as_const(NoCopiadas))
        claves << QString::number(k);
    Messages::warning(QStringLiteral("No se copiaron %1 áreas porque su clave ya está registrada: %2. Las demás áreas "
                                     "quedaron registradas en %3.")
                          .arg(NoCopiadas.size())
                          .arg(claves.join(QStringLiteral(", ")), ciudad));
}

// Deletes by the session's campus, not by the rows on the grid or the city chosen in the panel. It
// is all or nothing: a single area in use blocks the whole delete.
void TFRM105::BitBtn6Click()
{
    if (!DMOdonto)
        return;
    if (!Messages::question(QStringLiteral("¿¿Desea borrar todas las áreas para esta ciudad?")))
        return;
    const QString cd = catalogos::campusDeLaSesion();
    Dataset* q = DMOdonto->Qry000;
    kadmo::Connection* c = q->connection();
    try {
        // The same refusal as a single delete: an area a care centre offers stays.
        q->close();
        // An area offered by several centres would come back once for each of them; distinct names
        // it once in the warning.
        q->setSql(QStringLiteral("select distinct a.tipo_prod from areaventa a join serviciosxctro s on "
                                 "s.tipo_prod = a.tipo_prod where a.ciudad = :ciudad order by a.tipo_prod"));
        q->paramByName(QStringLiteral("ciudad")).setAsString(cd);
        q->open();
        QStringList usadas;
        for (int r = 1; r <= q->recordCount(); ++r)
            usadas << QString::number(q->valueAt(r, 0).toInt());
        q->close();
        if (!usadas.isEmpty()) {
            Messages::warning(QStringLiteral("No se borró ninguna área: las áreas %1 tienen relación con Centro de "
                                             "Atención.")
                                  .arg(usadas.join(QStringLiteral(", "))));
            return;
        }
        // The transaction opens only after the usage check has passed, so the refusal above
        // returns with nothing to undo.
        c->startTransaction();
        q->setSql(QStringLiteral("delete from areaventa where ciudad = :ciudad"));
        q->paramByName(QStringLiteral("ciudad")).setAsString(cd);
        q->execSql();
        c->commit();
    } catch (const DbError& e) {
        QString detalle = e.message();
        const bool deshecho = kadmo::shell::deshacer(c, detalle);
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudieron borrar las áreas de ventas"), detalle, deshecho);
        return;
    }
    // The delete ran as direct SQL, outside the grid's dataset, so the list has to be refreshed to
    // drop the rows.
    Refrescar();
    Messages::information(
        QStringLiteral("La información ha sido eliminado correctamente, presione cualquier tecla para continuar."),
        QStringLiteral("Información"));
    Ciudad->setFocus();
}

// Lays out one report for both accounting modes. Without government accounting the description
// spans 65 to 465, followed by VIGENTE at 475 and DIRIGIDOA at 540. With it the description is cut
// to 230 and ends at 295, just before the account columns that start at 300; changing one of these
// widths means checking the others.
void TFRM105::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(
        r, [] { return QStringLiteral("Áreas de Servicio ") + catalogos::ciudadDeLaSesion(); });
    // Without government accounting the description takes the room of the account path.
    catalogos::ColumnaDeReporte descr
        = catalogos::columnaDeTexto(QStringLiteral("Descripción"), QStringLiteral("DESCR"), 65, 400);
    descr.anchoGubernamental = 230;
    catalogos::ColumnaDeReporte vigente{QStringLiteral("Vigente"), QStringLiteral("VIGENTE"), 475, 55};
    vigente.sinGubernamental = true;
    catalogos::ColumnaDeReporte dirigido{QStringLiteral("Dirigido a"), QStringLiteral("DIRIGIDOA"), 540, 80};
    dirigido.sinGubernamental = true;
    QList<catalogos::ColumnaDeReporte> cols
        = {{QStringLiteral("Area"), QStringLiteral("TIPO_PROD"), 0, 60}, descr, vigente, dirigido};
    cols << catalogos::columnasDeCuenta(catalogos::camposDeCuenta(), 300, 48, 180);
    catalogos::columnasDeReporte(r, cols);
}
