// Demux and mp4-to-Annex-B throughput on a 3840x1920 H.264 file, in packets per second, next to
// libavformat reading the same file without the filter.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "TestMedia.h"
#include "av_toolbox/demuxer.h"
#include "av_toolbox/ffmpeg_util.h"

namespace {

// The static initialiser runs once, on the first call, so FFmpeg is set up before the path is
// requested and both benchmarks read the same file.
const std::string& UhdFile() {
    static const std::string path = [] {
        vel::InitFFmpeg();
        return vel_testing::TestMediaPath(vel_testing::TestMedia::kUhdH264);
    }();
    return path;
}

void BM_DemuxerWithBitstreamFilter(benchmark::State& state) {
    const std::string& path = UhdFile();
    int64_t packets = 0;
    int64_t bytes = 0;
    // Opening probes and decodes a few frames; only the packet walk is timed.
    vel::Demuxer demuxer(path);
    if (demuxer.Open() != 0) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        // The previous pass leaves the demuxer at the end of the file. Without this seek, later
        // iterations would find no packets to count.
        demuxer.Seek(demuxer.GetVideoStream()->index, 0, AVSEEK_FLAG_BACKWARD);
        std::shared_ptr<AVPacket> packet;
        // Any nonzero return ends the pass, whether it means the end of the file or an error.
        while (demuxer.NextPacket(packet) == 0) {
            ++packets;
            bytes += packet->size;
        }
    }
    // kIsRate divides the total by the elapsed time, which is wall time because of UseRealTime:
    // 3000 packets in 1.5 s are shown as 2000.
    state.counters["packets_per_second"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DemuxerWithBitstreamFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibavformatReadOnly(benchmark::State& state) {
    const std::string& path = UhdFile();
    int64_t packets = 0;
    int64_t bytes = 0;
    AVPacket* packet = av_packet_alloc();
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    // Stream probing stays outside the loop, as opening does in the benchmark above, so the two
    // compare packet reading only.
    avformat_find_stream_info(ctx, nullptr);
    for (auto _ : state) {
        av_seek_frame(ctx, 0, 0, AVSEEK_FLAG_BACKWARD);
        while (av_read_frame(ctx, packet) == 0) {
            ++packets;
            bytes += packet->size;
            // av_read_frame hands over a reference that the caller must drop, or each packet's
            // buffer would leak. The size has to be added first, because unref resets the packet's
            // fields.
            av_packet_unref(packet);
        }
    }
    avformat_close_input(&ctx);
    av_packet_free(&packet);
    state.counters["packets_per_second"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LibavformatReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
