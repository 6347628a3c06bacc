#pragma once
#include "client/admisiones/registrorapido.h"
#include "client/shell/ventanas.h"
#include "platform/report/reportprovider.h"

#include <QDate>
#include <QHash>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TFRM301;
}
namespace kadmo {
class Dataset;
class DBEdit;
class DBMaskEdit;
class DBRadioGroup;
class DBDateEdit;
class EnterComoTab;
class LookupCombo;
} // namespace kadmo
class QLineEdit;
class QPushButton;
class QFrame;
class QLabel;
class QTabWidget;
class PlanTratamiento;

// The admission questionnaire "Admisiones": one folio of the login's care centre, its general
// data (tabs 1 to 3), its history (tabs 4 to 6) and its treatment plan (tab 7), and the
// buttons that register, authorise, assign a student and take the urgent case.
class TFRM301 : public QWidget,
                public ListaDeAdmisiones,
                public admisiones::CargaDeFolio,
                public kadmo::ReportProvider {
    Q_OBJECT
public:
    explicit TFRM301(QWidget* parent = nullptr);
    ~TFRM301() override;

    // ---- Fields other code reads
    bool Ban = false;  // a folio is loaded and the questionnaire is live
    bool Ban1 = false; // a plan row is being edited
    qint16 PR = 0;     // a plan priority kept across a save
    quint16 Key = 0;

    // ---- What the treatment plan of tab 7 gives the window (its widget sets them; until
    // then the window counts the plan's rows itself and has no row to cancel).
    struct Plan {
        std::function<int()> filas;            // rows of the loaded plan
        std::function<void()> abrir;           // the plan read for the loaded folio
        std::function<void()> cancelarEdicion; // "Cancelar Registro" while a row is edited
        std::function<void(bool)> bloquear;    // authorised government admission: no changes
        std::function<void()> enfocar;         // "Agregar Registro" takes the focus
    };
    Plan plan;
    // The container of tab 7 where the plan widget goes.
    QWidget* panelPlan() const;
    // The plan grid of tab 7.
    PlanTratamiento* Plan1 = nullptr;

    // ---- Interfaces
    void CargarAdmision() override;
    // A folio handed over by the quick registration: loaded as Enter in the folio box loads
    // it, the focus on "Género".
    void CargarFolioDirecto(int folio) override;
    // Re-evaluates the required values; enables "Registrar" when every one is there. True
    // when none is missing.
    bool Nulos();
    // Loads the folio written in the folio box (Enter in it).
    void CargarFolio();
    void LimpiarAdmision();
    // The required values still missing, by column name (for the user's
    // guidance and for tests).
    QStringList faltantes() const;
    // What a close would lose, said for the question that asks first: the admission's edits
    // not registered, the plan row being edited; empty when nothing was typed.
    QString sinGuardar() const;

    // ---- The main window's preview and printer set-up: the admission printout of the
    // loaded folio (model A or B, as the consent setting chooses).
    void previewReport() override;
    bool printerSetup() override;

    // ---- Handlers
    void FormCreate();
    void FormActivate();
    void Edit1KeyDown(int key);
    void ComboBox1CloseUp();
    virtual void SpeedButton1Click();
    virtual void RadioGroup1Click();
    void RadioGroup2Enter();
    void RadioGroup2Click();
    void RadioGroup2Exit();
    void RadioGroup3Change();
    void RadioGroup4Click();
    void RadioGroup5Click();
    void RadioGroup6Click();
    void RespuestaSiNoClick(kadmo::DBRadioGroup* grupo);
    void RadioGroup15Click();
    void RadioGroup17Click();
    void DBDateEdit1Exit();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtnGuiaClick();

    // The form and its public components.
    std::unique_ptr<Ui::TFRM301> ui;
    QLineEdit* Edit1 = nullptr;
    kadmo::DBDateEdit* DateEdit1 = nullptr;
    kadmo::LookupCombo* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    kadmo::DBRadioGroup* RadioGroup2 = nullptr;
    QFrame* Panel5 = nullptr;

    // The edit of a column of tab 1 to 6 ("DOMICILIO").
    QWidget* control(const QString& columna) const;
    // The access level of the login ("AL", "AM", "CA", "MA").
    static QString acceso();

protected:
    // The clinical history is built on this form: with `conDatos` false its tabs show and
    // store nothing (only the list of admissions is read), and the steps below are its own.
    TFRM301(QWidget* parent, bool conDatos);
    // A handler moves to another tab of the questionnaire.
    virtual void irATab(int indice);
    // Whose missing gender is refused on leaving "Género".
    virtual bool revisaGenero(const QString& acceso) const;
    // Whose choice in the drop-down list loads the folio at once.
    virtual bool cargaAlElegir(const QString& acceso) const;
    // An authorised admission of a government institution: only the patient's data may change
    // (`expediente` is its file number, empty when it has none yet); false lifts the lock.
    virtual void bloquearAutorizada(bool bloqueada, const QString& expediente);
    // The load has evaluated the required values: the buttons follow the loaded admission.
    virtual void trasNulos();
    QString status() const;
    // Enter as Tab over the window's controls (controls added later are watched through it).
    kadmo::EnterComoTab* enterComoTab() const { return m_enter; }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enlazar(bool conDatos);
    void ponerPlan();
    // Every control shows its field again (code changed the rows).
    void mostrarCampos();
    void conectar();
    void ordenDeTabulacion();
    bool alPresionarEnter(QWidget* control);
    bool enterObligatorio(kadmo::DBEdit* edit, const QString& etiqueta);
    bool enterTelefono(kadmo::DBMaskEdit* edit, bool obligatorio);
    bool enterSeguimiento(kadmo::DBEdit* edit, kadmo::DBRadioGroup* grupo, int ultimo, const QString& etiqueta,
                          int siguienteTab);
    void seguimiento(kadmo::DBEdit* edit, bool editable, bool enfocar);
    // Enter in the list's box: the folio typed there is chosen as the list chooses it.
    void enterEnLista();
    // The focus on "Género": its chosen option, or the first.
    void enfocarGenero();
    void escribirPendientes(bool soloDatosGenerales);
    bool telefonosCompletos();
    void estadoBotones();
    void cargarFolio();
    int filasPlan() const;
    bool puedeAutorizar() const;
    QList<kadmo::DBEdit*> seguimientosDe(kadmo::DBRadioGroup* grupo) const;
    QList<QWidget*> marcasDe(kadmo::DBRadioGroup* grupo) const;
    // The values a row was given by the window itself (a load, a new urgent case): what the
    // user typed is told from them.
    void tomarBase(kadmo::Dataset* ds);
    bool cambiado(kadmo::Dataset* ds) const;
    QHash<const kadmo::Dataset*, QVariantList> m_base;

    kadmo::EnterComoTab* m_enter = nullptr;
    // Folios loaded so far: the activation's focus, which comes after the window is shown,
    // does not undo where a load that came first put it.
    int m_cargas = 0;
    bool m_enGenero = false;
    bool m_revisandoGenero = false;
    // The missing gender and birth date were told for the loaded folio.
    bool m_generoAvisado = false;
    bool m_fechaNacAvisada = false;
};

// Which admissions the list shows for a filter: the first date and whether only the
// authorised ones (FiltroAdm 1 today, 2 authorised of every date, 3 the last `dias` days at
// most 100, any other value every admission of the centre).
struct FiltroAdmisiones {
    QDate desde;
    bool soloAutorizadas = false;
};
FiltroAdmisiones filtroAdmisiones(int filtroAdm, int dias, const QDate& hoy);
