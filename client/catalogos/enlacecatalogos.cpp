#include "client/catalogos/enlacecatalogos.h"

namespace catalogos {

void registrar()
{
    // Each catalog window registers its factory here (ventanas::registrarFabrica).
}

} // namespace catalogos
