// Compiled into the OpenCL test programs of an address-sanitizer build. The OpenCL stack (PoCL and
// the kernels it builds) loads libraries at run time whose dynamic thread-local blocks the
// sanitizer records wrongly on this glibc; the leak check's thread scan then reads a bogus range
// and crashes. Without following __tls_get_addr those blocks are not scanned; the rest of the
// leak check stays on.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
