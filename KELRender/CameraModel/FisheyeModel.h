// The lens model of a dual (or single) fisheye camera and its text form, the offset text:
//   N_r_cx_cy_yaw_pitch_roll_(... per lens)_width_height_lensCode
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "CameraModel/VelmoCamera.h"

namespace kelrender {

// One lens: its record from the camera table (lens id, polynomial, field of view) followed by its
// calibration from the offset text.
struct FisheyeImageModel : LensRecord {
    explicit FisheyeImageModel(const LensRecord& record);

    // Lens-frame direction (optical axis +Z) -> normalised coordinates of the whole input picture.
    // Directions past half the field of view land on the lens-circle edge.
    void Project(const glm::vec3& direction, float& u, float& v) const;
    // Image radius in pixels at polar angle theta (degrees); half the field of view lies at `radius`.
    float RadiusAt(float theta) const;
    // The lens's own turn: R_Y(pitch + 90) * R_Z(yaw) * R_X(roll).
    glm::mat4 RotateMatrix() const;

    // Why this cannot be a fisheye lens of a camera: an empty picture, a radius beyond the picture,
    // a lens circle that misses the picture, a field of view beyond a full turn, an angle beyond a
    // turn, a number that is no number. Empty for a lens that can be drawn.
    std::string Fault() const;

    // Same lens and calibration; the polynomial and field of view are not compared.
    bool operator==(const FisheyeImageModel& other) const;
    bool operator!=(const FisheyeImageModel& other) const { return !(*this == other); }

    float centerX = 0.0f;  // pixels of the whole input picture
    float centerY = 0.0f;
    float radius = 0.0f;  // pixels at half the field of view
    float yaw = 0.0f;     // degrees
    float pitch = 0.0f;
    float roll = 0.0f;
    int32_t width = 0;  // the whole input picture
    int32_t height = 0;
};
static_assert(sizeof(FisheyeImageModel) == 15 * 4, "a lens is fifteen 4-byte values");

class FisheyeModel {
public:
    // Lens code 1028 ("Velmora 4K") stands for a code that is 0 or missing.
    static constexpr int32_t kDefaultLensCode = 1028;

    FisheyeModel() = default;
    FisheyeModel(std::vector<FisheyeImageModel> lenses, int32_t seamBlendAngle);
    FisheyeModel(std::vector<FisheyeImageModel> lenses, int32_t seamBlendAngle, int32_t lensCode);

    // Fills this model from an offset text. On failure the lens list may already be replaced:
    // callers drop a model that failed.
    bool ParseOffset(const std::string& text);
    // Empty for a model without lenses.
    std::string ToOffsetString() const;
    // Null for an empty or invalid text.
    static std::shared_ptr<FisheyeModel> CreateFromOffset(const std::string& text);

    // The fault of the first lens that cannot be drawn, naming it; "no lenses" for an empty model;
    // empty when every lens can be drawn.
    std::string Fault() const;
    // Why the text gives no lens model that can be drawn: the text does not read as an offset, or
    // one of its lenses has a fault. Empty for a sound offset text. The one check of every path
    // that takes a lens offset from a file.
    static std::string OffsetFault(const std::string& text);
    // The lens code of a text that reads as an offset, with lenses a camera could have, whose code
    // the camera table does not hold (a camera or firmware newer than this build); 0 otherwise.
    static int32_t UnknownLensCode(const std::string& text);

    // Throw std::out_of_range for a lens the model does not have.
    void ProjectLens0(const glm::vec3& direction, float& u, float& v) const;
    void ProjectLens1(const glm::vec3& direction, float& u, float& v) const;
    void ProjectLens(size_t index, const glm::vec3& direction, float& u, float& v) const;

    int32_t LensCode() const { return cameraType * 256 + lensId; }

    // Same lenses, lens by lens; the code, the seam angle and the flags are not compared.
    bool operator==(const FisheyeModel& other) const { return lenses == other.lenses; }
    bool operator!=(const FisheyeModel& other) const { return !(*this == other); }

    std::vector<FisheyeImageModel> lenses;  // lens 0 first
    int32_t lensId = 0;                     // low byte of the lens code
    int32_t cameraType = 0;                 // the lens code shifted right by 8 bits
    int32_t seamBlendAngle = 0;             // degrees
    bool blendTaper = false;
    bool mirror = false;
};

}  // namespace kelrender
