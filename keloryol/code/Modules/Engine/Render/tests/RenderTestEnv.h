#pragma once
//------------------------------------------------------------------------------
//  Render tests run on a real GL context: the process set-up a program's main
//  does around its QApplication, and an offscreen environment per test.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"

namespace RenderTest {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Oryol::PlatformPreSetup();
        static int argc = 1;
        static char name[] = "oryol_engine_render_tests";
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

/// a test with its own offscreen environment
class GfxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        this->env = std::make_unique<Oryol::OffscreenEnv>();
        ASSERT_TRUE(this->env->IsValid());
        this->gfx = this->env->gfx();
        this->ctx = this->env->appContext;
    }
    void TearDown() override {
        this->env.reset();
    }
    std::unique_ptr<Oryol::OffscreenEnv> env;
    Oryol::Gfx* gfx = nullptr;
    Oryol::AppContext* ctx = nullptr;
};

} // namespace RenderTest
