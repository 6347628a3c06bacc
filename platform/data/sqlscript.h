#pragma once
#include <QString>
#include <QStringList>

namespace kadmo {

class Connection;

// Creates an empty Firebird database file (dialect 3, UTF8). Throws DbError.
void createFirebirdDatabase(const QString& path, const QString& user, const QString& password);

// Splits an isql-style script into statements: ";" ends a statement unless
// "SET TERM" chose another terminator; comments and string literals are honoured.
// SET TERM, COMMIT and SET statements of isql are consumed here, not returned.
QStringList splitSqlScript(const QString& script);

// Runs every statement of the script on the connection, each committed on its own,
// so DDL is visible to the statements after it. Throws DbError naming the statement.
// On Firebird a statement waits at most `lockTimeout` seconds for what other attachments
// hold (a workstation's kept look-ups hold the tables they read): a change of the schema
// never hangs on a workstation that is still open, it fails saying so.
void runSqlScript(Connection& connection, const QString& script, int lockTimeout = 10);

// Runs the statements in one transaction of their own, all or none, with the same bound on the
// wait for locks: a step of the schema together with the record that it was done. Throws
// DbError naming the statement.
void runSqlTogether(Connection& connection, const QStringList& statements, int lockTimeout = 10);

} // namespace kadmo
