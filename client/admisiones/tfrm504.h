#pragma once
#include "client/admisiones/tfrm301.h"

#include <QStringList>

class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

// "Enfermedades Diag.": the grid of the diagnosed diseases ("No.", "Enfermedad") with its
// navigator and its four row buttons. It has no rows of its own yet: its buttons and its
// navigator stay disabled, so they never touch the treatment plan behind it.
class EnfermedadesDiagnosticadas : public QWidget {
    Q_OBJECT
public:
    explicit EnfermedadesDiagnosticadas(QWidget* parent = nullptr);

    QTableView* DBGrid2 = nullptr;
    QWidget* DBNavigator2 = nullptr;
    QToolButton* SpeedButton5 = nullptr; // "Agregar Registro"
    QToolButton* SpeedButton6 = nullptr; // "Borrar Registro"
    QToolButton* SpeedButton7 = nullptr; // "Grabar Información"
    QToolButton* SpeedButton8 = nullptr; // "Cancelar Registro"
};

// "Historia Clinica": the clinical history of an admission folio. It loads the folio as the
// admission questionnaire does (the same datasets and the same list of admissions) and lays
// out the full history in eight tabs, "Admisión" holding the questionnaire's tabs. Those show
// the folio's patient (general data and history) read-only: the questionnaire is where they
// are taken. The history's own tabs are not bound to any row yet: they show and store
// nothing. The treatment plan of "P. de Tratamiento" is the folio's own and is edited there,
// with its context menu.
class TFRM504 : public TFRM301 {
    Q_OBJECT
public:
    explicit TFRM504(QWidget* parent = nullptr);
    ~TFRM504() override;

    // The work window and the odontogram, with the window registry.
    static void registrar();

    // The status line: the first part names the outer tab, the second the inner one.
    static const QStringList TextosPestanas; // "Admisión", ..., "Observaciones"
    static const QStringList TextosAdmision; // "Datos del Paciente", ..., "Plan de Tratamiento"
    static const QStringList TextosAparatos; // "Aparato Digestivo", ..., "Alteraciones de los sentidos"
    QString estado(int parte) const;

    // ---- Handlers
    void FormCreate();
    void PageControl0Change();
    void PageControl0PageChange();
    void PageControl1PageChange();
    void PageControl2PageChange();
    void BitBtn2Click(); // "Odontograma"
    void BitBtn5Click(); // "Guía"
    void BitBtn6Click(); // "Imprimir": the list's column filter on or off

    // ---- Controls (the questionnaire's own buttons of the same names stay hidden inside it)
    QTabWidget* PageControl0 = nullptr; // the eight outer tabs
    QTabWidget* PageControl1 = nullptr; // the tabs of "Admisión"
    QTabWidget* PageControl2 = nullptr; // the tabs of "Aparatos y Sist."
    QStatusBar* StatusBar1 = nullptr;
    QToolButton* BitBtn6 = nullptr;             // "Imprimir"
    QPushButton* BitBtn5 = nullptr;             // "Guía"
    QPushButton* BitBtn1 = nullptr;             // "&Registrar Información"
    QPushButton* BitBtn2 = nullptr;             // "Odontograma"
    QPushButton* BitBtn3 = nullptr;             // "¡Expediente sin revisión!"
    kadmo::DBRadioGroup* RadioGroup1 = nullptr; // "Tipo de Admisión"
    EnfermedadesDiagnosticadas* Enfermedades = nullptr;

    // The outer tab of the caption ("Sig. Vitales"); -1 when none.
    int pestana(const QString& titulo) const;

    void SpeedButton1Click() override;
    void RadioGroup1Click() override;

    // The main window's preview and printer set-up are the admission questionnaire's
    // printout of the loaded admission, not the history's: none here.
    void previewReport() override {}
    bool printerSetup() override { return false; }

protected:
    void irATab(int indice) override;
    bool revisaGenero(const QString& acceso) const override;
    bool cargaAlElegir(const QString& acceso) const override;
    void bloquearAutorizada(bool bloqueada, const QString& expediente) override;
    void trasNulos() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mostrarDatosDelPaciente();
    QList<QWidget*> pestanasDelPaciente() const;
    void soloLectura();
    void armar();
    QWidget* paginaAdmision();
    QWidget* paginaAparatos();
    QWidget* paginaSignosVitales();
    QWidget* paginaRadiografia();
    QWidget* paginaTexto(const QString& titulo, const QString& nombre);
    void colores();
    void vaciarHistoria();

    QLabel* m_estado[2] = {nullptr, nullptr};
    bool m_cargando = false;
};
