// Time to read the frame index of a long camera file and to read each frame kind, through
// the file source. The file is 4 GiB of sparse media followed by a version-3 trailer.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "TempDir.h"
#include "TrailerBuilder.h"
#include "extra_info/file_source.h"
#include "extra_info/io_tool.h"

namespace {

using namespace vel_testing;

// The position of a kind in kKinds is the argument of BM_ReadFrame, so the table's length and the
// DenseRange below must change together.
struct Kind {
    uint8_t type;
    const char* name;
    size_t size;
};

// Typical payload sizes of one recording.
const Kind kKinds[] = {
    {1, "metadata", 2 * 1024},   {2, "thumbnail", 40 * 1024},      {3, "gyro", 2 * 1024 * 1024},
    {4, "exposure", 120 * 1024}, {5, "ext_thumbnail", 200 * 1024}, {6, "frame_pts", 60 * 1024},
    {7, "gps", 16 * 1024},
};

class LongFile {
public:
    // The file is built on the first call and shared by both benchmarks; they call this before
    // their loops, so making it isn't timed.
    static LongFile& Get() {
        static LongFile file;
        return file;
    }
    const std::string& path() const { return path_; }

private:
    LongFile() : path_(dir_.File("long.velv")) {
        // The cast comes before the shift because 4 << 30 (4,294,967,296) doesn't fit in a 32-bit
        // int.
        const int64_t media = int64_t(4) << 30;
        int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        // Extending the file by ftruncate gives it its length without writing 4 GiB of data.
        if (fd < 0 || ::ftruncate(fd, media) != 0) std::abort();
        ::close(fd);
        std::vector<TestFrame> frames;
        for (const auto& kind : kKinds) frames.push_back({kind.type, 1, PatternBytes(kind.size, kind.type)});
        const Bytes trailer = V3Trailer(frames);
        extra_info::FileSource source(path_);
        // The trailer starts exactly where the media ends, so it is the last thing in the file.
        if (source.Write(trailer.data(), int32_t(trailer.size()), media) != 0) std::abort();
    }

    // Must stay declared before path_, whose initialiser calls dir_.File().
    TempDir dir_;
    std::string path_;
};

void BM_ReadFrameIndex(benchmark::State& state) {
    extra_info::FileSource source(LongFile::Get().path());
    for (auto _ : state) {
        // A new tool in each iteration makes SetupReader start afresh, while the source is shared
        // by all iterations.
        extra_info::IOTool tool(&source);
        if (tool.SetupReader() != 0) state.SkipWithError("no trailer");
        benchmark::DoNotOptimize(tool.GetBaseOffset());
    }
}
BENCHMARK(BM_ReadFrameIndex);

void BM_ReadFrame(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    extra_info::FileSource source(LongFile::Get().path());
    extra_info::IOTool tool(&source);
    extra_info::FrameInfo info;
    // The index is read before the loop, which leaves only the payload read in the timing.
    if (tool.SetupReader() != 0 || tool.ReadFrameInfo(kind.type, info) != 0) {
        state.SkipWithError("no frame");
        return;
    }
    // Sized from the index entry, the same length that ReadFrame is asked for below.
    Bytes payload(info.size);
    for (auto _ : state) {
        if (tool.ReadFrame(kind.type, payload.data(), info.size, 0) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * info.size);
}
BENCHMARK(BM_ReadFrame)->DenseRange(0, 6);

}  // namespace

BENCHMARK_MAIN();
