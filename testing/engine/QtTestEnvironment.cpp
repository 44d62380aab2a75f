//------------------------------------------------------------------------------
//  QtTestEnvironment.cpp
//------------------------------------------------------------------------------
#include "QtTestEnvironment.h"
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <thread>
#include "Core/private/qt/qtPlatform.h"

namespace vel_testing {

//------------------------------------------------------------------------------
QtTestEnvironment::QtTestEnvironment(const char* programName) : name(programName) { this->argv[0] = &this->name[0]; }

//------------------------------------------------------------------------------
void QtTestEnvironment::SetUp() {
    // Google Test calls this before the first test, not at registration, so static objects and
    // code ahead of RUN_ALL_TESTS() must not create widgets yet.
    Oryol::PlatformPreSetup();
    this->app = new QApplication(this->argc, this->argv);
    Oryol::PlatformSetup();
}

//------------------------------------------------------------------------------
void QtTestEnvironment::TearDown() {
    delete this->app;
    this->app = nullptr;
}

//------------------------------------------------------------------------------
::testing::Environment* AddQtTestEnvironment(const char* programName) {
    // Google Test takes ownership of the environment and deletes it; callers must not.
    return ::testing::AddGlobalTestEnvironment(new QtTestEnvironment(programName));
}

//------------------------------------------------------------------------------
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    // The steady clock keeps the deadline true when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0, and the last round of events still counts.
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep keeps the wait from using a whole processor core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

//------------------------------------------------------------------------------
bool showAndWait(QWidget* widget) {
    widget->show();
    // windowHandle() is null until the native window exists, so it is checked before isExposed().
    return PumpUntil([widget] { return widget->windowHandle() && widget->windowHandle()->isExposed(); });
}

}  // namespace vel_testing
