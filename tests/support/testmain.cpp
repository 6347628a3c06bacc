#include "testmain.h"

namespace kadmo::test {

void prepareTestEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
}

} // namespace kadmo::test
