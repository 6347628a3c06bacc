#pragma once
// A workstation of a Firebird server, as the hard tests set one up: the installation's
// clinic and finance databases (or copies of them) served on loopback, and the workstation's
// connection rows and account pointing at them, SYSDBA's or the client's own.
#include "firebirdserver.h"
#include "testinstallation.h"

#include "client/data/conexionconfig.h"
#include "client/install/cuentaservidor.h"
#include "client/install/installation.h"
#include "platform/data/connection.h"

#include <QStringList>

#include <memory>

namespace kadmo::test {

// A server of the clinic database `clinica` (as "odontologia") and the finance one
// `finanzas` (as "finanzas"), started once the folders `compartidas` are open to its user;
// null with `why` filled when it did not start. Only those folders change their rights: a test
// whose workstation must keep its own (its programs, its key) names the server's copies alone.
inline std::unique_ptr<FirebirdServer> servidorDe(const QString& clinica, const QString& finanzas,
                                                  const QStringList& compartidas, QString* why)
{
    auto server = std::make_unique<FirebirdServer>();
    server->setAlias(QStringLiteral("odontologia"), clinica);
    server->setAlias(QStringLiteral("finanzas"), finanzas);
    for (const QString& carpeta : compartidas)
        FirebirdServer::shareWithServer(carpeta);
    if (!server->start(why))
        return nullptr;
    return server;
}

// The server of this installation's own clinic and finance databases.
inline std::unique_ptr<FirebirdServer> servidorDeLaClinica(const TestInstallation& inst, QString* why)
{
    return servidorDe(Installation::clinicDatabase(), Installation::financeDatabase(), {inst.root()}, why);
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

// The workstation on the client's own account on `servidor`, as the installer leaves it: the
// account `usuario` made (or given `password`) by SYSDBA, granted what the client needs on
// the server's clinic and finance databases and on the workstation's local one, and the
// workstation's rows and settings naming the server and the account. Throws DbError.
inline void conLaCuentaDelCliente(const FirebirdServer& servidor, const QString& usuario, const QString& password)
{
    {
        Connection clinica(QStringLiteral("cuenta-clinica"), DriverKind::Firebird);
        clinica.setParams(servidor.connectionParams(QStringLiteral("odontologia")));
        clinica.open();
        Installation::crearCuentaDelCliente(clinica, usuario, password);
        Installation::concederDerechosDelCliente(clinica, usuario);
        clinica.close();
    }
    {
        Connection finanzas(QStringLiteral("cuenta-finanzas"), DriverKind::Firebird);
        finanzas.setParams(servidor.connectionParams(QStringLiteral("finanzas")));
        finanzas.open();
        Installation::concederDerechosDelCliente(finanzas, usuario);
        finanzas.close();
    }
    {
        Connection local(QStringLiteral("cuenta-local"), DriverKind::Firebird);
        local.setParams({QStringLiteral("Database=") + Installation::localDatabase(),
                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=masterkey")});
        local.open();
        Installation::concederDerechosDelCliente(local, usuario);
        local.close();
    }
    apuntarAlServidor(servidor.url(QString()), usuario, password);
}

} // namespace kadmo::test
