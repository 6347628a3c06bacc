#pragma once
#include "platform/currency.h"

#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kadmo {
class DBGrid;
class DatasetModel;
} // namespace kadmo

// "Estado de Cuenta": finds a patient file (typed, or chosen in the list of the files of the
// centre with their balances), shows the patient's names and prints the file's account
// statement with the running balance of each receipt.
class TFRMEstadoCta : public QWidget {
    Q_OBJECT
public:
    explicit TFRMEstadoCta(QWidget* parent = nullptr);

    // Gives the main menu's "Estado de Cuenta" its factory.
    static void registrar();

    QLineEdit* Edit2 = nullptr;  // "Expediente": Enter consults, F5 the list
    QLineEdit* Edit3 = nullptr;  // paternal surname
    QLineEdit* Edit4 = nullptr;  // maternal surname
    QLineEdit* Edit5 = nullptr;  // given names
    QFrame* Panel2 = nullptr;    // the file list, hidden until asked for
    QLineEdit* Filtro = nullptr; // the list's filter row
    kadmo::DBGrid* DBGrid1 = nullptr;
    QPushButton* SpeedButton1 = nullptr; // "Consultar Expedientes F5"
    QPushButton* SpeedButton2 = nullptr; // "Activar Filtro de Busqueda"
    QPushButton* BitBtn1 = nullptr;      // "&Imprimir Estado de Cuenta"
    QPushButton* BitBtn2 = nullptr;      // "&Saldos por Centro"
    QPushButton* BitBtn3 = nullptr;      // "&Cerrar Ventana"

    // The running balance of the receipt group being printed.
    kadmo::Currency SaldoFinal;
    // The filter row is on.
    bool filtroActivo() const { return m_filtro; }

public slots:
    void FormActivate();
    void SpeedButton1Click(); // the list: shown, or hidden when it is shown
    void SpeedButton2Click(); // the filter row on and off
    void BitBtn1Click();      // print
    void BitBtn2Click();      // "&Saldos por Centro"
    void Edit2KeyEnter();     // the consult
    // The list's current file into the box; `cerrar` also hides the list. Then the consult.
    void elegirExpediente(bool cerrar);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    void lista(const QString& seccion, const QString& clave);
    void mostrarLista(bool visible);
    void aplicarFiltro(const QString& texto);
    void iconos();
    // Runs `f`; a database error is told to the user with `texto`. False then.
    bool protegido(const std::function<void()>& f, const QString& texto);

    kadmo::DatasetModel* m_modelo = nullptr;
    bool m_filtro = false;
    bool m_mostrada = false;
    bool m_primeraActivacion = false;
    int m_propios = 0; // boxes and previews of the window's own are up
};
