/*
 * Answers the data modules' questions by reading the main window's globals and the live settings
 * at the moment of each call.
 */
#include "client/shell/contextosesion.h"

#include "client/shell/globales.h"
#include "client/shell/livesettings.h"
#include "client/shell/tfrm000.h"

namespace kadmo::shell {

namespace {

class ContextoSesion final : public ContextoDatos {
public:
    // FRM000 is tested in each getter because it is null outside a run; 0 or an empty text is
    // returned then.
    int anioDeTrabajo() const override { return FRM000 ? int(FRM000->Year) : 0; }
    QString campus() const override { return FRM000 ? QString(FRM000->Login.Cd) : QString(); }
    QString servicioPorCentro() const override { return FRM000 ? QString(FRM000->Login.ServxCtro) : QString(); }
    bool bandera(const QString& seccion, const QString& clave) const override
    {
        return liveSettings().flag(seccion, clave);
    }
};

} // namespace

const ContextoDatos& contextoDeLaSesion()
{
    static const ContextoSesion contexto;
    return contexto;
}

} // namespace kadmo::shell
