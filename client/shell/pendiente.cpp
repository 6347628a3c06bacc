/*
 * Shows one shared notice in two forms: a small window with a close button, or a message box for
 * commands that would open a dialog. Both take the command's caption as their title.
 */
#include "client/shell/pendiente.h"

#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFRMPendiente* FRMPendiente = nullptr;

const QString TFRMPendiente::Aviso = QStringLiteral("Esta función aún no está disponible en esta versión de KADMO.");

TFRMPendiente::TFRMPendiente(const QString& funcion, QWidget* parent) : QWidget(parent), m_funcion(funcion)
{
    setObjectName(QStringLiteral("FRMPendiente"));
    setWindowTitle(funcion);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    Label1 = new QLabel(Aviso, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    // The stretch gives the notice the spare height, so the button row stays at the bottom when
    // the window grows.
    column->addWidget(Label1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    row->addWidget(BitBtn1);
    column->addLayout(row);
    // The frame around it (the main window's work-window frame) closes with it.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // The parent is looked up at the click, not in the constructor, so a frame that adopted
        // the window later is the one closed. Without a parent the window closes itself.
        if (QWidget* frame = parentWidget())
            frame->close();
        else
            close();
    });
    resize(460, 150);
}

namespace pendiente {

void avisar(const QString& funcion) { kadmo::Messages::information(TFRMPendiente::Aviso, funcion); }

} // namespace pendiente
