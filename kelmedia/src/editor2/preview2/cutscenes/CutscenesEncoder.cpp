/*
 * Encodes frames one by one and writes each resulting packet, behind a header, to the file path
 * given with its frame. Encode first passes the sample through ConvertSample, which for mjpeg
 * makes a copy labelled as full range, then opens a new encoder if the size, format or colours
 * differ from the current one. Packets may come out later than their frames, so pending_ keeps the
 * path, timestamp and range of each frame until WritePackets takes them in order. CloseEncoder
 * drains what is left, and Keep holds the first error for the calls that follow.
 */
#include "editor2/preview2/cutscenes/CutscenesEncoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libyuv.h>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "av_toolbox/frame_util.h"
#include "editor2/FPSLogger.h"
#include "editor2/preview2/PreviewError.h"
#include "editor2/preview2/cutscenes/CutscenesCacher.h"
#include "llog/llog.h"

namespace vel {

namespace {

// The static is built on first use and shared by all encoders in the process, so the rate it
// counts is their total.
FPSLogger& EncodeRateLogger() {
    static FPSLogger logger("encode");
    return logger;
}

// The full-range twin a planar video-range format is relabelled to for the JPEG codec.
AVPixelFormat FullRangeTwin(int format) {
    // YUV420P is absent because ConvertSample handles it separately with libyuv; a format without
    // a twin here gives AV_PIX_FMT_NONE.
    switch (format) {
        case AV_PIX_FMT_YUV422P: return AV_PIX_FMT_YUVJ422P;
        case AV_PIX_FMT_YUV444P: return AV_PIX_FMT_YUVJ444P;
        case AV_PIX_FMT_YUV411P: return AV_PIX_FMT_YUVJ411P;
        case AV_PIX_FMT_YUV440P: return AV_PIX_FMT_YUVJ440P;
        default: return AV_PIX_FMT_NONE;
    }
}

// Allocates a frame of the source's size and copies its properties, such as the colour tags that
// Encode compares, but no pixels. The caller fills the planes. Null when the allocation fails.
std::shared_ptr<AVFrame> NewCopyFrame(const AVFrame& source, AVPixelFormat format) {
    auto frame = NewVideoAVFrame(source.width, source.height, format, 32);
    if (!frame) return nullptr;
    av_frame_copy_props(frame.get(), &source);
    frame->format = format;
    return frame;
}

constexpr uint8_t kColourTagMagic[4] = {'V', 'C', 'O', 'L'};
// Four magic bytes, then one byte each for colour space, primaries and transfer.
constexpr int32_t kColourTagSize = 7;

}  // namespace

// The tag travels in the extradata field of an mjpeg packet file. For BT.709 throughout, where
// each of the three enum values is 1, the bytes are V, C, O, L, 1, 1, 1.
std::vector<uint8_t> MjpegColourTag(AVColorSpace space, AVColorPrimaries primaries,
                                    AVColorTransferCharacteristic transfer) {
    std::vector<uint8_t> tag(kColourTagMagic, kColourTagMagic + 4);
    tag.push_back(static_cast<uint8_t>(space));
    tag.push_back(static_cast<uint8_t>(primaries));
    tag.push_back(static_cast<uint8_t>(transfer));
    return tag;
}

// The size must match exactly and the magic must be present; otherwise the result is false and the
// three outputs keep the values the caller gave them.
bool ReadMjpegColourTag(const uint8_t* data, int32_t size, AVColorSpace* space, AVColorPrimaries* primaries,
                        AVColorTransferCharacteristic* transfer) {
    if (!data || size != kColourTagSize || std::memcmp(data, kColourTagMagic, 4) != 0) return false;
    // Values FFmpeg does not name are read as unspecified.
    *space = av_color_space_name(static_cast<AVColorSpace>(data[4])) ? static_cast<AVColorSpace>(data[4])
                                                                     : AVCOL_SPC_UNSPECIFIED;
    *primaries = av_color_primaries_name(static_cast<AVColorPrimaries>(data[5]))
                     ? static_cast<AVColorPrimaries>(data[5])
                     : AVCOL_PRI_UNSPECIFIED;
    *transfer = av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(data[6]))
                    ? static_cast<AVColorTransferCharacteristic>(data[6])
                    : AVCOL_TRC_UNSPECIFIED;
    return true;
}

// A missing codec is not reported here but stored in error_, so the first Encode returns it before
// codec_->id is read.
CutscenesEncoder::CutscenesEncoder(const std::string& codecName, int32_t /*unused*/) : codecName_(codecName) {
    codec_ = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec_) error_ = NewError(-3, kPreviewErrorDomain, "CutscenesPreloader: no codec " + codecName);
}

// Closing drains the encoder, so packets still held back get their files, and the observer its
// calls, during destruction. An error at this point reaches nobody; a caller who needs it calls
// CloseEncoder first.
CutscenesEncoder::~CutscenesEncoder() {
    CloseEncoder();
    sws_freeContext(swsContext_);
}

// Answers the stored error and not the argument: after an earlier failure, Keep(nullptr) is still
// non-null, so a caller testing the result also stops for old errors.
std::shared_ptr<Error> CutscenesEncoder::Keep(const std::shared_ptr<Error>& result) {
    if (!error_ && result) error_ = result;
    return error_;
}

// Entries left in pending_ belong to frames of the released encoder. Kept, they would give the
// next encoder's first packets the wrong paths.
void CutscenesEncoder::ReleaseEncoder() {
    encoder_.reset();
    pending_.clear();
}

// Answers the sample to encode and whether its values are full range. For mjpeg the format label
// alone no longer tells this, since video-range frames are relabelled too, so the flag goes into
// the file header and the decoder restores the label from it. When no copy is made the very same
// sample comes back, which Encode detects by comparing pointers.
std::pair<std::shared_ptr<MediaSample>, bool> CutscenesEncoder::ConvertSample(
    const std::shared_ptr<MediaSample>& sample) {
    const std::shared_ptr<AVFrame> source = sample->GetFrame();
    bool fullRange = source->color_range == AVCOL_RANGE_JPEG;
    if (codecName_ != "mjpeg") return {sample, fullRange};

    const AVFrame& in = *source;
    const int w = in.width;
    const int h = in.height;
    std::shared_ptr<AVFrame> out;
    // Source and target have equal size, so this is a plane copy that allows for different line
    // sizes.
    auto scaleI420 = [&](const uint8_t* y, int ys, const uint8_t* u, int us, const uint8_t* v, int vs) {
        libyuv::I420Scale(y, ys, u, us, v, vs, w, h, out->data[0], out->linesize[0], out->data[1], out->linesize[1],
                          out->data[2], out->linesize[2], w, h, libyuv::kFilterNone);
    };
    // Both sides of the scaler get the source's format, and only the new frame carries the format
    // passed in. With the full-range twin as the scaler's target, swscale would stretch the values
    // from video to full range, and relabelling after decoding would then give wrong colours.
    auto swsCopy = [&](AVPixelFormat format) {
        // The cached context is reused while size and format stay the same and replaced when they
        // change, so the member has to take the returned pointer each time.
        swsContext_ = sws_getCachedContext(swsContext_, w, h, static_cast<AVPixelFormat>(in.format), w, h,
                                           static_cast<AVPixelFormat>(in.format), SWS_POINT, nullptr, nullptr, nullptr);
        out = NewCopyFrame(in, format);
        if (swsContext_ && out) sws_scale(swsContext_, in.data, in.linesize, 0, h, out->data, out->linesize);
    };
    switch (in.format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            fullRange = in.format == AV_PIX_FMT_YUVJ420P;
            out = NewCopyFrame(in, AV_PIX_FMT_YUVJ420P);
            scaleI420(in.data[0], in.linesize[0], in.data[1], in.linesize[1], in.data[2], in.linesize[2]);
            break;
        case AV_PIX_FMT_YUV422P:
        case AV_PIX_FMT_YUV444P:
        case AV_PIX_FMT_YUV411P:
        case AV_PIX_FMT_YUV440P:
            fullRange = false;
            // A YUV422P frame goes out labelled YUVJ422P with its values untouched and fullRange
            // false.
            swsCopy(FullRangeTwin(in.format));
            break;
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            fullRange = true;
            swsCopy(static_cast<AVPixelFormat>(in.format));
            break;
        case AV_PIX_FMT_NV12:
            // One conversion straight into the codec's layout: NV12 to I420 at equal size is a copy.
            fullRange = in.color_range == AVCOL_RANGE_JPEG;
            out = NewCopyFrame(in, AV_PIX_FMT_YUVJ420P);
            libyuv::NV12ToI420(in.data[0], in.linesize[0], in.data[1], in.linesize[1], out->data[0], out->linesize[0],
                               out->data[1], out->linesize[1], out->data[2], out->linesize[2], w, h);
            break;
        case AV_PIX_FMT_RGBA:
        case AV_PIX_FMT_BGRA:
            fullRange = false;
            out = NewCopyFrame(in, AV_PIX_FMT_YUVJ420P);
            // libyuv names formats by their word order: FFmpeg's RGBA bytes are its ABGR.
            // libyuv's BT.601 video range.
            out->colorspace = AVCOL_SPC_SMPTE170M;
            out->color_range = AVCOL_RANGE_MPEG;
            if (in.format == AV_PIX_FMT_RGBA) {
                libyuv::ABGRToI420(in.data[0], in.linesize[0], out->data[0], out->linesize[0], out->data[1],
                                   out->linesize[1], out->data[2], out->linesize[2], w, h);
            } else {
                libyuv::ARGBToI420(in.data[0], in.linesize[0], out->data[0], out->linesize[0], out->data[1],
                                   out->linesize[1], out->data[2], out->linesize[2], w, h);
            }
            break;
        default:
            LLOG(WARNING) << "frame format may not support by mjpeg: "
                          << av_get_pix_fmt_name(static_cast<AVPixelFormat>(in.format));
            // Other formats go to the encoder as they are, with the range flag taken from the
            // frame's color_range.
            return {sample, fullRange};
    }
    if (!out) return {sample, fullRange};
    auto converted = std::make_shared<MediaSample>(out);
    converted->SetMeta(sample->GetMeta());
    return {converted, fullRange};
}

std::shared_ptr<Error> CutscenesEncoder::Encode(const std::shared_ptr<MediaSample>& sample, const std::string& path) {
    if (error_) return error_;
    auto [converted, fullRange] = ConvertSample(sample);
    const std::shared_ptr<AVFrame> frame = converted->GetFrame();
    if (frame->width != width_ || frame->height != height_ || frame->format != pixelFormat_ ||
        frame->colorspace != colorSpace_ || frame->color_primaries != colorPrimaries_ ||
        frame->color_trc != colorTransfer_ || !encoder_) {
        // The old encoder is drained before the members below change, because writing its last
        // packets still reads width_, height_ and the colour fields for their headers and tags.
        if (Keep(CloseEncoder())) return error_;
        auto encoder = std::make_shared<FFmpegEncoder>();
        InputSettings settings = {
            {InputSettingKey::kCodecID, codec_->id},
            {InputSettingKey::kVideoWidth, frame->width},
            {InputSettingKey::kVideoHeight, frame->height},
            {InputSettingKey::kVideoPixelFormat, static_cast<AVPixelFormat>(frame->format)},
            {InputSettingKey::kVideoBitrate, 60000000},
            {InputSettingKey::kTimebase, AVRational{1, 1000}},
            {InputSettingKey::kVideoFramerate, AVRational{1, 30}},
            {InputSettingKey::kVideoGopSize, 0},
            {InputSettingKey::kVideoThreads, 4},
            {InputSettingKey::kVideoProfile, std::string("baseline")},
            {InputSettingKey::kVideoPreset, std::string("ultrafast")},
            {InputSettingKey::kEnableVideoHwaccel, false},
        };
        // The stream says what the source's values mean, so that its frames decode back as they came.
        if (codecName_ != "mjpeg") {
            settings[InputSettingKey::kVideoColorSpace] = frame->colorspace;
            settings[InputSettingKey::kVideoColorRange] = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
            settings[InputSettingKey::kVideoColorPrimaries] = frame->color_primaries;
            settings[InputSettingKey::kVideoColorTransfer] = frame->color_trc;
        }
        if (encoder->Open(settings)) {
            char text[256];
            std::snprintf(text, sizeof text, "CutscenesPreloader, failed open codec %s, size: %dx%d",
                          codecName_.c_str(), frame->width, frame->height);
            return NewError(-3, kPreviewErrorDomain, text);
        }
        encoder_ = encoder;
        // Updated only once the encoder is open, so these fields describe the encoder that
        // produces the packets.
        width_ = frame->width;
        height_ = frame->height;
        pixelFormat_ = frame->format;
        colorSpace_ = frame->colorspace;
        colorPrimaries_ = frame->color_primaries;
        colorTransfer_ = frame->color_trc;
        // Timestamps start again from 0 with each encoder.
        frameCount_ = 0;
    }
    // The caller's frame is never changed: converted samples are copies, others get a new reference.
    std::shared_ptr<AVFrame> toSend = frame;
    // An unconverted frame belongs to the caller, and the timestamp is about to be overwritten, so
    // it is set on a separate AVFrame that shares the pixels.
    if (converted == sample) {
        toSend = CloneAVFrame(frame);
        if (!toSend) return Keep(NewError(-3, kPreviewErrorDomain, "CutscenesPreloader: can't reference frame"));
    }
    // Milliseconds at 30 frames per second, cut to whole numbers: frames 0, 1, 2 and 3 get 0, 33,
    // 66 and 100. This matches the 1/1000 time base; the sample's own time is not used.
    toSend->pts = static_cast<int32_t>(frameCount_ * 1000 / 30);
    ++frameCount_;
    // Queued before encoding, because the packet may come out of the same call.
    pending_.push_back({toSend->pts, path, fullRange});
    std::vector<std::shared_ptr<KELPacket>> packets;
    auto result = encoder_->EncodeFrame(toSend, packets);
    if (result) LLOG(VERBOSE) << "failed encode frame: " << *result;
    Keep(result);
    if (packets.empty()) return nullptr;
    return WritePackets(packets, false);
}

// Pairs each packet with the oldest pending frame and writes it to that frame's path. This relies
// on packets leaving in frame order. Must run while encoder_ is still set, since the extradata is
// read from its context, and stops at the first failed write.
std::shared_ptr<Error> CutscenesEncoder::WritePackets(const std::vector<std::shared_ptr<KELPacket>>& packets,
                                                      bool draining) {
    const auto context = encoder_->GetCodecContext();
    for (const auto& packet : packets) {
        if (!draining) EncodeRateLogger().Inc();
        if (draining) LLOG(VERBOSE) << "output packet pts: " << packet->pts;
        if (pending_.empty()) return Keep(NewError(-6, kPreviewErrorDomain, "cutscenes packet without frame"));
        PendingPacket meta = pending_.front();
        pending_.pop_front();
        if (draining) {
            // While draining, the encoder's own timestamp has to equal the queued one. A
            // difference would mean that packets and paths no longer line up and a picture would
            // land in another frame's file, so it is fatal.
            CHECK_EQ(meta.pts, packet->pts);
        } else {
            packet->pts = meta.pts;
        }
        if (codecName_ == "mjpeg") {
            // mjpeg files carry the colour tag in place of codec extradata; CutscenesDecoder takes
            // it off again before opening its codec.
            const std::vector<uint8_t> tag = MjpegColourTag(colorSpace_, colorPrimaries_, colorTransfer_);
            if (Keep(WritePacketToFile(packet, tag.data(), static_cast<int32_t>(tag.size()), meta.path,
                                       meta.fullRange))) {
                return error_;
            }
            continue;
        }
        if (Keep(WritePacketToFile(packet, context->extradata, context->extradata_size, meta.path, meta.fullRange))) {
            return error_;
        }
    }
    return error_;
}

// Does nothing without an open encoder except answer the stored error, so repeated calls are
// harmless. After an earlier error the frames still inside the encoder are dropped and get no
// files.
std::shared_ptr<Error> CutscenesEncoder::CloseEncoder() {
    if (!encoder_) return error_;
    if (error_) {
        ReleaseEncoder();
        return error_;
    }
    LLOG(INFO) << "send eof";
    std::vector<std::shared_ptr<KELPacket>> packets;
    if (Keep(encoder_->SendEOF(packets))) {
        ReleaseEncoder();
        return error_;
    }
    // The result needs no check here, since WritePackets has already stored a failure through
    // Keep.
    WritePackets(packets, true);
    ReleaseEncoder();
    return error_;
}

std::shared_ptr<Error> CutscenesEncoder::WritePacketToFile(const std::shared_ptr<KELPacket>& packet,
                                                           const uint8_t* extradata, int32_t extradataSize,
                                                           const std::string& path, bool fullRange) {
    if (path.empty()) return NewError(-6, kPreviewErrorDomain, "cache filename empty");
    PacketFileHeader header;
    header.width = width_;
    header.height = height_;
    header.fullRange = fullRange ? 1 : 0;
    // The whole file's length, header included: a 2000-byte packet gives 1045 + 2000 = 3045.
    // ParsePacketFile compares this with what it read, which exposes a truncated file.
    header.fileSize = kPacketHeaderSize + packet->size;
    if (extradataSize > 0) header.extradata.assign(extradata, extradata + extradataSize);
    const std::vector<uint8_t> head = SerializePacketHeader(header);

    // Written under a temporary name and renamed when complete, so a failed write leaves no
    // partial file under the final path.
    const std::string temp = path + ".temp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        return NewError(-4, kPreviewErrorDomain, "can't open file for writing: " + path + " " + std::strerror(errno));
    }
    bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    if (written && packet->size > 0) {
        written = std::fwrite(packet->data, 1, size_t(packet->size), file) == size_t(packet->size);
    }
    // Closing flushes buffered bytes, so a full disk may show up only here. It is a statement of
    // its own so that the file is closed even after a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        return NewError(-4, kPreviewErrorDomain, "error write file: " + path);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return NewError(-4, kPreviewErrorDomain, "error write file: " + path);
    }
    // Called after the rename, so the observer finds the finished file at the path.
    if (observer_) observer_(packet->pts, path, width_, height_);
    return nullptr;
}

}  // namespace vel
