#pragma once
#include "client/catalogos/catalogo.h"
#include "platform/currency.h"

#include <QDate>

// "Tipo de Cambio": the history of the dollar exchange rate, one rate per date. Every change
// publishes the newest rate: the control row the payment forms read, the login's rate and,
// for cashiers and administrators, the main window's rate displays.
class TFRM111 : public catalogos::TCatalogo {
    Q_OBJECT
public:
    explicit TFRM111(QWidget* parent = nullptr);

    static const QString TipoDuplicado; // "Este Tipo de cambio ya existe para esta fecha, ..."
    static const QString NoEsNumero;    // a rate typed that is no number ("-")
    // Asked before a new rate dated before the newest one is saved: it will be the one in force.
    static QString avisoFechaPasada(const QDate& fecha, kadmo::Currency tipo, const QDate& fechaVigente,
                                    kadmo::Currency vigente);

    QVariant Consec;          // the row the list is put back on
    kadmo::Currency Tipo_Cam; // its rate, to four decimals

    // The newest rate into the control row and the login context (and the displays): false
    // when it could not be done (the user has been told).
    static bool publicar();

    // The history has no report: the preview and printer commands do nothing here.
    void previewReport() override {}
    bool printerSetup() override { return false; }

protected:
    kadmo::Dataset* lista() const override;
    QList<catalogos::Columna> columnas() const override;
    void abrir() override;
    QString campoLlave() const override { return QStringLiteral("CONSEC"); }
    void nuevaFila(kadmo::Dataset& fila) override;
    QString columnaAlInsertar() const override { return QStringLiteral("TIPO_CAM"); }
    QString columnaAlEditar() const override { return QStringLiteral("TIPO_CAM"); }
    Paso alEnter(const QString& campo) override;
    bool puedeGrabar() override;
    bool llaveVacia() override { return false; }
    void trasGrabar() override;
    void trasBorrar() override;
    void ubicar() override;
    void construirReporte(kadmo::Report& report) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a refused rate the keyboard is back in the rate's cell, its editor open (with the
    // text refused, when it never reached the row), once the message box is gone.
    void reescribirTipo(const QString& tecleado = QString());
    // A new row dated before the newest rate becomes the rate in force all the same (the
    // newest row is the last one entered): the administrator says so knowingly. False: not
    // saved, the row stays in edit.
    bool confirmarFechaPasada();
    // The row's date already has another rate.
    bool fechaOcupada();
    // The row's key and rate; false when the rate is past what an amount holds.
    bool recordar();
};
