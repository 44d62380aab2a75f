/*
 * Puts a recording on the timeline between two trim points that the constructor settles against
 * the length of the first stream file. That file's asset also gives rate and size, which are 0
 * when the item has no files. CreateMediaClip probes the first file again on each call before
 * handing the settled range and the time scales to a FileClip.
 */
#include "project/items/VideoClipItem.h"

#include "Source/VideoAsset.h"
#include "editor2/MediaAsset.h"
#include "editor2/preview2/FileClip.h"
#include "llog/llog.h"

namespace studio {

namespace {
// Trailer, camera metadata and the container: what the timeline, the render and the
// stabiliser read of a video.
constexpr int kVideoLoadFlags = 0x1021D;
}  // namespace

VideoClipItem::VideoClipItem(const std::vector<std::string>& files, int64_t trimIn, int64_t trimOut)
    : trimIn_(trimIn < 0 ? 0 : trimIn), trimOut_(trimOut), files_(files) {
    if (!files_.empty()) {
        asset_ = std::make_shared<kelrender::VideoAsset>(files_.front());
        asset_->Load(kVideoLoadFlags);
    }
    int64_t fileDuration = asset_ ? static_cast<int64_t>(asset_->GetDurationSeconds() * 1000.0) : 0;
    if (fileDuration < 0) fileDuration = 0;  // a file that did not open has no length
    // Relies on trimIn_ having been raised to 0 or more in the initialiser list: 3000 to 2000 in a
    // 12500 ms file becomes 3000 to 12500.
    if (trimOut_ <= trimIn_ || trimOut_ > fileDuration) trimOut_ = fileDuration;
    if (asset_ && asset_->IsBulletTime()) {
        // Needs the final trim points, as the scale spans the whole range that is played.
        timeScales_.push_back(vel::TimeScale{double(trimIn_), double(trimOut_), 4.0, 0.0});
    }
}

int64_t VideoClipItem::GetFrameCount() {
    return static_cast<int64_t>(double(trimOut_ - trimIn_) * 0.001 * GetFrameRate());
}

float VideoClipItem::GetFrameRate() { return asset_ ? static_cast<float>(asset_->GetFrameRate()) : 0.0f; }

int VideoClipItem::GetWidth() { return asset_ ? asset_->GetWidth() : 0; }

int VideoClipItem::GetHeight() { return asset_ ? asset_->GetHeight() : 0; }

std::shared_ptr<kelrender::Asset> VideoClipItem::GetAsset() { return asset_; }

std::shared_ptr<vel::Clip> VideoClipItem::CreateMediaClip(int trackType) {
    if (files_.empty()) return nullptr;
    {
        vel::MediaAsset media(files_.front());
        // A true result from Open means failure. The enclosing block ends the probe's life before
        // the clip is made.
        if (media.Open()) {
            LLOG(ERROR) << "Failed to load media asset source: " << files_.front();
            return nullptr;
        }
        if (trackType == 1 && media.GetTracksOfType(1).empty()) return nullptr;
    }
    const auto type = trackType == 1 ? vel::TrackType::AUDIO : vel::TrackType::VIDEO;
    // Sound comes from the first stream file alone; the picture from every lens file.
    if (files_.size() == 1 || trackType == 1) {
        return std::make_shared<vel::FileClip>(files_.front(), trimIn_, trimOut_, type, timeScales_, 0, 0.0, 1.0, 0, 0);
    }
    return std::make_shared<vel::FileClip>(files_, trimIn_, trimOut_, type, timeScales_, 0, 0.0, 1.0, 0, 0);
}

void VideoClipItem::Split(int64_t, std::shared_ptr<ProjectItem>&, std::shared_ptr<ProjectItem>&) {
    LLOG(ERROR) << "NOT IMPLEMENTED~~~";
}

}  // namespace studio
