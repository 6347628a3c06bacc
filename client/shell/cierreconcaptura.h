#pragma once
#include <QString>

#include <functional>

namespace ventanas {

// The question of a close over work typed and not saved: the sentence that says what is not
// saved, then "¿Desea cerrar la ventana y perder lo capturado?".
QString preguntaCerrar(const QString& sinGuardar);

// What every road out of a work window (Esc, its close button, its frame's close,
// another work window opened) asks first. With nothing unsaved (`sinGuardar` empty) the close
// goes on unasked. Otherwise preguntaCerrar(sinGuardar) is asked with No under Enter, since
// Yes loses the work: No keeps the window and every box as they were; Yes runs `perder` (the
// work is dropped, so nothing of it is left for the next use) and lets the close go on. True
// when the window may close.
bool cerrarConCaptura(const QString& sinGuardar, const std::function<void()>& perder = {});

} // namespace ventanas
