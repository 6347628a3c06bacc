#pragma once
#include "platform/data/dberror.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TFRM000;

namespace kadmo {
class Dataset;
}

namespace kadmo::shell {

// Why a new password was not registered (the driver's words) and what it left behind.
class FallaDeContrasena : public kadmo::DbError {
public:
    enum class Estado {
        SinCambio,  // both copies keep the old password
        UnaCopia,   // only the chosen engine's copy holds the new one
        SinDeshacer // a write may stand: the undo failed too
    };
    FallaDeContrasena(Estado estado, const QString& detalle) : DbError(detalle), estado(estado) {}
    Estado estado;
};

// Writes `hash` as the password of `usuario` into both copies of the user's row: through
// `clinica` (always on the Firebird clinic connection) and through `motor` (the clinic
// connection of the chosen engine). Both or neither: when the two are one connection the
// writes share one transaction; otherwise each side runs in its own transaction and both
// commit only after both writes touched the user's row, and should the last commit fail
// the other side gets `hashAnterior` back. Throws FallaDeContrasena when the password
// was not registered.
void registrarPassword(kadmo::Dataset* clinica, kadmo::Dataset* motor, const QString& usuario, const QString& hash,
                       const QString& hashAnterior);

} // namespace kadmo::shell

// "Cambiar Contraseña": the logged user changes his own password. Shown modally by the
// login dialog, which disables "&Aplicar Cambios" before showing it.
//
// The current password is checked against the hash the last successful login read
// (handed over with setCredencial), never against the database row as it is now: a
// failed try in the login dialog does not change what is compared. After a change the
// new hash is what is compared.
class TFRMPass : public QDialog {
    Q_OBJECT
public:
    explicit TFRMPass(TFRM000* main, QWidget* parent = nullptr);

    static constexpr int LongitudMaxima = 8;

    QLabel* Image1 = nullptr;
    QLabel* LabelTitulo = nullptr;  // "Cambiar Contraseña"
    QLabel* LabelRegla = nullptr;   // the length and case rule
    QLineEdit* Edit1 = nullptr;     // "Contraseña Actual"
    QLineEdit* Edit2 = nullptr;     // "Contraseña Nueva"
    QLineEdit* Edit3 = nullptr;     // "Repita la Contraseña Nueva"
    QPushButton* BitBtn1 = nullptr; // "&Aplicar Cambios"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana"

    // The login hands over, at each successful login, the user and the stored password
    // hash it read (controlusuarios.PASS).
    void setCredencial(const QString& usuario, const QString& hash);
    QString usuario() const { return m_usuario; }
    QString hashGuardado() const { return m_hash; }

    // Puts the focus back into the login dialog's password field; set by start-up.
    std::function<void()> enfocarAcceso;
    // Told the new hash once both copies hold it, so the login's own copy of the
    // credential follows; set by start-up.
    std::function<void(const QString& hash)> alCambiar;

    void FormCreate();
    void FormActivate();
    void Edit1KeyDown(int key);
    void Edit3KeyDown(int key);
    void BitBtn1Click();
    void BitBtn2Click();

    // Whether "Contraseña Actual" (without surrounding blanks) is the logged user's.
    bool actualCorrecta() const;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rechazarActual();
    bool nuevaValida();

    TFRM000* m_main;
    QString m_usuario;
    QString m_hash;
};

extern TFRMPass* FRMPass;
