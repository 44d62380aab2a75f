// The reference renders on Qt's display: one QApplication for the program.
#include "QtTestEnvironment.h"

namespace {
::testing::Environment* const qtEnvironment = vel_testing::AddQtTestEnvironment("velmedia_library_tests");
}
