/*
 * Builds a synthetic side-by-side picture from two lenses by casting a ray through each pixel into
 * a generated scene, and renders the same scene as an equirectangular reference. The constructor
 * sets up the rig and the scene first, then the frame and the offset text that describes the rig
 * to a blender. Truth later reads the same rig and scene but leaves the parallax out, so a blend
 * of the frame can be measured against it. The free functions at the end split a picture into
 * planes, stack its halves and average differences under a mask.
 */
#include "SeamlessFootage.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "footage/CameraTable.h"
#include "footage/Image.h"
#include "footage/PictureCompare.h"
#include "remap/ParallelRemap.h"

namespace vel_testing {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kParallaxReach = 12.0;  // degrees from the seam where the parallax fades out
}  // namespace

SeamlessFootage::SeamlessFootage(const FootageOptions& options) : options_(options) {
    // Each lens gets a square half: a width of 1280 gives two pictures of 640 x 640.
    const int W = options.width, H = options.width / 2;
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
    rig_ = std::make_unique<vel_testing::LensRig>(camera, vel_testing::LensOffset::Centred(camera, W, H).Rounded());
    vel_testing::SceneOptions sceneOptions;
    // Texture no finer than the outputs the tests blend into, so that the lenses agree where
    // nothing displaces them.
    sceneOptions.width = 512;
    sceneOptions.height = 256;
    sceneOptions.movingElement = false;
    scene_ = std::make_unique<vel_testing::Scene>(sceneOptions);

    // The transpose of a rotation is its inverse, so this leads from the camera frame back to the
    // scene.
    const Eigen::Matrix3d toScene = rig_->Orientation().transpose();
    frame_.create(H, W, CV_8UC3);
    // Threads of the generator's own, whose joins the race detector sees (OpenCV's pool it can't).
    vel_testing::ParallelRows(H, 0, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            for (int x = 0; x < W; ++x) {
                const int lens = x < W / 2 ? 0 : 1;
                cv::Vec3b& p = frame_.at<cv::Vec3b>(y, x);
                Eigen::Vector3d d;
                // The half added to x and y aims the ray through the pixel's centre. A pixel with
                // no ray stays black.
                if (!rig_->Lens(lens).Unproject(x + 0.5, y + 0.5, &d)) {
                    p = cv::Vec3b(0, 0, 0);
                    continue;
                }
                // Half the angle goes to each lens with opposite signs: a parallax of 2 degrees
                // turns lens 0 by +1 and lens 1 by -1, which leaves the undisturbed view midway
                // between them.
                const double half = Parallax(d) / 2;
                const Eigen::Vector3d seen = vel_testing::RotZ(lens == 0 ? half : -half) * d;
                float c[3];
                scene_->Sample((toScene * seen).normalized(), 0, c);
                // Rounded and clamped before the cast, because narrowing to a byte would wrap a
                // value such as 256 to 0.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::clamp(std::lround(c[k]), 0L, 255L));
            }
    });

    std::ostringstream text;
    // The stream's default of six significant digits would cut 1234.5678 to 1234.57 and shift the
    // lens circles a blender reads back.
    text.precision(9);
    text << 2;
    for (const vel_testing::LensPose& p : rig_->Offset().lenses)
        text << '_' << p.radius << '_' << p.centerX << '_' << p.centerY << '_' << p.yaw << '_' << p.pitch << '_'
             << p.roll;
    text << '_' << W << '_' << H << '_' << camera.LensCode();
    offsetText_ = text.str();
}

// The turn is largest on the seam and fades with a squared cosine, while the sine of twice the
// angle round the axis makes it change sign from quadrant to quadrant. With 2 degrees set, a
// direction 45 degrees round the axis gets 2 on the seam, 1 at 6 degrees from it and 0 at 12.
double SeamlessFootage::Parallax(const Eigen::Vector3d& d) const {
    const double fromSeam = std::abs(vel_testing::LensRig::SeamAngle(d));
    // The cut is needed because the squared cosine would rise again beyond the reach. It leaves no
    // step, as the fade is already 0 there.
    if (options_.parallaxDegrees == 0 || fromSeam >= kParallaxReach) return 0;
    const double fade = std::cos(kPi / 2 * fromSeam / kParallaxReach);
    return options_.parallaxDegrees * std::sin(2 * std::atan2(d.y(), d.x())) * fade * fade;
}

void SeamlessFootage::Truth(int width, int height, double seamMargin, cv::Mat& picture, cv::Mat& mask) const {
    const vel_testing::LensPose& p = rig_->Offset().lenses[0];
    // The blenders' frame of lens 0 (with its half turn) in the generator's camera frame.
    const Eigen::Matrix3d toCamera = rig_->Lens(0).Matrix().transpose() * vel_testing::RotY(p.pitch + 90) *
                                     vel_testing::RotZ(p.yaw) * vel_testing::RotX(p.roll) * vel_testing::RotZ(180);
    const Eigen::Matrix3d toScene = rig_->Orientation().transpose() * toCamera;
    const auto direction = [&](int i, int j) {
        // Row and column centres, with phi falling as the column rises: at 512 x 256 the first
        // pixel has theta = pi / 512 and phi = 2 pi - pi / 512.
        const double theta = (i + 0.5) * kPi / height, phi = 2 * kPi - (j + 0.5) * 2 * kPi / width;
        return Eigen::Vector3d(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta));
    };
    picture.create(height, width, CV_8UC3);
    // The mask takes the same direction function as the picture, so the two agree pixel for pixel.
    mask = vel_testing::PictureCompare::SeamBandMask(width, height, direction, Eigen::Vector3d::UnitX(), seamMargin);
    vel_testing::ParallelRows(height, 0, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            for (int j = 0; j < width; ++j) {
                const Eigen::Vector3d d = direction(i, j);
                float c[3];
                scene_->Sample((toScene * d).normalized(), 0, c);
                for (int k = 0; k < 3; ++k)
                    picture.ptr<uint8_t>(i)[j * 3 + k] = static_cast<uint8_t>(std::clamp(std::lround(c[k]), 0L, 255L));
            }
    });
}

cv::Mat Grey(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

void Yuv420Planes(const cv::Mat& bgr, cv::Mat& y, cv::Mat& u, cv::Mat& v) {
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const int W = bgr.cols, H = bgr.rows;
    y = i420.rowRange(0, H).clone();
    // The converted picture has H * 3 / 2 rows of W bytes, with U packed from row H and V right
    // behind it. For 1280 x 640, V starts 640 * 320 = 204800 bytes after U. Headers made over a
    // raw pointer own nothing, so without the clone they would dangle once i420 is gone.
    u = cv::Mat(H / 2, W / 2, CV_8UC1, i420.ptr<uint8_t>(H)).clone();
    v = cv::Mat(H / 2, W / 2, CV_8UC1, i420.ptr<uint8_t>(H) + (W / 2) * (H / 2)).clone();
}

void Nv12Planes(const cv::Mat& bgr, cv::Mat& y, cv::Mat& uv) {
    cv::Mat u, v;
    Yuv420Planes(bgr, y, u, v);
    // The order of the list sets the byte order: U first, then V.
    cv::merge(std::vector<cv::Mat>{u, v}, uv);
}

cv::Mat Stacked(const cv::Mat& frame) {
    cv::Mat stacked;
    cv::vconcat(frame.colRange(0, frame.cols / 2), frame.colRange(frame.cols / 2, frame.cols), stacked);
    return stacked;
}

namespace {

// Sum of |a − b|^power over the masked pixels and the number of samples summed.
void maskedSum(const cv::Mat& a, const cv::Mat& b, const cv::Mat& maskIn, int power, double& total, double& count) {
    cv::Mat mask = maskIn;
    // Nearest neighbour keeps a 0 or 255 mask free of in-between values, which would count as set.
    // This lets a full-size mask serve half-size chroma planes.
    if (mask.size() != a.size()) cv::resize(maskIn, mask, a.size(), 0, 0, cv::INTER_NEAREST);
    cv::Mat da, db;
    // In doubles a difference can go below zero; unsigned bytes would lose the sign.
    a.convertTo(da, CV_64F);
    b.convertTo(db, CV_64F);
    const int channels = a.channels();
    total = 0;
    count = 0;
    for (int i = 0; i < a.rows; ++i) {
        const double* pa = da.ptr<double>(i);
        const double* pb = db.ptr<double>(i);
        const uint8_t* m = mask.ptr<uint8_t>(i);
        for (int j = 0; j < a.cols; ++j) {
            if (!m[j]) continue;
            for (int c = 0; c < channels; ++c) {
                const double d = std::abs(pa[j * channels + c] - pb[j * channels + c]);
                total += power == 2 ? d * d : d;
            }
            // Counts samples rather than pixels, so channel differences of 3, 0 and 6 average to
            // 3.
            count += channels;
        }
    }
}

}  // namespace

double MaskedMad(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    double total = 0, count = 0;
    maskedSum(a, b, mask, 1, total, count);
    // An empty mask gives 0, the same result as identical pictures.
    return count == 0 ? 0 : total / count;
}

double LensDisagreement(const cv::Mat& grey, const cv::Mat& leftMap, const cv::Mat& rightMap, const cv::Mat& leftAlpha,
                        int width, int height) {
    // Both pictures start at 0, so a pixel that the remap writes in neither adds no difference.
    cv::Mat left(height, width, CV_8UC1, cv::Scalar::all(0)), right = left.clone();
    // Read as the template blend reads the maps: x / width at x / width · width.
    const cv::Scalar scale(grey.cols, grey.rows);
    cv::Mat leftAt, rightAt;
    // The scalar works per channel: x is multiplied by the width and y by the height, so 0.5 in a
    // 1280-wide picture becomes 640.
    cv::multiply(leftMap, scale, leftAt);
    cv::multiply(rightMap, scale, rightAt);
    vel::remapParallel8U(grey, left, leftAt, 0, 0, 8);
    vel::remapParallel8U(grey, right, rightAt, 0, 0, 8);
    return MaskedMad(left, right, (leftAlpha > 0) & (leftAlpha < 1));
}

}  // namespace vel_testing
