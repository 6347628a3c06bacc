#pragma once
#include <QIcon>

namespace kadmo::shell {

// The program's own icon, drawn (a white tooth on the system's blue), so every window's
// title bar shows KADMO and never the toolkit's logo, whatever the installation holds.
QIcon iconoDelPrograma();

} // namespace kadmo::shell
