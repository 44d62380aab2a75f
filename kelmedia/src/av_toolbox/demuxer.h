// Opens one media file with libavformat and hands out its packets. H.264 and HEVC video stored
// the MP4 way goes through the mp4-to-Annex-B filter, so every decoder receives start codes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace vel {

class BSFFilter;

// The first int of a stream's side data of that type (the projection of AVSphericalMapping, the
// type of AVStereo3D), stored through `value` when it is not null; false when there is none.
bool GetStreamSideDataInt(const AVStream* stream, AVPacketSideDataType type, int* value);

// A caller's byte stream behind FFmpeg's own I/O (input for the demuxer, output for the muxer).
class AVIOSource {
public:
    virtual ~AVIOSource() = default;
    virtual bool IsSeekable() = 0;
    virtual bool IsWritable() = 0;
    // As FFmpeg's read_packet: bytes read, or a negative code (AVERROR_EOF at the end).
    virtual int Read(uint8_t* buffer, int size) = 0;
    virtual int Write(const uint8_t* buffer, int size) = 0;
    // As FFmpeg's seek, AVSEEK_SIZE included.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual void Abort() = 0;
};

class Demuxer {
public:
    explicit Demuxer(const std::string& url);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // 0 or the failing FFmpeg code. Only the protocols the location needs are allowed: "file"
    // for a local path, http/https/tcp/tls for an http(s) URL.
    int Open(const std::map<std::string, std::string>* options = nullptr,
             const std::shared_ptr<AVIOSource>& source = nullptr);
    // As Open, but without decoding the first packets to learn what the header leaves out (the
    // picture format, colours only the bitstream gives): enough for the container's tags, and
    // no picture is decoded for them.
    int OpenHeader();
    // 0 with a packet, AVERROR_EOF at the end, another negative code on failure. A video packet
    // that the Annex-B filter refuses as damaged is dropped with a warning and reading goes on.
    int NextPacket(std::shared_ptr<AVPacket>& packet);
    int Seek(int streamIndex, int64_t timestamp, int flags);
    void Close();
    // May be called from another thread; a blocking read then gives up.
    void Interrupt();

    AVFormatContext* GetFormatContext() const { return formatContext_; }
    AVStream* GetVideoStream() const;
    AVStream* GetAudioStream() const;
    AVStream* GetDataStream() const;
    AVStream* GetStream(unsigned index) const;
    int GetStreamCount() const;
    AVStream* FindBestStream(AVMediaType type) const;
    int64_t GetVideoDurationMs() const;
    int64_t GetAudioDurationMs() const;
    int64_t GetDurationMs() const;
    int64_t GetBitRate() const;
    bool GetMetadata(const std::string& key, std::string& value) const;
    std::map<std::string, std::string> GetAllMetadata() const;
    bool HasSphericalSideData() const;
    bool HasStereo3DSideData() const;
    bool GetSphericalProjection(int* projection) const;
    bool GetStereo3DType(int* type) const;

private:
    static int InterruptCallback(void* opaque);
    int OpenInput(const std::map<std::string, std::string>* options, const std::shared_ptr<AVIOSource>& source,
                  bool probeStreams);
    int ReadPacket(std::shared_ptr<AVPacket>& packet);
    AVStream* StreamAt(int index) const;

    bool closed_ = false;
    bool eof_ = false;
    std::atomic<bool> interrupted_{false};
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    int dataIndex_ = -1;
    int subtitleIndex_ = -1;
    std::string url_;
    AVFormatContext* formatContext_ = nullptr;
    std::shared_ptr<BSFFilter> bsf_;
    std::shared_ptr<AVIOSource> ioSource_;
};

}  // namespace vel
