/*
 * Edits the workstation's settings file through one table of bindings, each pairing a section and
 * key with a setter that fills a widget and a getter that reads it back. loadSettings walks the
 * table to fill the panel, BitBtn1Click walks it to write the file, and text() answers from the
 * widgets before it turns to the file. The order matters: build makes the widgets, bind captures
 * them, FormCreate loads them. While code puts values in, m_loading keeps the handlers meant for
 * the user's changes quiet. The login's access level decides on each show what can be changed.
 */
#include "client/shell/tfrmcontrolpanel.h"

#include "client/data/conexionconfig.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/localrows.h"
#include "client/shell/logincontext.h"
#include "client/shell/tfrm000.h"
#include "platform/app/appcontrol.h"
#include "platform/data/dataset.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace st = kadmo::settings;
using kadmo::DbError;
using kadmo::Messages;

TFRMControlPanel* FRMControlPanel = nullptr;

const QString TFRMControlPanel::AvisoReinicio
    = QStringLiteral("Algunos cambios pueden necesitar reiniciar el sistema.");

namespace {

const QString kCliente = QStringLiteral("Cliente");
const QString kUsuario = QStringLiteral("Usuario");
const QString kAyuda = QStringLiteral("Ayuda");
const QString kSistema = QStringLiteral("Sistema");
const QString kAmbiente = QStringLiteral("Ambiente");
const QString kEquipo = QStringLiteral("Equipo");
const QString kAdmisiones = QStringLiteral("Admisiones");
const QString kExpedientes = QStringLiteral("Expedientes");
const QString kImpresiones = QStringLiteral("Impresiones");
const QString kContabilidad = QStringLiteral("Contabilidad");
const QString kSql = QStringLiteral("SQL");

// The one file dialog of all the panels, kept in a function-local static and returned by
// reference, so that setFileChooser can replace it.
TFRMControlPanel::FileChooser& chooser()
{
    static TFRMControlPanel::FileChooser c = [](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };
    return c;
}

// Built from the formats Qt's image reader reports, so the dialog offers what a logo can be loaded
// from. With bmp and png alone it would give "Imágenes (*.bmp *.png)".
QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QStringLiteral("Imágenes (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// Text typed into a field kept in capitals (or small letters) as it is typed.
void keepCase(QLineEdit* edit, bool upper)
{
    // textEdited is sent for typing but not for setText. The rewrite below therefore does not call
    // this handler again, and a value loaded from the file keeps the case it has there.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& text) {
        const QString cased = upper ? text.toUpper() : text.toLower();
        if (cased != text) {
            // setText sends the cursor to the end. Without putting it back, a letter typed in the
            // middle of a word would throw the user out of place.
            const int at = edit->cursorPosition();
            edit->setText(cased);
            edit->setCursorPosition(at);
        }
    });
}

// Accepts a value only as an index into `count` items: with 32 items, 31 passes while 32, a
// negative number or a missing value gives `none`. For a combo box the default -1 means nothing
// selected.
int inRange(std::optional<int> value, int count, int none = -1)
{
    return value && *value >= 0 && *value < count ? *value : none;
}

} // namespace

// ---------------------------------------------------------------- optional date

OptionalDateEdit::OptionalDateEdit(QWidget* parent) : kadmo::CajaFecha(parent)
{
    setDisplayFormat(st::dateFormat());
    setCalendarPopup(true);
    // The minimum date stands for "no date". Qt shows the special text in its place, and that text
    // is a space because an empty one would switch the feature off. 30 December 1899 therefore
    // cannot be entered as a real date.
    setMinimumDate(QDate(1899, 12, 30));
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
}

QDate OptionalDateEdit::value() const { return date() == minimumDate() ? QDate() : date(); }

void OptionalDateEdit::setValue(const QDate& date) { setDate(date.isValid() ? date : minimumDate()); }

// ---------------------------------------------------------------- creation

TFRMControlPanel::TFRMControlPanel(QWidget* parent, LoginContext* login) : QDialog(parent), m_login(login)
{
    setObjectName(QStringLiteral("FRMControlPanel"));
    setWindowTitle(QStringLiteral("   Panel de Control"));
    setModal(true);
    // build comes first because the bindings capture the widget pointers as they are at that
    // moment; FormCreate then needs the bindings to load the file.
    build();
    bind();
    FormCreate();
    // Installed last, when the widgets already hold the file's values, because text() answers from
    // them.
    setLiveSettings(this);
}

TFRMControlPanel::~TFRMControlPanel()
{
    // Withdraws only itself: if another object has been installed as the live settings since then,
    // that one stays.
    if (installedLiveSettings() == this)
        setLiveSettings(nullptr);
}

void TFRMControlPanel::setFileChooser(FileChooser c)
{
    // An empty function brings the normal file dialog back, so what chooser() returns can always
    // be called.
    chooser() = c ? std::move(c) : FileChooser([](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    });
}

LoginContext* TFRMControlPanel::login() const
{
    // A context handed to the constructor wins over the main window's. The result is null when
    // there is neither, so each caller checks it.
    if (m_login)
        return m_login;
    return FRM000 ? &FRM000->Login : nullptr;
}

// Works on the path of the main window's own file object when there is one, so both use the same
// file; before that it falls back on the standard settings path.
kadmo::IniFile TFRMControlPanel::settingsFile() const
{
    // Every object on the file reads and writes the file itself, so the main window's and
    // a new one are the same.
    return kadmo::IniFile(FRM000 && FRM000->Ini0 ? FRM000->Ini0->fileName() : kadmo::Paths::settingsFile());
}

bool TFRMControlPanel::clinicConnectionOpen(const QString& engine, bool firebirdOpen, bool informixOpen)
{
    // Only the exact name "Informix" selects the Informix state; any other text, an empty one
    // included, is judged by the Firebird connection.
    return engine == QLatin1String("Informix") ? informixOpen : firebirdOpen;
}

bool TFRMControlPanel::clinicConnectionOpen(const TDMConexion& conexion)
{
    return clinicConnectionOpen(conexion.engineValue(), conexion.FBOdonto->connected(),
                                conexion.InfxOdonto->connected());
}

// Runs in the constructor and again after each successful apply, so its steps must bear repeating.
// Only the counter's query depends on an open clinic connection; the pictures, local rows and
// settings are loaded either way.
void TFRMControlPanel::FormCreate()
{
    // 1. No clinic connection: the client ends at its message loop; the connection module
    // has already said why. Loading goes on.
    const bool open = DMConexion && clinicConnectionOpen(*DMConexion);
    if (!open)
        kadmo::AppControl::terminate();
    // 2
    Images();
    Recibos();
    Rows->reopenConnectionRows();
    // 3
    if (open)
        openControlExpediente();
    // 4
    PageControl1->setCurrentWidget(TabSheet1);
    // 5
    loadSettings();
    // 6
    ConectarAnterior();
}

// Shows in EditUniversal the counter kept under campus "000". The dataset is made at the first
// call and reused later, with its parameter set and its query opened again each time, so a reload
// shows the current number.
void TFRMControlPanel::openControlExpediente()
{
    // The centres catalog keeps the module's ControlExpediente on its campus' counter: the panel,
    // shown over any window, reads the universal one through its own.
    kadmo::Dataset* ds = nullptr;
    if (DMOdonto) {
        if (!m_controlExpediente) {
            m_controlExpediente = new kadmo::Dataset(QStringLiteral("ControlExpedientePanel"), this);
            // The module's own definition is copied when it exists. The plain query is the
            // fallback and selects by campus too, so the parameter step below serves both.
            if (kadmo::Dataset* modelo = DMOdonto->dataset(QStringLiteral("ControlExpediente")))
                m_controlExpediente->defineLike(*modelo);
            else
                m_controlExpediente->setSql(QStringLiteral("select * from controlexpedientes where campus=:campus"));
            m_controlExpediente->setReadOnly(true);
        }
        // Looked at on each call, not just when the dataset is made: if Qry000 had no connection
        // the first time, a later call can still pick one up.
        if (!m_controlExpediente->connection())
            m_controlExpediente->setConnection(DMOdonto->Qry000->connection());
        ds = m_controlExpediente;
    }
    // Emptied before anything can go wrong. With no data module, no matching row or a failed read,
    // the field stays blank and does not show an earlier number.
    EditUniversal->clear();
    if (!ds)
        return;
    try {
        ds->close();
        const QList<kadmo::Param*> params = ds->params();
        // The first parameter is taken by position, so a copied definition must have the campus
        // there. A query without parameters is opened as it stands.
        if (!params.isEmpty())
            params.first()->setAsString(QStringLiteral("000"));
        ds->open();
        if (!ds->isEmpty())
            EditUniversal->setText(ds->fieldByName(QStringLiteral("NUM_EXPEDIENTE")).asString());
    } catch (const DbError& e) {
        // The failure ends here: the user is told, and FormCreate goes on to load the settings.
        Messages::failure(QStringLiteral("No se pudo leer el contador universal de expedientes de la base de datos."),
                          e.message());
    }
}

// Opens nothing, whatever the name suggests: it closes the FBCtrclinicas connection when the
// module has one.
void TFRMControlPanel::ConectarAnterior()
{
    if (DMConexion && DMConexion->FBCtrclinicas)
        DMConexion->FBCtrclinicas->close();
}

void TFRMControlPanel::Recibos() { Rows->Recibos(); }

void TFRMControlPanel::Images()
{
    const QString archivo = QStringLiteral("C:\\KADMO\\images\\KADMO\\16\\42.bmp");
    BitBtn3->setIcon(kadmo::iconos::icono(archivo, QPixmap(kadmo::Paths::resolve(archivo))));
    // The style belongs to the main window. Without that window the tabs and grids keep the
    // colours they were made with, and only the button's picture is set.
    if (!FRM000)
        return;
    const auto& style = FRM000->StyleKadmo;
    for (QTabWidget* pages : {PageControl1, PageControl2, PageControl3}) {
        QPalette p = pages->tabBar()->palette();
        p.setColor(QPalette::Highlight, style.KadmoSelect);
        pages->tabBar()->setPalette(p);
    }
    kadmo::DBGrid::Colours colours{style.KadmoEven, style.KadmoOdd, style.KadmoSelect, style.KadmoSelectText};
    for (auto t : {LocalRowsEditor::Table::Firebird, LocalRowsEditor::Table::Informix, LocalRowsEditor::Table::Recibos})
        Rows->grid(t)->setColours(colours);
}

// ---------------------------------------------------------------- layout

void TFRMControlPanel::build()
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // The local rows' grids are made before the pages that hold them.
    Rows = new LocalRowsEditor(
        LocalRowsEditor::Datasets{DMLocal ? DMLocal->Firebird : nullptr, DMLocal ? DMLocal->Informix : nullptr,
                                  DMLocal ? DMLocal->Recibos : nullptr, DMLocal ? DMLocal->Qry000 : nullptr},
        LocalRowsEditor::Host::ControlPanel, this);

    // The pages are built in tab order, but the members they fill are used across pages: Sector,
    // for one, touches widgets of the first, third and fourth. Nothing that calls it may run
    // before all five exist.
    TabSheet1 = buildGeneral();
    TabSheet2 = buildSistema();
    TabSheet3 = buildOpciones();
    TabSheet4 = buildImpresiones();
    TabSheet5 = buildConfiguraciones();
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    PageControl1->addTab(TabSheet1, QStringLiteral("General"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Sistema"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Opciones"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Impresiones"));
    PageControl1->addTab(TabSheet5, QStringLiteral("Configuraciones"));
    // Connected after the tabs are in, because adding the first one already sends currentChanged
    // and pageChanged would run during the building.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFRMControlPanel::pageChanged);

    auto* foot = new QHBoxLayout;
    foot->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("&Aplicar Cambios"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    foot->addWidget(BitBtn1);
    foot->addWidget(BitBtn2);
    layout->addLayout(foot);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn2Click);

    // Enter moves to the next control; no button takes it.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // In a QDialog push buttons are auto-default, so Enter would press one. The pages already
        // belong to the dialog at this point, which is why findChildren reaches their buttons; a
        // button added later would need the same treatment.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // These filters bring Enter to eventFilter. The loops see the fields that exist now, so a
    // field created after build would not move on with Enter unless it gets the filter itself.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    for (QAbstractSpinBox* s : findChildren<QAbstractSpinBox*>())
        s->installEventFilter(this);
}

namespace {

QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QSpinBox* spinBox(const char* name, int maximum, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // The range also binds values set by code: a stored 500 loaded into a box with maximum 100
    // becomes 100, and 100 is what the next apply writes.
    s->setRange(0, maximum);
    return s;
}

} // namespace

QWidget* TFRMControlPanel::buildGeneral()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* cliente = new QGroupBox(QStringLiteral("Datos del Cliente"), page);
    auto* f = new QFormLayout(cliente);
    Edit1 = lineEdit("Edit1", cliente);
    Edit1a = lineEdit("Edit1a", cliente);
    Edit2 = lineEdit("Edit2", cliente);
    Edit3 = lineEdit("Edit3", cliente);
    LabelEdit1 = new QLabel(QStringLiteral("Nombre del Cliente"), cliente);
    LabelEdit2 = new QLabel(QStringLiteral("Facultad o Clinica"), cliente);
    f->addRow(LabelEdit1, Edit1);
    f->addRow(QStringLiteral("Iniciales"), Edit1a);
    f->addRow(LabelEdit2, Edit2);
    f->addRow(QStringLiteral("Nombre de la Clinica"), Edit3);
    BitBtn3 = button("BitBtn3", QStringLiteral("RFC Cliente"), cliente);
    f->addRow(QString(), BitBtn3);
    v->addWidget(cliente);

    FlowPanel1 = new QGroupBox(QStringLiteral("Datos Fiscales"), page);
    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    auto* fiscal = new QFormLayout(FlowPanel1);
    Edit6 = lineEdit("Edit6", FlowPanel1);
    // The limit holds for text set by code as well, so a longer stored value is cut to 13
    // characters when it is loaded.
    Edit6->setMaxLength(13);
    keepCase(Edit6, true);
    Edit7 = lineEdit("Edit7", FlowPanel1);
    Edit8 = lineEdit("Edit8", FlowPanel1);
    Edit9 = lineEdit("Edit9", FlowPanel1);
    ComboBox4 = new QComboBox(FlowPanel1);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems(st::mexicanStates());
    Edit10 = lineEdit("Edit10", FlowPanel1);
    Edit11 = lineEdit("Edit11", FlowPanel1);
    Edit12 = lineEdit("Edit12", FlowPanel1);
    Edit13 = lineEdit("Edit13", FlowPanel1);
    keepCase(Edit13, false);
    fiscal->addRow(QStringLiteral("R.F.C."), Edit6);
    fiscal->addRow(QStringLiteral("Dirección"), Edit7);
    fiscal->addRow(QStringLiteral("Colonia"), Edit8);
    fiscal->addRow(QStringLiteral("Ciudad"), Edit9);
    fiscal->addRow(QStringLiteral("Estado"), ComboBox4);
    fiscal->addRow(QStringLiteral("Pais"), Edit10);
    fiscal->addRow(QStringLiteral("Código Postal"), Edit11);
    fiscal->addRow(QStringLiteral("Teléfono"), Edit12);
    fiscal->addRow(QStringLiteral("Correo Electrónico"), Edit13);
    BitBtn7 = button("BitBtn7", QStringLiteral("&Continuar"), FlowPanel1);
    fiscal->addRow(QString(), BitBtn7);
    // Closed until BitBtn3Click opens it; BitBtn7Click and each new show of the panel close it
    // again. Its fields are loaded and written whether or not it is open.
    FlowPanel1->hide();
    v->addWidget(FlowPanel1);
    connect(BitBtn3, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn3Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn7Click);

    auto* usuario = new QGroupBox(QStringLiteral("Usuario"), page);
    auto* u = new QFormLayout(usuario);
    Edit4 = lineEdit("Edit4", usuario);
    Edit5 = lineEdit("Edit5", usuario);
    ComboBox2 = new QComboBox(usuario);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(st::mexicanStates());
    CheckBox14 = checkBox("CheckBox14", QStringLiteral("Cambiar Contraseña"), usuario);
    u->addRow(QStringLiteral("Usuario"), Edit4);
    u->addRow(QStringLiteral("Ciudad"), Edit5);
    u->addRow(QStringLiteral("Estado"), ComboBox2);
    u->addRow(QString(), CheckBox14);
    v->addWidget(usuario);
    // `activated` comes from the user's choice alone, so loading the state does not move the
    // focus. Edit5a is created further down, which is fine because the lambda reads the member
    // when it runs.
    connect(ComboBox2, &QComboBox::activated, this, [this] { Edit5a->setFocus(); });

    auto* ayuda = new QGroupBox(QStringLiteral("Ayuda"), page);
    auto* a = new QHBoxLayout(ayuda);
    Edit5a = lineEdit("Edit5a", ayuda);
    BitBtn4 = button("BitBtn4", QStringLiteral("Archivo CHM"), ayuda);
    a->addWidget(Edit5a);
    a->addWidget(BitBtn4);
    v->addWidget(ayuda);
    connect(BitBtn4, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn4Click);

    auto* ambiente = new QGroupBox(QStringLiteral("Ambiente"), page);
    auto* am = new QFormLayout(ambiente);
    ComboBox0 = new QComboBox(ambiente);
    ComboBox0->setObjectName(QStringLiteral("ComboBox0"));
    ComboBox0->addItems({QStringLiteral("Azul"), QStringLiteral("Oscuro"), QStringLiteral("Verde")});
    // addItems selects the first entry of an empty combo. Undoing that matters here, since
    // otherwise a file with no known style would look as if the first one had been chosen.
    ComboBox0->setCurrentIndex(-1);
    ComboBox2a = new QComboBox(ambiente);
    ComboBox2a->setObjectName(QStringLiteral("ComboBox2a"));
    ComboBox2a->addItems({QStringLiteral("Empresarial"), QStringLiteral("Educativo"), QStringLiteral("Institucional")});
    ComboBox2a->setCurrentIndex(-1);
    am->addRow(QStringLiteral("Ambiente del Sistema"), ComboBox0);
    am->addRow(QStringLiteral("Sector"), ComboBox2a);
    v->addWidget(ambiente);
    // Follows the user's choice only. During a load or a write() the change passes unnoticed here,
    // and those methods call Sector themselves once the value is in.
    connect(ComboBox2a, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            Sector();
    });
    v->addStretch();
    return page;
}

QWidget* TFRMControlPanel::buildSistema()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* equipo = new QGroupBox(QStringLiteral("Equipo"), page);
    auto* e = new QFormLayout(equipo);
    CheckBox3 = checkBox("CheckBox3", QStringLiteral("Apagar sistema."), equipo);
    TimeEdit1 = new QTimeEdit(equipo);
    TimeEdit1->setObjectName(QStringLiteral("TimeEdit1"));
    // This format reaches beyond the screen: bindEquipo writes the editor's text as `hora` and
    // takes `h`, `m` and `s` from that same text, so changing it changes what the file holds.
    TimeEdit1->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    CheckBox17 = checkBox("CheckBox17", QStringLiteral("Buscar actualizaciones automáticas"), equipo);
    CheckBox20 = checkBox("CheckBox20", QStringLiteral("Generar estadísticas por usuario."), equipo);
    e->addRow(QString(), CheckBox3);
    e->addRow(QStringLiteral("Cerrar KADMO a las"), TimeEdit1);
    e->addRow(QString(), CheckBox17);
    e->addRow(QString(), CheckBox20);
    v->addWidget(equipo);

    GroupFacturacion = new QGroupBox(QStringLiteral("Facturación"), page);
    GroupFacturacion->setObjectName(QStringLiteral("GroupFacturacion"));
    auto* fa = new QFormLayout(GroupFacturacion);
    auto* nota = new QLabel(
        QStringLiteral("Esta opción esta deshabilitada temporalmente. Para generar facturas desde KADMO es "
                       "necesario registrar un proveedor de facturas autorizado por SAT."),
        GroupFacturacion);
    nota->setWordWrap(true);
    ComboProveedor = new QComboBox(GroupFacturacion);
    ComboProveedor->addItems(
        {QStringLiteral("Profesional"), QStringLiteral("Educativo"), QStringLiteral("Institucional")});
    fa->addRow(nota);
    fa->addRow(QStringLiteral("Proveedor"), ComboProveedor);
    // The whole group is shown but cannot be used, and no binding covers ComboProveedor, so its
    // choice is neither loaded nor saved.
    GroupFacturacion->setEnabled(false);
    v->addWidget(GroupFacturacion);

    auto* conta = new QGroupBox(QStringLiteral("Contabilidad"), page);
    auto* c = new QGridLayout(conta);
    CheckBox15 = checkBox("CheckBox15", QStringLiteral("Aplica Contabilidad Gubernamental"), conta);
    CheckBox16 = checkBox("CheckBox16", QStringLiteral("Generar Pólizas"), conta);
    CheckBox18 = checkBox("CheckBox18", QStringLiteral("Cortes Bancarios"), conta);
    BitBtn9 = button("BitBtn9", QStringLiteral("..."), conta);
    BitBtn9->hide();
    c->addWidget(CheckBox15, 0, 0);
    c->addWidget(BitBtn9, 0, 1);
    c->addWidget(CheckBox16, 1, 0);
    c->addWidget(CheckBox18, 2, 0);
    v->addWidget(conta);
    connect(BitBtn9, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn9Click);
    // Runs when the state changes. A load that finds the box already in the stored state sends no
    // signal, which is why the binding of `gubernamental` sets the button's visibility as well.
    connect(CheckBox15, &QCheckBox::toggled, this, [this](bool on) {
        BitBtn9->setVisible(on);
        if (!on)
            FlowPanel3->hide();
    });

    FlowPanel3 = new QGroupBox(QStringLiteral("Contabilidad Gubernamental"), page);
    FlowPanel3->setObjectName(QStringLiteral("FlowPanel3"));
    auto* g = new QFormLayout(FlowPanel3);
    Edit14 = lineEdit("Edit14", FlowPanel3);
    Edit15 = lineEdit("Edit15", FlowPanel3);
    BitBtn10 = button("BitBtn10", QStringLiteral("Títulos en Mayúsculas"), FlowPanel3);
    BitBtn10->setCheckable(true);
    g->addRow(QStringLiteral("Fondo"), Edit14);
    g->addRow(QStringLiteral("Fuente de Financiamiento"), Edit15);
    g->addRow(QString(), BitBtn10);
    FlowPanel3->hide();
    v->addWidget(FlowPanel3);
    connect(BitBtn10, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn10Click);
    v->addStretch();
    return page;
}

QWidget* TFRMControlPanel::buildOpciones()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* adm = new QGroupBox(QStringLiteral("Admisiones"), page);
    auto* a = new QFormLayout(adm);
    DateEdit1 = new OptionalDateEdit(adm);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    SpinEdit1 = spinBox("SpinEdit1", 100, adm);
    CheckBox4 = checkBox("CheckBox4", QStringLiteral("Registrar Alumno Canalizado"), adm);
    CheckBox5 = checkBox("CheckBox5", QStringLiteral("Admisiones de Hoy"), adm);
    CheckBox6 = checkBox("CheckBox6", QStringLiteral("Admisiones con Exp."), adm);
    CheckBox7 = checkBox("CheckBox7", QStringLiteral("Admisiones Autorizadas"), adm);
    ComboBox1 = new QComboBox(adm);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Modelo A"), QStringLiteral("Modelo B")});
    ComboBox1->setCurrentIndex(-1);
    CheckBox4a = checkBox("CheckBox4a", QStringLiteral("Buscar Admisiones de Otros Centros"), adm);
    CheckBox4b = checkBox("CheckBox4b", QStringLiteral("Saltar Clinica de Admisión"), adm);
    a->addRow(QStringLiteral("Fecha Inicial de Busqueda."), DateEdit1);
    a->addRow(QStringLiteral("Días de busqueda"), SpinEdit1);
    a->addRow(QString(), CheckBox4);
    a->addRow(QString(), CheckBox5);
    a->addRow(QString(), CheckBox6);
    a->addRow(QString(), CheckBox7);
    a->addRow(QStringLiteral("Consentimiento Valido"), ComboBox1);
    a->addRow(QString(), CheckBox4a);
    a->addRow(QString(), CheckBox4b);
    v->addWidget(adm);

    auto* exp = new QGroupBox(QStringLiteral("Expedientes"), page);
    auto* e = new QFormLayout(exp);
    DateEdit2 = new OptionalDateEdit(exp);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    CheckBox8b = checkBox("CheckBox8b", QStringLiteral("Ver Expedientes de Otros Centros"), exp);
    CheckBox8c = checkBox("CheckBox8c", QStringLiteral("Validad Edad en Expedientes"), exp);
    e->addRow(QStringLiteral("Fecha Inicial de Busqueda."), DateEdit2);
    e->addRow(QString(), CheckBox8b);
    e->addRow(QString(), CheckBox8c);

    GroupConsultaExp = new QGroupBox(QStringLiteral("Opción de Consulta de Expedientes"), exp);
    GroupConsultaExp->setObjectName(QStringLiteral("GroupConsultaExp"));
    auto* ce = new QFormLayout(GroupConsultaExp);
    CheckBox10 = checkBox("CheckBox10", QStringLiteral("Actualizar Lista de Expedientes."), GroupConsultaExp);
    TimeEdit2 = new QTimeEdit(GroupConsultaExp);
    TimeEdit2->setObjectName(QStringLiteral("TimeEdit2"));
    // A length of time and not an hour of the day, hence no AM or PM. Its parts are loaded one by
    // one in bindExpedientes.
    TimeEdit2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ce->addRow(QString(), CheckBox10);
    ce->addRow(QStringLiteral("Tiempo de actualizar expedientes en consutla:"), TimeEdit2);
    e->addRow(GroupConsultaExp);

    PanelPrestamo = new QWidget(exp);
    PanelPrestamo->setObjectName(QStringLiteral("PanelPrestamo"));
    auto* p = new QHBoxLayout(PanelPrestamo);
    p->setContentsMargins(0, 0, 0, 0);
    LabelSpinEdit2 = new QLabel(QStringLiteral("Expedientes por Alumno"), PanelPrestamo);
    SpinEdit2 = spinBox("SpinEdit2", 10, PanelPrestamo);
    CheckBox9 = checkBox("CheckBox9", QStringLiteral("Activar Prestamo de Expedentes"), PanelPrestamo);
    p->addWidget(LabelSpinEdit2);
    p->addWidget(SpinEdit2);
    p->addWidget(CheckBox9);
    e->addRow(PanelPrestamo);

    CheckBox19 = checkBox("CheckBox19", QStringLiteral("Buscar Información en Sistema Anterior"), exp);
    BitBtn8 = button("BitBtn8", QStringLiteral("..."), exp);
    e->addRow(CheckBox19, BitBtn8);
    connect(BitBtn8, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn8Click);

    FlowPanel2 = new QGroupBox(QStringLiteral("Control de Expedientes"), exp);
    FlowPanel2->setObjectName(QStringLiteral("FlowPanel2"));
    auto* cx = new QHBoxLayout(FlowPanel2);
    PanelUniversal = new QWidget(FlowPanel2);
    PanelUniversal->setObjectName(QStringLiteral("PanelUniversal"));
    auto* pu = new QHBoxLayout(PanelUniversal);
    pu->setContentsMargins(0, 0, 0, 0);
    CheckBox0 = checkBox("CheckBox0", QStringLiteral("Generar No. Expedientes Universal:"), PanelUniversal);
    pu->addWidget(CheckBox0);
    EditUniversal = lineEdit("EditUniversal", FlowPanel2);
    // For display only: openControlExpediente fills it, and no binding writes it to the settings
    // file.
    EditUniversal->setReadOnly(true);
    cx->addWidget(PanelUniversal);
    cx->addWidget(EditUniversal);
    FlowPanel2->hide();
    e->addRow(FlowPanel2);

    CheckBox8 = checkBox("CheckBox8", QStringLiteral("Generar Expediente."), exp);
    CheckBox8a = checkBox("CheckBox8a", QStringLiteral("Permitir Capturar Saldos de Sistema Externo"), exp);
    e->addRow(QString(), CheckBox8);
    e->addRow(QString(), CheckBox8a);
    v->addWidget(exp);

    // Turning the box off by hand clears CheckBox8a, which depends on it. During a load only the
    // enabling follows, so a stored `saldo` appears as the file has it.
    connect(CheckBox8, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && !m_loading)
            CheckBox8a->setChecked(false);
        CheckBox8a->setEnabled(on);
    });
    // Switching loans off by hand sets the limit to 0, and that 0 is written at the next apply.
    // While m_loading is on the stored limit is left alone.
    connect(CheckBox9, &QCheckBox::toggled, this, [this](bool on) {
        SpinEdit2->setEnabled(on);
        if (!on && !m_loading)
            SpinEdit2->setValue(0);
        syncPrestamo();
    });
    v->addStretch();
    return page;
}

QWidget* TFRMControlPanel::buildImpresiones()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* recibos = new QGroupBox(QStringLiteral("Recibos"), page);
    auto* r = new QVBoxLayout(recibos);
    // The grid and SpinEdit3 are made by Rows and merely moved into this page. Rows goes on
    // working with them, so they must not be replaced here.
    kadmo::DBGrid* grid = Rows->grid(LocalRowsEditor::Table::Recibos);
    grid->setParent(recibos);
    r->addWidget(grid);
    auto* total = new QHBoxLayout;
    total->addWidget(new QLabel(QStringLiteral("Total de Recibos"), recibos));
    Rows->SpinEdit3->setParent(recibos);
    total->addWidget(Rows->SpinEdit3);
    total->addStretch();
    r->addLayout(total);
    v->addWidget(recibos);

    auto* impresiones = new QGroupBox(QStringLiteral("Impresiones"), page);
    auto* i = new QFormLayout(impresiones);
    LabelDuplicado = new QLabel(QStringLiteral("Duplicado de impresiones:"), impresiones);
    SpinEdit4 = spinBox("SpinEdit4", 60, impresiones);
    CheckBox11 = checkBox("CheckBox11", QStringLiteral("Desactivar duplicados."), impresiones);
    CheckBox12
        = checkBox("CheckBox12", QStringLiteral("Mostrar presentación preliminar en notas de pago."), impresiones);
    CheckBox13 = checkBox("CheckBox13", QStringLiteral("Mostrar guía preliminar de hojas en presentación preliminar."),
                          impresiones);
    i->addRow(LabelDuplicado, SpinEdit4);
    i->addRow(QString(), CheckBox11);
    i->addRow(QString(), CheckBox12);
    i->addRow(QString(), CheckBox13);
    connect(CheckBox11, &QCheckBox::toggled, this, &TFRMControlPanel::syncDuplicado);

    PageControl2 = new QTabWidget(impresiones);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // Builds one logo tab and fills the four members through reference parameters, so both tabs
    // share one layout. The object names come in as text and must be kept in step with the members
    // by hand.
    auto logoTab = [this](QLabel*& image, QLabel*& ruta, QLabel*& path, QPushButton*& load, const char* imageName,
                          const char* pathName, const char* buttonName) {
        auto* tab = new QWidget;
        auto* g = new QGridLayout(tab);
        image = new QLabel(tab);
        image->setObjectName(QLatin1String(imageName));
        image->setFixedSize(100, 100);
        // The picture is stretched to fill the square without keeping its proportions: one of
        // 200x100 would look squeezed to half its width.
        image->setScaledContents(true);
        image->setFrameShape(QFrame::Box);
        image->setToolTip(QStringLiteral("Tamaño 100x100"));
        ruta = new QLabel(QStringLiteral("Ruta:"), tab);
        path = new QLabel(tab);
        path->setObjectName(QLatin1String(pathName));
        load = new QPushButton(QStringLiteral("Cargar Logo"), tab);
        load->setObjectName(QLatin1String(buttonName));
        g->addWidget(image, 0, 0, 2, 1);
        g->addWidget(ruta, 0, 1);
        g->addWidget(path, 0, 2);
        g->addWidget(load, 1, 1, 1, 2);
        // Both labels stay hidden until setLogo receives a path that is not empty.
        ruta->hide();
        path->hide();
        return tab;
    };
    PageControl2->addTab(logoTab(Image1, LabelRuta1, Label23, BitBtn5, "Image1", "Label23", "BitBtn5"),
                         QStringLiteral("Logo Reportes"));
    PageControl2->addTab(logoTab(Image2, LabelRuta2, Label32, BitBtn6, "Image2", "Label32", "BitBtn6"),
                         QStringLiteral("Logo Facultad"));
    i->addRow(PageControl2);
    connect(BitBtn5, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFRMControlPanel::BitBtn6Click);
    v->addWidget(impresiones);
    v->addStretch();
    return page;
}

QWidget* TFRMControlPanel::buildConfiguraciones()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* bases = new QGroupBox(QStringLiteral("Base de Datos"), page);
    auto* b = new QVBoxLayout(bases);
    QString nota
        = QStringLiteral("Seleccione el motor de base de datos, para cada una de las áreas, por favor no modifique "
                         "las rutas si no esta seguro de ello.");
    // The support contact is the installation's own.
    const QString contacto = kadmo::IniFile(ConexionConfig::fileName())
                                 .readString(QStringLiteral("Soporte"), QStringLiteral("contacto"))
                                 .trimmed();
    if (!contacto.isEmpty())
        nota += QStringLiteral(" Para cualquier duda comuníquese con %1.").arg(contacto);
    LabelNotaBases = new QLabel(nota, bases);
    LabelNotaBases->setWordWrap(true);
    b->addWidget(LabelNotaBases);
    PageControl3 = new QTabWidget(bases);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    for (auto t : {LocalRowsEditor::Table::Firebird, LocalRowsEditor::Table::Informix}) {
        kadmo::DBGrid* grid = Rows->grid(t);
        grid->setParent(nullptr);
        PageControl3->addTab(grid, t == LocalRowsEditor::Table::Firebird ? QStringLiteral("Firebird")
                                                                         : QStringLiteral("Informix"));
    }
    b->addWidget(PageControl3);
    // Connected after both tabs are in. At this moment PageControl1 has no pages and TabSheet5 is
    // not assigned yet, so pageChanged could not tell which page is shown.
    connect(PageControl3, &QTabWidget::currentChanged, this, &TFRMControlPanel::pageChanged);
    auto* sql = new QFormLayout;
    ComboBox3 = new QComboBox(bases);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("Firebird"), QStringLiteral("Informix")});
    ComboBox3->setCurrentIndex(-1);
    // Only the set-up program chooses the engine; here it is shown as the data modules use it.
    ComboBox3->setEnabled(false);
    sql->addRow(QStringLiteral("SQL Cliente"), ComboBox3);
    b->addLayout(sql);
    v->addWidget(bases);
    return page;
}

// Tells Rows which of its tables is on screen. Both tab widgets are connected to it, so it asks
// each for its current page and ignores the index the signal carries.
void TFRMControlPanel::pageChanged()
{
    using Table = LocalRowsEditor::Table;
    QWidget* page = PageControl1->currentWidget();
    if (page == TabSheet4) {
        Rows->setShownTable(Table::Recibos);
        Rows->grid(Table::Recibos)->setFocus();
    } else if (page == TabSheet5) {
        // Index 1 is Informix because buildConfiguraciones adds Firebird first; a new order of the
        // tabs must be followed here.
        const Table t = PageControl3->currentIndex() == 1 ? Table::Informix : Table::Firebird;
        Rows->setShownTable(t);
        // The Firebird grid takes the focus when it appears; the Informix one is shown and leaves
        // the focus where it was.
        if (t == Table::Firebird)
            Rows->grid(Table::Firebird)->setFocus();
    } else {
        // On the other pages no local table is shown, and Rows must know it, or it would go on
        // treating the last grid as the visible one.
        Rows->setShownTable(Table::None);
    }
}

// ---------------------------------------------------------------- settings

namespace {

// A key the panel writes but loads through another key.
void sinLectura(const QString&) {}

// The `which` part (0 hours, 1 minutes, 2 seconds) of a time editor, as the file keeps it.
std::optional<QString> parteDeHora(QTimeEdit* edit, bool twelve, int which)
{
    // With `twelve` the parts are read from exactly what the editor displays, otherwise from the
    // 24-hour text of its time.
    const QString shown = twelve ? edit->text() : st::time24Text(edit->time());
    const std::optional<st::Hms> hms = st::hmsFromEditorText(shown);
    if (!hms)
        return QStringLiteral("0");
    // Written as a plain number without leading zeros: five minutes are "5", not "05". Text that
    // could not be read has already given "0", so these keys always receive a value.
    return QString::number(which == 0 ? hms->h : which == 1 ? hms->m : hms->s);
}

} // namespace

// The lambdas keep the bare widget pointer, so the widget must live as long as m_bindings. `after`
// runs whenever the setter does, in a load as in write(). The getter always gives a value, so a
// field left empty is written as empty text and replaces what was stored.
void TFRMControlPanel::bindText(const QString& s, const char* k, QLineEdit* edit, std::function<void()> after)
{
    m_bindings.append({s, QLatin1String(k),
                       [edit, after](const QString& v) {
                           edit->setText(v);
                           if (after)
                               after();
                       },
                       [edit]() -> std::optional<QString> { return edit->text(); }});
}

// Whatever flagOn does not take as on loads as unchecked, and the next apply stores it in the form
// flagText gives. `after` is for dependent widgets that must be set even when the box does not
// change and sends no signal.
void TFRMControlPanel::bindFlag(const QString& s, const char* k, QCheckBox* box, std::function<void()> after)
{
    m_bindings.append({s, QLatin1String(k),
                       [box, after](const QString& v) {
                           box->setChecked(st::flagOn(v));
                           if (after)
                               after();
                       },
                       [box]() -> std::optional<QString> { return st::flagText(box->isChecked()); }});
}

// Text that is no number loads as 0, and the spin box then holds the value within its range. The
// next apply writes the number the box shows, not the stored text.
void TFRMControlPanel::bindNumber(const QString& s, const char* k, QSpinBox* spin)
{
    m_bindings.append({s, QLatin1String(k), [spin](const QString& v) { spin->setValue(st::toNumber(v).value_or(0)); },
                       [spin]() -> std::optional<QString> { return QString::number(spin->value()); }});
}

// An empty stored value leaves the editor as it is, which just after creation means no date.
// Clearing a date through write() with empty text therefore does not clear the editor.
void TFRMControlPanel::bindDate(const QString& s, const char* k, OptionalDateEdit* edit)
{
    m_bindings.append({s, QLatin1String(k),
                       [edit](const QString& v) {
                           if (!v.trimmed().isEmpty())
                               edit->setValue(st::toDate(v));
                       },
                       [edit]() -> std::optional<QString> { return st::dateText(edit->value()); }});
}

void TFRMControlPanel::bind()
{
    // The order of the load, which is also the order of the writes.
    bindCliente();
    bindUsuario(); // and the help file
    bindSistema();
    bindBusquedaDeAdmisiones();
    bindEquipo();
    bindAdmisiones();
    bindExpedientes();
    bindImpresiones();
    bindContabilidad();
    bindSql();
}

void TFRMControlPanel::bindCliente()
{
    bindText(kCliente, "nombre", Edit1, [this] { updateTitle(); });
    bindText(kCliente, "iniciales", Edit1a, [this] { updateTitle(); });
    bindText(kCliente, "facultad", Edit2);
    bindText(kCliente, "clinica", Edit3);
    // The label shows the picture, but the path saved is the one kept in m_imgEmpresa. A path
    // whose picture cannot be loaded is thus still written back.
    m_bindings.append({kCliente, QStringLiteral("img_empresa"), [this](const QString& v) { setLogo(1, v); },
                       [this]() -> std::optional<QString> { return m_imgEmpresa; }});
    m_bindings.append({kCliente, QStringLiteral("img_empresa1"), [this](const QString& v) { setLogo(2, v); },
                       [this]() -> std::optional<QString> { return m_imgEmpresa1; }});
    // With no sector chosen the getter gives nothing, so an apply leaves the key in the file
    // untouched instead of storing an empty code.
    m_bindings.append({kCliente, QStringLiteral("sector"),
                       [this](const QString& v) { ComboBox2a->setCurrentIndex(st::sectorItem(v)); },
                       [this]() -> std::optional<QString> {
                           const QString code = st::sectorCode(ComboBox2a->currentIndex());
                           return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
                       }});
    bindText(kCliente, "rfc", Edit6);
    bindText(kCliente, "direccion", Edit7);
    bindText(kCliente, "colonia", Edit8);
    bindText(kCliente, "ciudad", Edit9);
    // Stores the item's index counted from 0, or -1 for none, unlike the user's state in
    // bindUsuario, which counts from 1. A stored value outside the list selects nothing.
    m_bindings.append(
        {kCliente, QStringLiteral("estado"),
         [this](const QString& v) { ComboBox4->setCurrentIndex(inRange(st::toNumber(v), ComboBox4->count())); },
         [this]() -> std::optional<QString> { return QString::number(ComboBox4->currentIndex()); }});
    bindText(kCliente, "pais", Edit10);
    bindText(kCliente, "cp", Edit11);
    bindText(kCliente, "tel", Edit12);
    bindText(kCliente, "correoe", Edit13);
    bindText(kCliente, "fondo", Edit14);
    bindText(kCliente, "ftefin", Edit15);
    // loadSettings waits for this key by its exact spelling before it calls Sector, so the binding
    // must stay after `sector`. Correcting the spelling would also lose the value already stored
    // in the file.
    m_bindings.append({kCliente, QStringLiteral("maysucula"),
                       [this](const QString& v) {
                           // Reduced to "S" or "N" here, so the rest of the panel needs only to
                           // compare with "S".
                           Mayuscula = st::flagOn(v) ? "S" : "N";
                           showMayuscula();
                       },
                       [this]() -> std::optional<QString> { return st::flagText(Mayuscula == "S"); }});
}

void TFRMControlPanel::bindUsuario()
{
    bindText(kUsuario, "user", Edit4);
    bindText(kUsuario, "ciudad", Edit5);
    // Counted from 1, with 0 for none: a stored "5" selects item 4 and is written back as "5",
    // while "0" selects item -1 and returns as "0".
    m_bindings.append({kUsuario, QStringLiteral("estado"),
                       [this](const QString& v) {
                           // Read with "0" for a missing key: no state.
                           const int stored = st::toNumber(v.isEmpty() ? QStringLiteral("0") : v).value_or(0);
                           ComboBox2->setCurrentIndex(inRange(stored - 1, ComboBox2->count()));
                       },
                       [this]() -> std::optional<QString> { return QString::number(ComboBox2->currentIndex() + 1); }});
    bindFlag(kUsuario, "cambiar_pass", CheckBox14);
    bindText(kAyuda, "chm", Edit5a);
}

void TFRMControlPanel::bindSistema()
{
    // The style library is written with the style.
    m_bindings.append({kSistema, QStringLiteral("skinname"),
                       [this](const QString& v) {
                           // A style name the panel does not know leaves the combo as it was.
                           const int item = st::styleItem(v);
                           if (item >= 0)
                               ComboBox0->setCurrentIndex(item);
                       },
                       [this]() -> std::optional<QString> {
                           // A choice without a name writes nothing, so the key keeps its stored
                           // value. The `skin` binding below follows the same rule with the same
                           // combo.
                           const QString name = st::styleName(ComboBox0->currentIndex());
                           return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
                       }});
    m_bindings.append({kAmbiente, QStringLiteral("skin"), sinLectura, [this]() -> std::optional<QString> {
                           const QString skin = st::styleSkin(ComboBox0->currentIndex());
                           return skin.isEmpty() ? std::nullopt : std::optional<QString>(skin);
                       }});
}

// These two keys of the section stand before the equipment's and the others after them, because
// the table's order is the order of loading and writing.
void TFRMControlPanel::bindBusquedaDeAdmisiones()
{
    bindDate(kAdmisiones, "fbusqueda", DateEdit1);
    bindNumber(kAdmisiones, "dias", SpinEdit1);
}

void TFRMControlPanel::bindEquipo()
{
    bindFlag(kEquipo, "apagar", CheckBox3);
    m_bindings.append({kEquipo, QStringLiteral("hora"),
                       [this](const QString& v) {
                           // A stored time that cannot be read becomes midnight, so the editor
                           // does not keep the time of an earlier load.
                           const QTime t = st::toTime(v);
                           TimeEdit1->setTime(t.isValid() ? t : QTime(0, 0));
                       },
                       // What the editor shows, as the user reads it there.
                       [this]() -> std::optional<QString> { return TimeEdit1->text(); }});
    // On loading, `hora` alone sets the editor; these three parts are worked out from it when they
    // are written or asked for. A write() of one of them changes the file but leaves the editor as
    // it was.
    m_bindings.append({kEquipo, QStringLiteral("h"), sinLectura, [this] { return parteDeHora(TimeEdit1, true, 0); }});
    m_bindings.append({kEquipo, QStringLiteral("m"), sinLectura, [this] { return parteDeHora(TimeEdit1, true, 1); }});
    m_bindings.append({kEquipo, QStringLiteral("s"), sinLectura, [this] { return parteDeHora(TimeEdit1, true, 2); }});
    bindFlag(kEquipo, "actualiza", CheckBox17);
    bindFlag(kEquipo, "estadisticas", CheckBox20);
}

void TFRMControlPanel::bindAdmisiones()
{
    bindFlag(kAdmisiones, "canalizado", CheckBox4);
    // Stores the item's index: "1" is "Modelo B". Empty text leaves the choice alone, a number
    // outside the list clears it, and a cleared choice is written as "-1".
    m_bindings.append({kAdmisiones, QStringLiteral("consentimiento"),
                       [this](const QString& v) {
                           if (!v.trimmed().isEmpty())
                               ComboBox1->setCurrentIndex(inRange(st::toNumber(v), ComboBox1->count()));
                       },
                       [this]() -> std::optional<QString> { return QString::number(ComboBox1->currentIndex()); }});
    bindFlag(kAdmisiones, "buscarxcd", CheckBox4a);
    bindFlag(kAdmisiones, "saltar_adm", CheckBox4b);
    bindFlag(kAdmisiones, "hoy", CheckBox5);
    bindFlag(kAdmisiones, "exp", CheckBox6);
    bindFlag(kAdmisiones, "aut", CheckBox7);
}

void TFRMControlPanel::bindExpedientes()
{
    bindFlag(kExpedientes, "controlexp", CheckBox0);
    // The admissions have a key of the same name, so the section is needed to tell the two dates
    // apart; binding() compares both.
    bindDate(kExpedientes, "fbusqueda", DateEdit2);
    bindFlag(kExpedientes, "guardar", CheckBox8);
    bindFlag(kExpedientes, "saldo", CheckBox8a);
    bindFlag(kExpedientes, "verexp", CheckBox8b);
    bindFlag(kExpedientes, "validaedad", CheckBox8c);
    bindFlag(kExpedientes, "prestamo", CheckBox9);
    bindFlag(kExpedientes, "sysanterior", CheckBox19);
    bindNumber(kExpedientes, "expedientes", SpinEdit2);
    bindFlag(kExpedientes, "actualizar", CheckBox10);
    // The reverse of the equipment's closing time: here `hora` is only written and the three parts
    // below are what is loaded.
    m_bindings.append({kExpedientes, QStringLiteral("hora"), sinLectura,
                       [this]() -> std::optional<QString> { return st::time24Text(TimeEdit2->time()); }});
    // The interval comes from h, m and s, one part each.
    auto setPart = [this](int which) {
        return [this, which](const QString& v) {
            // Each part is put into the time the editor already shows. Starting from 00:00:00, the
            // values "0", "5" and "30" lead to 00:05:30 after the third step.
            const QTime t = TimeEdit2->time();
            const int n = st::toNumber(v).value_or(0);
            const QTime changed(which == 0 ? n : t.hour(), which == 1 ? n : t.minute(), which == 2 ? n : t.second(), 0);
            // A part outside its range, such as 75 minutes, makes the whole QTime invalid. It is
            // then skipped, and the editor keeps its earlier value for that part.
            if (changed.isValid())
                TimeEdit2->setTime(changed);
        };
    };
    m_bindings.append(
        {kExpedientes, QStringLiteral("h"), setPart(0), [this] { return parteDeHora(TimeEdit2, false, 0); }});
    m_bindings.append(
        {kExpedientes, QStringLiteral("m"), setPart(1), [this] { return parteDeHora(TimeEdit2, false, 1); }});
    m_bindings.append(
        {kExpedientes, QStringLiteral("s"), setPart(2), [this] { return parteDeHora(TimeEdit2, false, 2); }});
}

void TFRMControlPanel::bindImpresiones()
{
    bindNumber(kImpresiones, "duplicado", SpinEdit4);
    // The follow-up call covers a load that leaves the box as it was: `toggled` is not sent then,
    // and the label and number would keep their old state.
    bindFlag(kImpresiones, "des_duplicado", CheckBox11, [this] { syncDuplicado(); });
    bindFlag(kImpresiones, "preliminar", CheckBox12);
    bindFlag(kImpresiones, "preliminar_hojas", CheckBox13);
}

void TFRMControlPanel::bindContabilidad()
{
    bindFlag(kContabilidad, "gubernamental", CheckBox15, [this] { BitBtn9->setVisible(CheckBox15->isChecked()); });
    bindFlag(kContabilidad, "polizas", CheckBox16);
    bindFlag(kContabilidad, "cortebanca", CheckBox18);
}

void TFRMControlPanel::bindSql()
{
    // Shown, never written.
    m_bindings.append({kSql, QStringLiteral("cliente"),
                       [this](const QString& v) {
                           // The names must match exactly; any other text leaves the combo as it
                           // is. As the getter gives nothing, BitBtn1Click skips this key, and
                           // text() answers it through engine().
                           if (v == QLatin1String("Firebird"))
                               ComboBox3->setCurrentIndex(0);
                           else if (v == QLatin1String("Informix"))
                               ComboBox3->setCurrentIndex(1);
                       },
                       []() -> std::optional<QString> { return std::nullopt; }});
}

// Compares without regard to case, so callers may spell a key either way. Null means that the
// panel does not edit the key. The pointer leads into m_bindings and holds only while that list is
// not changed.
const TFRMControlPanel::Binding* TFRMControlPanel::binding(const QString& section, const QString& key) const
{
    for (const Binding& b : m_bindings)
        if (b.section.compare(section, Qt::CaseInsensitive) == 0 && b.key.compare(key, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Puts the file's values into the widgets in the table's order. m_loading must be on throughout,
// or loading one box could clear another that depends on it.
void TFRMControlPanel::loadSettings()
{
    const kadmo::IniFile ini = settingsFile();
    m_loading = true;
    for (const Binding& b : m_bindings) {
        b.set(ini.readString(b.section, b.key));
        // The sector's captions once the client's section is read.
        if (b.section == kCliente && b.key == QLatin1String("maysucula")) {
            // The combo's own handler was silent while `sector` was loaded, so the captions and
            // hidden widgets are brought into line here.
            m_loading = false;
            Sector();
            m_loading = true;
        }
    }
    m_loading = false;
    // The handlers of these boxes run only when a state changes, so a load that changes nothing
    // would leave the dependent widgets as they were. Setting them here covers both cases;
    // FormActivate later narrows some of them by access level.
    CheckBox8a->setEnabled(CheckBox8->isChecked());
    SpinEdit2->setEnabled(CheckBox9->isChecked());
    syncPrestamo();
    syncDuplicado();
}

// The initials win over the name when there are any. It runs after each of the two keys is loaded:
// the first call may still see old initials, and the second settles the title.
void TFRMControlPanel::updateTitle()
{
    TituloPrincipal = Edit1a->text().isEmpty() ? Edit1->text() : Edit1a->text();
    // The main window's own label: a search by name would also find the labels of the
    // dialogs the main window holds.
    if (FRM000 && FRM000->Label1) {
        FRM000->Label1->setText(TituloPrincipal);
        // The label does not follow its text by itself; without this a longer title would be cut
        // off.
        FRM000->Label1->adjustSize();
    }
}

// Takes 1 for the report logo and treats any other number as the second one. The path is kept as
// given and resolved only to load the picture, so what is written back is the text that was read
// or chosen.
void TFRMControlPanel::setLogo(int which, const QString& path)
{
    QLabel* image = which == 1 ? Image1 : Image2;
    QLabel* label = which == 1 ? Label23 : Label32;
    QLabel* ruta = which == 1 ? LabelRuta1 : LabelRuta2;
    (which == 1 ? m_imgEmpresa : m_imgEmpresa1) = path;
    label->setText(path);
    label->setVisible(!path.isEmpty());
    ruta->setVisible(!path.isEmpty());
    // A picture that does not load leaves the image empty; the path stays.
    const QPixmap picture(path.isEmpty() ? QString() : kadmo::Paths::resolve(path));
    if (picture.isNull())
        image->clear();
    else
        image->setPixmap(picture);
}

void TFRMControlPanel::syncDuplicado()
{
    // The box says "Desactivar", so checked means that the number and its label are greyed out.
    const bool on = !CheckBox11->isChecked();
    LabelDuplicado->setEnabled(on);
    SpinEdit4->setEnabled(on);
}

void TFRMControlPanel::syncPrestamo()
{
    // The loan limit is typed only while loans are on.
    SpinEdit2->setReadOnly(!CheckBox9->isChecked());
}

void TFRMControlPanel::showMayuscula()
{
    const bool on = Mayuscula == "S";
    BitBtn10->setChecked(on);
    // The tip names what the next click will do, not the present state: with capitals on it offers
    // to switch them off.
    BitBtn10->setToolTip(on ? QStringLiteral("Desactivar Titulos en Mayusculas")
                            : QStringLiteral("Activar Titulos en Mayusculas"));
}

// Adapts captions, visible options and the login context to the chosen sector. Hiding a widget
// does not touch its value, so the options hidden for the first sector are still written by an
// apply.
void TFRMControlPanel::Sector()
{
    const int item = ComboBox2a->currentIndex();
    QList<QWidget*> six = {CheckBox4, CheckBox4a, CheckBox8a, CheckBox8b, PanelPrestamo, GroupConsultaExp};
    // Only item 0 hides the six. With no sector chosen the index is -1 and they stay visible,
    // while the switch below leaves the captions and the context unchanged.
    for (QWidget* w : six)
        w->setVisible(item != 0);
    LoginContext* ctx = login();
    switch (item) {
    // The texts of CheckBox4 and LabelSpinEdit2 are not set in this case, because both have just
    // been hidden.
    case 0:
        if (ctx)
            ctx->Institucion = "otra Clinica";
        LabelEdit1->setText(QStringLiteral("Nombre Empresa"));
        LabelEdit2->setText(QStringLiteral("Nombre Cliente"));
        PageControl2->setTabText(1, QStringLiteral("Logo Empresa"));
        break;
    case 1:
        if (ctx)
            ctx->Institucion = "otra Facultad";
        LabelEdit1->setText(QStringLiteral("Nombre Institución"));
        LabelEdit2->setText(QStringLiteral("Nombre Facultad"));
        LabelSpinEdit2->setText(QStringLiteral("Expedientes por Alumno"));
        CheckBox4->setText(QStringLiteral("Registrar Alumno Canalizado"));
        PageControl2->setTabText(1, QStringLiteral("Logo Facultad"));
        break;
    case 2:
        if (ctx)
            ctx->Institucion = "otro Hospital";
        LabelEdit1->setText(QStringLiteral("Nombre Institución"));
        LabelEdit2->setText(QStringLiteral("Nombre Hospital"));
        LabelSpinEdit2->setText(QStringLiteral("Expedientes por Asistente"));
        CheckBox4->setText(QStringLiteral("Registrar Asistente Canalizado"));
        PageControl2->setTabText(1, QStringLiteral("Logo Hospital"));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- live settings

QString TFRMControlPanel::text(const QString& section, const QString& key) const
{
    // The engine goes round the bindings, since its getter gives nothing. For the other bound keys
    // the widget's value comes before the file's, so an answer follows what the panel shows even
    // before it is applied. Keys without a binding, or without a value, are read from the file.
    if (section.compare(kSql, Qt::CaseInsensitive) == 0
        && key.compare(QLatin1String("cliente"), Qt::CaseInsensitive) == 0)
        return engine();
    if (const Binding* b = binding(section, key))
        if (const std::optional<QString> v = b->value())
            return *v;
    return settingsFile().readString(section, key);
}

bool TFRMControlPanel::flag(const QString& section, const QString& key) const { return st::flagOn(text(section, key)); }

QString TFRMControlPanel::engine() const
{
    // Only the first item means Firebird. Informix is the answer for the second item and also
    // while nothing is selected.
    return ComboBox3->currentIndex() == 0 ? QStringLiteral("Firebird") : QStringLiteral("Informix");
}

int TFRMControlPanel::receiptCount() const { return Rows->receiptCount(); }

// Stores one value on behalf of other code and brings the panel into line with it. The file is
// written first; a key the panel does not edit ends there, with no widget to update.
void TFRMControlPanel::write(const QString& section, const QString& key, const QString& value)
{
    kadmo::IniFile ini = settingsFile();
    ini.writeString(section, key, value);
    const Binding* b = binding(section, key);
    if (!b)
        return;
    // Treated as a load, so that putting the value in does not set off the changes a user's click
    // would, such as clearing CheckBox8a.
    m_loading = true;
    b->set(value);
    m_loading = false;
    // The combo's handler kept quiet, so the sector's effects are applied here. The comparison
    // uses the binding's own spelling and works however the caller wrote the key.
    if (b->section == kCliente && b->key == QLatin1String("sector"))
        Sector();
    CheckBox8a->setEnabled(CheckBox8->isChecked());
    syncPrestamo();
    syncDuplicado();
}

// ---------------------------------------------------------------- buttons

void TFRMControlPanel::BitBtn1Click()
{
    // 1. Every key the panel edits, in its order, whether or not it changed.
    QList<std::pair<const Binding*, QString>> writes;
    // All the values are collected before the first one is written, so the file receives the panel
    // as it stood at the click. A getter without a value leaves its key out.
    for (const Binding& b : m_bindings)
        if (const std::optional<QString> v = b.value())
            writes.append({&b, *v});
    // When writing fails the method returns before the reload, so the dialog stays open with
    // everything the user typed and the apply can be tried again.
    try {
        kadmo::IniFile ini = settingsFile();
        for (const auto& [b, v] : writes)
            ini.writeString(b->section, b->key, v);
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo guardar la configuración en el archivo de este equipo; revise "
                                         "el archivo y vuelva a aplicar los cambios."),
                          QString::fromLocal8Bit(e.what()));
        return;
    }
    // 2. The main window's own copies of file values.
    if (FRM000)
        FRM000->Ini();
    // 3. The check and the load again, from the file just written. The notice is read over
    // the page the user applied from, not over the first one the load selects.
    QWidget* pagina = PageControl1->currentWidget();
    // The reload puts the values through the setters once more, so the panel shows them as the
    // next start would: an unreadable number as 0, for example.
    FormCreate();
    PageControl1->setCurrentWidget(pagina);
    // 4
    Messages::information(AvisoReinicio);
    accept();
}

void TFRMControlPanel::BitBtn2Click() { reject(); }

void TFRMControlPanel::BitBtn3Click()
{
    // FormActivate sets the maximum height to 0, so it has to be raised before the group is shown,
    // or the group would appear without any height.
    FlowPanel1->setMaximumHeight(422);
    FlowPanel1->show();
    Edit6->setFocus();
}

void TFRMControlPanel::BitBtn7Click() { FlowPanel1->hide(); }

void TFRMControlPanel::BitBtn8Click()
{
    // isHidden tells the group's own state, whereas isVisible would also be false when a parent is
    // not on screen.
    const bool show = FlowPanel2->isHidden();
    FlowPanel2->setVisible(show);
    if (show) {
        LoginContext* ctx = login();
        // Judged at each opening, because the user may have changed since. Without a login context
        // the box stays disabled.
        PanelUniversal->setEnabled(ctx && ctx->Acceso == "AM");
    }
}

void TFRMControlPanel::BitBtn9Click() { FlowPanel3->setVisible(FlowPanel3->isHidden()); }

// Anything other than "S" turns into "S". The click has already switched the button itself;
// showMayuscula sets it again from Mayuscula, which is the value that gets saved.
void TFRMControlPanel::BitBtn10Click()
{
    Mayuscula = Mayuscula == "S" ? "N" : "S";
    showMayuscula();
}

void TFRMControlPanel::BitBtn4Click()
{
    // A cancelled dialog gives an empty name, and the field then keeps its text.
    const QString file = chooser()(this, QStringLiteral("Archivo CHM"), QStringLiteral("Help (*.chm)"));
    if (!file.isEmpty())
        Edit5a->setText(QDir::toNativeSeparators(file));
}

// The picture appears at once, but its path reaches the file only with "Aplicar Cambios". The path
// is made absolute, so it does not depend on the program's working folder.
void TFRMControlPanel::BitBtn5Click()
{
    const QString file = chooser()(this, QStringLiteral("Cargar Logo"), pictureFilter());
    if (!file.isEmpty())
        setLogo(1, QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void TFRMControlPanel::BitBtn6Click()
{
    const QString file = chooser()(this, QStringLiteral("Cargar Logo"), pictureFilter());
    if (!file.isEmpty())
        setLogo(2, QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

// ---------------------------------------------------------------- activation

void TFRMControlPanel::FormActivate()
{
    // Every show starts with the side groups closed. The height of 0 is undone by BitBtn3Click.
    FlowPanel1->setMaximumHeight(0);
    FlowPanel1->hide();
    FlowPanel2->hide();
    FlowPanel3->hide();
    LoginContext* ctx = login();
    // Access "AM" opens the database page, the loan options, the fiscal data and the sector. With
    // no login context it is false, so a missing login counts as one without these rights.
    const bool am = ctx && ctx->Acceso == "AM";
    // The tab is hidden and not removed, so its index and the TabSheet5 pointer stay valid for
    // pageChanged and for the next user.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet5), am);
    CheckBox9->setEnabled(am);
    // Two conditions meet in this box: the access level enables it here, and syncPrestamo below
    // makes it read-only while loans are off.
    SpinEdit2->setEnabled(am);
    BitBtn3->setEnabled(am);
    ComboBox2a->setEnabled(am);
    syncPrestamo();
    PageControl2->setCurrentIndex(0);
    Recibos();
}

void TFRMControlPanel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done on each show and not once at creation, since another user may have logged in while the
    // panel was closed.
    FormActivate();
}

bool TFRMControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter with Shift, Ctrl or Alt is left alone and goes on to the field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            // Reports the key as handled, so neither the field nor the dialog acts on the same
            // Enter after the focus has moved.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
