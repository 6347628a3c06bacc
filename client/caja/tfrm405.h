#pragma once
#include "client/caja/corte.h"
#include "client/caja/corte_reportes.h"
#include "platform/currency.h"
#include "platform/fixedtext.h"
#include "platform/report/reportprovider.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace kadmo {
class DBDateEdit;
class LookupCombo;
} // namespace kadmo

// "Corte de Caja": the cut of one cash box for one day. A cashier cuts his own box; an
// administrator chooses the box and the shift, and the shift's first cashier is cut. A work
// window, freed when it closes.
class TFRM405 : public QWidget, public kadmo::ReportProvider {
    Q_OBJECT
public:
    explicit TFRM405(QWidget* parent = nullptr);
    ~TFRM405() override;

    // ---- the cut
    qint16 Caja = 0;
    kadmo::FixedText<8> Usuario;
    kadmo::Currency ImporteTotal;
    bool Ban = false; // an empty range check shows its message from the second time on

    // ---- controls
    kadmo::DBDateEdit* DateTimePicker1 = nullptr; // "Fecha Corte"
    QLabel* LabelCaja = nullptr;
    kadmo::LookupCombo* DBLookupComboBox1 = nullptr; // "Número de Caja "
    QLabel* LabelTurno = nullptr;
    QComboBox* ComboBox1 = nullptr; // "Turno"
    QPushButton* BitBtn1 = nullptr; // "&Generar"

    caja::corte::ReportesCorte& reportes() { return m_reportes; }
    const caja::corte::RangoNotas& rango() const { return m_rango; }
    // The short name "ENCARGADO DE CAJA" shows.
    QString cajero() const { return m_cajero; }

    static const QString SinMovimientos;
    static const QString SinInformacion;
    static const QString ErrorCorte;

    void FormCreate();
    // Leaving the date box or closing its calendar.
    void DateTimePicker1CloseUp();
    // A box chosen in the look-up (or the look-up left).
    void DBLookupComboBox1CloseUp();
    void ComboBox1Change();
    void RangoDeNotas();
    void BitBtn1Click();

    // ---- ReportProvider: the receipt report
    void previewReport() override;
    bool printerSetup() override;
    const kadmo::ReportPrinterSettings* printerSettings() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    void prepararReportes();
    // Another box chosen: no shift, no cashier, no receipts yet.
    void olvidarTurno();

    caja::corte::ReportesCorte m_reportes;
    caja::corte::RangoNotas m_rango;
    QString m_cajero;
    bool m_enCorte = false;
};

namespace caja {
// The menu's "Corte de Caja" opens the cut window.
void registrarVentanaCorte();
} // namespace caja
