#pragma once
#include <QDialog>

class QLabel;

// The version check and the about box in one whole-run dialog. The check learns the
// published version from the update server, records it in the clinic's control row (every
// workstation reads it from there), and hands over to the updater when it differs from this
// program's own; shown, the dialog is the about box.
class TFRMVersion : public QDialog {
    Q_OBJECT
public:
    explicit TFRMVersion(QWidget* parent = nullptr);
    ~TFRMVersion() override;

    QString Ver;           // the version installed (see versionInstalada), at most 15
    QString VersionActual; // the published version read last, at most 15

    QLabel* Image1 = nullptr; // the logo
    QLabel* Image2 = nullptr; // the icon
    QLabel* Label1 = nullptr; // "Versión  " + version
    QLabel* Label2 = nullptr; // "Sitio de Internet:"
    QLabel* Label3 = nullptr; // the web address
    QLabel* Label4 = nullptr; // "Contacto"

    // Downloads the published version and records it. Says nothing on any failure; true
    // when the server answered.
    bool ConectarFTP();
    // One file of the server's folder into `local` (deleted first); a failed download shows
    // "Error" and the caller goes on. True when the file arrived.
    bool Bajar(const QString& local);
    // "Actualizar Sistema", and the check of a cashier's or administrator's login.
    void K2Click();

    // The about box as "Acerca de..." shows it.
    void mostrarAcercaDe();

private:
    class Sesion;
    Sesion* m_sesion = nullptr;
    void entregar(const QString& aviso, const QStringList& argumentos = {});
    void cargarAcercaDe();
};

extern TFRMVersion* FRMVersion;

// Start-up makes FRMVersion in its place, the menu's "Actualizar Sistema" and "Acerca de..."
// and the login's check reach it.
void registrarVersion();
