#pragma once
#include "client/shell/globales.h"
#include "client/shell/tfrm000.h"

#include <QCoreApplication>

namespace kadmo::test {

// The main window as the start-up makes it, for tests of windows that read the running login
// (`FRM000->Login`) and live inside it. Made on first use, after the test's installation
// exists, and freed when the application ends.
inline TFRM000& ventanaPrincipal()
{
    if (!FRM000) {
        FRM000 = new TFRM000();
        qAddPostRoutine([] {
            delete FRM000;
            FRM000 = nullptr;
        });
    }
    return *FRM000;
}

} // namespace kadmo::test
