#include "tiniciar.h"

#include "administrador.h"
#include "client/data/conexionconfig.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmlocal.h"
#include "client/shell/asistente.h"
#include "client/shell/iconoprograma.h"
#include "client/shell/livesettings.h"
#include "client/shell/localrows.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/app/clock.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/imagelibrary.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace st = kadmo::settings;
using kadmo::Messages;

static void initIniciarResources()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(iniciar);
        return true;
    }();
    (void)once;
}

TIniciar* Iniciar = nullptr;

const QString TIniciar::TextoPaginas = QStringLiteral(
    "Antes de iniciar con KADMO llene la siguiente información que servirá para configurar su equipo.");
const QString TIniciar::LimiteContrasena = QStringLiteral("Hasta 8 caracteres; no se pueden escribir más.");
const QString TIniciar::FaltaMotor
    = QStringLiteral("Para poder pulsar «Finalizar», elija el motor de base de datos en «SQL Cliente».");
const QString TIniciar::GuardadoInformix = QStringLiteral(
    "La configuración del equipo quedó guardada con el motor Informix. No se registró ningún administrador: "
    "con Informix los usuarios están en el servidor de la institución, así que «%1» debe existir allí para "
    "ingresar a KADMO.");
const QString TIniciar::GuardadoSinMotor = QStringLiteral(
    "La configuración del equipo quedó guardada sin cambiar el motor de base de datos (no se eligió ninguno en "
    "«SQL Cliente») y no se registró ningún administrador. Para elegirlo, vuelva a ejecutar la configuración.");
const QString TIniciar::ContrasenaObligatoria
    = QStringLiteral("El campo contraseña es obligatorio, presione cualquier tecla para continuar.");
const QString TIniciar::OrigenObligatorio
    = QStringLiteral("El campo origen es obligatorio, presione cualquier tecla para continuar.");

namespace {

const QString kCliente = QStringLiteral("Cliente");
const QString kUsuario = QStringLiteral("Usuario");
const QString kEquipo = QStringLiteral("Equipo");
const QString kAdmisiones = QStringLiteral("Admisiones");
const QString kExpedientes = QStringLiteral("Expedientes");
const QString kImpresiones = QStringLiteral("Impresiones");
const QString kContabilidad = QStringLiteral("Contabilidad");

template <class W>
W* nombrado(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QCheckBox* casilla(const char* name, const QString& caption, QWidget* parent)
{
    return nombrado(new QCheckBox(caption, parent), name);
}

QLineEdit* edicion(const char* name, QWidget* parent) { return nombrado(new QLineEdit(parent), name); }

QSpinBox* numero(const char* name, int maximum, QWidget* parent)
{
    auto* s = nombrado(new QSpinBox(parent), name);
    s->setRange(0, maximum);
    return s;
}

// Text kept in capitals as it is typed.
void enMayusculas(QLineEdit* edit) { kadmo::textoDeUnaLinea(edit, true); }

QString hms(const QTime& t, bool doce, int parte)
{
    const std::optional<st::Hms> v = st::hmsFromEditorText(doce ? st::time12Text(t) : st::time24Text(t));
    if (!v)
        return QStringLiteral("0");
    return QString::number(parte == 0 ? v->h : parte == 1 ? v->m : v->s);
}

// The wizard's connections name their databases by the installation's fixed paths, with the
// installation's database account.
std::unique_ptr<kadmo::Connection> conexionFija(const QString& nombre, const QString& ruta)
{
    const ConexionConfig cuenta = ConexionConfig::load();
    auto c = std::make_unique<kadmo::Connection>(nombre, kadmo::DriverKind::Firebird);
    c->setParams({QStringLiteral("Database=") + kadmo::Paths::resolve(ruta),
                  QStringLiteral("User_Name=") + cuenta.usuario, QStringLiteral("Password=") + cuenta.password});
    return c;
}

} // namespace

// ---------------------------------------------------------------- creation

TIniciar::TIniciar(QWidget* parent) : QDialog(parent), Ini0(kadmo::Paths::settingsFile())
{
    Iniciar = this;
    setObjectName(QStringLiteral("Iniciar"));
    // Its own name: the program's is on every window.
    setWindowTitle(QStringLiteral("Configuración del Equipo"));
    setWindowIcon(kadmo::shell::iconoDelPrograma());

    Local = std::make_unique<TDMLocal>();
    FBLocal = conexionFija(QStringLiteral("FBLocal"), QStringLiteral("C:\\KADMO\\DataBase\\BD_LOCAL.GDB"));
    FBodonto = conexionFija(QStringLiteral("FBodonto"), QStringLiteral("C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"));
    Local->setDefinedConnection(FBLocal.get());
    RE = new LocalRowsEditor(LocalRowsEditor::Datasets{Local->Firebird, Local->Informix, Local->Recibos, Local->Qry000},
                             LocalRowsEditor::Host::SetUp, this);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    WControl1 = new Asistente(this);
    v->addWidget(WControl1);
    for (int i = 0; i < 5; ++i)
        WControl1->addPage(QStringLiteral("KADMO"), TextoPaginas);
    buildPagina1(WControl1->page(0));
    buildPagina2(WControl1->page(1));
    buildPagina3(WControl1->page(2));
    buildPagina4(WControl1->page(3));
    buildPagina5(WControl1->page(4));
    connect(WControl1, &Asistente::pageChanged, this, &TIniciar::pageChanged);
    connect(WControl1, &Asistente::cancelar, this, &TIniciar::CancelarClick);
    connect(WControl1, &Asistente::finalizar, this, &TIniciar::FinalizarClick);
    connect(WControl1, &Asistente::ayuda, this, [] {
        Messages::information(QStringLiteral("Llene cada página y, en la última, elija el motor de base de datos "
                                             "para poder finalizar."),
                              QStringLiteral("Ayuda"));
    });
    WControl1->enterAvanza();
    WControl1->Finalizar->setEnabled(false);
    // What "&Finalizar" waits for is said beside the engine list and on the button itself
    // for as long as it cannot be pressed.
    WControl1->Finalizar->installEventFilter(this);
    avisoFinalizar();
    resize(760, 640);

    // 1. The settings, then the icon of the notification area where the desktop has one.
    Ini();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        Icono = new QSystemTrayIcon(windowIcon(), this);
        Icono->setToolTip(QStringLiteral("KADMO - Configuración del equipo"));
        Icono->show();
    }
    // 2. and 3.
    MainSkin();
    initIniciarResources();
    for (int i = 0; i < 12; ++i) {
        const QImage img(QStringLiteral(":/kadmo003/BITMAP_%1.png").arg(i));
        Imagenes << QPixmap::fromImage(kadmo::ImageLibrary::withMagentaTransparent(img));
    }
    Images();
    // 4. to 6.
    WControl1->Siguiente->setEnabled(false);
    DateEdit1->setValue(kadmo::Clock::today());
    DateEdit2->setValue(kadmo::Clock::today());
    SpinEdit2->setEnabled(CheckBox9->isChecked());
    if (!CheckBox9->isChecked())
        SpinEdit2->setValue(0);
    // 7. Each connection on its own: one that does not open is told, and the wizard goes on.
    for (const auto& [c, archivo] : {std::pair{FBLocal.get(), QStringLiteral("BD_LOCAL.GDB")},
                                     std::pair{FBodonto.get(), QStringLiteral("BD_ODONTOLOGIA.GDB")}}) {
        try {
            c->open();
        } catch (const kadmo::DbError& e) {
            Messages::failure(QStringLiteral("No se pudo abrir la base de datos %1; la configuración del equipo se "
                                             "puede escribir, pero no lo que se guarda en esa base.\n")
                                      .arg(archivo)
                                  + TDMConexion::causaDeLaFalla(*c, e),
                              e.message());
        }
    }
    RE->Recibos();
    RE->reopenConnectionRows();
}

TIniciar::~TIniciar()
{
    for (kadmo::Connection* c : {FBodonto.get(), FBLocal.get()})
        if (c)
            c->close();
    if (Iniciar == this)
        Iniciar = nullptr;
}

QLabel* TIniciar::dibujo(QGroupBox* group)
{
    auto* l = new QLabel(group);
    l->setFixedSize(40, 40);
    Dibujos << l;
    return l;
}

QWidget* TIniciar::buildPagina1(QWidget* page)
{
    auto* g = new QGridLayout(page);
    auto* usuario = nombrado(new QGroupBox(QStringLiteral("Usuario"), page), "GroupUsuario");
    auto* u = new QFormLayout(usuario);
    Edit4 = edicion("Edit4", usuario);
    Edit4->setText(QStringLiteral("admin"));
    Edit4->setReadOnly(true);
    Edit4->setMaxLength(8);
    CheckBox14 = casilla("CheckBox14", QStringLiteral("Cambiar Contraseña"), usuario);
    Edit4a = edicion("Edit4a", usuario);
    Edit4a->setEchoMode(QLineEdit::Password);
    // As long as the login takes it.
    Edit4a->setMaxLength(8);
    Edit6 = edicion("Edit6", usuario);
    Edit6->setMaxLength(3);
    enMayusculas(Edit6);
    auto* nota
        = new QLabel(QStringLiteral("Introduzca 3 letras que representen su ciudad, clinica o hospital."), usuario);
    nota->setWordWrap(true);
    u->addRow(dibujo(usuario), new QLabel(QString(), usuario));
    u->addRow(QStringLiteral("Usuario"), Edit4);
    u->addRow(QString(), CheckBox14);
    u->addRow(QStringLiteral("Contraseña"), Edit4a);
    // The box stops at the limit: without a word the ninth key seems taken.
    LabelContrasena = nombrado(new QLabel(LimiteContrasena, usuario), "LabelContrasena");
    LabelContrasena->setWordWrap(true);
    u->addRow(QString(), LabelContrasena);
    u->addRow(QStringLiteral("Origen"), Edit6);
    u->addRow(nota);

    auto* cliente = nombrado(new QGroupBox(QStringLiteral("Datos del Cliente"), page), "GroupCliente");
    auto* c = new QFormLayout(cliente);
    Edit1 = edicion("Edit1", cliente);
    Edit1a = edicion("Edit1a", cliente);
    enMayusculas(Edit1a);
    Edit2 = edicion("Edit2", cliente);
    Edit3 = edicion("Edit3", cliente);
    LabelEdit1 = new QLabel(QStringLiteral("Nombre Institución"), cliente);
    LabelEdit2 = new QLabel(QStringLiteral("Nombre Facultad"), cliente);
    c->addRow(dibujo(cliente), new QLabel(QString(), cliente));
    c->addRow(LabelEdit1, Edit1);
    c->addRow(QStringLiteral("Iniciales"), Edit1a);
    c->addRow(LabelEdit2, Edit2);
    c->addRow(QStringLiteral("Nombre de la Clinica"), Edit3);

    auto* ambiente = nombrado(new QGroupBox(QStringLiteral("Ambiente"), page), "GroupAmbiente");
    auto* a = new QFormLayout(ambiente);
    ComboBox0 = nombrado(new QComboBox(ambiente), "ComboBox0");
    ComboBox0->addItems({QStringLiteral("Azul"), QStringLiteral("Oscuro"), QStringLiteral("Verde")});
    ComboBox0->setCurrentIndex(-1);
    ComboBox2a = nombrado(new QComboBox(ambiente), "ComboBox2a");
    ComboBox2a->addItems({QStringLiteral("Empresarial"), QStringLiteral("Educativo"), QStringLiteral("Institucional")});
    ComboBox2a->setCurrentIndex(-1);
    a->addRow(dibujo(ambiente), new QLabel(QString(), ambiente));
    a->addRow(QStringLiteral("Ambiente del Sistema"), ComboBox0);
    a->addRow(QStringLiteral("Sector"), ComboBox2a);

    g->addWidget(usuario, 0, 0, 2, 1);
    g->addWidget(cliente, 0, 1);
    g->addWidget(ambiente, 1, 1);
    g->setRowStretch(2, 1);

    for (QLineEdit* e : {Edit4, Edit4a, Edit6})
        e->installEventFilter(this);
    connect(Edit4a, &QLineEdit::textChanged, this, &TIniciar::Obligatorio);
    connect(Edit6, &QLineEdit::textChanged, this, &TIniciar::Obligatorio);
    connect(ComboBox2a, &QComboBox::currentIndexChanged, this, &TIniciar::Sector);
    return page;
}

QWidget* TIniciar::buildPagina2(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    GroupFacturacion = nombrado(new QGroupBox(QStringLiteral("Facturación"), page), "GroupFacturacion");
    auto* fa = new QFormLayout(GroupFacturacion);
    auto* nota = new QLabel(
        QStringLiteral("Esta opción esta deshabilitada temporalmente. Para generar facturas desde KADMO es "
                       "necesario registrar un proveedor de facturas autorizado por SAT."),
        GroupFacturacion);
    nota->setWordWrap(true);
    auto* proveedor = new QComboBox(GroupFacturacion);
    proveedor->addItems({QStringLiteral("Profesional"), QStringLiteral("Educativo"), QStringLiteral("Institucional")});
    fa->addRow(nota);
    fa->addRow(QStringLiteral("Proveedor"), proveedor);
    GroupFacturacion->setEnabled(false);

    auto* conta = nombrado(new QGroupBox(QStringLiteral("Contabilidad"), page), "GroupContabilidad");
    auto* c = new QVBoxLayout(conta);
    CheckBox15 = casilla("CheckBox15", QStringLiteral("Aplica Contabilidad Gubernamental"), conta);
    CheckBox16 = casilla("CheckBox16", QStringLiteral("Generar Pólizas"), conta);
    c->addWidget(CheckBox15);
    c->addWidget(CheckBox16);

    auto* equipo = nombrado(new QGroupBox(QStringLiteral("Equipo"), page), "GroupEquipo");
    auto* e = new QFormLayout(equipo);
    CheckBox3 = casilla("CheckBox3", QStringLiteral("Apagar sistema."), equipo);
    TimeEdit1 = nombrado(new QTimeEdit(equipo), "TimeEdit1");
    TimeEdit1->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    CheckBox17 = casilla("CheckBox17", QStringLiteral("Buscar actualizaciones automáticas"), equipo);
    e->addRow(dibujo(equipo), CheckBox3);
    e->addRow(QStringLiteral("Cerrar KADMO a las"), TimeEdit1);
    e->addRow(QString(), CheckBox17);

    v->addWidget(GroupFacturacion);
    v->addWidget(conta);
    v->addWidget(equipo);
    v->addStretch();
    return page;
}

QWidget* TIniciar::buildPagina3(QWidget* page)
{
    auto* h = new QHBoxLayout(page);
    auto* adm = nombrado(new QGroupBox(QStringLiteral("Admisiones"), page), "GroupAdmisiones");
    auto* a = new QFormLayout(adm);
    DateEdit1 = nombrado(new OptionalDateEdit(adm), "DateEdit1");
    SpinEdit1 = numero("SpinEdit1", 100, adm);
    CheckBox4 = casilla("CheckBox4", QStringLiteral("Registrar Alumno Canalizado"), adm);
    ComboBox1 = nombrado(new QComboBox(adm), "ComboBox1");
    ComboBox1->addItems({QStringLiteral("Modelo A"), QStringLiteral("Modelo B")});
    ComboBox1->setCurrentIndex(-1);
    CheckBox4a = casilla("CheckBox4a", QStringLiteral("Buscar Admisiones de otros centros"), adm);
    CheckBox4b = casilla("CheckBox4b", QStringLiteral("Saltar Clinica de Admisión"), adm);
    a->addRow(dibujo(adm), new QLabel(QString(), adm));
    a->addRow(QStringLiteral("Fecha Inicial de Busqueda."), DateEdit1);
    a->addRow(QStringLiteral("Días de busqueda"), SpinEdit1);
    a->addRow(QString(), CheckBox4);
    a->addRow(QStringLiteral("Consentimiento Valido"), ComboBox1);
    a->addRow(QString(), CheckBox4a);
    a->addRow(QString(), CheckBox4b);

    auto* exp = nombrado(new QGroupBox(QStringLiteral("Expedientes"), page), "GroupExpedientes");
    auto* e = new QFormLayout(exp);
    CheckBox8 = casilla("CheckBox8", QStringLiteral("Generar Expediente."), exp);
    DateEdit2 = nombrado(new OptionalDateEdit(exp), "DateEdit2");
    CheckBox8a = casilla("CheckBox8a", QStringLiteral("Permitir Capturar Saldos de Sistema Externo"), exp);
    CheckBox8b = casilla("CheckBox8b", QStringLiteral("Ver Expedientes de Otros Centros"), exp);
    CheckBox8c = casilla("CheckBox8c", QStringLiteral("Validad Edad en Expedientes"), exp);
    PanelPrestamo = nombrado(new QWidget(exp), "PanelPrestamo");
    auto* p = new QHBoxLayout(PanelPrestamo);
    p->setContentsMargins(0, 0, 0, 0);
    LabelSpinEdit2 = new QLabel(QStringLiteral("Expedientes por Alumno"), PanelPrestamo);
    SpinEdit2 = numero("SpinEdit2", 10, PanelPrestamo);
    CheckBox9 = casilla("CheckBox9", QStringLiteral("Activar Prestamo de Expedentes"), PanelPrestamo);
    p->addWidget(LabelSpinEdit2);
    p->addWidget(SpinEdit2);
    p->addWidget(CheckBox9);
    CheckBox19 = casilla("CheckBox19", QStringLiteral("Buscar Información en Sistema Anterior"), exp);
    GroupConsultaExp
        = nombrado(new QGroupBox(QStringLiteral("Opción de Consulta de Expedientes"), exp), "GroupConsultaExp");
    auto* ce = new QFormLayout(GroupConsultaExp);
    TimeEdit2 = nombrado(new QTimeEdit(GroupConsultaExp), "TimeEdit2");
    TimeEdit2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CheckBox10 = casilla("CheckBox10", QStringLiteral("Actualizar Lista de Expedientes."), GroupConsultaExp);
    ce->addRow(QStringLiteral("Tiempo de actualizar:"), TimeEdit2);
    ce->addRow(QString(), CheckBox10);
    e->addRow(dibujo(exp), CheckBox8);
    e->addRow(QStringLiteral("Fecha Inicial de Busqueda."), DateEdit2);
    e->addRow(QString(), CheckBox8a);
    e->addRow(QString(), CheckBox8b);
    e->addRow(QString(), CheckBox8c);
    e->addRow(PanelPrestamo);
    e->addRow(QString(), CheckBox19);
    e->addRow(GroupConsultaExp);

    h->addWidget(adm, 0, Qt::AlignTop);
    h->addWidget(exp, 0, Qt::AlignTop);
    connect(CheckBox9, &QCheckBox::toggled, this, [this](bool on) {
        SpinEdit2->setEnabled(on);
        if (!on)
            SpinEdit2->setValue(0);
    });
    return page;
}

QWidget* TIniciar::buildPagina4(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* recibos = nombrado(new QGroupBox(QStringLiteral("Recibos"), page), "GroupRecibos");
    auto* r = new QGridLayout(recibos);
    kadmo::DBGrid* grid = RE->grid(LocalRowsEditor::Table::Recibos);
    grid->setParent(recibos);
    RE->SpinEdit3->setParent(recibos);
    RE->SpinEdit3->setReadOnly(true);
    r->addWidget(dibujo(recibos), 0, 0);
    r->addWidget(new QLabel(QStringLiteral("Total de Recibos"), recibos), 0, 1);
    r->addWidget(RE->SpinEdit3, 0, 2);
    r->setColumnStretch(3, 1);
    r->addWidget(grid, 1, 0, 1, 4);

    auto* impresiones = nombrado(new QGroupBox(QStringLiteral("Impresiones"), page), "GroupImpresiones");
    auto* i = new QFormLayout(impresiones);
    SpinEdit4 = numero("SpinEdit4", 60, impresiones);
    CheckBox11 = casilla("CheckBox11", QStringLiteral("Desactivar duplicados."), impresiones);
    CheckBox12
        = casilla("CheckBox12", QStringLiteral("Mostrar presentación preliminar en notas de pago."), impresiones);
    CheckBox13 = casilla("CheckBox13", QStringLiteral("Mostrar guía preliminar de hojas en presentación preliminar."),
                         impresiones);
    i->addRow(QStringLiteral("Duplicado de impresiones:"), SpinEdit4);
    i->addRow(QString(), CheckBox11);
    i->addRow(QString(), CheckBox12);
    i->addRow(QString(), CheckBox13);
    PageControl2 = nombrado(new QTabWidget(impresiones), "PageControl2");
    auto pestana = [this](QLabel*& image, QLabel*& path, QPushButton*& load, const char* imageName,
                          const char* pathName, const char* buttonName) {
        auto* tab = new QWidget;
        auto* g = new QGridLayout(tab);
        image = nombrado(new QLabel(tab), imageName);
        image->setFixedSize(80, 80);
        image->setScaledContents(true);
        image->setFrameShape(QFrame::Box);
        path = nombrado(new QLabel(tab), pathName);
        path->setWordWrap(true);
        load = nombrado(new QPushButton(QStringLiteral("Cargar Logo"), tab), buttonName);
        g->addWidget(image, 0, 0, 2, 1);
        g->addWidget(path, 0, 1);
        g->addWidget(load, 1, 1, Qt::AlignLeft);
        return tab;
    };
    PageControl2->addTab(pestana(Image1, Label23, BitBtn5, "Image1", "Label23", "BitBtn5"),
                         QStringLiteral("Logo Reportes"));
    PageControl2->addTab(pestana(Image2, Label32, BitBtn6, "Image2", "Label32", "BitBtn6"),
                         QStringLiteral("Logo Facultad"));
    i->addRow(PageControl2);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { elegirLogo(1); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { elegirLogo(2); });

    v->addWidget(recibos, 1);
    v->addWidget(impresiones);
    return page;
}

QWidget* TIniciar::buildPagina5(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* bases = nombrado(new QGroupBox(QStringLiteral("Base de Datos"), page), "GroupBases");
    auto* b = new QVBoxLayout(bases);
    QString nota = QStringLiteral(
        "Seleccione el motor de base de datos, para cada una de las áreas, por favor no modifique las rutas.");
    // The support contact is the installation's own.
    const QString contacto = kadmo::IniFile(ConexionConfig::fileName())
                                 .readString(QStringLiteral("Soporte"), QStringLiteral("contacto"))
                                 .trimmed();
    if (!contacto.isEmpty())
        nota += QStringLiteral(" Para cualquier duda comuníquese con %1.").arg(contacto);
    auto* label = new QLabel(nota, bases);
    label->setWordWrap(true);
    b->addWidget(label);
    PageControl3 = nombrado(new QTabWidget(bases), "PageControl3");
    for (auto t : {LocalRowsEditor::Table::Firebird, LocalRowsEditor::Table::Informix}) {
        kadmo::DBGrid* grid = RE->grid(t);
        grid->setParent(nullptr);
        PageControl3->addTab(grid, t == LocalRowsEditor::Table::Firebird ? QStringLiteral("Firebird")
                                                                         : QStringLiteral("Informix"));
    }
    b->addWidget(PageControl3, 1);
    auto* sql = new QFormLayout;
    ComboBox2 = nombrado(new QComboBox(bases), "ComboBox2");
    ComboBox2->addItems({QStringLiteral("Firebird"), QStringLiteral("Informix")});
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->installEventFilter(this);
    sql->addRow(QStringLiteral("SQL Cliente"), ComboBox2);
    LabelFinalizar = nombrado(new QLabel(FaltaMotor, bases), "LabelFinalizar");
    LabelFinalizar->setWordWrap(true);
    LabelFinalizar->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    sql->addRow(QString(), LabelFinalizar);
    b->addLayout(sql);
    v->addWidget(bases);

    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int item) {
        WControl1->Finalizar->setEnabled(true);
        PageControl3->setCurrentIndex(item == 0 ? 0 : 1);
    });
    connect(PageControl3, &QTabWidget::currentChanged, this, [this] { pageChanged(WControl1->currentPage()); });
    return page;
}

// ---------------------------------------------------------------- settings

void TIniciar::Ini()
{
    const kadmo::IniFile& ini = Ini0;
    auto texto = [&ini](const QString& s, const char* k) { return ini.readString(s, QLatin1String(k)); };
    auto bandera = [&ini](const QString& s, const char* k) { return st::readFlag(ini, s, QLatin1String(k)); };
    auto entero = [&ini](const QString& s, const char* k) { return st::readNumber(ini, s, QLatin1String(k), 0); };

    Edit1->setText(texto(kCliente, "nombre"));
    Edit1a->setText(texto(kCliente, "iniciales"));
    Edit2->setText(texto(kCliente, "facultad"));
    Edit3->setText(texto(kCliente, "clinica"));
    setLogo(1, texto(kCliente, "img_empresa"));
    setLogo(2, texto(kCliente, "img_empresa1"));
    ComboBox2a->setCurrentIndex(st::readSector(ini));
    Sector();
    CheckBox14->setChecked(bandera(kUsuario, "cambiar_pass"));
    Edit6->setText(texto(kUsuario, "ciudad").toUpper().left(3));
    ComboBox0->setCurrentIndex(st::styleItem(st::readSkinName(ini)));
    SpinEdit1->setValue(entero(kAdmisiones, "dias"));
    CheckBox3->setChecked(bandera(kEquipo, "apagar"));
    const QTime apagado = st::readTime(ini, kEquipo);
    TimeEdit1->setTime(apagado.isValid() ? apagado : QTime(0, 0));
    CheckBox17->setChecked(bandera(kEquipo, "actualiza"));
    CheckBox4->setChecked(bandera(kAdmisiones, "canalizado"));
    const std::optional<int> modelo = st::readNumber(ini, kAdmisiones, QStringLiteral("consentimiento"));
    ComboBox1->setCurrentIndex(modelo && *modelo >= 0 && *modelo < 2 ? *modelo : -1);
    CheckBox4a->setChecked(bandera(kAdmisiones, "buscarxcd"));
    CheckBox4b->setChecked(bandera(kAdmisiones, "saltar_adm"));
    CheckBox8->setChecked(bandera(kExpedientes, "guardar"));
    CheckBox8a->setChecked(bandera(kExpedientes, "saldo"));
    CheckBox8b->setChecked(bandera(kExpedientes, "verexp"));
    CheckBox8c->setChecked(bandera(kExpedientes, "validaedad"));
    CheckBox9->setChecked(bandera(kExpedientes, "prestamo"));
    CheckBox19->setChecked(bandera(kExpedientes, "sysanterior"));
    SpinEdit2->setValue(entero(kExpedientes, "expedientes"));
    CheckBox10->setChecked(bandera(kExpedientes, "actualizar"));
    const std::optional<QTime> intervalo = st::readHms(ini, kExpedientes);
    TimeEdit2->setTime(intervalo ? *intervalo : QTime(0, 0));
    SpinEdit4->setValue(entero(kImpresiones, "duplicado"));
    CheckBox11->setChecked(bandera(kImpresiones, "des_duplicado"));
    CheckBox12->setChecked(bandera(kImpresiones, "preliminar"));
    CheckBox13->setChecked(bandera(kImpresiones, "preliminar_hojas"));
    CheckBox15->setChecked(bandera(kContabilidad, "gubernamental"));
    CheckBox16->setChecked(bandera(kContabilidad, "polizas"));
    const QString engine = ini.readString(QStringLiteral("SQL"), QStringLiteral("cliente"));
    // The engine list starts without a choice: "&Finalizar" waits until the installer picks one.
    PageControl3->setCurrentIndex(engine == QLatin1String("Informix") ? 1 : 0);
}

void TIniciar::MainSkin()
{
    skintheme = st::readSkinName(Ini0).left(40);
    QColor color(0, 120, 215);
    QColor seleccion(160, 207, 254);
    if (skintheme == QLatin1String("KadmoBlack")) {
        color = QColor(88, 88, 88);
        seleccion = QColor(211, 226, 218);
    } else if (skintheme == QLatin1String("KadmoGreen")) {
        color = QColor(73, 102, 86);
        seleccion = QColor(211, 226, 218);
    }
    WControl1->setBandColor(color);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, color);
    p.setColor(QPalette::AlternateBase, seleccion);
    setPalette(p);
}

void TIniciar::Sector()
{
    const int item = ComboBox2a->currentIndex();
    for (QWidget* w : QList<QWidget*>{CheckBox4, CheckBox4a, CheckBox8a, CheckBox8b, PanelPrestamo, GroupConsultaExp})
        w->setVisible(item != 0);
    switch (item) {
    case 0:
        LabelEdit1->setText(QStringLiteral("Nombre Empresa"));
        LabelEdit2->setText(QStringLiteral("Nombre Cliente"));
        PageControl2->setTabText(1, QStringLiteral("Logo Empresa"));
        break;
    case 1:
        LabelEdit1->setText(QStringLiteral("Nombre Institución"));
        LabelEdit2->setText(QStringLiteral("Nombre Facultad"));
        LabelSpinEdit2->setText(QStringLiteral("Expedientes por Alumno"));
        CheckBox4->setText(QStringLiteral("Registrar Alumno Canalizado"));
        PageControl2->setTabText(1, QStringLiteral("Logo Facultad"));
        break;
    case 2:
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

void TIniciar::Images()
{
    // User, client, style, computer, admissions, files, receipts.
    const int cuales[] = {0, 1, 2, 3, 5, 6, 8};
    for (int i = 0; i < Dibujos.size() && i < 7; ++i)
        Dibujos.at(i)->setPixmap(Imagenes.value(cuales[i]));
}

void TIniciar::setLogo(int which, const QString& path)
{
    QString& keep = which == 1 ? m_imgEmpresa : m_imgEmpresa1;
    QLabel* image = which == 1 ? Image1 : Image2;
    QLabel* label = which == 1 ? Label23 : Label32;
    keep = path;
    // Where the picture is on this workstation; the settings keep the path as it was given.
    label->setText(path.isEmpty() ? QString() : QDir::toNativeSeparators(kadmo::Paths::resolve(path)));
    // A logo that cannot be read is left empty; loading goes on.
    const QPixmap logo(kadmo::Paths::resolve(path));
    if (logo.isNull())
        image->clear();
    else
        image->setPixmap(logo);
}

void TIniciar::elegirLogo(int which)
{
    QStringList patterns;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Cargar Logo"), QString(),
                                                      QStringLiteral("Imágenes (%1)").arg(patterns.join(' ')));
    if (!file.isEmpty())
        setLogo(which, file);
}

// ---------------------------------------------------------------- page rules

void TIniciar::Obligatorio()
{
    const bool llenos = !Edit4a->text().isEmpty() && !Edit6->text().isEmpty();
    // The last page has no next one.
    WControl1->Siguiente->setEnabled(llenos && WControl1->currentPage() < WControl1->pageCount() - 1);
    if (llenos) {
        WControl1->Cancelar->setEnabled(true);
        WControl1->Ayuda->setEnabled(true);
    }
}

void TIniciar::faltaObligatorio(QLineEdit* edit, const QString& aviso)
{
    m_avisando = true;
    Messages::warning(aviso);
    WControl1->Siguiente->setEnabled(false);
    WControl1->Cancelar->setEnabled(false);
    WControl1->Ayuda->setEnabled(false);
    m_avisando = false;
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
}

void TIniciar::avisoFinalizar()
{
    const bool puede = WControl1->Finalizar->isEnabled();
    WControl1->Finalizar->setToolTip(puede ? QString() : FaltaMotor);
    if (LabelFinalizar)
        LabelFinalizar->setVisible(!puede);
}

bool TIniciar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WControl1->Finalizar && event->type() == QEvent::EnabledChange)
        avisoFinalizar();
    if (event->type() == QEvent::FocusOut && !m_avisando && !m_terminado && isVisible()
        && WControl1->currentPage() == 0) {
        const auto* f = static_cast<QFocusEvent*>(event);
        // Only a move inside the wizard: a box or another program taking the focus is no leaving.
        if (f->reason() == Qt::TabFocusReason || f->reason() == Qt::BacktabFocusReason
            || f->reason() == Qt::MouseFocusReason || f->reason() == Qt::OtherFocusReason) {
            if (watched == Edit4a && Edit4a->text().isEmpty())
                faltaObligatorio(Edit4a, ContrasenaObligatoria);
            else if (watched == Edit6 && Edit6->text().isEmpty())
                faltaObligatorio(Edit6, OrigenObligatorio);
        }
    } else if (event->type() == QEvent::FocusIn && watched == Edit4) {
        Edit4->setReadOnly(ComboBox2->currentText() == QLatin1String("Firebird"));
    } else if (event->type() == QEvent::FocusIn && watched == ComboBox2) {
        WControl1->Finalizar->setEnabled(true);
    }
    return QDialog::eventFilter(watched, event);
}

void TIniciar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Edit1->setFocus();
}

void TIniciar::pageChanged(int page)
{
    using Table = LocalRowsEditor::Table;
    Obligatorio();
    if (page == 4) {
        const Table t = PageControl3->currentIndex() == 1 ? Table::Informix : Table::Firebird;
        RE->setShownTable(t);
        RE->grid(t)->setFocus();
    } else if (page == 3) {
        RE->setShownTable(Table::Recibos);
        RE->grid(Table::Recibos)->setFocus();
    } else {
        RE->setShownTable(Table::None);
    }
}

// ---------------------------------------------------------------- the end

void TIniciar::CancelarClick()
{
    m_terminado = true;
    reject();
}

void TIniciar::closeEvent(QCloseEvent* event)
{
    m_terminado = true;
    QDialog::closeEvent(event);
}

void TIniciar::escribirAjustes()
{
    LiveSettings& s = liveSettings();
    auto texto = [&s](const QString& sec, const char* k, const QString& v) { s.write(sec, QLatin1String(k), v); };
    auto bandera = [&s](const QString& sec, const char* k, const QCheckBox* b) {
        s.write(sec, QLatin1String(k), st::flagText(b->isChecked()));
    };
    texto(kCliente, "nombre", Edit1->text());
    texto(kCliente, "facultad", Edit2->text());
    texto(kCliente, "clinica", Edit3->text());
    texto(kCliente, "img_empresa", m_imgEmpresa);
    texto(kCliente, "img_empresa1", m_imgEmpresa1);
    texto(kCliente, "iniciales", Edit1a->text());
    if (ComboBox2a->currentIndex() >= 0)
        texto(kCliente, "sector", st::sectorCode(ComboBox2a->currentIndex()));
    texto(kUsuario, "user", Edit4->text());
    bandera(kUsuario, "cambiar_pass", CheckBox14);
    texto(kUsuario, "ciudad", Edit6->text().toUpper());
    if (ComboBox0->currentIndex() >= 0) {
        texto(QStringLiteral("Sistema"), "skinname", st::styleName(ComboBox0->currentIndex()));
        texto(QStringLiteral("Ambiente"), "skin", st::styleSkin(ComboBox0->currentIndex()));
    }
    bandera(kEquipo, "apagar", CheckBox3);
    bandera(kEquipo, "actualiza", CheckBox17);
    // What the editor shows, as the user reads it there.
    texto(kEquipo, "hora", TimeEdit1->text());
    texto(kEquipo, "h", hms(TimeEdit1->time(), true, 0));
    texto(kEquipo, "m", hms(TimeEdit1->time(), true, 1));
    texto(kEquipo, "s", hms(TimeEdit1->time(), true, 2));
    texto(kAdmisiones, "fbusqueda", st::dateText(DateEdit1->value()));
    texto(kAdmisiones, "dias", QString::number(SpinEdit1->value()));
    bandera(kAdmisiones, "canalizado", CheckBox4);
    texto(kAdmisiones, "consentimiento", QString::number(ComboBox1->currentIndex()));
    bandera(kAdmisiones, "buscarxcd", CheckBox4a);
    bandera(kAdmisiones, "saltar_adm", CheckBox4b);
    texto(kExpedientes, "fbusqueda", st::dateText(DateEdit2->value()));
    bandera(kExpedientes, "guardar", CheckBox8);
    bandera(kExpedientes, "saldo", CheckBox8a);
    bandera(kExpedientes, "verexp", CheckBox8b);
    bandera(kExpedientes, "validaedad", CheckBox8c);
    bandera(kExpedientes, "prestamo", CheckBox9);
    texto(kExpedientes, "expedientes", QString::number(SpinEdit2->value()));
    bandera(kExpedientes, "actualizar", CheckBox10);
    bandera(kExpedientes, "sysanterior", CheckBox19);
    texto(kExpedientes, "hora", st::time24Text(TimeEdit2->time()));
    texto(kExpedientes, "h", hms(TimeEdit2->time(), false, 0));
    texto(kExpedientes, "m", hms(TimeEdit2->time(), false, 1));
    texto(kExpedientes, "s", hms(TimeEdit2->time(), false, 2));
    texto(kImpresiones, "duplicado", QString::number(SpinEdit4->value()));
    bandera(kImpresiones, "des_duplicado", CheckBox11);
    bandera(kImpresiones, "preliminar", CheckBox12);
    bandera(kImpresiones, "preliminar_hojas", CheckBox13);
    bandera(kContabilidad, "gubernamental", CheckBox15);
    bandera(kContabilidad, "polizas", CheckBox16);
    if (ComboBox2->currentIndex() >= 0)
        texto(QStringLiteral("SQL"), "cliente", ComboBox2->currentText());
}

bool TIniciar::crearAdministrador()
{
    const QString usuario = Edit4->text().trimmed();
    QString existente;
    try {
        // The clinic the connection rows name now, corrections of page 5 included: on a
        // server it is not the local file.
        kadmo::Dataset& filas = *Local->Firebird1;
        filas.reopen();
        for (filas.first(); !filas.eof(); filas.next())
            if (filas.fieldByName(QStringLiteral("BASE")).asString() == QLatin1String("Odontologia")) {
                const QString ruta = kadmo::Paths::resolve(filas.fieldByName(QStringLiteral("RUTA")).asString());
                if (!ruta.trimmed().isEmpty()) {
                    FBodonto->close();
                    FBodonto->setParam(QStringLiteral("Database"), ruta);
                }
                break;
            }
        const administrador::Resultado r
            = administrador::crear(*FBodonto, {usuario, Edit4a->text(), Edit6->text().toUpper()}, &existente);
        Messages::information(administrador::mensaje(r, usuario, existente));
        return true;
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo registrar el administrador en la base de datos de la clínica; "
                                         "la configuración del equipo sí quedó guardada."),
                          QString::fromUtf8(e.what()));
        return false;
    }
}

void TIniciar::FinalizarClick()
{
    if (Edit4a->text().isEmpty() || Edit6->text().isEmpty()) {
        WControl1->setCurrentPage(0);
        faltaObligatorio(Edit4a->text().isEmpty() ? Edit4a : Edit6,
                         Edit4a->text().isEmpty() ? ContrasenaObligatoria : OrigenObligatorio);
        return;
    }
    try {
        escribirAjustes();
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo escribir el archivo de configuración del equipo; revise que "
                                         "la carpeta Ini exista y se pueda escribir."),
                          QString::fromUtf8(e.what()));
        return;
    }
    // The program ends right after: what it did, or why it registered nobody, is said first.
    if (ComboBox2->currentIndex() == 0) {
        if (!crearAdministrador())
            return;
    } else if (ComboBox2->currentIndex() == 1) {
        Messages::information(GuardadoInformix.arg(Edit4->text()));
    } else {
        Messages::information(GuardadoSinMotor);
    }
    m_terminado = true;
    accept();
}
