// Shows one still image: uploads the picture once as an engine texture and offers it as a
// one-frame render frame group.
#pragma once

#include <memory>
#include <string>

#include "Source/Source.h"

namespace kelrender {

class ImageAssetSource : public Source {
public:
    explicit ImageAssetSource(const std::string& path);
    explicit ImageAssetSource(const std::shared_ptr<Asset>& asset);
    ~ImageAssetSource() override;

    std::shared_ptr<Asset> GetAsset() const { return asset_; }

    void Prepare() override;
    void ReleaseResources() override;
    bool IsEnd() override { return false; }
    bool CheckUpdate() override { return !uploaded_; }
    // Render thread, appContext set. A picture that cannot be read, decoded or put on the GPU shows
    // as the invalid texture.
    void Update() override;
    std::shared_ptr<RenderFrameGroup> GetRenderFrameGroup() override { return frameGroup_; }

private:
    std::shared_ptr<Asset> asset_;
    bool uploaded_ = false;
    std::shared_ptr<RenderFrameGroup> frameGroup_;
};

}  // namespace kelrender
