// Compiled into each GL test program of an address-sanitizer build (see CMakeLists.txt).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
