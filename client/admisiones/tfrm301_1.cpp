/*
 * Shows a fixed guide in a read-only text box with one button that closes the dialog. The
 * constructor fills the box from the constant Texto and takes the window's width from a line of
 * that text; the button ends the dialog through accept, and the destructor keeps the global
 * pointer from outliving its window.
 */
#include "client/admisiones/tfrm301_1.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFRM301_1* FRM301_1 = nullptr;

const QString TFRM301_1::Titulo = QStringLiteral("Guía para registro y actualización de enfermedades");

const QString TFRM301_1::Texto
    = QStringLiteral("  1. CUADRO CLINICO COMPLETO. Registrar signos, síntomas, tiempo de evolución y\n"
                     "antecedentes del padecimiento.\n"
                     "\n"
                     "  2. ESTUDIOS REALIZADOS. Se refiere a todo estudio de laboratorio como sangre,\n"
                     "orina, cultivos, radiografías, etc., incluyendo fotocopia de los resultados cuando sea \n"
                     "posible.\n"
                     "\n"
                     "  3. TRATAMIENTOS UTILIZADOS. Donde se registra el nombre del medicamento, dosis,\n"
                     "vía de administración, duración del tratamiento  y muy importante: Cambios en el \n"
                     "tratamieno.\n"
                     "\n"
                     "  4. COMPLICACIONES. Registrando el tipo de la complicación u hospitalización sufridas\n"
                     "a consecuencia del padecimiento, la duración de las mismas y cómo fue resuelta.");

TFRM301_1::TFRM301_1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM301_1"));
    setWindowTitle(Titulo);
    auto* raiz = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The text carries its own line breaks, so wrapping at the window's edge would split its lines
    // a second time.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(Texto);
    raiz->addWidget(Memo1);
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("<< Regresar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    pie->addWidget(BitBtn1);
    raiz->addLayout(pie);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM301_1::BitBtn1Click);
    // Measured in the memo's own font, so the width follows the font in use; the always visible
    // scroll bar and the margins take their share from the extra 60 pixels.
    const int ancho = Memo1->fontMetrics().horizontalAdvance(
        QStringLiteral("  4. COMPLICACIONES. Registrando el tipo de la complicación u hospitalización sufridas"));
    resize(ancho + 60, 300);
}

TFRM301_1::~TFRM301_1()
{
    // Only the instance the global points to clears it; deleting another one leaves the pointer as
    // it is.
    if (FRM301_1 == this)
        FRM301_1 = nullptr;
}

void TFRM301_1::BitBtn1Click() { accept(); }
