//------------------------------------------------------------------------------
//  One Qt application for the whole test program.
//------------------------------------------------------------------------------
#include "RenderTestEnv.h"
#include "QtTestEnvironment.h"

namespace {
::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("oryol_engine_render_tests");
} // namespace
