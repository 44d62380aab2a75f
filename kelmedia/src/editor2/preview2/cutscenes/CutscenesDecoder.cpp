/*
 * Turns cached packets back into frames that carry their source's metadata, colour labels and
 * range. Decode opens a decoder for the given size and extradata, queues one entry in pending_ per
 * packet and passes the frames that come out to Finish, which takes the oldest entry. That pairing
 * rests on frames leaving in the order their packets went in. A decoder may hold frames back, so
 * Flush has to follow the last packet to get them all.
 */
#include "editor2/preview2/cutscenes/CutscenesDecoder.h"

#include "editor2/preview2/PreviewError.h"
#include "editor2/preview2/cutscenes/CutscenesEncoder.h"
#include "editor2/utils/Extradata.h"
#include "knife/MachineBudget.h"
#include "llog/llog.h"

namespace vel {

// Only the label differs between twins, the plane layout is the same, so a frame can switch format
// without its pixels being touched.
AVPixelFormat VideoRangeTwin(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
        case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
        default: return format;
    }
}

// libx264 is an encoder only, so its streams are read by the h264 decoder. An unknown name leaves
// codec_ null and sets error_, which makes Decode return before it reads codec_->id.
CutscenesDecoder::CutscenesDecoder(const std::string& codecName) : name_(codecName == "libx264" ? "h264" : codecName) {
    codec_ = avcodec_find_decoder_by_name(name_.c_str());
    if (!codec_) error_ = NewError(-3, kPreviewErrorDomain, "CutscenesDecoder: codec " + name_ + " not found");
}

void CutscenesDecoder::Finish(const std::shared_ptr<MediaSample>& sample, bool relabelIfVideoRange) {
    PendingSample entry;
    if (!pending_.empty()) {
        entry = pending_.front();
        pending_.pop_front();
    }
    // The metadata is copied, so changing it on the frame leaves the packet's own object alone.
    if (entry.meta) sample->SetMeta(std::make_shared<MediaSampleMeta>(*entry.meta));
    if (entry.tagged) {
        const std::shared_ptr<AVFrame> frame = sample->GetFrame();
        frame->colorspace = entry.space;
        frame->color_primaries = entry.primaries;
        frame->color_trc = entry.transfer;
    }
    // A YUVJ420P frame whose file says fullRange 0 becomes YUV420P with the MPEG range; with
    // fullRange 1 it stays as decoded.
    if (relabelIfVideoRange && !entry.fullRange) {
        const std::shared_ptr<AVFrame> frame = sample->GetFrame();
        frame->format = VideoRangeTwin(static_cast<AVPixelFormat>(frame->format));
        frame->color_range = AVCOL_RANGE_MPEG;
    }
}

std::shared_ptr<Error> CutscenesDecoder::Decode(const std::shared_ptr<MediaSample>& packetSample, int32_t width,
                                                int32_t height, bool fullRange, const uint8_t* extradata,
                                                int32_t extradataSize,
                                                std::vector<std::shared_ptr<MediaSample>>& output) {
    if (error_) return error_;
    PendingSample entry{packetSample->GetMeta(), fullRange};
    // An mjpeg file's colour tag is for the frames, not for the codec.
    if (name_ == "mjpeg" &&
        ReadMjpegColourTag(extradata, extradataSize, &entry.space, &entry.primaries, &entry.transfer)) {
        entry.tagged = true;
        // Dropping the tag here also keeps it out of the comparison below, so a file with other
        // colours does not reopen the decoder.
        extradataSize = 0;
    }
    const std::vector<uint8_t> bytes(extradata, extradata + (extradataSize > 0 ? extradataSize : 0));
    if (!decoder_ || width != width_ || height != height_ || bytes != extradata_) {
        LLOG(INFO) << "cutscenes sample codec info changed: " << width_ << "x" << height_
                   << ", es: " << extradata_.size() << " -> " << width << "x" << height << ", es: " << bytes.size();
        // The old decoder is drained before the new packet is queued, so its remaining frames take
        // their own entries and come first in the output.
        if ((error_ = Flush(output))) return error_;
        decoder_.reset();
        width_ = width;
        height_ = height;
        extradata_ = bytes;
        auto decoder = std::make_shared<FFmpegDecoder>();
        const OutputSettings settings = {
            {OutputSettingKey::kEnableVideoHwaccel, false},
            {OutputSettingKey::kCodecID, codec_->id},
            {OutputSettingKey::kVideoWidth, width},
            {OutputSettingKey::kVideoHeight, height},
            {OutputSettingKey::kDecodeThreads, knife::MachineBudget::Current().PreviewDecodeThreads()},
            {OutputSettingKey::kExtradata, Extradata(extradata_.data(), static_cast<int32_t>(extradata_.size()))},
        };
        ++openCount_;
        if ((error_ = decoder->Open(settings))) {
            LLOG(ERROR) << "can't open decoder for codec: " << name_ << ", size: " << width << "x" << height;
            return error_;
        }
        decoder_ = decoder;
    }
    // Queued before decoding, because the packet's frame may already come out of this call.
    pending_.push_back(entry);
    std::vector<std::shared_ptr<MediaSample>> decoded;
    if ((error_ = decoder_->DecodePacket(packetSample->GetPacket(), &decoded, 0))) return error_;
    for (const auto& sample : decoded) {
        Finish(sample, name_ == "mjpeg");
        output.push_back(sample);
    }
    return nullptr;
}

std::shared_ptr<Error> CutscenesDecoder::Flush(std::vector<std::shared_ptr<MediaSample>>& output) {
    if (error_) return error_;
    if (!decoder_) return nullptr;
    // Each SendEOF call hands out at most one delayed frame; a null sample means the decoder is
    // empty.
    for (;;) {
        std::shared_ptr<MediaSample> sample;
        if ((error_ = decoder_->SendEOF(&sample))) return error_;
        if (!sample) break;
        Finish(sample, true);
        output.push_back(sample);
    }
    // The drained decoder takes no further packets: the next one reopens it.
    decoder_.reset();
    return nullptr;
}

}  // namespace vel
