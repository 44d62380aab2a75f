// Exports a camera file, or the two per-lens files of one recording, as a stitched equirectangular
// MP4 through the product's export job and GPU stitching. Prints the job's progress at each whole
// percent it reports, then the result. Writes beside OUT under a temporary name that becomes OUT
// only when the job finished.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include <QGuiApplication>

#include "Core/AppContext.h"
#include "Core/private/qt/qtPlatform.h"
#include "Gfx/OffscreenEnv.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "knife/MachineBudget.h"
#include "project/StabilizerFactory.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "InputCheck.h"
#include "ToolOutput.h"
#include "av_toolbox/video_frame_pool.h"
#include "editor2/MediaSample.h"
#include "exporter/exporter/RenderExporter.h"

namespace {

// What the command line asked for. Zero in fps, width, height or bitrateKbps, and -1 in end, mean
// "not given": Export then takes the value from the file or works it out. start and end are
// milliseconds in the clip.
struct Options {
    std::vector<std::string> files;
    std::string out;
    int64_t start = 0;
    int64_t end = -1;
    int fps = 0;
    int width = 0;
    int height = 0;
    bool h265 = false;
    int bitrateKbps = 0;
    bool stabilize = true;
};

// The whole text has to be a number: "12x" stops after 2 of 3 characters and is refused. Empty
// text and values beyond 64 bits make stoll throw, which ends as false too.
bool ParseInt(const std::string& text, int64_t& value) {
    try {
        size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Empty on success, otherwise the reason.
std::string ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as a number. The bounds test comes first, so i moves on only
        // when there is an argument to read.
        auto value = [&](int64_t& out) { return i + 1 < argc && ParseInt(argv[++i], out); };
        int64_t v = 0;
        if (arg == "--out") {
            if (i + 1 >= argc) return "--out needs a path";
            o.out = argv[++i];
        } else if (arg == "--start") {
            if (!value(o.start) || o.start < 0) return "--start needs milliseconds >= 0";
        } else if (arg == "--end") {
            if (!value(o.end) || o.end <= 0) return "--end needs milliseconds > 0";
        } else if (arg == "--fps") {
            if (!value(v) || v <= 0 || v > 240) return "--fps needs a rate from 1 to 240";
            o.fps = static_cast<int>(v);
        } else if (arg == "--size") {
            if (i + 1 >= argc) return "--size needs WxH";
            const std::string s = argv[++i];
            const size_t x = s.find('x');
            int64_t w = 0, h = 0;
            // "1920x960" splits at index 4 into 1920 and 960. A second x, as in "1920x960x2",
            // fails because "960x2" is not wholly a number. Both sides must be even because
            // YUV420P halves the chroma planes each way.
            if (x == std::string::npos || !ParseInt(s.substr(0, x), w) || !ParseInt(s.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192 || w % 2 || h % 2) {
                return "--size needs WxH, even, from 16 to 8192";
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--codec") {
            if (i + 1 >= argc) return "--codec needs h264 or h265";
            const std::string c = argv[++i];
            if (c != "h264" && c != "h265") return "--codec needs h264 or h265";
            o.h265 = c == "h265";
        } else if (arg == "--bitrate") {
            // The upper limit also keeps the later conversion to bit/s inside an int: 1000000
            // kbit/s becomes 1000000000.
            if (!value(v) || v <= 0 || v > 1000000) return "--bitrate needs kbit/s from 1 to 1000000";
            o.bitrateKbps = static_cast<int>(v);
        } else if (arg == "--no-stabilize") {
            o.stabilize = false;
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown option " + arg;
        } else {
            o.files.push_back(arg);
        }
    }
    // Counts the names as typed, before a single one may grow into a pair. After that step the
    // size of files tells Export which layout it has: one merged file, or one file per lens.
    if (o.files.empty() || o.files.size() > 2) return "give one camera file or the two per-lens files";
    // One file of a per-lens recording stands for the recording, as in the studio.
    if (o.files.size() == 1) o.files = vel_testing::RecordingFiles(o.files[0]);
    if (o.out.empty()) return "--out is missing";
    // An end left at -1 skips this test, as the file's length is not known yet.
    if (o.end >= 0 && o.end <= o.start) return "--end must be after --start";
    return "";
}

// Renders each unit of the clip on the export's render thread: the GL environment, the stitching
// model and the offscreen pass are made there on first use and destroyed there at the clip's end.
class StitchRender : public vel::FrameRender {
public:
    // Runs on the main thread and so touches no GL; it only keeps the settings and sets up the
    // frame pool. A null stabilizer means the picture is stitched without stabilisation.
    StitchRender(kelrender::RenderModelType type, std::shared_ptr<kelrender::Stabilizer> stabilizer, int width,
                 int height)
        : type_(std::move(type)),
          stabilizer_(std::move(stabilizer)),
          width_(width),
          height_(height),
          framePool_(width, height, AV_PIX_FMT_YUV420P, 32) {}

    int Prepare() override { return 0; }
    bool UpdateDiscardUnit(std::shared_ptr<vel::MediaUnit>&, double, double) override { return true; }

    // Loads one unit: its samples are queued at the source, the source is polled until it has them
    // ready, and the resulting frame group goes to the offscreen pass for SubmitUnit to draw.
    // False means no GL, an empty unit, no picture within 10 seconds, or no frame group.
    bool UpdateUnit(std::shared_ptr<vel::MediaUnit>& unit) override {
        if (!EnsureGl() || unit->samples.empty()) return false;
        source_->QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(unit->samples));
        // The limit keeps a source that never becomes ready from hanging the export. The steady
        // clock is used so that a change of the system time can't shorten or stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!source_->CheckUpdate()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        source_->Update();
        if (!source_->GetRenderFrameGroup()) return false;
        offscreen_->UpdateFrameGroup(source_->GetRenderFrameGroup());
        return true;
    }

    // As the studio's export draws: the read-back waits until the next unit has loaded.
    bool RendersInTwoSteps() const override { return true; }
    // First of the two steps: it only issues the drawing. The pixels are fetched by TakeSubmitted.
    std::shared_ptr<vel::Error> SubmitUnit(int64_t) override {
        if (!EnsureGl()) return vel::NewError(-1, "vel_export", "no offscreen GL context");
        offscreen_->Draw();
        return nullptr;
    }
    std::shared_ptr<vel::Error> TakeSubmitted(std::shared_ptr<vel::MediaSample>& frame) override {
        auto sample = std::make_shared<vel::MediaSample>(framePool_.Get());
        // offscreen_ is null until EnsureGl has succeeded and again after Release, so it is tested
        // before the read-back.
        if (!offscreen_ || !offscreen_->ReadBack(sample)) {
            return vel::NewError(-2, "vel_export", "picture read-back failed");
        }
        frame = sample;
        return nullptr;
    }

    // Nothing is drawn for inserts: no error is returned and the frame is left as it came.
    std::shared_ptr<vel::Error> RenderInsertUnit(int64_t, std::shared_ptr<vel::MediaSample>&) override {
        return nullptr;
    }
    std::shared_ptr<vel::MediaSample> RenderInsertFrame(const std::shared_ptr<vel::MediaSample>&) override {
        return nullptr;
    }

    // On the render thread, when the clip ends: GL objects go with the context that made them.
    void Release() {
        // The source, the offscreen pass and the model go first and env_ last, because env_ owns
        // the context they were made in. Calling this before any set-up, or twice, does nothing. A
        // later EnsureGl would build everything anew.
        if (source_) source_->ReleaseResources();
        source_.reset();
        offscreen_.reset();
        model_.reset();
        env_.reset();
    }

private:
    bool EnsureGl() {
        // env_ is kept even when it turned out invalid, so a failed set-up is not tried again for
        // each unit; every later call just answers false. A true answer means that model_,
        // offscreen_ and source_ exist.
        if (env_) return env_->IsValid();
        env_ = std::make_unique<Oryol::OffscreenEnv>();
        if (!env_->IsValid()) return false;
        model_ = std::make_shared<kelrender::PlaneStitchingRenderModel>(type_);
        if (stabilizer_) {
            model_->SetStabilizer(stabilizer_);
            model_->SetStabilizationEnabled(true);
        }
        offscreen_ = std::make_unique<kelrender::OffscreenRender>(width_, height_, true);
        // The offscreen pass and the source below both get env_'s app context, so they work in the
        // same GL context and must not outlive env_.
        offscreen_->Init(env_->appContext, nullptr);
        offscreen_->SetRootRenderModel(model_);
        source_ = std::make_unique<kelrender::SequenceSource>(0);
        source_->appContext = env_->appContext;
        source_->SetCpuConversion(true);
        source_->SetKeepsDrawnPicture(true);
        source_->SetDeferredUpload(true);
        source_->Prepare();
        return true;
    }

    kelrender::RenderModelType type_;
    std::shared_ptr<kelrender::Stabilizer> stabilizer_;
    int width_;
    int height_;
    vel::VideoFramePool framePool_;
    // Keep env_ declared ahead of the three members below. Members are destroyed in reverse order,
    // so if Release never ran, the GL objects still go before their context.
    std::unique_ptr<Oryol::OffscreenEnv> env_;
    std::shared_ptr<kelrender::PlaneStitchingRenderModel> model_;
    std::unique_ptr<kelrender::OffscreenRender> offscreen_;
    std::unique_ptr<kelrender::SequenceSource> source_;
};

const char kUsage[] =
    "usage: vel_export INPUT... --out OUT.mp4 [--start MS --end MS] [--fps N] [--size WxH] [--codec h264|h265]\n"
    "                  [--bitrate KBPS] [--no-stabilize]\n"
    "Exports a camera file, or the two per-lens files of one recording, as a stitched equirectangular MP4.\n";

// Set by Ctrl-C; the main thread cancels the job (cancel is not safe inside a signal handler).
volatile std::sig_atomic_t g_interrupted = 0;

// Sets the flag and notifies nobody, so the wait loop in Export sees it only when its 50 ms
// timeout makes it look again.
void OnInterrupt(int) { g_interrupted = 1; }

// Hands back the exit code, so that a caller can print its one line and leave with a single
// return.
int Fail(const std::string& message) {
    std::fprintf(vel_testing::g_err, "vel_export: %s\n", message.c_str());
    std::fflush(vel_testing::g_err);
    return 1;
}

const char kOutOfMemory[] = "memory ran out";

// The export of main; `temp` is the partial output once it is named.
int Export(int argc, char** argv, std::filesystem::path& temp) {
    if (vel_testing::AsksForHelp(argc, argv)) return vel_testing::PrintUsage(kUsage);
    vel_testing::QuietProductLog();
    Options o;
    const std::string bad = ParseArgs(argc, argv, o);
    if (!bad.empty()) return Fail(bad);
    for (const std::string& file : o.files) {
        // Tested before the trial open because on Linux a directory can be opened for reading too,
        // and would pass it.
        if (!std::filesystem::is_regular_file(file)) return Fail("no such file: " + file);
        const std::string unreadable = vel_testing::UnreadableFile(file);
        if (!unreadable.empty()) return Fail(unreadable);
    }

    if (const char* why = vel_testing::MissingDisplay()) return Fail(why);
    // Before any thread starts: under an address-space limit idle arenas would take its room.
    knife::FitAllocatorToAddressSpace(knife::MachineBudget::Current());
    // The engine's offscreen surfaces come from the GUI thread.
    Oryol::PlatformPreSetup();
    QGuiApplication app(argc, argv);
    Oryol::PlatformSetup();

    // The first file speaks for the recording: camera data, frame rate, duration, size and motion
    // data are all read from it. A second file is only checked to load as a video.
    kelrender::VideoAsset asset(o.files[0]);
    if (!asset.Load(kelrender::Asset::kTrailerMask)) return Fail("not a video: " + o.files[0]);
    const std::string damaged = vel_testing::CameraDataLine(o.files[0], kelrender::Source::ReadCameraData(asset));
    if (!damaged.empty()) return Fail(damaged);
    if (o.files.size() == 2) {
        kelrender::VideoAsset second(o.files[1]);
        if (!second.Load(kelrender::Asset::kMetadata)) return Fail("not a video: " + o.files[1]);
    }
    const kelrender::ImageLayout layout =
        o.files.size() == 2 ? kelrender::ImageLayout::RESPECTIVE_2_IMAGES : kelrender::ImageLayout::HORIZONTAL_MERGED;
    kelrender::RenderModelType requested(kelrender::RenderModelType::PLANE_STITCHING);
    requested.SetImageLayout(layout);
    requested.SetDynamicVertex(o.stabilize);
    const kelrender::RenderModelType type = kelrender::Source::ResolveRenderModelType(asset, requested);
    // The type asked for is only a request. When the file can't be stitched, another type comes
    // back, and the export stops here instead of writing an unstitched picture.
    if (type.GetType() != kelrender::RenderModelType::PLANE_STITCHING) {
        return Fail("not a camera file with a lens offset: " + o.files[0]);
    }
    if (o.files.size() == 1) {
        const std::string missing =
            vel_testing::MissingOtherLens(o.files[0], asset.GetWidth(), asset.GetHeight(), !asset.GetOffset().empty());
        if (!missing.empty()) return Fail(missing);
    }
    std::shared_ptr<kelrender::Stabilizer> stabilizer;
    // The studio's stabiliser of the file, with the camera's gyro delay and sweep.
    if (o.stabilize) {
        // A null stabiliser does not end the export: the clip is then written unstabilised. The
        // note below only tells the user why.
        stabilizer = studio::StabilizerFactory::instance()->Resolve(&asset);
        const std::string note = vel_testing::MotionDataNote("vel_export", o.files[0], stabilizer != nullptr,
                                                             asset.GyroDataFault(), asset.GyroDataGaps());
        if (!note.empty()) {
            std::fprintf(vel_testing::g_err, "%s\n", note.c_str());
            std::fflush(vel_testing::g_err);
        }
    }

    const double sourceFps = asset.GetFrameRate();
    const int64_t durationMs = static_cast<int64_t>(asset.GetDurationSeconds() * 1000.0);
    // Written as a negation so that a NaN frame rate is refused along with zero and negative ones.
    if (durationMs <= 0 || !(sourceFps > 0)) return Fail("no video stream: " + o.files[0]);
    if (o.start >= durationMs) return Fail("--start is past the end of the file");
    // An end past the file is cut to its length: --end 15000 on a 10000 ms clip gives 10000. As
    // start is below both the given end and the duration, the range is never empty.
    const int64_t end = o.end < 0 ? durationMs : std::min(o.end, durationMs);

    auto info = std::make_shared<vel::ExporterInfo>();
    // Two 2880x2880 lens files give a width of 5760, the same as one merged 5760x2880 file. The
    // height defaults to half the width, the 2:1 shape of an equirectangular picture. Both are
    // rounded down to even: a width of 5762 gives 2881, then 2880.
    info->width = o.width ? o.width : asset.GetWidth() * (o.files.size() == 2 ? 2 : 1);
    info->width -= info->width % 2;
    info->height = o.height ? o.height : info->width / 2;
    info->height -= info->height % 2;
    info->fps = o.fps ? o.fps : static_cast<int>(sourceFps + 0.5);
    // The whole number in fps loses the fraction (29.97 becomes 30), so the source's own rate goes
    // along as a rational, here 2997/100. With --fps it stays unset and the whole number stands.
    if (!o.fps) {
        AVRational rate = av_d2q(sourceFps, 100000);
        info->frameRate = std::make_shared<AVRational>(rate);
    }
    // About 0.1 bit per pixel and frame.
    info->videoBitrate =
        o.bitrateKbps ? o.bitrateKbps * 1000 : static_cast<int>(0.1 * info->width * info->height * info->fps);
    info->sphericalMetadata = true;
    info->softwareDecoding = true;
    info->softwareEncoding = true;
    // The sound as the studio's export gives it: a clip without any keeps a silent track.
    if (asset.GetCamera()) info->model = std::make_shared<std::string>(asset.GetCamera()->GetName());
    // The machine's budget, as the studio's export takes it.
    const knife::MachineBudget budget = knife::MachineBudget::Current();
    info->renderQueueLength = budget.ExportQueueLength(info->width, info->height);
    info->writerQueueLength = info->renderQueueLength;
    std::fprintf(vel_testing::g_out, "budget %d cores %lld bytes encoder-threads %d queue %d\n", budget.Cores(),
                 static_cast<long long>(budget.AvailableBytes()), budget.EncoderThreads(info->width, info->height),
                 info->renderQueueLength);

    const std::filesystem::path outPath(o.out);
    // For /tmp/a.mp4 and process 123 this is /tmp/.a.mp4.part123.mp4. The same directory lets the
    // final rename stay on one file system, and the process number keeps two runs with the same
    // output apart. Setting temp here also lets main delete the file after an exception.
    temp = outPath.parent_path() / ("." + outPath.filename().string() + ".part" + std::to_string(getpid()) + ".mp4");
    info->outputPath = temp.string();

    std::vector<std::shared_ptr<vel::ExporterFileClip>> clips{
        std::make_shared<vel::ExporterFileClip>(o.files, o.start, end, std::vector<vel::SpeedSegment>{})};
    auto render = std::make_shared<StitchRender>(type, stabilizer, info->width, info->height);
    auto job =
        std::make_shared<vel::RenderExporter>(clips, std::vector<std::shared_ptr<vel::ExporterFileClip>>{}, 0.0, info);

    // Guards ended, endState, endError and progress, which the job's callbacks write and the loop
    // below reads.
    std::mutex mutex;
    std::condition_variable endedCv;
    bool ended = false;
    vel::Exporter::State endState = vel::Exporter::kError;
    std::shared_ptr<vel::Error> endError;
    double progress = 0;
    // Any call counts as the end of the job, whatever the state; which state it was is sorted out
    // after the loop.
    job->stateCallback = [&](vel::Exporter::State state, const std::shared_ptr<vel::Error>& error) {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        endState = state;
        endError = error;
        endedCv.notify_all();
    };
    // Wakes the loop at each step, but the wait's condition lets it through only when a new whole
    // percent is reached.
    job->progressCallback = [&](double x) {
        std::lock_guard<std::mutex> lock(mutex);
        progress = x;
        endedCv.notify_all();
    };
    job->setRenderSetupCallback([&](int, std::shared_ptr<vel::FrameRender>& r) {
        r = render;
        return true;
    });
    job->setClipFinishedCallback([&](int) {
        render->Release();
        return true;
    });
    job->setPixelFormatCallback([](AVPixelFormat& format) { format = AV_PIX_FMT_YUV420P; });
    // The codec is set only for h265; otherwise the job's own choice stays.
    job->setVideoInputSettingsCallback([&](vel::InputSettings& settings) {
        if (o.h265) settings[vel::InputSettingKey::kCodecID] = AV_CODEC_ID_HEVC;
    });

    // Stays installed to the end, so that Ctrl-C never leaves the temporary file behind.
    std::signal(SIGINT, OnInterrupt);
    // The job settles the rate on its own thread; the progress lines take it from the same settings.
    vel::ExportVideoRate rate;
    const double fps = vel::ResolveExportVideoRate(*info, rate) ? info->fps : rate.fps;
    const auto started = std::chrono::steady_clock::now();
    job->start();
    {
        std::unique_lock<std::mutex> lock(mutex);
        double lastProgress = 0;
        auto lastTime = started;
        bool cancelled = false;
        // A line for each whole percent the job reports, and the last one it reported at its end.
        int percentShown = 0;
        // The small addition makes up for rounding in binary fractions: 0.29 * 100 comes out just
        // under 29 and would be floored to 28. Like the other lambdas here it reads progress, so
        // the mutex must be held.
        const auto percent = [&] { return int(std::floor(progress * 100.0 + 1e-6)); };
        const auto report = [&] {
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - lastTime).count();
            // Progress is a share of the exported range, so it converts to frames through the
            // range's length. From 0.10 to 0.11 of 10000 ms at 30 fps is 3 frames; in 0.05 s that
            // prints as 60 fps.
            const double frames = (progress - lastProgress) * (end - o.start) / 1000.0 * fps;
            std::fprintf(vel_testing::g_out, "progress %.1f%% fps %.1f\n", progress * 100.0,
                         seconds > 0 ? frames / seconds : 0.0);
            std::fflush(vel_testing::g_out);
            lastProgress = progress;
            lastTime = now;
            percentShown = percent();
        };
        const auto nextPercent = [&] { return percent() > percentShown; };
        for (;;) {
            // The timeout is needed for Ctrl-C, which notifies nobody. Testing cancelled as well
            // matters after the cancel: the flag stays set, and without that test the wait would
            // return at once and the loop would spin until the job ends.
            endedCv.wait_for(lock, std::chrono::milliseconds(50),
                             [&] { return ended || nextPercent() || (g_interrupted && !cancelled); });
            if (ended) break;
            if (g_interrupted && !cancelled) {
                cancelled = true;
                // The callbacks take this mutex, so it is let go during the call; a cancel that
                // waits for them or calls them would otherwise deadlock. The loop then goes on
                // waiting until the job reports its end.
                lock.unlock();
                job->cancel();
                lock.lock();
                continue;
            }
            if (nextPercent()) report();
        }
        // Shows progress made since the last line, which a final step of less than a whole percent
        // would otherwise leave out.
        if (endState == vel::Exporter::kFinished && progress > lastProgress) report();
    }
    // The job is declared before the mutex and the values its callbacks hold by reference, so
    // leaving the scope would destroy those first. Letting it go here ends it while they still
    // exist, and before the file is renamed or removed.
    job->Release();
    job.reset();

    std::error_code ec;
    if (endState == vel::Exporter::kFinished) {
        // On POSIX the rename replaces an existing output in one step, so the name holds either
        // the old file or the complete new one.
        std::filesystem::rename(temp, outPath, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            return Fail("cannot rename the output to " + o.out);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(vel_testing::g_out, "finished %s in %.2f s\n", o.out.c_str(), seconds);
        return 0;
    }
    // The error code is ignored: a job that failed early may not have created the file.
    std::filesystem::remove(temp, ec);
    if (endState == vel::Exporter::kCancelled) {
        std::fprintf(vel_testing::g_out, "cancelled\n");
        return 1;
    }
    if (vel::IsOutOfMemory(endError)) return Fail(std::string(kOutOfMemory) + ": " + endError->desc);
    return Fail("export failed: " + (endError ? std::string(endError->domain ? endError->domain : "") + " " +
                                                    std::to_string(endError->code) + " " + endError->desc
                                              : std::string("unknown error")));
}

}  // namespace

int main(int argc, char** argv) {
    // Lives outside the try block, so that the name is still known after Export has been left by
    // an exception.
    std::filesystem::path temp;
    // Memory that ran out outside the job (the GL set-up, the job's own threads) is the same error.
    std::shared_ptr<vel::Error> failure;
    try {
        return Export(argc, argv, temp);
    } catch (...) {
        failure = vel::ErrorOfException(std::current_exception(), "vel_export");
    }
    std::error_code ec;
    // An empty name means the exception came before the output was named, so there is nothing to
    // delete.
    if (!temp.empty()) std::filesystem::remove(temp, ec);
    return Fail(vel::IsOutOfMemory(failure) ? std::string(kOutOfMemory) + ": " + failure->desc : failure->desc);
}
