// A subsystem's window over the shell, the data modules and the platform: allowed.
#include "client/caja/contexto.h"
#include "client/data/tdmodonto.h"
#include "client/shell/tfrm000.h"
#include "kadmo_version.h"
#include "platform/ui/messages.h"
#include <QString>
