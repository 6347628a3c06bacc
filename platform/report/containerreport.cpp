/*
 * Prints a live widget as a paged document: prepare() lays the widget out at a given width, cuts
 * its height into page-sized stretches and records each stretch as a picture with its texts.
 * tramosEnteros() lists what must stay whole and corte() picks each page's end from that list.
 * Both work in the widget's own pixels; the page item's rectangle is in scaled report units.
 * Printing, preview and export each start from a fresh prepare().
 */
#include "platform/report/containerreport.h"

#include "platform/report/reporterror.h"
#include "platform/report/reportoutput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <vector>

namespace kadmo {

namespace {

// Rows from top up to but not including bottom, in the root widget's pixels. A cut exactly at top
// or at bottom leaves the stretch whole.
struct Tramo {
    int top;
    int bottom;
};

QRect enRaiz(const QWidget* raiz, const QWidget* w) { return QRect(w->mapTo(raiz, QPoint(0, 0)), w->size()); }

// Visibility is asked relative to the root, so a control hidden on purpose is left out while the
// answer does not depend on the root itself being on screen.
bool visibleEn(const QWidget* raiz, const QWidget* w) { return w == raiz || w->isVisibleTo(raiz); }

bool tieneHijosVisibles(const QWidget* raiz, const QWidget* w)
{
    for (const QObject* o : w->children())
        if (o->isWidgetType() && visibleEn(raiz, static_cast<const QWidget*>(o)))
            return true;
    return false;
}

// The vertical stretches no page break may cut: every control, and every group box or
// widget kept together that fits on a page.
std::vector<Tramo> tramosEnteros(const QWidget* raiz, int altoPagina)
{
    std::vector<Tramo> out;
    for (const QWidget* w : raiz->findChildren<QWidget*>()) {
        if (!visibleEn(raiz, w))
            continue;
        const QRect r = enRaiz(raiz, w);
        // Item views are named here because their viewport is a child widget, so the test for a
        // control without visible children would miss them.
        const bool entero = w->property("keepTogether").toBool() || qobject_cast<const QGroupBox*>(w)
                            || qobject_cast<const QAbstractItemView*>(w) || !tieneHijosVisibles(raiz, w);
        if (entero && r.height() <= altoPagina)
            out.push_back({r.top(), r.bottom() + 1});
    }
    return out;
}

// Where the page that starts at `desde` ends: as low as the page allows, above every
// stretch it would cut; the page's own bottom when no such place is in its lower three
// quarters.
int corte(const std::vector<Tramo>& tramos, int desde, int altoPagina, int total)
{
    // With a page of 1000 from 0 and a control at 950 to 1050, the limit 1000 falls inside it, so
    // 950 is tried next and returned. Tops in the first quarter, here up to 250, are not
    // candidates, which keeps a page from coming out nearly empty.
    const int limite = desde + altoPagina;
    if (limite >= total)
        return total;
    auto corta = [&tramos](int y) {
        return std::any_of(tramos.begin(), tramos.end(), [y](const Tramo& t) { return t.top < y && y < t.bottom; });
    };
    std::vector<int> candidatos{limite};
    for (const Tramo& t : tramos)
        if (t.top > desde + altoPagina / 4 && t.top < limite)
            candidatos.push_back(t.top);
    std::sort(candidatos.begin(), candidatos.end(), std::greater<int>());
    for (int y : candidatos)
        if (!corta(y))
            return y;
    // Cutting through a control is the last resort. The result is still greater than desde, so the
    // loop in prepare() moves on.
    return limite;
}

QString textoDe(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->toPlainText();
    if (const auto* m = qobject_cast<const QTextEdit*>(w))
        return m->toPlainText();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    // An option that is not ticked gives no text, so only the chosen ones are listed; plain push
    // buttons keep their caption.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->isCheckable() || b->isChecked() ? b->text() : QString();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// The texts a stretch of the widget shows, top to bottom and left to right.
QStringList textosEntre(const QWidget* raiz, int desde, int hasta)
{
    struct Texto {
        QPoint donde;
        QStringList lineas;
    };
    std::vector<Texto> textos;
    for (const QWidget* w : raiz->findChildren<QWidget*>()) {
        if (!visibleEn(raiz, w))
            continue;
        const QRect r = enRaiz(raiz, w);
        // A text belongs to the page where its widget's top falls, so a control cut across two
        // pages is listed once.
        if (r.top() < desde || r.top() >= hasta)
            continue;
        QStringList lineas;
        if (const auto* vista = qobject_cast<const QAbstractItemView*>(w)) {
            const QAbstractItemModel* m = vista->model();
            for (int fila = 0; m && fila < m->rowCount(); ++fila) {
                QStringList celdas;
                for (int col = 0; col < m->columnCount(); ++col)
                    celdas << m->index(fila, col).data().toString();
                lineas << celdas.join(QStringLiteral(" | "));
            }
        } else if (QString t = textoDe(w).trimmed(); !t.isEmpty()) {
            lineas << t;
        }
        if (!lineas.isEmpty())
            textos.push_back({r.topLeft(), lineas});
    }
    std::stable_sort(textos.begin(), textos.end(), [](const Texto& a, const Texto& b) {
        return a.donde.y() != b.donde.y() ? a.donde.y() < b.donde.y() : a.donde.x() < b.donde.x();
    });
    QStringList out;
    for (const Texto& t : textos)
        out << t.lineas;
    return out;
}

// Shows a hidden widget off screen while it is printed, so that its layouts and styles
// are in force as they would be on screen.
class Mostrado {
public:
    explicit Mostrado(QWidget* w) : m_w(w), m_estabaOculto(!w->isVisible())
    {
        if (m_estabaOculto) {
            m_sinPantalla = w->testAttribute(Qt::WA_DontShowOnScreen);
            // Set before show(), or the window would appear on the screen for a moment; the
            // destructor hides it first and restores the attribute afterwards for the same reason.
            w->setAttribute(Qt::WA_DontShowOnScreen, true);
            w->show();
        }
    }
    ~Mostrado()
    {
        if (m_estabaOculto) {
            m_w->hide();
            m_w->setAttribute(Qt::WA_DontShowOnScreen, m_sinPantalla);
        }
    }
    Mostrado(const Mostrado&) = delete;
    Mostrado& operator=(const Mostrado&) = delete;

private:
    QWidget* m_w;
    bool m_estabaOculto;
    bool m_sinPantalla = false;
};

} // namespace

ContainerReport::ContainerReport(const QString& title) : m_title(title) {}

QPageLayout ContainerReport::pageLayout() const
{
    return QPageLayout(m_pageSize, m_orientation, m_marginsMm, QPageLayout::Millimeter);
}

ReportDocument ContainerReport::prepare()
{
    if (!m_widget)
        throw ReportError(QStringLiteral("No hay nada que imprimir en el reporte \"%1\".").arg(m_title));
    ReportDocument doc;
    doc.title = m_title;
    doc.pageLayout = pageLayout();
    const QRectF full = doc.pageLayout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = doc.pageLayout.paintRect(QPageLayout::Millimeter);
    const QRectF area(ReportUnits::fromMillimetres(paint.left() - full.left()),
                      ReportUnits::fromMillimetres(paint.top() - full.top()),
                      ReportUnits::fromMillimetres(paint.width()), ReportUnits::fromMillimetres(paint.height()));

    QWidget* w = m_widget;
    Mostrado mostrado(w);
    const int ancho = m_designWidth > 0 ? m_designWidth : int(area.width());
    // Only shrinks: a design width of 1000 on an area 800 wide gives 0.8, while a widget narrower
    // than the area keeps 1.0.
    const double escala = std::min(1.0, area.width() / ancho);
    w->resize(ancho, w->height());
    if (QLayout* l = w->layout())
        l->activate();
    // The height is asked for once the width is in force, because wrapped labels get taller as the
    // width shrinks.
    const int alto = std::max(1, w->hasHeightForWidth() ? w->heightForWidth(ancho) : w->sizeHint().height());
    w->resize(ancho, alto);
    if (QLayout* l = w->layout())
        l->activate();

    // Page height turned back into widget pixels: an area 1000 high at scale 0.8 holds 1250 rows.
    const int altoPagina = std::max(1, int(area.height() / escala));
    const std::vector<Tramo> tramos = tramosEnteros(w, altoPagina);
    for (int desde = 0; desde < alto;) {
        const int hasta = corte(tramos, desde, altoPagina, alto);
        ReportPageItem item;
        item.kind = ReportPageItem::Kind::Picture;
        item.name = w->objectName();
        item.rect = QRectF(area.left(), area.top(), ancho * escala, (hasta - desde) * escala);
        item.pictureScale = escala;
        {
            // The inner block ends the painter before the item is copied into the page; a QPicture
            // is complete only once its painter has finished.
            QPainter p(&item.picture);
            w->render(&p, QPoint(0, 0), QRegion(0, desde, ancho, hasta - desde), QWidget::DrawChildren);
        }
        item.lines = textosEntre(w, desde, hasta);
        item.text = item.lines.join(QLatin1Char('\n'));
        ReportPage page;
        page.number = doc.pageCount() + 1;
        page.items << item;
        doc.pages << page;
        desde = hasta;
    }
    return doc;
}

void ContainerReport::print() { printDocument(prepare(), m_printer); }

void ContainerReport::preview() { previewDocument(prepare(), m_previewOptions, m_printer); }

void ContainerReport::exportPdf(const QString& fileName)
{
    PdfSink sink(fileName);
    output(sink);
}

void ContainerReport::output(ReportSink& sink)
{
    const ReportDocument document = prepare();
    if (!document.isEmpty())
        sink.output(document);
}

bool ContainerReport::printerSetup(QWidget* parent) { return choosePrinter(m_printer, m_title, parent); }

} // namespace kadmo
