// Test entry: a QApplication on the offscreen platform, so that widget tests and queued messages work,
// with the strict test services bound: a message box that no test scripted, or a failure that reaches
// the program's exception handler, fails the running test.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    lu::test::BindStrictTestServices();
    return RUN_ALL_TESTS();
}
