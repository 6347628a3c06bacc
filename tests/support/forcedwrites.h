#pragma once
#include <QString>

namespace kadmo::test {

// Turns a database file's forced (synchronous) writes on or off, as `gfix -write` does,
// through an attachment that asks for it. Off, a commit does not wait for the disk: for
// tests that register many notes and are about counters, messages and memory, not about
// surviving a power cut. Throws std::runtime_error with the engine's words.
void setForcedWrites(const QString& databaseFile, bool on);

} // namespace kadmo::test
