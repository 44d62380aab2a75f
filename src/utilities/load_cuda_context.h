// One CUDA driver context on the first GPU for a preview or an export. The CUDA libraries are
// opened at run time; without them the object holds no context and its users run without CUDA.
#pragma once

#include <QObject>

#include "Media/CudaFunctions.h"

namespace studio {

class CudaContext : public QObject {
public:
    CudaContext();
    ~CudaContext() override;
    CudaContext(const CudaContext&) = delete;
    CudaContext& operator=(const CudaContext&) = delete;

    // Null unless creation succeeded. Not current on any thread: users push it where they work.
    CUcontext context() const { return context_; }
    void createContext();

private:
    kelrender::CudaDriverFunctions* driver_ = nullptr;
    kelrender::CudaRuntimeFunctions* runtime_ = nullptr;
    CUcontext context_ = nullptr;
};

}  // namespace studio
