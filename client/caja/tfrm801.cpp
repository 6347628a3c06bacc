/*
 * Shows the box's last registered note number and, on request, runs the check for incomplete
 * receipts, which caja::repararRecibos carries out. FormActivate reads the number each time the
 * window becomes active, mostrarUltima keeps it in UltimaNota and on the label, and BitBtn1Click
 * passes it to the repair and shows the number that comes back. A single hidden instance is
 * created through registrar and reused each time the dialog is opened.
 */
#include "client/caja/tfrm801.h"

#include "client/caja/contexto.h"
#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/ventanas.h"
#include "platform/data/dberror.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using kadmo::Messages;

// Set by the factory in registrar and returned to null when the dialog is destroyed, so it can be
// tested before use.
TFRM801* FRM801 = nullptr;

TFRM801::TFRM801(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM801"));
    setWindowTitle(QStringLiteral("Recibos Incompletos"));
    setModal(true);

    auto* importante = new QLabel(QStringLiteral("IMPORTANTE"), this);
    QFont negrita = importante->font();
    negrita.setBold(true);
    negrita.setPointSize(negrita.pointSize() + 2);
    importante->setFont(negrita);
    importante->setAlignment(Qt::AlignCenter);
    auto* texto = new QLabel(QStringLiteral("Con este proceso se verifica si existe alguna nota de venta \n"
                                            "registrada de manera incompleta para corregirla, o bien, \n"
                                            "incrementar el folio si se detecta que ese es el problema."),
                             this);
    texto->setObjectName(QStringLiteral("Label2"));
    texto->setAlignment(Qt::AlignCenter);

    auto* folio = new QLabel(QStringLiteral("Ultimo Folio Registrado:"), this);
    folio->setFont(negrita);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(negrita);
    Label5->setFrameShape(QFrame::StyledPanel);
    Label5->setMinimumWidth(90);
    Label5->setAlignment(Qt::AlignCenter);

    BitBtn1 = new QPushButton(QStringLiteral("&Procesar Verificación"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter presses the focused button; Escape is the dialog's own cancel.
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(true);
    // Index 38 exists only in a list of at least 39 images; without the main window or that image,
    // the button simply has no icon.
    if (FRM000 && FRM000->ImageList1.size() > 38)
        BitBtn2->setIcon(QIcon(FRM000->ImageList1.at(38)));
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM801::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* filaFolio = new QHBoxLayout;
    filaFolio->addStretch();
    filaFolio->addWidget(folio);
    filaFolio->addWidget(Label5);
    filaFolio->addStretch();
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(importante);
    todo->addWidget(texto);
    todo->addSpacing(8);
    todo->addLayout(filaFolio);
    todo->addSpacing(8);
    todo->addLayout(botones);
    resize(460, 220);
}

// The one place where the number and its label change, so the value given to the repair is the one
// last displayed.
void TFRM801::mostrarUltima(int h)
{
    UltimaNota = h;
    Label5->setText(QString::number(h));
}

void TFRM801::FormActivate()
{
    try {
        mostrarUltima(caja::ultimaNota(caja::login().Caja));
    } catch (const std::exception& e) {
        Label5->clear();
        // Raised while the message is open: its opening and closing can reactivate this window,
        // and event would then read again, fail again and stack up messages.
        m_enMensaje = true;
        Messages::failure(QStringLiteral("No se pudo leer el último folio registrado de la caja."),
                          QString::fromUtf8(e.what()));
        m_enMensaje = false;
    }
}

// The number is read before the modal loop starts, so the dialog appears with it already filled
// in. Returns the result of that loop.
int TFRM801::mostrar()
{
    FormActivate();
    BitBtn1->setFocus();
    return kadmo::Modal::exec(this);
}

// Refreshes the number on activation, as the box may have registered notes meanwhile, and then
// lets QDialog handle the event as usual.
bool TFRM801::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !m_enMensaje)
        FormActivate();
    return QDialog::event(e);
}

void TFRM801::BitBtn1Click()
{
    const LoginContext& l = caja::login();
    // Held during the whole repair, so an activation in the middle of it does not read the number
    // again and change UltimaNota.
    m_enMensaje = true;
    m_resultado
        = caja::repararRecibos(l.Caja, QString(l.Cd), UltimaNota, liveSettings().engine() == QLatin1String("Firebird"));
    m_enMensaje = false;
    mostrarUltima(m_resultado.ultima);
}

void TFRM801::registrar()
{
    // Creates the instance as a child of the main window, which therefore owns it, and keeps it
    // hidden until the second registration opens it.
    ventanas::registrarDeLaCorrida(QStringLiteral("TFRM801"), [](QWidget* principal) -> QObject* {
        FRM801 = new TFRM801(principal);
        FRM801->hide();
        QObject::connect(FRM801, &QObject::destroyed, [] { FRM801 = nullptr; });
        return FRM801;
    });
    // Does nothing if the instance has not been created or is already gone.
    ventanas::registrarDialogo(QStringLiteral("FRM801"), [] {
        if (FRM801)
            FRM801->mostrar();
    });
}
