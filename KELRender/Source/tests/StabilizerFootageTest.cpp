#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include "Source/ImageAsset.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "SourceTestFiles.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/metadata_value.h"
#include "footage/FootageGenerator.h"
#include "footage/SensorAxes.h"

namespace kelrender {
namespace {

namespace key = extra_info::metadata_key;
using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::FootageResult;

constexpr double kPi = 3.14159265358979323846;

Eigen::Matrix3d ToEigen(const glm::mat4& m) {
    Eigen::Matrix3d e;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) e(r, c) = m[c][r];
    }
    return e;
}

double AngleDegrees(const Eigen::Matrix3d& r) { return Eigen::AngleAxisd(r).angle() * 180.0 / kPi; }

// The stabiliser answers the inverse of qa * q * qb for the gyro library's world-to-sensor turn q;
// the footage's camera turn is P q P^T. Between two frames the camera's turn is therefore the
// stabiliser's, seen through the fixed change of axes P * Ra^T.
Eigen::Matrix3d AxisChange() {
    const glm::dmat4 a = glm::eulerAngleYXZ(kPi / 2, -kPi / 2, 0.0);
    Eigen::Matrix3d ra;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) ra(r, c) = a[c][r];
    }
    return vel_testing::AlignedToCamera() * ra.transpose();
}

class StabiliserFootage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new vel_testing::TempDir();
        FootageConfig config;
        config.camera = "Velmora Arc2";
        config.width = 128;
        config.height = 64;
        config.duration = 4.0;  // the pan starts after one second
        config.audio = false;
        config.scene = vel_testing::SceneOptions{256, 128, true, 40.0};
        generator_ = new FootageGenerator(config);
        result_ = new FootageResult();
        std::string error;
        ASSERT_TRUE(generator_->MakeVideo(dir_->File("clip"), result_, &error)) << error;
        ASSERT_TRUE(generator_->MakePhoto(dir_->File("photo"), &photo_, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete generator_;
        delete result_;
        delete dir_;
    }

    // The clip's pictures (the file without its trailer) under a new name with the given trailer.
    static std::string WithTrailer(const std::string& name, const vel_testing::TrailerContent& trailer) {
        const std::string path = dir_->File(name);
        std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(result_->files[0]);
        bytes.resize(trailer.metadata.at(key::kFileSize).As<uint64_t>());
        vel_testing::WriteFileBytes(path, bytes);
        std::string error;
        EXPECT_TRUE(vel_testing::AppendTrailer(path, trailer, 3, &error)) << error;
        return path;
    }

    // The worst difference over frame pairs between the stabiliser's turn from one frame to the
    // other, each at its mapped time, and the generator's.
    static double WorstPairError(Stabilizer& stabilizer) {
        const Eigen::Matrix3d a = AxisChange();
        const int frames = generator_->FrameCount();
        std::vector<Eigen::Matrix3d> g(frames);
        for (int k = 0; k < frames; ++k) {
            const double frameTime = 1000.0 * k / generator_->Config().fps;
            g[k] = ToEigen(stabilizer.GetRotationMatrix(stabilizer.MapTime(frameTime)));
        }
        double worst = 0;
        for (int i = 0; i < frames; i += 7) {
            for (int j = i + 3; j < frames; j += 11) {
                const Eigen::Matrix3d truth = generator_->FrameRotation(i) * generator_->FrameRotation(j).transpose();
                const Eigen::Matrix3d estimate = a * (g[i].transpose() * g[j]) * a.transpose();
                worst = std::max(worst, AngleDegrees(truth.transpose() * estimate));
            }
        }
        return worst;
    }

    // The clip's pictures with its trailer damaged as `damage` says, in trailer version 3 or 2.
    static std::string DamagedClip(const std::string& name, int version,
                                   const std::function<void(std::vector<vel_testing::TrailerGyroRecord>&)>& damage) {
        vel_testing::TrailerContent trailer = (*result_).trailers[0];
        damage(trailer.gyro);
        const std::string path = (*dir_).File(name + std::to_string(version) + ".velv");
        std::vector<uint8_t> bytes = vel_testing::ReadFileBytes((*result_).files[0]);
        bytes.resize(trailer.metadata.at(key::kFileSize).As<uint64_t>());
        vel_testing::WriteFileBytes(path, bytes);
        std::string error;
        EXPECT_TRUE(vel_testing::AppendTrailer(path, trailer, version, &error)) << error;
        return path;
    }

    // Text written over the records of `from` to `to` (clip milliseconds), as a bad copy leaves it.
    static void TextOver(std::vector<vel_testing::TrailerGyroRecord>& g, int64_t from, int64_t to) {
        const int64_t origin = (*result_).firstFrameTimestamp;
        static const char kText[] = "where the motion data was there is now a line of text, and another ";
        size_t at = 0;
        for (auto& record : g) {
            if (record.time - origin < from || record.time - origin >= to) continue;
            auto* bytes = reinterpret_cast<char*>(&record);
            for (size_t i = 0; i < sizeof record; ++i) bytes[i] = kText[at++ % (sizeof kText - 1)];
        }
    }

    static vel_testing::TempDir* dir_;
    static FootageGenerator* generator_;
    static FootageResult* result_;
    static FootageResult photo_;
};
vel_testing::TempDir* StabiliserFootage::dir_ = nullptr;
FootageGenerator* StabiliserFootage::generator_ = nullptr;
FootageResult* StabiliserFootage::result_ = nullptr;
FootageResult StabiliserFootage::photo_;

TEST_F(StabiliserFootage, SequenceFollowsTheCameraFileBackedAndInMemory) {
    for (bool fileBacked : {true, false}) {
        SCOPED_TRACE(fileBacked ? "file-backed" : "in memory");
        VideoAsset asset(result_->files[0]);
        ASSERT_TRUE(asset.Load(0x11d));
        auto stabilizer = Source::CreateSequenceStabilizer(asset, fileBacked);
        ASSERT_TRUE(stabilizer);
        SequenceStabilizer* sequence = stabilizer->AsSequence();
        ASSERT_TRUE(sequence);
        EXPECT_EQ(sequence->GetBatchSize(), fileBacked ? kGyroChunkSamples : 0);
        EXPECT_EQ(sequence->GetBackwardPass(), !fileBacked);
        EXPECT_EQ(sequence->GetType(), 8);
        EXPECT_EQ(sequence->GetTimeOffset(), result_->firstFrameTimestamp);
        EXPECT_EQ(sequence->GetLastFeedCount(), static_cast<int64_t>(result_->trailers[0].gyro.size()));
        const double worst = WorstPairError(*stabilizer);
        EXPECT_LT(worst, 0.5);
        // Loading again does nothing: the samples were consumed.
        stabilizer->LoadData();
        EXPECT_EQ(sequence->GetLastFeedCount(), static_cast<int64_t>(result_->trailers[0].gyro.size()));
    }

    // Chunks of a few hundred samples, with their seams, serve the same path.
    VideoAsset asset(result_->files[0]);
    ASSERT_TRUE(asset.Load(0x11d));
    SequenceStabilizerOptions options;
    options.fileBacked = true;
    options.batchSize = 300;
    auto chunked = Source::BuildSequenceStabilizer(asset, options);
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->AsSequence()->GetLastFeedCount(), static_cast<int64_t>(result_->trailers[0].gyro.size() % 300));
    EXPECT_LT(WorstPairError(*chunked), 0.5);
}

// Samples no camera records are left out on every way to them (packed samples read from the file or
// from memory, the protobuf samples of version 2): the stabiliser holds its orientation across
// them and the stretch is named; a block broken as a whole gives no stabiliser, a log line and its
// reason.
TEST_F(StabiliserFootage, DamagedSamplesAreLeftOutAndABrokenBlockIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(std::vector<vel_testing::TrailerGyroRecord>&)> damage;
        const char* fault;  // empty: stabilised
        const char* reason;
    } cases[] = {
        {"sound", [](auto&) {}, "", ""},
        {"nan", [&](auto& g) { g[100].gyro[1] = nan; }, "", "sample 100: rotation rate"},
        {"back", [](auto& g) { g[200].time = g[150].time; }, "", "sample 200: time goes back"},
        {"jump", [](auto& g) { g[300].time = 0x2065687420657265; }, "", "sample 300: time jumps"},
        {"rate", [](auto& g) { g[400].gyro[0] = 3.5e121; }, "", "sample 400: rotation rate"},
        {"second", [](auto& g) { TextOver(g, 1500, 2500); }, "", "sample "},
        {"text everywhere",
         [](auto& g) {
             for (size_t i = 10; i < g.size(); i += 20)
                 TextOver(g, g[i].time - (*result_).firstFrameTimestamp,
                          g[i].time - (*result_).firstFrameTimestamp + 20);
         },
         "samples are damaged", ""},
        {"hole",
         [](auto& g) {
             for (size_t i = g.size() / 4; i < g.size(); ++i) g[i].time += 3500;
         },
         "3.50 s of motion from sample", ""},
    };
    for (const auto& c : cases) {
        for (int version : {3, 2}) {
            const std::string path = DamagedClip(c.name, version, c.damage);
            for (bool fileBacked : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + " version " + std::to_string(version) +
                             (fileBacked ? " file-backed" : " in memory"));
                VideoAsset asset(path);
                ASSERT_TRUE(asset.Load(0x11d));
                std::shared_ptr<Stabilizer> stabilizer;
                const std::string log =
                    vel_testing::CaptureAll([&] { stabilizer = Source::CreateSequenceStabilizer(asset, fileBacked); });
                EXPECT_EQ(stabilizer != nullptr, *c.fault == 0);
                if (*c.fault != 0) {
                    EXPECT_NE(asset.GyroDataFault().find(c.fault), std::string::npos) << asset.GyroDataFault();
                    EXPECT_EQ(asset.GyroDataGaps(), "");
                    EXPECT_NE(log.find("motion data of " + path + " is damaged (" + asset.GyroDataFault() +
                                       "), not stabilised"),
                              std::string::npos)
                        << log;
                    continue;
                }
                EXPECT_EQ(asset.GyroDataFault(), "");
                if (*c.reason == 0) {
                    EXPECT_EQ(asset.GyroDataGaps(), "");
                    continue;
                }
                EXPECT_NE(asset.GyroDataGaps(), "");
                EXPECT_NE(log.find(c.reason), std::string::npos) << log;
                EXPECT_NE(log.find("motion data of " + path + " is damaged ("), std::string::npos) << log;
                EXPECT_NE(log.find(asset.GyroDataGaps() + ": the orientation is held across"), std::string::npos)
                    << log;
                // Outside the damage the stabiliser follows the camera as for the sound file.
                if (version == 3 && std::string(c.name) != "second") {
                    EXPECT_LT(WorstPairError(*stabilizer), 0.5);
                }
            }
        }
    }
}

// A second of the samples overwritten with text: the clip is stabilised from the rest, the second
// is named, and every frame outside it is level (the world's up stays where the first frame shows
// it), turning only about the vertical for the pan the camera made meanwhile.
TEST_F(StabiliserFootage, ADamagedSecondIsNamedAndTheRestStaysLevel) {
    const std::string path = DamagedClip("damaged_second", 3, [](auto& g) { TextOver(g, 1500, 2500); });
    for (bool fileBacked : {true, false}) {
        SCOPED_TRACE(fileBacked ? "file-backed" : "in memory");
        VideoAsset asset(path);
        ASSERT_TRUE(asset.Load(0x11d));
        const auto stabilizer = Source::CreateSequenceStabilizer(asset, fileBacked);
        ASSERT_TRUE(stabilizer);
        EXPECT_EQ(asset.GyroDataFault(), "");
        EXPECT_EQ(asset.GyroDataGaps(), "1.50 s to 2.50 s");
        const Eigen::Matrix3d a = AxisChange();
        const Eigen::Vector3d up(0, 1, 0);
        Eigen::Vector3d firstUp;
        double worst = 0;
        double settled = 0;
        for (int k = 0; k < generator_->FrameCount(); ++k) {
            const double frameTime = 1000.0 * k / generator_->Config().fps;
            const Eigen::Matrix3d g = ToEigen(stabilizer->GetRotationMatrix(stabilizer->MapTime(frameTime)));
            // The view's turn from the scene: constant while the stabiliser follows the camera.
            const Eigen::Matrix3d shown =
                (a * g.transpose() * a.transpose()).transpose() * generator_->FrameRotation(k);
            const Eigen::Vector3d shownUp = shown * up;
            if (k == 0) firstUp = shownUp;
            if (frameTime >= 1500 && frameTime < 2500) continue;
            const double tilt = std::acos(std::clamp(shownUp.dot(firstUp), -1.0, 1.0)) * 180.0 / kPi;
            worst = std::max(worst, tilt);
            // The gravity readings after the stretch take back what the camera tilted meanwhile.
            if (frameTime >= 2600) settled = std::max(settled, tilt);
        }
        EXPECT_LT(worst, 1.25);
        EXPECT_LT(settled, 0.5);
    }
}

// Whether a file's samples are sound is the verdict of reading them: loading the metadata again
// afterwards, with its first sample, leaves a refusal as it was.
TEST_F(StabiliserFootage, ARefusalOutlivesALaterMetadataLoad) {
    const std::string path = DamagedClip("refused", 3, [](auto& g) {
        for (size_t i = 10; i < g.size(); i += 3) g[i].gyro[2] = std::numeric_limits<double>::infinity();
    });
    VideoAsset asset(path);
    ASSERT_TRUE(asset.Load(Asset::kMetadata));
    EXPECT_FALSE(Source::CreateSequenceStabilizer(asset, false));
    const std::string fault = asset.GyroDataFault();
    ASSERT_NE(fault, "");
    ASSERT_TRUE(asset.Load(Asset::kGyroSample));
    EXPECT_TRUE(asset.HasMetadata("gyro", Asset::kMetadata));  // the first sample itself is sound
    EXPECT_EQ(asset.GyroDataFault(), fault);
}

TEST_F(StabiliserFootage, MapTimeAndSmoothing) {
    VideoAsset asset(result_->files[0]);
    ASSERT_TRUE(asset.Load(0x11d));
    SequenceStabilizerOptions options;
    options.loadNow = false;
    auto stabilizer = Source::BuildSequenceStabilizer(asset, options);
    ASSERT_TRUE(stabilizer);
    SequenceStabilizer& s = *stabilizer->AsSequence();
    // The delay the file states on, half the exposure back from the frame time (exposure 1/120 s).
    EXPECT_NEAR(s.MapTime(100.0), 100.0 + 34.0 - 1000.0 / 240.0, 1e-9);
    s.SetGyroDelay(3.0f);
    EXPECT_NEAR(s.MapTime(100.0), 103.0 - 1000.0 / 240.0, 1e-9);
    // Timelapse timing: the camera time of frame k (30 fps here) minus the first frame's time.
    EXPECT_DOUBLE_EQ(s.SmoothingStep(), 0.05 * 30.0 * 1.0);
    // Mode changes before loading run no smoother; the first rotation loads.
    s.SetMode(2);
    EXPECT_EQ(s.GetMode(), 2);
    EXPECT_EQ(s.GetLastFeedCount(), 0);
    const glm::quat q = s.GetRotation(500.0);
    EXPECT_GT(s.GetLastFeedCount(), 0);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    s.SetMode(0);
    const glm::quat plain = s.GetRotation(500.0);
    s.SetMode(5);
    EXPECT_DOUBLE_EQ(s.SmoothingStep(), 0.025 * 30.0);
    // The smoothed view stays a rotation near the unsmoothed one for a hand-held clip.
    const glm::quat smooth = s.GetRotation(500.0);
    EXPECT_NEAR(glm::length(smooth), 1.0f, 1e-5f);
    EXPECT_NE(plain, smooth);
}

// The file's timelapse interval and frame rate set how often the camera path is sampled.
TEST_F(StabiliserFootage, TimelapseIntervalSetsTheSmoothingStep) {
    vel_testing::TrailerContent t = result_->trailers[0];
    t.metadata[key::kTimelapseInterval] = extra_info::PodValue(uint32_t{2});
    VideoAsset asset(WithTrailer("timelapse.velv", t));
    ASSERT_TRUE(asset.Load(0x11d));
    auto timelapse = asset.GetTimelapseRawData(false);
    ASSERT_TRUE(timelapse);
    EXPECT_EQ(timelapse->GetFirstValue(), 2.0);
    EXPECT_EQ(timelapse->GetSecondValue(), 30.0);
    SequenceStabilizerOptions options;
    options.autoMode = false;
    options.mode = 1;
    auto stabilizer = Source::BuildSequenceStabilizer(asset, options);
    ASSERT_TRUE(stabilizer);
    EXPECT_DOUBLE_EQ(stabilizer->AsSequence()->SmoothingStep(), 0.05 * 30.0 * 2.0);
    EXPECT_GT(stabilizer->AsSequence()->GetLastFeedCount(), 0);
}

// Every stabiliser of a video takes its camera's timing: what an Arc2 file states (both entries,
// even a sweep of 0; the trailer keeps a sweep only beside a delay), else the Arc2's values of the
// frame rate (30 fps here); the ARC's fixed
// values whatever its file says; 0 and 0 for the other cameras.
TEST_F(StabiliserFootage, TimingIsTheCamerasRule) {
    struct Row {
        const char* camera;
        bool delay;  // the file states 4.5 ms
        bool sweep;  // the file states `statedSweep`
        double statedSweep;
        float expectedDelay;
        float expectedSweep;
    } rows[] = {
        {"Velmora Arc2", true, true, 12.0, 4.5f, 12.0f},    {"Velmora Arc2", true, true, 0.0, 4.5f, 0.0f},
        {"Velmora Arc2", false, false, 0.0, 34.0f, 23.51f}, {"Velmora Arc2", false, true, 12.0, 34.0f, 23.51f},
        {"Velmora ARC", true, true, 12.0, 3.0f, 31.0f},     {"Velmora 4K", true, true, 12.0, 0.0f, 0.0f},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.camera << " delay " << r.delay << " sweep " << r.sweep << " "
                                        << r.statedSweep);
        vel_testing::TrailerContent t = result_->trailers[0];
        t.metadata[key::kCameraType] = extra_info::MetadataValue(std::string(r.camera));
        t.metadata.erase(key::kGyroDelayTime);
        t.metadata.erase(key::kSweepTime);
        if (r.delay) t.metadata[key::kGyroDelayTime] = extra_info::MetadataValue(4.5);
        if (r.sweep) t.metadata[key::kSweepTime] = extra_info::MetadataValue(r.statedSweep);
        VideoAsset asset(WithTrailer("timing" + std::to_string(n++) + ".velv", t));
        ASSERT_TRUE(asset.Load(0x11d));
        ASSERT_TRUE(asset.GetCamera());
        ASSERT_EQ(asset.GetCamera()->GetName(), r.camera);
        const VelmoCamera::VideoTiming timing = Source::FileTiming(asset);
        EXPECT_EQ(timing.gyroDelay, r.expectedDelay);
        EXPECT_EQ(timing.sweepTime, r.expectedSweep);
        for (bool fileBacked : {false, true}) {
            SequenceStabilizerOptions options;
            options.fileBacked = fileBacked;
            options.loadNow = false;
            auto stabilizer = Source::BuildSequenceStabilizer(asset, options);
            ASSERT_TRUE(stabilizer);
            EXPECT_EQ(stabilizer->AsSequence()->GetGyroDelay(), r.expectedDelay);
            EXPECT_EQ(stabilizer->AsSequence()->GetSweepTime(), r.expectedSweep);
        }
    }
}

TEST_F(StabiliserFootage, PhotoIsLevelledToTheGeneratorsTilt) {
    ImageAsset asset(photo_.files[0]);
    ASSERT_TRUE(asset.Load(0x1031d));
    EXPECT_FALSE(Source::CreateSequenceStabilizer(asset, false));  // one sample is no sequence
    auto stabilizer = Source::CreateStabilizer(asset);
    ASSERT_TRUE(stabilizer);
    ASSERT_TRUE(stabilizer->AsSingleGyro());
    EXPECT_EQ(stabilizer->MapTime(123.0), 123.0);
    const Eigen::Matrix3d pose = ToEigen(stabilizer->GetRotationMatrix(0.0));
    EXPECT_TRUE(pose.isApprox(ToEigen(stabilizer->GetMatrix(999.0)), 1e-6));
    // The camera's down direction, turned by the pose, points down again.
    const Eigen::Vector3d down(0, -1, 0);
    const Eigen::Vector3d cameraDown = generator_->PhotoRotation() * down;
    const double error = std::acos(std::clamp((pose * cameraDown).normalized().dot(down), -1.0, 1.0)) * 180.0 / kPi;
    EXPECT_LT(error, 0.5);
    // A tilt was there to level.
    EXPECT_GT(std::acos(std::clamp(cameraDown.dot(down), -1.0, 1.0)) * 180.0 / kPi, 1.0);

    // The mode does not change the pose.
    SingleGyroStabilizerOptions options;
    options.mode = 3;
    auto moded = Source::CreateSingleGyroStabilizer(asset, options);
    ASSERT_TRUE(moded);
    EXPECT_EQ(moded->GetMode(), 3);
    EXPECT_TRUE(ToEigen(moded->GetRotationMatrix(0)).isApprox(pose, 1e-6));
}

}  // namespace
}  // namespace kelrender
