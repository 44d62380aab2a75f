//------------------------------------------------------------------------------
//  gfxTestEnv.cc
//------------------------------------------------------------------------------
#include "gfxTestEnv.h"

namespace {
::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("oryol_gfx_render_tests");
} // anonymous namespace
