/*
 * Counts the client down to its end on screen. Iniciar fixes the end time and starts the
 * one-second timer; each tick works out the seconds left, refreshes the list of unsaved captures
 * and, at zero, hands over to terminar, which announces the close, waits and asks AppControl to
 * terminate. Ban and m_terminando guard that path: ticks count only after Iniciar and no longer
 * once the end has begun. The ticks come from a QTimer, so the owning thread's event loop must be
 * running.
 */
#include "client/shell/tfrmclose.h"

#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/ui/iconos.h"
#include "platform/ui/imagelibrary.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTime>
#include <QTimer>

TFRMClose* FRMClose = nullptr;

namespace {
const QString TextoAviso = QStringLiteral("Este equipo esta configurado para apagar KADMO en: ");
const QString TextoCerrando = QStringLiteral("Cerrando KADMO automáticamente...");
const QString Minutos = QStringLiteral("Min.");
const QString Segundos = QStringLiteral("Seg.");

// A nested event loop holds the caller here while timers and repaints go on; the single shot ends
// it.
void esperaSinEntrada(int msecs)
{
    // The screen keeps painting while the last seconds run out, but nothing typed or
    // clicked is taken any more.
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

TFRMClose::TFRMClose(TFRM000* main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), esperar(esperaSinEntrada),
      m_main(main)
{
    setObjectName(QStringLiteral("FRMClose"));
    setWindowTitle(QStringLiteral("KADMO"));
    setFixedSize(440, 110);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 32, 32);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 16, 32, 32);

    Label1 = new QLabel(TextoAviso, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(64, 16, 368, 20);

    Label2 = new QLabel(QStringLiteral("00:00:00"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont grande = Label2->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.8);
    Label2->setFont(grande);
    Label2->setGeometry(150, 48, 130, 36);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(288, 58, 60, 20);

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TFRMClose::Timer1Timer);

    FormCreate();
}

void TFRMClose::FormCreate()
{
    Ban = false;
    const QPixmap blank = kadmo::ImageLibrary::blank(QSize(32, 32));
    // A null `main` is allowed: the fallback picture is then empty, and a blank one takes its
    // place.
    const QPixmap icono1
        = kadmo::iconos::imagen(QStringLiteral("ImageList4/10"), 32, m_main ? m_main->ImageList4.value(10) : QPixmap());
    const QPixmap icono2
        = kadmo::iconos::imagen(QStringLiteral("ImageList4/11"), 32, m_main ? m_main->ImageList4.value(11) : QPixmap());
    Image1->setPixmap(icono1.isNull() ? blank : icono1);
    Image2->setPixmap(icono2.isNull() ? blank : icono2);
}

QString TFRMClose::textoRestante(int segundos)
{
    // QTime wraps at 24 hours, so this holds for 0 to 86399 seconds; 180 gives "00:03:00".
    return QTime(0, 0).addSecs(segundos).toString(QStringLiteral("hh:mm:ss"));
}

void TFRMClose::Iniciar()
{
    if (Ban)
        return; // a countdown that runs is never restarted
    Ban = true;
    Image1->show();
    Image2->hide();
    Label3->setText(Minutos);
    FCountDown = CuentaRegresivaSegundos;
    Label2->setText(textoRestante(FCountDown));
    m_fin = kadmo::Clock::now().addSecs(CuentaRegresivaSegundos);
    mostrarPerdida();
    Timer1->start();
}

void TFRMClose::mostrarPerdida()
{
    // The three minutes are the user's time to save what would go with the program.
    const QStringList perdido = ventanas::capturasPendientes();
    if (perdido.isEmpty()) {
        Label4->hide();
        Label4->clear();
        setFixedSize(440, 110);
        return;
    }
    Label4->setText(QStringLiteral("Grabe antes del cierre, o se perderá:\n- ") + perdido.join(QStringLiteral("\n- ")));
    Label4->setFixedWidth(368);
    // The width is fixed first, so that adjustSize finds the height of the wrapped text; a height
    // of 60 makes the dialog 170 high.
    Label4->adjustSize();
    Label4->move(64, 96);
    Label4->show();
    setFixedSize(440, 96 + Label4->height() + 14);
}

void TFRMClose::Timer1Timer()
{
    if (!Ban || m_terminando)
        return;
    // One second less per tick, as the dialog counts; when ticks come late (the thread was
    // busy) the time left until the end fixed at the start wins, so the three minutes are
    // never stretched.
    const qint64 ms = kadmo::Clock::now().msecsTo(m_fin);
    // Rounded up, so 2400 ms left still count as 3 seconds; past the end gives 0, and a clock set
    // back gives at most 180.
    const int restante = int(qBound(qint64(0), (ms + 999) / 1000, qint64(CuentaRegresivaSegundos)));
    // At 120, a tick that finds 114 seconds left gives 114, not 119. With the clock set back the
    // count still falls by one.
    FCountDown = qMin(FCountDown - 1, restante);
    if (FCountDown < 0)
        FCountDown = 0;
    Label2->setText(textoRestante(FCountDown));
    if (FCountDown < 60)
        Label3->setText(Segundos);
    mostrarPerdida();
    QCoreApplication::processEvents();
    if (FCountDown == 0)
        terminar();
}

void TFRMClose::terminar()
{
    // Set before the wait, whose event loop may run other code that asks terminando().
    m_terminando = true;
    Timer1->stop();
    Image1->hide();
    Label1->move(Label1->x(), 34);
    Label1->setText(TextoCerrando);
    Label2->clear();
    Label3->clear();
    Label4->hide();
    // Shown again even when the user had closed it: the end is announced on screen.
    show();
    raise();
    // Paints at once, since a replaced `esperar` need not run an event loop.
    repaint();
    if (esperar)
        esperar(EsperaFinalMs);
    kadmo::AppControl::terminate();
}

void TFRMClose::showEvent(QShowEvent* event)
{
    // Each show centres the dialog again, as mostrarPerdida may have changed its height.
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
