/*
 * Renders synthetic camera clips and photos from one configuration, so that pictures, gyro records
 * and metadata agree and the truth behind them can be queried. The constructor settles timing,
 * lens rig, scene and motion; the methods are const and derive their results from those. Motion
 * time in seconds is the shared clock: rendering looks up poses by it, and adding kGyroStartMs
 * gives the files' millisecond timestamps. MakeVideo renders and encodes the frames, finishes the
 * media files and only then appends their trailers; MakePhoto writes each JPEG and its trailer in
 * turn.
 */
#include "footage/FootageGenerator.h"

#include <Eigen/Geometry>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>

#include "extra_info/serializer/metadata_keys.h"
#include "footage/JpegCodec.h"
#include "footage/SensorAxes.h"

namespace vel_testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using extra_info::PodValue;

// Rounds even a configured offset, because the rig built from it both renders the pictures and
// supplies the offset text in the metadata; unrounded values would make the two differ.
LensOffset ChooseOffset(const FootageConfig& c) {
    const CameraSpec& camera = CameraByName(c.camera);
    LensOffset o = c.offset ? *c.offset : SampleOffset(camera, c.width, c.height);
    return o.Rounded();
}

SceneOptions ChooseScene(const FootageConfig& c) {
    SceneOptions s = c.scene;
    // A width of 0 or less also discards the configured height: a picture width of 3840 gives a
    // 3840 x 1920 scene, one of 640 gives 1024 x 512.
    if (s.width <= 0) {
        s.width = std::max(1024, c.width);
        s.height = s.width / 2;
    }
    return s;
}

MotionConfig ChooseMotion(const FootageConfig& c) {
    if (c.motion) return *c.motion;
    // The motion covers a lead-in on both sides of the clip, so 5 s of video get 6 s of motion. A
    // configured motion is returned as it is, without this extension.
    MotionConfig m = HandShakeMotion(c.duration + 2 * FootageGenerator::kLeadIn, 500.0);
    m.roll0 = 2.0 * kPi / 180.0;
    m.pitch0 = -3.0 * kPi / 180.0;
    m.yaw0 = 5.0 * kPi / 180.0;
    m.panRate = 10.0 * kPi / 180.0;
    m.panStart = 1.0;
    return m;
}

TrailerGyroRecord VideoRecord(int gyroCode, const MotionSample& s) {
    TrailerGyroRecord r{};
    // Motion time 0 is kGyroStartMs on the camera clock: a sample at 0.25 s is stamped 3600250.
    r.time = FootageGenerator::kGyroStartMs + int64_t(std::llround(s.time * 1000.0));
    const Eigen::Vector3d a = RawAccelFromAligned(gyroCode, s.accel);
    const Eigen::Vector3d g = RawGyroFromAligned(gyroCode, s.gyro);
    for (int i = 0; i < 3; ++i) {
        r.accel[i] = a[i];
        r.gyro[i] = g[i];
    }
    return r;
}

std::vector<uint8_t> Thumbnail(const Image& picture) {
    const int w = 480;
    // Keeps the aspect ratio: a 3840 x 1920 picture becomes 480 x 240. The floor of 2 keeps a very
    // flat picture from rounding to no height.
    const int h = std::max(2, int(std::lround(double(picture.height) * w / picture.width)));
    return EncodeJpeg(Resize(picture, w, h), 80);
}

// Expects a name from FootageFileNames: VID_20260101_120000_00_001.velv gives VID_20260101_120000.
// Both streams of a recording share this stem, which serves as their group id.
std::string Stem(const std::string& name) {
    const std::string s = name.substr(0, name.rfind('.'));
    // The group is named without its stream marker and sequence: VID_date_time.
    const size_t marker = s.rfind('_', s.rfind('_') - 1);
    return s.substr(0, marker);
}

}  // namespace

CameraTiming CameraTimingOf(const std::string& camera, double fps) {
    CameraTiming t;
    if (camera == "Velmora Arc2") {
        // The camera's own numbers per frame rate, written into every file.
        t.stated = true;
        // The limits lie below the rates they select and are exclusive: 100 fps takes this branch,
        // 60 the next, 50 the third and 30 the last. Highest first matters, since each later test
        // would also accept the faster rates.
        if (fps > 97) {
            t.gyroDelayMs = 14;
            t.sweepMs = 7.27;
        } else if (fps > 57) {
            t.gyroDelayMs = 7;
            t.sweepMs = 16.33;
        } else if (fps > 48) {
            t.gyroDelayMs = 23;
            t.sweepMs = 16.88;
        } else {
            t.gyroDelayMs = 34;
            t.sweepMs = 23.51;
        }
    } else if (camera == "Velmora ARC") {
        t.gyroDelayMs = 3;
        t.sweepMs = fps > 40 ? 15.5 : 31;
    }
    return t;
}

// Gives the rolls of lens 0 and lens 1, then their yaws, in degrees. Code 11, for example, rolls
// the lenses by 90 and -90 and yaws lens 1 by 180. A code not listed gets no turns.
NominalRig NominalRigOf(int offsetCode) {
    // The rigs of the two-lens offset codes: how a camera of the code mounts its lenses.
    switch (offsetCode) {
        case 2:
        case 3:
        case 9: return {{0, 180}, {0, 0}};
        case 4:
        case 5: return {{90, 90}, {0, 0}};
        case 11: return {{90, -90}, {0, 180}};
        default: return {{0, 0}, {0, 0}};
    }
}

LensOffset SampleOffset(const CameraSpec& camera, int width, int height) {
    LensOffset o = LensOffset::Centred(camera, width, height);
    const NominalRig rig = NominalRigOf(camera.cameraType);
    // Pixel shifts scale with the picture width, angles do not: at width 1920 the factor is 0.5
    // and lens 0 moves 1.625 pixels right.
    const double s = width / 3840.0;
    o.lenses[0].centerX += 3.25 * s;
    o.lenses[0].centerY -= 2.5 * s;
    o.lenses[0].roll = rig.roll[0] + 0.2;
    o.lenses[0].yaw = rig.yaw[0];
    o.lenses[1].centerX -= 1.75 * s;
    o.lenses[1].centerY += 1.5 * s;
    o.lenses[1].radius -= 1.5 * s;
    o.lenses[1].yaw = rig.yaw[1] + 0.6;
    o.lenses[1].pitch = -0.4;
    o.lenses[1].roll = rig.roll[1] + 0.25;
    return o.Rounded();
}

// Works on its own copy, so the caller's offset stays unchanged. The pixel errors are fixed and do
// not scale with the picture width as those in SampleOffset do.
LensOffset MisstatedOffset(LensOffset truth) {
    truth.lenses[0].centerX += 3;
    truth.lenses[0].centerY -= 2;
    truth.lenses[1].centerX -= 2.5;
    truth.lenses[1].centerY += 3;
    truth.lenses[1].yaw += 0.4;
    truth.lenses[1].pitch -= 0.3;
    return truth;
}

// The initialisers run in the order the class declares its members, and renderer_ is built from
// rig_, so rig_ must stay declared before it.
FootageGenerator::FootageGenerator(const FootageConfig& config)
    : config_(config),
      timing_(config.timing ? *config.timing : CameraTimingOf(config.camera, config.fps)),
      rig_(CameraByName(config.camera), ChooseOffset(config)),
      scene_(ChooseScene(config)),
      renderer_(rig_, config.layout, config.threads),
      motion_(ChooseMotion(config)) {
    if (config.fps <= 0 || config.duration <= 0)
        throw std::invalid_argument("frame rate and duration must be positive");
    if (config.trailerVersion != 2 && config.trailerVersion != 3)
        throw std::invalid_argument("trailer version must be 2 or 3");
    // The limit depends on the frame rate: the default 1/120 s passes at 30 fps but is rejected at
    // 240 fps, where a frame lasts only 1/240 s.
    if (config.exposureSeconds <= 0 || config.exposureSeconds > 1.0 / config.fps) {
        throw std::invalid_argument("exposure must be positive and within one frame");
    }
    // Finiteness is tested first because comparisons with NaN are false and would let it through.
    // Delay and sweep together may take up at most the 500 ms lead-in; Arc2 at 30 fps uses 34 +
    // 23.51 = 57.51 ms.
    if (!std::isfinite(timing_.gyroDelayMs) || !std::isfinite(timing_.sweepMs) || timing_.sweepMs < 0 ||
        std::abs(timing_.gyroDelayMs) + timing_.sweepMs > 1000 * kLeadIn) {
        throw std::invalid_argument(
            "gyro delay and sweep must be finite, the sweep not negative, both within the lead-in");
    }
}

int64_t FootageGenerator::FirstFrameTimestamp() const { return kGyroStartMs + int64_t(std::llround(kLeadIn * 1000)); }

// Rounds to the nearest frame instead of truncating, so a product that lands just under a whole
// number does not lose a frame; 5 s at 30 fps give 150.
int FootageGenerator::FrameCount() const { return int(std::lround(config_.duration * config_.fps)); }

double FootageGenerator::FrameMotionTime(int k) const {
    // The middle of the exposure lies half an exposure before the frame's timestamp, and the gyro
    // delay moves the pose later. Frame 0 at 30 fps with 1/120 s exposure is at 0.4958 s without
    // delay, and at 0.5298 s with Arc2's 34 ms.
    return kLeadIn + double(k) / config_.fps - config_.exposureSeconds / 2 + timing_.gyroDelayMs / 1000.0;
}

Eigen::Matrix3d FootageGenerator::FrameRotation(int k) const {
    return CameraRotationFromAligned(motion_.TrueOrientation(FrameMotionTime(k)));
}

double FootageGenerator::RowMotionTime(int k, double v) const {
    // The middle row, v = 0.5, falls on FrameMotionTime; with a sweep of 23.51 ms the top edge is
    // read 11.755 ms earlier and the bottom edge as much later.
    return FrameMotionTime(k) + (v - 0.5) * timing_.sweepMs / 1000.0;
}

Eigen::Matrix3d FootageGenerator::RowRotation(int k, double v) const {
    return CameraRotationFromAligned(motion_.TrueOrientation(RowMotionTime(k, v)));
}

std::vector<Eigen::Matrix3d> FootageGenerator::FrameRowRotations(int k) const {
    // Every lens picture spans the stored height, so a stored row is the same sensor row of each lens.
    const int rows = renderer_.FileHeight();
    // Without a sweep one rotation stands for the whole picture; otherwise the vector holds
    // exactly one per stored row, taken at the row's centre.
    if (timing_.sweepMs == 0) return {FrameRotation(k)};
    std::vector<Eigen::Matrix3d> out(rows);
    for (int y = 0; y < rows; ++y) out[y] = RowRotation(k, (y + 0.5) / rows);
    return out;
}

Eigen::Matrix3d FootageGenerator::LevelledRotation(double motionTime) const {
    const Eigen::Matrix3d held = motion_.TrueOrientation(motionTime);
    const Eigen::Vector3d down(0, 0, -1);
    // This shortest turn takes straight down to where the held camera's down points. Applying its
    // transpose after the held pose brings down back to vertical, which removes the tilt and
    // leaves the heading.
    const Eigen::Matrix3d tilt = Eigen::Quaterniond::FromTwoVectors(down, held * down).toRotationMatrix();
    return CameraRotationFromAligned(tilt.transpose() * held);
}

void FootageGenerator::RenderFrame(int k, std::vector<Image>* files) const {
    // The scene advances by the nominal frame time k / fps, while the poses use motion time with
    // its lead-in, exposure and delay.
    renderer_.Render(scene_, FrameRowRotations(k), FrameSceneTime(k), files);
}

// Photos ignore exposure, gyro delay and sweep: one pose at kLeadIn holds for the whole picture,
// and MakePhoto takes its gyro reading at the same moment.
Eigen::Matrix3d FootageGenerator::PhotoRotation() const {
    return CameraRotationFromAligned(motion_.TrueOrientation(kLeadIn));
}

void FootageGenerator::RenderPhoto(std::vector<Image>* files) const {
    renderer_.Render(scene_, PhotoRotation(), 0.0, files);
}

std::vector<TrailerGyroRecord> FootageGenerator::VideoGyroRecords() const {
    std::vector<TrailerGyroRecord> out;
    for (const MotionSample& s : motion_.Generate()) out.push_back(VideoRecord(rig_.Camera().gyroCode, s));
    return out;
}

extra_info::MetadataMap FootageGenerator::BaseMetadata(FootageKind kind, int stream, const std::string& groupId) const {
    const bool video = kind == FootageKind::kVideo;
    const int fileWidth = renderer_.FileWidth();
    extra_info::MetadataMap m;
    m[key::kSerialNumber] = MetadataValue(config_.serialNumber);
    m[key::kCameraType] = MetadataValue(rig_.Camera().name);
    m[key::kFwVersion] = MetadataValue(config_.firmware);
    m[key::kFileType] = MetadataValue(video ? "video" : "photo");
    m[key::kOffset] = MetadataValue(rig_.Offset().ToText());
    m[key::kOriginalOffset] = MetadataValue(rig_.Offset().ToText());
    m[key::kCreationTime] = MetadataValue(uint64_t(config_.creationTimeMs));
    m[key::kTriggerSource] = MetadataValue(int32_t(1));  // the camera's button
    // This is the size of one stored file, which for per-lens files is not the merged picture's
    // size.
    m[key::kDimension] = PodValue(extra_info::MetadataVector2{fileWidth, renderer_.FileHeight()});
    m[key::kFirstFrameTimestamp] =
        MetadataValue(video ? FirstFrameTimestamp() : kGyroStartMs + int64_t(kLeadIn * 1000));
    m[key::kSubMediaType] = MetadataValue(int32_t(video ? 0 : 3));  // normal video, normal photo
    m[key::kFileGroupInfoIndex] = PodValue(uint32_t(stream));
    m[key::kFileGroupInfoIdentify] = MetadataValue(groupId);
    if (video) {
        m[key::kFrameRate] = MetadataValue(int32_t(config_.fps));
        m[key::kTotalTime] = PodValue(uint32_t(std::lround(config_.duration * 1000)));
        // Only cameras whose timing is marked as stated reveal it; for the others the delay and
        // sweep still shape the pictures but leave no trace in the metadata.
        if (timing_.stated) {
            m[key::kGyroDelayTime] = MetadataValue(timing_.gyroDelayMs);
            m[key::kSweepTime] = MetadataValue(timing_.sweepMs);
        }
    }
    // Extras replace the keys set above, and omissions come last, so a key in both lists ends up
    // absent. Either changes only what the file states: an extra offset, say, leaves the rendered
    // pictures as they were.
    for (const auto& extra : config_.extraMetadata) m[extra.first] = extra.second;
    for (const std::string& omitted : config_.omitMetadata) m.erase(omitted);
    return m;
}

TrailerContent FootageGenerator::VideoTrailer(int stream, const std::string& groupId, const Image& firstPicture,
                                              uint64_t fileSize) const {
    TrailerContent t;
    t.metadata = BaseMetadata(FootageKind::kVideo, stream, groupId);
    t.metadata[key::kFileSize] = MetadataValue(fileSize);
    t.gyro = VideoGyroRecords();
    t.gyroTimeOffset = FirstFrameTimestamp();
    t.gyroDataType = GyroDataTypeFor(rig_.Camera().gyroCode);
    for (int k = 0; k < FrameCount(); ++k) {
        // Each time is computed from k rather than by adding a rounded step, so errors do not
        // build up: at 30 fps the offsets run 0, 33, 67, 100 ms.
        const int64_t pts = FirstFrameTimestamp() + int64_t(std::llround(1000.0 * k / config_.fps));
        t.framePts.push_back(pts);
        t.exposure.push_back({pts, config_.exposureSeconds});
    }
    t.thumbnail = Thumbnail(firstPicture);
    return t;
}

bool FootageGenerator::MakeVideo(const std::string& folder, FootageResult* result, std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<std::string> names = FootageFileNames(FootageKind::kVideo, config_.names, renderer_.FileCount(),
                                                            config_.creationTimeMs, config_.sequence);
    *result = FootageResult();
    result->offsetText = rig_.Offset().ToText();
    result->firstFrameTimestamp = FirstFrameTimestamp();
    result->frameCount = FrameCount();

    VideoStreamSpec stream;
    stream.width = renderer_.FileWidth();
    stream.height = renderer_.FileHeight();
    stream.fps = config_.fps;
    stream.codec = config_.codec;
    stream.bt709 = config_.bt709;
    stream.audio = config_.audio;
    stream.audioRate = config_.audioRate;
    std::vector<std::unique_ptr<VideoFileEncoder>> encoders;
    for (const std::string& name : names) {
        result->files.push_back((std::filesystem::path(folder) / name).string());
        encoders.push_back(MakeVideoFileEncoder());
        if (!encoders.back()->Open(result->files.back(), stream, error)) return false;
    }

    std::vector<Image> pictures;
    std::vector<Image> next;
    std::vector<Image> first;
    std::vector<float> tone;
    int64_t audioDone = 0;
    RenderFrame(0, &pictures);
    // Kept as a copy because the loop reuses both picture buffers, while the thumbnails are made
    // after the last frame.
    first = pictures;
    for (int k = 0; k < FrameCount(); ++k) {
        // The next frame is drawn while this one is encoded.
        std::future<void> drawing;
        // The task writes only `next` while the encoders read `pictures`, so the two never touch
        // the same buffer. k is captured by value because the loop variable moves on.
        if (k + 1 < FrameCount()) drawing = std::async(std::launch::async, [&, k] { RenderFrame(k + 1, &next); });
        bool written = true;
        for (size_t f = 0; f < encoders.size() && written; ++f) written = encoders[f]->WriteVideo(pictures[f], error);
        // Waits before the early return as well as before the swap, since the task still writes to
        // a local buffer; get also passes on an exception thrown while rendering.
        if (drawing.valid()) drawing.get();
        if (!written) return false;
        std::swap(pictures, next);
        if (config_.audio) {
            // A 440 Hz tone on the left and 660 Hz on the right, frame by frame.
            const int64_t audioEnd = int64_t(std::llround(double(config_.audioRate) * (k + 1) / config_.fps));
            tone.clear();
            for (int64_t i = audioDone; i < audioEnd; ++i) {
                // Time follows from the absolute sample index, which keeps the tones' phase
                // continuous across frame boundaries.
                const double t = double(i) / config_.audioRate;
                tone.push_back(float(0.2 * std::sin(2 * kPi * 440 * t)));
                tone.push_back(float(0.2 * std::sin(2 * kPi * 660 * t)));
            }
            for (auto& e : encoders) {
                if (!e->WriteAudio(tone.data(), int(tone.size() / 2), error)) return false;
            }
            audioDone = audioEnd;
        }
    }
    // Every encoder must finish before the sizes are read and the trailers appended, because a
    // trailer has to follow the complete media data.
    for (auto& e : encoders) {
        if (!e->Finish(error)) return false;
    }
    const std::string groupId = Stem(names[0]);
    for (size_t f = 0; f < result->files.size(); ++f) {
        // Taken before AppendTrailer, so the stated size is that of the media without the trailer.
        const uint64_t size = std::filesystem::file_size(result->files[f], ec);
        result->trailers.push_back(VideoTrailer(int(f), groupId, first[f], size));
        if (!AppendTrailer(result->files[f], result->trailers.back(), config_.trailerVersion, error)) return false;
    }
    return true;
}

bool FootageGenerator::MakePhoto(const std::string& folder, FootageResult* result, std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<std::string> names = FootageFileNames(FootageKind::kPhoto, config_.names, renderer_.FileCount(),
                                                            config_.creationTimeMs, config_.sequence);
    *result = FootageResult();
    result->offsetText = rig_.Offset().ToText();
    result->firstFrameTimestamp = kGyroStartMs + int64_t(kLeadIn * 1000);
    result->frameCount = 1;

    // The still camera's reading at the moment of the photo, in the photo's raw axes.
    const Eigen::Matrix3d rotation = PhotoRotation();
    // The photo's reading is exact, computed from the true pose and rate and not from generated
    // samples. A unit vector along the scene's negative y, turned into camera axes, gives an
    // acceleration of 1 g.
    const Eigen::Vector3d gravity = rotation * Eigen::Vector3d(0, -1, 0);
    const Eigen::Vector3d rate = AlignedToCamera() * motion_.TrueRate(kLeadIn);
    const Eigen::Vector3d rawAccel = PhotoRawFromCamera(rig_.Camera(), gravity);
    const Eigen::Vector3d rawGyro = PhotoRawFromCamera(rig_.Camera(), rate);
    TrailerGyroRecord sample{};
    for (int i = 0; i < 3; ++i) {
        sample.accel[i] = rawAccel[i];
        sample.gyro[i] = rawGyro[i];
    }

    std::vector<Image> pictures;
    RenderPhoto(&pictures);
    const std::string groupId = Stem(names[0]);
    for (size_t f = 0; f < names.size(); ++f) {
        const std::string path = (std::filesystem::path(folder) / names[f]).string();
        result->files.push_back(path);
        std::vector<uint8_t> jpeg = EncodeJpeg(pictures[f], config_.jpegQuality);
        if (!config_.exifModel.empty()) {
            const std::vector<uint8_t> exif = ExifModelSegment(config_.exifModel);
            jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());  // right after SOI
        }
        {
            // The inner scope closes the stream before AppendTrailer opens the same path; bytes
            // still buffered could otherwise land behind the trailer. Truncation clears an older
            // file of that name.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
            if (!out) {
                *error = "cannot write " + path;
                return false;
            }
        }
        TrailerContent t;
        t.metadata = BaseMetadata(FootageKind::kPhoto, int(f), groupId);
        // Counts the JPEG including any Exif segment, but not the trailer.
        t.metadata[key::kFileSize] = MetadataValue(uint64_t(jpeg.size()));
        // The metadata's sample has no time of its own; the gyroscope frame's has.
        t.metadata[key::kGyro] = PodValue(sample);
        TrailerGyroRecord timed = sample;
        timed.time = result->firstFrameTimestamp;
        t.gyro.push_back(timed);
        t.gyroTimeOffset = result->firstFrameTimestamp;
        t.gyroDataType = GyroDataTypeFor(rig_.Camera().gyroCode);
        t.exposure.push_back({result->firstFrameTimestamp, config_.exposureSeconds});
        t.thumbnail = Thumbnail(pictures[f]);
        // Holds the full content even for trailer version 2, where AppendTrailer writes only the
        // metadata and gyro records.
        result->trailers.push_back(t);
        if (!AppendTrailer(path, t, config_.trailerVersion, error)) return false;
    }
    return true;
}

}  // namespace vel_testing
