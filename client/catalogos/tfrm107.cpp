/*
 * Maintains the price list of one sales area at a time. The area chosen on top is read into
 * m_area, and from there abrir takes the rows, the accounts on offer and the key for new rows, so
 * leerArea must run before each reload for another area. Each price is stored under a code worked
 * out from its area and product key by codigoProducto, which typing, saving and copying share. A
 * fold-out panel copies the open list to an area of another city or deletes it whole, each inside
 * a transaction. The report is independent of the chosen area and lists the prices of the whole
 * campus.
 */
#include "client/catalogos/tfrm107.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/currency.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

namespace {

// Used both as field names of the sales area and as parameter names of the accounts query.
// leerArea stores the values in this order and reabrirSubsubcuentas reads them back by index, so
// the two stay in step only through this array.
const char* const kCuentas[] = {"GENEROID", "GRUPOID", "CGRUBROID", "CUENTAID", "SUBCTAID"};

const QString kRegistrada = QStringLiteral(
    "La clave ya se encuentra registrada para esta área y tipo de servicio, presione cualquier tecla para continuar.");
const QString kClaveInvalida
    = QStringLiteral("La clave del producto debe ser un número entero no negativo, vuelva a intentar.");
const QString kPrecioFueraDeIntervalo
    = QStringLiteral("El precio está fuera del intervalo admitido, vuelva a intentar");

catalogos::Politica politica107()
{
    // Tab and the arrows keep their grid meaning here; the window has no preview switch.
    catalogos::Politica p = catalogos::Politica::A();
    p.tabIgnorado = false;
    p.flechasCancelan = false;
    p.vistaPreviaPorFilas = false;
    return p;
}

// The fields a copied price takes from its source row.
const QStringList& copiados()
{
    // CODIGO, TIPO_PROD and PROG are left out because BitBtn5Click sets them for the target area.
    // A new column of the price list has to be named here to reach the copies.
    static const QStringList l
        = {QStringLiteral("CVE_PROD"),         QStringLiteral("DESCR"),         QStringLiteral("UNIMED"),
           QStringLiteral("MENUDEO"),          QStringLiteral("FECHA_MOV"),     QStringLiteral("SUBSUBCTA"),
           QStringLiteral("NOMENCLATURA"),     QStringLiteral("PORCENTAJEIVA"), QStringLiteral("TIPODEIVA"),
           QStringLiteral("CLASIFICACIONIVA"), QStringLiteral("VIGENTE"),       QStringLiteral("CLAVEPRODSERV")};
    return l;
}

} // namespace

// The code is the area followed by the first three digits of the key, padded with zeros, and the
// whole is cut to six digits. Area 12 with key 5 gives "12" + "005" = 12005. Key 1234 gives 12123,
// the same as key 123, and area 1234 with key 56 gives "1234056", cut to 123405. Different keys
// can share a code, so callers must test the code and not the key.
std::optional<int> TFRM107::codigoProducto(int tipoProd, const QVariant& cveProd)
{
    if (cveProd.isNull() || cveProd.toString().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong clave = cveProd.toLongLong(&ok);
    // Text that is no whole number is refused, and so are negatives, whose minus sign would take
    // the place of a digit. The callers read an empty result as an invalid key.
    if (!ok || clave < 0 || tipoProd < 0)
        return std::nullopt;
    const QString area = QString::number(tipoProd).left(6);
    const QString producto = QString::number(clave).left(3).rightJustified(3, QLatin1Char('0'));
    return (area + producto).left(6).toInt();
}

TFRM107::TFRM107(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM107"), QStringLiteral("Lista de Precios"), &FRM107, politica107(), parent)
{
    construir();

    Area = new QComboBox(this);
    Area->setObjectName(QStringLiteral("Area"));
    Area->setMinimumWidth(320);
    BtnDuplicados = new QToolButton(this);
    BtnDuplicados->setObjectName(QStringLiteral("BtnDuplicados"));
    BtnDuplicados->setText(QStringLiteral("Duplicados"));
    BtnDuplicados->setToolTip(QStringLiteral("Duplicados"));
    BtnDuplicados->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* barra = new QHBoxLayout;
    auto* etiquetaArea = new QLabel(QStringLiteral("Área de Ventas"), this);
    etiquetaArea->setBuddy(Area);
    barra->addWidget(etiquetaArea);
    barra->addWidget(Area);
    barra->addWidget(BtnDuplicados);
    barra->addStretch();
    // Position 0 puts the area bar above the grid that construir() has already placed; the copy
    // panel is appended below it.
    cuerpo()->insertLayout(0, barra);

    PanelDuplicados = new QFrame(this);
    PanelDuplicados->setObjectName(QStringLiteral("PanelDuplicados"));
    PanelDuplicados->setFrameShape(QFrame::StyledPanel);
    auto* fila = new QHBoxLayout(PanelDuplicados);
    auto picker = [this, fila](const char* nombre, const QString& etiqueta, int ancho) {
        fila->addWidget(new QLabel(etiqueta, PanelDuplicados));
        auto* box = new QComboBox(PanelDuplicados);
        box->setObjectName(QString::fromLatin1(nombre));
        box->setMinimumWidth(ancho);
        fila->addWidget(box);
        return box;
    };
    Ciudad = picker("Ciudad", QStringLiteral("Ciudad"), 80);
    AreaDestino = picker("AreaDestino", QStringLiteral("Área de Ventas"), 240);
    Programa = picker("Programa", QStringLiteral("Programa"), 120);
    Programa->view()->setMinimumWidth(380);
    BitBtn5 = new QPushButton(QStringLiteral("&Generar Lista de Precios"), PanelDuplicados);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn6 = new QPushButton(QStringLiteral("&Borrar Lista de Precios"), PanelDuplicados);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    fila->addWidget(BitBtn5);
    fila->addWidget(BitBtn6);
    fila->addStretch();
    PanelDuplicados->setFixedHeight(75);
    PanelDuplicados->hide();
    cuerpo()->addWidget(PanelDuplicados);
    if (FRM000) {
        const QList<QPair<QAbstractButton*, int>> imagenes = {{BitBtn5, 54}, {BitBtn6, 55}, {BtnDuplicados, 76}};
        // The size is compared with each index, so a shorter image list leaves a button without an
        // icon instead of reading past the end.
        for (const auto& [boton, n] : imagenes)
            if (FRM000->ImageList1.size() > n)
                boton->setIcon(QIcon(FRM000->ImageList1.at(n)));
    }

    // The activated signal comes only from the user's choice, not from setCurrentIndex. That lets
    // cargar, limpiarCopia and AreaElegida move the combos from code without setting off these
    // handlers again.
    connect(Area, qOverload<int>(&QComboBox::activated), this, [this] { AreaElegida(); });
    connect(BtnDuplicados, &QToolButton::clicked, this, [this] { DuplicadosClick(); });
    connect(Ciudad, qOverload<int>(&QComboBox::activated), this, [this] { CiudadElegida(); });
    connect(AreaDestino, qOverload<int>(&QComboBox::activated), this, [this] { AreaDestinoElegida(); });
    connect(Programa, qOverload<int>(&QComboBox::activated), this, [this] { ProgramaElegido(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    resize(1150, 580);
    // cargar fills the combos and switches the copy button, so it can run only after all of them
    // exist.
    cargar();
    FormCreate();
}

Dataset* TFRM107::lista() const { return DMOdonto ? DMOdonto->Listaprecios1 : nullptr; }

QList<Columna> TFRM107::columnas() const
{
    // Takes a plain function that returns the dataset, so the data module is looked up each time
    // the options are asked for and may still be null when the columns are built. The VAT class
    // column cannot use it, since its options depend on the current row.
    auto de = [](Dataset* (*fuente)(), const char* llave, const char* descripcion) {
        return [fuente, llave, descripcion] {
            return catalogos::opcionesDe(fuente(), QLatin1String(llave), QLatin1String(descripcion));
        };
    };
    return {
        Columna::texto(QStringLiteral("CVE_PROD"), QStringLiteral("Clave"), 50),
        Columna::texto(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 280).mayusculas(),
        Columna::casilla(QStringLiteral("VIGENTE"), QStringLiteral("Vigente"), 50),
        Columna::busqueda(QStringLiteral("UNIMED"), QStringLiteral("Unidad Medida"), 90,
                          de([] { return DMOdonto ? DMOdonto->UMedida : nullptr; }, "UNIMED", "DESCR"))
            .centrada()
            .mostrandoDescripcion(),
        Columna::texto(QStringLiteral("MENUDEO"), QStringLiteral("Precio"), 80),
        Columna::busqueda(QStringLiteral("PROG"), QStringLiteral("Programa"), 70,
                          de([] { return DMFinanzas ? DMFinanzas->Programas : nullptr; }, "PROGRAMAID", "NOMBRE"))
            .centrada()
            .gubernamentalSolo(),
        Columna::busqueda(
            QStringLiteral("SUBSUBCTA"), QStringLiteral("Subsubcta"), 70,
            de([] { return DMFinanzas ? DMFinanzas->csubsubcta : nullptr; }, "SUBSUBCTAID", "DESCRIPCION"))
            .centrada()
            .gubernamentalSolo(),
        Columna::busqueda(QStringLiteral("TIPODEIVA"), QStringLiteral("Iva"), 60,
                          de([] { return DMFinanzas ? DMFinanzas->tipodeiva : nullptr; }, "TIPODEIVA", "DESCRIPCION"))
            .centrada()
            .gubernamentalSolo(),
        Columna::busqueda(QStringLiteral("CLASIFICACIONIVA"), QStringLiteral("Clasif. Iva"), 70,
                          [this] { return clasesDeIva(); })
            .centrada()
            .gubernamentalSolo(),
        Columna::texto(QStringLiteral("CLAVEPRODSERV"), QStringLiteral("Clave Prod. Serv."), 100)
            .centrada()
            .gubernamentalSolo(),
    };
}

// Gives no options while the row has no VAT type or either dataset is closed. Types are compared
// as integers, whatever kind of number each query returns. The loop starts at 1 because records
// are counted from 1.
QList<QPair<QVariant, QString>> TFRM107::clasesDeIva() const
{
    // Only the classes of the row's own VAT type.
    QList<QPair<QVariant, QString>> opciones;
    Dataset* clases = DMFinanzas ? DMFinanzas->clasificacioniva : nullptr;
    Dataset* d = lista();
    if (!clases || !clases->active() || !d || !d->active())
        return opciones;
    const QVariant tipo = d->fieldByName(QStringLiteral("TIPODEIVA")).value();
    if (tipo.isNull())
        return opciones;
    for (int r = 1; r <= clases->recordCount(); ++r)
        if (clases->valueAt(r, QStringLiteral("TIPODEIVA")).toInt() == tipo.toInt())
            opciones << qMakePair(clases->valueAt(r, QStringLiteral("CLASIFICACIONID")),
                                  clases->valueAt(r, QStringLiteral("DESCRIPCION")).toString().trimmed().toLower());
    return opciones;
}

// Rebuilds the three pickers and leaves the window with no area chosen and the price list closed.
// A failed read is reported but does not stop the method: the combos are cleared and refilled from
// whatever the datasets can give, so no old entries remain.
void TFRM107::cargar()
{
    if (!DMOdonto)
        return;
    const QString cd = catalogos::campusDeLaSesion();
    try {
        DMOdonto->AreaVenta->setFiltered(false);
        DMOdonto->AreaVenta->reopen({{QStringLiteral("cd"), cd}});
        DMOdonto->UMedida->reopen();
        DMOdonto->CtroAtencion3->reopen();
        if (DMFinanzas) {
            DMFinanzas->Programas->reopen();
            DMFinanzas->Programas1->reopen();
        }
        DMOdonto->Listaprecios1->close();
    } catch (const DbError& e) {
        Messages::failure(textoFallaLectura(), e.message());
    }
    Area->clear();
    for (const auto& o :
         catalogos::opcionesDe(DMOdonto->AreaVenta, QStringLiteral("TIPO_PROD"), QStringLiteral("DESCR")))
        Area->addItem(o.second, o.first);
    // Adding the first item makes a combo select it, so the selection is removed here. With no
    // current data, leerArea below empties m_area, and the list stays closed until the user
    // chooses an area.
    Area->setCurrentIndex(-1);
    Ciudad->clear();
    for (const auto& o :
         catalogos::opcionesDe(DMOdonto->CtroAtencion3, QStringLiteral("CIUDAD"), QStringLiteral("CIUDAD")))
        Ciudad->addItem(o.first.toString().trimmed());
    Programa->clear();
    for (const auto& o : catalogos::opcionesDe(DMFinanzas ? DMFinanzas->Programas1 : nullptr,
                                               QStringLiteral("PROGRAMAID"), QStringLiteral("NOMBRE")))
        Programa->addItem(o.first.toString() + QStringLiteral(" - ") + o.second, o.first);
    limpiarCopia();
    leerArea();
}

void TFRM107::limpiarCopia()
{
    Ciudad->setCurrentIndex(-1);
    // The target areas belong to the chosen city, so they are emptied and not just deselected. The
    // programs do not depend on the city and keep their items.
    AreaDestino->clear();
    Programa->setCurrentIndex(-1);
    BitBtn5->setEnabled(false);
}

int TFRM107::tipoProd() const { return m_area.tipoProd; }

void TFRM107::leerArea()
{
    // Reset first, so that each early return leaves no area chosen instead of the previous one. It
    // also empties the accounts list, to which the loop below appends.
    m_area = AreaElegidaInfo();
    const QVariant clave = Area->currentData();
    Dataset* areas = DMOdonto ? DMOdonto->AreaVenta : nullptr;
    if (clave.isNull() || !areas || !areas->active())
        return;
    const int r = areas->findRecord({QStringLiteral("TIPO_PROD")}, {clave});
    if (r <= 0)
        return;
    m_area.tipoProd = clave.toInt();
    m_area.descr = areas->valueAt(r, QStringLiteral("DESCR")).toString().trimmed();
    m_area.ciudad = areas->valueAt(r, QStringLiteral("CIUDAD")).toString().trimmed();
    m_area.nomenclatura = areas->valueAt(r, QStringLiteral("NOMENCLATURA")).toString().trimmed();
    for (const char* c : kCuentas)
        m_area.cuentas << areas->valueAt(r, QLatin1String(c));
}

// Limits the sub-sub-accounts to those under the chosen area's five accounts. Without an area the
// dataset is left as it was. value(i) gives an invalid variant if an account is missing, where
// indexing would go out of range.
void TFRM107::reabrirSubsubcuentas()
{
    if (!DMFinanzas || !m_area.tipoProd)
        return;
    Dataset* s = DMFinanzas->csubsubcta;
    s->close();
    for (int i = 0; i < 5; ++i)
        s->paramByName(QLatin1String(kCuentas[i])).setValue(m_area.cuentas.value(i));
    s->open();
}

void TFRM107::abrir()
{
    Dataset* d = lista();
    if (!d)
        return;
    // No area means no list: the dataset is closed, which also makes insertaFilas refuse new rows,
    // and there is nothing to delete.
    if (!m_area.tipoProd) {
        d->close();
        BitBtn6->setEnabled(false);
        return;
    }
    // The look-ups are prepared before the list is opened, so the rows find the accounts of their
    // own area and not those of the one shown before.
    reabrirSubsubcuentas();
    if (DMFinanzas)
        DMFinanzas->clasificacioniva->reopen();
    d->reopen({{QStringLiteral("tipoprod"), m_area.tipoProd}});
    BitBtn6->setEnabled(!d->isEmpty());
}

// A new price takes its TIPO_PROD from the chosen area, and the list is open only when there is
// one.
bool TFRM107::insertaFilas() const
{
    Dataset* d = lista();
    return d && d->active();
}

void TFRM107::modoPropio(bool editando)
{
    // The area and the copy wait while a price is being edited.
    Area->setEnabled(!editando);
    BtnDuplicados->setEnabled(!editando);
    PanelDuplicados->setEnabled(!editando);
}

void TFRM107::AreaElegida()
{
    // While Ban is set the area may not change: the combo is put back on the area in m_area, so
    // that what it shows and the open rows still match.
    if (Ban) {
        Area->setCurrentIndex(Area->findData(m_area.tipoProd));
        return;
    }
    // The order matters: abrir works from m_area, so the new area must be read before the list is
    // refreshed.
    leerArea();
    Refrescar();
    DBGrid1->setFocus();
}

void TFRM107::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("VIGENTE")).setAsString(QStringLiteral("S"));
    fila.fieldByName(QStringLiteral("TIPO_PROD")).setValue(m_area.tipoProd);
}

// Each accounting column reopens the look-up that the next one needs: PROG the sub-sub-accounts,
// SUBSUBCTA the VAT types and TIPODEIVA their classes. CLAVEPRODSERV ends the row and saves it.
// One try covers all the branches, so a database failure in any of them keeps the user on the same
// column.
TFRM107::Paso TFRM107::alEnter(const QString& campo)
{
    Dataset* d = lista();
    try {
        if (campo == QLatin1String("CLAVEPRODSERV"))
            return Paso::Grabar;
        if (campo == QLatin1String("TIPODEIVA")) {
            DMFinanzas->clasificacioniva->reopen();
            return Paso::Siguiente;
        }
        if (campo == QLatin1String("SUBSUBCTA")) {
            DMFinanzas->tipodeiva->reopen();
            return Paso::Siguiente;
        }
        if (campo == QLatin1String("PROG")) {
            reabrirSubsubcuentas();
            return Paso::Siguiente;
        }
        if (campo == QLatin1String("MENUDEO")) {
            if (!precioAdmitido()) {
                rechazar(campo, kPrecioFueraDeIntervalo, true);
                return Paso::Quedarse;
            }
            // The columns after the price exist only under government accounting; without it the
            // price is the last one, and Enter there saves the row.
            return catalogos::contabilidadGubernamental() ? Paso::Siguiente : Paso::Grabar;
        }
        if (campo == QLatin1String("CVE_PROD")) {
            const QVariant clave = d->fieldByName(campo).value();
            if (clave.isNull()) {
                rechazar(campo, QStringLiteral("Campo Obligatorio, vuelva a intentar"), true);
                return Paso::Quedarse;
            }
            // What must be free is the derived code, not the typed key. In area 12, key 1234 is
            // refused when key 123 is stored, since both give 12123.
            const std::optional<int> codigo
                = codigoProducto(d->fieldByName(QStringLiteral("TIPO_PROD")).asInteger(), clave);
            if (!codigo) {
                rechazar(campo, kClaveInvalida, true);
                return Paso::Quedarse;
            }
            if (!libre(*DMOdonto->Qry000, campo, QStringLiteral("listaprecios"), {{QStringLiteral("codigo"), *codigo}},
                       kRegistrada, true))
                return Paso::Quedarse;
            // Reached only when the key is present, valid and free, so a new row cannot be saved
            // with the button before that.
            BitBtn3->setEnabled(true);
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo comprobar el dato en la base de datos."), e.message());
        return Paso::Quedarse;
    }
    return Paso::Siguiente;
}

// Gives a null percentage when the row has no type or the type is not found. The types are read
// again on each call, and a DbError is left to puedeGrabar, which then stores nothing.
QVariant TFRM107::porcentajeDeIva(const QVariant& tipo) const
{
    // The row's own VAT type decides its percentage, whichever type was looked at last.
    if (tipo.isNull() || !DMFinanzas)
        return QVariant();
    Dataset* tipos = DMFinanzas->tipodeiva;
    tipos->reopen();
    const int r = tipos->findRecord({QStringLiteral("TIPODEIVA")}, {tipo});
    return r > 0 ? tipos->valueAt(r, QStringLiteral("PORCENTAJE")) : QVariant();
}

// A price is an amount of the cashier: one past what an amount holds would end every window
// that shows it as money (the grid, the report, the payment window).
bool TFRM107::precioAdmitido() const
{
    const kadmo::Field& precio = lista()->fieldByName(QStringLiteral("MENUDEO"));
    // tryFromDouble gives no value when the number does not fit in a Currency, so the limit is
    // tested without an exception. A row with no price yet is accepted.
    return precio.isNull() || kadmo::Currency::tryFromDouble(precio.asFloat()).has_value();
}

// Repeats the price and key checks of alEnter, because saving does not depend on Enter having been
// pressed in those cells, and puts the focus on the column at fault. It then fills in the fields
// the user does not type: code, account path, VAT percentage and date of change.
bool TFRM107::puedeGrabar()
{
    Dataset* d = lista();
    if (!precioAdmitido()) {
        Messages::warning(kPrecioFueraDeIntervalo);
        DBGrid1->focusColumn(columna(QStringLiteral("MENUDEO")));
        return false;
    }
    const QVariant clave = d->fieldByName(QStringLiteral("CVE_PROD")).value();
    if (clave.isNull()) {
        Messages::warning(QStringLiteral("Falta la clave «Clave» del registro; escríbala antes de grabar."));
        DBGrid1->focusColumn(columna(QStringLiteral("CVE_PROD")));
        return false;
    }
    const std::optional<int> codigo = codigoProducto(d->fieldByName(QStringLiteral("TIPO_PROD")).asInteger(), clave);
    if (!codigo) {
        Messages::warning(kClaveInvalida);
        DBGrid1->focusColumn(columna(QStringLiteral("CVE_PROD")));
        return false;
    }
    try {
        const kadmo::Field& subsubcta = d->fieldByName(QStringLiteral("SUBSUBCTA"));
        const QString sub = subsubcta.isNull() ? QString() : QString::number(subsubcta.asInteger());
        // Worked out again from the key as it stands now, so the stored code matches the row even
        // if the key was changed after it was checked.
        d->fieldByName(QStringLiteral("CODIGO")).setValue(*codigo);
        d->fieldByName(QStringLiteral("NOMENCLATURA"))
            .setAsString((m_area.nomenclatura + QLatin1Char('.') + sub).left(25));
        d->fieldByName(QStringLiteral("PORCENTAJEIVA"))
            .setValue(porcentajeDeIva(d->fieldByName(QStringLiteral("TIPODEIVA")).value()));
        d->fieldByName(QStringLiteral("FECHA_MOV")).setAsDate(QDate::currentDate());
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudo leer el tipo de IVA del producto; no se guardó nada."),
                          e.message());
        return false;
    }
    Modelo->currentRowValuesChanged();
    return true;
}

// ---------------------------------------------------------------- copy and delete of a list

void TFRM107::DuplicadosClick()
{
    // isHidden reports whether the panel itself was hidden, while isVisible would also be false
    // whenever the window is not on screen.
    if (PanelDuplicados->isHidden()) {
        try {
            DMOdonto->CtroAtencion3->reopen();
        } catch (const DbError& e) {
            Messages::failure(textoFallaLectura(), e.message());
        }
        // The chosen city is remembered by its text, because refilling the combo loses the
        // selection. If the city is no longer in the list, findText gives -1 and nothing is
        // selected.
        const QString antes = Ciudad->currentText();
        Ciudad->clear();
        for (int r = 1; r <= DMOdonto->CtroAtencion3->recordCount(); ++r)
            Ciudad->addItem(DMOdonto->CtroAtencion3->valueAt(r, QStringLiteral("CIUDAD")).toString().trimmed());
        Ciudad->setCurrentIndex(Ciudad->findText(antes));
        PanelDuplicados->show();
        Ciudad->setFocus();
    } else {
        PanelDuplicados->hide();
        DBGrid1->setFocus();
    }
}

void TFRM107::CiudadElegida()
{
    const QString ciudad = Ciudad->currentText().trimmed();
    if (ciudad.isEmpty())
        return;
    // Before an area is chosen there is no city to compare with, so the session's campus stands
    // for the source.
    const QString propia = m_area.ciudad.isEmpty() ? catalogos::campusDeLaSesion() : m_area.ciudad;
    if (ciudad == propia) {
        Messages::warning(QStringLiteral("¡Solo se pueden duplicar áreas a otras ciudades, verifique su información!"));
        limpiarCopia();
        return;
    }
    // The old city's areas go before the new ones are read, so a failed read leaves an empty list
    // and not areas that belong to another city.
    AreaDestino->clear();
    try {
        DMOdonto->AreaVenta2->reopen({{QStringLiteral("cd"), ciudad}});
        if (DMFinanzas) {
            DMFinanzas->Programas->reopen();
            DMFinanzas->Programas1->reopen();
        }
    } catch (const DbError& e) {
        Messages::failure(textoFallaLectura(), e.message());
        return;
    }
    for (const auto& o :
         catalogos::opcionesDe(DMOdonto->AreaVenta2, QStringLiteral("TIPO_PROD"), QStringLiteral("DESCR")))
        AreaDestino->addItem(o.second, o.first);
    AreaDestino->setCurrentIndex(-1);
    // Changing the city leaves no target area chosen, so the copy is blocked until
    // AreaDestinoElegida and ProgramaElegido find everything in place.
    BitBtn5->setEnabled(false);
    AreaDestino->setFocus();
}

void TFRM107::AreaDestinoElegida()
{
    // A target area whose description differs from the source's is accepted: the user
    // chose it by name in the other city.
    if (AreaDestino->currentData().isNull()) {
        BitBtn5->setEnabled(false);
        return;
    }
    // The program may have been picked before the area, so the full test is made here too. If the
    // button is still disabled afterwards, the program is normally what is missing and gets the
    // focus.
    ProgramaElegido();
    if (!BitBtn5->isEnabled())
        Programa->setFocus();
}

void TFRM107::ProgramaElegido()
{
    // The copy takes the list chosen on top: without one there is nothing to copy.
    const bool listo
        = lista() && lista()->active() && !AreaDestino->currentData().isNull() && !Programa->currentData().isNull();
    BitBtn5->setEnabled(listo);
    if (listo)
        BitBtn5->setFocus();
}

void TFRM107::BitBtn5Click()
{
    const QVariant destinoArea = AreaDestino->currentData();
    const QVariant programa = Programa->currentData();
    Dataset* origen = lista();
    // The conditions are tested again whatever the state of the button, because the pickers and
    // the list can change after it was enabled: CiudadElegida, for one, empties the target areas
    // before it reads the new ones.
    if (!DMOdonto || Ban || destinoArea.isNull() || programa.isNull() || !origen || !origen->active())
        return;
    if (!Messages::question(QStringLiteral("¿Los datos proporcionados son correctos para generar este proceso? ")))
        return;
    const int area = destinoArea.toInt();
    // The name is kept now because the target combo is deselected before the final message uses
    // it. The target rows go through Listaprecios3, a different dataset, so the source list stays
    // open and readable during the copy.
    const QString nombreArea = AreaDestino->currentText();
    Dataset* destino = DMOdonto->Listaprecios3;
    NoCopiados.clear();
    const bool copiado
        = catalogos::copiarEnUnaTransaccion(destino, QStringLiteral("No se pudo copiar la lista de precios"), [&] {
              destino->reopen({{QStringLiteral("tipoprod"), area}});
              const int filas = origen->recordCount();
              catalogos::iniciarProgreso(filas);
              QSet<int> tomados; // codes given by this same copy
              for (int r = 1; r <= filas; ++r) {
                  // Source rows are read by number with valueAt, counting from 1. The key is coded
                  // again for the target area: key 5 becomes 12005 in area 12 and 30005 in area
                  // 30.
                  const QVariant clave = origen->valueAt(r, QStringLiteral("CVE_PROD"));
                  const std::optional<int> codigo = codigoProducto(area, clave);
                  // A code already stored, or given twice by the rule, is not copied over: it is reported.
                  if (!codigo || tomados.contains(*codigo)
                      || catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("listaprecios"),
                                            {{QStringLiteral("codigo"), *codigo}})) {
                      // Code 0 marks a key that gave no code, and the message then shows the key
                      // alone.
                      NoCopiados << NoCopiado{clave.toInt(), codigo.value_or(0)};
                  } else {
                      tomados << *codigo;
                      destino->append();
                      destino->fieldByName(QStringLiteral("CODIGO")).setValue(*codigo);
                      destino->fieldByName(QStringLiteral("TIPO_PROD")).setValue(area);
                      // The program comes from the picker and not from the source row, so all the
                      // copied prices carry the same one.
                      destino->fieldByName(QStringLiteral("PROG")).setAsString(QString::number(programa.toInt()));
                      for (const QString& campo : copiados())
                          destino->fieldByName(campo).setValue(origen->valueAt(r, campo));
                      destino->post();
                  }
                  // One step for each source row, copied or not, to match the total given to
                  // iniciarProgreso.
                  if (FRM000)
                      FRM000->Barra();
              }
          });
    // After a failed copy the pickers keep their choices, so the user can try again without
    // filling them in.
    if (!copiado)
        return;
    origen->first();
    BitBtn5->setEnabled(false);
    AreaDestino->setCurrentIndex(-1);
    Programa->setCurrentIndex(-1);
    if (NoCopiados.isEmpty()) {
        Messages::information(
            QStringLiteral("La información ha sido registrada correctamente, presione cualquier tecla para continuar."),
            QStringLiteral("Información"));
        return;
    }
    QStringList claves;
    for (const NoCopiado& n : std::as_const(NoCopiados))
        claves << (n.codigo ? QStringLiteral("clave %1 (código %2)").arg(n.clave).arg(n.codigo)
                            : QStringLiteral("clave %1").arg(n.clave));
    // The first arg fills %1 with the count, and the two-argument call then replaces %2 and %3 in
    // a single pass, so a percent sign in an area's name is not taken for a place to fill.
    Messages::warning(QStringLiteral("No se copiaron %1 productos porque su código ya está registrado: %2. Los demás "
                                     "productos quedaron registrados en el área %3.")
                          .arg(NoCopiados.size())
                          .arg(claves.join(QStringLiteral(", ")), nombreArea));
}

void TFRM107::BitBtn6Click()
{
    if (!DMOdonto || Ban || !m_area.tipoProd)
        return;
    if (!Messages::question(QStringLiteral("¿Se borrarán todos los productos de esta área, desea proceder?")))
        return;
    // Qry000 is the query that the duplicate checks use as well, so it is closed before it gets a
    // new statement. The transaction is opened on that query's own connection, or the delete would
    // not be covered by it.
    Dataset* q = DMOdonto->Qry000;
    kadmo::Connection* c = q->connection();
    try {
        // The whole list goes, or nothing of it.
        q->close();
        c->startTransaction();
        q->setSql(QStringLiteral("delete from listaprecios where tipo_prod = :tipo"));
        q->paramByName(QStringLiteral("tipo")).setValue(m_area.tipoProd);
        q->execSql();
        c->commit();
    } catch (const DbError& e) {
        QString detalle = e.message();
        // The result of the rollback is passed on to the failure message. The method returns
        // without refreshing, so the rows on screen stay as they were.
        const bool deshecho = kadmo::shell::deshacer(c, detalle);
        kadmo::shell::fallaAlGuardar(QStringLiteral("No se pudo borrar la lista de precios"), detalle, deshecho);
        return;
    }
    // Done only after the commit, so the list is read without the deleted rows; abrir then finds
    // it empty and disables the delete button.
    Refrescar();
    Messages::information(
        QStringLiteral("La información ha sido eliminado correctamente, presione cualquier tecla para continuar."),
        QStringLiteral("Información"));
    Area->setFocus();
}

// ---------------------------------------------------------------- report

QList<QVariantMap> TFRM107::filasReporte()
{
    QList<QVariantMap> filas;
    Dataset* r = DMOdonto ? DMOdonto->Listaprecios : nullptr;
    if (!r)
        return filas;
    // This query takes the campus and not the area on screen, so the report covers all its areas
    // even when none has been chosen.
    r->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
    // Each row is taken as a copy because its price is replaced by formatted text. A null price is
    // left as it is and does not become a zero amount.
    for (QVariantMap fila : catalogos::filasDe(r, {})) {
        const QVariant precio = fila.value(QStringLiteral("MENUDEO"));
        if (!precio.isNull())
            fila.insert(QStringLiteral("MENUDEO"), kadmo::Currency::fromDouble(precio.toDouble()).format());
        filas << fila;
    }
    // Areas in the order of their names, and the prices of each by key.
    std::stable_sort(filas.begin(), filas.end(), [](const QVariantMap& a, const QVariantMap& b) {
        // DESCR is the area's name in this joined row. TIPO_PROD comes next so that two areas with
        // the same name are not mixed, which would break the report's groups into pieces. Keys are
        // compared as numbers, so 9 comes before 10.
        const auto clave = [](const QVariantMap& f) {
            return std::make_tuple(f.value(QStringLiteral("DESCR")).toString(),
                                   f.value(QStringLiteral("TIPO_PROD")).toInt(),
                                   f.value(QStringLiteral("CVE_PROD")).toInt());
        };
        return clave(a) < clave(b);
    });
    return filas;
}

void TFRM107::construirReporte(kadmo::Report& r)
{
    // The government columns need the width of a landscape page (set before the header is laid out).
    r.addPrepareHook([](kadmo::Report& rep) {
        rep.setOrientation(catalogos::contabilidadGubernamental() ? QPageLayout::Landscape : QPageLayout::Portrait);
    });
    catalogos::encabezadoDeCatalogo(r,
                                    [] { return QStringLiteral("Lista de Precios ") + catalogos::ciudadDeLaSesion(); });
    kadmo::ReportGroup* porArea = r.addGroup(QStringLiteral("GrupoArea"), 20);
    // The group changes with the area's key and not with its name, so areas of the same name get
    // separate headers. It relies on filasReporte giving the rows of each area together.
    porArea->setKeyField(QStringLiteral("TIPO_PROD"));
    catalogos::lineaDeEncabezado(porArea->header(), QStringLiteral("Area"), QStringLiteral("Área Venta"),
                                 QRectF(0, 2, 80, 16), QStringLiteral("DESCR"), QRectF(150, 2, 590, 16));
    porArea->header()->addField(QStringLiteral("ClaveArea"), QStringLiteral("TIPO_PROD"), QRectF(85, 2, 60, 16));
    // The price's own description comes second in the joined row. Each column has its place
    // on the portrait page and another on the landscape one of government accounting, where
    // six more columns take room from the description and the unit.
    struct Lugar {
        const char* titulo;
        const char* campo;
        double x, ancho;          // portrait
        double xGob, anchoGob;    // landscape, government accounting
        bool texto, importe, gob; // wraps; right-aligned; only under government accounting
    };
    // Being static, the table outlives this call, which the prepare hook below needs: it reads the
    // table when the report is prepared. The columns with zero portrait width are the ones marked
    // for government accounting only.
    static const Lugar lugares[] = {
        {"Clave", "CVE_PROD", 0, 45, 0, 40, false, false, false},
        {"Descripción", "DESCR_1", 50, 380, 45, 205, true, false, false},
        {"Unidad Medida", "LKUnidad", 440, 130, 255, 100, true, false, false},
        {"Precio", "MENUDEO", 575, 100, 360, 95, false, true, false},
        {"Vigente", "VIGENTE", 685, 55, 460, 50, false, false, false},
        {"Programa", "PROG", 0, 0, 515, 64, false, false, true},
        {"Subsubcta", "SUBSUBCTA", 0, 0, 584, 76, false, false, true},
        {"T. Iva", "TIPODEIVA", 0, 0, 665, 45, false, false, true},
        {"Clasif. IVA", "CLASIFICACIONIVA", 0, 0, 715, 45, false, false, true},
        {"Subsubcta", "NOMENCLATURA", 0, 0, 765, 150, false, false, true},
        {"Clave Prod Serv", "CLAVEPRODSERV", 0, 0, 920, 60, false, false, true},
    };
    QList<catalogos::ColumnaDeReporte> cols;
    for (const Lugar& l : lugares) {
        const QString titulo = QString::fromUtf8(l.titulo);
        const QString campo = QString::fromLatin1(l.campo);
        catalogos::ColumnaDeReporte c = l.texto     ? catalogos::columnaDeTexto(titulo, campo, l.x, l.ancho)
                                        : l.importe ? catalogos::columnaDeImporte(titulo, campo, l.x, l.ancho)
                                                    : catalogos::ColumnaDeReporte{titulo, campo, l.x, l.ancho};
        c.gubernamental = l.gob;
        cols << c;
    }
    catalogos::columnasDeReporte(r, cols);
    // The columns are created in their portrait places, and the accounting mode is asked for only
    // at preparation. Under government accounting the price, for example, moves from 575 to 360
    // and narrows from 100 to 95. Heading and value are found by field name, not by title, since
    // two columns are titled "Subsubcta"; an item that is not found is skipped.
    r.addPrepareHook([](kadmo::Report& rep) {
        const bool gob = catalogos::contabilidadGubernamental();
        for (const Lugar& l : lugares) {
            const QString campo = QString::fromLatin1(l.campo);
            for (const QString& nombre : {QStringLiteral("Titulo_") + campo, campo}) {
                if (kadmo::ReportItem* i = rep.findItem(nombre)) {
                    i->setLeft(gob ? l.xGob : l.x);
                    i->setWidth(gob ? l.anchoGob : l.ancho);
                }
            }
        }
    });
}

// Only a function that creates the window is registered under this name; no window is built until
// that function is called.
void TFRM107::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM107"), [] { return new TFRM107(nullptr); });
}
