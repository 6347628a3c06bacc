/*
 * Compares the installed version of the program with the one published on the update server and
 * starts the updater when they differ; the same dialog doubles as the about box. A check runs from
 * K2Click: ConectarFTP downloads a small ini file through Bajar and writes its version into the
 * control row, K2Click then rereads that row and compares it with Ver, and entregar starts the
 * updater and ends the program. The login's BanUp flag, reached through banUp, tells a check made
 * at login from one asked for in the menu. registrarVersion must run before the window factory or
 * the menu entries can be reached.
 */
#include "client/shell/tfrmversion.h"

#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/iconoprograma.h"
#include "client/shell/livesettings.h"
#include "client/shell/loginhooks.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/versioninstalada.h"
#include "platform/data/dataset.h"
#include "platform/data/dberror.h"
#include "platform/inifile.h"
#include "platform/net/ftp.h"
#include "platform/paths.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include "kadmo_version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

#include <memory>

TFRMVersion* FRMVersion = nullptr;

namespace {
const QString kCliente = QStringLiteral("Cliente");
using kadmo::actualizacion::kDeNuevo;
using kadmo::actualizacion::kTrasFalla;

// Returns a reference, so K2Click both reads and resets the login's own flag. Without a login
// dialog a static stands in, which keeps its value between calls.
bool& banUp()
{
    static bool local = false;
    return FRMAcceso ? FRMAcceso->BanUp : local;
}
} // namespace

// The FTP session of one check.
class TFRMVersion::Sesion {
public:
    // Null until ConectarFTP has read the account, which is why Bajar tests this pointer as well
    // as m_sesion.
    std::unique_ptr<kadmo::ftp::Cliente> ftp;
};

TFRMVersion::TFRMVersion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRMVersion"));
    setWindowTitle(QStringLiteral("Acerca de KADMO"));
    setWindowIcon(kadmo::shell::iconoDelPrograma());

    auto* g = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(360, 120);
    g->addWidget(Image1, 0, 0, 1, 3);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(kadmo::shell::iconoDelPrograma().pixmap(24, 24));
    g->addWidget(Image2, 1, 0);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    g->addWidget(Label1, 1, 1, 1, 2);
    Label2 = new QLabel(QStringLiteral("Sitio de Internet:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    g->addWidget(Label2, 2, 0, 1, 2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    g->addWidget(Label3, 2, 2);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    g->addWidget(Label4, 3, 0, 1, 3);
    for (QLabel* enlace : {Label3, Label4}) {
        enlace->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // With external links left to Qt, linkActivated would not be emitted and abrirEnlace would
        // never be called.
        enlace->setOpenExternalLinks(false);
        connect(enlace, &QLabel::linkActivated, this, [](const QString& url) { kadmo::shell::abrirEnlace(QUrl(url)); });
    }

    // What the updater recorded counts: an update may place a client built with an older
    // number than the publication it came in, and comparing with that number would hand
    // over at every login.
    Ver = kadmo::actualizacion::versionInstalada(QStringLiteral(KADMO_FILE_VERSION)).left(15);
    // The label shows the number built into this program, which can differ from Ver. The prefix
    // takes 9 of the 20 characters, leaving 11 for the number and its closing blank.
    Label1->setText((QStringLiteral("Versión  ") + QStringLiteral(KADMO_FILE_VERSION) + QLatin1Char(' ')).left(20));
}

TFRMVersion::~TFRMVersion()
{
    // The menu entries and the login hook test this global before using it, so it must not outlive
    // the window.
    if (FRMVersion == this)
        FRMVersion = nullptr;
}

void TFRMVersion::cargarAcercaDe()
{
    // The logo keeps its proportions inside 360 by 120: an image of 1000 by 500 is shown at 240 by
    // 120.
    const QPixmap logo(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\images\\KADMO\\kadmo.png")));
    // An installation without the logo still shows whose box this is.
    Image1->setPixmap(logo.isNull() ? kadmo::shell::iconoDelPrograma().pixmap(96, 96)
                                    : logo.scaled(360, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const QString web = liveSettings().text(kCliente, QStringLiteral("web")).trimmed();
    const QString contacto = liveSettings().text(kCliente, QStringLiteral("contacto")).trimmed();
    // fromUserInput supplies a missing scheme, and the escaping keeps quotes in the setting from
    // ending the attribute. Both texts go into one arg call because the encoded address may hold
    // sequences such as %20, which a second chained arg would take for a placeholder.
    Label3->setText(web.isEmpty() ? QString()
                                  : QStringLiteral("<a href=\"%1\">%2</a>")
                                        .arg(QString::fromUtf8(QUrl::fromUserInput(web).toEncoded()).toHtmlEscaped(),
                                             web.toHtmlEscaped()));
    // Characters outside the listed ones, letters and digits are percent-encoded, so a question
    // mark in the setting becomes %3F instead of starting the mail link's parameters.
    Label4->setText(contacto.isEmpty()
                        ? QStringLiteral("Contacto")
                        : QStringLiteral("<a href=\"mailto:%1\">Contacto</a>")
                              .arg(QString::fromUtf8(QUrl::toPercentEncoding(contacto, "@.+-_")).toHtmlEscaped()));
    Label4->setToolTip(contacto);
}

void TFRMVersion::mostrarAcercaDe()
{
    cargarAcercaDe();
    kadmo::Modal::exec(this);
}

bool TFRMVersion::Bajar(const QString& local)
{
    // Removed before the transfer, so that a version file left by an earlier check is not read as
    // the one just published.
    QFile::remove(local);
    QCoreApplication::processEvents();
    bool bien = false;
    // The session exists only while ConectarFTP runs; called at another time, this deletes the
    // local file and returns false.
    if (m_sesion && m_sesion->ftp) {
        try {
            // The remote name is the last part of the local path, here kadmoversion.ini.
            m_sesion->ftp->bajar(QFileInfo(local).fileName(), local);
            bien = true;
        } catch (const kadmo::ftp::FtpError& e) {
            kadmo::Messages::failure(e.texto(), e.detalle(), QStringLiteral("Error"));
        }
    }
    QCoreApplication::processEvents();
    return bien;
}

bool TFRMVersion::ConectarFTP()
{
    Sesion sesion;
    m_sesion = &sesion;
    // Declared after sesion and so destroyed before it: on each way out m_sesion is cleared while
    // the session it points to still exists.
    struct Fin {
        Sesion*& s;
        ~Fin() { s = nullptr; }
    } fin{m_sesion};
    try {
        sesion.ftp = std::make_unique<kadmo::ftp::Cliente>(
            kadmo::ftp::Cuenta::leer(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\update.per"))));
        sesion.ftp->conectar();
    } catch (const kadmo::ftp::FtpError& e) {
        qWarning("Versión publicada: %s (%s)", qPrintable(e.texto()), qPrintable(e.detalle()));
        return false;
    }
    const QString archivo = kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\ini\\kadmoversion.ini"));
    // The result is not needed: the file's presence decides below. Even without the file the
    // answer is true, since the server was reached, and K2Click goes on with the version already
    // recorded.
    Bajar(archivo);
    if (!QFileInfo::exists(archivo))
        return true;
    VersionActual
        = kadmo::IniFile(archivo).readString(QStringLiteral("KADMO"), QStringLiteral("version")).trimmed().left(15);
    // An empty version would make every workstation hand over to an updater with nothing to
    // install; the recorded one stays.
    if (VersionActual.isEmpty() || !DMOdonto)
        return true;
    try {
        kadmo::Dataset& control = *DMOdonto->Control;
        // Reopened so that the edit starts from the row as it is now; an empty table gets no new
        // row.
        control.close();
        control.open();
        if (!control.isEmpty()) {
            control.edit();
            control.fieldByName(QStringLiteral("SISTEMA_VER")).setAsString(VersionActual);
            control.post();
            control.applyUpdates();
        }
    } catch (const kadmo::DbError& e) {
        qWarning("Versión publicada: no se pudo registrar %s: %s", qPrintable(VersionActual), qPrintable(e.message()));
        try {
            // Drops the edit that could not be applied, so it does not stay pending in the shared
            // dataset. The result is still true, because it speaks of the server and not of the
            // database.
            DMOdonto->Control->cancelUpdates();
        } catch (const kadmo::DbError&) {
        }
    }
    return true;
}

void TFRMVersion::entregar(const QString& aviso, const QStringList& argumentos)
{
    if (!aviso.isEmpty())
        kadmo::Messages::information(aviso);
    const QString programa = kadmo::Paths::updaterProgram();
    // The program ends only once the updater has started; otherwise the user is told and keeps
    // working with the installed version.
    if (!kadmo::AppControl::startProgram(programa, argumentos)) {
        kadmo::Messages::failure(QStringLiteral("No se pudo iniciar el programa de actualización; KADMO sigue abierto "
                                                "con la versión %1.")
                                     .arg(Ver),
                                 programa);
        return;
    }
    kadmo::AppControl::terminate();
}

void TFRMVersion::K2Click()
{
    bool& ban = banUp();
    // Copied before the flag is reset below, as the later branches still need to know where the
    // check came from.
    const bool enAcceso = ban;
    // Must come before the row is read: it may write the version that the comparison uses.
    const bool alcanzado = ConectarFTP();
    QString registrada;
    try {
        if (DMOdonto) {
            kadmo::Dataset& control = *DMOdonto->Control;
            control.close();
            control.open();
            if (!control.isEmpty())
                registrada = control.fieldByName(QStringLiteral("SISTEMA_VER")).asString().trimmed();
        }
    } catch (const kadmo::DbError& e) {
        // A failed read leaves registrada empty, which ends in the branch without a hand-over.
        qWarning("Versión registrada: %s", qPrintable(e.message()));
    }
    // No hand-over the updater could not finish: without a known published version or with
    // the server out of reach it would stop at once, and the client would come back to the
    // same check.
    if (registrada.isEmpty() || !alcanzado) {
        // At login the check gives up without a message; the menu command gets an answer.
        if (!enAcceso)
            kadmo::Messages::information(QStringLiteral("No se pudo consultar la versión publicada de KADMO en el "
                                                        "servidor de actualizaciones. KADMO sigue con la versión %1.")
                                             .arg(Ver));
        ban = false;
        return;
    }
    if (registrada != Ver) {
        ban = false;
        // The run that follows an update that did not go through hands over only when asked.
        if (enAcceso && QCoreApplication::arguments().contains(kTrasFalla))
            return;
        entregar(QStringLiteral("Se encuentra una versión actualizada de KADMO, iniciará la descarga ") + registrada);
        return;
    }
    if (!enAcceso) {
        // Yes ends the program, open windows and all: Enter pressed out of habit keeps it going.
        if (kadmo::Messages::questionNo(QStringLiteral("KADMO se encuentra actualizado con la última versión. ") + Ver
                                        + QStringLiteral(" ¿Desea descargarla nuevamente? "))) {
            ban = true;
            // The updater refuses the installed version unless it is told it was asked for.
            entregar(QString(), {kDeNuevo});
            return;
        }
        ban = false;
    }
    ban = false;
}

void registrarVersion()
{
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRMVersion"), [](QWidget* principal) -> QObject* {
        FRMVersion = new TFRMVersion(principal);
        kadmo::shell::loginHooks().verificarVersion = [] {
            if (FRMVersion)
                FRMVersion->K2Click();
        };
        // The hook is emptied with the window, so a later login finds no check to call.
        QObject::connect(FRMVersion, &QObject::destroyed, [] { kadmo::shell::loginHooks().verificarVersion = {}; });
        return FRMVersion;
    });
    // Both entries look at FRMVersion when chosen, so they can be registered before the factory
    // has made the window and do nothing while there is none.
    ventanas::registrarDialogo(QStringLiteral("ActualizarSistema"), [] {
        if (FRMVersion)
            FRMVersion->K2Click();
    });
    ventanas::registrarDialogo(QStringLiteral("FRMVersion"), [] {
        if (FRMVersion)
            FRMVersion->mostrarAcercaDe();
    });
}
