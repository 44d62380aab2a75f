#pragma once
//------------------------------------------------------------------------------
//  Process set-up of the graphics render tests: one QApplication for the
//  program with the platform set-up around it (Qt's xcb platform, real GL),
//  and the helper that runs the Qt event loop until a condition holds.
//------------------------------------------------------------------------------
#include "QtTestEnvironment.h"

namespace gfxTest {

using vel_testing::PumpUntil;

} // namespace gfxTest
