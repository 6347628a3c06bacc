#include "client/shell/tfrm000.h"

#include "client/data/tdmodonto.h"
#include "client/shell/iconoprograma.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrmacceso.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/currency.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportprovider.h"
#include "platform/ui/iconos.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kadmo::shell {

ResizeLayout mainWindowLayout(const ResizeInput& in)
{
    ResizeLayout out;
    const auto& w = in.panelWidths;
    out.progressLeft = in.statusBarWidth - w[4] - w[5] - w[6] - 8;
    out.progressWidth = w[4] + 6;
    out.progressTop = in.statusBarTop - 1;
    const int rightEdge = in.windowWidth - (in.sideBarVisible ? in.sideBarWidth : 0);
    out.image2Left = rightEdge - 418 - (in.sideBarVisible ? 11 : 0);
    out.image2Top = in.windowHeight - 373;
    out.bannerTop = in.windowHeight - 150;
    out.bannerLeft = out.image2Left + 95;
    return out;
}

QString leyenda(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&'))
                out += caption.at(++i);
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

namespace {
bool isEmptyValue(const QVariant& value)
{
    return !value.isValid() || value.isNull()
           || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}
} // namespace

QString hoyMoneyText(const QVariant& value)
{
    if (isEmptyValue(value))
        return QStringLiteral("$0.00");
    bool ok = false;
    const double d = value.toDouble(&ok);
    const std::optional<Currency> money = ok ? Currency::tryFromDouble(d) : std::nullopt;
    return money ? money->format() : QStringLiteral("$0.00");
}

QString hoyCountText(const QVariant& value)
{
    if (isEmptyValue(value))
        return QStringLiteral("0");
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    return ok ? QString::number(n) : QStringLiteral("0");
}

namespace {
// A panel keeps its width while there is room and gives way in a narrow window, so the
// status bar never dictates the window's minimum size.
class PanelLabel : public QLabel {
public:
    PanelLabel(int width, QWidget* parent) : QLabel(parent), m_width(width)
    {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return QSize(m_width, QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

private:
    int m_width;
};
} // namespace

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < int(StatusPanelWidths.size()); ++i) {
        auto* label = new PanelLabel(StatusPanelWidths[size_t(i)], this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        m_panels.append(label);
        // The panels of the progress bar, the city and the clock keep to the right edge.
        if (i < 4)
            addWidget(label);
        else
            addPermanentWidget(label);
    }
}

QString PanelStatusBar::panelText(int index) const
{
    const QLabel* p = panel(index);
    return p ? p->text() : QString();
}

void PanelStatusBar::setPanelText(int index, const QString& text)
{
    if (QLabel* p = panel(index))
        p->setText(text);
}

int PanelStatusBar::panelWidth(int index) const
{
    return index >= 0 && index < int(StatusPanelWidths.size()) ? StatusPanelWidths[size_t(index)] : 0;
}

} // namespace kadmo::shell

using namespace kadmo;
using namespace kadmo::shell;

namespace {
const QString kSettingsFile = QStringLiteral("C:\\KADMO\\Ini\\kadmo.ini");

struct LibraryDef {
    const char* path;
    int count;
    int size;
};
const LibraryDef kLibraries[5] = {
    {"C:\\KADMO\\Ini\\kadmo001.dll", 105, 16}, {"C:\\KADMO\\Ini\\kadmo002.dll", 56, 32},
    {"C:\\KADMO\\Ini\\kadmo003.dll", 14, 24},  {"C:\\KADMO\\Ini\\kadmo004.dll", 16, 32},
    {"C:\\KADMO\\Ini\\kadmo005.dll", 8, 48},
};

QLabel* groupHeader(const QString& caption, QWidget* parent)
{
    auto* header = new QLabel(caption, parent);
    header->setObjectName(QStringLiteral("GroupHeader"));
    header->setAutoFillBackground(true);
    header->setContentsMargins(6, 4, 6, 4);
    QFont f = header->font();
    f.setBold(true);
    header->setFont(f);
    return header;
}

// The report of the open work window, when it offers one. Only one work window is open at
// a time; an inactive main window (offscreen, or behind a dialog) has no active child, so
// the current or last one stands in.
ReportProvider* openWindowReport(QMdiArea* area)
{
    if (!area)
        return nullptr;
    // A closed window waits only for its deletion.
    auto open = [](QMdiSubWindow* w) { return w && !w->isHidden(); };
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!open(sub))
        sub = area->currentSubWindow();
    if (!open(sub)) {
        sub = nullptr;
        const QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = list.crbegin(); it != list.crend() && !sub; ++it)
            if (open(*it))
                sub = *it;
    }
    return sub ? dynamic_cast<ReportProvider*>(sub->widget()) : nullptr;
}

// Runs inside a menu command, where nothing may be thrown: the user reads the failure.
// True when the preview was shown or a printer chosen.
bool runReport(ReportProvider* provider, bool preview)
{
    if (!provider)
        return false;
    const QString queFallo = preview ? QStringLiteral("No se pudo mostrar la presentación preliminar del reporte.")
                                     : QStringLiteral("No se pudo configurar la impresora del reporte.");
    try {
        if (!preview)
            return provider->printerSetup();
        provider->previewReport();
        return true;
    } catch (const ReportError& e) {
        Messages::failure(queFallo, e.message());
    } catch (const std::exception& e) {
        Messages::failure(queFallo, QString::fromUtf8(e.what()));
    }
    return false;
}
} // namespace

TFRM000::TFRM000(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FRM000"));
    setWindowTitle(QStringLiteral("KADMO"));
    // The work windows and the dialogs take it from here unless they bring their own.
    setWindowIcon(iconoDelPrograma());
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(iconoDelPrograma());
    buildLayout();
    buildMenus();
    buildToolBar();
    wireCommands();
    FormCreate();
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFRM000::~TFRM000() = default;

void TFRM000::buildLayout()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    MDIArea = new QMdiArea(central);
    MDIArea->setObjectName(QStringLiteral("MDIArea"));
    MDIArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MDIArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(MDIArea, 1);
    // A work window taller (or wider) than the area is scrolled to whatever takes the focus,
    // so a cashier going by keyboard sees the box or button the focus is on.
    connect(qApp, &QApplication::focusChanged, MDIArea, [this](QWidget*, QWidget* now) {
        QWidget* area = MDIArea->viewport();
        if (!now || !area->isAncestorOf(now))
            return;
        const QRect r(now->mapTo(area, QPoint(0, 0)), now->size());
        auto seguir = [](QScrollBar* bar, int inicio, int fin, int largo) {
            if (fin > largo)
                bar->setValue(bar->value() + std::min(fin - largo, inicio) + 8);
            else if (inicio < 0)
                bar->setValue(bar->value() + inicio - 8);
        };
        seguir(MDIArea->verticalScrollBar(), r.top(), r.bottom(), area->height());
        seguir(MDIArea->horizontalScrollBar(), r.left(), r.right(), area->width());
    });

    // The pictures live under the work windows, on the MDI area's own surface.
    QWidget* surface = MDIArea->viewport();
    Image1 = new QLabel(surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image2 = new QLabel(surface);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(408, 315);
    Image2->setScaledContents(true);
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The client's title over the background, at its top left; work windows lie above it.
    Label1 = new QLabel(surface);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont titulo = Label1->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.6);
    Label1->setFont(titulo);
    Label1->move(16, 12);

    PanelBanner = new QFrame(surface);
    PanelBanner->setObjectName(QStringLiteral("PanelBanner"));
    auto* bannerRow = new QHBoxLayout(PanelBanner);
    BannerButton = new QPushButton(PanelBanner);
    BannerButton->setObjectName(QStringLiteral("BannerButton"));
    BannerButton->setFlat(true);
    BannerButton->setCursor(Qt::PointingHandCursor);
    bannerRow->addWidget(BannerButton);
    PanelBanner->hide();

    // Created in stacking order: background, corner picture, banner; work windows come later
    // and so always lie above them.
    surface->installEventFilter(this);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->hide();

    buildSideBar();
    row->addWidget(SizePanel1);
    setCentralWidget(central);

    buildStatusBar();
}

void TFRM000::buildSideBar()
{
    SizePanel1 = new QWidget(this);
    SizePanel1->setObjectName(QStringLiteral("SizePanel1"));
    SizePanel1->setFixedWidth(190);
    auto* outer = new QVBoxLayout(SizePanel1);
    outer->setContentsMargins(0, 0, 0, 0);

    NavBar1 = new QWidget(SizePanel1);
    NavBar1->setObjectName(QStringLiteral("NavBar1"));
    NavBar1->setAutoFillBackground(true);
    outer->addWidget(NavBar1);
    auto* groups = new QVBoxLayout(NavBar1);
    groups->setContentsMargins(4, 4, 4, 4);
    groups->setSpacing(6);

    auto makeGroup = [&](const QString& caption, QWidget*& group) {
        group = new QWidget(NavBar1);
        auto* v = new QVBoxLayout(group);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(groupHeader(caption, group));
        auto* body = new QWidget(group);
        body->setObjectName(QStringLiteral("GroupBody"));
        v->addWidget(body);
        groups->addWidget(group);
        return body;
    };

    // "Tipo de Cambio"
    QWidget* body = makeGroup(QStringLiteral("Tipo de Cambio"), GrupoTipoCambio);
    GrupoTipoCambio->setObjectName(QStringLiteral("GrupoTipoCambio"));
    {
        auto* g = new QGridLayout(body);
        g->setContentsMargins(4, 2, 4, 2);
        Image4 = new QLabel(body);
        Image4->setObjectName(QStringLiteral("Image4"));
        Image4->setFixedSize(48, 48);
        g->addWidget(Image4, 0, 0, 3, 1);
        g->addWidget(new QLabel(QStringLiteral("Tipo de Cambio"), body), 0, 1);
        CEdit1 = new QLineEdit(body);
        CEdit1->setObjectName(QStringLiteral("CEdit1"));
        CEdit1->setReadOnly(true);
        CEdit1->setAlignment(Qt::AlignRight);
        CEdit1->setText(hoyMoneyText(QVariant()));
        g->addWidget(CEdit1, 1, 1);
        Label3 = new QLabel(body);
        Label3->setObjectName(QStringLiteral("Label3"));
        g->addWidget(Label3, 2, 1);
    }

    // "Hoy": the cash box's figures of the day.
    body = makeGroup(QStringLiteral("Hoy"), GrupoHoy);
    GrupoHoy->setObjectName(QStringLiteral("GrupoHoy"));
    {
        auto* g = new QGridLayout(body);
        g->setContentsMargins(4, 2, 4, 2);
        const QStringList rows{QStringLiteral("Recibos"),   QStringLiteral("Cancelados"), QStringLiteral("Pesos"),
                               QStringLiteral("Dolares"),   QStringLiteral("Tarjeta"),    QStringLiteral("Vouchers"),
                               QStringLiteral("Prestación")};
        for (int i = 0; i < rows.size(); ++i) {
            g->addWidget(new QLabel(rows[i], body), i, 0);
            auto* value = new QLabel(body);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(value, i, 1);
            HoyValores.append(value);
        }
        BtnActualizarHoy = new QPushButton(QStringLiteral("&Actualizar"), body);
        BtnActualizarHoy->setObjectName(QStringLiteral("BtnActualizarHoy"));
        BtnActualizarHoy->hide();
        g->addWidget(BtnActualizarHoy, int(rows.size()), 0, 1, 2);
    }
    MostrarHoy({}, {}, {}, {}, {}, {}, {});

    // "Hoy Larvento": nothing feeds it in this system, so it stays empty.
    body = makeGroup(QStringLiteral("Hoy Larvento"), GrupoLarvento);
    GrupoLarvento->setObjectName(QStringLiteral("GrupoLarvento"));
    {
        auto* g = new QGridLayout(body);
        g->setContentsMargins(4, 2, 4, 2);
        const QStringList rows{QStringLiteral("Calle Norte"), QStringLiteral("Los Sauces"),
                               QStringLiteral("Especialidades")};
        for (int i = 0; i < rows.size(); ++i) {
            g->addWidget(new QLabel(rows[i], body), i, 0);
            auto* value = new QLabel(body);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(value, i, 1);
            LarventoValores.append(value);
        }
        BtnActualizarLarvento = new QPushButton(QStringLiteral("Actualizar"), body);
        BtnActualizarLarvento->setObjectName(QStringLiteral("BtnActualizarLarvento"));
        g->addWidget(BtnActualizarLarvento, int(rows.size()), 0, 1, 2);
    }
    groups->addStretch(1);
    SizePanel1->installEventFilter(this);
}

void TFRM000::buildStatusBar()
{
    StatusBar1 = new PanelStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    StatusBar1->setPanelText(0, QStringLiteral("   Usuario: "));
    StatusBar1->setPanelText(1, QStringLiteral("   Bienvenido a KADMO"));
    QFont bold = StatusBar1->panel(1)->font();
    bold.setBold(true);
    StatusBar1->panel(1)->setFont(bold);
    StatusBar1->setPanelText(3, QStringLiteral("   Tipo Cambio: "));
    StatusBar1->panel(3)->setFont(bold);
    QPalette red = StatusBar1->panel(3)->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    StatusBar1->panel(3)->setPalette(red);
    QPalette white = StatusBar1->panel(4)->palette();
    white.setColor(QPalette::Window, Qt::white);
    StatusBar1->panel(4)->setPalette(white);
    StatusBar1->panel(4)->setAutoFillBackground(true);
    StatusBar1->setPanelText(5, QStringLiteral("   Ciudad: "));
    StatusBar1->installEventFilter(this);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->raise();
}

namespace {

// Puts the menus on the main window's bar and every item into its tables of items and
// menus. Items start disabled: the rights enable them.
class ArmadoDeMenus {
public:
    ArmadoDeMenus(QMenuBar* bar, QMap<QString, QAction*>& items, QMap<QString, QMenu*>& menus)
        : m_bar(bar), m_items(items), m_menus(menus)
    {}

    QMenu* top(const QString& caption)
    {
        QMenu* m = m_bar->addMenu(caption);
        m_menus.insert(leyenda(caption), m);
        return m;
    }
    QMenu* sub(QMenu* parentMenu, const QString& path, const QString& caption, const QString& itemName = {})
    {
        QMenu* m = parentMenu->addMenu(caption);
        m_menus.insert(path, m);
        if (!itemName.isEmpty()) {
            m->menuAction()->setObjectName(itemName);
            m_items.insert(itemName, m->menuAction());
        }
        return m;
    }
    QAction* add(QMenu* m, const char* name, const char* caption, const char* key = "")
    {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (*key)
            a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setEnabled(false);
        m_items.insert(QString::fromLatin1(name), a);
        return a;
    }
    // Items that exist for the rights and the reset list but are never shown.
    void hidden(QMenu* m, const QString& name)
    {
        QAction* a = m->addAction(name);
        a->setObjectName(name);
        a->setEnabled(false);
        a->setVisible(false);
        m_items.insert(name, a);
    }

private:
    QMenuBar* m_bar;
    QMap<QString, QAction*>& m_items;
    QMap<QString, QMenu*>& m_menus;
};

// The last item closes the main window.
void menuArchivo(ArmadoDeMenus& b, QMainWindow* ventana)
{
    QMenu* m = b.top(QStringLiteral("Arc&hivo"));
    QAction* a1 = b.add(m, "A1", "&Presentación preliminar", "Ctrl+F10");
    QAction* a2 = b.add(m, "A2", "&Config. Impresora");
    // Neither is decided by the rights: they work whenever a work window offers a report.
    a1->setEnabled(true);
    a2->setEnabled(true);
    b.add(m, "A3", "Pa&nel de Control", "F9");
    m->addSeparator();
    QAction* salir = b.add(m, "A4", "&Salir                                        Alt+F4");
    salir->setEnabled(true);
    QObject::connect(salir, &QAction::triggered, ventana, &QWidget::close);
}

void menuMantenimiento(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("&Mantenimiento"));
    b.add(m, "B1", "&Centros de atención", "Ctrl+A");
    b.add(m, "B2", "Á&reas de venta", "Ctrl+B");
    b.add(m, "B3", "Centros &Atención / Area Ventas");
    m->addSeparator();
    b.add(m, "B4", "Clasificación de &Pacientes", "Ctrl+D");
    b.add(m, "B5", "Clasificación de &Servicios Prestados");
    // Ctrl+E, Ctrl+F and Ctrl+G are the admission's, the students list's and the payments':
    // the catalogues that share them show no key, so a key shown always opens its own item.
    b.add(m, "B6", "Clin&icas por Areas de Ventas");
    m->addSeparator();
    b.add(m, "B7", "&Forma de Pago");
    b.add(m, "B8", "&Métodos de Pago");
    QMenu* finanzas = b.sub(m, QStringLiteral("Mantenimiento/Finanzas"), QStringLiteral("Fi&nanzas"));
    b.add(finanzas, "B11", "&Bancos");
    b.add(finanzas, "B12", "&Tipo Cambio");
    m->addSeparator();
    b.add(m, "B9", "&Lista de Precios");
    b.add(m, "B10", "Laboratorios &Externos");
    b.hidden(m, QStringLiteral("B11a"));
    b.hidden(m, QStringLiteral("B12a"));
    for (int i = 13; i <= 19; ++i)
        b.hidden(m, QStringLiteral("B%1").arg(i));
}

// Ctrl+E, Ctrl+F and Ctrl+G run the daily task that shows them (admission, students list,
// payments) when the user has it, and nothing else: a user without it does not get the
// catalogue that once shared the key, which shows none.
// The item does not hold the key as a shortcut of the window, so no second binding of it (a
// window's own, as the treatment plan's Ctrl+E and Ctrl+G in its grid) ever makes the key
// ambiguous: such a binding, active where the focus is, takes the key first, and what reaches
// here as a plain key press is the main window's.
class AtajosCompartidos : public QObject {
public:
    AtajosCompartidos(QWidget* principal, const QMap<QString, QAction*>& items)
        : QObject(principal), m_principal(principal)
    {
        for (const char* n : {"D1", "D2", "E1"})
            m_items.insert(QLatin1String(n), items.value(QLatin1String(n)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        if ((k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::ControlModifier)
            return false;
        const char* diario = nullptr;
        switch (k->key()) {
        case Qt::Key_E:
            diario = "D1";
            break;
        case Qt::Key_F:
            diario = "D2";
            break;
        case Qt::Key_G:
            diario = "E1";
            break;
        default:
            return false;
        }
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != m_principal || !m_principal->isActiveWindow())
            return false;
        // A binding of the key where the focus is (a box that took the key for itself, as a
        // cell's editor in the plan's grid does) still has it there.
        const QKeySequence tecla(k->keyCombination());
        for (QWidget* p = w; p && p != m_principal; p = p->parentWidget()) {
            for (QAction* a : p->actions()) {
                const bool alcanza = a->shortcutContext() == Qt::WidgetWithChildrenShortcut
                                     || (a->shortcutContext() == Qt::WidgetShortcut && p == w);
                if (alcanza && a->isEnabled() && a->shortcuts().contains(tecla)) {
                    if (!k->isAutoRepeat())
                        a->trigger();
                    return true;
                }
            }
        }
        QAction* a = m_items.value(QLatin1String(diario)).data();
        if (a && a->isEnabled()) {
            if (!k->isAutoRepeat())
                a->trigger();
            return true;
        }
        return false;
    }

private:
    QWidget* m_principal;
    QMap<QString, QPointer<QAction>> m_items;
};

// F10 opens the first menu of the bar, as desktops do: the arrows then go over the menus and
// their items, a letter or Enter runs one, Escape goes back. Alt pressed and let go alone is
// the bar's own: it marks the first title.
class TeclasDeLaBarra : public QObject {
public:
    explicit TeclasDeLaBarra(QMainWindow* principal) : QObject(principal), m_principal(principal) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool f10 = k->key() == Qt::Key_F10
                         && (k->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
        if ((!f10 && k->key() != Qt::Key_Alt) || !deLaVentana(watched))
            return false;
        // The bar gives the keyboard back, when it lets it go, to what had it: the window
        // itself when nothing in it had (a teacher's window without the side bar), not the
        // bar, which would go on taking letters as its menus' own.
        QMenuBar* barra = m_principal->menuBar();
        if (QWidget* foco = QApplication::focusWidget(); !foco || (foco == barra && !barra->activeAction()))
            m_principal->setFocus(Qt::OtherFocusReason);
        if (!f10 || event->type() != QEvent::KeyPress)
            return false;
        if (!k->isAutoRepeat()) {
            for (QAction* a : barra->actions()) {
                if (a->menu() && a->isVisible() && a->isEnabled()) {
                    barra->setActiveAction(a);
                    break;
                }
            }
        }
        return true;
    }

private:
    bool deLaVentana(QObject* watched) const
    {
        auto* w = qobject_cast<QWidget*>(watched);
        return w && w->window() == m_principal && m_principal->isActiveWindow() && !QApplication::activePopupWidget()
               && !QApplication::activeModalWidget();
    }

    QMainWindow* m_principal;
};

void menuRecepcion(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Rece&pción"));
    b.add(m, "C1", "&Registro de Citas");
    b.add(m, "C2", "&Calendario de Citas");
    m->addSeparator();
    b.add(m, "C3", "Registro de C&línicas");
}

void menuAdmision(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("A&dmisión"));
    QAction* d1 = b.add(m, "D1", "&Registro de Admisión", "Ctrl+E");
    m->addSeparator();
    b.add(m, "D1a", "Admisiones de &Hoy");
    b.add(m, "D1b", "Admisiones &Autorizadas");
    b.add(m, "D1c", "Admisiones &Ultimo Mes");
    m->addSeparator();
    QAction* d2 = b.add(m, "D2", "A&lumnos para Atención", "Ctrl+F");
    // Shown here, run by AtajosCompartidos.
    for (QAction* a : {d1, d2})
        a->setShortcutContext(Qt::WidgetShortcut);
}

void menuCaja(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Ca&ja"));
    // Shown here, run by AtajosCompartidos.
    b.add(m, "E1", "&Registro de Pagos", "Ctrl+G")->setShortcutContext(Qt::WidgetShortcut);
    b.add(m, "E2", "&Datos Paciente", "Ctrl+H");
    b.add(m, "E3", "Registrar &Pacientes", "Ctrl+I");
    b.add(m, "E4", "&Cancelación Pagos");
    QMenu* facturas = b.sub(m, QStringLiteral("Caja/Facturas"), QStringLiteral("&Facturas"));
    b.add(facturas, "E5a", "&Generar Factura Global");
    b.add(facturas, "E5b", "Re&posición de Factura");
    b.add(facturas, "E5c", "&Reenviar Facturas");
    facturas->addSeparator();
    b.add(facturas, "E5d", "Re&lación de Facturas");
    m->addSeparator();
    b.add(m, "E6", "C&orte de Caja");
    b.add(m, "E7", "Registrar &Abono a Cuenta", "Ctrl+J");
    b.add(m, "E8", "&Generar Etiquetas");
    b.add(m, "E9", "&Estado de Cuenta", "Ctrl+K");
}

void menuExpedientes(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Control de E&xpedientes"));
    b.add(m, "F1", "&Consultar Expediente", "Ctrl+L");
    b.add(m, "F2", "&Prestamo de Expedientes", "Ctrl+M");
    m->addSeparator();
    b.add(m, "F3", "Registrar &Historia Clínica");
    b.add(m, "F4", "Consentimiento &Válidamente Informado");
    b.add(m, "F5", "&Revision y Autorizacion de Tratamientos");
    b.add(m, "F6", "Control de P&laca");
    m->addSeparator();
    QMenu* f7 = b.sub(m, QStringLiteral("Control de Expedientes/F7"),
                      QStringLiteral("Control de expedientes clínicos de l&icenciatura"), QStringLiteral("F7"));
    for (int i = 1; i <= 8; ++i)
        f7->addAction(QStringLiteral("(sin función)"))->setEnabled(false);
    QMenu* f8 = b.sub(m, QStringLiteral("Control de Expedientes/F8"),
                      QStringLiteral("Control de expedientes clinicos de &especialidades"), QStringLiteral("F8"));
    for (int i = 1; i <= 3; ++i)
        f8->addAction(QStringLiteral("(sin función)"))->setEnabled(false);
    // Disabled as menus, not only as entries: see derechos' habilitar.
    f7->setEnabled(false);
    f8->setEnabled(false);
    m->addSeparator();
    b.add(m, "F9", "Solicitud de Trabajo a Laboratorio E&xterno");
    b.add(m, "F10", "Solicitud de Trabajo al Laboratorio I&nterno");
}

void menuAlmacen(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Almacén"));
    for (int i = 1; i <= 9; ++i)
        b.hidden(m, QStringLiteral("G%1").arg(i));
    m->menuAction()->setVisible(false);
}

void menuReportes(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Repor&tes"));
    QMenu* rAdm = b.sub(m, QStringLiteral("Reportes/Admisiones"), QStringLiteral("&Admisiones"));
    b.add(rAdm, "H1a", "&Estadisticas");
    b.add(rAdm, "H1b", "&Reporte de Admisiones");
    QMenu* rCaja = b.sub(m, QStringLiteral("Reportes/Caja"), QStringLiteral("&Caja"));
    b.add(rCaja, "H2a", "&Igresos por Area de Servicio");
    b.add(rCaja, "H2b", "&Movimientos por Alumno");
    rCaja->addSeparator();
    b.add(rCaja, "H2c", "&Recibos Cancelados");
    b.add(rCaja, "H2d", "&Saldos Laboratorios Ext.");
    b.add(rCaja, "H2e", "Saldo E&xpedientes");
    b.sub(m, QStringLiteral("Reportes/Almacén"), QStringLiteral("Almacén"))->menuAction()->setVisible(false);
    b.sub(m, QStringLiteral("Reportes/Expedientes"), QStringLiteral("Expedientes"))->menuAction()->setVisible(false);
}

void menuAdministracion(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("Admi&nistración"));
    b.add(m, "I1", "&Control de Usuarios");
    b.add(m, "I2", "&Datos Caja");
    for (int i = 3; i <= 10; ++i)
        b.hidden(m, QStringLiteral("I%1").arg(i));
}

void menuFuncionesEspeciales(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("F&unciones Especiales"));
    b.add(m, "J1", "&Acceso a Usuario", "F11");
    m->addSeparator();
    QMenu* j2
        = b.sub(m, QStringLiteral("Funciones Especiales/J2"), QStringLiteral("&Herramientas"), QStringLiteral("J2"));
    b.add(j2, "J2a", "&Recibos Incompletos");
    j2->setEnabled(false);
    m->addSeparator();
    b.add(m, "J3", "&R.F.C. Clientes");
}

void menuAyuda(ArmadoDeMenus& b)
{
    QMenu* m = b.top(QStringLiteral("A&yuda"));
    b.add(m, "K1", "&Ayuda", "F1");
    b.add(m, "K2", "Ac&tualizar Sistema");
    m->addSeparator();
    b.add(m, "K3", "A&cerca de...", "F12");
}

} // namespace

// The titles' Alt letters hold in the whole main window, the open work window included, so
// none is a letter the work windows give their buttons (Insertar, Cancelar, Grabar, Borrar,
// Registrar, Imprimir ...): with the same letter in both Alt+letter is ambiguous and only
// moves the focus to the button. The items' letters count only inside their open menu.
void TFRM000::buildMenus()
{
    ArmadoDeMenus b(menuBar(), Items, Menus);
    menuArchivo(b, this);
    menuMantenimiento(b);
    menuRecepcion(b);
    menuAdmision(b);
    menuCaja(b);
    menuExpedientes(b);
    menuAlmacen(b);
    menuReportes(b);
    menuAdministracion(b);
    menuFuncionesEspeciales(b);
    menuAyuda(b);

    qApp->installEventFilter(new AtajosCompartidos(this, Items));
    qApp->installEventFilter(new TeclasDeLaBarra(this));
    // The platform's look marks a title only while its menu is open, so the title Alt marks
    // for the keyboard would not show.
    menuBar()->setStyleSheet(QStringLiteral(
        "QMenuBar::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));

    // Belongs to no menu here: the patient look-up shows it in a popup menu.
    auto* cancelar = new QAction(QStringLiteral("Cancelar Exp. Sistema Anterior"), this);
    cancelar->setObjectName(QStringLiteral("CancelarSA1"));
    cancelar->setEnabled(false);
    Items.insert(QStringLiteral("CancelarSA1"), cancelar);
}

void TFRM000::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Barra de herramientas"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));

    struct Button {
        const char* caption;
        const char* runs; // "" for none
    };
    // Groups separated on the bar: always shown at both ends, the work buttons between them.
    const QList<QList<Button>> groups{
        {{"Preliminar", "A1"}, {"Conf. Imp.", "A2"}},
        {{"Admisión", "D1"}, {"Exp.", "F1"}},
        {{"Nota Pgo.", "E1"}, {"Corte Caja", "E6"}, {"Abono", "E7"}, {"Edo. Cta.", "E9"}},
        {{"R.F.C.", ""}},
        {{"Usuario", "J1"}, {"Ayuda", "K1"}, {"Salida", "A4"}},
    };
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            ToolSeparators.append(ToolBar1->addSeparator());
        for (const Button& b : groups[g]) {
            QAction* button = ToolBar1->addAction(QString::fromUtf8(b.caption));
            button->setObjectName(QStringLiteral("ToolButton_%1").arg(QString::fromUtf8(b.caption)));
            ToolButtons.append(button);
            QAction* target = Items.value(QString::fromLatin1(b.runs));
            if (!target) {
                button->setEnabled(false);
                continue;
            }
            button->setEnabled(target->isEnabled());
            button->setProperty("kadmoDestino", QVariant::fromValue(target));
            connect(button, &QAction::triggered, target, &QAction::trigger);
            connect(target, &QAction::changed, button, [button, target] { button->setEnabled(target->isEnabled()); });
        }
    }
}

void TFRM000::ponerIconos()
{
    // Each button's picture, and the same on the menu item it runs. Without a single picture
    // the bar shows its captions alone rather than an empty band above them.
    bool alguno = false;
    for (int i = 0; i < ToolButtons.size(); ++i) {
        const QIcon icono = iconos::icono(QStringLiteral("ImageList2/%1").arg(i), ImageList2.value(i));
        ToolButtons[i]->setIcon(icono);
        alguno = alguno || !icono.isNull();
        if (QAction* destino = ToolButtons[i]->property("kadmoDestino").value<QAction*>())
            destino->setIcon(icono);
    }
    ToolBar1->setToolButtonStyle(alguno ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
}

QAction* TFRM000::toolButton(const QString& caption) const
{
    for (QAction* a : ToolButtons) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

void TFRM000::FormCreate()
{
    // 1
    FiltroAdm = 1;
    Bloquear = false;
    ConExp = false;
    // 2, 3
    Ini();
    MainSkin();
    // 4
    Year = quint16(Clock::today().year());
    // 5: the picture libraries; indexes are fixed by the order of the pictures.
    ImageList* lists[5] = {&ImageList1, &ImageList2, &ImageList3, &ImageList4, &ImageList5};
    for (int i = 0; i < 5; ++i) {
        const QSize size(kLibraries[i].size, kLibraries[i].size);
        *lists[i] = ImageList(QString::fromLatin1(kLibraries[i].path), kLibraries[i].count, size);
    }
    ponerIconos();
    // 6: the style library: splash and background pictures.
    m_skinLibrary.load(Ini0->readString(QStringLiteral("Ambiente"), QStringLiteral("skin"),
                                        QStringLiteral("C:\\KADMO\\Ini\\skinblue.dll")));
    Image3->setPixmap(m_skinLibrary.bitmap(0, QSize(500, 270)));
    if (m_skinLibrary.contains(1))
        Image1->setPixmap(m_skinLibrary.bitmap(1));
    else
        Image1->clear();
    // 7
    const QPixmap cambio = iconos::imagen(QStringLiteral("ImageList5/7"), 48, ImageList5.value(7));
    Image4->setPixmap(cambio);
    Image4->setVisible(!cambio.isNull());
    // 8: the libraries stay with the window for the whole run.
    FormResize();
}

void TFRM000::Ini()
{
    Ini0 = std::make_unique<IniFile>(Paths::resolve(kSettingsFile));
    Ciudad = Ini0->readString(QStringLiteral("Usuario"), QStringLiteral("ciudad"));
    SQL = Ini0->readString(QStringLiteral("Sql"), QStringLiteral("cliente"));
}

void TFRM000::MainSkin()
{
    PanelBanner->hide();
    skintheme = Ini0->readString(QStringLiteral("Sistema"), QStringLiteral("skinname"), QStringLiteral("Windows"));
    const SkinLook look = applySkin(skintheme, Clock::today(), skinLook);
    if (styleFromName(skintheme) != SkinStyle::Platform) {
        const QString file = Paths::resolve(look.background);
        QPixmap picture(file);
        if (picture.isNull()) {
            qWarning("No se pudo cargar la imagen de fondo %s", qPrintable(file));
            Image2->clear();
        } else {
            Image2->setPixmap(picture);
        }
    }
    skinLook = look;
    applyColours();
}

void TFRM000::applyColours()
{
    const QColor colour = colorFromNumber(skinLook.kadmoColor);
    StyleKadmo.KadmoColor = colour;
    StyleKadmo.KadmoSelect = colorFromNumber(skinLook.kadmoSelect);

    QPalette nav = NavBar1->palette();
    nav.setColor(QPalette::Window, colour);
    nav.setColor(QPalette::WindowText, Qt::white);
    NavBar1->setPalette(nav);
    const auto headers = NavBar1->findChildren<QLabel*>(QStringLiteral("GroupHeader"));
    for (QLabel* header : headers) {
        QPalette p = header->palette();
        p.setColor(QPalette::Window, colour.darker(135));
        p.setColor(QPalette::WindowText, Qt::white);
        header->setPalette(p);
    }
    QPalette edit = CEdit1->palette();
    edit.setColor(QPalette::Base, Qt::white);
    edit.setColor(QPalette::Text, Qt::black);
    CEdit1->setPalette(edit);

    QPalette bar = ProgressBar1->palette();
    bar.setColor(QPalette::Highlight, colour);
    ProgressBar1->setPalette(bar);

    QPalette link = BannerButton->palette();
    link.setColor(QPalette::ButtonText, colorFromNumber(skinLook.bannerLinkColor));
    BannerButton->setPalette(link);
}

void TFRM000::MostrarHoy(const QVariant& total, const QVariant& cancelados, const QVariant& pesos,
                         const QVariant& dolares, const QVariant& tarjeta, const QVariant& voucher,
                         const QVariant& prestacion)
{
    const QStringList texts{hoyCountText(total),     hoyCountText(cancelados), hoyMoneyText(pesos),
                            hoyMoneyText(dolares),   hoyMoneyText(tarjeta),    hoyCountText(voucher),
                            hoyMoneyText(prestacion)};
    for (int i = 0; i < HoyValores.size() && i < texts.size(); ++i)
        HoyValores[i]->setText(texts[i]);
}

void TFRM000::setImage1Fill(bool fill)
{
    m_image1Fill = fill;
    Image1->setScaledContents(fill);
    FormResize();
}

QPoint TFRM000::windowPos(const QWidget* child) const
{
    return child->parentWidget() ? child->parentWidget()->mapTo(this, child->pos()) : child->pos();
}

void TFRM000::placeAt(QWidget* w, int left, int top) { w->move(w->parentWidget()->mapFrom(this, QPoint(left, top))); }

void TFRM000::FormResize()
{
    if (!StatusBar1 || !ProgressBar1)
        return;
    ResizeInput in;
    in.windowWidth = width();
    in.windowHeight = height();
    in.statusBarWidth = StatusBar1->width();
    in.statusBarTop = StatusBar1->y();
    for (int i = 0; i < StatusBar1->panelCount(); ++i)
        in.panelWidths[size_t(i)] = StatusBar1->panelWidth(i);
    in.sideBarVisible = !SizePanel1->isHidden();
    in.sideBarWidth = SizePanel1->width();
    const ResizeLayout out = mainWindowLayout(in);

    ProgressBar1->setGeometry(out.progressLeft, out.progressTop, out.progressWidth, StatusBar1->height());
    ProgressBar1->raise();
    placeAt(Image2, out.image2Left, out.image2Top);
    if (!PanelBanner->isHidden()) {
        PanelBanner->adjustSize();
        placeAt(PanelBanner, out.bannerLeft, out.bannerTop);
    }

    if (m_image1Fill) {
        Image1->setGeometry(MDIArea->viewport()->rect());
    } else {
        Image1->move(0, 0);
        const QPixmap pm = Image1->pixmap();
        Image1->resize(pm.isNull() ? QSize(0, 0) : pm.deviceIndependentSize().toSize());
    }
}

const QString TFRM000::PreguntaSalida = QStringLiteral("¿Desea salir de KADMO?");
const QString TFRM000::AvisoPerdida = QStringLiteral("Si sale ahora se perderá lo que no ha grabado:");

bool TFRM000::preguntarSalida()
{
    const QStringList perdido = ventanas::capturasPendientes();
    if (perdido.isEmpty())
        return Messages::question(PreguntaSalida);
    // The user learns what goes with the program, and Enter pressed out of habit keeps it.
    return Messages::questionNo(AvisoPerdida + QStringLiteral("\n- ") + perdido.join(QStringLiteral("\n- "))
                                + QStringLiteral("\n\n") + PreguntaSalida);
}

void TFRM000::closeEvent(QCloseEvent* event)
{
    // A program told to end goes without asking.
    if (AppControl::terminated()) {
        event->accept();
        return;
    }
    if (!preguntarSalida()) {
        event->ignore();
        return;
    }
    event->accept();
    AppControl::terminate(0);
}

void TFRM000::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFRM000::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FormResize();
}

bool TFRM000::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == SizePanel1 || watched == StatusBar1 || (MDIArea && watched == MDIArea->viewport()))
            FormResize();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

namespace {

// The report preview of a window that offers one, with the steps some windows need first.
struct Vista {
    const char* clase;
    // Prepares the window's report data; false: nothing is shown.
    std::function<bool(TFRM000&)> antes;
};

// Reopens a report dataset of the clinic module with the campus of the login.
bool reabrir(Dataset* ds, const QString& parametro, const QString& cd, bool vacioDetiene)
{
    if (!ds)
        return true;
    ds->close();
    if (parametro.isEmpty()) {
        const QList<Param*> params = ds->params();
        if (!params.isEmpty())
            params.first()->setValue(cd);
    } else {
        ds->paramByName(parametro).setValue(cd);
    }
    ds->open();
    return !(vacioDetiene && ds->isEmpty());
}

const QList<Vista>& vistas()
{
    static const QList<Vista> v = {
        {"TFRM100", {}},
        {"TFRM102",
         [](TFRM000& m) {
             return !DMOdonto || reabrir(DMOdonto->ServxCtroR, QStringLiteral("cd"), m.Login.Cd, false);
         }},
        {"TFRM103", {}},
        {"TFRM104",
         [](TFRM000& m) { return !DMOdonto || reabrir(DMOdonto->ClasifServiciosR, QString(), m.Login.Cd, false); }},
        {"TFRM105", {}},
        // An empty price list for the campus shows nothing.
        {"TFRM107",
         [](TFRM000& m) { return !DMOdonto || reabrir(DMOdonto->Listaprecios, QString(), m.Login.Cd, true); }},
        {"TFRM108", {}},
        {"TFRM109", {}},
        {"TFRMControlUsuarios", {}},
        {"TFRMDatosCaja", {}},
        {"TFRM101",
         [](TFRM000& m) {
             return !DMOdonto || reabrir(DMOdonto->AreaAtencionR, QStringLiteral("cd"), m.Login.Cd, false);
         }},
        // The admission printout and its consent choice are the admissions window's own.
        {"TFRM301", {}},
        {"TFRM106", [](TFRM000&) { return !DMOdonto || !DMOdonto->LabExterno || !DMOdonto->LabExterno->isEmpty(); }},
    };
    return v;
}

// A whole-run object of the main window by its global's name.
QWidget* objetoDeLaCorrida(const TFRM000* main, const QString& global)
{
    return main->findChild<QWidget*>(global, Qt::FindDirectChildrenOnly);
}

TFRM000::AbridorAyuda& abridorAyuda()
{
    static TFRM000::AbridorAyuda a;
    return a;
}

// Runs a command, where nothing may be thrown: the user reads `queFallo`, the log and
// the box's details what the layer below said.
template <class F>
void sinExcepciones(const QString& queFallo, F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        Messages::failure(queFallo, e.message());
    } catch (const ReportError& e) {
        Messages::failure(queFallo, e.message());
    } catch (const std::exception& e) {
        Messages::failure(queFallo, QString::fromUtf8(e.what()));
    }
}

} // namespace

const QString TFRM000::AyudaNoEncontrada = QStringLiteral("No se encontró el archivo de ayuda %1.");
const QString TFRM000::AyudaNoAbierta = QStringLiteral("No se pudo abrir el archivo de ayuda %1.");

void TFRM000::setAbridorAyuda(AbridorAyuda abridor) { abridorAyuda() = std::move(abridor); }

void TFRM000::wireCommands()
{
    // Commands the rights never decide on: on from the start (the main window itself stays
    // disabled until the first login). The admissions filters are usable but hidden until
    // the rights show them; the incomplete receipts follow their submenu.
    for (const char* on : {"A1", "A2", "A4", "J1", "J2a", "K1", "K2", "K3", "D1a", "D1b", "D1c"})
        item(QString::fromLatin1(on))->setEnabled(true);
    for (const char* filtro : {"D1a", "D1b", "D1c"}) {
        QAction* a = item(QString::fromLatin1(filtro));
        a->setCheckable(true);
        a->setVisible(false);
    }
    item(QStringLiteral("D1a"))->setChecked(FiltroAdm == 1);

    auto on = [this](const char* name, void (TFRM000::*handler)()) {
        connect(item(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("A1", &TFRM000::A1Click);
    on("A2", &TFRM000::A2Click);
    on("A3", &TFRM000::A3Click);
    on("D1", &TFRM000::D1Click);
    on("D1a", &TFRM000::D1aClick);
    on("D1b", &TFRM000::D1bClick);
    on("D1c", &TFRM000::D1cClick);
    on("D2", &TFRM000::D2Click);
    on("E3", &TFRM000::E3Click);
    on("E7", &TFRM000::E7Click);
    on("F2", &TFRM000::F2Click);
    on("J1", &TFRM000::J1Click);
    on("J2a", &TFRM000::J2aClick);
    on("K1", &TFRM000::K1Click);
    on("K2", &TFRM000::K2Click);
    on("K3", &TFRM000::K3Click);
    connect(BtnActualizarHoy, &QPushButton::clicked, this, [this] { ActualizarHoy(); });

    // The items that only open a work window. ConExp tells the patient look-up and the
    // statistics whether they were opened for consultation.
    struct Abre {
        const char* item;
        const char* clase;
        int conExp; // -1: left as it is
    };
    const Abre abre[] = {
        {"B1", "TFRM100", -1},       {"B2", "TFRM105", -1},
        {"B3", "TFRM102", -1},       {"B4", "TFRM103", -1},
        {"B5", "TFRM104", -1},       {"B6", "TFRM101", -1},
        {"B7", "TFRM108", -1},       {"B8", "TFRM109", -1},
        {"B9", "TFRM107", -1},       {"B10", "TFRM106", -1},
        {"B11", "TFRM110", -1},      {"B12", "TFRM111", -1},
        {"E1", "TFRM401", -1},       {"E2", "TFRM402", 0},
        {"E4", "TFRM404", -1},       {"E6", "TFRM405", -1},
        {"E8", "TFRM407", -1},       {"E9", "TFRMEstadoCta", -1},
        {"F1", "TFRM402", 1},        {"F3", "TFRM504", -1},
        {"H1a", "TFRM302", 0},       {"I1", "TFRMControlUsuarios", -1},
        {"I2", "TFRMDatosCaja", -1},
    };
    for (const Abre& a : abre) {
        QAction* action = item(QString::fromLatin1(a.item));
        const QString clase = QString::fromLatin1(a.clase);
        const int conExp = a.conExp;
        connect(action, &QAction::triggered, this, [this, action, clase, conExp] {
            if (conExp >= 0)
                ConExp = conExp == 1;
            AbrirVentana(clase, leyenda(action->text()));
        });
    }
}

bool TFRM000::CerrarVentana() { return ventanas::cerrarTodas(MDIArea); }

void TFRM000::CentrarVentana(int w, int h)
{
    const QPoint lt = ventanas::centrar(width(), height(), w, h);
    Login.l = lt.x();
    Login.t = lt.y();
}

QWidget* TFRM000::AbrirVentana(const QString& clase, const QString& funcion)
{
    QWidget* w = nullptr;
    const QString queFallo = funcion.isEmpty() ? QStringLiteral("No se pudo abrir la ventana.")
                                               : QStringLiteral("No se pudo abrir la ventana «%1».").arg(funcion);
    sinExcepciones(queFallo, [&] { w = ventanas::abrir(*this, clase, funcion); });
    return w;
}

// ---- progress

void TFRM000::setBarraTexto(const QColor& colour)
{
    QPalette p = ProgressBar1->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::HighlightedText, colour);
    p.setColor(QPalette::WindowText, colour);
    ProgressBar1->setPalette(p);
}

void TFRM000::Barra1()
{
    QPalette p = ProgressBar1->palette();
    p.setColor(QPalette::Highlight, StyleKadmo.KadmoColor);
    ProgressBar1->setPalette(p);
    ProgressBar1->setTextVisible(false);
    m_posicionBarra = 0;
    ProgressBar1->setValue(ProgressBar1->minimum());
    setBarraTexto(Qt::white);
    ProgressBar1->repaint();
}

void TFRM000::Barra()
{
    ProgressBar1->show();
    ProgressBar1->setTextVisible(true);
    // The fill reaches the centred text from half way on.
    const double mitad = std::trunc(Login.Porcentaje / 2.0) - 1;
    setBarraTexto(m_posicionBarra >= mitad ? QColor(Qt::black) : QColor(Qt::white));
    const int maximo = ProgressBar1->maximum();
    if (m_posicionBarra < maximo)
        m_posicionBarra += Login.ProBar;
    else
        m_posicionBarra = 0;
    // The bar cannot show past its ends.
    const double mostrada = std::clamp(m_posicionBarra, double(ProgressBar1->minimum()), double(maximo));
    ProgressBar1->setValue(int(std::trunc(mostrada)));
    ProgressBar1->repaint();
    // Timers and repaints go on; a click or a key waits for the loop to end, so no command
    // can close the window whose loop is running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- daily cash figures

bool TFRM000::ActualizarHoy()
{
    if (!liveSettings().flag(QStringLiteral("Equipo"), QStringLiteral("estadisticas")))
        return false;
    if (!DMOdonto || !DMOdonto->est_caja)
        return false;
    StoredProc* caja = DMOdonto->est_caja;
    bool leido = false;
    sinExcepciones(QStringLiteral("No se pudieron leer las cifras de caja del día de la base de datos."), [&] {
        caja->reopen({{QStringLiteral("P_CAJA"), Login.Caja}, {QStringLiteral("P_FECHA"), Clock::today()}});
        auto valor = [caja](const char* campo) {
            const Field* f = caja->isEmpty() ? nullptr : caja->findField(QString::fromLatin1(campo));
            return f ? f->value() : QVariant();
        };
        MostrarHoy(valor("TOTAL"), valor("CANCELADOS"), valor("PESOS"), valor("DOLARES"), valor("TARJETA"),
                   valor("VOUCHER"), valor("PRESTACION"));
        leido = true;
    });
    return leido;
}

// ---- admissions filters

void TFRM000::FiltroAdmision()
{
    for (const char* filtro : {"D1a", "D1b", "D1c"})
        item(QString::fromLatin1(filtro))->setChecked(false);
}

void TFRM000::filtrarAdmisiones(int filtro)
{
    FiltroAdmision();
    static const char* const items[] = {"D1a", "D1b", "D1c"};
    item(QString::fromLatin1(items[filtro - 1]))->setChecked(true);
    FiltroAdm = qint16(filtro);
    if (auto* lista = dynamic_cast<ListaDeAdmisiones*>(FRM301))
        sinExcepciones(QStringLiteral("No se pudo leer la lista de admisiones de la base de datos."),
                       [lista] { lista->CargarAdmision(); });
}

void TFRM000::D1aClick() { filtrarAdmisiones(1); }

void TFRM000::D1bClick() { filtrarAdmisiones(2); }

void TFRM000::D1cClick() { filtrarAdmisiones(3); }

// ---- reports

void TFRM000::A1Click()
{
    bool alguna = false;
    for (const Vista& v : vistas()) {
        QWidget* w = ventanas::abierta(QString::fromLatin1(v.clase));
        if (!w)
            continue;
        alguna = true;
        // Report data that could not be read shows its error and no preview.
        bool mostrar = false;
        sinExcepciones(QStringLiteral("No se pudieron leer los datos del reporte de la base de datos."),
                       [&] { mostrar = !v.antes || v.antes(*this); });
        if (mostrar)
            runReport(dynamic_cast<ReportProvider*>(w), true);
    }
    // Any other work window with a report shows it.
    if (!alguna)
        runReport(openWindowReport(MDIArea), true);
}

void TFRM000::A2Click()
{
    // The cash cut's report when it is open; otherwise the file loans' report. The printer
    // chosen is the one the cash-cut reports then use.
    ReportProvider* informe = nullptr;
    if (QWidget* corte = ventanas::abierta(QStringLiteral("TFRM405")))
        informe = dynamic_cast<ReportProvider*>(corte);
    else if (auto* prestamos = dynamic_cast<ReportProvider*>(objetoDeLaCorrida(this, QStringLiteral("FRM503"))))
        informe = prestamos;
    else
        informe = openWindowReport(MDIArea);
    if (!runReport(informe, false))
        return;
    if (const ReportPrinterSettings* elegida = informe->printerSettings())
        Login.Printer = LoginContext::indiceDeImpresora(elegida->printerName);
}

// ---- the whole-run dialogs

void TFRM000::A3Click()
{
    const QString acceso = Login.Acceso;
    if (acceso != QLatin1String("AM") && acceso != QLatin1String("CA"))
        return;
    // Start-up makes the panel before the first login; a main window without it has no panel.
    if (!FRMControlPanel)
        return;
    FRMControlPanel->PageControl1->setCurrentWidget(FRMControlPanel->TabSheet1);
    Modal::exec(FRMControlPanel);
}

void TFRM000::D1Click()
{
    if (QWidget* alumnos = objetoDeLaCorrida(this, QStringLiteral("FRM301_2")); alumnos && alumnos->isVisible())
        alumnos->close();
    AbrirVentana(QStringLiteral("TFRM301"), leyenda(item(QStringLiteral("D1"))->text()));
}

void TFRM000::D2Click()
{
    if (!CerrarVentana())
        return;
    ventanas::mostrarDialogo(QStringLiteral("FRM301_2"), leyenda(item(QStringLiteral("D2"))->text()));
}

void TFRM000::E3Click()
{
    ventanas::mostrarDialogo(QStringLiteral("FRM403"), leyenda(item(QStringLiteral("E3"))->text()));
}

void TFRM000::E7Click() { AbrirVentana(QStringLiteral("TFRM406"), leyenda(item(QStringLiteral("E7"))->text())); }

void TFRM000::F2Click()
{
    ventanas::mostrarDialogo(QStringLiteral("FRM503"), leyenda(item(QStringLiteral("F2"))->text()));
}

void TFRM000::J1Click()
{
    if (!CerrarVentana() || !FRMAcceso)
        return;
    // Bloquear stays false in this system, so the exit button only leaves the dialog.
    FRMAcceso->prepararReingreso(Bloquear);
    Modal::exec(FRMAcceso);
}

void TFRM000::J2aClick()
{
    ventanas::mostrarDialogo(QStringLiteral("FRM801"), leyenda(item(QStringLiteral("J2a"))->text()));
}

void TFRM000::K2Click()
{
    ventanas::mostrarDialogo(QStringLiteral("ActualizarSistema"), leyenda(item(QStringLiteral("K2"))->text()));
}

void TFRM000::K3Click()
{
    ventanas::mostrarDialogo(QStringLiteral("FRMVersion"), leyenda(item(QStringLiteral("K3"))->text()));
}

void TFRM000::InicioFirebird()
{
    ventanas::mostrarDialogo(QStringLiteral("FRMInicioFirebird"), QStringLiteral("Inicio de KADMO"));
}

void TFRM000::K1Click()
{
    const QString archivo = Paths::resolve(QStringLiteral("C:\\KADMO\\HelpFile\\KADMO.chm"));
    if (!QFileInfo(archivo).isFile()) {
        Messages::warning(AyudaNoEncontrada.arg(QDir::toNativeSeparators(archivo)));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(archivo);
    const bool abierto = abridorAyuda() ? abridorAyuda()(url) : AppControl::openExternal(url);
    if (!abierto)
        Messages::warning(AyudaNoAbierta.arg(QDir::toNativeSeparators(archivo)));
}
