#pragma once
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

// The frame of a step-by-step dialog: a coloured title band with its text, the pages one at a
// time, and the five buttons "&Atras", "&Siguiente", "&Cancelar", "&Finalizar" and "Ay&uda".
// "&Atras" and "&Siguiente" move between the pages unless the owner takes the move over; the
// other three only tell the owner. Their enabling is the owner's.
class Asistente : public QWidget {
    Q_OBJECT
public:
    explicit Asistente(QWidget* parent = nullptr);

    // A new page with its title and header text; the caller fills the returned widget.
    QWidget* addPage(const QString& title, const QString& header);
    int pageCount() const;
    int currentPage() const;
    QWidget* page(int index) const;
    void setCurrentPage(int index);
    void setHeader(int index, const QString& header);
    // A line above the buttons while the page is shown: what enables them and what comes next,
    // which a disabled button cannot tell by itself.
    void setNota(int index, const QString& nota);
    QString nota() const;
    // The band's colour (the style's) behind the title.
    void setBandColor(const QColor& color);

    // Enter in a field of the pages moves to the next field, as Tab does; called once the pages
    // are filled.
    void enterAvanza();

    // Takes over "&Siguiente" on a page: true when the owner moved (or refused to move).
    std::function<bool(int page)> alSiguiente;

    QPushButton* Atras = nullptr;
    QPushButton* Siguiente = nullptr;
    QPushButton* Cancelar = nullptr;
    QPushButton* Finalizar = nullptr;
    QPushButton* Ayuda = nullptr;

signals:
    void pageChanged(int page);
    void cancelar();
    void finalizar();
    void ayuda();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(int index);

    QWidget* m_band = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_nota = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStringList m_titles;
    QStringList m_headers;
    QStringList m_notas;
};
