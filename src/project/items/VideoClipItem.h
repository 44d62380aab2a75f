// A camera video of one or more stream files between two trim points.
#pragma once

#include "project/items/ProjectItem.h"

namespace kelrender {
class VideoAsset;
}

namespace studio {

class VideoClipItem final : public ProjectItem {
public:
    // trimOut <= trimIn, or past the end of the file, means the end of the file.
    VideoClipItem(const std::vector<std::string>& files, int64_t trimIn, int64_t trimOut);

    int64_t GetFrameCount() override;
    int64_t GetDuration() override { return trimOut_ - trimIn_; }
    float GetFrameRate() override;
    int GetWidth() override;
    int GetHeight() override;
    std::shared_ptr<vel::Clip> CreateMediaClip(int trackType) override;
    void Split(int64_t at, std::shared_ptr<ProjectItem>& first, std::shared_ptr<ProjectItem>& second) override;
    std::vector<std::string> GetFiles() override { return files_; }
    int64_t GetTrimIn() override { return trimIn_; }
    int64_t GetTrimOut() override { return trimOut_; }
    std::shared_ptr<kelrender::Asset> GetAsset() override;

private:
    int64_t trimIn_ = 0;
    int64_t trimOut_ = 0;
    std::shared_ptr<kelrender::VideoAsset> asset_;
    std::vector<std::string> files_;
};

}  // namespace studio
