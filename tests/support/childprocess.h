#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace kadmo::test {

// A helper program of the tests run as a child process that talks in lines: the test
// reads what it prints on its standard output, writes to its standard input, and can
// kill it with SIGKILL by its process id at any moment, as a power cut or the task
// manager would.
class ChildProcess {
public:
    // `program` is a helper built next to the tests (see helperPath) or a full path.
    explicit ChildProcess(const QString& program, const QStringList& arguments = {});
    ~ChildProcess(); // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The helper programs are built into the same folder as the test programs.
    static QString helperPath(const QString& name);

    void setEnvironment(const QString& name, const QString& value);
    bool start(int timeoutMs = 10000);
    qint64 pid() const;
    bool running() const;

    // Waits until the child prints a line that starts with `prefix` and returns it (without
    // the line end); an empty string when the child ends first or the time runs out.
    QString waitForLine(const QString& prefix, int timeoutMs);
    // Every line printed so far.
    QStringList lines() const { return m_lines; }
    // What it wrote on its standard error so far.
    QString errors();
    // Waits until what it wrote on its standard error contains `text`; false when the child
    // ends first or the time runs out.
    bool waitForError(const QString& text, int timeoutMs);

    void send(const QByteArray& bytes);

    // SIGKILL to its process id, then waits until it is gone. True when it was running.
    bool killHard(int timeoutMs = 10000);
    // Waits for it to end by itself.
    bool waitForExit(int timeoutMs);
    // The end as seen after it: killed by a signal, or its exit code.
    bool killedBySignal() const;
    int exitCode() const;

private:
    void readLines();

    std::unique_ptr<QProcess> m_process;
    QString m_program;
    QStringList m_arguments;
    QStringList m_lines;
    int m_consumed = 0; // lines already handed out by waitForLine
    QByteArray m_partial;
    QString m_errors;
};

// The resident memory of this process in bytes, from /proc/self/statm.
qint64 residentBytes();

} // namespace kadmo::test
