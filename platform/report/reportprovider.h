#pragma once

namespace kadmo {

struct ReportPrinterSettings;

// A work window that offers a report to the main window's "Presentación preliminar" and
// "Config. Impresora" commands. Either call may throw (ReportError, the data layer's
// error); the main window shows the message.
class ReportProvider {
public:
    virtual ~ReportProvider() = default;
    // Shows the window's report in the print preview.
    virtual void previewReport() = 0;
    // Lets the user choose the printer of the window's report; true when one was chosen.
    virtual bool printerSetup() = 0;
    // What the printer set-up left in the report's settings; nothing when the window does
    // not tell.
    virtual const ReportPrinterSettings* printerSettings() const { return nullptr; }
};

} // namespace kadmo
