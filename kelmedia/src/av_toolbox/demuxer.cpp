/*
 * Opens a file, URL or caller's byte source with libavformat, picks the best stream of each kind
 * and returns packets one at a time. OpenInput sets up the context, the stream indexes and, for
 * MP4-style H.264 or HEVC, the Annex-B filter; NextPacket then feeds video through that filter and
 * passes other streams straight on. Close releases the I/O, the context and the source in that
 * order. Once the context is gone, the getters answer null, -1, 0, false or an empty map.
 */
#include "av_toolbox/demuxer.h"

#include <strings.h>

#include <cmath>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "av_toolbox/bsf_filter.h"
#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/packet_util.h"
#include "llog/llog.h"

namespace vel {
namespace {

constexpr const char* kTag = "demuxer";
constexpr int kIOBufferSize = 32768;

bool IsHttpUrl(const std::string& url) {
    // Case is ignored, and the counts 7 and 8 are the lengths of the prefixes, so only the start
    // of the URL is compared.
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

int ReadSource(void* opaque, uint8_t* buffer, int size) { return static_cast<AVIOSource*>(opaque)->Read(buffer, size); }

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
    return static_cast<AVIOSource*>(opaque)->Seek(offset, whence);
}

// Rounds to the nearest millisecond: 3003 ticks of 1/90000 s are 33.37 ms and give 33.
int64_t ToMs(int64_t value, AVRational timeBase) { return av_rescale_q(value, timeBase, AVRational{1, 1000}); }

}  // namespace

Demuxer::Demuxer(const std::string& url) : url_(url) {}

Demuxer::~Demuxer() { Close(); }

// FFmpeg polls this during blocking I/O; a non-zero answer makes the operation give up.
int Demuxer::InterruptCallback(void* opaque) { return static_cast<Demuxer*>(opaque)->interrupted_.load() ? 1 : 0; }

int Demuxer::Open(const std::map<std::string, std::string>* options, const std::shared_ptr<AVIOSource>& source) {
    return OpenInput(options, source, true);
}

int Demuxer::OpenHeader() { return OpenInput(nullptr, nullptr, false); }

int Demuxer::OpenInput(const std::map<std::string, std::string>* options, const std::shared_ptr<AVIOSource>& source,
                       bool probeStreams) {
    AVDictionary* dict = nullptr;
    if (options) {
        for (const auto& [key, value] : *options) av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    }
    // A playlist or reference inside a file must not reach other files or hosts.
    av_dict_set(&dict, "protocol_whitelist", IsHttpUrl(url_) ? "http,https,tcp,tls" : "file", 0);

    formatContext_ = avformat_alloc_context();
    // Set before avformat_open_input, so that Interrupt can also end an open that hangs.
    formatContext_->interrupt_callback.callback = &Demuxer::InterruptCallback;
    formatContext_->interrupt_callback.opaque = this;
    if (source) {
        STLOGI(kTag, "use custom iosource demux.");
        // FFmpeg gets only the raw pointer, so this reference keeps the source alive until Close.
        ioSource_ = source;
        // Must come from av_malloc, since FFmpeg may free or replace the buffer itself.
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        // The 0 opens the I/O for reading only. Without a seek callback, FFmpeg treats the source
        // as a stream that cannot seek.
        formatContext_->pb = avio_alloc_context(buffer, kIOBufferSize, 0, source.get(), &ReadSource, nullptr,
                                                source->IsSeekable() ? &SeekSource : nullptr);
    }
    // FFmpeg 5.1 keeps side data apart from the payload without a flag.
    int ret = avformat_open_input(&formatContext_, url_.c_str(), nullptr, &dict);
    // avformat_open_input leaves the options nobody used in the dictionary, which still has to be
    // freed.
    av_dict_free(&dict);
    // On failure libavformat has already freed the context and set formatContext_ to null, which
    // the null checks in the other methods rely on.
    if (ret != 0) {
        STLOGE(kTag, "avformat open input error:%s", AVErrorString(ret).c_str());
        return ret;
    }
    if (probeStreams) {
        // In microseconds, so probing looks at about one second of media at most.
        formatContext_->max_analyze_duration = 1000000;
        avformat_find_stream_info(formatContext_, nullptr);
    }

    // A missing kind of stream gives a negative code instead of an index, which StreamAt turns
    // into null.
    videoIndex_ = av_find_best_stream(formatContext_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioIndex_ = av_find_best_stream(formatContext_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    subtitleIndex_ = av_find_best_stream(formatContext_, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    dataIndex_ = av_find_best_stream(formatContext_, AVMEDIA_TYPE_DATA, -1, -1, nullptr, 0);

    AVStream* video = GetVideoStream();
    if (video) {
        AVCodecParameters* par = video->codecpar;
        const bool h264 = par->codec_id == AV_CODEC_ID_H264;
        const bool hevc = par->codec_id == AV_CODEC_ID_HEVC;
        // MP4-style extradata starts with a version byte of 1, while Annex-B data starts with a
        // start code such as 0 0 0 1. A first byte of 0 therefore means that no filter is needed.
        if ((h264 || hevc) && par->extradata_size >= 1 && par->extradata[0] == 1) {
            STLOGV(kTag, "check is mp4 format, need filter to annexb");
            bsf_ = std::make_shared<BSFFilter>();
            ret = bsf_->Open(h264 ? "h264_mp4toannexb" : "hevc_mp4toannexb", video);
            if (ret != 0) return ret;
            // The stream takes on the filter's output parameters and time base, so a decoder set
            // up from it matches the packets that NextPacket returns. Without this it would still
            // see the MP4-style extradata.
            avcodec_parameters_copy(video->codecpar, bsf_->GetContext()->par_out);
            video->time_base = bsf_->GetContext()->time_base_out;
        }
    }
    return 0;
}

// On success `packet` gets a new AVPacket of its own, so one returned earlier is not touched; on
// failure it becomes null.
int Demuxer::ReadPacket(std::shared_ptr<AVPacket>& packet) {
    AVPacket* local = av_packet_alloc();
    const int ret = av_read_frame(formatContext_, local);
    if (ret < 0) {
        packet.reset();
    } else {
        auto out = NewPacket();
        av_packet_ref(out.get(), local);
        packet = out;
    }
    av_packet_free(&local);
    return ret < 0 ? ret : 0;
}

// With a filter, each turn reads one packet, sends it and tries to receive one. The loop repeats
// while the filter needs more input or has dropped a damaged packet, so one call may read several
// packets.
int Demuxer::NextPacket(std::shared_ptr<AVPacket>& packet) {
    if (!formatContext_) {
        packet.reset();
        return AVERROR(EINVAL);
    }
    for (;;) {
        const int ret = ReadPacket(packet);
        if (!bsf_) return ret;
        int64_t sentTime = AV_NOPTS_VALUE;
        if (ret != 0) {
            // The first end of file is only noted, which gives the filter one more chance to hand
            // out a packet. The next one, or a read error, is returned at once.
            if (ret != AVERROR_EOF || eof_) return ret;
            eof_ = true;
            STLOGV(kTag, "ReadPacket eof.");
        } else {
            // Only video goes through the filter; audio, subtitles and data are returned as read.
            if (packet->stream_index != videoIndex_) return 0;
            // Taken before sending, because a successful send empties the packet and the warning
            // below needs its time.
            sentTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const int sent = bsf_->SendPacket(packet);
            // A refused packet does not end the call; the result of the receive below decides what
            // happens next.
            if (sent != 0) STLOGW(kTag, "bsf_filter, send pkt err:%s", AVErrorString(sent).c_str());
        }
        packet = NewPacket();
        const int received = bsf_->ReceivePacket(packet);
        if (received == 0) return 0;
        if (received == AVERROR_EOF) {
            STLOGV(kTag, "filter receive pkt eof");
            return received;
        }
        // Nothing more will be read after the end of the file, so a filter without output means
        // the end, whatever code it gave.
        if (eof_) return AVERROR_EOF;
        if (received == AVERROR(EAGAIN)) continue;  // the filter wants more input
        if (received == AVERROR_INVALIDDATA) {
            // Damaged bytes in one packet are not the end of the track: skip it, as a decoder
            // would, and the next key frame brings the picture back.
            const AVStream* stream = formatContext_->streams[videoIndex_];
            // NAN marks a packet without any timestamp. A pts of 180000 with a time base of
            // 1/90000 shows as 2.000 s.
            const double seconds = sentTime == AV_NOPTS_VALUE ? NAN : double(sentTime) * av_q2d(stream->time_base);
            STLOGW(kTag, "drop damaged packet of stream %d at %.3f s (pts %lld): %s", videoIndex_, seconds,
                   static_cast<long long>(sentTime), AVErrorString(received).c_str());
            continue;
        }
        STLOGE(kTag, "filter receive pkt err, code:%d, %s", received, AVErrorString(received).c_str());
        return received;
    }
}

int Demuxer::Seek(int streamIndex, int64_t timestamp, int flags) {
    // Without this, the filtered path would take the next end of file for a repeated one and skip
    // the last receive from the filter.
    eof_ = false;
    if (!formatContext_) return AVERROR(EINVAL);
    // av_seek_frame indexes the stream array without a bounds check; -1 means the default stream.
    if (streamIndex < -1 || streamIndex >= static_cast<int>(formatContext_->nb_streams)) return AVERROR(EINVAL);
    // The timestamp is in the stream's time base, or in microseconds when streamIndex is -1.
    return av_seek_frame(formatContext_, streamIndex, timestamp, flags);
}

void Demuxer::Close() {
    if (closed_) return;
    if (formatContext_) {
        if (ioSource_ && formatContext_->pb) {
            // Freed through the I/O context rather than a saved pointer, since FFmpeg may have
            // swapped the buffer for another. This applies only to a caller's source; otherwise
            // avformat_close_input closes the I/O.
            av_freep(&formatContext_->pb->buffer);
            avio_context_free(&formatContext_->pb);
            formatContext_->pb = nullptr;
        }
        avformat_close_input(&formatContext_);
        // Released last, because the I/O callbacks use it through a raw pointer.
        ioSource_.reset();
    }
    closed_ = true;
}

// The flag is not cleared again, so reads after this one are interrupted too. A read blocked
// inside the caller's source does not poll the flag, so Abort has to wake it.
void Demuxer::Interrupt() {
    interrupted_ = true;
    if (ioSource_) ioSource_->Abort();
}

AVStream* Demuxer::StreamAt(int index) const {
    // The negative check covers both the initial -1 and the error codes that av_find_best_stream
    // leaves in the indexes.
    if (!formatContext_ || index < 0 || static_cast<unsigned>(index) >= formatContext_->nb_streams) return nullptr;
    return formatContext_->streams[index];
}

AVStream* Demuxer::GetVideoStream() const { return StreamAt(videoIndex_); }
AVStream* Demuxer::GetAudioStream() const { return StreamAt(audioIndex_); }
AVStream* Demuxer::GetDataStream() const { return StreamAt(dataIndex_); }

AVStream* Demuxer::GetStream(unsigned index) const {
    if (!formatContext_ || index >= formatContext_->nb_streams) return nullptr;
    return formatContext_->streams[index];
}

int Demuxer::GetStreamCount() const { return formatContext_ ? static_cast<int>(formatContext_->nb_streams) : 0; }

// Searches afresh, so it also serves types for which no index is kept.
AVStream* Demuxer::FindBestStream(AVMediaType type) const {
    if (!formatContext_) return nullptr;
    return StreamAt(av_find_best_stream(formatContext_, type, -1, -1, nullptr, 0));
}

int64_t Demuxer::GetVideoDurationMs() const {
    AVStream* st = GetVideoStream();
    // An unknown duration is AV_NOPTS_VALUE, which is negative and so becomes -1; a duration of 0
    // stays 0.
    return st && st->duration >= 0 ? ToMs(st->duration, st->time_base) : -1;
}

int64_t Demuxer::GetAudioDurationMs() const {
    AVStream* st = GetAudioStream();
    return st && st->duration >= 0 ? ToMs(st->duration, st->time_base) : -1;
}

int64_t Demuxer::GetDurationMs() const {
    // The container's duration is in microseconds: 2500000 gives 2500.
    return formatContext_ ? ToMs(formatContext_->duration, AVRational{1, 1000000}) : -1;
}

int64_t Demuxer::GetBitRate() const { return formatContext_ ? formatContext_->bit_rate : -1; }

bool Demuxer::GetMetadata(const std::string& key, std::string& value) const {
    if (!formatContext_) return false;
    const AVDictionaryEntry* entry = av_dict_get(formatContext_->metadata, key.c_str(), nullptr, 0);
    if (!entry) return false;
    // Appends rather than replaces, so pass an empty string to get the tag alone. When the key is
    // missing, `value` is left as it was.
    value += entry->value;
    return true;
}

std::map<std::string, std::string> Demuxer::GetAllMetadata() const {
    std::map<std::string, std::string> all;
    if (!formatContext_) return all;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches each entry, and passing the last one back
    // moves on to the next.
    while ((entry = av_dict_get(formatContext_->metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // Entries with the same key are joined without a separator: "a" and "b" become "ab".
        all[entry->key] += entry->value;
    }
    return all;
}

bool GetStreamSideDataInt(const AVStream* stream, AVPacketSideDataType type, int* value) {
    if (!stream) return false;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, type, &size);
    // Data too short to hold an int counts as absent, so the read below stays within the buffer.
    if (!data || size < sizeof(int)) return false;
    if (value) *value = *reinterpret_cast<const int*>(data);
    return true;
}

bool Demuxer::HasSphericalSideData() const {
    // A null target asks only whether the data is there.
    return GetStreamSideDataInt(GetVideoStream(), AV_PKT_DATA_SPHERICAL, nullptr);
}
bool Demuxer::HasStereo3DSideData() const {
    return GetStreamSideDataInt(GetVideoStream(), AV_PKT_DATA_STEREO3D, nullptr);
}
bool Demuxer::GetSphericalProjection(int* projection) const {
    return GetStreamSideDataInt(GetVideoStream(), AV_PKT_DATA_SPHERICAL, projection);
}
bool Demuxer::GetStereo3DType(int* type) const {
    return GetStreamSideDataInt(GetVideoStream(), AV_PKT_DATA_STEREO3D, type);
}

}  // namespace vel
