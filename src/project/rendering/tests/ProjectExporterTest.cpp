/*
 * Runs real exports of short test clips through ProjectExporter and checks how the job ended, what
 * it wrote and which models it drew with. The fixture fills a project and its export parameters,
 * builds the exporter on them and can hook the render's frame allocator to note model, stabiliser
 * and camera pose while frames are drawn. Each test calls Start and then Stop, and reads the notes
 * and the end state after both. Where the output matters, the file is probed with ffprobe or
 * decoded, and its frames are compared by PSNR with reference renders or with the scene cast from
 * the footage generator.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <iostream>
#include <atomic>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "LogCapture.h"
#include "ProjectFootage.h"
#include "RunProcess.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderModel/SphereRenderModel.h"
#include "RenderingTestSupport.h"
#include "Source/VideoAsset.h"
#include "av_toolbox/frame_util.h"
#include "exporter/util/ExporterInfo.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/model/ProjectEditor.h"
#include "project/model/KeyFrameAnimation.h"
#include "project/rendering/ExporterRenderDelegate.h"
#include "project/rendering/ProjectExporter.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"

namespace {

// Against the scene ray-cast at the pose, about 30 dB: the source is a 768 x 384 JPEG-compressed
// clip and the small export halves its chroma.
constexpr double kKeyframeTruthPsnr = 27.0;

using studio::ProjectExporter;
using vel_testing::Footage;
using vel_testing::FootageFiles;

// How the job ended, filled by the slot that Exporter() connects. A state of -1 means that no end
// was reported.
struct Ended {
    std::atomic<bool> done{false};
    int state = -1;
    int code = 0;
    QString desc;
};

// Values taken from ffprobe's report. A key missing from the report leaves its string empty or its
// number 0, so a comparison with a real value fails.
struct Probe {
    QString codec, rate, creation;
    int width = 0, height = 0, frames = 0;
};

// Has ffprobe count the frames of the first video stream by reading them, so the number comes from
// the stream and not from a header. The output format drops the section wrappers and leaves plain
// key=value lines. A time-out is recorded as a failure, but the parsing still runs on whatever was
// printed.
Probe ProbeVideo(const QString& path) {
    const vel_testing::ProcessResult ffprobe =
        vel_testing::RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                 "stream=codec_name,width,height,r_frame_rate,nb_read_frames:format_tags=creation_time",
                                 "-of", "default=nw=1", path.toStdString()},
                                std::chrono::seconds(60));
    EXPECT_FALSE(ffprobe.timedOut) << ffprobe.describe();
    Probe probe;
    for (const QString& line : QString::fromStdString(ffprobe.out).split('\n')) {
        const QString key = line.section('=', 0, 0);
        // Everything after the first '=' is the value, so a value with '=' in it stays whole:
        // "r_frame_rate=30/1" gives "r_frame_rate" and "30/1".
        const QString value = line.section('=', 1);
        if (key == "codec_name") probe.codec = value;
        if (key == "width") probe.width = value.toInt();
        if (key == "height") probe.height = value.toInt();
        if (key == "r_frame_rate") probe.rate = value;
        if (key == "nb_read_frames") probe.frames = value.toInt();
        // ffprobe prints container tags with a "TAG:" prefix, unlike the stream's fields.
        if (key == "TAG:creation_time") probe.creation = value;
    }
    return probe;
}

// Holds the project and what the slots and the allocator hook write. Both capture the fixture by
// pointer, so an exporter has to be destroyed before it; as a local of the test body it is.
class ProjectExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = std::make_shared<studio::Project>();
        editor = std::make_shared<studio::ProjectEditor>(project);
        // The workspace settings are one instance for the whole process, so each test begins with
        // software encoding whatever ran before it.
        studio::WorkspaceSettings::instance()->setHardwareEncodingExport(false);
    }

    // A software export of the files' whole range (or the trim range) at 30 fps.
    std::shared_ptr<PersistentExportParam> Task(const std::vector<std::string>& files, const QString& name, int width,
                                                int height, int64_t trimIn = 0, int64_t trimOut = 0) {
        // The range is in milliseconds. The clip goes into the fixture's current project, which
        // Exporter() later renders, so Task has to run before the exporter starts.
        EXPECT_TRUE(editor->AddVideoClip(files, trimIn, trimOut, -1));
        auto params = std::make_shared<PersistentExportParam>();
        params->sourceFile = QString::fromStdString(files.front());
        params->offset =
            QString::fromStdString(studio::MetadataCache::instance()->resolveMetadata(params->sourceFile).offset);
        params->stabilization = true;
        // Milliseconds become seconds here: a trimIn of 500 is a trimStart of 0.5.
        params->trimStart = float(trimIn) / 1000.0f;
        params->destFile = vel_testing::TempFolder("export") + "/" + name;
        auto info = std::make_shared<vel::ExporterInfo>();
        info->outputPath = params->destFile.toStdString();
        info->width = width;
        info->height = height;
        // A generous rate for pictures of at most 768 x 384, so that little of the PSNR difference
        // comes from the encoder.
        info->videoBitrate = 40000000;
        info->sphericalMetadata = true;
        info->softwareDecoding = true;
        info->softwareEncoding = true;
        // 30000/1000 is 30 frames a second; ffprobe reports it reduced, as 30/1.
        info->frameRate = std::make_shared<AVRational>(AVRational{30000, 1000});
        params->exporterInfo = info;
        return params;
    }
    // Builds the job on the fixture's project and keeps its end in the fixture. A test that swaps
    // the project must do so before this call.
    std::unique_ptr<ProjectExporter> Exporter(const std::shared_ptr<PersistentExportParam>& params) {
        auto exporter = std::make_unique<ProjectExporter>(project, params);
        // The direct connection runs the slot in the thread that emits the signal, so the result
        // arrives without an event loop, which the tests do not run while Start works.
        QObject::connect(
            exporter.get(), &ProjectExporter::exportFinished, exporter.get(),
            [this](vel::Exporter::State state, int code, QString desc) {
                ended.state = state;
                ended.code = code;
                ended.desc = desc;
                // Set last: the atomic store publishes the plain fields written before it.
                ended.done = true;
            },
            Qt::DirectConnection);
        return exporter;
    }
    // Records the model set-up of every rendered frame through the frame allocation.
    void Record(ProjectExporter& exporter) {
        // The allocator is the render's own member: a shared pointer to the render in it would keep
        // the render, and the project it holds, alive for good.
        studio::ProjectExportRender* render = exporter.GetFrameRender().get();
        // Called when the render needs a frame to draw into, which makes it a view of the model
        // state of that frame. A format is noted on every call, a type only with a root model and
        // a pose only with a sphere model, so the lengths of the lists tell how many frames were
        // drawn which way. Install it before Start.
        render->frameAllocator = [this, render](int width, int height, int format) {
            std::lock_guard<std::mutex> lock(mutex);
            auto delegate = render->GetDelegate();
            auto root = delegate ? delegate->GetRootModel() : nullptr;
            if (root) types.push_back(root->GetRenderModelType());
            auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(root.get());
            // Overwritten on each call, so after the export it holds the last frame's stabiliser,
            // or null if stabilisation was off for that frame.
            stabilizer = feature && feature->GetStabilizerSetting().enabled ? feature->GetStabilizerSetting().stabilizer
                                                                            : nullptr;
            auto sphere = delegate ? delegate->GetSphereModel() : nullptr;
            if (sphere) {
                kelrender::ICameraController& controller = *sphere->GetCameraController();
                // The controller is locked while the pose is copied, so that its values belong
                // together. Element 3 of the pose is the field of view.
                controller.Lock();
                poses.push_back(controller.GetPose());
                fovs.push_back(std::get<3>(poses.back()));
                controller.Unlock();
            }
            formats.push_back(format);
            return vel::NewVideoAVFrame(width, height, format, 32);
        };
    }

    std::shared_ptr<studio::Project> project;
    std::shared_ptr<studio::ProjectEditor> editor;
    Ended ended;
    // Guards the lists below against the rendering thread. The tests read them without it, after
    // Stop.
    std::mutex mutex;
    std::vector<kelrender::RenderModelType> types;
    std::shared_ptr<kelrender::Stabilizer> stabilizer;
    std::vector<float> fovs;
    std::vector<kelrender::CameraTransform> poses;
    std::vector<int> formats;
};

TEST_F(ProjectExporterTest, ExportsAnMp4WhoseFramesAreTheCoreRendersOfTheirSourceFrames) {
    const std::vector<std::string> files = FootageFiles("video");
    auto params = Task(files, "stitched.mp4", 768, 384);
    auto exporter = Exporter(params);
    // The hook must be in place before Start, or the first frames go unnoted.
    Record(*exporter);
    std::vector<double> progress;
    QObject::connect(
        exporter.get(), &ProjectExporter::progressChanged, exporter.get(),
        [&](double value) { progress.push_back(value); }, Qt::DirectConnection);
    // One second of slack below the start, for a clock read and a time tag that are not taken at
    // the same instant.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The log is captured only around Start, so the CUDA line checked below was written by this
    // export.
    const vel_testing::Logged logged = vel_testing::CaptureLog([&] { exporter->Start(); });
    exporter->Stop();
    ASSERT_EQ(ended.state, vel::Exporter::kFinished) << ended.desc.toStdString();
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.desc, "Finished");
    EXPECT_TRUE(logged.Has("disable cuda accel context ~~~~"));
    ASSERT_FALSE(progress.empty());
    EXPECT_NEAR(progress.back(), 1.0, 1e-6);

    const Probe probe = ProbeVideo(params->destFile);
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.width, 768);
    EXPECT_EQ(probe.height, 384);
    EXPECT_EQ(probe.rate, "30/1");
    // One second of footage at 30 frames a second.
    EXPECT_EQ(probe.frames, 30);
    // The camera file carries no container time: the local time of the export.
    const QDateTime written = QDateTime::fromString(probe.creation.left(19), Qt::ISODate);
    // The first 19 characters are the date and time to the second, "2025-03-04T05:06:07" for
    // instance. Cutting the zone suffix makes Qt read them as local time.
    ASSERT_TRUE(written.isValid()) << probe.creation.toStdString();
    // The tag has whole seconds here, so the lower bound loses its milliseconds too: a start noted
    // as 12:00:04.700 allows 12:00:04.
    EXPECT_GE(written, before.addMSecs(-before.time().msec()));
    EXPECT_LE(written, QDateTime::currentDateTime().addSecs(1));

    ASSERT_FALSE(types.empty());
    ASSERT_TRUE(stabilizer);
    EXPECT_EQ(types.front().GetType(), kelrender::RenderModelType::PLANE_STITCHING);
    const std::vector<QImage> frames =
        vel_testing::DecodeFrames(params->destFile, vel_testing::TempFolder("export/frames"));
    ASSERT_EQ(frames.size(), 30u);
    // Frames from the inside of the clip, so that k - 1 and k + 1 also exist.
    for (int k : {3, 14, 25}) {
        auto reference = [&](int index) {
            // The frame's time is truncated to whole milliseconds: frame 14 is rendered at 14 *
            // 1000 / 30 = 466 ms. Model and stabiliser are the ones the export itself used, so the
            // comparison isolates timing, read-back and encoding.
            return vel_testing::RenderReference(files, int64_t(index) * 1000 / 30, types.front(), stabilizer, 768, 384);
        };
        const double own = vel_testing::Psnr(frames[size_t(k)], reference(k));
        EXPECT_GE(own, 38.0) << k;
        // The floor alone might be met by a neighbouring frame in slow footage. Beating both
        // neighbours shows that the export is not one frame early or late.
        EXPECT_GT(own, vel_testing::Psnr(frames[size_t(k)], reference(k - 1))) << k;
        EXPECT_GT(own, vel_testing::Psnr(frames[size_t(k)], reference(k + 1))) << k;
    }
}

// Each export draws with a stabiliser of its own, with its own lock: one without the direction
// lock draws unlocked after one with it, and the file's stabiliser keeps its mode.
TEST_F(ProjectExporterTest, DirectionLockIsEachExportsOwn) {
    const std::vector<std::string> files = FootageFiles("video");
    // Locked, unlocked and locked again covers a change of the lock in both directions within one
    // process.
    for (bool lock : {true, false, true}) {
        SCOPED_TRACE(lock ? "locked" : "unlocked");
        // A new project for each round; otherwise the clip would join the one from the round
        // before.
        project = std::make_shared<studio::Project>();
        editor = std::make_shared<studio::ProjectEditor>(project);
        auto params = Task(files, lock ? "locked.mp4" : "unlocked.mp4", 128, 64);
        params->directionLock = lock;
        auto exporter = Exporter(params);
        Record(*exporter);
        exporter->Start();
        exporter->Stop();
        ASSERT_EQ(ended.state, vel::Exporter::kFinished) << ended.desc.toStdString();
        ASSERT_TRUE(stabilizer && stabilizer->AsSequence());
        EXPECT_EQ(stabilizer->GetMode(), lock ? 1 : 0);
        auto asset = std::make_shared<kelrender::VideoAsset>(files.front());
        // The gyro samples are loaded with the metadata because the file's own stabiliser is
        // resolved from this asset.
        ASSERT_TRUE(asset->Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample));
        const auto file = studio::StabilizerFactory::instance()->Resolve(asset);
        ASSERT_TRUE(file);
        // Both pointers are held here, so different addresses mean two separate objects. The mode
        // checked next shows that the lock set on one did not reach the other.
        EXPECT_NE(file, stabilizer);
        EXPECT_EQ(file->GetMode(), 0);
    }
}

TEST_F(ProjectExporterTest, SourceCreationTimeIsCopiedIntoTheOutput) {
    auto params = Task({Footage("dated").toStdString()}, "dated.mp4", 128, 64);
    auto exporter = Exporter(params);
    exporter->Start();
    exporter->Stop();
    ASSERT_EQ(ended.state, vel::Exporter::kFinished) << ended.desc.toStdString();
    // Compared as the full text ffprobe prints, so a shift into another time zone or a lost date
    // would fail.
    EXPECT_EQ(ProbeVideo(params->destFile).creation, "2025-03-04T05:06:07.000000Z");
}

TEST_F(ProjectExporterTest, KeyframeTaskPosesTheSphereAtFrameTimePlusRangeStart) {
    const std::vector<std::string> files = FootageFiles("video");
    // Half a second from the middle of the clip: 15 frames at 30 fps, the first of them source
    // frame 15.
    auto params = Task(files, "keyframes.mp4", 256, 128, 500, 1000);
    params->captureMode = true;
    // Unstabilised, so that the truth of each frame is the generator's turn of its camera.
    params->stabilization = false;
    struct Pose {
        double pan, tilt, distance, fov;
    };
    const Pose first{0.2, -0.15, 0.6, 1.0}, last{0.8, 0.25, 0.3, 2.0};
    const auto keyFrame = [](int64_t time, const Pose& pose) {
        auto frame = std::make_shared<studio::KeyFrame>();
        frame->time = time;
        frame->renderType = 1;
        frame->info.pan = float(pose.pan);
        frame->info.tilt = float(pose.tilt);
        frame->info.distance = float(pose.distance);
        frame->info.fov = float(pose.fov);
        return frame;
    };
    auto from = keyFrame(0, first);
    // Keyframe times count from the start of the source and not of the trimmed range, so the
    // export begins halfway through this move.
    auto to = keyFrame(1000, last);
    project->GetRender()->AddKeyFrame(from);
    project->GetRender()->AddKeyFrame(to);
    ASSERT_TRUE(project->GetRender()->AddTransition(std::make_shared<studio::KeyFrameAnimation>(from, to, 0)));
    auto exporter = Exporter(params);
    Record(*exporter);
    exporter->Start();
    exporter->Stop();
    ASSERT_EQ(ended.state, vel::Exporter::kFinished) << ended.desc.toStdString();
    // One pose per exported frame. With the equal number of types checked below, no frame was
    // drawn without the sphere.
    ASSERT_EQ(fovs.size(), 15u);
    EXPECT_FALSE(stabilizer);
    ASSERT_EQ(types.size(), fovs.size());
    EXPECT_EQ(types.front().GetType(), kelrender::RenderModelType::SPHERE_STITCHING);
    const std::vector<QImage> frames =
        vel_testing::DecodeFrames(params->destFile, vel_testing::TempFolder("export/keyframes"));
    ASSERT_EQ(frames.size(), 15u);

    // Frame k is source frame 15 + k at 500 + k/30 s, seen from the linear move between the
    // keyframes at that time. Each exported frame is the scene ray-cast from that pose, and further
    // from the casts of the neighbouring poses.
    const vel_testing::FootageGenerator generator(vel_testing::FootageConfigOf("video"));
    const double seamMargin = generator.Rig().Camera().seamBlendAngle * 0.5 + 3.0;
    const auto poseAt = [&](int k) {
        // The move lasts 1000 ms from time 0, so the source time in seconds is also the fraction
        // of the move. Frame 0 is at s = 0.5, with pan 0.2 + 0.6 * 0.5 = 0.5 and field of view
        // 1.5; frame 14 is at (466 + 500) / 1000 = 0.966.
        const double s = double(int64_t(k) * 1000 / 30 + 500) / 1000.0;
        const auto move = [s](double a, double b) { return a + (b - a) * s; };
        return Pose{move(first.pan, last.pan), move(first.tilt, last.tilt), move(first.distance, last.distance),
                    move(first.fov, last.fov)};
    };
    const auto truth = [&](int k, const Pose& pose, std::vector<uint8_t>* mask) {
        const int source = 15 + k;
        return vel_testing::SphereViewTruth(generator, vel_testing::SceneTurn(generator, source),
                                            generator.FrameSceneTime(source), pose.pan, pose.tilt, pose.distance,
                                            pose.fov, 256, 128, seamMargin, mask);
    };
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Both comparisons use the mask of the expected pose, so they judge the same pixels; the
        // mask of the turned view is dropped.
        std::vector<uint8_t> mask, unused;
        const QImage expected = truth(k, poseAt(k), &mask);
        const double own = vel_testing::Psnr(frames[size_t(k)], expected, mask);
        std::cout << "[ keyframe ] frame " << k << ": " << own << " dB against the scene\n";
        EXPECT_GE(own, kKeyframeTruthPsnr);
        // Two degrees of pan off show.
        Pose turned = poseAt(k);
        turned.pan += 2.0 * M_PI / 180.0;
        // The right pose has to win by a full decibel, which a pan error could hide from the
        // absolute floor above.
        EXPECT_GT(own, vel_testing::Psnr(frames[size_t(k)], truth(k, turned, &unused), mask) + 1.0);
    }
}

// Capture mode is not set here, so the sphere must come from the bullet footage itself. Formats
// are noted for each frame and fields of view only with a sphere, so equal counts mean that no
// frame was drawn flat; the check for emptiness keeps 0 == 0 from passing.
TEST_F(ProjectExporterTest, BulletTimeIsExportedThroughTheSphere) {
    auto params = Task(FootageFiles("bullet"), "bullet.mp4", 128, 64);
    auto exporter = Exporter(params);
    Record(*exporter);
    exporter->Start();
    exporter->Stop();
    ASSERT_EQ(ended.state, vel::Exporter::kFinished) << ended.desc.toStdString();
    ASSERT_FALSE(fovs.empty());
    EXPECT_EQ(fovs.size(), formats.size());
}

TEST_F(ProjectExporterTest, CancelEndsTheJobAndReleasesStart) {
    auto params = Task(FootageFiles("video"), "cancelled.mp4", 768, 384);
    auto exporter = Exporter(params);
    // The direct connection runs Cancel inside the progress report, while Start is still working.
    // Reaching the lines after Start is part of the test.
    QObject::connect(
        exporter.get(), &ProjectExporter::progressChanged, exporter.get(), [&](double) { exporter->Cancel(); },
        Qt::DirectConnection);
    exporter->Start();
    exporter->Stop();
    EXPECT_EQ(ended.state, vel::Exporter::kCancelled);
    // A cancelled job carries code 0 like a finished one; the state and the text tell them apart.
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.desc, "Cancel");
}

TEST_F(ProjectExporterTest, FailedReadBackFailsTheJob) {
    auto params = Task(FootageFiles("mute"), "unreadable.mp4", 128, 64);
    auto exporter = Exporter(params);
    // Returns a grey frame whatever format was asked for, so the rendered picture cannot be read
    // back into it. The job must then report the failure and not write a wrong picture.
    exporter->GetFrameRender()->frameAllocator = [](int width, int height, int) {
        return vel::NewVideoAVFrame(width, height, AV_PIX_FMT_GRAY8, 32);
    };
    exporter->Start();
    exporter->Stop();
    EXPECT_EQ(ended.state, vel::Exporter::kError);
    EXPECT_NE(ended.code, 0);
    EXPECT_TRUE(ended.desc.contains("read-back")) << ended.desc.toStdString();
}

TEST_F(ProjectExporterTest, HardwareEncodingChoosesNv12AndEndsWithTheEncodersError) {
    // Set before the exporter is built, together with the flag in the exporter info below. No
    // fatal assertion lies between this line and the reset, so the process-wide setting does not
    // leak into other tests.
    studio::WorkspaceSettings::instance()->setHardwareEncodingExport(true);
    auto params = Task(FootageFiles("mute"), "hardware.mp4", 128, 64);
    params->exporterInfo->softwareEncoding = false;
    auto exporter = Exporter(params);
    exporter->Start();
    exporter->Stop();
    studio::WorkspaceSettings::instance()->setHardwareEncodingExport(false);
    // The pixel format is checked although the job fails, since it is chosen independently of
    // whether the encoder can run.
    EXPECT_EQ(exporter->GetPixelFormat(), AV_PIX_FMT_NV12);
    EXPECT_EQ(ended.state, vel::Exporter::kError);
    EXPECT_NE(ended.code, 0);
}

}  // namespace
