#pragma once
#include <QString>

namespace kadmo {

// Qt wants a private folder for the session's runtime files (XDG_RUNTIME_DIR). A session
// opened without a login manager (root in a console, a container, cron) has none, and Qt then
// makes one itself but warns, in English, on the terminal of every program. When the variable
// is unset this makes that same kind of folder, <tmp>/runtime-<uid>, for this user only, and
// sets it, so the programs start quietly. A folder there of another user, or not a folder,
// is left alone, and then so is the variable (Qt says what is wrong with it).
//
// Called first thing in main(), before the application object. Returns the folder in use,
// empty when none could be had.
QString prepararCarpetaDeEjecucion();

} // namespace kadmo
