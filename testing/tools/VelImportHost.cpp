// Plays the video-editing host for the importer plug-in: loads it, lists its file types, and for
// each camera file of a folder opens, describes, queries and imports frames and sound, then
// suspends, reopens and closes it; one line per result.
//   vel_import_host PLUGIN FOLDER [--frames MS,...] [--format bgra|yuv] [--audio START:COUNT,...]
//                   [--out DIR]
// Bad input: one line on stderr, exit code 1.
#include <libyuv/convert_argb.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ImporterHost.h"
#include "ToolOutput.h"

namespace fs = std::filesystem;
using namespace importer;
using vel_testing::Checksum;
using vel_testing::ImporterHost;

namespace {

const char kUsage[] =
    "usage: vel_import_host PLUGIN FOLDER [--frames MS,...] [--format bgra|yuv] [--audio START:COUNT,...] [--out DIR]\n"
    "Plays the video-editing host for the importer plug-in on every camera file of FOLDER, one line per result.\n";

// Returns 1 so that main can report and leave in one statement, as in return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "vel_import_host: %s\n", message.c_str());
    return 1;
}

// strtoll stops at the first character it can't use, so the whole text was a number only if that
// character is the terminator. "12x" stops at the x and is refused. Empty text needs its own test
// because there the stop position is already the terminator. *value may be overwritten even when
// the result is false.
bool ParseInt64(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// Keeps empty parts: "40,,80" gives "40", "" and "80", and empty text gives one empty part.
// Callers rely on this to refuse stray separators, since ParseInt64 rejects an empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // For the last part at is npos, and at - start is then a huge count that substr cuts down
        // to the end of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Takes the highest byte first, so 0x41424344 becomes "ABCD" whatever the byte order of the
// machine.
std::string FourCC(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
    return text;
}

// Both branches fill bgra with the same layout, top row first and B, G, R, A in memory, so that
// one swap and one PNG call serve either format. The frame itself isn't changed.
bool WritePng(const std::string& path, const ImporterHost::Frame& frame) {
    std::vector<uint8_t> bgra(size_t(frame.width) * frame.height * 4);
    if (frame.pixelFormat == kPixelFormatYuv420) {
        // libyuv's ARGB is B, G, R, A in memory; top row first.
        libyuv::I420ToARGB(frame.planes[0].data(), frame.strides[0], frame.planes[1].data(), frame.strides[1],
                           frame.planes[2].data(), frame.strides[2], bgra.data(), frame.width * 4, frame.width,
                           frame.height);
    } else {
        // The plug-in's BGRA frames are bottom row first.
        for (int y = 0; y < frame.height; ++y) {
            // With a height of 3, output row 0 comes from source row 2, row 1 from row 1 and row 2
            // from row 0. Source rows are taken to be exactly width * 4 bytes apart, without
            // padding.
            std::copy_n(frame.pixels.data() + size_t(frame.height - 1 - y) * frame.width * 4, size_t(frame.width) * 4,
                        bgra.data() + size_t(y) * frame.width * 4);
        }
    }
    // stb_image_write expects R, G, B, A, so the first and third byte of each pixel change places;
    // alpha stays where it is.
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    return stbi_write_png(path.c_str(), frame.width, frame.height, 4, bgra.data(), frame.width * 4) != 0;
}

// Writes a 44-byte header and then the samples as 32-bit floats. The length comes from channel 0,
// so the other channels must be at least as long.
bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, int rate) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const uint32_t count = channels.empty() ? 0 : uint32_t(channels[0].size());
    const uint16_t n = uint16_t(channels.size());
    const uint32_t dataBytes = count * n * 4;
    // Both helpers write the bytes in memory order; WAV numbers are little-endian, so this relies
    // on a little-endian machine.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size counts what follows its own field: the remaining 36 header bytes plus the
    // samples.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(3);  // IEEE float
    u16(n);
    u32(uint32_t(rate));
    // Bytes per second, then bytes per sample frame: 48000 Hz with 2 channels gives 384000 and 8.
    u32(uint32_t(rate) * n * 4);
    u16(uint16_t(n * 4));
    u16(32);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    // WAV interleaves its channels, so the outer loop goes over time and the inner one over
    // channels.
    for (uint32_t i = 0; i < count; ++i) {
        for (const auto& channel : channels) std::fwrite(&channel[i], 4, 1, file);
    }
    // fclose writes out what is still buffered, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

// Empty members select defaults in RunFile: no framesMs means the first, middle and last frame, no
// audio means the whole track in blocks, and no out means that no PNG or WAV is written.
struct Options {
    std::vector<int64_t> framesMs;
    bool yuv = false;
    std::vector<std::pair<int64_t, int64_t>> audio;
    std::string out;
};

// Results are printed and not acted on, so a failing request doesn't stop the ones after it. The
// requests made directly through host.Call carry file.privateData, which is why the file is opened
// before them.
void RunFile(ImporterHost& host, const fs::path& path, const Options& options) {
    const std::string name = path.filename().string();
    ImporterHost::File file;
    file.path = path.string();
    file.fileType = host.FileTypeOf(file.path);
    std::printf("file %s type=%s\n", name.c_str(), FourCC(file.fileType).c_str());
    std::printf("  39 open result=%d\n", host.Open(&file));

    // Zeroed so that fields the plug-in doesn't fill read as 0. After a describe that writes
    // nothing, the tests of hasAudio, hasVideo and timeScale below take their "none" branches.
    std::vector<uint8_t> infoBytes(sizeof(FileInfoRec), 0);
    auto* info = reinterpret_cast<FileInfoRec*>(infoBytes.data());
    const int32_t described = host.Describe(&file, info);
    std::printf("  37 describe result=%d size=%dx%d depth=%d rate=%d/%d frames=%d still=%d,%d vr=%d,%d,%d,%d",
                described, info->width, info->height, info->depth, info->timeScale, info->sampleSize, info->duration,
                info->isStill, info->noDuration, info->vrProjection, info->vrLayout, info->vrHorizontalView,
                info->vrVerticalView);
    // Either branch ends the line that the describe output above left open.
    if (info->hasAudio) {
        std::printf(" audio=%dch,%.0fHz,type%d,%" PRId64 "\n", info->audioChannels, double(info->audioSampleRate),
                    info->audioSampleType, info->audioSamples);
    } else {
        std::printf(" audio=none\n");
    }

    PixelFormatRec pixelFormat{};
    pixelFormat.privateData = file.privateData;
    const int32_t pf = host.Call(kPixelFormat, nullptr, &pixelFormat);
    std::printf("  27 pixel-format result=%d format=0x%08x\n", pf, uint32_t(pixelFormat.pixelFormat));

    PreferredFrameSizeRec size{};
    size.privateData = file.privateData;
    // The record goes in the first parameter here, while the pixel format and frame table requests
    // pass theirs in the second.
    const int32_t sz = host.Call(kPreferredFrameSize, &size, nullptr);
    std::printf("  45 frame-size result=%d size=%dx%d\n", sz, size.width, size.height);

    // Asked twice with the same record: the first call, with a null table, yields the size in
    // bytes, and the second fills the buffer allocated from it.
    FrameTableRec table{};
    table.privateData = file.privateData;
    const int32_t t1 = host.Call(kDescribeFrames, nullptr, &table);
    // The unary plus makes a temporary value, so std::max binds its references to that instead of
    // to the record's field. A negative size counts as 0.
    std::vector<FrameTableEntry> entries(size_t(std::max(0, +table.tableSize)) / sizeof(FrameTableEntry));
    table.table = entries.data();
    // Without entries there is nothing to fill, and the result of the first call is the one
    // reported.
    const int32_t t2 = entries.empty() ? t1 : host.Call(kDescribeFrames, nullptr, &table);
    std::printf("  13 frame-table result=%d entries=%zu first=0x%08x bytes=%u\n", t2, entries.size(),
                entries.empty() ? 0u : entries[0].sampleSize, entries.empty() ? 0u : entries[0].frameBytes);

    // Starts out all zero, so it prints as empty text if the plug-in writes nothing.
    char text[64] = {};
    AnalysisRec analysis{};
    analysis.privateData = file.privateData;
    analysis.bufferSize = sizeof(text);
    analysis.buffer = text;
    const int32_t an = host.Call(kAnalysis, nullptr, &analysis);
    std::printf("  12 analysis result=%d text=\"%s\"\n", an, text);

    TimeInfoRec time{};
    time.privateData = file.privateData;
    const int32_t ti = host.Call(kGetTimeInfo, nullptr, &time);
    std::printf("  52 time-info result=%d timecode=\"%s\" reel=\"%s\" comment=\"%s\"\n", ti, time.timecode1, time.reel1,
                time.comment);

    // A duration of 300300 with a sampleSize of 1001 gives 300 frames. The inner max prevents a
    // division by zero, the outer one gives a video at least one frame, and a file without video
    // gets 0.
    const int32_t frameCount =
        info->hasVideo ? (info->isStill ? 1 : std::max(1, info->duration / std::max(1, +info->sampleSize))) : 0;
    const int64_t ticksPerSecond = ImporterHost::kTicksPerSecond;
    std::vector<int64_t> frameTicks;
    if (!options.framesMs.empty()) {
        for (int64_t ms : options.framesMs) frameTicks.push_back(ms * (ticksPerSecond / 1000));
    } else if (info->timeScale > 0) {
        // Dividing first keeps the intermediate value small; the result is exact when timeScale
        // divides kTicksPerSecond.
        const int64_t ticksPerFrame = ticksPerSecond / info->timeScale * info->sampleSize;
        // 300 frames give the indices 0, 150 and 299. A still gives 0 three times, so the same
        // frame is requested repeatedly. With no video the last index is -1, which the max below
        // turns into 0.
        for (int64_t index : {int64_t(0), int64_t(frameCount / 2), int64_t(frameCount - 1)}) {
            frameTicks.push_back(std::max<int64_t>(0, index) * ticksPerFrame);
        }
    } else {
        frameTicks.push_back(0);
    }
    const int32_t format = options.yuv ? kPixelFormatYuv420 : kPixelFormatBgra;
    int frameNumber = 0;
    for (int64_t ticks : frameTicks) {
        // Stays null if no frame comes back; the line is then printed with size 0x0 and "-" as
        // checksum.
        const ImporterHost::Frame* frame = nullptr;
        const int32_t result = host.ImportFrame(&file, ticks, 0, 0, format, nullptr, &frame);
        std::string sum = "-";
        if (result == 0 && frame != nullptr) {
            // The checksum is taken from the frame as delivered, before WritePng converts it, so
            // it depends on the pixel format asked for.
            const std::vector<uint8_t> bytes = frame->Packed();
            sum = Checksum(bytes.data(), bytes.size());
            if (!options.out.empty()) {
                const std::string png = options.out + "/" + name + ".frame" + std::to_string(frameNumber) + ".png";
                if (!WritePng(png, *frame)) std::printf("  cannot write %s\n", png.c_str());
            }
        }
        std::printf("  47 frame ms=%" PRId64 " result=%d size=%dx%d checksum=%s\n", ticks / (ticksPerSecond / 1000),
                    result, frame != nullptr ? frame->width : 0, frame != nullptr ? frame->height : 0, sum.c_str());
        // Counts failed frames too, so the number in a PNG name is the position in the request
        // list: if the second of three fails, frame0 and frame2 are written.
        ++frameNumber;
    }

    std::vector<std::pair<int64_t, int64_t>> blocks = options.audio;
    if (blocks.empty() && info->hasAudio) {
        // 100000 samples give three blocks, of which the last has only 4000 left to deliver. Each
        // default block passes -1 as its start instead of a position.
        for (int64_t done = 0; done < info->audioSamples; done += 48000) blocks.push_back({-1, 48000});
    }
    // Stays 0 for a file without sound, even if --audio named blocks; these are still requested,
    // but with no channels.
    const int channels = info->hasAudio ? info->audioChannels : 0;
    std::vector<std::vector<float>> track(static_cast<size_t>(channels));
    for (const auto& [start, count] : blocks) {
        std::vector<std::vector<float>> samples;
        const int32_t result = host.ImportAudio(&file, start, uint32_t(count), channels, &samples);
        // Walks back over trailing samples equal to -7.0, the mark of an untouched buffer. If 4000
        // of 48000 samples were filled, written ends at 4000. Only channel 0 is examined and its
        // length is applied to the others.
        int64_t written = count;
        // A shortened request leaves the rest of the buffers as they were.
        if (!samples.empty()) {
            while (written > 0 && samples[0][size_t(written - 1)] == -7.0f) --written;
        }
        std::string sum;
        for (size_t c = 0; c < samples.size(); ++c) {
            std::vector<float>& channel = samples[c];
            // Cut before the checksum and the append, so that the marker values reach neither. c
            // also indexes track, so samples must not hold more than the requested number of
            // channels.
            channel.resize(size_t(written));
            sum += (sum.empty() ? "" : ",") + Checksum(channel.data(), channel.size() * sizeof(float));
            track[c].insert(track[c].end(), channel.begin(), channel.end());
        }
        std::printf("  25 audio start=%" PRId64 " count=%" PRId64 " result=%d samples=%" PRId64 " checksum=%s\n", start,
                    count, result, written, sum.empty() ? "-" : sum.c_str());
    }
    // The WAV holds the blocks back to back in request order, so gaps between --audio blocks
    // aren't filled with silence.
    if (!options.out.empty() && channels > 0) {
        WriteWav(options.out + "/" + name + ".wav", track, int(info->audioSampleRate));
    }

    // The same file record goes through suspend, a second open and close, so the reopen starts
    // from what the suspend left in it.
    std::printf("  8 suspend result=%d\n", host.Suspend(&file));
    std::printf("  39 reopen result=%d\n", host.Open(&file));
    std::printf("  9 close result=%d\n", host.Close(&file));
}

}  // namespace

int main(int argc, char** argv) {
    if (vel_testing::AsksForHelp(argc, argv)) return vel_testing::PrintUsage(kUsage);
    // Only the first line of the usage text, up to its newline, is shown.
    if (argc < 3) return Fail(std::string(kUsage, std::strchr(kUsage, '\n')));
    const std::string plugin = argv[1];
    const fs::path folder = argv[2];
    Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so this is checked before the name; an unknown option in
        // last place is therefore reported as needing a value.
        if (i + 1 >= argc) return Fail(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--frames") {
            for (const std::string& part : Split(value, ',')) {
                int64_t ms = 0;
                if (!ParseInt64(part, &ms) || ms < 0) return Fail("bad frame time " + part);
                options.framesMs.push_back(ms);
            }
        } else if (arg == "--format") {
            if (value != "bgra" && value != "yuv") return Fail("unknown format " + value);
            options.yuv = value == "yuv";
        } else if (arg == "--audio") {
            for (const std::string& part : Split(value, ',')) {
                const std::vector<std::string> pair = Split(part, ':');
                int64_t start = 0;
                int64_t count = 0;
                // A negative start is accepted, which lets -1 be given as in the default blocks.
                // The limit is 28,800,000 samples, ten minutes at 48000 Hz, and keeps the count
                // within the uint32_t that RunFile passes on.
                if (pair.size() != 2 || !ParseInt64(pair[0], &start) || !ParseInt64(pair[1], &count) || count <= 0 ||
                    count > 10 * 48000 * 60) {
                    return Fail("bad audio block " + part);
                }
                options.audio.push_back({start, count});
            }
        } else if (arg == "--out") {
            options.out = value;
            // The overload with an error code doesn't throw; whether the folder exists afterwards
            // is what counts, so one that was already there is fine.
            std::error_code error;
            fs::create_directories(options.out, error);
            if (!fs::is_directory(options.out)) return Fail("cannot make " + options.out);
        } else {
            return Fail("unknown option " + arg);
        }
    }
    if (!fs::is_regular_file(plugin)) return Fail("no plug-in at " + plugin);
    if (!fs::is_directory(folder)) return Fail("no folder " + folder.string());

    ImporterHost host;
    std::string error;
    if (!host.Load(plugin, &error)) return Fail(error);
    ImporterInfoRec info{};
    const int32_t init = host.Initialize(&info);
    std::printf("0 init result=%d save=%d delete=%d setup=%d size=%d trim=%d v6=%d\n", init, info.canSave,
                info.canDelete, info.hasSetup, info.canCalcSize, info.canTrim, info.version6Flag);
    // The index travels by value inside the pointer parameter. The number of types isn't known
    // beforehand, so the first nonzero result ends the list.
    for (intptr_t index = 0;; ++index) {
        FileTypeRec type{};
        const int32_t result = host.Call(kFileTypes, reinterpret_cast<void*>(index), &type);
        if (result != 0) {
            std::printf("14 file-type index=%zd result=%d\n", index, result);
            break;
        }
        std::printf("14 file-type index=%zd result=0 code=%s name=\"%s\" ext=%s\n", index, FourCC(type.code).c_str(),
                    type.formatName, type.extensions);
    }
    // After a failed init no file is touched, but the shutdown call below is still made.
    if (init == 0) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && host.FileTypeOf(entry.path().string()) != 0) files.push_back(entry.path());
        }
        // directory_iterator gives no particular order; sorting keeps the output comparable
        // between runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            RunFile(host, path, options);
            // Keeps the results of finished files if the plug-in crashes on a later one.
            std::fflush(stdout);
        }
    }
    std::printf("1 shutdown result=%d\n", host.Shutdown());
    // Failed plug-in requests show only in the printed lines and don't change the exit code.
    return 0;
}
