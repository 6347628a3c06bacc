#include "testmain.h"

#include <QDir>
#include <QTemporaryDir>

namespace kadmo::test {

namespace {

// Embedded Firebird keeps its lock tables and trace memory in one folder shared by every
// process of the machine (/tmp/firebird). A process killed while it holds one of their
// mutexes (tests kill workstations and installers on purpose) would leave every other
// test program, of this run or of another, waiting on it for good. Each test program gets
// a lock folder of its own; the processes it starts inherit it, since they share its
// databases.
void ownLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kadmo-fblock-XXXXXX"));
    if (folder.isValid())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder.path()));
}

} // namespace

void prepareTestEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    ownLockFolder();
}

} // namespace kadmo::test
