/*
 * Builds a small non-modal notice that stays on top: an icon, two lines of text and a button that
 * accepts the dialog. The constructor ends with FormCreate, which needs Image1 to exist, and
 * Label3 holds sample text until it is replaced.
 */
#include "client/shell/tfrmmessage.h"

#include "client/shell/tfrm000.h"
#include "platform/ui/iconos.h"
#include "platform/ui/imagelibrary.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TFRMMessage::TFRMMessage(TFRM000* main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_main(main)
{
    setObjectName(QStringLiteral("FRMMessage"));
    setWindowTitle(QStringLiteral("KADMO"));
    setModal(false);

    auto* grid = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);

    Label1 = new QLabel(QStringLiteral("La información ha sido registrada correctamente,"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(Label1, 0, 1, 1, 2);
    Label2 = new QLabel(QStringLiteral("Expediente:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(Label2, 1, 1);
    Label3 = new QLabel(QStringLiteral("00000/00"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont f = Label3->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    Label3->setFont(f);
    grid->addWidget(Label3, 1, 2);

    BitBtn1 = new QPushButton(QStringLiteral("Continuar >>"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    grid->addWidget(BitBtn1, 2, 2, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TFRMMessage::FormCreate()
{
    // Without a main form a null pixmap is passed as the last argument; if the result is null too,
    // the label gets a blank 32x32 image.
    const QPixmap icon
        = kadmo::iconos::imagen(QStringLiteral("ImageList4/7"), 32, m_main ? m_main->ImageList4.value(7) : QPixmap());
    Image1->setPixmap(icon.isNull() ? kadmo::ImageLibrary::blank(QSize(32, 32)) : icon);
}

void TFRMMessage::showEvent(QShowEvent* event)
{
    // The base class may place the dialog itself, so the move comes after it. On a free area of
    // 1920x1040 at the origin, a 400x200 window has the centre (959, 519) and lands at (759, 419).
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
