#include "client/catalogos/enlacecatalogos.h"
#include "client/catalogos/tfrm100.h"
#include "client/catalogos/tfrm101.h"
#include "client/catalogos/tfrm102.h"
#include "client/catalogos/tfrm103.h"
#include "client/catalogos/tfrm105.h"
#include "client/catalogos/tfrm107.h"
#include "client/catalogos/tfrm108.h"
#include "client/catalogos/tfrm109.h"
#include "client/catalogos/tfrm110.h"
#include "client/catalogos/tfrmdatoscaja.h"
#include "client/shell/tfrminiciofirebird.h"
#include "client/shell/ventanas.h"

namespace catalogos {

void registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM100"), [] { return new TFRM100(nullptr); });
    ventanas::registrarFabrica(QStringLiteral("TFRM101"), [] { return new TFRM101(nullptr); });
    ventanas::registrarFabrica(QStringLiteral("TFRM102"), [] { return new TFRM102(nullptr); });
    ventanas::registrarFabrica(QStringLiteral("TFRM105"), [] { return new TFRM105(nullptr); });
    registrarClasesDescuentosLaboratoriosYCambio();
    TFRM107::registrar();
    TFRM108::registrar();
    TFRM109::registrar();
    TFRM110::registrar();
    // The cash-box catalog is built on the catalog window of this layer, which the cashier's
    // layer cannot use: it lives here and opens from the cashier's menu all the same.
    ventanas::registrarFabrica(QStringLiteral("TFRMDatosCaja"), [] { return new TFRMDatosCaja(nullptr); });
    // The first-run wizard seeds these catalogs; it lives with the login's dialogs.
    registrarInicioFirebird();
}

} // namespace catalogos
