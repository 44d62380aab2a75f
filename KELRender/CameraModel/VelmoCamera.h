// The built-in camera table: which lens, stitch settings and gyroscope axes belong to a lens code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kelrender {

// One lens of a camera model: the radius polynomial (theta in degrees) and the field of view.
struct LensRecord {
    int32_t lensId = 0;
    float c0 = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;
    float c3 = 0.0f;
    float c4 = 0.0f;
    float fov = 0.0f;  // degrees
};
static_assert(sizeof(LensRecord) == 28, "a lens record is seven 4-byte values");

// What an offset text does not carry: the lenses' polynomials and the stitch settings.
struct LensGroup {
    int32_t cameraType = 0;
    bool mirror = false;  // lens 0 is stored mirrored horizontally
    bool blendTaper = false;
    double seamBlendAngle = 0.0;  // degrees
    std::vector<LensRecord> lenses;
};

// How a camera's video frames relate to its gyro clock: its frames lag that clock by the gyro
// delay, and its sensor reads its rows over the sweep (both in milliseconds).
struct VideoTimingRule {
    // Frame rates above `aboveFps` take these values; the last band takes every other rate.
    struct Band {
        double aboveFps = 0.0;
        float gyroDelay = 0.0f;
        float sweepTime = 0.0f;
    };
    // The camera's files state their timing ("gyro_delay_time" and "sweep_time").
    bool stated = false;
    // Fastest first; none: 0 and 0.
    std::vector<Band> bands;
};

// One camera model. Records live in a process-wide table built once and never changed; lookups
// hand out pointers into it (nullptr for none).
class VelmoCamera {
public:
    // rowByRow: stabilised video is drawn row by row at the sensor's reading times.
    VelmoCamera(std::string name, LensGroup lensGroup, int32_t gyroCode, const glm::mat3& gyroMatrix,
                int32_t orientationKind, VideoTimingRule timing, bool rowByRow);

    const std::string& GetName() const { return name_; }
    const LensGroup& GetLensGroup() const { return lensGroup_; }
    const std::vector<LensRecord>& GetLenses() const { return lensGroup_.lenses; }
    int32_t GetGyroCode() const { return gyroCode_; }
    // Raw accelerometer vector (a, b, c) of a sample -> camera axes, as gyroMatrix * (a, b, c).
    const glm::mat3& GetGyroMatrix() const { return gyroMatrix_; }
    int32_t GetOrientationKind() const { return orientationKind_; }
    // The gyro delay and sensor sweep (ms) this camera shows at that frame rate when its file
    // states none: its frames lag its gyro clock by the one, and its rows are read over the other.
    // False, the values left as they are, for a camera without fixed ones.
    bool FixedVideoTiming(double fps, float& gyroDelay, float& sweepTime) const;

    // A video's gyro delay and sensor sweep, in milliseconds.
    struct VideoTiming {
        float gyroDelay = 0.0f;
        float sweepTime = 0.0f;
    };
    // Whether this camera's files state their timing ("gyro_delay_time" and "sweep_time").
    bool StatesVideoTiming() const { return timing_.stated; }
    // The timing every stabilised render of this camera's video uses: what the file states (both
    // values, even 0) for a camera that states it, else the fixed values of the frame rate (with
    // an INFO line "Use fixed delay time" for a stating camera), else 0 and 0.
    VideoTiming VideoTimingOf(double fps, const std::optional<VideoTiming>& stated) const;
    // Whether stabilised video of the camera is drawn row by row at its sensor's reading times; a
    // camera outside the table is.
    static bool DrawnRowByRow(const VelmoCamera* camera);

    // A lens code holds the lens id in its low byte and the camera type in the next one; a type
    // byte of 0 matches any camera type.
    static const VelmoCamera* CameraByLensType(int32_t lensCode);
    static const LensGroup* LensGroupByLensType(int32_t lensCode);
    static const LensGroup* ExtraLensGroupByLensType(int32_t lensCode);
    // The position of that group among the accessory groups (0 to 3 are the protective cases),
    // -1 for none.
    static int ExtraLensGroupIndex(int32_t lensCode);
    // Exact name, else any name holding "wisp" in any letter case.
    static const VelmoCamera* CameraByName(const std::string& name);

private:
    std::string name_;
    LensGroup lensGroup_;
    int32_t gyroCode_ = 0;
    glm::mat3 gyroMatrix_;
    int32_t orientationKind_ = 0;
    VideoTimingRule timing_;
    bool rowByRow_ = true;
};

}  // namespace kelrender
