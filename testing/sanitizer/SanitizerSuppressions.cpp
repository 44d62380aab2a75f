// Linked into every program of a sanitizer build: the sanitizers read these at start and at exit.
// Only what the libraries below do on their own threads or keep until exit is listed; our code's
// reports stay on.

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
        // glib keeps its contexts', threads' and private keys' records until exit. Named by the
        // functions that make them, not the module: every slot, timer and queued call runs under
        // glib's dispatch, and a module match would hide each leak made there.
        "leak:g_main_context_new\n"
        "leak:g_thread_new\n"
        "leak:g_thread_self\n"
        "leak:g_system_thread_new\n"
        "leak:g_private_get\n"
        "leak:g_private_set\n"
        "leak:g_private_replace\n"
        // PoCL's OpenCL device keeps its platform records until exit.
        "leak:libpocl.so\n"
        // Kept for the life of the process on purpose: per-thread string-atom tables and the
        // offscreen surface pool.
        "leak:Oryol::stringAtomTable::ThreadLocal\n"
        "leak:Oryol::stringAtomBuffer::allocChunk\n"
        "leak:Oryol::Set<Oryol::stringAtomTable::Entry>::Add\n"
        "leak:Oryol::PlatformSetup\n";
}

// print_suppressions: the list of suppressions used goes to standard error at every exit; a
// tool's standard error is its one line of error, and a leak report stays whole without it.
// intercept_tls_get_addr: libraries loaded at run time (Mesa's driver and LLVM, PoCL's kernels)
// have dynamic thread-local blocks that the sanitizer records wrongly on this glibc; the leak
// check's thread scan then reads a bogus range and crashes. Those blocks go unscanned instead.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:intercept_tls_get_addr=0"; }

// use_sigaltstack: LLVM (PoCL's and Mesa's shader compiler) swaps in a larger alternate signal
// stack from malloc on the threads where it compiles; at that thread's exit the sanitizer then
// unmaps the heap block as if it were its own stack and aborts. Its own stack stays off.
extern "C" const char* __asan_default_options() { return "use_sigaltstack=0"; }

extern "C" const char* __tsan_default_suppressions() {
    return
        // Uninstrumented libraries whose own locks and atomics the race detector can't see.
        "race:libQt5Core.so\n"
        "race:libQt5Gui.so\n"
        "race:libQt5Widgets.so\n"
        "race:libQt5XcbQpa.so\n"
        "race:libQt5Network.so\n"
        "race:swrast_dri.so\n"
        "race:libLLVM\n"
        "race:libx265.so\n"
        "race:libopenal.so\n"
        // FFmpeg's frame-threaded codecs hand frames between their threads by reference counts
        // kept in atomics the race detector can't see.
        "race:libavcodec.so\n"
        "race:libavutil.so\n"
        "race:libtbb.so\n"
        // glib's and dbus's own threads (Qt's session-bus connection) pass their buffers on under
        // the libraries' own locks, which the race detector can't see.
        "race:libglib-2.0.so\n"
        "race:libdbus-1.so\n"
        // glibc's time-zone state is guarded by its own internal lock, which the race detector
        // can't see: mktime and localtime on two threads both re-read TZ under it.
        "race:tzset_internal\n"
        "deadlock:libgdal.so\n"
        // The process-wide image decoding weaver lives until exit: a worker that went idle is
        // joined by the weaver's next job, so the last one to retire is still unjoined at exit.
        "thread:vel::ImageClipReader::ImageClipReader\n";
}

// Under the race detector OpenCV's parallel loops run on the calling thread. The detector cannot
// see how TBB hands the work to its threads and joins it, so every access of a loop body looks
// like a race, and each one, although suppressed, is matched under one global lock (a loop that
// takes a quarter of a second ran for minutes). A program that asks for threads itself still
// gets them. Found at start through the loader, so programs without OpenCV are not tied to it.
#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>

namespace {
struct OpenCvLoopsOnTheCallingThread {
    OpenCvLoopsOnTheCallingThread() {
        using SetNumThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetNumThreads>(dlsym(RTLD_DEFAULT, "_ZN2cv13setNumThreadsEi"))) set(1);
    }
};
const OpenCvLoopsOnTheCallingThread openCvLoopsOnTheCallingThread;
}  // namespace
#endif
