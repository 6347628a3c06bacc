/*
 * Tells a hashed password from other stored text by its prefix, and picks the login's refusal
 * message from that.
 */
#include "client/shell/contrasenaguardada.h"

namespace kadmo::shell {

bool esContrasenaCifrada(const QString& guardada)
{
    // libsodium's string form of an Argon2 hash, the only one ever written.
    return guardada.trimmed().startsWith(QLatin1String("$argon2"));
}

QString avisoDeContrasenaRechazada(const QString& guardada, const QString& incorrecta)
{
    // The blank test comes first: an empty PASS is no hash either, and would otherwise get the
    // administrator's message.
    if (guardada.trimmed().isEmpty() || esContrasenaCifrada(guardada))
        return incorrecta;
    return QStringLiteral("La contraseña de este usuario está guardada en una forma que ya no se acepta: un "
                          "administrador debe asignarle una nueva en «Administración → Control de Usuarios» "
                          "(columna «Contraseña») y guardar el cambio. Mientras tanto ingrese con otro usuario.");
}

} // namespace kadmo::shell
