#pragma once
#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QTimer;
class TFRM000;

// The automatic shutdown's countdown: three minutes shown on screen, then the client
// ends. Once started it cannot be stopped; closing the dialog only hides it.
//
// The remaining time is counted against kadmo::Clock from the moment the countdown
// starts, so a tick that comes late (the thread was busy) does not stretch the three
// minutes, and tests move the clock instead of waiting.
class TFRMClose : public QDialog {
    Q_OBJECT
public:
    explicit TFRMClose(TFRM000* main, QWidget* parent = nullptr);

    static constexpr int CuentaRegresivaSegundos = 180;
    static constexpr int EsperaFinalMs = 5000;

    QLabel* Label1 = nullptr; // "Este equipo esta configurado para apagar KADMO en: "
    QLabel* Label2 = nullptr; // remaining time, "hh:mm:ss"
    QLabel* Label3 = nullptr; // "Min." / "Seg."
    QLabel* Label4 = nullptr; // what the open windows would lose, while they hold any
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QTimer* Timer1 = nullptr; // the dialog's own one-second timer

    bool Ban = false;   // the countdown runs
    int FCountDown = 0; // remaining whole seconds

    // How the last five seconds are waited for before the client ends; tests replace it.
    // The default keeps painting but takes no input.
    std::function<void(int msecs)> esperar;

    void FormCreate();
    // What the clock does when the set time comes: the countdown starts at "00:03:00".
    void Iniciar();
    // True once the countdown has reached zero and the client is being ended.
    bool terminando() const { return m_terminando; }

    static QString textoRestante(int segundos); // "hh:mm:ss"

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void terminar();
    // Label4 as the open windows stand now; the dialog grows to show it.
    void mostrarPerdida();

    TFRM000* m_main;
    QDateTime m_fin;
    bool m_terminando = false;
};

extern TFRMClose* FRMClose;
