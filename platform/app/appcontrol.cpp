#include "platform/app/appcontrol.h"

#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

namespace kadmo {

namespace {
struct State {
    bool terminated = false;
    int code = 0;
    bool inLoop = false;
    AppControl::StartHook startHook;
};

State& state()
{
    static State s;
    return s;
}

// Closes every descriptor from `desde` up to `hasta`, both included; only what a child
// between fork and exec may call.
void cerrarDesde(int desde, int hasta, int limite)
{
    if (desde > hasta)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(desde), unsigned(hasta), 0u) == 0)
        return;
#endif
    for (int fd = desde; fd <= hasta && fd < limite; ++fd)
        ::close(fd);
}

// fork, a second fork so that the program is no child of ours, and exec. The engine opens
// its database and lock files without close-on-exec: a program that inherited them would
// hold this process's locks and make its own attachments fail ("Database already opened
// with engine instance, incompatible with current"). Whether the exec went through comes
// back through a pipe that the exec closes.
bool empezarLimpio(const QString& program, const QStringList& arguments)
{
    const QByteArray ruta = QFile::encodeName(program);
    std::vector<QByteArray> textos{ruta};
    for (const QString& a : arguments)
        textos.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const bool buscar = !ruta.contains('/');
    rlimit lim{};
    const int limite = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                           ? int(qMin<rlim_t>(lim.rlim_cur, 1 << 20))
                           : 1 << 16;

    int aviso[2];
    if (::pipe2(aviso, O_CLOEXEC) != 0)
        return false;
    const pid_t hijo = ::fork();
    if (hijo < 0) {
        ::close(aviso[0]);
        ::close(aviso[1]);
        return false;
    }
    if (hijo == 0) {
        ::setsid();
        const pid_t nieto = ::fork();
        if (nieto != 0)
            ::_exit(nieto < 0 ? 1 : 0);
        sigset_t ninguna;
        sigemptyset(&ninguna);
        ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        cerrarDesde(3, aviso[1] - 1, limite);
        cerrarDesde(aviso[1] + 1, INT_MAX, limite);
        if (buscar)
            ::execvp(argv[0], argv.data());
        else
            ::execv(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] const ssize_t n = ::write(aviso[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(aviso[1]);
    int estado = 0;
    while (::waitpid(hijo, &estado, 0) < 0 && errno == EINTR) {
    }
    int fallo = 0;
    ssize_t n;
    while ((n = ::read(aviso[0], &fallo, sizeof fallo)) < 0 && errno == EINTR) {
    }
    ::close(aviso[0]);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return false;
    if (n > 0) {
        qWarning("No se pudo iniciar %s: %s", ruta.constData(), std::strerror(fallo));
        return false;
    }
    return true;
}
} // namespace

void AppControl::terminate(int code)
{
    State& s = state();
    if (!s.terminated) {
        s.terminated = true;
        s.code = code;
    }
    if (s.inLoop) {
        // Leaves every running loop, the main one and any modal one inside it, without
        // sending close events: the exit confirmation is not asked.
        QCoreApplication::exit(s.code);
    } else {
        // Before the main loop only dialogs opened through Modal can be running.
        Modal::rejectAll();
    }
}

bool AppControl::terminated() { return state().terminated; }
int AppControl::exitCode() { return state().code; }

int AppControl::exec()
{
    State& s = state();
    if (s.terminated)
        return s.code;
    s.inLoop = true;
    const int result = QCoreApplication::exec();
    s.inLoop = false;
    return s.terminated ? s.code : result;
}

bool AppControl::startProgram(const QString& program, const QStringList& arguments)
{
    if (state().startHook)
        return state().startHook(program, arguments);
    return empezarLimpio(program, arguments);
}

bool AppControl::openExternal(const QUrl& url)
{
    // Qt's own opener passes this process's descriptors on to the desktop's program.
    const QString abridor = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (abridor.isEmpty())
        return QDesktopServices::openUrl(url);
    return startProgram(abridor, {url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded())});
}

void AppControl::setStartHook(StartHook hook) { state().startHook = std::move(hook); }

AppControl::StartRecorder::StartRecorder(bool result) : m_previous(state().startHook)
{
    state().startHook = [this, result](const QString& program, const QStringList& arguments) {
        m_calls.append(Call{program, arguments});
        return result;
    };
}

AppControl::StartRecorder::~StartRecorder() { state().startHook = m_previous; }

void AppControl::reset()
{
    State& s = state();
    s.terminated = false;
    s.code = 0;
}

} // namespace kadmo
