#include "editor2/preview2/FileSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/preview2/PreviewError.h"
#include "llog/llog.h"

namespace vel {

namespace {

constexpr double kShareToleranceMs = 5;

std::shared_ptr<Error> MissingTrackError(const char* what, const std::string& uri) {
    return NewError(-1, kPreviewErrorDomain, std::string(what) + ": " + uri);
}

}  // namespace

bool CanJoinShareGroup(const ShareGroup& group, FileClipFrameReader* candidate) {
    if (candidate->HasSource()) return false;
    const auto clip = candidate->GetClip();
    for (FileClipFrameReader* member : group) {
        const auto other = member->GetClip();
        if (other->GetUri() != clip->GetUri()) return false;
        if (std::fabs(other->GetAccurateSrcStartTime() - clip->GetAccurateSrcStartTime()) > kShareToleranceMs) {
            return false;
        }
        if (std::fabs(other->GetMediaStart() - clip->GetMediaStart()) > kShareToleranceMs) return false;
        if (!other->HasSameSegments(*clip)) return false;
        if (other->GetTrackSpecifier() == clip->GetTrackSpecifier()) return false;
    }
    return true;
}

bool GroupCanShare(const ShareGroup& group) {
    size_t i = 0;
    for (auto it = group.begin(); it != group.end(); ++it, ++i) {
        if (i == 0) continue;
        ShareGroup others = group;
        auto drop = others.begin();
        std::advance(drop, i);
        others.erase(drop);
        if (!CanJoinShareGroup(others, *it)) return false;
    }
    return true;
}

double GetGroupSrcStartTime(const ShareGroup& group) {
    double start = std::numeric_limits<double>::max();
    for (FileClipFrameReader* member : group) start = std::min(start, member->GetClip()->GetAccurateReadStartTime());
    return start;
}

bool GroupHasClipType(const ShareGroup& group, TrackType type) {
    return std::any_of(group.begin(), group.end(),
                       [type](FileClipFrameReader* member) { return member->GetClip()->GetTrackType() == type; });
}

FileSource::FileSource(const ShareGroup& shareGroup) {
    LLOG_CHECK(!shareGroup.empty());
    LLOG_CHECK(GroupCanShare(shareGroup));
    const std::string desc = BindGroup(shareGroup);
    uri_ = shareGroup.front()->GetClip()->GetUri();
    LLOG(INFO) << "one source init for clips: " << desc << ", src start time: " << srcStartTime_;
}

FileSource::~FileSource() {
    if (!bindedClips_.empty()) LLOG(WARNING) << "destructing file source, still has clip binded";
    if (!connectedClips_.empty()) LLOG(WARNING) << "destructing file source, still has clip connected";
    reader_.reset();
    asset_.reset();
}

std::string FileSource::BindGroup(const ShareGroup& shareGroup) {
    std::string desc;
    for (FileClipFrameReader* member : shareGroup) {
        member->SetSource(this);
        if (!desc.empty()) desc += ",  ";
        desc += member->GetClip()->DumpBaseDesc();
    }
    srcStartTime_ = GetGroupSrcStartTime(shareGroup);
    bindedClips_ = shareGroup;
    prepared_ = false;
    return desc;
}

bool FileSource::CanReuse(const ShareGroup& shareGroup) {
    if (shareGroup.empty() || !asset_) return false;
    return uri_ == shareGroup.front()->GetClip()->GetUri();
}

void FileSource::Reuse(const ShareGroup& shareGroup) {
    std::lock_guard<std::mutex> lock(mutex_);
    LLOG_CHECK(!HasClipBindedLocked());
    LLOG_CHECK(connectedClips_.empty());
    LLOG_CHECK(!shareGroup.empty());
    LLOG_CHECK(GroupCanShare(shareGroup));
    const std::string uri = shareGroup.front()->GetClip()->GetUri();
    CHECK_EQ(uri, uri_);
    const std::string desc = BindGroup(shareGroup);
    LLOG(INFO) << "one source reuse for clips: " << desc << ", src start time: " << srcStartTime_;
}

std::shared_ptr<Error> FileSource::Prepare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (asset_) {
        CHECK_EQ(asset_->GetUrl(), uri_);
    } else {
        PerformanceTrackingObj timer("FileSource prepare: load clip: " + uri_);
        asset_ = std::make_shared<MediaAsset>(uri_);
        if (auto error = asset_->Open()) return error;
        reader_ = std::make_shared<MediaAssetReader>(asset_);
    }
    const bool hasVideo = GroupHasClipType(bindedClips_, TrackType::VIDEO);
    std::shared_ptr<MediaAssetTrack> seekTrack;
    if (hasVideo) {
        auto tracks = asset_->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
        if (tracks.empty()) return MissingTrackError("no video track in asset", uri_);
        seekTrack = tracks.front();
    }
    if (GroupHasClipType(bindedClips_, TrackType::AUDIO)) {
        auto tracks = asset_->GetTracksOfType(AVMEDIA_TYPE_AUDIO);
        if (tracks.empty()) return MissingTrackError("no audio track in asset", uri_);
        if (!hasVideo) seekTrack = tracks.front();
    }
    LLOG_CHECK(seekTrack != nullptr);
    const int64_t timestamp =
        av_rescale_q(std::llround(srcStartTime_ * 1000), AVRational{1, 1000000}, seekTrack->timeBase);
    {
        PerformanceTrackingObj timer("prepare: seek clip: " + uri_ + ", timestamp: " + std::to_string(timestamp));
        if (auto error = reader_->SeekTo(seekTrack->trackId, timestamp, AVSEEK_FLAG_BACKWARD)) return error;
    }
    auto error = reader_->StartReading();
    prepared_ = true;
    return error;
}

void FileSource::OnConnect(FileClipFrameReader* reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    LLOG_CHECK(prepared_) << "OnConnect: file source not prepared";
    LLOG_CHECK(std::find(bindedClips_.begin(), bindedClips_.end(), reader) != bindedClips_.end());
    const int type = reader->GetClip()->GetTrackType() == TrackType::AUDIO ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    auto tracks = asset_->GetTracksOfType(type);
    LLOG_CHECK(!tracks.empty());
    reader->SetTrack(tracks.front());
}

void FileSource::OnConnectSetOutput(FileClipFrameReader* reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    LLOG_CHECK(prepared_) << "OnConnectSetOutput: file source not prepared";
    LLOG_CHECK(std::find(bindedClips_.begin(), bindedClips_.end(), reader) != bindedClips_.end()) << "not attached";
    LLOG_CHECK(std::find(connectedClips_.begin(), connectedClips_.end(), reader) == connectedClips_.end())
        << "already connected";
    connectedClips_.push_back(reader);
    reader_->AddOutput(reader->GetOutput());
}

void FileSource::OnDisconnect(FileClipFrameReader* reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(connectedClips_.begin(), connectedClips_.end(), reader);
    if (it == connectedClips_.end()) return;
    connectedClips_.erase(it);
    reader->SetTrack(nullptr);
    reader_->RemoveOutput(reader->GetOutput());
}

void FileSource::Detach(FileClipFrameReader* reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(bindedClips_.begin(), bindedClips_.end(), reader);
    if (it == bindedClips_.end()) return;
    bindedClips_.erase(it);
    reader->SetSource(nullptr);
}

bool FileSource::HasClipBinded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !bindedClips_.empty();
}

std::string FileSource::GetUri() {
    std::lock_guard<std::mutex> lock(mutex_);
    return uri_;
}

}  // namespace vel
