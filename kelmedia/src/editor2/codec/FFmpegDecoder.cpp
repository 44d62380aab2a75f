/*
 * Decodes packets to samples through one codec context, and can replace that context while a mode
 * is still on trial. Open builds the context from the settings; DecodePacket queues packets and
 * collects frames; SendEOF hands out the rest, one frame per call. High fps mode is probed with
 * the first packet, and hardware decoding is on trial until its first frame, with the packets kept
 * so that software can replay them. After a lost or damaged packet, frames pass through a buffer
 * sorted by time. Stream parameters must be set before Open, and they survive a reopen.
 */
#include "editor2/codec/FFmpegDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "av_toolbox/codec_util.h"
#include "av_toolbox/decoder.h"
#include "av_toolbox/packet_util.h"
#include "editor2/utils/Extradata.h"
#include "llog/llog.h"

namespace vel {

const char kFFmpegDecoderErrorDomain[] = VEL_MEDIA_ERROR_DOMAIN("FFmpegDecoder");

namespace {

// Guards the list below, which all decoders in the process share.
std::mutex highFpsMutex;
std::vector<HighFpsResolution> highFpsResolutions;

// The first verdict for a resolution stays; later ones are ignored.
void RecordHighFps(int width, int height, bool supported) {
    std::lock_guard<std::mutex> lock(highFpsMutex);
    for (const HighFpsResolution& r : highFpsResolutions) {
        if (r.width == width && r.height == height) return;
    }
    highFpsResolutions.push_back({width, height, supported});
}

// Leaves the value untouched when the key is missing, so callers can preset a default. T must be
// the type stored under the key.
template <typename T>
bool Lookup(const OutputSettings& settings, OutputSettingKey key, T& value) {
    auto it = settings.find(key);
    if (it == settings.end()) return false;
    value = any_cast<T>(it->second);
    return true;
}

}  // namespace

// Returns a copy, so the caller can read it without holding the lock.
std::vector<HighFpsResolution> HighFpsResolutions() {
    std::lock_guard<std::mutex> lock(highFpsMutex);
    return highFpsResolutions;
}

FFmpegDecoder::FFmpegDecoder() = default;

FFmpegDecoder::~FFmpegDecoder() {
    LLOG(INFO) << "destructed";
    error_.reset();
    detectPackets_.clear();
    pendingPackets_.clear();
    decoder_.reset();
    codecContext_.reset();
    settings_.clear();
}

// Keeps a private copy, so the caller's parameters need not outlive the call. Null clears earlier
// ones, and a failed copy counts as none. The values take effect at the next Open.
void FFmpegDecoder::SetStreamParameters(const AVCodecParameters* parameters, AVRational packetTimeBase) {
    streamParameters_.reset();
    if (parameters) {
        streamParameters_.reset(avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
        LLOG_CHECK(streamParameters_ != nullptr) << "avcodec_parameters_alloc failed.";
        if (avcodec_parameters_copy(streamParameters_.get(), parameters) < 0) streamParameters_.reset();
    }
    packetTimeBase_ = packetTimeBase;
}

// After a failed attempt the mode being tried is switched off and the decoder is opened again:
// high fps detection if it is active, otherwise hardware decoding if that is on trial. An error
// with neither active goes to the caller.
std::shared_ptr<Error> FFmpegDecoder::Open(const OutputSettings& settings) {
    OutputSettings working = settings;
    std::shared_ptr<Error> error = DoOpen(working);
    while (error) {
        if (highFpsModeDetecting_) {
            const int width = codecContext_ ? codecContext_->width : 0;
            const int height = codecContext_ ? codecContext_->height : 0;
            LLOG(INFO) << "high fps mode for resolution: " << width << "x" << height
                       << " is not supported, failed open: " << *error;
            RecordHighFps(width, height, false);
            working = settings;
            working[kHighFpsModeDetectKey] = false;
            // Needed before the new attempt because DoOpen has stored its failure in error_, and
            // DecodePacket would keep returning it even after a good reopen.
            Reset();
            error = DoOpen(working);
            continue;
        }
        if (!hwDecodeDetecting_) return error;
        std::ostringstream text;
        text << *error;
        LLOG(ERROR) << "hardware decoder detecting finish, not support resolution: " << codecContext_->width << "x"
                    << codecContext_->height << " is not supported, failed open: " << text.str()
                    << "switch to software decoding";
        working = settings;
        working[OutputSettingKey::kEnableVideoHwaccel] = false;
        Reset();
        error = DoOpen(working);
    }
    return nullptr;
}

std::shared_ptr<Error> FFmpegDecoder::DoOpen(const OutputSettings& settings) {
    // Stored before anything can fail, because the later switches to another mode reopen with a
    // changed copy of these settings.
    settings_ = settings;
    if (auto error = InitCodecContext(settings)) {
        // A stored open error makes DecodePacket and SendEOF return it at once until a Reset.
        error_ = error;
        return error;
    }
    decoder_ = std::make_unique<Decoder>(codecContext_);
    const int ret = decoder_->Open();
    if (ret != 0) {
        error_ = NewAVError(ret, "Open Decoder");
        return error_;
    }
    LLOG(VERBOSE) << "Open FFmpegDecoder:" << GetCodecName();
    return nullptr;
}

// Chooses hardware or software, creates the context and configures it completely, since DoOpen
// opens the codec right after. The order is stream parameters, then individual settings, then the
// trial flags.
std::shared_ptr<Error> FFmpegDecoder::InitCodecContext(const OutputSettings& settings) {
    AVCodecID codec = AV_CODEC_ID_H264;
    if (!Lookup(settings, OutputSettingKey::kCodecID, codec)) LLOG(INFO) << "no codecID set, use H264 default.";
    if (!Lookup(settings, OutputSettingKey::kEnableVideoHwaccel, enableHwaccel_)) {
        enableHwaccel_ = true;
        LLOG(INFO) << "no enableHwaccel set, use true default.";
    }
    copyHwaccel_ = false;
    // Only these two codecs read the copy flag and the external context. For others the copy flag
    // stays false.
    const bool nvidiaCodec = codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
    if (enableHwaccel_ && nvidiaCodec) {
        if (!Lookup(settings, OutputSettingKey::kCopyVideoHwaccel, copyHwaccel_)) {
            copyHwaccel_ = false;
            LLOG(INFO) << "no copyHwaccel set, use false default.";
        }
        void* cudaContext = nullptr;
        // The external context is looked up only when frames are not copied.
        if (!copyHwaccel_ && Lookup(settings, OutputSettingKey::kVideoHwaccelContext, cudaContext)) {
            externalHwaccelContext_ = cudaContext;
            LLOG(INFO) << "use external hwaccel context: " << cudaContext;
        }
    }
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    // Audio and unknown codecs fail this test and go straight to software, whatever the hardware
    // setting says.
    const bool video = descriptor && descriptor->type == AVMEDIA_TYPE_VIDEO;
    if (enableHwaccel_ && video) {
        codecContext_ = NewCuvidDecodeContext(codec, copyHwaccel_, externalHwaccelContext_);
        // Read here into a local because autoSwitchToSoftware_ is filled by ParseSetting, which
        // can run only once a context exists.
        bool autoSwitch = true;
        Lookup(settings, OutputSettingKey::kAutoSwitchToSoftware, autoSwitch);
        if (!codecContext_ && autoSwitch) {
            // No hardware decoder for this codec: software is what the switch would end in anyway.
            LLOG(INFO) << "no hardware decoder for codec " << descriptor->name << ", decode in software";
            codecContext_ = NewAVDecodeContextFromID(codec);
            // Cleared so that no hardware trial is started below for a context that already
            // decodes in software.
            enableHwaccel_ = false;
            copyHwaccel_ = false;
        }
    } else {
        codecContext_ = NewAVDecodeContextFromID(codec);
        enableHwaccel_ = false;
        copyHwaccel_ = false;
    }
    // Reached when software has no decoder for the codec, or when hardware has none and the
    // automatic switch is off.
    if (!codecContext_) return NewError(-1, kFFmpegDecoderErrorDomain);

    // Without the stream's own parameters, PCM and other raw formats cannot open, and the
    // codec cannot move the first timestamp past the encoder delay it trims.
    if (streamParameters_ && streamParameters_->codec_id == codec) {
        // Comes before the settings are applied, so an explicit width, height, frame rate or
        // extradata replaces the value from the stream. Parameters of a different codec are
        // ignored.
        const int ret = avcodec_parameters_to_context(codecContext_.get(), streamParameters_.get());
        if (ret < 0) return NewAVError(ret, "Stream Parameters");
    }
    // An unset time base, with a zero numerator or denominator, is not passed on.
    if (packetTimeBase_.num > 0 && packetTimeBase_.den > 0) codecContext_->pkt_timebase = packetTimeBase_;

    // Thread count and extradata are read when the codec opens, so they have to be in the context
    // by now.
    for (const auto& [key, value] : settings) ParseSetting(key, value);

    highFpsModeDetecting_ = false;
    Lookup(settings, kHighFpsModeDetectKey, highFpsModeDetecting_);
    // Only one trial runs at a time. While high fps is being probed, the hardware trial waits; the
    // reopen after the probe turns the probe key off and so reaches this branch.
    if (autoSwitchToSoftware_ && enableHwaccel_ && video && !highFpsModeDetecting_) {
        hwDecodeDetecting_ = true;
        LLOG(INFO) << "hw decode detecting enabled";
    }
    // The pixel format option belongs to this decoder's private data, so it is set only when that
    // decoder was chosen, and before it is opened.
    if (codecContext_->codec && std::strcmp(codecContext_->codec->name, "h264_videotoolboxasync") == 0) {
        CodecOutputColorSpace space = kAuto;
        Lookup(settings, OutputSettingKey::kCodecOutputColorSpace, space);
        if (space == kAuto) {
            av_opt_set(codecContext_->priv_data, "cv_pix_fmt_type", "auto", 0);
            LLOG(INFO) << "codec output color space set to auto";
        } else if (space == kVideoRange) {
            av_opt_set(codecContext_->priv_data, "cv_pix_fmt_type", "kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange",
                       0);
            LLOG(INFO) << "codec output color space set to video range";
        } else if (space == kFullRange) {
            av_opt_set(codecContext_->priv_data, "cv_pix_fmt_type", "kCVPixelFormatType_420YpCbCr8BiPlanarFullRange",
                       0);
            LLOG(INFO) << "codec output color space set to full range";
        }
    }
    return nullptr;
}

// Writes one setting into the context or a member. The codec and hardware choices are only logged
// here, since InitCodecContext has already acted on them. Keys without a case, such as the high
// fps key, are ignored.
void FFmpegDecoder::ParseSetting(OutputSettingKey key, const any& value) {
    switch (key) {
        case OutputSettingKey::kCodecID: {
            const AVCodecDescriptor* d = avcodec_descriptor_get(any_cast<AVCodecID>(value));
            LLOG(VERBOSE) << "FFmpegDecoder set codec:" << (d ? d->name : "unknown") << ".";
            break;
        }
        case OutputSettingKey::kEnableVideoHwaccel:
            LLOG(VERBOSE) << "FFmpegDecoder set enableHwaccel:" << (any_cast<bool>(value) ? 1 : 0);
            break;
        case OutputSettingKey::kCopyVideoHwaccel:
            LLOG(VERBOSE) << "FFmpegDecoder set copyHwaccel:" << (any_cast<bool>(value) ? 1 : 0);
            break;
        case OutputSettingKey::kDecodeThreads:
            codecContext_->thread_count = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegDecoder set threads:" << codecContext_->thread_count;
            break;
        case OutputSettingKey::kExtradata: {
            const Extradata extradata = any_cast<Extradata>(value);
            // The stream parameters may already have put extradata here, so the old buffer is
            // freed before the pointer is replaced.
            av_freep(&codecContext_->extradata);
            codecContext_->extradata_size = 0;
            // FFmpeg's bit readers may read past the end of the data, so zeroed padding follows
            // it. The padding is not counted in extradata_size.
            codecContext_->extradata =
                static_cast<uint8_t*>(av_mallocz(size_t(extradata.size) + AV_INPUT_BUFFER_PADDING_SIZE));
            LLOG_CHECK(codecContext_->extradata != nullptr) << "av_mallocz extradata failed.";
            if (extradata.size > 0) std::memcpy(codecContext_->extradata, extradata.data, size_t(extradata.size));
            codecContext_->extradata_size = extradata.size;
            LLOG(VERBOSE) << "FFmpegDecoder set extradata.";
            break;
        }
        case OutputSettingKey::kSharedEglContext:
            LLOG(VERBOSE) << "FFmpegDecoder set sharedEglContext:" << any_cast<void*>(value);
            break;
        case OutputSettingKey::kMaxOutputFrameCount: {
            const int count = any_cast<int>(value);
            // Values below 1 are ignored and the earlier limit stays, because a limit of 0 would
            // never let a frame out.
            if (count >= 1) {
                maxOutFrameCount_ = count;
                LLOG(VERBOSE) << "FFmepgDecoder set max out frame count: " << count;
            }
            break;
        }
        case OutputSettingKey::kVideoWidth:
            codecContext_->width = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegDecoder set video width:" << codecContext_->width;
            break;
        case OutputSettingKey::kVideoHeight:
            codecContext_->height = any_cast<int>(value);
            LLOG(VERBOSE) << "FFmpegDecoder set video height:" << codecContext_->height;
            break;
        case OutputSettingKey::kVideoFrameRate: {
            const AVRational rate = any_cast<AVRational>(value);
            codecContext_->framerate = rate;
            LLOG(VERBOSE) << "FFmpegDecoder set video framerate: " << double(rate.num) / rate.den;
            break;
        }
        case OutputSettingKey::kAutoSwitchToSoftware:
            autoSwitchToSoftware_ = any_cast<bool>(value);
            LLOG(VERBOSE) << "FFmpegDecoder auto switch to software decoding: " << autoSwitchToSoftware_;
            break;
        default: break;
    }
}

// Runs the pending trials around DoDecodePacket. A null packet is allowed and collects frames from
// packets already queued.
std::shared_ptr<Error> FFmpegDecoder::DecodePacket(const std::shared_ptr<AVPacket>& packet,
                                                   std::vector<std::shared_ptr<MediaSample>>* samples, int maxCount) {
    if (error_) return error_;
    if (highFpsModeDetecting_) {
        // The probe works on a clone and reopens the decoder, so the same packet is decoded
        // normally afterwards.
        if (auto error = HighFpsDecodingDetect(packet)) return error;
        LLOG_CHECK(!highFpsModeDetecting_);
    }
    std::shared_ptr<AVPacket> kept;
    // Cloned before decoding, because if hardware fails on this packet, it must be sent again to
    // the software decoder.
    if (hwDecodeDetecting_ && packet) kept = ClonePacket(packet);
    std::shared_ptr<Error> error = DoDecodePacket(packet, samples, maxCount);
    if (!error) {
        if (hwDecodeDetecting_) {
            // The first sample proves that hardware works and ends the trial. Until then a decoder
            // may take several packets without giving a frame, and each is kept.
            if (!samples->empty()) {
                hwDecodeDetecting_ = false;
                detectPackets_.clear();
                LLOG(INFO) << "hardware decode detecting finish, it works";
            } else if (kept) {
                detectPackets_.push_back(kept);
            }
        }
        return nullptr;
    }
    if (!hwDecodeDetecting_) return error;

    LLOG(ERROR) << "hardware decoding detecting finish, it failed: " << *error << ", switch to software decoding";
    // Copied before Reset, which clears detectPackets_.
    std::vector<std::shared_ptr<AVPacket>> replay = detectPackets_;
    OutputSettings settings = settings_;
    Reset();
    settings[OutputSettingKey::kEnableVideoHwaccel] = false;
    if (auto openError = Open(settings)) {
        LLOG(ERROR) << "open decoder failed while switch to software decoder" << *openError;
        return openError;
    }
    // Must follow Open, which can itself clear the queue, and precede the current packet. If
    // packets 1 to 3 gave no frame and packet 4 failed, the software decoder gets 1, 2, 3 and then
    // 4, so it starts from the same point in the stream.
    pendingPackets_.insert(pendingPackets_.end(), replay.begin(), replay.end());
    return DoDecodePacket(kept, samples, maxCount);
}

// Tries one packet in high fps mode, records the verdict for the resolution and reopens with the
// probe switched off. A null packet skips the test and records nothing, but still ends the probe.
std::shared_ptr<Error> FFmpegDecoder::HighFpsDecodingDetect(const std::shared_ptr<AVPacket>& packet) {
    OutputSettings settings = settings_;
    settings[kHighFpsModeDetectKey] = false;
    if (packet) {
        // Read before the packet goes in, so the verdict is filed under the size the decoder was
        // opened with.
        const int width = codecContext_->width;
        const int height = codecContext_->height;
        if (decoder_->SendPacket(ClonePacket(packet)) < 0) {
            LLOG(INFO) << "high fps mode for resolution: " << width << "x" << height << " is not supported";
            RecordHighFps(width, height, false);
        } else {
            // Acceptance of the packet alone decides the verdict; the frame received here is
            // thrown away.
            if (decoder_->SendEOF() == 0) {
                std::shared_ptr<AVFrame> unused;
                decoder_->ReceiveFrame(unused);
            }
            LLOG(INFO) << "high fps mode for resolution: " << width << "x" << height << " can work";
            RecordHighFps(width, height, true);
            // Carried over by way of the settings, since Reset discards the context that holds it.
            settings[OutputSettingKey::kVideoFrameRate] = codecContext_->framerate;
        }
    }
    // The probed context may already have been told that the stream ended, so decoding continues
    // in a new one.
    Reset();
    if (auto error = Open(settings)) {
        LLOG(ERROR) << "bad luck, open decoder failed after detected high fps mode" << *error;
        return error;
    }
    return nullptr;
}

// Feeds queued packets one at a time and collects their frames until the limit is reached or the
// queue is empty. Send and receive errors are returned but not kept in error_.
std::shared_ptr<Error> FFmpegDecoder::DoDecodePacket(const std::shared_ptr<AVPacket>& packet,
                                                     std::vector<std::shared_ptr<MediaSample>>* samples, int maxCount) {
    // 0 means the configured limit, which is INT_MAX by default. Samples already in the list count
    // towards it.
    const size_t limit = size_t(maxCount == 0 ? maxOutFrameCount_ : maxCount);
    // A codec that was told the stream ended takes no more packets; Flush or Reset ends this
    // state.
    if (draining_) {
        LLOG(ERROR) << "Draining output buffer, can't feed packet any more";
        return NewError(-3, kFFmpegDecoderErrorDomain);
    }
    if (packet) pendingPackets_.push_back(packet);
    while (samples->size() < limit) {
        // Set when the last call stopped at its limit, so frames of the sent packet may still be
        // waiting. With a limit of 1 and a packet that gives two frames, the second call picks up
        // the second frame before it sends anything new.
        if (!receivePending_) {
            if (pendingPackets_.empty()) return nullptr;
            std::shared_ptr<AVPacket> next = pendingPackets_.front();
            pendingPackets_.pop_front();
            // Checked before sending, so reordering is already on for the frames this packet
            // releases.
            NoteGapBefore(*next);
            const int sent = decoder_->SendPacket(next);
            if (sent == AVERROR_INVALIDDATA) {
                // The codec has dropped the damaged packet; it recovers at the next key frame.
                WarnDamaged(next.get());
                StartReordering();
            } else if (sent < 0) {
                return NewAVError(sent, "Send Packet");
            }
            // Lets a damage report that arrives during receiving name the packet sent last.
            lastSent_ = next;
        }
        // Receives until the codec asks for input, so that the next send is not refused because
        // output is still waiting.
        for (;;) {
            std::shared_ptr<AVFrame> frame;
            const int ret = ReceiveInOrder(frame);
            if (ret == 0) {
                samples->push_back(std::make_shared<MediaSample>(frame));
                if (samples->size() >= limit) {
                    // The frame just taken may not be the last, so the next call has to receive
                    // first.
                    receivePending_ = true;
                    return nullptr;
                }
                continue;
            }
            if (ret == AVERROR(EAGAIN)) {
                receivePending_ = false;
                break;
            }
            if (ret == AVERROR_INVALIDDATA) {
                // A frame thread reports the damage late; go on with the next packet.
                WarnDamaged(lastSent_.get());
                StartReordering();
                receivePending_ = false;
                break;
            }
            return NewAVError(ret, "Receive Frame");
        }
    }
    return nullptr;
}

// Called repeatedly until the sample comes back null, which marks the end. Until the codec is told
// to drain, each call takes one frame from the queued packets; after that, frames come from the
// codec and last from the reorder buffer.
std::shared_ptr<Error> FFmpegDecoder::SendEOF(std::shared_ptr<MediaSample>* sample) {
    if (error_) return error_;
    if (!draining_) {
        std::vector<std::shared_ptr<MediaSample>> samples;
        // No new packet goes in. An empty result means that the queue and the pending output are
        // used up, and only then may the codec be told that the stream ends.
        if (auto error = DecodePacket(nullptr, &samples, 1)) return error;
        if (!samples.empty()) {
            *sample = samples.front();
            return nullptr;
        }
        // Later calls skip the block above, so the codec gets the end signal only once.
        draining_ = true;
        const int ret = decoder_->SendEOF();
        if (ret != 0) return NewAVError(ret, "Send EOF");
    }
    std::shared_ptr<AVFrame> frame;
    const int ret = ReceiveInOrder(frame);
    if (ret == 0) {
        *sample = std::make_shared<MediaSample>(frame);
        return nullptr;
    }
    if (ret == AVERROR_EOF) {
        // The codec is empty, so no earlier frame can still arrive, and the held frames are
        // released in time order, one per call.
        frame = TakeHeldFrame();
        if (frame) {
            *sample = std::make_shared<MediaSample>(frame);
        } else {
            sample->reset();
        }
        return nullptr;
    }
    return NewAVError(ret, "EOF receive frame");
}

// Reorder returns null while it is filling its buffer, and the loop then asks the codec for
// another frame. A non-zero code goes straight to the caller, with the held frames left where they
// are.
int FFmpegDecoder::ReceiveInOrder(std::shared_ptr<AVFrame>& frame) {
    for (;;) {
        const int ret = decoder_->ReceiveFrame(frame);
        if (ret != 0) return ret;
        frame = Reorder(frame);
        if (frame) return 0;
    }
}

// Detects loss from decode timestamps. After a packet at 100 with duration 40, one at 140 follows
// on directly, while one at 180 switches reordering on. If a timestamp or the duration is missing,
// no gap is assumed.
void FFmpegDecoder::NoteGapBefore(const AVPacket& packet) {
    // A decode timestamp past the end of the previous packet: a packet went missing on the way
    // (dropped as damaged before it got here).
    if (packet.dts != AV_NOPTS_VALUE && lastDts_ != AV_NOPTS_VALUE && lastDuration_ > 0 &&
        packet.dts > lastDts_ + lastDuration_) {
        StartReordering();
    }
    lastDts_ = packet.dts;
    lastDuration_ = packet.duration;
}

// Stays on until Flush or Reset. Held frames leave later than without it, which is why it starts
// only after a loss.
void FFmpegDecoder::StartReordering() {
    if (reorderFrames_) return;
    reorderFrames_ = true;
    LLOG(INFO) << "packets missing: frames are put back in time order from here";
}

// Passes frames through unchanged until a loss was seen, then holds them keyed by pts. Frames
// without a pts get the smallest key and so leave first.
std::shared_ptr<AVFrame> FFmpegDecoder::Reorder(const std::shared_ptr<AVFrame>& frame) {
    if (!reorderFrames_) return frame;
    // When a key frame is lost, the H.264 decoder can hand out the frames it delays from before
    // the loss after newer ones. Holding as many frames as the codec reorders sorts them again.
    heldFrames_.emplace(frame->pts == AV_NOPTS_VALUE ? INT64_MIN : frame->pts, frame);
    // With has_b_frames at 2, frames at 120 and 40 are held, and 80 makes three, so 40 is
    // released; a following 160 releases 80. A negative value counts as 0, because converted to
    // size_t it would become huge and hold frames back until the end.
    if (heldFrames_.size() <= size_t(std::max(0, codecContext_->has_b_frames))) return nullptr;
    return TakeHeldFrame();
}

// Removes and returns the frame with the smallest key, or null when none is held.
std::shared_ptr<AVFrame> FFmpegDecoder::TakeHeldFrame() {
    if (heldFrames_.empty()) return nullptr;
    std::shared_ptr<AVFrame> first = heldFrames_.begin()->second;
    heldFrames_.erase(heldFrames_.begin());
    return first;
}

// Also forgets the last decode time, so that the jump after a seek is not taken for a lost packet.
void FFmpegDecoder::ForgetOrder() {
    heldFrames_.clear();
    reorderFrames_ = false;
    lastDts_ = AV_NOPTS_VALUE;
    lastDuration_ = 0;
}

// Discards queued and held data for a seek while keeping the opened codec and its settings. After
// a stored open error it does nothing.
void FFmpegDecoder::Flush() {
    if (error_) return;
    draining_ = false;
    // Packets from before the seek must not be replayed if the hardware trial fails later.
    detectPackets_.clear();
    pendingPackets_.clear();
    lastSent_.reset();
    ForgetOrder();
    if (decoder_) decoder_->Flush();
}

void FFmpegDecoder::WarnDamaged(const AVPacket* packet) const {
    // No packet has been sent since the last Flush or Reset.
    if (!packet) {
        LLOG(WARNING) << "drop damaged packet";
        return;
    }
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    LLOG(WARNING) << "drop damaged packet of stream " << packet->stream_index << " at pts " << time;
}

// False while packets are queued or the last call stopped at its limit. The caller can then go on
// with a null packet instead of reading more input.
bool FFmpegDecoder::NeedPacket() const { return pendingPackets_.empty() && !receivePending_; }

int FFmpegDecoder::GetPixelFormat() const {
    // -1 equals FFmpeg's AV_PIX_FMT_NONE, so an unusable decoder and a format not yet known look
    // the same to callers.
    if (error_ || !codecContext_) return -1;
    return codecContext_->pix_fmt;
}

// Gives an empty string rather than null when there is no codec, so the result can go straight to
// the log.
const char* FFmpegDecoder::GetCodecName() const {
    return codecContext_ && codecContext_->codec ? codecContext_->codec->name : "";
}

// Returns to the state before Open, but keeps settings_, the stream parameters and the packet time
// base for the reopen that follows.
void FFmpegDecoder::Reset() {
    codecContext_.reset();
    decoder_.reset();
    pendingPackets_.clear();
    detectPackets_.clear();
    lastSent_.reset();
    ForgetOrder();
    receivePending_ = false;
    copyHwaccel_ = false;
    draining_ = false;
    hwDecodeDetecting_ = false;
    highFpsModeDetecting_ = false;
    enableHwaccel_ = true;
    // This and the frame limit below are written only when their settings are present, so without
    // the defaults here a reopen would inherit the old values.
    autoSwitchToSoftware_ = true;
    maxOutFrameCount_ = INT_MAX;
    error_.reset();
}

}  // namespace vel
