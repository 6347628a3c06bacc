#include "client/admisiones/tfrm504.h"

#include "client/admisiones/plantratamiento.h"
#include "client/admisiones/tfrm504_1.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/modal.h"

#include "ui_tfrm301.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using kadmo::DBRadioGroup;

namespace {

const QString kFiltroActivar = QStringLiteral("Activar Filro de Busqueda");

// The symptoms of each system, as the history asks them: the check boxes, then the texts of
// the tab (every tab but the senses has "Especifique" and a memo for the details).
struct Sistema {
    QString pestana;
    QStringList marcas;
    QStringList textos;
    bool conNotas = true;
};

const QList<Sistema>& sistemas()
{
    static const QList<Sistema> s = {
        {QStringLiteral("Ap. Digestivo"),
         {"Dolor", "Insuficiencia Hepática", "Ulceras", "Hepatitis A", "Cirrosis", "Diarrea", "Otros",
          "Sangre en Heces", "Vómitos", "Sangre en vómitos", "Gastritis"},
         {"Especifique"}},
        {QStringLiteral("Ap. Respiratorio"),
         {"Disnea", "Neumonía", "Bronquitis", "Asma", "Gripes frecuentes", "Otros", "Epistaxis", "Tos", "Tuberculosis",
          "Hemoptisis"},
         {"Especifique"}},
        {QStringLiteral("Ap. Cardiovascular"),
         {"Dolor precordial", "Taquicardia", "Hipotensión", "Bradicardia", "Inflamación de extremidades inferiores",
          "Otros", "Lipotimia", "Antecedentes de infarto", "Angina de pecho", "Hipertensión",
          "Disnea de pequeños esfuerzo"},
         {"Especifique"}},
        {QStringLiteral("Ap. Genitourinario"),
         {"Alteración prostática", "Insuficiencia renal", "Dolor", "Otros", "Infecciones frecuentes", "Embarazo",
          "Abortos"},
         {"Especifique", "Micciones por día", "Color", "Olor"}},
        {QStringLiteral("Enf. Infecto-Contagiosas"),
         {"Hepatítis", "VHI", "SIDA", "Otros", "Herpes", "Enfermedades venéreas"},
         {"Tipo", "Especifique"}},
        {QStringLiteral("Sistema Endócrino"),
         {"Antecedentes de hipotiroidismo-bocio", "Complexión delgada", "Antecedentes de hipertiroidismo-astenia",
          "Polifagia", "Obesidad", "Exoftalmos", "Otros", "Menopausia", "Gigantismo", "Alopecia", "Macrocefalia",
          "Poliuria", "Aliento cetónico"},
         {"Especifique"}},
        {QStringLiteral("Sistema Nervioso"),
         {"Cefaleas frecuentes", "Depresión", "Convulsiones", "Pérdida súbita de la conciencia", "Migraña", "Otros",
          "Parálisis", "Epilepsia"},
         {"Especifique"}},
        {QStringLiteral("Alt. de los sentidos"), {"Vista", "Tacto", "Olfato", "Oído", "Gusto"}, {}, false},
    };
    return s;
}

const QStringList kSignosVitales
    = {"Presion arterial", "Frecuencia cardíaca", "Estatura", "Frecuencia respiratoria", "Temperatura", "Peso",
       "Nivel de glucosa"};
const QStringList kCuadrantes = {"Cuadrante I", "Cuadrante II", "Cuadrante Ill", "Cuadrante IV"};

kadmo::DBEdit* edit(QWidget* padre, const QString& nombre)
{
    auto* e = new kadmo::DBEdit(padre);
    e->setObjectName(nombre);
    e->setUpperCase(true);
    return e;
}

kadmo::DBMemo* memo(QWidget* padre, const QString& nombre)
{
    auto* m = new kadmo::DBMemo(padre);
    m->setObjectName(nombre);
    return m;
}

QString enCss(const QColor& c) { return c.name(QColor::HexRgb); }

} // namespace

const QStringList TFRM504::TextosPestanas = {"Admisión",
                                             "Aparatos y Sistemas",
                                             "Signos Vitales",
                                             "Interpretacion Radiográfica",
                                             "Diagnóstico Presuntivo",
                                             "Enfermedades Diagnosticadas",
                                             "Plan de Tratamiento Porpuesto",
                                             "Observaciones"};
const QStringList TFRM504::TextosAdmision
    = {"Datos del Paciente",     "Motivo de la Consulta",           "Recomendado",        "Antecedentes",
       "Antecedentes Generales", "Información de la Cavidad Bucal", "Plan de Tratamiento"};
const QStringList TFRM504::TextosAparatos = {"Aparato Digestivo",
                                             "Aparato Respiratorio",
                                             "Aparato Cardiovascular",
                                             "Aparato Genitourinario",
                                             "Enfermedades Infecto-Contagiosas",
                                             "Sistema Endócrino",
                                             "Sistema Nervioso",
                                             "Alteraciones de los sentidos"};

// ---------------------------------------------------------------- the disease grid

EnfermedadesDiagnosticadas::EnfermedadesDiagnosticadas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Enfermedades"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    auto* modelo = new QStandardItemModel(0, 2, DBGrid2);
    modelo->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Enfermedad")});
    DBGrid2->setModel(modelo);
    DBGrid2->setColumnWidth(0, 70);
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    raiz->addWidget(DBGrid2, 1);

    auto* pie = new QHBoxLayout;
    DBNavigator2 = new QWidget(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    auto* nav = new QHBoxLayout(DBNavigator2);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    const struct {
        const char* nombre;
        const char* hint;
        const char* tema;
        const char* texto;
    } navegador[] = {{"NavPrimero2", "Primer Registro", "go-first", "|<"},
                     {"NavAnterior2", "Registro Anterior", "go-previous", "<"},
                     {"NavSiguiente2", "Siguiente Registro", "go-next", ">"},
                     {"NavUltimo2", "Ultimo Registro", "go-last", ">|"}};
    for (const auto& n : navegador)
        nav->addWidget(plan::boton(DBNavigator2, QString::fromLatin1(n.nombre), QString::fromUtf8(n.hint),
                                   QIcon::fromTheme(QLatin1String(n.tema)), QString::fromLatin1(n.texto)));
    pie->addWidget(DBNavigator2);
    pie->addSpacing(16);
    SpeedButton5 = plan::boton(this, QStringLiteral("SpeedButton5"), QStringLiteral("Agregar Registro"),
                               plan::imagen16(QStringLiteral("insert.bmp")), QStringLiteral("+"));
    SpeedButton6 = plan::boton(this, QStringLiteral("SpeedButton6"), QStringLiteral("Borrar Registro"),
                               plan::imagen16(QStringLiteral("delete.bmp")), QStringLiteral("-"));
    SpeedButton7 = plan::boton(this, QStringLiteral("SpeedButton7"), QStringLiteral("Grabar Información"),
                               plan::imagen16(QStringLiteral("36.bmp")), QStringLiteral("Grabar"));
    SpeedButton8 = plan::boton(this, QStringLiteral("SpeedButton8"), QStringLiteral("Cancelar Registro"),
                               plan::imagen16(QStringLiteral("undo.bmp")), QStringLiteral("Cancelar"));
    for (QToolButton* b : {SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8}) {
        pie->addWidget(b);
        // The diseases have no rows of their own yet: the plan's commands would write the
        // treatment plan behind the user's back.
        b->setEnabled(false);
    }
    DBNavigator2->setEnabled(false);
    pie->addStretch();
    raiz->addLayout(pie);
}

// ---------------------------------------------------------------- construction

TFRM504::TFRM504(QWidget* parent) : TFRM301(parent, false)
{
    setObjectName(QStringLiteral("FRM504"));
    setWindowTitle(QStringLiteral("Historia Clinica"));
    armar();
    FormCreate();
}

TFRM504::~TFRM504() = default;

void TFRM504::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM504"), [] { return static_cast<QWidget*>(new TFRM504(nullptr)); });
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM504_1"), [](QWidget* principal) -> QObject* {
        FRM504_1 = new TFRM504_1(principal);
        return FRM504_1;
    });
}

// The questionnaire's form becomes the tab "Admisión"; the history's own tabs, the header's
// "Imprimir", the bottom buttons and the status line go around it.
void TFRM504::armar()
{
    PageControl1 = ui->PageControl1;
    RadioGroup1 = ui->RadioGroup1;
    BitBtn5 = ui->BitBtnGuia;
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn6 = ui->SpeedButton1;
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setText(QStringLiteral("Imprimir"));
    BitBtn6->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BitBtn6->setIcon(plan::imagen16(QStringLiteral("40.bmp")));
    ui->Label1->setText(QStringLiteral("Expediente"));
    // The questionnaire's own buttons, banner and student panel have no place here.
    ui->Panel5->hide();
    ui->Panel6->hide();
    for (QWidget* w : ui->Panel5->findChildren<QWidget*>())
        w->setObjectName(w->objectName() + QStringLiteral("Cuestionario"));
    ui->Panel5->setObjectName(QStringLiteral("Panel5Cuestionario"));
    // One blank after "Por Cuenta Propia" here.
    QStringList ocupaciones = ui->RadioGroup4->items();
    if (ocupaciones.size() > 3) {
        ocupaciones[3] = QStringLiteral("Por Cuenta Propia ");
        ui->RadioGroup4->boton(3)->setText(ocupaciones.at(3));
    }

    auto* raiz = static_cast<QVBoxLayout*>(layout());
    ui->lay1->removeWidget(RadioGroup1);
    const int donde = raiz->indexOf(PageControl1);
    raiz->removeWidget(PageControl1);

    PageControl0 = new QTabWidget(this);
    PageControl0->setObjectName(QStringLiteral("PageControl0"));
    PageControl0->addTab(paginaAdmision(), QStringLiteral("Admisión"));
    PageControl0->addTab(paginaAparatos(), QStringLiteral("Aparatos y Sist."));
    PageControl0->addTab(paginaSignosVitales(), QStringLiteral("Sig. Vitales"));
    PageControl0->addTab(paginaRadiografia(), QStringLiteral("Interpretacion Radio."));
    PageControl0->addTab(paginaTexto(QStringLiteral("Diagnóstico Presuntivo"), QStringLiteral("MemoDiagnostico")),
                         QStringLiteral("Diagnóstico Presuntivo"));
    Enfermedades = new EnfermedadesDiagnosticadas(PageControl0);
    PageControl0->addTab(Enfermedades, QStringLiteral("Enfermedades Diag."));
    PageControl0->addTab(paginaTexto(QStringLiteral("Plan de Tratamiento Propuesto"), QStringLiteral("MemoPlan")),
                         QStringLiteral("Plan de Trat. Porp."));
    PageControl0->addTab(paginaTexto(QStringLiteral("Observaciones"), QStringLiteral("MemoObservaciones")),
                         QStringLiteral("Observ."));
    raiz->insertWidget(donde, PageControl0, 1);

    auto* pie = new QHBoxLayout;
    BitBtn2 = new QPushButton(plan::imagen16(QStringLiteral("101.bmp")), QStringLiteral("Odontograma"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3
        = new QPushButton(plan::imagen16(QStringLiteral("102.bmp")), QStringLiteral("¡Expediente sin revisión!"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(plan::imagen16(QStringLiteral("36.bmp")), QStringLiteral("&Registrar Información"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The history is not stored yet: saving and the review mark have nothing to act on.
    BitBtn1->setEnabled(false);
    BitBtn3->setEnabled(false);
    pie->addWidget(BitBtn2);
    pie->addStretch();
    pie->addWidget(BitBtn3);
    pie->addWidget(BitBtn1);
    raiz->addLayout(pie);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_estado[i] = new QLabel(StatusBar1);
        m_estado[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_estado[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_estado[i]->setMinimumWidth(260);
        StatusBar1->addWidget(m_estado[i], i);
    }
    raiz->addWidget(StatusBar1);

    // The plan's add and delete follow the outer tabs here, not the questionnaire's.
    disconnect(PageControl1, &QTabWidget::currentChanged, this, nullptr);
    if (Plan1)
        Plan1->setMenuContextual(true);
    connect(PageControl0, &QTabWidget::currentChanged, this, [this] {
        PageControl0Change();
        PageControl0PageChange();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1PageChange(); });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { PageControl2PageChange(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // "Guía" keeps the questionnaire's own connection (BitBtn5Click is the same).
    // Enter walks the controls added here too.
    if (kadmo::EnterComoTab* enter = enterComoTab())
        for (QWidget* w : PageControl0->findChildren<QWidget*>())
            enter->vigilar(w);
    colores();
    mostrarDatosDelPaciente();
    resize(1010, 590);
}

// The tabs the history shares with the questionnaire show the folio's general data and
// history, as the questionnaire binds them; the history writes neither of them (the
// questionnaire is where they are taken), so they are shown read-only: nothing a user typed
// there could be lost on leaving.
void TFRM504::mostrarDatosDelPaciente()
{
    if (!DMOdonto)
        return;
    for (QWidget* t : {ui->TabSheet1, ui->TabSheet2, ui->TabSheet3})
        kadmo::enlazarControles(t, DMOdonto->DatosGenerales1);
    for (QWidget* t : {ui->TabSheet4, ui->TabSheet5, ui->TabSheet6})
        kadmo::enlazarControles(t, DMOdonto->Antecedentes1);
    for (QWidget* t : pestanasDelPaciente())
        for (QWidget* w : t->findChildren<QWidget*>())
            if (qobject_cast<kadmo::DBEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
                || qobject_cast<kadmo::DBDateEdit*>(w))
                w->installEventFilter(this);
}

QList<QWidget*> TFRM504::pestanasDelPaciente() const
{
    return {ui->TabSheet1, ui->TabSheet2, ui->TabSheet3, ui->TabSheet4, ui->TabSheet5, ui->TabSheet6};
}

void TFRM504::soloLectura()
{
    for (QWidget* t : pestanasDelPaciente()) {
        for (auto* e : t->findChildren<kadmo::DBEdit*>())
            e->setReadOnly(true);
        for (auto* m : t->findChildren<kadmo::DBMemo*>())
            m->setReadOnly(true);
        for (auto* d : t->findChildren<kadmo::DBDateEdit*>())
            d->setReadOnly(true);
        // Options and marks show their state and take no choice (nor the focus: the
        // questionnaire's check of a gender left unchosen would hold it there).
        for (QAbstractButton* b : t->findChildren<QAbstractButton*>())
            if (qobject_cast<QRadioButton*>(b) || qobject_cast<kadmo::DBCheckBox*>(b))
                b->setEnabled(false);
    }
}

bool TFRM504::eventFilter(QObject* watched, QEvent* event)
{
    // On the patient's tabs only the keys that move through them or copy act: Enter goes on
    // (the questionnaire's checks of a required value ask for what cannot be typed here) and
    // no key fills a field.
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const QList<QWidget*> tabs = pestanasDelPaciente();
        const bool delPaciente
            = w && std::any_of(tabs.begin(), tabs.end(), [w](QWidget* t) { return t->isAncestorOf(w); });
        if (delPaciente) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            if (k->key() == Qt::Key_Space || (!k->text().isEmpty() && k->text().at(0).isPrint()))
                return true;
        }
    }
    return TFRM301::eventFilter(watched, event);
}

QWidget* TFRM504::paginaAdmision()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetAdmision"));
    auto* lay = new QVBoxLayout(pagina);
    lay->setContentsMargins(4, 4, 4, 4);
    RadioGroup1->setTitle(QStringLiteral("Tipo de Admisión"));
    RadioGroup1->setParent(pagina);
    auto* fila = new QHBoxLayout;
    fila->addWidget(RadioGroup1);
    fila->addStretch();
    lay->addLayout(fila);
    PageControl1->setParent(pagina);
    lay->addWidget(PageControl1, 1);
    PageControl1->show();
    RadioGroup1->show();
    return pagina;
}

QWidget* TFRM504::paginaAparatos()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetAparatos"));
    auto* lay = new QVBoxLayout(pagina);
    lay->setContentsMargins(4, 4, 4, 4);
    PageControl2 = new QTabWidget(pagina);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    int n = 0;
    for (const Sistema& s : sistemas()) {
        ++n;
        auto* hoja = new QWidget;
        hoja->setObjectName(QStringLiteral("TabSistema%1").arg(n));
        auto* h = new QVBoxLayout(hoja);
        auto* grupo = new QGroupBox(hoja);
        auto* g = new QGridLayout(grupo);
        const int columnas = 3;
        for (int i = 0; i < s.marcas.size(); ++i) {
            auto* c = new kadmo::DBCheckBox(grupo);
            c->setObjectName(QStringLiteral("Sistema%1Marca%2").arg(n).arg(i + 1));
            c->setText(s.marcas.at(i));
            g->addWidget(c, i / columnas, i % columnas);
        }
        h->addWidget(grupo);
        auto* textos = new QGridLayout;
        for (int i = 0; i < s.textos.size(); ++i) {
            auto* l = new QLabel(s.textos.at(i), hoja);
            auto* e = edit(hoja, QStringLiteral("Sistema%1Texto%2").arg(n).arg(i + 1));
            l->setBuddy(e);
            textos->addWidget(l, i, 0);
            textos->addWidget(e, i, 1);
        }
        h->addLayout(textos);
        if (s.conNotas)
            h->addWidget(memo(hoja, QStringLiteral("Sistema%1Notas").arg(n)), 1);
        else
            h->addStretch(1);
        PageControl2->addTab(hoja, s.pestana);
    }
    lay->addWidget(PageControl2);
    return pagina;
}

QWidget* TFRM504::paginaSignosVitales()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetSignos"));
    auto* g = new QGridLayout(pagina);
    for (int i = 0; i < kSignosVitales.size(); ++i) {
        auto* l = new QLabel(kSignosVitales.at(i), pagina);
        auto* e = edit(pagina, QStringLiteral("Signo%1").arg(i + 1));
        e->setMaximumWidth(200);
        l->setBuddy(e);
        g->addWidget(l, i, 0);
        g->addWidget(e, i, 1);
    }
    g->setColumnStretch(2, 1);
    g->setRowStretch(kSignosVitales.size(), 1);
    return pagina;
}

QWidget* TFRM504::paginaRadiografia()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("TabSheetRadiografia"));
    auto* g = new QGridLayout(pagina);
    for (int i = 0; i < kCuadrantes.size(); ++i) {
        auto* caja = new QGroupBox(kCuadrantes.at(i), pagina);
        auto* l = new QVBoxLayout(caja);
        l->addWidget(memo(caja, QStringLiteral("Cuadrante%1").arg(i + 1)));
        g->addWidget(caja, i / 2, i % 2);
    }
    return pagina;
}

QWidget* TFRM504::paginaTexto(const QString& titulo, const QString& nombre)
{
    auto* pagina = new QWidget;
    auto* l = new QVBoxLayout(pagina);
    auto* etiqueta = new QLabel(titulo, pagina);
    auto* m = memo(pagina, nombre);
    etiqueta->setBuddy(m);
    l->addWidget(etiqueta);
    l->addWidget(m, 1);
    return pagina;
}

// The outer tabs take the style's selection colour, the two inner tab sets its even rows', the
// second part of the status line its own colour. The sheets go on the tab bars themselves: a
// sheet on a tab widget is inherited by every control of its pages, which then all go through
// the style-sheet style when they are polished and drawn (a third of the window's opening).
void TFRM504::colores()
{
    if (!FRM000)
        return;
    const auto& estilo = FRM000->StyleKadmo;
    PageControl0->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { background: %1; }").arg(enCss(estilo.KadmoSelect)));
    for (QTabWidget* t : {PageControl1, PageControl2})
        t->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; margin-right: 1px; "
                                                  "border: 1px solid palette(mid); border-bottom: none; "
                                                  "background: palette(button); }"
                                                  "QTabBar::tab:selected { background: %1; }")
                                       .arg(enCss(estilo.KadmoEven)));
    m_estado[1]->setStyleSheet(QStringLiteral("color: %1;").arg(enCss(estilo.KadmoColor)));
}

void TFRM504::FormCreate()
{
    // The questionnaire's creation ran; here there is no student panel and no student list.
    BitBtn6->setToolTip(kFiltroActivar);
    BitBtn6->setIcon(plan::imagen16(QStringLiteral("40.bmp")));
    PageControl0->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);
    PageControl0PageChange();
    if (Plan1)
        Plan1->RefrescarMenu();
}

int TFRM504::pestana(const QString& titulo) const
{
    for (int i = 0; i < PageControl0->count(); ++i)
        if (PageControl0->tabText(i) == titulo)
            return i;
    return -1;
}

QString TFRM504::estado(int parte) const { return parte >= 0 && parte < 2 ? m_estado[parte]->text() : QString(); }

// ---------------------------------------------------------------- tabs and status line

void TFRM504::PageControl0Change()
{
    // The plan's add and delete wait for the next load or the end of a row's edit.
    if (Plan1 && !m_cargando)
        Plan1->PageControl1Change(false);
}

void TFRM504::PageControl0PageChange()
{
    const int i = PageControl0->currentIndex();
    m_estado[1]->clear();
    m_estado[0]->setText(TextosPestanas.value(i));
    if (i == 0)
        PageControl1PageChange();
    else if (i == 1)
        PageControl2PageChange();
}

void TFRM504::PageControl1PageChange() { m_estado[1]->setText(TextosAdmision.value(PageControl1->currentIndex())); }

void TFRM504::PageControl2PageChange() { m_estado[1]->setText(TextosAparatos.value(PageControl2->currentIndex())); }

// ---------------------------------------------------------------- the questionnaire's steps, here

void TFRM504::SpeedButton1Click() { BitBtn6Click(); }

void TFRM504::BitBtn6Click()
{
    TFRM301::SpeedButton1Click();
    const bool filtrando = BitBtn6->toolTip() != kFiltroActivar;
    BitBtn6->setIcon(plan::imagen16(filtrando ? QStringLiteral("41.bmp") : QStringLiteral("40.bmp")));
}

// The type of admission is only shown here.
void TFRM504::RadioGroup1Click() {}

// The questionnaire's moves between its tabs do not happen in the history.
void TFRM504::irATab(int) {}

bool TFRM504::revisaGenero(const QString& a) const { return a == QLatin1String("AL") || a == QLatin1String("MA"); }

bool TFRM504::cargaAlElegir(const QString&) const { return true; }

// Only the patient's data: the history's tabs from "Aparatos y Sist." to "Plan de Trat. Porp."
// and the type of admission are closed; no banner.
void TFRM504::bloquearAutorizada(bool bloqueada, const QString&)
{
    for (int t = 1; t <= 6 && t < PageControl0->count(); ++t)
        PageControl0->widget(t)->setEnabled(!bloqueada);
    RadioGroup1->setEnabled(!bloqueada);
}

void TFRM504::trasNulos()
{
    // The load put the rows in edit with the questionnaire's defaults (the workstation's city):
    // the history shows them as they are stored.
    for (kadmo::Dataset* ds : {DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1})
        if (ds->state() == kadmo::DatasetState::Edit || ds->state() == kadmo::DatasetState::Insert)
            ds->cancel();
    kadmo::refrescarControles(ui->PageControl1);
    soloLectura();
    vaciarHistoria();
    if (Plan1)
        Plan1->RefrescarMenu();
    // The focus goes to "Género" next: its tab is shown, the plan just read kept as it is.
    m_cargando = true;
    PageControl0->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);
    m_cargando = false;
}

// Nothing typed for the previous folio stays on the history's own tabs (those of the patient
// show the folio's rows).
void TFRM504::vaciarHistoria()
{
    const QList<QWidget*> delPaciente = pestanasDelPaciente();
    auto propio = [&](QWidget* w) {
        return std::none_of(delPaciente.begin(), delPaciente.end(), [w](QWidget* t) { return t->isAncestorOf(w); });
    };
    for (auto* e : findChildren<kadmo::DBEdit*>())
        if (e != Edit1 && propio(e))
            e->clear();
    for (auto* m : findChildren<kadmo::DBMemo*>())
        if (propio(m))
            m->clear();
    for (auto* c : findChildren<kadmo::DBCheckBox*>())
        if (propio(c))
            c->setChecked(false);
    for (auto* g : findChildren<DBRadioGroup*>())
        if (g != RadioGroup1 && propio(g))
            g->setItemIndex(-1);
    for (auto* d : findChildren<kadmo::DBDateEdit*>())
        if (d != DateEdit1 && propio(d))
            d->setFecha(QDate());
}

// ---------------------------------------------------------------- the bottom buttons

void TFRM504::BitBtn2Click()
{
    if (FRM504_1)
        kadmo::Modal::exec(FRM504_1);
    else
        ventanas::mostrarDialogo(QStringLiteral("FRM504_1"), QStringLiteral("Odontograma"));
}

void TFRM504::BitBtn5Click() { BitBtnGuiaClick(); }
