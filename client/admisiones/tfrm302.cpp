/*
 * Builds the statistics window and runs its counts: one tab takes the criteria, centre and dates,
 * the other shows a chart and a list per criterion. CheckBoxes, Criterios, the pages of Paneles
 * and panel are filled by walking criterios(), so one index reaches the same criterion in them
 * all. BitBtn1Click packs the chosen range into an Alcance, opens the datasets of the ticked
 * criteria one after another and feeds the charts. The centre travels through the cursor of
 * DMOdonto->Clinicas: ClinicaChange moves it and BitBtn1Click reads it. mostrar then brings the
 * chosen panel to the front.
 */
#include "client/admisiones/tfrm302.h"
#include "client/admisiones/tfrm302r.h"

#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/paths.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/grafica.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

using kadmo::Messages;
namespace est = admisiones::estadisticas;

namespace {

QGroupBox* grupo(const QString& titulo, QWidget* padre, const QString& nombre)
{
    auto* g = new QGroupBox(titulo, padre);
    g->setObjectName(nombre);
    return g;
}

// Translates the criterion's chart kind to the widget's own. Pastel leaves the switch and shares
// the last return, which also serves a value outside the three cases; with no default, a compiler
// that checks switches can point out a new enumerator.
kadmo::Grafica::Tipo tipoDe(est::Grafica g)
{
    switch (g) {
    case est::Grafica::Dona:
        return kadmo::Grafica::Tipo::Dona;
    case est::Grafica::Barras:
        return kadmo::Grafica::Tipo::Barras;
    case est::Grafica::Pastel:
        break;
    }
    return kadmo::Grafica::Tipo::Pastel;
}

kadmo::Grafica::Marcas marcasDe(est::Marcas m)
{
    switch (m) {
    case est::Marcas::EtiquetaYPorcentaje:
        return kadmo::Grafica::Marcas::EtiquetaYPorcentaje;
    case est::Marcas::EtiquetaYValor:
        return kadmo::Grafica::Marcas::EtiquetaYValor;
    case est::Marcas::Porcentaje:
        break;
    }
    return kadmo::Grafica::Marcas::Porcentaje;
}

// The height of the chart's box as the window opens; the ages and the reasons grow it.
constexpr int kAltoGrafica = 385;

} // namespace

TFRM302::TFRM302(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM302"));
    setWindowTitle(QStringLiteral("Estadísticas de Admisiones"));
    // Closing destroys the window, so a pointer kept to it is dead after the close; the registered
    // factory builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 600);

    auto* raiz = new QVBoxLayout(this);
    auto* encabezado = new QHBoxLayout;
    auto* dibujo = new QLabel(this);
    dibujo->setObjectName(QStringLiteral("Image1"));
    const QPixmap pix = kadmo::iconos::imagen(QStringLiteral("ImageList2/16"), 32);
    if (!pix.isNull())
        dibujo->setPixmap(pix);
    else
        dibujo->hide();
    encabezado->addWidget(dibujo);
    auto* textos = new QVBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Estadísticas"), this);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titulo->setFont(f);
    textos->addWidget(titulo);
    auto* sub = new QLabel(QStringLiteral("Seleccione la casilla que desea procesar."), this);
    sub->setObjectName(QStringLiteral("Label2"));
    textos->addWidget(sub);
    encabezado->addLayout(textos);
    encabezado->addStretch();
    raiz->addLayout(encabezado);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages come before the reading of the centres because paginaCriterios creates the Clinica
    // box that the loop below fills.
    PageControl1->addTab(paginaCriterios(), QStringLiteral("Criterios para estadísticas"));
    PageControl1->addTab(paginaResultados(), QStringLiteral("Resultados"));
    raiz->addWidget(PageControl1);

    // The page controls take the style's selection colour.
    QPalette p = PageControl1->palette();
    p.setColor(QPalette::Highlight, colorSeleccion());
    PageControl1->setPalette(p);

    // The campus's centres, by name.
    if (DMOdonto && DMOdonto->Clinicas && FRM000) {
        // A failing read is reported and the window still opens, with whichever centres were added
        // before the failure.
        try {
            DMOdonto->Clinicas->reopen({{QStringLiteral("CD"), QString(FRM000->Login.Cd)}});
            for (DMOdonto->Clinicas->first(); !DMOdonto->Clinicas->eof(); DMOdonto->Clinicas->next())
                Clinica->addItem(DMOdonto->Clinicas->fieldByName(QStringLiteral("DESCR")).asString().trimmed(),
                                 DMOdonto->Clinicas->fieldByName(QStringLiteral("CENTRO")).asString().trimmed());
            // The loop ends past the last row. Going back to the first matches the box, which
            // selects its first item by itself; left at the end, BitBtn1Click would find eof and
            // take no centre.
            DMOdonto->Clinicas->first();
        } catch (const kadmo::DbError& e) {
            Messages::failure(QStringLiteral("No se pudieron leer los centros de atención del campus."), e.message());
        }
    }
    // activated comes from the user's choice alone, so filling the box does not move the cursor.
    connect(Clinica, &QComboBox::activated, this, &TFRM302::ClinicaChange);
}

TFRM302::~TFRM302() = default;

QColor TFRM302::colorSeleccion() const { return FRM000 ? FRM000->StyleKadmo.KadmoSelect : QColor(Qt::darkBlue); }

// Makes the criteria tab without a parent; addTab takes ownership of it. The boxes are added in
// the order of criterios(), and BitBtn1Click relies on that to pair CheckBoxes.at(i) with
// criterios.at(i).
QWidget* TFRM302::paginaCriterios()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheet1"));
    auto* l = new QHBoxLayout(pagina);

    auto* opciones = grupo(QStringLiteral("Opciones"), pagina, QStringLiteral("GroupBox1"));
    auto* lo = new QVBoxLayout(opciones);
    int n = 0;
    for (const est::Criterio& c : est::criterios()) {
        auto* caja = new QCheckBox(c.texto, opciones);
        caja->setObjectName(QStringLiteral("CheckBox%1").arg(++n));
        caja->setChecked(true);
        lo->addWidget(caja);
        CheckBoxes.append(caja);
    }
    auto* nota = new QLabel(QStringLiteral("Nota:"), opciones);
    QFont fn = nota->font();
    fn.setBold(true);
    nota->setFont(fn);
    lo->addWidget(nota);
    auto* notaTexto = new QLabel(
        QStringLiteral("Por defecto, todas las casillas aparecen activadas y se generaran en el orden establecido, "
                       "si una estadística no aparece en el listado, favor de comunicarlo con el personal de KADMO "
                       "para su análisis."),
        opciones);
    notaTexto->setWordWrap(true);
    lo->addWidget(notaTexto);
    lo->addStretch();
    l->addWidget(opciones, 3);

    auto* derecha = new QVBoxLayout;
    auto* clinicas = grupo(QStringLiteral("Clinicas"), pagina, QStringLiteral("RadioGroup1"));
    auto* lc = new QVBoxLayout(clinicas);
    Todas = new QRadioButton(QStringLiteral("Todas"), clinicas);
    Todas->setObjectName(QStringLiteral("Todas"));
    SoloUna = new QRadioButton(QStringLiteral("Solo Una"), clinicas);
    SoloUna->setObjectName(QStringLiteral("SoloUna"));
    Todas->setChecked(true);
    lc->addWidget(Todas);
    lc->addWidget(SoloUna);
    derecha->addWidget(clinicas);

    GroupCentro = grupo(QStringLiteral("Centro de Atención"), pagina, QStringLiteral("GroupBox2"));
    auto* lce = new QFormLayout(GroupCentro);
    Clinica = new QComboBox(GroupCentro);
    Clinica->setObjectName(QStringLiteral("Clinica"));
    lce->addRow(QStringLiteral("Clinica"), Clinica);
    // Hidden at the start because Todas is the checked choice; from then on the toggled signal of
    // SoloUna shows or hides the group with its new state.
    GroupCentro->setVisible(false);
    derecha->addWidget(GroupCentro);
    connect(SoloUna, &QRadioButton::toggled, GroupCentro, &QWidget::setVisible);

    auto* fechas = grupo(QStringLiteral("Rango de Fechas"), pagina, QStringLiteral("GroupBox3"));
    auto* lf = new QFormLayout(fechas);
    DateEdit1 = new kadmo::CajaFecha(fechas);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    DateEdit2 = new kadmo::CajaFecha(fechas);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    DateEdit2->setCalendarPopup(true);
    DateEdit2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lf->addRow(QStringLiteral("Fecha Inicial"), DateEdit1);
    lf->addRow(QStringLiteral("Fecha Final"), DateEdit2);
    derecha->addWidget(fechas);
    derecha->addStretch();

    BitBtn1 = new QPushButton(QStringLiteral("&Iniciar Proceso"), pagina);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    const QIcon icono = kadmo::iconos::icono(QStringLiteral("ImageList2/17"));
    if (!icono.isNull())
        BitBtn1->setIcon(icono);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    derecha->addWidget(BitBtn1);
    l->addLayout(derecha, 2);
    return pagina;
}

QWidget* TFRM302::paginaResultados()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheet2"));
    auto* l = new QHBoxLayout(pagina);

    auto* criterios = grupo(QStringLiteral("Criterios"), pagina, QStringLiteral("RadioGroup2"));
    auto* lc = new QVBoxLayout(criterios);
    m_criterios = new QButtonGroup(this);
    int n = 0;
    for (const est::Criterio& c : est::criterios()) {
        auto* r = new QRadioButton(c.texto, criterios);
        r->setObjectName(QStringLiteral("Criterio%1").arg(n + 1));
        // The button's id is the criterion's index, which checkedId gives back and mostrar uses
        // for panel. The first gets id 0 and the name Criterio1.
        m_criterios->addButton(r, n++);
        lc->addWidget(r);
        Criterios.append(r);
    }
    Criterios.first()->setChecked(true);
    lc->addStretch();
    connect(m_criterios, &QButtonGroup::idClicked, this, [this](int) { CriteriosClick(); });
    l->addWidget(criterios);

    Paneles = new QStackedWidget(pagina);
    Paneles->setObjectName(QStringLiteral("Paneles"));
    for (const est::Criterio& c : est::criterios()) {
        Panel p;
        p.paginas = new QTabWidget(Paneles);
        p.scroll = new QScrollArea(p.paginas);
        // The chart takes the width of the view, while its minimum height can exceed the view; the
        // area then scrolls, as it does when BitBtn1Click raises that height.
        p.scroll->setWidgetResizable(true);
        p.grafica = new kadmo::Grafica(p.scroll);
        p.grafica->setTipo(tipoDe(c.grafica));
        p.grafica->setMarcas(marcasDe(c.marcas));
        p.grafica->setMinimumHeight(kAltoGrafica);
        p.scroll->setWidget(p.grafica);
        p.paginas->addTab(p.scroll, QStringLiteral("Gráfica"));

        auto* registros = new QWidget(p.paginas);
        auto* lr = new QVBoxLayout(registros);
        p.lista = new kadmo::DBGrid(registros);
        lr->addWidget(p.lista);
        p.pie = new QLabel(registros);
        p.pie->setAlignment(Qt::AlignRight);
        QFont fp = p.pie->font();
        fp.setBold(true);
        p.pie->setFont(fp);
        lr->addWidget(p.pie);
        p.paginas->addTab(registros, QStringLiteral("Registros"));
        // A criterion without a dataset keeps its page, with a list that has no model;
        // BitBtn1Click reports it when it is run.
        if (kadmo::Dataset* d = est::dataset(c)) {
            p.modelo = new kadmo::DatasetModel(d, p.lista);
            p.modelo->setColumns({kadmo::DatasetModel::Column::of(c.campoEtiqueta, c.columnaEtiqueta, 260),
                                  kadmo::DatasetModel::Column::of(QStringLiteral("TOTAL"), c.columnaTotal, 90)});
            p.modelo->setReadOnly(true);
            p.lista->setDatasetModel(p.modelo);
        }
        // Choosing the list puts the focus in it.
        QTabWidget* paginas = p.paginas;
        kadmo::DBGrid* lista = p.lista;
        connect(paginas, &QTabWidget::currentChanged, lista, [lista](int i) {
            if (i == 1)
                lista->setFocus();
        });
        Paneles->addWidget(p.paginas);
        panel.append(p);
    }
    l->addWidget(Paneles, 1);
    return pagina;
}

// The frame of the work area is looked for here and not in the constructor, where the factory
// passes no parent and there is nothing to climb. The dates go back to today at each show event.
void TFRM302::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    seguirActivacion();
    FormActivate();
}

// Climbs the parents to the nearest MDI frame and listens to its area. m_siguiendo keeps a later
// show event from connecting twice, which would run the handler twice per change; with no frame or
// area found, the next show tries again.
void TFRM302::seguirActivacion()
{
    if (m_siguiendo)
        return;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        auto* marco = qobject_cast<QMdiSubWindow*>(p);
        if (!marco)
            continue;
        if (QMdiArea* area = marco->mdiArea()) {
            m_siguiendo = true;
            connect(area, &QMdiArea::subWindowActivated, this, [this, marco](QMdiSubWindow* activa) {
                if (activa != marco) {
                    // Only the first loss of activation is judged; further changes while inactive
                    // keep that answer. A modal box open at that moment sets m_trasModal, so the
                    // return skips FormActivate and the typed dates stay; otherwise the return
                    // resets them.
                    if (!m_inactiva)
                        m_trasModal = QApplication::activeModalWidget() != nullptr;
                    m_inactiva = true;
                    return;
                }
                if (!m_inactiva)
                    return;
                m_inactiva = false;
                // exchange reads the mark and clears it in one step, so a modal box spares one
                // return and not the following ones.
                if (!std::exchange(m_trasModal, false))
                    FormActivate();
            });
        }
        return;
    }
}

void TFRM302::FormActivate()
{
    const QDate hoy = kadmo::Clock::today();
    DateEdit1->setDate(hoy);
    DateEdit2->setDate(hoy);
}

// Puts the dataset's cursor on the chosen centre, because BitBtn1Click takes the centre from that
// cursor and not from the box. A negative index is ignored.
void TFRM302::ClinicaChange(int index)
{
    if (!DMOdonto || !DMOdonto->Clinicas || index < 0)
        return;
    DMOdonto->Clinicas->locate(QStringLiteral("CENTRO"), Clinica->itemData(index));
}

// checkedId is -1 when no button is checked; max turns that into 0, the first criterion.
int TFRM302::criterioElegido() const { return std::max(0, m_criterios->checkedId()); }

// Gathers the range, then for each ticked criterion opens the dataset, turns its rows into chart
// points, sets total and height and saves the picture. With nothing ticked the loop does no work
// and the result is true.
bool TFRM302::BitBtn1Click()
{
    est::Alcance a;
    a.inicial = DateEdit1->date();
    a.final = DateEdit2->date();
    a.ciudad = FRM000 ? QString(FRM000->Login.Cd) : QString();
    // Read whether or not one centre is asked for; soloUna travels beside it in the Alcance. A
    // closed dataset, or one at its end, leaves the centre empty.
    if (DMOdonto && DMOdonto->Clinicas && DMOdonto->Clinicas->active() && !DMOdonto->Clinicas->eof())
        a.centro = DMOdonto->Clinicas->fieldByName(QStringLiteral("CENTRO")).asString().trimmed();
    a.soloUna = SoloUna->isChecked();

    const QList<est::Criterio>& criterios = est::criterios();
    int marcados = 0;
    for (QCheckBox* c : CheckBoxes)
        marcados += c->isChecked() ? 1 : 0;
    // The count is tested first because it divides below: 4 ticked boxes give a step of 25.0 and
    // 12 give about 8.33.
    if (FRM000 && marcados > 0) {
        FRM000->Login.Porcentaje = marcados;
        FRM000->Barra1();
        FRM000->ProgressBar1->setMaximum(100);
        FRM000->Login.ProBar = 100.0 / marcados;
    }
    bool bien = true;
    for (int i = 0; i < criterios.size(); ++i) {
        if (!CheckBoxes.at(i)->isChecked())
            continue;
        const est::Criterio& c = criterios.at(i);
        kadmo::Dataset* d = est::dataset(c);
        Panel& p = panel[i];
        try {
            // Thrown so that a missing dataset takes the same path as a failed opening: message,
            // false and stop.
            if (!d)
                throw kadmo::DbError(QStringLiteral("No existe el conjunto de datos %1.").arg(c.dataset));
            est::abrir(*d, a);
        } catch (const kadmo::DbError& e) {
            Messages::failure(
                QStringLiteral("No se pudo calcular la estadística \"%1\"; el proceso se detuvo en ella.").arg(c.texto),
                e.message());
            bien = false;
            break;
        }
        const QList<est::Fila> filas = est::filas(*d, c);
        QList<kadmo::Grafica::Punto> puntos;
        for (const est::Fila& f : filas)
            puntos.append({f.etiqueta, double(f.total)});
        p.grafica->setPuntos(puntos);
        p.suma = est::suma(filas);
        p.pie->setText(QStringLiteral("Total: %L1").arg(p.suma));
        // A range of 0 or less puts the chart back to 385. The height is set on each run, so a
        // tall chart of an earlier run does not stay tall.
        const int rango = est::rangoVertical(c, int(filas.size()));
        p.grafica->setMinimumHeight(rango > 0 ? rango : kAltoGrafica);
        const QString archivo = kadmo::Paths::resolve(c.archivo);
        // A chart on a tab not yet laid out can still be very narrow. It then gets a width of 640
        // before it is saved, and the larger of the two heights: a range of 600 gives 640 by 600,
        // a range of 0 gives 640 by 385.
        if (p.grafica->size().width() < 100)
            p.grafica->resize(640, std::max(rango, kAltoGrafica));
        if (!p.grafica->guardarBmp(archivo)) {
            Messages::error(QStringLiteral("No se pudo guardar la gráfica \"%1\" en %2; el proceso se detuvo en ella.")
                                .arg(c.texto, QDir::toNativeSeparators(archivo)));
            bien = false;
            break;
        }
        if (FRM000)
            FRM000->Barra();
    }
    if (FRM000)
        FRM000->Barra1();
    // Reached after a failure too, so the criteria already done can be seen.
    PageControl1->setCurrentIndex(1);
    // Changing the tab does not click a radio button, so the panel in front is refreshed by hand.
    CriteriosClick();
    return bien;
}

void TFRM302::CriteriosClick() { mostrar(criterioElegido()); }

// Ignores an index outside panel. The background is set at each showing, so it follows the main
// window's selection colour of that moment.
void TFRM302::mostrar(int i)
{
    if (i < 0 || i >= panel.size())
        return;
    Panel& p = panel[i];
    Paneles->setCurrentIndex(i);
    p.grafica->setFondo(colorSeleccion());
    p.grafica->animar();
}

namespace admisiones {

// The window gets a factory that makes a new TFRM302 without a parent; the printout is made under
// the parent it is given and kept in FRM302R, which its destructor clears.
void registrarEstadisticas()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM302"), []() -> QWidget* { return new TFRM302(nullptr); });
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM302R"),
                                   [](QWidget* principal) -> QObject* { return FRM302R = new TFRM302R(principal); });
}

} // namespace admisiones
