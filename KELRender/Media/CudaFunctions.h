// The NVIDIA driver and CUDA run time, reached through function tables filled at run time, so that
// the program starts and runs on machines without them. Only the few CUDA types the tables need are
// declared here; the libraries are opened by their fixed sonames only.
#pragma once

#include <cstddef>
#include <mutex>

using CUresult = int;
using CUdevice = int;
using CUdeviceptr = unsigned long long;
typedef struct CUctx_st* CUcontext;
typedef struct CUstream_st* CUstream;

using cudaError_t = int;
using cudaTextureObject_t = unsigned long long;
typedef struct cudaGraphicsResource* cudaGraphicsResource_t;
typedef struct cudaArray* cudaArray_t;
typedef const struct cudaArray* cudaArray_const_t;
typedef struct CUstream_st* cudaStream_t;

namespace kelrender {

constexpr const char* kCudaDriverLibrary = "libcuda.so.1";
// The run time of the toolkit the kernels are built with.
constexpr const char* kCudaRuntimeLibrary = "libcudart.so.13";

// Values of the run time's enumerations used here.
constexpr int kCudaMemcpyDeviceToHost = 2;
constexpr int kCudaMemcpyDeviceToDevice = 3;
constexpr unsigned kCudaGraphicsRegisterFlagsNone = 0;
constexpr unsigned kCudaGraphicsRegisterFlagsWriteDiscard = 2;
constexpr int kCudaResourceTypeArray = 0;

// Opaque blocks for the run time's descriptors, larger than the run time's own structures; a zeroed
// texture description means wrap addressing, point filtering, element reads, unnormalised
// coordinates.
struct CudaResourceDesc {
    int resType = kCudaResourceTypeArray;
    cudaArray_t array = nullptr;  // first member of the descriptor's union, 8-byte aligned
    unsigned char rest[240] = {};
};
struct CudaTextureDesc {
    unsigned char bytes[256] = {};
};
// cudaDeviceProp of the run time named above, read only for its compute capability.
struct CudaDeviceProp {
    static constexpr size_t kMajorOffset = 360;
    alignas(8) unsigned char bytes[4096] = {};
    int Major() const;
};

struct CudaDriverFunctions {
    CUresult (*cuInit)(unsigned flags);
    CUresult (*cuDeviceGetCount)(int* count);
    CUresult (*cuDeviceGet)(CUdevice* device, int ordinal);
    CUresult (*cuDeviceGetName)(char* name, int length, CUdevice device);
    CUresult (*cuDeviceComputeCapability)(int* major, int* minor, CUdevice device);
    CUresult (*cuCtxCreate_v2)(CUcontext* context, unsigned flags, CUdevice device);
    CUresult (*cuCtxSetLimit)(int limit, size_t value);
    CUresult (*cuCtxPushCurrent_v2)(CUcontext context);
    CUresult (*cuCtxPopCurrent_v2)(CUcontext* context);
    CUresult (*cuCtxGetCurrent)(CUcontext* context);
    CUresult (*cuCtxSetCurrent)(CUcontext context);
    CUresult (*cuCtxDestroy_v2)(CUcontext context);
    CUresult (*cuCtxGetDevice)(CUdevice* device);
    CUresult (*cuMemAlloc_v2)(CUdeviceptr* pointer, size_t bytes);
    CUresult (*cuMemFree_v2)(CUdeviceptr pointer);
    CUresult (*cuMemcpy2D_v2)(const void* copy);
    CUresult (*cuGetErrorName)(CUresult error, const char** name);
    CUresult (*cuGetErrorString)(CUresult error, const char** text);
    void* library;
};

struct CudaRuntimeFunctions {
    cudaError_t (*cudaGraphicsUnregisterResource)(cudaGraphicsResource_t resource);
    cudaError_t (*cudaGraphicsGLRegisterImage)(cudaGraphicsResource_t* resource, unsigned image, unsigned target,
                                               unsigned flags);
    cudaError_t (*cudaGraphicsMapResources)(int count, cudaGraphicsResource_t* resources, cudaStream_t stream);
    cudaError_t (*cudaGraphicsSubResourceGetMappedArray)(cudaArray_t* array, cudaGraphicsResource_t resource,
                                                         unsigned arrayIndex, unsigned mipLevel);
    cudaError_t (*cudaGraphicsResourceGetMappedPointer)(void** pointer, size_t* size, cudaGraphicsResource_t resource);
    cudaError_t (*cudaMalloc)(void** pointer, size_t bytes);
    cudaError_t (*cudaMemcpy2DToArray)(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                       size_t width, size_t height, int kind);
    cudaError_t (*cudaMemcpy2DFromArray)(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset,
                                         size_t hOffset, size_t width, size_t height, int kind);
    cudaError_t (*cudaGraphicsUnmapResources)(int count, cudaGraphicsResource_t* resources, cudaStream_t stream);
    cudaError_t (*cudaCreateTextureObject)(cudaTextureObject_t* texture, const CudaResourceDesc* resource,
                                           const CudaTextureDesc* description, const void* view);
    cudaError_t (*cudaDestroyTextureObject)(cudaTextureObject_t texture);
    cudaError_t (*cudaGetDeviceProperties)(CudaDeviceProp* properties, int device);
    void* library;
};

// Loads the table into the slot (releasing what it held): 0, or -1 after printing
// "Cannot load <library or entry point>" on standard error.
int LoadCudaDriverApi(CudaDriverFunctions** slot);
int LoadCudaRuntimeApi(CudaRuntimeFunctions** slot);

// A table's entry points in the order they are resolved, with the table position of each.
struct CudaEntryList {
    const char* const* names;
    const int* positions;
    size_t count;
};
CudaEntryList CudaDriverEntries();
CudaEntryList CudaRuntimeEntries();

// Resolves the entries from the library into entries[position], in list order, up to the first
// missing one: 0, or -1 with the message printed and the library closed. *library holds the
// handle on success.
int ResolveCudaEntries(const char* libraryName, const CudaEntryList& list, void** entries, void** library);

// One user's pair of table slots. LoadCudaOnce fills them on its first call in the process; CUDA
// is available to the user only when both tables loaded.
class CudaFunctionSlots {
public:
    void LoadCudaOnce();
    bool Available() const { return driver_ != nullptr && runtime_ != nullptr; }
    const CudaDriverFunctions* Driver() const { return driver_; }
    const CudaRuntimeFunctions* Runtime() const { return runtime_; }

private:
    std::once_flag once_;
    CudaDriverFunctions* driver_ = nullptr;
    CudaRuntimeFunctions* runtime_ = nullptr;
};

}  // namespace kelrender
