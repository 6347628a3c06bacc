#pragma once
#include "client/shell/logincontext.h"

namespace caja {

// The running login as the cashier's windows read it: the main window's (`FRM000->Login`).
// The cashier's windows live inside the main window, so there is no login without it: a
// call before the main window exists is a programming error and ends the program.
LoginContext& login();

} // namespace caja
