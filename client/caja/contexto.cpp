#include "client/caja/contexto.h"

#include "client/shell/arranque.h"
#include "client/shell/tfrm000.h"

namespace caja {

LoginContext& login()
{
    static LoginContext propio;
    return FRM000 ? FRM000->Login : propio;
}

} // namespace caja
