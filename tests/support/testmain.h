#pragma once
#include <QApplication>
#include <QLocale>
#include <QTest>

namespace kadmo::test {
// Pins what the tests must not take from the machine: the offscreen platform and es_MX.
void prepareTestEnvironment();
} // namespace kadmo::test

#define KADMO_TEST_MAIN(TestObject) \
    int main(int argc, char** argv) \
    { \
        kadmo::test::prepareTestEnvironment(); \
        QApplication app(argc, argv); \
        TestObject tc; \
        return QTest::qExec(&tc, argc, argv); \
    }
