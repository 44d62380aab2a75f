// Writes the media library tests' camera files into a folder and prints one line per file set:
// "<name> <path> [<lens 1 path>]". Bad arguments or a failure: one line on stderr, exit code 1.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VelMediaFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmedia_make_fixtures <folder>\n");
        return 1;
    }
    std::map<std::string, std::vector<std::string>> files;
    std::string error;
    if (!vel_testing::MakeFixtures(argv[1], &files, &error)) {
        std::fprintf(stderr, "velmedia_make_fixtures: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [name, paths] : files) {
        std::printf("%s", name.c_str());
        for (const std::string& path : paths) std::printf(" %s", path.c_str());
        std::printf("\n");
    }
    return 0;
}
