#pragma once

namespace Arranque {

// How a session's end reaches the client: SIGTERM (a logout, a shutdown, the task manager),
// SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (the terminal closed) end it as
// the exit command does, without its confirmation: every loop ends, the work windows close,
// the connections close (an open transaction is rolled back by the engine) and the client
// ends with code 0. If that has not happened ten seconds later (a statement waiting on a
// lock), the process ends anyway. Installed after the connections are open, so the embedded
// engine's own handlers, which would close the attachments under the open windows, are
// replaced.
void atenderSenales();

// Closes the connections from an exit() that skips the normal end (the windowing system
// ends the program when the display goes away): the attachments are released before the
// engine's own end runs. Does nothing after a normal end.
void cerrarConexionesAlSalir();

} // namespace Arranque
