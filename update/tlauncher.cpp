/*
 * Shows the progress of an update and runs it on the window's own thread. The constructor builds
 * the widgets, completes the environment and ties the updater's callbacks to the labels and the
 * bar; showing the window then queues the single run. As that run blocks the event loop, the
 * callbacks repaint at once and the waits process events, and closing is refused until the run
 * returns.
 */
#include "update/tlauncher.h"

#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

TLauncher* Launcher = nullptr;

TLauncher::TLauncher(kadmo::actualizacion::Entorno entorno, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Launcher"));
    setWindowTitle(QStringLiteral("Actualización de KADMO"));
    setFixedSize(480, 300);

    auto* v = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedHeight(120);
    v->addWidget(Image1);
    Label2 = new QLabel(QStringLiteral("Espere mientras se actualizan todos los archivos"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    v->addWidget(Label2);
    Label0 = new QLabel(this);
    Label0->setObjectName(QStringLiteral("Label0"));
    QFont f = Label0->font();
    f.setBold(true);
    Label0->setFont(f);
    v->addWidget(Label0);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    v->addWidget(Label1);
    Barra = new QProgressBar(this);
    Barra->setObjectName(QStringLiteral("Barra"));
    Barra->setRange(0, 0);
    // A bar with both limits at 0 shows a busy animation; a maximum of 1 makes it a plain empty
    // bar.
    Barra->setMaximum(1);
    Barra->setValue(0);
    v->addWidget(Barra);

    // Gaps in the environment are filled here because it is moved into the updater just below;
    // functions the caller supplied are kept.
    if (!entorno.procesar)
        entorno.procesar = [] { QCoreApplication::processEvents(); };
    if (!entorno.esperar)
        entorno.esperar = &TLauncher::esperarAtendiendo;
    m_actualizador = std::make_unique<kadmo::actualizacion::Actualizador>(std::move(entorno));
    m_actualizador->alTitulo = [this](const QString& t) {
        Label0->setText(t);
        Label0->repaint();
    };
    m_actualizador->alDetalle = [this](const QString& t) {
        Label1->setText(t);
        Label1->repaint();
    };
    // A total of 0 would bring back the busy animation, hence the floor of 1.
    m_actualizador->alMaximo = [this](int kib) { Barra->setMaximum(qMax(1, kib)); };
    m_actualizador->alPosicion = [this](int kib) { FTPWork(kib); };
    // Comes after the widgets are built, as it puts the logo into Image1.
    FormCreate();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

TLauncher::~TLauncher()
{
    if (Launcher == this)
        Launcher = nullptr;
}

void TLauncher::FormCreate()
{
    m_ini = std::make_unique<kadmo::IniFile>(kadmo::Paths::resolve(QStringLiteral("C:\\KADMO\\Ini\\kadmo.ini")));
    skintheme
        = m_ini->readString(QStringLiteral("Sistema"), QStringLiteral("skinname"), QStringLiteral("Windows")).left(40);
    // The client's styles are colour sheets of its own; here the platform's plain style
    // stands for all of them.
    if (skintheme.compare(QLatin1String("Windows"), Qt::CaseInsensitive) != 0)
        if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion")))
            setStyle(s);
    const QPixmap logo(kadmo::Paths::resolve(QStringLiteral("C:/KADMO/Images/KADMO/kadmo.png")));
    // Fits the logo within 440 by 120 without distortion: one of 880 by 480 becomes 220 by 120.
    // Without a readable picture the label stays empty.
    if (!logo.isNull())
        Image1->setPixmap(logo.scaled(440, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Year = kadmo::Clock::today().year();
}

void TLauncher::FormActivate()
{
    if (m_corrido)
        return;
    m_corrido = true;
    m_enCurso = true;
    const bool terminada = m_actualizador->ejecutar();
    // Cleared before close(), or closeEvent would refuse it.
    m_enCurso = false;
    if (terminada)
        close();
}

void TLauncher::FTPWork(int kib)
{
    // QProgressBar ignores a value above its maximum, so the maximum grows first: at 120 KiB of an
    // announced 100, both become 120.
    if (kib > Barra->maximum())
        Barra->setMaximum(kib);
    Barra->setValue(kib);
    Barra->repaint();
    QCoreApplication::processEvents();
}

void TLauncher::esperarAtendiendo(int milisegundos)
{
    QElapsedTimer t;
    t.start();
    // Waits in slices of at most 50 ms, each in its own event loop: 120 ms takes about 50, 50 and
    // 20. Zero or less returns at once.
    while (t.elapsed() < milisegundos) {
        QEventLoop loop;
        QTimer::singleShot(qMin<qint64>(50, milisegundos - t.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void TLauncher::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The zero timer lets the show event finish before the long run begins. If two showings queue
    // two timers, m_corrido makes the second one do nothing.
    if (!m_corrido)
        QTimer::singleShot(0, this, &TLauncher::FormActivate);
}

void TLauncher::closeEvent(QCloseEvent* event)
{
    // The procedure runs to its end or its stop before the window goes: a half-placed update
    // is what the stop puts back.
    if (m_enCurso) {
        event->ignore();
        return;
    }
    // A window closed before its run began skips this step.
    if (m_corrido && m_actualizador->detenida())
        m_actualizador->terminarTrasParada();
    QWidget::closeEvent(event);
}
