#include "platform/ui/messages.h"

#include "platform/data/dberror.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace kadmo {

namespace {
Messages::Script*& currentScript()
{
    static Messages::Script* s = nullptr;
    return s;
}

int& unscripted()
{
    static int n = 0;
    return n;
}

bool displayLess()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

const char* kindName(Messages::Kind kind)
{
    switch (kind) {
    case Messages::Kind::Information:
        return "information";
    case Messages::Kind::Warning:
        return "warning";
    case Messages::Kind::Error:
        return "error";
    case Messages::Kind::Question:
        return "question";
    }
    return "?";
}
} // namespace

Messages::Script::Script() : m_outer(currentScript()) { currentScript() = this; }

Messages::Script::Script(std::initializer_list<bool> answers)
    : m_answers(answers.begin(), answers.end()), m_outer(currentScript())
{
    currentScript() = this;
}

Messages::Script::~Script()
{
    // Scripts are scoped objects, so they end in the reverse order they began.
    currentScript() = m_outer;
}

void Messages::Script::answer(bool yes) { m_answers.push_back(yes); }
void Messages::Script::pressEnter() { m_answers.push_back(std::nullopt); }

QStringList Messages::Script::texts() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << s.text;
    return out;
}

void Messages::Script::clear()
{
    m_shown.clear();
    m_unanswered = 0;
}

int Messages::unscriptedCount() { return unscripted(); }
void Messages::resetUnscripted() { unscripted() = 0; }

void Messages::information(const QString& text, const QString& caption) { show(Kind::Information, caption, text); }
void Messages::warning(const QString& text, const QString& caption) { show(Kind::Warning, caption, text); }
void Messages::error(const QString& text, const QString& caption) { show(Kind::Error, caption, text); }
bool Messages::question(const QString& text, const QString& caption) { return show(Kind::Question, caption, text); }
bool Messages::questionNo(const QString& text, const QString& caption)
{
    return show(Kind::Question, caption, text, {}, true);
}

const QString Messages::kInLimbo
    = QStringLiteral("Los datos pertenecen a una operación que se interrumpió al confirmarse y aún no se resuelve; "
                     "se resuelve al reiniciar el sistema o al verificar los recibos incompletos.");

const QString Messages::kDiskFull = QStringLiteral(
    "El disco de la base de datos está lleno: avise al administrador para que libere espacio y vuelva a intentarlo.");

void Messages::failure(const QString& text, const QString& details, const QString& caption, Kind kind)
{
    if (details.isEmpty())
        qWarning("%s", qPrintable(text));
    else
        qWarning("%s [%s]", qPrintable(text), qPrintable(details));
    QString shown = text;
    // The engine's words for a row of a transaction left between the two phases of its commit
    // by a process that died: the user learns why and what frees it.
    if (details.contains(QLatin1String("stuck in limbo")) && !text.contains(kInLimbo))
        shown += QLatin1Char('\n') + kInLimbo;
    // A write the engine could not do for lack of space fails the same way wherever it is
    // tried: the user learns that it is the disk, and that freeing space is what helps.
    if (DbError::saysDiskFull(details)
        && !text.contains(QStringLiteral("disco de la base de datos está lleno"), Qt::CaseInsensitive))
        shown += QLatin1Char('\n') + kDiskFull;
    show(kind == Kind::Question ? Kind::Error : kind, caption, shown, details);
}

bool Messages::show(Kind kind, const QString& caption, const QString& text, const QString& details, bool defaultNo)
{
    if (Script* script = currentScript()) {
        Shown shown{kind, caption, text, true, details, kind == Kind::Question && defaultNo};
        if (kind == Kind::Question) {
            if (script->m_answers.empty()) {
                ++script->m_unanswered;
                shown.answer = false;
                qWarning("Messages: pregunta sin respuesta en el guion: %s", qPrintable(text));
            } else {
                shown.answer = script->m_answers.front().value_or(!shown.defaultNo);
                script->m_answers.pop_front();
            }
        }
        script->m_shown.append(shown);
        if (const auto whileShown = script->m_whileShown)
            whileShown(shown);
        return shown.answer;
    }

    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || displayLess()) {
        // Nobody could ever answer this box: record it and go on rather than block forever.
        ++unscripted();
        qWarning("Messages: caja sin guion (%s) «%s»: %s", kindName(kind), qPrintable(caption), qPrintable(text));
        return false;
    }

    QPointer<QMessageBox> box = crearCaja(kind, caption, text, details, QApplication::activeWindow(), defaultNo);
    Modal::runReal(box);
    bool result = true;
    if (box) {
        if (kind == Kind::Question)
            result = box->clickedButton() == box->button(QMessageBox::Yes);
        delete box;
    } else if (kind == Kind::Question) {
        result = false;
    }
    return result;
}

namespace {

// "presione cualquier tecla para continuar": any key the user presses closes the box, and
// goes no further (a letter does not land in the window below).
class CualquierTecla : public QObject {
public:
    explicit CualquierTecla(QMessageBox* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != m_box)
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_unknown:
            return false;
        default:
            break;
        }
        // A key held down from before the box opened does not close it.
        if (k->isAutoRepeat())
            return true;
        m_box->done(QMessageBox::Ok);
        return true;
    }

private:
    QMessageBox* m_box;
};

} // namespace

QMessageBox* Messages::crearCaja(Kind kind, const QString& caption, const QString& text, const QString& details,
                                 QWidget* parent, bool defaultNo)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    auto* box = new QMessageBox(icon, caption, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!details.isEmpty())
        box->setDetailedText(details);
    if (kind == Kind::Question)
        box->setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    if (kind != Kind::Question && text.contains(QLatin1String("cualquier tecla"), Qt::CaseInsensitive))
        // On the application: the key reaches whichever of the box's widgets has the focus.
        QCoreApplication::instance()->installEventFilter(new CualquierTecla(box));
    return box;
}

} // namespace kadmo
