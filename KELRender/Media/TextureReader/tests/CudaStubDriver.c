/* Stands in for the NVIDIA driver library in the loading tests: every entry point the driver table
   names, each failing; built once without cuCtxSetLimit, like an older driver. */
#define STUB(name) \
    int name(void) { return 999; }
STUB(cuInit)
STUB(cuDeviceGetCount)
STUB(cuDeviceGet)
STUB(cuDeviceGetName)
STUB(cuDeviceComputeCapability)
STUB(cuCtxCreate_v2)
#ifndef STUB_WITHOUT_SET_LIMIT
STUB(cuCtxSetLimit)
#endif
STUB(cuCtxPushCurrent_v2)
STUB(cuCtxPopCurrent_v2)
STUB(cuCtxGetCurrent)
STUB(cuCtxSetCurrent)
STUB(cuCtxDestroy_v2)
STUB(cuCtxGetDevice)
STUB(cuMemAlloc_v2)
STUB(cuMemFree_v2)
STUB(cuMemcpy2D_v2)
STUB(cuGetErrorName)
STUB(cuGetErrorString)
