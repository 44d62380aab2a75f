// Compiled into each GL test program of an address-sanitizer build (see CMakeLists.txt); the
// sanitizer options in testing/sanitizer turn the leak check off where this is linked.
extern "C" const bool vel_no_leak_check = true;
