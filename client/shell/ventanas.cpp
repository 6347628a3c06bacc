#include "client/shell/ventanas.h"

#include "client/shell/tfrm000.h"
#include "client/shell/tfrmcontrolusuarios.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QCloseEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

QWidget* FRM100 = nullptr;
QWidget* FRM101 = nullptr;
QWidget* FRM102 = nullptr;
QWidget* FRM103 = nullptr;
QWidget* FRM104 = nullptr;
QWidget* FRM105 = nullptr;
QWidget* FRM106 = nullptr;
QWidget* FRM107 = nullptr;
QWidget* FRM108 = nullptr;
QWidget* FRM109 = nullptr;
QWidget* FRM110 = nullptr;
QWidget* FRM111 = nullptr;
QWidget* FRM301 = nullptr;
QWidget* FRM302 = nullptr;
QWidget* FRM401 = nullptr;
QWidget* FRM402 = nullptr;
QWidget* FRM404 = nullptr;
QWidget* FRM405 = nullptr;
QWidget* FRM406 = nullptr;
QWidget* FRM407 = nullptr;
QWidget* FRM504 = nullptr;
QWidget* FRMEstadoCta = nullptr;
QWidget* FRMDatosCaja = nullptr;

namespace ventanas {

namespace {

struct Clase {
    Fabrica crear;
    Lector leer;
    Escritor escribir;
};

struct Propia {
    const char* clase;
    QWidget** global;
};

const Propia kPropias[] = {
    {"TFRM100", &FRM100},
    {"TFRM101", &FRM101},
    {"TFRM102", &FRM102},
    {"TFRM103", &FRM103},
    {"TFRM104", &FRM104},
    {"TFRM105", &FRM105},
    {"TFRM106", &FRM106},
    {"TFRM107", &FRM107},
    {"TFRM108", &FRM108},
    {"TFRM109", &FRM109},
    {"TFRM110", &FRM110},
    {"TFRM111", &FRM111},
    {"TFRM301", &FRM301},
    {"TFRM302", &FRM302},
    {"TFRM401", &FRM401},
    {"TFRM402", &FRM402},
    {"TFRM404", &FRM404},
    {"TFRM405", &FRM405},
    {"TFRM406", &FRM406},
    {"TFRM407", &FRM407},
    {"TFRM504", &FRM504},
    {"TFRMEstadoCta", &FRMEstadoCta},
    {"TFRMDatosCaja", &FRMDatosCaja},
};

Clase propia(QWidget** global)
{
    return Clase{{}, [global] { return *global; }, [global](QWidget* w) { *global = w; }};
}

Clase tipada(TFRMControlUsuarios*& global)
{
    return Clase{[]() -> QWidget* { return new TFRMControlUsuarios(nullptr); },
                 [&global]() -> QWidget* { return global; },
                 [&global](QWidget* w) { global = static_cast<TFRMControlUsuarios*>(w); }};
}

// The classes as the program starts: those of the subsystems without a factory until their
// subsystem registers it, the shell's own with theirs.
const QHash<QString, Clase>& iniciales()
{
    static const QHash<QString, Clase> c = [] {
        QHash<QString, Clase> inicial;
        for (const Propia& p : kPropias)
            inicial.insert(QString::fromLatin1(p.clase), propia(p.global));
        inicial.insert(QStringLiteral("TFRMControlUsuarios"), tipada(FRMControlUsuarios));
        return inicial;
    }();
    return c;
}

QHash<QString, Clase>& clases()
{
    static QHash<QString, Clase> c = iniciales();
    return c;
}

QWidget** globalPropio(const QString& clase)
{
    for (const Propia& p : kPropias) {
        if (clase == QLatin1String(p.clase))
            return p.global;
    }
    return nullptr;
}

// The frame of one work window. It clears the window's global as soon as a close is
// accepted, so "open" is never true of a window on its way out, and frees itself then.
class Marco : public QMdiSubWindow {
public:
    explicit Marco(Escritor soltar) : m_soltar(std::move(soltar)) { setAttribute(Qt::WA_DeleteOnClose); }
    ~Marco() override
    {
        // The window inside goes with the frame; it must not call back into a frame that
        // is half destroyed.
        if (QWidget* w = widget()) {
            w->removeEventFilter(this);
            QObject::disconnect(w, &QObject::destroyed, this, nullptr);
        }
        soltar();
    }

    void poner(QWidget* ventana)
    {
        setWidget(ventana);
        ventana->installEventFilter(this);
        QObject::connect(ventana, &QObject::destroyed, this, [this] { ventanaLiberada(); });
    }
    bool cerrado() const { return m_cerrado; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_enCierre = true;
        QMdiSubWindow::closeEvent(event);
        m_enCierre = false;
        if (event->isAccepted()) {
            m_cerrado = true;
            soltar();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The frame's own close closes the window first; that is not the window closing itself.
        if (watched == widget() && !m_cerrado && !m_enCierre) {
            if (event->type() == QEvent::Close) {
                // An accepted close hides the window before anything else runs; a refused
                // one leaves it as it was, and the mark goes with the next turn of the loop.
                m_cerrandoVentana = true;
                QPointer<Marco> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self)
                            self->m_cerrandoVentana = false;
                    },
                    Qt::QueuedConnection);
            } else if (event->type() == QEvent::Hide && m_cerrandoVentana) {
                // The window closed itself (its own "Salir"): the frame closes with it.
                m_cerrandoVentana = false;
                close();
            }
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    // The window inside was freed by itself: the frame goes with it.
    void ventanaLiberada()
    {
        soltar();
        if (!m_cerrado) {
            m_cerrado = true;
            hide();
            deleteLater();
        }
    }
    void soltar()
    {
        if (m_soltar) {
            Escritor s = std::move(m_soltar);
            m_soltar = nullptr;
            s(nullptr);
        }
    }
    Escritor m_soltar;
    bool m_cerrado = false;
    bool m_cerrandoVentana = false;
    bool m_enCierre = false;
};

} // namespace

void registrar(const QString& clase, Fabrica crear, Lector leer, Escritor escribir)
{
    clases().insert(clase, Clase{std::move(crear), std::move(leer), std::move(escribir)});
}

void registrarFabrica(const QString& clase, Fabrica crear)
{
    QWidget** global = globalPropio(clase);
    if (!global)
        return;
    Clase c = propia(global);
    c.crear = std::move(crear);
    clases().insert(clase, c);
}

void quitar(const QString& clase)
{
    const auto it = iniciales().constFind(clase);
    if (it != iniciales().cend())
        clases().insert(clase, *it);
    else
        clases().remove(clase);
}

bool conocida(const QString& clase) { return clases().contains(clase); }

bool disponible(const QString& clase)
{
    const auto it = clases().constFind(clase);
    return it != clases().cend() && bool(it->crear);
}

QWidget* abierta(const QString& clase)
{
    const auto it = clases().constFind(clase);
    return it != clases().cend() && it->leer ? it->leer() : nullptr;
}

QStringList clasesPropias()
{
    QStringList out;
    for (const Propia& p : kPropias)
        out << QString::fromLatin1(p.clase);
    return out;
}

bool cerrarTodas(QMdiArea* area)
{
    if (!area)
        return true;
    const QList<QMdiSubWindow*> abiertas = area->subWindowList(QMdiArea::CreationOrder);
    bool todas = true;
    for (auto it = abiertas.crbegin(); it != abiertas.crend(); ++it) {
        QMdiSubWindow* sub = *it;
        // A frame already closed waits only for its deletion.
        if (auto* marco = dynamic_cast<Marco*>(sub); marco && marco->cerrado())
            continue;
        if (sub->isHidden() && sub->testAttribute(Qt::WA_DeleteOnClose))
            continue;
        if (!sub->close())
            todas = false;
    }
    return todas;
}

QPoint centrar(int anchoMain, int altoMain, int ancho, int alto)
{
    // C++ integer division truncates toward zero, as the placement wants.
    return QPoint((anchoMain - ancho) / 2, (altoMain - alto) / 2);
}

QWidget* abrir(TFRM000& main, const QString& clase, const QString& funcion)
{
    // Checked before anything closes: a command that cannot open its window leaves the open
    // one as it was.
    const auto it = clases().constFind(clase);
    if (it == clases().cend() || !it->crear)
        throw std::logic_error(QStringLiteral("La ventana %1 (%2) no está registrada en este programa.")
                                   .arg(clase, funcion)
                                   .toStdString());
    // A copy: closing the open windows or making this one may register other classes.
    const Clase c = *it;
    if (!cerrarTodas(main.MDIArea))
        return nullptr;

    QWidget* ventana = c.crear();
    if (!ventana)
        throw std::logic_error(
            QStringLiteral("La ventana %1 (%2) no se pudo crear.").arg(clase, funcion).toStdString());
    const Escritor& escribir = c.escribir;
    const Lector& leer = c.leer;

    // The global is cleared only while it still holds this window.
    QPointer<QWidget> guardada(ventana);
    QWidget* const esta = ventana;
    Escritor soltar = [escribir, leer, esta](QWidget*) {
        if (leer && leer() == esta && escribir)
            escribir(nullptr);
    };

    const bool disenada = ventana->testAttribute(Qt::WA_Resized);
    const QSize tamano = ventana->size();
    auto* marco = new Marco(soltar);
    marco->poner(ventana);
    main.MDIArea->addSubWindow(marco);
    if (escribir)
        escribir(ventana);

    // Created centred in the work area, as a child of the main window, at its designed size
    // with the frame around it.
    if (disenada)
        marco->resize(tamano.grownBy(marco->contentsMargins()));
    else
        marco->adjustSize();
    const QSize area = main.MDIArea->viewport()->size();
    // A window designed larger than the work area (a small screen, a tall title bar) is
    // fitted into it as far as its layout lets its controls shrink, so its buttons are not
    // below the screen's edge; only what cannot shrink further makes the area scroll. A window
    // without a layout would only be cut: it keeps its size.
    if (ventana->layout() && area.isValid() && (marco->width() > area.width() || marco->height() > area.height())) {
        const QSize minimo = marco->minimumSizeHint().expandedTo(marco->minimumSize());
        marco->resize(marco->size().boundedTo(area).expandedTo(minimo));
    }
    const QPoint centro = centrar(area.width(), area.height(), marco->width(), marco->height());
    marco->move(centro);
    marco->show();

    main.Login.w1 = marco->width();
    main.Login.hi1 = marco->height();
    main.CentrarVentana(main.Login.w1, main.Login.hi1);
    // A window taller or wider than the work area keeps its title and first rows in view:
    // it starts at the area's top or left edge and the area scrolls to the rest.
    marco->move(std::max(0, marco->x()), std::max(0, main.Login.t - 80));
    return guardada.data();
}

namespace {
QHash<QString, Captura>& capturas()
{
    static QHash<QString, Captura> c = [] {
        QHash<QString, Captura> inicial;
        inicial.insert(QStringLiteral("TFRMControlUsuarios"),
                       [](QWidget* w) { return static_cast<TFRMControlUsuarios*>(w)->capturaPendiente(); });
        return inicial;
    }();
    return c;
}
} // namespace

void registrarCaptura(const QString& clase, Captura captura)
{
    if (captura)
        capturas().insert(clase, std::move(captura));
    else
        capturas().remove(clase);
}

QStringList capturasPendientes()
{
    QStringList out;
    for (auto it = capturas().cbegin(); it != capturas().cend(); ++it) {
        QWidget* w = abierta(it.key());
        if (!w)
            continue;
        const QString que = it.value()(w);
        if (que.isEmpty())
            continue;
        const QString titulo = w->windowTitle().trimmed();
        out << (titulo.isEmpty() ? que : titulo + QStringLiteral(": ") + que);
    }
    out.sort();
    return out;
}

namespace {
QHash<QString, Mostrar>& dialogos()
{
    static QHash<QString, Mostrar> d;
    return d;
}
} // namespace

void registrarDialogo(const QString& global, Mostrar mostrar)
{
    if (mostrar)
        dialogos().insert(global, std::move(mostrar));
    else
        dialogos().remove(global);
}

void quitarDialogo(const QString& global) { dialogos().remove(global); }

bool dialogoDisponible(const QString& global) { return dialogos().contains(global); }

bool mostrarDialogo(const QString& global, const QString& funcion)
{
    const auto it = dialogos().constFind(global);
    if (it == dialogos().cend()) {
        kadmo::Messages::failure(QStringLiteral("No se pudo mostrar «%1».").arg(funcion),
                                 QStringLiteral("El diálogo %1 no está instalado en este programa.").arg(global));
        return false;
    }
    // A copy: the dialog may install another way while it runs.
    const Mostrar mostrar = *it;
    mostrar();
    return true;
}

namespace {
QHash<QString, FabricaDeLaCorrida>& fabricasDeLaCorrida()
{
    static QHash<QString, FabricaDeLaCorrida> f;
    return f;
}
} // namespace

void registrarDeLaCorrida(const QString& clase, FabricaDeLaCorrida crear)
{
    fabricasDeLaCorrida().insert(clase, std::move(crear));
}

FabricaDeLaCorrida fabricaDeLaCorrida(const QString& clase) { return fabricasDeLaCorrida().value(clase); }

} // namespace ventanas
