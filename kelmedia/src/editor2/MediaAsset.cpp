/*
 * Opens a media file through a Demuxer, describes its streams and hands out its packets. Open
 * creates the demuxer first and then one MediaAssetTrack per stream; each track copies what it
 * needs from the AVStream, so a track can outlive the demuxer. ReadSample, Seek and the number
 * queries share that demuxer, so a Seek moves the position the next ReadSample reads from. Before
 * Open, reading and seeking fail with EINVAL and the number queries give -1.
 */
#include "editor2/MediaAsset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

#include "av_toolbox/demuxer.h"

namespace vel {
namespace {

// Brings an angle into [0, 360). fmod keeps the sign of its input, so 450 gives 90 at once, while
// -90 stays -90 and becomes 270 by the addition.
double Normalise(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    // A tiny negative angle such as -1e-20 rounds to exactly 360.0 when 360 is added, which would
    // fall outside the range.
    return d == 360.0 ? 0.0 : d;
}

// Rotation in clockwise degrees: from the display matrix (FFmpeg 5.1 no longer exports the
// "rotate" entry), else from a "rotate" metadata entry. Text that is not a finite number is 0.
double RotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is nine 32-bit integers; a shorter block is ignored, as reading it would run past
    // its end.
    if (matrix && size >= 9 * sizeof(int32_t)) {
        const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        // FFmpeg reports counterclockwise degrees, hence the minus: -90 becomes 90 clockwise. A
        // singular matrix yields NaN and falls through to the metadata entry.
        if (std::isfinite(counterClockwise)) return Normalise(-counterClockwise);
    }
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "rotate", nullptr, 0);
    if (!entry) return 0;
    char* end = nullptr;
    const double value = std::strtod(entry->value, &end);
    // An unmoved end pointer means no number was read. Text after a number is accepted, so "90deg"
    // counts as 90.
    if (end == entry->value || !std::isfinite(value)) return 0;
    return Normalise(value);
}

}  // namespace

MediaAssetTrack::MediaAssetTrack(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    mediaType = par->codec_type;
    trackId = stream->index;
    width = par->width;
    height = par->height;
    timeBase = stream->time_base;
    duration = stream->duration;
    codecId = par->codec_id;
    frameRate = stream->avg_frame_rate;
    baseFrameRate = stream->r_frame_rate;
    frameCount = stream->nb_frames;
    if (par->extradata && par->extradata_size > 0)
        extradata.assign(par->extradata, par->extradata + par->extradata_size);
    format = par->format;
    sampleRate = par->sample_rate;
    // The 64-bit mask of FFmpeg 4; layouts without one keep 0.
    channelLayout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
    // A deep copy with its own extradata, so it stays valid after the stream is gone.
    codecParameters = avcodec_parameters_alloc();
    avcodec_parameters_copy(codecParameters, par);
    rotate = RotationOf(stream);
    hasSpherical = GetStreamSideDataInt(stream, AV_PKT_DATA_SPHERICAL, &sphericalProjection);
    hasStereo3D = GetStreamSideDataInt(stream, AV_PKT_DATA_STEREO3D, &stereo3DType);
}

// Frees the owned copy; the class forbids copying because two tracks with one pointer would free
// it twice.
MediaAssetTrack::~MediaAssetTrack() { avcodec_parameters_free(&codecParameters); }

MediaAsset::MediaAsset(const std::string& url) : url_(url) {}

MediaAsset::~MediaAsset() = default;

std::shared_ptr<Error> MediaAsset::Open() {
    // Cleared before opening, so a failed second Open does not leave the earlier file's tracks
    // behind.
    tracks_.clear();
    demuxer_ = std::make_shared<Demuxer>(url_);
    const int ret = demuxer_->Open(nullptr, nullptr);
    if (ret != 0) return NewAVError(ret, "open demuxer");
    for (int i = 0; i < demuxer_->GetStreamCount(); ++i) {
        tracks_.push_back(std::make_shared<MediaAssetTrack>(demuxer_->GetStream(unsigned(i))));
    }
    return nullptr;
}

std::vector<std::shared_ptr<MediaAssetTrack>> MediaAsset::GetTracksOfType(int mediaType) const {
    std::vector<std::shared_ptr<MediaAssetTrack>> tracks;
    for (const auto& track : tracks_) {
        if (track->mediaType == mediaType) tracks.push_back(track);
    }
    return tracks;
}

// On failure the caller's sample pointer is left untouched.
std::shared_ptr<Error> MediaAsset::ReadSample(std::shared_ptr<MediaSample>& sample) {
    if (!demuxer_) return NewAVError(AVERROR(EINVAL), "read packet");
    std::shared_ptr<AVPacket> packet;
    const int ret = demuxer_->NextPacket(packet);
    if (ret != 0) return NewAVError(ret, "read packet");
    sample = std::make_shared<MediaSample>(packet);
    return nullptr;
}

std::shared_ptr<Error> MediaAsset::Seek(int streamIndex, int64_t timestamp, int flags) {
    if (!demuxer_) return NewAVError(AVERROR(EINVAL), "seek");
    const int ret = demuxer_->Seek(streamIndex, timestamp, flags);
    // Only negative codes are errors here, whereas Open and ReadSample treat anything but 0 as
    // one.
    return ret < 0 ? NewAVError(ret, "seek") : nullptr;
}

int64_t MediaAsset::GetBitRate() const { return demuxer_ ? demuxer_->GetBitRate() : -1; }

int64_t MediaAsset::GetSize() const {
    AVFormatContext* context = demuxer_ ? demuxer_->GetFormatContext() : nullptr;
    if (!context || !context->pb) return -1;
    const int64_t size = avio_size(context->pb);
    return size >= 0 ? size : -1;
}

// Takes the maximum over all streams: entries at 1000 with size 200 and at 5000 with size 300 give
// 5300. Without a demuxer the loop never runs and -1 remains.
int64_t MediaAsset::GetIndexedDataEnd() const {
    int64_t end = -1;
    for (int s = 0; demuxer_ && s < demuxer_->GetStreamCount(); ++s) {
        AVStream* stream = demuxer_->GetStream(unsigned(s));
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry && entry->pos >= 0) end = std::max(end, entry->pos + int64_t(entry->size));
        }
    }
    return end;
}

}  // namespace vel
