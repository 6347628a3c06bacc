/*
 * Draws a numbered tooth chart and shows it in a dialog beside a second, blank sheet. The chart is
 * painted once, while the dialog is built, and does not change afterwards. The second sheet lives
 * in m_hoja, and Image2 shows only a pixmap made from it, so whatever paints on m_hoja must also
 * renew that pixmap. The button takes that path: it paints on the image, then replaces the pixmap.
 */
#include "client/admisiones/tfrm504_1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFRM504_1* FRM504_1 = nullptr;

const QString TFRM504_1::Aviso
    = QStringLiteral("Tenga cuidado de no mover estas opciones si no tiene conocimiento acerca de ellas.");

QImage dibujarOdontograma(int ancho, int alto)
{
    QImage img(ancho, alto, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int porArcada = 16;
    // Ten pixels are left free at each side and the rest is split into 16 columns. A width of 480
    // gives a step of 28.75 and, less the 4 pixel gap, boxes of 24.75. The width must exceed 84,
    // or the boxes have no size.
    const double paso = double(ancho - 20) / porArcada;
    const double lado = paso - 4;
    QFont f = p.font();
    // The floor of 8 keeps the numbers legible on a narrow chart and the pixel size above zero, as
    // Qt requires. At a width of 480 it comes to 10.
    f.setPixelSize(std::max(8, int(lado / 2.4)));
    p.setFont(f);
    // Upper arch on top, lower below; the patient's right on the left of the sheet.
    const int superior[porArcada] = {18, 17, 16, 15, 14, 13, 12, 11, 21, 22, 23, 24, 25, 26, 27, 28};
    const int inferior[porArcada] = {48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38};
    auto arcada = [&](const int* dientes, double yCaja, double yNumero) {
        for (int i = 0; i < porArcada; ++i) {
            const double x = 10 + i * paso + 2;
            const QRectF caja(x, yCaja, lado, lado);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(caja);
            // The five faces of the tooth: the centre and the four sides.
            const QRectF centro = caja.adjusted(lado / 3, lado / 3, -lado / 3, -lado / 3);
            p.drawRect(centro);
            p.drawLine(caja.topLeft(), centro.topLeft());
            p.drawLine(caja.topRight(), centro.topRight());
            p.drawLine(caja.bottomLeft(), centro.bottomLeft());
            p.drawLine(caja.bottomRight(), centro.bottomRight());
            p.drawText(QRectF(x, yNumero, lado, lado / 2 + 4), Qt::AlignCenter, QString::number(dientes[i]));
        }
    };
    const double medio = alto / 2.0;
    // The numbers go on the outer side of each arch. With a height of 200 the upper boxes span
    // 69.25 to 94 and the lower ones 106 to 130.75, which leaves the dashed line at 100 clear.
    arcada(superior, medio - lado - 6, medio - lado - 6 - lado / 2 - 6);
    arcada(inferior, medio + 6, medio + 6 + lado + 2);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawLine(QPointF(ancho / 2.0, 6), QPointF(ancho / 2.0, alto - 6));
    p.drawLine(QPointF(6, medio), QPointF(ancho - 6, medio));
    return img;
}

TFRM504_1::TFRM504_1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM504_1"));
    setWindowTitle(QStringLiteral("Odontograma"));
    auto* raiz = new QVBoxLayout(this);

    auto* encabezado = new QFrame(this);
    encabezado->setObjectName(QStringLiteral("Panel1"));
    encabezado->setFrameShape(QFrame::StyledPanel);
    auto* enc = new QVBoxLayout(encabezado);
    Label1 = new QLabel(QStringLiteral("Datos de Paciente"), encabezado);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont negrita = Label1->font();
    negrita.setBold(true);
    Label1->setFont(negrita);
    Label2 = new QLabel(Aviso, encabezado);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    enc->addWidget(Label1);
    enc->addWidget(Label2);
    raiz->addWidget(encabezado);

    auto* hojas = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(dibujarOdontograma(480, 200)));
    Image1->setFrameShape(QFrame::Box);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFrameShape(QFrame::Box);
    m_hoja = QImage(AnchoHoja, AltoHoja, QImage::Format_RGB32);
    // A new QImage of a given size holds uninitialised pixels, so it is filled before it is shown.
    m_hoja.fill(Qt::white);
    Image2->setPixmap(QPixmap::fromImage(m_hoja));
    hojas->addWidget(Image1);
    hojas->addWidget(Image2);
    raiz->addLayout(hojas);

    auto* pie = new QHBoxLayout;
    pie->addStretch();
    BitBtn2 = new QPushButton(QStringLiteral("Odontograma"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter presses this button too; its slot draws and leaves the dialog open.
    BitBtn2->setDefault(true);
    pie->addWidget(BitBtn2);
    raiz->addLayout(pie);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM504_1::BitBtn2Click);
    FormCreate();
}

TFRM504_1::~TFRM504_1()
{
    // Arranque::destruir deletes the run's objects without resetting this global, so it is cleared
    // here. The test keeps another instance's end from clearing it.
    if (FRM504_1 == this)
        FRM504_1 = nullptr;
}

void TFRM504_1::FormCreate() {}

void TFRM504_1::BitBtn2Click()
{
    {
        // The inner block ends the painter before the image is converted below. Nothing wipes the
        // sheet between clicks, so each one paints over the same figures.
        QPainter p(&m_hoja);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(QPoint(10, 10), QPoint(100, 100));
        p.setPen(QPen(Qt::blue, 1));
        p.setBrush(Qt::blue);
        p.drawEllipse(QRectF(120, 120, 50, 50));
    }
    Image2->setPixmap(QPixmap::fromImage(m_hoja));
}
