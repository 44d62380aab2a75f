/*
 * Turns raw samples into encoded packets on one stream of a muxer that other inputs may share.
 * Init opens the encoder, adds the stream and applies the settings, and has to run before the
 * muxer writes its header. From then on AppendFrame encodes, and WritePackets puts the stream's
 * index on each packet and passes it on in the input's time base. Finish drains the encoder
 * through the same path but leaves the trailer to the owner of the muxer.
 */
#include "editor2/writer/MediaAssetWriterFrameInput.h"

#include <cstring>

#include "editor2/writer/Muxer.h"
#include "llog/llog.h"

namespace vel {

const char kMediaAssetWriterInputErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("MediaAssetWriterInput");

namespace {
constexpr int32_t kDefaultFramesPerFragment = 90;
}  // namespace

MediaAssetWriterFrameInput::MediaAssetWriterFrameInput(const InputSettings& settings) : inputSettings_(settings) {
    auto itr = inputSettings_.find(InputSettingKey::kTimebase);
    // The check's condition text is read as written.
    // clang-format off
    CHECK_MSG(itr!= inputSettings_.end(), "MediaAssetWriterFrameInput: timebase must be set in setting.");
    // clang-format on
    timebase_ = any_cast<AVRational>(itr->second);
    encoder_ = std::make_shared<FFmpegEncoder>();
}

MediaAssetWriterFrameInput::~MediaAssetWriterFrameInput() { encoder_.reset(); }

// The encoder opens before the stream is added, so a failed open leaves no empty stream in the
// muxer and stream_ stays null, which Finish tests.
std::shared_ptr<Error> MediaAssetWriterFrameInput::Init(const std::shared_ptr<Muxer>& muxer) {
    muxer_ = muxer;
    std::shared_ptr<Error> error = encoder_->Open(inputSettings_);
    if (error) return error;

    stream_ = muxer_->NewStream();
    avcodec_parameters_from_context(stream_->codecpar, encoder_->GetCodecContext().get());
    // MP4's default HEVC entry, hev1, is one that many players (Apple's among them) refuse; our
    // encoders keep the parameter sets in the stream's header, as hvc1 asks.
    const AVOutputFormat* format = muxer_->formatContext_ ? muxer_->formatContext_->oformat : nullptr;
    if (stream_->codecpar->codec_id == AV_CODEC_ID_HEVC && format &&
        (std::strcmp(format->name, "mp4") == 0 || std::strcmp(format->name, "mov") == 0)) {
        stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }
    // WritePacket looks the stream up by this number and refuses -1, the value before Init.
    streamIndex_ = stream_->index;
    LLOG(VERBOSE) << "timebase: " << timebase_.num << "/" << timebase_.den;
    // ParseSetting writes straight into stream_, so this can only run once the stream exists.
    for (const auto& [key, value] : inputSettings_) ParseSetting(key, value);

    const bool video = stream_->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video && !sphericalProjection_.empty() && !stereoType_.empty()) {
        muxer_->set_panorama_video_metadata(stream_, sphericalProjection_, stereoType_);
    }
    // Zero switches the counting in AppendFrame off, even when the settings asked for a size:
    // audio and plain files request no cuts.
    if (!video || !muxer_->fragmented_) {
        framesPerFragment_ = 0;
    } else if (framesPerFragment_ <= 0) {
        framesPerFragment_ = kDefaultFramesPerFragment;
        LLOG(INFO) << "use default fragment size: " << kDefaultFramesPerFragment << " video frames";
    }
    return nullptr;
}

void MediaAssetWriterFrameInput::ParseSetting(InputSettingKey key, const any& value) {
    switch (key) {
        case InputSettingKey::kOutStreamTimebase:
            // A wish only: writing the header may replace it, so WritePacket reads the stream's
            // time base again for each packet.
            stream_->time_base = any_cast<AVRational>(value);
            LLOG(VERBOSE) << "WriterInput set output timebase(in format info):" << stream_->time_base.num << "/"
                          << stream_->time_base.den;
            break;
        case InputSettingKey::kVideoFramerate:
            stream_->avg_frame_rate = any_cast<AVRational>(value);
            LLOG(VERBOSE) << "WriterInput set framerate:" << stream_->avg_frame_rate.num << "/"
                          << stream_->avg_frame_rate.den;
            break;
        case InputSettingKey::kSphericalProjection:
            sphericalProjection_ = any_cast<std::string>(value);
            LLOG(VERBOSE) << "WriteInput set spherical projection: " << sphericalProjection_;
            break;
        case InputSettingKey::kStereoType:
            stereoType_ = any_cast<std::string>(value);
            LLOG(VERBOSE) << "WriteInput set stereo 3d: " << stereoType_;
            break;
        case InputSettingKey::kFramesPerFragment:
            framesPerFragment_ = any_cast<int>(value);
            LLOG(VERBOSE) << "WriteInput set frames every fragment: " << framesPerFragment_;
            break;
        default: LLOG(INFO) << "MediaAssetWriterFrameInput ignore unsuported setting: " << key; break;
    }
}

std::shared_ptr<Error> MediaAssetWriterFrameInput::WritePackets(std::vector<std::shared_ptr<KELPacket>>& packets) {
    for (auto& packet : packets) {
        packet->stream_index = streamIndex_;
        const int ret = muxer_->WritePacket(packet, timebase_);
        // The first refusal ends the loop, so the packets after it are not written.
        if (ret != 0) return NewAVError(ret, "");
    }
    return nullptr;
}

std::shared_ptr<Error> MediaAssetWriterFrameInput::AppendFrame(const std::shared_ptr<MediaSample>& sample) {
    if (framesPerFragment_ >= 1) {
        const int64_t n = frameCount_++;
        // With 30 frames per fragment, n = 0 to 29 pass, and the cut comes before n = 30, 60 and
        // so on. It runs ahead of the encode, so packets the encoder still holds back fall into
        // the next fragment.
        if (n >= 1 && n % framesPerFragment_ == 0) {
            const int ret = muxer_->WriteNewFragment();
            if (ret != 0) return NewAVError(ret, "MediaAssetWriterInput write new fragment");
        }
    }
    std::vector<std::shared_ptr<KELPacket>> packets;
    std::shared_ptr<Error> error = encoder_->EncodeFrame(sample->GetFrame(), packets);
    if (error) return error;
    return WritePackets(packets);
}

std::shared_ptr<Error> MediaAssetWriterFrameInput::Finish() {
    // A start that failed before this input: there is no stream to drain into.
    if (!stream_) return NewError(-1, kMediaAssetWriterInputErrorDomain, "writer input was not initialised");
    std::vector<std::shared_ptr<KELPacket>> packets;
    // Frames held for lookahead or reordering come out only here; without this call the end of the
    // track would be missing.
    std::shared_ptr<Error> error = encoder_->SendEOF(packets);
    if (error) return error;
    return WritePackets(packets);
}

}  // namespace vel
