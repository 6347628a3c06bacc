/*
 * Defines the shell's window pointers, null until the start-up sets them.
 */
#include "client/shell/globales.h"

TFRM000* FRM000 = nullptr;
TFRMInicio* FRMInicio = nullptr;
TFRMMessage* FRMMessage = nullptr;
