#pragma once
#include <QString>

namespace kadmo {

// Passwords are kept only as Argon2id hashes (libsodium's string form, which carries
// its own salt and costs), and checked here, in the client, never in SQL.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);

// A new random password of `length` small letters and digits (no look-alikes).
QString generatePassword(int length = 8);

} // namespace kadmo
