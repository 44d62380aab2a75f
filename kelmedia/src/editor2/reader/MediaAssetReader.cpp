/*
 * Splits one file's packet stream among the outputs of its tracks. readMutex_ covers the asset,
 * the status and the end flag, sinksMutex_ covers the map, and a sink's own mutex covers its
 * packets. Where they nest, they are taken in that order, and changing it risks a deadlock. The
 * end of the file is not an error: a pull then returns null with no samples, and IsTrackEnd tells
 * the caller why.
 */
#include "editor2/reader/MediaAssetReader.h"

#include <algorithm>

#include "editor2/reader/MediaAssetReaderOutput.h"
#include "llog/llog.h"

namespace vel {

const char kMediaAssetReaderErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("MediaAssetReader");
const std::shared_ptr<MediaSample> kDiscontinuitySample = std::make_shared<MediaSample>(std::shared_ptr<AVFrame>());

namespace {
// A track nobody reads keeps at most this many packets minus one.
constexpr size_t kUnreadTrackCap = 100;
}  // namespace

MediaAssetReader::MediaAssetReader(const std::shared_ptr<MediaAsset>& asset) : asset_(asset) {}

MediaAssetReader::~MediaAssetReader() {
    sinks_.clear();
    asset_.reset();
}

MediaAssetReader::Status MediaAssetReader::GetStatus() {
    std::lock_guard<std::mutex> lock(readMutex_);
    return status_;
}

void MediaAssetReader::AddOutput(const std::shared_ptr<MediaAssetReaderOutput>& output) {
    // Asked before a lock is taken, because a frame output opens its decoder here and pulls of
    // other tracks should not wait for that.
    std::shared_ptr<Error> attachError = output->GetError();
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard<std::mutex> lock(sinksMutex_);
        const int trackId = output->GetTrack()->trackId;
        // The check's condition text is read as written.
        // clang-format off
        LLOG_CHECK(std::find_if(sinks_.begin(), sinks_.end(), [trackId](const std::pair<int, sp<Sink>> &o) { return o.first == trackId && o.second->hasOutput == true; }) == sinks_.end());
        // clang-format on
        auto& slot = sinks_[trackId];
        // The sink may already exist, made by a pull that met packets of this track before it had
        // an output. Those parked packets stay and are the first the new output receives.
        if (!slot) slot = std::make_shared<Sink>();
        sink = slot;
    }
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->hasOutput = true;
        // An open failure is stored rather than returned; StartReading reports it later.
        sink->error = attachError;
    }
    // shared_from_this needs the reader to be owned by a shared_ptr already.
    output->SetReader(shared_from_this());
}

void MediaAssetReader::RemoveOutput(const std::shared_ptr<MediaAssetReaderOutput>& output) {
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard<std::mutex> lock(sinksMutex_);
        auto it = sinks_.find(output->GetTrack()->trackId);
        if (it == sinks_.end() || !it->second->hasOutput) return;
        sink = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        // The sink itself stays in the map. With hasOutput false, later packets of the track fall
        // under the capped rule in Park.
        sink->packets.clear();
        sink->hasOutput = false;
        sink->error.reset();
        sink->active = false;
    }
    output->ResetReader();
}

std::shared_ptr<Error> MediaAssetReader::StartReading() {
    std::lock_guard<std::mutex> readLock(readMutex_);
    // The status becomes kReading even when an attach error is returned below.
    status_ = kReading;
    std::lock_guard<std::mutex> sinksLock(sinksMutex_);
    for (auto& [trackId, sink] : sinks_) {
        std::lock_guard<std::mutex> lock(sink->mutex);
        if (sink->error) return sink->error;
    }
    return nullptr;
}

std::shared_ptr<Error> MediaAssetReader::SeekTo(int streamIndex, int64_t timestamp, int flags) {
    // Held to the end of the seek, so no pull can read the file between the jump and the clearing
    // of the sinks and park a packet from the old place behind the marker.
    std::lock_guard<std::mutex> readLock(readMutex_);
    status_ = kReading;
    endOfFile_ = false;
    std::shared_ptr<Error> result = asset_->Seek(streamIndex, timestamp, flags);
    std::lock_guard<std::mutex> sinksLock(sinksMutex_);
    for (auto& [trackId, sink] : sinks_) {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->packets.clear();
        // Packets are dropped even if the seek failed, but the marker is left after a successful
        // one, and just for outputs that have pulled before; others have no decoder state from the
        // old place.
        if (!result && sink->active) sink->packets.push_back(kDiscontinuitySample);
    }
    return result;
}

void MediaAssetReader::Park(const std::shared_ptr<Sink>& sink, const std::shared_ptr<MediaSample>& sample) {
    std::lock_guard<std::mutex> lock(sink->mutex);
    // A track with an output keeps everything, without a cap, since a dropped packet would damage
    // its decoding.
    if (sink->hasOutput) {
        sink->packets.push_back(sample);
        return;
    }
    // An unread track starts its queue with a key frame, because packets before one could not be
    // decoded.
    if (sink->packets.empty() && !(sample->GetPacket()->flags & AV_PKT_FLAG_KEY)) return;
    sink->packets.push_back(sample);
    // The 100th packet pushes out the oldest, which leaves 99.
    if (sink->packets.size() >= kUnreadTrackCap) sink->packets.pop_front();
}

std::shared_ptr<Error> MediaAssetReader::AppendOutputSample(int trackId,
                                                            std::vector<std::shared_ptr<MediaSample>>& samples) {
    std::shared_ptr<Sink> sink;
    {
        std::lock_guard<std::mutex> lock(sinksMutex_);
        auto it = sinks_.find(trackId);
        if (it == sinks_.end() || !it->second->hasOutput) {
            return NewError(-1, kMediaAssetReaderErrorDomain, "output not add to reader");
        }
        sink = it->second;
    }
    auto takeParked = [&]() {
        if (sink->packets.empty()) return false;
        samples.insert(samples.end(), sink->packets.begin(), sink->packets.end());
        sink->packets.clear();
        return true;
    };
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->active = true;
        // Parked packets are served without readMutex_, so this track need not wait while another
        // one reads the file.
        if (takeParked()) return nullptr;
    }
    std::lock_guard<std::mutex> readLock(readMutex_);
    {
        // Another puller may have parked packets of this track meanwhile.
        std::lock_guard<std::mutex> lock(sink->mutex);
        if (takeParked()) return nullptr;
    }
    while (!endOfFile_) {
        std::shared_ptr<MediaSample> sample;
        std::shared_ptr<Error> error = asset_->ReadSample(sample);
        if (error) {
            // The end flag stops later pulls from touching the asset until a seek clears it. After
            // another error it stays false, so the next pull tries to read again.
            if (error->code == AVERROR_EOF) {
                endOfFile_ = true;
                status_ = kCompleted;
                return nullptr;
            }
            status_ = kFailed;
            return error;
        }
        const int streamIndex = sample->GetPacket()->stream_index;
        // Handing the packet out directly keeps the order: the sink was found empty under
        // readMutex_, and packets are parked only while that lock is held.
        if (streamIndex == trackId) {
            samples.push_back(sample);
            return nullptr;
        }
        std::shared_ptr<Sink> other;
        {
            std::lock_guard<std::mutex> lock(sinksMutex_);
            auto& slot = sinks_[streamIndex];
            if (!slot) {
                LLOG(INFO) << "add sink which has no ouput yet, id: " << streamIndex;
                slot = std::make_shared<Sink>();
            }
            other = slot;
        }
        Park(other, sample);
    }
    return nullptr;
}

bool MediaAssetReader::IsTrackEnd(int trackId) {
    // Waits for a running pull, which might still park a packet of this track.
    std::lock_guard<std::mutex> readLock(readMutex_);
    std::lock_guard<std::mutex> sinksLock(sinksMutex_);
    auto it = sinks_.find(trackId);
    if (it != sinks_.end()) {
        std::lock_guard<std::mutex> lock(it->second->mutex);
        if (!it->second->packets.empty()) return false;
    }
    return endOfFile_;
}

size_t MediaAssetReader::ParkedPacketCount(int trackId) {
    std::lock_guard<std::mutex> sinksLock(sinksMutex_);
    auto it = sinks_.find(trackId);
    if (it == sinks_.end()) return 0;
    std::lock_guard<std::mutex> lock(it->second->mutex);
    // A discontinuity marker counts too, so right after a seek an active track reports 1.
    return it->second->packets.size();
}

}  // namespace vel
