#pragma once
// A workstation of a Firebird server, as the hard tests set one up: the installation's
// clinic and finance databases served on loopback, and the workstation's connection rows and
// account pointing at them.
#include "firebirdserver.h"
#include "testinstallation.h"

#include "client/data/conexionconfig.h"
#include "client/install/installation.h"

#include <memory>

namespace kadmo::test {

// The server of this installation's clinic ("odontologia") and finance ("finanzas")
// databases, started; null with `why` filled when it did not start.
inline std::unique_ptr<FirebirdServer> servidorDeLaClinica(const TestInstallation& inst, QString* why)
{
    auto server = std::make_unique<FirebirdServer>();
    server->setAlias(QStringLiteral("odontologia"), Installation::clinicDatabase());
    server->setAlias(QStringLiteral("finanzas"), Installation::financeDatabase());
    FirebirdServer::shareWithServer(inst.root());
    if (!server->start(why))
        return nullptr;
    return server;
}

// The workstation's rows name the clinic and finance databases as `prefijo` + alias
// ("localhost/<port>:"), and its account is `usuario` with `password`.
inline void apuntarAlServidor(const QString& prefijo, const QString& usuario, const QString& password)
{
    for (const auto& [alias, base] : {std::pair{"odontologia", "Odontologia"}, std::pair{"finanzas", "Finanzas"}})
        TestInstallation::exec(Installation::localDatabase(),
                               QStringLiteral("update firebird set ruta = ? where base = ?"),
                               {prefijo + QString::fromLatin1(alias), QString::fromLatin1(base)});
    ConexionConfig config = ConexionConfig::load();
    config.usuario = usuario;
    config.password = password;
    config.save();
}

} // namespace kadmo::test
