#pragma once
#include "platform/app/appcontrol.h"

#include <QUrl>

#include <functional>

namespace kadmo::shell {

// What the login hands over to other parts of the client. Each hook does nothing until
// the part that owns the work installs it at start-up, so the login runs whole before
// those parts exist (and tests install their own).
struct LoginHooks {
    // The daily cash refresh of the "Hoy" group (cashiers with statistics on).
    std::function<void()> refrescoDiarioCaja;
    // The version download and check for cashiers and administrators; it may end the
    // client (AppControl::terminate) when it hands over to the updater.
    std::function<void()> verificarVersion;
    // The first-run catalog wizard, shown modally, on a Firebird installation without
    // care centres.
    std::function<void()> inicioFirebird;
    // "&Cambiar Contraseña": the password dialog with its apply button disabled, modal.
    std::function<void()> cambiarContrasena;
    // Opens an address in the system's browser; the desktop's opener when not set.
    std::function<void(const QUrl&)> abrirEnlace;
};

inline LoginHooks& loginHooks()
{
    static LoginHooks hooks;
    return hooks;
}

inline void abrirEnlace(const QUrl& url)
{
    if (loginHooks().abrirEnlace)
        loginHooks().abrirEnlace(url);
    else
        kadmo::AppControl::openExternal(url);
}

} // namespace kadmo::shell
