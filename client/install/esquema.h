#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The schema of an existing clinic or finance database brought up to the scripts of this
// build. The scripts of db/ make a new database at the newest schema; each later change of
// it comes with an upgrade script db/upgrade/<base>_<NNN>.sql (NNN its version, three
// digits) that takes a database of version NNN - 1 to NNN. A database records in
// kadmo_esquema the upgrades it has; one without that table is of version 1 (the schema
// before the first upgrade).
namespace Installation {

// The versions of the upgrade scripts compiled in for "clinic" or "finance", ascending.
QList<int> versionesDeEsquema(const QString& base);
// The newest of them (1 when there is none).
int versionActual(const QString& base);

// Records in a database just made by the scripts that it has every upgrade.
void registrarEsquemaNuevo(const QString& databaseFile, const QString& base);

// The version a database's schema is at.
int versionDe(const QString& databaseFile);

// Applies to a database the upgrades it lacks, in order, each statement in a transaction of
// its own together with the record that it was done: an upgrade stopped half-way (a lost
// connection, a workstation holding a table) goes on at the next run from the statement that
// did not apply. Returns the versions applied. Throws DbError naming the statement.
QList<int> mejorarEsquema(const QString& databaseFile, const QString& base);

// The updater's upgrade statements file (sql.ini: [sql] SQL1 a query that returns a row when
// the upgrade is in place, SQL2 to SQL4 statements, each on one line) for the clinic
// database of an installed workstation: the clinic's and the finance database's upgrades to
// the newest version, each step guarded so that running them again, whole or after a stop,
// changes nothing already done.
QString sentenciasDelActualizador();

} // namespace Installation
