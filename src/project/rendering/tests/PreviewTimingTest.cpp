// The preview of shaken clips of the cameras that record with a gyro delay and a rolling shutter:
// it draws what the render core draws with the file's stabiliser, and that is the scene held
// level.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <cmath>
#include <iostream>

#include "CameraModel/FisheyeModel.h"
#include "Core/private/qt/OryolWidget.h"
#include "Media/RenderFrameGroup.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "PreviewerFixture.h"
#include "ProjectFootage.h"
#include "RenderingTestSupport.h"
#include "Renderer/HybridRender.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "app/StudioApplication.h"
#include "project/Project.h"
#include "project/StabilizerFactory.h"
#include "project/model/ProjectEditor.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/StitchingOptions.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class PreviewTiming : public PreviewerFixture {
protected:
    // The stabiliser's mode, read on the render thread that sets it.
    int ModeOf(kelrender::Stabilizer& stabilizer) {
        // Remains -1 if the task never ran, so a failed wait cannot pass for mode 0 or 1.
        int mode = -1;
        OnRenderThread([&] { mode = stabilizer.GetMode(); });
        return mode;
    }
    // Raises the changed flag of the direction lock alone and leaves the other options at their
    // defaults.
    void SetDirectionLock(bool on) {
        StitchingOptions options;
        options.directionLockChanged = true;
        options.directionLock = on;
        previewer->delegate->UpdateStitchingOptions(QVariant::fromValue(options));
    }
};

// Compares three pictures of one moment for each camera: the preview's screenshot, the render
// core's reference and the computed level scene. A fourth, drawn without the camera's timing,
// shows that the clip really depends on that timing.
TEST_F(PreviewTiming, ShakenArc2AndArcClipsShowTheLevelledSceneAsTheRenderCoreDraws) {
    for (const char* camera : {"Velmora Arc2", "Velmora ARC"}) {
        SCOPED_TRACE(camera);
        vel_testing::FootageConfig config;
        config.camera = camera;
        config.width = 768;
        config.height = 384;
        config.duration = 1.0;
        config.audio = false;
        config.jpegQuality = 90;
        // The Arc2 clip states no timing: the fixed values of its frame rate hold.
        config.timing = vel_testing::CameraTimingOf(camera, config.fps);
        config.timing->stated = false;
        vel_testing::MotionConfig motion = vel_testing::StillMotion(2.0, 500.0);
        // A steady pan of 20 degrees, about 0.349 radians, per second, with shakes of 13 and 11
        // degrees on top. The motion has to be strong enough for missing timing to show in the
        // picture.
        motion.panRate = 20 * kPi / 180;
        motion.shake = {{0, 13 * kPi / 180, 0.9, 0}, {1, 11 * kPi / 180, 1.2, 0}};
        config.motion = motion;
        const std::vector<std::string> files = vel_testing::MakeClip(config, QString("timing ") + camera);
        ASSERT_FALSE(files.empty());
        const vel_testing::FootageGenerator generator(config);

        // SetUp runs once for the whole test, so each camera gets a fresh project and editor here.
        // The previewer of the previous pass is released before OpenVideo replaces it.
        project = std::make_shared<studio::Project>();
        editor = std::make_shared<studio::ProjectEditor>(project);
        if (previewer) previewer->Release();
        // An ASSERT inside a helper only leaves that helper; this wrapper makes its failure stop
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(OpenVideo(files));
        ASSERT_NO_FATAL_FAILURE(Prepare());
        const int64_t time = 500;
        ASSERT_NO_FATAL_FAILURE(SeekAndShow(time));
        const QImage shot = Screenshot(QString(camera).replace(' ', '_') + ".png");
        ASSERT_FALSE(shot.isNull());

        // Loaded apart from the preview, with the gyro samples that the stabiliser needs.
        auto asset = std::make_shared<kelrender::VideoAsset>(files.front());
        ASSERT_TRUE(asset->Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample));
        const auto stabilizer = studio::StabilizerFactory::instance()->Resolve(asset);
        ASSERT_TRUE(stabilizer && stabilizer->AsSequence());
        // Checked before any picture is compared, so a wrong timing value fails here by name and
        // not only as a lower picture score.
        EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetGyroDelay(), float(config.timing->gyroDelayMs));
        EXPECT_FLOAT_EQ(stabilizer->AsSequence()->GetSweepTime(), float(config.timing->sweepMs));
        const auto lenses = kelrender::FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
        ASSERT_TRUE(lenses);
        // Uses the same files, time and size as the screenshot, so the two can be compared pixel
        // by pixel.
        const QImage reference = vel_testing::RenderReference(
            files, time,
            kelrender::RenderModelType::PlaneStitching(lenses, true, kelrender::ImageLayout::HORIZONTAL_MERGED, 0),
            stabilizer, shot.width(), shot.height());
        ASSERT_FALSE(reference.isNull());
        const double agreement = vel_testing::Psnr(shot, reference);

        const Eigen::Matrix3d orientation = generator.Rig().Orientation();
        // The transpose on one side and the matrix on the other carry the levelled rotation over
        // into the frame of the rig's orientation.
        const Eigen::Matrix3d levelled =
            orientation.transpose() * generator.LevelledRotation(generator.FirstSampleTime()) * orientation;
        // The panorama is twice as wide as high and centred vertically in the shot. A shot of 768
        // by 480 gives a height of 384 and a top edge of (480 - 384) / 2 = 48.
        const QRect panorama(0, (shot.height() - shot.width() / 2) / 2, shot.width(), shot.width() / 2);
        std::vector<uint8_t> mask;
        // The frame index has to match the seek time: at 30 frames a second, frame 15 lies at 500
        // ms. The mask filled here goes into both comparisons with the true scene, so their scores
        // cover the same pixels.
        const QImage truth =
            vel_testing::PanoramaTruth(generator, levelled, generator.FrameSceneTime(15), panorama.width(),
                                       panorama.height(), generator.Rig().Camera().seamBlendAngle * 0.5 + 3.0, &mask);
        const double level = vel_testing::Psnr(shot.copy(panorama), truth, mask);
        // The same without the camera's timing: the scene no longer holds still.
        kelrender::VideoAsset untimedAsset(files.front());
        ASSERT_TRUE(untimedAsset.Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample));
        // A separate stabiliser, created directly and not through StabilizerFactory, as its timing
        // is about to be changed.
        const auto untimed = kelrender::Source::CreateSequenceStabilizer(untimedAsset, false);
        ASSERT_TRUE(untimed && untimed->AsSequence());
        // Every path gives the file its camera's timing; this one is taken away on purpose.
        EXPECT_FLOAT_EQ(untimed->AsSequence()->GetSweepTime(), float(config.timing->sweepMs));
        untimed->AsSequence()->SetGyroDelay(0.0f);
        untimed->AsSequence()->SetSweepTime(0.0f);
        // Everything but the timing equals the reference above, so a lower score can be put down
        // to the timing.
        const QImage drifting = vel_testing::RenderReference(
            files, time,
            kelrender::RenderModelType::PlaneStitching(lenses, true, kelrender::ImageLayout::HORIZONTAL_MERGED, 0),
            untimed, shot.width(), shot.height());
        const double untimedLevel = vel_testing::Psnr(drifting.copy(panorama), truth, mask);
        std::cout << "[ preview  ] " << camera << ": " << agreement << " dB against the render core, " << level
                  << " dB against the levelled scene, " << untimedLevel << " dB without the timing\n";
        // The first limit is tight because both pictures come from the same renderer: with a peak
        // of 255, 45 dB is a root mean square error of about 1.4 levels, and 25 dB about 14.
        // Losing 3 dB means about twice the squared error, so a level score of 28 needs the
        // untimed one below 25.
        EXPECT_GE(agreement, 45.0);
        EXPECT_GE(level, 25.0);
        EXPECT_LT(untimedLevel, level - 3.0);
    }
}

// The preview draws with a stabiliser of its own: the direction lock of the moment, on or off,
// whatever another render of the file set in its own; and that one keeps its setting.
TEST_F(PreviewTiming, DirectionLockIsTheSettingOfTheMomentAndThePreviewsOwn) {
    const std::vector<std::string> files = vel_testing::FootageFiles("video");
    auto asset = std::make_shared<kelrender::VideoAsset>(files.front());
    ASSERT_TRUE(asset->Load(kelrender::Asset::kMetadata | kelrender::Asset::kGyroSample));
    const auto shared = studio::StabilizerFactory::instance()->Resolve(asset);
    ASSERT_TRUE(shared && shared->AsSequence());
    // A stabiliser for one render, made from the shared one. The checks in the loop expect the
    // mode set here to stay out of the shared one.
    const auto export_ = studio::StabilizerFactory::ForRender(shared);
    export_->SetMode(1);  // a locked export of the file

    ASSERT_NO_FATAL_FAILURE(OpenVideo(files));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    // Waits for a first frame on screen, as ShownTime gives -1 until there is one.
    ASSERT_TRUE(vel_testing::WaitFor([&] { return ShownTime() >= 0; }));
    // The stabiliser the preview's model draws with, and its mode; -1 without one.
    auto previewMode = [&] {
        int mode = -1;
        OnRenderThread([&] {
            // A missing root model, or one without the stabiliser feature, gives a null feature
            // and so leaves the mode at -1.
            auto* feature = dynamic_cast<kelrender::StabilizerFeature*>(previewer->delegate->GetRootModel().get());
            const auto own = feature ? feature->GetStabilizerSetting().stabilizer : nullptr;
            // Drawing with either of the other two stabilisers counts as having none, so the waits
            // below also fail if the preview shares one.
            if (own && own != shared && own != export_) mode = own->GetMode();
        });
        return mode;
    };
    // The preview starts unlocked although the export's stabiliser is already locked.
    EXPECT_TRUE(vel_testing::WaitFor([&] { return previewMode() == 0; })) << "mode " << previewMode();
    // Goes through both directions twice, so a lock that can be set once but not released or set
    // again is caught.
    for (bool lock : {true, false, true, false}) {
        SetDirectionLock(lock);
        EXPECT_TRUE(vel_testing::WaitFor([&] { return previewMode() == (lock ? 1 : 0); }))
            << (lock ? "locked" : "unlocked") << ": mode " << previewMode();
        // Checked after each switch: the preview's setting must not reach the other two.
        EXPECT_EQ(ModeOf(*export_), 1);
        EXPECT_EQ(ModeOf(*shared), 0);
    }
}

}  // namespace
