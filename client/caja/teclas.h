#pragma once
#include <initializer_list>

class QAbstractButton;

namespace caja {

// Enter (either key) on a focused button presses it, as Space does. For the buttons whose
// dialog keeps them from being pressed by Enter in one of its boxes (auto-default off):
// there only Enter on the button itself presses it. A disabled button takes the key and
// does nothing.
void enterPulsa(std::initializer_list<QAbstractButton*> botones);

} // namespace caja
