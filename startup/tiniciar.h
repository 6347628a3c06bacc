#pragma once
#include "platform/inifile.h"

#include <QDialog>
#include <QPixmap>

#include <memory>

class Asistente;
class LocalRowsEditor;
class OptionalDateEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class QTimeEdit;
class TDMLocal;

namespace kadmo {
class Connection;
}

// The set-up program's one window: a five-page wizard that writes the workstation's settings
// file, edits the local connection rows and receipt copies, and gives a new clinic database
// its first administrator.
class TIniciar : public QDialog {
    Q_OBJECT
public:
    explicit TIniciar(QWidget* parent = nullptr);
    ~TIniciar() override;

    static const QString TextoPaginas; // the header of every page
    static const QString ContrasenaObligatoria;
    static const QString OrigenObligatorio;
    static const QString LimiteContrasena; // beside the password: how long it may be
    static const QString FaltaMotor;       // while "&Finalizar" cannot be pressed
    // What "&Finalizar" did when it registers no administrator: Informix (%1 the user name),
    // or no engine chosen.
    static const QString GuardadoInformix;
    static const QString GuardadoSinMotor;

    // ---- handlers
    void Ini();
    void MainSkin();
    void Sector();
    void Images();
    void Obligatorio();
    void avisoFinalizar(); // shows what "&Finalizar" waits for while it is disabled
    void FinalizarClick();
    void CancelarClick();

    kadmo::IniFile Ini0;
    QString skintheme;
    std::unique_ptr<TDMLocal> Local;
    // The wizard's own two connections, on the installation's fixed paths: the local
    // configuration database and the clinic database the administrator goes to.
    std::unique_ptr<kadmo::Connection> FBLocal;
    std::unique_ptr<kadmo::Connection> FBodonto;
    LocalRowsEditor* RE = nullptr;
    QList<QPixmap> Imagenes; // the twelve pictures of the resource library
    QSystemTrayIcon* Icono = nullptr;

    Asistente* WControl1 = nullptr;

    // ---- page 1
    QLineEdit* Edit4 = nullptr;
    QCheckBox* CheckBox14 = nullptr;
    QLineEdit* Edit4a = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLabel* LabelEdit1 = nullptr;
    QLabel* LabelEdit2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit1a = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox0 = nullptr;
    QComboBox* ComboBox2a = nullptr;
    // ---- page 2
    QGroupBox* GroupFacturacion = nullptr;
    QCheckBox* CheckBox15 = nullptr;
    QCheckBox* CheckBox16 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QTimeEdit* TimeEdit1 = nullptr;
    QCheckBox* CheckBox17 = nullptr;
    // ---- page 3
    OptionalDateEdit* DateEdit1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox4a = nullptr;
    QCheckBox* CheckBox4b = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    OptionalDateEdit* DateEdit2 = nullptr;
    QCheckBox* CheckBox8a = nullptr;
    QCheckBox* CheckBox8b = nullptr;
    QCheckBox* CheckBox8c = nullptr;
    QWidget* PanelPrestamo = nullptr;
    QLabel* LabelSpinEdit2 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox19 = nullptr;
    QGroupBox* GroupConsultaExp = nullptr;
    QTimeEdit* TimeEdit2 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    // ---- page 4
    QSpinBox* SpinEdit4 = nullptr;
    QCheckBox* CheckBox11 = nullptr;
    QCheckBox* CheckBox12 = nullptr;
    QCheckBox* CheckBox13 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label32 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    // ---- page 5
    QTabWidget* PageControl3 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* LabelContrasena = nullptr; // the password's length limit
    QLabel* LabelFinalizar = nullptr;  // what "&Finalizar" waits for

    // The group pictures, in the order Images() fills them.
    QList<QLabel*> Dibujos;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPagina1(QWidget* page);
    QWidget* buildPagina2(QWidget* page);
    QWidget* buildPagina3(QWidget* page);
    QWidget* buildPagina4(QWidget* page);
    QWidget* buildPagina5(QWidget* page);
    QLabel* dibujo(QGroupBox* group);
    void pageChanged(int page);
    void faltaObligatorio(QLineEdit* edit, const QString& aviso);
    void elegirLogo(int which);
    void setLogo(int which, const QString& path);
    void escribirAjustes();
    bool crearAdministrador();

    QString m_imgEmpresa;
    QString m_imgEmpresa1;
    bool m_avisando = false;
    bool m_terminado = false;
};

extern TIniciar* Iniciar;
