#pragma once

// The admissions subsystem as the rest of the client sees it: start-up calls registrar()
// once, before it creates the whole-run objects, so the menu finds the admissions windows
// and start-up the admissions dialogs in their places.
namespace admisiones {

void registrar();

} // namespace admisiones
