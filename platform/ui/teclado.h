#pragma once

// The keyboard rules every window of the program shares.
namespace kadmo::teclado {

// Enter (or the keypad's Enter) on a focused push button or tool button presses it, as the
// space bar does, in every window and dialog: at a busy desk the key under the hand is
// Enter. A button that is disabled or hidden is left alone. Installed once on the
// application as it is made (any program with a window gets it); calling it again does
// nothing.
void instalar();

} // namespace kadmo::teclado
