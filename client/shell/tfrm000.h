#pragma once
#include "client/shell/logincontext.h"
#include "client/shell/mainskin.h"
#include "platform/fixedtext.h"
#include "platform/inifile.h"
#include "platform/ui/imagelibrary.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QStatusBar>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QUrl;

namespace kadmo::shell {

// ---- Rules of the main window, free of widgets ----

// Widths of the seven status panels: user, welcome, empty, exchange rate, progress bar,
// city, clock.
inline constexpr std::array<int, 7> StatusPanelWidths{200, 275, 200, 200, 180, 200, 100};

struct ResizeInput {
    int windowWidth = 0;
    int windowHeight = 0;
    int statusBarWidth = 0;
    int statusBarTop = 0;
    std::array<int, 7> panelWidths = StatusPanelWidths;
    bool sideBarVisible = true;
    // The side bar has a column of its own here, so the lower-right picture is kept clear
    // of it: its distance to the right edge counts from the side bar while it is visible.
    int sideBarWidth = 0;
};

struct ResizeLayout {
    int progressLeft = 0;
    int progressWidth = 0;
    int progressTop = 0;
    int image2Left = 0;
    int image2Top = 0;
    int bannerLeft = 0;
    int bannerTop = 0;
};

// Where the progress bar, the lower-right picture and the student banner go for a window
// of the given size (coordinates of the main window).
ResizeLayout mainWindowLayout(const ResizeInput& in);

// A menu caption as it is read: without the marker of its Alt letter ("&&" is an "&").
QString leyenda(const QString& caption);

// Money of the "Hoy" group: "$#,##0.00"; "$0.00" for an empty (null) value.
QString hoyMoneyText(const QVariant& value);
// Counts of the "Hoy" group; "0" for empty.
QString hoyCountText(const QVariant& value);

// The colours the windows' grids and editors take from the main window.
struct StyleKadmo {
    QColor KadmoColor = colorFromNumber(DesignKadmoColor);
    QColor KadmoEven = colorFromNumber(KadmoEvenColor);
    QColor KadmoOdd; // invalid: the default colour
    QColor KadmoSelect = colorFromNumber(DesignKadmoSelect);
    QColor KadmoSelectText = Qt::white;
};

// A status bar of fixed-width text panels, addressed by index as the windows expect.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget* parent = nullptr);
    int panelCount() const { return int(m_panels.size()); }
    QLabel* panel(int index) const { return m_panels.value(index); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    // The panel's width as designed (a narrow window may show less of it).
    int panelWidth(int index) const;

private:
    QList<QLabel*> m_panels;
};

} // namespace kadmo::shell

// The main window: MDI parent of the one open work window, holder of the settings object,
// of the shared look (style colours, image lists) and of the login context.
class TFRM000 : public QMainWindow {
    Q_OBJECT
public:
    explicit TFRM000(QWidget* parent = nullptr);
    ~TFRM000() override;

    // ---- Start-up state ----
    std::unique_ptr<kadmo::IniFile> Ini0;
    kadmo::FixedText<20> Ciudad;    // [Usuario] ciudad
    kadmo::FixedText<20> SQL;       // [Sql] cliente
    kadmo::FixedText<40> skintheme; // [Sistema] skinname
    qint16 FiltroAdm = 1;
    bool Bloquear = false;
    bool ConExp = false;
    quint16 Year = 0;

    // The login context: filled by the login, read by every work window.
    LoginContext Login;

    // ---- Shared look ----
    kadmo::shell::StyleKadmo StyleKadmo;
    kadmo::shell::SkinLook skinLook; // colours and picture currently applied
    // Each picture is read from its library when a window first asks for it.
    kadmo::ImageList ImageList1; // 16 x 16, 105 pictures
    kadmo::ImageList ImageList2; // 32 x 32, 56 (toolbar glyphs)
    kadmo::ImageList ImageList3; // 24 x 24, 14
    kadmo::ImageList ImageList4; // 32 x 32, 16 (dialog icons)
    kadmo::ImageList ImageList5; // 48 x 48, 8

    // ---- Layout ----
    QMdiArea* MDIArea = nullptr;
    QLabel* Image1 = nullptr; // background picture
    QLabel* Image2 = nullptr; // 408 x 315 picture at the lower right
    QLabel* Image3 = nullptr; // hidden holder of the splash picture
    QLabel* Image4 = nullptr; // icon of the exchange-rate group
    QLabel* Label1 = nullptr; // title: the client's initials, or its name (control panel)

    QWidget* SizePanel1 = nullptr; // side bar
    QWidget* NavBar1 = nullptr;
    QWidget* GrupoTipoCambio = nullptr;
    QWidget* GrupoHoy = nullptr;
    QWidget* GrupoLarvento = nullptr;
    QLineEdit* CEdit1 = nullptr;             // exchange rate, read-only
    QLabel* Label3 = nullptr;                // date of the exchange rate
    QList<QLabel*> HoyValores;               // Recibos, Cancelados, Pesos, Dolares, Tarjeta, Vouchers, Prestación
    QPushButton* BtnActualizarHoy = nullptr; // hidden "&Actualizar" of the "Hoy" group
    QList<QLabel*> LarventoValores;          // Calle Norte, Los Sauces, Especialidades
    QPushButton* BtnActualizarLarvento = nullptr;

    kadmo::shell::PanelStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QWidget* PanelBanner = nullptr; // student banner, hidden
    QPushButton* BannerButton = nullptr;

    // ---- Commands ----
    QMap<QString, QAction*> Items; // by item name: "A1" ... "K3", "F7", "J2", "CancelarSA1"
    QMap<QString, QMenu*> Menus;   // by caption path: "Archivo", "Mantenimiento/Finanzas", "Reportes/Caja" ...
    QToolBar* ToolBar1 = nullptr;
    QList<QAction*> ToolButtons;    // the twelve buttons, left to right
    QList<QAction*> ToolSeparators; // the four separators between the groups
    // The items the last login's rights enabled: a window that turns one off when it closes
    // (the receipt cancellation does so with "Registrar Pacientes") leaves those on.
    QSet<QString> Concedidos;
    QAction* item(const QString& name) const { return Items.value(name); }
    QAction* toolButton(const QString& caption) const;

    // ---- Handlers ----
    void FormCreate();
    void Ini();
    void MainSkin();
    void FormResize();
    // Shows the cash box's figures of the day in the "Hoy" group.
    void MostrarHoy(const QVariant& total, const QVariant& cancelados, const QVariant& pesos, const QVariant& dolares,
                    const QVariant& tarjeta, const QVariant& voucher, const QVariant& prestacion);
    // Image1 is left-aligned until the first login and fills the client area after it.
    void setImage1Fill(bool fill);
    bool image1Fill() const { return m_image1Fill; }

    // Position of a child in main-window coordinates (for placing and for tests).
    QPoint windowPos(const QWidget* child) const;

    // ---- Work windows (one open at a time) ----
    // Closes every open work window, the last one first; each frees itself and clears its
    // global. False when one refused to close.
    bool CerrarVentana();
    // l := (width - w) div 2, t := (height - h) div 2 of the main window, into the login
    // context's l and t.
    void CentrarVentana(int w, int h);
    // Closes the open work window and opens one of the class (`funcion` is the command's
    // caption). Null when the open window refused to close or the window could not be made;
    // the user was told why then.
    QWidget* AbrirVentana(const QString& clase, const QString& funcion);

    // ---- Services for the work windows ----
    // Progress of a long loop: the caller sets Login.Porcentaje (the steps), calls Barra1,
    // sets ProgressBar1's maximum and Login.ProBar (the amount per step), then calls Barra
    // once per step and Barra1 at the end. Barra lets timers and repaints run, never input.
    void Barra();
    void Barra1();
    double posicionBarra() const { return m_posicionBarra; }
    // The daily cash refresh of the "Hoy" group: the figures of the login's cash box for
    // today, while the live [Equipo] estadisticas is on. True when they were read.
    bool ActualizarHoy();
    // Every admissions filter item back to its caption alone.
    void FiltroAdmision();
    // The first-run catalog wizard, modal.
    void InicioFirebird();

    // ---- Commands run by the main window itself ----
    void A1Click();  // "Presentación preliminar"
    void A2Click();  // "Config. Impresora"
    void A3Click();  // "Panel de Control"
    void D1Click();  // "Registro de Admisión"
    void D1aClick(); // "Admisiones de Hoy"
    void D1bClick(); // "Admisiones Autorizadas"
    void D1cClick(); // "Admisiones Ultimo Mes"
    void D2Click();  // "Alumnos para Atención"
    void E3Click();  // "Registrar Pacientes"
    void E7Click();  // "Registrar Abono a Cuenta": the payment on account window
    void F2Click();  // "Prestamo de Expedientes"
    void J1Click();  // "Acceso a Usuario"
    void J2aClick(); // "Recibos Incompletos"
    void K1Click();  // "Ayuda"
    void K2Click();  // "Actualizar Sistema"
    void K3Click();  // "Acerca de..."

    // How the help file is opened; tests record instead. The opener answers whether it
    // could open it. A null opener goes back to the desktop's own.
    using AbridorAyuda = std::function<bool(const QUrl&)>;
    static void setAbridorAyuda(AbridorAyuda abridor);
    static const QString AyudaNoEncontrada; // "No se encontró el archivo de ayuda %1."
    static const QString AyudaNoAbierta;    // "No se pudo abrir el archivo de ayuda %1."

    // The exit question; when open windows hold typed work, it names that work first and
    // Enter answers No. True: the program may end.
    bool preguntarSalida();
    static const QString PreguntaSalida; // "¿Desea salir de KADMO?"
    static const QString AvisoPerdida;   // what precedes the list of typed work

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildSideBar();
    void buildStatusBar();
    void buildMenus();
    void buildToolBar();
    void ponerIconos();
    void applyColours();
    void placeAt(QWidget* w, int left, int top);
    void wireCommands();
    void filtrarAdmisiones(int filtro);
    void setBarraTexto(const QColor& colour);

    kadmo::ImageLibrary m_skinLibrary;
    bool m_image1Fill = false;
    double m_posicionBarra = 0;
};
