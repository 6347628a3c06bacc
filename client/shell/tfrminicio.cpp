/*
 * Shows the start-up picture with the program's version in a frameless window that stays on top.
 * The constructor creates both labels, then FormCreate() fills them from the main window and the
 * build's version, so the labels must exist before that call. The window centres and shows itself,
 * and the first show repaints it.
 */
#include "client/shell/tfrminicio.h"

#include "client/shell/livesettings.h"

#include "client/shell/tfrm000.h"
#include "platform/paths.h"

#include "kadmo_version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <stdexcept>

TFRMInicio::TFRMInicio(TFRM000* main, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_main(main)
{
    setObjectName(QStringLiteral("FRMInicio"));
    setWindowTitle(QStringLiteral("KADMO"));
    setFixedSize(500, 270);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 500, 270);
    Image1->setScaledContents(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(330, 240, 160, 20);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(p);

    FormCreate();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // move() places the top left corner, so half the size comes off the centre: 250 across and
        // 135 down for 500 by 270.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

TFRMInicio::~TFRMInicio() = default;

QString TFRMInicio::versionText()
{
    return QStringLiteral("Versión ") + QStringLiteral(KADMO_FILE_VERSION) + QLatin1Char(' ');
}

void TFRMInicio::FormCreate()
{
    m_ini = std::make_unique<kadmo::IniFile>(kadmo::Paths::resolve(QStringLiteral("\\KADMO\\Ini\\kadmo.ini")));
    if (m_main && m_main->Image3)
        Image1->setPixmap(m_main->Image3->pixmap());

    const QString text = versionText();
    // "Versión " takes 8 characters, so 11 leave 3 for the number: 4.5.6 would give "Versión 4.5".
    // The caption's 20 leave 12.
    Version = text.left(11);
    Version1 = text.left(20);
    Label1->setText(Version1);

    // Nothing reads it back; a settings file that cannot be written must not stop start-up.
    // Written through the live settings, like every writer, so the panel never writes a
    // stale copy back.
    try {
        liveSettings().write(QStringLiteral("Alert"), QStringLiteral("version"), QStringLiteral(KADMO_FILE_VERSION));
    } catch (const std::exception& e) {
        qWarning("No se pudo escribir la versión en %s: %s", qPrintable(m_ini->fileName()), e.what());
    }
}

// repaint() paints at once instead of queueing, so the picture appears even before the event loop
// runs.
void TFRMInicio::FormActivate() { repaint(); }

void TFRMInicio::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormActivate();
}
