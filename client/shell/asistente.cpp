/*
 * Builds the frame of a wizard: a coloured band with title and header, a stack of pages, a note
 * line and a row of buttons. Titles, headers and notes live in lists that run parallel to the
 * stack, and showPage copies the entries of one index into the shared labels. Atras and Siguiente
 * move through setCurrentPage, which shows the page and then emits pageChanged; Cancelar,
 * Finalizar and Ayuda are passed on as signals. Call enterAvanza after the pages have their
 * fields, because it reaches only widgets that already exist.
 */
#include "client/shell/asistente.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Asistente::Asistente(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WControl1"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("Banda"));
    // Without this a plain child widget does not paint its palette's Window colour, and the band
    // would not show.
    m_band->setAutoFillBackground(true);
    auto* b = new QVBoxLayout(m_band);
    m_title = new QLabel(m_band);
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    m_title->setFont(f);
    m_header = new QLabel(m_band);
    m_header->setWordWrap(true);
    b->addWidget(m_title);
    b->addWidget(m_header);
    v->addWidget(m_band);
    // Must follow the creation of both labels, since setBandColor sets their palettes too.
    setBandColor(QColor(0, 120, 215));

    m_pages = new QStackedWidget(this);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 6, 9, 6);
    body->addWidget(m_pages, 1);
    v->addLayout(body, 1);

    m_nota = new QLabel(this);
    m_nota->setObjectName(QStringLiteral("Nota"));
    m_nota->setWordWrap(true);
    m_nota->setContentsMargins(9, 0, 9, 0);
    m_nota->hide();
    v->addWidget(m_nota);

    auto* botones = new QHBoxLayout;
    botones->setContentsMargins(9, 0, 9, 9);
    botones->addStretch();
    auto boton = [this, botones](const char* name, const QString& caption) {
        auto* p = new QPushButton(caption, this);
        p->setObjectName(QLatin1String(name));
        // Inside a QDialog, push buttons are auto-default, and Enter in a field could press one of
        // them.
        p->setAutoDefault(false);
        botones->addWidget(p);
        return p;
    };
    Atras = boton("Atras", QStringLiteral("&Atras"));
    Siguiente = boton("Siguiente", QStringLiteral("&Siguiente"));
    Cancelar = boton("Cancelar", QStringLiteral("&Cancelar"));
    Finalizar = boton("Finalizar", QStringLiteral("&Finalizar"));
    // The shortcut is U because Atras already uses A.
    Ayuda = boton("Ayuda", QStringLiteral("Ay&uda"));
    v->addLayout(botones);

    connect(Atras, &QPushButton::clicked, this, [this] {
        if (currentPage() > 0)
            setCurrentPage(currentPage() - 1);
    });
    connect(Siguiente, &QPushButton::clicked, this, [this] {
        const int p = currentPage();
        // The hook returns true when it has dealt with the click itself, for example by refusing
        // or jumping elsewhere, and then the page is not advanced. The page number was taken
        // before the hook ran, so a false answer leads to the page after that one.
        if (alSiguiente && alSiguiente(p))
            return;
        if (p + 1 < pageCount())
            setCurrentPage(p + 1);
    });
    connect(Cancelar, &QPushButton::clicked, this, &Asistente::cancelar);
    connect(Finalizar, &QPushButton::clicked, this, &Asistente::finalizar);
    connect(Ayuda, &QPushButton::clicked, this, &Asistente::ayuda);
}

QWidget* Asistente::addPage(const QString& title, const QString& header)
{
    auto* p = new QWidget(m_pages);
    // Counted before the page is added, so the page at index 0 is named "Pagina1".
    p->setObjectName(QStringLiteral("Pagina%1").arg(m_pages->count() + 1));
    m_pages->addWidget(p);
    m_titles << title;
    m_headers << header;
    m_notas << QString();
    // The stack selects its first page by itself but knows nothing of the band, so showPage fills
    // in the texts. It is called directly, so no pageChanged is emitted while the wizard is being
    // built.
    if (m_pages->count() == 1)
        showPage(0);
    return p;
}

int Asistente::pageCount() const { return m_pages->count(); }
int Asistente::currentPage() const { return m_pages->currentIndex(); }
QWidget* Asistente::page(int index) const { return m_pages->widget(index); }

// An index out of range or equal to the current one is ignored without a signal, so a handler of
// pageChanged may ask for the same page again without looping.
void Asistente::setCurrentPage(int index)
{
    if (index < 0 || index >= pageCount() || index == currentPage())
        return;
    showPage(index);
    // Emitted after showPage has set the buttons, so a listener can still disable Siguiente for a
    // page that is not complete.
    emit pageChanged(index);
}

void Asistente::setHeader(int index, const QString& header)
{
    if (index < 0 || index >= m_headers.size())
        return;
    m_headers[index] = header;
    if (index == currentPage())
        m_header->setText(header);
}

void Asistente::setNota(int index, const QString& nota)
{
    if (index < 0 || index >= m_notas.size())
        return;
    // Kept even for a page that is not showing; showPage puts it on screen when that page is
    // reached.
    m_notas[index] = nota;
    if (index == currentPage()) {
        m_nota->setText(nota);
        m_nota->setVisible(!nota.isEmpty());
    }
}

// isHidden tells whether the label itself was hidden. isVisible would also be false while the
// window has not been shown, and the note would seem empty.
QString Asistente::nota() const { return m_nota->isHidden() ? QString() : m_nota->text(); }

void Asistente::setBandColor(const QColor& color)
{
    QPalette p = m_band->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, Qt::white);
    m_band->setPalette(p);
    m_title->setPalette(p);
    m_header->setPalette(p);
}

void Asistente::showPage(int index)
{
    m_pages->setCurrentIndex(index);
    m_title->setText(m_titles.value(index));
    m_header->setText(m_headers.value(index));
    m_nota->setText(m_notas.value(index));
    m_nota->setVisible(!m_notas.value(index).isEmpty());
    Atras->setEnabled(index > 0);
    // There is nothing after the last page; a page left backwards had been passed already. The
    // wizard still decides, after this, what its pages need before they let the user on.
    Siguiente->setEnabled(index + 1 < pageCount());
}

void Asistente::enterAvanza()
{
    // The search goes through all levels, so fields inside nested groups are included. Calling it
    // again does not filter a key twice, as Qt keeps one entry per filter object.
    for (QWidget* w : m_pages->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
}

bool Asistente::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            // Enter becomes a Tab sent to the same field, so focus moves on in tab order. The Tab
            // passes through this filter too, but is not an Enter and goes on to the field.
            // Returning true keeps the original key from the field; Enter with Shift or Ctrl is
            // left alone.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(watched, &tab);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
