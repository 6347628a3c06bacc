#pragma once

// The catalogs subsystem as the rest of the client sees it: start-up calls registrar() once,
// before it creates the whole-run objects, so the menu finds the catalog windows.
namespace catalogos {

void registrar();

} // namespace catalogos
