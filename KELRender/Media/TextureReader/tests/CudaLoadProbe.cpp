// Child program of the CUDA loading tests, run with the stub libraries on its library path.
//   users:   both users load their tables twice; prints whether each sees CUDA available.
//   resolve: resolves the driver table; prints the result and every entry that resolved.
#include <cstdio>
#include <cstring>

#include "Media/CudaFunctions.h"
#include "Media/TextureLoader/CudaNV12TextureLoader.h"
#include "Media/TextureReader/CudaTextureReader.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "users") == 0) {
        for (int i = 0; i < 2; ++i) {
            kelrender::CudaTextureReader::LoadCudaOnce();
            kelrender::CudaNV12TextureLoader::LoadCudaOnce();
        }
        std::printf("reader available %d\n", int(kelrender::CudaTextureReader::Cuda().Available()));
        std::printf("loader available %d\n", int(kelrender::CudaNV12TextureLoader::Cuda().Available()));
        std::printf("reader driver %d runtime %d\n", int(kelrender::CudaTextureReader::Cuda().Driver() != nullptr),
                    int(kelrender::CudaTextureReader::Cuda().Runtime() != nullptr));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "resolve") == 0) {
        kelrender::CudaDriverFunctions table{};
        const kelrender::CudaEntryList list = kelrender::CudaDriverEntries();
        void** entries = reinterpret_cast<void**>(&table);
        void* library = nullptr;
        const int result = kelrender::ResolveCudaEntries(kelrender::kCudaDriverLibrary, list, entries, &library);
        std::printf("result %d\n", result);
        for (size_t i = 0; i < list.count; ++i) {
            if (entries[list.positions[i]] != nullptr) std::printf("resolved %s\n", list.names[i]);
        }
        kelrender::CudaDriverFunctions* slot = nullptr;
        std::printf("load %d slot %s\n", kelrender::LoadCudaDriverApi(&slot), slot ? "filled" : "empty");
        return 0;
    }
    std::fprintf(stderr, "usage: %s users|resolve\n", argv[0]);
    return 1;
}
