#pragma once
#include <QString>

// What the data modules need of the running session — the working year, the login's campus
// and care-centre service label, and a few settings flags — without knowing the shell that
// keeps them. The shell implements it over the main window's login and the live settings;
// the start-up hands it to the modules that read it.
class ContextoDatos {
public:
    virtual ~ContextoDatos() = default;
    // The working year (the main window's `Year`); 0 before a login.
    virtual int anioDeTrabajo() const = 0;
    // The login's campus (`Login.Cd`).
    virtual QString campus() const = 0;
    // The login's care-centre service label (`Login.ServxCtro`).
    virtual QString servicioPorCentro() const = 0;
    // An "S"/"N" key of the settings as the client holds them now.
    virtual bool bandera(const QString& seccion, const QString& clave) const = 0;
};
