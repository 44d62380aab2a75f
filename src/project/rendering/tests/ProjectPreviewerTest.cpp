/*
 * Drives ProjectPreviewer with a real window, player and renderer, and checks what it shows,
 * reports and captures. A typical test opens footage, prepares the player, seeks while paused and
 * takes a screenshot, in that order, because each step relies on the one before. Three threads
 * take part: the player reports from its own, models and cameras are read on the render thread
 * through OnRenderThread or WaitOnRender, and signals are counted in the GUI thread. Pictures are
 * judged by PSNR against the render core alone, against the scene known to the footage generator,
 * or against an export of the same moment.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>

#include "CameraModel/CameraController.h"
#include "Core/private/qt/OryolWidget.h"
#include "Media/RenderFrameGroup.h"
#include "PreviewerFixture.h"
#include "ProjectFootage.h"
#include "RunProcess.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderModel/SphereRenderModel.h"
#include "RenderingTestSupport.h"
#include "Renderer/HybridRender.h"
#include "Source/SequenceSource.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "TestMachineBudget.h"
#include "app/StudioApplication.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/RenderTrack.h"
#include "knife/MachineBudget.h"
#include "models/ProjectSettings.h"
#include "models/RecordingModel.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/model/ProjectEditor.h"
#include "exporter/util/ExporterInfo.h"
#include "project/rendering/ProjectExporter.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/PersistentExportParam.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/metadata_cache.h"

namespace {

// A 768 x 384 JPEG-compressed clip against the scene sampled once per pixel: 30 to 32.5 dB.
constexpr double kPreviewTruthPsnr = 28.0;
// The sphere camera's tilt that looks straight down at the nadir.
constexpr float kNadirTilt = -1.5707964f;

using kelrender::CameraTransform;
using kelrender::SphereRenderModel;
using studio::ProjectPreviewer;
using vel_testing::Footage;
using vel_testing::FootageFiles;
using vel_testing::WaitFor;

// The sphere camera's pose (yaw, pitch, distance, field of view), under the controller's lock.
CameraTransform PoseOf(SphereRenderModel& sphere) {
    kelrender::ICameraController& controller = *sphere.GetCameraController();
    controller.Lock();
    // The pose is copied while the lock is held, so its four values come from one moment even if a
    // transition is moving the camera.
    const CameraTransform pose = controller.GetPose();
    controller.Unlock();
    return pose;
}

// Gives the concrete controller for its view mode and transition state, or null if the sphere has
// another kind. The pointer is borrowed from the sphere and must not outlive it.
kelrender::CameraController* ControllerOf(SphereRenderModel& sphere) {
    return dynamic_cast<kelrender::CameraController*>(sphere.GetCameraController().get());
}

// Makes a test clip once and reuses it by name, so different input needs a different name. The
// pixel format is fixed to yuv420p. A failed run is recorded, but the path is still returned.
QString Ffmpeg(const QString& name, const QStringList& input) {
    const QString path = vel_testing::TempFolder("preview") + "/" + name;
    if (!QFileInfo::exists(path)) {
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
        for (const QString& arg : input) argv.push_back(arg.toStdString());
        argv.insert(argv.end(), {"-pix_fmt", "yuv420p", path.toStdString()});
        const vel_testing::ProcessResult ffmpeg = vel_testing::RunProcess(argv);
        EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
    }
    return path;
}

// Adds the project-specific checks to PreviewerFixture, which supplies the window, the previewer
// and the waiting helpers.
class ProjectPreviewerTest : public PreviewerFixture {
protected:
    // The root model's type and its enabled stabiliser (none: empty), read on the render thread.
    void ShownModel(kelrender::RenderModelType& type, std::shared_ptr<kelrender::Stabilizer>& stabilizer) {
        // The stabiliser is written only when the model has one enabled, so callers pass an empty
        // pointer; an old value would otherwise look like a result.
        OnRenderThread([&] {
            type = previewer->delegate->GetRootModel()->GetRenderModelType();
            auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(previewer->delegate->GetRootModel().get());
            if (feature && feature->GetStabilizerSetting().enabled)
                stabilizer = feature->GetStabilizerSetting().stabilizer;
        });
    }
    // Switches the preview to the Capture Mode's first view and shows the moment there.
    void ShowInCaptureMode(int64_t ms) {
        // The first view is mode 0. The pending flag asks for its preset, and the mode is set
        // before the seek so that the picture shown afterwards is drawn in it.
        previewer->delegate->panoMode = 0;
        previewer->delegate->viewModePending = true;
        previewer->delegate->RequestUpdate();
        previewer->delegate->SetPreviewMode(true);
        // A fatal failure inside a helper returns only from that helper. The wrapper passes it on,
        // and callers wrap this method in the same way.
        ASSERT_NO_FATAL_FAILURE(SeekAndShow(ms));
    }
    void CheckSeekScreenshots(const QString& footage, kelrender::ImageLayout layout, QSize size);
};

TEST_F(ProjectPreviewerTest, PlaysStitchedAndStabilisedWithAndWithoutLooping) {
    OpenVideo(FootageFiles("video"));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_TRUE(previewer->videoTrack);
    EXPECT_EQ(previewer->videoTrack->GetClipCount(), 1);

    // The player reports on its own thread: counted in the GUI thread, as the window takes them.
    QObject receiver;
    // Plain integers suffice: the queued connections run the lambdas in the thread of the
    // receiver, which is the thread that reads the counts.
    int completedCount = 0;
    int seekedCount = 0;
    QObject::connect(
        previewer.get(), &ProjectPreviewer::playCompleted, &receiver, [&] { ++completedCount; }, Qt::QueuedConnection);
    QObject::connect(
        previewer.get(), &ProjectPreviewer::seekCompleted, &receiver, [&] { ++seekedCount; }, Qt::QueuedConnection);
    // The test starts the player directly, so it sets the playing flag itself. At the end the
    // previewer must have cleared it.
    previewer->looping = false;
    previewer->playing = true;
    previewer->player->Play();
    ASSERT_TRUE(WaitFor([&] { return completedCount == 1; }));
    EXPECT_FALSE(previewer->playing);
    // Without looping, the end of the clip must not cause a seek.
    EXPECT_EQ(seekedCount, 0);
    // The model is polled on the render thread until it is the flat stitching model with an
    // enabled, non-null stabiliser. A root that does not exist yet simply fails this round of the
    // poll.
    EXPECT_TRUE(WaitOnRender([&] {
        auto root = previewer->delegate->GetRootModel();
        auto* stabilized = dynamic_cast<kelrender::StabilizerFeature*>(root.get());
        return root && !std::dynamic_pointer_cast<SphereRenderModel>(root) &&
               root->GetRenderModelType().GetType() == kelrender::RenderModelType::PLANE_STITCHING && stabilized &&
               stabilized->GetStabilizerSetting().enabled && stabilized->GetStabilizerSetting().stabilizer;
    }));

    previewer->looping = true;
    // Playback stands at the end, so it is brought back first. This seek is number 1 in the count,
    // which makes the loop's own seek number 2.
    previewer->SeekTo(0);
    ASSERT_TRUE(WaitFor([&] { return seekedCount == 1; }));
    previewer->playing = true;
    previewer->player->Play();
    ASSERT_TRUE(WaitFor([&] { return completedCount == 2; }));
    // The loop seeks back to the start of the play range and plays on.
    ASSERT_TRUE(WaitFor([&] { return seekedCount == 2; }));
    EXPECT_TRUE(previewer->playing);
    // A third end shows that playback really went on after the loop's seek, and did not just stand
    // at the start with the flag set.
    ASSERT_TRUE(WaitFor([&] { return completedCount == 3; }));
    previewer->looping = false;
}

// After each seek while paused the screenshot is the stabilised panorama of the frame: the flat
// stitching model of the file's own lens offset with per-vertex stabilisation and the sequence
// stabiliser of the file's motion record, as the test states them from the file and the settings,
// and the scene held level as the generator's motion says.
void ProjectPreviewerTest::CheckSeekScreenshots(const QString& footage, kelrender::ImageLayout layout, QSize size) {
    // Each screenshot is held against two yardsticks. A render from independently stated model and
    // stabiliser catches errors in what the preview sets up; the generator's levelled scene
    // catches errors that preview and render core would share.
    const std::vector<std::string> files = FootageFiles(footage);
    const vel_testing::FootageGenerator generator(vel_testing::FootageConfigOf(footage));
    // The lenses come from the generator's rig and not from the previewer, so a wrongly read
    // offset shows up as a difference.
    const auto lenses = kelrender::FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(lenses);
    const kelrender::RenderModelType stated = kelrender::RenderModelType::PlaneStitching(lenses, true, layout, 0);
    kelrender::VideoAsset asset(files.front());
    asset.Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample);
    const std::shared_ptr<kelrender::Stabilizer> fromFile = kelrender::Source::CreateSequenceStabilizer(asset, true);
    ASSERT_TRUE(fromFile);
    // The levelling rotation is carried into the rig's own axes by multiplying with the
    // orientation on one side and its transpose on the other. With an identity orientation it
    // would stay as it is.
    const Eigen::Matrix3d orientation = generator.Rig().Orientation();
    const Eigen::Matrix3d levelled =
        orientation.transpose() * generator.LevelledRotation(generator.FirstSampleTime()) * orientation;
    OpenVideo(files);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    // The order contains a seek backwards and one forwards, so a picture left over from the
    // previous time fails.
    for (int64_t time : {500, 200, 700}) {
        SCOPED_TRACE(time);
        ASSERT_NO_FATAL_FAILURE(SeekAndShow(time));
        kelrender::RenderModelType type;
        std::shared_ptr<kelrender::Stabilizer> stabilizer;
        // Called with a fresh, empty stabiliser in each round, so that the check below cannot pass
        // on an earlier one.
        ShownModel(type, stabilizer);
        EXPECT_TRUE(stabilizer);
        EXPECT_EQ(type.GetType(), kelrender::RenderModelType::PLANE_STITCHING);
        EXPECT_TRUE(type.GetDynamicVertex());
        EXPECT_EQ(type.GetImageLayout(), layout);
        ASSERT_TRUE(type.GetFisheyeModel());
        // Compared by value: the preview builds its own lens model from the file.
        EXPECT_TRUE(*type.GetFisheyeModel() == *lenses);
        const QImage shot = Screenshot(footage + QString("seek%1.png").arg(time));
        ASSERT_EQ(shot.size(), size);
        const QImage reference =
            vel_testing::RenderReference(files, time, stated, fromFile, size.width(), size.height());
        ASSERT_FALSE(reference.isNull());
        // Both pictures come from the same render core without video encoding between them, hence
        // the high floor.
        EXPECT_GE(vel_testing::Psnr(shot, reference), 40.0);
        // The frame shown is the first at or after the time.
        const int frame = int((time * generator.Config().fps + 999) / 1000);
        // The panorama keeps its 2:1 shape, centred in a view of another shape.
        const QRect panorama(0, (size.height() - size.width() / 2) / 2, size.width(), size.width() / 2);
        // The frame number above rounds up: at 30 fps, 500 ms gives (15000 + 999) / 1000 = 15, and
        // 501 ms would give 16. The mask filled here limits the comparison to the pixels for which
        // the truth holds, given a margin of half the seam's blend angle plus 3.
        std::vector<uint8_t> mask;
        const QImage truth =
            vel_testing::PanoramaTruth(generator, levelled, generator.FrameSceneTime(frame), panorama.width(),
                                       panorama.height(), generator.Rig().Camera().seamBlendAngle * 0.5 + 3.0, &mask);
        // The panorama is cut out first, so that shot, truth and mask have the same size and the
        // bars around it do not count.
        const double psnr = vel_testing::Psnr(shot.copy(panorama), truth, mask);
        std::cout << "[ preview  ] " << footage.toStdString() << " at " << time << " ms: " << psnr
                  << " dB against the levelled scene\n";
        EXPECT_GE(psnr, kPreviewTruthPsnr);
    }
}

// At 768 x 384 the shot already has the panorama's 2:1 shape, so the panorama starts at y = 0 and
// fills it.
TEST_F(ProjectPreviewerTest, ScreenshotAfterSeekMatchesTheRenderCoreAlone) {
    CheckSeekScreenshots("video", kelrender::ImageLayout::HORIZONTAL_MERGED, QSize(768, 384));
}

// Two separate lens pictures, hence the other layout. In the square shot the panorama is 384 x 192
// and starts at (384 - 192) / 2 = 96, with a bar above and below.
TEST_F(ProjectPreviewerTest, RecordingOfTwoLensFilesIsStitchedFromBoth) {
    // The screenshot takes the size of the first lens file, as for any other video.
    CheckSeekScreenshots("pair", kelrender::ImageLayout::RESPECTIVE_2_IMAGES, QSize(384, 384));
}

TEST_F(ProjectPreviewerTest, ProjectionsChooseSphereWithPresetsOrTheFlatModel) {
    OpenVideo(FootageFiles("video"));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    // Maps the project's modes 0 to 3 to the camera's view mode types: mode 1 expects type 2, mode
    // 2 type 3 and mode 3 type 1.
    const int presets[] = {0, 2, 3, 1};
    for (int mode = 0; mode <= 4; ++mode) {
        // The mode is set first, then the pending flag, then the update is requested, so that the
        // update finds both.
        previewer->delegate->panoMode = mode;
        previewer->delegate->viewModePending = true;
        previewer->delegate->RequestUpdate();
        EXPECT_TRUE(WaitOnRender([&] {
            auto root = previewer->delegate->GetRootModel();
            auto sphere = std::dynamic_pointer_cast<SphereRenderModel>(root);
            // The flat mode is decided before the presets are read: the array has four entries and
            // no element 4.
            if (mode == 4) return root && !sphere && dynamic_cast<kelrender::PlaneStitchingRenderModel*>(root.get());
            // The flag is cleared once the view mode has been taken up; until then the camera may
            // still follow the previous preset.
            if (!sphere || previewer->delegate->viewModePending) return false;
            if (sphere->GetRenderModelType().GetType() != kelrender::RenderModelType::SPHERE_STITCHING) return false;
            // The preset's animated transition plays on the host's frames until the camera stands
            // where the preset puts it.
            kelrender::CameraController* controller = ControllerOf(*sphere);
            if (!controller || controller->GetViewMode().GetType() != presets[mode]) return false;
            const kelrender::SphereViewMode preset = kelrender::SphereViewMode::OfType(presets[mode], false);
            const CameraTransform pose = PoseOf(*sphere);
            // A transition that has ended is not enough; pitch, distance and field of view must
            // also match the preset. The yaw is not compared.
            return !controller->IsTransitionRunning() &&
                   std::abs(std::get<1>(pose) - preset.GetOrientation().pitch) < 1e-5f &&
                   std::abs(std::get<2>(pose) - preset.GetOrientation().distance) < 1e-5f &&
                   std::abs(std::get<3>(pose) - preset.GetFov()) < 1e-5f;
        })) << mode;
    }
    // This machine's GL is a software renderer: the flat panorama gets pictures converted on the
    // CPU, the views the pictures' planes, from the first picture loaded after each switch.
    int64_t time = 100;
    // Goes flat, to the sphere and back to flat, so the picture format has to change in both
    // directions.
    for (const int mode : {4, 0, 4}) {
        SCOPED_TRACE(mode);
        previewer->delegate->panoMode = mode;
        previewer->delegate->RequestUpdate();
        ASSERT_TRUE(WaitOnRender([&] {
            auto root = previewer->delegate->GetRootModel();
            // True when the presence of a sphere agrees with the mode: a sphere for 0, none for 4.
            return root && (std::dynamic_pointer_cast<SphereRenderModel>(root) != nullptr) == (mode != 4);
        }));
        // Each switch is followed by a seek to a new time, 300, 500 and then 700 ms, since a
        // picture that is already loaded keeps the form it was loaded in.
        time += 200;
        ASSERT_NO_FATAL_FAILURE(SeekAndShow(time));
        bool rgb = false;
        // The frame group is read on the render thread, which uses it for drawing. An empty group
        // or a missing texture counts as not RGB.
        ASSERT_NO_FATAL_FAILURE(OnRenderThread([&] {
            const auto group = previewer->sequenceSource->GetRenderFrameGroup();
            const auto frame = group && !group->GetFrames().empty() ? group->GetFrames()[0] : nullptr;
            rgb = frame && frame->GetTextureFrame() && frame->GetTextureFrame()->AsRgb() != nullptr;
        }));
        EXPECT_EQ(rgb, mode == 4);
    }
}

TEST_F(ProjectPreviewerTest, KeyframeModePosesTheSphereCameraAsTheKeyframesSay) {
    const std::vector<std::string> files = FootageFiles("video");
    OpenVideo(files);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    auto key = std::make_shared<studio::KeyFrame>();
    key->time = 0;
    key->renderType = 1;
    key->info.fov = 1.1f;
    key->info.distance = 0.8f;
    key->info.tilt = 0.3f;
    key->info.pan = -0.4f;
    project->GetRender()->AddKeyFrame(key);
    // A new asset sets the projection of its own: change it once the file is shown.
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    ASSERT_NO_FATAL_FAILURE(ShowInCaptureMode(300));
    // With a single keyframe at time 0, the pose at 300 ms is that keyframe's. The exact
    // comparison of the field of view below confirms it.
    const studio::RenderPose pose = project->GetRender()->PoseAt(300);
    // The camera's order is pan, tilt, distance, field of view, which is not the order in which
    // the keyframe was filled.
    const CameraTransform expected(pose.info.pan, pose.info.tilt, pose.info.distance, pose.info.fov);
    EXPECT_TRUE(WaitOnRender([&] {
        auto sphere = previewer->delegate->GetSphereModel();
        return sphere && PoseOf(*sphere) == expected && pose.info.fov == 1.1f;
    }));

    // The preview draws the sphere as the render core alone does from that pose, not the flat panorama.
    kelrender::RenderModelType type;
    std::shared_ptr<kelrender::Stabilizer> stabilizer;
    ShownModel(type, stabilizer);
    ASSERT_EQ(type.GetType(), kelrender::RenderModelType::SPHERE_STITCHING);
    const QImage shot = Screenshot("keyframe300.png");
    ASSERT_EQ(shot.size(), QSize(768, 384));
    // Rendered from the keyframe's pose with the type and stabiliser the preview shows, so only
    // the camera and the drawing are under test.
    const QImage sphereView =
        vel_testing::RenderReference(files, 300, type, stabilizer, shot.width(), shot.height(), expected);
    ASSERT_FALSE(sphereView.isNull());
    EXPECT_GE(vel_testing::Psnr(shot, sphereView), 40.0);
    // The counter-check: the same type turned flat has to look clearly different, or the 40 dB
    // above would say nothing about the projection.
    kelrender::RenderModelType flatType = type;
    flatType.SetType(kelrender::RenderModelType::PLANE_STITCHING);
    const QImage flat = vel_testing::RenderReference(files, 300, flatType, stabilizer, shot.width(), shot.height());
    EXPECT_LT(vel_testing::Psnr(shot, flat), 25.0);

    // The new keyframe takes the time it is given and the pose of the camera as it stands now,
    // which here is the pose from the first keyframe.
    const studio::sp<studio::KeyFrame> current = previewer->CreateKeyFrame(1234);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->time, 1234);
    EXPECT_FLOAT_EQ(current->info.fov, 1.1f);
    EXPECT_FLOAT_EQ(current->info.tilt, 0.3f);
}

TEST_F(ProjectPreviewerTest, BulletTimeStartsAtTheFirstKeyframesFieldOfViewAndDistance) {
    const std::vector<std::string> files = FootageFiles("bullet");
    // Project settings belong to the current file, so the file is made current before its
    // keyframes are touched, and the settings are ready before OpenVideo.
    App()->setCurrentFile(QString::fromStdString(files.front()));
    const std::shared_ptr<studio::ProjectSettings> settings = App()->currentProject();
    ASSERT_TRUE(settings);
    studio::RecordingModel& recording = settings->timeline().recording();
    studio::sp<studio::KeyFrame> pose = recording.keyframe("point0").keyFrame();
    // An empty name means that the recording has no "point0" yet. An existing one is reused, so
    // the name is not added twice.
    if (recording.keyframe("point0").name().isEmpty()) {
        pose = std::make_shared<studio::KeyFrame>();
        recording.addKeyframe(studio::TransitionKeyFrame("point0", pose));
    }
    {
        // Keyframe values are shared between threads and guarded by this mutex. The block ends the
        // lock before OpenVideo, so that code reading keyframes there does not wait for the test.
        std::lock_guard<std::mutex> values(studio::KeyFrame::valuesMutex());
        pose->renderType = 1;
        pose->info.fov = 1.7f;
        pose->info.distance = 0.95f;
    }
    OpenVideo(files);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    // The values must arrive unchanged, so they are compared exactly; neither is left to the
    // preset of view mode 0.
    EXPECT_TRUE(WaitOnRender([&] {
        auto sphere = previewer->delegate->GetSphereModel();
        if (!sphere || previewer->delegate->panoMode != 0) return false;
        const CameraTransform view = PoseOf(*sphere);
        return std::get<3>(view) == 1.7f && std::get<2>(view) == 0.95f;
    }));
}

TEST_F(ProjectPreviewerTest, DecodersGetOnlyHardwareDecodingAndThreadsWithoutCuda) {
    OpenVideo(FootageFiles("mute"));
    // The result has to be the same with CUDA acceleration on and off.
    for (bool cuda : {true, false}) {
        studio::WorkspaceSettings::instance()->setCudaAccel(cuda);
        const auto settings = previewer->DecoderSettings();
        // Exactly the two settings checked below: a further entry would fail here.
        ASSERT_EQ(settings.size(), 2u) << cuda;
        EXPECT_EQ(settings.count(vel::OutputSettingKey::kEnableVideoHwaccel), 1u);
        // A bounded count: FFmpeg's automatic one holds a picture per core.
        EXPECT_EQ(vel::any_cast<int>(settings.at(vel::OutputSettingKey::kDecodeThreads)), 6);
    }
    // Puts the process-wide setting back to on for the tests that follow.
    studio::WorkspaceSettings::instance()->setCudaAccel(true);
    // Fewer cores, fewer threads: half of them, so that the renderer keeps the rest.
    for (const auto& [cores, threads] : {std::pair{4, 2}, std::pair{8, 4}, std::pair{16, 6}, std::pair{32, 6}}) {
        // Stands in for the machine during one round of the loop, with 16 GiB of memory. Half the
        // cores, capped at 6, gives 2 threads for 4 cores and 4 for 8, while 16 and 32 cores both
        // stop at 6.
        const vel_testing::TestMachineBudget machine(knife::MachineBudget(cores, int64_t(16) << 30));
        const auto settings = previewer->DecoderSettings();
        EXPECT_EQ(vel::any_cast<int>(settings.at(vel::OutputSettingKey::kDecodeThreads)), threads) << cores;
    }
}

// A player let go and brought back reads where it was let go until it shows its picture there,
// never the 0 a player reads before it presented anything.
TEST_F(ProjectPreviewerTest, APlayerBroughtBackReadsWhereItWasLetGo) {
    OpenVideo(FootageFiles("video"));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(700));
    // Repeated because a wrong position might show only for a moment between the return of the
    // player and its first picture.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        previewer->SuspendPlayer();
        ASSERT_TRUE(previewer->IsPlayerSuspended());
        std::atomic<bool> stop{false};
        // Both limits start at the expected value, so a single other reading moves one of them and
        // stays visible.
        std::atomic<int64_t> lowest{700}, highest{700};
        // Reads the position without pause while the player comes back. A sample taken only before
        // and after would miss a brief 0.
        std::thread reader([&] {
            while (!stop) {
                const int64_t ms = previewer->PlayPositionMs();
                if (ms < lowest) lowest = ms;
                if (ms > highest) highest = ms;
            }
        });
        // Asking for the active player is what brings a suspended one back; the reader is already
        // running by then.
        const std::shared_ptr<vel::Previewer2> player = previewer->ActivePlayer();
        ASSERT_TRUE(player);
        // The player must have presented a track and the shown picture must be the one at 700 ms.
        // Either alone could be true too early.
        const bool shown = WaitFor([&] {
            const vel::Previewer2::PlayPosition position = player->GetPlayPosition();
            return !position.tracks.empty() && ShownTime() == 700.0;
        });
        stop = true;
        // The limits are compared after the join, when no further reading can change them.
        reader.join();
        ASSERT_TRUE(shown);
        EXPECT_EQ(lowest, 700);
        EXPECT_EQ(highest, 700);
        EXPECT_EQ(previewer->PlayPositionMs(), 700);
    }
}

TEST_F(ProjectPreviewerTest, UnopenableFileFailsThePrepareWithoutStartingIt) {
    const std::string missing = vel_testing::TempFolder("preview").toStdString() + "/missing.mp4";
    OpenVideo({missing});
    // The spies are attached before Prepare, and the counts are read right after it without
    // waiting: the error has to be emitted within the call.
    QSignalSpy failed(previewer.get(), &ProjectPreviewer::preparedError);
    QSignalSpy started(previewer.get(), &ProjectPreviewer::prepareStarted);
    previewer->Prepare();
    // Fatal, because the next line takes the first entry of the list.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toInt(), 1);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(ProjectPreviewerTest, CameraMovesAreReportedOnlyForASelectedKeyframeWhilePaused) {
    OpenVideo(FootageFiles("video"));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    // Camera moves need the sphere, so a sphere view is chosen and awaited before its controller
    // is used.
    previewer->delegate->panoMode = 0;
    previewer->delegate->RequestUpdate();
    ASSERT_TRUE(WaitOnRender([&] { return previewer->delegate->GetSphereModel() != nullptr; }));
    // Keys reach the camera only once no preset transition plays.
    ASSERT_TRUE(WaitOnRender([&] {
        kelrender::CameraController* controller = ControllerOf(*previewer->delegate->GetSphereModel());
        return controller && !controller->IsTransitionRunning();
    }));
    // Counts what the previewer passes on, whereas judged below counts what the delegate reports.
    // The difference is what the previewer held back.
    QSignalSpy reported(previewer.get(), &ProjectPreviewer::cameraTransformChanged);
    // The delegate's reports, counted in the GUI thread after the previewer has judged each one.
    int judged = 0;
    QObject receiver;
    QObject::connect(
        previewer->delegate.get(), &studio::ProjectRenderDelegate::cameraTransformChanged, &receiver, [&] { ++judged; },
        Qt::QueuedConnection);
    // Makes one move and waits until its report has been handled, so that the selection or the
    // playing flag is not changed while a report is still on its way.
    const auto move = [&] {
        const int before = judged;
        // The Down arrow moves the camera back a step; the controller reports the move.
        QTest::keyClick(widget.get(), Qt::Key_Down);
        ASSERT_TRUE(WaitFor([&] { return judged == before + 1; }));
    };
    // Four moves under four conditions: a transition selected, nothing selected, a keyframe
    // selected while playing, and the same keyframe while paused. Only the last may be passed on,
    // which makes the count of 1 below.
    App()->setSelectedKeyframe("point1-point2");
    ASSERT_NO_FATAL_FAILURE(move());
    App()->setSelectedKeyframe(QString());
    ASSERT_NO_FATAL_FAILURE(move());
    App()->setSelectedKeyframe("point1");
    previewer->playing = true;
    ASSERT_NO_FATAL_FAILURE(move());
    previewer->playing = false;
    ASSERT_NO_FATAL_FAILURE(move());
    ASSERT_EQ(reported.count(), 1);
    // The one report belongs to the last move, so it has to agree with where the camera stands
    // now, read on the render thread.
    const auto pose = reported[0][0].value<studio::SphericalRenderInfo>();
    CameraTransform camera;
    OnRenderThread([&] { camera = PoseOf(*previewer->delegate->GetSphereModel()); });
    EXPECT_FLOAT_EQ(pose.pan, std::get<0>(camera));
    EXPECT_FLOAT_EQ(pose.tilt, std::get<1>(camera));
    EXPECT_FLOAT_EQ(pose.distance, std::get<2>(camera));
    EXPECT_FLOAT_EQ(pose.fov, std::get<3>(camera));
    // The keyframe made from the current camera holds the same pose.
    const studio::sp<studio::KeyFrame> current = previewer->CreateKeyFrame(0);
    ASSERT_TRUE(current);
    EXPECT_FLOAT_EQ(current->info.distance, pose.distance);
    EXPECT_FLOAT_EQ(current->info.fov, pose.fov);
}

TEST_F(ProjectPreviewerTest, ScreenshotSizesAndPanoramaTags) {
    // Pairs of requested aspect and expected size. 235:100 at a height of 1080 would be 2538 wide,
    // and 2544 is the next multiple of 16. The pairs 1920 x 800 and 32 x 18 come back unchanged,
    // although 32:18 is the same ratio as 16:9, so the numbers themselves matter and not just
    // their quotient.
    const QSize expected[][2] = {{{1, 1}, {1440, 1440}},  {{4, 3}, {1440, 1080}},     {{9, 16}, {1008, 1792}},
                                 {{16, 9}, {1920, 1080}}, {{235, 100}, {2544, 1080}}, {{1920, 800}, {1920, 800}},
                                 {{32, 18}, {32, 18}}};
    for (const auto& row : expected) {
        EXPECT_EQ(studio::ProjectRenderDelegate::SnapshotSizeForAspect(row[0].width(), row[0].height()), row[1]);
    }
    // A square picture of 2880 is shown as the panorama of its two lenses.
    const QString square =
        Ffmpeg("square.mp4", {"-f", "lavfi", "-i", "testsrc=size=2880x2880:rate=30", "-frames:v", "3"});
    OpenVideo({square.toStdString()});
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(0));
    // The place where the fixture's Screenshot stores the picture; the file itself is needed for
    // reading its tags.
    const QString wide = vel_testing::TempFolder("shots") + "/wide.jpg";
    // Twice the width of the square source, the panorama's 2:1 shape.
    ASSERT_EQ(Screenshot("wide.jpg").size(), QSize(5760, 2880));
    const vel_testing::ProcessResult exiv2 =
        vel_testing::RunProcess({"exiv2", "-pa", wide.toStdString()}, std::chrono::seconds(30));
    ASSERT_FALSE(exiv2.timedOut) << exiv2.describe();
    // GPano is the XMP namespace by which viewers recognise a panorama.
    EXPECT_NE(exiv2.out.find("Xmp.GPano"), std::string::npos);
}

TEST_F(ProjectPreviewerTest, StillWithAnOddWidthIsCapturedUnskewedWithoutPanoramaTags) {
    // A row of 321 pixels takes 963 bytes in RGB888, and QImage pads it to 964. Code that assumes
    // rows without padding drifts by one byte per row.
    QImage picture(321, 241, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        // Smooth ramps with a diagonal: rows read with the wrong stride would shear it.
        for (int x = 0; x < picture.width(); ++x) {
            // Red runs from 0 to 255 across x = 0 to 320 and green down y = 0 to 240. Blue marks
            // the diagonal, a band less than 6 pixels to either side.
            picture.setPixelColor(x, y, QColor(x * 255 / 320, y * 255 / 240, std::abs(x - y) < 6 ? 255 : 40));
        }
    }
    const QString path = vel_testing::TempFolder("preview") + "/odd.png";
    ASSERT_TRUE(picture.save(path));
    OpenStill(path);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_TRUE(previewer->videoTrack);
    EXPECT_EQ(previewer->videoTrack->GetClipCount(), 1);
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(0));
    // A still is shown by the plain flat model, without stitching.
    EXPECT_TRUE(WaitOnRender([&] {
        return dynamic_cast<kelrender::PlaneRenderModel*>(previewer->delegate->GetRootModel().get()) != nullptr;
    }));
    const QString shotPath = vel_testing::TempFolder("shots") + "/odd.png";
    const QImage shot = Screenshot("odd.png");
    // The size stays odd: rounding to an even width would already fail here.
    ASSERT_EQ(shot.size(), QSize(321, 241));
    EXPECT_GE(vel_testing::Psnr(shot, picture), 30.0);
    const vel_testing::ProcessResult exiv2 =
        vel_testing::RunProcess({"exiv2", "-pa", shotPath.toStdString()}, std::chrono::seconds(30));
    // Checked first, because output cut short by a time-out would also lack the tag and let the
    // next check pass.
    ASSERT_FALSE(exiv2.timedOut) << exiv2.describe();
    EXPECT_EQ(exiv2.out.find("Xmp.GPano"), std::string::npos);
}

TEST_F(ProjectPreviewerTest, CaptureModeScreenshotTakesTheProjectsAspectRatio) {
    const std::vector<std::string> files = FootageFiles("video");
    OpenVideo(files);
    // The current project belongs to the opened file, so the ratio is set after OpenVideo.
    App()->currentProject()->timeline().setAspectRatio(1920, 800);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    App()->setPreviewerMode(1);
    // The handler is called directly, so the new mode is in force before the screenshot is taken.
    previewer->onPreviewerModeChanged();
    EXPECT_EQ(Screenshot("capture.png").size(), QSize(1920, 800));
    App()->setPreviewerMode(0);
    previewer->onPreviewerModeChanged();
    // Back in the normal mode the size is the picture's own again; the project's ratio does not
    // stick.
    EXPECT_EQ(Screenshot("pano.png").size(), QSize(768, 384));
}

// A capture-mode export draws the bottom logo where its preview shows it, the keyframe looking
// at the nadir: the same picture in the logo's region.
TEST_F(ProjectPreviewerTest, CaptureModeExportShowsTheLogoItsPreviewShowsAtTheNadir) {
    const std::vector<std::string> files = FootageFiles("video");
    const QString logo = vel_testing::TempFolder("logo") + "/magenta.png";
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 255));
        ASSERT_TRUE(picture.save(logo));
    }
    // The logo settings are shared by the whole process, so the old values are kept to be put
    // back.
    studio::WorkspaceSettings* settings = studio::WorkspaceSettings::instance();
    const bool wasEnabled = settings->defaultLogoEnabled();
    const QString wasPath = settings->defaultLogoPath();
    settings->setDefaultLogoEnabled(true);
    settings->setDefaultLogoPath(logo);
    // Puts the settings back in its destructor, so this also happens when a fatal assertion leaves
    // the test early.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        settings->setDefaultLogoEnabled(wasEnabled);
        settings->setDefaultLogoPath(wasPath);
    }};
    // Makes a new keyframe on each call, so the preview's project and the exported one do not
    // share an object.
    const auto keyFrame = [] {
        auto key = std::make_shared<studio::KeyFrame>();
        key->time = 0;
        key->renderType = 1;
        // From the centre, the logo a good part of the view.
        key->info.fov = 1.2f;
        key->info.distance = 0.0f;
        key->info.tilt = kNadirTilt;
        key->info.pan = 0.4f;
        return key;
    };

    OpenVideo(files);
    project->GetRender()->AddKeyFrame(keyFrame());
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(SeekAndShow(100));
    ASSERT_NO_FATAL_FAILURE(ShowInCaptureMode(300));
    const QImage preview = Screenshot("nadir_logo.png");
    ASSERT_EQ(preview.size(), QSize(768, 384));
    // The logo's region: the preview's magenta, two pixels in from its edge, where the export's
    // halved chroma blends it with the scene.
    const auto isLogo = [&](int x, int y) {
        // Coordinates outside the picture repeat its border, so a logo that touches the border is
        // not trimmed there. The thresholds leave room for filtering around pure magenta.
        const QRgb p = preview.pixel(std::clamp(x, 0, preview.width() - 1), std::clamp(y, 0, preview.height() - 1));
        return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200;
    };
    std::vector<uint8_t> region(size_t(preview.width() * preview.height()), 0);
    int logoPixels = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            bool inside = true;
            // A pixel belongs to the region only if the whole 5 x 5 square around it is magenta,
            // which takes two pixels off the logo's edge. The loops stop at the first miss.
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx) inside = isLogo(x + dx, y + dy);
            if (inside) {
                region[size_t(y * preview.width() + x)] = 1;
                ++logoPixels;
            }
        }
    // At least one hundredth of the picture, 2949 pixels at 768 x 384. An empty region would leave
    // nothing to compare.
    ASSERT_GT(logoPixels, preview.width() * preview.height() / 100) << "the preview shows no logo at the nadir";

    // The export of that moment, as the export dialog hands over the logo settings.
    auto exported = std::make_shared<studio::Project>();
    // The range starts at the previewed moment, so the first exported frame is the one to compare;
    // 100 ms is enough to get it.
    ASSERT_TRUE(studio::ProjectEditor(exported).AddVideoClip(files, 300, 400, -1));
    exported->GetRender()->AddKeyFrame(keyFrame());
    auto params = std::make_shared<PersistentExportParam>();
    params->sourceFile = QString::fromStdString(files.front());
    params->offset =
        QString::fromStdString(studio::MetadataCache::instance()->resolveMetadata(params->sourceFile).offset);
    // Stabilised or not as the preview is, by the current project's settings.
    const std::shared_ptr<studio::ProjectSettings> current = App()->currentProject();
    // A different stabilisation would turn the scene, and possibly the logo, against the preview.
    params->stabilization = current && current->stitching().stabilization();
    params->captureMode = true;
    // The start of the range again, 300 ms, now in seconds.
    params->trimStart = 0.3f;
    params->logoEnabled = true;
    params->logoPath = logo;
    params->logoSize = settings->defaultLogoSize() * 3.1415927f * 0.5f;
    params->destFile = vel_testing::TempFolder("logo") + "/nadir_logo.mp4";
    auto info = std::make_shared<vel::ExporterInfo>();
    info->outputPath = params->destFile.toStdString();
    // The export takes the preview's size, so that the region's pixel indices fit both pictures.
    info->width = preview.width();
    info->height = preview.height();
    info->videoBitrate = 40000000;
    info->softwareDecoding = true;
    info->softwareEncoding = true;
    info->frameRate = std::make_shared<AVRational>(AVRational{30000, 1000});
    params->exporterInfo = info;
    std::atomic<bool> done{false};
    int state = -1;
    // Declared after the variables its slot writes, so it is destroyed before them.
    studio::ProjectExporter exporter(exported, params);
    QObject::connect(
        &exporter, &studio::ProjectExporter::exportFinished, &exporter,
        [&](vel::Exporter::State end, int, QString) {
            state = end;
            done = true;
        },
        Qt::DirectConnection);
    exporter.Start();
    exporter.Stop();
    // Fatal, since decoding an export that did not finish would tell nothing about the logo.
    ASSERT_EQ(state, vel::Exporter::kFinished);
    const std::vector<QImage> frames =
        vel_testing::DecodeFrames(params->destFile, vel_testing::TempFolder("logo/frames"));
    ASSERT_FALSE(frames.empty());
    frames.front().save(vel_testing::TempFolder("logo") + "/nadir_logo_export.png");
    // Only the region counts, so encoding loss in the rest of the scene does not blur the verdict
    // on the logo's place and colour.
    const double logoPsnr = vel_testing::Psnr(frames.front(), preview, region);
    std::cout << "[ logo ] export against the preview in the logo's region: " << logoPsnr << " dB\n";
    EXPECT_GE(logoPsnr, 30.0);
}

}  // namespace
