/*
 * Runs a helper program through QProcess and turns its output into lines a test can wait for. The
 * waiting calls, errors() and a kill all drain both pipes through readLines(), which appends to
 * m_lines and m_errors; lines() only returns what an earlier drain stored. waitForLine() moves
 * m_consumed along m_lines, so successive waits must follow the order in which the child prints.
 * residentBytes() stands apart and measures the calling process.
 */
#include "childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kadmo::test {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments)
    : m_process(std::make_unique<QProcess>()), m_program(program), m_arguments(arguments)
{
    m_process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
}

ChildProcess::~ChildProcess()
{
    if (running())
        killHard(5000);
}

QString ChildProcess::helperPath(const QString& name)
{
    const QByteArray bin = qgetenv("KADMO_BIN_DIR");
    const QString dir = bin.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(bin);
    const QString path = QDir(dir).filePath(name);
    // The fallback path is returned without a check, so a helper missing from both folders shows
    // up as a failed start().
    return QFileInfo::exists(path) ? path : QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void ChildProcess::setEnvironment(const QString& name, const QString& value)
{
    // processEnvironment() gives a copy, so it has to be set back, and only a later start() picks
    // it up.
    QProcessEnvironment env = m_process->processEnvironment();
    env.insert(name, value);
    m_process->setProcessEnvironment(env);
}

bool ChildProcess::start(int timeoutMs)
{
    const QString program = QFileInfo(m_program).isAbsolute() ? m_program : helperPath(m_program);
    m_process->start(program, m_arguments);
    return m_process->waitForStarted(timeoutMs);
}

qint64 ChildProcess::pid() const { return m_process->processId(); }

bool ChildProcess::running() const { return m_process->state() != QProcess::NotRunning; }

void ChildProcess::readLines()
{
    // A read can end mid-line: "LIS" stays in m_partial until "TO\n" arrives, and only then is
    // "LISTO" added.
    m_partial += m_process->readAllStandardOutput();
    qsizetype at;
    while ((at = m_partial.indexOf('\n')) >= 0) {
        QByteArray line = m_partial.left(at);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines << QString::fromUtf8(line);
        m_partial.remove(0, at + 1);
    }
    m_errors += QString::fromUtf8(m_process->readAllStandardError());
}

QString ChildProcess::waitForLine(const QString& prefix, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        readLines();
        while (m_consumed < m_lines.size()) {
            // Lines that don't match are consumed too; a later wait won't see them, though lines()
            // still has them.
            const QString line = m_lines.at(m_consumed++);
            if (line.startsWith(prefix))
                return line;
        }
        if (!running() || t.elapsed() >= timeoutMs) {
            // The child may have printed its last lines after the read above and then ended, so
            // drain once more before giving up.
            readLines();
            while (m_consumed < m_lines.size()) {
                const QString line = m_lines.at(m_consumed++);
                if (line.startsWith(prefix))
                    return line;
            }
            return {};
        }
        m_process->waitForReadyRead(int(std::min<qint64>(100, timeoutMs - t.elapsed() + 1)));
    }
}

QString ChildProcess::errors()
{
    readLines();
    return m_errors;
}

bool ChildProcess::waitForError(const QString& text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        readLines();
        if (m_errors.contains(text))
            return true;
        if (!running() || t.elapsed() >= timeoutMs) {
            readLines();
            return m_errors.contains(text);
        }
        // This wakes early for standard output only, so the 100 ms cap bounds how long new error
        // text goes unnoticed.
        m_process->waitForReadyRead(int(std::min<qint64>(100, timeoutMs - t.elapsed() + 1)));
    }
}

void ChildProcess::send(const QByteArray& bytes)
{
    m_process->write(bytes);
    m_process->waitForBytesWritten(5000);
}

bool ChildProcess::killHard(int timeoutMs)
{
    if (!running())
        return false;
    const qint64 p = pid();
    // A pid of 0 would make kill() signal the test's own process group.
    if (p > 0)
        ::kill(pid_t(p), SIGKILL);
    m_process->waitForFinished(timeoutMs);
    readLines();
    return true;
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    const bool ended = m_process->waitForFinished(timeoutMs);
    readLines();
    // waitForFinished() also returns false when the process had already ended, hence the second
    // check.
    return ended || !running();
}

bool ChildProcess::killedBySignal() const { return m_process->exitStatus() == QProcess::CrashExit; }

int ChildProcess::exitCode() const { return m_process->exitCode(); }

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    if (parts.size() < 2)
        return -1;
    // The second field counts resident pages: 2500 pages of 4096 bytes give 10240000.
    return parts.at(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
}

} // namespace kadmo::test
