/*
 * Lets a user change a password whose hash is kept in two copies, each written through its own
 * dataset. setCredencial must supply the user and the current hash first, because the typed
 * current password is checked against that hash and not against the database. Enter walks through
 * the three fields and, in the last, enables the apply button; BitBtn1Click then checks again,
 * asks, hashes and calls registrarPassword. That function stores both copies or reports a database
 * error as a FallaDeContrasena, whose state selects the message shown.
 */
#include "client/shell/tfrmpass.h"

#include "client/data/tdmingresoscaja.h"
#include "client/data/tdmodonto.h"
#include "client/shell/operacionfallida.h"
#include "client/shell/tfrm000.h"
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/security/passwordhash.h"
#include "platform/ui/iconos.h"
#include "platform/ui/imagelibrary.h"
#include "platform/ui/messages.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFRMPass* FRMPass = nullptr;

using kadmo::Messages;

namespace {
const QString ActualIncorrecta
    = QStringLiteral("La contraseña actual es incorrecta, presione cualquier tecla para continuar.");
const QString NoCoincide = QStringLiteral("La nueva contraseña no coincide, presione cualquier tecla para continuar.");
const QString NuevaVacia
    = QStringLiteral("La contraseña nueva no puede quedar vacía, presione cualquier tecla para continuar.");
const QString Confirmar = QStringLiteral("¿Desea continuar con la actualización de la contraseña?");
const QString Registrada
    = QStringLiteral("La nueva contraseña ha sido registrada correctamente, presione cualquier tecla para continuar.");

// The default branch serves SinCambio, but a state added later would also land there and tell the
// user that the password has not changed, so give it its own case.
QString textoDeLaFalla(kadmo::shell::FallaDeContrasena::Estado estado)
{
    using Estado = kadmo::shell::FallaDeContrasena::Estado;
    switch (estado) {
    case Estado::UnaCopia:
        return QStringLiteral("No se pudo registrar la nueva contraseña: quedó cambiada en una sola de sus dos "
                              "copias; avise al administrador del sistema.");
    case Estado::SinDeshacer:
        return QStringLiteral("No se pudo registrar la nueva contraseña y no se pudo deshacer la operación; avise al "
                              "administrador del sistema.");
    default:
        return QStringLiteral("No se pudo registrar la nueva contraseña; la contraseña no ha cambiado.");
    }
}

// Runs the dataset's own statement with PASS and USUARIO bound, inside whatever transaction the
// caller has open. Zero rows or more than one raise a DbError, which registrarPassword catches to
// undo the work.
void escribir(kadmo::Dataset* ds, const QString& usuario, const QString& hash)
{
    ds->paramByName(QStringLiteral("PASS")).setValue(hash);
    ds->paramByName(QStringLiteral("USUARIO")).setValue(usuario);
    ds->execSql();
    // A copy without the user's row would leave the two copies different.
    if (ds->rowsAffected() != 1)
        throw kadmo::DbError(QStringLiteral("El usuario %1 no está registrado en la base de datos %2.")
                                 .arg(usuario, ds->connection()->name()));
}
} // namespace

namespace kadmo::shell {

// Stores the hash in both copies, using one transaction when the datasets share a connection and
// two when they do not. hashAnterior is needed only in the second case, to put back a copy already
// committed when the other commit fails. Returning normally means that both copies hold the new
// hash.
void registrarPassword(kadmo::Dataset* clinica, kadmo::Dataset* motor, const QString& usuario, const QString& hash,
                       const QString& hashAnterior)
{
    using Estado = FallaDeContrasena::Estado;
    if (!clinica || !motor || !clinica->connection() || !motor->connection())
        throw FallaDeContrasena(Estado::SinCambio, QStringLiteral("No están disponibles los datos de los usuarios."));
    Connection* fb = clinica->connection();
    Connection* otra = motor->connection();
    // On a shared connection, both updates belong to the transaction started on fb, so every step
    // on otra is skipped and the single commit below settles both.
    const bool una = fb == otra;

    // Kept apart from the next try block: nothing has been written or opened yet, so there is
    // nothing to undo.
    try {
        fb->startTransaction();
    } catch (const DbError& e) {
        throw FallaDeContrasena(Estado::SinCambio, e.message());
    }
    // Tries to undo both sides even if the first attempt fails. The call for fb stands on the left
    // of && for that reason; with the operands swapped, a failed undo on otra would leave fb's
    // transaction open.
    auto deshacerAmbas = [&](QString& detalle) {
        const bool otraDeshecha = una || deshacer(otra, detalle);
        return deshacer(fb, detalle) && otraDeshecha;
    };
    try {
        if (!una)
            otra->startTransaction();
        escribir(clinica, usuario, hash);
        escribir(motor, usuario, hash);
        // The chosen engine's side first: should the Firebird commit fail after it, that
        // side can still be put back below.
        if (!una)
            otra->commit();
    } catch (const DbError& e) {
        QString detalle = e.message();
        const bool deshecho = deshacerAmbas(detalle);
        // The state depends on the undo, not on the original error: with both sides rolled back
        // the old password still holds, otherwise that can't be promised.
        throw FallaDeContrasena(deshecho ? Estado::SinCambio : Estado::SinDeshacer, detalle);
    } catch (...) {
        // An exception that is not a DbError still undoes the open work, then goes on to the
        // caller unchanged.
        QString detalle;
        deshacerAmbas(detalle);
        throw;
    }
    try {
        fb->commit();
    } catch (const DbError& e) {
        // A failed commit has already undone the Firebird side.
        if (una)
            throw FallaDeContrasena(Estado::SinCambio, e.message());
        // Here otra is already committed, so a rollback can't reach it and the old hash is written
        // over the new one. If that write fails too, one copy has the new hash and the other the
        // old, which is the UnaCopia state.
        try {
            escribir(motor, usuario, hashAnterior);
        } catch (const DbError& vuelta) {
            throw FallaDeContrasena(Estado::UnaCopia, e.message() + QLatin1Char('\n') + vuelta.message());
        }
        // The restore worked, but the change was still not stored, so the caller must hear of a
        // failure.
        throw FallaDeContrasena(Estado::SinCambio, e.message());
    }
}

} // namespace kadmo::shell

TFRMPass::TFRMPass(TFRM000* main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_main(main)
{
    setObjectName(QStringLiteral("FRMPass"));
    setWindowTitle(QStringLiteral("Cambiar Contraseña"));

    auto* raiz = new QVBoxLayout(this);

    auto* cabecera = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    cabecera->addWidget(Image1, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    LabelTitulo = new QLabel(QStringLiteral("Cambiar Contraseña"), this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont titulo = LabelTitulo->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() * 1.2);
    LabelTitulo->setFont(titulo);
    textos->addWidget(LabelTitulo);
    LabelRegla
        = new QLabel(QStringLiteral("La contraseña debe tener un maximo de 8 caracteres y  solo minusculas."), this);
    LabelRegla->setObjectName(QStringLiteral("LabelRegla"));
    textos->addWidget(LabelRegla);
    cabecera->addLayout(textos, 1);
    raiz->addLayout(cabecera);

    auto* campos = new QFormLayout;
    auto campo = [this, campos](const QString& nombre, const QString& etiqueta) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nombre);
        e->setMaxLength(LongitudMaxima);
        e->setEchoMode(QLineEdit::Password);
        // Small letters only, as typed.
        connect(e, &QLineEdit::textEdited, e, [e](const QString& texto) {
            const QString minusculas = texto.toLower();
            if (minusculas != texto) {
                const int cursor = e->cursorPosition();
                e->setText(minusculas);
                e->setCursorPosition(cursor);
            }
        });
        e->installEventFilter(this);
        campos->addRow(etiqueta, e);
        return e;
    };
    Edit1 = campo(QStringLiteral("Edit1"), QStringLiteral("Contraseña Actual"));
    Edit2 = campo(QStringLiteral("Edit2"), QStringLiteral("Contraseña Nueva"));
    Edit3 = campo(QStringLiteral("Edit3"), QStringLiteral("Repita la Contraseña Nueva"));
    raiz->addLayout(campos);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("&Aplicar Cambios"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Guardar Cambio de Contraseña"));
    // With auto-default off on both buttons, the dialog does not pick one of them for Enter to
    // press, which leaves that key to the fields.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setEnabled(false);
    botones->addWidget(BitBtn1);
    BitBtn2 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Cerrar Ventana y no realizar ningun cambio"));
    BitBtn2->setAutoDefault(false);
    botones->addWidget(BitBtn2);
    raiz->addLayout(botones);

    connect(BitBtn1, &QPushButton::clicked, this, &TFRMPass::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMPass::BitBtn2Click);
    // A confirmation holds only for the new password it confirmed.
    connect(Edit2, &QLineEdit::textChanged, BitBtn1, [this] { BitBtn1->setEnabled(false); });
    connect(Edit3, &QLineEdit::textChanged, BitBtn1, [this] { BitBtn1->setEnabled(false); });

    FormCreate();
}

void TFRMPass::FormCreate()
{
    const QPixmap icono
        = kadmo::iconos::imagen(QStringLiteral("ImageList4/15"), 32, m_main ? m_main->ImageList4.value(15) : QPixmap());
    Image1->setPixmap(icono.isNull() ? kadmo::ImageLibrary::blank(QSize(32, 32)) : icono);
}

void TFRMPass::setCredencial(const QString& usuario, const QString& hash)
{
    m_usuario = usuario;
    m_hash = hash;
}

void TFRMPass::FormActivate()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    BitBtn1->setEnabled(false);
    Edit1->setFocus();
}

// Compares the first field with the hash from setCredencial; with no hash set, every password is
// refused. If " abc " is typed, it is tried as it stands and then as "abc"; text without outer
// blanks is tried just once, as a second check would repeat the first.
bool TFRMPass::actualCorrecta() const
{
    const QString hash = m_hash.trimmed();
    if (hash.isEmpty())
        return false;
    // The login takes the password exactly as typed; surrounding blanks are forgiven here.
    const QString tecleada = Edit1->text();
    return kadmo::verifyPassword(hash, tecleada)
           || (tecleada.trimmed() != tecleada && kadmo::verifyPassword(hash, tecleada.trimmed()));
}

void TFRMPass::rechazarActual()
{
    Messages::warning(ActualIncorrecta);
    BitBtn1->setEnabled(false);
    Edit1->clear();
    Edit1->setFocus();
}

// Equality is tested first and exactly, so "abc" and "abc " do not match. Two empty fields do
// match and are stopped by the second test, as are fields holding only blanks.
bool TFRMPass::nuevaValida()
{
    if (Edit3->text() != Edit2->text()) {
        Messages::warning(NoCoincide);
        return false;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        Messages::warning(NuevaVacia);
        Edit2->setFocus();
        return false;
    }
    return true;
}

void TFRMPass::Edit1KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    if (!actualCorrecta()) {
        rechazarActual();
        return;
    }
    Edit2->setFocus();
}

// The place where the apply button becomes enabled: Enter in the repeat field, once both entries
// agree. A later edit of either new field disables it again.
void TFRMPass::Edit3KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    if (!nuevaValida())
        return;
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
}

void TFRMPass::BitBtn1Click()
{
    // Checked again: the focus may have left the fields by mouse, not by Enter.
    if (!actualCorrecta()) {
        rechazarActual();
        return;
    }
    if (!nuevaValida()) {
        BitBtn1->setEnabled(false);
        return;
    }
    if (!Messages::question(Confirmar))
        return;

    // Kept as typed, which is what the login will verify.
    const QString hash = kadmo::hashPassword(Edit2->text());
    try {
        // A data module that does not exist is passed as a null dataset, which registrarPassword
        // refuses before writing anything.
        kadmo::shell::registrarPassword(DMIngresosCaja ? DMIngresosCaja->CambiaPass : nullptr,
                                        DMOdonto ? DMOdonto->CambiaPass : nullptr, m_usuario, hash, m_hash);
    } catch (const kadmo::shell::FallaDeContrasena& e) {
        Messages::failure(textoDeLaFalla(e.estado), e.message());
        return;
    }
    // Updated only after both copies are stored. A second change in the same run is then checked
    // against the new hash, which also becomes the value to restore if that change fails.
    m_hash = hash;
    if (alCambiar)
        alCambiar(hash);
    Messages::information(Registrada, QStringLiteral("Confirmación"));
    // Success leaves through reject as well, so the dialog's result does not tell whether the
    // password changed; alCambiar does.
    BitBtn2Click();
}

void TFRMPass::BitBtn2Click() { reject(); }

void TFRMPass::reject()
{
    // Escape and the window's close box leave the same way as "&Cerrar Ventana".
    if (enfocarAcceso)
        enfocarAcceso();
    QDialog::reject();
}

void TFRMPass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Runs on every show, so passwords typed earlier do not reappear when the same dialog is
    // opened again.
    FormActivate();
}

// Receives the key presses of the three fields, where campo installed it, before they handle them.
// Enter and the keypad's Enter go to the step for that field; other keys pass through, so typing
// works as usual.
bool TFRMPass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1)
                Edit1KeyDown(key);
            else if (watched == Edit2)
                Edit3->setFocus();
            else if (watched == Edit3)
                Edit3KeyDown(key);
            else
                return QDialog::eventFilter(watched, event);
            return true; // Enter never closes the dialog
        }
    }
    return QDialog::eventFilter(watched, event);
}
