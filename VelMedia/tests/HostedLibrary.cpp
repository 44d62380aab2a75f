/*
 * Gives tests two ways to reach the library: in process, through function pointers looked up once,
 * and out of process, through the host program started with the library's path. It also turns
 * fixture names into file paths: the first lookup reads the listing in the build tree, running the
 * fixture maker if there is none, and the parsed result is kept for the rest of the program. A
 * failed load or an unknown fixture is recorded as a test failure, and the caller still gets an
 * empty value to go on with.
 */
#include "HostedLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunProcess.h"
#include "TestMedia.h"

namespace vel_testing {

std::string LibraryPath() { return VELMEDIA_LIBRARY; }

// The function-local static runs the load once, even with several threads. A failed load is kept
// too: later calls return the same null pointers without trying again. The handle is not closed
// here, so the function pointers stay valid.
const VelMediaLibrary& VelMediaLibrary::Get() {
    static const VelMediaLibrary library = [] {
        VelMediaLibrary lib;
        // RTLD_NOW makes an unresolved symbol fail here, with a dlerror text, instead of at some
        // later call. RTLD_LOCAL keeps the library's symbols from resolving those of libraries
        // loaded afterwards.
        lib.handle = dlopen(VELMEDIA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib.handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return lib;
        }
        // dlsym gives null for an export that is absent, and no failure is recorded for it here,
        // so users of a pointer have to check it as Allocate does.
        lib.allocate = reinterpret_cast<MediaSourceAllocatorFunc>(dlsym(lib.handle, "mediaSourceAllocator"));
        lib.destroy = reinterpret_cast<MediaSourceDeleterFunc>(dlsym(lib.handle, "mediaSourceDeleter"));
        lib.setGuiLibraryPath = reinterpret_cast<SetGuiLibraryPathFunc>(dlsym(lib.handle, "setGuiLibraryPath"));
        return lib;
    }();
    return library;
}

SourceHandle Allocate(const std::string& path) {
    const VelMediaLibrary& lib = VelMediaLibrary::Get();
    // A function pointer deleter must be given even for an empty handle; unique_ptr does not call
    // it when the pointer is null.
    if (lib.allocate == nullptr || lib.destroy == nullptr) return SourceHandle(nullptr, [](Source*) {});
    return SourceHandle(lib.allocate(path), lib.destroy);
}

namespace {

struct Fixtures {
    std::map<std::string, std::vector<std::string>> files;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The maker's listing of the files, made once per build tree: every test program (one per test
// case) finds them in place. A new set is made aside and moved in whole, so programs that start
// together never see half of one.
std::string FixtureListing() {
    const std::filesystem::path folder = VELMEDIA_FIXTURE_DIR;
    const std::filesystem::path listing = folder / "files.txt";
    // The listing marks a finished set: if it exists the maker is not run, so changed fixtures
    // appear only after the folder is removed.
    if (std::filesystem::exists(listing)) return ReadText(listing.string());
    std::filesystem::create_directories(folder.parent_path());
    // The process id keeps programs that start together apart, and a sibling of the final folder
    // can normally be renamed into place without copying.
    const std::filesystem::path aside = folder.string() + ".making." + std::to_string(getpid());
    std::filesystem::remove_all(aside);
    int code = 0;
    const std::string out = vel_testing::RunProgram({VELMEDIA_MAKE_FIXTURES, aside.string()}, &code);
    EXPECT_EQ(code, 0) << "the fixture maker failed";
    if (code != 0) return {};
    std::string text = out;
    // The listing names the final folder.
    for (size_t at = text.find(aside.string()); at != std::string::npos; at = text.find(aside.string(), at)) {
        // The new text is shorter than the name searched for and cannot contain it, so searching
        // again from the same position ends. "/b/fx.making.41/a" becomes "/b/fx/a".
        text.replace(at, aside.string().size(), folder.string());
    }
    // The listing has to be inside the folder before the move, because its presence says the set
    // is complete. The temporary stream is closed at the end of this statement.
    std::ofstream(aside / "files.txt") << text;
    std::error_code error;
    std::filesystem::rename(aside, folder, error);
    if (error) std::filesystem::remove_all(aside);  // another program moved its set in first
    return ReadText(listing.string());
}

const Fixtures& AllFixtures() {
    static const Fixtures* fixtures = [] {
        auto* f = new Fixtures();  // lives until the program ends
        std::istringstream lines(FixtureListing());
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name, path;
            words >> name;
            std::vector<std::string> paths;
            while (words >> path) {
                // Only absolute paths count, which keeps other text the maker may print from being
                // taken for files.
                if (path.empty() || path[0] != '/') break;
                paths.push_back(path);
            }
            if (!paths.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos) {
                f->files[name] = paths;
            }
        }
        return f;
    }();
    return *fixtures;
}

}  // namespace

const std::vector<std::string>& Fixture(const std::string& name) {
    // Holds one empty string rather than nothing, so that front() in FixturePath stays valid for
    // an unknown name.
    static const std::vector<std::string> none = {std::string()};
    const auto& files = AllFixtures().files;
    const auto found = files.find(name);
    if (found == files.end()) {
        ADD_FAILURE() << "no fixture " << name;
        return none;
    }
    return found->second;
}

std::string RunHost(const std::vector<std::string>& env, const std::vector<std::string>& args, int* code) {
    vel_testing::ProcessOptions options;
    options.environment = env;
    // Error output is mixed into the returned text, so a failing check can print everything the
    // host said, and tests can search its log lines.
    options.errorsIntoOutput = true;
    std::vector<std::string> argv = {VELMEDIA_HOST, LibraryPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const vel_testing::ProcessResult host = vel_testing::RunProcess(argv, options);
    if (code) *code = host.exitCode;
    return host.out;
}

}  // namespace vel_testing
