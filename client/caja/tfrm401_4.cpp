/*
 * Edits the free text of the sale line on which the work table stands. FormShow copies DESC_ADIC
 * into the memo, each change of the memo switches the apply button, and BitBtn1Click stores the
 * normalised text and closes with acceptance. Saving needs the dataset already in edit or insert
 * state, which nothing here sets. Closing without saving goes through reject, which drops the
 * pending changes first.
 */
#include "client/caja/tfrm401_4.h"

#include "client/data/tdmlocal.h"
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"
#include "platform/ui/messages.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFRM401_4* FRM401_4 = nullptr;

namespace {

// Looked up at each use and null while the data module does not exist, so every caller tests the
// result.
kadmo::Dataset* lineas() { return DMLocal ? DMLocal->FBDetalleVtas : nullptr; }

bool enEdicion(const kadmo::Dataset* ds)
{
    return ds && (ds->state() == kadmo::DatasetState::Edit || ds->state() == kadmo::DatasetState::Insert);
}

} // namespace

TFRM401_4::TFRM401_4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM401_4"));
    setWindowTitle(QStringLiteral("Descripción Adicional"));
    setModal(true);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The text is kept in capitals; the memo shows it so while it is typed.
    QFont letra = Memo1->font();
    // The font only changes how letters are drawn; toPlainText still returns them as typed, which
    // is why textoGuardado upper-cases the text again.
    letra.setCapitalization(QFont::AllUppercase);
    Memo1->setFont(letra);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFRM401_4::Memo1Change);
    // Tab goes on to the buttons; a tab character would travel into the receipt's line.
    Memo1->setTabChangesFocus(true);

    BitBtn1 = new QPushButton(QStringLiteral("&Aplicar cambios"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    if (FRM000) {
        if (FRM000->ImageList1.size() > 50)
            BitBtn1->setIcon(QIcon(FRM000->ImageList1.at(50)));
        if (FRM000->ImageList1.size() > 38)
            BitBtn2->setIcon(QIcon(FRM000->ImageList1.at(38)));
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM401_4::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRM401_4::BitBtn2Click);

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

void TFRM401_4::FormShow()
{
    kadmo::Dataset* ds = lineas();
    QString texto;
    if (ds && ds->active() && ds->findField(QStringLiteral("DESC_ADIC")))
        texto = ds->fieldByName(QStringLiteral("DESC_ADIC")).asString();
    Memo1->setPlainText(texto);
    // Sets the apply button for the text just loaded: an empty one leaves it disabled.
    Memo1Change();
    Memo1->setFocus();
}

QString TFRM401_4::textoGuardado(const QString& memo)
{
    // Trimming comes first so that breaks at the ends vanish instead of turning into blanks, and
    // "\r\n" goes before its single characters so that the pair gives one blank: " a\r\nb\n"
    // becomes "A B".
    QString texto = memo.trimmed();
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texto.replace(QChar(QChar::ParagraphSeparator), QLatin1Char(' '));
    texto.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    return texto.toUpper();
}

void TFRM401_4::Memo1Change() { BitBtn1->setEnabled(!Memo1->toPlainText().isEmpty()); }

void TFRM401_4::BitBtn1Click()
{
    kadmo::Dataset* ds = lineas();
    if (!enEdicion(ds)) {
        descartar();
        return;
    }
    try {
        ds->fieldByName(QStringLiteral("DESC_ADIC")).setValue(textoGuardado(Memo1->toPlainText()));
        ds->post();
        // A failure here or above keeps the dialog open with the memo's text intact.
        if (ds->updatesPending())
            ds->applyUpdates();
    } catch (const kadmo::DbError& e) {
        kadmo::Messages::failure(QStringLiteral("No se pudo guardar la descripción adicional."), e.message());
        return;
    }
    accept();
}

void TFRM401_4::BitBtn2Click() { reject(); }

void TFRM401_4::descartar()
{
    kadmo::Dataset* ds = lineas();
    if (!ds || !ds->active())
        return;
    try {
        // cancel ends an edit still open; cancelUpdates drops changes posted but not yet applied,
        // as after a failed applyUpdates.
        ds->cancel();
        ds->cancelUpdates();
    } catch (const kadmo::DbError& e) {
        kadmo::Messages::failure(QStringLiteral("No se pudieron descartar los cambios de la descripción adicional."),
                                 e.message());
    }
}

void TFRM401_4::reject()
{
    // A failed discard is reported, but the dialog closes all the same.
    descartar();
    QDialog::reject();
}
