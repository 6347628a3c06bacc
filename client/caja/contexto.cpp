/*
 * Hands out the main window's login by reference and builds datasets that come back closed, with
 * their parameters already set.
 */
#include "client/caja/contexto.h"

#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"

#include <QtGlobal>

namespace caja {

LoginContext& login()
{
    if (!FRM000)
        qFatal("caja::login(): la ventana principal no existe; las ventanas de caja viven dentro de ella");
    return FRM000->Login;
}

std::unique_ptr<kadmo::Dataset> sentencia(kadmo::Connection* c, const QString& sql,
                                          const QList<std::pair<QString, QVariant>>& valores, const QString& nombre)
{
    auto ds = std::make_unique<kadmo::Dataset>(nombre);
    ds->setConnection(c);
    // The text goes in before the values, since the parameters looked up by name below are those
    // of this SQL.
    ds->setSql(sql);
    for (const auto& [campo, valor] : valores)
        ds->paramByName(campo).setValue(valor);
    return ds;
}

} // namespace caja
