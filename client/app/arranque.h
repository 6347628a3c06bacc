#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "client/shell/globales.h"

class QApplication;

// The client's composition root: the only unit that knows every subsystem. The start-up: the objects that live for the whole run, created in a fixed
// order (the main window first, so its settings object and style exist before any data
// module; the local data module before the connection module; the control panel, which
// holds the live settings, before every other dialog; the about box before the login
// dialog, whose creation may log a user in at once).
namespace Arranque {

struct Objeto {
    QString clase;
    QString global;
};

const QList<Objeto>& objetosDeLaCorrida();

// The help file of the client.
QString archivoDeAyuda();

// Why the client cannot start on its settings file (missing, unreadable, or something else
// under its name), as the Spanish sentence the user reads; empty when the file is usable.
QString problemaDelArchivoDeConfiguracion();

// Off by default. On, the database engine is started on a thread of its own while the main
// window is built (measured: no gain on a loaded machine, the main window's build slows by as
// much as the engine's start is hidden), so start-up runs as one thread.
void setPrecalentarMotor(bool si);

// Creates the whole-run objects in order, telling `traza` each class as it is created.
void crear(const std::function<void(const QString&)>& traza = {});
// Closes the connections and frees the objects, last first.
void destruir();

// The program: Spanish for Qt's own dialogs, the settings file checked (without it the
// client says why and ends with code 1), the objects, the message loop.
int ejecutar(QApplication& app);

} // namespace Arranque
