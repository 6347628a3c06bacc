#pragma once
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMdiArea;
class TFRM000;

// Globals of the work windows the subsystems bring: set when the menu opens the window,
// cleared when it closes. "Open" means non-empty. The subsystem's unit gives its global the
// window's class and registers the class below.
extern QWidget* FRM100;       // care centres
extern QWidget* FRM101;       // clinics per sales area
extern QWidget* FRM102;       // sales areas per centre
extern QWidget* FRM103;       // patient classes
extern QWidget* FRM104;       // service rules
extern QWidget* FRM105;       // sales areas
extern QWidget* FRM106;       // external laboratories
extern QWidget* FRM107;       // price list
extern QWidget* FRM108;       // payment forms
extern QWidget* FRM109;       // payment methods
extern QWidget* FRM110;       // banks
extern QWidget* FRM111;       // exchange rate
extern QWidget* FRM301;       // admissions
extern QWidget* FRM302;       // admission statistics
extern QWidget* FRM401;       // payments
extern QWidget* FRM402;       // patient look-up
extern QWidget* FRM404;       // receipt cancellation
extern QWidget* FRM405;       // cash cut
extern QWidget* FRM406;       // payment on account
extern QWidget* FRM407;       // file-folder labels
extern QWidget* FRM504;       // clinical history
extern QWidget* FRMEstadoCta; // account statement
extern QWidget* FRMDatosCaja; // cash boxes

// The work windows of the main window: one open at a time, each in its own frame inside
// the main window, freed when it closes.
namespace ventanas {

using Fabrica = std::function<QWidget*()>;
using Lector = std::function<QWidget*()>;
using Escritor = std::function<void(QWidget*)>;

// A class of work window by its name ("TFRM401"): how it is made and the global that holds
// it while it is open. The classes whose globals are declared above are known from the
// start and get their factory when their subsystem registers; "TFRMControlUsuarios" comes
// with its own.
void registrar(const QString& clase, Fabrica crear, Lector leer, Escritor escribir);
// A class with its own typed global; the window is made with a null parent.
template <class T>
void registrar(const QString& clase, T*& global)
{
    registrar(
        clase, []() -> QWidget* { return new T(nullptr); }, [&global]() -> QWidget* { return global; },
        [&global](QWidget* w) { global = static_cast<T*>(w); });
}
// The factory of a class whose global is declared above.
void registrarFabrica(const QString& clase, Fabrica crear);
// Back to how the class was at start (tests); unknown classes are forgotten.
void quitar(const QString& clase);

bool conocida(const QString& clase);
bool disponible(const QString& clase);
// The window of the class that is open (its global), or null.
QWidget* abierta(const QString& clase);
// Classes with a global declared above.
QStringList clasesPropias();

// Closes every open work window of the area, from the last one opened to the first. Each
// frees itself and clears its global. False when a window refused to close (it stays).
bool cerrarTodas(QMdiArea* area);

// Where a window of `ancho` x `alto` is centred in a main window of `anchoMain` x `altoMain`:
// (l, t), integer division truncating toward zero.
QPoint centrar(int anchoMain, int altoMain, int ancho, int alto);

// Opens a work window of the class in the main window: every open window is closed first,
// the new one is made inside the main window centred in its work area, kept in its global,
// and raised so its top is 80 pixels above the vertically centred position (the left stays
// centred), but never above the area's top or left of its left edge: the area scrolls to
// what does not fit.
// Null when an open window refused to close. A class no subsystem registered closes nothing
// and throws std::logic_error naming `funcion`: the command reports a window that could
// not open.
QWidget* abrir(TFRM000& main, const QString& clase, const QString& funcion);

// ---- What the open windows would lose

// What an open work window of the class holds that the user typed and did not save, in the
// words the exit names it with ("la nota de pago con 2 conceptos capturados"); empty when
// nothing would be lost. The window's unit installs it when it registers.
using Captura = std::function<QString(QWidget* ventana)>;
void registrarCaptura(const QString& clase, Captura captura);
// What the open work windows would lose if the program ended now, one line each, the
// window's title first.
QStringList capturasPendientes();

// ---- Dialogs that live for the whole run

// How a command shows a whole-run dialog, by the dialog's global: "FRM301_2" (students
// list), "FRM403" (quick registration), "FRM503" (file loans), "FRM801" (incomplete
// receipts), "FRMVersion" (about box), "FRMInicioFirebird" (first-run wizard), and
// "ActualizarSistema" (the version check). The dialog's unit installs it when it registers
// (it prepares the dialog as its command asks and shows it).
using Mostrar = std::function<void()>;
void registrarDialogo(const QString& global, Mostrar mostrar);
void quitarDialogo(const QString& global);
bool dialogoDisponible(const QString& global);
// Runs the installed way. A dialog nobody installed is a fault of the program's assembly,
// not something the user can act on: the user reads that `funcion` could not be shown and
// the log says which dialog was missing. True when the dialog itself was shown.
bool mostrarDialogo(const QString& global, const QString& funcion);

// How start-up makes a whole-run object of a subsystem ("TFRM301_3"), in its place in the
// start-up order: the subsystem registers the factory before start-up creates the objects;
// the factory receives the main window as parent and keeps the object in its own global.
using FabricaDeLaCorrida = std::function<QObject*(QWidget* principal)>;
void registrarDeLaCorrida(const QString& clase, FabricaDeLaCorrida crear);
FabricaDeLaCorrida fabricaDeLaCorrida(const QString& clase);

} // namespace ventanas

// The admissions window as the admissions filter commands see it: a new filter reloads its
// list while it is open.
class ListaDeAdmisiones {
public:
    virtual ~ListaDeAdmisiones() = default;
    virtual void CargarAdmision() = 0;
};
