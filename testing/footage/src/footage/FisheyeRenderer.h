#pragma once

#include <functional>
#include <vector>

#include <Eigen/Core>

#include "footage/Image.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"

namespace vel_testing {

// How the two lens pictures of a moment are stored.
enum class PictureLayout {
    kSideBySide,  // one picture of width x height, lens 0 in the left half
    kPerLens,     // one picture of width/2 x height per lens, lens 0 first
};

// Where a lens's picture lies in the stored files. Positions are continuous pixels of the merged
// picture of the offset; lens 0 of a mirroring camera is stored flipped within its half.
struct StoredPosition {
    int file = 0;
    double x = 0;
    double y = 0;
};
StoredPosition ToStored(const LensRig& rig, PictureLayout layout, int lens, double mergedX, double mergedY);

// Makes the fisheye pictures of one moment from the scene: each stored pixel is traced back
// through its lens into the scene. The tracing directions do not change between frames and are
// computed once.
class FisheyeRenderer {
public:
    FisheyeRenderer(const LensRig& rig, PictureLayout layout, int threads = 0);

    int FileCount() const { return layout_ == PictureLayout::kSideBySide ? 1 : 2; }
    int FileWidth() const { return layout_ == PictureLayout::kSideBySide ? width_ : width_ / 2; }
    int FileHeight() const { return height_; }
    const LensRig& Rig() const { return rig_; }
    PictureLayout Layout() const { return layout_; }

    // cameraRotation: scene-to-camera turn of the moment (camera frame = cameraRotation *
    // Orientation * scene); t: scene time. Pixels outside the lens circles are black.
    void Render(const Scene& scene, const Eigen::Matrix3d& cameraRotation, double t, std::vector<Image>* files) const;
    // A rolling shutter: stored row y of every file is filmed with rowRotations[y]; a single turn
    // serves every row.
    void Render(const Scene& scene, const std::vector<Eigen::Matrix3d>& rowRotations, double t,
                std::vector<Image>* files) const;

private:
    const LensRig& rig_;
    PictureLayout layout_;
    int threads_;
    int width_;
    int height_;
    // Per file, per pixel: the camera-frame direction, or NaN outside the circle.
    std::vector<std::vector<Eigen::Vector3f>> directions_;
};

// The check of the generator against itself: the stored pictures traced back into an
// equirectangular picture with the truth (each direction from the lens whose side of the seam
// it lies on). `mask` gets 1 for pixels further than `seamMargin` degrees beyond the blend band,
// 0 near the seam.
Image ReprojectToEquirect(const LensRig& rig, PictureLayout layout, const std::vector<Image>& files,
                          const Eigen::Matrix3d& cameraRotation, int width, int height, double seamMargin,
                          std::vector<uint8_t>* mask, int threads = 0);
// The same for pictures of a rolling shutter: the row at v (0 top edge, 1 bottom edge) of each lens
// picture was filmed with rotationAt(v).
using RowRotationOf = std::function<Eigen::Matrix3d(double v)>;
Image ReprojectRowsToEquirect(const LensRig& rig, PictureLayout layout, const std::vector<Image>& files,
                              const RowRotationOf& rotationAt, int width, int height, double seamMargin,
                              std::vector<uint8_t>* mask, int threads = 0);

}  // namespace vel_testing
