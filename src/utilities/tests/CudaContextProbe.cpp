// Child program of the CUDA context tests: makes a context object, tells what it holds and what
// is current on this thread, then destroys it.
#include <dlfcn.h>

#include <cstdio>

#include "utilities/load_cuda_context.h"

int main() {
    {
        studio::CudaContext cuda;
        std::printf("context %s\n", cuda.context() ? "made" : "null");
        // Asked of the driver the object loaded, when there is one.
        if (void* driver = dlopen("libcuda.so.1", RTLD_NOW | RTLD_NOLOAD)) {
            auto getCurrent = reinterpret_cast<CUresult (*)(CUcontext*)>(dlsym(driver, "cuCtxGetCurrent"));
            CUcontext current = nullptr;
            if (getCurrent != nullptr && getCurrent(&current) == 0) {
                std::printf("current %s\n", current ? "set" : "none");
            }
            dlclose(driver);
        }
        std::printf("destroying\n");
        std::fflush(stdout);
    }
    std::printf("destroyed\n");
    return 0;
}
