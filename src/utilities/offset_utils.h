// Adapts an asset's lens-offset text to how the footage was recorded: cropped sensor windows and
// 100 fps videos, protective cases, and the stacked lens layout of raw photos.
#pragma once

#include <memory>
#include <string>

namespace kelrender {
class Asset;
}

namespace studio {

class OffsetHelper {
public:
    static std::string cropOffset(const std::shared_ptr<kelrender::Asset>& asset, const std::string& offset);
    static std::string protectionCaseOffset(const std::string& offset, int caseType,
                                            const std::shared_ptr<kelrender::Asset>& asset);
    static std::string convertAssetOffset(const std::string& offset, const std::shared_ptr<kelrender::Asset>& asset);
};

}  // namespace studio
