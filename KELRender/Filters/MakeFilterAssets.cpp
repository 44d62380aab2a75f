// Writes the filters' look-up and overlay images into a folder: make_filter_assets <folder> [--identity]
#include <cstdio>
#include <cstring>

#include "Filters/FilterAssetMaker.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--identity") != 0)) {
        std::fprintf(stderr, "usage: make_filter_assets <folder> [--identity]\n");
        return 1;
    }
    return kelrender::FilterAssetMaker::WriteAll(argv[1], argc == 3) ? 0 : 1;
}
