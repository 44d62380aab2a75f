/* Stands in for the CUDA run time in the loading tests: every entry point the run-time table
   names, each failing. */
#define STUB(name) \
    int name(void) { return 999; }
STUB(cudaGraphicsUnregisterResource)
STUB(cudaGraphicsGLRegisterImage)
STUB(cudaGraphicsMapResources)
STUB(cudaGraphicsSubResourceGetMappedArray)
STUB(cudaGraphicsResourceGetMappedPointer)
STUB(cudaMalloc)
STUB(cudaMemcpy2DToArray)
STUB(cudaMemcpy2DFromArray)
STUB(cudaGraphicsUnmapResources)
STUB(cudaCreateTextureObject)
STUB(cudaDestroyTextureObject)
STUB(cudaGetDeviceProperties)
