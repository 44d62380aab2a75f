// The asset of a video: next to the trailer it opens the container for the picture size, frame
// rate, duration and spherical projection, and recovers the lens offset of videos without a
// trailer from the container's "description" tag or the first subtitle packet.
#pragma once

#include <memory>

#include "Source/Asset.h"

namespace vel {
class Demuxer;
}

namespace kelrender {

class VideoAsset : public Asset {
public:
    explicit VideoAsset(const std::string& pathOrUri);
    explicit VideoAsset(const std::vector<uint8_t>& bytes);
    ~VideoAsset() override;

    // Opens the container afresh on every call; false when it does not open.
    bool Load(int flags) override;
    bool IsEquirectangular() override;
    bool IsBulletTime() override;
    bool IsVideo() const override { return true; }
    int GetWidth() override;
    int GetHeight() override;
    std::shared_ptr<TimelapseRawData> GetTimelapseRawData(bool fileBacked) override;

    double GetFrameRate();
    double GetDurationSeconds();
    void ParseDescriptionOffset();
    void ParseMicaV1Offset();

private:
    int DimensionPart(int index);

    std::unique_ptr<vel::Demuxer> demuxer_;
};

}  // namespace kelrender
