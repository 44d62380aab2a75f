#include "WriterTestUtil.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "EncoderTestUtil.h"
#include "av_toolbox/codec_util.h"
#include "av_toolbox/decoder.h"
#include "av_toolbox/demuxer.h"

namespace writertest {
namespace {

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct Box {
    std::string type;
    size_t payload = 0;  // offset of the payload
    size_t end = 0;
};

// The boxes between begin and end; stops at a box that does not fit.
std::vector<Box> Children(const std::vector<uint8_t>& d, size_t begin, size_t end) {
    std::vector<Box> boxes;
    size_t at = begin;
    while (at + 8 <= end) {
        uint64_t size = Be32(&d[at]);
        size_t header = 8;
        if (size == 1) {
            if (at + 16 > end) break;
            size = (uint64_t(Be32(&d[at + 8])) << 32) | Be32(&d[at + 12]);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || at + size > end) break;
        boxes.push_back({std::string(reinterpret_cast<const char*>(&d[at + 4]), 4), at + header, at + size});
        at += size;
    }
    return boxes;
}

}  // namespace

std::string NewOutputDir() {
    char pattern[] = "/tmp/velwriterXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

Mp4Layout ReadMp4Layout(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Mp4Layout layout;
    for (const Box& top : Children(d, 0, d.size())) {
        if (top.type == "moov") {
            for (const Box& child : Children(d, top.payload, top.end)) layout.hasMvex |= child.type == "mvex";
        } else if (top.type == "moof") {
            std::vector<FragmentRun> runs;
            for (const Box& traf : Children(d, top.payload, top.end)) {
                if (traf.type != "traf") continue;
                FragmentRun run;
                for (const Box& box : Children(d, traf.payload, traf.end)) {
                    // Full boxes: version and flags first.
                    if (box.type == "tfhd" && box.payload + 8 <= box.end) run.trackId = Be32(&d[box.payload + 4]);
                    if (box.type == "trun" && box.payload + 8 <= box.end) run.sampleCount += Be32(&d[box.payload + 4]);
                }
                runs.push_back(run);
            }
            layout.moofs.push_back(runs);
        }
    }
    return layout;
}

std::vector<DecodedFrame> DecodeVideo(const std::string& path, int* timeBaseNum, int* timeBaseDen) {
    std::vector<DecodedFrame> frames;
    vel::Demuxer demuxer(path);
    if (demuxer.Open() != 0) return frames;
    AVStream* st = demuxer.GetVideoStream();
    if (!st) return frames;
    *timeBaseNum = st->time_base.num;
    *timeBaseDen = st->time_base.den;
    auto ctx = vel::NewAVDecodeContextFromID(st->codecpar->codec_id);
    avcodec_parameters_to_context(ctx.get(), st->codecpar);
    vel::Decoder decoder(ctx);
    if (decoder.Open() < 0) return frames;

    auto drain = [&] {
        std::shared_ptr<AVFrame> frame;
        while (decoder.ReceiveFrame(frame) == 0) {
            frames.push_back({frame->best_effort_timestamp, encodertest::MeanLuma(*frame)});
        }
    };
    std::shared_ptr<AVPacket> packet;
    while (demuxer.NextPacket(packet) == 0) {
        if (packet->stream_index != st->index) continue;
        decoder.SendPacket(packet);
        drain();
    }
    decoder.SendEOF();
    drain();
    return frames;
}

}  // namespace writertest
