#include "client/caja/contexto.h"

#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"

#include <QtGlobal>

namespace caja {

LoginContext& login()
{
    if (!FRM000)
        qFatal("caja::login(): la ventana principal no existe; las ventanas de caja viven dentro de ella");
    return FRM000->Login;
}

} // namespace caja
