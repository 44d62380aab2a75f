/*
 * Loads the CUDA driver and runtime function tables, creates one context from them and takes all
 * of it down in reverse. A failed step is logged and leaves the context null.
 */
#include "utilities/load_cuda_context.h"

#include <dlfcn.h>

#include "llog/llog.h"

namespace studio {

namespace {

// Blocking synchronisation: a thread waiting for the GPU sleeps instead of spinning.
constexpr unsigned kCtxSchedBlockingSync = 4;

template <typename Table>
void release(Table*& table) {
    if (table == nullptr) return;
    // The library handle lives in the table, so it is closed before the table is deleted.
    if (table->library != nullptr) dlclose(table->library);
    delete table;
    table = nullptr;
}

}  // namespace

CudaContext::CudaContext() {
    const int driver = kelrender::LoadCudaDriverApi(&driver_);
    LLOG(INFO) << "load cuda result: " << driver;
    const int runtime = kelrender::LoadCudaRuntimeApi(&runtime_);
    LLOG(INFO) << "load cuda runtime result: " << runtime;
    createContext();
}

CudaContext::~CudaContext() {
    // Must precede the releases: the call goes through the driver table and its open library.
    if (context_ != nullptr) driver_->cuCtxDestroy_v2(context_);
    // The tables serve only this context.
    release(driver_);
    release(runtime_);
}

void CudaContext::createContext() {
    // A repeated call keeps the existing context.
    if (driver_ == nullptr || runtime_ == nullptr || context_ != nullptr) return;
    if (driver_->cuInit(0) != 0) {
        LLOG(ERROR) << "Could not initialize the CUDA driver API";
        return;
    }
    CUdevice device = 0;
    if (driver_->cuDeviceGet(&device, 0) != 0) {
        LLOG(ERROR) << "Could not get the device number";
        return;
    }
    CUcontext context = nullptr;
    const CUresult created = driver_->cuCtxCreate_v2(&context, kCtxSchedBlockingSync, device);
    if (created != 0) {
        LLOG(ERROR) << "create cuda context failed: " << created;
        return;
    }
    context_ = context;
    CUcontext popped = nullptr;
    // Creation makes the context current on this thread; popping it leaves it free for other
    // threads to push.
    driver_->cuCtxPopCurrent_v2(&popped);
}

}  // namespace studio
