// Logger throughput (console and day file), the cost of a site below the minimum level, and the
// hand-off time of a dispatch queue.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "knife/DispatchQueue.h"
#include "llog/llog.h"

namespace {

// The log lines go to a temporary day file; main() sends the console itself to /dev/null and
// prints the results on a copy of the original standard output.
struct DayFile {
    DayFile() {
        char path[] = "/tmp/foundation_benchXXXXXX";
        const int fd = ::mkstemp(path);
        ::close(fd);
        llog::LogSink::Instance().OpenFile(path);
        ::unlink(path);  // the open stream keeps the file until exit
    }
};

void EnsureQuiet() { static DayFile file; }

void BM_LogLineToConsoleAndFile(benchmark::State& state) {
    EnsureQuiet();
    int64_t i = 0;
    for (auto _ : state) {
        LLOG(INFO) << "frame " << i++ << " decoded in " << 12.5 << " ms";
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineToConsoleAndFile)->Threads(1)->Threads(8)->UseRealTime();

void BM_STLogLine(benchmark::State& state) {
    EnsureQuiet();
    int i = 0;
    for (auto _ : state) {
        STLOGI("ffmpeg", "frame %d decoded in %.1f ms", i++, 12.5);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_STLogLine)->Threads(1)->Threads(8)->UseRealTime();

void BM_LogSiteBelowMinimumLevel(benchmark::State& state) {
    EnsureQuiet();
    llog::LogConfig::Instance().SetOption(0, "ERROR");
    int64_t i = 0;
    for (auto _ : state) {
        LLOG(INFO) << "never built " << i++;
        benchmark::ClobberMemory();
    }
    llog::LogConfig::Instance().SetOption(0, "VERBOSE");
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_LogSiteBelowMinimumLevel);

// Time from Dispatch on this thread until the task runs on the worker, and back.
void BM_DispatchQueueHandOff(benchmark::State& state) {
    knife::DispatchQueue queue(static_cast<int>(state.range(0)));
    std::atomic<int64_t> done{0};
    int64_t sent = 0;
    for (auto _ : state) {
        ++sent;
        queue.Dispatch([&done] { done.fetch_add(1, std::memory_order_release); });
        while (done.load(std::memory_order_acquire) != sent) {
        }
    }
    queue.WaitEmpty();
}
BENCHMARK(BM_DispatchQueueHandOff)->Arg(0)->Arg(1)->UseRealTime();

// Tasks per second through a bounded queue that throttles its producer.
void BM_DispatchQueueThroughput(benchmark::State& state) {
    knife::DispatchQueue queue(static_cast<int>(state.range(0)));
    std::atomic<int64_t> done{0};
    for (auto _ : state) {
        queue.Dispatch([&done] { done.fetch_add(1, std::memory_order_relaxed); });
    }
    queue.WaitEmpty();
    state.SetItemsProcessed(done.load());
}
BENCHMARK(BM_DispatchQueueThroughput)->Arg(0)->Arg(4)->Arg(64)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::fflush(stdout);
    const int results = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
    std::ofstream out("/dev/fd/" + std::to_string(results));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
