#include "client/caja/tfrm401_4.h"

#include <QPlainTextEdit>
#include <QPushButton>

TFRM401_4* FRM401_4 = nullptr;

TFRM401_4::TFRM401_4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM401_4"));
    setWindowTitle(QStringLiteral("Descripción Adicional"));
    Memo1 = new QPlainTextEdit(this);
    BitBtn1 = new QPushButton(QStringLiteral("&Aplicar cambios"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
}

void TFRM401_4::FormShow() {}
QString TFRM401_4::textoGuardado(const QString& memo) { return memo; }
void TFRM401_4::BitBtn1Click() {}
void TFRM401_4::BitBtn2Click() {}
void TFRM401_4::Memo1Change() {}
void TFRM401_4::reject() { QDialog::reject(); }
