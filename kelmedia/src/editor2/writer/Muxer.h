// Writes one output file from the encoded packets of one or more streams: adds the streams, opens
// the output (a local file, or a caller's byte sink), writes header, packets and trailer, ends
// fragments on request, and marks streams as panorama video or spatial audio. Packets may come
// from several threads; one mutex serialises every write.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "av_toolbox/demuxer.h"
#include "av_toolbox/packet_util.h"

namespace vel {

// An output context for the format name and URL; an unusable pair is a fatal check.
std::shared_ptr<AVFormatContext> NewOutputAVFormatContext(const std::string& formatName, const std::string& url);
// Stand-alone stream descriptions that belong to no format context.
std::shared_ptr<AVStream> NewAVStream();
// A stream of the context; the pointer does not own it.
std::shared_ptr<AVStream> NewAVStream(const std::shared_ptr<AVFormatContext>& context);
std::shared_ptr<AVStream> NewVideoAVStream(int width, int height, AVRational frameRate, AVRational timeBase,
                                           AVCodecID codecId, int pixelFormat);
std::shared_ptr<AVStream> NewVideoAVStream(int width, int height, AVRational frameRate, AVRational timeBase,
                                           AVCodecID codecId, int pixelFormat, const uint8_t* extradata,
                                           int extradataSize);
std::shared_ptr<AVStream> NewAudioAVStream(int sampleFormat, uint64_t channelLayout, int channelCount, int sampleRate,
                                           const uint8_t* extradata, int extradataSize, AVRational timeBase);

class Muxer {
public:
    explicit Muxer(const std::shared_ptr<AVFormatContext>& formatContext);
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    std::shared_ptr<AVStream> NewStream();
    // Throws std::out_of_range for an index outside the streams.
    std::shared_ptr<AVStream> GetStream(unsigned index);
    std::shared_ptr<AVStream> GetStreamByType(int mediaType);

    // Opens the output and writes the header: 0 or a negative FFmpeg code. A local output is
    // opened through the file protocol only.
    int Open(const std::shared_ptr<AVIOSource>& source);
    // Rescales the packet from `timeBase` to its stream's time base and writes it.
    // Results are 0 or a negative FFmpeg code.
    int WritePacket(std::shared_ptr<KELPacket>& packet, AVRational timeBase);
    int WriteNewFragment();
    // Writes the trailer and closes the output; 0 when the muxer is not open.
    int Close();
    void Interrupt();
    int SetMetadata(const std::string& key, const std::string& value);

    // Projection "equirectangular", "cubemap" or "tiled equirectangular"; stereo "mono",
    // "left-right" or "top-bottom". Must precede Open.
    void set_panorama_video_metadata(std::shared_ptr<AVStream>& st, const std::string& projection,
                                     const std::string& stereo);
    void set_spatial_audio(std::shared_ptr<AVStream>& st);

private:
    friend class MediaAssetWriter;
    friend class MediaAssetWriterFrameInput;

    static int InterruptCallback(void* opaque);

    std::vector<std::shared_ptr<AVStream>> streams_;
    std::mutex mutex_;
    std::atomic<bool> interrupted_{false};  // read by FFmpeg's interrupt callback
    std::shared_ptr<AVFormatContext> formatContext_;
    std::shared_ptr<AVIOSource> ioSource_;
    bool opened_ = false;
    bool fragmented_ = false;
};

}  // namespace vel
