#include "HostedLibrary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TempDir.h"
#include "TestMedia.h"

namespace velmedia_test {

std::string LibraryPath() { return VELMEDIA_LIBRARY; }

const VelMediaLibrary& VelMediaLibrary::Get() {
    static const VelMediaLibrary library = [] {
        VelMediaLibrary lib;
        lib.handle = dlopen(VELMEDIA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib.handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return lib;
        }
        lib.allocate = reinterpret_cast<MediaSourceAllocatorFunc>(dlsym(lib.handle, "mediaSourceAllocator"));
        lib.destroy = reinterpret_cast<MediaSourceDeleterFunc>(dlsym(lib.handle, "mediaSourceDeleter"));
        lib.setGuiLibraryPath = reinterpret_cast<SetGuiLibraryPathFunc>(dlsym(lib.handle, "setGuiLibraryPath"));
        return lib;
    }();
    return library;
}

SourceHandle Allocate(const std::string& path) {
    const VelMediaLibrary& lib = VelMediaLibrary::Get();
    if (lib.allocate == nullptr || lib.destroy == nullptr) return SourceHandle(nullptr, [](Source*) {});
    return SourceHandle(lib.allocate(path), lib.destroy);
}

namespace {

struct Fixtures {
    vel_testing::TempDir dir;
    std::map<std::string, std::vector<std::string>> files;
};

const Fixtures& AllFixtures() {
    static const Fixtures* fixtures = [] {
        auto* f = new Fixtures();  // lives until the program ends
        int code = 0;
        const std::string out =
            vel_testing::RunProgram({VELMEDIA_MAKE_FIXTURES, f->dir.path().string()}, &code);
        EXPECT_EQ(code, 0) << "the fixture maker failed";
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name, path;
            words >> name;
            std::vector<std::string> paths;
            while (words >> path) {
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
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", VELMEDIA_HOST, LibraryPath()});
    argv.insert(argv.end(), args.begin(), args.end());
    return vel_testing::RunProgram(argv, code);
}

}  // namespace velmedia_test
