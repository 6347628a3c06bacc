#pragma once
#include "client/data/contextodatos.h"

namespace kadmo::shell {

// The data modules' view of the session: the main window's working year and login, and the
// live settings. It keeps nothing of its own: before the main window exists the year is 0
// and the login's texts are empty, and the settings are the file's until the control panel
// installs itself.
const ContextoDatos& contextoDeLaSesion();

} // namespace kadmo::shell
