#pragma once
#include <QString>

namespace kadmo::test {

// From here on, each page write to the files named in KADMO_ESCRITURA_ARCHIVOS is counted
// from zero, and the one KADMO_MATAR_ESCRITURA names kills this process (matar_escritura.cpp).
void armarEscrituras();
// "clinica <n> finanzas <m>": the writes counted since armarEscrituras().
QString escriturasContadas();

} // namespace kadmo::test
