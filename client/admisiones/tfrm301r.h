#pragma once
#include "platform/report/compositereport.h"
#include "platform/report/containerreport.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TFRM301;
}
namespace kadmo {
class DBDateEdit;
class DBEdit;
class DBMemo;
class DBRadioGroup;
class Report;
class ReportBand;
class ReportLabel;
} // namespace kadmo
class QLabel;
class QTableWidget;
class TFRM301;

// "Admisión de Pacientes": the two printouts of the admission loaded in the questionnaire,
// never shown. Model A is a panel with the admission as the questionnaire holds it (patient,
// answers, plan or urgent case, and the signed consent), printed as it looks; model B is
// the two-page informed consent on letter paper. The main window's preview command shows
// one of them, as the consent setting of the control panel chooses.
class TFRM301R : public QWidget {
    Q_OBJECT
public:
    explicit TFRM301R(QWidget* parent = nullptr);
    ~TFRM301R() override;

    // Start-up makes the printout in its place of the order, as FRM301R.
    static void registrar();

    void FormCreate();
    // Before each preview: the folio and date of the questionnaire, the plan or the urgent
    // case, every control showing the loaded rows.
    void FormActivate();
    bool PageHeaderBand1BeforePrint(kadmo::ReportBand& band);
    void QRCompositeReport1AddReports();

    // The preview command over the open questionnaire: only for the access levels "MA" and
    // "CA"; model A when the consent setting is the first item ("Modelo A"), model B
    // otherwise (also with no choice or -1).
    void Previsualizar();
    // The printer set-up of the model in force; true when a printer was chosen.
    bool ConfigurarImpresora();
    static bool modeloA();
    static bool puedeImprimir(const QString& acceso);

    // ---- model A
    QWidget* Panel1 = nullptr; // the printed panel (a window of its own, never on screen)
    QLabel* Image1 = nullptr;
    QLabel* LabelCliente = nullptr;
    QLabel* LabelFacultad = nullptr;
    QLabel* LabelFolio = nullptr;
    QLabel* LabelFecha = nullptr;
    QWidget* PanelPlan = nullptr;
    QTableWidget* GridPlan = nullptr;
    QWidget* PanelUrgencia = nullptr;
    kadmo::DBEdit* DBSignosVitales = nullptr;
    kadmo::DBEdit* DBNivelGlucosa = nullptr;
    kadmo::DBEdit* DBHora = nullptr;
    kadmo::DBDateEdit* DBFechaUrgencia = nullptr;
    kadmo::DBRadioGroup* RadioTipoUrgencia = nullptr;
    kadmo::DBEdit* DBAutorizacion = nullptr;
    kadmo::DBMemo* DBTratamiento = nullptr;
    kadmo::ContainerReport ComponentPrinter1Link1;

    // ---- model B
    std::unique_ptr<kadmo::Report> QuickRep1; // page 1: header, declarations 1 to 8, date and name
    std::unique_ptr<kadmo::Report> QuickRep2; // page 2: declarations 9 to 13 and the signatures
    kadmo::CompositeReport QRCompositeReport1;

private:
    void crearModeloA();
    void crearModeloB();
    void enlazar();
    void leerEncabezado();
    void llenarPlan();
    TFRM301* cuestionario() const;

    std::unique_ptr<Ui::TFRM301> m_ui; // the questionnaire's tabs, shown again in the panel
    QWidget* m_origen = nullptr;
};

extern TFRM301R* FRM301R;

namespace admisiones {
// "<facultad> Valdoria a 7 de Marzo del 2024": the faculty text, then the date with the
// day without leading zero, the month's Spanish name and the four-digit year. An invalid
// date leaves only the faculty text and " Valdoria a ".
QString lineaFechaConsentimiento(const QString& facultad, const QDate& fecha);
// "ANA LUNA SOL": name first, then the surnames, each trimmed.
QString nombreConsentimiento(const QString& paciente, const QString& paterno, const QString& materno);
} // namespace admisiones
