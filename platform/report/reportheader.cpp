/*
 * Builds the standard page header and footer of a report and supplies their texts.
 * addStandardHeader creates the bands and items once, mostly with empty rectangles, and registers
 * a prepare hook that fills in texts and positions. The hook asks reportHeaderTexts, which goes to
 * the provider held here or, with none set, to the settings file. A change of provider, settings
 * or page width therefore reaches an already built report when it is next prepared.
 */
#include "platform/report/reportheader.h"

#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/report/report.h"

namespace kadmo {

namespace {
// Function-local, so it is constructed on first use and can be set during another source file's
// static initialization. Getter and setter share it through the reference.
ReportHeaderTextsProvider& provider()
{
    static ReportHeaderTextsProvider p;
    return p;
}
} // namespace

ReportHeaderTexts settingsFileHeaderTexts()
{
    const IniFile ini(Paths::settingsFile());
    ReportHeaderTexts t;
    t.logoPath = ini.readString(QStringLiteral("Cliente"), QStringLiteral("img_empresa"));
    t.clientName = ini.readString(QStringLiteral("Cliente"), QStringLiteral("nombre"));
    t.facultyName = ini.readString(QStringLiteral("Cliente"), QStringLiteral("facultad"));
    t.productName = QStringLiteral("KADMO");
    t.workingYear = QString::number(Clock::today().year());
    return t;
}

ReportHeaderTexts reportHeaderTexts() { return provider() ? provider()() : settingsFileHeaderTexts(); }

void setReportHeaderTextsProvider(ReportHeaderTextsProvider p) { provider() = std::move(p); }

QString productFooterText(const ReportHeaderTexts& texts)
{
    return texts.productName + QLatin1Char(' ') + texts.workingYear + QLatin1Char('.');
}

StandardHeader addStandardHeader(Report& report, const QString& title, const StandardHeaderOptions& options)
{
    StandardHeader h;
    h.header = report.addBand(ReportBandType::PageHeader, options.headerHeight);
    h.footer = report.addBand(ReportBandType::PageFooter, options.footerHeight);

    // The one item whose rectangle is final here. Its 90 units end well before the middle column,
    // which the hook starts at 150.
    h.logo = h.header->addImage(QStringLiteral("Logo"), QRectF(0, 0, 90, 60));
    h.clientName = h.header->addLabel(QStringLiteral("Cliente"), QString(), QRectF());
    h.clientName->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    h.clientName->setAlignment(Qt::AlignHCenter);
    h.facultyName = h.header->addLabel(QStringLiteral("Facultad"), QString(), QRectF());
    h.facultyName->setFont(QFont(QStringLiteral("Arial"), 10));
    h.facultyName->setAlignment(Qt::AlignHCenter);
    // Set only here: the hook neither rewrites the title nor passes it through textFilter.
    h.title = h.header->addLabel(QStringLiteral("Titulo"), title, QRectF());
    h.title->setFont(QFont(QStringLiteral("Arial"), 11, QFont::Bold));
    h.title->setAlignment(Qt::AlignHCenter);
    // A long name wraps within the middle, the header growing and what is below it moving
    // down, so it never reaches the date and page at the right nor is cut.
    for (ReportLabel* centred : {h.clientName, h.facultyName, h.title})
        centred->setWrapAndGrow();
    h.date
        = h.header->addSysData(QStringLiteral("Fecha"), ReportSysData::Data::Date, QRectF(), QStringLiteral("Fecha: "));
    h.date->setFont(QFont(QStringLiteral("Arial"), 8));
    h.date->setAlignment(Qt::AlignRight);
    h.page = h.header->addSysData(QStringLiteral("Pagina"), ReportSysData::Data::PageNumber, QRectF(),
                                  QStringLiteral("No. página: "));
    h.page->setFont(QFont(QStringLiteral("Arial"), 8));
    h.page->setAlignment(Qt::AlignRight);
    h.rule = h.header->addShape(QStringLiteral("Linea"), ReportShape::Shape::HorizontalLine, QRectF());

    h.product = h.footer->addLabel(QStringLiteral("KADMO"), QString(), QRectF());
    h.product->setFont(QFont(QStringLiteral("Arial"), 8));

    // The hook can run after this function has returned, so it holds copies of the pointers and
    // the filter; references to h or options could dangle by then.
    const StandardHeader items = h;
    const auto filter = options.textFilter;
    report.addPrepareHook([items, filter](Report& r) {
        const ReportHeaderTexts t = reportHeaderTexts();
        items.logo->setFile(t.logoPath);
        items.clientName->setText(filter ? filter(t.clientName) : t.clientName);
        items.facultyName->setText(filter ? filter(t.facultyName) : t.facultyName);
        items.product->setText(productFooterText(t));

        // Across the width of the page as it is set now.
        const double w = r.contentRect().width();
        const double side = 150; // room for the logo at the left and the date at the right
        // On 700 units the middle is 400 wide, from 150 to 550. Below 300 it would turn negative,
        // so it stops at 0, a width at which reportWrapLines leaves a text unbroken.
        const double middle = std::max(0.0, w - 2 * side);
        const double bottom = items.header->height();
        items.clientName->setGeometry(QRectF(side, 2, middle, 20));
        items.facultyName->setGeometry(QRectF(side, 24, middle, 18));
        items.title->setGeometry(QRectF(side, 44, middle, 20));
        items.date->setGeometry(QRectF(w - side, 2, side, 14));
        items.page->setGeometry(QRectF(w - side, 18, side, 14));
        // With the default height of 76 the rectangle spans 70 to 74, below the title, which ends
        // at 64 before any growth.
        items.rule->setGeometry(QRectF(0, bottom - 6, w, 4));
        items.product->setGeometry(QRectF(0, 4, w, 14));
    });
    return h;
}

} // namespace kadmo
