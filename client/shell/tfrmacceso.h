#pragma once
#include "platform/currency.h"
#include "platform/fixedtext.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFRM000;
class TFRMAcceso;
struct DatosDeLogin;

namespace kadmo {
class Dataset;
class IniFile;
} // namespace kadmo

// The login dialog, created at start-up and kept for the whole run.
extern TFRMAcceso* FRMAcceso;

// The login dialog: checks a user name and password against the clinic's users, fills
// the login context of the main window and applies the user's menu rights.
//
// Passwords are Argon2id hashes: the user's row is read by name and the typed password
// verified here; a password is never shown nor written anywhere by this dialog.
class TFRMAcceso : public QDialog {
    Q_OBJECT
public:
    static const QString CaptionSalirAplicacion; // "&Salir de la Aplicación": first login
    static const QString CaptionSalirVentana;    // "Salir de la Ventana": re-login
    static const QString ContrasenaIncorrecta;
    static const QString NoAutorizado;
    static const QString SinUsuarioFinanzas;
    static const QString PreguntaSalir;
    static const QString IngresoFallido; // a database failure stopped the login
    // The newest exchange rate is no amount: what keeps the cashier out, and what the
    // administrator, who repairs it, is told on getting in.
    static const QString TipoCambioInvalido;
    static const QString TipoCambioInvalidoAdministrador;

    // Takes the main window and the data modules from their globals (FRM000, DMOdonto,
    // DMFinanzas, FRMControlPanel); on a consultation workstation it logs the configured
    // user in at once, without showing itself.
    explicit TFRMAcceso(QWidget* parent = nullptr);
    ~TFRMAcceso() override;

    // The login context's exchange rate in the main window's status bar and rate box, for
    // cashiers and administrators only; false for any other user.
    static bool mostrarTipoCambio();

    // ---- state
    kadmo::FixedText<10> Pass; // password under test
    int I = 0;                 // failed tries since the dialog was last shown
    bool BanUp = false;        // true while a login runs (the version check reads it)
    int Dia = 0;               // day of the month of the last student login

    // ---- layout
    QLabel* Label1 = nullptr;       // [Cliente] nombre
    QLabel* Label2 = nullptr;       // [Cliente] facultad
    QLabel* Image1 = nullptr;       // user picture
    QLineEdit* Edit1 = nullptr;     // "Usuario"
    QLineEdit* Edit2 = nullptr;     // "Contraseña"
    QPushButton* BitBtn1 = nullptr; // "&Aceptar"
    QPushButton* BitBtn2 = nullptr; // "&Borrar"
    QPushButton* BitBtn3 = nullptr; // exit button
    QCheckBox* CheckBox1 = nullptr; // "Iniciar siempre con este usuario"
    QPushButton* BitBtn4 = nullptr; // "&Cambiar Contraseña"

    // ---- handlers
    void FormCreate();
    void FormActivate();
    void BitBtn1Click(); // the login
    void BitBtn2Click(); // "&Borrar"
    void BitBtn3Click(); // exit button
    void BitBtn4Click(); // "&Cambiar Contraseña"
    void CheckBox1Click();
    void Edit1Change();
    void EnableButtons();
    void DisableButtons();

    // The login without showing the dialog (consultation workstation, consultation
    // start): the same steps and messages as "&Aceptar". True when the user got in.
    bool Ingresar(const QString& usuario, const QString& password);
    // True when the last login run got the user in.
    bool ultimoIngresoCorrecto() const { return m_ingresoCorrecto; }

    // Re-login ("Acceso a Usuario"): remember box hidden, exit button "Salir de la
    // Ventana" ("&Salir de la Aplicación" while `bloquear`), both fields empty.
    void prepararReingreso(bool bloquear = false);
    bool modoReingreso() const;

    // The hash of the password of the last successful login: what the password change
    // compares the current password with. A failed try does not change it; a successful
    // password change replaces it.
    const QString& hashDelLogin() const { return m_hashLogin; }
    void setHashDelLogin(const QString& hash) { m_hashLogin = hash; }

    // ---- rules, free of widgets
    // The exchange rate kept in the login context: four decimals, halves to even.
    static kadmo::Currency tipoDeCambio(double valor);
    // Reads the newest rate (Firebird: the newest exchange-rate row; otherwise the control
    // row); nothing when the stored value is not a usable amount.
    static std::optional<kadmo::Currency> leerTipoDeCambio(const QString& engine);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    bool login();
    // The steps of the login, in its order; each false stops it, its message shown.
    void tomarCredencialesDeConsulta();
    bool contrasenaCorrecta(QString& hash);
    bool usuarioDeFinanzas();
    std::optional<DatosDeLogin> datosDelLogin(kadmo::Dataset& cu);
    bool aplicar(const DatosDeLogin& datos, const QString& hash);
    // Steps 12 and 14; false when the version check ended the client.
    bool tareasDelNivel();
    void fallo();
    QString leer(const QString& section, const QString& key) const;

    QString m_hashLogin;
    bool m_ingresoCorrecto = false;
    bool m_enCreacion = false;
};
