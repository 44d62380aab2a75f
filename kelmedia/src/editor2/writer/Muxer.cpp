/*
 * Builds FFmpeg output contexts and stream descriptions, and takes one output from header to
 * trailer. Streams, tags and marks come first; Open then connects the sink or file and writes the
 * header, WritePacket and WriteNewFragment work from there on, and Close writes the trailer and
 * lets the context go. opened_ marks that span and is tested under the same mutex as the writes,
 * so a packet or fragment request outside it gets an error instead of reaching FFmpeg. The
 * interrupt flag is atomic and stays outside the mutex, because the write to be stopped is holding
 * it.
 */
#include "editor2/writer/Muxer.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "av_toolbox/ffmpeg_util.h"
#include "editor2/utils/Error.h"
#include "llog/llog.h"

namespace vel {
namespace {

constexpr int kIOBufferSize = 4096;

int WriteSource(void* opaque, uint8_t* buffer, int size) {
    return static_cast<AVIOSource*>(opaque)->Write(buffer, size);
}

// FFmpeg can also pass AVSEEK_SIZE as whence, to ask for the size; it goes to the source
// unchanged.
int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    return static_cast<AVIOSource*>(opaque)->Seek(offset, whence);
}

void FreeStandaloneStream(AVStream* st) {
    // This frees the extradata as well, so extradata has to come from FFmpeg's allocator, as in
    // CopyExtradata.
    avcodec_parameters_free(&st->codecpar);
    av_freep(&st);
}

// A copy of the bytes with FFmpeg's zeroed input padding after them.
uint8_t* CopyExtradata(const uint8_t* data, int size) {
    auto* copy = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    CHECK_MSG(copy != nullptr, "");
    if (data && size > 0) std::memcpy(copy, data, size);
    return copy;
}

// Frees the caller's-byte-sink I/O context, or closes the file, of the context.
int CloseOutput(AVFormatContext* ctx, bool customSource) {
    if (customSource) {
        if (ctx->pb) {
            // avio_context_free leaves the buffer alone, and FFmpeg may have replaced the one Open
            // allocated, so the current pointer is freed here first.
            av_freep(&ctx->pb->buffer);
            avio_context_free(&ctx->pb);
        }
        return 0;
    }
    // Open opened no file for such a format, so there is none to close.
    if (ctx->oformat->flags & AVFMT_NOFILE) return 0;
    return avio_closep(&ctx->pb);
}

}  // namespace

// An empty format name lets FFmpeg choose by the URL's extension, as mp4 for out.mp4. The deleter
// does not close pb, so the output has to be closed before the last reference goes.
std::shared_ptr<AVFormatContext> NewOutputAVFormatContext(const std::string& formatName, const std::string& url) {
    InitFFmpeg();
    AVFormatContext* ctx = nullptr;
    const int ret =
        avformat_alloc_output_context2(&ctx, nullptr, formatName.empty() ? nullptr : formatName.c_str(), url.c_str());
    CHECK_MSG(ret >= 0, "");
    return std::shared_ptr<AVFormatContext>(ctx, [](AVFormatContext* c) { avformat_free_context(c); });
}

std::shared_ptr<AVStream> NewAVStream() {
    auto* st = static_cast<AVStream*>(av_mallocz(sizeof(AVStream)));
    CHECK_MSG(st != nullptr, "");
    st->codecpar = avcodec_parameters_alloc();
    CHECK_MSG(st->codecpar != nullptr, "");
    return std::shared_ptr<AVStream>(st, &FreeStandaloneStream);
}

std::shared_ptr<AVStream> NewAVStream(const std::shared_ptr<AVFormatContext>& context) {
    AVStream* st = avformat_new_stream(context.get(), nullptr);
    CHECK_MSG(st != nullptr, "");
    // avformat_free_context frees the stream with its context; a real deleter here would free it
    // twice. The pointer is therefore usable only while the context lives.
    return std::shared_ptr<AVStream>(st, [](AVStream*) {});
}

std::shared_ptr<AVStream> NewVideoAVStream(int width, int height, AVRational frameRate, AVRational timeBase,
                                           AVCodecID codecId, int pixelFormat) {
    auto st = NewAVStream();
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = codecId;
    par->codec_tag = 0;
    par->format = pixelFormat;
    par->width = width;
    par->height = height;
    st->avg_frame_rate = frameRate;
    st->time_base = timeBase;
    return st;
}

std::shared_ptr<AVStream> NewVideoAVStream(int width, int height, AVRational frameRate, AVRational timeBase,
                                           AVCodecID codecId, int pixelFormat, const uint8_t* extradata,
                                           int extradataSize) {
    auto st = NewVideoAVStream(width, height, frameRate, timeBase, codecId, pixelFormat);
    st->codecpar->extradata = CopyExtradata(extradata, extradataSize);
    st->codecpar->extradata_size = extradataSize;
    return st;
}

std::shared_ptr<AVStream> NewAudioAVStream(int sampleFormat, uint64_t channelLayout, int channelCount, int sampleRate,
                                           const uint8_t* extradata, int extradataSize, AVRational timeBase) {
    auto st = NewAVStream();
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->format = sampleFormat;
    // FFmpeg 5.1 keeps channels as an AVChannelLayout; a layout without a mask keeps the count.
    av_channel_layout_uninit(&par->ch_layout);
    // A usable mask decides alone. With mask 0 or one FFmpeg rejects, the count picks the default
    // layout, so 2 channels become stereo.
    if (channelLayout == 0 || av_channel_layout_from_mask(&par->ch_layout, channelLayout) < 0) {
        av_channel_layout_default(&par->ch_layout, channelCount);
    }
    par->sample_rate = sampleRate;
    par->extradata = CopyExtradata(extradata, extradataSize);
    par->extradata_size = extradataSize;
    // An AAC-LC frame holds 1024 samples per channel, about 21.3 ms at 48000 Hz.
    par->frame_size = 1024;
    st->time_base = timeBase;
    return st;
}

Muxer::Muxer(const std::shared_ptr<AVFormatContext>& formatContext) : formatContext_(formatContext) {}

// Ends a file that is still open; after an explicit Close, or without a successful Open, this does
// nothing.
Muxer::~Muxer() { Close(); }

int Muxer::InterruptCallback(void* opaque) { return static_cast<Muxer*>(opaque)->interrupted_.load() ? 1 : 0; }

std::shared_ptr<AVStream> Muxer::NewStream() {
    auto st = NewAVStream(formatContext_);
    // The index is also the position in streams_, which WritePacket relies on, so streams of this
    // context have to be added through here.
    st->index = static_cast<int>(streams_.size());
    streams_.push_back(st);
    return st;
}

std::shared_ptr<AVStream> Muxer::GetStream(unsigned index) {
    if (index >= streams_.size()) throw std::out_of_range("invalid vector<T> subscript");
    return streams_[index];
}

std::shared_ptr<AVStream> Muxer::GetStreamByType(int mediaType) {
    for (const auto& st : streams_) {
        if (st->codecpar->codec_type == mediaType) return st;
    }
    return nullptr;
}

int Muxer::Open(const std::shared_ptr<AVIOSource>& source) {
    std::lock_guard<std::mutex> lock(mutex_);
    AVFormatContext* ctx = formatContext_.get();
    // Close drops the context, so a closed muxer cannot be opened again.
    if (!ctx || opened_) return AVERROR(EINVAL);
    ctx->interrupt_callback.callback = &Muxer::InterruptCallback;
    ctx->interrupt_callback.opaque = this;

    if (source) {
        LLOG(INFO) << "use custom iosource mux.";
        // The I/O context gets only a raw pointer; this reference keeps the source alive while
        // FFmpeg can call it.
        ioSource_ = source;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        CHECK_MSG(buffer != nullptr, "");
        const bool writable = source->IsWritable();
        // Without a seek callback FFmpeg treats the output as a plain stream. MP4 then works only
        // when fragmented, since an ordinary file has sizes filled in afterwards.
        ctx->pb = avio_alloc_context(buffer, kIOBufferSize, writable ? 1 : 0, source.get(), nullptr,
                                     writable ? &WriteSource : nullptr, source->IsSeekable() ? &SeekSource : nullptr);
        CHECK_MSG(ctx->pb != nullptr, "");
    } else if (!(ctx->oformat->flags & AVFMT_NOFILE)) {
        // The output name is a local file: no other protocol may be reached through it.
        av_opt_set(ctx, "protocol_whitelist", "file", 0);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int ret = avio_open2(&ctx->pb, ctx->url, AVIO_FLAG_WRITE, &ctx->interrupt_callback, &options);
        // avio_open2 takes out the entries it used and leaves the rest, so the dictionary is freed
        // on both outcomes.
        av_dict_free(&options);
        if (ret < 0) {
            LLOG(ERROR) << "avio open error:" << AVErrorStr(ret);
            avio_closep(&ctx->pb);
            return ret;
        }
    }

    const int ret = avformat_write_header(ctx, nullptr);
    if (ret < 0) {
        LLOG(ERROR) << "writer header error:" << AVErrorStr(ret);
        // Nothing more is written; the output is released now rather than left open.
        CloseOutput(ctx, ioSource_ != nullptr);
        ioSource_.reset();
        return ret;
    }
    av_dump_format(ctx, 0, ctx->url, 1);
    opened_ = true;
    return 0;
}

int Muxer::WritePacket(std::shared_ptr<KELPacket>& packet, AVRational timeBase) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before the header or after the trailer there is no output to write to.
    if (!opened_) return AVERROR(EINVAL);
    if (!packet || packet->stream_index < 0 || packet->stream_index >= static_cast<int>(streams_.size())) {
        LLOG(ERROR) << "write frame err: no stream for the packet";
        return AVERROR(EINVAL);
    }
    // Example: pts 1000 in 1/30000 becomes 3000 on a stream whose time base is 1/90000.
    av_packet_rescale_ts(packet.get(), timeBase, streams_[packet->stream_index]->time_base);
    // FFmpeg takes over the packet's data, also on failure, and leaves the packet blank, so the
    // caller must not use it again. Packets may wait here until the other streams catch up in
    // time.
    const int ret = av_interleaved_write_frame(formatContext_.get(), packet.get());
    if (ret < 0) {
        LLOG(ERROR) << "write frame err:" << AVErrorStr(ret);
        return ret;
    }
    return 0;
}

// Only the muxer is flushed, not the interleaving queue: a packet still waiting there lands in the
// next fragment.
int Muxer::WriteNewFragment() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!opened_) return AVERROR(EINVAL);
    // The MP4 muxer answers a flushed fragment with 1.
    const int ret = av_write_frame(formatContext_.get(), nullptr);
    return ret < 0 ? ret : 0;
}

int Muxer::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!opened_) return 0;
    // Cleared first, so the destructor or a second call finds nothing to do even when the trailer
    // fails.
    opened_ = false;
    AVFormatContext* ctx = formatContext_.get();
    // A fragmented MP4 trailer answers with the size of its index: only negative codes fail.
    int ret = av_write_trailer(ctx);
    if (ret < 0) {
        LLOG(ERROR) << "write trailer error:" << AVErrorStr(ret);
    } else {
        ret = 0;
    }
    // The trailer goes out through pb, so the close comes after it, and it runs even when the
    // trailer failed.
    const int closeRet = CloseOutput(ctx, ioSource_ != nullptr);
    if (closeRet != 0) LLOG(ERROR) << "close failed: " << AVErrorStr(closeRet);
    ioSource_.reset();
    // If this was the last reference, the context goes now and the stream pointers handed out go
    // dead with it.
    formatContext_.reset();
    LLOG(VERBOSE) << "muxer close.";
    return ret < 0 ? ret : closeRet;
}

// Nothing in this class clears the flag, so an interrupt lasts for the muxer's life.
void Muxer::Interrupt() { interrupted_ = true; }

int Muxer::SetMetadata(const std::string& key, const std::string& value) {
    return av_dict_set(&formatContext_->metadata, key.c_str(), value.c_str(), 0);
}

void Muxer::set_panorama_video_metadata(std::shared_ptr<AVStream>& st, const std::string& projection,
                                        const std::string& stereo) {
    CHECK_MSG(st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO,
              "panorama video metadata must be injected into video type stream");
    LLOG(VERBOSE) << "set video stream:" << st->index << " panorama video metadata,"
                  << " spherical_type:" << projection << ", stereo_type:" << stereo;
    // FFmpeg's MP4 muxer writes the st3d and sv3d boxes only at this compliance level.
    formatContext_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    const bool tiled = projection == "tiled equirectangular";
    // The tags are written for any text, also one that gets no side data below; the tiled form has
    // a different name here from the one FFmpeg knows it by.
    av_dict_set(&st->metadata, "spherical_mapping", tiled ? "half_equirectangular" : projection.c_str(), 0);
    av_dict_set(&st->metadata, "stereo_3d", stereo.c_str(), 0);

    if (projection == "equirectangular" || projection == "cubemap" || tiled) {
        size_t size = 0;
        AVSphericalMapping* mapping = av_spherical_alloc(&size);
        CHECK_MSG(mapping != nullptr, "");
        mapping->projection = static_cast<AVSphericalProjection>(av_spherical_from_name(projection.c_str()));
        // Bounds are fractions of 2^32: 0x40000000 is 0.25, so a quarter is cut on each side and
        // 180 of 360 degrees remain.
        if (tiled) {
            // The picture covers the middle half of the longitude range.
            mapping->bound_left = 0x40000000;
            mapping->bound_right = 0x40000000;
        }
        // On success the stream owns the mapping; only a failure leaves it to be freed here.
        if (av_stream_add_side_data(st.get(), AV_PKT_DATA_SPHERICAL, reinterpret_cast<uint8_t*>(mapping), size) < 0) {
            av_free(mapping);
        }
    } else {
        // An unknown projection does not stop the stereo mark below.
        LLOG(ERROR) << "unknown spherical type: " << projection;
    }

    const char* stereoName = nullptr;
    if (stereo == "mono") {
        stereoName = "2D";
    } else if (stereo == "left-right") {
        stereoName = "side by side";
    } else if (stereo == "top-bottom") {
        stereoName = "top and bottom";
    } else {
        LLOG(ERROR) << "unknown stereo type:" << stereo;
        return;
    }
    AVStereo3D* stereo3d = av_stereo3d_alloc();
    CHECK_MSG(stereo3d != nullptr, "");
    stereo3d->type = static_cast<AVStereo3DType>(av_stereo3d_from_name(stereoName));
    if (av_stream_add_side_data(st.get(), AV_PKT_DATA_STEREO3D, reinterpret_cast<uint8_t*>(stereo3d),
                                sizeof(AVStereo3D)) < 0) {
        av_free(stereo3d);
    }
}

void Muxer::set_spatial_audio(std::shared_ptr<AVStream>& st) {
    CHECK_MSG(st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO,
              "spatial audio metadata must be injected into audio type stream");
    LLOG(VERBOSE) << "set audio stream:" << st->index;
    av_dict_set(&st->metadata, "spatial_audio", "1", 0);
}

}  // namespace vel
