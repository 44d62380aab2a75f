/*
 * Fills the two CUDA function tables by opening each library with dlopen and looking up its entry
 * points by name. A load first empties the slot, then allocates a zeroed table and hands its
 * leading pointers to ResolveCudaEntries, which stores each address through a position list. A
 * table stays in its slot only when every listed name was found, so a non-null slot means a
 * complete table with an open library handle.
 */
#include "Media/CudaFunctions.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr size_t kDriverCount = 18;
// Table order, except that cuCtxGetDevice is resolved before cuCtxDestroy_v2.
const char* const kDriverNames[kDriverCount] = {
    "cuInit",          "cuDeviceGetCount", "cuDeviceGet",         "cuDeviceGetName",    "cuDeviceComputeCapability",
    "cuCtxCreate_v2",  "cuCtxSetLimit",    "cuCtxPushCurrent_v2", "cuCtxPopCurrent_v2", "cuCtxGetCurrent",
    "cuCtxSetCurrent", "cuCtxGetDevice",   "cuCtxDestroy_v2",     "cuMemAlloc_v2",      "cuMemFree_v2",
    "cuMemcpy2D_v2",   "cuGetErrorName",   "cuGetErrorString"};
// Name i is stored in table pointer kDriverOrder[i]: name 11, cuCtxGetDevice, goes to pointer 12
// and name 12, cuCtxDestroy_v2, to pointer 11, which is how the struct declares them.
const int kDriverOrder[kDriverCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13, 14, 15, 16, 17};

constexpr size_t kRuntimeCount = 12;
const char* const kRuntimeNames[kRuntimeCount] = {"cudaGraphicsUnregisterResource",
                                                  "cudaGraphicsGLRegisterImage",
                                                  "cudaGraphicsMapResources",
                                                  "cudaGraphicsSubResourceGetMappedArray",
                                                  "cudaGraphicsResourceGetMappedPointer",
                                                  "cudaMalloc",
                                                  "cudaMemcpy2DToArray",
                                                  "cudaMemcpy2DFromArray",
                                                  "cudaGraphicsUnmapResources",
                                                  "cudaCreateTextureObject",
                                                  "cudaDestroyTextureObject",
                                                  "cudaGetDeviceProperties"};
const int kRuntimeOrder[kRuntimeCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Checks the number of pointers only, 18 entries plus the library handle; a swapped pair of
// members would still pass, so names, positions and struct must be changed together.
static_assert(sizeof(CudaDriverFunctions) == (kDriverCount + 1) * sizeof(void*), "one pointer per entry");
static_assert(sizeof(CudaRuntimeFunctions) == (kRuntimeCount + 1) * sizeof(void*), "one pointer per entry");

template <typename Table>
void Release(Table** slot) {
    if (*slot == nullptr) return;
    // Closing the library can unmap its code, so no pointer copied from this table may be called
    // afterwards.
    if ((*slot)->library != nullptr) dlclose((*slot)->library);
    delete *slot;
    *slot = nullptr;
}

template <typename Table>
int LoadTable(Table** slot, const char* libraryName, const CudaEntryList& list) {
    Release(slot);
    Table* table = new (std::nothrow) Table();
    if (table == nullptr) return -1;
    *slot = table;
    // The entries are the table's leading pointers, in declared order.
    void** entries = reinterpret_cast<void**>(table);
    if (ResolveCudaEntries(libraryName, list, entries, &table->library) != 0) {
        // ResolveCudaEntries has already closed the handle on failure; a null library keeps
        // Release from closing it a second time.
        table->library = nullptr;
        Release(slot);
        return -1;
    }
    return 0;
}

}  // namespace

int CudaDeviceProp::Major() const {
    int major = 0;
    // Copies four bytes out of the opaque block, which avoids reading a byte array through an int
    // pointer.
    std::memcpy(&major, bytes + kMajorOffset, sizeof(major));
    return major;
}

CudaEntryList CudaDriverEntries() { return {kDriverNames, kDriverOrder, kDriverCount}; }

CudaEntryList CudaRuntimeEntries() { return {kRuntimeNames, kRuntimeOrder, kRuntimeCount}; }

int ResolveCudaEntries(const char* libraryName, const CudaEntryList& list, void** entries, void** library) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // the library's symbols out of later global lookups.
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "Cannot load %s\n", libraryName);
        return -1;
    }
    for (size_t i = 0; i < list.count; ++i) {
        void* entry = dlsym(handle, list.names[i]);
        if (entry == nullptr) {
            std::fprintf(stderr, "Cannot load %s\n", list.names[i]);
            dlclose(handle);
            return -1;
        }
        // Entries stored before a missing name stay in the array although the library is closed,
        // so after -1 the caller must discard it, as LoadTable does.
        entries[list.positions[i]] = entry;
    }
    *library = handle;
    return 0;
}

int LoadCudaDriverApi(CudaDriverFunctions** slot) { return LoadTable(slot, kCudaDriverLibrary, CudaDriverEntries()); }

int LoadCudaRuntimeApi(CudaRuntimeFunctions** slot) {
    return LoadTable(slot, kCudaRuntimeLibrary, CudaRuntimeEntries());
}

void CudaFunctionSlots::LoadCudaOnce() {
    // The flag belongs to the object, and concurrent callers wait until the first has finished. A
    // failed load is not retried, and the run time is tried even when the driver failed.
    std::call_once(once_, [this] {
        const int driver = LoadCudaDriverApi(&driver_);
        LLOG(INFO) << "load cuda result: " << driver;
        const int runtime = LoadCudaRuntimeApi(&runtime_);
        LLOG(INFO) << "load cuda runtime result: " << runtime;
    });
}

}  // namespace kelrender
