#pragma once
#include <QString>

namespace kadmo::test {

// Several processes on one embedded database file (a test that kills a child and then
// reads the file, two workstations of one machine). The default engine mode refuses the
// second process ("Database already opened with engine instance, incompatible with
// current"), so this points the environment variable FIREBIRD at a folder holding a
// firebird.conf with ServerMode = SuperClassic and links to the system's plugins,
// plugins.conf, intl and firebird.msg, and FIREBIRD_LOCK at a lock folder of its own
// there, shared by every process started from this one.
//
// It must run before this process first touches Firebird (the library reads its
// configuration once), e.g. first thing in initTestCase(). Child processes inherit the
// environment. Returns false with `why` filled when the library folder is not found.
// `extraConfig` adds lines to that firebird.conf (e.g. a small page cache).
bool useSharedEmbedded(const QString& folder, QString* why = nullptr, const QByteArray& extraConfig = {});

// The same for a test whose child is the helper program `child`, built next to the tests:
// false with `why` filled also when the helper is not there.
bool useSharedEmbeddedWithChild(const QString& folder, const char* child, QString* why);

} // namespace kadmo::test
