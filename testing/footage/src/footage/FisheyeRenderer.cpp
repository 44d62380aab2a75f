/*
 * Traces each stored fisheye pixel to a camera direction once, then colours pictures by turning
 * those directions into the scene and sampling it. The reverse path starts from equirectangular
 * pixels, projects their directions through a lens and reads the stored pictures. Both paths meet
 * in the merged picture's coordinates, so the mirroring and the half-width shift in the
 * constructor must stay the exact inverse of those in ToStored.
 */
#include "footage/FisheyeRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vel_testing {

StoredPosition ToStored(const LensRig& rig, PictureLayout layout, int lens, double x, double y) {
    const double half = rig.Offset().width / 2.0;
    StoredPosition p;
    p.y = y;
    // The flip comes before the layout is considered, as it acts within lens 0's half in both
    // layouts. With a half of 1920, x = 100 is stored at 1820.
    if (lens == 0 && rig.Camera().mirror) x = half - x;
    if (layout == PictureLayout::kSideBySide) {
        p.file = 0;
        p.x = x;
    } else {
        p.file = lens;
        // With a half of 1920, lens 1's merged x = 2000 is column 80 of its own file.
        p.x = lens == 0 ? x : x - half;
    }
    return p;
}

// The rig is kept by reference and must outlive the renderer. Its offset and lenses are read here
// once, so later changes to them would not reach the stored directions.
FisheyeRenderer::FisheyeRenderer(const LensRig& rig, PictureLayout layout, int threads)
    : rig_(rig), layout_(layout), threads_(threads), width_(rig.Offset().width), height_(rig.Offset().height) {
    // An odd width would lose a column in the integer division of FileWidth() and put the border
    // between the lenses in the middle of a pixel.
    if (width_ <= 0 || height_ <= 0 || width_ % 2 != 0)
        throw std::invalid_argument("picture size must be positive, width even");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Everything starts as NaN, so a pixel whose Unproject fails below keeps the mark that Render
    // turns into black.
    directions_.assign(FileCount(), std::vector<Eigen::Vector3f>(size_t(FileWidth()) * size_t(height_),
                                                                 Eigen::Vector3f(nan, nan, nan)));
    const double half = width_ / 2.0;
    for (int file = 0; file < FileCount(); ++file) {
        ParallelRows(height_, threads_, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                for (int x = 0; x < FileWidth(); ++x) {
                    // Stored pixel -> lens and position in the merged picture.
                    double mx = x + 0.5;
                    int lens = file;
                    if (layout_ == PictureLayout::kSideBySide)
                        lens = mx < half ? 0 : 1;
                    else if (lens == 1)
                        mx += half;
                    // The flip is its own inverse and maps centres to centres: with a half of
                    // 1920, 0.5 becomes 1919.5.
                    if (lens == 0 && rig_.Camera().mirror) mx = half - mx;
                    Eigen::Vector3d d;
                    if (rig_.Lens(lens).Unproject(mx, y + 0.5, &d)) {
                        directions_[file][size_t(y) * FileWidth() + x] = d.cast<float>();
                    }
                }
            }
        });
    }
}

void FisheyeRenderer::Render(const Scene& scene, const Eigen::Matrix3d& cameraRotation, double t,
                             std::vector<Image>* files) const {
    Render(scene, std::vector<Eigen::Matrix3d>{cameraRotation}, t, files);
}

void FisheyeRenderer::Render(const Scene& scene, const std::vector<Eigen::Matrix3d>& rowRotations, double t,
                             std::vector<Image>* files) const {
    if (rowRotations.size() != 1 && rowRotations.size() != size_t(height_))
        throw std::invalid_argument("one turn, or one per picture row");
    files->resize(FileCount());
    // scene direction = (R * O)^T * camera direction
    std::vector<Eigen::Matrix3f> toScene;
    // The transpose stands in for the inverse, which holds only while the turns are pure
    // rotations. The product is formed in double and narrowed once per turn, not per pixel.
    for (const Eigen::Matrix3d& r : rowRotations) toScene.push_back((r * rig_.Orientation()).transpose().cast<float>());
    for (int file = 0; file < FileCount(); ++file) {
        Image& out = (*files)[file];
        // A picture of the right size is reused, so a caller can pass the same vector for frame
        // after frame. Old content cannot show through, because the loop writes every pixel, black
        // ones included.
        if (out.width != FileWidth() || out.height != height_) out = Image(FileWidth(), height_);
        const auto& dirs = directions_[file];
        ParallelRows(height_, threads_, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const Eigen::Matrix3f& rowToScene = toScene[toScene.size() == 1 ? 0 : y];
                for (int x = 0; x < FileWidth(); ++x) {
                    const Eigen::Vector3f& d = dirs[size_t(y) * FileWidth() + x];
                    uint8_t* p = out.Pixel(x, y);
                    // The three components are NaN together, so testing one is enough.
                    if (std::isnan(d.x())) {
                        p[0] = p[1] = p[2] = 0;
                        continue;
                    }
                    float c[3];
                    scene.Sample((rowToScene * d).cast<double>(), t, c);
                    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(std::lround(c[k]), 0L, 255L));
                }
            }
        });
    }
}

Image ReprojectToEquirect(const LensRig& rig, PictureLayout layout, const std::vector<Image>& files,
                          const Eigen::Matrix3d& cameraRotation, int width, int height, double seamMargin,
                          std::vector<uint8_t>* mask, int threads) {
    // With a constant turn the refinement rounds repeat the same projection and change nothing.
    return ReprojectRowsToEquirect(
        rig, layout, files, [&](double) { return cameraRotation; }, width, height, seamMargin, mask, threads);
}

Image ReprojectRowsToEquirect(const LensRig& rig, PictureLayout layout, const std::vector<Image>& files,
                              const RowRotationOf& rotationAt, int width, int height, double seamMargin,
                              std::vector<uint8_t>* mask, int threads) {
    const size_t expected = layout == PictureLayout::kSideBySide ? 1 : 2;
    if (files.size() != expected) throw std::invalid_argument("wrong number of pictures for the layout");
    Image out(width, height);
    if (mask != nullptr) mask->assign(size_t(width) * size_t(height), 0);
    // The turn at mid-height picks the lens and the seam distance for every pixel; only the
    // position within the chosen lens is refined by row.
    const Eigen::Matrix3d middle = rotationAt(0.5) * rig.Orientation();
    const double pictureHeight = rig.Offset().height;
    // The band reaches half its angle to either side of the seam: a blend angle of 20 with a
    // margin of 2 masks out everything within 12 degrees.
    const double limit = rig.Camera().seamBlendAngle * 0.5 + seamMargin;
    ParallelRows(height, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x) {
                const Eigen::Vector3d scene = Scene::DirectionAt((x + 0.5) / width, (y + 0.5) / height);
                const Eigen::Vector3d d = middle * scene;
                const double seam = LensRig::SeamAngle(d);
                const int lens = rig.SeamAlpha(d) >= 0.5 ? 0 : 1;
                // The row a direction lands on depends on the turn of the row's moment: a few
                // rounds settle it.
                Eigen::Vector2d m = rig.Lens(lens).Project(d);
                for (int round = 0; round < 3; ++round) {
                    // A projection can land above or below the picture, so v is clamped to keep
                    // rotationAt within 0 to 1. Using the merged y is right for mirrored cameras
                    // too, since ToStored leaves y as it is. rotationAt must tolerate concurrent
                    // calls when rows run in parallel.
                    const double v = std::clamp(m.y() / pictureHeight, 0.0, 1.0);
                    m = rig.Lens(lens).Project(rotationAt(v) * rig.Orientation() * scene);
                }
                const StoredPosition s = ToStored(rig, layout, lens, m.x(), m.y());
                float c[3];
                SampleBilinear(files[s.file], s.x, s.y, false, c);
                uint8_t* p = out.Pixel(x, y);
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(std::lround(c[k]), 0L, 255L));
                if (mask != nullptr) (*mask)[size_t(y) * width + x] = std::abs(seam) > limit ? 1 : 0;
            }
        }
    });
    return out;
}

}  // namespace vel_testing
