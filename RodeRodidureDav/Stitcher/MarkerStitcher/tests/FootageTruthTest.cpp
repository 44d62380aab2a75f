// Seam bands and panoramas rendered from generated fisheye pictures against the scene they were
// made from, sampled along the same directions through the generator's own lens matrices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {
namespace {

using vel_testing::Image;

constexpr double kPi = 3.14159265358979323846;
constexpr int kLensSize = 1400;  // each lens's picture, square: resolves the seam texture at 2000 columns
// The radius table is built and read with this same step; two different steps would look up the
// wrong radii.
constexpr float kTableStep = 0.0036f;

// The rig, the scene and the two lens pictures are made once for the suite, because rendering them
// is the slow part. The tests only read them, so their order does not matter.
class FootageTruth : public ::testing::Test {
protected:
    // The rig comes first, then the scene, because the renderer takes the rig and draws the scene
    // through it.
    static void SetUpTestSuite() {
        const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
        vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, 2 * kLensSize, kLensSize);
        // Each lens gets its own shifts and angles, so swapped lenses, swapped axes or a wrong
        // sign would move the picture away from the scene.
        offset.lenses[0].centerX += 3.4;
        offset.lenses[0].centerY -= 2.2;
        offset.lenses[0].yaw = 0.8;
        offset.lenses[0].pitch = -0.6;
        offset.lenses[0].roll = 1.1;
        offset.lenses[1].centerX -= 1.7;
        offset.lenses[1].centerY += 2.9;
        offset.lenses[1].radius -= 4;
        offset.lenses[1].yaw = -0.5;
        offset.lenses[1].pitch = 0.9;
        offset.lenses[1].roll = -0.7;
        // The rig keeps the rounded offset, and the tests read their numbers back from the rig.
        // Pictures and expectations therefore share the same rounding.
        rig_ = new vel_testing::LensRig(camera, offset.Rounded());
        vel_testing::SceneOptions options;
        options.width = 1024;  // texture of about 3 degrees, which the lens pictures resolve
        options.height = 512;
        options.movingElement = false;
        scene_ = new vel_testing::Scene(options);
        const vel_testing::FisheyeRenderer renderer(*rig_, vel_testing::PictureLayout::kPerLens);
        std::vector<Image> files;
        renderer.Render(*scene_, Eigen::Matrix3d::Identity(), 0, &files);
        // The cv::Mat only wraps the renderer's memory, which is freed when `files` goes out of
        // scope. The clone gives each lens picture memory of its own.
        for (int lens = 0; lens < 2; ++lens)
            lensImages_[lens] = cv::Mat(kLensSize, kLensSize, CV_8UC3, files[lens].rgb.data()).clone();
    }
    static void TearDownTestSuite() {
        delete scene_;
        delete rig_;
    }

    // The offset in per-lens form, as the calibration cuts the picture (each lens in its own
    // half, lens 1's centre moved left by the half width), in continuous coordinates of the
    // picture scaled by 1 / s.
    static LensOffset perLensOffset(double s) {
        std::ostringstream text;
        // The default of six digits would be too coarse: 700 / (1399 / 1400) = 700.500357 would be
        // written as 700.5.
        text.precision(9);
        text << 2;
        for (int lens = 0; lens < 2; ++lens) {
            const vel_testing::LensPose& p = rig_->Offset().lenses[lens];
            const double cx = p.centerX - lens * kLensSize;
            // Only lengths in pixels are divided by s. The angles and the picture size stay as
            // they are.
            text << '_' << p.radius / s << '_' << cx / s << '_' << p.centerY / s << '_' << p.yaw << '_' << p.pitch
                 << '_' << p.roll;
        }
        text << '_' << kLensSize << '_' << kLensSize << '_' << rig_->Camera().LensCode();
        LensOffset offset;
        offset.setOffset(text.str());
        return offset;
    }

    // The band renderer's turn of a lens: Ry(pitch + 90)·Rz(yaw)·Rx(roll), lens 0 then Rz(180),
    // both then Ry(90).
    static Eigen::Matrix3d bandRotation(int lens) {
        // The product takes a grid direction into the lens's frame, the rightmost turn first. With
        // all three angles 0, the grid's pole becomes lens 0's axis and points straight away from
        // lens 1, so the seam lies along the grid's equator, 90 degrees from both axes.
        const vel_testing::LensPose& p = rig_->Offset().lenses[lens];
        Eigen::Matrix3d m = vel_testing::RotY(p.pitch + 90) * vel_testing::RotZ(p.yaw) * vel_testing::RotX(p.roll);
        if (lens == 0) m = m * vel_testing::RotZ(180);
        return m * vel_testing::RotY(90);
    }

    static void sceneColour(const Eigen::Vector3d& cameraDirection, uint8_t* out) {
        // The transpose of a rotation is its inverse, so this turns the direction from the
        // camera's frame back into the scene's.
        const Eigen::Vector3d sceneDirection = rig_->Orientation().transpose() * cameraDirection;
        float c[3];
        scene_->Sample(sceneDirection.normalized(), 0, c);
        // Rounds before clamping, so 255.6 becomes 256 and then 255 instead of wrapping round to
        // 0.
        for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(std::clamp(std::lround(c[k]), 0L, 255L));
    }

    // Expects three 8-bit channels. Copying row by row allows for a matrix whose rows are padded.
    static Image toImage(const cv::Mat& m) {
        Image image(m.cols, m.rows);
        for (int row = 0; row < m.rows; ++row)
            std::memcpy(image.Pixel(0, row), m.ptr(row), static_cast<size_t>(m.cols) * 3);
        return image;
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; no test may free or replace
    // them.
    static vel_testing::LensRig* rig_;
    static vel_testing::Scene* scene_;
    static cv::Mat lensImages_[2];
};

vel_testing::LensRig* FootageTruth::rig_ = nullptr;
vel_testing::Scene* FootageTruth::scene_ = nullptr;
cv::Mat FootageTruth::lensImages_[2];

// For each band cell the test works out the direction on its own, looks it up in the scene and
// compares the colour with what renderLatitudeBand drew from the lens picture.
TEST_F(FootageTruth, LatitudeBandsShowTheSceneAlongTheSeam) {
    const double s = (kLensSize - 1.0) / kLensSize;
    const LensOffset offset = perLensOffset(s);
    std::vector<float> table;
    buildRadiusTable(table, kTableStep, rig_->Camera().LensCode());
    const double halfFov = rig_->Camera().fov / 2;
    struct Case {
        int width;
        float latitude;
    };
    for (const Case c : {Case{1200, 84.5f}, Case{2000, 83.0f}}) {
        for (int lens = 0; lens < 2; ++lens) {
            SCOPED_TRACE(::testing::Message() << c.width << " wide at " << c.latitude << ", lens " << lens);
            cv::Mat band;
            renderLatitudeBand(offset, lensImages_[lens], band, lens, table, kTableStep, c.width, c.latitude);
            ASSERT_FALSE(band.empty());
            // The band's own grid: rows from the latitude rounded down to a whole row.
            const int fullW = c.width, fullH = c.width / 2;
            // For width 1200 and latitude 84.5: 1200 · 84.5 / 360 = 281.67 becomes 281, which is
            // 84.3 degrees, and the row offset is 600 · 84.3 / 180 = 281. The band's 36 rows then
            // run from about 84.4 to 95.0 degrees, across the seam. The steps stay in float so
            // that they round as single precision does.
            const float first =
                static_cast<float>(static_cast<int>(static_cast<float>(c.width) * c.latitude / 360.0f)) * 360.0f /
                static_cast<float>(c.width);
            const int rowOffset = static_cast<int>(std::floor(static_cast<float>(fullH) * first / 180.0f));
            const Eigen::Matrix3d toLens = bandRotation(lens);
            // The lens matrix takes camera directions into the lens's frame; its transpose goes
            // back.
            const Eigen::Matrix3d lensToCamera = rig_->Lens(lens).Matrix().transpose();
            cv::Mat truth(band.size(), CV_8UC3, cv::Scalar::all(0));
            std::vector<uint8_t> mask(band.total(), 0);
            for (int i = 0; i < band.rows; ++i)
                for (int j = 0; j < band.cols; ++j) {
                    // The rows divide by fullH − 1, so the last row is the far pole. The columns
                    // divide by fullW, so the last column stops one step short of the first.
                    const double theta = (rowOffset + i) * kPi / (fullH - 1);
                    const double phi = 2 * kPi - j * 2 * kPi / fullW;
                    const Eigen::Vector3d d(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                            std::cos(theta));
                    const Eigen::Vector3d l = toLens * d;
                    // Cells within 3 degrees of the edge of the field, or beyond it, stay out of
                    // the comparison. The clamp keeps acos from returning NaN when rounding pushes
                    // the cosine just past 1.
                    if (std::acos(std::clamp(l.z(), -1.0, 1.0)) * 180 / kPi > halfFov - 3) continue;
                    sceneColour(lensToCamera * l, truth.ptr<uint8_t>(i) + j * 3);
                    mask[static_cast<size_t>(i) * band.cols + j] = 1;
                }
            // More than nine tenths of the band must be comparable, or a good score could come
            // from a handful of cells.
            ASSERT_GT(std::count(mask.begin(), mask.end(), 1), static_cast<long>(band.total() * 9 / 10));
            // 30 dB is a root mean square error of about 8 levels out of 255.
            EXPECT_GE(vel_testing::Psnr(toImage(band), toImage(truth), mask), 30.0);
        }
    }
}

// Each lens is unwrapped over the whole sphere, and each cell is then taken from the lens on its
// side of the seam.
TEST_F(FootageTruth, SphereMapPanoramasJoinedBySeamSideShowTheScene) {
    // The inverse of the band test's scale. The map divides by 1399 and the remap multiplies by
    // 1400, so a centre at 700 is given as 699.5: 699.5 / 1399 · 1400 = 700. Without it the
    // positions would drift by up to a pixel.
    const double s = kLensSize / (kLensSize - 1.0);
    const LensOffset offset = perLensOffset(s);
    const int gw = 1200, gh = 600;
    cv::Mat panoramas[2];
    for (int lens = 0; lens < 2; ++lens) {
        float cx = 0, cy = 0, r = 0;
        offset.getScaledLensCircle(cx, cy, r, lens);
        const Eigen::Matrix3f m = bandRotation(lens).cast<float>();
        float rotation[9];
        // Eigen stores columns first, while the map wants rows first, so the values are copied by
        // index: k = 5 is row 1, column 2.
        for (int k = 0; k < 9; ++k) rotation[k] = m(k / 3, k % 3);
        std::vector<float> map(static_cast<size_t>(gw) * gh * 2);
        // The zero window means the whole grid and the zero field of view means the lens table.
        // The final 1 asks for fractions and must match the final 1 given to the remap.
        buildSphereToFisheyeMap(map.data(), cx, cy, r, kLensSize, kLensSize, kLensSize, kLensSize, gw, gh,
                                rig_->Camera().LensCode(), rotation, 0, 0, 0, 0, 0, 0, 1);
        panoramas[lens] = cv::Mat(gh, gw, CV_8UC3);
        // Only bare pointers are passed, so both matrices must have no gaps between rows; a clone
        // and a freshly allocated matrix meet that.
        processInEightBands(lensImages_[lens].data, panoramas[lens].data, map.data(), kLensSize, kLensSize, gw, gh, 3,
                            1);
    }
    // Every cell's camera direction is the same through either lens's turn.
    const Eigen::Matrix3d toCamera = rig_->Lens(0).Matrix().transpose() * bandRotation(0);
    // The join needs this: the per-lens angles cancel, so one matrix gives the camera direction of
    // a cell in either panorama.
    EXPECT_TRUE(toCamera.isApprox(rig_->Lens(1).Matrix().transpose() * bandRotation(1), 1e-9));
    cv::Mat joined(gh, gw, CV_8UC3), truth(gh, gw, CV_8UC3);
    std::vector<uint8_t> mask(static_cast<size_t>(gw) * gh, 0);
    for (int i = 0; i < gh; ++i)
        for (int j = 0; j < gw; ++j) {
            // Here both divisors are one less than the grid size, as the normalised map lays it
            // out: the last column repeats the first.
            const double lambda = i * kPi / (gh - 1), mu = 2 * kPi - j * 2 * kPi / (gw - 1);
            const Eigen::Vector3d q(std::cos(mu) * std::sin(lambda), std::sin(mu) * std::sin(lambda), std::cos(lambda));
            const Eigen::Vector3d camera = toCamera * q;
            const double seam = vel_testing::LensRig::SeamAngle(camera);
            const int lens = seam > 0 ? 0 : 1;
            std::memcpy(joined.ptr<uint8_t>(i) + j * 3, panoramas[lens].ptr<uint8_t>(i) + j * 3, 3);
            sceneColour(camera, truth.ptr<uint8_t>(i) + j * 3);
            // Cells closer than 2.0 to the seam are left out, so a lens choice that falls either
            // way on the seam itself cannot affect the score.
            mask[static_cast<size_t>(i) * gw + j] = std::abs(seam) >= 2.0;
        }
    EXPECT_GE(vel_testing::Psnr(toImage(joined), toImage(truth), mask), 30.0);
}

}  // namespace
}  // namespace vel
