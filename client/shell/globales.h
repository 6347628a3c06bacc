#pragma once

class TFRM000;
class TFRMInicio;
class TFRMMessage;

// The shell's whole-run windows, reached like the data modules through globals: the start-up
// sets them in its order and clears them at the end; null outside a run.
extern TFRM000* FRM000;
extern TFRMInicio* FRMInicio;
extern TFRMMessage* FRMMessage;
