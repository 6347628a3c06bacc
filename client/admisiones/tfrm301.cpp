/*
 * Runs the window of the admission questionnaire: a folio is typed or picked, its rows are opened
 * in edit, the user fills the tabs, and the bottom buttons register, authorise, assign a student
 * or open the urgent case. The bound controls work on datasets of DMOdonto, the same ones that
 * admisiones::registrar and autorizar save. Ban is true only while a folio is fully loaded; with
 * it off, the checks stay silent and follow-up texts are not erased. m_base holds the rows as
 * loaded, so that closing can tell typed work from values the load wrote. A successful save ends
 * in a fresh load.
 */
#include "client/admisiones/tfrm301.h"

#include "client/admisiones/plantratamiento.h"
#include "client/admisiones/registroadmision.h"
#include "client/admisiones/tfrm301_1.h"
#include "client/admisiones/tfrm301_2.h"
#include "client/admisiones/tfrm301_3.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/cierreconcaptura.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include "client/admisiones/tfrm301r.h"
#include "ui_tfrm301.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

using kadmo::Dataset;
using kadmo::DatasetState;
using kadmo::DBEdit;
using kadmo::DBMaskEdit;
using kadmo::DBRadioGroup;
using kadmo::Messages;

namespace {

// These two texts also carry a state: SpeedButton1Click compares the button's tool tip with
// kFiltroActivar to know that the filter is off. The tool tip set in the form must therefore match
// it letter by letter, or the first click takes the other branch.
const QString kFiltroActivar = QStringLiteral("Activar Filro de Busqueda");
const QString kFiltroDesactivar = QStringLiteral("Desactivar Filtro de Busqueda");
const QString kGeneroObligatorio = QStringLiteral("Género es campo obligatorio, vuelva a intentar");
const QString kFolioDeLaLista
    = QStringLiteral("Escriba el folio de la admisión con números, o abra la lista con F4 y elija la admisión.");
const QString kBanner = QStringLiteral("Esta admisión se encuentra autorizada, solo puede modificar Datos del Paciente."
                                       "  Expediente: ");
const QString kRojo = QStringLiteral("color: rgb(200, 0, 0);");

// The required values of "Registrar", in the order the questionnaire asks them.
const QStringList kRequeridosGenerales
    = {"PACIENTE", "SEXO",      "TIPOPACIENTE", "FECHA_NAC",  "DOMICILIO", "COLONIA",    "CIUDAD",
       "EDAD",     "TELEFONO1", "ENEMERGENCIA", "PARENTESCO", "OCUPACION", "MOTIVOCONS", "RECOMENDADOPOR"};
const QStringList kRequeridosAntecedentes = {"HEREDO_FAM",   "NOPATOLOGICOS",    "HARECIBIDOAD", "LUGAR",
                                             "COND_DIENTES", "COND_TEJ_BLANDOS", "HABITO_CEP",   "TARTARO"};
// Null rather than empty is what counts for these.
const QStringList kRequeridosPorNulo = {"TIPOPACIENTE", "FECHA_NAC", "EDAD", "TELEFONO1"};

// Needs FRM000 to exist. acceso tests that before it calls this.
LoginContext& login() { return FRM000->Login; }

// Any read of the database that fails while the window works: the user is told in Spanish,
// the driver's words go behind the details.
template <class F>
bool sinFalla(const QString& texto, F&& f)
{
    // The result tells the caller whether to go on. What `f` did before it threw is not undone
    // here, which is why CargarFolio clears the window after a false.
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Messages::failure(texto, QString::fromUtf8(e.what()));
        return false;
    }
}

void ponerRojo(QLabel* etiqueta, bool rojo)
{
    if (etiqueta)
        etiqueta->setStyleSheet(rojo ? kRojo : QString());
}

const QString kAdmisionSinRegistrar = QStringLiteral("Los cambios de la admisión no se han registrado.");
const QString kRegistroSinGrabar = QStringLiteral("El registro del plan de tratamiento que edita no se ha grabado.");

QVariantList valoresDe(const Dataset* ds)
{
    // Only the stored columns are copied, in field order, so two lists taken from the same dataset
    // can be compared position by position.
    QVariantList v;
    for (const kadmo::Field* f : ds->fields())
        if (f->kind() == kadmo::FieldKind::Data)
            v << f->value();
    return v;
}

// A box emptied by the user leaves a null where the row had an empty text.
bool mismoValor(const QVariant& a, const QVariant& b)
{
    // Null and "" count as the same empty value, so null against "" is no change while "" against
    // "A" is one. A zero is not empty: null against 0 is a change.
    auto vacio
        = [](const QVariant& v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
    if (vacio(a) || vacio(b))
        return vacio(a) && vacio(b);
    return a == b;
}

} // namespace

// With filter 3, 7 days and today 10 March the list starts on 3 March. The days are held between 0
// and 100, so 250 reaches back 100 days and a negative number means today. Filter 1 starts today;
// every other value leaves the dates open, and only filter 2 narrows the list to authorised
// admissions.
FiltroAdmisiones filtroAdmisiones(int filtroAdm, int dias, const QDate& hoy)
{
    FiltroAdmisiones f;
    // Date zero of the system: no lower bound.
    f.desde = QDate(1899, 12, 30);
    if (filtroAdm == 1)
        f.desde = hoy;
    else if (filtroAdm == 3)
        f.desde = hoy.addDays(-std::clamp(dias, 0, 100));
    f.soloAutorizadas = filtroAdm == 2;
    return f;
}

// ---------------------------------------------------------------- construction

TFRM301::TFRM301(QWidget* parent) : TFRM301(parent, true) {}

// The order of the steps matters: the plan grid must exist before conectar and FormCreate run,
// because clearing the window also clears the grid. With `conDatos` false the tabs and the bottom
// panel stay unbound, while the list still gets its dataset. Without DMOdonto the window is built
// with no plan grid and no bindings. The window deletes itself when it closes, so nobody may keep
// a plain pointer to it beyond that.
TFRM301::TFRM301(QWidget* parent, bool conDatos) : QWidget(parent), ui(std::make_unique<Ui::TFRM301>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FRM301"));
    setAttribute(Qt::WA_DeleteOnClose);
    Edit1 = ui->Edit1;
    DateEdit1 = ui->DateEdit1;
    ComboBox1 = ui->ComboBox1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    RadioGroup2 = ui->RadioGroup2;
    Panel5 = ui->Panel5;
    DateEdit1->setReadOnly(true);
    // The age is worked out from the birth date in DBDateEdit1Exit and is not typed, so its box is
    // passed over by the focus.
    ui->DBEDAD->setFocusPolicy(Qt::NoFocus);
    if (DMOdonto)
        ponerPlan();
    enlazar(conDatos);
    ordenDeTabulacion();
    conectar();
    FormCreate();
}

TFRM301::~TFRM301()
{
    // What the controls and the focus do as the window comes apart (the box with the focus
    // hands it on as it goes) is no move of the user's: none of the window's handlers runs on
    // what is left of it.
    Ban = false;
    QObject::disconnect(qApp, nullptr, this, nullptr);
    if (DMOdonto)
        for (Dataset* ds : {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1,
                            DMOdonto->AdmisionUrgente1, DMOdonto->PlanTratamiento1, DMOdonto->CargarAdmisiones})
            QObject::disconnect(ds, nullptr, this, nullptr);
    // The child controls are destroyed by the base class, after this body has run and the members
    // of the window are gone. A signal they send at that moment would otherwise reach a handler
    // that uses those members.
    for (QObject* o : findChildren<QObject*>())
        QObject::disconnect(o, nullptr, this, nullptr);
}

QWidget* TFRM301::panelPlan() const { return ui->PanelPlan; }

// Bound controls are found by object name, "DB" plus the column: control("TIPO") finds DBTIPO. A
// control renamed in the form gives null here, and several callers use the result without testing
// it.
QWidget* TFRM301::control(const QString& columna) const { return findChild<QWidget*>(QStringLiteral("DB") + columna); }

void TFRM301::previewReport()
{
    if (FRM301R)
        FRM301R->Previsualizar();
}

bool TFRM301::printerSetup() { return FRM301R && FRM301R->ConfigurarImpresora(); }

QString TFRM301::acceso() { return FRM000 ? QString(login().Acceso) : QString(); }

// Tabs 1 to 3 edit the general data, 4 to 6 the history, the bottom panel the admission.
void TFRM301::enlazar(bool conDatos)
{
    if (!DMOdonto)
        return;
    if (conDatos) {
        for (QWidget* t : {ui->TabSheet1, ui->TabSheet2, ui->TabSheet3})
            kadmo::enlazarControles(t, DMOdonto->DatosGenerales1);
        for (QWidget* t : {ui->TabSheet4, ui->TabSheet5, ui->TabSheet6})
            kadmo::enlazarControles(t, DMOdonto->Antecedentes1);
        kadmo::enlazarControles(ui->Panel7, DMOdonto->Admision1);
    }

    // The list is bound whatever `conDatos` says; its rows arrive only when CargarAdmision opens
    // the dataset.
    ComboBox1->setDataset(DMOdonto->CargarAdmisiones, QStringLiteral("FOLIO"));
    ComboBox1->setColumnas({"FOLIO", "FECHA_NAC", "PATERNO", "MATERNO", "PACIENTE", "STATUS"},
                           {"Folio", "Fecha Nac.", "Apellido Paterno", "Apellido Materno", "Paciente", "Status"},
                           {60, 85, 130, 130, 150, 50});
}

// Tab 7: the plan grid the clinical history shares; the window learns its rows and its edits.
void TFRM301::ponerPlan()
{
    Plan1 = new PlanTratamiento(ui->PanelPlan);
    Plan1->setObjectName(QStringLiteral("Plan1"));
    ui->PanelPlan->layout()->setContentsMargins(0, 0, 0, 0);
    ui->PanelPlan->layout()->addWidget(Plan1);
    // `plan` is the set of functions through which the rest of the window reaches the grid. Any of
    // them may be empty, as when DMOdonto was missing at construction, so callers test each one
    // and have a fallback or do nothing.
    plan.filas = [this] { return Plan1->registros(); };
    plan.abrir = [this] {
        // The same rule as `bloqueada` in cargarFolio: an authorised admission under the
        // "gubernamental" setting. Both have to change together, or the grid and the tabs would
        // disagree about what is locked.
        const bool bloqueado = status() == QLatin1String("AU")
                               && liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"));
        Plan1->abrir(DMOdonto->Admision1->fieldByName(QStringLiteral("FOLIO")).asInteger(), bloqueado);
    };
    plan.cancelarEdicion = [this] {
        // The button is enabled only while there is something to cancel, so calling this with no
        // row in edit does nothing.
        if (Plan1->SpeedButton4->isEnabled())
            Plan1->SpeedButton4Click();
    };
    // Nothing to do, because `abrir` already hands the lock to the grid together with the folio.
    plan.bloquear = [](bool) {};
    plan.enfocar = [this] { Plan1->SpeedButton1->setFocus(); };
    // One saved plan row is enough to offer "Registrar", even with required values still missing;
    // Nulos is not asked here.
    connect(Plan1, &PlanTratamiento::registroGrabado, this, [this] {
        if (DMOdonto->Admision1->active())
            BitBtn1->setEnabled(true);
    });
    // Ban1 means that a plan row is being edited. sinGuardar mentions such a row, and closing the
    // window or pressing "Registrar" cancels it.
    connect(Plan1, &PlanTratamiento::edicionCambiada, this, [this](bool editando) { Ban1 = editando; });
    // The plan has to be the last tab: the grid learns whether it is in view by comparing the
    // index with the count less one.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this,
            [this](int i) { Plan1->PageControl1Change(i == ui->PageControl1->count() - 1); });
}

void TFRM301::mostrarCampos() { kadmo::refrescarControles(this, {DateEdit1, ui->RadioGroup1}); }

// The road through the questionnaire as the keyboard walks it, tab by tab.
void TFRM301::ordenDeTabulacion()
{
    const QStringList orden = {"Edit1",
                               "ComboBox1",
                               "RadioGroup1",
                               "RadioGroup2",
                               "DBDateEdit1",
                               "DBPATERNO",
                               "DBMATERNO",
                               "DBPACIENTE",
                               "DBDOMICILIO",
                               "DBCOLONIA",
                               "DBCIUDAD",
                               "DBCOD_POSTAL",
                               "DBTELEFONO1",
                               "DBCURP",
                               "DBESTADOCIVIL",
                               "DBMEDICO",
                               "DBTELMEDICO",
                               "DBENEMERGENCIA",
                               "DBPARENTESCO",
                               "DBTELEMERGENCIA",
                               "DBPADRETUTOR",
                               "DBTELPADRE",
                               "RadioGroup4",
                               "DBOTRAOCUPACION",
                               "RadioGroup5",
                               "DBOTROMOTIVO",
                               "RadioGroup6",
                               "DBOTRARECOMENDACION",
                               "DBHEREDO_FAM",
                               "DBNOPATOLOGICOS",
                               "DBAPARATODIGESTIVO",
                               "DBDIFRESPIRATORIA",
                               "DBCARDIOPATIAS",
                               "DBFIEBREREUMATICA",
                               "DBHEMORRAGIA",
                               "DBHIPORTENSION",
                               "DBHIPERTENSION",
                               "DBHEPATITIS",
                               "DBTABAQUISMO",
                               "DBPADRENALES",
                               "DBDIABETES",
                               "DBNEUROSICOLOGICAS",
                               "DBDROGADICCION",
                               "DBALCOHOLISMO",
                               "DBHIPERTIROIDISMO",
                               "DBHIPOTIROIDISMO",
                               "RadioGroup7",
                               "DBESPECIFIQUE",
                               "DBANESTESIA",
                               "DBMEDICAMENTO",
                               "DBAG_FISICOAMB",
                               "DBOTRALERGIA",
                               "RadioGroup8",
                               "DBTIPO",
                               "DBTIPOMEDICAMENTO",
                               "RadioGroup9",
                               "DBCUALTOMA",
                               "DBDOSIS",
                               "RadioGroup10",
                               "DBCUALESMED",
                               "RadioGroup11",
                               "DBCUALANALGECICO",
                               "DBSIGNOSVITALES",
                               "DBNIVELGLUCOSA",
                               "DBPADECIMIENTOACTUAL",
                               "BitBtnGuia",
                               "RadioGroup12",
                               "RadioGroup13",
                               "RadioGroup14",
                               "RadioGroup16",
                               "RadioGroup15",
                               "DBOTROLUGAR",
                               "RadioGroup17",
                               "BitBtn1",
                               "BitBtn2",
                               "BitBtn3",
                               "BitBtn4"};
    // The chain is built pair by pair, each control placed after the previous one, so the names
    // must be walked in the order of the list. A name that the form lacks is skipped and the chain
    // closes over the gap.
    QWidget* anterior = nullptr;
    for (const QString& nombre : orden) {
        QWidget* w = findChild<QWidget*>(nombre);
        if (!w)
            continue;
        // Some entries do not take the focus themselves: a radio group stands for each of its
        // buttons and a look-up combo for its line edit, and these parts are what go into the
        // chain.
        QList<QWidget*> partes;
        if (auto* g = qobject_cast<DBRadioGroup*>(w)) {
            for (int i = 0; i < g->count(); ++i)
                partes << g->boton(i);
        } else if (auto* lc = qobject_cast<kadmo::LookupCombo*>(w)) {
            partes << lc->lineEdit();
        } else {
            partes << w;
        }
        for (QWidget* p : partes) {
            if (anterior)
                QWidget::setTabOrder(anterior, p);
            anterior = p;
        }
    }
}

void TFRM301::conectar()
{
    Edit1->installEventFilter(this);
    connect(ComboBox1, &kadmo::LookupCombo::closeUp, this, [this] { ComboBox1CloseUp(); });
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ui->RadioGroup1, &DBRadioGroup::clicked, this, [this] { RadioGroup1Click(); });
    connect(RadioGroup2, &DBRadioGroup::clicked, this, [this] { RadioGroup2Click(); });
    connect(ui->RadioGroup4, &DBRadioGroup::clicked, this, [this] { RadioGroup4Click(); });
    connect(ui->RadioGroup5, &DBRadioGroup::clicked, this, [this] { RadioGroup5Click(); });
    connect(ui->RadioGroup6, &DBRadioGroup::clicked, this, [this] { RadioGroup6Click(); });
    for (DBRadioGroup* g : {ui->RadioGroup7, ui->RadioGroup8, ui->RadioGroup9, ui->RadioGroup10, ui->RadioGroup11})
        connect(g, &DBRadioGroup::clicked, this, [this, g] { RespuestaSiNoClick(g); });
    connect(ui->RadioGroup15, &DBRadioGroup::clicked, this, [this] { RadioGroup15Click(); });
    connect(ui->RadioGroup17, &DBRadioGroup::clicked, this, [this] { RadioGroup17Click(); });
    connect(ui->DBDateEdit1, &kadmo::DBDateEdit::cerrado, this, [this] { DBDateEdit1Exit(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(ui->BitBtnGuia, &QPushButton::clicked, this, [this] { BitBtnGuiaClick(); });
    // The type of patient follows the data (the age rule, a load) and colours the guardian.
    if (DMOdonto)
        for (auto senal : {&Dataset::afterOpen, &Dataset::afterScroll})
            connect(DMOdonto->DatosGenerales1, senal, this, [this] { RadioGroup3Change(); });
    for (QRadioButton* b : ui->RadioGroup3->findChildren<QRadioButton*>())
        connect(b, &QRadioButton::toggled, this, [this] { RadioGroup3Change(); });
    // "Género": entering makes its caption bold, leaving checks it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* ahora) {
        // The focus lies on a button inside the group, hence the test by ancestor. Going from one
        // option to another makes both values true and counts neither as entering nor as leaving.
        const bool estaba = antes && RadioGroup2->isAncestorOf(antes);
        const bool esta = ahora && RadioGroup2->isAncestorOf(ahora);
        if (esta && !estaba)
            RadioGroup2Enter();
        // Only a move to another control of this window is leaving it (not a box shown).
        else if (estaba && !esta && ahora && isAncestorOf(ahora))
            RadioGroup2Exit();
    });
    for (QWidget* w : {control("HEREDO_FAM"), control("NOPATOLOGICOS")})
        w->installEventFilter(this);
    for (DBRadioGroup* g : {ui->RadioGroup7, ui->RadioGroup8, ui->RadioGroup9, ui->RadioGroup10, ui->RadioGroup11})
        for (QWidget* w : marcasDe(g))
            w->installEventFilter(this);
    m_enter = kadmo::EnterComoTab::instalar(this, [this](QWidget* w) { return alPresionarEnter(w); });
}

// ---------------------------------------------------------------- creation and lifetime

void TFRM301::FormCreate()
{
    Edit1->clear();
    LimpiarAdmision();
    const QString a = acceso();
    // These three kinds of access see the list and its filter button; the rest have the folio box
    // alone. If the list cannot be read, the user is told and the window opens all the same,
    // because a folio can still be typed.
    const bool lista = a == QLatin1String("MA") || a == QLatin1String("AM") || a == QLatin1String("CA");
    if (lista)
        sinFalla(QStringLiteral("No se pudo leer la lista de admisiones de la base de datos."),
                 [this] { CargarAdmision(); });
    ComboBox1->setVisible(lista);
    ui->SpeedButton1->setVisible(lista);
    ui->Panel7->setVisible(liveSettings().flag(QStringLiteral("Expedientes"), QStringLiteral("guardar")));
    BitBtn3->setVisible(liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado")));
    // Whoever sees the list as well as the box works side by side with both; the list stands
    // first for teachers.
    if (a == QLatin1String("MA"))
        ComboBox1->raise();
    else
        Edit1->raise();
}

void TFRM301::FormActivate()
{
    // "AM" also sees the list but starts in the folio box. The visibility test is true only for a
    // window already on screen, one reason why showEvent leaves this call for later.
    const QString a = acceso();
    if ((a == QLatin1String("MA") || a == QLatin1String("CA")) && ComboBox1->isVisible())
        ComboBox1->setFocus();
    else
        Edit1->setFocus();
}

void TFRM301::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The quick registration's hand-over opens the window and loads its folio at once: the
    // focus stays where that load put it.
    const int cargas = m_cargas;
    // m_cargas goes up with each load attempted. If it was 0 when the window was shown and a load
    // has made it 1 by the time the timer fires, the focus is left alone. Tying the timer to
    // `this` keeps it from firing on a window already destroyed.
    QTimer::singleShot(0, this, [this, cargas] {
        if (m_cargas == cargas)
            FormActivate();
    });
}

void TFRM301::closeEvent(QCloseEvent* event)
{
    // Every road out comes here (the frame's close, Ctrl+F4, another work window opened):
    // typed work is not lost unasked. A program told to end goes without asking.
    if (!kadmo::AppControl::terminated() && !ventanas::cerrarConCaptura(sinGuardar())) {
        // Ignoring the event keeps the window open with its rows still in edit, so the user goes
        // on where he was.
        event->ignore();
        return;
    }
    // Off before anything is cancelled, so that focus moves and option changes caused by the
    // clean-up raise no question about gender or required values.
    Ban = false;
    // What was not registered is not kept for the next window.
    if (Ban1 && plan.cancelarEdicion)
        plan.cancelarEdicion();
    m_base.clear();
    if (DMOdonto)
        for (Dataset* ds :
             {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1, DMOdonto->AdmisionUrgente1})
            ds->cancel();
    QWidget::closeEvent(event);
}

void TFRM301::tomarBase(Dataset* ds)
{
    // Remembers the row as it stands now; cambiado measures the user's typing against this copy.
    // It must run after the program has put its own values in, or those would pass for typed work.
    // A dataset out of edit loses its copy, so that one of an earlier folio cannot be compared
    // with this one.
    if (ds->active() && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert))
        m_base.insert(ds, valoresDe(ds));
    else
        m_base.remove(ds);
}

// A row not in edit holds nothing unsaved: every post is written at once.
bool TFRM301::cambiado(Dataset* ds) const
{
    if (!ds->active())
        return false;
    // Changes still waiting to be sent count as unsaved, even when the row itself is no longer in
    // edit.
    if (ds->updatesPending())
        return true;
    if (ds->state() != DatasetState::Edit && ds->state() != DatasetState::Insert)
        return false;
    const auto base = m_base.constFind(ds);
    // Without a copy to compare with, a row being inserted is taken as unsaved, and one in edit is
    // judged by the dataset's own mark.
    if (base == m_base.cend())
        return ds->state() == DatasetState::Insert || ds->modified();
    const QVariantList ahora = valoresDe(ds);
    // A different number of columns means the dataset was opened in another shape since the copy
    // was taken. The answer is then the cautious one, that there is something to lose.
    if (ahora.size() != base->size())
        return true;
    for (int i = 0; i < ahora.size(); ++i)
        if (!mismoValor(ahora.at(i), base->at(i)))
            return true;
    return false;
}

QString TFRM301::sinGuardar() const
{
    // The result is the text shown when the window is closed; an empty one means that nothing
    // would be lost. Both sentences can appear together, joined by a blank.
    if (!DMOdonto)
        return {};
    bool admision = false;
    for (Dataset* ds :
         {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1, DMOdonto->AdmisionUrgente1})
        admision = admision || cambiado(ds);
    // What is typed and not in the row yet: a phone typed in part, a date not taken.
    for (DBMaskEdit* e : findChildren<DBMaskEdit*>())
        admision = admision || (e->dataset() && e->dataset()->active() && e->isModified() && e->incompleto());
    // DateEdit1 is left out because it only shows the admission date and has nothing typed in it.
    for (kadmo::DBDateEdit* d : findChildren<kadmo::DBDateEdit*>())
        admision = admision || (d != DateEdit1 && d->tecleando() && !d->tecleado().isEmpty());
    QStringList partes;
    if (admision)
        partes << kAdmisionSinRegistrar;
    // With a grid present, a plan row in edit is reported only if something was really entered.
    // Without the grid there is nobody to ask, so the edit alone is enough.
    if (Ban1 && (!Plan1 || Plan1->capturaPendiente()))
        partes << kRegistroSinGrabar;
    return partes.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------- the list of admissions

void TFRM301::CargarAdmision()
{
    const int dias = liveSettings().number(QStringLiteral("Admisiones"), QStringLiteral("dias"), 0);
    // Without the main window the filter is 0, which puts no lower bound on the date.
    const FiltroAdmisiones f = filtroAdmisiones(FRM000 ? FRM000->FiltroAdm : 0, dias, kadmo::Clock::today());
    Dataset* lista = DMOdonto->CargarAdmisiones;
    // The restriction to authorised admissions is the dataset's own filter, switched on or off at
    // each load so that an earlier choice does not linger. The date and the centre travel as
    // parameters of the query.
    lista->setFiltered(f.soloAutorizadas);
    lista->reopen({{QStringLiteral("FECHA"), f.desde}, {QStringLiteral("CENT"), QString(login().Cent)}});
    ComboBox1->limpiarFiltro();
}

void TFRM301::ComboBox1CloseUp()
{
    Dataset* lista = DMOdonto->CargarAdmisiones;
    if (!lista->active() || lista->isEmpty())
        return;
    // The folio goes through Edit1 because CargarFolio reads it from there. Where cargaAlElegir
    // says no, choosing a row only fills the box and Enter does the loading.
    Edit1->setText(lista->fieldByName(QStringLiteral("FOLIO")).asString());
    if (cargaAlElegir(acceso()))
        CargarFolio();
}

void TFRM301::enterEnLista()
{
    const QString texto = ComboBox1->text().trimmed();
    if (texto.isEmpty())
        return;
    bool numero = false;
    // Text that is not a number, or one too large for an int, leaves `numero` false; zero and
    // negatives are refused by the second half of the test.
    const int folio = texto.toInt(&numero);
    if (!numero || folio <= 0) {
        Messages::information(kFolioDeLaLista);
        ComboBox1->setFocus();
        return;
    }
    // A folio the list shows is chosen as choosing its row in the list does; one it does not
    // show (another day, another filter) is written into the folio box, as if typed there.
    Dataset* lista = DMOdonto->CargarAdmisiones;
    if (lista->active() && lista->locate(QStringLiteral("FOLIO"), folio)) {
        ComboBox1->elegirActual();
    } else {
        Edit1->setText(QString::number(folio));
        if (cargaAlElegir(acceso()))
            CargarFolio();
    }
    // Whoever only writes the folio by the list loads it from the box with Enter.
    if (!cargaAlElegir(acceso()))
        Edit1->setFocus();
}

// Decides whether picking a folio loads it at once. "AL" and "CA" do so; "MA" does only while the
// list's box holds text. Any other access, "AM" included, confirms with Enter in the folio box.
bool TFRM301::cargaAlElegir(const QString& a) const
{
    return a == QLatin1String("AL") || a == QLatin1String("CA")
           || (a == QLatin1String("MA") && !ComboBox1->text().isEmpty());
}

void TFRM301::SpeedButton1Click()
{
    if (ui->SpeedButton1->toolTip() == kFiltroActivar) {
        ComboBox1->setFiltroColumnas(true);
        ui->SpeedButton1->setToolTip(kFiltroDesactivar);
    } else {
        ComboBox1->limpiarFiltro();
        ComboBox1->setFiltroColumnas(false);
        ui->SpeedButton1->setToolTip(kFiltroActivar);
    }
    ComboBox1->setFocus();
}

// ---------------------------------------------------------------- the folio

bool TFRM301::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == Edit1) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                Edit1KeyDown(Qt::Key_Return);
                return true;
            }
            // Digits and backspace only; keys that type nothing (arrows, Tab) move as ever.
            const QString t = k->text();
            // "7" passes and "a" is swallowed, while a key whose text is a control character, such
            // as Backspace, goes through. Text can still arrive without a key press, for instance
            // pasted with the mouse, so CargarFolio tests the number again.
            if (!t.isEmpty() && t.at(0).isPrint() && !(t.size() == 1 && t.at(0).isDigit()))
                return true;
            return false;
        }
        if (watched == control(QStringLiteral("HEREDO_FAM")) || watched == control(QStringLiteral("NOPATOLOGICOS"))) {
            auto* e = static_cast<DBEdit*>(watched);
            // The first key pressed in an empty box writes the standard text and selects it, and
            // then the key itself is let through. A letter therefore replaces the whole text,
            // while Tab leaves it in place. Nothing is written during a load, when Ban is off, nor
            // in a locked box.
            if (Ban && !e->isReadOnly() && e->field() && e->field()->asString().isEmpty()) {
                // "Sin datos patológicos" unless the user types his own text over it.
                e->field()->setValue(QStringLiteral("S.D.P."));
                e->refrescar();
                e->selectAll();
            }
            return false;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // A follow-up of a yes/no group is read-only while its group holds "No".
        for (DBRadioGroup* g : {ui->RadioGroup7, ui->RadioGroup8, ui->RadioGroup9, ui->RadioGroup10, ui->RadioGroup11})
            if (marcasDe(g).contains(static_cast<QWidget*>(watched))) {
                // Option 1 is "No". Text boxes become read-only and check boxes are disabled;
                // their contents are left as they are here, since erasing belongs to
                // RespuestaSiNoClick.
                const bool no = g->itemIndex() == 1;
                if (auto* e = qobject_cast<DBEdit*>(watched))
                    e->setReadOnly(no);
                else
                    static_cast<QWidget*>(watched)->setEnabled(!no);
            }
    }
    return QWidget::eventFilter(watched, event);
}

void TFRM301::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    Key = 13;
    // An empty box is no folio, as "0" is.
    const QString t = Edit1->text().trimmed();
    if (!t.isEmpty() && t != QLatin1String("0"))
        CargarFolio();
    Key = 0;
}

// With no admission open the result is empty, which callers comparing with "AU" read as not
// authorised.
QString TFRM301::status() const
{
    Dataset* a = DMOdonto->Admision1;
    return a->active() && !a->isEmpty() ? a->fieldByName(QStringLiteral("STATUS")).asString() : QString();
}

int TFRM301::filasPlan() const
{
    // The grid's own count is preferred; the dataset serves only where no grid was set. A closed
    // dataset counts as no rows.
    if (plan.filas)
        return plan.filas();
    Dataset* p = DMOdonto->PlanTratamiento1;
    return p->active() ? p->recordCount() : 0;
}

void TFRM301::LimpiarAdmision()
{
    // Goes off before the rest: resetting options and closing datasets can set handlers going, and
    // with Ban on they could warn the user or erase fields of the row that is about to leave.
    Ban = false;
    Ban1 = false;
    m_generoAvisado = false;
    m_fechaNacAvisada = false;
    admisiones::dialogoUrgente().Ban = false;
    ui->Panel6->hide();
    BitBtn1->setEnabled(false);
    BitBtn1->setText(QStringLiteral("Registrar"));
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    BitBtn4->setEnabled(false);
    ui->Panel7->setVisible(acceso() == QLatin1String("MA")
                           && liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado")));
    if (plan.bloquear)
        plan.bloquear(false);
    if (FRM301_3)
        FRM301_3->Ban = false;
    // The copies belong to the rows being closed. Kept, they would be compared with the next
    // folio's values and report changes nobody made.
    m_base.clear();
    if (!DMOdonto)
        return;
    if (Plan1)
        Plan1->limpiar();
    for (Dataset* ds :
         {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1, DMOdonto->PlanTratamiento1}) {
        // Cancelled before closing, so that unfinished edits of the old folio are dropped and not
        // carried into the close. AdmisionUrgente1 is absent from this list; cargarFolio cancels
        // it itself according to the type of the next admission.
        ds->cancel();
        ds->close();
    }
    DateEdit1->setFecha(QDate());
    ui->RadioGroup1->setItemIndex(-1);
}

void TFRM301::CargarFolio()
{
    if (Edit1->text().trimmed() == QLatin1String("0"))
        return;
    bool ok = false;
    const int folio = Edit1->text().trimmed().toInt(&ok);
    if (!ok || folio <= 0)
        return;
    // Counted before the load and whatever its outcome, so that showEvent leaves the focus alone
    // after a failed load too, when the user has just read a message.
    ++m_cargas;
    if (!sinFalla(QStringLiteral("No se pudo leer la admisión de la base de datos."), [this] { cargarFolio(); })) {
        // A load broken off halfway may leave some rows open for the new folio and others closed,
        // so everything is cleared. That clearing can fail for the same reason as the load; the
        // user has already been told, so this second failure goes only to the log.
        try {
            LimpiarAdmision();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Limpiar la admisión:" << e.what();
        }
    }
}

void TFRM301::cargarFolio()
{
    // The steps depend on their order: clear, open the rows, lock, show them, look for missing
    // values, set the buttons, take the copies and only then turn Ban on. Errors leave as
    // exceptions, so it is to be called through CargarFolio, which has also checked that the box
    // holds a positive number.
    const int folio = Edit1->text().trimmed().toInt();
    const QString cent = login().Cent;
    // 1.
    LimpiarAdmision();
    for (QAction* a : {FRM000->item(QStringLiteral("A1")), FRM000->toolButton(QStringLiteral("Preliminar"))})
        if (a)
            a->setEnabled(true);
    ui->PageControl1->setCurrentIndex(0);
    // 2.
    DMLocal->BorraTratamiento->execSql();
    Ban = false;
    // 3.
    Dataset* adm = DMOdonto->Admision1;
    // The centre is part of the query, so a folio of another centre comes back empty and gets the
    // same message as one that does not exist. The window then stays cleared, with Ban off.
    adm->reopen({{QStringLiteral("FOLIO"), folio}, {QStringLiteral("CENT"), cent}});
    if (adm->isEmpty()) {
        Messages::information(admisiones::kAdmisionNoExiste);
        adm->close();
        Edit1->clear();
        return;
    }
    const QString st = status();
    const bool autorizada = st == QLatin1String("AU");
    // 4.
    ui->RadioGroup1->setItemIndex(
        adm->fieldByName(QStringLiteral("TIPOADMISION")).asString() == QLatin1String("N") ? 0 : 1);
    // TIPOADMISION "N" became option 0 and any other value, an empty one included, option 1. The
    // handler is called by hand so that BitBtn4 follows the type just loaded.
    RadioGroup1Click();
    // Left in edit from here on, so that the student assigned in FRM301_2 and the values set by
    // registrar go into this same row.
    adm->edit();
    DateEdit1->setFecha(adm->fieldByName(QStringLiteral("FECHA")).asDate());
    // 5.
    auto abrirEnEdicion = [folio](Dataset* ds) {
        ds->reopen({{QStringLiteral("FOLIO"), folio}});
        // Asking to edit an empty dataset starts a new row. Such a row knows nothing of the
        // admission yet, so it gets the folio here; a row that existed already carries it.
        ds->edit();
        if (ds->state() == DatasetState::Insert)
            ds->fieldByName(QStringLiteral("FOLIO")).setValue(folio);
    };
    Dataset* dg = DMOdonto->DatosGenerales1;
    abrirEnEdicion(dg);
    // The workstation's city, as the front desk always had it.
    if (!autorizada)
        dg->fieldByName(QStringLiteral("CIUDAD")).setValue(QString(FRM000->Ciudad));
    // 6.
    Dataset* urg = DMOdonto->AdmisionUrgente1;
    if (ui->RadioGroup1->itemIndex() == 1) {
        urg->cancel();
        urg->reopen({{QStringLiteral("FOLIO"), folio}});
        // A missing urgent row is not created by loading: prepararUrgente appends it when the user
        // opens the dialog or registers. The row of an authorised admission is opened but not put
        // in edit here.
        if (!autorizada && !urg->isEmpty())
            urg->edit();
    } else {
        // Another folio's urgent row is never written with this one.
        urg->cancel();
        urg->close();
    }
    // 7.
    seguimiento(static_cast<DBEdit*>(control("OTRAOCUPACION")), ui->RadioGroup4->itemIndex() == 8, false);
    seguimiento(static_cast<DBEdit*>(control("OTROMOTIVO")), ui->RadioGroup5->itemIndex() == 8, false);
    seguimiento(static_cast<DBEdit*>(control("OTRARECOMENDACION")), ui->RadioGroup6->itemIndex() == 6, false);
    seguimiento(static_cast<DBEdit*>(control("OTROLUGAR")), ui->RadioGroup15->itemIndex() == 7, false);
    // The type of patient is the age rule's, once a birth date is there.
    ui->RadioGroup3->setEnabled(dg->fieldByName(QStringLiteral("FECHA_NAC")).isNull());
    // 8.
    abrirEnEdicion(DMOdonto->Antecedentes1);
    for (DBRadioGroup* g : {ui->RadioGroup7, ui->RadioGroup8, ui->RadioGroup9, ui->RadioGroup10, ui->RadioGroup11})
        for (QWidget* m : marcasDe(g)) {
            if (auto* e = qobject_cast<DBEdit*>(m))
                e->setReadOnly(g->itemIndex() == 1);
            else
                m->setEnabled(g->itemIndex() != 1);
        }
    if (plan.abrir)
        plan.abrir();
    else
        DMOdonto->PlanTratamiento1->reopen({{QStringLiteral("FOLIO"), folio}});
    // 9.
    const bool bloqueada
        = autorizada && liveSettings().flag(QStringLiteral("Contabilidad"), QStringLiteral("gubernamental"));
    QString expediente;
    if (bloqueada) {
        // The file number is needed only for the banner, so it is looked up only for a locked
        // admission. When there is none, the banner says "SIN ASIGNAR".
        Dataset* exp = DMOdonto->ExpedienteAdmision;
        exp->reopen({{QStringLiteral("FOLIO"), folio}});
        expediente = exp->isEmpty() ? QString() : exp->fieldByName(QStringLiteral("EXPEDIENTE")).asString().trimmed();
    }
    bloquearAutorizada(bloqueada, expediente);
    if (plan.bloquear)
        plan.bloquear(bloqueada);
    // Has to come before Nulos, which writes the text of the boxes into the fields. Boxes still
    // showing the previous folio would put its values into the rows of this one.
    mostrarCampos();
    // 10.
    Nulos();
    // 11, 12.
    trasNulos();
    // What the load itself put in the rows (the workstation's city) is no typing of the user.
    for (Dataset* ds :
         {DMOdonto->Admision1, DMOdonto->DatosGenerales1, DMOdonto->Antecedentes1, DMOdonto->AdmisionUrgente1})
        tomarBase(ds);
    // 13.
    Ban = true;
    // Ban has just gone on, so from here the checks speak up and the follow-up boxes are erased
    // when their option changes. An authorised admission keeps the focus where it was, unless
    // CargarFolioDirecto moves it.
    if (!autorizada)
        enfocarGenero();
}

void TFRM301::enfocarGenero()
{
    // With no gender chosen the index is -1, and the first option takes the focus.
    const int i = std::max(0, RadioGroup2->itemIndex());
    if (QWidget* b = RadioGroup2->boton(i))
        b->setFocus();
}

void TFRM301::bloquearAutorizada(bool bloqueada, const QString& expediente)
{
    if (bloqueada) {
        ui->Label_Banner->setText(kBanner + (expediente.isEmpty() ? QStringLiteral("SIN ASIGNAR") : expediente));
        ui->Panel6->show();
    } else {
        ui->Panel6->hide();
    }
    // Starts at 1 because the first tab, with the patient's data, stays open for changes, as the
    // banner tells the user.
    for (int t = 1; t < ui->PageControl1->count(); ++t)
        ui->PageControl1->widget(t)->setEnabled(!bloqueada);
    ui->RadioGroup1->setEnabled(!bloqueada);
}

void TFRM301::trasNulos() { estadoBotones(); }

void TFRM301::irATab(int indice) { ui->PageControl1->setCurrentIndex(indice); }

bool TFRM301::revisaGenero(const QString& a) const
{
    return a == QLatin1String("AL") || a == QLatin1String("MA") || a == QLatin1String("CA");
}

// Three conditions: access "MA" or "CA", an admission not yet authorised and, where the
// workstation assigns students, one already assigned. It reads the loaded row, so Admision1 must
// be open when it gets that far. BitBtn3Click asks again after an assignment, since that may turn
// the answer to yes.
bool TFRM301::puedeAutorizar() const
{
    const QString a = acceso();
    if (a != QLatin1String("MA") && a != QLatin1String("CA"))
        return false;
    if (status() == QLatin1String("AU"))
        return false;
    if (liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado")))
        return DMOdonto->Admision1->fieldByName(QStringLiteral("CANALIZADOA")).asInteger() > 0;
    return true;
}

void TFRM301::estadoBotones()
{
    const QString a = acceso();
    const bool canalizado = liveSettings().flag(QStringLiteral("Admisiones"), QStringLiteral("canalizado"));
    const bool conPlan = filasPlan() > 0;
    // An authorised admission can be updated but not authorised again. The early return leaves
    // BitBtn3 and BitBtn4 as the load set them.
    if (status() == QLatin1String("AU")) {
        BitBtn1->setText(QStringLiteral("Actualizar"));
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(false);
        return;
    }
    BitBtn2->setEnabled(puedeAutorizar());
    if (a == QLatin1String("MA") || a == QLatin1String("CA")) {
        // A student can be assigned once there is a treatment plan, or at once for an urgent
        // admission, which need not have one yet.
        if (conPlan || ui->RadioGroup1->itemIndex() == 1) {
            BitBtn3->setVisible(canalizado);
            BitBtn3->setEnabled(canalizado);
        } else {
            BitBtn3->hide();
        }
    }
    // Without plan rows the button keeps the "Registrar" that LimpiarAdmision gave it, and Nulos
    // decides whether it is enabled.
    if (conPlan) {
        BitBtn1->setText(QStringLiteral("Actualizar"));
        BitBtn1->setEnabled(true);
    }
}

QStringList TFRM301::faltantes() const
{
    QStringList faltan;
    auto revisar = [&](Dataset* ds, const QStringList& columnas) {
        for (const QString& c : columnas) {
            kadmo::Field* f = ds->active() ? ds->findField(c) : nullptr;
            // A column that is not there, or whose dataset is closed, counts as missing. For the
            // names in kRequeridosPorNulo only null is missing, so an empty text in TELEFONO1
            // passes; for the others blanks are not enough, and a DOMICILIO of two spaces is still
            // missing.
            const bool falta = !f || (kRequeridosPorNulo.contains(c) ? f->isNull() : f->asString().trimmed().isEmpty());
            if (falta)
                faltan << c;
        }
    };
    revisar(DMOdonto->DatosGenerales1, kRequeridosGenerales);
    revisar(DMOdonto->Antecedentes1, kRequeridosAntecedentes);
    // "PLAN" is no column: it stands for the treatment plan, which needs at least one row.
    if (filasPlan() == 0)
        faltan << QStringLiteral("PLAN");
    return faltan;
}

// Every value the questionnaire asks for must be there before "Registrar" is offered; the
// plan rows and a load with a plan offer it too. Nothing here takes it away.
bool TFRM301::Nulos()
{
    // Only the general data are brought up to date first, so that the text in the box being left
    // counts. The history is judged by what its fields already hold.
    escribirPendientes(true);
    const bool completo = faltantes().isEmpty();
    if (completo && DMOdonto->Admision1->active())
        BitBtn1->setEnabled(true);
    return completo;
}

// The edits' text into their fields; a phone typed in part stays out (its own check says so).
void TFRM301::escribirPendientes(bool soloDatosGenerales)
{
    QList<QWidget*> tabs{ui->TabSheet1, ui->TabSheet2, ui->TabSheet3};
    if (!soloDatosGenerales)
        tabs << ui->TabSheet4 << ui->TabSheet5 << ui->TabSheet6;
    for (QWidget* t : tabs)
        for (DBEdit* e : t->findChildren<DBEdit*>()) {
            // Locked boxes are passed over; their fields were already settled when the option that
            // locks them was chosen.
            if (e->isReadOnly())
                continue;
            // A value that the field refuses is dropped quietly and the field keeps what it had,
            // so that one bad box does not keep the others from being written.
            try {
                e->actualizarRegistro();
            } catch (const kadmo::DbError&) {
            }
        }
}

bool TFRM301::telefonosCompletos()
{
    for (DBMaskEdit* e : ui->TabSheet1->findChildren<DBMaskEdit*>())
        if (e->incompleto()) {
            // The tab is changed before the message, so that the user sees the phone in question
            // and the box can take the focus. Only the first incomplete phone is reported; the
            // next one comes up at the following attempt.
            ui->PageControl1->setCurrentIndex(0);
            Messages::information(DBMaskEdit::TelefonoIncompleto);
            e->setFocus();
            return false;
        }
    return true;
}

// ---------------------------------------------------------------- Enter in the questionnaire

bool TFRM301::alPresionarEnter(QWidget* w)
{
    // True means the key is dealt with and the focus is already where it belongs; false lets Enter
    // go on as Tab. The mandatory checks live here and not in the loss of focus, so leaving a box
    // with the mouse or with Tab does not trigger them.
    if (w == Edit1) {
        Edit1KeyDown(Qt::Key_Return);
        return true;
    }
    if (w == ComboBox1->lineEdit()) {
        enterEnLista();
        return true;
    }
    auto* e = qobject_cast<DBEdit*>(w);
    if (!e)
        return false;
    const QString campo = e->dataField();
    static const QHash<QString, QString> obligatorios = {{"DOMICILIO", "Domicilio es"},
                                                         {"COLONIA", "Colonia es"},
                                                         {"CIUDAD", "Ciudad es"},
                                                         {"ENEMERGENCIA", "Emergencia es"},
                                                         {"PARENTESCO", "Parentesco es"}};
    if (obligatorios.contains(campo))
        return enterObligatorio(e, obligatorios.value(campo));
    if (campo == QLatin1String("PADRETUTOR")) {
        // Option 0 is the child: a guardian is demanded for a child and may be left empty for an
        // adult.
        if (ui->RadioGroup3->itemIndex() == 0)
            return enterObligatorio(e, QStringLiteral("Tutor es"));
        Nulos();
        return false;
    }
    // The patient's phone and the emergency one must be filled in. Other phones may stay empty,
    // but not half typed.
    if (auto* m = qobject_cast<DBMaskEdit*>(e))
        return enterTelefono(m, campo == QLatin1String("TELEFONO1") || campo == QLatin1String("TELEMERGENCIA"));
    if (campo == QLatin1String("OTRAOCUPACION"))
        return enterSeguimiento(e, ui->RadioGroup4, 8, QStringLiteral("Ocupación es"), 1);
    if (campo == QLatin1String("OTROMOTIVO"))
        return enterSeguimiento(e, ui->RadioGroup5, 8, QStringLiteral("Motivo es"), 2);
    if (campo == QLatin1String("OTRARECOMENDACION"))
        return enterSeguimiento(e, ui->RadioGroup6, 6, QStringLiteral("Otras Razones es"), 3);
    if (campo == QLatin1String("OTROLUGAR")) {
        if (!Ban)
            return false;
        return enterObligatorio(e, QStringLiteral("Otro Lugar es"));
    }
    // The same standard text as in eventFilter, for Enter on an empty box. The result is false, so
    // that Enter still moves on to the next control.
    if ((campo == QLatin1String("HEREDO_FAM") || campo == QLatin1String("NOPATOLOGICOS")) && Ban && e->field()
        && e->field()->asString().isEmpty()) {
        e->field()->setValue(QStringLiteral("S.D.P."));
        e->refrescar();
        return false;
    }
    if (campo == QLatin1String("NIVELGLUCOSA")) {
        control(QStringLiteral("PADECIMIENTOACTUAL"))->setFocus();
        return true;
    }
    return false;
}

// Nulos, then the mandatory check: an empty field keeps the focus.
bool TFRM301::enterObligatorio(DBEdit* e, const QString& etiqueta)
{
    if (!Ban)
        return false;
    Nulos();
    // Read before the message, so that the result rests on what the user left in the box. True
    // holds the focus there; with Ban off, Enter simply moves on and nothing is demanded.
    const bool vacio = e->text().isEmpty();
    DMConexion->Obligatorio1(e, etiqueta);
    return vacio;
}

bool TFRM301::enterTelefono(DBMaskEdit* e, bool obligatorio)
{
    if (!Ban)
        return false;
    Nulos();
    if (e->incompleto()) {
        Messages::information(DBMaskEdit::TelefonoIncompleto);
        // An optional phone typed in part is erased from both the box and the field, so that a
        // second Enter can leave it empty. A mandatory one keeps its digits for the user to
        // complete.
        if (!obligatorio) {
            e->clear();
            if (kadmo::Field* f = e->field())
                f->clear();
        }
        e->setFocus();
        return true;
    }
    if (!obligatorio)
        return false;
    // No value at all and an empty value are both treated as missing.
    const bool vacio = !e->valor() || e->valor()->isEmpty();
    DMConexion->Obligatorio2(e, QStringLiteral("Teléfono es"));
    return vacio;
}

bool TFRM301::enterSeguimiento(DBEdit* e, DBRadioGroup* grupo, int ultimo, const QString& etiqueta, int siguienteTab)
{
    if (!Ban)
        return false;
    Nulos();
    const bool vacio = e->text().isEmpty();
    DMConexion->Obligatorio1(e, etiqueta);
    try {
        e->actualizarRegistro();
    } catch (const kadmo::DbError&) {
    }
    // With occupation option 8 and some text in the box, Enter opens tab index 1 and returns true.
    // With the box empty the focus stays. With any other option chosen and text present the result
    // is false, and Enter moves on as usual.
    if (grupo->itemIndex() == ultimo && !vacio) {
        irATab(siguienteTab);
        return true;
    }
    return vacio;
}

// ---------------------------------------------------------------- the option groups

void TFRM301::seguimiento(DBEdit* e, bool editable, bool enfocar)
{
    e->setReadOnly(!editable);
    // Once the option that calls for this text is no longer chosen, the text goes from the box and
    // from the field, so that it is not saved beside another answer. During a load Ban is off and
    // the stored text survives.
    if (!editable && Ban && e->field() && !e->field()->isNull()) {
        e->clear();
        e->field()->clear();
    }
    if (editable && enfocar)
        e->setFocus();
}

void TFRM301::RadioGroup1Click()
{
    // The urgent-case button belongs to option 1 alone. The load calls this as well as the user's
    // click, and both end on the first tab.
    BitBtn4->setEnabled(ui->RadioGroup1->itemIndex() == 1);
    irATab(0);
}

void TFRM301::RadioGroup2Enter()
{
    m_enGenero = true;
    QFont f = RadioGroup2->font();
    f.setBold(true);
    RadioGroup2->setFont(f);
}

void TFRM301::RadioGroup2Click()
{
    // The gender's own check; the required values are looked at again elsewhere.
    const bool revisa = Ban && revisaGenero(acceso()) && filasPlan() == 0;
    QFont f = RadioGroup2->font();
    if (revisa && RadioGroup2->itemIndex() < 0) {
        Messages::warning(kGeneroObligatorio);
        if (RadioGroup2->boton(0))
            RadioGroup2->boton(0)->setFocus();
        return;
    }
    // Chosen by the arrows, the user is still in the group; leaving it is Tab's.
    if (RadioGroup2->porTeclas())
        return;
    f.setBold(false);
    RadioGroup2->setFont(f);
    if (revisa)
        ui->DBDateEdit1->setFocus();
}

void TFRM301::RadioGroup2Exit()
{
    // The warning box and the return of the focus both set off the focus handler again while this
    // method is still running. The flag stops that second pass, which could show the warning
    // twice.
    if (m_revisandoGenero)
        return;
    m_revisandoGenero = true;
    m_enGenero = false;
    const bool revisa = Ban && revisaGenero(acceso()) && filasPlan() == 0;
    QFont f = RadioGroup2->font();
    // Told once for the folio: after that the user may fill the rest first and what is typed
    // goes where the user went; "Registrar" still waits for the gender.
    if (revisa && RadioGroup2->itemIndex() < 0 && !m_generoAvisado) {
        m_generoAvisado = true;
        Messages::warning(kGeneroObligatorio);
        if (RadioGroup2->boton(0))
            RadioGroup2->boton(0)->setFocus();
    } else {
        // Reached when a gender is there, when none is demanded or when the user was already told.
        // Otherwise the caption stays bold, because the focus goes back into the group.
        f.setBold(false);
        RadioGroup2->setFont(f);
    }
    m_revisandoGenero = false;
}

void TFRM301::RadioGroup3Change()
{
    // The labels turn red for a child, the case in which alPresionarEnter demands the guardian's
    // name.
    const bool infantil = ui->RadioGroup3->itemIndex() == 0;
    ponerRojo(ui->LabelTutor, infantil);
    ponerRojo(ui->LabelTelTutor, infantil);
}

void TFRM301::RadioGroup4Click()
{
    const bool otro = ui->RadioGroup4->itemIndex() == 8;
    // A choice made by mouse moves the user along: to the text box for option 8, otherwise to the
    // next tab. Arrow keys pass through options on their way, so they move nothing. An authorised
    // admission stays on its tab, since the next ones may be locked.
    const bool sigue = !ui->RadioGroup4->porTeclas();
    seguimiento(static_cast<DBEdit*>(control("OTRAOCUPACION")), otro, sigue);
    if (sigue && !otro && status() != QLatin1String("AU"))
        irATab(1);
}

void TFRM301::RadioGroup5Click()
{
    // The same road as the occupation, with tab index 2 as the next stop.
    const bool otro = ui->RadioGroup5->itemIndex() == 8;
    const bool sigue = !ui->RadioGroup5->porTeclas();
    seguimiento(static_cast<DBEdit*>(control("OTROMOTIVO")), otro, sigue);
    if (sigue && !otro)
        irATab(2);
}

void TFRM301::RadioGroup6Click()
{
    // This group's written answer is option 6, not 8. The same number is repeated in cargarFolio
    // and alPresionarEnter, so adding an option means changing all three.
    const bool otro = ui->RadioGroup6->itemIndex() == 6;
    const bool sigue = !ui->RadioGroup6->porTeclas();
    seguimiento(static_cast<DBEdit*>(control("OTRARECOMENDACION")), otro, sigue);
    if (sigue && !otro)
        irATab(3);
}

QList<QWidget*> TFRM301::marcasDe(DBRadioGroup* g) const
{
    // The one place that ties a yes/no group to its follow-up controls. The load, the focus filter
    // and the click all go through it, so a new follow-up is added here and is then locked and
    // erased with the rest. A group that is not listed gives an empty list, and a column without a
    // control is skipped.
    QStringList campos;
    if (g == ui->RadioGroup7)
        campos = {"ESPECIFIQUE", "ANESTESIA", "MEDICAMENTO", "AG_FISICOAMB", "OTRALERGIA"};
    else if (g == ui->RadioGroup8)
        campos = {"TIPO", "TIPOMEDICAMENTO"};
    else if (g == ui->RadioGroup9)
        campos = {"CUALTOMA", "DOSIS"};
    else if (g == ui->RadioGroup10)
        campos = {"CUALESMED"};
    else if (g == ui->RadioGroup11)
        campos = {"CUALANALGECICO"};
    QList<QWidget*> w;
    for (const QString& c : campos)
        if (QWidget* x = control(c))
            w << x;
    return w;
}

QList<DBEdit*> TFRM301::seguimientosDe(DBRadioGroup* g) const
{
    QList<DBEdit*> e;
    // Only the text boxes among the follow-ups; check boxes are dropped by the cast.
    for (QWidget* w : marcasDe(g))
        if (auto* x = qobject_cast<DBEdit*>(w))
            e << x;
    return e;
}

void TFRM301::RespuestaSiNoClick(DBRadioGroup* g)
{
    const bool no = g->itemIndex() == 1;
    const QList<QWidget*> marcas = marcasDe(g);
    for (QWidget* m : marcas) {
        if (auto* e = qobject_cast<DBEdit*>(m)) {
            e->setReadOnly(no);
            // Answering "No" wipes the follow-ups as well as locking them, in the box and in the
            // field, so that no drug or dose is saved beside a "No". Going back to "Yes" unlocks
            // them empty.
            if (no) {
                e->clear();
                if (e->field())
                    e->field()->clear();
            }
        } else if (auto* c = qobject_cast<kadmo::DBCheckBox*>(m)) {
            if (no)
                c->setChecked(false);
            c->setEnabled(!no);
        }
    }
    // The follow-ups listed first in marcasDe receive the focus, and only for a choice by mouse;
    // with the arrows the user has not finished choosing.
    if (!no && !marcas.isEmpty() && !g->porTeclas())
        marcas.first()->setFocus();
}

void TFRM301::RadioGroup15Click()
{
    // Option 7 is the place written by hand. The focus goes to its box only when the option was
    // not reached with the arrows.
    seguimiento(static_cast<DBEdit*>(control("OTROLUGAR")), ui->RadioGroup15->itemIndex() == 7,
                !ui->RadioGroup15->porTeclas());
}

void TFRM301::RadioGroup17Click()
{
    // Chosen by the arrows, the user is still in the group.
    if (ui->RadioGroup17->porTeclas())
        return;
    // Index 6 is the seventh tab, the treatment plan: this answer is the last one before it.
    irATab(6);
    if (plan.enfocar)
        plan.enfocar();
    else
        ui->PanelPlan->setFocus();
}

// ---------------------------------------------------------------- the age

void TFRM301::DBDateEdit1Exit()
{
    Dataset* dg = DMOdonto->DatosGenerales1;
    if (!dg->active())
        return;
    kadmo::DBDateEdit* fecha = ui->DBDateEdit1;
    kadmo::Field& nac = dg->fieldByName(QStringLiteral("FECHA_NAC"));
    if (nac.isNull()) {
        // No birth date, no age: the one shown was the old date's.
        kadmo::Field& edad = dg->fieldByName(QStringLiteral("EDAD"));
        if (!edad.isNull()) {
            // A field can be changed only with its row in edit, so a row at rest is put there
            // first. One already in edit or being inserted is left as it is.
            if (dg->state() == DatasetState::Browse)
                dg->edit();
            edad.clear();
            ui->DBEDAD->refrescar();
        }
        // Told once while it stays empty, as the gender is; "Registrar" still waits for it.
        if (!m_fechaNacAvisada) {
            m_fechaNacAvisada = true;
            Messages::information(admisiones::kFechaNacObligatoria);
            fecha->setFocus();
        }
        return;
    }
    m_fechaNacAvisada = false;
    const QDate hoy = kadmo::Clock::today();
    const admisiones::Edad e = admisiones::reglaEdad(nac.asDate(), hoy);
    if (dg->state() == DatasetState::Browse)
        dg->edit();
    dg->fieldByName(QStringLiteral("EDAD")).setValue(e.anios);
    ui->DBEDAD->refrescar();
    if (e.aceptada) {
        // From here the type follows the birth date, so the group is disabled as well as set. "A"
        // is option 1 and "I" option 0, the same order that RadioGroup3Change relies on.
        ui->RadioGroup3->setItemIndex(e.tipoPaciente == QLatin1String("A") ? 1 : 0);
        ui->RadioGroup3->setEnabled(false);
        RadioGroup3Change();
        return;
    }
    Messages::warning(admisiones::kEdadFueraDeRango);
    // A refused date is replaced by today's and the focus returns to it, so the user starts again
    // from a date that is in range.
    fecha->setFecha(hoy);
    fecha->setFocus();
}

// ---------------------------------------------------------------- the bottom buttons

namespace {
admisiones::AdmisionEnCurso enCurso(const TFRM301& w, bool urgencias)
{
    // Gathers what registrar, autorizar and prepararUrgente need to know of the window. The folio
    // comes from the loaded row and not from the folio box, so Admision1 must be open, as each
    // caller checks. The centre is the login's.
    admisiones::AdmisionEnCurso a;
    a.folio = DMOdonto->Admision1->fieldByName(QStringLiteral("FOLIO")).asInteger();
    a.centro = login().Cent;
    a.fecha = w.DateEdit1->fecha();
    a.urgencias = urgencias;
    return a;
}
} // namespace

void TFRM301::BitBtn1Click()
{
    if (!DMOdonto->Admision1->active() || DMOdonto->Admision1->isEmpty())
        return;
    // A plan row still in edit is dropped and not saved. The user grabs his plan rows in the grid
    // itself, before registering.
    if (Ban1 && plan.cancelarEdicion)
        plan.cancelarEdicion();
    if (!telefonosCompletos())
        return;
    if (!Messages::question(admisiones::kPreguntaRegistro))
        return;
    // Written only after the user has said yes, and this time from all six tabs, so that the last
    // box typed in goes along even if the focus never left it.
    escribirPendientes(false);
    const admisiones::Resultado r = admisiones::registrar(enCurso(*this, ui->RadioGroup1->itemIndex() == 1));
    if (!r.hecho) {
        // The rows were read again with what the user typed over them.
        mostrarCampos();
        return;
    }
    const QString a = acceso();
    if (a == QLatin1String("MA") || a == QLatin1String("CA"))
        sinFalla(QStringLiteral("No se pudo leer la lista de admisiones de la base de datos."),
                 [this] { CargarAdmision(); });
    // The fresh load that follows brings back the committed status, and with it the locks, the
    // buttons and new copies for comparison.
    ui->PageControl1->setCurrentIndex(0);
    CargarFolio();
}

void TFRM301::BitBtn2Click()
{
    if (!DMOdonto->Admision1->active() || DMOdonto->Admision1->isEmpty())
        return;
    // Unlike "Registrar", this button asks for no confirmation here; after the phones it goes
    // straight to the write.
    if (!telefonosCompletos())
        return;
    escribirPendientes(false);
    const admisiones::Resultado r = admisiones::autorizar(enCurso(*this, ui->RadioGroup1->itemIndex() == 1));
    if (!r.hecho) {
        mostrarCampos();
        return;
    }
    // Off while the list is read and the tab changes, so that none of these moves is taken for the
    // user leaving a field.
    Ban = false;
    sinFalla(QStringLiteral("No se pudo leer la lista de admisiones de la base de datos."),
             [this] { CargarAdmision(); });
    ui->PageControl1->setCurrentIndex(0);
    CargarFolio();
}

void TFRM301::BitBtn3Click()
{
    if (!FRM301_2) {
        ventanas::mostrarDialogo(QStringLiteral("FRM301_2"), QStringLiteral("Lista de Alumnos"));
        return;
    }
    // The student goes into the loaded admission, left in edit for this window to save; the
    // authorisation may go on once one is assigned.
    QPointer<TFRM301> self(this);
    // The callback may run after this window has been closed and deleted. The guarded pointer is
    // null by then, and the callback does nothing.
    FRM301_2->mostrarParaAsignar([self](int, const QString&) {
        if (!self)
            return;
        self->BitBtn2->setEnabled(self->puedeAutorizar());
    });
}

void TFRM301::CargarFolioDirecto(int folio)
{
    Edit1->setText(QString::number(folio));
    // Takes the same road as a typed folio. The load returns nothing, so Ban is the sign that it
    // ended well: it is on only after a complete load, and stays off for an unknown folio or a
    // failed read.
    Edit1KeyDown(Qt::Key_Return);
    // Its admission is authorised, and the front desk goes on filling it in all the same.
    if (Ban)
        enfocarGenero();
}

void TFRM301::BitBtn4Click()
{
    if (!DMOdonto->Admision1->active() || DMOdonto->Admision1->isEmpty())
        return;
    bool existia = false;
    // This may append a new row to AdmisionUrgente1. If the read fails, the user has been told and
    // the dialog is not opened over a row that is not there. Urgent is passed as true without
    // looking at the option, since this button is enabled only for it.
    if (!sinFalla(QStringLiteral("No se pudo leer el caso de urgencia de la base de datos."),
                  [&] { existia = admisiones::prepararUrgente(enCurso(*this, true)); }))
        return;
    // The new case's defaults are the window's, not the user's.
    tomarBase(DMOdonto->AdmisionUrgente1);
    // Kept in the shared state as well, so that a dialog opened by name, before FRM301_3 exists,
    // can start with the same button state.
    admisiones::dialogoUrgente().continuarHabilitado = existia;
    if (!FRM301_3) {
        ventanas::mostrarDialogo(QStringLiteral("FRM301_3"), QStringLiteral("Tratamiento de URGENCIA"));
        return;
    }
    FRM301_3->setDataset(DMOdonto->AdmisionUrgente1);
    // Runs when the dialog's data are confirmed. The shared Ban it sets is what autorizar relies
    // on to include the urgent row. "Registrar" is offered at once, whatever Nulos finds missing.
    FRM301_3->alContinuar = [this](bool listaAlumnos) {
        Nulos();
        admisiones::dialogoUrgente().Ban = true;
        if (listaAlumnos) {
            BitBtn3->show();
            BitBtn3->setEnabled(true);
        }
        BitBtn1->setEnabled(true);
        Panel5->setFocus();
    };
    FRM301_3->BitBtn1->setEnabled(existia);
    kadmo::Modal::exec(FRM301_3);
    // Drawn again after the dialog, however it was closed, so that the boxes show what the rows
    // hold now.
    mostrarCampos();
}

void TFRM301::BitBtnGuiaClick()
{
    if (FRM301_1)
        kadmo::Modal::exec(FRM301_1);
    else
        ventanas::mostrarDialogo(QStringLiteral("FRM301_1"), QStringLiteral("Guía"));
}
