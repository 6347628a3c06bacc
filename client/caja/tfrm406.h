#pragma once
#include "platform/currency.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kadmo {
class DBGrid;
class Dataset;
} // namespace kadmo

namespace caja {
struct ResultadoRegistro;
}

// "Abono a Cuenta": a payment against an open advance account of a patient file. The
// cashier finds the file (typed, or chosen in the list of the centre's files with accounts),
// picks one of its advances with a balance, types the amount and how it is paid; the
// payment is registered as a note of the box ("ABONO A CUENTA") with its payment row and
// statement credit, the advance's balance is reduced, the receipt prints and the window
// starts over.
class TFRM406 : public QWidget {
    Q_OBJECT
public:
    explicit TFRM406(QWidget* parent = nullptr);
    ~TFRM406() override;

    // Gives the main menu's "Registrar Abono a Cuenta" its factory.
    static void registrar();

    // The messages the window shows.
    static const QString kSinAnticipos;    // "%1": the file
    static const QString kSinExpediente;   // the file box is empty or the file is unknown
    static const QString kSinAnticipo;     // no advance chosen
    static const QString kImporteInvalido; // not a number or not above 0
    static const QString kImporteMayor;    // "%1" amount, "%2" balance
    static const QString kPagoInsuficiente;
    static const QString kTarjetaMayor;
    static const QString kPagoInvalido; // a negative or unreadable cash or card amount
    static const QString kConfirmar;    // "¿La Información es Correcta?"

    QLineEdit* Edit1 = nullptr;          // "Nota": the box's next note (read only)
    QLineEdit* Edit2 = nullptr;          // "Expediente": Enter consults, F5 the list
    QLineEdit* Edit3 = nullptr;          // paternal surname
    QLineEdit* Edit4 = nullptr;          // maternal surname
    QLineEdit* Edit5 = nullptr;          // given names
    QPushButton* SpeedButton1 = nullptr; // "Consultar Expedientes F5"
    QFrame* Panel2 = nullptr;            // the file list, hidden until asked for
    kadmo::DBGrid* DBGrid2 = nullptr;    // the centre's files with accounts
    kadmo::DBGrid* DBGrid1 = nullptr;    // the file's open advances
    QLineEdit* CEdit1 = nullptr;         // "Importe del Abono"
    QLineEdit* CEdit2 = nullptr;         // "Efectivo"
    QLineEdit* CEdit3 = nullptr;         // "Tarjeta"
    QComboBox* ComboBox1 = nullptr;      // card kind: "Débito", "Crédito"
    QLabel* Label1 = nullptr;            // "Saldo después del abono"
    QLabel* Label2 = nullptr;            // "Cambio"
    QPushButton* BitBtn1 = nullptr;      // "&Registrar"
    QPushButton* BitBtn3 = nullptr;      // "&Cerrar Ventana"

    // The advances listed for the file (KDSALDOSXEXPEDIENTE, every open one).
    kadmo::Dataset* anticipos() const { return m_anticipos.get(); }

public slots:
    void Limpiar();       // the window starts over with the box's next note
    void Edit2KeyEnter(); // the file's names and open advances
    void SpeedButton1Click();
    void BitBtn1Click(); // "&Registrar"
    void elegirExpediente();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    void recalcular();
    // The balance of the advance chosen in the list; nothing while none is.
    std::optional<kadmo::Currency> saldoElegido() const;
    // The amount typed is above 0 and within that balance; otherwise the user is told so and
    // the box keeps the focus.
    bool abonoAdmitido();
    void aviso(const QString& texto, QWidget* foco);

    std::unique_ptr<kadmo::Dataset> m_anticipos;
    QString m_expediente; // the file consulted, as the database has it
    int m_nota = 0;
    bool m_mostrada = false;
};
