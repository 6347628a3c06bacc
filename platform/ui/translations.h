#pragma once
#include <QString>

namespace kadmo::translations {

// Makes Qt's own buttons and dialogs speak Spanish (qtbase_es from Qt's translations folder)
// and sets the default locale to es_MX. Needs the application object; safe to call more than
// once. Returns false when Qt's Spanish catalogue is not installed (the program still runs,
// with Qt's own texts in English).
bool install();

// Where the catalogue was looked for.
QString translationsPath();

} // namespace kadmo::translations
