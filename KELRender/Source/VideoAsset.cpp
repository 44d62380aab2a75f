/*
 * Opens a video's container for its picture size, rates, duration and projection, and looks there
 * for a lens offset when the base asset ends up without a metadata store. Load creates the demuxer
 * first, because the recovery steps read through it, and runs them after the base has had its
 * chance to find a trailer. Until a demuxer exists, size and frame rate come from the "dimension"
 * and "frame_rate" metadata and the duration is 0.
 */
#include "Source/VideoAsset.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/spherical.h>
}

#include "av_toolbox/demuxer.h"
#include "extra_info/serializer/metadata_container.h"
#include "extra_info/serializer/metadata_value.h"
#include "extra_info/serializer/mica_v1_serializer.h"
#include "extra_info/serializer/offset_text.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr uint8_t kFrameTimestampsFrame = 6;
constexpr int kMicaPacketMinimum = 160;
constexpr int kMicaPayloadSize = 192;

double Ratio(AVRational r) { return r.den == 0 ? 0.0 : static_cast<double>(r.num) / static_cast<double>(r.den); }

// Everything the asset reads of the video stream, where the header gives it (an MP4's does).
bool HeaderAnswers(const vel::Demuxer& demuxer) {
    // The average rate serves GetFrameRate and r_frame_rate the timelapse data, so both have to be
    // present; one of 0/0 sends Load to the full open.
    const AVStream* video = demuxer.GetVideoStream();
    return video && video->codecpar->width > 0 && video->codecpar->height > 0 && video->avg_frame_rate.num > 0 &&
           video->avg_frame_rate.den > 0 && video->r_frame_rate.num > 0 && video->r_frame_rate.den > 0 &&
           video->duration != AV_NOPTS_VALUE;
}

}  // namespace

VideoAsset::VideoAsset(const std::string& pathOrUri) : Asset(pathOrUri) {}
VideoAsset::VideoAsset(const std::vector<uint8_t>& bytes) : Asset(bytes) {}
VideoAsset::~VideoAsset() = default;

bool VideoAsset::Load(int flags) {
    // Probing the streams decodes pictures (about 50 ms at 3840x1920) for what the header gives;
    // only a header that leaves something out is probed.
    demuxer_ = std::make_unique<vel::Demuxer>(GetUri());
    if (demuxer_->OpenHeader() != 0 || !HeaderAnswers(*demuxer_)) {
        // A fresh demuxer takes the place of the one whose header open failed or fell short.
        demuxer_ = std::make_unique<vel::Demuxer>(GetUri());
        if (demuxer_->Open() != 0) return false;
    }
    Asset::Load(flags);
    if (!HasStore()) {
        // The subtitle is tried second, so where a file has both, its store replaces the one made
        // from the description.
        ParseDescriptionOffset();
        ParseMicaV1Offset();
    }
    return true;
}

void VideoAsset::ParseDescriptionOffset() {
    AVFormatContext* context = demuxer_ ? demuxer_->GetFormatContext() : nullptr;
    if (context == nullptr) return;
    const AVDictionaryEntry* entry = av_dict_get(context->metadata, "description", nullptr, 0);
    if (entry == nullptr || entry->value == nullptr || entry->value[0] == '\0') return;
    const std::string text = entry->value;
    auto store = std::make_unique<extra_info::MetadataContainer>(nullptr);
    extra_info::OffsetParams params;
    if (extra_info::IsValidOffsetText(text)) {
        store->Set("offset", extra_info::MetadataValue(text));
    } else if (extra_info::ParseBase64OffsetText(text, &params)) {
        store->Set("offset", extra_info::MetadataValue(extra_info::FormatOffsetText(params, 3)));
    }
    // Reached for a description that is no offset too; the store is then empty and the offset
    // stays unset.
    ReplaceStore(std::move(store));
}

void VideoAsset::ParseMicaV1Offset() {
    if (!demuxer_) return;
    const AVStream* subtitle = demuxer_->FindBestStream(AVMEDIA_TYPE_SUBTITLE);
    if (subtitle == nullptr) return;
    std::shared_ptr<AVPacket> packet;
    for (;;) {
        if (demuxer_->NextPacket(packet) != 0 || !packet) return;
        // Packets of the other streams are read and dropped until the first subtitle packet turns
        // up.
        if (packet->stream_index == subtitle->index) break;
    }
    if (packet->size < kMicaPacketMinimum) {
        LLOG(WARNING) << "first subtitle pkt size not correct";
        return;
    }
    LLOG(INFO) << "mica v1.";
    std::string payload(kMicaPayloadSize, '\0');
    // The packet's first two bytes are skipped. A packet of 160 bytes gives 158, and the remaining
    // 34 of the payload stay zero; one of 200 is cut to 192.
    const int available = std::min(kMicaPayloadSize, packet->size - 2);
    std::memcpy(&payload[0], packet->data + 2, static_cast<size_t>(available));
    auto store = std::make_unique<extra_info::MetadataContainer>(std::make_shared<extra_info::MicaV1VideoSerializer>());
    store->Deserialize(payload);
    ReplaceStore(std::move(store));
}

int VideoAsset::DimensionPart(int index) {
    if (!Asset::HasMetadata("dimension", kMetadata)) return 0;
    const extra_info::MetadataValue& v = GetMetadata("dimension");
    // Two 32-bit numbers are copied out below, so a shorter value counts as no dimension.
    if (v.Size() < 8) return 0;
    int32_t parts[2] = {0, 0};
    std::memcpy(parts, v.Data(), sizeof(parts));
    return parts[index];
}

int VideoAsset::GetWidth() {
    if (!demuxer_) return DimensionPart(0);
    const AVStream* video = demuxer_->GetVideoStream();
    return video ? video->codecpar->width : 0;
}

int VideoAsset::GetHeight() {
    if (!demuxer_) return DimensionPart(1);
    const AVStream* video = demuxer_->GetVideoStream();
    return video ? video->codecpar->height : 0;
}

double VideoAsset::GetFrameRate() {
    if (!demuxer_) {
        return Asset::HasMetadata("frame_rate", kMetadata) ? GetMetadata("frame_rate").As<int32_t>() : 0.0;
    }
    const AVStream* video = demuxer_->GetVideoStream();
    return video ? Ratio(video->avg_frame_rate) : 0.0;
}

double VideoAsset::GetDurationSeconds() {
    if (!demuxer_) return 0;
    return static_cast<double>(demuxer_->GetVideoDurationMs()) / 1000.0;
}

bool VideoAsset::IsEquirectangular() {
    int projection = -1;
    return demuxer_ && demuxer_->GetSphericalProjection(&projection) && projection == AV_SPHERICAL_EQUIRECTANGULAR;
}

bool VideoAsset::IsBulletTime() {
    if (!IsVelFormat()) return false;
    // A stated type decides alone: 1 at 30 fps is bullet time, 0 at 100 fps is not. The frame rate
    // is asked only when the key is absent.
    if (Asset::HasMetadata("sub_media_type", kMetadata)) return GetMetadata("sub_media_type").As<int32_t>() == 1;
    return GetFrameRate() >= 90;
}

std::shared_ptr<TimelapseRawData> VideoAsset::GetTimelapseRawData(bool fileBacked) {
    if (GetTrailerVersion() < 3) return nullptr;
    auto buffer = FrameBuffer<RawTimelapseItem>(kFrameTimestampsFrame, fileBacked);
    if (!buffer) return nullptr;
    // Rate and interval stay at 1.0 when the stream or the metadata key is missing.
    double frameRate = 1.0;
    if (demuxer_ && demuxer_->GetVideoStream()) frameRate = Ratio(demuxer_->GetVideoStream()->r_frame_rate);
    double interval = 1.0;
    if (Asset::HasMetadata("timelapse_interval", kMetadata)) {
        interval = GetMetadata("timelapse_interval").As<uint32_t>();
    }
    return std::make_shared<FixedTimelapseRawData>(interval, frameRate, buffer);
}

}  // namespace kelrender
