#pragma once
#include "client/shell/logincontext.h"

namespace caja {

// The running login as the cashier's windows read it: the main window's when it exists,
// otherwise one of the cashier's own that a test (or a tool without the main window) fills.
LoginContext& login();

} // namespace caja
