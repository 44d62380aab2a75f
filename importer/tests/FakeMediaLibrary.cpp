// A media library for the plug-in's tests: its sources take their properties from the path
// ("fake:w=384,h=192,num=30000,den=1001,dur=10,ch=2,sr=48000,samples=480000,image=0"), paint
// frames from the time and options they were asked with, and log every call that matters.
// Built without some of the exports to play a broken library.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "source.h"

namespace {

// Built on first use and shared by all sources, so the lines of several sources stand in the order
// of their calls.
std::string& Log() {
    static std::string log;
    return log;
}

// Properties are kept as numbers by key, and each getter supplies its own default, so a test's
// path names just what matters to it.
class FakeSource : public Source {
public:
    explicit FakeSource(const std::string& path) : path_(path) {
        Log() += "allocate " + path + "\n";
        // Allocation succeeds for any path; one without the prefix is refused later, by Prepare.
        if (path.rfind("fake:", 0) != 0) return;
        size_t at = 5;
        while (at < path.size()) {
            const size_t end = path.find(',', at);
            // For the last item end is npos, and substr cuts the oversized length at the end of
            // the path.
            const std::string item = path.substr(at, end - at);
            const size_t eq = item.find('=');
            // "w=384" stores 384 under "w". An item without '=' is skipped, a repeated key keeps
            // its last value, and text that is no number reads as 0.
            if (eq != std::string::npos) values_[item.substr(0, eq)] = std::strtod(item.c_str() + eq + 1, nullptr);
            // Without this stop, npos + 1 would wrap to 0 and the loop would parse the path again
            // without end.
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    ~FakeSource() override { Log() += "destroy " + path_ + "\n"; }
    bool Prepare() override {
        Log() += "prepare\n";
        return path_.rfind("fake:", 0) == 0 && Get("fail", 0) == 0;
    }
    void Close() override { Log() += "close\n"; }
    int32_t GetWidth() override {
        // With "throw=1" an exception leaves the library in the middle of a call; both frame
        // functions ask for the width and so throw too.
        if (Get("throw", 0) != 0) throw std::runtime_error("no width");
        return int32_t(Get("w", 384));
    }
    int32_t GetHeight() override { return int32_t(Get("h", 192)); }
    RatioPair GetFrameRateRatio() override {
        if (Get("image", 0) != 0) return {1, 1};
        // The pair is frame duration first: num=30000, den=1001 gives {1001, 30000}, which
        // GetFrameRate turns into about 29.97.
        return {int32_t(Get("den", 1)), int32_t(Get("num", 30))};
    }
    double GetFrameRate() override {
        const RatioPair rate = GetFrameRateRatio();
        return double(rate.second) / rate.first;
    }
    double GetDuration() override { return Get("dur", 1); }
    void SetOptions(const MediaOptions& options) override {
        options_ = options;
        Log() += "set-options " + std::to_string(options.stabilizationOn) + "," + std::to_string(options.mediaCase) +
                 "," + std::to_string(options.changed) + "\n";
    }
    // Unlike SetOptions, this setter and the next change the options without a log line.
    void SetMediaCase(int32_t mediaCase) override { options_.mediaCase = mediaCase; }
    void SetStabilizationEnabled(bool enabled) override { options_.stabilizationOn = enabled ? 1 : 0; }
    // Points into the source itself, so it is valid until the source is deleted; GetOptions does
    // the same.
    const SourceInfo* GetSourceInfo() override { return &info_; }
    const MediaOptions* GetOptions() override { return &options_; }
    void ShowSettingsDialog(MediaOptions*, const std::string&) override {}
    bool HasVideo() override { return Get("video", 1) != 0; }
    double GetAudioSampleRate() override { return Get("sr", 48000); }
    int32_t GetAudioChannels() override { return int32_t(Get("ch", 0)); }
    RatioPair GetTimeBase() override { return {30000, 1}; }
    int64_t GetAudioSampleCount() override { return int64_t(Get("samples", 0)); }
    // Channels default to 0, so a path has sound just when it says so with "ch".
    bool HasAudio() override { return Get("ch", 0) > 0; }
    int32_t GetVideoFrameBGRA(int64_t timeMs, uint8_t* pixels) override {
        Log() += "bgra " + std::to_string(timeMs) + "\n";
        const int w = GetWidth();
        const int h = GetHeight();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Rows follow each other without padding, four bytes a pixel: at width 384, x=10,
                // y=2 starts at byte 3112.
                uint8_t* p = pixels + (size_t(y) * w + x) * 4;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                // Time and media case both show in the third byte, so a test can tell which were
                // used: 100 ms with case 2 gives 180. Sums from 256 up wrap.
                p[2] = uint8_t(timeMs + 40 * options_.mediaCase);
                p[3] = 255;
            }
        }
        // The failure is reported after the pixels were written, so the caller's buffer is already
        // changed.
        return Get("renderfail", 0) != 0 ? -1 : 0;
    }
    int32_t GetVideoFrameYUV420P(int64_t timeMs, uint8_t* planes[3], int32_t strides[3]) override {
        Log() += "yuv " + std::to_string(timeMs) + "\n";
        const int w = GetWidth();
        const int h = GetHeight();
        // Luma is the low byte of the time, 232 for 1000 ms. Rows are placed by stride, and the
        // bytes past the width stay untouched.
        for (int y = 0; y < h; ++y) std::memset(planes[0] + size_t(y) * strides[0], int(timeMs & 0xFF), size_t(w));
        for (int y = 0; y < h / 2; ++y) {
            // The two chroma planes get different values, so swapped planes can be noticed.
            std::memset(planes[1] + size_t(y) * strides[1], 100, size_t(w / 2));
            std::memset(planes[2] + size_t(y) * strides[2], 200, size_t(w / 2));
        }
        return 0;
    }
    int32_t GetAudioFrame(int64_t position, int64_t count, float** channels) override {
        Log() += "audio " + std::to_string(position) + " " + std::to_string(count) + "\n";
        for (int c = 0; c < GetAudioChannels(); ++c) {
            // A sample's value tells its place: the sixth one read from position 100 on channel 1
            // is 105.5. Adjoining reads therefore continue each other. The count is not cut at
            // "samples".
            for (int64_t i = 0; i < count; ++i) channels[c][i] = float(position + i) + 0.5f * float(c);
        }
        return 0;
    }
    std::string GetUrl() override { return path_; }

private:
    double Get(const char* key, double fallback) const {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }

    std::string path_;
    std::map<std::string, double> values_;
    MediaOptions options_;
    SourceInfo info_;
};

}  // namespace

extern "C" {

#ifndef FAKE_WITHOUT_ALLOCATOR
// Without this export LoadMediaLibrary finds no allocator and fails; a missing setGuiLibraryPath
// is merely skipped there.
__attribute__((visibility("default"))) Source* mediaSourceAllocator(const std::string& path) {
    return new FakeSource(path);
}
#endif

__attribute__((visibility("default"))) void mediaSourceDeleter(Source* source) {
    if (source == nullptr) return;
    // Closing first puts "close" before "destroy" in the log.
    source->Close();
    delete source;
}

#ifndef FAKE_WITHOUT_GUI_PATH
__attribute__((visibility("default"))) void setGuiLibraryPath(const std::string& directory) {
    Log() += "gui-path " + directory + "\n";
}
#endif

// The calls so far, one line each; cleared by fakeClearLog.
__attribute__((visibility("default"))) const char* fakeLog() { return Log().c_str(); }
// The pointer fakeLog gave belongs to the log string; copy the text before this or another logged
// call changes it.
__attribute__((visibility("default"))) void fakeClearLog() { Log().clear(); }

}  // extern "C"
