#pragma once
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

class QTimer;
class TFRM000;
class TFRMClose;

namespace kadmo::shell {

// When the automatic shutdown starts. The clock ticks about once a second, but a tick
// can come late (the thread was busy with the network, a long loop, a modal wait), so the
// set time is caught when it falls between the previous tick and this one, not only on
// the exact second; and the shutdown starts at most once for each day's set time.
class ApagadoAutomatico {
public:
    // The moment the clock starts: the first tick covers the time since then.
    void empezar(const QDateTime& ahora);
    // One tick at `ahora`; `activo` is the live "Apagar sistema." switch and `hora` the
    // set time (ignored while off or invalid). True when the countdown must start.
    bool tick(const QDateTime& ahora, bool activo, const QTime& hora);

    QDate ultimoDia() const { return m_ultimoDia; }

private:
    QDateTime m_anterior; // previous tick, to the second
    QDate m_ultimoDia;    // the day whose set time started a shutdown
};

// The consultation start: true when [Equipo] consulta is not "N" (a missing key counts as
// on) and both [Equipo] usuario and [Equipo] pass hold something.
bool esInicioDeConsulta(const QString& consulta, const QString& usuario, const QString& pass);

// Panel 6 of the status bar: three blanks and the time as "HH:mm:ss".
QString textoReloj(const QTime& hora);

} // namespace kadmo::shell

// The main window's two timers. Timer2 fires once, five seconds after the message loop
// starts: the splash goes and the first login begins. Timer1 ticks every second for the
// whole run: the clock in the status bar and the automatic shutdown.
//
// The login itself belongs to the login dialog; start-up hands it over through the hooks.
class Temporizadores : public QObject {
    Q_OBJECT
public:
    explicit Temporizadores(TFRM000* main);

    static constexpr int IntervaloInicioMs = 5000;
    static constexpr int IntervaloRelojMs = 1000;

    QTimer* Timer1 = nullptr; // clock, 1000 ms
    QTimer* Timer2 = nullptr; // start, 5000 ms, single shot; null once it has fired

    // Logs the consultation user in without showing the login dialog; true when the
    // login succeeded. The user name and password are those of [Equipo].
    std::function<bool(const QString& usuario, const QString& pass)> loginConsulta;
    // Shows the login dialog modally.
    std::function<void()> mostrarAcceso;
    // The countdown dialog; FRMClose unless a test gives another.
    std::function<TFRMClose*()> dialogoCierre;

    // Starts both timers; start-up calls it just before the message loop, so the five
    // seconds count from the loop.
    void iniciar();

    const kadmo::shell::ApagadoAutomatico& apagado() const { return m_apagado; }

public slots:
    void Timer2Timer();
    void Timer1Timer();

private:
    void iniciarCuentaRegresiva();
    QTime horaDeApagado();

    TFRM000* m_main;
    kadmo::shell::ApagadoAutomatico m_apagado;
    bool m_inicioHecho = false;
    QString m_horaInvalidaAvisada;
    bool m_avisoHoraInvalida = false;
};
