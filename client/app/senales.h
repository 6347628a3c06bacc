#pragma once

namespace Arranque {

// How a session's end reaches the client (kadmo::terminacion): SIGTERM, SIGINT and SIGHUP end
// it as the exit command does, without its confirmation: every loop ends, a box of the start
// closes, the work windows close, the connections close (an open transaction is rolled back
// by the engine) and the client ends. If that has not happened ten seconds later (a statement
// waiting on a lock), the process ends anyway. Installed before the first box the start can
// show; the data layer puts it back after each attach, over the embedded engine's own
// handlers, which would close the attachments under the open windows.
void atenderSenales();

// Closes the connections from an exit() that skips the normal end (the windowing system
// ends the program when the display goes away): the attachments are released before the
// engine's own end runs. Does nothing after a normal end.
void cerrarConexionesAlSalir();

} // namespace Arranque
