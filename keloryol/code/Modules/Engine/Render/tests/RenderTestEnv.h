#pragma once
//------------------------------------------------------------------------------
//  Render tests run on a real GL context: one QApplication for the program
//  (set up in RenderTestEnv.cc), and an offscreen environment per test.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <memory>
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"

namespace RenderTest {

/// a test with its own offscreen environment
class GfxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        this->env = std::make_unique<Oryol::OffscreenEnv>();
        ASSERT_TRUE(this->env->IsValid());
        this->gfx = this->env->gfx();
        this->ctx = this->env->appContext;
    }
    void TearDown() override { this->env.reset(); }
    std::unique_ptr<Oryol::OffscreenEnv> env;
    Oryol::Gfx* gfx = nullptr;
    Oryol::AppContext* ctx = nullptr;
};

} // namespace RenderTest
