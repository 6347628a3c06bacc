#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace kadmo {

// Ending the program and starting other programs.
//
// terminate() ends the program from anywhere: before the main loop runs (a start-up check
// that fails) it only sets a flag, and exec() then returns at once instead of entering the
// loop; while the loop runs it quits it. It never passes through the main window's exit
// confirmation. Code that could open a further modal dialog after a terminate checks
// terminated() first (Modal::exec does so itself).
class AppControl {
public:
    static void terminate(int code = 0);
    static bool terminated();
    static int exitCode();

    // What main() calls instead of app.exec().
    static int exec();

    // Starts a program detached from this one; false when it could not be started. The
    // program starts clean: it inherits standard input, output and error and nothing else
    // (the database engine's files and locks stay with this process), no blocked or ignored
    // signal, and a session of its own, so it outlives this program.
    static bool startProgram(const QString& program, const QStringList& arguments = {});

    // Opens a document or an address with the desktop's program for it (xdg-open), started
    // as startProgram starts a program; false when there is none or it could not start.
    static bool openExternal(const QUrl& url);

    // Tests: record instead of starting; the hook's result is startProgram's result.
    using StartHook = std::function<bool(const QString& program, const QStringList& arguments)>;
    class StartRecorder {
    public:
        explicit StartRecorder(bool result = true);
        ~StartRecorder();
        StartRecorder(const StartRecorder&) = delete;
        StartRecorder& operator=(const StartRecorder&) = delete;
        struct Call {
            QString program;
            QStringList arguments;
        };
        const QList<Call>& calls() const { return m_calls; }

    private:
        QList<Call> m_calls;
        StartHook m_previous;
    };
    static void setStartHook(StartHook hook);

    // Tests: forget an earlier terminate().
    static void reset();
};

} // namespace kadmo
