//------------------------------------------------------------------------------
//  gfxTestEnv.cc
//------------------------------------------------------------------------------
#include "gfxTestEnv.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <chrono>
#include <thread>
#include "Core/private/qt/qtPlatform.h"

namespace gfxTest {

namespace {
// what a program's main does around its QApplication
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Oryol::PlatformPreSetup();
        static int argc = 1;
        static char name[] = "oryol_gfx_render_tests";
        static char* argv[] = { name, nullptr };
        this->app = new QApplication(argc, argv);
        Oryol::PlatformSetup();
    }
    void TearDown() override {
        delete this->app;
        this->app = nullptr;
    }
    QApplication* app = nullptr;
};
::testing::Environment* const qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // anonymous namespace

bool
PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace gfxTest
