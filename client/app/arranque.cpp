#include "client/app/arranque.h"
#include "client/app/senales.h"

#include "client/admisiones/enlaceadmisiones.h"
#include "client/caja/enlacecaja.h"
#include "client/caja/operacioncaja.h"
#include "client/caja/tfrm401_1.h"
#include "client/caja/tfrm401_3.h"
#include "client/caja/tfrm401_4.h"
#include "client/caja/tfrm401_5.h"
#include "client/caja/tfrm404_1.h"
#include "client/caja/tfrmalumnos.h"
#include "client/catalogos/enlacecatalogos.h"

#include "client/data/conexionconfig.h"
#include "client/data/tdmconexion.h"
#include "client/data/tdmescolares.h"
#include "client/data/tdmfinanzas.h"
#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmlocal.h"
#include "client/data/tdmodoanterior.h"
#include "client/data/tdmodonto.h"
#include "client/shell/contextosesion.h"
#include "client/shell/livesettings.h"
#include "client/shell/loginhooks.h"
#include "client/shell/temporizadores.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmclose.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/tfrminicio.h"
#include "client/shell/tfrmmessage.h"
#include "client/shell/tfrmpass.h"
#include "client/shell/tfrmversion.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/data/dataset.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/reportheader.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "platform/ui/translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace Arranque {

namespace {

// Guarded: the splash frees itself before the end.
QList<QPointer<QObject>>& creados()
{
    static QList<QPointer<QObject>> c;
    return c;
}

Temporizadores*& temporizadores()
{
    static Temporizadores* t = nullptr;
    return t;
}

// The run's first attachment starts the database engine in this process (its plugins, its
// character sets, its lock tables), the largest part of start-up. One attachment to the local
// database is made on a thread of its own while the main window is built, and ended once the
// connection module has opened its own: by then the engine is up. The connection is made,
// used and removed on that thread alone; a failure there is nobody's concern (the connection
// module's own opening reports it).
class Precalentamiento {
public:
    Precalentamiento()
    {
        const ConexionConfig config = ConexionConfig::load();
        const QString base = kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\DataBase\\BD_LOCAL.GDB"));
        if (!QFileInfo::exists(base))
            return;
        m_hilo = std::thread([this, base, config] {
            const QString nombre = QStringLiteral("kadmo-precalentamiento");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombre);
                db.setDatabaseName(base);
                db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
                db.setUserName(config.usuario);
                db.setPassword(config.password);
                db.open();
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [this] { return m_terminar; });
                db.close();
            }
            QSqlDatabase::removeDatabase(nombre);
        });
    }
    ~Precalentamiento() { terminar(); }
    Precalentamiento(const Precalentamiento&) = delete;
    Precalentamiento& operator=(const Precalentamiento&) = delete;

    void terminar()
    {
        if (!m_hilo.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_terminar = true;
        }
        m_cv.notify_one();
        m_hilo.join();
    }

private:
    std::thread m_hilo;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_terminar = false;
};

bool g_precalentar = false;

} // namespace

void setPrecalentarMotor(bool si) { g_precalentar = si; }

void enlazar();

const QList<Objeto>& objetosDeLaCorrida()
{
    static const QList<Objeto> objetos = {
        {QStringLiteral("TFRM000"), QStringLiteral("FRM000")},
        {QStringLiteral("TDMLocal"), QStringLiteral("DMLocal")},
        {QStringLiteral("TDMConexion"), QStringLiteral("DMConexion")},
        {QStringLiteral("TDMOdonto"), QStringLiteral("DMOdonto")},
        {QStringLiteral("TDMIngresosCaja"), QStringLiteral("DMIngresosCaja")},
        {QStringLiteral("TDMFinanzas"), QStringLiteral("DMFinanzas")},
        {QStringLiteral("TDMEscolares"), QStringLiteral("DMEscolares")},
        {QStringLiteral("TDMOdoAnterior"), QStringLiteral("DMOdoAnterior")},
        {QStringLiteral("TFRMControlPanel"), QStringLiteral("FRMControlPanel")},
        {QStringLiteral("TFRM104a"), QStringLiteral("FRM104a")},
        {QStringLiteral("TFRM301_1"), QStringLiteral("FRM301_1")},
        {QStringLiteral("TFRM301_2"), QStringLiteral("FRM301_2")},
        {QStringLiteral("TFRM301_3"), QStringLiteral("FRM301_3")},
        {QStringLiteral("TFRM401_3"), QStringLiteral("FRM401_3")},
        {QStringLiteral("TFRM503"), QStringLiteral("FRM503")},
        {QStringLiteral("TFRMAlumnos"), QStringLiteral("FRMAlumnos")},
        {QStringLiteral("TFRMVersion"), QStringLiteral("FRMVersion")},
        {QStringLiteral("TFRMAcceso"), QStringLiteral("FRMAcceso")},
        {QStringLiteral("TFRMInicio"), QStringLiteral("FRMInicio")},
        {QStringLiteral("TFRMClose"), QStringLiteral("FRMClose")},
        {QStringLiteral("TFRMInicioFirebird"), QStringLiteral("FRMInicioFirebird")},
        {QStringLiteral("TFRMPass"), QStringLiteral("FRMPass")},
        {QStringLiteral("TFRMPaciente"), QStringLiteral("FRMPaciente")},
        {QStringLiteral("TFRMMessage"), QStringLiteral("FRMMessage")},
        {QStringLiteral("TFRM801"), QStringLiteral("FRM801")},
        {QStringLiteral("TFRM504_1"), QStringLiteral("FRM504_1")},
        {QStringLiteral("TFRM404_1"), QStringLiteral("FRM404_1")},
        {QStringLiteral("TFRM403"), QStringLiteral("FRM403")},
        {QStringLiteral("TFRM401_5"), QStringLiteral("FRM401_5")},
        {QStringLiteral("TFRM401_4"), QStringLiteral("FRM401_4")},
        {QStringLiteral("TFRM401_1"), QStringLiteral("FRM401_1")},
        {QStringLiteral("TFRM301R"), QStringLiteral("FRM301R")},
        {QStringLiteral("TFRM302R"), QStringLiteral("FRM302R")},
    };
    return objetos;
}

QString archivoDeAyuda() { return kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\HelpFile\\KADMO.chm")); }

QString problemaDelArchivoDeConfiguracion()
{
    const QString archivo = kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\kadmo.ini"));
    const QFileInfo info(archivo);
    if (!info.exists())
        return QStringLiteral("No se encontró el archivo de configuración %1. KADMO no puede iniciar sin él: "
                              "instale la estación con el programa de instalación o copie el archivo de otra "
                              "estación.")
            .arg(QDir::toNativeSeparators(archivo));
    QFile f(archivo);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("No se pudo leer el archivo de configuración %1 (%2). KADMO no puede iniciar sin él: "
                              "revise que exista y que el usuario pueda leerlo.")
            .arg(QDir::toNativeSeparators(archivo),
                 info.isFile() ? f.errorString() : QStringLiteral("no es un archivo"));
    const QString ajeno = kadmo::IniFile(archivo).notASettingsFile();
    if (!ajeno.isEmpty())
        return QStringLiteral("El archivo %1 no es un archivo de configuración de KADMO (%2); no se modificó. "
                              "Restáurelo desde un respaldo o desde otra estación.")
            .arg(QDir::toNativeSeparators(archivo), ajeno);
    return QString();
}

void crear(const std::function<void(const QString&)>& traza)
{
    std::unique_ptr<Precalentamiento> precalentamiento;
    if (g_precalentar)
        precalentamiento = std::make_unique<Precalentamiento>();
    admisiones::registrar();
    catalogos::registrar();
    caja::registrar();
    registrarVersion();
    for (const Objeto& o : objetosDeLaCorrida()) {
        QObject* creado = nullptr;
        const QString& c = o.clase;
        if (const ventanas::FabricaDeLaCorrida fabrica = ventanas::fabricaDeLaCorrida(c)) {
            creado = fabrica(FRM000);
        } else if (c == QLatin1String("TFRM000")) {
            FRM000 = new TFRM000();
            creado = FRM000;
            temporizadores() = new Temporizadores(FRM000);
        } else if (c == QLatin1String("TDMLocal")) {
            creado = DMLocal = new TDMLocal();
        } else if (c == QLatin1String("TDMConexion")) {
            DMConexion = new TDMConexion([] { return FRM000 ? FRM000->Ini0.get() : nullptr; }, DMLocal);
            DMConexion->DataModuleCreate();
            if (precalentamiento)
                precalentamiento->terminar();
            creado = DMConexion;
        } else if (c == QLatin1String("TDMOdonto")) {
            DMOdonto = new TDMOdonto(DMConexion, kadmo::shell::contextoDeLaSesion());
            DMOdonto->DataModuleCreate();
            creado = DMOdonto;
        } else if (c == QLatin1String("TDMIngresosCaja")) {
            creado = DMIngresosCaja = new TDMIngresosCaja(DMConexion);
        } else if (c == QLatin1String("TDMFinanzas")) {
            DMFinanzas = new TDMFinanzas(DMConexion);
            DMFinanzas->DataModuleCreate();
            creado = DMFinanzas;
        } else if (c == QLatin1String("TDMEscolares")) {
            DMEscolares = new TDMEscolares(DMConexion);
            DMEscolares->DataModuleCreate();
            creado = DMEscolares;
        } else if (c == QLatin1String("TDMOdoAnterior")) {
            DMOdoAnterior = new TDMOdoAnterior(DMConexion);
            DMOdoAnterior->DataModuleCreate();
            creado = DMOdoAnterior;
        } else if (c == QLatin1String("TFRMControlPanel")) {
            creado = FRMControlPanel = new TFRMControlPanel(FRM000);
            // Every report header takes its texts from the live settings and the working year.
            kadmo::setReportHeaderTextsProvider([] {
                kadmo::ReportHeaderTexts t = kadmo::settingsFileHeaderTexts();
                const LiveSettings& live = liveSettings();
                t.clientName = live.text(QStringLiteral("Cliente"), QStringLiteral("nombre"));
                t.facultyName = live.text(QStringLiteral("Cliente"), QStringLiteral("facultad"));
                t.logoPath = live.text(QStringLiteral("Cliente"), QStringLiteral("img_empresa"));
                if (FRM000 && FRM000->Year > 0)
                    t.workingYear = QString::number(FRM000->Year);
                return t;
            });
        } else if (c == QLatin1String("TFRMAcceso")) {
            creado = FRMAcceso = new TFRMAcceso(FRM000);
        } else if (c == QLatin1String("TFRMClose")) {
            creado = FRMClose = new TFRMClose(FRM000);
        } else if (c == QLatin1String("TFRMPass")) {
            creado = FRMPass = new TFRMPass(FRM000);
        } else if (c == QLatin1String("TFRMInicio")) {
            creado = FRMInicio = new TFRMInicio(FRM000);
        } else if (c == QLatin1String("TFRMMessage")) {
            creado = FRMMessage = new TFRMMessage(FRM000);
        } else if (c == QLatin1String("TFRM401_3")) {
            creado = FRM401_3 = new TFRM401_3(FRM000);
        } else if (c == QLatin1String("TFRMAlumnos")) {
            creado = FRMAlumnos = new TFRMAlumnos(nullptr, FRM000);
        } else if (c == QLatin1String("TFRM401_5")) {
            creado = FRM401_5 = new TFRM401_5(nullptr, FRM000);
        } else if (c == QLatin1String("TFRM401_4")) {
            creado = FRM401_4 = new TFRM401_4(FRM000);
        } else if (c == QLatin1String("TFRM401_1")) {
            creado = FRM401_1 = new TFRM401_1(FRM000);
        } else if (c == QLatin1String("TFRM404_1")) {
            creado = FRM404_1 = new TFRM404_1(FRM000);
        } else {
            // Every object of the list is made above or by its subsystem's factory; one that
            // is not is a fault of this program's assembly, told to whoever runs it.
            qWarning("KADMO: no se sabe crear %s (%s)", qPrintable(c), qPrintable(o.global));
        }
        if (creado)
            creados().append(creado);
        if (traza)
            traza(c);
    }
    enlazar();
}

// What the whole-run dialogs ask of each other, set once they all exist.
void enlazar()
{
    if (FRM401_1) {
        FRM401_1->alumnos = FRMAlumnos;
        FRM401_1->prestados = FRM401_5;
    }
    caja::registrarVentanaPagos();
    if (FRMPass) {
        FRMPass->enfocarAcceso = [] {
            if (FRMAcceso)
                FRMAcceso->Edit2->setFocus();
        };
        FRMPass->alCambiar = [](const QString& hash) {
            if (FRMAcceso)
                FRMAcceso->setHashDelLogin(hash);
        };
    }
    kadmo::shell::loginHooks().refrescoDiarioCaja = [] {
        if (FRM000)
            FRM000->ActualizarHoy();
    };
    kadmo::shell::loginHooks().inicioFirebird = [] {
        if (FRM000)
            FRM000->InicioFirebird();
    };
    kadmo::shell::loginHooks().cambiarContrasena = [] {
        if (!FRMPass || !FRMAcceso)
            return;
        FRMPass->setCredencial(FRM000->Login.Usuario, FRMAcceso->hashDelLogin());
        FRMPass->BitBtn1->setEnabled(false);
        kadmo::Modal::exec(FRMPass);
    };
    if (Temporizadores* t = temporizadores()) {
        t->loginConsulta = [](const QString& usuario, const QString& pass) {
            return FRMAcceso && FRMAcceso->Ingresar(usuario, pass);
        };
        t->mostrarAcceso = [] {
            if (FRMAcceso && !kadmo::AppControl::terminated())
                kadmo::Modal::exec(FRMAcceso);
        };
    }
}

namespace {

// The work windows, made on demand after everything else, go first. Each closes as a user
// closes it (its own close handling leaves its datasets as it found them), and its frame,
// which would wait for a turn of the loop that no longer comes, is freed here and now.
void liberarVentanasDeTrabajo()
{
    if (!FRM000 || !FRM000->MDIArea)
        return;
    ventanas::cerrarTodas(FRM000->MDIArea);
    const QList<QMdiSubWindow*> marcos = FRM000->MDIArea->findChildren<QMdiSubWindow*>();
    QList<QPointer<QMdiSubWindow>> pendientes(marcos.cbegin(), marcos.cend());
    for (auto it = pendientes.crbegin(); it != pendientes.crend(); ++it)
        delete it->data();
}

} // namespace

void destruir()
{
    // The end undoes the start, last made first: a window or a dialog freed after the data
    // modules would read datasets that are gone.
    liberarVentanasDeTrabajo();
    for (auto it = creados().crbegin(); it != creados().crend(); ++it) {
        QObject* o = it->data();
        if (!o || o == FRM000)
            continue;
        // The connections close as their module goes, after every module that uses them.
        if (o == DMConexion)
            DMConexion->DataModuleDestroy();
        delete o;
    }
    delete FRM000;
    creados().clear();
    FRM000 = nullptr;
    DMLocal = nullptr;
    DMConexion = nullptr;
    DMOdonto = nullptr;
    DMIngresosCaja = nullptr;
    DMFinanzas = nullptr;
    DMEscolares = nullptr;
    DMOdoAnterior = nullptr;
    FRMControlPanel = nullptr;
    FRMAcceso = nullptr;
    FRMClose = nullptr;
    FRMPass = nullptr;
    kadmo::shell::loginHooks().cambiarContrasena = {};
    kadmo::shell::loginHooks().refrescoDiarioCaja = {};
    kadmo::shell::loginHooks().inicioFirebird = {};
    temporizadores() = nullptr; // a child of the main window
    kadmo::setReportHeaderTextsProvider({});
    FRMInicio = nullptr;
    FRMMessage = nullptr;
    FRM401_1 = nullptr;
    FRM401_3 = nullptr;
    FRM401_4 = nullptr;
    FRM401_5 = nullptr;
    FRM404_1 = nullptr;
    FRMAlumnos = nullptr;
}

int ejecutar(QApplication& app)
{
    kadmo::translations::install();
    app.setApplicationName(QStringLiteral("KADMO"));
    app.setQuitOnLastWindowClosed(true);
    // From here a logout or a shutdown ends the client cleanly, a box of the start included.
    atenderSenales();
    if (const QString problema = problemaDelArchivoDeConfiguracion(); !problema.isEmpty()) {
        std::fprintf(stderr, "KADMO: %s\n", qPrintable(problema));
        kadmo::Messages::error(problema, QStringLiteral("KADMO"));
        return 1;
    }
    // An update cut half way left its journal: the updater completes it or puts the previous
    // files back before this client opens a database whose version it may not match.
    if (QFileInfo::exists(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Update\\actualizacion.diario")))
        && kadmo::AppControl::startProgram(kadmo::Paths::updaterProgram()))
        return 0;
    crear();
    // From here a lost display ends the client cleanly too.
    cerrarConexionesAlSalir();
    if (!kadmo::AppControl::terminated()) {
        // Without a window manager (a bare X server) maximising is only a wish.
        if (const QScreen* screen = FRM000->screen())
            FRM000->setGeometry(screen->availableGeometry());
        FRM000->showMaximized();
        if (FRMInicio)
            FRMInicio->show();
        // A cashier's operation interrupted between the two phases of its commit holds its
        // rows in both databases until it is completed or undone.
        caja::resolverAlIniciar();
        // The start timer closes the splash and shows the login; the clock starts too.
        if (temporizadores())
            temporizadores()->iniciar();
    }
    const int code = kadmo::AppControl::exec();
    destruir();
    return code;
}

} // namespace Arranque
