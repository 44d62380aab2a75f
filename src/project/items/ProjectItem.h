// One entry of a project's timeline: a camera video or a still shown for a while. Items do not
// change after construction and are shared between the timeline, the preview and the export.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor2/preview2/Clip.h"

namespace kelrender {
class Asset;
}

namespace studio {

class ProjectItem {
public:
    virtual int64_t GetFrameCount() = 0;
    virtual int64_t GetDuration() = 0;
    virtual float GetFrameRate() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // trackType: 0 video, 1 audio. Empty when the item has nothing for that track.
    virtual std::shared_ptr<vel::Clip> CreateMediaClip(int trackType) = 0;
    virtual void Split(int64_t at, std::shared_ptr<ProjectItem>& first, std::shared_ptr<ProjectItem>& second) = 0;
    virtual std::vector<std::string> GetFiles() = 0;
    virtual int64_t GetTrimIn() { return 0; }
    virtual int64_t GetTrimOut() { return 0; }
    virtual std::vector<vel::TimeScale> GetTimeScales() { return timeScales_; }
    virtual std::shared_ptr<kelrender::Asset> GetAsset() = 0;

protected:
    // Items are owned through shared pointers made with their concrete type.
    ~ProjectItem() = default;

    std::vector<vel::TimeScale> timeScales_;
};

}  // namespace studio
