// Child program of the crash report tests, started like the studio with the day's log open.
//   crash <SIGSEGV|SIGBUS|SIGILL|SIGFPE|SIGABRT>: installs the handler, then crashes that way.
//   start: installs the handler (earlier reports rewritten and sent), waits for the uploads.
#include <QCoreApplication>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "llog/llog.h"
#include "utilities/CrashReporter.h"
#include "utilities/helpers.h"
#include "utilities/path_resolver.h"

namespace crash_helper {

// Kept out of line, so each shows up in the back trace under its own name.
struct Crasher {
    [[gnu::noinline]] static void dereferenceNull() {
#ifdef VEL_SANITIZED
        // The undefined-behaviour sanitizer stops a null store before it becomes a signal.
        raise(SIGSEGV);
#else
        volatile int* nowhere = nullptr;
        *nowhere = 1;
#endif
    }
    [[gnu::noinline]] static void readPastMappedFile() {
        char name[] = "/tmp/crash_helper_XXXXXX";
        const int fd = mkstemp(name);
        unlink(name);
        if (ftruncate(fd, 4096) != 0) return;
        auto* mapped = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (ftruncate(fd, 0) != 0) return;
        std::printf("%d\n", mapped[0]);  // the page is gone from the file: SIGBUS
    }
    [[gnu::noinline]] static void executeTrap() { __builtin_trap(); }
    [[gnu::noinline]] static void divideByZero() {
#ifdef VEL_SANITIZED
        // As for the null store: the sanitizer reports the division instead of the signal.
        raise(SIGFPE);
#else
        volatile int dividend = 7;
        volatile int zero = 0;
        volatile int result = dividend / zero;
        (void)result;
#endif
    }
    [[gnu::noinline]] static void abortNow() {
        // Called through a pointer the compiler cannot see through, so the return address stays
        // inside this function instead of pointing at whatever follows it.
        void (*volatile call)() = std::abort;
        call();
    }

    [[gnu::noinline]] static bool crashBy(const std::string& signal) {
        if (signal == "SIGSEGV") dereferenceNull();
        if (signal == "SIGBUS") readPastMappedFile();
        if (signal == "SIGILL") executeTrap();
        if (signal == "SIGFPE") divideByZero();
        if (signal == "SIGABRT") abortNow();
        return false;
    }
};

}  // namespace crash_helper

int main(int argc, char** argv) {
    // No core files: the tests only want the report.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication application(argc, argv);
    application.setOrganizationName("Velmora");
    application.setApplicationName("Velmora Studio for ARC X");
    llog::LogSink::Instance().OpenFile(studio::util::PathResolver::logFilePath().toLocal8Bit().toStdString());

    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "crash" && argc == 3) {
        studio::util::Helpers::installCrashHandler();
        crash_helper::Crasher::crashBy(argv[2]);
        std::fprintf(stderr, "no crash by %s\n", argv[2]);
        return 2;
    }
    if (mode == "start") {
        studio::util::Helpers::installCrashHandler();
        studio::util::CrashReporter::waitForUploads();
        std::printf("started\n");
        return 0;
    }
    std::fprintf(stderr, "usage: %s crash <signal> | start\n", argv[0]);
    return 1;
}
