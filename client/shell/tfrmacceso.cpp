/*
 * Runs the login dialog, both at start-up and when someone logs in again over a running session.
 * BitBtn1Click leads into login(), which checks the password, then the finance user, reads all the
 * values of the login into a DatosDeLogin, and after that writes them to the login context and the
 * main window. A refusal goes through fallo(), which points the shared credential dataset back at
 * the user in force. Whether the dialog is a first login or a re-login is held in the caption of
 * BitBtn3 and in the hidden state of CheckBox1, both set by prepararReingreso. The data modules
 * and the main window must exist before a login runs.
 */
#include "client/shell/tfrmacceso.h"

#include "client/data/tdmfinanzas.h"
#include "client/data/tdmodonto.h"
#include "client/shell/contrasenaguardada.h"
#include "client/shell/derechos.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/logincontext.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// Cleared by the destructor when it points at the dialog being destroyed, so a second instance
// going away leaves it alone.
TFRMAcceso* FRMAcceso = nullptr;

using kadmo::Messages;

// Doubles as the mode marker: modoReingreso compares the button's text with this caption, so
// setting any other text on BitBtn3 switches the dialog to re-login behaviour.
const QString TFRMAcceso::CaptionSalirAplicacion = QStringLiteral("&Salir de la Aplicación");
const QString TFRMAcceso::CaptionSalirVentana = QStringLiteral("Salir de la Ventana");
const QString TFRMAcceso::ContrasenaIncorrecta = QStringLiteral("La contraseña es incorrecta, vuelva a intentar.");
const QString TFRMAcceso::NoAutorizado = QStringLiteral("Usted no esta autorizado para utilizar este sistema.");
const QString TFRMAcceso::SinUsuarioFinanzas = QStringLiteral(
    "La clave del usuario no se encuentra registrada para finanzas, presione cualquier tecla para continuar.");
const QString TFRMAcceso::PreguntaSalir = QStringLiteral("Desea Salir del Sistema?");
const QString TFRMAcceso::TipoCambioInvalido = QStringLiteral(
    "El tipo de cambio registrado no es un importe válido; corríjalo en el catálogo de tipos de cambio.");
const QString TFRMAcceso::TipoCambioInvalidoAdministrador
    = QStringLiteral("El tipo de cambio registrado no es un importe válido; corríjalo en el catálogo de tipos de "
                     "cambio. Mientras tanto los cajeros no pueden ingresar.");
const QString TFRMAcceso::IngresoFallido
    = QStringLiteral("No se pudo ingresar al sistema: falló la lectura de la base de datos. Vuelva a intentarlo.");

namespace {

const QString kUsuario = QStringLiteral("Usuario");
const QString kEquipo = QStringLiteral("Equipo");
const QString kCliente = QStringLiteral("Cliente");

// Levels that see the exchange rate, get the version check and may be offered the password change.
bool esCajaOAdmin(const QString& acceso) { return acceso == QLatin1String("CA") || acceso == QLatin1String("AM"); }

// A column the dataset lacks gives an empty string instead of an error, so callers can't tell a
// missing column from a blank value.
QString textoDe(kadmo::Dataset& d, const char* campo)
{
    kadmo::Field* f = d.findField(QString::fromLatin1(campo));
    return f ? f->asString().trimmed() : QString();
}

} // namespace

// The widgets must exist before FormCreate fills them. On a consultation workstation FormCreate
// also runs a whole login, so the user may already be logged in when the constructor returns.
TFRMAcceso::TFRMAcceso(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRMAcceso"));
    buildLayout();
    FormCreate();
}

TFRMAcceso::~TFRMAcceso()
{
    if (FRMAcceso == this)
        FRMAcceso = nullptr;
}

void TFRMAcceso::buildLayout()
{
    setWindowTitle(QStringLiteral("   KADMO"));
    // No border icons: the dialog is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* outer = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = Label1->font();
    big.setBold(true);
    Label1->setFont(big);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    outer->addWidget(Label1);
    outer->addWidget(Label2);

    auto* centre = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 96);
    Image1->setScaledContents(true);
    centre->addWidget(Image1);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Usuario"), this), 0, 0);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // QLineEdit applies this limit to setText as well as to typing, so names and passwords handed
    // to Ingresar are cut to 8 characters too.
    Edit1->setMaxLength(8);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Contraseña"), this), 1, 0);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(8);
    Edit2->setEchoMode(QLineEdit::Password);
    grid->addWidget(Edit2, 1, 1);
    centre->addLayout(grid);

    auto* buttons = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Borrar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(CaptionSalirAplicacion, this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        // Buttons in a QDialog are auto-default, so Enter could press whichever one Qt picks. With
        // this off, Enter is left to eventFilter and to the default set on BitBtn1.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    centre->addLayout(buttons);
    outer->addLayout(centre);

    auto* bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Iniciar siempre con este usuario"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setToolTip(QStringLiteral("Guardar el nombre de usuario en este equipo"));
    bottom->addWidget(CheckBox1);
    BitBtn4 = new QPushButton(QStringLiteral("&Cambiar Contraseña"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    // Edit1Change decides when it shows, each time the user name changes.
    BitBtn4->hide();
    bottom->addWidget(BitBtn4);
    outer->addLayout(bottom);

    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRMAcceso::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMAcceso::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFRMAcceso::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFRMAcceso::BitBtn4Click);
    // clicked, unlike toggled, isn't emitted by setChecked, so ticking the box in FormActivate or
    // unticking it in the handler doesn't write the settings again.
    connect(CheckBox1, &QCheckBox::clicked, this, &TFRMAcceso::CheckBox1Click);
    // textChanged also fires for setText and clear, so filling the name from code updates the
    // password button as typing does.
    connect(Edit1, &QLineEdit::textChanged, this, &TFRMAcceso::Edit1Change);
    // "&Aceptar" is the default button while a password is typed.
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& t) { BitBtn1->setDefault(!t.isEmpty()); });
}

// Uses the main window's open settings object when there is one; otherwise it opens the settings
// file for this single read, which lets the dialog work before the main window has its settings.
QString TFRMAcceso::leer(const QString& section, const QString& key) const
{
    if (FRM000 && FRM000->Ini0)
        return FRM000->Ini0->readString(section, key);
    return kadmo::IniFile(kadmo::Paths::settingsFile()).readString(section, key);
}

// Fills the headings and the picture, then logs in at once when the workstation is set to
// consultation and both a user and a password are configured. A picture that can't be loaded
// leaves Image1 blank.
void TFRMAcceso::FormCreate()
{
    Label1->setText(leer(kCliente, QStringLiteral("nombre")));
    Label2->setText(leer(kCliente, QStringLiteral("facultad")));
    const QPixmap picture(kadmo::Paths::resolve(QStringLiteral("C:/KADMO/Images/KADMO/user.png")));
    if (!picture.isNull())
        Image1->setPixmap(picture);

    const QString user1 = leer(kUsuario, QStringLiteral("user1"));
    const QString pass = leer(kUsuario, QStringLiteral("pass"));
    if (leer(kEquipo, QStringLiteral("consulta")) == QLatin1String("S") && !user1.isEmpty() && !pass.isEmpty()) {
        // The first-run wizard does not exist yet at this point of start-up: this login
        // leaves it to the next one.
        m_enCreacion = true;
        // BitBtn1Click catches a database exception of the login and turns it into a false result,
        // so the flag is reset below after a failed login too.
        Ingresar(user1, pass);
        m_enCreacion = false;
    }
}

// Runs each time the dialog is shown, so every showing starts with a fresh count of tries.
void TFRMAcceso::FormActivate()
{
    I = 0;
    if (leer(kUsuario, QStringLiteral("desactivar")) == QLatin1String("N")) {
        Edit1->setText(leer(kUsuario, QStringLiteral("user")));
        CheckBox1->setChecked(true);
        const QString usuario = Edit1->text().trimmed();
        // With a remembered name that isn't the user in force, just the password is left to type.
        // At a first login the context's user is empty, so any remembered name passes this test.
        if (!usuario.isEmpty() && FRM000 && usuario != FRM000->Login.Usuario.text()) {
            BitBtn4->hide();
            Edit2->setFocus();
        }
    }
    if (FRM000) {
        FRM000->setEnabled(false);
        // The dialog is a window of its own: it stays usable over the disabled main window.
        setEnabled(true);
    }
}

void TFRMAcceso::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Counterpart of the disabling in FormActivate: it covers accept, reject and a plain hide alike,
// so the main window isn't left disabled.
void TFRMAcceso::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (FRM000)
        FRM000->setEnabled(true);
}

// Enter in the user name moves on to the password, and Enter in the password presses "&Aceptar".
// Returning true consumes the key, so neither the line edit nor the dialog acts on it a second
// time.
bool TFRMAcceso::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit1) {
                Edit2->setFocus();
                return true;
            }
            if (watched == Edit2) {
                BitBtn1->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRMAcceso::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves a re-login as its exit button does (the previous login stays); the
    // first login has no way back but the exit button and its question.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (modoReingreso())
            BitBtn3Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// True just when the button offers to leave the window. A locked session (prepararReingreso(true))
// keeps the exit caption and so counts as a first login here: Escape does nothing and the button
// asks to end the program.
bool TFRMAcceso::modoReingreso() const { return BitBtn3->text() != CaptionSalirAplicacion; }

// Hiding CheckBox1 also tells tomarCredencialesDeConsulta that this is no longer the first login.
// The caption is set before the edits are cleared because clearing Edit1 runs Edit1Change, which
// reads the mode.
void TFRMAcceso::prepararReingreso(bool bloquear)
{
    CheckBox1->hide();
    BitBtn3->setText(bloquear ? CaptionSalirAplicacion : CaptionSalirVentana);
    Edit1->clear();
    Edit2->clear();
}

// Takes the same road as a user typing and pressing the button, messages included. The result
// comes back through m_ingresoCorrecto, since the click handler returns nothing.
bool TFRMAcceso::Ingresar(const QString& usuario, const QString& password)
{
    Edit1->setText(usuario);
    Edit2->setText(password);
    BitBtn1Click();
    return m_ingresoCorrecto;
}

void TFRMAcceso::BitBtn1Click()
{
    // Reset first, so an exception in login() can't leave the result of an earlier try standing.
    m_ingresoCorrecto = false;
    try {
        m_ingresoCorrecto = login();
    } catch (const std::exception& e) {
        // A database failure stops the login. One before the login context is filled leaves
        // the previous login in force.
        BanUp = false;
        Messages::failure(IngresoFallido, QString::fromUtf8(e.what()));
        fallo();
    }
}

// Expects a value already checked as finite and within the range of Currency, as leerTipoDeCambio
// does; four decimals are kept.
kadmo::Currency TFRMAcceso::tipoDeCambio(double valor) { return kadmo::Currency::fromDouble(valor).roundTo(4); }

// Reads the first row of the rate table of the given engine. An empty table counts as a rate of 0
// and is accepted; nullopt means the stored number is not finite or doesn't fit a Currency.
std::optional<kadmo::Currency> TFRMAcceso::leerTipoDeCambio(const QString& engine)
{
    kadmo::Dataset* d = engine == QLatin1String("Firebird") ? DMOdonto->TipoCambio1 : DMOdonto->Control;
    d->reopen();
    d->first();
    const double valor = d->isEmpty() ? 0.0 : d->fieldByName(QStringLiteral("TIPO_CAM")).asFloat();
    if (!std::isfinite(valor) || !kadmo::Currency::tryFromDouble(valor))
        return std::nullopt;
    return tipoDeCambio(valor);
}

// Called on each refusal and from the exception handler of BitBtn1Click. With nobody logged in
// yet, the dataset simply stays closed.
void TFRMAcceso::fallo()
{
    // The credential dataset goes back to the row of whoever is logged in, so nothing
    // reads a row of someone who did not get in.
    kadmo::Dataset* cu = DMOdonto ? DMOdonto->ControlUsuarios1 : nullptr;
    if (!cu)
        return;
    // The database may be what failed in the first place, so a second failure while reopening is
    // swallowed here and the dataset is left closed.
    try {
        cu->close();
        const QString actual = FRM000 ? FRM000->Login.Usuario.text() : QString();
        if (!actual.isEmpty()) {
            cu->paramByName(QStringLiteral("usr")).setAsString(actual);
            cu->open();
        }
    } catch (const std::exception&) {
        cu->close();
    }
}

// The step numbers in the comments are not the running order: steps 10 and 13 only read, in
// datosDelLogin, and so run before step 6 fills the context. The result is true once the login has
// been applied, even if the version check then ends the client.
bool TFRMAcceso::login()
{
    // 1. BanUp is true only while this runs, whichever way it ends.
    BanUp = true;
    // The destructor clears BanUp on every return and also when an exception leaves the function.
    struct Fin {
        bool& banUp;
        ~Fin() { banUp = false; }
    } fin{BanUp};
    // Copied before the consultation credentials are looked up, because those replace Pass when
    // they apply.
    Pass = Edit2->text();
    tomarCredencialesDeConsulta();

    QString hash;
    // The order matters: usuarioDeFinanzas reads the row that contrasenaCorrecta has just opened.
    if (!contrasenaCorrecta(hash) || !usuarioDeFinanzas())
        return false;
    // The values of the login are all read before any of them is applied, so a refused
    // login leaves the previous one whole.
    const std::optional<DatosDeLogin> datos = datosDelLogin(*DMOdonto->ControlUsuarios1);
    if (!datos || !aplicar(*datos, hash))
        return false;
    // False means the updater has taken over and the client is ending, so the wizard and the
    // closing of the dialog are skipped.
    if (!tareasDelNivel())
        return true;

    // 15.
    BanUp = false;

    // 16. An empty Firebird installation starts with the catalog wizard.
    const kadmo::shell::LoginHooks& hooks = kadmo::shell::loginHooks();
    // The wizard is held back during construction, and a hook that isn't set means no wizard. The
    // table is reopened so that emptiness is judged on current rows.
    if (!m_enCreacion && FRM000->SQL == "Firebird") {
        kadmo::Dataset& todos = *DMOdonto->CtroAtencionF;
        todos.reopen();
        if (todos.isEmpty() && hooks.inicioFirebird)
            hooks.inicioFirebird();
    }

    // 17.
    FRM000->setImage1Fill(true);
    // Done here as well as in hideEvent, since a login run from FormCreate finishes before the
    // dialog has ever been shown.
    FRM000->setEnabled(true);
    accept();
    return true;
}

void TFRMAcceso::tomarCredencialesDeConsulta()
{
    // 2. A consultation workstation's first login takes its configured user.
    const QString user1 = leer(kUsuario, QStringLiteral("user1"));
    const QString pass = leer(kUsuario, QStringLiteral("pass"));
    // isHidden() reflects an explicit hide(), as prepararReingreso does. isVisible() would not
    // serve, being false as well while the dialog is still under construction.
    if (leer(kEquipo, QStringLiteral("consulta")) == QLatin1String("S") && !CheckBox1->isHidden() && !user1.isEmpty()
        && !pass.isEmpty()) {
        // The configured user replaces whatever was typed. The password goes straight to Pass, so
        // Edit2 and its length limit play no part.
        Edit1->setText(user1);
        Pass = pass;
    }
}

// Leaves ControlUsuarios1 on the row of the user on success, for the steps that follow. The hash
// is handed back in both cases: aplicar keeps it after a login, and the refusal notice is chosen
// from it.
bool TFRMAcceso::contrasenaCorrecta(QString& hash)
{
    // 3. The user's row by name; the password is checked against its hash here.
    kadmo::Dataset& cu = *DMOdonto->ControlUsuarios1;
    cu.reopen({{QStringLiteral("usr"), Edit1->text()}});
    // No such user and a user without a stored password both give an empty hash, which is refused
    // without calling verifyPassword.
    hash = cu.isEmpty() ? QString() : cu.fieldByName(QStringLiteral("PASS")).asString();
    if (!hash.isEmpty() && kadmo::verifyPassword(hash, Pass))
        return true;

    // 4. Wrong user or password: two more tries, then the client ends.
    fallo();
    Messages::warning(kadmo::shell::avisoDeContrasenaRechazada(hash, ContrasenaIncorrecta));
    ++I;
    if (I < 3) {
        Edit2->clear();
        Edit2->setFocus();
        return false;
    }
    Messages::error(NoAutorizado);
    kadmo::AppControl::terminate();
    return false;
}

// Levels other than cashier pass without a lookup. A refusal here doesn't add to the count of
// wrong passwords.
bool TFRMAcceso::usuarioDeFinanzas()
{
    // 5. A cashier must be a finance user, known there by name in capitals.
    if (textoDe(*DMOdonto->ControlUsuarios1, "ACCESO") != QLatin1String("CA"))
        return true;
    kadmo::Dataset& fin = *DMFinanzas->UsuarioID;
    // The name is raised to capitals for this lookup alone: "caja1" is searched as "CAJA1", while
    // the context keeps it as typed.
    fin.reopen({{QStringLiteral("usuario"), Edit1->text().toUpper()}});
    if (!fin.isEmpty())
        return true;
    fallo();
    Messages::warning(SinUsuarioFinanzas);
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    return false;
}

// Collects the values without touching the login context or the main window. Each nullopt has
// already been reported to the user, with the credential dataset put back, so the caller just
// stops.
std::optional<DatosDeLogin> TFRMAcceso::datosDelLogin(kadmo::Dataset& cu)
{
    DatosDeLogin datos;
    datos.usuario = Edit1->text();
    datos.nombre = textoDe(cu, "NOMBRE");
    datos.nombreCorto = textoDe(cu, "NOMBRECORTO");
    datos.acceso = textoDe(cu, "ACCESO");
    datos.centro = textoDe(cu, "CENTRO");
    datos.turno = textoDe(cu, "TURNO");
    datos.numCaja = textoDe(cu, "NUM_CAJA");
    datos.origen = textoDe(cu, "ORIGEN");
    // A credential table without this column is accepted; the value then keeps its default.
    if (kadmo::Field* mpo = cu.findField(QStringLiteral("MPO")))
        datos.mpo = mpo->value();

    // The cash box number is checked ahead of the rate and centre reads. Filling a throwaway
    // context yields the error text for the message while the one in force stays untouched.
    if (!LoginContext::cajaDe(datos.numCaja)) {
        QString error;
        LoginContext prueba;
        prueba.llenar(datos, &error);
        fallo();
        Messages::error(error);
        Edit2->clear();
        Edit1->setFocus();
        return std::nullopt;
    }

    // 10. The exchange rate of the engine in use.
    const std::optional<kadmo::Currency> tc = leerTipoDeCambio(liveSettings().engine());
    if (!tc) {
        // Only the cashier's money roads take the rate: he keeps out until it is repaired. The
        // administrator, who repairs it in its catalog, gets in told, with no rate; a teacher
        // or a student never uses it and gets in as on any day.
        const QString acceso = datos.acceso.trimmed();
        if (acceso == QLatin1String("CA")) {
            fallo();
            Messages::error(TipoCambioInvalido);
            Edit2->clear();
            return std::nullopt;
        }
        if (acceso == QLatin1String("AM"))
            Messages::warning(TipoCambioInvalidoAdministrador);
        // A default Currency stands for "no rate" from here on; a cashier doesn't reach this line.
        datos.tipoCambio = kadmo::Currency();
    } else {
        datos.tipoCambio = *tc;
    }

    // 13. The care centre of the user within the campus; when none matches, the first
    // centre of the campus.
    const kadmo::FixedText<3> cd(datos.origen);
    const kadmo::FixedText<2> cent(datos.centro);
    kadmo::Dataset& centros = *DMOdonto->CtroAtencion1;
    centros.reopen({{QStringLiteral("cd"), cd.text()}});
    // A failed locate is followed by an explicit move to the first row, so the fallback doesn't
    // depend on where the search left the cursor. A campus without centres leaves both the
    // programme and the description empty.
    if (!centros.locate(QStringLiteral("CENTRO"), cent.text().trimmed()))
        centros.first();
    if (!centros.isEmpty()) {
        datos.prog = textoDe(centros, "PROG");
        datos.descrCentro = textoDe(centros, "DESCR");
    }
    return datos;
}

// The point of no return: once llenar succeeds the previous login is replaced, and a database
// failure in a later step no longer brings it back.
bool TFRMAcceso::aplicar(const DatosDeLogin& datos, const QString& hash)
{
    // 6. The login context.
    LoginContext& ctx = FRM000->Login;
    QString error;
    if (!ctx.llenar(datos, &error)) {
        fallo();
        Messages::error(error);
        Edit2->clear();
        Edit1->setFocus();
        return false;
    }
    // Stored after the context has accepted the data, so the hash belongs to the user in force and
    // not to a refused one.
    m_hashLogin = hash;

    // 7. Status bar.
    FRM000->StatusBar1->setPanelText(0, QStringLiteral("   Usuario: ") + ctx.NombreCorto.text());
    // Blanked for everyone because mostrarTipoCambio fills it for cashiers and administrators
    // alone; otherwise a student logging in after a cashier would still see the rate.
    FRM000->StatusBar1->setPanelText(3, QString());
    FRM000->StatusBar1->setPanelText(5, QStringLiteral("   Ciudad: ") + FRM000->Ciudad.text());

    // 8. The user's care-centre row, for reports.
    DMOdonto->CtroAtencion4->reopen({{QStringLiteral("centro"), datos.centro}});

    // 9.
    EnableButtons();

    // 11. The rate shown to cashiers and administrators.
    mostrarTipoCambio();
    return true;
}

// Takes the rate from the login context, so the context must be filled first. Returns false, with
// nothing written, when there is no main window or the level isn't shown the rate. The date beside
// the rate is today's.
bool TFRMAcceso::mostrarTipoCambio()
{
    if (!FRM000 || !esCajaOAdmin(FRM000->Login.Acceso))
        return false;
    const kadmo::Currency tc = FRM000->Login.TC;
    FRM000->StatusBar1->setPanelText(3, QStringLiteral("   Tipo Cambio: ") + tc.format());
    if (FRM000->CEdit1)
        FRM000->CEdit1->setText(tc.format());
    if (FRM000->Label3)
        FRM000->Label3->setText(QLocale().toString(kadmo::Clock::today(), QLocale::ShortFormat));
    return true;
}

// Returns false solely when the version check has asked the client to end. Both tasks depend on a
// live setting and are skipped when their hook isn't set.
bool TFRMAcceso::tareasDelNivel()
{
    const LoginContext& ctx = FRM000->Login;
    const kadmo::shell::LoginHooks& hooks = kadmo::shell::loginHooks();
    // 12. The day's cash figures.
    if (ctx.Acceso == "CA" && liveSettings().flag(kEquipo, QStringLiteral("estadisticas")) && hooks.refrescoDiarioCaja)
        hooks.refrescoDiarioCaja();

    // 14. The version check; when it hands over to the updater the client ends here.
    if (esCajaOAdmin(ctx.Acceso) && liveSettings().flag(kEquipo, QStringLiteral("actualiza"))) {
        // Lets pending repaints and events through before the version check, which may hold the
        // thread.
        QCoreApplication::processEvents();
        if (hooks.verificarVersion)
            hooks.verificarVersion();
        if (kadmo::AppControl::terminated())
            return false;
    }
    return true;
}

// Works from the user and level in the login context, so it must run after aplicar has filled it.
void TFRMAcceso::EnableButtons()
{
    derechos::Entorno entorno;
    // Null when the control panel doesn't exist.
    entorno.editorExpedientes = FRMControlPanel ? FRMControlPanel->SpinEdit2 : nullptr;
    entorno.web = leer(kCliente, QStringLiteral("web"));
    entorno.mensajeria = leer(kCliente, QStringLiteral("mensajeria"));
    entorno.hoy = kadmo::Clock::today();
    const int dia = derechos::EnableButtons(*FRM000, *DMOdonto->Usuarios_Mant1, FRM000->Login.Usuario.text(),
                                            FRM000->Login.Acceso.text(), entorno);
    // A result of 0 or less leaves the previous Dia in place.
    if (dia > 0)
        Dia = dia;
}

void TFRMAcceso::DisableButtons() { derechos::reiniciar(*FRM000); }

void TFRMAcceso::BitBtn2Click()
{
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TFRMAcceso::BitBtn3Click()
{
    // No question in this mode: nothing ends but the dialog, and hideEvent gives the main window
    // back.
    if (modoReingreso()) {
        // The previous login stays in force.
        reject();
        return;
    }
    if (Messages::question(PreguntaSalir)) {
        kadmo::AppControl::terminate();
        return;
    }
    // The answer was No, so typing goes on at the password.
    Edit2->setFocus();
}

void TFRMAcceso::BitBtn4Click()
{
    if (kadmo::shell::loginHooks().cambiarContrasena)
        kadmo::shell::loginHooks().cambiarContrasena();
}

// Ticking stores the typed name and unticking stores an empty one. With no name typed the tick is
// taken back and nothing is written. The main window's Ini() runs after each of these cases, and a
// write that throws is reported without closing the dialog.
void TFRMAcceso::CheckBox1Click()
{
    try {
        if (CheckBox1->isChecked()) {
            if (Edit1->text().isEmpty())
                CheckBox1->setChecked(false);
            else
                liveSettings().write(kUsuario, QStringLiteral("user"), Edit1->text());
        } else {
            liveSettings().write(kUsuario, QStringLiteral("user"), QString());
        }
        if (FRM000)
            FRM000->Ini();
    } catch (const std::exception& e) {
        Messages::failure(QStringLiteral("No se pudo guardar el usuario en la configuración de este equipo."),
                          QString::fromUtf8(e.what()));
    }
    Edit1->setFocus();
}

// The password change is offered for the user in force alone, at a re-login, when the setting
// allows it and the level is cashier or administrator. With "caja1" logged in, typing "caja" keeps
// the button hidden, the final "1" shows it, and "CAJA1" doesn't match.
void TFRMAcceso::Edit1Change()
{
    bool mostrar = false;
    if (modoReingreso() && FRM000) {
        const LoginContext& ctx = FRM000->Login;
        mostrar = Edit1->text() == ctx.Usuario.text()
                  && leer(kUsuario, QStringLiteral("cambiar_pass")) == QLatin1String("S") && esCajaOAdmin(ctx.Acceso);
    }
    BitBtn4->setVisible(mostrar);
}
