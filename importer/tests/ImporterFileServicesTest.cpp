// The host's file services: sizing and trimming a clip of the fake library, saving and deleting files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PluginTest.h"
#include "TempDir.h"
#include "importer_util.h"

using namespace importer;

namespace vel_testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, which the offset arithmetic on trimmed files relies on.
// A file that cannot be opened reads as empty text, so a comparison with real content fails
// instead of crashing.
std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A clip of the fake library and the host's records for sizing and trimming it.
class FileServicesTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        InitFake();
    }
    // Comes before any Size or Trim: both send the private data, time scale and sample size taken
    // here. clipPath_ is a member because access_.path points into its buffer for as long as the
    // test makes calls.
    void Open(const std::string& filePath) {
        std::vector<uint8_t> bytes;
        OpenDescribed(&file_, filePath, kFileTypeVideo, &bytes);
        timeScale_ = Info(bytes)->timeScale;
        sampleSize_ = Info(bytes)->sampleSize;
        clipPath_ = HostPath(dir_.File("clip.velv"));
        access_.path = clipPath_.c_str();
        access_.fileRef = file_.ref;
    }
    void TearDown() override {
        host_.Close(&file_);
        PluginTest::TearDown();
    }
    int32_t Size(int32_t duration, int64_t* size) {
        CalcSizeRec rec{};
        rec.privateData = file_.privateData;
        rec.duration = duration;
        rec.timeScale = timeScale_;
        rec.sampleSize = sampleSize_;
        // Starts at -1 so that a call which leaves the field alone cannot be mistaken for one that
        // answers a size of 0.
        rec.size = -1;
        const int32_t result = host_.Call(kCalcSize, &rec, &access_);
        *size = rec.size;
        return result;
    }
    // Trims into `to`; progress reports land in progress_, and the stop'th report answers 0.
    int32_t Trim(int32_t start, int32_t duration, bool audio, bool video, const std::string& to, int stop = -1) {
        // Held in a local of its own because the record carries just a pointer; the string has to
        // outlive the call below.
        const std::u16string destination = HostPath(to);
        TrimFileRec rec{};
        rec.privateData = file_.privateData;
        rec.start = start;
        rec.duration = duration;
        rec.keepAudio = audio ? 1 : 0;
        rec.keepVideo = video ? 1 : 0;
        rec.destinationPath = destination.c_str();
        rec.timeScale = timeScale_;
        rec.sampleSize = sampleSize_;
        // Captures nothing, so it converts to a plain function pointer; the test object comes back
        // through progressContext. The report is stored before it is counted, so stop = 3 refuses
        // the third report, and the default -1 matches no count.
        rec.progress = [](int32_t done, int32_t total, void* context) -> int32_t {
            auto* self = static_cast<FileServicesTest*>(context);
            self->progress_.push_back(done);
            EXPECT_EQ(total, 100);
            return int(self->progress_.size()) == self->stop_ ? 0 : 1;
        };
        rec.progressContext = this;
        // Reset before the call, as the callback counts in progress_ and compares with stop_ while
        // the trim runs. Reports of an earlier trim would shift the stopping point.
        progress_.clear();
        stop_ = stop;
        return host_.Call(kTrimFile, &access_, &rec);
    }
    static std::u16string HostPath(const std::string& path) { return ImporterHost::HostPath(path); }
    ClipHeader& Header() { return Data(file_)->header; }

    vel_testing::TempDir dir_;
    ImporterHost::File file_;
    std::u16string clipPath_;
    FileAccessRec access_{};
    int32_t timeScale_ = 0;
    int32_t sampleSize_ = 0;
    std::vector<int32_t> progress_;
    int stop_ = -1;
};

// The flags are switched in the plug-in's own header, so one open clip goes through each
// combination. A frame takes 100 * 50 * 4 = 20000 bytes of BGRA and 4 bytes after it; sound takes
// 4 bytes a sample; 602 bytes precede both. With pictures off, the duration counts samples instead
// of frames.
TEST_F(FileServicesTest, SizesOfTrimmedCopiesAndOfTheWholeFile) {
    Open("fake:w=100,h=50,num=10,den=1,dur=1,ch=1,sr=48000,samples=48000");
    ASSERT_EQ(+Header().frameCount, 10);
    int64_t size = 0;
    Header().hasAudio = 0;
    EXPECT_EQ(Size(10 * sampleSize_, &size), 0);
    EXPECT_EQ(size, 602 + 10 * 20004);
    Header().hasAudio = 1;
    EXPECT_EQ(Size(10 * sampleSize_, &size), 0);
    EXPECT_EQ(size, 602 + 10 * 20004 + 48000 * 4);
    Header().hasVideo = 0;
    EXPECT_EQ(Size(48000, &size), 0);
    EXPECT_EQ(size, 602 + 192000);
    // Duration 0: the clip's own file, which is none yet.
    EXPECT_EQ(Size(0, &size), 4);
    WriteText(dir_.File("clip.velv"), std::string(1234, 'c'));
    // The same request now answers the size on disk, 1234 bytes, with no regard to the header's
    // frames or samples. It failed with 4 above while clip.velv did not exist.
    EXPECT_EQ(Size(0, &size), 0);
    EXPECT_EQ(size, 1234);
}

TEST_F(FileServicesTest, TrimWritesTheHeaderTheSourcesFramesAndEachChannelsBlock) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=2,sr=1000,samples=1000");
    ASSERT_EQ(+Header().frameCount, 100);
    Header().channelLayout = 2;
    const std::string to = dir_.File("trim.bin");
    ASSERT_EQ(Trim(10, 10, true, true, to), 0);
    // Ten frames raise the report from 0 to 50 in steps of 5, and 50 is reported twice, twelve
    // reports in all. The total stays 100, though no report reaches it.
    const std::vector<int32_t> expectedProgress = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 50};
    EXPECT_EQ(progress_, expectedProgress);
    const std::string bytes = TextOf(to);
    const size_t frameBytes = 8 * 4 * 4;
    const size_t samples = 100;  // 10 frames of 10 ms at 1000 samples a second
    // In numbers: 602 + 10 * 132 + 2 * 400 = 2722 bytes.
    ASSERT_EQ(bytes.size(), 602 + 10 * (frameBytes + 4) + 2 * samples * 4);
    ClipHeader header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(+header.frameCount, 10);
    EXPECT_EQ(+header.audioSamples, int64_t(samples));
    EXPECT_EQ(+header.width, 8);
    EXPECT_EQ(+header.hasVideo, 1);
    EXPECT_EQ(+header.hasAudio, 1);
    const int64_t ticksPerFrame = Header().ticksPerFrame;
    // Frame i of the trim has to be frame 10 + i of the source, so the start offset is checked
    // along with the pixels. Frame 1, for example, begins at byte 602 + 132 = 734, and its four
    // plus signs at 862.
    for (int i = 0; i < 10; ++i) {
        const ImporterHost::Frame* frame = nullptr;
        ASSERT_EQ(host_.ImportFrame(&file_, (10 + i) * ticksPerFrame, 0, 0, kPixelFormatBgra, nullptr, &frame), 0);
        const size_t at = 602 + i * (frameBytes + 4);
        const std::vector<uint8_t> picture = frame->Packed();
        EXPECT_EQ(bytes.substr(at, frameBytes), std::string(picture.begin(), picture.end())) << "frame " << i;
        EXPECT_EQ(bytes.substr(at + frameBytes, 4), "++++");
    }
    std::vector<std::vector<float>> audio;
    // Frame 10 starts at 100 ms, which is sample 100 at 1000 samples a second. The file holds one
    // whole channel after the other: channel 0 from byte 1922, channel 1 from byte 2322.
    ASSERT_EQ(host_.ImportAudio(&file_, 100, samples, 2, &audio), 0);
    const size_t audioAt = 602 + 10 * (frameBytes + 4);
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(std::memcmp(bytes.data() + audioAt + c * samples * 4, audio[c].data(), samples * 4), 0)
            << "channel " << c;
    }

    // Sound only: no frames, the samples right after the header.
    const std::string soundOnly = dir_.File("sound.bin");
    // Without pictures, start and duration are samples: 250 samples from sample 300, not frames,
    // of which the clip has just 100.
    ASSERT_EQ(Trim(300, 250, true, false, soundOnly), 0);
    const std::string sound = TextOf(soundOnly);
    ASSERT_EQ(sound.size(), 602u + 2 * 250 * 4);
    std::memcpy(&header, sound.data(), sizeof(header));
    EXPECT_EQ(+header.hasVideo, 0);
    EXPECT_EQ(+header.frameCount, 0);
    EXPECT_EQ(+header.audioSamples, 250);
    ASSERT_EQ(host_.ImportAudio(&file_, 300, 250, 2, &audio), 0);
    // The second channel's block is the telling one: it starts 1000 bytes after the header, at
    // 1602, and would be misplaced if the channels were interleaved or the first block had another
    // length.
    EXPECT_EQ(std::memcmp(sound.data() + 602 + 250 * 4, audio[1].data(), 250 * 4), 0);
}

// A request for all 100 frames with sound and pictures takes the copying path. The text in
// clip.velv is no media at all, so finding it in the destination proves that the bytes were copied
// and not rendered from the fake clip.
TEST_F(FileServicesTest, WholeClipIsACopyOfItsFile) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=1,sr=1000,samples=1000");
    WriteText(dir_.File("clip.velv"), "the camera file");
    const std::string to = dir_.File("copy.velv");
    EXPECT_EQ(Trim(0, 100, true, true, to), 0);
    EXPECT_EQ(TextOf(to), "the camera file");
    WriteText(to, "kept");
    EXPECT_EQ(Trim(0, 100, true, true, to), 22);
    EXPECT_EQ(TextOf(to), "kept");
}

TEST_F(FileServicesTest, FailedOrStoppedTrimsLeaveNoFile) {
    Open("fake:w=8,h=4,num=100,den=1,dur=1,ch=1,sr=1000,samples=1000");
    const std::string to = dir_.File("trim.bin");
    // The clip has 100 frames and 1000 samples. 95 + 10 ends at frame 105, and 900 + 200 at sample
    // 1100, counted in samples because that case keeps sound alone. The stops fall at the third
    // report, among the frames, and at the eleventh, after the ten reports that lead up to the
    // sound.
    const struct {
        const char* name;
        int32_t start, duration;
        bool audio, video;
        int stop;
    } cases[] = {
        {"longer than the clip", 0, 101, true, true, -1},    {"past the last frame", 95, 10, false, true, -1},
        {"past the last sample", 900, 200, true, false, -1}, {"stopped at a frame", 10, 10, true, true, 3},
        {"stopped in the sound", 10, 10, true, true, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Trim(c.start, c.duration, c.audio, c.video, to, c.stop), 22);
        // symlink_status looks at the name itself, so even a dangling link left behind would count
        // as a file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(to)));
    }
    // An existing destination, or a link planted there, is left as it was.
    WriteText(to, "kept");
    const std::string link = dir_.File("link.bin");
    fs::create_symlink(to, link);
    EXPECT_EQ(Trim(10, 10, true, true, to), 22);
    EXPECT_EQ(Trim(10, 10, true, true, link), 22);
    EXPECT_EQ(TextOf(to), "kept");
    // A write that fails part way: a file-size limit below what the trim needs.
    fs::remove(to);
    // The trim needs 602 + 10 * 132 + 400 = 2322 bytes, so a limit of 1000 lets the header and
    // some frames through before a write fails. SIGXFSZ is ignored because its default action
    // would end the test process; ignored, the write returns an error. Only the soft limit drops,
    // so it can be raised again.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int32_t result = Trim(10, 10, true, true, to);
    // The limit holds for the whole process, so it is lifted before any check can print or write.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(result, 22);
    EXPECT_FALSE(fs::exists(to));
}

// Needs no open clip: saving and deleting work from the paths in their records alone. The steps
// build on each other: a is copied to b, then moved to c, which leaves the name a free for the
// later moves.
TEST(FileServices, SaveMovesOrCopiesAndDeleteRemoves) {
    ImporterHost host;
    std::string error;
    ASSERT_TRUE(host.Load(IMPORTER_PLUGIN, &error)) << error;
    vel_testing::TempDir dir;
    auto save = [&](const std::string& from, const std::string& to, bool move) {
        const std::u16string source = ImporterHost::HostPath(from);
        const std::u16string destination = ImporterHost::HostPath(to);
        SaveFileRec rec{};
        rec.sourcePath = source.c_str();
        rec.destinationPath = destination.c_str();
        rec.move = move ? 1 : 0;
        return host.Call(kSaveFile, &rec, nullptr);
    };
    auto remove = [&](const std::string& path) {
        const std::u16string hostPath = ImporterHost::HostPath(path);
        DeleteFileRec rec{};
        rec.path = hostPath.c_str();
        return host.Call(kDeleteFile, &rec, nullptr);
    };
    const std::string a = dir.File("a.velv");
    const std::string b = dir.File("b.velv");
    const std::string c = dir.File("c.velv");
    WriteText(a, "clip a");
    EXPECT_EQ(save(a, b, false), 0);
    EXPECT_EQ(TextOf(b), "clip a");
    EXPECT_EQ(TextOf(a), "clip a");
    EXPECT_EQ(save(a, b, false), 14) << "copy onto an existing file";
    EXPECT_EQ(save(a, c, true), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(TextOf(c), "clip a");
    EXPECT_EQ(save(c, b, true), 14) << "move onto an existing file";
    // A refused move must not cost the source: c is still there after b stood in its way.
    EXPECT_EQ(TextOf(c), "clip a");
    EXPECT_EQ(save(dir.File("missing.velv"), a, true), 14);
    // Across file systems: copied, then the source removed.
    const std::string shm = "/dev/shm/vel-importer-move-" + std::to_string(getpid());
    // /dev/shm is a file system in memory, and a rename cannot cross from it to one on disk. The
    // process id in the name keeps parallel runs apart.
    WriteText(shm, "from memory");
    EXPECT_EQ(save(shm, a, true), 0);
    EXPECT_FALSE(fs::exists(shm));
    EXPECT_EQ(TextOf(a), "from memory");

    EXPECT_EQ(remove(a), 0);
    EXPECT_FALSE(fs::exists(a));
    // The file is gone by now, so the second request answers 15 and not success.
    EXPECT_EQ(remove(a), 15);
}

}  // namespace
}  // namespace vel_testing
