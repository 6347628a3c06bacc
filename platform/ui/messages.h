#pragma once
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace kadmo {

// The one way any code shows a message box. Every box of the system goes through here so
// that tests can answer the questions and read what a user would have seen.
class Messages {
public:
    enum class Kind { Information, Warning, Error, Question };

    // One box as it was shown.
    struct Shown {
        Kind kind = Kind::Information;
        QString caption;
        QString text;
        bool answer = true; // the answer given to a question; true for the other kinds
        QString details;    // what a failure box keeps behind "Mostrar detalles..."
        // A question on which Enter answers No.
        bool defaultNo = false;
    };

    static void information(const QString& text, const QString& caption = QStringLiteral("Información"));
    static void warning(const QString& text, const QString& caption = QStringLiteral("Advertencia"));
    static void error(const QString& text, const QString& caption = QStringLiteral("Error"));
    // What a failure box adds when the details say a row was held by an interrupted commit.
    static const QString kInLimbo;
    // What it adds when the details say the database's disk is full (DbError::saysDiskFull),
    // unless its text already says so.
    static const QString kDiskFull;
    // A failure the user must know of, by the one rule for errors from below (the database,
    // the disk, the printer): `text` is the Spanish sentence the user reads — the system's own
    // message, or what failed and that nothing was saved —, `details` the driver's or the
    // system's own words, which go to the log and behind the box's "details" button, never
    // into its main text.
    // `kind` keeps the icon a message was given where it has one of its own (a warning).
    static void failure(const QString& text, const QString& details, const QString& caption = QStringLiteral("Error"),
                        Kind kind = Kind::Error);
    // Yes/No; true for Yes. Enter answers Yes.
    static bool question(const QString& text, const QString& caption = QStringLiteral("Confirmación"));
    // Yes/No where Enter answers No: for a question whose Yes throws away what the user typed,
    // so that a key pressed out of habit keeps the work.
    static bool questionNo(const QString& text, const QString& caption = QStringLiteral("Confirmación"));

    // While a script is alive no real box is shown: every box is recorded, and each question
    // takes the next scripted answer. A question with no answer left is answered No, recorded,
    // and flagged (unanswered()), so a test that forgot an answer fails instead of hanging.
    // Scripts nest; the innermost one answers.
    class Script {
    public:
        Script();
        Script(std::initializer_list<bool> answers);
        ~Script();
        Script(const Script&) = delete;
        Script& operator=(const Script&) = delete;

        void answer(bool yes); // queue one more answer
        // Queue the answer of a user who just presses Enter: the question's default button.
        void pressEnter();
        const QList<Shown>& shown() const { return m_shown; }
        int count() const { return int(m_shown.size()); }
        const Shown& last() const { return m_shown.last(); }
        QStringList texts() const;
        // Number of questions asked with no answer left in the queue.
        int unanswered() const { return m_unanswered; }
        // Answers queued but never asked for.
        int remaining() const { return int(m_answers.size()); }
        void clear();
        // Runs while each box is up, once it is recorded: where a test stands in for what a real
        // modal box does to the window under it (it takes the keyboard, the event loop runs).
        void whileShown(std::function<void(const Shown&)> f) { m_whileShown = std::move(f); }

    private:
        friend class Messages;
        std::deque<std::optional<bool>> m_answers; // empty: the default button
        QList<Shown> m_shown;
        int m_unanswered = 0;
        Script* m_outer = nullptr;
        std::function<void(const Shown&)> m_whileShown;
    };

    // Boxes that could not be shown because no script was installed on a display-less
    // platform (offscreen): they would block forever. Each one is also logged as a warning.
    static int unscriptedCount();
    static void resetUnscripted();

    // The real box of a message, not yet shown: what show() runs when no script is alive. A
    // box whose text asks to press any key to continue closes on any key, as it says.
    static QMessageBox* crearCaja(Kind kind, const QString& caption, const QString& text, const QString& details = {},
                                  QWidget* parent = nullptr, bool defaultNo = false);

private:
    static bool show(Kind kind, const QString& caption, const QString& text, const QString& details = {},
                     bool defaultNo = false);
};

} // namespace kadmo
