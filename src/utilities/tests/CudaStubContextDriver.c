/* Stands in for the NVIDIA driver where a context can be made. Every call is printed on standard
   output; STUDIO_CUDA_STUB=init-fails or device-fails makes cuInit or cuDeviceGet fail. Each
   thread has its own stack of current contexts, as with the real driver. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct Context* CUcontext;
struct Context {
    int device;
};

static __thread CUcontext stack[8];
static __thread int depth;

static int failing(const char* what) {
    const char* mode = getenv("STUDIO_CUDA_STUB");
    return mode != NULL && strcmp(mode, what) == 0;
}

static void said(const char* call) {
    printf("stub %s\n", call);
    fflush(stdout);
}

int cuInit(unsigned flags) {
    said("cuInit");
    return failing("init-fails") ? 100 : (int)flags;
}
int cuDeviceGet(int* device, int ordinal) {
    said("cuDeviceGet");
    if (failing("device-fails")) return 101;
    *device = ordinal;
    return 0;
}
int cuCtxCreate_v2(CUcontext* context, unsigned flags, int device) {
    said("cuCtxCreate_v2");
    if (flags != 4 || depth == 8) return 1;
    *context = malloc(sizeof(struct Context));
    (*context)->device = device;
    stack[depth++] = *context;
    return 0;
}
int cuCtxPushCurrent_v2(CUcontext context) {
    said("cuCtxPushCurrent_v2");
    if (depth == 8) return 1;
    stack[depth++] = context;
    return 0;
}
int cuCtxPopCurrent_v2(CUcontext* context) {
    said("cuCtxPopCurrent_v2");
    if (depth == 0) return 201;
    --depth;
    if (context != NULL) *context = stack[depth];
    return 0;
}
int cuCtxGetCurrent(CUcontext* context) {
    *context = depth > 0 ? stack[depth - 1] : NULL;
    return 0;
}
int cuCtxDestroy_v2(CUcontext context) {
    said("cuCtxDestroy_v2");
    free(context);
    return 0;
}

#define UNUSED(name) \
    int name(void) { \
        said(#name); \
        return 999; \
    }
UNUSED(cuDeviceGetCount)
UNUSED(cuDeviceGetName)
UNUSED(cuDeviceComputeCapability)
UNUSED(cuCtxSetLimit)
UNUSED(cuCtxSetCurrent)
UNUSED(cuCtxGetDevice)
UNUSED(cuMemAlloc_v2)
UNUSED(cuMemFree_v2)
UNUSED(cuMemcpy2D_v2)
UNUSED(cuGetErrorName)
UNUSED(cuGetErrorString)
