// The shell opening a cashier's window by its header instead of the window registry.
#include "client/caja/tfrm401.h"
#include "client/shell/ventanas.h"
