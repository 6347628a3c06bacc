#pragma once
#include "client/caja/corte.h"
#include "platform/currency.h"
#include "platform/report/report.h"

#include <QDate>
#include <QString>

#include <memory>

// The three reports of the cash cut, over the work rows the cut left: the receipts
// ("Relación de Recibos"), the summary ("R E S U M E N") and the bank cut.
namespace caja::corte {

// What the reports print besides the work rows.
struct DatosReportes {
    QDate fecha;
    int caja = 0;
    QString usuario;              // whose receipts were cut
    RangoNotas rango;             // the receipts of the cut
    kadmo::Currency importeTotal; // "SALDO FINAL DEL CORTE"
    QString cajero;               // "ENCARGADO DE CAJA": the cut cashier's short name
    QString nombreCortoLogin;     // the logged-in user's short name (the bank cut's footer)
    bool gubernamental = false;   // [Contabilidad] gubernamental
    bool mayuscula = false;       // [Cliente] maysucula "S": header texts in capitals, accents stripped
};

class ReportesCorte {
public:
    ReportesCorte();
    ~ReportesCorte();
    ReportesCorte(const ReportesCorte&) = delete;
    ReportesCorte& operator=(const ReportesCorte&) = delete;

    // Takes the cut's texts and reads the reports' data again. Throws kadmo::DbError.
    void preparar(const DatosReportes& datos);
    const DatosReportes& datos() const { return m_datos; }

    kadmo::Report& recibos() { return *m_recibos; }
    kadmo::Report& resumen() { return *m_resumen; }
    kadmo::Report& bancario() { return *m_bancario; }

    // Every report prints on this printer (empty: the system's default).
    void setImpresora(const QString& nombre);

private:
    void construirRecibos();
    void construirResumen();
    void construirBancario();

    DatosReportes m_datos;
    kadmo::Currency m_anticipo;   // "- Pago con anticipo"
    kadmo::Currency m_canceladas; // the cancelled receipts' amounts, which no total counts
    QString m_canceladasDespues;  // the receipts cancelled after the day of the cut, and when
    std::unique_ptr<kadmo::Report> m_recibos;
    std::unique_ptr<kadmo::Report> m_resumen;
    std::unique_ptr<kadmo::Report> m_bancario;
};

} // namespace caja::corte
