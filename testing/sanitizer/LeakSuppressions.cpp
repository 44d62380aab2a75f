// Linked into test programs of an address-sanitizer build: LeakSanitizer reads these at exit.

extern "C" const char* __lsan_default_suppressions() {
    return
        // Libraries that keep their own allocations until the process ends.
        "leak:libx265.so\n"
        "leak:libdbus-1.so\n"
        "leak:libicui18n.so\n"
        "leak:libGL.so\n"
        "leak:libharfbuzz.so\n"
        "leak:swrast_dri.so\n"
        "leak:libGLX_mesa.so\n"
        // Kept for the life of the process on purpose: per-thread string-atom tables and the
        // offscreen surface pool.
        "leak:Oryol::stringAtomTable::ThreadLocal\n"
        "leak:Oryol::stringAtomBuffer::allocChunk\n"
        "leak:Oryol::Set<Oryol::stringAtomTable::Entry>::Add\n"
        "leak:Oryol::PlatformSetup\n";
}
