// A still picture shown for a fixed time: a photo (both lens photos of a per-lens shot side by
// side), or a DNG raw photo decoded when it is played.
#pragma once

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

#include "project/items/ProjectItem.h"

namespace kelrender {
class ImageAsset;
}

namespace studio {

class SingleImageSequenceItem final : public ProjectItem {
public:
    SingleImageSequenceItem(const QString& path, int64_t durationMs, float frameRate);
    // The picture alone, without a file or asset: the halves of a split.
    SingleImageSequenceItem(const QImage& image, int64_t durationMs, float frameRate);

    int64_t GetFrameCount() override;
    int64_t GetDuration() override { return duration_; }
    float GetFrameRate() override { return frameRate_; }
    int GetWidth() override;
    int GetHeight() override;
    std::shared_ptr<vel::Clip> CreateMediaClip(int trackType) override;
    void Split(int64_t at, std::shared_ptr<ProjectItem>& first, std::shared_ptr<ProjectItem>& second) override;
    std::vector<std::string> GetFiles() override;
    std::shared_ptr<kelrender::Asset> GetAsset() override;

    // The item's picture: for a DNG, that of the camera photo beside it (null without).
    const QImage& GetImage() const { return image_; }

    // A DNG's developed picture as 8-bit RGB, upright by the file's orientation; a camera picture
    // of the two lens images stacked (height exactly twice the width) is laid side by side. False,
    // with a VERBOSE line naming the reader's code, when the file cannot be developed.
    static bool ReadDngPicture(const std::string& path, cv::Mat& picture);

private:
    int64_t duration_ = 0;
    float frameRate_ = 0;
    QImage image_;
    QString path_;
    // The image is both lens photos of a per-lens shot side by side.
    bool lensPair_ = false;
    std::shared_ptr<kelrender::ImageAsset> asset_;
};

}  // namespace studio
