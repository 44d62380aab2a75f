/*
 * Makes media files on demand with ffmpeg or libavformat and keeps them in a cache directory
 * shared by test processes. A request returns the cached path if the file exists; otherwise it
 * takes a lock, builds the file under a temporary name and renames it into place. Some files are
 * derived from another cached file, so a build can request a second one while the first is under
 * way. Coded files carry their frame number in the picture itself, written by a filter expression
 * and read back from the luma plane, and both sides must agree on the block layout. A failed step
 * aborts the process.
 */
#include "TestMedia.h"

#include "TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

namespace vel_testing {
namespace {

namespace fs = std::filesystem;

// Aborting keeps a test from running on a missing or half-made file. Because it does not return,
// callers need no fallback value after it.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "test media: %s\n", what.c_str());
    std::abort();
}

std::string CacheDir() {
    // The static initialiser creates the directory once per process, even when several threads ask
    // first.
    static const std::string dir = [] {
        std::string d = VEL_TEST_MEDIA_DIR;
        std::error_code ec;
        fs::create_directories(d, ec);
        if (ec) Fail("cannot make " + d + ": " + ec.message());
        return d;
    }();
    return dir;
}

struct Recipe {
    const char* file;
    std::vector<std::string> ffmpegArgs;  // inputs and outputs options, "OUT" stands for the output
};

const std::vector<std::string> kVideoSource = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30"};
// The sine source is mono; the recipes using it get two channels through "-ac 2".
const std::vector<std::string> kStereoSource = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
// A key frame every 15 pictures, half a second at 30 fps. Scene cut detection is off so that no
// extra ones appear, and the B-frames make decoding order differ from display order.
const std::vector<std::string> kGop = {"-g", "15", "-keyint_min", "15", "-sc_threshold", "0", "-bf", "2"};

// The order of the parts matters: ffmpeg applies options to the next file named, so inputs come
// first and "OUT" last.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies every stream of `in` into a new MP4, adding stream side data the ffmpeg command of
// this FFmpeg version cannot write.
void RemuxWithSideData(const std::string& in, const std::string& out, bool rotate, bool spherical) {
    // The work is done in the hook that runs before the header is written, when the output streams
    // exist but the muxer has not yet used their settings.
    RemuxToMp4(in, out, [&](AVFormatContext* input, AVFormatContext* output) {
        output->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;  // sv3d and st3d are unofficial boxes
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            AVStream* dst = output->streams[i];
            if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            if (rotate) {
                // The matrix is 3 by 3, hence nine integers. The stream owns the memory.
                auto* matrix = reinterpret_cast<int32_t*>(
                    av_stream_new_side_data(dst, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
                // Through the MP4 box this reads back as -90 (ffprobe "rotation=-90"), which players
                // and the "rotate" tag of older FFmpeg show as 90 degrees clockwise.
                av_display_rotation_set(matrix, TestMediaFacts::kRotationDegrees);
            }
            if (spherical) {
                size_t size = 0;
                AVSphericalMapping* mapping = av_spherical_alloc(&size);
                mapping->projection = AV_SPHERICAL_EQUIRECTANGULAR;
                // The stream takes over the allocated block here, and likewise the stereo block
                // below, so neither is freed in this function.
                av_stream_add_side_data(dst, AV_PKT_DATA_SPHERICAL, reinterpret_cast<uint8_t*>(mapping), size);
                AVStereo3D* stereo = av_stereo3d_alloc();
                stereo->type = AV_STEREO3D_TOPBOTTOM;
                av_stream_add_side_data(dst, AV_PKT_DATA_STEREO3D, reinterpret_cast<uint8_t*>(stereo), sizeof(*stereo));
            }
        }
    });
}

void CopyPrefix(const std::string& in, const std::string& out, double fraction) {
    const std::vector<uint8_t> bytes = ReadFileBytes(in);
    std::ofstream dst(out, std::ios::binary);
    // The byte count is rounded down: half of 1001 bytes is 500.
    dst.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() * fraction));
    if (!dst) Fail("cannot write " + out);
}

// The frame index as 16 blocks of 16 pixels across: bit b is light in the top half and dark in
// the bottom half, or the other way round.
constexpr int kCodeBits = 16;
// 16 blocks of 16 pixels fill the 256 pixel width of the coded pictures. The filter below has the
// same 16 written into its expression, so the two must change together.
constexpr int kCodeBlock = 16;
// For each pixel, X/16 picks the bit and the mod term gives its value in N + mark; lt(Y,64) is 1
// in the top half. Where both agree the pixel is 235, else 16. With N = 5 and mark 0, blocks 0 and
// 2 are light on top and block 1 is dark on top. Constant chroma keeps the picture grey.
std::string FrameCodeFilter(int mark) {
    return "format=yuv420p,geq=lum='if(eq(lt(Y,64),mod(floor((N+" + std::to_string(mark) +
           ")/pow(2,floor(X/16))),2)),235,16)':cb=128:cr=128";
}

// A new coded file must be added here, in CodedFactsOf and in FileName; left out here, Make would
// look for it among the ordinary recipes and fail.
bool IsCoded(TestMedia media) {
    switch (media) {
        case TestMedia::kCoded24:
        case TestMedia::kCoded25:
        case TestMedia::kCoded2997:
        case TestMedia::kCoded30:
        case TestMedia::kCoded5994:
        case TestMedia::kCoded100:
        case TestMedia::kCoded120:
        case TestMedia::kCodedLens0:
        case TestMedia::kCodedLens1:
        case TestMedia::kCodedLens1Tb90k: return true;
        default: return false;
    }
}

// Builds the ffmpeg command from the same facts that tests can query through CodedFactsOf, so file
// and expectation cannot drift apart.
void MakeCoded(TestMedia media, const std::string& out) {
    const CodedFacts facts = CodedFactsOf(media);
    const std::string rate = std::to_string(facts.fpsNum) + "/" + std::to_string(facts.fpsDen);
    // The code is drawn before the trim below, while N still counts from the start of the source.
    // A picture that survives the trim therefore keeps its original index.
    std::string video = "color=c=black:s=256x128:r=" + rate + "," + FrameCodeFilter(facts.codeMark);
    const bool late = facts.firstIndex > 0;
    if (late) {
        // end_frame is the first picture dropped: 1 and 150 keep pictures 1 to 149.
        video +=
            ",trim=start_frame=" + std::to_string(facts.firstIndex) + ":end_frame=" + std::to_string(facts.endIndex);
    }
    std::vector<std::string> args = {"-f", "lavfi", "-i", video};
    if (facts.audioRate > 0) {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + std::to_string(facts.audioRate)});
    }
    // A late file gets its length from the trim; the others run for the 6 seconds that endIndex is
    // computed from.
    if (!late) args.insert(args.end(), {"-t", "6"});
    // The expression forces a key frame at the first picture at or after each full second. The
    // limit of 1000 lies above the 720 pictures of the longest file (6 s at 120 fps), so it adds
    // none of its own.
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "1000",
                             "-force_key_frames", "expr:gte(t,n_forced)", "-sc_threshold", "0",
                             "-video_track_timescale", std::to_string(facts.timeBaseDen)});
    if (facts.audioRate > 0) args.insert(args.end(), {"-c:a", "aac", "-ac", "2", "-b:a", "96k"});
    if (late) {
        // Keep the first picture's time instead of moving it to 0; the movie time scale makes the
        // empty edit at the start exact.
        args.insert(args.end(),
                    {"-copyts", "-fps_mode", "passthrough", "-movie_timescale", std::to_string(facts.timeBaseDen)});
    }
    args.push_back("OUT");
    RunFFmpeg(args, out);
}

void Make(TestMedia media, const std::string& out) {
    // Coded files are handled first because the switch below has no cases for them.
    if (IsCoded(media)) return MakeCoded(media, out);
    switch (media) {
        case TestMedia::kH264:
            // faststart puts the index first, so a cut keeps the index and loses media data.
            return RunFFmpeg(Join({kVideoSource,
                                   kStereoSource,
                                   {"-t", "4", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
                                   kGop,
                                   {"-c:a", "aac", "-ac", "2", "-b:a", "96k", "-movflags", "+faststart", "OUT"}}),
                             out);
        case TestMedia::kHevc:
            // libx265 takes its GOP settings through -x265-params, so the values of kGop are
            // repeated there: key frames every 15 pictures and two B-frames.
            return RunFFmpeg(Join({kVideoSource,
                                   kStereoSource,
                                   {"-t", "4", "-c:v", "libx265", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                    "-x265-params", "log-level=error:keyint=15:min-keyint=15:scenecut=0:bframes=2",
                                    "-tag:v", "hvc1", "-c:a", "aac", "-ac", "2", "OUT"}}),
                             out);
        case TestMedia::kAnnexB:
            // A bare H.264 stream with start codes and no container, so it has no index, no audio
            // and no stored timestamps.
            return RunFFmpeg(Join({kVideoSource,
                                   {"-t", "1", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"},
                                   kGop,
                                   {"-f", "h264", "OUT"}}),
                             out);
        // Asking for the H.264 file here may build it first, which enters TestMediaPath and
        // CacheLock a second time on this thread.
        case TestMedia::kRotated: return RemuxWithSideData(TestMediaPath(TestMedia::kH264), out, true, false);
        case TestMedia::kSpherical: return RemuxWithSideData(TestMediaPath(TestMedia::kH264), out, false, true);
        case TestMedia::kLens0:
        case TestMedia::kLens1: {
            // Both lenses share size, rate and length but show different patterns, so a test can
            // tell which one it is looking at.
            const std::string source =
                media == TestMedia::kLens0 ? "testsrc2=size=320x240:rate=30" : "smptebars=size=320x240:rate=30";
            return RunFFmpeg(Join({{"-f", "lavfi", "-i", source, "-t", "1", "-c:v", "libx264", "-preset", "veryfast",
                                    "-pix_fmt", "yuv420p"},
                                   kGop,
                                   {"OUT"}}),
                             out);
        }
        case TestMedia::kMonoAudio:
            return RunFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100", "-t", "2", "-c:a", "aac",
                              "-ac", "1", "OUT"},
                             out);
        // Half of the bytes, not half of the duration.
        case TestMedia::kTruncated: return CopyPrefix(TestMediaPath(TestMedia::kH264), out, 0.5);
        case TestMedia::kUhdH264:
            // 90 pictures with a key frame every second; the ultrafast preset keeps the encoding
            // time of the large picture down.
            return RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x1920:rate=30", "-t", "3", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30", "OUT"},
                             out);
        case TestMedia::kStillJpeg:
            return RunFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=256x128:rate=1", "-frames:v", "1", "OUT"}, out);
        default: break;
    }
    Fail("unknown media");
}

// The name is the cache key and its extension selects the container. An existing file is returned
// without being remade, so a changed recipe takes effect only with a new name or an emptied cache.
const char* FileName(TestMedia media) {
    switch (media) {
        case TestMedia::kH264: return "h264_aac_4s.mp4";
        case TestMedia::kHevc: return "hevc_aac_4s.mp4";
        case TestMedia::kAnnexB: return "annexb.h264";
        case TestMedia::kRotated: return "rotated90cw_4s.mp4";
        case TestMedia::kSpherical: return "spherical_4s.mp4";
        case TestMedia::kLens0: return "lens0.mp4";
        case TestMedia::kLens1: return "lens1.mp4";
        case TestMedia::kMonoAudio: return "mono44k.m4a";
        case TestMedia::kTruncated: return "truncated_4s.mp4";
        case TestMedia::kUhdH264: return "uhd_3840x1920.mp4";
        case TestMedia::kCoded24: return "coded_24fps_44k.mp4";
        case TestMedia::kCoded25: return "coded_25fps_48k.mp4";
        case TestMedia::kCoded2997: return "coded_2997fps_48k.mp4";
        case TestMedia::kCoded30: return "coded_30fps_48k.mp4";
        case TestMedia::kCoded5994: return "coded_5994fps_44k.mp4";
        case TestMedia::kCoded100: return "coded_100fps_silent.mp4";
        case TestMedia::kCoded120: return "coded_120fps_48k.mp4";
        case TestMedia::kCodedLens0: return "coded_lens0.mp4";
        case TestMedia::kCodedLens1: return "coded_lens1_late.mp4";
        case TestMedia::kCodedLens1Tb90k: return "coded_lens1_late_tb90k.mp4";
        case TestMedia::kStillJpeg: return "still_256x128.jpg";
    }
    return "unknown";
}

// Serialises generation across the processes of one test run. Re-entrant within the process
// (callers hold TestMediaPath's mutex): a file made from another one takes the lock again, and a
// second flock on a new descriptor would wait for the first for ever.
class CacheLock {
public:
    // The outermost instance opens and locks the file; nested ones just raise the depth. The plain
    // static counters rely on the caller's mutex.
    CacheLock() {
        if (depth_++ > 0) return;
        fd_ = ::open((CacheDir() + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) Fail("cannot lock the media cache");
    }
    ~CacheLock() {
        // Nested instances leave the lock in place, since the outer file is still being made.
        if (--depth_ > 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }

private:
    static inline int depth_ = 0;
    static inline int fd_ = -1;
};

}  // namespace

std::string TestMediaPath(TestMedia media) {
    static std::recursive_mutex mutex;  // kRotated and others make kH264 first
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const std::string path = CacheDir() + "/" + FileName(media);
    // Needs no file lock: a file gets its final name by rename after it is finished, so one that
    // exists is complete.
    if (fs::exists(path)) return path;
    CacheLock fileLock;
    // Another process may have made the file while this one waited for the lock.
    if (fs::exists(path)) return path;
    // The temporary keeps the extension so ffmpeg picks the same container.
    const std::string tempPath = CacheDir() + "/.part" + std::to_string(::getpid()) + "_" + FileName(media);
    Make(media, tempPath);
    std::error_code ec;
    // Both names are in the same directory, so the rename replaces in one step and other processes
    // do not see a partial file.
    fs::rename(tempPath, path, ec);
    if (ec) Fail("cannot rename " + tempPath + ": " + ec.message());
    return path;
}

CodedFacts CodedFactsOf(TestMedia media) {
    // endIndex is the first index at or after 6 s, rounded up in integers. At 30000/1001 fps that
    // is (180000 + 1000) / 1001 = 180, so pictures 0 to 179 lie below 6 s; at 24 fps it is 144.
    auto make = [](int num, int den, int audioRate, int timeBaseDen) {
        CodedFacts f;
        f.fpsNum = num;
        f.fpsDen = den;
        f.audioRate = audioRate;
        f.timeBaseDen = timeBaseDen;
        // Pictures whose time is below 6 s.
        f.endIndex = static_cast<int>((6LL * num + den - 1) / den);
        return f;
    };
    switch (media) {
        case TestMedia::kCoded24: return make(24, 1, 44100, 12288);
        case TestMedia::kCoded25: return make(25, 1, 48000, 12800);
        case TestMedia::kCoded2997: return make(30000, 1001, 48000, 30000);
        case TestMedia::kCoded30:
        case TestMedia::kCodedLens0: return make(30, 1, 48000, 15360);
        case TestMedia::kCoded5994: return make(60000, 1001, 44100, 60000);
        case TestMedia::kCoded100: return make(100, 1, 0, 12800);
        case TestMedia::kCoded120: return make(120, 1, 48000, 15360);
        case TestMedia::kCodedLens1:
        case TestMedia::kCodedLens1Tb90k: {
            // The two files differ in time base alone: one picture lasts 512 ticks at 15360 and
            // 3000 ticks at 90000. An audio rate of 0 means no audio track.
            CodedFacts f = make(30, 1, 0, media == TestMedia::kCodedLens1 ? 15360 : 90000);
            // A first index above 0 is what makes MakeCoded trim the start and keep the original
            // times, so the first picture is at 1/30 s.
            f.firstIndex = 1;
            f.endIndex = 150;
            f.codeMark = CodedFacts::kSecondLensMark;
            return f;
        }
        default: Fail("not a coded media file");
    }
}

// Reverses FrameCodeFilter on a decoded luma plane. The result includes the file's codeMark, which
// the caller has to take off to get the plain index. -1 means that the picture is too small or
// carries no readable code.
int ReadFrameIndex(const uint8_t* luma, int linesize, int width, int height) {
    if (!luma || width < kCodeBits * kCodeBlock || height < CodedFacts::kHeight) return -1;
    auto mean = [&](int x0, int y0) {
        // The middle of the block, away from edges the encoder smears.
        int sum = 0;
        // Averages the inner 8 by 8 samples of a 16 pixel block, hence the division by 64. Rows
        // are linesize apart, which may be more than width.
        for (int y = y0 + 4; y < y0 + 12; ++y) {
            for (int x = x0 + 4; x < x0 + 12; ++x) sum += luma[static_cast<size_t>(y) * linesize + x];
        }
        return sum / 64;
    };
    int index = 0;
    for (int bit = 0; bit < kCodeBits; ++bit) {
        // The sampled rows are 28 to 35 and 92 to 99, the middles of the halves 0 to 63 and 64 to
        // 127.
        const int top = mean(bit * kCodeBlock, 24);
        const int bottom = mean(bit * kCodeBlock, 88);
        const bool set = top > 128;
        // The halves of a valid block are opposite. A plain black picture has both dark and is
        // rejected at the first bit, instead of being read as index 0.
        if (set == (bottom > 128)) return -1;
        // Light top halves in blocks 0 and 2 give 1 + 4 = 5.
        if (set) index |= 1 << bit;
    }
    return index;
}

// Runs ffmpeg without a shell and replaces an argument that is exactly "OUT" with the output path;
// "OUT" inside a longer argument stays as it is. -y overwrites a leftover file of the same name,
// and -nostdin keeps ffmpeg from reading the test's input.
void RunFFmpeg(const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const std::string& a : args) argv.push_back(a == "OUT" ? out : a);
    int code = 0;
    RunProgram(argv, &code);
    if (code != 0) Fail("ffmpeg failed making " + out);
}

// Copies packets without re-encoding. The first hook runs when the streams exist but the header is
// not written, the second between the header and the first packet; either may be empty.
void RemuxToMp4(const std::string& in, const std::string& out,
                const std::function<void(AVFormatContext* input, AVFormatContext* output)>& beforeHeader,
                const std::function<void(AVFormatContext* output)>& afterHeader) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in.c_str(), nullptr, nullptr) < 0) Fail("cannot open " + in);
    avformat_find_stream_info(input, nullptr);
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", out.c_str()) < 0) Fail("no mp4 muxer");
    // Streams are created in input order, so a packet's stream_index is valid on both sides.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* dst = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(dst->codecpar, input->streams[i]->codecpar);
        // The tag of the source container may not be valid in MP4; 0 lets the muxer choose its
        // own.
        dst->codecpar->codec_tag = 0;
        // A request only: the muxer may pick another time base while writing the header, which is
        // why each packet is rescaled below.
        dst->time_base = input->streams[i]->time_base;
    }
    if (beforeHeader) beforeHeader(input, output);
    if (avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE) < 0) Fail("cannot write " + out);
    if (avformat_write_header(output, nullptr) < 0) Fail("cannot write header of " + out);
    if (afterHeader) afterHeader(output);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        // The byte position belongs to the input file, so it is marked unknown.
        packet->pos = -1;
        // Takes over the packet's data and leaves the packet blank, so the loop can reuse it
        // without an unref.
        if (av_interleaved_write_frame(output, packet) < 0) Fail("cannot write packet of " + out);
    }
    av_packet_free(&packet);
    // The trailer completes the MP4 index and must be written while the output is still open.
    av_write_trailer(output);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
}

// Returns one record per output line of ffprobe, as a map from entry name to text. An empty
// selectStreams covers all streams.
std::vector<ProbeRecord> Probe(const std::string& path, const std::string& section, const std::string& entries,
                               const std::string& selectStreams) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    if (!selectStreams.empty()) {
        argv.push_back("-select_streams");
        argv.push_back(selectStreams);
    }
    if (section == "frame") argv.push_back("-show_frames");
    // compact=p=0 prints a section as one line without its name, such as "width=320|height=240",
    // which the loop below splits into two entries.
    argv.insert(argv.end(), {"-show_entries", section + "=" + entries, "-of", "compact=p=0", path});
    int code = 0;
    const std::string text = RunProgram(argv, &code);
    if (code != 0) Fail("ffprobe failed on " + path);
    std::vector<ProbeRecord> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ProbeRecord record;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const size_t eq = field.find('=');
            // Splits at the first equals sign, so a value may contain more of them. A field
            // without one is skipped.
            if (eq != std::string::npos) record[field.substr(0, eq)] = field.substr(eq + 1);
        }
        records.push_back(record);
    }
    return records;
}

// Replaces an existing file of that name, unlike TestMediaPath, which keeps it. The process id in
// the temporary name keeps parallel processes from writing into each other's file.
std::string WriteCacheFile(const std::string& name, const std::string& content) {
    const std::string path = CacheDir() + "/" + name;
    const std::string temp = CacheDir() + "/.part" + std::to_string(::getpid()) + "_" + name;
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) Fail("cannot write " + temp);
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) Fail("cannot rename " + temp + ": " + ec.message());
    return path;
}

}  // namespace vel_testing
