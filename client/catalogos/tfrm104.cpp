/*
 * Keeps the rule of a sales area (advance payment, discount, age limits) and, in a modal dialog,
 * the discount percentages per patient class. In TFRM104 a centre fills the list of areas, and the
 * chosen area loads its single rule through Refrescar() and abrir(). BtnDescuentosClick() opens
 * TFRM104a, whose FormActivate() must hand the centre and area to the embedded ListaDescuentos
 * before the dialog is shown. When the dialog closes, done() brings the rule's APLICADESC into
 * line with the stored discounts and reloads the rule. FRM104 and FRM104a are the global pointers
 * through which the two windows reach each other.
 */
#include "client/catalogos/tfrm104.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DbError;
using kadmo::Messages;

// The one discount dialog, created by the factory in registrarDescuentos() or at the first press
// of BtnDescuentos, and reused from then on.
TFRM104a* FRM104a = nullptr;

namespace {

const QString kObligatorio = QStringLiteral("Campo Obligatorio, vuelva a intentar");

// True while a row is being changed or added; a null dataset counts as not editing.
bool editandoFila(Dataset* d) { return d && (d->state() == DatasetState::Edit || d->state() == DatasetState::Insert); }

catalogos::Politica politica104()
{
    catalogos::Politica p = catalogos::Politica::B();
    p.preguntaGrabar = QStringLiteral("¿La información es correcta?");
    p.preguntaBorrar = QStringLiteral("Desea borrar este servicio?");
    p.borrarComoInformacion = false;
    return p;
}

} // namespace

// ---------------------------------------------------------------- the rules

TFRM104::TFRM104(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM104"), QStringLiteral("Clasificación de Servicios Prestados"), &FRM104,
                politica104(), parent)
{
    // Must come before the pickers are added, because cuerpo() is the layout they are placed in.
    construir();
    auto* pickers = new QFormLayout;
    Centro = new QComboBox(this);
    Centro->setObjectName(QStringLiteral("Centro"));
    Centro->setMinimumWidth(300);
    TipoServicio = new QComboBox(this);
    TipoServicio->setObjectName(QStringLiteral("TipoServicio"));
    TipoServicio->setMinimumWidth(300);
    pickers->addRow(QStringLiteral("Centro de Atención"), Centro);
    pickers->addRow(QStringLiteral("Áreas de venta"), TipoServicio);
    // Position 0 puts the pickers above the grid, while the discount button is appended below it.
    cuerpo()->insertLayout(0, pickers);
    BtnDescuentos = new QPushButton(QStringLiteral("Actualizar % de descuento"), this);
    BtnDescuentos->setObjectName(QStringLiteral("BtnDescuentos"));
    auto* fila = new QHBoxLayout;
    fila->addStretch();
    fila->addWidget(BtnDescuentos);
    cuerpo()->addLayout(fila);
    connect(Centro, qOverload<int>(&QComboBox::activated), this, [this] { CentroElegido(); });
    connect(TipoServicio, qOverload<int>(&QComboBox::activated), this, [this] { AreaElegida(); });
    connect(BtnDescuentos, &QPushButton::clicked, this, [this] { BtnDescuentosClick(); });
    // Ticking "Req. Edad" opens or closes the two ages at once.
    connect(Modelo, &QAbstractItemModel::dataChanged, this, [this] {
        if (Ban)
            edadesSegunRegla();
    });
    resize(860, 520);

    // Starts without a rule on screen, since the dataset belongs to DMOdonto and may still hold
    // the one of an area shown earlier.
    if (DMOdonto)
        DMOdonto->ClasifServicios->close();
    catalogos::llenarCentros(Centro);
    Centro->setCurrentIndex(0);
    FormCreate();
}

Dataset* TFRM104::lista() const { return DMOdonto ? DMOdonto->ClasifServicios : nullptr; }

QList<Columna> TFRM104::columnas() const
{
    Columna descr = Columna::texto(QStringLiteral("CLDescr"), QStringLiteral("Descripción"), 250);
    descr.soloLectura = true;
    return {
        Columna::texto(QStringLiteral("TIPO_PROD"), QStringLiteral("Clave"), 60).centrada().clave(),
        descr,
        Columna::casilla(QStringLiteral("APLICA_ANTICIPO"), QStringLiteral("Anticipo"), 70),
        Columna::casilla(QStringLiteral("APLICADESC"), QStringLiteral("Aplica Descto."), 100),
        Columna::casilla(QStringLiteral("REQUIERE_EDAD"), QStringLiteral("Req. Edad"), 75),
        Columna::texto(QStringLiteral("EDADMIN"), QStringLiteral("Edad Min."), 75).centrada(),
        Columna::texto(QStringLiteral("EDADMAX"), QStringLiteral("Edad Max."), 75).centrada(),
    };
}

QString TFRM104::centro() const { return Centro->currentData().toString().trimmed(); }

// With no area selected currentData() is invalid and converts to 0, which the other methods treat
// as "no area".
int TFRM104::area() const { return TipoServicio->currentData().toInt(); }

void TFRM104::CentroElegido()
{
    TipoServicio->clear();
    if (!centro().isEmpty())
        catalogos::llenarAreas(TipoServicio, centro());
    // Leaves no area selected even when the new centre has some, so area() gives 0 and the user
    // has to choose one. The rule is closed below for the same reason: it belonged to the area
    // chosen before.
    TipoServicio->setCurrentIndex(-1);
    Tipo = 0;
    if (DMOdonto)
        DMOdonto->ClasifServicios->close();
    NoEditar();
    TipoServicio->setFocus();
}

void TFRM104::AreaElegida()
{
    Tipo = qint16(area());
    // The rule's "Descripción" is the chosen area's name, the same on every row.
    if (FRM000)
        FRM000->Login.ServxCtro = TipoServicio->currentText().left(60);
    Refrescar();
    if (Tipo > 0)
        DBGrid1->setFocus();
}

// Opens the rule for the campus and the area. The centre is not a parameter: it serves to narrow
// the choice of areas, so centres of one campus that offer the same area share its rule. Without a
// centre or an area the list stays closed.
void TFRM104::abrir()
{
    Dataset* d = lista();
    if (!d)
        return;
    if (centro().isEmpty() || area() <= 0) {
        d->close();
        return;
    }
    d->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}, {QStringLiteral("tipo_prod"), area()}});
}

// Sets the buttons of this window after the list or the editing mode changes. An area without a
// rule gets BitBtn1 and no discount button; an area with a rule gets the opposite. During editing
// the discount button is off and BitBtn1 is left as it is.
void TFRM104::modoPropio(bool editando)
{
    Dataset* d = lista();
    const bool hay = d && d->active() && !d->isEmpty();
    BtnDescuentos->setEnabled(!editando && hay);
    if (!editando)
        // An area has one rule: a second one is not offered.
        BitBtn1->setEnabled(area() > 0 && d && d->active() && !hay);
}

// Fills the key from the campus and the chosen area and starts with each option at "N" and both
// ages at 0. The last call then closes the age columns, because REQUIERE_EDAD is "N".
void TFRM104::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("CIUDAD")).setAsString(catalogos::campusDeLaSesion());
    fila.fieldByName(QStringLiteral("TIPO_PROD")).setValue(area());
    for (const char* c : {"APLICA_ANTICIPO", "APLICADESC", "REQUIERE_EDAD"})
        fila.fieldByName(QLatin1String(c)).setAsString(QStringLiteral("N"));
    fila.fieldByName(QStringLiteral("EDADMIN")).setValue(0);
    fila.fieldByName(QStringLiteral("EDADMAX")).setValue(0);
    edadesSegunRegla();
}

// An existing rule may already require ages, so the two columns are set from its stored value when
// editing begins.
void TFRM104::alEditar(Dataset& fila)
{
    (void)fila;
    edadesSegunRegla();
}

// Opens EDADMIN and EDADMAX for typing only while a row is being edited and its REQUIERE_EDAD is
// "S".
void TFRM104::edadesSegunRegla()
{
    Dataset* d = lista();
    const bool requiere
        = editandoFila(d) && d->fieldByName(QStringLiteral("REQUIERE_EDAD")).asString().trimmed() == QLatin1String("S");
    for (const char* c : {"EDADMIN", "EDADMAX"})
        if (Modelo->columnReadOnly(QLatin1String(c)) == requiere)
            Modelo->setColumnReadOnly(QLatin1String(c), !requiere);
}

TFRM104::Paso TFRM104::alEnter(const QString& campo)
{
    BitBtn3->setEnabled(true);
    if (campo == QLatin1String("REQUIERE_EDAD"))
        edadesSegunRegla();
    return Paso::Siguiente;
}

// The report covers the whole campus from a dataset of its own, not just the rule shown in the
// grid.
QList<QVariantMap> TFRM104::filasReporte()
{
    Dataset* r = DMOdonto ? DMOdonto->ClasifServiciosR : nullptr;
    if (r && !r->active())
        r->reopen({{QStringLiteral("cd"), catalogos::campusDeLaSesion()}});
    return catalogos::filasDe(r, {});
}

// Lays out three levels: the centre, the area with its rule, and one detail line per discounted
// patient class.
void TFRM104::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Clasificación de Servicios Prestados"); });

    kadmo::ReportGroup* porCentro = r.addGroup(QStringLiteral("GrupoCentro"), 22);
    porCentro->setKeyField(QStringLiteral("CENTRO"));
    // The names wrap inside their columns; what is below them moves down with them.
    catalogos::lineaDeEncabezado(porCentro->header(), QStringLiteral("Centro"), QStringLiteral("Centro de Atención"),
                                 QRectF(0, 4, 130, 16), QStringLiteral("DESCR_1"), QRectF(135, 4, 605, 16));

    // Added after the centre group and therefore nested inside it: an area offered by two centres
    // is printed under each of them.
    kadmo::ReportGroup* porArea = r.addGroup(QStringLiteral("GrupoArea"), 96);
    porArea->setKeyField(QStringLiteral("TIPO_PROD"));
    kadmo::ReportBand* a = porArea->header();
    catalogos::lineaDeEncabezado(a, QStringLiteral("Area"), QStringLiteral("Area de Atención"), QRectF(20, 4, 120, 16),
                                 QStringLiteral("DESCR"), QRectF(145, 4, 595, 16));
    struct Regla {
        const char* titulo;
        const char* campo;
        double x;
    };
    // Each caption as wide as "Aplica Descuento" in bold.
    const Regla reglas[] = {{"Edad Minima", "EDADMIN", 20},
                            {"Edad Maxima", "EDADMAX", 150},
                            {"Aplica Anticipo", "APLICA_ANTICIPO", 280},
                            {"Aplica Descuento", "APLICADESC", 410},
                            {"Requiere Edad", "REQUIERE_EDAD", 540}};
    for (const Regla& g : reglas) {
        const QString campo = QString::fromLatin1(g.campo);
        a->addLabel(QStringLiteral("Titulo_") + campo, QString::fromUtf8(g.titulo), QRectF(g.x, 26, 125, 16))
            ->setBold(true);
        a->addField(campo, campo, QRectF(g.x, 44, 125, 16))->setAlignment(Qt::AlignHCenter);
    }
    a->addLabel(QStringLiteral("Titulo_PRESTACION"), QStringLiteral("Prestación"), QRectF(40, 74, 300, 16))
        ->setBold(true);
    a->addLabel(QStringLiteral("Titulo_PORCENT"), QStringLiteral("Porcentaje Descuento"), QRectF(400, 74, 160, 16))
        ->setBold(true);
    // The discount captions only when the area has discounted classes.
    auto conClase
        = [](kadmo::ReportBand& b) { return b.report()->fieldValue(QStringLiteral("PRESTACION")).toInt() > 0; };
    // The rule's values end at 60 and the discount captions start at 74. A height of 70 therefore
    // leaves the captions out, and 96 makes room for them. Returning true prints the header in
    // both cases.
    a->setBeforePrint([conClase](kadmo::ReportBand& b) {
        b.setHeight(conClase(b) ? 96 : 70);
        return true;
    });

    kadmo::ReportBand* d = r.addBand(kadmo::ReportBandType::Detail, 16);
    d->addField(QStringLiteral("PRESTACION"), QStringLiteral("PRESTACION"), QRectF(40, 0, 60, 16));
    kadmo::ReportLabel* clase
        = d->addField(QStringLiteral("DESCRIPCION"), QStringLiteral("DESCRIPCION"), QRectF(105, 0, 290, 16));
    clase->setWrapAndGrow();
    kadmo::ReportLabel* porcent
        = d->addField(QStringLiteral("PORCENT"), QStringLiteral("PORCENT"), QRectF(400, 0, 80, 16));
    porcent->setAlignment(Qt::AlignRight);
    porcent->setFormatter([](const QVariant& v) { return formatoPorcentaje(v); });
    // The same test decides on the detail line: an area without discounts still arrives as a row,
    // but with no positive PRESTACION, so its header is printed and the line is not.
    d->setBeforePrint(conClase);
}

// Turns the stored percentage into text: 15 gives "15 %". A null converts to 0 and is printed the
// same way as zero, as the bare " %".
QString TFRM104::formatoPorcentaje(const QVariant& v)
{
    // "### %": no digits for zero, as the mask writes it.
    const int n = v.toInt();
    return (n == 0 ? QString() : QString::number(n)) + QStringLiteral(" %");
}

// ---------------------------------------------------------------- discounts

namespace {

catalogos::Politica politicaDescuentos()
{
    catalogos::Politica p = catalogos::Politica::B();
    p.preguntaBorrar = QStringLiteral("Desea borrar este servicio?");
    p.borrarComoInformacion = false;
    p.alNoGrabar = catalogos::Politica::AlNoGrabar::Descartar;
    return p;
}

const QString kRangoDescuento = QStringLiteral("El porcentaje de descuento debe estar entre 0 y 100.");

} // namespace

// Built as a part of TFRM104a and not as a window of its own, so it passes no global pointer to
// the base. Centro and TipoProd are still unset here, and abrir() keeps the list closed until
// FormActivate() supplies them.
ListaDescuentos::ListaDescuentos(QWidget* parent)
    : TCatalogo(QStringLiteral("ListaDescuentos"), QStringLiteral("Porcentaje de descuento"), nullptr,
                politicaDescuentos(), parent)
{
    // The dialog holds a pointer to this list and uses it again at each opening, so closing must
    // not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    construir();
    Header->hide();
    DBGrid1->setSortingEnabled(false);
    FormCreate();
}

Dataset* ListaDescuentos::lista() const { return DMOdonto ? DMOdonto->Prestacionxserv : nullptr; }

QList<Columna> ListaDescuentos::columnas() const
{
    Columna descr = Columna::texto(QStringLiteral("CLDescr"), QStringLiteral("Descripción"), 200);
    descr.soloLectura = true;
    return {
        Columna::busqueda(QStringLiteral("PRESTACION"), QStringLiteral("Prestación"), 80,
                          [] {
                              return catalogos::opcionesDe(DMOdonto ? DMOdonto->Prestaciones : nullptr,
                                                           QStringLiteral("PRESTACION"), QStringLiteral("DESCRIPCION"));
                          })
            .centrada()
            .clave(),
        descr,
        Columna::texto(QStringLiteral("EDAD"), QStringLiteral("Edad"), 60).centrada(),
        Columna::texto(QStringLiteral("PORCENT"), QStringLiteral("% Descuento"), 90).centrada(),
    };
}

void ListaDescuentos::abrir()
{
    Dataset* d = lista();
    if (!d)
        return;
    if (Centro.isEmpty() || TipoProd <= 0) {
        d->close();
        return;
    }
    // The classes are read first, so that the PRESTACION column can offer them, including those
    // added since the dialog was last shown.
    DMOdonto->Prestaciones->reopen();
    d->reopen({{QStringLiteral("centro"), Centro}, {QStringLiteral("tipo"), TipoProd}});
}

// Ties the new discount to the centre and area of the dialog. PRESTACION starts at 0, a value
// alEnter() refuses, so a class has to be picked.
void ListaDescuentos::nuevaFila(Dataset& fila)
{
    fila.fieldByName(QStringLiteral("CENTRO")).setAsString(Centro);
    fila.fieldByName(QStringLiteral("TIPO_PROD")).setValue(TipoProd);
    fila.fieldByName(QStringLiteral("PRESTACION")).setValue(0);
}

// Leads the user through a row: PRESTACION is checked and followed by the age, EDAD moves on
// normally, and a valid PORCENT ends the row by asking for it to be saved.
ListaDescuentos::Paso ListaDescuentos::alEnter(const QString& campo)
{
    Dataset* d = lista();
    const kadmo::Field& f = d->fieldByName(campo);
    if (campo == QLatin1String("PRESTACION")) {
        Prestacion = f.isNull() ? 0 : f.asInteger();
        if (Prestacion <= 0) {
            Messages::warning(kObligatorio);
            return Paso::Quedarse;
        }
        try {
            // A class may have one discount per centre and area, so the three values are looked up
            // together; the same class is still free in another centre.
            if (catalogos::ocupado(*DMOdonto->Qry000, QStringLiteral("prestacionxserv"),
                                   {{QStringLiteral("centro"), Centro, Coincidencia::Prefijo, 4},
                                    {QStringLiteral("tipo_prod"), TipoProd, Coincidencia::Prefijo, 0, true},
                                    {QStringLiteral("prestacion"), Prestacion, Coincidencia::Prefijo, 0, true}})) {
                rechazar(campo,
                         QStringLiteral("Esta prestación ya existe para este tipo de servicio, vuelva a intentar"));
                return Paso::Quedarse;
            }
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudo comprobar la prestación en la base de datos."), e.message());
            return Paso::Quedarse;
        }
        // The class's description is shown, not typed: Enter goes on to the age.
        DBGrid1->focusColumn(columna(QStringLiteral("EDAD")));
        // The focus has already been moved by hand; Siguiente would ask the base class to move it
        // again.
        return Paso::Quedarse;
    }
    if (campo == QLatin1String("PORCENT")) {
        // An empty percentage counts as 0 and is accepted. Both limits are valid: 0 and 100 pass,
        // -1 and 101 are refused.
        const int p = f.isNull() ? 0 : f.asInteger();
        if (p < 0 || p > 100) {
            rechazar(campo, kRangoDescuento, true);
            return Paso::Quedarse;
        }
        BitBtn3->setEnabled(true);
        return Paso::Grabar;
    }
    return Paso::Siguiente;
}

// The list prints nothing of its own; the discounts appear in the report of TFRM104.
void ListaDescuentos::construirReporte(kadmo::Report& report) { (void)report; }

TFRM104a::TFRM104a(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM104a"));
    setWindowTitle(QStringLiteral("Porcentaje de descuento"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* arriba = new QFormLayout;
    TipoServicio = new QLineEdit(this);
    TipoServicio->setObjectName(QStringLiteral("TipoServicio"));
    TipoServicio->setReadOnly(true);
    arriba->addRow(QStringLiteral("Tipo Servicio"), TipoServicio);
    layout->addLayout(arriba);
    auto* ayuda = new QLabel(QStringLiteral("\"Oprima doble click para actualizar porcentaje de descuento\""), this);
    ayuda->setObjectName(QStringLiteral("Ayuda"));
    layout->addWidget(ayuda);
    Lista = new ListaDescuentos(this);
    layout->addWidget(Lista, 1);
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // Push buttons in a QDialog react to Enter by default. Enter is used here to move through the
    // grid and must not close the dialog.
    cerrar->setAutoDefault(false);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cerrar);
    layout->addLayout(abajo);
    resize(560, 420);
}

// Copies the current selection of the rules window into the dialog and reloads the list. It has to
// run before each showing, because the dialog is reused. If FRM104 is not a TFRM104 or is null,
// the empty centre and area 0 leave the list closed.
void TFRM104a::FormActivate()
{
    const auto* reglas = qobject_cast<TFRM104*>(FRM104);
    Lista->Centro = reglas ? reglas->centro() : QString();
    Lista->TipoProd = reglas ? reglas->area() : 0;
    TipoServicio->setText(reglas ? reglas->TipoServicio->currentText() : QString());
    Lista->Refrescar();
}

// Tells whether at least one centre of the campus has a discount for the area. DMOdonto must
// exist, and a database error passes to the caller; done() takes care of both.
bool TFRM104a::hayDescuentos(const QString& campus, int tipoProd)
{
    // Qry000 is a shared query, also used for the duplicate checks, so it is closed before its
    // text is replaced and again once the answer is known.
    Dataset& q = *DMOdonto->Qry000;
    q.close();
    q.setSql(QStringLiteral("select 1 from prestacionxserv x join ctroatencion c on c.centro = x.centro "
                            "where c.ciudad = :cd and x.tipo_prod = :tipo"));
    q.paramByName(QStringLiteral("cd")).setAsString(campus);
    q.paramByName(QStringLiteral("tipo")).setValue(tipoProd);
    q.open();
    const bool hay = !q.isEmpty();
    q.close();
    return hay;
}

// QDialog's reject() ends here too, so the Close button and Escape both update the rule before the
// dialog goes away.
void TFRM104a::done(int result)
{
    // A row still being edited is dealt with first, so that the count below works on a settled
    // list.
    if (Lista->Ban)
        Lista->BitBtn4Click();
    // The rule of the campus follows the discounts of all its centres, not only this one's.
    auto* reglas = qobject_cast<TFRM104*>(FRM104);
    Dataset* regla = DMOdonto ? DMOdonto->ClasifServicios : nullptr;
    if (regla && regla->active() && !regla->isEmpty() && Lista->TipoProd > 0) {
        try {
            const bool hay = hayDescuentos(catalogos::campusDeLaSesion(), Lista->TipoProd);
            const QString aplica = hay ? QStringLiteral("S") : QStringLiteral("N");
            // Written only when the flag differs. If the last discount of the campus was deleted,
            // the rule goes from "S" to "N"; if another centre still has one, it stays "S" and
            // nothing is sent.
            if (regla->fieldByName(QStringLiteral("APLICADESC")).asString().trimmed() != aplica) {
                regla->edit();
                regla->fieldByName(QStringLiteral("APLICADESC")).setAsString(aplica);
                regla->post();
                regla->applyUpdates();
            }
        } catch (const DbError& e) {
            // cancel() leaves the edit and cancelUpdates() drops a change that was posted but not
            // accepted, so the rule is not left half changed. The dialog still closes.
            regla->cancel();
            regla->cancelUpdates();
            Messages::failure(QStringLiteral("No se pudo actualizar si la regla aplica descuento."), e.message());
        }
    }
    if (reglas)
        reglas->AreaElegida();
    QDialog::done(result);
}

void TFRM104::BtnDescuentosClick()
{
    Dataset* d = lista();
    // Discounts need a stored rule to update, and Ban blocks the button during an edit or while
    // the dialog is already open.
    if (Ban || !d || !d->active() || d->isEmpty())
        return;
    if (!FRM104a)
        FRM104a = new TFRM104a(FRM000);
    // Ban stays set for as long as the modal dialog runs, and is released once exec() returns.
    Ban = true;
    FRM104a->FormActivate();
    kadmo::Modal::exec(FRM104a);
    Ban = false;
}

namespace catalogos {

void registrarDescuentos()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM104a"), [](QWidget* principal) -> QObject* {
        FRM104a = new TFRM104a(principal);
        // Resets the global when the dialog is destroyed with its parent, so that
        // BtnDescuentosClick() creates a new one instead of using a dead pointer.
        QObject::connect(FRM104a, &QObject::destroyed, [] { FRM104a = nullptr; });
        return FRM104a;
    });
}

} // namespace catalogos
