#pragma once
//------------------------------------------------------------------------------
//  What a program's main does around its QApplication, done once for a test
//  program by a global test environment: the platform pre-set-up, the
//  QApplication, the platform set-up; the QApplication goes after the last test.
//------------------------------------------------------------------------------
#include <functional>
#include <string>
#include <gtest/gtest.h>

class QWidget;

class QApplication;

namespace vel_testing {

class QtTestEnvironment : public ::testing::Environment {
public:
    /// programName becomes the QApplication's argv[0]
    explicit QtTestEnvironment(const char* programName);
    void SetUp() override;
    void TearDown() override;

    QApplication* app = nullptr;

private:
    // the QApplication keeps argc and argv for its lifetime
    std::string name;
    char* argv[2] = {nullptr, nullptr};
    int argc = 1;
};

/// register the environment for this test program (once, at namespace scope of one source)
::testing::Environment* AddQtTestEnvironment(const char* programName);

/// process Qt events until cond() is true; false after timeoutMs
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 20000);

/// show a top-level widget without running a loop of its own and wait until the window system
/// has exposed it; false if it never was
bool showAndWait(QWidget* widget);

}  // namespace vel_testing
