#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "footage/FisheyeRenderer.h"
#include "footage/FootageNames.h"
#include "footage/FootageTrailer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"
#include "footage/VideoFileEncoder.h"
#include "motion/MotionGenerator.h"

namespace vel_testing {

// How a camera's clocks and sensor relate. Its gyro clock runs `gyroDelayMs` ahead of its frames:
// the picture of a frame shows the pose of the gyro time of that frame (the middle of its exposure)
// plus the delay. Its sensor reads the rows of each lens picture from top to bottom over `sweepMs`,
// centred on that time: row v (0 at the top edge, 1 at the bottom) at + (v - 1/2) * sweep.
// `stated`: the files' metadata carry both as "gyro_delay_time" and "sweep_time".
struct CameraTiming {
    double gyroDelayMs = 0;
    double sweepMs = 0;
    bool stated = false;
};

// What a camera of the model records at the frame rate: "Velmora Arc2" states the delay and sweep
// of its frame rate in its files; "Velmora ARC" reads over 31 ms (15.5 ms above 40 fps) 3 ms behind
// its gyro and states nothing; the other cameras have a global shutter on the gyro's clock.
CameraTiming CameraTimingOf(const std::string& camera, double fps);

struct FootageConfig {
    std::string camera = "Velmora 4K";
    int width = 3840;  // the merged picture; per-lens files are half as wide
    int height = 1920;
    PictureLayout layout = PictureLayout::kSideBySide;
    // The lens offset; without one, SampleOffset of the camera and size.
    std::optional<LensOffset> offset;
    int fps = 30;
    double duration = 5.0;  // seconds
    VideoCodec codec = VideoCodec::kH264;
    // Video in BT.709 (matrix, primaries, transfer, video range) and tagged so; else untagged BT.601.
    bool bt709 = false;
    bool audio = true;
    int audioRate = 48000;  // samples per second of the sound
    int trailerVersion = 3;
    NameStyle names = NameStyle::kCamera;
    int sequence = 1;
    std::string serialNumber = "VM4K00012345";
    std::string firmware = "v1.4.2";
    int64_t creationTimeMs = 1767268800000;  // 2026-01-01 12:00:00 UTC
    double exposureSeconds = 1.0 / 120.0;
    // The camera's gyro delay and sweep; without one, CameraTimingOf the camera and frame rate.
    std::optional<CameraTiming> timing;
    // The camera's true motion; without one, a hand-held shake covering the clip.
    std::optional<MotionConfig> motion;
    SceneOptions scene{0, 0, true, 40.0};  // a width of 0 picks the picture width
    int jpegQuality = 95;
    int threads = 0;
    // Camera metadata written over the camera's own keys (or beside them), and keys left out, in
    // every file of the recording.
    extra_info::MetadataMap extraMetadata;
    std::vector<std::string> omitMetadata;
    // Photos: the Exif model text the JPEG carries; empty writes no Exif.
    std::string exifModel;
};

// The lens turns (degrees, lens 0 then lens 1) of a two-lens offset code's rig: where a camera's own
// calibration puts its lenses, give or take a degree.
struct NominalRig {
    std::array<double, 2> roll{};
    std::array<double, 2> yaw{};
};
NominalRig NominalRigOf(int offsetCode);

// A realistic, slightly imperfect offset: the camera's rig, circles a little off the half centres,
// lens 1 turned from the rig by fractions of a degree, all at three decimals.
LensOffset SampleOffset(const CameraSpec& camera, int width, int height);

// The offset a file may state while its pictures were made with `truth`: lens centres a few pixels
// and lens 1 a fraction of a degree off, as a calibration should set right.
LensOffset MisstatedOffset(LensOffset truth);

// What was written, for the checks of the files.
struct FootageResult {
    std::vector<std::string> files;  // stream order: lens 0 (or both) first
    std::string offsetText;
    int64_t firstFrameTimestamp = 0;
    int frameCount = 0;
    std::vector<TrailerContent> trailers;  // one per file
};

// Makes camera files from a scene whose truth is known: the pictures, the camera's motion
// samples and the metadata all come from one configuration.
//
// Clock: the gyroscope starts at camera time kGyroStartMs (milliseconds); the first video frame
// starts kLeadIn seconds later (first_frame_timestamp). The picture of frame k is taken at the
// middle of its exposure, camera time first_frame_timestamp + 1000 k / fps - exposure / 2, and
// shows the pose the gyro records at that time plus the camera's delay; with a sweep, each row
// the pose of its own reading time (CameraTiming).
class FootageGenerator {
public:
    static constexpr int64_t kGyroStartMs = 3600000;
    static constexpr double kLeadIn = 0.5;  // seconds of samples before the first frame (and after the last)

    explicit FootageGenerator(const FootageConfig& config);

    const FootageConfig& Config() const { return config_; }
    const LensRig& Rig() const { return rig_; }
    const Scene& GetScene() const { return scene_; }
    const FisheyeRenderer& Renderer() const { return renderer_; }
    const MotionGenerator& Motion() const { return motion_; }
    int64_t FirstFrameTimestamp() const;
    int FrameCount() const;

    const CameraTiming& Timing() const { return timing_; }

    // Truth of video frame k.
    double FrameMotionTime(int k) const;         // motion generator time of the picture's middle row, seconds
    Eigen::Matrix3d FrameRotation(int k) const;  // scene-to-camera turn of the picture's middle row
    // The same for the row at v of each lens picture (0 its top edge, 1 its bottom edge).
    double RowMotionTime(int k, double v) const;
    Eigen::Matrix3d RowRotation(int k, double v) const;
    // RowRotation of the centre of every stored pixel row, top to bottom.
    std::vector<Eigen::Matrix3d> FrameRowRotations(int k) const;
    double FrameSceneTime(int k) const { return double(k) / config_.fps; }
    void RenderFrame(int k, std::vector<Image>* files) const;

    // Truth of a levelled picture: the scene-to-camera turn of a camera held level with the heading
    // the camera had at the motion time (the shortest turn that takes its gravity to straight down).
    // A gyro-stabilised clip shows the scene so for the time of its first motion sample, a levelled
    // photo for the photo's time.
    Eigen::Matrix3d LevelledRotation(double motionTime) const;
    double FirstSampleTime() const { return motion_.Config().startTime; }

    // Truth of the photo: taken at motion time kLeadIn.
    Eigen::Matrix3d PhotoRotation() const;
    void RenderPhoto(std::vector<Image>* files) const;

    // Write the clip (or photo) into `folder` under the camera's names. False with a message.
    bool MakeVideo(const std::string& folder, FootageResult* result, std::string* error) const;
    bool MakePhoto(const std::string& folder, FootageResult* result, std::string* error) const;

    // The gyroscope records of the whole clip, in the camera's raw axes.
    std::vector<TrailerGyroRecord> VideoGyroRecords() const;

private:
    extra_info::MetadataMap BaseMetadata(FootageKind kind, int stream, const std::string& groupId) const;
    TrailerContent VideoTrailer(int stream, const std::string& groupId, const Image& firstPicture,
                                uint64_t fileSize) const;

    FootageConfig config_;
    CameraTiming timing_;
    LensRig rig_;
    Scene scene_;
    FisheyeRenderer renderer_;
    MotionGenerator motion_;
};

}  // namespace vel_testing
