#pragma once
#include <QString>

namespace kadmo::terminacion {

// How the end of a session reaches a program of the system: SIGTERM (a logout, a shutdown,
// the task manager), SIGINT (Ctrl+C in the terminal that started it) and SIGHUP (that
// terminal closed) end it as AppControl::terminate(0) does: every loop ends, a box open
// through Modal or Messages closes, no further one opens, and the program's own end runs.
// The handler only writes a byte to a pipe that the loop watches; the rest happens on the
// loop, a modal box's loop included.
//
// A program calls it first thing in main(), once its application object exists, so that no
// box of its start is left without it. `aviso` ends the line logged when a signal arrives
// ("SIGTERM recibida: <aviso>"). `enLaSenal`, when given, also runs inside the handler itself
// and may do only what is safe there (the client's deadline for its end). A second call puts
// the handlers back and takes the new `aviso` and `enLaSenal`.
void atender(const QString& aviso, void (*enLaSenal)(int) = nullptr);

// The embedded database engine puts handlers of its own for SIGTERM and SIGINT in place the
// first time the process attaches to a database, whether the attach succeeds or not; under
// them the signal is lost and the program goes on as if nothing had come. This puts the
// program's handlers back; the data layer calls it after each attach. It does nothing in a
// process that did not call atender() (the tests of the data layer). Safe from any thread.
void reponer();

// Whether this process called atender().
bool atendida();

} // namespace kadmo::terminacion
