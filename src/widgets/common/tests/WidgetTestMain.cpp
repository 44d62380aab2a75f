// One QApplication on Qt's xcb platform for the whole test program.
#include "QtTestEnvironment.h"

namespace {
::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("studio_common_widgets_tests");
}  // namespace
