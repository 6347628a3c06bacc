#pragma once
#include <QString>

namespace kadmo {

// The embedded engine keeps its lock tables and shared memory in one folder for every
// process that opens the same database files: that is how a second process learns that a
// file is already open (and is refused, or shares it, as its mode says). Left alone the
// engine takes the machine's /tmp/firebird, which the Firebird server package makes
// reachable only by its own user, so an ordinary user's programs could open nothing; and
// two processes given different folders would write one file unaware of each other.
//
// Points FIREBIRD_LOCK at the installation's own folder <root>/.firebird (created for its
// owner only), so every program of one installation shares it; a FIREBIRD_LOCK already in
// the environment (set by whoever started this program, a test, an administrator) is kept.
// The client library reads its configuration once, at its first call: this must run
// before anything opens a database, first thing in main() once the installation root is
// known. Programs started from this one inherit the variable.
//
// Returns the Spanish sentence saying why the folder could not be had (the engine will
// then fail to open the databases, and the program says so in its own words); empty when
// all is well.
QString prepararMotorEmbebido();

// The folder prepararMotorEmbebido() gives the engine for the installation at `root`.
QString carpetaDeBloqueos(const QString& root);

} // namespace kadmo
