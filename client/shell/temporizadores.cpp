#include "client/shell/temporizadores.h"

#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrmclose.h"
#include "client/shell/tfrminicio.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/settings.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

namespace kadmo::shell {

namespace {
QDateTime alSegundo(const QDateTime& t)
{
    const QTime h = t.time();
    return QDateTime(t.date(), QTime(h.hour(), h.minute(), h.second()));
}
} // namespace

void ApagadoAutomatico::empezar(const QDateTime& ahora) { m_anterior = alSegundo(ahora); }

bool ApagadoAutomatico::tick(const QDateTime& momento, bool activo, const QTime& hora)
{
    const QDateTime ahora = alSegundo(momento);
    // Without an earlier tick only this very second counts.
    const QDateTime desde = m_anterior.isValid() ? m_anterior : ahora.addSecs(-1);
    m_anterior = ahora;
    if (!activo || !hora.isValid() || ahora <= desde)
        return false; // off, no time, or the clock was set back: nothing was crossed
    const QTime h(hora.hour(), hora.minute(), hora.second());
    // The set time of today, or of yesterday when the gap runs over midnight.
    for (const QDate& dia : {ahora.date(), ahora.date().addDays(-1)}) {
        if (dia == m_ultimoDia)
            continue;
        const QDateTime momentoFijado(dia, h);
        if (desde < momentoFijado && momentoFijado <= ahora) {
            m_ultimoDia = dia;
            return true;
        }
    }
    return false;
}

bool esInicioDeConsulta(const QString& consulta, const QString& usuario, const QString& pass)
{
    return consulta != QLatin1String("N") && !usuario.isEmpty() && !pass.isEmpty();
}

QString textoReloj(const QTime& hora) { return QStringLiteral("   ") + hora.toString(QStringLiteral("HH:mm:ss")); }

} // namespace kadmo::shell

namespace {
const QString Equipo = QStringLiteral("Equipo");
} // namespace

Temporizadores::Temporizadores(TFRM000* main) : QObject(main), m_main(main)
{
    setObjectName(QStringLiteral("Temporizadores"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(IntervaloRelojMs);
    connect(Timer1, &QTimer::timeout, this, &Temporizadores::Timer1Timer);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(IntervaloInicioMs);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &Temporizadores::Timer2Timer);
}

void Temporizadores::iniciar()
{
    m_apagado.empezar(kadmo::Clock::now());
    Timer1->start();
    if (Timer2)
        Timer2->start();
}

void Temporizadores::Timer2Timer()
{
    if (m_inicioHecho)
        return;
    m_inicioHecho = true;

    delete FRMInicio;
    FRMInicio = nullptr;
    if (Timer2) {
        Timer2->stop();
        Timer2->deleteLater(); // we may be inside its own signal
        Timer2 = nullptr;
    }

    const kadmo::IniFile* ini = m_main ? m_main->Ini0.get() : nullptr;
    const QString consulta = ini ? ini->readString(Equipo, QStringLiteral("consulta")) : QString();
    const QString usuario = ini ? ini->readString(Equipo, QStringLiteral("usuario")) : QString();
    const QString pass = ini ? ini->readString(Equipo, QStringLiteral("pass")) : QString();
    if (kadmo::shell::esInicioDeConsulta(consulta, usuario, pass) && loginConsulta) {
        if (loginConsulta(usuario, pass)) {
            // Straight into the patient look-up, when this user may consult files.
            QAction* f1 = m_main ? m_main->item(QStringLiteral("F1")) : nullptr;
            if (f1 && f1->isEnabled())
                f1->trigger();
            return;
        }
    }
    if (mostrarAcceso)
        mostrarAcceso();
}

QTime Temporizadores::horaDeApagado()
{
    const kadmo::IniFile* ini = m_main ? m_main->Ini0.get() : nullptr;
    const QString texto
        = ini ? ini->readString(Equipo, QStringLiteral("hora")) : liveSettings().text(Equipo, QStringLiteral("hora"));
    const QTime hora = kadmo::settings::toTime(texto);
    if (!hora.isValid()) {
        // A hand-edited value: said once (for each bad value), and the shutdown waits
        // for a valid time; the clock goes on.
        if (!m_avisoHoraInvalida || texto != m_horaInvalidaAvisada) {
            m_avisoHoraInvalida = true;
            m_horaInvalidaAvisada = texto;
            const QString aviso = QStringLiteral("La hora de apagado automático de este equipo no es una hora "
                                                 "válida: \"%1\".\nKADMO no se apagará automáticamente hasta que "
                                                 "se corrija en el Panel de Control.")
                                      .arg(texto);
            // Not from inside the tick: the clock keeps running while the box is open.
            QTimer::singleShot(0, this, [aviso] { kadmo::Messages::warning(aviso); });
        }
    }
    return hora;
}

void Temporizadores::Timer1Timer()
{
    const QDateTime ahora = kadmo::Clock::now();
    if (m_main && m_main->StatusBar1)
        m_main->StatusBar1->setPanelText(6, kadmo::shell::textoReloj(ahora.time()));

    const bool activo = liveSettings().flag(Equipo, QStringLiteral("apagar"));
    const QTime hora = activo ? horaDeApagado() : QTime();
    if (m_apagado.tick(ahora, activo, hora))
        iniciarCuentaRegresiva();
}

void Temporizadores::iniciarCuentaRegresiva()
{
    TFRMClose* dialogo = dialogoCierre ? dialogoCierre() : FRMClose;
    if (!dialogo || dialogo->Ban || kadmo::AppControl::terminated())
        return;
    dialogo->Iniciar();
    // Shown from the event loop rather than from inside this tick: a timer does not fire
    // again while its own handler runs, and the clock must keep going under the dialog.
    QPointer<TFRMClose> d(dialogo);
    QTimer::singleShot(0, this, [d] {
        if (d && !d->isVisible())
            kadmo::Modal::exec(d);
    });
}
