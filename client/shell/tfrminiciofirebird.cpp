/*
 * Runs the first-time set-up of a clinic as a three-page assistant: city, centre, box and cashier,
 * then the sales areas, then the age ranges and the finish. Areas are written to the database as
 * they are added or removed on the second page; the rest waits for the finish button, which checks
 * it with validar() and writes it with escribir() in one clinic transaction. Resumen() runs on
 * edits and page changes to keep the summary ticks and that button up to date. Key fields are read
 * through cd(), centro() and campus(), so the same form of a key reaches each query.
 */
#include "client/shell/tfrminiciofirebird.h"

#include "client/data/tdmconexion.h"
#include "client/data/tdmodonto.h"
#include "client/shell/asistente.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/logincontext.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/settings.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

using kadmo::Dataset;
using kadmo::DatasetModel;
using kadmo::DbError;
using kadmo::Messages;

// Set by the factory in registrarInicioFirebird() and cleared by the destructor, so it is null
// whenever no assistant exists. The dialog opener relies on that.
TFRMInicioFirebird* FRMInicioFirebird = nullptr;

const QString TFRMInicioFirebird::PreguntaPrecios = QStringLiteral(
    "¿El Catálogo de conceptos no tiene registrado ningún precio, desea analizar la lista de precios? ");
// The text under each page, counted from 0. The last page falls in the default branch, so a page
// added later would show its text until it gets a case of its own.
QString TFRMInicioFirebird::notaDeLaPagina(int pagina)
{
    switch (pagina) {
    case 0:
        return QStringLiteral("Llene cada campo y pase al siguiente con Enter: «Siguiente» se habilita al llegar a "
                              "«Nombre Cajero».");
    case 1:
        return QStringLiteral("Agregue las áreas de ventas de este centro y pulse «Siguiente».");
    default:
        return QStringLiteral("«Terminar Proceso» se habilita cuando las edades de cada área mostrada están "
                              "llenas. Al terminar, registre los precios y después ingrese como el cajero que "
                              "registró aquí para cobrar.");
    }
}

// The closing message. The name goes in as it was saved, trimmed, because the user is told to log
// in with exactly that.
QString TFRMInicioFirebird::siguientePaso(const QString& cajero)
{
    return QStringLiteral("La información inicial de la clínica quedó registrada. Para cobrar, primero registre "
                          "los precios de la clínica en «Mantenimiento → Lista de Precios» (una clínica nueva no "
                          "trae ninguno); después cambie de usuario («Usuario» en la barra de herramientas) e "
                          "ingrese como el cajero «%1» con la contraseña que escribió.")
        .arg(cajero);
}

const QString TFRMInicioFirebird::NoSeGuardo
    = QStringLiteral("No se pudo registrar la información inicial de la clínica; no se guardó nada de ella. "
                     "Corrija lo necesario y vuelva a intentarlo: el asistente se abrirá también en el siguiente "
                     "ingreso.");

namespace {

// Returns the widget with its own type, so creating, naming and assigning it to a typed member fit
// in one expression.
template <class W>
W* nombrado(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A `maximo` of 0 keeps Qt's own length limit; the age fields use that because soloDigitos() sets
// theirs afterwards.
QLineEdit* edicion(const char* name, QWidget* parent, int maximo = 0)
{
    auto* e = nombrado(new QLineEdit(parent), name);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

// Text kept in capitals, or in small letters, as it is typed.
void mantenerCaja(QLineEdit* edit, bool mayusculas)
{
    // textEdited comes only from the user's typing, not from setText(), so the correction does not
    // call this handler again. setText() sends the cursor to the end, hence the saved position:
    // typing a letter in the middle of a word leaves the cursor right after it.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, mayusculas](const QString& text) {
        const QString t = mayusculas ? text.toUpper() : text.toLower();
        if (t != text) {
            const int at = edit->cursorPosition();
            edit->setText(t);
            edit->setCursorPosition(at);
        }
    });
}

// The pattern accepts an empty field too, so a missing number is not stopped here; Resumen() and
// validar() look for that.
void soloDigitos(QLineEdit* edit, int maximo)
{
    edit->setMaxLength(maximo);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
}

// The age in the field, or nothing when it is empty, not a whole number or negative. Zero is a
// valid age: "0" gives 0, "" gives no value.
std::optional<int> edad(const QLineEdit* e)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok && v >= 0 ? std::optional<int>(v) : std::nullopt;
}

// Prepares and runs one statement with its values bound by position, in the order of the question
// marks. A failure in either step throws DbError, which is what makes escribir() roll back. The
// result stands before its first row, so callers must call next() before reading.
QSqlQuery ejecutar(QSqlDatabase db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError::fromDriver(q.lastError().text());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (!q.exec())
        throw DbError::fromDriver(q.lastError().text());
    return q;
}

// The rights columns the new cashier gets as "S"; those of the next list get "N". A column in
// neither list is not named in the insert at all. The names are pasted into the SQL text, so each
// must be a real column of usuarios_m and must appear only once across both lists.
const char* const kDerechosCajeroS[] = {"A3", "E1", "E2", "E3", "E4", "E6", "E7", "E9"};
const char* const kDerechosCajeroN[]
    = {"B1",  "B2",  "B3", "B4", "B5", "B6", "B7", "B8", "B9",  "B10", "C1",  "C2",  "C3",  "D1",  "D2",  "E5A",
       "E5B", "E5C", "E8", "F1", "F2", "F3", "I1", "I2", "H1A", "H1B", "H2A", "H2B", "H2C", "H2D", "H2E", "H2F"};

} // namespace

// ---------------------------------------------------------------- creation

TFRMInicioFirebird::TFRMInicioFirebird(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRMInicioFirebird"));
    // Its own name: the program's is on every window.
    setWindowTitle(QStringLiteral("Catálogos Iniciales"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    WControl1 = new Asistente(this);
    v->addWidget(WControl1);
    // The order of these three calls matters twice: it gives the pages the numbers 0 to 2 used
    // throughout the class, and it fills Pasos, whose position i must hold step i + 1 for
    // focoCambiado().
    buildPagina1(WControl1->addPage(
        QStringLiteral("KADMO"),
        QStringLiteral("Antes de iniciar con KADMO se necesita llenar los siguientes catálogos, con al menos un "
                       "registro.")));
    buildPagina2(WControl1->addPage(QStringLiteral("KADMO"),
                                    QStringLiteral("Seleccione solo las áreas de venta que le sean útiles, por favor "
                                                   "no agregue áreas innecesarias.")));
    buildPagina3(WControl1->addPage(QStringLiteral("KADMO"), QStringLiteral("¡Casi terminamos! ")));
    for (int pagina = 0; pagina < 3; ++pagina)
        WControl1->setNota(pagina, notaDeLaPagina(pagina));
    // Runs when the user asks for the next page. True means the step was dealt with here, the page
    // turn included; false leaves the turn to the assistant.
    WControl1->alSiguiente = [this](int page) {
        // The city box reports only a choice made by the user, and it opens with its single entry
        // already selected. Someone who just moves past it would reach the areas page with none
        // assigned to the city, so the assignment is made here if it has not succeeded yet.
        if (page == 0 && !m_ciudadAsignada)
            CiudadElegida();
        if (page == 1)
            return SiguientePagina2();
        return false;
    };
    connect(WControl1, &Asistente::pageChanged, this, [this](int page) {
        // The areas may have been given to the campus only now.
        if (page == 1)
            RefrescarAreas();
        Resumen();
    });
    WControl1->enterAvanza();
    // The signal covers the whole application, so focoCambiado() has to discard focus changes in
    // other windows. Passing `this` as context ends the connection when the dialog is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focoCambiado(now); });
    if (FRM000)
        WControl1->setBandColor(FRM000->StyleKadmo.KadmoColor);
    resize(820, 600);
}

TFRMInicioFirebird::~TFRMInicioFirebird()
{
    // Only the instance the global points at clears it, so destroying an older dialog cannot blank
    // the pointer to a newer one.
    if (FRMInicioFirebird == this)
        FRMInicioFirebird = nullptr;
}

// Builds the four groups of the first page and ties their fields to Resumen(). The groups go into
// m_grupos by name, which is how focoCambiado() finds the one holding the focus.
QWidget* TFRMInicioFirebird::buildPagina1(QWidget* page)
{
    auto* g = new QGridLayout(page);
    // Makes the large step number beside a group and appends it to Pasos. It starts disabled, thus
    // greyed, until the focus enters its group.
    auto paso = [this, page](int n) {
        auto* l = new QLabel(QString::number(n), page);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 2.2);
        l->setFont(f);
        l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        l->setMinimumWidth(36);
        l->setEnabled(false);
        Pasos << l;
        return l;
    };

    auto* ciudad = nombrado(new QGroupBox(QStringLiteral("Ciudad"), page), "GroupCiudad");
    m_grupos.insert(QStringLiteral("GroupCiudad"), ciudad);
    auto* c = new QFormLayout(ciudad);
    ComboBox0 = nombrado(new QComboBox(ciudad), "ComboBox0");
    Edit1 = edicion("Edit1", ciudad, 40);
    ComboBox1 = nombrado(new QComboBox(ciudad), "ComboBox1");
    ComboBox1->addItems(kadmo::settings::mexicanStates());
    // A combo box selects its first entry when filled. Clearing the selection makes "nothing
    // chosen" visible to Resumen(), which counts the city as complete only from index 0 on.
    ComboBox1->setCurrentIndex(-1);
    PanelCampus = nombrado(new QWidget(ciudad), "PanelCampus");
    auto* pc = new QHBoxLayout(PanelCampus);
    pc->setContentsMargins(0, 0, 0, 0);
    ComboBox2 = nombrado(new QComboBox(PanelCampus), "ComboBox2");
    // Only the first character of an entry is used, by campus(), so each text must begin with its
    // one-character key.
    ComboBox2->addItems(
        {QStringLiteral("1 - Quintaral"), QStringLiteral("2 - Larvento"), QStringLiteral("3- Pelsora")});
    ComboBox2->setCurrentIndex(-1);
    pc->addWidget(new QLabel(QStringLiteral("Campus"), PanelCampus));
    pc->addWidget(ComboBox2, 1);
    c->addRow(QStringLiteral("Clave"), ComboBox0);
    c->addRow(QStringLiteral("Nombre"), Edit1);
    c->addRow(QStringLiteral("Estado"), ComboBox1);
    c->addRow(PanelCampus);
    c->addRow(new QLabel(QStringLiteral("Ejemplo: LRV   Larvento"), ciudad));

    auto* centro = nombrado(new QGroupBox(QStringLiteral("Centro de Atención"), page), "GroupCentro");
    m_grupos.insert(QStringLiteral("GroupCentro"), centro);
    auto* ce = new QFormLayout(centro);
    Edit2 = edicion("Edit2", centro, 2);
    // The centre's key is kept in capitals while typing, the same form centro() gives to the
    // queries.
    mantenerCaja(Edit2, true);
    Edit3 = edicion("Edit3", centro, 80);
    Edit3a = edicion("Edit3a", centro, 60);
    Edit3b = edicion("Edit3b", centro, 60);
    Edit3c = edicion("Edit3c", centro, 15);
    ce->addRow(QStringLiteral("Clave"), Edit2);
    ce->addRow(QStringLiteral("Nombre"), Edit3);
    ce->addRow(QStringLiteral("Dirección"), Edit3a);
    ce->addRow(QStringLiteral("Colonia"), Edit3b);
    ce->addRow(QStringLiteral("Teléfono"), Edit3c);
    ce->addRow(new QLabel(QStringLiteral("Ejemplo: CA   Clínica Arbolada"), centro));

    auto* caja = nombrado(new QGroupBox(QStringLiteral("Caja"), page), "GroupCaja");
    m_grupos.insert(QStringLiteral("GroupCaja"), caja);
    auto* ca = new QFormLayout(caja);
    Edit4 = nombrado(new QSpinBox(caja), "Edit4");
    // The range starts at 0 so that an untouched box number reads as not filled in; Resumen() and
    // validar() accept 1 and up.
    Edit4->setRange(0, 9999);
    Edit5 = edicion("Edit5", caja, 20);
    ca->addRow(QStringLiteral("Número"), Edit4);
    ca->addRow(QStringLiteral("Nombre"), Edit5);
    ca->addRow(new QLabel(QStringLiteral("Ejemplo: 1    Caja 01"), caja));

    auto* usuario = nombrado(new QGroupBox(QStringLiteral("Usuario Caja"), page), "GroupUsuario");
    m_grupos.insert(QStringLiteral("GroupUsuario"), usuario);
    auto* u = new QFormLayout(usuario);
    Edit6 = edicion("Edit6", usuario, 8);
    mantenerCaja(Edit6, false);
    Edit7 = edicion("Edit7", usuario, 8);
    // The password is turned to small letters as it is typed, like in the users grid, so the hash
    // that escribir() stores is that of the small-letter text.
    mantenerCaja(Edit7, false);
    Edit7->setEchoMode(QLineEdit::Password);
    Edit7a = edicion("Edit7a", usuario, 60);
    u->addRow(QStringLiteral("Usuario"), Edit6);
    u->addRow(QStringLiteral("Contraseña"), Edit7);
    u->addRow(QStringLiteral("Nombre Cajero"), Edit7a);

    // Step numbers take columns 0 and 2 and the groups columns 1 and 3, which share the spare
    // width. Each paso() call also appends to Pasos, so these must stay in the order 1 to 4.
    g->addWidget(paso(1), 0, 0);
    g->addWidget(ciudad, 0, 1);
    g->addWidget(paso(2), 0, 2);
    g->addWidget(centro, 0, 3);
    g->addWidget(paso(3), 1, 0);
    g->addWidget(caja, 1, 1);
    g->addWidget(paso(4), 1, 2);
    g->addWidget(usuario, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(2, 1);

    // activated fires for a choice by the user only. Refilling the box in FormActivate() therefore
    // does not run the assignment query.
    connect(ComboBox0, qOverload<int>(&QComboBox::activated), this, &TFRMInicioFirebird::CiudadElegida);
    // The centre's address, district and telephone are not in the list: they are optional and no
    // tick depends on them.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit5, Edit6, Edit7, Edit7a})
        connect(e, &QLineEdit::textChanged, this, &TFRMInicioFirebird::Resumen);
    for (QComboBox* b : {ComboBox1, ComboBox2})
        connect(b, &QComboBox::currentIndexChanged, this, &TFRMInicioFirebird::Resumen);
    connect(Edit4, &QSpinBox::valueChanged, this, &TFRMInicioFirebird::Resumen);
    return page;
}

// Builds the second page: available areas on the left, those of the centre on the right, and the
// buttons that move them in between. Its step number goes fifth into Pasos, after the four of the
// first page.
QWidget* TFRMInicioFirebird::buildPagina2(QWidget* page)
{
    auto* fila = new QHBoxLayout(page);
    auto* paso = new QLabel(QStringLiteral("5"), page);
    QFont f = paso->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 2.2);
    paso->setFont(f);
    paso->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    paso->setMinimumWidth(36);
    Pasos << paso;
    fila->addWidget(paso);
    // Builds one titled, read-only grid over a dataset. The model comes back through the reference
    // parameter, so each call fills its own member. The dataset is null when there is no data
    // module, and the grid is then built all the same.
    auto lista = [this, page, fila](const QString& titulo, const char* nombre, Dataset* ds, const QString& area,
                                    DatasetModel*& modelo) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(titulo, page));
        auto* g = nombrado(new kadmo::DBGrid(page), nombre);
        modelo = new DatasetModel(ds, this);
        modelo->setColumns({DatasetModel::Column::of(QStringLiteral("TIPO_PROD"), area, 70),
                            DatasetModel::Column::of(QStringLiteral("DESCR"), QStringLiteral("Descripción"), 220)});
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
    DBGrid1 = lista(QStringLiteral("Áreas de ventas disponibles"), "DBGrid1",
                    DMOdonto ? DMOdonto->ConsultaAreas : nullptr, QStringLiteral("Áreas"), m_disponibles);
    auto* botones = new QVBoxLayout;
    botones->addStretch();
    const QString carpeta = QStringLiteral("C:\\KADMO\\images\\KADMO\\32\\");
    // Builds one of the middle buttons. If its picture cannot be loaded, the hint becomes the
    // caption, so the button never stands blank.
    auto boton = [&](const char* nombre, const char* imagen, const QString& ayuda) {
        auto* p = nombrado(new QPushButton(page), nombre);
        p->setToolTip(ayuda);
        const QString archivo = carpeta + QString::fromLatin1(imagen);
        const QIcon icono = kadmo::iconos::icono(archivo, QPixmap(kadmo::Paths::resolve(archivo)));
        p->setIcon(icono);
        if (icono.isNull())
            p->setText(ayuda);
        p->setMinimumHeight(40);
        botones->addWidget(p);
        return p;
    };
    BtnAgregarTodas = boton("BtnAgregarTodas", "last.bmp", QStringLiteral("Agregar todas"));
    BtnAgregar = boton("BtnAgregar", "next.bmp", QStringLiteral("Agregar seleccionada"));
    BtnQuitar = boton("BtnQuitar", "prior.bmp", QStringLiteral("Eliminar seleccionada"));
    BtnQuitarTodas = boton("BtnQuitarTodas", "first.bmp", QStringLiteral("Eliminar todas"));
    botones->addStretch();
    fila->addLayout(botones);
    DBGrid2 = lista(QStringLiteral("Áreas de ventas agregadas"), "DBGrid2", DMOdonto ? DMOdonto->ServxCtro : nullptr,
                    QStringLiteral("Area"), m_agregadas);

    connect(BtnAgregarTodas, &QPushButton::clicked, this, &TFRMInicioFirebird::AgregarTodas);
    connect(BtnAgregar, &QPushButton::clicked, this, &TFRMInicioFirebird::AgregarSeleccionada);
    connect(BtnQuitar, &QPushButton::clicked, this, &TFRMInicioFirebird::QuitarSeleccionada);
    connect(BtnQuitarTodas, &QPushButton::clicked, this, &TFRMInicioFirebird::QuitarTodas);
    // A double click does what the button does, but it still arrives when the button is disabled.
    // That is why the handlers test for an empty list or a missing centre themselves.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFRMInicioFirebird::AgregarSeleccionada);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TFRMInicioFirebird::QuitarSeleccionada);
    return page;
}

// Builds the last page: the two age groups, the record numbering option and the summary with the
// finish button. Both age groups are always created; FormActivate() hides them and
// SiguientePagina2() shows those that apply.
QWidget* TFRMInicioFirebird::buildPagina3(QWidget* page)
{
    auto* g = new QGridLayout(page);
    auto paso = [this, page](int n) {
        auto* l = new QLabel(QString::number(n), page);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 2.2);
        l->setFont(f);
        l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        l->setMinimumWidth(36);
        l->setEnabled(false);
        Pasos << l;
        return l;
    };
    // Builds an age group and hands its two fields back through the reference parameters. The
    // minimum takes two digits; `digitos` sets the maximum's, 2 for INFANTIL (up to 99) and 3 for
    // ADULTOS, so that the recommended 100 fits.
    auto grupoEdades = [page](const char* nombre, const QString& titulo, const QString& aviso, const QString& rec,
                              QLineEdit*& minimo, QLineEdit*& maximo, const char* nMin, const char* nMax, int digitos) {
        auto* grupo = nombrado(new QGroupBox(titulo, page), nombre);
        auto* f = new QFormLayout(grupo);
        auto* a = new QLabel(aviso, grupo);
        a->setWordWrap(true);
        minimo = edicion(nMin, grupo);
        soloDigitos(minimo, 2);
        maximo = edicion(nMax, grupo);
        soloDigitos(maximo, digitos);
        f->addRow(a);
        f->addRow(QStringLiteral("Edad mínima"), minimo);
        f->addRow(QStringLiteral("Edad máxima"), maximo);
        f->addRow(new QLabel(rec, grupo));
        return grupo;
    };
    GroupInfantil = grupoEdades("GroupInfantil", QStringLiteral("Edades INFANTIL"),
                                QStringLiteral("Se detecto activada el área de Infantiles, debe registrar un rango de "
                                               "edad."),
                                QStringLiteral("Recomendación entre 1 a 14 años."), Edit8, Edit9, "Edit8", "Edit9", 2);
    GroupAdultos
        = grupoEdades("GroupAdultos", QStringLiteral("Edades ADULTOS"),
                      QStringLiteral("Se detecto activada el área de Adultos, debe registrar un rango de "
                                     "edad."),
                      QStringLiteral("Recomendación entre 15 a 100 años."), Edit10, Edit11, "Edit10", "Edit11", 3);
    auto* control = nombrado(new QGroupBox(QStringLiteral("Control de Expedientes"), page), "GroupControl");
    m_grupos.insert(QStringLiteral("GroupControl"), control);
    auto* cv = new QVBoxLayout(control);
    // Read by escribir(): ticked, only the shared record counter "000" is created; unticked, the
    // city gets one of its own as well.
    CheckBox0 = nombrado(new QCheckBox(QStringLiteral("Generar No. Expedientes Universal"), control), "CheckBox0");
    cv->addWidget(CheckBox0);

    auto* fin = nombrado(new QGroupBox(QStringLiteral("Finalizar"), page), "GroupFinalizar");
    m_grupos.insert(QStringLiteral("GroupFinalizar"), fin);
    auto* fv = new QVBoxLayout(fin);
    fv->addWidget(new QLabel(QStringLiteral("Información que se agregara a la Base de Datos."), fin));
    auto tick = [fin, fv](const char* nombre, const QString& texto) {
        auto* c = nombrado(new QCheckBox(texto, fin), nombre);
        // They only inform.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
        fv->addWidget(c);
        return c;
    };
    CheckCiudad = tick("CheckCiudad", QStringLiteral("Registro de Ciudad"));
    CheckCentro = tick("CheckCentro", QStringLiteral("Registro de Centro de Atención"));
    CheckCaja = tick("CheckCaja", QStringLiteral("Registro de Número de Caja"));
    CheckUsuario = tick("CheckUsuario", QStringLiteral("Registro de Usuario de Caja"));
    CheckAreas = tick("CheckAreas", QStringLiteral("Areas agregadas "));
    CheckClasificacion = tick("CheckClasificacion", QStringLiteral("Clasificación de Servicios "));
    BitBtn1 = nombrado(new QPushButton(QStringLiteral("&Terminar Proceso"), fin), "BitBtn1");
    // Push buttons in a dialog answer Enter by default. Without this, Enter pressed in an age
    // field could start the final save.
    BitBtn1->setAutoDefault(false);
    fv->addWidget(BitBtn1, 0, Qt::AlignRight);

    // These calls append steps 6 to 8 to Pasos, positions 5 to 7. Both age groups share step 6,
    // the case focoCambiado() treats apart.
    g->addWidget(paso(6), 0, 0);
    g->addWidget(GroupInfantil, 0, 1);
    g->addWidget(GroupAdultos, 0, 2);
    g->addWidget(paso(7), 1, 0);
    g->addWidget(control, 1, 1, 1, 2);
    g->addWidget(paso(8), 2, 0);
    g->addWidget(fin, 2, 1, 1, 2);
    g->setRowStretch(3, 1);

    for (QLineEdit* e : {Edit8, Edit9, Edit10, Edit11})
        connect(e, &QLineEdit::textChanged, this, &TFRMInicioFirebird::Resumen);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRMInicioFirebird::BitBtn1Click);
    return page;
}

// ---------------------------------------------------------------- activation

void TFRMInicioFirebird::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Puts the assistant back at its start each time it is shown: first page, buttons off, age groups
// hidden, city not yet assigned. The text fields keep what they hold. The city box must be filled
// before RefrescarAreas() and Resumen(), as both read it through cd().
void TFRMInicioFirebird::FormActivate()
{
    // The login opens it while the main window is still disabled: it is a window of its own.
    setEnabled(true);
    WControl1->setCurrentPage(0);
    // The campus is asked for only when the configured sector is 2 or more. Whether this panel is
    // hidden later decides what campus() returns and whether escribir() touches the
    // administrator's campus.
    PanelCampus->setVisible(liveSettings().number(QStringLiteral("Cliente"), QStringLiteral("sector"), 0) >= 2);
    BitBtn1->setEnabled(false);
    ClasServ = 0;
    // Stays off until the focus reaches the cashier's name, the last field of the first page; see
    // focoCambiado().
    WControl1->Siguiente->setEnabled(false);
    WControl1->Cancelar->setEnabled(false);
    WControl1->Ayuda->setEnabled(false);
    WControl1->Finalizar->setEnabled(false);
    GroupInfantil->hide();
    GroupAdultos->hide();
    m_ciudadAsignada = false;
    ComboBox0->clear();
    // The only entry is the origin of the logged user, so the new centre and cashier belong to
    // that user's city.
    ComboBox0->addItem(FRM000 ? FRM000->Login.Cd.text().trimmed() : QString());
    ComboBox0->setCurrentIndex(0);
    ComboBox0->setFocus();
    RefrescarAreas();
    Resumen();
}

// Trimmed and in capitals, like centro() below. Use these rather than the widgets, so that the
// rows written and the queries that look for them agree on the key.
QString TFRMInicioFirebird::cd() const { return ComboBox0->currentText().trimmed().toUpper(); }
QString TFRMInicioFirebird::centro() const { return Edit2->text().trimmed().toUpper(); }

QString TFRMInicioFirebird::campus() const
{
    // isHidden() tells only whether the panel itself was hidden. isVisible() would also be false
    // whenever another page is in front, and the campus would be lost just when the last page
    // saves it.
    if (PanelCampus->isHidden() || ComboBox2->currentIndex() < 0)
        return QString();
    // The key is the first character: "2 - Larvento" gives "2".
    return ComboBox2->currentText().left(1);
}

// Follows the focus inside the dialog: it enables the next button once the cashier's name is
// reached and lights the step number of the group being filled in.
void TFRMInicioFirebird::focoCambiado(QWidget* now)
{
    // There is no new widget when the application loses the focus, and another window's widget
    // says nothing about this dialog. In both cases the steps stay as they were.
    if (!now || !isAncestorOf(now))
        return;
    if (now == Edit7a)
        WControl1->Siguiente->setEnabled(true);
    // The step of the group the focus entered stands out.
    const QList<QWidget*> grupos = {m_grupos.value(QStringLiteral("GroupCiudad")),
                                    m_grupos.value(QStringLiteral("GroupCentro")),
                                    m_grupos.value(QStringLiteral("GroupCaja")),
                                    m_grupos.value(QStringLiteral("GroupUsuario")),
                                    DBGrid1->parentWidget(),
                                    nullptr,
                                    m_grupos.value(QStringLiteral("GroupControl")),
                                    m_grupos.value(QStringLiteral("GroupFinalizar"))};
    // Position i pairs step i + 1 with its group. Two positions have rules of their own: 4 is lit
    // for as long as the areas page is shown, and 5 covers both age groups, so its entry in the
    // list is null.
    for (int i = 0; i < Pasos.size() && i < grupos.size(); ++i) {
        QWidget* g = i == 5 ? nullptr : grupos.at(i);
        bool dentro = g && g->isAncestorOf(now);
        if (i == 5)
            dentro = GroupInfantil->isAncestorOf(now) || GroupAdultos->isAncestorOf(now);
        if (i == 4)
            dentro = WControl1->currentPage() == 1;
        Pasos.at(i)->setEnabled(dentro);
    }
}

// ---------------------------------------------------------------- areas

void TFRMInicioFirebird::CiudadElegida()
{
    // The origin is the first two characters of the city's key: "LRV" gives "LR".
    Org = cd().left(2);
    if (DMOdonto && !cd().isEmpty()) {
        try {
            DMOdonto->Qry000a->close();
            DMOdonto->Qry000a->paramByName(QStringLiteral("cd")).setAsString(cd());
            DMOdonto->Qry000a->paramByName(QStringLiteral("org")).setAsString(Org);
            DMOdonto->Qry000a->execSql();
            // Set only once the query has succeeded. After a failure it stays false, so pressing
            // next on the first page tries again.
            m_ciudadAsignada = true;
        } catch (const DbError& e) {
            Messages::failure(QStringLiteral("No se pudieron asignar las áreas de ventas a la ciudad."), e.message());
        }
    }
    Edit1->setFocus();
}

// Reads both area lists again for the current city and centre and sets buttons, count and tick by
// what came back. It must follow each insert or delete, since the grids show these datasets while
// the changes go through separate statements.
void TFRMInicioFirebird::RefrescarAreas()
{
    if (!DMOdonto)
        return;
    Dataset* disponibles = DMOdonto->ConsultaAreas;
    Dataset* agregadas = DMOdonto->ServxCtro;
    try {
        DMOdonto->CtroAtencion1->reopen({{QStringLiteral("cd"), cd()}});
        // The filter is switched before the reopening, so the list just read already comes with
        // it. It applies only in sector 0.
        disponibles->setFiltered(liveSettings().sector() == 0);
        disponibles->reopen({{QStringLiteral("centro"), centro()}, {QStringLiteral("cd"), cd()}});
        agregadas->reopen({{QStringLiteral("cent"), centro()}});
    } catch (const DbError& e) {
        // Leaving here keeps the buttons and the count as they were, because the lists could not
        // be read.
        Messages::failure(QStringLiteral("No se pudieron leer las áreas de ventas."), e.message());
        return;
    }
    // Adding needs the centre's key, since it is part of the row to insert. Removing needs only a
    // row in the centre's list.
    const bool hayDisponibles = !disponibles->isEmpty() && !centro().isEmpty();
    BtnAgregarTodas->setEnabled(hayDisponibles);
    BtnAgregar->setEnabled(hayDisponibles);
    BtnQuitar->setEnabled(!agregadas->isEmpty());
    BtnQuitarTodas->setEnabled(!agregadas->isEmpty());
    const int n = agregadas->recordCount();
    CheckAreas->setText(n > 0 ? QStringLiteral("Areas agregadas (%1)").arg(n) : QStringLiteral("Areas agregadas "));
    CheckAreas->setChecked(n > 0);
}

// Adds one area to the centre, right away and apart from the transaction of the finish. On failure
// it shows the message itself and returns false, so callers need only decide whether to go on.
bool TFRMInicioFirebird::insertarArea(const QVariant& tipoProd)
{
    try {
        ejecutar(DMConexion->FBOdonto->database(),
                 QStringLiteral("insert into serviciosxctro (centro, tipo_prod) values (?, ?)"), {centro(), tipoProd});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("La base de datos no aceptó el área de ventas."), e.message());
        return false;
    }
    return true;
}

void TFRMInicioFirebird::AgregarTodas()
{
    Dataset* d = DMOdonto->ConsultaAreas;
    if (!d->active() || centro().isEmpty())
        return;
    // Rows count from 1. The list is not read again until the loop ends, so the row numbers do not
    // shift under it. The first refused area stops the loop, which gives one message instead of
    // one per row; nothing here takes back the areas already added.
    for (int r = 1; r <= d->recordCount(); ++r)
        if (!insertarArea(d->valueAt(r, QStringLiteral("TIPO_PROD"))))
            break;
    RefrescarAreas();
}

void TFRMInicioFirebird::AgregarSeleccionada()
{
    Dataset* d = DMOdonto->ConsultaAreas;
    if (!d->active() || d->isEmpty() || centro().isEmpty())
        return;
    insertarArea(d->fieldByName(QStringLiteral("TIPO_PROD")).value());
    RefrescarAreas();
}

void TFRMInicioFirebird::QuitarSeleccionada()
{
    Dataset* d = DMOdonto->ServxCtro;
    if (!d->active() || d->isEmpty())
        return;
    // The row is picked by centre and area together, so the same area of another centre stays. The
    // lists are read again even after a failure, to show what the database really holds.
    try {
        ejecutar(DMConexion->FBOdonto->database(),
                 QStringLiteral("delete from serviciosxctro where centro = ? and tipo_prod = ?"),
                 {centro(), d->fieldByName(QStringLiteral("TIPO_PROD")).value()});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("La base de datos no aceptó quitar el área de ventas."), e.message());
    }
    RefrescarAreas();
}

// Removes the areas of the centre typed on the first page; those of other centres are untouched.
void TFRMInicioFirebird::QuitarTodas()
{
    try {
        ejecutar(DMConexion->FBOdonto->database(), QStringLiteral("delete from serviciosxctro where centro = ?"),
                 {centro()});
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("La base de datos no aceptó quitar las áreas de ventas."), e.message());
    }
    RefrescarAreas();
}

// Decides which age groups the last page needs and goes there. It returns true in either case:
// after a good read it has turned the page itself, and after a failed one the user must stay on
// the areas page.
bool TFRMInicioFirebird::SiguientePagina2()
{
    bool infantil = false;
    bool adultos = false;
    try {
        // Counts areas 3 (INFANTIL) and 4 (ADULTOS) over all centres, not just the new one.
        // rdb$database is Firebird's one-row system table, so both counts arrive in a single row.
        QSqlQuery q = ejecutar(DMConexion->FBOdonto->database(),
                               QStringLiteral("select (select count(*) from serviciosxctro where tipo_prod = 3), "
                                              "(select count(*) from serviciosxctro where tipo_prod = 4) from "
                                              "rdb$database"));
        if (q.next()) {
            infantil = q.value(0).toInt() > 0;
            adultos = q.value(1).toInt() > 0;
        }
    } catch (const DbError& e) {
        Messages::failure(QStringLiteral("No se pudieron leer las áreas de los centros."), e.message());
        return true;
    }
    // The groups are shown or hidden before the page turns, because the turn runs Resumen(), which
    // asks which of them are hidden.
    GroupInfantil->setVisible(infantil);
    GroupAdultos->setVisible(adultos);
    WControl1->setCurrentPage(2);
    if (infantil)
        Edit8->setFocus();
    else if (adultos)
        Edit10->setFocus();
    else
        BitBtn1->setFocus();
    Resumen();
    return true;
}

// ---------------------------------------------------------------- summary

void TFRMInicioFirebird::Resumen()
{
    // The ticks for city, centre, box and cashier only inform. They do not hold back the finish
    // button; validar() makes its own check when it is pressed.
    CheckCiudad->setChecked(!cd().isEmpty() && !Edit1->text().trimmed().isEmpty() && ComboBox1->currentIndex() >= 0);
    CheckCentro->setChecked(!centro().isEmpty() && !Edit3->text().trimmed().isEmpty());
    CheckCaja->setChecked(Edit4->value() > 0 && !Edit5->text().trimmed().isEmpty());
    CheckUsuario->setChecked(!Edit6->text().trimmed().isEmpty() && !Edit7->text().isEmpty());
    // One per age group shown with both ages filled.
    const bool infantil = !GroupInfantil->isHidden() && !Edit8->text().isEmpty() && !Edit9->text().isEmpty();
    const bool adultos = !GroupAdultos->isHidden() && !Edit10->text().isEmpty() && !Edit11->text().isEmpty();
    // The number of age groups that will be written, 0 to 2. With only INFANTIL shown and filled
    // with 1 and 14 it is 1, and the caption ends in "(1)".
    ClasServ = qint16(int(infantil) + int(adultos));
    CheckClasificacion->setText(ClasServ > 0 ? QStringLiteral("Clasificación de Servicios (%1)").arg(ClasServ)
                                             : QStringLiteral("Clasificación de Servicios "));
    CheckClasificacion->setChecked(ClasServ > 0);
    // A hidden group counts as complete, so with neither group shown the finish is open at once on
    // the last page. Only emptiness is looked at here; a minimum above the maximum is left to
    // validar().
    const bool edades = (GroupInfantil->isHidden() || infantil) && (GroupAdultos->isHidden() || adultos);
    BitBtn1->setEnabled(WControl1->currentPage() == 2 && edades);
}

// ---------------------------------------------------------------- the finish

QString TFRMInicioFirebird::validar() const
{
    // Returns the first thing that is missing or wrong, as a text for the user, or an empty text
    // when all is in order. The checks go in the order of the pages.
    if (cd().isEmpty())
        return QStringLiteral("El usuario que ingresó no tiene ciudad (origen); ingrese con el administrador.");
    if (centro().isEmpty() || Edit3->text().trimmed().isEmpty())
        return QStringLiteral("Escriba la clave y el nombre del centro de atención.");
    if (Edit4->value() < 1)
        return QStringLiteral("El número de caja debe ser 1 o mayor.");
    if (Edit5->text().trimmed().isEmpty())
        return QStringLiteral("Escriba el nombre de la caja.");
    if (Edit6->text().trimmed().isEmpty() || Edit7->text().isEmpty() || Edit7a->text().trimmed().isEmpty())
        return QStringLiteral("Escriba el usuario, la contraseña y el nombre del cajero.");
    // Both ages must be whole numbers and the minimum may equal the maximum: 15 and 100 pass, 15
    // and 15 pass, 15 and 9 are refused.
    auto rango = [](const QLineEdit* min, const QLineEdit* max, const QString& grupo) -> QString {
        const std::optional<int> a = edad(min);
        const std::optional<int> b = edad(max);
        if (!a || !b)
            return QStringLiteral("Las edades %1 deben ser números enteros.").arg(grupo);
        if (*a > *b)
            return QStringLiteral("La edad mínima %1 no puede ser mayor que la máxima.").arg(grupo);
        return QString();
    };
    // Only the groups shown are checked, the same condition under which escribir() reads their
    // ages. Keep the two alike, for escribir() takes those values without testing them again.
    if (!GroupInfantil->isHidden())
        if (const QString r = rango(Edit8, Edit9, QStringLiteral("de INFANTIL")); !r.isEmpty())
            return r;
    if (!GroupAdultos->isHidden())
        if (const QString r = rango(Edit10, Edit11, QStringLiteral("de ADULTOS")); !r.isEmpty())
            return r;
    return QString();
}

// Writes the whole set-up, or none of it, in the clinic's database, with the finance user in an
// inner transaction on the other connection. It must run only after validar() has found nothing,
// and it reports failure by throwing once the rollback is done.
void TFRMInicioFirebird::escribir()
{
    kadmo::Connection& clinica = *DMConexion->FBOdonto;
    kadmo::Connection& finanzas = *DMConexion->FBFinanzas;
    const QString usuario = Edit6->text().trimmed();
    const QString caja = QString::number(Edit4->value());
    const QString admin = FRM000 ? FRM000->Login.Usuario.text().trimmed() : QString();
    // The year starts the box's first sales note. The main window's working year is used when
    // there is one, else that of today's date.
    const int year = FRM000 && FRM000->Year > 0 ? FRM000->Year : QDate::currentDate().year();

    clinica.startTransaction();
    try {
        QSqlDatabase db = clinica.database();
        // The cashier must be a new user. The clash is thrown as a plain exception carrying a text
        // for the user, so BitBtn1Click() shows it as it is instead of as a database failure.
        if (ejecutar(db, QStringLiteral("select 1 from controlusuarios where usuario = ?"), {usuario}).next())
            throw std::runtime_error(QStringLiteral("El usuario %1 ya existe; elija otro nombre para el cajero.")
                                         .arg(usuario)
                                         .toStdString());
        // 1. to 3.
        ejecutar(db,
                 QStringLiteral("insert into ctroatencion (centro, descr, domicilio, colonia, telefono1, ciudad) "
                                "values (?, ?, ?, ?, ?, ?)"),
                 {centro(), Edit3->text().trimmed().toUpper(), Edit3a->text().trimmed().toUpper(),
                  Edit3b->text().trimmed().toUpper(), Edit3c->text().trimmed(), cd()});
        const QString nombreCaja = Edit5->text().trimmed().toUpper();
        // The first sales note is the year followed by six digits: 2030 gives 2030000001. The
        // product is made in 64 bits, as a 32-bit integer would overflow from the year 2148 on.
        // The origin is cut to 25 characters, of which "INGRESOS " takes 9, so 16 of the box's
        // name remain. With no campus chosen the box goes to "1".
        ejecutar(db,
                 QStringLiteral("insert into datoscaja (num_caja, nota_vta, nombre, origen, campus) values (?, ?, ?, "
                                "?, ?)"),
                 {Edit4->value(), qint64(year) * 1000000 + 1, nombreCaja,
                  (QStringLiteral("INGRESOS ") + nombreCaja).left(25),
                  campus().isEmpty() ? QStringLiteral("1") : campus()});
        // Creates a record counter starting at 1 unless that key already has one, so a counter in
        // use is never set back. The key is bound twice because the statement has two question
        // marks.
        const QString contador = QStringLiteral("insert into controlexpedientes (campus, num_expediente) select ?, 1 "
                                                "from rdb$database where not exists (select 1 from "
                                                "controlexpedientes where campus = ?)");
        if (!CheckBox0->isChecked())
            ejecutar(db, contador, {cd(), cd()});
        ejecutar(db, contador, {QStringLiteral("000"), QStringLiteral("000")});
        // 4. The administrator now works at the centre and box; then the cashier.
        const QString userCampus = campus().trimmed().toUpper();
        // With the campus panel hidden nobody was asked for a campus, so the administrator's own
        // is left alone and only centre and box change.
        if (PanelCampus->isHidden())
            ejecutar(db, QStringLiteral("update controlusuarios set centro = ?, num_caja = ? where usuario = ?"),
                     {centro(), caja, admin});
        else
            ejecutar(
                db, QStringLiteral("update controlusuarios set centro = ?, num_caja = ?, campus = ? where usuario = ?"),
                {centro(), caja, userCampus, admin});
        // The cashier's password goes in as a hash. The full name is stored in capitals, while the
        // short name is the first 20 characters as they were typed.
        ejecutar(db,
                 QStringLiteral("insert into controlusuarios (usuario, pass, nombre, nombrecorto, num_caja, centro, "
                                "origen, acceso, turno, campus) values (?, ?, ?, ?, ?, ?, ?, 'CA', 'CO', ?)"),
                 {usuario, kadmo::hashPassword(Edit7->text()), Edit7a->text().trimmed().toUpper(),
                  Edit7a->text().trimmed().left(20), caja, centro(), cd(),
                  PanelCampus->isHidden() ? QVariant(QString()) : QVariant(userCampus)});
        // 5.
        const QString clasif = QStringLiteral("update or insert into clasifservicios (ciudad, tipo_prod, "
                                              "aplica_anticipo, aplicadesc, requiere_edad, edadmin, edadmax) values "
                                              "(?, ?, 'N', 'N', 'S', ?, ?) matching (tipo_prod)");
        // The statement matches on the area alone: if a row for area 3 exists it is updated,
        // otherwise it is inserted. Reading the ages without a test is valid because validar() has
        // already accepted them for each group shown.
        if (!GroupInfantil->isHidden())
            ejecutar(db, clasif, {cd(), 3, *edad(Edit8), *edad(Edit9)});
        if (!GroupAdultos->isHidden())
            ejecutar(db, clasif, {cd(), 4, *edad(Edit10), *edad(Edit11)});
        // 6.
        ejecutar(db, QStringLiteral("update usuarios_m set centro = ? where usuario = ?"), {centro(), admin});
        // Columns and values grow side by side and must keep the same order and length. There are
        // 4 fixed columns, 8 with "S" and 32 with "N", so the insert carries 44 names and 44
        // question marks.
        QStringList columnas
            = {QStringLiteral("ORIGEN"), QStringLiteral("CENTRO"), QStringLiteral("USUARIO"), QStringLiteral("ACCESO")};
        QVariantList valores = {cd(), centro(), usuario, QStringLiteral("CA")};
        for (const char* c : kDerechosCajeroS) {
            columnas << QLatin1String(c);
            valores << QStringLiteral("S");
        }
        for (const char* c : kDerechosCajeroN) {
            columnas << QLatin1String(c);
            valores << QStringLiteral("N");
        }
        QStringList marcas;
        for (int i = 0; i < columnas.size(); ++i)
            marcas << QStringLiteral("?");
        // Only the names from the constant lists and the question marks go into the SQL text; what
        // the user typed is bound as a value.
        ejecutar(db,
                 QStringLiteral("insert into usuarios_m (%1) values (%2)")
                     .arg(columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                 valores);

        // 7. The finance user, once: it stays right if the clinic's commit then fails.
        finanzas.ensureOpen();
        // The finance transaction opens and commits inside the clinic's one. Should it fail, the
        // clinic has not committed yet and can still be rolled back.
        finanzas.startTransaction();
        try {
            QSqlDatabase fdb = finanzas.database();
            // The finance side keeps the login in capitals, while the clinic has it in small
            // letters: "caja1" is looked up and stored as "CAJA1".
            const QString login = usuario.toUpper();
            // A user left by an earlier attempt is found and not inserted twice. The new number is
            // the highest plus one, and coalesce makes it 1 when the table is empty.
            if (!ejecutar(fdb, QStringLiteral("select 1 from cg_usuario where app_login = ?"), {login}).next())
                ejecutar(fdb,
                         QStringLiteral("insert into cg_usuario (usuarioid, app_login, mpo) select coalesce(max("
                                        "usuarioid), 0) + 1, ?, '1' from cg_usuario"),
                         {login});
            finanzas.commit();
        } catch (...) {
            finanzas.rollback();
            // Thrown on to the outer handler, which rolls back the clinic as well; swallowing it
            // here would commit a clinic whose cashier has no finance user.
            throw;
        }
        clinica.commit();
    } catch (...) {
        clinica.rollback();
        throw;
    }
}

// The finish: check, write, store the city and state on this workstation, then close. Until
// escribir() succeeds each way out leaves the dialog open with its fields as typed, so the user
// can correct them and press again.
void TFRMInicioFirebird::BitBtn1Click()
{
    const QString falta = validar();
    if (!falta.isEmpty()) {
        Messages::warning(falta);
        return;
    }
    try {
        escribir();
    } catch (const DbError& e) {
        // Database errors get the general explanation with the driver's text beside it. Other
        // exceptions, such as the one for an existing user, already carry the sentence to show.
        Messages::failure(NoSeGuardo, e.message());
        return;
    } catch (const std::exception& e) {
        Messages::warning(QString::fromUtf8(e.what()));
        return;
    }
    // 8. After the commit: the workstation's city and state.
    try {
        // The settings are not part of the database transaction, so they are written only when the
        // clinic is surely saved. A failure here is reported, but the set-up still goes on to its
        // end.
        liveSettings().write(QStringLiteral("Usuario"), QStringLiteral("ciudad"), Edit1->text().trimmed());
        // The state is stored counting from 1: the first in the list gives 1, and none chosen
        // gives 0.
        liveSettings().write(QStringLiteral("Usuario"), QStringLiteral("estado"),
                             QString::number(ComboBox1->currentIndex() + 1));
        if (FRM000)
            FRM000->Ini();
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("La clínica quedó registrada, pero no se pudo guardar la ciudad en la "
                                         "configuración de este equipo; escríbala en el panel de control."),
                          QString::fromUtf8(e.what()));
    }
    Messages::information(siguientePaso(Edit6->text().trimmed()));
    // 9. and 10.
    const bool precios = Messages::question(PreguntaPrecios);
    // The answer about prices is taken while the dialog is still open, but acted on only after it
    // closes, so that what B9 opens does not have to share the screen with it.
    accept();
    if (precios && FRM000)
        if (QAction* b9 = FRM000->item(QStringLiteral("B9")))
            b9->trigger();
}

// ---------------------------------------------------------------- registration

void registrarInicioFirebird()
{
    // Two registrations under two names: the class name creates the window and sets the global,
    // and the window's name runs it as a modal dialog. The second does nothing until the first has
    // been used, so the window must be created before it is opened.
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRMInicioFirebird"), [](QWidget* principal) -> QObject* {
        FRMInicioFirebird = new TFRMInicioFirebird(principal);
        return FRMInicioFirebird;
    });
    ventanas::registrarDialogo(QStringLiteral("FRMInicioFirebird"), [] {
        if (FRMInicioFirebird)
            kadmo::Modal::exec(FRMInicioFirebird);
    });
}
