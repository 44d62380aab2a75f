#include "project/StabilizerFactory.h"

#include "Source/Asset.h"
#include "Source/Source.h"

namespace studio {

StabilizerFactory* StabilizerFactory::instance() {
    static StabilizerFactory factory;
    return &factory;
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(const std::shared_ptr<kelrender::Asset>& asset) {
    if (!asset || asset->GetCamera() == nullptr) return nullptr;
    const std::string path = asset->GetUri();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = stabilizers_.find(path);
        if (found != stabilizers_.end()) return found->second;
    }
    std::shared_ptr<kelrender::Stabilizer> stabilizer = kelrender::Source::CreateStabilizer(*asset);
    if (!stabilizer) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return stabilizers_.emplace(path, stabilizer).first->second;
}

}  // namespace studio
