#include "client/caja/tfrm404_1.h"

#include "client/caja/cancelacion.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

TFRM404_1* FRM404_1 = nullptr;

TFRM404_1::TFRM404_1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM404_1"));
    setWindowTitle(QStringLiteral("Observaciones"));
    setModal(true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The reason is kept in capitals; the memo shows it so while it is typed.
    QFont letra = Memo1->font();
    letra.setCapitalization(QFont::AllUppercase);
    Memo1->setFont(letra);
    // Enter breaks the line of the reason; Tab goes on to the buttons.
    Memo1->setTabChangesFocus(true);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFRM404_1::Memo1Change);

    BitBtn1 = new QPushButton(QStringLiteral("Continuar >>"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter presses the focused button; Escape is the dialog's own cancel.
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(true);
    if (FRM000 && FRM000->ImageList1.size() > 38)
        BitBtn2->setIcon(QIcon(FRM000->ImageList1.at(38)));
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM404_1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM404_1::BitBtn2Click);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(Memo1);
    todo->addLayout(botones);
    resize(420, 200);
    BitBtn1->setEnabled(false);
}

QString TFRM404_1::razon() const { return Memo1->toPlainText(); }

void TFRM404_1::FormShow()
{
    Ban = false;
    Memo1->clear();
    Memo1Change();
    Memo1->setFocus();
}

void TFRM404_1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    if (const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFRM404_1::Memo1Change()
{
    if (m_cortando)
        return;
    // The receipt keeps 200 characters of the reason, each line break one blank: what goes
    // beyond is not taken.
    const QString texto = Memo1->toPlainText();
    if (texto.size() > caja::kLargoObservacion) {
        m_cortando = true;
        Memo1->setPlainText(texto.left(caja::kLargoObservacion));
        Memo1->moveCursor(QTextCursor::End);
        m_cortando = false;
    }
    BitBtn1->setEnabled(caja::largoRazon(Memo1->toPlainText()) >= caja::kLargoMinimoRazon);
}

void TFRM404_1::BitBtn1Click()
{
    if (!BitBtn1->isEnabled())
        return;
    Ban = true;
    accept();
}

void TFRM404_1::BitBtn2Click() { reject(); }
