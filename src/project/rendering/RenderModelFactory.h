// Which render model draws an asset: a new one for a requested type, or whether the one in use
// can stay and only take the new type. Render thread of the host that draws the model.
#pragma once

#include <memory>

namespace kelrender {
class Asset;
class RenderModel;
class RenderModelType;
}  // namespace kelrender

namespace studio {

class RenderModelFactory {
public:
    virtual ~RenderModelFactory() = default;
    // The requested type resolved for the asset: sphere, stitched plane or plain plane.
    virtual std::shared_ptr<kelrender::RenderModel> CreateRenderModel(const kelrender::RenderModelType& requested,
                                                                      const std::shared_ptr<kelrender::Asset>& asset);
};

// The export's factory; it builds the same models.
class OffscreenRenderModelFactory : public RenderModelFactory {
public:
    std::shared_ptr<kelrender::RenderModel> CreateRenderModel(const kelrender::RenderModelType& requested,
                                                              const std::shared_ptr<kelrender::Asset>& asset) override;
};

// True when the current model has the requested dynamic-vertex flag and image layout and is of
// the class that the resolved type's category draws with.
bool CanReuseRenderModel(const RenderModelFactory& factory, const std::shared_ptr<kelrender::RenderModel>& current,
                         const kelrender::RenderModelType& requested, const std::shared_ptr<kelrender::Asset>& asset);

// The requested type resolved for the asset (an empty asset leaves it as it is).
kelrender::RenderModelType ResolveForAsset(const kelrender::RenderModelType& requested,
                                           const std::shared_ptr<kelrender::Asset>& asset);

}  // namespace studio
