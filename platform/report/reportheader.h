#pragma once
#include <QString>

#include <functional>

namespace kadmo {

class Report;
class ReportBand;
class ReportImage;
class ReportLabel;
class ReportShape;
class ReportSysData;

// The texts of the header and footer every report carries.
struct ReportHeaderTexts {
    QString logoPath;    // [Cliente] img_empresa
    QString clientName;  // [Cliente] nombre
    QString facultyName; // [Cliente] facultad
    QString productName; // "KADMO"
    QString workingYear; // "2025"
};

using ReportHeaderTextsProvider = std::function<ReportHeaderTexts()>;

// The texts of the moment, from the installed provider (the live settings, once the client
// has them) or else from the settings file.
ReportHeaderTexts reportHeaderTexts();
// An empty provider goes back to the settings file.
void setReportHeaderTextsProvider(ReportHeaderTextsProvider provider);
// [Cliente] nombre, facultad and img_empresa of the settings file as it is now, the year
// of today's date and the product "KADMO".
ReportHeaderTexts settingsFileHeaderTexts();
// "KADMO 2025."
QString productFooterText(const ReportHeaderTexts& texts);

// The standard page header (logo at the left; client name, faculty and title centred;
// "Fecha: " with the date and "No. página: " with the page at the right) and page footer
// (product and working year). The texts are read again every time the report is laid out,
// and the items are placed across the report's width of that moment.
struct StandardHeader {
    ReportBand* header = nullptr;
    ReportBand* footer = nullptr;
    ReportImage* logo = nullptr;        // "Logo"
    ReportLabel* clientName = nullptr;  // "Cliente"
    ReportLabel* facultyName = nullptr; // "Facultad"
    ReportLabel* title = nullptr;       // "Titulo"
    ReportSysData* date = nullptr;      // "Fecha"
    ReportSysData* page = nullptr;      // "Pagina"
    ReportShape* rule = nullptr;        // "Linea"
    ReportLabel* product = nullptr;     // "KADMO"
};

struct StandardHeaderOptions {
    // Applied to the client and faculty names as they are read (capitals, for instance).
    std::function<QString(const QString&)> textFilter;
    double headerHeight = 76;
    double footerHeight = 20;
};

StandardHeader addStandardHeader(Report& report, const QString& title, const StandardHeaderOptions& options = {});

} // namespace kadmo
