//------------------------------------------------------------------------------
//  One Qt application for the whole test program.
//------------------------------------------------------------------------------
#include "RenderTestEnv.h"

namespace {
::testing::Environment* const qtEnv = ::testing::AddGlobalTestEnvironment(new RenderTest::QtEnvironment);
} // namespace
