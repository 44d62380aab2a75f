#pragma once
//------------------------------------------------------------------------------
//  Process set-up of the graphics render tests: the platform set-up around a
//  QApplication (Qt's xcb platform, real GL), done once by a global test
//  environment, and a helper that runs the Qt event loop until a condition holds.
//------------------------------------------------------------------------------
#include <functional>

namespace gfxTest {

/// process Qt events until cond() is true; false after timeoutMs
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 20000);

} // namespace gfxTest
